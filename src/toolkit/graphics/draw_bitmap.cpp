// Bitmaps of the graphics context: texture uploads into the slots that mirror the asset cache,
// run-length and 1-bit expansion, edge clearing, nine-patch drawing and textured quads.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "toolkit/graphics/graphics_private.h"

namespace {

constexpr uint32_t kFormatRowMask = 0x0fffffff;
constexpr uint32_t kFormatCoverage1 = 0x0010001;
constexpr uint32_t kFormatMono1 = 0x0010010;
constexpr uint32_t kFormatAlpha8 = 0x0080008;
constexpr uint32_t kFormatSixBit = 0x2186666;

// Edge clearing writes zeros from this buffer, so strips are sized to fit it.
constexpr int kZeroBufferSize = 1024;
// How many columns and rows beyond the image are cleared when the texture is larger.
constexpr int kEdgeClear = 4;

struct UploadRow {
    uint32_t format; // low 28 bits of the pixel format
    GLint internal;
    GLenum source_format;
    GLenum source_type;
};

// 1-bit rows are expanded here to one byte (coverage) or three bytes (black and white) per
// pixel, which gives the results of a colour-index upload on any GL profile.
constexpr UploadRow kUploadTable[] = {
    {kFormatCoverage1, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE},
    {kFormatMono1, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE},
    {kFormatAlpha8, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE},
    {0x0180888, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE},
    {0x0208888, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE},
    {0x1100565, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {0x1104444, GL_RGBA, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV},
    {0x1105551, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {0x1180888, GL_RGB, GL_BGR, GL_UNSIGNED_BYTE},
    {0x1208888, GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE},
    {0x2101555, GL_RGBA, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV},
    {0x2208888, GL_RGBA, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8},
    {kFormatSixBit, GL_RGBA, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8},
};

const UploadRow *prv_upload_row(uint32_t format) {
    for (const UploadRow &row : kUploadTable) {
        if (row.format == (format & kFormatRowMask)) return &row;
    }
    return nullptr;
}

bool prv_is_run_length(uint32_t format) {
    return ((format >> 28) & 3) == 1;
}

// Expands run-length data: a header with bit 7 set repeats the next pixel (header & 0x7f)
// times, any other header is followed by that many literal pixels. Decoding stops at the end
// of the input, also in the middle of a packet. Returns the expanded bytes or null (12 or 22).
uint8_t *prv_expand_run_length(const uint8_t *data, int32_t size, int p, int64_t needed,
                               int32_t *out_size, int *error) {
    int64_t pixels = 0;
    for (int32_t i = 0; i < size;) {
        uint8_t header = data[i++];
        int count = header & 0x7f;
        pixels += count;
        i += (header & 0x80) ? p : count * p;
    }
    // The upload reads the whole padded image, however short the stream turns out to be.
    if (pixels < needed) pixels = needed;
    uint8_t *out = (uint8_t *)calloc((size_t)(pixels > 0 ? pixels : 1), (size_t)p);
    if (!out) {
        *error = kGravuNoMemory;
        return nullptr;
    }
    int64_t limit = pixels * p, w = 0;
    for (int32_t i = 0; i < size && w < limit;) {
        uint8_t header = data[i++];
        int count = header & 0x7f;
        if (header & 0x80) {
            if (i + p > size) break;
            for (int k = 0; k < count && w + p <= limit; k++, w += p) memcpy(out + w, data + i, p);
            i += p;
        } else {
            for (int k = 0; k < count && i + p <= size && w + p <= limit; k++, w += p, i += p)
                memcpy(out + w, data + i, p);
        }
    }
    *out_size = (int32_t)limit;
    return out;
}

// One byte (coverage 0 or 255) or three bytes (black or white) per pixel from rows of bits,
// least significant bit first, each row padded to whole 32-bit words.
uint8_t *prv_expand_bits(const uint8_t *data, int32_t size, uint32_t w, uint32_t h, int channels) {
    uint32_t stride = (w + 31) / 32 * 4;
    uint8_t *out = (uint8_t *)calloc((size_t)w * h * channels + 1, 1);
    if (!out) return nullptr;
    for (uint32_t y = 0; y < h; y++) {
        for (uint32_t x = 0; x < w; x++) {
            uint64_t at = (uint64_t)y * stride + x / 8;
            bool on = at < (uint64_t)size && ((data[at] >> (x % 8)) & 1);
            if (on) memset(out + ((size_t)y * w + x) * channels, 0xff, channels);
        }
    }
    return out;
}

// Widens 24-bit words of four 6-bit channels (A bits 0-5, B 6-11, G 12-17, R 18-23) to 32-bit
// words with R in the high byte. Source rows have the given stride (run-length data none).
uint32_t *prv_widen_six_bit(const uint8_t *data, int32_t size, uint32_t w, uint32_t h,
                            uint32_t stride) {
    uint32_t *out = (uint32_t *)calloc((size_t)w * h + 1, sizeof(uint32_t));
    if (!out) return nullptr;
    for (uint32_t y = 0; y < h; y++) {
        for (uint32_t x = 0; x < w; x++) {
            uint64_t at = (uint64_t)y * stride + (uint64_t)x * 3;
            if (at + 2 >= (uint64_t)size) continue;
            uint32_t word = data[at] | (data[at + 1] << 8) | (data[at + 2] << 16);
            uint32_t a = (word & 0x3f) * 255 / 63, b = ((word >> 6) & 0x3f) * 255 / 63;
            uint32_t g = ((word >> 12) & 0x3f) * 255 / 63, r = ((word >> 18) & 0x3f) * 255 / 63;
            out[(size_t)y * w + x] = r << 24 | g << 16 | b << 8 | a;
        }
    }
    return out;
}

// Zeros the columns right of and the rows below the image, so that linear filtering at its
// edges reads transparent texels instead of what an earlier, larger image left there.
void prv_clear_edges(const sOvGlTable *gl, const GravuTextureSlot *slot, int w, int h) {
    static const uint8_t kZeros[kZeroBufferSize] = {};
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (slot->texture_width > w) {
        int columns = std::min(kEdgeClear, slot->texture_width - w);
        int strip = kZeroBufferSize / (columns * 4);
        for (int y = 0; y < h; y += strip) {
            gl->glTexSubImage2D(GL_TEXTURE_2D, 0, w, y, columns, std::min(strip, h - y), GL_RGBA,
                                GL_UNSIGNED_BYTE, kZeros);
        }
    }
    if (slot->texture_height > h) {
        int rows = std::min(kEdgeClear, slot->texture_height - h);
        int strip = kZeroBufferSize / (rows * 4);
        for (int x = 0; x < w; x += strip) {
            gl->glTexSubImage2D(GL_TEXTURE_2D, 0, x, h, std::min(strip, w - x), rows, GL_RGBA,
                                GL_UNSIGNED_BYTE, kZeros);
        }
    }
}

// Brings the slot's texture up to the given content. Failures are reported and leave the
// texture as it was.
void prv_upload(GravuTextureSlot *slot, int32_t content_id, uint32_t format, int32_t border,
                int32_t width, int32_t height, int32_t size, const void *data) {
    const UploadRow *row = prv_upload_row(format);
    if (!row) {
        graphics_fail(kGravuInvalid);
        return;
    }
    const uint8_t *pixels = (const uint8_t *)data;
    int32_t pixel_size = size;
    uint8_t *expanded = nullptr;
    void *widened = nullptr;
    uint32_t padded_w = 0, padded_h = 0, stride = 0;
    compute_image_layout(format, (uint32_t)border, (uint32_t)width, (uint32_t)height, &padded_w,
                         &padded_h, &stride);
    bool run_length = prv_is_run_length(format);
    int p = (int)((format >> 19) & 0x1f);
    if (run_length) {
        if (p == 0 || !data) {
            graphics_fail(kGravuInvalid);
            return;
        }
        int error = 0;
        expanded = prv_expand_run_length(pixels, size, p, (int64_t)padded_w * padded_h, &pixel_size,
                                         &error);
        if (!expanded) {
            graphics_fail(error);
            return;
        }
        pixels = expanded;
        stride = padded_w * (uint32_t)p;
    } else if (data && (int64_t)size < (int64_t)stride * padded_h) {
        // Image files say how large they are; one that holds fewer bytes than its size needs is
        // refused rather than read past its end.
        graphics_fail(kGravuInvalid);
        return;
    }
    uint32_t low = format & kFormatRowMask;
    bool packed = run_length;
    if (!run_length && (low == kFormatCoverage1 || low == kFormatMono1)) {
        uint8_t *bits =
            prv_expand_bits(pixels, pixel_size, padded_w, padded_h, low == kFormatMono1 ? 3 : 1);
        if (!bits) {
            graphics_fail(kGravuNoMemory);
            return;
        }
        widened = bits;
        pixels = bits;
        packed = true;
    } else if (low == kFormatSixBit) {
        widened = prv_widen_six_bit(pixels, pixel_size, padded_w, padded_h, stride);
        if (!widened) {
            free(expanded);
            graphics_fail(kGravuNoMemory);
            return;
        }
        pixels = (const uint8_t *)widened;
        packed = false; // 32-bit words are always aligned
    }
    const sOvGlTable *gl = graphics_gl();
    if (slot->internal_format != (uint32_t)row->internal ||
        slot->texture_width < (int32_t)padded_w || slot->texture_height < (int32_t)padded_h) {
        gl->glTexImage2D(GL_TEXTURE_2D, 0, row->internal, (GLsizei)padded_w, (GLsizei)padded_h, 0,
                         row->source_format, row->source_type, nullptr);
        slot->internal_format = (uint32_t)row->internal;
        slot->texture_width = (int32_t)padded_w;
        slot->texture_height = (int32_t)padded_h;
    }
    slot->content_id = content_id;
    prv_clear_edges(gl, slot, (int)padded_w, (int)padded_h);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, packed ? 1 : 4);
    if (pixels) {
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, (GLsizei)padded_w, (GLsizei)padded_h,
                            row->source_format, row->source_type, pixels);
    }
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    free(expanded);
    free(widened);
}

// Bitmaps drawn through slot 0 with a forced upload (glyphs, images of prebuilt tables) keep a
// texture of their own, found again by their bytes: uploading into a texture that a queued draw
// still reads stalls the GL pipeline, which made every glyph cost several shapes. The upload is
// the same as slot 0's, with transparent texels beyond the image as slot 0's edge clearing
// leaves them, so the pixels drawn are the same.
constexpr int32_t kGlyphTextureMaxBytes = 16384; // larger bitmaps still go through slot 0
constexpr size_t kGlyphTextureCapacity = 1024;   // textures kept; the least recently used go
constexpr size_t kGlyphTextureEvictBatch = 64;

struct GlyphTexture {
    uint32_t format;
    int32_t border, width, height;
    std::vector<uint8_t> bytes;
    GravuTextureSlot slot;
    uint64_t last_use;
};

struct GlyphTextures {
    std::unordered_multimap<uint64_t, GlyphTexture *> by_hash;
    uint64_t clock = 0;
};

uint64_t prv_hash(uint32_t format, int32_t border, int32_t width, int32_t height,
                  const uint8_t *data, int32_t size) {
    uint64_t h = 0xcbf29ce484222325ull; // FNV-1a
    auto mix = [&h](uint64_t v) {
        for (int i = 0; i < 8; i++) {
            h ^= (v >> (8 * i)) & 0xff;
            h *= 0x100000001b3ull;
        }
    };
    mix(format);
    mix((uint64_t)(uint32_t)border << 32 | (uint32_t)size);
    mix((uint64_t)(uint32_t)width << 32 | (uint32_t)height);
    for (int32_t i = 0; i < size; i++) {
        h ^= data[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

void prv_delete_glyph_texture(const sOvGlTable *gl, GlyphTexture *t) {
    if (t->slot.texture) gl->glDeleteTextures(1, &t->slot.texture);
    delete t;
}

// Drops the least recently used textures once the cache is full.
void prv_evict_glyph_textures(const sOvGlTable *gl, GlyphTextures *cache) {
    if (cache->by_hash.size() < kGlyphTextureCapacity) return;
    std::vector<uint64_t> uses;
    uses.reserve(cache->by_hash.size());
    for (auto &entry : cache->by_hash) uses.push_back(entry.second->last_use);
    std::nth_element(uses.begin(), uses.begin() + (kGlyphTextureEvictBatch - 1), uses.end());
    uint64_t limit = uses[kGlyphTextureEvictBatch - 1];
    for (auto it = cache->by_hash.begin(); it != cache->by_hash.end();) {
        if (it->second->last_use <= limit) {
            prv_delete_glyph_texture(gl, it->second);
            it = cache->by_hash.erase(it);
        } else {
            ++it;
        }
    }
}

// The texture holding the bitmap, uploaded when it is new; null when it cannot be made.
GravuTextureSlot *prv_glyph_texture(GravuGraphics *graphics, uint32_t format, int32_t border,
                                    int32_t width, int32_t height, int32_t size,
                                    const uint8_t *data) {
    const sOvGlTable *gl = graphics_gl();
    GlyphTextures *cache = (GlyphTextures *)graphics->glyph_textures;
    if (!cache) {
        cache = new (std::nothrow) GlyphTextures;
        if (!cache) return nullptr;
        graphics->glyph_textures = cache;
    }
    uint64_t hash = prv_hash(format, border, width, height, data, size);
    auto range = cache->by_hash.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        GlyphTexture *t = it->second;
        if (t->format == format && t->border == border && t->width == width &&
            t->height == height && t->bytes.size() == (size_t)size &&
            memcmp(t->bytes.data(), data, (size_t)size) == 0) {
            t->last_use = ++cache->clock;
            gl->glBindTexture(GL_TEXTURE_2D, t->slot.texture);
            return &t->slot;
        }
    }
    const UploadRow *row = prv_upload_row(format);
    if (!row) return nullptr;
    prv_evict_glyph_textures(gl, cache);
    GlyphTexture *t = new (std::nothrow) GlyphTexture{
        format, border, width, height, std::vector<uint8_t>(data, data + size), {}, ++cache->clock};
    if (!t) return nullptr;
    uint32_t padded_w = 0, padded_h = 0, stride = 0;
    compute_image_layout(format, (uint32_t)border, (uint32_t)width, (uint32_t)height, &padded_w,
                         &padded_h, &stride);
    gl->glGenTextures(1, &t->slot.texture);
    gl->glBindTexture(GL_TEXTURE_2D, t->slot.texture);
    graphics_set_bitmap_sampling();
    // Room for the cleared edge, as a larger slot 0 texture would have.
    int32_t tw = (int32_t)padded_w + kEdgeClear, th = (int32_t)padded_h + kEdgeClear;
    gl->glTexImage2D(GL_TEXTURE_2D, 0, row->internal, tw, th, 0, row->source_format,
                     row->source_type, nullptr);
    t->slot.internal_format = (uint32_t)row->internal;
    t->slot.texture_width = tw;
    t->slot.texture_height = th;
    prv_upload(&t->slot, 0, format, border, width, height, size, data);
    cache->by_hash.emplace(hash, t);
    return &t->slot;
}

} // namespace

void graphics_set_bitmap_sampling() {
    const sOvGlTable *gl = graphics_gl();
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void graphics_free_glyph_textures(GravuGraphics *graphics) {
    GlyphTextures *cache = (GlyphTextures *)graphics->glyph_textures;
    if (!cache) return;
    for (auto &entry : cache->by_hash) prv_delete_glyph_texture(graphics_gl(), entry.second);
    delete cache;
    graphics->glyph_textures = nullptr;
}

int graphics_draw_texture_quad(GravuGraphics *graphics, uint32_t color, int32_t brightness,
                               uint32_t format, float dx, float dy, float dw, float dh, float sx,
                               float sy, float sw, float sh, float texture_width,
                               float texture_height) {
    if (texture_width <= 0.0f || texture_height <= 0.0f) return kGravuOk;
    GravuDrawRecord record;
    graphics_init_draw_record(&record, color, brightness);
    // Texture coordinates 0 .. 1 of the quad map onto the source rectangle.
    record.texture_transform[0] = sw / texture_width;
    record.texture_transform[4] = sh / texture_height;
    record.texture_transform[6] = sx / texture_width;
    record.texture_transform[7] = sy / texture_height;
    uint32_t low = format & kFormatRowMask;
    int program = (low == kFormatCoverage1 || low == kFormatAlpha8) ? kGravuProgramAlphaMask
                                                                    : kGravuProgramImage;
    GravuMatrix pretransform;
    graphics_box_pretransform(&pretransform, dx, dy, dw, dh);
    graphics_draw_mesh(graphics, graphics_program(graphics, program), &record,
                       graphics_current_matrix(graphics), &pretransform,
                       &graphics->meshes[kGravuMeshTextureQuad]);
    return kGravuOk;
}

int graphics_draw_bitmap(GravuGraphics *graphics, int x, int y, int w, int h, uint32_t color,
                         int32_t brightness, int slot_index, int32_t content_id, uint32_t format,
                         int32_t border, int top, int bottom, int left, int right,
                         int32_t image_width, int32_t image_height, int32_t data_size,
                         const void *data) {
    if (!graphics) return graphics_fail(kGravuInvalid);
    if (graphics->pick) return graphics_fill_rect(graphics, x, y, 0, 0, w, h, 0xffffffffu, 0);
    bool forced = slot_index < 0;
    if (forced) slot_index = 0;
    if (slot_index >= graphics->texture_slot_count) return graphics_fail(kGravuInvalid);
    GravuTextureSlot *slot = &graphics->texture_slots[slot_index];
    const sOvGlTable *gl = graphics_gl();
    gl->glActiveTexture(GL_TEXTURE0);
    bool nine_patch = top != 0 || bottom != 0 || left != 0 || right != 0;
    GravuTextureSlot *own = nullptr;
    if (forced && !nine_patch && data && data_size > 0 && data_size <= kGlyphTextureMaxBytes) {
        own = prv_glyph_texture(graphics, format, border, image_width, image_height, data_size,
                                (const uint8_t *)data);
    }
    if (own) {
        return graphics_draw_texture_quad(graphics, color, brightness, format, (float)x, (float)y,
                                          (float)w, (float)h, 0.0f, 0.0f, (float)image_width,
                                          (float)image_height, (float)own->texture_width,
                                          (float)own->texture_height);
    }
    if (!slot->texture) {
        gl->glGenTextures(1, &slot->texture);
        gl->glBindTexture(GL_TEXTURE_2D, slot->texture);
        graphics_set_bitmap_sampling();
        forced = true;
    } else {
        gl->glBindTexture(GL_TEXTURE_2D, slot->texture);
    }
    if (forced || slot->content_id != content_id) {
        prv_upload(slot, content_id, format, border, image_width, image_height, data_size, data);
    }
    float tw = (float)slot->texture_width, th = (float)slot->texture_height;
    if (!nine_patch) {
        return graphics_draw_texture_quad(graphics, color, brightness, format, (float)x, (float)y,
                                          (float)w, (float)h, 0.0f, 0.0f, (float)image_width,
                                          (float)image_height, tw, th);
    }
    if (h < top + bottom || w < left + right) return kGravuOk;
    // Nine patches: the source carries a one-pixel marker frame round the image.
    const float source_x[4] = {1.0f, 1.0f + left, (float)(image_width - right - 1),
                               (float)(image_width - 1)};
    const float source_y[4] = {1.0f, 1.0f + top, (float)(image_height - bottom - 1),
                               (float)(image_height - 1)};
    const float dest_x[4] = {(float)x, (float)(x + left), (float)(x + w - right), (float)(x + w)};
    const float dest_y[4] = {(float)y, (float)(y + top), (float)(y + h - bottom), (float)(y + h)};
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            graphics_draw_texture_quad(graphics, color, brightness, format, dest_x[c], dest_y[r],
                                       dest_x[c + 1] - dest_x[c], dest_y[r + 1] - dest_y[r],
                                       source_x[c], source_y[r], source_x[c + 1] - source_x[c],
                                       source_y[r + 1] - source_y[r], tw, th);
        }
    }
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    return kGravuOk;
}
