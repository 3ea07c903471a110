// Promise objects: states, resolving functions, capabilities, then and the reaction and
// thenable jobs.
#pragma once

#include "js/engine/ecma_globals.h"

// Promise states, kept in the class object's extra_info.
enum : uint16_t {
    ECMA_PROMISE_PENDING = 0,
    ECMA_PROMISE_FULFILLED = 1,
    ECMA_PROMISE_REJECTED = 2,
};

// How ecma_op_create_promise_object treats its executor argument.
enum : uint32_t {
    ECMA_PROMISE_EXECUTOR_FUNCTION = 0,
    ECMA_PROMISE_EXECUTOR_CAPABILITY = 1,
    ECMA_PROMISE_EXECUTOR_NONE = 2,
};

// Hidden property names (internal magic ids that no text can equal and that are never listed).
// Each object kind uses only some of them, so one id serves several kinds.
enum ecma_promise_hidden_name_t : uint16_t {
    // promise: its own resolving functions; capability: [[Resolve]] and [[Reject]]
    ECMA_PROMISE_HIDDEN_RESOLVE = LIT_INTERNAL_MAGIC_STRING_PROMISE_RESOLVE,
    ECMA_PROMISE_HIDDEN_REJECT = LIT_INTERNAL_MAGIC_STRING_PROMISE_REJECT,
    ECMA_PROMISE_HIDDEN_RESULT = 258, // promise: result; reaction job: argument; all element: index
    ECMA_PROMISE_HIDDEN_FULFIL =
        259, // promise: fulfil reactions; thenable job: thenable; all element: values
    ECMA_PROMISE_HIDDEN_REJECTS =
        261, // promise: reject reactions; thenable job: then; all element: counter
    ECMA_PROMISE_HIDDEN_PROMISE =
        262, // resolving function, capability and thenable job: the promise
    ECMA_PROMISE_HIDDEN_ALREADY =
        263, // resolving function: shared Boolean record; all element: called
    ECMA_PROMISE_HIDDEN_CAPABILITY =
        264, // reaction, all element and capability holder: the capability
    ECMA_PROMISE_HIDDEN_HANDLER =
        265, // reaction: callable, true (identity) or false (thrower); job: reaction
};

// Writes a hidden property (the value is copied, objects without a reference).
void ecma_promise_set_hidden(ecma_object_t *obj, uint16_t id, ecma_value_t value);
// A hidden property's value, not copied; undefined when absent.
ecma_value_t ecma_promise_get_hidden(ecma_object_t *obj, uint16_t id);

struct ecma_promise_resolving_functions_t {
    ecma_value_t resolve;
    ecma_value_t reject;
};

bool ecma_is_promise(ecma_object_t *obj);
uint16_t ecma_promise_get_state(ecma_object_t *promise_p);
// The result (a new reference): undefined while pending.
ecma_value_t ecma_promise_get_result(ecma_object_t *promise_p);

// A new pending promise; a function executor is called with (resolve, reject), a capability
// holder gets the resolving functions. An executor error rejects the promise.
ecma_value_t ecma_op_create_promise_object(ecma_value_t executor, uint32_t kind);
// A fresh pair of resolving functions for the promise (two new references), released with
// ecma_promise_free_resolving_functions.
ecma_promise_resolving_functions_t
ecma_promise_create_resolving_functions(ecma_object_t *promise_p);
void ecma_promise_free_resolving_functions(ecma_promise_resolving_functions_t *funcs_p);
// A capability object (hidden promise, resolve and reject) over a new promise, or an error.
ecma_value_t ecma_promise_new_capability(void);
// The capability's promise (not referenced).
ecma_value_t ecma_promise_capability_promise(ecma_object_t *capability_p);
// The capability's resolve (or reject) function (not referenced).
ecma_value_t ecma_promise_capability_function(ecma_object_t *capability_p, bool reject);
// Calls the capability's resolve (or reject) function with the value; the call's result.
ecma_value_t ecma_promise_capability_settle(ecma_object_t *capability_p, ecma_value_t value,
                                            bool reject);
// Promise.prototype.then: the derived promise, or an error.
ecma_value_t ecma_promise_then(ecma_value_t promise, ecma_value_t on_fulfilled,
                               ecma_value_t on_rejected);
void ecma_fulfill_promise(ecma_value_t promise, ecma_value_t value);
void ecma_reject_promise(ecma_value_t promise, ecma_value_t reason);
// Takes the pending exception's value (a new reference) and clears it.
ecma_value_t ecma_promise_take_pending_error(void);
