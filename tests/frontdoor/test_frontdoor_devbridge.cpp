// Developer bridge client and protocol against a bridge host on Python's websockets library
// (devbridge_peer.py): handshake and states, back-off, timers, install streams, launch,
// evaluation, app contents, heap snapshots, console output and the serialization switch. App
// management, the launcher and the JavaScript runtime are the doubles of devbridge_fakes.cpp.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "devbridge_fakes.h"
#include "frontdoor/ov_developer_bridge_private.h"
#include "frontdoor/ov_developer_bridge_protocol_private.h"
#include "host/ov_websocket.h"
#include "host/py_peer.h"
#include "js/runtime/ovsys_js_repl.h"
#include "support/scratch.h"
#include "vfs/ov_vfs_sim.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_timer.h"
#include "vos/ovsys_init_tracking.h"

namespace {

using pypeer::field;

// Upper bound for the waits that must succeed, in milliseconds. A wait ends as soon as its
// condition holds, so a passing test doesn't spend this time; it only delays the report of a
// failure.
constexpr int32_t kWaitMs = 15000;
// The heap snapshot test writes its file under "apps/7/", so this id and that path have to change
// together.
constexpr uint32_t kAppId = 7;
constexpr const char *kAppUuid = "1b2c3d4e-0000-4000-8000-00000000abcd";
// The emitter the bridge must name in warnings of its own, such as the one about a second
// installation. The lifecycle test also gives this UUID to an app that is not a JavaScript app.
constexpr const char *kSystemUuid = "00000001-0000-4000-8000-0000002e5d94";
// Sent as the Authorization header of the handshake. The handshake test searches the log for the
// part "s3cret", so a changed token must keep that part or the search would prove nothing.
constexpr const char *kToken = "Bearer s3cret-token";

// -- captured log lines (level 20 and above)

std::mutex g_log_lock;
// Guarded by g_log_lock, because the bridge's threads add lines while the test thread searches
// them. SetUp empties it, so a test doesn't match a line of the test before it.
std::vector<std::string> g_log;

// Formats into a local buffer before taking the lock, so the lock covers just the append. Lines
// are cut at 1023 characters, and logged() can't find text beyond that.
int prv_capture(const char *, const char *format, va_list args) {
    char line[1024];
    vsnprintf(line, sizeof line, format, args);
    std::lock_guard<std::mutex> guard(g_log_lock);
    g_log.push_back(line);
    return 1;
}

// Substring search over the lines captured since SetUp. It doesn't wait: a test must first see
// something that follows the log line, such as an answer or a state, before it asks.
bool logged(const std::string &text) {
    std::lock_guard<std::mutex> guard(g_log_lock);
    for (const std::string &line : g_log) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

// A JSON string's characters as Python wrote them, unescaped again.
std::string unescape(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        char next = text[++i];
        if (next == 'n') {
            out += '\n';
        } else if (next == 'u' && i + 4 < text.size()) {
            out += (char)strtol(text.substr(i + 1, 4).c_str(), nullptr, 16);
            i += 4;
        } else {
            out += next;
        }
    }
    return out;
}

// Builds a request from raw JSON: params goes in unescaped and must be valid JSON already. An
// empty string leaves the member out, which differs from "{}": "initialize" without params is
// refused with -32602. For example call("ping", "", 2) gives
// {"jsonrpc":"2.0","method":"ping","id":2}.
std::string call(const char *method, const std::string &params, int id) {
    std::string text = std::string("{\"jsonrpc\":\"2.0\",\"method\":\"") + method + "\"";
    if (!params.empty()) text += ",\"params\":" + params;
    return text + ",\"id\":" + std::to_string(id) + "}";
}

// Relative paths resolve against the working folder that SetUpTestSuite enters, so "staging/..."
// is the bridge's own staging folder. Any failure of stat counts as no file.
bool file_exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Queue that receives the bridge's state notifications. It is registered once for the whole
// program and wait_state() sleeps on it.
uint32_t g_subscriber;
// Stands in for the running app's message queue: the bridge posts evaluation and snapshot requests
// here, and app_message() takes them off as the app would.
uint32_t g_app_queue;

// Fixture around one bridge that lives as long as the process, while each test gets a fresh peer
// process, port, fake world and log. A test therefore has to leave the bridge disconnected, which
// TearDown enforces, and must not assume that internal counters or timers start from zero.
class DevBridge : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // One system for every suite of the program.
        static bool started = false;
        // The derived install fixture inherits this function, so it runs once for each of the two
        // suites. The flag is set before the steps below, so a set-up that failed halfway is not
        // run a second time over threads that already exist.
        if (started) return;
        started = true;
        // The device file system's root is the working folder.
        std::string folder = ovscratch::make_folder("ovbridge-");
        ASSERT_FALSE(folder.empty());
        // The tests open files by relative path, for example "staging/app_install.tmp0" and
        // "apps/7/assets/cache/heapsnapshot.cbor". They meet the bridge's files only because of
        // this change of folder, which comes before the file system is initialised.
        ASSERT_EQ(chdir(folder.c_str()), 0);
        Ov_Vos_ProcessSetDefaultId(kOvAppIdSystem);
        Ov_Vfs_Init(nullptr, nullptr);
        Ov_Vos_Init();
        Ovsys_InitTracking_Init();
        Ov_DeveloperBridge_RegisterHooks();
        Ov_DeveloperBridge_InitHeapSnapshot();
        Ov_DebugLog_SetForwardHook(prv_capture);
        // Static, so the descriptors and their names stay valid after this function returns,
        // whatever the started threads still refer to. The timer and WebSocket services run as
        // real threads; only the layers behind the bridge are doubles.
        static const sOvVosThreadDesc kThreads[] = {
            {0, "VOSTimers", Ov_VosTimers_Service, 4000, 14, kOvAppIdSystem, 1},
            {0, "SimWebSocket", Ov_WebSocket_ServiceThread, 4000, 14, kOvAppIdSystem, 1},
            {0, "DeveloperBridge", Ov_DeveloperBridge_Thread, 4000, 14, kOvAppIdSystem, 1},
        };
        for (const sOvVosThreadDesc &desc : kThreads) {
            ASSERT_EQ(Ov_Vos_ThreadCreate(&desc, nullptr, nullptr), kov_ok);
        }
        // Thread creation returns before a thread has finished its own start, so the registration
        // with the bridge below waits for this initialisation bit first.
        ASSERT_EQ(Ovsys_InitTracking_WaitBitsTimeout(1u << 3, kWaitMs), kov_ok);
        // Messages of 8 bytes, the size of the receive buffer in wait_state().
        g_subscriber = (uint32_t)Ov_Vos_MsgQueueCreate("DbSub", 64, 8);
        ASSERT_EQ(Ovpub_DeveloperBridge_Register(g_subscriber), kov_ok);
        // The depth of two is part of a test: the evaluation test fills this queue with exactly
        // two messages to provoke the refusal for a full queue. The 16-byte messages match the
        // buffers in drain() and app_message().
        g_app_queue = (uint32_t)Ov_Vos_MsgQueueCreate("FakeApp", 2, 16);
    }

    void SetUp() override {
        bridgefake::reset();
        // A test may end with requests still queued for the app, and the queue outlives it. Left
        // there, they would be taken for the next test's first hand-off.
        drain(g_app_queue);
        {
            std::lock_guard<std::mutex> guard(g_log_lock);
            g_log.clear();
        }
        // Set before any test connects, so that the first handshake already carries it.
        Ov_WebSocket_SetAuthorization(kToken);
        peer_.start(pypeer::script_path("devbridge_peer.py"), {});
        // The peer reports the port it listens on, and the tests build their URLs from that, so no
        // port number is fixed here.
        port_ = field(peer_.expect("listening"), "port");
        ASSERT_FALSE(port_.empty());
    }

    void TearDown() override {
        // Disconnecting comes before stopping the peer. The other way round the bridge would see a
        // lost connection and start its reconnect series, which could run on into the next test.
        Ovpub_DeveloperBridge_Disconnect();
        EXPECT_TRUE(wait_state(kOvDevBridgeDisconnected));
        peer_.stop();
        Ov_WebSocket_SetAuthorization(nullptr);
    }

    static void drain(uint32_t queue) {
        int16_t type, subtype;
        uint32_t value, length;
        uint8_t payload[16];
        // A timeout of 0 makes the receive return at once, so the loop ends when the queue is
        // empty.
        while (Ov_Vos_MsgQueueReceive(queue, 0, &type, &subtype, &value, payload, sizeof payload,
                                      &length) == kov_ok) {
        }
    }

    // Waits on the subscriber's notifications until the bridge is in the state.
    static bool wait_state(OvDevBridgeState wanted, int32_t timeout_ms = kWaitMs) {
        // A fixed deadline rather than a timeout per receive: each notification wakes the loop,
        // and a steady stream of them must not extend the wait beyond timeout_ms.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            // The state is asked for, not taken from the notification, which serves as a wake-up
            // alone. Checking before sleeping finds a state reached earlier, and a change between
            // the check and the receive leaves its notification in the queue. Stale notifications
            // cost just another turn. A state the bridge merely passes through can be missed.
            OvDevBridgeState state = 0;
            Ovpub_DeveloperBridge_GetState(&state);
            if (state == wanted) return true;
            int32_t left = (int32_t)std::chrono::duration_cast<std::chrono::milliseconds>(
                               deadline - std::chrono::steady_clock::now())
                               .count();
            if (left <= 0) return false;
            int16_t type, subtype;
            uint32_t value, length;
            uint8_t payload[8];
            Ov_Vos_MsgQueueReceive(g_subscriber, left, &type, &subtype, &value, payload,
                                   sizeof payload, &length);
        }
    }

    std::string url(const std::string &path) { return "ws://127.0.0.1:" + port_ + path; }

    // Connects to the path and waits for the open connection (state 3).
    std::string connect(const std::string &path = "/") {
        EXPECT_EQ(Ovpub_DeveloperBridge_SetUrl(url(path).c_str()), kov_ok);
        EXPECT_EQ(Ovpub_DeveloperBridge_Connect(), kov_ok);
        // Both ends are awaited: the peer's event shows that the handshake arrived, the state
        // shows that the bridge took the answer in. The returned event holds the request headers,
        // which the handshake test reads. The checks are EXPECT because ASSERT can't be used in a
        // function that returns a value.
        std::string line = peer_.expect("connected");
        EXPECT_TRUE(wait_state(kOvDevBridgeConnected));
        return line;
    }

    std::string initialize(const std::string &params = "{}") {
        // Uses id 1. When a sideloaded JavaScript app is running, an "appRunning" notification
        // follows this answer, and the caller must take it with message() or it will be mistaken
        // for the next answer.
        std::string reply = request(call("initialize", params, 1));
        EXPECT_TRUE(wait_state(kOvDevBridgeInitialized));
        return reply;
    }

    void connect_initialized(const std::string &params = "{}") {
        connect();
        initialize(params);
    }

    void send(const std::string &text) { peer_.send("send " + text); }

    std::string message() { return peer_.expect("message"); }

    // Returns the next message whatever its id, so it fits only when nothing unasked can come in
    // between. Requests whose answer depends on a later step of the test go through send() and
    // message() separately.
    std::string request(const std::string &text) {
        send(text);
        return message();
    }

    // A host ping answered next shows that nothing else was sent before it.
    void expect_nothing_before_ping(int id = 99) {
        // A stray message would itself be returned here as the reply, and the comparison of the id
        // exposes it: a notification has no id and an answer to another request has its own. Since
        // the ping is answered in turn, this also serves as a barrier for work the bridge did
        // earlier.
        std::string reply = request(call("ping", "", id));
        EXPECT_EQ(field(reply, "m.id"), std::to_string(id)) << reply;
        EXPECT_EQ(field(reply, "m.result"), "null") << reply;
    }

    // Fires the bridge's armed timer of the purpose as the timer thread would: its expiry
    // message on "DBridge". Expiries for every other armed id are posted too and must be
    // ignored.
    static void fire_timer(int16_t purpose) {
        uint32_t bridge = Ov_Vos_MsgQueueFindByName("DBridge");
        uint32_t probe = 0;
        // The probe is never started; its id is used as an upper bound. This relies on ids being
        // given out in rising order: if the probe gets 5, timers 0 to 4 are the candidates. It is
        // deleted before the loop so that it leaves nothing behind.
        ASSERT_EQ(Ov_Vos_TimerCreate(&probe, (int32_t)g_subscriber, 99), kov_ok);
        Ov_Vos_TimerDelete(probe);
        for (uint32_t id = 0; id < probe; id++) {
            // Just armed timers get an expiry. The purpose goes in the subtype and the id in the
            // payload, so the bridge can tell its current timer from the others posted here with
            // the same purpose.
            if (!Ov_Vos_TimerIsActive(id)) continue;
            ASSERT_EQ(Ov_Vos_MsgQueueSend(bridge, kov_msg_timer, purpose, 0, &id, sizeof id),
                      kov_ok);
        }
    }

    // The app whose debugging requests the bridge serves: a JavaScript app with its queue.
    static void run_js_app() {
        // Called before "initialize", this makes the bridge announce the app to the host; called
        // afterwards, as the evaluation and snapshot tests do, it announces nothing until the next
        // connection. The build id 0xAB appears in answers as "00000000000000AB".
        bridgefake::World &w = bridgefake::world();
        std::lock_guard<std::mutex> guard(w.lock);
        w.apps.push_back(bridgefake::make_app(kAppId, kAppUuid, 0xAB, true, true));
        w.running = kAppId;
        w.app_queue = g_app_queue;
    }

    // The server ends the connection; the bridge comes back and is initialised again, which
    // tells the host of the running JavaScript app.
    void reconnect_with_js_app() {
        // No Connect call is needed, since the bridge retries by itself after a close.
        // run_js_app() must have been called before, or the "appRunning" message awaited at the
        // end doesn't come. That message is consumed here, so the next one belongs to the caller.
        peer_.send("close 1000");
        peer_.expect("connected");
        ASSERT_TRUE(wait_state(kOvDevBridgeConnected));
        initialize();
        EXPECT_EQ(field(message(), "m.method"), "experimental.lifecycle.appRunning");
    }

    // The next message on the fake app's queue: its type and pointer-sized payload.
    static bool app_message(int16_t *out_type, void *out_payload, uint32_t size) {
        int16_t subtype;
        uint32_t value, length;
        uint8_t payload[16] = {};
        // Blocks for up to kWaitMs. The payload starts zeroed, and the caller states how many
        // bytes it wants: a pointer for an evaluation, an int32_t for a snapshot. The size must
        // not exceed the 16 bytes of the buffer.
        if (Ov_Vos_MsgQueueReceive(g_app_queue, kWaitMs, out_type, &subtype, &value, payload,
                                   sizeof payload, &length) != kov_ok) {
            return false;
        }
        memcpy(out_payload, payload, size);
        return true;
    }

    pypeer::Peer peer_;
    std::string port_;
};

