// The heap snapshot writer: the engine's heap graph as one CBOR document ("quoll-1" layout),
// streamed through a fixed buffer so that describing the heap allocates nothing in proportion.
#include "js/runtime/ov_jsdebugger_private.h"

#include <fcntl.h>

#include <cstdio>
#include <cstring>

#include "util/smo/ov_smo.h"
#include "vfs/ovpub_file_stub.h"
#include "vos/ov_assert.h"

namespace {

constexpr uint32_t kBufferSize = 2048;
constexpr size_t kSnapshotPathSize = 256;
// Each node is written into at most this much room, each edge into at most this much: long
// names are cut to fit.
constexpr uint32_t kNodeRoom = 64;
constexpr uint32_t kEdgeRoom = 32;
constexpr uint8_t kIndefiniteArray = 0x9F;
constexpr uint8_t kBreak = 0xFF;

struct tOvHeapSnapshotWriter {
    int32_t fd;
    uint8_t error;
    uint32_t used;
    uint8_t buffer[kBufferSize];
};

struct TypeRow {
    bool is_node;
    uint32_t kind;
    const char *name;
};

const TypeRow s_heap_snapshot_type_map[] = {
    {true, 0, "Hidden"},
    {true, 1, "Array"},
    {true, 2, "String"},
    {true, 3, "Object"},
    {true, 4, "Code"},
    {true, 5, "Sourcemap"},
    {true, 6, "Closure"},
    {true, 7, "Native"},
    {false, 0, "hidden"},
    {false, 1, "lexenv"},
    {false, 2, "prototype"},
    {false, 3, "bind"},
    {false, 4, "this"},
    {false, 5, "bindargs"},
    {false, 6, "element"},
    {false, 7, "property"},
    {false, 8, "propertyname"},
    {false, 9, "propertyget"},
    {false, 10, "propertyset"},
    {false, 11, "promiseresult"},
    {false, 12, "promisefulfill"},
    {false, 13, "promisereject"},
    {false, 15, "scope"},
};
constexpr uint32_t kTypeCount =
    sizeof s_heap_snapshot_type_map / sizeof s_heap_snapshot_type_map[0];
static_assert(kTypeCount == 23, "the snapshot layout has 23 types");

const char *const kNodeFields[] = {"id", "size", "repr"};
const char *const kEdgeFields[] = {"from", "to", "name"};

// The engine reports a Map's keys and values as edges of their own kind, which the layout has
// no row for: they are written as the map's elements.
constexpr uint32_t kEngineMapElementEdge = 14;
constexpr uint32_t kEngineElementEdge = 6;

int32_t prv_type_index(bool is_node, uint32_t kind) {
    if (!is_node && kind == kEngineMapElementEdge) kind = kEngineElementEdge;
    for (uint32_t i = 0; i < kTypeCount; i++)
        if (s_heap_snapshot_type_map[i].is_node == is_node &&
            s_heap_snapshot_type_map[i].kind == kind)
            return (int32_t)i;
    return -1;
}

// Writes the used bytes out; a short write marks the snapshot failed.
bool prv_flush(tOvHeapSnapshotWriter *writer) {
    if (writer->used == 0) return true;
    int64_t written = Ovpub_File_write(writer->fd, writer->buffer, writer->used);
    if (written != (int64_t)writer->used) {
        writer->error = 1;
        return false;
    }
    writer->used = 0;
    return true;
}

// Room for one item of at most `need` bytes at the end of the buffer.
bool prv_reserve(tOvHeapSnapshotWriter *writer, uint32_t need) {
    if (writer->error) return false;
    if (kBufferSize - writer->used >= need) return true;
    return prv_flush(writer);
}

#define OV_SNAPSHOT_CHECK(call) OV_ASSERT_FATAL((call) == 0 && #call)

void prv_strings(uint8_t **cursor, uint32_t *available, const char *const *texts, uint32_t count) {
    OV_SNAPSHOT_CHECK(Ov_Smo_Serialize_CBOR_Array(cursor, available, count));
    for (uint32_t i = 0; i < count; i++)
        OV_SNAPSHOT_CHECK(Ov_Smo_Serialize_CBOR_String(cursor, available, texts[i], 0));
}

void prv_header(tOvHeapSnapshotWriter *writer) {
    uint8_t *cursor = writer->buffer;
    uint32_t available = kBufferSize;
    OV_SNAPSHOT_CHECK(Ov_Smo_Serialize_CBOR_Object(&cursor, &available, 2));
    OV_SNAPSHOT_CHECK(Ov_Smo_Serialize_CBOR_String(&cursor, &available, "meta", 0));
    OV_SNAPSHOT_CHECK(Ov_Smo_Serialize_CBOR_Object(&cursor, &available, 3));
    OV_SNAPSHOT_CHECK(Ov_Smo_Serialize_CBOR_String(&cursor, &available, "types", 0));
    const char *types[kTypeCount];
    for (uint32_t i = 0; i < kTypeCount; i++) types[i] = s_heap_snapshot_type_map[i].name;
    prv_strings(&cursor, &available, types, kTypeCount);
    OV_SNAPSHOT_CHECK(Ov_Smo_Serialize_CBOR_String(&cursor, &available, "nodeFields", 0));
    prv_strings(&cursor, &available, kNodeFields, 3);
    OV_SNAPSHOT_CHECK(Ov_Smo_Serialize_CBOR_String(&cursor, &available, "edgeFields", 0));
    prv_strings(&cursor, &available, kEdgeFields, 3);
    OV_SNAPSHOT_CHECK(Ov_Smo_Serialize_CBOR_String(&cursor, &available, "items", 0));
    OV_ASSERT_FATAL(available >= 1 && "available >= 1");
    *cursor++ = kIndefiniteArray;
    writer->used = (uint32_t)(cursor - writer->buffer);
}

// The length of the longest prefix of the text within `limit` bytes that ends on a character
// boundary (UTF-8 continuation bytes are 10xxxxxx).
uint32_t prv_cut(const uint8_t *text, uint32_t length, uint32_t limit) {
    if (length <= limit) return length;
    uint32_t cut = limit;
    while (cut > 0 && (text[cut] & 0xC0) == 0x80) cut--;
    return cut;
}

// A name as a text string cut to fit the window, or null when it does not fit at all.
void prv_name(uint8_t **cursor, uint32_t *available, quoll_value_t name) {
    if (!quoll_value_is_string(name)) {
        OV_SNAPSHOT_CHECK(Ov_Smo_Serialize_CBOR_Symbol(cursor, available, OV_SMO_SYMBOL_NULL));
        return;
    }
    uint8_t text[kNodeRoom];
    uint32_t size = quoll_get_utf8_string_size(name);
    uint32_t room = *available > 2 ? *available - 2 : 0;
    if (room > sizeof text) room = sizeof text;
    uint32_t copied = 0;
    if (room > 0) {
        // At most one character per byte of room can be kept: their UTF-8 fits four times that.
        uint8_t whole[kNodeRoom * 4];
        uint32_t characters = quoll_get_string_length(name);
        if (characters > kNodeRoom) characters = kNodeRoom;
        uint32_t got =
            quoll_substring_to_utf8_char_buffer(name, 0, characters, whole, sizeof whole);
        copied = prv_cut(whole, got, room);
        memcpy(text, whole, copied);
    }
    if (size > 0 && copied == 0) {
        OV_SNAPSHOT_CHECK(Ov_Smo_Serialize_CBOR_Symbol(cursor, available, OV_SMO_SYMBOL_NULL));
        return;
    }
    // The serialiser reads a length of 0 as "up to the NUL": an empty name is written as an
    // empty text header of its own.
    if (copied == 0) {
        OV_SNAPSHOT_CHECK(Ov_Smo_Serialize_CBOR_StringPrep(cursor, available, 0, nullptr));
        return;
    }
    OV_SNAPSHOT_CHECK(Ov_Smo_Serialize_CBOR_String(cursor, available, (const char *)text, copied));
}

void prv_null(uint8_t **cursor, uint32_t *available) {
    OV_SNAPSHOT_CHECK(Ov_Smo_Serialize_CBOR_Symbol(cursor, available, OV_SMO_SYMBOL_NULL));
}

} // namespace

