// Simulated voice assistant: a state and an error scripted from the console, told to the
// voice-assistant popup, and the device calls the popup makes, answered with a log line.
#include "host/sim/ov_sim_voice_assistant_override.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <vector>

#include <pb_encode.h>

#include "host/sim/ov_sim_clock_private.h"
#include "host/sim/ov_sim_notify_private.h"
#include "host/sim/ov_sim_va_encode_private.h"
#include "vos/ov_debug_log.h"

namespace {

// Holds a record that exists while the override is on, and posts notices and encoded responses to
// one client queue through it. The console sets a state and an error, NotifyClient announces them,
// and the client reads them back with GetState. The canned responses fill a parts structure and
// pass it to Ov_SimVa_Send. PostResponse copies encoded bytes into a heap block, which the client
// gives back through Free_Memory. The list of blocks has its own lock and does not depend on the
// record, so a response delivered earlier can still be released after the override is switched
// off.
constexpr eOvStatus kAlreadyOn = (eOvStatus)18;

// Exists only while the override is on.
struct sOverride {
    // Starts at 0 with error whenever the override is switched on, because the record comes from
    // calloc.
    uint32_t state;
    uint32_t error;
    // A value of 0 or less counts as no client in PostResponse.
    int32_t client_queue;
};

// Called from the console thread and the popups' thread one short step at a time.
sOverride *s_override;
// Kept outside the record too, so that switching the override on finds the client.
int32_t s_client_queue;

// Response blocks handed to the client and not yet released: Free_Memory frees only these.
std::mutex s_blocks_lock;
// Holds the start address of every block, which is also the context pointer the client receives,
// so a release can be matched by address alone.
std::vector<char *> s_blocks;

// A null pointer must not reach strlen or a %s format, so it becomes an empty text here.
const char *prv_text(const char *text) {
    return text ? text : "";
}

// Frees a block only if its address is still in the list. A second release of the same context, a
// null or a string literal finds no entry and does nothing.
void prv_release_block(char *block) {
    {
        std::lock_guard<std::mutex> hold(s_blocks_lock);
        auto it = std::find(s_blocks.begin(), s_blocks.end(), block);
        if (it == s_blocks.end()) return;
        // Once the entry is gone no other caller can find this block, so free can run after the
        // lock is dropped.
        s_blocks.erase(it);
    }
    free(block);
}

} // namespace

bool Ov_Voice_AssistantOverride_IsActive() {
    return s_override != nullptr;
}

// Switching off is harmless when already off, since free accepts null. Switching on twice keeps
// the first record with its state and error and returns 18. Off and then on again is the way to
// reset both to 0.
eOvStatus Ov_Voice_AssistantOverride_SetActive(uint8_t on) {
    if (!on) {
        free(s_override);
        s_override = nullptr;
        return kov_ok;
    }
    if (s_override) return kAlreadyOn;
    auto *made = (sOverride *)calloc(1, sizeof(sOverride));
    if (!made) return kov_no_mem;
    // A client that registered while the override was off is picked up here: RegisterClient(7)
    // followed by SetActive(1) gives client_queue 7. Switching off leaves s_client_queue alone, so
    // the next switch-on finds 7 again.
    made->client_queue = s_client_queue;
    s_override = made;
    return kov_ok;
}

// The value is stored without a range check and dropped while the override is off. The client is
// not told, so a script can set state and error first and then announce both with one
// NotifyClient.
void Ov_Voice_AssistantOverride_SetState(uint32_t state) {
    if (s_override) s_override->state = state;
}

void Ov_Voice_AssistantOverride_SetError(uint32_t error) {
    if (s_override) s_override->error = error;
}

// The notice carries no values. The client has to call GetState, and so sees what is stored at
// that moment and not what was stored when the notice was posted.
eOvStatus Ov_Voice_AssistantOverride_NotifyClient() {
    if (!s_override) return kov_invalid_handle;
    return Ov_SimNotify_ToClient(s_override->client_queue, kov_msg_voice_assistant,
                                 kOvVaNoticeChanged, 0, nullptr, 0);
}

// Works with the override on or off. A later registration replaces the earlier one, as there is
// room for a single client.
eOvStatus Ov_Voice_AssistantOverride_RegisterClient(int32_t queue) {
    s_client_queue = queue;
    if (s_override) s_override->client_queue = queue;
    return kov_ok;
}

eOvStatus Ov_Voice_AssistantOverride_UnregisterClient() {
    // Both copies go, so that switching the override on later does not revive the client.
    s_client_queue = 0;
    if (s_override) s_override->client_queue = 0;
    return kov_ok;
}

