// The notification centre: a toast that comes up by itself with the newest notification, and
// the list of every notification that the user opens, with its quick controls, its status bar and
// the PIN gate that stands before the list, an item or a dismissal while the device is locked.
#include "popups/popup_notif_center_private.h"

#include <cstring>
#include <initializer_list>

#include "host/sim/ov_sim_pay.h"
#include "host/sim/ov_vibe.h"
#include "ov_switchboard.pb.h"
#include "popups/ovgui_popups_product.h"
#include "popups/ovgui_popups_switchboard_private.h"
#include "popups/popup_notif_center_list_private.h"
#include "popups/popup_notif_common_private.h"
#include "popups/popup_system_common_private.h"
#include "popups/popup_time_text_private.h"
#include "services/ov_service_display.h"
#include "services/ov_service_user_tutorial.h"
#include "services/ov_switchboard_dataaccess.h"
#include "services/ov_switchboard_record.h"
#include "services/ov_switchboard_recordstore.h"
#include "services/settings/ov_system_settings.h"
#include "sysapps/switcher_store.h"
#include "sysapps/widgets/system_widgets.h"
#include "sysapps/widgets/tile_list_widget.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_time.h"

namespace {

constexpr uint32_t kOwner = kov_swb_owner_popup_mgr;
constexpr uint8_t kToastPriority = 5;
// The status bar's time formats, by the clock-format setting (the popups' language table).
constexpr uint32_t kTextTime24 = 59934826, kTextTime12 = 1012657622;
constexpr uint8_t kListPriority = 11;
constexpr uint8_t kDefaultPriority = 255;
constexpr uint32_t kToastDismissMs = 60000;
// Each toast shows for at least this long; later show events wait for it.
constexpr uint32_t kToastHoldMs = 3000;
constexpr uint32_t kModeToast = 3;
constexpr uint32_t kModeListFromToast = 4;
constexpr uint32_t kModeUserList = 5;
// Answers of the PIN pad to a request.
constexpr uint32_t kPinPadShown = 0;
constexpr uint32_t kPinNotNeeded = 18;
constexpr uint32_t kCallerPinPad = kPopupIdPinPad;
constexpr uintptr_t kChangeLocked = 4;
// The second word of the notifications setting: bit 2 keeps notifications private while locked.
constexpr uint32_t kNotifPrivateBit = 1u << 2;
constexpr uint32_t kNotifDefaultSecondWord = 3;
// The hint of the quick controls shows at most once in this many ms, across restarts.
constexpr uint64_t kHintPeriodMs = 86400000;
constexpr uint32_t kStoreFieldHint = 10;
constexpr uint32_t kCollapseDelayMs = 1200;
// Keys that scroll the open list to its newest end and to its top.
// Where the toast goes while the list shows.
constexpr int32_t kOffScreen = 300;
// Where a newer toast waits, out of sight above the screen, before it slides in: a length, its
// pixels in the low 16 bits.
constexpr int32_t kAboveScreen = (uint16_t)(int16_t)-300;
// A face's state given at once (forced, the animations at their end, none of the state's own
// animations run), or given to travel there.
constexpr int32_t kFaceAtOnce = 75;
constexpr int32_t kFaceTravel = 0;
constexpr int32_t kAtOnce = 3;
constexpr int32_t kTrayOpen = kEvSelect;
constexpr uint32_t kTutorialCentreOpened = 1;
constexpr uint16_t kTutorialEvents = 1;
// Actions (see the popup manager).
constexpr uint32_t kUnlockedSignal = kPopupActionEndHold | kPopupActionSignal;
constexpr uint32_t kLockedDiscard = kPopupActionHold | kPopupActionDiscard;
constexpr uint32_t kHoldSignal = kPopupActionHold | kPopupActionSignal;
constexpr uint32_t kSignalMoveUp = kPopupActionSignal | kPopupActionResort;

void prv_set_mode(sOvNotifCenterData *data, uint32_t mode) {
    data->ncFlags = (data->ncFlags & ~kNcModeMask) | mode;
}

bool prv_list_mode(const sOvNotifCenterData *data) {
    return data->ncFlags & kNcListMode;
}

bool prv_toast(const sOvNotifCenterData *data) {
    return (data->ncFlags & kNcToast) && !prv_list_mode(data);
}

// A toast over a locked device: taps and swipes on it wait for the PIN.
bool prv_locked_toast(const sOvNotifCenterData *data) {
    return prv_toast(data) && (data->ncFlags & kNcLockOther);
}

void prv_vibrate(uint32_t pattern) {
    Ov_Vibe_PlayPattern(pattern);
}

bool prv_is_show_event(uint32_t type, uint16_t sub_kind, uintptr_t data) {
    return type == (uint32_t)kov_msg_switchboard_endpoint && sub_kind == kOvSwbRouterMsgEvent &&
           data;
}

void prv_release_pending(sOvNotifCenterData *data) {
    if (data->pendingEvent[0]) RefCount_Release(data->pendingEvent[0], kOwner);
    memset(data->pendingEvent, 0, sizeof data->pendingEvent);
}

void prv_store_pending(sOvNotifCenterData *data, const sOvSwbRouterMsg *message) {
    prv_release_pending(data);
    data->pendingEvent[0] = message->record_id;
    data->pendingEvent[1] = message->event_id;
    data->pendingEvent[2] = message->context;
}

// The waiting action becomes the one the unlock releases.
uint32_t prv_release_waiting(sOvNotifCenterData *data) {
    uint32_t waiting = data->ncFlags & kNcWaitMask;
    data->ncFlags &= ~(kNcLockMask | kNcWaitMask);
    if (waiting & kNcWaitDismiss) data->ncFlags |= kNcDoDismiss;
    if (waiting & kNcWaitOpen) data->ncFlags |= kNcDoOpen;
    if (waiting & kNcWaitList) data->ncFlags |= kNcDoList;
    return waiting ? kUnlockedSignal : (uint32_t)kPopupActionEndHold;
}

// The PIN pad was refused or could not come: the waiting action is dropped.
uint32_t prv_drop_waiting(sOvNotifCenterData *data) {
    uint32_t waiting = data->ncFlags & kNcWaitMask;
    data->ncFlags &= ~kNcWaitMask;
    if (waiting & kNcWaitDismiss) {
        data->ncFlags |= kNcUndoDismiss;
        return kPopupActionSignal;
    }
    if (waiting & kNcWaitOpen) data->sectionInAction = 0;
    return 0;
}

// A list opened behind the lock and refused: back to the toast it came from, or gone.
uint32_t prv_refused_list(sOvNotifCenterData *data) {
    if (data->ncFlags & (kNcEventWaiting | kNcToastShown)) {
        prv_set_mode(data, kModeToast);
        return kPopupActionEndHold;
    }
    return kPopupActionDiscard;
}

// Asks the PIN pad; the caller has set the waiting action, if any.
uint32_t prv_unlock_gate(PopupContext *context, sOvNotifCenterData *data, uint8_t value,
                         uint8_t priority) {
    uint32_t answer = Ovgui_Popups_RequestPopup(context, kPopupIdPinPad, value, priority, nullptr);
    OV_LOGI("%s: PIN pad asked, answer %u", "NotifCenter_UnlockGate", answer);
    if (answer == kPinPadShown) return 0;
    if (answer == kPinNotNeeded) {
        if (!(data->ncFlags & kNcLockMask)) return 0;
        return prv_release_waiting(data);
    }
    if (prv_list_mode(data) && (data->ncFlags & kNcDeviceLocked)) return prv_refused_list(data);
    return prv_drop_waiting(data);
}

// The unlock gate asked from the view: its action goes to the popup manager.
void prv_gate_from_view(PopupContext *context, sOvNotifCenterData *data) {
    Ovgui_Popupmgr_SetActionFlags(context, prv_unlock_gate(context, data, 1, kDefaultPriority) &
                                               kPopupActionMask);
}

// The PIN pad, leaving, tells whether the device was unlocked.
uint32_t prv_pin_result(sOvNotifCenterData *data, PopupRequest *request) {
    bool unlocked = request->data && *(const uint8_t *)request->data;
    OV_LOGI("%s: the PIN pad left, unlocked %d", "NotifCenter_PinResult", unlocked ? 1 : 0);
    if (unlocked) {
        request->result = 0;
        if (!(data->ncFlags & kNcLockMask)) return 0;
        return prv_release_waiting(data);
    }
    if (prv_list_mode(data) && (data->ncFlags & kNcDeviceLocked)) {
        request->result = (int32_t)kPinNotNeeded;
        return prv_refused_list(data);
    }
    request->result = 0;
    return prv_drop_waiting(data);
}

// A single notification asks whether it may hand back to the centre below it.
uint32_t prv_query_below(PopupContext *context, sOvNotifCenterData *data, PopupRequest *request) {
    if (prv_list_mode(data)) {
        request->result = 0;
        data->ncFlags &= ~kNcSingleAbove;
        return Ovgui_Popupmgr_ActionWithPriority(0, kListPriority);
    }
    request->result = (int32_t)kPinNotNeeded;
    if (data->ncFlags & kNcToastShown) {
        data->ncFlags &= ~kNcSingleAbove;
        return 0;
    }
    if (data->ncFlags & kNcEventWaiting) return NotifCenter_ShowPending(context, data);
    data->ncFlags &= ~kNcSingleAbove;
    return kPopupActionDiscard;
}

uint32_t prv_request(PopupContext *context, sOvNotifCenterData *data, uint16_t sub_kind,
                     uintptr_t payload) {
    OV_ASSERT_FATAL(payload != 0);
    PopupRequest *request = (PopupRequest *)payload;
    if (sub_kind == kPopupRequestQueryBelow) {
        if (request->callerId == kCallerPinPad) return prv_pin_result(data, request);
        return prv_query_below(context, data, request);
    }
    if (sub_kind == kPopupRequestNotify) {
        data->ncFlags |= kNcSingleAbove;
        return prv_list_mode(data) ? Ovgui_Popupmgr_ActionWithPriority(0, kToastPriority) : 0;
    }
    return 0;
}

// A record was deleted while the centre is up.
uint32_t prv_record_deleted(PopupContext *context, sOvNotifCenterData *data,
                            const sOvSwbRouterMsg *message) {
    if (data->tie.state != kPopupTieIdle &&
        Ov_PopupSwitchboardCommon_CheckIfDeleted(&data->tie, message) == 5) {
        Ov_PopupSwitchboardCommon_Dismissed(&data->tie);
        if (prv_toast(data)) {
            if (data->ncFlags & kNcEventWaiting) return NotifCenter_ShowPending(context, data);
            return kPopupActionDiscard;
        }
    } else if (message->record_id != 0 && !NotifCenter_ListHasRecord(message->record_id)) {
        return 0;
    }
    data->ncFlags |= kNcListChanged;
    if (data->ncFlags & kNcEventWaiting) return 0;
    data->ncFlags |= kNcTimerArmed;
    Ovgui_Popupmgr_SetTimerNotice(context, kToastHoldMs);
    return kPopupActionSignal;
}

// The shortcut while the centre is up: a toast becomes the list, behind the PIN when locked.
uint32_t prv_shortcut_queued(PopupContext *context, sOvNotifCenterData *data) {
    uint32_t d = (uint32_t)Ovgui_Popupmgr_GetNoticeArgument();
    uint32_t action = d;
    if (d == 0 || (data->ncFlags & kNcSingleAbove)) {
        action = 0;
    } else if (prv_toast(data)) {
        if (data->ncFlags & kNcDeviceLocked) {
            data->ncFlags |= kNcWaitList;
            action = prv_unlock_gate(context, data, 1, kDefaultPriority);
        } else if (Ovgui_Popupmgr_IsRelaxInProgress()) {
            prv_set_mode(data, kModeUserList);
            action = kPopupActionEndHold;
        } else {
            data->ncFlags |= kNcDoList;
            action = kPopupActionSignal;
        }
        prv_vibrate(kPopupVibeConfirmation);
    } else if (d != kPopupActionHold) {
        prv_vibrate(kPopupVibeConfirmation);
    }
    Ov_ServiceUserTutorial_SendState(kTutorialCentreOpened, kTutorialEvents);
    return action;
}

uint32_t prv_state_change(PopupContext *context, sOvNotifCenterData *data, uintptr_t change) {
    switch (change) {
    case kChangeLocked: {
        uint32_t lock = NotifCenter_LockState();
        if (lock == (data->ncFlags & kNcLockMask)) return 0;
        data->ncFlags = (data->ncFlags & ~kNcLockMask) | lock;
        if (!(prv_list_mode(data) && lock == kNcLockPrivate)) return 0;
        // A private list that is open when the device locks asks for the PIN again.
        switch (uint32_t action = prv_unlock_gate(context, data, 1, kDefaultPriority)) {
        case 0:
            return kPopupActionHold;
        case kPopupActionDiscard:
            return kLockedDiscard;
        case kPopupActionSignal:
            return kHoldSignal;
        default:
            return action;
        }
    }
    case kPopupChangeUnlocked:
        if (!(data->ncFlags & kNcLockMask)) return 0;
        return prv_release_waiting(data);
    case kPopupChangeTouchTimeout:
        return Ovgui_Popupmgr_GetDismissTimeRemaining(context) == 0 ? (uint32_t)kPopupActionDiscard
                                                                    : 0u;
    case kPopupChangeFocusReleased:
        if ((data->ncFlags & (kNcSingleAbove | kNcToast)) == kNcToast && !prv_list_mode(data) &&
            data->tie.state == kPopupTieInitialised) {
            prv_vibrate(kPopupVibePing);
            return kPopupActionResort;
        }
        return 0;
    case kPopupChangeRelaxStarted:
        data->ncFlags = (data->ncFlags & ~kNcLockMask) | kNcLockRelax;
        return prv_toast(data) ? (uint32_t)kPopupActionHold : 0u;
    case kPopupChangeRelaxEnded: {
        uint32_t lock = NotifCenter_LockState();
        data->ncFlags = (data->ncFlags & ~kNcLockMask) | lock;
        if (lock != kNcLockPrivate && !(prv_list_mode(data) && lock == kNcLockOther)) {
            if (prv_toast(data)) {
                Ov_ServiceDisplay_Poke();
                prv_vibrate(kPopupVibePing);
            }
            return kPopupActionEndHold;
        }
        prv_gate_from_view(context, data);
        return kPopupActionHold;
    }
    default:
        return 0;
    }
}

// The status bar shows the modes as they are now; answers the bar, 0 when the view has none.
int32_t prv_status_bar_value(svgml *view) {
    int32_t bar = gravuFindElement(view, 0, 4, "status-bar");
    if (bar) gravuSetWidgetValue(view, bar, NotifCenter_StatusBarValue(), kAtOnce);
    return bar;
}

uint32_t prv_queued(PopupContext *context, sOvNotifCenterData *data, uint32_t type,
                    uint16_t sub_kind, uintptr_t payload) {
    const sOvSwbRouterMsg *message = (const sOvSwbRouterMsg *)payload;
    if (type == kPopupRequestType) return prv_request(context, data, sub_kind, payload);
    if (type == 60 && sub_kind == 0) {
        uint16_t setting = 0;
        if (payload) memcpy(&setting, (const void *)payload, sizeof setting);
        // The view's status bar shows the two modes.
        if (setting != kov_system_setting_sleepmode_enabled &&
            setting != kov_system_setting_dnd_enabled)
            return 0;
        // The bar takes its new value before the refresh reloads the view: a reload applies the
        // icons the bar holds, and icons applied twice at one time (the old ones by the reload,
        // the new ones by the value set on it) would leave whichever animation comes later in
        // the markup on screen.
        if (svgml *view = Ovgui_Popupmgr_GetPopupView(context)) prv_status_bar_value(view);
        return kPopupActionRefresh;
    }
    if (type != (uint32_t)kov_msg_switchboard_endpoint || !message) return 0;
    if (sub_kind == kOvSwbRouterMsgRecordsDeleted)
        return prv_record_deleted(context, data, message);
    if (sub_kind != kOvSwbRouterMsgEvent) return 0;
    OV_ASSERT_FATAL(message->event_id == SWBID_EVENT_POPUP_SHOW);
    // A newer notification waits for the toast's time to run out.
    prv_store_pending(data, message);
    data->ncFlags |= kNcEventWaiting | kNcListChanged;
    if (data->ncFlags & kNcTimerArmed) return 0;
    return NotifCenter_ShowPending(context, data);
}

// The toast's content: the notification common section its record's template names, or the
// alert section of an alert template.
struct sToastSections {
    uint32_t common;
    uint32_t alert;
};

bool prv_toast_template(uint32_t tag, pb_istream_t *field, void *arg) {
    sToastSections *sections = (sToastSections *)arg;
    if (tag == 8) {
        CenterPopupTemplate t = CenterPopupTemplate_init_zero;
        if (!pb_decode(field, CenterPopupTemplate_fields, &t)) return false;
        sections->alert = t.section_id;
        return true;
    }
    NotificationPopupTemplate t = NotificationPopupTemplate_init_zero;
    if (!pb_decode(field, NotificationPopupTemplate_fields, &t)) return false;
    sections->common = t.common_section_id;
    return true;
}

void prv_fill_toast(svgml *view, PopupContext *context, sOvNotifCenterData *data) {
    if (data->tie.state == kPopupTieInitialised)
        Ov_PopupSwitchboardCommon_Shown(&data->tie, context);
    data->ncFlags |= kNcToastFilled;
    if (Ov_PopupSwitchboardCommon_TryReferenceRecord(&data->tie, context) != 0) return;
    uint32_t record_id = 0, length = 0;
    sToastSections sections = {0, 0};
    FILE *file = nullptr;
    eOvStatus status = Ov_Switchboard_DataAccess_OpenSection(data->tie.sectionId, &record_id, &file,
                                                             &length, kOwner);
    bool ok = false;
    if (status == kov_ok) {
        pb_istream_t stream;
        Ov_Switchboard_PbIstreamFromFile(file, length, &stream);
        ok =
            PopupNotifCommon_VisitFields(&stream, 1u << 4 | 1u << 8, prv_toast_template, &sections);
        if (!ok)
            OV_LOGE("Failed to decode %u:%u [%s]", record_id, data->tie.sectionId,
                    stream.errmsg ? stream.errmsg : "(none)");
        fclose(file);
        RefCount_Release(record_id, kOwner);
    }
    RefCount_Release(data->tie.recordId, kOwner);
    int32_t toast = gravuFindElement(view, 0, 4, "toast");
    uint32_t filled = 1;
    if (ok && toast)
        filled = sections.alert && !sections.common
                     ? PopupAlertPopulate(view, toast, sections.alert, nullptr, nullptr)
                     : PopupNotifPopulate(view, toast, sections.common);
    if (filled != 0) {
        OV_LOGE("Error populating notification contents");
        Ovgui_Popupmgr_RequestDiscard(context);
    }
}

void prv_status_bar(svgml *view, int32_t animation) {
    int32_t bar = prv_status_bar_value(view);
    if (!bar) return;
    int32_t date = gravuFindElement(view, bar, 4, "date-text");
    if (date) {
        // The time follows the clock-format setting, as the grid's clock does.
        int32_t format = gravuFindElement(view, date, 4, "format");
        const char *text = PopupSys_Text(view, Popup_Is24Hour() ? kTextTime24 : kTextTime12);
        if (format && text) gravuSetElementText(view, format, (int32_t)strlen(text), text);
        gravuSendWidgetEvent(view, date, kEvReload, 0, 0, 2);
    }
    if (animation) gravuAnimateWidget(view, bar, animation, kAtOnce);
    // Its icons change by animations, which run once the view is drawn again.
    gravuRequestRedraw(view);
}

void prv_quick_controls_state(svgml *view, int32_t state, int32_t argument) {
    int32_t controls = gravuFindElement(view, 0, 4, "quick-controls");
    if (controls) gravuSetWidgetState(view, controls, state, argument);
}

// The toast's card is the face of a toast and takes the states the tray gives the newest tile in
// the list: closed puts it out of sight above the screen, open or expanded brings it down, at
// once or travelling from `time`.
void prv_toast_face(svgml *view, int32_t state, int32_t flags, int64_t time) {
    int32_t toast = gravuFindElement(view, 0, 4, "toast");
    if (!toast) return;
    int32_t x = 0, y = 0;
    if (gravuGetPosition(view, toast, &x, &y) != 0) return;
    if (state == kEvUnselect)
        gravuSetPosition(view, toast, x, kAboveScreen);
    else if (flags == kFaceAtOnce)
        gravuSetPosition(view, toast, x, 0);
    else
        ev_animate(view, toast, time, state, 0);
}

// The view is kept between openings with whatever the last one left on it: a toast starts with
// its card in place and shown, however a list or a swipe left it before.
void prv_toast_face_reset(svgml *view) {
    int32_t toast = gravuFindElement(view, 0, 4, "toast");
    if (!toast) return;
    gravuAnimateWidget(view, toast, kEvEnable, kAtOnce);
    gravuSetPosition(view, toast, 0, 0);
}

// The dummy card shows the notification the toast showed before; 0, or the fill's failure.
uint32_t prv_fill_dummy(svgml *view, int32_t dummy, const sOvNotifListEntry &entry) {
    uint32_t status = entry.alertSectionId && !entry.commonSectionId
                          ? PopupAlertPopulate(view, dummy, entry.alertSectionId, nullptr, nullptr)
                          : PopupNotifPopulate(view, dummy, entry.commonSectionId);
    if (status != 0) OV_ASSERT_REPORT(kPopupAssertModule, "status == kov_ok");
    return status;
}

// A toast's list changed. When the newest notification is another one, it takes the toast's
// card, which comes down from above while the one it showed before, filled into the dummy card
// beneath, slides out below.
void prv_toast_list_changed(svgml *view, PopupContext *context, sOvNotifCenterData *data) {
    uint32_t n = NotifCenter_ListCount();
    int32_t dummy = gravuFindElement(view, 0, 4, "notif-dummy");
    int32_t last =
        data->listElement ? TileListWidget_GetItemAtIndex(view, data->listElement, (int32_t)n) : 0;
    if (!dummy || !last) {
        // Reports go to the system log; the console shows the step that stopped as well.
        const char *missing = !dummy ? "NULL != dummy_elem" : "NULL != last_item";
        OV_ASSERT_REPORT(kPopupAssertModule, missing);
        OV_LOGE("%s: %s", "NCSM_Event_SignalCallback", missing);
        return;
    }
    sOvNotifListEntry before = {0, 0, 0, 0, kNotifEntryFree};
    if (n > 0) before = *NotifCenter_ListEntry(0);
    if (!NotifCenter_RefreshList(view, data, context)) return;
    prv_quick_controls_state(view, kEvUnselect, 1);
    n = NotifCenter_ListCount();
    gravuSetWidgetValue(view, data->listElement, (int32_t)n + 1, kAtOnce);
    uint32_t newest = n > 0 ? NotifCenter_ListEntry(0)->centerSectionId : 0;
    if (n > 0) data->ncFlags &= ~kNcEmpty;
    int32_t flags = kFaceAtOnce;
    // The two cards travel from the same moment, the new one's bottom edge on the old one's top.
    int64_t time = gravuGetTime(view);
    if (newest != before.centerSectionId && prv_fill_dummy(view, dummy, before) == 0) {
        ev_animate(view, dummy, time, kEvEnable, 0);
        prv_toast_face(view, kEvUnselect, kFaceAtOnce, time);
        flags = kFaceTravel;
    }
    prv_toast_face(view, n > 0 ? kTrayOpen : kEvCustom, flags, time);
}

// The list came up: the quick controls peek out, once a day. The day is measured on the wall
// clock in full milliseconds, which the store keeps across restarts.
void prv_hint(svgml *view, sOvNotifCenterData *data) {
    uint64_t last = 0;
    uint64_t now = Ov_Vos_TimeGetMs64(nullptr);
    // Only the list has quick controls to show.
    if ((data->ncFlags & kNcHintShown) || !prv_list_mode(data)) return;
    if (SwitcherStore_Get(kStoreFieldHint, &last, sizeof last) == kov_ok && last != 0 &&
        now >= last && now - last < kHintPeriodMs)
        return;
    if (SwitcherStore_Set(kStoreFieldHint, &now, sizeof now) != kov_ok)
        OV_LOGE("%s: the hint time could not be stored", "NotifCenter_Hint");
    data->ncFlags |= kNcHintShown;
    OV_LOGI("%s: the quick controls hint is shown", "NotifCenter_Hint");
    prv_quick_controls_state(view, kEvSelect, 1);
    QuickControls_SetDelayedDismissTimer(view, data);
}

void prv_collapse_timer(svgml *view, sOvNotifCenterData *data) {
    if (!(data->ncFlags & kNcCollapseArmed)) return;
    OV_LOGI("%s: the quick controls collapse", "QuickControls_DelayedDismiss");
    prv_quick_controls_state(view, kEvUnselect, 1);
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
    if (data->trayElement) gravuSetWidgetState(view, data->trayElement, kTrayOpen, 0);
    prv_status_bar(view, kEvEnable);
    Ovgui_Popupmgr_SetDismissTimeout(context, 0);
    // The tray may arrive while this handler runs, when its arrival is not heard: the hint
    // is looked at here as well as on the arrival.
    prv_hint(view, data);
}

// The toast taken into the list by the user.
void prv_toast_to_list(svgml *view, PopupContext *context, sOvNotifCenterData *data) {
    prv_set_mode(data, kModeListFromToast);
    Ovgui_Popupmgr_SetActionFlags(context, Ovgui_Popupmgr_ActionWithPriority(0, kListPriority));
    prv_open_list(view, context, data);
}

// The list face asked for from a popup manager signal, often while the PIN pad's view still
// covers this one: the tray and the list move only from within the view's own event handling,
// and a covered view runs no animation, so the face comes up on a view timer with the tray
// already in place.
void prv_list_face_timer(svgml *view, sOvNotifCenterData *data) {
    void *client = view->doc->client_data;
    // A covered view is reloaded when it is uncovered, which closes the tray again: the face
    // then waits for that reload.
    if ((view->state & kStateCovered) || !(data->ncFlags & kNcListFaceDue)) return;
    if (Ovgui_Popupmgr_IsPopupContext(client)) {
        data->ncFlags &= ~kNcListFaceDue;
        if (data->listElement) gravuSetPosition(view, data->listElement, 0, 0);
        prv_open_list(view, (PopupContext *)client, data);
    }
}

// "popup" activate, or a tap on the toast: the list, behind the PIN when locked.
void prv_popup_activate(svgml *view, PopupContext *context, sOvNotifCenterData *data) {
    if (prv_locked_toast(data)) {
        data->ncFlags |= kNcWaitList;
        prv_gate_from_view(context, data);
        return;
    }
    prv_toast_to_list(view, context, data);
}

// The tile of the section a pending action concerns: its "common" element, 0 when not listed.
int32_t prv_tile_of_section(svgml *view, sOvNotifCenterData *data, uint32_t section,
                            uint32_t *out_index) {
    uint32_t n = NotifCenter_ListCount();
    for (uint32_t j = 0; j < n; j++) {
        if (NotifCenter_ListEntry(j)->centerSectionId != section) continue;
        *out_index = n - j;
        int32_t item = TileListWidget_GetItemAtIndex(view, data->listElement, (int32_t)(n - j));
        return item ? gravuFindElement(view, item, 4, "common") : 0;
    }
    return 0;
}

void prv_dismiss_section(PopupContext *context, uint32_t section) {
    if (section && NotifCenter_DispatchSectionEvents(section, kNotifCenterDismissEventsField) != 0)
        OV_ASSERT_REPORT(kPopupAssertModule, "kov_ok == rc");
    Ovgui_Popupmgr_RequestDiscard(context);
}

// A tap or a swipe on a locked toast's tile waits for the PIN with the tile's section.
void prv_gate_tile(svgml *view, int32_t element, PopupContext *context, sOvNotifCenterData *data,
                   uint32_t waiting, const char *step, int line) {
    data->sectionInAction = GetNotifCenterSectionFromWidget(view, element, data, nullptr);
    if (!data->sectionInAction) {
        OV_LOGE("%s:%d ERROR! | %s", step, line, "Extraction of section_id failed.");
        return;
    }
    data->ncFlags |= waiting;
    prv_gate_from_view(context, data);
}

// The row reports the end of every animation in it, its spring back included: only a row that
// its collapse carried off to the right is gone.
bool prv_swiped_out(svgml *view, int32_t element) {
    int32_t x = 0, y = 0;
    return gravuGetPosition(view, element, &x, &y) == 0 && (int16_t)(x & 0xffff) > 0;
}

// A swipe came to its end on a tile's content.
void prv_tile_swiped(svgml *view, int32_t element, PopupContext *context,
                     sOvNotifCenterData *data) {
    if (prv_locked_toast(data)) {
        prv_gate_tile(view, element, context, data, kNcWaitDismiss, "NCSM_Event_NotifSwipeRight",
                      2117);
        return;
    }
    gravuAnimateWidget(view, element, kEvCollapse, 0);
    if (NotifCenter_ListCount() > 1 && !prv_toast(data)) return;
    prv_dismiss_section(context, GetNotifCenterSectionFromWidget(view, element, data, nullptr));
}

// The toast swiped away: the notification it shows is dismissed and the centre goes; over a
// locked device the dismissal waits for the PIN.
void prv_toast_swiped(svgml *view, int32_t element, PopupContext *context,
                      sOvNotifCenterData *data) {
    uint32_t section = 0;
    for (uint32_t i = 0; i < NotifCenter_ListCount() && data->tie.state != kPopupTieIdle; i++) {
        if (NotifCenter_ListEntry(i)->recordId == data->tie.recordId)
            section = NotifCenter_ListEntry(i)->centerSectionId;
    }
    if (prv_locked_toast(data)) {
        // Back in place until the PIN pad answers.
        gravuAnimateWidget(view, element, kEvExpand, 0);
        if (!section) {
            OV_LOGE("%s:%d ERROR! | %s", "NCSM_Event_NotifSwipeRight", 2117,
                    "Extraction of section_id failed.");
            return;
        }
        data->sectionInAction = section;
        data->ncFlags |= kNcWaitDismiss;
        prv_gate_from_view(context, data);
        return;
    }
    gravuAnimateWidget(view, element, kEvCollapse, 0);
    prv_dismiss_section(context, section);
}

void prv_tile_tapped(svgml *view, int32_t element, PopupContext *context,
                     sOvNotifCenterData *data) {
    if (prv_locked_toast(data))
        prv_gate_tile(view, element, context, data, kNcWaitOpen, "NCSM_Event_NotifTapped", 2091);
    else
        TileListButtonEvent(view, element, context);
}

// Signal 13: the popup is active with the display on for the first time.
void prv_activated(svgml *view, PopupContext *context, sOvNotifCenterData *data) {
    if ((data->ncFlags & (kNcUnloadedList | kNcListMode)) != (kNcUnloadedList | kNcListMode)) {
        prv_quick_controls_state(view, kEvUnselect, 0);
        uint32_t n = NotifCenter_ListCount();
        if (prv_list_mode(data)) {
            prv_open_list(view, context, data);
            if (data->trayElement && (data->ncFlags & kNcWithData))
                gravuSendWidgetEvent(view, data->trayElement, kEvSetPosition, 0, 0, 0);
            if (n == 0) data->ncFlags |= kNcEmpty;
        } else if (n == 0 && data->tie.state == kPopupTieIdle) {
            // A toast with nothing to show.
            Ov_Gui_Glue_ReportError(22, kNotifCenterGlueTag);
            Ovgui_Popupmgr_RequestDiscard(context);
        } else {
            prv_status_bar(view, kEvDisable);
        }
    }
    data->ncFlags &= ~(kNcOpened | kNcWithData | kNcListChanged | kNcUnloadedList);
    NC_DoPendingActions(view, context, data);
    if (Ovgui_Popupmgr_TestPopupFlags(context, kPopupFlagActive)) {
        Ovgui_Popupmgr_SetDismissTimeout(context, 0);
        data->ncFlags = (data->ncFlags | kNcActiveShown) & ~kNcToastShown;
    }
    prv_status_bar(view, 0);
    QuickControls_SetDelayedDismissTimer(view, data);
}

} // namespace

