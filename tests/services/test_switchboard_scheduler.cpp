// Switchboard scheduler and time to live: delays, times, re-arming, expiry sweep and eviction.
#include <gtest/gtest.h>

#include "services/ov_switchboard_scheduler.h"
#include "services/ov_switchboard_ttl_private.h"
#include "swb_test_support.h"
#include "vos/ov_vos_timer.h"

using namespace swbtest;

namespace {

const bool installed = install_environment();

constexpr uint32_t kR = 0x40005000;

std::string scheduler(uint32_t swbid, const std::string &body) {
    return "configurations { swbid: " + hex(swbid) + " scheduler { " + body + " } }\n";
}

// Event 48 ends up on the popup queue, and the context tells the tests which trigger sent it.
std::string show_event(uint32_t context) {
    return "events { event_id: 48 context: " + std::to_string(context) + " }";
}

// The remaining time means something only while the timer is armed. Each call reads the clock
// again, so two calls in a row may give different values; the tests compare against ranges for
// that reason.
uint32_t timer_wait_ms() {
    return Ov_Vos_TimeDiff(Ov_Vos_TimerGetExpiry(Ov_Switchboard_Scheduler_GetTimer()),
                           Ov_Vos_TimeGetMs());
}

using SchedulerTest = SwitchboardTest;

// Both events go out in the order they have in the record. With no trigger left to wait for, the
// timer stays off.
TEST_F(SchedulerTest, ModeZeroFiresDuringTheSave) {
    ASSERT_EQ(
        store_text(kR, head(kR) +
                           scheduler(kR + 1, "mode: 0 " + show_event(11) + " " + show_event(12)) +
                           popup_section(kR + 2)),
        kov_ok);
    // The events are on the popup queue as the save returns, each with its reference.
    EXPECT_EQ(contexts_of(popups()), (std::vector<uint32_t>{11, 12}));
    EXPECT_EQ(refcount(kR), 2);
    EXPECT_FALSE(Ov_Vos_TimerIsActive(Ov_Switchboard_Scheduler_GetTimer()));
}

TEST_F(SchedulerTest, ADelayCountsFromTheRecordFileTime) {
    ASSERT_EQ(store_text(kR, head(kR) +
                                 scheduler(kR + 1, "mode: 1 delay_ms: 30000 " + show_event(21)) +
                                 popup_section(kR + 2)),
              kov_ok);
    EXPECT_TRUE(contexts_of(popups()).empty());
    ASSERT_TRUE(Ov_Vos_TimerIsActive(Ov_Switchboard_Scheduler_GetTimer()));
    // The lower bound leaves two seconds for the running time of the test and for file times kept
    // in whole seconds.
    EXPECT_GT(timer_wait_ms(), 28000u);
    EXPECT_LE(timer_wait_ms(), 30000u);

    // The file now looks 29 s old: the trigger is a second away.
    set_mtime(record_host_path(kR), (time_t)now_s() - 29);
    // Changing the file time on the host goes past the record store, so the scheduler has to be
    // told to work out its timer again. The delay is 30 s and the file is 29 s old, which leaves
    // at most 1000 ms.
    ASSERT_EQ(Ov_Switchboard_Scheduler_Rearm(), kov_ok);
    EXPECT_LE(timer_wait_ms(), 1000u);
    EXPECT_EQ(contexts_of(serve_until_popup(5000)), (std::vector<uint32_t>{21}));
    // Done triggers do not fire again.
    Ov_Switchboard_Scheduler_HandleTimer(kov_msg_timer, kov_msg_switchboard_scheduler);
    EXPECT_TRUE(contexts_of(popups()).empty());
}

// The delay is measured from the file time, and touching the record renews that time. At 20 s of
// age 10 s remain; after the touch the full 30 s count again.
TEST_F(SchedulerTest, TouchingARecordPostponesItsDelay) {
    ASSERT_EQ(
        store_text(kR, head(kR) + scheduler(kR + 1, "mode: 1 delay_ms: 30000 " + show_event(31))),
        kov_ok);
    set_mtime(record_host_path(kR), (time_t)now_s() - 20);
    ASSERT_EQ(Ov_Switchboard_Scheduler_Rearm(), kov_ok);
    EXPECT_LE(timer_wait_ms(), 10000u);
    ASSERT_EQ(Ov_Switchboard_RecordStore_TouchRecord(kR), kov_ok);
    ASSERT_EQ(Ov_Switchboard_Scheduler_Rearm(), kov_ok);
    EXPECT_GT(timer_wait_ms(), 28000u);
}

TEST_F(SchedulerTest, AWallClockTimeFiresOnceWhenDue) {
    // Two seconds leave room to store the record before the time comes, and the wait of 5000 ms
    // below is long enough to see it fire. The third trigger has no time at all and must not fire
    // either.
    uint64_t soon = now_s() + 2;
    uint64_t past = now_s() - 60; // before the start: never fires
    ASSERT_EQ(store_text(kR, head(kR) +
                                 scheduler(kR + 1, "mode: 2 time: " + std::to_string(soon) + " " +
                                                       show_event(41)) +
                                 scheduler(kR + 2, "mode: 2 time: " + std::to_string(past) + " " +
                                                       show_event(42)) +
                                 scheduler(kR + 3, "mode: 2 " + show_event(43))),
              kov_ok);
    EXPECT_TRUE(contexts_of(popups()).empty());
    EXPECT_EQ(contexts_of(serve_until_popup(5000)), (std::vector<uint32_t>{41}));
}

TEST_F(SchedulerTest, ADeletionRecomputesAnArmedTimerOnly) {
    ASSERT_EQ(store_text(kR, head(kR) + popup_section(kR + 1)), kov_ok);
    ASSERT_EQ(Ov_Switchboard_RecordStore_DeleteRecord(kR, kMfgcmd), kov_ok);
    EXPECT_FALSE(Ov_Vos_TimerIsActive(Ov_Switchboard_Scheduler_GetTimer()));

    // The timer waits for the earliest trigger of all records: with delays of 20 s and 60 s it
    // stands at 20 s or less. Deleting the first record must move it to the second, which the
    // bound of 50000 ms shows with 10 s to spare.
    ASSERT_EQ(store_text(kR + 10, head(kR + 10) + scheduler(kR + 11, "mode: 1 delay_ms: 20000 " +
                                                                         show_event(1))),
              kov_ok);
    ASSERT_EQ(store_text(kR + 20, head(kR + 20) + scheduler(kR + 21, "mode: 1 delay_ms: 60000 " +
                                                                         show_event(2))),
              kov_ok);
    EXPECT_LE(timer_wait_ms(), 20000u);
    ASSERT_EQ(Ov_Switchboard_RecordStore_DeleteRecord(kR + 10, kMfgcmd), kov_ok);
    EXPECT_GT(timer_wait_ms(), 50000u);
}

using TtlTest = SwitchboardTest;

// A record takes up id to id + 2 here, so callers that step by 10 never overlap. The default
// priority of 3 equals the one the message has when the field is missing.
std::string ttl_record(uint32_t id, uint64_t expiry, uint32_t priority = 3) {
    return head(id) + ttl_config(id + 1, expiry, priority) + popup_section(id + 2);
}

// Expiry is compared first, so in the first case the record with priority 9 goes because it
// expires at t, ahead of t + 1 and t + 5. Priority counts only between equal expiries: 2 goes
// before 5, while the record with priority 0 stays because it expires a second later. A full tie
// removes the first record.
TEST_F(TtlTest, EvictsTheEarliestExpiryThenTheSmallerPriorityThenTheFirst) {
    uint64_t t = now_s() + 1000;
    struct Case {
        const char *name;
        std::vector<std::pair<uint64_t, uint32_t>> records; // expiry, priority
        size_t evicted;
    } cases[] = {
        {"earliest expiry", {{t + 5, 1}, {t, 9}, {t + 1, 0}}, 1},
        {"same second, smaller priority", {{t, 5}, {t, 2}, {t + 1, 0}}, 1},
        {"same second and priority: the first in swbid order", {{t, 4}, {t, 4}}, 0},
    };
    for (const Case &c : cases) {
        // Each case needs a fresh store, because records left from the last case would compete
        // too. gtest already calls SetUp() before the body and TearDown() after it, so both have
        // to bear being run again.
        SetUp();
        for (size_t i = 0; i < c.records.size(); i++) {
            uint32_t id = kR + (uint32_t)i * 10;
            ASSERT_EQ(store_text(id, ttl_record(id, c.records[i].first, c.records[i].second)),
                      kov_ok)
                << c.name;
        }
        // Without an expiry a record never competes.
        ASSERT_EQ(store_text(kR + 900, head(kR + 900) + "configurations { swbid: " + hex(kR + 901) +
                                           " ttl { kind: 1 priority: 0 } }"),
                  kov_ok);
        // The record at kR + 900 has priority 0 but no expiry; it would be a likely choice if
        // records without an expiry took part.
        ASSERT_EQ(Ov_Switchboard_Ttl_EvictOldest(), kov_ok) << c.name;
        for (size_t i = 0; i < c.records.size(); i++) {
            EXPECT_EQ(loaded(kR + (uint32_t)i * 10), i != c.evicted) << c.name << " record " << i;
        }
        EXPECT_TRUE(loaded(kR + 900)) << c.name;
        TearDown();
    }
}

TEST_F(TtlTest, TheSweepRemovesEveryExpiredRecord) {
    // Stored while they lived, then rewritten in place with a past expiry of the same length.
    uint64_t future = now_s() + 500, past = now_s() - 500;
    for (uint32_t i = 0; i < 8; i++) {
        uint32_t id = kR + i * 10;
        ASSERT_EQ(store_text(id, ttl_record(id, future)), kov_ok);
        ASSERT_TRUE(ovtest::write_file(record_host_path(id), protoc_encode(ttl_record(id, past))));
    }
    ASSERT_EQ(store_text(kR + 800, ttl_record(kR + 800, future)), kov_ok);
    ASSERT_EQ(store_text(kR + 900, head(kR + 900) + "configurations { swbid: " + hex(kR + 901) +
                                       " ttl { kind: 1 } }"),
              kov_ok);
    bool removed = false;
    // One call has to remove all eight expired records, not just the first it meets, and leave
    // both the unexpired one and the one without an expiry.
    EXPECT_EQ(Ov_Switchboard_Ttl_RemoveExpired(&removed), kov_ok);
    EXPECT_TRUE(removed);
    for (uint32_t i = 0; i < 8; i++) EXPECT_FALSE(loaded(kR + i * 10)) << i;
    EXPECT_TRUE(loaded(kR + 800));
    EXPECT_TRUE(loaded(kR + 900));
    // removed is still true from the first sweep, so reading false afterwards shows that the sweep
    // also writes the flag when it finds nothing to remove.
    EXPECT_EQ(Ov_Switchboard_Ttl_RemoveExpired(&removed), kov_ok);
    EXPECT_FALSE(removed);
}

} // namespace
