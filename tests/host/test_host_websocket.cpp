// WebSocket layer against Python's websockets library: client and server connections, handshake
// headers, fragments, the send-list bound, the size bound and close events.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/ov_websocket.h"
#include "py_peer.h"
#include "vos/ov_status.h"
#include "vos/ov_vos.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"

namespace {

using pypeer::field;

// Drives the WebSocket layer from both ends against a Python peer script, which prints a line for
// each thing it sees and, as a client, obeys text commands. The layer reports opens, messages and
// closes on one message queue shared by the whole suite, and a service thread started once does
// its work. Tests therefore take events strictly in order: an open event first, then a message
// event before each read. An event left unread would be mistaken for the next expected one, so
// SetUp drains the queue.
constexpr int32_t kEventWaitMs = 15000;

struct Event {
    int16_t type = 0;
    // Starts at -1 so that an event that never came cannot pass for a real subtype in a caller's
    // check.
    int16_t subtype = -1;
    // As large as the 32 given when the queue is created; the pointer of an accepted connection
    // and the closed event are both copied out of it.
    uint8_t payload[32] = {};
    uint32_t length = 0;
};

class WebSocketTest : public ::testing::Test {
  protected:
    // Runs once for the suite: the queue and the service thread made here serve all its tests, so
    // neither may be created again in SetUp.
    static void SetUpTestSuite() {
        Ov_Vos_ProcessSetDefaultId(kOvAppIdSystem);
        Ov_Vos_Init();
        queue_ = (uint32_t)Ov_Vos_MsgQueueCreate("WsTest", 64, 32);
        ASSERT_GT((int32_t)queue_, 0);
        static const sOvVosThreadDesc desc = {
            0, "SimWebSocket", Ov_WebSocket_ServiceThread, 4000, 14, kOvAppIdSystem, 1};
        ASSERT_EQ(Ov_Vos_ThreadCreate(&desc, nullptr, nullptr), kov_ok);
    }

    void SetUp() override {
        // Events of connections that earlier tests let go of must not leak into this one.
        Event stale;
        while (poll(&stale, 0)) {
        }
        // Both variables and the stored authorization change how handshakes go, so a value from
        // the shell or an earlier test would alter the results of this one.
        unsetenv("OV_SIMCONTROL_URI");
        unsetenv("OV_DEVBRIDGE_AUTHORIZATION");
        Ov_WebSocket_SetAuthorization(nullptr);
    }

    // Answers false on a timeout or any other failure. A timeout of 0 takes only what is already
    // queued, while a positive one gives a late event time to show up.
    static bool poll(Event *event, int32_t timeout_ms) {
        uint32_t value = 0;
        return Ov_Vos_MsgQueueReceive(queue_, timeout_ms, &event->type, &event->subtype, &value,
                                      event->payload, sizeof(event->payload),
                                      &event->length) == kov_ok;
    }

    // Uses EXPECT because googletest's ASSERT macros cannot be used in a function that returns a
    // value. After a timeout the caller gets the default event, whose subtype -1 fails its own
    // check as well.
    static Event next_event() {
        Event event;
        EXPECT_TRUE(poll(&event, kEventWaitMs)) << "no WebSocket event came";
        EXPECT_EQ(event.type, kov_msg_websocket);
        return event;
    }

    static sOvWebSocketClosedEvent closed_of(const Event &event) {
        sOvWebSocketClosedEvent closed{};
        EXPECT_EQ(event.subtype, kov_ws_event_closed);
        EXPECT_EQ(event.length, sizeof(closed));
        // Copied rather than cast, because the payload is a plain byte array with no alignment
        // promise for the struct.
        memcpy(&closed, event.payload, sizeof(closed));
        return closed;
    }

    // A client connection that has reached the open state.
    static sOvWebSocket *connect_open(const std::string &url) {
        // The URL pointer is borrowed from the caller's string. Even a temporary such as base +
        // "/echo" lives until this function returns, which is after the open event has arrived.
        sOvWebSocketConnectRequest request = {url.c_str(), nullptr, nullptr, (int32_t)queue_, 7};
        sOvWebSocket *ws = Ov_WebSocket_Connect(&request);
        EXPECT_NE(ws, nullptr);
        Event opened = next_event();
        EXPECT_EQ(opened.subtype, kov_ws_event_open);
        EXPECT_EQ(opened.length, 0u);
        return ws;
    }

