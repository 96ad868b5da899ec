#pragma once

#include "data/repositories/nearby_masjids_repository.h"
#include "engine/change_notifier.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// The nearby-masjids page's search state. Only the newest search is shown:
// the answer of a search that a newer one overtook is dropped.
class NearbyMasjidsViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    enum class Body { loading, error, empty, list };

    explicit NearbyMasjidsViewModel(std::shared_ptr<NearbyMasjidsRepository> repository, QObject* parent = nullptr);

    // Never fails.
    QCoro::Task<> refresh();

    bool isLoading() const { return _isLoading; }
    const std::optional<QString>& error() const { return _error; }
    // The failure was the missing places key, which no retry can mend.
    bool isConfigurationError() const { return _configurationError; }
    QList<NearbyMasjid> masjids() const { return _masjids; }
    Body body() const;

    // "Nearby masjid search is not set up on this computer."
    static QString notSetUpText();

    // "Nearby" and "1 masjid" / "3 masjids".
    static QString countText(int count);

private:
    std::shared_ptr<NearbyMasjidsRepository> _repository;
    bool _isLoading = false;
    std::optional<QString> _error;
    bool _configurationError = false;
    QList<NearbyMasjid> _masjids;
    quint64 _generation = 0;
};
