/*
 * Runs the search and holds its outcome: refresh() announces the loading state, awaits the
 * repository, stores either the list or the failure and notifies again, while body() turns those
 * fields into the page to show.
 */
#include "ui/features/nearby_masjids/view_models/nearby_masjids_view_model.h"

#include "ui/core/widgets/not_set_up_notice.h"

#include <QPointer>

NearbyMasjidsViewModel::NearbyMasjidsViewModel(std::shared_ptr<NearbyMasjidsRepository> repository, QObject* parent)
    : ChangeNotifier(parent)
    , _repository(std::move(repository))
{
}

NearbyMasjidsViewModel::Body NearbyMasjidsViewModel::body() const
{
    // Loading hides the list kept from the last search. Error is tested before empty because a
    // failure also empties the list.
    if (_isLoading)
        return Body::loading;
    if (_error)
        return Body::error;
    return _masjids.isEmpty() ? Body::empty : Body::list;
}

QString NearbyMasjidsViewModel::notSetUpText() { return NotSetUp::sentence(QStringLiteral("Nearby masjid search")); }

QString NearbyMasjidsViewModel::countText(int count)
{
    return QStringLiteral("%1 masjid%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

QCoro::Task<> NearbyMasjidsViewModel::refresh()
{
    // If a second call raises _generation to 2 while the first, holding 1, still waits, the first
    // finds 1 != 2 and leaves.
    const quint64 generation = ++_generation;
    const QPointer<NearbyMasjidsViewModel> self(this);
    // Keeps the repository alive through the wait, even if this object is deleted.
    const std::shared_ptr<NearbyMasjidsRepository> repository = _repository;
    _isLoading = true;
    _error.reset();
    _configurationError = false;
    notifyListeners();
    QList<NearbyMasjid> found;
    std::optional<QString> failure;
    bool configuration = false;
    try {
        QList<NearbyMasjid> answered = co_await repository->fetchNearbyMasjids();
        found = std::move(answered);
    } catch (const MissingPlacesKeyError& error) {
        failure = QString::fromUtf8(error.what());
        configuration = true;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("Unknown error");
    }
    // A newer search owns the page now.
    if (!self || generation != _generation)
        co_return;
    _masjids = failure ? QList<NearbyMasjid>() : found;
    _error = failure;
    _configurationError = configuration;
    _isLoading = false;
    notifyListeners();
}
