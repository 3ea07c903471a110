// Virtual-OS benchmarks: a message round trip between two VOS threads through named queues,
// how late a timer's expiry message arrives after its planned time, and what the wake-ups of an
// idle program cost the machine: a sampling timer, a frame tick, and a bare sleep under both.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>

#include "vos/ov_vos.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_semaphore.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"
#include "vos/ov_vos_timer.h"

namespace {

constexpr int16_t kPing = 1, kPong = 2, kQuit = 3;

int64_t prv_process_cpu_ns() {
    struct timespec used;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return (int64_t)used.tv_sec * 1000000000 + used.tv_nsec;
}

// The CPU time the whole process spent per period, and that as a share of one core.
void prv_report_cpu(benchmark::State &state, int64_t used_ns, int64_t period_ms) {
    double per_period_us = (double)used_ns / 1e3 / (double)state.iterations();
    state.counters["cpu_us_per_period"] = per_period_us;
    state.counters["core_share_pct"] = per_period_us / ((double)period_ms * 1e3) * 100.0;
}

// Waits for the next message of at most 8 bytes on the queue: its type, or 0 when none came.
int16_t prv_receive_small(int32_t queue) {
    int16_t type = 0, subtype = 0;
    uint32_t value = 0, length = 0;
    uint8_t payload[8];
    if (Ov_Vos_MsgQueueReceive((uint32_t)queue, -1, &type, &subtype, &value, payload,
                               sizeof payload, &length) != kov_ok)
        return 0;
    return type;
}

int64_t prv_wall_us() {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return (int64_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

void prv_vos_up() {
    static bool up = [] {
        Ov_Vos_Init();
        static const sOvVosThreadDesc timers = {0, "VOSTimers", Ov_VosTimers_Service, 0, 0, 112, 1};
        Ov_Vos_ThreadCreate(&timers, nullptr, nullptr);
        return true;
    }();
    (void)up;
}

struct Echo {
    sOvVosSemaphore ready;
    uint32_t own_queue;
};

// The echo thread owns "bench_echo" and answers every ping on "bench_main", found by name.
void prv_echo_entry(void *raw) {
    Echo *echo = (Echo *)raw;
    echo->own_queue = (uint32_t)Ov_Vos_MsgQueueCreate("bench_echo", 16, 32);
    Ov_Vos_SemaphoreGive(&echo->ready);
    uint32_t reply_queue = Ov_Vos_MsgQueueFindByName("bench_main");
    for (;;) {
        int16_t type, subtype;
        uint32_t value, length;
        uint8_t payload[32];
        if (Ov_Vos_MsgQueueReceive(echo->own_queue, -1, &type, &subtype, &value, payload,
                                   sizeof payload, &length) != kov_ok) {
            continue;
        }
        if (type == kQuit) break;
        Ov_Vos_MsgQueueSend(reply_queue, kPong, subtype, value, payload, length);
    }
    Ov_Vos_MsgQueueDelete(echo->own_queue);
    Ov_Vos_SemaphoreGive(&echo->ready);
}

struct Pinger {
    benchmark::State *state;
    int64_t payload_size;
    sOvVosSemaphore done;
};

// The measuring side is a VOS thread too, so both ends run as the VOS runs them.
void prv_ping_entry(void *raw) {
    Pinger *pinger = (Pinger *)raw;
    uint32_t own = (uint32_t)Ov_Vos_MsgQueueCreate("bench_main", 16, 32);
    Echo echo;
    Ov_Vos_SemaphoreCreate(&echo.ready, "bench", 0);
    static const sOvVosThreadDesc echo_desc = {0, "BenchEcho", prv_echo_entry, 0, 0, 112, 1};
    Ov_Vos_ThreadCreate(&echo_desc, &echo, nullptr);
    Ov_Vos_SemaphoreTake(&echo.ready, kOvVosWaitForever);
    uint32_t echo_queue = Ov_Vos_MsgQueueFindByName("bench_echo");
    uint8_t payload[32] = {};
    for (auto _ : *pinger->state) {
        Ov_Vos_MsgQueueSend(echo_queue, kPing, 0, Ov_Vos_TimeGetMs(), payload,
                            (uint32_t)pinger->payload_size);
        int16_t type, subtype;
        uint32_t value, length;
        uint8_t reply[32];
        Ov_Vos_MsgQueueReceive(own, -1, &type, &subtype, &value, reply, sizeof reply, &length);
        benchmark::DoNotOptimize(length);
    }
    Ov_Vos_MsgQueueSend(echo_queue, kQuit, 0, 0, nullptr, 0);
    Ov_Vos_SemaphoreTake(&echo.ready, kOvVosWaitForever);
    Ov_Vos_SemaphoreDelete(&echo.ready);
    Ov_Vos_MsgQueueDelete(own);
    Ov_Vos_SemaphoreGive(&pinger->done);
}

void BM_QueueRoundTrip(benchmark::State &state) {
    prv_vos_up();
    Pinger pinger{&state, state.range(0), {}};
    Ov_Vos_SemaphoreCreate(&pinger.done, "bench", 0);
    static const sOvVosThreadDesc ping_desc = {0, "BenchPing", prv_ping_entry, 0, 0, 112, 1};
    Ov_Vos_ThreadCreate(&ping_desc, &pinger, nullptr);
    Ov_Vos_SemaphoreTake(&pinger.done, kOvVosWaitForever);
    Ov_Vos_SemaphoreDelete(&pinger.done);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueueRoundTrip)->Arg(0)->Arg(32)->UseRealTime();

// Lateness of a one-shot expiry: from the planned expiry to the receipt of {13, subtype}.
// Reported as manual time, so the figures are the lateness itself.
void BM_TimerLateness(benchmark::State &state) {
    prv_vos_up();
    int32_t queue = Ov_Vos_MsgQueueCreate("bench_timer", 4, 8);
    uint32_t id = 0;
    Ov_Vos_TimerCreate(&id, queue, kov_msg_js_timer);
    int64_t worst_us = 0, total_us = 0;
    for (auto _ : state) {
        // The planned expiry: the wall clock just before arming plus the delay.
        int64_t planned_us = prv_wall_us() + state.range(0) * 1000;
        Ov_Vos_TimerEnableRelNow(id, (uint32_t)state.range(0));
        prv_receive_small(queue);
        int64_t late_us = prv_wall_us() - planned_us;
        if (late_us < 0) late_us = 0;
        worst_us = late_us > worst_us ? late_us : worst_us;
        total_us += late_us;
        state.SetIterationTime((double)late_us / 1e6);
    }
    state.counters["worst_late_us"] = (double)worst_us;
    state.counters["mean_late_us"] = (double)total_us / (double)state.iterations();
    Ov_Vos_TimerDelete(id);
    Ov_Vos_MsgQueueDelete(queue);
}
BENCHMARK(BM_TimerLateness)->Arg(0)->Arg(7)->Arg(20)->UseManualTime()->Iterations(100);

// A sampling timer as the display service runs one: a one-shot timer re-armed by its owner on
// each expiry. Each period wakes the timer thread, which posts, and the owner, which re-arms:
// the process's CPU time per period is the price of those two wake-ups on this machine.
void BM_SamplingTimerCpu(benchmark::State &state) {
    prv_vos_up();
    int32_t queue = Ov_Vos_MsgQueueCreate("bench_sampling", 4, 8);
    uint32_t id = 0;
    Ov_Vos_TimerCreate(&id, queue, kov_msg_js_timer);
    int64_t start_ns = prv_process_cpu_ns();
    for (auto _ : state) {
        Ov_Vos_TimerEnableRelNow(id, (uint32_t)state.range(0));
        prv_receive_small(queue);
    }
    prv_report_cpu(state, prv_process_cpu_ns() - start_ns, state.range(0));
    Ov_Vos_TimerDelete(id);
    Ov_Vos_MsgQueueDelete(queue);
}
BENCHMARK(BM_SamplingTimerCpu)->Arg(30)->UseRealTime()->Iterations(100);

// A frame tick as the window loop gives one: a thread waits for its period on a semaphore that
// nobody gives, then posts a message to a second thread, which receives it and does nothing.
void prv_tick_receiver_entry(void *raw) {
    sOvVosSemaphore *done = (sOvVosSemaphore *)raw;
    int32_t queue = (int32_t)Ov_Vos_MsgQueueFindByName("bench_ticks");
    for (;;) {
        if (prv_receive_small(queue) == kQuit) break;
    }
    Ov_Vos_SemaphoreGive(done);
}

void BM_FrameTickCpu(benchmark::State &state) {
    prv_vos_up();
    int32_t queue = Ov_Vos_MsgQueueCreate("bench_ticks", 4, 8);
    sOvVosSemaphore idle, done;
    Ov_Vos_SemaphoreCreate(&idle, "bench_idle", 0);
    Ov_Vos_SemaphoreCreate(&done, "bench_done", 0);
    static const sOvVosThreadDesc receiver = {0, "BenchTicks", prv_tick_receiver_entry, 0, 0, 112,
                                              1};
    Ov_Vos_ThreadCreate(&receiver, &done, nullptr);
    int64_t start_ns = prv_process_cpu_ns();
    for (auto _ : state) {
        Ov_Vos_SemaphoreTake(&idle, (uint32_t)state.range(0));
        Ov_Vos_MsgQueueSend((uint32_t)queue, kPing, 0, Ov_Vos_TimeGetMs(), nullptr, 0);
    }
    prv_report_cpu(state, prv_process_cpu_ns() - start_ns, state.range(0));
    Ov_Vos_MsgQueueSend((uint32_t)queue, kQuit, 0, 0, nullptr, 0);
    Ov_Vos_SemaphoreTake(&done, kOvVosWaitForever);
    Ov_Vos_SemaphoreDelete(&idle);
    Ov_Vos_SemaphoreDelete(&done);
    Ov_Vos_MsgQueueDelete(queue);
}
BENCHMARK(BM_FrameTickCpu)->Arg(33)->UseRealTime()->Iterations(100);

// The floor under both: one thread that sleeps for the period and wakes, with nothing to do.
void BM_BareSleepCpu(benchmark::State &state) {
    const struct timespec period = {0, state.range(0) * 1000000};
    int64_t start_ns = prv_process_cpu_ns();
    for (auto _ : state) nanosleep(&period, nullptr);
    prv_report_cpu(state, prv_process_cpu_ns() - start_ns, state.range(0));
}
BENCHMARK(BM_BareSleepCpu)->Arg(30)->UseRealTime()->Iterations(100);

} // namespace

BENCHMARK_MAIN();
