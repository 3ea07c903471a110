// Modules "i18n", "resources" and "util", template interpolation and Number.prototype's
// toLocaleString: app texts from the app's language table and numbers in the user's locale.
#pragma once

#include <cstddef>
#include <cstdint>

#include "js/engine/quoll.h"

enum : uint32_t {
    kOvJsStateI18n = 15,
    kOvJsStateResources = 23,
    kOvJsStateUtilModule = 33,
};

void Ov_JsAPI_I18n_Init();
void Ov_JsAPI_I18n_Deinit();
quoll_value_t Ov_JsAPI_I18n_Get();

void Ov_JsAPI_Resources_Init();
void Ov_JsAPI_Resources_Deinit();
quoll_value_t Ov_JsAPI_Resources_Get();

void Ov_JsAPI_Util_Init();
void Ov_JsAPI_Util_Deinit();
quoll_value_t Ov_JsAPI_Util_Get();

// Installs the native toLocaleString on Number.prototype (a step of the API chain).
void Ov_JsAPI_NumberFormat_Install();

// The template with each "{key}" replaced by the key's value in the first context that has it
// ("\{" is a literal brace): a new string, or the engine's error value.
quoll_value_t Ov_JsAPI_Util_Interpolate(quoll_value_t template_text, const quoll_value_t values[],
                                        uint32_t count);

// The key's text in the app's current language table (borrowed), or none.
const char *Ov_Tolvaport_GetLocalizedText(const char *key);
// A distance (metres) in the user's units, and a decimal number, as display text; glyphs 1 and
// 2 choose the monospace digits (2 keeping a leading 1 as it is). Answers the text's length.
uint32_t Ov_Tolvaport_FormatDistance(char *buffer /* 32 bytes */, int32_t metres, uint32_t glyphs);
uint32_t Ov_Tolvaport_FormatDecimal(char *buffer /* 32 bytes */, uint32_t glyphs, double value);
