// The view rendering pass: one walk of a view's elements per layer value in use, keeping a
// chain of open containers in step with the renderer's level stack; and the frame of an
// instance with its frame statistics and debug grid. With the renderer picking, the same walk
// is the pointer hit test.
#include <algorithm>
#include <cstring>

#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/graphics/graphics_private.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/graphics/render_view_links_private.h"
#include "toolkit/svgml/add_name.h"
#include "toolkit/svgml/complete_start_tag_private.h"
#include "toolkit/svgml/create_view.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/set_element_text.h"
#include "toolkit/svgml/svgml.h"

namespace {

// The largest int16_t, so that the first higher layer found in a walk compares below it. If it is
// still there after the walk, no further pass is needed.
constexpr int16_t kNoNextLayer = 0x7fff;
constexpr int32_t kPaintEvent = 51;
constexpr int32_t kOnePixel = 1;
constexpr uint8_t kCacheValid = 2; // bit 1 of a container's cache marks
constexpr uint32_t kFutile = 0xff000000u;
// The features that may still be on when a container's surface is composited: identity from
// filling the surface, alpha only from a mask inside it, and colour only from closing that mask.
constexpr uint16_t kCachedFeatures =
    kGravuFeatureColorOnly | kGravuFeatureAlphaOnly | kGravuFeatureIdentity;
constexpr size_t kPathSize = 256;
constexpr uint32_t kGridColor = 0x0000ff00;
constexpr uint32_t kOutlineColor = 0x000000ff;
constexpr int kGridStep = 8;
constexpr int kGridMajor = 32;

bool prv_has(uint32_t code, uint32_t bit) {
    return (code & bit) != 0;
}

bool prv_skipped_kind(uint32_t code) {
    return code == kElemDefs || code == kElemMask || code == kElemSymbol;
}

// The kinds for which prv_visit pushes a renderer state and which prv_close later pops. A kind
// added here must be ready to have its subtree drawn inside its own level.
bool prv_container(uint32_t code) {
    return code == kElemSvg || code == kElemUse || code == kElemCanvas || code == kElemG ||
           code == kElemImage || code == kElemSection || code == kElemUseMask;
}

// The containers handled by the viewport case of prv_kind_work. prv_draw leaves their filter
// features on, since their children are drawn after it returns.
bool prv_viewport(uint32_t code) {
    return code == kElemSvg || code == kElemUse || code == kElemCanvas || code == kElemUseMask;
}

// Kinds whose records keep a cached surface.
bool prv_surface_kind(uint32_t code) {
    return prv_viewport(code) || code == kElemMask || code == kElemSymbol;
}

// 8.8 fractions become 16.16, keeping the unset and inherit markers.
int32_t prv_fraction(const uint8_t *rec, uint32_t pos) {
    // The markers are tested before the multiplication, which would turn them into ordinary
    // numbers. Otherwise 0x0100 becomes 65536, which is 1.0, and 0xff80 is read as -128 and
    // becomes -32768, which is -0.5.
    uint16_t v = svgml_u16(rec, pos);
    if (v == kSvgmlUnset16) return kGravuUnset;
    if (v == kSvgmlInherit16) return kGravuInherit;
    return (int32_t)(int16_t)v * 256;
}

GravuPaint prv_paint(const uint8_t *rec) {
    GravuPaint p{kGravuKwUnset, kGravuKwUnset,         kGravuUnset,
                 kGravuUnset,   (uint32_t)kGravuUnset, kGravuUnset};
    // A record without the presentation group does not have these fields, so the positions must
    // not be read and the paint stays wholly unset.
    if (!prv_has(element_code(rec), kGroupBitPresentation)) return p;
    p.display = svgml_u8(rec, kPosDisplay);
    p.visibility = svgml_u8(rec, kPosVisibility);
    p.brightness = prv_fraction(rec, kPosBrightness);
    p.opacity = prv_fraction(rec, kPosOpacity);
    p.fill = svgml_u32(rec, kPosFill);
    p.fill_opacity = prv_fraction(rec, kPosFillOpacity);
    return p;
}

int16_t prv_layer(const uint8_t *rec) {
    return prv_has(element_code(rec), kGroupBitPresentation) ? svgml_i16(rec, kPosLayer)
                                                             : kGravuUnset16;
}

// The two groups are tested separately because a record may have one without the other; fields of
// an absent group keep their unset markers.
GravuTextStyle prv_text_style(svgml *view, const uint8_t *rec) {
    GravuTextStyle s{nullptr,       kGravuUnset16, kGravuUnset16, kGravuUnset16,
                     kGravuUnset16, kGravuKwUnset, kGravuKwUnset, kGravuKwUnset,
                     kGravuUnset16, kGravuKwUnset, kGravuKwUnset};
    uint32_t code = element_code(rec);
    if (prv_has(code, kGroupBitTextStyle)) {
        s.family = get_name_string(view, svgml_u16(rec, kPosFontFamily));
        s.size = svgml_i16(rec, kPosFontSize);
        s.min_size = svgml_i16(rec, kPosMinFontSize);
        s.step = svgml_i16(rec, kPosFontStepSize);
        s.line_increment = svgml_i16(rec, kPosLineIncrement);
        s.weight = svgml_u8(rec, kPosFontWeight);
        s.decoration = svgml_u8(rec, kPosTextDecoration);
    }
    if (prv_has(code, kGroupBitTextLayout)) {
        s.anchor = svgml_u8(rec, kPosTextAnchor);
        s.letter_spacing = svgml_i16(rec, kPosLetterSpacing);
        s.overflow = svgml_u8(rec, kPosTextOverflow);
        s.writing = svgml_u8(rec, kPosWritingMode);
    }
    return s;
}

// The state of one walk over the elements. render_view keeps one object for the whole view and
// sets everything but the view and the renderer again before each pass.
struct Pass {
    svgml *view;
    GravuRenderer *r;
    // The layer value being drawn in this walk.
    int16_t pass;
    // The smallest effective layer above the current pass met so far; it becomes the next pass.
    int16_t next_layer;
    int32_t open; // innermost open container, kSvgmlNone when none
    // The number of containers whose renderer state is still pushed. It moves together with
    // `open`, and render_view uses it to close what is left at the end of a walk.
    int32_t depth;
    bool pick;
    bool outline;
    int64_t time;
    // Offset of the element under the pointer, compared with each drawn element when the debug
    // outline is on.
    int32_t hovered;
};

// Elements are identified by their byte offset in the view. Code that draws or closes something
// looks the record up again by offset before using it further.
uint8_t *prv_record(Pass &p, int32_t offset) {
    return get_element(p.view, offset, 0);
}

// An element with `display` `inherit` looks its value up the parents; false when it is not
// displayed.
bool prv_displayed(Pass &p, const uint8_t *rec) {
    if (!prv_has(element_code(rec), kGroupBitPresentation)) return true;
    uint8_t display = svgml_u8(rec, kPosDisplay);
    // An element with no value of its own is displayed without asking its parents; the search
    // below is for `inherit`.
    if (display == kSvgmlUnset8) return true;
    int32_t parent = element_parent(rec);
    // Once the search has begun, an unset parent passes the question on as well. With `inherit` on
    // the element, unset on its parent and `none` on the grandparent, the element is hidden. A
    // parent without the presentation group leaves the value as it is, so the loop goes on, and
    // running out of parents means displayed.
    while (display == kSvgmlInherit8 || display == kSvgmlUnset8) {
        if (parent == kSvgmlNone) return true;
        const uint8_t *up = prv_record(p, parent);
        if (!up) return true;
        if (prv_has(element_code(up), kGroupBitPresentation)) display = svgml_u8(up, kPosDisplay);
        parent = element_parent(up);
    }
    return display != kSvgmlNone8;
}

// Composites a container's cached surface as it closes (on the container's own level).
void prv_draw_cached(Pass &p, uint8_t *rec) {
    int32_t id = svgml_i32(rec, kPosSurface);
    if (id == kSvgmlNone) return;
    // The reference taken here keeps the surface for the drawing below. If the surface no longer
    // exists, its id is removed from the record and there is nothing to composite.
    if (renderer_ref_surface(p.r, id) == kGravuNoSurface) {
        svgml_set_u32(rec, kPosSurface, (uint32_t)kSvgmlNone);
        return;
    }
    renderer_disable_features(p.r, kCachedFeatures);
    // Drawing has to leave the surface before the surface itself can be used as the picture to
    // draw.
    renderer_set_target(p.r, -1, 0);
    int16_t layer = prv_layer(rec);
    // The same test as in prv_kind_work decides when the surface is filled: a container without a
    // layer is composited in pass 0, one with a layer in the pass of that value. The valid mark
    // set here lets a later walk skip the subtree and draw the stored picture instead.
    if ((layer == kGravuUnset16 && p.pass == 0) || layer == p.pass) {
        svgml_set_u8(rec, kPosCacheMarks, (uint8_t)(svgml_u8(rec, kPosCacheMarks) | kCacheValid));
        // The level's layer base already holds the container's own layer.
        renderer_draw_surface(p.r, kGravuUnset16, id);
    }
    // Two references end here: the one taken at the top of this function, and the one
    // prv_kind_work got by allocating the surface or by finding it cached.
    renderer_release_surface(p.r, id);
    renderer_release_surface(p.r, id);
    // A surface used during a hit test is forgotten, so that a later drawing walk does not take it
    // for a finished picture.
    if (p.pick) svgml_set_u32(rec, kPosSurface, (uint32_t)kSvgmlNone);
}

// Closes the innermost open container. Its surface is composited before the pop, while the
// container's own level is still in force. prv_visit passes true for reenable_mask because
// siblings follow the mask: the mask wrote alpha only, and what comes after it writes colour only.
// At the end of a walk nothing follows, so render_view passes false.
int prv_close(Pass &p, bool reenable_mask) {
    uint8_t *rec = prv_record(p, p.open);
    if (!rec) return kGravuInvalid;
    uint32_t code = element_code(rec);
    if (prv_surface_kind(code)) prv_draw_cached(p, rec);
    if (renderer_pop_state(p.r) != 0) return kGravuInvalid;
    p.depth--;
    if (code == kElemUseMask && reenable_mask)
        renderer_enable_features(p.r, kGravuFeatureColorOnly);
    // The parent becomes the innermost open container, which relies on open containers being
    // nested directly in one another. The root's parent is kSvgmlNone, which ends the chain.
    p.open = element_parent(rec);
    return kGravuOk;
}

// The box the debug outline is drawn round, in the current level.
void prv_outline(Pass &p, const uint8_t *rec) {
    GravuRenderLevel *level = renderer_level(p.r);
    uint32_t code = element_code(rec);
    // Kinds without a case below, such as the viewports, are outlined round the whole of the
    // current level.
    int32_t x = 0, y = 0, w = level->width, h = level->height;
    // The arguments are byte positions in the record. Horizontal lengths are resolved against the
    // level's width and vertical ones against its height.
    auto box = [&](uint32_t px, uint32_t py, uint32_t pw, uint32_t ph) {
        x = length_resolve(svgml_i32(rec, px), level->width);
        y = length_resolve(svgml_i32(rec, py), level->height);
        w = length_resolve(svgml_i32(rec, pw), level->width);
        h = length_resolve(svgml_i32(rec, ph), level->height);
    };
    switch (code) {
    case kElemRect:
        box(48, 52, 64, 68);
        break;
    case kElemArc:
        box(48, 52, 56, 60);
        break;
    case kElemGradientRect:
    case kElemGradientArc:
        box(88, 92, 96, 100);
        break;
    case kElemText:
    case kElemTextArea:
        box(kPosTextX, kPosTextY, kPosTextWidth, kPosTextHeight);
        break;
    case kElemCircle: {
        // A radius has no direction of its own, so it is resolved against the shorter side. The
        // box then follows from the centre: a centre of 50 and a radius of 20 give x = 30 and a
        // width of 40.
        int32_t r = length_resolve(svgml_i32(rec, 56), std::min(level->width, level->height));
        x = length_resolve(svgml_i32(rec, 48), level->width) - r;
        y = length_resolve(svgml_i32(rec, 52), level->height) - r;
        w = h = 2 * r;
        break;
    }
    default:
        break;
    }
    GravuPaint red{kGravuKwUnset, kGravuKwUnset, kGravuUnset,
                   kGravuOne,     kOutlineColor, kGravuUnset};
    // Keeps the low 16 bits alone, so -3 is passed as 65533. Sign extension would otherwise fill
    // the upper half of the length value.
    auto px = [](int32_t v) { return (int32_t)(uint16_t)(int16_t)v; };
    int32_t right = x + w - 2, bottom = y + h - 2;
    int32_t keep_x = level->running_x, keep_y = level->running_y;
    renderer_draw_line(p.r, kGravuUnset16, px(x), px(y), px(x), px(bottom), 1, kGravuKwButt, &red);
    renderer_draw_line(p.r, kGravuUnset16, px(x), px(y), px(right), px(y), 1, kGravuKwButt, &red);
    renderer_draw_line(p.r, kGravuUnset16, px(right), px(y), px(right), px(bottom), 1, kGravuKwButt,
                       &red);
    renderer_draw_line(p.r, kGravuUnset16, px(x), px(bottom), px(right), px(bottom), 1,
                       kGravuKwButt, &red);
    // The outline is not part of the flow.
    level->running_x = keep_x;
    level->running_y = keep_y;
}

// Turns each non-zero renderer status into kGravuInvalid. Returned from an element's work, that
// ends the whole walk, so work that may fail harmlessly does not go through here.
int prv_checked(int status) {
    return status == 0 ? kGravuOk : kGravuInvalid;
}

// Text of a `text` or `textArea` record.
int prv_draw_text_kind(Pass &p, uint8_t *owner, uint8_t *source) {
    // The owner supplies position, paint and style, the source supplies the characters. They are
    // the same record for plain text and differ for a `tref`, where the owner is the parent of the
    // reference.
    uint32_t code = element_code(owner);
    GravuPaint paint = prv_paint(owner);
    GravuTextStyle style = prv_text_style(p.view, owner);
    int16_t length = text_length(source);
    const char *text = text_buffer(source);
    // Unset text is drawn as empty text, so the element still reaches the renderer.
    if (length < 0 || text_is_unset(source)) length = 0;
    int32_t x = svgml_i32(owner, kPosTextX), y = svgml_i32(owner, kPosTextY);
    int32_t w = svgml_i32(owner, kPosTextWidth), h = svgml_i32(owner, kPosTextHeight);
    if (code == kElemText) {
        // The fitted size, ink width and advance are handed over from the record and stored back
        // after drawing, so that the next frame can start from them. A hit test leaves the record
        // as it was.
        GravuTextFit fit{svgml_i16(owner, kPosFitSize), svgml_i16(owner, kPosTextInkWidth),
                         svgml_i16(owner, kPosTextAdvance)};
        int status = renderer_draw_text(p.r, prv_layer(owner), x, y, w, h, &paint, &style, &fit,
                                        length, text);
        if (!p.pick) {
            svgml_set_u16(owner, kPosFitSize, (uint16_t)fit.size);
            svgml_set_u16(owner, kPosTextInkWidth, (uint16_t)fit.width);
            svgml_set_u16(owner, kPosTextAdvance, (uint16_t)fit.advance);
        }
        return prv_checked(status);
    }
    GravuTextArea area{svgml_u8(owner, kPosAreaDisplayAlign), svgml_i16(owner, kPosAreaBaseline),
                       svgml_i16(owner, kPosAreaRows)};
    // The line table belongs to the owner's own text. When the characters come from another
    // element its line breaks would not match, so none is passed; an address of 0 also means no
    // table.
    uint32_t table = owner == source ? line_table_address(owner) : 0;
    // A line that takes no bytes is reported and ends this element only.
    renderer_draw_text_area(p.r, prv_layer(owner), x, y, w, h, &paint, &style, &area, length, text,
                            table ? owner + table : nullptr);
    return kGravuOk;
}

// The work of one element kind; *skip is set when its subtree is not to be visited.
int prv_kind_work(Pass &p, int32_t offset, uint8_t *rec, bool *skip) {
    GravuRenderer *r = p.r;
    uint32_t code = element_code(rec);
    GravuPaint paint = prv_paint(rec);
    int16_t layer = prv_layer(rec);
    switch (code) {
    case kElemSvg:
    case kElemUse:
    case kElemCanvas:
    case kElemUseMask: {
        int32_t x = svgml_i32(rec, kPosBoxX), y = svgml_i32(rec, kPosBoxY);
        int32_t w = svgml_i32(rec, kPosBoxWidth), h = svgml_i32(rec, kPosBoxHeight);
        uint8_t overflow = svgml_u8(rec, kPosOverflow);
        // A root element that says nothing about overflow clips to its box; an unset value on an
        // inner element is passed on as it is.
        if (overflow == kSvgmlUnset8 && element_parent(rec) == kSvgmlNone)
            overflow = kGravuKwHidden;
        if (renderer_set_viewport(r, x, y, w, h, overflow) != 0) return kGravuInvalid;
        GravuRenderLevel *level = renderer_level(r);
        // A container that clips and lies wholly outside the visible area is skipped with its
        // children. With visible overflow the children may reach beyond the box, so the test is
        // not made. A side of zero length is tested as one pixel.
        if (overflow != kGravuKwVisible &&
            renderer_is_clipped(r, 0, 0, level->width ? kGravuLengthFull : kOnePixel,
                                level->height ? kGravuLengthFull : kOnePixel)) {
            *skip = true;
            return kGravuOk;
        }
        // For the hit test this container counts as one solid box: its rectangle is drawn under
        // its own offset, and the children are not visited, so they cannot take the hit.
        if (p.pick && prv_has(code, kGroupBitInteraction) &&
            svgml_u8(rec, kPosPointerEvents) == kGravuKwInterior) {
            renderer_mark_element(r, offset);
            *skip = true;
            return prv_checked(renderer_draw_rect(r, kGravuUnset16, 0, 0, kGravuUnset, kGravuUnset,
                                                  kGravuLengthFull, kGravuLengthFull, &paint));
        }
        int32_t surface = svgml_i32(rec, kPosSurface);
        // A finished surface replaces the subtree. The reference taken by this test stays held
        // until prv_draw_cached composites the surface as the container closes, and that function
        // releases it.
        if ((svgml_u8(rec, kPosCacheMarks) & kCacheValid) && surface != kSvgmlNone &&
            renderer_ref_surface(r, surface) != kGravuNoSurface) {
            *skip = true;
            return kGravuOk;
        }
        // The surface is filled in one pass alone, the one in which prv_draw_cached will composite
        // it. A texture hint or a mask asks for a surface; a mask use is left out because it draws
        // into the surface of the container round it.
        bool layer_matches = (layer == kGravuUnset16 && p.pass == 0) || layer == p.pass;
        bool texture = svgml_u8(rec, kPosRenderingHint) == kGravuKwTexture;
        bool masked = prv_has(code, kGroupBitPresentation) && svgml_u16(rec, kPosMask) != 0;
        if (layer_matches && code != kElemUseMask && (texture || masked)) {
            // The valid mark is cleared before filling starts and set again on closing, so a walk
            // that fails in between does not leave a half-drawn surface marked as finished.
            svgml_set_u8(rec, kPosCacheMarks,
                         (uint8_t)(svgml_u8(rec, kPosCacheMarks) & (uint8_t)~kCacheValid));
            int32_t id = renderer_alloc_surface(r);
            svgml_set_u32(rec, kPosSurface, (uint32_t)id);
            // If no surface could be had, the target is left alone and the children are drawn
            // straight to where the container itself would go.
            if (id != kGravuNoSurface) {
                if (renderer_set_target(r, id, 1) != 0) return kGravuInvalid;
                renderer_enable_features(r, kGravuFeatureIdentity);
            }
        }
        // The mask's shapes change the alpha of the target and leave its colours alone. prv_close
        // switches to colour only once the mask is done.
        if (code == kElemUseMask && p.pass == 0) {
            renderer_enable_features(r, kGravuFeatureAlphaOnly);
            graphics_translate(r->graphics, length_resolve(x, level->width),
                               length_resolve(y, level->height), 0);
        }
        if (code == kElemCanvas) {
            GravuCanvasCallback callback = view_canvas_callback(p.view);
            if (callback) {
                // The element is marked before the callback runs, so that what the callback draws
                // is attributed to the canvas in a hit test. A view without a callback goes on to
                // the canvas's children with nothing drawn here.
                renderer_mark_element(r, offset);
                return prv_checked(
                    renderer_draw_canvas(r, p.view, offset, p.time, kPaintEvent, callback));
            }
        }
        return kGravuOk;
    }
    case kElemG:
        // Ten 4-byte values follow one another: three for the move, an angle with its three-part
        // axis, and three for the scale. As transforms are post-multiplied, a point is scaled
        // first, then turned, then moved; with the scale first, the distance moved would be scaled
        // too.
        renderer_translate(r, svgml_i32(rec, kPosTransform), svgml_i32(rec, kPosTransform + 4),
                           svgml_i32(rec, kPosTransform + 8));
        renderer_rotate(r, svgml_i32(rec, kPosTransform + 12), svgml_i32(rec, kPosTransform + 16),
                        svgml_i32(rec, kPosTransform + 20), svgml_i32(rec, kPosTransform + 24));
        renderer_scale(r, svgml_i32(rec, kPosTransform + 28), svgml_i32(rec, kPosTransform + 32),
                       svgml_i32(rec, kPosTransform + 36));
        return kGravuOk;
    case kElemSection:
        renderer_set_viewport(r, svgml_i32(rec, 20), svgml_i32(rec, 24), svgml_i32(rec, 28),
                              svgml_i32(rec, 32), kGravuKwVisible);
        // The section's box does not clip, yet it decides visibility: when it is wholly outside
        // the visible area the children are not visited, so they must lie within it to be drawn
        // reliably.
        if (renderer_is_clipped(r, 0, 0, kGravuLengthFull, kGravuLengthFull)) *skip = true;
        return kGravuOk;
    case kElemImage: {
        renderer_set_viewport(r, svgml_i32(rec, 48), svgml_i32(rec, 52), svgml_i32(rec, 56),
                              svgml_i32(rec, 60), kGravuKwVisible);
        renderer_mark_element(r, offset);
        const char *href = (const char *)rec + kPosImageHref;
        // An unset reference is stored as a zero byte followed by a 1, which tells it apart from
        // an empty string. Both leave the path empty, and the children are then skipped below.
        bool unset = href[0] == 0 && href[1] == 1;
        char path[kPathSize] = {0};
        if (!unset && href[0]) {
            if (resolve_path(p.view, href, path, (int)sizeof(path)) != 0) return kGravuInvalid;
        }
        bool sync = svgml_u8(rec, kPosImageLoad) == kGravuKwSync;
        int32_t reference = svgml_i32(rec, kPosImageRef);
        int status = renderer_draw_image(r, sync ? 2 : 1, path, &reference);
        // The texture reference may have changed during the drawing, so it is written back, into
        // the record as looked up again by its offset.
        rec = prv_record(p, offset);
        if (!rec) return kGravuInvalid;
        svgml_set_u32(rec, kPosImageRef, (uint32_t)reference);
        if (status != 0) {
            // An image that cannot be drawn keeps the pass going without its children; a
            // synchronous one is loaded in the background from now on.
            release_subtree_textures(p.view, offset);
            rec = prv_record(p, offset);
            // The record is looked up once more after the textures are released. The switch to
            // background loading needs a real path and is made for an image that was synchronous
            // until now.
            if (rec && sync && path[0]) svgml_set_u8(rec, kPosImageLoad, kGravuKwAsync);
            *skip = true;
        } else if (!path[0]) {
            *skip = true;
        }
        return kGravuOk;
    }
    case kElemRect:
        renderer_mark_element(r, offset);
        return prv_checked(renderer_draw_rect(r, layer, svgml_i32(rec, 48), svgml_i32(rec, 52),
                                              svgml_i32(rec, 56), svgml_i32(rec, 60),
                                              svgml_i32(rec, 64), svgml_i32(rec, 68), &paint));
    case kElemCircle:
        renderer_mark_element(r, offset);
        return prv_checked(renderer_draw_circle(r, layer, svgml_i32(rec, 48), svgml_i32(rec, 52),
                                                svgml_i32(rec, 56), &paint));
    case kElemArc:
        renderer_mark_element(r, offset);
        return prv_checked(renderer_draw_arc(r, layer, svgml_i32(rec, 48), svgml_i32(rec, 52),
                                             svgml_i32(rec, 56), svgml_i32(rec, 60),
                                             svgml_i32(rec, 64), svgml_i16(rec, 68),
                                             svgml_i16(rec, 70), &paint));
    case kElemLine:
        renderer_mark_element(r, offset);
        return prv_checked(renderer_draw_line(r, layer, svgml_i32(rec, 48), svgml_i32(rec, 52),
                                              svgml_i32(rec, 56), svgml_i32(rec, 60),
                                              svgml_i32(rec, 64), svgml_u8(rec, 47), &paint));
    case kElemGradientRect:
    case kElemGradientArc: {
        renderer_mark_element(r, offset);
        GravuGradient gradient;
        gradient.type = svgml_u8(rec, 47);
        gradient.x1 = svgml_i32(rec, 48);
        gradient.y1 = svgml_i32(rec, 52);
        gradient.x2 = svgml_i32(rec, 56);
        gradient.y2 = svgml_i32(rec, 60);
        for (int i = 0; i < 4; i++) {
            // Four colours of 4 bytes start at 64 and four opacities of 2 bytes at 80, so the last
            // pair is read at 76 and 86, just before the box at 88.
            gradient.colors[i] = svgml_u32(rec, 64 + 4 * i);
            gradient.opacities[i] = prv_fraction(rec, 80 + 2 * i);
        }
        int32_t x = svgml_i32(rec, 88), y = svgml_i32(rec, 92);
        int32_t w = svgml_i32(rec, 96), h = svgml_i32(rec, 100);
        if (code == kElemGradientRect)
            return prv_checked(
                renderer_draw_gradient_rect(r, layer, x, y, w, h, &paint, &gradient));
        return prv_checked(renderer_draw_gradient_arc(r, layer, x, y, w, h, svgml_i32(rec, 104),
                                                      svgml_i16(rec, 108), svgml_i16(rec, 110),
                                                      &paint, &gradient));
    }
    case kElemText:
    case kElemTextArea:
        renderer_mark_element(r, offset);
        return prv_draw_text_kind(p, rec, rec);
    case kElemTref: {
        // A reference draws the text of its target with the position and style of its parent. The
        // parent must be a text kind and the target of the same kind; if one of them is missing,
        // nothing is drawn and the walk goes on.
        int32_t parent_offset = element_parent(rec);
        uint8_t *parent = parent_offset == kSvgmlNone ? nullptr : prv_record(p, parent_offset);
        if (!parent) return kGravuOk;
        uint32_t parent_code = element_code(parent);
        if (parent_code != kElemText && parent_code != kElemTextArea) return kGravuOk;
        int32_t target = svgml_i32(rec, kPosTrefTarget);
        uint8_t *source = target == kSvgmlNone ? nullptr : get_element(p.view, target, parent_code);
        if (!source) return kGravuOk;
        renderer_mark_element(r, offset);
        if (parent_code == kElemText) {
            // The stored measurements belong to the text drawn before with this parent, so they
            // are unset and the renderer has to measure the new characters.
            svgml_set_u16(parent, kPosTextInkWidth, kSvgmlUnset16);
            svgml_set_u16(parent, kPosTextAdvance, kSvgmlUnset16);
        }
        return prv_draw_text_kind(p, parent, source);
    }
    default:
        return kGravuOk;
    }
}

// Draws one element: inherited settings of containers, its render features, its kind's work.
int prv_draw(Pass &p, int32_t offset, uint8_t *rec, bool *skip) {
    GravuRenderer *r = p.r;
    uint32_t code = element_code(rec);
    // These settings go into the level that prv_visit has just pushed, so they reach the children
    // and end with the pop. They come before the kind's work, which sets the viewport and may
    // already draw.
    if (code == kElemSvg || code == kElemUse || code == kElemCanvas || code == kElemG ||
        code == kElemImage || code == kElemUseMask) {
        GravuPaint paint = prv_paint(rec);
        renderer_add_layer(r, prv_layer(rec));
        if (renderer_set_paint(r, paint.display, paint.visibility, paint.brightness, paint.opacity,
                               paint.fill, paint.fill_opacity) != 0)
            return kGravuInvalid;
        if (prv_has(code, kGroupBitTextStyle)) {
            GravuTextStyle s = prv_text_style(p.view, rec);
            if (renderer_set_text_style(r, s.family, s.size, s.min_size, s.step, s.line_increment,
                                        s.weight, s.decoration, s.writing) != 0)
                return kGravuInvalid;
        }
    }
    uint16_t enabled = 0;
    if (prv_has(code, kGroupBitPresentation))
        enabled = renderer_enable_features(r, svgml_u16(rec, kPosFilter));
    int status = prv_kind_work(p, offset, rec, skip);
    if (status != 0) return status;
    // The kind's work may have changed the view's records, so the pointer from before is not used
    // again.
    rec = prv_record(p, offset);
    if (!rec) return kGravuInvalid;
    if (p.outline && offset == p.hovered) prv_outline(p, rec);
    // For the other kinds the filter ends with the element's own drawing, so it does not spill
    // over to the next element.
    if (!prv_viewport(code) && enabled) renderer_disable_features(r, enabled);
    return kGravuOk;
}

// Visits the element at *offset and moves *offset to the next one to visit.
int prv_visit(Pass &p, int32_t *offset) {
    int32_t at = *offset;
    uint8_t *rec = prv_record(p, at);
    if (!rec) return kGravuInvalid;
    uint32_t code = element_code(rec);
    uint32_t subtree = element_subtree(rec);
    uint32_t size = element_record_size(rec);
    // A size of zero would keep the walk at the same offset for ever, and a subtree smaller than
    // its own record would lead the walk into the middle of a record.
    if (size == 0 || subtree < size) return kGravuInvalid;
    if (prv_skipped_kind(code) || !prv_displayed(p, rec)) {
        *offset = at + (int32_t)subtree;
        return kGravuOk;
    }
    // Close the containers that this element lies outside of.
    while (p.open != kSvgmlNone && !is_descendant(p.view, p.open, at)) {
        if (prv_close(p, true) != 0) return kGravuInvalid;
        rec = prv_record(p, at);
        if (!rec) return kGravuInvalid;
    }
    if (prv_has(code, kGroupBitPresentation)) {
        int16_t layer = svgml_i16(rec, kPosLayer);
        if (layer != kGravuUnset16) {
            // The layer is relative to the containers that are open, so the base is read after
            // closing the old ones and before pushing this one. In pass 0, a layer of 3 on a base
            // of 2 asks for pass 5; a later element with an effective layer of 4 lowers that to 4.
            int32_t effective = layer + renderer_get_layer_base(p.r);
            if (effective > p.pass && effective < p.next_layer) p.next_layer = (int16_t)effective;
        }
    }
    if (prv_container(code)) {
        // The state is pushed before drawing, so that the container's paint, layer and viewport
        // are set in its own level.
        if (renderer_push_state(p.r) != 0) return kGravuInvalid;
        p.open = at;
        p.depth++;
    }
    // Without skip the walk advances by the record alone, to the first child if there is one; with
    // skip it passes over the whole subtree. A skipped container is still open and is closed by
    // the next visit outside it or at the end of the walk.
    bool skip = false;
    int status = prv_draw(p, at, rec, &skip);
    if (status != 0) return status;
    *offset = at + (int32_t)(skip ? subtree : size);
    return kGravuOk;
}

void prv_print_statistics(svgml *view, uint64_t elapsed, uint32_t count) {
    uint32_t time_whole = 0, time_fraction = 0, frame_whole = 0, frame_fraction = 0;
    uint32_t rate_whole = 0, rate_fraction = 0;
    const char *path = view->doc ? view->doc->path : "";
    // The elapsed time is in nanoseconds. Two frames in 40,000,000 ns give a time of 40 ms, 20.00
    // ms a frame and 1000000000 * 2 / 40000000 = 50.0 frames a second. The last arguments, 100 and
    // 10, match the two digits and the one digit printed. If one ratio fails, the plain form below
    // is printed.
    bool ok = ratio_round(elapsed, 1, 1000000, 1, 1, &time_whole, &time_fraction) &&
              ratio_round(elapsed, 1, 1000000, count, 100, &frame_whole, &frame_fraction) &&
              ratio_round(1000000000ull, count, elapsed, 1, 10, &rate_whole, &rate_fraction);
    if (ok) {
        log_printf("GRAVU: count=%u, time=%ums, frame=%u.%0*ums, FPS=%u.%0*u, view='%s'", count,
                   time_whole, frame_whole, 2, frame_fraction, rate_whole, 1, rate_fraction, path);
        return;
    }
    // A frame faster than the clock's millisecond has no rate to print.
    int64_t ms = (int64_t)(elapsed / 1000000);
    // Integer division rounds down, so 3 frames in 16 ms print as 187; a time of 0 ms prints a
    // rate of 0 and avoids the division.
    log_printf("GRAVU: count=%d, time=%dms, fps=%d, view='%s'", (int)count, (int)ms,
               ms > 0 ? (int)((int64_t)count * 1000 / ms) : 0, path);
}

void prv_draw_grid(GravuRenderer *r, int32_t width, int32_t height) {
    // The views leave the renderer at the last layer they used. The grid lines have no layer of
    // their own and belong to pass 0.
    renderer_set_layer_pass(r, 0);
    for (int pass = 0; pass < 2; pass++) {
        int32_t limit = pass == 0 ? width : height;
        // The first round draws the vertical lines, the second the horizontal ones. Lines start
        // one step in and stop before the far edge: a width of 320 gives 8 to 312. Each fourth
        // line, at 32, 64 and so on, has half opacity, the others a quarter.
        for (int32_t v = kGridStep; v < limit; v += kGridStep) {
            GravuPaint paint{kGravuKwUnset, kGravuKwUnset,
                             kGravuUnset,   v % kGridMajor == 0 ? kGravuOne / 2 : kGravuOne / 4,
                             kGridColor,    kGravuUnset};
            if (pass == 0) {
                renderer_draw_line(r, kGravuUnset16, v, 0, v, kGravuLengthFull, 1, kGravuKwButt,
                                   &paint);
            } else {
                renderer_draw_line(r, kGravuUnset16, 0, v, kGravuLengthFull, v, 1, kGravuKwButt,
                                   &paint);
            }
        }
    }
}

} // namespace

