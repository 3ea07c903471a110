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
