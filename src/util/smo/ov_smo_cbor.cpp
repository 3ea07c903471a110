// Structured objects in definite-length CBOR: item encoders, tree serialization, the item parser
// and tree deserialization.
#include "util/smo/ov_smo.h"

#include <cstring>

// CBOR major types.
static constexpr uint8_t kMajorUnsigned = 0;
// The head value n of this type stands for -1 - n, so -1 is carried as 0 and -500 as 499.
static constexpr uint8_t kMajorNegative = 1;
static constexpr uint8_t kMajorBytes = 2;
static constexpr uint8_t kMajorText = 3;
static constexpr uint8_t kMajorArray = 4;
static constexpr uint8_t kMajorMap = 5;
static constexpr uint8_t kMajorTag = 6;
static constexpr uint8_t kMajorSimple = 7;
// Initial bytes of major type 7.
static constexpr uint8_t kSimpleFalse = 0xF4;
// This and the next constant are compared with the low five bits of the initial byte, which the
// parser keeps in info. With major type 7 in the top three bits, 7 << 5 | 27 gives the whole byte
// 0xFB below.
static constexpr uint8_t kSimpleFloat32 = 26;
static constexpr uint8_t kSimpleFloat64 = 27;
static constexpr uint8_t kInitialFloat64 = 0xFB;

// Head: size of the shortest head for a value.
static uint32_t prv_cbor_head_size(uint64_t value) {
    // Values up to 23 sit in the low five bits of the initial byte itself. Larger ones take 1, 2,
    // 4 or 8 bytes after it, hence sizes 2, 3, 5 and 9.
    if (value < 24) return 1;
    if (value <= 0xFF) return 2;
    if (value <= 0xFFFF) return 3;
    if (value <= 0xFFFFFFFFull) return 5;
    return 9;
}

// The caller must have reserved prv_cbor_head_size(value) bytes at out; nothing is checked here.
// An array of 500 items becomes 0x99 0x01 0xF4: 4 << 5 | 25, then 500 in two bytes.
static void prv_cbor_write_head(uint8_t *out, uint8_t major, uint64_t value) {
    uint32_t size = prv_cbor_head_size(value);
    uint8_t base = (uint8_t)(major << 5);
    switch (size) {
    case 1:
        out[0] = (uint8_t)(base | value);
        return;
    case 2:
        out[0] = base | 24;
        break;
    case 3:
        out[0] = base | 25;
        break;
    case 5:
        out[0] = base | 26;
        break;
    default:
        out[0] = base | 27;
        break;
    }
    // Most significant byte first, as CBOR requires. For 500 the size is 3, so i = 1 shifts by 8
    // and writes 0x01, and i = 2 shifts by 0 and writes 0xF4.
    for (uint32_t i = 1; i < size; i++) out[i] = (uint8_t)(value >> (8 * (size - 1 - i)));
}

// Reserves size bytes at the cursor (or counts them while measuring); null when measuring or
// when they do not fit (then *ok is false).
static uint8_t *prv_cbor_take(uint8_t **cursor, uint32_t *available, uint64_t size, bool *ok) {
    *ok = true;
    // A null cursor selects measuring. *available then counts up instead of down, so a measuring
    // caller has to start it at 0.
    if (!*cursor) {
        *available += (uint32_t)size;
        return nullptr;
    }
    // size is 64 bits wide, so a head plus a payload close to 4 GiB is compared without wrapping.
    // On failure neither the cursor nor *available has moved.
    if (size > *available) {
        *ok = false;
        return nullptr;
    }
    uint8_t *at = *cursor;
    *cursor += size;
    *available -= (uint32_t)size;
    return at;
}

// A head followed by payload bytes (copied when given).
static int32_t prv_cbor_item(uint8_t **cursor, uint32_t *available, uint8_t major, uint64_t value,
                             const void *payload, uint32_t payload_length) {
    if (!cursor || !available) return OV_SMO_BAD_ARGUMENT;
    uint32_t head = prv_cbor_head_size(value);
    bool ok;
    // Head and payload are reserved together, so an item that does not fit leaves no stray head in
    // the buffer.
    uint8_t *at = prv_cbor_take(cursor, available, (uint64_t)head + payload_length, &ok);
    if (!ok) return OV_SMO_BUFFER_TOO_SMALL;
    // Measuring also yields null but with ok true, which is why ok is tested first and the pointer
    // only decides whether to write.
    if (at) {
        prv_cbor_write_head(at, major, value);
        // A null payload with a length keeps the space reserved but unwritten;
        // Ov_Smo_Serialize_CBOR_StringPrep depends on this.
        if (payload && payload_length) memcpy(at + head, payload, payload_length);
    }
    return OV_SMO_SUCCESS;
}

