#pragma once

#include "data/services/desktop_coordinate_resolver.h"

#include <QString>

#include <optional>

class Preferences;

// The user's stored place with the coordinates kept for it.
struct StoredUserPlace {
    QString city;
    QString country;
    CityCoordinates coordinates;
};

// The place's own coordinate keys, else `city_lat`/`city_lng`. None without a
// city or coordinates, or when the store cannot be read.
std::optional<StoredUserPlace> readStoredUserPlace(const Preferences& preferences);
