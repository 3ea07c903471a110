// Key-value stores: numbered stores of records by u16 key, one host file of fixed slots each.
#include "host/ov_kv.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/stat.h>

#include "vfs/ov_vfs_sim.h"
#include "vos/ov_assert.h"
#include "vos/ov_handle.h"
#include "vos/ov_vos_cond.h"
#include "vos/ov_vos_thread.h"

namespace {

constexpr int32_t kKvSlots = 128;
constexpr uint16_t kKvQuotaApp = 128;
constexpr uint16_t kKvQuotaSystem = 128;
constexpr uint8_t kKvResourceType = 0;
constexpr const char *kKvPathFormat = "/mnt/sysassets/lattix_em_kv_%d.bin";

sOvHandleSlot s_slots[kKvSlots];
sOvHandleTable s_table;

// The open record of each store id. Lock order: this lock, then the handle table's lock; the
// release runs after the table's lock is dropped.
std::mutex s_open_lock;
std::map<OvKvStoreId, OvKvStore *> s_open_stores;

// Caller holds s_open_lock.
uint32_t prv_close_record(OvKvStore *store) {
    s_open_stores.erase(store->id);
    uint32_t status = fclose(store->stream) == 0 ? (uint32_t)kov_ok : (uint32_t)kov_fail;
    Ov_Vos_MutexDelete(&store->mutex);
    free(store);
    return status;
}

uint32_t prv_release(void *resource) {
    OvKvStore *store = (OvKvStore *)resource;
    std::lock_guard<std::mutex> guard(s_open_lock);
    if (--store->open_count > 0) return kov_ok;
    return prv_close_record(store);
}

// Caller holds s_open_lock.
OvKvStore *prv_open_record(OvKvStoreId store_id) {
    auto found = s_open_stores.find(store_id);
    if (found != s_open_stores.end()) return found->second;
    char path[64];
    snprintf(path, sizeof path, kKvPathFormat, (int)store_id);
    struct stat st;
    if (Ov_Vfs_Stat(path, &st) != 0) {
        FILE *created = Ov_Vfs_Fopen(path, "wb");
        if (!created || fclose(created) != 0) return nullptr;
    }
    FILE *stream = Ov_Vfs_Fopen(path, "rb+");
    if (!stream) return nullptr;
    OvKvStore *store = (OvKvStore *)calloc(1, sizeof *store);
    OV_ASSERT_FATAL(store != nullptr);
    store->stream = stream;
    store->id = store_id;
    Ov_Vos_MutexCreate(&store->mutex, "KVMtx");
    s_open_stores[store_id] = store;
    return store;
}

OvKvStore *prv_resolve(int32_t handle) {
    return (OvKvStore *)Ov_Handle_GetResource(&s_table, handle, Ov_Vos_ProcessGetCurrentId(),
                                              kKvResourceType);
}

bool prv_seek_slot(FILE *stream, uint16_t key) {
    return fseek(stream, (long)key * kOvKvSlotSize, SEEK_SET) == 0;
}

} // namespace

void Ov_Kv_Init() {
    OV_ASSERT_FATAL(Ov_Handle_Init(&s_table, s_slots, kKvSlots, kKvQuotaApp, kKvQuotaSystem, 0,
                                   "Kv") == kov_ok);
}

uint32_t Ov_Kv_Open(OvKvStoreId store_id, int32_t *out_handle) {
    if (!out_handle) return kov_invalid_param;
    *out_handle = 0;
    uint32_t pid = Ov_Vos_ProcessGetCurrentId();
    // An app's stores carry its own id; the system's stores and other apps' are not for it.
    if (!Ov_AppId_IsSystem(pid) && store_id != (OvKvStoreId)pid) return kov_not_permitted;
    std::lock_guard<std::mutex> guard(s_open_lock);
    OvKvStore *store = prv_open_record(store_id);
    if (!store) return kov_fail;
    // Handles are private to the opener's process: an app cannot use a system handle, and
    // an app's handles go when the app ends.
    tOvHandle handle = Ov_Handle_Create(&s_table, store, pid, kKvResourceType, 0, prv_release);
    if (handle <= 0) {
        if (store->open_count == 0) prv_close_record(store);
        return kov_fail;
    }
    store->open_count++;
    *out_handle = handle;
    return kov_ok;
}

