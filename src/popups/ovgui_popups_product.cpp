// The popup registry, the requests between popups, the default view handling and the start-up.
#include "popups/ovgui_popups_product.h"

#include <cstring>

#include "gui/ov_gui_app_common.h"
#include "gui/ov_gui_app_launcher.h"
#include "host/sim/ov_sim_battery.h"
#include "popups/ovgui_popups_switchboard_private.h"
#include "popups/popup_aod_private.h"
#include "popups/popup_assistant_error_private.h"
#include "popups/popup_calibration_private.h"
#include "popups/popup_call_private.h"
#include "popups/popup_confirm_private.h"
#include "popups/popup_dictation_private.h"
#include "popups/popup_expired_alert_private.h"
#include "popups/popup_fwup_private.h"
#include "popups/popup_goals_private.h"
#include "popups/popup_media_init.h"
#include "popups/popup_mode_hold_private.h"
#include "popups/popup_music_private.h"
#include "popups/popup_notif_center_private.h"
#include "popups/popup_notif_reply_error_private.h"
#include "popups/popup_notif_single_private.h"
#include "popups/popup_pairing_private.h"
#include "popups/popup_power_private.h"
#include "popups/popup_quick_settings_private.h"
#include "popups/popup_rtm_private.h"
#include "popups/popup_run_detect_private.h"
#include "popups/popup_system_common_private.h"
#include "popups/popup_voice_assistant_private.h"
#include "popups/popup_wallet_private.h"
#include "services/ov_switchboard_router.h"
#include "services/settings/ov_system_settings.h"
#include "sysapps/switcher_popup_request.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "util/ovutil_uuid.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

// The least time, in milliseconds, that an interaction leaves before a popup dismisses itself.
constexpr uint32_t kDismissExtendMs = 3000;

// Kinds whose behaviour is not part of this build: they have no notice action and no view, so
// they are never asked and the manager discards one shown by id.
const char *prv_no_view(PopupContext *, svgml *) {
    return nullptr;
}

constexpr PopupDescriptor prv_kind(const char *name, uint8_t priority, uint64_t size) {
    return {name, nullptr, prv_no_view, Ovgui_Popups_DefaultCallback, priority, size};
}

// This kind lies outside kTable, so Ovgui_Popups_GetPopupId answers 0 for it.
const PopupDescriptor &kModeHoldSelect = kModeHoldDescriptor;

// The position in this table is the popup id, so the order must match ePopupId: the sixth entry,
// index 5, is kPopupIdPinPad. The entries are copies of the descriptors, and GetPopupId works on
// addresses, so other code has to use pointers obtained from this table and not the original
// descriptor objects.
const PopupDescriptor kTable[kPopupCount] = {
    kTemplateDescriptor,        kExpiredDescriptor,        kRtmDescriptor,
    kNotifCenterDescriptor,     kCallDescriptor,           kPinPadDescriptor,
    kSystemDialogDescriptor,    kPairingDescriptor,        kFwupDescriptor,
    kConfirmDescriptor,         kGoalsDescriptor,          kBatteryDescriptor,
    kChargerFaultDescriptor,    kResetFailDescriptor,      kRunDetectDescriptor,
    kCalibrateDescriptor,       kDownloadPausedDescriptor, kNotifSingleDescriptor,
    kNotifReplyErrorDescriptor, kAlertSingleDescriptor,    kIPassDescriptor,
    kImplicitPaymentDescriptor, kBlockedDescriptor,        kDictationDescriptor,
    kVoiceAssistantDescriptor,  kVaAlertErrorDescriptor,   kMicConfigDescriptor,
    kAodClockDescriptor,        kAodOffHoursDescriptor,    kMusicDescriptor,
    kPaymentDescriptor,         kQuickSettingsDescriptor,  kAppCloseConfirmDescriptor,
    kCriticalBatteryDescriptor, kKelNudgeDescriptor,
};

// Shortcut entries by popup id; 2 is chosen at run time, 9 is the kind without an id.
constexpr uint8_t kShortcutIds[kPopupShortcutCount] = {kPopupIdTemplate,
                                                       kPopupIdPinPad,
                                                       0,
                                                       kPopupIdVoiceAssistant,
                                                       kPopupIdMusic,
                                                       kPopupIdPayment,
                                                       kPopupIdQuickSettings,
                                                       kPopupIdNotifCenter,
                                                       kPopupIdTemplate,
                                                       0};

