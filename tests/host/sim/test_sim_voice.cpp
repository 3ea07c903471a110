// The simulated voice assistant's canned and built responses, decoded back with nanopb, its
// state notices, and the simulated dictation.
#include <gtest/gtest.h>

#include <pb_decode.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/sim/ov_sim_dictation_override.h"
#include "host/sim/ov_sim_voice_assistant.h"
#include "host/sim/ov_sim_voice_assistant_fake.h"
#include "host/sim/ov_sim_voice_assistant_override.h"
#include "ov_sim_va_response.pb.h"
#include "sim_test_support.h"

using simtest::Msg;
using simtest::Queue;

namespace {

// -- A decoded response, in plain containers.

struct Pair {
    // Holds two texts in the order the reader binds them: text then token for a caption, number
    // then text for a list item.
    std::string first, second;
    bool operator==(const Pair &) const = default;
};

// One flat record serves all four directive kinds, so the fields belonging to the other kinds keep
// their empty or zero defaults. kind stays 0 when none of the four submessages was present.
struct Directive {
    int kind = 0; // the field number that was set
    // token is filled by both the set and the single delete directive, which lets a test compare
    // the two directly.
    std::string token, label, field_200;
    uint32_t alert_kind = 0, due = 0;
    std::vector<std::string> tokens;
    std::vector<uint8_t> uuid;
    uint32_t param_1 = 0;
};

// Texts missing from the response stay empty here, the same as texts sent empty, so the has_ flags
// are what tells an absent card from a blank one.
struct Decoded {
    std::string request_id;
    bool has_body = false;
    std::vector<Pair> captions;
    bool has_continuation = false, has_view = false;
    uint32_t continuation = 0, view = 0;
    bool has_default_card = false, has_list_card = false, has_weather_card = false;
    std::string ddc_title, ddc_subtitle, ddc_body;
    std::string ldc_title, ldc_subtitle;
    std::vector<Pair> items;
    std::string wdc_title, wdc_subtitle;
    // The order is temperature, high, low, text. A forecast row puts low before high, so index 2
    // is the low here but the date there plus one.
    std::string current[4];
    uint32_t current_condition = 0;
    std::vector<std::vector<std::string>> forecast; // day, date, low, high, text
    // Runs parallel to forecast: entry n is the condition of day n.
    std::vector<uint32_t> forecast_conditions;
    std::vector<Directive> directives;
    bool has_error_code = false;
    uint32_t error_code = 0;
};

// nanopb limits the stream to the one field, so bytes_left is the length of the text. The string
// is sized first because pb_read writes straight into its storage; a failed read makes the whole
// decode fail.
bool read_text(pb_istream_t *stream, const pb_field_t *, void **arg) {
    auto *text = (std::string *)*arg;
    text->resize(stream->bytes_left);
    return pb_read(stream, (pb_byte_t *)text->data(), stream->bytes_left);
}

// nanopb calls this once for each element of the repeated field, so it appends where read_text
// overwrites.
bool read_texts(pb_istream_t *stream, const pb_field_t *field, void **arg) {
    auto *texts = (std::vector<std::string> *)*arg;
    std::string text;
    // read_text expects the address of a pointer to the string, as nanopb passes it, hence this
    // extra variable.
    void *target = &text;
    if (!read_text(stream, field, &target)) return false;
    texts->push_back(text);
    return true;
}

// Binds a text field to its destination. It must run after the message's init_zero, which would
// wipe the callback, and before pb_decode; the string has to stay in place until decoding ends.
void on_text(pb_callback_t *callback, std::string *text) {
    callback->funcs.decode = read_text;
    callback->arg = text;
}

// The stream covers one caption, which a nested pb_decode reads into a local pair. The pair joins
// the list after that succeeds, so a broken caption adds no half-filled entry.
bool read_caption(pb_istream_t *stream, const pb_field_t *, void **arg) {
    Pair pair;
    OvVaCaption caption = OvVaCaption_init_zero;
    on_text(&caption.text, &pair.first);
    on_text(&caption.token, &pair.second);
    if (!pb_decode(stream, OvVaCaption_fields, &caption)) return false;
    ((std::vector<Pair> *)*arg)->push_back(pair);
    return true;
}

// Works like read_caption, with the number as the first half of the pair and the text as the
// second.
bool read_item(pb_istream_t *stream, const pb_field_t *, void **arg) {
    Pair pair;
    OvVaListItem item = OvVaListItem_init_zero;
    on_text(&item.number, &pair.first);
    on_text(&item.text, &pair.second);
    if (!pb_decode(stream, OvVaListItem_fields, &item)) return false;
    ((std::vector<Pair> *)*arg)->push_back(pair);
    return true;
}

// Takes the whole Decoded as its argument, not one list, because each day adds to both forecast
// and forecast_conditions. Both are appended after the decode succeeds, so their lengths stay
// equal.
bool read_day(pb_istream_t *stream, const pb_field_t *, void **arg) {
    auto *out = (Decoded *)*arg;
    // All five strings exist before their addresses are handed out; growing the vector later would
    // move them and leave the callbacks with dangling pointers.
    std::vector<std::string> texts(5);
    OvVaWeatherDay day = OvVaWeatherDay_init_zero;
    on_text(&day.day, &texts[0]);
    on_text(&day.date, &texts[1]);
    on_text(&day.low, &texts[2]);
    on_text(&day.high, &texts[3]);
    on_text(&day.text, &texts[4]);
    if (!pb_decode(stream, OvVaWeatherDay_fields, &day)) return false;
    out->forecast.push_back(texts);
    out->forecast_conditions.push_back(day.condition);
    return true;
}

// The kind is unknown until the submessage has been decoded, so the callbacks of every kind are
// bound beforehand, and those whose fields are present run.
bool read_directive(pb_istream_t *stream, const pb_field_t *, void **arg) {
    Directive d;
    OvVaDirective directive = OvVaDirective_init_zero;
    on_text(&directive.set_alert.alert.token, &d.token);
    on_text(&directive.set_alert.alert.label, &d.label);
    directive.delete_alerts.tokens.funcs.decode = read_texts;
    directive.delete_alerts.tokens.arg = &d.tokens;
    on_text(&directive.delete_alert.token, &d.token);
    on_text(&directive.launch_app.field_200, &d.field_200);
    if (!pb_decode(stream, OvVaDirective_fields, &directive)) return false;
    // The kinds are tested in field-number order and the first one present wins; a directive
    // holding both 100 and 102 would be recorded as 100.
    if (directive.has_set_alert) {
        d.kind = 100;
        d.alert_kind = directive.set_alert.alert.kind;
        d.due = directive.set_alert.alert.due_utc;
    } else if (directive.has_delete_alerts) {
        d.kind = 101;
    } else if (directive.has_delete_alert) {
        d.kind = 102;
    } else if (directive.has_launch_app) {
        d.kind = 200;
        // The id is a fixed array of raw bytes, not a text, so exactly 16 bytes are copied without
        // looking for a terminator.
        d.uuid.assign(directive.launch_app.app_uuid, directive.launch_app.app_uuid + 16);
        d.param_1 = directive.launch_app.params.field_1;
    }
    ((std::vector<Directive> *)*arg)->push_back(d);
    return true;
}

// Texts and lists arrive through callbacks while pb_decode runs; flags and numbers are copied
// afterwards. Pass a fresh Decoded, since the lists are appended to, and ignore its contents when
// this returns false, as some callbacks may already have written to it.
bool decode(const uint8_t *bytes, size_t length, Decoded *out) {
    OvVaResponse response = OvVaResponse_init_zero;
    on_text(&response.request_id, &out->request_id);
    // This must be a reference: callbacks set on a copy of the body would never be seen by
    // pb_decode.
    OvVaBody &body = response.body;
    body.captions.funcs.decode = read_caption;
    body.captions.arg = &out->captions;
    on_text(&body.default_card.title, &out->ddc_title);
    on_text(&body.default_card.subtitle, &out->ddc_subtitle);
    on_text(&body.default_card.body, &out->ddc_body);
    on_text(&body.list_card.title, &out->ldc_title);
    on_text(&body.list_card.subtitle, &out->ldc_subtitle);
    body.list_card.items.funcs.decode = read_item;
    body.list_card.items.arg = &out->items;
    on_text(&body.weather_card.title, &out->wdc_title);
    on_text(&body.weather_card.subtitle, &out->wdc_subtitle);
    on_text(&body.weather_card.current.temperature, &out->current[0]);
    on_text(&body.weather_card.current.high, &out->current[1]);
    on_text(&body.weather_card.current.low, &out->current[2]);
    on_text(&body.weather_card.current.text, &out->current[3]);
    body.weather_card.forecast.funcs.decode = read_day;
    body.weather_card.forecast.arg = out;
    response.directives.funcs.decode = read_directive;
    response.directives.arg = &out->directives;
    pb_istream_t stream = pb_istream_from_buffer(bytes, length);
    if (!pb_decode(&stream, OvVaResponse_fields, &response)) return false;
    out->has_body = response.has_body;
    out->has_continuation = body.has_continuation;
    out->continuation = body.continuation;
    out->has_view = body.has_view;
    out->view = body.view;
    out->has_default_card = body.has_default_card;
    out->has_list_card = body.has_list_card;
    out->has_weather_card = body.has_weather_card;
    out->current_condition = body.weather_card.current.condition;
    out->has_error_code = response.has_error_code;
    out->error_code = response.error_code;
    return true;
}

// Each test starts with client_ registered and receives the assistant's messages through it. The
// assistant is reached through free functions, so what a test changes would carry over to the next
// one unless TearDown undid it.
class Voice : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(Ov_Voice_Assistant_RegisterClient(client_.handle()), kov_ok);
        // No SetActive call comes before this: registering a client is expected to switch the
        // override on by itself.
        ASSERT_TRUE(Ov_Voice_AssistantOverride_IsActive());
    }
    void TearDown() override {
        // Switching off alone is not enough, since a registered client is picked up again at the
        // next switch-on, and client_ is destroyed after this method.
        Ov_Voice_AssistantOverride_UnregisterClient();
        Ov_Voice_AssistantOverride_SetActive(0);
        // Drops parts gathered by the Add functions but not wanted any more, such as the oversized
        // captions of a response that was refused.
        FAKE_Voice_Assistant_Reinit();
    }

    // Takes the one response that must be waiting, decodes it and releases it as the popup
    // does.
    Decoded take_response() {
        Decoded decoded;
        auto messages = client_.drain();
        // EXPECT is used because the ASSERT macros need a function returning void. The early
        // return below therefore guards the indexing when nothing arrived.
        EXPECT_EQ(messages.size(), 1u);
        if (messages.empty()) return decoded;
        EXPECT_EQ(messages[0].type, kov_msg_voice_assistant);
        EXPECT_EQ(messages[0].subtype, kOvVaNoticeResponse);
        // The payload points at the encoded bytes instead of holding them, so its size is the same
        // for every response.
        EXPECT_EQ(messages[0].payload.size(), 24u);
        auto response = messages[0].as<sOvVaResponseMsg>();
        EXPECT_TRUE(decode(response.encoded, response.length, &decoded));
        EXPECT_EQ(decoded.request_id, response.context); // the context is the request id
        // The context identifies the response to release, so this comes after the last read of
        // encoded and context. Decoded owns copies of its texts and stays valid.
        Ov_Voice_Assistant_Free_Memory(response.context);
        return decoded;
    }

    Queue client_;
};

} // namespace

