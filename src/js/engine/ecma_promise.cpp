// Promise objects: states, resolving functions, capabilities, then and the reaction and
// thenable jobs.
//
// Everything a promise, a resolving function, a capability, a reaction or a job holds lives in
// hidden properties (internal names that no text can equal and that are never listed), so the
// collector marks it like any other property.
#include "js/engine/ecma_promise.h"

#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_builtin_helpers.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_jobqueue.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_conversion.h"
#include "js/engine/ecma_op_function.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"
#include "js/engine/ecma_value.h"
#include "js/engine/lit_magic.h"

namespace {

// The hidden slot does not keep an object alive by reference count. The object lives as long as
// the collector can reach it through obj, so a caller can release its own reference once the value
// is stored here.
void prv_set(ecma_object_t *obj, uint16_t id, ecma_value_t value) {
    ecma_promise_set_hidden(obj, id, value);
}

// The result is borrowed from the slot. It must not be freed, and it must be copied before it
// outlives obj or the next write to that slot.
ecma_value_t prv_get(ecma_object_t *obj, uint16_t id) {
    return ecma_promise_get_hidden(obj, id);
}

// The slot must already hold an object. There is no check, so an absent property would turn
// undefined into a bad pointer.
ecma_object_t *prv_get_object(ecma_object_t *obj, uint16_t id) {
    return ecma_get_object_from_value(prv_get(obj, id));
}

ecma_object_t *prv_new_plain_object(void) {
    return ecma_op_create_object_object_noarg();
}

// Whether the pending error is an exception (an abort must travel on untouched).
bool prv_pending_is_exception(void) {
    // Each caller asks this before taking the pending error. Turning an abort into a rejection
    // would let script carry on after it.
    return (QUOLL_CONTEXT(status_flags) & ECMA_STATUS_EXCEPTION) != 0;
}

// func must be known to be callable, since it is turned into an object pointer without a test. The
// result belongs to the caller and may be an error value.
ecma_value_t prv_call(ecma_value_t func, ecma_value_t this_arg, const ecma_value_t *args,
                      uint32_t count) {
    return ecma_op_function_call(ecma_get_object_from_value(func), this_arg, args, count);
}

// Writes at the current length, so reactions keep the order in which then was called. The results
// of both steps are dropped, so a failure here is not reported.
void prv_append(ecma_object_t *array_p, ecma_value_t value) {
    uint32_t length = 0;
    ecma_free_value(ecma_builtin_helper_get_length(array_p, &length));
    ecma_free_value(ecma_builtin_helper_define_index(array_p, length, value));
}

// Declared early because the two enqueue helpers below name the jobs as callbacks, while the jobs
// themselves need functions defined further down.
ecma_value_t prv_reaction_job(ecma_value_t argument);
ecma_value_t prv_thenable_job(ecma_value_t argument);

// Packs the reaction and its argument into one object, because a job receives a single value. The
// reference to data_p is not released here: it passes to the job, which drops it on every path
// out.
void prv_enqueue_reaction_job(ecma_value_t reaction, ecma_value_t argument) {
    ecma_object_t *data_p = prv_new_plain_object();
    prv_set(data_p, ECMA_PROMISE_HIDDEN_HANDLER, reaction);
    prv_set(data_p, ECMA_PROMISE_HIDDEN_RESULT, argument);
    ecma_enqueue_job(prv_reaction_job, ecma_make_object_value(data_p));
}

// The call to then is put off to a job, so code in the thenable does not run inside the resolve
// call that met it. As with reactions, the job takes over the reference to data_p.
void prv_enqueue_thenable_job(ecma_value_t promise, ecma_value_t thenable, ecma_value_t then) {
    ecma_object_t *data_p = prv_new_plain_object();
    prv_set(data_p, ECMA_PROMISE_HIDDEN_PROMISE, promise);
    prv_set(data_p, ECMA_PROMISE_HIDDEN_FULFIL, thenable);
    prv_set(data_p, ECMA_PROMISE_HIDDEN_REJECTS, then);
    ecma_enqueue_job(prv_thenable_job, ecma_make_object_value(data_p));
}

// Moves a pending promise to its final state and queues one job for each waiting reaction. It does
// not check that the promise is still pending: the handlers ensure that through the shared record.
// With two then calls waiting, a rejection queues reject reactions 0 and 1 in that order and drops
// both fulfil reactions. The value is not consumed, so the caller still frees its own reference.
void prv_settle(ecma_value_t promise, ecma_value_t value, uint16_t state) {
    ecma_object_t *obj = ecma_get_object_from_value(promise);
    ((ecma_class_object_t *)obj)->extra_info = state;
    prv_set(obj, ECMA_PROMISE_HIDDEN_RESULT, value);
    ecma_value_t reactions =
        prv_get(obj, state == ECMA_PROMISE_FULFILLED ? ECMA_PROMISE_HIDDEN_FULFIL
                                                     : ECMA_PROMISE_HIDDEN_REJECTS);
    // The slot holds an array while the promise is pending and undefined once it is settled, so a
    // repeated settle would queue nothing.
    if (ecma_is_value_object(reactions)) {
        ecma_object_t *array_p = ecma_get_object_from_value(reactions);
        uint32_t length = 0;
        ecma_free_value(ecma_builtin_helper_get_length(array_p, &length));
        for (uint32_t i = 0; i < length; i++) {
            ecma_value_t reaction = ecma_builtin_helper_get_index(array_p, i);
            if (ecma_is_value_object(reaction)) prv_enqueue_reaction_job(reaction, value);
            // Releases only the reference from the array read. The job data already reaches the
            // reaction through its hidden property.
            ecma_free_value(reaction);
        }
    }
    // A settled promise takes no more reactions: then enqueues a job straight away.
    prv_set(obj, ECMA_PROMISE_HIDDEN_FULFIL, ECMA_VALUE_UNDEFINED);
    // The list for the other outcome goes too. Its reactions can no longer run, and keeping them
    // would hold their handlers and capabilities in memory.
    prv_set(obj, ECMA_PROMISE_HIDDEN_REJECTS, ECMA_VALUE_UNDEFINED);
}

// Tests and sets the shared already-resolved record; true when it was already set.
bool prv_already_resolved(ecma_object_t *func_p) {
    // Both functions of a pair point to the same Boolean object, so whichever is called first
    // wins. After resolve(1), a call to reject(2) finds the record true and returns undefined, and
    // the promise keeps 1.
    ecma_class_object_t *record =
        (ecma_class_object_t *)prv_get_object(func_p, ECMA_PROMISE_HIDDEN_ALREADY);
    if (ecma_is_value_true(record->value)) return true;
    // Set before the caller does anything else, so that a then getter which calls resolve or
    // reject again while the resolution is being examined has no effect.
    record->value = ECMA_VALUE_TRUE;
    return false;
}

// Ends in one of three ways: the promise is fulfilled, it is rejected, or it stays pending with a
// thenable job queued. Problems with the resolution become rejections, and only an abort is
// returned as an error.
ecma_value_t prv_resolve_handler(const ecma_value_t function_obj, const ecma_value_t this_val,
                                 const ecma_value_t args_p[], const uint32_t args_count) {
    (void)this_val;
    ecma_object_t *func_p = ecma_get_object_from_value(function_obj);
    if (prv_already_resolved(func_p)) return ECMA_VALUE_UNDEFINED;
    ecma_value_t promise = prv_get(func_p, ECMA_PROMISE_HIDDEN_PROMISE);
    ecma_value_t resolution = args_count > 0 ? args_p[0] : (ecma_value_t)ECMA_VALUE_UNDEFINED;
    // Primitives, including strings, are taken as the final value without looking for a then
    // property.
    if (!ecma_is_value_object(resolution)) {
        ecma_fulfill_promise(promise, resolution);
        return ECMA_VALUE_UNDEFINED;
    }
    // A promise resolved with itself would wait for itself forever, so it is rejected with a
    // TypeError. The error object is built directly and not raised, which leaves no pending
    // exception behind.
    if (resolution == promise) {
        ecma_object_t *error_p = ecma_new_standard_error(QUOLL_ERROR_TYPE);
        ecma_reject_promise(promise, ecma_make_object_value(error_p));
        ecma_deref_object(error_p);
        return ECMA_VALUE_UNDEFINED;
    }
    // then is read once, and the value found is what the job later calls. A second read could run
    // a getter twice or give a different function.
    ecma_value_t then = ecma_op_object_get_by_magic_id(ecma_get_object_from_value(resolution),
                                                       LIT_MAGIC_STRING_then);
    if (ecma_is_value_error(then)) {
        // An abort goes straight back to the caller and the promise stays pending.
        if (!prv_pending_is_exception()) return then;
        ecma_value_t reason = ecma_promise_take_pending_error();
        ecma_reject_promise(promise, reason);
        ecma_free_value(reason);
        return ECMA_VALUE_UNDEFINED;
    }
    // With a callable then, the promise stays pending until the job has run and the thenable
    // answers. An object whose then is missing or not callable is itself the fulfilment value.
    if (ecma_op_is_callable(then))
        prv_enqueue_thenable_job(promise, resolution, then);
    else
        ecma_fulfill_promise(promise, resolution);
    // The job data reaches the function through its hidden slot, so the reference from the
    // property read can go.
    ecma_free_value(then);
    return ECMA_VALUE_UNDEFINED;
}

// The reason is used exactly as given. Unlike resolve, a promise or thenable passed here is not
// waited for but becomes the rejection reason itself.
ecma_value_t prv_reject_handler(const ecma_value_t function_obj, const ecma_value_t this_val,
                                const ecma_value_t args_p[], const uint32_t args_count) {
    (void)this_val;
    ecma_object_t *func_p = ecma_get_object_from_value(function_obj);
    if (prv_already_resolved(func_p)) return ECMA_VALUE_UNDEFINED;
    ecma_reject_promise(prv_get(func_p, ECMA_PROMISE_HIDDEN_PROMISE),
                        args_count > 0 ? args_p[0] : (ecma_value_t)ECMA_VALUE_UNDEFINED);
    return ECMA_VALUE_UNDEFINED;
}

// Runs one then handler and settles the derived promise with its outcome. If the promise was
// fulfilled with 5 and the handler returns 6, the capability's resolve function is called with 6.
// If the handler returns a thenable, that same resolve function adopts it. Everything read from
// data_p is borrowed, so data_p is released last.
ecma_value_t prv_reaction_job(ecma_value_t argument) {
    ecma_object_t *data_p = ecma_get_object_from_value(argument);
    ecma_object_t *reaction_p = prv_get_object(data_p, ECMA_PROMISE_HIDDEN_HANDLER);
    ecma_value_t value = prv_get(data_p, ECMA_PROMISE_HIDDEN_RESULT);
    ecma_object_t *capability_p = prv_get_object(reaction_p, ECMA_PROMISE_HIDDEN_CAPABILITY);
    ecma_value_t handler = prv_get(reaction_p, ECMA_PROMISE_HIDDEN_HANDLER);
    ecma_value_t result;
    bool reject = false;
    // A Boolean stands for a handler that was not callable, and passes the outcome on unchanged.
    // If a promise rejected with 7 has no reject handler, the stored false makes this job reject
    // the derived promise with 7.
    if (ecma_is_value_boolean(handler)) {
        result = ecma_copy_value(value);
        reject = ecma_is_value_false(handler);
    } else {
        result = prv_call(handler, ECMA_VALUE_UNDEFINED, &value, 1);
        if (ecma_is_value_error(result)) {
            // On an abort the derived promise is left pending and the error goes to whoever runs
            // the job.
            if (!prv_pending_is_exception()) {
                ecma_deref_object(data_p);
                return result;
            }
            // The thrown value is now an ordinary owned value, freed below like a handler's normal
            // result.
            result = ecma_promise_take_pending_error();
            reject = true;
        }
    }
    // The settling call can itself return an error, for instance an abort inside a then getter, so
    // its result becomes the job's result.
    ecma_value_t settled = ecma_promise_capability_settle(capability_p, result, reject);
    ecma_free_value(result);
    ecma_deref_object(data_p);
    return settled;
}

// Calls the thenable's then with a new pair of resolving functions. The pair that received the
// thenable is already marked as used, so calls through it would be ignored and the promise would
// never settle.
ecma_value_t prv_thenable_job(ecma_value_t argument) {
    ecma_object_t *data_p = ecma_get_object_from_value(argument);
    ecma_value_t promise = prv_get(data_p, ECMA_PROMISE_HIDDEN_PROMISE);
    ecma_object_t *promise_p = ecma_get_object_from_value(promise);
    ecma_promise_resolving_functions_t funcs = ecma_promise_create_resolving_functions(promise_p);
    // The promise's own slots now name the pair that can still settle it, in place of the used
    // one.
    prv_set(promise_p, ECMA_PROMISE_HIDDEN_RESOLVE, funcs.resolve);
    prv_set(promise_p, ECMA_PROMISE_HIDDEN_REJECT, funcs.reject);
    ecma_value_t call_args[2] = {funcs.resolve, funcs.reject};
    // The thenable is passed as this. Function and receiver are borrowed from data_p, which
    // therefore has to outlive the call.
    ecma_value_t result = prv_call(prv_get(data_p, ECMA_PROMISE_HIDDEN_REJECTS),
                                   prv_get(data_p, ECMA_PROMISE_HIDDEN_FULFIL), call_args, 2);
    // The rejection goes through funcs.reject, not straight to ecma_reject_promise, so the shared
    // record still decides. If then calls resolve(1) and afterwards throws, the throw is ignored
    // and the promise is fulfilled with 1. An abort stays in result and is returned.
    if (ecma_is_value_error(result) && prv_pending_is_exception()) {
        ecma_value_t reason = ecma_promise_take_pending_error();
        result = prv_call(funcs.reject, ECMA_VALUE_UNDEFINED, &reason, 1);
        ecma_free_value(reason);
    }
    ecma_promise_free_resolving_functions(&funcs);
    ecma_deref_object(data_p);
    return result;
}

} // namespace

