// App UUIDs: comparison, text form, the built-in identifiers and the app manager's lookups.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

struct OvUuid {
    uint8_t bytes[16];
};

// The text form: 36 lower-case characters grouped 8-4-4-4-12, and its terminator.
constexpr uint32_t kOvUuidTextSize = 37;

bool OvUtil_Uuid_IsEqual(const OvUuid *a, const OvUuid *b);
bool OvUtil_Uuid_IsNullOrZero(const OvUuid *uuid);
bool OvUtil_Uuid_IsSet(const OvUuid *uuid);
// Writes the text form, or "(NULL PTR)" for a null UUID, into kOvUuidTextSize bytes.
char *OvUtil_Uuid_ToString(const OvUuid *uuid, char *buffer);
// Reads exactly 32 hexadecimal digits of either case, ignoring every "-"; anything else gives
// false and a zeroed UUID.
bool OvUtil_Uuid_FromString(const char *text, OvUuid *out_uuid);

// The built-in UUID of a local id: the id big-endian, 00 00 40 00, 80, four zero bytes and the
// three-byte mark below. The system's fixed UUID is the built-in UUID of id 1.
constexpr uint8_t kOvBuiltinUuidMark[3] = {0x2E, 0x5D, 0x94};
eOvStatus OvUtil_AppUuid_FromBuiltinId(uint32_t local_id, OvUuid *out_uuid);
eOvStatus OvUtil_AppUuid_GetBuiltinId(const OvUuid *uuid, uint32_t *out_local_id);

// The app manager answers these two lookups; it sits above this library, so it registers them
// when it starts. Without a registration the forwarders answer 9.
struct sOvUtilAppUuidLookups {
    eOvStatus (*get_app_uuid)(uint32_t local_id, OvUuid *out_uuid);
    eOvStatus (*get_local_id_by_uuid)(const OvUuid *uuid, uint32_t *out_local_id);
};
// Keeps the table pointer (a static table of the caller); null removes the registration.
void OvUtil_AppUuid_RegisterLookups(const sOvUtilAppUuidLookups *lookups);
// The app manager's UUID of a local id, and its local id of a UUID, with its status.
eOvStatus OvUtil_AppUuid_FromLocalId(uint32_t local_id, OvUuid *out_uuid);
eOvStatus OvUtil_AppUuid_ToLocalId(const OvUuid *uuid, uint32_t *out_local_id);
