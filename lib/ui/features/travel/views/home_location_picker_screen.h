#pragma once

#include "data/repositories/auto_location_repository.h"
#include "data/repositories/stored_user_place.h"
#include "data/repositories/travel_mode_local_storage.h"
#include "platform/geocoding/geocoder.h"
#include "ui/features/travel/views/slippy_map_view.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class Geocoder;
class QLabel;
class QLineEdit;

// The travel home picker: a map under a fixed pin, an address search and the
// label of the point under the pin. Closes with {"lat", "lng", "label"}.
class HomeLocationPickerScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr double defaultLatitude = 21.3891;
    static constexpr double defaultLongitude = 39.8579;
    static constexpr int initialZoom = 14;
    static constexpr int locatedZoom = 15;
    static constexpr qint64 addressDelayMs = 600;

    struct Platform {
        std::shared_ptr<Geocoder> geocoder;
        // The device position or none; a failure reaches the app's handler.
        std::function<QCoro::Task<std::optional<CityCoordinates>>()> currentPosition;
        // The user's stored place, where the map starts without a home; none when unset.
        std::function<std::optional<StoredUserPlace>()> storedPlace;
        // A city of the app's own catalogue (works offline), searched before the geocoder.
        std::function<QCoro::Task<std::optional<CityCoordinates>>(QString city, QString country)> findCity;

        // The desktop geocoder (none), the travel repository's position, the stored place and the catalogue.
        static Platform desktop();
    };

    HomeLocationPickerScreen(std::optional<double> initialLatitude, std::optional<double> initialLongitude,
                             std::optional<QString> initialLabel, Platform platform = Platform::desktop(),
                             QWidget* parent = nullptr);
    ~HomeLocationPickerScreen() override;

    // Pushes the picker on `page`'s navigator from `current` and answers the chosen home.
    static QCoro::Task<std::optional<HomeLocation>> pick(QWidget* page, std::optional<HomeLocation> current);

    double pinLatitude() const { return _pinLatitude; }
    double pinLongitude() const { return _pinLongitude; }
    QString label() const { return _label; }
    // What the bottom bar shows under its heading.
    QString shownLabel() const;
    bool isResolving() const { return _resolving; }
    bool isLocating() const { return _locating; }
    bool isSearching() const { return _searching; }
    // Whether a point was chosen: a stored home, or one the user moved, searched or located to.
    bool hasChosenPoint() const { return _chosen; }
    QWidget* confirmButton() const { return _confirmButton; }
    SlippyMapView* map() const { return _map; }
    QLineEdit* searchField() const { return _searchField; }

    QCoro::Task<> _getInitialLocation();
    QCoro::Task<> _goToCurrentLocation();
    void _onMapEvent(SlippyMapView::EventKind kind, double latitude, double longitude);
    QCoro::Task<> _reverseGeocode(double latitude, double longitude);
    QCoro::Task<> _search(QString query);
    void _showSnack(const QString& message);
    void _confirm();

    // "21.38910, 39.85790" with `decimals` after the point.
    static QString coordinatesLabel(double latitude, double longitude, int decimals);
    // The placemark's distinct non-empty parts, most precise first, joined by ", ".
    static QString placemarkLabel(const Placemark& placemark);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _layoutOverlay();
    void _refresh();

    Platform _platform;
    SlippyMapView* _map;
    QWidget* _pin;
    QWidget* _topBar;
    QLineEdit* _searchField;
    QWidget* _searchAction;
    QWidget* _locate;
    QLabel* _attribution;
    QWidget* _bottomBar;
    QLabel* _labelText;
    QWidget* _resolvingRow;
    QWidget* _confirmButton;
    QString _storedCountry;
    bool _chosen = false;
    double _pinLatitude = defaultLatitude;
    double _pinLongitude = defaultLongitude;
    QString _label;
    bool _resolving = false;
    bool _locating = false;
    bool _searching = false;
    bool _locateAtFirstFrame = false;
    quint64 _addressTimer = 0;
};
