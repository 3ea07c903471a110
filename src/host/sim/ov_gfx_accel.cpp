// The 2-D graphics accelerator, executed in software: command queues, surfaces and the frame.
#include "host/sim/ov_gfx_accel.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "host/sim/ov_gfx_accel_raster_private.h"

namespace {

// A surface is at most this many pixels each way: the screen is 300, intermediate surfaces are a
// primitive's bounds.
constexpr uint32_t kMaxSurfaceSide = 2048;
// A queue holds at most this many records, whatever capacity it was asked for.
constexpr uint32_t kMaxQueueRecords = 4096;
// Surface ids count up from 1, so 0 cannot clash with an entry of the surface map; the surface
// makers also return 0 for failure.
constexpr int32_t kFrameBufferId = 0;
constexpr uint32_t kBytesPerPixel = 4;

// The records lie back to back in bytes with no index, and their sizes differ by kind, so count is
// kept beside them. The capacity is in records, not bytes.
struct Queue {
    uint32_t capacity = 0;
    uint32_t count = 0;
    std::vector<uint8_t> bytes;
};

// The pixels are held as RGBA with width x height x 4 bytes, whatever the source format was;
// format is kept only to be reported by Ov_GfxAccel_SurfaceInfo.
struct Surface {
    uint32_t width = 0, height = 0;
    uint32_t format = 0;
    std::vector<uint8_t> rgba;
};

// The lock guards both maps and both counters. Ids are handed out upwards and not taken back on
// deletion, so a stale id finds nothing instead of a newer object.
struct State {
    std::mutex lock;
    std::map<int32_t, Queue> queues;
    std::map<int32_t, Surface> surfaces;
    int32_t nextQueue = 1;
    int32_t nextSurface = 1;
};

State &prv_state() {
    static State s;
    return s;
}

// What one execution draws with: its records and the blit sources, copied out under the lock so
// that the frame is reached without holding it (the frame's owner may hold its GL context while
// it calls in here). The frame buffer (id 0) as a source is read at one pixel per screen pixel.
struct Job {
    std::vector<uint8_t> bytes;
    // Offsets into bytes where each accepted record starts, in drawing order.
    std::vector<size_t> records;
    std::map<int32_t, Surface> sources;
    bool needsFrame = false;
    Surface frame;
    // Storage behind the pointer prv_lookup returns; the next lookup overwrites it, so a result is
    // good for one blit only.
    sOvGfxSource found;
};

// Reads the whole screen at the frame's scale and keeps the top left pixel of each n x n block.
// With side 300 and scale 2 the read takes 600 x 600 x 4 bytes, and screen pixel (1, 1) comes from
// byte (2 * 600 + 2) * 4 = 4808. If the read fails, job->frame stays empty and blits from it draw
// nothing.
void prv_read_frame_source(const FrameAccess &st, Job *job) {
    if (!st.read) return;
    int n = st.scale, side = st.screen;
    std::vector<uint8_t> scaled((size_t)side * n * side * n * kBytesPerPixel);
    if (!st.read(0, 0, side, side, scaled.data())) return;
    job->frame.width = job->frame.height = (uint32_t)side;
    job->frame.rgba.assign((size_t)side * side * kBytesPerPixel, 0);
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            const uint8_t *p = &scaled[(((size_t)y * n) * side * n + (size_t)x * n) * 4];
            std::copy(p, p + 4, &job->frame.rgba[((size_t)y * side + x) * 4]);
        }
    }
}

// Resolves a blit's source id from the job's own copies, so it needs no lock; prv_run relies on
// that, since it draws on surfaces with the lock held.
const sOvGfxSource *prv_lookup(int32_t id, void *user) {
    Job *job = static_cast<Job *>(user);
    const Surface *s = nullptr;
    if (id == kFrameBufferId) {
        s = &job->frame;
    } else {
        auto it = job->sources.find(id);
        if (it != job->sources.end()) s = &it->second;
    }
    // Null makes the blit skip itself: the id named no surface when the job was collected, or the
    // frame could not be read.
    if (!s || s->rgba.empty()) return nullptr;
    job->found = {s->rgba.data(), (int)s->width, (int)s->height};
    return &job->found;
}

