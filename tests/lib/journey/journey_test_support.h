/*
 * Sets up the surroundings the journey tests share and offers small helpers for reading them.
 * Building a `JourneyWorld` resets the service registry and registers the cycle storage, the
 * repository above it and the prayer window repository, with animations off and a fake clock
 * running. Tests then add rest days through the real repository and read them back from it. The
 * registry is global, so only one world should exist at a time.
 */
#pragma once

#include "app/service_locator.h"
#include "data/repositories/cycle_local_storage.h"
#include "data/repositories/cycle_tracking_repository.h"
#include "data/repositories/prayer_window_repository.h"
#include "data/services/refresh_service.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/toast_service.h"

#include "lib/notifications/notify_test_support.h"
#include "lib/phone_navigator.h"
#include "lib/today/today_test_support.h"
#include "support/fake_clock.h"
#include "support/shared_names.h"

#include <QLabel>
#include <QTimeZone>

#include <memory>

namespace journeytest {

using testnames::london;
using testnames::santiago;

inline QDateTime utcMidnight(QDate day) { return QDateTime(day, QTime(0, 0), QTimeZone::utc()); }
inline CyclePeriod restDays(QDate first, QDate last)
{
    CyclePeriod period;
    period.startDate = utcMidnight(first);
    period.endDate = utcMidnight(last);
    return period;
}

// Texts of the visible labels named `name` under `root`, in creation order.
inline QStringList visibleTexts(const QWidget* root, const QString& name)
{
    QStringList texts;
    // `isVisibleTo` asks whether a label would show if `root` did, so labels hidden inside the
    // page are skipped even when the window itself is not on screen.
    for (const QLabel* label : root->findChildren<QLabel*>(name))
        if (label->isVisibleTo(root))
            texts.append(label->text());
    return texts;
}

// Counts the events of one refresh topic from the moment it is made.
class TopicCounter {
public:
    explicit TopicCounter(const char* topic)
    {
        // `_context` is the receiver, so the connection ends with the counter and the lambda
        // cannot touch a destroyed `count`.
        QObject::connect(RefreshService::instance().getRefreshStream(QString::fromLatin1(topic)), &RefreshStream::refreshRequested,
                         &_context, [this] { ++count; });
    }
    int count = 0;

private:
    QObject _context;
};

// Preferences, a clock and the registry entries the journey pages reach.
class JourneyWorld {
public:
    explicit JourneyWorld(const QDateTime& now, const QTimeZone& zone = london) : clock(now, zone)
    {
        AppFonts::registerAll();
        Motion::setEnabled(false);
        // Clears entries left by an earlier test before registering new ones. The factories run on
        // first use, so the repository can ask for the storage by then.
        sl.resetForTesting();
        sl.registerLazySingleton<CycleLocalStorage>([] { return std::make_shared<CycleLocalStorage>(); });
        sl.registerLazySingleton<CycleTrackingRepository>(
            [] { return std::make_shared<CycleTrackingRepository>(sl.get<CycleLocalStorage>()); });
        sl.registerLazySingleton<PrayerWindowRepository>([] { return std::make_shared<PrayerWindowRepository>(); });
    }
    ~JourneyWorld()
    {
        // Messages still on screen are removed first and the registry is emptied next. The
        // preferences and the clock are members, so they outlast both steps.
        SnackBar::dismiss();
        ToastService::_remove();
        sl.resetForTesting();
    }

    void addRestDays(QDate first, QDate last)
    {
        todaytest::finish(sl.get<CycleTrackingRepository>()->addCycle(restDays(first, last)));
    }
    QList<CyclePeriod> stored() { return todaytest::finish(sl.get<CycleTrackingRepository>()->getAllCycles()); }

    // Declared before the clock, so it is built first and destroyed last.
    ScopedPreferences prefs;
    FakeClock clock;
};

} // namespace journeytest
