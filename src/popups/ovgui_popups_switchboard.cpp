// System messages of the host queue routed to the popups that handle them.
#include "popups/ovgui_popups_switchboard.h"

#include <cstring>

#include "host/ov_developer_bridge.h"
#include "ov_switchboard.pb.h"
#include "popups/ovgui_popups_debug.h"
#include "popups/ovgui_popups_product.h"
#include "popups/popup_notif_common.h"
#include "services/ov_service_display.h"
#include "services/ov_switchboard_dataaccess.h"
#include "services/ov_switchboard_record.h"
#include "services/ov_switchboard_recordstore.h"
#include "services/ov_system_settings.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

constexpr uint32_t kConsumed = 8;
constexpr uint32_t kNotConsumed = 12;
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

struct sResolve {
    uint32_t recordId;
    const PopupDescriptor *popup;
};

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

void prv_alert_template(sResolve *r) {
    OvSwitchboardSectionIterator iterator = {};
    eOvStatus status = Ov_Switchboard_DataAccess_SectionIteratorInit(&iterator, r->recordId, 0,
                                                                     kSwbSectionNotificationCenter);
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
    bool opened = in_centre && Ovgui_Popups_TakeOpenedNotifRecord(r->recordId);
    r->popup = prv_popup(!in_centre || opened ? kPopupIdAlertSingle : kPopupIdNotifCenter);
}

// The template fields of a PopupExpression: the field says which popup shows the record.
bool prv_template(uint32_t tag, pb_istream_t *field, void *arg) {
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
    sResolve resolve = {record_id ? record_id : opened_record, nullptr};
    pb_istream_t stream;
    Ov_Switchboard_PbIstreamFromFile(file, length, &stream);
    // Each template handler skips its sub-message and picks a popup, so a later field overrides
    // an earlier one.
    bool ok = PopupNotifCommon_VisitFields(&stream, 1u << 4 | 1u << 5 | 1u << 6 | 1u << 8,
                                           prv_template, &resolve);
    if (!ok) {
        OV_LOGE("Failed to decode %u:%u [%s]", resolve.recordId, section_id,
                stream.errmsg ? stream.errmsg : "(none)");
        resolve.popup = nullptr;
    }
    fclose(file);
    RefCount_Release(opened_record, kOwner);
    return resolve.popup;
}

// Wallet events: the wallet popups that are up, the confirmation of a payment and the
// mode-button choice after a new card.
uint32_t prv_route_wallet(int16_t subtype, const void *payload) {
    constexpr int16_t kType = 47;
    switch (subtype) {
    case 1:
        // The simulated wallet offers no implicit payment: only an open wallet hears the reader.
        if (!Ovgui_Popups_IsPopupQueued(kPopupIdPayment)) return kNotConsumed;
        prv_notice(kPopupIdPayment, kType, subtype, payload);
        return kConsumed;
    case 2:
        prv_notice_if_queued(kPopupIdPayment, kType, subtype, payload);
        return kConsumed;
    case 3:
    case 13:
        prv_notice(kPopupIdConfirm, kType, subtype, payload);
        prv_notice_if_queued(kPopupIdPayment, kType, subtype, payload);
        return kConsumed;
    case 4:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
        prv_notice_if_queued(kPopupIdPayment, kType, subtype, payload);
        prv_notice_if_queued(kPopupIdBlocked, kType, subtype, payload);
        prv_notice_if_queued(kPopupIdImplicitPayment, kType, subtype, payload);
        prv_notice_if_queued(kPopupIdPinPad, kType, subtype, payload);
        return kConsumed;
    case 12: {
        uint16_t command = 0;
        if (payload) memcpy(&command, payload, sizeof command);
        if (command == 16)
            prv_notice(kPopupIdPinPad, kType, subtype, payload);
        else if (command == 32)
            prv_notice(kPopupIdPayment, kType, subtype, payload);
        else
            return kNotConsumed;
        return kConsumed;
    }
    case 14:
        if (Ovgui_Popups_IsVoiceAssistantOnModeHold() ||
            OvSystemSettings_Get_Primitive((OvSystemSettingId)38) != 2)
            Ovgui_Popupmgr_SendNotice(Ovgui_Popups_GetShortcut(9), kType, (uint16_t)subtype,
                                      (uintptr_t)payload);
        return kConsumed;
    default:
        return kNotConsumed;
    }
}

} // namespace

const PopupDescriptor *Ovgui_Popups_ResolveShowEvent(const sOvSwbRouterMsg *event) {
    OV_ASSERT_FATAL(event != nullptr);
    if (event->event_id != SWBID_EVENT_POPUP_SHOW) return nullptr;
    const PopupDescriptor *popup = prv_resolve(event->record_id, event->context);
    if (!popup) {
        OV_LOGE("%s: No popup found that handles event: %u, record_id: 0x%08x.",
                "prv_process_popup_show_event", event->event_id, event->record_id);
        if (event->record_id) RefCount_Release(event->record_id, kOwner);
    }
    return popup;
}

void Ovgui_Popups_SendSwitchboardMessage(int16_t subtype, const sOvSwbRouterMsg *message,
                                         bool queued_only) {
    static const uint8_t kRecordPopups[] = {kPopupIdNotifCenter, kPopupIdNotifSingle,
                                            kPopupIdAlertSingle, kPopupIdCall,
                                            kPopupIdNotifReplyError};
    for (uint8_t id : kRecordPopups) {
        if (queued_only && !Ovgui_Popups_IsPopupQueued(id)) continue;
        prv_notice(id, kSwbMessageClass, subtype, message);
    }
}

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
        if (prv_resolve(record, section) != descriptor) continue;
        OV_LOGD("Found record %u:%u for popup [%s]", record, section, descriptor->name);
        Ov_Switchboard_DataAccess_SectionIteratorEnd(&iterator);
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
    OV_LOGE("iteration failed, err=%u", (unsigned)status);
    Ov_Switchboard_DataAccess_SectionIteratorEnd(&iterator);
    OV_LOGE("Failed to locate a record with a PopupExpression of the specified type, err=%u",
            (unsigned)kov_not_found);
    return kov_not_found;
}

