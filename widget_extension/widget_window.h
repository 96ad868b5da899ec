#pragma once

#include "widget_extension/widget_view.h"

#include <QPoint>
#include <QWidget>

#include <memory>

class Preferences;

// The file of remembered widget places; none when it cannot be opened (the
// widgets then open at their default places, and the console says so once).
std::unique_ptr<Preferences> openWidgetPlaces(const QString& path);
// Says once per run that places are not remembered, and why.
void reportWidgetPlacesTrouble(const QString& why);

// A frameless desktop window holding one widget view, kept below normal windows
// where the desktop allows. The user drags it into place; the place is remembered
// under `placeKey`. While a countdown is visible it repaints on each whole second,
// otherwise it sets no timer at all.
class WidgetWindow final : public QWidget {
    Q_OBJECT
public:
    WidgetWindow(WidgetView* view, WidgetFamily family, QString placeKey, Preferences* places);
    ~WidgetWindow() override;

    WidgetView* view() const { return _view; }
    // Whether the user placed this widget before (its place was read back).
    bool hasRememberedPlace() const { return _remembered; }
    bool isTicking() const { return _tickTimer != 0; }
    // Starts or stops the seconds tick after the view's entry changed.
    void refreshTicking();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _armTick();
    void _stopTick();

    WidgetView* _view;
    QString _placeKey;
    Preferences* _places;
    quint64 _tickTimer = 0;
    QPoint _dragOffset;
    bool _dragging = false;
    bool _remembered = false;
};
