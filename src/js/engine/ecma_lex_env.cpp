// Lexical environments: the global environment, bindings and identifier references.
#include "js/engine/ecma_lex_env.h"

#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"

void ecma_init_global_lex_env(void) {
    ecma_object_t *global = ecma_builtin_get(ECMA_BUILTIN_ID_GLOBAL);
    // The context field owns the environment's creation reference; the global object is kept
    // by its built-in slot and reached from the environment.
    QUOLL_CONTEXT(global_env_p) =
        ecma_create_object_lex_env(nullptr, global, ECMA_LEXICAL_ENVIRONMENT_THIS_OBJECT_BOUND);
    ecma_deref_object(global);
}

void ecma_finalize_global_lex_env(void) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    if (ctx->global_env_p != nullptr) ecma_deref_object(ctx->global_env_p);
    ctx->global_env_p = nullptr;
}

ecma_object_t *ecma_get_global_environment(void) {
    return QUOLL_CONTEXT(global_env_p);
}

bool ecma_op_has_binding(ecma_object_t *env, ecma_string_t *name_p) {
    switch (ecma_get_lex_env_type(env)) {
    case ECMA_LEXICAL_ENVIRONMENT_DECLARATIVE:
        return ecma_find_named_property(env, name_p) != nullptr;
    case ECMA_LEXICAL_ENVIRONMENT_THIS_OBJECT_BOUND:
        return ecma_op_object_has_property(ecma_get_lex_env_binding_object(env), name_p);
    default:
        // Super-class environments hold no names of their own.
        return false;
    }
}

ecma_value_t ecma_op_create_mutable_binding(ecma_object_t *env, ecma_string_t *name_p,
                                            bool is_deletable) {
    if (ecma_get_lex_env_type(env) == ECMA_LEXICAL_ENVIRONMENT_DECLARATIVE) {
        uint8_t flags = ECMA_PROPERTY_FLAG_WRITABLE | ECMA_PROPERTY_FLAG_ENUMERABLE;
        if (is_deletable) flags |= ECMA_PROPERTY_FLAG_CONFIGURABLE;
        ecma_value_t *value_p = ecma_create_named_data_property(env, name_p, flags, nullptr);
        *value_p = ECMA_VALUE_UNDEFINED;
        return ECMA_VALUE_EMPTY;
    }
    ecma_object_t *binding = ecma_get_lex_env_binding_object(env);
    ecma_property_descriptor_t desc = ecma_make_empty_property_descriptor();
    desc.flags = ECMA_PROP_IS_VALUE_DEFINED | ECMA_PROP_IS_WRITABLE_DEFINED |
                 ECMA_PROP_IS_WRITABLE | ECMA_PROP_IS_ENUMERABLE_DEFINED | ECMA_PROP_IS_ENUMERABLE |
                 ECMA_PROP_IS_CONFIGURABLE_DEFINED;
    if (is_deletable) desc.flags |= ECMA_PROP_IS_CONFIGURABLE;
    desc.value = ECMA_VALUE_UNDEFINED;
    ecma_value_t result = ecma_op_object_define_own_property(binding, name_p, &desc, true);
    if (ecma_is_value_error(result)) return result;
    ecma_free_value(result);
    return ECMA_VALUE_EMPTY;
}

void ecma_op_create_immutable_binding(ecma_object_t *env, ecma_string_t *name_p,
                                      ecma_value_t value) {
    ecma_value_t *value_p = ecma_create_named_data_property(env, name_p, 0, nullptr);
    *value_p = ecma_copy_value_if_not_object(value);
}

ecma_value_t ecma_op_set_mutable_binding(ecma_object_t *env, ecma_string_t *name_p,
                                         ecma_value_t value, bool is_strict) {
    if (ecma_get_lex_env_type(env) == ECMA_LEXICAL_ENVIRONMENT_DECLARATIVE) {
        ecma_property_t *prop = ecma_find_named_property(env, name_p);
        if (prop == nullptr) return ECMA_VALUE_EMPTY;
        if (!ecma_is_property_writable(*prop)) {
            if (is_strict) return ecma_raise_type_error("Binding cannot be set.");
            return ECMA_VALUE_EMPTY;
        }
        ecma_named_data_property_assign_value(env, ecma_property_value_ptr(prop), value);
        return ECMA_VALUE_EMPTY;
    }
    ecma_value_t result =
        ecma_op_object_put(ecma_get_lex_env_binding_object(env), name_p, value, is_strict);
    if (ecma_is_value_error(result)) return result;
    ecma_free_value(result);
    return ECMA_VALUE_EMPTY;
}

