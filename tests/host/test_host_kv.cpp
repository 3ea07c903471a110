// Key-value stores on real store files: records, status codes, slot layout, sharing and owners.
#include <csignal>
#include <cstring>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/ov_kv.h"
#include "util/ovutil_crc.h"
#include "vfs/vfs_test_support.h"
#include "vos/ovsys_resource_mgr.h"

namespace {

struct KvEnvironment : ::testing::Environment {
    void SetUp() override { Ov_Kv_Init(); }
};
const bool s_installed =
    ovtest::install_vfs_root() && ::testing::AddGlobalTestEnvironment(new KvEnvironment) != nullptr;

constexpr uint8_t kApp = 7;

std::string store_file(int id) {
    return ovtest::host("Resources/lattix_em_kv_" + std::to_string(id) + ".bin");
}

std::vector<uint8_t> bytes(size_t length, uint8_t seed) {
    std::vector<uint8_t> data(length);
    for (size_t i = 0; i < length; i++) data[i] = (uint8_t)(seed + i * 7);
    return data;
}

TEST(Kv, RecordsPersistAcrossCloseAndReopen) {
    int32_t handle = 0;
    ASSERT_EQ(Ov_Kv_Open(112, &handle), 0u);
    EXPECT_GT(handle, 0);
    std::vector<uint8_t> record = bytes(40, 1);
    ASSERT_EQ(Ov_Kv_Write(handle, 257, 40, record.data()), 0u);
    EXPECT_EQ(Ov_Kv_Close(handle), 0u);
    EXPECT_EQ(Ov_Kv_Close(handle), (uint32_t)kov_invalid_handle);

    ASSERT_EQ(Ov_Kv_Open(112, &handle), 0u);
    std::vector<uint8_t> buffer(40);
    uint16_t length = 0;
    EXPECT_EQ(Ov_Kv_Read(handle, 257, 40, &length, buffer.data()), 0u);
    EXPECT_EQ(length, 40);
    EXPECT_EQ(buffer, record);

    // A short buffer is filled and more remains; the rest comes from an offset.
    std::vector<uint8_t> head(16), tail(24);
    EXPECT_EQ(Ov_Kv_Read(handle, 257, 16, &length, head.data()),
              (uint32_t)kov_kv_more_data_than_allocated);
    EXPECT_EQ(length, 16);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), record.begin()));
    EXPECT_EQ(Ov_Kv_ReadAtOffset(handle, 257, 16, 24, &length, tail.data()), 0u);
    EXPECT_EQ(length, 24);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), record.begin() + 16));
    // At or past the end of the record nothing remains.
    EXPECT_EQ(Ov_Kv_ReadAtOffset(handle, 257, 40, 24, &length, tail.data()), 0u);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(Ov_Kv_ReadAtOffset(handle, 257, 900, 24, &length, tail.data()), 0u);
    EXPECT_EQ(length, 0);

    EXPECT_EQ(Ov_Kv_Delete(handle, 257), 0u);
    EXPECT_EQ(Ov_Kv_Read(handle, 257, 40, &length, buffer.data()), (uint32_t)kov_kv_key_not_found);
    EXPECT_EQ(Ov_Kv_Read(handle, 60000, 40, &length, buffer.data()),
              (uint32_t)kov_kv_key_not_found);
    EXPECT_EQ(Ov_Kv_Read(handle, 257, 40, &length, nullptr), (uint32_t)kov_invalid_param);
    EXPECT_EQ(Ov_Kv_Close(handle), 0u);
    EXPECT_EQ(Ov_Kv_Open(112, nullptr), (uint32_t)kov_invalid_param);
}

