// Graphics context of the toolkit's renderer: GL resources, render state, matrices, offscreen
// surfaces, pick mode, screenshots and the drawing primitives.
#pragma once

#include <cstdint>
#include <cstdio>

struct GravuInstance;

// A 4x4 matrix of floats in column-major order (element (row r, column c) at m[c * 4 + r]).
struct GravuMatrix {
    float m[16];
};

// The vertex every mesh is made of; its 36 bytes are the stride of every vertex buffer.
struct GravuVertex {
    float x, y, z;
    float spare; // read by no program
    float u, v;
    float nx, ny, nz;
};
static_assert(sizeof(GravuVertex) == 36, "vertex buffers are read with a 36-byte stride");

struct GravuMesh {
    uint32_t vertex_buffer;
    uint32_t index_buffer;
    int32_t index_count;
};

// An offscreen render target. Its texture holds 8 x 8 texels per logical pixel.
struct GravuSurface {
    int64_t id;        // negative: never used
    int16_t use_count; // 0: free
    int32_t width, height;
    int32_t texture_width, texture_height; // logical size the texture was last allocated for
    uint32_t texture;
};

// A texture that mirrors one asset-cache slot (slot 0: glyphs and images of prebuilt tables).
struct GravuTextureSlot {
    int32_t content_id; // the cache entry's load count when the texture was filled
    uint32_t internal_format;
    int32_t texture_width, texture_height;
    uint32_t texture; // 0: not created yet
};

// What one draw call feeds into the uniforms of its program.
struct GravuDrawRecord {
    float texture_transform[9]; // 3x3, column-major
    uint32_t color;             // GravuColor 0xAABBGGRR
    int32_t brightness;         // 16.16
    int32_t gradient_type;      // 64 none, 65 radial, 66 linear, 67 bilinear
    float gradient_x1, gradient_x2, gradient_y1, gradient_y2;
    uint32_t gradient_colors[4];
    float shaping_weight_x, shaping_weight_y;
};

constexpr int kGravuProgramCount = 14;
constexpr int kGravuLocationCount = 23;
// A primitive uses program n with clipping and n + 7 without.
constexpr int kGravuUnclippedProgramOffset = 7;
constexpr int kGravuMeshCount = 9;
constexpr int kGravuSurfaceCount = 8;
constexpr int kGravuTextureSlotCount = 51;
constexpr int kGravuMatrixStackDepth = 16;
constexpr int kGravuHitListSize = 30;

// Programs, by what they fill.
enum {
    kGravuProgramSolid = 0,
    kGravuProgramShapedSolid = 1,
    kGravuProgramGradient = 2,
    kGravuProgramShapedGradient = 3,
    kGravuProgramImage = 4,
    kGravuProgramAlphaMask = 5,
    kGravuProgramSurface = 6,
};

// Slots of a program's location table.
enum {
    kGravuLocPosition,
    kGravuLocTexCoord,
    kGravuLocNormal,
    kGravuLocProjection,
    kGravuLocModelview,
    kGravuLocPretransform,
    kGravuLocTextransform,
    kGravuLocEnableClipping,
    kGravuLocClipPlane0,
    kGravuLocClipPlane1,
    kGravuLocClipPlane2,
    kGravuLocClipPlane3,
    kGravuLocColor,
    kGravuLocBrightness,
    kGravuLocTexSampler,
    kGravuLocGradientType,
    kGravuLocGradientPoint1,
    kGravuLocGradientPoint2,
    kGravuLocGradientColor1,
    kGravuLocGradientColor2,
    kGravuLocGradientColor3,
    kGravuLocGradientColor4,
    kGravuLocShapingWeight,
};

// Meshes, built once at creation unless streamed.
enum {
    kGravuMeshQuad = 0,
    kGravuMeshTextureQuad = 1,
    kGravuMeshRoundedRect = 2,
    kGravuMeshCircle = 3,
    kGravuMeshRing = 4,
    kGravuMeshGlyphBatch0 = 5,
    kGravuMeshGlyphBatch1 = 6,
    kGravuMeshLine0 = 7,
    kGravuMeshLine1 = 8,
};

