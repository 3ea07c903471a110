// Switchboard local records: notifications and calls the device raises itself, encoded and stored.
#include "services/ov_switchboard_local.h"

#include <cstring>

#include <pb_encode.h>

#include "host/sim/ov_sim_switchboard.h"
#include "ov_switchboard.pb.h"
#include "services/ov_i18n.h"
#include "services/ov_switchboard_record.h"
#include "services/ov_switchboard_recordstore.h"
#include "services/ov_switchboard_router.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_time.h"

namespace {

// Turns an ANCS notification into a switchboard record and stores it, either as a normal
// notification or as an incoming call. Both builders take the store lock, reserve a block of ids,
// fill nanopb structs and encode them into one shared buffer that is handed to the record store.
// The parts refer to each other by ids computed from the record id. Texts, events and lists are
// not copied into the structs: encode callbacks point at the builder's local variables, which must
// stay alive and unchanged until encoding ends.
constexpr eOvStatus kEncodeFailed = (eOvStatus)4;
constexpr uint32_t kDismissLabelSize = 50;
// What the built-in action reads when the system text cannot be had whole.
constexpr const char *kDismissFallbackLabel = "Dismiss";
constexpr uint32_t kDismissStyle = 2;
constexpr uint32_t kCallSelfDeleteMs = 30000;
constexpr uint32_t kTtlKindExpires = 2;

// Offsets of the parts from the record id.
constexpr uint32_t kPartShowScheduler = 1;
// With record id 1000 the expiry is 1002, the popup 1003, the common texts 1005 and the centre
// entry 1006. The reserved block must reach the highest offset, and two parts of one record may
// not share one.
constexpr uint32_t kPartTtl = 2;
constexpr uint32_t kPartPopup = 3;
constexpr uint32_t kPartDeleteScheduler = 4;
constexpr uint32_t kPartCommon = 5;
constexpr uint32_t kPartCenter = 6;

// One encoding at a time: the buffer is shared.
uint8_t s_buffer[kOvSwbLocalRecordSize];

// An event list of at most two entries. Only the first count entries are encoded, and 0 leaves the
// field out of the record.
struct sEvents {
    SwitchboardEventRef items[2];
    uint32_t count;
};

// A borrowed text that needs no terminator. A null pointer omits the field, while a non-null
// pointer with length 0 writes an empty one.
struct sText {
    const char *text;
    uint32_t length;
};

// A borrowed array with its length, in the form the repeated-field encoders expect behind their
// void pointer.
template <typename T> struct sList {
    const T *items;
    uint32_t count;
};

// Fills both entries whatever the count is, so a caller can switch the second one, or the whole
// list, off through count alone.
sEvents prv_events(uint32_t count, uint32_t event1, uint32_t context1, uint32_t event2 = 0,
                   uint32_t context2 = 0) {
    sEvents events = {};
    events.count = count;
    events.items[0] = {event1, true, context1};
    events.items[1] = {event2, true, context2};
    return events;
}

// Writes one tag and one submessage per event, as a repeated field needs. nanopb sizes a
// submessage by encoding it once without output, so this and the other encode callbacks run more
// than once per record; they must write the same bytes each time and may not change their
// argument.
bool prv_encode_events(pb_ostream_t *stream, const pb_field_t *field, void *const *arg) {
    const sEvents *events = (const sEvents *)*arg;
    for (uint32_t i = 0; i < events->count; i++) {
        if (!pb_encode_tag_for_field(stream, field) ||
            !pb_encode_submessage(stream, SwitchboardEventRef_fields, &events->items[i])) {
            OV_LOGE("Error decoding stream with error %s", PB_GET_ERROR(stream));
            return false;
        }
    }
    return true;
}

bool prv_encode_text(pb_ostream_t *stream, const pb_field_t *field, void *const *arg) {
    const sText *text = (const sText *)*arg;
    if (!text->text) return true;
    if (!pb_encode_tag_for_field(stream, field) ||
        !pb_encode_string(stream, (const pb_byte_t *)text->text, text->length)) {
        OV_LOGE("Error decoding string in stream with error %s", PB_GET_ERROR(stream));
        return false;
    }
    return true;
}

// An empty or null list gives a callback without an encode function, for which nanopb writes
// nothing. Otherwise the result keeps the pointer, so the list must outlive the encoding.
pb_callback_t prv_events_callback(const sEvents *events) {
    pb_callback_t callback = {};
    if (events && events->count > 0) {
        callback.funcs.encode = prv_encode_events;
        callback.arg = (void *)events;
    }
    return callback;
}

// Keeps a pointer to the sText itself, not just to its characters, so callers must pass a named
// variable that lives until the record is encoded.
pb_callback_t prv_text_callback(const sText *text) {
    pb_callback_t callback = {};
    if (text->text) {
        callback.funcs.encode = prv_encode_text;
        callback.arg = (void *)text;
    }
    return callback;
}

bool prv_encode_actions(pb_ostream_t *stream, const pb_field_t *field, void *const *arg) {
    const auto *list = (const sList<SwitchboardAction> *)*arg;
    for (uint32_t i = 0; i < list->count; i++) {
        if (!pb_encode_tag_for_field(stream, field) ||
            !pb_encode_submessage(stream, SwitchboardAction_fields, &list->items[i])) {
            return false;
        }
    }
    return true;
}

bool prv_encode_configurations(pb_ostream_t *stream, const pb_field_t *field, void *const *arg) {
    const auto *list = (const sList<SwitchboardConfiguration> *)*arg;
    for (uint32_t i = 0; i < list->count; i++) {
        if (!pb_encode_tag_for_field(stream, field) ||
            !pb_encode_submessage(stream, SwitchboardConfiguration_fields, &list->items[i])) {
            return false;
        }
    }
    return true;
}

// Encodes the sections in list order. The section that fails is named in the log by its kind, and
// returning false makes the whole pb_encode fail, so no partly encoded record reaches the store.
bool prv_encode_sections(pb_ostream_t *stream, const pb_field_t *field, void *const *arg) {
    const auto *list = (const sList<SwitchboardSection> *)*arg;
    for (uint32_t i = 0; i < list->count; i++) {
        const SwitchboardSection &section = list->items[i];
        if (pb_encode_tag_for_field(stream, field) &&
            pb_encode_submessage(stream, SwitchboardSection_fields, &section)) {
            continue;
        }
        const char *error = PB_GET_ERROR(stream);
        if (section.has_popup) {
            OV_LOGE("Problem with encoding Switchboard Popup Expression. Error: %s", error);
        } else if (section.has_notification_common) {
            OV_LOGE("Problem with encoding Switchboard Common Expression. Error: %s", error);
        } else if (section.has_notification_center) {
            OV_LOGE("Problem with encoding Switchboard Notif Center Expression. Error: %s", error);
        }
        return false;
    }
    return true;
}

sText prv_text(const OvSwbText &text) {
    return {text.text, text.length};
}

// A scheduler entry that fires the given events. The builders use mode 0 for showing the popup and
// mode 1 for the delayed deletion, whose delay the caller adds afterwards.
SwitchboardConfiguration prv_scheduler(uint32_t swbid, uint32_t mode, const sEvents *events) {
    SwitchboardConfiguration configuration = SwitchboardConfiguration_init_zero;
    configuration.swbid = swbid;
    configuration.has_scheduler = true;
    configuration.scheduler.mode = mode;
    configuration.scheduler.events = prv_events_callback(events);
    return configuration;
}

SwitchboardConfiguration prv_ttl(uint32_t swbid, uint32_t ttl_s) {
    SwitchboardConfiguration configuration = SwitchboardConfiguration_init_zero;
    configuration.swbid = swbid;
    configuration.has_ttl = true;
    configuration.ttl.kind = kTtlKindExpires;
    configuration.ttl.has_expiry_time = true;
    // The lifetime is turned into an absolute time: with a clock at 1000 and ttl_s at 60 the
    // record expires at 1060. The cast makes the sum 64 bits wide, so a large ttl_s cannot wrap
    // it.
    configuration.ttl.expiry_time = (uint64_t)Ov_Vos_TimeGetUtc(nullptr) + ttl_s;
    return configuration;
}

SwitchboardAction prv_action(const sText *label, const sEvents *events) {
    SwitchboardAction action = SwitchboardAction_init_zero;
    action.has_button = true;
    action.button.label = prv_text_callback(label);
    action.button.events = prv_events_callback(events);
    return action;
}

// Encodes and stores the record; the shared buffer is held under the store lock throughout.
eOvStatus prv_encode_and_store(uint32_t record_id,
                               const sList<SwitchboardConfiguration> &configurations,
                               const sList<SwitchboardSection> &sections) {
    sText version = {kOvSwbVersion, (uint32_t)strlen(kOvSwbVersion)};
    SwitchboardRecord record = SwitchboardRecord_init_zero;
    record.record_id = record_id;
    record.version = prv_text_callback(&version);
    record.configurations.funcs.encode = prv_encode_configurations;
    record.configurations.arg = (void *)&configurations;
    record.sections.funcs.encode = prv_encode_sections;
    record.sections.arg = (void *)&sections;

    // The stream is bounded by the buffer, so a record too large for it makes pb_encode fail with
    // kEncodeFailed instead of writing past the end.
    pb_ostream_t stream = pb_ostream_from_buffer(s_buffer, sizeof s_buffer);
    if (!pb_encode(&stream, SwitchboardRecord_fields, &record)) {
        OV_LOGE("Error encoding Switchboard Record %s", PB_GET_ERROR(&stream));
        return kEncodeFailed;
    }
    Ov_DebugLog_PrintHexBytes(s_buffer, (uint32_t)stream.bytes_written);
    return Ov_Switchboard_RecordStore_StoreRecord(
        record_id, s_buffer, (uint32_t)stream.bytes_written, kov_swb_owner_ancs);
}

// Reserves one block of ids per record. The first is the record id, and the kPart offsets count on
// from it.
uint32_t prv_take_ids() {
    uint32_t record_id = Ov_Switchboard_AllocLocalIds(kOvSwbLocalIdsPerRecord);
    OV_LOGD("Local ID =  %8x", record_id);
    return record_id;
}

} // namespace

