// App UUIDs: comparison, text form, the built-in identifiers and the app manager's lookups.
#include "util/ovutil_uuid.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "util/ovutil_string.h"

// Set once by the app manager at its start; read by any thread.
static std::atomic<const sOvUtilAppUuidLookups *> s_lookups{nullptr};

bool OvUtil_Uuid_IsEqual(const OvUuid *a, const OvUuid *b) {
    return a && b && memcmp(a->bytes, b->bytes, sizeof a->bytes) == 0;
}

bool OvUtil_Uuid_IsNullOrZero(const OvUuid *uuid) {
    if (!uuid) return true;
    for (uint8_t byte : uuid->bytes) {
        if (byte != 0) return false;
    }
    return true;
}

bool OvUtil_Uuid_IsSet(const OvUuid *uuid) {
    return !OvUtil_Uuid_IsNullOrZero(uuid);
}

char *OvUtil_Uuid_ToString(const OvUuid *uuid, char *buffer) {
    if (!buffer) return nullptr;
    if (!uuid) {
        snprintf(buffer, kOvUuidTextSize, "(NULL PTR)");
        return buffer;
    }
    char *cursor = buffer;
    for (int i = 0; i < 16; i++) {
        if (i == 4 || i == 6 || i == 8 || i == 10) *cursor++ = '-';
        snprintf(cursor, 3, "%02hhx", uuid->bytes[i]);
        cursor += 2;
    }
    *cursor = '\0';
    return buffer;
}

bool OvUtil_Uuid_FromString(const char *text, OvUuid *out_uuid) {
    if (!out_uuid) return false;
    memset(out_uuid->bytes, 0, sizeof out_uuid->bytes);
    if (!text) return false;
    uint8_t bytes[16] = {};
    uint32_t digits = 0;
    for (const char *p = text; *p; p++) {
        if (*p == '-') continue;
        int value = OvUtil_String_HexDigitValue(*p);
        if (value < 0 || digits == 32) return false;
        bytes[digits / 2] = (uint8_t)(bytes[digits / 2] << 4 | value);
        digits++;
    }
    if (digits != 32) return false;
    memcpy(out_uuid->bytes, bytes, sizeof bytes);
    return true;
}

eOvStatus OvUtil_AppUuid_FromBuiltinId(uint32_t local_id, OvUuid *out_uuid) {
    if (!out_uuid) return kov_invalid_param;
    uint8_t *b = out_uuid->bytes;
    memset(b, 0, 16);
    b[0] = (uint8_t)(local_id >> 24);
    b[1] = (uint8_t)(local_id >> 16);
    b[2] = (uint8_t)(local_id >> 8);
    b[3] = (uint8_t)local_id;
    b[6] = 0x40;
    b[8] = 0x80;
    memcpy(b + 13, kOvBuiltinUuidMark, sizeof kOvBuiltinUuidMark);
    return kov_ok;
}

eOvStatus OvUtil_AppUuid_GetBuiltinId(const OvUuid *uuid, uint32_t *out_local_id) {
    if (!uuid || !out_local_id) return kov_invalid_param;
    const uint8_t *b = uuid->bytes;
    *out_local_id = (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3];
    return kov_ok;
}

void OvUtil_AppUuid_RegisterLookups(const sOvUtilAppUuidLookups *lookups) {
    s_lookups.store(lookups);
}

eOvStatus OvUtil_AppUuid_FromLocalId(uint32_t local_id, OvUuid *out_uuid) {
    const sOvUtilAppUuidLookups *lookups = s_lookups.load();
    if (!lookups || !lookups->get_app_uuid) return kov_not_supported;
    return lookups->get_app_uuid(local_id, out_uuid);
}

eOvStatus OvUtil_AppUuid_ToLocalId(const OvUuid *uuid, uint32_t *out_local_id) {
    const sOvUtilAppUuidLookups *lookups = s_lookups.load();
    if (!lookups || !lookups->get_local_id_by_uuid) return kov_not_supported;
    return lookups->get_local_id_by_uuid(uuid, out_local_id);
}
