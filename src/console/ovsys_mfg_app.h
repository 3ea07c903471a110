// Console commands of the running apps: the element ids the last "dump" or "xywh" command
// asked an app's GUI for.
#pragma once

#include <cstdint>

// Index 0 the element id, 1 the ancestor id (any other index: 1, and an emptied buffer). 14
// for an empty selector (an empty text written, or size 1 without a buffer); without a buffer
// the size needed and 0; with one the text cut to size - 1 and terminated, 2 when it was cut.
uint32_t Ovsys_MfgApp_GetDumpSelector(uint32_t index, char *buffer, uint32_t *in_out_size);
