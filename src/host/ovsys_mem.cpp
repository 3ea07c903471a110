// Heap allocation shims of the system: plain heap blocks on the desktop.
#include "host/ovsys_mem.h"

#include <cstdlib>

#include "vos/ov_status.h"

void *Ovsys_Mem_AllocScratch(uint32_t size) {
    return malloc(size);
}

void *Ovsys_Mem_Alloc(uint32_t size) {
    return malloc(size);
}

uint32_t Ovsys_Mem_Free(void *memory) {
    free(memory);
    return kov_ok;
}
