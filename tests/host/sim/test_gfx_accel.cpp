// The 2-D accelerator run in software: records drawn into surfaces and onto the frame.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "host/sim/ov_gfx_accel.h"
#include "support/scratch.h"

namespace {

// Builds drawing records byte by byte and checks the pixels they leave, both in off-screen
// surfaces and in a fake frame held in memory. The record builders lay out one fill, blit, line or
// triangle at fixed offsets; run() queues records, executes them against a target and deletes the
// queue; Surface::read() fetches the result for comparison. Id 0 stands for the frame, which is
// reached through two callbacks sharing s_frame, so SetFrameAccess has to come before any record
// that uses it. Surfaces live until a test deletes them by id.
constexpr uint32_t kRed = 0xFF0000FF, kHalfBlue = 0x0000FF80;

// memcpy because an offset into a byte vector promises no alignment for a wider type; the value
// lands in host byte order.
void put32(std::vector<uint8_t> &r, size_t at, uint32_t v) {
    memcpy(&r[at], &v, 4);
}

void put16(std::vector<uint8_t> &r, size_t at, int16_t v) {
    memcpy(&r[at], &v, 2);
}

// Takes eight bytes, so the field after a rectangle at 12 starts at 20.
void put_rect(std::vector<uint8_t> &r, size_t at, int x, int y, int w, int h) {
    put16(r, at, (int16_t)x);
    put16(r, at + 2, (int16_t)y);
    put16(r, at + 4, (int16_t)w);
    put16(r, at + 6, (int16_t)h);
}

// The kind word at offset 0 keeps the vector's initial zero, which marks a fill; the other
// builders write theirs. The rectangle at 4 is larger than any target here, so it never limits the
// drawing.
std::vector<uint8_t> fill(int x, int y, int w, int h, uint32_t colour, bool blend) {
    std::vector<uint8_t> r(48);
    put_rect(r, 4, 0, 0, 1023, 1023);
    put_rect(r, 12, x, y, w, h);
    // Colours read RRGGBBAA from the high byte down: 0x0000FF80 is blue 255 with alpha 128.
    put32(r, 20, colour);
    put32(r, 24, blend ? 1 : 0);
    put32(r, 36, 5);
    return r;
}

// source is a surface id, or 0 for the frame. pixel_alpha switches on the source's own alpha. The
// global alpha counts under mode 2; under mode 0 the tests pass 0 and still expect opaque pixels
// to arrive in full.
std::vector<uint8_t> blit(int x, int y, int w, int h, int32_t source, bool pixel_alpha,
                          uint32_t mode, uint8_t alpha) {
    std::vector<uint8_t> r(68);
    put32(r, 0, 1);
    put_rect(r, 4, 0, 0, 1023, 1023);
    put_rect(r, 12, x, y, w, h);
    put32(r, 20, (uint32_t)source);
    put32(r, 28, pixel_alpha ? 1 : 0);
    put32(r, 32, mode);
    r[36] = alpha;
    return r;
}

// A round dot: a line from the centre to itself, 12.4 coordinates.
std::vector<uint8_t> dot(float cx, float cy, float diameter, uint32_t colour) {
    std::vector<uint8_t> r(44);
    put32(r, 0, 5);
    put_rect(r, 4, 0, 0, 1023, 1023);
    put32(r, 12, colour);
    put32(r, 24, 2);
    put32(r, 28, 2);
    // Both end points get the same value. Multiplying by 16 leaves four fraction bits, so a centre
    // at 20 is stored as 320.
    for (int k = 0; k < 2; k++) {
        put16(r, 32 + 4 * k, (int16_t)(cx * 16));
        put16(r, 34 + 4 * k, (int16_t)(cy * 16));
    }
    // The width is unsigned, unlike the coordinates, so it bypasses put16; a diameter of 10
    // becomes 160.
    uint16_t width = (uint16_t)(diameter * 16);
    memcpy(&r[40], &width, 2);
    return r;
}

std::vector<uint8_t> triangle(float x0, float y0, float x1, float y1, float x2, float y2,
                              uint32_t colour) {
    std::vector<uint8_t> r(40);
    put32(r, 0, 6);
    put_rect(r, 4, 0, 0, 1023, 1023);
    put32(r, 12, colour);
    const float v[6] = {x0, y0, x1, y1, x2, y2};
    // The corners lie as x, y pairs in bytes 24 to 35, also in 12.4: 39 is stored as 624.
    for (int k = 0; k < 6; k++) put16(r, 24 + 2 * k, (int16_t)(v[k] * 16));
    return r;
}

// Copying one copies only the id, and nothing is deleted when it goes out of scope.
struct Surface {
    int32_t id;
    uint32_t w, h;
    std::vector<uint8_t> read() const {
        std::vector<uint8_t> out(w * h * 4);
        // EXPECT and not ASSERT: a failed ASSERT returns without a value, which does not compile
        // in a function returning a vector.
        EXPECT_TRUE(
            Ov_GfxAccel_SurfaceRead(id, nullptr, nullptr, out.data(), (uint32_t)out.size()));
        return out;
    }
};

// Passes no pixels; the tests count on untouched pixels reading back with alpha 0.
Surface make_surface(uint32_t w, uint32_t h) {
    int32_t id = Ov_GfxAccel_SurfaceCreate(nullptr, w, h, w, h, 64, kOvGfxAccelFormatRgba);
    EXPECT_GT(id, 0);
    return {id, w, h};
}

// w must be the width px was read with: at width 20, pixel (2, 3) starts at byte (3 * 20 + 2) * 4
// = 248. The pointer is good only while px lives.
const uint8_t *at(const std::vector<uint8_t> &px, uint32_t w, int x, int y) {
    return &px[((size_t)y * w + x) * 4];
}

// The queue has exactly one slot per record, so the last append reports kOvGfxAccelQueueFull
// although the record was stored. That is why appends are checked for >= 0 and not for 0.
int32_t run(const std::vector<std::vector<uint8_t>> &records, int32_t target,
            const int16_t *clip = nullptr, const int16_t *origin = nullptr) {
    int32_t queue = Ov_GfxAccel_CmdQueueCreate((uint32_t)records.size(), 0);
    EXPECT_GT(queue, 0);
    for (const auto &r : records)
        EXPECT_GE(Ov_GfxAccel_CmdQueueAppend(queue, r.data(), 1, (uint32_t)r.size()), 0);
    int32_t ran = Ov_GfxAccel_Execute(queue, target, clip, origin);
    EXPECT_EQ(Ov_GfxAccel_CmdQueueDelete(queue), 0);
    return ran;
}

TEST(GfxAccel, RecordsDrawIntoASurfaceWithinTheClipAndAtTheOrigin) {
    Surface s = make_surface(20, 20);
    // The origin moves the fill to start at (2, 3), but the clip stays in target coordinates:
    // columns 2 to 9 are painted and column 10 is not.
    const int16_t clip[4] = {0, 0, 10, 20}, origin[2] = {2, 3};
    EXPECT_EQ(run({fill(0, 0, 20, 20, kRed, false)}, s.id, clip, origin), 1);
    std::vector<uint8_t> px = s.read();
    EXPECT_EQ(at(px, 20, 1, 5)[3], 0) << "left of the origin";
    EXPECT_EQ(at(px, 20, 2, 3)[0], 255);
    EXPECT_EQ(at(px, 20, 9, 19)[3], 255);
    EXPECT_EQ(at(px, 20, 10, 10)[3], 0) << "right of the clip";
    EXPECT_EQ(Ov_GfxAccel_SurfaceDelete(s.id), 0);
    EXPECT_EQ(Ov_GfxAccel_SurfaceDelete(s.id), kOvGfxAccelBadId);
}

TEST(GfxAccel, FillsBlendOrReplaceAndShapesCoverTheirInsides) {
    Surface s = make_surface(40, 40);
    // Order matters: red goes down first as the backdrop that the later records blend with,
    // replace or cover.
    run({fill(0, 0, 40, 40, kRed, false), fill(0, 0, 10, 10, kHalfBlue, true),
         fill(30, 0, 10, 10, kHalfBlue, false), dot(20, 20, 10, 0x00FF00FF),
         triangle(0, 39, 10, 39, 0, 29, 0xFFFFFFFF)},
        s.id);
    std::vector<uint8_t> px = s.read();
    struct Case {
        int x, y;
        uint8_t r, g, b, a;
        int tolerance;
    };
    // Blending gives red 255 * 127 / 255 = 127 and blue 128, with a tolerance for rounding. The
    // triangle's long edge is y = x + 29, so (2, 37) lies below it and inside, while (9, 31) lies
    // above it.
    const Case cases[] = {
        {5, 5, 127, 0, 128, 255, 2},    // half blue over red
        {35, 5, 0, 0, 255, 128, 0},     // replaced as it is
        {20, 20, 0, 255, 0, 255, 0},    // inside the dot
        {20, 14, 255, 0, 0, 255, 0},    // above the dot (radius 5)
        {2, 37, 255, 255, 255, 255, 0}, // inside the triangle
        {9, 31, 255, 0, 0, 255, 0},     // beyond its long edge
    };
    for (const Case &c : cases) {
        const uint8_t *p = at(px, 40, c.x, c.y);
        const uint8_t want[4] = {c.r, c.g, c.b, c.a};
        for (int k = 0; k < 4; k++)
            EXPECT_NEAR(p[k], want[k], c.tolerance) << c.x << "," << c.y << " channel " << k;
    }
    Ov_GfxAccel_SurfaceDelete(s.id);
}

TEST(GfxAccel, BlitsUsePixelAlphaAndTheGlobalAlpha) {
    // Opaque and transparent white pixels alternate like a chessboard, so the colour alone cannot
    // explain a pixel that stays black.
    const uint8_t source_pixels[4 * 4] = {255, 255, 255, 0,   255, 255, 255, 255,
                                          255, 255, 255, 255, 255, 255, 255, 0};
    int32_t source =
        Ov_GfxAccel_SurfaceCreate(source_pixels, 2, 2, 2, 2, 64, kOvGfxAccelFormatRgba);
    ASSERT_GT(source, 0);
    Surface s = make_surface(8, 2);
    // Opaque black makes the results easy to read: white at global alpha 128 gives 128. Column 4
    // takes a source pixel with alpha 0, so it shows white only if that alpha is ignored.
    run({fill(0, 0, 8, 2, 0x000000FF, false), blit(0, 0, 2, 2, source, true, 0, 0),
         blit(4, 0, 2, 2, source, false, 2, 128)},
        s.id);
    std::vector<uint8_t> px = s.read();
    EXPECT_EQ(at(px, 8, 0, 0)[0], 0) << "transparent source pixel";
    EXPECT_EQ(at(px, 8, 1, 0)[0], 255);
    EXPECT_NEAR(at(px, 8, 4, 0)[0], 128, 1) << "global alpha, source alpha ignored";
    EXPECT_EQ(at(px, 8, 2, 0)[0], 0) << "beyond the source";
    Ov_GfxAccel_SurfaceDelete(source);
    Ov_GfxAccel_SurfaceDelete(s.id);
}

TEST(GfxAccel, QueuesReportFullNoRoomAndUnknownRecords) {
    int32_t queue = Ov_GfxAccel_CmdQueueCreate(2, 0);
    std::vector<uint8_t> r = fill(0, 0, 1, 1, kRed, false);
    EXPECT_EQ(Ov_GfxAccel_CmdQueueAppend(queue, r.data(), 1, 48), 0);
    // The append that takes the last slot succeeds and says so with its own code; only the next
    // one is refused.
    EXPECT_EQ(Ov_GfxAccel_CmdQueueAppend(queue, r.data(), 1, 48), kOvGfxAccelQueueFull);
    EXPECT_EQ(Ov_GfxAccel_CmdQueueAppend(queue, r.data(), 1, 48), kOvGfxAccelNoRoom);
    // Empties the queue, so the refusals below come from the records and not from a lack of room.
    EXPECT_EQ(Ov_GfxAccel_CmdQueueReset(queue), 0);
    std::vector<uint8_t> odd(48, 0);
    put32(odd, 0, 9);
    EXPECT_EQ(Ov_GfxAccel_CmdQueueAppend(queue, odd.data(), 1, 48), kOvGfxAccelBadId);
    EXPECT_EQ(Ov_GfxAccel_CmdQueueAppend(queue, r.data(), 1, 20), kOvGfxAccelBadId)
        << "a record longer than the bytes handed over";
    EXPECT_EQ(Ov_GfxAccel_Execute(queue, 12345, nullptr, nullptr), kOvGfxAccelBadId);
    EXPECT_EQ(Ov_GfxAccel_CmdQueueDelete(queue), 0);
    EXPECT_EQ(Ov_GfxAccel_Execute(queue, 0, nullptr, nullptr), kOvGfxAccelBadId);
}

// The frame as the window service would hand it over: two pixels per screen pixel.
constexpr int kScale = 2, kScreen = 8;
// Sixteen by sixteen RGBA pixels, shared by both callbacks and the test that inspects them.
std::vector<uint8_t> s_frame(kScreen *kScale *kScreen *kScale * 4, 0);

// Position and size come in screen pixels, while rgba holds h * kScale tightly packed rows of w *
// kScale frame pixels. Screen pixel (4, 4) starts at byte (8 * 16 + 8) * 4 = 544. The rectangle
// must lie within the screen, as nothing is clipped here.
bool frame_read(int x, int y, int w, int h, uint8_t *rgba) {
    for (int row = 0; row < h * kScale; row++)
        memcpy(rgba + (size_t)row * w * kScale * 4,
               &s_frame[(((size_t)y * kScale + row) * kScreen * kScale + x * kScale) * 4],
               (size_t)w * kScale * 4);
    return true;
}

// Mirrors frame_read's layout and leaves frame pixels outside the rectangle as they were.
bool frame_write(int x, int y, int w, int h, const uint8_t *rgba) {
    for (int row = 0; row < h * kScale; row++)
        memcpy(&s_frame[(((size_t)y * kScale + row) * kScreen * kScale + x * kScale) * 4],
               rgba + (size_t)row * w * kScale * 4, (size_t)w * kScale * 4);
    return true;
}

TEST(GfxAccel, RecordsOnTheFrameTouchOnlyTheirPixelsAtTheFramesScale) {
    Ov_GfxAccel_SetFrameAccess(kScale, kScreen, frame_read, frame_write);
    const int16_t clip[4] = {0, 0, 8, 8}, origin[2] = {4, 4};
    // Screen pixels (4, 4) and (5, 4) become frame columns 8 to 11 in rows 8 and 9.
    EXPECT_EQ(run({fill(0, 0, 2, 1, kRed, false)}, 0, clip, origin), 1);
    auto frame_pixel = [](int fx, int fy) {
        return &s_frame[((size_t)fy * kScreen * kScale + fx) * 4];
    };
    EXPECT_EQ(frame_pixel(8, 8)[0], 255);
    EXPECT_EQ(frame_pixel(11, 9)[0], 255) << "the last frame pixel of screen pixel (5, 4)";
    EXPECT_EQ(frame_pixel(12, 8)[0], 0);
    EXPECT_EQ(frame_pixel(8, 10)[0], 0);
    // The frame as a blit source, read back at one pixel per screen pixel.
    Surface s = make_surface(8, 8);
    EXPECT_EQ(run({blit(0, 0, 8, 8, 0, false, 0, 0)}, s.id), 1);
    std::vector<uint8_t> px = s.read();
    EXPECT_EQ(at(px, 8, 5, 4)[0], 255);
    EXPECT_EQ(at(px, 8, 6, 4)[0], 0);
    Ov_GfxAccel_SurfaceDelete(s.id);
    // A texture's surface (RGBA rows) blitted over the whole frame, as the console shows one.
    std::string path = ovscratch::pattern("ovsim-gfx-");
    // mkstemp writes the real name into path, which unlink needs later.
    int fd = mkstemp(path.data());
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> rows(kScreen * kScreen * 4);
    // Red encodes the pixel's index times four, peaking at 252, so a misplaced pixel shows up as a
    // wrong value.
    for (int i = 0; i < kScreen * kScreen; i++) {
        rows[i * 4] = (uint8_t)(i * 4);
        rows[i * 4 + 3] = 255;
    }
    ASSERT_EQ(write(fd, rows.data(), rows.size()), (ssize_t)rows.size());
    int32_t texture = Ov_GfxAccel_SurfaceFromFile(fd, 0, kScreen, kScreen, kScreen, 0x41);
    ASSERT_GT(texture, 0);
    std::vector<uint8_t> whole = blit(0, 0, kScreen, kScreen, texture, false, 0, 0);
    // Draws the record directly, without a queue.
    EXPECT_EQ(Ov_GfxAccel_Blit(whole.data(), 0), 1);
    EXPECT_EQ(frame_pixel(0, 0)[0], 0);
    EXPECT_EQ(frame_pixel(1, 1)[0], 0) << "one screen pixel is two frame pixels each way";
    EXPECT_EQ(frame_pixel(2, 0)[0], 4);
    EXPECT_EQ(frame_pixel(15, 15)[0], (63 * 4) & 0xFF);
    Ov_GfxAccel_SurfaceDelete(texture);
    close(fd);
    unlink(path.c_str());
    // The frame access outlasts the test, so the callbacks are detached again.
    Ov_GfxAccel_SetFrameAccess(1, 300, nullptr, nullptr);
}

TEST(GfxAccel, SurfacesAreReadFromTextureFilesOnlyWhenWhole) {
    std::string path = ovscratch::pattern("ovsim-gfx-");
    int fd = mkstemp(path.data());
    ASSERT_GE(fd, 0);
    // Two rows of three 16-bit pixels, each row padded to 8 bytes: red, green, blue.
    const uint8_t rows[16] = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0, 0,
                              0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0, 0};
    ASSERT_EQ(write(fd, rows, sizeof rows), (ssize_t)sizeof rows);
    int32_t id = Ov_GfxAccel_SurfaceFromFile(fd, 0, 3, 2, 2, 0x10);
    ASSERT_GT(id, 0);
    uint8_t px[3 * 2 * 4];
    ASSERT_TRUE(Ov_GfxAccel_SurfaceRead(id, nullptr, nullptr, px, sizeof px));
    // The first three pixels are checked in their own channel only: red at 0, green at 4 + 1, blue
    // at 8 + 2. Full 5- and 6-bit values must widen to 255.
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[5], 255);
    EXPECT_EQ(px[10], 255);
    Ov_GfxAccel_SurfaceDelete(id);
    // Three padded rows need 24 bytes and the file has 16. Failure is reported as 0, which is
    // never a valid id.
    EXPECT_EQ(Ov_GfxAccel_SurfaceFromFile(fd, 0, 3, 3, 3, 0x10), 0) << "a row short";
    EXPECT_EQ(Ov_GfxAccel_SurfaceFromFile(fd, 0, 3, 2, 1, 0x10), 0) << "fewer rows than height";
    EXPECT_EQ(Ov_GfxAccel_SurfaceFromFile(fd, 0, 3, 2, 2, 0x33), 0) << "an unknown kind";
    close(fd);
    unlink(path.c_str());
}

} // namespace
