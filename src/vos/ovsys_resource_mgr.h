// Resource manager: per-app clean-up callbacks that run when an app ends.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Frees whatever the context holds for the app that ended; answers a status.
typedef uint32_t (*tOvResourceMgrAppExitCallback)(uint32_t app_id, void *context);

// The most registrations the manager keeps: one per handle table and per service that holds
// app resources, with room to spare.
constexpr int kOvResourceMgrMaxCallbacks = 32;

// Registers a callback that runs for every app that ends. 1 for a null callback, 2 when the
// list is full; else 0.
eOvStatus Ovsys_ResourceMgr_Register_Global(tOvResourceMgrAppExitCallback callback, void *context);
// Runs every registered callback for the app, in registration order, on the calling thread.
// 1 for an id outside 1..126; else 0 or the last non-zero status of a callback.
eOvStatus Ovsys_ResourceMgr_AppExited(uint32_t app_id);