TEST(Kv, StoreFileLayoutIsFixedSlotsByKey) {
    int32_t handle = 0;
    ASSERT_EQ(Ov_Kv_Open(113, &handle), 0u);
    ASSERT_EQ(Ov_Kv_Write(handle, 300, 6, "abcdef"), 0u);
    std::string file = ovtest::read_file(store_file(113));
    ASSERT_EQ(file.size(), 300u * 2930 + 4 + 6);
    EXPECT_EQ(file.substr(0, 300u * 2930), std::string(300u * 2930, '\0'));
    EXPECT_EQ(file.substr(300u * 2930), std::string("\x06\x00\x00\x00"
                                                    "abcdef",
                                                    10));
    uint16_t length;
    char buffer[8];
    EXPECT_EQ(Ov_Kv_Read(handle, 299, 8, &length, buffer), (uint32_t)kov_kv_key_not_found);
    EXPECT_EQ(Ov_Kv_Read(handle, 0, 8, &length, buffer), (uint32_t)kov_kv_key_not_found);

    // A delete marks the length word and leaves the record's bytes.
    ASSERT_EQ(Ov_Kv_Write(handle, 1, 4, "wxyz"), 0u);
    ASSERT_EQ(Ov_Kv_Delete(handle, 1), 0u);
    file = ovtest::read_file(store_file(113));
    EXPECT_EQ(file.substr(2930, 8), std::string("\xff\xff\x00\x00"
                                                "wxyz",
                                                8));
    EXPECT_EQ(Ov_Kv_Close(handle), 0u);
}

// Clearing the keys of a store that holds none of them (the app database's start on a fresh
// store) leaves the file as it was: no byte changes and its holes stay holes.
TEST(Kv, DeletingSlotsThatHoldNoRecordWritesNothing) {
    constexpr uint16_t kLastKey = 8191;
    int32_t handle = 0;
    ASSERT_EQ(Ov_Kv_Open(118, &handle), 0u);
    ASSERT_EQ(Ov_Kv_Write(handle, kLastKey, 4, "head"), 0u);
    ASSERT_EQ(Ov_Kv_Write(handle, 20, 4, "gone"), 0u);
    ASSERT_EQ(Ov_Kv_Delete(handle, 20), 0u);
    std::string before = ovtest::read_file(store_file(118));
    for (uint16_t key = 0; key < kLastKey; key++) ASSERT_EQ(Ov_Kv_Delete(handle, key), 0u) << key;
    ASSERT_EQ(Ov_Kv_Delete(handle, 60000), 0u); // past the end of the file
    EXPECT_EQ(ovtest::read_file(store_file(118)), before);
    struct stat status;
    ASSERT_EQ(stat(store_file(118).c_str(), &status), 0);
    EXPECT_EQ((size_t)status.st_size, (size_t)kLastKey * 2930 + 8);
    EXPECT_LT((int64_t)status.st_blocks * 512, 256 * 1024) << "the file's holes were filled";
    uint16_t length = 0;
    char buffer[8];
    EXPECT_EQ(Ov_Kv_Read(handle, 20, 8, &length, buffer), (uint32_t)kov_kv_key_not_found);
    EXPECT_EQ(Ov_Kv_Read(handle, 4000, 8, &length, buffer), (uint32_t)kov_kv_key_not_found);
    EXPECT_EQ(Ov_Kv_Read(handle, kLastKey, 8, &length, buffer), 0u);
    EXPECT_EQ(std::string(buffer, length), "head");
    EXPECT_EQ(Ov_Kv_Close(handle), 0u);
}

TEST(Kv, LengthsOutsideTheSlotAreRefusedAndWriteNothing) {
    int32_t handle = 0;
    ASSERT_EQ(Ov_Kv_Open(115, &handle), 0u);
    std::vector<uint8_t> neighbour = bytes(10, 9);
    ASSERT_EQ(Ov_Kv_Write(handle, 6, 10, neighbour.data()), 0u);
    std::vector<uint8_t> big = bytes(2932, 3);
    std::string before = ovtest::read_file(store_file(115));
    const uint32_t refused[] = {3, 0, 2928, 2930, 2932, 0x10000};
    for (uint32_t length : refused) {
        EXPECT_EQ(Ov_Kv_Write(handle, 5, length, big.data()), (uint32_t)kov_kv_bad_length)
            << length;
    }
    EXPECT_EQ(ovtest::read_file(store_file(115)), before);

    // The longest record fits its slot exactly and never reaches the next key.
    ASSERT_EQ(Ov_Kv_Write(handle, 5, 2926, big.data()), 0u);
    std::vector<uint8_t> buffer(2930);
    uint16_t length = 0;
    EXPECT_EQ(Ov_Kv_Read(handle, 5, 2930, &length, buffer.data()), 0u);
    EXPECT_EQ(length, 2926);
    EXPECT_TRUE(std::equal(big.begin(), big.begin() + 2926, buffer.begin()));
    EXPECT_EQ(Ov_Kv_Read(handle, 6, 2930, &length, buffer.data()), 0u);
    EXPECT_EQ(length, 10);
    EXPECT_TRUE(std::equal(neighbour.begin(), neighbour.end(), buffer.begin()));
    EXPECT_EQ(Ov_Kv_Close(handle), 0u);
}

