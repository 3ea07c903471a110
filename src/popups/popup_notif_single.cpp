// The single notification and alert popups.
#include "popups/popup_notif_single.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ov_switchboard.pb.h"
#include "popups/ovgui_popups_product.h"
#include "popups/ovgui_popups_switchboard.h"
#include "popups/popup_notif_common.h"
#include "services/ov_switchboard_dataaccess.h"
#include "services/ov_switchboard_record.h"
#include "services/ov_switchboard_recordstore.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

constexpr uint32_t kOwner = kov_swb_owner_popup_mgr;
constexpr uint32_t kStateNotification = 1;
constexpr uint32_t kStateLeaving = 10;
constexpr uint32_t kTemplateNotification = 1;
constexpr uint32_t kTemplateAlert = 2;
constexpr int32_t kBackKey = 27;
constexpr uint32_t kGreyedStyle = 2;
constexpr uint32_t kGreyFill = 0xFFA0A0A0;
constexpr uint32_t kLabelSize = 241;
constexpr const char *kActionButtonPrefix = "action-button-";

const char *kNotifView = "./Resources/popups/popup_notif_single.gui";
const char *kAlertView = "./Resources/popups/popup_notif_alert.gui";

// The content load of one view: the popup's data and its view, for the decode handlers.
struct sLoad {
    sOvNotifSingleData *data;
    svgml *view;
    char label[kLabelSize];
};

sOvNotifSingleData *prv_data(PopupContext *context) {
    return context ? (sOvNotifSingleData *)Ovgui_Popupmgr_GetUserData(context) : nullptr;
}

bool prv_action_label(pb_istream_t *stream, const pb_field_t *, void **arg) {
    sLoad *load = (sLoad *)*arg;
    return PopupNotifCommon_ReadString(stream, load->label, sizeof load->label);
}

struct sActionRead {
    sLoad *load;
    bool hasMenu;
    bool greyed;
    OvSwbEventRef events;
};

// Field 1 (a primary action) or 2 (a secondary one with reply options) of an action.
bool prv_action_part(uint32_t tag, pb_istream_t *field, void *arg) {
    sActionRead *read = (sActionRead *)arg;
    if (tag == 2) {
        ActionMenu menu = ActionMenu_init_zero;
        menu.label.funcs.decode = prv_action_label;
        menu.label.arg = read->load;
        read->hasMenu = true;
        return pb_decode(field, ActionMenu_fields, &menu);
    }
    // A primary action's events are read again from its body when it is chosen.
    Ov_Switchboard_EventRefFromStream(field, ActionButton_events_tag, &read->events);
    ActionButton button = ActionButton_init_zero;
    button.label.funcs.decode = prv_action_label;
    button.label.arg = read->load;
    if (!pb_decode(field, ActionButton_fields, &button)) return false;
    read->greyed = button.has_style && button.style == kGreyedStyle;
    return true;
}

// One action of a template: its label into "action-<n>", which is enabled.
bool prv_action(pb_istream_t *stream, const pb_field_t *, void **arg) {
    sLoad *load = (sLoad *)*arg;
    sOvNotifSingleData *data = load->data;
    if (data->actionCount >= kNotifMaxActions) {
        OV_LOGE("Already reached max actions, skipping an Action message");
        return pb_read(stream, nullptr, stream->bytes_left);
    }
    load->label[0] = 0;
    sActionRead read = {load, false, false, {}};
    if (!PopupNotifCommon_VisitFields(stream, 1u << 1 | 1u << 2, prv_action_part, &read))
        return false;
    bool has_menu = read.hasMenu, greyed = read.greyed;
    OvSwbEventRef events = read.events;
    uint8_t index = data->actionCount++;
    data->actionEvents[index] = events;
    data->actionHasOptions[index] = has_menu ? 1 : 0;
    char name[24];
    snprintf(name, sizeof name, "%s%d", "action-", (int)index);
    int32_t element = gravuFindElement(load->view, data->popupElement, 4, name);
    if (!element) {
        OV_LOGE("%s:%u:  did not find widget %s", "nanopb_decode_popup_action_primary", 473u, name);
        return true;
    }
    if (PopupNotifCommon_FitText(load->view, element, sizeof load->label, load->label, 0x60) != 0) {
        OV_LOGE("Failed to set action button text");
        return false;
    }
    if (gravuAnimateWidget(load->view, element, kEvEnable, 0) != 0) {
        OV_LOGE("Failed to enable button");
        return false;
    }
    if (greyed && gravuSetViewportFill(load->view, element, kGreyFill) != 0)
        OV_LOGE("%s:%u:  set color failed", "nanopb_decode_popup_action_primary", 503u);
    return true;
}

