// JavaScript timers of an app: setTimeout, setInterval, clearTimeout and clearInterval over one
// backing operating-system timer that is always armed for the earliest pending timer.
#include "js/runtime/ov_jsapi_timers_private.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "gui/ov_gui_app_common.h"
#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "vos/ov_assert.h"
#include "vos/ov_status.h"
#include "vos/ov_vos_timer.h"

namespace {

// One pending timer, kept as a single block with its extra arguments at the end. It owns a
// reference to the callback and to each argument, taken in prv_schedule and given back in
// prv_free.
struct tOvJsTimer {
    tOvJsTimer *next;
    uint64_t id;
    uint32_t delay;
    // Absolute tick in milliseconds. The 64-bit sum of tick and delay keeps the order of the list
    // right where a 32-bit one would wrap.
    uint64_t due;
    uint8_t repeat;
    quoll_value_t callback;
    uint32_t argument_count;
    quoll_value_t arguments[1]; // argument_count values follow in the same block
};

struct TimerState {
    // Sorted by due, earliest first, so the head alone decides when the backing timer has to fire.
    tOvJsTimer *list;
    // Starts at 1 and goes from 0xffffffff back to 1, so 0 is never issued and can stand for "no
    // timer".
    uint32_t next_id;
    uint32_t backing; // the operating-system timer
};

// The backing timer's id also outside the state: a context whose engine failed is dropped
// without its chains, and its timer must not stay armed or keep its slot.
uint32_t s_backing;

TimerState *prv_state() {
    if (!Ov_JContext_Exists()) return nullptr;
    return (TimerState *)Ov_JsAPI_StateGet(kOvJsStateTimers);
}

// A delay of 4294967295 ms is first armed as 2147483647; the expiry then finds the head not yet
// due and arms the rest through the same limit.
void prv_arm(TimerState *state, uint64_t delay) {
    if (state->backing == 0) return; // a context without an app (the runtime's own tests)
    // The virtual-OS timer counts in 32-bit milliseconds; a longer wait re-arms on expiry.
    uint32_t ms = delay > 0x7fffffffu ? 0x7fffffffu : (uint32_t)delay;
    OV_ASSERT_FATAL(Ov_Vos_TimerEnableRelNow(state->backing, ms) == kov_ok);
}

// Sorted insertion after every entry due at the same time or earlier.
void prv_insert(TimerState *state, tOvJsTimer *timer) {
    // The walk holds the address of the pointer to change, so an empty list and a new head need no
    // special case. With entries due at 100 and 200, a new one due at 100 lands between them.
    tOvJsTimer **link = &state->list;
    while (*link && (*link)->due <= timer->due) link = &(*link)->next;
    timer->next = *link;
    *link = timer;
}

// Takes the entry out without freeing it, because expiry puts a repeating timer back with a new
// due time. False means it was not in the list.
bool prv_unlink(TimerState *state, tOvJsTimer *timer) {
    for (tOvJsTimer **link = &state->list; *link; link = &(*link)->next) {
        if (*link == timer) {
            *link = timer->next;
            timer->next = nullptr;
            return true;
        }
    }
    return false;
}

tOvJsTimer *prv_find(TimerState *state, uint64_t id) {
    for (tOvJsTimer *t = state->list; t; t = t->next)
        if (t->id == id) return t;
    return nullptr;
}

// The timer must be out of the list already, or the list would keep a pointer to the freed block.
void prv_free(tOvJsTimer *timer) {
    quoll_release_value(timer->callback);
    for (uint32_t i = 0; i < timer->argument_count; i++) quoll_release_value(timer->arguments[i]);
    Ov_Tolvaport_Free(timer);
}

// The delay argument as unsigned milliseconds: numbers are truncated (negative gives 0), texts
// are read in C notation and a text with '-' gives 0; anything else is 0.
uint32_t prv_delay(quoll_value_t value) {
    if (quoll_value_is_number(value)) {
        double d = quoll_get_number_value(value);
        // The negated comparison also catches NaN, which a plain d <= 0 would let through to the
        // cast.
        if (!(d > 0)) return 0;
        // Tested before the cast, since converting a double outside the range of uint32_t is
        // undefined. Infinity ends here too.
        if (d >= 4294967295.0) return 0xffffffffu;
        return (uint32_t)d;
    }
    if (quoll_value_is_string(value)) {
        char text[32];
        Ov_JsAPI_ToStringEllipsis(value, text, sizeof text, false);
        if (strchr(text, '-')) return 0;
        errno = 0;
        // Base 0 follows the prefix: "250" gives 250, "0x10" gives 16, "010" gives 8, and "1e3"
        // stops at the letter and gives 1.
        unsigned long long parsed = strtoull(text, nullptr, 0);
        if (errno == ERANGE || parsed > 0xffffffffull) return 0xffffffffu;
        return (uint32_t)parsed;
    }
    return 0;
}

quoll_value_t prv_schedule(const quoll_value_t args[], uint32_t count, uint8_t repeat) {
    if (count == 0) return Ov_JsAPI_Error_NotEnoughArguments();
    if (!quoll_value_is_function(args[0]) && !quoll_value_is_string(args[0]))
        return quoll_create_number(0);
    TimerState *state = prv_state();
    OV_ASSERT_FATAL(state != nullptr);
    uint32_t delay = count > 1 ? prv_delay(args[1]) : 0;
    uint32_t kept = count > 2 ? count - 2 : 0;
    // The struct already has room for one argument, so setTimeout(f, 10, a, b, c) keeps three and
    // adds space for two.
    size_t size = sizeof(tOvJsTimer) + (kept ? kept - 1 : 0) * sizeof(quoll_value_t);
    tOvJsTimer *timer = (tOvJsTimer *)Ov_Tolvaport_Malloc(size);
    if (!timer) return Ov_JsAPI_Error_OutOfMemory("timer");
    memset(timer, 0, size);
    timer->id = state->next_id;
    state->next_id = state->next_id == 0xffffffffu ? 1 : state->next_id + 1;
    timer->delay = delay;
    timer->due = Ov_Tolvaport_GetTickMs() + delay;
    timer->repeat = repeat;
    timer->callback = quoll_acquire_value(args[0]);
    timer->argument_count = kept;
    for (uint32_t i = 0; i < kept; i++) timer->arguments[i] = quoll_acquire_value(args[i + 2]);
    prv_insert(state, timer);
    // Only a new head changes the next expiry. A timer set inside a callback normally queues
    // behind the running one, which is still listed, and the loop in Ov_JsAPI_Timers_OnExpiry arms
    // for it afterwards.
    if (state->list == timer) prv_arm(state, delay);
    return quoll_create_number((double)timer->id);
}

quoll_value_t prv_set_timeout(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                              const uint32_t count) {
    return prv_schedule(args, count, 0);
}

quoll_value_t prv_set_interval(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                               const uint32_t count) {
    return prv_schedule(args, count, 1);
}

quoll_value_t prv_clear(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                        const uint32_t count) {
    TimerState *state = prv_state();
    if (!state || count == 0 || !quoll_value_is_number(args[0])) return quoll_create_undefined();
    double d = quoll_get_number_value(args[0]);
    // Rejects NaN, negative and too large numbers before the cast; a fraction is cut, so 3.7
    // clears timer 3. An unknown id is ignored.
    if (!(d >= 0) || d > 4294967295.0) return quoll_create_undefined();
    tOvJsTimer *timer = prv_find(state, (uint64_t)d);
    // The backing timer stays armed: when it fires for a removed head, expiry re-arms it.
    if (timer && prv_unlink(state, timer)) prv_free(timer);
    return quoll_create_undefined();
}

// Errors are printed and released here, so one failing callback does not keep the other due timers
// from running.
void prv_run(tOvJsTimer *timer) {
    if (quoll_value_is_function(timer->callback)) {
        quoll_value_t undefined = quoll_create_undefined();
        quoll_value_t result = quoll_call_function(timer->callback, undefined, timer->arguments,
                                                   timer->argument_count);
        if (quoll_value_is_error(result)) Ov_JsAPI_PrintUnhandled(result);
        quoll_release_value(result);
        return;
    }
    // A text callback is evaluated as source from its own copy, which is freed as soon as the
    // evaluation returns.
    char *code = Ov_JsAPI_ToAllocatedString(timer->callback);
    if (!code) return;
    quoll_value_t result = quoll_eval((const uint8_t *)code, strlen(code), 0);
    Ov_Tolvaport_Free(code);
    if (quoll_value_is_error(result)) Ov_JsAPI_PrintUnhandled(result);
    quoll_release_value(result);
}

void prv_define(const char *name, quoll_external_handler_t handler) {
    quoll_value_t global = quoll_get_global_object();
    Ov_JsAPI_DefineFunction(global, name, handler);
    quoll_release_value(global);
}

} // namespace

