// The per-app JavaScript context and the engine's port hooks.
#include "js/runtime/ov_jcontext_private.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gui/ov_gui_app_common.h"
#include "js/runtime/ov_jsapi_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "vos/ov_assert.h"

namespace {

constexpr uint8_t kExtraFieldCount = 3;
constexpr size_t kFatalTextSize = 64;

// The structured-object allocator handed to the CBOR code.
struct SmoAllocator {
    void *(*allocate)(void *user, size_t size);
    void (*free)(void *user, void *block);
};

tOvJContextFatalExit s_fatal_exit;

void *prv_alloc(void *user, size_t size) {
    void *block = user ? Ov_Gui_Glue_Alloc((GravuInstance *)user, 1, size) : malloc(size);
    if (block) memset(block, 0, size);
    return block;
}

void prv_free(void *user, void *block) {
    if (user)
        Ov_Gui_Glue_Free((GravuInstance *)user, block);
    else
        free(block);
}

void *prv_engine_alloc(size_t size, void *) {
    return Ov_Tolvaport_Malloc(size);
}

void *prv_smo_alloc(void *, size_t size) {
    return Ov_Tolvaport_Malloc(size);
}

void prv_smo_free(void *, void *block) {
    Ov_Tolvaport_Free(block);
}

} // namespace

bool Ov_JContext_Create(tOvJContextOptions *options) {
    OV_ASSERT_FATAL(options != nullptr);
    tOvTolvaportOptions port = {options->app, options->instance, options->user,
                                prv_alloc,    prv_free,          kExtraFieldCount};
    Ov_Tolvaport_Init(&port);
    tOvJContext *ctx = (tOvJContext *)Ov_Tolvaport_Malloc(sizeof *ctx);
    OV_ASSERT_FATAL(ctx != nullptr);
    ctx->quoll_global_context =
        quoll_create_context(kOvJContextHeapSize, prv_engine_alloc, nullptr);
    OV_ASSERT_FATAL(ctx->quoll_global_context != nullptr);
    SmoAllocator *smo = nullptr;
    const char *refused = nullptr;
    if (!Ov_Tolvaport_SetExtraField(0, ctx)) {
        refused = "Failed to set Quoll context in Tolvaport";
    } else if (!Ov_Tolvaport_SetExtraField(1, options->instance)) {
        refused = "Failed to set Glue context in Tolvaport";
    } else {
        smo = (SmoAllocator *)Ov_Tolvaport_Malloc(sizeof *smo);
        OV_ASSERT_FATAL(smo != nullptr);
        smo->allocate = prv_smo_alloc;
        smo->free = prv_smo_free;
        if (!Ov_Tolvaport_SetExtraField(2, smo))
            refused = "Failed to set SMO allocator in Tolvaport";
    }
    if (refused != nullptr) {
        Ov_JsAPI_LogAtCurrentLocation(kOvJsLevelError, refused);
        Ov_Tolvaport_Free(smo);
        Ov_Tolvaport_Free(ctx->quoll_global_context);
        Ov_Tolvaport_Free(ctx);
        Ov_Tolvaport_Deinit();
        return false;
    }
    if (options->ready) options->ready(options);
    // The ready callback may have refused the launch (an unreadable manifest or an API version
    // this framework does not support) and destroyed the context: nothing is left to set up.
    if (!Ov_JContext_Exists()) return false;
    quoll_init(options->init_flags);
    Ov_JsAPI_Init(&options->api_version);
    return true;
}

void Ov_JContext_Destroy() {
    if (!Ov_JContext_Exists()) return;
    tOvJContext *ctx = Ov_JContext_Get();
    if (quoll_port_get_current_context() != nullptr && Ov_JsAPI_IsInitialized()) {
        Ov_JsAPI_Deinit();
        quoll_cleanup();
    }
    Ov_Tolvaport_Free(Ov_Tolvaport_GetExtraField(2));
    OV_ASSERT_FATAL(ctx != nullptr);
    Ov_Tolvaport_Free(ctx->quoll_global_context);
    Ov_Tolvaport_Free(ctx);
    Ov_Tolvaport_Deinit();
}

