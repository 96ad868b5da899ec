#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

// A desktop dialog over its window: a card of at most `maxWidth` centred on a
// dimming barrier. A click on the barrier or Escape dismisses it (no answer).
class DesktopModal final : public QWidget {
    Q_OBJECT
public:
    DesktopModal(QWidget* content, int maxWidth, QWidget* window);

    QWidget* card() const { return _card; }
    // Closes with an answer; later calls do nothing.
    void finish(std::optional<bool> answer);

    // Shows `content` over the context's window and answers how it closed.
    // The content asks to close through finish() on its modal (see of()).
    static QCoro::Task<std::optional<bool>> exec(QWidget* context, QWidget* content, int maxWidth);
    // The modal that holds `content`, or nullptr.
    static DesktopModal* of(const QWidget* content);

signals:
    void finished(std::optional<bool> answer);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _layoutCard();

    QWidget* _card;
    int _maxWidth;
    bool _done = false;
};
