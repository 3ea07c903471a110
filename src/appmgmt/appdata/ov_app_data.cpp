// App data objects: read-only blobs (a received file or a block of memory) handed to apps
// through the "AppDta" handle table.
#include "appmgmt/appdata/ov_app_data.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "vfs/ov_vfs_sim.h"
#include "vfs/ovutil_filesystem_sim.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_handle.h"
#include "vos/ov_vos_cond.h"
#include "vos/ov_vos_mutex.h"
#include "vos/ov_vos_thread.h"

namespace {

// Both limits go to Ov_Handle_Init. The system limit equals kOvAppDataObjects, the size of the
// whole table, and the app limit is half of it.
constexpr uint16_t kQuotaApp = 10;
constexpr uint16_t kQuotaSystem = 20;

// Data words of the file-backed kind.
enum : uint32_t { kFilePath = 0, kFileTemporary = 1, kFileClosed = 2 };
// Data words of the memory-backed kind.
enum : uint32_t { kMemoryBlock = 0, kMemorySize = 1, kMemoryFree = 2 };

// Guards the object records and the calls through their ops. prv_lock creates it on demand, and
// Ov_AppData_Deinit deletes it.
sOvVosMutex s_lock;
bool s_lock_created = false;
sOvHandleSlot s_slots[kOvAppDataObjects];
sOvHandleTable s_table;
// Stays true after Ov_AppData_Deinit, which clears s_lock_created alone: a later prv_ensure_ready
// makes a new mutex but goes on with the same table.
bool s_table_ready = false;
// The handle table is given pointers into this array, so a record must stay at its address while
// its handle lives.
OvAppDataObject s_objects[kOvAppDataObjects];

// A separate guard is needed because s_lock cannot protect its own creation. It is not recursive,
// so it must not be held across a call that reaches prv_ensure_ready.
std::mutex s_init_guard;

// The start-up sets the module up; a service that hands out an object earlier (or a test that
// never ran the start-up) gets it set up on first use.
void prv_ensure_ready() {
    std::lock_guard<std::mutex> guard(s_init_guard);
    if (!s_lock_created) {
        if (Ov_Vos_MutexCreate(&s_lock, "AppData Mutex") != kov_ok)
            OV_Assert_Fatal(__FILE__, __LINE__, __func__, "AppData Mutex", 0);
        s_lock_created = true;
    }
    if (!s_table_ready) {
        if (Ov_Handle_Init(&s_table, s_slots, kOvAppDataObjects, kQuotaApp, kQuotaSystem, 0,
                           "AppDta") != kov_ok)
            OV_Assert_Fatal(__FILE__, __LINE__, __func__, "AppDta", 0);
        s_table_ready = true;
    }
}

void prv_lock() {
    prv_ensure_ready();
    if (Ov_Vos_MutexLock(&s_lock, kOvVosWaitForever) != kov_ok)
        OV_Assert_Fatal(__FILE__, __LINE__, __func__, "AppData Mutex", 0);
}

void prv_unlock() {
    if (Ov_Vos_MutexUnlock(&s_lock) != kov_ok)
        OV_Assert_Fatal(__FILE__, __LINE__, __func__, "AppData Mutex", 0);
}

// The object of the calling process that the handle names, or none.
OvAppDataObject *prv_object(int32_t handle) {
    // Callers hold the lock for as long as they use the returned pointer, because
    // prv_app_data_handle_deleted clears the record under that same lock.
    if (!s_table_ready) return nullptr;
    return (OvAppDataObject *)Ov_Handle_GetResource(&s_table, handle, Ov_Vos_ProcessGetCurrentId(),
                                                    kOvAppDataHandleType);
}

// An app may store content only where its own file access lets it write; system processes
// store anywhere.
bool prv_may_write(const char *path) {
    if (Ov_AppId_IsSystem(Ov_Vos_ProcessGetCurrentId())) return true;
    char host[kOvVfsPathSize];
    uint16_t access_class = kov_vfs_no_access;
    Ov_Vfs_MapPathWithOverlay(path, host, &access_class);
    // An empty host path counts as a refusal, whatever the access class says.
    return host[0] && Ov_Vfs_ClassAllows(access_class, kov_vfs_need_write);
}

// -- file-backed objects

eOvStatus prv_file_get_size(OvAppDataObject *object, uint64_t *out_count, uint64_t *out_size) {
    uint64_t size = 0;
    if (OvUtil_FileSystem_GetFileSize((const char *)object->data[kFilePath], &size) != 0)
        return kov_fail;
    *out_count = size;
    *out_size = 1;
    return kov_ok;
}

eOvStatus prv_file_read(OvAppDataObject *object, uint64_t offset, void *buffer, uint64_t length,
                        uint64_t *out_count) {
    *out_count = 0;
    FILE *file = Ov_Vfs_Fopen((const char *)object->data[kFilePath], "r");
    if (!file) return kov_fail;
    // Seeking past the end of a file succeeds, and fread then returns 0, so an offset beyond the
    // content gives kov_ok with a count of 0, as for memory objects.
    if (fseek(file, (long)offset, SEEK_SET) != 0) {
        fclose(file);
        return kov_fail;
    }
    *out_count = fread(buffer, 1, (size_t)length, file);
    fclose(file);
    return kov_ok;
}

// The order matters: a temporary file is removed before on_closed hears of it, and the path is
// freed after the callback returns. A callback that wants to keep the path must copy it.
eOvStatus prv_file_close(OvAppDataObject *object) {
    char *path = (char *)object->data[kFilePath];
    if (object->data[kFileTemporary]) Ov_Vfs_Remove(path);
    tOvAppDataFileClosed on_closed = (tOvAppDataFileClosed)object->data[kFileClosed];
    if (on_closed) on_closed(path);
    free(path);
    object->data[kFilePath] = 0;
    return kov_ok;
}

// The permission test has to come first, because the next step already deletes whatever stands at
// the target path. A temporary source is moved there; any other source is copied and stays where
// it is.
eOvStatus prv_file_save_as(OvAppDataObject *object, const char *path) {
    if (!prv_may_write(path)) return kov_fail;
    const char *source = (const char *)object->data[kFilePath];
    Ov_Vfs_Remove(path);
    if (object->data[kFileTemporary]) {
        if (Ov_Vfs_Rename(source, path) != 0) return kov_fail;
        // Moved away: closing the object must no longer remove anything.
        object->data[kFileTemporary] = 0;
        return kov_ok;
    }
    return (eOvStatus)Ov_Vfs_CopyFile(source, path);
}

const OvAppDataOps kFileOps = {prv_file_get_size, prv_file_read, prv_file_close, prv_file_save_as};

// -- memory-backed objects

eOvStatus prv_memory_get_size(OvAppDataObject *object, uint64_t *out_count, uint64_t *out_size) {
    *out_count = (uint64_t)object->data[kMemorySize];
    *out_size = 1;
    return kov_ok;
}

eOvStatus prv_memory_read(OvAppDataObject *object, uint64_t offset, void *buffer, uint64_t length,
                          uint64_t *out_count) {
    uint64_t size = (uint64_t)object->data[kMemorySize];
    uint64_t count = 0;
    // Testing the offset first keeps size - offset from wrapping around, as both are unsigned.
    // With 10 bytes stored, offset 8 and length 5 copy 2 bytes; offset 10 copies none and still
    // answers kov_ok.
    if (offset < size) {
        count = size - offset < length ? size - offset : length;
        memcpy(buffer, (const uint8_t *)object->data[kMemoryBlock] + offset, (size_t)count);
    }
    *out_count = count;
    return kov_ok;
}

eOvStatus prv_memory_close(OvAppDataObject *object) {
    tOvAppDataFree free_bytes = (tOvAppDataFree)object->data[kMemoryFree];
    // Without a callback the block is left alone, which suits memory that nobody has to free.
    if (free_bytes) free_bytes((void *)object->data[kMemoryBlock]);
    return kov_ok;
}

eOvStatus prv_memory_save_as(OvAppDataObject *object, const char *path) {
    FILE *file = Ov_Vfs_CheckedFopen(path, "wb");
    if (!file) return kov_fail;
    size_t size = (size_t)object->data[kMemorySize];
    bool ok = fwrite((const void *)object->data[kMemoryBlock], 1, size, file) == size;
    // Buffered bytes may reach the disk only at fclose, so a write error can first show up here.
    // The test must not be dropped even when fwrite reported the full size.
    if (fclose(file) != 0) ok = false;
    if (!ok) {
        // A file that holds only part of the content is worse than none.
        Ov_Vfs_Remove(path);
        return kov_fail;
    }
    return kov_ok;
}

const OvAppDataOps kMemoryOps = {prv_memory_get_size, prv_memory_read, prv_memory_close,
                                 prv_memory_save_as};

// Ov_Handle_Create gets this as the callback for a deleted handle. close must run before the
// memset, since it needs the data words; the memset then clears in_use, which gives the record
// back to Ov_AppData_New. The callbacks on_closed and free_bytes run with the lock held.
uint32_t prv_app_data_handle_deleted(void *resource) {
    OvAppDataObject *object = (OvAppDataObject *)resource;
    prv_lock();
    if (object->ops && object->ops->close) object->ops->close(object);
    memset(object, 0, sizeof *object);
    prv_unlock();
    return kov_ok;
}

} // namespace

