// The voice-assistant popup's responses: decoding, the state they lead to, the directives they
// carry, and the assistant's notification records.
#include <pb_decode.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/ov_kv.h"
#include "ov_sim_va_response.pb.h"
#include "popups/ovgui_popups_product.h"
#include "popups/popup_assistant_error_private.h"
#include "popups/popup_texts_private.h"
#include "popups/popup_voice_assistant_private.h"
#include "services/ov_alarm_mgr.h"
#include "services/ov_switchboard_local.h"
#include "services/ov_switchboard_recordstore.h"
#include "services/settings/ov_system_settings.h"
#include "sysapps/i18n/switcher_i18n.h"
#include "sysapps/switcher_store.h"
#include "util/ovutil_uuid.h"
#include "vos/ov_debug_log.h"

namespace {

using namespace va;

// Turns a delivered response into popup state. ProcessPayload decodes it with nanopb, whose
// callbacks gather the captions into a list and carry out the directives while decoding is still
// under way. The flags and error code drawn from the result then select, together with the current
// state, the next state and the view action. The directives also run for a popup that is not
// queued, where the popup data is null. Alarms are matched to the assistant's alerts by a stored
// token, and the notification indicator by a record id kept in the switcher store.
constexpr uint32_t kMaxDeleteTokens = 9;
constexpr uint32_t kMaxAlerts = 9;
// Serves both waits of a conversation: for a further answer and for the user's follow-up question.
constexpr uint32_t kFollowUpNoticeMs = 8000;
constexpr uint32_t kLaunchBuiltinId = 0x13F2;
constexpr uint32_t kIndicatorDeleteReason = 18;
constexpr uint32_t kIndicatorIcon = 392958;
constexpr uint32_t kIndicatorTtl = 2592000; // 30 days
// One day: 24 x 3600 seconds.
constexpr uint32_t kReminderTtl = 86400;
constexpr uint32_t kTextIndicatorHeadline = 792689329;
constexpr uint32_t kTextIndicatorBody = 733418078;
constexpr uint32_t kTextReminderHeadline = 549048574;

// Launch codes by the directive's value 1 to 23.
constexpr uint16_t kLaunchCodes[23] = {2,  2,  4,  5,  21, 22, 23, 24, 25, 26, 27,   28,
                                       29, 30, 31, 32, 33, 23, 23, 36, 37, 38, 65535};

// What the decoding callbacks work on.
struct sDecode {
    PopupContext *context;
    sOvPopupVaData *data; // null for a popup that is not queued
    sOvVaCaptionNode *captions;
    // Address of the link that receives the next caption, which keeps the captions in order of
    // arrival without walking the list.
    sOvVaCaptionNode **tail;
    bool outOfMemory;
    bool discard; // a launch happened: the assistant closes
};

// A string field into a new heap buffer with its terminator.
bool prv_read_heap(pb_istream_t *stream, const pb_field_t *, void **arg) {
    char **slot = (char **)*arg;
    // For a string field nanopb hands the callback a stream limited to that field, so the bytes
    // left are the string's length.
    size_t length = stream->bytes_left;
    char *text = (char *)malloc(length + 1);
    if (!text) return false;
    if (!pb_read(stream, (pb_byte_t *)text, length)) {
        free(text);
        return false;
    }
    text[length] = 0;
    // A field that occurs twice in the message keeps its last value. This requires the slot to
    // start as null or as a heap string.
    free(*slot);
    *slot = text;
    return true;
}

// The slot must start as null and outlive the decoding; the string read into it belongs to the
// caller, also when the decoding fails later.
void prv_heap_target(pb_callback_t *field, char **slot) {
    field->funcs.decode = prv_read_heap;
    field->arg = slot;
}

bool prv_caption(pb_istream_t *stream, const pb_field_t *, void **arg) {
    sDecode *decode = (sDecode *)*arg;
    // Zeroed memory leaves text, token and next null, so a caption without a token needs no
    // special case.
    sOvVaCaptionNode *node = (sOvVaCaptionNode *)calloc(1, sizeof *node);
    if (!node) {
        OV_LOGE("%s: Failed to malloc memory!", "prv_popup_va_caption_link_create");
        decode->outOfMemory = true;
        return false;
    }
    OvVaCaption caption = OvVaCaption_init_zero;
    prv_heap_target(&caption.text, &node->text);
    prv_heap_target(&caption.token, &node->token);
    if (!pb_decode(stream, OvVaCaption_fields, &caption)) {
        // The node joins the list only after a complete decode, so a failed one is still owned
        // here and freed with whatever strings it got.
        free(node->text);
        free(node->token);
        free(node);
        return false;
    }
    *decode->tail = node;
    decode->tail = &node->next;
    return true;
}

// Moves the whole list to the end of the other one. Emptying the source keeps the clean-up at the
// end of ProcessPayload from freeing captions that the popup now owns.
void prv_append(sOvVaCaptionNode **list, sOvVaCaptionNode **taken) {
    while (*list) list = &(*list)->next;
    *list = *taken;
    *taken = nullptr;
}

// The user's alarms, reminders and timers; their ids.
uint32_t prv_enumerate(uint64_t *ids, uint32_t maximum) {
    uint32_t count = 0;
    // A failure gives UINT32_MAX, which keeps it apart from a valid count of 0.
    if (Ovpub_AlarmMgr_Enumerate(5, maximum, ids, &count) != kov_ok) return UINT32_MAX;
    return count;
}

// Compares the stored token of each listed alarm with the given one and stops at the first match.
// The result 0 stands for no match as well as for a failure, so prv_set_alert creates a new alarm
// in both cases.
uint64_t prv_find_alarm_from_alert_id(const char *token) {
    if (!token) return 0;
    uint64_t ids[kMaxAlerts];
    uint32_t count = prv_enumerate(ids, kMaxAlerts);
    if (count == UINT32_MAX) {
        OV_LOGE("%s: Could not get list of alerts", "prv_popup_va_find_alarm_from_alert_id");
        return 0;
    }
    char *buffer = nullptr;
    uint16_t capacity = 0;
    uint64_t found = 0;
    for (uint32_t i = 0; i < count && !found; i++) {
        uint16_t length = 0;
        // Asks for the length with no room for data, so the "more data" status is the expected
        // answer here; any other ends the search.
        if (Ovpub_AlarmMgr_GetToken(&ids[i], 0, nullptr, &length) !=
            kov_kv_more_data_than_allocated) {
            OV_LOGE("%s: Could not get alert token length",
                    "prv_popup_va_find_alarm_from_alert_id");
            break;
        }
        // Room for the stored text and a terminator of its own.
        length = (uint16_t)(length + 1);
        // One buffer serves all the alarms and only grows: after a token of 20 bytes, one of 10
        // reuses it.
        if (length > capacity) {
            // Kept in a separate pointer because a failed realloc leaves the old buffer allocated,
            // and it must still be freed below.
            char *grown = (char *)realloc(buffer, length);
            if (!grown) {
                OV_LOGE("%s: Could not allocate memory for token",
                        "prv_popup_va_find_alarm_from_alert_id");
                break;
            }
            buffer = grown;
            capacity = length;
        }
        uint16_t read = 0;
        if (Ovpub_AlarmMgr_GetToken(&ids[i], capacity, buffer, &read) != kov_ok) {
            OV_LOGE("%s: Could not get alert token", "prv_popup_va_find_alarm_from_alert_id");
            break;
        }
        // The comparison runs only if a terminator lies within the buffer, so strcmp cannot read
        // past its end.
        if (strnlen(buffer, capacity) < capacity && strcmp(buffer, token) == 0) found = ids[i];
    }
    free(buffer);
    return found;
}

} // namespace

