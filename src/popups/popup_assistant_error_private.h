// Two small popups of the voice features: the error shown when an alarm, reminder or timer the
// voice assistant tried to set could not be stored, and the microphone switch shown when the
// assistant or dictation starts with the microphone off.
#pragma once

#include <cstdint>

#include "gui/ovgui_popupmgr.h"

// The alert that could not be set: the data of the request that opens the error popup and its
// private data.
struct sOvVaAlertError {
    uint64_t time; // expiry, UTC seconds
    uint32_t repeat;
    uint32_t type; // 1 alarm, 2 reminder, 3 timer
    char label[128];
};
static_assert(sizeof(sOvVaAlertError) == 144, "the alert error record is 144 bytes");

enum : uint32_t {
    kMicChoiceNone = 0,
    kMicChoiceDeclined = 1,
    kMicChoiceEnabled = 2,
    kMicChoiceClosing = 3,
};

uint32_t prv_popup_va_alert_error_notice_action(uint32_t kind, PopupContext *context, uint32_t type,
                                                uint16_t sub_kind, uintptr_t data);
const char *prv_popup_va_alert_error_get_gui_path(PopupContext *context, svgml *below);
int prv_popup_va_alert_error_view_event(svgml *view, int32_t element, int32_t target, int64_t time,
                                        int32_t event, intptr_t a1, intptr_t a2, intptr_t a3);
uint32_t prv_popup_mic_notice_action(uint32_t kind, PopupContext *context, uint32_t type,
                                     uint16_t sub_kind, uintptr_t data);
const char *prv_popup_mic_get_gui_path(PopupContext *context, svgml *below);
int prv_popup_mic_view_event(svgml *view, int32_t element, int32_t target, int64_t time,
                             int32_t event, intptr_t a1, intptr_t a2, intptr_t a3);

inline constexpr PopupDescriptor kVaAlertErrorDescriptor = {"VAAlertError",
                                                            prv_popup_va_alert_error_notice_action,
                                                            prv_popup_va_alert_error_get_gui_path,
                                                            prv_popup_va_alert_error_view_event,
                                                            3,
                                                            144};
inline constexpr PopupDescriptor kMicConfigDescriptor = {"MicConfig",
                                                         prv_popup_mic_notice_action,
                                                         prv_popup_mic_get_gui_path,
                                                         prv_popup_mic_view_event,
                                                         3,
                                                         4};