// -- handshake, states and the JSON-RPC edges

TEST_F(DevBridge, HandshakeHeadersInitializeAndPing) {
    std::string connected = connect();
    EXPECT_EQ(field(connected, "X-Relay-Host-Roles"), "APP_HOST");
    EXPECT_EQ(field(connected, "X-Relay-Host-ID"), "Arlet 2 Simulator");
    EXPECT_EQ(field(connected, "X-Relay-Host-Display-Name"), "Arlet 2 Simulator");
    EXPECT_EQ(field(connected, "User-Agent"), "Orvek Tessen/35.255.1.1207-sim-d2b0f0bc9f");
    EXPECT_EQ(field(connected, "Authorization"), kToken);
    EXPECT_FALSE(Ovpub_DeveloperBridge_IsInitialized());
    // Null outputs are fine here because the state is checked first: before "initialize" the
    // answer is the not-initialised status.
    EXPECT_EQ(Ovpub_DeveloperBridge_GetTimestamp(nullptr, nullptr), kOvDevBridgeNotInitialised);

    // Base64 is the encoding used when none is named, so although the host offers both, the answer
    // lists just "none" as an additional one. The raw text is compared, which also pins the order
    // of the members and the size limit of 8192 that the oversize test relies on.
    std::string reply = initialize("{\"additionalEncodings\":[\"base64\",\"none\"]}");
    EXPECT_EQ(unescape(field(reply, "raw")),
              "{\"jsonrpc\":\"2.0\",\"result\":{\"device\":\"Tessen 35.255.1.1207-sim-d2b0f0bc9f\","
              "\"hostKind\":\"device\",\"capabilities\":{\"protocol\":{\"batchRequest\":false,"
              "\"maxMessageSize\":8192,\"additionalSerializations\":[\"cbor-definite\"]},\"io\":"
              "{\"write\":true,\"additionalEncodings\":[\"none\"]},\"appHost\":{\"install\":"
              "{\"sideloadStream\":true,\"appBundle\":true,\"companionBundle\":false,"
              "\"partialBundle\":true,\"appCompatibility\":[{\"family\":\"Tessen\",\"version\":"
              "\"255.1.1207-sim-d2b0f0bc9f\",\"maxAPIVersion\":\"6.0.0\"}]},\"launch\":"
              "{\"appComponent\":{\"canLaunch\":true}},\"screenshot\":{\"stream\":true,"
              "\"imageFormats\":[\"P6.sRGB\"]},\"debug\":{\"app\":{\"evalToString\":"
              "{\"supported\":true},\"heapSnapshot\":{\"supported\":true,\"formats\":"
              "[\"quoll-1\"]}}}},\"experimental\":{\"appLifecycle\":true}}},\"id\":1}");
    EXPECT_TRUE(Ovpub_DeveloperBridge_IsInitialized());
    // The starting values lie outside the limits below, so a call that returns ok without writing
    // its outputs would fail the test.
    uint32_t seconds = 99, ms = 9999;
    EXPECT_EQ(Ovpub_DeveloperBridge_GetTimestamp(&seconds, &ms), kov_ok);
    EXPECT_LT(seconds, 5u);
    EXPECT_LT(ms, 1000u);

    EXPECT_EQ(unescape(field(request(call("ping", "", 2)), "raw")),
              "{\"jsonrpc\":\"2.0\",\"result\":null,\"id\":2}");
    // A second initialize is answered, but the connection stays as it is.
    EXPECT_EQ(field(request(call("initialize", "{}", 3)), "m.id"), "3");
    expect_nothing_before_ping();
    EXPECT_TRUE(logged("Initialize request while in wrong state"));
    EXPECT_TRUE(Ovpub_DeveloperBridge_IsInitialized());

    struct Case {
        std::string text;
        const char *code;
        const char *id;
    };
    // The codes are those of JSON-RPC 2.0: -32602 for bad params, -32601 for an unknown method,
    // -32700 for text that can't be parsed. The last two answers carry a null id: a notification
    // has none, and none can be read from the broken text.
    const Case cases[] = {
        {call("initialize", "", 4), "-32602", "4"},
        {call("no.such.method", "{}", 5), "-32601", "5"},
        {"{\"jsonrpc\":\"2.0\",\"method\":\"no.such.notification\"}", "-32601", "null"},
        {"{\"jsonrpc\":\"2.0\",\"method\":\"pi", "-32700", "null"},
    };
    for (const Case &c : cases) {
        std::string error = request(c.text);
        EXPECT_EQ(field(error, "m.error.code"), c.code) << c.text;
        EXPECT_EQ(field(error, "m.id"), c.id) << c.text;
    }
    // The authorization is a secret: no log line carries it.
    EXPECT_FALSE(logged("s3cret"));
}

