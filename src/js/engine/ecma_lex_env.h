// Lexical environments: the global environment, bindings and identifier references.
#pragma once

#include "js/engine/ecma_globals.h"

void ecma_init_global_lex_env(void);
void ecma_finalize_global_lex_env(void);
ecma_object_t *ecma_get_global_environment(void);

// HasBinding: a declarative environment's own binding, or the bound object's [[HasProperty]].
bool ecma_op_has_binding(ecma_object_t *env, ecma_string_t *name_p);
// CreateMutableBinding; an object environment reports the error of its definition.
ecma_value_t ecma_op_create_mutable_binding(ecma_object_t *env, ecma_string_t *name_p,
                                            bool is_deletable);
// A non-writable binding holding a copy of the value (declarative environments only).
void ecma_op_create_immutable_binding(ecma_object_t *env, ecma_string_t *name_p,
                                      ecma_value_t value);
// SetMutableBinding: the empty value, or the error marker.
ecma_value_t ecma_op_set_mutable_binding(ecma_object_t *env, ecma_string_t *name_p,
                                         ecma_value_t value, bool is_strict);
// GetBindingValue: a copy of the value (getters run), or the error marker.
ecma_value_t ecma_op_get_binding_value(ecma_object_t *env, ecma_string_t *name_p, bool is_strict);
// DeleteBinding: a boolean value, or the error marker.
ecma_value_t ecma_op_delete_binding(ecma_object_t *env, ecma_string_t *name_p);
// ImplicitThisValue: undefined, or the bound object (one more reference).
ecma_value_t ecma_op_implicit_this_value(ecma_object_t *env);

// The first environment of the chain that has a binding of the name, or null.
ecma_object_t *ecma_op_resolve_reference_base(ecma_object_t *env, ecma_string_t *name_p);
// The value of the name seen from an environment; ReferenceError "% is not defined" if none.
ecma_value_t ecma_op_resolve_reference_value(ecma_object_t *env, ecma_string_t *name_p);
// Writes through an environment found by the resolution (null: none held the name).
ecma_value_t ecma_op_put_value_lex_env_base(ecma_object_t *env, ecma_string_t *name_p,
                                            bool is_strict, ecma_value_t value);
// Raises the ReferenceError "<name> is not defined".
ecma_value_t ecma_raise_not_defined(ecma_string_t *name_p);
