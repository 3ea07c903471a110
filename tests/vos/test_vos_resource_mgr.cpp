// Resource manager: an ended app's queues, channels and subscriptions are freed by its clean-up.
#include <gtest/gtest.h>

#include <vector>

#include "vos/ov_handle.h"
#include "vos/ovsys_resource_mgr.h"
#include "vos/ovutil_msgmgr.h"
#include "vos_test_support.h"

using namespace vostest;

namespace {

// An app is run twice, each time leaving a queue, a channel and a subscription behind, and
// Ovsys_ResourceMgr_AppExited has to free them. The close counters are static and never reset, so
// they read 1 after the first clean-up and 2 after the second. The other test registers its own
// callbacks and leaves them in the list, one of them failing, so it must run after the first test,
// which expects clean-ups to return kov_ok.
constexpr uint8_t kApp = 30;
// The name is fixed on purpose: the second run must be able to take it again after the clean-up.
constexpr const char *kAppQueueName = "appq1e";

int s_direct_closes = 0;
uint32_t count_direct_close(void *) {
    s_direct_closes++;
    return kov_ok;
}

sOvUtilMsgMgrClient s_clients[4];
// Four slots, all sixteen event bits offered, none kept for the system, and no callback for
// changes of the union.
sOvUtilMsgMgr s_manager = {4, kov_msg_button, 77, s_clients, nullptr, 0, 0xFFFF, 0};
int s_service_closes = 0;
uint32_t service_on_close(void *slot) {
    s_service_closes++;
    Ovutil_MsgMgr_UpdateMask(&s_manager, (sOvUtilMsgMgrClient *)slot);
    return kov_ok;
}

// What one run of the app leaves behind when its thread ends.
struct AppRun {
    int32_t queue = 0;
    int32_t channel = 0;
    eOvStatus subscribed = kov_fail;
};

// Nothing is closed or deleted here, so whatever is gone later was freed by the clean-up. The
// service's registration runs as the app too, which makes its channel count as the app's.
AppRun run_app() {
    AppRun run;
    run_as(kApp, [&] {
        run.queue = Ov_Vos_MsgQueueCreate(kAppQueueName, 8, 8);
        run.channel =
            Ov_Vos_MsgChannelOpen(run.queue, kov_msg_location, count_direct_close, nullptr);
        run.subscribed = Ovutil_MsgMgr_RegisterClient(&s_manager, service_on_close, run.queue, 0x2);
    });
    return run;
}

} // namespace

