// The device's dictation calls: the desktop has no phone to dictate to.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// The watch's StartListening answer while it cannot listen yet (it tells the watcher later).
constexpr eOvStatus kOvDictationNotYet = kov_in_use;

// 9 (not supported): the popups use the simulated dictation instead.
eOvStatus Ov_Dictation_RegisterWatcher(int32_t queue);
eOvStatus Ov_Dictation_StartSession();
eOvStatus Ov_Dictation_StartListening();
eOvStatus Ov_Dictation_CancelListening();
eOvStatus Ov_Dictation_StopListening();
eOvStatus Ov_Dictation_EndSession();
// 0: idle, no error.
int32_t Ov_Dictation_GetState(int32_t *out_error);
void Ov_Dictation_ReleaseResult();
// States and errors have no printable names on the desktop: "".
const char *Ov_Dictation_StateName(int32_t state);
const char *Ov_Dictation_ErrorName(int32_t error);
