// System information offered to apps: the firmware version and the process-wide shared value.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// The firmware version: major 35, then the three numbers of the version record. Each out may be
// null; 1 when all are null, else 0.
eOvStatus Ovpub_System_GetFirmwareVersion(uint8_t *out_major, uint16_t *out_minor,
                                          uint16_t *out_patch, uint16_t *out_build);
// One process-wide integer that the switcher writes and reads back; 7 for a null out.
eOvStatus Ovpub_System_SetSharedValue(int32_t value);
eOvStatus Ovpub_System_GetSharedValue(int32_t *out_value);
