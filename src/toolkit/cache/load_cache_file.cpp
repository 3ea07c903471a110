// Loading one file into an asset-cache slot: the file name below the file system's root, the
// type by extension (a ".txi" texture beside a PNG or BMP is taken first), text and binary
// reads, PNG decoding through libpng's progressive reader, and the 9-patch border scan.
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <string>
#include <string_view>

#include "toolkit/cache/gravu_cache.h"
#include "toolkit/cache/load_cache_picojpeg.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/gravulib/gravulib.h"
#include "util/ovutil_png.h"

namespace {

constexpr const char *kSourcePath = "source/gravu/libgravu/cache/load_cache_file";
constexpr size_t kNameSize = 256;
constexpr int kTextClass = 3;
constexpr int kBinaryClass = 12;
constexpr int kImageClass = 2;
// Binary files are read in steps of this many bytes.
constexpr size_t kBinaryStep = 20000;
// PNG data is fed to the decoder in chunks of this size.
constexpr size_t kPngChunk = 256;
// Images larger than the entry's 16-bit dimensions cannot be held.
constexpr uint32_t kMaxImageSide = 0x7FFF;
constexpr int kMissingFileDelayMs = 100;

// The type comes from the extension alone, not from the contents. kTypeBmp has no decoder in
// load_cache_file, so a BMP loads only through the ".txi" file beside it.
enum FileType {
    kTypeText = 1,
    kTypeBinary = 2,
    kTypeBmp = 3,
    kTypePng = 4,
    kTypeJpeg = 5,
    kTypeTexture = 6
};

// The decoding target: the entry's buffer grows to the decoded size.
struct Target {
    GravuAssetCache *cache;
    GravuCacheEntry *entry;
};

// Keeps a buffer that is already large enough, so a refilled slot reuses its allocation. The entry
// changes only after the reallocation succeeds; on failure data and capacity stay as they were. A
// size of 0 still asks for one byte, so success leaves data non-null.
bool prv_grow(Target &t, size_t size, int alloc_class) {
    GravuCacheEntry *entry = t.entry;
    if ((size_t)entry->capacity >= size && entry->data) return true;
    uint8_t *grown = (uint8_t *)Ov_Gui_Glue_Realloc(t.cache->instance, alloc_class, entry->data,
                                                    size ? size : 1);
    if (!grown) return false;
    entry->data = grown;
    entry->capacity = (int32_t)size;
    return true;
}

// Looks at what follows the last dot of the whole name and compares it case-sensitively, so
// "a.PNG", like a name without a dot, counts as text.
FileType prv_type(const char *name) {
    const char *dot = strrchr(name, '.');
    if (!dot) return kTypeText;
    if (strcmp(dot, ".png") == 0) return kTypePng;
    if (strcmp(dot, ".jpg") == 0 || strcmp(dot, ".jpeg") == 0) return kTypeJpeg;
    if (strcmp(dot, ".bmp") == 0) return kTypeBmp;
    if (strcmp(dot, ".txi") == 0) return kTypeTexture;
    if (strcmp(dot, ".ttf") == 0) return kTypeBinary;
    return kTypeText;
}

bool prv_ends_with(const char *text, const char *suffix) {
    size_t length = strlen(text), suffix_length = strlen(suffix);
    return length >= suffix_length && strcmp(text + length - suffix_length, suffix) == 0;
}

int prv_read_text(GravuAssetCache *cache, GravuCacheEntry *entry, FILE *file) {
    int64_t size = Ov_Gui_Glue_FileSize(cache->instance, file);
    // One below INT32_MAX, because the terminator makes the buffer size + 1 bytes and capacity is
    // an int32_t.
    if (size < 0 || size > INT32_MAX - 1) return kGravuInvalid;
    Target t{cache, entry};
    if (!prv_grow(t, (size_t)size + 1, kTextClass)) return kGravuNoMemory;
    size_t got = Ov_Gui_Glue_FileRead(cache->instance, entry->data, 1, (size_t)size, file);
    entry->data[got] = 0;
    // The length is what was read, not what the file size promised: a short read yields a shorter
    // text that is still terminated.
    entry->size = (int32_t)got;
    entry->format = kGravuFormatText;
    return 0;
}

// Reads until a short read instead of asking for the file size, growing the buffer by one step at
// a time.
int prv_read_binary(GravuAssetCache *cache, GravuCacheEntry *entry, FILE *file) {
    Target t{cache, entry};
    size_t used = 0;
    if (!prv_grow(t, kBinaryStep, kBinaryClass)) return kGravuNoMemory;
    for (;;) {
        // Room is needed for a whole step plus the terminator. With capacity 40000 and 20000 used,
        // 20000 bytes are left, less than 20001, so the buffer grows to 60000 before the next
        // read.
        if ((size_t)entry->capacity - used < kBinaryStep + 1 &&
            !prv_grow(t, (size_t)entry->capacity + kBinaryStep, kBinaryClass)) {
            return kGravuNoMemory;
        }
        size_t got =
            Ov_Gui_Glue_FileRead(cache->instance, entry->data + used, 1, kBinaryStep, file);
        used += got;
        // A file of exactly 20000 bytes takes a second read, which returns 0 and ends the loop.
        if (got < kBinaryStep) break;
    }
    entry->data[used] = 0;
    entry->size = (int32_t)used;
    entry->format = kGravuFormatBinary;
    return 0;
}

// ---- PNG

struct PngJob {
    Target target;
    png_structp png;
    png_infop info;
    // The stride and height are set by prv_png_info once the layout is known; prv_png_row uses
    // them to place and bound rows.
    uint32_t stride;
    uint32_t height;
    // Set by a callback before it jumps out. It stays 0 when libpng itself raised the error, which
    // decode_png_asset then answers with kGravuInvalid.
    int error;
};

// The memory pointer is the instance that decode_png_asset gave to png_create_read_struct_2, so
// libpng's own blocks come from the toolkit's allocator too.
png_voidp prv_png_malloc(png_structp png, png_alloc_size_t size) {
    return Ov_Gui_Glue_Alloc((GravuInstance *)png_get_mem_ptr(png), kImageClass, size);
}

void prv_png_free(png_structp png, png_voidp block) {
    Ov_Gui_Glue_Free((GravuInstance *)png_get_mem_ptr(png), block);
}

// libpng calls this when it reaches the image data, with the header, palette and transparency
// known. It selects transformations that bring every accepted PNG to one of two formats, 8-bit
// single channel or 32-bit RGBA, and then sizes the entry's buffer; rows arrive only afterwards.
void prv_png_info(png_structp png, png_infop info) {
    PngJob *job = (PngJob *)png_get_progressive_ptr(png);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if (width > kMaxImageSide || height > kMaxImageSide) {
        job->error = kGravuInvalid;
        // Control goes back to the setjmp in decode_png_asset, which frees the libpng structures;
        // the error must be stored before the jump.
        png_longjmp(png, 1);
    }
    uint32_t format;
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) {
        format = kGravuFormatAlpha8;
        if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        if (depth == 16) png_set_strip_16(png);
        if (colour == PNG_COLOR_TYPE_GRAY_ALPHA || png_get_valid(png, info, PNG_INFO_tRNS)) {
            // Compositing over black folds the transparency into the single channel: a white pixel
            // at alpha 128 ends up at about 128. Without this a grey and alpha row would carry two
            // bytes per pixel and not match the Alpha8 layout.
            png_color_16 background = {};
            png_set_background(png, &background, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
        }
    } else {
        format = kGravuFormatRgba8888;
        if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
        if (depth == 16) png_set_strip_16(png);
        if (depth < 8) png_set_packing(png);
        // Gives images without transparency a fourth byte of 255. Rows that already carry alpha,
        // from the file or from tRNS, are left as they are.
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
    // Must follow the last transformation and precede the first row, since it fixes the row format
    // libpng delivers.
    png_read_update_info(png, info);
    uint32_t padded_width = 0, padded_height = 0, stride = 0;
    compute_image_layout(format, 0, width, height, &padded_width, &padded_height, &stride);
    size_t size = (size_t)stride * height;
    // The limit is tested before the buffer grows, and it also keeps the size within the int32_t
    // fields of the entry.
    if (size > kGravuMaxImageBytes || !prv_grow(job->target, size, kImageClass)) {
        job->error = kGravuNoMemory;
        png_longjmp(png, 1);
    }
    // A reused buffer still holds the previous file's pixels. Rows that a truncated file never
    // delivers stay zero, and interlace passes are merged into zeroed rows.
    memset(job->target.entry->data, 0, size);
    GravuCacheEntry *entry = job->target.entry;
    entry->format = format;
    entry->width = (int16_t)width;
    entry->height = (int16_t)height;
    entry->size = (int32_t)size;
    job->stride = stride;
    job->height = height;
}

void prv_png_row(png_structp png, png_bytep row, png_uint_32 number, int) {
    PngJob *job = (PngJob *)png_get_progressive_ptr(png);
    // In an interlaced image libpng passes a null row when the current pass brings nothing new for
    // it; the pixels already combined stay.
    if (!row || number >= job->height) return;
    png_progressive_combine_row(png, job->target.entry->data + (size_t)number * job->stride, row);
}

void prv_png_end(png_structp, png_infop) {}

} // namespace

int decode_png_asset(GravuAssetCache *cache, GravuCacheEntry *entry, FILE *file) {
    PngJob job = {};
    job.target = Target{cache, entry};
    job.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, OvUtil_Png_Error,
                                       OvUtil_Png_IgnoreWarning, cache->instance, prv_png_malloc,
                                       prv_png_free);
    if (!job.png) return kGravuNoMemory;
    job.info = png_create_info_struct(job.png);
    if (!job.info) {
        png_destroy_read_struct(&job.png, nullptr, nullptr);
        return kGravuNoMemory;
    }
    uint8_t chunk[kPngChunk];
    // libpng errors and the jumps of prv_png_info land here. The entry may already have a grown
    // buffer and a size, so the size is cleared; the buffer is left to load_cache_file, which
    // frees it on failure.
    if (setjmp(png_jmpbuf(job.png))) {
        png_destroy_read_struct(&job.png, &job.info, nullptr);
        entry->size = 0;
        return job.error ? job.error : kGravuInvalid;
    }
    png_set_progressive_read_fn(job.png, &job, prv_png_info, prv_png_row, prv_png_end);
    for (;;) {
        size_t got = Ov_Gui_Glue_FileRead(cache->instance, chunk, 1, sizeof chunk, file);
        if (got == 0) break;
        // Runs the info, row and end callbacks from inside the call, as far as the data fed so far
        // allows.
        png_process_data(job.png, job.info, chunk, got);
    }
    png_destroy_read_struct(&job.png, &job.info, nullptr);
    // A file that ends before its image header is no image.
    return entry->size > 0 ? 0 : kGravuInvalid;
}

