// Init tracking: the event-flag group "SysIntEG" on which the system threads wait for each other.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Bits 0..7, one per participant; all eight set is 0xFF.
constexpr uint32_t kOvInitBitCount = 8;
constexpr uint32_t kOvInitAllBits = 0xFF;

// Creates the group; a failure is fatal.
void Ovsys_InitTracking_Init();
// 1 for a bit above 7; else sets it; 0.
eOvStatus Ovsys_InitTracking_MarkDone(uint32_t bit);
// Wait, without clearing, until all eight (or the given) bits are set.
eOvStatus Ovsys_InitTracking_WaitAll();
eOvStatus Ovsys_InitTracking_WaitBits(uint32_t bits);
// One wait for the bits: 0, or 259 when they did not all come in time.
eOvStatus Ovsys_InitTracking_WaitAllTimeout(uint32_t timeout_ms);
eOvStatus Ovsys_InitTracking_WaitBitsTimeout(uint32_t bits, uint32_t timeout_ms);
// False before the group exists; then true unless a thread named "init" still runs.
bool Ovsys_InitTracking_IsInitDone();
// True when no thread named "init" exists (always on the desktop).
bool Ovsys_InitTracking_NoInitThread();
