// Message queues and channels: ring limits, waits, payloads, names, access by process, channels.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "vos/ov_vos_queue.h"
#include "vos_test_support.h"

using namespace vostest;

namespace {

using Clock = std::chrono::steady_clock;

// Messages are sent through queues and channels and taken back with receive(), which gathers the
// status and all outputs of one call in a Received. The tests run as a system process; run_as
// switches to an app for a few calls, whose results are carried out in captured locals and checked
// afterwards. The queue table is shared by the whole program and one test fills all 33 entries, so
// each test has to delete the queues it makes. Channel closes are counted in two globals that the
// fixture resets.
struct Received {
    eOvStatus status;
    int16_t type = 0, subtype = 0;
    uint32_t value = 0, length = 0;
    uint8_t payload[256] = {};
};

// buffer_length is only what the call is told, so a test can claim a buffer shorter than the real
// 256 bytes; it must not claim more. The payload starts zeroed, which lets a test see whether
// bytes past the message were written.
Received receive(uint32_t queue, int32_t timeout, uint32_t buffer_length = 256) {
    Received r;
    r.status = Ov_Vos_MsgQueueReceive(queue, timeout, &r.type, &r.subtype, &r.value, r.payload,
                                      buffer_length, &r.length);
    return r;
}

// Each test names its queues apart, so a test program run as a whole does not mix them up.
std::string unique_name(const char *stem) {
    static int counter = 0;
    return std::string(stem) + std::to_string(counter++);
}

uint32_t on_close_calls = 0;
void *on_close_data = nullptr;
// Close callback for the channels. It keeps the last user data, so a test can check that its own
// pointer came back, and a count that shows a callback run twice.
uint32_t count_close(void *user_data) {
    on_close_calls++;
    on_close_data = user_data;
    return kov_ok;
}

class VosQueue : public ::testing::Test {
  protected:
    void SetUp() override {
        vos_up();
        on_close_calls = 0;
        on_close_data = nullptr;
    }
};

} // namespace

TEST_F(VosQueue, FullQueueRefusesAndEmptyPollGives257) {
    int32_t queue = Ov_Vos_MsgQueueCreate(unique_name("full").c_str(), 20, 8);
    ASSERT_GT(queue, 0);
    // Starting at -1 makes an output that was never written stand out from a real 0.
    int32_t free_a = -1, free_b = -1;
    Ov_Vos_MsgQueueGetSpace(queue, &free_a, &free_b);
    EXPECT_EQ(free_a, 20);
    for (int i = 0; i < 20; i++)
        ASSERT_EQ(Ov_Vos_MsgQueueSend(queue, 1, (int16_t)i, 0, 0, 0), kov_ok);
    Ov_Vos_MsgQueueGetSpace(queue, &free_a, &free_b);
    EXPECT_EQ(free_a, 0);
    EXPECT_EQ(free_b, 0);
    EXPECT_EQ(Ov_Vos_MsgQueueSend(queue, 1, 20, 0, 0, 0), kov_queue_full);
    // Taking message 0 frees one entry, which message 21 then fills, so the ring is full again and
    // its write position has wrapped.
    EXPECT_EQ(receive(queue, 0).subtype, 0);
    EXPECT_EQ(Ov_Vos_MsgQueueSend(queue, 1, 21, 0, 0, 0), kov_ok);
    Ov_Vos_MsgQueueGetSpace(queue, &free_a, &free_b);
    EXPECT_EQ(free_a, 0);
    // First in, first out across the ring's wrap; the refused message never arrives.
    for (int16_t expected = 1; expected <= 21; expected++) {
        // Message 20 was refused while the ring was full, so the order is 1 to 19 and then 21.
        if (expected == 20) continue;
        Received r = receive(queue, 0);
        EXPECT_EQ(r.status, kov_ok);
        EXPECT_EQ(r.subtype, expected);
    }
    EXPECT_EQ(receive(queue, 0).status, kov_queue_empty);
    EXPECT_EQ(Ov_Vos_MsgQueueDelete(queue), kov_ok);
}

