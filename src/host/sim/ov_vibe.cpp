// The vibration motor: the desktop has none.
#include "host/sim/ov_vibe.h"

eOvStatus Ov_Vibe_PlayPattern(uint32_t) {
    return kov_ok;
}

eOvStatus Ov_Vibe_Stop() {
    return kov_ok;
}