    // Reads one message that has already been announced and shrinks the buffer to the bytes
    // received; with nothing waiting the result is empty. The default size of 1048576 bytes is
    // also the most a test can see of one message.
    static std::vector<uint8_t> receive(sOvWebSocket *ws, uint32_t size = 1 << 20) {
        std::vector<uint8_t> buffer(size);
        uint32_t n = Ov_WebSocket_Receive(ws, buffer.data(), size);
        buffer.resize(n);
        return buffer;
    }

    // Takes the message event first, so the read finds a whole message and the queue is left clean
    // for the next check.
    static std::string receive_text(sOvWebSocket *ws) {
        EXPECT_EQ(next_event().subtype, kov_ws_event_message);
        std::vector<uint8_t> bytes = receive(ws);
        return std::string(bytes.begin(), bytes.end());
    }

    // Listens on a new port and answers its ws:// base URL.
    static std::string listen_new() {
        int port = pypeer::free_port();
        sOvWebSocketListenRequest request = {"127.0.0.1", port, (int32_t)queue_};
        EXPECT_EQ(Ov_WebSocket_Listen(&request), kov_ok);
        return "ws://127.0.0.1:" + std::to_string(port);
    }

    // The server-side record of a client that has just connected.
    static sOvWebSocket *accepted() {
        Event event = next_event();
        EXPECT_EQ(event.subtype, kov_ws_event_open);
        EXPECT_EQ(event.length, 8u);
        uint64_t pointer = 0;
        memcpy(&pointer, event.payload, sizeof(pointer));
        return (sOvWebSocket *)(uintptr_t)pointer;
    }

    void start_server(pypeer::Peer &peer, std::string *base) {
        peer.start(pypeer::script_path("ws_peer.py"), {"server"});
        // Waiting for this line matters twice: the peer is ready to accept connections by then,
        // and the line names the port it listens on.
        std::string listening = peer.expect("listening");
        *base = "ws://127.0.0.1:" + field(listening, "port");
    }

    static uint32_t queue_;
};

uint32_t WebSocketTest::queue_ = 0;

// -- client connections --------------------------------------------------------------------

TEST_F(WebSocketTest, ClientHandshakeCarriesRelayHeadersAndAuthorization) {
    struct Case {
        const char *stored;
        const char *environment;
        const char *expected; // null: no Authorization header
    };
    // Order of preference: the stored value wins over the environment, the environment serves when
    // nothing is stored, and with neither the header is left out altogether.
    const Case cases[] = {
        {"Bearer stored", "from-env", "Bearer stored"},
        {nullptr, "from-env", "from-env"},
        {nullptr, nullptr, nullptr},
    };
    pypeer::Peer peer;
    std::string base;
    start_server(peer, &base);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected ? c.expected : "none");
        // Both sources must be in place before connecting, as the header travels in the opening
        // handshake.
        Ov_WebSocket_SetAuthorization(c.stored);
        if (c.environment) {
            setenv("OV_DEVBRIDGE_AUTHORIZATION", c.environment, 1);
        } else {
            unsetenv("OV_DEVBRIDGE_AUTHORIZATION");
        }
        sOvWebSocket *ws = connect_open(base + "/echo");
        std::string connected = peer.expect("connected");
        EXPECT_NE(connected.find("\"X-Relay-Host-Roles\": \"APP_HOST\""), std::string::npos);
        EXPECT_NE(connected.find("\"X-Relay-Host-ID\": \"Arlet 2 Simulator\""), std::string::npos);
        EXPECT_NE(connected.find("\"X-Relay-Host-Display-Name\": \"Arlet 2 Simulator\""),
                  std::string::npos);
        EXPECT_NE(connected.find("\"User-Agent\": \"Orvek Tessen/35.255.1.1207-sim-d2b0f0bc9f\""),
                  std::string::npos)
            << connected;
        if (c.expected) {
            EXPECT_NE(connected.find("\"Authorization\": \"" + std::string(c.expected) + "\""),
                      std::string::npos)
                << connected;
        } else {
            EXPECT_EQ(connected.find("Authorization"), std::string::npos) << connected;
        }
        Ov_WebSocket_Close(ws);
        // Waits for the end of this connection, so the next round's lines from the peer cannot mix
        // with this one's.
        peer.expect("closed");
    }
}

