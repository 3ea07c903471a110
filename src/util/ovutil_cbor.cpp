// The CBOR twin of the JSON value getter: reads members of definite-length CBOR maps.
#include "util/ovutil_cbor.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "util/ovutil_json.h"
#include "util/smo/ov_smo.h"

// Open containers the getter follows; a ninth nested one is refused.
static constexpr uint32_t kCborMaxDepth = 8;
// The text form of a number: "%lld" or "%f" of any double.
static constexpr size_t kCborNumberText = 320;

enum eCborKind {
    kCborInteger,
    kCborFloat,
    kCborSymbol,
    kCborText,
    kCborBytes,
    kCborMap,
    kCborArray
};

// One item as the parser reports it.
struct sCborItem {
    sOvSmoListener listener; // first, so that the callbacks find the whole record
    eCborKind kind;
    int64_t integer;
    double real;
    uint32_t symbol;
    const uint8_t *bytes;
    uint32_t length;
    uint64_t items; // a container's items (a map of n pairs holds 2n)
};

static sCborItem *prv_cbor_item(sOvSmoListener *self) {
    return (sCborItem *)self;
}

static int32_t prv_cbor_on_integer(sOvSmoListener *self, int64_t value) {
    prv_cbor_item(self)->kind = kCborInteger;
    prv_cbor_item(self)->integer = value;
    return 0;
}
static int32_t prv_cbor_on_float(sOvSmoListener *self, double value) {
    prv_cbor_item(self)->kind = kCborFloat;
    prv_cbor_item(self)->real = value;
    return 0;
}
static int32_t prv_cbor_on_symbol(sOvSmoListener *self, uint32_t symbol) {
    prv_cbor_item(self)->kind = kCborSymbol;
    prv_cbor_item(self)->symbol = symbol;
    return 0;
}
static int32_t prv_cbor_on_text(sOvSmoListener *self, const uint8_t *bytes, uint32_t length) {
    sCborItem *item = prv_cbor_item(self);
    item->kind = kCborText;
    item->bytes = bytes;
    item->length = length;
    return 0;
}
static int32_t prv_cbor_on_bytes(sOvSmoListener *self, const uint8_t *bytes, uint32_t length) {
    prv_cbor_on_text(self, bytes, length);
    prv_cbor_item(self)->kind = kCborBytes;
    return 0;
}
static int32_t prv_cbor_on_map(sOvSmoListener *self, uint32_t pairs) {
    prv_cbor_item(self)->kind = kCborMap;
    prv_cbor_item(self)->items = 2ull * pairs;
    return 0;
}
static int32_t prv_cbor_on_array(sOvSmoListener *self, uint32_t items) {
    prv_cbor_item(self)->kind = kCborArray;
    prv_cbor_item(self)->items = items;
    return 0;
}

static bool prv_cbor_is_container(const sCborItem *item) {
    return item->kind == kCborMap || item->kind == kCborArray;
}

// Reads the item at pos (a container's head only) and moves pos past it.
static int prv_cbor_read(const uint8_t *data, uint32_t length, uint32_t *pos, sCborItem *item) {
    *item = sCborItem{};
    item->listener = {prv_cbor_on_integer, prv_cbor_on_float, prv_cbor_on_symbol, prv_cbor_on_text,
                      prv_cbor_on_bytes,   prv_cbor_on_map,   prv_cbor_on_array};
    size_t remaining = length - *pos;
    if (Ov_Smo_ParseCBOR(&item->listener, data + *pos, &remaining) != OV_SMO_SUCCESS)
        return kov_json_unterminated;
    *pos = length - (uint32_t)remaining;
    return kov_json_ok;
}

// Moves pos past the rest of a container whose head was just read, with depth containers
// (this one included) open; an empty container is complete at its head.
static int prv_cbor_skip_contents(const uint8_t *data, uint32_t length, uint32_t *pos,
                                  const sCborItem *head, uint32_t depth) {
    if (!prv_cbor_is_container(head) || head->items == 0) return kov_json_ok;
    if (depth > kCborMaxDepth) return kov_json_unterminated;
    uint64_t due[kCborMaxDepth];
    uint32_t open = 0;
    due[open++] = head->items;
    while (open > 0) {
        sCborItem item;
        if (prv_cbor_read(data, length, pos, &item) != kov_json_ok) return kov_json_unterminated;
        if (prv_cbor_is_container(&item) && item.items > 0) {
            if (depth + open > kCborMaxDepth) return kov_json_unterminated;
            due[open++] = item.items;
            continue;
        }
        while (open > 0 && --due[open - 1] == 0) open--;
    }
    return kov_json_ok;
}

// Reads and skips one whole item at pos, inside depth open containers.
static int prv_cbor_skip(const uint8_t *data, uint32_t length, uint32_t *pos, uint32_t depth) {
    sCborItem item;
    if (prv_cbor_read(data, length, pos, &item) != kov_json_ok) return kov_json_unterminated;
    return prv_cbor_skip_contents(data, length, pos, &item, depth + 1);
}

