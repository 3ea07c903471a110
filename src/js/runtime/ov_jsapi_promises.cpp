// The promise job pump (one queued job per run-jobs message on the app's own queue) and the
// animation-frame requests that run after the app's window was updated.
#include "js/runtime/ov_jsapi_promises_private.h"

#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "vos/ov_assert.h"

namespace {

struct PromisesState {
    uint8_t pending; // 1 while a run-jobs message is on its way
};

struct tOvJsFrameRequest {
    tOvJsFrameRequest *next;
    uint64_t id;
    uint8_t done; // cancelled, or already called
    quoll_value_t callback;
};

struct FrameState {
    tOvJsFrameRequest *list; // newest first
    uint32_t next_id;
};

// Posts the next run-jobs message; pending records whether one is really on its way, so that a
// full queue does not stall the pump: the next queued job (or run) tries again.
void prv_post(PromisesState *state) {
    state->pending = Ov_Tolvaport_EmitPromiseEvent() ? 1 : 0;
}

// Set while the frame routine calls the app's callbacks.
bool s_in_frame;

// The state, none without a context (a window update can come after the context went).
FrameState *prv_frames() {
    if (!Ov_JContext_Exists()) return nullptr;
    return (FrameState *)Ov_JsAPI_StateGet(kOvJsStateAnimationFrame);
}

uint32_t prv_next_id(FrameState *state) {
    uint32_t id = state->next_id;
    state->next_id = state->next_id == 0xffffffffu ? 1 : state->next_id + 1;
    return id;
}

quoll_value_t prv_request(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                          const uint32_t count) {
    quoll_value_t callback = 0;
    const tOvJsArgSpec arg = {&callback, kOvJsArgFunction, 0, {}};
    quoll_value_t bound = Ov_JsAPI_BindArgs(count, args, &arg, 1, 0);
    if (quoll_value_is_error(bound)) return bound;
    FrameState *state = prv_frames();
    OV_ASSERT_FATAL(state != nullptr);
    tOvJsFrameRequest *entry = nullptr;
    for (tOvJsFrameRequest *r = state->list; r; r = r->next) {
        if (r->callback == callback) {
            entry = r;
            break;
        }
    }
    if (entry) {
        entry->done = 0;
        entry->id = prv_next_id(state);
    } else {
        entry = (tOvJsFrameRequest *)Ov_Tolvaport_Malloc(sizeof(tOvJsFrameRequest));
        if (!entry) return Ov_JsAPI_Error_OutOfMemory("requestAnimationFrame");
        entry->id = prv_next_id(state);
        entry->done = 0;
        entry->callback = quoll_acquire_value(callback);
        entry->next = state->list;
        state->list = entry;
    }
    // A frame, and with it the frame routine, follows the redraw of the whole window.
    Ov_JsAPI_AnimationFrame_Invalidate();
    return quoll_create_number((double)entry->id);
}

quoll_value_t prv_cancel(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                         const uint32_t count) {
    FrameState *state = prv_frames();
    if (!state || count == 0 || !quoll_value_is_number(args[0])) return quoll_create_undefined();
    double id = quoll_get_number_value(args[0]);
    for (tOvJsFrameRequest *r = state->list; r; r = r->next)
        if ((double)r->id == id) r->done = 1;
    return quoll_create_undefined();
}

void prv_free_entry(tOvJsFrameRequest *entry) {
    quoll_release_value(entry->callback);
    Ov_Tolvaport_Free(entry);
}

} // namespace

void Ov_JsAPI_Promises_Init() {
    PromisesState *state =
        (PromisesState *)Ov_JsAPI_StateAlloc(kOvJsStatePromises, sizeof(PromisesState));
    OV_ASSERT_FATAL(state != nullptr);
    state->pending = 0;
}

void Ov_JsAPI_Promises_Deinit() {
    Ov_JsAPI_StateFree(kOvJsStatePromises);
}

void Ov_JsAPI_Promises_OnJobQueued() {
    if (!Ov_JContext_Exists()) return;
    PromisesState *state = (PromisesState *)Ov_JsAPI_StateGet(kOvJsStatePromises);
    if (!state || state->pending) return;
    prv_post(state);
}

void Ov_JsAPI_Promises_RunJobs() {
    if (!Ov_JContext_Exists()) return;
    PromisesState *state = (PromisesState *)Ov_JsAPI_StateGet(kOvJsStatePromises);
    if (!state) return;
    quoll_value_t result = quoll_run_one_enqueued_job();
    if (quoll_value_is_error(result)) Ov_JsAPI_PrintUnhandled(result);
    quoll_release_value(result);
    if (quoll_has_enqueued_jobs())
        prv_post(state);
    else
        state->pending = 0;
}

void Ov_JsAPI_Promises_Resume() {
    if (!Ov_JContext_Exists()) return;
    PromisesState *state = (PromisesState *)Ov_JsAPI_StateGet(kOvJsStatePromises);
    if (!state || state->pending || !quoll_has_enqueued_jobs()) return;
    prv_post(state);
}

void Ov_JsAPI_AnimationFrame_Init() {
    FrameState *state =
        (FrameState *)Ov_JsAPI_StateAlloc(kOvJsStateAnimationFrame, sizeof(FrameState));
    OV_ASSERT_FATAL(state != nullptr);
    state->list = nullptr;
    state->next_id = 1;
    quoll_value_t global = quoll_get_global_object();
    Ov_JsAPI_DefineFunction(global, "requestAnimationFrame", prv_request);
    Ov_JsAPI_DefineFunction(global, "cancelAnimationFrame", prv_cancel);
    quoll_release_value(global);
}

void Ov_JsAPI_AnimationFrame_Deinit() {
    FrameState *state = prv_frames();
    if (!state) return;
    while (state->list) {
        tOvJsFrameRequest *entry = state->list;
        state->list = entry->next;
        prv_free_entry(entry);
    }
    Ov_JsAPI_StateFree(kOvJsStateAnimationFrame);
}

void Ov_JsAPI_AnimationFrame_Run() {
    FrameState *state = prv_frames();
    if (!state) return;
    for (tOvJsFrameRequest **link = &state->list; *link;) {
        tOvJsFrameRequest *entry = *link;
        if (entry->done) {
            *link = entry->next;
            prv_free_entry(entry);
        } else {
            link = &entry->next;
        }
    }
    if (!state->list) return;
    quoll_value_t now = quoll_create_number((double)Ov_Tolvaport_GetTimeMs());
    quoll_value_t undefined = quoll_create_undefined();
    // Requests made by the callbacks go to the front of the list and wait for the next frame;
    // the walk covers the entries as they stood. Entries are only freed at the start of a run,
    // so the links stay valid while callbacks run.
    tOvJsFrameRequest *stop = nullptr;
    s_in_frame = true;
    for (tOvJsFrameRequest *entry = state->list; entry != stop;) {
        tOvJsFrameRequest *next = entry->next;
        if (!entry->done) {
            entry->done = 1;
            quoll_value_t result = quoll_call_function(entry->callback, undefined, &now, 1);
            if (quoll_value_is_error(result)) Ov_JsAPI_PrintUnhandled(result);
            quoll_release_value(result);
        }
        entry = next;
    }
    s_in_frame = false;
    quoll_release_value(now);
}

void Ov_JsAPI_AnimationFrame_Invalidate() {
    GravuInstance *instance = Ov_JContext_GetGlueContext();
    if (!instance) return;
    if (s_in_frame)
        Ov_Gui_Glue_InvalidateAppWindowLater(instance, 0);
    else
        Ov_Gui_Glue_InvalidateAppWindow(instance);
}
