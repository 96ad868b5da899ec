#pragma once

#include "data/services/city_catalogue.h"
#include "data/services/desktop_coordinate_resolver.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// One selectable city row.
struct CitySuggestion {
    QString city;
    QString country; // the selected country's name, empty without one
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<QString> state; // none when no state of the country has the city's code

    static CitySuggestion fromCatalog(const CatalogueCity& city, const QString& countryName,
                                      const QHash<QString, QString>& stateNames);
    bool operator==(const CitySuggestion&) const = default;
};

// Where the user names the place whose prayer times the app keeps: a country,
// then a city of the offline catalogue, or one of the 28 Sri Lanka districts.
// Choosing stores the place, its coordinates and Sri Lanka prayer zone in one
// transaction, then hands over to the calculation method outside Sri Lanka.
class CitySelectionScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize dialogSize{640, 620};
    static constexpr int kShownLimit = 100;
    static constexpr qint64 kDebounceMs = 300;

    explicit CitySelectionScreen(bool dialog, QWidget* parent = nullptr,
                                 std::shared_ptr<CityCatalogue> catalogue = CityCatalogue::shared());
    ~CitySelectionScreen() override;

    bool isDialog() const { return _dialog; }

    // The 28 district names in ascending text order.
    static QStringList sortedDistricts();

    // Picks a country of the built-in list by its English name (as the
    // drop-down does); an unknown name does nothing.
    void selectCountry(const QString& name);
    std::optional<DesktopCoordinateResolver::BuiltInCountry> selectedCountry() const { return _country; }

    bool isLoading() const { return _loading; }
    // What the list shows now: row titles and subtitles, the trailing "more"
    // line (empty without one) and the message shown instead of rows.
    QStringList shownTitles() const;
    QStringList shownSubtitles() const;
    QString moreLine() const;
    QString messageText() const;
    int totalMatches() const { return _totalMatches; }
    QLineEdit* searchField() const { return _search; }
    QComboBox* countryField() const { return _countryField; }
    // Whether a choice is being stored.
    bool isSaving() const { return _saving; }

    QCoro::Task<> _loadCitiesForCountry(QString code);
    void _filterCitiesLocally(const QString& query);
    void _onSearchChanged(const QString& text);
    void _pickDesktop(int index);
    QCoro::Task<> _selectCity(QString city, QString country, std::optional<double> latitude,
                              std::optional<double> longitude);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _isSriLanka() const;
    CitySuggestion _suggest(const CatalogueCity& city) const;
    void _build();
    // Builds the widgets again in the current palette, keeping the state.
    void _rebuild();
    void _showSearchFor(const DesktopCoordinateResolver::BuiltInCountry& country);
    void _onCountryPicked(int index);
    void _runFilter();
    void _refreshList();
    void _finishWith(const QVariant& result);

    bool _dialog;
    std::shared_ptr<CityCatalogue> _catalogue;
    std::optional<DesktopCoordinateResolver::BuiltInCountry> _country;
    QList<CatalogueCity> _allCities;
    QHash<QString, QString> _stateNames;
    QList<CitySuggestion> _shownSuggestions;
    QStringList _allDistricts;
    QStringList _shownDistricts;
    int _totalMatches = 0;
    bool _loading = false;
    bool _saving = false;
    quint64 _debounceTimer = 0;
    quint64 _loadGeneration = 0;

    QComboBox* _countryField = nullptr;
    QWidget* _searchRow = nullptr;
    QLineEdit* _search = nullptr;
    QStackedWidget* _listArea = nullptr;
    QLabel* _message = nullptr;
    QWidget* _loadingView = nullptr;
    QScrollArea* _rowsArea = nullptr;
};

// Opens the 640 by 620 dialog holding the screen; true when a place was stored
// (and, outside Sri Lanka, the method step closed), false when it was closed.
QCoro::Task<bool> showCitySelectionDialog(QWidget* context);
