// Device information of the simulated watch.
#include "host/sim/ov_sim_device.h"

#include <cstdio>

namespace {

constexpr const char *kModelName = "Arlet 2";

} // namespace

eOvStatus Ov_Device_GetModelName(char *buffer, uint32_t size) {
    if (!buffer) return kov_invalid_param;
    if (size) snprintf(buffer, size, "%s", kModelName);
    return kov_ok;
}
