// The clock the simulated services read: the host clock, or a fixed one put in by a test.
#pragma once

#include <cstdint>

// One clock source. The simulated walk, heart rate and transfers follow the time of day; a
// test puts in its own source to read them at chosen moments.
struct sOvSimClock {
    uint32_t (*get_ms)();  // millisecond stamp (wraps)
    uint32_t (*get_utc)(); // UTC seconds
    void (*get_local_time)(uint8_t *hour, uint8_t *minute, uint8_t *second);
};

// Null puts the host clock back.
void Ov_SimClock_SetSource(const sOvSimClock *clock);
uint32_t Ov_SimClock_GetMs();
uint32_t Ov_SimClock_GetUtc();
void Ov_SimClock_GetLocalTime(uint8_t *hour, uint8_t *minute, uint8_t *second);
