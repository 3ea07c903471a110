// The global lexical environment of a context.
#include "js/engine/ecma_lex_env.h"

#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_object.h"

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
