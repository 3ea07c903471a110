// Structured objects: trees of typed nodes, built, walked and edited in memory, and their
// definite-length CBOR form.
#pragma once

#include <cstddef>
#include <cstdint>

enum eOvSmoType : int32_t {
    OV_SMO_TYPE_OBJECT = 0, // children have names
    OV_SMO_TYPE_ARRAY = 1,
    OV_SMO_TYPE_STRING = 2,
    OV_SMO_TYPE_BYTES = 3,
    OV_SMO_TYPE_INTEGER = 4,
    OV_SMO_TYPE_FLOAT = 5,
    OV_SMO_TYPE_SYMBOL = 6,
};

enum eOvSmoSymbol : uint32_t {
    OV_SMO_SYMBOL_FALSE = 0,
    OV_SMO_SYMBOL_TRUE = 1,
    OV_SMO_SYMBOL_NULL = 2,
    OV_SMO_SYMBOL_UNDEFINED = 3,
};

enum eOvSmoResult : int32_t {
    OV_SMO_SUCCESS = 0,
    OV_SMO_BAD_ARGUMENT = 1,      // a symbol above 3, a node type outside 0-6
    OV_SMO_INVALID_OPERATION = 2, // a tree operation that does not suit the nodes
    OV_SMO_UNSUPPORTED = 3,       // another format, a tag, half precision, indefinite length
    OV_SMO_TRUNCATED = 4,         // input truncated or empty
    OV_SMO_BUFFER_TOO_SMALL = 5,
    OV_SMO_OUT_OF_RANGE = 6, // a length beyond 32 bits, an integer beyond the signed 64-bit range
    OV_SMO_OUT_OF_MEMORY = 7,
    OV_SMO_MALFORMED = 8, // a member without a text key, or input ending inside a container
};

// The only serialization format.
constexpr int32_t OV_SMO_FORMAT_CBOR = 0;

// Every node is allocated and freed through the allocator it was made with.
struct sOvSmoAllocator {
    void *(*allocate)(sOvSmoAllocator *self, size_t size);
    void (*free)(sOvSmoAllocator *self, void *pointer);
};

// One node: the record followed, in the same block, by its payload (a string's text and
// terminator, a bytes node's bytes).
struct sOvSmoNode {
    char *name; // object members only, an allocator-owned copy
    sOvSmoNode *parent;
    sOvSmoNode *first_child;
    sOvSmoNode *last_child;
    sOvSmoNode *next;
    sOvSmoNode *prev;
    int32_t type; // eOvSmoType
    union {
        void *data; // strings and bytes: the payload, or null for empty bytes
        int64_t integer;
        double real;
        uint32_t symbol;
    } value;
    uint32_t byte_count; // bytes nodes; string nodes keep their length here too
    sOvSmoAllocator *allocator;
};

// The allocator used when none is given: the standard library's malloc and free.
sOvSmoAllocator *Ov_Smo_DefaultAllocator();

// Construction: a new detached node, or null when memory runs out.
sOvSmoNode *Ov_Smo_CreateNode(sOvSmoAllocator *allocator, int32_t type, size_t payload_size);
sOvSmoNode *Ov_Smo_CreateObject(sOvSmoAllocator *allocator);
sOvSmoNode *Ov_Smo_CreateArray(sOvSmoAllocator *allocator);
// length 0 with a text means strlen.
sOvSmoNode *Ov_Smo_CreateString(sOvSmoAllocator *allocator, const char *text, size_t length);
sOvSmoNode *Ov_Smo_CreateBytes(sOvSmoAllocator *allocator, const void *data, size_t length);
sOvSmoNode *Ov_Smo_CreateInteger(sOvSmoAllocator *allocator, int64_t value);
sOvSmoNode *Ov_Smo_CreateFloat(sOvSmoAllocator *allocator, double value);
// Null for a symbol above 3.
sOvSmoNode *Ov_Smo_CreateSymbol(sOvSmoAllocator *allocator, uint32_t symbol);
// Builds a tree from a format: "{" "}" "[" "]" containers; values "s" text, "i" int, "I" int64,
// "f" double, "b" pointer and int length, "T" "F" "N" "U" symbols; inside an object each member
// is "name=" followed by its value, a lone "=" taking the name from the next argument. The root
// or null (a mismatch, a missing "=", a second top-level item, an open container).
sOvSmoNode *Ov_Smo_Build(sOvSmoAllocator *allocator, const char *format, ...);

// Appends a detached, unnamed child; an object parent needs a name (copied; length 0 means
// strlen), an array parent takes none. 2 when the nodes do not suit, 7 without memory, else 0.
int32_t Ov_Smo_AddChild(sOvSmoNode *parent, const char *name, size_t name_length,
                        sOvSmoNode *child);
// Detaches the node and frees it with its subtree, without recursion; 0.
int32_t Ov_Smo_Destroy(sOvSmoNode *node);