// Reads a 40-byte header and then the pixels as they are, without conversion, so the format,
// border and dimensions are whatever the header states. Besides ".txi" paths it also serves a PNG
// or BMP with a texture beside it.
int read_texture_file(GravuAssetCache *cache, GravuCacheEntry *entry, FILE *file) {
    uint8_t header[40];
    GravuInstance *instance = cache->instance;
    if (Ov_Gui_Glue_FileRead(instance, header, 1, sizeof header, file) != sizeof header)
        return kGravuInvalid;
    // Fields are copied out because the byte array has no alignment guarantee for a uint32_t; they
    // are read in the machine's byte order.
    auto u32 = [&](size_t at) {
        uint32_t value;
        memcpy(&value, header + at, sizeof value);
        return value;
    };
    // The second field packs the header size, 40, in its low half and the version, 0x2000, in its
    // high half. prv_finish in the JPEG converter writes the same values, so both places must
    // change together.
    if (u32(0) != 0x0A697874 || u32(4) != (40u | 0x2000u << 16)) return kGravuInvalid;
    uint32_t offset = u32(12), format = u32(16), border = u32(20), width = u32(24),
             height = u32(28);
    uint32_t size = u32(32);
    if (width > kMaxImageSide || height > kMaxImageSide) return kGravuInvalid;
    Target t{cache, entry};
    if (size > kGravuMaxImageBytes || !prv_grow(t, size, kImageClass)) return kGravuNoMemory;
    // An offset of 0 or 40 means the pixels follow the header directly, where the file already
    // stands; prv_finish leaves it 0.
    if (offset != 0 && offset != sizeof header) {
        if (Ov_Gui_Glue_FileSeek(instance, file, (long)offset, SEEK_SET) != 0)
            return Ov_Gui_Glue_GetErrno();
    }
    errno = 0;
    if (Ov_Gui_Glue_FileRead(instance, entry->data, 1, size, file) != size)
        return Ov_Gui_Glue_GetErrno();
    // The fields are filled only after the pixels have been read, so a texture that fails earlier
    // leaves them cleared for the decoder that is tried next.
    entry->format = format;
    entry->border = (int32_t)border;
    entry->width = (int16_t)width;
    entry->height = (int16_t)height;
    entry->size = (int32_t)size;
    return 0;
}

