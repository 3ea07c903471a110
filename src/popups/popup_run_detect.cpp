// The run-detection popup: offers to record a detected run, starts the exercise on request or,
// before the wearer has seen the offer once, by itself after a minute.
#include "popups/popup_run_detect_private.h"

#include <cstring>

#include "host/sim/ov_sim_run_detect.h"
#include "host/sim/ov_vibe.h"
#include "popups/popup_system_common_private.h"
#include "services/ov_service_display.h"
#include "services/ov_service_location.h"
#include "services/settings/ov_settings_mgr.h"
#include "services/settings/ov_system_settings.h"
#include "util/ovutil_uuid.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_time.h"

namespace {

constexpr uint32_t kExerciseApp = 0x13F2;
constexpr uint32_t kAutoStartMs = 60000;
// The offer shows the run's time in whole seconds: it is brought up to date when the next second
// is reached, not more often, since every wake-up draws the screen again.
constexpr uint32_t kElapsedStepMs = 1000;
constexpr int64_t kGpsTimerMs = 1000;
constexpr int64_t kElapsedTimerTag = 0xBEEF;
constexpr int64_t kGpsTimerTag = 0xDEAD;
constexpr uint16_t kRunStopped = 4, kRunStarted = 16;
constexpr uint32_t kLaunchBusy = 18;
constexpr uint32_t kTextFirstUseSeen = 924058505, kTextFirstUse = 668025926;

sOvRunDetectData *prv_data(PopupContext *context) {
    return (sOvRunDetectData *)PopupSys_Data(context);
}

// Whether the wearer has seen the offer before, read through a settings client of its own. A
// client that cannot be opened, read or closed is reported and the offer counts as seen, so
// that no exercise starts on its own because of a failed read.
bool prv_first_use_seen() {
    int32_t handle = Ov_SettingsMgr_Open(kOvSettingsStoreSystem, 0);
    if (handle <= 0) {
        OV_LOGE("Run Detect: no settings client: %d", (int)handle);
        POPUP_SYS_REPORT("RunDetect_NoticeAction", "handle > 0");
        return true;
    }
    uint32_t value = 0;
    uint16_t length = 0;
    eOvStatus status = Ov_SettingsMgr_Get(handle, kov_system_setting_runDetectFirstUse, &value,
                                          sizeof value, &length);
    eOvStatus closed = Ov_SettingsMgr_Close(handle);
    if (status != kov_ok || length != sizeof value || closed != kov_ok) {
        OV_LOGE("Run Detect: runDetectFirstUse unreadable: %d, %d", (int)status, (int)closed);
        POPUP_SYS_REPORT("RunDetect_NoticeAction", "kov_ok == status");
        return true;
    }
    return value != 0;
}

uint32_t prv_launch(uint32_t mode) {
    OvUuid uuid = {};
    OvUtil_AppUuid_FromBuiltinId(kExerciseApp, &uuid);
    const char *const arguments[] = {"autorun", nullptr, nullptr};
    return Ovgui_Popups_LaunchApp(uuid.bytes, arguments, mode);
}

// Shows how long the run has lasted and, while that is known, wakes the view when the shown
// second changes. A run whose start the service could not tell shows 0, and nothing ticks.
void prv_update_elapsed(svgml *view, const sOvRunDetectData *data) {
    uint32_t elapsed = data->timing ? (uint32_t)Ov_Vos_TimeGetMs() - data->runStartMs : 0;
    int32_t value = PopupSys_Find(view, 0, "elapsed-time-value");
    int32_t text = value ? PopupSys_Find(view, value, "text") : 0;
    if (text) gravuSetWidgetValue(view, text, (int32_t)elapsed, 0);
    if (data->timing)
        gravuSetTimer(view, kElapsedStepMs - elapsed % kElapsedStepMs, kElapsedTimerTag);
}

uint8_t s_fix_status;

} // namespace

const PopupDescriptor kRunDetectDescriptor = {
    "Run Detect",
    RunDetect_NoticeAction,
    [](PopupContext *, svgml *) { return "./Resources/popups/popup_run_detect.gui"; },
    RunDetect_ViewEvent,
    10,
    8};

