// System messages of the host queue routed to the popups that handle them.
#include "popups/ovgui_popups_switchboard_private.h"

#include <cstring>

#include "gui/ov_gui_app_common.h"
#include "host/ovpub_developer_bridge.h"
#include "host/sim/ov_sim_music.h"
#include "ov_switchboard.pb.h"
#include "popups/ovgui_popups_debug.h"
#include "popups/ovgui_popups_product.h"
#include "popups/popup_notif_common_private.h"
#include "services/ov_service_display.h"
#include "services/ov_switchboard_dataaccess.h"
#include "services/ov_switchboard_record.h"
#include "services/ov_switchboard_recordstore.h"
#include "services/settings/ov_system_settings.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

// The owner under which this code takes and releases record references; both sides must use the
// same one for the counts to balance.
constexpr uint32_t kOwner = kov_swb_owner_popup_mgr;

const PopupDescriptor *prv_popup(uint8_t id) {
    return Ovgui_Popups_GetPopupById(id);
}

void prv_notice(uint8_t id, int16_t type, int16_t subtype, const void *payload) {
    Ovgui_Popupmgr_SendNotice(prv_popup(id), (uint32_t)type, (uint16_t)subtype, (uintptr_t)payload);
}

void prv_notice_if_queued(uint8_t id, int16_t type, int16_t subtype, const void *payload) {
    if (Ovgui_Popups_IsPopupQueued(id)) prv_notice(id, type, subtype, payload);
}

// Carries the record id into the field decoder and the chosen popup back out.
struct sResolve {
    uint32_t recordId;
    const PopupDescriptor *popup;
};

// Uses up the opened mark: a marked record resolves to the single notification once, and to the
// notification centre when it is resolved again.
void prv_notification_template(sResolve *r) {
    r->popup = prv_popup(Ovgui_Popups_TakeOpenedNotifRecord(r->recordId) ? kPopupIdNotifSingle
                                                                         : kPopupIdNotifCenter);
}

void prv_call_template(sResolve *r) {
    r->popup = prv_popup(kPopupIdCall);
}

void prv_reply_error_template(sResolve *r) {
    r->popup = prv_popup(kPopupIdNotifReplyError);
}

// Chooses by whether the record has a notification centre section. Without one the alert is shown
// singly; with one it goes to the centre, unless the record was marked as opened, which shows it
// singly as well.
void prv_alert_template(sResolve *r) {
    OvSwitchboardSectionIterator iterator = {};
    eOvStatus status = Ov_Switchboard_DataAccess_SectionIteratorInit(&iterator, r->recordId, 0,
                                                                     kSwbSectionNotificationCenter);
    // Stays true when the iterator cannot even be created, so such a record is treated as
    // belonging to the centre. Only a failed step of a working iterator clears it.
    bool in_centre = true;
    if (status != kov_ok) {
        OV_LOGE("Error creating section iterator, err:%u", (unsigned)status);
    } else {
        uint32_t section = 0, record = 0;
        status = Ov_Switchboard_DataAccess_SectionIteratorNext(&iterator, &section, &record);
        if (status == kov_ok) {
            OV_LOGD("Inspecting record %u and found section_id: %u", r->recordId, section);
        } else {
            OV_LOGE("iteration failed, err=%u", (unsigned)status);
            in_centre = false;
        }
        Ov_Switchboard_DataAccess_SectionIteratorEnd(&iterator);
    }
    // The mark is asked for only when the section exists, so a record without one does not use it
    // up.
    bool opened = in_centre && Ovgui_Popups_TakeOpenedNotifRecord(r->recordId);
    r->popup = prv_popup(!in_centre || opened ? kPopupIdAlertSingle : kPopupIdNotifCenter);
}

