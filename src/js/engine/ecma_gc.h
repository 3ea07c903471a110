// Garbage collection of objects and environments, reference counts and the low-memory routine.
#pragma once

#include "js/engine/ecma_globals.h"
// ecma_ref_object and ecma_deref_object are declared with the value word's copy rules.
#include "js/engine/ecma_value.h"

void ecma_init_gc_info(ecma_object_t *obj);
// The reference count of an object (0 to 1023).
uint32_t ecma_object_get_ref_count(const ecma_object_t *obj);
void ecma_gc_run(qmem_free_unused_memory_severity_t severity);
void ecma_free_unused_memory(qmem_free_unused_memory_severity_t severity);
