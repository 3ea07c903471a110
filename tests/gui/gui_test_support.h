// Helpers of the GUI core's tests: a window manager on a test GUI queue, app threads with their
// own process ids, and queue reading.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

#include "gui/ov_wm.h"
#include "gui/ov_wm_private.h"
#include "vos/ov_vos.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_semaphore.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"

namespace guitest {

struct Received {
    eOvStatus status;
    int16_t type = 0, subtype = 0;
    uint32_t value = 0, length = 0;
    uint8_t payload[64] = {};
    WM_Message wm() const {
        WM_Message m;
        memcpy(&m, payload, sizeof m);
        return m;
    }
};

inline Received receive(uint32_t queue, int32_t timeout_ms) {
    Received r;
    r.status = Ov_Vos_MsgQueueReceive(queue, timeout_ms, &r.type, &r.subtype, &r.value, r.payload,
                                      sizeof r.payload, &r.length);
    return r;
}

// Every window message waiting on the queue, in order.
inline std::vector<WM_Message> drain_wm(uint32_t queue) {
    std::vector<WM_Message> out;
    for (;;) {
        Received r = receive(queue, 0);
        if (r.status != kov_ok) return out;
        if (r.type == kov_msg_wm && r.subtype == 0) out.push_back(r.wm());
    }
}

// Runs the function on a VOS thread of the given process id and waits for it.
inline void run_as(uint32_t process_id, std::function<void()> function) {
    struct Job {
        std::function<void()> function;
        sOvVosSemaphore done;
    } job;
    job.function = std::move(function);
    ASSERT_EQ(Ov_Vos_SemaphoreCreate(&job.done, "RunAs", 0), kov_ok);
    static sOvVosThreadDesc desc = {0, "TestApp", nullptr, 1024, 14, 0, 1};
    desc.entry = [](void *argument) {
        Job *j = (Job *)argument;
        j->function();
        Ov_Vos_SemaphoreGive(&j->done);
    };
    desc.process_id = (uint8_t)process_id;
    ASSERT_EQ(Ov_Vos_ThreadCreate(&desc, &job, nullptr), kov_ok);
    Ov_Vos_SemaphoreTake(&job.done, kOvVosWaitForever);
    Ov_Vos_SemaphoreDelete(&job.done);
}

// A fresh window manager on its own GUI queue for each test.
class WmTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Ov_Vos_ProcessSetDefaultId(kOvAppIdSystem);
        Ov_Vos_Init();
    }
    void SetUp() override {
        gui_ = (uint32_t)Ov_Vos_MsgQueueCreate("GUIQ", 20, 32);
        ASSERT_GT((int32_t)gui_, 0);
        Ov_WM_Init(gui_);
        drain_wm(gui_);
    }
    void TearDown() override {
        WM_ResetForTest();
        Ov_Vos_MsgQueueDelete(gui_);
    }

    int32_t make_window(const char *name, WM_Rect rect, uint32_t queue, int32_t parent = 0) {
        return Ov_WM_CreateWindow(name, &rect, parent ? parent : Ov_WM_GetDesktopWindow(), queue,
                                  false);
    }
    WM_Window *win(int32_t handle) { return WM_Resolve(handle); }

    uint32_t gui_ = 0;
};

} // namespace guitest

namespace guitest {

// An app thread that owns a queue and answers input messages with a chosen result, keeping
// what it received (window message type and the first payload word) in order.
class Responder {
  public:
    struct Got {
        int32_t type;
        uint32_t word0;
        uint32_t word1;
    };
    explicit Responder(uint32_t process_id, uint32_t result) : result_(result) {
        queue_ = (uint32_t)Ov_Vos_MsgQueueCreate("RespQ", 20, 32);
        Ov_Vos_MutexCreate(&lock_, "RespLock");
        Ov_Vos_SemaphoreCreate(&done_, "RespDone", 0);
        static sOvVosThreadDesc desc = {0, "Responder", nullptr, 1024, 14, 0, 1};
        desc.entry = [](void *argument) { ((Responder *)argument)->loop(); };
        desc.process_id = (uint8_t)process_id;
        Ov_Vos_ThreadCreate(&desc, this, nullptr);
    }
    ~Responder() {
        Ov_Vos_MsgQueueSend(queue_, 1, 0, 0, nullptr, 0);
        Ov_Vos_SemaphoreTake(&done_, kOvVosWaitForever);
        Ov_Vos_SemaphoreDelete(&done_);
        Ov_Vos_MutexDelete(&lock_);
        Ov_Vos_MsgQueueDelete(queue_);
    }
    uint32_t queue() const { return queue_; }
    void set_result(uint32_t result) { result_ = result; }
    // What arrived, after waiting (bounded) until at least `at_least` messages are there:
    // messages that need no reply reach the app after the sender went on.
    std::vector<Got> got(size_t at_least = 0) {
        for (int i = 0; i < 2000; i++) {
            Ov_Vos_MutexLock(&lock_, kOvVosWaitForever);
            size_t n = got_.size();
            Ov_Vos_MutexUnlock(&lock_);
            if (n >= at_least) break;
            Ov_Vos_ThreadSleep(2);
        }
        Ov_Vos_MutexLock(&lock_, kOvVosWaitForever);
        std::vector<Got> copy = got_;
        got_.clear();
        Ov_Vos_MutexUnlock(&lock_);
        return copy;
    }

  private:
    void loop() {
        for (;;) {
            Received r = receive(queue_, -1);
            if (r.status != kov_ok || r.type == 1) break;
            if (r.type != kov_msg_wm || r.subtype != 0) continue;
            WM_Message m = r.wm();
            Got g = {m.type, 0, 0};
            memcpy(&g.word0, m.payload, 4);
            memcpy(&g.word1, m.payload + 4, 4);
            Ov_Vos_MutexLock(&lock_, kOvVosWaitForever);
            got_.push_back(g);
            Ov_Vos_MutexUnlock(&lock_);
            if (m.type == kWmMsgTouch || m.type == kWmMsgButton)
                Ov_WM_ReplyInputResult(&m, result_);
            else
                Ov_WM_ReplyDefault(&m);
        }
        Ov_Vos_SemaphoreGive(&done_);
    }
    uint32_t queue_ = 0;
    std::atomic<uint32_t> result_;
    sOvVosMutex lock_;
    sOvVosSemaphore done_;
    std::vector<Got> got_;
};

} // namespace guitest
