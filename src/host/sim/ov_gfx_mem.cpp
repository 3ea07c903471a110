// The large graphics buffer that the toolkit's memory pools carve up.
#include "host/sim/ov_gfx_mem_private.h"

#include <cstdlib>

eOvStatus Ov_GfxMem_Alloc(uint32_t size, void **out_buffer, uint32_t *out_size) {
    if (!out_buffer || !out_size) return kov_invalid_param;
    if (size == kOvGfxMemDefault) size = kOvGfxMemDefaultSize;
    void *buffer = size ? malloc(size) : nullptr;
    *out_buffer = buffer;
    *out_size = buffer ? size : 0;
    return buffer ? kov_ok : kov_no_mem;
}
