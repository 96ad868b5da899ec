/*
 * Checks the lookup that names the nearest Sri Lankan point for a coordinate, the table behind it,
 * and the great-circle distance in kilometres.
 */
#include "utils/geo.h"
#include "utils/sri_lanka_districts.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(NearestSriLankaDistrict, PicksTheNearestPoint)
{
    struct Case {
        double lat, lon;
        const char* district;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // There is always an answer: places far from the island, such as London, still get their
    // nearest point, and a NaN latitude gives the first entry of the table.
    for (const Case& c : {Case{6.9271, 79.8612, "Colombo District"}, Case{9.67, 80.03, "Nallur"},
                          Case{7.0, 80.0, "Gampaha District"}, Case{0, 0, "Colombo District"},
                          Case{6.05, 80.22, "Galle District"}, Case{7.33, 81.34, "Padiyatalawa"},
                          Case{nan, 80.0, "Colombo District"}, Case{51.5, -0.12, "Nallur"}}) {
        EXPECT_EQ(nearestSriLankaDistrict(c.lat, c.lon).toStdString(), c.district) << c.lat << ',' << c.lon;
    }
}

TEST(NearestSriLankaDistrict, TableHasTheTwentyEightNamesInOrder)
{
    const auto points = sriLankaDistrictPoints();
    // Stops the test here on a wrong size, before the fixed indices below are read.
    ASSERT_EQ(points.size(), 28u);
    EXPECT_STREQ(points.front().name, "Colombo District");
    EXPECT_STREQ(points[4].name, "Nallur");
    EXPECT_STREQ(points[21].name, "Padiyatalawa");
    EXPECT_STREQ(points[22].name, "Dehiaththakandiya");
    EXPECT_STREQ(points.back().name, "Hambantota District");
    // Every point answers itself.
    for (const auto& p : points)
        EXPECT_EQ(nearestSriLankaDistrict(p.latitude, p.longitude), QString::fromLatin1(p.name));
}

TEST(Haversine, KnownDistances)
{
    EXPECT_NEAR(haversineKm(9.67, 80.03, 9.6779, 80.0349), 1.03, 0.01);
    EXPECT_NEAR(haversineKm(9.67, 80.03, 9.6615, 80.0255), 1.07, 0.01);
    // Pi times a mean earth radius of 6371 km gives 20015.1.
    EXPECT_NEAR(haversineKm(0, 0, 0, 180), 20015.1, 0.1);  // half the circumference
    EXPECT_DOUBLE_EQ(haversineKm(10, 20, 10, 20), 0.0);
    EXPECT_NEAR(haversineKm(51.5072, -0.1276, 21.4225, 39.8262), 4790, 15);  // London to Makkah
}

}  // namespace
