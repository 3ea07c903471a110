// The vibration motor: the desktop has none.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Any pattern number is accepted and nothing plays; 0.
eOvStatus Ov_Vibe_PlayPattern(uint32_t pattern);
eOvStatus Ov_Vibe_Stop();
