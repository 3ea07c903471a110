// The popup manager's queue without views: priorities and the bound of five, notices and their
// answers, actions and the pass, deadlines, focus and suppression, the system state and the
// direct requests, on a host queue run as the system app runs it.
#include "test_gui_popupmgr_support.h"

namespace {

using namespace pmtest;

class Popupmgr : public PopupmgrTest {};

TEST_F(Popupmgr, EntriesBeforeTheStartAnswerNotStarted) {
    Ovgui_Popupmgr_Uninit(&host);
    EXPECT_EQ(Ovgui_Popupmgr_ShowById(1, true), kPopupmgrNotStarted);
    EXPECT_EQ(Ovgui_Popupmgr_SendNotice(d(1), 1, 0, 0), kPopupmgrNotStarted);
    EXPECT_EQ(Ovgui_Popupmgr_HandleMessage(kov_msg_timer, kPopupmgrTimerSubtype, nullptr),
              kPopupmgrNotStarted);
    EXPECT_EQ(Ovgui_Popupmgr_UpdateSystemState(4, 0), kPopupmgrNotStarted);
    EXPECT_EQ(Ovgui_Popupmgr_ClearQueue(), kPopupmgrNotStarted);
    EXPECT_EQ(Ovgui_Popupmgr_Enable(&host, nullptr), kPopupmgrNotStarted);
    EXPECT_EQ(Ovgui_Popupmgr_GetQueueEntry(0, nullptr, nullptr, nullptr), kPopupmgrNotStarted);
    ASSERT_EQ(Ovgui_Popupmgr_Init(&host), 0u);
}

TEST_F(Popupmgr, NewcomersGoInFrontOfEqualPrioritiesAndAFullQueueRefusesTheLeastImportant) {
    for (int n = 0; n < 5; n++) show(n, 5);
    EXPECT_EQ(order(), (std::vector<int>{4, 3, 2, 1, 0}));
    EXPECT_TRUE(logged("Popupmgr: Popup \"p4\" inserted into queue index 0."));

    // A sixth of a larger priority value is ignored.
    kind(5).descriptor.defaultPriority = 6;
    notices().clear();
    EXPECT_EQ(Ovgui_Popupmgr_ShowById(5, true), kPopupmgrNotInserted);
    EXPECT_EQ(order(), (std::vector<int>{4, 3, 2, 1, 0}));
    EXPECT_EQ(notices_of(5, kPopupNoticeRefused).size(), 1u);
    EXPECT_TRUE(logged("Ovgui_popupmgr AddQueuePopup: Popup \"p5\" is being ignored as the queue "
                       "is full."));

    // An equal one and a more important one each push position 4 out.
    struct Case {
        int n;
        uint8_t priority;
        int pushed;
        std::vector<int> after;
    } cases[] = {{6, 5, 0, {6, 4, 3, 2, 1}}, {7, 2, 1, {7, 6, 4, 3, 2}}};
    for (const Case &c : cases) {
        notices().clear();
        show(c.n, c.priority);
        EXPECT_EQ(order(), c.after) << c.n;
        EXPECT_EQ(notices_of(c.pushed, kPopupNoticeDiscard).size(), 1u) << c.n;
    }
}

TEST_F(Popupmgr, NoticeAnswersGiveTheDefaultActionOrTheirOwn) {
    struct Case {
        uint32_t answer;
        bool inserted;
        uint8_t priority;
    } cases[] = {
        {kDefault, true, 5},               // the default (refresh) inserts at the default priority
        {kDefault | 0x3000, true, 3},      // the default with priority 3
        {kPopupActionTakeFocus, false, 0}, // focus alone inserts nothing
        {kPopupActionDiscard, false, 0},   // nor does a discard
        {0, false, 0},
    };
    for (const Case &c : cases) {
        kind(1).answer = c.answer;
        notices().clear();
        EXPECT_EQ(Ovgui_Popupmgr_SendNotice(d(1), 9, 2, 77), 0u);
        ASSERT_EQ(Ovgui_Popupmgr_GetQueuePosition(d(1)) == 0, c.inserted) << c.answer;
        ASSERT_FALSE(notices().empty());
        EXPECT_EQ(notices()[0].kind, kPopupNoticeSend);
        EXPECT_EQ(notices()[0].default_action, (int32_t)kPopupActionRefresh);
        EXPECT_EQ(notices()[0].data, 77u);
        if (c.inserted) {
            EXPECT_EQ(Ovgui_Popupmgr_GetPopupPriority(at(0)), c.priority);
            EXPECT_EQ(notices().back().kind, kPopupNoticeSend | kPopupNoticeInserted);
        }
        Ovgui_Popupmgr_ClearQueue();
        drain();
    }
    EXPECT_EQ(Ovgui_Popupmgr_GetNoticeArgument(), -0x20000);
}

TEST_F(Popupmgr, ShowOnTopOverAnUrgentFrontPopupIsRefused) {
    show(1, 0);
    kind(2).answer = kPopupActionShowOnTop;
    notices().clear();
    EXPECT_EQ(Ovgui_Popupmgr_SendNotice(d(2), 0, 0, 0), 0u);
    EXPECT_EQ(order(), (std::vector<int>{1}));
    EXPECT_EQ(notices_of(2, kPopupNoticeRefused).size(), 1u);
}

TEST_F(Popupmgr, ActionsRunInThePassThatTheManagerAsksItselfFor) {
    show(1, 5);
    show(2, 5);
    ASSERT_EQ(order(), (std::vector<int>{2, 1}));
    drain();
    // A pure priority change asks for no pass.
    EXPECT_EQ(Ovgui_Popupmgr_ApplyActions(context_of(1), 0x3000), 0u);
    EXPECT_EQ(Ovgui_Popupmgr_GetPopupPriority(context_of(1)), 3);
    EXPECT_EQ(drain(), 0);
    // Hold, then discard, each through one posted app event.
    EXPECT_EQ(Ovgui_Popupmgr_SetActionFlags(context_of(2), kPopupActionHold), 0u);
    EXPECT_EQ(drain(), 1);
    EXPECT_TRUE(Ovgui_Popupmgr_TestPopupFlags(context_of(2), kPopupFlagHeld));
    EXPECT_FALSE(Ovgui_Popupmgr_IsTopPopupUrgent());
    EXPECT_EQ(Ovgui_Popupmgr_RequestDiscard(context_of(2)), 0u);
    EXPECT_EQ(drain(), 1);
    EXPECT_EQ(order(), (std::vector<int>{1}));
    EXPECT_TRUE(logged("Popupmgr: Discarding popup \"p2\"."));
    EXPECT_EQ(Ovgui_Popupmgr_ApplyActions(nullptr, kPopupActionDiscard), kPopupmgrNoContext);
    // Re-sort by the default priorities: a more important kind moves to the front.
    show(3, 5);
    kind(1).descriptor.defaultPriority = 2;
    Ovgui_Popupmgr_SetActionFlags(context_of(1), kPopupActionResort);
    drain();
    EXPECT_EQ(order(), (std::vector<int>{1, 3}));
}

// An action given during the walk to a popup the walk had already passed is applied by the same
// pass: it does not wait for some later, unrelated entry of the manager.
TEST_F(Popupmgr, AnActionForAPopupAlreadyWalkedIsNotLeftPending) {
    show(1, 5);
    show(2, 5);
    ASSERT_EQ(order(), (std::vector<int>{2, 1}));
    drain();
    PopupContext *front = context_of(2);
    // p1, behind p2, discards p2 from its discard notice.
    kind(1).during = [front](uint32_t kind, PopupContext *) {
        if (kind == kPopupNoticeDiscard) Ovgui_Popupmgr_RequestDiscard(front);
    };
    Ovgui_Popupmgr_RequestDiscard(context_of(1));
    EXPECT_EQ(drain(), 1);
    EXPECT_EQ(order(), std::vector<int>{});
    EXPECT_EQ(notices_of(2, kPopupNoticeDiscard).size(), 1u);
}

TEST_F(Popupmgr, DeadlinesDueAtTheirTimeDiscardAndTheLastDiscardDisarmsTheTimer) {
    show(1, 5);
    PopupContext *c = context_of(1);
    EXPECT_EQ(Ovgui_Popupmgr_SetDismissTimeout(nullptr, 10), kPopupmgrNoContext);
    ASSERT_EQ(Ovgui_Popupmgr_SetDismissTimeout(c, 60000), 0u);
    EXPECT_GE(Ovgui_Popupmgr_GetDismissTimeRemaining(c), 59000u);
    EXPECT_TRUE(Ov_Vos_TimerIsActive(g_popupmgr.timer));
    // A timer notice that is due gets kind 20 with signal 20 as its default.
    ASSERT_EQ(Ovgui_Popupmgr_SetTimerNotice(c, 1), 0u);
    Ov_Vos_ThreadSleep(5);
    notices().clear();
    EXPECT_EQ(Ovgui_Popupmgr_HandleMessage(kov_msg_timer, kPopupmgrTimerSubtype, nullptr),
              kPopupmgrConsumed);
    ASSERT_EQ(notices_of(1, kPopupNoticeTimer).size(), 1u);
    EXPECT_EQ(notices_of(1, kPopupNoticeTimer)[0].default_action, (int32_t)kPopupActionSignal);
    // A deadline at the current time is due.
    g_popupmgr.queue[0]->dismissAt = Pm_Now();
    Ovgui_Popupmgr_HandleMessage(kov_msg_timer, kPopupmgrTimerSubtype, nullptr);
    EXPECT_EQ(order(), std::vector<int>{});
    ASSERT_EQ(notices_of(1, kPopupNoticeDiscard).size(), 1u);
    EXPECT_TRUE(notices_of(1, kPopupNoticeDiscard)[0].data & kPopupFlagTimedOut);
    EXPECT_FALSE(Ov_Vos_TimerIsActive(g_popupmgr.timer));
    EXPECT_EQ(g_popupmgr.armedDeadline, 0u);
    show(2, 5);
    Ovgui_Popupmgr_SetDismissTimeout(context_of(2), 60000);
    EXPECT_TRUE(Ov_Vos_TimerIsActive(g_popupmgr.timer));
}

TEST_F(Popupmgr, FocusSuppressesThePopupsBehindAndFreezesTheirDeadlines) {
    for (int n = 1; n <= 3; n++) show(n, 5);
    ASSERT_EQ(order(), (std::vector<int>{3, 2, 1}));
    Ovgui_Popupmgr_SetDismissTimeout(context_of(1), 60000);
    ASSERT_EQ(Ovgui_Popupmgr_SetPopupFocus(context_of(3), 0, 255, true), 0u);
    drain();
    EXPECT_TRUE(Ovgui_Popupmgr_TestPopupFlags(context_of(3), kPopupFlagFocus));
    for (int n : {1, 2})
        EXPECT_TRUE(Ovgui_Popupmgr_TestPopupFlags(context_of(n), kPopupFlagSuppressed)) << n;
    EXPECT_TRUE(Ovgui_Popupmgr_IsPopupSuppressionActive());
    EXPECT_TRUE(logged("SetPopupFocus: Setting Popup suppression as p3 is taking focus."));
    uint32_t frozen = Ovgui_Popupmgr_GetDismissTimeRemaining(context_of(1));
    EXPECT_GT(frozen, 50000u);
    EXPECT_LE(frozen, 60000u);
    // A newcomer behind the focus holder starts suppressed; held or suppressed popups keep no
    // view actions.
    show(4, 6);
    EXPECT_TRUE(Ovgui_Popupmgr_TestPopupFlags(context_of(4), kPopupFlagSuppressed));
    // The release lifts the suppression, with notice 22 (data 0x8000) to each, and restarts the
    // deadline with the time that was left.
    notices().clear();
    Ovgui_Popupmgr_SetPopupFocus(context_of(3), 0, 255, false);
    drain();
    EXPECT_FALSE(Ovgui_Popupmgr_IsPopupSuppressionActive());
    EXPECT_TRUE(logged("ClearPopupFocus: Clearing Popup suppression as p3 released focus."));
    for (int n : {1, 2, 4}) {
        EXPECT_FALSE(Ovgui_Popupmgr_TestPopupFlags(context_of(n), kPopupFlagSuppressed)) << n;
        auto state = notices_of(n, kPopupNoticeState);
        ASSERT_EQ(state.size(), 1u) << n;
        EXPECT_EQ(state[0].data, 0x8000u);
        EXPECT_EQ(state[0].default_action, (int32_t)kPopupActionResort);
    }
    uint32_t left = Ovgui_Popupmgr_GetDismissTimeRemaining(context_of(1));
    EXPECT_GT(left, frozen - 2000);
    EXPECT_LE(left, frozen);
}

TEST_F(Popupmgr, ReleasingFocusLiftsTheSuppressionUpToTheLastPosition) {
    for (int n = 1; n <= 5; n++) show(n, 5);
    Ovgui_Popupmgr_SetPopupFocus(context_of(5), 0, 255, true);
    drain();
    ASSERT_TRUE(Ovgui_Popupmgr_TestPopupFlags(at(4), kPopupFlagSuppressed));
    Ovgui_Popupmgr_SetPopupFocus(context_of(5), 0, 255, false);
    drain();
    for (int position = 1; position < 5; position++)
        EXPECT_FALSE(Ovgui_Popupmgr_TestPopupFlags(at(position), kPopupFlagSuppressed)) << position;
    EXPECT_FALSE(Ovgui_Popupmgr_IsPopupSuppressionActive());
}

TEST_F(Popupmgr, DiscardingTheFocusHolderLiftsTheSuppression) {
    for (int n = 1; n <= 3; n++) show(n, 5);
    Ovgui_Popupmgr_SetPopupFocus(context_of(3), 0, 255, true);
    drain();
    // They take no action on being told (the default would re-sort them).
    kind(1).answer = kind(2).answer = 0;
    Ovgui_Popupmgr_RequestDiscard(context_of(3));
    drain();
    EXPECT_EQ(order(), (std::vector<int>{2, 1}));
    for (int n : {1, 2})
        EXPECT_FALSE(Ovgui_Popupmgr_TestPopupFlags(context_of(n), kPopupFlagSuppressed)) << n;
    EXPECT_FALSE(Ovgui_Popupmgr_IsPopupSuppressionActive());
    EXPECT_TRUE(logged("DiscardPopup: Clearing Popup suppression as p3 is discarding."));
}

TEST_F(Popupmgr, SystemStateChangesAreRefusedOrToldToEveryQueuedPopup) {
    show(1, 5);
    show(2, 5);
    // Clearing two bits of which one is set, or setting bits already set: nothing to do.
    ASSERT_EQ(Ovgui_Popupmgr_SetDeviceLocked(1), 0u);
    EXPECT_EQ(Ovgui_Popupmgr_UpdateSystemState(0x4 | 0x8 | 1, 0), kPopupmgrNothingToDo);
    EXPECT_TRUE(Ovgui_Popupmgr_IsDeviceLocked());
    EXPECT_EQ(Ovgui_Popupmgr_SetDeviceLocked(1), kPopupmgrNothingToDo);

    struct Case {
        std::function<uint32_t()> change;
        std::vector<uintptr_t> data; // notice 22 data each queued popup gets, in order
        int32_t raw_default;
        bool suppressed_after;
    } cases[] = {
        {[] { return Ovgui_Popupmgr_SetNotifDisabled(1); }, {512}, 0, true},
        {[] { return Ovgui_Popupmgr_SetSleepMode(1); }, {}, 0, true},
        // Notifications on again with sleep mode set: still suppressed, no change told.
        {[] { return Ovgui_Popupmgr_SetNotifDisabled(0); }, {}, 0, true},
        {[] { return Ovgui_Popupmgr_SetSleepMode(0); }, {513}, 0, false},
        {[] { return Ovgui_Popupmgr_SetNotifSuppressedExercise(1); }, {}, 0, false},
        {[] { return Ovgui_Popupmgr_SetExerciseInProgress(1); }, {0x80020, 512}, 0, true},
        {[] { return Ovgui_Popupmgr_SetRelaxInProgress(1); },
         {0x80040},
         (int32_t)kPopupActionHold,
         true},
        {[] { return Ovgui_Popupmgr_SetRelaxInProgress(0); },
         {0x80041},
         (int32_t)kPopupActionEndHold,
         true},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case &c = cases[i];
        notices().clear();
        EXPECT_EQ(c.change(), 0u) << i;
        drain();
        for (int n : {1, 2}) {
            std::vector<uintptr_t> seen;
            for (const Notice &x : notices_of(n, kPopupNoticeState)) seen.push_back(x.data);
            EXPECT_EQ(seen, c.data) << "case " << i << " popup " << n;
            auto state = notices_of(n, kPopupNoticeState);
            if (!state.empty() && state[0].data != 512 && state[0].data != 513) {
                EXPECT_EQ(state[0].default_action, c.raw_default) << i;
            }
        }
        EXPECT_EQ(Ovgui_Popupmgr_IsNotifSuppressed(), c.suppressed_after) << i;
    }
}

TEST_F(Popupmgr, RelaxHoldsThePopupsThatTakeTheDefault) {
    show(1, 5);
    Ovgui_Popupmgr_SetRelaxInProgress(1);
    drain();
    EXPECT_TRUE(Ovgui_Popupmgr_TestPopupFlags(context_of(1), kPopupFlagHeld));
    // A popup shown during relax is held from the start.
    show(2, 5);
    EXPECT_TRUE(Ovgui_Popupmgr_TestPopupFlags(context_of(2), kPopupFlagHeld));
    Ovgui_Popupmgr_SetRelaxInProgress(0);
    drain();
    for (int n : {1, 2})
        EXPECT_FALSE(Ovgui_Popupmgr_TestPopupFlags(context_of(n), kPopupFlagHeld)) << n;
}

TEST_F(Popupmgr, DisplayOnFirstClearsTheTouchTimeout) {
    show(1, 5);
    ASSERT_EQ(Ovgui_Popupmgr_SetDisplayOn(0), 0u);
    ASSERT_EQ(Ovgui_Popupmgr_SetTouchTimeout(), 0u);
    notices().clear();
    EXPECT_EQ(Ovgui_Popupmgr_SetDisplayOn(1), 0u);
    std::vector<uintptr_t> seen;
    for (const Notice &x : notices_of(1, kPopupNoticeState)) seen.push_back(x.data);
    EXPECT_EQ(seen, (std::vector<uintptr_t>{0x401, 0x2}));
    EXPECT_TRUE(Ovgui_Popupmgr_IsDisplayOn());
    EXPECT_FALSE(Ovgui_Popupmgr_GetState() & kPmTouchTimeout);
}

TEST_F(Popupmgr, AShortcutWithoutPopupClearsTheQueueUnlessLockedOrUrgent) {
    show(1, 5);
    show(11, 5); // the app-close confirmation stays
    EXPECT_EQ(Ovgui_Popupmgr_ShowShortcut(3, 0), kPopupmgrNoPopup);
    EXPECT_EQ(order(), (std::vector<int>{11}));
    show(1, 5);
    Ovgui_Popupmgr_SetDeviceLocked(1);
    EXPECT_EQ(Ovgui_Popupmgr_ShowShortcut(3, 0), kPopupmgrNoPopup);
    EXPECT_EQ(order(), (std::vector<int>{1, 11}));
    Ovgui_Popupmgr_SetDeviceLocked(0);
    show(2, 1);
    EXPECT_EQ(Ovgui_Popupmgr_ShowShortcut(3, 0), kPopupmgrNoPopup);
    EXPECT_EQ(order(), (std::vector<int>{2, 1, 11}));
    // A shortcut with a popup shows it on top.
    shortcuts()[4] = 5;
    Ovgui_Popupmgr_ClearQueue();
    EXPECT_EQ(Ovgui_Popupmgr_ShowShortcut(4, 9), 0u);
    EXPECT_EQ(order(), (std::vector<int>{5}));
    EXPECT_EQ(notices_of(5, kPopupNoticeShortcut).size(), 1u);
    EXPECT_EQ(notices_of(5, kPopupNoticeShortcut)[0].default_action,
              (int32_t)kPopupActionShowOnTop);
}

TEST_F(Popupmgr, RequestsByIdAnswerWhetherThereWasAnythingToDo) {
    EXPECT_EQ(Ovgui_Popupmgr_ShowById(20, true), kPopupmgrNoPopup);
    EXPECT_EQ(Ovgui_Popupmgr_ShowById(1, false), kPopupmgrNothingToDo);
    EXPECT_EQ(Ovgui_Popupmgr_ShowById(1, true), 0u);
    EXPECT_EQ(Ovgui_Popupmgr_ShowById(1, true), kPopupmgrNothingToDo);
    EXPECT_EQ(notices_of(1, kPopupNoticeShowById).size(), 1u);
    EXPECT_EQ(Ovgui_Popupmgr_ShowById(1, false), 0u);
    EXPECT_EQ(Ovgui_Popupmgr_ClearQueue(), kPopupmgrNothingToDo);
    show(2, 5);
    EXPECT_EQ(Ovgui_Popupmgr_ClearQueue(), 0u);
    EXPECT_FALSE(Ovgui_Popupmgr_IsQueueNotEmpty());
    EXPECT_EQ(Ovgui_Popupmgr_PreloadById(20), kPopupmgrNoPopup);
    EXPECT_EQ(Ovgui_Popupmgr_PreloadById(3), 0u);
    EXPECT_EQ(Ovgui_Popupmgr_PreloadById(4), kPopupmgrNothingToDo);
    EXPECT_EQ(Ovgui_Popupmgr_GetFlagsByDescriptor(d(3)), kPopupFlagPreloaded);
}

TEST_F(Popupmgr, UpdateViewsBeforeEnableLoadsNothing) {
    show(1, 5);
    Ovgui_Popupmgr_UpdateViews();
    EXPECT_EQ(Ovgui_Popupmgr_GetPopupView(context_of(1)), nullptr);
    EXPECT_FALSE(Ovgui_Popupmgr_IsPopupViewShown());
    EXPECT_EQ(Ovgui_Popupmgr_Enable(&host, nullptr), 0u);
}

} // namespace
