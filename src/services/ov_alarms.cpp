// User alarms: the alarm table in RAM, written through to store 112 with its app map, alert
// tokens and messages; the migration of older stored formats and the next-expiry search.
#include "services/ov_alarms.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "appmgmt/ovsys_app_mgr.h"
#include "host/ov_kv.h"
#include "services/ov_alarm_mgr.h"
#include "util/ovutil_bits.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_mutex.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"
#include "vos/ovutil_time.h"

namespace {

// Version 4 entries lie 37 bytes apart in the stored record. Migration steps through the raw bytes
// by this size and does not index them as OvAlarmEntry.
constexpr uint32_t kEntrySizeV4 = 37;
constexpr uint32_t kEntrySizeV1 = 8;
constexpr uint32_t kMaxEntriesV1 = 8;
// In the oldest format the header is 5 bytes, with the count in its last byte. A full record of
// eight entries is 5 + 8 * 8 = 69 bytes.
constexpr uint32_t kHeaderSizeV1 = 5;
// The old app map has a 4-byte header and eight 8-byte entries: 4 + 8 * 8 = 68.
constexpr uint32_t kAppMapSizeV1 = 68;
constexpr uint32_t kAppMapHeaderSize = 4;
constexpr uint32_t kAppMapEntrySize = 8;
// High byte of the magic. Prv_migrate_v1 takes over any record that lacks it, since the oldest
// format has no magic.
constexpr uint8_t kMagicHighByte = 0xAA;
constexpr uint8_t kVersion4 = 4;
constexpr int64_t kDay = 86400;
constexpr int64_t kWeek = 7 * kDay;
// 1970-01-01 was a Thursday: day 0 is weekday 4 counted from Sunday.
constexpr int64_t kEpochWeekday = 4;

const char *const kTypeNames[] = {"classic_alarm", "alert_alarm", "alert_reminder", "alert_timer",
                                  "alert_max",     "all_alerts",  "all_types"};
// Monday comes first, matching the bits of day_flags. The weekdays from prv_local_midnight count
// from Sunday instead, so they must not be used as an index here.
const char *const kDayNames[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};

// Only Ov_UserAlarms_Init takes this lock itself. The other functions that read or change the
// table leave locking to the caller, who brackets a whole sequence with Ov_UserAlarms_Lock and
// Ov_UserAlarms_Unlock.
sOvVosMutex s_lock;
bool s_lock_created;
bool s_initialised;
// Zero means the store is not open yet. Ov_UserAlarms_Read opens it once and keeps the handle, and
// prv_free_slot skips its deletes while this is zero.
int32_t s_store;
OvAlarmTable s_table;
OvAlarmAppMap s_map;
// Room for two listeners; a null element is a free place.
tOvAlarmListCallback s_callbacks[2];

// -- local time: the watch schedules by the wall clock of its time zone.

int64_t prv_offset(uint32_t utc) {
    // The offset is the one in force at this instant, so it can differ between two times on either
    // side of a clock change. If the conversion fails, local time is taken as UTC.
    time_t t = (time_t)utc;
    struct tm local;
    return OvUtil_Time_Localtime(&t, &local) ? (int64_t)local.tm_gmtoff : 0;
}

// C++ division rounds toward zero, which would put a local time just before 1970 in day 0. Here
// -3600 / 86400 gives -((3600 + 86399) / 86400) = -1, the day before.
int64_t prv_floor_div(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Local midnight (as UTC seconds) of the day of a time, and that day's weekday from Sunday.
int64_t prv_local_midnight(uint32_t utc, int64_t *out_weekday) {
    // With an offset of 3600, time 1000000 becomes 1003600 local, which is day 11. The weekday is
    // (11 + 4) % 7 = 1, a Monday, and the result is 11 * 86400 - 3600 = 946800.
    int64_t offset = prv_offset(utc);
    int64_t day = prv_floor_div((int64_t)utc + offset, kDay);
    if (out_weekday) *out_weekday = ((day + kEpochWeekday) % 7 + 7) % 7;
    return day * kDay - offset;
}

// The enabled flag is bit 0 and the seconds since local midnight sit above it: 07:30 enabled is
// 27000 * 2 + 1 = 54001.
uint32_t prv_time_of_day(const OvAlarmEntry *entry) {
    return entry->time_enabled >> 1;
}

void prv_set_time_of_day(OvAlarmEntry *entry, uint32_t seconds) {
    entry->time_enabled = (seconds << 1) | (entry->time_enabled & 1);
}

// -- table helpers

void prv_notify(uint32_t time, uint32_t kind, const uint64_t *alarm_id) {
    // Listeners run at once on the caller's thread, under whatever lock the caller holds. The id
    // pointer refers to a local variable of the calling function, so a listener must copy the
    // value to keep it. It is null when the whole list changed.
    for (tOvAlarmListCallback callback : s_callbacks) {
        if (callback) callback(time, kind, alarm_id);
    }
}

// Sets only the identifying fields. The caller must fill in next_id itself, because after a memset
// it is 0, which is not a valid low word for an id.
void prv_reset_header() {
    s_table.magic = kOvAlarmMagic;
    s_table.version = kOvAlarmVersion;
    s_table.reserved = 0;
}

void prv_clear_map() {
    memset(&s_map, 0, sizeof s_map);
    // Position 0 names the first alarm, so zeroed entries would all point at it. Each needs the
    // explicit "none" value.
    for (OvAlarmAppMapEntry &entry : s_map.entries) entry.position = kOvAlarmNoPosition;
}

// Changes RAM only. The stored records stay as they are until Ov_UserAlarms_Save runs.
void prv_purge(const char *func) {
    memset(&s_table, 0, sizeof s_table);
    prv_clear_map();
    prv_reset_header();
    s_table.next_id = 1;
    OV_LOGE("%s: Any Alarms have been purged.", func);
}

uint32_t prv_take_id() {
    // After handing out 0xFFFFFFFF the counter wraps to 0 and is moved on to 1.
    uint32_t id = s_table.next_id++;
    if (s_table.next_id == 0) s_table.next_id = 1; // the low word 0 names the snooze alarm
    return id;
}

void prv_map_remove_at(uint32_t index) {
    // Closes the gap by moving later entries down, so entries after the index change place. Loops
    // that remove while walking the map must look at the same index again. Writing i + 1 < count
    // also keeps the unsigned bound from wrapping when the map is empty.
    for (uint32_t i = index; i + 1 < s_map.count; i++) s_map.entries[i] = s_map.entries[i + 1];
    if (s_map.count > 0) {
        s_map.count--;
        s_map.entries[s_map.count] = {kOvAlarmNoPosition, {0, 0, 0}, 0};
    }
}

// An entry without a slot has nothing to free. A failed delete is only logged, and the slot is
// given back regardless, so the next owner may find an old text under the key until it writes its
// own.
void prv_free_slot(OvAlarmEntry *entry) {
    if (entry->slot >= kOvAlarmSlotCount) return;
    if (s_store != 0) {
        if (Ov_Kv_Delete(s_store, (uint16_t)(kOvAlarmTokenKey + entry->slot)) != kov_ok)
            OV_LOGE("Could not delete Alert Token");
        if (Ov_Kv_Delete(s_store, (uint16_t)(kOvAlarmMessageKey + entry->slot)) != kov_ok)
            OV_LOGE("Could not delete Alert Message");
    }
    // The bit must be cleared before the entry forgets its slot number, because the number selects
    // the bit.
    s_table.slot_bitmap &= ~(1u << entry->slot);
    entry->slot = kOvAlarmNoSlot;
}

// The store takes only even lengths: an odd text is stored with a zero pad byte, and the
// entry keeps its true length.
uint32_t prv_write_text(uint16_t key, const void *text, uint16_t length) {
    // A length of 5 gives 6, and 6 stays 6. The sum is done in 32 bits, so 65535 becomes 65536 and
    // does not wrap to 0. The pad byte is zero because calloc clears the record.
    uint32_t padded = (length + 1u) & ~1u;
    uint8_t *record = (uint8_t *)calloc(padded, 1);
    if (!record) return kov_no_mem;
    memcpy(record, text, length);
    uint32_t status = Ov_Kv_Write(s_store, key, padded, record);
    free(record);
    return status;
}

// Shared by the token and message getters. The meaning of out_length depends on the call: without
// a buffer it is the true text length, and with one it is the number of bytes used, including the
// closing zero.
eOvStatus prv_get_text(uint32_t position, uint16_t key_base, bool token, uint16_t buffer_size,
                       void *buffer, uint16_t *out_length) {
    if (position >= s_table.count) return kov_invalid_param;
    const OvAlarmEntry *entry = &s_table.entries[position];
    uint16_t length = token ? entry->token_length : entry->message_length;
    if (entry->slot >= kOvAlarmSlotCount) {
        if (out_length) *out_length = 0;
        return (eOvStatus)kov_kv_key_not_found;
    }
    // A null buffer asks for the size. The answer comes from the entry alone, without reading the
    // store, and a text of length 0 counts as not found.
    if (!buffer) {
        if (out_length) *out_length = length;
        return (eOvStatus)(length != 0 ? kov_kv_more_data_than_allocated : kov_kv_key_not_found);
    }
    if (buffer_size == 0) return kov_invalid_param;
    uint16_t read = 0;
    uint32_t status =
        Ov_Kv_Read(s_store, (uint16_t)(key_base + entry->slot), buffer_size, &read, buffer);
    // A record longer than the buffer is not an error here; the text is cut below and the caller
    // is told.
    if (status != kov_ok && status != kov_kv_more_data_than_allocated) {
        if (out_length) *out_length = 0;
        return (eOvStatus)status;
    }
    // Drops the pad byte. A 5-byte text is stored as 6, so a read of 6 is cut to 5. A 16-byte
    // buffer then gets its zero at index 5 and reports 6 bytes.
    uint16_t text = read < length ? read : length;
    uint8_t *bytes = (uint8_t *)buffer;
    if (text < buffer_size) {
        bytes[text] = 0;
        if (out_length) *out_length = (uint16_t)(text + 1);
        return kov_ok;
    }
    // No room is left for the zero, so the last text byte is given up for it. A buffer of
    // buffer_size holds at most buffer_size - 1 text bytes.
    bytes[buffer_size - 1] = 0;
    if (out_length) *out_length = buffer_size;
    return (eOvStatus)kov_kv_more_data_than_allocated;
}

// -- migration of older stored formats

void prv_migrate_v4(const uint8_t *stored, const char *func) {
    // Only the header fields of this copy are used. Its entries would be read at the wrong places,
    // since the stored ones are 37 bytes apart. The caller has already checked count against the
    // table size and the record length.
    OvAlarmTable old;
    memcpy(&old, stored, sizeof old);
    uint32_t count = old.count;
    uint8_t *copy = (uint8_t *)malloc(sizeof(OvAlarmTable));
    if (!copy) {
        OV_LOGE("%s: Could not malloc memory for migration!", func);
        prv_purge(func);
        return;
    }
    memcpy(copy, stored, sizeof(OvAlarmTable));
    memset(&s_table, 0, sizeof s_table);
    prv_reset_header();
    s_table.processed_up_to = old.processed_up_to;
    s_table.slot_bitmap = old.slot_bitmap;
    s_table.next_id = old.next_id;
    s_table.count = (uint8_t)count;
    // Entry i starts at the header size plus i * 37. Whatever an entry holds past those 37 bytes
    // stays zero from the memset above.
    for (uint32_t i = 0; i < count; i++)
        memcpy(&s_table.entries[i], copy + kOvAlarmTableHeaderSize + i * kEntrySizeV4,
               kEntrySizeV4);
    free(copy);
    Ov_DebugLog_Log(kov_log_info, "%s: Alarms migrated from V1 to V4.", func);
}

// Answers false when the table was purged.
bool prv_migrate_v1(const uint8_t *stored, uint16_t stored_length, const char *func) {
    // The count is the last byte of the 5-byte header. Three entries, for example, need a record
    // of at least 5 + 3 * 8 = 29 bytes.
    uint32_t count = stored[4];
    // A record shorter than the entries it counts (or than its header) is damaged, not old.
    if (count > kMaxEntriesV1 || stored_length < kHeaderSizeV1 + count * kEntrySizeV1) {
        OV_LOGE("%s: Invalid V1 entry in KV store!", func);
        prv_purge(func);
        return false;
    }
    // The copy takes room for all eight entries whatever the count, so stored must point to at
    // least 69 readable bytes.
    uint8_t *copy = (uint8_t *)malloc(kHeaderSizeV1 + kMaxEntriesV1 * kEntrySizeV1);
    if (!copy) {
        OV_LOGE("%s: Could not malloc memory for migration!", func);
        prv_purge(func);
        return false;
    }
    memcpy(copy, stored, kHeaderSizeV1 + kMaxEntriesV1 * kEntrySizeV1);
    memset(&s_table, 0, sizeof s_table);
    prv_reset_header();
    s_table.next_id = 1;
    s_table.count = (uint8_t)count;
    for (uint32_t i = 0; i < count; i++) {
        OvAlarmEntry &entry = s_table.entries[i];
        memcpy(&entry, copy + kHeaderSizeV1 + i * kEntrySizeV1, kEntrySizeV1);
        // Zero is a real slot number, so the cleared entry must be told that it has none. The old
        // entries carried no id either: they get fresh ones in table order, each at revision 1.
        entry.slot = kOvAlarmNoSlot;
        entry.idlo = prv_take_id();
        entry.idhi = 1;
        entry.index = (uint8_t)i;
    }
    free(copy);
    Ov_DebugLog_Log(kov_log_info, "%s: Alarms migrated from V1 to V5.", func);

    uint8_t old_map[kAppMapSizeV1] = {};
    uint16_t length = 0;
    uint32_t status = Ov_Kv_Read(s_store, kOvAlarmAppMapKey, sizeof old_map, &length, old_map);
    prv_clear_map();
    // Without a readable map the migrated alarms are kept and simply have no owning app on record.
    if (status != kov_ok && status != kov_kv_more_data_than_allocated) return true;
    // A bad map count also discards the alarms migrated just above, not only the map.
    uint32_t map_count = old_map[0];
    if (map_count > kMaxEntriesV1) {
        OV_LOGE("%s: Invalid V1 entry in KV store!", func);
        prv_purge(func);
        return false;
    }
    s_map.count = (uint8_t)map_count;
    for (uint32_t i = 0; i < map_count; i++)
        memcpy(&s_map.entries[i], old_map + kAppMapHeaderSize + i * kAppMapEntrySize,
               kAppMapEntrySize);
    return true;
}

// -- the next-expiry search

bool prv_next_expiry(const OvAlarmEntry *entry, uint32_t from, uint32_t limit,
                     bool include_disabled, uint32_t *out_expiry) {
    // An entry with a fixed time is considered even when its enabled bit is off. One that goes by
    // the time of day must be enabled, unless the caller asks for disabled ones too.
    if (!(entry->unix_time != 0 || Ov_Alarms_EntryEnabled(entry) || include_disabled)) return false;
    if (entry->unix_time != 0) {
        uint32_t f = entry->unix_time;
        // The window excludes from and includes limit, and a limit of 0 means no upper bound. With
        // from 100 and limit 200, a time of 100 is refused and 200 is accepted.
        if (f <= from) return false;
        if (limit != 0 && f > limit) return false;
        *out_expiry = f;
        return true;
    }
    // A limited search finds only entries with a fixed time.
    if (limit != 0) return false;
    int64_t weekday = 0;
    int64_t today = prv_local_midnight(from, &weekday);
    int64_t week_start = today - weekday * kDay;
    // An enabled alarm counts from its creation or last switch-on, so a time of day already past
    // at that moment is not due. A disabled one has no such start and counts from the search time.
    int64_t base = Ov_Alarms_EntryEnabled(entry) ? (int64_t)entry->creation_ts : (int64_t)from;
    int64_t best = -1;
    // Bit 0 is Monday, one day after week_start, and bit 6 gives (6 + 1) % 7 = 0, the Sunday that
    // opens the week. A non-repeating alarm passes only for the weekday of from, so it has a
    // single candidate.
    for (uint32_t bit = 0; bit < 7; bit++) {
        // Bits count from Monday; the week from Sunday.
        int64_t day_from_sunday = (bit + 1) % 7;
        if (Ov_Alarms_EntryRepeats(entry)) {
            if (!(entry->day_flags & (1u << bit))) continue;
        } else if (day_from_sunday != weekday) {
            continue;
        }
        // A non-repeating alarm set at 20:00 for 07:00 moves on by one day, to tomorrow morning. A
        // repeating one moves by a week, to stay on its weekday.
        int64_t step = Ov_Alarms_EntryRepeats(entry) ? kWeek : kDay;
        int64_t f = week_start + day_from_sunday * kDay + prv_time_of_day(entry);
        while (f <= base) f += step;
        // For a Monday 07:00 alarm searched on Wednesday, this week's Monday lies after an older
        // creation time but before from, so it becomes next Monday.
        if (f <= (int64_t)from) f += kWeek;
        if (best < 0 || f < best) best = f;
    }
    // Reached by a repeating entry with no day bits set.
    if (best < 0) return false;
    *out_expiry = (uint32_t)best;
    return true;
}

} // namespace

void Ov_Alarms_Init() {
    Ov_UserAlarms_Init();
}

// The order matters: the mutex must exist before locking, the table must be loaded before it is
// checked, and it is written back only if the check altered it. The mutex is created once, so a
// repeated call just reloads.
void Ov_UserAlarms_Init() {
    if (!s_lock_created) {
        OV_ASSERT_FATAL(Ov_Vos_MutexCreate(&s_lock, "Alarms Mutex") == kov_ok);
        s_lock_created = true;
    }
    Ov_UserAlarms_Lock();
    Ov_UserAlarms_Read();
    if (Ov_UserAlarms_Validate()) Ov_UserAlarms_Save();
    s_initialised = true;
    Ov_UserAlarms_Unlock();
}

bool Ov_UserAlarms_IsInitialised() {
    return s_initialised;
}

void Ov_UserAlarms_Lock() {
    // Asserts if Ov_UserAlarms_Init has not created the mutex yet; otherwise waits without a time
    // limit.
    OV_ASSERT_FATAL(s_lock_created && Ov_Vos_MutexLock(&s_lock, kOvVosWaitForever) == kov_ok);
}

void Ov_UserAlarms_Unlock() {
    OV_ASSERT_FATAL(Ov_Vos_MutexUnlock(&s_lock) == kov_ok);
}

// Fills the RAM table and app map without writing to the store. A purged table still returns
// kov_ok, because an empty list is usable; errors are returned for opening the store and for
// reading the app map.
eOvStatus Ov_UserAlarms_Read() {
    const char *func = "Ov_UserAlarms_Read";
    if (s_store == 0) {
        int32_t handle = 0;
        uint32_t status = Ov_Kv_Open(kOvKvSystemStore, &handle);
        if (status != kov_ok) {
            OV_LOGE("%s: Cannot open KV store!", func);
            ASSERT_Log(kOvAlarmAssertType, OV_HERE(), __FILE__, __LINE__, func, "status == kov_ok");
            return (eOvStatus)status;
        }
        s_store = handle;
    }
    // Zeroed so that bytes beyond a short record read as 0 and not as stack contents.
    uint8_t stored[sizeof(OvAlarmTable)] = {};
    uint16_t length = 0;
    uint32_t status = Ov_Kv_Read(s_store, kOvAlarmTableKey, sizeof stored, &length, stored);
    if (status == kov_kv_key_not_found) {
        OV_LOGE("%s: KV entry for alarm info not found!", func);
        prv_purge(func);
        return kov_ok;
    }
    if (status != kov_ok && status != kov_kv_more_data_than_allocated)
        ASSERT_Log(kOvAlarmAssertType, OV_HERE(), __FILE__, __LINE__, func, "status == kov_ok");

    // The bytes are picked out at fixed offsets because the format is not known yet: magic at 4
    // and 5, version at 6.
    uint16_t magic = 0;
    memcpy(&magic, stored + 4, sizeof magic);
    uint8_t version = stored[6];
    // In the oldest format byte 5 is already the first byte of the first entry. Its value decides
    // which layout applies to everything that follows.
    if (stored[5] == kMagicHighByte) {
        if (magic == kOvAlarmMagic && version == kOvAlarmVersion) {
            memcpy(&s_table, stored, sizeof s_table);
            // Count is limited first, then the record must be long enough for the entries it
            // claims, so a cut-off record is not loaded as blank alarms.
            if (s_table.count > kOvAlarmMaxEntries ||
                length < kOvAlarmTableHeaderSize + s_table.count * sizeof(OvAlarmEntry)) {
                OV_LOGE("%s: Invalid V5 entry in KV store!", func);
                prv_purge(func);
                return kov_ok;
            }
        } else if (version == kVersion4) {
            uint32_t count = stored[kOvAlarmTableHeaderSize - 1];
            if (count > kOvAlarmMaxEntries ||
                length < kOvAlarmTableHeaderSize + count * kEntrySizeV4) {
                OV_LOGE("%s: Invalid V4 entry in KV store!", func);
                ASSERT_Log(kOvAlarmAssertType, OV_HERE(), __FILE__, __LINE__, func, "false");
                prv_purge(func);
                return kov_ok;
            }
            prv_migrate_v4(stored, func);
        } else {
            OV_LOGE("%s: Invalid version in KV store!", func);
            prv_purge(func);
            return kov_ok;
        }
        // Cleared first because the map key may be missing, which is accepted, and because a
        // shorter map record leaves the entries after it at "none".
        prv_clear_map();
        uint32_t map_status = Ov_Kv_Read(s_store, kOvAlarmAppMapKey, sizeof s_map, &length, &s_map);
        if (map_status != kov_ok && map_status != kov_kv_key_not_found) {
            ASSERT_Log(kOvAlarmAssertType, OV_HERE(), __FILE__, __LINE__, func, "status == kov_ok");
            return (eOvStatus)map_status;
        }
        // Later loops run to s_map.count, so a larger count would take them past the array. The
        // alarms themselves are kept.
        if (s_map.count > kOvAlarmMaxEntries) prv_clear_map();
        return kov_ok;
    }
    prv_migrate_v1(stored, length, func);
    return kov_ok;
}

// Positions and slots read from the store index the table, the app map and the token keys:
// each entry's position becomes its place in the table, a slot outside the slots or taken by an
// earlier entry is dropped with its texts, the slot bitmap becomes the set of slots in use, and
// a map position outside the table (or met twice) becomes "none". True when anything changed.
bool prv_validate_positions(const char *func) {
    bool changed = false;
    // Built up in table order, so when two entries claim one slot the earlier keeps it.
    uint32_t used_slots = 0;
    for (uint32_t i = 0; i < s_table.count; i++) {
        OvAlarmEntry &entry = s_table.entries[i];
        if (entry.index != i) {
            Ov_DebugLog_Log(kov_log_warning, "%s: Alarm in index %d stored position %d; fixed.",
                            func, (int)i, (int)entry.index);
            entry.index = (uint8_t)i;
            changed = true;
        }
        if (entry.slot == kOvAlarmNoSlot) continue;
        // The range test comes first because shifting by a slot of 32 or more is undefined.
        if (entry.slot >= kOvAlarmSlotCount || (used_slots & (1u << entry.slot))) {
            Ov_DebugLog_Log(kov_log_warning, "%s: Alarm in index %d stored slot %d; dropped.", func,
                            (int)i, (int)entry.slot);
            // The stored texts are not deleted, because the keys of a doubled slot belong to the
            // earlier entry too.
            entry.slot = kOvAlarmNoSlot;
            entry.token_length = 0;
            entry.message_length = 0;
            changed = true;
            continue;
        }
        used_slots |= 1u << entry.slot;
    }
    // A missing bit would let a new alert take a slot in use and overwrite its texts; a stray bit
    // would keep a slot from ever being handed out.
    if (s_table.slot_bitmap != used_slots) {
        s_table.slot_bitmap = used_slots;
        changed = true;
    }
    uint32_t mapped_positions = 0;
    for (uint32_t i = 0; i < s_map.count; i++) {
        uint8_t &position = s_map.entries[i].position;
        if (position == kOvAlarmNoPosition) continue;
        if (position >= s_table.count || (mapped_positions & (1u << position))) {
            // The map entry stays in the list and keeps its app id; only its link to an alarm is
            // cut.
            position = kOvAlarmNoPosition;
            changed = true;
            continue;
        }
        mapped_positions |= 1u << position;
    }
    return changed;
}

// Returns true when the RAM table differs from what was loaded and needs saving. Deletions made
// here also reach the registered listeners.
bool Ov_UserAlarms_Validate() {
    const char *func = "Ov_UserAlarms_Validate";
    bool list_altered = false;
    if (s_table.magic != kOvAlarmMagic || s_table.version != kOvAlarmVersion) {
        OV_LOGE("%s: Config doesn't match so we have to wipe all alarms!", func);
        prv_purge(func);
        list_altered = true;
    } else {
        if (prv_validate_positions(func)) list_altered = true;
        uint32_t now = Ov_Vos_TimeGetUtc(nullptr);
        // The index advances only when an entry is kept, since a deletion moves the next entry
        // into the same place.
        for (uint32_t i = 0; i < s_table.count;) {
            OvAlarmEntry &entry = s_table.entries[i];
            if (Ov_Alarms_EntryRepeats(&entry) && !(entry.day_flags & kOvAlarmDayMask)) {
                Ov_DebugLog_Log(kov_log_warning,
                                "%s: Deleting alarm in index %d as days bits are invalid!.", func,
                                (int)i);
                ASSERT_Log(kOvAlarmAssertType, OV_HERE(), __FILE__, __LINE__, func, "false");
                Ov_UserAlarms_DeleteAt(i, now);
                list_altered = true;
                continue;
            }
            // The search measures an enabled time-of-day alarm from its creation time, so a
            // missing one starts from now.
            if (entry.unix_time == 0 && entry.creation_ts == 0) {
                entry.creation_ts = now;
                list_altered = true;
            }
            i++;
        }
        bool bad_one_time = false;
        for (uint32_t i = 0; i < s_table.count; i++) {
            const OvAlarmEntry &entry = s_table.entries[i];
            if (!Ov_Alarms_EntryRepeats(&entry) && entry.day_flags > 1) bad_one_time = true;
        }
        // One non-repeating entry with flags above 1 resets the flags of all non-repeating
        // entries, including those that hold 1.
        if (bad_one_time) {
            for (uint32_t i = 0; i < s_table.count; i++) {
                if (!Ov_Alarms_EntryRepeats(&s_table.entries[i])) s_table.entries[i].day_flags = 0;
            }
            list_altered = true;
        }
    }
    if (list_altered)
        ASSERT_Log(kOvAlarmAssertType, OV_HERE(), __FILE__, __LINE__, func,
                   "list_altered == false");
    return list_altered;
}

eOvStatus Ov_UserAlarms_Save() {
    // The two records are written independently: a failed table write does not stop the map write.
    // If both fail, the map's status is the one returned.
    eOvStatus result = kov_ok;
    // Only the entries in use are written. The length is rounded up to even as the store requires:
    // 49 becomes 50, and 50 stays 50.
    uint32_t table_length =
        (kOvAlarmTableHeaderSize + sizeof(OvAlarmEntry) * s_table.count + 1) & ~1u;
    uint32_t res = Ov_Kv_Write(s_store, kOvAlarmTableKey, table_length, &s_table);
    if (res != kov_ok) {
        ASSERT_Log(kOvAlarmAssertType, OV_HERE(), __FILE__, __LINE__, "Ov_UserAlarms_Save",
                   "res == kov_ok");
        result = (eOvStatus)res;
    }
    uint32_t map_length = kAppMapHeaderSize + kAppMapEntrySize * s_map.count;
    res = Ov_Kv_Write(s_store, kOvAlarmAppMapKey, map_length, &s_map);
    if (res != kov_ok) {
        ASSERT_Log(kOvAlarmAssertType, OV_HERE(), __FILE__, __LINE__, "Ov_UserAlarms_Save",
                   "res == kov_ok");
        result = (eOvStatus)res;
    }
    return result;
}

uint32_t Ov_UserAlarms_GetCount() {
    return s_table.count;
}

// Returns a pointer into the live table. Ov_UserAlarms_DeleteAt moves entries down, after which
// the same pointer may show a different alarm. Changes made through it raise no revision and
// notify nobody.
OvAlarmEntry *Ov_UserAlarms_GetAt(uint32_t position) {
    return position < s_table.count ? &s_table.entries[position] : nullptr;
}

// The low word identifies the alarm and the high word is its revision. An unknown alarm sets
// *alarm_id to 0, while a stale revision returns null but leaves the id alone, so the caller can
// tell "gone" from "changed".
OvAlarmEntry *Ov_UserAlarms_FindById(uint64_t *alarm_id, bool check_revision) {
    uint32_t low = (uint32_t)*alarm_id;
    uint32_t high = (uint32_t)(*alarm_id >> 32);
    if (low != 0) {
        for (uint32_t i = 0; i < s_table.count; i++) {
            OvAlarmEntry &entry = s_table.entries[i];
            if (entry.idlo != low) continue;
            if (check_revision && entry.idhi != high) return nullptr;
            return &entry;
        }
    }
    *alarm_id = 0;
    return nullptr;
}

// Adds to RAM only; saving is up to the caller. The refusals come before the id is taken, so a
// refused alarm uses none up.
eOvStatus Ov_UserAlarms_SetNew(const OvAlarmEntry *entry, uint32_t time) {
    if (s_table.count >= kOvAlarmMaxEntries) return kov_invalid_param;
    if (entry->day_flags == kOvAlarmRepeat) {
        ASSERT_Log(kOvAlarmAssertType, OV_HERE(), __FILE__, __LINE__, "Ov_UserAlarms_SetNew",
                   "day_flags != 0x80");
        return kov_fail;
    }
    OvAlarmEntry added = *entry;
    // For a fixed time the time of day is derived from it, so the two agree whatever the caller
    // put in.
    if (added.unix_time != 0)
        prv_set_time_of_day(&added, Ov_UserAlarms_SecondsOfDay(added.unix_time));
    added.alert_state = 0;
    added.snz_auto = 0;
    added.snz_count = 0;
    added.token_length = 0;
    added.message_length = 0;
    added.is_smart_wake = 0;
    added.slot = kOvAlarmNoSlot;
    added.creation_ts = time;
    added.index = s_table.count;
    added.idhi = 1;
    added.idlo = prv_take_id();
    s_table.entries[s_table.count++] = added;

    // The calling process becomes the owner, which Ov_UserAlarms_Clean later checks against the
    // installed apps.
    uint32_t app = Ov_Vos_ProcessGetCurrentId();
    bool mapped = false;
    for (uint32_t i = 0; i < s_map.count; i++) {
        if (s_map.entries[i].position == added.index) {
            s_map.entries[i].app_id = app;
            mapped = true;
        }
    }
    // With a full map the alarm is still added, only without an owner.
    if (!mapped && s_map.count < kOvAlarmMaxEntries) {
        s_map.entries[s_map.count] = {added.index, {0, 0, 0}, app};
        s_map.count++;
    }
    uint64_t id = Ov_UserAlarms_IdOf(&added);
    prv_notify(time, kOvAlarmListAdded, &id);
    return kov_ok;
}

eOvStatus Ov_UserAlarms_SetAlarm(uint32_t position, const OvAlarmEntry *entry, uint32_t time) {
    if (position >= s_table.count || entry->day_flags == kOvAlarmRepeat) return kov_fail;
    OvAlarmEntry &stored = s_table.entries[position];
    // Apart from the id, the caller's entry replaces the stored one whole, including its slot,
    // index and text lengths. It should therefore start as a copy of the stored entry, not as a
    // blank one.
    OvAlarmEntry updated = *entry;
    if (updated.unix_time != 0 && updated.snz_count == 0)
        prv_set_time_of_day(&updated, Ov_UserAlarms_SecondsOfDay(updated.unix_time));
    // The id is copied before the comparison so that it cannot count as a difference. An unchanged
    // entry returns kov_ok with no new revision and no notice.
    updated.idlo = stored.idlo;
    updated.idhi = stored.idhi;
    if (memcmp(&updated, &stored, sizeof updated) == 0) return kov_ok;
    // Listeners get the id from before the change, since that is the one they may have on record.
    uint64_t previous = Ov_UserAlarms_IdOf(&stored);
    updated.idhi = stored.idhi + 1;
    if (!Ov_Alarms_EntryEnabled(&stored) && Ov_Alarms_EntryEnabled(&updated)) {
        updated.creation_ts = time;
        updated.is_smart_wake = 0;
    }
    stored = updated;
    prv_notify(time, kOvAlarmListChanged, &previous);
    return kov_ok;
}

eOvStatus Ov_UserAlarms_SetEnabledAt(uint32_t position, bool enabled, uint32_t time) {
    if (position >= s_table.count) return kov_fail;
    OvAlarmEntry &entry = s_table.entries[position];
    // Asking for the state the alarm already has returns kov_fail, not kov_ok.
    if (Ov_Alarms_EntryEnabled(&entry) == enabled) return kov_fail;
    uint64_t previous = Ov_UserAlarms_IdOf(&entry);
    entry.time_enabled = (entry.time_enabled & ~1u) | (enabled ? 1u : 0u);
    entry.idhi++;
    if (enabled) {
        // Restarts the search base: a 07:00 alarm switched on at 20:00 is next due the following
        // morning.
        entry.creation_ts = time;
        entry.is_smart_wake = 0;
    }
    prv_notify(time, kOvAlarmListChanged, &previous);
    return kov_ok;
}

eOvStatus Ov_UserAlarms_DeleteAt(uint32_t position, uint32_t time) {
    if (position >= s_table.count) return kov_fail;
    OvAlarmEntry *entry = &s_table.entries[position];
    // The slot and the id must be dealt with before the shift below, after which this pointer
    // shows the next alarm.
    prv_free_slot(entry);
    uint64_t id = Ov_UserAlarms_IdOf(entry);
    for (uint32_t i = position; i + 1 < s_table.count; i++) {
        s_table.entries[i] = s_table.entries[i + 1];
        s_table.entries[i].index = (uint8_t)i;
    }
    s_table.count--;
    memset(&s_table.entries[s_table.count], 0, sizeof(OvAlarmEntry));
    // Links to the deleted position go first, and only then are higher positions lowered. In the
    // other order the next alarm's link would drop to this position and be removed too. Deleting 2
    // turns links 1, 2, 3 into 1, 2.
    for (uint32_t i = 0; i < s_map.count;) {
        if (s_map.entries[i].position == position) {
            prv_map_remove_at(i);
            continue;
        }
        i++;
    }
    for (uint32_t i = 0; i < s_map.count; i++) {
        OvAlarmAppMapEntry &mapped = s_map.entries[i];
        if (mapped.position == kOvAlarmNoPosition || mapped.position <= position) continue;
        mapped.position--;
    }
    prv_notify(time, kOvAlarmListDeleted, &id);
    return kov_ok;
}

eOvStatus Ov_UserAlarms_SetMsgAndToken(uint32_t position, const void *message,
                                       uint16_t message_length, const void *token,
                                       uint16_t token_length) {
    const char *func = "Ov_UserAlarms_SetMsgAndToken";
    if (position >= s_table.count) return kov_fail;
    OvAlarmEntry &entry = s_table.entries[position];
    // A slot is taken on the first text and then kept, so later texts overwrite the same two keys.
    if (entry.slot >= kOvAlarmSlotCount) {
        uint32_t slot = 0;
        while (slot < kOvAlarmSlotCount && (s_table.slot_bitmap & (1u << slot))) slot++;
        if (slot == kOvAlarmSlotCount) {
            OV_LOGE("%s: Could not find key", func);
            return kov_no_mem;
        }
        s_table.slot_bitmap |= 1u << slot;
        entry.slot = (uint8_t)slot;
    }
    if (entry.alert_type < kOvAlarmTypeAlert || entry.alert_type > kOvAlarmTypeTimer) {
        OV_LOGE("%s: Not an alert", func);
        return kov_fail;
    }
    // A null or empty text leaves the stored one unchanged. Each text written raises the revision,
    // so setting both raises it by two, and a full id taken earlier no longer matches. If the
    // message fails, the new token stays.
    if (token && token_length > 0) {
        if (prv_write_text((uint16_t)(kOvAlarmTokenKey + entry.slot), token, token_length) !=
            kov_ok) {
            OV_LOGE("%s: KV store write for Alert Token failed", func);
            return kov_no_mem;
        }
        entry.token_length = token_length;
        entry.idhi++;
    }
    if (message && message_length > 0) {
        if (prv_write_text((uint16_t)(kOvAlarmMessageKey + entry.slot), message, message_length) !=
            kov_ok) {
            OV_LOGE("%s: KV store write for Alert Message failed", func);
            return kov_no_mem;
        }
        entry.message_length = message_length;
        entry.idhi++;
    }
    return kov_ok;
}

eOvStatus Ov_UserAlarms_GetToken(uint32_t position, uint16_t buffer_size, void *buffer,
                                 uint16_t *out_length) {
    return prv_get_text(position, kOvAlarmTokenKey, true, buffer_size, buffer, out_length);
}

eOvStatus Ov_UserAlarms_GetMessage(uint32_t position, uint16_t buffer_size, void *buffer,
                                   uint16_t *out_length) {
    return prv_get_text(position, kOvAlarmMessageKey, false, buffer_size, buffer, out_length);
}

// Removes alarms whose owner is no longer installed. Alarms without a map entry are not examined.
// Changes stay in RAM until saved.
eOvStatus Ov_UserAlarms_Clean() {
    const char *func = "Ov_UserAlarms_Clean";
    tOvUtilBits128 installed;
    eOvStatus status = Ovsys_Appmgr_GetInstalledApps(&installed);
    if (status != kov_ok) return status;
    uint32_t now = Ov_Vos_TimeGetUtc(nullptr);
    for (uint32_t i = 0; i < s_map.count;) {
        // A copy, because removing an entry moves others into its place.
        const OvAlarmAppMapEntry mapped = s_map.entries[i];
        uint32_t app = mapped.app_id;
        // The installed set holds 128 ids, so the range is tested before the bit.
        if (Ov_AppId_IsSystem(app) || (app < 128 && OvUtil_Bits128_Test(&installed, app))) {
            i++;
            continue;
        }
        // With no usable app or no linked alarm, only the map entry is dropped; an alarm it may
        // point to stays.
        if (app == kOvAppIdNone || app < 1 || app > kOvAppIdNone ||
            mapped.position >= s_table.count) {
            ASSERT_Log(kOvAlarmAssertType, OV_HERE(), __FILE__, __LINE__, func, "false");
            prv_map_remove_at(i);
            continue;
        }
        Ov_DebugLog_Log(kov_log_warning, "%s: Deleting alarm in index %d as app_id %d is invalid!.",
                        func, (int)mapped.position, (int)app);
        ASSERT_Log(kOvAlarmAssertType, OV_HERE(), __FILE__, __LINE__, func, "false");
        Ov_UserAlarms_DeleteAt(mapped.position, now);
        // The deletion removed this map entry; the next one moved into its place.
    }
    return kov_ok;
}

void Ov_UserAlarms_Clear(uint32_t time) {
    // Runs before the entries are wiped, because the slot numbers are needed to delete the stored
    // texts. The id counter is left alone, so new alarms do not reuse the ids of cleared ones.
    for (uint32_t i = 0; i < s_table.count; i++) prv_free_slot(&s_table.entries[i]);
    memset(s_table.entries, 0, sizeof s_table.entries);
    s_table.count = 0;
    prv_clear_map();
    prv_notify(time, kOvAlarmListDeleted, nullptr);
}

eOvStatus Ov_UserAlarms_ImportTable(const OvAlarmTable *table, uint32_t time) {
    if (!table) return kov_fail;
    // Only the count is checked. Ids, slots and the header are taken over as given, and the app
    // map stays as it was.
    if (table->count > kOvAlarmMaxEntries) return kov_invalid_param;
    memcpy(&s_table, table, sizeof s_table);
    prv_notify(time, kOvAlarmListChanged, nullptr);
    return kov_ok;
}

// Returns kov_no_mem when nothing is due. Alarms due at the same second are reported together:
// positions 0 and 3 give the mask 1 + 8 = 9. The mask refers to positions and holds only until the
// table changes.
eOvStatus Ov_UserAlarms_FindNext(uint32_t from, uint32_t limit, OvAlarmNext *out_result,
                                 bool include_disabled) {
    bool found = false;
    uint32_t best = 0;
    uint32_t mask = 0;
    for (uint32_t i = 0; i < s_table.count; i++) {
        uint32_t expiry = 0;
        if (!prv_next_expiry(&s_table.entries[i], from, limit, include_disabled, &expiry)) continue;
        if (!found || expiry - from < best - from) {
            found = true;
            best = expiry;
            // An earlier expiry starts a new mask and drops the alarms collected for the later
            // one.
            mask = 1u << i;
        } else if (expiry == best) {
            mask |= 1u << i;
        }
    }
    if (!found) return kov_no_mem;
    if (out_result) {
        int64_t weekday = 0;
        prv_local_midnight(best, &weekday);
        *out_result = {best, Ov_UserAlarms_SecondsOfDay(best), (uint32_t)weekday, mask};
    }
    return kov_ok;
}

bool Ov_UserAlarms_NextExpiryOf(const OvAlarmEntry *entry, uint32_t from, uint32_t limit,
                                bool include_disabled, uint32_t *out_expiry) {
    uint32_t expiry = 0;
    if (!prv_next_expiry(entry, from, limit, include_disabled, &expiry)) return false;
    if (out_expiry) *out_expiry = expiry;
    return true;
}

// Works from the time of day and day bits alone, ignoring the enabled bit, the fixed time and the
// creation time. A time equal to from counts, unlike in the next-expiry search.
uint32_t Ov_UserAlarms_NextOccurrence(const OvAlarmEntry *entry, uint32_t from) {
    int64_t weekday = 0;
    int64_t today = prv_local_midnight(from, &weekday);
    int64_t f = today + prv_time_of_day(entry);
    if (f < (int64_t)from) {
        f += kDay;
        weekday = (weekday + 1) % 7;
    }
    if (Ov_Alarms_EntryRepeats(entry) && (entry->day_flags & kOvAlarmDayMask)) {
        // On a Wednesday after the alarm time, f is already Thursday; with only Monday set, four
        // more steps reach it. Seven tries cover every weekday, and the mask test above ensures
        // that one matches.
        for (int step = 0; step < 7; step++) {
            // Weekday from Sunday to the day bit from Monday.
            uint32_t bit = (uint32_t)((weekday + 6) % 7);
            if (entry->day_flags & (1u << bit)) break;
            f += kDay;
            weekday = (weekday + 1) % 7;
        }
    }
    return (uint32_t)f;
}

uint32_t Ov_UserAlarms_SecondsOfDay(uint32_t utc) {
    // With an offset of 3600, time 1000000 gives 1000000 - 946800 = 53200, which is 14:46:40.
    return (uint32_t)((int64_t)utc - prv_local_midnight(utc, nullptr));
}

uint32_t Ov_UserAlarms_GetProcessedUpTo() {
    return s_table.processed_up_to;
}

void Ov_UserAlarms_SetProcessedUpTo(uint32_t time) {
    s_table.processed_up_to = time;
    for (uint32_t i = 0; i < s_table.count; i++) {
        // Creation times later than the new mark are pulled back to it. Otherwise, after a step
        // back in time, an alarm would stay silent until its old creation time had passed again.
        if (s_table.entries[i].creation_ts > time) s_table.entries[i].creation_ts = time;
    }
}

// Moves the mark alone and leaves the creation times as they are.
void Ov_UserAlarms_MarkProcessedUpTo(uint32_t time) {
    s_table.processed_up_to = time;
}

bool Ov_UserAlarms_AnyEnabled() {
    for (uint32_t i = 0; i < s_table.count; i++) {
        const OvAlarmEntry &entry = s_table.entries[i];
        // A repeating alarm with no days selected does not count, since it has no day to come due.
        if (Ov_Alarms_EntryEnabled(&entry) && entry.day_flags != kOvAlarmRepeat) return true;
    }
    return false;
}

eOvStatus Ov_UserAlarms_RegisterListCallback(tOvAlarmListCallback callback) {
    // The whole array is searched for the same callback before a free place is used, so
    // registering twice does not cause double notices.
    for (tOvAlarmListCallback &slot : s_callbacks) {
        if (slot == callback) return kov_ok;
    }
    for (tOvAlarmListCallback &slot : s_callbacks) {
        if (!slot) {
            slot = callback;
            return kov_ok;
        }
    }
    return kov_no_mem;
}

eOvStatus Ov_UserAlarms_UnregisterListCallback(tOvAlarmListCallback callback) {
    for (tOvAlarmListCallback &slot : s_callbacks) {
        if (slot == callback) {
            slot = nullptr;
            return kov_ok;
        }
    }
    return kov_no_mem;
}

const char *Ov_UserAlarms_TypeName(uint32_t type) {
    // The limit follows the size of the list. The order of the names is the numbering of the
    // types, so a new name must go at its type's number.
    return type < sizeof kTypeNames / sizeof kTypeNames[0] ? kTypeNames[type] : "?";
}

// Day 0 is Monday; a weekday counted from Sunday must be converted first with (weekday + 6) % 7.
const char *Ov_UserAlarms_DayName(uint32_t day) {
    return day < 7 ? kDayNames[day] : "?";
}

// This is the live table, not a snapshot: its contents change with later calls, so hold the lock
// while reading it.
const OvAlarmTable *Ov_UserAlarms_GetTable() {
    return &s_table;
}

const OvAlarmAppMap *Ov_UserAlarms_GetAppMap() {
    return &s_map;
}
