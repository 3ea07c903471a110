// App manager: the installed-app database in store 114: properties, the appman_info header, the
// property cache, lookups, the built-in app table and the two locks.
#include "appmgmt/ovsys_app_mgr.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "appmgmt/ovsys_app_mgr_private.h"
#include "appmgmt/ovsys_permission_migration.h"
#include "host/ov_event_log.h"
#include "host/ov_kv.h"
#include "services/settings/ov_system_settings.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_cond.h"
#include "vos/ov_vos_mutex.h"
#include "vos/ov_vos_thread.h"

namespace {

// One slot for each id that prv_valid_id accepts, so an id that passed that check indexes s_cache
// directly. Raising kOvAppIdNone above this size would need a larger cache.
constexpr uint32_t kCacheSize = 128;
// Counts installed apps whose built-in flag is absent or zero. AllocateLocalId refuses a new id
// once 40 of them exist, even when lower ids are still clear.
constexpr uint32_t kMaxNonBuiltinApps = 40;
// The largest batch RegisterIds takes in one call. It has the same value as the app limit but is
// checked separately.
constexpr uint32_t kRegisterIdsMax = 40;
constexpr uint32_t kNameRead = 31;      // 30 characters and the terminator
constexpr uint32_t kNameMaxWrite = 32;  // characters accepted on write
constexpr uint32_t kIconMaxWrite = 129; // read back into 128 bytes
constexpr uint32_t kWipeMaxWrite = 9;   // read back into 8 bytes
constexpr uint32_t kIconRead = 128;
constexpr uint32_t kWipeRead = 8;
constexpr uint32_t kDisplayNameMax = 30;
// Locale codes fetched from the store per read, which keeps the stack buffer of SupportsLocale at
// 20 bytes however long the list is.
constexpr uint32_t kLocaleChunk = 5;
// Bound of the loops that visit the records of one app. It matches the 0x3F mask in IsValidKey, so
// the two have to change together.
constexpr uint32_t kPropertyCount = 64; // six bits of property number per id
// The longest record an app holds: a display-name list of 2930 bytes and its pad byte.
constexpr uint32_t kRecordCopyMax = 2932;
// The fixed part "/system/apps/112/assets/Resources/" has 34 characters, and 34 + 91 + 1 closing
// slash = 126, the same limit that the path of an ordinary app is held to.
constexpr uint32_t kAssetsDisplayNameMax = 91;

// Valid bits of a cache entry.
constexpr uint16_t kCacheUuid = 0x0004;
// Each bit covers one field or one flag of the entry. The getters test their own bit and ignore
// the others, so an entry can be filled in piece by piece.
constexpr uint16_t kCacheVersion = 0x0010;
constexpr uint16_t kCacheJs = 0x0040;
constexpr uint16_t kCacheBuildId = 0x0100;
constexpr uint16_t kCacheBuiltin = 0x1000;
constexpr uint16_t kCacheSideloaded = 0x2000;

// Values already read from or written to the store for one app id. A field means something just
// when its bit in valid is set; a zero flag without its bit stands for "not read yet", not for
// "false". Zeroing the whole entry is therefore enough to forget it. Reads and writes of an entry
// happen under the property lock, apart from the reset in InitDatabase.
struct OvAppPropCache {
    uint8_t uuid[16];
    OvAppVersion version;
    uint64_t build_id;
    uint8_t builtin;
    uint8_t sideloaded;
    uint16_t valid;
    uint8_t js_app;
};

// 00000001-0000-4000-8000-0000002e5d94: the UUID of every system id.
const OvUuid kSystemUuid = {{0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0x00, 0x00,
                             0x00, 0x2e, 0x5d, 0x94}};

// The row's app_id is the key that prv_builtin_row_of searches for, not its position in the array.
// GetName and GetDisplayName use a row just when the app's stored built-in flag is set, so a new
// row also needs that flag record for its names to appear.
const OvBuiltinAppRow kBuiltinApps[] = {
    {"RunJS", "RunJS", 0x13FF, 111, 0, {1, 33, 7}, kOvAppTypeRuntime, 1, {0, 0, {}}, nullptr},
};

// Guards appman_info and decisions that span several records. Where both locks are needed, this
// one is taken first and the property lock second; taking them the other way round could deadlock
// against the lookups.
sOvVosMutex s_mgr_lock;
// Guards the cache, the UUID index and access to the property records. Both locks are taken again
// by nested calls on the same thread, for example GetAppUuid holding this one while prv_read takes
// it, so they have to be recursive.
sOvVosMutex s_prop_lock;
// Tells InitDatabase whether there are mutexes to delete before it creates new ones, because it
// may run more than once.
bool s_locks_created = false;
// Handle of the open store; 0 stands for "not open", which is why InitDatabase closes it just when
// it is above 0.
int32_t s_store = 0;
OvAppPropCache s_cache[kCacheSize];
tOvAppmgrLocaleSource s_locale_source = nullptr;

// The UUIDs of the registered apps, kept in memory for callers outside the system: an app's
// thread cannot use the store's handle (handles are private to the opener's process), yet an
// app may start another by UUID. Refreshed from the store whenever the app records change.
struct UuidIndex {
    // Indexed by app id. An entry counts only while its bit in present is set, since the others
    // are left as zeros.
    OvUuid uuid[kOvAppIdNone];
    tOvUtilBits128 present;
};
// Replaced as a whole by prv_refresh_uuid_index and searched by prv_local_id_from_index. SetUuid
// updates the store and the cache but not this copy, which follows at the next WriteInfo or
// RefreshUuidIndex.
UuidIndex s_uuid_index;

// Id 0 and kOvAppIdNone, the "no app" value, are both refused. Functions that index s_cache rely
// on this check, as the array access itself has none.
bool prv_valid_id(uint32_t app_id) {
    return app_id >= 1 && app_id < kOvAppIdNone;
}

// Builds the new index in a local copy and swaps it in under one short lock, so a reader sees the
// old index or the new one and not a half-filled mix. An id whose UUID cannot be read is left out,
// so the UUID record has to be in the store before the header that registers the id is written.
void prv_refresh_uuid_index(const OvAppmgrInfo *info) {
    UuidIndex fresh = {};
    for (uint32_t id = 1; id < kOvAppIdNone; id++) {
        if (!OvUtil_Bits128_Test(&info->registered, id)) continue;
        if (Ovsys_Appmgr_GetAppUuid(id, &fresh.uuid[id]) == kov_ok)
            OvUtil_Bits128_SetBit(&fresh.present, id);
    }
    Ovsys_Appmgr_PropLock();
    s_uuid_index = fresh;
    Ovsys_Appmgr_PropUnlock();
}

// The local id of a UUID from the in-memory index (for callers that cannot read the store).
eOvStatus prv_local_id_from_index(const OvUuid *uuid, uint32_t *out_app_id) {
    // Stays the result when no entry matches; out_app_id is then left as the caller set it, which
    // GetLocalIdByUuid does beforehand with kOvAppIdNone.
    eOvStatus status = kOvAppmgrNotInstalled;
    Ovsys_Appmgr_PropLock();
    for (uint32_t id = 1; id < kOvAppIdNone; id++) {
        if (OvUtil_Bits128_Test(&s_uuid_index.present, id) &&
            OvUtil_Uuid_IsEqual(&s_uuid_index.uuid[id], uuid)) {
            *out_app_id = id;
            status = kov_ok;
            break;
        }
    }
    Ovsys_Appmgr_PropUnlock();
    return status;
}

// Reads a record: the store's status, with the bytes copied in out_length.
eOvStatus prv_read(uint32_t app_id, uint16_t property, void *buffer, uint16_t length,
                   uint16_t *out_length = nullptr) {
    // Stays 0 if the store reports an error without setting a length, so callers don't compare
    // against an uninitialised count.
    uint16_t got = 0;
    Ovsys_Appmgr_PropLock();
    uint32_t status = Ov_Kv_Read(s_store, Ovsys_Appmgr_Key(app_id, property), length, &got, buffer);
    Ovsys_Appmgr_PropUnlock();
    if (out_length) *out_length = got;
    return (eOvStatus)status;
}

// A record of a fixed width: shorter ones are damaged (769).
eOvStatus prv_read_exact(uint32_t app_id, uint16_t property, void *buffer, uint16_t length) {
    uint16_t got = 0;
    // A record longer than the buffer comes back with the store's own "more data" status and is
    // passed on as it is; the length test below catches the short ones, which the store reports as
    // a success.
    eOvStatus status = prv_read(app_id, property, buffer, length, &got);
    if (status == kov_ok && got != length) return kOvAppmgrBadLength;
    return status;
}

// Writes a record, padded with one zero byte to an even length (a rule of the store).
eOvStatus prv_write(uint32_t app_id, uint16_t property, const void *data, uint32_t length) {
    uint8_t padded[kOvKvMaxRecordLength + 1];
    const void *bytes = data;
    // Even lengths are passed straight through without a copy. For a 6-character name the length
    // with its terminator is 7, so 8 bytes are stored; a 5-character name gives 6 and needs no
    // pad. The limit is tested before the copy, so the local buffer cannot overflow; an even
    // length that is too long is left for the store to refuse.
    if (length & 1) {
        if (length + 1 > sizeof padded) return kOvAppmgrBadLength;
        memcpy(padded, data, length);
        padded[length++] = 0;
        bytes = padded;
    }
    Ovsys_Appmgr_PropLock();
    uint32_t status = Ov_Kv_Write(s_store, Ovsys_Appmgr_Key(app_id, property), length, bytes);
    Ovsys_Appmgr_PropUnlock();
    return (eOvStatus)status;
}

// Flags and the app type are stored as 16-bit words, which have an even length and so are written
// without a pad byte.
eOvStatus prv_read_u16(uint32_t app_id, uint16_t property, uint16_t *out_value) {
    return prv_read_exact(app_id, property, out_value, sizeof *out_value);
}

eOvStatus prv_write_u16(uint32_t app_id, uint16_t property, uint16_t value) {
    return prv_write(app_id, property, &value, sizeof value);
}

// A text record: the text, its terminator and a pad byte when that total is odd; refused (1)
// when the text is longer than max_chars.
eOvStatus prv_write_text(uint32_t app_id, uint16_t property, const char *text, uint32_t max_chars) {
    if (!text) return kov_invalid_param;
    // Both lengths here are without the terminator; the + 1 below adds it to the record, so the
    // reader finds a complete string.
    size_t length = strlen(text);
    if (length > max_chars) return kov_invalid_param;
    return prv_write(app_id, property, text, (uint32_t)length + 1);
}

// A text record read into size bytes; a longer record is cut and terminated.
eOvStatus prv_read_text(uint32_t app_id, uint16_t property, char *out, uint32_t size,
                        bool cut_is_ok) {
    uint16_t got = 0;
    // The caller's buffer must hold at least size bytes. Whatever the outcome, it ends up as a
    // terminated string: cut, empty or complete.
    eOvStatus status = prv_read(app_id, property, out, (uint16_t)size, &got);
    if (status == kOvAppmgrMoreData) {
        out[size - 1] = '\0';
        // The cut text is in the buffer in both cases. Names accept it as a success, while the
        // icon file and the wipe colour also report that something was lost.
        return cut_is_ok ? kov_ok : status;
    }
    if (status != kov_ok) {
        out[0] = '\0';
        return status;
    }
    // got counts the stored terminator and pad byte, so this normally writes a zero behind a
    // string that already ends. It matters for a record stored without a terminator. With size 31
    // and got 31 the index is 30, the last byte of the buffer.
    out[got < size ? got : size - 1] = '\0';
    return kov_ok;
}

// A linear search by app id; null means that the id has no row, which the callers turn into
// kov_invalid_param.
const OvBuiltinAppRow *prv_builtin_row_of(uint32_t app_id) {
    for (const OvBuiltinAppRow &row : kBuiltinApps) {
        if (row.app_id == app_id) return &row;
    }
    return nullptr;
}

// For callers with no sensible answer without the header. Lookups that can simply report "not
// found" call ReadInfo directly and handle its status themselves.
eOvStatus prv_read_info_or_fatal(OvAppmgrInfo *info) {
    eOvStatus status = Ovsys_Appmgr_ReadInfo(info);
    if (status != kov_ok) OV_APPMGR_FATAL("appman_info cannot be read");
    return status;
}

// Both ends are included, so 0 to 111 looks at 112 bits.
uint32_t prv_count(const tOvUtilBits128 *set, uint32_t first, uint32_t last) {
    uint32_t count = 0;
    for (uint32_t id = first; id <= last; id++) count += OvUtil_Bits128_Test(set, id) ? 1 : 0;
    return count;
}

// The lowest set id at or after first (ids 1..127), 1280 when none.
eOvStatus prv_next_in(const tOvUtilBits128 *set, uint32_t first, uint32_t *out_app_id) {
    // Id 0 is not a valid app, so a search from 0 is moved up to 1 and a stray bit 0 is not
    // returned.
    int32_t found = OvUtil_Bits128_FindNextSet(set, first < 1 ? 1 : first);
    // A negative result means that no further bit is set. The upper test keeps a result that is no
    // valid id from reaching the callers.
    if (found < 0 || found >= (int32_t)kOvAppIdNone) {
        *out_app_id = kOvAppIdNone;
        return kOvAppmgrNotInstalled;
    }
    *out_app_id = (uint32_t)found;
    return kov_ok;
}

// Selects by number: 0 gives installed, 1 pending, and other values registered. The lock is
// released before the caller uses the set, so the result is a snapshot; a caller that acts on it
// has to hold the AppMgr lock around both, as GetNonBuiltinAppCount does.
eOvStatus prv_set_or_fatal(tOvUtilBits128 *out_set, int which) {
    if (!out_set) return kov_invalid_param;
    Ovsys_Appmgr_Lock();
    OvAppmgrInfo info;
    prv_read_info_or_fatal(&info);
    if (which == 0) {
        *out_set = OvUtil_Bits128_Inverted(&info.pending);
        // Installed means registered and not pending. With ids 3 and 5 registered and 5 pending,
        // the inverted pending set has bit 5 clear, and the intersection leaves just 3.
        OvUtil_Bits128_And(out_set, &info.registered);
    } else if (which == 1) {
        *out_set = info.pending;
    } else {
        *out_set = info.registered;
    }
    Ovsys_Appmgr_Unlock();
    return kov_ok;
}

} // namespace

