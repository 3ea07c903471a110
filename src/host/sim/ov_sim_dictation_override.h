// Simulated dictation: a state, an error and a transcription scripted from the console and
// told to the dictation watcher (the dictation popup).
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Class 104 to the watcher: subtype 0 the state or error changed (no payload); subtype 1 the
// result is ready (state 5, payload sOvDictationResultMsg).
enum : int16_t {
    kOvDictationNoticeChanged = 0,
    kOvDictationNoticeResult = 1,
};

// States the popups know: 1 session started, 2 listening, 5 result ready (the console may
// set any value).
constexpr int32_t kOvDictationStateResult = 5;
// The transcription buffer; texts are cut to one byte less.
constexpr uint32_t kOvDictationTextSize = 500;

// The text points into the service's transcription buffer, which stays valid until the next
// transcription is set.
struct sOvDictationResultMsg {
    const char *text;
    uint64_t length;
    uint64_t reserved;
};
static_assert(sizeof(sOvDictationResultMsg) == 24, "a result notice carries 24 bytes");

bool Ov_DictationOverride_IsEnabled();
void Ov_DictationOverride_SetEnabled(uint8_t on);
void Ov_DictationOverride_RegisterWatcher(int32_t queue);
// State 1, error 0, the transcription becomes the sample sentence; tells the watcher.
eOvStatus Ov_DictationOverride_StartSession();
// State 2, error 0; tells the watcher.
eOvStatus Ov_DictationOverride_StartListening();
eOvStatus Ov_DictationOverride_SetState(int32_t state);
eOvStatus Ov_DictationOverride_SetError(int32_t error);
void Ov_DictationOverride_SetResponse(const char *text);
int32_t Ov_DictationOverride_GetState(int32_t *out_error);
eOvStatus Ov_DictationOverride_CancelListening();
eOvStatus Ov_DictationOverride_StopListening();
eOvStatus Ov_DictationOverride_EndSession();
void Ov_DictationOverride_ReleaseResult();