void patch_file(const std::string &file, long at, const void *bytes, size_t length) {
    FILE *raw = fopen(file.c_str(), "rb+");
    ASSERT_NE(raw, nullptr);
    ASSERT_EQ(fseek(raw, at, SEEK_SET), 0);
    ASSERT_EQ(fwrite(bytes, 1, length, raw), length);
    ASSERT_EQ(fclose(raw), 0);
}

// A length word that claims more than a slot holds (found in damaged stores: 28192 at the app
// database's header, 34317 and 55311 at the goals record) reads as a record longer than the
// buffer, whatever the buffer: its reader then starts it afresh as it does any record too long to
// be its own. Nothing is read from beyond its slot.
TEST(Kv, ALengthWordBeyondTheSlotReadsAsMoreDataThanTheBuffer) {
    int32_t handle = 0;
    ASSERT_EQ(Ov_Kv_Open(119, &handle), 0u);
    std::vector<uint8_t> record = bytes(kOvKvMaxRecordLength, 5);
    std::vector<uint8_t> neighbour = bytes(10, 9);
    ASSERT_EQ(Ov_Kv_Write(handle, 4, (uint32_t)record.size(), record.data()), 0u);
    ASSERT_EQ(Ov_Kv_Write(handle, 5, 10, neighbour.data()), 0u);
    struct Case {
        uint16_t word;
        uint16_t offset;
        uint16_t buffer;
        uint16_t expected_length; // the slot's own bytes from the offset, as far as the buffer goes
    } cases[] = {
        {28192, 0, 52, 52},    {34317, 0, 40, 40},    {55311, 0, 40, 40},
        {2928, 0, 2930, 2926}, {2930, 0, 2930, 2926}, {0xFFFE, 0, 0xFFFF, 2926},
        {28192, 2900, 52, 26}, {28192, 2926, 52, 0},  {28192, 3000, 52, 0},
    };
    for (const Case &c : cases) {
        patch_file(store_file(119), 4 * 2930, &c.word, sizeof c.word);
        std::vector<uint8_t> buffer(c.buffer, 0xEE);
        uint16_t length = 1;
        EXPECT_EQ(Ov_Kv_ReadAtOffset(handle, 4, c.offset, c.buffer, &length, buffer.data()),
                  (uint32_t)kov_kv_more_data_than_allocated)
            << c.word << " at " << c.offset;
        ASSERT_EQ(length, c.expected_length) << c.word << " at " << c.offset;
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + length, record.begin() + c.offset))
            << c.word << " at " << c.offset;
        if (length < buffer.size()) {
            EXPECT_EQ(buffer[length], 0xEE) << "read past the slot: " << c.word;
        }
    }
    // Writing the record again mends the slot.
    ASSERT_EQ(Ov_Kv_Write(handle, 4, 6, "mended"), 0u);
    char buffer[8];
    uint16_t length = 0;
    EXPECT_EQ(Ov_Kv_Read(handle, 4, 8, &length, buffer), 0u);
    EXPECT_EQ(std::string(buffer, length), "mended");
    EXPECT_EQ(Ov_Kv_Close(handle), 0u);
}