eOvStatus Ov_AppData_Init() {
    prv_ensure_ready();
    return kov_ok;
}

void Ov_AppData_Deinit() {
    // s_table_ready is set last in prv_ensure_ready, so once it is true the mutex has been created
    // at least once too.
    if (!s_table_ready) return;
    // The handles go before the mutex because the deletion callback locks it. Each one is deleted
    // in the name of its owner, not of the calling process.
    for (OvAppDataObject &object : s_objects) {
        if (object.in_use && object.handle > 0)
            Ov_Handle_Delete(&s_table, object.handle, object.owner);
    }
    // Taken only after the loop: the deletion callback goes through prv_ensure_ready, which locks
    // this guard itself.
    std::lock_guard<std::mutex> guard(s_init_guard);
    if (s_lock_created) Ov_Vos_MutexDelete(&s_lock);
    s_lock_created = false;
}

eOvStatus Ov_AppData_New(const OvAppDataOps *ops, const uintptr_t data[4], int32_t owner,
                         OvAppDataObject **out_object) {
    eOvStatus status = kov_ok;
    if (out_object) *out_object = nullptr;
    if (!ops || !data || !out_object) {
        status = kov_invalid_param;
    } else {
        prv_lock();
        OvAppDataObject *object = nullptr;
        // The first free record is taken. The lock is held from this search until the handle
        // exists, so two callers cannot pick the same record.
        for (OvAppDataObject &candidate : s_objects) {
            if (!candidate.in_use) {
                object = &candidate;
                break;
            }
        }
        if (!object) {
            status = kov_no_mem;
        } else {
            object->ops = ops;
            object->owner = owner;
            memcpy(object->data, data, sizeof object->data);
            object->in_use = 1;
            tOvHandle handle =
                Ov_Handle_Create(&s_table, object, (uint32_t)owner, kOvAppDataHandleType, 0,
                                 prv_app_data_handle_deleted);
            if (handle > 0) {
                object->handle = handle;
                *out_object = object;
            } else {
                // The record is wiped without calling close, so on failure whatever the data words
                // point to still belongs to the caller.
                memset(object, 0, sizeof *object);
                // A negative result is a negated status: -5 from the handle table becomes status 5
                // here.
                status = (eOvStatus)-handle;
            }
        }
        prv_unlock();
    }
    if (status != kov_ok) OV_LOGE("%s bad status: %u", "Ov_AppData_New", status);
    return status;
}

