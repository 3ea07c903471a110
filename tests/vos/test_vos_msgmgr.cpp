// Message manager: registration and masks, system-only events, posting, the union of masks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vos/ovutil_msgmgr.h"
#include "vos_test_support.h"

using namespace vostest;

namespace {

// A single static manager with three client slots runs over real message queues. Registering ties
// a queue to a slot through a channel, and closing that channel runs on_close, which hands the
// slot back so that the union of masks can be worked out again; the manager reports unions into
// s_unions. The fixture clears these records before a test and shuts the manager down after it, so
// no subscription leaks into the next test. The tests compare return codes, current_mask and the
// subtypes left in the queues.
constexpr uint32_t kClass = kov_msg_display;
constexpr uint16_t kSystemOnly = 0x8;

sOvUtilMsgMgrClient s_clients[3];
std::vector<uint16_t> s_unions;
// The leading 3 must match the length of s_clients. 0x00FF is what the service offers, so
// requested bits from 0x100 up are dropped, and the final 0 starts current_mask with no listeners.
sOvUtilMsgMgr s_manager = {
    3, kClass, 77, s_clients, [](uint16_t u) { s_unions.push_back(u); }, kSystemOnly, 0x00FF, 0};
int s_closes = 0;

// The service's on-close callback: the slot comes back as user data.
uint32_t on_close(void *slot) {
    s_closes++;
    // The union has to be worked out again here, or the events of the closed client would still
    // count as listened to.
    Ovutil_MsgMgr_UpdateMask(&s_manager, (sOvUtilMsgMgrClient *)slot);
    return kov_ok;
}

// One counter serves all stems, so no two queues share a name. The depth of 8 is what the
// full-queue test relies on when it sends eight fillers.
int32_t new_queue(const char *stem) {
    static int n = 0;
    return Ov_Vos_MsgQueueCreate((stem + std::to_string(n++)).c_str(), 8, 8);
}

// The subtypes of the messages waiting in a queue.
std::vector<int16_t> drain(uint32_t queue) {
    std::vector<int16_t> subtypes;
    int16_t type, subtype;
    uint32_t value, length;
    uint8_t buffer[8];
    // Timeout 0 polls, and the first status other than kov_ok ends the loop. The queue is left
    // empty, so a second drain shows only what was sent in between.
    while (Ov_Vos_MsgQueueReceive(queue, 0, &type, &subtype, &value, buffer, sizeof buffer,
                                  &length) == kov_ok) {
        EXPECT_EQ(type, (int16_t)kClass);
        subtypes.push_back(subtype);
    }
    return subtypes;
}

class VosMsgMgr : public ::testing::Test {
  protected:
    void SetUp() override {
        vos_up();
        s_unions.clear();
        s_closes = 0;
    }
    void TearDown() override {
        // Shutdown comes first so that channels close while their queues still exist. Queues made
        // inside run_as are not in the list; their tests delete them as the owning app.
        Ovutil_MsgMgr_Shutdown(&s_manager);
        for (int32_t q : queues) Ov_Vos_MsgQueueDelete(q);
    }
    int32_t queue(const char *stem) {
        queues.push_back(new_queue(stem));
        return queues.back();
    }
    std::vector<int32_t> queues;
};

} // namespace

TEST_F(VosMsgMgr, RegisteringTwiceUpdatesTheMaskInOneSlot) {
    int32_t q = queue("mm_twice");
    EXPECT_EQ(Ovutil_MsgMgr_RegisterClient(&s_manager, on_close, q, 0x1), kov_ok);
    EXPECT_EQ(Ovutil_MsgMgr_RegisterClient(&s_manager, on_close, q, 0x6), kov_ok);
    int used = 0;
    for (const auto &client : s_clients) used += client.channel != 0;
    EXPECT_EQ(used, 1);
    // The second mask replaces the first instead of being added to it: the union goes from 0x1 to
    // 0x6, not to 0x7.
    EXPECT_EQ(s_unions, (std::vector<uint16_t>{0x1, 0x6}));
    EXPECT_TRUE(Ovutil_MsgMgr_HasListeners(&s_manager, 0x4));
    EXPECT_FALSE(Ovutil_MsgMgr_HasListeners(&s_manager, 0x1));
    EXPECT_TRUE(Ovutil_MsgMgr_HasListeners(&s_manager, 0));
}

TEST_F(VosMsgMgr, MasksAreFilteredForAppsAndByWhatTheServiceOffers) {
    int32_t app_queue = 0;
    eOvStatus app_status = kov_fail, empty_status = kov_ok;
    run_as(21, [&] {
        app_queue = new_queue("mm_app");
        // 0 asks for everything: the app gets the offered events without the system-only one.
        app_status = Ovutil_MsgMgr_RegisterClient(&s_manager, on_close, app_queue, 0);
        // Filtering 0x8 for an app leaves 0. That is refused, not taken as the 0 that asks for
        // everything, and the mask from the first call stays: 0xFF without 0x8 is 0xF7.
        empty_status = Ovutil_MsgMgr_RegisterClient(&s_manager, on_close, app_queue, kSystemOnly);
    });
    EXPECT_EQ(app_status, kov_ok);
    EXPECT_EQ(empty_status, kov_not_ready);
    EXPECT_EQ(s_manager.current_mask, 0x00FF & ~kSystemOnly);

    int32_t system_queue = queue("mm_sys");
    // The request 0x108 is cut to 0x8 by the offer, and a system caller keeps that bit, so the
    // union grows from 0xF7 to 0xFF. A request of 0x0F00 has no offered bit left.
    EXPECT_EQ(Ovutil_MsgMgr_RegisterClient(&s_manager, on_close, system_queue, kSystemOnly | 0x100),
              kov_ok);
    EXPECT_EQ(s_manager.current_mask, 0x00FF);
    int32_t nothing_offered = queue("mm_none");
    EXPECT_EQ(Ovutil_MsgMgr_RegisterClient(&s_manager, on_close, nothing_offered, 0x0F00),
              kov_not_ready);

    Ovutil_MsgMgr_Shutdown(&s_manager);
    run_as(21, [&] { Ov_Vos_MsgQueueDelete(app_queue); });
}

