// The voice-assistant popup: a session with the phone's voice assistant from the welcome through
// listening, thinking and the answer (captions and display cards), the directives an answer
// carries (alerts, do-not-disturb, the notification indicator, app launches), the alarms,
// reminders and timers list, and the setup and error screens.
#pragma once

#include <cstdint>

#include "gui/ovgui_popupmgr.h"

// One caption of an answer; text and token on the heap, owned by the popup. The token is
// dropped once the caption was shown (the service is told so).
struct sOvVaCaptionNode {
    char *text;
    char *token;
    sOvVaCaptionNode *next;
};

enum eOvPopupVaState : uint32_t {
    kVaClosed = 0,
    kVaWelcome = 1,
    kVaIdle = 2,
    kVaError = 3,
    kVaListening = 4,
    kVaListenPending = 5,
    kVaSpeech = 6,
    kVaThinking = 7,
    kVaUnused = 8,
    kVaResponse = 9,
    kVaAlertList = 10,
    kVaClosing = 11,
};

// Kinds of the shown response.
enum : uint32_t {
    kVaFlagContent = 0x1,
    kVaFlagDefaultCard = 0x2,
    kVaFlagFollowUp = 0x4,
    kVaFlagListCard = 0x8,
    kVaFlagWeatherCard = 0x10,
};

struct sOvPopupVaData {
    uint64_t shownAlarmIds[3];
    uint32_t state;
    uint32_t prevState;
    uint8_t uiReady;
    uint8_t multiTurn;
    uint8_t moreExpected;
    uint8_t showContinuationHint;
    uint8_t expanded;
    uint8_t focusHeld;
    uint8_t setAlertFailed;
    uint8_t topPaddingCollapsed;
    uint8_t serviceReady;
    uint8_t welcomeDone;
    uint32_t idleCloseArmed;
    uint32_t responseFlags;
    uint32_t error;
    const uint8_t *payload;
    uint64_t payloadLength;
    const char *payloadContext;
    sOvVaCaptionNode *captions;
};
static_assert(sizeof(sOvPopupVaData) <= 96, "fits the popup's private data");

// The response the service delivers (message type 105, sub-kind 1).
struct sOvVaDelivery {
    const uint8_t *buffer;
    uint64_t length;
    const char *context;
};

// The popup's data in its context; none without a context.
sOvPopupVaData *PopupVa_Data(PopupContext *context);
uint32_t prv_popup_va_notice_action(uint32_t kind, PopupContext *context, uint32_t type,
                                    uint16_t sub_kind, uintptr_t data);
const char *prv_popup_va_get_gui_path(PopupContext *context, svgml *below);
int prv_popup_va_view_event(svgml *view, int32_t element, int32_t target, int64_t time,
                            int32_t event, intptr_t a1, intptr_t a2, intptr_t a3);

inline constexpr PopupDescriptor kVoiceAssistantDescriptor = {"VoiceAssistant",
                                                              prv_popup_va_notice_action,
                                                              prv_popup_va_get_gui_path,
                                                              prv_popup_va_view_event,
                                                              11,
                                                              96};

// Posts the assistant's notification record: mode 1 the indicator, mode 0 a reminder whose
// body is the text. 1 for another mode, else the record creation's status.
uint32_t Ovgui_PopupVa_PostNotification(uint32_t mode, const char *text, uint32_t length);

// The alarm repeat flags of an assistant alert's day bits: 0x80 and the seven days in reversed
// bit order; higher bits are ignored.
uint16_t PopupVa_RepeatFlags(uint32_t days);

// Shared between the session, the responses and the views (the popup-manager thread only).
namespace va {
// With nothing going on, the popup closes after this long.
constexpr uint32_t kIdleCloseMs = 30000;

// The service calls: the simulator's override while it is active, else the service.
uint32_t StartSession();
uint32_t EndSession();
uint32_t StartListening();
uint32_t EndListeningAndStreaming();
uint32_t AbortQuery();
uint32_t GetState(uint32_t *out_error);
void FreeMemory(const char *context);
uint32_t SendCaptionDisplayed(const char *token);
uint32_t SendSetAlertResponse(bool success, const char *token);
uint32_t SendDeleteAlertResponse(bool success, const char *token);
uint32_t SendDeleteAlertsResponse(bool success, const char *const *tokens, uint32_t count);
uint32_t SendReportDoNotDisturb(bool enabled);

void SetState(sOvPopupVaData *data, uint32_t state);
// The start-listening step; applies the view action first when one is given.
void StartListeningStep(PopupContext *context, sOvPopupVaData *data, uint32_t action);
void FreeCaptions(sOvVaCaptionNode **list);
void ReleasePayload(sOvPopupVaData *data);
void HandleBack(PopupContext *context, sOvPopupVaData *data, bool back_key);
void MicButton(PopupContext *context, sOvPopupVaData *data);
void WelcomeTimer(PopupContext *context, sOvPopupVaData *data);
void ReportEvent(uint32_t code);
// The response step of a delivery; data is null for a popup that is not queued.
uint32_t ProcessPayload(PopupContext *context, sOvPopupVaData *data, sOvVaDelivery *delivery);
// Set when the assistant's own directive writes the do-not-disturb setting.
extern uint8_t g_dndEchoSuppressed;
} // namespace va