// The text form of a scalar: into number for numbers and symbols, else the string's bytes.
static void prv_cbor_text_form(const sCborItem *item, char number[kCborNumberText],
                               const char **out_text, uint32_t *out_length) {
    static const char *const kSymbols[] = {"false", "true", "null", "undefined"};
    switch (item->kind) {
    case kCborInteger:
        snprintf(number, kCborNumberText, "%" PRId64, item->integer);
        break;
    case kCborFloat:
        snprintf(number, kCborNumberText, "%f", item->real);
        break;
    case kCborSymbol:
        snprintf(number, kCborNumberText, "%s", kSymbols[item->symbol & 3]);
        break;
    default:
        *out_text = (const char *)item->bytes;
        *out_length = item->length;
        return;
    }
    *out_text = number;
    *out_length = (uint32_t)strlen(number);
}

static int prv_cbor_copy(const char *text, uint32_t text_length, char *buffer, uint32_t size,
                         uint32_t *out_length) {
    if (text_length >= size) return kov_json_no_room;
    if (text_length) memcpy(buffer, text, text_length);
    buffer[text_length] = '\0';
    if (out_length) *out_length = text_length;
    return kov_json_ok;
}

// Copies the whole item at pos (its text form or its raw bytes), inside depth open containers.
static int prv_cbor_copy_item(const uint8_t *data, uint32_t length, uint32_t pos, uint32_t depth,
                              char *buffer, uint32_t size, uint32_t *out_length) {
    uint32_t start = pos;
    sCborItem item;
    if (prv_cbor_read(data, length, &pos, &item) != kov_json_ok) return kov_json_unterminated;
    if (prv_cbor_is_container(&item)) {
        int rc = prv_cbor_skip_contents(data, length, &pos, &item, depth + 1);
        if (rc != kov_json_ok) return rc;
        return prv_cbor_copy((const char *)data + start, pos - start, buffer, size, out_length);
    }
    char number[kCborNumberText];
    const char *text = nullptr;
    uint32_t text_length = 0;
    prv_cbor_text_form(&item, number, &text, &text_length);
    return prv_cbor_copy(text, text_length, buffer, size, out_length);
}

// The position of the value of the top-level member key (or of the top-level item without a
// key) and the number of containers open around it.
static int prv_cbor_find(const uint8_t *data, uint32_t length, const char *key, uint32_t *out_pos,
                         uint32_t *out_depth) {
    if (!key) {
        *out_pos = 0;
        *out_depth = 0;
        return kov_json_ok;
    }
    uint32_t pos = 0;
    sCborItem top;
    if (prv_cbor_read(data, length, &pos, &top) != kov_json_ok) return kov_json_unterminated;
    if (top.kind != kCborMap) return kov_json_key_missing; // only a map has members
    size_t key_length = strlen(key);
    for (uint64_t pair = 0; pair < top.items / 2; pair++) {
        sCborItem name;
        if (prv_cbor_read(data, length, &pos, &name) != kov_json_ok) return kov_json_unterminated;
        if (prv_cbor_is_container(&name)) {
            int rc = prv_cbor_skip_contents(data, length, &pos, &name, 2);
            if (rc != kov_json_ok) return rc;
        } else {
            char number[kCborNumberText];
            const char *text = nullptr;
            uint32_t text_length = 0;
            prv_cbor_text_form(&name, number, &text, &text_length);
            if (text_length == key_length &&
                (key_length == 0 || memcmp(text, key, key_length) == 0)) {
                // The key's value must follow it.
                if (pos >= length) return kov_json_unterminated;
                *out_pos = pos;
                *out_depth = 1;
                return kov_json_ok;
            }
        }
        int rc = prv_cbor_skip(data, length, &pos, 1);
        if (rc != kov_json_ok) return rc;
    }
    return kov_json_key_missing;
}

int OvUtil_Cbor_GetRawValue(const char *data, uint32_t length, const char *key, int32_t index,
                            char *buffer, uint32_t size, uint32_t *out_length) {
    if (out_length) *out_length = 0;
    if (!data) return kov_json_unterminated;
    if (!buffer || size == 0) return kov_json_no_room;
    const uint8_t *bytes = (const uint8_t *)data;
    uint32_t pos = 0, depth = 0;
    int rc = prv_cbor_find(bytes, length, key, &pos, &depth);
    if (rc != kov_json_ok) return rc;

    uint32_t start = pos;
    sCborItem value;
    if (prv_cbor_read(bytes, length, &pos, &value) != kov_json_ok) return kov_json_unterminated;
    if (value.kind != kCborArray || index < 0) {
        if (index > 0) return kov_json_index_past;
        return prv_cbor_copy_item(bytes, length, start, depth, buffer, size, out_length);
    }
    if ((uint64_t)index >= value.items) return kov_json_index_past;
    if (depth + 1 > kCborMaxDepth) return kov_json_unterminated;
    for (int32_t i = 0; i < index; i++) {
        rc = prv_cbor_skip(bytes, length, &pos, depth + 1);
        if (rc != kov_json_ok) return rc;
    }
    return prv_cbor_copy_item(bytes, length, pos, depth + 1, buffer, size, out_length);
}

bool OvUtil_Cbor_MemberIsString(const char *data, uint32_t length, const char *key) {
    if (!data || !key) return false;
    const uint8_t *bytes = (const uint8_t *)data;
    uint32_t pos = 0, depth = 0;
    if (prv_cbor_find(bytes, length, key, &pos, &depth) != kov_json_ok) return false;
    sCborItem value;
    if (prv_cbor_read(bytes, length, &pos, &value) != kov_json_ok) return false;
    return value.kind == kCborText || value.kind == kCborBytes;
}
