// JSON-RPC 2.0 endpoints: classifying messages, dispatching them, and the exact replies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/ov_jsonrpc.h"
#include "util/ovutil_cbor.h"
#include "util/ovutil_json.h"

namespace {

// One endpoint whose handlers record their calls and answer a configured status.
class JsonRpcTest : public testing::Test {
  protected:
    // One record type serves all four handler kinds, so the fields a kind does not set keep their
    // defaults. The has_ flags keep a null pointer apart from an empty text, which a std::string
    // alone cannot do.
    struct Call {
        std::string kind, id, method, params;
        int32_t number = 0;
        int32_t code = 0;
        bool has_params = false, has_id = false, has_message = false, has_data = false;
        std::string message, data;
    };

    // The endpoint is given the address of this cell, not the getter itself. Assigning another
    // getter here therefore changes how an endpoint that is already open parses its messages, and
    // the CBOR test relies on that.
    OvValueGetter getter_cell = OvUtil_Json_GetRawValue;
    // Working buffers lent to the endpoint as raw pointers. They must stay in place for as long as
    // it lives.
    std::vector<char> output, params;
    OvJsonRpcOps ops{};
    OvJsonRpcContext *endpoint = nullptr;
    std::vector<Call> calls;
    std::vector<std::string> sent;
    // Returned by every handler until a test changes it. Zero makes the endpoint send nothing by
    // itself, while a nonzero status from a handler becomes an error reply.
    int32_t status = 0;

    // The user pointer is the fixture itself, stored as the last member of ops, which lets the
    // static handlers reach the members of the running test.
    static JsonRpcTest *Self(void *user) { return (JsonRpcTest *)user; }
    static int32_t OnRequest(OvJsonRpcContext *, const char *id, const char *method,
                             const char *params, uint32_t length, void *user) {
        Call call;
        call.kind = "request";
        call.id = id;
        call.method = method;
        call.has_params = params != nullptr;
        // Missing params arrive as a null pointer with length 0. When present they are copied by
        // length, since CBOR params are binary and need not end at a zero byte.
        if (params)
            call.params.assign(params, length);
        else
            EXPECT_EQ(length, 0u);
        Self(user)->calls.push_back(call);
        return Self(user)->status;
    }
    static int32_t OnNotification(OvJsonRpcContext *, const char *method, const char *params,
                                  uint32_t length, void *user) {
        Call call;
        call.kind = "notification";
        call.method = method;
        call.has_params = params != nullptr;
        if (params) call.params.assign(params, length);
        Self(user)->calls.push_back(call);
        return Self(user)->status;
    }
    static int32_t OnResult(OvJsonRpcContext *, int32_t id, const char *result, uint32_t length,
                            void *user) {
        Call call;
        call.kind = "result";
        // A result's id arrives as an integer and goes into number, whereas requests and errors
        // deliver theirs as text in id.
        call.number = id;
        call.params.assign(result, length);
        Self(user)->calls.push_back(call);
        return Self(user)->status;
    }
    static int32_t OnError(OvJsonRpcContext *, const char *id, int32_t code, const char *message,
                           const char *data, uint32_t length, void *user) {
        Call call;
        call.kind = "error";
        // The id, the message and the data of an error response can each be missing, and each is
        // then null, so every one is tested before it is copied.
        call.has_id = id != nullptr;
        if (id) call.id = id;
        call.code = code;
        call.has_message = message != nullptr;
        if (message) call.message = message;
        call.has_data = data != nullptr;
        if (data) call.data.assign(data, length);
        Self(user)->calls.push_back(call);
        return Self(user)->status;
    }
    static void OnSend(OvJsonRpcContext *endpoint, const char *message, uint32_t length,
                       void *user) {
        // The message must be the output buffer itself and not a copy. As the next message is
        // built in the same place, the text is copied into sent here.
        EXPECT_EQ(message, endpoint->output);
        // Holds only if the terminator stands exactly at the given length and no zero byte comes
        // earlier.
        EXPECT_EQ(strlen(message), length);
        Self(user)->sent.emplace_back(message, length);
    }

