// Helpers of the system-service tests: a host root in a temporary folder with the virtual OS,
// its timer thread and the key-value stores, the service queue pumped by the test the way the
// service thread serves it, and message queues to read what the services send.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/ov_kv.h"
#include "vfs/vfs_test_support.h"
#include "vos/ov_vos.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_timer.h"
#include "vos/ovsys_init_tracking.h"

namespace svctest {

struct Msg {
    int16_t type = 0;
    int16_t subtype = 0;
    uint32_t value = 0;
    std::vector<uint8_t> payload;

    template <typename T> T as() const {
        T out{};
        memcpy(&out, payload.data(), payload.size() < sizeof out ? payload.size() : sizeof out);
        return out;
    }
    uint32_t word() const { return as<uint32_t>(); }
};

inline bool receive(uint32_t queue, int32_t timeout_ms, Msg *m) {
    uint8_t buffer[256];
    uint32_t length = 0;
    if (Ov_Vos_MsgQueueReceive(queue, timeout_ms, &m->type, &m->subtype, &m->value, buffer,
                               sizeof buffer, &length) != kov_ok)
        return false;
    m->payload.assign(buffer, buffer + length);
    return true;
}

inline std::vector<Msg> drain(uint32_t queue) {
    std::vector<Msg> messages;
    Msg m;
    while (receive(queue, 0, &m)) messages.push_back(m);
    return messages;
}

// A queue of its own for one test, deleted at the end.
class Queue {
  public:
    explicit Queue(uint8_t payload = 48, int16_t depth = 32) {
        static std::atomic<int> counter{0};
        std::string name = "tq" + std::to_string(counter.fetch_add(1));
        int32_t handle = Ov_Vos_MsgQueueCreate(name.c_str(), depth, payload);
        EXPECT_GT(handle, 0);
        handle_ = handle > 0 ? (uint32_t)handle : 0;
    }
    ~Queue() {
        if (handle_) Ov_Vos_MsgQueueDelete(handle_);
    }
    Queue(const Queue &) = delete;
    Queue &operator=(const Queue &) = delete;
    uint32_t handle() const { return handle_; }
    bool next(Msg *m, int32_t timeout_ms = 5000) { return receive(handle_, timeout_ms, m); }
    std::vector<Msg> drain() { return svctest::drain(handle_); }

  private:
    uint32_t handle_ = 0;
};

inline uint32_t &service_queue_storage() {
    static uint32_t queue = 0;
    return queue;
}
inline uint32_t service_queue() {
    return service_queue_storage();
}

// The process-wide set-up: host root, virtual OS with its timer thread, the stores, the init
// group and the service queue "srvThrQ" (which the tests pump themselves).
class Environment : public ovtest::VfsRootEnvironment {
  public:
    void SetUp() override {
        VfsRootEnvironment::SetUp();
        Ov_Vos_Init();
        Ov_Kv_Init();
        Ovsys_InitTracking_Init();
        static const sOvVosThreadDesc timers = {
            0, "VOSTimers", Ov_VosTimers_Service, 0, 0, kOvAppIdSystem, 1};
        ASSERT_EQ(Ov_Vos_ThreadCreate(&timers, nullptr, nullptr), kov_ok);
        int32_t queue = Ov_Vos_MsgQueueCreate("srvThrQ", 20, 48);
        ASSERT_GT(queue, 0);
        service_queue_storage() = (uint32_t)queue;
    }
};

// Registers the environment; call from a static initialiser of each test program.
inline bool install() {
    Environment *environment = new Environment;
    ovtest::VfsRootEnvironment::instance = environment;
    ::testing::AddGlobalTestEnvironment(environment);
    return true;
}

// Waits (bounded) until the condition holds.
inline bool eventually(const std::function<bool()> &condition, int timeout_ms = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

// Runs the body on a new VOS thread of the given process and waits until it has returned.
inline void run_as(uint8_t process_id, std::function<void()> body) {
    ovtest::run_as(process_id, std::move(body));
}

} // namespace svctest