uint16_t PopupVa_RepeatFlags(uint32_t days) {
    uint16_t flags = 0x80;
    for (int bit = 0; bit < 7; bit++) {
        // Bit 0 becomes 0x40 and bit 6 becomes 0x01. Days 0x01 give 0xC0, days 0x1F give 0xFC, and
        // no days give 0x80 alone.
        if (days & (1u << bit)) flags |= (uint16_t)(0x40 >> bit);
    }
    return flags;
}

namespace {

// Creates the alarm of an alert, or changes the one that already carries its token, and reports
// the outcome to the service either way. A due time and a non-empty token are required, as the
// token is what later directives find the alarm by.
void prv_set_alert(sDecode *decode, const OvVaAlert &alert, const char *token, const char *label) {
    eOvStatus result = kov_alarm_not_ringing;
    OvAlarmInfo info = {};
    if (alert.has_due_utc && token && *token) {
        uint64_t id = prv_find_alarm_from_alert_id(token);
        if (id) {
            // The known alarm is loaded first, so settings that the directive does not mention
            // survive. If it cannot be loaded, a new alarm is made.
            if (Ovpub_AlarmMgr_GetAlarm(&id, &info) != kov_ok) info.alarm_id = kOvAlarmNewId;
        } else {
            info.alarm_id = kOvAlarmNewId;
            if (alert.has_kind && alert.kind == 3) {
                // Applies to a new alarm of kind 3 alone: one snooze of 540 seconds, which is 9
                // minutes.
                info.snooze_sec = 540;
                info.snooze_max = 1;
            }
        }
        info.unix_time = alert.due_utc;
        uint32_t kind = alert.has_kind ? alert.kind : 0;
        // Kinds 1 and 2 become types 2 and 3; kind 3, an absent kind and other values become type
        // 1.
        info.type = kind == 1 ? 2 : kind == 2 ? 3 : 1;
        info.enabled = 1;
        // Without day bits an existing alarm keeps the repeat flags it was loaded with.
        if (alert.has_field_5 && alert.field_5 != 0)
            info.day_flags = PopupVa_RepeatFlags(alert.field_5);
        result = Ovpub_AlarmMgr_SetAlarm(&info);
        if (result == kov_ok) {
            // Taken after SetAlarm, because a new alarm goes in with the placeholder id. The
            // lengths that follow include the terminator, so the label "Tea" counts 4, and an
            // absent label counts 0.
            uint64_t alarm = info.alarm_id;
            result = Ovpub_AlarmMgr_SetMsgAndToken(&alarm, label,
                                                   label ? (uint16_t)(strlen(label) + 1) : 0, token,
                                                   (uint16_t)(strlen(token) + 1));
        }
    } else {
        result = kov_fail;
    }
    OV_LOGD("SetAlert directive %s, token: %s.", result == kov_ok ? "success" : "failure",
            token ? token : "");
    SendSetAlertResponse(result == kov_ok, token);
    // ProcessPayload reads this when the next response arrives and then drops the captions
    // collected before it.
    if (decode->data) decode->data->setAlertFailed = result != kov_ok;
    if (result != kov_ok) {
        sOvVaAlertError record = {};
        record.time = alert.due_utc;
        record.repeat = info.day_flags;
        // The type is still 0 when the due time or the token was absent; the error popup then gets
        // type 1.
        record.type = info.type ? info.type : 1;
        if (label) snprintf(record.label, sizeof record.label, "%s", label);
        Ovgui_Popups_RequestPopup(decode->context, kPopupIdVaAlertError, 1, 255, &record);
    }
}

// The strings are owned here until prv_free_tokens. The deleted count can be lower than count,
// since a token may match no alarm.
struct sTokens {
    char *tokens[kMaxDeleteTokens];
    uint8_t count;
    uint8_t deleted;
};

// Runs once for each token while the directive is being decoded and deletes the matching alarm
// right away. The token is kept for the answer to the service.
bool prv_delete_token(pb_istream_t *stream, const pb_field_t *field, void **arg) {
    sTokens *list = (sTokens *)*arg;
    if (list->count >= kMaxDeleteTokens) return false;
    char *token = nullptr;
    // prv_read_heap expects a pointer to a slot address, the form in which nanopb passes
    // arguments, so the address is wrapped once more.
    void *slot = &token;
    if (!prv_read_heap(stream, field, &slot)) return false;
    // Stored before the lookup, so the string is reported and freed even if no alarm is deleted.
    list->tokens[list->count++] = token;
    uint64_t id = prv_find_alarm_from_alert_id(token);
    if (id && Ovpub_AlarmMgr_Delete(&id) == kov_ok) {
        OV_LOGI("%s: Deleting alarm_id %16.16llx with token %s.",
                "prv_popup_va_delete_alerts_callback", (unsigned long long)id, token);
        list->deleted++;
    }
    return true;
}

void prv_free_tokens(sTokens *list) {
    for (uint8_t i = 0; i < list->count; i++) free(list->tokens[i]);
}

void prv_indicator(bool on) {
    if (on) {
        OV_LOGI("%s: Notification indicator turned on.", "prv_popup_va_process_action_callback");
        Ovgui_PopupVa_PostNotification(1, nullptr, 0);
        return;
    }
    OV_LOGI("%s: Notification indicator turned off.", "prv_popup_va_process_action_callback");
    uint32_t record = 0;
    // The store holds the id of the shown record, with 0 for none. Writing 0 back afterwards keeps
    // a second "off" from deleting by an old id.
    SwitcherStore_Get(kSwitcherStoreVaIndicatorRecord, &record, sizeof record);
    if (record) Ov_Switchboard_RecordStore_DeleteRecord(record, kIndicatorDeleteReason);
    record = 0;
    SwitcherStore_Set(kSwitcherStoreVaIndicatorRecord, &record, sizeof record);
}

// Launches the app with the directive's UUID. For the one built-in app compared here, a numeric
// parameter is turned into a launch code; other apps receive an empty code string.
void prv_launch(sDecode *decode, const OvVaLaunchApp &launch) {
    if (!launch.has_app_uuid) return;
    OV_LOGD("%s: received launch app \n", "prv_popup_va_process_action_callback");
    OvUuid builtin = {};
    OvUtil_AppUuid_FromBuiltinId(kLaunchBuiltinId, &builtin);
    char code[8] = "";
    const uint8_t *uuid = launch.app_uuid;
    if (memcmp(launch.app_uuid, builtin.bytes, sizeof builtin.bytes) == 0) {
        if (launch.has_params && launch.params.has_field_1) {
            uint32_t value = launch.params.field_1;
            // The table starts at value 1: 5 picks the fifth entry and gives "21", 23 gives
            // "65535", and 0 or 24 give "0". The longest takes 6 of the 8 bytes.
            snprintf(code, sizeof code, "%u",
                     value >= 1 && value <= 23 ? (unsigned)kLaunchCodes[value - 1] : 0u);
        }
        uuid = builtin.bytes;
    }
    const char *arguments[] = {code, "1", nullptr};
    // The assistant closes only for a launch that happened.
    if (Ovgui_Popups_LaunchApp(uuid, arguments, 1) == 0) decode->discard = true;
}

// Decodes one directive and then acts on it. The multiple delete is the exception, its alarms
// being removed during the decoding; the other actions wait until the whole directive has been
// read. Returning false also ends the decoding of the response around it.
bool prv_directive(pb_istream_t *stream, const pb_field_t *, void **arg) {
    sDecode *decode = (sDecode *)*arg;
    OvVaDirective directive = OvVaDirective_init_zero;
    char *token = nullptr, *label = nullptr, *single = nullptr;
    sTokens tokens = {};
    // Which directive will arrive is not known beforehand, so the targets of all the string fields
    // are bound before decoding. Strings that do not occur stay null.
    prv_heap_target(&directive.set_alert.alert.token, &token);
    prv_heap_target(&directive.set_alert.alert.label, &label);
    prv_heap_target(&directive.delete_alert.token, &single);
    directive.delete_alerts.tokens.funcs.decode = prv_delete_token;
    directive.delete_alerts.tokens.arg = &tokens;
    bool ok = pb_decode(stream, OvVaDirective_fields, &directive);
    if (ok) {
        if (directive.has_set_alert) prv_set_alert(decode, directive.set_alert.alert, token, label);
        if (directive.has_delete_alerts) {
            OV_LOGD("DeleteAlerts directive %s, success_count: %d.",
                    tokens.deleted ? "success" : "failure", (int)tokens.deleted);
            for (uint8_t i = 0; i < tokens.count; i++) OV_LOGD("  Token: %s.", tokens.tokens[i]);
            // One deleted alarm is enough for success: three tokens of which one matched are
            // reported as a success with all three listed.
            SendDeleteAlertsResponse(tokens.deleted != 0, tokens.tokens, tokens.count);
        }
        if (directive.has_delete_alert) {
            uint64_t id = prv_find_alarm_from_alert_id(single);
            bool deleted = id && Ovpub_AlarmMgr_Delete(&id) == kov_ok;
            if (deleted)
                OV_LOGI("%s: Deleting alarm_id %16.16llx with token %s.",
                        "prv_popup_va_delete_alerts_callback", (unsigned long long)id, single);
            OV_LOGD("DeleteAlert directive %s, token: %s.", deleted ? "success" : "failure",
                    single ? single : "");
            SendDeleteAlertResponse(deleted, single);
        }
        if (directive.has_directive_103) {
            bool enabled = directive.directive_103.has_value && directive.directive_103.value;
            // Must come before the write, because the setting-changed notice consumes this mark.
            // Otherwise the assistant's own change would be sent back to it as one made on the
            // watch.
            g_dndEchoSuppressed = 1;
            uint32_t value = enabled ? 1 : 0;
            OvSystemSettings_Put(kov_system_setting_voice_assistant_dnd_enabled, &value,
                                 sizeof value);
            OV_LOGI("%s: DND enable:%d.", "prv_popup_va_process_action_callback", (int)enabled);
            SendReportDoNotDisturb(enabled);
        }
        if (directive.has_directive_104)
            prv_indicator(directive.directive_104.has_value && directive.directive_104.value);
        if (directive.has_directive_105) EndListeningAndStreaming();
        if (directive.has_launch_app) prv_launch(decode, directive.launch_app);
    } else if (directive.has_delete_alerts) {
        // A tenth token fails the decode; the nine before it were handled.
        SendDeleteAlertsResponse(tokens.deleted != 0, tokens.tokens, tokens.count);
    }
    // The answers and logs above still use these strings, so they are freed last, on success and
    // failure alike.
    prv_free_tokens(&tokens);
    free(token);
    free(label);
    free(single);
    return ok;
}

// Translates the response's error field into the popup's error code: field 10 gives 9, for
// example. Without a field, content means no error and a response without content gives 11; an
// unlisted value gives 5 with content and 11 without.
uint32_t prv_error_code(bool has_field, uint32_t field, bool content) {
    if (!has_field) return content ? 0 : 11;
    switch (field) {
    case 1:
        return 6;
    case 2:
        return 7;
    case 3:
        return 8;
    case 10:
        return 9;
    case 11:
        return 10;
    case 12:
        return 11;
    case 13:
        return 12;
    default:
        return content ? 5 : 11;
    }
}

// Sets the target state; 0x20000 when the view stays, 0x200000 when it changes.
uint32_t prv_go(PopupContext *context, sOvPopupVaData *data, uint32_t state) {
    // The old path must be read before the state changes. Values that the new path depends on,
    // such as the error code or the response flags, are set by the callers beforehand: thinking to
    // a weather card replaces the view, thinking to listening refreshes it.
    const char *before = prv_popup_va_get_gui_path(context, nullptr);
    SetState(data, state);
    const char *after = prv_popup_va_get_gui_path(context, nullptr);
    bool same = (before == after) || (before && after && strcmp(before, after) == 0);
    return same ? kPopupActionRefresh : kPopupActionReplaceOver;
}

} // namespace