uint32_t Ov_Kv_Close(int32_t handle) {
    return Ov_Handle_Delete(&s_table, handle, Ov_Vos_ProcessGetCurrentId());
}

uint32_t Ov_Kv_Read(int32_t handle, uint16_t key, uint16_t buffer_length, uint16_t *out_length,
                    void *buffer) {
    return Ov_Kv_ReadAtOffset(handle, key, 0, buffer_length, out_length, buffer);
}

uint32_t Ov_Kv_ReadAtOffset(int32_t handle, uint16_t key, uint16_t offset, uint16_t buffer_length,
                            uint16_t *out_length, void *buffer) {
    if (out_length) *out_length = 0;
    if (!buffer) return kov_invalid_param;
    OvKvStore *store = prv_resolve(handle);
    if (!store) return kov_invalid_param;
    Ov_Vos_MutexLock(&store->mutex, kOvVosWaitForever);
    uint32_t status = kov_ok;
    uint16_t stored = 0;
    if (!prv_seek_slot(store->stream, key)) {
        status = kov_fail;
    } else if (fread(&stored, sizeof stored, 1, store->stream) != 1 || stored == 0 ||
               stored == kOvKvLengthDeleted) {
        status = kov_kv_key_not_found;
    } else if (stored > kOvKvMaxRecordLength) {
        // Such a length reaches into the next slot: the slot is damaged.
        status = kov_fail;
    } else if (offset < stored) {
        uint16_t remaining = (uint16_t)(stored - offset);
        uint16_t want = remaining;
        if (buffer_length < remaining) {
            want = buffer_length;
            status = kov_kv_more_data_than_allocated;
        }
        if (fseek(store->stream, (long)(kOvKvSlotHeaderSize - sizeof stored) + offset, SEEK_CUR) !=
            0) {
            status = kov_fail;
        } else {
            size_t got = fread(buffer, 1, want, store->stream);
            if (out_length) *out_length = (uint16_t)got;
            if (got != want) status = kov_fail;
        }
    }
    Ov_Vos_MutexUnlock(&store->mutex);
    return status;
}

uint32_t Ov_Kv_Write(int32_t handle, uint16_t key, uint32_t length, const void *data) {
    // A zero length would only erase the slot, and a longer record than the slot holds would
    // overwrite the next key's slot: both are refused before anything is written.
    if ((length & 1) != 0 || length == 0 || length > kOvKvMaxRecordLength) return kov_kv_bad_length;
    if (!data) return kov_invalid_param;
    OvKvStore *store = prv_resolve(handle);
    if (!store) return kov_invalid_param;
    Ov_Vos_MutexLock(&store->mutex, kOvVosWaitForever);
    uint16_t stored = (uint16_t)length;
    bool ok = prv_seek_slot(store->stream, key) &&
              fwrite(&stored, sizeof stored, 1, store->stream) == 1 &&
              fseek(store->stream, (long)(kOvKvSlotHeaderSize - sizeof stored), SEEK_CUR) == 0 &&
              fwrite(data, 1, length, store->stream) == length;
    if (fflush(store->stream) != 0) ok = false;
    Ov_Vos_MutexUnlock(&store->mutex);
    return ok ? (uint32_t)kov_ok : (uint32_t)kov_fail;
}

uint32_t Ov_Kv_Delete(int32_t handle, uint16_t key) {
    OvKvStore *store = prv_resolve(handle);
    if (!store) return kov_invalid_param;
    Ov_Vos_MutexLock(&store->mutex, kOvVosWaitForever);
    uint16_t deleted = kOvKvLengthDeleted;
    bool ok = prv_seek_slot(store->stream, key) &&
              fwrite(&deleted, sizeof deleted, 1, store->stream) == 1;
    if (fflush(store->stream) != 0) ok = false;
    Ov_Vos_MutexUnlock(&store->mutex);
    return ok ? (uint32_t)kov_ok : (uint32_t)kov_fail;
}