TEST(VosResourceMgr, AnEndedAppsQueueAndChannelsAreGoneAfterItsCleanup) {
    vos_up();
    // Other tests may share this table, so the count is compared with its earlier value and not
    // with 0.
    uint16_t queues_before = Ov_Handle_GetInUse(Ov_Vos_MsgQueueTable());
    AppRun first = run_app();
    ASSERT_GT(first.queue, 0);
    ASSERT_GT(first.channel, 0);
    ASSERT_EQ(first.subscribed, kov_ok);
    EXPECT_TRUE(Ovutil_MsgMgr_HasListeners(&s_manager, 0x2));
    // Two channels: the one the app opened itself and the one made by subscribing.
    EXPECT_EQ(Ov_Handle_GetAppCount(Ov_Vos_MsgChannelTable(), kApp), 2);

    ASSERT_EQ(Ovsys_ResourceMgr_AppExited(kApp), kov_ok);
    EXPECT_EQ(Ov_Vos_MsgQueueFindByName(kAppQueueName), kOvVosQueueNone);
    EXPECT_EQ(Ov_Handle_GetInUse(Ov_Vos_MsgQueueTable()), queues_before);
    EXPECT_EQ(Ov_Handle_GetAppCount(Ov_Vos_MsgQueueTable(), kApp), 0);
    EXPECT_EQ(Ov_Handle_GetAppCount(Ov_Vos_MsgChannelTable(), kApp), 0);
    EXPECT_FALSE(Ov_Vos_MsgChannelIsValid(first.channel, kov_msg_location));
    EXPECT_EQ(s_direct_closes, 1);
    EXPECT_EQ(s_service_closes, 1);
    // Mask 0 asks for a listener to any event, so this shows that the app's slot is no longer in
    // use.
    EXPECT_FALSE(Ovutil_MsgMgr_HasListeners(&s_manager, 0));
    // The service's events for the app go nowhere now.
    EXPECT_EQ(Ovutil_MsgMgr_Send(&s_manager, 0x2, nullptr, 0), kov_ok);

    // The app runs again: its new queue gets only what is sent to it now.
    AppRun second = run_app();
    ASSERT_GT(second.queue, 0);
    EXPECT_NE(second.queue, first.queue);
    EXPECT_EQ(Ov_Vos_MsgQueueFindByName(kAppQueueName), (uint32_t)second.queue);
    EXPECT_EQ(Ov_Vos_MsgQueueSend(first.queue, 1, 0, 0, nullptr, 0), kov_invalid_param);
    EXPECT_EQ(Ov_Vos_MsgChannelSend(first.channel, kov_msg_location, 0, 0, nullptr, 0),
              kov_invalid_handle);
    // This is the only event sent since the second run subscribed. One message followed by an
    // empty queue therefore shows that nothing meant for the first run arrived.
    EXPECT_EQ(Ovutil_MsgMgr_Send(&s_manager, 0x2, nullptr, 0), kov_ok);
    int16_t type = 0, subtype = 0;
    uint32_t value = 0;
    uint8_t buffer[8];
    eOvStatus got = kov_fail, then = kov_fail;
    run_as(kApp, [&] {
        got = Ov_Vos_MsgQueueReceive(second.queue, 0, &type, &subtype, &value, buffer,
                                     sizeof buffer, nullptr);
        then = Ov_Vos_MsgQueueReceive(second.queue, 0, &type, &subtype, &value, buffer,
                                      sizeof buffer, nullptr);
    });
    EXPECT_EQ(got, kov_ok);
    EXPECT_EQ(type, kov_msg_button);
    EXPECT_EQ(then, kov_queue_empty);

    EXPECT_EQ(Ovsys_ResourceMgr_AppExited(kApp), kov_ok);
    EXPECT_EQ(s_direct_closes, 2);
    EXPECT_EQ(s_service_closes, 2);
    EXPECT_EQ(Ov_Vos_MsgQueueFindByName(kAppQueueName), kOvVosQueueNone);
}

TEST(VosResourceMgr, CallbacksRunInOrderWithTheirContextAndTheLastFailureIsKept) {
    // These are static because the callback becomes a plain function pointer and cannot capture
    // locals; the contexts must also outlive the test, as their addresses stay registered.
    static std::vector<int> calls;
    static int contexts[2] = {1, 2};
    auto callback = [](uint32_t app_id, void *context) -> uint32_t {
        // Context and app id are packed into one number: context 1 with app 44 gives 1044, context
        // 2 gives 2044, so one comparison checks order, context and id.
        calls.push_back(*(int *)context * 1000 + (int)app_id);
        return *(int *)context == 2 ? kov_fail : kov_ok;
    };
    EXPECT_EQ(Ovsys_ResourceMgr_Register_Global(callback, &contexts[0]), kov_ok);
    EXPECT_EQ(Ovsys_ResourceMgr_Register_Global(callback, &contexts[1]), kov_ok);
    EXPECT_EQ(Ovsys_ResourceMgr_Register_Global(nullptr, nullptr), kov_invalid_param);
    EXPECT_EQ(Ovsys_ResourceMgr_AppExited(44), kov_fail);
    EXPECT_EQ(calls, (std::vector<int>{1044, 2044}));
    EXPECT_EQ(Ovsys_ResourceMgr_AppExited(0), kov_invalid_param);
    EXPECT_EQ(Ovsys_ResourceMgr_AppExited(127), kov_invalid_param);
    // Ids 0 and 127 are turned away before any callback runs, so the list still has two entries.
    EXPECT_EQ(calls.size(), 2u);

    // The list is bounded.
    eOvStatus status = kov_ok;
    // The loop tries one more registration than the list can hold, so it reaches the limit however
    // many callbacks were there before, and it stops at the first refusal.
    for (int i = 0; i <= kOvResourceMgrMaxCallbacks && status == kov_ok; i++) {
        status = Ovsys_ResourceMgr_Register_Global(callback, &contexts[0]);
    }
    EXPECT_EQ(status, kov_no_mem);
}
