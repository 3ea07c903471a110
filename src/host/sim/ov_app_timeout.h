// The app inactivity time-out facility: always available, nothing to switch on the desktop.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

eOvStatus Ov_AppTimeout_SetEnabled(uint8_t on);
bool Ov_AppTimeout_IsEnabled();