void ecma_promise_set_hidden(ecma_object_t *obj, uint16_t id, ecma_value_t value) {
    ecma_string_t *name_p = ecma_get_magic_string((lit_magic_string_id_t)id);
    // The slot is created on the first write and reused afterwards, so an id appears at most once
    // on an object.
    ecma_property_t *prop_p = ecma_find_named_property(obj, name_p);
    ecma_value_t *slot_p = prop_p != nullptr
                               ? ecma_property_value_ptr(prop_p)
                               : ecma_create_named_data_property(
                                     obj, name_p, ECMA_PROPERTY_CONFIGURABLE_WRITABLE, nullptr);
    ecma_named_data_property_assign_value(obj, slot_p, value);
}

ecma_value_t ecma_promise_get_hidden(ecma_object_t *obj, uint16_t id) {
    // An absent property reads as undefined. The capability code relies on this: a new capability
    // has no resolve or reject slot and so passes the check for unset functions.
    ecma_value_t *slot_p =
        ecma_get_named_data_property(obj, ecma_get_magic_string((lit_magic_string_id_t)id));
    return slot_p == nullptr ? (ecma_value_t)ECMA_VALUE_UNDEFINED : *slot_p;
}

// Call this only when the pending error is known to be an exception. The value is moved out, not
// copied, so the caller must free it. Resetting error_value keeps the context from owning it as
// well, and clearing the flag lets script run on normally.
ecma_value_t ecma_promise_take_pending_error(void) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    ecma_value_t value = ctx->error_value;
    ctx->error_value = ECMA_VALUE_UNDEFINED;
    ctx->status_flags &= ~ECMA_STATUS_EXCEPTION;
    return value;
}