// The object keeps its own copy of the path, so the caller's string may go away after the call.
// Once the object exists, prv_file_close frees that copy.
int32_t Ov_AppData_NewFromFile(const char *path, bool temporary, int32_t owner,
                               tOvAppDataFileClosed on_closed) {
    if (!path) return -(int32_t)kov_invalid_param;
    size_t length = strlen(path);
    char *copy = (char *)malloc(length + 1);
    if (!copy) return -(int32_t)kov_no_mem;
    memcpy(copy, path, length + 1);
    // The words must stand in the order of the kFilePath, kFileTemporary and kFileClosed indexes.
    uintptr_t data[4] = {(uintptr_t)copy, temporary ? 1u : 0u, (uintptr_t)on_closed, 0};
    OvAppDataObject *object = nullptr;
    eOvStatus status = Ov_AppData_New(&kFileOps, data, owner, &object);
    if (status != kov_ok) {
        // Ov_AppData_New does not close an object it could not create, so the copy would leak
        // without this.
        free(copy);
        return -(int32_t)status;
    }
    return object->handle;
}

// Ownership of the bytes passes over only on success. When a negative status comes back,
// free_bytes has not been called and the caller still has to release them.
int32_t Ov_AppData_NewFromMemory(void *bytes, uint32_t length, uint32_t owner_app_id,
                                 tOvAppDataFree free_bytes) {
    uintptr_t data[4] = {(uintptr_t)bytes, length, (uintptr_t)free_bytes, 0};
    OvAppDataObject *object = nullptr;
    eOvStatus status = Ov_AppData_New(&kMemoryOps, data, (int32_t)owner_app_id, &object);
    if (status != kov_ok) return -(int32_t)status;
    return object->handle;
}