// The template fields of a PopupExpression: the field says which popup shows the record.
bool prv_template(uint32_t tag, pb_istream_t *field, void *arg) {
    // Tag 8 is the only other field that prv_resolve asks for, so the default case is the alert
    // template. A further tag added to that mask would land there too unless it gets its own case.
    sResolve *r = (sResolve *)arg;
    switch (tag) {
    case 4:
        prv_notification_template(r);
        break;
    case 5:
        prv_call_template(r);
        break;
    case 6:
        prv_reply_error_template(r);
        break;
    default:
        prv_alert_template(r);
        break;
    }
    // A null buffer makes nanopb skip the bytes. The field has to be consumed in full for the next
    // tag to be found, and a truncated one returns false and ends the decoding.
    return pb_read(field, nullptr, field->bytes_left);
}

// Steps 1 to 4 of resolving a show event: the popup its PopupExpression names, or none.
const PopupDescriptor *prv_resolve(uint32_t record_id, uint32_t section_id) {
    uint32_t type = 0;
    eOvStatus status = Ov_Switchboard_DataAccess_GetSectionType(section_id, &type);
    if (status != kov_ok) {
        OV_LOGE("Failed to get section type for section %u, err:%u", section_id, (unsigned)status);
        return nullptr;
    }
    // The type is checked before opening, so that the bytes of another kind of section are not
    // decoded as a popup expression.
    if (type != kSwbSectionPopupExpression) {
        OV_LOGE("Unexpected section type %u for PopupExpression %u", type, section_id);
        return nullptr;
    }
    uint32_t opened_record = 0, length = 0;
    FILE *file = nullptr;
    status =
        Ov_Switchboard_DataAccess_OpenSection(section_id, &opened_record, &file, &length, kOwner);
    if (status != kov_ok) {
        OV_LOGE("PopupExpression section %u not found, err:%u", section_id, (unsigned)status);
        return nullptr;
    }
    // An event without a record id falls back to the record found by opening the section.
    sResolve resolve = {record_id ? record_id : opened_record, nullptr};
    pb_istream_t stream;
    Ov_Switchboard_PbIstreamFromFile(file, length, &stream);
    // Each template handler skips its sub-message and picks a popup, so a later field overrides
    // an earlier one.
    bool ok = PopupNotifCommon_VisitFields(&stream, 1u << 4 | 1u << 5 | 1u << 6 | 1u << 8,
                                           prv_template, &resolve);
    // A decoding error also drops a popup that an earlier field had already chosen.
    if (!ok) {
        OV_LOGE("Failed to decode %u:%u [%s]", resolve.recordId, section_id,
                stream.errmsg ? stream.errmsg : "(none)");
        resolve.popup = nullptr;
    }
    // Both the file and the reference that came with opening the section are given back here,
    // whether decoding worked or not. This is separate from the reference an event holds on its
    // record, which the callers deal with.
    fclose(file);
    RefCount_Release(opened_record, kOwner);
    return resolve.popup;
}

// ---- routing: one table of rows, checked in order; a row names the popups that hear the
// message, or a function for the rows that decide more than that.

constexpr int16_t kAnySubtype = -1;
// Template (id 0) is never a routing target: a zeroed slot ends the list.
constexpr uint8_t kNoTarget = kPopupIdTemplate;

struct sRouteTarget {
    uint8_t id;
    bool queuedOnly; // only when the popup is queued
};

// One routing rule. The target list ends at the first kNoTarget or after four entries, so a row
// that uses all four needs no end mark. The result is returned whether or not a queued-only target
// was there to hear the message.
struct sRouteRow {
    int16_t type;
    int16_t subtype; // kAnySubtype for every subtype
    uint32_t result;
    sRouteTarget targets[4];
    // Replaces the targets and the result when set.
    uint32_t (*special)(int16_t type, int16_t subtype, const void *payload);
};

uint32_t prv_pairing_code(int16_t type, int16_t subtype, const void *payload) {
    // Set here so that the paired or unpaired message that follows is let through by
    // prv_pairing_status.
    Ovgui_Popups_SetPairingStarted();
    prv_notice(kPopupIdPairing, type, subtype, payload);
    return kOvMsgConsumed;
}

