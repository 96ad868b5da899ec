#pragma once

#include <QCoro/QCoroTask>

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;

// A phone-style dialog shown over the window of `context` (the page that opens
// it) behind a dimming barrier. A tap on the barrier or Esc dismisses it, as
// does the page leaving the screen: a dialog never outlives its page.
class AppDialog final : public QWidget {
    Q_OBJECT
public:
    AppDialog(const QString& title, QWidget* content, const QList<QWidget*>& actions, QWidget* context);

    QLabel* titleLabel() const { return _title; }
    QWidget* panel() const { return _panel; }
    bool hasActionRow() const { return _actionRow != nullptr; }
    // Hides the dialog and reports the result once; the owner deletes it.
    void finish(bool result);

    // Shows `content` (the dialog takes it) above a cancel and a confirm
    // button; true only for the confirm button, a dismissal counts as false.
    static QCoro::Task<bool> ask(QWidget* context, QString title, QWidget* content, QString confirmLabel,
        QString cancelLabel = QStringLiteral("Cancel"), bool destructive = false);
    // Asks a yes/no question; a dismissal counts as false.
    static QCoro::Task<bool> confirm(QWidget* context, QString title, QString message, QString confirmLabel,
        QString cancelLabel = QStringLiteral("Cancel"), bool destructive = false);

signals:
    void finished(bool result);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _layoutPanel();
    // Hides at once and answers "dismissed" from the event loop, outside whatever
    // (a navigator's pop, a page's destruction) took the page away.
    void _dismissLater();
    bool _isEscape(QObject* receiver, QEvent* event) const;

    QPointer<QWidget> _page;
    QWidget* _panel;
    QLabel* _title;
    QWidget* _actionRow = nullptr;
    bool _done = false;
};
