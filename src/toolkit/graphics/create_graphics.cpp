// Creation and teardown of the graphics context: GL state, surfaces, framebuffer, static meshes
// and the 14 shader programs, plus program binding and mesh drawing.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/graphics/graphics_links_private.h"
#include "toolkit/graphics/graphics_private.h"

namespace {

// Where shader failures are reported from (the toolkit's own source naming).
constexpr const char *kSourcePath = "source/gravu/libgravu/graphics/create_graphics";
// These numbers, with kSourcePath, are what report_error receives as the failure position. They
// are constants, so edits to this file do not move them.
constexpr int kCompileFailLine = 629;
constexpr int kCompileLogLine = 638;
constexpr int kLinkFailLine = 676;
constexpr int kLinkLogLine = 685;

constexpr uint32_t kGlMultisample = 0x809D;
// glPixelMap has one map each for red, green, blue and alpha, with consecutive enum values, so
// graphics_set_initial_state reaches the other three by adding 1 to 3.
constexpr uint32_t kGlPixelMapIToR = 0x0C72;

// Attribute and uniform names, in the order of the location table.
constexpr const char *kLocationNames[kGravuLocationCount] = {
    "a_position",
    "a_tex_coord",
    "a_normal",
    "projection_matrix",
    "modelview_matrix",
    "pretransform_matrix",
    "textransform_matrix",
    "enable_clipping",
    "clip_plane_0",
    "clip_plane_1",
    "clip_plane_2",
    "clip_plane_3",
    "color",
    "brightness",
    "tex_sampler",
    "gradient_type",
    "gradient_point1",
    "gradient_point2",
    "gradient_color1",
    "gradient_color2",
    "gradient_color3",
    "gradient_color4",
    "shaping_weight",
};
// The attributes must stay the first three entries of kLocationNames: graphics_create_program
// looks up indices below this as attributes and all others as uniforms.
constexpr int kAttributeCount = 3;

// Shader texts, built from shared pieces. Plain GLSL 1.10 so that desktop GL 2.1 and GL ES 2
// both take it; fragment shaders ask for medium precision on GL ES.
enum VertexKind { kVertexPlain, kVertexShaped, kVertexTextured };
enum FragmentKind {
    kFragmentSolid,
    kFragmentGradient,
    kFragmentImage,
    kFragmentAlphaMask,
    kFragmentSurface
};

// Builds a vertex shader by appending declarations and then the body. An input is declared only
// where the chosen kind uses it; in the other programs its location comes back as -1, and
// graphics_bind_program skips it.
std::string prv_vertex_text(VertexKind kind, bool clipped) {
    std::string text = "attribute vec3 a_position;\n"
                       "attribute vec2 a_tex_coord;\n"
                       "uniform mat4 projection_matrix;\n"
                       "uniform mat4 modelview_matrix;\n"
                       "uniform mat4 pretransform_matrix;\n"
                       "varying vec2 v_tex_coord;\n";
    if (kind == kVertexShaped) text += "attribute vec3 a_normal;\nuniform vec2 shaping_weight;\n";
    if (kind == kVertexTextured) text += "uniform mat3 textransform_matrix;\n";
    if (clipped) {
        text += "uniform bool enable_clipping;\n"
                "uniform vec4 clip_plane_0;\nuniform vec4 clip_plane_1;\n"
                "uniform vec4 clip_plane_2;\nuniform vec4 clip_plane_3;\n"
                "varying vec4 v_clip_distance;\n";
    }
    text += "void main() {\n";
    // Shaped vertices move by normal times weight, in unit-mesh space and before any matrix. With
    // a weight of zero the mesh keeps its stored outline.
    if (kind == kVertexShaped) {
        text += "    vec2 offset = a_normal.xy * shaping_weight;\n";
    } else {
        text += "    vec2 offset = vec2(0.0);\n";
    }
    // The pretransform places the unit mesh first, then the modelview matrix applies. The result
    // before projection is kept in eye because the clip planes are tested in that space.
    text += "    vec4 eye = modelview_matrix * pretransform_matrix *\n"
            "               vec4(a_position.xy + offset, 0.0, 1.0);\n"
            "    gl_Position = projection_matrix * eye;\n";
    // The third coordinate of 1.0 lets the 3x3 matrix translate as well as scale and rotate. In
    // the other branch the offset is added so that a ring vertex, whose texture coordinate equals
    // its position, keeps the two equal after shaping.
    if (kind == kVertexTextured) {
        text += "    v_tex_coord = (textransform_matrix * vec3(a_tex_coord, 1.0)).st;\n";
    } else {
        text += "    v_tex_coord = a_tex_coord + offset;\n";
    }
    // Each component is the signed distance to one plane, up to the plane's scale, and is
    // interpolated across the triangle. The fragment shader then decides per pixel, so a cut may
    // run through a triangle without new vertices.
    if (clipped) {
        text += "    if (enable_clipping) {\n"
                "        v_clip_distance = vec4(dot(clip_plane_0, eye), dot(clip_plane_1, eye),\n"
                "                               dot(clip_plane_2, eye), dot(clip_plane_3, eye));\n"
                "    } else {\n"
                "        v_clip_distance = vec4(0.0);\n"
                "    }\n";
    }
    text += "}\n";
    return text;
}

// Builds the matching fragment shader. The clipped flag must equal the one given to
// prv_vertex_text, since v_clip_distance has to be declared by both stages for the pair to link.
std::string prv_fragment_text(FragmentKind kind, bool clipped) {
    std::string text = "#ifdef GL_ES\nprecision mediump float;\n#endif\n"
                       "varying vec2 v_tex_coord;\n"
                       "uniform vec4 color;\n"
                       "uniform float brightness;\n";
    if (kind == kFragmentImage || kind == kFragmentAlphaMask || kind == kFragmentSurface) {
        text += "uniform sampler2D tex_sampler;\n";
    }
    if (kind == kFragmentGradient) {
        text += "uniform int gradient_type;\n"
                "uniform vec2 gradient_point1;\nuniform vec2 gradient_point2;\n"
                "uniform vec4 gradient_color1;\nuniform vec4 gradient_color2;\n"
                "uniform vec4 gradient_color3;\nuniform vec4 gradient_color4;\n";
    }
    if (clipped) text += "uniform bool enable_clipping;\nvarying vec4 v_clip_distance;\n";
    text += "void main() {\n";
    // A pixel goes as soon as one distance is negative; a distance of exactly 0.0 is kept, so the
    // plane itself belongs to the visible side.
    if (clipped) {
        text +=
            "    if (enable_clipping && (v_clip_distance.x < 0.0 || v_clip_distance.y < 0.0 ||\n"
            "        v_clip_distance.z < 0.0 || v_clip_distance.w < 0.0)) discard;\n";
    }
    switch (kind) {
    case kFragmentSolid:
        text += "    vec4 c = color;\n";
        break;
    // Type 65 measures the distance from point1 in units of the per-axis radii. With point1 (0.5,
    // 0.5) and point2 (1, 1), p = (0.75, 0.5) gives a = 0.5, an even mix. Type 67 has color1 at
    // point1, color2 at point2, color3 at point2.x with point1.y, and color4 at point1.x with
    // point2.y.
    case kFragmentGradient:
        // p is the fraction across the shape (0 .. 1); unknown types give transparent black.
        text += "    vec2 p = vec2(0.5) + v_tex_coord;\n"
                "    vec4 c = vec4(0.0);\n"
                "    if (gradient_type == 65) {\n"
                "        vec2 r = abs(gradient_point2 - gradient_point1);\n"
                "        float a = clamp(length((p - gradient_point1) / r), 0.0, 1.0);\n"
                "        c = mix(gradient_color1, gradient_color2, a);\n"
                "    } else if (gradient_type == 66) {\n"
                // The projection of p onto the line P1P2 as a fraction of its length: the
                // dot product is divided by |P1P2| squared, so the end colour is reached at P2.
                "        vec2 d = gradient_point2 - gradient_point1;\n"
                "        float a = clamp(dot(p - gradient_point1, d) / dot(d, d), 0.0, 1.0);\n"
                "        c = mix(gradient_color1, gradient_color2, a);\n"
                "    } else if (gradient_type == 67) {\n"
                "        float ax = smoothstep(gradient_point1.x, gradient_point2.x, p.x);\n"
                "        float ay = smoothstep(gradient_point1.y, gradient_point2.y, p.y);\n"
                "        c = mix(mix(gradient_color1, gradient_color3, ax),\n"
                "                mix(gradient_color4, gradient_color2, ax), ay);\n"
                "    }\n";
        break;
    // The picture supplies the colour, and the draw colour contributes only its alpha, as an
    // overall opacity.
    case kFragmentImage:
        text += "    vec4 t = texture2D(tex_sampler, v_tex_coord);\n"
                "    vec4 c = vec4(t.rgb, color.a * t.a);\n";
        break;
    // The reverse of the image case: only the texture's alpha is used, as coverage for the draw
    // colour.
    case kFragmentAlphaMask:
        text += "    vec4 t = texture2D(tex_sampler, v_tex_coord);\n"
                "    vec4 c = vec4(color.rgb, color.a * t.a);\n";
        break;
    case kFragmentSurface:
        // Surfaces are stored bottom row first.
        text += "    vec4 c = texture2D(tex_sampler, vec2(v_tex_coord.x, 1.0 - v_tex_coord.y));\n";
        break;
    }
    // Brightness scales the colour channels but leaves alpha alone, so a dimmed shape covers as
    // much as before. The output is not premultiplied, which the blend function in
    // graphics_set_initial_state relies on.
    text += "    gl_FragColor = vec4(c.rgb * brightness, c.a);\n}\n";
    return text;
}

// The seven program kinds (vertex shader, fragment shader); 7 to 13 repeat them unclipped.
struct ProgramRow {
    VertexKind vertex;
    FragmentKind fragment;
};
// The row order defines the program indices, so callers that pass an index depend on it. A row's
// unclipped twin sits kGravuUnclippedProgramOffset higher.
constexpr ProgramRow kProgramRows[kGravuUnclippedProgramOffset] = {
    {kVertexPlain, kFragmentSolid},      {kVertexShaped, kFragmentSolid},
    {kVertexPlain, kFragmentGradient},   {kVertexShaped, kFragmentGradient},
    {kVertexTextured, kFragmentImage},   {kVertexTextured, kFragmentAlphaMask},
    {kVertexTextured, kFragmentSurface},
};

// The layout is position in floats 0 to 2, one unused float, texture coordinate from byte 16 and
// normal from byte 24. The offsets in graphics_bind_program must follow any change here.
void prv_vertex(GravuVertex *v, float x, float y, float u, float t, float nx, float ny) {
    *v = GravuVertex{x, y, 0.0f, 0.0f, u, t, nx, ny, 0.0f};
}

// glBufferData copies the data, so callers may pass stack arrays or free their memory right after.
// Both buffers stay bound on return. The stored index count is the limit that
// graphics_draw_mesh_range checks against.
void prv_upload_mesh(const sOvGlTable *gl, GravuMesh *mesh, const GravuVertex *vertices,
                     int vertex_count, const uint16_t *indices, int index_count) {
    gl->glBindBuffer(GL_ARRAY_BUFFER, mesh->vertex_buffer);
    gl->glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(vertex_count * sizeof(GravuVertex)), vertices,
                     GL_STATIC_DRAW);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->index_buffer);
    gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(index_count * sizeof(uint16_t)), indices,
                     GL_STATIC_DRAW);
    mesh->index_count = index_count;
}

