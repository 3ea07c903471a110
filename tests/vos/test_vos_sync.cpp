// Mutexes, semaphores and event flags, and the 5 ms rule of timed waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <thread>

#include "vos/ov_vos_flags.h"
#include "vos/ov_vos_mutex.h"
#include "vos/ov_vos_semaphore.h"

namespace {

using Clock = std::chrono::steady_clock;

// The cast cuts off fractions, so a wait of 4.9 ms counts as 4. That is why the 5 ms checks
// compare with 4.
int64_t elapsed_ms(Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// Whether another thread can take the mutex at once.
bool free_for_others(sOvVosMutex *mutex) {
    eOvStatus status = kov_fail;
    std::thread other([&] {
        // Timeout 0 makes this a try that does not wait. It has to run on another thread, because
        // the mutex is recursive and its holder would get it again.
        status = Ov_Vos_MutexLock(mutex, 0);
        // Gives the mutex back on the thread that took it, so a successful probe leaves it as it
        // was found.
        if (status == kov_ok) Ov_Vos_MutexUnlock(mutex);
    });
    other.join();
    return status == kov_ok;
}

// Waits until the group has that many waiters (read under the group's own lock).
void wait_for_waiters(sOvVosFlags *group, int count) {
    // Walks the waiter list afresh each round and drops the lock in between, so that new waiters
    // can enter. There is no time limit: it returns only once the list is long enough.
    for (;;) {
        pthread_mutex_lock(&group->mutex);
        int n = 0;
        for (auto *w = group->first_waiter; w; w = w->next) n++;
        pthread_mutex_unlock(&group->mutex);
        if (n >= count) return;
        std::this_thread::yield();
    }
}

} // namespace

TEST(VosMutex, RecursiveDepthReleaseAllAndRelock) {
    sOvVosMutex mutex;
    ASSERT_EQ(Ov_Vos_MutexCreate(&mutex, "a mutex with a long name"), kov_ok);
    // The stored name is cut to its first 19 characters.
    EXPECT_STREQ(mutex.name, "a mutex with a long");
    for (int i = 0; i < 3; i++) ASSERT_EQ(Ov_Vos_MutexLock(&mutex, kOvVosWaitForever), kov_ok);
    EXPECT_EQ(mutex.depth, 3);
    Ov_Vos_MutexUnlock(&mutex);
    Ov_Vos_MutexUnlock(&mutex);
    // Three locks less two unlocks leave a depth of 1, so the mutex is still held.
    EXPECT_FALSE(free_for_others(&mutex));
    Ov_Vos_MutexUnlock(&mutex);
    EXPECT_TRUE(free_for_others(&mutex));

    for (int i = 0; i < 3; i++) Ov_Vos_MutexLock(&mutex, kOvVosWaitForever);
    // Returns the depth it gave up. A caller keeps that number and passes it to the relock, which
    // restores the same nesting in one call.
    EXPECT_EQ(Ov_Vos_MutexReleaseAll(&mutex), 3);
    EXPECT_TRUE(free_for_others(&mutex));
    EXPECT_EQ(Ov_Vos_MutexRelock(&mutex, kOvVosWaitForever, 3), kov_ok);
    EXPECT_EQ(mutex.depth, 3);
    EXPECT_FALSE(free_for_others(&mutex));
    EXPECT_EQ(Ov_Vos_MutexReleaseAll(&mutex), 3);
    EXPECT_EQ(Ov_Vos_MutexReleaseAll(nullptr), 0);
    Ov_Vos_MutexDelete(&mutex);
}

TEST(VosMutex, TimedLockOnAHeldMutexTimesOutAfterAtLeast5ms) {
    sOvVosMutex mutex;
    Ov_Vos_MutexCreate(&mutex, "held");
    Ov_Vos_MutexLock(&mutex, kOvVosWaitForever);
    // One timeout lies below the 5 ms minimum and one above it.
    for (uint32_t timeout : {1u, 20u}) {
        eOvStatus status = kov_ok;
        int64_t took = 0;
        std::thread other([&] {
            auto start = Clock::now();
            status = Ov_Vos_MutexLock(&mutex, timeout);
            took = elapsed_ms(start);
        });
        other.join();
        EXPECT_EQ(status, kov_timeout) << timeout;
        // For timeout 1 the measured wait must reach 4 ms, since short waits are stretched to 5.
        // For 20 the bound is 20 - 5 = 15.
        EXPECT_GE(took, timeout < 5 ? 4 : (int64_t)timeout - 5) << timeout;
    }
    Ov_Vos_MutexUnlock(&mutex);
    Ov_Vos_MutexDelete(&mutex);
}

TEST(VosMutexDeath, UnlockingAMutexThatIsNotHeldIsFatal) {
    // This style starts the test program afresh for the death check instead of only forking, which
    // matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The mutex is made inside the statement, so it exists only in the dying process. The empty
    // pattern accepts whatever is printed; only the death counts.
    EXPECT_DEATH(
        {
            sOvVosMutex mutex;
            Ov_Vos_MutexCreate(&mutex, "unheld");
            Ov_Vos_MutexUnlock(&mutex);
        },
        "");
}

TEST(VosSemaphore, PollTimedWaitAndCeiling) {
    sOvVosSemaphore semaphore;
    ASSERT_EQ(Ov_Vos_SemaphoreCreate(&semaphore, "sem", 0), kov_ok);
    // A poll of an empty semaphore reports kov_unavailable; kov_timeout is kept for waits that
    // really waited.
    EXPECT_EQ(Ov_Vos_SemaphoreTake(&semaphore, 0), kov_unavailable);
    auto start = Clock::now();
    EXPECT_EQ(Ov_Vos_SemaphoreTake(&semaphore, 1), kov_timeout);
    EXPECT_GE(elapsed_ms(start), 4);

    // Ceiling 1 on a semaphore at 1 leaves it at 1.
    Ov_Vos_SemaphoreGiveMax(&semaphore, 1);
    Ov_Vos_SemaphoreGiveMax(&semaphore, 1);
    // One take succeeds and the next fails, which shows the count was 1 and not 2 after the two
    // gives.
    EXPECT_EQ(Ov_Vos_SemaphoreTake(&semaphore, 0), kov_ok);
    EXPECT_EQ(Ov_Vos_SemaphoreTake(&semaphore, 0), kov_unavailable);

    // A give from another thread ends a timed wait early, and one ends a wait for ever.
    std::thread giver([&] {
        Ov_Vos_SemaphoreGive(&semaphore);
        Ov_Vos_SemaphoreGive(&semaphore);
    });
    // Gives are counted, so it does not matter whether the giver runs before, between or after the
    // two takes.
    EXPECT_EQ(Ov_Vos_SemaphoreTake(&semaphore, 10000), kov_ok);
    EXPECT_EQ(Ov_Vos_SemaphoreTake(&semaphore, kOvVosWaitForever), kov_ok);
    // The giver uses the semaphore by reference and must have ended before the delete below.
    giver.join();
    EXPECT_EQ(Ov_Vos_SemaphoreTake(nullptr, 0), kov_fail);
    EXPECT_EQ(Ov_Vos_SemaphoreDelete(&semaphore), kov_ok);
}

TEST(VosFlags, WaitForAllOrAny) {
    sOvVosFlags group;
    Ov_Vos_FlagsCreate(&group, "flags");
    Ov_Vos_FlagsSet(&group, 0x7F, kOvVosFlagsOr);

    uint32_t flags = 0;
    // Any of 0x3 with bit 1 set returns at once; all of 0xFF does not.
    EXPECT_EQ(Ov_Vos_FlagsWait(&group, 0x3, &flags, 0, 0, 0), kov_ok);
    // The caller gets the whole value of the group, not just the bits it asked for.
    EXPECT_EQ(flags, 0x7Fu);
    // The fourth argument asks for all bits. Bit 7 is missing from 0x7F, and here even a poll
    // reports kov_timeout, unlike the semaphore's.
    EXPECT_EQ(Ov_Vos_FlagsWait(&group, 0xFF, &flags, 1, 0, 0), kov_timeout);
    auto start = Clock::now();
    EXPECT_EQ(Ov_Vos_FlagsWait(&group, 0xFF, &flags, 1, 0, 1), kov_timeout);
    EXPECT_GE(elapsed_ms(start), 4);

    uint32_t released_with = 0;
    eOvStatus status = kov_fail;
    std::thread waiter(
        [&] { status = Ov_Vos_FlagsWait(&group, 0xFF, &released_with, 1, 0, kOvVosWaitForever); });
    // The waiter must be listed before the sets below, or it could arrive late and find its bits
    // already there.
    wait_for_waiters(&group, 1);
    // A bit the waiter does not need leaves it waiting; bit 7 completes its set.
    Ov_Vos_FlagsSet(&group, 0x100, kOvVosFlagsOr);
    wait_for_waiters(&group, 1);
    Ov_Vos_FlagsSet(&group, 0x80, kOvVosFlagsOr);
    waiter.join();
    EXPECT_EQ(status, kov_ok);
    // 0x7F with 0x100 and 0x80 added gives 0x1FF; the unneeded bit 8 is reported too.
    EXPECT_EQ(released_with, 0x1FFu);

    // Clear mode keeps the other bits.
    Ov_Vos_FlagsSet(&group, 0xFFFFFFFE, kOvVosFlagsAnd);
    EXPECT_EQ(Ov_Vos_FlagsWait(&group, 0xFFFFFFFF, &flags, 0, 0, 0), kov_ok);
    // The mask names the bits to keep: 0x1FF and 0xFFFFFFFE leave 0x1FE, with bit 0 gone.
    EXPECT_EQ(flags, 0x1FEu);
    Ov_Vos_FlagsDelete(&group);
}

TEST(VosFlags, OneSetReleasesEveryWaiterThatClearsTheSameBit) {
    sOvVosFlags group;
    Ov_Vos_FlagsCreate(&group, "clear");
    constexpr int kWaiters = 3;
    std::atomic<int> released{0};
    std::thread waiters[kWaiters];
    for (auto &waiter : waiters) {
        waiter = std::thread([&] {
            uint32_t flags = 0;
            // The fifth argument asks to clear the awaited bits on exit. Each waiter must still
            // see 0x5, the value from before the clearing.
            if (Ov_Vos_FlagsWait(&group, 0x4, &flags, 0, 1, 10000) == kov_ok && flags == 0x5) {
                released++;
            }
        });
    }
    // All three must be waiting before the single set. One that came later would find bit 2
    // already cleared and time out after 10 seconds.
    wait_for_waiters(&group, kWaiters);
    Ov_Vos_FlagsSet(&group, 0x5, kOvVosFlagsOr);
    for (auto &waiter : waiters) waiter.join();
    EXPECT_EQ(released, kWaiters);
    // Clear-on-exit took bit 2 away and left bit 0.
    uint32_t flags = 0;
    EXPECT_EQ(Ov_Vos_FlagsWait(&group, 0xFF, &flags, 0, 0, 0), kov_ok);
    EXPECT_EQ(flags, 0x1u);
    Ov_Vos_FlagsDelete(&group);
}
