// 2-D drawing primitives: the accelerator's record layouts and the 12.4 fixed point, and the
// shapes as the commands they give, on a recording accelerator (the desktop has none).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gui/ovutil_gfx.h"
#include "gui_test_support.h"
#include "host/sim/ov_gfx_accel.h"

// The accelerator: keeps every append and answers as the test sets it up.
namespace {

// One record of a batch, with the count and byte size of the whole batch it came in. The bytes are
// copied, since the caller may reuse its buffer after the append.
struct Append {
    int32_t queue;
    uint32_t count, bytes;
    std::vector<uint8_t> data;
    uint32_t kind() const {
        uint32_t k;
        memcpy(&k, data.data(), 4);
        return k;
    }
};

struct Accel {
    std::vector<Append> appends;
    std::vector<uint32_t> created_kinds;
    // Created queues are numbered from 10, so they cannot be mistaken for kQueue, the queue the
    // shapes are drawn to.
    int32_t next_queue = 10;
    int32_t surface = 0; // 0: no surface
    // Nonzero lets a render succeed; a test sets 0 to make it fail.
    int32_t execute = 1;
    int32_t deleted_queues = 0, deleted_surfaces = 0;
    uint32_t format = 0;
    // These sizes must agree with the records the drawing code builds, or the walk through a batch
    // gets out of step. Triangles, kind 6, fall under the remaining 40 bytes.
    uint32_t record_size(uint32_t kind) const {
        return kind == 0 ? 48 : kind == 1 ? 68 : kind == 2 ? 88 : kind == 5 ? 44 : 40;
    }
} s_accel;

} // namespace

// This and the following functions stand outside the unnamed namespace because the drawing code
// must link to them in place of an accelerator.
int32_t Ov_GfxAccel_CmdQueueCreate(uint32_t, uint32_t kind) {
    s_accel.created_kinds.push_back(kind);
    return s_accel.next_queue++;
}
int32_t Ov_GfxAccel_CmdQueueDelete(int32_t) {
    s_accel.deleted_queues++;
    return 0;
}
int32_t Ov_GfxAccel_CmdQueueAppend(int32_t queue, const void *commands, uint32_t count,
                                   uint32_t bytes) {
    const uint8_t *p = (const uint8_t *)commands;
    // One entry per record, so that a test reads the batches record by record.
    for (uint32_t i = 0; i < count;) {
        // The kind is the first word of a record and gives the step to the next one: a batch of
        // two triangles moves `p` on by 40 bytes twice and leaves two entries.
        uint32_t kind;
        memcpy(&kind, p, 4);
        uint32_t size = s_accel.record_size(kind);
        s_accel.appends.push_back({queue, count, bytes, std::vector<uint8_t>(p, p + size)});
        p += size;
        i++;
    }
    return 0;
}
int32_t Ov_GfxAccel_CmdQueueReset(int32_t) {
    return 0;
}
// Nothing is rendered; the recorded commands are the result that the tests look at.
int32_t Ov_GfxAccel_Execute(int32_t, int32_t, const void *, const void *) {
    return s_accel.execute;
}
// Without a test's own setting this answers 0, no surface, which sends translucent shapes down the
// direct path.
int32_t Ov_GfxAccel_SurfaceCreate(const void *, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                  uint32_t) {
    return s_accel.surface;
}
int32_t Ov_GfxAccel_SurfaceDelete(int32_t) {
    s_accel.deleted_surfaces++;
    return 0;
}
int32_t Ov_GfxAccel_GetSurfaceLimits(uint32_t *, uint32_t *, uint32_t *, uint32_t *) {
    return 0;
}
// The window manager asks about window surfaces; none are attached here.
bool Ov_GfxAccel_SurfaceInfo(int32_t, uint32_t *, uint32_t *, uint32_t *) {
    return false;
}
int32_t Ov_GfxAccel_GetDisplayFormat(const void *, uint32_t *out_format, uint32_t, uint32_t,
                                     uint32_t) {
    *out_format = s_accel.format;
    return 0;
}