bool prv_notification_template(pb_istream_t *stream, sLoad *load) {
    NotificationPopupTemplate t = NotificationPopupTemplate_init_zero;
    t.actions.funcs.decode = prv_action;
    t.actions.arg = load;
    if (!pb_decode(stream, NotificationPopupTemplate_fields, &t)) return false;
    load->data->commonSectionId = t.common_section_id;
    load->data->templateKind = kTemplateNotification;
    return true;
}

bool prv_alert_template(pb_istream_t *stream, sLoad *load) {
    CenterPopupTemplate t = CenterPopupTemplate_init_zero;
    if (!pb_decode(stream, CenterPopupTemplate_fields, &t)) return false;
    load->data->alertSectionId = t.section_id;
    load->data->templateKind = kTemplateAlert;
    uint32_t status =
        PopupAlertPopulate(load->view, load->data->popupElement, t.section_id, prv_action, load);
    if (status != 0)
        OV_LOGE("%s:%u:  Error populating alert, err: %u", "nanopb_decode_trigger", 813u, status);
    return status == 0;
}

bool prv_template(uint32_t tag, pb_istream_t *field, void *arg) {
    return tag == 4 ? prv_notification_template(field, (sLoad *)arg)
                    : prv_alert_template(field, (sLoad *)arg);
}

// Reads the record's template and fills the view; a failure discards the popup.
void prv_load_data_model(svgml *view, PopupContext *context, sOvNotifSingleData *data) {
    if (Ov_PopupSwitchboardCommon_TryReferenceRecord(&data->tie, context) != 0) return;
    uint32_t record_id = 0, length = 0;
    FILE *file = nullptr;
    uint32_t error = Ov_Switchboard_DataAccess_OpenSection(data->tie.sectionId, &record_id, &file,
                                                           &length, kOwner);
    sLoad *load = (sLoad *)calloc(1, sizeof(sLoad));
    if (error == kov_ok && load) {
        load->data = data;
        load->view = view;
        data->actionCount = 0;
        memset(data->actionEvents, 0, sizeof data->actionEvents);
        data->templateKind = 0;
        pb_istream_t stream;
        Ov_Switchboard_PbIstreamFromFile(file, length, &stream);
        // Only the template this kind shows is decoded; the others are skipped.
        bool ok = PopupNotifCommon_VisitFields(&stream, 1u << 4 | 1u << 8, prv_template, load);
        if (!ok) {
            OV_LOGE("Failed to decode %u:%u [%s]", record_id, data->tie.sectionId,
                    stream.errmsg ? stream.errmsg : "(none)");
            error = 4;
        } else if (data->templateKind == 0) {
            OV_LOGE("Did not find a notification_template in this popup expression");
            error = 14;
        }
        fclose(file);
        RefCount_Release(record_id, kOwner);
    } else if (error == kov_ok) {
        fclose(file);
        RefCount_Release(record_id, kOwner);
        error = kov_no_mem;
    }
    free(load);
    RefCount_Release(data->tie.recordId, kOwner);
    if (error != kov_ok) {
        OV_LOGE("Error parsing notification popup expression, err:%u", error);
        OV_LOGE("Error populating notification contents");
        Ovgui_Popupmgr_RequestDiscard(context);
        return;
    }
    if (data->templateKind == kTemplateNotification && data->viewState == kStateNotification) {
        uint32_t status = PopupNotifPopulate(view, data->popupElement, data->commonSectionId);
        if (status != 0) {
            OV_LOGE("%s:%u:  Error parsing notification common expression, err:%u",
                    "populateNotification", 897u, status);
            OV_LOGE("Error populating notification contents");
            Ovgui_Popupmgr_RequestDiscard(context);
        }
    }
}

// The popup takes the show event's record: its tie holds a reference of its own.
uint32_t prv_take_record(PopupContext *context, const sOvSwbRouterMsg *message) {
    sOvNotifSingleData *data = prv_data(context);
    uint32_t status = Ov_PopupSwitchboardCommon_Initialize(&data->tie, message->context);
    RefCount_Release(message->record_id, kOwner);
    if (status != 0) return kPopupActionDiscard;
    data->viewState = kStateNotification;
    return kPopupActionDefault;
}

void prv_dispatch_action(PopupContext *context, sOvNotifSingleData *data, uint32_t n) {
    OV_ASSERT_FATAL(n < kNotifMaxActions);
    if (data->actionDispatched || n >= data->actionCount) return;
    if (data->actionHasOptions[n]) return; // reply options come with the reply views
    if (Ov_PopupSwitchboardCommon_TryReferenceRecord(&data->tie, context) != 0) {
        OV_LOGE("Failed to obtain record reference, err:%u", 5u);
        return;
    }
    eOvStatus status = Ov_Switchboard_DispatchEvents(data->tie.recordId, &data->actionEvents[n]);
    if (status != kov_ok) OV_LOGE("Failed to dispatch action event, err:%u", (unsigned)status);
    RefCount_Release(data->tie.recordId, kOwner);
    data->actionDispatched = 1;
    Ovgui_Popupmgr_RequestDiscard(context);
}

} // namespace

