// The app grid's order file: loading through the real app manager, reconciling with the
// installed apps, and saving by whole-file replacement.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "appmgmt/appmgmt_test_support.h"
#include "sysapps/switcher_grid_order_private.h"
#include "util/ovutil_uuid.h"
#include "vfs/ov_vfs_sim.h"
#include "vfs/ovutil_filesystem_sim.h"

namespace {

// Exercises the grid's ordered list of app ids against order files on the host and the apps that
// the test system installs during static initialisation. Each test starts with neither the order
// file nor the default file present, then writes the files it needs through write_host(). Load
// fills a list from a file, Reconcile brings it in line with a set of installed apps, and Save
// writes it back as lines of UUID text.
const bool s_ready = apptest::install_system();

std::string uuid_text(uint32_t app_id) {
    OvUuid uuid;
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_EQ(Ovsys_Appmgr_GetAppUuid(app_id, &uuid), kov_ok);
    char text[kOvUuidTextSize];
    return OvUtil_Uuid_ToString(&uuid, text);
}

// The host file of a device path, relative to the system's current folder.
std::string host_of(const char *device_path) {
    char host[kOvVfsPathSize];
    uint16_t access_class = 0;
    EXPECT_EQ(Ov_Vfs_MapPathWithOverlay(device_path, host, &access_class), 0);
    return host;
}

void write_host(const char *device_path, const std::string &contents) {
    // The stream does not create folders, so the folder has to exist first. The stream is a
    // temporary, so the contents are flushed and closed when the statement ends, before a test
    // loads the file.
    ASSERT_EQ(OvUtil_FileSystem_EnsureDirectory(device_path), 0u);
    std::ofstream(host_of(device_path), std::ios::binary) << contents;
}

std::string read_host(const char *device_path) {
    std::ifstream in(host_of(device_path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class GridOrder : public ::testing::Test {
  protected:
    void SetUp() override {
        // The result is ignored, since the files are usually absent here.
        remove(host_of(kSwitcherGridOrderPath).c_str());
        remove(host_of(kSwitcherGridOrderDefaultPath).c_str());
        ASSERT_EQ(Ovsys_Appmgr_GetInstalledApps(&installed), kov_ok);
        // The lowest installed id serves as the known app in the tests; a negative result would
        // mean that nothing is installed.
        first = OvUtil_Bits128_FindNextSet(&installed, 0);
        ASSERT_GE(first, 0);
    }
    tOvUtilBits128 installed{};
    int32_t first = -1;
};

TEST_F(GridOrder, WithoutFilesTheInstalledAppsAreInIdOrder) {
    tOvSwitcherGridOrder list{};
    list.count = 7; // whatever was there is dropped
    Switcher_GridOrder_Load(&list);
    EXPECT_EQ(Switcher_GridOrder_GetCount(&list), 0);
    tOvUtilBits128 apps{};
    // A bit set keeps no insertion order, so 9, 3, 40 comes out as 3, 9, 40.
    for (uint32_t id : {9u, 3u, 40u}) OvUtil_Bits128_SetBit(&apps, id);
    Switcher_GridOrder_Reconcile(&list, &apps);
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list.app_id[0], 3);
    EXPECT_EQ(list.app_id[1], 9);
    EXPECT_EQ(list.app_id[2], 40);
}

TEST_F(GridOrder, LinesParseWithEitherEndingAndUnknownLinesAreSkipped) {
    std::string known = uuid_text((uint32_t)first);
    // Four lines: text that is no UUID, the known app ending in LF, a well-formed UUID of no
    // installed app, and the known app again ending in CR LF.
    write_host(kSwitcherGridOrderDefaultPath, "not a uuid\n" + known + "\n" +
                                                  "00000000-1111-2222-3333-444444444444\r\n" +
                                                  known + "\r\n");
    tOvSwitcherGridOrder list{};
    Switcher_GridOrder_Load(&list);
    ASSERT_EQ(list.count, 1); // twice the same app: one tile
    EXPECT_EQ(list.app_id[0], first);
}

TEST_F(GridOrder, SaveDropsAppsThatAreGoneAndTheOrderFileWinsOverTheDefault) {
    tOvSwitcherGridOrder list{};
    ASSERT_EQ(Switcher_GridOrder_Append(&list, (uint32_t)first), kov_ok);
    Switcher_GridOrder_Reconcile(&list, &installed);
    Switcher_GridOrder_Save(&list);
    std::string saved = read_host(kSwitcherGridOrderPath);
    // 36 characters of UUID plus CR LF make 38.
    EXPECT_EQ(saved.substr(0, 38), uuid_text((uint32_t)first) + "\r\n");
    // The empty default is written after the save, so a load that preferred it would come back
    // without the saved apps.
    write_host(kSwitcherGridOrderDefaultPath, "");
    tOvSwitcherGridOrder again{};
    Switcher_GridOrder_Load(&again);
    EXPECT_EQ(again.count, list.count);
    EXPECT_EQ(again.app_id[0], first);
    uint32_t id = 0;
    EXPECT_EQ(Switcher_GridOrder_GetAppId(&again, again.count, &id), kov_invalid_param);
}

TEST_F(GridOrder, AHundredIdsAtMost) {
    tOvSwitcherGridOrder list{};
    for (uint32_t i = 0; i < kSwitcherGridOrderMax; i++)
        ASSERT_EQ(Switcher_GridOrder_Append(&list, i), kov_ok);
    // The list is full, so even an id it already holds is refused.
    EXPECT_EQ(Switcher_GridOrder_Append(&list, 5), kov_invalid_param);
    tOvUtilBits128 all{};
    // Sets bits 0 to 127, more apps than the list can hold, so Reconcile has to stop at the limit.
    OvUtil_Bits128_SetRange(&all, 127, 0);
    Switcher_GridOrder_Reconcile(&list, &all);
    EXPECT_EQ(list.count, kSwitcherGridOrderMax);
    Switcher_GridOrder_Clear(&list);
    EXPECT_EQ(Switcher_GridOrder_GetCount(&list), 0);
}

} // namespace
