#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QPushButton;

// A message floating at the bottom of the nearest overlay for four seconds of
// app-clock time (or, with an action, until dismissed); a new one replaces the
// one on screen.
class SnackBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 displayMs = 4000;
    static constexpr double cornerRadius = 10;

    // An invalid colour: the plain dark bar.
    static void show(QWidget* context, const QString& message, const QColor& color = {}, bool errorIcon = false,
        qint64 visibleMs = displayMs);
    // With an action button at its end (for example "Retry"); it stays until it
    // is dismissed or replaced, or for `visibleMs` when that is given. Pressing the
    // action dismisses it, then runs `onAction`. The action belongs to `context`:
    // the bar leaves when that page is hidden (another page over it) or gone.
    static void showWithAction(QWidget* context, const QString& message, const QString& actionLabel,
        std::function<void()> onAction, const QColor& color = {}, qint64 visibleMs = 0);
    static SnackBar* current();
    static void dismiss();

    QString message() const { return _message; }
    QColor color() const { return _color; }
    // None without an action.
    QPushButton* actionButton() const { return _action; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SnackBar(const QString& message, const QColor& color, bool errorIcon);
    static SnackBar* _present(QWidget* context, SnackBar* bar);
    int _actionWidth() const;

    QString _message;
    QPushButton* _action = nullptr;
    QColor _color;
    bool _errorIcon;
};
