// The large graphics buffer that the toolkit's memory pools carve up.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Asking for this size means the default buffer of 1 MiB.
constexpr uint32_t kOvGfxMemDefault = 0xFFFFFFFF;
constexpr uint32_t kOvGfxMemDefaultSize = 0x100000;

// A buffer from the host heap: 0 with the buffer and its size; 2 with none and size 0.
eOvStatus Ov_GfxMem_Alloc(uint32_t size, void **out_buffer, uint32_t *out_size);
