// Module "haptics": the watch's vibration patterns.
#include <cstring>

#include "host/sim/ov_vibe.h"
#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_modules_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsapi_version.h"

namespace {

// The extra byte holds the terminating NUL that strcmp in prv_start relies on.
constexpr size_t kPatternText = 33; // names of at most 32 bytes

struct Pattern {
    const char *name;
    uint32_t number; // the device's pattern
};

// Names are matched exactly, including case. The number goes to the motor as it is and jumps from
// 8 to 11, so an entry's position can't stand in for it.
const Pattern kPatterns[] = {
    {"celebration-short", 0},
    {"celebration-long", 1},
    {"ring", 2},
    {"alert", 3},
    {"nudge", 4},
    {"nudge-max", 5},
    {"ping", 6},
    {"confirmation", 7},
    {"confirmation-max", 8},
    {"bump", 11},
};

// The vibration motor answers this when nothing was playing: stopping still succeeded.

struct HapticsState {
    quoll_value_t module;
};

// An unknown name, the empty one included, gives an argument error. A known name gives a boolean,
// false when the motor did not accept the pattern: "ring" plays pattern 2 and returns true on
// kov_ok.
quoll_value_t prv_start(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                        const uint32_t count) {
    char name[kPatternText] = {};
    tOvJsArgSpec desc = {name, kOvJsArgStringBuffer, 0, {}};
    desc.extra.size = sizeof name;
    quoll_value_t bound = Ov_JsAPI_BindArgs(count, args, &desc, 1, 0);
    if (quoll_value_is_error(bound)) return bound;
    for (const Pattern &pattern : kPatterns) {
        if (strcmp(pattern.name, name) == 0)
            return quoll_create_boolean(Ov_Vibe_PlayPattern(pattern.number) == kov_ok);
    }
    return Ov_JsAPI_Error_ArgInvalid("Unknown vibration pattern");
}

// Shared by stop() and the module's teardown. An idle motor counts as success, so stop() returns
// true even when nothing was playing.
bool prv_stop_vibe() {
    eOvStatus status = Ov_Vibe_Stop();
    return status == kov_ok || status == kOvVibeNotPlaying;
}

quoll_value_t prv_stop(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                       const uint32_t) {
    return quoll_create_boolean(prv_stop_vibe());
}

} // namespace

void Ov_JsAPI_Haptics_Init() {
    HapticsState *state =
        (HapticsState *)Ov_JsAPI_StateAlloc(kOvJsStateHaptics, sizeof(HapticsState));
    state->module = quoll_create_undefined();
}

// Without state it returns before touching the motor. Otherwise it also ends a pattern that is
// still playing, so that the vibration does not outlast the module.
void Ov_JsAPI_Haptics_Deinit() {
    HapticsState *state = (HapticsState *)Ov_JsAPI_StateGet(kOvJsStateHaptics);
    if (state == nullptr) return;
    quoll_release_value(state->module);
    Ov_JsAPI_StateFree(kOvJsStateHaptics);
    (void)prv_stop_vibe();
}

// The module object is built on the first call and kept in the state; undefined marks it as not
// built yet. Init must have run, because the state is used without a null check. The caller gets
// its own reference and releases it.
quoll_value_t Ov_JsAPI_Haptics_Get() {
    HapticsState *state = (HapticsState *)Ov_JsAPI_StateGet(kOvJsStateHaptics);
    if (quoll_value_is_undefined(state->module)) {
        quoll_value_t vibration = quoll_create_object();
        Ov_JsAPI_DefineFunction(vibration, "start", prv_start);
        Ov_JsAPI_DefineFunction(vibration, "stop", prv_stop);
        state->module = Ov_JsAPI_CreateModuleObject("vibration", vibration);
    }
    return quoll_acquire_value(state->module);
}
