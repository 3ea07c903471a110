// Heap allocation shims of the system: plain heap blocks on the desktop.
#pragma once

#include <cstdint>

// Scratch buffers (the region copies of the file utilities).
void *Ovsys_Mem_AllocScratch(uint32_t size);
// Records of the app manager.
void *Ovsys_Mem_Alloc(uint32_t size);
// Frees a block of either kind; 0.
uint32_t Ovsys_Mem_Free(void *memory);