// -- locks, store, state

void Ovsys_Appmgr_InitDatabase() {
    // Neither lock is held here, and both are about to be replaced, so no other thread may be
    // using the database while this runs.
    memset(s_cache, 0, sizeof s_cache);
    if (s_locks_created) {
        Ov_Vos_MutexDelete(&s_mgr_lock);
        Ov_Vos_MutexDelete(&s_prop_lock);
    }
    Ov_Vos_MutexCreate(&s_mgr_lock, "AppMgr");
    Ov_Vos_MutexCreate(&s_prop_lock, "AppProp");
    s_locks_created = true;
    // Closing first keeps a repeated call from leaking the previous handle. Setting it to 0 means
    // that a failed open does not leave a closed handle behind as if it were valid.
    if (s_store > 0) Ov_Kv_Close(s_store);
    s_store = 0;
    if (Ov_Kv_Open(kOvAppmgrStoreId, &s_store) != kov_ok)
        OV_APPMGR_FATAL("store 114 cannot be opened");
}

// Waits without a time limit and treats failure as fatal, so callers have no status to check and
// may assume that they hold the lock afterwards. Each call needs its own Unlock, on early returns
// too.
void Ovsys_Appmgr_Lock() {
    if (Ov_Vos_MutexLock(&s_mgr_lock, kOvVosWaitForever) != kov_ok) OV_APPMGR_FATAL("AppMgr");
}

void Ovsys_Appmgr_Unlock() {
    if (Ov_Vos_MutexUnlock(&s_mgr_lock) != kov_ok) OV_APPMGR_FATAL("AppMgr");
}

// The inner of the two locks. Code that holds it should not go on to take the AppMgr lock; the
// functions here that need both start with AppMgr.
void Ovsys_Appmgr_PropLock() {
    if (Ov_Vos_MutexLock(&s_prop_lock, kOvVosWaitForever) != kov_ok) OV_APPMGR_FATAL("AppProp");
}

void Ovsys_Appmgr_PropUnlock() {
    if (Ov_Vos_MutexUnlock(&s_prop_lock) != kov_ok) OV_APPMGR_FATAL("AppProp");
}

// Releases in the reverse of the order in which the locks are taken, without the fatal check that
// the single unlocks make.
void Ovsys_Appmgr_ReleaseAllLocks() {
    Ov_Vos_MutexReleaseAll(&s_prop_lock);
    Ov_Vos_MutexReleaseAll(&s_mgr_lock);
}

// The value is 0 before the store has been opened, and InitDatabase replaces it, so a caller
// should fetch it again rather than keep it.
int32_t Ovsys_Appmgr_GetKvStore() {
    return s_store;
}

// Passing null goes back to the locale setting read directly in CurrentLocale.
void Ovsys_Appmgr_SetLocaleSource(tOvAppmgrLocaleSource source) {
    s_locale_source = source;
}

OvLocaleCode Ovsys_Appmgr_CurrentLocale() {
    if (s_locale_source) return s_locale_source();
    // Until the localisation service registers, the locale setting itself is the system
    // locale, so that display names follow it from the start.
    uint32_t code = 0;
    // A stored code of 0 is treated like an unreadable setting, so display-name lookups get a
    // usable locale in either case.
    if (OvSystemSettings_Get(kov_system_setting_locale, &code, sizeof code) != kov_ok || code == 0)
        return kOvLocaleEnUs;
    return code;
}

void Ovsys_Appmgr_ClearCacheEntry(uint32_t app_id) {
    if (app_id >= kCacheSize) return;
    Ovsys_Appmgr_PropLock();
    // Clearing valid along with the values makes each getter go back to the store. Records deleted
    // or rewritten without going through the setters need this call, or the old cached values are
    // still returned.
    memset(&s_cache[app_id], 0, sizeof s_cache[app_id]);
    Ovsys_Appmgr_PropUnlock();
}

eOvStatus Ovsys_Appmgr_DeleteAppRecords(uint32_t app_id) {
    eOvStatus first = kov_ok;
    Ovsys_Appmgr_PropLock();
    // Goes through all 64 property numbers, 0 included, and carries on after a failure so that one
    // bad record does not keep the rest. The first failing status is what the caller gets. The
    // cache entry is not touched here; RestoreRecords clears it separately.
    for (uint16_t property = 0; property < kPropertyCount; property++) {
        uint32_t status = Ov_Kv_Delete(s_store, Ovsys_Appmgr_Key(app_id, property));
        if (status != kov_ok && first == kov_ok) first = (eOvStatus)status;
    }
    Ovsys_Appmgr_PropUnlock();
    return first;
}

eOvStatus Ovsys_Appmgr_SaveRecords(uint32_t app_id, tOvAppmgrRecords *out_records) {
    if (!out_records || !prv_valid_id(app_id)) return kov_invalid_param;
    out_records->clear();
    // Static to keep almost 3 KB off the thread's stack. It is shared by all callers, so it may be
    // used only between the PropLock and the PropUnlock below.
    static uint8_t buffer[kRecordCopyMax];
    eOvStatus result = kov_ok;
    Ovsys_Appmgr_PropLock();
    // Starts at 1, while DeleteAppRecords starts at 0, because property 0 is not an app property.
    // A record that is missing is skipped as normal; another failure ends the copy, including a
    // record longer than the buffer, and the list then holds just the properties before it.
    for (uint16_t property = 1; property < kPropertyCount && result == kov_ok; property++) {
        uint16_t got = 0;
        uint32_t status =
            Ov_Kv_Read(s_store, Ovsys_Appmgr_Key(app_id, property), sizeof buffer, &got, buffer);
        if (status == kOvAppmgrPropertyMissing) continue;
        if (status != kov_ok) {
            result = (eOvStatus)status;
            break;
        }
        // The length is passed explicitly because the bytes are binary and may contain zeros,
        // which would otherwise end the string early.
        out_records->push_back({property, std::string((const char *)buffer, got)});
    }
    Ovsys_Appmgr_PropUnlock();
    return result;
}

