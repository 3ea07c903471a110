// The engine port of the JavaScript fuzz targets: one context, out-of-memory unwinding by longjmp.
#pragma once

#include "js/engine/quoll.h"

#include <csetjmp>

// Where an out-of-memory fatal error jumps while an input runs; null outside a run.
extern std::jmp_buf *g_fuzz_js_fatal_target;

// Makes the context current and initialised when there is none.
void fuzz_js_open_context(void);
// After a jump out of the engine the context was left mid-operation: it is dropped, and the next
// input makes a new one.
void fuzz_js_drop_context(void);
