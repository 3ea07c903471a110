// The expired-alerts popup: rings for alarms, countdown timers and the voice assistant's alarms,
// reminders and timers as they expire, keeps them in an ordered queue, shows the first group of
// like items and lets the user dismiss or snooze them; ignored items snooze themselves.
#pragma once

#include <cstdint>

#include "gui/ovgui_popupmgr.h"
#include "services/ov_alarm_mgr.h"

struct sOvExpiredItem {
    uint32_t expireTime; // UTC seconds
    OvAlarmInfo alarm;   // id 0 for a countdown timer
    uint8_t foregrounded;
    char *token;   // assistant alerts only
    char *message; // assistant alerts only
    sOvExpiredItem *next;
};

struct sOvExpiredData {
    sOvExpiredItem *first;
    uint8_t foregrounded;
    uint8_t waitingForPinPad;
};
static_assert(sizeof(sOvExpiredData) <= 16, "fits the popup's private data");

// The item's kind code for ordering, grouping and snoozing: 1 classic alarm, 2 assistant alarm,
// 3 countdown timer, 4 assistant timer, 5 assistant reminder. An alarm type the assistant does
// not know counts as a classic alarm.
uint8_t PopupExpired_KindCode(const sOvExpiredItem *item);

uint32_t prv_popup_expired_notice_action(uint32_t kind, PopupContext *context, uint32_t type,
                                         uint16_t sub_kind, uintptr_t data);
const char *prv_popup_expired_get_gui_path(PopupContext *context, svgml *below);
int prv_popup_expired_view_event(svgml *view, int32_t element, int32_t target, int64_t time,
                                 int32_t event, intptr_t a1, intptr_t a2, intptr_t a3);

inline constexpr PopupDescriptor kExpiredDescriptor = {"Expired",
                                                       prv_popup_expired_notice_action,
                                                       prv_popup_expired_get_gui_path,
                                                       prv_popup_expired_view_event,
                                                       3,
                                                       16};
