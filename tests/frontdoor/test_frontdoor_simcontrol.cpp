// Simulator-control server through a real WebSocket from Python: the server threads run in this
// process on a free port; the GUI core, app management, system services and developer bridge
// are the doubles of simcontrol_fakes.cpp, the simulated device services are the real ones.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "appmgmt/appdata/ov_app_data.h"
#include "frontdoor/ov_simcontrol_private.h"
#include "frontdoor/ov_simcontrol_server_private.h"
#include "host/ov_websocket.h"
#include "host/py_peer.h"
#include "host/sim/ov_drivers_button.h"
#include "host/sim/ov_service_alt.h"
#include "host/sim/ov_service_conn_gps.h"
#include "host/sim/ov_service_sensorhub.h"
#include "host/sim/ov_sim_activity.h"
#include "host/sim/ov_sim_app_comm.h"
#include "host/sim/ov_sim_battery.h"
#include "host/sim/ov_sim_charger.h"
#include "host/sim/ov_sim_display.h"
#include "host/sim/ov_sim_heart_rate.h"
#include "host/sim/ov_sim_hrm.h"
#include "host/sim/ov_sim_off_wrist.h"
#include "host/sim/ov_sim_user_profile.h"
#include "host/sim/ov_sim_user_settings.h"
#include "simcontrol_fakes.h"
#include "support/scratch.h"
#include "vfs/ov_vfs_sim.h"
#include "vos/ov_vos.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"
#include "vos/ovsys_init_tracking.h"

namespace {

using simfake::world;

// Three distinct well-formed UUIDs that give a test up to three different apps. The table of
// refused requests installs kUuidA alone and uses kUuidB as the well-formed identifier of an app
// that is not installed.
constexpr const char *kUuidA = "0b3c2a1e-5d4f-4a6b-9c8d-7e6f5a4b3c2d";
constexpr const char *kUuidB = "11111111-2222-4333-8444-555555555555";
constexpr const char *kUuidC = "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee";

// Replies are compared as whole strings, so the order of the members matters: error, then id. The
// message goes in without escaping and must hold no quote or backslash. The id is raw JSON, so
// "999" and "null" both work, and its default matches the default of request().
std::string error_text(int code, const std::string &message, const std::string &id = "7") {
    return "{\"jsonrpc\":\"2.0\",\"error\":{\"code\":" + std::to_string(code) + ",\"message\":\"" +
           message + "\"},\"id\":" + id + "}";
}

// The reply to a request that succeeded and has nothing to report: result is an explicit null, not
// a member left out.
std::string null_result(const std::string &id = "7") {
    return "{\"jsonrpc\":\"2.0\",\"result\":null,\"id\":" + id + "}";
}

// Params is raw JSON text. An empty string leaves the member out altogether, which is not the same
// request as "{}": "initialize" is refused without params and answered with an empty object.
std::string request(const std::string &method, const std::string &params,
                    const std::string &id = "7") {
    std::string text = "{\"jsonrpc\":\"2.0\",\"method\":\"" + method + "\"";
    if (!params.empty()) text += ",\"params\":" + params;
    return text + ",\"id\":" + id + "}";
}

// Builds the object that names an app in a request. The build is passed as text so that the tests
// can send lower-case digits, a sign or letters that are not hexadecimal.
std::string app_ref(const char *uuid, const char *build) {
    return std::string("{\"uuid\":\"") + uuid + "\",\"buildID\":\"" + build + "\"}";
}

// One control client: a Python websockets client in its "control" mode.
class Client {
  public:
    // Blocks until the script has reported how the connection went. Anything but "OPEN" leaves
    // opened_ false without failing the test, because the URI test expects one client to be turned
    // away.
    explicit Client(const std::string &url) {
        peer_.start(pypeer::script_path("../host/ws_peer.py"), {"control", url});
        opened_ = peer_.line() == "OPEN";
    }
    bool opened() const { return opened_; }
    void send(const std::string &text) { peer_.send("send " + text); }
    // The next message: "TEXT ...", "BINARY <length> <alpha>", "CLOSED ..." or "TIMEOUT".
    std::string next() {
        // One command gives one line back. Unlike next_text() this does not skip binary frames, so
        // it is the call to use when a test has to see whether a frame came before or after a
        // text.
        peer_.send("recv");
        return peer_.line();
    }
    // The next text message; frames in between are counted into *frames.
    std::string next_text(int *frames = nullptr) {
        // The script answers "recv-text" with two lines, the message and then "FRAMES <n>". Both
        // have to be read here even if the caller passes no pointer, or the count would be taken
        // for the answer to the next command.
        peer_.send("recv-text");
        std::string line = peer_.line();
        std::string count = peer_.line();
        // The number starts after the 7 characters of "FRAMES ". A second line of another form
        // gives -1, which cannot be mistaken for a count of zero frames.
        if (frames) *frames = count.rfind("FRAMES ", 0) == 0 ? atoi(count.c_str() + 7) : -1;
        // Strips the 5 characters of "TEXT ". A line such as "CLOSED 1000" or "TIMEOUT" is
        // returned whole, so a failed comparison shows what happened instead of a message.
        return line.rfind("TEXT ", 0) == 0 ? line.substr(5) : line;
    }
    // Takes the next text message for the reply without matching ids. A notification that has not
    // been read yet would be returned in its place, so tests must read pending notifications
    // before they call this.
    std::string call(const std::string &text) {
        send(text);
        return next_text();
    }
    // After this the server has handled everything this client sent before.
    void sync() {
        // The method does not exist, so the request has no effect beyond its reply, and it works
        // before "initialize" too. The id 999 differs from the 7 of ordinary requests, so a late
        // reply to one of those fails the comparison.
        EXPECT_EQ(call(request("sync.marker", "", "999")),
                  error_text(-32601, "Method Not Found", "999"));
    }
    // Returns the script's line about the closing, "CLOSED 1000" after a normal closure.
    std::string expect_close() {
        peer_.send("expect-close");
        return peer_.line();
    }

  private:
    pypeer::Peer peer_;
    bool opened_ = false;
};

// What the tests share about the one server of the process. An empty url means that the server has
// not been started, and ensure_server() and the start tests decide by it.
struct Server {
    std::string url;
    // Handle of the server's own notification queue, found by name once the server is up.
    // post_notification() sends straight into it.
    uint32_t notification_queue = 0;
    std::string folder; // the host root, removed when the program ends
};

Server &server() {
    static Server instance;
    return instance;
}

// Brings up the virtual OS, the device file system in a temporary folder, the services the
// requests reach and the three threads of the control channel, once per program.
void bring_up() {
    // The initialiser of a local static runs once per program, even when it ends in false. A
    // failed set-up is therefore not tried again, and later calls fail on the remembered result.
    static bool done = [] {
        std::string folder = ovscratch::make_folder("simctl-");
        // The scratch folder becomes the working folder before the file system is initialised. The
        // file test relies on it: it reaches the device's files by relative paths such as
        // apps/5/transfer.
        if (folder.empty() || chdir(folder.c_str()) != 0) return false;
        server().folder = folder;
        Ov_Vos_ProcessSetDefaultId(kOvAppIdSystem);
        Ov_Vos_Init();
        Ovsys_InitTracking_Init();
        simfake::serve_bridge();
        Ov_Vfs_Init(nullptr, nullptr);
        Ov_AppData_Init();
        Ov_AppComm_Init();
        Ov_ServiceSensorhub_Init();
        Ov_Drivers_Button_Init();
        // Static, so the descriptors outlive the lambda while the threads made from them keep
        // running.
        static const sOvVosThreadDesc threads[] = {
            {0, "SimWebSocket", Ov_WebSocket_ServiceThread, 4000, 14, kOvAppIdSystem, 1},
            {0, "SimControlServer", Ov_SimControlServer_Thread, 4000, 14, kOvAppIdSystem, 1},
            {0, "SimControlServerNotification", Ov_SimControlServer_NotificationThread, 4000, 14,
             kOvAppIdSystem, 1},
        };
        for (const sOvVosThreadDesc &desc : threads) {
            if (Ov_Vos_ThreadCreate(&desc, nullptr, nullptr) != kov_ok) return false;
        }
        // The server thread and the notification thread report through these bits that they are
        // ready, and the queue that the start tests look up by name has to exist by then. The wait
        // is bounded, so a thread that does not come up fails the set-up instead of hanging the
        // program.
        uint32_t bits =
            (1u << kOvSimControlServerInitBit) | (1u << kOvSimControlNotificationInitBit);
        return Ovsys_InitTracking_WaitBitsTimeout(bits, 10000) == kov_ok;
    }();
    // ASSERT_ macros can stand only in functions returning void, so the outcome of the lambda goes
    // through a variable and is checked here on every call.
    ASSERT_TRUE(done);
}

// Starts the server on a free port unless this program has started it already.
void ensure_server() {
    // Needed before the url is looked at: the threads and their queues have to exist before the
    // server can be told to listen.
    bring_up();
    if (!server().url.empty()) return;
    int port = pypeer::free_port();
    // No host is given, so this also checks that the default one is reachable under the loopback
    // address the url below uses.
    ASSERT_EQ(Ov_SimControlServer_Start(nullptr, (uint16_t)port), kov_ok) << "default host";
    // Set only after a successful start, since a non-empty url marks the server as running. It has
    // no trailing slash: clients append "/" or a path such as "/simctl".
    server().url = "ws://127.0.0.1:" + std::to_string(port);
    server().notification_queue = Ov_Vos_MsgQueueFindByName("SimControlNotif");
}

// -- before and at the start ----------------------------------------------------------------
// These run first when the whole program runs, and alone when each test runs in a process of
// its own; a program whose server runs already cannot show them.

TEST(SimControlStartTest, NothingIsPostedBeforeTheServerStarts) {
    bring_up();
    // The server cannot be stopped and started again within a program, so after another test has
    // started it there is no way back to the state this test needs.
    if (!server().url.empty()) GTEST_SKIP() << "the server runs already";
    // Without a control server the launcher, the window manager and the file transfer are told
    // that there is nobody to tell; nothing waits in the notification queue.
    EXPECT_EQ(Ov_SimControl_NotifyAppState(5, 5), kov_ok);
    EXPECT_EQ(Ov_SimControl_NotifyDisplayEvent(20), kov_ok);
    // The two notifications above succeed with nobody listening because losing them does no harm.
    // A file request needs a client to answer it, so it has to fail at once for the caller to
    // know.
    EXPECT_EQ(Ov_SimControl_RequestAppCommFile(1, 5, "/system/apps/5/x", "x"), kov_fail);
    EXPECT_EQ(Ov_SimControl_GetState(), kov_simctl_no_client);
    uint32_t queue = Ov_Vos_MsgQueueFindByName("SimControlNotif");
    // The queue exists before the server starts, so an empty queue below really means that nothing
    // was posted.
    ASSERT_NE(queue, kOvVosQueueNone);
    int32_t free_entries = 0, also = 0;
    ASSERT_EQ(Ov_Vos_MsgQueueGetSpace(queue, &free_entries, &also), kov_ok);
    // All 64 entries are still free, so none of the three calls above left a message behind.
    EXPECT_EQ(free_entries, 64);
}

TEST(SimControlStartTest, StartOnAPortInUseFailsThenAFreePortServes) {
    bring_up();
    if (!server().url.empty()) GTEST_SKIP() << "the server runs already";
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the zeroed address is 0, so the kernel picks a free one, and getsockname() reads
    // back which. The socket then listens on it, which makes the port truly taken when the server
    // tries it.
    ASSERT_EQ(bind(s, (sockaddr *)&address, sizeof(address)), 0);
    ASSERT_EQ(listen(s, 1), 0);
    socklen_t length = sizeof(address);
    getsockname(s, (sockaddr *)&address, &length);
    EXPECT_EQ(Ov_SimControlServer_Start("127.0.0.1", ntohs(address.sin_port)), kov_fail);
    // Released only after the attempt, because the port has to be in use while the server tries to
    // bind it.
    close(s);

    // A failed start must leave nothing behind that blocks a later one: the same server now starts
    // on another port.
    ensure_server();
    // The port is free this time, so the refusal comes from the server that is running and not
    // from the address.
    EXPECT_EQ(Ov_SimControlServer_Start(nullptr, (uint16_t)pypeer::free_port()), kov_fail)
        << "one server per process";
}

// Base of the tests that talk to the running server. The server and the real device services live
// on from test to test, while the fakes start afresh, so tests that change a real service set the
// values they depend on or put them back.
class SimControlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ensure_server();
        simfake::reset();
        // The URI test sets this variable in the process and does not clear it. Without this line
        // the tests after it in the same program would have their clients at "/" refused.
        unsetenv("OV_SIMCONTROL_URI");
    }

    // A connected client; with initialise, one whose "initialize" has been answered.
    std::unique_ptr<Client> connect(bool initialise) {
        auto client = std::make_unique<Client>(server().url + "/");
        EXPECT_TRUE(client->opened());
        // The reply and the two statuses that follow it are read here, so that the first message a
        // test reads afterwards was caused by the test itself.
        if (initialise) {
            client->call(request("initialize", "{}", "1"));
            client->next_text(); // devbridge.status
            client->next_text(); // display.status
        } else {
            // An open socket shows only that the handshake is done. The reply to the marker shows
            // that the server is handling messages of this client.
            client->sync();
        }
        return client;
    }

    // Sends what the device's other parts would post, without going through the
    // Ov_SimControl_Notify functions, so a test can choose type, subtype and payload freely. The
    // payload may be null with length 0.
    static void post_notification(int16_t type, int16_t subtype, const void *payload = nullptr,
                                  uint32_t length = 0) {
        ASSERT_EQ(
            Ov_Vos_MsgQueueSend(server().notification_queue, type, subtype, 0, payload, length),
            kov_ok);
    }

    static void install(const simfake::App &app) {
        // The apps are read by the server's threads while they answer a request, so the list must
        // not grow under them.
        std::lock_guard<std::mutex> guard(world().lock);
        world().apps.push_back(app);
    }

    // One full screen of 300 × 300 pixels at 4 bytes, 360000 bytes in all. The fourth byte of a
    // pixel is 255 and the others count up with the index, so the bytes begin 0, 1, 2, 255, 4, 5,
    // 6, 255.
    static std::vector<uint8_t> frame() {
        std::vector<uint8_t> pixels(300 * 300 * 4);
        for (size_t i = 0; i < pixels.size(); i++) pixels[i] = i % 4 == 3 ? 255 : (uint8_t)i;
        return pixels;
    }
};

