// Diagnostic event records of the watch build; the desktop keeps none.
#include "host/ov_event_log.h"

#include "vos/ov_status.h"

uint32_t Ov_EventLog_Record(void *, uint32_t, uint32_t, const void *, uint32_t) {
    return kov_ok;
}