eOvStatus Ovsys_Appmgr_RestoreRecords(uint32_t app_id, const tOvAppmgrRecords *records) {
    if (!records || !prv_valid_id(app_id)) return kov_invalid_param;
    // Held across the deletes, the writes and the cache reset, so that other threads using this
    // lock don't see an app with half its records.
    Ovsys_Appmgr_PropLock();
    // Deleting first removes properties that exist now but were absent when the copy was made;
    // writing alone would leave them mixed in with the restored ones. An empty list therefore ends
    // with no records.
    eOvStatus first = Ovsys_Appmgr_DeleteAppRecords(app_id);
    for (const sOvAppmgrRecordCopy &record : *records) {
        // Written directly rather than through prv_write, because a saved record already includes
        // its pad byte. A failed write does not stop the others, and the first failure is
        // returned.
        uint32_t status = Ov_Kv_Write(s_store, Ovsys_Appmgr_Key(app_id, record.property),
                                      (uint32_t)record.bytes.size(), record.bytes.data());
        if (status != kov_ok && first == kov_ok) first = (eOvStatus)status;
    }
    // The cache holds the failed version's values: it is read again from the records.
    Ovsys_Appmgr_ClearCacheEntry(app_id);
    Ovsys_Appmgr_PropUnlock();
    return first;
}

// Deletes the record but leaves a cached value in place. For a property that has a cache field,
// ClearCacheEntry has to follow.
eOvStatus Ovsys_Appmgr_DeleteProperty(uint32_t app_id, uint16_t property) {
    Ovsys_Appmgr_PropLock();
    uint32_t status = Ov_Kv_Delete(s_store, Ovsys_Appmgr_Key(app_id, property));
    Ovsys_Appmgr_PropUnlock();
    return (eOvStatus)status;
}

void Ovsys_Appmgr_RecordTransition(uint32_t event, uint32_t app_id, const OvUuid *uuid,
                                   uint32_t status) {
    uint32_t builtin_id = 0;
    // The id in the event stays 0 when there is no UUID or the lookup finds no built-in app for
    // it.
    if (uuid) OvUtil_AppUuid_GetBuiltinId(uuid, &builtin_id);
    uint32_t record[4] = {event, app_id, builtin_id, status};
    Ov_EventLog_Record(nullptr, kOvAppmgrEventCategory, kOvAppmgrEventTransition, record,
                       sizeof record);
}

// -- appman_info

eOvStatus Ovsys_Appmgr_ReadInfo(OvAppmgrInfo *out_info) {
    // Takes no lock itself. Code that changes the header must hold the AppMgr lock from this read
    // until WriteInfo, as RegisterIds does, or two writers can lose each other's bits.
    if (!out_info) return kov_invalid_param;
    uint16_t got = 0;
    uint32_t status = Ov_Kv_Read(s_store, kOvAppmgrInfoKey, sizeof *out_info, &got, out_info);
    // A header of another length does not match the structure, so its bit sets are not used.
    if (status == kov_ok && got != sizeof *out_info) return kOvAppmgrBadLength;
    return (eOvStatus)status;
}

void Ovsys_Appmgr_RefreshUuidIndex() {
    OvAppmgrInfo info;
    // Leaves the old index in place when the header cannot be read, since a previous answer is
    // more useful than an empty index.
    if (Ovsys_Appmgr_ReadInfo(&info) == kov_ok) prv_refresh_uuid_index(&info);
}

eOvStatus Ovsys_Appmgr_WriteInfo(const OvAppmgrInfo *info) {
    if (!info) return kov_invalid_param;
    eOvStatus status = (eOvStatus)Ov_Kv_Write(s_store, kOvAppmgrInfoKey, sizeof *info, info);
    // The index follows just after a successful write, so it does not announce apps that the
    // stored header lacks. Records of a new app belong in the store before this call, as the
    // refresh reads their UUIDs.
    if (status == kov_ok) prv_refresh_uuid_index(info);
    return status;
}

eOvStatus Ovsys_Appmgr_GetInstalledApps(tOvUtilBits128 *out_set) {
    return prv_set_or_fatal(out_set, 0);
}
eOvStatus Ovsys_Appmgr_GetPendingApps(tOvUtilBits128 *out_set) {
    return prv_set_or_fatal(out_set, 1);
}
eOvStatus Ovsys_Appmgr_GetRegisteredApps(tOvUtilBits128 *out_set) {
    return prv_set_or_fatal(out_set, 2);
}

eOvStatus Ovsys_Appmgr_GetFirstRegisteredApp(uint32_t *out_app_id) {
    // The search starts behind the id it is given, so 0 stands for "before the first app" and id 1
    // is the first one tested.
    return Ovsys_Appmgr_GetNextRegisteredApp(0, out_app_id);
}

// Feeding each result back in walks the set in ascending order until kOvAppIdNone comes back with
// kOvAppmgrNotInstalled. The header is read again on each call, so the walk follows changes made
// in between. With 2 and 7 registered, 0 gives 2, 2 gives 7, and 7 ends the walk.
eOvStatus Ovsys_Appmgr_GetNextRegisteredApp(uint32_t app_id, uint32_t *out_next_id) {
    if (!out_next_id) return kov_invalid_param;
    OvAppmgrInfo info;
    prv_read_info_or_fatal(&info);
    return prv_next_in(&info.registered, app_id + 1, out_next_id);
}

eOvStatus Ovsys_Appmgr_GetFirstPendingApp(uint32_t *out_app_id) {
    return Ovsys_Appmgr_GetNextPendingApp(0, out_app_id);
}

eOvStatus Ovsys_Appmgr_GetNextPendingApp(uint32_t app_id, uint32_t *out_next_id) {
    if (!out_next_id) return kov_invalid_param;
    Ovsys_Appmgr_Lock();
    OvAppmgrInfo info;
    prv_read_info_or_fatal(&info);
    eOvStatus status = prv_next_in(&info.pending, app_id + 1, out_next_id);
    Ovsys_Appmgr_Unlock();
    return status;
}

// The second argument picks registered (0), pending (1) or upgrade (2). Counting stops at id 111,
// so bits set above it do not add to the total.
static eOvStatus prv_count_of(uint32_t *out_count, int which) {
    if (!out_count) return kov_invalid_param;
    Ovsys_Appmgr_Lock();
    OvAppmgrInfo info;
    prv_read_info_or_fatal(&info);
    const tOvUtilBits128 *set = which == 0   ? &info.registered
                                : which == 1 ? &info.pending
                                             : &info.upgrade;
    *out_count = prv_count(set, 0, 111);
    Ovsys_Appmgr_Unlock();
    return kov_ok;
}

eOvStatus Ovsys_Appmgr_GetRegisteredCount(uint32_t *out_count) {
    return prv_count_of(out_count, 0);
}
eOvStatus Ovsys_Appmgr_GetPendingCount(uint32_t *out_count) {
    return prv_count_of(out_count, 1);
}
eOvStatus Ovsys_Appmgr_GetUpgradeCount(uint32_t *out_count) {
    return prv_count_of(out_count, 2);
}

eOvStatus Ovsys_Appmgr_GetNonBuiltinAppCount(uint32_t *out_count) {
    if (!out_count) return kov_invalid_param;
    tOvUtilBits128 installed;
    // Held across both the set and the flag reads, so the apps counted are those of one moment.
    // GetInstalledApps takes the same lock again inside.
    Ovsys_Appmgr_Lock();
    Ovsys_Appmgr_GetInstalledApps(&installed);
    uint32_t count = 0;
    for (uint32_t id = 1; id < kOvAppIdSystem; id++) {
        if (!OvUtil_Bits128_Test(&installed, id)) continue;
        uint8_t builtin = 0;
        // An app whose built-in flag cannot be read is counted as not built in, so it still uses
        // up one of the 40 places.
        if (Ovsys_Appmgr_IsBuiltin(id, &builtin) == kov_ok && builtin) continue;
        count++;
    }
    Ovsys_Appmgr_Unlock();
    *out_count = count;
    return kov_ok;
}

eOvStatus Ovsys_Appmgr_GetJsAppCount(uint32_t *out_count) {
    if (!out_count) return kov_invalid_param;
    tOvUtilBits128 installed;
    Ovsys_Appmgr_Lock();
    Ovsys_Appmgr_GetInstalledApps(&installed);
    uint32_t count = 0;
    for (uint32_t id = 1; id < kOvAppIdSystem; id++) {
        uint8_t js = 0;
        // IsJsApp reports a missing record as 0 with kov_ok, so such an app is just not counted.
        if (OvUtil_Bits128_Test(&installed, id) && Ovsys_Appmgr_IsJsApp(id, &js) == kov_ok && js)
            count++;
    }
    Ovsys_Appmgr_Unlock();
    *out_count = count;
    return kov_ok;
}

eOvStatus Ovsys_Appmgr_GetBuiltinAppCount(uint32_t *out_count) {
    if (!out_count) return kov_invalid_param;
    uint32_t registered = 0, non_builtin = 0;
    if (Ovsys_Appmgr_GetRegisteredCount(&registered) != kov_ok ||
        Ovsys_Appmgr_GetNonBuiltinAppCount(&non_builtin) != kov_ok) {
        return kov_fail;
    }
    *out_count = registered - non_builtin;
    return kov_ok;
}

eOvStatus Ovsys_Appmgr_IsSystemRegistered(bool *out_flag) {
    if (!out_flag) return kov_invalid_param;
    tOvUtilBits128 registered;
    Ovsys_Appmgr_GetRegisteredApps(&registered);
    *out_flag = OvUtil_Bits128_Test(&registered, kOvAppIdSystem);
    return kov_ok;
}

eOvStatus Ovsys_Appmgr_GetSystemAppId(uint32_t *out_app_id) {
    if (!out_app_id) return kov_invalid_param;
    *out_app_id = kOvAppIdSystem;
    return kov_ok;
}

