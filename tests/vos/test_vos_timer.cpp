// Timers: expiry messages on the owner's queue, one-shot and periodic, wall-clock alignment,
// daily schedules and the limits of the slot table.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_time.h"
#include "vos/ov_vos_timer.h"
#include "vos_test_support.h"

using namespace vostest;

namespace {

constexpr int16_t kPurpose = kov_msg_js_timer;

struct Expiry {
    eOvStatus status;
    int16_t type = 0, subtype = 0;
    uint32_t value = 0, id = 0, length = 0;
};

Expiry next_expiry(uint32_t queue, int32_t timeout) {
    Expiry e;
    uint8_t payload[8] = {};
    e.status = Ov_Vos_MsgQueueReceive(queue, timeout, &e.type, &e.subtype, &e.value, payload,
                                      sizeof payload, &e.length);
    memcpy(&e.id, payload, sizeof e.id);
    return e;
}

int64_t wall_ms() {
    return (int64_t)Ov_Vos_TimeGetMs64(nullptr);
}

// The full wall-clock milliseconds of a 32-bit stamp near now.
int64_t full_ms(uint32_t stamp) {
    int64_t now = wall_ms();
    return now + (int32_t)(stamp - (uint32_t)now);
}

class VosTimer : public ::testing::Test {
  protected:
    void SetUp() override {
        timer_service_up();
        static int n = 0;
        queue = Ov_Vos_MsgQueueCreate(("timerq" + std::to_string(n++)).c_str(), 20, 8);
        ASSERT_GT(queue, 0);
    }
    void TearDown() override {
        for (uint32_t id : created) Ov_Vos_TimerDelete(id);
        Ov_Vos_MsgQueueDelete(queue);
    }
    uint32_t make(bool daily = false) {
        uint32_t id = 0;
        EXPECT_EQ(daily ? Ov_Vos_TimerCreateDaily(&id, queue, kPurpose)
                        : Ov_Vos_TimerCreate(&id, queue, kPurpose),
                  kov_ok);
        created.push_back(id);
        return id;
    }
    int32_t queue = 0;
    std::vector<uint32_t> created;
};

} // namespace

TEST_F(VosTimer, OneShotExpiryArrivesOnceAsType13WithItsSubtypeAndId) {
    uint32_t id = make();
    EXPECT_FALSE(Ov_Vos_TimerIsActive(id));
    uint32_t before = Ov_Vos_TimeGetMs();
    ASSERT_EQ(Ov_Vos_TimerEnableRelNow(id, 30), kov_ok);
    bool active = Ov_Vos_TimerIsActive(id);
    // A test thread held up past the expiry may rightly find the timer fired already.
    if (Ov_Vos_TimeDiff(Ov_Vos_TimeGetMs(), before) < 29) {
        EXPECT_TRUE(active);
    }
    EXPECT_TRUE(Ov_Vos_TimeGe(Ov_Vos_TimerGetExpiry(id), before + 30));

    Expiry e = next_expiry(queue, 5000);
    ASSERT_EQ(e.status, kov_ok);
    EXPECT_EQ(e.type, kov_msg_timer);
    EXPECT_EQ(e.subtype, kPurpose);
    EXPECT_EQ(e.length, 4u);
    EXPECT_EQ(e.id, id);
    EXPECT_GE(Ov_Vos_TimeDiff(e.value, before), 29u); // no earlier than its 1 ms of slack
    EXPECT_FALSE(Ov_Vos_TimerIsActive(id));
    EXPECT_EQ(next_expiry(queue, 100).status, kov_timeout);
}

TEST_F(VosTimer, ZeroDelayFiresAtOnceAndDisablingOrReArmingReplacesTheExpiry) {
    uint32_t now_timer = make();
    Ov_Vos_TimerEnableRelNow(now_timer, 0);
    EXPECT_EQ(next_expiry(queue, 1000).id, now_timer);

    // The cancelled timer's delay is far longer than a held-up test thread takes between two
    // calls, and the last wait outlasts it.
    uint32_t cancelled = make();
    Ov_Vos_TimerEnableRelNow(cancelled, 300);
    EXPECT_EQ(Ov_Vos_TimerDisable(cancelled), kov_ok);
    EXPECT_FALSE(Ov_Vos_TimerIsActive(cancelled));

    uint32_t rearmed = make();
    Ov_Vos_TimerEnableRelNow(rearmed, 5000);
    Ov_Vos_TimerEnableRelNow(rearmed, 20);
    Expiry e = next_expiry(queue, 1000);
    EXPECT_EQ(e.status, kov_ok);
    EXPECT_EQ(e.id, rearmed);
    EXPECT_EQ(next_expiry(queue, 400).status, kov_timeout);
}

