// App manager: the installed-app database in store 114, its events, listeners, removal and
// start-up, the app permission queries and the migration of old app metadata.
#pragma once

#include <cstdint>

#include "appmgmt/ov_app_types_private.h"
#include "host/ov_kv.h"
#include "util/ovutil_bits.h"
#include "util/ovutil_uuid.h"
#include "vos/ov_status.h"

// A caller's buffer for a name or display name: 30 characters, the terminator and a spare byte.
constexpr uint32_t kOvAppmgrNameSize = 32;
constexpr uint32_t kOvAppmgrPathSize = 128;

// Statuses of the app manager; store codes 768..770 pass through unchanged.
constexpr eOvStatus kOvAppmgrPropertyMissing = kov_kv_key_not_found;
constexpr eOvStatus kOvAppmgrBadLength = kov_kv_bad_length;
constexpr eOvStatus kOvAppmgrMoreData = kov_kv_more_data_than_allocated;
constexpr eOvStatus kOvAppmgrNotInstalled = (eOvStatus)1280; // kov_appmgr_not_found
constexpr eOvStatus kOvAppmgrNoFreeId = (eOvStatus)1281;     // kov_appmgr_no_free_id
constexpr eOvStatus kOvAppmgrPending = (eOvStatus)1283;      // kov_appmgr_operation_pending
// The app an install or removal replaces could not be ended; its files are left untouched.
constexpr eOvStatus kOvAppmgrAppStillRunning = kov_in_use;

// The per-app properties of store 114; a record's key is (id << 6) | property.
enum eOvsysAppProperty : uint16_t {
    kOvAppPropName = 1,
    kOvAppPropUuid = 2,
    kOvAppPropVersion = 4,
    kOvAppPropBuiltinId = 5, // old records: the UUID is the built-in UUID of this id
    kOvAppPropJsApp = 6,
    kOvAppPropBuildId = 8,
    kOvAppPropAppType = 11,
    kOvAppPropBuiltin = 12,
    kOvAppPropSideloaded = 13,
    kOvAppPropLocales = 14,
    kOvAppPropDisplayNameHeader = 15,
    kOvAppPropDisplayNames = 16,
    kOvAppPropOldLayout = 17,
    kOvAppPropAllLocales = 23,
    kOvAppPropApiList = 24,
    kOvAppPropIconFile = 25,
    kOvAppPropWipeColor = 26,
    kOvAppPropPermissions = 34,
    kOvAppPropRequested = 35,
};
// The installed-app database's store.
constexpr OvKvStoreId kOvAppmgrStoreId = 114;
constexpr uint16_t kOvAppmgrInfoKey = 0x1FFF;
constexpr uint16_t kOvAppmgrSideloadKey = 0x1FFE;
inline uint16_t Ovsys_Appmgr_Key(uint32_t app_id, uint16_t property) {
    return (uint16_t)(((app_id & 0x7F) << 6) | (property & 0x3F));
}

// App types.
enum : uint8_t {
    kOvAppTypeRuntime = 17, // the built-in JavaScript runtime
    kOvAppTypeApp = 18,
    kOvAppTypeClockFace = 19,
};

// The header record of store 114 (52 bytes).
struct OvAppmgrInfo {
    uint16_t version; // 5
    uint16_t app_count;
    tOvUtilBits128 registered; // ids that hold an allocation
    tOvUtilBits128 pending;    // an install or removal is under way
    tOvUtilBits128 upgrade;    // a new version is being installed over the old one
};
static_assert(sizeof(OvAppmgrInfo) == 52, "appman_info is 52 bytes");
constexpr uint16_t kOvAppmgrInfoVersion = 5;

// The sideload policy word (key 0x1FFE).
constexpr uint16_t kOvSideloadOtherTypes = 2; // sideloaded bundles of other types than 18, 19
constexpr uint16_t kOvSideloadAod = 4;        // always-on-display apps and clocks
constexpr uint16_t kOvSideloadDefault = 6;

