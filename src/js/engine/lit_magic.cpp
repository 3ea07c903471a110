// Magic strings: the engine's built-in names and the names that the host registers.
#include "js/engine/lit_magic.h"

#include "js/engine/lit_strings.h"

#include <cstring>

namespace {

// Texts by id; the internal ids 254 to 270 name hidden properties and have no text.
const char *const lit_magic_strings[LIT_MAGIC_STRING__COUNT] = {
    "",                             // 0
    "\n",                           // 1
    " ",                            // 2
    ",",                            // 3
    "/",                            // 4
    ":",                            // 5
    "E",                            // 6
    "[",                            // 7
    "]",                            // 8
    "PI",                           // 9
    "at",                           // 10
    "of",                           // 11
    "LN2",                          // 12
    "Map",                          // 13
    "NaN",                          // 14
    "UTC",                          // 15
    "abs",                          // 16
    "all",                          // 17
    "cos",                          // 18
    "exp",                          // 19
    "get",                          // 20
    "has",                          // 21
    "log",                          // 22
    "map",                          // 23
    "max",                          // 24
    "min",                          // 25
    "now",                          // 26
    "pop",                          // 27
    "pow",                          // 28
    "set",                          // 29
    "sin",                          // 30
    "tan",                          // 31
    "(?:)",                         // 32
    "Date",                         // 33
    "JSON",                         // 34
    "LN10",                         // 35
    "Math",                         // 36
    "Null",                         // 37
    "acos",                         // 38
    "asin",                         // 39
    "atan",                         // 40
    "bind",                         // 41
    "call",                         // 42
    "ceil",                         // 43
    "eval",                         // 44
    "exec",                         // 45
    "fill",                         // 46
    "from",                         // 47
    "join",                         // 48
    "keys",                         // 49
    "name",                         // 50
    "null",                         // 51
    "push",                         // 52
    "race",                         // 53
    "seal",                         // 54
    "size",                         // 55
    "some",                         // 56
    "sort",                         // 57
    "sqrt",                         // 58
    "test",                         // 59
    "then",                         // 60
    "trim",                         // 61
    "true",                         // 62
    "Array",                        // 63
    "Error",                        // 64
    "LOG2E",                        // 65
    "SQRT2",                        // 66
    "apply",                        // 67
    "atan2",                        // 68
    "catch",                        // 69
    "clear",                        // 70
    "every",                        // 71
    "false",                        // 72
    "floor",                        // 73
    "index",                        // 74
    "input",                        // 75
    "isNaN",                        // 76
    "match",                        // 77
    "parse",                        // 78
    "round",                        // 79
    "shift",                        // 80
    "slice",                        // 81
    "split",                        // 82
    "stack",                        // 83
    "value",                        // 84
    "LOG10E",                       // 85
    "Number",                       // 86
    "Object",                       // 87
    "RegExp",                       // 88
    "String",                       // 89
    "buffer",                       // 90
    "callee",                       // 91
    "caller",                       // 92
    "charAt",                       // 93
    "concat",                       // 94
    "create",                       // 95
    "delete",                       // 96
    "escape",                       // 97
    "filter",                       // 98
    "freeze",                       // 99
    "getDay",                       // 100
    "global",                       // 101
    "isView",                       // 102
    "length",                       // 103
    "number",                       // 104
    "object",                       // 105
    "random",                       // 106
    "reduce",                       // 107
    "reject",                       // 108
    "search",                       // 109
    "source",                       // 110
    "splice",                       // 111
    "string",                       // 112
    "substr",                       // 113
    "toJSON",                       // 114
    "Boolean",                      // 115
    "Promise",                      // 116
    "SQRT1_2",                      // 117
    "boolean",                      // 118
    "compile",                      // 119
    "forEach",                      // 120
    "getDate",                      // 121
    "getTime",                      // 122
    "getYear",                      // 123
    "indexOf",                      // 124
    "isArray",                      // 125
    "message",                      // 126
    "replace",                      // 127
    "resolve",                      // 128
    "reverse",                      // 129
    "setDate",                      // 130
    "setTime",                      // 131
    "setYear",                      // 132
    "toFixed",                      // 133
    "unshift",                      // 134
    "valueOf",                      // 135
    "Function",                     // 136
    "Infinity",                     // 137
    "URIError",                     // 138
    "fileName",                     // 139
    "function",                     // 140
    "getHours",                     // 141
    "getMonth",                     // 142
    "isFinite",                     // 143
    "isFrozen",                     // 144
    "isSealed",                     // 145
    "parseInt",                     // 146
    "setHours",                     // 147
    "setMonth",                     // 148
    "subarray",                     // 149
    "toString",                     // 150
    "unescape",                     // 151
    "writable",                     // 152
    "-Infinity",                    // 153
    "Arguments",                    // 154
    "EvalError",                    // 155
    "Int8Array",                    // 156
    "MAX_VALUE",                    // 157
    "MIN_VALUE",                    // 158
    "TypeError",                    // 159
    "Undefined",                    // 160
    "arguments",                    // 161
    "decodeURI",                    // 162
    "encodeURI",                    // 163
    "getUTCDay",                    // 164
    "lastIndex",                    // 165
    "multiline",                    // 166
    "prototype",                    // 167
    "stringify",                    // 168
    "substring",                    // 169
    "undefined",                    // 170
    "Int16Array",                   // 171
    "Int32Array",                   // 172
    "RangeError",                   // 173
    "TypedArray",                   // 174
    "Uint8Array",                   // 175
    "byteLength",                   // 176
    "byteOffset",                   // 177
    "charCodeAt",                   // 178
    "enumerable",                   // 179
    "getMinutes",                   // 180
    "getSeconds",                   // 181
    "getUTCDate",                   // 182
    "ignoreCase",                   // 183
    "lineNumber",                   // 184
    "parseFloat",                   // 185
    "setMinutes",                   // 186
    "setSeconds",                   // 187
    "setUTCDate",                   // 188
    "<anonymous>",                  // 189
    "ArrayBuffer",                  // 190
    "SyntaxError",                  // 191
    "Uint16Array",                  // 192
    "Uint32Array",                  // 193
    "constructor",                  // 194
    "getFullYear",                  // 195
    "getUTCHours",                  // 196
    "getUTCMonth",                  // 197
    "lastIndexOf",                  // 198
    "reduceRight",                  // 199
    "setFullYear",                  // 200
    "setUTCHours",                  // 201
    "setUTCMonth",                  // 202
    "toGMTString",                  // 203
    "toISOString",                  // 204
    "toLowerCase",                  // 205
    "toPrecision",                  // 206
    "toUTCString",                  // 207
    "toUpperCase",                  // 208
    "Float32Array",                 // 209
    "Float64Array",                 // 210
    "Invalid Date",                 // 211
    "columnNumber",                 // 212
    "configurable",                 // 213
    "fromCharCode",                 // 214
    "isExtensible",                 // 215
    "toDateString",                 // 216
    "toTimeString",                 // 217
    "getUTCMinutes",                // 218
    "getUTCSeconds",                // 219
    "isPrototypeOf",                // 220
    "localeCompare",                // 221
    "setUTCMinutes",                // 222
    "setUTCSeconds",                // 223
    "toExponential",                // 224
    "ReferenceError",               // 225
    "defineProperty",               // 226
    "getPrototypeOf",               // 227
    "getUTCFullYear",               // 228
    "hasOwnProperty",               // 229
    "setPrototypeOf",               // 230
    "setUTCFullYear",               // 231
    "toLocaleString",               // 232
    "getMilliseconds",              // 233
    "setMilliseconds",              // 234
    "defineProperties",             // 235
    "BYTES_PER_ELEMENT",            // 236
    "NEGATIVE_INFINITY",            // 237
    "POSITIVE_INFINITY",            // 238
    "Uint8ClampedArray",            // 239
    "getTimezoneOffset",            // 240
    "preventExtensions",            // 241
    "toLocaleLowerCase",            // 242
    "toLocaleUpperCase",            // 243
    "decodeURIComponent",           // 244
    "encodeURIComponent",           // 245
    "getUTCMilliseconds",           // 246
    "setUTCMilliseconds",           // 247
    "toLocaleDateString",           // 248
    "toLocaleTimeString",           // 249
    "getOwnPropertyNames",          // 250
    "propertyIsEnumerable",         // 251
    "getOwnPropertyDescriptor",     // 252
    "function(){/* ecmascript */}", // 253
};
// Entry n is the first id whose text has n bytes, and entry n + 1 is where that group ends.
// Three-byte texts thus take ids 12 to 31, since entries 3 and 4 are 12 and 32. Equal neighbours
// mean that no text has that length, as for 22 and 23. The last entry, 254, only closes the group
// of length 28. Inserting a text moves the ids after it, so the text table, these bounds and the
// ids must change together, and each length group must stay in byte order.
const uint8_t lit_magic_string_first_id_by_length[30] = {
    0,   1,   9,   12,  32,  63,  85,  115, 136, 153, 171, 189, 209, 218, 225,
    233, 235, 236, 244, 250, 251, 252, 252, 252, 252, 253, 253, 253, 253, 254,
};

// Compares two texts the way both magic tables are sorted: by size, then by bytes.
int prv_compare_sized(const lit_utf8_byte_t *a, lit_utf8_size_t a_size, const lit_utf8_byte_t *b,
                      lit_utf8_size_t b_size) {
    // Size decides before content, so "zz" sorts ahead of "abc". A table in plain dictionary order
    // would mislead the binary search that relies on this comparison.
    if (a_size != b_size) return a_size < b_size ? -1 : 1;
    // Two empty texts are equal without looking at the pointers, because memcmp must not be given
    // a null pointer even for zero bytes.
    return a_size == 0 ? 0 : memcmp(a, b, a_size);
}

// Compares the concatenation of two parts with a text of the same total size.
int prv_compare_pair(const lit_utf8_byte_t *b1, lit_utf8_size_t s1, const lit_utf8_byte_t *b2,
                     lit_utf8_size_t s2, const lit_utf8_byte_t *text) {
    // The text must hold at least s1 + s2 bytes; the callers see to that by comparing sizes before
    // they get here. An empty part is skipped, so its pointer is not handed to memcmp.
    int cmp = s1 == 0 ? 0 : memcmp(b1, text, s1);
    // A difference in the first part settles the order, since those bytes come first in the joined
    // text.
    if (cmp != 0) return cmp;
    // The second part is matched against what follows the first s1 bytes. For "to" and "String"
    // against "toString", this compares "String" with the text from offset 2.
    return s2 == 0 ? 0 : memcmp(b2, text + s1, s2);
}

} // namespace

