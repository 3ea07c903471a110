// The vibration motor: the desktop has none.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Any pattern number is accepted and nothing plays; 0.
eOvStatus Ov_Vibe_PlayPattern(uint32_t pattern);
// 0, or kOvVibeNotPlaying when nothing played.
constexpr eOvStatus kOvVibeNotPlaying = kov_wrong_state;
eOvStatus Ov_Vibe_Stop();
