// The swimming pool length of the user settings, in the unit of its last store.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Whole units and the unit flag of the last store (25 with the flag set before any store).
// With the flag clear the stored length is converted to the other unit. Nothing is written
// when either pointer is missing. 0.
eOvStatus Ov_UserSettings_GetPoolLength(uint8_t *out_length, uint8_t *out_unit_flag);
// Stores length x 128 with the unit flag set, else length x 0.914 x 128. 0.
eOvStatus Ov_UserSettings_SetPoolLength(uint8_t length, uint8_t unit_flag, uint32_t unused);
