// The asset cache's table of slots: creation, teardown, resizing, entry resets, getters, the
// prebuilt tables and the cache lock.
#include "toolkit/cache/gravu_cache.h"

#include <cstring>

#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/gravulib/gravulib.h"

namespace {

constexpr const char *kSourcePath = "source/gravu/libgravu/cache/create_cache";
constexpr int kCacheClass = 5;
constexpr int kLockClass = 0;
// Teardown and resizing wait for outstanding references, 100 ms at a time.
constexpr int kWaitStepMs = 100;
constexpr int kWaitSteps = 100;

bool prv_any_referenced(GravuAssetCache *cache) {
    for (int32_t i = 1; i < cache->slot_count; i++) {
        if (cache->slots[i].references > 0) return true;
    }
    return false;
}

// Gives up after about ten seconds, so returning doesn't prove that the references are gone;
// resize_cache checks again under the lock.
void prv_wait_references(GravuAssetCache *cache) {
    for (int i = 0; i < kWaitSteps && prv_any_referenced(cache); i++) sleep_ms(kWaitStepMs);
}

// Covers `from` up to but not including `to`. Each slot's number is its index, so slot 0 gets
// number 0 and is treated like a table entry.
void prv_init_slots(GravuAssetCache *cache, int32_t from, int32_t to) {
    for (int32_t i = from; i < to; i++) {
        memset(&cache->slots[i], 0, sizeof cache->slots[i]);
        cache->slots[i].number = i;
        cache->slots[i].instance = cache->instance;
    }
}

// Real slots are numbered from 1, so zero and below mark entries that aren't counted or reset.
bool prv_table_entry(const GravuCacheEntry *entry) {
    return entry->number <= 0;
}

} // namespace

GravuAssetCache *create_cache(GravuInstance *instance) {
    GravuAssetCache *cache =
        (GravuAssetCache *)Ov_Gui_Glue_AllocArray(instance, 1, sizeof(GravuAssetCache));
    if (!cache) {
        glue_error(kGravuNoMemory, kGravuNoCallerTag);
        return nullptr;
    }
    cache->instance = instance;
    cache->slots = (GravuCacheEntry *)Ov_Gui_Glue_AllocArray(instance, kGravuCacheSlots,
                                                             sizeof(GravuCacheEntry));
    cache->lock =
        (pthread_mutex_t *)Ov_Gui_Glue_Alloc(instance, kLockClass, sizeof(pthread_mutex_t));
    if (!cache->slots || !cache->lock) {
        Ov_Gui_Glue_Free(instance, cache->slots);
        Ov_Gui_Glue_Free(instance, cache->lock);
        Ov_Gui_Glue_Free(instance, cache);
        glue_error(kGravuNoMemory, kGravuNoCallerTag);
        return nullptr;
    }
    cache->slot_count = kGravuCacheSlots;
    prv_init_slots(cache, 0, kGravuCacheSlots);
    if (mutex_create(cache->lock) != 0) {
        Ov_Gui_Glue_Free(instance, cache->slots);
        Ov_Gui_Glue_Free(instance, cache->lock);
        Ov_Gui_Glue_Free(instance, cache);
        return nullptr;
    }
    cache->state = kGravuCacheReady;
    // The instance gets the cache last, when its slots and lock are ready for use.
    set_cache(instance, cache);
    return cache;
}

int destroy_cache(GravuAssetCache *cache) {
    if (!cache) {
        glue_error(kGravuInvalid, kGravuNoCallerTag);
        return kGravuInvalid;
    }
    // From here cache_not_ready answers true, while outstanding references get time to be
    // released.
    cache->state = kGravuCacheClosing;
    prv_wait_references(cache);
    mutex_destroy(cache->lock);
    // Tells cache_lock and cache_unlock not to touch the destroyed mutex.
    cache->state = kGravuCacheNoLock;
    for (int32_t i = 1; i < cache->slot_count; i++) {
        // Done while the instance still points to this cache, because reset_cache_entry finds the
        // total to reduce through it. A slot that is still referenced refuses the reset and is
        // reported.
        if (reset_cache_entry(&cache->slots[i], true) != 0) {
            report_error(kSourcePath, 248, kGravuInvalid, "Cannot reset cache file", nullptr,
                         nullptr, 0);
        }
    }
    GravuInstance *instance = cache->instance;
    // Detached only if the instance is still valid and hasn't been given another cache.
    if (gravu_instance_valid(instance) && instance->cache == cache) set_cache(instance, nullptr);
    Ov_Gui_Glue_Free(instance, cache->lock);
    Ov_Gui_Glue_Free(instance, cache->slots);
    Ov_Gui_Glue_Free(instance, cache);
    return 0;
}

