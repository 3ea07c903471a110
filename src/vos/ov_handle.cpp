// Handle tables: app-visible resources named by slot index and generation, with owner checks.
#include "vos/ov_handle.h"

#include <cstdio>
#include <cstring>
#include <pthread.h>

#include "vos/ov_assert.h"
#include "vos/ov_vos_cond.h"
#include "vos/ovsys_resource_mgr.h"

namespace {

// Passed with every report this file makes. Reports let the program go on, while OV_ASSERT_FATAL
// marks conditions under which the tables can no longer be relied on and ends the process.
constexpr uint32_t kAssertType = 50; // the handle tables' report type

// Head of a singly linked list of initialised tables, newest first, walked by Ov_Handle_DumpAll.
// Nothing here unlinks a table, so its memory has to stay valid for as long as a dump may run.
sOvHandleTable *s_chain = nullptr;
// Guards the list of tables only; the contents of a table are guarded by its own mutex.
// Ov_Handle_DumpAll takes this one first and then a table's, so code that holds the lock of a
// table already in the list must not take this one.
pthread_mutex_t s_chain_mutex = PTHREAD_MUTEX_INITIALIZER;

// The wait has no time limit, so any status other than kov_ok means the mutex itself failed, and
// going on would leave the table unguarded.
void prv_lock(sOvHandleTable *table) {
    OV_ASSERT_FATAL(Ov_Vos_MutexLock(&table->mutex, kOvVosWaitForever) == kov_ok);
}

void prv_unlock(sOvHandleTable *table) {
    Ov_Vos_MutexUnlock(&table->mutex);
}

// Excludes 0 and kOvAppIdNone. The latter marks free owner records and slots without an accessor,
// so letting it through would make an unused slot look as if its last accessor were calling.
bool prv_is_valid_app(uint32_t app_id) {
    return app_id >= 1 && app_id < kOvAppIdNone;
}

// The index part holds the index plus one. A handle whose index part is 0 wraps to 0xFFFFFFFF
// here, which the range check in prv_slot_of then refuses.
uint32_t prv_index_of(tOvHandle handle) {
    return ((uint32_t)handle & kOvHandleIndexMask) - 1;
}

uint32_t prv_generation_of(tOvHandle handle) {
    return ((uint32_t)handle >> kOvHandleIndexBits) & kOvHandleGenerationMask;
}

// Packs index + 1 into the low bits and the generation above them. Slot 4 in generation 2 gives 5
// | (2 << kOvHandleIndexBits). The added one keeps the handle of slot 0 in generation 0 from being
// 0, the value that stands for no handle.
tOvHandle prv_make_handle(const sOvHandleTable *table, const sOvHandleSlot *slot) {
    uint32_t index = (uint32_t)(slot - table->slots);
    return (tOvHandle)((index + 1) | (slot->generation << kOvHandleIndexBits));
}

// The slot of a handle with its generation, whatever its state; null when out of range.
sOvHandleSlot *prv_slot_of(sOvHandleTable *table, tOvHandle handle) {
    // Zero means no handle and the creation errors are handed out in place of one, so neither may
    // reach the index arithmetic.
    if (handle <= 0) return nullptr;
    uint32_t index = prv_index_of(handle);
    if (index >= (uint32_t)table->slot_count) return nullptr;
    sOvHandleSlot *slot = &table->slots[index];
    // A free slot also passes if its generation matches, for example one never used, with
    // generation 0. Callers must check the in-use flag or rely on the neutral values
    // prv_clear_slot leaves behind.
    return slot->generation == prv_generation_of(handle) ? slot : nullptr;
}

// The access check of look-ups and deletion; the caller holds the lock.
sOvHandleSlot *prv_check_access(sOvHandleTable *table, tOvHandle handle, uint32_t app_id) {
    if (!prv_is_valid_app(app_id)) return nullptr;
    sOvHandleSlot *slot = prv_slot_of(table, handle);
    if (!slot) return nullptr;
    // Shortcut for repeated access by one app. It needs no in-use check because prv_clear_slot
    // resets last_accessor to kOvAppIdNone, which no valid app id equals.
    if (slot->last_accessor == app_id) return slot;
    if (!(slot->flags & kOvHandleFlagInUse)) return nullptr;
    bool shared = (slot->flags & kOvHandleFlagShared) != 0;
    // A private handle opens for its owner and for system apps; a shared one opens for any valid
    // app.
    if (!Ov_AppId_IsSystem(app_id) && !shared && (uint32_t)slot->owner != app_id) return nullptr;
    if (!shared) slot->last_accessor = (uint8_t)app_id;
    return slot;
}

// Asked for kOvAppIdNone, this finds a free record, whose count is 0.
sOvHandleOwner *prv_find_owner(sOvHandleTable *table, uint32_t app_id) {
    for (auto &owner : table->owners) {
        if ((uint32_t)owner.app_id == app_id) return &owner;
    }
    return nullptr;
}

sOvHandleOwner *prv_find_free_owner(sOvHandleTable *table) {
    for (auto &owner : table->owners) {
        if ((uint32_t)owner.app_id == kOvAppIdNone) return &owner;
    }
    return nullptr;
}

// Leaves the generation alone, since it has to survive from one use of the slot to the next for
// stale handles to be recognised.
void prv_clear_slot(sOvHandleSlot *slot) {
    slot->resource = nullptr;
    slot->delete_callback = nullptr;
    slot->owner = (int32_t)kOvAppIdNone;
    slot->type = 0;
    slot->flags = 0;
    slot->last_accessor = (uint8_t)kOvAppIdNone;
}

// Free slots form a queue linked through their resource field, which has no other use while the
// slot is free. Adding at the tail while creation takes from the head lets a freed slot rest as
// long as possible before reuse, so its generations advance slowly.
void prv_append_free(sOvHandleTable *table, sOvHandleSlot *slot) {
    slot->resource = nullptr;
    if (table->free_tail) {
        table->free_tail->resource = slot;
    } else {
        table->free_head = slot;
    }
    table->free_tail = slot;
}

// Adapts the clean-up to the resource manager's callback form; the context is the table given at
// registration.
uint32_t prv_cleanup_for_app(uint32_t app_id, void *context) {
    return Ov_Handle_CleanupHandlesForApp(app_id, (sOvHandleTable *)context);
}

} // namespace

