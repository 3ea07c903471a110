// The record log "ring.bin" in the calling process's current directory.
#include <cstring>

#include <string>

#include "host/ov_ring_log.h"
#include "vfs/vfs_test_support.h"
#include "vos/ov_vos_time.h"

namespace {

const bool s_installed = ovtest::install_vfs_root();

TEST(RingLog, NewFileHeaderAndStampedRecords) {
    // Process 112 runs with the system app's folders: its relative paths lie in its private data.
    std::string file = ovtest::host("apps/112/private/data/ring.bin");
    EXPECT_EQ(Ov_RingLog_Append(kOvRingLogId, "early", 5), (uint32_t)kov_fail);
    ASSERT_TRUE(Ov_RingLog_Open());
    EXPECT_EQ(ovtest::read_file(file), std::string(26, '\0'));

    EXPECT_EQ(Ov_RingLog_Append(2, "0123456789", 10), (uint32_t)kov_invalid_param);
    // The system's own clock: time() reads a coarser one that can lag it across a second.
    uint32_t before = Ov_Vos_TimeGetUtc(nullptr);
    EXPECT_EQ(Ov_RingLog_Append(kOvRingLogId, "0123456789", 10), 0u);
    uint32_t after = Ov_Vos_TimeGetUtc(nullptr);
    std::string content = ovtest::read_file(file);
    ASSERT_EQ(content.size(), 26u + 14u);
    uint32_t stamp;
    memcpy(&stamp, content.data() + 26, 4);
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    EXPECT_EQ(content.substr(30), "0123456789");

    // A payload longer than a record is refused whole.
    std::string too_long(252, 'l');
    EXPECT_EQ(Ov_RingLog_Append(kOvRingLogId, too_long.data(), 252), (uint32_t)kov_invalid_param);
    EXPECT_EQ(Ov_RingLog_Append(kOvRingLogId, too_long.data(), -1), (uint32_t)kov_invalid_param);
    EXPECT_EQ(Ov_RingLog_Append(kOvRingLogId, too_long.data(), 251), 0u);
    EXPECT_EQ(ovtest::read_file(file).size(), 26u + 14u + 255u);

    EXPECT_EQ(Ov_RingLog_Close(2), (uint32_t)kov_invalid_param);
    EXPECT_EQ(Ov_RingLog_Close(kOvRingLogId), 0u);
    // An existing log is appended to.
    ASSERT_TRUE(Ov_RingLog_Open());
    EXPECT_EQ(Ov_RingLog_Append(kOvRingLogId, "ab", 2), 0u);
    EXPECT_EQ(ovtest::read_file(file).size(), 26u + 14u + 255u + 6u);
    EXPECT_EQ(Ov_RingLog_Close(kOvRingLogId), 0u);
}

} // namespace
