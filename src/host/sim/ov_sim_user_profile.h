// Simulated user profile: BMR, age, height, gender, weight, resting heart rate and strides.
#pragma once

#include <cstdint>

// Setters truncate to the width of the field; nothing persists across runs.
void Ov_UserProfile_SetBmr(uint32_t rate); // kilocalories per day x 10000 / 1440
uint16_t Ov_UserProfile_GetBmr();
void Ov_UserProfile_SetAge(uint32_t years);
uint8_t Ov_UserProfile_GetAge();
void Ov_UserProfile_SetHeight(uint32_t millimetres);
uint16_t Ov_UserProfile_GetHeight();
void Ov_UserProfile_SetGender(uint32_t gender); // 0 male, 1 female
uint32_t Ov_UserProfile_GetGender();
void Ov_UserProfile_SetWeight(uint32_t tenths_kg);
uint16_t Ov_UserProfile_GetWeight();
void Ov_UserProfile_SetRestingHeartRate(uint32_t bpm);
uint8_t Ov_UserProfile_GetRestingHeartRate();
void Ov_UserProfile_SetStrideWalk(uint32_t millimetres);
uint16_t Ov_UserProfile_GetStrideWalk();
void Ov_UserProfile_SetStrideRun(uint32_t millimetres);
uint16_t Ov_UserProfile_GetStrideRun();
// value x BMR rate / 100000, with a rate of 0 counting as 1, the product taken in 48 bits.
uint32_t Ov_UserProfile_ScaleByBmr(uint32_t value);
// Two further profile values written into exercise records; the simulated profile has none.
uint16_t Ov_UserProfile_GetAux1();
uint16_t Ov_UserProfile_GetAux2();
