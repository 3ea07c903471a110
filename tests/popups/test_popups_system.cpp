// The arithmetic and record handling of the settings, activity, power, always-on, dialog and
// procedure popups: the figures they show and the requests they copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "gui/ov_gui_fwup.h"
#include "gui/ovgui_popupmgr_private.h"
#include "host/sim/ov_sim_run_detect.h"
#include "popups/ovgui_popups_product.h"
#include "popups/popup_aod_private.h"
#include "popups/popup_confirm_private.h"
#include "popups/popup_fwup_private.h"
#include "popups/popup_goals_private.h"
#include "popups/popup_mode_hold_private.h"
#include "popups/popup_power_private.h"
#include "popups/popup_rtm_private.h"
#include "popups/popup_run_detect_private.h"
#include "services/settings/ov_settings_mgr.h"

namespace {

TEST(GoalsPopup, CaloriesAreRoundedWithoutOverflow) {
    const struct {
        uint32_t target;
        uint16_t bmr;
        uint32_t shown;
    } cases[] = {
        {2000, 1000, 20},
        {0, 1000, 0},
        {49999, 1, 0},
        {50000, 1, 1},
        // 4'000'000 x 65535 is far beyond 32 bits.
        {4000000, 65535, 2621400},
        {0xFFFFFFFFu, 0xFFFF, (uint32_t)((0xFFFFFFFFull * 0xFFFF + 50000) / 100000)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Goals_CaloriesShown(c.target, c.bmr), c.shown) << c.target << " x " << c.bmr;
}

// A goal-met notice names its goal by one bit; a word with another bit (or several) is refused
// and the popup goes, without touching the goal it shows.
TEST(GoalsPopup, GoalBitPicksTheGoalAndAnyOtherWordDiscards) {
    const struct {
        bool data;
        uint32_t word, answer, goal;
    } cases[] = {
        {false, 0, kPopupActionReload, 0}, {true, 1, kPopupActionReload, 0},
        {true, 4, kPopupActionReload, 2},  {true, 16, kPopupActionReload, 4},
        {true, 3, kPopupActionDiscard, 7}, {true, 32, kPopupActionDiscard, 7},
    };
    for (const auto &c : cases) {
        PopupContext popup{};
        popup.descriptor = &kGoalsDescriptor;
        g_popupmgr.preparing = &popup;
        auto *data = (sOvGoalsCelebrationData *)popup.privateData;
        data->goal = 7;
        uint32_t word = c.word;
        EXPECT_EQ(Goals_NoticeAction(17, &popup, 17, 0, c.data ? (uintptr_t)&word : 0), c.answer)
            << c.word;
        EXPECT_EQ(data->goal, c.goal) << c.word;
        g_popupmgr.preparing = nullptr;
    }
}

TEST(GoalsPopup, FireworksEasingHoldsItsEnds) {
    // Before the track's end the curves differ; at and after it every track holds from + delta.
    EXPECT_FLOAT_EQ(Fireworks_Ease(0, 0, 80, 600 + 333 / 2.0f, 600, 333), 40);
    EXPECT_FLOAT_EQ(Fireworks_Ease(1, 136, -166, 0, 0, 333), 136);
    EXPECT_GT(Fireworks_Ease(1, 0, 1, 50, 0, 100), 0.9f);         // ease-out is nearly there
    EXPECT_FLOAT_EQ(Fireworks_Ease(2, 0, 80, 300, 200, 200), 40); // ease-in-out meets at half
    EXPECT_LT(Fireworks_Ease(2, 0, 80, 250, 200, 200), 5);        // and starts slowly
    for (uint32_t easing = 0; easing < 3; easing++) {
        EXPECT_FLOAT_EQ(Fireworks_Ease(easing, 1, -1, 1767, 1100, 667), 0);
        EXPECT_FLOAT_EQ(Fireworks_Ease(easing, 1, -1, 5000, 1100, 667), 0);
    }
    // A track of no length holds at once (the dots' radius from 600 ms).
    EXPECT_FLOAT_EQ(Fireworks_Ease(0, 3, 0, 600, 600, 0), 3);
}

TEST(HourlyActivityPopup, DialAndPerfectDayArc) {
    EXPECT_EQ(Rtm_DialPercent(123, 250), 49);
    EXPECT_EQ(Rtm_DialPercent(249, 250), 99);
    EXPECT_EQ(Rtm_DialPercent(300, 250), 120);
    EXPECT_EQ(Rtm_DialPercent(10, 0), 0); // no goal: no division
    const int32_t five[] = {0, 45, 90, 135, 180};
    for (uint32_t i = 0; i < 5; i++) EXPECT_EQ(Rtm_MarkerAngle(i, 5), five[i]) << i;
    EXPECT_EQ(Rtm_MarkerAngle(1, 14), 13);
    EXPECT_EQ(Rtm_MarkerAngle(13, 14), 180);
    // One hour met: a single marker, at the start, and no division by zero.
    EXPECT_EQ(Rtm_MarkerAngle(0, 1), 0);
    EXPECT_EQ(Rtm_MarkerAngle(0, 0), 0);
}

// Without a readable first-use setting the offer counts as seen: the exercise never starts by
// itself because of a failed read, and the program goes on. No settings manager runs in this
// program, so the popup's settings client cannot be opened.
TEST(RunDetectPopup, UnreadableFirstUseSettingArmsNoAutomaticStart) {
    ASSERT_LE(Ov_SettingsMgr_Open(kOvSettingsStoreSystem, 0), 0);
    PopupContext popup{};
    popup.descriptor = &kRunDetectDescriptor;
    g_popupmgr.preparing = &popup;
    uint32_t before[3], after[3];
    Ov_RunDetect_GetCounts(before);
    EXPECT_EQ(RunDetect_NoticeAction(49, &popup, 0, 0, 0), (uint32_t)kPopupActionDefault);
    g_popupmgr.preparing = nullptr;
    Ov_RunDetect_GetCounts(after);
    EXPECT_EQ(after[0], before[0] + 1) << "the detector is told the offer is shown";
    EXPECT_EQ(popup.noticeAt, 0u);
    EXPECT_EQ(after[2], before[2]) << "no run is recorded";
}

TEST(HourlyActivityPopup, NudgeBands) {
    const struct {
        uint32_t value, band;
    } cases[] = {{0, 0}, {49, 0}, {50, 1}, {89, 1}, {90, 2}, {99, 2}, {100, 3}};
    for (const auto &c : cases) EXPECT_EQ(KelNudge_Band(c.value), c.band) << c.value;
}

TEST(PowerPopups, TransferPercent) {
    EXPECT_EQ(Battery_TransferPercent(30, 120), 25u);
    EXPECT_EQ(Battery_TransferPercent(30, 0), 0u);
    EXPECT_EQ(Battery_TransferPercent(0xFFFFFFFFu, 0xFFFFFFFFu), 100u);
}

// The popup reads the progress module's states as the module means them: 3 is the one success
// (closes at once), an invalid image (4) and every state above are failures (failure view, for
// three seconds); up to 3 the popup only refreshes.
TEST(FwupPopup, OnlyTheProgressModulesSuccessStateCloses) {
    const struct {
        uint16_t state;
        uint32_t answer;
        uint32_t dismissMs; // 0: none set
        const char *view;
    } cases[] = {
        {kFwupStart, kPopupActionRefresh, 0, "./Resources/popups/popup_fwup.gui"},
        {kFwupInProgress, kPopupActionRefresh, 0, "./Resources/popups/popup_fwup.gui"},
        {kFwupSuccess, kPopupActionRefresh, 2, "./Resources/popups/popup_fwup.gui"},
        {kFwupInvalid, kPopupActionReload, 3000, "./Resources/popups/popup_failure.gui"},
        {kFwupFailure, kPopupActionReload, 3000, "./Resources/popups/popup_failure.gui"},
    };
    for (const auto &c : cases) {
        PopupContext popup{};
        popup.descriptor = &kFwupDescriptor;
        popup.flags = kPopupFlagHeld; // the auto-dismiss is kept as the ms asked for
        g_popupmgr.preparing = &popup;
        uint32_t percent = 40;
        EXPECT_EQ(Fwup_NoticeAction(17, &popup, kOvMsgFwupProgress, c.state, (uintptr_t)&percent),
                  c.answer)
            << c.state;
        EXPECT_EQ(popup.dismissAt, c.dismissMs) << c.state;
        EXPECT_STREQ(Fwup_GetGuiPath(&popup, nullptr), c.view) << c.state;
        EXPECT_EQ(((sOvFwupData *)popup.privateData)->percent, 40u);
        g_popupmgr.preparing = nullptr;
    }
}

TEST(AodPopups, MinuteArcAndStatusBar) {
    EXPECT_EQ(AodClock_MinuteAngle(15), -270);
    EXPECT_EQ(AodClock_MinuteAngle(0), -360);
    EXPECT_EQ(AodClock_StatusValue(true, true, 2, 60), 3 | 4 | 0x400 | (60 << 14));
    EXPECT_EQ(AodClock_StatusValue(true, false, 1, 5), 3 | (5 << 14));
    EXPECT_EQ(AodClock_StatusValue(false, true, 2, 60), 0);
}

TEST(ModeHoldPopup, KeysAndExerciseTexts) {
    EXPECT_EQ(ModeHold_ValueOfKey("coach"), 10);
    EXPECT_EQ(ModeHold_ValueOfKey("wallet"), 2);
    EXPECT_EQ(ModeHold_ValueOfKey("agenda"), 11);
    EXPECT_EQ(ModeHold_ValueOfKey("walle"), -1);
    EXPECT_EQ(ModeHold_ValueOfKey(""), -1);
    EXPECT_EQ(ModeHold_ExerciseText(0), 785188624u);
    EXPECT_EQ(ModeHold_ExerciseText(3), 49991490u);
    EXPECT_EQ(ModeHold_ExerciseText(38), 934556235u);
    EXPECT_EQ(ModeHold_ExerciseText(39), 1018477597u);
    EXPECT_EQ(ModeHold_ExerciseText(0xFFFFFFFFu), 1018477597u);
}

// A caller's request with names that fill their fields and more arguments than the record
// holds: the copy is terminated, keeps three arguments of its own and frees only those.
TEST(AppCloseConfirmPopup, RequestIsCopiedWithinItsSlots) {
    struct {
        sOvAppCloseRequest request;
        char *extra[4]; // where a fourth and further argument pointer would lie
    } hostile;
    memset(&hostile, 'x', sizeof hostile);
    char a0[] = "autorun", a1[] = "fast", a2[] = "x=1";
    hostile.request.args[0] = a0;
    hostile.request.args[1] = a1;
    hostile.request.args[2] = a2;
    hostile.request.argCount = 7;
    hostile.request.reason = 18;

    sOvAppCloseRequest copy = {};
    AppCloseConfirm_TakeRequest(&copy, &hostile.request);
    EXPECT_EQ(strlen(copy.openApp), kAppCloseNameSize - 1);
    EXPECT_EQ(strlen(copy.runningApp), kAppCloseNameSize - 1);
    EXPECT_EQ(copy.reason, 18u);
    ASSERT_EQ(copy.argCount, kAppCloseMaxArgs);
    EXPECT_STREQ(copy.args[0], "autorun");
    EXPECT_STREQ(copy.args[2], "x=1");
    EXPECT_NE(copy.args[0], a0); // the popup's own copy
    // Taking a second request releases the first one's texts; the caller's stay untouched.
    sOvAppCloseRequest plain = {};
    strcpy(plain.openApp, "Maps");
    strcpy(plain.runningApp, "Maps");
    plain.argCount = -4;
    AppCloseConfirm_TakeRequest(&copy, &plain);
    EXPECT_EQ(copy.argCount, 0);
    EXPECT_STREQ(copy.openApp, "Maps");
    EXPECT_STREQ(a0, "autorun");
    AppCloseConfirm_ReleaseArgs(&copy);
    EXPECT_EQ(copy.argCount, 0);
}

TEST(AppCloseConfirmPopup, QuestionNamesBothAppsOrTheSameOne) {
    sOvAppCloseRequest request = {};
    strcpy(request.openApp, "Maps");
    strcpy(request.runningApp, "Timer");
    char copy[256];
    // Without a view there are no texts: the names stand with the spacing the texts give.
    AppCloseConfirm_FormatCopy(nullptr, &request, copy, sizeof copy);
    EXPECT_STREQ(copy, "TimerMaps ");
    strcpy(request.openApp, "Timer");
    AppCloseConfirm_FormatCopy(nullptr, &request, copy, sizeof copy);
    EXPECT_STREQ(copy, "Timer");
    // A small buffer is filled and terminated, never overrun.
    strcpy(request.openApp, "Maps");
    request.reason = 18;
    char small[6];
    AppCloseConfirm_FormatCopy(nullptr, &request, small, sizeof small);
    EXPECT_STREQ(small, "Timer");
}

TEST(SystemPopupsRegistry, KindsOfTheseFilesAreRegistered) {
    const struct {
        uint8_t id;
        const char *name;
        uint8_t priority;
        uint64_t size;
    } rows[] = {
        {0, "Template", 99, 0},
        {2, "RTM", 9, 8},
        {5, "PinPad", 1, 8},
        {6, "System Dialog", 7, 4},
        {7, "Pairing", 0, 0},
        {8, "FWUP", 0, 8},
        {9, "confirm", 7, 8},
        {10, "Goals", 8, 40},
        {11, "Battery", 6, 12},
        {12, "Charger fault", 6, 0},
        {13, "ResetFail", 0, 0},
        {14, "Run Detect", 10, 8},
        {15, "Calibrate", 7, 4},
        {16, "MusicDownloadPaused", 7, 0},
        {20, "iPass", 7, 5},
        {21, "ImplicitPayment", 7, 0},
        {22, "Blocked", 0, 0},
        {27, "AodClock", 0, 20},
        {28, "AOD Off Hours", 11, 0},
        {30, "Payment", 11, 4},
        {31, "Quick Settings", 11, 12},
        {32, "AppCloseConfirm", 3, 112},
        {33, "SysCriticalBattery", 6, 0},
        {34, "KelNudge", 8, 0},
    };
    for (const auto &row : rows) {
        const PopupDescriptor *d = Ovgui_Popups_GetPopupById(row.id);
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->name, row.name);
        EXPECT_EQ(d->defaultPriority, row.priority) << row.name;
        EXPECT_EQ(d->privateSize, row.size) << row.name;
        // ResetFail takes no notices; every other kind of these files does.
        EXPECT_EQ(d->noticeAction != nullptr, row.id != kPopupIdResetFail) << row.name;
    }
    const PopupDescriptor *hold = Ovgui_Popups_GetShortcut(9);
    ASSERT_NE(hold, nullptr);
    EXPECT_STREQ(hold->name, "ModeHoldSelect");
    EXPECT_EQ(hold->privateSize, 36u);
    EXPECT_NE(hold->noticeAction, nullptr);
}

} // namespace