// Paired or unpaired reaches "confirm" only after a pairing code was shown, once.
uint32_t prv_pairing_status(int16_t type, int16_t subtype, const void *payload) {
    if (!Ovgui_Popups_TakePairingStarted()) return kOvMsgNotConsumed;
    prv_notice(kPopupIdConfirm, type, subtype, payload);
    return kOvMsgConsumed;
}

// Music takes headset connection changes while its controls are active; otherwise they are shown
// as a confirmation.
uint32_t prv_audio_connection(int16_t type, int16_t subtype, const void *payload) {
    prv_notice(Ovgui_Popups_IsMusicControlsActive() ? kPopupIdMusic : kPopupIdConfirm, type,
               subtype, payload);
    return kOvMsgConsumed;
}

// The simulated wallet offers no implicit payment: only an open wallet hears the reader.
uint32_t prv_wallet_reader(int16_t type, int16_t subtype, const void *payload) {
    if (!Ovgui_Popups_IsPopupQueued(kPopupIdPayment)) return kOvMsgNotConsumed;
    prv_notice(kPopupIdPayment, type, subtype, payload);
    return kOvMsgConsumed;
}

// A wallet command finished: the PIN check goes to the keypad, a card activation to the wallet.
uint32_t prv_wallet_command(int16_t type, int16_t subtype, const void *payload) {
    // The command is the first two bytes of the payload, copied out so that alignment does not
    // matter. A null payload leaves 0, which matches neither command and is not consumed.
    uint16_t command = 0;
    if (payload) memcpy(&command, payload, sizeof command);
    if (command == 16)
        prv_notice(kPopupIdPinPad, type, subtype, payload);
    else if (command == 32)
        prv_notice(kPopupIdPayment, type, subtype, payload);
    else
        return kOvMsgNotConsumed;
    return kOvMsgConsumed;
}

// A new card: the mode-button choice, unless the button already opens the wallet.
uint32_t prv_wallet_new_card(int16_t type, int16_t subtype, const void *payload) {
    // In GetShortcut the value 2 opens the wallet, but the assistant flag overrides it, so with
    // the flag set the choice is offered even then. The message is consumed in both cases.
    if (Ovgui_Popups_IsVoiceAssistantOnModeHold() ||
        OvSystemSettings_Get_Primitive((OvSystemSettingId)38) != 2)
        Ovgui_Popupmgr_SendNotice(Ovgui_Popups_GetShortcut(9), (uint32_t)type, (uint16_t)subtype,
                                  (uintptr_t)payload);
    return kOvMsgConsumed;
}

// Window messages: the always-on display entered or left.
uint32_t prv_window_message(int16_t type, int16_t subtype, const void *payload) {
    uint32_t kind = 0;
    if (payload) memcpy(&kind, payload, sizeof kind);
    // Kind 20 is sent even when the clock is not queued, so that it can come up; kind 21 concerns
    // only a clock that is already there. A null payload counts as kind 0 and is not consumed.
    if (kind == 20)
        prv_notice(kPopupIdAodClock, type, subtype, payload);
    else if (kind == 21)
        prv_notice_if_queued(kPopupIdAodClock, type, subtype, payload);
    else
        return kOvMsgNotConsumed;
    return kOvMsgConsumed;
}

// A show event goes to the popup its record names, with its record reference.
uint32_t prv_show_event(int16_t type, int16_t subtype, const void *payload) {
    const sOvSwbRouterMsg *message = (const sOvSwbRouterMsg *)payload;
    if (!message) return kOvMsgConsumed;
    const PopupDescriptor *popup = Ovgui_Popups_ResolveShowEvent(message);
    // The event's record reference travels with the notice, so the popup that receives it becomes
    // responsible for it. When a show event resolves to no popup, ResolveShowEvent has already
    // released the reference, and nothing is left to do here.
    if (popup && !popup->noticeAction) {
        // A kind that cannot take the record yet: its reference goes back.
        OV_LOGW("Popups: \"%s\" does not take switchboard records", popup->name);
        RefCount_Release(message->record_id, kOwner);
    } else if (popup) {
        Ovgui_Popupmgr_SendNotice(popup, (uint32_t)type, (uint16_t)subtype, (uintptr_t)message);
    }
    return kOvMsgConsumed;
}