// Under the lock: the records and copies of the surfaces their blits read.
void prv_collect(const State &st, const uint8_t *bytes, size_t size, Job *job) {
    // The records are copied because the queue may be reset, extended or deleted by another thread
    // once the lock is released.
    job->bytes.assign(bytes, bytes + size);
    for (size_t at = 0; at + 4 <= size;) {
        uint32_t kind;
        memcpy(&kind, bytes + at, 4);
        uint32_t record = Ov_GfxRaster_RecordSize(kind);
        // Without a size the next record cannot be found, and a step of 0 would loop for ever, so
        // the walk ends at the first unknown or cut-off record and keeps those before it.
        if (record == 0 || at + record > size) break;
        job->records.push_back(at);
        // Kind 1 is the blit, with its source id at byte 20, the same place prv_blit reads it. The
        // source is copied as it is now, so a surface blitted onto itself is read as it was before
        // the job drew anything.
        if (kind == 1) {
            int32_t source;
            memcpy(&source, bytes + at + 20, 4);
            auto it = st.surfaces.find(source);
            if (source == kFrameBufferId)
                job->needsFrame = true;
            else if (it != st.surfaces.end())
                job->sources[source] = it->second;
        }
        at += record;
    }
}

struct Clip {
    int x0, y0, x1, y1;
};

// Cuts the caller's rectangle to the target. On a 100 x 100 surface a clip of x -10, y 20, w 50, h
// 200 becomes 0..40 by 20..100. A clip wholly outside gives x1 <= x0 or y1 <= y0, which the
// drawing loops treat as empty.
Clip prv_clip(const void *clip, int width, int height) {
    Clip c = {0, 0, width, height};
    if (!clip) return c;
    int16_t xy[2];
    uint16_t wh[2];
    memcpy(xy, clip, sizeof xy);
    memcpy(wh, static_cast<const uint8_t *>(clip) + 4, sizeof wh);
    c.x0 = std::max(c.x0, (int)xy[0]);
    c.y0 = std::max(c.y0, (int)xy[1]);
    c.x1 = std::min(c.x1, xy[0] + (int)wh[0]);
    c.y1 = std::min(c.y1, xy[1] + (int)wh[1]);
    return c;
}

// Records are drawn in the order they were appended, as later ones blend over earlier ones.
void prv_draw_all(sOvGfxCanvas *canvas, Job *job, int ox, int oy) {
    for (size_t at : job->records)
        Ov_GfxRaster_Draw(canvas, &job->bytes[at], ox, oy, prv_lookup, job);
}

// Records land on the frame: the part of the frame they can touch is read back at the frame's
// scale, drawn on, and written back.
void prv_run_on_frame(const FrameAccess &st, Job *job, Clip clip, int ox, int oy) {
    // Both directions are needed: drawing blends with what is read, and the result has to be
    // written back.
    if (!st.read || !st.write) return;
    // The reach starts inside out, so the first record's bounds replace it. With a 300 x 300 clip
    // it is {300, 300, 0, 0}; a record covering 10..60 by 20..40 turns it into {10, 20, 60, 40}.
    // If no record has bounds it stays inverted and the area test below returns.
    Clip reach = {clip.x1, clip.y1, clip.x0, clip.y0};
    for (size_t at : job->records) {
        int b[4];
        if (!Ov_GfxRaster_Bounds(&job->bytes[at], ox, oy, b)) continue;
        reach = {std::min(reach.x0, b[0]), std::min(reach.y0, b[1]), std::max(reach.x1, b[2]),
                 std::max(reach.y1, b[3])};
    }
    Clip area = {std::max(reach.x0, clip.x0), std::max(reach.y0, clip.y0),
                 std::min(reach.x1, clip.x1), std::min(reach.y1, clip.y1)};
    if (area.x1 <= area.x0 || area.y1 <= area.y0) return;
    int w = area.x1 - area.x0, h = area.y1 - area.y0, n = st.scale;
    std::vector<uint8_t> pixels((size_t)w * n * h * n * kBytesPerPixel);
    // The old pixels are needed even where nothing is drawn, because the whole rectangle is
    // written back afterwards.
    if (!st.read(area.x0, area.y0, w, h, pixels.data())) return;
    // Canvas pixel (0, 0) stands for target pixel (area.x0, area.y0). An area of 50 x 20 at scale
    // 2 gives a canvas of 100 x 40 pixels, while the clip stays in target pixels.
    sOvGfxCanvas canvas = {pixels.data(), w * n,   h * n,   n,       area.x0,
                           area.y0,       area.x0, area.y0, area.x1, area.y1};
    prv_draw_all(&canvas, job, ox, oy);
    st.write(area.x0, area.y0, w, h, pixels.data());
}

