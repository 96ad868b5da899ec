/*
 * Clickable base widget that draws nothing itself: a left-button release inside its bounds runs
 * the stored callback, and subclasses supply the painting.
 */
#pragma once

#include <QMouseEvent>
#include <QWidget>

#include <functional>

// A widget that answers a click with its action; without an action it is inert.
class TapArea : public QWidget {
public:
    explicit TapArea(std::function<void()> onTap = {}, QWidget* parent = nullptr)
        : QWidget(parent)
        , _onTap(std::move(onTap))
    {
        setAttribute(Qt::WA_TranslucentBackground);
        if (_onTap)
            setCursor(Qt::PointingHandCursor);
    }

    bool isActive() const { return static_cast<bool>(_onTap); }
    void tap()
    {
        if (_onTap && isEnabled())
            _onTap();
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release outside the rectangle does nothing, so dragging off before letting go cancels
        // the tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            tap();
    }

private:
    std::function<void()> _onTap;
};