TEST_F(VosMsgMgr, SendReachesTheClientsWhoseMaskHasTheEvent) {
    int32_t a = queue("mm_a"), b = queue("mm_b");
    Ovutil_MsgMgr_RegisterClient(&s_manager, on_close, a, 0x1);
    Ovutil_MsgMgr_RegisterClient(&s_manager, on_close, b, 0x4 | 0x10);
    // Event 0 goes to both clients whatever their masks; 0x20 matches neither, which still counts
    // as success.
    EXPECT_EQ(Ovutil_MsgMgr_Send(&s_manager, 0, nullptr, 0), kov_ok);
    EXPECT_EQ(Ovutil_MsgMgr_Send(&s_manager, 0x4, "p", 1), kov_ok);
    EXPECT_EQ(Ovutil_MsgMgr_Send(&s_manager, 0x20, nullptr, 0), kov_ok);
    EXPECT_EQ(drain(a), (std::vector<int16_t>{0}));
    EXPECT_EQ(drain(b), (std::vector<int16_t>{0, 0x4}));

    // A client whose queue is full makes the send fail, the others still get it.
    for (int i = 0; i < 8; i++) Ov_Vos_MsgQueueSend(a, 1, 0, 0, nullptr, 0);
    // The event 0x5 overlaps both masks. The second client receives the whole value 0x5 as
    // subtype, not just its matching bit 0x4.
    EXPECT_EQ(Ovutil_MsgMgr_Send(&s_manager, 0x1 | 0x4, nullptr, 0), kov_queue_full);
    EXPECT_EQ(drain(b), (std::vector<int16_t>{0x5}));
}

TEST_F(VosMsgMgr, UnregisteringTheLastClientOfAnEventShrinksTheUnion) {
    int32_t a = queue("mm_u1"), b = queue("mm_u2");
    Ovutil_MsgMgr_RegisterClient(&s_manager, on_close, a, 0x10 | 0x1);
    Ovutil_MsgMgr_RegisterClient(&s_manager, on_close, b, 0x1);
    // Forget the unions of the two registrations, so that only the change from 0x11 to 0x1 is
    // recorded; bit 0x1 survives because the other client holds it.
    s_unions.clear();
    EXPECT_EQ(Ovutil_MsgMgr_UnregisterClient(&s_manager, a), kov_ok);
    EXPECT_EQ(s_closes, 1);
    EXPECT_EQ(s_unions, (std::vector<uint16_t>{0x1}));
    EXPECT_EQ(Ovutil_MsgMgr_UnregisterClient(&s_manager, a), kov_invalid_param);
    EXPECT_FALSE(Ovutil_MsgMgr_HasListeners(&s_manager, 0x10));
}

TEST_F(VosMsgMgr, AFailedRegistrationReportsItsFailure) {
    // No slot left.
    int32_t q[4] = {queue("mm_f0"), queue("mm_f1"), queue("mm_f2"), queue("mm_f3")};
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(Ovutil_MsgMgr_RegisterClient(&s_manager, on_close, q[i], 1), kov_ok);
    EXPECT_EQ(Ovutil_MsgMgr_RegisterClient(&s_manager, on_close, q[3], 1), kov_no_mem);
    Ovutil_MsgMgr_Shutdown(&s_manager);
    // Three closes for four attempts: the refused registration had no channel to close.
    EXPECT_EQ(s_closes, 3);
    EXPECT_EQ(s_manager.current_mask, 0);

    // A queue the caller may not use: no channel, and the failure is not reported as success.
    int32_t app_queue = 0;
    eOvStatus foreign = kov_ok, bogus = kov_ok;
    run_as(22, [&] { app_queue = new_queue("mm_f22"); });
    run_as(23, [&] {
        foreign = Ovutil_MsgMgr_RegisterClient(&s_manager, on_close, app_queue, 1);
        bogus = Ovutil_MsgMgr_RegisterClient(&s_manager, on_close, 0x7FFF0001, 1);
    });
    EXPECT_EQ(foreign, kov_not_permitted);
    EXPECT_EQ(bogus, kov_not_permitted);
    EXPECT_EQ(s_manager.current_mask, 0);
    // A slot taken for a failed registration must be given back, or repeated failures would use up
    // all three.
    for (const auto &client : s_clients) EXPECT_EQ(client.channel, 0);
    run_as(22, [&] { Ov_Vos_MsgQueueDelete(app_queue); });
}
