// The Promise constructor, its static routines resolve, reject, race and all, the element
// function of all, and the routines of Promise.prototype.
#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_builtin_helpers.h"
#include "js/engine/ecma_builtin_tables.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_conversion.h"
#include "js/engine/ecma_op_function.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_promise.h"
#include "js/engine/ecma_string.h"
#include "js/engine/lit_magic.h"

namespace {

// Routine ids that ecma_builtin_promise_dispatch switches on, counting up from 60. PROMISE_ALL has
// no case of its own there and runs as the default, so a routine added here without a case would
// behave as all.
enum : uint16_t {
    PROMISE_REJECT = 60,
    PROMISE_RESOLVE,
    PROMISE_RACE,
    PROMISE_ALL,
};

// The prototype dispatcher compares with PROMISE_PROTOTYPE_CATCH alone and takes whatever else
// arrives as then.
enum : uint16_t {
    PROMISE_PROTOTYPE_THEN = 60,
    PROMISE_PROTOTYPE_CATCH,
};

// Hidden names of an element function of all.
enum : uint16_t {
    // The values reuse ids of the promise's hidden names, which lets prv_set and prv_get work on
    // element functions too. They sit on the function object and not on a promise, so they can't
    // clash with a promise's entries, but the five must stay distinct from one another.
    PRV_ELEMENT_INDEX = ECMA_PROMISE_HIDDEN_RESULT,
    PRV_ELEMENT_VALUES = ECMA_PROMISE_HIDDEN_FULFIL,
    PRV_ELEMENT_COUNTER = ECMA_PROMISE_HIDDEN_REJECTS,
    PRV_ELEMENT_CALLED = ECMA_PROMISE_HIDDEN_ALREADY,
    PRV_ELEMENT_CAPABILITY = ECMA_PROMISE_HIDDEN_CAPABILITY,
};

// The caller keeps its own reference to value: the loop of all frees the index number right after
// storing it.
void prv_set(ecma_object_t *obj, uint16_t id, ecma_value_t value) {
    ecma_promise_set_hidden(obj, id, value);
}

// The result is treated as borrowed: prv_all_element uses what it reads through here without
// freeing it.
ecma_value_t prv_get(ecma_object_t *obj, uint16_t id) {
    return ecma_promise_get_hidden(obj, id);
}

// The counter of an all call: a Number wrapper changed in place. Returns the new count.
double prv_counter_add(ecma_object_t *counter_p, double delta) {
    // The old number is read before it is freed, and the new one goes into the same slot. Holders
    // of the wrapper therefore share one count, which is why a wrapper object is passed around and
    // not a plain number.
    ecma_class_object_t *cls = (ecma_class_object_t *)counter_p;
    double count = ecma_get_number_from_value(cls->value) + delta;
    ecma_free_value(cls->value);
    cls->value = ecma_make_number_value(count);
    return count;
}

// An object other than the built-in constructor is refused too, so the static routines can't be
// run on a different receiver. Success is the empty value, which the caller needs only to tell
// from an error.
ecma_value_t prv_check_this(ecma_value_t this_arg) {
    if (!ecma_is_value_object(this_arg)) return ecma_raise_type_error("'this' is not an object.");
    if (!ecma_builtin_is(ecma_get_object_from_value(this_arg), ECMA_BUILTIN_ID_PROMISE))
        return ecma_raise_type_error("'this' is not the Promise constructor.");
    return ECMA_VALUE_EMPTY;
}

// The resolve and reject steps, after the checks.
ecma_value_t prv_resolve_or_reject(ecma_value_t value, bool reject) {
    // Resolving with a promise hands back that same promise with one more reference. Rejecting
    // skips this test, so a promise given to reject becomes the reason of a new promise.
    if (!reject && ecma_is_value_object(value) &&
        ecma_is_promise(ecma_get_object_from_value(value)))
        return ecma_copy_value(value);
    ecma_value_t capability = ecma_promise_new_capability();
    if (ecma_is_value_error(capability)) return capability;
    ecma_object_t *capability_p = ecma_get_object_from_value(capability);
    ecma_value_t status = ecma_promise_capability_settle(capability_p, value, reject);
    // The promise has to be copied before the capability is released below, because the capability
    // may hold the last reference to it.
    ecma_value_t result = ecma_is_value_error(status)
                              ? status
                              : ecma_copy_value(ecma_promise_capability_promise(capability_p));
    if (!ecma_is_value_error(status)) ecma_free_value(status);
    ecma_deref_object(capability_p);
    return result;
}

// Rejects the capability with the pending exception; the capability's promise, or an error
// that the reject call raised.
ecma_value_t prv_reject_with_pending(ecma_object_t *capability_p) {
    // The exception is taken out of the pending state first, so that the reject call starts
    // without one and the caller gets an ordinary promise back.
    ecma_value_t reason = ecma_promise_take_pending_error();
    ecma_value_t status = ecma_promise_capability_settle(capability_p, reason, true);
    ecma_free_value(reason);
    if (ecma_is_value_error(status)) return status;
    ecma_free_value(status);
    return ecma_copy_value(ecma_promise_capability_promise(capability_p));
}

// Fulfilment handler for one element of an all call. Everything it needs hangs on its own function
// object, put there by prv_race_or_all_loop, because it runs after that loop's locals are gone.
ecma_value_t prv_all_element(const ecma_value_t function_obj, const ecma_value_t this_val,
                             const ecma_value_t args_p[], const uint32_t args_count) {
    (void)this_val;
    ecma_object_t *func_p = ecma_get_object_from_value(function_obj);
    // A second call must not lower the counter again, or the result would be fulfilled while other
    // elements are still missing.
    if (ecma_is_value_true(prv_get(func_p, PRV_ELEMENT_CALLED))) return ECMA_VALUE_UNDEFINED;
    prv_set(func_p, PRV_ELEMENT_CALLED, ECMA_VALUE_TRUE);
    ecma_object_t *values_p = ecma_get_object_from_value(prv_get(func_p, PRV_ELEMENT_VALUES));
    // The value is stored at the element's own index, so the results keep the input order whatever
    // order the promises settle in.
    double index = ecma_get_number_from_value(prv_get(func_p, PRV_ELEMENT_INDEX));
    ecma_free_value(ecma_builtin_helper_define_index(
        values_p, index, args_count > 0 ? args_p[0] : (ecma_value_t)ECMA_VALUE_UNDEFINED));
    ecma_object_t *counter_p = ecma_get_object_from_value(prv_get(func_p, PRV_ELEMENT_COUNTER));
    // The handler that brings the counter to zero is the last one and fulfils the result with the
    // shared array. The others return undefined and leave the capability alone.
    if (prv_counter_add(counter_p, -1) != 0) return ECMA_VALUE_UNDEFINED;
    ecma_object_t *capability_p =
        ecma_get_object_from_value(prv_get(func_p, PRV_ELEMENT_CAPABILITY));
    return ecma_promise_capability_settle(capability_p, prv_get(func_p, PRV_ELEMENT_VALUES), false);
}

// The loop of race and all over an array; the empty value, or the error marker.
ecma_value_t prv_race_or_all_loop(bool all, ecma_object_t *array_p, ecma_object_t *capability_p,
                                  ecma_object_t *values_p, ecma_object_t *counter_p) {
    ecma_value_t capability = ecma_make_object_value(capability_p);
    uint32_t length = 0;
    ecma_value_t status = ecma_builtin_helper_get_length(array_p, &length);
    if (ecma_is_value_error(status)) return status;
    ecma_value_t resolve = ecma_promise_capability_function(capability_p, false);
    ecma_value_t reject = ecma_promise_capability_function(capability_p, true);
    for (uint32_t i = 0; i < length; i++) {
        // The slot is filled with undefined in advance, so the array already has an entry for an
        // element whose promise is still pending.
        if (all)
            ecma_free_value(ecma_builtin_helper_define_index(values_p, i, ECMA_VALUE_UNDEFINED));
        ecma_value_t v = ecma_builtin_helper_get_index(array_p, i);
        if (ecma_is_value_error(v)) return v;
        // A plain value is wrapped in a resolved promise here and an existing promise comes back
        // as it is, so the rest of the loop deals with promises alone.
        ecma_value_t p = prv_resolve_or_reject(v, false);
        ecma_free_value(v);
        if (ecma_is_value_error(p)) return p;
        // For race the capability's own resolve function goes to each promise. The first to settle
        // decides the result, and an empty array leaves the result pending.
        ecma_value_t on_fulfilled = resolve;
        ecma_object_t *element_p = nullptr;
        if (all) {
            element_p = ecma_op_create_external_function_object(prv_all_element);
            prv_set(element_p, PRV_ELEMENT_CALLED, ECMA_VALUE_FALSE);
            ecma_value_t index = ecma_make_uint32_value(i);
            prv_set(element_p, PRV_ELEMENT_INDEX, index);
            ecma_free_value(index);
            prv_set(element_p, PRV_ELEMENT_VALUES, ecma_make_object_value(values_p));
            prv_set(element_p, PRV_ELEMENT_CAPABILITY, capability);
            prv_set(element_p, PRV_ELEMENT_COUNTER, ecma_make_object_value(counter_p));
            // The count goes up before then is called, so this element is already accounted for
            // when its handler can first run.
            prv_counter_add(counter_p, 1);
            on_fulfilled = ecma_make_object_value(element_p);
        }
        // Both routines pass the capability's reject function, so a single rejected element
        // rejects the result of all as well.
        ecma_value_t derived = ecma_promise_then(p, on_fulfilled, reject);
        if (element_p != nullptr) ecma_deref_object(element_p);
        ecma_free_value(p);
        if (ecma_is_value_error(derived)) return derived;
        ecma_free_value(derived);
    }
    // This drops the count that stood for the loop itself. With an empty array it goes from 1 to 0
    // here, and the result is fulfilled at once with an empty array.
    if (all && prv_counter_add(counter_p, -1) == 0) {
        status =
            ecma_promise_capability_settle(capability_p, ecma_make_object_value(values_p), false);
        if (ecma_is_value_error(status)) return status;
        ecma_free_value(status);
    }
    return ECMA_VALUE_EMPTY;
}

ecma_value_t prv_race_or_all(bool all, ecma_value_t array) {
    ecma_value_t capability = ecma_promise_new_capability();
    if (ecma_is_value_error(capability)) return capability;
    ecma_object_t *capability_p = ecma_get_object_from_value(capability);
    ecma_value_t result;
    // A wrong argument is reported through a rejected promise and not thrown to the caller: the
    // type error is raised only to be taken back as the rejection reason.
    if (!ecma_builtin_helper_is_array(array)) {
        ecma_raise_type_error("Second argument is not an array.");
        result = prv_reject_with_pending(capability_p);
        ecma_deref_object(capability_p);
        return result;
    }
    ecma_value_t values = ecma_builtin_helper_new_array();
    ecma_value_t one = ecma_make_integer_value(1);
    // The count starts at 1 for the loop itself. With two elements it rises to 3, falls to 2 when
    // the loop ends, and reaches 0 when the second handler has run.
    ecma_value_t counter = ecma_op_create_number_object(one);
    ecma_value_t status = prv_race_or_all_loop(all, ecma_get_object_from_value(array), capability_p,
                                               ecma_get_object_from_value(values),
                                               ecma_get_object_from_value(counter));
    ecma_free_value(counter);
    ecma_free_value(values);
    if (ecma_is_value_error(status)) {
        // An error marker becomes a rejection only if an exception is really pending. Without that
        // flag there is no reason to take, so the marker is passed on unchanged.
        result = (QUOLL_CONTEXT(status_flags) & ECMA_STATUS_EXCEPTION)
                     ? prv_reject_with_pending(capability_p)
                     : status;
    } else {
        result = ecma_copy_value(ecma_promise_capability_promise(capability_p));
    }
    ecma_deref_object(capability_p);
    return result;
}

} // namespace

