// Shader programs compiled ahead of the first graphics context, while the system starts.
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
