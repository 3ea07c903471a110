// JavaScript timers of an app: setTimeout, setInterval, clearTimeout and clearInterval over one
// backing operating-system timer that is always armed for the earliest pending timer.
#pragma once

#include <cstdint>

// Timer state slot.
enum : uint32_t { kOvJsStateTimers = 29 };

void Ov_JsAPI_Timers_Init();
void Ov_JsAPI_Timers_Deinit();
// Drops the backing timer of a context whose engine failed (no engine value is touched).
void Ov_JsAPI_Timers_Abandon();
// The backing timer expired: runs every timer that is due and re-arms for the next one.
void Ov_JsAPI_Timers_OnExpiry();