namespace va {

// Answers with the view action, or 0 for none. It also takes charge of the delivery's memory: past
// the first check, the context is either handed to the popup for a card or freed here, and it is
// null for the caller afterwards.
uint32_t ProcessPayload(PopupContext *context, sOvPopupVaData *data, sOvVaDelivery *delivery) {
    if (!delivery || !delivery->buffer) return 0;
    sDecode decode = {context, data, nullptr, nullptr, false, false};
    // Set after the initialisation because it points at a member of the same object. Without it
    // the first caption would be written through a null pointer.
    decode.tail = &decode.captions;
    OvVaResponse response = OvVaResponse_init_zero;
    response.body.captions.funcs.decode = prv_caption;
    response.body.captions.arg = &decode;
    response.directives.funcs.decode = prv_directive;
    response.directives.arg = &decode;
    pb_istream_t stream = pb_istream_from_buffer(delivery->buffer, (size_t)delivery->length);
    // The directives that were read have already been carried out when this returns, even if it
    // returns false.
    bool decoded = pb_decode(&stream, OvVaResponse_fields, &response);

    uint32_t flags = 0, error = 0;
    if (decoded) {
        const OvVaBody &body = response.body;
        // View value 1 counts as content even when no caption came with it.
        if (decode.captions || (body.has_view && body.view == 1)) flags |= kVaFlagContent;
        if (body.has_default_card) flags |= kVaFlagDefaultCard;
        if (body.has_continuation && body.continuation == 1) flags |= kVaFlagFollowUp;
        if (body.has_list_card) flags |= kVaFlagListCard;
        if (body.has_weather_card) flags |= kVaFlagWeatherCard;
        error = prv_error_code(response.has_error_code, response.error_code,
                               (flags & kVaFlagContent) != 0);
    } else {
        OV_LOGE("%s: Can't unpack response payload", "prv_popup_va_process_payload");
        error = 5;
    }
    uint32_t action = 0;
    bool keep = false;
    if (decode.discard && context) Ovgui_Popupmgr_RequestDiscard(context);

    if (flags == 0 && error == 0) {
        // nothing to show
    } else if (error == 9 && [] {
                   // Tells whether error 9 goes with a second status word of 0. The array starts
                   // with that 0, so a read that fills in nothing takes this branch too.
                   uint32_t status[2] = {1, 0};
                   OvSystemSettings_Get(kov_system_setting_va_status, status, sizeof status);
                   return status[1] == 0;
               }()) {
        // The session is ended even for a popup that is not queued. With data, error 9 in the
        // error state leads to the set-up view.
        EndSession();
        if (data) SetState(data, kVaError), data->error = 9;
        action = kPopupActionReplaceOver;
    } else if (!data) {
        // Not queued: the directives ran, the captions are dropped.
    } else if (error != 0 && (data->state == kVaWelcome ||
                              (data->state >= kVaError && data->state <= kVaUnused))) {
        // In the welcome and in states 3 to 8 an error ends the exchange. A shown answer is not
        // given up for it and is handled by the switch further down.
        data->multiTurn = 0;
        data->moreExpected = 0;
        FreeCaptions(&data->captions);
        AbortQuery();
        OV_LOGW("%s: switching to error state. error:%d.", "prv_popup_va_process_payload",
                (int)error);
        // Code 12 returns quietly to idle instead of showing an error.
        if (error == 12) {
            action = prv_go(context, data, kVaIdle);
        } else {
            data->error = error;
            action = prv_go(context, data, kVaError);
        }
    } else {
        bool follow_up = (flags & kVaFlagFollowUp) != 0;
        // Looks at the answer already on screen, whereas card below looks at the new one. A
        // default card does not count as shown here.
        bool card_shown = (data->responseFlags & (kVaFlagListCard | kVaFlagWeatherCard)) != 0;
        bool card = (flags & (kVaFlagDefaultCard | kVaFlagListCard | kVaFlagWeatherCard)) != 0;
        switch (data->state) {
        case kVaResponse:
            // A further response to a shown answer. Its captions join the existing ones if it has
            // content; after a failed alert the old captions go first, so that the new text stands
            // alone.
            if (!follow_up || card_shown) {
                if (!(flags & kVaFlagContent)) {
                    OV_LOGW("%s: Unexpected response of type:%d.", "prv_popup_va_process_payload",
                            (int)(flags & ~kVaFlagFollowUp));
                    break;
                }
                if (data->setAlertFailed) {
                    OV_LOGW("%s: Got \"expected\" response so switching to it.",
                            "prv_popup_va_process_payload");
                    FreeCaptions(&data->captions);
                }
                prv_append(&data->captions, &decode.captions);
                action = prv_go(context, data, kVaResponse);
            } else {
                // Another answer is announced. If none arrives within 8000 ms, prv_timer_notice
                // swaps this mark for the continuation hint.
                data->moreExpected = 1;
                Ovgui_Popupmgr_SetTimerNotice(context, kFollowUpNoticeMs);
                prv_append(&data->captions, &decode.captions);
                data->responseFlags = kVaFlagFollowUp;
                action = prv_go(context, data, kVaResponse);
            }
            break;
        case kVaThinking:
            // The answer asks back, so listening starts again at once and the captions stay on
            // screen with the question. A list or weather card is shown as a normal answer
            // instead.
            if (follow_up && !(flags & (kVaFlagListCard | kVaFlagWeatherCard))) {
                uint32_t result = StartListening();
                // Both 0 and 17 count as a started round; with 17 the popup waits in
                // kVaListenPending for the message that lets it listen.
                if (result == 0 || result == 17) {
                    data->error = result == 0 ? 0 : data->error;
                    data->multiTurn = 1;
                    Ovgui_Popupmgr_SetTimerNotice(context, kFollowUpNoticeMs);
                    prv_append(&data->captions, &decode.captions);
                    data->responseFlags = kVaFlagFollowUp;
                    action = prv_go(context, data, result == 0 ? kVaListening : kVaListenPending);
                } else {
                    // The same mapping as in StartListeningStep: 6 becomes 2, 10 becomes 3 and
                    // other results become 1.
                    data->error = result == 6 ? 2 : result == 10 ? 3 : 1;
                    AbortQuery();
                    OV_LOGW("%s: Multiturn start listening failed error:%d.",
                            "prv_popup_va_process_payload", (int)result);
                    action = prv_go(context, data, kVaError);
                }
                break;
            }
            // A card response replaces whatever an earlier one left.
            ReleasePayload(data);
            FreeCaptions(&data->captions);
            if (card) {
                // The raw payload is kept next to the state, and with it the context that owns its
                // memory. Clearing the delivery's pointer leaves ReleasePayload as the one place
                // that frees it.
                data->payloadContext = delivery->context;
                data->payload = delivery->buffer;
                data->payloadLength = delivery->length;
                delivery->context = nullptr;
                keep = true;
            }
            data->responseFlags = flags & ~kVaFlagFollowUp;
            prv_append(&data->captions, &decode.captions);
            action = prv_go(context, data, kVaResponse);
            break;
        case kVaListening:
        case kVaListenPending:
        case kVaSpeech:
            // While a follow-up question is being heard, late captions still belong to the
            // conversation on screen. In a first question they are dropped by the clean-up below.
            if (data->multiTurn && (flags & kVaFlagContent)) {
                prv_append(&data->captions, &decode.captions);
                action = kPopupActionRefresh;
            }
            break;
        default:
            break;
        }
    }
    // Frees the captions that no branch moved to the popup; after prv_append the list is empty.
    FreeCaptions(&decode.captions);
    // Captions and tokens were copied to the heap while decoding, so the buffer is needed no
    // longer unless a card keeps it.
    if (!keep && delivery->context) FreeMemory(delivery->context);
    if (!keep) delivery->context = nullptr;
    return action;
}

} // namespace va

