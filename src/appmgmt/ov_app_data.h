// App data objects: byte containers handed to apps through the "AppDta" handle table.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Frees the bytes of a memory-backed object when its handle is deleted.
typedef void (*tOvAppDataFree)(void *bytes);

// The size of an object: element count times element size.
struct sOvAppDataSize {
    uint32_t count;
    uint32_t element_size;
};

eOvStatus Ov_AppData_Init();
// A memory-backed object that owns the bytes and frees them with the callback when deleted;
// the new handle, or a negative status.
int32_t Ov_AppData_NewFromMemory(void *bytes, uint32_t length, uint32_t owner_app_id,
                                 tOvAppDataFree free_bytes);
// Deletes the handle and frees the object's bytes; 7 for an invalid handle.
eOvStatus Ov_AppData_Delete(int32_t handle);
// 0 and the size; 7 for an invalid handle.
eOvStatus Ov_AppData_GetSize(int32_t handle, sOvAppDataSize *out_size);
// Copies bytes from the offset on; 0 and the count, 7 for an invalid handle.
eOvStatus Ov_AppData_Read(int32_t handle, uint32_t offset, void *buffer, uint32_t size,
                          uint32_t *out_count);