// Builds one block holding the request id, its terminator and then the encoded bytes. With the id
// "abc" and a length of 5 the block has 9 bytes and the encoded part starts at offset 4. After a
// successful post the receiver owns the block until it calls Free_Memory. The caller keeps its own
// buffer in every case.
eOvStatus Ov_Voice_AssistantOverride_PostResponse(const char *request_id, const uint8_t *encoded,
                                                  uint32_t length) {
    if (!s_override || s_override->client_queue <= 0) return kov_invalid_handle;
    // A length of 0 is accepted with a null pointer and yields a block that holds only the id.
    if (length && !encoded) return kov_invalid_param;
    const char *id = prv_text(request_id);
    size_t id_size = strlen(id) + 1;
    auto *block = (char *)malloc(id_size + length);
    if (!block) return kov_no_mem;
    memcpy(block, id, id_size);
    // The test keeps a null source away from memcpy when there is nothing to copy.
    if (length) memcpy(block + id_size, encoded, length);
    {
        std::lock_guard<std::mutex> hold(s_blocks_lock);
        // The block is listed before it is posted, because the receiver may run on another thread
        // and release it before the post returns. Listed afterwards, that release would find no
        // entry and the block would stay allocated.
        s_blocks.push_back(block);
    }
    // Both pointers refer to the same block, so encoded becomes invalid as soon as context is
    // released.
    sOvVaResponseMsg message = {(const uint8_t *)block + id_size, length, block};
    eOvStatus status = Ov_SimNotify_ToClient(s_override->client_queue, kov_msg_voice_assistant,
                                             kOvVaNoticeResponse, 0, &message, sizeof message);
    // No receiver will see this message, so nobody else would release the block.
    if (status != kov_ok) prv_release_block(block);
    return status;
}

// While the override is off, out_error is left unwritten, so a caller that reads it must set it
// beforehand. A null out_error is allowed when only the state is wanted.
uint32_t Ov_Voice_AssistantOverride_GetState(uint32_t *out_error) {
    OV_LOGA("%s called.", __func__);
    if (!s_override) return 0;
    if (out_error) *out_error = s_override->error;
    return s_override->state;
}

// __func__ is evaluated inside the generated function, so the log shows the name of the call that
// was made and not that of the macro.
#define OV_VA_LOGGED_CALL(name)                                                                    \
    eOvStatus name() {                                                                             \
        OV_LOGA("%s called.", __func__);                                                           \
        return kov_ok;                                                                             \
    }

// These calls succeed even while the override is off and do not move the state. StartSession, for
// instance, leaves GetState as it was until the console calls SetState.
OV_VA_LOGGED_CALL(Ov_Voice_AssistantOverride_StartSession)
OV_VA_LOGGED_CALL(Ov_Voice_AssistantOverride_StartListening)
OV_VA_LOGGED_CALL(Ov_Voice_AssistantOverride_EndListeningContinueStreaming)
OV_VA_LOGGED_CALL(Ov_Voice_AssistantOverride_EndListeningAndStreaming)
OV_VA_LOGGED_CALL(Ov_Voice_AssistantOverride_AbortQuery)
OV_VA_LOGGED_CALL(Ov_Voice_AssistantOverride_EndSession)

void Ov_Voice_AssistantOverride_Free_Memory(const char *context) {
    // The log has to come before the release, since the context text lies at the start of the
    // block that is about to be freed. The context must be null or a terminated string.
    OV_LOGA("%s called with context from \"%s\".", __func__, prv_text(context));
    // The cast only removes const for the lookup by address. Memory that PostResponse did not
    // allocate is not freed.
    prv_release_block((char *)context);
}

eOvStatus Ov_Voice_AssistantOverride_SendSetAlertResponse(uint8_t success, const char *token) {
    OV_LOGA("%s called with success:%d, token:\"%s\".", __func__, success, prv_text(token));
    return kov_ok;
}

eOvStatus Ov_Voice_AssistantOverride_SendDeleteAlertResponse(uint8_t success, const char *token) {
    OV_LOGA("%s called with success:%d, token:\"%s\".", __func__, success, prv_text(token));
    return kov_ok;
}

// The token array is ignored and only its length is logged, so the pointer may be null whatever
// the count says.
eOvStatus Ov_Voice_AssistantOverride_SendDeleteAlertsResponse(uint8_t success, const char *const *,
                                                              uint32_t count) {
    OV_LOGA("%s called with success:%d, token_count:%d.", __func__, success, (int)count);
    return kov_ok;
}