// -- initialise, clients and frames ---------------------------------------------------------

TEST_F(SimControlTest, InitializeAnswersTheCapabilitiesThenTheStatuses) {
    auto client = connect(false);
    // A client that is connected but has not sent "initialize" is a state of its own, distinct
    // from no client and from an initialised one.
    EXPECT_EQ(Ov_SimControl_GetState(), kov_simctl_connected);
    // Without params the client is refused and stays uninitialised.
    EXPECT_EQ(client->call(request("initialize", "")), error_text(-32602, "Invalid Params"));
    EXPECT_EQ(Ov_SimControl_GetState(), kov_simctl_connected);

    // The id is 1 here, and the reply has to carry it back. The dimensions are those that frame()
    // fills, and the statuses follow as separate messages after the reply, bridge first and
    // display second.
    EXPECT_EQ(client->call(request("initialize", "{}", "1")),
              "{\"jsonrpc\":\"2.0\",\"result\":{\"displayDimensions\":{\"w\":300,\"h\":300},"
              "\"capabilities\":{\"protocol\":{\"maxMessageSize\":524288},\"display\":{"
              "\"imageFormat\":\"ARGB8888\",\"variableBrightness\":true,\"onOff\":true},\"gps\":"
              "true,\"barometer\":true,\"accelerometer\":true,\"gyroscope\":true,\"orientation\":"
              "true,\"hrm\":true,\"bodypresence\":true}},\"id\":1}");
    EXPECT_EQ(client->next_text(),
              "{\"jsonrpc\":\"2.0\",\"method\":\"devbridge.status\",\"params\":{\"status\":"
              "\"disconnected\"}}");
    EXPECT_EQ(client->next_text(),
              "{\"jsonrpc\":\"2.0\",\"method\":\"display.status\",\"params\":{\"on\":true,"
              "\"aodActive\":false,\"stayOn\":false,\"brightness\":1}}");
    EXPECT_EQ(Ov_SimControl_GetState(), kov_simctl_initialised);
}

TEST_F(SimControlTest, FramesFlowOnlyAfterInitialize) {
    auto client = connect(false);
    std::vector<uint8_t> pixels = frame();
    // Pushed while the client is uninitialised, so the frame has to be dropped and not kept for
    // later.
    Ov_SimControl_PushFrame(pixels.data(), (uint32_t)pixels.size());
    // A request answered after the push shows that no frame went out before it.
    client->send(request("apps.status", "{}"));
    // next() would return a "BINARY" line if the frame had gone out. The prefix test accepts the
    // reply whatever its contents, because only its place in the order matters here.
    EXPECT_EQ(client->next().rfind("TEXT ", 0), 0u);

    client->call(request("initialize", "{}", "1"));
    client->next_text();
    client->next_text();
    Ov_SimControl_PushFrame(pixels.data(), (uint32_t)pixels.size());
    EXPECT_EQ(client->next(), "BINARY 360000 1");
}

// The client already shows a frame that is the same as the last one it was sent; a client that
// is initialised, again or anew, is sent the screen as it stands.
TEST_F(SimControlTest, AFrameTheSameAsTheLastOneSentIsNotSentAgain) {
    auto client = connect(true);
    std::vector<uint8_t> first = frame(), second = frame();
    // Flips one bit in the first byte of pixel 1234, which lies in row 4 at column 34 (4 × 300 +
    // 34). A single changed byte has to be enough to make the frame a new one.
    second[4 * 1234] ^= 0x80;
    int frames = -1;
    // With A for the first frame and B for the second, the pushes are A A B B A. Repeats of the
    // last frame sent are dropped, which leaves A B A. The final A goes out because the comparison
    // is with the last frame sent and not with older ones.
    for (const std::vector<uint8_t> *pixels : {&first, &first, &second, &second, &first})
        Ov_SimControl_PushFrame(pixels->data(), (uint32_t)pixels->size());
    // The reply marks the end of the pushes: the script counts the frames that arrive before it,
    // so no waiting for a silence is needed.
    client->send(request("apps.status", "{}"));
    client->next_text(&frames);
    EXPECT_EQ(frames, 3) << "the first, the second and the first again";

    // The last frame sent was the first one, so without a fresh start at "initialize" the push
    // below would be dropped as a repeat and next() would time out.
    client->call(request("initialize", "{}", "2"));
    client->next_text();
    client->next_text();
    Ov_SimControl_PushFrame(first.data(), (uint32_t)first.size());
    EXPECT_EQ(client->next(), "BINARY 360000 1") << "initialised again";
    // The newcomer takes the place of the old client, and the same pixels must reach it although
    // they were the last ones sent on the channel.
    auto newcomer = connect(true);
    Ov_SimControl_PushFrame(first.data(), (uint32_t)first.size());
    EXPECT_EQ(newcomer->next(), "BINARY 360000 1") << "a new client";
}

TEST_F(SimControlTest, SecondClientReplacesTheFirst) {
    auto first = connect(true);
    auto second = connect(false);
    // The old connection ends with 1000, the WebSocket code for a normal closure, so the replaced
    // client can tell this from a broken connection.
    EXPECT_EQ(first->expect_close(), "CLOSED 1000");
    // The first client was initialised. That must not carry over to the second, which is merely
    // connected.
    EXPECT_EQ(Ov_SimControl_GetState(), kov_simctl_connected);
    // The newcomer gets no frames before its own "initialize", and then gets them.
    std::vector<uint8_t> pixels = frame();
    Ov_SimControl_PushFrame(pixels.data(), (uint32_t)pixels.size());
    second->sync();
    second->call(request("initialize", "{}", "1"));
    second->next_text();
    second->next_text();
    Ov_SimControl_PushFrame(pixels.data(), (uint32_t)pixels.size());
    EXPECT_EQ(second->next(), "BINARY 360000 1");
    // The replaced client leaves no trace: when the second one goes, the channel is empty.
    second.reset();
    // The server notices the closed socket on its own thread, so the state is polled. The loop
    // ends as soon as the channel is empty and gives up after 1000 short sleeps.
    for (int i = 0; i < 1000 && Ov_SimControl_GetState() != kov_simctl_no_client; i++)
        Ov_Vos_ThreadSleep(5);
    EXPECT_EQ(Ov_SimControl_GetState(), kov_simctl_no_client);
}