// Each response is taken before the next is requested, because take_response accepts exactly one
// waiting message.
TEST_F(Voice, CannedCaptionResponsesDecodeBack) {
    struct Case {
        eOvStatus (*respond)();
        const char *request_id;
        size_t captions;
        const char *first_caption_start, *first_token;
    } cases[] = {
        {Ov_Voice_AssistantOverride_Response_Closed_Caption, "caption_request_id", 2,
         "this is a caption. It's very long", "cc_token_1"},
        {Ov_Voice_AssistantOverride_Response_Continuation, "continuation_request_id", 2,
         "This is a continuation caption", "continuation_token_1"},
        {Ov_Voice_AssistantOverride_Response_Default_Display_Card, "default_card_request_id", 2,
         "This is a caption for a display card about pandas.", "DS_token_1"},
        {Ov_Voice_AssistantOverride_Response_List_Display_Card, "list_card_request_id", 1,
         "this is a list-card caption.", "List_token"},
        {Ov_Voice_AssistantOverride_Response_Set_Timer, "set_timer_request_id", 1,
         "A timer has been set for 10 seconds", "set_timer_token"},
        {Ov_Voice_AssistantOverride_Response_Delete_Timer, "delete_timer_request_id", 1,
         "Your timer with the label \"Times up!\" has been deleted", "delete_timer_token"},
        {Ov_Voice_AssistantOverride_Response_Delete_Alerts, "delete_alerts_request_id", 1,
         "All your alerts have been deleted", "delete_alerts_token"},
        {Ov_Voice_AssistantOverride_Response_Launch_App, "launch_app_request_id", 1,
         "Launchig app....", "set_timer_token"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.request_id);
        ASSERT_EQ(c.respond(), kov_ok);
        Decoded d = take_response();
        EXPECT_EQ(d.request_id, c.request_id);
        EXPECT_TRUE(d.has_body);
        // This stops the test on a wrong count, as the lines below index the first caption.
        ASSERT_EQ(d.captions.size(), c.captions);
        // Searching backwards from position 0 can match at the very start or not at all, so a
        // result of 0 means the caption begins with the expected text.
        EXPECT_EQ(d.captions[0].first.rfind(c.first_caption_start, 0), 0u) << d.captions[0].first;
        EXPECT_EQ(d.captions[0].second, c.first_token);
        EXPECT_FALSE(d.has_error_code);
    }
}