// State by which popups and the message router inform each other. The two plain flags, for music
// controls and the assistant, keep their value until set again; the pairing mark and the opened
// record are used up by their Take functions. A record id of 0 means that none is waiting.
struct sShared {
    bool pairingStarted;
    bool musicControlsActive;
    bool voiceAssistantOnModeHold;
    uint32_t openedNotifRecord;
};
sShared s_shared;

// Raises a nearly expired timeout and never shortens one: 1200 ms left becomes 3000, 8000 stays. A
// remaining time of 0 is left alone, so no timeout is started here.
void prv_extend_dismiss(PopupContext *context) {
    if (!context) return;
    uint32_t left = Ovgui_Popupmgr_GetDismissTimeRemaining(context);
    if (left >= 1 && left < kDismissExtendMs)
        Ovgui_Popupmgr_SetDismissTimeout(context, kDismissExtendMs);
}

// The view's client data is checked with the popup manager before the cast, so a view that belongs
// to no popup gives null.
PopupContext *prv_context_of(svgml *view) {
    void *data = view && view->doc ? view->doc->client_data : nullptr;
    return Ovgui_Popupmgr_IsPopupContext(data) ? (PopupContext *)data : nullptr;
}

// Plays the standard animations on the element named "popup" and on the view itself, element 0. A
// view without that element is reported and its popup asked to go, yet the view's own animations
// still run, which is why each use of the element is guarded.
void prv_default_signal(svgml *view, PopupContext *context, intptr_t signal) {
    int32_t popup = gravuFindElement(view, 0, 4, "popup");
    if (!popup) {
        ASSERT_Log(kPopupAssertModule, OV_HERE(), __FILE__, __LINE__, __func__, "false");
        if (context) Ovgui_Popupmgr_RequestDiscard(context);
    }
    int32_t mode = 0;
    // A mode that cannot be read, or that reads as 0x80000000, counts as 0, and the select and
    // unselect steps are then left out.
    if (popup && (gravuGetWidgetMode(view, popup, &mode) != 0 || mode == (int32_t)0x80000000))
        mode = 0;
    switch (signal) {
    case kPopupSignalLoaded:
    case kPopupSignalLoadedFirst: {
        // Both signals take the same steps with different flags: kPopupSignalLoaded passes 3 to
        // the animations and 10 to the select, kPopupSignalLoadedFirst passes 0 to both.
        uint32_t flags = signal == kPopupSignalLoaded ? 3 : 0;
        if (popup) gravuAnimateWidget(view, popup, kEvExpand, flags);
        gravuAnimateWidget(view, 0, kEvExpand, flags);
        if (mode && popup)
            gravuSetWidgetState(view, popup, kEvSelect, signal == kPopupSignalLoaded ? 10 : 0);
        break;
    }
    case kPopupSignalActivated:
        if (popup) gravuAnimateWidget(view, popup, kEvEnable, 0);
        prv_extend_dismiss(context);
        break;
    case kPopupSignalReactivated:
        prv_extend_dismiss(context);
        break;
    case kPopupSignalUnload:
        if (popup) gravuAnimateWidget(view, popup, kEvCollapse, 0);
        gravuAnimateWidget(view, 0, kEvCollapse, 0);
        if (mode && popup) gravuSetWidgetState(view, popup, kEvUnselect, 72);
        break;
    case kPopupSignalPreloaded:
        if (popup) gravuAnimateWidget(view, popup, kEvCollapse, 3);
        gravuAnimateWidget(view, 0, kEvCollapse, 3);
        if (mode && popup) gravuSetWidgetState(view, popup, kEvUnselect, 10);
        gravuAnimateWidget(view, 0, kEvEnable, 3);
        break;
    default:
        break;
    }
}

// The common path of all requests between popups: it names the caller, sends the notice and
// returns what the target wrote into the record. The record lives on the stack of the calling
// function and is read as soon as the notice returns, so a target must answer inside its notice
// action and not keep the pointer.
uint32_t prv_deliver(void *caller, uint8_t target, uint16_t sub_kind, PopupRequest *request) {
    const PopupDescriptor *caller_descriptor =
        caller && Ovgui_Popupmgr_IsPopupContext(caller)
            ? Ovgui_Popupmgr_GetPopupDescriptor((PopupContext *)caller)
            : nullptr;
    // A caller that is null or not a popup context is reported as id 0, the same value as the
    // template popup.
    request->callerId = Ovgui_Popups_GetPopupId(caller_descriptor);
    // Preset so that a target which ignores the request yields 3 and is not mistaken for success.
    request->result = 3;
    Ovgui_Popupmgr_SendNotice(&kTable[target], kPopupRequestType, sub_kind, (uintptr_t)request);
    return (uint32_t)request->result;
}