// Only record popups that are queued hear of deletions, since the others have nothing on show to
// update.
uint32_t prv_records_deleted(int16_t, int16_t subtype, const void *payload) {
    if (payload)
        Ovgui_Popups_SendSwitchboardMessage(subtype, (const sOvSwbRouterMsg *)payload, true);
    return kOvMsgConsumed;
}

uint32_t prv_debug_command(int16_t, int16_t, const void *payload) {
    Ovgui_Popups_HandleDebugCommand(payload);
    return kOvMsgConsumed;
}

#define OV_TO(id)                                                                                  \
    { id, false }
#define OV_IF_QUEUED(id)                                                                           \
    { id, true }
// Ends a target list, and also fills the list of a row whose function decides everything.
#define OV_NONE                                                                                    \
    { kNoTarget, false }

// The wallet's PIN, lock and secure-element events reach the wallet popups that are up.
#define OV_WALLET_STATE(subtype)                                                                   \
    {                                                                                              \
        kov_msg_payments, subtype, kOvMsgConsumed,                                                 \
            {OV_IF_QUEUED(kPopupIdPayment), OV_IF_QUEUED(kPopupIdBlocked),                         \
             OV_IF_QUEUED(kPopupIdImplicitPayment), OV_IF_QUEUED(kPopupIdPinPad)},                 \
            nullptr                                                                                \
    }

