// Structured objects: trees, paths, setters, the format builder, and their CBOR form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "util/smo/ov_smo.h"

namespace {

typedef std::vector<uint8_t> Bytes;

Bytes prv_serialize(const sOvSmoNode *root) {
    uint32_t needed = 0;
    EXPECT_EQ(Ov_Smo_Serialize(root, OV_SMO_FORMAT_CBOR, nullptr, &needed), OV_SMO_SUCCESS);
    Bytes out(needed);
    uint32_t length = needed;
    EXPECT_EQ(Ov_Smo_Serialize(root, OV_SMO_FORMAT_CBOR, out.data(), &length), OV_SMO_SUCCESS);
    EXPECT_EQ(length, needed);
    return out;
}

// An allocator that counts what is live and can run out after a number of allocations.
struct CountingAllocator {
    sOvSmoAllocator base;
    int live = 0;
    int budget = -1; // -1: unlimited
    static void *Allocate(sOvSmoAllocator *self, size_t size) {
        CountingAllocator *a = (CountingAllocator *)self;
        if (a->budget == 0) return nullptr;
        if (a->budget > 0) a->budget--;
        a->live++;
        return malloc(size);
    }
    static void Free(sOvSmoAllocator *self, void *pointer) {
        ((CountingAllocator *)self)->live--;
        free(pointer);
    }
    CountingAllocator() : base{Allocate, Free} {}
};

TEST(SmoCbor, ShortestHeadsAndFixedEncodings) {
    const struct {
        sOvSmoNode *node;
        Bytes expected;
    } cases[] = {
        {Ov_Smo_CreateInteger(nullptr, 0), {0x00}},
        {Ov_Smo_CreateInteger(nullptr, 23), {0x17}},
        {Ov_Smo_CreateInteger(nullptr, 24), {0x18, 0x18}},
        {Ov_Smo_CreateInteger(nullptr, 255), {0x18, 0xFF}},
        {Ov_Smo_CreateInteger(nullptr, 256), {0x19, 0x01, 0x00}},
        {Ov_Smo_CreateInteger(nullptr, 65535), {0x19, 0xFF, 0xFF}},
        {Ov_Smo_CreateInteger(nullptr, 65536), {0x1A, 0x00, 0x01, 0x00, 0x00}},
        {Ov_Smo_CreateInteger(nullptr, 1000000), {0x1A, 0x00, 0x0F, 0x42, 0x40}},
        {Ov_Smo_CreateInteger(nullptr, 1ll << 32), {0x1B, 0, 0, 0, 1, 0, 0, 0, 0}},
        {Ov_Smo_CreateInteger(nullptr, -1), {0x20}},
        {Ov_Smo_CreateInteger(nullptr, -25), {0x38, 0x18}},
        {Ov_Smo_CreateInteger(nullptr, INT64_MIN),
         {0x3B, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {Ov_Smo_CreateFloat(nullptr, 1.5), {0xFB, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0}},
        {Ov_Smo_CreateSymbol(nullptr, OV_SMO_SYMBOL_FALSE), {0xF4}},
        {Ov_Smo_CreateSymbol(nullptr, OV_SMO_SYMBOL_UNDEFINED), {0xF7}},
        {Ov_Smo_CreateString(nullptr, "hi", 0), {0x62, 'h', 'i'}},
        {Ov_Smo_CreateString(nullptr, "", 0), {0x60}},
        {Ov_Smo_CreateBytes(nullptr, "\x01\x02", 2), {0x42, 0x01, 0x02}},
        {Ov_Smo_CreateBytes(nullptr, nullptr, 0), {0x40}},
        {Ov_Smo_CreateObject(nullptr), {0xA0}},
        {Ov_Smo_CreateArray(nullptr), {0x80}},
    };
    for (const auto &c : cases) {
        ASSERT_NE(c.node, nullptr);
        EXPECT_EQ(prv_serialize(c.node), c.expected) << "type " << c.node->type;
        Ov_Smo_Destroy(c.node);
    }

    sOvSmoNode *array = Ov_Smo_CreateArray(nullptr);
    for (int i = 0; i < 24; i++)
        Ov_Smo_AddChild(array, nullptr, 0, Ov_Smo_CreateInteger(nullptr, i));
    Bytes encoded = prv_serialize(array);
    ASSERT_EQ(encoded.size(), 26u);
    EXPECT_EQ(encoded[0], 0x98);
    EXPECT_EQ(encoded[1], 0x18);
    Ov_Smo_Destroy(array);

    sOvSmoNode *tree = Ov_Smo_Build(nullptr, "{a=[ii]}", 1, 2);
    ASSERT_NE(tree, nullptr);
    uint32_t needed = 0;
    EXPECT_EQ(Ov_Smo_Serialize_CBOR(tree, nullptr, &needed), OV_SMO_SUCCESS);
    EXPECT_EQ(needed, 6u);
    EXPECT_EQ(prv_serialize(tree), (Bytes{0xA1, 0x61, 'a', 0x82, 0x01, 0x02}));
    // A buffer too small keeps the items written before the one that did not fit.
    uint8_t small[4] = {};
    uint32_t length = sizeof small;
    EXPECT_EQ(Ov_Smo_Serialize_CBOR(tree, small, &length), OV_SMO_BUFFER_TOO_SMALL);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(Bytes(small, small + 4), (Bytes{0xA1, 0x61, 'a', 0x82}));
    length = 99;
    EXPECT_EQ(Ov_Smo_Serialize(tree, 1, small, &length), OV_SMO_UNSUPPORTED);
    EXPECT_EQ(length, 0u);
    // A broken node stops serialization.
    tree->first_child->first_child->type = 9;
    length = 6;
    uint8_t out[6];
    EXPECT_EQ(Ov_Smo_Serialize_CBOR(tree, out, &length), OV_SMO_BAD_ARGUMENT);
    tree->first_child->first_child->type = OV_SMO_TYPE_SYMBOL;
    tree->first_child->first_child->value.symbol = 4;
    EXPECT_EQ(Ov_Smo_Serialize_CBOR(tree, nullptr, &length), OV_SMO_BAD_ARGUMENT);
    Ov_Smo_Destroy(tree);
}

TEST(SmoCbor, ItemEncodersMeasureWriteAndRefuse) {
    uint8_t *cursor = nullptr;
    uint32_t measured = 0;
    EXPECT_EQ(Ov_Smo_Serialize_CBOR_Object(&cursor, &measured, 1), 0);
    EXPECT_EQ(Ov_Smo_Serialize_CBOR_String(&cursor, &measured, "key", 0), 0);
    EXPECT_EQ(Ov_Smo_Serialize_CBOR_StringPrep(&cursor, &measured, 30, nullptr), 0);
    EXPECT_EQ(measured, 1u + 4u + 2u + 30u);

    uint8_t buffer[40];
    cursor = buffer;
    uint32_t room = sizeof buffer;
    EXPECT_EQ(Ov_Smo_Serialize_CBOR_Object(&cursor, &room, 1), 0);
    EXPECT_EQ(Ov_Smo_Serialize_CBOR_String(&cursor, &room, "key", 0), 0);
    uint8_t *payload = nullptr;
    EXPECT_EQ(Ov_Smo_Serialize_CBOR_StringPrep(&cursor, &room, 30, &payload), 0);
    ASSERT_EQ(payload, buffer + 7);
    EXPECT_EQ(buffer[5], 0x78);
    EXPECT_EQ(buffer[6], 30);
    EXPECT_EQ(cursor, buffer + 37);
    EXPECT_EQ(room, 3u);
    EXPECT_EQ(Ov_Smo_Serialize_CBOR_Float(&cursor, &room, 2.0), OV_SMO_BUFFER_TOO_SMALL);
    EXPECT_EQ(Ov_Smo_Serialize_CBOR_Bytes(&cursor, &room, "abc", 3), OV_SMO_BUFFER_TOO_SMALL);
    EXPECT_EQ(cursor, buffer + 37);
    EXPECT_EQ(room, 3u);
    EXPECT_EQ(Ov_Smo_Serialize_CBOR_Integer(&cursor, &room, -300), 0); // 39 01 2B
    EXPECT_EQ(Bytes(buffer + 37, buffer + 40), (Bytes{0x39, 0x01, 0x2B}));
    EXPECT_EQ(Ov_Smo_Serialize_CBOR_Symbol(&cursor, &room, 4), OV_SMO_BAD_ARGUMENT);
}

// Records what the parser reports.
struct Recorder {
    sOvSmoListener base;
    std::string seen;
    static int32_t Integer(sOvSmoListener *s, int64_t v) {
        ((Recorder *)s)->seen += "i" + std::to_string(v);
        return 0;
    }
    static int32_t Float(sOvSmoListener *s, double v) {
        ((Recorder *)s)->seen += "f" + std::to_string(v);
        return 0;
    }
    static int32_t Symbol(sOvSmoListener *s, uint32_t v) {
        ((Recorder *)s)->seen += "y" + std::to_string(v);
        return 0;
    }
    static int32_t Text(sOvSmoListener *s, const uint8_t *b, uint32_t n) {
        ((Recorder *)s)->seen += "t" + (b ? std::string((const char *)b, n) : std::string("()"));
        return 0;
    }
    static int32_t Raw(sOvSmoListener *s, const uint8_t *, uint32_t n) {
        ((Recorder *)s)->seen += "b" + std::to_string(n);
        return 0;
    }
    static int32_t Map(sOvSmoListener *s, uint32_t n) {
        ((Recorder *)s)->seen += "m" + std::to_string(n);
        return 0;
    }
    static int32_t Array(sOvSmoListener *s, uint32_t n) {
        ((Recorder *)s)->seen += "a" + std::to_string(n);
        return 0;
    }
    Recorder() : base{Integer, Float, Symbol, Text, Raw, Map, Array} {}
};

TEST(SmoCbor, ParsingOneItem) {
    const struct {
        Bytes data;
        int32_t rc;
        const char *seen;
        size_t left;
    } cases[] = {
        {{0x18, 0x2A, 0xFF}, 0, "i42", 1},
        {{0x39, 0x01, 0x2B}, 0, "i-300", 0},
        {{0x62, 'h', 'i'}, 0, "thi", 0},
        {{0x60}, 0, "t()", 0},
        {{0x43, 1, 2, 3}, 0, "b3", 0},
        {{0xA2, 0x01}, 0, "m2", 1}, // the contents are the next items
        {{0x98, 0x20}, 0, "a32", 0},
        {{0xFA, 0x3F, 0xC0, 0x00, 0x00}, 0, "f1.500000", 0},
        {{0xF6}, 0, "y2", 0},
        {{0xF9, 0x3C, 0x00}, OV_SMO_UNSUPPORTED, "", 3}, // half precision
        {{0x5F}, OV_SMO_UNSUPPORTED, "", 1},             // indefinite length
        {{0xC1, 0x00}, OV_SMO_UNSUPPORTED, "", 2},       // a tag
        {{0x1C}, OV_SMO_UNSUPPORTED, "", 1},             // reserved
        {{0xF8, 0x20}, OV_SMO_UNSUPPORTED, "", 2},       // a one-byte simple value
        {{}, OV_SMO_TRUNCATED, "", 0},
        {{0x19, 0x01}, OV_SMO_TRUNCATED, "", 2},
        {{0x45, 1, 2}, OV_SMO_TRUNCATED, "", 3},
        {{0x1B, 0x80, 0, 0, 0, 0, 0, 0, 0}, OV_SMO_OUT_OF_RANGE, "", 9},
        {{0x3B, 0x80, 0, 0, 0, 0, 0, 0, 0}, OV_SMO_OUT_OF_RANGE, "", 9},
        {{0x9B, 0, 0, 0, 1, 0, 0, 0, 0}, OV_SMO_OUT_OF_RANGE, "", 9},
    };
    for (const auto &c : cases) {
        Recorder recorder;
        size_t remaining = c.data.size();
        EXPECT_EQ(Ov_Smo_ParseCBOR(&recorder.base, c.data.data(), &remaining), c.rc) << c.seen;
        EXPECT_EQ(recorder.seen, c.seen);
        EXPECT_EQ(remaining, c.left) << c.seen;
    }
}

TEST(SmoCbor, DeserializeBuildsTreesAndRefusesBrokenOnes) {
    const Bytes complex = {0xA3, 0x61, 'a',  0x82, 0x80, 0xA0,             // "a": [[], {}]
                           0x61, 'b',  0xA1, 0x61, 'c',  0x42, 0x01, 0x02, // "b": {"c": h'0102'}
                           0x60, 0xFB, 0x3F, 0xF8, 0,    0,    0,    0,    0, 0, // "": 1.5
                           0xFF};                                                // ignored
    CountingAllocator tree, work;
    sOvSmoNode *root = nullptr;
    ASSERT_EQ(Ov_Smo_Deserialize(&tree.base, &work.base, 0, complex.data(), complex.size(), &root),
              OV_SMO_SUCCESS);
    EXPECT_EQ(work.live, 0);
    EXPECT_EQ(Ov_Smo_GetChildCount(root), 3u);
    EXPECT_EQ(Ov_Smo_GetChildCount(Ov_Smo_GetByPath(root, "a")), 2u);
    EXPECT_EQ(Ov_Smo_GetType(Ov_Smo_GetByPath(root, "a[1]")), OV_SMO_TYPE_OBJECT);
    uint32_t length = 0;
    const uint8_t *bytes = (const uint8_t *)Ov_Smo_GetBytes(Ov_Smo_GetByPath(root, "b.c"), &length);
    ASSERT_EQ(length, 2u);
    EXPECT_EQ(bytes[1], 0x02);
    EXPECT_EQ(Ov_Smo_GetFloat(Ov_Smo_GetChildByName(root, "")), 1.5);
    EXPECT_EQ(prv_serialize(root), Bytes(complex.begin(), complex.end() - 1));
    Ov_Smo_Destroy(root);
    EXPECT_EQ(tree.live, 0);

    const struct {
        Bytes data;
        int32_t rc;
    } broken[] = {
        {{0x82, 0x01}, OV_SMO_MALFORMED},             // the array ends early
        {{0xA1, 0x01, 0x02}, OV_SMO_MALFORMED},       // an integer key
        {{0xA1, 0x81, 0x01, 0x02}, OV_SMO_MALFORMED}, // an array key
        {{0xA1, 0x61, 'k'}, OV_SMO_MALFORMED},        // a key without its value
        {{}, OV_SMO_TRUNCATED},
        {{0x82, 0x01, 0xC1, 0x00}, OV_SMO_UNSUPPORTED},
        {{0x81, 0x19, 0x01}, OV_SMO_TRUNCATED},
        {{0x9A, 0xFF, 0xFF, 0xFF, 0xFF}, OV_SMO_MALFORMED}, // a huge count costs nothing
    };
    for (const auto &c : broken) {
        root = (sOvSmoNode *)1;
        EXPECT_EQ(
            Ov_Smo_Deserialize(&tree.base, &work.base, 0, c.data.data(), c.data.size(), &root),
            c.rc);
        EXPECT_EQ(root, nullptr);
        EXPECT_EQ(tree.live, 0);
        EXPECT_EQ(work.live, 0);
    }
    EXPECT_EQ(Ov_Smo_Deserialize(nullptr, nullptr, 1, complex.data(), complex.size(), &root),
              OV_SMO_UNSUPPORTED);
}

TEST(SmoCbor, DeserializeOutOfMemoryLeavesNothing) {
    const Bytes data = {0xA2, 0x61, 'a',  0x83, 0x01, 0x81, 0x02, 0x63, 'x',
                        'y',  'z',  0x61, 'b',  0xA1, 0x61, 'c',  0xF5};
    bool succeeded = false;
    for (int budget = 0; budget < 40 && !succeeded; budget++) {
        CountingAllocator tree, work;
        tree.budget = budget;
        sOvSmoNode *root = nullptr;
        int32_t rc = Ov_Smo_Deserialize(&tree.base, &work.base, 0, data.data(), data.size(), &root);
        if (rc == OV_SMO_SUCCESS) {
            succeeded = true;
            EXPECT_EQ(prv_serialize(root), data);
            Ov_Smo_Destroy(root);
        } else {
            EXPECT_EQ(rc, OV_SMO_OUT_OF_MEMORY) << budget;
            EXPECT_EQ(root, nullptr);
        }
        EXPECT_EQ(tree.live, 0) << budget;
        EXPECT_EQ(work.live, 0) << budget;
    }
    EXPECT_TRUE(succeeded);
}

TEST(SmoTree, AddChildRulesAndDeepTrees) {
    sOvSmoNode *object = Ov_Smo_CreateObject(nullptr);
    sOvSmoNode *array = Ov_Smo_CreateArray(nullptr);
    sOvSmoNode *value = Ov_Smo_CreateInteger(nullptr, 1);
    EXPECT_EQ(Ov_Smo_AddChild(object, nullptr, 0, value), OV_SMO_INVALID_OPERATION);
    EXPECT_EQ(Ov_Smo_AddChild(array, "x", 0, value), OV_SMO_INVALID_OPERATION);
    EXPECT_EQ(Ov_Smo_AddChild(value, nullptr, 0, array), OV_SMO_INVALID_OPERATION);
    EXPECT_EQ(Ov_Smo_AddChild(object, "name", 2, value), OV_SMO_SUCCESS);
    EXPECT_STREQ(Ov_Smo_GetName(value), "na");
    EXPECT_EQ(Ov_Smo_AddChild(array, nullptr, 0, value), OV_SMO_INVALID_OPERATION); // attached
    EXPECT_EQ(Ov_Smo_GetParent(value), object);
    Ov_Smo_Destroy(value); // detaches it from its parent
    EXPECT_EQ(Ov_Smo_GetChildCount(object), 0u);
    EXPECT_EQ(Ov_Smo_GetSymbol(object), (uint32_t)OV_SMO_SYMBOL_NULL);
    EXPECT_EQ(Ov_Smo_CreateSymbol(nullptr, 4), nullptr);
    Ov_Smo_Destroy(object);

    // Destroying is iterative: a very deep tree does not exhaust the stack.
    sOvSmoNode *deep = array;
    for (int i = 0; i < 200000; i++) {
        sOvSmoNode *child = Ov_Smo_CreateArray(nullptr);
        ASSERT_EQ(Ov_Smo_AddChild(deep, nullptr, 0, child), OV_SMO_SUCCESS);
        deep = child;
    }
    uint32_t length = 0;
    EXPECT_EQ(Ov_Smo_Serialize_CBOR(array, nullptr, &length), OV_SMO_SUCCESS);
    EXPECT_EQ(length, 200001u);
    EXPECT_EQ(Ov_Smo_Destroy(array), OV_SMO_SUCCESS);
}

TEST(SmoTree, PathsMatchWholeNames) {
    sOvSmoNode *root = Ov_Smo_Build(nullptr, "{a={b=[ii]}idx=iid=iids=s}", 5, 6, 1, 2, "x");
    ASSERT_NE(root, nullptr);
    const struct {
        const char *path;
        int64_t value; // -1: no node
    } cases[] = {
        {"a.b[1]", 6}, {"a.b[0]", 5},  {"id", 2},    {"idx", 1},       {"i", -1},
        {"a.x", -1},   {"a.b[2]", -1}, {"a..b", -1}, {"a.b[x]", -1},   {"a.b[1", -1},
        {"[1]", 1},    {"id.", -1},    {".a", -1},   {"a.b[1].c", -1},
    };
    for (const auto &c : cases) {
        sOvSmoNode *node = Ov_Smo_GetByPath(root, c.path);
        if (c.value < 0) {
            EXPECT_EQ(node, nullptr) << c.path;
        } else {
            EXPECT_EQ(Ov_Smo_GetInteger(node), c.value) << c.path;
        }
    }
    EXPECT_EQ(Ov_Smo_GetByPath(root, ""), root);
    EXPECT_EQ(Ov_Smo_GetChildByName(root, "id"), Ov_Smo_GetByPath(root, "id"));
    EXPECT_EQ(Ov_Smo_GetChildByName(root, "i"), nullptr);
    EXPECT_STREQ(Ov_Smo_GetString(Ov_Smo_GetByPath(root, "ids")), "x");
    Ov_Smo_Destroy(root);
}

TEST(SmoTree, SettersReplaceLongerValuesInPlace) {
    CountingAllocator allocator;
    sOvSmoNode *root = Ov_Smo_Build(&allocator.base, "{a=ib=sc=b}", 1, "hi", "\x01\x02\x03", 3);
    ASSERT_NE(root, nullptr);
    sOvSmoNode *b = Ov_Smo_GetChildByName(root, "b");
    EXPECT_EQ(Ov_Smo_SetString(b, "h", 0), b); // shorter: same node
    EXPECT_STREQ(Ov_Smo_GetString(b), "h");
    sOvSmoNode *longer = Ov_Smo_SetString(b, "a longer text", 0);
    ASSERT_NE(longer, nullptr);
    EXPECT_STREQ(Ov_Smo_GetName(longer), "b");
    EXPECT_EQ(Ov_Smo_GetParent(longer), root);
    EXPECT_EQ(Ov_Smo_GetNext(Ov_Smo_GetFirstChild(root)), longer);
    EXPECT_STREQ(Ov_Smo_GetString(Ov_Smo_GetNext(Ov_Smo_GetFirstChild(root))), "a longer text");
    sOvSmoNode *c = Ov_Smo_GetChildByName(root, "c");
    sOvSmoNode *bytes = Ov_Smo_SetBytes(c, "12345", 5);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(root->last_child, bytes);
    uint32_t length = 0;
    EXPECT_EQ(memcmp(Ov_Smo_GetBytes(bytes, &length), "12345", 5), 0);
    EXPECT_EQ(length, 5u);

    sOvSmoNode *a = Ov_Smo_GetFirstChild(root);
    EXPECT_EQ(Ov_Smo_SetString(a, "x", 0), a); // another type: unchanged
    EXPECT_EQ(Ov_Smo_GetInteger(Ov_Smo_SetInteger(a, 9)), 9);
    EXPECT_EQ(Ov_Smo_GetFloat(a), 9.0);
    sOvSmoNode *real = Ov_Smo_CreateFloat(&allocator.base, -2.75);
    EXPECT_EQ(Ov_Smo_GetInteger(real), -2);
    EXPECT_EQ(Ov_Smo_GetInteger(Ov_Smo_SetFloat(real, 1e300)), INT64_MAX);
    Ov_Smo_Destroy(real);
    Ov_Smo_Destroy(root);
    EXPECT_EQ(allocator.live, 0);
}

TEST(SmoTree, BuildFromFormats) {
    sOvSmoNode *root = Ov_Smo_Build(nullptr, "{name=sid=i}", "abc", 7);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(Ov_Smo_GetString(Ov_Smo_GetChildByName(root, "name")), "abc");
    EXPECT_EQ(Ov_Smo_GetInteger(Ov_Smo_GetChildByName(root, "id")), 7);
    Ov_Smo_Destroy(root);

    root = Ov_Smo_Build(nullptr, "[ I f T F N U {=i} ]", (int64_t)1 << 40, 0.5, "dyn", 3);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(prv_serialize(root), (Bytes{0x87, 0x1B, 0,    0,    1,    0,   0,   0,   0,   0,
                                          0xFB, 0x3F, 0xE0, 0,    0,    0,   0,   0,   0,   0xF5,
                                          0xF4, 0xF6, 0xF7, 0xA1, 0x63, 'd', 'y', 'n', 0x03}));
    Ov_Smo_Destroy(root);

    const char *failing[] = {"{a=i", "{ai}", "ii", "[}", "{a=]", "{a=}", "", "[]]"};
    for (const char *format : failing)
        EXPECT_EQ(Ov_Smo_Build(nullptr, format, 1, 2), nullptr) << format;
}

} // namespace
