// Display service: the display's power and backlight on the thread "Display", its requests,
// the ambient-light sampling and the listeners of its state.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"
#include "vos/ov_vos_mutex.h"

// Requests: class 45 on "dispsvQ", 4-byte payload.
enum : int16_t {
    kOvDisplayReqOn = 1,            // payload: reason
    kOvDisplayReqOff = 2,           // payload: reason
    kOvDisplayReqOffKeepTouch = 3,  // off, leaving the touch panel alone
    kOvDisplayReqQuickviewFlip = 5, // a quick-view frame is about to be flipped
    kOvDisplayReqPowerDown = 7,
    kOvDisplayReqAppBrightness = 8,    // u8 0-100, 255 = not set
    kOvDisplayReqForcedBrightness = 9, // u8 0-100, 255 = not set
    kOvDisplayReqForcedNits = 10,      // u16, 0 = none
    kOvDisplayReqUserTouched = 11,
    kOvDisplayReqLowPowerLevel = 12, // u32: 0 dim, 1 normal, 2
};

// Listener notices: class 45 through each enabled listener's channel, value = ms time.
enum : int16_t {
    kOvDisplayNoticeState = 0,
    kOvDisplayNoticeBrightness = 1,
};

// Power observer notices: class 75, subtype 1 display on, 0 display off.
constexpr int16_t kOvMsgDisplayPower = 75;
// The type in assertion reports of the display service and of the idle logic that drives it.
constexpr uint32_t kOvServiceDisplayAssertType = 9;
// The ambient-light timer's subtype on "dispsvQ".
constexpr int16_t kOvDisplayAmbientTimerSubtype = 4;
// Brightness values: a percentage, or not set (for the driver: automatic).
constexpr uint8_t kOvBrightnessNotSet = 255;

constexpr uint32_t kOvDisplayListenerSlots = 2;
constexpr uint8_t kOvDisplayHandleType = 26;

struct sOvDisplayListener {
    int32_t handle;
    int32_t channel;
    uint8_t enabled;
};

// The service's record.
struct sOvServiceDisplayState {
    sOvVosMutex lock; // "DISPSVC"
    bool lock_created;
    uint32_t queue; // "dispsvQ"
    uint32_t ambient_timer;
    bool display_on;
    bool aod_enabled; // word 0 of aod_enabled, as last read
    int32_t power_down_flags;
    uint32_t last_touch; // ms tick
    uint32_t ambient_period;
    uint32_t next_ambient_expiry; // ms tick, 0 = none
    bool driver_initialised;
    bool ambient_reread; // set when the display turns off
    int32_t settings_handle;
    uint32_t power_observer_queue; // 0 = none
    uint8_t app_brightness;
    uint8_t forced_brightness;
    uint16_t nit_override;
    int32_t ambient_lux;
    uint32_t ambient_raw;
    sOvDisplayListener listeners[kOvDisplayListenerSlots];
};

// -- requests (any thread): each posts one message to "dispsvQ" and answers the send status
// (a failure is reported).
// On (reason), or off (reason 3: leaving the touch panel alone). 0 without a display; a full
// queue is not reported.
eOvStatus Ov_ServiceDisplay_Enable(bool on, uint32_t reason);
eOvStatus Ov_ServiceDisplay_QuickviewPreFlip();
eOvStatus Ov_ServiceDisplay_UserTouched();
eOvStatus Ov_ServiceDisplay_ForceBacklightBrightness(uint8_t level);
eOvStatus Ov_ServiceDisplay_ForceBacklightBrightnessNit(uint16_t nits);
// 7 for a level above 100 other than 255 (255 ends the app's request).
eOvStatus Ovpub_Backlight_SetBrightness(uint8_t level);
// The always-on levels cannot be set while the display is off.
constexpr eOvStatus kOvServiceDisplayOff = kov_wrong_state;
// 1 for a level above 2; kOvServiceDisplayOff while the display is off.
eOvStatus Ov_ServiceDisplay_SetLowPowerLevel(uint32_t level);
// The always-on display's dim (or normal) level; kOvServiceDisplayOff while the display is off.
eOvStatus Ov_ServiceDisplay_SetAodDim(bool dim);

// -- queries and forwards
// Whether the display is on and the window manager not in the always-on display.
bool Ov_ServiceDisplay_IsDisplayOn();
bool Ov_ServiceDisplay_IsAodEnabled();
bool Ov_ServiceDisplay_IsAodCapable();
// Turns the display on and restarts the idle timers (the idle state machine's poke).
void Ov_ServiceDisplay_Poke();
// Asks the idle state machine for the display on or off; nothing when on is asked while lit.
eOvStatus Ov_ServiceDisplay_SetDisplay(bool on);
// Keeps the display on (the idle time-out disabled), or lets it time out again.
eOvStatus Ov_ServiceDisplay_SetKeepOn(bool keep);
// Whether the idle time-out is disabled, so that the display is kept on.
bool Ov_ServiceDisplay_GetKeepOn();
// 7 for a missing output.
eOvStatus Ov_ServiceDisplay_GetAmbientLux(int32_t *out_lux);
eOvStatus Ov_ServiceDisplay_GetAmbientPercent(uint8_t *out_percent);
// Fires the ambient timer early when its expiry is near (in the always-on display only).
void Ov_ServiceDisplay_AmbientKick();

// -- listeners
// Opens a display-state channel (class 45) to the queue: its handle (above 0); -1 for a queue
// that is not valid, 0 when no listener slot is left or the channel or handle cannot be made.
// A new listener is disabled.
int32_t Ov_ServiceDisplay_RegisterListener(uint32_t queue);
// 7 for a handle that does not resolve for the caller.
eOvStatus Ov_ServiceDisplay_EnableListener(int32_t handle);
eOvStatus Ov_ServiceDisplay_DisableListener(int32_t handle);
eOvStatus Ov_ServiceDisplay_UnregisterListener(int32_t handle);
// Class-75 display power notices go to this queue (0: none).
void Ov_ServiceDisplay_SetPowerObserverQueue(uint32_t queue);

// -- set-up and thread
// Creates the display service's handle table "Disp" (2 handles, 1 per app, 2 for the system)
// and its lock; a failure is fatal.
void Ov_ServiceDisplay_Init();
// Thread "Display": creates "dispsvQ" (8 entries, 4-byte payloads), sets init bit 0, waits for
// all init bits, then serves display requests for the life of the process.
void Ov_ServiceDisplay_Thread(void *argument);
// Lets tests and dumps read the service's record.
const sOvServiceDisplayState *Ov_ServiceDisplay_GetState();
