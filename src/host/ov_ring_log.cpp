// The record log "ring.bin": time-stamped records appended to one file of the calling process.
#include "host/ov_ring_log.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "vfs/ov_vfs_sim.h"
#include "vos/ov_vos_time.h"

namespace {

// Relative: it lies in the current directory of the process that opens it.
constexpr const char *kRingLogPath = "ring.bin";
constexpr size_t kStampSize = sizeof(uint32_t);

// One stream for the whole program; its single writer serialises its use.
FILE *s_stream;

} // namespace

bool Ov_RingLog_Open() {
    if (s_stream) return true;
    struct stat st;
    if (Ov_Vfs_Stat(kRingLogPath, &st) != 0) {
        FILE *stream = Ov_Vfs_Fopen(kRingLogPath, "wb");
        if (!stream) return false;
        const char header[kOvRingLogHeaderSize] = {};
        if (fwrite(header, 1, sizeof header, stream) != sizeof header || fflush(stream) != 0) {
            fclose(stream);
            return false;
        }
        s_stream = stream;
        return true;
    }
    s_stream = Ov_Vfs_Fopen(kRingLogPath, "ab");
    return s_stream != nullptr;
}

uint32_t Ov_RingLog_Append(uint32_t log_id, const void *data, int32_t length) {
    if (log_id != kOvRingLogId) return kov_invalid_param;
    // A longer payload than a record holds is refused rather than written past the record.
    if (length < 0 || length > kOvRingLogMaxPayload || (length > 0 && !data)) {
        return kov_invalid_param;
    }
    if (!s_stream) return kov_fail;
    unsigned char record[kStampSize + kOvRingLogMaxPayload];
    uint32_t stamp = Ov_Vos_TimeGetUtc(nullptr);
    memcpy(record, &stamp, kStampSize);
    if (length > 0) memcpy(record + kStampSize, data, (size_t)length);
    size_t total = kStampSize + (size_t)length;
    if (fwrite(record, 1, total, s_stream) != total || fflush(s_stream) != 0) return kov_fail;
    return kov_ok;
}

uint32_t Ov_RingLog_Close(uint32_t log_id) {
    if (log_id != kOvRingLogId) return kov_invalid_param;
    if (!s_stream) return kov_ok;
    FILE *stream = s_stream;
    s_stream = nullptr;
    return fclose(stream) == 0 ? (uint32_t)kov_ok : (uint32_t)kov_fail;
}
