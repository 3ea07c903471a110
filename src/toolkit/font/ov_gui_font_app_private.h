// The per-app glyph and kerning caches of the font back end: sorted caches with least recently
// used eviction over the font engine's glyph records and kerning values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/font/ov_gui_font_ft.h"
#include "util/ovutil_cache.h"

typedef void *(*tOvFontCacheAlloc)(void *user, int alloc_class, size_t size);
typedef void (*tOvFontCacheFree)(void *user, void *block);

struct OvGlyphCache {
    tOvFontCacheFree free;
    tOvFontCacheAlloc allocate;
    void *user;
    int record_class;
    int data_class;
    sOvUtilCache *cache;
    uint8_t *scratch;
    uint32_t scratch_size;
};

struct OvKernCache {
    tOvFontCacheFree free;
    tOvFontCacheAlloc allocate;
    void *user;
    int alloc_class;
    sOvUtilCache *cache;
};

// Allocation classes of the caches' records and of the glyph data.
constexpr int kOvFontCacheRecordClass = 7;
constexpr int kOvFontCacheDataClass = 8;

OvGlyphCache *Ov_Gui_FontGlyphCacheCreate(uint32_t capacity, void *user, int record_class,
                                          int data_class, tOvFontCacheAlloc allocate,
                                          tOvFontCacheFree free);
// 0 and the cached glyph (valid until the next call); 1 without an output; 2 when the entry
// cannot be stored; or the engine's error.
uint32_t Ov_Gui_FontGlyphCacheGet(OvGlyphCache *cache, tOvHandle face, uint32_t face_id,
                                  uint16_t size, uint32_t code_point, const OvGlyph **out_glyph);
void Ov_Gui_FontGlyphCacheDestroy(OvGlyphCache *cache);
// Entries held now.
uint32_t Ov_Gui_FontGlyphCacheCount(const OvGlyphCache *cache);

OvKernCache *Ov_Gui_FontKernCacheCreate(uint32_t capacity, void *user, int alloc_class,
                                        tOvFontCacheAlloc allocate, tOvFontCacheFree free);
// 0 and the kerning; 1 without an output; or the engine's error (kerning 0).
uint32_t Ov_Gui_FontKernCacheGet(OvKernCache *cache, tOvHandle face, uint32_t face_id,
                                 uint16_t size, uint32_t left, uint32_t right,
                                 int32_t *out_kerning);
void Ov_Gui_FontKernCacheDestroy(OvKernCache *cache);