TEST_F(Voice, CardsCarryTheirFields) {
    Ov_Voice_AssistantOverride_Response_Closed_Caption();
    Decoded caption = take_response();
    EXPECT_GT(caption.captions[0].first.size(), 200u);
    EXPECT_EQ(caption.captions[1], (Pair{"Yes, only a caption.", "cc_token_2"}));

    Ov_Voice_AssistantOverride_Response_Closed_Caption_Standard_View();
    Decoded view = take_response();
    EXPECT_TRUE(view.has_view);
    EXPECT_EQ(view.view, 1u);
    // The view travels without captions, so a body may be present with an empty caption list.
    EXPECT_TRUE(view.captions.empty());

    Ov_Voice_AssistantOverride_Response_Continuation();
    // An absent field would read as 0, so the value 1 also shows that the continuation was sent.
    EXPECT_EQ(take_response().continuation, 1u);

    Ov_Voice_AssistantOverride_Response_Default_Display_Card();
    Decoded card = take_response();
    EXPECT_TRUE(card.has_default_card);
    EXPECT_EQ(card.ddc_title, "Tell me a fact about Giant Pandas");
    EXPECT_EQ(card.ddc_subtitle, "Pandas are super cool!");
    // The size counts bytes. Together with the prefix below it pins the text without repeating it
    // in full.
    EXPECT_EQ(card.ddc_body.size(), 165u);
    EXPECT_EQ(card.ddc_body.rfind("A random fact about Giant Panda is", 0), 0u);

    Ov_Voice_AssistantOverride_Response_List_Display_Card();
    Decoded list = take_response();
    EXPECT_EQ(list.ldc_title, "List Display Card");
    EXPECT_EQ(list.ldc_subtitle, "List Display Card Subtitle");
    // The items count from zero, from "#0" with "List item 0" up to "#9" with "List item 9".
    ASSERT_EQ(list.items.size(), 10u);
    for (size_t n = 0; n < 10; n++)
        EXPECT_EQ(list.items[n], (Pair{"#" + std::to_string(n), "List item " + std::to_string(n)}));

    ASSERT_EQ(Ov_Voice_AssistantOverride_Response_Weather_Display_Card(6), kov_ok);
    Decoded weather = take_response();
    EXPECT_EQ(weather.wdc_title, "Helsinki, Finland");
    EXPECT_EQ(weather.wdc_subtitle, "Friday, May 3, 2019");
    // Index 2 is the low of the current weather.
    EXPECT_EQ(weather.current[2], "-3°");
    // The 6 passed to the call comes back as the current condition, while the forecast conditions
    // checked below do not contain it.
    EXPECT_EQ(weather.current_condition, 6u);
    EXPECT_EQ(weather.captions[0].first.rfind("Currently, in Helsinki Finland", 0), 0u);
    ASSERT_EQ(weather.forecast.size(), 7u);
    // Read as day, date, low, high, text: the low is -1° and the high 8°. Its condition is the 7
    // at the same index in the list below.
    EXPECT_EQ(weather.forecast[1], (std::vector<std::string>{"Sun", "5.5.2019", "-1°", "8°",
                                                             "Partly cloudy with rain"}));
    EXPECT_EQ(weather.forecast[5][4], "Partly cloudyn");
    EXPECT_EQ(weather.forecast_conditions, (std::vector<uint32_t>{5, 7, 5, 5, 5, 5, 8}));
}