uint32_t Ovgui_PopupVa_PostNotification(uint32_t mode, const char *text, uint32_t length) {
    if (mode > 1) return 1;
    const char *headline =
        Switcher_I18n_GetSystemText(mode == 1 ? kTextIndicatorHeadline : kTextReminderHeadline);
    if (!headline) headline = "";
    const char *body = mode == 1 ? Switcher_I18n_GetSystemText(kTextIndicatorBody) : text;
    if (!body) body = "";
    // The caller's length is used as given for a reminder; only the indicator's own text is
    // measured.
    uint32_t body_length = mode == 1 ? (uint32_t)strlen(body) : length;
    OvSwbAncsNotification n = {};
    n.ttl_s = mode == 1 ? kIndicatorTtl : kReminderTtl;
    n.show_popup = 1;
    n.icon_id = kIndicatorIcon;
    n.app_id = {1, nullptr};
    n.title = {0, ""};
    n.app_name = {5, "Veyla"};
    n.message = {(uint16_t)body_length, body};
    // These lengths leave out the terminator, unlike those given to the alarm manager with a label
    // and token.
    n.sender = {(uint16_t)strlen(headline), headline};
    if (mode == 1) {
        // Removes the indicator posted earlier, so turning it on twice does not leave two records
        // behind.
        uint32_t old = 0;
        SwitcherStore_Get(kSwitcherStoreVaIndicatorRecord, &old, sizeof old);
        if (old) Ov_Switchboard_RecordStore_DeleteRecord(old, kIndicatorDeleteReason);
    }
    uint32_t record = 0;
    eOvStatus status = Ov_Switchboard_CreateLocalRecord(&n, &record);
    // The id is stored only for an indicator that was really created; prv_indicator needs it to
    // take the record away again.
    if (status == kov_ok && mode == 1)
        SwitcherStore_Set(kSwitcherStoreVaIndicatorRecord, &record, sizeof record);
    return status;
}
