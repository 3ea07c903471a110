// The device's dictation calls: the desktop has no phone to dictate to.
#include "host/sim/ov_sim_dictation.h"

// Answers the session and listening requests with kov_not_supported and keeps no state, so no call
// depends on an earlier one.
eOvStatus Ov_Dictation_RegisterWatcher(int32_t) {
    return kov_not_supported;
}
eOvStatus Ov_Dictation_StartSession() {
    return kov_not_supported;
}
eOvStatus Ov_Dictation_StartListening() {
    return kov_not_supported;
}
eOvStatus Ov_Dictation_CancelListening() {
    return kov_not_supported;
}
eOvStatus Ov_Dictation_StopListening() {
    return kov_not_supported;
}
eOvStatus Ov_Dictation_EndSession() {
    return kov_not_supported;
}

// A null out_error is allowed; the caller then learns just the state.
int32_t Ov_Dictation_GetState(int32_t *out_error) {
    if (out_error) *out_error = 0;
    return 0;
}

void Ov_Dictation_ReleaseResult() {}

const char *Ov_Dictation_StateName(int32_t) {
    return "";
}

const char *Ov_Dictation_ErrorName(int32_t) {
    return "";
}
