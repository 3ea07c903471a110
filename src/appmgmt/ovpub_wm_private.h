// Window-manager settings offered to apps: button event overrides and the cover reaction.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

eOvStatus Ovpub_Wm_SetButtonEventOverride(uint8_t value, uint32_t mode, uint32_t event);
// 0 or 1; other values give 1.
eOvStatus Ovpub_Wm_SetTouchCoverHandling(uint32_t on);
// Always 1; 7 for a null out.
eOvStatus Ovpub_Wm_GetTouchCoverSupport(int32_t *out_supported);