// GL keeps at most one pending flag per error kind; reading them all clears them.
constexpr int kGlErrorKinds = 8;

void prv_clear_gl_errors(const sOvGlTable *gl) {
    // Stops at the first GL_NO_ERROR. The fixed bound ends the loop even if glGetError keeps
    // returning an error.
    for (int i = 0; i < kGlErrorKinds && gl->glGetError() != GL_NO_ERROR; i++) {
    }
}

// Reports a compile or link log when there is one.
void prv_report_log(int line, const char *log) {
    if (log && log[0]) report_error(kSourcePath, line, kGravuInvalid, log, nullptr, nullptr, 0);
}

void prv_set_color(const sOvGlTable *gl, int32_t location, uint32_t color) {
    if (location < 0) return;
    float rgba[4] = {(color & 0xff) / 255.0f, ((color >> 8) & 0xff) / 255.0f,
                     ((color >> 16) & 0xff) / 255.0f, ((color >> 24) & 0xff) / 255.0f};
    gl->glUniform4fv(location, 1, rgba);
}

} // namespace

// The unit meshes: every one is centred on the origin with side 1, so that a per-draw matrix
// (and for the shaped ones the shaping weight) maps it onto any box.
void graphics_build_meshes(GravuGraphics *graphics) {
    const sOvGlTable *gl = graphics_gl();
    // Names are created for all meshes before any is filled. The count of 0 makes
    // graphics_draw_mesh_range refuse a mesh that never gets its data.
    for (int i = 0; i < kGravuMeshCount; i++) {
        gl->glGenBuffers(1, &graphics->meshes[i].vertex_buffer);
        gl->glGenBuffers(1, &graphics->meshes[i].index_buffer);
        graphics->meshes[i].index_count = 0;
    }
    static const float kCorners[4][2] = {
        {-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
    // The order is top left, bottom left, top right, bottom right, as y grows downwards. After the
    // projection flips y the strip runs counter-clockwise on screen, which back-face culling
    // needs.
    static const uint16_t kQuadIndices[4] = {0, 2, 1, 3};
    GravuVertex quad[4], texture_quad[4];
    for (int i = 0; i < 4; i++) {
        float x = kCorners[i][0], y = kCorners[i][1];
        // The plain quad's texture coordinates equal its positions, from -0.5 to 0.5, because the
        // gradient shader adds 0.5 itself. The texture quad needs 0 to 1 for sampling.
        prv_vertex(&quad[i], x, y, x, y, 0.0f, 0.0f);
        prv_vertex(&texture_quad[i], x, y, x + 0.5f, y + 0.5f, 0.0f, 0.0f);
    }
    prv_upload_mesh(gl, &graphics->meshes[kGravuMeshQuad], quad, 4, kQuadIndices, 4);
    prv_upload_mesh(gl, &graphics->meshes[kGravuMeshTextureQuad], texture_quad, 4, kQuadIndices, 4);

    // Rounded rectangle: 19 arc steps of 5 degrees per corner. The top band alternates the
    // corners (0.5, -0.5) and (-0.5, -0.5), the bottom band (0.5, 0.5) and (-0.5, 0.5). The
    // normal moves each vertex from its corner onto the corner's arc once it is scaled by the
    // shaping weight (2 rx / w, 2 ry / h).
    GravuVertex rounded[76];
    // 76 is 2 bands times 19 steps times 2 corners. Nineteen steps of 5 degrees include both ends
    // of the 90 degree arc.
    uint16_t rounded_indices[76];
    const float kPi = 3.14159265358979f;
    struct Corner {
        float sx, sy, base, direction;
    };
    // Each pair is the right and left corner of one band, and the directions mirror each other so
    // that both arcs move down together. The first corner runs from 270 to 360 degrees, the second
    // from 270 to 180.
    static const Corner kArcCorners[4] = {
        {1, -1, 270, 1}, {-1, -1, 270, -1}, {1, 1, 0, 1}, {-1, 1, 180, -1}};
    int n = 0;
    for (int band = 0; band < 2; band++) {
        for (int i = 0; i < 19; i++) {
            for (int c = band * 2; c < band * 2 + 2; c++) {
                const Corner &k = kArcCorners[c];
                // The normal is the point on a circle of radius 0.5 minus the corner. For the
                // first corner at 270 degrees it is (-0.5, 0). A box 100 wide with rx 10 has
                // weight 0.2, so the vertex moves by -0.1 to x = 0.4, which is 10 pixels from the
                // edge, where the arc begins.
                float p = (k.base + k.direction * 5.0f * i) * kPi / 180.0f;
                prv_vertex(&rounded[n], k.sx * 0.5f, k.sy * 0.5f, 0.0f, 0.0f,
                           0.5f * cosf(p) - 0.5f * k.sx, 0.5f * sinf(p) - 0.5f * k.sy);
                // The vertices are already in strip order, so the indices just count up; they
                // exist because drawing goes through glDrawElements.
                rounded_indices[n] = (uint16_t)n;
                n++;
            }
        }
    }
    prv_upload_mesh(gl, &graphics->meshes[kGravuMeshRoundedRect], rounded, 76, rounded_indices, 76);

    // Circle: 72 points every 5 degrees, zig-zagged into one strip.
    GravuVertex circle[72];
    uint16_t circle_indices[72];
    for (int i = 0; i < 72; i++) {
        float a = 5.0f * i * kPi / 180.0f;
        prv_vertex(&circle[i], 0.5f * cosf(a), 0.5f * sinf(a), 0.0f, 0.0f, 0.0f, 0.0f);
    }
    // Pairs one point from the start with one from the end: 0, 71, 1, 70 and so on to 35, 36.
    // Every point is used once, and the strip fills the circle without a centre vertex.
    for (int i = 0; i < 36; i++) {
        circle_indices[2 * i] = (uint16_t)i;
        circle_indices[2 * i + 1] = (uint16_t)(71 - i);
    }
    prv_upload_mesh(gl, &graphics->meshes[kGravuMeshCircle], circle, 72, circle_indices, 72);

    // Ring: an outer and an inner vertex per whole degree; the inner one's normal pulls it in by
    // the band width. The indices run three times round so that any start and any sweep up to
    // 720 degrees is one contiguous range.
    GravuVertex *ring = (GravuVertex *)calloc(720, sizeof(GravuVertex));
    uint16_t *ring_indices = (uint16_t *)calloc(2160, sizeof(uint16_t));
    // If either allocation fails, the ring keeps index count 0 and draws nothing, while the other
    // meshes still work. Calling free on a null pointer below does nothing.
    if (ring && ring_indices) {
        for (int a = 0; a < 360; a++) {
            float r = a * kPi / 180.0f;
            float x = 0.5f * cosf(r), y = 0.5f * sinf(r);
            prv_vertex(&ring[2 * a], x, y, x, y, 0.0f, 0.0f);
            // The inner vertex starts on the outer edge with a normal of minus its position, so a
            // weight of w scales its radius by 1 - w: with 0.2 it moves from 0.5 to 0.4.
            prv_vertex(&ring[2 * a + 1], x, y, x, y, -x, -y);
        }
        // Degree d starts at index 2 * d. The largest case, start 359 with a sweep of 720, ends on
        // degree 1079, whose pair is 2158 and 2159, the last two of the 2160 indices.
        for (int d = 0; d < 1080; d++) {
            ring_indices[2 * d] = (uint16_t)(2 * (d % 360));
            ring_indices[2 * d + 1] = (uint16_t)(2 * (d % 360) + 1);
        }
        prv_upload_mesh(gl, &graphics->meshes[kGravuMeshRing], ring, 720, ring_indices, 2160);
    }
    free(ring);
    free(ring_indices);
}

// Zero names are skipped and each mesh is cleared afterwards, so this also suits meshes that were
// never built and may be called twice.
void graphics_delete_meshes(GravuGraphics *graphics) {
    const sOvGlTable *gl = graphics_gl();
    for (int i = 0; i < kGravuMeshCount; i++) {
        GravuMesh &mesh = graphics->meshes[i];
        if (mesh.vertex_buffer) gl->glDeleteBuffers(1, &mesh.vertex_buffer);
        if (mesh.index_buffer) gl->glDeleteBuffers(1, &mesh.index_buffer);
        mesh = GravuMesh{0, 0, 0};
    }
}

// Returns a shader object that the caller must delete, or 0 after a failure. GL copies the source
// text, so the string need only live until this returns.
uint32_t graphics_compile_shader(GravuGraphics *graphics, uint32_t kind, const char *text) {
    (void)graphics;
    const sOvGlTable *gl = graphics_gl();
    GLuint shader = gl->glCreateShader(kind);
    if (!shader) return 0;
    gl->glShaderSource(shader, 1, &text, nullptr);
    gl->glCompileShader(shader);
    GLint status = 0;
    gl->glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status) return shader;
    report_error(kSourcePath, kCompileFailLine, kGravuInvalid, "Cannot compile shader", nullptr,
                 nullptr, 0);
    GLint length = 0;
    gl->glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length > 0) {
        // The extra zeroed byte guarantees a terminated string whatever length the driver writes.
        char *log = (char *)calloc((size_t)length + 1, 1);
        if (log) {
            gl->glGetShaderInfoLog(shader, length, nullptr, log);
            prv_report_log(kCompileLogLine, log);
            free(log);
        }
    }
    gl->glDeleteShader(shader);
    return 0;
}

