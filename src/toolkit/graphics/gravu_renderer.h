// The element renderer: the stack of render levels between the view pass and the graphics
// context, the resolution of raw attribute values, the element drawing operations, the text
// elements, the view rendering pass and element geometry.
#pragma once

#include <cstdint>

#include "toolkit/graphics/gravu_graphics.h"

struct GravuInstance;
struct svgml;

// Raw attribute conventions: lengths carry signed pixels in bits 0-15 and a signed percentage
// of the reference size in bits 16-27; 0x2xxxxxxx is relative to the flow position. Fractions
// arrive as 16.16 and keywords as their codes.
constexpr int32_t kGravuUnset = (int32_t)0x80000000;
constexpr int32_t kGravuInherit = (int32_t)0xc0000000;
constexpr uint32_t kGravuColorNone = 0xe0000000u;
constexpr int16_t kGravuUnset16 = (int16_t)0x8000;
constexpr uint16_t kGravuFeaturesNone = 0xe000;
// 100% of the reference size, as a length.
constexpr int32_t kGravuLengthFull = 100 << 16;

// Keyword codes the renderer tests.
enum : uint8_t {
    kGravuKwHidden = 0x00,
    kGravuKwVisible = 0x01,
    kGravuKwInline = 0x02,
    kGravuKwInterior = 0x2e,
    kGravuKwAsync = 0x3d,
    kGravuKwSync = 0x3e,
    kGravuKwTexture = 0x3f,
    kGravuKwButt = 0x44,
    kGravuKwStart = 0x46,
    kGravuKwMiddle = 0x47,
    kGravuKwEnd = 0x48,
    kGravuKwBefore = 0x49,
    kGravuKwCenter = 0x4a,
    kGravuKwAfter = 0x4b,
    kGravuKwRegular = 0x4c,
    kGravuKwBold = 0x4d,
    kGravuKwLight = 0x4e,
    kGravuKwUnderline = 0x4f,
    kGravuKwLr = 0x50,
    kGravuKwRl = 0x51,
    kGravuKwClip = 0x52,
    kGravuKwEllipsis = 0x53,
    kGravuKwUnset = 0x80,
    kGravuKwInherit = 0xc0,
    kGravuKwNone = 0xe0,
};

// Level flags.
enum : uint8_t {
    kGravuLevelTranslated = 1, // the flow accumulates into the parent at the pop
    kGravuLevelClipApplied = 2,
    kGravuLevelClipValid = 4,
    kGravuLevelClipScreen = 8, // the clip covers the whole screen: no GL clipping needed
};

// Renderer flags: while 2 or 4 is set every layer is drawn in every pass.
enum : uint8_t {
    kGravuRendererPick = 1,
    kGravuRendererSurface = 2,   // feature 32 active
    kGravuRendererAlphaOnly = 4, // feature 8 active
};

constexpr int kGravuLevelCount = 16;

struct GravuRenderLevel {
    int32_t width, height, depth;
    int32_t running_x, running_y, running_z;
    int32_t scale_x, scale_y, scale_z; // 16.16
    uint8_t flags;
    uint8_t front_face; // 1 counter-clockwise, 2 clockwise
    uint8_t display, visibility;
    int16_t text_flags; // kGravuText* bits
    int16_t layer_base;
    uint16_t features;
    int64_t target;              // surface id, -1 the screen
    int32_t brightness, opacity; // accumulated, 16.16
    int32_t fill_opacity;        // inherited, 16.16
    uint32_t fill;
    const char *font_family; // empty: the font back end's default
    uint16_t font_size, min_font_size, font_step, line_increment; // 0x8000 unset
    uint8_t overflow_visible;
    int32_t clip_left, clip_top, clip_right, clip_bottom; // 0x80000000 none
    GravuMatrix saved_matrix; // the graphics matrix when this level's clip was applied
};

struct GravuRenderer {
    GravuInstance *instance;
    GravuGraphics *graphics;
    int32_t width, height, depth, centre_x, centre_y;
    int16_t layer_pass;
    uint8_t flags;
    int32_t level; // 0 to 15 (16 after an overflowing push, until the next reset)
    GravuRenderLevel levels[kGravuLevelCount];
};

// The paint values handed to the element operations (raw: fractions 16.16 with unset and
// inherit, keywords as codes).
struct GravuPaint {
    uint8_t display;
    uint8_t visibility;
    int32_t brightness;
    int32_t opacity;
    uint32_t fill;
    int32_t fill_opacity;
};

// Life cycle and state.
GravuRenderer *renderer_create(GravuInstance *instance, int width, int height, int depth,
                               int centre_x, int centre_y);
void renderer_destroy(GravuRenderer *renderer);
int renderer_reset(GravuRenderer *renderer);
int renderer_set_screen(GravuRenderer *renderer, int32_t width, int32_t height, int32_t depth,
                        int32_t centre_x, int32_t centre_y);