// The result points into the static table, so the caller must not free it, and it stays valid for
// the life of the process. An id of a hidden property, 254 to 270, yields a null pointer, because
// the table has no initializer for those entries.
const lit_utf8_byte_t *lit_get_magic_string_utf8(lit_magic_string_id_t id) {
    // Ids past the table read as an empty text, which agrees with the size of 0 that
    // lit_get_magic_string_size gives for them.
    if (id >= LIT_MAGIC_STRING__COUNT) return (const lit_utf8_byte_t *)"";
    return (const lit_utf8_byte_t *)lit_magic_strings[id];
}

// The size is counted afresh on each call, in time proportional to the text. The id must be one
// with a text or lie past the table, because strlen cannot take the null entries of the hidden
// property ids.
lit_utf8_size_t lit_get_magic_string_size(lit_magic_string_id_t id) {
    if (id >= LIT_MAGIC_STRING__COUNT) return 0;
    return (lit_utf8_size_t)strlen(lit_magic_strings[id]);
}

// Copies without a terminating zero and returns the position after the last byte written, so that
// calls can be chained to build a longer text. An id past the table copies nothing and returns buf
// itself.
lit_utf8_byte_t *lit_copy_magic_string_to_buffer(lit_magic_string_id_t id, lit_utf8_byte_t *buf,
                                                 lit_utf8_size_t buf_size) {
    lit_utf8_size_t size = lit_get_magic_string_size(id);
    // A text that does not fit is cut to the room left, and the caller is not told. The built-in
    // texts are plain ASCII, so the cut cannot split a character.
    if (size > buf_size) size = buf_size;
    memcpy(buf, lit_get_magic_string_utf8(id), size);
    return buf + size;
}