TEST_F(WebSocketTest, ClientExchangesTextAndBinaryMessages) {
    pypeer::Peer peer;
    std::string base;
    start_server(peer, &base);
    sOvWebSocket *ws = connect_open(base + "/echo");
    EXPECT_EQ(Ov_WebSocket_GetState(ws), kov_ws_open);

    // A send answers the number of bytes taken; 0 means that the message was refused.
    EXPECT_EQ(Ov_WebSocket_SendText(ws, "hello", 5), 5u);
    std::string echoed = peer.expect("message");
    EXPECT_EQ(field(echoed, "type"), "text");
    EXPECT_EQ(receive_text(ws), "hello");

    const uint8_t bytes[] = {0, 1, 2, 0xff};
    EXPECT_EQ(Ov_WebSocket_SendBinary(ws, bytes, sizeof(bytes)), sizeof(bytes));
    EXPECT_EQ(field(peer.expect("message"), "type"), "binary");
    EXPECT_EQ(next_event().subtype, kov_ws_event_message);
    EXPECT_EQ(receive(ws), std::vector<uint8_t>(bytes, bytes + sizeof(bytes)));

    // A message read late carries the time it came in, not the time it was read.
    uint32_t sent = Ov_Vos_TimeGetMs();
    EXPECT_EQ(Ov_WebSocket_SendText(ws, "later", 5), 5u);
    EXPECT_EQ(next_event().subtype, kov_ws_event_message);
    uint32_t announced = Ov_Vos_TimeGetMs();
    Ov_Vos_ThreadSleep(50);
    // Zeroed so that the 5 bytes received are followed by a terminator for the string comparison.
    char later[8] = {};
    uint32_t arrived = 0;
    EXPECT_EQ(Ov_WebSocket_ReceiveTimed(ws, later, sizeof later, &arrived), 5u);
    EXPECT_STREQ(later, "later");
    EXPECT_GE(arrived, sent);
    EXPECT_LE(arrived, announced);

    // A buffer shorter than the message keeps its start; the rest is gone.
    EXPECT_EQ(Ov_WebSocket_SendText(ws, "0123456789", 10), 10u);
    EXPECT_EQ(next_event().subtype, kov_ws_event_message);
    // Takes 4 of the 10 bytes. The next read must come back empty, which shows that "456789" was
    // dropped and not kept as a message of its own.
    std::vector<uint8_t> cut = receive(ws, 4);
    EXPECT_EQ(std::string(cut.begin(), cut.end()), "0123");
    EXPECT_TRUE(receive(ws).empty());
    Ov_WebSocket_Close(ws);
}

TEST_F(WebSocketTest, ClientWritesLongMessagesIn64000BytePieces) {
    pypeer::Peer peer;
    peer.start(pypeer::script_path("ws_peer.py"), {"frames-server"});
    std::string port = field(peer.expect("listening"), "port");
    sOvWebSocket *ws = connect_open("ws://127.0.0.1:" + port + "/frames");
    peer.expect("connected");
    // 150000 bytes split into 64000 + 64000 + 22000: the first frame names the type, the others
    // are continuations, and only the last has the final flag.
    std::vector<uint8_t> message(150000, 'm');
    EXPECT_EQ(Ov_WebSocket_SendBinary(ws, message.data(), 150000), 150000u);
    // Exactly one full piece: it must go out as a single final frame, with no empty continuation
    // after it.
    EXPECT_EQ(Ov_WebSocket_SendText(ws, message.data(), 64000), 64000u);
    struct Frame {
        const char *opcode;
        const char *fin;
        const char *length;
    };
    const Frame expected[] = {
        {"BINARY", "false", "64000"},
        {"CONT", "false", "64000"},
        {"CONT", "true", "22000"},
        {"TEXT", "true", "64000"},
    };
    for (const Frame &frame : expected) {
        std::string line = peer.expect("frame");
        EXPECT_EQ(field(line, "opcode"), frame.opcode) << line;
        EXPECT_EQ(field(line, "fin"), frame.fin) << line;
        EXPECT_EQ(field(line, "length"), frame.length) << line;
    }
    Ov_WebSocket_Close(ws);
}