// The token may be null and is then logged as an empty text.
#define OV_VA_TOKEN_CALL(name)                                                                     \
    eOvStatus name(const char *token) {                                                            \
        OV_LOGA("%s called with token:\"%s\".", __func__, prv_text(token));                        \
        return kov_ok;                                                                             \
    }

OV_VA_TOKEN_CALL(Ov_Voice_AssistantOverride_SendAlertStarted)
OV_VA_TOKEN_CALL(Ov_Voice_AssistantOverride_SendAlertStopped)
OV_VA_TOKEN_CALL(Ov_Voice_AssistantOverride_SendAlertEnteredForeground)
OV_VA_TOKEN_CALL(Ov_Voice_AssistantOverride_SendAlertEnteredBackground)
OV_VA_TOKEN_CALL(Ov_Voice_AssistantOverride_SendAlertSnoozed)

eOvStatus Ov_Voice_AssistantOverride_SendReportDoNotDisturb(uint8_t enabled) {
    OV_LOGA("%s called with enabled:\"%d\".", __func__, enabled);
    return kov_ok;
}

eOvStatus Ov_Voice_AssistantOverride_SendDoNotDisturbChanged(uint8_t enabled) {
    OV_LOGA("%s called with enabled:\"%d\".", __func__, enabled);
    return kov_ok;
}

eOvStatus Ov_Voice_AssistantOverride_SendCaptionDisplayed(const char *dialog_id) {
    OV_LOGA("%s called with dialog_id:\"%s\".", __func__, prv_text(dialog_id));
    return kov_ok;
}

// -- Canned responses

namespace {

// The caption of the timer response says "10 seconds" in words, so a change here needs the same
// change there.
constexpr uint32_t kTimerSeconds = 10;
constexpr uint32_t kAlertKindTimer = 2;
// The captions for setting and deleting the timer repeat this label inside their text and must be
// kept equal to it by hand.
constexpr const char *kTimerLabel = "Times up!";
// Shared by the three error responses, which differ only in their error code.
constexpr const char *kErrorRequestId = "request_id_string";
// The built-in app that the launch response opens, and its one parameter.
constexpr uint8_t kLaunchAppUuid[16] = {0x6a, 0x51, 0x0b, 0x5c, 0x2e, 0x7d, 0x4f, 0x18,
                                        0x9a, 0x3c, 0x51, 0x0f, 0x7e, 0x22, 0x90, 0x01};
constexpr uint32_t kLaunchParameter = 15;
// Sizes the local arrays of the list card. The text buffers of 16 bytes hold "List item " with up
// to five digits and the terminator.
constexpr uint32_t kListItems = 10;

// Sends a request id and an error code and nothing else: the empty initializer leaves the other
// parts zero, so there are no captions, cards or directives.
eOvStatus prv_error_response(uint32_t code, const char *function) {
    sOvSimVaParts parts{};
    parts.request_id = kErrorRequestId;
    parts.has_error_code = true;
    parts.error_code = code;
    return Ov_SimVa_Send(&parts, function);
}

// Common path for responses made of captions and at most one directive. The function argument is
// the caller's __func__, so that the name passed on is that of the response and not of this
// helper.
eOvStatus prv_captioned(const char *request_id, const sOvSimVaCaption *captions, uint32_t count,
                        const OvVaDirective *directive, const char *function) {
    sOvSimVaParts parts{};
    parts.request_id = request_id;
    parts.captions = captions;
    parts.caption_count = count;
    parts.directives = directive;
    // A null directive must give a count of 0, otherwise the count would announce an entry that
    // does not exist.
    parts.directive_count = directive ? 1 : 0;
    return Ov_SimVa_Send(&parts, function);
}

} // namespace

// The caption count is written by hand in the call below and has to follow the number of rows in
// this table.
eOvStatus Ov_Voice_AssistantOverride_Response_Closed_Caption() {
    static const sOvSimVaCaption captions[] = {
        {"this is a caption. It's very long so that the popup has to wrap it over several lines "
         "and let the user scroll through it, which shows how a caption longer than the screen "
         "is laid out while the assistant reads it out loud.",
         "cc_token_1"},
        {"Yes, only a caption.", "cc_token_2"},
    };
    return prv_captioned("caption_request_id", captions, 2, nullptr, __func__);
}

// Uses the same request id as the plain caption response, but carries a view and no captions.
eOvStatus Ov_Voice_AssistantOverride_Response_Closed_Caption_Standard_View() {
    sOvSimVaParts parts{};
    parts.request_id = "caption_request_id";
    parts.has_view = true;
    parts.view = 1;
    return Ov_SimVa_Send(&parts, __func__);
}

