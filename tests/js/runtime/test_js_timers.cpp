// Timers, the promise job pump and animation frames of an app context, driven by hand: the
// tests run the expiry, run-jobs and frame routines that the app host runs on its messages.
#include <gtest/gtest.h>

#include <string>

#include "js_console_texts.h"

#include "gui/ov_gui_app_common.h"
#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_private.h"
#include "js/runtime/ov_jsapi_promises_private.h"
#include "js/runtime/ov_jsapi_timers_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "vos/ov_status.h"
#include "vos/ov_vos.h"
#include "vos/ov_vos_queue.h"

namespace {

class JsTimers : public ::testing::Test {
  protected:
    void SetUp() override {
        tOvJContextOptions options = {};
        options.api_version = kOvJsApiVersion_6_0_0;
        ASSERT_TRUE(Ov_JContext_Create(&options));
    }
    void TearDown() override { Ov_JContext_Destroy(); }
    std::string Run(const std::string &source) {
        testing::internal::CaptureStdout();
        quoll_value_t result = quoll_eval((const uint8_t *)source.data(), source.size(), 0);
        if (quoll_value_is_error(result)) Ov_JsAPI_PrintUnhandled(result);
        quoll_release_value(result);
        return testing::internal::GetCapturedStdout();
    }
    // The printed texts without their script locations, one per line joined by '|'.
    std::string Out(const std::string &source) { return ConsoleTexts(Run(source)); }
    std::string Capture(void (*routine)()) {
        testing::internal::CaptureStdout();
        routine();
        return testing::internal::GetCapturedStdout();
    }
    // What the app's message loop would do: every run-jobs message, then the expiry.
    std::string Pump() {
        std::string out;
        testing::internal::CaptureStdout();
        for (int i = 0; i < 100; i++) Ov_JsAPI_Promises_RunJobs();
        Ov_JsAPI_Timers_OnExpiry();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(JsTimers, SchedulingArgumentsIdsAndErrors) {
    EXPECT_EQ(Out("console.log(setTimeout(function(){}, 10));"
                  "console.log(setInterval(function(){}, 10));"
                  "console.log(setTimeout(5, 1));"
                  "try { setTimeout(); } catch (e) { console.log(e.message); }"),
              "1|2|0|Not enough arguments");
}

TEST_F(JsTimers, DueTimersRunInOrderWithTheirArgumentsAndClearedOnesDoNot) {
    Run("var out = [];"
        "setTimeout(function(a, b){ out.push('a' + a + b); }, -5, 1, 2);"
        "setTimeout(function(){ out.push('b'); }, '0x0');"
        "var gone = setTimeout(function(){ out.push('gone'); }, 0);"
        "setTimeout(\"out.push('code')\", '-100');"
        "setTimeout(function(){ out.push('later'); }, 100000);"
        "clearTimeout(gone);");
    Ov_JsAPI_Timers_OnExpiry();
    EXPECT_EQ(Out("console.log(out.join(','));"), "a12,b,code");
}

TEST_F(JsTimers, AnIntervalIsRescheduledUntilItClearsItselfOrIsCleared) {
    Run("var n = 0, m = 0;"
        "var self = setInterval(function(){ if (++n == 2) clearInterval(self); }, 0);"
        "var other = setInterval(function(){ m++; }, 100000);"
        "clearTimeout(other);");
    for (int i = 0; i < 5; i++) Ov_JsAPI_Timers_OnExpiry();
    EXPECT_EQ(Out("console.log(n, m);"), "2|0");
}

TEST_F(JsTimers, EachRunJobsMessageRunsOneReaction) {
    Run("var out = [];"
        "var p = Promise.resolve();"
        "for (var i = 0; i < 10; i++) (function(k){ p = p.then(function(){ out.push(k); }); })(i);"
        "setTimeout(function(){ out.push('t'); }, 0);");
    Ov_JsAPI_Promises_RunJobs();
    Ov_JsAPI_Promises_RunJobs();
    Ov_JsAPI_Timers_OnExpiry(); // a timer message queued between two reactions
    for (int i = 0; i < 20; i++) Ov_JsAPI_Promises_RunJobs();
    EXPECT_EQ(Out("console.log(out.join(','));"), "0,1,t,2,3,4,5,6,7,8,9");
}

TEST_F(JsTimers, APumpWhosePostFailedStillRunsLaterReactions) {
    // No app queue here: every post fails, as on a full queue. Queued jobs must still run on
    // the next run-jobs message, and the notice of a new job must post again.
    Run("var out = []; Promise.resolve().then(function(){ out.push(1); })"
        ".then(function(){ out.push(2); });");
    Ov_JsAPI_Promises_OnJobQueued();
    Ov_JsAPI_Promises_RunJobs();
    Run("Promise.resolve().then(function(){ out.push(3); });");
    for (int i = 0; i < 5; i++) Ov_JsAPI_Promises_RunJobs();
    EXPECT_EQ(Out("console.log(out.join(','));"), "1,2,3");
}

TEST_F(JsTimers, AReactionThatThrowsDoesNotStopThePump) {
    Run("var out = []; Promise.resolve().then(function(){ throw new Error('bad'); });"
        "Promise.resolve().then(function(){ out.push('next'); });");
    std::string printed = Pump();
    EXPECT_EQ(Out("console.log(out.join(','));"), "next");
    (void)printed; // a reaction that throws rejects its promise; the job itself succeeds
}

TEST_F(JsTimers, AnimationFramesRunOncePerFrameWithWallClockTime) {
    Run("var calls = [], f = function(t){ calls.push(typeof t + (t > 1.5e12)); };"
        "var first = requestAnimationFrame(f);"
        "var second = requestAnimationFrame(f);"
        "console.log(first != second);"
        "cancelAnimationFrame(first);"
        "var g = function(){ calls.push('g'); requestAnimationFrame(function(){ calls.push('h'); "
        "}); };"
        "cancelAnimationFrame(requestAnimationFrame(function(){ calls.push('cancelled'); }));"
        "requestAnimationFrame(g);");
    Ov_JsAPI_AnimationFrame_Run();
    EXPECT_EQ(Out("console.log(calls.join(','));"), "g,numbertrue");
    Ov_JsAPI_AnimationFrame_Run();
    EXPECT_EQ(Out("console.log(calls.join(','));"), "g,numbertrue,h");
    EXPECT_EQ(Out("try { requestAnimationFrame(1); } catch (e) { console.log(e.name); }"),
              "TypeError");
    Run("requestAnimationFrame(undefined);");
    EXPECT_NE(Capture(Ov_JsAPI_AnimationFrame_Run).find("Unhandled TypeError"), std::string::npos);
}

// The pump on a real app queue of two entries, which the test fills to make posts fail.
class JsPump : public JsTimers {
  protected:
    void SetUp() override {
        static bool vos = (Ov_Vos_Init(), true);
        (void)vos;
        static int counter;
        int32_t q = Ov_Vos_MsgQueueCreate(("jspump" + std::to_string(counter++)).c_str(), 2, 32);
        ASSERT_GT(q, 0);
        app_.queue = (uint32_t)q;
        tOvJContextOptions options = {};
        options.app = &app_;
        options.api_version = kOvJsApiVersion_6_0_0;
        ASSERT_TRUE(Ov_JContext_Create(&options));
    }
    void TearDown() override {
        // The queue goes first, as an app's does: the modules' listeners on it are closed with
        // it before the context's teardown unregisters them.
        Ov_Vos_MsgQueueDelete(app_.queue);
        Ov_JContext_Destroy();
    }
    void Fill() {
        while (Ov_Vos_MsgQueueSend(app_.queue, 1000, 0, 0, nullptr, 0) == kov_ok) {
        }
    }
    // The host's loop until the queue is empty: run-jobs messages run one job; after every
    // message the host gives the pump its chance to post again.
    void Drain() {
        int16_t type = 0, subtype = 0;
        uint32_t value = 0, length = 0;
        uint8_t buffer[32];
        testing::internal::CaptureStdout();
        while (Ov_Vos_MsgQueueReceive(app_.queue, 0, &type, &subtype, &value, buffer, sizeof buffer,
                                      &length) == kov_ok) {
            if (type == kov_msg_js_run_jobs) Ov_JsAPI_Promises_RunJobs();
            Ov_JsAPI_Promises_Resume();
        }
        testing::internal::GetCapturedStdout();
    }
    AppCommon app_ = {};
};

TEST_F(JsPump, ReactionsRunAfterTheQueueWasFullWhenTheyWereQueuedOrReposted) {
    Fill(); // the first notice cannot post
    Run("var out = []; Promise.resolve().then(function(){ out.push(1); })"
        ".then(function(){ out.push(2); }).then(function(){ out.push(3); });");
    Drain();
    EXPECT_EQ(Out("console.log(out.join(','));"), "1,2,3");
    Run("Promise.resolve().then(function(){ out.push(4); }).then(function(){ out.push(5); });");
    // One job runs, then its re-post finds the queue full.
    int16_t type = 0, subtype = 0;
    uint32_t value = 0, length = 0;
    uint8_t buffer[32];
    ASSERT_EQ(Ov_Vos_MsgQueueReceive(app_.queue, 0, &type, &subtype, &value, buffer, sizeof buffer,
                                     &length),
              kov_ok);
    ASSERT_EQ(type, kov_msg_js_run_jobs);
    Fill();
    testing::internal::CaptureStdout();
    Ov_JsAPI_Promises_RunJobs();
    testing::internal::GetCapturedStdout();
    Drain();
    EXPECT_EQ(Out("console.log(out.join(','));"), "1,2,3,4,5");
}

} // namespace