// Measures the unstretched margins of a 9-patch. Marks in row 0 give left and right, marks in
// column 0 give top and bottom; the pixels themselves are not changed, and the marker border stays
// in the image.
int scan_nine_patch(GravuCacheEntry *entry, const char *name) {
    // Bits 16 to 23 of the format are its depth: 0x01100565 has 0x10 there, so 16 bits or 2 bytes.
    // Text and binary formats give 0 and are refused.
    uint32_t bits = (entry->format >> 16) & 0xFF;
    uint32_t bytes = bits / 8;
    if (bytes == 0 || bytes > 4 || entry->width < 3 || entry->height < 3 || !entry->data)
        return kGravuInvalid;
    // The bytes of an opaque black pixel in the entry's format. Formats without a case, such as
    // RGB565 and BGR888, have no alpha bits to set, so their mark is all zeros.
    uint8_t black[4] = {0, 0, 0, 0};
    switch (entry->format) {
    case kGravuFormatArgb4444:
        black[1] = 0xF0;
        break; // the u16 0xF000, little-endian
    case kGravuFormatRgba8888:
    case kGravuFormatBgra8888:
        black[3] = 0xFF;
        break;
    case kGravuFormatRgba8888Word:
        black[3] = 0xFF;
        break; // the u32 0xFF000000
    default:
        break;
    }
    uint32_t padded = 0, padded_height = 0, stride = 0;
    compute_image_layout(entry->format, (uint32_t)entry->border, (uint32_t)entry->width,
                         (uint32_t)entry->height, &padded, &padded_height, &stride);
    // A texture file's data size is its own field: rows it does not hold cannot be scanned.
    if (entry->border < 0 || (uint64_t)stride * (uint64_t)entry->height > (uint64_t)entry->size)
        return kGravuInvalid;
    auto marked = [&](int x, int y) {
        return memcmp(entry->data + (size_t)y * stride + (size_t)x * bytes, black, bytes) == 0;
    };
    // Pixels before the first mark (the corner included) and after the first run of marks.
    auto measure = [&](int length, bool along_row, int *before, int *after) {
        int first = -1, end = -1;
        for (int i = 1; i < length; i++) {
            bool mark = along_row ? marked(i, 0) : marked(0, i);
            if (mark && first < 0) first = i;
            if (!mark && first >= 0) {
                end = i;
                break;
            }
        }
        if (first < 0) {
            *before = *after = 0;
            return;
        }
        // The marks ran up to the last pixel, so nothing follows them.
        if (end < 0) end = length;
        *before = first;
        *after = length - end;
    };
    int left_count, right_count, top_count, bottom_count;
    measure(entry->width, true, &left_count, &right_count);
    measure(entry->height, false, &top_count, &bottom_count);
    // One pixel less on each side, for the marker border. In a row of 12 with marks at 4 to 7,
    // before is 4 and after is 12 - 8 = 4, so left and right are both 3, around 4 stretchable
    // pixels.
    int left = left_count - 1, right = right_count - 1, top = top_count - 1,
        bottom = bottom_count - 1;
    // No marks at all gives -1, and a stretch area touching the image's edge gives 0; either way
    // the file is refused.
    if (left <= 0 || right <= 0 || top <= 0 || bottom <= 0) {
        return report_error(kSourcePath, 926, kGravuInvalid, "Invalid 9-patch file", name, nullptr,
                            kGravuInvalid);
    }
    // The entry keeps margins in int8_t, so larger ones are capped at 127.
    entry->nine_left = (int8_t)(left > 127 ? 127 : left);
    entry->nine_right = (int8_t)(right > 127 ? 127 : right);
    entry->nine_top = (int8_t)(top > 127 ? 127 : top);
    entry->nine_bottom = (int8_t)(bottom > 127 ? 127 : bottom);
    return 0;
}