// A timer pushed later again and again (an inactivity time-out re-armed by every message) fires
// once, at its last expiry; a timer armed sooner than the one being waited for fires on time.
TEST_F(VosTimer, PushingAnExpiryLaterNeverFiresEarlyAndASoonerOneStillFires) {
    uint32_t pushed = make();
    std::vector<uint32_t> armed;
    // Every expiry must come 150 ms after the arming it belongs to: the last one before it was
    // sent (a held-up test thread may see one fire between two armings, which is right).
    auto check = [&](const Expiry &e) {
        uint32_t from = 0;
        for (uint32_t at : armed) {
            if (Ov_Vos_TimeGe(e.value, at)) from = at;
        }
        EXPECT_EQ(e.id, pushed);
        EXPECT_GE(Ov_Vos_TimeDiff(e.value, from) + 1, 150u) << "fired before its expiry";
    };
    for (int i = 0; i < 8; i++) {
        armed.push_back(Ov_Vos_TimeGetMs());
        ASSERT_EQ(Ov_Vos_TimerEnableRelNow(pushed, 150), kov_ok);
        Expiry e = next_expiry(queue, 20);
        if (e.status == kov_ok) check(e);
    }
    Expiry e = next_expiry(queue, 5000);
    ASSERT_EQ(e.status, kov_ok);
    check(e);
    EXPECT_EQ(next_expiry(queue, 100).status, kov_timeout);

    uint32_t slow = make(), soon = make();
    ASSERT_EQ(Ov_Vos_TimerEnableRelNow(slow, 60000), kov_ok);
    EXPECT_EQ(next_expiry(queue, 20).status, kov_timeout); // the thread now waits for a minute
    ASSERT_EQ(Ov_Vos_TimerEnableRelNow(soon, 20), kov_ok);
    e = next_expiry(queue, 10000);
    EXPECT_EQ(e.status, kov_ok);
    EXPECT_EQ(e.id, soon);
    Ov_Vos_TimerDisable(slow);
}

TEST_F(VosTimer, PeriodicTimerFiresRepeatedlyOnWallClockBoundaries) {
    // Kind 7: every 100 ms of the wall clock, first at the next boundary after now.
    // On a loaded machine this thread can lose the processor between any two of its steps, even
    // for longer than a period, so each check holds however late the next step comes: the timer
    // may already have fired (and moved on) when its expiry is read.
    uint32_t id = make();
    uint32_t armed_at = Ov_Vos_TimeGetMs();
    ASSERT_EQ(Ov_Vos_TimerEnableRelClock(id, kov_100ms), kov_ok);
    uint32_t first = Ov_Vos_TimerGetExpiry(id);
    uint32_t read_at = Ov_Vos_TimeGetMs();
    EXPECT_EQ(full_ms(first) % 100, 0);
    EXPECT_TRUE(Ov_Vos_TimeGt(first, armed_at));
    EXPECT_LE((int32_t)(first - read_at), 100);
    // The first boundary after the arming: no expiry comes before it.
    uint32_t earliest = armed_at + (uint32_t)(100 - full_ms(armed_at) % 100);
    for (uint32_t i = 0; i < 3; i++) {
        uint32_t boundary = earliest + 100 * i;
        Expiry e = next_expiry(queue, 1000);
        ASSERT_EQ(e.status, kov_ok) << i;
        EXPECT_EQ(e.id, id);
        // Sent on a boundary, not before it (a scan fires up to 1 ms early).
        EXPECT_TRUE(Ov_Vos_TimeGe(e.value + 1, boundary)) << e.value << " " << boundary;
        uint32_t next = Ov_Vos_TimerGetExpiry(id);
        EXPECT_EQ(Ov_Vos_TimeDiff(next, first) % 100, 0u);
        EXPECT_TRUE(Ov_Vos_TimeGt(next, e.value + 1));
    }
    // The other kinds fall on their own multiples: 25 ms, whole seconds, whole minutes.
    struct Case {
        uint8_t kind;
        int64_t period_ms;
    } cases[] = {{kov_25ms, 25},      {kov_500ms, 500},    {kov_Sec, 1000},
                 {kov_Minute, 60000}, {kov_Hour, 3600000}, {kov_Day, 86400000}};
    for (const Case &c : cases) {
        Ov_Vos_TimerEnableRelClock(id, c.kind);
        int64_t expiry = full_ms(Ov_Vos_TimerGetExpiry(id));
        EXPECT_EQ(expiry % c.period_ms, 0) << (int)c.kind;
        EXPECT_LE(expiry - wall_ms(), c.period_ms) << (int)c.kind;
        Ov_Vos_TimerDisable(id);
    }
}