void Ov_JContext_Abandon() {
    if (!Ov_JContext_Exists()) return;
    tOvJContext *ctx = Ov_JContext_Get();
    Ov_Tolvaport_Free(Ov_Tolvaport_GetExtraField(2));
    Ov_Tolvaport_Free(ctx->quoll_global_context);
    Ov_Tolvaport_Free(ctx);
    Ov_Tolvaport_Deinit();
    Ov_JsAPI_Abandon();
}

// A context exists from the port's start until it stops; the engine may not be initialised yet
// while the ready callback runs.
bool Ov_JContext_Exists() {
    return Ov_Tolvaport_IsActive() && Ov_Tolvaport_GetExtraField(0) != nullptr;
}

tOvJContext *Ov_JContext_Get() {
    return Ov_Tolvaport_IsActive() ? (tOvJContext *)Ov_Tolvaport_GetExtraField(0) : nullptr;
}

void **Ov_JContext_GetStateSlot(uint32_t index) {
    tOvJContext *ctx = Ov_JContext_Get();
    OV_ASSERT_FATAL(ctx != nullptr && index < kOvJContextStateSlots);
    return &ctx->state[index];
}

GravuInstance *Ov_JContext_GetGlueContext() {
    return (GravuInstance *)Ov_Tolvaport_GetExtraField(1);
}

void *Ov_JsAPI_StateAlloc(uint32_t index, size_t size) {
    void **slot = Ov_JContext_GetStateSlot(index);
    *slot = Ov_Tolvaport_Malloc(size);
    OV_ASSERT_FATAL(*slot != nullptr);
    return *slot;
}

void *Ov_JsAPI_StateGet(uint32_t index) {
    return *Ov_JContext_GetStateSlot(index);
}

void Ov_JsAPI_StateFree(uint32_t index) {
    void **slot = Ov_JContext_GetStateSlot(index);
    Ov_Tolvaport_Free(*slot);
    *slot = nullptr;
}

void Ov_JContext_FatalText(uint32_t code, char *buffer) {
    switch (code) {
    case ERR_OUT_OF_MEMORY:
        snprintf(buffer, kFatalTextSize, "Fatal Quoll Error: ERR_OUT_OF_MEMORY");
        break;
    case ERR_SYSCALL:
        snprintf(buffer, kFatalTextSize, "Fatal Quoll Error: ERR_SYSCALL");
        break;
    case ERR_REF_COUNT_LIMIT:
        snprintf(buffer, kFatalTextSize, "Fatal Quoll Error: ERR_REF_COUNT_LIMIT");
        break;
    case ERR_FAILED_INTERNAL_ASSERTION:
        snprintf(buffer, kFatalTextSize, "Fatal Quoll Error: ERR_FAILED_INTERNAL_ASSERTION");
        break;
    default:
        snprintf(buffer, kFatalTextSize, "Fatal Quoll Error: %d", (int)code);
        break;
    }
}

void Ov_JContext_SetFatalExit(tOvJContextFatalExit exit_fn) {
    s_fatal_exit = exit_fn;
}

quoll_context_t *quoll_port_get_current_context(void) {
    tOvJContext *ctx = Ov_JContext_Get();
    return ctx ? ctx->quoll_global_context : nullptr;
}

void quoll_port_fatal(uint32_t code) {
    char text[kFatalTextSize];
    Ov_JContext_FatalText(code, text);
    Ov_Tolvaport_ConsoleLog(kOvJsLevelError, "", 0, 0, true, text);
    if (s_fatal_exit) s_fatal_exit();
    // No guard to unwind to: an engine fatal error outside any guarded callback.
    OV_Assert_Fatal(__FILE__, __LINE__, "quoll_port_fatal", text, 0);
}

double quoll_port_get_current_time(void) {
    return (double)Ov_Tolvaport_GetTimeMs();
}

double quoll_port_get_local_time_zone_adjustment(double, bool) {
    return (double)Ov_Tolvaport_GetTzOffsetMs();
}

void quoll_port_job_queue_not_empty(void) {
    Ov_JsAPI_Promises_OnJobQueued();
}

void Ov_JContext_SetEngineInitFlags(uint32_t flags) {
    OV_ASSERT_FATAL(Ov_JContext_Exists());
    quoll_add_init_flags(flags);
}
