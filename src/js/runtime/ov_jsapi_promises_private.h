// The promise job pump (one queued job per run-jobs message on the app's own queue) and the
// animation-frame requests that run after the app's window was updated.
#pragma once

#include <cstdint>

// State slots: animation frames; the promise state's slot is kOvJsStatePromises.
enum : uint32_t { kOvJsStateAnimationFrame = 0 };

void Ov_JsAPI_Promises_Init();
void Ov_JsAPI_Promises_Deinit();
// Called by the host after each message it handled: a run-jobs message that could not be posted
// (the app's queue was full) is posted now. The engine reports a job only when its queue turns
// non-empty, so without this a failed post would leave the queued reactions waiting forever.
void Ov_JsAPI_Promises_Resume();

void Ov_JsAPI_AnimationFrame_Init();
void Ov_JsAPI_AnimationFrame_Deinit();
// After each window update: calls every requested callback once with the current time.
void Ov_JsAPI_AnimationFrame_Run();
// Redraws the app's whole window; from inside the frame routine (which runs while the window is
// being updated) the redraw is asked for just after that update.
void Ov_JsAPI_AnimationFrame_Invalidate();
