// The toolkit glue's part of an app's GUI context: set-up of its fields and memory pools.
#include "toolkit/glue/ov_gui_lattix_ctx.h"

#include <cstring>

#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/glue/ov_gui_lattix_mem_private.h"
#include "vos/ov_assert.h"

namespace {

constexpr uintptr_t kPoolStartAlign = 4;

} // namespace

void OvGui_LattixCtx_Init(sOvGuiLattixCtx *context, uint64_t glyph_capacity, uint64_t kern_capacity,
                          uint64_t pool0_size, void *pool0_block, uint64_t pool1_size,
                          void *pool1_block, uint64_t large_size, void *large_block,
                          int32_t app_queue, uint32_t process_id) {
    OV_ASSERT_FATAL(context && large_block && large_size != 0);
    if (glyph_capacity == 0) glyph_capacity = kOvGuiLattixDefaultGlyphCapacity;
    if (kern_capacity == 0) kern_capacity = kOvGuiLattixDefaultKernCapacity;
    uint64_t glyph_pool = glyph_capacity * kOvGuiLattixGlyphPoolBytesPerGlyph;
    OV_ASSERT_FATAL(large_size >= glyph_pool);

    memset(context, 0, sizeof *context);
    context->glyph_capacity = glyph_capacity;
    context->kern_capacity = kern_capacity;
    context->app_queue = app_queue;
    context->process_id = process_id;

    OvGui_LattixMem_InitPool(&context->pools[0], context, 0, pool0_block,
                             pool0_block ? pool0_size : 0);
    // The context's tail starts wherever its fixed part ends.
    uintptr_t tail = ((uintptr_t)pool1_block + kPoolStartAlign - 1) & ~(kPoolStartAlign - 1);
    uint64_t skipped = tail - (uintptr_t)pool1_block;
    uint64_t tail_size = pool1_block && pool1_size > skipped ? pool1_size - skipped : 0;
    OvGui_LattixMem_InitPool(&context->pools[1], context, 1, tail_size ? (void *)tail : nullptr,
                             tail_size);
    OvGui_LattixMem_InitPool(&context->pools[2], context, 2, large_block, large_size - glyph_pool);
    OvGui_LattixMem_InitPool(&context->pools[kOvGuiLattixGlyphPool], context, kOvGuiLattixGlyphPool,
                             (uint8_t *)large_block + (large_size - glyph_pool), glyph_pool);
}

void OvGui_LattixCtx_Deinit(sOvGuiLattixCtx *context, GravuInstance *instance) {
    if (!context) return;
    if (context->string_table) Ov_Gui_Glue_Free(instance, (void *)context->string_table);
    context->string_table = nullptr;
}

void OvGui_LattixCtx_ClearPrivate(sOvGuiLattixCtx *context) {
    if (context) memset(context->private_block, 0, sizeof context->private_block);
}