// Fills the parts directly because prv_captioned has no parameter for the continuation value.
eOvStatus Ov_Voice_AssistantOverride_Response_Continuation() {
    static const sOvSimVaCaption captions[] = {
        {"This is a continuation caption as we have no idea what you just said.",
         "continuation_token_1"},
        {"Could you rephrase your question?", "continuation_token_2"},
    };
    sOvSimVaParts parts{};
    parts.request_id = "continuation_request_id";
    parts.has_continuation = true;
    parts.continuation = 1;
    parts.captions = captions;
    parts.caption_count = 2;
    return Ov_SimVa_Send(&parts, __func__);
}

eOvStatus Ov_Voice_AssistantOverride_Response_Default_Display_Card() {
    static const sOvSimVaCaption captions[] = {
        {"This is a caption for a display card about pandas.", "DS_token_1"},
        {"Ain't they lovely?.", "DS_token_2"},
    };
    sOvSimVaParts parts{};
    parts.request_id = "default_card_request_id";
    parts.captions = captions;
    parts.caption_count = 2;
    parts.has_default_card = true;
    parts.ddc_title = "Tell me a fact about Giant Pandas";
    parts.ddc_subtitle = "Pandas are super cool!";
    parts.ddc_body =
        "A random fact about Giant Panda is that a newborn cub weighs about as much as "
        "a stick of butter: one nine-hundredth of its mother. It opens its eyes after "
        "six weeks.";
    return Ov_SimVa_Send(&parts, __func__);
}

// Numbers its rows from 0, so the list runs from "#0" with "List item 0" to "#9" with "List item
// 9".
eOvStatus Ov_Voice_AssistantOverride_Response_List_Display_Card() {
    static const sOvSimVaCaption captions[] = {
        {"this is a list-card caption. It goes on for a while so that the popup has to show it "
         "over a few lines above the list of items that follows it.",
         "List_token"},
    };
    char numbers[kListItems][8];
    char texts[kListItems][16];
    sOvSimVaItem items[kListItems];
    for (uint32_t n = 0; n < kListItems; n++) {
        snprintf(numbers[n], sizeof numbers[n], "#%u", (unsigned)n);
        snprintf(texts[n], sizeof texts[n], "List item %u", (unsigned)n);
        // The item keeps pointers into the two local arrays, not the text itself. They end with
        // this function, so Ov_SimVa_Send has to be finished with them when it returns.
        items[n] = {numbers[n], texts[n]};
    }
    sOvSimVaParts parts{};
    parts.request_id = "list_card_request_id";
    parts.captions = captions;
    parts.caption_count = 1;
    parts.has_list_card = true;
    parts.ldc_title = "List Display Card";
    parts.ldc_subtitle = "List Display Card Subtitle";
    parts.items = items;
    parts.item_count = kListItems;
    return Ov_SimVa_Send(&parts, __func__);
}

// The condition applies to the current weather only; the forecast rows keep their fixed values. It
// is passed on without a range check.
eOvStatus Ov_Voice_AssistantOverride_Response_Weather_Display_Card(uint32_t condition) {
    static const sOvSimVaCaption captions[] = {
        {"Currently, in Helsinki Finland, it's 4 degrees with times of sun and cloud. Expect a "
         "high of 4 degrees and a low of minus 3.",
         "Weather_token"},
    };
    static const sOvSimVaDay forecast[] = {
        {"Sat", "4.5.2019", "-1°", "5°", "Partly cloudy", 5},
        {"Sun", "5.5.2019", "-1°", "8°", "Partly cloudy with rain", 7},
        {"Mon", "6.5.2019", "2°", "10°", "Partly cloudy", 5},
        {"Tue", "7.5.2019", "1°", "9°", "Partly cloudy", 5},
        {"Wed", "8.5.2019", "1°", "10°", "Partly cloudy", 5},
        {"Thu", "9.5.2019", "4°", "12°", "Partly cloudyn", 5},
        {"Fri", "10.5.2019", "4°", "14°", "Rainy", 8},
    };
    // Built on each call because it contains the argument. The forecast above is the same for
    // every call and can be static.
    const sOvSimVaCurrent current = {
        "4°", "4°", "-3°", "Times of sun and cloud; brisk and cold; storm total snowfall 1-2cm, 4°",
        condition};
    sOvSimVaParts parts{};
    parts.request_id = "weather_request_id";
    parts.captions = captions;
    parts.caption_count = 1;
    parts.has_weather_card = true;
    parts.wdc_title = "Helsinki, Finland";
    parts.wdc_subtitle = "Friday, May 3, 2019";
    parts.current = &current;
    parts.forecast = forecast;
    // Follows the table by itself: seven rows give a count of 7.
    parts.forecast_count = sizeof forecast / sizeof forecast[0];
    return Ov_SimVa_Send(&parts, __func__);
}