// Writes only the head. The caller must follow it with exactly this many key and value pairs, so 3
// pairs mean 6 further items.
int32_t Ov_Smo_Serialize_CBOR_Object(uint8_t **cursor, uint32_t *available, uint32_t pairs) {
    return prv_cbor_item(cursor, available, kMajorMap, pairs, nullptr, 0);
}

int32_t Ov_Smo_Serialize_CBOR_Array(uint8_t **cursor, uint32_t *available, uint32_t items) {
    return prv_cbor_item(cursor, available, kMajorArray, items, nullptr, 0);
}

int32_t Ov_Smo_Serialize_CBOR_String(uint8_t **cursor, uint32_t *available, const char *text,
                                     uint32_t length) {
    if (!text) return OV_SMO_BAD_ARGUMENT;
    // Length 0 means "measure the text", so text must then be zero-terminated. With a length
    // given, no terminator is needed.
    if (length == 0) length = (uint32_t)strlen(text);
    return prv_cbor_item(cursor, available, kMajorText, length, text, length);
}

int32_t Ov_Smo_Serialize_CBOR_StringPrep(uint8_t **cursor, uint32_t *available, uint32_t length,
                                         uint8_t **out_payload) {
    if (!cursor || !available) return OV_SMO_BAD_ARGUMENT;
    // Remembered because a null cursor stays null while measuring, and there is then no payload
    // address to hand out.
    uint8_t *start = *cursor;
    int32_t rc = prv_cbor_item(cursor, available, kMajorText, length, nullptr, length);
    // After success the cursor stands just past the payload, so stepping back by length finds its
    // first byte. The caller fills those bytes in afterwards.
    if (out_payload) *out_payload = rc == OV_SMO_SUCCESS && start ? *cursor - length : nullptr;
    return rc;
}

int32_t Ov_Smo_Serialize_CBOR_Bytes(uint8_t **cursor, uint32_t *available, const void *data,
                                    uint32_t length) {
    if (!data && length) return OV_SMO_BAD_ARGUMENT;
    return prv_cbor_item(cursor, available, kMajorBytes, length, data, length);
}

int32_t Ov_Smo_Serialize_CBOR_Integer(uint8_t **cursor, uint32_t *available, int64_t value) {
    // For a negative value the bitwise complement equals -1 - value: -500 gives 499 and is written
    // as 0x39 0x01 0xF3.
    if (value >= 0)
        return prv_cbor_item(cursor, available, kMajorUnsigned, (uint64_t)value, nullptr, 0);
    // -1 - n without overflow for the smallest value.
    return prv_cbor_item(cursor, available, kMajorNegative, ~(uint64_t)value, nullptr, 0);
}

int32_t Ov_Smo_Serialize_CBOR_Float(uint8_t **cursor, uint32_t *available, double value) {
    if (!cursor || !available) return OV_SMO_BAD_ARGUMENT;
    bool ok;
    // Every number takes the 64-bit form, one initial byte plus eight, even if a shorter form
    // would hold it exactly. The size therefore does not depend on the value.
    uint8_t *at = prv_cbor_take(cursor, available, 9, &ok);
    if (!ok) return OV_SMO_BUFFER_TOO_SMALL;
    if (at) {
        uint64_t bits;
        memcpy(&bits, &value, sizeof bits);
        at[0] = kInitialFloat64;
        // Shifting the integer image puts the sign and exponent first whatever the host's byte
        // order. 1.5 becomes 0xFB 0x3F 0xF8 and six zero bytes.
        for (int i = 0; i < 8; i++) at[1 + i] = (uint8_t)(bits >> (56 - 8 * i));
    }
    return OV_SMO_SUCCESS;
}

int32_t Ov_Smo_Serialize_CBOR_Symbol(uint8_t **cursor, uint32_t *available, uint32_t symbol) {
    // The symbol is added to the byte for false, so symbol numbers must keep CBOR's order: false,
    // true, null, undefined. Symbol 2 gives 0xF6, and the parser undoes this with info - 20.
    if (!cursor || !available || symbol > OV_SMO_SYMBOL_UNDEFINED) return OV_SMO_BAD_ARGUMENT;
    bool ok;
    uint8_t *at = prv_cbor_take(cursor, available, 1, &ok);
    if (!ok) return OV_SMO_BUFFER_TOO_SMALL;
    if (at) at[0] = (uint8_t)(kSimpleFalse + symbol);
    return OV_SMO_SUCCESS;
}