// Render features (the `filter` bits): 1 dithering, 2 colour-only writes, 8 alpha-only writes,
// 32 identity transform (the matrix stack is pushed and reset); 4 and 16 have no GL effect.
enum {
    kGravuFeatureDither = 1,
    kGravuFeatureColorOnly = 2,
    kGravuFeatureAlphaOnly = 8,
    kGravuFeatureIdentity = 32,
};

// Gradient codes (the keyword codes of `radial`, `linear`, `bilinear`) and line caps.
enum {
    kGravuGradientNone = 64,
    kGravuGradientRadial = 65,
    kGravuGradientLinear = 66,
    kGravuGradientBilinear = 67,
};
constexpr uint8_t kGravuCapButt = 0x44;
constexpr uint8_t kGravuCapRound = 0x45;

// Text run flags: 1 bold, 2 light, 8 underline, 16 right to left.
enum {
    kGravuTextBold = 1,
    kGravuTextLight = 2,
    kGravuTextUnderline = 8,
    kGravuTextRightToLeft = 16,
};

constexpr int32_t kGravuNoSurface = (int32_t)0x80000000;
constexpr int32_t kGravuClipOff = (int32_t)0x80000000;
constexpr int32_t kGravuOne = 0x10000; // 1.0 in 16.16

struct GravuGraphics {
    GravuInstance *instance;
    int16_t width, height; // screen size in logical pixels
    int16_t depth;         // 0 orthographic, else the perspective depth
    int16_t centre_x, centre_y;
    uint8_t pick;
    int16_t pick_x, pick_y;
    int16_t hit_count; // -1 after an overflow
    uint32_t hit_color;
    int64_t current_element;
    int64_t hits[kGravuHitListSize];
    GravuMatrix pick_matrix;
    GravuMatrix projection;
    uint8_t matrix_dirty;
    int32_t matrix_index;
    GravuMatrix matrices[kGravuMatrixStackDepth];
    uint32_t programs[kGravuProgramCount];
    int32_t locations[kGravuProgramCount][kGravuLocationCount];
    GravuMesh meshes[kGravuMeshCount];
    uint8_t clipping;
    uint8_t pick_outside_clip;
    float clip_planes[4][4];
    uint32_t framebuffer;
    int32_t last_surface_id;
    GravuSurface surfaces[kGravuSurfaceCount];
    void *font_state; // the font back end's per-context state, created last
    int32_t texture_slot_count;
    GravuTextureSlot *texture_slots;
    // Private to the context.
    int32_t next_line_mesh; // lines alternate between the two line meshes
    int64_t target_surface; // the surface drawn into, -1 the screen
    int64_t mask_surface;   // the mask drawn for the target surface, pending until it is left
    uint8_t mask_bound;     // the mask surface is being drawn into
    uint8_t alpha_only;     // alpha-only writes (feature 8) are on
    uint8_t color_only;     // colour-only writes (feature 2) are on
    void *glyph_textures;   // textures of glyph bitmaps drawn before (draw_bitmap.cpp)
};

// Creation and teardown. Options must be 0.
GravuGraphics *graphics_create(GravuInstance *instance, int width, int height, int depth,
                               int centre_x, int centre_y, int options);
int graphics_destroy(GravuGraphics *graphics);
uint32_t graphics_get_error(GravuGraphics *graphics);
int graphics_set_screen(GravuGraphics *graphics, int width, int height, int depth, int centre_x,
                        int centre_y);

// Shader programs and draw calls. create_programs makes programs 0 to 13 in index order and
// stops at the first failure (the context keeps the ones made so far for its teardown).
int graphics_create_programs(GravuGraphics *graphics);
int graphics_create_program(GravuGraphics *graphics, int index, const char *vertex_text,
                            const char *fragment_text);
