/*
 * Gives the masjid tests a repository whose searches stay open until a test completes them by
 * index, so loading states and overlapping searches can be stepped through. The scripted location
 * and the null network manager only satisfy the base constructor; the two overridden calls do not
 * use them.
 */
#pragma once

#include "data/repositories/nearby_masjids_repository.h"
#include "engine/completer.h"

#include "lib/location_doubles.h"

// Holds each search until the test answers it; records each directions request.
class HeldSearches final : public NearbyMasjidsRepository {
public:
    HeldSearches()
        : NearbyMasjidsRepository(Platform{DeviceLocation(std::make_shared<ScriptedPositionSource>(),
                                                          std::make_shared<ScriptedLocationPermissions>()),
                                           nullptr, {}})
    {
    }
    QCoro::Task<QList<NearbyMasjid>> fetchNearbyMasjids() override
    {
        Completer<QList<NearbyMasjid>> held;
        // The stored copy shares its state with the local one, so completing it resumes this
        // search. Entries are not removed, which keeps earlier indexes valid.
        pending.append(held);
        auto answer = held.future();
        QList<NearbyMasjid> found = co_await answer;
        co_return found;
    }
    QCoro::Task<> openInGoogleMaps(double latitude, double longitude) override
    {
        directions.append({latitude, longitude});
        if (refuseDirections)
            throw NearbyMasjidsError("Could not open Google Maps");
        co_return;
    }
    QList<Completer<QList<NearbyMasjid>>> pending;
    QList<std::pair<double, double>> directions;
    bool refuseDirections = false;
};

inline NearbyMasjid masjidNamed(const char* name, double km, std::optional<bool> wheelchair = std::nullopt)
{
    return NearbyMasjid{QString::fromUtf8(name), QStringLiteral("12 Galle Road, Colombo"), 6.9, 79.85, km, wheelchair};
}