uint32_t NotifSingle_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                                  uint16_t sub_kind, uintptr_t data) {
    const sOvSwbRouterMsg *message = (const sOvSwbRouterMsg *)data;
    bool show_event = type == (uint32_t)kSwbMessageClass && sub_kind == kOvSwbRouterMsgEvent;
    switch (kind) {
    case kPopupNoticeShortcut:
    case kPopupNoticeShortcut | kPopupNoticeQueued:
    case kPopupNoticeInserted | kPopupNoticeShortcut:
        OV_LOGE("Notification popup not shortcut-enabled");
        OV_ASSERT_FATAL(false);
        return 0;
    case kPopupNoticeSend:
        return show_event && message ? (uint32_t)kPopupActionShow : 0u;
    case kPopupNoticeRefused:
        if (show_event && message) RefCount_Release(message->record_id, kOwner);
        return 0;
    case kPopupNoticeInserted | kPopupNoticeSend:
        if (!show_event || !message) return kPopupActionDiscard;
        return prv_take_record(context, message);
    case kPopupNoticeShowById: {
        sOvSwbRouterMsg found = {};
        if (Ovgui_Popups_FindRecordForPopup(Ovgui_Popupmgr_GetPopupDescriptor(context), &found))
            return kPopupActionDiscard;
        return prv_take_record(context, &found);
    }
    case kPopupNoticeSend | kPopupNoticeQueued:
        if (type != (uint32_t)kSwbMessageClass || !message) return kPopupActionDefault;
        if (sub_kind == kOvSwbRouterMsgEvent) {
            // Already showing a record: the new event's reference goes back.
            RefCount_Release(message->record_id, kOwner);
            return kPopupActionDefault;
        }
        if (sub_kind == kOvSwbRouterMsgRecordsDeleted &&
            Ov_PopupSwitchboardCommon_CheckIfDeleted(&prv_data(context)->tie, message) == 5)
            return kPopupActionDiscard;
        return kPopupActionDefault;
    case kPopupNoticeDiscard:
        if (context) Ov_PopupSwitchboardCommon_Dismissed(&prv_data(context)->tie);
        return kPopupActionDefault;
    default:
        return kPopupActionDefault;
    }
}

const char *NotifSingle_GetGuiPath(PopupContext *, svgml *) {
    return kNotifView;
}

const char *AlertSingle_GetGuiPath(PopupContext *, svgml *) {
    return kAlertView;
}

int NotifSingle_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                          intptr_t a1, intptr_t a2, intptr_t a3) {
    void *client = view && view->doc ? view->doc->client_data : nullptr;
    if (!Ovgui_Popupmgr_IsPopupContext(client)) {
        OV_LOGE("%s:%u:  invalid context", "Callback", 2253u);
        return 0;
    }
    PopupContext *context = (PopupContext *)client;
    sOvNotifSingleData *data = prv_data(context);
    if (!data) {
        OV_LOGE("%s:%u:  invalid data", "Callback", 2261u);
        return 0;
    }
    const char *name = element ? gravuGetElementName(view, element) : nullptr;
    if (event == kEvSignal && (a1 == kPopupSignalLoaded || a1 == kPopupSignalLoadedFirst)) {
        // A "popup" without a widget class gets no load event of its own: look it up.
        if (!data->popupElement) data->popupElement = gravuFindElement(view, 0, 4, "popup");
        if (!data->popupElement) {
            Ovgui_Popupmgr_RequestDiscard(context);
        } else if (!data->contentShown) {
            Ov_PopupSwitchboardCommon_Shown(&data->tie, context);
            data->contentShown = 1;
            prv_load_data_model(view, context, data);
        }
    } else if (name && strcmp(name, "popup") == 0 && event == kEvLoad && a1 == 2) {
        data->popupElement = element;
    } else if (name && strcmp(name, "popup") == 0 && event == kEvUnload) {
        data->popupElement = 0;
    } else if (event == kEvKeyPress && a1 == kBackKey) {
        data->viewState = kStateLeaving;
    } else if (event == kEvActivate && name &&
               strncmp(name, kActionButtonPrefix, strlen(kActionButtonPrefix)) == 0) {
        prv_dispatch_action(context, data,
                            (uint32_t)strtoul(name + strlen(kActionButtonPrefix), nullptr, 10));
        return 0;
    }
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}
