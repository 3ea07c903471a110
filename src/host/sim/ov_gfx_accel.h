// The 2-D graphics accelerator: the desktop has none; callers take their software path.
#pragma once

#include <cstdint>

// A command queue id (1); nothing is ever executed or drawn.
int32_t Ov_GfxAccel_CmdQueueCreate(uint32_t capacity, uint32_t kind);
int32_t Ov_GfxAccel_CmdQueueDelete(int32_t queue);
int32_t Ov_GfxAccel_CmdQueueAppend(int32_t queue, const void *commands, uint32_t count,
                                   uint32_t command_size);
int32_t Ov_GfxAccel_CmdQueueReset(int32_t queue);
// The number of commands run: 0.
int32_t Ov_GfxAccel_Execute(int32_t queue, int32_t target, const void *clip, const void *origin);
// No surface (0).
int32_t Ov_GfxAccel_SurfaceCreate(const void *unused, uint32_t width, uint32_t height,
                                  uint32_t stride_width, uint32_t stride_height, uint32_t align,
                                  uint32_t format);
int32_t Ov_GfxAccel_SurfaceDelete(int32_t surface);
// Nothing is written; 0.
int32_t Ov_GfxAccel_GetSurfaceLimits(uint32_t *min_width, uint32_t *value1, uint32_t *min_height,
                                     uint32_t *value2);
int32_t Ov_GfxAccel_GetDisplayFormat(const void *unused, uint32_t *out_format, uint32_t a,
                                     uint32_t b, uint32_t c);
