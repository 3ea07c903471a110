// The switcher store: a 48-byte record of small counters and marks in the system store.
#include "sysapps/switcher_store.h"

#include <cstring>

#include "host/ov_kv.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

constexpr uint32_t kRecordSize = 48;
// Shown at most this often; a larger count is a leftover and starts again.
constexpr uint8_t kVaIdleShownReset = 10;

struct sFieldSlot {
    uint32_t offset;
    uint32_t size; // 0: the id has no storage
};

// By field id; id 5 has no storage.
constexpr sFieldSlot kSlots[] = {
    {4, 6}, {10, 6}, {16, 1}, {20, 4}, {24, 1}, {0, 0}, {25, 1}, {28, 8}, {36, 1}, {37, 1}, {40, 8},
};

// Only the system app's thread touches the record.
uint8_t s_record[kRecordSize];
int32_t s_handle;

const sFieldSlot *prv_slot(uint32_t field, uint64_t length, const void *buffer) {
    if (!buffer || field >= sizeof kSlots / sizeof kSlots[0]) return nullptr;
    const sFieldSlot *slot = &kSlots[field];
    return slot->size != 0 && slot->size == length ? slot : nullptr;
}

void prv_write() {
    OV_ASSERT_FATAL(Ov_Kv_Write(s_handle, kSwitcherStoreKey, kRecordSize, s_record) == kov_ok);
}

uint32_t prv_version() {
    uint32_t version;
    memcpy(&version, s_record, sizeof version);
    return version;
}

} // namespace

eOvStatus SwitcherStore_OnCreate(AppCommon *) {
    int32_t handle = 0;
    OV_ASSERT_FATAL(Ov_Kv_Open(kSwitcherStoreKvStore, &handle) == kov_ok && handle > 0);
    s_handle = handle;
    memset(s_record, 0, sizeof s_record);
    uint16_t length = 0;
    uint32_t status = Ov_Kv_Read(s_handle, kSwitcherStoreKey, kRecordSize, &length, s_record);
    if (prv_version() != kSwitcherStoreVersion) {
        // A record that was there and is not of this layout (or cannot be read) is lost with
        // its counters and marks; a store that never held one starts quietly.
        if (status != kov_kv_key_not_found) {
            OV_LOGW("System store %d: the switcher's record (key %u) is damaged or of another "
                    "layout (status %u, version %u); its counters and marks start again",
                    (int)kSwitcherStoreKvStore, (unsigned)kSwitcherStoreKey, (unsigned)status,
                    (unsigned)prv_version());
        }
        Ov_DebugLog_Log(10, "%s: KV version %d but %d expected. Migrating.",
                        "SwitcherStore_OnCreate", (int)prv_version(), (int)kSwitcherStoreVersion);
        memset(s_record, 0, sizeof s_record);
        uint32_t version = kSwitcherStoreVersion;
        memcpy(s_record, &version, sizeof version);
        prv_write();
    }
    uint8_t &shown = s_record[kSlots[kSwitcherStoreVaIdleShown].offset];
    if (shown > kVaIdleShownReset) shown = 0;
    return kov_ok;
}

eOvStatus SwitcherStore_Get(uint32_t field, void *buffer, uint64_t length) {
    if (s_handle <= 0) return kov_fail;
    const sFieldSlot *slot = prv_slot(field, length, buffer);
    if (!slot) return kov_invalid_param;
    memcpy(buffer, s_record + slot->offset, slot->size);
    return kov_ok;
}

eOvStatus SwitcherStore_Set(uint32_t field, const void *buffer, uint64_t length) {
    if (s_handle <= 0) return kov_fail;
    const sFieldSlot *slot = prv_slot(field, length, buffer);
    if (!slot) return kov_invalid_param;
    if (memcmp(s_record + slot->offset, buffer, slot->size) == 0) return kov_ok;
    memcpy(s_record + slot->offset, buffer, slot->size);
    prv_write();
    return kov_ok;
}

eOvStatus SwitcherStore_OnDestroy(AppCommon *) {
    if (s_handle > 0) OV_ASSERT_FATAL(Ov_Kv_Close(s_handle) == kov_ok);
    s_handle = 0;
    memset(s_record, 0, sizeof(uint32_t));
    return kov_ok;
}
