// The firmware version record and its text forms.
#include "util/ovutil_version.h"

#include <atomic>
#include <cstdio>

#include "vos/ov_assert.h"

// The override packed into one word (bit 48 marks it present), so that any thread can set and
// read it without a lock.
static constexpr uint64_t kOverridePresent = 1ull << 48;
static std::atomic<uint64_t> s_override{0};

void OvUtil_Version_Get(sOvUtilVersion *out_version) {
    OV_ASSERT_FATAL(out_version != nullptr);
    uint64_t packed = s_override.load();
    if (!(packed & kOverridePresent)) {
        *out_version = kOvUtilVersionDefault;
        return;
    }
    out_version->major = (uint16_t)(packed >> 32);
    out_version->minor = (uint16_t)(packed >> 16);
    out_version->patch = (uint16_t)packed;
}

void OvUtil_Version_SetOverride(const sOvUtilVersion *version) {
    if (!version) {
        s_override.store(0);
        return;
    }
    s_override.store(kOverridePresent | (uint64_t)version->major << 32 |
                     (uint64_t)version->minor << 16 | version->patch);
}

bool OvUtil_Version_ToString(char *buffer, size_t size) {
    OV_ASSERT_FATAL(buffer != nullptr);
    sOvUtilVersion version;
    OvUtil_Version_Get(&version);
    int length = snprintf(buffer, size, "%hu.%hu.%hu", version.major, version.minor, version.patch);
    return length > 0 && (size_t)length < size;
}

bool OvUtil_Version_ToStringFull(char *buffer, size_t size) {
    OV_ASSERT_FATAL(buffer != nullptr);
    sOvUtilVersion version;
    OvUtil_Version_Get(&version);
    int length = snprintf(buffer, size, "%hhu.%hu.%hu.%hu", kOvUtilVersionOsMajor, version.major,
                          version.minor, version.patch);
    return length > 0 && (size_t)length < size;
}
