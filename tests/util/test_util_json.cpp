// JSON text helpers: getters, the top-level getter of JSON-RPC, key names, the array walker and
// the writers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "util/ovutil_json.h"

namespace {

// GetValue into a generous buffer: the result code and the copied text.
std::pair<int, std::string> prv_get(const char *text, const char *key, int32_t index = 0,
                                    uint32_t size = 256) {
    // The vector starts out zeroed, so a call that fails before writing anything yields an empty
    // string here. The copied text is then read up to its terminator, not by a length, so a getter
    // that forgot the terminator would show up as extra characters or a longer value.
    std::vector<char> buffer(size);
    int rc = OvUtil_Json_GetValue(text, key, index, buffer.data(), size);
    return {rc, std::string(buffer.data())};
}

// Here the text is passed with an explicit length and the value is rebuilt from the length the
// getter reports, so that count is tested by each successful comparison. A failure is folded into
// its code and an empty string.
std::pair<int, std::string> prv_get_top(const std::string &text, const char *key,
                                        int32_t index = 0) {
    char buffer[256];
    // The odd start value makes the check in the failure branch meaningful: a getter that failed
    // without resetting the length would leave 99 behind.
    uint32_t length = 99;
    int rc = OvUtil_Json_GetRawValue(text.c_str(), (uint32_t)text.size(), key, index, buffer,
                                     sizeof buffer, &length);
    if (rc != 0) {
        EXPECT_EQ(length, 0u);
        return {rc, ""};
    }
    return {rc, std::string(buffer, length)};
}

// One row of the getter table. A null key selects the whole text instead of a member, and index -1
// asks for an array as a whole. The value counts only in rows whose rc is 0.
struct GetCase {
    const char *text;
    const char *key;
    int32_t index;
    int rc;
    const char *value;
};

// The codes in this table are 0 for success, -2 for malformed or unfinished text, -3 for an index
// past the end of an array and -4 for a key that is not found. With list holding three elements,
// index 2 gives 30 and index 3 gives -3.
TEST(JsonGet, ValuesInTheirCopiedForm) {
    const GetCase cases[] = {
        // The first quoted key followed by a colon wins, at any depth.
        {"{\"a\":{\"b\":2},\"b\":3}", "b", 0, 0, "2"},
        {"{\"cab\":1}", "ab", 0, -4, ""},
        {"", "a", 0, -4, ""},
        {"{\"list\":[10,\"x\\\"]y\",30]}", "list", 2, 0, "30"},
        {"{\"list\":[10,\"x\\\"]y\",30]}", "list", 1, 0, "x\"]y"},
        {"{\"list\":[10,\"x\\\"]y\",30]}", "list", 3, -3, ""},
        {"{\"list\":[10,\"x\\\"]y\",30]}", "list", -1, 0, "[10,\"x\\\"]y\",30]"},
        {"{\"list\":[]}", "list", 0, -3, ""},
        {"{\"list\":[ {\"a\":\"]\"} , [1,[2]] ]}", "list", 1, 0, "[1,[2]]"},
        {"{\"n\":5}", "n", 3, 0, "5"}, // an index on a non-array is ignored
        // Brackets inside strings do not end a copy.
        {"{\"cmd\":\"f('}')\"}", nullptr, -1, 0, "{\"cmd\":\"f('}')\"}"},
        {"{\"o\":{\"s\":\"[{\"},\"t\":1}", "o", 0, 0, "{\"s\":\"[{\"}"},
        {"{\"o\":{\"a\":[}]}", "o", 0, -2, ""}, // a close of the wrong kind
        {"{\"o\":{\"a\":1}", "o", 0, 0, "{\"a\":1}"},
        {"{\"o\":{\"a\":1", "o", 0, -2, ""},
        // Numbers, with exponents, and the other tokens.
        {"{\"n\":-12.5}", "n", 0, 0, "-12.5"},
        {"{\"n\":1e-7}", "n", 0, 0, "1e-7"},
        {"{\"n\":1e21 }", "n", 0, 0, "1e21"},
        {"{\"n\":2.5E+3,\"m\":1}", "n", 0, 0, "2.5E+3"},
        {"{\"n\":1e}", "n", 0, -2, ""},
        {"{\"n\":0x10}", "n", 0, -2, ""},
        {"{\"t\":true,\"f\":false,\"z\":null}", "f", 0, 0, "false"},
        {"{\"t\":trueish}", "t", 0, -2, ""},
        {"{\"e\":,\"x\":1}", "e", 0, 0, ""}, // no token before a delimiter reads as empty
        {"{\"e\":   }", "e", 0, 0, ""},
        {"{\"e\":", "e", 0, -2, ""},
        // Strings are unescaped to UTF-8.
        {"{\"s\":\"\\u00e9\"}", "s", 0, 0, "\xC3\xA9"},
        {"{\"s\":\"\\ud83d\\ude00!\"}", "s", 0, 0, "\xF0\x9F\x98\x80!"},
        {"{\"s\":\"\\uD83Dx\"}", "s", 0, -2, ""}, // a lone high surrogate
        {"{\"s\":\"\\ude00\"}", "s", 0, -2, ""},  // a lone low surrogate
        {"{\"s\":\"\\u004g\"}", "s", 0, 0, "@"},  // a non-digit counts as 0
        {"{\"s\":\"a\\b\\f\\n\\r\\t\\/\\\\\"}", "s", 0, 0, "a\b\f\n\r\t/\\"},
        {"{\"s\":\"\\\x01\"}", "s", 0, -2, ""},
        {"{\"s\":\"\\\xC3\xA9\"}", "s", 0, -2, ""},
        {"{\"s\":\"open", "s", 0, -2, ""},
    };
    for (const GetCase &c : cases) {
        auto [rc, value] = prv_get(c.text, c.key, c.index);
        // The key may be null, and streaming a null char pointer is not allowed, so the message
        // substitutes a word for it.
        EXPECT_EQ(rc, c.rc) << c.text << " key " << (c.key ? c.key : "(none)") << " index "
                            << c.index;
        // After a failure the buffer may hold a partial copy, so the text is compared only where
        // success is expected.
        if (c.rc == 0) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// Running out of room is -1, distinct from the -2 of bad text. For strings the part that did fit
// stays in the buffer, terminated.
TEST(JsonGet, BuffersThatAreTooSmall) {
    // Ten characters into five bytes: four characters and the terminator.
    auto [rc, value] = prv_get("{\"s\":\"abcdefghij\"}", "s", 0, 5);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(value, "abcd");
    // The escape is six characters in the source but decodes to three UTF-8 bytes, so with the
    // terminator it needs four bytes, one more than given.
    EXPECT_EQ(prv_get("{\"s\":\"\\u20ac\"}", "s", 0, 3).first, -1); // three bytes do not fit
    // The same rule holds for numbers: five digits and the terminator need six bytes.
    EXPECT_EQ(prv_get("{\"n\":12345}", "n", 0, 5).first, -1);
    // The object is seven characters long, so a size of 7 leaves no place for the terminator,
    // while the 8 on the next line is an exact fit.
    EXPECT_EQ(prv_get("{\"o\":{\"a\":1}}", "o", 0, 7).first, -1);
    EXPECT_EQ(prv_get("{\"o\":{\"a\":1}}", "o", 0, 8).second, "{\"a\":1}");
    // Plain runs and escapes share the room: exactly full fits, one byte more does not.
    const struct {
        const char *text;
        uint32_t size;
        int rc;
        const char *value;
    } fits[] = {
        {"{\"s\":\"abcd\"}", 5, 0, "abcd"},      {"{\"s\":\"abcde\"}", 5, -1, "abcd"},
        {"{\"s\":\"ab\\ncd\"}", 6, 0, "ab\ncd"}, {"{\"s\":\"ab\\ncd\"}", 5, -1, "ab\nc"},
        {"{\"s\":\"ab\\n\"}", 3, -1, "ab"},
    };
    // The sizes count decoded characters, not source characters. In the third row ab\ncd decodes
    // to five characters and fits in 6 bytes; in 5 bytes the copy stops after four, with the
    // newline already counted as one. In the last row two characters fill the room, so the newline
    // is left out.
    for (const auto &c : fits) {
        auto [fit_rc, fit_value] = prv_get(c.text, "s", 0, c.size);
        EXPECT_EQ(fit_rc, c.rc) << c.text << " in " << c.size;
        EXPECT_EQ(fit_value, c.value) << c.text << " in " << c.size;
    }
    // An escaped backslash before the closing quote ends the string it skips.
    EXPECT_EQ(prv_get_top("{\"a\":\"x\\\\\",\"id\":1}", "id"), std::make_pair(0, std::string("1")));
    // Here the backslash belongs to the quote after x, so the string goes on to the next quote.
    // Ending it too early would lose the comma and the id member behind it.
    EXPECT_EQ(prv_get_top("{\"a\":\"x\\\"\",\"id\":1}", "id"), std::make_pair(0, std::string("1")));
    // The text stops right after a backslash, so skipping the escaped character must not carry the
    // scan over the terminator.
    EXPECT_EQ(prv_get_top("{\"a\":\"x\\", "id").first, -2);

    char buffer[4];
    // The key is missing from this object too, which elsewhere answers -4. Getting -1 shows that a
    // null or zero-sized buffer is rejected before the lookup.
    EXPECT_EQ(OvUtil_Json_GetValue("{}", "a", 0, nullptr, 4), -1);
    EXPECT_EQ(OvUtil_Json_GetValue("{}", "a", 0, buffer, 0), -1);

    uint32_t consumed = 0, written = 0;
    char copy[8];
    // The source string takes six characters with its quotes and its backslash, and the comma
    // after it is not consumed. Only a, the quote and b are written, so written is 3 and leaves
    // out the terminator.
    EXPECT_EQ(OvUtil_Json_CopyValue("\"a\\\"b\",", &consumed, copy, sizeof copy, &written), 0);
    EXPECT_EQ(consumed, 6u);
    EXPECT_EQ(written, 3u);
}

TEST(JsonGet, TheRpcGetterReadsOnlyTopLevelMembers) {
    // Both names occur before their real members: inside the params object, and for id also inside
    // the text of note as an escaped quoted key. The getter must skip nested values and string
    // contents as units to reach the real ones.
    const std::string message =
        "{\"params\":{\"method\":\"inner\",\"id\":9},\"note\":\"\\\"id\\\":8\",\"method\":\"real\","
        "\"id\":1}";
    EXPECT_EQ(prv_get_top(message, "method"), std::make_pair(0, std::string("real")));
    EXPECT_EQ(prv_get_top(message, "id"), std::make_pair(0, std::string("1")));
    // The any-depth getter still finds the nested member first, for the callers that want it.
    EXPECT_EQ(prv_get(message.c_str(), "method").second, "inner");

    // A key that exists only deeper down counts as missing. An array at the top and a blank text
    // have no members either, and both answer -4, not the -2 of malformed text.
    EXPECT_EQ(prv_get_top("{\"result\":{\"id\":3}}", "id").first, -4);
    EXPECT_EQ(prv_get_top("[{\"id\":3}]", "id").first, -4);
    EXPECT_EQ(prv_get_top("  ", "id").first, -4);
    // The first key contains an escaped quote and the second has blanks around its colon, so both
    // the skipping of keys and the index lookup are exercised: element 1 of [5,6] is 6.
    EXPECT_EQ(prv_get_top("{\"x\\\"y\":1, \"k\" : [5,6] }", "k", 1),
              std::make_pair(0, std::string("6")));
    // The missing quote makes the string run on to the one before id, so its value is "open, " and
    // the letters that follow stand where a comma or a closing brace is due.
    EXPECT_EQ(prv_get_top("{\"a\":\"open, \"id\":1", "id").first, -2);
    // The next two texts lack a colon and a comma. Members that are passed over are checked as
    // well, so the damage is reported although id itself could be read.
    EXPECT_EQ(prv_get_top("{\"a\" 1,\"id\":1}", "id").first, -2);
    EXPECT_EQ(prv_get_top("{\"a\":1 \"id\":1}", "id").first, -2);
    EXPECT_EQ(prv_get_top("{\"id\":\"x\"}", nullptr, -1),
              std::make_pair(0, std::string("{\"id\":\"x\"}")));
    // In both texts the nested id has the opposite type of the outer one, so a lookup at any depth
    // would turn both answers around.
    EXPECT_TRUE(OvUtil_Json_MemberIsString("{\"p\":{\"id\":1},\"id\":\"7\"}", "id"));
    EXPECT_FALSE(OvUtil_Json_MemberIsString("{\"p\":{\"id\":\"x\"},\"id\":7}", "id"));

    // The byte at the given length must be the terminator.
    char buffer[16];
    uint32_t length = 0;
    // Length 3 covers only the brace, the quote and the a. The byte at offset 3 is a quote, not
    // the terminator, hence -5.
    EXPECT_EQ(OvUtil_Json_GetRawValue("{\"a\":1}", 3, "a", 0, buffer, sizeof buffer, &length), -5);
}

TEST(JsonGet, KeyNamesOfTheTopLevelObject) {
    // The nested names c and e and the colon inside the last string must not be counted, which
    // leaves four names at indexes 0 to 3.
    const char *text = "{\"a\":1,\"b\":{\"c\":2},\"d\":[{\"e\":1}],\"s\":\"x:y\"}";
    const char *names[] = {"a", "b", "d", "s"};
    char buffer[8];
    for (uint32_t n = 0; n < 4; n++) {
        EXPECT_EQ(OvUtil_Json_GetKeyName(text, n, buffer, sizeof buffer), 0) << n;
        EXPECT_STREQ(buffer, names[n]);
    }
    // One past the last name gives -3, the same code as an array index that is too high.
    EXPECT_EQ(OvUtil_Json_GetKeyName(text, 4, buffer, sizeof buffer), -3);
    // Four bytes hold three characters and the terminator, so the name is cut to abc and reported
    // as too long.
    EXPECT_EQ(OvUtil_Json_GetKeyName("{\"abcdef\":1}", 0, buffer, 4), -1);
    EXPECT_STREQ(buffer, "abc");
    // The text opens with a closing brace, and the well-formed object behind it is not searched.
    EXPECT_EQ(OvUtil_Json_GetKeyName("}{\"a\":1}", 0, buffer, sizeof buffer), -2);
    EXPECT_EQ(OvUtil_Json_GetKeyName("{\"a\":1}", 0, buffer, 0), -1);
}

// Delivers a text in pieces of at most chunk bytes.
struct Reader {
    // The text must outlive the walk, and offset carries the position from one call to the next,
    // so a Reader serves a single pass.
    std::string text;
    size_t offset = 0;
    size_t chunk = 1000;
    static int32_t Read(void *context, char *destination, uint32_t max_bytes) {
        Reader *r = (Reader *)context;
        // The smallest of three limits wins: the room offered, the piece size and what is left of
        // the text. At the end the last one is 0, so the call answers 0 bytes. The cast is there
        // because std::min over a list needs one common type.
        size_t count = std::min({(size_t)max_bytes, r->chunk, r->text.size() - r->offset});
        memcpy(destination, r->text.data() + r->offset, count);
        r->offset += count;
        return (int32_t)count;
    }
};

// The receiving side of the walk. Its default limit of SIZE_MAX is never reached, so the walk runs
// to the end unless a test lowers it.
struct Collector {
    std::vector<std::string> elements;
    size_t stop_after = SIZE_MAX;
    static bool Take(void *context, const char *element, uint32_t length) {
        Collector *c = (Collector *)context;
        // The element is copied by its given length, so the collected strings do not depend on
        // what the walk does with its element buffer afterwards.
        c->elements.emplace_back(element, length);
        // False ends the walk. With stop_after at 3, the third element is still stored and then 3
        // < 3 answers false.
        return c->elements.size() < c->stop_after;
    }
};

// Walks text (after its "[") with a buffer of buffer_size bytes.
int prv_walk(const std::string &text, uint32_t buffer_size, Collector *collector,
             size_t chunk = 1000) {
    // The reader and both buffers live on this frame, which is enough because the walk makes all
    // its callbacks before it returns. Results reach the test through the collector and the return
    // code.
    Reader reader;
    reader.text = text;
    reader.chunk = chunk;
    std::vector<char> buffer(buffer_size);
    char element[64];
    // The caller has read the opening bracket already.
    uint32_t filled = (uint32_t)Reader::Read(&reader, buffer.data(), 1);
    EXPECT_EQ(buffer[0], '[');
    return OvUtil_Json_ForEachArrayElement(buffer.data(), buffer_size, filled, element,
                                           sizeof element, 1, Reader::Read, &reader,
                                           Collector::Take, collector);
}

TEST(JsonArrayWalk, ElementsAcrossRefills) {
    std::string text = "[";
    std::vector<std::string> expected;
    // The four kinds take turns: number, string, nested object and a number with an exponent. The
    // strings and objects contain closing brackets, which must not be taken for the end of the
    // array.
    for (int i = 0; i < 40; i++) {
        std::string element;
        switch (i % 4) {
        case 0:
            element = std::to_string(i * 12345);
            break;
        case 1:
            element = "\"s]" + std::to_string(i) + "\"";
            break;
        case 2:
            element = "{\"k\":[" + std::to_string(i) + "]}";
            break;
        default:
            element = "-1.5e3";
            break;
        }
        text += (i ? ", " : "") + element;
        // Strings arrive without their quotes and everything else as written. Stripping the first
        // and last character is enough because these strings contain no escapes.
        expected.push_back(element[0] == '"' ? element.substr(1, element.size() - 2) : element);
    }
    text += "]";
    // Odd piece sizes and a small buffer put every kind of element across a refill.
    for (size_t chunk : {1000u, 7u, 1u}) {
        Collector collector;
        // The exponent elements alone take 60 characters, so a buffer of 41 bytes has to be
        // refilled in each run. At chunk 1 a refill can end after any single character.
        EXPECT_EQ(prv_walk(text, 41, &collector, chunk), 0) << chunk;
        EXPECT_EQ(collector.elements, expected) << chunk;
    }
    Collector stopped;
    stopped.stop_after = 3;
    // Stopping from the callback is not an error: the rest of the array is left unread and the
    // result is still 0.
    EXPECT_EQ(prv_walk(text, 41, &stopped), 0);
    EXPECT_EQ(stopped.elements.size(), 3u);
}

TEST(JsonArrayWalk, FailuresOfTheWalk) {
    Collector collector;
    // An element longer than half the buffer cannot be read.
    EXPECT_EQ(prv_walk("[1,2,3,4,5,6,7,8,9,\"" + std::string(30, 'x') + "\",2]", 41, &collector),
              -2);
    Collector truncated;
    // The closing bracket is missing. The elements before the end, including the 3 with nothing
    // behind it, are delivered before the walk fails, so a caller may already have acted on them
    // when it sees -2.
    EXPECT_EQ(prv_walk("[1,2,3", 41, &truncated), -2);
    EXPECT_EQ(truncated.elements, (std::vector<std::string>{"1", "2", "3"}));
    Collector empty;
    // A blank between the brackets is not an element, so the callback is not called.
    EXPECT_EQ(prv_walk("[ ]", 41, &empty), 0);
    EXPECT_TRUE(empty.elements.empty());
    Collector bad;
    EXPECT_EQ(prv_walk("[1,x,2]", 41, &bad), -2);
}

// Each writer answers the number of characters it added, which lets 0 mean failure. The last flag
// asks for a comma in front, so the caller decides it: false for the first member of a group and
// true for later ones.
TEST(JsonWrite, MembersAreAppendedWhole) {
    char buffer[256] = "";
    size_t size = sizeof buffer;
    EXPECT_EQ(OvUtil_Json_ObjectBegin(buffer, size, nullptr, false), 1u);
    EXPECT_GT(OvUtil_Json_AppendString(buffer, size, "s", "a\"b", false), 0u);
    EXPECT_GT(OvUtil_Json_AppendInt(buffer, size, "i", -5, true), 0u);
    // 4000000000 is above the largest signed 32-bit value, so a signed conversion on the way would
    // print a negative number.
    EXPECT_GT(OvUtil_Json_AppendUint(buffer, size, "u", 4000000000u, true), 0u);
    // This writer takes the comma flag before the value, unlike its neighbours. Bool and double
    // convert into each other, so swapped arguments would still compile.
    EXPECT_GT(OvUtil_Json_AppendDouble(buffer, size, "d", true, 0.25), 0u);
    // JSON has no form for infinity, so null is written in its place and the text stays parseable.
    EXPECT_GT(OvUtil_Json_AppendDouble(buffer, size, "inf", true, INFINITY), 0u);
    EXPECT_GT(OvUtil_Json_AppendBool(buffer, size, "b", false, true), 0u);
    EXPECT_GT(OvUtil_Json_AppendRaw(buffer, size, "r", "[1]", true), 0u);
    EXPECT_GT(OvUtil_Json_AppendString(buffer, size, "n", nullptr, true), 0u);
    // The six characters are the comma, the three of the quoted name, the colon and the bracket.
    EXPECT_EQ(OvUtil_Json_ArrayBegin(buffer, size, "a", true), 6u);
    EXPECT_EQ(OvUtil_Json_AppendArrayString(buffer, size, "x", false), 3u);
    EXPECT_EQ(OvUtil_Json_AppendArrayString(buffer, size, "y", true), 4u);
    EXPECT_EQ(OvUtil_Json_ArrayEnd(buffer, size), 1u);
    EXPECT_GT(OvUtil_Json_ObjectBegin(buffer, size, "o", true), 0u);
    EXPECT_GT(OvUtil_Json_AppendInt(buffer, size, "q\"", 1, false), 0u); // names are escaped
    EXPECT_EQ(OvUtil_Json_ObjectEnd(buffer, size), 1u);
    EXPECT_EQ(OvUtil_Json_ObjectEnd(buffer, size), 1u);
    EXPECT_STREQ(buffer,
                 "{\"s\":\"a\\\"b\",\"i\":-5,\"u\":4000000000,\"d\":0.25,\"inf\":null,"
                 "\"b\":false,\"r\":[1],\"n\":null,\"a\":[\"x\",\"y\"],\"o\":{\"q\\\"\":1}}");
    // A null buffer of size 0 writes nothing and answers the length the piece would take.
    EXPECT_EQ(OvUtil_Json_ObjectBegin(nullptr, 0, "app", true), 8u); // measuring: ,"app":{
    EXPECT_EQ(OvUtil_Json_ArrayEnd(nullptr, 0), 1u);
}

TEST(JsonWrite, APieceThatDoesNotFitChangesNothing) {
    char buffer[12];
    // The filler makes bytes behind the terminator recognisable, so the later memcmp over the
    // whole array also notices a partial write that was hidden again by restoring the terminator.
    memset(buffer, '#', sizeof buffer);
    strcpy(buffer, "{\"ab\":1,"); // 8 characters: 3 bytes free with the terminator's
    char before[12];
    memcpy(before, buffer, sizeof buffer);
    // The quoted name, the colon and the empty string need 6 characters and the integer member
    // below needs 5, while only 3 are free.
    EXPECT_EQ(OvUtil_Json_AppendString(buffer, sizeof buffer, "c", "", false), 0u);
    EXPECT_EQ(memcmp(buffer, before, sizeof buffer), 0);
    EXPECT_EQ(OvUtil_Json_AppendInt(buffer, sizeof buffer, "c", 1, false), 0u);
    // Two newlines escape to four characters. One escape would fit, but the call is all or
    // nothing, as the single newline two lines further on shows with its 2.
    EXPECT_EQ(OvUtil_Json_AppendEscaped(buffer, sizeof buffer, "\n\n"), 0u);
    EXPECT_EQ(memcmp(buffer, before, sizeof buffer), 0);
    EXPECT_EQ(OvUtil_Json_AppendEscaped(buffer, sizeof buffer, "\n"), 2u);
    EXPECT_STREQ(buffer, "{\"ab\":1,\\n");
}

TEST(JsonWrite, Escaping) {
    char out[64];
    size_t length =
        OvUtil_Json_EscapeString(out, sizeof out, "a\"b\\c\n\x01\x1f\b\f\r\t\xC3\xA9", true);
    const char *expected = "\"a\\\"b\\\\c\\n\\u0001\\u001f\\b\\f\\r\\t\xC3\xA9\"";
    EXPECT_STREQ(out, expected);
    EXPECT_EQ(length, strlen(expected));
    // Cut at a whole escape, with the full length answered.
    length = OvUtil_Json_EscapeString(out, 4, "ab\ncd", false);
    // The escaped text is six characters long. Four bytes leave room for three, and after ab the
    // two-character newline escape does not fit, so a result of at least the buffer size tells the
    // caller that the text was cut.
    EXPECT_EQ(length, 6u);
    EXPECT_STREQ(out, "ab");
}

TEST(JsonWrite, TruncatedArrayStringsStayValid) {
    const struct {
        size_t size;
        const char *start;
        const char *value;
        bool comma;
        const char *expected;
    } cases[] = {
        {10, "", "abcdefghijkl", false, "\"abcdefg\""},  // the quote just before the terminator
        {10, "", "abcdef\"gh", false, "\"abcdef\""},     // no half escape
        {10, "", "abcd\x01xyz", false, "\"abcd\""},      // no half \u escape
        {10, "", "abcdef\xC3\xA9", false, "\"abcdef\""}, // no half UTF-8 sequence
        {10, "", "abcde\xC3\xA9", false, "\"abcde\xC3\xA9\""},
        {10, "[", "abcdefghij", true, "[,\"abcde\""},
        {10, "", "short", false, "\"short\""},
        {10, "[1234567", "x", true, "[1234567"}, // not even the quotes fit
    };
    // Size 10 leaves 9 characters, 7 of them between the quotes. In the second row six letters and
    // a two-character escape would make 8, so the escape is dropped whole. With a bracket already
    // there and a comma to add, 5 remain, which gives abcde.
    for (const auto &c : cases) {
        char buffer[16];
        strcpy(buffer, c.start);
        uint32_t appended = OvUtil_Json_AppendArrayStringTrunc(buffer, c.size, c.value, c.comma);
        EXPECT_STREQ(buffer, c.expected) << c.value;
        // The answer counts the comma and the quotes too, and is 0 when nothing was added.
        EXPECT_EQ(appended, strlen(c.expected) - strlen(c.start)) << c.value;
    }
}

// The text of each log line after its "[L][time][thread] " prefix.
std::vector<std::string> prv_log_lines(const std::string &output) {
    std::vector<std::string> lines;
    size_t start = 0, end;
    // Only text closed by a line end becomes an entry; an unfinished tail is dropped.
    while ((end = output.find("\r\n", start)) != std::string::npos) {
        std::string line = output.substr(start, end - start);
        size_t prefix = 0;
        // Each round moves prefix to just behind the next closing bracket, so after three it
        // stands on the blank before the message, which the following line skips. Brackets in the
        // message itself are not reached.
        for (int i = 0; i < 3; i++) prefix = line.find(']', prefix) + 1;
        lines.push_back(line.substr(prefix + 1));
        start = end + 2;
    }
    return lines;
}

TEST(JsonWrite, PrettyLogOneLinePerMember) {
    testing::internal::CaptureStdout();
    // The string value holds a comma and braces, which must not start new lines. Each nesting
    // level indents by one blank.
    OvUtil_Json_LogPretty("{\"a\":1,\"b\":[1,2],\"c\":\"x,{y}\"}");
    std::vector<std::string> lines = prv_log_lines(testing::internal::GetCapturedStdout());
    EXPECT_EQ(lines, (std::vector<std::string>{"{", " \"a\":1,", " \"b\":[", "  1,", "  2", " ],",
                                               " \"c\":\"x,{y}\"", "}"}));

    testing::internal::CaptureStdout();
    OvUtil_Json_LogPretty(("[\"" + std::string(300, 'z') + "\"]").c_str());
    lines = prv_log_lines(testing::internal::GetCapturedStdout());
    // The brackets take one line each, so the long string has to be split over two. The assertion
    // ends the test on any other count, because the checks below index into the list.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].size(), 198u);
    // The continuation line begins with one extra character, dropped here. The indent, the quotes
    // and 300 letters make 303 characters: 198 on the first line and the other 105 on the second.
    EXPECT_EQ(lines[1] + lines[2].substr(1), " \"" + std::string(300, 'z') + "\"");
}

} // namespace
