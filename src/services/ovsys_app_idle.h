// Idle and backlight state machine: when the screen wakes, times out, enters the always-on
// display and goes dark. Its work runs on the service thread; the public functions post.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Message class 56 (app idle) on the service queue: value 0, a 4-byte payload.
enum : int16_t {
    kOvAppIdleBacklightDelayChanged = 1,
    kOvAppIdleTimeoutOff = 2,
    kOvAppIdleOverrideOff = 3,  // holds the timers
    kOvAppIdleTimeoutOn = 4,    // payload: the timeout in ms
    kOvAppIdleOverrideOn = 5,   // payload: the override timeout in ms, or -1
    kOvAppIdleDisplayEvent = 6, // payload: an eOvAppIdleEvent
    kOvAppIdlePowerDown = 7,
};

// Display events.
enum eOvAppIdleEvent : uint32_t {
    kOvAppIdleEventDisplayOn = 1,
    kOvAppIdleEventDisplayOff = 2,
    kOvAppIdleEventLateTimer = 3,
    kOvAppIdleEventTimeoutTimer = 4,
    kOvAppIdleEventLargeObject = 5,
    kOvAppIdleEventWristDown = 6,
    kOvAppIdleEventWristUp = 7,
    kOvAppIdleEventTouch = 8,
    kOvAppIdleEventButton = 9,
    kOvAppIdleEventDoubleTap = 10,
    kOvAppIdleEventClockModePress = 11,
    kOvAppIdleEventBacklightPoke = 12,
    kOvAppIdleEventSystemUp = 13,
    kOvAppIdleEventReevaluateAod = 14,
};

// Timer subtypes of the two idle timers on the service queue, and the message id that asks for
// the always-on display to be re-evaluated.
constexpr int16_t kOvAppIdleTimeoutTimerSubtype = 57;
constexpr int16_t kOvAppIdleLateTimerSubtype = 58;
constexpr uint32_t kOvAppIdleReevaluateMsgId = 18;
// The late timer runs this much longer than the timeout timer.
constexpr uint32_t kOvAppIdleLateExtraMs = 9900;

// Wake notices to the display-listener queue: class 76, no payload.
constexpr int16_t kOvMsgDisplayWake = 76;
enum : int16_t {
    kOvDisplayWakeOther = 16,
    kOvDisplayWakeWristUp = 17, // the display was off and the wrist came up
};

// Firmware-update progress messages.
constexpr int16_t kOvMsgFirmwareUpdate = 63;

// The state machine's record, owned by the service thread.
struct sOvAppIdleState {
    uint32_t service_queue;
    uint32_t listener_queue; // class-76 wake notices; 0 = none
    uint32_t timeout_timer;
    uint32_t late_timer;
    uint32_t backlight_delay; // ms
    uint32_t current_timeout; // ms
    int32_t override_timeout; // ms; -1 = none
    bool timers_enabled;
    bool override_hold;
    int32_t power_down_flags; // -1 = no flag group to set
    bool hold;
    bool system_up;
    bool aod_dimmed;
    bool fwup_running;
};

// -- event posters: each posts {56, 6, 0, event} to the service queue and answers the post's
// status (a failure is reported).
eOvStatus Ovsys_AppIdle_EnableDisplay(bool on);
eOvStatus Ovsys_AppIdle_ClockModePress();
eOvStatus Ovsys_AppIdle_DoubleTap();
eOvStatus Ovsys_AppIdle_BacklightPoke();
eOvStatus Ovsys_AppIdle_ButtonPress();
eOvStatus Ovsys_AppIdle_TouchEvent();
eOvStatus Ovsys_AppIdle_WristUp();
// Posts nothing (and answers 0) while the timeout is disabled.
eOvStatus Ovsys_AppIdle_WristDown();
// The system is up: called once by the start-up after the init wait.
eOvStatus Ovsys_AppIdle_SystemUp();
eOvStatus Ovsys_AppIdle_LargeObjectDetected();

// -- timeout control
// Disables the timeout at once when enable is false (on the caller's thread), then posts
// timeout on (ms, or the backlight delay for 0) or timeout off.
eOvStatus Ovsys_AppIdle_ModifyTimeout(bool enable, uint32_t ms);
// Posts override on (ms, or none for 0) or override off, which holds the timers.
eOvStatus Ovsys_AppIdle_ModifyTimeoutCliOverride(bool enable, uint32_t ms);
eOvStatus Ovsys_AppIdle_BacklightTimeoutSettingChanged();
// Setting 13 re-reads the backlight delay; settings 36, 37 and 45 re-evaluate the always-on
// display.
void Ovsys_AppIdle_HandleSettingChanged(uint32_t ignored, uint32_t setting_id);
// On the service thread: 57 the timeout timer, 58 the late timer (ignored while held), 18
// re-evaluate the always-on display; others are ignored.
void Ovsys_AppIdle_HandleTimerAlarmMsg(uint32_t message_id);
// Class 63: subtypes 1 and 2 mean a firmware update runs.
void Ovsys_AppIdle_HandleFwUpMsg(int16_t message_class, int16_t subtype);

// -- queries and setters (any thread)
bool Ovsys_AppIdle_IsTimeoutDisabled();
bool Ovsys_AppIdle_IsAodActive();
void Ovsys_AppIdle_SetDisplayListenerQueue(uint32_t queue);
// Answers the previous value; holding also holds the display driver.
bool Ovsys_AppIdle_SetHold(bool hold);
// Setting 13 read now; 10000 (reported) when it cannot be read.
uint32_t Ovsys_AppIdle_UpdateBacklightDelay();
void Ovsys_AppIdle_LogBacklightDelay();
// Lets tests and dumps read the state record (the keep-on switch is
// Ovsys_AppIdle_IsTimeoutDisabled).
const sOvAppIdleState *Ovsys_AppIdle_GetState();

// -- service thread
// Reads the backlight delay, creates and arms the two idle timers on the queue and registers
// for power down; failures are fatal.
void Ovsys_AppIdle_Init(uint32_t queue);
// One step of the state machine for a message of class 56.
void Ovsys_AppIdle_HandleAppIdleMsg(int16_t subtype, uint32_t payload);
// Acts on one display event.
void Ovsys_AppIdle_UpdateDisplayState(uint32_t event);
