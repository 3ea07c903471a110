// The notification centre's toast.
#include "popups/popup_notif_center.h"

#include <cstring>

#include "ov_switchboard.pb.h"
#include "popups/ovgui_popups_product.h"
#include "popups/ovgui_popups_switchboard.h"
#include "popups/popup_notif_common.h"
#include "services/ov_service_display.h"
#include "services/ov_switchboard_dataaccess.h"
#include "services/ov_switchboard_record.h"
#include "services/ov_switchboard_recordstore.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

constexpr uint32_t kOwner = kov_swb_owner_popup_mgr;
constexpr uint32_t kToastPriority = 5;
constexpr uint32_t kToastDismissMs = 60000;
// ncFlags: the open mode and what the toast has done.
constexpr uint32_t kModeMask = 0x3F;
constexpr uint32_t kModeToast = 3;
constexpr uint32_t kToastShown = 0x8000;
constexpr uint32_t kContentShown = 0x800000;

sOvNotifCenterData *prv_data(PopupContext *context) {
    return context ? (sOvNotifCenterData *)Ovgui_Popupmgr_GetUserData(context) : nullptr;
}

bool prv_common_section(uint32_t, pb_istream_t *field, void *arg) {
    NotificationPopupTemplate t = NotificationPopupTemplate_init_zero;
    if (!pb_decode(field, NotificationPopupTemplate_fields, &t)) return false;
    *(uint32_t *)arg = t.common_section_id;
    return true;
}

// The toast's content: the notification common section its record's template names.
void prv_populate(svgml *view, PopupContext *context, sOvNotifCenterData *data) {
    if (Ov_PopupSwitchboardCommon_TryReferenceRecord(&data->tie, context) != 0) return;
    uint32_t record_id = 0, length = 0, common = 0;
    FILE *file = nullptr;
    eOvStatus status = Ov_Switchboard_DataAccess_OpenSection(data->tie.sectionId, &record_id, &file,
                                                             &length, kOwner);
    bool ok = false;
    if (status == kov_ok) {
        pb_istream_t stream;
        Ov_Switchboard_PbIstreamFromFile(file, length, &stream);
        ok = PopupNotifCommon_VisitFields(&stream, 1u << 4, prv_common_section, &common);
        if (!ok)
            OV_LOGE("Failed to decode %u:%u [%s]", record_id, data->tie.sectionId,
                    stream.errmsg ? stream.errmsg : "(none)");
        fclose(file);
        RefCount_Release(record_id, kOwner);
    }
    RefCount_Release(data->tie.recordId, kOwner);
    if (!ok || PopupNotifPopulate(view, data->trayElement, common) != 0) {
        OV_LOGE("Error populating notification contents");
        Ovgui_Popupmgr_RequestDiscard(context);
    }
}

// The toast takes the show event's record in place of the one it showed.
uint32_t prv_take_event(PopupContext *context, const sOvSwbRouterMsg *message) {
    sOvNotifCenterData *data = prv_data(context);
    if (data->tie.state != kPopupTieIdle) Ov_PopupSwitchboardCommon_Dismissed(&data->tie);
    uint32_t status = Ov_PopupSwitchboardCommon_Initialize(&data->tie, message->context);
    RefCount_Release(message->record_id, kOwner);
    if (status != 0) return kPopupActionDiscard;
    data->ncFlags = (data->ncFlags & ~(kModeMask | kContentShown)) | kModeToast | kToastShown;
    Ov_ServiceDisplay_Poke();
    Ovgui_Popupmgr_SetDismissTimeout(context, kToastDismissMs);
    return kPopupActionRefresh;
}

bool prv_is_show_event(uint32_t type, uint16_t sub_kind, uintptr_t data) {
    return type == (uint32_t)kSwbMessageClass && sub_kind == kOvSwbRouterMsgEvent && data;
}

} // namespace

uint32_t NotifCenter_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                                  uint16_t sub_kind, uintptr_t data) {
    const sOvSwbRouterMsg *message = (const sOvSwbRouterMsg *)data;
    bool show_event = prv_is_show_event(type, sub_kind, data);
    switch (kind) {
    case kPopupNoticeSend:
        if (!show_event) return 0;
        OV_ASSERT_FATAL(message->event_id == SWBID_EVENT_POPUP_SHOW);
        if (Ovgui_Popupmgr_IsNotifSuppressed()) {
            RefCount_Release(message->record_id, kOwner);
            return 0;
        }
        return Ovgui_Popupmgr_ActionWithPriority(kPopupActionDefault, kToastPriority);
    case kPopupNoticeRefused:
        if (show_event) RefCount_Release(message->record_id, kOwner);
        return 0;
    case kPopupNoticeInserted | kPopupNoticeSend:
        if (!show_event) return kPopupActionDiscard;
        prv_take_event(context, message);
        return kPopupActionDefault;
    case kPopupNoticeSend | kPopupNoticeQueued:
        if (show_event) return prv_take_event(context, message);
        if (type == (uint32_t)kSwbMessageClass && sub_kind == kOvSwbRouterMsgRecordsDeleted &&
            message &&
            Ov_PopupSwitchboardCommon_CheckIfDeleted(&prv_data(context)->tie, message) == 5) {
            Ov_PopupSwitchboardCommon_Dismissed(&prv_data(context)->tie);
            return kPopupActionDiscard;
        }
        return type == 60 ? 0u : (uint32_t)kPopupActionDefault;
    case kPopupNoticeDiscard:
        if (context && prv_data(context)->tie.state != kPopupTieIdle)
            Ov_PopupSwitchboardCommon_Dismissed(&prv_data(context)->tie);
        return kPopupActionDefault;
    default:
        // The list face (opened by the user) is not part of this build.
        return kind < kPopupNoticeDiscard ? (uint32_t)kPopupActionDefault : 0u;
    }
}

const char *NotifCenter_GetGuiPath(PopupContext *, svgml *) {
    return "./Resources/popups/popup_notif_center.gui";
}

int NotifCenter_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                          intptr_t a1, intptr_t a2, intptr_t a3) {
    void *client = view && view->doc ? view->doc->client_data : nullptr;
    if (!Ovgui_Popupmgr_IsPopupContext(client)) return 0;
    PopupContext *context = (PopupContext *)client;
    sOvNotifCenterData *data = prv_data(context);
    if (event == kEvSignal && (a1 == kPopupSignalLoaded || a1 == kPopupSignalLoadedFirst)) {
        data->trayElement = gravuFindElement(view, 0, 4, "popup");
        if (!data->trayElement) {
            Ovgui_Popupmgr_RequestDiscard(context);
        } else if (!(data->ncFlags & kContentShown) && data->tie.state != kPopupTieIdle) {
            Ov_PopupSwitchboardCommon_Shown(&data->tie, context);
            data->ncFlags |= kContentShown;
            prv_populate(view, context, data);
        }
    }
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}