    // Replaces the endpoint, for a new buffer size or after ops has changed. The old one is freed
    // first because it points into the vectors reassigned below. Filling them with 'x' leaves no
    // stray zero bytes that could hide a missing terminator. The lists calls and sent are not
    // cleared, so a test that reopens still sees its earlier entries.
    void Open(int32_t size = 512) {
        if (endpoint) Ov_JsonRpc_FreeContext(endpoint);
        output.assign(size, 'x');
        params.assign(size, 'x');
        endpoint = Ov_JsonRpc_CreateContext(&ops, &getter_cell, output.data(), params.data(), size);
        ASSERT_NE(endpoint, nullptr);
    }
    void SetUp() override {
        // Positional, so the handlers must stand in the order of the struct's members: request,
        // notification, result, error, send, then the user pointer.
        ops = {OnRequest, OnNotification, OnResult, OnError, OnSend, this};
        Open();
    }
    // Frees only the current endpoint, as Open has already freed any earlier one. It runs before
    // the members are destroyed, while the buffers still exist.
    void TearDown() override { Ov_JsonRpc_FreeContext(endpoint); }
    // The length leaves out the terminator, but the endpoint looks at the byte just after the
    // message, and c_str() guarantees a zero there.
    void Handle(const std::string &message) {
        Ov_JsonRpc_HandleMessage(endpoint, message.c_str(), (uint32_t)message.size());
    }
    // A byte vector has no terminator of its own, so a copy gets one. The length passed still
    // counts the message's bytes only.
    void HandleBytes(const std::vector<uint8_t> &message) {
        std::vector<uint8_t> terminated = message;
        terminated.push_back(0);
        Ov_JsonRpc_HandleMessage(endpoint, (const char *)terminated.data(),
                                 (uint32_t)message.size());
    }
};

TEST_F(JsonRpcTest, ARequestReachesItsSlot) {
    Handle("{\"jsonrpc\":\"2.0\",\"method\":\"ping\",\"id\":7}");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, "request");
    // The id is handed over as JSON text, so the number 7 arrives as the string 7.
    EXPECT_EQ(calls[0].id, "7");
    EXPECT_EQ(calls[0].method, "ping");
    EXPECT_FALSE(calls[0].has_params);
    EXPECT_TRUE(sent.empty()); // the handler answered 0: it replies itself

    Handle("{\"jsonrpc\":\"2.0\",\"method\":\"sum\",\"params\":[1, 2],\"id\":8}");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].params, "[1, 2]"); // the whole array, not its first element
}

// The five codes of the JSON-RPC standard each bring their own message. Any other nonzero status,
// here -5, keeps its code but is described as Internal Error.
TEST_F(JsonRpcTest, HandlerStatusesBecomeExactReplies) {
    const struct {
        int32_t status;
        const char *reply;
    } cases[] = {
        {-32700,
         "{\"jsonrpc\":\"2.0\",\"error\":{\"code\":-32700,\"message\":\"Parse Error\"},\"id\":7}"},
        {-32600, "{\"jsonrpc\":\"2.0\",\"error\":{\"code\":-32600,\"message\":\"Invalid "
                 "Request\"},\"id\":7}"},
        {-32601, "{\"jsonrpc\":\"2.0\",\"error\":{\"code\":-32601,\"message\":\"Method Not "
                 "Found\"},\"id\":7}"},
        {-32602, "{\"jsonrpc\":\"2.0\",\"error\":{\"code\":-32602,\"message\":\"Invalid "
                 "Params\"},\"id\":7}"},
        {-32603, "{\"jsonrpc\":\"2.0\",\"error\":{\"code\":-32603,\"message\":\"Internal "
                 "Error\"},\"id\":7}"},
        {-5,
         "{\"jsonrpc\":\"2.0\",\"error\":{\"code\":-5,\"message\":\"Internal Error\"},\"id\":7}"},
    };
    for (const auto &c : cases) {
        // Emptied for each case so that the count below stands for this case's reply alone.
        sent.clear();
        status = c.status;
        Handle("{\"jsonrpc\":\"2.0\",\"method\":\"ping\",\"id\":7}");
        ASSERT_EQ(sent.size(), 1u) << c.status;
        EXPECT_EQ(sent[0], c.reply);
    }
}

