#pragma once

#include "widget_extension/widget_view.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class Preferences;
class TimelineHost;
class WidgetWindow;

// One widget the user asked for: its kind and family.
struct WidgetChoice {
    QString kind; // "VelunorNextPrayerWidget", "VelunorHijriDateWidget", "VelunorDayRingWidget"
    WidgetFamily family;
    bool operator==(const WidgetChoice&) const = default;
};

// Reads "next-prayer[:small|medium|large], day-ring, hijri-date" separated by commas;
// nothing (and a message in `error`) for an unknown name or a family the widget has not.
std::optional<std::vector<WidgetChoice>> parseWidgetChoices(const QString& text, QString* error);
QString familyName(WidgetFamily family);

// The program's three widgets, each in its window with its own timeline host. The
// host program's reload signal on the session bus reloads every timeline.
class VelunorWidgetBundle final : public QObject {
    Q_OBJECT
public:
    VelunorWidgetBundle(const std::vector<WidgetChoice>& choices, bool dark, Preferences* places);
    ~VelunorWidgetBundle() override;

    // Listens for the host's ReloadAllTimelines on the session bus; false without a bus.
    bool listenForReloads();
    void showAll();
    // Follows the desktop's colours from now on: a palette change turns every view dark or light.
    void followDesktopAppearance();
    void setDark(bool dark);
    const std::vector<WidgetWindow*>& windows() const { return _windows; }
    const std::vector<TimelineHost*>& hosts() const { return _hosts; }

public slots:
    void reloadAllTimelines();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // After a widget showed an entry: its kind, family and what it now says.
    void shown(const QString& kind, WidgetFamily family, const QString& says);

private:
    void _placeUnplaced();

    std::vector<WidgetWindow*> _windows;
    std::vector<TimelineHost*> _hosts;
    bool _reloadQueued = false;
};
