// Module "system": the app's memory, the memory-pressure monitor and launchApp.
#pragma once

#include <cstdint>

#include "js/engine/quoll.h"

void Ov_JsAPI_System_Init();
void Ov_JsAPI_System_Deinit();
quoll_value_t Ov_JsAPI_System_Get();
// The periodic poll of the heap's use (the host's timer message 87).
void Ov_JsAPI_System_PollMemoryPressure();
// The engine's low-memory callback while the module is loaded.
void Ov_JsAPI_System_OnFreeUnusedMemory(qmem_free_unused_memory_severity_t severity);
// Stores the level (0 normal, 1 high, 2 critical) and tells the monitor's listeners.
void Ov_JsAPI_System_SetPressure(uint32_t level);