// Three outcomes are told apart. Input that is no 2.0 request or response object is dropped, input
// with an unclosed string or array gets a Parse Error, and a result without an id gets an internal
// error with its own message. In the params case the only closing bracket lies inside a string, so
// the array never ends, and the reply has a null id although the text contains an id of 7.
TEST_F(JsonRpcTest, UnusableMessages) {
    const struct {
        std::string message;
        const char *reply; // null: dropped silently
    } cases[] = {
        {"{\"jsonrpc\":\"1.0\",\"method\":\"ping\",\"id\":7}", nullptr},
        {"{\"method\":\"ping\",\"id\":7}", nullptr},
        {"{\"jsonrpc\":\"2.0\",\"id\":7}", nullptr},
        {"[{\"jsonrpc\":\"2.0\",\"method\":\"ping\",\"id\":7}]", nullptr}, // no batches
        {"hello", nullptr},
        {"{\"jsonrpc\":\"2.0\",\"method\":\"pi", // an unterminated method name
         "{\"jsonrpc\":\"2.0\",\"error\":{\"code\":-32700,\"message\":\"Parse "
         "Error\"},\"id\":null}"},
        {"{\"jsonrpc\":\"2.", "{\"jsonrpc\":\"2.0\",\"error\":{\"code\":-32700,\"message\":\"Parse "
                              "Error\"},\"id\":null}"},
        {"{\"jsonrpc\":\"2.0\",\"method\":\"m\",\"params\":[1,\"]\",\"id\":7}",
         "{\"jsonrpc\":\"2.0\",\"error\":{\"code\":-32700,\"message\":\"Parse "
         "Error\"},\"id\":null}"},
        {"{\"jsonrpc\":\"2.0\",\"result\":{\"a\":1}}",
         "{\"jsonrpc\":\"2.0\",\"error\":{\"code\":-32603,\"message\":\"Response missing id\"},"
         "\"id\":null}"},
    };
    for (const auto &c : cases) {
        sent.clear();
        calls.clear();
        Handle(c.message);
        EXPECT_TRUE(calls.empty()) << c.message;
        if (!c.reply) {
            EXPECT_TRUE(sent.empty()) << c.message;
        } else {
            ASSERT_EQ(sent.size(), 1u) << c.message;
            EXPECT_EQ(sent[0], c.reply);
        }
    }
    // The byte at the given length must be the terminator.
    std::string message = "{\"jsonrpc\":\"2.0\",\"method\":\"ping\",\"id\":7}";
    // One byte short, the length points at the closing brace instead of the terminator, and the
    // message must reach no handler. The list sent still holds the last case's reply, so only
    // calls is checked.
    Ov_JsonRpc_HandleMessage(endpoint, message.c_str(), (uint32_t)message.size() - 1);
    EXPECT_TRUE(calls.empty());
}

TEST_F(JsonRpcTest, NotificationsAnswerFailuresWithIdNull) {
    Handle("{\"jsonrpc\":\"2.0\",\"method\":\"tick\",\"params\":{\"n\":1}}");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, "notification");
    EXPECT_EQ(calls[0].params, "{\"n\":1}");
    EXPECT_TRUE(sent.empty());

    // With no handler in the slot the endpoint answers by itself. A notification has no id to
    // echo, so its reply has a null one.
    ops.notification = nullptr;
    Open();
    Handle("{\"jsonrpc\":\"2.0\",\"method\":\"tick\"}");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "{\"jsonrpc\":\"2.0\",\"error\":{\"code\":-32601,\"message\":\"Method Not "
                       "Found\"},\"id\":null}");
    // The same failure for a request echoes the request's id, 3. The reply is read with back()
    // because sent still holds the notification's reply from before Open.
    ops.request = nullptr;
    Open();
    Handle("{\"jsonrpc\":\"2.0\",\"method\":\"m\",\"id\":3}");
    EXPECT_EQ(sent.back(), "{\"jsonrpc\":\"2.0\",\"error\":{\"code\":-32601,\"message\":\"Method "
                           "Not Found\"},\"id\":3}");
}