// Links all slots into the free queue, then publishes the table. With caller_locked set, the
// table's lock is neither taken nor released here.
eOvStatus Ov_Handle_Init(sOvHandleTable *table, sOvHandleSlot *slots, int32_t slot_count,
                         uint16_t quota_app, uint16_t quota_system, uint8_t caller_locked,
                         const char *name) {
    OV_ASSERT_FATAL(name && strlen(name) < kOvHandleNameSize);
    OV_ASSERT_FATAL(table && slots);
    // Read before the table is cleared, so the caller must supply a table whose initialised field
    // starts at 0. A second call is reported and leaves the existing handles untouched.
    if (table->initialised) {
        OV_ASSERT_REPORT(kAssertType, "!table->initialised");
        return kov_ok;
    }
    OV_ASSERT_FATAL(slot_count > 0 && slot_count <= kOvHandleMaxSlots);
    OV_ASSERT_FATAL(slot_count >= quota_app && slot_count >= quota_system);

    // Has to come before the mutex is created, which it would otherwise wipe. It also leaves the
    // queue ends null for the first prv_append_free and a terminator behind the copied name.
    memset(table, 0, sizeof *table);
    Ov_Vos_MutexCreate(&table->mutex, "HdlMtx");
    if (!caller_locked) prv_lock(table);
    table->slots = slots;
    table->slot_count = slot_count;
    table->quota_app = quota_app;
    table->quota_system = quota_system;
    strncpy(table->name, name, sizeof table->name - 1);
    for (int32_t i = 0; i < slot_count; i++) {
        slots[i].generation = 0;
        prv_clear_slot(&slots[i]);
        prv_append_free(table, &slots[i]);
    }
    for (auto &owner : table->owners) {
        owner.app_id = (int32_t)kOvAppIdNone;
        owner.count = 0;
    }
    table->initialised = 1;

    // The table joins the list only once it is filled in, so a dump never meets a half-built one.
    // Its own lock may be held here although a dump locks in the opposite order, because no dump
    // can reach the table before this point.
    OV_ASSERT_FATAL(pthread_mutex_lock(&s_chain_mutex) == 0);
    table->next = s_chain;
    s_chain = table;
    OV_ASSERT_FATAL(pthread_mutex_unlock(&s_chain_mutex) == 0);

    // An app's handles go when the app ends.
    eOvStatus status = Ovsys_ResourceMgr_Register_Global(prv_cleanup_for_app, table);
    OV_ASSERT_LOG(kAssertType, status == kov_ok);
    if (!caller_locked) prv_unlock(table);
    return kov_ok;
}

