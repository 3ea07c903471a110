// The power popups.
#include "popups/popup_power_private.h"

#include <cstdio>
#include <cstring>

#include "appmgmt/ovpub_settings.h"
#include "host/sim/ov_sim_battery.h"
#include "host/sim/ov_sim_music_download.h"
#include "host/sim/ov_vibe.h"
#include "popups/popup_system_common_private.h"
#include "services/ov_service_display.h"

namespace {

// Sources are numbered from 1, so per-source arrays are indexed with source - 1. Source 5 has no
// entry in kTextSourceNames, which holds names for 1 to 4.
constexpr uint32_t kSources = 5;
constexpr uint32_t kTextTitleHead = 909261997, kTextTitleTail = 583379391;
constexpr uint32_t kTextSourceNames[4] = {97124102, 461580078, 215103796, 953862692};
constexpr uint32_t kTextPaused = 881895742;
constexpr uint32_t kTextDate12 = 59934826, kTextDate24 = 1012657622;
// Kept in the popup data between setup passes; prv_show_transfer compares the previous and the new
// value to decide whether the layout has to change.
constexpr uint32_t kKindNone = 0, kKindInProgress = 1, kKindPaused = 2;

// The transfer identifier of each source at the last forced show, so that only a transfer that
// changed since is reported as paused. Touched only on the popup manager's thread.
uint32_t s_transfer_ids[kSources];

struct sTransferStatus {
    uint32_t state;
    uint32_t flags;
    uint32_t spare[2];
    uint32_t id;
};

// Clears the result before asking, so a source that cannot be read leaves zeros behind, and false
// tells the caller to pass over it.
bool prv_status(uint32_t source, sTransferStatus *out) {
    *out = {};
    uint32_t words[2] = {0, 0};
    if (Ov_MusicDownload_GetStatus((int32_t)source, words) != kov_ok) return false;
    out->state = words[0];
    out->flags = words[1];
    return true;
}

// States 1, 2 and 9 count as a running transfer; other values, 0 included, do not.
bool prv_in_progress(const sTransferStatus &s) {
    return s.state == 1 || s.state == 2 || s.state == 9;
}

void prv_remember_transfers() {
    for (uint32_t source = 1; source <= kSources; source++) {
        sTransferStatus status;
        if (prv_status(source, &status)) s_transfer_ids[source - 1] = status.id;
    }
}

// Puts the battery level on the element itself as text and on the bar inside it. A layout without
// a bar still gets the text.
void prv_show_charge(svgml *view, int32_t element) {
    uint8_t level = Ov_Battery_GetLevel();
    int32_t bar = PopupSys_Find(view, element, "progress-bar");
    if (bar) gravuSetWidgetValue(view, bar, level, 0);
    // The level is one byte, so the longest text is "255%", five bytes with the terminator.
    char text[8];
    snprintf(text, sizeof text, "%u%%", (unsigned)level);
    gravuSetWidgetText(view, element, (int32_t)strlen(text), text);
}

// Sets the state of a named element, looked up from the top of the view. A name the layout lacks
// is passed over, so callers need not check.
void prv_state_of(svgml *view, const char *name, int32_t trigger) {
    int32_t element = PopupSys_Find(view, 0, name);
    if (element) gravuSetWidgetState(view, element, trigger, 0);
}

// Scans the sources in ascending order and stops at the first one that yields something to show,
// so a lower number wins when several transfers run. The result is compared with the kind from the
// previous pass, and the charge and download elements are switched only on a transition.
void prv_show_transfer(svgml *view, int32_t element, sOvBatteryPopupData *data) {
    uint32_t kind = kKindNone;
    for (uint32_t source = 1; source <= kSources && kind == kKindNone; source++) {
        sTransferStatus status;
        if (!prv_status(source, &status)) continue;
        uint32_t done = 0, total = 0;
        // When the progress of a running transfer cannot be read, neither branch applies and the
        // scan goes on to the next source.
        if (prv_in_progress(status) &&
            Ov_MusicDownload_GetProgress((int32_t)source, &done, &total) == kov_ok) {
            // Guards the name table: source 5 would index past its four entries, so its title text
            // stays as it is.
            if (source <= 4) {
                char title[160];
                const char *head = PopupSys_Text(view, kTextTitleHead);
                const char *name = PopupSys_Text(view, kTextSourceNames[source - 1]);
                const char *tail = PopupSys_Text(view, kTextTitleTail);
                // A text that cannot be looked up becomes an empty part, and a title longer than
                // 159 bytes is cut.
                snprintf(title, sizeof title, "%s%s%s", head ? head : "", name ? name : "",
                         tail ? tail : "");
                PopupSys_SetText(view, element, "title-text", title);
            }
            uint32_t percent = Battery_TransferPercent(done, total);
            char text[8];
            snprintf(text, sizeof text, "%u%%", (unsigned)percent);
            gravuSetWidgetText(view, element, (int32_t)strlen(text), text);
            int32_t bar = PopupSys_Find(view, element, "progress-bar");
            if (bar) gravuSetWidgetValue(view, bar, (int32_t)percent, 0);
            data->downloadSource = source;
            // downloadKind still holds the kind of the previous pass here, as it is updated after
            // the loop. The state is therefore set once on entering progress and not again at each
            // percent update.
            if (data->downloadKind != kKindInProgress)
                gravuSetWidgetState(view, element, kEvUnhighlight, 0);
            kind = kKindInProgress;
        } else if (!prv_in_progress(status) && (status.flags == 1 || status.flags == 3) &&
                   status.id != s_transfer_ids[source - 1]) {
            const char *paused = PopupSys_Text(view, kTextPaused);
            if (paused) gravuSetWidgetText(view, element, (int32_t)strlen(paused), paused);
            gravuSetWidgetState(view, element, kEvHighlight, 0);
            int32_t bar = PopupSys_Find(view, element, "progress-bar");
            if (bar) gravuSetWidgetValue(view, bar, 100, 0);
            kind = kKindPaused;
        }
    }
    // The old kind has to be saved before it is overwritten; the transitions below depend on both
    // values.
    data->prevDownloadKind = data->downloadKind;
    data->downloadKind = kind;
    // A transfer that was in progress and is gone gives the room back to the large charge display.
    // With the kind unchanged, as in 1 to 1, neither branch runs and the layout is left alone.
    if (data->prevDownloadKind == kKindInProgress && kind == kKindNone) {
        prv_state_of(view, "charging-info-large", kEvEnable);
        prv_state_of(view, "charging-info-small", kEvDisable);
        prv_state_of(view, "download-info", kEvDisable);
    } else if (data->prevDownloadKind == kKindNone && kind != kKindNone) {
        // The first transfer seen, for example kind 0 to 1, shrinks the charge display to make
        // room for the download element.
        prv_state_of(view, "charging-info-large", kEvDisable);
        prv_state_of(view, "charging-info-small", kEvEnable);
        prv_state_of(view, "download-info", kEvEnable);
    }
}

// True only when data is nonzero as well, because the callers cast it to a PopupRequest and write
// its result.
bool prv_is_show_request(uint32_t type, uint16_t sub_kind, uintptr_t data) {
    return type == kPopupRequestType && sub_kind == kPopupRequestShow && data;
}

} // namespace

