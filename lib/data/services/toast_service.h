#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>

class QVariantAnimation;

// The toast card: an icon and a message in white on `color`, top-right of the
// window it lives in. A click asks for dismissal.
class CustomToast final : public QWidget {
    Q_OBJECT
public:
    CustomToast(const QString& message, const QColor& color, const QIcon& icon, QWidget* host);

    QString message() const { return _message; }
    QColor color() const { return _color; }
    QSize sizeHint() const override;

signals:
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize _cardSize() const;
    void _place();

    QString _message;
    QColor _color;
    QIcon _icon;
    QFont _font;
    QVariantAnimation* _slide;
    int _slideOffset = 0;
};

// One toast at a time, top right of the window of `context`, for three seconds
// of app-clock time; a new toast replaces the one on screen at once.
class ToastService {
public:
    static void show(QWidget* context, const QString& message, const QColor& color, const QIcon& icon = {});
    // The toast on screen, or nullptr.
    static CustomToast* currentToast();

private:
    static void _remove();
};
