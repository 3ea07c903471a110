// Element geometry without drawing: boxes by element kind, element sizes and bounds replayed
// through the flow and the `g` transforms, subtree bounds, the widget type and class getters,
// and the scheduling of a view's close.
#include <algorithm>
#include <cmath>

#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/glue/ov_gui_lattix_draw_glyph.h"
#include "toolkit/graphics/graphics_private.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/svgml/add_name.h"
#include "toolkit/svgml/animation_step.h"
#include "toolkit/svgml/create_view.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/set_element_text.h"
#include "toolkit/svgml/svgml.h"

namespace {

// The fixed matrix stack of the replay: deeper `g` transforms are left out.
constexpr int kMaxGroupDepth = 5;
// The only value compute_element_corners accepts for its mode argument; every other mode is
// refused as invalid.
constexpr int kCornersMode = 8;
// Stands in for a font size field holding either of the two marker values 0x8000 and 0xc000.
constexpr int32_t kDefaultFontSize = 32;
constexpr int64_t kCloseDelayMs = 1000;
// Type references above this value go to the instance's text lookup; this value and those below it
// are names in the view's own table.
constexpr uint16_t kTypeRefInstance = 0xff00;
const char kEmpty[] = "";

// True when bits 16 to 27, the percent part of a length, are not zero: 0x00320000 carries 50
// percent. The two special values are ruled out first because their bits are markers, not amounts.
bool prv_percent(int32_t v) {
    return v != kGravuUnset && v != 0x40000000 && (((uint32_t)v >> 16) & 0xfff) != 0;
}

// Only the low half may be set, so the value is a pixel count that needs no reference size. A
// negative count still passes: 0x0000fffb is plain and reads as -5 once cast to int16_t.
bool prv_plain_pixels(int32_t v) {
    return ((uint32_t)v & 0xffff0000u) == 0;
}

bool prv_container_kind(uint32_t code) {
    return code == kElemSvg || code == kElemUse || code == kElemCanvas || code == kElemMask ||
           code == kElemSymbol || code == kElemUseMask;
}

// Lengths of a box against the reference size, following the flow for relative values.
struct Resolver {
    float ref_w, ref_h; // negative: not given
    // The flow is the right and bottom edge left by the preceding box, in the coordinates of the
    // current container. Relative lengths are counted from it.
    float flow_x, flow_y;
    // Turns a packed length into a coordinate: signed pixels in the low 16 bits plus a signed
    // percentage of the reference. With a reference of 200, 0x0032000a gives 10 + 50 * 200 / 100 =
    // 110. Relative lengths have the flow added, so a caller that wants a size and not a position
    // must subtract it again.
    float axis(int32_t v, bool horizontal) const {
        float ref = horizontal ? ref_w : ref_h;
        if (v == kGravuUnset || v == 0x40000000)
            return length_is_relative(v) ? flow(horizontal) : 0;
        float pixels = (float)(int16_t)(v & 0xffff);
        // Shifting left by 4 drops the top four bits, and the arithmetic shift back by 20 extends
        // the sign of the 12 that remain: 0x0fff0000 becomes -1 percent.
        float percent = (float)(((int32_t)((uint32_t)v << 4)) >> 20);
        float value = pixels + (ref >= 0 ? percent * ref / 100.0f : 0.0f);
        return value + (length_is_relative(v) ? flow(horizontal) : 0.0f);
    }
    float flow(bool horizontal) const { return horizontal ? flow_x : flow_y; }
};

// Measures a `text` record with the font its own fields name.
void prv_measure_text(svgml *view, const uint8_t *rec, float ref_h, float *width, float *height,
                      float *centred_baseline) {
    *width = *height = *centred_baseline = 0;
    GravuGraphics *graphics = get_graphics(view->instance);
    if (!graphics) return;
    const char *family = get_name_string(view, svgml_u16(rec, kPosFontFamily));
    int16_t size = svgml_i16(rec, kPosFontSize);
    // The cast matters: as a signed 16-bit number the field could never equal 0x8000 or 0xc000,
    // and the markers would be taken for negative sizes.
    if ((uint16_t)size == 0x8000 || (uint16_t)size == 0xc000) size = kDefaultFontSize;
    int16_t flags = renderer_text_style_flags(0, svgml_u8(rec, kPosFontWeight),
                                              svgml_u8(rec, kPosTextDecoration),
                                              svgml_u8(rec, kPosWritingMode));
    int32_t line = 0, ascender = 0, descender = 0;
    Ov_Gui_LattixFont_GetMetrics(graphics, family, size, flags, &line, &ascender, &descender);
    int16_t spacing = svgml_i16(rec, kPosLetterSpacing);
    if ((uint16_t)spacing == 0x8000 || (uint16_t)spacing == 0xc000) spacing = 0;
    // An unset or empty text skips the measuring and has width 0, but it keeps the full line
    // height from the metrics.
    int16_t length = text_is_unset(rec) ? 0 : text_length(rec);
    int32_t advance = 0;
    if (length > 0)
        Ov_Gui_LattixFont_MeasureText(graphics, family, size, flags, spacing, length,
                                      text_buffer((uint8_t *)rec), &advance);
    *width = (float)advance;
    *height = (float)line;
    *centred_baseline = test_instance_flag(view->instance, kGravuFlagTextLayout)
                            ? (ref_h - line) / 2.0f + size
                            : (line + ref_h) / 2.0f + descender;
}

// The box of an element from the geometry fields of its kind; false for kinds without one.
bool prv_record_box(svgml *view, const uint8_t *rec, const Resolver &in, GravuBox *box) {
    // Circle, line and text build their boxes inside the switch and return. The other kinds only
    // choose the offsets of their four geometry fields there and share the code after it. A new
    // kind therefore needs either its offsets or a complete case of its own.
    uint32_t code = element_code(rec);
    Resolver r = in;
    uint32_t px = 0, py = 0, pw = 0, ph = 0;
    // Set for kinds that fill their reference size when width or height is left out. For the
    // others an unset size goes through axis() as it is.
    bool full_default = false;
    switch (code) {
    case kElemSvg:
    case kElemUse:
    case kElemCanvas:
    case kElemMask:
    case kElemSymbol:
    case kElemUseMask:
        px = kPosBoxX, py = kPosBoxY, pw = kPosBoxWidth, ph = kPosBoxHeight, full_default = true;
        break;
    case kElemTextArea:
        px = kPosTextX, py = kPosTextY, pw = kPosTextWidth, ph = kPosTextHeight;
        break;
    case kElemSection:
        px = 20, py = 24, pw = 28, ph = 32, full_default = true;
        break;
    case kElemImage:
        px = 48, py = 52, pw = 56, ph = 60, full_default = true;
        break;
    case kElemArc:
        px = 48, py = 52, pw = 56, ph = 60;
        break;
    case kElemRect:
        px = 48, py = 52, pw = 64, ph = 68;
        break;
    case kElemGradientRect:
    case kElemGradientArc:
        px = 88, py = 92, pw = 96, ph = 100;
        break;
    case kElemCircle: {
        // A percentage radius refers to the shorter side: 50 percent in a 200 x 100 reference is
        // 50. If either side is unknown the reference is -1 and the percentage counts as nothing.
        float ref = in.ref_w >= 0 && in.ref_h >= 0 ? std::min(in.ref_w, in.ref_h) : -1.0f;
        Resolver rr = r;
        rr.ref_w = rr.ref_h = ref;
        // axis() adds the flow to a relative length, which is right for a position but not for a
        // radius, so it is taken off again before clamping to 0.
        float radius = std::max(0.0f, rr.axis(svgml_i32(rec, 56), true) -
                                          (length_is_relative(svgml_i32(rec, 56)) ? r.flow_x : 0));
        float cx = r.axis(svgml_i32(rec, 48), true), cy = r.axis(svgml_i32(rec, 52), false);
        *box = GravuBox{cx - radius, cy - radius, cx + radius, cy + radius};
        return true;
    }
    // The two end points are stored unsorted, so `left` can be greater than `right`. The flow
    // afterwards continues from the second point.
    case kElemLine:
        *box = GravuBox{r.axis(svgml_i32(rec, 48), true), r.axis(svgml_i32(rec, 52), false),
                        r.axis(svgml_i32(rec, 56), true), r.axis(svgml_i32(rec, 60), false)};
        return true;
    case kElemText: {
        int32_t xv = svgml_i32(rec, kPosTextX), yv = svgml_i32(rec, kPosTextY);
        float width, height, centred;
        // An unknown reference height is negative and would shift the centred position, so it is
        // measured as 0.
        prv_measure_text(view, rec, std::max(0.0f, in.ref_h), &width, &height, &centred);
        // A text wider than its `width` is cut there (clipped or ended with an ellipsis).
        int32_t wv = svgml_i32(rec, kPosTextWidth);
        // A percentage width without a reference cannot be resolved; the measured width is then
        // kept. Otherwise the field can only shorten the text, never widen its box.
        if (!length_is_unset(wv) && !(in.ref_w < 0 && prv_percent(wv)))
            width = std::min(width, std::max(0.0f, r.axis(wv, true) -
                                                       (length_is_relative(wv) ? r.flow_x : 0.0f)));
        float x = r.axis(xv, true);
        // Without a `y` the text takes the centred position computed from the reference height.
        float y = length_is_unset(yv) ? centred : r.axis(yv, false);
        // Right-to-left text mirrors the anchoring. With x 100 and width 40, the left edge is 100
        // at the start, 80 in the middle and 60 at the end; for right-to-left it is 59, 120 and
        // 140.
        bool rtl = svgml_u8(rec, kPosWritingMode) == kGravuKwRl;
        float left = x;
        switch (svgml_u8(rec, kPosTextAnchor)) {
        case kGravuKwMiddle:
            left = rtl ? x + width / 2 : x - width / 2;
            break;
        case kGravuKwEnd:
            left = rtl ? x + width : x - width;
            break;
        default:
            if (rtl) left = x - width - 1;
            break;
        }
        *box = GravuBox{left, y, left + width, y + height};
        return true;
    }
    // Groups and links land here: they have no geometry of their own, and the callers treat them
    // separately.
    default:
        return false;
    }
    int32_t xv = svgml_i32(rec, px), yv = svgml_i32(rec, py);
    int32_t wv = svgml_i32(rec, pw), hv = svgml_i32(rec, ph);
    // This has to come before the percentage check below, so that a default size is subject to the
    // same rule as one written in the record.
    if (full_default) {
        if (length_is_unset(wv)) wv = kGravuLengthFull;
        if (length_is_unset(hv)) hv = kGravuLengthFull;
    }
    // Without a reference size, percentages become relative lengths of 0.
    if (in.ref_w < 0 && (prv_percent(xv) || prv_percent(wv))) xv = 0x20000000, wv = 0x20000000;
    // Position and size are replaced together even if only one of them holds a percentage, so the
    // box shrinks to zero height at the flow instead of keeping half of its geometry.
    if (in.ref_h < 0 && (prv_percent(yv) || prv_percent(hv))) yv = 0x20000000, hv = 0x20000000;
    float x = r.axis(xv, true), y = r.axis(yv, false);
    // Sizes lose the flow that axis() added to relative lengths, and negative results become 0, so
    // `right` is never left of `left` for these kinds.
    float w = std::max(0.0f, r.axis(wv, true) - (length_is_relative(wv) ? r.flow_x : 0.0f));
    float h = std::max(0.0f, r.axis(hv, false) - (length_is_relative(hv) ? r.flow_y : 0.0f));
    *box = GravuBox{x, y, x + w, y + h};
    return true;
}

// Applies a `g` element's transform (translate, rotate, scale) to the matrix.
void prv_record_transform(GravuMatrix *m, const uint8_t *rec, float ref_w, float ref_h) {
    // Field layout from here: three translation lengths, the angle at 12, the rotation axis at 16
    // to 24 and the scale factors at 28 to 36. The matrix is extended, not reset, and the order
    // translate, rotate, scale decides the result.
    const uint32_t t = kPosTransform;
    int32_t tx = svgml_i32(rec, t), ty = svgml_i32(rec, t + 4), tz = svgml_i32(rec, t + 8);
    if (!length_is_unset(tx) || !length_is_unset(ty) || !length_is_unset(tz)) {
        float x =
            length_is_unset(tx) ? 0 : (float)length_resolve(tx, (int32_t)std::max(0.f, ref_w));
        float y =
            length_is_unset(ty) ? 0 : (float)length_resolve(ty, (int32_t)std::max(0.f, ref_h));
        // Depth has no reference size, so only the pixel part counts. Its sign is flipped when it
        // is passed on.
        float z = length_is_unset(tz) ? 0 : (float)(int16_t)(tz & 0xffff);
        matrix_translate(m, x, y, -z);
    }
    int32_t angle = svgml_i32(rec, t + 12);
    if (angle != kGravuUnset && angle != kGravuInherit) {
        int32_t axis[3] = {svgml_i32(rec, t + 16), svgml_i32(rec, t + 20), svgml_i32(rec, t + 24)};
        // An axis left out entirely is the z axis, as the renderer draws it.
        bool none = axis[0] == kGravuUnset && axis[1] == kGravuUnset && axis[2] == kGravuUnset;
        float a[3];
        // Angle, axis and scale are fixed-point numbers with 65536 as 1.0, so 98304 means 1.5.
        for (int i = 0; i < 3; i++) a[i] = axis[i] == kGravuUnset ? 0.0f : axis[i] / 65536.0f;
        if (none) a[2] = 1.0f;
        float length = sqrtf(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        // An axis explicitly given as 0, 0, 0 has no direction; skipping the rotation also avoids
        // dividing by zero.
        if (length > 0)
            matrix_rotate(m, angle / 65536.0f, a[0] / length, a[1] / length, a[2] / length);
    }
    int32_t sx = svgml_i32(rec, t + 28), sy = svgml_i32(rec, t + 32), sz = svgml_i32(rec, t + 36);
    if (sx != kGravuUnset || sy != kGravuUnset || sz != kGravuUnset) {
        // Missing y and z factors follow x, so one factor scales evenly: only x = 131072 gives 2,
        // 2, 2. Only y = 131072 gives 1, 2, 1, because a missing x is 1.
        float x = sx == kGravuUnset ? 1.0f : sx / 65536.0f;
        float y = sy == kGravuUnset ? x : sy / 65536.0f;
        float z = sz == kGravuUnset ? x : sz / 65536.0f;
        matrix_scale(m, x, y, z);
    }
}

// Writes the corners in the order top left, top right, bottom right, bottom left.
// compute_element_bounds depends on these indices: 0 to 1 spans the width and 0 to 2 the height.
void prv_corners(const GravuMatrix *m, const GravuBox &b, float out[4][2]) {
    const float points[4][2] = {
        {b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
    for (int i = 0; i < 4; i++) {
        float in[4] = {points[i][0], points[i][1], 0, 1}, o[4];
        transform_point(m, in, o);
        out[i][0] = o[0];
        out[i][1] = o[1];
    }
}

// The flow after an element's box: the right and bottom edges (a left-to-right text anchored at
// its end moves the flow back by its width).
void prv_advance_flow(const uint8_t *rec, const GravuBox &b, Resolver *r) {
    // For the end-anchored case below, the subtraction leaves the left edge: a box from 60 to 100
    // sets the flow to 60.
    r->flow_x = b.right;
    if (element_code(rec) == kElemText && svgml_u8(rec, kPosTextAnchor) == kGravuKwEnd &&
        svgml_u8(rec, kPosWritingMode) != kGravuKwRl)
        r->flow_x = b.right - (b.right - b.left);
    r->flow_y = b.bottom;
}

// Resolves an inherited `display` by climbing the parents until one of them decides. Reaching the
// root without a decision counts as displayed, as does a kind without presentation fields.
bool prv_displayed(svgml *view, const uint8_t *rec) {
    if (!(element_code(rec) & kGroupBitPresentation)) return true;
    uint8_t display = svgml_u8(rec, kPosDisplay);
    int32_t parent = element_parent(rec);
    while (display == kSvgmlInherit8) {
        if (parent == kSvgmlNone) return true;
        const uint8_t *up = get_element(view, parent, 0);
        if (!up) return true;
        // An ancestor without the field, or with it unset, has no say, so the search goes on to
        // its parent.
        display =
            (element_code(up) & kGroupBitPresentation) ? svgml_u8(up, kPosDisplay) : kSvgmlInherit8;
        if (display == kSvgmlUnset8) display = kSvgmlInherit8;
        parent = element_parent(up);
    }
    return display != kSvgmlNone8;
}

// Running extremes of the subtree walk.
struct Extent {
    // The extremes start crossed over, with max below min, so the first corner replaces all four.
    // An extent still crossed at the end means that no box was added.
    float min_x = 2147483648.0f, min_y = 2147483648.0f;
    float max_x = -2147483648.0f, max_y = -2147483648.0f;
    void add(const float c[4][2]) {
        // All four corners are needed, since after a rotation any of them can be the outermost.
        for (int i = 0; i < 4; i++) {
            min_x = std::min(min_x, c[i][0]), max_x = std::max(max_x, c[i][0]);
            min_y = std::min(min_y, c[i][1]), max_y = std::max(max_y, c[i][1]);
        }
    }
};

// A null or empty list admits every kind. List entries are masked, so bits outside the element
// code do not affect the match.
bool prv_listed(uint32_t code, const uint32_t *kinds, int count) {
    if (!kinds || count <= 0) return true;
    for (int i = 0; i < count; i++) {
        if ((kinds[i] & kElemCodeMask) == code) return true;
    }
    return false;
}

// Walks the children of `parent` (records [from, to)) in the coordinates of `m`.
void prv_subtree_walk(svgml *view, int32_t from, int32_t to, const GravuMatrix *m, Resolver r,
                      int depth, const uint32_t *kinds, int kind_count, Extent *extent) {
    // `r` is passed by value: each level advances its own copy of the flow, and what happens among
    // the children does not move the siblings that follow their parent.
    for (int32_t at = from; at < to;) {
        const uint8_t *rec = get_element(view, at, 0);
        if (!rec) return;
        uint32_t code = element_code(rec);
        uint32_t size = element_record_size(rec), subtree = element_subtree(rec);
        // A record of size 0 would keep the loop at the same place forever, and a subtree smaller
        // than its own record would step back into it. Either one ends this level.
        if (size == 0 || subtree < size) return;
        int32_t next = at + (int32_t)subtree;
        // Skipped elements take their whole subtree with them and leave the flow untouched, so
        // later relative siblings close the gap.
        if (code == kElemStyle || !prv_displayed(view, rec)) {
            at = next;
            continue;
        }
        // A group adds no box and opens no new reference: its children resolve against the same
        // size and start from the current flow, under the extended matrix.
        if (code == kElemG) {
            GravuMatrix inner = *m;
            // Groups beyond the depth limit lose their transform, but their children are still
            // measured.
            if (depth < kMaxGroupDepth) prv_record_transform(&inner, rec, r.ref_w, r.ref_h);
            prv_subtree_walk(view, at + (int32_t)size, next, &inner, r, depth + 1, kinds,
                             kind_count, extent);
            at = next;
            continue;
        }
        GravuBox box;
        if (prv_record_box(view, rec, r, &box)) {
            // The kind filter only decides what widens the extent. Unlisted elements still advance
            // the flow and are still descended into, as the listed ones may depend on them or lie
            // inside them.
            if (prv_listed(code, kinds, kind_count)) {
                float corners[4][2];
                prv_corners(m, box, corners);
                extent->add(corners);
            }
            prv_advance_flow(rec, box, &r);
            // Children of these kinds live in the box's own space: the origin moves to its top
            // left, its size becomes the reference and the flow restarts at 0. In a box at 30, 20
            // a child at 5, 5 is measured at 35, 25.
            if (prv_container_kind(code) || code == kElemSection || code == kElemImage) {
                GravuMatrix inner = *m;
                matrix_translate(&inner, box.left, box.top, 0);
                Resolver child{box.right - box.left, box.bottom - box.top, 0, 0};
                prv_subtree_walk(view, at + (int32_t)size, next, &inner, child, depth, kinds,
                                 kind_count, extent);
            }
        } else if (code == kElemA) {
            // A link is transparent: same matrix, same reference, and the current flow as the
            // starting point.
            prv_subtree_walk(view, at + (int32_t)size, next, m, r, depth, kinds, kind_count,
                             extent);
        }
        at = next;
    }
}

} // namespace

// A negative reference size means unknown. A missing element returns kGravuInvalid with the box
// untouched, whereas a kind without geometry returns kGravuNotFound with an empty box.
int compute_element_box(svgml *view, int32_t element, float reference_width, float reference_height,
                        float flow_x, float flow_y, GravuBox *box) {
    const uint8_t *rec = view && box ? get_element(view, element, 0) : nullptr;
    if (!rec) return kGravuInvalid;
    Resolver r{reference_width, reference_height, flow_x, flow_y};
    if (prv_record_box(view, rec, r, box)) return kGravuOk;
    *box = GravuBox{0, 0, 0, 0};
    return kGravuNotFound;
}

// The transform is applied on top of what `m` already holds, so the caller must initialise the
// matrix first.
int build_group_transform(GravuMatrix *m, svgml *view, int32_t element, float reference_width,
                          float reference_height) {
    const uint8_t *rec = view && m ? get_element(view, element, kElemG) : nullptr;
    if (!rec) return kGravuInvalid;
    prv_record_transform(m, rec, reference_width, reference_height);
    return kGravuOk;
}

int get_element_size(svgml *view, int32_t element, int32_t *width, int32_t *height) {
    return compute_element_size(view, element, width, height);
}

// Both outputs are written before anything is checked, so neither pointer may be null; on failure
// they stay 0.
int compute_element_size(svgml *view, int32_t element, int32_t *width, int32_t *height) {
    *width = *height = 0;
    if (!view || !view->doc) return graphics_fail(kGravuInvalid);
    if (element == kSvgmlNone) {
        *width = view->doc->width;
        *height = view->doc->height;
        return kGravuOk;
    }
    const uint8_t *rec = get_element(view, element, 0);
    if (!rec) return kGravuInvalid;
    uint32_t code = element_code(rec);
    // Kinds without size fields report the full length, which lets the size of their parent pass
    // through unchanged in the chain below.
    auto fields = [&](const uint8_t *r, int32_t *w, int32_t *h) {
        uint32_t c = element_code(r);
        if (prv_container_kind(c)) {
            *w = svgml_i32(r, kPosBoxWidth), *h = svgml_i32(r, kPosBoxHeight);
        } else if (c == kElemImage) {
            *w = svgml_i32(r, 56), *h = svgml_i32(r, 60);
        } else if (c == kElemSection) {
            *w = svgml_i32(r, 28), *h = svgml_i32(r, 32);
        } else if (c == kElemTextArea) {
            *w = svgml_i32(r, kPosTextWidth), *h = svgml_i32(r, kPosTextHeight);
        } else {
            *w = kGravuLengthFull, *h = kGravuLengthFull;
        }
    };
    int32_t w, h;
    fields(rec, &w, &h);
    // Sizes in plain pixels do not depend on the ancestors, so the chain is not needed.
    if ((prv_container_kind(code) || code == kElemImage || code == kElemSection ||
         code == kElemTextArea) &&
        prv_plain_pixels(w) && prv_plain_pixels(h)) {
        *width = (int16_t)w;
        *height = (int16_t)h;
        return kGravuOk;
    }
    // Resolved from the root down: each element's size against the one resolved so far.
    int32_t chain[64];
    int n = 0;
    // Collected from the element up to the root and read backwards afterwards. The limit of 64
    // keeps the array within bounds.
    for (int32_t at = element; at != kSvgmlNone && n < 64;) {
        chain[n++] = at;
        const uint8_t *r = get_element(view, at, 0);
        if (!r) return kGravuInvalid;
        at = element_parent(r);
    }
    int32_t rw = view->doc->width, rh = view->doc->height;
    // In a document 800 wide, a container at 50 percent gives 400 and a child at 50 percent of
    // that gives 200. An unset field keeps the size reached so far, and negative results become 0.
    for (int i = n - 1; i >= 0; i--) {
        const uint8_t *r = get_element(view, chain[i], 0);
        if (!r) return kGravuInvalid;
        int32_t fw, fh;
        fields(r, &fw, &fh);
        if (!length_is_unset(fw)) rw = std::max(0, length_resolve(fw, rw));
        if (!length_is_unset(fh)) rh = std::max(0, length_resolve(fh, rh));
    }
    // A text area without a size of its own has none.
    if (code == kElemTextArea) {
        if (length_is_unset(w)) rw = 0;
        if (length_is_unset(h)) rh = 0;
    }
    *width = rw;
    *height = rh;
    return kGravuOk;
}

// Replays the records from the ancestor's first child up to the element, because a relative
// position depends on the boxes laid out before it. The corners are in the ancestor's coordinates,
// or in the view's when `ancestor` is kSvgmlNone.
int compute_element_corners(svgml *view, int32_t ancestor, float *ancestor_width,
                            float *ancestor_height, int32_t element, int mode,
                            float corners[4][2]) {
    if (!view || !view->doc || mode != kCornersMode || !corners)
        return graphics_fail(kGravuInvalid);
    int32_t aw = view->doc->width, ah = view->doc->height;
    int32_t start = view->first;
    if (ancestor != kSvgmlNone) {
        const uint8_t *a = get_element(view, ancestor, 0);
        if (!a || get_element_size(view, ancestor, &aw, &ah) != 0) return kGravuInvalid;
        // The children follow directly after the ancestor's own record.
        start = ancestor + element_record_size(a);
    }
    if (ancestor_width) *ancestor_width = (float)aw;
    if (ancestor_height) *ancestor_height = (float)ah;
    const uint8_t *target = get_element(view, element, 0);
    if (!target) return kGravuInvalid;
    // One entry for the starting matrix and one for each group entered. Only groups that contain
    // the element are pushed, so nothing has to be popped.
    GravuMatrix stack[kMaxGroupDepth + 1];
    int depth = 0;
    matrix_identity(&stack[0]);
    Resolver r{(float)aw, (float)ah, 0, 0};
    for (int32_t at = start; at < element;) {
        const uint8_t *rec = get_element(view, at, 0);
        if (!rec) return kGravuInvalid;
        uint32_t code = element_code(rec);
        uint32_t size = element_record_size(rec), subtree = element_subtree(rec);
        if (size == 0 || subtree < size) return graphics_fail(kGravuInvalid);
        bool contains = is_descendant(view, at, element);
        // A record containing the element is entered, any other is jumped over whole. For a record
        // at 100 with size 40 and subtree 300, an element at 220 leads to 140 and one at 500 leads
        // to 400.
        int32_t next = contains ? at + (int32_t)size : at + (int32_t)subtree;
        // These neither have a box nor move the flow, but the element can still be reached inside
        // one of them.
        if (code == kElemStyle || code == kElemA || code == kElemLink) {
            at = next;
            continue;
        }
        if (code == kElemG) {
            // A group that does not contain the element has no effect at all on what follows, not
            // even on the flow. One beyond the depth limit is entered without its transform.
            if (contains && depth < kMaxGroupDepth) {
                stack[depth + 1] = stack[depth];
                depth++;
                prv_record_transform(&stack[depth], rec, r.ref_w, r.ref_h);
            }
            at = next;
            continue;
        }
        if ((code & kGroupBitPresentation) || code == kElemSection) {
            GravuBox box;
            if (prv_record_box(view, rec, r, &box)) {
                prv_advance_flow(rec, box, &r);
                if (contains) {
                    matrix_translate(&stack[depth], box.left, box.top, 0);
                    // From here on positions count from this box: its size is the new reference
                    // and the flow starts again at 0.
                    r = Resolver{box.right - box.left, box.bottom - box.top, 0, 0};
                }
            }
        }
        at = next;
    }
    // A group has no box, so all four corners are the same point: its origin after its own
    // transform.
    if (element_code(target) == kElemG) {
        if (depth < kMaxGroupDepth) prv_record_transform(&stack[depth], target, r.ref_w, r.ref_h);
        GravuBox point{0, 0, 0, 0};
        prv_corners(&stack[depth], point, corners);
        return kGravuOk;
    }
    // The zero box remains for kinds without geometry, and their corners then fall together at the
    // current origin.
    GravuBox box{0, 0, 0, 0};
    prv_record_box(view, target, r, &box);
    prv_corners(&stack[depth], box, corners);
    return kGravuOk;
}

int get_element_bounds(svgml *view, int32_t element, int32_t *x, int32_t *y, int32_t *width,
                       int32_t *height) {
    return compute_element_bounds(view, element, x, y, width, height);
}

int compute_element_bounds(svgml *view, int32_t element, int32_t *x, int32_t *y, int32_t *width,
                           int32_t *height) {
    *x = *y = *width = *height = 0;
    if (!view || !view->doc || element == kSvgmlNone) return graphics_fail(kGravuInvalid);
    // The view's first element is the frame the other bounds are measured in, so it reports the
    // document size at 0, 0.
    if (element == view->first) {
        *width = view->doc->width;
        *height = view->doc->height;
        return kGravuOk;
    }
    float corners[4][2];
    // Position and size are rounded separately from the corners: edges at 10.4 and 20.6 give x 10
    // and width 10, from 10.2.
    int status = compute_element_corners(view, view->first, nullptr, nullptr, element, kCornersMode,
                                         corners);
    if (status != 0) return status;
    *x = (int32_t)lroundf(corners[0][0]);
    *y = (int32_t)lroundf(corners[0][1]);
    *width = (int32_t)lroundf(fabsf(corners[1][0] - corners[0][0]));
    *height = (int32_t)lroundf(fabsf(corners[2][1] - corners[0][1]));
    return kGravuOk;
}

// Measures what lies inside the element, in its own coordinates; its own box is not included.
// `left` and `top` can be negative when content sticks out there.
int compute_subtree_bounds(svgml *view, int32_t element, int32_t *left, int32_t *top,
                           int32_t *width, int32_t *height, uint32_t flags, const uint32_t *kinds,
                           int kind_count) {
    *left = *top = *width = *height = 0;
    if (!view || !view->doc) return graphics_fail(kGravuInvalid);
    const uint8_t *rec = get_element(view, element, 0);
    if (!rec) return kGravuInvalid;
    int32_t w = 0, h = 0;
    get_element_size(view, element, &w, &h);
    // Flag 1 withholds the reference width and flag 2 the reference height. Boxes with percentages
    // on that axis then collapse, so the result shows the space the content needs by itself.
    Resolver r{(flags & 1) ? -1.0f : (float)w, (flags & 2) ? -1.0f : (float)h, 0, 0};
    GravuMatrix identity;
    matrix_identity(&identity);
    Extent extent;
    prv_subtree_walk(view, element + element_record_size(rec), element + element_subtree(rec),
                     &identity, r, 0, kinds, kind_count, &extent);
    // Nothing was added to the extent: this is a success with all outputs 0, not an error.
    if (extent.max_x < extent.min_x || extent.max_y < extent.min_y) return kGravuOk;
    *left = (int32_t)lroundf(extent.min_x);
    *top = (int32_t)lroundf(extent.min_y);
    *width = (int32_t)lroundf(extent.max_x - extent.min_x);
    *height = (int32_t)lroundf(extent.max_y - extent.min_y);
    return kGravuOk;
}

int get_subtree_size(svgml *view, int32_t element, int32_t *width, int32_t *height) {
    // Other kinds do not widen the result, though the walk still uses them for the flow and looks
    // inside them.
    static const uint32_t kKinds[3] = {kElemUse, kElemSvg, kElemA};
    int32_t left, top;
    return compute_subtree_bounds(view, element, &left, &top, width, height, 0, kKinds, 3);
}

// Null is returned only for a missing view or element, together with a reported failure, or if the
// name table yields it. A kind without interaction fields has an empty type name.
const char *get_widget_type_name(svgml *view, int32_t element) {
    const uint8_t *rec = view ? get_element(view, element, 0) : nullptr;
    if (!rec) {
        graphics_fail(kGravuInvalid);
        return nullptr;
    }
    if (!(element_code(rec) & kGroupBitInteraction)) return kEmpty;
    uint16_t type = svgml_u16(rec, kPosType);
    if (type > kTypeRefInstance) {
        // The lookup is optional; without one, or when it knows no text for the reference, the
        // name is empty.
        GravuTextLookup lookup = get_text_lookup(view->instance);
        const char *text = lookup ? lookup(view->instance, type) : nullptr;
        return text ? text : kEmpty;
    }
    return get_name_string(view, type);
}

const char *get_element_class(svgml *view, int32_t element) {
    const uint8_t *rec = view ? get_element(view, element, 0) : nullptr;
    if (!rec) {
        graphics_fail(kGravuInvalid);
        return nullptr;
    }
    // Kinds without the naming fields have no class to read at kPosClass, so they get an empty
    // string and no failure is reported.
    if (!(element_code(rec) & kGroupBitNamed)) return kEmpty;
    return get_name_string(view, svgml_u16(rec, kPosClass));
}

int close_view_later(svgml *view, uint32_t flags) {
    if (!view || !view->doc || (flags != 0 && flags != kOpenNoUnloadAnimations))
        return graphics_fail(kGravuInvalid);
    // The flag is added to those from opening, so a view opened without unload animations also
    // closes without them, whatever is passed here.
    view->open_flags |= flags;
    int64_t now = (int64_t)Ov_Gui_Glue_GetTimeMs(view->instance);
    bool immediate = true;
    if (view->open_flags & kOpenNoUnloadAnimations) {
        view->doc->animation_deadline = 0;
    } else if (view->end > view->first) {
        // The unload event may start animations. If the deadline is still 0 afterwards there is
        // nothing to wait for, and the view is due at once, like an empty one.
        trigger_animations(view, view->first, now, kEventUnload, 0);
        immediate = view->doc->animation_deadline == 0;
    }
    view->state |= kStateUnloading;
    // At time 5000 a view with running unload animations is due at 6000, any other at 5000.
    view->doc->destroy_deadline = immediate ? now : now + kCloseDelayMs;
    // Called last, when both the unloading state and the deadline are in place.
    update_view_flags(view);
    return kGravuOk;
}