// A store file cut short (copied in part, truncated by hand): the slot its end cuts is dropped at
// the first open with one warning that names the store and the keys lost; the records before it
// stay, and the next open finds nothing to say.
TEST(Kv, AFileCutInsideASlotLosesThatSlotAndWarnsOnce) {
    struct Case {
        const char *name;
        long cut_at; // from the start of slot 9
        bool warned;
    } cases[] = {
        {"inside the record", 4 + 20, true}, {"inside the reserved bytes", 3, true},
        {"inside the length word", 1, true}, {"at the record's end", 4 + 40, false},
        {"at the slot's start", 0, false},
    };
    int id = 120;
    for (const Case &c : cases) {
        int32_t handle = 0;
        ASSERT_EQ(Ov_Kv_Open(id, &handle), 0u);
        std::vector<uint8_t> kept = bytes(30, 1), cut = bytes(40, 2);
        ASSERT_EQ(Ov_Kv_Write(handle, 2, 30, kept.data()), 0u);
        ASSERT_EQ(Ov_Kv_Write(handle, 9, 40, cut.data()), 0u);
        ASSERT_EQ(Ov_Kv_Close(handle), 0u);
        ASSERT_EQ(truncate(store_file(id).c_str(), 9 * 2930 + c.cut_at), 0);

        testing::internal::CaptureStdout();
        ASSERT_EQ(Ov_Kv_Open(id, &handle), 0u);
        std::string said = testing::internal::GetCapturedStdout();
        if (c.warned) {
            EXPECT_NE(said.find("KV store " + std::to_string(id) + ": its file ends at byte " +
                                std::to_string(9 * 2930 + c.cut_at) +
                                ", inside the slot of key 9: it was cut short, and the records "
                                "of key 9 and above are lost"),
                      std::string::npos)
                << c.name << ": " << said;
            EXPECT_EQ(said.rfind("[W]", 0), 0u) << c.name << ": " << said;
        } else {
            EXPECT_EQ(said, "") << c.name;
        }
        std::vector<uint8_t> buffer(64);
        uint16_t length = 0;
        EXPECT_EQ(Ov_Kv_Read(handle, 2, 64, &length, buffer.data()), 0u) << c.name;
        EXPECT_TRUE(length == 30 && std::equal(kept.begin(), kept.end(), buffer.begin())) << c.name;
        uint32_t status = Ov_Kv_Read(handle, 9, 64, &length, buffer.data());
        if (c.cut_at >= 4 + 40) {
            EXPECT_EQ(status, 0u) << c.name;
        } else {
            EXPECT_EQ(status, (uint32_t)kov_kv_key_not_found) << c.name;
        }
        // The slot is written afresh like any missing record.
        ASSERT_EQ(Ov_Kv_Write(handle, 9, 4, "anew"), 0u);
        EXPECT_EQ(Ov_Kv_Read(handle, 9, 64, &length, buffer.data()), 0u) << c.name;
        EXPECT_EQ(std::string((const char *)buffer.data(), length), "anew") << c.name;
        ASSERT_EQ(Ov_Kv_Close(handle), 0u);

        testing::internal::CaptureStdout();
        ASSERT_EQ(Ov_Kv_Open(id, &handle), 0u);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
        ASSERT_EQ(Ov_Kv_Close(handle), 0u);
        id++;
    }

    // A file cut in the zeros between two records says so as well, and reads as before the cut.
    int32_t handle = 0;
    ASSERT_EQ(Ov_Kv_Open(id, &handle), 0u);
    ASSERT_EQ(Ov_Kv_Write(handle, 2, 4, "keep"), 0u);
    ASSERT_EQ(Ov_Kv_Write(handle, 40, 4, "lost"), 0u);
    ASSERT_EQ(Ov_Kv_Close(handle), 0u);
    ASSERT_EQ(truncate(store_file(id).c_str(), 20 * 2930 + 100), 0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(Ov_Kv_Open(id, &handle), 0u);
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("inside the slot of key 20: it was cut short"), std::string::npos) << said;
    char buffer[8];
    uint16_t length = 0;
    EXPECT_EQ(Ov_Kv_Read(handle, 2, 8, &length, buffer), 0u);
    EXPECT_EQ(Ov_Kv_Read(handle, 40, 8, &length, buffer), (uint32_t)kov_kv_key_not_found);
    ASSERT_EQ(Ov_Kv_Close(handle), 0u);
}

TEST(Kv, EveryOpenerOfAStoreSharesOneRecord) {
    int32_t first = 0, second = 0;
    ASSERT_EQ(Ov_Kv_Open(112, &first), 0u);
    ASSERT_EQ(Ov_Kv_Open(112, &second), 0u);
    EXPECT_NE(first, second);
    uint16_t length;
    char buffer[8] = {};
    ASSERT_EQ(Ov_Kv_Write(first, 10, 4, "old1"), 0u);
    ASSERT_EQ(Ov_Kv_Read(second, 10, 8, &length, buffer), 0u);
    ASSERT_EQ(Ov_Kv_Write(first, 10, 4, "new2"), 0u);
    ASSERT_EQ(Ov_Kv_Read(second, 10, 8, &length, buffer), 0u);
    EXPECT_EQ(std::string(buffer, length), "new2");
    ASSERT_EQ(Ov_Kv_Write(second, 10, 4, "new3"), 0u);
    ASSERT_EQ(Ov_Kv_Read(first, 10, 8, &length, buffer), 0u);
    EXPECT_EQ(std::string(buffer, length), "new3");
    // The store stays open while one of its handles does.
    EXPECT_EQ(Ov_Kv_Close(first), 0u);
    EXPECT_EQ(Ov_Kv_Read(second, 10, 8, &length, buffer), 0u);
    EXPECT_EQ(Ov_Kv_Close(second), 0u);
}