// Builds a record with a popup, the common texts and a notification-centre entry. A null
// notification is refused before the lock is taken, and from there on there is a single way out,
// so the unlock is always reached. The new id is written to out_record_id before encoding and is
// therefore set even when the call fails.
eOvStatus Ov_Switchboard_CreateLocalRecord(const OvSwbAncsNotification *notification,
                                           uint32_t *out_record_id) {
    if (!notification) return kov_invalid_param;
    const OvSwbAncsNotification &n = *notification;
    Ov_Switchboard_Lock();
    uint32_t r = prv_take_ids();
    if (out_record_id) *out_record_id = r;

    // The dismiss list: delete the record, and tell the source of the dismissal unless the
    // notification has no negative action text or offers both actions of its own.
    bool both_actions = n.has_positive_action && n.has_negative_action;
    // A negative text of 7 bytes without a positive action gives 2 events; an empty negative text,
    // or both actions, gives 1. The centre entry carries this same list, and dismiss-all searches
    // it for SWBID_EVENT_NOTIF_DISMISSED, so with a count of 1 it sends no uid for the record.
    uint32_t dismiss_count = (n.negative_action_text.length == 0 || both_actions) ? 1 : 2;
    sEvents dismiss =
        prv_events(dismiss_count, SWBID_EVENT_RECORD_DELETE, r, SWBID_EVENT_NOTIF_DISMISSED, n.uid);
    // Any show_popup value other than 1 leaves the scheduler in the record with no events. The
    // centre entry can still open the popup through its own list below.
    sEvents show = prv_events(n.show_popup == 1 ? 1 : 0, SWBID_EVENT_POPUP_SHOW, r + kPartPopup);
    sEvents open = prv_events(1, SWBID_EVENT_POPUP_SHOW, r + kPartPopup);
    sEvents positive =
        prv_events(2, SWBID_EVENT_RECORD_DELETE, r, SWBID_EVENT_POSITIVE_ACTION, n.uid);
    sEvents negative =
        prv_events(2, SWBID_EVENT_RECORD_DELETE, r, SWBID_EVENT_NOTIF_DISMISSED, n.uid);

    char label[kDismissLabelSize] = {0};
    if (Ov_I18n_SysLocaleCopyText(kOvSwbDismissTextId, sizeof label, label) != kov_ok) {
        snprintf(label, sizeof label, "%s", kDismissFallbackLabel);
    }
    sText dismiss_label = {label, (uint32_t)strlen(label)};
    sText positive_label = prv_text(n.positive_action_text);
    sText negative_label = prv_text(n.negative_action_text);
    // Room for the most that can occur: the notification's two actions and the built-in dismiss,
    // which comes last.
    SwitchboardAction actions[3];
    uint32_t action_count = 0;
    // The notification's own actions are offered only as a pair. With just one of them, the
    // built-in dismiss is the sole button.
    if (both_actions) {
        actions[action_count++] = prv_action(&positive_label, &positive);
        actions[action_count++] = prv_action(&negative_label, &negative);
    }
    // Takes the next free slot by reference, so the style set below lands in the array that gets
    // encoded.
    SwitchboardAction &builtin = actions[action_count++];
    builtin = prv_action(&dismiss_label, &dismiss);
    builtin.button.has_style = true;
    builtin.button.style = kDismissStyle;
    sList<SwitchboardAction> action_list = {actions, action_count};

    SwitchboardConfiguration configurations[] = {
        prv_scheduler(r + kPartShowScheduler, 0, &show),
        prv_ttl(r + kPartTtl, n.ttl_s),
    };

    SwitchboardSection popup = SwitchboardSection_init_zero;
    popup.swbid = r + kPartPopup;
    popup.has_popup = true;
    popup.popup.has_notification = true;
    // The popup and the centre entry hold only the id of the common section, so the texts are
    // stored once per record.
    popup.popup.notification.common_section_id = r + kPartCommon;
    popup.popup.notification.actions.funcs.encode = prv_encode_actions;
    popup.popup.notification.actions.arg = &action_list;

    sText app_id = prv_text(n.app_id), app_name = prv_text(n.app_name), sender = prv_text(n.sender);
    sText message = prv_text(n.message), title = prv_text(n.title);
    SwitchboardSection common = SwitchboardSection_init_zero;
    common.swbid = r + kPartCommon;
    common.has_notification_common = true;
    NotificationCommonExpression &texts = common.notification_common;
    texts.app_id = prv_text_callback(&app_id);
    // nanopb writes an optional field only when its has_ flag is set, so a zero number2 or icon_id
    // is left out.
    texts.has_number2 = n.number2 != 0;
    texts.number2 = n.number2;
    texts.has_icon_id = n.icon_id != 0;
    texts.icon_id = n.icon_id;
    texts.app_name = prv_text_callback(&app_name);
    texts.sender = prv_text_callback(&sender);
    texts.message = prv_text_callback(&message);
    texts.has_timestamp = true;
    texts.timestamp = Ov_Vos_TimeGetUtc(nullptr);
    texts.title = prv_text_callback(&title);

    SwitchboardSection center = SwitchboardSection_init_zero;
    center.swbid = r + kPartCenter;
    center.has_notification_center = true;
    center.notification_center.has_common_section_id = true;
    center.notification_center.common_section_id = r + kPartCommon;
    center.notification_center.open_events = prv_events_callback(&open);
    center.notification_center.dismiss_events = prv_events_callback(&dismiss);

    // The structs are copied here, so later changes to popup, common or center would not be
    // stored. The callbacks inside the copies still point at the locals above.
    SwitchboardSection sections[] = {popup, common, center};
    // The counts must match the arrays. The list temporaries live until the call returns, which
    // covers the encoding.
    eOvStatus status = prv_encode_and_store(r, {configurations, 2}, {sections, 3});
    Ov_Switchboard_Unlock();
    return status;
}

