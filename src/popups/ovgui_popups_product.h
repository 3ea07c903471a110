// The popup registry: the table of popup kinds the popup manager finds by id, the mode-button-hold
// shortcuts, the requests by which one popup asks another to act, the standard button handling
// shared by every popup view, and the popups' start-up on the host app.
#pragma once

#include <cstdint>

#include "gui/ovgui_popupmgr.h"

// Module code of the popups' assertion reports.
constexpr uint32_t kPopupAssertModule = 71;

// Auto-dismiss times the popups share: the usual one, restarted on every interaction, and the
// short one of a popup that has been shown.
constexpr uint32_t kPopupDismissMs = 60000;
constexpr uint32_t kPopupShownDismissMs = 10000;

constexpr uint32_t kPopupCount = 35;
constexpr uint32_t kPopupShortcutCount = 10;

enum ePopupId : uint8_t {
    kPopupIdTemplate = 0,
    kPopupIdExpired = 1,
    kPopupIdRtm = 2,
    kPopupIdNotifCenter = 3,
    kPopupIdCall = 4,
    kPopupIdPinPad = 5,
    kPopupIdSystemDialog = 6,
    kPopupIdPairing = 7,
    kPopupIdFwup = 8,
    kPopupIdConfirm = 9,
    kPopupIdGoals = 10,
    kPopupIdBattery = 11,
    kPopupIdChargerFault = 12,
    kPopupIdResetFail = 13,
    kPopupIdRunDetect = 14,
    kPopupIdCalibrate = 15,
    kPopupIdMusicDownloadPaused = 16,
    kPopupIdNotifSingle = 17,
    kPopupIdNotifReplyError = 18,
    kPopupIdAlertSingle = 19,
    kPopupIdIPass = 20,
    kPopupIdImplicitPayment = 21,
    kPopupIdBlocked = 22,
    kPopupIdDictation = 23,
    kPopupIdVoiceAssistant = 24,
    kPopupIdVaAlertError = 25,
    kPopupIdMicConfig = 26,
    kPopupIdAodClock = 27,
    kPopupIdAodOffHours = 28,
    kPopupIdMusic = 29,
    kPopupIdPayment = 30,
    kPopupIdQuickSettings = 31,
    kPopupIdAppCloseConfirm = 32,
    kPopupIdSysCriticalBattery = 33,
    kPopupIdKelNudge = 34,
};

// Message type of a request between popups, and its sub-kinds.
constexpr uint32_t kPopupRequestType = 21;
enum : uint16_t {
    kPopupRequestShow = 1,
    kPopupRequestRelease = 2,
    kPopupRequestNotify = 3,
    kPopupRequestQueryBelow = 4,
};

struct PopupRequest {
    uint32_t callerId;
    uint8_t priority;
    uint8_t value;
    uintptr_t data; // a pointer, or the plain value of sub-kind 3
    int32_t result; // preset to 3, not handled
};

const PopupDescriptor *Ovgui_Popups_GetPopupById(uint8_t id);
uint32_t Ovgui_Popups_GetPopupId(const PopupDescriptor *descriptor);
const PopupDescriptor *Ovgui_Popups_GetShortcut(uint8_t index);

uint32_t Ovgui_Popups_RequestPopup(void *caller, uint8_t target, uint8_t value, uint8_t priority,
                                   void *data);
uint32_t Ovgui_Popups_ReleasePopup(void *caller, uint8_t target, void *data);
uint32_t Ovgui_Popups_NotifyPopup(void *caller, uint8_t target, uint64_t value);
uint32_t Ovgui_Popups_QueryPopupBelow(void *caller, uint8_t target, void *data);
bool Ovgui_Popups_IsPopupQueued(uint8_t id);
bool Ovgui_Popups_IsPopupActive(uint8_t id);

int Ovgui_Popups_DefaultCallback(svgml *view, int32_t element, int32_t target, int64_t time,
                                 int32_t event, intptr_t a1, intptr_t a2, intptr_t a3);

uint32_t Ovgui_Popups_ProductInit(AppCommon *host);
void Ovgui_Popups_ProductUninit(AppCommon *host);

void Ovgui_Popups_SetMusicControlsActive(bool active);
bool Ovgui_Popups_IsMusicControlsActive();
void Ovgui_Popups_SetOpenedNotifRecord(uint32_t record_id);
bool Ovgui_Popups_TakeOpenedNotifRecord(uint32_t record_id);
uint32_t Ovgui_Popups_SetVoiceAssistantOnModeHold(bool on);
bool Ovgui_Popups_IsVoiceAssistantOnModeHold();
bool Ovgui_Popups_CanOpenNotifCenter();
// Pairing: set when the pairing code is shown; TakePairingStarted answers and clears it.
void Ovgui_Popups_SetPairingStarted();
bool Ovgui_Popups_TakePairingStarted();

// Launching apps from popups, through the launcher as a launch from the switcher: 0 once the
// launch happened (or was taken up), otherwise the launcher's refusal, which is logged here.
uint32_t Ovgui_Popups_LaunchApp(const uint8_t *uuid, const char *const *arguments, uint32_t mode);

// The battery library's charger state (0 to 3): the charger popups, and the always-on clock's
// status bar while it shows.
void Ovgui_Popups_OnBatteryEvent(uint32_t charger_state);

// Registers the registry with the popup manager and the system apps' request hook, unless a
// registry is already registered (the popup manager's test program brings its own).
void Ovgui_Popups_Register();
