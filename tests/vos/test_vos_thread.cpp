// Virtual-OS threads: process ids, the 30-slot table, look-up by name and thread state.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "vos/ov_service_thread_private.h"
#include "vos/ov_vos_semaphore.h"
#include "vos/ov_vos_thread.h"
#include "vos_test_support.h"

using namespace vostest;

namespace {

// A thread that reports what it sees and then waits until the test lets it go.
struct Held {
    sOvVosSemaphore started;
    sOvVosSemaphore release;
    // Written by the held thread and read by the test thread, hence atomic.
    std::atomic<uint32_t> process_id{0};
    std::atomic<uint32_t> handle{0};
};

// The ids are stored before "started" is given, so whoever has taken "started" can read both. The
// thread then keeps its slot until "release" is given.
void held_entry(void *raw) {
    Held *held = (Held *)raw;
    held->process_id = Ov_Vos_ProcessGetCurrentId();
    held->handle = Ov_Vos_ThreadGetCurrent();
    Ov_Vos_SemaphoreGive(&held->started);
    Ov_Vos_SemaphoreTake(&held->release, kOvVosWaitForever);
}

// Only for a record that no thread uses: either its thread has ended or its creation was refused.
void free_held(Held *held) {
    Ov_Vos_SemaphoreDelete(&held->started);
    Ov_Vos_SemaphoreDelete(&held->release);
    delete held;
}

// Lets a started thread go and frees its record once the thread has ended.
void finish(Held *held) {
    Ov_Vos_SemaphoreGive(&held->release);
    // The thread waits on a semaphore inside the record, so the record may go only after the
    // thread has ended. If it does not end, the assertion returns here and the record is kept
    // rather than pulled from under it.
    ASSERT_TRUE(wait_ended(held->handle));
    free_held(held);
}

// Owns the records of running threads. The destructor ends them even when a failed assertion
// leaves the test early, so their slots do not stay taken for later tests.
struct HeldThreads {
    std::vector<Held *> held;
    ~HeldThreads() {
        for (Held *h : held) finish(h);
    }
    // Keeps a thread that has been created, once it has started.
    void add(Held *h) {
        // On failure this returns from add alone, before the record is listed, and the test itself
        // goes on.
        ASSERT_EQ(Ov_Vos_SemaphoreTake(&h->started, 10000), kov_ok);
        held.push_back(h);
    }
};

Held *new_held() {
    Held *held = new Held;
    // Both semaphores start at 0, so each take blocks until the matching give.
    Ov_Vos_SemaphoreCreate(&held->started, "started", 0);
    Ov_Vos_SemaphoreCreate(&held->release, "release", 0);
    return held;
}

} // namespace

TEST(VosThread, ThreadsReportTheirProcessIdAndOtherThreadsTheDefault) {
    // The test's own thread was not made by the VOS.
    EXPECT_EQ(Ov_Vos_ProcessGetCurrentId(), kOvAppIdSystem);
    EXPECT_EQ(Ov_Vos_ThreadGetCurrent(), 0u);
    uint32_t seen_app = 0, seen_system = 0, seen_handle = 0;
    run_as(5, [&] {
        seen_app = Ov_Vos_ProcessGetCurrentId();
        seen_handle = Ov_Vos_ThreadGetCurrent();
    });
    run_as(kOvAppIdSystem + 3, [&] { seen_system = Ov_Vos_ProcessGetCurrentId(); });
    EXPECT_EQ(seen_app, 5u);
    EXPECT_NE(seen_handle, 0u);
    EXPECT_EQ(seen_system, kOvAppIdSystem + 3);

    // The default applies to threads the VOS did not make, such as this one. It is put back below
    // because other tests expect kOvAppIdSystem.
    Ov_Vos_ProcessSetDefaultId(40);
    EXPECT_EQ(Ov_Vos_ProcessGetCurrentId(), 40u);
    Ov_Vos_ProcessSetDefaultId(kOvAppIdSystem);
}

TEST(VosThread, ThirtySlotsThenRefusalUntilOneEnds) {
    HeldThreads threads;
    static const sOvVosThreadDesc desc = {0, "holder", held_entry, 0, 0, 7, 1};
    eOvStatus status = kov_ok;
    int created = 0;
    // Allows at most 31 creations, one more than the table holds, so the loop ends even if no
    // creation is refused.
    while (created <= 30) {
        Held *held = new_held();
        status = Ov_Vos_ThreadCreate(&desc, held, nullptr);
        if (status != kov_ok) {
            // A refused record has no thread behind it. It must be freed directly, as finish would
            // wait for a thread to end.
            free_held(held);
            break;
        }
        threads.add(held);
        created++;
    }
    EXPECT_EQ(status, kov_no_mem);
    // An upper bound, not an equality: slots held by threads from outside this test lower the
    // number it can create.
    EXPECT_LE(created, 30);
    for (Held *held : threads.held) EXPECT_EQ(held->process_id, 7u);

    // One thread ends; its slot is taken by the next creation, and then the table is full again.
    finish(threads.held.front());
    // finish has freed this record, so it must leave the list before the destructor walks it.
    threads.held.erase(threads.held.begin());
    Held *again = new_held();
    ASSERT_EQ(Ov_Vos_ThreadCreate(&desc, again, nullptr), kov_ok);
    threads.add(again);
    Held *one_more = new_held();
    status = Ov_Vos_ThreadCreate(&desc, one_more, nullptr);
    // The record is cleaned up in the way that fits the outcome before the status is checked, so a
    // wrong success still leaves no thread behind.
    if (status == kov_ok) {
        threads.add(one_more);
    } else {
        free_held(one_more);
    }
    EXPECT_EQ(status, kov_no_mem);
}

