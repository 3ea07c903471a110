// System settings: plain functions by setting id that any thread calls.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// The u16 id of a system setting.
typedef uint16_t OvSystemSettingId;

// Writes one setting; the length must be the setting's size. 0; 1 for a bad id or length.
eOvStatus OvSystemSettings_Put(OvSystemSettingId id, const void *value, uint32_t length);
// Reads one setting into the buffer, whose length must be the setting's size. 0; 1 for a bad
// id or length; 14 for a setting never written.
eOvStatus OvSystemSettings_Get(OvSystemSettingId id, void *value, uint32_t length);
