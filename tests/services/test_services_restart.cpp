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
#include "services/ovsys_goals.h"
#include "services/settings/ov_settings_mgr.h"
#include "services/settings/ov_system_settings.h"
#include "support/capture.h"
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
// One alert at seven each morning, with its message when one is given, saved to the store.
void save_one_alarm(const char *message) {
    Ov_UserAlarms_Lock();
    OvAlarmEntry alert = {};
    alert.time_enabled = (7 * 3600) << 1 | 1;
    alert.alert_type = kOvAlarmTypeAlert;
    alert.unix_time = 4000000000u;
    EXPECT_EQ(Ov_UserAlarms_SetNew(&alert, 1000), kov_ok);
    if (message) {
        EXPECT_EQ(Ov_UserAlarms_SetMsgAndToken(0, message, strlen(message), "tok", 3), kov_ok);
    }
    EXPECT_EQ(Ov_UserAlarms_Save(), kov_ok);
    Ov_UserAlarms_Unlock();
}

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
    save_one_alarm("Wake up");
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

namespace {

constexpr uint16_t kBacklightDelayKey = 704 + kov_system_setting_backlight_delay;
constexpr uint16_t kDelayChosen = 45000;
constexpr uint32_t kStepsChosen = 12345;

// The watch before the damage: a backlight delay and a step goal of the user's own.
void setup_boot() {
    Ov_SettingsMgr_Init();
    uint16_t delay = kDelayChosen;
    EXPECT_EQ(OvSystemSettings_Put(kov_system_setting_backlight_delay, &delay, 2), kov_ok);
    Ovsys_Goals_Init();
    OvGoalRecord goals = {{{kStepsChosen, kOvGoalActive}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}};
    Ovsys_Goals_SetGoals(&goals, 1u << kOvGoalSteps);
}

std::string store_112() {
    return ovtest::host("Resources/lattix_em_kv_112.bin");
}

void patch_slot(uint16_t key, uint32_t at, const void *bytes, size_t length) {
    FILE *raw = fopen(store_112().c_str(), "rb+");
    ASSERT_NE(raw, nullptr);
    ASSERT_EQ(fseek(raw, (long)key * kOvKvSlotSize + at, SEEK_SET), 0);
    ASSERT_EQ(fwrite(bytes, 1, length, raw), length);
    ASSERT_EQ(fclose(raw), 0);
}

} // namespace

