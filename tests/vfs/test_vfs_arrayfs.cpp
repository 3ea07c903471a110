// Record-array files: append, read, write back, damaged files and read-only prefixes.
#include <cstring>

#include <string>

#include "support/capture.h"
#include "vfs/ovutil_arrayfs.h"
#include "vfs/vfs_test_support.h"

namespace {

// Drives arrays of fixed-size records kept in device files, then checks the returned codes as well
// as the bytes left on the host. The root that holds those files is installed while this variable
// is initialised, before the tests run. Bodies passed to run_as see device paths as app 7, whose
// files lie below apps/7 of the root; code outside run_as works on apps/112. Each test that
// touches a file first clears it or writes its content.
const bool s_installed = ovtest::install_vfs_root();

constexpr uint8_t kApp = 7;

struct Record {
    uint32_t id;
    uint32_t counter;
    uint32_t spare;
};
// File sizes below rest on this: 36 bytes are three records, 24 are two, and 37 are three and one
// stray byte.
static_assert(sizeof(Record) == 12, "the records of these tests are 12 bytes");

TEST(ArrayFs, AppendReadAndWriteByIndex) {
    ovtest::run_as(kApp, [] {
        sOvUtilArrayFs array;
        ASSERT_EQ(OvUtil_ArrayFs_Init(&array, "/private/data/arr/list.dat", sizeof(Record)), 0u);
        ASSERT_EQ(OvUtil_ArrayFs_Clear(&array), 0u);
        // Starts at 99 so that a Length call that succeeds without storing a count is noticed.
        uint64_t count = 99;
        EXPECT_EQ(OvUtil_ArrayFs_Length(&array, &count), 0u);
        EXPECT_EQ(count, 0u);
        for (uint32_t i = 0; i < 3; i++) {
            // Gives ids 1, 2, 3 and counters 0, 10, 20.
            Record record = {i + 1, 10 * i, 0};
            EXPECT_EQ(OvUtil_ArrayFs_Append(&array, &record), 0u);
        }
        // 3 * 12 = 36, so the file holds the records alone, with no header or padding.
        EXPECT_EQ(ovtest::read_file(ovtest::host("apps/7/private/data/arr/list.dat")).size(), 36u);
        EXPECT_EQ(OvUtil_ArrayFs_Length(&array, &count), 0u);
        EXPECT_EQ(count, 3u);

        Record got = {};
        EXPECT_EQ(OvUtil_ArrayFs_Read(&array, 2, &got), 0u);
        EXPECT_EQ(got.id, 3u);
        // Indexes start at 0, so 3 equals the count and is the first one past the end.
        EXPECT_EQ(OvUtil_ArrayFs_Read(&array, 3, &got), (uint32_t)kov_not_found);
        // The counter of 0 replaces the 10 of record 1, which matters for the walk below.
        Record changed = {42, 0, 0};
        EXPECT_EQ(OvUtil_ArrayFs_Write(&array, 1, &changed), 0u);
        // Write replaces existing records only; it does not extend the array, and the count stays
        // 3.
        EXPECT_EQ(OvUtil_ArrayFs_Write(&array, 3, &changed), (uint32_t)kov_not_found);
        EXPECT_EQ(OvUtil_ArrayFs_Read(&array, 1, &got), 0u);
        EXPECT_EQ(got.id, 42u);
        EXPECT_EQ(OvUtil_ArrayFs_Length(&array, &count), 0u);
        EXPECT_EQ(count, 3u);

        // A walk with write back changes every record in the file; one without changes none.
        auto bump = [](void *record, void *user) {
            ((Record *)record)->counter++;
            (*(int *)user)++;
        };
        int calls = 0;
        Record buffer;
        EXPECT_EQ(OvUtil_ArrayFs_ForEach(&array, bump, &calls, 1, &buffer), 0u);
        // The callback still raises the counter it is handed, but with 0 for write back the file
        // keeps its values.
        EXPECT_EQ(OvUtil_ArrayFs_ForEach(&array, bump, &calls, 0, &buffer), 0u);
        EXPECT_EQ(calls, 6);
        // Record 0 goes 0 to 1, record 1 was overwritten with 0 and becomes 1, and record 2 goes
        // 20 to 21. Had the second walk been stored, these would be 2, 2 and 22.
        const uint32_t expected[] = {1, 1, 21};
        for (uint32_t i = 0; i < 3; i++) {
            EXPECT_EQ(OvUtil_ArrayFs_Read(&array, i, &got), 0u);
            EXPECT_EQ(got.counter, expected[i]) << i;
        }

        EXPECT_EQ(OvUtil_ArrayFs_Clear(&array), 0u);
        EXPECT_EQ(OvUtil_ArrayFs_Length(&array, &count), 0u);
        EXPECT_EQ(count, 0u);
        // Walking an empty array succeeds without a callback, so calls stays at 6.
        EXPECT_EQ(OvUtil_ArrayFs_ForEach(&array, bump, &calls, 1, &buffer), 0u);
        EXPECT_EQ(calls, 6);
    });
}

TEST(ArrayFs, BadArgumentsAndADamagedFile) {
    sOvUtilArrayFs array;
    EXPECT_EQ(OvUtil_ArrayFs_Init(&array, "/private/data/x", 0), (uint32_t)kov_invalid_param);
    EXPECT_EQ(OvUtil_ArrayFs_Init(nullptr, "/private/data/x", 4), (uint32_t)kov_invalid_param);
    std::string long_path(1024, 'p');
    // An overlong path has its own code, distinct from the one for a zero size or a null array.
    EXPECT_EQ(OvUtil_ArrayFs_Init(&array, long_path.c_str(), 4), (uint32_t)kov_no_mem);

    ASSERT_TRUE(ovtest::write_file(ovtest::host("apps/112/private/data/damaged.dat"),
                                   std::string(37, 'd')));
    ovtest::Captured run = ovtest::run_captured([] {
        sOvUtilArrayFs damaged;
        OvUtil_ArrayFs_Init(&damaged, "/private/data/damaged.dat", 12);
        uint64_t count;
        // The exit status carries the verdict out of the captured run: 0 only if Length reports
        // kov_fail for a size that is no multiple of 12.
        _exit(OvUtil_ArrayFs_Length(&damaged, &count) == kov_fail ? 0 : 1);
    });
    EXPECT_TRUE(run.exited_ok());
    EXPECT_NE(run.err.find("ASSERT_Log: Type: 88"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("func: OvUtil_ArrayFs_Length, expr: false"), std::string::npos);
}

TEST(ArrayFs, ReadOnlyPrefixReadsButRefusesChanges) {
    ovtest::run_as(kApp, [] {}); // the app's folders
    std::string file = ovtest::host("apps/7/list.dat");
    // Two records, so index 1 below is the last valid one.
    ASSERT_TRUE(ovtest::write_file(file, std::string(24, 'r')));
    ovtest::run_as(kApp, [&] {
        sOvUtilArrayFs array;
        ASSERT_EQ(OvUtil_ArrayFs_Init(&array, "/system/approot/7/list.dat", 12), 0u);
        Record got;
        EXPECT_EQ(OvUtil_ArrayFs_Read(&array, 1, &got), 0u);
        Record record = {1, 2, 3};
        EXPECT_EQ(OvUtil_ArrayFs_Append(&array, &record), (uint32_t)kov_fail);
        // Record 0 exists, so the failure comes from the prefix and not from the index.
        EXPECT_EQ(OvUtil_ArrayFs_Write(&array, 0, &record), (uint32_t)kov_fail);
        EXPECT_EQ(OvUtil_ArrayFs_Clear(&array), (uint32_t)kov_fail);
        Record buffer;
        // The callback changes nothing; asking for write back is enough to be refused.
        EXPECT_EQ(OvUtil_ArrayFs_ForEach(
                      &array, [](void *, void *) {}, nullptr, 1, &buffer),
                  (uint32_t)kov_fail);

        sOvUtilArrayFs fresh;
        ASSERT_EQ(OvUtil_ArrayFs_Init(&fresh, "/system/approot/7/new/n.dat", 12), 0u);
        // The folder "new" does not exist, and a refused append must not leave it behind.
        EXPECT_EQ(OvUtil_ArrayFs_Append(&fresh, &record), (uint32_t)kov_fail);
    });
    EXPECT_EQ(ovtest::read_file(file), std::string(24, 'r'));
    EXPECT_FALSE(ovtest::exists(ovtest::host("apps/7/new")));
}

} // namespace
