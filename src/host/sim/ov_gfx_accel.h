// The 2-D graphics accelerator, executed in software: command queues, surfaces and the frame.
#pragma once

#include <cstdint>

// Results of an append: 0, 1 when the queue is now full, -5 when the records do not fit.
constexpr int32_t kOvGfxAccelQueueFull = 1;
constexpr int32_t kOvGfxAccelNoRoom = -5;
// A surface or queue id that names nothing.
constexpr int32_t kOvGfxAccelBadId = -6;
// Surface formats: 8-bit luminance, 32-bit RGBA (the intermediate surfaces).
constexpr uint32_t kOvGfxAccelFormatL8 = 8;
constexpr uint32_t kOvGfxAccelFormatRgba = 6;

// A queue of capacity records; its id (above 0), or -1 when no queue can be made.
int32_t Ov_GfxAccel_CmdQueueCreate(uint32_t capacity, uint32_t kind);
int32_t Ov_GfxAccel_CmdQueueDelete(int32_t queue);
// Appends count records; each record's size follows from its kind word (the size argument is
// the bytes the caller hands over). 0, 1 (full now), -5 (no room) or -6 (no such queue, or a
// record of unknown kind).
int32_t Ov_GfxAccel_CmdQueueAppend(int32_t queue, const void *commands, uint32_t count,
                                   uint32_t bytes);
int32_t Ov_GfxAccel_CmdQueueReset(int32_t queue);
// Runs the queue's records on the target (a surface id, or the frame buffer id 0), within the
// clip (a rectangle of i16 x, y, u16 w, h in target pixels; none is the whole target), each
// record moved by the origin (i16 x, y; none is no move). The number of records run, or -6.
int32_t Ov_GfxAccel_Execute(int32_t queue, int32_t target, const void *clip, const void *origin);
// Runs one blit record (kind 1) on the target: the number of records run (1), or -6.
int32_t Ov_GfxAccel_Blit(const void *command, int32_t target);
// A width x height surface, from the pixels when given (rows of stride_width pixels in the
// format), else transparent; its id, or 0 when it cannot be made.
int32_t Ov_GfxAccel_SurfaceCreate(const void *pixels, uint32_t width, uint32_t height,
                                  uint32_t stride_width, uint32_t stride_height, uint32_t align,
                                  uint32_t format);
// A surface read from an open file descriptor at the offset: rows of the kind's pixels (0x08
// luminance, 0x10 RGB 565, 0x40 BGRA, 0x41 RGBA). 0 for a kind it cannot read or a short file.
int32_t Ov_GfxAccel_SurfaceFromFile(int fd, int32_t offset, uint32_t width, uint32_t height,
                                    uint32_t rows, uint32_t kind);
// Compressed image data: the desktop has no decoder for it, so no surface (0).
int32_t Ov_GfxAccel_SurfaceFromFileCompressed(int fd, int32_t offset, uint32_t width,
                                              uint32_t height, uint32_t kind, uint32_t bytes);
// 0, or -6 when no such surface exists.
int32_t Ov_GfxAccel_SurfaceDelete(int32_t surface);
// Reads a surface's pixels (RGBA, top row first); false for no such surface.
bool Ov_GfxAccel_SurfaceRead(int32_t surface, uint32_t *width, uint32_t *height, uint8_t *rgba,
                             uint32_t capacity);
// A surface's size and the format (or file kind) it was made with; false for no such surface.
bool Ov_GfxAccel_SurfaceInfo(int32_t surface, uint32_t *width, uint32_t *height, uint32_t *format);
// Nothing is written; 0.
int32_t Ov_GfxAccel_GetSurfaceLimits(uint32_t *min_width, uint32_t *value1, uint32_t *min_height,
                                     uint32_t *value2);
int32_t Ov_GfxAccel_GetDisplayFormat(const void *unused, uint32_t *out_format, uint32_t a,
                                     uint32_t b, uint32_t c);

// How the accelerator reaches the frame buffer, registered by the window service: a rectangle
// of screen pixels is read or written at the frame's scale (scale x w by scale x h RGBA pixels,
// top row first). Without them records run on the frame count but draw nothing.
typedef bool (*tOvGfxAccelFrameRead)(int x, int y, int w, int h, uint8_t *rgba);
typedef bool (*tOvGfxAccelFrameWrite)(int x, int y, int w, int h, const uint8_t *rgba);
void Ov_GfxAccel_SetFrameAccess(int scale, int screen_size, tOvGfxAccelFrameRead read,
                                tOvGfxAccelFrameWrite write);
