// System information offered to apps: the firmware version and the process-wide shared value.
#include "appmgmt/net/ovpub_system.h"

#include <atomic>

#include "util/ovutil_version.h"

namespace {

// Gives apps the firmware version and one integer shared by the whole process, which is 0 until
// first set and atomic, so threads can store and load it without a lock of their own.
std::atomic<int32_t> s_shared_value{0};

} // namespace

eOvStatus Ovpub_System_GetFirmwareVersion(uint8_t *out_major, uint16_t *out_minor,
                                          uint16_t *out_patch, uint16_t *out_build) {
    if (!out_major && !out_minor && !out_patch && !out_build) return kov_invalid_param;
    sOvUtilVersion version;
    OvUtil_Version_Get(&version);
    if (out_major) *out_major = kOvUtilVersionOsMajor;
    // The record's numbers shift one place behind the fixed major: a record of 4.2.1 is reported
    // as 35, 4, 2, 1.
    if (out_minor) *out_minor = version.major;
    if (out_patch) *out_patch = version.minor;
    if (out_build) *out_build = version.patch;
    return kov_ok;
}

eOvStatus Ovpub_System_SetSharedValue(int32_t value) {
    s_shared_value = value;
    return kov_ok;
}

eOvStatus Ovpub_System_GetSharedValue(int32_t *out_value) {
    if (!out_value) return kov_invalid_handle;
    *out_value = s_shared_value;
    return kov_ok;
}