TEST_F(WebSocketTest, FragmentedMessageArrivesAsOneMessage) {
    pypeer::Peer peer;
    std::string base;
    start_server(peer, &base);
    sOvWebSocket *ws = connect_open(base + "/fragments");
    EXPECT_EQ(next_event().subtype, kov_ws_event_message);
    std::vector<uint8_t> bytes = receive(ws);
    // The peer's three fragments add up to 6000 bytes, joined in the order they were sent.
    std::string expected = std::string(1000, 'a') + std::string(2000, 'b') + std::string(3000, 'c');
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
    Event extra;
    EXPECT_FALSE(poll(&extra, 0)) << "one message, one event";
    Ov_WebSocket_Close(ws);
}

TEST_F(WebSocketTest, PeerCloseIsReportedOnceWithItsCode) {
    pypeer::Peer peer;
    std::string base;
    start_server(peer, &base);
    sOvWebSocket *ws = connect_open(base + "/close");
    sOvWebSocketClosedEvent closed = closed_of(next_event());
    EXPECT_EQ(closed.reason, kov_ws_reason_closed);
    EXPECT_EQ(closed.close_code, 1000);
    EXPECT_EQ(closed.retry_after, 0u);
    // The record outlives the peer's close: its state can still be read and sends on it are
    // refused until the owner closes it.
    EXPECT_EQ(Ov_WebSocket_GetState(ws), kov_ws_closed);
    EXPECT_EQ(Ov_WebSocket_SendText(ws, "late", 4), 0u) << "a closed connection drops sends";
    peer.expect("closed");
    // The destruction of the connection that follows must not report a second close: the
    // next event on the queue is the opening of another connection.
    sOvWebSocket *other = connect_open(base + "/echo");
    Ov_WebSocket_Close(other);
    Ov_WebSocket_Close(ws);
}

TEST_F(WebSocketTest, RefusedHandshakeReportsReasonAndRetryAfter) {
    pypeer::Peer peer;
    std::string base;
    start_server(peer, &base);
    struct Case {
        const char *path;
        int32_t reason;
        uint32_t retry_seconds; // 0: no Retry-After
    };
    const Case cases[] = {{"/deny401", kov_ws_reason_unauthorized, 0},
                          {"/deny503", kov_ws_reason_closed, 30}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // A named string, so that the pointer in the request stays valid while the handshake runs.
        std::string url = base + c.path;
        sOvWebSocketConnectRequest request = {url.c_str(), nullptr, nullptr, (int32_t)queue_, 0};
        sOvWebSocket *ws = Ov_WebSocket_Connect(&request);
        ASSERT_NE(ws, nullptr);
        // The header's delay is reported as an absolute UTC time. With now = 1000 and a delay of
        // 30, anything from 1029 to 1032 passes, which allows for the clock ticking over and a
        // slow handshake.
        uint32_t now = Ov_Vos_TimeGetUtc(nullptr);
        sOvWebSocketClosedEvent closed = closed_of(next_event());
        EXPECT_EQ(closed.reason, c.reason);
        // No close code exists here, because the connection was turned down before it ever opened.
        EXPECT_EQ(closed.close_code, 0);
        if (c.retry_seconds) {
            EXPECT_GE(closed.retry_after, now + c.retry_seconds - 1);
            EXPECT_LE(closed.retry_after, now + c.retry_seconds + 2);
        } else {
            EXPECT_EQ(closed.retry_after, 0u);
        }
        Event extra;
        EXPECT_FALSE(poll(&extra, 200)) << "a refused connection reports once";
        Ov_WebSocket_Close(ws);
    }
}