TEST_F(SimControlTest, ControlUriRefusesClientsOfOtherUris) {
    // The server was started in SetUp(), before the variable is set, and the setting takes effect
    // all the same: it is looked at when a client connects.
    setenv("OV_SIMCONTROL_URI", "/simctl", 1);
    // The path "/" differs from "/simctl", so the handshake itself is refused and the script
    // reports something other than "OPEN".
    Client wrong(server().url + "/");
    EXPECT_FALSE(wrong.opened());
    Client right(server().url + "/simctl");
    EXPECT_TRUE(right.opened());
    // An accepted handshake alone does not show that the server serves the client, so one request
    // is answered as well.
    right.sync();
}

// -- JSON-RPC framing and the table of refused requests --------------------------------------

TEST_F(SimControlTest, JsonRpcErrorsCarryTheLayersTexts) {
    // An uninitialised client is enough: framing errors and unknown methods are answered before
    // any "initialize".
    auto client = connect(false);
    struct Case {
        const char *sent;
        std::string reply;
    };
    // The id of the reply depends on what could be read. The first request has none and is
    // answered with null, the second gets its 7 back, and the third breaks off inside the text, so
    // no id can be known and null is used again.
    const Case cases[] = {
        {"{\"jsonrpc\":\"2.0\",\"method\":\"display.update\"}",
         error_text(-32601, "Method Not Found", "null")},
        {"{\"jsonrpc\":\"2.0\",\"method\":\"no.such.method\",\"params\":{},\"id\":7}",
         error_text(-32601, "Method Not Found")},
        {"{\"jsonrpc\":\"2.0\",\"method\":\"in", error_text(-32700, "Parse Error", "null")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sent);
        EXPECT_EQ(client->call(c.sent), c.reply);
    }
}

TEST_F(SimControlTest, InvalidRequestsGetTheirCodesAndMessages) {
    // Build 0xABCE serves several cases: "ABCE" is accepted, "ABCD" is a valid number of another
    // build, while "ABCG" and "-1" are not hexadecimal numbers at all and get a different message.
    install(simfake::make_app(5, kUuidA, 0xABCE, "Five", false));
    // State 0 lets "devbridge.connect" get as far as the connect call. With state 2 it would be
    // refused earlier with another text.
    world().bridge_state = 0;
    auto client = connect(false);
    // A member without the surrounding braces, so that a case can add further members after it.
    // The app part is valid, which moves the failure on to the fields under test.
    const std::string a = std::string("\"app\":") + app_ref(kUuidA, "ABCE");
    // Valid values for the settings checked before language and poolLength. With these in place
    // the four cases that use the string fail on one of those two fields.
    const std::string settings =
        "\"distance\":\"metric\",\"temperature\":\"C\",\"speed\":\"metric\",\"height\":\"metric\","
        "\"weight\":\"metric\",\"bodyWeight\":\"metric\",\"volume\":\"metric\","
        "\"airplaneModeEnabled\":\"false\",\"vibrationEnabled\":\"true\",\"firstDayOfWeek\":\"1\","
        "\"clockDisplay\":\"24h\"";
    // A complete block of the five counters. It serves as local and as adjusted, so the cases walk
    // through the checks: without adjusted that field is named, and with both present goals is the
    // next to be missed.
    const std::string activity =
        "{\"distance\":1,\"calories\":2,\"steps\":3,\"elevationGain\":4,\"activeMinutes\":5}";
    // The mandatory numbers of a profile without the gender, so the two cases that use it fail on
    // the gender and not on a number.
    const std::string profile = "\"age\":30,\"height\":1.8,\"weight\":80,\"restingHeartRate\":60,"
                                "\"bmr\":1800,\"walk\":0.7,\"run\":1.2";
    struct Case {
        const char *method;
        std::string params;
        std::string reply;
    };
    // The reply names the first check that fails, so the table fixes the order of the checks as
    // well. Distance "us" alone misses the temperature, and with "C" added the two conflict. Code
    // 1 marks a well-formed request that the present state does not allow, such as stopping an app
    // that is not running. For the language, "en-usa" is too long while "en_us" has the right
    // length and the wrong separator.
    const Case cases[] = {
        {"input.touch", "{\"state\":\"tap\",\"location\":{\"x\":1,\"y\":2}}",
         error_text(-32603, "Internal Error")},
        {"input.touch", "{\"location\":{\"x\":1,\"y\":2}}",
         error_text(-32602, "State field missing or too long")},
        {"input.touch", "{\"state\":\"down\"}",
         error_text(-32602, "Location field missing or too long")},
        {"input.touch", "{\"state\":\"down\",\"location\":{\"y\":2}}",
         error_text(-32602, "Location x field missing or too long")},
        {"input.touch", "{\"state\":\"down\",\"location\":{\"x\":2}}",
         error_text(-32602, "Location y field missing or too long")},
        {"input.button", "{\"pressed\":\"true\"}",
         error_text(-32602, "Button field missing or too long")},
        {"input.button", "{\"button\":\"home\",\"pressed\":\"true\"}",
         error_text(-32602, "Invalid button identifier")},
        {"input.button", "{\"button\":\"back\",\"pressed\":\"yes\"}",
         error_text(-32602, "Invalid pressed state")},
        {"app.start", "{}", error_text(-32602, "App field missing or too long")},
        {"app.start", "{\"app\":{\"buildID\":\"1\"}}",
         error_text(-32602, "App uuid field missing or too long")},
        {"app.start", "{\"app\":" + app_ref("not-a-uuid", "1") + "}",
         error_text(-32602, "App uuid field invalid")},
        {"app.start", "{\"app\":" + app_ref(kUuidB, "1") + "}",
         error_text(-32602, "Request to control app not installed in simulator")},
        {"app.start", std::string("{\"app\":{\"uuid\":\"") + kUuidA + "\"}}",
         error_text(-32602, "App buildID missing or too long")},
        {"app.start", "{\"app\":" + app_ref(kUuidA, "ABCG") + "}",
         error_text(-32602, "App buildID invalid")},
        {"app.start", "{\"app\":" + app_ref(kUuidA, "-1") + "}",
         error_text(-32602, "App buildID invalid")},
        {"app.start", "{\"app\":" + app_ref(kUuidA, "ABCD") + "}",
         error_text(-32602,
                    "Request to control app with build ID different than installed version")},
        {"app.stop", "{" + a + "}", error_text(1, "Request to stop app not currently running")},
        {"useractivity.update", "{}", error_text(-32602, "Local field missing or too long")},
        {"useractivity.update", "{\"local\":{\"distance\":\"far\"}}",
         error_text(-32602, "distance field not a valid number")},
        {"useractivity.update", "{\"local\":{\"distance\":1}}",
         error_text(-32602, "calories field missing, too long, or too few members")},
        {"useractivity.update", "{\"local\":" + activity + "}",
         error_text(-32602, "Adjusted field missing or too long")},
        {"useractivity.update", "{\"local\":" + activity + ",\"adjusted\":" + activity + "}",
         error_text(-32602, "Goals field missing or too long")},
        {"primarygoal.update", "{}", error_text(-32602, "primaryGoal field missing")},
        {"primarygoal.update", "{\"primaryGoal\":\"sleep\"}",
         error_text(-32700, "Primary Goal invalid value")},
        {"userprofile.update", "{}",
         error_text(-32602, "age field missing, too long, or too few members")},
        {"userprofile.update", "{" + profile + "}",
         error_text(-32602, "Gender field missing or too long")},
        {"userprofile.update", "{" + profile + ",\"gender\":\"other\"}",
         error_text(-32602, "Gender field invalid")},
        {"usersettings.update", "{\"distance\":\"us\"}",
         error_text(-32602, "Setting temperature value missing or too long")},
        {"usersettings.update", "{\"distance\":\"us\",\"temperature\":\"C\"}",
         error_text(-32602, "Setting temperature conflicts with distance")},
        {"usersettings.update", "{\"distance\":\"miles\"}",
         error_text(-32602, "Setting distance value invalid")},
        {"usersettings.update", "{" + settings + "}",
         error_text(-32602, "Language missing or too long")},
        {"usersettings.update", "{" + settings + ",\"language\":\"en-usa\"}",
         error_text(-32602, "Language missing or too long")},
        {"usersettings.update", "{" + settings + ",\"language\":\"en_us\"}",
         error_text(-32602, "Language must be in form xx-yy")},
        {"usersettings.update", "{" + settings + ",\"language\":\"en-us\"}",
         error_text(-32602, "poolLength missing or too long")},
        {"usersettings.update", "{" + settings + ",\"language\":\"en-us\",\"poolLength\":256}",
         error_text(-32602, "poolLength field not a valid and in-range number")},
        {"display.update", "{}", error_text(-32602, "on field missing or too long")},
        {"display.update", "{\"on\":\"maybe\"}",
         error_text(-32602, "on field must be true or false")},
        {"power.update", "{\"chargerState\":\"charging\"}",
         error_text(-32602, "chargeLevel field missing or too long")},
        {"power.update", "{\"chargeLevel\":0.5}",
         error_text(-32602, "chargerState field missing or too long")},
        {"power.update", "{\"chargeLevel\":\"half\",\"chargerState\":\"charging\"}",
         error_text(-32602, "chargeLevel field not a valid number")},
        {"power.update", "{\"chargeLevel\":1.5,\"chargerState\":\"charging\"}",
         error_text(-32602, "chargeLevel field must be between 0 and 1")},
        {"power.update", "{\"chargeLevel\":-0.1,\"chargerState\":\"charging\"}",
         error_text(-32602, "chargeLevel field must be between 0 and 1")},
        {"power.update", "{\"chargeLevel\":0.5,\"chargerState\":\"full\"}",
         error_text(-32602, "chargerState field not a valid state")},
        {"appcomm.file", "{" + a + ",\"path\":\"/etc/hostname\"}",
         error_text(-32602, "Name field missing or too long")},
        {"appcomm.file", "{" + a + ",\"filename\":\"x\"}",
         error_text(-32602, "Path field missing or too long")},
        {"appcomm.file", "{" + a + ",\"filename\":\"../x\",\"path\":\"/etc/hostname\"}",
         error_text(-32602, "Invalid Params")},
        {"appcomm.file", "{" + a + ",\"filename\":\"..\",\"path\":\"/etc/hostname\"}",
         error_text(-32602, "Invalid Params")},
        {"appcomm.file", "{" + a + ",\"filename\":\"a\\\\b\",\"path\":\"/etc/hostname\"}",
         error_text(-32602, "Invalid Params")},
        {"appcomm.file", "{" + a + ",\"filename\":\"x\",\"path\":\"/no/such/file\"}",
         error_text(-32602, "Could not access provided path")},
        {"appcomm.file", "{" + a + ",\"filename\":\"x\",\"path\":\"/tmp\"}",
         error_text(-32602, "Could not access provided path")},
        {"appcomm.messaging.status", "{}", error_text(-32602, "Status field missing or too long")},
        {"appcomm.messaging.status", "{\"status\":\"ajar\"}",
         error_text(-32602, "Status field must be 'open' or 'closed'")},
        {"appcomm.messaging.status", "{\"status\":\"closed\"}",
         error_text(-32602, "Error field missing or too long")},
        {"appcomm.messaging.status", "{\"status\":\"closed\",\"error\":\"boom\"}",
         error_text(-32602, "Error field not valid")},
        {"appcomm.messaging.message", "{\"payload\":\"aGk=\"}",
         error_text(1, "Request to send message when transport not open")},
        {"devbridge.connect", "{\"uri\":\"http://bridge\"}", error_text(-32603, "Internal Error")},
        {"devbridge.connect", "{}", error_text(-32603, "Internal Error")},
    };
    // Matters for the last two cases only, with and without a uri. This result becomes "Internal
    // Error", whereas a connect result of 1 becomes "Invalid Params" in the developer bridge test.
    world().bridge_connect_result = 15; // the bridge is not up
    for (const Case &c : cases) {
        // Many cases share a method or an expected message, so a failure is labelled with the
        // method and its params together.
        SCOPED_TRACE(std::string(c.method) + " " + c.params);
        EXPECT_EQ(client->call(request(c.method, c.params)), c.reply);
    }
    // Refused requests changed nothing.
    EXPECT_TRUE(world().touches.empty());
    EXPECT_TRUE(world().launched.empty());
    EXPECT_TRUE(world().settings.empty());
    EXPECT_TRUE(world().goal_masks.empty());
    EXPECT_TRUE(world().received_files.empty());
}