// The alert carries the token that Delete_Timer sends later, which is how the deletion refers to
// this timer.
eOvStatus Ov_Voice_AssistantOverride_Response_Set_Timer() {
    static const sOvSimVaCaption captions[] = {
        {"A timer has been set for 10 seconds from now with the label \"Times up!\"",
         "set_timer_token"},
    };
    OvVaDirective directive = OvVaDirective_init_zero;
    // In nanopb an optional submessage is skipped unless its has_ flag is set, so both the outer
    // set_alert and the alert inside it need one.
    directive.has_set_alert = true;
    directive.set_alert.has_alert = true;
    OvVaAlert &alert = directive.set_alert.alert;
    Ov_SimVa_SetText(&alert.token, kOvVaTimerToken);
    alert.has_kind = true;
    alert.kind = kAlertKindTimer;
    alert.has_due_utc = true;
    // An absolute time taken when the response is built: at simulated UTC 1000 the alert is due at
    // 1010.
    alert.due_utc = Ov_SimClock_GetUtc() + kTimerSeconds;
    Ov_SimVa_SetText(&alert.label, kTimerLabel);
    return prv_captioned("set_timer_request_id", captions, 1, &directive, __func__);
}

eOvStatus Ov_Voice_AssistantOverride_Response_Delete_Timer() {
    static const sOvSimVaCaption captions[] = {
        {"Your timer with the label \"Times up!\" has been deleted", "delete_timer_token"},
    };
    OvVaDirective directive = OvVaDirective_init_zero;
    directive.has_delete_alert = true;
    Ov_SimVa_SetText(&directive.delete_alert.token, kOvVaTimerToken);
    return prv_captioned("delete_timer_request_id", captions, 1, &directive, __func__);
}

namespace {

// Writes the repeated token field. Strings cannot be packed, so each one gets its own tag, then a
// length and its characters; for a ten-character token the length byte is 10. nanopb can call this
// once to measure a submessage and again to write it, so both passes must give the same bytes and
// no state may be kept between them.
bool prv_encode_alert_tokens(pb_ostream_t *stream, const pb_field_t *field, void *const *) {
    for (const char *token : {kOvVaTimerToken, kOvVaSecondAlertToken}) {
        if (!pb_encode_tag_for_field(stream, field) ||
            !pb_encode_string(stream, (const pb_byte_t *)token, strlen(token)))
            return false;
    }
    return true;
}

} // namespace

eOvStatus Ov_Voice_AssistantOverride_Response_Delete_Alerts() {
    static const sOvSimVaCaption captions[] = {
        {"All your alerts have been deleted", "delete_alerts_token"},
    };
    OvVaDirective directive = OvVaDirective_init_zero;
    directive.has_delete_alerts = true;
    // A callback field has no storage in the directive. With encode left null the tokens would be
    // missing from the message.
    directive.delete_alerts.tokens.funcs.encode = prv_encode_alert_tokens;
    return prv_captioned("delete_alerts_request_id", captions, 1, &directive, __func__);
}

eOvStatus Ov_Voice_AssistantOverride_Response_No_Internet_Error() {
    return prv_error_response(1, __func__);
}

eOvStatus Ov_Voice_AssistantOverride_Response_Unsupported_Media_Error() {
    return prv_error_response(12, __func__);
}

eOvStatus Ov_Voice_AssistantOverride_Response_Missing_Response_Error() {
    return prv_error_response(13, __func__);
}

eOvStatus Ov_Voice_AssistantOverride_Response_Launch_App() {
    static const sOvSimVaCaption captions[] = {{"Launchig app....", "set_timer_token"}};
    OvVaDirective directive = OvVaDirective_init_zero;
    directive.has_launch_app = true;
    directive.launch_app.has_app_uuid = true;
    // Copies 16 bytes, so the destination field must be at least as large as the constant.
    memcpy(directive.launch_app.app_uuid, kLaunchAppUuid, sizeof kLaunchAppUuid);
    // The params submessage and the value inside it each need their own flag, or the launch would
    // be encoded without its parameter.
    directive.launch_app.has_params = true;
    directive.launch_app.params.has_field_1 = true;
    directive.launch_app.params.field_1 = kLaunchParameter;
    return prv_captioned("launch_app_request_id", captions, 1, &directive, __func__);
}