TEST_F(Voice, TimerDirectivesShareTheAlertToken) {
    // With the clock held by the test, the due time can be compared exactly instead of within a
    // margin.
    simtest::FakeClock clock;
    Ov_Voice_AssistantOverride_Response_Set_Timer();
    Decoded set = take_response();
    ASSERT_EQ(set.directives.size(), 1u);
    // This refers into set, which therefore has to live until the last token comparison below.
    const Directive &alert = set.directives[0];
    EXPECT_EQ(alert.kind, 100);
    EXPECT_EQ(alert.token.size(), 10u);
    EXPECT_EQ(alert.alert_kind, 2u);
    // Ten seconds after the fake time, in agreement with the caption "A timer has been set for 10
    // seconds".
    EXPECT_EQ(alert.due, simtest::FakeClock::utc + 10);
    EXPECT_EQ(alert.label, "Times up!");

    Ov_Voice_AssistantOverride_Response_Delete_Timer();
    Decoded del = take_response();
    ASSERT_EQ(del.directives.size(), 1u);
    EXPECT_EQ(del.directives[0].kind, 102);
    // The delete response must name the alert created above, so the token has to survive from one
    // response to the next.
    EXPECT_EQ(del.directives[0].token, alert.token);

    Ov_Voice_AssistantOverride_Response_Delete_Alerts();
    Decoded all = take_response();
    ASSERT_EQ(all.directives.size(), 1u);
    EXPECT_EQ(all.directives[0].kind, 101);
    // The timer's token comes first, followed by a second one of the same length.
    ASSERT_EQ(all.directives[0].tokens.size(), 2u);
    EXPECT_EQ(all.directives[0].tokens[0], alert.token);
    EXPECT_EQ(all.directives[0].tokens[1].size(), 10u);

    Ov_Voice_AssistantOverride_Response_Launch_App();
    Decoded launch = take_response();
    ASSERT_EQ(launch.directives.size(), 1u);
    EXPECT_EQ(launch.directives[0].kind, 200);
    EXPECT_EQ(launch.directives[0].uuid.size(), 16u);
    EXPECT_EQ(launch.directives[0].param_1, 15u);
}