// The display-name header (property 15), 12 bytes packed; property 16 holds the entries, each
// {u32 code, u64 name length, the name without terminator}.
struct __attribute__((packed)) OvDisplayNameHeader {
    uint32_t signature; // 0x2E5D94
    uint8_t version;    // 1
    uint32_t count;
    uint16_t data_size; // the exact sum of the entries
    uint8_t zero;
};
static_assert(sizeof(OvDisplayNameHeader) == 12, "the display-name header is 12 bytes");
constexpr uint32_t kOvDisplayNameSignature = 0x2E5D94;

// Events to the listeners: message type 35, subtype the event, 24-byte payload.
enum : int16_t {
    kOvAppmgrEventPendingInstall = 0,
    kOvAppmgrEventInstalled = 1,
    kOvAppmgrEventInstallStarting = 2, // waits for an answer
    kOvAppmgrEventRemoving = 3,        // waits for an answer; the app is still known
    kOvAppmgrEventRemovalPending = 4,
    kOvAppmgrEventRemoved = 5,
    kOvAppmgrEventPendingUpgrade = 6,
    kOvAppmgrEventUpgraded = 7,
    kOvAppmgrEventInstallFailed = 8,
    kOvAppmgrEventListChanged = 9, // waits for an answer
};
// The answer: message type 11 on "AppMgrQ" with the event as subtype.
constexpr int16_t kOvAppmgrAnswerType = 11;
struct OvAppEvent {
    OvUuid uuid;
    uint32_t app_id;
    uint32_t value; // the app type
};
static_assert(sizeof(OvAppEvent) == 24, "the event payload is 24 bytes");

// What Ovsys_Appmgr_ForEachInstalledApp hands each callback.
struct OvsysAppInfo {
    uint32_t app_id;
    OvUuid uuid;
    uint64_t build_id;
    uint64_t build_id_sideload; // bit 63 set when sideloaded
    OvAppVersion version;
    OvPermissionRecord permissions;   // version 0 when missing
    OvRequestedPermissions requested; // zeroed when missing
    char name[31];
    char display_name[31];
    uint8_t builtin;
    uint8_t sideloaded;
    uint8_t js_app;
    uint8_t app_type;
};
typedef eOvStatus (*tOvsysAppInfoCallback)(const OvsysAppInfo *info, void *user_data);

// A row of the built-in app table.
struct OvBuiltinAppRow {
    const char *name;
    const char *display_name;
    uint32_t builtin_id; // the UUID is the built-in UUID of this id
    uint32_t app_id;
    uint64_t build_id;
    OvAppVersion version;
    uint8_t app_type;
    uint8_t js_app;
    OvAppStoreList stores;
    const void *pointer;
};

// -- start-up, locks and store
// Clears the in-memory state, makes "AppMgrQ" (5 x 4) and the locks "AppMgr" and "AppProp",
// opens store 114 and repairs the database; registers the UUID lookups with the utility
// library. Failures are fatal.
void Ovsys_Appmgr_Init();
void Ovsys_Appmgr_Lock();
void Ovsys_Appmgr_Unlock();
int32_t Ovsys_Appmgr_GetKvStore();
uint32_t Ovsys_Appmgr_GetQueue();
// The current system locale comes from the localisation service, which sits above this
// library: the start-up registers its getter. Without one it is the locale setting (en-US when
// that cannot be read).
typedef OvLocaleCode (*tOvAppmgrLocaleSource)();
void Ovsys_Appmgr_SetLocaleSource(tOvAppmgrLocaleSource source);
OvLocaleCode Ovsys_Appmgr_CurrentLocale();

