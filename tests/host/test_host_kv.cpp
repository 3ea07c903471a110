// Key-value stores on real store files: records, status codes, slot layout, sharing and owners.
#include <cstring>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "host/ov_kv.h"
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

    // A slot whose length word claims more than the slot holds is damaged, not read over.
    uint16_t claimed = 2930;
    FILE *raw = fopen(store_file(115).c_str(), "rb+");
    ASSERT_NE(raw, nullptr);
    fseek(raw, 4 * 2930, SEEK_SET);
    fwrite(&claimed, 2, 1, raw);
    fclose(raw);
    EXPECT_EQ(Ov_Kv_Read(handle, 4, 2930, &length, buffer.data()), (uint32_t)kov_fail);
    EXPECT_EQ(Ov_Kv_Close(handle), 0u);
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

} // namespace
