#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <stdexcept>

// A point a geocoder found for an address.
struct GeoLocation {
    double latitude = 0;
    double longitude = 0;

    bool operator==(const GeoLocation&) const = default;
};

// What a geocoder knows of a point; any part may be empty.
struct Placemark {
    QString name;
    QString street;
    QString locality;
    QString administrativeArea;
    QString country;

    bool operator==(const Placemark&) const = default;
};

class GeocodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Address search and address look-up.
class Geocoder {
public:
    virtual ~Geocoder() = default;
    virtual QCoro::Task<QList<GeoLocation>> locationFromAddress(QString address) = 0;
    virtual QCoro::Task<QList<Placemark>> placemarkFromCoordinates(double latitude, double longitude) = 0;

    // This desktop has no geocoding service: every call fails with GeocodingError.
    static std::shared_ptr<Geocoder> desktop();
};
