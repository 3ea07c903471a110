// The voice-assistant interface of the voice-assistant popup and the alarms; on the desktop
// every call goes to the simulated voice assistant.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Registering or unregistering a client switches the simulated assistant on first.
eOvStatus Ov_Voice_Assistant_RegisterClient(int32_t queue);
eOvStatus Ov_Voice_Assistant_UnregisterClient(int32_t queue);
eOvStatus Ov_Voice_Assistant_StartSession();
eOvStatus Ov_Voice_Assistant_EndSession();
eOvStatus Ov_Voice_Assistant_StartListening();
eOvStatus Ov_Voice_Assistant_EndListeningContinueStreaming();
eOvStatus Ov_Voice_Assistant_EndListeningAndStreaming();
void Ov_Voice_Assistant_Free_Memory(const char *context);
uint32_t Ov_Voice_Assistant_GetState(uint32_t *out_error);
eOvStatus Ov_Voice_Assistant_SendSetAlertResponse(uint8_t success, const char *token);
eOvStatus Ov_Voice_Assistant_SendDeleteAlertResponse(uint8_t success, const char *token);
eOvStatus Ov_Voice_Assistant_SendDeleteAlertsResponse(uint8_t success, const char *const *tokens,
                                                      uint32_t count);
eOvStatus Ov_Voice_Assistant_AbortQuery();
eOvStatus Ov_Voice_Assistant_SendCaptionDisplayed(const char *dialog_id);
eOvStatus Ov_Voice_Assistant_SendAlertStarted(const char *token);
eOvStatus Ov_Voice_Assistant_SendAlertStopped(const char *token);
eOvStatus Ov_Voice_Assistant_SendAlertEnteredForeground(const char *token);
eOvStatus Ov_Voice_Assistant_SendAlertEnteredBackground(const char *token);
eOvStatus Ov_Voice_Assistant_SendAlertSnoozed(const char *token);
eOvStatus Ov_Voice_Assistant_SendReportDoNotDisturb(uint8_t enabled);
eOvStatus Ov_Voice_Assistant_SendDoNotDisturbChanged(uint8_t enabled);
