#pragma once

#include <QCoro/QCoroTask>

#include <QMap>
#include <QString>

#include <memory>
#include <variant>

// Event parameter values are integers or texts only (a yes/no is 1 or 0).
using AnalyticsValue = std::variant<qint64, QString>;
using AnalyticsParameters = QMap<QString, AnalyticsValue>;

// The usage-event service behind AnalyticsService. None exists on this
// platform; tests install one to check what would be sent.
class AnalyticsBackend {
public:
    virtual ~AnalyticsBackend() = default;
    virtual QCoro::Task<> logEvent(QString name, AnalyticsParameters parameters) = 0;
};

// The only door to the usage-event service: one operation per event. Events
// are dropped while no service is initialised; nothing here throws. Callers
// send and do not wait.
class AnalyticsService {
public:
    static bool isReady();
    static void setBackend(std::shared_ptr<AnalyticsBackend> backend);

    static QCoro::Task<> logTasbihCompleted(bool afterSalah);
    static QCoro::Task<> logFeedbackSubmitted(int rating);
    static QCoro::Task<> logFeatureRequestVoted(bool voted);
    static QCoro::Task<> logFeatureRequestSubmitted();
    static QCoro::Task<> logTravelDistanceChecked(bool qasrEligible);
    static QCoro::Task<> logNearbyMasjidsSearched();
    static QCoro::Task<> logMasjidDirectionsOpened();
    static QCoro::Task<> logBookmarkAdded(const QString& type);
    static QCoro::Task<> logQuranReadingSessionCompleted();
    static QCoro::Task<> logQuranTafsirNotesViewed();
    static QCoro::Task<> logIqamahConfigured(bool enabled);

private:
    static QCoro::Task<> _log(QString name, AnalyticsParameters parameters = {});
};