// Empties the cache and, if `slots` is positive, changes its size. Zero or less only empties it
// and keeps the table as it is.
int resize_cache(GravuAssetCache *cache, int32_t slots) {
    if (!cache) {
        glue_error(kGravuInvalid, kGravuNoCallerTag);
        return kGravuInvalid;
    }
    // One more slot is allocated than asked for, because slot 0 isn't used: 64 slots make a count
    // of 65.
    if (slots > 0 && slots + 1 == cache->slot_count) return 0;
    int32_t previous_state = cache->state;
    cache->state = kGravuCacheClosing;
    prv_wait_references(cache);
    mutex_lock(cache->lock, kGravuMutexWait);
    int result = 0;
    // The table may move when it is reallocated, which would leave holders with dangling pointers,
    // so any reference stops a change of size. Merely emptying the cache goes on and skips the
    // slots in use.
    if (slots > 0 && prv_any_referenced(cache)) {
        result = kGravuInvalid;
    } else {
        for (int32_t i = 1; i < cache->slot_count; i++) {
            GravuCacheEntry &entry = cache->slots[i];
            if (entry.references > 0) {
                report_error(kSourcePath, 293, kGravuOutsideLoop, "Cannot reset cache file",
                             nullptr, nullptr, 0);
                continue;
            }
            // Frees the data before the table can shrink; the pointers in the slots cut off would
            // otherwise be lost.
            reset_cache_entry(&entry, true);
        }
        if (slots > 0) {
            GravuCacheEntry *grown = (GravuCacheEntry *)Ov_Gui_Glue_Realloc(
                cache->instance, kCacheClass, cache->slots,
                sizeof(GravuCacheEntry) * (size_t)(slots + 1));
            // The old table and its count stay valid, though its slots have already been emptied.
            if (!grown) {
                result = kGravuNoMemory;
            } else {
                int32_t old_count = cache->slot_count;
                cache->slots = grown;
                cache->slot_count = slots + 1;
                // Only added slots are initialised; the earlier ones keep their numbers and load
                // counts.
                if (cache->slot_count > old_count)
                    prv_init_slots(cache, old_count, cache->slot_count);
            }
        }
    }
    mutex_unlock(cache->lock);
    cache->state = previous_state;
    if (result) glue_error(result, kGravuNoCallerTag);
    return result;
}

// Makes a slot reusable. Table entries and referenced slots are refused, so a caller who wants a
// slot emptied has to check the result.
int reset_cache_entry(GravuCacheEntry *entry, bool free_data) {
    if (!entry) return kGravuInvalid;
    if (prv_table_entry(entry)) {
        glue_error(kGravuInvalid, kGravuNoCallerTag);
        return kGravuInvalid;
    }
    if (entry->references > 0) return kGravuInvalid;
    entry->hash = 0;
    entry->age = 0;
    entry->references = 0;
    entry->loading = 0;
    entry->format = 0;
    entry->size = 0;
    entry->nine_top = entry->nine_bottom = entry->nine_left = entry->nine_right = 0;
    // The count goes up and is never cleared here, so a changed number shows that the slot has
    // been reset in between.
    entry->load_count++;
    if (free_data) {
        GravuAssetCache *cache =
            gravu_instance_valid(entry->instance) ? entry->instance->cache : nullptr;
        if (entry->data) Ov_Gui_Glue_Free(entry->instance, entry->data);
        // Has to come before the capacity is cleared, or the total would keep counting the freed
        // bytes.
        if (cache) cache->total -= entry->capacity;
        entry->capacity = 0;
        entry->external_data = 0;
        entry->data = nullptr;
    } else if (entry->data && entry->capacity > 0) {
        // The block is kept for reuse with its capacity and only blanked, so the total doesn't
        // change.
        memset(entry->data, 0, (size_t)entry->capacity);
    }
    return 0;
}

