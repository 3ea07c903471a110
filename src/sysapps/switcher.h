// The switcher: the system app that runs the watch's apps and answers the app manager's events.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// 0 with the running switcher's queue (the out pointer may be null); 3 when it does not run.
eOvStatus Switcher_GetQueueHandle(uint32_t *out_queue);
// True when the app's type is 17 or 19 (a clock face).
bool Switcher_IsAppClock(uint32_t app_id);

// The app manager calls it at the end of every start, which clears its listener table: a
// running switcher registers its queue again.
void Switcher_Start();
// Hands the switcher's descriptor to the system app; called once before the GUI thread starts.
void Switcher_Register();
