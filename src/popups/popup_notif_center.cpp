// The notification centre: a toast that comes up by itself with the newest notification, and
// the list of every notification that the user opens.
#include "popups/popup_notif_center.h"

#include <cstring>

#include "ov_switchboard.pb.h"
#include "popups/ovgui_popups_product.h"
#include "popups/ovgui_popups_switchboard.h"
#include "popups/popup_notif_center_list.h"
#include "popups/popup_notif_common.h"
#include "services/ov_service_display.h"
#include "services/ov_switchboard_dataaccess.h"
#include "services/ov_switchboard_record.h"
#include "services/ov_switchboard_recordstore.h"
#include "sysapps/widgets/system_widgets.h"
#include "sysapps/widgets/tile_list_widget.h"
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
constexpr uint32_t kModeUserList = 5;
constexpr uint32_t kModeWithData = 0x8;
constexpr uint32_t kListChanged = 0x4000;
constexpr uint32_t kOpenListNow = 0x80000;
// Where the toast goes while the list shows.
constexpr int32_t kOffScreen = 300;
// Keys that scroll the open list to its newest end and to its top.
constexpr intptr_t kKeyListEnd = 4030;
constexpr intptr_t kKeyListTop = 4031;
// The list scrolls at once, without sound.
constexpr int32_t kAtOnce = 3;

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
    int32_t toast = gravuFindElement(view, 0, 4, "toast");
    if (!ok || !toast || PopupNotifPopulate(view, toast, common) != 0) {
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

bool prv_list_mode(const sOvNotifCenterData *data) {
    return data->ncFlags & kNcListMode;
}

// The list face: the toast steps aside (below the screen, where it takes no touches), the tray
// comes down with the list at its newest end, and the list stays while the user looks at it.
void prv_open_list(svgml *view, PopupContext *context, sOvNotifCenterData *data) {
    int32_t toast = gravuFindElement(view, 0, 4, "toast");
    if (toast) {
        gravuAnimateWidget(view, toast, kEvDisable, kAtOnce);
        gravuSetPosition(view, toast, 0, kOffScreen);
    }
    if (data->listElement)
        gravuSetWidgetValue(view, data->listElement, (int32_t)NotifCenter_ListCount() + 1, kAtOnce);
    if (NotifCenter_ListCount() == 0)
        data->ncFlags |= kNcEmpty;
    else
        data->ncFlags &= ~kNcEmpty;
    if (data->trayElement) gravuSetWidgetState(view, data->trayElement, kEvSelect, 0);
    Ovgui_Popupmgr_SetDismissTimeout(context, 0);
}

// The toast becomes the list the user asked for.
void prv_toast_to_list(sOvNotifCenterData *data) {
    data->ncFlags = (data->ncFlags & ~kModeMask) | kNcListMode;
}

// A record was deleted or added while the list is open: rebuild it at the next signal.
uint32_t prv_list_changed(sOvNotifCenterData *data) {
    data->ncFlags |= kListChanged;
    return kPopupActionSignal;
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
    case kPopupNoticeShortcut:
        return kPopupActionDefault;
    case kPopupNoticeShortcut | kPopupNoticeQueued: {
        // The shortcut while the toast shows opens the list in its place.
        sOvNotifCenterData *d = prv_data(context);
        if (prv_list_mode(d)) return 0;
        prv_toast_to_list(d);
        d->ncFlags |= kOpenListNow;
        return kPopupActionSignal;
    }
    case kPopupNoticeInserted | kPopupNoticeShortcut:
    case kPopupNoticeShowById:
        // Opened by the user: the list of every notification.
        prv_data(context)->ncFlags |= kModeUserList | (data ? kModeWithData : 0);
        return kPopupActionDefault;
    case kPopupNoticeSend | kPopupNoticeQueued: {
        sOvNotifCenterData *d = prv_data(context);
        if (show_event && prv_list_mode(d)) {
            // A new notification while the list is open: it joins the list.
            RefCount_Release(message->record_id, kOwner);
            return prv_list_changed(d);
        }
        if (show_event) return prv_take_event(context, message);
        if (type == (uint32_t)kSwbMessageClass && sub_kind == kOvSwbRouterMsgRecordsDeleted &&
            message) {
            if (Ov_PopupSwitchboardCommon_CheckIfDeleted(&d->tie, message) == 5) {
                Ov_PopupSwitchboardCommon_Dismissed(&d->tie);
                if (!prv_list_mode(d)) return kPopupActionDiscard;
            }
            if (prv_list_mode(d) &&
                (message->record_id == 0 || NotifCenter_ListHasRecord(message->record_id)))
                return prv_list_changed(d);
            return 0;
        }
        return type == 60 ? 0u : (uint32_t)kPopupActionDefault;
    }
    case kPopupNoticeDiscard:
        if (context) prv_data(context)->ncFlags |= kNcDiscarding;
        if (context && prv_data(context)->tie.state != kPopupTieIdle)
            Ov_PopupSwitchboardCommon_Dismissed(&prv_data(context)->tie);
        return kPopupActionDefault;
    default:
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
    const char *name = element ? gravuGetElementName(view, element) : nullptr;
    if (event == kEvSetSize) return 0;
    if (event == kEvSignal && (a1 == kPopupSignalLoaded || a1 == kPopupSignalLoadedFirst)) {
        if (SetupViewData(view, data, context) != 0) return 0;
        NotifCenter_RefreshList(view, data, context);
        if (!prv_list_mode(data) && !(data->ncFlags & kContentShown) &&
            data->tie.state != kPopupTieIdle) {
            Ov_PopupSwitchboardCommon_Shown(&data->tie, context);
            data->ncFlags |= kContentShown;
            prv_populate(view, context, data);
        }
    } else if (event == kEvReload && a3 == 2 && !prv_list_mode(data) &&
               !(data->ncFlags & kContentShown) && data->tie.state == kPopupTieInitialised &&
               data->trayElement) {
        // A newer notification took the toast: show it in place of the last one.
        Ov_PopupSwitchboardCommon_Shown(&data->tie, context);
        data->ncFlags |= kContentShown;
        prv_populate(view, context, data);
        NotifCenter_RefreshList(view, data, context);
    } else if (event == kEvSignal && a1 == kPopupSignalActivated && prv_list_mode(data)) {
        prv_open_list(view, context, data);
    } else if (event == kEvSignal && a1 == kPopupSignalTimer && (data->ncFlags & kOpenListNow)) {
        data->ncFlags &= ~kOpenListNow;
        prv_open_list(view, context, data);
        return 0;
    } else if (name && strcmp(name, "open-list") == 0 && event == kEvActivate &&
               !prv_list_mode(data)) {
        // A tap on the toast takes it into the list.
        prv_toast_to_list(data);
        prv_open_list(view, context, data);
        return 0;
    } else if (event == kEvKeyPress && prv_list_mode(data) && data->listElement &&
               (a1 == kKeyListEnd || a1 == kKeyListTop)) {
        gravuSetWidgetValue(view, data->listElement,
                            a1 == kKeyListEnd ? (int32_t)NotifCenter_ListCount() + 1 : 0, 0);
        return 0;
    } else if (event == kEvSignal && a1 == kPopupSignalTimer && (data->ncFlags & kListChanged)) {
        data->ncFlags &= ~kListChanged;
        if (NotifCenter_RefreshList(view, data, context) && NotifCenter_ListCount() == 0 &&
            prv_list_mode(data))
            data->ncFlags |= kNcEmpty;
        return 0;
    } else if (name && strcmp(name, "popup") == 0 && event == kEvUnselect && prv_list_mode(data)) {
        // The user pushed the list away.
        Ovgui_Popupmgr_RequestDiscard(context);
        return 0;
    } else if (name && strcmp(name, "content") == 0 && (data->ncFlags & kNcTrayFollows)) {
        NotifCenter_TrayFollows(view, data);
    } else if (name && strcmp(name, "open-link") == 0 && event == kEvActivate &&
               prv_list_mode(data)) {
        // A tap on a tile opens its notification.
        TileListButtonEvent(view, element, context);
        return 0;
    } else if (name && strcmp(name, "push-button") == 0) {
        NC_ClearAllButtonEvent(view, element, context, event);
        return 0;
    } else if (name && strcmp(name, "common") == 0 && prv_list_mode(data)) {
        if (event == kEvClick) {
            TileListButtonEvent(view, element, context);
        } else if (event == kEvActivate) {
            TileListSwipeEvent(view, element, context, event);
            if (NotifCenter_ListCount() == 0) Ovgui_Popupmgr_RequestDiscard(context);
        } else if (event == kEvCollapse) {
            gravuAnimateWidget(view, element, kEvCollapse, 0);
        }
        return 0;
    }
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}