bool ecma_is_promise(ecma_object_t *obj) {
    return ecma_object_class_is(obj, LIT_MAGIC_STRING_Promise);
}

// The cast is unchecked, so the object must be known to be a promise, as ecma_promise_then makes
// sure with ecma_is_promise.
uint16_t ecma_promise_get_state(ecma_object_t *promise_p) {
    return ((ecma_class_object_t *)promise_p)->extra_info;
}

ecma_value_t ecma_promise_get_result(ecma_object_t *promise_p) {
    return ecma_copy_value(prv_get(promise_p, ECMA_PROMISE_HIDDEN_RESULT));
}

ecma_promise_resolving_functions_t
ecma_promise_create_resolving_functions(ecma_object_t *promise_p) {
    // One record, starting as false, serves both functions. Separate records would let a promise
    // be resolved and then rejected.
    ecma_object_t *record_p = ecma_op_create_boolean_object(ECMA_VALUE_FALSE);
    ecma_object_t *resolve_p = ecma_op_create_external_function_object(prv_resolve_handler);
    ecma_object_t *reject_p = ecma_op_create_external_function_object(prv_reject_handler);
    ecma_value_t promise = ecma_make_object_value(promise_p);
    ecma_value_t record = ecma_make_object_value(record_p);
    prv_set(resolve_p, ECMA_PROMISE_HIDDEN_PROMISE, promise);
    prv_set(resolve_p, ECMA_PROMISE_HIDDEN_ALREADY, record);
    prv_set(reject_p, ECMA_PROMISE_HIDDEN_PROMISE, promise);
    prv_set(reject_p, ECMA_PROMISE_HIDDEN_ALREADY, record);
    // Both functions reach the record through their hidden slots, so the local reference is no
    // longer needed.
    ecma_deref_object(record_p);
    return {ecma_make_object_value(resolve_p), ecma_make_object_value(reject_p)};
}