// The three errors share one request id and differ in the code alone; body and directives must be
// absent, not merely empty of content.
TEST_F(Voice, ErrorResponsesHoldOnlyTheRequestIdAndTheCode) {
    struct Case {
        eOvStatus (*respond)();
        uint32_t code;
    } cases[] = {{Ov_Voice_AssistantOverride_Response_No_Internet_Error, 1},
                 {Ov_Voice_AssistantOverride_Response_Unsupported_Media_Error, 12},
                 {Ov_Voice_AssistantOverride_Response_Missing_Response_Error, 13}};
    for (const auto &c : cases) {
        ASSERT_EQ(c.respond(), kov_ok);
        Decoded d = take_response();
        EXPECT_EQ(d.request_id, "request_id_string");
        EXPECT_FALSE(d.has_body);
        EXPECT_TRUE(d.directives.empty());
        EXPECT_TRUE(d.has_error_code);
        EXPECT_EQ(d.error_code, c.code);
    }
}

// Both responses are left waiting together, which take_response would reject, so the queue is
// drained directly. Separate buffers are required because a client may read the first after the
// second was sent.
TEST_F(Voice, ResponsesInARowKeepTheirOwnBytes) {
    ASSERT_EQ(Ov_Voice_AssistantOverride_Response_No_Internet_Error(), kov_ok);
    ASSERT_EQ(Ov_Voice_AssistantOverride_Response_List_Display_Card(), kov_ok);
    auto messages = client_.drain();
    ASSERT_EQ(messages.size(), 2u);
    auto first = messages[0].as<sOvVaResponseMsg>();
    auto second = messages[1].as<sOvVaResponseMsg>();
    EXPECT_NE(first.encoded, second.encoded);
    // The first is still intact after the second was sent.
    Decoded d;
    ASSERT_TRUE(decode(first.encoded, first.length, &d));
    EXPECT_EQ(d.error_code, 1u);
    EXPECT_STREQ(first.context, "request_id_string");
    EXPECT_STREQ(second.context, "list_card_request_id");
    // Each response is released by its own context, after the last use of its pointers.
    Ov_Voice_Assistant_Free_Memory(first.context);
    Ov_Voice_Assistant_Free_Memory(second.context);
    Ov_Voice_Assistant_Free_Memory("not a response"); // only logged
}