int graphics_create_program(GravuGraphics *graphics, int index, const char *vertex_text,
                            const char *fragment_text) {
    if (!graphics || index < 0 || index >= kGravuProgramCount) return graphics_fail(kGravuInvalid);
    const sOvGlTable *gl = graphics_gl();
    // The slot is cleared first and set again only after a successful link, so after a failure it
    // holds 0, which graphics_destroy skips.
    graphics->programs[index] = 0;
    GLuint vertex = graphics_compile_shader(graphics, GL_VERTEX_SHADER, vertex_text);
    // A failed vertex shader skips the fragment shader and the program, and all failures meet at
    // the single check further down.
    GLuint fragment =
        vertex ? graphics_compile_shader(graphics, GL_FRAGMENT_SHADER, fragment_text) : 0;
    GLuint program = (vertex && fragment) ? gl->glCreateProgram() : 0;
    GLint linked = 0;
    if (program) {
        gl->glAttachShader(program, vertex);
        gl->glAttachShader(program, fragment);
        gl->glLinkProgram(program);
        gl->glGetProgramiv(program, GL_LINK_STATUS, &linked);
        // Once linked, the program keeps its own executable. Detaching lets the glDeleteShader
        // calls below free the shaders now instead of when the program is deleted.
        if (linked) {
            gl->glDetachShader(program, vertex);
            gl->glDetachShader(program, fragment);
        } else {
            report_error(kSourcePath, kLinkFailLine, kGravuInvalid, "Cannot link shader", nullptr,
                         nullptr, 0);
            GLint length = 0;
            gl->glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
            if (length > 0) {
                char *log = (char *)calloc((size_t)length + 1, 1);
                if (log) {
                    gl->glGetProgramInfoLog(program, length, nullptr, log);
                    prv_report_log(kLinkLogLine, log);
                    free(log);
                }
            }
            gl->glDeleteProgram(program);
            program = 0;
        }
    }
    // Reached on success and failure alike, so neither shader object outlives this call.
    if (vertex) gl->glDeleteShader(vertex);
    if (fragment) gl->glDeleteShader(fragment);
    if (!program) return graphics_fail(kGravuInvalid);
    graphics->programs[index] = program;
    // Locations are fixed by linking, so they can only be read now. A name the program lacks, or
    // that the linker dropped as unused, gives -1, and code that uses this table has to test for
    // that.
    for (int i = 0; i < kGravuLocationCount; i++) {
        graphics->locations[index][i] = i < kAttributeCount
                                            ? gl->glGetAttribLocation(program, kLocationNames[i])
                                            : gl->glGetUniformLocation(program, kLocationNames[i]);
    }
    return kGravuOk;
}