TEST(Kv, HandlesBelongToTheirOpenersProcess) {
    int32_t system_handle = 0, app_handle = 0;
    ASSERT_EQ(Ov_Kv_Open(112, &system_handle), 0u);
    ASSERT_EQ(Ov_Kv_Write(system_handle, 10, 2, "s1"), 0u);
    ovtest::run_as(kApp, [&] {
        uint16_t length;
        char buffer[8];
        int32_t refused = -1;
        EXPECT_EQ(Ov_Kv_Read(system_handle, 10, 8, &length, buffer), (uint32_t)kov_invalid_param);
        EXPECT_EQ(Ov_Kv_Write(system_handle, 10, 2, "no"), (uint32_t)kov_invalid_param);
        EXPECT_EQ(Ov_Kv_Delete(system_handle, 10), (uint32_t)kov_invalid_param);
        EXPECT_EQ(Ov_Kv_Open(112, &refused), (uint32_t)kov_not_permitted);
        EXPECT_EQ(refused, 0);
        EXPECT_EQ(Ov_Kv_Open(114, &refused), (uint32_t)kov_not_permitted);
        EXPECT_EQ(Ov_Kv_Open(9, &refused), (uint32_t)kov_not_permitted);
        EXPECT_EQ(Ov_Kv_Close(system_handle), (uint32_t)kov_invalid_handle);
        ASSERT_EQ(Ov_Kv_Open(kApp, &app_handle), 0u);
        EXPECT_EQ(Ov_Kv_Write(app_handle, 1, 2, "ok"), 0u);
    });
    ovtest::run_as(8, [&] {
        uint16_t length;
        char buffer[8];
        EXPECT_EQ(Ov_Kv_Read(app_handle, 1, 8, &length, buffer), (uint32_t)kov_invalid_param);
    });
    // The system reaches every store; the app's handle goes when the app ends.
    uint16_t length;
    char buffer[8];
    EXPECT_EQ(Ov_Kv_Read(app_handle, 1, 8, &length, buffer), 0u);
    EXPECT_EQ(std::string(buffer, length), "ok");
    EXPECT_TRUE(ovtest::exists(store_file(kApp)));
    EXPECT_EQ(Ovsys_ResourceMgr_AppExited(kApp), kov_ok);
    EXPECT_EQ(Ov_Kv_Read(app_handle, 1, 8, &length, buffer), (uint32_t)kov_invalid_param);
    EXPECT_EQ(Ov_Kv_Read(system_handle, 10, 8, &length, buffer), 0u);
    EXPECT_EQ(Ov_Kv_Close(system_handle), 0u);
}

// The journal entry a change leaves when a kill interrupts it: the head (magic, key, length,
// checksum of key, length and bytes), then the slot's new bytes.
std::string journal(uint16_t key, const std::string &slot_bytes) {
    uint16_t fields[2] = {key, (uint16_t)slot_bytes.size()};
    uint32_t crc = OvUtil_Crc32_Update(0, sizeof fields, fields, false);
    crc = OvUtil_Crc32_Update(crc, (uint32_t)slot_bytes.size(), slot_bytes.data(), true);
    std::string bytes("JRNL", 4); // the magic 0x4C4E524A, little-endian
    bytes.append((const char *)fields, sizeof fields);
    bytes.append((const char *)&crc, sizeof crc);
    return bytes + slot_bytes;
}

std::string read_record(int id, uint16_t key, uint32_t *status) {
    int32_t handle = 0;
    EXPECT_EQ(Ov_Kv_Open(id, &handle), 0u);
    std::vector<uint8_t> buffer(kOvKvMaxRecordLength);
    uint16_t length = 0;
    *status = Ov_Kv_Read(handle, key, (uint16_t)buffer.size(), &length, buffer.data());
    Ov_Kv_Close(handle);
    return std::string((const char *)buffer.data(), length);
}