// Covers two different outcomes: while off, a response request reports success and sends nothing;
// while on without a client, it reports an invalid handle.
TEST_F(Voice, NothingIsSentWhileOffOrWithoutAClient) {
    Ov_Voice_AssistantOverride_SetActive(0);
    EXPECT_EQ(Ov_Voice_AssistantOverride_Response_Closed_Caption(), kov_ok);
    EXPECT_TRUE(FAKE_Voice_Assistant_Add_Dispatch()); // nothing to send is no failure
    EXPECT_TRUE(client_.drain().empty());

    // Switching on picks up the client registered before; once it unregisters, switching
    // off and on again does not bring it back.
    ASSERT_EQ(Ov_Voice_AssistantOverride_SetActive(1), kov_ok);
    // Switching on twice is reported with status 18 and does no harm: the notice below still
    // reaches the client.
    EXPECT_EQ(Ov_Voice_AssistantOverride_SetActive(1), (eOvStatus)18);
    EXPECT_EQ(Ov_Voice_AssistantOverride_NotifyClient(), kov_ok);
    auto notice = client_.drain();
    ASSERT_EQ(notice.size(), 1u);
    EXPECT_EQ(notice[0].subtype, kOvVaNoticeChanged);
    EXPECT_TRUE(notice[0].payload.empty());
    Ov_Voice_AssistantOverride_UnregisterClient();
    Ov_Voice_AssistantOverride_SetActive(0);
    Ov_Voice_AssistantOverride_SetActive(1);
    EXPECT_EQ(Ov_Voice_AssistantOverride_Response_Closed_Caption(), kov_invalid_handle);
    EXPECT_TRUE(client_.drain().empty());
}

TEST_F(Voice, StateAndErrorAreScripted) {
    // Starts at a value the assistant does not report here, so reading 0 afterwards proves the
    // call wrote to it.
    uint32_t error = 9;
    EXPECT_EQ(Ov_Voice_Assistant_GetState(&error), 0u);
    EXPECT_EQ(error, 0u);
    Ov_Voice_AssistantOverride_SetState(4);
    Ov_Voice_AssistantOverride_SetError(3);
    EXPECT_EQ(Ov_Voice_Assistant_GetState(&error), 4u);
    EXPECT_EQ(error, 3u);
    Ov_Voice_AssistantOverride_SetActive(0);
    // The scripted state 4 is hidden once the override is off.
    EXPECT_EQ(Ov_Voice_AssistantOverride_GetState(&error), 0u);
    // The client is still registered, yet a notice while off is an error, unlike a response
    // request, which returns kov_ok.
    EXPECT_EQ(Ov_Voice_AssistantOverride_NotifyClient(), kov_invalid_handle);
}

// The Add functions gather parts until Dispatch encodes and sends them as one response. A refused
// part must leave the accepted ones untouched, which the decoded result confirms.
TEST_F(Voice, BuiltResponsesKeepTheirLimits) {
    for (int i = 0; i < 5; i++) {
        std::string text = "caption " + std::to_string(i);
        EXPECT_TRUE(FAKE_Voice_Assistant_Add_Caption(text.c_str(), "tok"));
    }
    // Five captions is the limit; the sixth is refused and does not replace an earlier one.
    EXPECT_FALSE(FAKE_Voice_Assistant_Add_Caption("sixth", "tok"));
    for (int i = 0; i < 10; i++) {
        std::string number = std::to_string(i + 1);
        EXPECT_TRUE(FAKE_Voice_Assistant_Add_LdcItem(number.c_str(), "item"));
    }
    EXPECT_FALSE(FAKE_Voice_Assistant_Add_LdcItem("11", "eleventh"));
    EXPECT_TRUE(FAKE_Voice_Assistant_Add_DdcTitle("First title"));
    // The first title is kept, as the decoded card shows.
    EXPECT_FALSE(FAKE_Voice_Assistant_Add_DdcTitle("Second title"));
    EXPECT_TRUE(FAKE_Voice_Assistant_Add_LdcTitle("Groceries"));
    // A null title is refused and must not create a weather card either.
    EXPECT_FALSE(FAKE_Voice_Assistant_Add_WdcTitle(nullptr));

    ASSERT_TRUE(FAKE_Voice_Assistant_Add_Dispatch());
    Decoded built = take_response();
    EXPECT_EQ(built.request_id, ""); // a built response has no request id
    ASSERT_EQ(built.captions.size(), 5u);
    EXPECT_EQ(built.captions[4], (Pair{"caption 4", "tok"}));
    EXPECT_TRUE(built.has_default_card);
    EXPECT_EQ(built.ddc_title, "First title");
    // No body was added, so the card arrives with its title alone.
    EXPECT_EQ(built.ddc_body, "");
    EXPECT_EQ(built.ldc_title, "Groceries");
    ASSERT_EQ(built.items.size(), 10u);
    // Numbers were given as i + 1, so index 9 holds "10".
    EXPECT_EQ(built.items[9], (Pair{"10", "item"}));
    EXPECT_FALSE(built.has_weather_card);

    // After this a title is accepted again, and no caption or item of the first response may
    // reappear.
    FAKE_Voice_Assistant_Reinit();
    EXPECT_TRUE(FAKE_Voice_Assistant_Add_DdcTitle("Again"));
    ASSERT_TRUE(FAKE_Voice_Assistant_Add_Dispatch());
    Decoded again = take_response();
    EXPECT_TRUE(again.captions.empty());
    EXPECT_TRUE(again.items.empty());
    EXPECT_EQ(again.ddc_title, "Again");
}