eOvStatus Ov_AppData_GetSize(int32_t handle, sOvAppDataSize *out_size) {
    if (!out_size) return kov_invalid_param;
    prv_lock();
    OvAppDataObject *object = prv_object(handle);
    eOvStatus status = kov_invalid_handle;
    if (object) {
        uint64_t count = 0, size = 0;
        status = object->ops->get_size(object, &count, &size);
        if (status == kov_ok) {
            // The public count has 32 bits, so larger sizes are capped: a file of 5 GiB is
            // reported as 4294967295 bytes.
            out_size->count = count > UINT32_MAX ? UINT32_MAX : (uint32_t)count;
            out_size->element_size = (uint32_t)size;
        }
    }
    prv_unlock();
    return status;
}

eOvStatus Ov_AppData_Read(int32_t handle, uint32_t offset, void *buffer, uint32_t size,
                          uint32_t *out_count) {
    if (out_count) *out_count = 0;
    prv_lock();
    OvAppDataObject *object = prv_object(handle);
    eOvStatus status = kov_invalid_handle;
    if (object) {
        uint64_t count = 0;
        // A null buffer is accepted when size is 0; the read then copies nothing. The count cannot
        // exceed size, so the narrowing below loses nothing.
        status = buffer || size == 0 ? object->ops->read(object, offset, buffer, size, &count)
                                     : kov_invalid_param;
        if (out_count) *out_count = (uint32_t)count;
    }
    prv_unlock();
    return status;
}

// The handle is used up only on success. After a failed save it stays valid, and the caller still
// has to delete it or try again.
eOvStatus Ov_AppData_SaveAs(int32_t handle, const char *path) {
    if (!path) return kov_invalid_param;
    prv_lock();
    OvAppDataObject *object = prv_object(handle);
    eOvStatus status = object ? object->ops->save_as(object, path) : kov_invalid_handle;
    prv_unlock();
    if (status != kov_ok) return status;
    return Ov_AppData_Delete(handle);
}

// The lock is released before Ov_Handle_Delete because the deletion callback takes it itself. The
// lookup beforehand turns an unknown or foreign handle into kov_invalid_handle.
eOvStatus Ov_AppData_Delete(int32_t handle) {
    prv_lock();
    bool found = prv_object(handle) != nullptr;
    prv_unlock();
    if (!found) return kov_invalid_handle;
    return Ov_Handle_Delete(&s_table, handle, Ov_Vos_ProcessGetCurrentId());
}

bool Ov_AppData_IsValid(int32_t handle) {
    prv_lock();
    bool valid = prv_object(handle) != nullptr;
    prv_unlock();
    return valid;
}
