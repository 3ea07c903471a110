// Module "jpeg": converts a JPEG file of the app into the toolkit's RGB565 texture file, at once
// (decodeSync) or one minimum coded unit per message on the app's queue (decode).
#pragma once

#include <cstdint>

#include "js/engine/quoll.h"

enum : uint32_t { kOvJsStateJpeg = 18 };
// The subtype of the continuation message of a chunked decode (class kov_msg_js_jpeg, which the
// runtime's other notices to its own app share).
constexpr int16_t kOvJsJpegContinueSubtype = 3;

void Ov_JsAPI_Jpeg_Init();
void Ov_JsAPI_Jpeg_Deinit();
quoll_value_t Ov_JsAPI_Jpeg_Get();
// A continuation message: its payload carries the job.
void Ov_JsAPI_Jpeg_OnContinue(const void *payload);
