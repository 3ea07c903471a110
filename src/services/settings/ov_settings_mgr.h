// Settings manager: client handles through which apps, services and screens read and change
// settings, optionally subscribed to change messages; and the settings lock.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Store types of Ov_SettingsMgr_Open.
enum : uint32_t {
    kOvSettingsStoreApp = 0,    // app settings: not served on this watch
    kOvSettingsStoreSystem = 1, // the system settings, keyed by setting id
};

// The settings clients' handle table: 10 handles, 2 per app, resource type 15.
constexpr uint32_t kOvSettingsClientCount = 10;
constexpr uint8_t kOvSettingsHandleType = 15;

// The system store's fixed answer to the second further operation, which nothing calls.
constexpr eOvStatus kOvSettingsSystemOpBAnswer = (eOvStatus)12;

// Message class 60, subtype 0, value 0, payload the u16 setting id: sent to every subscribed
// client when a setting changed.
constexpr int16_t kOvSettingsChangedSubtype = 0;

struct OvSettingsClient;

// The operations of one store type, in slot order.
struct OvSettingsStoreOps {
    uint32_t store_type;
    void (*init)();
    void (*deinit)();
    eOvStatus (*open)(OvSettingsClient *client, uint32_t process_id);
    eOvStatus (*close)(OvSettingsClient *client);
    eOvStatus (*get)(OvSettingsClient *client, uint16_t key, void *buffer, uint16_t length,
                     uint16_t *out_length);
    eOvStatus (*set)(OvSettingsClient *client, uint16_t key, const void *buffer, uint16_t length);
    // Three further operations that nothing here calls; their answers are fixed per store.
    eOvStatus (*op_a)(OvSettingsClient *client, uint64_t a, uint16_t b, uint64_t c);
    eOvStatus (*op_b)(OvSettingsClient *client, uint64_t a);
    eOvStatus (*op_c)(OvSettingsClient *client, uint64_t a, uint8_t b);
};

// One client record.
struct OvSettingsClient {
    uint8_t flags; // bit 0: in use
    const OvSettingsStoreOps *ops;
    uint64_t store_private;
    uint32_t owner;
    int32_t handle;
    int32_t channel; // class 60 to the client's queue; 0 = none
};

// Creates the settings lock (fatal on failure), the handle table "StgMgr" (once) and opens the
// system store, importing the settings of an older firmware once.
void Ov_SettingsMgr_Init();
// Deletes every client handle, closes the stores and deletes the lock.
void Ov_SettingsMgr_Shutdown();

// The settings lock ("Settings Mutex", recursive): every access to the stored settings and to
// the client table happens under it. Failing to take or release it is fatal.
void Ov_SettingsMgr_Lock();
void Ov_SettingsMgr_Unlock();

// A client handle (> 0); 0 when all ten records are in use; else a negated status: -1 for an
// unknown store type, the negated channel or store open status, or the handle table's error.
// A queue > 0 is subscribed to class-60 change messages.
int32_t Ov_SettingsMgr_Open(uint32_t store_type, uint32_t queue);
// The handle table's delete status for the calling process.
eOvStatus Ov_SettingsMgr_Close(int32_t handle);
// The store's get and set; 14 when the handle does not resolve for the calling process. The
// system store's key is the setting id and the length must be the setting's size (else 1).
eOvStatus Ov_SettingsMgr_Get(int32_t handle, uint16_t key, void *buffer, uint16_t length,
                             uint16_t *out_length);
eOvStatus Ov_SettingsMgr_Set(int32_t handle, uint16_t key, const void *buffer, uint16_t length);
// Set with key 37 (aod_app_available).
eOvStatus Ov_SettingsMgr_SetAodAppAvailable(int32_t handle, const void *buffer, uint16_t length);
bool Ov_SettingsMgr_IsValidHandle(int32_t handle);
// The three further store operations through a handle; 14 for a bad handle. The system store
// answers them with fixed codes: 13, kOvSettingsSystemOpBAnswer and 6.
eOvStatus Ov_SettingsMgr_OpA(int32_t handle, uint64_t a, uint16_t b, uint64_t c);
eOvStatus Ov_SettingsMgr_OpB(int32_t handle, uint64_t a);
eOvStatus Ov_SettingsMgr_OpC(int32_t handle, uint64_t a, uint8_t b);

// Tells every subscribed client that a setting changed (message class 60). The service thread
// calls it for each message of class 79.
void Ov_SettingsMgr_NotifyChanged(uint16_t setting_id);
