// Settings manager: client handles over a table of store operations, change messages to the
// subscribed clients, and the settings lock.
#include "services/settings/ov_settings_mgr.h"

#include <mutex>

#include "services/settings/ov_system_settings.h"
#include "vos/ov_assert.h"
#include "vos/ov_handle.h"
#include "vos/ov_vos_mutex.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"

namespace {

constexpr uint8_t kClientInUse = 0x01;
constexpr uint16_t kQuotaApp = 2;
constexpr uint16_t kQuotaSystem = 10;
constexpr eOvStatus kStoreUnsupported = kov_not_supported;

std::mutex s_lock_creation; // guards only the creation of the settings lock
bool s_lock_created;
sOvVosMutex s_lock;

sOvHandleTable s_table;
sOvHandleSlot s_slots[kOvSettingsClientCount];
bool s_table_ready;

OvSettingsClient s_clients[kOvSettingsClientCount];

void prv_create_lock() {
    std::lock_guard<std::mutex> guard(s_lock_creation);
    if (s_lock_created) return;
    OV_ASSERT_FATAL(Ov_Vos_MutexCreate(&s_lock, "Settings Mutex") == kov_ok);
    s_lock_created = true;
}

// -- store type 0: app settings are not kept on this watch; system processes are told so.

eOvStatus prv_app_open(OvSettingsClient *, uint32_t process_id) {
    return Ov_AppId_IsSystem(process_id) ? kStoreUnsupported : kov_invalid_param;
}
eOvStatus prv_app_close(OvSettingsClient *) {
    return kStoreUnsupported;
}
eOvStatus prv_app_get(OvSettingsClient *, uint16_t, void *, uint16_t, uint16_t *out_length) {
    if (out_length) *out_length = 0;
    return kStoreUnsupported;
}
eOvStatus prv_app_set(OvSettingsClient *, uint16_t, const void *, uint16_t) {
    return kStoreUnsupported;
}
eOvStatus prv_app_op_a(OvSettingsClient *, uint64_t, uint16_t, uint64_t) {
    return kStoreUnsupported;
}
eOvStatus prv_app_op_b(OvSettingsClient *, uint64_t) {
    return kStoreUnsupported;
}
eOvStatus prv_app_op_c(OvSettingsClient *, uint64_t, uint8_t) {
    return kStoreUnsupported;
}

// -- store type 1: the system settings, keyed by setting id.

void prv_system_init() {
    OvSystemSettings_StoreOpen();
    OvSystemSettings_MigrateLegacy();
}
void prv_system_deinit() {
    OvSystemSettings_StoreClose();
}
eOvStatus prv_system_open(OvSettingsClient *client, uint32_t) {
    client->store_private = 0;
    return kov_ok;
}
eOvStatus prv_system_close(OvSettingsClient *) {
    return kov_ok;
}
eOvStatus prv_system_get(OvSettingsClient *, uint16_t key, void *buffer, uint16_t length,
                         uint16_t *out_length) {
    const OvSystemSettingDef *def = OvSystemSettings_FindDefinition(key);
    eOvStatus status = kov_invalid_param;
    if (def && buffer && length == OvSystemSettings_GetSize(key)) {
        Ov_SettingsMgr_Lock();
        status = OvSystemSettings_StoreRead(def, buffer, nullptr);
        Ov_SettingsMgr_Unlock();
    }
    if (out_length) *out_length = status == kov_ok ? length : 0;
    return status;
}
eOvStatus prv_system_set(OvSettingsClient *, uint16_t key, const void *buffer, uint16_t length) {
    return OvSystemSettings_Put(key, buffer, length);
}
eOvStatus prv_system_op_a(OvSettingsClient *, uint64_t, uint16_t, uint64_t) {
    return kov_nothing_to_do;
}
eOvStatus prv_system_op_b(OvSettingsClient *, uint64_t) {
    return kOvSettingsSystemOpBAnswer;
}
eOvStatus prv_system_op_c(OvSettingsClient *, uint64_t, uint8_t) {
    return kov_not_permitted;
}

const OvSettingsStoreOps s_app_ops = {
    kOvSettingsStoreApp, nullptr,     nullptr,      prv_app_open, prv_app_close,
    prv_app_get,         prv_app_set, prv_app_op_a, prv_app_op_b, prv_app_op_c,
};
const OvSettingsStoreOps s_system_ops = {
    kOvSettingsStoreSystem, prv_system_init, prv_system_deinit, prv_system_open, prv_system_close,
    prv_system_get,         prv_system_set,  prv_system_op_a,   prv_system_op_b, prv_system_op_c,
};
const OvSettingsStoreOps *const s_store_ops[] = {&s_app_ops, &s_system_ops};

const OvSettingsStoreOps *prv_ops_of(uint32_t store_type) {
    return store_type < sizeof s_store_ops / sizeof s_store_ops[0] ? s_store_ops[store_type]
                                                                   : nullptr;
}

// A closed channel (also when its queue went away) leaves the client unsubscribed.
uint32_t prv_channel_closed(void *user_data) {
    OvSettingsClient *client = (OvSettingsClient *)user_data;
    Ov_SettingsMgr_Lock();
    client->channel = 0;
    Ov_SettingsMgr_Unlock();
    return kov_ok;
}

// Deleting a client's handle ends the client.
uint32_t prv_handle_deleted(void *resource) {
    OvSettingsClient *client = (OvSettingsClient *)resource;
    Ov_SettingsMgr_Lock();
    if (client->ops) client->ops->close(client);
    int32_t channel = client->channel;
    if (channel != 0) Ov_Vos_MsgChannelClose(channel);
    client->channel = 0;
    client->flags &= (uint8_t)~kClientInUse;
    client->handle = 0;
    client->ops = nullptr;
    Ov_SettingsMgr_Unlock();
    return kov_ok;
}

OvSettingsClient *prv_resolve(int32_t handle) {
    return (OvSettingsClient *)Ov_Handle_GetResource(&s_table, handle, Ov_Vos_ProcessGetCurrentId(),
                                                     kOvSettingsHandleType);
}

// The steps of opening once a free record and the store's operations are chosen: a
// subscription channel, the store's own open, the handle. Every failure leaves the record free
// and answers a negated status (or 0).
int32_t prv_open_client(OvSettingsClient *client, const OvSettingsStoreOps *ops, uint32_t caller,
                        uint32_t queue) {
    client->ops = ops;
    client->channel = 0;
    int32_t result = 0;
    bool ok = true;
    if ((int32_t)queue > 0) {
        int32_t channel =
            Ov_Vos_MsgChannelOpen(queue, kov_msg_setting_changed, prv_channel_closed, client);
        if (channel > 0) {
            client->channel = channel;
        } else {
            result = channel; // already negated, or 0 when no channel record is left
            ok = false;
        }
    }
    if (ok) {
        eOvStatus status = ops->open(client, caller);
        if (status != kov_ok) {
            result = -(int32_t)status;
            ok = false;
        }
    }
    if (ok) {
        tOvHandle handle = Ov_Handle_Create(&s_table, client, caller, kOvSettingsHandleType, 0,
                                            prv_handle_deleted);
        if (handle > 0) {
            OV_ASSERT_FATAL(!(client->flags & kClientInUse));
            client->flags |= kClientInUse;
            client->handle = handle;
            return handle;
        }
        result = handle;
    }
    OV_ASSERT_FATAL(!(client->flags & kClientInUse));
    ops->close(client);
    if (client->channel != 0) {
        int32_t channel = client->channel;
        client->channel = 0;
        Ov_Vos_MsgChannelClose(channel);
    }
    client->ops = nullptr;
    return result;
}

} // namespace