TEST_F(SimControlTest, RefusedRequestsChangeNothing) {
    auto client = connect(false);
    // Power: a charge level out of range leaves the charger as it was.
    ASSERT_EQ(Ov_Charger_SetState(0, 0), kov_ok);
    uint8_t level = Ov_Battery_GetLevel();
    client->call(request("power.update", "{\"chargeLevel\":1.5,\"chargerState\":\"charging\"}"));
    // Starts at a value the charger does not use here, so the comparison with 0 also fails if the
    // getter writes nothing.
    uint32_t charger = 9;
    Ov_Charger_GetState(&charger);
    EXPECT_EQ(charger, 0u);
    EXPECT_EQ(Ov_Battery_GetLevel(), level);
    // Activity: the local counters stay when the adjusted ones are missing.
    Ov_Activity_SetLocalSteps(1234);
    client->call(request("useractivity.update",
                         "{\"local\":{\"distance\":1,\"calories\":2,\"steps\":3,\"elevationGain\":"
                         "4,\"activeMinutes\":5}}"));
    EXPECT_EQ(Ov_Activity_GetSteps(0), 1234);
    // Profile: an invalid gender leaves the age.
    Ov_UserProfile_SetAge(33);
    client->call(request("userprofile.update",
                         "{\"age\":70,\"height\":1.8,\"weight\":80,\"restingHeartRate\":60,\"bmr\":"
                         "1800,\"walk\":0.7,\"run\":1.2,\"gender\":\"x\"}"));
    EXPECT_EQ(Ov_UserProfile_GetAge(), 33);
    // Developer bridge: "already connecting" keeps the URL and does not connect.
    world().bridge_state = 2;
    world().bridge_url = "ws://old";
    EXPECT_EQ(client->call(request("devbridge.connect",
                                   "{\"uri\":\"ws://new\",\"authorization\":\"token\"}")),
              error_text(1, "Developer bridge already connecting - can't connect again"));
    EXPECT_EQ(world().bridge_url, "ws://old");
    EXPECT_EQ(world().bridge_connects, 0);
}

// -- what the requests do --------------------------------------------------------------------

TEST_F(SimControlTest, InputRequestsReachTheWindowManagerAndTheButton) {
    auto client = connect(false);
    // The x coordinate comes as a string and y as a number, and both forms are accepted.
    EXPECT_EQ(client->call(request("input.touch",
                                   "{\"state\":\"down\",\"location\":{\"x\":\"12\",\"y\":34}}")),
              null_result());
    // Neither coordinate is refused. Text that is no number counts as 0, and a number too large
    // for 16 bits is cut: 70000 - 65536 = 4464.
    client->call(
        request("input.touch", "{\"state\":\"move\",\"location\":{\"x\":\"abc\",\"y\":70000}}"));
    client->call(request("input.touch", "{\"state\":\"up\",\"location\":{\"x\":1,\"y\":2}}"));
    // Three entries in the order sent, with kind 1 for "down", 4 for "move" and 2 for "up".
    ASSERT_EQ(world().touches.size(), 3u);
    EXPECT_EQ(world().touches[0].kind, 1u);
    EXPECT_EQ(world().touches[0].x, 12);
    EXPECT_EQ(world().touches[0].y, 34);
    EXPECT_EQ(world().touches[1].kind, 4u);
    EXPECT_EQ(world().touches[1].x, 0) << "a non-numeric x touches at 0";
    EXPECT_EQ(world().touches[1].y, 4464) << "the low 16 bits of 70000";
    EXPECT_EQ(world().touches[2].kind, 2u);

    EXPECT_EQ(client->call(request("input.button", "{\"button\":\"back\",\"pressed\":\"true\"}")),
              null_result());
    EXPECT_EQ(Ov_Drivers_Button_GetLevel(1), 0) << "pressed reads low";
    // Releasing the button also leaves it in its idle state for later tests, since the button
    // driver is a real service that outlives this one.
    client->call(request("input.button", "{\"button\":\"back\",\"pressed\":\"false\"}"));
    EXPECT_EQ(Ov_Drivers_Button_GetLevel(1), 1);
}

TEST_F(SimControlTest, AppRequestsDriveTheLauncherAndTheAppManager) {
    install(simfake::make_app(5, kUuidA, 0xAB, "Five", false));
    auto client = connect(false);
    // A build id in lower-case hex is the same build.
    const std::string params = "{\"app\":" + app_ref(kUuidA, "ab") + "}";
    EXPECT_EQ(client->call(request("app.start", params)), null_result());
    EXPECT_EQ(world().launched, std::vector<uint32_t>{5});
    EXPECT_EQ(world().pokes, 1);
    // Another app runs: the requested one waits and the running one is asked to leave.
    world().launch_result = 11;
    world().running = 9;
    EXPECT_EQ(client->call(request("app.start", params)), null_result());
    EXPECT_EQ(world().exit_requests, std::vector<uint32_t>{9});
    // Another launcher result, here 3, is a real failure and reaches the client as an error.
    world().launch_result = 3;
    EXPECT_EQ(client->call(request("app.start", params)), error_text(-32603, "Internal Error"));

    // "app.stop" is refused for an app that is not running, so app 5 is put in front first. The
    // old exit request for app 9 is cleared so that the comparison below sees the new one alone.
    world().foreground = 5;
    world().exit_requests.clear();
    EXPECT_EQ(client->call(request("app.stop", params)), null_result());
    EXPECT_EQ(world().exit_requests, std::vector<uint32_t>{5});
    EXPECT_EQ(client->call(request("app.uninstall", params)), null_result());
    EXPECT_EQ(world().removed, std::vector<uint32_t>{5});
    // Removing the app and announcing the changed list go together: one request gives exactly one
    // announcement.
    EXPECT_EQ(world().list_changed, 1);
}

TEST_F(SimControlTest, AppsStatusListsTheInstalledAppsAndTheForegroundApp) {
    install(simfake::make_app(3, kUuidA, 0xAB, "Three", false));
    // The last argument makes this a built-in app. It is installed like the others but must be
    // missing from the lists below.
    install(simfake::make_app(4, kUuidB, 1, "Clock", true));
    // An app without a name and with a build number that fills all 64 bits. The first leaves the
    // "name" member out, and the second shows that no digit of the build is lost.
    install(simfake::make_app(7, kUuidC, 0x1122334455667788ull, "", false));
    auto client = connect(false);
    // Builds are written as 16 upper-case hexadecimal digits with leading zeros, so 0xAB becomes
    // 00000000000000AB, though a client may send the short form.
    std::string three = std::string("{\"uuid\":\"") + kUuidA +
                        "\",\"buildID\":\"00000000000000AB\",\"name\":\"Three\"}";
    std::string seven =
        std::string("{\"uuid\":\"") + kUuidC + "\",\"buildID\":\"1122334455667788\"}";
    EXPECT_EQ(client->call(request("apps.status", "{}")),
              "{\"jsonrpc\":\"2.0\",\"result\":{\"apps\":[" + three + "," + seven + "]},\"id\":7}");
    // The foreground app is given as the same full object as in the list. In the reply before this
    // one nothing was in front, and the member was absent instead of null.
    world().foreground = 7;
    EXPECT_EQ(client->call(request("apps.status", "{}")),
              "{\"jsonrpc\":\"2.0\",\"result\":{\"apps\":[" + three + "," + seven +
                  "],\"foreground\":" + seven + "},\"id\":7}");
    // Empties the app list while the client stays connected. The answer then holds an empty array,
    // so a client can rely on the "apps" member being there.
    simfake::reset();
    EXPECT_EQ(client->call(request("apps.status", "{}")),
              "{\"jsonrpc\":\"2.0\",\"result\":{\"apps\":[]},\"id\":7}");
}