// Builds a call record with the popup as its only section. Having no centre entry, it is not among
// the records that dismiss-all collects. Locking, the early out_record_id and the single exit work
// as for a normal notification.
eOvStatus Ov_Switchboard_CreateLocalCallRecord(const OvSwbAncsNotification *notification,
                                               uint32_t *out_record_id) {
    if (!notification) return kov_invalid_param;
    const OvSwbAncsNotification &n = *notification;
    Ov_Switchboard_Lock();
    uint32_t r = prv_take_ids();
    if (out_record_id) *out_record_id = r;

    sEvents show = prv_events(n.show_popup == 1 ? 1 : 0, SWBID_EVENT_POPUP_SHOW, r + kPartPopup);
    // Used twice: when the popup is hidden and when the delayed scheduler fires, so the record
    // goes away even if the popup is never hidden.
    sEvents self_delete = prv_events(1, SWBID_EVENT_RECORD_DELETE, r);
    // Without both conditions the accept and decline lists stay empty. The call popup is still
    // shown, but its buttons raise no events.
    bool call_actions = n.has_positive_action && n.call_action_count == 1;
    sEvents accept = prv_events(call_actions ? 1 : 0, SWBID_EVENT_POSITIVE_ACTION, n.uid);
    sEvents decline = prv_events(call_actions ? 1 : 0, SWBID_EVENT_NEGATIVE_ACTION, n.uid);

    SwitchboardConfiguration delete_later =
        prv_scheduler(r + kPartDeleteScheduler, 1, &self_delete);
    // The delay has to be set before the array below copies the struct. At 30000 ms the deletion
    // is due after 30 seconds.
    delete_later.scheduler.has_delay_ms = true;
    delete_later.scheduler.delay_ms = kCallSelfDeleteMs;
    SwitchboardConfiguration configurations[] = {
        prv_scheduler(r + kPartShowScheduler, 0, &show),
        delete_later,
        prv_ttl(r + kPartTtl, n.ttl_s),
    };

    sText caller = prv_text(n.sender);
    SwitchboardSection popup = SwitchboardSection_init_zero;
    popup.swbid = r + kPartPopup;
    popup.has_popup = true;
    popup.popup.hide_events = prv_events_callback(&self_delete);
    popup.popup.has_incoming_call = true;
    popup.popup.incoming_call.caller = prv_text_callback(&caller);
    popup.popup.incoming_call.accept_events = prv_events_callback(&accept);
    popup.popup.incoming_call.decline_events = prv_events_callback(&decline);

    SwitchboardSection sections[] = {popup};
    eOvStatus status = prv_encode_and_store(r, {configurations, 3}, {sections, 1});
    Ov_Switchboard_Unlock();
    return status;
}
