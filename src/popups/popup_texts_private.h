// Texts of the assistant, dictation, alert and music popup views by their 32-bit text ids: the
// host app's language table first, then the popups' own table in the current locale.
#pragma once

#include <cstdint>

#include "toolkit/svgml/svgml.h"

// Never null: an id that no table has reads as an empty text.
const char *Popup_GetViewText(svgml *view, uint32_t text_id);
// Drops the loaded table, so that the next lookup reads the current locale's file again.
void Popup_ResetViewTexts();