sOvNotifCenterData *NotifCenter_Data(PopupContext *context) {
    return context ? (sOvNotifCenterData *)Ovgui_Popupmgr_GetUserData(context) : nullptr;
}

uint32_t NotifCenter_LockState() {
    if (Ovgui_Popupmgr_IsDeviceLocked()) {
        uint32_t words[2] = {0, 0};
        if (OvSystemSettings_Get(kov_system_setting_notifications, words, sizeof words) != kov_ok) {
            // Without the setting the lock keeps to its default: details shown on the toast.
            OV_LOGE("%s: the notification setting could not be read", "NotifCenter_LockState");
            words[1] = kNotifDefaultSecondWord;
        }
        return (words[1] & kNotifPrivateBit) ? kNcLockPrivate : kNcLockOther;
    }
    return Ovgui_Popupmgr_IsRelaxInProgress() ? (uint32_t)kNcLockRelax : 0u;
}

int32_t NotifCenter_StatusBarValue() {
    uint32_t dnd = 0;
    uint32_t sleep[5] = {};
    if (OvSystemSettings_Get(kov_system_setting_dnd_enabled, &dnd, sizeof dnd) != kov_ok) dnd = 0;
    if (OvSystemSettings_Get(kov_system_setting_sleepmode_enabled, sleep, sizeof sleep) != kov_ok)
        sleep[0] = 0;
    if (sleep[0] == 1) return 9;
    return dnd == 1 ? 5 : 1;
}

