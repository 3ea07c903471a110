// Finding and loading files in the asset cache: slots by path hash, reference counts, the
// least-recently-used victim, waiting for a load in progress and for a free slot.
#include <cstring>

#include "toolkit/cache/gravu_cache.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/gravulib/gravulib.h"

namespace {

// The largest signed 8-bit number. Each scan lowers the ages by one until they reach 0, so a slot
// untouched for 127 scans looks as old as an empty one.
constexpr int8_t kFreshAge = 127;
// A full cache and a slot being loaded elsewhere are waited for, 100 ms at a time.
constexpr int kWaitStepMs = 100;
// The limit for both waits: 100 rounds of 100 ms, about ten seconds.
constexpr int kRounds = 100;

uint32_t prv_hash(const char *path) {
    return hash131_bytes(path, (int)strlen(path));
}

// Entry 0 of a table is a header whose `references` holds the number of entries including itself:
// with 5 the search covers 1 to 4. The entries have to be sorted by rising hash, or the binary
// search misses some.
GravuCacheEntry *prv_table_lookup(GravuAssetCache *cache, uint32_t hash) {
    for (int t = 0; t < 2; t++) {
        GravuCacheEntry *table = cache->tables[t];
        if (!table) continue;
        int32_t lo = 1, hi = table[0].references - 1;
        while (lo <= hi) {
            int32_t mid = (lo + hi) / 2;
            if (table[mid].hash == hash) return &table[mid];
            if (table[mid].hash < hash) {
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
    }
    return nullptr;
}

// Gives back the reference of a failed acquire and returns null, so the caller can return the
// result directly.
GravuCacheEntry *prv_drop(GravuAssetCache *cache, GravuCacheEntry *entry) {
    mutex_lock(cache->lock, kGravuMutexWait);
    if (entry->references > 0) entry->references--;
    mutex_unlock(cache->lock);
    return nullptr;
}

} // namespace

GravuCacheEntry *acquire_cache_entry(GravuAssetCache *cache, const char *path, int mode) {
    if (!cache || !path) {
        glue_error(kGravuInvalid, kGravuNoCallerTag);
        return nullptr;
    }
    if (mode == kGravuAcquireLoad1) mode = kGravuAcquireLoad;
    uint32_t hash = prv_hash(path);
    if (mode != kGravuAcquireNoTable) {
        GravuCacheEntry *entry = prv_table_lookup(cache, hash);
        // Table entries are returned without counting a reference. A match without data ends the
        // search; the slots aren't tried.
        if (entry) return entry->data ? entry : nullptr;
        if (mode == kGravuAcquireTableOnly) return nullptr;
    }
    for (int round = 0; round < kRounds; round++) {
        mutex_lock(cache->lock, kGravuMutexWait);
        GravuCacheEntry *found = nullptr, *victim = nullptr;
        for (int32_t i = 1; i < cache->slot_count; i++) {
            GravuCacheEntry &slot = cache->slots[i];
            // A reset slot has hash 0, so 0 must not match, or an empty slot would be taken for
            // the file.
            if (!found && slot.hash == hash && hash != 0) found = &slot;
            if (slot.references == 0 && !slot.loading && (!victim || slot.age < victim->age))
                victim = &slot;
            if (slot.age > 0) slot.age--;
        }
        bool claimed = false;
        if (!found && victim) {
            // The reset clears hash and loading, so both are set after it. This happens under the
            // lock: another caller for the same path finds the slot by its hash and waits instead
            // of loading the file twice.
            reset_cache_entry(victim, true);
            victim->hash = hash;
            victim->instance = cache->instance;
            victim->loading = (int8_t)mode;
            found = victim;
            claimed = true;
        }
        if (!found) {
            // The lock is released before sleeping, since release_cache_entry needs it to free a
            // slot.
            mutex_unlock(cache->lock);
            sleep_ms(kWaitStepMs);
            continue;
        }
        found->age = kFreshAge;
        // Counted before the lock is released, so the slot can't become a victim during the load
        // or the wait below.
        found->references++;
        mutex_unlock(cache->lock);
        if (claimed) {
            // Loaded outside the lock, so other paths can be looked up meanwhile.
            int error = load_cache_file(cache, found, path);
            if (error != 0 || !found->data) return prv_drop(cache, found);
            return found;
        }
        // Another caller is loading this slot. If it doesn't finish in time or leaves no data, the
        // reference is given back.
        for (int wait = 0; wait < kRounds && found->loading; wait++) sleep_ms(kWaitStepMs);
        if (!found->loading && found->data) return found;
        return prv_drop(cache, found);
    }
    glue_error(kGravuNoMemory, kGravuNoCallerTag);
    return nullptr;
}

int release_cache_entry(GravuAssetCache *cache, GravuCacheEntry *entry) {
    if (!cache || !entry) return kGravuInvalid;
    if (entry->number <= 0) return 0; // entries of prebuilt tables are not counted
    mutex_lock(cache->lock, kGravuMutexWait);
    int result = 0;
    if (entry->references <= 0) {
        // The count never goes below zero; the extra release is reported once the lock is free
        // again.
        result = kGravuInvalid;
    } else {
        entry->references--;
    }
    mutex_unlock(cache->lock);
    if (result) glue_error(result, kGravuNoCallerTag);
    return result;
}

int invalidate_cache_path(GravuAssetCache *cache, const char *path) {
    if (!cache || !path) return kGravuInvalid;
    uint32_t hash = prv_hash(path);
    mutex_lock(cache->lock, kGravuMutexWait);
    for (int32_t i = 1; i < cache->slot_count; i++) {
        GravuCacheEntry &slot = cache->slots[i];
        // Slots in use are left as they are, so their holders keep valid data. The result is 0
        // even when no slot matches.
        if (slot.hash == hash && slot.references == 0) reset_cache_entry(&slot, true);
    }
    mutex_unlock(cache->lock);
    return 0;
}