// One node's head and content (not its name, not its children).
static int32_t prv_cbor_write_node(const sOvSmoNode *node, uint8_t **cursor, uint32_t *available) {
    // A container contributes just its child count here; the walk in Ov_Smo_Serialize_CBOR must
    // then emit that many children for the output to be well formed.
    switch (node->type) {
    case OV_SMO_TYPE_OBJECT:
        return Ov_Smo_Serialize_CBOR_Object(cursor, available, Ov_Smo_GetChildCount(node));
    case OV_SMO_TYPE_ARRAY:
        return Ov_Smo_Serialize_CBOR_Array(cursor, available, Ov_Smo_GetChildCount(node));
    case OV_SMO_TYPE_STRING:
        // Goes past Ov_Smo_Serialize_CBOR_String because that one takes length 0 as a request to
        // measure. Here byte_count is final, so zero bytes inside the text survive.
        return prv_cbor_item(cursor, available, kMajorText, node->byte_count, node->value.data,
                             node->byte_count);
    case OV_SMO_TYPE_BYTES:
        return Ov_Smo_Serialize_CBOR_Bytes(cursor, available, node->value.data, node->byte_count);
    case OV_SMO_TYPE_INTEGER:
        return Ov_Smo_Serialize_CBOR_Integer(cursor, available, node->value.integer);
    case OV_SMO_TYPE_FLOAT:
        return Ov_Smo_Serialize_CBOR_Float(cursor, available, node->value.real);
    case OV_SMO_TYPE_SYMBOL:
        return Ov_Smo_Serialize_CBOR_Symbol(cursor, available, node->value.symbol);
    default:
        return OV_SMO_BAD_ARGUMENT;
    }
}

// Without a buffer this only measures: the incoming *length is ignored and the needed size is
// returned in it. With a buffer, *length is its capacity on entry and the bytes written on return.
int32_t Ov_Smo_Serialize_CBOR(const sOvSmoNode *root, uint8_t *buffer, uint32_t *length) {
    if (!root || !length) return OV_SMO_BAD_ARGUMENT;
    uint8_t *cursor = buffer;
    uint32_t available = buffer ? *length : 0;
    uint32_t size = available;
    // Pre-order without recursion: first child, else next sibling, else up to an ancestor's
    // next sibling, never above the root.
    const sOvSmoNode *node = root;
    int32_t rc = OV_SMO_SUCCESS;
    while (node) {
        // A member's name goes out right before its value, which gives CBOR's key and value order.
        // The root's own name is dropped, since no enclosing map could hold it.
        if (node != root && node->name)
            rc = Ov_Smo_Serialize_CBOR_String(&cursor, &available, node->name,
                                              (uint32_t)strlen(node->name));
        if (rc == OV_SMO_SUCCESS) rc = prv_cbor_write_node(node, &cursor, &available);
        // The length is still set after a failure: it then covers the complete items before the
        // one that failed.
        if (rc != OV_SMO_SUCCESS) break;
        if (node->first_child) {
            node = node->first_child;
            continue;
        }
        while (node != root && !node->next) node = node->parent;
        // For {a: [1, 2], b: 3} the order is root, a, 1, 2, b. After 2 the climb stops at a, whose
        // sibling is b; after b it reaches the root and the walk ends.
        node = node == root ? nullptr : node->next;
    }
    *length = buffer ? size - available : available;
    return rc;
}

int32_t Ov_Smo_Serialize(const sOvSmoNode *root, int32_t format, uint8_t *buffer,
                         uint32_t *length) {
    if (format != OV_SMO_FORMAT_CBOR) {
        if (length) *length = 0;
        return OV_SMO_UNSUPPORTED;
    }
    return Ov_Smo_Serialize_CBOR(root, buffer, length);
}

static double prv_cbor_float32(uint32_t bits) {
    float value;
    // Copying the bits reinterprets them without breaking the aliasing rules; the widening to
    // double on return is exact.
    memcpy(&value, &bits, sizeof value);
    return value;
}

