// Minimum, maximum and clamp of the integer and floating-point types the services share.
#pragma once

#include <cstdint>

inline uint32_t OvUtil_MaxU32(uint32_t a, uint32_t b) {
    return a > b ? a : b;
}
inline uint32_t OvUtil_MinU32(uint32_t a, uint32_t b) {
    return a < b ? a : b;
}
inline int32_t OvUtil_MaxI32(int32_t a, int32_t b) {
    return a > b ? a : b;
}
inline int32_t OvUtil_MinI32(int32_t a, int32_t b) {
    return a < b ? a : b;
}
inline int OvUtil_MinInt(int a, int b) {
    return a < b ? a : b;
}
inline float OvUtil_MaxF32(float a, float b) {
    return a > b ? a : b;
}
inline float OvUtil_MinF32(float a, float b) {
    return a < b ? a : b;
}
inline double OvUtil_MaxF64(double a, double b) {
    return a > b ? a : b;
}
inline double OvUtil_MinF64(double a, double b) {
    return a < b ? a : b;
}
// low when value < low, else high when value > high, else value.
inline int32_t OvUtil_ClampI32(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : (value > high ? high : value);
}