namespace {

uint32_t word(const uint8_t *record, size_t offset) {
    uint32_t v;
    memcpy(&v, record + offset, 4);
    return v;
}

// Signed, because coordinates in the records may be negative.
int16_t half(const uint8_t *record, size_t offset) {
    int16_t v;
    memcpy(&v, record + offset, 2);
    return v;
}

TEST(GuiGfx, FillRecordsCarryTargetClipColourAndFlags) {
    uint8_t r[kOvGfxFillRectSize];
    // The target is expected as four 16-bit values from byte 12 on: x at 12, y at 14, width at 16,
    // height at 18.
    OvGfxRect target = {1, 2, 3, 4};
    Ov_GFX_BuildFillRectCommand(r, 0x112233ffu, &target, nullptr, 2);
    EXPECT_EQ(word(r, 0), 0u);
    // The clip starts at byte 4 with x and y, so 4 + 4 is the place of its width.
    EXPECT_EQ(half(r, 4 + 4), 1023) << "no clip is the whole range";
    EXPECT_EQ(half(r, 12), 1);
    EXPECT_EQ(half(r, 18), 4);
    EXPECT_EQ(word(r, 20), 0x112233ffu);
    EXPECT_EQ(word(r, 24), 1u) << "flag bit 0 clear";
    EXPECT_EQ(word(r, 36), 5u);
    EXPECT_EQ(r[47], 1) << "flag bit 1";
}

TEST(GuiGfx, LinesAndTrianglesUseTwelveFourFixedPoint) {
    uint8_t l[kOvGfxLineSize];
    Ov_GFX_BuildLineCommand(l, 1, 0, nullptr, 1.0f, 0, 1.5f, 2.0f, -3.25f, 0.0f, 2, 2);
    EXPECT_EQ(word(l, 0), 5u);
    // Coordinates are stored in sixteenths: 1.5 x 16 = 24.
    EXPECT_EQ(half(l, 32), 24);
    // -3.25 x 16 is -52, yet -51 is expected: a negative coordinate ends up one sixteenth nearer
    // to zero than the plain product.
    EXPECT_EQ(half(l, 36), -51) << "truncated toward zero";
    uint16_t width;
    memcpy(&width, l + 40, 2);
    EXPECT_EQ(width, 8) << "a width of exactly 1 is the hairline";
    // Widths other than 1 are scaled like coordinates: 2.5 x 16 = 40, whereas a width of 1 gives 8
    // and not 16.
    Ov_GFX_BuildLineCommand(l, 1, 0, nullptr, 2.5f, 0, 0, 0, 0, 0, 0, 1);
    memcpy(&width, l + 40, 2);
    EXPECT_EQ(width, 40);

    uint8_t t[kOvGfxTriangleSize];
    // The last value carries edge bits, of which the low three reach the record: 0xFF becomes 7.
    // The corners start at byte 24, so the second x is at 28 and holds 10 x 16 = 160.
    OvGfxTriangle tri = {0, 0, 10, 0, 0, 10, 0xFF};
    Ov_GFX_BuildTriangleCommand(t, 7, 8, &tri, nullptr, 1);
    EXPECT_EQ(word(t, 0), 6u);
    EXPECT_EQ(half(t, 28), 160) << "x1";
    EXPECT_EQ(t[36], 7) << "three edge bits";
    float x = 1, y = 2;
    // The matrix is read row by row and the offset is added last: x = 0 x 1 - 1 x 2 + 10 = 8 and y
    // = 1 x 1 + 0 x 2 + 20 = 21.
    OvGfxMatrix m = {0, -1, 1, 0};
    Ov_GFX_TransformPoint(&x, &y, &m, 10, 20);
    EXPECT_EQ(x, 8.0f);
    EXPECT_EQ(y, 21.0f);
}

class GuiGfxShapes : public ::testing::Test {
  protected:
    // The recorder is a global shared by the tests, so each starts with a new one; tests that go
    // through several cases reset it in between as well.
    void SetUp() override { s_accel = Accel{}; }
    // The pointers lead into `s_accel.appends`. They are dangling once the recorder is reset or
    // another record arrives, so a test has to ask again after each drawing. A negative queue
    // means records of all queues.
    std::vector<const Append *> of_kind(uint32_t kind, int32_t queue = -1) {
        std::vector<const Append *> out;
        for (const Append &a : s_accel.appends)
            if (a.kind() == kind && (queue < 0 || a.queue == queue)) out.push_back(&a);
        return out;
    }
    // Room for 64 triangle records of 40 bytes, the largest fan a circle is expected to give.
    uint8_t batch[40 * 64];
    uint16_t counter = 0;
};

constexpr int32_t kQueue = 3;

TEST_F(GuiGfxShapes, RectanglesAreTwoTrianglesThatMarkOnlyTheirDiagonalOuterEdges) {
    EXPECT_EQ(
        Ov_GFX_FillRect(kQueue, 40, 20, nullptr, 0xff0000ffu, nullptr, 10, 10, 0, 0, 0, &counter),
        0);
    auto tris = of_kind(6);
    ASSERT_EQ(tris.size(), 2u);
    // The two edge bytes are combined with OR, so 0 means that neither triangle marks an edge.
    EXPECT_EQ(tris[0]->data[36] | tris[1]->data[36], 0) << "axis-aligned: no edge marked";
    EXPECT_EQ(word(tris[0]->data.data(), 16), 0xff0000ffu) << "the colour in both words";
    EXPECT_EQ(counter, 2);
    EXPECT_TRUE(s_accel.created_kinds.empty()) << "opaque: no intermediate queue";

    s_accel = Accel{};
    // The sine and cosine of 45 degrees: the sides are now slanted, and their outer edges have to
    // be marked.
    const float c = std::sqrt(0.5f);
    OvGfxMatrix rotate = {c, -c, c, c};
    Ov_GFX_FillRect(kQueue, 40, 40, &rotate, 0xff0000ffu, nullptr, 0, 0, 100, 100, 0, &counter);
    tris = of_kind(6);
    ASSERT_EQ(tris.size(), 2u);
    // Each triangle marks its two outer edges; the shared diagonal (P1-P3) stays unmarked.
    EXPECT_EQ(tris[0]->data[36], 5) << "P0-P1 and P0-P3";
    // The value depends on the corner the second triangle starts from: its two outer edges are
    // either bits 0 and 1, giving 3, or bits 1 and 2, giving 6.
    uint8_t second = tris[1]->data[36];
    EXPECT_TRUE(second == 3 || second == 6) << (int)second;
}

TEST_F(GuiGfxShapes, ATranslucentRectangleGoesThroughAClearedSurfaceAndOneBlit) {
    s_accel.surface = 7;
    // The lowest byte of the colour is its alpha. 0x80 is not opaque, so the shape is first drawn
    // on a surface of its own, and the target queue gets a single blend for the whole of it.
    Ov_GFX_FillRect(kQueue, 40, 20, nullptr, 0xff000080u, nullptr, 10, 10, 0, 0, 2, &counter);
    ASSERT_EQ(s_accel.created_kinds.size(), 1u);
    // The number of the first queue that the recorder hands out after a reset.
    int32_t inner = 10;
    auto fills = of_kind(0, inner);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(word(fills[0]->data.data(), 20), 0u) << "cleared to colour 0";
    EXPECT_EQ(of_kind(6, inner).size(), 2u);
    auto blits = of_kind(1, kQueue);
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(half(blits[0]->data.data(), 12), 10) << "at the rectangle's origin";
    EXPECT_EQ(word(blits[0]->data.data(), 20), 7u) << "the surface";
    EXPECT_EQ(blits[0]->data[51], 1) << "flags bit 1";
    EXPECT_EQ(s_accel.deleted_surfaces, 1);
    EXPECT_EQ(of_kind(6, kQueue).size(), 0u);

    // A failed render gives -2 and frees both; without a surface the shape is drawn directly.
    s_accel = Accel{};
    s_accel.surface = 7;
    // The surface can be made but rendering into it fails, so both the queue and the surface exist
    // by then and must be freed.
    s_accel.execute = 0;
    EXPECT_EQ(Ov_GFX_FillRect(kQueue, 4, 4, nullptr, 0x80u, nullptr, 0, 0, 0, 0, 0, nullptr), -2);
    EXPECT_EQ(s_accel.deleted_queues, 1);
    EXPECT_EQ(s_accel.deleted_surfaces, 1);
    s_accel = Accel{};
    // The reset has put the surface back to 0, so this call cannot use one: it still succeeds,
    // with both triangles sent straight to the target queue.
    EXPECT_EQ(Ov_GFX_FillRect(kQueue, 4, 4, nullptr, 0x80u, nullptr, 0, 0, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(of_kind(6, kQueue).size(), 2u);
}

// Whether the point lies in the triangle of a record (12.4 vertices).
bool inside(const Append &a, float x, float y) {
    float v[6];
    for (int i = 0; i < 6; i++) v[i] = half(a.data.data(), 24 + 2 * (size_t)i) / 16.0f;
    // The sign tells on which side of the edge from corner i to corner j the point lies. With the
    // same sign for all three edges the point is inside, whichever way round the corners run; a
    // point on an edge counts as inside, so neighbouring slices leave no gap.
    auto side = [&](int i, int j) {
        return (v[2 * j] - v[2 * i]) * (y - v[2 * i + 1]) -
               (v[2 * j + 1] - v[2 * i + 1]) * (x - v[2 * i]);
    };
    float d0 = side(0, 1), d1 = side(1, 2), d2 = side(2, 0);
    return (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
}

TEST_F(GuiGfxShapes, CirclesAreOneDotOrAFanOfSixteenToSixtyFourSlices) {
    struct Case {
        uint32_t radius;
        bool matrix;
        size_t lines, triangles;
    } cases[] = {{10, false, 1, 0}, {10, true, 0, 16}, {40, true, 0, 40}, {300, false, 0, 64}};
    // The identity changes no coordinate, but passing a matrix at all rules out the single dot.
    // The slices follow the radius within 16 and 64: 10 gives 16, 40 gives 40, 300 gives 64.
    OvGfxMatrix identity = {1, 0, 0, 1};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.radius);
        s_accel = Accel{};
        // The drawing adds to the counter and does not set it, so it starts from 0 for each case.
        counter = 0;
        EXPECT_GE(Ov_GFX_FillCircle(kQueue, c.radius, c.matrix ? &identity : nullptr, 0xffu,
                                    nullptr, 0, 500, 500, 0, 0, &counter, batch, sizeof batch,
                                    nullptr, nullptr),
                  0);
        EXPECT_EQ(of_kind(5).size(), c.lines);
        EXPECT_EQ(of_kind(6).size(), c.triangles);
        EXPECT_EQ(counter, c.lines + c.triangles);
    }
    uint16_t width;
    s_accel = Accel{};
    Ov_GFX_FillCircle(kQueue, 10, nullptr, 0xffu, nullptr, 0, 5, 5, 0, 0, nullptr, batch,
                      sizeof batch, nullptr, nullptr);
    memcpy(&width, of_kind(5)[0]->data.data() + 40, 2);
    EXPECT_EQ(width, 20 * 16) << "a dot as wide as the circle";
    // A triangle record takes 40 bytes, so a batch of 39 is the largest that must be refused.
    EXPECT_EQ(Ov_GFX_FillCircle(kQueue, 10, &identity, 0xffu, nullptr, 0, 5, 5, 0, 0, nullptr,
                                batch, 39, nullptr, nullptr),
              -1)
        << "no room for one triangle";
}

TEST_F(GuiGfxShapes, AClippedCircleStillCoversItsClipWithFewerSlices) {
    // The centre (150, 200) inside the clip; the rim of radius 120 crosses the first clip and
    // lies wholly outside the second, which two triangles then cover. What lies inside both the
    // clip and the circle is covered.
    struct Case {
        OvGfxRect clip;
        size_t most;
    } cases[] = {{{0, 150, 300, 100}, 63}, {{50, 150, 200, 100}, 2}};
    // At radius 120 an unclipped fan has 64 slices, so at most 63 means that some were left out.
    // The corners of the second clip lie 100 across and 50 down from the centre, a distance of
    // about 112, so the rim stays outside it.
    OvGfxMatrix identity = {1, 0, 0, 1};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.most);
        s_accel = Accel{};
        ASSERT_GE(Ov_GFX_FillCircle(kQueue, 120, &identity, 0xffu, &c.clip, 0, 150, 200, 0, 0,
                                    &counter, batch, sizeof batch, nullptr, nullptr),
                  0);
        auto tris = of_kind(6);
        EXPECT_LE(tris.size(), c.most);
        const OvGfxRect &r = c.clip;
        // Samples the clip in steps of four pixels, at pixel centres. Counting triangles alone
        // would not notice a needed slice that was dropped.
        for (int y = r.y + 1; y < r.y + r.height; y += 4)
            for (int x = r.x + 1; x < r.x + r.width; x += 4) {
                // The part of the clip inside the circle (less the slices' chords).
                if (std::hypot(x + 0.5f - 150, y + 0.5f - 200) > 118) continue;
                bool covered = false;
                for (const Append *t : tris) covered = covered || inside(*t, x + 0.5f, y + 0.5f);
                EXPECT_TRUE(covered) << x << "," << y;
            }
    }
}

