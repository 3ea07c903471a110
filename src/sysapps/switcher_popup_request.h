// Popup requests from the system apps: the popup registry sits above them and registers its
// request function at start-up.
#pragma once

#include <cstdint>

// (caller context or null, target popup id, value, priority with 255 for the target's default,
// data) -> the registry's result.
typedef uint32_t (*tSwitcherPopupRequest)(void *caller, uint8_t target, uint8_t value,
                                          uint8_t priority, void *data);

constexpr uint8_t kSwitcherPopupDefaultPriority = 255;

void Switcher_SetPopupRequestHook(tSwitcherPopupRequest hook);
// The registry's answer; 3 while no registry is registered (the request is logged and dropped).
uint32_t Switcher_RequestPopup(void *caller, uint8_t target, uint8_t value, uint8_t priority,
                               void *data);

// Two more calls of the popup registry that the switcher's debug commands make: the charger
// state as a charger event would give it (forced: shown even when it did not change), and the
// voice assistant taking the mode button's hold. The registry registers them at start-up.
typedef void (*tSwitcherPopupChargerState)(uint32_t state, bool force);
typedef uint32_t (*tSwitcherPopupModeHold)(bool on);
void Switcher_SetPopupDebugHooks(tSwitcherPopupChargerState charger_state,
                                 tSwitcherPopupModeHold voice_assistant_on_mode_hold);
// 0, or 3 while no registry is registered (logged).
uint32_t Switcher_PopupChargerState(uint32_t state, bool force);
// The registry's answer, or 3 while no registry is registered (logged).
uint32_t Switcher_PopupSetVoiceAssistantOnModeHold(bool on);