void ecma_promise_free_resolving_functions(ecma_promise_resolving_functions_t *funcs_p) {
    ecma_free_value(funcs_p->resolve);
    ecma_free_value(funcs_p->reject);
}

// The executor is read according to kind: a function that must already be known callable, a holder
// object whose hidden slot names a capability, or, for any other kind, nothing at all. On success
// the caller owns the returned promise, even when the executor threw and the promise is already
// rejected.
ecma_value_t ecma_op_create_promise_object(ecma_value_t executor, uint32_t kind) {
    ecma_object_t *proto_p = ecma_builtin_get(ECMA_BUILTIN_ID_PROMISE_PROTOTYPE);
    ecma_object_t *obj =
        ecma_create_object(proto_p, sizeof(ecma_class_object_t), ECMA_OBJECT_TYPE_CLASS);
    ecma_deref_object(proto_p);
    ecma_class_object_t *cls = (ecma_class_object_t *)obj;
    cls->class_id = LIT_MAGIC_STRING_Promise;
    cls->extra_info = ECMA_PROMISE_PENDING;
    cls->value = ECMA_VALUE_UNDEFINED;
    // The two arrays are filled side by side: each then call on a pending promise adds one
    // reaction to both.
    const uint16_t collections[2] = {ECMA_PROMISE_HIDDEN_FULFIL, ECMA_PROMISE_HIDDEN_REJECTS};
    for (uint16_t id : collections) {
        ecma_value_t array = ecma_builtin_helper_new_array();
        prv_set(obj, id, array);
        ecma_free_value(array);
    }
    ecma_promise_resolving_functions_t funcs = ecma_promise_create_resolving_functions(obj);
    // Promise and functions now point at each other. Reference counts could not free such a cycle,
    // but hidden slots hold no references, so the collector can.
    prv_set(obj, ECMA_PROMISE_HIDDEN_RESOLVE, funcs.resolve);
    prv_set(obj, ECMA_PROMISE_HIDDEN_REJECT, funcs.reject);

    // Not an error value, so a kind that calls nothing passes the error check below.
    ecma_value_t status = ECMA_VALUE_EMPTY;
    if (kind == ECMA_PROMISE_EXECUTOR_FUNCTION) {
        ecma_value_t call_args[2] = {funcs.resolve, funcs.reject};
        status = prv_call(executor, ECMA_VALUE_UNDEFINED, call_args, 2);
    } else if (kind == ECMA_PROMISE_EXECUTOR_CAPABILITY) {
        ecma_object_t *capability_p =
            prv_get_object(ecma_get_object_from_value(executor), ECMA_PROMISE_HIDDEN_CAPABILITY);
        // A capability accepts its functions only once. If either slot is already filled, an error
        // is raised and neither is overwritten.
        if (!ecma_is_value_undefined(prv_get(capability_p, ECMA_PROMISE_HIDDEN_RESOLVE))) {
            status = ecma_raise_type_error("'resolve' function should be undefined.");
        } else if (!ecma_is_value_undefined(prv_get(capability_p, ECMA_PROMISE_HIDDEN_REJECT))) {
            status = ecma_raise_type_error("'reject' function should be undefined.");
        } else {
            // The capability gets the same pair as the promise, so settling the capability settles
            // this promise.
            prv_set(capability_p, ECMA_PROMISE_HIDDEN_RESOLVE, funcs.resolve);
            prv_set(capability_p, ECMA_PROMISE_HIDDEN_REJECT, funcs.reject);
        }
    }
    if (ecma_is_value_error(status)) {
        if (prv_pending_is_exception()) {
            ecma_value_t reason = ecma_promise_take_pending_error();
            // The thrown value is passed to the reject function, which ignores it if the executor
            // had already resolved the promise. The call's result replaces the error, so the
            // exception does not reach the caller.
            status = prv_call(funcs.reject, ECMA_VALUE_UNDEFINED, &reason, 1);
            ecma_free_value(reason);
        }
        // Still an error here means an abort, or a failure of the reject call. The promise is then
        // given up and its references are released.
        if (ecma_is_value_error(status)) {
            ecma_promise_free_resolving_functions(&funcs);
            ecma_deref_object(obj);
            return status;
        }
    }
    ecma_free_value(status);
    // The promise still reaches the pair through its own hidden slots.
    ecma_promise_free_resolving_functions(&funcs);
    return ecma_make_object_value(obj);
}