TEST_F(VosTimer, ArmingRulesAndSlotLimits) {
    uint32_t plain = make();
    uint32_t daily = make(true);
    EXPECT_EQ(Ov_Vos_TimerEnableRelNow(daily, 10), kov_invalid_handle);
    EXPECT_EQ(Ov_Vos_TimerEnableRelClock(daily, kov_Sec), kov_invalid_handle);
    EXPECT_EQ(Ov_Vos_TimerEnableDaily(plain, 3600, 0x81), kov_invalid_handle);
    EXPECT_EQ(Ov_Vos_TimerEnableRelClock(plain, 0), kov_invalid_param);
    EXPECT_EQ(Ov_Vos_TimerEnableRelClock(plain, 11), kov_invalid_param);
    EXPECT_EQ(Ov_Vos_TimerEnableTimeOfDay(daily, 24, 0, 0, 0x81), kov_invalid_param);
    EXPECT_EQ(Ov_Vos_TimerEnableTimeOfDay(daily, 0, 60, 0, 0x81), kov_invalid_param);
    EXPECT_EQ(Ov_Vos_TimerEnableDaily(daily, 86400, 0x81), kov_invalid_param);
    EXPECT_EQ(Ov_Vos_TimerEnableDaily(daily, 3600, 0x03), kov_invalid_param);
    EXPECT_EQ(Ov_Vos_TimerEnableDaily(daily, 3600, kOvVosDayRepeat), kov_invalid_param);
    EXPECT_FALSE(Ov_Vos_TimerIsActiveDaily(daily));
    EXPECT_EQ(Ov_Vos_TimerEnableTimeOfDay(daily, 7, 30, 0, 0xFF), kov_ok);
    EXPECT_TRUE(Ov_Vos_TimerIsActiveDaily(daily));

    // The table's 32 slots run out; a deleted timer's id names nothing.
    uint32_t id = 0;
    eOvStatus status = kov_ok;
    int made = 2;
    while ((status = Ov_Vos_TimerCreate(&id, queue, kPurpose)) == kov_ok && made <= 32) {
        created.push_back(id);
        made++;
    }
    EXPECT_EQ(status, kov_invalid_handle);
    EXPECT_EQ(made, kOvVosTimerSlots);
    EXPECT_EQ(Ov_Vos_TimerDelete(plain), kov_ok);
    for (eOvStatus s : {Ov_Vos_TimerEnableRelNow(plain, 1), Ov_Vos_TimerDisable(plain),
                        Ov_Vos_TimerDelete(plain), Ov_Vos_TimerEnableRelClock(plain, kov_Sec)}) {
        EXPECT_EQ(s, kov_invalid_handle);
    }
    EXPECT_FALSE(Ov_Vos_TimerIsActive(plain));
    EXPECT_EQ(Ov_Vos_TimerGetExpiry(plain), 0u);
    // Ids are never given twice.
    uint32_t fresh = 0;
    ASSERT_EQ(Ov_Vos_TimerCreate(&fresh, queue, kPurpose), kov_ok);
    created.push_back(fresh);
    EXPECT_GT(fresh, id);
}

TEST_F(VosTimer, AnExpiryThatFindsTheQueueFullIsDroppedAndThePeriodGoesOn) {
    int32_t tiny = Ov_Vos_MsgQueueCreate("timer_tiny", 1, 8);
    uint32_t id = 0;
    ASSERT_EQ(Ov_Vos_TimerCreate(&id, tiny, kPurpose), kov_ok);
    created.push_back(id);
    Ov_Vos_TimerEnableRelClock(id, kov_25ms);
    Expiry first = next_expiry(tiny, 1000);
    ASSERT_EQ(first.status, kov_ok);
    // Let a few expiries find the queue full, then take what is there.
    uint32_t expiry_before = Ov_Vos_TimerGetExpiry(id);
    for (int i = 0; i < 400 && Ov_Vos_TimeDiff(Ov_Vos_TimerGetExpiry(id), expiry_before) < 75;
         i++) {
        Ov_Vos_ThreadSleep(5);
    }
    EXPECT_EQ(next_expiry(tiny, 0).status, kov_ok);
    EXPECT_EQ(next_expiry(tiny, 0).status, kov_queue_empty);
    EXPECT_TRUE(Ov_Vos_TimerIsActive(id));
    EXPECT_EQ(next_expiry(tiny, 1000).status, kov_ok);
    Ov_Vos_TimerDelete(id);
    Ov_Vos_MsgQueueDelete(tiny);
}
