// Button service: 10 ms debounce and 500 ms hold detection of the three hardware buttons, with
// the events handed to the window manager's and the console's hooks.
#include "services/ov_service_button.h"

#include "host/ov_event_log.h"
#include "host/sim/ov_drivers_button.h"
#include "vos/ov_assert.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_time.h"
#include "vos/ov_vos_timer.h"

namespace {

// Turns level changes of the hardware buttons into pressed, held, clicked and released events. The
// driver callback only queues a message; Ov_ServiceButton_HandleMsg then steps every button
// through idle, debouncing, pressed and held, and arms one shared timer for the earliest moment
// any of them needs another look. Timer messages take the same path without starting a new press.
// Ov_ServiceButton_Init has to run first, as it stores the queue and creates the timer.
constexpr uint32_t kAssertType = 76;
constexpr uint8_t kLevelUp = 1;
// The largest 32-bit value, so in prv_min any real delay wins over it.
constexpr uint32_t kNoWake = 0xFFFFFFFF;
constexpr uint32_t kEventLogCategory = 27;

sOvServiceButtonState s_state;

// Calls the hooks in slot order; a hook that returns anything but kov_ok is a fatal assert.
void prv_deliver(WM_ButtonCode code) {
    for (tOvServiceButtonHook hook : s_state.hooks) {
        if (hook) OV_ASSERT_FATAL(hook(code) == kov_ok);
    }
}

uint32_t prv_min(uint32_t a, uint32_t b) {
    return a < b ? a : b;
}

void prv_go_idle(sOvServiceButtonRecord &button, uint32_t now) {
    button.state = kOvButtonStateIdle;
    button.last_idle_ms = now;
}

void prv_click(uint32_t index, uint32_t now) {
    // The button is idle and the click counted before any hook runs. Hooks see the click first and
    // the release second.
    prv_go_idle(s_state.buttons[index], now);
    s_state.clicks[index]++;
    prv_deliver(index | kOvButtonClicked);
    prv_deliver(index | kOvButtonReleased);
}

// Advances one button; answers when it next needs looking at (kNoWake: not before its next
// level change).
uint32_t prv_step(uint32_t index, uint32_t now) {
    sOvServiceButtonRecord &button = s_state.buttons[index];
    uint32_t elapsed = Ov_Vos_TimeDiff(now, button.state_entry_ms);
    bool up = Ov_Drivers_Button_GetLevel(index) == kLevelUp;
    switch (button.state) {
    case kOvButtonStateDebouncing:
        if (up) {
            // A bounce: no event.
            prv_go_idle(button, now);
            Ov_Drivers_Button_Rearm(index);
            return kNoWake;
        }
        // Woken early, for example because another button's message came 4 ms into the debounce,
        // it asks for the remaining 6 ms.
        if (elapsed < kOvButtonDebounceMs) return kOvButtonDebounceMs - elapsed;
        button.state = kOvButtonStatePressed;
        prv_deliver(index | kOvButtonPressed);
        // The hold time counts from the end of the debounce, not from the first contact.
        button.state_entry_ms = now;
        Ov_Drivers_Button_Rearm(index);
        // Reads the level again because the button may have been let go between the first reading
        // and the rearm. Such a short press still yields pressed, clicked and released in one
        // pass.
        if (Ov_Drivers_Button_GetLevel(index) == kLevelUp) {
            prv_click(index, now);
            return kNoWake;
        }
        return kOvButtonHoldMs;
    case kOvButtonStatePressed:
        if (up) {
            prv_click(index, now);
            return kNoWake;
        }
        if (elapsed >= kOvButtonHoldMs) {
            button.state = kOvButtonStateHeld;
            button.state_entry_ms = now;
            prv_deliver(index | kOvButtonHeld);
            s_state.holds[index]++;
            // Schedules one more look 500 ms later; after that the held state asks for no wake and
            // waits for the release message.
            return kOvButtonHoldMs;
        }
        return kOvButtonHoldMs - elapsed;
    case kOvButtonStateHeld:
        if (up) {
            prv_go_idle(button, now);
            // A release after a hold sends no click, so a press is counted either as a click or as
            // a hold.
            prv_deliver(index | kOvButtonReleased);
            return kNoWake;
        }
        return kNoWake;
    default:
        return kNoWake;
    }
}

// The simulated driver reports the new level too; the service reads the level itself.
void prv_driver_callback(uint32_t index, uint8_t) {
    Ov_ServiceButton_DriverCallback(index);
}

} // namespace