TEST_F(WebSocketTest, UnusableUrlGivesNoConnection) {
    // A port above 65535, a port that is no number, a single slash after the scheme, and a port
    // with letters behind its digit. Each is refused inside the call itself, so there is no record
    // to close and no event to wait for.
    for (const char *url : {"ws://host:99999/", "ws://host:x/", "ws:/host", "wss://h:1path"}) {
        SCOPED_TRACE(url);
        sOvWebSocketConnectRequest request = {url, nullptr, nullptr, (int32_t)queue_, 0};
        EXPECT_EQ(Ov_WebSocket_Connect(&request), nullptr);
    }
    Event extra;
    EXPECT_FALSE(poll(&extra, 0));
}

TEST_F(WebSocketTest, IncomingMessageSizeIsBounded) {
    pypeer::Peer peer;
    std::string base;
    start_server(peer, &base);
    // The largest message a connection takes arrives whole.
    sOvWebSocket *ws = connect_open(base + "/big?n=" + std::to_string(kOvWebSocketMaxMessage));
    EXPECT_EQ(next_event().subtype, kov_ws_event_message);
    // This can hold only while the bound is no larger than the 1048576-byte default buffer of
    // receive(); raising the bound beyond that needs a larger size here.
    EXPECT_EQ(receive(ws).size(), kOvWebSocketMaxMessage);
    Ov_WebSocket_Close(ws);
    peer.expect("closed");

    // A longer one arrives cut to that size, and the connection stays open for the next one.
    ws = connect_open(base + "/big?n=" + std::to_string(kOvWebSocketMaxMessage + 70000));
    EXPECT_EQ(next_event().subtype, kov_ws_event_message);
    EXPECT_EQ(receive(ws).size(), kOvWebSocketMaxMessage);
    // Cutting a message is not an error for the connection, so no closed event may follow and the
    // state stays open.
    EXPECT_EQ(Ov_WebSocket_GetState(ws), kov_ws_open);
    Ov_WebSocket_Close(ws);
    peer.expect("closed");

    sOvWebSocket *again = connect_open(base + "/echo");
    EXPECT_EQ(Ov_WebSocket_SendText(again, "still here", 10), 10u);
    EXPECT_EQ(receive_text(again), "still here");
    Ov_WebSocket_Close(again);
}

// Sends numbered messages until the layer refuses one; answers how many it took.
// Sends numbered messages from `first` on until one is refused; answers how many were taken.
uint32_t fill_send_list(sOvWebSocket *ws, uint32_t size, uint32_t first = 0) {
    std::vector<uint8_t> message(size, '.');
    for (uint32_t i = first; i < first + 1000; i++) {
        int n = snprintf((char *)message.data(), 32, "msg-%u;", i);
        // Overwrites the terminator that snprintf wrote: for message 7 the text "msg-7;" fills
        // indexes 0 to 5, and index 6 becomes a dot again.
        message[(size_t)n] = '.';
        // Counts only this call's messages: starting at 120 and refused at 123 gives 3.
        if (Ov_WebSocket_SendBinary(ws, message.data(), size) == 0) return i - first;
    }
    return 1000;
}

