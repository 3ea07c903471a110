// The asset cache of a toolkit instance: a fixed table of slots holding decoded files (PNG,
// baseline JPEG, ".txi" textures, text and binary files) found by the hash of their path,
// shared by reference counts and replaced least recently used first; and its cache-file names.
#pragma once

#include <cstdint>
#include <cstdio>
#include <pthread.h>

struct GravuInstance;

// Pixel formats of decoded images (bits 16..23: bits per pixel).
constexpr uint32_t kGravuFormatAlpha8 = 0x00080008;
constexpr uint32_t kGravuFormatRgba8888 = 0x00208888;
constexpr uint32_t kGravuFormatBgra8888 = 0x01208888;
constexpr uint32_t kGravuFormatRgba8888Word = 0x02208888;
constexpr uint32_t kGravuFormatBgr888 = 0x01180888;
constexpr uint32_t kGravuFormatRgb565 = 0x01100565;
constexpr uint32_t kGravuFormatArgb4444 = 0x01104444;
// Formats of files that are not images.
constexpr uint32_t kGravuFormatText = 1;
constexpr uint32_t kGravuFormatBinary = 2;

// The largest decoded image a slot takes: far beyond any screen of the watch, and small enough
// that a damaged or hostile file cannot make the cache ask for gigabytes.
constexpr size_t kGravuMaxImageBytes = 64u << 20;

// Slot 0 is never used; slots 1 to 50 hold files.
constexpr int32_t kGravuCacheSlots = 51;
// Entries of prebuilt tables start with a header of this number.
constexpr int32_t kGravuCacheTableMagic = 0x20000040;
constexpr int32_t kGravuCacheNoTable = (int32_t)0x80000000;

// Acquire modes.
enum : int8_t {
    kGravuAcquireLoad1 = 1, // handled as 2
    kGravuAcquireLoad = 2,  // find or load
    kGravuAcquireNoTable = 3,
    kGravuAcquireTableOnly = 4,
};

// Cache states.
enum : int32_t {
    kGravuCacheNoLock = 0,
    kGravuCacheReady = 1,
    kGravuCacheClosing = 2,
};

struct GravuCacheEntry {
    GravuInstance *instance;
    uint32_t hash; // 0 when free
    int32_t number;
    int32_t load_count;
    int8_t age;
    int8_t references;
    int8_t loading;
    uint32_t format;
    int32_t border;
    int8_t nine_top, nine_bottom, nine_left, nine_right;
    int16_t width, height;
    int32_t size;
    int32_t capacity;
    int64_t external_data;
    uint8_t *data;
};

struct GravuAssetCache {
    GravuInstance *instance;
    pthread_mutex_t *lock;
    int32_t state;
    int32_t total;
    GravuCacheEntry *tables[2];
    int32_t slot_count;
    GravuCacheEntry *slots;
};

// Creation, teardown and resizing.
GravuAssetCache *create_cache(GravuInstance *instance);
int destroy_cache(GravuAssetCache *cache);
int resize_cache(GravuAssetCache *cache, int32_t slots);

// Finds or loads a file; the caller holds one reference on a returned slot and releases it.
GravuCacheEntry *acquire_cache_entry(GravuAssetCache *cache, const char *path, int mode);
int release_cache_entry(GravuAssetCache *cache, GravuCacheEntry *entry);
int invalidate_cache_path(GravuAssetCache *cache, const char *path);
int reset_cache_entry(GravuCacheEntry *entry, bool free_data);

// Entry getters.
int32_t cache_entry_number(const GravuCacheEntry *entry);
int32_t cache_entry_load_count(const GravuCacheEntry *entry);
uint32_t cache_entry_format(const GravuCacheEntry *entry);
int32_t cache_entry_border(const GravuCacheEntry *entry);
int32_t cache_entry_nine_top(const GravuCacheEntry *entry);
int32_t cache_entry_nine_bottom(const GravuCacheEntry *entry);
int32_t cache_entry_nine_left(const GravuCacheEntry *entry);
int32_t cache_entry_nine_right(const GravuCacheEntry *entry);
int32_t cache_entry_width(const GravuCacheEntry *entry);
int32_t cache_entry_height(const GravuCacheEntry *entry);
int32_t cache_entry_size(const GravuCacheEntry *entry);
const uint8_t *cache_entry_data(const GravuCacheEntry *entry);

// Prebuilt tables (none is installed in this system).
int set_entry_table(GravuAssetCache *cache, int table, GravuCacheEntry *entries);
GravuCacheEntry *get_table_entry(GravuAssetCache *cache, int table, int32_t index);
int32_t get_table_entry_count(GravuAssetCache *cache, int table);
int32_t table_of_entry(GravuAssetCache *cache, const GravuCacheEntry *entry);

GravuCacheEntry *get_cache_slot(GravuAssetCache *cache, int32_t index);
bool cache_not_ready(const GravuAssetCache *cache);
int cache_lock(GravuAssetCache *cache);
int cache_unlock(GravuAssetCache *cache);

// The name a compiled view is kept under: 0, or 7 when it does not fit the buffer.
int make_cache_file_name(GravuInstance *instance, const char *path, char *buffer, size_t size,
                         bool with_prefix);

// Loads the file of the path into the claimed entry (the cache's loader).
int load_cache_file(GravuAssetCache *cache, GravuCacheEntry *entry, const char *path);
// Decoders the loader uses; each fills the entry's format, size, dimensions and data.
int decode_png_asset(GravuAssetCache *cache, GravuCacheEntry *entry, FILE *file);
int read_texture_file(GravuAssetCache *cache, GravuCacheEntry *entry, FILE *file);
int decode_jpeg_asset(GravuAssetCache *cache, GravuCacheEntry *entry, FILE *file);
// Scans a 9-patch image's first row and column for its stretch marks.
int scan_nine_patch(GravuCacheEntry *entry, const char *name);
