// The service thread's queue as the switchboard and the settings find it.
#pragma once

#include <cstdint>

// The handle of "srvThrQ" for n = 0; 0 for any other n or while the queue does not exist.
uint32_t Ovsys_ServiceThread_GetQueue(uint32_t n);