// This getter and those that follow accept a null entry and answer 0, or null for the data. They
// take no lock, so the caller should hold a reference.
int32_t cache_entry_number(const GravuCacheEntry *entry) {
    return entry ? entry->number : 0;
}
int32_t cache_entry_load_count(const GravuCacheEntry *entry) {
    return entry ? entry->load_count : 0;
}
uint32_t cache_entry_format(const GravuCacheEntry *entry) {
    return entry ? entry->format : 0;
}
int32_t cache_entry_border(const GravuCacheEntry *entry) {
    return entry ? entry->border : 0;
}
int32_t cache_entry_nine_top(const GravuCacheEntry *entry) {
    return entry ? entry->nine_top : 0;
}
int32_t cache_entry_nine_bottom(const GravuCacheEntry *entry) {
    return entry ? entry->nine_bottom : 0;
}
int32_t cache_entry_nine_left(const GravuCacheEntry *entry) {
    return entry ? entry->nine_left : 0;
}
int32_t cache_entry_nine_right(const GravuCacheEntry *entry) {
    return entry ? entry->nine_right : 0;
}
int32_t cache_entry_width(const GravuCacheEntry *entry) {
    return entry ? entry->width : 0;
}
int32_t cache_entry_height(const GravuCacheEntry *entry) {
    return entry ? entry->height : 0;
}
int32_t cache_entry_size(const GravuCacheEntry *entry) {
    return entry ? entry->size : 0;
}
const uint8_t *cache_entry_data(const GravuCacheEntry *entry) {
    return entry ? entry->data : nullptr;
}

int set_entry_table(GravuAssetCache *cache, int table, GravuCacheEntry *entries) {
    if (!cache || (table != 0 && table != 1)) return 6;
    if (entries && entries[0].number != kGravuCacheTableMagic) return kGravuInvalid;
    // A header count of 1 means the header alone, so the table is treated as absent, as with null.
    // Only the pointer is stored: the table has to stay in memory as long as it is set.
    cache->tables[table] = entries && entries[0].references > 1 ? entries : nullptr;
    return 0;
}

GravuCacheEntry *get_table_entry(GravuAssetCache *cache, int table, int32_t index) {
    if (!cache || (table != 0 && table != 1)) {
        glue_error(6, kGravuNoCallerTag);
        return nullptr;
    }
    // A missing table has count 0, so this test covers it too. Index 0 is the header and is
    // refused.
    if (index < 1 || index >= get_table_entry_count(cache, table)) {
        glue_error(9, kGravuNoCallerTag);
        return nullptr;
    }
    return &cache->tables[table][index];
}

// The count includes the header: 5 means four usable entries, 1 to 4.
int32_t get_table_entry_count(GravuAssetCache *cache, int table) {
    if (!cache || (table != 0 && table != 1) || !cache->tables[table]) return 0;
    return cache->tables[table][0].references;
}

int32_t table_of_entry(GravuAssetCache *cache, const GravuCacheEntry *entry) {
    if (!cache || !entry) return kGravuCacheNoTable;
    for (int t = 0; t < 2; t++) {
        const GravuCacheEntry *table = cache->tables[t];
        // Decided by address alone. The header itself doesn't belong to the range, and a slot of
        // the cache gives kGravuCacheNoTable.
        if (table && entry > table && entry < table + table[0].references) return t;
    }
    return kGravuCacheNoTable;
}

// Slots run from 1 to slot_count - 1. No reference is taken, so the slot can be given to another
// file unless the caller holds one.
GravuCacheEntry *get_cache_slot(GravuAssetCache *cache, int32_t index) {
    if (!cache || index < 1 || index >= cache->slot_count) {
        glue_error(9, kGravuNoCallerTag);
        return nullptr;
    }
    return &cache->slots[index];
}

bool cache_not_ready(const GravuAssetCache *cache) {
    return !cache || cache->state != kGravuCacheReady;
}

// For callers outside that need several steps under one lock; each success has to be paired with
// cache_unlock.
int cache_lock(GravuAssetCache *cache) {
    if (!cache || cache->state == kGravuCacheNoLock) return kGravuInvalid;
    return mutex_lock(cache->lock, kGravuMutexWait);
}

int cache_unlock(GravuAssetCache *cache) {
    if (!cache || cache->state == kGravuCacheNoLock) return kGravuInvalid;
    return mutex_unlock(cache->lock);
}
