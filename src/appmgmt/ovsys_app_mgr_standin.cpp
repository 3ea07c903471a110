// Stands in for the app manager until it is built: the installed-app database is empty, so
// only the system's own ids are known.
#include "appmgmt/ovsys_app_mgr.h"

#include <cstring>
#include <mutex>

#include "vos/ov_vos_queue.h"

namespace {

// 00000001-0000-4000-8000-0000002e5d94, the UUID of every system id.
constexpr uint8_t kSystemUuid[16] = {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00,
                                     0x80, 0x00, 0x00, 0x00, 0x00, 0x2e, 0x5d, 0x94};
constexpr uint32_t kListenerSlots = 4;

std::mutex s_lock;
uint32_t s_listeners[kListenerSlots];

bool prv_is_valid_id(uint32_t app_id) {
    return app_id >= 1 && app_id < kOvAppIdNone;
}

} // namespace

eOvStatus Ovsys_Appmgr_GetAppUuid(uint32_t app_id, OvUuid *out_uuid) {
    if (!out_uuid || !prv_is_valid_id(app_id)) return kov_invalid_param;
    if (!Ov_AppId_IsSystem(app_id)) return kOvAppmgrNotInstalled;
    memcpy(out_uuid->bytes, kSystemUuid, sizeof(kSystemUuid));
    return kov_ok;
}

eOvStatus Ovsys_Appmgr_GetLocalIdByUuid(const OvUuid *uuid, uint32_t *out_app_id) {
    if (!uuid || !out_app_id) return kov_invalid_param;
    static const uint8_t kZero[16] = {};
    if (memcmp(uuid->bytes, kZero, sizeof(kZero)) == 0) return kov_invalid_handle;
    if (memcmp(uuid->bytes, kSystemUuid, sizeof(kSystemUuid)) == 0) {
        *out_app_id = kOvAppIdSystem;
        return kov_ok;
    }
    *out_app_id = kOvAppIdNone;
    return kOvAppmgrNotInstalled;
}

eOvStatus Ovsys_Appmgr_GetBuildId(uint32_t app_id, uint64_t *out_build_id) {
    if (!out_build_id || !prv_is_valid_id(app_id)) return kov_invalid_param;
    return kOvAppmgrNotInstalled;
}

eOvStatus Ovsys_Appmgr_GetName(uint32_t app_id, char *out_name) {
    if (!out_name || !prv_is_valid_id(app_id)) return kov_invalid_param;
    return kOvAppmgrPropertyMissing;
}

eOvStatus Ovsys_Appmgr_IsBuiltin(uint32_t app_id, uint8_t *out_builtin) {
    if (!out_builtin || !prv_is_valid_id(app_id)) return kov_invalid_param;
    if (!Ov_AppId_IsSystem(app_id)) return kOvAppmgrPropertyMissing;
    *out_builtin = 1;
    return kov_ok;
}

eOvStatus Ovsys_Appmgr_GetFirstRegisteredApp(uint32_t *out_app_id) {
    if (out_app_id) *out_app_id = kOvAppIdNone;
    return kOvAppmgrNotInstalled;
}

eOvStatus Ovsys_Appmgr_GetNextRegisteredApp(uint32_t, uint32_t *out_next_id) {
    if (out_next_id) *out_next_id = kOvAppIdNone;
    return kOvAppmgrNotInstalled;
}

eOvStatus Ovsys_Appmgr_RemoveApp(uint32_t app_id) {
    if (!prv_is_valid_id(app_id)) return kov_invalid_param;
    return kOvAppmgrNotInstalled;
}

void Ovsys_Appmgr_NotifyAppListChanged() {}

eOvStatus Ovsys_Appmgr_RegisterListener(uint32_t queue) {
    if (!Ov_Vos_MsgQueueIsValid(queue)) return kov_invalid_param;
    std::lock_guard<std::mutex> guard(s_lock);
    for (uint32_t slot : s_listeners) {
        if (slot == queue) return kov_ok;
    }
    for (uint32_t &slot : s_listeners) {
        if (slot == 0) {
            slot = queue;
            return kov_ok;
        }
    }
    return kov_no_mem;
}

// The utility library reaches the UUID lookups through this table; without it, its app-UUID
// helpers answer 9.
static const sOvUtilAppUuidLookups kUuidLookups = {Ovsys_Appmgr_GetAppUuid,
                                                   Ovsys_Appmgr_GetLocalIdByUuid};

void Ovsys_Appmgr_Init() {
    OvUtil_AppUuid_RegisterLookups(&kUuidLookups);
}