// The manager's way into this registry. The range is checked on the 32-bit value before it is
// narrowed; otherwise id 256 would wrap to 0 and return the template popup.
const sOvguiPopupsHooks kHooks = [] {
    sOvguiPopupsHooks h = {};
    h.get_popup_by_id = [](uint32_t id) {
        return id < kPopupCount ? Ovgui_Popups_GetPopupById((uint8_t)id) : nullptr;
    };
    h.get_popup_id = Ovgui_Popups_GetPopupId;
    h.get_shortcut = [](uint32_t index) {
        return index < kPopupShortcutCount ? Ovgui_Popups_GetShortcut((uint8_t)index) : nullptr;
    };
    h.route_system_message = Ovgui_Popups_RouteSystemMessage;
    h.product_init = Ovgui_Popups_ProductInit;
    h.product_uninit = Ovgui_Popups_ProductUninit;
    return h;
}();

uint32_t prv_switcher_request(void *caller, uint8_t target, uint8_t value, uint8_t priority,
                              void *data) {
    return Ovgui_Popups_RequestPopup(caller, target, value, priority, data);
}

} // namespace

const PopupDescriptor *Ovgui_Popups_GetPopupById(uint8_t id) {
    return id < kPopupCount ? &kTable[id] : nullptr;
}

// The reverse of GetPopupById, worked out from the descriptor's address. Null and descriptors
// outside the table give 0, which is also the template's id, so 0 alone does not prove a match.
uint32_t Ovgui_Popups_GetPopupId(const PopupDescriptor *descriptor) {
    if (!descriptor || descriptor < &kTable[0] || descriptor >= &kTable[kPopupCount]) return 0;
    return (uint32_t)(descriptor - &kTable[0]);
}

// Indexes 2 and 9 are answered before the table lookup, so their zeros in kShortcutIds are only
// placeholders. Index 2 follows the user's setting and may give null, meaning that there is no
// popup to show.
const PopupDescriptor *Ovgui_Popups_GetShortcut(uint8_t index) {
    if (index >= kPopupShortcutCount) return nullptr;
    if (index == 9) return &kModeHoldSelect;
    if (index != 2) return &kTable[kShortcutIds[index]];
    uint32_t setting = OvSystemSettings_Get_Primitive((OvSystemSettingId)38);
    // The assistant flag overrides the choices 0 to 5; higher settings are not affected by it.
    if (setting <= 5 && s_shared.voiceAssistantOnModeHold) return &kTable[kPopupIdVoiceAssistant];
    switch (setting) {
    case 0:
        return &kModeHoldSelect;
    case 1: {
        // Preset to 1, so the assistant is chosen when the read leaves the array untouched.
        uint32_t status[2] = {1, 1};
        OvSystemSettings_Get((OvSystemSettingId)46, status, sizeof status);
        return status[0] == 1 ? &kTable[kPopupIdVoiceAssistant] : &kModeHoldSelect;
    }
    case 2:
        return &kTable[kPopupIdPayment];
    case 3:
        return &kTable[kPopupIdQuickSettings];
    case 4:
        return &kTable[kPopupIdMusic];
    case 5:
        return &kTable[kPopupIdNotifCenter];
    case 7:
        OV_LOGI("%s:%d: Launching Timer app with params: '%s'", "LaunchTimerApp", __LINE__, "sw");
        return nullptr;
    case 9:
        OV_LOGI("%s:%d: Launching Timer app with params: '%s'", "LaunchTimerApp", __LINE__, "cd");
        return nullptr;
    default:
        return nullptr;
    }
}

// Asks a popup to show itself; the target decides, and its answer is returned. An unknown id gives
// 1 and a target that does not respond gives 3. Priority 255 stands for the default in the
// target's descriptor.
uint32_t Ovgui_Popups_RequestPopup(void *caller, uint8_t target, uint8_t value, uint8_t priority,
                                   void *data) {
    if (target >= kPopupCount) return 1;
    PopupRequest request = {};
    request.priority = priority == 255 ? kTable[target].defaultPriority : priority;
    request.value = value;
    request.data = (uintptr_t)data;
    return prv_deliver(caller, target, kPopupRequestShow, &request);
}

// Only a queued popup can be released; for any other the result is 1 and no notice is sent.
uint32_t Ovgui_Popups_ReleasePopup(void *caller, uint8_t target, void *data) {
    if (target >= kPopupCount || !Ovgui_Popups_IsPopupQueued(target)) return 1;
    PopupRequest request = {};
    request.data = (uintptr_t)data;
    return prv_deliver(caller, target, kPopupRequestRelease, &request);
}

