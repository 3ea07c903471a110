// Trace points of the switchboard's record store: the desktop keeps no trace.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

eOvStatus Ov_Trace_RefcountEvent(uint32_t refcount, uint32_t owner, uint32_t operation);
eOvStatus Ov_Trace_ErrorEvent(uint32_t code, const void *data, uint32_t length);
eOvStatus Ov_Trace_RecordEvent(uint32_t record_id, uint32_t owner, uint32_t section_count);