// The last value, 12, matches the size the header asserts for sOvBatteryPopupData, the record
// Battery_ViewEvent gets back from PopupSys_Data. The other power popups have 0 there and their
// handlers use no such record.
const PopupDescriptor kBatteryDescriptor = {
    "Battery",
    Battery_NoticeAction,
    [](PopupContext *, svgml *) { return "./Resources/popups/popup_battery.gui"; },
    Battery_ViewEvent,
    6,
    12};
const PopupDescriptor kChargerFaultDescriptor = {
    "Charger fault",
    ChargerFault_NoticeAction,
    [](PopupContext *, svgml *) { return "./Resources/popups/popup_charger_fault.gui"; },
    Ovgui_Popups_DefaultCallback,
    6,
    0};
const PopupDescriptor kCriticalBatteryDescriptor = {
    "SysCriticalBattery",
    CriticalBattery_NoticeAction,
    [](PopupContext *, svgml *) { return "./Resources/popups/popup_critical_battery.gui"; },
    CriticalBattery_ViewEvent,
    6,
    0};
const PopupDescriptor kDownloadPausedDescriptor = {
    "MusicDownloadPaused",
    DownloadPaused_NoticeAction,
    [](PopupContext *, svgml *) { return "./Resources/popups/popup_music_download_paused.gui"; },
    Ovgui_Popups_DefaultCallback,
    7,
    0};

uint32_t Battery_TransferPercent(uint32_t done, uint32_t total) {
    // Multiplies in 64 bits: 50,000,000 done times 100 is 5,000,000,000, which no longer fits 32
    // bits. The division rounds down, so 2 of 3 gives 66 and 100 appears only once done reaches
    // total.
    return total == 0 ? 0 : (uint32_t)((uint64_t)done * 100 / total);
}

// Kinds 17, 49, 50 and 52 restart the three-second dismiss timeout. Only 17 and 49 may carry a
// show request, whose result is set to 0, and only 17 asks for a refresh.
uint32_t Battery_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                              uint16_t sub_kind, uintptr_t data) {
    switch (kind) {
    case 17:
    case 49:
        if (prv_is_show_request(type, sub_kind, data)) {
            PopupRequest *request = (PopupRequest *)data;
            request->result = 0;
            // A forced show: the transfers seen now are not reported as paused later.
            if (Ovgui_Popupmgr_IsPowerGood() && request->data) prv_remember_transfers();
        }
        Ovgui_Popupmgr_SetDismissTimeout(context, kBatteryPopupDismissMs);
        return kind == 17 ? (uint32_t)kPopupActionRefresh : (uint32_t)kPopupActionDefault;
    case 50:
    case 52:
        Ovgui_Popupmgr_SetDismissTimeout(context, kBatteryPopupDismissMs);
        return kPopupActionDefault;
    case 22:
        // The popup has no purpose once external power is gone, so that change discards it; other
        // changes leave it up.
        return data == kPopupChangePowerGoodCleared ? (uint32_t)kPopupActionDiscard
                                                    : (uint32_t)kPopupActionDefault;
    default:
        return kPopupActionDefault;
    }
}

