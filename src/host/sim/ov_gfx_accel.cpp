// The 2-D graphics accelerator: the desktop has none; callers take their software path.
#include "host/sim/ov_gfx_accel.h"

namespace {

constexpr int32_t kQueueId = 1;

} // namespace

int32_t Ov_GfxAccel_CmdQueueCreate(uint32_t, uint32_t) {
    return kQueueId;
}
int32_t Ov_GfxAccel_CmdQueueDelete(int32_t) {
    return 0;
}
int32_t Ov_GfxAccel_CmdQueueAppend(int32_t, const void *, uint32_t, uint32_t) {
    return 0;
}
int32_t Ov_GfxAccel_CmdQueueReset(int32_t) {
    return 0;
}
int32_t Ov_GfxAccel_Execute(int32_t, int32_t, const void *, const void *) {
    return 0;
}
int32_t Ov_GfxAccel_SurfaceCreate(const void *, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                  uint32_t) {
    return 0;
}
int32_t Ov_GfxAccel_SurfaceDelete(int32_t) {
    return 0;
}
int32_t Ov_GfxAccel_GetSurfaceLimits(uint32_t *, uint32_t *, uint32_t *, uint32_t *) {
    return 0;
}
int32_t Ov_GfxAccel_GetDisplayFormat(const void *, uint32_t *, uint32_t, uint32_t, uint32_t) {
    return 0;
}
