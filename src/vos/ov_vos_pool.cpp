// Memory pools of the virtual OS: byte pools with a budget and fixed-size block pools.
#include "vos/ov_vos_pool.h"

#include <cstdlib>

namespace {

// Every byte-pool block starts with this header; the caller gets the address behind it.
struct sOvVosBytePoolHeader {
    uint64_t size;
    sOvVosBytePool *pool;
};
static_assert(sizeof(sOvVosBytePoolHeader) == 16, "byte-pool blocks carry a 16-byte header");

} // namespace

eOvStatus Ov_Vos_BytePoolCreate(sOvVosBytePool *pool, const char *name, void *memory,
                                uint64_t size) {
    if (!pool) return kov_invalid_param;
    pool->name = name;
    pool->memory = memory;
    pool->in_use = 0;
    pool->budget = size;
    return kov_ok;
}

eOvStatus Ov_Vos_BytePoolDelete(sOvVosBytePool *) {
    return kov_ok;
}

void *Ov_Vos_BytePoolAllocate(sOvVosBytePool *pool, uint64_t size) {
    if (!pool) return nullptr;
    uint64_t in_use = (uint64_t)pool->in_use;
    // Written so that no sum can wrap around and let a huge request through.
    if (in_use > pool->budget || size > pool->budget - in_use) return nullptr;
    if (size > UINT64_MAX - sizeof(sOvVosBytePoolHeader)) return nullptr;
    sOvVosBytePoolHeader *header =
        (sOvVosBytePoolHeader *)malloc(sizeof(sOvVosBytePoolHeader) + size);
    if (!header) return nullptr;
    header->size = size;
    header->pool = pool;
    pool->in_use += (int64_t)size;
    return header + 1;
}

eOvStatus Ov_Vos_BytePoolFree(void *block) {
    if (!block) return kov_ok;
    sOvVosBytePoolHeader *header = (sOvVosBytePoolHeader *)block - 1;
    header->pool->in_use -= (int64_t)header->size;
    free(header);
    return kov_ok;
}

eOvStatus Ov_Vos_BlockPoolCreate(sOvVosBlockPool *pool, const char *, void *, uint64_t block_size) {
    if (!pool) return kov_invalid_param;
    pool->block_size = block_size;
    return kov_ok;
}

void *Ov_Vos_BlockPoolAllocate(sOvVosBlockPool *pool) {
    return pool ? malloc(pool->block_size) : nullptr;
}

eOvStatus Ov_Vos_BlockPoolFree(void *block) {
    free(block);
    return kov_ok;
}