void Ov_JsAPI_Timers_Init() {
    TimerState *state = (TimerState *)Ov_JsAPI_StateAlloc(kOvJsStateTimers, sizeof(TimerState));
    OV_ASSERT_FATAL(state != nullptr);
    state->list = nullptr;
    state->next_id = 1;
    prv_define("setTimeout", prv_set_timeout);
    prv_define("setInterval", prv_set_interval);
    prv_define("clearTimeout", prv_clear);
    prv_define("clearInterval", prv_clear);
    // Stays 0 without an app; timers can then still be set and cleared, but prv_arm does nothing.
    state->backing = 0;
    AppCommon *app = Ov_Tolvaport_GetApp();
    if (app)
        OV_ASSERT_FATAL(
            Ov_Vos_TimerCreate(&state->backing, (int32_t)app->queue, kov_msg_js_timer) == kov_ok);
    s_backing = state->backing;
}

void Ov_JsAPI_Timers_Deinit() {
    TimerState *state = prv_state();
    if (!state) return;
    if (state->backing) {
        (void)Ov_Vos_TimerDisable(state->backing);
        OV_ASSERT_FATAL(Ov_Vos_TimerDelete(state->backing) == kov_ok);
    }
    s_backing = 0;
    // The head moves on before its block is freed, because the link to the next entry lives in
    // that block.
    while (state->list) {
        tOvJsTimer *timer = state->list;
        state->list = timer->next;
        prv_free(timer);
    }
    Ov_JsAPI_StateFree(kOvJsStateTimers);
}