int renderer_push_state(GravuRenderer *renderer);
int renderer_pop_state(GravuRenderer *renderer);
int renderer_set_layer_pass(GravuRenderer *renderer, int32_t pass);
int renderer_add_layer(GravuRenderer *renderer, int16_t layer);
int16_t renderer_get_layer_base(GravuRenderer *renderer);
int renderer_set_paint(GravuRenderer *renderer, uint8_t display, uint8_t visibility,
                       int32_t brightness, int32_t opacity, uint32_t fill, int32_t fill_opacity);
int renderer_set_text_style(GravuRenderer *renderer, const char *family, int16_t size,
                            int16_t min_size, int16_t step, int16_t line_increment, uint8_t weight,
                            uint8_t decoration, uint8_t writing);
int16_t renderer_text_style_flags(int16_t flags, uint8_t weight, uint8_t decoration,
                                  uint8_t writing);
int renderer_set_viewport(GravuRenderer *renderer, int32_t x, int32_t y, int32_t width,
                          int32_t height, uint8_t overflow);
int renderer_translate(GravuRenderer *renderer, int32_t x, int32_t y, int32_t z);
int renderer_rotate(GravuRenderer *renderer, int32_t angle, int32_t x, int32_t y, int32_t z);
int renderer_scale(GravuRenderer *renderer, int32_t x, int32_t y, int32_t z);
uint16_t renderer_enable_features(GravuRenderer *renderer, uint16_t bits);
uint16_t renderer_disable_features(GravuRenderer *renderer, uint16_t bits);
int renderer_set_target(GravuRenderer *renderer, int64_t id, int clear);
int32_t renderer_alloc_surface(GravuRenderer *renderer);
int32_t renderer_ref_surface(GravuRenderer *renderer, int64_t id);
int renderer_release_surface(GravuRenderer *renderer, int64_t id);
int renderer_clear(GravuRenderer *renderer, uint32_t color);
int renderer_end_frame(GravuRenderer *renderer);
int renderer_is_clipped(GravuRenderer *renderer, int32_t x, int32_t y, int32_t width,
                        int32_t height);
int renderer_mark_element(GravuRenderer *renderer, int64_t element);
int renderer_begin_pick(GravuRenderer *renderer, int x, int y);
int renderer_end_pick(GravuRenderer *renderer);
bool renderer_is_picking(GravuRenderer *renderer);
int64_t renderer_get_hit(GravuRenderer *renderer, int n, int64_t fallback);

// Resolution rules against the current level.
GravuRenderLevel *renderer_level(GravuRenderer *renderer);
uint32_t renderer_resolve_color(GravuRenderer *renderer, uint8_t visibility, int32_t opacity,
                                uint32_t fill, int32_t fill_opacity);
int32_t renderer_resolve_brightness(GravuRenderer *renderer, int32_t brightness);
// The layer test: draw the element in the current pass?
bool renderer_layer_matches(GravuRenderer *renderer, int16_t layer);
bool length_is_unset(int32_t value);
bool length_is_relative(int32_t value);
int32_t length_resolve(int32_t value, int32_t reference);

// Element drawing operations (raw element values). 0, also when nothing is drawn, or the
// primitive's error.
int renderer_draw_rect(GravuRenderer *renderer, int16_t layer, int32_t x, int32_t y, int32_t rx,
                       int32_t ry, int32_t width, int32_t height, const GravuPaint *paint);
int renderer_draw_circle(GravuRenderer *renderer, int16_t layer, int32_t cx, int32_t cy, int32_t r,
                         const GravuPaint *paint);
int renderer_draw_arc(GravuRenderer *renderer, int16_t layer, int32_t x, int32_t y, int32_t width,
                      int32_t height, int32_t arc_width, int16_t start, int16_t sweep,
                      const GravuPaint *paint);
int renderer_draw_line(GravuRenderer *renderer, int16_t layer, int32_t x1, int32_t y1, int32_t x2,
                       int32_t y2, int32_t stroke_width, uint8_t cap, const GravuPaint *paint);
// The gradient of a gradient element: type keyword, points, and four colour and opacity pairs.
struct GravuGradient {
    uint8_t type;
    int32_t x1, y1, x2, y2;
    uint32_t colors[4];
    int32_t opacities[4]; // 16.16, unset 0x80000000
};
int renderer_draw_gradient_rect(GravuRenderer *renderer, int16_t layer, int32_t x, int32_t y,
                                int32_t width, int32_t height, const GravuPaint *paint,
                                const GravuGradient *gradient);
int renderer_draw_gradient_arc(GravuRenderer *renderer, int16_t layer, int32_t x, int32_t y,
                               int32_t width, int32_t height, int32_t arc_width, int16_t start,
                               int16_t sweep, const GravuPaint *paint,
                               const GravuGradient *gradient);
