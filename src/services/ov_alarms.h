// User alarms: the alarm table (alarms, alerts, reminders and alert timers) in RAM and in
// store 112, with its owning apps, alert tokens and messages, and the next-expiry search.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

constexpr uint32_t kOvAlarmMaxEntries = 17;
constexpr uint32_t kOvAlarmSlotCount = 20; // token and message slots
constexpr uint8_t kOvAlarmNoSlot = 255;
constexpr uint8_t kOvAlarmNoPosition = 255;
constexpr uint16_t kOvAlarmMagic = 0xAA00;
constexpr uint8_t kOvAlarmVersion = 5;

// Store 112 keys.
constexpr uint16_t kOvAlarmTableKey = 260;
constexpr uint16_t kOvAlarmAppMapKey = 1072;
constexpr uint16_t kOvAlarmTokenKey = 0x1000;   // + slot
constexpr uint16_t kOvAlarmMessageKey = 0x1014; // + slot

// Day flags: bits 0-6 Monday to Sunday, bit 7 repeating.
constexpr uint8_t kOvAlarmRepeat = 0x80;
constexpr uint8_t kOvAlarmDayMask = 0x7F;

// Types.
enum : uint32_t {
    kOvAlarmTypeClassic = 0,
    kOvAlarmTypeAlert = 1,
    kOvAlarmTypeReminder = 2,
    kOvAlarmTypeTimer = 3,
    kOvAlarmTypeMax = 4,       // listings: the first value past the types
    kOvAlarmTypeAllAlerts = 5, // filters: types 1 to 3
    kOvAlarmTypeAll = 6,       // filters: every type
};

// One entry, 39 bytes, little-endian (the console's field names in quotes).
struct __attribute__((packed)) OvAlarmEntry {
    uint32_t time_enabled; // bit 0 "enabled"; bits 1-31 "time": local seconds of the day
    uint16_t snooze_sec;
    uint8_t snooze_num; // maximum automatic snoozes; 0 = no snooze
    uint8_t day_flags;
    uint32_t unix_time; // absolute expiry, UTC seconds; 0 = a time-of-day alarm
    uint32_t idlo;      // never 0 for a table entry
    uint32_t idhi;      // the revision: grows on every change
    uint32_t alert_type;
    uint8_t alert_state; // 1 while ringing
    uint8_t index;       // position in the table
    uint8_t snz_auto;
    uint8_t snz_count;
    uint8_t slot; // token and message slot; 255 = none
    uint16_t token_length;
    uint16_t message_length;
    uint32_t creation_ts; // occurrences before it are not due
    uint8_t is_smart_wake;
    uint8_t smart_wake_mins; // 0 = no smart-wake window
};
static_assert(sizeof(OvAlarmEntry) == 39, "an alarm entry is 39 bytes");

inline bool Ov_Alarms_EntryEnabled(const OvAlarmEntry *entry) {
    return entry->time_enabled & 1;
}
inline bool Ov_Alarms_EntryRepeats(const OvAlarmEntry *entry) {
    return entry->day_flags & kOvAlarmRepeat;
}

// The table, store 112 key 260; stored cut after the last entry.
struct __attribute__((packed)) OvAlarmTable {
    uint32_t processed_up_to; // alarms due before it have been handled; 0 = none
    uint16_t magic;
    uint8_t version;
    uint8_t reserved;
    uint32_t slot_bitmap; // bit n: token and message slot n in use
    uint32_t next_id;     // low word of the next new alarm id
    uint8_t count;
    OvAlarmEntry entries[kOvAlarmMaxEntries];
};
static_assert(sizeof(OvAlarmTable) == 680, "the alarm table is 680 bytes");
constexpr uint32_t kOvAlarmTableHeaderSize = 17;

// Which app created each entry: store 112 key 1072, stored cut after the last entry.
struct __attribute__((packed)) OvAlarmAppMapEntry {
    uint8_t position; // 255 = none
    uint8_t reserved[3];
    uint32_t app_id;
};
struct __attribute__((packed)) OvAlarmAppMap {
    uint8_t reserved;
    uint8_t count;
    uint8_t reserved2[2];
    OvAlarmAppMapEntry entries[kOvAlarmMaxEntries];
};
static_assert(sizeof(OvAlarmAppMap) == 140, "the alarm app map is 140 bytes");

// The result of a next-expiry search.
struct OvAlarmNext {
    uint32_t expiry;         // UTC seconds
    uint32_t seconds_of_day; // local
    uint32_t day_index;      // 0 Sunday .. 6 Saturday
    uint32_t mask;           // bit n: the entry at position n expires then
};

// Called after every change of the table: kind 0 changed, 1 added, 2 deleted or cleared; the
// id is that of the entry before the change (none for a clear).
enum : uint32_t { kOvAlarmListChanged = 0, kOvAlarmListAdded = 1, kOvAlarmListDeleted = 2 };
typedef void (*tOvAlarmListCallback)(uint32_t time, uint32_t kind, const uint64_t *alarm_id);

inline uint64_t Ov_UserAlarms_IdOf(const OvAlarmEntry *entry) {
    return (uint64_t)entry->idlo | (uint64_t)entry->idhi << 32;
}