TEST_F(DevBridge, UrlRules) {
    std::string max = "wss://" + std::string(122, 'a');
    ASSERT_EQ(max.size(), 128u);
    struct Case {
        std::string url;
        eOvStatus status;
    };
    // The order matters: the last entry is the URL that GetUrl must return below. A space or a
    // line break is refused because the path goes into the text of the HTTP handshake, where it
    // would end the request target or begin a header line of its own.
    const Case cases[] = {
        {max, kov_ok},
        {max + "a", kov_invalid_param},
        {"http://127.0.0.1/", kov_invalid_param},
        {"ws://127.0.0.1/a b", kov_invalid_param},
        {"ws://127.0.0.1/\r\nX-Evil: 1", kov_invalid_param},
        {"ws://127.0.0.1:1/", kov_ok},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Ovpub_DeveloperBridge_SetUrl(c.url.c_str()), c.status) << c.url;
    }
    EXPECT_TRUE(logged("Dev bridge URL too long, got 130 characters, expected max of 129."));
    char text[130];
    EXPECT_EQ(Ovpub_DeveloperBridge_GetUrl(text, sizeof text), 17u);
    EXPECT_STREQ(text, "ws://127.0.0.1:1/");

    // Null drops the stored URL, and the bridge then reports its built-in address. The test checks
    // the scheme, port and path prefix and does not connect to it.
    EXPECT_EQ(Ovpub_DeveloperBridge_SetUrl(nullptr), kov_ok);
    Ovpub_DeveloperBridge_GetUrl(text, sizeof text);
    EXPECT_EQ(strncmp(text, "wss://", 6), 0) << text;
    EXPECT_NE(strstr(text, ":443/dbridge/"), nullptr) << text;
    EXPECT_TRUE(logged("No devbridge URL found, falling back to prod!"));
}

// -- reconnecting

TEST_F(DevBridge, BackoffSeriesRestartsAfterInitialize) {
    // A server that closes every connection: the attempts follow 0, 1 and 2 seconds apart.
    ASSERT_EQ(Ovpub_DeveloperBridge_SetUrl(url("/close").c_str()), kov_ok);
    ASSERT_EQ(Ovpub_DeveloperBridge_Connect(), kov_ok);
    std::vector<double> times;
    // Times come from the peer's events, so they measure when connections arrived and not when
    // this thread got round to reading them.
    for (int i = 0; i < 3; i++) times.push_back(std::stod(field(peer_.expect("connected"), "t")));
    // The next attempt, 2 seconds on, reaches a server that stays.
    ASSERT_EQ(Ovpub_DeveloperBridge_SetUrl(url("/").c_str()), kov_ok);
    times.push_back(std::stod(field(peer_.expect("connected"), "t")));
    // Each gap lies between its delay and the series' next one (4 s after 2), so a loaded
    // machine's late attempt is not taken for the next step of the series.
    const double delays[] = {0, 1, 2, 4};
    // The windows are half open to the next step: the first gap may last from 0 to 0.95 s, the
    // second from 0.95 to 1.95 s, the third from 1.95 to 3.95 s. The 0.05 s allows for timer and
    // clock rounding.
    for (size_t i = 0; i < 3; i++) {
        double gap = times[i + 1] - times[i];
        EXPECT_GT(gap, delays[i] - 0.05) << "attempt " << i;
        EXPECT_LT(gap, delays[i + 1] - 0.05) << "attempt " << i;
    }
    ASSERT_TRUE(wait_state(kOvDevBridgeConnected));
    initialize();

    // An initialised connection ended the series: the next close retries at once, not after
    // the 4 seconds that came next.
    auto closed_at = std::chrono::steady_clock::now();
    peer_.send("close 1000");
    peer_.expect("connected");
    // The limit of 3 s separates the two outcomes: a restarted series retries at once, while a
    // series that went on would wait 4 s.
    EXPECT_LT(std::chrono::steady_clock::now() - closed_at, std::chrono::milliseconds(3000));
    EXPECT_TRUE(wait_state(kOvDevBridgeConnected));
    EXPECT_TRUE(logged("Developer bridge websocket closed (reason 1 code 1000)"));
}

TEST_F(DevBridge, RetryAfterThenUnauthorized) {
    // A refusal with Retry-After 2 waits 2 s instead of 0, and still advances the series.
    ASSERT_EQ(Ovpub_DeveloperBridge_SetUrl(url("/deny503?after=2").c_str()), kov_ok);
    ASSERT_EQ(Ovpub_DeveloperBridge_Connect(), kov_ok);
    double first = std::stod(field(peer_.expect("refused"), "t"));
    // The URL may change only once the refusal has been handled. Changed earlier, it could not be
    // told which attempt used it; from here the 2 s wait leaves time to set it for the next one.
    ASSERT_TRUE(wait_state(kOvDevBridgeReconnectBackoff));
    ASSERT_EQ(Ovpub_DeveloperBridge_SetUrl(url("/close").c_str()), kov_ok);
    double second = std::stod(field(peer_.expect("connected"), "t"));
    // A plain first step of the series would reconnect with no delay, so a gap above 1 s proves
    // that Retry-After was used. The upper limit leaves room for a slow machine.
    EXPECT_GT(second - first, 1.0);
    EXPECT_LT(second - first, 3.2);
    ASSERT_EQ(Ovpub_DeveloperBridge_SetUrl(url("/deny401").c_str()), kov_ok);
    double third = std::stod(field(peer_.expect("refused"), "t"));
    // The refusal used up the step of 0 s, so after the close the next delay is 1 s. Had
    // Retry-After not advanced the series, this attempt would come at once and fall below 0.95 s.
    EXPECT_GT(third - second, 0.95);
    EXPECT_LT(third - second, 1.9);

    // HTTP 401: no retry until asked again.
    ASSERT_TRUE(wait_state(kOvDevBridgeUnauthorized));
    // The series would go on with 2 s, so 2.5 s of silence from the peer shows that no retry was
    // scheduled. The state is then read again to show that it didn't change meanwhile.
    EXPECT_EQ(peer_.line(2500), "");
    OvDevBridgeState state = 0;
    Ovpub_DeveloperBridge_GetState(&state);
    EXPECT_EQ(state, kOvDevBridgeUnauthorized);
    ASSERT_EQ(Ovpub_DeveloperBridge_SetUrl(url("/").c_str()), kov_ok);
    // Setting a URL is not enough to leave the unauthorized state; the explicit Connect is what
    // starts an attempt again.
    ASSERT_EQ(Ovpub_DeveloperBridge_Connect(), kov_ok);
    peer_.expect("connected");
    EXPECT_TRUE(wait_state(kOvDevBridgeConnected));
}

