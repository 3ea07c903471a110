// Popup requests from the system apps: the popup registry sits above them and registers its
// request function at start-up.
#include "sysapps/switcher_popup_request.h"

#include <atomic>

#include "vos/ov_debug_log.h"
#include "vos/ov_status.h"

namespace {

// Null until a registry registers, and null again if it passes null. Being atomic, a load that
// races a store yields either the old pointer or the new one.
std::atomic<tSwitcherPopupRequest> s_hook{nullptr};

} // namespace

void Switcher_SetPopupRequestHook(tSwitcherPopupRequest hook) {
    s_hook.store(hook);
}

uint32_t Switcher_RequestPopup(void *caller, uint8_t target, uint8_t value, uint8_t priority,
                               void *data) {
    // One load into a local, so the null test and the call use the same pointer even if the hook
    // is replaced in between.
    tSwitcherPopupRequest hook = s_hook.load();
    if (!hook) {
        Ov_DebugLog_Log(30, "Popup %u requested, but no popup registry runs", target);
        return kov_fail;
    }
    return hook(caller, target, value, priority, data);
}

namespace {

std::atomic<tSwitcherPopupChargerState> s_charger_state{nullptr};
std::atomic<tSwitcherPopupModeHold> s_mode_hold{nullptr};

} // namespace

void Switcher_SetPopupDebugHooks(tSwitcherPopupChargerState charger_state,
                                 tSwitcherPopupModeHold voice_assistant_on_mode_hold) {
    // Two separate stores: a call between them can meet one new hook and one old, so each request
    // below tests only its own.
    s_charger_state.store(charger_state);
    s_mode_hold.store(voice_assistant_on_mode_hold);
}

uint32_t Switcher_PopupChargerState(uint32_t state, bool force) {
    tSwitcherPopupChargerState hook = s_charger_state.load();
    if (!hook) {
        Ov_DebugLog_Log(30, "Charger state %u given, but no popup registry runs", state);
        return kov_fail;
    }
    // The hook returns nothing, so kov_ok means only that it was called.
    hook(state, force);
    return kov_ok;
}

uint32_t Switcher_PopupSetVoiceAssistantOnModeHold(bool on) {
    tSwitcherPopupModeHold hook = s_mode_hold.load();
    if (!hook) {
        Ov_DebugLog_Log(30, "Mode-button hold choice given, but no popup registry runs");
        return kov_fail;
    }
    return hook(on);
}
