// Trace points of the switchboard's record store: the desktop keeps no trace.
#include "host/sim/ov_sim_trace.h"

eOvStatus Ov_Trace_RefcountEvent(uint32_t, uint32_t, uint32_t) {
    return kov_ok;
}

eOvStatus Ov_Trace_ErrorEvent(uint32_t, const void *, uint32_t) {
    return kov_ok;
}

eOvStatus Ov_Trace_RecordEvent(uint32_t, uint32_t, uint32_t) {
    return kov_ok;
}