// The capability is wrapped in a holder because the promise constructor looks for it in a hidden
// slot of its executor argument. The constructor fills in the two functions, and the promise is
// added afterwards.
ecma_value_t ecma_promise_new_capability(void) {
    ecma_object_t *capability_p = prv_new_plain_object();
    ecma_object_t *holder_p = prv_new_plain_object();
    prv_set(holder_p, ECMA_PROMISE_HIDDEN_CAPABILITY, ecma_make_object_value(capability_p));
    ecma_value_t promise = ecma_op_create_promise_object(ecma_make_object_value(holder_p),
                                                         ECMA_PROMISE_EXECUTOR_CAPABILITY);
    ecma_deref_object(holder_p);
    if (ecma_is_value_error(promise)) {
        ecma_deref_object(capability_p);
        return promise;
    }
    prv_set(capability_p, ECMA_PROMISE_HIDDEN_PROMISE, promise);
    ecma_free_value(promise);
    // An exception during construction yields a rejected promise, not an error value, so the test
    // above does not notice it. These two checks catch a capability that was left without its
    // functions.
    if (!ecma_op_is_callable(prv_get(capability_p, ECMA_PROMISE_HIDDEN_RESOLVE))) {
        ecma_deref_object(capability_p);
        return ecma_raise_type_error("'resolve' parameter must be callable.");
    }
    if (!ecma_op_is_callable(prv_get(capability_p, ECMA_PROMISE_HIDDEN_REJECT))) {
        ecma_deref_object(capability_p);
        return ecma_raise_type_error("'reject' parameter must be callable.");
    }
    return ecma_make_object_value(capability_p);
}

