// Simulated voice assistant: a state and an error scripted from the console, told to the
// voice-assistant popup, and the device calls the popup makes, answered with a log line.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Class 105 to the client: subtype 0 the state or error changed (no payload); subtype 1 a
// response (payload sOvVaResponseMsg).
enum : int16_t {
    kOvVaNoticeChanged = 0,
    kOvVaNoticeResponse = 1,
};

// A response as posted to the client. Each response lives in a memory block of its own, so
// two responses in a row never share bytes: the context is the request id text at the start
// of that block (empty for a built response) and the encoded bytes follow it. The receiver
// decodes the bytes and then releases the block with Free_Memory(context).
struct sOvVaResponseMsg {
    const uint8_t *encoded;
    uint64_t length;
    const char *context;
};
static_assert(sizeof(sOvVaResponseMsg) == 24, "a response notice carries 24 bytes");

// State indexes: 0 "Idle" to 5 "Response received."; error indexes: 0 none to 4 "Timeout error".
bool Ov_Voice_AssistantOverride_IsActive();
// On: 18 when already on, 2 without memory; the override takes the client queue registered
// so far. Off: drops the override. 0.
eOvStatus Ov_Voice_AssistantOverride_SetActive(uint8_t on);
void Ov_Voice_AssistantOverride_SetState(uint32_t state);
void Ov_Voice_AssistantOverride_SetError(uint32_t error);
// Tells the client that the state or error changed; the post's status, 7 without override or
// client.
eOvStatus Ov_Voice_AssistantOverride_NotifyClient();
eOvStatus Ov_Voice_AssistantOverride_RegisterClient(int32_t queue);
eOvStatus Ov_Voice_AssistantOverride_UnregisterClient();
// Copies an encoded response into a block of its own and posts it to the client; the block
// is released at once when it cannot be posted (override off, no client, full queue). 0, or
// why it was dropped.
eOvStatus Ov_Voice_AssistantOverride_PostResponse(const char *request_id, const uint8_t *encoded,
                                                  uint32_t length);

// The state, and the error through out_error; 0 without the override.
uint32_t Ov_Voice_AssistantOverride_GetState(uint32_t *out_error);
eOvStatus Ov_Voice_AssistantOverride_StartSession();
eOvStatus Ov_Voice_AssistantOverride_StartListening();
eOvStatus Ov_Voice_AssistantOverride_EndListeningContinueStreaming();
eOvStatus Ov_Voice_AssistantOverride_EndListeningAndStreaming();
eOvStatus Ov_Voice_AssistantOverride_AbortQuery();
eOvStatus Ov_Voice_AssistantOverride_EndSession();
// Releases a delivered response by its context; any other context is only logged.
void Ov_Voice_AssistantOverride_Free_Memory(const char *context);
eOvStatus Ov_Voice_AssistantOverride_SendSetAlertResponse(uint8_t success, const char *token);
eOvStatus Ov_Voice_AssistantOverride_SendDeleteAlertResponse(uint8_t success, const char *token);
eOvStatus Ov_Voice_AssistantOverride_SendDeleteAlertsResponse(uint8_t success,
                                                              const char *const *tokens,
                                                              uint32_t count);
eOvStatus Ov_Voice_AssistantOverride_SendAlertStarted(const char *token);
eOvStatus Ov_Voice_AssistantOverride_SendAlertStopped(const char *token);
eOvStatus Ov_Voice_AssistantOverride_SendAlertEnteredForeground(const char *token);
eOvStatus Ov_Voice_AssistantOverride_SendAlertEnteredBackground(const char *token);
eOvStatus Ov_Voice_AssistantOverride_SendAlertSnoozed(const char *token);
eOvStatus Ov_Voice_AssistantOverride_SendReportDoNotDisturb(uint8_t enabled);
eOvStatus Ov_Voice_AssistantOverride_SendDoNotDisturbChanged(uint8_t enabled);
eOvStatus Ov_Voice_AssistantOverride_SendCaptionDisplayed(const char *dialog_id);

// Canned responses, sent as from the phone's assistant (the console's "va respond"). Nothing
// is sent while the override is off; a failed encoding is logged and sends nothing (3); else
// the post's status.
eOvStatus Ov_Voice_AssistantOverride_Response_Closed_Caption();
eOvStatus Ov_Voice_AssistantOverride_Response_Closed_Caption_Standard_View();
eOvStatus Ov_Voice_AssistantOverride_Response_Continuation();
eOvStatus Ov_Voice_AssistantOverride_Response_Default_Display_Card();
eOvStatus Ov_Voice_AssistantOverride_Response_List_Display_Card();
// The current weather carries the given condition index.
eOvStatus Ov_Voice_AssistantOverride_Response_Weather_Display_Card(uint32_t condition);
eOvStatus Ov_Voice_AssistantOverride_Response_Set_Timer();
eOvStatus Ov_Voice_AssistantOverride_Response_Delete_Timer();
eOvStatus Ov_Voice_AssistantOverride_Response_Delete_Alerts();
eOvStatus Ov_Voice_AssistantOverride_Response_No_Internet_Error();
eOvStatus Ov_Voice_AssistantOverride_Response_Unsupported_Media_Error();
eOvStatus Ov_Voice_AssistantOverride_Response_Missing_Response_Error();
// Launches a built-in app; the console does not offer it.
eOvStatus Ov_Voice_AssistantOverride_Response_Launch_App();

// The alert token of the timer responses, and the second token of "delete all alerts".
constexpr const char *kOvVaTimerToken = "1556874000";
constexpr const char *kOvVaSecondAlertToken = "1556874001";