// Unlike a release, this does not look at the queue, so a popup that is not queued hears the
// notice too.
uint32_t Ovgui_Popups_NotifyPopup(void *caller, uint8_t target, uint64_t value) {
    if (target >= kPopupCount) return 1;
    PopupRequest request = {};
    request.data = (uintptr_t)value;
    return prv_deliver(caller, target, kPopupRequestNotify, &request);
}

// Asks the target, and then the queue, whether only held entries lie between caller and target.
// The result is 0 when the target agrees and nothing else is in between, and 18 when the target is
// not queued or an entry in between is not held. The caller must be a popup context, otherwise it
// is 1.
uint32_t Ovgui_Popups_QueryPopupBelow(void *caller, uint8_t target, void *data) {
    if (target >= kPopupCount) return 1;
    const PopupDescriptor *caller_descriptor =
        caller && Ovgui_Popupmgr_IsPopupContext(caller)
            ? Ovgui_Popupmgr_GetPopupDescriptor((PopupContext *)caller)
            : nullptr;
    if (!caller_descriptor) return 1;
    if (!Ovgui_Popups_IsPopupQueued(target)) return 18;
    PopupRequest request = {};
    request.data = (uintptr_t)data;
    uint32_t result = prv_deliver(caller, target, kPopupRequestQueryBelow, &request);
    if (result != 0) return result;
    // Positions are read after the notice, so a change the target made to the queue is taken into
    // account.
    uint8_t from = Ovgui_Popupmgr_GetQueuePosition(caller_descriptor);
    uint8_t to = Ovgui_Popupmgr_GetQueuePosition(&kTable[target]);
    if (from == kPopupNoPosition || to == kPopupNoPosition) return result;
    uint8_t low = from < to ? from : to, high = from < to ? to : from;
    // Both ends are left out and either may come first: positions 4 and 1 check 2 and 3, while
    // neighbours check nothing.
    for (uint8_t p = (uint8_t)(low + 1); p < high; p++) {
        if (!(Ovgui_Popupmgr_GetQueueEntryFlags(p) & kPopupFlagHeld)) return 18;
    }
    return result;
}

bool Ovgui_Popups_IsPopupQueued(uint8_t id) {
    if (id >= kPopupCount) return false;
    return (Ovgui_Popupmgr_GetFlagsByDescriptor(&kTable[id]) & kPopupFlagQueued) != 0;
}

bool Ovgui_Popups_IsPopupActive(uint8_t id) {
    if (id >= kPopupCount) return false;
    return (Ovgui_Popupmgr_GetFlagsByDescriptor(&kTable[id]) & kPopupFlagActive) != 0;
}

// The standard event handling for popup views. Signals go to the animations, "touchdown-button"
// only buys time, and the Back key or one of the three named buttons discards the popup. A kind
// whose primary or secondary button does something else has to handle that event itself before
// passing events here.
int Ovgui_Popups_DefaultCallback(svgml *view, int32_t element, int32_t, int64_t, int32_t event,
                                 intptr_t a1, intptr_t, intptr_t) {
    PopupContext *context = prv_context_of(view);
    if (event == kEvSignal) {
        prv_default_signal(view, context, a1);
        return 0;
    }
    // Element 0 has no name to look up, so the name may be null and is tested before each
    // comparison.
    const char *name = element ? gravuGetElementName(view, element) : nullptr;
    if (event == kEvActivate && name && strcmp(name, "touchdown-button") == 0) {
        prv_extend_dismiss(context);
        return 0;
    }
    bool dismiss = event == kEvKeyPress && a1 == kOvGuiGlueKeyBack;
    if (event == kEvActivate && name &&
        (strcmp(name, "primary-button") == 0 || strcmp(name, "secondary-button") == 0 ||
         strcmp(name, "dismiss-button") == 0))
        dismiss = true;
    if (dismiss && context) Ovgui_Popupmgr_RequestDiscard(context);
    return 0;
}

// Clears the shared state first, so nothing from an earlier run of the host is taken for current,
// then directs show events to the host queue and starts the media and system popups. A failed
// registration is fatal, because records could not bring up popups without it.
uint32_t Ovgui_Popups_ProductInit(AppCommon *host) {
    s_shared = {};
    // Show events of switchboard records come to the host queue, with record changes.
    int32_t registered = Ov_SwitchboardRouter_Register(
        SWBID_EVENT_POPUP_SHOW, host->queue, kOvSwbChangeMaskDeleted | kOvSwbChangeMaskAdded);
    OV_ASSERT_FATAL(registered == 0);
    Ovgui_Popups_MediaInit(host);
    Ovgui_Popups_SystemInit(host);
    return kov_ok;
}

