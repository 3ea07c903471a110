// The exercise-annotation log of the watch build; the desktop's keeps nothing.
#pragma once

#include <cstdint>

// A handle above 0, or 0 when no log could be opened (its user then logs that).
int32_t Ov_AnnotationLog_Open();
uint32_t Ov_AnnotationLog_Close(int32_t log);
uint32_t Ov_AnnotationLog_Write(int32_t log, uint32_t type, uint32_t value, const void *data,
                                uint32_t length);