ecma_value_t ecma_builtin_promise_call(const ecma_value_t *args, uint32_t count) {
    (void)args;
    (void)count;
    return ecma_raise_type_error("Constructor Promise requires 'new'.");
}

ecma_value_t ecma_builtin_promise_construct(const ecma_value_t *args, uint32_t count) {
    ecma_value_t executor = builtin_arg(args, count, 0);
    // The check comes before the promise is created, so a bad executor throws and leaves no
    // promise behind.
    if (!ecma_op_is_callable(executor))
        return ecma_raise_type_error("First parameter must be callable.");
    return ecma_op_create_promise_object(executor, ECMA_PROMISE_EXECUTOR_FUNCTION);
}

ecma_value_t ecma_builtin_promise_dispatch(uint16_t id, ecma_value_t this_arg,
                                           const ecma_value_t *args, uint32_t count) {
    ecma_value_t status = prv_check_this(this_arg);
    if (ecma_is_value_error(status)) return status;
    ecma_value_t arg = builtin_arg(args, count, 0);
    switch (id) {
    case PROMISE_REJECT:
        return prv_resolve_or_reject(arg, true);
    case PROMISE_RESOLVE:
        return prv_resolve_or_reject(arg, false);
    case PROMISE_RACE:
        return prv_race_or_all(false, arg);
    default:
        return prv_race_or_all(true, arg);
    }
}

ecma_value_t ecma_builtin_promise_prototype_dispatch(uint16_t id, ecma_value_t this_arg,
                                                     const ecma_value_t *args, uint32_t count) {
    // Catch is then without a fulfilment handler. The receiver is handed on unchecked here, so
    // judging it is left to ecma_promise_then.
    if (id == PROMISE_PROTOTYPE_CATCH)
        return ecma_promise_then(this_arg, ECMA_VALUE_UNDEFINED, builtin_arg(args, count, 0));
    return ecma_promise_then(this_arg, builtin_arg(args, count, 0), builtin_arg(args, count, 1));
}