// Program index from the toolkit's own shader texts.
int graphics_create_program_at(GravuGraphics *graphics, int index);
// The GL render state every context starts from (depth, dithering, scissor and stencil tests
// off; culling of clockwise faces; source-over blending; multisampling; the index pixel maps).
void graphics_set_initial_state();
// Programs compiled ahead of the first context, while the system starts, so that the first
// frame does not wait for them: prepare compiles the 14 programs; the next context to be created
// takes them (take answers whether it did) and owns them from then on. Both run with the GL
// context current, whose lock guards the prepared set; after a failed preparation the contexts
// compile their own.
void graphics_prepare_programs();
bool graphics_take_prepared_programs(GravuGraphics *graphics);
// Draws warm-up item (below kGravuWarmDrawCount) once, in the GL context current on the calling
// thread, which belongs to no graphics context: the combinations of program, render state and
// texture kind that the first screens draw, so that the GL driver compiles them (each program
// anew for each combination) and keeps the result in its disk cache before the window's context
// asks for it. Leaves nothing behind in the context but its render state.
constexpr uint32_t kGravuWarmDrawCount = 6;
void graphics_warm_draw(uint32_t item);
uint32_t graphics_compile_shader(GravuGraphics *graphics, uint32_t kind, const char *text);
void graphics_bind_program(GravuGraphics *graphics, int index, const GravuDrawRecord *record,
                           const GravuMatrix *current, const GravuMatrix *pretransform);
void graphics_draw_mesh(GravuGraphics *graphics, int index, const GravuDrawRecord *record,
                        const GravuMatrix *current, const GravuMatrix *pretransform,
                        const GravuMesh *mesh);
void graphics_draw_mesh_range(GravuGraphics *graphics, int index, const GravuDrawRecord *record,
                              const GravuMatrix *current, const GravuMatrix *pretransform,
                              const GravuMesh *mesh, int first, int count);
// A record with colour and brightness, identity texture transform and no gradient.
void graphics_init_draw_record(GravuDrawRecord *record, uint32_t color, int32_t brightness);

// Matrix arithmetic. Each transform post-multiplies: M = M x T.
void matrix_identity(GravuMatrix *m);
void matrix_multiply(GravuMatrix *result, const GravuMatrix *a, const GravuMatrix *b);
void matrix_translate(GravuMatrix *m, float x, float y, float z);
void matrix_scale(GravuMatrix *m, float x, float y, float z);
void matrix_rotate(GravuMatrix *m, float degrees, float x, float y, float z);
void matrix_frustum(GravuMatrix *m, float left, float right, float bottom, float top, float near,
                    float far);
void transform_point(const GravuMatrix *m, const float in[4], float out[4]);

// The current matrix and its stack.
int graphics_push_matrix(GravuGraphics *graphics);
int graphics_pop_matrix(GravuGraphics *graphics);
void graphics_get_matrix(GravuGraphics *graphics, GravuMatrix *out);
void graphics_load_matrix(GravuGraphics *graphics, const GravuMatrix *m);
GravuMatrix *graphics_current_matrix(GravuGraphics *graphics);
void graphics_translate(GravuGraphics *graphics, int x, int y, int z);
void graphics_scale(GravuGraphics *graphics, int32_t x, int32_t y, int32_t z); // 16.16
void graphics_rotate(GravuGraphics *graphics, int32_t angle, int32_t x, int32_t y,
                     int32_t z); // 16.16

// Render state.
void graphics_enable_feature(GravuGraphics *graphics, int bit);
void graphics_disable_feature(GravuGraphics *graphics, int bit);
void graphics_set_front_face(GravuGraphics *graphics, int counter_clockwise);
void graphics_set_clip_rect(GravuGraphics *graphics, int32_t x, int32_t y, int32_t width,
                            int32_t height);
int graphics_clear(GravuGraphics *graphics, uint32_t color);
int graphics_end_frame(GravuGraphics *graphics);

// Offscreen surfaces.
int32_t graphics_alloc_surface(GravuGraphics *graphics, int32_t width, int32_t height);
int graphics_set_target(GravuGraphics *graphics, int64_t id, int clear);
int32_t graphics_surface_ref(GravuGraphics *graphics, int64_t id);
int graphics_surface_release(GravuGraphics *graphics, int64_t id);
void graphics_surface_unref(GravuGraphics *graphics, int64_t id);
int graphics_draw_surface(GravuGraphics *graphics, int64_t id);

