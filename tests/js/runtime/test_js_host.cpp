// Pieces of the app host on a real host root: the heap snapshot file, written whole or not at
// all, and the companion-messaging service's notices turned into the socket's events.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "appmgmt/appdata/ov_app_data.h"
#include "gui/ov_gui_app_common.h"
#include "host/sim/ov_sim_app_comm.h"
#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_private.h"
#include "js/runtime/ov_jsdebugger_private.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "js/runtime/runjs_app.h"
#include "js/runtime/runjs_app_comm_private.h"
#include "vfs/vfs_test_support.h"
#include "vos/ov_vos.h"
#include "vos/ov_vos_queue.h"

namespace {

const bool s_root = ovtest::install_vfs_root();

constexpr uint8_t kApp = 7;

class VosEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        Ov_Vos_Init();
        ASSERT_EQ(Ov_AppData_Init(), kov_ok);
        ASSERT_EQ(Ov_AppComm_Init(), kov_ok);
    }
};
const bool s_vos = [] {
    ::testing::AddGlobalTestEnvironment(new VosEnvironment);
    return true;
}();

std::string prv_cache(const std::string &name) {
    return ovtest::host("apps/" + std::to_string(kApp) + "/assets/cache/" + name);
}

// Runs body inside a context of the app's thread.
void prv_in_app(const std::function<void()> &body) {
    ovtest::run_as(kApp, [&] {
        AppCommon app = {};
        app.queue = (uint32_t)Ov_Vos_MsgQueueCreate("TestApp", 32, 32);
        tOvJContextOptions options = {};
        options.app = &app;
        options.api_version = kOvJsApiVersion_6_0_0;
        ASSERT_TRUE(Ov_JContext_Create(&options));
        body();
        Ov_JContext_Destroy();
        Ov_Vos_MsgQueueDelete(app.queue);
    });
}

TEST(JsHeapSnapshotFile, WrittenWholeOrNotAtAll) {
    std::error_code error;
    std::filesystem::create_directories(prv_cache(""), error);
    ASSERT_FALSE(error) << error.message();
    prv_in_app([] {
        // A snapshot that is written: one CBOR map, its items closed by the break byte.
        ASSERT_TRUE(Ov_JsDebugger_WriteHeapSnapshot("/mnt/cache/heap.cbor"));
        std::string data = ovtest::read_file(prv_cache("heap.cbor"));
        ASSERT_GT(data.size(), 2u);
        EXPECT_EQ((uint8_t)data[0] >> 5, 5) << "a map";
        EXPECT_EQ((uint8_t)data.back(), 0xFF);
        EXPECT_FALSE(ovtest::exists(prv_cache("heap.cbor.tmp")));
        // A snapshot that cannot take its place (a folder holds its name) is a failure and
        // leaves neither a partial file nor its temporary one.
        std::filesystem::create_directories(prv_cache("taken.cbor/inside"));
        EXPECT_FALSE(Ov_JsDebugger_WriteHeapSnapshot("/mnt/cache/taken.cbor"));
        EXPECT_TRUE(std::filesystem::is_directory(prv_cache("taken.cbor/inside")));
        EXPECT_FALSE(ovtest::exists(prv_cache("taken.cbor.tmp")));
        // A path too long for the file layer is refused before anything is written.
        std::string long_path = "/mnt/cache/" + std::string(300, 'h');
        EXPECT_FALSE(Ov_JsDebugger_WriteHeapSnapshot(long_path.c_str()));
    });
}

// The socket's events, one line each, for each notice of the service in turn.
TEST(JsAppComm, SessionNoticesBecomeTheSocketsEvents) {
    const struct {
        uint32_t state;
        int32_t reason;
        const char *events;
    } cases[] = {
        {0, 1, "close 1 No transport mechanism to remote platform false"},
        {0, 6,
         "close 2 Failed to establish a session with Companion app false|"
         "error 1 Cannot establish icomm session for this app.  Try restarting."},
        {0, 4, "close 1 Session Closed true"},
        {3, 2, "close 2 Connection exists, but no response false"},
        {3, 99, "close 2 Unknown session error false"},
        {3, -1, "close 2 Unknown session error false"},
    };
    const char script[] = R"(
var log = function () { console.log(Array.prototype.join.call(arguments, ' ')); };
var socket = require('messaging').peerSocket;
socket.onopen = function () { log('open'); };
socket.onclose = function (e) { log('close', e.code, e.reason, e.wasClean); };
socket.onerror = function (e) { log('error', e.code, e.message); };
)";
    for (const auto &c : cases) {
        std::string output;
        prv_in_app([&] {
            quoll_value_t result = quoll_eval((const uint8_t *)script, sizeof script - 1, 0);
            ASSERT_FALSE(quoll_value_is_error(result));
            quoll_release_value(result);
            testing::internal::CaptureStdout();
            sOvAppCommStateMsg message = {};
            message.state.status = 2;
            EXPECT_EQ(Ovapp_RunJs_HandleAppCommMsg(kOvAppCommTransportChanged, &message), 0u);
            message.state.status = c.state;
            message.state.error = (uint32_t)c.reason;
            Ovapp_RunJs_HandleAppCommMsg(kOvAppCommTransportChanged, &message);
            output = testing::internal::GetCapturedStdout();
        });
        // The script's lines without their location prefix, joined by '|'.
        std::string events;
        for (size_t at = 0; (at = output.find("> ", at)) != std::string::npos;) {
            size_t end = output.find("\r\n", at);
            if (!events.empty()) events += "|";
            events += output.substr(at + 2, end - at - 2);
            at = end;
        }
        EXPECT_EQ(events, std::string("open|") + c.events) << c.state << " " << c.reason;
    }
}

