#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// The traveller's home: where the distance is measured from.
struct HomeLocation {
    double latitude = 0;
    double longitude = 0;
    QString label;

    bool operator==(const HomeLocation&) const = default;
};

// The home location and madhab among the preferences.
class TravelModeLocalStorage {
public:
    static constexpr const char* homeLatitudeKey = "travel_home_lat";
    static constexpr const char* homeLongitudeKey = "travel_home_lng";
    static constexpr const char* homeLabelKey = "travel_home_label";
    static constexpr const char* madhabKey = "travel_madhab";
    static constexpr const char* defaultMadhab = "shafii";

    virtual ~TravelModeLocalStorage() = default;
    // None unless both coordinates are stored; a missing label is empty.
    virtual QCoro::Task<std::optional<HomeLocation>> readHomeLocation();
    // Latitude, then longitude, then label.
    virtual QCoro::Task<> writeHomeLocation(HomeLocation location);
    virtual QCoro::Task<QString> readMadhab();
    virtual QCoro::Task<> writeMadhab(QString madhab);
};
