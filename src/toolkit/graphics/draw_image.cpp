// Images of the graphics context: entries of the asset cache (or of its prebuilt tables)
// drawn through the texture slot that mirrors their cache slot.
#include "toolkit/cache/gravu_cache.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/graphics/graphics_private.h"

namespace {

// Entries of prebuilt tables carry minus their table index; only these fit a reference.
constexpr int32_t kLowestTableNumber = -255;

} // namespace

int graphics_draw_image(GravuGraphics *graphics, int x, int y, int w, int h, uint32_t color,
                        int32_t brightness, int load_mode, const char *path, int32_t *reference) {
    if (!graphics) return graphics_fail(kGravuInvalid);
    // Picking needs only the covered area, so the box is filled and the cache is left alone.
    if (graphics->pick) {
        graphics_fill_rect(graphics, x, y, 0, 0, w, h, 0xffffffffu, 0);
        return kGravuOk;
    }
    GravuAssetCache *cache = get_cache(graphics->instance);
    if (!cache) return graphics_fail(kGravuInvalid);
    GravuCacheEntry *entry;
    // A stored reference holds the table in its low byte and the index above it, and it replaces
    // the lookup by path: 770 means table 2, index 3.
    if (reference && *reference != kGravuCacheNoTable) {
        entry = get_table_entry(cache, *reference & 0xff, *reference >> 8);
    } else {
        entry = acquire_cache_entry(cache, path, load_mode);
    }
    if (!entry) return kGravuNotFound;
    int32_t number = cache_entry_number(entry);
    // The number selects the texture slot, so it must lie below the slot count. The entry is
    // already held here and has to be released on this path too.
    if (cache_entry_format(entry) == 0 || number >= graphics->texture_slot_count) {
        release_cache_entry(cache, entry);
        return graphics_fail(kGravuInvalid);
    }
    // Remembers a prebuilt entry for later calls: number -3 in table 2 becomes 3 * 256 | 2 = 770.
    if (number < 0 && reference && *reference == kGravuCacheNoTable &&
        number >= kLowestTableNumber) {
        int32_t table = table_of_entry(cache, entry);
        if (table != kGravuCacheNoTable) *reference = (-number) * 256 | table;
    }
    int32_t width = cache_entry_width(entry), height = cache_entry_height(entry);
    const uint8_t *data = cache_entry_data(entry);
    // An entry without size or data draws nothing and still counts as success.
    if (width > 0 && height > 0 && data) {
        graphics_draw_bitmap(
            graphics, x, y, w, h, color, brightness, number, cache_entry_load_count(entry),
            cache_entry_format(entry), cache_entry_border(entry), cache_entry_nine_top(entry),
            cache_entry_nine_bottom(entry), cache_entry_nine_left(entry),
            cache_entry_nine_right(entry), width, height, cache_entry_size(entry), data);
    }
    // The data pointer came from the entry, so the release waits until the drawing call has
    // returned.
    release_cache_entry(cache, entry);
    return kGravuOk;
}
