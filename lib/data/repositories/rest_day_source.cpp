/*
 * Chooses who answers for rest days, anew on each call: a source set by hand wins, then the
 * registered cycle store, then one with no days.
 */
#include "data/repositories/rest_day_source.h"

#include "app/service_locator.h"
#include "data/repositories/cycle_tracking_repository.h"

namespace {

std::shared_ptr<RestDaySource>& restDaySourceSlot()
{
    static std::shared_ptr<RestDaySource> source;
    return source;
}

// The calendar dates of the stored rest periods, latest first.
class StoredRestDays final : public RestDaySource {
public:
    QCoro::Task<QList<QDate>> getAllCycleDates() override
    {
        // Held in the coroutine frame, so the repository outlives the suspension below even if the
        // registry drops it.
        const std::shared_ptr<CycleTrackingRepository> cycles = sl.get<CycleTrackingRepository>();
        const QList<QDateTime> midnights = co_await cycles->getAllCycleDates();
        QList<QDate> days;
        for (const QDateTime& midnight : midnights)
            days.append(midnight.date());
        co_return days;
    }
};

} // namespace

std::shared_ptr<RestDaySource> RestDaySource::instance()
{
    if (auto source = restDaySourceSlot())
        return source;
    // Tested on each call, so a repository registered after an earlier empty answer is still
    // picked up.
    if (sl.isRegistered<CycleTrackingRepository>()) {
        static const auto stored = std::make_shared<StoredRestDays>();
        return stored;
    }
    static const auto none = std::make_shared<NoRestDays>();
    return none;
}

// Callers already holding the earlier source keep it.
void RestDaySource::setInstance(std::shared_ptr<RestDaySource> source) { restDaySourceSlot() = std::move(source); }
