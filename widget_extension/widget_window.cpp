/*
 * Shows one widget view in a frameless window the user can drag, and keeps its position as text in
 * a preferences store. The constructor reads the position back and releasing a drag writes it;
 * without a store, or when it throws, the window still works and only the memory is lost. Ticking
 * is a chain of single shots: each one repaints, then refreshTicking() decides whether to arm
 * another.
 */
#include "widget_extension/widget_window.h"

#include "engine/app_clock.h"
#include "platform/preferences/preferences.h"

#include <QDebug>
#include <QMouseEvent>
#include <QVBoxLayout>

std::unique_ptr<Preferences> openWidgetPlaces(const QString& path)
{
    try {
        return std::make_unique<Preferences>(path);
    } catch (const std::exception& error) {
        reportWidgetPlacesTrouble(QString::fromUtf8(error.what()));
        return nullptr;
    }
}

void reportWidgetPlacesTrouble(const QString& why)
{
    // Shared by open, read and write failures, so only the first reason is logged.
    static bool said = false;
    if (said)
        return;
    said = true;
    qWarning().noquote() << "Widget places are not remembered this time:" << why;
}

WidgetWindow::WidgetWindow(WidgetView* view, WidgetFamily family, QString placeKey, Preferences* places)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::Tool), _view(view),
      _placeKey(std::move(placeKey)), _places(places)
{
    setAttribute(Qt::WA_TranslucentBackground, false);
    setFixedSize(widgetFamilySize(family));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Reparents the view to this window, which then deletes it as a child.
    layout->addWidget(view);
    setAccessibleName(view->accessibleName());
    QString stored;
    if (_places) {
        try {
            stored = _places->getString(_placeKey, QString());
        } catch (const std::exception& error) {
            reportWidgetPlacesTrouble(QString::fromUtf8(error.what()));
        }
    }
    // An empty string splits into one part, so a missing place fails the size check; "120,-40"
    // moves to x 120, y -40.
    const QStringList parts = stored.split(QLatin1Char(','));
    bool okX = false;
    bool okY = false;
    if (parts.size() == 2) {
        const int x = parts[0].toInt(&okX);
        const int y = parts[1].toInt(&okY);
        if (okX && okY) {
            move(x, y);
            _remembered = true;
        }
    }
}

WidgetWindow::~WidgetWindow() { _stopTick(); }

void WidgetWindow::refreshTicking()
{
    if (isVisible() && _view->showsCountdown()) {
        if (_tickTimer == 0)
            _armTick();
    } else {
        _stopTick();
    }
}

void WidgetWindow::_armTick()
{
    // On the next whole second, as a clock's text would change.
    const qint64 delay = 1000 - AppClock::nowMs() % 1000;
    // At 12345 ms the delay is 655; exactly on a second it is 1000, not 0.
    _tickTimer = AppClock::singleShot(delay, this, [this] {
        // This shot is spent; left nonzero, the id would keep refreshTicking() from arming the
        // next.
        _tickTimer = 0;
        // Only what moves is repainted; the rest of the picture stays as it is until the next entry.
        const QRect live = _view->liveRect();
        if (live.isEmpty())
            _view->update();
        else
            _view->update(live);
        refreshTicking();
    });
}

void WidgetWindow::_stopTick()
{
    if (_tickTimer != 0)
        AppClock::cancel(_tickTimer);
    _tickTimer = 0;
}

void WidgetWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshTicking();
}

void WidgetWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    _stopTick();
}

void WidgetWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    _dragging = true;
    // Pressing at (510,320) with the window at (500,300) stores (10,20), keeping the grabbed point
    // under the cursor.
    _dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void WidgetWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (_dragging)
        move(event->globalPosition().toPoint() - _dragOffset);
}

void WidgetWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (!_dragging || event->button() != Qt::LeftButton)
        return;
    // Cleared before the store check so the drag ends even without one.
    _dragging = false;
    if (!_places)
        return;
    try {
        // A click without movement also saves the place.
        _places->setString(_placeKey, QStringLiteral("%1,%2").arg(x()).arg(y()));
    } catch (const std::exception& error) {
        reportWidgetPlacesTrouble(QString::fromUtf8(error.what()));
    }
}
