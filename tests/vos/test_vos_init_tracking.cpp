// Init tracking on "SysIntEG": participants set their bits, dependants wait for all eight.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "vos/ovsys_init_tracking.h"

TEST(VosInitTracking, WaitersSeeAllEightBitsAndTimedWaitsExpire) {
    EXPECT_FALSE(Ovsys_InitTracking_IsInitDone());
    Ovsys_InitTracking_Init();
    EXPECT_TRUE(Ovsys_InitTracking_NoInitThread());
    EXPECT_TRUE(Ovsys_InitTracking_IsInitDone());
    EXPECT_EQ(Ovsys_InitTracking_MarkDone(8), kov_invalid_param);

    for (uint32_t bit : {0u, 1u, 2u, 2u, 4u, 5u, 6u, 7u}) {
        EXPECT_EQ(Ovsys_InitTracking_MarkDone(bit), kov_ok);
    }
    // Bit 3 is missing: a timed wait gives up, a wait for the other bits does not wait.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Ovsys_InitTracking_WaitAllTimeout(100), kov_timeout);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(95));
    EXPECT_EQ(Ovsys_InitTracking_WaitBitsTimeout(0xF7, 0), kov_ok);
    EXPECT_EQ(Ovsys_InitTracking_WaitBitsTimeout(0x08, 0), kov_timeout);

    // Several threads wait for ever; the last bit releases them all, and the bits stay set.
    std::thread waiters[3];
    for (auto &waiter : waiters) {
        waiter = std::thread([] { EXPECT_EQ(Ovsys_InitTracking_WaitAll(), kov_ok); });
    }
    std::thread bits([] { EXPECT_EQ(Ovsys_InitTracking_WaitBits(0x0C), kov_ok); });
    EXPECT_EQ(Ovsys_InitTracking_MarkDone(3), kov_ok);
    for (auto &waiter : waiters) waiter.join();
    bits.join();
    EXPECT_EQ(Ovsys_InitTracking_WaitAllTimeout(0), kov_ok);
}