uint32_t Ov_Smo_GetChildCount(const sOvSmoNode *node);
sOvSmoNode *Ov_Smo_GetFirstChild(const sOvSmoNode *node);
sOvSmoNode *Ov_Smo_GetNext(const sOvSmoNode *node);
sOvSmoNode *Ov_Smo_GetParent(const sOvSmoNode *node);
// The first child whose name equals name exactly.
sOvSmoNode *Ov_Smo_GetChildByName(const sOvSmoNode *node, const char *name);
// Segments separated by "." or starting with "[": "[n]" the n-th child, any other segment the
// first child with exactly that name. Null when a step finds nothing or a segment is empty.
sOvSmoNode *Ov_Smo_GetByPath(const sOvSmoNode *node, const char *path);

int32_t Ov_Smo_GetType(const sOvSmoNode *node);
const char *Ov_Smo_GetName(const sOvSmoNode *node);
const char *Ov_Smo_GetString(const sOvSmoNode *node);
const void *Ov_Smo_GetBytes(const sOvSmoNode *node, uint32_t *out_length);
// Integer nodes, float nodes truncated (and held to the 64-bit range), else 0.
int64_t Ov_Smo_GetInteger(const sOvSmoNode *node);
double Ov_Smo_GetFloat(const sOvSmoNode *node);
uint32_t Ov_Smo_GetSymbol(const sOvSmoNode *node);

// Setters act on a node of the matching type only and answer the node now in the tree. A string
// or bytes value longer than the current one goes into a new node that takes the old one's name
// and place; null when memory runs out (the old node then stays).
sOvSmoNode *Ov_Smo_SetInteger(sOvSmoNode *node, int64_t value);
sOvSmoNode *Ov_Smo_SetFloat(sOvSmoNode *node, double value);
sOvSmoNode *Ov_Smo_SetSymbol(sOvSmoNode *node, uint32_t symbol);
sOvSmoNode *Ov_Smo_SetString(sOvSmoNode *node, const char *text, size_t length);
sOvSmoNode *Ov_Smo_SetBytes(sOvSmoNode *node, const void *data, size_t length);

// CBOR. With a null buffer *length becomes the size the encoding needs; with a buffer *length is
// its size on entry and the bytes written on return (5 when it is too small: the items written
// before stay). Format 0 only (else 3 and a length of 0).
int32_t Ov_Smo_Serialize(const sOvSmoNode *root, int32_t format, uint8_t *buffer, uint32_t *length);
int32_t Ov_Smo_Serialize_CBOR(const sOvSmoNode *root, uint8_t *buffer, uint32_t *length);
// Builds the tree of the first CBOR item: nodes from the tree allocator, the parser's stack from
// the work allocator (either null: the default). Bytes after the item are ignored.
int32_t Ov_Smo_Deserialize(sOvSmoAllocator *tree_allocator, sOvSmoAllocator *work_allocator,
                           int32_t format, const uint8_t *data, size_t length,
                           sOvSmoNode **out_root);

// Receives the items that Ov_Smo_ParseCBOR reads; a non-zero answer stops the parse with it. A
// null callback ignores its items.
struct sOvSmoListener {
    int32_t (*on_integer)(sOvSmoListener *self, int64_t value);
    int32_t (*on_float)(sOvSmoListener *self, double value);
    int32_t (*on_symbol)(sOvSmoListener *self, uint32_t symbol);
    int32_t (*on_text)(sOvSmoListener *self, const uint8_t *bytes, uint32_t length);
    int32_t (*on_bytes)(sOvSmoListener *self, const uint8_t *bytes, uint32_t length);
    int32_t (*on_map)(sOvSmoListener *self, uint32_t pairs);
    int32_t (*on_array)(sOvSmoListener *self, uint32_t items);
};
// Reads the head and content of one item, reports it and subtracts the bytes consumed from
// *remaining. A container's items are not consumed: they are the items that follow.
int32_t Ov_Smo_ParseCBOR(sOvSmoListener *listener, const uint8_t *data, size_t *remaining);

// Item encoders for callers that stream their own layout. With a null *cursor nothing is written
// and the item's size is added to *available (a measuring pass); else the item is written, the
// cursor advances and the room shrinks, or 5 when it does not fit (nothing written).
int32_t Ov_Smo_Serialize_CBOR_Object(uint8_t **cursor, uint32_t *available, uint32_t pairs);
int32_t Ov_Smo_Serialize_CBOR_Array(uint8_t **cursor, uint32_t *available, uint32_t items);
// length 0 means strlen.
int32_t Ov_Smo_Serialize_CBOR_String(uint8_t **cursor, uint32_t *available, const char *text,
                                     uint32_t length);
// Writes only a text head and hands back where its length bytes of text go (skipped over).
int32_t Ov_Smo_Serialize_CBOR_StringPrep(uint8_t **cursor, uint32_t *available, uint32_t length,
                                         uint8_t **out_payload);
int32_t Ov_Smo_Serialize_CBOR_Bytes(uint8_t **cursor, uint32_t *available, const void *data,
                                    uint32_t length);
int32_t Ov_Smo_Serialize_CBOR_Integer(uint8_t **cursor, uint32_t *available, int64_t value);
int32_t Ov_Smo_Serialize_CBOR_Float(uint8_t **cursor, uint32_t *available, double value);
int32_t Ov_Smo_Serialize_CBOR_Symbol(uint8_t **cursor, uint32_t *available, uint32_t symbol);
