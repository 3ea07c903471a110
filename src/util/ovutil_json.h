// JSON text helpers: getters that copy one value out of a text, a walker over large arrays, and
// all-or-nothing writers that append to a fixed buffer.
#pragma once

#include <cstddef>
#include <cstdint>

// Getter results.
enum eOvJsonResult : int {
    kov_json_ok = 0,
    kov_json_no_room = -1,      // no buffer, zero size, or the value is too long for it
    kov_json_malformed = -2,    // malformed text
    kov_json_index_past = -3,   // array index past the end
    kov_json_key_missing = -4,  // key not found
    kov_json_unterminated = -5, // not terminated at the given length (CBOR: bad data)
};

// The value getter shared by the JSON getter and its CBOR twin: finds a member of the message's
// top-level object and copies its value (index -1 the whole value, n >= 0 element n of an
// array) into the buffer; answers an eOvJsonResult and stores the copied length.
typedef int (*OvValueGetter)(const char *message, uint32_t length, const char *key, int32_t index,
                             char *buffer, uint32_t size, uint32_t *out_length);

// Values are copied in their copied form: an object or array as its raw text, a string unescaped
// to UTF-8 without its quotes, any other token (number, true, false, null) as its text.

// Finds the value of the first member with this key at any depth (a string holding the quoted
// key followed by a colon counts too), or the text itself without a key, and stores a pointer
// to its first character (or to element index of an array value).
int OvUtil_Json_FindValue(const char *text, const char *key, int32_t index, const char **out_value);
// The same among the members of the top-level object only: what nested objects or strings hold
// never matches. A text that is no object has no members.
int OvUtil_Json_FindTopValue(const char *text, const char *key, int32_t index,
                             const char **out_value);
// Copies the value at value; consumed is its length in the source (a string with both quotes).
int OvUtil_Json_CopyValue(const char *value, uint32_t *out_consumed, char *buffer, uint32_t size,
                          uint32_t *out_written);
// FindValue then CopyValue.
int OvUtil_Json_GetValue(const char *text, const char *key, int32_t index, char *buffer,
                         uint32_t size);
// The JSON value getter (OvValueGetter): -5 unless text[length] is 0, then FindTopValue and
// CopyValue.
int OvUtil_Json_GetRawValue(const char *text, uint32_t length, const char *key, int32_t index,
                            char *buffer, uint32_t size, uint32_t *out_length);
// True when the top-level member key holds a string.
bool OvUtil_Json_MemberIsString(const char *text, const char *key);
// The name of member n (from 0) of the top-level object: 0; -1 when size is 0 or the name was
// cut to size-1 characters (the cut name is stored); -2 malformed; -3 no such member.
int OvUtil_Json_GetKeyName(const char *text, uint32_t n, char *buffer, uint32_t size);

// Delivers at most max_bytes more bytes of the array's text; 0 or less when there are none.
typedef int32_t (*tOvJsonReadCallback)(void *context, char *destination, uint32_t max_bytes);
// Receives one element in its copied form; false stops the walk.
typedef bool (*tOvJsonElementCallback)(void *context, const char *element, uint32_t length);
// Walks a JSON array larger than the buffer. The buffer holds filled bytes; start_offset is the
// position of the first element (just after the "["). The text is topped up to the even part of
// the buffer (one byte kept for the terminator); when an element runs off the end of the upper
// half, the upper half moves down and the read callback refills it. 0 at the closing bracket or
// when the element callback stops; -2 when the text is malformed, an element does not fit in
// half the buffer or the text ends early; any other copy failure as it comes.
int OvUtil_Json_ForEachArrayElement(char *buffer, uint32_t buffer_size, uint32_t filled,
                                    char *element, uint32_t element_size, uint32_t start_offset,
                                    tOvJsonReadCallback read, void *read_context,
                                    tOvJsonElementCallback on_element, void *element_context);

// Writers append at the buffer's current end and answer the characters appended, or 0 when the
// piece (and the terminator) does not fit, leaving the buffer as it was. With comma set the
// piece starts with ",". Names are escaped like string values.
uint32_t OvUtil_Json_AppendRaw(char *buffer, size_t size, const char *name, const char *text,
                               bool comma);
uint32_t OvUtil_Json_AppendInt(char *buffer, size_t size, const char *name, int32_t value,
                               bool comma);
uint32_t OvUtil_Json_AppendUint(char *buffer, size_t size, const char *name, uint32_t value,
                                bool comma);
// "%g"; a value that is not finite is written as null, JSON having no such numbers.
uint32_t OvUtil_Json_AppendDouble(char *buffer, size_t size, const char *name, bool comma,
                                  double value);
uint32_t OvUtil_Json_AppendBool(char *buffer, size_t size, const char *name, bool value,
                                bool comma);
// The value escaped and quoted; a null value is written as null.
uint32_t OvUtil_Json_AppendString(char *buffer, size_t size, const char *name, const char *value,
                                  bool comma);
uint32_t OvUtil_Json_AppendArrayString(char *buffer, size_t size, const char *value, bool comma);
// As AppendArrayString, but a value that does not fit is cut to fill the buffer, never inside an
// escape or a UTF-8 sequence; answers the characters now standing from the append position.
uint32_t OvUtil_Json_AppendArrayStringTrunc(char *buffer, size_t size, const char *value,
                                            bool comma);
uint32_t OvUtil_Json_AppendEscaped(char *buffer, size_t size, const char *text);
// These four also take a null buffer and then answer the length they would append.
uint32_t OvUtil_Json_ObjectBegin(char *buffer, size_t size, const char *name, bool comma);
uint32_t OvUtil_Json_ObjectEnd(char *buffer, size_t size);
uint32_t OvUtil_Json_ArrayBegin(char *buffer, size_t size, const char *name, bool comma);
uint32_t OvUtil_Json_ArrayEnd(char *buffer, size_t size);
// Writes the text escaped (quoted when asked) at dst, cut at a whole escape when it does not fit,
// and answers the length of the whole escaped text: a result of at least size means it was cut.
size_t OvUtil_Json_EscapeString(char *dst, size_t size, const char *text, bool quoted);
// Writes a JSON text to the log at level D, one line per member or element, indented by level.
void OvUtil_Json_LogPretty(const char *text);