TEST_F(GuiGfxShapes, ArcsHaveOneToSixtyFourSegmentsAndGradientsPickTheirColours) {
    OvGfxPaint solid = {kOvGfxPaintSolid, 0x00ff00ffu, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Ov_GFX_DrawArc(kQueue, 0, 0, 0, 50, 4, 0, 0, 0, 90, nullptr, nullptr, 0, &solid,
                             &counter, batch, sizeof batch, nullptr, nullptr),
              0);
    EXPECT_TRUE(s_accel.appends.empty()) << "no width: nothing";
    Ov_GFX_DrawArc(kQueue, 0, 0, 100, 100, 4, 0, 0, 0, 0, nullptr, nullptr, 0, &solid, &counter,
                   batch, sizeof batch, nullptr, nullptr);
    EXPECT_EQ(of_kind(5).size(), 1u) << "a sweep of 0 is one segment";
    uint16_t width;
    memcpy(&width, of_kind(5)[0]->data.data() + 40, 2);
    EXPECT_EQ(width, 3 * 16) << "thickness 4 less one";
    s_accel = Accel{};
    // The full circle is held to 64 segments. At 44 bytes each these need 2816 bytes, more than
    // the batch's 2560, so the arc has to be sent in more than one append.
    Ov_GFX_DrawArc(kQueue, 0, 0, 200, 200, 4, 0, 0, 0, 360, nullptr, nullptr, 0, &solid, &counter,
                   batch, sizeof batch, nullptr, nullptr);
    EXPECT_EQ(of_kind(5).size(), 64u);

    // Both ends have the same colour, so the gradient is replaced by a solid paint. The change is
    // written into the caller's own struct, which is what the check reads.
    OvGfxPaint same = {kOvGfxPaintGradient2, 0x112233ffu, 0x112233ffu, 0, 0, 0, 0, 10, 0};
    Ov_GFX_DrawArc(kQueue, 0, 0, 100, 100, 4, 0, 0, 0, 90, nullptr, nullptr, 0, &same, &counter,
                   batch, sizeof batch, nullptr, nullptr);
    EXPECT_EQ(same.kind, kOvGfxPaintSolid);

    uint32_t right = 1; // dx 1, dy 0
    // Positions outside the span take the colour of the nearer end: -1 the first, 12 the last.
    // Halfway, red is 127.5 and is cut to 0x7f.
    EXPECT_EQ(Ov_GFX_GradientColour2(right, 0x000000ffu, 0xff0000ffu, 0, 10, -1, 0), 0x000000ffu);
    EXPECT_EQ(Ov_GFX_GradientColour2(right, 0x000000ffu, 0xff0000ffu, 0, 10, 5, 0), 0x7f0000ffu);
    EXPECT_EQ(Ov_GFX_GradientColour2(right, 0x000000ffu, 0xff0000ffu, 0, 10, 12, 0), 0xff0000ffu);
    // A span below 0.25 divides by 0.25: red (255 x 0.0625 + 0.5) / 0.25 = 65, green and blue
    // 0.5 / 0.25 = 2, alpha (255 x 0.125 + 0.5) / 0.25 = 129.
    EXPECT_EQ(Ov_GFX_GradientColour2(right, 0x000000ffu, 0xff0000ffu, 0, 0.125f, 0.0625f, 0),
              0x41020281u);
    OvGfxPaint corners = {
        kOvGfxPaintGradient4, 0xff0000ffu, 0x00ff00ffu, 0x0000ffffu, 0xffffffffu, 0, 0, 10, 10};
    EXPECT_EQ(Ov_GFX_GradientColour4(&corners, -5, 0), 0xff0000ffu) << "left of it: its left side";
    // The point lies below the area and on its right edge, so it takes the fourth colour, that of
    // the bottom right corner.
    EXPECT_EQ(Ov_GFX_GradientColour4(&corners, 10, 20), 0xffffffffu);
}

