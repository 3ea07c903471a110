// Colour values of the script API: names and "#hex" texts to 0xAARRGGBB, and back to text.
#pragma once

#include <cstdint>

#include "js/engine/quoll.h"

// A CSS or system palette name (exact case), or "#" with 3, 4, 6 or 8 hex digits.
bool Ov_JsAPI_Color_Parse(const char *text, uint32_t *out);
// A number as its unsigned bits, a string through the parser; false for anything else.
bool Ov_JsAPI_Color_FromValue(quoll_value_t value, uint32_t *out);
// "#RRGGBB" for an opaque colour, else "#RRGGBBAA".
quoll_value_t Ov_JsAPI_Color_ToValue(uint32_t argb);
