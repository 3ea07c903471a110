// Handle tables: app-visible resources named by slot index and generation, with owner checks.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"
#include "vos/ov_vos_mutex.h"

// Bits 0..8: slot index + 1; bits 9..30: the slot's generation; 0 is no handle and negative
// values are creation errors.
typedef int32_t tOvHandle;

constexpr int kOvHandleIndexBits = 9;
constexpr uint32_t kOvHandleIndexMask = (1u << kOvHandleIndexBits) - 1;
constexpr uint32_t kOvHandleGenerationMask = (1u << 22) - 1;
constexpr int kOvHandleMaxSlots = 255;
constexpr int kOvHandleOwnerRecords = 10; // apps a table tracks at a time
constexpr size_t kOvHandleNameSize = 8;   // 7 characters and the terminator

// Creation errors.
constexpr tOvHandle kOvHandleErrFull = -2;     // no free slot, or the owner's quota is reached
constexpr tOvHandle kOvHandleErrNotInit = -3;  // the table was not initialised
constexpr tOvHandle kOvHandleErrShared = -6;   // a non-system app asked for a shared handle
constexpr tOvHandle kOvHandleErrBadOwner = -7; // no resource, or an owner outside 1..126

// Slot flags.
constexpr uint8_t kOvHandleFlagInUse = 0x01;
constexpr uint8_t kOvHandleFlagShared = 0x02;

// Runs when a handle is deleted, after the table's lock is released; answers a status.
typedef uint32_t (*tOvHandleDeleteCallback)(void *resource);

struct sOvHandleSlot {
    void *resource; // while the slot is free: the next free slot
    uint32_t generation;
    tOvHandleDeleteCallback delete_callback;
    int32_t owner; // 127 when free
    uint8_t type;  // 0 matches any type in look-ups
    uint8_t flags;
    uint8_t last_accessor; // the app that last passed the access check; 127 when none
};

struct sOvHandleOwner {
    int32_t app_id; // 127 when free
    uint16_t count;
};

struct sOvHandleTable {
    sOvHandleSlot *slots;
    int32_t slot_count;
    sOvHandleTable *next; // process-wide chain of tables
    sOvVosMutex mutex;    // "HdlMtx"
    sOvHandleSlot *free_head;
    sOvHandleSlot *free_tail;
    sOvHandleOwner owners[kOvHandleOwnerRecords];
    uint16_t max_used;
    uint16_t in_use;
    uint16_t quota_app;
    uint16_t quota_system;
    uint8_t initialised;
    char name[kOvHandleNameSize];
};

// Sets up a table over the caller's slot storage (0 < slot count < 256, not below either
// quota) and registers its per-app clean-up with the resource manager. A table already set up
// is reported and left as it is. 0.
eOvStatus Ov_Handle_Init(sOvHandleTable *table, sOvHandleSlot *slots, int32_t slot_count,
                         uint16_t quota_app, uint16_t quota_system, uint8_t caller_locked,
                         const char *name);
tOvHandle Ov_Handle_Create(sOvHandleTable *table, void *resource, uint32_t owner, uint8_t type,
                           uint8_t shared, tOvHandleDeleteCallback delete_callback);
// The resource when the handle resolves for the app and the slot's type is 0 or the one asked.
void *Ov_Handle_GetResource(sOvHandleTable *table, tOvHandle handle, uint32_t app_id, uint8_t type);
// 0 when Ov_Handle_GetResource finds it, else 7.
eOvStatus Ov_Handle_Validate(sOvHandleTable *table, tOvHandle handle, uint32_t app_id,
                             uint8_t type);
// 0; 3 for a table not set up; 6 when a non-system app deletes a shared handle; 7 for a handle
// that does not resolve for the app. The delete callback runs after the lock is released.
eOvStatus Ov_Handle_Delete(sOvHandleTable *table, tOvHandle handle, uint32_t app_id);
// Deletes every handle of the table that the app owns; 0 or the last non-zero delete status.
eOvStatus Ov_Handle_CleanupHandlesForApp(uint32_t app_id, sOvHandleTable *table);
// The next in-use slot after the given handle (0 or negative: from the first) owned by the app
// (127 any) with the type (0 any); 0 when none.
tOvHandle Ov_Handle_FindNext(sOvHandleTable *table, tOvHandle after, uint32_t app_id, uint8_t type);
tOvHandle Ov_Handle_FromSlot(sOvHandleTable *table, int32_t slot);
// The owner of a handle of the right generation, 127 otherwise.
uint32_t Ov_Handle_GetOwner(sOvHandleTable *table, tOvHandle handle);
// The type of a handle of the right generation, 0 otherwise.
uint8_t Ov_Handle_GetType(sOvHandleTable *table, tOvHandle handle);
uint16_t Ov_Handle_GetMaxUsed(sOvHandleTable *table);
uint16_t Ov_Handle_GetInUse(sOvHandleTable *table);
uint16_t Ov_Handle_GetAppCount(sOvHandleTable *table, uint32_t app_id);
void Ov_Handle_Dump(sOvHandleTable *table);
// Dumps every table of that name (all for null) except "MQueue".
void Ov_Handle_DumpAll(const char *name);