TEST_F(GuiGfxShapes, MatricesConvertInvertAndProjectCorners) {
    OvGfxMatrix7 m = {1, 0, 0, 2, 0, 0, 1};
    int32_t fixed[7];
    // Without the last argument an entry is simply multiplied by 65536, so 2 becomes 131072.
    Ov_GFX_MatrixToFixed(fixed, &m, false);
    EXPECT_EQ(fixed[0], 65536);
    EXPECT_EQ(fixed[1], 131072) << "m3 second";
    EXPECT_EQ(fixed[6], 65536);
    // With it, the factor is chosen so that the largest entry becomes 2097151: here 2097151 / 2 =
    // 1048575.5, by which the 1 is multiplied too.
    Ov_GFX_MatrixToFixed(fixed, &m, true);
    EXPECT_EQ(fixed[6], 1048575) << "2097151 over the largest, 2";
    EXPECT_EQ(fixed[1], 2097151) << "2 x 1048575.5, truncated";

    // Filled with other values beforehand, to show which fields the inversion writes: `h` keeps
    // its 5, while `i` is set to 1.
    OvGfxMatrix7 inverse = {9, 9, 9, 9, 9, 5, 9};
    OvGfxMatrix scale = {2, 0, 0, 4};
    Ov_GFX_InvertMatrix2x2(&inverse, &scale);
    EXPECT_EQ(inverse.m0, 0.5f);
    EXPECT_EQ(inverse.m3, 0.25f);
    EXPECT_EQ(inverse.h, 5.0f) << "left as it was";
    EXPECT_EQ(inverse.i, 1.0f);
    // The determinant is 1 x 4 - 2 x 2 = 0, so there is no inverse; the result is 0 instead of a
    // division by zero.
    OvGfxMatrix singular = {1, 2, 2, 4};
    Ov_GFX_InvertMatrix2x2(&inverse, &singular);
    EXPECT_EQ(inverse.m0, 0.0f);

    int16_t corners[8];
    OvGfxMatrix7 flip = {-1, 0, 0, -1, 0, 0, 1}; // turned half round: (9, 9) maps to the top
    EXPECT_EQ(Ov_GFX_ProjectedQuadCorners(corners, &flip, 10, 10, 20, 20, 1), 2u);
    // The half turn takes 9 to 20 - 9 = 11, stored in sixteenths as 176.
    EXPECT_EQ(corners[0], 11 * 16);
    EXPECT_EQ(corners[1], 11 * 16);

    EXPECT_EQ(Ov_GFX_CheckDisplayFormat(), 1);
    // The recorder reports format 0 until this line, which is accepted; 144 is the value that must
    // be turned down.
    s_accel.format = 144;
    EXPECT_EQ(Ov_GFX_CheckDisplayFormat(), 0);
}