TEST(VosThread, FindByNameComparesWholeNamesOfLongNames) {
    HeldThreads threads;
    // Both names begin with the same 11 characters, "SimControlS", so a comparison of the stored
    // short names could not tell the two threads apart.
    static const sOvVosThreadDesc server = {0, "SimControlServer", held_entry, 0, 0, 112, 1};
    static const sOvVosThreadDesc notify = {
        0, "SimControlServerNotification", held_entry, 0, 0, 112, 1};
    Held *a = new_held();
    Held *b = new_held();
    uint32_t server_handle = 0, notify_handle = 0;
    ASSERT_EQ(Ov_Vos_ThreadCreate(&server, a, &server_handle), kov_ok);
    ASSERT_EQ(Ov_Vos_ThreadCreate(&notify, b, &notify_handle), kov_ok);
    threads.add(a);
    threads.add(b);

    struct Case {
        const char *name;
        eOvStatus status;
        uint32_t handle;
    } cases[] = {
        {"SimControlServerNotification", kov_ok, notify_handle},
        {"SimControlServer", kov_ok, server_handle},
        {"SimControlS", kov_no_thread, 0}, // the stored 11 characters are not a name
        {"SimControlServerX", kov_no_thread, 0},
        {"nosuchthread", kov_no_thread, 0},
    };
    for (const Case &c : cases) {
        uint32_t handle = 0;
        EXPECT_EQ(Ov_Vos_ThreadFindByName(c.name, &handle), c.status) << c.name;
        // The handle is compared only on success; for a failed look-up the test makes no demand on
        // it.
        if (c.status == kov_ok) {
            EXPECT_EQ(handle, c.handle) << c.name;
        }
    }
}

TEST(VosThread, RunningAndEndedFollowTheSlot) {
    Held *held = new_held();
    static const sOvVosThreadDesc desc = {0, "state", held_entry, 0, 0, 112, 1};
    uint32_t handle = 0;
    ASSERT_EQ(Ov_Vos_ThreadCreate(&desc, held, &handle), kov_ok);
    ASSERT_EQ(Ov_Vos_SemaphoreTake(&held->started, 10000), kov_ok);
    EXPECT_EQ(held->handle, handle);

    // Both start with the opposite of the expected answer, so a call that reports kov_ok without
    // writing would be caught.
    uint8_t running = 0, ended = 1;
    EXPECT_EQ(Ov_Vos_ThreadIsRunning(handle, &running), kov_ok);
    EXPECT_EQ(Ov_Vos_ThreadHasEnded(handle, &ended), kov_ok);
    EXPECT_EQ(running, 1);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(Ov_Vos_ThreadIsRunning(handle, nullptr), kov_invalid_param);

    finish(held);
    // The handle of an ended thread is still recognised and answers "not running", while a handle
    // that was never given out yields kov_no_thread.
    EXPECT_EQ(Ov_Vos_ThreadIsRunning(handle, &running), kov_ok);
    EXPECT_EQ(running, 0);

    uint32_t never = 0x1234;
    EXPECT_EQ(Ov_Vos_ThreadIsRunning(never, &running), kov_no_thread);
    EXPECT_EQ(Ov_Vos_ThreadHasEnded(never, &ended), kov_no_thread);
}

TEST(VosThread, SleepWaitsItsTimeAndJobsRunOnTheCaller) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Ov_Vos_ThreadSleep(20), kov_ok);
    // Compared as full clock durations without rounding: the sleep may last longer than 20 ms but
    // not shorter.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));

    int runs = 0;
    // The counter is a plain int, read without any waiting, because the job has finished on this
    // thread when the call returns. A null job also reports true and runs nothing.
    EXPECT_TRUE(Ov_ServiceThread_Run([](void *arg) { ++*(int *)arg; }, &runs));
    EXPECT_TRUE(Ov_ServiceThread_Run(nullptr, nullptr));
    EXPECT_EQ(runs, 1);

    // Starting values that are neither empty nor 0 show that the call overwrites both. A thread
    // not made by the VOS gets an empty name, not an error.
    const char *name = "x";
    uint32_t length = 9;
    EXPECT_EQ(Ov_Vos_ThreadGetCurrentName(&name, &length), kov_ok);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(length, 0u);
}
