// Random numbers on the standard library's generator, seeded once at start-up.
#pragma once

#include <cstdint>

// The standard library's rand().
int OvUtil_Random_Rand();
// A uniform integer from 0 to max inclusive; a negative max is a fatal assertion.
int32_t OvUtil_Random_UpTo(int32_t max);
