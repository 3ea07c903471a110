// App data objects: read-only blobs (a received file or a block of memory) handed to apps
// through the "AppDta" handle table.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Frees the bytes of a memory-backed object when its handle is deleted.
typedef void (*tOvAppDataFree)(void *bytes);
// Told when a file-backed object closes, with the object's path.
typedef eOvStatus (*tOvAppDataFileClosed)(const char *path);

// The size of an object: element count times element size.
struct sOvAppDataSize {
    uint32_t count;
    uint32_t element_size;
};

constexpr uint8_t kOvAppDataHandleType = 18;
constexpr uint32_t kOvAppDataObjects = 20;

struct OvAppDataObject;

// The operations of one kind of object; each answers 0 or 3.
struct OvAppDataOps {
    eOvStatus (*get_size)(OvAppDataObject *object, uint64_t *out_count, uint64_t *out_size);
    eOvStatus (*read)(OvAppDataObject *object, uint64_t offset, void *buffer, uint64_t length,
                      uint64_t *out_count);
    eOvStatus (*close)(OvAppDataObject *object);
    eOvStatus (*save_as)(OvAppDataObject *object, const char *path);
};

struct OvAppDataObject {
    const OvAppDataOps *ops;
    uintptr_t data[4]; // owned by the kind
    int32_t handle;    // 0 while free
    int32_t owner;
    uint8_t in_use;
};

// Creates the mutex "AppData Mutex" and, once, the handle table; failures are fatal. 0.
eOvStatus Ov_AppData_Init();
// Deletes every object's handle and the mutex.
void Ov_AppData_Deinit();
// An object of a kind with its four data words: 0 and *out_object; 1 for a missing argument;
// 2 when all 20 records are in use; the negated handle error otherwise.
eOvStatus Ov_AppData_New(const OvAppDataOps *ops, const uintptr_t data[4], int32_t owner,
                         OvAppDataObject **out_object);
// A file-backed object (a temporary file is removed when the object closes): the handle, -2
// when the path cannot be copied, or the negated status of Ov_AppData_New.
int32_t Ov_AppData_NewFromFile(const char *path, bool temporary, int32_t owner,
                               tOvAppDataFileClosed on_closed);
// A memory-backed object that owns the bytes and frees them with the callback when deleted;
// the new handle, or a negative status.
int32_t Ov_AppData_NewFromMemory(void *bytes, uint32_t length, uint32_t owner_app_id,
                                 tOvAppDataFree free_bytes);
// Deletes the handle and closes the object; 7 for a handle that does not name an object of the
// calling process.
eOvStatus Ov_AppData_Delete(int32_t handle);
// 0 and the size; 7 for an invalid handle.
eOvStatus Ov_AppData_GetSize(int32_t handle, sOvAppDataSize *out_size);
// Copies bytes from the offset on; 0 and the count, 7 for an invalid handle.
eOvStatus Ov_AppData_Read(int32_t handle, uint32_t offset, void *buffer, uint32_t size,
                          uint32_t *out_count);
// Stores the whole content under the path, then deletes the handle; 7 for an invalid handle,
// 3 when the content cannot be stored (an app may store only where it may write).
eOvStatus Ov_AppData_SaveAs(int32_t handle, const char *path);
bool Ov_AppData_IsValid(int32_t handle);
