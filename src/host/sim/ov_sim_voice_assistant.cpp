// The voice-assistant interface of the voice-assistant popup and the alarms; on the desktop
// every call goes to the simulated voice assistant.
#include "host/sim/ov_sim_voice_assistant.h"

#include "host/sim/ov_sim_voice_assistant_override.h"

// Passes the calls of the popup and the alarms one for one to the simulated assistant, keeping no
// state of its own and handing back whatever status or value the simulation returns. Only
// registering and unregistering do more: they switch the simulation on before forwarding. The
// other calls leave that switch alone and so meet the assistant in whatever state it was left.
eOvStatus Ov_Voice_Assistant_RegisterClient(int32_t queue) {
    // Already on is fine: the popup registers whenever it opens.
    Ov_Voice_AssistantOverride_SetActive(1);
    return Ov_Voice_AssistantOverride_RegisterClient(queue);
}

eOvStatus Ov_Voice_Assistant_UnregisterClient(int32_t) {
    // Unregistering leaves the simulated assistant switched on; it does not turn it off. The queue
    // argument is ignored, so the caller cannot choose which client is removed.
    Ov_Voice_AssistantOverride_SetActive(1);
    return Ov_Voice_AssistantOverride_UnregisterClient();
}

eOvStatus Ov_Voice_Assistant_StartSession() {
    return Ov_Voice_AssistantOverride_StartSession();
}
eOvStatus Ov_Voice_Assistant_EndSession() {
    return Ov_Voice_AssistantOverride_EndSession();
}
eOvStatus Ov_Voice_Assistant_StartListening() {
    return Ov_Voice_AssistantOverride_StartListening();
}
eOvStatus Ov_Voice_Assistant_EndListeningContinueStreaming() {
    return Ov_Voice_AssistantOverride_EndListeningContinueStreaming();
}
eOvStatus Ov_Voice_Assistant_EndListeningAndStreaming() {
    return Ov_Voice_AssistantOverride_EndListeningAndStreaming();
}
void Ov_Voice_Assistant_Free_Memory(const char *context) {
    Ov_Voice_AssistantOverride_Free_Memory(context);
}
// The state is the return value, while the error goes through the caller's pointer, which is
// forwarded without a null check here.
uint32_t Ov_Voice_Assistant_GetState(uint32_t *out_error) {
    return Ov_Voice_AssistantOverride_GetState(out_error);
}
// The success byte is forwarded as given, without being reduced to 0 or 1.
eOvStatus Ov_Voice_Assistant_SendSetAlertResponse(uint8_t success, const char *token) {
    return Ov_Voice_AssistantOverride_SendSetAlertResponse(success, token);
}
eOvStatus Ov_Voice_Assistant_SendDeleteAlertResponse(uint8_t success, const char *token) {
    return Ov_Voice_AssistantOverride_SendDeleteAlertResponse(success, token);
}
// The tokens and their count are forwarded unchecked, so count must not exceed the length of the
// array.
eOvStatus Ov_Voice_Assistant_SendDeleteAlertsResponse(uint8_t success, const char *const *tokens,
                                                      uint32_t count) {
    return Ov_Voice_AssistantOverride_SendDeleteAlertsResponse(success, tokens, count);
}
eOvStatus Ov_Voice_Assistant_AbortQuery() {
    return Ov_Voice_AssistantOverride_AbortQuery();
}
eOvStatus Ov_Voice_Assistant_SendCaptionDisplayed(const char *dialog_id) {
    return Ov_Voice_AssistantOverride_SendCaptionDisplayed(dialog_id);
}
eOvStatus Ov_Voice_Assistant_SendAlertStarted(const char *token) {
    return Ov_Voice_AssistantOverride_SendAlertStarted(token);
}
eOvStatus Ov_Voice_Assistant_SendAlertStopped(const char *token) {
    return Ov_Voice_AssistantOverride_SendAlertStopped(token);
}
eOvStatus Ov_Voice_Assistant_SendAlertEnteredForeground(const char *token) {
    return Ov_Voice_AssistantOverride_SendAlertEnteredForeground(token);
}
eOvStatus Ov_Voice_Assistant_SendAlertEnteredBackground(const char *token) {
    return Ov_Voice_AssistantOverride_SendAlertEnteredBackground(token);
}
eOvStatus Ov_Voice_Assistant_SendAlertSnoozed(const char *token) {
    return Ov_Voice_AssistantOverride_SendAlertSnoozed(token);
}
// This and the changed notice below take the same argument but reach separate entry points of the
// simulation, so one does not stand in for the other.
eOvStatus Ov_Voice_Assistant_SendReportDoNotDisturb(uint8_t enabled) {
    return Ov_Voice_AssistantOverride_SendReportDoNotDisturb(enabled);
}
eOvStatus Ov_Voice_Assistant_SendDoNotDisturbChanged(uint8_t enabled) {
    return Ov_Voice_AssistantOverride_SendDoNotDisturbChanged(enabled);
}
