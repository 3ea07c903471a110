// Shader programs compiled ahead of the first graphics context, while the system starts, and
// the draws whose compiled forms the GL driver keeps for the first frames.
#include <cstdlib>
#include <cstring>

#include "toolkit/graphics/graphics_private.h"

namespace {

// The set made by graphics_prepare_programs, waiting for the next context (under the GL lock).
struct sPreparedPrograms {
    bool ready;
    uint32_t programs[kGravuProgramCount];
    int32_t locations[kGravuProgramCount][kGravuLocationCount];
};
sPreparedPrograms s_prepared;

// A software GL driver compiles each program anew for every combination of render state and
// texture kind it is drawn with (a texture's sides being powers of two or not count), which
// takes it tens of milliseconds each time. These are the combinations the first screens draw:
// solid and rounded shapes, and glyphs, whose textures come in every kind of side. Texture side
// 0: no texture.
struct sWarmDraw {
    int program;
    int32_t texture_width, texture_height;
};
constexpr int32_t kSideOther = 3; // a side that is no power of two
constexpr int32_t kSidePower = 4;
constexpr int kUnclippedSolid = kGravuProgramSolid + kGravuUnclippedProgramOffset;
constexpr int kUnclippedShapedSolid = kGravuProgramShapedSolid + kGravuUnclippedProgramOffset;
constexpr int kUnclippedAlphaMask = kGravuProgramAlphaMask + kGravuUnclippedProgramOffset;
// The longest compilations first, so that helpers drawing in parallel start them first.
constexpr sWarmDraw kWarmDraws[] = {
    {kUnclippedAlphaMask, kSideOther, kSideOther}, {kUnclippedSolid, 0, 0},
    {kUnclippedAlphaMask, kSideOther, kSidePower}, {kUnclippedShapedSolid, 0, 0},
    {kUnclippedAlphaMask, kSidePower, kSideOther}, {kUnclippedAlphaMask, kSidePower, kSidePower},
};
static_assert(sizeof kWarmDraws / sizeof kWarmDraws[0] == kGravuWarmDrawCount, "one per draw");
// The warm-up screen, in logical pixels: the frame buffer of its context is four times larger.
constexpr int kWarmScreenSide = 2;

// Draws the program's unit quad over the warm-up screen, with the glyphs' texture kind when it
// samples one.
void prv_warm(GravuGraphics *scratch, const sWarmDraw &draw) {
    const sOvGlTable *gl = graphics_gl();
    uint32_t texture = 0;
    if (draw.texture_width) {
        gl->glGenTextures(1, &texture);
        gl->glActiveTexture(GL_TEXTURE0);
        gl->glBindTexture(GL_TEXTURE_2D, texture);
        graphics_set_bitmap_sampling();
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, draw.texture_width, draw.texture_height, 0,
                         GL_ALPHA, GL_UNSIGNED_BYTE, nullptr);
    }
    GravuDrawRecord record;
    graphics_init_draw_record(&record, 0xffffffffu, 0x10000);
    GravuMatrix current, pretransform;
    matrix_identity(&current);
    matrix_identity(&pretransform);
    matrix_translate(&pretransform, kWarmScreenSide / 2.0f, kWarmScreenSide / 2.0f, 0.0f);
    matrix_scale(&pretransform, kWarmScreenSide, kWarmScreenSide, 1.0f);
    int mesh =
        draw.program == kUnclippedShapedSolid ? kGravuMeshRoundedRect : kGravuMeshTextureQuad;
    graphics_draw_mesh(scratch, draw.program, &record, &current, &pretransform,
                       &scratch->meshes[mesh]);
    gl->glFlush();
    if (texture) gl->glDeleteTextures(1, &texture);
}

} // namespace

void graphics_prepare_programs() {
    const sOvGlTable *gl = graphics_gl();
    if (s_prepared.ready || !gl->glCreateProgram) return;
    GravuGraphics *scratch = static_cast<GravuGraphics *>(calloc(1, sizeof(GravuGraphics)));
    if (!scratch) {
        graphics_fail(kGravuNoMemory);
        return;
    }
    if (graphics_create_programs(scratch) == kGravuOk) {
        memcpy(s_prepared.programs, scratch->programs, sizeof s_prepared.programs);
        memcpy(s_prepared.locations, scratch->locations, sizeof s_prepared.locations);
        s_prepared.ready = true;
    } else {
        for (uint32_t program : scratch->programs)
            if (program) gl->glDeleteProgram(program);
    }
    gl->glGetError(); // a failure was reported; the first context starts clean
    free(scratch);
}

bool graphics_take_prepared_programs(GravuGraphics *graphics) {
    if (!s_prepared.ready) return false;
    memcpy(graphics->programs, s_prepared.programs, sizeof graphics->programs);
    memcpy(graphics->locations, s_prepared.locations, sizeof graphics->locations);
    s_prepared = sPreparedPrograms{};
    return true;
}

void graphics_warm_draw(uint32_t item) {
    const sOvGlTable *gl = graphics_gl();
    if (item >= kGravuWarmDrawCount || !gl->glCreateProgram) return;
    const sWarmDraw &draw = kWarmDraws[item];
    GravuGraphics *scratch = static_cast<GravuGraphics *>(calloc(1, sizeof(GravuGraphics)));
    if (!scratch) {
        graphics_fail(kGravuNoMemory);
        return;
    }
    if (graphics_create_program_at(scratch, draw.program) == kGravuOk) {
        graphics_build_meshes(scratch);
        if (graphics_set_screen(scratch, kWarmScreenSide, kWarmScreenSide, 0, 0, 0) == kGravuOk) {
            graphics_set_initial_state();
            prv_warm(scratch, draw);
        }
        gl->glUseProgram(0);
        gl->glDeleteProgram(scratch->programs[draw.program]);
        graphics_delete_meshes(scratch);
    }
    gl->glGetError(); // nothing drawn here is shown; the context goes with the warm-up
    free(scratch);
}
