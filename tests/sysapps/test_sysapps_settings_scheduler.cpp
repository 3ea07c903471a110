// The settings scheduler over the real settings manager, switcher store and timers: schedules
// applied at start-up, user overrides, boundaries and the off-hours popup request.
#include <gtest/gtest.h>

#include <vector>

#include "appmgmt/appmgmt_test_support.h"
#include "gui/ov_gui_app_common.h"
#include "services/settings/ov_settings_mgr.h"
#include "services/settings/ov_system_settings.h"
#include "sysapps/settings_scheduler_private.h"
#include "sysapps/switcher_popup_request.h"
#include "sysapps/switcher_settings.h"
#include "sysapps/switcher_store.h"
#include "vos/ov_vos_time.h"
#include "vos/ov_vos_timer.h"

namespace {

// Runs the settings scheduler by hand through start-up, setting changes, time changes and timer
// expiry, at a time of day that each test fixes. A test writes the sleep-mode and always-on
// settings, opens the switcher's snapshot, sets the time and only then calls
// settings_scheduler_Initialize, which works on the fixture's timer and record. Changed settings
// come back through the context's queue, so deliver() has to run before a test checks their
// effect.
const bool s_ready = apptest::install_system();

std::vector<uint8_t> s_popups;
uint32_t record_popup(void *, uint8_t target, uint8_t, uint8_t, void *) {
    s_popups.push_back(target);
    return 0;
}

class Scheduler : public ::testing::Test {
  protected:
    void SetUp() override {
        // The counter gives each test's queue a name of its own.
        int32_t q = Ov_Vos_MsgQueueCreate(("sched" + std::to_string(counter++)).c_str(), 32, 48);
        ASSERT_GT(q, 0);
        context.queue = (uint32_t)q;
        context.settingsHandle = Ov_SettingsMgr_Open(1, context.queue);
        ASSERT_GT(context.settingsHandle, 0);
        ASSERT_EQ(Ov_Vos_TimerCreate(&timer, q, kSettingsSchedulerTimerSubtype), kov_ok);
        ASSERT_EQ(SwitcherStore_OnCreate(&context), kov_ok);
        // Both schedules start as set by the scheduler, so a user override left in the stored
        // record by an earlier test cannot hold back this one's schedule.
        uint32_t states[2] = {kSetByScheduler, kSetByScheduler};
        SwitcherStore_Set(kSwitcherStoreSchedulerSetBy, states, sizeof states);
        Switcher_SetPopupRequestHook(record_popup);
        s_popups.clear();
    }
    void TearDown() override {
        // The fixed time is process-wide, not part of the fixture, so it is given up here.
        settings_scheduler_SetTimeOfDayForTest(-1);
        SwitcherStore_OnDestroy(&context);
        Ov_Vos_TimerDelete(timer);
        // The settings handle was opened on the queue, so it is closed before the queue is
        // deleted.
        Ov_SettingsMgr_Close(context.settingsHandle);
        Ov_Vos_MsgQueueDelete(context.queue);
    }
    // Times are seconds since midnight: 22 * 3600 = 79200 is 22:00. A start later than the end
    // makes a schedule that runs past midnight.
    void put_sleep(uint32_t on, uint32_t scheduled, uint32_t start, uint32_t end) {
        OvSystemSettingSleepMode mode{on, scheduled, 0, start, end};
        ASSERT_EQ(OvSystemSettings_Put(45, &mode, sizeof mode), kov_ok);
    }
    void put_aod(uint32_t on, uint32_t off_hours, uint32_t start, uint32_t end) {
        OvSystemSettingAod aod{on, 0, 1, 1, 5, 3, off_hours, start, end, 1};
        ASSERT_EQ(OvSystemSettings_Put(36, &aod, sizeof aod), kov_ok);
    }
    // Hands the settings' change notices to the snapshot and the scheduler, as the switcher does.
    void deliver(uint16_t id) {
        Ov_SettingsMgr_NotifyChanged(id);
        int16_t type, subtype;
        uint32_t value, length;
        uint8_t payload[48];
        // The wait of 0 ends the loop as soon as the queue is empty.
        while (Ov_Vos_MsgQueueReceive(context.queue, 0, &type, &subtype, &value, payload,
                                      sizeof payload, &length) == kov_ok) {
            // The snapshot goes first: the scheduler is handed only the setting's id, so it must
            // find the new value elsewhere.
            Switcher_Settings_HandleMessage(&context, type, subtype, payload);
            if (type == kov_msg_setting_changed) {
                uint16_t changed;
                // The payload starts with the 16-bit id; copying it out avoids an unaligned read.
                memcpy(&changed, payload, sizeof changed);
                settings_scheduler_HandleSettingsChange(changed, timer, &record);
            }
        }
    }
    uint32_t seconds_to_expiry() {
        return Ov_Vos_TimeDiff(Ov_Vos_TimerGetExpiry(timer), Ov_Vos_TickGetMs()) / 1000;
    }
    static inline int counter = 0;
    AppCommon context{};
    uint32_t timer = 0;
    tSettingsScheduler record{};
};

TEST_F(Scheduler, ASleepScheduleIsAppliedAtStartUpAndArmsTheNextBoundary) {
    put_sleep(0, 1, 22 * 3600, 7 * 3600);
    put_aod(1, 0, 0, 0);
    Switcher_Settings_Open(&context);
    // 23:30 lies inside 22:00 to 07:00 while sleep mode is still off, so start-up itself has to
    // turn it on.
    settings_scheduler_SetTimeOfDayForTest(23 * 3600 + 1800);
    ASSERT_EQ(settings_scheduler_Initialize(timer, &record), kov_ok);
    deliver(45);
    EXPECT_TRUE(Switcher_Settings_IsSleepModeOn());
    EXPECT_TRUE(Ov_Vos_TimerIsActive(timer));
    uint32_t left = seconds_to_expiry();
    // From 23:30 to 07:00 is 7.5 hours, 27000 seconds; the lower limit leaves ten seconds for the
    // test's own running time.
    EXPECT_GE(left, 26990u);
    EXPECT_LE(left, 27000u);
    EXPECT_EQ(record.set_by[kSettingsScheduleSleep], (uint32_t)kSetByScheduler); // its own notice
}

TEST_F(Scheduler, ATurnOffByHandHoldsUntilTheBoundary) {
    put_sleep(1, 1, 22 * 3600, 7 * 3600);
    put_aod(1, 0, 0, 0);
    Switcher_Settings_Open(&context);
    settings_scheduler_SetTimeOfDayForTest(23 * 3600);
    ASSERT_EQ(settings_scheduler_Initialize(timer, &record), kov_ok);
    Switcher_Settings_SetSleepMode(0); // the user
    deliver(45);
    // The same kind of notice counts as the user's here, because the new value goes against what
    // the schedule wants at 23:00.
    EXPECT_EQ(record.set_by[kSettingsScheduleSleep], (uint32_t)kSetByUser);
    // A time change inside the same period works the schedule out again, and must respect the
    // user's lock.
    ASSERT_EQ(settings_scheduler_HandleTimeChange(timer, &record), kov_ok);
    deliver(45);
    EXPECT_FALSE(Switcher_Settings_IsSleepModeOn()); // not switched back on
    // At 07:00 the boundary passes and the off state is what is scheduled: the lock is cleared.
    settings_scheduler_SetTimeOfDayForTest(7 * 3600);
    ASSERT_EQ(settings_scheduler_HandleTimerExpiration(timer, &record), kov_ok);
    EXPECT_EQ(record.set_by[kSettingsScheduleSleep], (uint32_t)kSetByScheduler);
}

TEST_F(Scheduler, TheOffHoursPopupIsRequestedOnlyTheFirstTime) {
    // Clears the stored mark that the popup was shown, whatever earlier runs left there.
    uint8_t zero = 0;
    SwitcherStore_Set(kSwitcherStoreAodOffHoursShown, &zero, 1);
    put_sleep(0, 0, 0, 0);
    put_aod(1, 1, 22 * 3600, 7 * 3600); // off hours 22:00 to 07:00
    Switcher_Settings_Open(&context);
    settings_scheduler_SetTimeOfDayForTest(21 * 3600);
    ASSERT_EQ(settings_scheduler_Initialize(timer, &record), kov_ok);
    EXPECT_EQ(record.next_boundary, 22u * 3600);
    settings_scheduler_SetTimeOfDayForTest(22 * 3600);
    ASSERT_EQ(settings_scheduler_HandleTimerExpiration(timer, &record), kov_ok);
    deliver(36);
    EXPECT_FALSE(Switcher_Settings_IsAodOn());
    EXPECT_EQ(s_popups, std::vector<uint8_t>{28});
    // The next evening: no second popup.
    put_aod(1, 1, 22 * 3600, 7 * 3600);
    deliver(36);
    // Set by hand so that this expiry again stands for the start of off hours; the fixed time is
    // still 22:00.
    record.next_boundary = 22 * 3600;
    ASSERT_EQ(settings_scheduler_HandleTimerExpiration(timer, &record), kov_ok);
    EXPECT_EQ(s_popups.size(), 1u);
}

// Off hours that start where they end are empty: the always-on display is never turned off.
TEST_F(Scheduler, OffHoursThatStartWhereTheyEndLeaveTheAlwaysOnDisplayOn) {
    put_sleep(0, 0, 0, 0);
    put_aod(1, 1, 8 * 3600, 8 * 3600);
    Switcher_Settings_Open(&context);
    // Noon is away from the shared start and end, 08:00 falls exactly on it; neither may count as
    // inside.
    for (uint32_t now : {12u * 3600, 8u * 3600}) {
        settings_scheduler_SetTimeOfDayForTest(now);
        ASSERT_EQ(settings_scheduler_Initialize(timer, &record), kov_ok);
        deliver(36);
        EXPECT_TRUE(Switcher_Settings_IsAodOn()) << "started at " << now;
    }
    // The loop left the time at 08:00, so this expiry happens right on the boundary.
    record.next_boundary = 8 * 3600;
    ASSERT_EQ(settings_scheduler_HandleTimerExpiration(timer, &record), kov_ok);
    deliver(36);
    EXPECT_TRUE(Switcher_Settings_IsAodOn()) << "at the boundary";
    EXPECT_TRUE(s_popups.empty());
}

TEST_F(Scheduler, DisablingEverySchedulesStopsTheTimer) {
    put_sleep(0, 1, 22 * 3600, 7 * 3600);
    put_aod(1, 0, 0, 0);
    Switcher_Settings_Open(&context);
    settings_scheduler_SetTimeOfDayForTest(12 * 3600);
    ASSERT_EQ(settings_scheduler_Initialize(timer, &record), kov_ok);
    // At noon sleep mode is not due, yet the timer already waits for 22:00.
    EXPECT_TRUE(Ov_Vos_TimerIsActive(timer));
    // Only the scheduled flag is dropped; the times stay, so the flag alone must decide whether
    // the timer runs.
    put_sleep(0, 0, 22 * 3600, 7 * 3600);
    deliver(45);
    EXPECT_FALSE(Ov_Vos_TimerIsActive(timer));
}

} // namespace