ecma_value_t ecma_promise_capability_promise(ecma_object_t *capability_p) {
    return prv_get(capability_p, ECMA_PROMISE_HIDDEN_PROMISE);
}

ecma_value_t ecma_promise_capability_function(ecma_object_t *capability_p, bool reject) {
    return prv_get(capability_p, reject ? ECMA_PROMISE_HIDDEN_REJECT : ECMA_PROMISE_HIDDEN_RESOLVE);
}

// Because this goes through the resolving functions, a second settle of the same capability has no
// effect, and a thenable passed to resolve is adopted.
ecma_value_t ecma_promise_capability_settle(ecma_object_t *capability_p, ecma_value_t value,
                                            bool reject) {
    return prv_call(
        prv_get(capability_p, reject ? ECMA_PROMISE_HIDDEN_REJECT : ECMA_PROMISE_HIDDEN_RESOLVE),
        ECMA_VALUE_UNDEFINED, &value, 1);
}

// Registers the handlers and returns a new promise that follows their outcome. Handlers are not
// called from here: even on a settled promise they run later, from a queued job.
ecma_value_t ecma_promise_then(ecma_value_t promise, ecma_value_t on_fulfilled,
                               ecma_value_t on_rejected) {
    if (!ecma_is_value_object(promise)) return ecma_raise_type_error("'this' is not an object.");
    ecma_object_t *obj = ecma_get_object_from_value(promise);
    if (!ecma_is_promise(obj)) return ecma_raise_type_error("'this' is not a Promise.");
    ecma_value_t capability = ecma_promise_new_capability();
    if (ecma_is_value_error(capability)) return capability;
    ecma_object_t *reactions[2];
    // A handler that is not callable is replaced by a Boolean for the reaction job. then(5, f)
    // stores true and f, so a fulfilment passes through and a rejection calls f.
    ecma_value_t handlers[2] = {
        ecma_op_is_callable(on_fulfilled) ? on_fulfilled : (ecma_value_t)ECMA_VALUE_TRUE,
        ecma_op_is_callable(on_rejected) ? on_rejected : (ecma_value_t)ECMA_VALUE_FALSE,
    };
    // Both reactions share one capability. That works because the promise settles one way only, so
    // at most one of them runs.
    for (uint32_t i = 0; i < 2; i++) {
        reactions[i] = prv_new_plain_object();
        prv_set(reactions[i], ECMA_PROMISE_HIDDEN_CAPABILITY, capability);
        prv_set(reactions[i], ECMA_PROMISE_HIDDEN_HANDLER, handlers[i]);
    }
    switch (ecma_promise_get_state(obj)) {
    // The outcome is not known yet, so both reactions wait. prv_settle later queues one and drops
    // the other.
    case ECMA_PROMISE_PENDING:
        prv_append(prv_get_object(obj, ECMA_PROMISE_HIDDEN_FULFIL),
                   ecma_make_object_value(reactions[0]));
        prv_append(prv_get_object(obj, ECMA_PROMISE_HIDDEN_REJECTS),
                   ecma_make_object_value(reactions[1]));
        break;
    case ECMA_PROMISE_FULFILLED:
        prv_enqueue_reaction_job(ecma_make_object_value(reactions[0]),
                                 prv_get(obj, ECMA_PROMISE_HIDDEN_RESULT));
        break;
    // Rejected is the only state left.
    default:
        prv_enqueue_reaction_job(ecma_make_object_value(reactions[1]),
                                 prv_get(obj, ECMA_PROMISE_HIDDEN_RESULT));
        break;
    }
    // The reaction in use is reachable from a list or from job data. On a settled promise the
    // other one is reachable from nowhere and can be collected.
    ecma_deref_object(reactions[0]);
    ecma_deref_object(reactions[1]);
    ecma_object_t *capability_p = ecma_get_object_from_value(capability);
    // The promise is borrowed from the capability, so it is copied before the capability is
    // released.
    ecma_value_t result = ecma_copy_value(ecma_promise_capability_promise(capability_p));
    ecma_deref_object(capability_p);
    return result;
}

// Stores the value as it is, without looking for a then property, and bypasses the
// already-resolved record. The caller must know that the promise is still pending.
void ecma_fulfill_promise(ecma_value_t promise, ecma_value_t value) {
    prv_settle(promise, value, ECMA_PROMISE_FULFILLED);
}

// Bypasses the record in the same way, so it is also for pending promises only.
void ecma_reject_promise(ecma_value_t promise, ecma_value_t reason) {
    prv_settle(promise, reason, ECMA_PROMISE_REJECTED);
}
