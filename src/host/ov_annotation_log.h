// The exercise-annotation log of the watch build; the desktop has none.
#pragma once

#include <cstdint>

// 0: no log (its user then logs that it could not open one).
int32_t Ov_AnnotationLog_Open();
uint32_t Ov_AnnotationLog_Close(int32_t log);
uint32_t Ov_AnnotationLog_Write(int32_t log, uint32_t type, uint32_t value, const void *data,
                                uint32_t length);