// Runs the collected records on the target, with the lock not held: the number run, or -6.
int32_t prv_run(State &st, Job *job, int32_t target, const void *clip, const void *origin) {
    int16_t xy[2] = {0, 0};
    if (origin) memcpy(xy, origin, sizeof xy);
    FrameAccess frame_access = Ov_GfxAccel_GetFrameAccess();
    // The frame is read before anything is drawn, so blits from it see its content from before
    // this job, even when the frame is also the target.
    if (job->needsFrame) prv_read_frame_source(frame_access, job);
    if (target == kFrameBufferId) {
        prv_run_on_frame(frame_access, job,
                         prv_clip(clip, frame_access.screen, frame_access.screen), xy[0], xy[1]);
        // The count is the records collected, whether or not they touched a pixel; a clipped-out
        // job still reports them.
        return (int32_t)job->records.size();
    }
    // A surface is drawn in place, so the lock is held for the whole drawing to keep deletion and
    // other jobs away from its pixels.
    std::lock_guard<std::mutex> guard(st.lock);
    auto it = st.surfaces.find(target);
    // The target is looked up only here, after the sources were copied, so one deleted in between
    // also ends as a bad id.
    if (it == st.surfaces.end()) return kOvGfxAccelBadId;
    Surface &s = it->second;
    Clip c = prv_clip(clip, (int)s.width, (int)s.height);
    sOvGfxCanvas canvas = {s.rgba.data(), (int)s.width, (int)s.height, 1,   0, 0,
                           c.x0,          c.y0,         c.x1,          c.y1};
    prv_draw_all(&canvas, job, xy[0], xy[1]);
    return (int32_t)job->records.size();
}

// The pixels of one stored row, converted to RGBA.
void prv_convert_row(const uint8_t *in, uint32_t width, uint32_t kind, uint8_t *out) {
    for (uint32_t x = 0; x < width; x++, out += 4) {
        switch (kind) {
        case kOvGfxAccelFormatL8:
            out[0] = out[1] = out[2] = in[x];
            out[3] = 255;
            break;
        case 0x10: {
            // The bytes are joined by hand, so neither the host's byte order nor the row's
            // alignment matters. Bytes 00 84 give 0x8400: red 16 becomes 16 * 255 / 31 = 131,
            // green 32 becomes 129 and blue stays 0. Full fields reach exactly 255.
            uint16_t v = (uint16_t)(in[2 * x] | (in[2 * x + 1] << 8));
            out[0] = (uint8_t)(((v >> 11) & 0x1F) * 255 / 31);
            out[1] = (uint8_t)(((v >> 5) & 0x3F) * 255 / 63);
            out[2] = (uint8_t)((v & 0x1F) * 255 / 31);
            out[3] = 255;
            break;
        }
        case 0x40: // little-endian 0xAARRGGBB words
            out[0] = in[4 * x + 2];
            out[1] = in[4 * x + 1];
            out[2] = in[4 * x];
            out[3] = in[4 * x + 3];
            break;
        // Takes 0x41 and the RGBA surface format; callers turn away formats without a pixel size
        // before a row gets here.
        default: // RGBA bytes
            std::copy(in + 4 * x, in + 4 * x + 4, out);
            break;
        }
    }
}

// Zero marks a format whose rows cannot be converted. A format added here needs its case in
// prv_convert_row too, or its bytes are taken as RGBA.
uint32_t prv_bytes_per_pixel(uint32_t kind) {
    switch (kind) {
    case 0x08:
        return 1;
    case 0x10:
        return 2;
    case 0x40:
    case 0x41:
    case kOvGfxAccelFormatRgba:
        return 4;
    default:
        return 0;
    }
}

// The surface arrives fully built, so the lock is held only for the insertion and no other thread
// sees a half-filled one.
int32_t prv_add_surface(Surface &&surface) {
    State &st = prv_state();
    std::lock_guard<std::mutex> guard(st.lock);
    int32_t id = st.nextSurface++;
    st.surfaces[id] = std::move(surface);
    return id;
}

} // namespace