// Runs mostly without the cache lock, so file access and decoding do not hold up other users of
// the cache. Its own reference pins the entry meanwhile, and loading is cleared only when the
// result is final. Returns 0 with a filled entry, or an error with the buffer freed.
int load_cache_file(GravuAssetCache *cache, GravuCacheEntry *entry, const char *path) {
    GravuInstance *instance = cache->instance;
    mutex_lock(cache->lock, kGravuMutexWait);
    entry->references++;
    mutex_unlock(cache->lock);

    char name[kNameSize] = {};
    // These forms are used as they stand; other paths are appended to the file system's root. An
    // empty path counts as absolute too, which keeps the root itself from being opened.
    bool absolute = strncmp(path, "http://", 7) == 0 || path[0] == 0 || path[0] == '/' ||
                    path[0] == '\\' || (path[0] && path[1] == ':');
    if (!absolute) Ov_Gui_Glue_GetFsRoot(instance, name, sizeof name);
    strlcat_checked(name, path, sizeof name);

    // The decoded fields start empty; the buffer is kept for reuse.
    mutex_lock(cache->lock, kGravuMutexWait);
    entry->external_data = 0;
    entry->border = 0;
    entry->nine_top = entry->nine_bottom = entry->nine_left = entry->nine_right = 0;
    entry->width = entry->height = 0;
    entry->size = 0;
    entry->format = 0;
    // The old capacity leaves the total before decoding may change it, and the new one is added at
    // the end. On failure nothing is added, which matches the freed buffer.
    cache->total -= entry->capacity;
    mutex_unlock(cache->lock);

    FileType type = prv_type(name);
    int result = kGravuInvalid;
    bool done = false;
    if (type == kTypePng || type == kTypeBmp) {
        // Four bytes more than the name, for ".txi": "a.png" is looked up as "a.png.txi".
        char texture[kNameSize + 4];
        snprintf(texture, sizeof texture, "%s.txi", name);
        FILE *file = Ov_Gui_Glue_FileOpen(instance, texture, "rb");
        if (file) {
            // A texture that cannot be read is not fatal: done stays false and the file named by
            // the path is tried instead.
            done = read_texture_file(cache, entry, file) == 0;
            Ov_Gui_Glue_FileClose(instance, file);
            if (done) result = 0;
        }
    }
    if (!done) {
        FILE *file = Ov_Gui_Glue_FileOpen(instance, name, "rb");
        if (!file) {
            // Fetched before the delay and the report, which could change it.
            int error = Ov_Gui_Glue_GetErrno();
            // The delay and the report are skipped when the cache is not ready.
            if (!cache_not_ready(cache)) {
                sleep_ms(kMissingFileDelayMs);
                report_error(kSourcePath, 209, error, "Invalid path", name, nullptr, 0);
            }
            // An open that failed without an error code must still give a non-zero result, or the
            // entry would count as loaded.
            result = error ? error : kGravuNotFound;
        } else {
            switch (type) {
            case kTypeText:
                result = prv_read_text(cache, entry, file);
                break;
            case kTypeBinary:
                result = prv_read_binary(cache, entry, file);
                break;
            case kTypePng:
                result = decode_png_asset(cache, entry, file);
                break;
            case kTypeJpeg:
                result = decode_jpeg_asset(cache, entry, file);
                break;
            case kTypeTexture:
                result = read_texture_file(cache, entry, file);
                break;
            default:
                result = report_error(kSourcePath, 252, kGravuInvalid, "Invalid file type", name,
                                      nullptr, kGravuInvalid);
                break;
            }
            Ov_Gui_Glue_FileClose(instance, file);
        }
    }

    mutex_lock(cache->lock, kGravuMutexWait);
    if (result != 0) {
        // Decoders leave partly filled buffers behind on failure; they are all released here,
        // under the lock, with the fields that describe them.
        Ov_Gui_Glue_Free(instance, entry->data);
        entry->data = nullptr;
        entry->capacity = 0;
        entry->size = 0;
        entry->loading = 0;
        entry->references--;
        mutex_unlock(cache->lock);
        return result;
    }
    mutex_unlock(cache->lock);
    // The name is still the requested one when a texture beside the PNG was used, so ".9.png"
    // covers that case and ".9.png.txi" a texture requested directly. The result is not used: an
    // image with invalid marks still loads, with its margins at 0.
    if (entry->size > 0 && (prv_ends_with(name, ".9.png") || prv_ends_with(name, ".9.png.txi"))) {
        scan_nine_patch(entry, name);
    }
    mutex_lock(cache->lock, kGravuMutexWait);
    entry->load_count++;
    // Cleared after the 9-patch scan, so the margins are in place once the entry stops being
    // marked as loading.
    entry->loading = 0;
    entry->references--;
    cache->total += entry->capacity;
    mutex_unlock(cache->lock);
    return 0;
}