TEST_F(VosQueue, TimedReceiveFollowsThe5msRuleAndWakesOnAMessage) {
    int32_t queue = Ov_Vos_MsgQueueCreate(unique_name("timed").c_str(), 4, 4);
    for (int32_t timeout : {1, 30}) {
        auto start = Clock::now();
        EXPECT_EQ(receive(queue, timeout).status, kov_timeout) << timeout;
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        // A timeout of 1 has to last at least 5 ms, because short waits are raised to that. For 30
        // the bound is 25, which leaves room for timer inaccuracy.
        EXPECT_GE(took.count(), timeout < 5 ? 5 : timeout - 5) << timeout;
    }
    std::thread sender([&] {
        Ov_Vos_ThreadSleep(20);
        Ov_Vos_MsgQueueSend(queue, 7, 8, 9, "ab", 2);
    });
    // The sender sleeps 20 ms so that this receive is normally already waiting. The long timeout
    // turns a lost wake-up into a failed test instead of a hang.
    Received r = receive(queue, 10000);
    sender.join();
    EXPECT_EQ(r.status, kov_ok);
    EXPECT_EQ(r.type, 7);
    EXPECT_EQ(r.value, 9u);
    EXPECT_EQ(std::string((char *)r.payload, r.length), "ab");
    Ov_Vos_MsgQueueDelete(queue);
}