// Start-up: creates the lock, reads, validates (saving a changed table) and marks the table
// initialised.
void Ov_Alarms_Init();
void Ov_UserAlarms_Init();
bool Ov_UserAlarms_IsInitialised();
// The alarms lock ("Alarms Mutex", recursive); every operation below runs with it held.
void Ov_UserAlarms_Lock();
void Ov_UserAlarms_Unlock();

// Reads the stored table, migrating versions 4 and 1; an unreadable or invalid table is purged.
eOvStatus Ov_UserAlarms_Read();
// True when it changed the table (invalid entries removed, missing creation times set).
bool Ov_UserAlarms_Validate();
// Writes the table and the app map; the last failing write's status.
eOvStatus Ov_UserAlarms_Save();

uint32_t Ov_UserAlarms_GetCount();
// The entry at a position; null past the count.
OvAlarmEntry *Ov_UserAlarms_GetAt(uint32_t position);
// The entry whose id low word matches; with check_revision the high word must match too
// (null, id left as it is). When no low word matches the id becomes 0.
OvAlarmEntry *Ov_UserAlarms_FindById(uint64_t *alarm_id, bool check_revision);
// Appends a new entry (id, position, creation time set here). 0; 1 when the table is full; 3
// for a repeating entry without days.
eOvStatus Ov_UserAlarms_SetNew(const OvAlarmEntry *entry, uint32_t time);
// Replaces the entry at a position (its id kept, its revision raised unless nothing changed).
// 0; 3 for a bad position or a repeating entry without days.
eOvStatus Ov_UserAlarms_SetAlarm(uint32_t position, const OvAlarmEntry *entry, uint32_t time);
// 0; 3 for a bad position or when the entry is in that state already.
eOvStatus Ov_UserAlarms_SetEnabledAt(uint32_t position, bool enabled, uint32_t time);
// Removes the entry with its token and message; later entries move down. 0; 3 for a bad
// position.
eOvStatus Ov_UserAlarms_DeleteAt(uint32_t position, uint32_t time);
// Stores an alert's message and token in the entry's slot (taking a free one). 0; 2 when no
// slot is free or a write fails; 3 for a bad position or an entry that is not an alert.
eOvStatus Ov_UserAlarms_SetMsgAndToken(uint32_t position, const void *message,
                                       uint16_t message_length, const void *token,
                                       uint16_t token_length);
// With a buffer: the text, terminated, and its length counting the terminator (cut to the
// buffer); without one: the stored length, 770 when there is a text, 768 when none. 1 for a
// bad position; 768 and length 0 for an entry without a slot.
eOvStatus Ov_UserAlarms_GetToken(uint32_t position, uint16_t buffer_size, void *buffer,
                                 uint16_t *out_length);
eOvStatus Ov_UserAlarms_GetMessage(uint32_t position, uint16_t buffer_size, void *buffer,
                                   uint16_t *out_length);
// Removes the entries of apps that are no longer installed.
eOvStatus Ov_UserAlarms_Clean();
// Empties the table and the app map, freeing every token and message slot.
void Ov_UserAlarms_Clear(uint32_t time);
// Replaces the table. 0; 3 for none; 1 for a count above 17.
eOvStatus Ov_UserAlarms_ImportTable(const OvAlarmTable *table, uint32_t time);

// The earliest expiry after from (at or before the limit when one is given; then only entries
// with an absolute expiry count), with every entry that expires then. 0, or 2 when nothing is
// due.
eOvStatus Ov_UserAlarms_FindNext(uint32_t from, uint32_t limit, OvAlarmNext *out_result,
                                 bool include_disabled);
// The next expiry of one entry after from, by the rules of Ov_UserAlarms_FindNext; false when
// it does not qualify.
bool Ov_UserAlarms_NextExpiryOf(const OvAlarmEntry *entry, uint32_t from, uint32_t limit,
                                bool include_disabled, uint32_t *out_expiry);
// The entry's next local time of day at or after from (on one of its days when repeating).
uint32_t Ov_UserAlarms_NextOccurrence(const OvAlarmEntry *entry, uint32_t from);
// Local seconds of the day of a UTC time.
uint32_t Ov_UserAlarms_SecondsOfDay(uint32_t utc);
uint32_t Ov_UserAlarms_GetProcessedUpTo();
// Sets the processed-up-to time; creation times later than it become it.
void Ov_UserAlarms_SetProcessedUpTo(uint32_t time);
// Moves the processed-up-to time alone (for the walk over due alarms, which must not make the
// past occurrences of newer alarms due).
void Ov_UserAlarms_MarkProcessedUpTo(uint32_t time);
// True when an enabled entry has days other than repeating-without-days.
bool Ov_UserAlarms_AnyEnabled();
// 0, or 2 when both slots are taken.
eOvStatus Ov_UserAlarms_RegisterListCallback(tOvAlarmListCallback callback);
// 0, or 2 when it is not registered.
eOvStatus Ov_UserAlarms_UnregisterListCallback(tOvAlarmListCallback callback);

// Names for listings: types 0-6 and days 0 (Monday) to 6 (Sunday); "?" when out of range.
const char *Ov_UserAlarms_TypeName(uint32_t type);
const char *Ov_UserAlarms_DayName(uint32_t day);
// Lets tests and dumps read the RAM table and app map.
const OvAlarmTable *Ov_UserAlarms_GetTable();
const OvAlarmAppMap *Ov_UserAlarms_GetAppMap();
