// App identity records shared by the bundle reader, the package manager and the app manager.
#pragma once

#include <cstdint>

#include "util/ovutil_bits.h"
#include "util/ovutil_uuid.h"

// A packed locale: the two language letters in the top two bytes, the two country letters in
// the low two bytes, lower case (en-us is 0x656E7573); zero country bytes for a language alone.
typedef uint32_t OvLocaleCode;
constexpr OvLocaleCode kOvLocaleEnUs = 0x656E7573;

struct OvAppVersion {
    uint16_t major;
    uint16_t minor;
    uint16_t patch;
};

// An app's UUID followed by its build id (bit 63 set by some getters for a sideloaded app).
struct OvAppKey {
    OvUuid uuid;
    uint64_t build_id;
};
static_assert(sizeof(OvAppKey) == 24, "an app key is 24 bytes");

// The internal permission bits of an app (stored as 36 bytes).
struct OvPermissionRecord {
    uint32_t version;
    tOvUtilBits256 bits;
};
static_assert(sizeof(OvPermissionRecord) == 36, "the permission record is 36 bytes");

// The public permission ids an app asked for (stored as 40 bytes).
struct OvRequestedPermissions {
    uint32_t reserved0;
    uint32_t reserved1;
    tOvUtilBits256 ids;
};
static_assert(sizeof(OvRequestedPermissions) == 40, "the requested record is 40 bytes");

// The platform API entries of a native app (stored as 164 bytes); an entry whose first u16 is
// 0 is empty.
constexpr uint32_t kOvAppApiEntries = 20;
struct OvAppApiEntry {
    uint8_t bytes[8];
};
struct OvAppApiList {
    uint32_t count;
    OvAppApiEntry entries[kOvAppApiEntries];
};
static_assert(sizeof(OvAppApiList) == 164, "the API list is 164 bytes");

// The stores an app asks for: its own key-value store and up to ten record logs.
constexpr uint32_t kOvAppStoreLogsMax = 10;
struct OvAppStoreLog {
    uint32_t log_id;
    uint32_t limit; // below 480
    uint32_t record_count;
    uint16_t record_size;
};
struct OvAppStoreList {
    uint32_t kv_store; // non-zero: the app gets its own key-value store
    uint32_t log_count;
    OvAppStoreLog logs[kOvAppStoreLogsMax];
};