int make_cache_file_name(GravuInstance *, const char *path, char *buffer, size_t size,
                         bool with_prefix) {
    if (!path || !buffer || size == 0) return kGravuInvalid;
    std::string_view prefix = with_prefix ? "/mnt/cache/" : "";
    std::string name(prefix);
    const char *p = path;
    if (strncmp(p, "http://", 7) == 0) p += 7;
    bool first = true;
    // A '#' ends the name, so whatever follows it in the path does not lead to a separate cache
    // file.
    for (; *p && *p != '#'; p++, first = false) {
        char c = *p;
        // A leading dot or separator becomes '#', which cannot come from the path itself because
        // the loop stops there: "/apps/x.js" gives "#apps-x.js.cache".
        if (first && (c == '.' || c == '/' || c == ':' || c == '\\')) {
            name.push_back('#');
        } else {
            name.push_back(c == '/' || c == ':' || c == '\\' ? '-' : c);
        }
    }
    name += ".cache";
    // The name, its terminator and one spare byte must fit.
    if (name.size() + 2 > size) {
        glue_error(kGravuTooBig, 0);
        return kGravuTooBig;
    }
    // The zeroed buffer supplies the terminator for the copy below.
    memset(buffer, 0, size);
    memcpy(buffer, name.data(), name.size());
    return 0;
}