TEST_F(WebSocketTest, ClientSendListHoldsAtMostOneHundredMessages) {
    pypeer::Peer peer;
    std::string base;
    start_server(peer, &base);
    sOvWebSocket *ws = connect_open(base + "/stall");
    peer.expect("connected");
    // The peer reads nothing: what the sockets do not take waits in the send list.
    uint32_t accepted = fill_send_list(ws, 256 * 1024);
    // The list alone has room for this many, whatever the sockets take on top.
    EXPECT_GE(accepted, kOvWebSocketMaxQueued);
    // The service thread may still move a few messages into the socket buffers until they are
    // full; top the list up until three rounds in a row take nothing.
    for (int idle_rounds = 0, round = 0; idle_rounds < 3 && round < 500; round++) {
        Ov_Vos_ThreadSleep(20);
        // Numbering goes on from the total so far, so the peer sees one unbroken sequence across
        // all the rounds.
        uint32_t more = fill_send_list(ws, 256 * 1024, accepted);
        accepted += more;
        // One round that takes something resets the count: rounds taking 2, 0, 0, 1 still need
        // three empty ones after that.
        idle_rounds = more == 0 ? idle_rounds + 1 : 0;
    }
    EXPECT_LT(accepted, 2 * kOvWebSocketMaxQueued) << "the bound holds the list near 100";
    // The bound counts messages and not bytes, so even a single byte is turned away.
    EXPECT_EQ(Ov_WebSocket_SendText(ws, "x", 1), 0u) << "still full";
    // Every message that was taken arrives, in order.
    peer.send("read " + std::to_string(accepted));
    std::string read = peer.expect("read", 60000);
    EXPECT_EQ(field(read, "count"), std::to_string(accepted));
    EXPECT_EQ(field(read, "ok"), "true");
    Ov_WebSocket_Close(ws);
}

// -- server connections --------------------------------------------------------------------

TEST_F(WebSocketTest, ServerAcceptsClientsAndExchangesMessages) {
    std::string base = listen_new();
    pypeer::Peer client;
    // With no control URI set, which SetUp ensures, the listener takes a client on any path.
    client.start(pypeer::script_path("ws_peer.py"), {"client", base + "/any/path"});
    sOvWebSocket *ws = accepted();
    ASSERT_NE(ws, nullptr);
    client.expect("open");

    client.send("text hi there");
    EXPECT_EQ(receive_text(ws), "hi there");
    client.send("fragments");
    // Fragments are joined on server connections just as on client ones: one event, 6000 bytes.
    std::string whole = receive_text(ws);
    EXPECT_EQ(whole, std::string(1000, 'a') + std::string(2000, 'b') + std::string(3000, 'c'));
    client.send("binary 10");
    EXPECT_EQ(next_event().subtype, kov_ws_event_message);
    EXPECT_EQ(receive(ws).size(), 10u);

    EXPECT_EQ(Ov_WebSocket_SendText(ws, "yo", 2), 2u);
    client.send("recv");
    std::string message = client.expect("message");
    EXPECT_EQ(field(message, "type"), "text");
    EXPECT_EQ(field(message, "text"), "yo");

    // The client leaves: the owner hears of it once, with the client's close code.
    client.send("close");
    client.expect("closed");
    sOvWebSocketClosedEvent closed = closed_of(next_event());
    EXPECT_EQ(closed.close_code, 1000);
    Event extra;
    EXPECT_FALSE(poll(&extra, 200));
    Ov_WebSocket_Close(ws);
}

TEST_F(WebSocketTest, ServerWritesEachMessageInOneFrameAndBoundsItsSendList) {
    std::string base = listen_new();
    pypeer::Peer client;
    client.start(pypeer::script_path("ws_peer.py"), {"frames-client", base + "/"});
    sOvWebSocket *ws = accepted();
    client.expect("open");
    // Well above the 64000-byte pieces of client connections, so a split on the server side would
    // show in the frame's length, opcode or final flag.
    constexpr uint32_t kFrame = 360000;
    uint32_t accepted_count = fill_send_list(ws, kFrame);
    EXPECT_GE(accepted_count, kOvWebSocketMaxQueued);
    EXPECT_LT(accepted_count, 2 * kOvWebSocketMaxQueued);
    client.send("read");
    for (uint32_t i = 0; i < accepted_count; i++) {
        std::string frame = client.expect("frame", 60000);
        ASSERT_EQ(field(frame, "length"), std::to_string(kFrame)) << frame;
        ASSERT_EQ(field(frame, "opcode"), "BINARY");
        ASSERT_EQ(field(frame, "fin"), "true");
        // rfind with position 0 tests only the start of the text. The semicolon keeps "msg-1" from
        // matching "msg-12", so a lost or reordered message is caught.
        ASSERT_EQ(field(frame, "head").rfind("msg-" + std::to_string(i) + ";", 0), 0u) << frame;
    }
    Ov_WebSocket_Close(ws);
}

