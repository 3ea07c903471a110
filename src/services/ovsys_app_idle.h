// Idle and backlight state machine: the display's on, dim and off states.
#pragma once

#include "vos/ov_status.h"

// Asks the state machine to turn the display on or off; the post's status.
eOvStatus Ovsys_AppIdle_EnableDisplay(bool on);

// Reads the backlight delay, creates the two idle timers on the queue and registers for power
// down; failures are fatal.
void Ovsys_AppIdle_Init(uint32_t queue);
// One step of the state machine for a message of type 56.
void Ovsys_AppIdle_HandleAppIdleMsg(int16_t subtype, uint32_t first_word);
// The system is up: called once by the start-up after the init wait.
void Ovsys_AppIdle_SystemUp();