// The desktop paints black, or its image blended over the screen with the image's alpha.
class GuiGfxDesktop : public guitest::WmTest {
  protected:
    void paint_desktop() {
        WM_Message paint = {};
        paint.type = kWmMsgPaint;
        paint.target = Ov_WM_GetDesktopWindow();
        WM_Rect area = {10, 20, 30, 40};
        // The area to paint travels in the message's payload. The message is handled directly and
        // not queued, so its commands can be read as soon as the call returns.
        memcpy(paint.payload, &area, sizeof area);
        Ov_WM_ProcessMessage(kov_msg_wm, 0, 0, &paint);
    }
};

TEST_F(GuiGfxDesktop, TheDesktopFillsItsAreaOrBlendsItsImage) {
    // This fixture's SetUp starts a window manager but does not reset the recorder, so the test
    // does so before each paint.
    s_accel = Accel{};
    paint_desktop();
    ASSERT_EQ(s_accel.appends.size(), 1u);
    const uint8_t *fill = s_accel.appends[0].data.data();
    EXPECT_EQ(word(fill, 0), 0u);
    EXPECT_EQ(word(fill, 20), 255u) << "opaque black";
    // The black fill keeps to the area of the message, which starts at x = 10.
    EXPECT_EQ(half(fill, 12), 10);

    ASSERT_EQ(Ov_WM_SetDesktopImage(42, 0x80), kov_ok);
    // Drops anything recorded while the image was being set, so that the one append counted below
    // belongs to the paint.
    s_accel = Accel{};
    paint_desktop();
    ASSERT_EQ(s_accel.appends.size(), 1u);
    const uint8_t *blend = s_accel.appends[0].data.data();
    EXPECT_EQ(word(blend, 0), 1u);
    // The image's clip and target span the 300 by 300 screen, although the message asks for an
    // area of 30 by 40.
    EXPECT_EQ(half(blend, 4 + 4), 300) << "the whole screen";
    EXPECT_EQ(half(blend, 12 + 6), 300);
    EXPECT_EQ(word(blend, 20), 42u) << "the image";
    EXPECT_EQ(word(blend, 32), 1u) << "the desktop image's alpha mode";
    EXPECT_EQ(blend[36], 0x80);
    EXPECT_EQ(word(blend, 40), 5u);
    // The image is a setting of the window manager, so it is taken away again and not left for
    // tests that follow.
    Ov_WM_ClearDesktopImage();
}

} // namespace