// Returns a handle above 0 or one of the error codes. The quota counts per app id, with system
// apps measured against their own limit.
tOvHandle Ov_Handle_Create(sOvHandleTable *table, void *resource, uint32_t owner, uint8_t type,
                           uint8_t shared, tOvHandleDeleteCallback delete_callback) {
    if (!table || !table->initialised) return kOvHandleErrNotInit;
    if (!resource || !prv_is_valid_app(owner)) return kOvHandleErrBadOwner;
    if (shared && !Ov_AppId_IsSystem(owner)) return kOvHandleErrShared;

    prv_lock(table);
    uint16_t quota = Ov_AppId_IsSystem(owner) ? table->quota_system : table->quota_app;
    // A table tracks ten owner apps at a time; an eleventh is refused like a full table
    // until one of the ten holds no handle.
    sOvHandleOwner *record = prv_find_owner(table, owner);
    if (!record) record = prv_find_free_owner(table);
    bool known = record && (uint32_t)record->app_id == owner;
    // With a quota of 3, an app holding 2 handles gets a third and is refused the next. The
    // separate test for 0 is needed because an owner without a record has no count to compare.
    if (!record || (known && record->count >= quota) || !table->free_head || quota == 0) {
        prv_unlock(table);
        return kOvHandleErrFull;
    }
    if (!known) {
        // The record is claimed only once the handle exists, so a refused creation keeps none.
        record->app_id = (int32_t)owner;
        record->count = 0;
    }
    sOvHandleSlot *slot = table->free_head;
    // The link must be read before resource is overwritten below. When the last free slot goes,
    // the tail is cleared too, or the next freed slot would be linked behind one in use.
    table->free_head = (sOvHandleSlot *)slot->resource;
    if (!table->free_head) table->free_tail = nullptr;
    slot->resource = resource;
    slot->owner = (int32_t)owner;
    slot->type = type;
    slot->delete_callback = delete_callback;
    slot->flags = (uint8_t)(kOvHandleFlagInUse | (shared ? kOvHandleFlagShared : 0));
    slot->last_accessor = (uint8_t)kOvAppIdNone;
    table->in_use++;
    record->count++;
    if (table->in_use > table->max_used) table->max_used = table->in_use;
    tOvHandle handle = prv_make_handle(table, slot);
    prv_unlock(table);
    return handle;
}

void *Ov_Handle_GetResource(sOvHandleTable *table, tOvHandle handle, uint32_t app_id,
                            uint8_t type) {
    if (!table || !table->initialised) return nullptr;
    prv_lock(table);
    void *resource = nullptr;
    sOvHandleSlot *slot = prv_check_access(table, handle, app_id);
    // A slot of type 0 answers to any requested type, but asking for type 0 does not match a typed
    // slot.
    if (slot && (slot->type == 0 || slot->type == type)) resource = slot->resource;
    prv_unlock(table);
    return resource;
}

eOvStatus Ov_Handle_Validate(sOvHandleTable *table, tOvHandle handle, uint32_t app_id,
                             uint8_t type) {
    return Ov_Handle_GetResource(table, handle, app_id, type) ? kov_ok : kov_invalid_handle;
}

