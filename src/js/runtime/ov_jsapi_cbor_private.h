// Module "cbor": values to CBOR bytes in an ArrayBuffer and back, with a Float wrapper that
// forces a number to be written as a 64-bit float.
#pragma once

#include "js/engine/quoll.h"

// State slot of the module: its module object.
enum : uint32_t { kOvJsStateCbor = 2 };

void Ov_JsAPI_Cbor_Init();
void Ov_JsAPI_Cbor_Deinit();
quoll_value_t Ov_JsAPI_Cbor_Get();
