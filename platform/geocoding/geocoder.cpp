/*
 * Implements the desktop geocoder, whose two look-ups both fail without using their arguments.
 */
#include "platform/geocoding/geocoder.h"

namespace {

class UnavailableGeocoder final : public Geocoder {
public:
    QCoro::Task<QList<GeoLocation>> locationFromAddress(QString) override
    {
        // The co_return below makes this a coroutine, so the error reaches the caller when the
        // task is awaited.
        throw GeocodingError("Geocoding is not available on this platform");
        co_return {};
    }
    QCoro::Task<QList<Placemark>> placemarkFromCoordinates(double, double) override
    {
        throw GeocodingError("Geocoding is not available on this platform");
        co_return {};
    }
};

} // namespace

std::shared_ptr<Geocoder> Geocoder::desktop() { return std::make_shared<UnavailableGeocoder>(); }
