// The always-on display popups: the system's low-power clock ("AodClock") with goal dials, a
// minute arc and a status bar, or a plain cover when an always-on app draws; and the static
// "AOD Off Hours" notice.
#pragma once

#include <cstdint>

#include "gui/ovgui_popupmgr.h"

struct sOvAodClockData {
    uint8_t ticking; // 1 once the first timer notice came after a view load
    uint8_t batteryLevel;
    uint32_t chargerState;
    uint32_t dial1Stat;
    uint32_t dial2Stat;
    uint8_t aodAppAvailable;
    uint8_t appRunning;
};
static_assert(sizeof(sOvAodClockData) <= 20, "the popup's private data");

// The charger notice the clock is sent (kov_msg_charger): the battery level and charger state.
struct sOvAodChargerNotice {
    uint8_t level;
    uint32_t chargerState;
};
static_assert(sizeof(sOvAodChargerNotice) == 8, "the charger notice");

// The sweep angle of the minute arcs at a minute of the hour.
int32_t AodClock_MinuteAngle(int32_t minute);
// The status bar's value: 0 without the status flag; else 3, 4 with do-not-disturb, 0x400 while
// charging, and the level from bit 14.
int32_t AodClock_StatusValue(bool flag, bool dnd, uint32_t charger_state, uint8_t level);

const char *AodClock_GetGuiPath(PopupContext *context, svgml *below);
uint32_t AodClock_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                               uint16_t sub_kind, uintptr_t data);
int AodClock_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                       intptr_t a1, intptr_t a2, intptr_t a3);

extern const PopupDescriptor kAodClockDescriptor;
extern const PopupDescriptor kAodOffHoursDescriptor;
