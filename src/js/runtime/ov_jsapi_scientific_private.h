// Module "scientific": element-wise arithmetic and statistics on Float32Array data.
#pragma once

#include <cstdint>

#include "js/engine/quoll.h"

enum : uint32_t { kOvJsStateScientific = 24 };

void Ov_JsAPI_Scientific_Init();
void Ov_JsAPI_Scientific_Deinit();
quoll_value_t Ov_JsAPI_Scientific_Get();