// Pick mode: every primitive tests the pick point instead of drawing.
void graphics_begin_pick(GravuGraphics *graphics, int x, int y);
void graphics_mark_element(GravuGraphics *graphics, int64_t element);
int graphics_end_pick(GravuGraphics *graphics);
int64_t graphics_get_hit(GravuGraphics *graphics, int n, int64_t fallback);
int graphics_pick_polygon(GravuGraphics *graphics, const float (*points)[2], int count);

// Writes the frame as an RGB PNG of the screen size (4 x 4 window pixels averaged per pixel).
int graphics_write_png(GravuGraphics *graphics, FILE *file);

// Drawing primitives. Coordinates are logical pixels in the current coordinates, colours
// GravuColor, brightness 16.16, angles whole degrees from 12 o'clock, clockwise.
int graphics_fill_rect(GravuGraphics *graphics, int x, int y, int rx, int ry, int w, int h,
                       uint32_t color, int32_t brightness);
int graphics_fill_circle(GravuGraphics *graphics, int cx, int cy, int r, uint32_t color,
                         int32_t brightness);
int graphics_draw_arc(GravuGraphics *graphics, int x, int y, int w, int h, int band, int start,
                      int sweep, uint32_t color, int32_t brightness);
int graphics_draw_line(GravuGraphics *graphics, int x1, int y1, int x2, int y2, int width,
                       uint8_t cap, uint32_t color, int32_t brightness);
// The four corners of a line's band: half width l (l + 1 when widening), shortened by l at both
// ends for round caps; in the order start side, end side, end other side, start other side.
void line_outline(float x1, float y1, float x2, float y2, int width, uint8_t cap, int widen,
                  float corners[4][2]);
int graphics_fill_gradient_rect(GravuGraphics *graphics, int x, int y, int w, int h, uint32_t color,
                                int32_t brightness, uint8_t type, int x1, int y1, int x2, int y2,
                                uint32_t color1, uint32_t color2, uint32_t color3, uint32_t color4);
int graphics_fill_gradient_arc(GravuGraphics *graphics, int x, int y, int w, int h, int band,
                               int start, int sweep, uint32_t color, int32_t brightness,
                               uint8_t type, int x1, int y1, int x2, int y2, uint32_t color1,
                               uint32_t color2, uint32_t color3, uint32_t color4);
// Images through the asset cache. `reference` (in/out) names an entry of a prebuilt table as
// index x 256 + table; 0x80000000 or null: none.
int graphics_draw_image(GravuGraphics *graphics, int x, int y, int w, int h, uint32_t color,
                        int32_t brightness, int load_mode, const char *path, int32_t *reference);
// A bitmap in one of the upload formats. A negative slot means slot 0 with a forced upload.
int graphics_draw_bitmap(GravuGraphics *graphics, int x, int y, int w, int h, uint32_t color,
                         int32_t brightness, int slot, int32_t content_id, uint32_t format,
                         int32_t border, int top, int bottom, int left, int right,
                         int32_t image_width, int32_t image_height, int32_t data_size,
                         const void *data);
int graphics_draw_texture_quad(GravuGraphics *graphics, uint32_t color, int32_t brightness,
                               uint32_t format, float dx, float dy, float dw, float dh, float sx,
                               float sy, float sw, float sh, float texture_width,
                               float texture_height);
// A UTF-8 run on the baseline y; returns its width in pixels (negative for right to left).
int graphics_draw_text_run(GravuGraphics *graphics, int x, int y, uint32_t color,
                           int32_t brightness, const char *family, int size, int flags,
                           int letter_spacing, int length, const char *text);
int graphics_draw_text_range(GravuGraphics *graphics, int x, int y, uint32_t color,
                             int32_t brightness, const char *family, int size, int flags,
                             int letter_spacing, int offset, int length, int total,
                             const char *text);
// 1 when the rectangle lies wholly outside the screen (with a one-pixel margin) or is empty.
int graphics_is_culled(GravuGraphics *graphics, int x, int y, int w, int h);
int graphics_is_offscreen(GravuGraphics *graphics, int x, int y, int w, int h);

// Maps a point through projection x current matrix into screen pixels.
void graphics_project_point(GravuGraphics *graphics, const GravuMatrix *m, float x, float y,
                            float z, float out[2]);
