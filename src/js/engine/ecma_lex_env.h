// The global lexical environment of a context.
#pragma once

#include "js/engine/ecma_globals.h"

void ecma_init_global_lex_env(void);
void ecma_finalize_global_lex_env(void);
ecma_object_t *ecma_get_global_environment(void);
