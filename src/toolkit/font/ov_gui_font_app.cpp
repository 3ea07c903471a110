// The per-app glyph and kerning caches: each glyph is rendered once per face and size into a
// scratch buffer and kept as a private copy of its used bytes; each kerning pair is asked of
// FreeType once per face and size.
#include "toolkit/font/ov_gui_font_app_private.h"

#include <cstddef>
#include <cstring>

#include "toolkit/glue/ov_gui_glue.h"
#include "vos/ov_assert.h"

namespace {

constexpr uint32_t kGlyphEntrySize = 64;
constexpr uint32_t kKernEntrySize = 20;
// Glyph data blocks keep their own address in front of the data, for freeing.
constexpr size_t kDataHeader = 8;

struct GlyphKey {
    uint32_t code_point;
    uint32_t face_id;
    uint16_t size;
};

struct GlyphEntry {
    GlyphKey key;
    uint8_t reserved[16 - sizeof(GlyphKey)];
    OvGlyph glyph;
    uint8_t spare[kGlyphEntrySize - 16 - sizeof(OvGlyph)];
};
static_assert(offsetof(GlyphEntry, glyph) == 16 && sizeof(GlyphEntry) == kGlyphEntrySize,
              "the glyph record follows 16 bytes into a 64-byte entry");

struct KernEntry {
    uint32_t left;
    uint32_t right;
    uint16_t size;
    uint32_t face_id;
    int32_t kerning;
};
static_assert(sizeof(KernEntry) == kKernEntrySize, "kerning entries are 20 bytes");

template <typename T> int prv_order(T a, T b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

int prv_glyph_compare(const void *a, const void *b) {
    const GlyphKey &x = ((const GlyphEntry *)a)->key, &y = ((const GlyphEntry *)b)->key;
    if (int o = prv_order(x.code_point, y.code_point)) return o;
    if (int o = prv_order(x.size, y.size)) return o;
    return prv_order(x.face_id, y.face_id);
}

int prv_kern_compare(const void *a, const void *b) {
    const KernEntry &x = *(const KernEntry *)a, &y = *(const KernEntry *)b;
    if (int o = prv_order(x.left, y.left)) return o;
    if (int o = prv_order(x.right, y.right)) return o;
    if (int o = prv_order(x.size, y.size)) return o;
    return prv_order(x.face_id, y.face_id);
}

void *prv_glyph_record_alloc(void *context, void *, size_t size) {
    OvGlyphCache *cache = (OvGlyphCache *)context;
    return cache->allocate(cache->user, cache->record_class, size);
}

void prv_glyph_record_free(void *context, void *pointer) {
    OvGlyphCache *cache = (OvGlyphCache *)context;
    cache->free(cache->user, pointer);
}

void prv_data_free(OvGlyphCache *cache, uint8_t *data) {
    if (!data) return;
    void *block = nullptr;
    memcpy(&block, data - kDataHeader, sizeof block);
    cache->free(cache->user, block);
}

uint32_t prv_glyph_evict(void *context, void *data) {
    GlyphEntry *entry = (GlyphEntry *)data;
    prv_data_free((OvGlyphCache *)context, entry->glyph.data);
    entry->glyph.data = nullptr;
    return kov_ok;
}

void *prv_kern_alloc(void *context, void *, size_t size) {
    OvKernCache *cache = (OvKernCache *)context;
    return cache->allocate(cache->user, cache->alloc_class, size);
}

void prv_kern_free(void *context, void *pointer) {
    OvKernCache *cache = (OvKernCache *)context;
    cache->free(cache->user, pointer);
}

uint32_t prv_kern_evict(void *, void *) {
    return kov_ok;
}

// A data block for the glyph's bytes; cached glyphs make room when memory runs out.
uint8_t *prv_data_alloc(OvGlyphCache *cache, uint32_t length) {
    for (;;) {
        uint8_t *block =
            (uint8_t *)cache->allocate(cache->user, cache->data_class, length + kDataHeader);
        if (block) {
            // The header keeps the block's own address, from which the block is freed.
            uint8_t *start = block;
            memcpy(block, &start, sizeof start);
            return block + kDataHeader;
        }
        OV_ASSERT_FATAL(OvUtil_Cache_EvictOne(cache->cache) == kov_ok);
    }
}

} // namespace

OvGlyphCache *Ov_Gui_FontGlyphCacheCreate(uint32_t capacity, void *user, int record_class,
                                          int data_class, tOvFontCacheAlloc allocate,
                                          tOvFontCacheFree free) {
    if (capacity == 0 || capacity > UINT16_MAX || !allocate || !free) {
        ASSERT_Log(kOvGuiGlueAssertType, OV_HERE(), __FILE__, __LINE__, __func__, "false");
        return nullptr;
    }
    OvGlyphCache *cache = (OvGlyphCache *)allocate(user, record_class, sizeof(OvGlyphCache));
    if (!cache) return nullptr;
    *cache = OvGlyphCache{free, allocate, user, record_class, data_class, nullptr, nullptr, 0};
    if (OvUtil_Cache_Create(kGlyphEntrySize, (uint16_t)capacity, 1, cache, nullptr,
                            prv_glyph_record_alloc, prv_glyph_record_free, cache, prv_glyph_evict,
                            prv_glyph_compare, &cache->cache) != kov_ok) {
        ASSERT_Log(kOvGuiGlueAssertType, OV_HERE(), __FILE__, __LINE__, __func__, "false");
        free(user, cache);
        return nullptr;
    }
    return cache;
}

uint32_t Ov_Gui_FontGlyphCacheGet(OvGlyphCache *cache, tOvHandle face, uint32_t face_id,
                                  uint16_t size, uint32_t code_point, const OvGlyph **out_glyph) {
    if (!out_glyph || !cache) return kov_invalid_param;
    GlyphEntry probe = {};
    probe.key = GlyphKey{code_point, face_id, size};
    void *found = nullptr;
    if (OvUtil_Cache_Find(cache->cache, &probe, &found) == kov_ok) {
        *out_glyph = &((GlyphEntry *)found)->glyph;
        return 0;
    }
    OvGlyph glyph = {};
    uint32_t status = Ov_Gui_FontGlyphLoad(face, size, code_point, &glyph);
    if (status != 0) return status;
    uint32_t needed = glyph.length;
    if (needed > cache->scratch_size) {
        if (cache->scratch) cache->free(cache->user, cache->scratch);
        cache->scratch_size = 0;
        cache->scratch = (uint8_t *)cache->allocate(cache->user, cache->data_class, needed);
        if (!cache->scratch) return kov_no_mem;
        cache->scratch_size = needed;
    }
    glyph.data = cache->scratch;
    glyph.length = cache->scratch_size;
    if (!glyph.data) {
        // Nothing was ever needed: a glyph without pixels, such as a space.
        glyph.length = 0;
    } else {
        status = Ov_Gui_FontGlyphLoad(face, size, code_point, &glyph);
        if (status != 0) return status;
    }
    uint8_t *data = nullptr;
    if (glyph.length != 0) {
        data = prv_data_alloc(cache, glyph.length);
        memcpy(data, cache->scratch, glyph.length);
    }
    glyph.data = data;
    probe.glyph = glyph;
    GlyphEntry *stored = (GlyphEntry *)OvUtil_Cache_Insert(cache->cache, &probe);
    if (!stored) {
        prv_data_free(cache, data);
        return kov_no_mem;
    }
    *out_glyph = &stored->glyph;
    return 0;
}

void Ov_Gui_FontGlyphCacheDestroy(OvGlyphCache *cache) {
    if (!cache) return;
    OV_ASSERT_FATAL(OvUtil_Cache_Destroy(cache->cache) == kov_ok);
    if (cache->scratch) cache->free(cache->user, cache->scratch);
    cache->free(cache->user, cache);
}

uint32_t Ov_Gui_FontGlyphCacheCount(const OvGlyphCache *cache) {
    return cache ? cache->cache->count : 0;
}

OvKernCache *Ov_Gui_FontKernCacheCreate(uint32_t capacity, void *user, int alloc_class,
                                        tOvFontCacheAlloc allocate, tOvFontCacheFree free) {
    if (capacity == 0 || capacity > UINT16_MAX || !allocate || !free) {
        ASSERT_Log(kOvGuiGlueAssertType, OV_HERE(), __FILE__, __LINE__, __func__, "false");
        return nullptr;
    }
    OvKernCache *cache = (OvKernCache *)allocate(user, alloc_class, sizeof(OvKernCache));
    if (!cache) return nullptr;
    *cache = OvKernCache{free, allocate, user, alloc_class, nullptr};
    if (OvUtil_Cache_Create(kKernEntrySize, (uint16_t)capacity, 1, cache, nullptr, prv_kern_alloc,
                            prv_kern_free, cache, prv_kern_evict, prv_kern_compare,
                            &cache->cache) != kov_ok) {
        ASSERT_Log(kOvGuiGlueAssertType, OV_HERE(), __FILE__, __LINE__, __func__, "false");
        free(user, cache);
        return nullptr;
    }
    return cache;
}

uint32_t Ov_Gui_FontKernCacheGet(OvKernCache *cache, tOvHandle face, uint32_t face_id,
                                 uint16_t size, uint32_t left, uint32_t right,
                                 int32_t *out_kerning) {
    if (!out_kerning || !cache) return kov_invalid_param;
    *out_kerning = 0;
    if (left == 0 || right == 0) return 0;
    KernEntry probe = {left, right, size, face_id, 0};
    void *found = nullptr;
    if (OvUtil_Cache_Find(cache->cache, &probe, &found) == kov_ok) {
        *out_kerning = ((KernEntry *)found)->kerning;
        return 0;
    }
    int32_t kerning = 0;
    uint32_t status = Ov_Gui_FontGetKerning(face, size, left, right, &kerning);
    if (status != 0) return status;
    probe.kerning = kerning;
    OvUtil_Cache_Insert(cache->cache, &probe);
    *out_kerning = kerning;
    return 0;
}

void Ov_Gui_FontKernCacheDestroy(OvKernCache *cache) {
    if (!cache) return;
    OV_ASSERT_FATAL(OvUtil_Cache_Destroy(cache->cache) == kov_ok);
    cache->free(cache->user, cache);
}