// Frees the slot under the lock and calls the delete callback after it. A failing callback is only
// reported: the handle is gone by then and the result stays kov_ok.
eOvStatus Ov_Handle_Delete(sOvHandleTable *table, tOvHandle handle, uint32_t app_id) {
    if (!table || !table->initialised) return kov_fail;
    prv_lock(table);
    sOvHandleSlot *slot = prv_check_access(table, handle, app_id);
    if (!slot) {
        prv_unlock(table);
        OV_ASSERT_REPORT(kAssertType, "false");
        return kov_invalid_handle;
    }
    // Any app may look up a shared handle, but only a system app may delete it.
    if ((slot->flags & kOvHandleFlagShared) && !Ov_AppId_IsSystem(app_id)) {
        prv_unlock(table);
        return kov_not_permitted;
    }
    sOvHandleOwner *record = prv_find_owner(table, (uint32_t)slot->owner);
    OV_ASSERT_FATAL(record && record->count > 0 && table->in_use > 0);

    // Copied out first, because clearing the slot erases both and the queue then reuses the
    // resource field as its link.
    tOvHandleDeleteCallback callback = slot->delete_callback;
    void *resource = slot->resource;
    prv_clear_slot(slot);
    // A new generation makes every copy of the old handle stale.
    slot->generation = (prv_generation_of(handle) + 1) & kOvHandleGenerationMask;
    // Generation 0 here means the counter has wrapped, so handles from the slot's earliest uses
    // can match again.
    if (slot->generation == 0) OV_ASSERT_REPORT(kAssertType, "(gen > 0)");
    prv_append_free(table, slot);
    table->in_use--;
    // An owner without handles gives its record back, making room for another app.
    if (--record->count == 0) record->app_id = (int32_t)kOvAppIdNone;
    prv_unlock(table);

    // The lock is already released, so the callback may create or delete handles in this table.
    if (callback) {
        uint32_t del_notif_status = callback(resource);
        OV_ASSERT_LOG(kAssertType, del_notif_status == kov_ok);
    }
    return kov_ok;
}

eOvStatus Ov_Handle_CleanupHandlesForApp(uint32_t app_id, sOvHandleTable *table) {
    if (!table || !table->initialised) return kov_fail;
    eOvStatus result = kov_ok;
    // The lock is let go before each deletion, whose callback may use this table.
    for (int32_t i = 0; i < table->slot_count; i++) {
        prv_lock(table);
        sOvHandleSlot *slot = &table->slots[i];
        bool owned = (slot->flags & kOvHandleFlagInUse) && (uint32_t)slot->owner == app_id;
        tOvHandle handle = owned ? prv_make_handle(table, slot) : 0;
        prv_unlock(table);
        if (!owned) continue;
        // If another thread deletes the handle in between, the changed generation makes this call
        // fail instead of removing a newer handle in the same slot. A failure does not stop the
        // loop; the last one is returned.
        eOvStatus status = Ov_Handle_Delete(table, handle, app_id);
        if (status != kov_ok) result = status;
    }
    return result;
}

// Walks handles in slot order without an access check. kOvAppIdNone matches every owner and type 0
// every type, unlike in Ov_Handle_GetResource.
tOvHandle Ov_Handle_FindNext(sOvHandleTable *table, tOvHandle after, uint32_t app_id,
                             uint8_t type) {
    if (!table || !table->initialised) return 0;
    prv_lock(table);
    tOvHandle found = 0;
    // The index part is already one past the slot's index, so it names the next slot: after the
    // handle of slot 4 the search starts at 5. The generation is ignored, so a walk can go on from
    // a handle deleted meanwhile.
    int32_t start = after > 0 ? (int32_t)((uint32_t)after & kOvHandleIndexMask) : 0;
    for (int32_t i = start; i < table->slot_count; i++) {
        const sOvHandleSlot &slot = table->slots[i];
        if (!(slot.flags & kOvHandleFlagInUse)) continue;
        if (app_id != kOvAppIdNone && (uint32_t)slot.owner != app_id) continue;
        if (type != 0 && slot.type != type) continue;
        found = prv_make_handle(table, &slot);
        break;
    }
    prv_unlock(table);
    return found;
}

