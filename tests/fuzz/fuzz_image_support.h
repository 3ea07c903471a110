// Shared set-up of the image fuzz targets: one instance with an asset cache, and the fuzz input
// as a real file, since the decoders read through the toolkit's file calls.
#pragma once

#include <cstdint>
#include <cstdio>

#include "toolkit/cache/gravu_cache.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/gravulib/gravulib.h"

namespace fuzzimage {

struct World {
    GravuInstance *instance;
    GravuAssetCache *cache;
    World() {
        set_log_enabled(0);
        instance = Ov_Gui_Glue_CreateContext();
        cache = create_cache(instance);
    }
};

inline World &world() {
    static World w;
    return w;
}

inline FILE *as_file(const uint8_t *data, size_t size) {
    FILE *file = tmpfile();
    if (!file) return nullptr;
    if (size) fwrite(data, 1, size, file);
    rewind(file);
    return file;
}

// An empty slot to decode into, emptied again after use. The decoders run here without the
// loader around them, which books the buffer a decode leaves into the cache's total: it is booked
// here instead, so that emptying the slot takes back only what was added. Between inputs the
// total is what the empty slots hold: nothing.
inline GravuCacheEntry *slot() {
    GravuAssetCache *cache = world().cache;
    GravuCacheEntry *entry = get_cache_slot(cache, 1);
    cache->total += entry->capacity;
    reset_cache_entry(entry, true);
    if (cache->total != 0) __builtin_trap();
    return entry;
}

} // namespace fuzzimage