static double prv_cbor_float64(uint64_t bits) {
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

// Handles one item per call. For an array or map that is only its head, and the items inside come
// through later calls. *remaining changes only on success, so the caller finds the next item at
// the end of the data minus *remaining. A callback left null means the item is checked and
// skipped.
int32_t Ov_Smo_ParseCBOR(sOvSmoListener *listener, const uint8_t *data, size_t *remaining) {
    if (!listener || !remaining || (!data && *remaining)) return OV_SMO_BAD_ARGUMENT;
    size_t available = *remaining;
    if (available == 0) return OV_SMO_TRUNCATED;
    uint8_t initial = data[0];
    uint8_t major = initial >> 5;
    uint8_t info = initial & 0x1F;
    uint64_t value = info;
    size_t head = 1;
    if (info >= 24 && info <= 27) {
        // info 24, 25, 26 and 27 announce 1, 2, 4 and 8 more bytes.
        size_t extra = (size_t)1 << (info - 24);
        if (available < 1 + extra) return OV_SMO_TRUNCATED;
        value = 0;
        // The bytes 0x01 0xF4 build up as 1, then 1 << 8 | 0xF4 = 500. Longer heads than needed
        // are accepted too: 0x18 0x05 reads as 5.
        for (size_t i = 0; i < extra; i++) value = value << 8 | data[1 + i];
        head += extra;
    } else if (info >= 28) {
        return OV_SMO_UNSUPPORTED; // reserved, or an indefinite length
    }
    int32_t rc = OV_SMO_SUCCESS;
    size_t consumed = head;
    switch (major) {
    case kMajorUnsigned:
    case kMajorNegative:
        // One limit serves both signs: n = INT64_MAX gives -1 - n = INT64_MIN, the smallest value
        // the callback's type can hold.
        if (value > (uint64_t)INT64_MAX) return OV_SMO_OUT_OF_RANGE;
        if (listener->on_integer)
            rc = listener->on_integer(listener, major == kMajorUnsigned ? (int64_t)value
                                                                        : -1 - (int64_t)value);
        break;
    case kMajorBytes:
    case kMajorText:
        if (value > UINT32_MAX) return OV_SMO_OUT_OF_RANGE;
        // head never exceeds available at this point, so the subtraction cannot wrap, whereas head
        // + value could where size_t is 32 bits.
        if (available - head < value) return OV_SMO_TRUNCATED;
        consumed += (size_t)value;
        // The callback gets a pointer into the input, not a copy, and null for an empty string.
        if (major == kMajorText && listener->on_text)
            rc = listener->on_text(listener, value ? data + head : nullptr, (uint32_t)value);
        else if (major == kMajorBytes && listener->on_bytes)
            rc = listener->on_bytes(listener, value ? data + head : nullptr, (uint32_t)value);
        break;
    case kMajorArray:
    case kMajorMap:
        if (value > UINT32_MAX) return OV_SMO_OUT_OF_RANGE;
        if (major == kMajorArray && listener->on_array)
            rc = listener->on_array(listener, (uint32_t)value);
        else if (major == kMajorMap && listener->on_map)
            rc = listener->on_map(listener, (uint32_t)value);
        break;
    case kMajorTag:
        return OV_SMO_UNSUPPORTED;
    case kMajorSimple:
    default:
        // The values 20 to 23 become symbols 0 to 3, the numbering the serializer adds to 0xF4.
        if (info >= 20 && info <= 23) {
            if (listener->on_symbol) rc = listener->on_symbol(listener, info - 20u);
        } else if (info == kSimpleFloat32) {
            if (listener->on_float)
                rc = listener->on_float(listener, prv_cbor_float32((uint32_t)value));
        } else if (info == kSimpleFloat64) {
            if (listener->on_float) rc = listener->on_float(listener, prv_cbor_float64(value));
        } else {
            return OV_SMO_UNSUPPORTED; // half precision and the other simple values
        }
        break;
    }
    // A callback's error stops the parse with *remaining untouched, as if the item had not been
    // read.
    if (rc != OV_SMO_SUCCESS) return rc;
    *remaining = available - consumed;
    return OV_SMO_SUCCESS;
}

// Deserializing: the listener builds nodes and keeps a stack of open containers.

struct sSmoFrame {
    // Not owned by the frame: the node already hangs in the tree, or is its root, when the frame
    // is pushed.
    sOvSmoNode *container;
    uint64_t due;        // members (objects) or items (arrays) still to come
    const uint8_t *name; // the pending member name, still in the input
    uint32_t name_length;
    // Needed beside the pointer, because an empty key arrives as null with length 0 and would look
    // like no key at all.
    bool has_name;
    sSmoFrame *below;
};

// State shared by the callbacks during one Ov_Smo_Deserialize call. Nodes come from tree and
// frames from work; top is the innermost open container, and root is set as soon as the first item
// arrives, long before complete.
struct sSmoDeserialize {
    sOvSmoListener listener; // first, so that the callbacks find the whole record
    sOvSmoAllocator *tree;
    sOvSmoAllocator *work;
    sOvSmoNode *root;
    sSmoFrame *top;
    bool complete;
};

static sSmoDeserialize *prv_smo_state(sOvSmoListener *listener) {
    return (sSmoDeserialize *)listener;
}

static void prv_smo_pop(sSmoDeserialize *state) {
    sSmoFrame *frame = state->top;
    state->top = frame->below;
    // Only the bookkeeping goes; the container node stays in the tree.
    state->work->free(state->work, frame);
}

// Closes every container whose items have all come; the root's completion ends the parse.
static void prv_smo_close_complete(sSmoDeserialize *state) {
    while (state->top && state->top->due == 0) prv_smo_pop(state);
    // In [[1]] the outer array already has due 0 once the inner one is placed, but it waits below
    // it on the stack. Placing 1 brings the inner to 0, so both are popped and the parse is
    // complete.
    if (!state->top) state->complete = true;
}

// Places a new node: as the root, or into the open container with its pending name.
static int32_t prv_smo_place(sSmoDeserialize *state, sOvSmoNode *node, uint64_t count) {
    // Failed node creation is caught here for all callbacks, so they pass on what the create
    // functions return without testing it.
    if (!node) return OV_SMO_OUT_OF_MEMORY;
    sSmoFrame *frame = state->top;
    if (!frame) {
        state->root = node;
    } else {
        bool object = frame->container->type == OV_SMO_TYPE_OBJECT;
        if (object && !frame->has_name) {
            // The node is not attached yet, so destroying the root later would not reach it.
            Ov_Smo_Destroy(node);
            return OV_SMO_MALFORMED;
        }
        // An empty key arrives without bytes; "" keeps it a name (length 0 then reads as 0).
        const char *name = nullptr;
        if (object) name = frame->name_length ? (const char *)frame->name : "";
        int32_t rc = Ov_Smo_AddChild(frame->container, name, frame->name_length, node);
        if (rc != OV_SMO_SUCCESS) {
            Ov_Smo_Destroy(node);
            return rc;
        }
        // The name is used up, so the next item at this level is taken as a key again.
        frame->has_name = false;
        // Counted when the child is placed, not when it is finished. A parent may thus stand at 0
        // while its last child is still open.
        frame->due--;
    }
    bool container = node->type == OV_SMO_TYPE_OBJECT || node->type == OV_SMO_TYPE_ARRAY;
    // An empty container gets no frame, since no later item would close it. It falls through like
    // a scalar and may complete its parents.
    if (container && count > 0) {
        sSmoFrame *open = (sSmoFrame *)state->work->allocate(state->work, sizeof(sSmoFrame));
        // The node already belongs to the tree here, so it is left for Ov_Smo_Deserialize to
        // destroy with the root.
        if (!open) return OV_SMO_OUT_OF_MEMORY;
        *open = sSmoFrame{node, count, nullptr, 0, false, state->top};
        state->top = open;
        return OV_SMO_SUCCESS;
    }
    prv_smo_close_complete(state);
    return OV_SMO_SUCCESS;
}

// In an object, an item at a key position must be a text string: it names the next member.
static bool prv_smo_wants_key(const sSmoDeserialize *state) {
    return state->top && state->top->container->type == OV_SMO_TYPE_OBJECT && !state->top->has_name;
}

static int32_t prv_smo_on_integer(sOvSmoListener *self, int64_t value) {
    sSmoDeserialize *state = prv_smo_state(self);
    if (prv_smo_wants_key(state)) return OV_SMO_MALFORMED;
    return prv_smo_place(state, Ov_Smo_CreateInteger(state->tree, value), 0);
}

static int32_t prv_smo_on_float(sOvSmoListener *self, double value) {
    sSmoDeserialize *state = prv_smo_state(self);
    if (prv_smo_wants_key(state)) return OV_SMO_MALFORMED;
    return prv_smo_place(state, Ov_Smo_CreateFloat(state->tree, value), 0);
}

static int32_t prv_smo_on_symbol(sOvSmoListener *self, uint32_t symbol) {
    sSmoDeserialize *state = prv_smo_state(self);
    if (prv_smo_wants_key(state)) return OV_SMO_MALFORMED;
    return prv_smo_place(state, Ov_Smo_CreateSymbol(state->tree, symbol), 0);
}

static int32_t prv_smo_on_text(sOvSmoListener *self, const uint8_t *bytes, uint32_t length) {
    sSmoDeserialize *state = prv_smo_state(self);
    if (prv_smo_wants_key(state)) {
        // A key creates no node and leaves due alone. A map of 2 pairs thus starts at due 2 and
        // takes 4 items to finish.
        state->top->name = bytes;
        state->top->name_length = length;
        state->top->has_name = true;
        return OV_SMO_SUCCESS;
    }
    // One byte more than the text, for the terminator. byte_count leaves it out, so serializing
    // the node again gives the same length.
    sOvSmoNode *node = Ov_Smo_CreateNode(state->tree, OV_SMO_TYPE_STRING, (size_t)length + 1);
    if (node) {
        if (length) memcpy(node->value.data, bytes, length);
        ((char *)node->value.data)[length] = '\0';
        node->byte_count = length;
    }
    return prv_smo_place(state, node, 0);
}

static int32_t prv_smo_on_bytes(sOvSmoListener *self, const uint8_t *bytes, uint32_t length) {
    sSmoDeserialize *state = prv_smo_state(self);
    if (prv_smo_wants_key(state)) return OV_SMO_MALFORMED;
    return prv_smo_place(state, Ov_Smo_CreateBytes(state->tree, bytes, length), 0);
}

static int32_t prv_smo_on_map(sOvSmoListener *self, uint32_t pairs) {
    sSmoDeserialize *state = prv_smo_state(self);
    if (prv_smo_wants_key(state)) return OV_SMO_MALFORMED;
    return prv_smo_place(state, Ov_Smo_CreateObject(state->tree), pairs);
}

static int32_t prv_smo_on_array(sOvSmoListener *self, uint32_t items) {
    sSmoDeserialize *state = prv_smo_state(self);
    if (prv_smo_wants_key(state)) return OV_SMO_MALFORMED;
    return prv_smo_place(state, Ov_Smo_CreateArray(state->tree), items);
}

// On success the caller owns the returned tree; on any error *out_root is null. Reading stops when
// the root item is complete, and bytes after it are not looked at.
int32_t Ov_Smo_Deserialize(sOvSmoAllocator *tree_allocator, sOvSmoAllocator *work_allocator,
                           int32_t format, const uint8_t *data, size_t length,
                           sOvSmoNode **out_root) {
    if (!out_root) return OV_SMO_BAD_ARGUMENT;
    *out_root = nullptr;
    if (format != OV_SMO_FORMAT_CBOR) return OV_SMO_UNSUPPORTED;
    if (!data || length == 0) return OV_SMO_TRUNCATED;
    sSmoDeserialize state = {};
    // Filled by position, so this order must match the field order of sOvSmoListener.
    state.listener = {prv_smo_on_integer, prv_smo_on_float, prv_smo_on_symbol, prv_smo_on_text,
                      prv_smo_on_bytes,   prv_smo_on_map,   prv_smo_on_array};
    state.tree = tree_allocator ? tree_allocator : Ov_Smo_DefaultAllocator();
    state.work = work_allocator ? work_allocator : Ov_Smo_DefaultAllocator();
    size_t remaining = length;
    int32_t rc = OV_SMO_SUCCESS;
    while (!state.complete) {
        // Tested before parsing, since Ov_Smo_ParseCBOR would report empty input as truncated.
        // Input ending between items is therefore malformed, while input ending within an item is
        // truncated.
        if (remaining == 0) {
            rc = OV_SMO_MALFORMED; // the input ends inside an open container
            break;
        }
        rc = Ov_Smo_ParseCBOR(&state.listener, data + (length - remaining), &remaining);
        if (rc != OV_SMO_SUCCESS) break;
    }
    while (state.top) prv_smo_pop(&state);
    // The root is attached from the first item on, so destroying it releases everything placed
    // before the error.
    if (rc != OV_SMO_SUCCESS) {
        Ov_Smo_Destroy(state.root);
        return rc;
    }
    *out_root = state.root;
    return OV_SMO_SUCCESS;
}
