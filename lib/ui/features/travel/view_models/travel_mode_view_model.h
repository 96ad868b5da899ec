#pragma once

#include "data/repositories/travel_mode_local_storage.h"
#include "engine/change_notifier.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class TravelModeRepository;

// The texts of the travel page's distance card and toasts.
namespace TravelPageText {
// "📍 <label>" with a home, "No home location set" without.
QString homeLine(bool hasHome, const QString& label);
// "93.4 km from home · threshold: 81 km".
QString distanceLine(double distanceKm, double thresholdKm);
QString eligibilityTitle(bool eligible);
// "Shafi'i selected · Chat reset".
QString madhabChosen(const QString& madhab);
// Why a check measured nothing: no position service here, or no position given.
QString noPosition(bool positionServiceMissing);
} // namespace TravelPageText

// The travel guide page's stored choices and the last measured distance.
class TravelModeViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    explicit TravelModeViewModel(std::shared_ptr<TravelModeRepository> repository, QObject* parent = nullptr);

    const std::shared_ptr<TravelModeRepository>& repository() const { return _repository; }
    QString madhab() const { return _madhab; }
    const std::optional<HomeLocation>& homeLocation() const { return _homeLocation; }
    std::optional<double> distanceKm() const { return _distanceKm; }

    QCoro::Task<> loadPreferences();
    // A new home forgets the distance measured from the old one.
    QCoro::Task<> setHomeLocation(QString label, double latitude, double longitude);
    QCoro::Task<> setMadhab(QString madhab);
    // False without a home or without a position; a failing position request
    // reaches the caller.
    QCoro::Task<bool> checkDistance();
    // After a check that measured nothing: there was no position service to ask.
    bool positionServiceMissing() const { return _positionServiceMissing; }

private:
    std::shared_ptr<TravelModeRepository> _repository;
    QString _madhab;
    std::optional<HomeLocation> _homeLocation;
    std::optional<double> _distanceKm;
    bool _positionServiceMissing = false;
};