void Ov_SettingsMgr_Lock() {
    if (!s_lock_created) prv_create_lock();
    OV_ASSERT_FATAL(Ov_Vos_MutexLock(&s_lock, kOvVosWaitForever) == kov_ok);
}

void Ov_SettingsMgr_Unlock() {
    OV_ASSERT_FATAL(Ov_Vos_MutexUnlock(&s_lock) == kov_ok);
}

void Ov_SettingsMgr_Init() {
    prv_create_lock();
    if (!s_table_ready) {
        OV_ASSERT_FATAL(Ov_Handle_Init(&s_table, s_slots, kOvSettingsClientCount, kQuotaApp,
                                       kQuotaSystem, 0, "StgMgr") == kov_ok);
        s_table_ready = true;
    }
    for (const OvSettingsStoreOps *ops : s_store_ops) {
        if (ops->init) ops->init();
    }
}

void Ov_SettingsMgr_Shutdown() {
    Ov_SettingsMgr_Lock();
    for (OvSettingsClient &client : s_clients) {
        if (client.flags & kClientInUse) Ov_Handle_Delete(&s_table, client.handle, client.owner);
    }
    for (const OvSettingsStoreOps *ops : s_store_ops) {
        if (ops->deinit) ops->deinit();
    }
    Ov_SettingsMgr_Unlock();
    std::lock_guard<std::mutex> guard(s_lock_creation);
    Ov_Vos_MutexDelete(&s_lock);
    s_lock_created = false;
}