// The app object every app answer and notification is built from, into buffers of every size up
// to its own: too small a buffer fails the writer, which then leaves nothing cut to send.
TEST_F(SimControlTest, AnAppObjectThatDoesNotFitLeavesNothingToSend) {
    install(simfake::make_app(3, kUuidA, 0xAB, "Say \"hi\"", false));
    // The text starts with a comma because the object is written as a further member of one
    // already begun. The quotes in the name have to come out escaped, which makes the text longer
    // than its parts.
    const std::string whole = std::string(",\"app\":{\"uuid\":\"") + kUuidA +
                              "\",\"buildID\":\"00000000000000AB\",\"name\":\"Say \\\"hi\\\"\"}";
    // Covers the buffer lengths from 1 up to the first that fits. That one is whole.size() + 1,
    // since the terminating zero needs a byte too.
    for (size_t size = 1; size <= whole.size() + 1; size++) {
        std::vector<char> buffer(size);
        sOvJsonWriter out;
        OvUtil_JsonWriter_Start(&out, buffer.data(), size);
        // Returns true even when the buffer is too small, because the app is known. Running out of
        // room is reported by OvUtil_JsonWriter_Finish(), so a caller has to check both.
        ASSERT_TRUE(prv_simctl_write_app(&out, "app", 3, true));
        const char *text = OvUtil_JsonWriter_Finish(&out, "app object");
        if (size > whole.size()) {
            // A std::string must not be built from a null pointer, so an unexpected null is turned
            // into text that fails the comparison.
            EXPECT_EQ(std::string(text ? text : "(null)"), whole);
        } else {
            EXPECT_EQ(text, nullptr) << size;
            // The buffer itself is emptied as well, so code that looks at it instead of the
            // returned pointer finds no half-written object.
            EXPECT_EQ(buffer[0], '\0') << size;
        }
    }
    // An app the manager does not know is not described at all.
    char buffer[512];
    sOvJsonWriter out;
    OvUtil_JsonWriter_Start(&out, buffer, sizeof(buffer));
    // An unknown app makes the writer return false without writing a character, so the caller can
    // still leave the member out of its message.
    EXPECT_FALSE(prv_simctl_write_app(&out, nullptr, 9, false));
    EXPECT_EQ(OvUtil_JsonWriter_Length(&out), 0u);
}

TEST_F(SimControlTest, ActivityProfileAndGoalsAreConverted) {
    auto client = connect(false);
    // The calories goal is converted with the metabolic rate in the real profile service, so the
    // rate is fixed first. Otherwise the expected target would depend on the tests that ran
    // before.
    Ov_UserProfile_SetBmr(1800);
    EXPECT_EQ(
        client->call(request(
            "useractivity.update",
            "{\"local\":{\"distance\":1.5,\"calories\":100,\"steps\":2000,\"elevationGain\":12.3,"
            "\"activeMinutes\":30},\"adjusted\":{\"distance\":2,\"calories\":110,\"steps\":2100,"
            "\"elevationGain\":13,\"activeMinutes\":31},\"goals\":{\"distance\":8,\"calories\":500,"
            "\"steps\":10000,\"elevationGain\":30,\"activeMinutes\":45}}")),
        null_result());
    // Index 0 reads the local counters and 1 the adjusted ones. Distances are stored times 1000,
    // so 1.5 gives 1500, and elevation times 10, so 12.3 gives 123. Counts and minutes are kept as
    // they are.
    EXPECT_EQ(Ov_Activity_GetDistance(0), 1500);
    EXPECT_EQ(Ov_Activity_GetCalories(0), 100);
    EXPECT_EQ(Ov_Activity_GetSteps(0), 2000);
    EXPECT_EQ(Ov_Activity_GetElevationGain(0), 123);
    EXPECT_EQ(Ov_Activity_GetActiveMinutes(0), 30);
    EXPECT_EQ(Ov_Activity_GetDistance(1), 2000);
    EXPECT_EQ(Ov_Activity_GetSteps(1), 2100);
    EXPECT_EQ(Ov_Activity_GetActiveMinutes(1), 31);
    // One bit for each of the five goals, in a single call: the goals are handed over together and
    // not one by one.
    EXPECT_EQ(world().goal_masks, std::vector<uint32_t>{0x1F});
    // Calories: 500 × 100000 / 1800 rounded up, so that apps read 500 back.
    const uint32_t targets[] = {10000, 27778, 8000, 300, 45};
    for (uint32_t i = 0; i < 5; i++) {
        EXPECT_EQ(world().goals.goals[i].target, targets[i]) << i;
        EXPECT_EQ(world().goals.goals[i].state, 1u) << i;
    }

    EXPECT_EQ(client->call(request("primarygoal.update", "{\"primaryGoal\":\"elevationGain\"}")),
              null_result());
    // Elevation gain has number 3 here as well, the same place as its target of 300 in the array
    // above.
    EXPECT_EQ(world().primary_goal, 3);

    // A new metabolic rate keeps the calories goal at the same kilocalories.
    EXPECT_EQ(
        client->call(request(
            "userprofile.update",
            "{\"age\":40,\"height\":1.75,\"weight\":70.5,\"restingHeartRate\":61,\"bmr\":1440,"
            "\"walk\":0.7,\"run\":1.25,\"gender\":\"female\",\"fatBurn\":100,\"cardio\":130,"
            "\"peak\":160}")),
        null_result());
    // The stored units differ from the requested ones: height and strides times 1000, weight times
    // 10. The rate of 1440 is stored as 10000, the same scale on which the 1800 set at the start
    // of the test is measured.
    EXPECT_EQ(Ov_UserProfile_GetAge(), 40);
    EXPECT_EQ(Ov_UserProfile_GetHeight(), 1750);
    EXPECT_EQ(Ov_UserProfile_GetWeight(), 705);
    EXPECT_EQ(Ov_UserProfile_GetRestingHeartRate(), 61);
    EXPECT_EQ(Ov_UserProfile_GetBmr(), 10000);
    EXPECT_EQ(Ov_UserProfile_GetStrideWalk(), 700);
    EXPECT_EQ(Ov_UserProfile_GetStrideRun(), 1250);
    EXPECT_EQ(Ov_UserProfile_GetGender(), 1u);
    // Target times rate stays the same: 27778 × 1800 / 10000 gives 5000. The old stored rate has
    // to be read before the new one replaces it, or the two could not be related.
    EXPECT_EQ(world().goals.goals[1].target, 27778u * 1800 / 10000);
    sOvHeartRateZones zones = {};
    Ov_HeartRate_GetZoneThresholds(&zones);
    EXPECT_EQ(zones.limit1, 100);
    EXPECT_EQ(zones.limit2, 130);
    EXPECT_EQ(zones.limit3, 160);
    // With fatBurn, cardio and peak given, the three limits are in use and no flag is set.
    EXPECT_EQ(zones.flags, 0);

    // A rate of 0 is stored; the goal is rescaled as if it were 1.
    world().goals.goals[1].target = 5;
    client->call(
        request("userprofile.update",
                "{\"age\":40,\"height\":1.75,\"weight\":70,\"restingHeartRate\":61,\"bmr\":0,"
                "\"walk\":0.7,\"run\":1.2,\"gender\":\"male\",\"custom\":120,"
                "\"aboveCustom\":140}"));
    EXPECT_EQ(Ov_UserProfile_GetBmr(), 0);
    EXPECT_EQ(world().goals.goals[1].target, 5u * 10000);
    // The custom form of the zones has two limits only. The third is reset to 0, so the earlier
    // 160 does not linger, and a flag says that there is no third zone.
    Ov_HeartRate_GetZoneThresholds(&zones);
    EXPECT_EQ(zones.limit1, 120);
    EXPECT_EQ(zones.limit2, 140);
    EXPECT_EQ(zones.limit3, 0);
    EXPECT_EQ(zones.flags, kOvHeartRateZoneNoZone3);
    // Puts back a usable rate, because the profile service keeps the stored 0 beyond this test.
    Ov_UserProfile_SetBmr(1800);
}

TEST_F(SimControlTest, UserSettingsAreWrittenOnceAllAreChecked) {
    auto client = connect(false);
    EXPECT_EQ(client->call(request(
                  "usersettings.update",
                  "{\"distance\":\"us\",\"temperature\":\"F\",\"speed\":\"us\",\"height\":\"us\","
                  "\"weight\":\"us\",\"bodyWeight\":\"stone\",\"volume\":\"metric\","
                  "\"airplaneModeEnabled\":\"true\",\"vibrationEnabled\":\"false\","
                  "\"firstDayOfWeek\":\"0\",\"clockDisplay\":\"12h\",\"language\":\"EN-us\","
                  "\"poolLength\":25}")),
              null_result());
    // The four letters are packed with the first in the highest byte and the hyphen dropped. The
    // request says "EN-us", so the comparison also shows that capitals are turned into small
    // letters.
    const uint32_t language = ('e' << 24) | ('n' << 16) | ('u' << 8) | 's';
    // Identifier and value of the entries in the order in which they are written. The order
    // counts, because the failure case below depends on which entries come before number 4.
    const std::vector<std::pair<uint16_t, uint32_t>> expected = {
        {2, 0}, {3, 2}, {4, 1}, {22, 1}, {11, 0}, {10, 0}, {5, 0}, {1, language}};
    ASSERT_EQ(world().settings.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_EQ(world().settings[i].id, expected[i].first) << i;
        EXPECT_EQ(world().settings[i].value, expected[i].second) << i;
    }
    // The pool length does not appear among the recorded entries. It goes to the user settings
    // service, so it is read back from there.
    uint8_t pool = 0, unit = 0;
    Ov_UserSettings_GetPoolLength(&pool, &unit);
    EXPECT_EQ(pool, 25);
    EXPECT_EQ(unit, 1);

    world().settings.clear();
    // Entry 4 is the third to be written, after 2 and 3. The values in the request are all valid,
    // so it passes the checks and fails while writing, which is why the reply is an internal error
    // and not one about params.
    world().settings_fail_id = 4;
    EXPECT_EQ(client->call(request(
                  "usersettings.update",
                  "{\"distance\":\"metric\",\"temperature\":\"C\",\"speed\":\"metric\",\"height\":"
                  "\"metric\",\"weight\":\"metric\",\"bodyWeight\":\"metric\",\"volume\":\"us\","
                  "\"airplaneModeEnabled\":\"false\",\"vibrationEnabled\":\"true\","
                  "\"firstDayOfWeek\":\"1\",\"clockDisplay\":\"24h\",\"language\":\"de-de\","
                  "\"poolLength\":50}")),
              error_text(-32603, "Internal Error"));
    EXPECT_EQ(world().settings.size(), 2u) << "entries before the failing one stay written";
}

