// Broken-down UTC and local time of host seconds.
#pragma once

#include <ctime>

// Clears the record and fills it with the UTC (or local) time of the host seconds; the record,
// or null when the host cannot convert the value.
struct tm *OvUtil_Time_Gmtime(const time_t *seconds, struct tm *record);
struct tm *OvUtil_Time_Localtime(const time_t *seconds, struct tm *record);