// Stricter than the set from GetInstalledApps: an app that is being upgraded is refused as well,
// and so are system ids. With id 4 registered and its upgrade bit set, the set contains 4 but this
// returns false. A header that cannot be read also gives false instead of stopping the program.
bool Ovsys_Appmgr_IsAppInstalled(uint32_t app_id) {
    if (!prv_valid_id(app_id) || Ov_AppId_IsSystem(app_id)) return false;
    OvAppmgrInfo info;
    if (Ovsys_Appmgr_ReadInfo(&info) != kov_ok) return false;
    return OvUtil_Bits128_Test(&info.registered, app_id) &&
           !OvUtil_Bits128_Test(&info.pending, app_id) &&
           !OvUtil_Bits128_Test(&info.upgrade, app_id);
}

eOvStatus Ovsys_Appmgr_RegisterIds(const uint32_t *ids, uint32_t count) {
    if (!ids || count > kRegisterIdsMax) return kov_invalid_param;
    Ovsys_Appmgr_Lock();
    OvAppmgrInfo info;
    eOvStatus status = Ovsys_Appmgr_ReadInfo(&info);
    if (status == kov_ok) {
        for (uint32_t i = 0; i < count; i++) {
            // Ids out of range are skipped silently and the rest of the batch is still registered,
            // so kov_ok does not prove that each id was taken. An id that is already registered
            // stays as it is.
            if (ids[i] >= 1 && ids[i] <= kOvAppIdSystemLast)
                OvUtil_Bits128_SetBit(&info.registered, ids[i]);
        }
        // One write covers the whole batch: either all the accepted ids become registered or, on
        // failure, the stored header stays without them.
        status = Ovsys_Appmgr_WriteInfo(&info);
    }
    Ovsys_Appmgr_Unlock();
    return status;
}

// Picks an id without reserving it: the registered bit stays clear until a header with it is
// written, so two calls in a row can return the same id. With ids 1 to 4 registered and 10 apps
// that are not built in, the result is 5; with 40 such apps it is kOvAppIdNone and
// kOvAppmgrNoFreeId.
eOvStatus Ovsys_Appmgr_AllocateLocalId(uint32_t *out_app_id) {
    if (!out_app_id) return kov_invalid_param;
    Ovsys_Appmgr_Lock();
    OvAppmgrInfo info;
    prv_read_info_or_fatal(&info);
    int32_t free_id = OvUtil_Bits128_FindNextClear(&info.registered, 1);
    uint32_t non_builtin = 0;
    Ovsys_Appmgr_GetNonBuiltinAppCount(&non_builtin);
    Ovsys_Appmgr_Unlock();
    // The upper bound keeps ordinary apps out of the ids from kOvAppIdSystem on. A search that
    // found nothing gives an id below 1 and is refused by the same test.
    if (non_builtin < kMaxNonBuiltinApps && free_id >= 1 && free_id < (int32_t)kOvAppIdSystem) {
        *out_app_id = (uint32_t)free_id;
        return kov_ok;
    }
    *out_app_id = kOvAppIdNone;
    return kOvAppmgrNoFreeId;
}

// -- lookups

eOvStatus Ovsys_Appmgr_GetLocalIdByUuid(const OvUuid *uuid, uint32_t *out_app_id) {
    if (!uuid || !out_app_id) return kov_invalid_param;
    // Without this test, a zeroed UUID could match an app whose record holds zeros.
    if (OvUtil_Uuid_IsNullOrZero(uuid)) return kov_invalid_handle;
    // The system has no need of a stored UUID, so this is answered before the caller's process
    // matters and even if the store cannot be read.
    if (OvUtil_Uuid_IsEqual(uuid, &kSystemUuid)) {
        *out_app_id = kOvAppIdSystem;
        return kov_ok;
    }
    *out_app_id = kOvAppIdNone;
    // Chosen by the calling process: an ordinary app gets the in-memory index, and the system
    // searches the records themselves. Both paths return the lowest matching id.
    if (!Ov_AppId_IsSystem(Ov_Vos_ProcessGetCurrentId()))
        return prv_local_id_from_index(uuid, out_app_id);
    Ovsys_Appmgr_Lock();
    OvAppmgrInfo info;
    eOvStatus status = Ovsys_Appmgr_ReadInfo(&info);
    if (status == kov_ok) {
        status = kOvAppmgrNotInstalled;
        for (uint32_t id = 1; id < kOvAppIdNone; id++) {
            if (!OvUtil_Bits128_Test(&info.registered, id)) continue;
            OvUuid stored;
            if (Ovsys_Appmgr_GetAppUuid(id, &stored) == kov_ok &&
                OvUtil_Uuid_IsEqual(&stored, uuid)) {
                *out_app_id = id;
                status = kov_ok;
                break;
            }
        }
    }
    Ovsys_Appmgr_Unlock();
    return status;
}

// Compares the build id with its sideload bit, so the key has to come from
// GetAppKeyWithSideloadBit. For a sideloaded app with build id 5, a key with 0x8000000000000005
// matches and a key with plain 5 does not. Failure to find one gives kov_invalid_handle here, not
// kOvAppmgrNotInstalled as in the other lookups.
eOvStatus Ovsys_Appmgr_GetLocalIdByAppKey(const OvAppKey *key, uint32_t *out_app_id) {
    if (!key || !out_app_id) return kov_invalid_param;
    *out_app_id = kOvAppIdNone;
    Ovsys_Appmgr_Lock();
    OvAppmgrInfo info;
    eOvStatus status = kov_invalid_handle;
    if (Ovsys_Appmgr_ReadInfo(&info) == kov_ok) {
        for (uint32_t id = 1; id < kOvAppIdNone; id++) {
            if (!OvUtil_Bits128_Test(&info.registered, id)) continue;
            OvAppKey stored;
            if (Ovsys_Appmgr_GetAppKeyWithSideloadBit(id, &stored) == kov_ok &&
                OvUtil_Uuid_IsEqual(&stored.uuid, &key->uuid) && stored.build_id == key->build_id) {
                *out_app_id = id;
                status = kov_ok;
                break;
            }
        }
    }
    Ovsys_Appmgr_Unlock();
    return status;
}

// Compares exactly, including case, with the text that GetName returns, so built-in apps match by
// their table name. Stored names arrive cut to 30 characters, which means that a longer argument
// finds nothing. With equal names, the lowest id wins.
eOvStatus Ovsys_Appmgr_GetLocalIdByName(const char *name, uint32_t *out_app_id) {
    if (!name || !out_app_id) return kov_invalid_param;
    Ovsys_Appmgr_Lock();
    OvAppmgrInfo info;
    eOvStatus status = kOvAppmgrNotInstalled;
    *out_app_id = kOvAppIdNone;
    if (Ovsys_Appmgr_ReadInfo(&info) == kov_ok) {
        for (uint32_t id = 1; id < kOvAppIdNone; id++) {
            char stored[kOvAppmgrNameSize];
            if (OvUtil_Bits128_Test(&info.registered, id) &&
                Ovsys_Appmgr_GetName(id, stored) == kov_ok && strcmp(stored, name) == 0) {
                *out_app_id = id;
                status = kov_ok;
                break;
            }
        }
    }
    Ovsys_Appmgr_Unlock();
    return status;
}

eOvStatus Ovsys_Appmgr_GetAppUuid(uint32_t app_id, OvUuid *out_uuid) {
    if (!out_uuid || !prv_valid_id(app_id)) return kov_invalid_param;
    // System ids share one constant UUID and have no cache entry for it, so a lookup by that UUID
    // leads to kOvAppIdSystem and not to the id asked about here.
    if (Ov_AppId_IsSystem(app_id)) {
        *out_uuid = kSystemUuid;
        return kov_ok;
    }
    Ovsys_Appmgr_PropLock();
    eOvStatus status = kov_ok;
    // The lock covers the test of the valid bit, the read and the filling of the cache, so another
    // thread cannot replace the record between the read and the caching of an older value.
    if (s_cache[app_id].valid & kCacheUuid) {
        memcpy(out_uuid->bytes, s_cache[app_id].uuid, sizeof out_uuid->bytes);
    } else {
        status = prv_read_exact(app_id, kOvAppPropUuid, out_uuid->bytes, sizeof out_uuid->bytes);
        if (status == kov_ok) {
            memcpy(s_cache[app_id].uuid, out_uuid->bytes, sizeof out_uuid->bytes);
            s_cache[app_id].valid |= kCacheUuid;
        } else {
            // An old record names a built-in id instead; that UUID is not cached.
            uint32_t builtin_id = 0;
            eOvStatus old =
                prv_read_exact(app_id, kOvAppPropBuiltinId, &builtin_id, sizeof builtin_id);
            // Without such an old record either, the status of the failed UUID read is kept, since
            // that is the one that tells the caller what was missing.
            if (old == kov_ok) status = OvUtil_AppUuid_FromBuiltinId(builtin_id, out_uuid);
        }
    }
    Ovsys_Appmgr_PropUnlock();
    return status;
}

eOvStatus Ovsys_Appmgr_GetVersion(uint32_t app_id, OvAppVersion *out_version) {
    if (!out_version || !prv_valid_id(app_id)) return kov_invalid_param;
    // The system has no version record of its own here and reports 0.0.0 as a success.
    if (app_id == kOvAppIdSystem) {
        *out_version = {0, 0, 0};
        return kov_ok;
    }
    Ovsys_Appmgr_PropLock();
    eOvStatus status = kov_ok;
    if (s_cache[app_id].valid & kCacheVersion) {
        *out_version = s_cache[app_id].version;
    } else {
        status = prv_read_exact(app_id, kOvAppPropVersion, out_version, sizeof *out_version);
        if (status == kov_ok) {
            // Cached only after a full-width read, so a damaged or missing record is read again on
            // the next call.
            s_cache[app_id].version = *out_version;
            s_cache[app_id].valid |= kCacheVersion;
        }
    }
    Ovsys_Appmgr_PropUnlock();
    return status;
}

