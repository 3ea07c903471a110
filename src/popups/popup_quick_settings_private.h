// The quick settings popup: brightness choices and the do-not-disturb, sleep, screen wake,
// theater and always-on display toggles over the current screen.
#pragma once

#include <cstdint>

#include "gui/ovgui_popupmgr.h"

struct sOvQuickSettingsData {
    uint16_t firstUseSeen; // first-use explanations already shown (persisted)
    uint8_t brightnessSelected;
    int32_t pendingIndex; // the control whose explanation is open, -1 none
    int32_t pendingEvent;
};
static_assert(sizeof(sOvQuickSettingsData) == 12, "the popup's private data");

// The file of `firstUseSeen`: its two bytes, little-endian.
constexpr const char *kQuickSettingsFirstUseFile =
    "/private/data/quick_settings_first_use_data.bin";
constexpr uint32_t kQuickSettingsDismissMs = 60000;

uint32_t QuickSettings_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                                    uint16_t sub_kind, uintptr_t data);
const char *QuickSettings_GetGuiPath(PopupContext *context, svgml *below);
int QuickSettings_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time,
                            int32_t event, intptr_t a1, intptr_t a2, intptr_t a3);

inline constexpr PopupDescriptor kQuickSettingsDescriptor = {"Quick Settings",
                                                             QuickSettings_NoticeAction,
                                                             QuickSettings_GetGuiPath,
                                                             QuickSettings_ViewEvent,
                                                             11,
                                                             12};
