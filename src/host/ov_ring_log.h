// The record log "ring.bin": time-stamped records appended to one file of the calling process.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// The only log id this build keeps.
constexpr uint32_t kOvRingLogId = 1;
// A record is a u32 UTC-seconds stamp and at most this many payload bytes.
constexpr int32_t kOvRingLogMaxPayload = 251;
// A new log file starts with this many zero bytes.
constexpr uint32_t kOvRingLogHeaderSize = 26;

// Opens "ring.bin" in the calling process's current directory, creating it with its header when
// it does not exist; false when it cannot be created.
bool Ov_RingLog_Open();
// 0; 1 for another log id or a payload that is negative, missing or longer than a record holds
// (nothing written); 3 when the log is not open or the write falls short.
uint32_t Ov_RingLog_Append(uint32_t log_id, const void *data, int32_t length);
// 0; 1 for another log id; 3 when closing fails.
uint32_t Ov_RingLog_Close(uint32_t log_id);