eOvStatus Ovsys_Appmgr_GetBuildId(uint32_t app_id, uint64_t *out_build_id) {
    if (!out_build_id || !prv_valid_id(app_id)) return kov_invalid_param;
    Ovsys_Appmgr_PropLock();
    eOvStatus status = kov_ok;
    if (s_cache[app_id].valid & kCacheBuildId) {
        *out_build_id = s_cache[app_id].build_id;
    } else {
        status = prv_read_exact(app_id, kOvAppPropBuildId, out_build_id, sizeof *out_build_id);
        if (status == kov_ok) {
            s_cache[app_id].build_id = *out_build_id;
            s_cache[app_id].valid |= kCacheBuildId;
        } else if (status == kOvAppmgrPropertyMissing) {
            // Old records have no build id: it is made from the version, and not cached.
            OvAppVersion version;
            // Taken while the property lock is held, which the nested lock in GetVersion allows.
            // Version 2.3.4 becomes 0x0000000200030004: major above bit 32, minor from bit 16,
            // patch at the bottom. Versions therefore order correctly as build ids as long as
            // minor and patch stay below 65536. Just a missing record leads here; a damaged one is
            // reported.
            status = Ovsys_Appmgr_GetVersion(app_id, &version);
            if (status == kov_ok) {
                *out_build_id = ((uint64_t)version.major << 32) | ((uint64_t)version.minor << 16) |
                                (uint64_t)version.patch;
            }
        }
    }
    Ovsys_Appmgr_PropUnlock();
    return status;
}

eOvStatus Ovsys_Appmgr_GetBuildIdWithSideloadBit(uint32_t app_id, uint64_t *out_build_id) {
    if (!out_build_id) return kov_invalid_param;
    eOvStatus status = Ovsys_Appmgr_GetBuildId(app_id, out_build_id);
    if (status != kov_ok) return status;
    uint8_t sideloaded = 0;
    Ovsys_Appmgr_IsSideloaded(app_id, &sideloaded);
    // The top bit keeps a sideloaded build apart from another build with the same id. An
    // unreadable flag leaves sideloaded at 0, so the plain build id is returned.
    if (sideloaded) *out_build_id |= 1ull << 63;
    return kov_ok;
}

static eOvStatus prv_app_key(uint32_t app_id, OvAppKey *out_key, bool sideload_bit) {
    if (!out_key) return kov_invalid_param;
    // Cleared before the id is checked, so a refused id leaves zeros in the key instead of old
    // contents.
    memset(out_key, 0, sizeof *out_key);
    if (!prv_valid_id(app_id)) return kov_invalid_param;
    if (Ovsys_Appmgr_GetAppUuid(app_id, &out_key->uuid) != kov_ok) return kov_fail;
    eOvStatus status = sideload_bit
                           ? Ovsys_Appmgr_GetBuildIdWithSideloadBit(app_id, &out_key->build_id)
                           : Ovsys_Appmgr_GetBuildId(app_id, &out_key->build_id);
    // A UUID without its build id would look like a valid key, so the whole key is wiped again.
    // Callers see kov_fail for either failed read and not the store's status.
    if (status != kov_ok) {
        memset(out_key, 0, sizeof *out_key);
        return kov_fail;
    }
    return kov_ok;
}

eOvStatus Ovsys_Appmgr_GetAppKey(uint32_t app_id, OvAppKey *out_key) {
    return prv_app_key(app_id, out_key, false);
}

eOvStatus Ovsys_Appmgr_GetAppKeyWithSideloadBit(uint32_t app_id, OvAppKey *out_key) {
    return prv_app_key(app_id, out_key, true);
}

// out_name needs room for 31 bytes. A built-in app takes its name from the table even if a name
// record exists, and a failed flag read counts as not built in, which leads to the stored record.
// System ids skip the table and use their record.
eOvStatus Ovsys_Appmgr_GetName(uint32_t app_id, char *out_name) {
    if (!out_name || !prv_valid_id(app_id)) return kov_invalid_param;
    uint8_t builtin = 0;
    if (!Ov_AppId_IsSystem(app_id) && Ovsys_Appmgr_IsBuiltin(app_id, &builtin) == kov_ok &&
        builtin) {
        const OvBuiltinAppRow *row = prv_builtin_row_of(app_id);
        if (!row) return kov_invalid_param;
        snprintf(out_name, kNameRead, "%s", row->name);
        return kov_ok;
    }
    return prv_read_text(app_id, kOvAppPropName, out_name, kNameRead, true);
}

// Tries three sources in order: the built-in table, the localised list for the current locale, and
// the plain name. A missing or damaged list therefore does not leave the app without a name. The
// locale is fetched before the property lock is taken, so a registered locale source does not run
// under it.
eOvStatus Ovsys_Appmgr_GetDisplayName(uint32_t app_id, char *out_name) {
    if (!out_name || !prv_valid_id(app_id)) return kov_invalid_param;
    uint8_t builtin = 0;
    if (!Ov_AppId_IsSystem(app_id) && Ovsys_Appmgr_IsBuiltin(app_id, &builtin) == kov_ok &&
        builtin) {
        const OvBuiltinAppRow *row = prv_builtin_row_of(app_id);
        if (!row) return kov_invalid_param;
        snprintf(out_name, kNameRead, "%s", row->display_name);
        return kov_ok;
    }
    if (Ovsys_Appmgr_GetDisplayNameByLocale(app_id, Ovsys_Appmgr_CurrentLocale(), out_name) ==
        kov_ok)
        return kov_ok;
    return Ovsys_Appmgr_GetName(app_id, out_name);
}

eOvStatus Ovsys_Appmgr_GetDisplayNameByLocale(uint32_t app_id, OvLocaleCode code, char *out_name) {
    if (!out_name || !prv_valid_id(app_id)) return kov_invalid_param;
    // Header and list are two records that have to agree, so one lock spans both reads. Each
    // return below has to release it, and once data is allocated has to free that too.
    Ovsys_Appmgr_PropLock();
    OvDisplayNameHeader header;
    uint16_t got = 0;
    eOvStatus status = prv_read(app_id, kOvAppPropDisplayNameHeader, &header, sizeof header, &got);
    if (status == kov_ok && got != sizeof header) status = kOvAppmgrBadLength;
    if (status != kov_ok && status != kOvAppmgrMoreData) {
        memset(out_name, 0, kNameRead);
        Ovsys_Appmgr_PropUnlock();
        return status;
    }
    // The size comes from the store, so it is bounded before it is used for an allocation.
    if (header.data_size > kOvKvSlotSize) {
        Ovsys_Appmgr_PropUnlock();
        return kOvAppmgrBadLength;
    }
    if (header.count == 0 || header.data_size == 0) {
        Ovsys_Appmgr_PropUnlock();
        return kOvAppmgrPropertyMissing;
    }
    uint8_t *data = (uint8_t *)malloc(header.data_size);
    if (!data) {
        Ovsys_Appmgr_PropUnlock();
        return kov_no_mem;
    }
    status = prv_read(app_id, kOvAppPropDisplayNames, data, header.data_size, &got);
    // The list may be stored with a pad byte that data_size does not count. With 17 bytes of
    // entries the record holds 18, and reading 17 of them reports "more data", which is the normal
    // case here.
    if (status == kOvAppmgrMoreData) status = kov_ok;
    if (status != kov_ok) {
        memset(out_name, 0, kNameRead);
        free(data);
        Ovsys_Appmgr_PropUnlock();
        return status == kOvAppmgrPropertyMissing ? kOvAppmgrPropertyMissing : status;
    }
    // Walk at most count entries within the bytes read: an exact code wins; before one is
    // found, the first entry for the language alone stands in.
    status = kOvAppmgrPropertyMissing;
    uint32_t at = 0;
    bool fallback = false;
    for (uint32_t n = 0; n < header.count; n++) {
        // An entry is a 4-byte locale code, an 8-byte length and the characters without a
        // terminator, hence 12 bytes before the name. A list shorter than its count ends the walk
        // here and keeps what was found so far.
        if (at + 12 > got) break;
        OvLocaleCode entry_code;
        uint64_t length;
        // Copied out with memcpy because entries follow each other without alignment: after a
        // 5-character name the next one starts at offset 17.
        memcpy(&entry_code, data + at, 4);
        memcpy(&length, data + at + 4, 8);
        // The 30-character limit is tested first, which keeps the name within the caller's 31
        // bytes and the sum after it from overflowing. A bad length also makes the following
        // entries impossible to locate, so the walk ends with an error even if a fallback was
        // copied already.
        if (length > kDisplayNameMax || at + 12 + length > got) {
            status = kov_invalid_handle;
            break;
        }
        const char *name = (const char *)data + at + 12;
        if (entry_code == code) {
            memcpy(out_name, name, (size_t)length);
            out_name[length] = '\0';
            status = kov_ok;
            break;
        }
        // The language is in the upper 16 bits of a code, and a zero lower half means "no region".
        // For 0x00120034, an entry 0x00120000 stands in, while 0x00120035 does not. The walk goes
        // on afterwards, because a later exact match overwrites the fallback.
        if (!fallback && (entry_code & 0xFFFF) == 0 && (entry_code >> 16) == (code >> 16)) {
            memcpy(out_name, name, (size_t)length);
            out_name[length] = '\0';
            fallback = true;
            status = kov_ok;
        }
        at += 12 + (uint32_t)length;
    }
    free(data);
    Ovsys_Appmgr_PropUnlock();
    return status;
}

eOvStatus Ovsys_Appmgr_GetShortName(uint32_t app_id, char *out_name) {
    if (!out_name) return kov_invalid_param;
    char name[kOvAppmgrNameSize];
    eOvStatus status = Ovsys_Appmgr_GetName(app_id, name);
    if (status != kov_ok) return status;
    // Eight bytes hold the "Q", up to six characters and the terminator: "Weather" becomes
    // "QWeathe".
    snprintf(out_name, 8, "Q%.6s", name);
    return kov_ok;
}

// Unlike the script and sideload flags, a missing record is an error here and out_builtin is left
// untouched. Callers therefore preset it to 0 and check the status before trusting it.
eOvStatus Ovsys_Appmgr_IsBuiltin(uint32_t app_id, uint8_t *out_builtin) {
    if (!out_builtin || !prv_valid_id(app_id)) return kov_invalid_param;
    Ovsys_Appmgr_PropLock();
    eOvStatus status = kov_ok;
    if (s_cache[app_id].valid & kCacheBuiltin) {
        *out_builtin = s_cache[app_id].builtin;
    } else {
        uint16_t value = 0;
        status = prv_read_u16(app_id, kOvAppPropBuiltin, &value);
        if (status == kov_ok) {
            *out_builtin = value ? 1 : 0;
            s_cache[app_id].builtin = *out_builtin;
            s_cache[app_id].valid |= kCacheBuiltin;
        }
    }
    Ovsys_Appmgr_PropUnlock();
    return status;
}

