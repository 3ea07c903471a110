// Diagnostic event records of the watch build; the desktop keeps none.
#pragma once

#include <cstdint>

uint32_t Ov_EventLog_Record(void *context, uint32_t category, uint32_t type, const void *data,
                            uint32_t length);
