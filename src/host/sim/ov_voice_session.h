// Marks a voice interaction as running: nothing depends on it on the desktop.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

eOvStatus Ov_VoiceSession_SetActive(uint8_t on);
