// Broken-down UTC and local time of host seconds.
#include "vos/ovutil_time.h"

#include <cstring>

// The re-entrant host conversions write straight into the caller's record, so two threads
// converting at once cannot see each other's result.
struct tm *OvUtil_Time_Gmtime(const time_t *seconds, struct tm *record) {
    if (!seconds || !record) return nullptr;
    memset(record, 0, sizeof *record);
    return gmtime_r(seconds, record);
}

struct tm *OvUtil_Time_Localtime(const time_t *seconds, struct tm *record) {
    if (!seconds || !record) return nullptr;
    memset(record, 0, sizeof *record);
    return localtime_r(seconds, record);
}
