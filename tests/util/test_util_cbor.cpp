// The CBOR value getter, the twin of the JSON getter for definite-length CBOR messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/ovutil_cbor.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// The outcome of one lookup. The value stays empty on failure, so a failing table row expects {}.
struct Got {
    int rc;
    Bytes value;
};

// Runs the getter on a buffer of the given size and checks what holds for each call. The length
// starts at 99 to show that a failure really writes 0; on success the terminator sits just past
// the value and is not counted in the length.
Got prv_get(const Bytes &data, const char *key, int32_t index, uint32_t size = 64) {
    std::vector<char> buffer(size);
    uint32_t length = 99;
    int rc = OvUtil_Cbor_GetRawValue((const char *)data.data(), (uint32_t)data.size(), key, index,
                                     buffer.data(), size, &length);
    if (rc != 0) {
        EXPECT_EQ(length, 0u);
        return {rc, {}};
    }
    EXPECT_EQ(buffer[length], 0); // always terminated
    return {rc, Bytes(buffer.begin(), buffer.begin() + length)};
}

Bytes prv_text(const char *text) {
    return Bytes(text, text + strlen(text));
}

// {"n":-5,"f":1.5,"s":"hi","a":[true,null]}
const Bytes kMessage = {0xA4, 0x61, 'n',  0x24, 0x61, 'f', 0xFB, 0x3F, 0xF8, 0,    0,    0,   0,
                        0,    0,    0x61, 's',  0x62, 'h', 'i',  0x61, 'a',  0x82, 0xF5, 0xF6};

// Index -1 asks for the member as a whole and 0 or more for an item of an array. A scalar answers
// to both -1 and 0. The codes tell an index out of range (-3) from a key that is not there (-4).
TEST(CborGet, ScalarsAsTextContainersAsRawBytes) {
    const struct {
        const char *key;
        int32_t index;
        int rc;
        Bytes value;
    } cases[] = {
        {"n", 0, 0, prv_text("-5")},
        {"f", -1, 0, prv_text("1.500000")},
        {"s", 0, 0, prv_text("hi")},
        {"a", 1, 0, prv_text("null")},
        {"a", 0, 0, prv_text("true")},
        {"a", -1, 0, {0x82, 0xF5, 0xF6}},
        {"a", 2, -3, {}},
        {"n", 1, -3, {}}, // an index above 0 on a scalar
        {"x", 0, -4, {}},
        {nullptr, 0, 0, kMessage}, // the top-level map as raw bytes
        {nullptr, 1, -3, {}},
    };
    for (const auto &c : cases) {
        Got got = prv_get(kMessage, c.key, c.index);
        EXPECT_EQ(got.rc, c.rc) << (c.key ? c.key : "(none)") << " " << c.index;
        EXPECT_EQ(got.value, c.value) << (c.key ? c.key : "(none)") << " " << c.index;
    }
    EXPECT_EQ(prv_get(kMessage, "s", 0, 2).rc, -1); // two bytes and the terminator need 3
    EXPECT_EQ(prv_get(kMessage, "s", 0, 3).value, prv_text("hi"));
    // The getter returns strings and numbers alike as text, so the type of a member has to be
    // asked for separately.
    EXPECT_TRUE(OvUtil_Cbor_MemberIsString((const char *)kMessage.data(), kMessage.size(), "s"));
    EXPECT_FALSE(OvUtil_Cbor_MemberIsString((const char *)kMessage.data(), kMessage.size(), "n"));
}

