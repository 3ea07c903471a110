// The 2-D accelerator's way to the frame buffer, registered by the window service.
#include <algorithm>
#include <mutex>

#include "host/sim/ov_gfx_accel_raster_private.h"

namespace {

std::mutex s_lock;
FrameAccess s_access;

} // namespace

void Ov_GfxAccel_SetFrameAccess(int scale, int screen_size, tOvGfxAccelFrameRead read,
                                tOvGfxAccelFrameWrite write) {
    std::lock_guard<std::mutex> guard(s_lock);
    s_access = {std::max(scale, 1), screen_size, read, write};
}

FrameAccess Ov_GfxAccel_GetFrameAccess() {
    std::lock_guard<std::mutex> guard(s_lock);
    return s_access;
}
