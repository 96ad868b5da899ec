#pragma once

class DevicePositionSource;

// The position service needs Qt Positioning, which lives in a library of its own
// (libvelunor_location), loaded on the first request: it costs start-up time otherwise.
namespace DevicePositionLibrary {

// What the library gives, through its entry point `velunorLocationEntry`.
struct Entry {
    // GeoClue2 first, then the default source of Qt Positioning.
    DevicePositionSource* (*createDesktopSource)();
    bool (*desktopSourceExists)();
};

} // namespace DevicePositionLibrary
