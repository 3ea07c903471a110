// JSON.parse and JSON.stringify, and the engine's own JSON helpers.
#pragma once

#include "js/engine/ecma_globals.h"

// Parses a JSON text (CESU-8) without a reviver: the value, or undefined when it is not valid.
ecma_value_t ecma_builtin_json_parse_helper(const lit_utf8_byte_t *bytes, lit_utf8_size_t size);
// Serialises a value without replacer and gap: a string value, undefined, or the error marker.
ecma_value_t ecma_builtin_json_stringify_helper(ecma_value_t value);
