// Developer bridge client: the simulator's connection to a developer-bridge server, its state
// and the calls through which the rest of the system uses it.
#pragma once

#include <cstdint>

#include "host/ovpub_developer_bridge.h"
#include "vos/ov_status.h"

// At start-up: makes the bridge serve the public calls of host/ovpub_developer_bridge.h.
void Ov_DeveloperBridge_RegisterHooks();
// At start-up: creates the one-slot handle table "JsHpSnp" of heap-snapshot requests; a
// failure is fatal.
void Ov_DeveloperBridge_InitHeapSnapshot();
// Thread "DeveloperBridge": creates "DBridge", sets init bit 3, then serves its queue forever.
void Ov_DeveloperBridge_Thread(void *argument);