int render_view(svgml *view) {
    if (!view || !view->doc) return graphics_fail(kGravuInvalid);
    // A view with no elements, or with this flag set, counts as drawn, so the caller gets success.
    if (view->end <= view->first || (view->open_flags & kOpenNoUnloadAnimations)) return kGravuOk;
    GravuRenderer *r = get_renderer(view->instance);
    if (!r) return graphics_fail(kGravuInvalid);
    if (renderer_reset(r) != 0) return kGravuInvalid;
    svgmlumem *doc = view->doc;

    // A portrait document on a landscape screen, or the other way round, is drawn turned.
    bool turned = false;
    // A square document or a square screen is not turned, as the comparisons are strict on both
    // sides.
    if ((doc->width < doc->height && r->width > r->height) ||
        (doc->width > doc->height && r->width < r->height)) {
        bool portrait = doc->width < doc->height;
        if (renderer_push_state(r) != 0) return kGravuInvalid;
        renderer_set_viewport(r, 0, 0, doc->width & 0xffff, doc->height & 0xffff, kGravuKwVisible);
        renderer_rotate(r, (portrait ? -90 : 90) * kGravuOne, 0, 0, kGravuOne);
        if (portrait) {
            // The move acts on a point before the turn. For a 480x800 document on an 800x480
            // screen, (0, 0) moves to (-480, 0) and turns to (0, 480), while (480, 800) ends at
            // (800, 0), so the document fills the screen exactly.
            graphics_translate(r->graphics, -doc->width, 0, 0);
        } else {
            // In the other direction an 800x480 document on a 480x800 screen has its origin moved
            // to (0, -480) and turned to (480, 0).
            graphics_translate(r->graphics, 0, -doc->height, 0);
        }
        turned = true;
    }

    uint8_t *root = get_element(view, view->first, 0);
    if (!root) return kGravuInvalid;
    uint32_t root_code = element_code(root);
    // The fill and the box read below are at positions that belong to these two kinds.
    if (root_code != kElemSvg && root_code != kElemUse) return graphics_fail(kGravuInvalid);
    uint32_t fill = svgml_u32(root, kPosViewportFill);
    if (fill != kSvgmlUnset32 && fill != kSvgmlNone32) {
        int32_t x = length_resolve(svgml_i32(root, kPosBoxX), doc->width);
        int32_t y = length_resolve(svgml_i32(root, kPosBoxY), doc->height);
        int32_t w_raw = svgml_i32(root, kPosBoxWidth), h_raw = svgml_i32(root, kPosBoxHeight);
        int32_t w = length_is_unset(w_raw) ? doc->width : length_resolve(w_raw, doc->width);
        int32_t h = length_is_unset(h_raw) ? doc->height : length_resolve(h_raw, doc->height);
        // The fill is drawn as a rectangle when the root's box leaves part of the document
        // uncovered: in a document 320 wide, a box at 0 with a width of 300 gets one, while a box
        // covering the full width and height does not. The colour is made opaque.
        if (x > 0 || y > 0 || x + w < doc->width || y + h < doc->height) {
            if (graphics_fill_rect(r->graphics, x, y, 0, 0, w, h, fill | 0xff000000u, kGravuOne) !=
                0)
                return kGravuInvalid;
        }
    }

    Pass p{};
    p.view = view;
    p.r = r;
    int16_t pass = 0;
    // Starts with layer 0 and repeats the walk for each higher layer in use, in rising order.
    // Elements on layers 2 and 5 give three walks: 0, 2 and 5. Layers between them that nobody
    // uses cost nothing.
    for (;;) {
        if (renderer_set_layer_pass(r, pass) != 0) return kGravuInvalid;
        p.pass = pass;
        p.outline = test_instance_flag(view->instance, kGravuFlagGrid) != 0;
        p.pick = renderer_is_picking(r);
        p.time = (int64_t)Ov_Gui_Glue_GetTimeMs(view->instance);
        p.hovered = view_hovered_element(view);
        p.next_layer = kNoNextLayer;
        p.open = kSvgmlNone;
        p.depth = 0;
        // prv_visit moves the offset forward by at least one non-empty record, so the loop ends.
        for (int32_t at = view->first; at < view->end;) {
            int status = prv_visit(p, &at);
            if (status != 0) return kGravuInvalid;
        }
        // The last element has no successor to close its containers, so they are closed here.
        // Running out of open containers while the depth is above zero means the two no longer
        // agree, and the pass fails.
        while (p.depth > 0) {
            if (p.open == kSvgmlNone || prv_close(p, false) != 0) return kGravuInvalid;
        }
        if (p.next_layer == kNoNextLayer) break;
        pass = p.next_layer;
    }
    // Takes off the state pushed for the turned document, so that the stack is as it was before
    // the turn.
    if (turned && renderer_pop_state(r) != 0) return kGravuInvalid;
    return kGravuOk;
}

