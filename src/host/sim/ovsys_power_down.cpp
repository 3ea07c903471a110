// Power-down participants: the desktop never powers down, so nobody is asked.
#include "host/sim/ovsys_power_down.h"

eOvStatus Ovsys_PowerDown_RegisterParticipant(uint32_t, int32_t, int16_t, int16_t,
                                              int32_t *out_flags) {
    if (out_flags) *out_flags = -1;
    return kov_ok;
}