bool RunDetect_StartExercise(uint32_t mode) {
    uint32_t result = prv_launch(mode);
    if (result == 0) {
        Ov_RunDetect_NotifyStart();
        return true;
    }
    if (result != kLaunchBusy) OV_LOGW("Run Detect: the exercise did not start: %u", result);
    return result == kLaunchBusy;
}

uint32_t RunDetect_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                                uint16_t sub_kind, uintptr_t data) {
    switch (kind) {
    case 1:
        return type == kov_msg_autodetect && sub_kind == kRunStarted ? (uint32_t)kPopupActionDefault
                                                                     : 0u;
    case 17:
        return type == kov_msg_autodetect && sub_kind == kRunStopped
                   ? (uint32_t)kPopupActionDiscard
                   : (uint32_t)kPopupActionDefault;
    case 20:
        return RunDetect_StartExercise(0) ? (uint32_t)kPopupActionDiscard : 0u;
    case 22:
        if (data == kPopupChangeFocusReleased) Ov_Vibe_PlayPattern(kPopupVibeNudge);
        return kPopupActionDefault;
    case 49:
    case 50:
    case 52:
        Ov_RunDetect_NotifyShown();
        if ((Ovgui_Popupmgr_GetState() & (1u << 15)) == 0) {
            Ov_Vibe_PlayPattern(kPopupVibeNudge);
            Ov_ServiceDisplay_Poke();
        }
        if (!prv_first_use_seen()) Ovgui_Popupmgr_SetTimerNotice(context, kAutoStartMs);
        return kPopupActionDefault;
    default:
        return kPopupActionDefault;
    }
}

int RunDetect_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                        intptr_t a1, intptr_t a2, intptr_t a3) {
    PopupContext *context = PopupSys_ContextOf(view);
    sOvRunDetectData *data = prv_data(context);
    if (!data) return 0;
    const char *name = element ? gravuGetElementName(view, element) : nullptr;
    bool setup = PopupSys_IsSetupPass(event, a3);
    if (setup && name && strcmp(name, "primary-copy") == 0) {
        const char *text =
            PopupSys_Text(view, prv_first_use_seen() ? kTextFirstUseSeen : kTextFirstUse);
        if (text) gravuSetWidgetText(view, element, (int32_t)strlen(text), text);
    } else if (setup && name && strcmp(name, "elapsed-time-value") == 0) {
        uint32_t duration = 0;
        if (!data->timing && Ov_RunDetect_GetElapsed(&duration) == kov_ok) {
            data->runStartMs = (uint32_t)Ov_Vos_TimeGetMs() - duration;
            data->timing = 1;
        }
        prv_update_elapsed(view, data);
        return 0;
    } else if (setup && name && strcmp(name, "gps-status") == 0) {
        uint8_t status = 0;
        Ov_ServiceLocation_GetFixStatus(&status);
        s_fix_status = status;
        gravuSetWidgetValue(view, element, status, 0);
        gravuSetTimer(view, kGpsTimerMs, kGpsTimerTag);
        return 0;
    }
    if (event == kEvActivate && name && strcmp(name, "start-run-button") == 0) {
        if (RunDetect_StartExercise(2)) Ovgui_Popupmgr_RequestDiscard(context);
    } else if (event == kEvTimer && a3 == kGpsTimerTag) {
        uint8_t status = 0;
        Ov_ServiceLocation_GetFixStatus(&status);
        int32_t gps = PopupSys_Find(view, 0, "gps-status");
        if (gps && status != s_fix_status) gravuSetWidgetValue(view, gps, status, 0);
        s_fix_status = status;
        gravuSetTimer(view, kGpsTimerMs, kGpsTimerTag);
        return 0;
    } else if (event == kEvTimer && a3 == kElapsedTimerTag) {
        prv_update_elapsed(view, data);
        return 0;
    } else if (event == kEvKeyPress && a1 == kOvGuiGlueKeyBack) {
        Ov_RunDetect_NotifyBack();
    }
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}