TEST(JsAppComm, BadPacketsAndUnknownNoticesAreOnlyLogged) {
    std::string output;
    prv_in_app([&] {
        testing::internal::CaptureStdout();
        sOvAppCommDataMsg packet = {};
        packet.data_handle = 0;
        EXPECT_EQ(Ovapp_RunJs_HandleAppCommMsg(kOvAppCommMessage, &packet), 0u);
        EXPECT_EQ(Ovapp_RunJs_HandleAppCommMsg(7, nullptr), 0u);
        output = testing::internal::GetCapturedStdout();
    });
    EXPECT_NE(output.find("prv_process_app_comm_packet: invalid packet handle"), std::string::npos)
        << output;
    EXPECT_NE(output.find("submsg: 7, not supported by runjs app."), std::string::npos) << output;
}

// The script's console lines without their location prefix, joined by '|'.
std::string prv_lines(const std::string &output) {
    std::string lines;
    for (size_t at = 0; (at = output.find("> ", at)) != std::string::npos;) {
        size_t end = output.find("\r\n", at);
        if (!lines.empty()) lines += "|";
        lines += output.substr(at + 2, end - at - 2);
        at = end;
    }
    return lines;
}

// Run detection and swim laps reach a running exercise through the host's message dispatch;
// dictation and location notices are taken without a word.
TEST(JsHostMessages, RunDetectionAndSwimLapsReachTheExercise) {
    std::filesystem::create_directories(prv_cache(""));
    ASSERT_TRUE(
        ovtest::write_file(ovtest::host("apps/" + std::to_string(kApp) + "/assets/manifest.json"),
                           R"({"requestedPermissions": ["access_exercise", "access_activity"]})"));
    const char script[] = R"(
var ex = require('exercise').exercise;
ex.onstatechange = function () { console.log('state ' + ex.state); };
ex.onswimlength = function (e) { console.log('swim ' + e.lengthStart + ' ' + e.strokes); };
ex.start('run', {autopause: true});
)";
    const char swim[] = "ex.stop(); ex.start('swim');";
    std::string output;
    prv_in_app([&] {
        AppCommon *app = Ov_Tolvaport_GetApp();
        quoll_value_t result = quoll_eval((const uint8_t *)script, sizeof script - 1, 0);
        ASSERT_FALSE(quoll_value_is_error(result));
        quoll_release_value(result);
        testing::internal::CaptureStdout();
        const struct {
            int16_t type, subtype;
        } run[] = {{68, 1}, {68, 1}, {68, 2}, {68, 16}, {10, 1}, {10, 4}, {104, 1}, {72, 1}};
        for (const auto &m : run)
            EXPECT_EQ(Ovapp_RunJs_HandleMessage(app, m.type, m.subtype, nullptr), 8u);
        result = quoll_eval((const uint8_t *)swim, sizeof swim - 1, 0);
        EXPECT_FALSE(quoll_value_is_error(result));
        quoll_release_value(result);
        EXPECT_EQ(Ovapp_RunJs_HandleMessage(app, 72, 1, nullptr), 8u);
        EXPECT_EQ(Ovapp_RunJs_HandleMessage(app, 72, 2, nullptr), 8u);
        output = testing::internal::GetCapturedStdout();
    });
    // The second pause finds the exercise paused already; a swim lap of a run is nothing.
    EXPECT_EQ(prv_lines(output),
              "state paused|state started|state stopped|state started|swim 0 0|swim 0 0")
        << output;
}

} // namespace
