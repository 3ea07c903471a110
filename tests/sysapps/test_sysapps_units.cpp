// Unit conversion of exercise quantities: Q7 distances and speeds, paces.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/capture.h"
#include "sysapps/lib/ov_apps_lib_units.h"

namespace {

TEST(Units, ConversionsCutTowardZero) {
    // Q7 counts 128ths. One 128th is 7.8125 thousandths and gives 7; 7 thousandths are 0.896 of a
    // 128th and give 0. One metre per second is 3.6 km/h, or 460.8 in Q7, and gives 460.
    // FeetToMetres goes to the nearest metre instead: 5 feet are 1.524 m and give 2, 10 feet are
    // 3.048 m and give 3.
    const struct {
        const char *what;
        int32_t got;
        int32_t want;
    } cases[] = {
        {"Q7ToMilli 128", Ovapps_Lib_UnitsQ7ToMilli(128), 1000},
        {"Q7ToMilli 1", Ovapps_Lib_UnitsQ7ToMilli(1), 7},
        {"MilliToQ7 1000", Ovapps_Lib_UnitsMilliToQ7(1000), 128},
        {"MilliToQ7 7", Ovapps_Lib_UnitsMilliToQ7(7), 0},
        {"SpeedMmPerSec 100 m / 40 s", Ovapps_Lib_UnitsSpeedMmPerSec(12800, 40000), 2500},
        {"SpeedMmPerSec zero time", Ovapps_Lib_UnitsSpeedMmPerSec(12800, 0), 0},
        {"SpeedToKmh 1 m/s", Ovapps_Lib_UnitsSpeedToKmh(128), 460},
        {"SpeedToMph 1 m/s", Ovapps_Lib_UnitsSpeedToMph(128), 286},
        {"FeetToMetres 10", Ovapps_Lib_UnitsFeetToMetres(10), 3},
        {"FeetToMetres 5", Ovapps_Lib_UnitsFeetToMetres(5), 2},
        {"MmToQ7Miles one mile", Ovapps_Lib_UnitsMmToQ7Miles(1609344), 128},
        {"MmToQ7Yards one yard", Ovapps_Lib_UnitsMmToQ7Yards(914), 128},
        {"MmToQ7Feet one foot", Ovapps_Lib_UnitsMmToQ7Feet(305), 128},
        {"MetresToMiles", Ovapps_Lib_UnitsMetresToMiles(1609344), 1000},
        {"MmPerSecToKmh", Ovapps_Lib_UnitsMmPerSecToKmh(1000000), 3600},
        {"MicroToQ7", Ovapps_Lib_UnitsMicroToQ7(1000000), 128},
    };
    for (const auto &c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(Units, TheOverflowGuardReportsButStillConverts) {
    // 549755776 / 128 * 1000 is exactly 4294967000, which fits 32 unsigned bits but not 31, hence
    // the cast. The lambda passes its verdict on as the exit status.
    ovtest::Captured quiet = ovtest::run_captured(
        [] { _exit((uint32_t)Ovapps_Lib_UnitsQ7ToMilli(549755776) == 4294967000u ? 0 : 1); });
    EXPECT_TRUE(quiet.exited_ok());
    EXPECT_EQ(quiet.err.find("ASSERT"), std::string::npos) << quiet.err;
    // One more than the last quiet input. The clean exit matters as much as the message: the guard
    // must report without ending the process.
    ovtest::Captured reported = ovtest::run_captured([] { Ovapps_Lib_UnitsQ7ToMilli(549755777); });
    EXPECT_TRUE(reported.exited_ok());
    EXPECT_NE(reported.err.find("ASSERT"), std::string::npos) << reported.err;
}

TEST(Units, Paces) {
    // Starts from values no case expects, so a result that was never written shows up.
    tOvLibUnitsPace pace{9, 9};
    // 1000000 mm at 2500 mm/s take 400 s, which is 6:40.
    Ovapps_Lib_UnitsPacePerKm(&pace, 2500);
    EXPECT_EQ(pace.minutes, 6);
    EXPECT_EQ(pace.seconds, 40);
    // Standing still has no pace; zero speed gives 0:00 instead of a division by zero.
    Ovapps_Lib_UnitsPacePerKm(&pace, 0);
    EXPECT_EQ(pace.minutes, 0);
    EXPECT_EQ(pace.seconds, 0);
    Ovapps_Lib_UnitsPacePerMetres(&pace, 1000, 100);
    EXPECT_EQ(pace.minutes, 1);
    EXPECT_EQ(pace.seconds, 40);
    // A yard counts as 914 mm here, so 100 yards at 914 mm/s take 100 s, or 1:40.
    Ovapps_Lib_UnitsPacePerYards(&pace, 914, 100);
    EXPECT_EQ(pace.minutes, 1);
    EXPECT_EQ(pace.seconds, 40);
    Ovapps_Lib_UnitsPacePerMile(nullptr, 1000); // nothing to write, no crash
    // A speed whose per-minute product wraps to zero in 32 bits must not divide by zero.
    Ovapps_Lib_UnitsPacePerKm(&pace, 0x40000000u);
    // 0x40000000 * 60 is 15 * 2^32, whose low 32 bits are all zero. The pace still held 1:40 from
    // the yards case, so this zero was really written.
    EXPECT_EQ(pace.minutes, 0);
}

} // namespace