TEST_F(SimControlTest, DisplayAndPowerRequests) {
    auto client = connect(false);
    EXPECT_EQ(client->call(request("display.update", "{\"on\":\"false\"}")), null_result());
    EXPECT_EQ(world().display_requests, std::vector<bool>{false});
    // The level is kept as text and pasted into the request unchanged, so that decimal fractions
    // reach the server exactly as a client would write them.
    struct Case {
        const char *level;
        const char *state;
        uint32_t charger;
        uint8_t battery;
    };
    // The last two levels guard the conversion to per cent. In binary, 0.29 × 100 comes out
    // slightly below 29, so plainly cutting it would give 28. For 0.575 the expected result is 57
    // and not 58.
    const Case cases[] = {{"0.5", "connected", 1, 50},
                          {"1", "charging", 2, 100},
                          {"0", "disconnected", 0, 0},
                          {"0.29", "charging", 2, 29},
                          {"0.575", "charging", 2, 57}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(
            client->call(request("power.update", std::string("{\"chargeLevel\":") + c.level +
                                                     ",\"chargerState\":\"" + c.state + "\"}")),
            null_result());
        uint32_t charger = 9;
        Ov_Charger_GetState(&charger);
        EXPECT_EQ(charger, c.charger);
        // Power is good in the states "connected" and "charging" and not good in "disconnected",
        // so it must follow the state just set.
        EXPECT_EQ(Ov_Charger_IsPowerGood(), c.charger != 0);
        EXPECT_EQ(Ov_Battery_GetLevel(), c.battery);
    }
}

TEST_F(SimControlTest, AppcommFileCopiesARegularFileIntoTheTransferFolder) {
    install(simfake::make_app(5, kUuidA, 0xAB, "Five", false));
    auto client = connect(false);
    // The transfer folder of app 5 inside the host root, relative to the working folder that
    // bring_up() has set. It has to be there before the request copies into it.
    ASSERT_EQ(system("mkdir -p apps/5/transfer"), 0);
    std::string source = ovscratch::pattern("simctl-src-");
    // mkstemp() writes the name it chose into the string itself, so source holds the real path
    // afterwards, and the request and the clean-up can use it.
    int fd = mkstemp(source.data());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "payload", 7), 7);
    close(fd);
    std::string params = std::string("{\"app\":") + app_ref(kUuidA, "AB") +
                         ",\"filename\":\"notes.txt\",\"path\":\"" + source + "\"}";
    EXPECT_EQ(client->call(request("appcomm.file", params)), null_result());
    std::ifstream copied("apps/5/transfer/notes.txt");
    std::string text((std::istreambuf_iterator<char>(copied)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "payload");
    // The app side is told the device path, while the copy above was read through the host path.
    // The two name the same file.
    EXPECT_EQ(world().received_files,
              std::vector<std::string>{"/system/approot/5/transfer/notes.txt"});
    // A file the simulator may not read is refused like a missing one.
    chmod(source.c_str(), 0);
    // A process with root rights can read the file even with mode 0. The request would then
    // rightly succeed, so the refusal is checked only where the mode has an effect.
    if (access(source.c_str(), R_OK) != 0) {
        EXPECT_EQ(client->call(request("appcomm.file", params)),
                  error_text(-32602, "Could not access provided path"));
    }
    unlink(source.c_str());
}

TEST_F(SimControlTest, CompanionMessagesReachTheApp) {
    auto client = connect(false);
    // Messages go to the app in front, which owns their app-data objects.
    {
        std::lock_guard<std::mutex> guard(world().lock);
        world().foreground = 5;
    }
    int32_t app_queue = Ov_Vos_MsgQueueCreate("AppCommTest", 8, 32);
    ASSERT_GT(app_queue, 0);
    // The test's own queue stands in for the app's, so what the server delivers can be read here
    // directly.
    Ov_AppComm_RegisterAppQueue(app_queue);
    // Returns true only when a message arrived in time and is a companion message. Subtype and
    // payload are handed out, and the caller's buffer has to hold 32 bytes, the size the queue was
    // created with.
    auto next_app_message = [&](int16_t *subtype, uint8_t *payload) {
        int16_t type = 0;
        uint32_t value = 0, length = 0;
        return Ov_Vos_MsgQueueReceive((uint32_t)app_queue, 5000, &type, subtype, &value, payload,
                                      32, &length) == kov_ok &&
               type == kov_msg_companion;
    };
    int16_t subtype = 0;
    uint8_t payload[32];
    EXPECT_EQ(client->call(request("appcomm.messaging.status", "{\"status\":\"open\"}")),
              null_result());
    ASSERT_TRUE(next_app_message(&subtype, payload));
    sOvAppCommStateMsg state;
    // Copied and not cast, because a byte array need not be aligned for the struct. Status 2 is
    // the open connection and carries no error.
    memcpy(&state, payload, sizeof(state));
    EXPECT_EQ(state.state.status, 2u);
    EXPECT_EQ(state.state.error, 0u);

    // The transport has been opened above. Before that the same request is refused with code 1.
    // The payload "aGk=" is Base64 for "hi".
    EXPECT_EQ(client->call(request("appcomm.messaging.message", "{\"payload\":\"aGk=\"}")),
              null_result());
    ASSERT_TRUE(next_app_message(&subtype, payload));
    EXPECT_EQ(subtype, kOvAppCommMessage);
    sOvAppCommDataMsg data;
    memcpy(&data, payload, sizeof(data));
    char bytes[8] = {};
    uint32_t count = 0;
    // The queue message carries a handle and not the text. The bytes are read from the app-data
    // object, and the receiver has to delete it when done.
    ASSERT_EQ(Ov_AppData_Read(data.data_handle, 0, bytes, sizeof(bytes), &count), kov_ok);
    // The string is built from the count and not from the terminating zero, so a wrong length
    // would be noticed.
    EXPECT_EQ(std::string(bytes, count), "hi");
    Ov_AppData_Delete(data.data_handle);
    // An app still coming to the front runs its script already: its messages reach it too.
    {
        std::lock_guard<std::mutex> guard(world().lock);
        // Nothing is in front while app 5 runs, as during a change of apps. The server has to fall
        // back to the running app to find the owner of the data.
        world().foreground = kOvAppIdNone;
        world().running = 5;
    }
    EXPECT_EQ(client->call(request("appcomm.messaging.message", "{\"payload\":\"aGk=\"}")),
              null_result());
    ASSERT_TRUE(next_app_message(&subtype, payload));
    EXPECT_EQ(subtype, kOvAppCommMessage);
    memcpy(&data, payload, sizeof(data));
    Ov_AppData_Delete(data.data_handle);
    // Text that is not Base64 is refused rather than delivered as an empty message.
    EXPECT_EQ(client->call(request("appcomm.messaging.message", "{\"payload\":\"@@@@\"}")),
              error_text(-32602, "Invalid Params"));

    EXPECT_EQ(client->call(request("appcomm.messaging.status",
                                   "{\"status\":\"closed\",\"error\":\"connectionLost\"}")),
              null_result());
    // The next message in the queue is the closing one, so the refused text before it left nothing
    // there. Status 3 is closed, and error 1 stands for "connectionLost".
    ASSERT_TRUE(next_app_message(&subtype, payload));
    memcpy(&state, payload, sizeof(state));
    EXPECT_EQ(state.state.status, 3u);
    EXPECT_EQ(state.state.error, 1u);
    // Unregistered before the queue is deleted, so that the service does not hold the handle of a
    // queue that is gone.
    Ov_AppComm_UnregisterAppQueue(1);
    Ov_Vos_MsgQueueDelete((uint32_t)app_queue);
}

TEST_F(SimControlTest, DevBridgeConnectSetsUrlThenConnects) {
    auto client = connect(false);
    EXPECT_EQ(
        client->call(request("devbridge.connect", "{\"uri\":\"wss://bridge.example/dbridge/\","
                                                  "\"authorization\":\"Bearer x\"}")),
        null_result());
    // The uri is handed on as it was sent, with its path and trailing slash, and one request makes
    // one connection attempt.
    EXPECT_EQ(world().bridge_url, "wss://bridge.example/dbridge/");
    EXPECT_EQ(world().bridge_connects, 1);
    // A connect result of 1 is reported to the client as wrong params, unlike the 15 in the table
    // of refused requests. The uri is left out here, so the bridge's own answer decides.
    world().bridge_connect_result = 1;
    EXPECT_EQ(client->call(request("devbridge.connect", "{}")),
              error_text(-32602, "Invalid Params"));
    // The authorization is kept in the WebSocket layer and not in the fakes, so resetting the
    // fakes would not clear it and later connections could still carry it.
    Ov_WebSocket_SetAuthorization(nullptr);
}

// -- sensor readings -------------------------------------------------------------------------