TEST_F(VosQueue, PayloadLengthsAndBufferSizes) {
    int32_t queue = Ov_Vos_MsgQueueCreate(unique_name("payload").c_str(), 4, 10);
    EXPECT_EQ(Ov_Vos_MsgQueueGetMaxPayload(queue), 10u);
    uint8_t data[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_EQ(Ov_Vos_MsgQueueSend(queue, 1, 0, 0, data, 11), kov_invalid_param);
    EXPECT_EQ(Ov_Vos_MsgQueueSend(queue, 1, 1, 0, data, 10), kov_ok);
    EXPECT_EQ(Ov_Vos_MsgQueueSend(queue, 1, 2, 0, data, 0), kov_ok); // pointer, length 0

    // Too short a buffer leaves the message for the next receive.
    Received r = receive(queue, 0, 9);
    // Nine bytes cannot take the ten-byte message. It is neither cut short nor dropped, so the
    // next receive still returns subtype 1.
    EXPECT_EQ(r.status, kov_fail);
    r = receive(queue, 0, 200);
    ASSERT_EQ(r.status, kov_ok);
    EXPECT_EQ(r.subtype, 1);
    EXPECT_EQ(r.length, 10u);
    EXPECT_EQ(memcmp(r.payload, data, 10), 0);
    EXPECT_EQ(r.payload[10], 0); // nothing beyond the stored bytes
    // A buffer length of 0 is enough here because the waiting message has no payload.
    r = receive(queue, 0, 0);
    EXPECT_EQ(r.status, kov_ok);
    EXPECT_EQ(r.subtype, 2);
    EXPECT_EQ(r.length, 0u);

    int16_t t, s;
    uint32_t v;
    // The null buffer is what is refused. Handle 0 gives a different code for each direction:
    // kov_fail on receive, kov_invalid_param on send.
    EXPECT_EQ(Ov_Vos_MsgQueueReceive(queue, 0, &t, &s, &v, nullptr, 0, nullptr), kov_invalid_param);
    EXPECT_EQ(Ov_Vos_MsgQueueReceive(0, 0, &t, &s, &v, data, 0, nullptr), kov_fail);
    EXPECT_EQ(Ov_Vos_MsgQueueSend(0, 1, 0, 0, nullptr, 0), kov_invalid_param);
    Ov_Vos_MsgQueueDelete(queue);

    // The largest payload an entry can hold, and what it cannot.
    int32_t largest = Ov_Vos_MsgQueueCreate(unique_name("largest").c_str(), 2, 243);
    ASSERT_GT(largest, 0);
    uint8_t big[243];
    memset(big, 0x5A, sizeof big);
    EXPECT_EQ(Ov_Vos_MsgQueueSend(largest, 1, 0, 0, big, 243), kov_ok);
    // Both entries are filled to the limit, so a payload running over its entry would damage its
    // neighbour; the first message is then compared byte for byte.
    EXPECT_EQ(Ov_Vos_MsgQueueSend(largest, 1, 0, 0, big, 243), kov_ok);
    r = receive(largest, 0);
    EXPECT_EQ(r.length, 243u);
    EXPECT_EQ(memcmp(r.payload, big, 243), 0);
    Ov_Vos_MsgQueueDelete(largest);
    // One byte over the 243 limit and a depth of 0 both give -3, the same code as a name that is
    // too long or a full list.
    EXPECT_EQ(Ov_Vos_MsgQueueCreate("toolarge", 2, 244), -3);
    EXPECT_EQ(Ov_Vos_MsgQueueCreate("nodepth", 0, 8), -3);
}

TEST_F(VosQueue, NamesUpTo15CharactersAndFirstOfTwoEqualNamesWins) {
    int32_t fifteen = Ov_Vos_MsgQueueCreate("fifteen_chars_q", 2, 4);
    ASSERT_GT(fifteen, 0);
    EXPECT_EQ(Ov_Vos_MsgQueueFindByName("fifteen_chars_q"), (uint32_t)fifteen);
    // A lookup compares the whole name, so a prefix of an existing name finds nothing.
    EXPECT_EQ(Ov_Vos_MsgQueueFindByName("fifteen_chars"), kOvVosQueueNone);
    EXPECT_EQ(Ov_Vos_MsgQueueCreate("sixteen_chars_qq", 2, 4), -3);
    EXPECT_EQ(Ov_Vos_MsgQueueFindByName("sixteen_chars_qq"), kOvVosQueueNone);

    int32_t second = Ov_Vos_MsgQueueCreate("fifteen_chars_q", 2, 4);
    ASSERT_GT(second, 0);
    EXPECT_EQ(Ov_Vos_MsgQueueFindByName("fifteen_chars_q"), (uint32_t)fifteen);
    // A channel to the second queue reaches the first, which holds the name first.
    int32_t channel = Ov_Vos_MsgChannelOpen(second, 60, count_close, nullptr);
    ASSERT_GT(channel, 0);
    // The message arrives in the first queue because the channel finds its target by name, not by
    // the handle it was opened with. Code that opens channels therefore needs queue names that are
    // unique.
    EXPECT_EQ(Ov_Vos_MsgChannelSend(channel, 60, 1, 0, nullptr, 0), kov_ok);
    EXPECT_EQ(receive(fifteen, 0).status, kov_ok);
    EXPECT_EQ(receive(second, 0).status, kov_queue_empty);
    Ov_Vos_MsgChannelClose(channel);
    Ov_Vos_MsgQueueDelete(fifteen);
    // The later queue was hidden, not lost: once the first holder is deleted, the same name leads
    // to it.
    EXPECT_EQ(Ov_Vos_MsgQueueFindByName("fifteen_chars_q"), (uint32_t)second);
    Ov_Vos_MsgQueueDelete(second);
    EXPECT_EQ(Ov_Vos_MsgQueueFindByName("fifteen_chars_q"), kOvVosQueueNone);
}

TEST_F(VosQueue, TheQueueListHolds33AndARefusedNameLeavesNoTrace) {
    int32_t queues[kOvVosQueueListSize];
    int made = 0;
    for (; made < kOvVosQueueListSize; made++) {
        queues[made] = Ov_Vos_MsgQueueCreate(unique_name("many").c_str(), 1, 0);
        if (queues[made] <= 0) break;
    }
    // A queue left behind by an earlier test would make this count fall short, so a failure here
    // may have its cause in another test.
    EXPECT_EQ(made, kOvVosQueueListSize); // the test program holds no other queue now
    EXPECT_EQ(Ov_Vos_MsgQueueCreate("one_too_many", 1, 0), -3);
    for (int i = 0; i < made; i++) EXPECT_EQ(Ov_Vos_MsgQueueDelete(queues[i]), kov_ok);
    // Every entry came back.
    for (int i = 0; i < kOvVosQueueListSize; i++) {
        // Filling the list a second time shows that deleting returned every entry and that the
        // refused 34th creation kept none.
        queues[i] = Ov_Vos_MsgQueueCreate(unique_name("again").c_str(), 1, 0);
        EXPECT_GT(queues[i], 0);
    }
    for (int32_t queue : queues) Ov_Vos_MsgQueueDelete(queue);
}

TEST_F(VosQueue, AnAppOwnsOneQueueThatOtherAppsMayNotUse) {
    int32_t app_queue = 0, second = 0;
    std::string name = unique_name("appq");
    run_as(9, [&] {
        app_queue = Ov_Vos_MsgQueueCreate(name.c_str(), 4, 4);
        second = Ov_Vos_MsgQueueCreate(unique_name("appq").c_str(), 4, 4);
    });
    ASSERT_GT(app_queue, 0);
    // -2 tells that the app has used up its quota of one queue, as opposed to the -3 for bad
    // arguments or a full list.
    EXPECT_EQ(second, -2);
    // The owner 9 and process 120 may use the queue, while another app, 10, may not.
    EXPECT_FALSE(Ov_Vos_MsgQueueCanAccess(app_queue, 10));
    EXPECT_TRUE(Ov_Vos_MsgQueueCanAccess(app_queue, 9));
    EXPECT_TRUE(Ov_Vos_MsgQueueCanAccess(app_queue, 120));

    // A system queue is shared with every process, but apps open no channels to it.
    int32_t system_queue = Ov_Vos_MsgQueueCreate(unique_name("sysq").c_str(), 4, 4);
    // Each result starts with the opposite of what is expected, so a call that never ran cannot
    // pass as correct.
    eOvStatus foreign_send = kov_ok, own_send = kov_fail, shared_send = kov_fail;
    int32_t foreign_channel = 0, shared_channel = 0;
    run_as(10, [&] {
        foreign_send = Ov_Vos_MsgQueueSend(app_queue, 1, 0, 0, nullptr, 0);
        foreign_channel = Ov_Vos_MsgChannelOpen(app_queue, 60, count_close, nullptr);
        shared_send = Ov_Vos_MsgQueueSend(system_queue, 1, 0, 0, nullptr, 0);
        shared_channel = Ov_Vos_MsgChannelOpen(system_queue, 60, count_close, nullptr);
    });
    run_as(9, [&] { own_send = Ov_Vos_MsgQueueSend(app_queue, 1, 0, 0, nullptr, 0); });
    EXPECT_EQ(foreign_send, kov_invalid_param);
    EXPECT_EQ(foreign_channel, -6);
    EXPECT_EQ(shared_send, kov_ok);
    // Sending to the shared queue works for app 10, yet opening a channel to it fails with the
    // same -6 as for a foreign queue. Being allowed to send does not imply being allowed to open.
    EXPECT_EQ(shared_channel, -6);
    EXPECT_EQ(own_send, kov_ok);
    // The system reaches the app's queue too.
    EXPECT_EQ(Ov_Vos_MsgQueueSend(app_queue, 1, 0, 0, nullptr, 0), kov_ok);

    run_as(9, [&] { Ov_Vos_MsgQueueDelete(app_queue); });
    Ov_Vos_MsgQueueDelete(system_queue);
}

TEST(VosQueueDeath, AReceiveOnAForeignAppsQueueIsFatal) {
    // The threadsafe style starts the test program afresh for the child instead of only forking,
    // which matters because run_as uses threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The whole set-up stands inside the statement since it runs in the child process, so the
    // parent's tables never see this queue. A foreign receive ends the process, whereas a foreign
    // send only returns an error.
    EXPECT_DEATH(
        {
            vos_up();
            int32_t queue = 0;
            run_as(11, [&] { queue = Ov_Vos_MsgQueueCreate("mine", 2, 4); });
            run_as(12, [&] { receive(queue, 0); });
        },
        "");
}

TEST_F(VosQueue, ChannelsSendByClassAndCloseOnce) {
    int32_t queue = Ov_Vos_MsgQueueCreate(unique_name("chan").c_str(), 4, 8);
    int marker = 0;
    int32_t channel = Ov_Vos_MsgChannelOpen(queue, kov_msg_location, count_close, &marker);
    ASSERT_GT(channel, 0);
    EXPECT_TRUE(Ov_Vos_MsgChannelIsValid(channel, kov_msg_location));
    EXPECT_FALSE(Ov_Vos_MsgChannelIsValid(channel, kov_msg_battery));
    EXPECT_EQ(Ov_Vos_MsgChannelGetQueue(channel, kov_msg_location), (uint32_t)queue);
    // The class given must be the one the channel was opened with. The refused message is not
    // queued either: the next receive gets subtype 3.
    EXPECT_EQ(Ov_Vos_MsgChannelSend(channel, kov_msg_battery, 0, 0, nullptr, 0),
              kov_invalid_handle);
    EXPECT_EQ(Ov_Vos_MsgChannelSend(channel, kov_msg_location, 3, 4, "xyz", 3), kov_ok);
    Received r = receive(queue, 0);
    EXPECT_EQ(r.type, kov_msg_location);
    EXPECT_EQ(r.subtype, 3);
    EXPECT_EQ(r.length, 3u);

    // Only the owner or a system process closes it.
    int32_t app_queue = 0, app_channel = 0;
    eOvStatus foreign_close = kov_ok;
    run_as(13, [&] {
        app_queue = Ov_Vos_MsgQueueCreate(unique_name("chan13").c_str(), 4, 8);
        app_channel = Ov_Vos_MsgChannelOpen(app_queue, 60, count_close, nullptr);
    });
    // App 14 holds the right handle value but does not own the channel. It gets the same code as
    // for a handle that does not exist, and the channel stays open.
    run_as(14, [&] { foreign_close = Ov_Vos_MsgChannelClose(app_channel); });
    EXPECT_EQ(foreign_close, kov_invalid_handle);
    EXPECT_FALSE(Ov_Vos_MsgChannelIsValidForApp(app_channel, 60, 14));
    EXPECT_TRUE(Ov_Vos_MsgChannelIsValidForApp(app_channel, 60, 13));

    EXPECT_EQ(Ov_Vos_MsgChannelClose(channel), kov_ok);
    EXPECT_EQ(on_close_calls, 1u);
    EXPECT_EQ(on_close_data, &marker);
    // The first close made the handle stale, so the second is refused before the callback and the
    // count stays at 1.
    EXPECT_EQ(Ov_Vos_MsgChannelClose(channel), kov_invalid_handle);
    EXPECT_EQ(on_close_calls, 1u);
    EXPECT_FALSE(Ov_Vos_MsgChannelIsValid(channel, kov_msg_location));
    EXPECT_EQ(Ov_Vos_MsgChannelGetQueue(channel, kov_msg_location), 0u);

    // The test itself runs as a system process, which is why it may close a channel that app 13
    // opened.
    EXPECT_EQ(Ov_Vos_MsgChannelClose(app_channel), kov_ok);
    Ov_Vos_MsgQueueDelete(queue);
    run_as(13, [&] { Ov_Vos_MsgQueueDelete(app_queue); });
}

// Receivers blocked on a queue when it is deleted wake with 7 before its memory goes back
// (under ASan a wait on the freed record would be reported).
TEST_F(VosQueue, DeletingAQueueWakesItsWaitingReceivers) {
    int32_t queue = Ov_Vos_MsgQueueCreate(unique_name("waited").c_str(), 4, 8);
    // The record is fetched directly because the number of waiting receivers is read from its own
    // field. The pointer must not be used once the queue is deleted.
    sOvVosMsgQueue *record = (sOvVosMsgQueue *)Ov_Handle_GetResource(
        Ov_Vos_MsgQueueTable(), (tOvHandle)queue, kOvAppIdSystem, kOvVosQueueHandleType);
    ASSERT_NE(record, nullptr);
    Received forever, timed;
    std::thread first([&] { forever = receive(queue, (int32_t)kOvVosWaitForever); });
    std::thread second([&] { timed = receive(queue, 600000); });
    // Wait until both threads are counted as receivers. Deleting earlier could beat them to the
    // queue, and the test would then check a stale handle instead of a wake-up.
    for (uint16_t inside = 0; inside < 2;) {
        Ov_Vos_ThreadSleep(5);
        pthread_mutex_lock(&record->mutex);
        inside = record->receivers;
        pthread_mutex_unlock(&record->mutex);
    }
    EXPECT_EQ(Ov_Vos_MsgQueueDelete(queue), kov_ok);
    first.join();
    second.join();
    EXPECT_EQ(forever.status, kov_invalid_handle);
    // The timed receiver asked for ten minutes, so its return comes from the deletion and not from
    // its timeout.
    EXPECT_EQ(timed.status, kov_invalid_handle);
}

TEST_F(VosQueue, DeletingAQueueClosesItsChannelsAndItsNameCanBeReused) {
    std::string name = unique_name("gone");
    int32_t queue = Ov_Vos_MsgQueueCreate(name.c_str(), 4, 8);
    int32_t channel = Ov_Vos_MsgChannelOpen(queue, 60, count_close, nullptr);
    ASSERT_GT(channel, 0);
    EXPECT_EQ(Ov_Vos_MsgQueueDelete(queue), kov_ok);
    // Deleting the queue closed the channel and ran its callback, although nobody called close.
    EXPECT_EQ(on_close_calls, 1u);
    EXPECT_FALSE(Ov_Vos_MsgChannelIsValid(channel, 60));

    // A new queue of the same name gets nothing through the old channel or the old handle.
    int32_t reborn = Ov_Vos_MsgQueueCreate(name.c_str(), 4, 8);
    ASSERT_GT(reborn, 0);
    // The new handle must differ even if the queue lands in the same slot, or holders of the old
    // one would reach the new queue unnoticed.
    EXPECT_NE(reborn, queue);
    EXPECT_EQ(Ov_Vos_MsgQueueFindByName(name.c_str()), (uint32_t)reborn);
    EXPECT_EQ(Ov_Vos_MsgChannelSend(channel, 60, 0, 0, nullptr, 0), kov_invalid_handle);
    EXPECT_EQ(Ov_Vos_MsgQueueSend(queue, 1, 0, 0, nullptr, 0), kov_invalid_param);
    EXPECT_EQ(receive(reborn, 0).status, kov_queue_empty);
    Ov_Vos_MsgQueueDelete(reborn);
    EXPECT_EQ(on_close_calls, 1u);
}
