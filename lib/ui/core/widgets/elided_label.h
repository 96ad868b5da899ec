#pragma once

#include <QLabel>
#include <QString>

// A one-line plain-text label that never asks for more width than it is given:
// text too long for it ends in "…", and the whole text becomes the tooltip.
// For names users type, which must not push the controls beside them away.
class ElidedLabel final : public QLabel {
public:
    explicit ElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return _fullText; }
    bool isElided() const { return text() != _fullText; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _elide();

    QString _fullText;
};
