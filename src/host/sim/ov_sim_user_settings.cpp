// The swimming pool length of the user settings, in the unit of its last store.
#include "host/sim/ov_sim_user_settings.h"

namespace {

// The length with 7 fraction bits.
constexpr uint32_t kFractionBits = 7;
constexpr uint32_t kOne = 1u << kFractionBits;
// 0.914 of a whole unit, with 7 fraction bits and three decimals: 128 x 914.
constexpr uint32_t kOtherUnitScaled = 116992;

uint32_t s_length = 25 * kOne;
uint8_t s_unit_flag = 1;

} // namespace

eOvStatus Ov_UserSettings_GetPoolLength(uint8_t *out_length, uint8_t *out_unit_flag) {
    if (!out_length || !out_unit_flag) return kov_ok;
    int32_t whole = (int32_t)((s_length + kOne / 2) >> kFractionBits);
    if (!s_unit_flag) whole = whole * 1000 / 914;
    *out_length = (uint8_t)whole;
    *out_unit_flag = s_unit_flag;
    return kov_ok;
}

eOvStatus Ov_UserSettings_SetPoolLength(uint8_t length, uint8_t unit_flag, uint32_t) {
    s_length = unit_flag ? (uint32_t)length * kOne : (uint32_t)length * kOtherUnitScaled / 1000;
    s_unit_flag = unit_flag ? 1 : 0;
    return kov_ok;
}