// The first matching row wins, so rows for single subtypes must stand above the kAnySubtype row of
// their type. For example, headset subtype 17 reaches the music popup, while subtype 5 has no row
// of its own, falls through to the general one and is left to the host. A new subtype row placed
// below the general one would never be reached.
const sRouteRow kRoutes[] = {
    {kov_msg_bt_headset, 0, kOvMsgConsumed, {OV_NONE}, prv_pairing_code},
    {kov_msg_bt_headset, 1, kOvMsgConsumed, {OV_TO(kPopupIdPairing), OV_NONE}, nullptr},
    {kov_msg_bt_headset, 2, kOvMsgConsumed, {OV_NONE}, prv_pairing_status},
    {kov_msg_bt_headset, 3, kOvMsgConsumed, {OV_NONE}, prv_pairing_status},
    {kov_msg_bt_headset, 4, kOvMsgConsumed, {OV_NONE}, prv_audio_connection},
    {kov_msg_bt_headset, 6, kOvMsgConsumed, {OV_NONE}, prv_audio_connection},
    {kov_msg_bt_headset, 17, kOvMsgConsumed, {OV_TO(kPopupIdMusic), OV_NONE}, nullptr},
    {kov_msg_bt_headset, 18, kOvMsgConsumed, {OV_TO(kPopupIdMusic), OV_NONE}, nullptr},
    {kov_msg_bt_headset, kAnySubtype, kOvMsgNotConsumed, {OV_NONE}, nullptr},
    {kov_msg_hrm, 132, kOvMsgConsumed, {OV_IF_QUEUED(kPopupIdCalibrate), OV_NONE}, nullptr},
    {kov_msg_hrm, kAnySubtype, kOvMsgNotConsumed, {OV_NONE}, nullptr},
    {kov_msg_goal_met, kAnySubtype, kOvMsgConsumed, {OV_TO(kPopupIdGoals), OV_NONE}, nullptr},
    {kov_msg_music,
     kOvMusicEventSubtypeTransferEnded,
     kOvMsgConsumed,
     {OV_TO(kPopupIdConfirm), OV_NONE},
     nullptr},
    {kov_msg_music, kAnySubtype, kOvMsgConsumed, {OV_TO(kPopupIdMusic), OV_NONE}, nullptr},
    {kov_msg_alarm_mgr, 1, kOvMsgConsumed, {OV_TO(kPopupIdExpired), OV_NONE}, nullptr},
    {kov_msg_alarm_mgr, 2, kOvMsgConsumed, {OV_TO(kPopupIdExpired), OV_NONE}, nullptr},
    {kov_msg_alarm_mgr,
     0,
     kOvMsgConsumed,
     {OV_IF_QUEUED(kPopupIdVoiceAssistant), OV_IF_QUEUED(kPopupIdExpired), OV_NONE},
     nullptr},
    {kov_msg_alarm_mgr, kAnySubtype, kOvMsgNotConsumed, {OV_NONE}, nullptr},
    {kov_msg_payments, 1, kOvMsgConsumed, {OV_NONE}, prv_wallet_reader},
    {kov_msg_payments, 2, kOvMsgConsumed, {OV_IF_QUEUED(kPopupIdPayment), OV_NONE}, nullptr},
    {kov_msg_payments,
     3,
     kOvMsgConsumed,
     {OV_TO(kPopupIdConfirm), OV_IF_QUEUED(kPopupIdPayment), OV_NONE},
     nullptr},
    {kov_msg_payments,
     13,
     kOvMsgConsumed,
     {OV_TO(kPopupIdConfirm), OV_IF_QUEUED(kPopupIdPayment), OV_NONE},
     nullptr},
    OV_WALLET_STATE(4),
    OV_WALLET_STATE(7),
    OV_WALLET_STATE(8),
    OV_WALLET_STATE(9),
    OV_WALLET_STATE(10),
    OV_WALLET_STATE(11),
    {kov_msg_payments, 12, kOvMsgConsumed, {OV_NONE}, prv_wallet_command},
    {kov_msg_payments, 14, kOvMsgConsumed, {OV_NONE}, prv_wallet_new_card},
    {kov_msg_payments, kAnySubtype, kOvMsgNotConsumed, {OV_NONE}, nullptr},
    {48, kAnySubtype, kOvMsgConsumed, {OV_TO(kPopupIdRtm), OV_NONE}, nullptr},
    // The assistant hears of every do-not-disturb change, shown or not; the host handles the
    // setting as well.
    {kov_msg_setting_changed,
     kAnySubtype,
     kOvMsgNotConsumed,
     {OV_TO(kPopupIdVoiceAssistant), OV_IF_QUEUED(kPopupIdAodClock),
      OV_IF_QUEUED(kPopupIdNotifCenter), OV_NONE},
     nullptr},
    {63, kAnySubtype, kOvMsgConsumed, {OV_TO(kPopupIdFwup), OV_NONE}, nullptr},
    {kov_msg_autodetect, 4, kOvMsgConsumed, {OV_TO(kPopupIdRunDetect), OV_NONE}, nullptr},
    {kov_msg_autodetect, 16, kOvMsgConsumed, {OV_TO(kPopupIdRunDetect), OV_NONE}, nullptr},
    {kov_msg_autodetect, kAnySubtype, kOvMsgNotConsumed, {OV_NONE}, nullptr},
    {kov_msg_wm, kAnySubtype, kOvMsgConsumed, {OV_NONE}, prv_window_message},
    {kov_msg_switchboard_endpoint, kOvSwbRouterMsgEvent, kOvMsgConsumed, {OV_NONE}, prv_show_event},
    {kov_msg_switchboard_endpoint,
     kOvSwbRouterMsgRecordsDeleted,
     kOvMsgConsumed,
     {OV_NONE},
     prv_records_deleted},
    {kov_msg_switchboard_endpoint, kAnySubtype, kOvMsgConsumed, {OV_NONE}, nullptr},
    {kov_msg_view_debug, kPopupDebugSubtype, kOvMsgConsumed, {OV_NONE}, prv_debug_command},
    {kov_msg_view_debug, kAnySubtype, kOvMsgNotConsumed, {OV_NONE}, nullptr},
    {kov_msg_dictation, kAnySubtype, kOvMsgConsumed, {OV_TO(kPopupIdDictation), OV_NONE}, nullptr},
    {kov_msg_voice_assistant,
     0,
     kOvMsgConsumed,
     {OV_IF_QUEUED(kPopupIdVoiceAssistant), OV_NONE},
     nullptr},
    {kov_msg_voice_assistant,
     2,
     kOvMsgConsumed,
     {OV_IF_QUEUED(kPopupIdVoiceAssistant), OV_NONE},
     nullptr},
    {kov_msg_voice_assistant, 1, kOvMsgConsumed, {OV_TO(kPopupIdVoiceAssistant), OV_NONE}, nullptr},
    {kov_msg_voice_assistant, kAnySubtype, kOvMsgNotConsumed, {OV_NONE}, nullptr},
};

