// System settings snapshot: filled from the real settings manager, refreshed by the
// setting-changed messages the manager posts to the owner's queue.
#include <gtest/gtest.h>

#include "services/settings/ov_settings_mgr.h"
#include "sysapps/lib/ov_lib_sys_settings.h"
#include "sysapps_lib_support.h"

namespace {

const bool s_ready = libtest::install();

class SysSettings : public ::testing::Test {
  protected:
    void SetUp() override {
        app.context.settingsHandle = Ov_SettingsMgr_Open(1, app.context.queue);
        ASSERT_GT(app.context.settingsHandle, 0);
        ASSERT_EQ(Ovapps_Lib_SysSettingsInit(&app.context, &snapshot), 0u);
    }
    void TearDown() override { Ov_SettingsMgr_Close(app.context.settingsHandle); }
    // Hands every queued message to the snapshot, as the switcher's pre-handler does.
    void deliver() {
        for (const auto &m : app.drain()) {
            EXPECT_EQ(Ovapps_Lib_SysSettingsHandleMessage(&app.context, m.type, m.subtype,
                                                          m.payload.data(), &snapshot),
                      12u);
        }
    }
    libtest::App app;
    tOvLibSysSettings snapshot{};
};

TEST_F(SysSettings, AWriteShowsOnlyAfterItsMessage) {
    int32_t handle = Ovapps_Lib_SysSettingsGetHandle(&snapshot);
    uint32_t before = Ovapps_Lib_SysSettingsGetWristFlip(&snapshot);
    uint32_t flipped = before ? 0 : 1;
    ASSERT_EQ(Ov_SettingsMgr_Set(handle, 15, &flipped, sizeof flipped), kov_ok);
    EXPECT_EQ(Ovapps_Lib_SysSettingsGetWristFlip(&snapshot), before);
    // No service thread runs here: announce the change to the settings clients as it would.
    Ov_SettingsMgr_NotifyChanged(15);
    deliver();
    EXPECT_EQ(Ovapps_Lib_SysSettingsGetWristFlip(&snapshot), flipped);
}

TEST_F(SysSettings, OtherMessagesAndIdsChangeNothing) {
    tOvLibSysSettings copy = snapshot;
    uint16_t ids[] = {0, 1, 37};
    for (uint16_t id : ids)
        EXPECT_EQ(Ovapps_Lib_SysSettingsHandleMessage(&app.context, 60, 0, &id, &snapshot), 12u);
    uint16_t wrist = 15;
    EXPECT_EQ(Ovapps_Lib_SysSettingsHandleMessage(&app.context, 60, 1, &wrist, &snapshot), 12u);
    EXPECT_EQ(Ovapps_Lib_SysSettingsHandleMessage(&app.context, 61, 0, &wrist, &snapshot), 12u);
    EXPECT_EQ(memcmp(&copy, &snapshot, sizeof copy), 0);
}

TEST_F(SysSettings, SeparatorCodesReadAsCharacters) {
    const struct {
        uint32_t code;
        char shown;
    } cases[] = {{0, '\0'}, {1, ' '}, {2, '\''}, {3, ','}, {4, '.'}, {5, ' '}};
    for (const auto &c : cases) {
        snapshot.decimal_separator = c.code;
        EXPECT_EQ(Ovapps_Lib_SysSettingsGetDecimalSeparator(&snapshot), c.shown) << c.code;
    }
    uint8_t aod[40];
    EXPECT_TRUE(Ovapps_Lib_SysSettingsGetAod(&snapshot, aod));
}

} // namespace
