// The per-app JavaScript context: the engine context with its fixed heap, one state block per
// API module, and the engine's port hooks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "js/engine/quoll.h"
#include "js/runtime/ov_jsapi_version.h"

struct AppCommon;
struct GravuInstance;

constexpr uint32_t kOvJContextHeapSize = 0x40000;
constexpr uint32_t kOvJContextStateSlots = 34;

// State slots of the API modules.
enum : uint32_t {
    kOvJsStateUtil = 17,
    kOvJsStatePromises = 21,
    kOvJsStateRequire = 22,
    kOvJsStateSystem = 28,
};

struct tOvJContext {
    quoll_context_t *quoll_global_context;
    void *state[kOvJContextStateSlots];
};

struct tOvJContextOptions;
typedef void (*tOvJContextReady)(tOvJContextOptions *options);

struct tOvJContextOptions {
    AppCommon *app;
    GravuInstance *instance;
    void *user;
    tOvJContextReady ready;
    tOvJsApiVersion api_version;
    uint8_t init_flags;
};

// Creates port, context record, engine context and the API chain. False when creation stopped
// (a refused extra field, or a ready callback that refused the launch): nothing is left then.
bool Ov_JContext_Create(tOvJContextOptions *options);
void Ov_JContext_Destroy();
// Frees the memory of a context whose engine failed, without running any engine code.
void Ov_JContext_Abandon();
bool Ov_JContext_Exists();
// Turns on engine initialisation flags in the running engine (the app's context must exist).
void Ov_JContext_SetEngineInitFlags(uint32_t flags);
tOvJContext *Ov_JContext_Get();
void **Ov_JContext_GetStateSlot(uint32_t index);
GravuInstance *Ov_JContext_GetGlueContext();

void *Ov_JsAPI_StateAlloc(uint32_t index, size_t size);
void *Ov_JsAPI_StateGet(uint32_t index);
void Ov_JsAPI_StateFree(uint32_t index);

// The text of an engine fatal code ("Fatal Quoll Error: ...") into 64 bytes.
void Ov_JContext_FatalText(uint32_t code, char *buffer /* 64 bytes */);
// What the fatal hook calls after printing its line; the app host unwinds to its guard.
typedef void (*tOvJContextFatalExit)();
void Ov_JContext_SetFatalExit(tOvJContextFatalExit exit_fn);
