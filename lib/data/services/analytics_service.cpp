/*
 * Sends named usage events to one backend shared by the whole process, and does nothing while none
 * is set. Each log method puts together a name and parameters and returns the task of _log,
 * without being a coroutine itself. Exceptions from the backend end in _log as a console line, so
 * awaiting an event does not pass them on.
 */
#include "data/services/analytics_service.h"

#include "data/services/app_log.h"

namespace {

// Null until setBackend is called, and null again if it is given an empty pointer.
std::shared_ptr<AnalyticsBackend> g_analyticsBackend;

// Booleans are sent as the integers 1 and 0.
qint64 flag(bool value) { return value ? 1 : 0; }

} // namespace

bool AnalyticsService::isReady() { return g_analyticsBackend != nullptr; }

void AnalyticsService::setBackend(std::shared_ptr<AnalyticsBackend> backend) { g_analyticsBackend = std::move(backend); }

// Name and parameters are taken by value so that the coroutine owns them while it is suspended;
// references could outlive the caller's temporaries.
QCoro::Task<> AnalyticsService::_log(QString name, AnalyticsParameters parameters)
{
    // The local copy keeps this backend alive across the await, even if setBackend replaces it
    // meanwhile.
    const auto backend = g_analyticsBackend;
    if (!backend)
        co_return;
    try {
        co_await backend->logEvent(name, parameters);
    } catch (const std::exception& failure) {
        consolePrint(QStringLiteral("Analytics event \"%1\" dropped: %2").arg(name, QString::fromUtf8(failure.what())));
    } catch (...) {
        // Something other than a std::exception carries no message to print.
        consolePrint(QStringLiteral("Analytics event \"%1\" dropped: Unknown error").arg(name));
    }
}

QCoro::Task<> AnalyticsService::logTasbihCompleted(bool afterSalah)
{
    return _log(QStringLiteral("tasbih_completed"), {{QStringLiteral("after_salah"), flag(afterSalah)}});
}

QCoro::Task<> AnalyticsService::logFeedbackSubmitted(int rating)
{
    // The rating is widened to qint64, the integer type flag also returns.
    return _log(QStringLiteral("feedback_submitted"), {{QStringLiteral("rating"), qint64(rating)}});
}

QCoro::Task<> AnalyticsService::logFeatureRequestVoted(bool voted)
{
    return _log(QStringLiteral("feature_request_voted"), {{QStringLiteral("voted"), flag(voted)}});
}

QCoro::Task<> AnalyticsService::logFeatureRequestSubmitted() { return _log(QStringLiteral("feature_request_submitted")); }

QCoro::Task<> AnalyticsService::logTravelDistanceChecked(bool qasrEligible)
{
    return _log(QStringLiteral("travel_distance_checked"), {{QStringLiteral("qasr_eligible"), flag(qasrEligible)}});
}

QCoro::Task<> AnalyticsService::logNearbyMasjidsSearched() { return _log(QStringLiteral("nearby_masjids_searched")); }

QCoro::Task<> AnalyticsService::logMasjidDirectionsOpened()
{
    return _log(QStringLiteral("masjid_directions_opened"), {{QStringLiteral("maps_app"), QStringLiteral("google_maps")}});
}

// Since this is not a coroutine, type is read before the task is returned, and the reference is
// not needed afterwards.
QCoro::Task<> AnalyticsService::logBookmarkAdded(const QString& type)
{
    return _log(QStringLiteral("bookmark_added"), {{QStringLiteral("type"), type}});
}

QCoro::Task<> AnalyticsService::logQuranReadingSessionCompleted()
{
    return _log(QStringLiteral("quran_reading_session_completed"));
}

QCoro::Task<> AnalyticsService::logQuranTafsirNotesViewed() { return _log(QStringLiteral("quran_tafsir_notes_viewed")); }

// The event reports just whether it is enabled, as 1 or 0.
QCoro::Task<> AnalyticsService::logIqamahConfigured(bool enabled)
{
    return _log(QStringLiteral("iqamah_configured"), {{QStringLiteral("enabled"), flag(enabled)}});
}