int graphics_create_program_at(GravuGraphics *graphics, int index) {
    if (index < 0 || index >= kGravuProgramCount) return graphics_fail(kGravuInvalid);
    // Index 9 gives row 9 % 7 = 2, the plain gradient, and as 9 is not below 7 it is built without
    // clipping. Index 2 is the same pair with clipping.
    const ProgramRow &row = kProgramRows[index % kGravuUnclippedProgramOffset];
    bool clipped = index < kGravuUnclippedProgramOffset;
    std::string vertex = prv_vertex_text(row.vertex, clipped);
    std::string fragment = prv_fragment_text(row.fragment, clipped);
    return graphics_create_program(graphics, index, vertex.c_str(), fragment.c_str());
}

// Stops at the first failure and leaves the programs built so far in their slots; graphics_create
// then removes them through graphics_destroy.
int graphics_create_programs(GravuGraphics *graphics) {
    for (int i = 0; i < kGravuProgramCount; i++) {
        int status = graphics_create_program_at(graphics, i);
        if (status != kGravuOk) return status;
    }
    return kGravuOk;
}

void graphics_set_initial_state() {
    const sOvGlTable *gl = graphics_gl();
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_DITHER);
    gl->glDisable(GL_SCISSOR_TEST);
    gl->glDisable(GL_STENCIL_TEST);
    // With back faces culled, every mesh strip has to be counter-clockwise on screen. A matrix
    // that mirrors a shape turns its winding round and makes it vanish.
    gl->glEnable(GL_CULL_FACE);
    gl->glFrontFace(GL_CCW);
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl->glEnable(kGlMultisample);
    // Colour-index uploads map index 0 to 0.0 and index 1 to 1.0 in every channel.
    static const float kIndexMap[2] = {0.0f, 1.0f};
    // The four passes cover the red, green, blue and alpha maps.
    for (uint32_t i = 0; i < 4; i++) gl->glPixelMapfv(kGlPixelMapIToR + i, 2, kIndexMap);
}

