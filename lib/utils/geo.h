#pragma once

// Great-circle distance in kilometres between two points given in degrees,
// on a sphere of radius 6371 km (haversine formula).
double haversineKm(double lat1, double lon1, double lat2, double lon2);
