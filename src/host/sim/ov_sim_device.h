// Device information of the simulated watch.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Copies the model name "Arlet 2", cut to size - 1 and terminated; 1 for a missing buffer.
eOvStatus Ov_Device_GetModelName(char *buffer, uint32_t size);