ecma_value_t ecma_op_get_binding_value(ecma_object_t *env, ecma_string_t *name_p, bool is_strict) {
    if (ecma_get_lex_env_type(env) == ECMA_LEXICAL_ENVIRONMENT_DECLARATIVE) {
        ecma_property_t *prop = ecma_find_named_property(env, name_p);
        if (prop == nullptr) return ECMA_VALUE_UNDEFINED;
        return ecma_fast_copy_value(*ecma_property_value_ptr(prop));
    }
    ecma_object_t *binding = ecma_get_lex_env_binding_object(env);
    ecma_value_t value = ecma_op_object_find(binding, name_p);
    if (ecma_is_value_error(value)) return value;
    if (!ecma_is_value_found(value)) {
        if (is_strict) return ecma_raise_not_defined(name_p);
        return ECMA_VALUE_UNDEFINED;
    }
    return value;
}

ecma_value_t ecma_op_delete_binding(ecma_object_t *env, ecma_string_t *name_p) {
    if (ecma_get_lex_env_type(env) == ECMA_LEXICAL_ENVIRONMENT_DECLARATIVE) {
        ecma_property_t *prop = ecma_find_named_property(env, name_p);
        if (prop == nullptr) return ECMA_VALUE_TRUE;
        if (!ecma_is_property_configurable(*prop)) return ECMA_VALUE_FALSE;
        ecma_delete_property(env, ecma_property_value_ptr(prop));
        return ECMA_VALUE_TRUE;
    }
    return ecma_op_object_delete(ecma_get_lex_env_binding_object(env), name_p, false);
}

ecma_value_t ecma_op_implicit_this_value(ecma_object_t *env) {
    if (ecma_get_lex_env_type(env) != ECMA_LEXICAL_ENVIRONMENT_THIS_OBJECT_BOUND ||
        env == ecma_get_global_environment())
        return ECMA_VALUE_UNDEFINED;
    ecma_object_t *binding = ecma_get_lex_env_binding_object(env);
    ecma_ref_object(binding);
    return ecma_make_object_value(binding);
}

ecma_object_t *ecma_op_resolve_reference_base(ecma_object_t *env, ecma_string_t *name_p) {
    for (; env != nullptr; env = ecma_get_lex_env_outer_reference(env)) {
        if (ecma_op_has_binding(env, name_p)) return env;
    }
    return nullptr;
}

QUOLL_HOT ecma_value_t ecma_op_resolve_reference_value(ecma_object_t *env, ecma_string_t *name_p) {
    for (; env != nullptr; env = ecma_get_lex_env_outer_reference(env)) {
        switch (ecma_get_lex_env_type(env)) {
        case ECMA_LEXICAL_ENVIRONMENT_DECLARATIVE: {
            ecma_property_t *prop = ecma_find_named_property(env, name_p);
            if (prop != nullptr) return ecma_fast_copy_value(*ecma_property_value_ptr(prop));
            break;
        }
        case ECMA_LEXICAL_ENVIRONMENT_THIS_OBJECT_BOUND: {
            ecma_object_t *binding = ecma_get_lex_env_binding_object(env);
            // A stored data property of the bound object (global variables) needs no [[Get]].
            ecma_property_t *prop = ecma_find_named_property(binding, name_p);
            if (prop != nullptr && ecma_property_get_type(*prop) == ECMA_PROPERTY_TYPE_NAMEDDATA)
                return ecma_fast_copy_value(*ecma_property_value_ptr(prop));
            ecma_value_t value = ecma_op_object_find(binding, name_p);
            if (ecma_is_value_found(value)) return value;
            break;
        }
        default:
            break;
        }
    }
    return ecma_raise_not_defined(name_p);
}

ecma_value_t ecma_op_put_value_lex_env_base(ecma_object_t *env, ecma_string_t *name_p,
                                            bool is_strict, ecma_value_t value) {
    if (env != nullptr) return ecma_op_set_mutable_binding(env, name_p, value, is_strict);
    if (is_strict) return ecma_raise_not_defined(name_p);
    ecma_value_t result = ecma_op_object_put(ecma_builtin_get_global(), name_p, value, false);
    if (ecma_is_value_error(result)) return result;
    ecma_free_value(result);
    return ECMA_VALUE_EMPTY;
}

ecma_value_t ecma_raise_not_defined(ecma_string_t *name_p) {
    ecma_string_t *msg = ecma_append_chars_to_string(
        (ecma_ref_ecma_string(name_p), name_p), (const lit_utf8_byte_t *)" is not defined", 15, 15);
    ecma_object_t *err = ecma_new_standard_error_with_message(QUOLL_ERROR_REFERENCE, msg);
    ecma_deref_ecma_string(msg);
    return ecma_raise_value(ecma_make_object_value(err), true);
}
