// Script entry points of the public interface: parse, run, eval and the backtrace.
#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_error_ref.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_lex_env.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_array.h"
#include "js/engine/ecma_op_function.h"
#include "js/engine/parser.h"
#include "js/engine/quoll.h"
#include "js/engine/vm.h"

namespace {

ecma_value_t prv_parse(const uint8_t *args_p, size_t args_size, const uint8_t *source_p,
                       size_t source_size, uint32_t parse_opts) {
    ecma_compiled_code_t *code_p = nullptr;
    ecma_value_t status =
        parser_parse_script(args_p, args_size, source_p, source_size, parse_opts, &code_p);
    if (ecma_is_value_error(status)) return ecma_create_error_reference_from_context();
    ecma_object_t *func = ecma_op_create_function_object(ecma_get_global_environment(), code_p);
    ecma_bytecode_deref(code_p);
    return ecma_make_object_value(func);
}

} // namespace

quoll_value_t quoll_parse(const uint8_t *resource_name_p, size_t resource_name_length,
                          const uint8_t *source_p, size_t source_size, uint32_t parse_opts) {
    (void)resource_name_p;
    (void)resource_name_length;
    return prv_parse(nullptr, 0, source_p, source_size, parse_opts);
}

quoll_value_t quoll_parse_function(const uint8_t *resource_name_p, size_t resource_name_length,
                                   const uint8_t *arg_list_p, size_t arg_list_size,
                                   const uint8_t *source_p, size_t source_size,
                                   uint32_t parse_opts) {
    (void)resource_name_p;
    (void)resource_name_length;
    // An absent parameter list counts as an empty one.
    static const uint8_t empty = 0;
    return prv_parse(arg_list_p != nullptr ? arg_list_p : &empty,
                     arg_list_p != nullptr ? arg_list_size : 0, source_p, source_size, parse_opts);
}

quoll_value_t quoll_run(const quoll_value_t func_val) {
    if (!ecma_is_value_object(func_val)) goto wrong;
    {
        ecma_object_t *func = ecma_get_object_from_value(func_val);
        if (ecma_get_object_type(func) != ECMA_OBJECT_TYPE_FUNCTION ||
            ecma_get_object_is_builtin(func) ||
            ecma_op_function_get_scope(func) != ecma_get_global_environment())
            goto wrong;
        return ecma_api_result(vm_run_global(ecma_op_function_get_compiled_code(func)));
    }
wrong:
    ecma_raise_type_error("wrong type of argument");
    return ecma_create_error_reference_from_context();
}

quoll_value_t quoll_eval(const uint8_t *source_p, size_t source_size, uint32_t parse_opts) {
    return ecma_api_result(ecma_op_eval_chars_buffer(source_p, source_size, parse_opts & ~2u));
}

bool quoll_run_simple(const uint8_t *script_source_p, size_t script_source_size, uint32_t flags) {
    quoll_init(flags);
    quoll_value_t func = quoll_parse(nullptr, 0, script_source_p, script_source_size, 0);
    bool ok = !quoll_value_is_error(func);
    if (ok) {
        quoll_value_t result = quoll_run(func);
        ok = !quoll_value_is_error(result);
        quoll_release_value(result);
    }
    quoll_release_value(func);
    quoll_cleanup();
    return ok;
}

quoll_value_t quoll_get_backtrace(uint32_t max_depth) {
    (void)max_depth;
    return ecma_op_create_array_object(nullptr, 0, false);
}