TEST_F(JsonRpcTest, OnlyTheTopLevelDecidesKindAndId) {
    // A failing status makes the endpoint reply, so the test sees the id it picks for the reply as
    // well as the one it gives the handler.
    status = -32602;
    Handle("{\"jsonrpc\":\"2.0\",\"params\":{\"method\":\"evil\",\"id\":99},\"method\":\"real\","
           "\"id\":5}");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "real");
    EXPECT_EQ(calls[0].id, "5");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "{\"jsonrpc\":\"2.0\",\"error\":{\"code\":-32602,\"message\":\"Invalid "
                       "Params\"},\"id\":5}");

    // An id inside params does not make a notification a request.
    status = 0;
    Handle("{\"jsonrpc\":\"2.0\",\"method\":\"note\",\"params\":{\"id\":3}}");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].kind, "notification");

    // A method inside a result does not make a response a request.
    Handle("{\"jsonrpc\":\"2.0\",\"result\":{\"method\":\"x\",\"id\":9},\"id\":4}");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].kind, "result");
    // The outer id 4 is used, not the 9 inside the result, although the 9 comes first in the text.
    EXPECT_EQ(calls[2].number, 4);
    EXPECT_EQ(calls[2].params, "{\"method\":\"x\",\"id\":9}");
}

// A handler gets the id as the raw JSON token, with its quotes and escapes. It can therefore be
// put into a reply unchanged, and a string id never turns into a number.
TEST_F(JsonRpcTest, StringIdsAreEchoedAsStrings) {
    status = -1;
    Handle("{\"jsonrpc\":\"2.0\",\"method\":\"m\",\"id\":\"a\\\"b\"}");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].id, "\"a\\\"b\"");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "{\"jsonrpc\":\"2.0\",\"error\":{\"code\":-1,\"message\":\"Internal "
                       "Error\"},\"id\":\"a\\\"b\"}");
    Handle("{\"jsonrpc\":\"2.0\",\"method\":\"m\",\"id\":\"7\"}");
    EXPECT_EQ(calls[1].id, "\"7\""); // a string of digits stays a string
    Handle("{\"jsonrpc\":\"2.0\",\"method\":\"m\",\"id\":null}");
    // An explicit null id still makes a request. OnNotification leaves id empty, so this text
    // shows that the request slot was called.
    EXPECT_EQ(calls[2].id, "null");

    status = 0;
    // The id recorded from the first request is passed back exactly as it came, without quoting or
    // escaping it again.
    Ov_JsonRpc_SendResult(endpoint, calls[0].id.c_str(), "true");
    EXPECT_EQ(sent.back(), "{\"jsonrpc\":\"2.0\",\"result\":true,\"id\":\"a\\\"b\"}");
}

TEST_F(JsonRpcTest, ErrorResponsesReachTheErrorSlot) {
    Handle("{\"jsonrpc\":\"2.0\",\"error\":{\"code\":-1,\"message\":\"bad \\\"x\\\"\",\"data\":"
           "{\"x\":[1]}},\"id\":3}");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, "error");
    EXPECT_EQ(calls[0].id, "3");
    EXPECT_EQ(calls[0].code, -1);
    // The message is decoded, so its escaped quotes become plain ones, while the data below stays
    // raw JSON text.
    EXPECT_EQ(calls[0].message, "bad \"x\"");
    EXPECT_EQ(calls[0].data, "{\"x\":[1]}");

    Handle("{\"jsonrpc\":\"2.0\",\"error\":{}}");
    ASSERT_EQ(calls.size(), 2u);
    // An empty error object is still delivered, without an id, unlike a result, which needs one.
    // The missing members arrive as null pointers and the missing code as 0.
    EXPECT_FALSE(calls[1].has_id);
    EXPECT_EQ(calls[1].code, 0);
    EXPECT_FALSE(calls[1].has_message);
    EXPECT_FALSE(calls[1].has_data);
    EXPECT_TRUE(sent.empty());

    // A failing status from the error handler is answered too, with a null id because this
    // response has none.
    status = -32603;
    Handle("{\"jsonrpc\":\"2.0\",\"error\":{\"code\":5}}");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "{\"jsonrpc\":\"2.0\",\"error\":{\"code\":-32603,\"message\":\"Internal "
                       "Error\"},\"id\":null}");

    // Without the slots, responses and error responses are ignored.
    ops.result = nullptr;
    ops.error = nullptr;
    Open();
    // Open does not empty the list, and the reply from the step before would fail the check below.
    sent.clear();
    Handle("{\"jsonrpc\":\"2.0\",\"error\":{\"code\":5},\"id\":1}");
    // With the result slot filled, a result without an id is answered with an error. With the slot
    // empty it is ignored like any other response.
    Handle("{\"jsonrpc\":\"2.0\",\"result\":1}");
    EXPECT_TRUE(sent.empty());
}

