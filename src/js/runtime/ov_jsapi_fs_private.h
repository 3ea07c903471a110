// Module "fs": synchronous file access for apps inside their own data folder and assets, with
// five descriptor slots, whole-file text, JSON and CBOR encodings, and directory listings.
#pragma once

#include <cstdint>

#include "js/engine/quoll.h"

// State slot of the module: the descriptor slots.
enum : uint32_t { kOvJsStateFs = 12 };
constexpr uint32_t kOvJsFsSlots = 5;

void Ov_JsAPI_Fs_Init();
void Ov_JsAPI_Fs_Deinit();
quoll_value_t Ov_JsAPI_Fs_Get();
void Ov_JsAPI_Fs_CloseSlot(uint32_t slot);
// Writes the value to the path with the encoding (none: the bytes of an ArrayBuffer or a view;
// "ascii", "utf-8", "json" or "cbor"): undefined, or the error value. The value is examined
// before the file is created or truncated, so a refused value leaves the file as it was. The
// path is used as given: callers check paths that come from scripts.
quoll_value_t Ov_JsAPI_Fs_WriteEncoded(const char *path, quoll_value_t value, const char *encoding);