void Ov_JsDebugger_OnHeapNode(uint32_t id, uint32_t kind, uint32_t size, quoll_value_t name,
                              quoll_value_t source, uint32_t source_name_id, uint32_t line,
                              uint32_t column, void *user) {
    tOvHeapSnapshotWriter *writer = (tOvHeapSnapshotWriter *)user;
    int32_t type = prv_type_index(true, kind);
    OV_ASSERT_FATAL(type >= 0 && "type_idx >= 0");
    if (!prv_reserve(writer, kNodeRoom)) return;
    uint8_t *start = writer->buffer + writer->used;
    uint8_t *cursor = start;
    uint32_t available = kNodeRoom;
    OV_SNAPSHOT_CHECK(Ov_Smo_Serialize_CBOR_Integer(&cursor, &available, type));
    OV_SNAPSHOT_CHECK(Ov_Smo_Serialize_CBOR_Integer(&cursor, &available, id));
    OV_SNAPSHOT_CHECK(Ov_Smo_Serialize_CBOR_Integer(&cursor, &available, size));
    if (quoll_value_is_string(source)) {
        OV_SNAPSHOT_CHECK(Ov_Smo_Serialize_CBOR_Array(&cursor, &available, 4));
        OV_SNAPSHOT_CHECK(Ov_Smo_Serialize_CBOR_Integer(&cursor, &available, source_name_id));
        OV_SNAPSHOT_CHECK(Ov_Smo_Serialize_CBOR_Integer(&cursor, &available, (uint16_t)line));
        OV_SNAPSHOT_CHECK(Ov_Smo_Serialize_CBOR_Integer(&cursor, &available, (uint16_t)column));
    }
    prv_name(&cursor, &available, name);
    writer->used += (uint32_t)(cursor - start);
}