int draw_frame(svgml *view) {
    if (!view) return kGravuOk;
    // Drawing begins at the lowest drawn view and goes up through the `above` links, so that
    // higher views cover lower ones. The lowest one also supplies the instance and the clear
    // colour.
    svgml *base = find_bottom_drawn_view(view);
    if (!base) return graphics_fail(kGravuNotFound);
    GravuInstance *instance = base->instance;
    GravuRenderer *r = get_renderer(instance);
    uint8_t *root = get_element(base, base->first, 0);
    if (!r || !root) return graphics_fail(kGravuInvalid);
    uint32_t code = element_code(root);
    if (code != kElemSvg && code != kElemUse) return graphics_fail(kGravuInvalid);
    uint32_t fill = svgml_u32(root, kPosViewportFill);
    // One particular fill value clears to zero, alpha included; other values are made opaque, so
    // 0x00112233 clears to 0xff112233.
    uint32_t clear = fill == kFutile ? 0u : (fill | 0xff000000u);

    bool statistics = test_instance_flag(instance, kGravuFlagDrawTest) != 0;
    bool warm_up = test_instance_flag(instance, kGravuFlagStatsFrame1) != 0;
    uint32_t count = 1;
    // At least one frame is drawn, whatever the parameter says, and the count is later a divisor
    // in the statistics.
    if (statistics) count = std::max<uint32_t>(1, instance->display_param12);
    int extra = 0;
    if (warm_up) {
        set_instance_flag(instance, kGravuFlagStatsFrame2, true);
        // The flag marks the warm-up frame and is taken back in the loop when the timed frames
        // begin. With statistics on, one extra frame is drawn before the clock starts: a count of
        // 10 draws 11 frames and times the last 10.
        if (statistics) extra = 1;
    }
    uint64_t start = 0;
    // The size for the grid: that of the topmost drawn view with a document, or the renderer's own
    // when there is none.
    int32_t last_width = r->width, last_height = r->height;
    for (uint32_t i = 0; i < count + (uint32_t)extra; i++) {
        // The clock starts at the first counted frame, number 0 without the extra frame and number
        // 1 with it.
        if ((int)i == extra) {
            if (warm_up) set_instance_flag(instance, kGravuFlagStatsFrame2, false);
            start = (uint64_t)Ov_Gui_Glue_GetTimeMs(instance) * 1000000ull;
        }
        if (renderer_clear(r, clear) != 0) return graphics_fail(kGravuInvalid);
        for (svgml *v = base; v; v = v->above) {
            if (!(v->state & kStateDrawn)) continue;
            // The result is not passed on, so a view that fails to render does not keep the views
            // above it from being drawn.
            render_view(v);
            if (v->doc) {
                last_width = v->doc->width;
                last_height = v->doc->height;
            }
        }
    }
    if (statistics) {
        // The clock counts milliseconds, so the elapsed time is a multiple of 1,000,000 ns and may
        // be zero.
        uint64_t elapsed = (uint64_t)Ov_Gui_Glue_GetTimeMs(instance) * 1000000ull - start;
        // A one-time test turns its own flag off here, so the next frame is drawn normally. The
        // warm-up flag is treated the same way below.
        if (test_instance_flag(instance, kGravuFlagDrawTestOnce))
            set_instance_flag(instance, kGravuFlagDrawTest, false);
        prv_print_statistics(base, elapsed, count);
    }
    if (warm_up) {
        if (test_instance_flag(instance, kGravuFlagDrawTestOnce))
            set_instance_flag(instance, kGravuFlagStatsFrame1, false);
        set_instance_flag(instance, kGravuFlagStatsFrame2, false);
    }
    // The grid is drawn after the timing has ended, so it does not count in the statistics, and
    // before the frame is ended, so it lies on top of the views.
    if (test_instance_flag(instance, kGravuFlagGrid)) prv_draw_grid(r, last_width, last_height);
    if (renderer_end_frame(r) != 0) return graphics_fail(kGravuInvalid);
    return kGravuOk;
}