TEST_F(Voice, AnOversizedBuiltResponseIsNotSent) {
    std::string huge(400, 'x');
    // Five captions respect the count limit, so size is what fails: 5 times 400 + 400 makes 4000
    // bytes of text before any field headers.
    for (int i = 0; i < 5; i++) FAKE_Voice_Assistant_Add_Caption(huge.c_str(), huge.c_str());
    EXPECT_FALSE(FAKE_Voice_Assistant_Add_Dispatch());
    // The response is dropped whole; the client never gets a shortened one.
    EXPECT_TRUE(client_.drain().empty());
}

// There is no fixture here, so the test itself must disable dictation and remove its watcher at
// the end.
TEST(Dictation, TheResultTextGoesWithStateFive) {
    Queue watcher;
    Ov_DictationOverride_SetEnabled(1);
    EXPECT_TRUE(Ov_DictationOverride_IsEnabled());
    Ov_DictationOverride_RegisterWatcher(watcher.handle());

    ASSERT_EQ(Ov_DictationOverride_StartSession(), kov_ok);
    ASSERT_EQ(Ov_DictationOverride_StartListening(), kov_ok);
    int32_t error = 9;
    EXPECT_EQ(Ov_DictationOverride_GetState(&error), 2);
    EXPECT_EQ(error, 0);
    Ov_DictationOverride_SetError(4);
    auto changes = watcher.drain();
    // One notice each for starting the session, starting to listen and setting the error. Reading
    // the state adds none.
    ASSERT_EQ(changes.size(), 3u);
    for (const Msg &m : changes) {
        EXPECT_EQ(m.type, kov_msg_dictation);
        EXPECT_EQ(m.subtype, kOvDictationNoticeChanged);
        EXPECT_TRUE(m.payload.empty());
    }

    // Setting the text sends nothing by itself; the change to the result state delivers it, in a
    // result notice that takes the place of the plain change notice.
    Ov_DictationOverride_SetResponse("reply with this");
    ASSERT_EQ(Ov_DictationOverride_SetState(kOvDictationStateResult), kov_ok);
    auto result = watcher.drain();
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].subtype, kOvDictationNoticeResult);
    // As with the voice responses, the payload refers to the text by pointer and length and does
    // not contain it.
    ASSERT_EQ(result[0].payload.size(), 24u);
    auto message = result[0].as<sOvDictationResultMsg>();
    EXPECT_EQ(std::string(message.text, message.length), "reply with this");

    // A transcription is cut to the buffer.
    std::string long_text(600, 'a');
    Ov_DictationOverride_SetResponse(long_text.c_str());
    Ov_DictationOverride_SetState(kOvDictationStateResult);
    // Of the 600 characters given, 499 arrive.
    EXPECT_EQ(watcher.drain()[0].as<sOvDictationResultMsg>().length, 499u);
    Ov_DictationOverride_SetEnabled(0);
    // A handle of 0 removes the watcher, which must happen before the local queue is destroyed.
    Ov_DictationOverride_RegisterWatcher(0);
}
