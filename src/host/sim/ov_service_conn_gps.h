// Simulated connected GPS: fixes come from the control peer; start and stop go to it.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Ask the control client to start ({83, 0}) or stop ({83, 1}) feeding fixes. Stopping first
// republishes the last fix as no longer valid. 0.
eOvStatus Ov_ServiceConnGps_Start();
eOvStatus Ov_ServiceConnGps_Stop();
// The connection's live data record (velocity, distance counters, pace), 80 bytes; the
// control peer feeds no live data, so it stays zero on the desktop.
constexpr uint32_t kOvGpsLiveDataSize = 80;
const void *Ov_ServiceConnGps_GetLiveData();
// Told of every full fix the location service stores; nothing to do on the desktop.
void Ov_ServiceConnGps_FixHook(const void *fix);
// A second registration is a programming error (fatal). 0.
eOvStatus Ov_ServiceConnGps_RegisterSimControlQueue(int32_t queue);