void Ovgui_Popups_HandleChargerState(uint32_t state, bool force) {
    bool connected = state == 1 || state == 2;
    bool changed = false;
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
        if (!changed && !force) return;
        PopupRequest request = {};
        request.priority = 255;
        request.data = changed ? 1 : 0;
        Ovgui_Popups_RequestPopup(nullptr, state >= 3 ? kPopupIdChargerFault : kPopupIdBattery, 0,
                                  255, (void *)request.data);
        return;
    }
    // Unplugged: the simulated music service reports its paused notice silenced, so no
    // "MusicDownloadPaused" comes up from here.
}

uint32_t Ovgui_Popups_RouteSystemMessage(int16_t type, int16_t subtype, const void *payload) {
    switch (type) {
    case 4:
        switch (subtype) {
        case 0:
            Ovgui_Popups_SetPairingStarted();
            prv_notice(kPopupIdPairing, type, subtype, payload);
            return kConsumed;
        case 1:
            prv_notice(kPopupIdPairing, type, subtype, payload);
            return kConsumed;
        case 2:
        case 3:
            if (!Ovgui_Popups_TakePairingStarted()) return kNotConsumed;
            prv_notice(kPopupIdConfirm, type, subtype, payload);
            return kConsumed;
        case 4:
        case 6:
            prv_notice(Ovgui_Popups_IsMusicControlsActive() ? kPopupIdMusic : kPopupIdConfirm, type,
                       subtype, payload);
            return kConsumed;
        case 17:
        case 18:
            prv_notice(kPopupIdMusic, type, subtype, payload);
            return kConsumed;
        default:
            return kNotConsumed;
        }
    case 8:
        if (subtype != 132) return kNotConsumed;
        prv_notice_if_queued(kPopupIdCalibrate, type, subtype, payload);
        return kConsumed;
    case 17:
        prv_notice(kPopupIdGoals, type, subtype, payload);
        return kConsumed;
    case 27:
        prv_notice(subtype == 64 ? kPopupIdConfirm : kPopupIdMusic, type, subtype, payload);
        return kConsumed;
    case 31:
        if (subtype == 1 || subtype == 2) {
            prv_notice(kPopupIdExpired, type, subtype, payload);
            return kConsumed;
        }
        if (subtype != 0) return kNotConsumed;
        prv_notice_if_queued(kPopupIdVoiceAssistant, type, subtype, payload);
        prv_notice_if_queued(kPopupIdExpired, type, subtype, payload);
        return kConsumed;
    case 47:
        return prv_route_wallet(subtype, payload);
    case 48:
        prv_notice(kPopupIdRtm, type, subtype, payload);
        return kConsumed;
    case 60:
        // The assistant hears of every do-not-disturb change, shown or not.
        prv_notice(kPopupIdVoiceAssistant, type, subtype, payload);
        prv_notice_if_queued(kPopupIdAodClock, type, subtype, payload);
        prv_notice_if_queued(kPopupIdNotifCenter, type, subtype, payload);
        return kNotConsumed;
    case 63:
        prv_notice(kPopupIdFwup, type, subtype, payload);
        return kConsumed;
    case 68:
        if (subtype != 4 && subtype != 16) return kNotConsumed;
        prv_notice(kPopupIdRunDetect, type, subtype, payload);
        return kConsumed;
    case 73: {
        uint32_t kind = 0;
        if (payload) memcpy(&kind, payload, sizeof kind);
        if (kind == 20)
            prv_notice(kPopupIdAodClock, type, subtype, payload);
        else if (kind == 21)
            prv_notice_if_queued(kPopupIdAodClock, type, subtype, payload);
        else
            return kNotConsumed;
        return kConsumed;
    }
    case kSwbMessageClass: {
        const sOvSwbRouterMsg *message = (const sOvSwbRouterMsg *)payload;
        if (subtype == kOvSwbRouterMsgEvent && message) {
            const PopupDescriptor *popup = Ovgui_Popups_ResolveShowEvent(message);
            if (popup && !popup->noticeAction) {
                // A kind that cannot take the record yet: its reference goes back.
                OV_LOGW("Popups: \"%s\" does not take switchboard records", popup->name);
                RefCount_Release(message->record_id, kOwner);
            } else if (popup) {
                Ovgui_Popupmgr_SendNotice(popup, (uint32_t)type, (uint16_t)subtype,
                                          (uintptr_t)message);
            }
        } else if (subtype == kOvSwbRouterMsgRecordsDeleted && message) {
            Ovgui_Popups_SendSwitchboardMessage(subtype, message, true);
        }
        return kConsumed;
    }
    case kPopupDebugType:
        if (subtype != kPopupDebugSubtype) return kNotConsumed;
        Ovgui_Popups_HandleDebugCommand(payload);
        return kConsumed;
    case 104:
        prv_notice(kPopupIdDictation, type, subtype, payload);
        return kConsumed;
    case 105:
        if (subtype == 0 || subtype == 2)
            prv_notice_if_queued(kPopupIdVoiceAssistant, type, subtype, payload);
        else if (subtype == 1)
            prv_notice(kPopupIdVoiceAssistant, type, subtype, payload);
        else
            return kNotConsumed;
        return kConsumed;
    default:
        return kNotConsumed;
    }
}