void NotifCenter_UpdateQuickControls(svgml *view) {
    int32_t code = Ov_Pay_IsWalletSupported() ? kEvHighlight : kEvUnhighlight;
    for (const char *name : {"quick-control-button-payments", "quick-control-button-music",
                             "quick-control-button-toggles"}) {
        int32_t button = gravuFindElement(view, 0, 4, name);
        if (button) gravuAnimateWidget(view, button, code, 0);
    }
}

void QuickControls_SetDelayedDismissTimer(svgml *view, sOvNotifCenterData *data) {
    if (gravuSetTimer(view, kCollapseDelayMs, (int64_t)(intptr_t)&prv_collapse_timer) != 0)
        OV_ASSERT_REPORT(kPopupAssertModule, "0 == rc");
    data->ncFlags |= kNcCollapseArmed;
}

uint32_t NotifCenter_ShowPending(PopupContext *context, sOvNotifCenterData *data) {
    if (data->ncFlags & kNcEventWaiting) {
        if (data->tie.state != kPopupTieIdle) Ov_PopupSwitchboardCommon_Dismissed(&data->tie);
        uint32_t record = data->pendingEvent[0];
        uint32_t status = Ov_PopupSwitchboardCommon_Initialize(&data->tie, data->pendingEvent[2]);
        if (record) RefCount_Release(record, kOwner);
        memset(data->pendingEvent, 0, sizeof data->pendingEvent);
        data->ncFlags = (data->ncFlags & ~(kNcEventWaiting | kNcToastFilled)) | kNcToastShown;
        if (status != 0) OV_LOGE("%s: the show event's record is gone", "NotifCenter_ShowPending");
        Ov_ServiceDisplay_Poke();
        if (prv_toast(data)) Ovgui_Popupmgr_SetDismissTimeout(context, kToastDismissMs);
        if ((data->ncFlags & kNcListChanged) && !(data->ncFlags & kNcLockRelax) &&
            !Ovgui_Popupmgr_IsPopupSuppressionActive())
            prv_vibrate(kPopupVibePing);
    }
    data->ncFlags |= kNcTimerArmed;
    Ovgui_Popupmgr_SetTimerNotice(context, kToastHoldMs);
    if (!(data->ncFlags & kNcListChanged)) return 0;
    if (!Ovgui_Popupmgr_TestPopupFlags(context, kPopupFlagActive | kPopupFlagSuppressed) &&
        (data->ncFlags & (kNcSingleAbove | kNcToast)) == kNcToast && !prv_list_mode(data))
        return kSignalMoveUp;
    return kPopupActionSignal;
}