// A cached flag that reads as false when the id or the record is missing.
static eOvStatus prv_cached_flag(uint32_t app_id, uint16_t property, uint16_t valid_bit,
                                 uint8_t *out_flag) {
    if (!out_flag) return kov_invalid_param;
    if (!prv_valid_id(app_id)) {
        *out_flag = 0;
        return kov_invalid_param;
    }
    Ovsys_Appmgr_PropLock();
    OvAppPropCache &entry = s_cache[app_id];
    // Knows two fields: anything other than kCacheJs means the sideload flag. Another cached flag
    // would need its own case here and in prv_set_cached_flag.
    uint8_t *field = valid_bit == kCacheJs ? &entry.js_app : &entry.sideloaded;
    if (entry.valid & valid_bit) {
        *out_flag = *field;
    } else {
        uint16_t value = 0;
        // A failed read is answered with 0 but not cached, so the flag is looked up again next
        // time, when the record may exist.
        if (prv_read_u16(app_id, property, &value) == kov_ok) {
            *field = value ? 1 : 0;
            entry.valid |= valid_bit;
            *out_flag = *field;
        } else {
            *out_flag = 0;
        }
    }
    Ovsys_Appmgr_PropUnlock();
    return kov_ok;
}

eOvStatus Ovsys_Appmgr_IsJsApp(uint32_t app_id, uint8_t *out_flag) {
    return prv_cached_flag(app_id, kOvAppPropJsApp, kCacheJs, out_flag);
}

eOvStatus Ovsys_Appmgr_IsSideloaded(uint32_t app_id, uint8_t *out_flag) {
    return prv_cached_flag(app_id, kOvAppPropSideloaded, kCacheSideloaded, out_flag);
}

eOvStatus Ovsys_Appmgr_IsLocaleIndependent(uint32_t app_id, uint8_t *out_flag) {
    if (!out_flag) return kov_invalid_param;
    *out_flag = 0;
    if (!prv_valid_id(app_id)) return kov_invalid_param;
    uint16_t value = 0;
    // Not cached: each call reads the record. A missing one leaves the 0 set above and still
    // counts as a success.
    if (prv_read_u16(app_id, kOvAppPropAllLocales, &value) == kov_ok) *out_flag = value ? 1 : 0;
    return kov_ok;
}

// An app that declares itself locale-independent, a system id and a built-in app support any
// locale without a list. For the others the answer comes from the stored list, and the return
// status tells "not in the list" (kov_ok with false) from "no readable list".
eOvStatus Ovsys_Appmgr_SupportsLocale(uint32_t app_id, OvLocaleCode code, bool *out_flag) {
    if (!out_flag || !prv_valid_id(app_id)) return kov_invalid_param;
    *out_flag = false;
    uint8_t flag = 0;
    Ovsys_Appmgr_IsLocaleIndependent(app_id, &flag);
    uint8_t builtin = 0;
    if (flag || Ov_AppId_IsSystem(app_id) ||
        (Ovsys_Appmgr_IsBuiltin(app_id, &builtin) == kov_ok && builtin)) {
        *out_flag = true;
        return kov_ok;
    }
    uint32_t count = 0;
    uint16_t got = 0;
    eOvStatus status = prv_read(app_id, kOvAppPropLocales, &count, sizeof count, &got);
    // Asking for just the 4-byte count of a longer record gives the "more data" status, so that is
    // the usual result and not a failure.
    if (status != kov_ok && status != kOvAppmgrMoreData) return status;
    // The list is read five codes at a time after its count.
    for (uint32_t first = 0; first < count; first += kLocaleChunk) {
        OvLocaleCode chunk[kLocaleChunk];
        // Skips the 4-byte count and the codes already seen: the second round has first = 5 and
        // reads from offset 24.
        uint16_t offset = (uint16_t)(4 + first * 4);
        Ovsys_Appmgr_PropLock();
        uint32_t read = Ov_Kv_ReadAtOffset(s_store, Ovsys_Appmgr_Key(app_id, kOvAppPropLocales),
                                           offset, sizeof chunk, &got, chunk);
        Ovsys_Appmgr_PropUnlock();
        if (read != kov_ok && read != kOvAppmgrMoreData) return (eOvStatus)read;
        // Limited both by the bytes really read and by the declared count, so neither a truncated
        // record nor trailing bytes are compared as codes.
        for (uint32_t i = 0; i < got / 4 && first + i < count; i++) {
            if (chunk[i] == code) {
                *out_flag = true;
                return kov_ok;
            }
        }
        // A partly filled chunk means that the record has ended, even if its count promises more
        // codes.
        if (got < sizeof chunk) break;
    }
    return kov_ok;
}

eOvStatus Ovsys_Appmgr_GetAppType(uint32_t app_id, uint8_t *out_type) {
    if (!out_type || !prv_valid_id(app_id)) return kov_invalid_param;
    uint16_t value = 0;
    eOvStatus status = prv_read_u16(app_id, kOvAppPropAppType, &value);
    // The record is 16 bits wide and the type is its low byte. On failure out_type is left alone,
    // so callers that ignore the status have to preset it.
    if (status == kov_ok) *out_type = (uint8_t)value;
    return status;
}

eOvStatus Ovsys_Appmgr_GetApiEntry(uint32_t app_id, uint32_t index, OvAppApiEntry *out_entry) {
    if (!out_entry || !prv_valid_id(app_id) || Ov_AppId_IsSystem(app_id) ||
        index >= kOvAppApiEntries)
        return kov_invalid_param;
    uint8_t builtin = 0;
    if (Ovsys_Appmgr_IsBuiltin(app_id, &builtin) == kov_ok && builtin) return kov_invalid_param;
    OvAppApiList list;
    eOvStatus status = prv_read_exact(app_id, kOvAppPropApiList, &list, sizeof list);
    if (status != kov_ok) return status;
    const OvAppApiEntry &entry = list.entries[index];
    // Two leading zero bytes mark a free slot. SetApiEntry starts from a zeroed list, so slots
    // that were not filled yet end up here.
    if (entry.bytes[0] == 0 && entry.bytes[1] == 0) return kov_invalid_handle;
    *out_entry = entry;
    return kov_ok;
}

eOvStatus Ovsys_Appmgr_GetPermissions(uint32_t app_id, OvPermissionRecord *out_record) {
    if (!out_record || !prv_valid_id(app_id)) return kov_invalid_param;
    // System ids have every bit set without any record, so permission checks on them do not depend
    // on the store.
    if (Ov_AppId_IsSystem(app_id)) {
        out_record->version = kOvPermissionRecordVersion;
        memset(&out_record->bits, 0xFF, sizeof out_record->bits);
        return kov_ok;
    }
    return prv_read_exact(app_id, kOvAppPropPermissions, out_record, sizeof *out_record);
}

eOvStatus Ovsys_Appmgr_GetRequestedPermissions(uint32_t app_id,
                                               OvRequestedPermissions *out_record) {
    if (!out_record || !prv_valid_id(app_id)) return kov_invalid_param;
    return prv_read_exact(app_id, kOvAppPropRequested, out_record, sizeof *out_record);
}

// out_text needs 128 bytes. A text that does not fit is returned cut and terminated, together with
// the "more data" status.
eOvStatus Ovsys_Appmgr_GetIconFile(uint32_t app_id, char *out_text) {
    if (!out_text || !prv_valid_id(app_id)) return kov_invalid_param;
    return prv_read_text(app_id, kOvAppPropIconFile, out_text, kIconRead, false);
}

eOvStatus Ovsys_Appmgr_GetWipeColor(uint32_t app_id, char *out_text) {
    if (!out_text || !prv_valid_id(app_id)) return kov_invalid_param;
    return prv_read_text(app_id, kOvAppPropWipeColor, out_text, kWipeRead, false);
}

eOvStatus Ovsys_Appmgr_GetBinaryPath(uint32_t app_id, char *out_path) {
    if (!out_path || !prv_valid_id(app_id)) return kov_invalid_param;
    uint8_t js = 0;
    Ovsys_Appmgr_IsJsApp(app_id, &js);
    // Script apps have no binary of their own: they all run the shared runtime, so this path does
    // not identify the app.
    if (js) {
        snprintf(out_path, kOvAppmgrPathSize, "/system/runjs/runjs.elf");
    } else {
        snprintf(out_path, kOvAppmgrPathSize, "/system/apps/%u/bin/app.bundle", app_id);
    }
    return kov_ok;
}

eOvStatus Ovsys_Appmgr_GetAssetsPath(uint32_t app_id, char *out_path) {
    if (!out_path || !prv_valid_id(app_id)) return kov_invalid_param;
    uint8_t builtin = 0;
    // Built-in apps keep their files in a folder of the system's assets named after the display
    // name in lower case; for "RunJS" that is "/system/apps/112/assets/Resources/runjs/".
    if (Ovsys_Appmgr_IsBuiltin(app_id, &builtin) == kov_ok && builtin) {
        char display[kOvAppmgrNameSize];
        if (Ovsys_Appmgr_GetDisplayName(app_id, display) != kov_ok) return kov_fail;
        if (strlen(display) > kAssetsDisplayNameMax) return kov_no_mem;
        // The cast matters for bytes above 0x7F: where char is signed they would be negative,
        // which tolower does not accept.
        for (char *p = display; *p; p++) *p = (char)tolower((unsigned char)*p);
        snprintf(out_path, kOvAppmgrPathSize, "/system/apps/112/assets/Resources/%s/", display);
        return kov_ok;
    }
    // snprintf returns the length the full path would have, even when it had to cut it, so the
    // test below also detects a path that did not fit.
    int length = snprintf(out_path, kOvAppmgrPathSize, "/system/apps/%u/assets/", app_id);
    return length > 126 ? kov_no_mem : kov_ok;
}

// Success means that the id has a row in the table; it says nothing about whether the pointer in
// that row is null.
eOvStatus Ovsys_Appmgr_GetBuiltinAppPointer(uint32_t app_id, const void **out_pointer) {
    if (!out_pointer) return kov_invalid_param;
    const OvBuiltinAppRow *row = prv_builtin_row_of(app_id);
    if (!row) return kov_invalid_param;
    *out_pointer = row->pointer;
    return kov_ok;
}

