#pragma once

#include <QLabel>
#include <QString>

// One line of plain text that never asks for more width than it is given: text
// too long for it ends in an ellipsis, and the whole text stays its accessible
// name and tooltip. For names users type, which must not push the controls
// beside them away.
class ElidedLabel final : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return _full; }
    bool isElided() const { return text() != _full; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _elide();

    QString _full;
};