void Ov_ServiceButton_Init(uint32_t, uint32_t queue) {
    // Stored before the callbacks are registered, since Ov_ServiceButton_DriverCallback sends to
    // it.
    s_state.queue = queue;
    OV_ASSERT_FATAL(Ov_Vos_TimerCreate(&s_state.timer, (int32_t)queue, kov_msg_button_timer) ==
                    kov_ok);
    Ov_Drivers_Button_Init();
    for (uint32_t index = 0; index < kOvButtonServiceCount; index++) {
        if (!Ov_Drivers_Button_IsValid(index)) continue;
        s_state.buttons[index] = sOvServiceButtonRecord{};
        Ov_Drivers_Button_RegisterCallback(index, prv_driver_callback);
    }
}

void Ov_ServiceButton_DriverCallback(uint32_t index) {
    OV_ASSERT_FATAL(index < kOvButtonServiceCount);
    if (Ov_Vos_MsgQueueSend(s_state.queue, kov_msg_button, (int16_t)index, Ov_Vos_TickGetMs(),
                            nullptr, 0) != kov_ok) {
        ASSERT_Log_LowPriority(kAssertType, OV_HERE());
    }
}

void Ov_ServiceButton_HandleMsg(int16_t message_class, int16_t subtype) {
    uint32_t now = Ov_Vos_TickGetMs();
    uint32_t next_wake = kNoWake;
    if (message_class == kov_msg_button) {
        OV_ASSERT_FATAL(subtype >= 0 && (uint32_t)subtype < kOvButtonServiceCount);
        sOvServiceButtonRecord &button = s_state.buttons[subtype];
        // No state changes here, so the debounce or hold time keeps running; if the message was
        // the release, prv_step below sees the level up and finishes the press.
        if (button.state != kOvButtonStateIdle) {
            // The press in progress is already being followed.
            Ov_Drivers_Button_Rearm((uint32_t)subtype);
        } else {
            button.state = kOvButtonStateDebouncing;
            button.state_entry_ms = now;
            next_wake = kOvButtonDebounceMs;
        }
    }
    // All buttons are stepped against the same tick whichever one sent the message, because the
    // shared timer has to serve the earliest deadline: 6 ms of debounce on one and 300 ms of hold
    // on another arm 6 ms.
    for (uint32_t index = 0; index < kOvButtonServiceCount; index++)
        next_wake = prv_min(next_wake, prv_step(index, now));
    if (next_wake == kNoWake) {
        OV_ASSERT_FATAL(Ov_Vos_TimerDisable(s_state.timer) == kov_ok);
    } else {
        OV_ASSERT_FATAL(Ov_Vos_TimerEnableRelNow(s_state.timer, next_wake) == kov_ok);
    }
}

void Ov_ServiceButton_HandleMessage(int16_t type, int16_t subtype, uint32_t, const uint8_t *) {
    Ov_ServiceButton_HandleMsg(type, subtype);
}

eOvStatus Ov_ServiceButton_RegisterHook(tOvServiceButtonHook hook) {
    // Takes the first empty slot and does not look for duplicates, so a hook registered twice is
    // called twice per event. With every slot taken it returns kov_fail.
    for (tOvServiceButtonHook &slot : s_state.hooks) {
        if (!slot) {
            slot = hook;
            return kov_ok;
        }
    }
    return kov_fail;
}

void Ov_ServiceButton_Resume() {
    for (uint32_t index = 0; index < kOvButtonServiceCount; index++) {
        if (s_state.buttons[index].state == kOvButtonStateDebouncing) {
            // An active timer is left alone, because restarting it would lengthen a debounce
            // already under way.
            if (!Ov_Vos_TimerIsActive(s_state.timer))
                OV_ASSERT_FATAL(Ov_Vos_TimerEnableRelNow(s_state.timer, kOvButtonDebounceMs) ==
                                kov_ok);
        } else {
            // Debouncing buttons are left out, since prv_step rearms them when the debounce ends.
            Ov_Drivers_Button_Rearm(index);
        }
    }
}

void Ov_ServiceButton_LogCounts() {
    for (uint32_t index = 0; index < kOvButtonServiceCount; index++) {
        uint16_t counts[2] = {s_state.clicks[index], s_state.holds[index]};
        Ov_EventLog_Record(nullptr, kEventLogCategory, index, counts, sizeof counts);
        // Cleared once recorded, so each record covers only the time since the previous one.
        s_state.clicks[index] = 0;
        s_state.holds[index] = 0;
    }
}

const sOvServiceButtonState *Ov_ServiceButton_GetState() {
    return &s_state;
}
