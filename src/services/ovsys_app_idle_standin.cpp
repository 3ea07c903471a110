// Stands in for the idle and backlight state machine until it is built: there is no state
// machine to ask, so a request to turn the display on or off changes nothing.
#include "services/ovsys_app_idle.h"

eOvStatus Ovsys_AppIdle_EnableDisplay(bool) {
    return kov_ok;
}

void Ovsys_AppIdle_Init(uint32_t) {}

void Ovsys_AppIdle_HandleAppIdleMsg(int16_t, uint32_t) {}

void Ovsys_AppIdle_SystemUp() {}
