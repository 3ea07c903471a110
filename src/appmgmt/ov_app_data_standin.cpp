// Stands in for the app data objects until app management is built: memory-backed objects only.
#include "appmgmt/ov_app_data.h"

#include <cstring>
#include <mutex>

namespace {

// Keeps up to 20 objects in a fixed table and reaches them through integer handles.
// Ov_AppData_NewFromMemory fills a free slot, GetSize and Read find it again through prv_find, and
// Delete empties it and then runs the object's free callback. One mutex, s_lock, guards the table;
// the prv_ helpers don't lock and expect it to be held.
constexpr int kSlots = 20;

struct sObject {
    void *bytes;
    uint32_t length;
    uint32_t owner;
    tOvAppDataFree free_bytes;
    uint32_t generation;
    bool in_use;
};

std::mutex s_lock;
sObject s_objects[kSlots];

// Handles carry the slot (plus one) in their low 9 bits and a generation above, so that a
// deleted handle is not taken for its slot's next object.
int32_t prv_handle_of(int slot) {
    // Slot 0 in generation 1 gives 512 | 1 = 513, and its next object gives 1025. The generation
    // keeps to 22 bits, so the result stays positive and cannot be mistaken for a negated status.
    return (int32_t)((s_objects[slot].generation << 9) | (slot + 1));
}

sObject *prv_find(int32_t handle) {
    if (handle <= 0) return nullptr;
    int slot = (handle & 0x1FF) - 1;
    if (slot < 0 || slot >= kSlots || !s_objects[slot].in_use) return nullptr;
    return prv_handle_of(slot) == handle ? &s_objects[slot] : nullptr;
}

} // namespace

eOvStatus Ov_AppData_Init() {
    return kov_ok;
}

// On failure the callback is not run, so the bytes stay with the caller.
int32_t Ov_AppData_NewFromMemory(void *bytes, uint32_t length, uint32_t owner_app_id,
                                 tOvAppDataFree free_bytes) {
    if (!bytes) return -(int32_t)kov_invalid_param;
    std::lock_guard<std::mutex> hold(s_lock);
    for (int slot = 0; slot < kSlots; slot++) {
        sObject &object = s_objects[slot];
        if (object.in_use) continue;
        object = {bytes, length, owner_app_id, free_bytes, (object.generation + 1) & 0x3FFFFF,
                  true};
        return prv_handle_of(slot);
    }
    return -(int32_t)kov_no_mem;
}

eOvStatus Ov_AppData_Delete(int32_t handle) {
    void *bytes = nullptr;
    tOvAppDataFree free_bytes = nullptr;
    {
        std::lock_guard<std::mutex> hold(s_lock);
        sObject *object = prv_find(handle);
        if (!object) return kov_invalid_handle;
        bytes = object->bytes;
        free_bytes = object->free_bytes;
        object->in_use = false;
    }
    // Called after the unlock, so the callback may use this table itself. The slot is already
    // free, so a second delete of the handle gets kov_invalid_handle.
    if (free_bytes) free_bytes(bytes);
    return kov_ok;
}

eOvStatus Ov_AppData_GetSize(int32_t handle, sOvAppDataSize *out_size) {
    std::lock_guard<std::mutex> hold(s_lock);
    sObject *object = prv_find(handle);
    if (!object || !out_size) return kov_invalid_handle;
    *out_size = {object->length, 1};
    return kov_ok;
}

eOvStatus Ov_AppData_Read(int32_t handle, uint32_t offset, void *buffer, uint32_t size,
                          uint32_t *out_count) {
    std::lock_guard<std::mutex> hold(s_lock);
    sObject *object = prv_find(handle);
    if (!object) return kov_invalid_handle;
    uint32_t count = 0;
    if (offset < object->length && buffer) {
        // With length 10, offset 8 and size 5 this gives 2. The subtraction cannot wrap, because
        // offset < length was checked first.
        count = object->length - offset < size ? object->length - offset : size;
        memcpy(buffer, (const uint8_t *)object->bytes + offset, count);
    }
    if (out_count) *out_count = count;
    return kov_ok;
}