// Gives a record that draws without surprises: identity texture transform, zero shaping weights
// and no gradient. Brightness is 16.16 fixed point, so the caller passes 65536 for unchanged
// colours.
void graphics_init_draw_record(GravuDrawRecord *record, uint32_t color, int32_t brightness) {
    memset(record, 0, sizeof(*record));
    record->texture_transform[0] = record->texture_transform[4] = record->texture_transform[8] =
        1.0f;
    record->color = color;
    record->brightness = brightness;
    record->gradient_type = kGravuGradientNone;
}

// The mesh's vertex buffer must be bound before this call, because glVertexAttribPointer records
// whichever buffer is bound at that moment. Each uniform is sent only if the program has it, so
// one function serves all programs.
void graphics_bind_program(GravuGraphics *graphics, int index, const GravuDrawRecord *record,
                           const GravuMatrix *current, const GravuMatrix *pretransform) {
    const sOvGlTable *gl = graphics_gl();
    const int32_t *loc = graphics->locations[index];
    gl->glUseProgram(graphics->programs[index]);
    static const struct {
        int slot, size, offset;
    } kAttributes[kAttributeCount] = {
        {kGravuLocPosition, 3, 0}, {kGravuLocTexCoord, 2, 16}, {kGravuLocNormal, 3, 24}};
    for (const auto &a : kAttributes) {
        if (loc[a.slot] < 0) continue;
        gl->glEnableVertexAttribArray((GLuint)loc[a.slot]);
        gl->glVertexAttribPointer((GLuint)loc[a.slot], a.size, GL_FLOAT, GL_FALSE,
                                  (GLsizei)sizeof(GravuVertex), (const void *)(intptr_t)a.offset);
    }
    // GL_FALSE means no transposition, so the matrices are stored in column-major order.
    if (loc[kGravuLocProjection] >= 0)
        gl->glUniformMatrix4fv(loc[kGravuLocProjection], 1, GL_FALSE, graphics->projection.m);
    if (loc[kGravuLocModelview] >= 0)
        gl->glUniformMatrix4fv(loc[kGravuLocModelview], 1, GL_FALSE, current->m);
    if (loc[kGravuLocPretransform] >= 0)
        gl->glUniformMatrix4fv(loc[kGravuLocPretransform], 1, GL_FALSE, pretransform->m);
    if (loc[kGravuLocTextransform] >= 0)
        gl->glUniformMatrix3fv(loc[kGravuLocTextransform], 1, GL_FALSE, record->texture_transform);
    // Only the clipped programs have this uniform. The planes are sent even while clipping is off,
    // and the shader then ignores them.
    if (loc[kGravuLocEnableClipping] >= 0) {
        gl->glUniform1i(loc[kGravuLocEnableClipping], graphics->clipping ? 1 : 0);
        for (int i = 0; i < 4; i++) {
            if (loc[kGravuLocClipPlane0 + i] >= 0)
                gl->glUniform4fv(loc[kGravuLocClipPlane0 + i], 1, graphics->clip_planes[i]);
        }
    }
    prv_set_color(gl, loc[kGravuLocColor], record->color);
    // Converts from 16.16 fixed point: 65536 gives 1.0 and 32768 gives 0.5.
    if (loc[kGravuLocBrightness] >= 0)
        gl->glUniform1f(loc[kGravuLocBrightness], record->brightness / 65536.0f);
    // The sampler reads texture unit 0, so the caller has to bind its texture there.
    if (loc[kGravuLocTexSampler] >= 0) gl->glUniform1i(loc[kGravuLocTexSampler], 0);
    // Without a gradient these uniforms are left alone, and the program keeps the values of its
    // last gradient draw.
    if (record->gradient_type != kGravuGradientNone) {
        if (loc[kGravuLocGradientType] >= 0)
            gl->glUniform1i(loc[kGravuLocGradientType], record->gradient_type);
        if (loc[kGravuLocGradientPoint1] >= 0)
            gl->glUniform2f(loc[kGravuLocGradientPoint1], record->gradient_x1, record->gradient_y1);
        if (loc[kGravuLocGradientPoint2] >= 0)
            gl->glUniform2f(loc[kGravuLocGradientPoint2], record->gradient_x2, record->gradient_y2);
        for (int i = 0; i < 4; i++)
            prv_set_color(gl, loc[kGravuLocGradientColor1 + i], record->gradient_colors[i]);
    }
    if (loc[kGravuLocShapingWeight] >= 0)
        gl->glUniform2f(loc[kGravuLocShapingWeight], record->shaping_weight_x,
                        record->shaping_weight_y);
}