uint32_t NotifCenter_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                                  uint16_t sub_kind, uintptr_t payload) {
    const sOvSwbRouterMsg *message = (const sOvSwbRouterMsg *)payload;
    bool show_event = prv_is_show_event(type, sub_kind, payload);
    sOvNotifCenterData *data = NotifCenter_Data(context);
    switch (kind) {
    case kPopupNoticeSend:
        if (!show_event) return 0;
        OV_ASSERT_FATAL(message->event_id == SWBID_EVENT_POPUP_SHOW);
        if (Ovgui_Popupmgr_IsNotifSuppressed()) {
            RefCount_Release(message->record_id, kOwner);
            return 0;
        }
        return Ovgui_Popupmgr_ActionWithPriority(kPopupActionDefault, kToastPriority);
    case kPopupNoticeShortcut:
        return kPopupActionDefault;
    case kPopupNoticeRefused:
        if (show_event) RefCount_Release(message->record_id, kOwner);
        return 0;
    case kPopupNoticeSend | kPopupNoticeQueued:
        return prv_queued(context, data, type, sub_kind, payload);
    case kPopupNoticeShortcut | kPopupNoticeQueued:
        return prv_shortcut_queued(context, data);
    case kPopupNoticeTimer:
        data->ncFlags &= ~kNcTimerArmed;
        if ((data->ncFlags & (kNcEventWaiting | kNcListChanged)) ==
            (kNcEventWaiting | kNcListChanged))
            return NotifCenter_ShowPending(context, data);
        return 0;
    case kPopupNoticeOutOfLine:
        data->ncFlags |= prv_toast(data) ? kNcOpened : kNcUnloadedList;
        return 0;
    case kPopupNoticeState:
        return prv_state_change(context, data, payload);
    case kPopupNoticeInserted | kPopupNoticeSend: {
        if (!show_event) return kPopupActionDiscard;
        OV_ASSERT_FATAL(message->event_id == SWBID_EVENT_POPUP_SHOW);
        uint32_t lock = NotifCenter_LockState();
        data->ncFlags |= lock | kModeToast;
        if (lock == kNcLockPrivate || lock == kNcLockRelax) {
            Ovgui_Popupmgr_SetActionFlags(context, kPopupActionHold);
            if (lock == kNcLockPrivate)
                Ovgui_Popupmgr_SetActionFlags(
                    context, prv_unlock_gate(context, data, 0, kToastPriority) & kPopupActionMask);
        } else if (!Ovgui_Popupmgr_IsPopupSuppressionActive()) {
            prv_vibrate(kPopupVibePing);
        }
        prv_store_pending(data, message);
        data->ncFlags |= kNcEventWaiting;
        NotifCenter_ShowPending(context, data);
        return 0;
    }
    case kPopupNoticeInserted | kPopupNoticeShortcut:
    case kPopupNoticeShowById: {
        uint32_t lock = NotifCenter_LockState();
        data->ncFlags |= lock | kModeUserList | (payload ? (uint32_t)kNcWithData : 0u);
        if (lock & kNcDeviceLocked) {
            Ovgui_Popupmgr_SetActionFlags(context, kPopupActionHold);
            prv_gate_from_view(context, data);
        }
        Ov_ServiceUserTutorial_SendState(kTutorialCentreOpened, kTutorialEvents);
        return 0;
    }
    case kPopupNoticeDiscard:
        if (!data) return kPopupActionDefault;
        prv_release_pending(data);
        if (data->tie.state != kPopupTieIdle) Ov_PopupSwitchboardCommon_Dismissed(&data->tie);
        data->ncFlags |= kNcDiscarding;
        return kPopupActionDefault;
    default:
        return kind < kPopupNoticeDiscard ? (uint32_t)kPopupActionDefault : 0u;
    }
}