TEST_F(JsonRpcTest, OutgoingMessagesByteForByte) {
    int32_t id = -1;
    // The return value is the length sent, so a positive one means success. The id given to the
    // request comes back through the last argument, counting from 0.
    EXPECT_GT(Ov_JsonRpc_SendRequest(endpoint, "app.run", "[1,2]", &id), 0);
    EXPECT_EQ(id, 0);
    // The method name is plain text and is escaped on the way out, while params are inserted as
    // ready JSON. Null params leave the member out.
    EXPECT_GT(Ov_JsonRpc_SendRequest(endpoint, "say \"hi\"", nullptr, &id), 0);
    EXPECT_EQ(id, 1);
    Ov_JsonRpc_SendNotification(endpoint, "tick", "{\"n\":1}");
    // A null result is written as the JSON value null rather than left out, since a response needs
    // its result member.
    Ov_JsonRpc_SendResult(endpoint, "7", nullptr);
    Ov_JsonRpc_SendResult(endpoint, "8", "{\"ok\":true}");
    // A null id leaves the member out here, whereas the endpoint's own error replies write it as
    // null.
    Ov_JsonRpc_SendError(endpoint, nullptr, -1, "no", nullptr);
    // The message is plain text, but the id and the data are inserted as JSON, so a string passed
    // as data must bring its own quotes.
    int32_t length = Ov_JsonRpc_SendError(endpoint, "9", -1, "Failed", "\"why\"");
    const std::vector<std::string> expected = {
        "{\"jsonrpc\":\"2.0\",\"method\":\"app.run\",\"params\":[1,2],\"id\":0}",
        "{\"jsonrpc\":\"2.0\",\"method\":\"say \\\"hi\\\"\",\"id\":1}",
        "{\"jsonrpc\":\"2.0\",\"method\":\"tick\",\"params\":{\"n\":1}}",
        "{\"jsonrpc\":\"2.0\",\"result\":null,\"id\":7}",
        "{\"jsonrpc\":\"2.0\",\"result\":{\"ok\":true},\"id\":8}",
        "{\"jsonrpc\":\"2.0\",\"error\":{\"code\":-1,\"message\":\"no\"}}",
        "{\"jsonrpc\":\"2.0\",\"error\":{\"code\":-1,\"message\":\"Failed\",\"data\":\"why\"},"
        "\"id\":9}",
    };
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(length, (int32_t)expected.back().size());

    // A new endpoint counts from 0 again.
    Open();
    EXPECT_GT(Ov_JsonRpc_SendRequest(endpoint, "m", nullptr, &id), 0);
    EXPECT_EQ(id, 0);
}

