// Localised date and time formatting: a strftime whose names come from the system string table
// of the current locale and whose hours follow the user's 12/24-hour setting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

struct GravuInstance;

// Bytes written without the terminator; the output always ends with a zero byte (nothing is
// written for a missing output or size 0; a missing format or time gives an empty text and 1).
size_t strftime_localized(GravuInstance *instance, char *out, size_t size, const char *format,
                          const struct tm *time);
// One conversion: the format position is just after the '%' and moves past the conversion; the
// room counts the terminator. Bytes written.
size_t _formatConversion(GravuInstance *instance, char *out, size_t room, const char **format,
                         const struct tm *time);
// The local broken-down time of u32 epoch seconds (day of year and daylight flag 0).
struct tm *OvGui_Lattix_Localtime_r(const uint32_t *seconds, struct tm *time);
