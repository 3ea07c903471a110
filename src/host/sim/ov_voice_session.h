// Marks a voice interaction as running: nothing depends on it on the desktop.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

eOvStatus Ov_VoiceSession_SetActive(uint8_t on);
// Usage events of the voice features (a question aborted, a dictation retried, ...): nothing
// collects them on the desktop.
void Ov_Voice_ReportEvent(uint32_t code);
