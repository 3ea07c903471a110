// The CBOR twin of the JSON value getter: reads members of definite-length CBOR maps.
#pragma once

#include <cstdint>

// The CBOR value getter (OvValueGetter): finds the member of the top-level map whose key's text
// form equals key, or takes the top-level item without a key, and copies its value: a scalar as
// text (an integer "%lld", a float "%f", a symbol "false", "true", "null" or "undefined", a text
// or byte string as its bytes), a map, or an array with index -1, as its raw CBOR bytes; index
// n >= 0 selects item n of an array. Answers 0, -1 value longer than size-1, -3 index past the
// end or applied to a scalar or a map, -4 no such key, -5 bad, unsupported or truncated data or
// containers nested more than 8 deep. No terminator is needed after the data.
int OvUtil_Cbor_GetRawValue(const char *data, uint32_t length, const char *key, int32_t index,
                            char *buffer, uint32_t size, uint32_t *out_length);
// True when the top-level member key holds a text or byte string.
bool OvUtil_Cbor_MemberIsString(const char *data, uint32_t length, const char *key);
