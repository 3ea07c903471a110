// Platform checks of the package manager that the desktop answers the same way every time.
#include "host/sim/ov_pkg_mgr.h"

namespace {

constexpr uint32_t kKeyNotFound = 768;

} // namespace

eOvStatus Ov_PkgMgr_GetSideloadFlag(const void *, uint32_t, uint8_t *out_flag) {
    if (out_flag) *out_flag = 1;
    return kov_ok;
}

bool Ov_PkgMgr_CheckApiEntry(const void *) {
    return true;
}

uint32_t Ov_PkgMgr_FindNestedItem(const void *, const char *, void *) {
    return kKeyNotFound;
}
