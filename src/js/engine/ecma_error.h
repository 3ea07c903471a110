// Standard error objects and raising exceptions into the context.
#pragma once

#include "js/engine/ecma_globals.h"

// A new error object of the kind (quoll_error_t numbering), prototype by kind.
ecma_object_t *ecma_new_standard_error(quoll_error_t kind);
ecma_object_t *ecma_new_standard_error_with_message(quoll_error_t kind, ecma_string_t *message_p);
// The kind whose prototype is the object's prototype; QUOLL_ERROR_NONE otherwise.
quoll_error_t ecma_get_error_type(ecma_object_t *obj);

// Each makes an error object the pending exception and returns the error marker.
ecma_value_t ecma_raise_standard_error(quoll_error_t kind, const char *message);
ecma_value_t ecma_raise_type_error(const char *message);
ecma_value_t ecma_raise_range_error(const char *message);
ecma_value_t ecma_raise_reference_error(const char *message);
ecma_value_t ecma_raise_syntax_error(const char *message);
ecma_value_t ecma_raise_uri_error(const char *message);
// Makes a value the pending exception (the value passes to the context).
ecma_value_t ecma_raise_value(ecma_value_t value, bool is_exception);
// Drops the pending exception, releasing its value.
void ecma_free_pending_error(void);
