// Marks a voice interaction as running: nothing depends on it on the desktop.
#include "host/sim/ov_voice_session.h"

eOvStatus Ov_VoiceSession_SetActive(uint8_t) {
    return kov_ok;
}

void Ov_Voice_ReportEvent(uint32_t) {}