// Has three results, not two: 1 for the header key or a known property, 0x100 for property number
// 0, and 0 for numbers above kOvAppPropRequested. The header key is tested before its low six bits
// are taken, as it does not follow the property scheme. A key of 0x00C5 has property number 5 and
// is judged by that alone; the app id is not checked.
uint32_t Ovsys_Appmgr_IsValidKey(uint16_t key) {
    if (key == kOvAppmgrInfoKey) return 1;
    uint16_t property = key & 0x3F;
    if (property == 0) return 0x100;
    return property <= kOvAppPropRequested ? 1 : 0;
}

// Goes over a snapshot of the installed apps in ascending order. The callback runs after this
// function has released the lock, so it may call back into the app manager. Its first status other
// than kov_ok ends the walk and is returned. The info structure lives on this stack and is reused,
// so the callback has to copy what it wants to keep.
eOvStatus Ovsys_Appmgr_ForEachInstalledApp(tOvsysAppInfoCallback callback, void *user_data) {
    if (!callback) OV_APPMGR_FATAL("no callback");
    tOvUtilBits128 installed;
    Ovsys_Appmgr_GetInstalledApps(&installed);
    for (uint32_t id = 0; id < kOvAppIdSystem; id++) {
        if (!OvUtil_Bits128_Test(&installed, id)) continue;
        Ovsys_Appmgr_Lock();
        tOvUtilBits128 now;
        // The callback of an earlier app, or another thread, may have removed this app since the
        // snapshot. Reading the set again under the lock skips it; apps added meanwhile are not
        // visited.
        Ovsys_Appmgr_GetInstalledApps(&now);
        if (!OvUtil_Bits128_Test(&now, id)) {
            Ovsys_Appmgr_Unlock();
            continue;
        }
        OvsysAppInfo info;
        memset(&info, 0, sizeof info);
        info.app_id = id;
        // Identity, names, version and the built-in flag are required: the first failure ends the
        // whole walk and not just this app, so apps with higher ids are not reported either.
        eOvStatus status = Ovsys_Appmgr_GetAppUuid(id, &info.uuid);
        if (status == kov_ok) status = Ovsys_Appmgr_GetBuildId(id, &info.build_id);
        if (status == kov_ok)
            status = Ovsys_Appmgr_GetBuildIdWithSideloadBit(id, &info.build_id_sideload);
        if (status == kov_ok) status = Ovsys_Appmgr_GetName(id, info.name);
        if (status == kov_ok) status = Ovsys_Appmgr_GetDisplayName(id, info.display_name);
        if (status == kov_ok) status = Ovsys_Appmgr_GetVersion(id, &info.version);
        if (status == kov_ok) status = Ovsys_Appmgr_IsBuiltin(id, &info.builtin);
        if (status != kov_ok) {
            Ovsys_Appmgr_Unlock();
            return status;
        }
        // From here on failures are tolerated. The flags read as 0, the type keeps the zero from
        // the memset, and unreadable permission records are cleared so that no partly read bits
        // are passed on.
        Ovsys_Appmgr_IsSideloaded(id, &info.sideloaded);
        Ovsys_Appmgr_IsJsApp(id, &info.js_app);
        Ovsys_Appmgr_GetAppType(id, &info.app_type);
        if (Ovsys_Appmgr_GetPermissions(id, &info.permissions) != kov_ok)
            memset(&info.permissions, 0, sizeof info.permissions);
        if (Ovsys_Appmgr_GetRequestedPermissions(id, &info.requested) != kov_ok)
            memset(&info.requested, 0, sizeof info.requested);
        Ovsys_Appmgr_Unlock();
        status = callback(&info, user_data);
        if (status != kov_ok) return status;
    }
    return kov_ok;
}

// -- setters

eOvStatus Ovsys_Appmgr_SetName(uint32_t app_id, const char *name) {
    if (!prv_valid_id(app_id)) return kov_invalid_param;
    return prv_write_text(app_id, kOvAppPropName, name, kNameMaxWrite);
}

// Works through a buffer supplied by the caller, which must hold the text and its terminator. The
// cache is not updated, so this suits properties without a cache field; for others ClearCacheEntry
// has to follow.
eOvStatus Ovsys_Appmgr_SetStringProperty(uint32_t app_id, uint16_t property, const char *text,
                                         char *scratch, uint32_t scratch_size) {
    if (!prv_valid_id(app_id) || !text || !scratch || scratch_size == 0) return kov_invalid_param;
    size_t length = strlen(text);
    if (length + 1 > scratch_size) return kov_invalid_param;
    memcpy(scratch, text, length + 1);
    return prv_write(app_id, property, scratch, (uint32_t)length + 1);
}

eOvStatus Ovsys_Appmgr_SetUuid(uint32_t app_id, const OvUuid *uuid) {
    if (!prv_valid_id(app_id)) return kov_invalid_param;
    if (!uuid || OvUtil_Uuid_IsNullOrZero(uuid)) return kov_invalid_handle;
    // Store and cache change under one lock, and the cache only after a successful write. A failed
    // write therefore leaves the previous cached value, and readers don't see a UUID that was not
    // stored. The other setters of cached values follow the same order.
    Ovsys_Appmgr_PropLock();
    eOvStatus status = prv_write(app_id, kOvAppPropUuid, uuid->bytes, sizeof uuid->bytes);
    if (status == kov_ok) {
        memcpy(s_cache[app_id].uuid, uuid->bytes, sizeof uuid->bytes);
        s_cache[app_id].valid |= kCacheUuid;
    }
    Ovsys_Appmgr_PropUnlock();
    return status;
}

eOvStatus Ovsys_Appmgr_SetVersion(uint32_t app_id, const OvAppVersion *version) {
    if (!prv_valid_id(app_id) || !version) return kov_invalid_param;
    Ovsys_Appmgr_PropLock();
    eOvStatus status = prv_write(app_id, kOvAppPropVersion, version, sizeof *version);
    if (status == kov_ok) {
        s_cache[app_id].version = *version;
        s_cache[app_id].valid |= kCacheVersion;
    }
    Ovsys_Appmgr_PropUnlock();
    return status;
}

eOvStatus Ovsys_Appmgr_SetBuildId(uint32_t app_id, uint64_t build_id) {
    if (!prv_valid_id(app_id)) return kov_invalid_param;
    // Stores the plain build id. The sideload bit is added on reading, from its own flag.
    Ovsys_Appmgr_PropLock();
    eOvStatus status = prv_write(app_id, kOvAppPropBuildId, &build_id, sizeof build_id);
    if (status == kov_ok) {
        s_cache[app_id].build_id = build_id;
        s_cache[app_id].valid |= kCacheBuildId;
    }
    Ovsys_Appmgr_PropUnlock();
    return status;
}

eOvStatus Ovsys_Appmgr_SetAppType(uint32_t app_id, uint8_t type) {
    if (!prv_valid_id(app_id)) return kov_invalid_param;
    return prv_write_u16(app_id, kOvAppPropAppType, type);
}

static eOvStatus prv_set_cached_flag(uint32_t app_id, uint16_t property, uint16_t valid_bit,
                                     uint8_t flag) {
    if (!prv_valid_id(app_id)) return kov_invalid_param;
    // Reduced to 0 or 1 before it is stored, so that the record and the cache hold the same value
    // as a later read would produce.
    flag = flag ? 1 : 0;
    Ovsys_Appmgr_PropLock();
    eOvStatus status = prv_write_u16(app_id, property, flag);
    if (status == kov_ok) {
        OvAppPropCache &entry = s_cache[app_id];
        if (valid_bit == kCacheJs) entry.js_app = flag;
        if (valid_bit == kCacheBuiltin) entry.builtin = flag;
        if (valid_bit == kCacheSideloaded) entry.sideloaded = flag;
        entry.valid |= valid_bit;
    }
    Ovsys_Appmgr_PropUnlock();
    return status;
}

eOvStatus Ovsys_Appmgr_SetJsApp(uint32_t app_id, uint8_t flag) {
    return prv_set_cached_flag(app_id, kOvAppPropJsApp, kCacheJs, flag);
}

eOvStatus Ovsys_Appmgr_SetBuiltin(uint32_t app_id, uint8_t flag) {
    return prv_set_cached_flag(app_id, kOvAppPropBuiltin, kCacheBuiltin, flag);
}

eOvStatus Ovsys_Appmgr_SetSideloaded(uint32_t app_id, uint8_t flag) {
    return prv_set_cached_flag(app_id, kOvAppPropSideloaded, kCacheSideloaded, flag);
}

eOvStatus Ovsys_Appmgr_SetLocaleIndependent(uint32_t app_id, uint8_t flag) {
    if (!prv_valid_id(app_id)) return kov_invalid_param;
    return prv_write_u16(app_id, kOvAppPropAllLocales, flag ? 1 : 0);
}

eOvStatus Ovsys_Appmgr_SetLocaleList(uint32_t app_id, uint32_t count, const OvLocaleCode *codes) {
    if (!prv_valid_id(app_id) || (count && !codes)) return kov_invalid_param;
    // Computed in 64 bits because count comes from the caller: with 0x40000000 codes a 32-bit sum
    // would wrap to 4 and pass the limit test, and the copy would then overrun the buffer. An
    // empty list is allowed and stores just the count, after which SupportsLocale answers false.
    uint64_t length = 4 + (uint64_t)count * 4;
    if (length > kOvKvMaxRecordLength) return kOvAppmgrBadLength;
    uint8_t *record = (uint8_t *)malloc((size_t)length);
    if (!record) return kov_no_mem;
    memcpy(record, &count, 4);
    if (count) memcpy(record + 4, codes, (size_t)count * 4);
    eOvStatus status = prv_write(app_id, kOvAppPropLocales, record, (uint32_t)length);
    free(record);
    return status;
}

