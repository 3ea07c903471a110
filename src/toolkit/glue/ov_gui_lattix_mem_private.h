// The per-app toolkit memory pools carved from an app's GUI context: first-fit blocks with
// merging on release and use counters per pool.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/glue/ov_gui_lattix_ctx.h"

// Bytes a block takes beyond its payload: its header and the rounding to 8 bytes.
constexpr uint64_t kOvGuiLattixBlockOverhead = 39;
// A fitting free block is split only when more than this would be left over.
constexpr uint64_t kOvGuiLattixSplitMinimum = 40;

// Makes the whole block one free block of the pool and clears the pool's use counter. An index
// of 4 or more, a block not aligned to 4 bytes or a size without a block is fatal.
void OvGui_LattixMem_InitPool(sOvGuiLattixPool *pool, sOvGuiLattixCtx *context, uint32_t index,
                              void *block, uint64_t size);
// First fit in the pool; pools 0 to 2 fall back to the next pool up to 2. Null for 0 bytes or
// when nothing fits.
void *OvGui_LattixMem_Alloc(size_t size, sOvGuiLattixPool *pool);
void *OvGui_LattixMem_Calloc(size_t count, size_t size, sOvGuiLattixPool *pool);
void *OvGui_LattixMem_Realloc(void *block, size_t size, sOvGuiLattixPool *pool);
void OvGui_LattixMem_Free(void *block);
// The bytes a payload's block takes (header included).
uint64_t OvGui_LattixMem_BlockSize(const void *block);
