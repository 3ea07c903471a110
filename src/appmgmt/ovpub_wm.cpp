// Window-manager settings offered to apps: button event overrides and the cover reaction.
#include "appmgmt/ovpub_wm_private.h"

#include "gui/ov_wm.h"

eOvStatus Ovpub_Wm_SetButtonEventOverride(uint8_t value, uint32_t mode, uint32_t event) {
    return Ov_WM_SetButtonEventOverride(value, mode, event);
}

eOvStatus Ovpub_Wm_SetTouchCoverHandling(uint32_t on) {
    if (on > 1) return kov_invalid_param;
    return Ov_WM_SetTouchCoverHandling(on != 0);
}

eOvStatus Ovpub_Wm_GetTouchCoverSupport(int32_t *out_supported) {
    if (!out_supported) return kov_invalid_handle;
    *out_supported = 1;
    return kov_ok;
}
