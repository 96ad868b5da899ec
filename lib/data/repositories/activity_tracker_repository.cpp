#include "data/repositories/activity_tracker_repository.h"

#include "engine/app_clock.h"
#include "platform/box_store/box_store.h"
#include "platform/preferences/preferences.h"

#include <algorithm>

namespace {

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

qint64 storedInstallDateMs()
{
    const QString key = QString::fromLatin1(ActivityTrackerRepository::installDateKey);
    Box& box = BoxStore::instance().openBox(QString::fromLatin1(ActivityTrackerRepository::boxName));
    if (box.containsKey(key))
        return box.get(key).toLongLong();
    // An older run kept it among the preferences; it moves to the box once.
    const qint64 installed = Preferences::instance().getInt(key).value_or(AppClock::nowMs());
    box.put(key, installed);
    return installed;
}

} // namespace

QCoro::Task<int> ActivityTrackerRepository::getDaysSinceInstall()
{
    const qint64 elapsed = std::max<qint64>(0, AppClock::nowMs() - storedInstallDateMs());
    co_return static_cast<int>(elapsed / kDayMs);
}

QCoro::Task<> ActivityTrackerRepository::incrementQiblaUsed()
{
    const QString key = QString::fromLatin1(qiblaUsedKey);
    Box& box = BoxStore::instance().openBox(QString::fromLatin1(boxName));
    const qint64 count = box.containsKey(key) ? box.get(key).toLongLong() : Preferences::instance().getInt(key).value_or(0);
    box.put(key, count + 1);
    co_return;
}
