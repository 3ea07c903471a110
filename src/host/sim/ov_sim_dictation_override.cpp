// Simulated dictation: a state, an error and a transcription scripted from the console and
// told to the dictation watcher (the dictation popup).
#include "host/sim/ov_sim_dictation_override.h"

#include <cstdio>
#include <cstring>

#include "host/sim/ov_sim_notify_private.h"
#include "vos/ov_debug_log.h"

namespace {

constexpr const char *kSampleSentence = "Meet me at the station at six and bring the map.";

// Driven from the console and the popups' thread one short step at a time.
uint8_t s_enabled;
int32_t s_watcher_queue;
int32_t s_state;
int32_t s_error;
char s_text[kOvDictationTextSize];

eOvStatus prv_notify() {
    // The state and error have no printable names on the desktop.
    OV_LOGA("notifying watcher! state: %s, error %s", "", "");
    if (s_state != kOvDictationStateResult)
        return Ov_SimNotify_ToClient(s_watcher_queue, kov_msg_dictation, kOvDictationNoticeChanged,
                                     0, nullptr, 0);
    sOvDictationResultMsg message = {s_text, strlen(s_text), 0};
    return Ov_SimNotify_ToClient(s_watcher_queue, kov_msg_dictation, kOvDictationNoticeResult, 0,
                                 &message, sizeof message);
}

} // namespace

bool Ov_DictationOverride_IsEnabled() {
    return s_enabled != 0;
}

void Ov_DictationOverride_SetEnabled(uint8_t on) {
    s_enabled = on;
}

void Ov_DictationOverride_RegisterWatcher(int32_t queue) {
    s_watcher_queue = queue;
}

eOvStatus Ov_DictationOverride_StartSession() {
    s_state = 1;
    s_error = 0;
    Ov_DictationOverride_SetResponse(kSampleSentence);
    return prv_notify();
}

eOvStatus Ov_DictationOverride_StartListening() {
    s_state = 2;
    s_error = 0;
    return prv_notify();
}

eOvStatus Ov_DictationOverride_SetState(int32_t state) {
    s_state = state;
    return prv_notify();
}

eOvStatus Ov_DictationOverride_SetError(int32_t error) {
    s_error = error;
    return prv_notify();
}

void Ov_DictationOverride_SetResponse(const char *text) {
    snprintf(s_text, sizeof s_text, "%s", text ? text : "");
}

int32_t Ov_DictationOverride_GetState(int32_t *out_error) {
    if (out_error) *out_error = s_error;
    return s_state;
}

eOvStatus Ov_DictationOverride_CancelListening() {
    return kov_ok;
}
eOvStatus Ov_DictationOverride_StopListening() {
    return kov_ok;
}
eOvStatus Ov_DictationOverride_EndSession() {
    return kov_ok;
}
void Ov_DictationOverride_ReleaseResult() {}
