// Helpers of the simulated-service tests: the virtual OS brought up once, client queues that
// the tests read back, a clock the tests set, and code run as a given process.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "host/sim/ov_sim_clock_private.h"
#include "vos/ov_vos.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"

namespace simtest {

inline void vos_up() {
    static bool done = [] {
        Ov_Vos_ProcessSetDefaultId(kOvAppIdSystem);
        Ov_Vos_Init();
        return true;
    }();
    (void)done;
}

struct Msg {
    int16_t type = 0;
    int16_t subtype = 0;
    uint32_t value = 0;
    std::vector<uint8_t> payload;

    template <typename T> T as() const {
        T record{};
        memcpy(&record, payload.data(),
               payload.size() < sizeof record ? payload.size() : sizeof record);
        return record;
    }
};

// A queue owned by the test's process, named apart from every other so a whole program run
// does not mix them up; deleted with the object.
class Queue {
  public:
    explicit Queue(int16_t depth = 20, uint8_t max_payload = 64) {
        vos_up();
        static int counter = 0;
        std::string name = "simq" + std::to_string(counter++);
        handle_ = Ov_Vos_MsgQueueCreate(name.c_str(), depth, max_payload);
        EXPECT_GT(handle_, 0);
    }
    ~Queue() {
        if (handle_ > 0) Ov_Vos_MsgQueueDelete((uint32_t)handle_);
    }
    Queue(const Queue &) = delete;
    Queue &operator=(const Queue &) = delete;

    int32_t handle() const { return handle_; }

    // Every message waiting now, in order; the queue is empty afterwards.
    std::vector<Msg> drain() {
        std::vector<Msg> messages;
        for (;;) {
            Msg m;
            uint8_t buffer[256];
            uint32_t length = 0;
            if (Ov_Vos_MsgQueueReceive((uint32_t)handle_, 0, &m.type, &m.subtype, &m.value, buffer,
                                       sizeof buffer, &length) != kov_ok)
                break;
            m.payload.assign(buffer, buffer + length);
            messages.push_back(m);
        }
        return messages;
    }

  private:
    int32_t handle_ = 0;
};

// A clock that stands still until the test moves it.
struct FakeClock {
    static inline uint32_t ms = 1000000;
    static inline uint32_t utc = 1700000000;
    static inline uint8_t hour = 12, minute = 0, second = 0;

    static uint32_t get_ms() { return ms; }
    static uint32_t get_utc() { return utc; }
    static void get_local(uint8_t *h, uint8_t *m, uint8_t *s) {
        *h = hour;
        *m = minute;
        *s = second;
    }

    FakeClock() { Ov_SimClock_SetSource(&source); }
    ~FakeClock() { Ov_SimClock_SetSource(nullptr); }

    static void set_time_of_day(uint8_t h, uint8_t m, uint8_t s) {
        hour = h;
        minute = m;
        second = s;
    }
    // Moves every stamp on; the time of day is left to the test.
    static void advance_ms(uint32_t elapsed) {
        ms += elapsed;
        utc += elapsed / 1000;
    }

    static inline const sOvSimClock source = {get_ms, get_utc, get_local};
};

struct RunContext {
    std::function<void()> body;
    std::promise<void> finished;
};

inline void run_entry(void *raw) {
    auto *context = (RunContext *)raw;
    context->body();
    context->finished.set_value();
}

// Runs the body on a VOS thread of the given process and waits (bounded) until it returned.
inline void run_as(uint8_t process_id, std::function<void()> body) {
    static sOvVosThreadDesc descs[128];
    sOvVosThreadDesc &desc = descs[process_id];
    desc = {0, "simtest", run_entry, 0, 0, process_id, 1};
    RunContext context{std::move(body), {}};
    std::future<void> finished = context.finished.get_future();
    ASSERT_EQ(Ov_Vos_ThreadCreate(&desc, &context, nullptr), kov_ok);
    ASSERT_EQ(finished.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

} // namespace simtest