void graphics_draw_mesh_range(GravuGraphics *graphics, int index, const GravuDrawRecord *record,
                              const GravuMatrix *current, const GravuMatrix *pretransform,
                              const GravuMesh *mesh, int first, int count) {
    // An empty or out-of-range request draws nothing and reports no error. This also covers meshes
    // whose index count is still 0.
    if (first < 0 || count <= 0 || first + count > mesh->index_count) return;
    const sOvGlTable *gl = graphics_gl();
    // Both buffers are bound before graphics_bind_program, which ties the attributes to the
    // current vertex buffer.
    gl->glBindBuffer(GL_ARRAY_BUFFER, mesh->vertex_buffer);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->index_buffer);
    graphics_bind_program(graphics, index, record, current, pretransform);
    // With an index buffer bound, the last argument is a byte offset rather than a pointer: first
    // = 600 becomes 1200, as each index takes two bytes.
    gl->glDrawElements(GL_TRIANGLE_STRIP, count, GL_UNSIGNED_SHORT,
                       (const void *)(intptr_t)(first * sizeof(uint16_t)));
}

void graphics_draw_mesh(GravuGraphics *graphics, int index, const GravuDrawRecord *record,
                        const GravuMatrix *current, const GravuMatrix *pretransform,
                        const GravuMesh *mesh) {
    graphics_draw_mesh_range(graphics, index, record, current, pretransform, mesh, 0,
                             mesh->index_count);
}