#undef OV_WALLET_STATE
#undef OV_NONE
#undef OV_IF_QUEUED
#undef OV_TO

} // namespace

// Finds the popup for a show event, whose context field holds the section id. On success the
// event's record reference stays with the caller; when a show event cannot be resolved it is
// released here, and the caller must not release it again.
const PopupDescriptor *Ovgui_Popups_ResolveShowEvent(const sOvSwbRouterMsg *event) {
    OV_ASSERT_FATAL(event != nullptr);
    if (event->event_id != SWBID_EVENT_POPUP_SHOW) return nullptr;
    const PopupDescriptor *popup = prv_resolve(event->record_id, event->context);
    if (!popup) {
        OV_LOGE("%s: No popup found that handles event: %u, record_id: 0x%08x.",
                "prv_process_popup_show_event", event->event_id, event->record_id);
        // Record id 0 means the event named no record, so there is no reference to give back.
        if (event->record_id) RefCount_Release(event->record_id, kOwner);
    }
    return popup;
}

// Passes one message to the five popups that show records, either to all of them or only to those
// queued. Each gets the same pointer, so none of them may treat the message as its own.
void Ovgui_Popups_SendSwitchboardMessage(int16_t subtype, const sOvSwbRouterMsg *message,
                                         bool queued_only) {
    static const uint8_t kRecordPopups[] = {kPopupIdNotifCenter, kPopupIdNotifSingle,
                                            kPopupIdAlertSingle, kPopupIdCall,
                                            kPopupIdNotifReplyError};
    for (uint8_t id : kRecordPopups) {
        if (queued_only && !Ovgui_Popups_IsPopupQueued(id)) continue;
        prv_notice(id, kov_msg_switchboard_endpoint, subtype, message);
    }
}

