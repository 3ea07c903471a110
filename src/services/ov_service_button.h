// Button service: turns the hardware buttons' raw level changes into debounced press, hold,
// click and release events for up to two hooks, on the service thread.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// A button event: bits 0-1 the button index 0-2, plus one event bit.
typedef uint32_t WM_ButtonCode;
enum : uint32_t {
    kOvButtonIndexMask = 0x03,
    kOvButtonPressed = 0x08, // debounced press
    kOvButtonHeld = 0x10,    // down for the hold time
    kOvButtonClicked = 0x20, // released before the hold time
    kOvButtonReleased = 0x40,
};

// Debounce and hold times.
constexpr uint32_t kOvButtonDebounceMs = 10;
constexpr uint32_t kOvButtonHoldMs = 500;
constexpr uint32_t kOvButtonServiceCount = 3;

// A hook receives every event; it answers 0 (anything else is a broken invariant).
typedef eOvStatus (*tOvServiceButtonHook)(WM_ButtonCode code);

enum eOvButtonState : uint32_t {
    kOvButtonStateIdle = 0,
    kOvButtonStateDebouncing = 1,
    kOvButtonStatePressed = 2,
    kOvButtonStateHeld = 3,
};

struct sOvServiceButtonRecord {
    uint32_t state_entry_ms; // ms tick when the current state began
    uint32_t last_idle_ms;   // ms tick of the last return to idle
    uint32_t state;          // eOvButtonState
};

struct sOvServiceButtonState {
    sOvServiceButtonRecord buttons[kOvButtonServiceCount];
    uint16_t clicks[kOvButtonServiceCount];
    uint16_t holds[kOvButtonServiceCount];
    tOvServiceButtonHook hooks[2];
    uint32_t queue;
    uint32_t timer; // subtype 5 on the queue
};

// Stores the service queue, creates the debounce timer on it (fatal on failure) and registers
// the driver callback of every valid button.
void Ov_ServiceButton_Init(uint32_t process_id, uint32_t queue);
// The driver's callback: posts {46, index, ms tick} to the service queue (an index above 2 is
// fatal; a full queue loses the report, reported at low priority).
void Ov_ServiceButton_DriverCallback(uint32_t index);
// On the service thread: class 46 (subtype = button index) or the debounce timer (class 13).
void Ov_ServiceButton_HandleMsg(int16_t message_class, int16_t subtype);
// The service thread's entry: a press or release (type 46, subtype = button) or the debounce
// timer (13, 5).
void Ov_ServiceButton_HandleMessage(int16_t type, int16_t subtype, uint32_t value,
                                    const uint8_t *payload);
// 0, or 3 when both hook slots are taken.
eOvStatus Ov_ServiceButton_RegisterHook(tOvServiceButtonHook hook);
// Re-arms the debounce timer for debouncing buttons and the driver's input for the others.
void Ov_ServiceButton_Resume();
// Records the click and hold counters in the event log and clears them.
void Ov_ServiceButton_LogCounts();
// Lets tests and dumps read the service's record.
const sOvServiceButtonState *Ov_ServiceButton_GetState();