int32_t Ov_SettingsMgr_Open(uint32_t store_type, uint32_t queue) {
    Ov_SettingsMgr_Lock();
    OvSettingsClient *client = nullptr;
    for (OvSettingsClient &candidate : s_clients) {
        if (!(candidate.flags & kClientInUse)) {
            client = &candidate;
            break;
        }
    }
    int32_t result = 0;
    const OvSettingsStoreOps *ops = nullptr;
    uint32_t caller = Ov_Vos_ProcessGetCurrentId();
    if (client) {
        client->owner = caller;
        ops = prv_ops_of(store_type);
        result = ops ? prv_open_client(client, ops, caller, queue) : -1;
    }
    Ov_SettingsMgr_Unlock();
    return result;
}

eOvStatus Ov_SettingsMgr_Close(int32_t handle) {
    return Ov_Handle_Delete(&s_table, handle, Ov_Vos_ProcessGetCurrentId());
}

eOvStatus Ov_SettingsMgr_Get(int32_t handle, uint16_t key, void *buffer, uint16_t length,
                             uint16_t *out_length) {
    OvSettingsClient *client = prv_resolve(handle);
    if (!client || !client->ops) {
        if (out_length) *out_length = 0;
        return kov_not_found;
    }
    return client->ops->get(client, key, buffer, length, out_length);
}

eOvStatus Ov_SettingsMgr_Set(int32_t handle, uint16_t key, const void *buffer, uint16_t length) {
    OvSettingsClient *client = prv_resolve(handle);
    if (!client || !client->ops) return kov_not_found;
    return client->ops->set(client, key, buffer, length);
}

eOvStatus Ov_SettingsMgr_SetAodAppAvailable(int32_t handle, const void *buffer, uint16_t length) {
    return Ov_SettingsMgr_Set(handle, kov_system_setting_aod_app_available, buffer, length);
}

bool Ov_SettingsMgr_IsValidHandle(int32_t handle) {
    return Ov_Handle_Validate(&s_table, handle, Ov_Vos_ProcessGetCurrentId(),
                              kOvSettingsHandleType) == kov_ok;
}

eOvStatus Ov_SettingsMgr_OpA(int32_t handle, uint64_t a, uint16_t b, uint64_t c) {
    OvSettingsClient *client = prv_resolve(handle);
    return client && client->ops ? client->ops->op_a(client, a, b, c) : kov_not_found;
}

eOvStatus Ov_SettingsMgr_OpB(int32_t handle, uint64_t a) {
    OvSettingsClient *client = prv_resolve(handle);
    return client && client->ops ? client->ops->op_b(client, a) : kov_not_found;
}

eOvStatus Ov_SettingsMgr_OpC(int32_t handle, uint64_t a, uint8_t b) {
    OvSettingsClient *client = prv_resolve(handle);
    return client && client->ops ? client->ops->op_c(client, a, b) : kov_not_found;
}

void Ov_SettingsMgr_NotifyChanged(uint16_t setting_id) {
    Ov_SettingsMgr_Lock();
    for (OvSettingsClient &client : s_clients) {
        if (!(client.flags & kClientInUse) || client.channel == 0) continue;
        Ov_Vos_MsgChannelSend(client.channel, kov_msg_setting_changed, kOvSettingsChangedSubtype, 0,
                              &setting_id, sizeof setting_id);
    }
    Ov_SettingsMgr_Unlock();
}
