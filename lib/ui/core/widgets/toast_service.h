#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>

#include <functional>

// The toast card: an icon and a message in white on `color`, as narrow as its
// content. A tap anywhere on it calls `onDismiss`.
class CustomToast final : public QWidget {
    Q_OBJECT
public:
    CustomToast(const QString& message, const QColor& color, const QIcon& icon, std::function<void()> onDismiss,
        QWidget* parent = nullptr);

    QString message() const { return _message; }
    QColor color() const { return _color; }
    // The card's size when it may be at most `maxWidth` wide.
    QSize sizeFor(int maxWidth) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString _message;
    QColor _color;
    QIcon _icon;
    QFont _font;
    std::function<void()> _onDismiss;
};

// One toast at a time, top right of the overlay nearest to `context`, for
// three seconds of app-clock time; a new toast replaces the one on screen at once.
class ToastService {
public:
    static constexpr qint64 defaultVisibleMs = 3000;

    static void show(QWidget* context, const QString& message, const QColor& color, const QIcon& icon = {},
        qint64 visibleMs = defaultVisibleMs);
    // The card on screen, or nullptr.
    static CustomToast* currentToast();
    // Takes the toast off screen and stops its timer; nothing happens without one.
    static void _remove();
};
