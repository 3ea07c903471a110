// Display service: whether the display is on and kept on, and the listeners of its state.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Turns the display on and restarts the idle timers.
void Ov_ServiceDisplay_Poke();
// Whether the display is on.
bool Ov_ServiceDisplay_IsDisplayOn();
// Whether the idle time-out is disabled, so that the display is kept on.
bool Ov_ServiceDisplay_GetKeepOn();
// Opens a display-state channel (message type 45) to the queue: its handle (above 0); -1 for a
// queue that is not valid, 0 when no listener slot is left.
int32_t Ov_ServiceDisplay_RegisterListener(uint32_t queue);
// Lets a registered listener receive the state messages; 7 for an unknown handle.
eOvStatus Ov_ServiceDisplay_EnableListener(int32_t handle);

// Creates the display service's handle table; a failure is fatal.
void Ov_ServiceDisplay_Init();
// Thread "Display": creates "dispsvQ", sets init bit 0, waits for all init bits, then serves
// display requests for the life of the process.
void Ov_ServiceDisplay_Thread(void *argument);
