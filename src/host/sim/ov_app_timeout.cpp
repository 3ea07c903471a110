// The app inactivity time-out facility: always available, nothing to switch on the desktop.
#include "host/sim/ov_app_timeout.h"

eOvStatus Ov_AppTimeout_SetEnabled(uint8_t) {
    return kov_ok;
}

bool Ov_AppTimeout_IsEnabled() {
    return true;
}
