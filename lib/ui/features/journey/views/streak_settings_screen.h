#pragma once

#include "ui/features/journey/view_models/streak_settings_values.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

class AppHeaderBand;
class QScrollArea;
class QVBoxLayout;

// "Streak & Tracking": streak tracking, prayer-time strictness, the four
// warning notifications and, for a female user, cycle tracking. Every value
// lives with its owner; the page writes through it and reads all eight back.
class StreakSettingsScreen final : public QWidget {
    Q_OBJECT
public:
    // What a change sets off beyond the stores.
    struct Effects {
        // The phone scheduler's forced run; unset: skipped with a console line,
        // since this window plans no phone notifications.
        std::function<void()> reschedulePhone;
        // The desktop alerts read the same warning keys, so they are planned again.
        std::function<void()> replanDesktopAlerts;
    };

    explicit StreakSettingsScreen(Effects effects = {}, QWidget* parent = nullptr);

    const StreakSettingsValues& values() const { return _values; }
    bool isLoaded() const { return _loaded; }

    QCoro::Task<> _loadAll();
    QCoro::Task<> _toggleStreakTracking(bool value);
    QCoro::Task<> _updatePrayerStrictness(QString level);
    QCoro::Task<> _toggleWarningNotif(QString kind, bool value);
    QCoro::Task<> _toggleCycleTracking(bool value);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _rebuild();
    static void _reschedule(const Effects& effects);
    void _showFailure();
    // Awaits a write; false, after saying so, when it failed.
    QCoro::Task<bool> _store(QCoro::Task<> write);
    void _openCycleManagement();

    Effects _effects;
    StreakSettingsValues _values;
    bool _loaded = false;
    AppHeaderBand* _header;
    QScrollArea* _scroll;
    QWidget* _list;
    QVBoxLayout* _listLayout;
    bool _started = false;
};
