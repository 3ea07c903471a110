// Stands in for the window manager until it is built: no window takes touches, and the
// always-on display is never active.
#include "gui/ov_wm.h"

eOvStatus Ov_WM_InjectTouch(uint32_t, int16_t, int16_t, uint32_t) {
    return kov_ok;
}

eOvStatus Ovpub_WM_GetAodState(uint8_t *out_active) {
    if (!out_active) return kov_invalid_param;
    *out_active = 0;
    return kov_ok;
}
