// Simulated exercise autodetection: events triggered from the console for the popups.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Event types, which are also the subtypes of class 68 and the client's mask bits: 1 pause,
// 2 unpause, 4 stop, 8 resume, 16 run.
enum : uint32_t {
    kOvAutodetectPause = 1,
    kOvAutodetectUnpause = 2,
    kOvAutodetectStop = 4,
    kOvAutodetectResume = 8,
    kOvAutodetectRun = 16,
};

eOvStatus Ov_Autodetect_RegisterClient(int32_t queue, uint32_t mask);
eOvStatus Ov_Autodetect_UnregisterClient();
// Pause and unpause events, and stop and resume events, are each sent only while enabled
// (both off at start); run events always. Nothing is sent for a type the client's mask lacks
// or for another type. The post's status, 0 when nothing was sent.
eOvStatus Ov_Autodetect_Trigger(uint32_t type);
void Ov_Autodetect_EnablePauseEvents(uint8_t on);
void Ov_Autodetect_EnableStopEvents(uint8_t on);
