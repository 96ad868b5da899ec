/*
 * Keeps the travel page's home, madhab and last distance in memory in step with the repository,
 * and formats the page's texts. Each operation is a coroutine built around awaits on the
 * repository, with listeners notified once the fields hold the outcome. The view model may be
 * destroyed during an await, so a QPointer is checked before a member is touched again.
 */
#include "ui/features/travel/view_models/travel_mode_view_model.h"

#include "data/repositories/travel_mode_repository.h"

#include <QPointer>

QString TravelPageText::homeLine(bool hasHome, const QString& label)
{
    return hasHome ? QStringLiteral("📍 ") + label : QStringLiteral("No home location set");
}

QString TravelPageText::distanceLine(double distanceKm, double thresholdKm)
{
    // The distance keeps one decimal, so 80.96 reads "81.0 km"; the text alone does not show on
    // which side of the threshold it lies.
    return QString::number(distanceKm, 'f', 1) + QStringLiteral(" km from home · threshold: ")
        + QString::number(thresholdKm, 'f', 0) + QStringLiteral(" km");
}

QString TravelPageText::eligibilityTitle(bool eligible)
{
    return eligible ? QStringLiteral("Qasr Eligible ✅") : QStringLiteral("Not Eligible Yet");
}

QString TravelPageText::madhabChosen(const QString& madhab)
{
    return TravelModeRepository::madhabDisplayName(madhab) + QStringLiteral(" selected · Chat reset");
}

QString TravelPageText::noPosition(bool positionServiceMissing)
{
    return positionServiceMissing
        ? QStringLiteral("This computer offers no location service, so the distance cannot be measured.")
        : QStringLiteral("Could not get location. Check GPS permissions.");
}

TravelModeViewModel::TravelModeViewModel(std::shared_ptr<TravelModeRepository> repository, QObject* parent)
    : ChangeNotifier(parent)
    , _repository(std::move(repository))
    , _madhab(QString::fromLatin1(TravelModeLocalStorage::defaultMadhab))
{
}

QCoro::Task<> TravelModeViewModel::loadPreferences()
{
    const QPointer<TravelModeViewModel> self(this);
    // This copy keeps the repository alive while a call is suspended, even if the view model and
    // its _repository are gone.
    const auto repository = _repository;
    const QString madhab = co_await repository->getMadhab();
    if (!self)
        co_return;
    _madhab = madhab;
    const std::optional<HomeLocation> home = co_await repository->getHomeLocation();
    if (!self)
        co_return;
    _homeLocation = home;
    notifyListeners();
}

QCoro::Task<> TravelModeViewModel::setHomeLocation(QString label, double latitude, double longitude)
{
    const QPointer<TravelModeViewModel> self(this);
    const auto repository = _repository;
    // Stored before the fields change: if the write throws, the old home and its distance stay in
    // place.
    co_await repository->setHomeLocation(label, latitude, longitude);
    if (!self)
        co_return;
    _homeLocation = HomeLocation{latitude, longitude, label};
    _distanceKm.reset();
    notifyListeners();
}

QCoro::Task<> TravelModeViewModel::setMadhab(QString madhab)
{
    const QPointer<TravelModeViewModel> self(this);
    const auto repository = _repository;
    // madhab() gives the new value while the write is still running; listeners are told
    // afterwards.
    _madhab = madhab;
    co_await repository->setMadhab(madhab);
    if (self)
        notifyListeners();
}

QCoro::Task<bool> TravelModeViewModel::checkDistance()
{
    if (!_homeLocation)
        co_return false;
    notifyListeners();
    const QPointer<TravelModeViewModel> self(this);
    const auto repository = _repository;
    std::optional<double> distance;
    try {
        const std::optional<double> measured = co_await repository->getDistanceFromHome();
        distance = measured;
    } catch (...) {
        // A notification went out before the request, so the failing path sends one as well.
        if (self)
            notifyListeners();
        throw;
    }
    if (!self)
        co_return false;
    if (!distance) {
        // Tells the two empty results apart for noPosition(). A distance measured earlier is left
        // as it was.
        _positionServiceMissing = !repository->hasPositionService();
        notifyListeners();
        co_return false;
    }
    _positionServiceMissing = false;
    _distanceKm = distance;
    notifyListeners();
    co_return true;
}
