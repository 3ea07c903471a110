// Exercise annotation: totals from the activity service, heart rate and speed, laps, and the
// records written to the real record log.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "host/ov_kv.h"
#include "host/ov_ring_log.h"
#include "host/sim/ov_sim_activity.h"
#include "sysapps/lib/ov_apps_lib_exercise_annot.h"
#include "vfs/ov_vfs_sim.h"
#include "vfs/vfs_test_support.h"
#include "vos/ov_vos.h"

namespace {

// Drives the exercise statistics library on a stats block built by hand, and checks both the
// totals it keeps and the bytes it appends to ring.bin. A global environment sets up the file
// system and opens the record log before the first test. started() hands each test an active block
// whose counters already have a first reading. Tests that write note the size of ring.bin first,
// and records_since() cuts what was appended after that point into payloads, so records from
// earlier tests do not disturb the result.
class AnnotEnvironment : public ovtest::VfsRootEnvironment {
  public:
    void SetUp() override {
        VfsRootEnvironment::SetUp();
        Ov_Vos_Init();
        Ov_Kv_Init();
        ASSERT_TRUE(Ov_RingLog_Open());
    }
};
// Runs during static initialisation, so the environment is registered before main starts the
// tests. GoogleTest takes ownership of the object, which is why nothing here deletes it.
const bool s_ready = [] {
    auto *environment = new AnnotEnvironment;
    ovtest::VfsRootEnvironment::instance = environment;
    ::testing::AddGlobalTestEnvironment(environment);
    return true;
}();

// A file that cannot be opened counts as empty, so a size taken before anything was written is 0
// and still works as a start offset.
std::vector<uint8_t> ring_bytes() {
    std::vector<uint8_t> bytes;
    FILE *f = Ov_Vfs_Fopen("ring.bin", "rb");
    if (!f) return bytes;
    uint8_t buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    return bytes;
}

// The payloads (37 bytes after each 4-byte stamp) appended since `before` bytes.
std::vector<std::vector<uint8_t>> records_since(size_t before) {
    std::vector<uint8_t> bytes = ring_bytes();
    std::vector<std::vector<uint8_t>> records;
    // Each step is 4 + 37 = 41 bytes. With 82 new bytes the loop takes payloads at 4 and 45 and
    // then stops; an incomplete record at the end is left out.
    for (size_t at = before; at + 4 + kOvLibExerciseRecordBytes <= bytes.size();
         at += 4 + kOvLibExerciseRecordBytes)
        records.emplace_back(bytes.begin() + at + 4,
                             bytes.begin() + at + 4 + kOvLibExerciseRecordBytes);
    return records;
}

uint32_t u32_at(const std::vector<uint8_t> &r, size_t at) {
    // Little-endian: D2 04 00 00 gives 1234. The top byte is cast before the shift because a
    // promoted int of 128 or more would run into the sign bit.
    return r[at] | r[at + 1] << 8 | r[at + 2] << 16 | (uint32_t)r[at + 3] << 24;
}

tOvLibExerciseStats started(uint16_t exercise_type) {
    tOvLibExerciseStats s;
    Ovapps_Lib_ExerciseAnnotReset(&s);
    s.unit = 1;
    s.ring_log_id = kOvRingLogId;
    // The template holds the exercise type in bytes 5 and 6, low byte first; the start record
    // below shows it again at byte 5.
    s.record_template[5] = (uint8_t)exercise_type;
    s.record_template[6] = (uint8_t)(exercise_type >> 8);
    s.exercise_value = 1234;
    Ovapps_Lib_ExerciseAnnotUpdateTotals(&s); // takes the first readings while not active
    s.active = 1;
    return s;
}

TEST(ExerciseAnnot, CountersAddOnlyIncreases) {
    Ov_Activity_SetLocalSteps(5000);
    tOvLibExerciseStats s = started(1);
    // A reading below the last one adds nothing but becomes the new base: 5000 to 20 leaves the
    // total at 0, then 20 to 50 adds 30.
    Ov_Activity_SetLocalSteps(20); // a new day
    Ovapps_Lib_ExerciseAnnotUpdateSteps(&s);
    EXPECT_EQ(s.totals.steps, 0u);
    Ov_Activity_SetLocalSteps(50);
    Ovapps_Lib_ExerciseAnnotUpdateSteps(&s);
    EXPECT_EQ(s.totals.steps, 30u);
    s.active = 0;
    Ov_Activity_SetLocalSteps(80);
    Ovapps_Lib_ExerciseAnnotUpdateSteps(&s);
    EXPECT_EQ(s.totals.steps, 30u);
}

TEST(ExerciseAnnot, HeartRateAndSpeed) {
    tOvLibExerciseStats s = started(1);
    tOvLibHeartRateSample none{0, 90, 0, 0, 0}, reading{0, 120, 1, 2, 2};
    Ovapps_Lib_ExerciseAnnotAddHeartRate(&s, &none);
    EXPECT_EQ(s.totals.heart_rate.heart_rate, 90); // stored
    EXPECT_EQ(s.totals.max_heart_rate, 0);         // but not counted
    EXPECT_EQ(s.totals.heart_rate_count, 0u);
    Ovapps_Lib_ExerciseAnnotAddHeartRate(&s, &reading);
    EXPECT_EQ(s.totals.max_heart_rate, 120);
    EXPECT_EQ(s.totals.heart_rate_sum, 120u);
    // 3000 is above the limit, so both the current and the highest speed stop at the limit. The
    // slower 100 then replaces only the current speed.
    Ovapps_Lib_ExerciseAnnotAddSpeed(&s, 3000, true);
    EXPECT_EQ(s.totals.speed_q7, kOvLibExerciseMaxSpeedQ7);
    EXPECT_EQ(s.totals.max_speed_q7, kOvLibExerciseMaxSpeedQ7);
    Ovapps_Lib_ExerciseAnnotAddSpeed(&s, 100, true);
    EXPECT_EQ(s.totals.speed_q7, 100u);
    EXPECT_EQ(s.totals.max_speed_q7, kOvLibExerciseMaxSpeedQ7);
}

TEST(ExerciseAnnot, LapsAfterTheTenthShareTheLastEntry) {
    tOvLibExerciseStats s = started(1);
    // Thirteen laps are counted, but the index stops at 10. That entry still reads 128, the
    // distance of a single lap, so laps sharing it are not added up.
    for (int i = 0; i < 13; i++) {
        s.totals.distance_q7 += 128; // one metre a lap
        Ovapps_Lib_ExerciseAnnotCloseLapStats(&s, true);
    }
    EXPECT_EQ(Ovapps_Lib_ExerciseAnnotGetLapCount(&s), 13u);
    EXPECT_EQ(Ovapps_Lib_ExerciseAnnotGetLapIndex(&s), 10);
    EXPECT_EQ(s.laps[10].distance_q7, 128u);
}

TEST(ExerciseAnnot, PluralForms) {
    const struct {
        int32_t value;
        uint8_t decimals;
        uint8_t want;
    } cases[] = {{128, 2, 1}, {192, 2, 2}, {192, 0, 2}, {0, 2, 0}, {256, 1, 2}, {127, 0, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(Ovapps_Lib_ExerciseAnnotPluralForm(c.value, c.decimals), c.want)
            << c.value << "/" << (int)c.decimals;
}

TEST(ExerciseAnnot, RecordsReachTheRecordLog) {
    tOvLibExerciseStats s = started(1);
    s.totals.elapsed_ms = 600000;
    s.totals.distance_q7 = 1000 * 128; // 1 km in 10 minutes
    s.totals.elapsed_at_distance_ms = 600000;
    s.lap_kind = 2;
    size_t before = ring_bytes().size();
    ASSERT_EQ(Ovapps_Lib_ExerciseAnnotWrite(&s, 8), kov_ok);
    ASSERT_EQ(Ovapps_Lib_ExerciseAnnotCloseLap(&s, true), kov_ok);
    auto records = records_since(before);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0][4], 1);             // start
    EXPECT_EQ(records[0][5], 1);             // exercise type
    EXPECT_EQ(u32_at(records[0], 8), 1234u); // exercise value
    const auto &lap = records[1];
    EXPECT_EQ(lap[4], 7);
    EXPECT_EQ(lap[8], 2);                  // lap kind
    EXPECT_GE(u32_at(lap, 9), 600000u);    // duration
    EXPECT_EQ(u32_at(lap, 13), 1000000u);  // 1 km in mm
    EXPECT_EQ(lap[17], 1);                 // kind 2 is metric
    EXPECT_EQ(lap[23] | lap[24] << 8, 10); // 10 minutes per km
    EXPECT_EQ(lap[25] | lap[26] << 8, 0);
    // 1,000,000 mm over 600 s is 1666.67, and the fraction is dropped.
    EXPECT_EQ(u32_at(lap, 27), 1666u); // mm/s over the moving time
}

TEST(ExerciseAnnot, TheEndWritesTheSummaryAndASwimRecord) {
    tOvLibExerciseStats s = started(kOvLibExerciseTypeSwimming);
    s.totals.elapsed_ms = 100000;
    // 100 m in 100 s makes the expected values easy to follow: 100000 mm, 1000 mm/s, and 100 s per
    // 100 m, which is split into 1 minute and 40 seconds.
    s.totals.distance_q7 = 100 * 128;
    size_t before = ring_bytes().size();
    ASSERT_EQ(Ovapps_Lib_ExerciseAnnotWrite(&s, 6), kov_ok);
    auto records = records_since(before);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0][4], 2);
    EXPECT_EQ(records[1][4], 9);
    EXPECT_EQ(u32_at(records[1], 9), 100000u); // distance in mm
    EXPECT_EQ(u32_at(records[1], 25), 1000u);  // 1 m/s on average
    EXPECT_EQ(records[1][21], 1);              // 1'40" per 100 m
    EXPECT_EQ(records[1][23], 40);
    EXPECT_EQ(records[2][4], 10);
}

TEST(ExerciseAnnot, AnUnknownRequestIsRefusedAndWritesNothing) {
    tOvLibExerciseStats s = started(1);
    size_t before = ring_bytes().size();
    EXPECT_EQ(Ovapps_Lib_ExerciseAnnotWrite(&s, 9), kov_invalid_param);
    EXPECT_EQ(Ovapps_Lib_ExerciseAnnotWrite(&s, 200), kov_invalid_param);
    // An unchanged file size shows that the request is refused before any part of a record is
    // appended.
    EXPECT_EQ(ring_bytes().size(), before);
}

} // namespace
