// The switcher store: a 48-byte record of small counters and marks in the system store.
#pragma once

#include <cstdint>

#include "host/ov_kv.h"
#include "vos/ov_status.h"

struct AppCommon;

// Field ids of the record.
enum eSwitcherStoreField : uint32_t {
    kSwitcherStorePreviousFirmware = 0,     // three u16
    kSwitcherStoreCurrentFirmware = 1,      // three u16
    kSwitcherStoreVaIdleShown = 2,          // u8 count
    kSwitcherStoreVaIndicatorRecord = 3,    // u32 switchboard record id
    kSwitcherStoreUnused4 = 4,              // u8
    kSwitcherStoreAodOffHoursShown = 6,     // u8
    kSwitcherStoreSchedulerSetBy = 7,       // two u32
    kSwitcherStoreCriticalBatteryShown = 8, // u8
    kSwitcherStoreCriticalBatteryCount = 9, // u8
    kSwitcherStoreNcHintTime = 10,          // u64 ms
};

constexpr int32_t kSwitcherStoreKvStore = kOvKvSystemStore;
constexpr uint16_t kSwitcherStoreKey = 416;
constexpr uint32_t kSwitcherStoreVersion = 2;

// Opens the store and reads the record; a missing or older record is reset and written anew.
eOvStatus SwitcherStore_OnCreate(AppCommon *context);
// 0; 1 for a null buffer, an unknown id or a length other than the field's; 3 when not open.
eOvStatus SwitcherStore_Get(uint32_t field, void *buffer, uint64_t length);
// The same checks; writes the record only when the field changes.
eOvStatus SwitcherStore_Set(uint32_t field, const void *buffer, uint64_t length);
eOvStatus SwitcherStore_OnDestroy(AppCommon *context);