void Ov_JsAPI_Timers_OnExpiry() {
    TimerState *state = prv_state();
    if (!state) return;
    // Read once per pass: the first entry due after this tick ends the pass, however long the
    // callbacks took.
    uint64_t now = Ov_Tolvaport_GetTickMs();
    while (state->list) {
        tOvJsTimer *head = state->list;
        if (now < head->due) {
            prv_arm(state, head->due - now);
            return;
        }
        // Copied before the callback runs, because clearing the timer from inside it frees the
        // block head points to.
        uint64_t id = head->id;
        prv_run(head);
        // The callback may have cleared this timer (or any other): look it up again.
        tOvJsTimer *timer = prv_find(state, id);
        if (!timer) continue;
        prv_unlink(state, timer);
        if (timer->repeat) {
            // Counted from the callback's return, not from the old due time: a 100 ms interval
            // whose callback ends at tick 1030 is next due at 1130.
            timer->due = Ov_Tolvaport_GetTickMs() + timer->delay;
            prv_insert(state, timer);
        } else {
            prv_free(timer);
        }
    }
}

// Works from s_backing alone and zeroes it, so a second call, or one after a normal teardown, does
// nothing.
void Ov_JsAPI_Timers_Abandon() {
    if (s_backing == 0) return;
    (void)Ov_Vos_TimerDisable(s_backing);
    (void)Ov_Vos_TimerDelete(s_backing);
    s_backing = 0;
}
