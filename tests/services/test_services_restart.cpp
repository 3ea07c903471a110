// What survives a restart: each boot runs in a child process of its own that starts the services
// from what the store files of store 112 hold, as the simulator does at start-up.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "host/ov_kv.h"
#include "services/ov_alarms.h"
#include "services/ov_settings_mgr.h"
#include "services/ov_system_settings.h"
#include "services/ovsys_goals.h"
#include "vfs/vfs_test_support.h"
#include "vos/ov_vos.h"

namespace {

// The parent only sets up the host root: everything a boot keeps in RAM starts empty in each
// child.
struct BootEnvironment : ::testing::Environment {
    void SetUp() override {
        Ov_Vos_Init();
        Ov_Kv_Init();
    }
};
const bool s_installed = ovtest::install_vfs_root() &&
                         ::testing::AddGlobalTestEnvironment(new BootEnvironment) != nullptr;

constexpr auto kBootBound = std::chrono::seconds(30);

// Runs one boot in a child process; true when it ended with every expectation met.
bool boot(const std::function<void()> &body) {
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        body();
        fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    if (child < 0) return false;
    auto deadline = std::chrono::steady_clock::now() + kBootBound;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

uint32_t packed(const char *text) {
    uint32_t code = 0;
    OvSystemSettings_TextToLocale(text, &code);
    return code;
}
// The first boot finds an older firmware's record and a store without anything else.
void first_boot() {
    Ov_SettingsMgr_Init();
    EXPECT_EQ(OvSystemSettings_Get_Primitive(kov_system_setting_locale), packed("de_DE"));
    EXPECT_EQ(OvSystemSettings_Get_Primitive(kov_system_setting_backlight_delay), 20000u);
    uint16_t delay = 45000;
    EXPECT_EQ(OvSystemSettings_Put(kov_system_setting_backlight_delay, &delay, 2), kov_ok);
    OvSystemSettingAod aod = {1, 4, 1, 2, 4, 3, 0, 3600, 7200, 0};
    EXPECT_EQ(OvSystemSettings_Put(kov_system_setting_aod_enabled, &aod, sizeof aod), kov_ok);

    Ovsys_Goals_Init();
    OvGoalRecord goals = {{{12345, kOvGoalActive}, {0, 0}, {777, kOvGoalActive}, {0, 0}, {0, 0}}};
    Ovsys_Goals_SetGoals(&goals, (1u << kOvGoalSteps) | (1u << kOvGoalDistance));

    Ov_Alarms_Init();
    Ov_UserAlarms_Lock();
    OvAlarmEntry alert = {};
    alert.time_enabled = (7 * 3600) << 1 | 1;
    alert.alert_type = kOvAlarmTypeAlert;
    alert.unix_time = 4000000000u;
    EXPECT_EQ(Ov_UserAlarms_SetNew(&alert, 1000), kov_ok);
    EXPECT_EQ(Ov_UserAlarms_SetMsgAndToken(0, "Wake up", 7, "tok", 3), kov_ok);
    EXPECT_EQ(Ov_UserAlarms_Save(), kov_ok);
    Ov_UserAlarms_Unlock();
}

void second_boot() {
    Ov_SettingsMgr_Init();
    // Imported once: the later change stands, the record is gone.
    EXPECT_EQ(OvSystemSettings_Get_Primitive(kov_system_setting_backlight_delay), 45000u);
    EXPECT_EQ(OvSystemSettings_Get_Primitive(kov_system_setting_locale), packed("de_DE"));
    EXPECT_EQ(OvSystemSettings_Get_Primitive(kov_system_setting_time_zone) >> 16, 60u);
    OvSystemSettingAod aod = {};
    EXPECT_EQ(OvSystemSettings_Get(kov_system_setting_aod_enabled, &aod, sizeof aod), kov_ok);
    EXPECT_EQ(aod.clock_kind, 4u);
    EXPECT_EQ(aod.schedule_end, 7200u);
    uint32_t vibe_stamp = 0, vibe = 0;
    EXPECT_EQ(OvSystemSettings_GetWithTimestamp(kov_system_setting_vibe, &vibe, 4, &vibe_stamp),
              kov_ok);
    EXPECT_EQ(vibe, 0u);
    EXPECT_EQ(vibe_stamp, 2000000000u); // the old record's own date

    Ovsys_Goals_Init();
    EXPECT_EQ(Ovsys_Goals_GetTarget(kOvGoalSteps), 12345u);
    EXPECT_EQ(Ovsys_Goals_GetTarget(kOvGoalDistance), 777u);
    EXPECT_EQ(Ovsys_Goals_GetState(kOvGoalSteps), kOvGoalActive);
    EXPECT_EQ(Ovsys_Goals_GetTarget(kOvGoalCalories), 20000u); // the first boot's default

    Ov_Alarms_Init();
    Ov_UserAlarms_Lock();
    ASSERT_EQ(Ov_UserAlarms_GetCount(), 1u);
    const OvAlarmEntry *alert = Ov_UserAlarms_GetAt(0);
    EXPECT_EQ(alert->idlo, 1u);
    EXPECT_EQ(alert->unix_time, 4000000000u);
    char text[16] = {};
    uint16_t length = 0;
    EXPECT_EQ(Ov_UserAlarms_GetMessage(0, sizeof text, text, &length), kov_ok);
    EXPECT_STREQ(text, "Wake up");
    EXPECT_EQ(Ov_UserAlarms_GetToken(0, sizeof text, text, &length), kov_ok);
    EXPECT_STREQ(text, "tok");
    Ov_UserAlarms_Unlock();
}

} // namespace

TEST(Restart, SettingsGoalsAndAlarmsComeBackFromStore112) {
    // An older firmware left its packed record: the first boot imports it, once.
    OvSystemSettingsLegacyRecord legacy = {};
    legacy.backlight_delay = 20000;
    legacy.time_zone_high = 60;
    legacy.flags0 = 0; // vibration off, dated after the defaults
    legacy.ts_vibe = 2000000000u;
    memcpy(legacy.locale, "de_DE", 5);
    legacy.active_clockface[0] = 1;
    int32_t store = 0;
    ASSERT_EQ(Ov_Kv_Open(112, &store), 0u);
    ASSERT_EQ(Ov_Kv_Write(store, kOvSettingsLegacyKey, sizeof legacy, &legacy), 0u);
    Ov_Kv_Close(store);

    EXPECT_TRUE(boot(first_boot));
    EXPECT_TRUE(boot(second_boot));
}