// Stores the screen values and rebuilds the projection from them. For an empty width or height it
// fails with the values already stored and the projection left as identity, but the viewport
// untouched.
int graphics_set_screen(GravuGraphics *graphics, int width, int height, int depth, int centre_x,
                        int centre_y) {
    if (!graphics) return graphics_fail(kGravuInvalid);
    graphics->width = (int16_t)width;
    graphics->height = (int16_t)height;
    graphics->depth = (int16_t)depth;
    graphics->centre_x = (int16_t)centre_x;
    graphics->centre_y = (int16_t)centre_y;
    GravuMatrix *p = &graphics->projection;
    matrix_identity(p);
    // A depth of zero or less selects the flat projection, any other the perspective one.
    if (depth <= 0 || width <= 0 || height <= 0) {
        // Pixel (0, 0) is the top-left corner, y grows downwards, z is flattened.
        if (width <= 0 || height <= 0) return graphics_fail(kGravuInvalid);
        // For a width of 640, x = 0 maps to -1 and x = 640 to 640 * 2 / 640 - 1 = 1. The negative
        // y factor sends y = 0 to the top edge at 1.
        matrix_translate(p, -1.0f, 1.0f, 0.0f);
        matrix_scale(p, 2.0f / width, -2.0f / height, 0.0f);
    } else {
        // The pixel plane z = 0 maps exactly onto the screen, seen from 1.5 d away.
        float r = (float)(centre_x + width / 2);
        float u = (float)(height / 2 - centre_y);
        float d = (float)depth;
        // With width 640, centre_x 0 and depth 600, r is 320 and the near plane at 600 is 213.3
        // wide to each side. At distance 900, where z = 0 lies, that has grown to 320, exactly the
        // half width. The near and far planes leave z from -300 to 300 visible.
        matrix_frustum(p, -r / 1.5f, r / 1.5f, -u / 1.5f, u / 1.5f, d, 2.0f * d);
        matrix_translate(p, -r, u, -1.5f * d);
        matrix_scale(p, 1.0f, -1.0f, -1.0f);
    }
    matrix_identity(&graphics->matrices[0]);
    graphics->matrix_dirty = 1;
    // The viewport is in window pixels, hence the scale factor, while the projection keeps working
    // in unscaled toolkit pixels.
    graphics_gl()->glViewport(0, 0, kOvServiceSdlScale * width, kOvServiceSdlScale * height);
    return kGravuOk;
}

// Reading an error also clears it, so a second call does not return the same one. The flag belongs
// to the GL context and not to this object.
uint32_t graphics_get_error(GravuGraphics *graphics) {
    (void)graphics;
    return graphics_gl()->glGetError();
}

// Also serves as the clean-up for a half-finished graphics_create, which is why it tests each
// handle before releasing it. The object itself is freed last, so the pointer is invalid after a
// successful return.
int graphics_destroy(GravuGraphics *graphics) {
    if (!graphics) return graphics_fail(kGravuInvalid);
    const sOvGlTable *gl = graphics_gl();
    if (graphics->font_state) graphics_release_font_state(graphics);
    graphics_free_glyph_textures(graphics);
    // The default framebuffer is bound again before the object's own framebuffer and its textures
    // are deleted.
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // A deleted program that is still current keeps its name in GL's current-program state,
    // and whoever reads that state to put it back later would hand GL a name that is gone.
    gl->glUseProgram(0);
    for (int i = 0; i < kGravuProgramCount; i++) {
        if (graphics->programs[i]) gl->glDeleteProgram(graphics->programs[i]);
        graphics->programs[i] = 0;
    }
    if (graphics->framebuffer) gl->glDeleteFramebuffers(1, &graphics->framebuffer);
    for (int i = 0; i < kGravuSurfaceCount; i++) {
        if (graphics->surfaces[i].texture) gl->glDeleteTextures(1, &graphics->surfaces[i].texture);
    }
    graphics_delete_meshes(graphics);
    if (graphics->texture_slots) {
        for (int i = 0; i < graphics->texture_slot_count; i++) {
            if (graphics->texture_slots[i].texture)
                gl->glDeleteTextures(1, &graphics->texture_slots[i].texture);
        }
    }
    // Takes one pending error off the shared context, so that it is not left for the next user to
    // find.
    gl->glGetError();
    // The object leaves the registry while its memory is still valid, so no freed pointer stays
    // registered.
    graphics_unregister(graphics);
    GravuInstance *instance = graphics->instance;
    // The slot array goes first because its address is held in the object freed on the next line.
    if (graphics->texture_slots) Ov_Gui_Glue_Free(instance, graphics->texture_slots);
    Ov_Gui_Glue_Free(instance, graphics);
    return kGravuOk;
}

