// FreeType's system interface for the font engine: allocations from the byte pool "Font Pool"
// (out of memory when the pool's budget is spent, which makes the engine close faces) and font
// streams read through the device file system.
#include "toolkit/font/ov_gui_font_ftsystem_private.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "toolkit/font/ov_gui_font_ft.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "vfs/ov_vfs_sim.h"
#include "vos/ov_assert.h"
#include "vos/ov_vos_pool.h"

namespace {

constexpr FT_Error kStreamNoRecord = 40;  // FT_Err_Invalid_Stream_Handle
constexpr FT_Error kStreamNoFile = 1;     // FT_Err_Cannot_Open_Resource
constexpr FT_Error kStreamEmptyFile = 81; // FT_Err_Invalid_Stream_Operation

sOvVosBytePool s_pool;
FT_MemoryRec_ s_memory;

void *prv_alloc(FT_Memory memory, long size) {
    // FreeType never asks for nothing; a request of 0 bytes means its bookkeeping is broken.
    OV_ASSERT_FATAL(memory && size > 0);
    return Ov_Vos_BytePoolAllocate(&s_pool, (uint64_t)size);
}

void prv_free(FT_Memory memory, void *block) {
    OV_ASSERT_FATAL(memory);
    OV_ASSERT_FATAL(Ov_Vos_BytePoolFree(block) == kov_ok);
}

void *prv_realloc(FT_Memory memory, long current, long size, void *block) {
    OV_ASSERT_FATAL(memory);
    if (size == 0) {
        if (block) prv_free(memory, block);
        return nullptr;
    }
    if (!block) return prv_alloc(memory, size);
    void *moved = prv_alloc(memory, size);
    if (!moved) return nullptr;
    memcpy(moved, block, (size_t)(current < size ? current : size));
    prv_free(memory, block);
    return moved;
}

unsigned long prv_read(FT_Stream stream, unsigned long offset, unsigned char *buffer,
                       unsigned long count) {
    FILE *file = (FILE *)stream->descriptor.pointer;
    // A count of 0 only moves the position; beyond the end it is refused.
    if (count == 0 && offset > stream->size) return 1;
    if (!file) return 0;
    if ((unsigned long)ftell(file) != offset && fseek(file, (long)offset, SEEK_SET) != 0) {
        ASSERT_Log(kOvGuiGlueAssertType, OV_HERE(), __FILE__, __LINE__, "ft_fseek", "false");
        return count == 0 ? 1 : 0;
    }
    if (count == 0) return 0;
    size_t got = fread(buffer, 1, count, file);
    if (got != count) {
        ASSERT_Log(kOvGuiGlueAssertType, OV_HERE(), __FILE__, __LINE__, "ft_fread", "false");
        return 0;
    }
    return count;
}

void prv_close(FT_Stream stream) {
    FILE *file = (FILE *)stream->descriptor.pointer;
    if (file) fclose(file);
    memset(stream, 0, sizeof *stream);
}

} // namespace

FT_Memory Ov_Gui_FtSystem_NewMemory() {
    OV_ASSERT_FATAL(Ov_Vos_BytePoolCreate(&s_pool, "Font Pool", nullptr, kOvFontPoolSize) ==
                    kov_ok);
    s_memory.user = &s_pool;
    s_memory.alloc = prv_alloc;
    s_memory.free = prv_free;
    s_memory.realloc = prv_realloc;
    return &s_memory;
}

void Ov_Gui_FtSystem_DoneMemory(FT_Memory memory) {
    OV_ASSERT_FATAL(memory == &s_memory);
    OV_ASSERT_FATAL(Ov_Vos_BytePoolDelete(&s_pool) == kov_ok);
    memset(&s_memory, 0, sizeof s_memory);
}

int64_t Ov_Gui_FtSystem_PoolInUse() {
    return s_pool.in_use;
}

FT_Error Ov_Gui_FtSystem_StreamOpen(FT_Stream stream, const char *path) {
    if (!stream) return kStreamNoRecord;
    memset(stream, 0, sizeof *stream);
    if (!path) return kStreamNoFile;
    FILE *file = Ov_Vfs_Fopen(path, "rb");
    if (!file) return kStreamNoFile;
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || st.st_size == 0) {
        fclose(file);
        return kStreamEmptyFile;
    }
    stream->size = (unsigned long)st.st_size;
    stream->pos = 0;
    stream->descriptor.pointer = file;
    stream->pathname.pointer = (void *)path;
    stream->read = prv_read;
    stream->close = prv_close;
    return 0;
}