// -- appman_info
// Read and write the header record; a failure returns the store's status.
eOvStatus Ovsys_Appmgr_ReadInfo(OvAppmgrInfo *out_info);
eOvStatus Ovsys_Appmgr_WriteInfo(const OvAppmgrInfo *info);
// Reloads the in-memory UUID index that callers outside the system look apps up in.
void Ovsys_Appmgr_RefreshUuidIndex();
eOvStatus Ovsys_Appmgr_GetInstalledApps(tOvUtilBits128 *out_set);
eOvStatus Ovsys_Appmgr_GetPendingApps(tOvUtilBits128 *out_set);
eOvStatus Ovsys_Appmgr_GetRegisteredApps(tOvUtilBits128 *out_set);
// The registered apps in ascending local id: 0 while an id is given, 1280 at the end.
eOvStatus Ovsys_Appmgr_GetFirstRegisteredApp(uint32_t *out_app_id);
eOvStatus Ovsys_Appmgr_GetNextRegisteredApp(uint32_t app_id, uint32_t *out_next_id);
eOvStatus Ovsys_Appmgr_GetFirstPendingApp(uint32_t *out_app_id);
eOvStatus Ovsys_Appmgr_GetNextPendingApp(uint32_t app_id, uint32_t *out_next_id);
eOvStatus Ovsys_Appmgr_GetRegisteredCount(uint32_t *out_count);
eOvStatus Ovsys_Appmgr_GetPendingCount(uint32_t *out_count);
eOvStatus Ovsys_Appmgr_GetUpgradeCount(uint32_t *out_count);
eOvStatus Ovsys_Appmgr_GetNonBuiltinAppCount(uint32_t *out_count);
eOvStatus Ovsys_Appmgr_GetJsAppCount(uint32_t *out_count);
eOvStatus Ovsys_Appmgr_GetBuiltinAppCount(uint32_t *out_count);
eOvStatus Ovsys_Appmgr_IsSystemRegistered(bool *out_flag);
eOvStatus Ovsys_Appmgr_GetSystemAppId(uint32_t *out_app_id);
// Registered and neither pending nor upgrading; false for system ids and bad ids.
bool Ovsys_Appmgr_IsAppInstalled(uint32_t app_id);
eOvStatus Ovsys_Appmgr_RegisterIds(const uint32_t *ids, uint32_t count);
// The lowest free id while fewer than 40 non-built-in apps are installed; else 127 and 1281.
eOvStatus Ovsys_Appmgr_AllocateLocalId(uint32_t *out_app_id);

// -- lookups
// The local id of the registered app with that UUID (the system UUID gives 112). 0; 1 for a
// null argument, 7 for the all-zero UUID, 1280 when no registered app has it.
eOvStatus Ovsys_Appmgr_GetLocalIdByUuid(const OvUuid *uuid, uint32_t *out_app_id);
eOvStatus Ovsys_Appmgr_GetLocalIdByAppKey(const OvAppKey *key, uint32_t *out_app_id);
eOvStatus Ovsys_Appmgr_GetLocalIdByName(const char *name, uint32_t *out_app_id);
// The app's UUID; ids 112 to 126 give the fixed system UUID. 0; 1 for a bad id; else the
// store's status.
eOvStatus Ovsys_Appmgr_GetAppUuid(uint32_t app_id, OvUuid *out_uuid);
eOvStatus Ovsys_Appmgr_GetBuildId(uint32_t app_id, uint64_t *out_build_id);
eOvStatus Ovsys_Appmgr_GetBuildIdWithSideloadBit(uint32_t app_id, uint64_t *out_build_id);
eOvStatus Ovsys_Appmgr_GetAppKey(uint32_t app_id, OvAppKey *out_key);
eOvStatus Ovsys_Appmgr_GetAppKeyWithSideloadBit(uint32_t app_id, OvAppKey *out_key);
eOvStatus Ovsys_Appmgr_GetVersion(uint32_t app_id, OvAppVersion *out_version);
// The app's name into 31 bytes (a longer record is cut to 30 characters); 768 when missing.
eOvStatus Ovsys_Appmgr_GetName(uint32_t app_id, char *out_name);
eOvStatus Ovsys_Appmgr_GetDisplayName(uint32_t app_id, char *out_name);
eOvStatus Ovsys_Appmgr_GetDisplayNameByLocale(uint32_t app_id, OvLocaleCode code, char *out_name);
// "Q" and the first six characters of the name (8 bytes).
eOvStatus Ovsys_Appmgr_GetShortName(uint32_t app_id, char *out_name);
// Whether the app is built in; 1 for a bad id, 768 when the record is missing.
eOvStatus Ovsys_Appmgr_IsBuiltin(uint32_t app_id, uint8_t *out_builtin);
eOvStatus Ovsys_Appmgr_IsJsApp(uint32_t app_id, uint8_t *out_flag);
eOvStatus Ovsys_Appmgr_IsSideloaded(uint32_t app_id, uint8_t *out_flag);
eOvStatus Ovsys_Appmgr_IsLocaleIndependent(uint32_t app_id, uint8_t *out_flag);
eOvStatus Ovsys_Appmgr_SupportsLocale(uint32_t app_id, OvLocaleCode code, bool *out_flag);
eOvStatus Ovsys_Appmgr_GetAppType(uint32_t app_id, uint8_t *out_type);
eOvStatus Ovsys_Appmgr_GetApiEntry(uint32_t app_id, uint32_t index, OvAppApiEntry *out_entry);
eOvStatus Ovsys_Appmgr_GetPermissions(uint32_t app_id, OvPermissionRecord *out_record);
eOvStatus Ovsys_Appmgr_GetRequestedPermissions(uint32_t app_id, OvRequestedPermissions *out_record);
eOvStatus Ovsys_Appmgr_GetIconFile(uint32_t app_id, char *out_text /* 128 bytes */);
eOvStatus Ovsys_Appmgr_GetWipeColor(uint32_t app_id, char *out_text /* 8 bytes */);
eOvStatus Ovsys_Appmgr_GetBinaryPath(uint32_t app_id, char *out_path /* 128 bytes */);
eOvStatus Ovsys_Appmgr_GetAssetsPath(uint32_t app_id, char *out_path /* 128 bytes */);
eOvStatus Ovsys_Appmgr_GetBuiltinAppPointer(uint32_t app_id, const void **out_pointer);
// 1 for a key of the database, else a value that is not 1.
uint32_t Ovsys_Appmgr_IsValidKey(uint16_t key);
eOvStatus Ovsys_Appmgr_ForEachInstalledApp(tOvsysAppInfoCallback callback, void *user_data);

