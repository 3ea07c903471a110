// Exercise history: the ring, the count of recent exercises and the CBOR file byte for byte.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "services/exhist/ovsys_exercise_history.h"
#include "vfs/vfs_test_support.h"
#include "vos/ov_vos.h"
#include "vos/ov_vos_time.h"

namespace {

// A fixed zone three hours east of UTC without daylight saving, so that local midnight is not
// UTC midnight.
const bool zone_set = [] {
    // POSIX counts the offset in a TZ string westwards, so "XYZ-3" means local time is UTC plus
    // three hours. tzset makes the C library take up the new value. Both calls run during static
    // initialisation, before any test asks for local time.
    setenv("TZ", "XYZ-3", 1);
    tzset();
    return true;
}();
// The constant is there only so that its initialiser runs before main. Initialisers in one source
// file run top to bottom, so the zone is set first.
const bool installed = ovtest::install_vfs_root();

std::string history_host_path() {
    return ovtest::host("service/exhist/exhist.cbor");
}

// The values cover the CBOR integer lengths up to four bytes: 3 and 12 fit in the head byte, 30,
// 120 and 170 take one more byte, 300, 1800 and 6000 take two, and 5000000 takes four. The speeds
// are parameters because they may be negative.
OvExerciseHistoryEntry entry(uint32_t start, int32_t peak_speed = 5, int32_t average_speed = 3) {
    OvExerciseHistoryEntry e = {};
    e.start_time = start;
    e.active_duration = 1800;
    e.exercise_type = 3;
    e.average_heart_rate = 120;
    e.peak_heart_rate = 170;
    e.distance_mm = 5000000;
    e.elevation_gain = 12;
    e.calories = 300;
    e.steps = 6000;
    e.unit_system = 1;
    e.pace_minutes = 5;
    e.pace_seconds = 30;
    e.peak_speed = peak_speed;
    e.average_speed = average_speed;
    e.unstored2[0] = 0xAA; // carried in memory, never stored
    return e;
}

// A small CBOR writer for the expected file bytes.
struct Cbor {
    std::string bytes;
    // Writes a CBOR item head: the major type in the top three bits, and in the low five either a
    // value below 24 or a code from 24 to 27 for 1, 2, 4 or 8 bytes that follow. It picks the
    // shortest form, and the byte-for-byte comparisons hold the saved file to that too.
    Cbor &head(uint8_t major, uint64_t value) {
        uint8_t m = (uint8_t)(major << 5);
        if (value < 24) {
            bytes.push_back((char)(m | value));
        } else {
            int width = value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : value <= 0xFFFFFFFF ? 4 : 8;
            bytes.push_back((char)(m | (width == 1 ? 24 : width == 2 ? 25 : width == 4 ? 26 : 27)));
            // The most significant byte goes first. With major type 0, the value 300 becomes 0x19
            // 0x01 0x2C.
            for (int i = width - 1; i >= 0; i--) bytes.push_back((char)(value >> (8 * i)));
        }
        return *this;
    }
    // CBOR stores a negative number as major type 1 with -1 - v, so -7 is written as 6 in the
    // single byte 0x26. The subtraction cannot overflow, even for the smallest int64_t.
    Cbor &integer(int64_t v) { return v < 0 ? head(1, (uint64_t)(-1 - v)) : head(0, (uint64_t)v); }
    Cbor &text(const std::string &t) {
        head(3, t.size());
        bytes += t;
        return *this;
    }
};

// Key order is part of the expected format, since the result is compared as bytes. The key "ps"
// stands twice, first with the pace seconds and later with the peak speed, so only its place tells
// the two apart.
std::string expected_entry(const OvExerciseHistoryEntry &e) {
    Cbor c;
    // The map head gives the number of pairs, 14 here (byte 0xAE), and must change together with
    // the pairs written below.
    c.head(5, 14);
    c.text("t")
        .integer(e.start_time)
        .text("e")
        .integer(e.active_duration)
        .text("x")
        .integer(e.exercise_type);
    c.text("ah")
        .integer(e.average_heart_rate)
        .text("ph")
        .integer(e.peak_heart_rate)
        .text("d")
        .integer(e.distance_mm);
    c.text("eg")
        .integer(e.elevation_gain)
        .text("cb")
        .integer(e.calories)
        .text("s")
        .integer(e.steps);
    c.text("u")
        .integer(e.unit_system)
        .text("pm")
        .integer(e.pace_minutes)
        .text("ps")
        .integer(e.pace_seconds);
    c.text("ps").integer(e.peak_speed).text("as").integer(e.average_speed);
    return c.bytes;
}

std::string expected_file(int64_t version, const std::vector<OvExerciseHistoryEntry> &entries) {
    Cbor c;
    // Nothing closes a map or an array here; the counts in the heads alone say where they end.
    // Version 1 without entries is A2 61 76 01 61 68 80.
    c.head(5, 2).text("v").integer(version).text("h").head(4, entries.size());
    for (const OvExerciseHistoryEntry &e : entries) c.bytes += expected_entry(e);
    return c.bytes;
}

// Starts a test with either no history file or exactly the given bytes. A failed ASSERT leaves
// only this helper, so the calling test goes on with Init not run.
void reset(const std::string &file_content = "") {
    remove(history_host_path().c_str());
    if (!file_content.empty()) {
        ovtest::remove_tree(ovtest::host("service/exhist"));
        ASSERT_EQ(mkdir(ovtest::host("service").c_str(), 0755) == 0 || errno == EEXIST, true);
        ASSERT_EQ(mkdir(ovtest::host("service/exhist").c_str(), 0755) == 0 || errno == EEXIST,
                  true);
        ASSERT_TRUE(ovtest::write_file(history_host_path(), file_content));
    }
    // Init loads the file, so it has to come after the content is in place.
    Ovsys_ExerciseHistory_Init();
}

uint32_t now() {
    return Ov_Vos_TimeGetUtc(nullptr);
}

TEST(ExerciseHistory, KeepsTheLastThreeInARing) {
    reset();
    OvExerciseHistoryEntry out;
    // An age within the ring that has no entry gives kov_not_found, whereas an age outside the
    // ring gives kov_invalid_param further down.
    EXPECT_EQ(Ovsys_ExerciseHistory_Get(0, &out), kov_not_found);
    uint32_t t = now() - 1000;
    // Four adds go into three slots, so t + 1 is overwritten and ages 0, 1 and 2 give t + 4, t + 3
    // and t + 2.
    for (uint32_t i = 1; i <= 4; i++) {
        OvExerciseHistoryEntry e = entry(t + i);
        ASSERT_EQ(Ovsys_ExerciseHistory_Add(&e), kov_ok);
    }
    for (uint32_t age = 0; age < 3; age++) {
        ASSERT_EQ(Ovsys_ExerciseHistory_Get(age, &out), kov_ok) << age;
        EXPECT_EQ(out.start_time, t + 4 - age) << age;
    }
    EXPECT_EQ(out.unstored2[0], 0xAA); // the whole 104 bytes come back
    EXPECT_EQ(Ovsys_ExerciseHistory_Get(3, &out), kov_invalid_param);
    EXPECT_EQ(Ovsys_ExerciseHistory_Get(0, nullptr), kov_invalid_param);
    EXPECT_EQ(Ovsys_ExerciseHistory_Add(nullptr), kov_invalid_param);
}

TEST(ExerciseHistory, SavesTheValidSlotsInSlotOrderAsCbor) {
    reset();
    uint32_t t = now() - 5000;
    std::vector<OvExerciseHistoryEntry> entries = {entry(t + 1, -7, -300000), entry(t + 2),
                                                   entry(t + 3, 0, 70000)};
    // Nothing added yet: nothing to write.
    ASSERT_EQ(Ovsys_ExerciseHistory_Save(), kov_ok);
    EXPECT_FALSE(ovtest::exists(history_host_path()));
    // With one slot still empty, the array head must say 2 and nothing may be written for the
    // third slot.
    for (int i = 0; i < 2; i++) ASSERT_EQ(Ovsys_ExerciseHistory_Add(&entries[i]), kov_ok);
    ASSERT_EQ(Ovsys_ExerciseHistory_Save(), kov_ok);
    EXPECT_EQ(ovtest::read_file(history_host_path()), expected_file(1, {entries[0], entries[1]}));

    // A fourth entry overwrites slot 0: the file lists slot order, not time order.
    ASSERT_EQ(Ovsys_ExerciseHistory_Add(&entries[2]), kov_ok);
    OvExerciseHistoryEntry fourth = entry(t + 4, -1, -2);
    ASSERT_EQ(Ovsys_ExerciseHistory_Add(&fourth), kov_ok);
    ASSERT_EQ(Ovsys_ExerciseHistory_Save(), kov_ok);
    std::string saved = ovtest::read_file(history_host_path());
    EXPECT_EQ(saved, expected_file(1, {fourth, entries[1], entries[2]}));

    // Loading it again restores the entries, negative speeds included, and the latest one.
    Ovsys_ExerciseHistory_Init();
    OvExerciseHistoryEntry out;
    ASSERT_EQ(Ovsys_ExerciseHistory_Get(0, &out), kov_ok);
    // The newest entry stands first in the file, so Init cannot take the last one read as the
    // latest.
    EXPECT_EQ(out.start_time, t + 4);
    EXPECT_EQ(out.peak_speed, -1);
    EXPECT_EQ(out.average_speed, -2);
    ASSERT_EQ(Ovsys_ExerciseHistory_Get(2, &out), kov_ok);
    EXPECT_EQ(out.start_time, t + 2);
    EXPECT_EQ(out.pace_seconds, 30);
    EXPECT_EQ(out.distance_mm, 5000000u);
}

// Each exercise is on disk as soon as it is added; a save that cannot replace the file says so,
// leaves the old file whole and keeps the history to be saved by the next call.
TEST(ExerciseHistory, EveryAddIsSavedAndAFailedSaveIsReportedAndRetried) {
    reset();
    uint32_t t = now() - 500;
    OvExerciseHistoryEntry first = entry(t);
    ASSERT_EQ(Ovsys_ExerciseHistory_Add(&first), kov_ok);
    EXPECT_EQ(ovtest::read_file(history_host_path()), expected_file(1, {first}));

    struct Case {
        const char *name;
        std::string blocker; // a folder where the save needs a file
    } cases[] = {
        {"temporary file blocked", ovtest::host("service/exhist/.exhist.cbor.tmp")},
        {"rename blocked", history_host_path()},
    };
    uint32_t start = t;
    for (const Case &c : cases) {
        OvExerciseHistoryEntry added = entry(++start);
        // The old content is read before the rename case deletes the file, which has to go because
        // mkdir needs the name free.
        std::string before = ovtest::read_file(history_host_path());
        if (c.blocker == history_host_path()) remove(history_host_path().c_str());
        ASSERT_EQ(mkdir(c.blocker.c_str(), 0755), 0) << c.name;
        // A failed save does not undo the add: the status is kov_fail, yet the entry is the latest
        // in memory just below.
        EXPECT_EQ(Ovsys_ExerciseHistory_Add(&added), kov_fail) << c.name;
        EXPECT_EQ(Ovsys_ExerciseHistory_Save(), kov_fail) << c.name;
        if (c.blocker != history_host_path()) {
            EXPECT_EQ(ovtest::read_file(history_host_path()), before) << c.name;
        }
        OvExerciseHistoryEntry out;
        ASSERT_EQ(Ovsys_ExerciseHistory_Get(0, &out), kov_ok) << c.name;
        EXPECT_EQ(out.start_time, start) << c.name;
        // rmdir removes only an empty folder, so this also shows that the failed saves left
        // nothing inside it.
        ASSERT_EQ(rmdir(c.blocker.c_str()), 0) << c.name;
        EXPECT_EQ(Ovsys_ExerciseHistory_Save(), kov_ok) << c.name;
        EXPECT_FALSE(ovtest::exists(ovtest::host("service/exhist/.exhist.cbor.tmp"))) << c.name;
        // Reading the file back proves that the retried save wrote the entry, not merely that
        // memory still holds it.
        Ovsys_ExerciseHistory_Init();
        ASSERT_EQ(Ovsys_ExerciseHistory_Get(0, &out), kov_ok) << c.name;
        EXPECT_EQ(out.start_time, start) << c.name;
    }
}

TEST(ExerciseHistory, LoadsOnlyWhatPassesItsChecks) {
    uint32_t t = now() - 100;
    OvExerciseHistoryEntry a = entry(t), b = entry(t + 10), future = entry(now() + 3600);
    std::string bad_unit = expected_entry(entry(t + 30));
    // The pattern is the one-letter key "u" (0x61 is a text head of length one) followed by the
    // value 1. Swapping in 2 keeps the length, so the rest of the entry stays well formed.
    bad_unit.replace(bad_unit.find("\x61u\x01"), 3, std::string("\x61u\x02", 3));

    struct Case {
        const char *name;
        std::string file;
        // Age 0 is the greatest start time, and higher ages step back through the slots without
        // sorting. In the four-entry case the slots hold t, t + 10 and t + 1, so the order is t +
        // 10, t, then t + 1 by wrapping round.
        std::vector<uint32_t> loaded; // start times, by age
    } cases[] = {
        {"version 2", expected_file(2, {a}), {}},
        {"no entries", expected_file(1, {}), {}},
        {"not a map", Cbor().head(4, 0).bytes, {}},
        {"not CBOR", "\xff\xff", {}},
        {"future start skipped", expected_file(1, {future, a, b}), {t + 10, t}},
        {"a unit system of 2 is skipped",
         Cbor().head(5, 2).text("v").integer(1).text("h").head(4, 2).bytes + bad_unit +
             expected_entry(b),
         {t + 10}},
        {"four entries keep the first three",
         expected_file(1, {a, b, entry(t + 1), entry(t + 2)}),
         {t + 10, t, t + 1}},
    };
    for (const Case &c : cases) {
        reset(c.file);
        OvExerciseHistoryEntry out;
        for (uint32_t age = 0; age < 3; age++) {
            eOvStatus status = Ovsys_ExerciseHistory_Get(age, &out);
            if (age < c.loaded.size()) {
                ASSERT_EQ(status, kov_ok) << c.name << " age " << age;
                EXPECT_EQ(out.start_time, c.loaded[age]) << c.name << " age " << age;
            } else {
                EXPECT_EQ(status, kov_not_found) << c.name << " age " << age;
            }
        }
    }
}

// Local midnight six days ago, by the C library.
uint32_t local_midnight_days_ago(int days) {
    time_t t = time(nullptr);
    struct tm local;
    localtime_r(&t, &local);
    // The day may drop to zero or below; mktime carries it into the month before. On the 4th,
    // going back six days gives day -2, which is two days before the last day of the previous
    // month.
    local.tm_mday -= days;
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    local.tm_isdst = -1;
    return (uint32_t)mktime(&local);
}

TEST(ExerciseHistory, CountsExercisesOfTheLastSevenLocalDays) {
    // Seven local days are today and the six before it. This midnight is 21:00 UTC, so a count by
    // UTC days would get one of the first two cases wrong, whatever the hour of the run.
    uint32_t boundary = local_midnight_days_ago(6);
    struct Case {
        uint32_t start;
        uint8_t counted;
    } cases[] = {
        {boundary, 1},
        {boundary - 1, 0},
        {boundary + 23 * 3600 + 59 * 60, 1}, // 23:59 six days ago
        {now() - 10, 1},
    };
    for (const Case &c : cases) {
        reset();
        OvExerciseHistoryEntry e = entry(c.start);
        ASSERT_EQ(Ovsys_ExerciseHistory_Add(&e), kov_ok);
        // The message shows the unsigned distance from the boundary, so the case one second before
        // it prints as 4294967295.
        EXPECT_EQ(Ovsys_ExerciseHistory_CountRecent(), c.counted) << c.start - boundary;
    }
}

} // namespace
