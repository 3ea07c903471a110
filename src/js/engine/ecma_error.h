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
// As above, each "%" of the format replaced by the text of the next argument (two at most).
ecma_value_t ecma_raise_standard_error_with_format(quoll_error_t kind, const char *format,
                                                   ecma_value_t first, ecma_value_t second);
// Makes a value the pending exception (the value passes to the context).
ecma_value_t ecma_raise_value(ecma_value_t value, bool is_exception);
// Drops the pending exception, releasing its value.
void ecma_free_pending_error(void);

// Releases an error object's backtrace record held in the slot and clears the slot.
void ecma_error_free_backtrace(ecma_value_t *slot_p);
// The backtrace text ("  at name:line:column" per frame) or undefined without a record.
ecma_value_t ecma_error_backtrace_to_text(ecma_object_t *obj);