TEST_F(JsonRpcTest, OversizeMembersNeverLeaveAnInvalidMessage) {
    // Room for an internal error with a short id, which takes 76 characters for id 12, but not for
    // any message containing the 200-character text.
    Open(96);
    const std::string big(200, 'a');
    const std::string big_json = "\"" + big + "\"";
    int32_t id = -1;
    // A request that does not fit is not sent, and its id is not used.
    EXPECT_EQ(Ov_JsonRpc_SendRequest(endpoint, "m", big_json.c_str(), &id), 0);
    // The caller's variable is left untouched on failure. The next request that fits gets 0, so
    // numbers are used up only by requests that are sent.
    EXPECT_EQ(id, -1);
    EXPECT_EQ(Ov_JsonRpc_SendNotification(endpoint, big.c_str(), nullptr), 0);
    EXPECT_TRUE(sent.empty());
    EXPECT_GT(Ov_JsonRpc_SendRequest(endpoint, "m", nullptr, &id), 0);
    EXPECT_EQ(id, 0);

    sent.clear();
    // A result that does not fit becomes an internal error for the same id.
    Ov_JsonRpc_SendResult(endpoint, "12", big_json.c_str());
    // Data that does not fit is left out of the error.
    Ov_JsonRpc_SendError(endpoint, "13", -32602, "Invalid Params", big_json.c_str());
    // A message that does not fit gives way to the internal error's.
    Ov_JsonRpc_SendError(endpoint, "14", -1, big.c_str(), nullptr);
    // Last, the id goes.
    Ov_JsonRpc_SendError(endpoint, ("\"" + std::string(60, 'i') + "\"").c_str(), -1, "x", nullptr);
    // The last case shows why the id has to go. With its 62-character id the original error needs
    // 119 characters and the internal error 136, both above 96, while the internal error with a
    // null id takes 78.
    const std::vector<std::string> expected = {
        "{\"jsonrpc\":\"2.0\",\"error\":{\"code\":-32603,\"message\":\"Internal "
        "Error\"},\"id\":12}",
        "{\"jsonrpc\":\"2.0\",\"error\":{\"code\":-32602,\"message\":\"Invalid "
        "Params\"},\"id\":13}",
        "{\"jsonrpc\":\"2.0\",\"error\":{\"code\":-32603,\"message\":\"Internal "
        "Error\"},\"id\":14}",
        "{\"jsonrpc\":\"2.0\",\"error\":{\"code\":-32603,\"message\":\"Internal "
        "Error\"},\"id\":null}",
    };
    EXPECT_EQ(sent, expected);
    for (const std::string &message : sent) {
        char value[32];
        EXPECT_EQ(OvUtil_Json_GetValue(message.c_str(), nullptr, -1, value, 2), -1); // whole object
        EXPECT_EQ(message.back(), '}');
    }
}

TEST_F(JsonRpcTest, CborMessagesWithJsonReplies) {
    // Changed after SetUp opened the endpoint, which reads the getter through the cell, so no new
    // Open is needed. Only parsing changes, and replies are still JSON.
    getter_cell = OvUtil_Cbor_GetRawValue;
    status = -32602;
    HandleBytes({0xA1, 0x67, 'j', 'r', 'p', 'c', 'j', 's', 'o', 0x63, '2', '.', '0'});
    EXPECT_TRUE(calls.empty()); // no "jsonrpc" member: dropped
    // {"jsonrpc":"2.0","method":"io.write","params":{"stream":1},"id":"s1"}
    const std::vector<uint8_t> request = {
        0xA4, 0x67, 'j', 's',  'o', 'n',  'r',  'p',  'c', 0x63, '2',  '.',  '0',
        0x66, 'm',  'e', 't',  'h', 'o',  'd',  0x68, 'i', 'o',  '.',  'w',  'r',
        'i',  't',  'e', 0x66, 'p', 'a',  'r',  'a',  'm', 's',  0xA1, 0x66, 's',
        't',  'r',  'e', 'a',  'm', 0x01, 0x62, 'i',  'd', 0x62, 's',  '1'};
    HandleBytes(request);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "io.write");
    // A CBOR text id is turned into a quoted JSON string, so that it can be echoed in the JSON
    // reply.
    EXPECT_EQ(calls[0].id, "\"s1\"");
    // The length is given explicitly, as this is binary data: two leading bytes, the six letters
    // of stream and the value byte make 9.
    EXPECT_EQ(calls[0].params, std::string("\xA1\x66stream\x01", 9)); // raw CBOR for the getter
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "{\"jsonrpc\":\"2.0\",\"error\":{\"code\":-32602,\"message\":\"Invalid "
                       "Params\"},\"id\":\"s1\"}");
    // An integer id stays a number.
    std::vector<uint8_t> numbered(request.begin(), request.end() - 3);
    // The three bytes cut from the end were the string id's value. These two take its place as the
    // integer 42.
    numbered.push_back(0x18);
    numbered.push_back(0x2A);
    HandleBytes(numbered);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].id, "42");
    // A truncated message is a parse failure of the CBOR getter: dropped.
    HandleBytes(std::vector<uint8_t>(request.begin(), request.begin() + 20));
    // The first 20 bytes end right after the key method, before its value, so no handler is called
    // and the count stays at 2.
    EXPECT_EQ(calls.size(), 2u);
}

} // namespace