// -- setters
eOvStatus Ovsys_Appmgr_SetName(uint32_t app_id, const char *name);
eOvStatus Ovsys_Appmgr_SetStringProperty(uint32_t app_id, uint16_t property, const char *text,
                                         char *scratch, uint32_t scratch_size);
eOvStatus Ovsys_Appmgr_SetUuid(uint32_t app_id, const OvUuid *uuid);
eOvStatus Ovsys_Appmgr_SetVersion(uint32_t app_id, const OvAppVersion *version);
eOvStatus Ovsys_Appmgr_SetBuildId(uint32_t app_id, uint64_t build_id);
eOvStatus Ovsys_Appmgr_SetAppType(uint32_t app_id, uint8_t type);
eOvStatus Ovsys_Appmgr_SetJsApp(uint32_t app_id, uint8_t flag);
eOvStatus Ovsys_Appmgr_SetBuiltin(uint32_t app_id, uint8_t flag);
eOvStatus Ovsys_Appmgr_SetSideloaded(uint32_t app_id, uint8_t flag);
eOvStatus Ovsys_Appmgr_SetLocaleIndependent(uint32_t app_id, uint8_t flag);
eOvStatus Ovsys_Appmgr_SetLocaleList(uint32_t app_id, uint32_t count, const OvLocaleCode *codes);
eOvStatus Ovsys_Appmgr_SetApiEntry(uint32_t app_id, const OvAppApiEntry *entry, uint32_t index);
eOvStatus Ovsys_Appmgr_SetPermissions(uint32_t app_id, const OvPermissionRecord *record);
eOvStatus Ovsys_Appmgr_SetRequestedPermissions(uint32_t app_id,
                                               const OvRequestedPermissions *record);
eOvStatus Ovsys_Appmgr_SetIconFile(uint32_t app_id, const char *text);
eOvStatus Ovsys_Appmgr_SetWipeColor(uint32_t app_id, const char *text);
eOvStatus Ovsys_Appmgr_AppendDisplayNameByLocale(uint32_t app_id, OvLocaleCode code,
                                                 const char *name);