const char *NotifCenter_GetGuiPath(PopupContext *, svgml *) {
    return "./Resources/popups/popup_notif_center.gui";
}

void NC_DoPendingActions(svgml *view, PopupContext *context, sOvNotifCenterData *data) {
    uint32_t pending = data->ncFlags & kNcDoMask;
    if (!pending) return;
    uint32_t index = 0;
    int32_t tile =
        data->sectionInAction ? prv_tile_of_section(view, data, data->sectionInAction, &index) : 0;
    switch (pending) {
    case kNcUndoDismiss:
        if (tile)
            gravuAnimateWidget(view, tile, kEvExpand, 0);
        else
            OV_LOGE("%s:%d ERROR! | Trigger cancel clear failure. Center_id:%u, tile_index:%u, "
                    "widget:%u.",
                    "NC_DoPendingActions", __LINE__, data->sectionInAction, index, (unsigned)tile);
        break;
    case kNcDoDismiss:
        if (!tile) {
            OV_LOGE("%s:%d ERROR! | Trigger clear failure. Center_id:%u, tile_index:%u, "
                    "widget:%u.",
                    "NC_DoPendingActions", __LINE__, data->sectionInAction, index, (unsigned)tile);
            break;
        }
        gravuAnimateWidget(view, tile, kEvCollapse, 0);
        if (NotifCenter_ListCount() <= 1 || prv_toast(data))
            prv_dismiss_section(context, data->sectionInAction);
        break;
    case kNcDoOpen:
        if (tile)
            TileListButtonEvent(view, tile, context);
        else
            OV_LOGE("%s:%d ERROR! | Trigger expand failure. Center_id:%u, tile_index:%u, "
                    "widget:%u.",
                    "NC_DoPendingActions", __LINE__, data->sectionInAction, index, (unsigned)tile);
        break;
    case kNcDoList:
        prv_set_mode(data, kModeListFromToast);
        Ovgui_Popupmgr_SetActionFlags(context, Ovgui_Popupmgr_ActionWithPriority(0, kListPriority));
        data->ncFlags |= kNcListFaceDue;
        if (gravuSetTimer(view, 1, (int64_t)(intptr_t)&prv_list_face_timer) != 0)
            OV_ASSERT_REPORT(kPopupAssertModule, "0 == rc");
        break;
    default:
        break;
    }
    data->ncFlags &= ~kNcDoMask;
    data->sectionInAction = 0;
}