TEST_F(DevBridge, KeepAliveOnlyWhenInitializedAndInactivityReconnects) {
    connect();
    // Purpose 2 is the keep-alive timer and purpose 1, used further down, the inactivity timer.
    // Posting the expiry by hand spares the test their real intervals.
    fire_timer(2);
    send(call("ping", "", 10));
    // Reads every event in turn instead of waiting for the message, so that a keep-alive sent
    // ahead of the ping's answer is noticed. The answer ends the loop, and an empty line, meaning
    // that the peer stayed silent, fails the test.
    for (std::string line = peer_.line(); field(line, "event") != "message"; line = peer_.line()) {
        ASSERT_NE(field(line, "event"), "keepalive") << "a keep-alive before initialize";
        ASSERT_FALSE(line.empty());
    }

    initialize();
    fire_timer(2);
    std::string ping = peer_.expect("keepalive");
    EXPECT_EQ(field(ping, "params"), "false");

    fire_timer(1);
    // The inactivity expiry closes the connection and the bridge opens a new one without being
    // asked, unlike a Disconnect call, after which it stays closed.
    peer_.expect("connected");
    EXPECT_TRUE(logged("Developer bridge disconnecting due to server inactivity timeout"));
    EXPECT_TRUE(wait_state(kOvDevBridgeConnected));
}

TEST_F(DevBridge, OversizeRequestsAreRefusedByTheirIdAndSerializationSwitches) {
    connect_initialized();
    // 8200 characters of padding push the request past the 8192-byte limit. The refusal must still
    // name id 5, so the bridge has to find the id of a message it doesn't process as a whole. The
    // ping that follows shows that there was one answer and that the connection survived.
    std::string big = call("ping", "{\"pad\":\"" + std::string(8200, 'x') + "\"}", 5);
    send(big);
    std::string refusal = message();
    EXPECT_EQ(field(refusal, "m.id"), "5");
    EXPECT_EQ(field(refusal, "m.error.code"), "-32602");
    EXPECT_NE(unescape(field(refusal, "m.error.message")).find("maxMessageSize 8192"),
              std::string::npos);
    expect_nothing_before_ping(6);

    // A notification without an id, so no answer is awaited. It is the last message sent as JSON
    // text: what follows must be CBOR until the switch back.
    send("{\"jsonrpc\":\"2.0\",\"method\":\"protocol.serialization.change\",\"params\":"
         "{\"serialization\":\"cbor-definite\"}}");
    peer_.send("send-cbor {\"jsonrpc\":\"2.0\",\"method\":\"ping\",\"id\":7}");
    EXPECT_EQ(unescape(field(message(), "raw")), "{\"jsonrpc\":\"2.0\",\"result\":null,\"id\":7}");
    // Opens and fills a stream over CBOR to show that nested params with strings and integers work
    // there as they do in JSON.
    peer_.send("send-cbor " + call("app.install.stream.begin", "{\"componentBundle\":\"app\"}", 8));
    EXPECT_EQ(field(message(), "m.result.stream"), "0");
    peer_.send("send-cbor " +
               call("io.write", "{\"stream\":0,\"encoding\":\"none\",\"data\":\"abc\"}", 9));
    EXPECT_EQ(field(message(), "m.result"), "null");
    // An unknown serialization is refused with a null id, as a notification has none. The refusal
    // leaves CBOR in force: the switch back to JSON below is still sent as CBOR, and only the last
    // ping is plain text again.
    peer_.send("send-cbor {\"jsonrpc\":\"2.0\",\"method\":\"protocol.serialization.change\","
               "\"params\":{\"serialization\":\"xml\"}}");
    std::string error = message();
    EXPECT_EQ(field(error, "m.error.code"), "-32602");
    EXPECT_EQ(field(error, "m.id"), "null");
    peer_.send("send-cbor {\"jsonrpc\":\"2.0\",\"method\":\"protocol.serialization.change\","
               "\"params\":{\"serialization\":\"json\"}}");
    expect_nothing_before_ping(10);
}

// -- sideload install

TEST_F(DevBridge, InstallStreamsBeginWriteAbort) {
    connect_initialized();
    EXPECT_EQ(field(request(call("app.install.stream.begin", "{\"componentBundle\":\"app\"}", 2)),
                    "m.result.stream"),
              "0");
    EXPECT_TRUE(file_exists("staging/app_install.tmp0"));
    EXPECT_EQ(field(request(call("app.install.stream.begin", "{\"componentBundle\":\"app\"}", 3)),
                    "m.result.stream"),
              "1");
    // The second stream is granted all the same; the warning is an extra notification after its
    // answer. It must be taken here, or the first io.write below would receive it as its reply.
    std::string warning = message();
    EXPECT_EQ(field(warning, "m.method"), "console.message");
    EXPECT_EQ(field(warning, "m.params.kind"), "warn");
    EXPECT_EQ(field(warning, "m.params.fromHost"), "true");
    EXPECT_EQ(field(warning, "m.params.emittedBy.uuid"), kSystemUuid);
    EXPECT_EQ(field(warning, "m.params.message.0"), "Another installation is already in progress.");

    struct Case {
        std::string params;
        const char *code; // empty: answered null
    };
    // Run in order against the two open streams. The first two writes append 00 01 02 and ff to
    // stream 0, one with the encoding left out and one with Base64 named. A write without data is
    // accepted as empty. The others are refused: unknown encoding, bad Base64, a stream that isn't
    // open, a stream that is no number, and missing params.
    const Case cases[] = {
        {"{\"stream\":0,\"data\":\"AAEC\"}", ""},
        {"{\"stream\":0,\"encoding\":\"base64\",\"data\":\"/w==\"}", ""},
        {"{\"stream\":1,\"encoding\":\"none\",\"data\":\"plain\"}", ""},
        {"{\"stream\":1}", ""},
        {"{\"stream\":0,\"encoding\":\"hex\",\"data\":\"00\"}", "-32602"},
        {"{\"stream\":0,\"data\":\"not base64!\"}", "-32602"},
        {"{\"stream\":5,\"data\":\"AAEC\"}", "-32602"},
        {"{\"stream\":\"0x\",\"data\":\"AAEC\"}", "-32602"},
        {"", "-32602"},
    };
    int id = 10;
    for (const Case &c : cases) {
        std::string reply = request(call("io.write", c.params, id++));
        if (*c.code) {
            EXPECT_EQ(field(reply, "m.error.code"), c.code) << c.params;
        } else {
            EXPECT_EQ(field(reply, "m.result"), "null") << c.params;
        }
    }
    FILE *file = fopen("staging/app_install.tmp0", "rb");
    ASSERT_NE(file, nullptr);
    uint8_t bytes[8];
    // The buffer is larger than the four expected bytes, so anything a refused write had added
    // would show up in the count. The file is read while its stream is still open, so the chunks
    // must already have been written through.
    EXPECT_EQ(fread(bytes, 1, sizeof bytes, file), 4u);
    fclose(file);
    EXPECT_EQ(memcmp(bytes, "\x00\x01\x02\xff", 4), 0);

    EXPECT_EQ(
        field(request(call("app.install.stream.begin", "{\"componentBundle\":\"watch\"}", 30)),
              "m.error.code"),
        "-32602");
    // An abort removes the staging file and closes the stream number, which is why a second abort
    // of stream 0 gets an error.
    EXPECT_EQ(field(request(call("app.install.stream.abort", "{\"stream\":0}", 31)), "m.result"),
              "null");
    EXPECT_FALSE(file_exists("staging/app_install.tmp0"));
    EXPECT_EQ(
        field(request(call("app.install.stream.abort", "{\"stream\":0}", 32)), "m.error.code"),
        "-32602");
    EXPECT_EQ(field(request(call("app.install.stream.abort", "{\"stream\":1}", 33)), "m.result"),
              "null");
    // With every stream aborted, numbering starts over.
    EXPECT_EQ(field(request(call("app.install.stream.begin", "{\"componentBundle\":\"app\"}", 34)),
                    "m.result.stream"),
              "0");

    // A connection that ends takes its unfinished streams with it.
    peer_.send("close 1000");
    // The stream opened just before was left unfinished on purpose. Once the bridge is connected
    // again its file must be gone, so the clean-up belongs to the end of the old connection.
    peer_.expect("connected");
    EXPECT_TRUE(wait_state(kOvDevBridgeConnected));
    EXPECT_FALSE(file_exists("staging/app_install.tmp0"));
}