// Walks the popup expression sections and returns the first record that resolves to the wanted
// popup, with a reference the caller must release. Results are 0 for a match, 1 for a null
// argument, 3 when the search cannot start and kov_not_found otherwise. Inspecting a record runs
// the full resolve, so it can use up the opened mark.
uint32_t Ovgui_Popups_FindRecordForPopup(const PopupDescriptor *descriptor,
                                         sOvSwbRouterMsg *out_message) {
    if (!descriptor || !out_message) return 1;
    OvSwitchboardSectionIterator iterator = {};
    eOvStatus status =
        Ov_Switchboard_DataAccess_SectionIteratorInit(&iterator, 0, 0, kSwbSectionPopupExpression);
    if (status != kov_ok) {
        OV_LOGE("Error creating section iterator, err:%u", (unsigned)status);
        return 3;
    }
    out_message->event_id = SWBID_EVENT_POPUP_SHOW;
    uint32_t section = 0, record = 0;
    while ((status = Ov_Switchboard_DataAccess_SectionIteratorNext(&iterator, &section, &record)) ==
           kov_ok) {
        OV_LOGD("Inspecting record %u", record);
        // Descriptors are compared by address, so the argument must come from the registry, for
        // example from GetPopupById.
        if (prv_resolve(record, section) != descriptor) continue;
        OV_LOGD("Found record %u:%u for popup [%s]", record, section, descriptor->name);
        Ov_Switchboard_DataAccess_SectionIteratorEnd(&iterator);
        // The reference taken while resolving has been released by now, so the record needs a new
        // one before it is handed out. If that fails, the record is reported as not found.
        if (RefCount_Take(record, kOwner) != kov_ok) {
            OV_LOGE("Failed to locate a record with a PopupExpression of the specified type, "
                    "err=%u",
                    (unsigned)kov_not_found);
            return kov_not_found;
        }
        out_message->record_id = record;
        out_message->context = section;
        return 0;
    }
    // The loop is left on any status other than kov_ok, so running out of sections arrives here
    // just as a real failure does.
    OV_LOGE("iteration failed, err=%u", (unsigned)status);
    Ov_Switchboard_DataAccess_SectionIteratorEnd(&iterator);
    OV_LOGE("Failed to locate a record with a PopupExpression of the specified type, err=%u",
            (unsigned)kov_not_found);
    return kov_not_found;
}

// Keeps the manager's two power flags in step with the charger and asks for a popup when something
// changed. States 1 and 2 count as connected and 3 as low voltage. Going from 0 to 1 sets power
// good and requests the battery popup; a second 1 does nothing unless forced; going from 2 to 3
// changes both flags and requests the charger fault popup.
void Ovgui_Popups_HandleChargerState(uint32_t state, bool force) {
    bool connected = state == 1 || state == 2;
    bool changed = false;
    // The flags are brought up to date before the developer session check, so they stay right even
    // while the popups are held back.
    if (connected != Ovgui_Popupmgr_IsPowerGood()) {
        Ovgui_Popupmgr_SetPowerGood(connected ? 1 : 0);
        Ov_ServiceDisplay_Poke();
        changed = true;
    }
    if ((state == 3) != Ovgui_Popupmgr_IsVoltageLow()) {
        Ovgui_Popupmgr_SetVoltageLow(state == 3 ? 1 : 0);
        Ov_ServiceDisplay_Poke();
        changed = true;
    }
    // No charger popups during a developer session.
    if (Ovpub_DeveloperBridge_IsInitialized()) return;
    if (state != 0) {
        // A repeated state is announced only on request, which is what force is for.
        if (!changed && !force) return;
        PopupRequest request = {};
        request.priority = 255;
        // A plain number passed in the pointer argument, not an address: 1 for a real change and 0
        // for a forced repeat, so the popup can tell them apart.
        request.data = changed ? 1 : 0;
        Ovgui_Popups_RequestPopup(nullptr, state >= 3 ? kPopupIdChargerFault : kPopupIdBattery, 0,
                                  255, (void *)request.data);
        return;
    }
    // Unplugged: the simulated music service reports its paused notice silenced, so no
    // "MusicDownloadPaused" comes up from here.
}

// Finds the first row for the message and either hands it over to the row's function or notifies
// the listed popups in order. The result tells the host whether it still has to handle the message
// itself; a type without a row is not consumed.
uint32_t Ovgui_Popups_RouteSystemMessage(int16_t type, int16_t subtype, const void *payload) {
    for (const sRouteRow &row : kRoutes) {
        if (row.type != type || (row.subtype != kAnySubtype && row.subtype != subtype)) continue;
        if (row.special) return row.special(type, subtype, payload);
        for (const sRouteTarget &target : row.targets) {
            // Slots that a row leaves out are zero, the same value as kNoTarget, so the list stops
            // there.
            if (target.id == kNoTarget) break;
            if (target.queuedOnly)
                prv_notice_if_queued(target.id, type, subtype, payload);
            else
                prv_notice(target.id, type, subtype, payload);
        }
        return row.result;
    }
    return kOvMsgNotConsumed;
}