TEST_F(WebSocketTest, ControlUriRefusesOtherRequestUris) {
    // Opened once, before the variable is first set. The cases expect different answers from this
    // same listener, so the URI has to be looked up for each client and not when listening starts.
    std::string base = listen_new();
    struct Case {
        const char *required; // OV_SIMCONTROL_URI, null when unset
        const char *path;
        bool accepted;
    };
    const Case cases[] = {
        {"/ctl", "/other", false},
        {"/ctl", "/ctl/more", false},
        {"/ctl", "/ctl", true},
        {nullptr, "/whatever", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        if (c.required) {
            setenv("OV_SIMCONTROL_URI", c.required, 1);
        } else {
            unsetenv("OV_SIMCONTROL_URI");
        }
        pypeer::Peer client;
        client.start(pypeer::script_path("ws_peer.py"), {"client", base + c.path});
        if (!c.accepted) {
            std::string refused = client.expect("refused");
            EXPECT_FALSE(refused.empty());
            Event extra;
            EXPECT_FALSE(poll(&extra, 0)) << "the owner hears nothing of a refused client";
            // A refused client leaves no record, so there is nothing to accept or close.
            continue;
        }
        sOvWebSocket *ws = accepted();
        client.expect("open");
        Ov_WebSocket_Close(ws);
        // Sent after the owner's close, so the client waits for the connection to end before the
        // next case begins.
        client.send("expect-close");
        client.expect("closed");
    }
}

TEST_F(WebSocketTest, OversizeMessageIsCutAndItsClientStays) {
    std::string base = listen_new();
    pypeer::Peer big;
    big.start(pypeer::script_path("ws_peer.py"), {"client", base + "/"});
    sOvWebSocket *big_ws = accepted();
    big.expect("open");

    // One byte over the bound, the smallest message that must be cut.
    big.send("binary " + std::to_string(kOvWebSocketMaxMessage + 1));
    EXPECT_EQ(next_event().subtype, kov_ws_event_message);
    EXPECT_EQ(receive(big_ws).size(), kOvWebSocketMaxMessage);
    big.send("text fine");
    // Arrives intact, which shows that the cut byte was discarded and did not spill into the
    // following message.
    EXPECT_EQ(receive_text(big_ws), "fine");
    EXPECT_EQ(Ov_WebSocket_GetState(big_ws), kov_ws_open);
    Ov_WebSocket_Close(big_ws);
}

TEST_F(WebSocketTest, OwnerCloseEndsTheServerConnection) {
    std::string base = listen_new();
    pypeer::Peer client;
    client.start(pypeer::script_path("ws_peer.py"), {"client", base + "/"});
    sOvWebSocket *ws = accepted();
    client.expect("open");
    // The owner ends the connection here: the client still gets a proper close with code 1000, but
    // no closed event comes back, unlike when the client leaves first.
    Ov_WebSocket_Close(ws);
    client.send("expect-close");
    EXPECT_EQ(field(client.expect("closed"), "code"), "1000");
    Event extra;
    EXPECT_FALSE(poll(&extra, 200)) << "a record its owner closed reports nothing";
}

TEST_F(WebSocketTest, ListenOnAPortInUseFails) {
    // A plain socket takes the port outside the WebSocket layer. The address asks for port 0, so
    // the system picks a free one.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, (sockaddr *)&address, sizeof(address)), 0);
    ASSERT_EQ(listen(s, 1), 0);
    socklen_t length = sizeof(address);
    // Reads back the port the system chose; it is in network byte order, hence the ntohs below.
    getsockname(s, (sockaddr *)&address, &length);
    sOvWebSocketListenRequest request = {"127.0.0.1", ntohs(address.sin_port), (int32_t)queue_};
    EXPECT_EQ(Ov_WebSocket_Listen(&request), kov_fail);
    // Closed only after the attempt, because the port has to stay taken while Listen tries it.
    close(s);
}

} // namespace
