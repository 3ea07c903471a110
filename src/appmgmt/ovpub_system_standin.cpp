// Stands in for the system information that app management offers to apps: the firmware version.
#include "appmgmt/ovpub_system.h"

#include "util/ovutil_version.h"

eOvStatus Ovpub_System_GetFirmwareVersion(uint8_t *out_major, uint16_t *out_minor,
                                          uint16_t *out_patch, uint16_t *out_build) {
    if (!out_major && !out_minor && !out_patch && !out_build) return kov_invalid_param;
    sOvUtilVersion version;
    OvUtil_Version_Get(&version);
    if (out_major) *out_major = kOvUtilVersionOsMajor;
    if (out_minor) *out_minor = version.major;
    if (out_patch) *out_patch = version.minor;
    if (out_build) *out_build = version.patch;
    return kov_ok;
}