GravuGraphics *graphics_create(GravuInstance *instance, int width, int height, int depth,
                               int centre_x, int centre_y, int options) {
    // Only options of 0 are accepted, and the check comes before anything is allocated.
    if (options != 0) {
        graphics_fail(kGravuInvalid);
        return nullptr;
    }
    GravuGraphics *graphics =
        (GravuGraphics *)Ov_Gui_Glue_AllocArray(instance, 1, sizeof(GravuGraphics));
    if (!graphics) {
        graphics_fail(kGravuNoMemory);
        return nullptr;
    }
    graphics->instance = instance;
    graphics->width = (int16_t)width;
    graphics->height = (int16_t)height;
    graphics->depth = (int16_t)depth;
    graphics->centre_x = (int16_t)centre_x;
    graphics->centre_y = (int16_t)centre_y;
    graphics->last_surface_id = kGravuNoSurface;
    graphics->target_surface = -1;
    graphics->mask_surface = kGravuNoSurface;
    // Registered before the first step that can fail into graphics_destroy, since that function
    // always unregisters.
    graphics_register(graphics);

    graphics->texture_slot_count = kGravuTextureSlotCount;
    graphics->texture_slots = (GravuTextureSlot *)Ov_Gui_Glue_AllocArray(
        instance, kGravuTextureSlotCount, sizeof(GravuTextureSlot));
    if (!graphics->texture_slots) {
        // The failure code is set after the teardown, so the teardown's own calls cannot have the
        // last word on it.
        graphics_destroy(graphics);
        graphics_fail(kGravuNoMemory);
        return nullptr;
    }

    const sOvGlTable *gl = graphics_gl();
    // The GL context is the window's, shared by every toolkit instance and the window
    // manager: an error another user left pending is not one of this set-up.
    prv_clear_gl_errors(gl);
    gl->glActiveTexture(GL_TEXTURE0);
    for (int i = 0; i < kGravuSurfaceCount; i++) {
        GravuSurface &s = graphics->surfaces[i];
        s.id = kGravuNoSurface;
        gl->glGenTextures(1, &s.texture);
        gl->glBindTexture(GL_TEXTURE_2D, s.texture);
        // Null data reserves storage without filling it, so the contents are undefined until
        // something is drawn or uploaded.
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
        // Only level 0 exists. The default minifying filter expects mipmaps and would leave the
        // texture incomplete, so a filter without them must be set.
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    gl->glGenFramebuffers(1, &graphics->framebuffer);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, graphics->framebuffer);
    // All surfaces share one size and format, so testing the framebuffer with the first one stands
    // for the rest.
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               graphics->surfaces[0].texture, 0);
    GLenum complete = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // Unbound before the result is examined, so both outcomes continue with the default
    // framebuffer.
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (complete != GL_FRAMEBUFFER_COMPLETE) {
        graphics_destroy(graphics);
        graphics_fail(kGravuInvalid);
        return nullptr;
    }

    graphics_build_meshes(graphics);

    // Prepared programs, when available, save compiling all the shaders. If compiling fails,
    // graphics_create_program has already called graphics_fail, so no code is set here.
    if (!graphics_take_prepared_programs(graphics) && graphics_create_programs(graphics) != 0) {
        graphics_destroy(graphics);
        return nullptr;
    }

    if (graphics_set_screen(graphics, width, height, depth, centre_x, centre_y) != 0) {
        graphics_destroy(graphics);
        return nullptr;
    }

    graphics_set_initial_state();

    // GL keeps an error until it is read, so this one check covers the GL calls made since
    // prv_clear_gl_errors, unless something in between has read it.
    GLenum error = gl->glGetError();
    if (error != GL_NO_ERROR) {
        graphics_destroy(graphics);
        graphics_fail(kGravuInvalid);
        return nullptr;
    }
    // The font state comes last, once the GL objects are known to be in place; graphics_destroy
    // releases it first, in reverse order.
    if (graphics_create_font_state(graphics) != 0) {
        graphics_destroy(graphics);
        graphics_fail(kGravuInvalid);
        return nullptr;
    }
    return graphics;
}
