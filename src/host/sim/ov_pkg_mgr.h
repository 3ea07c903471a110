// Platform checks of the package manager that the desktop answers the same way every time.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Every bundle counts as sideloaded: writes 1; 0.
eOvStatus Ov_PkgMgr_GetSideloadFlag(const void *bundle, uint32_t key, uint8_t *out_flag);
// The platform accepts every API entry.
bool Ov_PkgMgr_CheckApiEntry(const void *entry);
// There are no nested bundles: 768 (not found).
uint32_t Ov_PkgMgr_FindNestedItem(const void *bundle, const char *name, void *out_record);