eOvStatus Ovsys_Appmgr_SetApiEntry(uint32_t app_id, const OvAppApiEntry *entry, uint32_t index) {
    if (!prv_valid_id(app_id) || !entry || index >= kOvAppApiEntries) return kov_invalid_param;
    OvAppApiList list;
    // The whole list is one record, so changing an entry is a read, a change and a write. Without
    // the lock around them, two threads filling different slots could lose one entry.
    Ovsys_Appmgr_PropLock();
    if (prv_read_exact(app_id, kOvAppPropApiList, &list, sizeof list) != kov_ok)
        memset(&list, 0, sizeof list);
    list.entries[index] = *entry;
    list.count++;
    eOvStatus status = prv_write(app_id, kOvAppPropApiList, &list, sizeof list);
    Ovsys_Appmgr_PropUnlock();
    return status;
}

eOvStatus Ovsys_Appmgr_SetPermissions(uint32_t app_id, const OvPermissionRecord *record) {
    if (!prv_valid_id(app_id) || !record) return kov_invalid_param;
    return prv_write(app_id, kOvAppPropPermissions, record, sizeof *record);
}

eOvStatus Ovsys_Appmgr_SetRequestedPermissions(uint32_t app_id,
                                               const OvRequestedPermissions *record) {
    if (!prv_valid_id(app_id) || !record) return kov_invalid_param;
    return prv_write(app_id, kOvAppPropRequested, record, sizeof *record);
}

eOvStatus Ovsys_Appmgr_SetIconFile(uint32_t app_id, const char *text) {
    if (!prv_valid_id(app_id)) return kov_invalid_param;
    return prv_write_text(app_id, kOvAppPropIconFile, text, kIconMaxWrite);
}

eOvStatus Ovsys_Appmgr_SetWipeColor(uint32_t app_id, const char *text) {
    if (!prv_valid_id(app_id)) return kov_invalid_param;
    return prv_write_text(app_id, kOvAppPropWipeColor, text, kWipeMaxWrite);
}

// Adds one entry at the end of the list without looking for the same locale code. As the lookup
// takes the first exact match, a second name for a code has no effect until DeleteDisplayNames has
// emptied the list.
eOvStatus Ovsys_Appmgr_AppendDisplayNameByLocale(uint32_t app_id, OvLocaleCode code,
                                                 const char *name) {
    if (!prv_valid_id(app_id) || !name) return kov_invalid_param;
    size_t name_length = strlen(name);
    if (name_length == 0) return kov_invalid_handle;
    // The list holds names of at most 30 characters; a longer one is cut to fit.
    if (name_length > kDisplayNameMax) name_length = kDisplayNameMax;
    Ovsys_Appmgr_PropLock();
    OvDisplayNameHeader header;
    uint16_t got = 0;
    eOvStatus status = prv_read(app_id, kOvAppPropDisplayNameHeader, &header, sizeof header, &got);
    // A missing, short or unsigned header is taken as an empty list, so the first append for an
    // app needs no setup.
    if (status != kov_ok || got != sizeof header || header.signature != kOvDisplayNameSignature)
        memset(&header, 0, sizeof header);
    uint32_t old_size = header.data_size;
    uint32_t new_size = old_size + (uint32_t)name_length + 12;
    // The store wants even lengths, but the header keeps the real one. "Clock" takes 12 + 5 = 17
    // bytes and is stored as 18; the next entry begins at 17 and overwrites the pad byte.
    uint32_t record_length = new_size + (new_size & 1);
    if (record_length > kOvKvMaxRecordLength) {
        Ovsys_Appmgr_PropUnlock();
        return kOvAppmgrMoreData;
    }
    // Zeroed, so the pad byte has a defined value and the record is written without depending on
    // leftover memory.
    uint8_t *data = (uint8_t *)calloc(1, record_length);
    if (!data) {
        Ovsys_Appmgr_PropUnlock();
        return kov_no_mem;
    }
    if (old_size) {
        // Asks for the real size, which can be one byte less than the record, so "more data" is
        // accepted below. Fewer bytes than the header promises mean that the two records do not
        // agree.
        status = prv_read(app_id, kOvAppPropDisplayNames, data, (uint16_t)old_size, &got);
        if ((status != kov_ok && status != kOvAppmgrMoreData) || got < old_size) {
            // The old list is unreadable: start again from an empty one.
            old_size = 0;
            header.count = 0;
            new_size = (uint32_t)name_length + 12;
            record_length = new_size + (new_size & 1);
            // The new record is smaller than the one the buffer was allocated for, so it fits, and
            // the bytes of the failed read are wiped.
            memset(data, 0, record_length);
        }
    }
    uint64_t length64 = name_length;
    memcpy(data + old_size, &code, 4);
    // The length is stored as 8 bytes, the width in which GetDisplayNameByLocale reads it back;
    // the two have to stay in step.
    memcpy(data + old_size + 4, &length64, 8);
    memcpy(data + old_size + 12, name, name_length);
    // The list is written before the header. If the program stops between the two, the old header
    // still describes the old entries, which lie unchanged at the front of the longer list.
    status = prv_write(app_id, kOvAppPropDisplayNames, data, record_length);
    if (status != kov_ok) OV_ASSERT_REPORT(kOvAppmgrAssertType, "kov_ok == status");
    free(data);
    header.signature = kOvDisplayNameSignature;
    header.version = 1;
    header.count++;
    header.data_size = (uint16_t)new_size;
    header.zero = 0;
    status = prv_write(app_id, kOvAppPropDisplayNameHeader, &header, sizeof header);
    if (status != kov_ok) OV_ASSERT_REPORT(kOvAppmgrAssertType, "kov_ok == status");
    Ovsys_Appmgr_PropUnlock();
    return status;
}

eOvStatus Ovsys_Appmgr_DeleteDisplayNames(uint32_t app_id) {
    if (!prv_valid_id(app_id)) return kov_invalid_param;
    Ovsys_Appmgr_PropLock();
    uint32_t status = Ov_Kv_Delete(s_store, Ovsys_Appmgr_Key(app_id, kOvAppPropDisplayNameHeader));
    // Both deletes run even if the first fails, and the first failure is the one returned.
    uint32_t second = Ov_Kv_Delete(s_store, Ovsys_Appmgr_Key(app_id, kOvAppPropDisplayNames));
    Ovsys_Appmgr_PropUnlock();
    return (eOvStatus)(status != kov_ok ? status : second);
}

eOvStatus Ovsys_Appmgr_GetSideloadFlags(uint16_t *out_flags) {
    if (!out_flags) return kov_invalid_param;
    Ovsys_Appmgr_Lock();
    uint16_t flags = 0, got = 0;
    uint32_t status = Ov_Kv_Read(s_store, kOvAppmgrSideloadKey, sizeof flags, &got, &flags);
    uint32_t result = kov_ok;
    if (status != kov_ok || got != sizeof flags) {
        // A missing key is normal on first use and is filled in quietly; another failure, or a
        // word of the wrong length, is logged before the default replaces it.
        if (status != kov_kv_key_not_found) {
            OV_LOGW("App database (store %d): the sideload policy (key 0x%04X) is damaged "
                    "(status %u, %u bytes); it is set to its default %u",
                    (int)kOvAppmgrStoreId, (unsigned)kOvAppmgrSideloadKey, (unsigned)status,
                    (unsigned)got, (unsigned)kOvSideloadDefault);
        }
        flags = kOvSideloadDefault;
        // A device without room for the word (the first install on a full disk) refuses what
        // asked for the policy; the program goes on.
        result = Ov_Kv_Write(s_store, kOvAppmgrSideloadKey, sizeof flags, &flags);
        if (result != kov_ok)
            OV_LOGE("App database (store %d): the sideload policy cannot be written (status %u)",
                    (int)kOvAppmgrStoreId, (unsigned)result);
    }
    Ovsys_Appmgr_Unlock();
    *out_flags = flags;
    // out_flags is set on this path even when the default could not be stored, so the status alone
    // tells the caller whether the policy is in the store.
    return (eOvStatus)result;
}

eOvStatus Ovsys_Appmgr_SetSideloadFlags(uint16_t flags) {
    Ovsys_Appmgr_Lock();
    uint32_t status = Ov_Kv_Write(s_store, kOvAppmgrSideloadKey, sizeof flags, &flags);
    Ovsys_Appmgr_Unlock();
    return (eOvStatus)status;
}

// -- the built-in app table

const OvBuiltinAppRow *Ovsys_Appmgr_GetBuiltinRow(uint32_t index) {
    // An index past the end gives null, so a caller can also walk the table until null comes back.
    return index < Ovsys_Appmgr_GetBuiltinRowCount() ? &kBuiltinApps[index] : nullptr;
}

uint32_t Ovsys_Appmgr_GetBuiltinRowCount() {
    // Taken from the array itself, so a row added to the table is counted without another change.
    return sizeof kBuiltinApps / sizeof kBuiltinApps[0];
}

// -- permission queries

bool Ovsys_Appmgr_AppHasPermission(uint32_t app_id, uint32_t bit) {
    // Bit 0 stands for no permission and is refused for each caller, system ids included.
    if (bit == 0) return false;
    OvPermissionRecord record;
    // A missing or damaged record means that nothing is granted.
    if (Ovsys_Appmgr_GetPermissions(app_id, &record) != kov_ok) return false;
    return Ovsys_Permission_HasBit(&record, bit);
}

bool Ovsys_Appmgr_CallerHasPermission(uint32_t bit) {
    if (bit == 0) return false;
    uint32_t caller = Ov_Vos_ProcessGetCurrentId();
    // Decided before the store is touched. The id of the calling process serves as the app id in
    // the line after it.
    if (Ov_AppId_IsSystem(caller)) return true;
    return Ovsys_Appmgr_AppHasPermission(caller, bit);
}

// Tells what the app asked for, not what it was granted. System ids get no shortcut here: without
// a stored record the answer is false for them too, unlike in AppHasPermission.
bool Ovsys_Appmgr_AppRequested(uint32_t app_id, uint32_t id) {
    if (!Ovsys_Permission_IsValidId(id)) return false;
    OvRequestedPermissions record;
    if (Ovsys_Appmgr_GetRequestedPermissions(app_id, &record) != kov_ok) return false;
    return Ovsys_Permission_HasRequested(&record, id);
}

bool Ovsys_Appmgr_CallerRequested(uint32_t id) {
    return Ovsys_Appmgr_AppRequested(Ov_Vos_ProcessGetCurrentId(), id);
}
