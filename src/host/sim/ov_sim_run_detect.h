// Simulated run detection: what the run-detection popup tells the detector and asks of it.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// 0 with the ms the detected run has lasted; the simulator knows no duration and answers 14.
eOvStatus Ov_RunDetect_GetElapsed(uint32_t *out_ms);
// The popup came up, the wearer backed out of it, or the exercise was started from it. Each is
// counted and logged; 0.
eOvStatus Ov_RunDetect_NotifyShown();
eOvStatus Ov_RunDetect_NotifyBack();
eOvStatus Ov_RunDetect_NotifyStart();
// How often each was told: shown, back, start.
void Ov_RunDetect_GetCounts(uint32_t out[3]);
