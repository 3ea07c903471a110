// The power popups: the charge level while the charger is connected ("Battery"), a charger
// fault, the critically low battery and a music transfer paused by unplugging.
#pragma once

#include <cstdint>

#include "gui/ovgui_popupmgr.h"

struct sOvBatteryPopupData {
    uint32_t prevDownloadKind;
    uint32_t downloadKind; // 0 no transfer shown, 1 in progress, 2 paused
    uint32_t downloadSource;
};
static_assert(sizeof(sOvBatteryPopupData) == 12, "the popup's private data");

constexpr uint32_t kBatteryPopupDismissMs = 3000;
constexpr uint32_t kChargerFaultDismissMs = 60000;

// The percent of a transfer, 0 when its total is 0.
uint32_t Battery_TransferPercent(uint32_t done, uint32_t total);

uint32_t Battery_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                              uint16_t sub_kind, uintptr_t data);
int Battery_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                      intptr_t a1, intptr_t a2, intptr_t a3);
uint32_t ChargerFault_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                                   uint16_t sub_kind, uintptr_t data);
uint32_t CriticalBattery_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                                      uint16_t sub_kind, uintptr_t data);
int CriticalBattery_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time,
                              int32_t event, intptr_t a1, intptr_t a2, intptr_t a3);
uint32_t DownloadPaused_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                                     uint16_t sub_kind, uintptr_t data);

extern const PopupDescriptor kBatteryDescriptor;
extern const PopupDescriptor kChargerFaultDescriptor;
extern const PopupDescriptor kCriticalBatteryDescriptor;
extern const PopupDescriptor kDownloadPausedDescriptor;
