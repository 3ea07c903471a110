// Helpers of the object tests: names, native functions and property shortcuts.
#pragma once

#include "js_test_port.h"

#include "js/engine/ecma_error.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_conversion.h"
#include "js/engine/ecma_op_function.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"

#include <cstring>
#include <string>

// Shortcuts for tests that call the object operations directly, without running a script. Property
// names go in as C strings and results come back as raw engine values, which Text and
// TakeErrorMessage turn into std::string for comparison. The exception reader works on the
// context's single pending error, so call it after the operation that raised it.
class JsObjectTest : public JsEngineTest {
  protected:
    // Interned names stay alive for the test (the context's heap is dropped at its end).
    ecma_string_t *Name(const char *text) {
        return ecma_new_ecma_string_from_utf8((const lit_utf8_byte_t *)text,
                                              (lit_utf8_size_t)strlen(text));
    }
    ecma_object_t *NewObject(ecma_object_t *proto = nullptr) {
        // A null proto selects the default creation call; it is not passed on as a null prototype.
        return proto == nullptr ? ecma_op_create_object_object_noarg()
                                : ecma_op_create_object_object_noarg_and_set_prototype(proto);
    }
    ecma_value_t Get(ecma_object_t *obj, const char *name) {
        return ecma_op_object_get(obj, Name(name));
    }
    ecma_value_t Put(ecma_object_t *obj, const char *name, ecma_value_t v, bool is_throw = true) {
        return ecma_op_object_put(obj, Name(name), v, is_throw);
    }
    // The message of the pending exception; the exception is dropped.
    std::string TakeErrorMessage() {
        // Read the error before the drop at the end, because the text has to be copied out first.
        ecma_value_t err = ctx_->error_value;
        std::string text;
        // An object without a string message, or a thrown value that is neither object nor number,
        // leaves the text empty.
        if (ecma_is_value_object(err)) {
            ecma_value_t msg = ecma_op_object_get_by_magic_id(ecma_get_object_from_value(err),
                                                              LIT_MAGIC_STRING_message);
            if (ecma_is_value_string(msg)) {
                lit_utf8_byte_t buf[128];
                lit_utf8_size_t n = ecma_string_copy_to_cesu8_buffer(
                    ecma_get_string_from_value(msg), buf, sizeof(buf));
                // The length comes from n, so buf needs no terminator.
                text.assign((const char *)buf, n);
            }
            ecma_free_value(msg);
        } else if (ecma_is_value_number(err)) {
            text = "number " + std::to_string(ecma_get_number_from_value(err));
        }
        ecma_free_pending_error();
        return text;
    }
    // Does not free v; that stays with the caller.
    std::string Text(ecma_value_t v) {
        if (!ecma_is_value_string(v)) return "<not a string>";
        lit_utf8_byte_t buf[256];
        lit_utf8_size_t n =
            ecma_string_copy_to_cesu8_buffer(ecma_get_string_from_value(v), buf, sizeof(buf));
        return std::string((const char *)buf, n);
    }
};