int32_t Ov_GfxAccel_CmdQueueCreate(uint32_t capacity, uint32_t) {
    State &st = prv_state();
    std::lock_guard<std::mutex> guard(st.lock);
    int32_t id = st.nextQueue++;
    Queue &q = st.queues[id];
    // A capacity of 0 becomes 1 and 10000 becomes 4096, so a caller that asked for more meets the
    // full result earlier than it expects.
    q.capacity = std::clamp<uint32_t>(capacity, 1, kMaxQueueRecords);
    return id;
}

// An execution that has already collected its records runs on its copy, so deleting the queue does
// not disturb it.
int32_t Ov_GfxAccel_CmdQueueDelete(int32_t queue) {
    State &st = prv_state();
    std::lock_guard<std::mutex> guard(st.lock);
    return st.queues.erase(queue) ? 0 : kOvGfxAccelBadId;
}

int32_t Ov_GfxAccel_CmdQueueAppend(int32_t queue, const void *commands, uint32_t count,
                                   uint32_t bytes) {
    State &st = prv_state();
    std::lock_guard<std::mutex> guard(st.lock);
    auto it = st.queues.find(queue);
    if (it == st.queues.end() || !commands) return kOvGfxAccelBadId;
    Queue &q = it->second;
    if (q.count + count > q.capacity) return kOvGfxAccelNoRoom;
    // The records are walked by their own kinds; the caller's byte count bounds the walk.
    const uint8_t *p = static_cast<const uint8_t *>(commands);
    size_t offset = 0, limit = (size_t)bytes * std::max<uint32_t>(count, 1);
    for (uint32_t i = 0; i < count; i++) {
        if (offset + 4 > limit) return kOvGfxAccelBadId;
        uint32_t kind;
        memcpy(&kind, p + offset, 4);
        uint32_t size = Ov_GfxRaster_RecordSize(kind);
        // Nothing has been stored yet, so a bad third record refuses the first two with it: an
        // append takes all its records or none.
        if (size == 0 || offset + size > limit) return kOvGfxAccelBadId;
        offset += size;
    }
    q.bytes.insert(q.bytes.end(), p, p + offset);
    q.count += count;
    // A result of 1 is still a success. With capacity 4 and 3 records held, one more is stored and
    // returns 1; the negative results store nothing.
    return q.count == q.capacity ? kOvGfxAccelQueueFull : 0;
}

// Empties the queue but keeps its id and capacity, ready for the next batch.
int32_t Ov_GfxAccel_CmdQueueReset(int32_t queue) {
    State &st = prv_state();
    std::lock_guard<std::mutex> guard(st.lock);
    auto it = st.queues.find(queue);
    if (it == st.queues.end()) return kOvGfxAccelBadId;
    it->second.bytes.clear();
    it->second.count = 0;
    return 0;
}

// The queue is left as it is, so running it again repeats the same records until it is reset. An
// empty queue returns 0.
int32_t Ov_GfxAccel_Execute(int32_t queue, int32_t target, const void *clip, const void *origin) {
    State &st = prv_state();
    Job job;
    {
        std::lock_guard<std::mutex> guard(st.lock);
        auto it = st.queues.find(queue);
        if (it == st.queues.end()) return kOvGfxAccelBadId;
        prv_collect(st, it->second.bytes.data(), it->second.bytes.size(), &job);
    }
    return prv_run(st, &job, target, clip, origin);
}

int32_t Ov_GfxAccel_Blit(const void *command, int32_t target) {
    if (!command) return kOvGfxAccelBadId;
    State &st = prv_state();
    Job job;
    {
        std::lock_guard<std::mutex> guard(st.lock);
        // The command must have a whole blit record, 68 bytes, readable behind it, as that many
        // are copied.
        prv_collect(st, static_cast<const uint8_t *>(command), Ov_GfxRaster_RecordSize(1), &job);
    }
    return prv_run(st, &job, target, nullptr, nullptr);
}

