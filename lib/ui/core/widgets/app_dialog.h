#pragma once

#include <QCoro/QCoroTask>

#include <QList>
#include <QWidget>

class QLabel;

// A phone-style dialog shown over its window behind a dimming barrier. A tap
// on the barrier dismisses it.
class AppDialog final : public QWidget {
    Q_OBJECT
public:
    AppDialog(const QString& title, QWidget* content, const QList<QWidget*>& actions, QWidget* window);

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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _layoutPanel();

    QWidget* _panel;
    QLabel* _title;
    QWidget* _actionRow = nullptr;
    bool _done = false;
};