void NCSM_Event_SignalCallback(svgml *view, PopupContext *context, sOvNotifCenterData *data) {
    prv_status_bar(view, 0);
    if (data->ncFlags & kNcListChanged) {
        data->ncFlags &= ~kNcListChanged;
        bool refreshed = !prv_toast(data) && NotifCenter_RefreshList(view, data, context);
        if (prv_toast(data)) prv_toast_list_changed(view, context, data);
        if (refreshed && NotifCenter_ListCount() == 0 && prv_list_mode(data)) {
            data->ncFlags |= kNcEmpty;
            if (data->trayElement) gravuSetWidgetState(view, data->trayElement, kTrayOpen, 0);
            prv_status_bar(view, kEvEnable);
        }
        if (data->ncFlags & kNcActiveShown) {
            Ovgui_Popupmgr_SetDismissTimeout(context, 0);
            data->ncFlags &= ~kNcToastShown;
        }
    }
    // A newer notification took the toast: its card shows it.
    if (prv_toast(data) && !(data->ncFlags & kNcToastFilled) && data->tie.state != kPopupTieIdle)
        prv_fill_toast(view, context, data);
    NC_DoPendingActions(view, context, data);
}

int NotifCenter_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                          intptr_t a1, intptr_t a2, intptr_t a3) {
    void *client = view && view->doc ? view->doc->client_data : nullptr;
    if (!Ovgui_Popupmgr_IsPopupContext(client)) return 0;
    PopupContext *context = (PopupContext *)client;
    sOvNotifCenterData *data = NotifCenter_Data(context);
    const char *name = element > 0 ? gravuGetElementName(view, element) : nullptr;
    auto is = [name](const char *id) { return name && strcmp(name, id) == 0; };
    if (event == kEvSetSize) return 0;
    if (event == kEvTimer && element <= 0) {
        // The view timers carry the function they run.
        if (a3 == (intptr_t)&prv_collapse_timer) {
            prv_collapse_timer(view, data);
            return 0;
        }
        if (a3 == (intptr_t)&prv_list_face_timer) {
            prv_list_face_timer(view, data);
            return 0;
        }
        return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
    }
    if (is("popup")) {
        switch (event) {
        case kEvMouseDown:
            prv_quick_controls_state(view, kEvUnselect, 1);
            break;
        case kEvActivate:
            prv_popup_activate(view, context, data);
            return 0;
        case kEvSelect:
            prv_hint(view, data);
            break;
        case kEvUnselect:
            if (!prv_list_mode(data)) break;
            // The user pushed the list away.
            data->ncFlags &= ~kNcHintShown;
            Ovgui_Popupmgr_RequestDiscard(context);
            return 0;
        case kEvLoad:
            if (a3 == 2) SetupViewData(view, data, context);
            break;
        case kEvUnload:
            data->trayElement = data->listElement = 0;
            break;
        default:
            break;
        }
    } else if (element == view->first && event == kEvReload && a3 == 2 && prv_list_mode(data)) {
        // A reload (the view uncovered, a refresh) starts the tray closed again.
        data->ncFlags |= kNcListFaceDue;
        if (gravuSetTimer(view, 1, (int64_t)(intptr_t)&prv_list_face_timer) != 0)
            OV_ASSERT_REPORT(kPopupAssertModule, "0 == rc");
    } else if (is("toast") && !prv_list_mode(data)) {
        // A tap on the toast takes it into the list; a swipe to the right dismisses it.
        if (event == kEvClick) prv_popup_activate(view, context, data);
        if (event == kEvCollapse) prv_toast_swiped(view, element, context, data);
        return 0;
    } else if (is("content") && (data->ncFlags & kNcTrayFollows)) {
        NotifCenter_TrayFollows(view, data);
    } else if (is("push-button")) {
        NC_ClearAllButtonEvent(view, element, context, event);
        return 0;
    } else if (is("common") && prv_list_mode(data)) {
        // The tile's row reports a tap as a click and a swipe as a collapse.
        if (event == kEvClick) {
            prv_tile_tapped(view, element, context, data);
        } else if (event == kEvActivate && prv_swiped_out(view, element)) {
            TileListSwipeEvent(view, element, context, event);
            if (NotifCenter_ListCount() == 0) Ovgui_Popupmgr_RequestDiscard(context);
        } else if (event == kEvCollapse) {
            prv_tile_swiped(view, element, context, data);
        }
        return 0;
    } else if (is("quick-controls")) {
        if (event == kEvMouseDown || event == kEvUnselect) data->ncFlags &= ~kNcCollapseArmed;
        if (event == kEvSelect) OV_LOGI("%s: the quick controls are open", "QuickControls");
        if (event == kEvMouseUp || event == kEvSelect)
            QuickControls_SetDelayedDismissTimer(view, data);
        if (event == kEvReload && a3 == 1) NotifCenter_UpdateQuickControls(view);
    } else if (event == kEvActivate &&
               (is("quick-control-button-music") || is("quick-control-button-payments") ||
                is("quick-control-button-toggles"))) {
        prv_vibrate(kPopupVibeConfirmation);
        uint8_t id = is("quick-control-button-music")      ? kPopupIdMusic
                     : is("quick-control-button-payments") ? kPopupIdPayment
                                                           : kPopupIdQuickSettings;
        Ovgui_Popups_RequestPopup(nullptr, id, 0, kDefaultPriority, nullptr);
        return 0;
    } else if (is("quick-control-button-handle")) {
        return 0;
    } else if (is("status-bar") && (event == kEvLoad || event == kEvReload) && a3 == 2) {
        gravuSetWidgetValue(view, element, NotifCenter_StatusBarValue(), kAtOnce);
    }
    if (event == kEvSignal) {
        switch (a1) {
        case kPopupSignalLoaded:
        case kPopupSignalLoadedFirst:
            if (SetupViewData(view, data, context) != 0) return 0;
            if (prv_toast(data)) prv_toast_face_reset(view);
            NotifCenter_RefreshList(view, data, context);
            if (prv_toast(data) && !(data->ncFlags & kNcToastFilled) &&
                data->tie.state != kPopupTieIdle)
                prv_fill_toast(view, context, data);
            break;
        case kPopupSignalActivated:
            prv_activated(view, context, data);
            break;
        case kPopupSignalReactivated:
            Ovgui_Popupmgr_SetDismissTimeout(context, 0);
            data->ncFlags = (data->ncFlags | kNcActiveShown) & ~kNcToastShown;
            QuickControls_SetDelayedDismissTimer(view, data);
            break;
        case kPopupSignalDeactivated:
            data->ncFlags &= ~(kNcActiveShown | kNcHintShown);
            return 0;
        case kPopupSignalTimer:
            NCSM_Event_SignalCallback(view, context, data);
            return 0;
        case kPopupSignalUnloadNow:
        case kPopupSignalUnload:
        case kPopupSignalReplacedOver:
        case kPopupSignalPreloaded:
            if ((data->ncFlags & (kNcUnloadedList | kNcListMode)) ==
                (kNcUnloadedList | kNcListMode))
                return 0;
            Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
            data->ncFlags &= ~(kNcActiveShown | kNcHintShown);
            return 0;
        default:
            break;
        }
    } else if (event == kEvKeyPress) {
        if (a1 == kOvGuiGlueKeyBack) {
            Ovgui_Popupmgr_RequestDiscard(context);
            return 0;
        }
        if (prv_list_mode(data) && data->listElement &&
            (a1 == kOvGuiGlueKeyDown || a1 == kOvGuiGlueKeyUp)) {
            gravuSetWidgetValue(view, data->listElement,
                                a1 == kOvGuiGlueKeyDown ? (int32_t)NotifCenter_ListCount() + 1 : 0,
                                0);
            return 0;
        }
    }
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}