TEST(CborGet, OnlyTopLevelKeysAndEmptyContainers) {
    // {"p":{"id":9},"e":[],"m":{},"id":1,2:"two"}
    const Bytes data = {0xA5, 0x61, 'p',  0xA1, 0x62, 'i',  'd',  0x09, 0x61, 'e', 0x80, 0x61,
                        'm',  0xA0, 0x62, 'i',  'd',  0x01, 0x02, 0x63, 't',  'w', 'o'};
    // The map under "p" comes first and has an "id" of its own, 9. The walk must step over that
    // whole value to reach the outer "id", 1.
    EXPECT_EQ(prv_get(data, "id", 0).value, prv_text("1"));
    EXPECT_EQ(prv_get(data, "e", -1).value, Bytes{0x80});
    // An empty array has no item 0, though -1 still returns the array itself.
    EXPECT_EQ(prv_get(data, "e", 0).rc, -3);
    // Index 0 does not reach into a map: it returns the map whole, as raw bytes.
    EXPECT_EQ(prv_get(data, "m", 0).value, Bytes{0xA0});
    // The key in the message is the integer 2, not a string.
    EXPECT_EQ(prv_get(data, "2", 0).value, prv_text("two")); // keys match by their text form
    EXPECT_EQ(prv_get(data, "p", 0).value, (Bytes{0xA1, 0x62, 'i', 'd', 0x09}));
    const Bytes nested_only = {0xA1, 0x61, 'p', 0xA1, 0x62, 'i', 'd', 0x09};
    EXPECT_EQ(prv_get(nested_only, "id", 0).rc, -4);
    const Bytes not_a_map = {0x81, 0x01};
    EXPECT_EQ(prv_get(not_a_map, "id", 0).rc, -4);
    // Without a key the index applies to the top-level value, here the array [1], so 0 picks its
    // first item.
    EXPECT_EQ(prv_get(not_a_map, nullptr, 0).value, prv_text("1"));
}

// Builds {"v": [[...1...]]} with the given number of one-item arrays around the 1. Each 0x81 byte
// opens one more array.
Bytes prv_nested(int arrays) {
    Bytes data = {0xA1, 0x61, 'v'};
    for (int i = 0; i < arrays; i++) data.push_back(0x81);
    data.push_back(0x01);
    return data;
}

TEST(CborGet, BadDataAndDepth) {
    // Each failing row ends in -5, whether the data is cut short or uses a form the getter does
    // not take. The row with 0x1B holds the unsigned integer 2^63, one more than a signed 64-bit
    // integer can hold. The last two rows set the depth limit: the map and seven arrays pass, one
    // more array does not.
    const struct {
        Bytes data;
        const char *key;
        int rc;
    } cases[] = {
        {{0xA1, 0x61, 'a'}, "a", -5},                   // a key waiting for its value
        {{0xA2, 0x61, 'a', 0x01}, "b", -5},             // the second pair is missing
        {{0xA1, 0x61, 'a', 0xC1, 0x00}, "a", -5},       // a tag
        {{0xA1, 0x61, 'a', 0xF9, 0x3C, 0x00}, "a", -5}, // half precision
        {{0xA1, 0x61, 'a', 0x5F}, "a", -5},             // indefinite length
        {{0xA1, 0x61, 'a', 0x1B, 0x80, 0, 0, 0, 0, 0, 0, 0}, "a", -5},
        {{}, "a", -5},
        {prv_nested(7), "v", 0}, // eight open containers with the map
        {prv_nested(8), "v", -5},
    };
    for (const auto &c : cases) EXPECT_EQ(prv_get(c.data, c.key, 0).rc, c.rc);
    // The raw value is seven array headers and the final 1, eight bytes; taking item 0 strips the
    // outermost header and leaves seven.
    EXPECT_EQ(prv_get(prv_nested(7), "v", -1).value.size(), 8u);
    EXPECT_EQ(prv_get(prv_nested(7), "v", 0).value.size(), 7u); // item 0 of the outer array
    // Too deep also where the walk only passes by.
    Bytes passing = prv_nested(8);
    // Turns the header into a map of two pairs, to match the "w" pair appended next. The key asked
    // for is then shallow, and only the value before it is too deep.
    passing[0] = 0xA2;
    passing.insert(passing.end(), {0x61, 'w', 0x02});
    EXPECT_EQ(prv_get(passing, "w", 0).rc, -5);
    char buffer[4];
    EXPECT_EQ(OvUtil_Cbor_GetRawValue(nullptr, 0, "a", 0, buffer, 4, nullptr), -5);
    // The empty map has no "a", yet the answer is -1 and not -4: a missing output buffer counts
    // before a missing key.
    EXPECT_EQ(OvUtil_Cbor_GetRawValue("\xA0", 1, "a", 0, nullptr, 4, nullptr), -1);
}

} // namespace
