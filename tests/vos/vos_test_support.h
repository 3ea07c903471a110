// Helpers of the virtual-OS tests: running code as a given process on a VOS thread, and the
// virtual OS and its timer thread brought up once per test program.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <future>

#include "vos/ov_vos.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_timer.h"

namespace vostest {

constexpr auto kBound = std::chrono::seconds(10); // no test waits longer for a thread

inline void vos_up() {
    static bool done = [] {
        Ov_Vos_Init();
        return true;
    }();
    (void)done;
}

inline void timer_service_up() {
    vos_up();
    static bool done = [] {
        static const sOvVosThreadDesc desc = {
            0, "VOSTimers", Ov_VosTimers_Service, 0, 0, kOvAppIdSystem, 1};
        return Ov_Vos_ThreadCreate(&desc, nullptr, nullptr) == kov_ok;
    }();
    ASSERT_TRUE(done);
}

// Waits (bounded) until the thread's slot is free again after its entry returned.
inline bool wait_ended(uint32_t handle) {
    for (int i = 0; i < 10000; i++) {
        uint8_t ended = 0;
        if (Ov_Vos_ThreadHasEnded(handle, &ended) == kov_ok && ended) return true;
        Ov_Vos_ThreadYield();
    }
    return false;
}

struct RunContext {
    std::function<void()> body;
    std::promise<void> finished;
};

inline void run_entry(void *raw) {
    RunContext *context = (RunContext *)raw;
    context->body();
    context->finished.set_value();
}

// Runs the body on a new VOS thread of the given process and waits until it has returned.
inline void run_as(uint8_t process_id, std::function<void()> body) {
    // Descriptors are static in the system; one per process id keeps that true here.
    static sOvVosThreadDesc descs[128];
    sOvVosThreadDesc &desc = descs[process_id];
    desc = {0, "vostest", run_entry, 0, 0, process_id, 1};
    RunContext context{std::move(body), {}};
    std::future<void> finished = context.finished.get_future();
    uint32_t handle = 0;
    ASSERT_EQ(Ov_Vos_ThreadCreate(&desc, &context, &handle), kov_ok);
    ASSERT_EQ(finished.wait_for(kBound), std::future_status::ready);
    // The slot is free again before the next test counts slots.
    ASSERT_TRUE(wait_ended(handle));
}

} // namespace vostest