// Searches only the ids whose texts have the wanted size. For "map" the range is 12 to 31: the
// middle id 21, "has", is too small, 26, "now", is too large, and then 23 matches. The bytes need
// no terminating zero.
lit_magic_string_id_t lit_is_utf8_string_magic(const lit_utf8_byte_t *bytes, lit_utf8_size_t size) {
    // This test must come before the bounds are read, since the lookup below uses entry size + 1
    // of a table with 30 entries.
    if (size > LIT_MAGIC_STRING_LENGTH_LIMIT) return LIT_MAGIC_STRING__NONE;
    int lo = lit_magic_string_first_id_by_length[size];
    // The upper bound is inclusive. For a length without texts it falls below lo, as with size 22,
    // where lo is 252 and hi is 251, so the loop is skipped and the search reports no match.
    int hi = lit_magic_string_first_id_by_length[size + 1] - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        // Each candidate in the range has exactly this size, so comparing size bytes is enough and
        // cannot run past the end of the table text. With size 0 the range holds just id 0, which
        // matches without touching bytes.
        int cmp = size == 0 ? 0 : memcmp(bytes, lit_magic_strings[mid], size);
        if (cmp == 0) return (lit_magic_string_id_t)mid;
        if (cmp < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return LIT_MAGIC_STRING__NONE;
}

namespace {

// The 16-bit text hashes of the magic strings that the searches by length find, as a set of
// bits: a text whose hash is not in it is no magic string, which spares most joined strings the
// search. Made once for the process, from the fixed table.
struct prv_magic_hash_set_t {
    // One bit for each possible 16-bit hash, 1024 words or 8 KiB in total. Hash h lives in word h
    // / 64 at bit h % 64.
    uint64_t bits[65536 / 64];
};

// The set is built on the first call and only read afterwards. Initialization of a function's
// static variable is synchronized by the language, so several threads may make the first call at
// once.
const prv_magic_hash_set_t &prv_magic_hashes() {
    static const prv_magic_hash_set_t set = [] {
        // The empty braces clear all words, which matters because the loop below only ever sets
        // bits.
        prv_magic_hash_set_t made{};
        // Takes the bound from the same table as the searches, so the set covers the very ids that
        // they can return. It also keeps the loop away from the hidden property ids, whose null
        // entries strlen could not read.
        int end = lit_magic_string_first_id_by_length[LIT_MAGIC_STRING_LENGTH_LIMIT + 1];
        for (int id = 0; id < end; id++) {
            const lit_utf8_byte_t *text = (const lit_utf8_byte_t *)lit_magic_strings[id];
            // This has to be the same hash function that produced the value passed to
            // lit_magic_string_hash_may_match. With a different one, real magic strings would be
            // ruled out before the search.
            uint16_t hash =
                lit_utf8_string_calc_hash(text, (lit_utf8_size_t)strlen(lit_magic_strings[id]));
            // Texts that share a hash simply set the same bit again. The constant must be 64 bits
            // wide, because the shift goes up to 63.
            made.bits[hash / 64] |= 1ull << (hash % 64);
        }
        return made;
    }();
    return set;
}

} // namespace

// False proves that the text is not a built-in magic string; true only means that a search is
// worth making, since other texts can share the hash. Hash 130, for example, is looked up in word
// 2 at bit 2. Strings registered by the host are not in the set, so a false result says nothing
// about them.
bool lit_magic_string_hash_may_match(uint16_t hash) {
    return (prv_magic_hashes().bits[hash / 64] >> (hash % 64)) & 1u;
}

// Finds the magic string equal to two parts placed end to end, without building the joined text.
// "to" and "String" give size 8 and ids 136 to 152: the probes at 144, "isFrozen", and 148,
// "setMonth", are both too small, then 150 matches. The outcome is the same as that of
// lit_is_utf8_string_magic on the joined bytes.
lit_magic_string_id_t lit_is_utf8_string_pair_magic(const lit_utf8_byte_t *bytes1,
                                                    lit_utf8_size_t size1,
                                                    const lit_utf8_byte_t *bytes2,
                                                    lit_utf8_size_t size2) {
    lit_utf8_size_t size = size1 + size2;
    if (size > LIT_MAGIC_STRING_LENGTH_LIMIT) return LIT_MAGIC_STRING__NONE;
    // The range depends on the total size alone, so where the text is divided has no effect on
    // which ids are tried.
    int lo = lit_magic_string_first_id_by_length[size];
    int hi = lit_magic_string_first_id_by_length[size + 1] - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        // Every text in the range is exactly size1 + size2 bytes long, which is what
        // prv_compare_pair needs in order to read the second part at its offset.
        int cmp = prv_compare_pair(bytes1, size1, bytes2, size2,
                                   (const lit_utf8_byte_t *)lit_magic_strings[mid]);
        if (cmp == 0) return (lit_magic_string_id_t)mid;
        if (cmp < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return LIT_MAGIC_STRING__NONE;
}

// The count is also the "not found" result of the two searches over registered strings, so callers
// compare a returned id with it.
uint32_t lit_get_magic_string_ex_count(void) {
    return QUOLL_CONTEXT(lit_magic_string_ex_count);
}

// The id is an index into the table registered in the current context and must be below the count;
// it is not checked here. Built-in ids are a separate numbering.
const lit_utf8_byte_t *lit_get_magic_string_ex_utf8(uint32_t id) {
    return QUOLL_CONTEXT(lit_magic_string_ex_array)[id];
}

// The size comes from the host's array and is not measured, so registered texts need no
// terminating zero.
lit_utf8_size_t lit_get_magic_string_ex_size(uint32_t id) {
    return QUOLL_CONTEXT(lit_magic_string_ex_sizes)[id];
}

// Returns the index of the registered string, or the count when there is none: with 5 strings
// registered, a result of 5 means no match. Unlike the built-in table there are no bounds by
// length, so the search runs over the whole table and compares size first.
uint32_t lit_is_ex_utf8_string_magic(const lit_utf8_byte_t *bytes, lit_utf8_size_t size) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    uint32_t count = ctx->lit_magic_string_ex_count;
    // The count must be tested first, because count - 1 would wrap around at zero. The table is
    // sorted by size, so its last entry is the longest, and any longer text can be turned away at
    // once.
    if (count == 0 || ctx->lit_magic_string_ex_sizes[count - 1] < size) return count;
    // Signed 64-bit bounds let hi drop to -1 when the text sorts before entry 0, and keep lo + hi
    // from overflowing for any 32-bit count.
    int64_t lo = 0, hi = (int64_t)count - 1;
    while (lo <= hi) {
        int64_t mid = (lo + hi) / 2;
        int cmp = prv_compare_sized(bytes, size, ctx->lit_magic_string_ex_array[mid],
                                    ctx->lit_magic_string_ex_sizes[mid]);
        if (cmp == 0) return (uint32_t)mid;
        if (cmp < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return count;
}

// The counterpart of lit_is_ex_utf8_string_magic for a text in two parts, with the same result: an
// index, or the count for no match.
uint32_t lit_is_ex_utf8_string_pair_magic(const lit_utf8_byte_t *bytes1, lit_utf8_size_t size1,
                                          const lit_utf8_byte_t *bytes2, lit_utf8_size_t size2) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    uint32_t count = ctx->lit_magic_string_ex_count;
    lit_utf8_size_t size = size1 + size2;
    if (count == 0 || ctx->lit_magic_string_ex_sizes[count - 1] < size) return count;
    int64_t lo = 0, hi = (int64_t)count - 1;
    while (lo <= hi) {
        int64_t mid = (lo + hi) / 2;
        lit_utf8_size_t mid_size = ctx->lit_magic_string_ex_sizes[mid];
        // Reproduces the order of prv_compare_sized for a divided text. Bytes are compared only
        // when the sizes agree, which also keeps prv_compare_pair within the registered text.
        int cmp = size != mid_size ? (size < mid_size ? -1 : 1)
                                   : prv_compare_pair(bytes1, size1, bytes2, size2,
                                                      ctx->lit_magic_string_ex_array[mid]);
        if (cmp == 0) return (uint32_t)mid;
        if (cmp < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return count;
}

// Only the pointers are stored, so both arrays and the texts must stay alive and unchanged while
// the context uses them. The entries must be sorted by size and then by bytes, or the binary
// searches will miss some. Nothing is checked here. A second call replaces the first table, and
// ids obtained earlier then index the new one.
void quoll_register_magic_strings(const uint8_t *const *strings_p, uint32_t count,
                                  const uint32_t *sizes_p) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    ctx->lit_magic_string_ex_array = strings_p;
    ctx->lit_magic_string_ex_count = count;
    ctx->lit_magic_string_ex_sizes = sizes_p;
}
