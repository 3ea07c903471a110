// The switcher: the system app that runs the watch's apps and answers the app manager's events.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// 0 with the running switcher's queue; 3 when it does not run.
eOvStatus Switcher_GetQueueHandle(uint32_t *out_queue);
// True when the app's type is 17 or 19 (a clock face).
bool Switcher_IsAppClock(uint32_t app_id);

// Brings the switcher up (its queue and thread once) and registers its queue as an app-manager
// listener. The app manager calls it at the end of every start, which clears its listener table.
void Switcher_Start();