void Ov_JsDebugger_OnHeapEdge(uint32_t from, uint32_t to, uint32_t kind, quoll_value_t name,
                              uint32_t name_id, void *user) {
    tOvHeapSnapshotWriter *writer = (tOvHeapSnapshotWriter *)user;
    int32_t type = prv_type_index(false, kind);
    OV_ASSERT_FATAL(type >= 0 && "type_idx >= 0");
    if (!prv_reserve(writer, kEdgeRoom)) return;
    uint8_t *start = writer->buffer + writer->used;
    uint8_t *cursor = start;
    uint32_t available = kEdgeRoom;
    OV_SNAPSHOT_CHECK(Ov_Smo_Serialize_CBOR_Integer(&cursor, &available, type));
    OV_SNAPSHOT_CHECK(Ov_Smo_Serialize_CBOR_Integer(&cursor, &available, from));
    OV_SNAPSHOT_CHECK(Ov_Smo_Serialize_CBOR_Integer(&cursor, &available, to));
    if (quoll_value_is_undefined(name))
        prv_null(&cursor, &available);
    else
        OV_SNAPSHOT_CHECK(Ov_Smo_Serialize_CBOR_Integer(&cursor, &available, name_id));
    writer->used += (uint32_t)(cursor - start);
}

bool Ov_JsDebugger_WriteHeapSnapshot(const char *path) {
    // Written beside the snapshot and renamed over it, so that a failed write leaves the last
    // complete snapshot (or none) and never a partial one.
    char temporary[kSnapshotPathSize];
    int n = snprintf(temporary, sizeof temporary, "%s.tmp", path);
    if (n < 0 || (size_t)n >= sizeof temporary) return false;
    tOvHeapSnapshotWriter writer = {};
    writer.fd = Ovpub_File_open_mode(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (writer.fd < 0) return false;
    prv_header(&writer);
    quoll_walk_heap_graph(Ov_JsDebugger_OnHeapNode, Ov_JsDebugger_OnHeapEdge, &writer);
    if (!writer.error) {
        if (writer.used == kBufferSize) prv_flush(&writer);
        if (!writer.error) {
            writer.buffer[writer.used++] = kBreak;
            prv_flush(&writer);
        }
    }
    bool closed = Ovpub_File_close(writer.fd) == 0;
    if (writer.error || !closed || Ovpub_File_rename(temporary, path) != 0) {
        Ovpub_File_remove(temporary);
        return false;
    }
    return true;
}
