// The dictation popup and the dictation interface of its requesters: speech turned into text by
// the dictation service, shown as connecting, listening dots, a processing check and an error
// view with retry and cancel, and the text (or the cancel) handed back when the popup goes.
#pragma once

#include <cstdint>

#include "gui/ovgui_popupmgr.h"

// What the requester gets: the text (a heap buffer owned by the dictation interface, valid
// during the hand-back) and status 1 when the user cancelled.
struct sOvDictationResult {
    char *text;
    uint64_t length;
    uint32_t status;
};

// (user data, result) -> 0 when the requester took the result.
typedef uint32_t (*tDictationResultCallback)(uint64_t user_data, const sOvDictationResult *result);

// The data of a show request.
struct sOvDictationRequest {
    uint64_t userData;
    uint64_t resultCallback;
    uint32_t language;
    uint8_t showErrors;
};

constexpr uint32_t kDictationDots = 15;

struct sOvDictationDot {
    uint32_t mode; // 0 still, 1 listening, 2 speech
    uint32_t startMs;
};

struct sOvDictationData {
    uint32_t state;
    uint32_t error;
    uint64_t requesterKey;
    tDictationResultCallback resultCallback;
    uint32_t language;
    uint8_t showErrors;
    sOvDictationDot dots[kDictationDots];
    uint32_t dotCount;
    uint8_t dotsLaidOut;
    uint8_t frameTimerOn;
    uint32_t patternPeriod;
    uint32_t patternSegments;
    uint32_t errorCount;
    uint8_t waitingForService;
};
static_assert(sizeof(sOvDictationData) <= 176, "fits the popup's private data");

uint32_t Dictation_Init(int32_t host_queue);
// Requires that no session holder, no owner and no result remain.
uint32_t Dictation_Uninit();
// 1 for an unsupported locale; else the session start's failure or 0.
uint32_t Dictation_Connect(uint32_t requester_bit, uint32_t locale);
uint32_t Dictation_Disconnect(uint32_t requester_bit);
// 1 for a missing callback or an unsupported locale, 18 while another request owns the session;
// else the popup request's result.
uint32_t Dictation_ShowWithCallback(uint64_t user_data, tDictationResultCallback callback,
                                    uint32_t locale, bool show_errors);
uint32_t Dictation_ShowForPopup(void *caller_context, uint32_t locale, bool show_errors);
uint32_t Dictation_CancelWithData(void *data);
uint32_t Dictation_CancelForPopup(void *caller_context);
// The language index of a packed locale code, 0 when dictation does not support it.
uint32_t Dictation_LanguageOf(uint32_t locale);
// The text id of a language's name (index 1 to 11), 0 for any other index.
uint32_t Dictation_LanguageNameText(uint32_t language);
// The popup's error code for a service error.
uint32_t Dictation_ErrorOf(int32_t service_error);

uint32_t Dictation_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                                uint16_t sub_kind, uintptr_t data);
const char *prv_dictation_get_gui_path(PopupContext *context, svgml *below);
int prv_dictation_view_event(svgml *view, int32_t element, int32_t target, int64_t time,
                             int32_t event, intptr_t a1, intptr_t a2, intptr_t a3);

inline constexpr PopupDescriptor kDictationDescriptor = {
    "Dictation", Dictation_NoticeAction, prv_dictation_get_gui_path, prv_dictation_view_event, 1,
    176};