eOvStatus Ovsys_Appmgr_DeleteDisplayNames(uint32_t app_id);
// The sideload policy word; a missing or damaged one is created with 6. A write that fails
// (kov_no_space on a full device) is answered with its status, the flags then being the default.
eOvStatus Ovsys_Appmgr_GetSideloadFlags(uint16_t *out_flags);
eOvStatus Ovsys_Appmgr_SetSideloadFlags(uint16_t flags);

// -- events, listeners, removal
// Adds a listener queue (at most 4): 0 (also when it is registered already); 1 for a queue
// that is not valid, 2 when all four slots are taken.
eOvStatus Ovsys_Appmgr_RegisterListener(uint32_t queue);
// Called at the end of every Ovsys_Appmgr_Init, whose listener table starts empty: the start-up
// registers the switcher's start here, so that it listens before the first install.
typedef void (*tOvAppmgrStartHook)();
void Ovsys_Appmgr_SetStartHook(tOvAppmgrStartHook hook);
eOvStatus Ovsys_Appmgr_UnregisterListener(uint32_t queue);
// Posts the event to every listener and, with wait set, waits for the one answer. An answer
// that does not come within 5 s is logged; before an install or a removal (events 2 and 3) the
// app is then ended as a kill ends it and the answer waited for 5 s more. Without an answer the
// caller goes on; the answer is dropped when it comes.
void _Appmgr_SendMessages(int16_t event, const OvUuid *uuid, uint32_t app_id, uint32_t value,
                          bool wait);
// Before an app's files are replaced or removed: waits until no thread runs the app any more,
// ending it as a kill ends it when it still runs after 5 s. 0; kOvAppmgrAppStillRunning when it
// has not stopped after 5 s more.
eOvStatus Ovsys_Appmgr_WaitAppEnded(uint32_t app_id);
// Tells the listeners that the list of apps changed and waits for the answer.
void Ovsys_Appmgr_NotifyAppListChanged();
eOvStatus _Appmgr_StartAppRemoval(uint32_t app_id);
// Removes an app with everything it owns and tells the listeners; 0 or a failure status.
eOvStatus Ovsys_Appmgr_RemoveApp(uint32_t app_id);
eOvStatus Ovsys_Appmgr_DeleteAppDirectories(uint32_t app_id);
eOvStatus Ovsys_Appmgr_MmmDeleteKvStoreCb(uint32_t app_id, uint32_t store_type, uint32_t store_id);
eOvStatus Ovsys_Appmgr_CreateAppKvStore(uint32_t app_id);
eOvStatus Ovsys_Appmgr_CreateAppRecordLog(uint32_t app_id, uint32_t log_id, uint32_t limit,
                                          uint32_t record_count, uint32_t record_size);
// Reserves and creates the stores of the list and the default record log.
eOvStatus Ovsys_Appmgr_AllocateStores(uint32_t app_id, const OvAppStoreList *stores);
eOvStatus Ovsys_Appmgr_RemoveIncompatibleApps();
// The roll-back of a failed install: the id is left pending, its records deleted, the
// listeners told, and every level of "AppProp" and "AppMgr" that the caller holds released.
void Ovsys_Appmgr_OnError(uint32_t app_id);
eOvStatus Ovsys_Appmgr_SyncBuiltinApps();
eOvStatus Ovsys_Appmgr_MigratePermissions();
const OvBuiltinAppRow *Ovsys_Appmgr_GetBuiltinRow(uint32_t index);
uint32_t Ovsys_Appmgr_GetBuiltinRowCount();

// -- permission queries of device APIs
bool Ovsys_Appmgr_CallerHasPermission(uint32_t bit);
bool Ovsys_Appmgr_AppHasPermission(uint32_t app_id, uint32_t bit);
bool Ovsys_Appmgr_CallerRequested(uint32_t id);
bool Ovsys_Appmgr_AppRequested(uint32_t app_id, uint32_t id);

// -- old metadata layout
eOvStatus Ovsys_Appmgr_MigrateDisplayNames(uint32_t app_id);
eOvStatus Ovsys_Appmgr_BackupNameKeys(int32_t store, uint32_t app_id);
eOvStatus Ovsys_Appmgr_RestoreNameKeys(int32_t store, uint32_t app_id);
uint32_t Ovsys_Appmgr_OldLocaleIndex(OvLocaleCode code);