int renderer_draw_image(GravuRenderer *renderer, int load_mode, const char *path,
                        int32_t *reference);
// Paints a canvas through the document's callback: (view, -1, element, time, event code,
// level width, level height, overflow-visible flag).
// It has the form of a view's post-event function, which delivers paint at once.
typedef int (*GravuCanvasCallback)(svgml *view, int32_t source, int32_t element, int64_t time,
                                   int32_t event, intptr_t width, intptr_t height,
                                   intptr_t overflow_visible);
int renderer_draw_canvas(GravuRenderer *renderer, svgml *view, int32_t element, int64_t time,
                         int32_t event, GravuCanvasCallback callback);
int renderer_draw_surface(GravuRenderer *renderer, int16_t layer, int64_t id);

// Text settings of a text element (raw values).
struct GravuTextStyle {
    const char *family; // empty or null: the level's
    int16_t size, min_size, step, line_increment;
    uint8_t weight, decoration, writing;
    int16_t letter_spacing;
    uint8_t overflow, anchor;
};
// The measurements a `text` element keeps (0x8000: not measured).
struct GravuTextFit {
    int16_t size;
    int16_t width;
    int16_t advance;
};
int fit_text(GravuRenderer *renderer, int32_t *out_width, int32_t *out_advance,
             int32_t *in_out_size, int32_t max_width, const char *family, int32_t size,
             int32_t min_size, int32_t step, int32_t flags, int32_t letter_spacing, int32_t offset,
             int32_t length, int32_t total, const char *text);
int renderer_draw_text(GravuRenderer *renderer, int16_t layer, int32_t x, int32_t y, int32_t width,
                       int32_t height, const GravuPaint *paint, const GravuTextStyle *style,
                       GravuTextFit *fit, int32_t length, const char *text);
// The line table a `textArea` keeps after its text (little-endian, 12 + 2 n bytes).
uint32_t line_table_size(int16_t rows);
void reset_line_table(uint8_t *table, int16_t rows);
struct GravuTextArea {
    uint8_t display_align;
    int16_t baseline;
    int16_t rows;
};
int renderer_draw_text_area(GravuRenderer *renderer, int16_t layer, int32_t x, int32_t y,
                            int32_t width, int32_t height, const GravuPaint *paint,
                            const GravuTextStyle *style, const GravuTextArea *area, int32_t length,
                            const char *text, uint8_t *line_table);
int32_t layout_text_lines(GravuRenderer *renderer, int32_t *out_block_height, int32_t *out_bytes,
                          int32_t width, int32_t height, const char *family, int32_t size,
                          int32_t flags, int32_t letter_spacing, uint8_t overflow,
                          int32_t first_baseline, int32_t descender, int32_t line_increment,
                          int32_t rows, int32_t length, const char *text, uint8_t *line_table);

// One frame of an instance, and one view's pass (also the hit test when picking).
int draw_frame(svgml *view);
int render_view(svgml *view);

// Element geometry (no drawing), replaying the renderer's layout in floating point.
struct GravuBox {
    float left, top, right, bottom;
};
// The box of an element from the geometry fields of its kind, its lengths resolved against the
// reference size (negative: not given) and relative lengths after the flow position: 0; 2 for a
// kind without a box (`g` and the non-drawing kinds; the box is then empty at 0, 0); 22 when
// the element does not exist.
int compute_element_box(svgml *view, int32_t element, float reference_width, float reference_height,
                        float flow_x, float flow_y, GravuBox *box);
// Applies a `g` element's translate, rotate and scale to the matrix (22 for anything else).
int build_group_transform(GravuMatrix *m, svgml *view, int32_t element, float reference_width,
                          float reference_height);
// The element's width and height in pixels (an unset offset: the document's); 0 or 22.
int get_element_size(svgml *view, int32_t element, int32_t *width, int32_t *height);
int compute_element_size(svgml *view, int32_t element, int32_t *width, int32_t *height);
// Position and size relative to the view's root; 0 or 22.
int get_element_bounds(svgml *view, int32_t element, int32_t *x, int32_t *y, int32_t *width,
                       int32_t *height);
int compute_element_bounds(svgml *view, int32_t element, int32_t *x, int32_t *y, int32_t *width,
                           int32_t *height);
int compute_element_corners(svgml *view, int32_t ancestor, float *ancestor_width,
                            float *ancestor_height, int32_t element, int mode, float corners[4][2]);
int compute_subtree_bounds(svgml *view, int32_t element, int32_t *left, int32_t *top,
                           int32_t *width, int32_t *height, uint32_t flags, const uint32_t *kinds,
                           int kind_count);
int get_subtree_size(svgml *view, int32_t element, int32_t *width, int32_t *height);
const char *get_widget_type_name(svgml *view, int32_t element);
const char *get_element_class(svgml *view, int32_t element);
int close_view_later(svgml *view, uint32_t flags);