// A damaged goals record or setting in the system store (a length word beyond its slot, a record
// of the wrong length, a value the record never holds) stops no start: the damaged one takes its
// default, one warning names it, and everything else stays as the user left it.
TEST(Restart, DamagedRecordsTakeTheirDefaultsWithAWarningAndTheRestStays) {
    // A store of its own: the file goes before and after, whatever ran before it.
    remove(store_112().c_str());
    ASSERT_TRUE(boot(setup_boot));
    const std::string pristine = ovtest::read_file(store_112());
    const uint16_t beyond_a = 34317, beyond_b = 55311, beyond_c = 28192, short_goals = 20,
                   short_delay = 2, too_low = 100;
    const uint32_t bad_state = 7;
    const uint16_t legacy_length = 50;
    struct Case {
        const char *name;
        uint16_t key;
        uint32_t at; // in the slot: 0 the length word, 4 the record (a setting's value at 8)
        const void *bytes;
        size_t length;
        int lost; // 0 nothing the user chose, 1 the goals, 2 the backlight delay
        const char *said;
    } cases[] = {
        {"goals: length word 34317", kOvGoalsKey, 0, &beyond_a, 2, 1,
         "the activity goals' record (key 257) is damaged (status 770, 40 bytes)"},
        {"goals: length word 55311", kOvGoalsKey, 0, &beyond_b, 2, 1,
         "the activity goals' record (key 257) is damaged (status 770, 40 bytes)"},
        {"goals: 20 bytes", kOvGoalsKey, 0, &short_goals, 2, 1,
         "the activity goals' record (key 257) is damaged (status 0, 20 bytes)"},
        {"goals: a state never stored", kOvGoalsKey, 4 + 4, &bad_state, 4, 1,
         "the activity goals' record (key 257) is damaged (status 0, 40 bytes)"},
        {"setting: length word 28192", kBacklightDelayKey, 0, &beyond_c, 2, 2,
         "setting backlight_delay (id 13, key 717) is damaged (too long, status 770, 6 of 6 "
         "bytes)"},
        {"setting: 2 bytes", kBacklightDelayKey, 0, &short_delay, 2, 2,
         "setting backlight_delay (id 13, key 717) is damaged (too short, status 0, 2 of 6 bytes)"},
        {"setting: a value it never takes", kBacklightDelayKey, 4 + 4, &too_low, 2, 2,
         "setting backlight_delay (id 13, key 717) is damaged (a value it never takes, status 0, "
         "6 of 6 bytes)"},
        {"an older firmware's record of 50 bytes", kOvSettingsLegacyKey, 0, &legacy_length, 2, 0,
         "the older firmware's settings record (key 263) is damaged (status 0, 50 bytes); it is "
         "dropped, and the settings it held keep their values"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(ovtest::write_file(store_112(), pristine));
        patch_slot(c.key, c.at, c.bytes, c.length);
        auto run = ovtest::run_captured([&c] {
            Ov_SettingsMgr_Init();
            uint16_t delay =
                (uint16_t)OvSystemSettings_Get_Primitive(kov_system_setting_backlight_delay);
            Ovsys_Goals_Init();
            uint32_t steps = Ovsys_Goals_GetTarget(kOvGoalSteps);
            bool goals_default = steps == 10000 && Ovsys_Goals_GetState(kOvGoalSteps) == kOvGoalOff;
            bool kept = c.lost == 1   ? delay == kDelayChosen && goals_default
                        : c.lost == 2 ? delay == 10000 && steps == kStepsChosen
                                      : delay == kDelayChosen && steps == kStepsChosen;
            printf("%s\n", kept ? "kept what stands" : "lost what stands");
        });
        ASSERT_TRUE(run.exited_ok()) << c.name << ": the start stopped: " << run.out << run.err;
        EXPECT_NE(run.out.find("kept what stands"), std::string::npos) << c.name << ": " << run.out;
        size_t line = run.out.find(std::string("[] System store 112: ") + c.said);
        ASSERT_NE(line, std::string::npos) << c.name << ": " << run.out;
        size_t start = run.out.rfind('\n', line);
        EXPECT_EQ(run.out.compare(start == std::string::npos ? 0 : start + 1, 3, "[W]"), 0)
            << c.name;
        // The default took the damaged record's place: the next start finds nothing to say.
        auto again = ovtest::run_captured([] {
            Ov_SettingsMgr_Init();
            OvSystemSettings_Get_Primitive(kov_system_setting_backlight_delay);
            Ovsys_Goals_Init();
        });
        EXPECT_EQ(again.out.find("System store 112"), std::string::npos) << c.name << again.out;
    }
    remove(store_112().c_str());
}

// The alarm table with one alarm: a length word beyond its slot still reads the whole table,
// which stays; one shorter than the entries it counts is damage, not an older format, and the
// table is purged saying so (before, a record cut to two bytes read as an empty table of the
// oldest format, and the alarms went with a note of a migration).
TEST(Restart, ADamagedAlarmTableIsPurgedSayingSoAndAnOverLongOneIsRead) {
    remove(store_112().c_str());
    ASSERT_TRUE(boot([] {
        Ov_SettingsMgr_Init();
        Ov_Alarms_Init();
        save_one_alarm(nullptr);
    }));
    const std::string pristine = ovtest::read_file(store_112());
    struct Case {
        uint16_t word;
        uint32_t count;   // alarms after the start
        const char *said; // the error line, null for none
    } cases[] = {
        {28192, 1, nullptr},
        {2, 0, "Ov_UserAlarms_Read: Invalid V1 entry in KV store!"},
        {20, 0, "Ov_UserAlarms_Read: Invalid V5 entry in KV store!"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(ovtest::write_file(store_112(), pristine));
        patch_slot(kOvAlarmTableKey, 0, &c.word, sizeof c.word);
        auto run = ovtest::run_captured([] {
            Ov_SettingsMgr_Init();
            Ov_Alarms_Init();
            Ov_UserAlarms_Lock();
            printf("alarms: %u\n", (unsigned)Ov_UserAlarms_GetCount());
            Ov_UserAlarms_Unlock();
        });
        ASSERT_TRUE(run.exited_ok()) << c.word << ": " << run.out << run.err;
        EXPECT_NE(run.out.find("alarms: " + std::to_string(c.count) + "\n"), std::string::npos)
            << c.word << ": " << run.out;
        bool purged =
            run.out.find("Ov_UserAlarms_Read: Any Alarms have been purged.") != std::string::npos;
        EXPECT_EQ(purged, c.said != nullptr) << c.word << ": " << run.out;
        if (c.said) {
            size_t line = run.out.find(c.said);
            ASSERT_NE(line, std::string::npos) << c.word << ": " << run.out;
            size_t start = run.out.rfind('\n', line);
            EXPECT_EQ(run.out.compare(start == std::string::npos ? 0 : start + 1, 3, "[E]"), 0)
                << c.word << ": " << run.out;
        }
    }
    remove(store_112().c_str());
}