TEST_F(SimControlTest, MotionReadingsAreScaledIntoSamples) {
    auto client = connect(false);
    int32_t queue = Ov_Vos_MsgQueueCreate("SensorTest", 32, 32);
    ASSERT_GT(queue, 0);
    int32_t handles[3] = {};
    // The loop number serves as sensor and as index of its handle. That works because the three
    // kOvSensor constants used in the table are 0 to 2.
    for (uint32_t sensor = 0; sensor < 3; sensor++)
        ASSERT_EQ(Ov_ServiceSensorhub_Open(sensor, queue, 50, &handles[sensor]), kov_ok);
    struct Case {
        const char *sensor;
        const char *reading;
        uint32_t index;
        // Four values because a quaternion has that many. The other two sensors use the first
        // three, and their last 0 is not compared.
        int32_t values[4];
    };
    // Results are cut towards zero. Gyroscope: 1 rad/s is 57.296 degrees, times 32767 / 2000 gives
    // 938.7, so 938. Accelerometer: 39.2266 m/s² is four times standard gravity and gives 32767,
    // so 9.80665 gives 8191. Orientation: components are scaled by 2 to the 30th, so 0.5 gives
    // 536870912. Its time 4294967297 is 2 to the 32nd plus 1, of which 1 remains.
    const Case cases[] = {
        {"gyroscope",
         "{\"timestamp\":1000,\"x\":1,\"y\":-1,\"z\":0}",
         kOvSensorGyroscope,
         {938, -938, 0, 0}},
        {"gyroscope",
         "{\"timestamp\":1001,\"x\":30,\"y\":34.906585,\"z\":-30}",
         kOvSensorGyroscope,
         {28161, 32766, -28161, 0}},
        {"accelerometer",
         "{\"timestamp\":1002,\"x\":39.2266,\"y\":9.80665,\"z\":-39.2266}",
         kOvSensorAccelerometer,
         {32767, 8191, -32767, 0}},
        {"orientation",
         "{\"timestamp\":4294967297,\"quaternion\":[0.5,-0.5,1.9,0]}",
         kOvSensorOrientation,
         {536870912, -536870912, 2040109465, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reading);
        EXPECT_EQ(
            client->call(request("sensor.update", std::string("{\"sensor\":\"") + c.sensor +
                                                      "\",\"readings\":[" + c.reading + "]}")),
            null_result());
        OvSensorSampleBatch batch = {};
        ASSERT_EQ(Ov_ServiceSensorhub_ReadSamples(c.index, &batch, handles[c.index]), kov_ok);
        // One reading in the request gives one sample. Reading after each request keeps the batch
        // of a sensor from collecting the samples of two cases.
        ASSERT_EQ(batch.count, 1);
        if (c.index == kOvSensorOrientation) {
            EXPECT_EQ(batch.samples[0].timestamp, 1u) << "the low 32 bits of the time";
            for (int i = 0; i < 4; i++)
                EXPECT_EQ(batch.samples[0].value.quaternion[i], c.values[i]);
        } else {
            for (int i = 0; i < 3; i++) EXPECT_EQ(batch.samples[0].value.axis[i], c.values[i]);
        }
        // With a single sample the newest time of the batch has to be that sample's own.
        EXPECT_EQ(batch.newest, batch.samples[0].timestamp);
    }
    for (uint32_t sensor = 0; sensor < 3; sensor++)
        Ov_ServiceSensorhub_Close(sensor, handles[sensor]);
    Ov_Vos_MsgQueueDelete((uint32_t)queue);
}

TEST_F(SimControlTest, OtherReadingsReachTheirServices) {
    auto client = connect(false);
    // GPS: the fix in the location service's fixed-point form.
    EXPECT_EQ(client->call(request(
                  "sensor.update",
                  "{\"sensor\":\"gps\",\"readings\":[{\"timestamp\":1700000000500,\"latitude\":"
                  "-33.8688,\"longitude\":151.2093,\"altitude\":10.5,\"accuracy\":3,\"heading\":90,"
                  "\"speed\":1}]}")),
              null_result());
    ASSERT_EQ(world().fixes.size(), 1u);
    // A reference into the vector of the fakes. It stays valid because no further gps request
    // follows in this test; one more fix could move the elements.
    const OvLocationFix &fix = world().fixes[0];
    // The request gives milliseconds and the fix holds whole seconds, so the trailing 500 is
    // dropped.
    EXPECT_EQ(fix.time, 1700000000u);
    EXPECT_EQ(fix.fix_status, 1);
    // The sign goes into a flag of its own, and degrees and minutes are stored without it.
    EXPECT_EQ(fix.latitude_south, 1);
    EXPECT_EQ(fix.latitude_degrees, 33);
    // Minutes are scaled by 16384: 0.8688 degrees are 52.128 minutes, and 52.128 × 16384 is 854065
    // when cut.
    EXPECT_EQ(fix.latitude_minutes, 854065);
    EXPECT_EQ(fix.longitude_west, 0);
    EXPECT_EQ(fix.longitude_degrees, 151);
    // The fraction 0.2093 is written as 2093000 / 10000000, so the expected value is worked out in
    // integers and does not depend on floating-point rounding. It comes to 205750.
    EXPECT_EQ(fix.longitude_minutes, (int32_t)(2093000ll * 60 * 16384 / 10000000));
    // Altitude is scaled by 16, so 10.5 gives 168. Accuracy and heading are scaled by 128, so 3
    // gives 384 and 90 gives 11520.
    EXPECT_EQ(fix.altitude, 168);
    EXPECT_EQ(fix.accuracy, 384);
    EXPECT_EQ(fix.heading, 11520);
    EXPECT_EQ(fix.speed, 248);

    // Heart rate: the readings before a refused one stay.
    EXPECT_EQ(client->call(request("sensor.update",
                                   "{\"sensor\":\"hrm\",\"readings\":[{\"timestamp\":1,"
                                   "\"heartRate\":70},{\"timestamp\":2,\"heartRate\":300}]}")),
              error_text(-32602, "heartRate must be in [0, 256)"));
    EXPECT_EQ(Ov_Hrm_GetHeartRate(), 70);
    // An empty list is a valid request that changes nothing, and it is not taken for a missing
    // field.
    EXPECT_EQ(client->call(request("sensor.update", "{\"sensor\":\"hrm\",\"readings\":[]}")),
              null_result());

    EXPECT_EQ(client->call(request("sensor.update",
                                   "{\"sensor\":\"barometer\",\"readings\":[{\"timestamp\":77,"
                                   "\"pressure\":-101325.7}]}")),
              null_result());
    sOvAltReading reading = {};
    Ov_ServiceAlt_GetReading(0, &reading);
    EXPECT_EQ(reading.timestamp, 77u);
    // Cut towards zero: -101325.7 becomes -101325, where rounding down would give -101326. A
    // negative pressure is accepted as long as it fits the range.
    EXPECT_EQ(reading.pressure, -101325);

    // Both values are sent, so the second round shows that the presence is really switched back.
    // They travel as strings and not as JSON booleans.
    for (const char *present : {"true", "false"}) {
        EXPECT_EQ(client->call(request("sensor.update",
                                       std::string("{\"sensor\":\"bodypresence\",\"readings\":[{"
                                                   "\"timestamp\":5,\"present\":\"") +
                                           present + "\"}]}")),
                  null_result());
        // Starts at a value that is neither 0 nor 1, so a getter that writes nothing fails the
        // comparison in both rounds.
        uint8_t value = 9;
        Ov_OffWrist_GetPresence(&value);
        EXPECT_EQ(value, strcmp(present, "true") == 0 ? 1 : 0);
    }
}

TEST_F(SimControlTest, RefusedReadings) {
    auto client = connect(false);
    struct Case {
        std::string params;
        std::string reply;
    };
    // Sensor, readings and then the type are checked in that order, and an unknown type is refused
    // even with an empty list. Several values sit just past a limit: 35 is over 34.906585, which
    // is 2000 degrees per second in radians, a quaternion component of 2 is out while 1.9 is
    // accepted elsewhere, and 2147483648 is one more than fits 32 bits with a sign. 1e999 is too
    // large for a double and counts as no number.
    const Case cases[] = {
        {"{}", error_text(-32602, "Sensor type field missing")},
        {"{\"sensor\":\"gps\"}", error_text(-32602, "Sensor readings field missing")},
        {"{\"sensor\":\"magnet\",\"readings\":[]}", error_text(-32602, "Unrecognized sensor type")},
        // A readings value that is no array ends the request instead of repeating itself.
        {"{\"sensor\":\"hrm\",\"readings\":{\"timestamp\":1,\"heartRate\":60}}",
         error_text(-32602, "Sensor readings field must be an array")},
        {"{\"sensor\":\"hrm\",\"readings\":[{\"heartRate\":60}]}",
         error_text(-32602, "timestamp field missing, too long, or too few members")},
        {"{\"sensor\":\"accelerometer\",\"readings\":[{\"timestamp\":1,\"x\":40,\"y\":0,\"z\":0}]}",
         error_text(-32602, "|x|, |y|, and |z| must be <= 39.2266")},
        // Rates above 2000 degrees per second do not fit the axis.
        {"{\"sensor\":\"gyroscope\",\"readings\":[{\"timestamp\":1,\"x\":0,\"y\":35,\"z\":0}]}",
         error_text(-32602, "|x|, |y|, and |z| must be <= 34.906585")},
        {"{\"sensor\":\"orientation\",\"readings\":[{\"timestamp\":1,\"quaternion\":[1,0,0]}]}",
         error_text(-32602, "quaternion field missing, too long, or too few members")},
        {"{\"sensor\":\"orientation\",\"readings\":[{\"timestamp\":1,\"quaternion\":[1,0,2,0]}]}",
         error_text(-32602, "quaternion components must have magnitude < 2.0")},
        {"{\"sensor\":\"barometer\",\"readings\":[{\"timestamp\":1,\"pressure\":2147483648}]}",
         error_text(-32602, "pressure must be in (-2147483647, 2147483647)")},
        {"{\"sensor\":\"bodypresence\",\"readings\":[{\"timestamp\":1,\"present\":\"yes\"}]}",
         error_text(-32602, "present must be true or false")},
        {"{\"sensor\":\"bodypresence\",\"readings\":[{\"timestamp\":1}]}",
         error_text(-32602, "present field missing or too long")},
        {"{\"sensor\":\"gps\",\"readings\":[{\"timestamp\":1,\"latitude\":91,\"longitude\":0,"
         "\"altitude\":0,\"accuracy\":0,\"heading\":0,\"speed\":0}]}",
         error_text(-32602, "latitude must be in [-90, 90]")},
        {"{\"sensor\":\"hrm\",\"readings\":[{\"timestamp\":1,\"heartRate\":1e999}]}",
         error_text(-32602, "heartRate field not a valid number")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.params);
        EXPECT_EQ(client->call(request("sensor.update", c.params)), c.reply);
    }
    // The latitude of 91 was refused before a fix was passed on.
    EXPECT_TRUE(world().fixes.empty());
}

// -- notifications and outgoing requests -----------------------------------------------------

TEST_F(SimControlTest, StatusNotifications) {
    // The client is not initialised, and it gets status notifications all the same. Only frames
    // wait for "initialize".
    auto client = connect(false);
    world().bridge_state = -1;
    world().bridge_close_code = 1006;
    // The message itself carries no state. The server asks for it while handling the message, so
    // the fakes have to be set before posting and left alone until the text has arrived.
    post_notification(kov_msg_devbridge, 0);
    EXPECT_EQ(client->next_text(),
              "{\"jsonrpc\":\"2.0\",\"method\":\"devbridge.status\",\"params\":{\"status\":"
              "\"websocketError\",\"closeCode\":1006}}");
    // The close code from before is still set in the fake, but it is reported with the error state
    // only, so it is absent from this message.
    world().bridge_state = 3;
    post_notification(kov_msg_devbridge, 0);
    EXPECT_EQ(client->next_text(),
              "{\"jsonrpc\":\"2.0\",\"method\":\"devbridge.status\",\"params\":{\"status\":"
              "\"connected\"}}");

    // A setting of 40 is reported as 0.4, and 255 stands for automatic brightness, reported as the
    // string "auto" in place of a number.
    Ov_Display_SetBrightnessSetting(40);
    world().aod = 1;
    world().keep_on = true;
    post_notification(kov_msg_display, 3);
    EXPECT_EQ(client->next_text(),
              "{\"jsonrpc\":\"2.0\",\"method\":\"display.status\",\"params\":{\"on\":true,"
              "\"aodActive\":true,\"stayOn\":true,\"brightness\":0.4}}");
    Ov_Display_SetBrightnessSetting(255);
    world().aod = 0;
    world().keep_on = false;
    // The same status through the public function this time, which shows that it posts the kind of
    // message that was put into the queue by hand above.
    EXPECT_EQ(Ov_SimControl_NotifyDisplayEvent(21), kov_ok);
    EXPECT_EQ(client->next_text(),
              "{\"jsonrpc\":\"2.0\",\"method\":\"display.status\",\"params\":{\"on\":true,"
              "\"aodActive\":false,\"stayOn\":false,\"brightness\":\"auto\"}}");
    // The display service keeps its setting between tests, and the test of "initialize" expects a
    // brightness of 1, which is the setting 100.
    Ov_Display_SetBrightnessSetting(100);
}

TEST_F(SimControlTest, AppStatusNotifications) {
    install(simfake::make_app(6, kUuidA, 0xAB, "Six", false));
    install(simfake::make_app(4, kUuidB, 1, "Clock", true));
    auto client = connect(false);
    std::string six_object = std::string("{\"uuid\":\"") + kUuidA +
                             "\",\"buildID\":\"00000000000000AB\",\"name\":\"Six\"}";
    // State 5 is announced as "started" and 7, further down, as "stopped".
    EXPECT_EQ(Ov_SimControl_NotifyAppState(6, 5), kov_ok);
    EXPECT_EQ(client->next_text(), "{\"jsonrpc\":\"2.0\",\"method\":\"app.status\",\"params\":{"
                                   "\"app\":" +
                                       six_object + ",\"status\":\"started\"}}");
    // The stopped app is named as it started, even after a rename.
    world().apps[0].name = "Renamed";
    EXPECT_EQ(Ov_SimControl_NotifyAppState(6, 7), kov_ok);
    EXPECT_EQ(client->next_text(), "{\"jsonrpc\":\"2.0\",\"method\":\"app.status\",\"params\":{"
                                   "\"app\":" +
                                       six_object + ",\"status\":\"stopped\"}}");
    // A built-in clock face, the system, other states and a second report of the end are not
    // announced: the next notification is the one posted after them.
    Ov_SimControl_NotifyAppState(6, 0);
    Ov_SimControl_NotifyAppState(4, 5);
    Ov_SimControl_NotifyAppState(112, 5);
    Ov_SimControl_NotifyAppState(6, 3);
    // The event of the app manager identifies the app by its UUID in the first 16 bytes. The
    // remaining 8 stay zero.
    uint8_t event[24] = {};
    memcpy(event, world().apps[0].uuid.bytes, 16);
    // Subtype 1 is an installation and 3 a removal. The app is described afresh here, so the new
    // name "Renamed" appears, and the status comes before the app, the other way round from the
    // messages about starting and stopping.
    post_notification(kov_msg_appmgr, 1, event, sizeof(event));
    EXPECT_EQ(client->next_text(),
              "{\"jsonrpc\":\"2.0\",\"method\":\"app.status\",\"params\":{\"status\":"
              "\"installed\",\"app\":{\"uuid\":\"" +
                  std::string(kUuidA) +
                  "\",\"buildID\":\"00000000000000AB\",\"name\":\"Renamed\"}}}");
    post_notification(kov_msg_appmgr, 3, event, sizeof(event));
    EXPECT_NE(client->next_text().find("\"status\":\"uninstalled\""), std::string::npos);
}

TEST_F(SimControlTest, SensorStartAndStopRequests) {
    auto client = connect(false);
    int32_t queue = Ov_Vos_MsgQueueCreate("SensorReq", 8, 32);
    ASSERT_GT(queue, 0);
    int32_t handle = 0;
    // The 50 given here has to come back as the frequency in the request that goes to the client.
    ASSERT_EQ(Ov_ServiceSensorhub_Open(kOvSensorGyroscope, queue, 50, &handle), kov_ok);
    Ov_ServiceSensorhub_Start(kOvSensorGyroscope);
    // These are requests of the server, and their ids depend on how many it has sent before.
    // Cutting from the last id member on also removes the closing brace, so the expected texts end
    // one brace short.
    auto without_id = [](const std::string &text) {
        return text.substr(0, text.rfind(",\"id\":"));
    };
    EXPECT_EQ(without_id(client->next_text()),
              "{\"jsonrpc\":\"2.0\",\"method\":\"sensor.start\",\"params\":{\"sensor\":"
              "\"gyroscope\",\"options\":{\"frequency\":50}}");
    // A stop carries an empty options object: the frequency belongs to the start alone.
    Ov_ServiceSensorhub_Stop(kOvSensorGyroscope);
    EXPECT_EQ(without_id(client->next_text()),
              "{\"jsonrpc\":\"2.0\",\"method\":\"sensor.stop\",\"params\":{\"sensor\":"
              "\"gyroscope\",\"options\":{}}");
    // The location service and the heart rate service send their requests by the same route as the
    // sensor hub, with a sensor name of their own and no frequency.
    Ov_ServiceConnGps_Stop();
    EXPECT_EQ(without_id(client->next_text()),
              "{\"jsonrpc\":\"2.0\",\"method\":\"sensor.stop\",\"params\":{\"sensor\":\"gps\","
              "\"options\":{}}");
    Ov_Hrm_Start();
    EXPECT_EQ(without_id(client->next_text()),
              "{\"jsonrpc\":\"2.0\",\"method\":\"sensor.start\",\"params\":{\"sensor\":\"hrm\","
              "\"options\":{}}");
    Ov_ServiceSensorhub_Close(kOvSensorGyroscope, handle);
    Ov_Vos_MsgQueueDelete((uint32_t)queue);
}

TEST_F(SimControlTest, OutgoingFileCompletesWithTheClientsResult) {
    install(simfake::make_app(5, kUuidA, 0xAB, "Five", false));
    auto client = connect(false);
    // 42 is the number of the transfer. It does not appear in the message to the client, but the
    // completion events below come back under it, so the server has to remember which request id
    // belongs to it.
    ASSERT_EQ(Ov_SimControl_RequestAppCommFile(42, 5, "/system/apps/5/outgoing/x.bin", "x.bin"),
              kov_ok);
    std::string sent = client->next_text();
    size_t at = sent.rfind(",\"id\":");
    ASSERT_NE(at, std::string::npos);
    // The id starts after the 6 characters of its member name, and 7 less than the rest leaves out
    // the closing brace. From ,"id":12} this takes 12. The answers below must repeat it for the
    // server to match them.
    std::string id = sent.substr(at + 6, sent.size() - at - 7);
    char root[kOvVfsPathSize];
    // The client runs on the host, so the device path /system/apps/5/outgoing/x.bin has to be sent
    // as a path under the host root that it can open.
    Ov_Vfs_GetHostRoot(root);
    EXPECT_EQ(sent.substr(0, at),
              "{\"jsonrpc\":\"2.0\",\"method\":\"appcomm.file\",\"params\":{\"app\":{\"uuid\":\"" +
                  std::string(kUuidA) +
                  "\",\"buildID\":\"00000000000000AB\",\"name\":\"Five\"},\"path\":\"" + root +
                  "apps/5/outgoing/x.bin\",\"filename\":\"x.bin\"}");
    // Event 1 reports that the request went out. The completion, event 2, has to wait for the
    // client.
    EXPECT_EQ(world().file_events, (std::vector<std::pair<int32_t, uint32_t>>{{42, 1}}));
    // An error answer leaves the file pending; the result completes it.
    client->send("{\"jsonrpc\":\"2.0\",\"error\":{\"code\":-1,\"message\":\"no\"},\"id\":" + id +
                 "}");
    // The server does not reply to an answer, so the marker is what shows that it has been
    // handled. Checking the events directly could be too early and pass by chance.
    client->sync();
    EXPECT_EQ(world().file_events.size(), 1u);
    client->send("{\"jsonrpc\":\"2.0\",\"result\":{},\"id\":" + id + "}");
    client->sync();
    // The earlier error did not use up the id: the same id is still known, and the transfer
    // completes once.
    EXPECT_EQ(world().file_events, (std::vector<std::pair<int32_t, uint32_t>>{{42, 1}, {42, 2}}));
}

TEST_F(SimControlTest, CompanionMessagesFromTheAppGoOutAsBase64) {
    auto client = connect(false);
    int32_t app_queue = Ov_Vos_MsgQueueCreate("AppCommOut", 8, 32);
    ASSERT_GT(app_queue, 0);
    // The app's queue is needed although the messages go out, because the notice that sending is
    // possible again is delivered through it.
    Ov_AppComm_RegisterAppQueue(app_queue);
    auto without_id = [](const std::string &text) {
        return text.substr(0, text.rfind(",\"id\":"));
    };
    // The return value says that the message was taken over for sending, not that it has reached
    // the client. The next call therefore finds it still in flight.
    ASSERT_EQ(Ov_AppComm_SendToPeer(nullptr, 3, "abc"), kov_ok);
    EXPECT_EQ(Ov_AppComm_SendToPeer(nullptr, 0, ""), kOvAppCommBusy) << "one message in flight";
    // "YWJj" is Base64 for "abc". Reading it also shows that the refused empty message was not
    // sent in its place.
    EXPECT_EQ(without_id(client->next_text()),
              "{\"jsonrpc\":\"2.0\",\"method\":\"appcomm.messaging.message\",\"params\":{"
              "\"payload\":\"YWJj\"}");
    // Once the message went out, the refused app is told it may send again.
    int16_t type = 0, subtype = 0;
    uint32_t value = 0, length = 0;
    uint8_t payload[32];
    // The wait is bounded. The notice is posted by another thread after the message went out, so
    // it may arrive later than the client's text.
    ASSERT_EQ(Ov_Vos_MsgQueueReceive((uint32_t)app_queue, 5000, &type, &subtype, &value, payload,
                                     sizeof(payload), &length),
              kov_ok);
    EXPECT_EQ(type, kov_msg_companion);
    EXPECT_EQ(subtype, kOvAppCommMaySendAgain);
    // The same empty message that was refused before is now accepted. It goes out with an empty
    // payload string, so a message of length 0 is delivered as a message and not dropped.
    ASSERT_EQ(Ov_AppComm_SendToPeer(nullptr, 0, ""), kov_ok);
    EXPECT_EQ(without_id(client->next_text()),
              "{\"jsonrpc\":\"2.0\",\"method\":\"appcomm.messaging.message\",\"params\":{"
              "\"payload\":\"\"}");
    // First the service lets go of the queue and then the queue is deleted, in the same order as
    // in the test of incoming messages.
    Ov_AppComm_UnregisterAppQueue(1);
    Ov_Vos_MsgQueueDelete((uint32_t)app_queue);
}

} // namespace
