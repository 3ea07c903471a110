// Module "scientific/signal": the LinearFilter class, a linear time-invariant digital filter.
#pragma once

#include <cstdint>

#include "js/engine/quoll.h"

enum : uint32_t { kOvJsStateSignal = 25 };

void Ov_JsAPI_Signal_Init();
void Ov_JsAPI_Signal_Deinit();
quoll_value_t Ov_JsAPI_Signal_Get();