tOvHandle Ov_Handle_FromSlot(sOvHandleTable *table, int32_t slot) {
    if (!table || !table->initialised) return kOvHandleErrNotInit;
    if (slot < 0 || slot >= table->slot_count) return 0;
    prv_lock(table);
    tOvHandle handle = 0;
    if (table->slots[slot].flags & kOvHandleFlagInUse) {
        handle = prv_make_handle(table, &table->slots[slot]);
    }
    prv_unlock(table);
    return handle;
}

// No access check. A stale handle or a free slot gives kOvAppIdNone.
uint32_t Ov_Handle_GetOwner(sOvHandleTable *table, tOvHandle handle) {
    if (!table || !table->initialised) return kOvAppIdNone;
    prv_lock(table);
    sOvHandleSlot *slot = prv_slot_of(table, handle);
    uint32_t owner = slot ? (uint32_t)slot->owner : kOvAppIdNone;
    prv_unlock(table);
    return owner;
}

uint8_t Ov_Handle_GetType(sOvHandleTable *table, tOvHandle handle) {
    if (!table || !table->initialised) return 0;
    prv_lock(table);
    sOvHandleSlot *slot = prv_slot_of(table, handle);
    uint8_t type = slot ? slot->type : 0;
    prv_unlock(table);
    return type;
}

// A high-water mark: creation raises it and deletion never lowers it.
uint16_t Ov_Handle_GetMaxUsed(sOvHandleTable *table) {
    return table && table->initialised ? table->max_used : 0;
}

uint16_t Ov_Handle_GetInUse(sOvHandleTable *table) {
    return table && table->initialised ? table->in_use : 0;
}

uint16_t Ov_Handle_GetAppCount(sOvHandleTable *table, uint32_t app_id) {
    if (!table || !table->initialised) return 0;
    prv_lock(table);
    sOvHandleOwner *record = prv_find_owner(table, app_id);
    uint16_t count = record ? record->count : 0;
    prv_unlock(table);
    return count;
}

void Ov_Handle_Dump(sOvHandleTable *table) {
    if (!table || !table->initialised) return;
    prv_lock(table);
    printf("Handles: %s\r\n", table->name);
    printf("Number of handles: %u, in use: %u, max used: %u, max app: %u  \r\n",
           (unsigned)table->slot_count, (unsigned)table->in_use, (unsigned)table->max_used,
           (unsigned)table->quota_app);
    for (const auto &owner : table->owners) {
        if ((uint32_t)owner.app_id == kOvAppIdNone) continue;
        printf("Appid: %u handles used: %u\r\n", (unsigned)owner.app_id, (unsigned)owner.count);
    }
    for (int32_t i = 0; i < table->slot_count; i++) {
        const sOvHandleSlot &slot = table->slots[i];
        // The resource field of a free slot holds the queue link, so printing it would be
        // misleading.
        if (!(slot.flags & kOvHandleFlagInUse)) continue;
        printf("Index: %d HANDLE: %u APP: %u TYPE: %u RESOURCE: #%08X\r\n", (int)i,
               (unsigned)prv_make_handle(table, &slot), (unsigned)slot.owner, (unsigned)slot.type,
               (unsigned)(uintptr_t)slot.resource);
    }
    prv_unlock(table);
}

void Ov_Handle_DumpAll(const char *name) {
    OV_ASSERT_FATAL(pthread_mutex_lock(&s_chain_mutex) == 0);
    for (sOvHandleTable *table = s_chain; table; table = table->next) {
        // This table is left out even when asked for by name. A null name dumps all the others.
        if (strcmp(table->name, "MQueue") == 0) continue;
        if (name && strcmp(table->name, name) != 0) continue;
        Ov_Handle_Dump(table);
        printf("\r\n\r\n");
    }
    OV_ASSERT_FATAL(pthread_mutex_unlock(&s_chain_mutex) == 0);
}