// Adds a whole sideload and the check that it cleaned up after itself. The bundles are plain text
// with a header line that the fake package layer reads.
class DevBridgeInstall : public DevBridge {
  protected:
    // Streams a bundle (in a Base64 and a plain chunk) and finalizes it; the finalize answer.
    std::string sideload(const std::string &header, int id) {
        // Uses four ids, from id to id + 3, and returns the answer to the last. Callers must leave
        // that much room between calls.
        std::string begin =
            request(call("app.install.stream.begin", "{\"componentBundle\":\"app\"}", id));
        std::string stream = field(begin, "m.result.stream");
        std::string encoded;
        static const char kAlphabet[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        // The header line in Base64 (padded), then a tail in plain text.
        std::string line = header + "\n";
        // Packs three bytes into 24 bits and takes four 6-bit digits from them. The header "ZIP?"
        // with its newline is five bytes: "ZIP" gives "WklQ", and the remaining two bytes give
        // "Pwo=".
        for (size_t i = 0; i < line.size(); i += 3) {
            uint32_t n = (uint8_t)line[i] << 16;
            if (i + 1 < line.size()) n |= (uint8_t)line[i + 1] << 8;
            if (i + 2 < line.size()) n |= (uint8_t)line[i + 2];
            encoded += kAlphabet[(n >> 18) & 63];
            encoded += kAlphabet[(n >> 12) & 63];
            // A last group of one byte ends in two padding signs, one of two bytes in a single
            // sign. Missing bytes count as zero in n.
            encoded += i + 1 < line.size() ? kAlphabet[(n >> 6) & 63] : '=';
            encoded += i + 2 < line.size() ? kAlphabet[n & 63] : '=';
        }
        EXPECT_EQ(
            field(request(call("io.write",
                               "{\"stream\":" + stream + ",\"data\":\"" + encoded + "\"}", id + 1)),
                  "m.result"),
            "null");
        EXPECT_EQ(field(request(call("io.write",
                                     "{\"stream\":" + stream +
                                         ",\"encoding\":\"none\",\"data\":\"tail\"}",
                                     id + 2)),
                        "m.result"),
                  "null");
        // The newline that closes the header came in the first chunk and "tail" in the second, so
        // the installed bundle must read as header, newline and tail if the two encodings were
        // joined correctly.
        return request(call("app.install.stream.finalize", "{\"stream\":" + stream + "}", id + 3));
    }

    static std::string bundle(int partial) {
        // The build id is read as hexadecimal: 1234 comes back as "0000000000001234". The last
        // number selects the kind of install, 0 for "full" and 1 for "partial".
        return std::string("BUNDLE 5eed0000-0000-4000-8000-000000000001 1234 ") +
               std::to_string(partial);
    }

    // Every install leaves no open bundle, no held lock and no staging file behind. The bridge
    // releases them after its answer: a ping answered shows that it is done.
    void expect_released() {
        expect_nothing_before_ping();
        bridgefake::World &w = bridgefake::world();
        std::lock_guard<std::mutex> guard(w.lock);
        EXPECT_EQ(w.open_bundles, 0);
        EXPECT_EQ(w.pkg_lock_depth, 0);
        DIR *staging = opendir("staging");
        ASSERT_NE(staging, nullptr);
        // The entries "." and ".." are in every folder, so names that begin with a point are
        // passed over. Any other entry is a staging file that an install failed to delete.
        for (dirent *entry; (entry = readdir(staging)) != nullptr;) {
            EXPECT_EQ(entry->d_name[0], '.') << "left behind: " << entry->d_name;
        }
        closedir(staging);
    }
};

TEST_F(DevBridgeInstall, FinalizeInstallsAndMarksSideloaded) {
    connect_initialized();
    std::string reply = sideload(bundle(0), 2);
    EXPECT_EQ(unescape(field(reply, "raw")),
              "{\"jsonrpc\":\"2.0\",\"result\":{\"app\":{\"uuid\":"
              "\"5eed0000-0000-4000-8000-000000000001\",\"buildID\":\"0000000000001234\"},"
              "\"components\":[\"app\"],\"installType\":\"full\"},\"id\":5}");
    {
        bridgefake::World &w = bridgefake::world();
        std::lock_guard<std::mutex> guard(w.lock);
        EXPECT_EQ(w.last_bundle, bundle(0) + "\ntail");
        ASSERT_EQ(w.install_clients.size(), 1u);
        EXPECT_EQ(w.install_clients[0], 255u);
        // The fake gives the installed app the id 40. The lookup runs with the world's lock held,
        // as does every other read in this block.
        ASSERT_NE(bridgefake::find(40), nullptr);
        EXPECT_TRUE(bridgefake::find(40)->sideloaded);
        EXPECT_EQ(w.list_changed, 1);
    }
    expect_released();
    EXPECT_TRUE(logged("Successfully sideloaded bundle /system/staging/app_install.tmp0"));

    // A partial bundle over the sideloaded app; a second finalize of the same stream is refused
    // instead of installing it twice.
    std::string begin =
        request(call("app.install.stream.begin", "{\"componentBundle\":\"app\"}", 10));
    std::string stream = field(begin, "m.result.stream");
    request(call("io.write",
                 "{\"stream\":" + stream + ",\"encoding\":\"none\",\"data\":\"" + bundle(1) + "\"}",
                 11));
    // Both requests are sent without waiting for an answer, so the second can arrive while the
    // first is still being installed.
    send(call("app.install.stream.finalize", "{\"stream\":" + stream + "}", 12));
    send(call("app.install.stream.finalize", "{\"stream\":" + stream + "}", 13));
    std::string a = message(), b = message();
    // The refusal may overtake the install or come after it, so the two answers are told apart by
    // id instead of by order.
    std::string done = field(a, "m.id") == "12" ? a : b;
    std::string refused = field(a, "m.id") == "12" ? b : a;
    EXPECT_EQ(field(done, "m.result.installType"), "partial") << done;
    EXPECT_EQ(field(refused, "m.error.code"), "-32602") << refused;
    expect_nothing_before_ping();
    std::lock_guard<std::mutex> guard(bridgefake::world().lock);
    // One full install from the first half and one partial: the refused finalize didn't reach the
    // installer.
    EXPECT_EQ(bridgefake::world().install_clients.size(), 2u);
}

TEST_F(DevBridgeInstall, TheBridgeAnswersWhileAnInstallWaits) {
    {
        bridgefake::World &w = bridgefake::world();
        std::lock_guard<std::mutex> guard(w.lock);
        // Makes the fake installer wait until release_installs(). The app and its manifest are set
        // up as well, so that the listing asked for later has something to show. No app is marked
        // as running, so "initialize" sends no extra notification.
        w.hold_installs = true;
        w.apps.push_back(bridgefake::make_app(kAppId, kAppUuid, 0xAB, true, true));
        w.manifest = {{"main.js", {}}};
    }
    connect_initialized();
    std::string begin =
        request(call("app.install.stream.begin", "{\"componentBundle\":\"app\"}", 2));
    std::string stream = field(begin, "m.result.stream");
    request(call("io.write",
                 "{\"stream\":" + stream + ",\"encoding\":\"none\",\"data\":\"" + bundle(0) + "\"}",
                 3));
    // Sent without waiting: its answer comes only after the release below, so request() would time
    // out here.
    send(call("app.install.stream.finalize", "{\"stream\":" + stream + "}", 4));
    // The install waits, on the worker: the bridge goes on answering, and a listing, which
    // shows the app as the install leaves it, is answered after the install.
    expect_nothing_before_ping(5);
    send(call("app.contents.stream.list",
              std::string("{\"uuid\":\"") + kAppUuid + "\",\"stream\":3}", 6));
    // This ping overtakes both pending requests. Together with the order of the two messages after
    // the release, id 4 and then id 6, it shows that the listing was queued behind the install and
    // did not block the bridge.
    expect_nothing_before_ping(7);
    bridgefake::release_installs();
    std::string installed = message();
    EXPECT_EQ(field(installed, "m.id"), "4") << installed;
    EXPECT_EQ(field(installed, "m.result.app.buildID"), "0000000000001234") << installed;
    std::string listed = message();
    EXPECT_EQ(field(listed, "m.id"), "6") << listed;
    EXPECT_EQ(field(listed, "m.result"), "null") << listed;
    EXPECT_EQ(field(peer_.expect("stream"), "end"), "finalize");
    expect_released();
}

TEST_F(DevBridgeInstall, FinalizeFailuresAnswerTheirMessages) {
    connect_initialized();
    struct Case {
        uint32_t install_result;
        bool gallery_app; // the same UUID is installed from the gallery
        bool bad_bundle;
        const char *code;
        const char *text;
    };
    // The first five rows let the fake installer return an error. Known results have a text of
    // their own, while 77 has none and falls into the general message that quotes the number. The
    // last two rows fail before the installer is called.
    const Case cases[] = {
        {22, false, false, "-1", "Application bundle too large; reduce size and try again."},
        {6, false, false, "-1",
         "Cannot install application. Either this is a Orvek application or you used an internal "
         "only permission."},
        {1281, false, false, "-1",
         "Too many applications installed; uninstall an application and try again."},
        {2851, false, false, "-1",
         "Exceeded filesystem quota while installing application; uninstall this application and "
         "try again."},
        {77, false, false, "-1", "Install failed (install, error 77)"},
        {0, true, false, "-1",
         "Cannot replace an application installed via the gallery; uninstall the application and "
         "try again."},
        {0, false, true, "-32603", "Failed to read bundle: it cannot be opened"},
    };
    int id = 100;
    for (const Case &c : cases) {
        {
            bridgefake::World &w = bridgefake::world();
            std::lock_guard<std::mutex> guard(w.lock);
            w.install_result = c.install_result;
            // An app left from an earlier row would change the outcome of the next one, so each
            // row starts from an empty list.
            w.apps.clear();
            if (c.gallery_app) {
                // The same UUID as in bundle(), but with the last flag false, so it counts as an
                // app that was not sideloaded and may not be replaced.
                w.apps.push_back(bridgefake::make_app(30, "5eed0000-0000-4000-8000-000000000001", 1,
                                                      true, false));
            }
        }
        // "ZIP?" lacks the header the fake expects, so the bundle can't be opened.
        std::string reply = sideload(c.bad_bundle ? "ZIP?" : bundle(0), id);
        // Steps by ten because sideload() uses four ids for each row.
        id += 10;
        EXPECT_EQ(field(reply, "m.error.code"), c.code) << c.text;
        EXPECT_EQ(unescape(field(reply, "m.error.message")), c.text);
        expect_released();
    }
    std::lock_guard<std::mutex> guard(bridgefake::world().lock);
    // The gallery app was refused before the pipeline ran, the unreadable bundle before that.
    EXPECT_EQ(bridgefake::world().install_clients.size(), 5u);
}

// -- launch

TEST_F(DevBridge, LaunchComponent) {
    connect_initialized();
    {
        std::lock_guard<std::mutex> guard(bridgefake::world().lock);
        bridgefake::world().apps.push_back(
            bridgefake::make_app(kAppId, kAppUuid, 0xAB, true, true));
    }
    std::string uuid = std::string("\"uuid\":\"") + kAppUuid + "\"";
    EXPECT_EQ(
        field(request(call("app.launchComponent", "{\"component\":\"clockface\"," + uuid + "}", 2)),
              "m.error.code"),
        "-32602");
    // An unknown component is rejected while the params are parsed, before any app is looked up.
    EXPECT_TRUE(logged("Failed to parse field 'component', "));
    EXPECT_EQ(field(request(call("app.launchComponent",
                                 "{\"component\":\"app\",\"uuid\":"
                                 "\"00000000-0000-4000-8000-00000000ffff\"}",
                                 3)),
                    "m.error.code"),
              "-32602");
    EXPECT_TRUE(logged("Failed to find local ID for uuid: 00000000-0000-4000-8000-00000000ffff"));

    std::string reply =
        request(call("app.launchComponent", "{\"component\":\"app\"," + uuid + "}", 4));
    EXPECT_EQ(unescape(field(reply, "raw")),
              std::string("{\"jsonrpc\":\"2.0\",\"result\":{\"component\":\"app\",\"uuid\":\"") +
                  kAppUuid + "\",\"buildID\":\"00000000000000AB\"},\"id\":4}");

    // Another app runs: the launch waits for it, so it is asked to go.
    {
        std::lock_guard<std::mutex> guard(bridgefake::world().lock);
        // With this result the launch is queued behind the running app 9. The bridge must ask that
        // app to exit and still answer with success.
        bridgefake::world().launch_result = 11;
        bridgefake::world().running = 9;
    }
    EXPECT_EQ(field(request(call("app.launchComponent", "{\"component\":\"app\"," + uuid + "}", 5)),
                    "m.result.buildID"),
              "00000000000000AB");
    // The app ahead ended between the launch and the request: the pending launch runs now.
    {
        std::lock_guard<std::mutex> guard(bridgefake::world().lock);
        // The launch result still says that the launch waits, but no app is running any more. The
        // bridge must not send an exit request in this case, which the count below confirms.
        bridgefake::world().running = kOvAppIdNone;
    }
    EXPECT_EQ(field(request(call("app.launchComponent", "{\"component\":\"app\"," + uuid + "}", 7)),
                    "m.result.buildID"),
              "00000000000000AB");
    {
        std::lock_guard<std::mutex> guard(bridgefake::world().lock);
        bridgefake::world().launch_result = 18;
    }
    EXPECT_EQ(field(request(call("app.launchComponent", "{\"component\":\"app\"," + uuid + "}", 6)),
                    "m.error.code"),
              "-32603");
    std::lock_guard<std::mutex> guard(bridgefake::world().lock);
    const bridgefake::World &w = bridgefake::world();
    // Four attempts, the failed one included. The unknown component and the unknown UUID didn't
    // get as far as the launcher.
    EXPECT_EQ(w.launched, (std::vector<uint32_t>{kAppId, kAppId, kAppId, kAppId}));
    ASSERT_EQ(w.exit_requests.size(), 1u);
    // The one exit request comes from the launch that found app 9 running.
    EXPECT_EQ(w.exit_requests[0], (std::pair<uint32_t, uint32_t>{9, 5}));
    EXPECT_EQ(w.pokes, 4);
}

// -- evaluation

TEST_F(DevBridge, EvalHandOffAndResults) {
    connect_initialized();
    // For evaluations that are refused at once. One that is handed to the app is answered only
    // after SendEvalResult, so those use send() and message().
    auto eval = [&](int id) {
        return request(call("app.debug.evalToString", "{\"cmd\":\"1+1\"}", id));
    };
    EXPECT_EQ(unescape(field(eval(2), "m.error.message")),
              "Eval requests are permitted only for sideloaded JS applications.");
    run_js_app();
    {
        std::lock_guard<std::mutex> guard(bridgefake::world().lock);
        bridgefake::world().app_queue = 0;
    }
    EXPECT_EQ(unescape(field(eval(3), "m.error.message")),
              "Application queue not found - is the app running?");
    {
        std::lock_guard<std::mutex> guard(bridgefake::world().lock);
        bridgefake::world().app_queue = g_app_queue;
    }
    // The console's prompt holds the engine: refused at once, nothing handed to the app.
    Ovsys_JsRepl_SetConsolePrompt(true);
    EXPECT_EQ(unescape(field(eval(11), "m.error.message")),
              "The console's JS prompt holds the engine; leave it (type ! there) to evaluate from "
              "the bridge.");
    Ovsys_JsRepl_SetConsolePrompt(false);
    {
        std::lock_guard<std::mutex> guard(bridgefake::world().lock);
        // None of the refusals so far may have taken the command buffer, or the console and the
        // app would find it locked.
        EXPECT_EQ(bridgefake::world().repl_locks, 0);
    }

    send(call("app.debug.evalToString", "{\"cmd\":\"6*7\"}", 4));
    int16_t type = 0;
    char *request_id = nullptr;
    // The message carries a pointer to the request's id as text. The test hands the same pointer
    // back with the result, which is how the bridge matches the two.
    ASSERT_TRUE(app_message(&type, &request_id, sizeof request_id));
    EXPECT_EQ(type, kov_msg_js_eval);
    EXPECT_STREQ(request_id, "4");
    EXPECT_EQ(unescape(field(eval(5), "m.error.message")),
              "Concurrent eval requests are not supported.");
    // A success needs a value. The refusal doesn't use up the request, since the next call with
    // the same pointer still delivers the answer. A failed evaluation, further down, may pass null
    // and is answered with an empty value.
    EXPECT_EQ(Ovpub_DeveloperBridge_SendEvalResult(true, nullptr, request_id), kov_invalid_param);
    EXPECT_EQ(Ovpub_DeveloperBridge_SendEvalResult(true, "42", request_id), kov_ok);
    EXPECT_EQ(unescape(field(message(), "raw")),
              "{\"jsonrpc\":\"2.0\",\"result\":{\"success\":true,\"value\":\"42\"},\"id\":4}");
    {
        std::lock_guard<std::mutex> guard(bridgefake::world().lock);
        EXPECT_EQ(bridgefake::world().command, "6*7");
        // One lock for the evaluation that reached the app; the concurrent one was refused before
        // it touched the buffer.
        EXPECT_EQ(bridgefake::world().repl_locks, 1);
    }

    send(call("app.debug.evalToString", "{\"cmd\":\"throw 1\"}", 6));
    ASSERT_TRUE(app_message(&type, &request_id, sizeof request_id));
    EXPECT_EQ(Ovpub_DeveloperBridge_SendEvalResult(false, nullptr, request_id), kov_ok);
    std::string failed = message();
    EXPECT_EQ(field(failed, "m.result.success"), "false");
    EXPECT_EQ(field(failed, "m.result.value"), "");

    // A value whose escapes outgrow the answer's 256 bytes is no cut result but an error.
    send(call("app.debug.evalToString", "{\"cmd\":\"s\"}", 10));
    ASSERT_TRUE(app_message(&type, &request_id, sizeof request_id));
    const std::string controls(127, '\x01');
    EXPECT_EQ(Ovpub_DeveloperBridge_SendEvalResult(true, controls.c_str(), request_id), kov_ok);
    EXPECT_EQ(unescape(field(message(), "raw")),
              "{\"jsonrpc\":\"2.0\",\"error\":{\"code\":-32603,\"message\":\"Internal "
              "Error\"},\"id\":10}");
    EXPECT_TRUE(logged("app.debug.evalToString: the JSON text does not fit in 256 bytes"));

    // A full app queue refuses the hand-off and gives the command buffer back.
    uint8_t filler[8] = {};
    // Two messages fill the queue, which was created with that depth. The bridge already holds the
    // command buffer when its own post fails.
    ASSERT_EQ(Ov_Vos_MsgQueueSend(g_app_queue, 1, 0, 0, filler, sizeof filler), kov_ok);
    ASSERT_EQ(Ov_Vos_MsgQueueSend(g_app_queue, 1, 0, 0, filler, sizeof filler), kov_ok);
    EXPECT_EQ(unescape(field(eval(7), "m.error.message")),
              "Application queue is full, cannot initiate eval.");
    drain(g_app_queue);
    expect_nothing_before_ping();
    {
        std::lock_guard<std::mutex> guard(bridgefake::world().lock);
        // The only unlock is for the hand-off that failed. For evaluations that reached the app
        // the bridge itself doesn't release the buffer.
        EXPECT_EQ(bridgefake::world().repl_unlocks, 1);
    }

    // A connection that ends forgets its evaluation: the late result answers nothing, and the
    // next connection may evaluate at once.
    send(call("app.debug.evalToString", "{\"cmd\":\"1\"}", 8));
    ASSERT_TRUE(app_message(&type, &request_id, sizeof request_id));
    reconnect_with_js_app();
    // The app can't know that its host has gone, so the late call still returns ok. It must not
    // reach the new connection, where its old id would mean nothing.
    EXPECT_EQ(Ovpub_DeveloperBridge_SendEvalResult(true, "late", request_id), kov_ok);
    expect_nothing_before_ping();
    send(call("app.debug.evalToString", "{\"cmd\":\"2\"}", 9));
    ASSERT_TRUE(app_message(&type, &request_id, sizeof request_id));
    EXPECT_STREQ(request_id, "9");
    EXPECT_EQ(Ovpub_DeveloperBridge_SendEvalResult(true, "2", request_id), kov_ok);
    EXPECT_EQ(field(message(), "m.result.value"), "2");
}

// -- app contents

TEST_F(DevBridge, ContentsListingPlainAndBase64) {
    {
        bridgefake::World &w = bridgefake::world();
        std::lock_guard<std::mutex> guard(w.lock);
        w.apps.push_back(bridgefake::make_app(kAppId, kAppUuid, 0xAB, true, true));
        bridgefake::ManifestEntry main = {"main.js", {}};
        // Quotes in a file name must be escaped in the listing. The first digest counts from 0 to
        // 31 to show byte order and leading zeros in the hex text; the second checks high bytes.
        bridgefake::ManifestEntry quoted = {"res/a \"b\".txt", {}};
        for (int i = 0; i < 32; i++) {
            main.digest[i] = (uint8_t)i;
            quoted.digest[i] = 0xff;
        }
        w.manifest = {main, quoted};
    }
    // The host offers the plain encoding: the listing arrives as escaped JSON text.
    connect_initialized("{\"additionalEncodings\":[\"none\"]}");
    // The host chooses the stream number here, unlike an install, where the bridge assigns it. The
    // request is answered with null first and the listing follows as stream messages.
    std::string list = std::string("{\"uuid\":\"") + kAppUuid + "\",\"stream\":3}";
    EXPECT_EQ(field(request(call("app.contents.stream.list", list, 2)), "m.result"), "null");
    std::string stream = peer_.expect("stream");
    EXPECT_EQ(field(stream, "end"), "finalize");
    EXPECT_EQ(field(stream, "encoding"), "none");
    EXPECT_EQ(unescape(field(stream, "text")),
              "{\"files\":{\"main.js\":{\"sha256\":"
              "\"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f\"},"
              "\"res/a \\\"b\\\".txt\":{\"sha256\":"
              "\"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff\"}}}");

    EXPECT_EQ(
        field(request(call("app.contents.stream.list",
                           "{\"uuid\":\"00000000-0000-4000-8000-00000000ffff\",\"stream\":4}", 3)),
              "m.error.code"),
        "-32602");
    {
        std::lock_guard<std::mutex> guard(bridgefake::world().lock);
        // A missing manifest is known before a stream starts, so it is an error answer. A manifest
        // that fails while being read, at the end of this test, has already been answered and can
        // only abort the stream.
        bridgefake::world().manifest_missing = true;
    }
    std::string missing = request(call("app.contents.stream.list", list, 4));
    EXPECT_EQ(field(missing, "m.error.code"), "-1");
    EXPECT_EQ(field(missing, "m.error.message"), "Internal Error");

    // Without it: one Base64 text over several chunks, whole when joined.
    {
        bridgefake::World &w = bridgefake::world();
        std::lock_guard<std::mutex> guard(w.lock);
        w.manifest_missing = false;
        w.manifest.clear();
        // Each entry takes about 180 characters with its name and digest, so 150 of them make some
        // 27,000, or about 37,000 in Base64: several times the message limit of 8192.
        for (int i = 0; i < 150; i++) {
            bridgefake::ManifestEntry entry = {
                "assets/" + std::string(90, 'a' + i % 26) + std::to_string(i) + ".png", {}};
            w.manifest.push_back(entry);
        }
    }
    // The encoding is settled by "initialize", and a second one on the same connection changes
    // nothing, so a new connection is needed to fall back to Base64.
    peer_.send("close 1000");
    peer_.expect("connected");
    ASSERT_TRUE(wait_state(kOvDevBridgeConnected));
    initialize();
    EXPECT_EQ(field(request(call("app.contents.stream.list", list, 5)), "m.result"), "null");
    stream = peer_.expect("stream");
    EXPECT_EQ(field(stream, "end"), "finalize");
    EXPECT_EQ(field(stream, "encoding"), "base64");
    EXPECT_EQ(field(stream, "files"), "150");
    EXPECT_EQ(field(stream, "joined"), "true");
    EXPECT_GE(std::stoi(field(stream, "chunks")), 3);

    // A manifest that cannot be read to its end is not offered as a listing.
    {
        std::lock_guard<std::mutex> guard(bridgefake::world().lock);
        bridgefake::world().manifest_read_error = true;
    }
    // The answer is taken and ignored; the outcome is in how the stream ends.
    request(call("app.contents.stream.list", list, 6));
    EXPECT_EQ(field(peer_.expect("stream"), "end"), "abort");
}

// -- heap snapshots

TEST_F(DevBridge, HeapSnapshotStreamsTheAppsFile) {
    connect_initialized();
    std::string capture = "{\"format\":\"quoll-1\",\"stream\":9}";
    EXPECT_EQ(field(request(call("app.debug.heapSnapshot.capture",
                                 "{\"format\":\"quoll-2\",\"stream\":9}", 2)),
                    "m.error.code"),
              "-32602");
    EXPECT_EQ(unescape(field(request(call("app.debug.heapSnapshot.capture", capture, 3)),
                             "m.error.message")),
              "Snapshot requests are permitted only for sideloaded JS applications.");
    run_js_app();

    EXPECT_EQ(field(request(call("app.debug.heapSnapshot.capture", capture, 4)), "m.result"),
              "null");
    int16_t type = 0;
    int32_t handle = 0;
    // The app receives a handle for the capture and reports back with it. It is separate from the
    // host's stream number 9.
    ASSERT_TRUE(app_message(&type, &handle, sizeof handle));
    EXPECT_EQ(type, kov_msg_js_heap_snapshot);
    EXPECT_EQ(unescape(field(request(call("app.debug.heapSnapshot.capture", capture, 5)),
                             "m.error.message")),
              "Concurrent snapshot requests are not supported.");

    // The app writes its snapshot and reports.
    ASSERT_EQ(system("mkdir -p apps/7/assets/cache"), 0);
    FILE *file = fopen("apps/7/assets/cache/heapsnapshot.cbor", "wb");
    ASSERT_NE(file, nullptr);
    std::string bytes;
    for (int i = 0; i < 20000; i++) bytes += (char)('a' + i % 26);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    EXPECT_EQ(Ovpub_DeveloperBridge_SendHeapSnapshotResult(true, handle), kov_ok);
    std::string stream = peer_.expect("stream");
    EXPECT_EQ(field(stream, "stream"), "9");
    EXPECT_EQ(field(stream, "end"), "finalize");
    EXPECT_EQ(field(stream, "bytes"), "20000");
    // 5952 bytes become 7936 Base64 characters, which leaves 256 bytes of an 8192-byte message for
    // the JSON around them.
    EXPECT_LE(std::stoi(field(stream, "max_chunk")), 5952);
    EXPECT_EQ(field(stream, "head"), "abcdefghijklmnop");

    // A failed snapshot ends its stream with an abort.
    EXPECT_EQ(field(request(call("app.debug.heapSnapshot.capture", capture, 6)), "m.result"),
              "null");
    ASSERT_TRUE(app_message(&type, &handle, sizeof handle));
    EXPECT_EQ(Ovpub_DeveloperBridge_SendHeapSnapshotResult(false, handle), kov_ok);
    EXPECT_EQ(field(peer_.expect("stream"), "end"), "abort");

    // A snapshot asked for on a connection that ended does not block the next one.
    request(call("app.debug.heapSnapshot.capture", capture, 7));
    ASSERT_TRUE(app_message(&type, &handle, sizeof handle));
    reconnect_with_js_app();
    // The file from the first capture still exists, so a bridge that had kept the old request
    // would have something to send here.
    EXPECT_EQ(Ovpub_DeveloperBridge_SendHeapSnapshotResult(true, handle), kov_ok);
    expect_nothing_before_ping();
    EXPECT_EQ(field(request(call("app.debug.heapSnapshot.capture", capture, 8)), "m.result"),
              "null");
    ASSERT_TRUE(app_message(&type, &handle, sizeof handle));
    // No new snapshot is written: this relies on the first file still being in place after it was
    // streamed.
    EXPECT_EQ(Ovpub_DeveloperBridge_SendHeapSnapshotResult(true, handle), kov_ok);
    EXPECT_EQ(field(peer_.expect("stream"), "end"), "finalize");
}

// -- console output and lifecycle

TEST_F(DevBridge, ConsoleTraceAndLifecycleNotifications) {
    OvDevBridgeConsoleMessage line = {};
    line.source = (char *)"main.js";
    line.line = 3;
    line.column = 5;
    line.kind = kOvDevBridgeConsoleWarn;
    line.message = (char *)"hello";
    // Before "initialize" the message is refused with a status and is not kept for later; the
    // first message after connecting is the lifecycle one.
    EXPECT_EQ(Ovpub_DeveloperBridge_SendConsoleMessage(&line), kOvDevBridgeNotInitialised);

    // Comes before "initialize" on purpose, so that the running app is announced.
    run_js_app();
    connect_initialized();
    // "initialize" tells the host which JavaScript app runs.
    std::string running = message();
    EXPECT_EQ(field(running, "m.method"), "experimental.lifecycle.appRunning");
    EXPECT_EQ(field(running, "m.params.uuid"), kAppUuid);
    EXPECT_EQ(field(running, "m.params.buildID"), "00000000000000AB");

    EXPECT_EQ(Ovpub_DeveloperBridge_SendConsoleMessage(&line), kov_ok);
    std::string console = message();
    EXPECT_EQ(field(console, "m.method"), "console.message");
    // The time since initialize as written: seconds, a point and three digits of milliseconds.
    std::string raw = unescape(field(console, "raw"));
    size_t at = raw.find("\"timestamp\":");
    ASSERT_NE(at, std::string::npos) << raw;
    // The search text has 12 characters, so the number starts at + 12 and runs to the next comma.
    // The raw text is used because a parsed number would lose trailing zeros.
    std::string timestamp = raw.substr(at + 12, raw.find(',', at) - at - 12);
    EXPECT_LT(std::stod(timestamp), 10.0) << timestamp;
    // Counts from the point to the end: "0.120" has 5 characters with the point at 1, which leaves
    // 4, the point and three digits.
    EXPECT_EQ(timestamp.size() - timestamp.find('.'), 4u) << timestamp;
    EXPECT_EQ(field(console, "m.params.emittedBy.uuid"), kAppUuid);
    EXPECT_EQ(field(console, "m.params.emittedBy.component"), "app");
    EXPECT_EQ(field(console, "m.params.fromHost"), "false");
    EXPECT_EQ(field(console, "m.params.position.source"), "app:///main.js");
    EXPECT_EQ(field(console, "m.params.position.line"), "3");
    EXPECT_EQ(field(console, "m.params.position.column"), "5");
    EXPECT_EQ(field(console, "m.params.kind"), "warn");
    EXPECT_EQ(field(console, "m.params.message.0"), "hello");

    // A text longer than the message is cut, and the message stays well-formed.
    std::string long_text(2000, 'x');
    line.message = (char *)long_text.c_str();
    line.source = nullptr;
    EXPECT_EQ(Ovpub_DeveloperBridge_SendConsoleMessage(&line), kov_ok);
    console = message();
    EXPECT_EQ(field(console, "m.invalid"), "");
    // Without a source there is no position at all, instead of one with an empty name.
    EXPECT_EQ(field(console, "m.params.position.source"), "");
    size_t cut = field(console, "m.params.message.0").size();
    EXPECT_GT(cut, 100u);
    EXPECT_LT(cut, 400u);

    // Thirty long frames exceed one trace message. The bridge must drop whole frames from it, so
    // the count is smaller than 30 while the JSON stays valid and the first frame is intact.
    std::vector<char *> sources(30, (char *)"lib/some/deeper/module.js");
    std::vector<uint32_t> lines(30, 12), columns(30, 8);
    OvDevBridgeTraceMessage trace = {kOvDevBridgeTraceException,
                                     (char *)"boom",
                                     30,
                                     sources.data(),
                                     lines.data(),
                                     columns.data()};
    EXPECT_EQ(Ovpub_DeveloperBridge_SendTraceMessage(&trace), kov_ok);
    std::string traced = message();
    EXPECT_EQ(field(traced, "m.method"), "console.traceMessage");
    EXPECT_EQ(field(traced, "m.invalid"), "");
    EXPECT_EQ(field(traced, "m.params.kind"), "exception");
    EXPECT_EQ(field(traced, "m.params.message.0"), "boom");
    EXPECT_EQ(field(traced, "m.params.stack.0.source"), "app:///lib/some/deeper/module.js");
    int frames = std::stoi(field(traced, "m.params.stack.count"));
    EXPECT_GT(frames, 2);
    EXPECT_LT(frames, 30);

    // 3 is no lifecycle event, so the call fails and sends nothing; the next message is already
    // the "appClosed" one.
    EXPECT_EQ(Ovpub_DeveloperBridge_SendAppLifecycle(kAppId, 3), kov_fail);
    EXPECT_EQ(Ovpub_DeveloperBridge_SendAppLifecycle(kAppId, kOvDevBridgeAppClosed), kov_ok);
    EXPECT_EQ(field(message(), "m.method"), "experimental.lifecycle.appClosed");
    // Apps that are not JavaScript apps, and console lines without such an app, say nothing.
    {
        std::lock_guard<std::mutex> guard(bridgefake::world().lock);
        bridgefake::world().apps.push_back(bridgefake::make_app(8, kSystemUuid, 1, false, false));
        bridgefake::world().running = 127;
    }
    // Having nothing to report is no error: this call and the console call below return ok, and
    // the ping shows that neither sent a message.
    EXPECT_EQ(Ovpub_DeveloperBridge_SendAppLifecycle(8, kOvDevBridgeAppRunning), kov_ok);
    line.message = (char *)"unheard";
    EXPECT_EQ(Ovpub_DeveloperBridge_SendConsoleMessage(&line), kov_ok);
    expect_nothing_before_ping();
    EXPECT_TRUE(logged("Not starting a console message: no sideloaded JS app running"));
}

} // namespace
