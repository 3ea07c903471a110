// Simulated user profile: BMR, age, height, gender, weight, resting heart rate and strides.
#include "host/sim/ov_sim_user_profile.h"

namespace {

// Plain words: written by the control server, read anywhere; each is one aligned store.
uint16_t s_bmr = 1800;
uint8_t s_age = 30;
// In millimetres, so 1.8 m.
uint16_t s_height = 1800;
uint32_t s_gender = 0;
// In tenths of a kilogram, so 80 kg.
uint16_t s_weight = 800;
uint8_t s_resting_heart_rate = 56;
uint16_t s_stride_walk = 762;
uint16_t s_stride_run = 1350;

constexpr uint64_t kProduct48Mask = (1ull << 48) - 1;

} // namespace

void Ov_UserProfile_SetBmr(uint32_t rate) {
    s_bmr = (uint16_t)rate;
}
uint16_t Ov_UserProfile_GetBmr() {
    return s_bmr;
}
// The cast keeps the low 8 bits without a range check: 300 would be stored as 44. The 16-bit
// setters wrap in the same way, at 65536.
void Ov_UserProfile_SetAge(uint32_t years) {
    s_age = (uint8_t)years;
}
uint8_t Ov_UserProfile_GetAge() {
    return s_age;
}
void Ov_UserProfile_SetHeight(uint32_t millimetres) {
    s_height = (uint16_t)millimetres;
}
uint16_t Ov_UserProfile_GetHeight() {
    return s_height;
}
void Ov_UserProfile_SetGender(uint32_t gender) {
    s_gender = gender;
}
uint32_t Ov_UserProfile_GetGender() {
    return s_gender;
}
void Ov_UserProfile_SetWeight(uint32_t tenths_kg) {
    s_weight = (uint16_t)tenths_kg;
}
uint16_t Ov_UserProfile_GetWeight() {
    return s_weight;
}
void Ov_UserProfile_SetRestingHeartRate(uint32_t bpm) {
    s_resting_heart_rate = (uint8_t)bpm;
}
uint8_t Ov_UserProfile_GetRestingHeartRate() {
    return s_resting_heart_rate;
}
void Ov_UserProfile_SetStrideWalk(uint32_t millimetres) {
    s_stride_walk = (uint16_t)millimetres;
}
uint16_t Ov_UserProfile_GetStrideWalk() {
    return s_stride_walk;
}
void Ov_UserProfile_SetStrideRun(uint32_t millimetres) {
    s_stride_run = (uint16_t)millimetres;
}
uint16_t Ov_UserProfile_GetStrideRun() {
    return s_stride_run;
}

uint32_t Ov_UserProfile_ScaleByBmr(uint32_t value) {
    uint64_t rate = s_bmr ? s_bmr : 1;
    // The operand is widened before multiplying, since the product can pass 32 bits: 10000000 x
    // 1800 is 18000000000, which gives 180000. A 32-bit value times a 16-bit rate stays below
    // 2^48, so the mask drops nothing, and the quotient, at most about 2.8 thousand million, fits
    // the 32-bit result. The division rounds down.
    return (uint32_t)(((uint64_t)value * rate & kProduct48Mask) / 100000);
}

uint16_t Ov_UserProfile_GetAux1() {
    return 0;
}
uint16_t Ov_UserProfile_GetAux2() {
    return 0;
}