int32_t Ov_GfxAccel_SurfaceCreate(const void *pixels, uint32_t width, uint32_t height,
                                  uint32_t stride_width, uint32_t, uint32_t, uint32_t format) {
    if (width == 0 || height == 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) return 0;
    uint32_t per_pixel = prv_bytes_per_pixel(format);
    // The format and the stride matter only when pixels are given; an empty surface is made with
    // any format value.
    if (pixels && (per_pixel == 0 || stride_width < width)) return 0;
    Surface s;
    s.width = width;
    s.height = height;
    s.format = format;
    s.rgba.assign((size_t)width * height * kBytesPerPixel, 0);
    if (pixels) {
        const uint8_t *in = static_cast<const uint8_t *>(pixels);
        // The stride is in pixels and the stored rows are packed. With width 10, stride 16 and
        // format 0x10, row 1 is read from byte 32 and stored at byte 40.
        for (uint32_t y = 0; y < height; y++)
            prv_convert_row(in + (size_t)y * stride_width * per_pixel, width, format,
                            &s.rgba[(size_t)y * width * kBytesPerPixel]);
    }
    return prv_add_surface(std::move(s));
}

int32_t Ov_GfxAccel_SurfaceFromFile(int fd, int32_t offset, uint32_t width, uint32_t height,
                                    uint32_t rows, uint32_t kind) {
    uint32_t per_pixel = prv_bytes_per_pixel(kind);
    // The intermediate RGBA format is refused although it has a pixel size; RGBA rows in a file go
    // by kind 0x41.
    if (fd < 0 || offset < 0 || per_pixel == 0 || kind == kOvGfxAccelFormatRgba) return 0;
    if (width == 0 || height == 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide ||
        rows < height)
        return 0;
    // File rows are padded to whole 32-bit words. Width 5 at 2 bytes a pixel is 80 bits, rounded
    // up to 3 words: 12 bytes, of which the last 2 are padding.
    size_t stride = ((size_t)width * per_pixel * 8 + 31) / 32 * 4;
    std::vector<uint8_t> row(stride);
    Surface s;
    s.width = width;
    s.height = height;
    s.format = kind;
    s.rgba.assign((size_t)width * height * kBytesPerPixel, 0);
    for (uint32_t y = 0; y < height; y++) {
        off_t at = (off_t)offset + (off_t)(y * stride);
        // pread leaves the descriptor's own position alone. A short read, even one missing only
        // the last row's padding, drops the surface before it gets an id.
        if (pread(fd, row.data(), stride, at) != (ssize_t)stride) return 0;
        prv_convert_row(row.data(), width, kind, &s.rgba[(size_t)y * width * kBytesPerPixel]);
    }
    return prv_add_surface(std::move(s));
}

int32_t Ov_GfxAccel_SurfaceFromFileCompressed(int, int32_t, uint32_t, uint32_t, uint32_t,
                                              uint32_t) {
    return 0;
}

int32_t Ov_GfxAccel_SurfaceDelete(int32_t surface) {
    State &st = prv_state();
    std::lock_guard<std::mutex> guard(st.lock);
    return st.surfaces.erase(surface) ? 0 : kOvGfxAccelBadId;
}

bool Ov_GfxAccel_SurfaceRead(int32_t surface, uint32_t *width, uint32_t *height, uint8_t *rgba,
                             uint32_t capacity) {
    State &st = prv_state();
    std::lock_guard<std::mutex> guard(st.lock);
    auto it = st.surfaces.find(surface);
    if (it == st.surfaces.end()) return false;
    if (width) *width = it->second.width;
    if (height) *height = it->second.height;
    if (rgba) {
        // The capacity is in bytes. A buffer that is too small gets the leading pixels and the
        // result is still true, so ask for the size first with a null rgba: 30 x 30 needs 3600
        // bytes.
        size_t n = std::min<size_t>(capacity, it->second.rgba.size());
        std::copy(it->second.rgba.begin(), it->second.rgba.begin() + (ptrdiff_t)n, rgba);
    }
    return true;
}

bool Ov_GfxAccel_SurfaceInfo(int32_t surface, uint32_t *width, uint32_t *height, uint32_t *format) {
    State &st = prv_state();
    std::lock_guard<std::mutex> guard(st.lock);
    auto it = st.surfaces.find(surface);
    if (it == st.surfaces.end()) return false;
    if (width) *width = it->second.width;
    if (height) *height = it->second.height;
    if (format) *format = it->second.format;
    return true;
}

int32_t Ov_GfxAccel_GetSurfaceLimits(uint32_t *, uint32_t *, uint32_t *, uint32_t *) {
    return 0;
}

// The output is left untouched although 0 is returned, so a caller must set its own starting
// value.
int32_t Ov_GfxAccel_GetDisplayFormat(const void *, uint32_t *, uint32_t, uint32_t, uint32_t) {
    return 0;
}