// Must follow a successful ProductInit, since unregistering an event that is not registered would
// trip the fatal check.
void Ovgui_Popups_ProductUninit(AppCommon *host) {
    Ovgui_Popups_MediaUninit(host);
    Ovgui_Popups_SystemUninit(host);
    OV_ASSERT_FATAL(Ov_SwitchboardRouter_Unregister(SWBID_EVENT_POPUP_SHOW) == kov_ok);
}

void Ovgui_Popups_SetMusicControlsActive(bool active) {
    s_shared.musicControlsActive = active;
}
bool Ovgui_Popups_IsMusicControlsActive() {
    return s_shared.musicControlsActive;
}
void Ovgui_Popups_SetOpenedNotifRecord(uint32_t record_id) {
    s_shared.openedNotifRecord = record_id;
}
// Tells whether this record is the one marked as opened, and clears the mark when it is, so the
// answer is true once per mark. Another record leaves the mark in place. Id 0 is refused because
// it would match the empty state.
bool Ovgui_Popups_TakeOpenedNotifRecord(uint32_t record_id) {
    OV_ASSERT_FATAL(record_id != 0);
    if (s_shared.openedNotifRecord != record_id) return false;
    s_shared.openedNotifRecord = 0;
    return true;
}
uint32_t Ovgui_Popups_SetVoiceAssistantOnModeHold(bool on) {
    s_shared.voiceAssistantOnModeHold = on;
    return 0;
}
bool Ovgui_Popups_IsVoiceAssistantOnModeHold() {
    return s_shared.voiceAssistantOnModeHold;
}
void Ovgui_Popups_SetPairingStarted() {
    s_shared.pairingStarted = true;
}
bool Ovgui_Popups_TakePairingStarted() {
    bool was = s_shared.pairingStarted;
    s_shared.pairingStarted = false;
    return was;
}

// An active implicit payment is the one case in which a queue that is not empty does not stand in
// the way.
bool Ovgui_Popups_CanOpenNotifCenter() {
    return !Ovgui_Popupmgr_IsQueueNotEmpty() || Ovgui_Popups_IsPopupActive(kPopupIdImplicitPayment);
}

// Starts the app through the launcher; 0 only when the launch was taken (the app starts now, or
// once the running one has ended), otherwise the launcher's refusal, so callers never act on a
// launch that did not happen.
uint32_t Ovgui_Popups_LaunchApp(const uint8_t *uuid, const char *const *arguments, uint32_t) {
    if (!uuid) return kov_invalid_param;
    OvUuid value;
    // Reads a full UUID of raw bytes, so the argument must not point to its text form; the
    // launcher gets the text made from it.
    memcpy(value.bytes, uuid, sizeof value.bytes);
    char text[kOvUuidTextSize];
    OvUtil_Uuid_ToString(&value, text);
    eOvStatus status = Ov_Gui_Launcher_LaunchAppByUuid(text, arguments, false);
    // kOvLauncherNoApp counts as a launch that was taken, and callers see kov_ok for it.
    if (status == kov_ok || status == kOvLauncherNoApp) return kov_ok;
    OV_LOGW("Popups: the launch of %s was refused (%u)", text, (unsigned)status);
    return status;
}

// Charger popups are handled first and without force, so a repeated state brings up nothing new.
// The always-on clock is told on every call, but only while it is queued and the setting reads 0.
void Ovgui_Popups_OnBatteryEvent(uint32_t charger_state) {
    Ovgui_Popups_HandleChargerState(charger_state, false);
    if (!Ovgui_Popups_IsPopupQueued(kPopupIdAodClock) ||
        OvSystemSettings_Get_Primitive(kov_system_setting_aod_app_available) != 0)
        return;
    // Lives on this function's stack, so the clock must read it within the notice.
    sOvAodChargerNotice event = {Ov_Battery_GetLevel(), charger_state};
    Ovgui_Popupmgr_SendNotice(&kTable[kPopupIdAodClock], kov_msg_charger, 0, (uintptr_t)&event);
}

// Runs its steps once: if hooks are already present, the switcher's hooks are left alone as well.
void Ovgui_Popups_Register() {
    if (Ovgui_Popupmgr_GetPopupsHooks()) return;
    Ovgui_Popupmgr_SetPopupsHooks(&kHooks);
    Switcher_SetPopupRequestHook(prv_switcher_request);
    Switcher_SetPopupDebugHooks(Ovgui_Popups_HandleChargerState,
                                Ovgui_Popups_SetVoiceAssistantOnModeHold);
}
