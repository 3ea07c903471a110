// The engine port the tests provide: one current context, fatal errors unwinding by longjmp.
#pragma once

#include "js/engine/quoll.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

// The context every engine call of a test works on.
extern quoll_context_t *g_js_test_context;
// Calls of quoll_port_job_queue_not_empty so far.
extern int g_js_test_job_notices;
// The local time-zone adjustment the port answers (local minus UTC, in ms; 0 by default).
extern double g_js_test_time_zone_ms;

// Runs fn(arg) and reports whether it ended in quoll_port_fatal; the code is stored when it did.
bool js_test_runs_fatal(void (*fn)(void *), void *arg, uint32_t *code_p);

// A context with the app heap size, made current and initialised for each test.
class JsEngineTest : public ::testing::Test {
  protected:
    static constexpr uint32_t kHeapSize = 262144;
    void SetUp() override { Open(kHeapSize, 0); }
    void TearDown() override { Close(); }
    void Open(uint32_t heap_size, uint32_t flags) {
        ctx_ = quoll_create_context(
            heap_size, [](size_t size, void *) { return malloc(size); }, nullptr);
        ASSERT_NE(ctx_, nullptr);
        g_js_test_context = ctx_;
        quoll_init(flags);
    }
    void Close() {
        if (ctx_ == nullptr) return;
        quoll_cleanup();
        free(ctx_);
        ctx_ = nullptr;
        g_js_test_context = nullptr;
    }
    // After a fatal error the engine state is left as it was; the block is only freed.
    void Abandon() {
        free(ctx_);
        ctx_ = nullptr;
        g_js_test_context = nullptr;
    }
    quoll_context_t *ctx_ = nullptr;
};
