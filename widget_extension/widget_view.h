#pragma once

#include <QRectF>
#include <QWidget>

enum class WidgetFamily { small, medium, large };

// The content of one desktop widget: painted from its current timeline entry and
// the clock. A view with a live countdown is repainted each second by its window.
class WidgetView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual bool showsCountdown() const = 0;
    // The dark or light colour scheme of the desktop.
    void setDark(bool dark)
    {
        _dark = dark;
        update();
    }
    bool isDark() const { return _dark; }
    // Where the last paint drew what moves each second (countdowns, bars); empty when nothing.
    QRect liveRect() const { return _live.toAlignedRect(); }

protected:
    void clearLive() { _live = QRectF(); }
    void addLive(const QRectF& rect) { _live = _live.isNull() ? rect : _live.united(rect); }

private:
    bool _dark = true;
    QRectF _live;
};

// The family sizes of the widget windows, in logical pixels.
QSize widgetFamilySize(WidgetFamily family);
