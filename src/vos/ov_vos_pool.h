// Memory pools of the virtual OS: byte pools with a budget and fixed-size block pools.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// On the desktop every block comes from the host heap; a byte pool only enforces its budget.
struct sOvVosBytePool {
    const char *name; // kept for the watch build
    void *memory;     // kept for the watch build
    int64_t in_use;   // bytes handed out and not yet freed
    uint64_t budget;
};

// A block pool only remembers its block size on the desktop.
struct sOvVosBlockPool {
    uint64_t block_size;
};

eOvStatus Ov_Vos_BytePoolCreate(sOvVosBytePool *pool, const char *name, void *memory,
                                uint64_t size);
eOvStatus Ov_Vos_BytePoolDelete(sOvVosBytePool *pool);
// Null when the block would take the pool over its budget or the heap has none.
void *Ov_Vos_BytePoolAllocate(sOvVosBytePool *pool, uint64_t size);
// Gives the block back to its own pool; null does nothing.
eOvStatus Ov_Vos_BytePoolFree(void *block);

eOvStatus Ov_Vos_BlockPoolCreate(sOvVosBlockPool *pool, const char *name, void *memory,
                                 uint64_t block_size);
void *Ov_Vos_BlockPoolAllocate(sOvVosBlockPool *pool);
eOvStatus Ov_Vos_BlockPoolFree(void *block);
