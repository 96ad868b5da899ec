#pragma once

#include "data/repositories/nearby_masjids_repository.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>

class AppHeaderBand;
class NearbyMasjidsViewModel;
class QStackedLayout;
class QVBoxLayout;
class Tween;

// The nearby-masjids page: mosques around the device, nearest first, with
// their details and driving directions.
class NearbyMasjidsScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb accessibleGreen = 0xFF2E7D32;

    // The registry's repository unless one is given.
    explicit NearbyMasjidsScreen(std::shared_ptr<NearbyMasjidsRepository> repository = {}, QWidget* parent = nullptr);

    NearbyMasjidsViewModel* viewModel() const { return _viewModel; }
    // The body on top: loading, error, empty or list.
    QWidget* currentBody() const;
    QWidget* loadingBody() const { return _loading; }
    QWidget* errorBody() const { return _error; }
    QWidget* emptyBody() const { return _empty; }
    QWidget* listBody() const { return _listPage; }
    // The header's "Search again here"; hidden when the search is not set up here.
    QWidget* searchAgainAction() const { return _searchAgain; }

    void _fetchMasjids();
    QCoro::Task<> _openNavigation(NearbyMasjid masjid);
    QCoro::Task<> _showMasjidDetails(NearbyMasjid masjid);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _onModelChanged();
    void _rebuildList();
    void _rebuildError();

    std::shared_ptr<NearbyMasjidsRepository> _repository;
    NearbyMasjidsViewModel* _viewModel;
    AppHeaderBand* _header;
    QWidget* _searchAgain;
    QStackedLayout* _stack;
    QWidget* _loading;
    QWidget* _error;
    QVBoxLayout* _errorLayout;
    QWidget* _empty;
    QWidget* _listPage;
    QWidget* _list;
    QVBoxLayout* _listLayout;
    Tween* _fade;
    bool _started = false;
};