// Each change is journaled before it touches its slot: a kill in the middle of the slot's write
// is finished at the next open, and a kill before the journal entry was whole changes nothing.
TEST(Kv, AnInterruptedChangeIsFinishedOrDroppedWholeAtTheNextOpen) {
    const std::string journal_file = store_file(116) + ".journal";
    const std::string new_slot = std::string("\x06\x00\x00\x00", 4) + "newrec";
    std::string torn_entry = journal(3, new_slot);
    torn_entry[torn_entry.size() - 1] = 'X'; // the entry's last byte never arrived
    struct Case {
        const char *name;
        std::string torn_slot;     // what the interrupted write left in slot 3 ("" nothing)
        std::string journal_bytes; // the journal file's contents
        bool store_removed;        // the store file went (its app was removed), its journal stayed
        uint32_t status;
        std::string expected;
    } cases[] = {
        {"slot torn, entry whole", std::string("\x06\x00\x00\x00ne\xff\xff", 8),
         journal(3, new_slot), false, 0, "newrec"},
        {"slot untouched, entry whole", "", journal(3, new_slot), false, 0, "newrec"},
        {"entry torn", "", torn_entry, false, 0, "oldrec"},
        {"entry cut short", "", journal(3, new_slot).substr(0, 14), false, 0, "oldrec"},
        {"entry voided", "", std::string(4, '\0') + journal(3, new_slot).substr(4), false, 0,
         "oldrec"},
        {"store removed", "", journal(3, new_slot), true, kov_kv_key_not_found, ""},
    };
    for (const Case &c : cases) {
        int32_t handle = 0;
        ASSERT_EQ(Ov_Kv_Open(116, &handle), 0u);
        ASSERT_EQ(Ov_Kv_Write(handle, 3, 6, "oldrec"), 0u);
        ASSERT_EQ(Ov_Kv_Close(handle), 0u); // the last handle: the store closes
        if (!c.torn_slot.empty()) {
            FILE *raw = fopen(store_file(116).c_str(), "rb+");
            ASSERT_NE(raw, nullptr);
            fseek(raw, 3 * 2930, SEEK_SET);
            fwrite(c.torn_slot.data(), 1, c.torn_slot.size(), raw);
            fclose(raw);
        }
        if (c.store_removed) {
            ASSERT_EQ(remove(store_file(116).c_str()), 0);
        }
        ASSERT_TRUE(ovtest::write_file(journal_file, c.journal_bytes));
        uint32_t status = 1;
        EXPECT_EQ(read_record(116, 3, &status), c.expected) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
    }
}

// A writer killed at random moments while it rewrites two full records: after each kill the
// store opens and holds, in each slot, one whole record of either kind, never a mixture.
TEST(Kv, AWriterKilledAtAnyMomentLeavesWholeRecords) {
    constexpr int kRounds = 25;
    std::mt19937 random(1234);
    for (int round = 0; round < kRounds; round++) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            int32_t handle = 0;
            if (Ov_Kv_Open(117, &handle) != 0) _exit(2);
            for (uint32_t i = 0;; i++) {
                std::vector<uint8_t> record(kOvKvMaxRecordLength, (uint8_t)('A' + i % 2));
                for (uint16_t key : {2, 3}) {
                    if (Ov_Kv_Write(handle, key, (uint32_t)record.size(), record.data()) != 0)
                        _exit(3);
                }
                if (i == 0 && (write(ready[1], "w", 1) != 1 || close(ready[1]) != 0)) _exit(4);
            }
        }
        close(ready[1]);
        char signal_byte = 0;
        ASSERT_EQ(read(ready[0], &signal_byte, 1), 1) << "the writer did not start";
        close(ready[0]);
        usleep(std::uniform_int_distribution<int>(0, 20000)(random));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own: " << status;
        for (uint16_t key : {2, 3}) {
            uint32_t read_status = 1;
            std::string record = read_record(117, key, &read_status);
            ASSERT_EQ(read_status, 0u) << "round " << round << " key " << key;
            ASSERT_EQ(record.size(), kOvKvMaxRecordLength) << "round " << round << " key " << key;
            EXPECT_TRUE(record == std::string(record.size(), 'A') ||
                        record == std::string(record.size(), 'B'))
                << "round " << round << " key " << key << " holds a mixture";
        }
    }
}

} // namespace