// Fills the named elements during the setup pass, then hands the event to the default callback in
// either case, so the common popup behaviour still applies to them.
int Battery_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                      intptr_t a1, intptr_t a2, intptr_t a3) {
    PopupContext *context = PopupSys_ContextOf(view);
    if (!context) return 0;
    sOvBatteryPopupData *data = (sOvBatteryPopupData *)PopupSys_Data(context);
    const char *name = element ? gravuGetElementName(view, element) : nullptr;
    if (name && data && PopupSys_IsSetupPass(event, a3)) {
        if (strcmp(name, "charging-info-small") == 0 || strcmp(name, "charging-info-large") == 0) {
            prv_show_charge(view, element);
        } else if (strcmp(name, "download-info") == 0) {
            prv_show_transfer(view, element, data);
        } else if (strcmp(name, "date") == 0) {
            uint32_t clock = 0, length = 0;
            // A clock setting that cannot be read falls back to the 12-hour format, the same as
            // the value 1.
            bool twelve =
                Ovpub_Settings_GetClockType(&clock, sizeof clock, &length) != kov_ok || clock == 1;
            PopupSys_SetTextById(view, element, "format", twelve ? kTextDate12 : kTextDate24);
            gravuSetWidgetValue(view, element, (int32_t)0x80000000, 3);
        }
    }
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}

// Vibrates and restarts the one-minute timeout both when the notice is shown and on kinds 50 and
// 52. The popup is discarded when the low-voltage condition clears.
uint32_t ChargerFault_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                                   uint16_t sub_kind, uintptr_t data) {
    switch (kind) {
    case 17:
    case 49:
        if (prv_is_show_request(type, sub_kind, data)) ((PopupRequest *)data)->result = 0;
        Ov_Vibe_PlayPattern(kPopupVibeNudge);
        Ovgui_Popupmgr_SetDismissTimeout(context, kChargerFaultDismissMs);
        return 0;
    case 50:
    case 52:
        Ov_Vibe_PlayPattern(kPopupVibeNudge);
        Ovgui_Popupmgr_SetDismissTimeout(context, kChargerFaultDismissMs);
        return kPopupActionDefault;
    case 22:
        return data == kPopupChangeVoltageLowCleared ? (uint32_t)kPopupActionDiscard
                                                     : (uint32_t)kPopupActionDefault;
    default:
        return kPopupActionDefault;
    }
}

// Sets no dismiss timeout, unlike the battery and charger fault popups; the change it reacts to is
// power becoming good, which discards it.
uint32_t CriticalBattery_NoticeAction(uint32_t kind, PopupContext *, uint32_t type,
                                      uint16_t sub_kind, uintptr_t data) {
    switch (kind) {
    case 17:
    case 49:
        if (prv_is_show_request(type, sub_kind, data)) ((PopupRequest *)data)->result = 0;
        return kind == 17 ? (uint32_t)kPopupActionRefresh : (uint32_t)kPopupActionDefault;
    case 22:
        return data == kPopupChangePowerGoodSet ? (uint32_t)kPopupActionDiscard
                                                : (uint32_t)kPopupActionDefault;
    default:
        return kPopupActionDefault;
    }
}

// Events without a popup context or without an element end here with 0 and do not reach the
// default callback.
int CriticalBattery_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time,
                              int32_t event, intptr_t a1, intptr_t a2, intptr_t a3) {
    if (!PopupSys_ContextOf(view) || !element) return 0;
    const char *name = gravuGetElementName(view, element);
    // Activating the button moves from the warning to the information view. Its other events are
    // consumed too, so the default callback does not see them.
    if (name && strcmp(name, "next-button") == 0) {
        if (event == kEvActivate) {
            PopupSys_Animate(view, 0, "popup", kEvUnhighlight, 0);
            PopupSys_Animate(view, 0, "info-view", kEvHighlight, 0);
        }
        return 0;
    }
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}

// Wakes attention with a nudge and a display poke. It is discarded when power returns, and also
// when the voltage gets low.
uint32_t DownloadPaused_NoticeAction(uint32_t kind, PopupContext *, uint32_t, uint16_t,
                                     uintptr_t data) {
    switch (kind) {
    case 17:
    case 49:
    case 50:
    case 52:
        Ov_Vibe_PlayPattern(kPopupVibeNudge);
        Ov_ServiceDisplay_Poke();
        return kPopupActionDefault;
    case 22:
        return data == kPopupChangeVoltageLowSet || data == kPopupChangePowerGoodSet
                   ? (uint32_t)kPopupActionDiscard
                   : (uint32_t)kPopupActionDefault;
    default:
        return kPopupActionDefault;
    }
}
