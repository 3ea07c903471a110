// Byte-code snapshots: generation and execution round trips, the positions loaded code reports,
// the refusals of bad headers and flags, and damaged snapshots refused without reading outside
// the buffer.
#include "js/engine/quoll.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "js/engine/js_script_helpers.h"

namespace {

constexpr size_t kBufferWords = 0x10000;
constexpr size_t kChecksumAt = 28;

class JsSnapshot : public JsEngineTest {
  protected:
    // The snapshot of a script named "app.js"; empty when generation failed (error kept).
    std::vector<uint32_t> Generate(const std::string &source, std::string *error = nullptr,
                                   size_t words = kBufferWords) {
        std::vector<uint32_t> buffer(words);
        quoll_value_t size =
            quoll_generate_snapshot((const uint8_t *)"app.js", 6, (const uint8_t *)source.data(),
                                    source.size(), 0, buffer.data(), words * 4);
        if (quoll_value_is_error(size)) {
            if (error) *error = js_text_of(quoll_get_value_from_error(size, false));
            quoll_release_value(size);
            return {};
        }
        bytes_ = (size_t)quoll_get_number_value(size);
        buffer.resize((bytes_ + 3) / 4);
        return buffer;
    }
    // The completion value as text, or "throws <error text>".
    std::string Exec(const std::vector<uint32_t> &snapshot, size_t bytes, size_t index = 0,
                     uint32_t flags = 1) {
        quoll_value_t result = quoll_exec_snapshot(snapshot.data(), bytes, index, flags);
        std::string text;
        if (quoll_value_is_error(result)) {
            quoll_value_t error = quoll_get_value_from_error(result, true);
            text = "throws " + js_text_of(error);
            quoll_release_value(error);
        } else {
            text = js_text_of(result);
            quoll_release_value(result);
        }
        return text;
    }
    static void Reseal(std::vector<uint32_t> *snapshot, size_t bytes) {
        const uint8_t *data = (const uint8_t *)snapshot->data();
        uint32_t hash = 2166136261u;
        for (size_t i = 0; i < bytes; i++) {
            if (i >= kChecksumAt && i < kChecksumAt + 4) continue;
            hash = (hash ^ data[i]) * 16777619u;
        }
        memcpy((uint8_t *)snapshot->data() + kChecksumAt, &hash, 4);
    }
    size_t bytes_ = 0;
};

constexpr const char *kScript = "var greeting = 'hello';\n"
                                "function twice(n) { return n * 2.5; }\n"
                                "var re = /a+b/g;\n"
                                "function args() { return arguments.length; }\n"
                                "greeting + ' ' + twice(4) + ' ' + re.test('xaab') + args(1, 2);\n";

TEST_F(JsSnapshot, RoundTripRunsTheScriptAndTheSameBufferTwice) {
    std::vector<uint32_t> snapshot = Generate(kScript);
    ASSERT_FALSE(snapshot.empty());
    const uint8_t *header = (const uint8_t *)snapshot.data();
    EXPECT_EQ(memcmp(header, "QOLL", 4), 0);
    uint32_t fields[6];
    memcpy(fields, header + 4, sizeof fields);
    EXPECT_EQ(fields[0], 19u);     // version
    EXPECT_EQ(fields[2] & 1u, 0u); // literal table offset is a byte offset inside the data
    EXPECT_LT(fields[2], bytes_);
    EXPECT_EQ(fields[3], 1u);  // one function
    EXPECT_EQ(fields[4], 32u); // at offset 32
    EXPECT_EQ(fields[5], 4u);
    EXPECT_EQ(fields[1] & 1u, 1u); // a regular expression is present
    EXPECT_EQ(Exec(snapshot, bytes_), "hello 10 true2");
    std::vector<uint32_t> before = snapshot;
    EXPECT_EQ(Exec(snapshot, bytes_), "hello 10 true2");
    EXPECT_EQ(snapshot, before);
}

TEST_F(JsSnapshot, LoadedCodeReportsItsResourceNameLinesAndColumns) {
    std::vector<uint32_t> snapshot =
        Generate("function inner() {\n  throw new Error('x');\n}\nfunction outer() { inner(); }\n"
                 "outer();\n");
    ASSERT_FALSE(snapshot.empty());
    quoll_value_t result = quoll_exec_snapshot(snapshot.data(), bytes_, 0, 1);
    ASSERT_TRUE(quoll_value_is_error(result));
    quoll_frame_location_t frames[4];
    ASSERT_EQ(quoll_get_error_backtrace(result, frames, 4), 3u);
    EXPECT_STREQ(frames[0].name, "app.js");
    EXPECT_EQ(frames[0].line, 2u);
    EXPECT_EQ(frames[0].column, 3u);
    EXPECT_EQ(frames[1].line, 4u);
    EXPECT_EQ(frames[2].line, 5u);
    EXPECT_STREQ(frames[2].name, "app.js");
    quoll_release_value(result);
}

TEST_F(JsSnapshot, BadHeadersFlagsAndIndexesAreRefused) {
    std::vector<uint32_t> good = Generate("1 + 1");
    ASSERT_FALSE(good.empty());
    std::vector<uint32_t> old_version = good;
    old_version[1] = 18;
    std::vector<uint32_t> bad_flags = good;
    bad_flags[2] = 4;
    std::vector<uint32_t> far_literals = good;
    far_literals[3] = (uint32_t)bytes_ + 1;
    const std::string version_text =
        "throws TypeError: Invalid snapshot version or unsupported features present";
    struct Case {
        const char *name;
        const std::vector<uint32_t> *data;
        size_t bytes, index;
        uint32_t flags;
        std::string expected;
    } cases[] = {
        {"28 bytes", &good, 28, 0, 1, "throws TypeError: Invalid snapshot format"},
        {"version 18", &old_version, bytes_, 0, 1, version_text},
        {"global flags 4", &bad_flags, bytes_, 0, 1, version_text},
        {"literal table past the end", &far_literals, bytes_, 0, 1, version_text},
        {"exec flags 4", &good, bytes_, 0, 4,
         "throws RangeError: Unsupported exec snapshot flags specified."},
        {"index 1", &good, bytes_, 1, 1,
         "throws RangeError: Function index is higher than maximum"},
        // "1 + 1" has no literals: its empty literal table ends the data, so a cut puts it
        // past the end.
        {"cut short", &good, bytes_ - 1, 0, 1, version_text},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Exec(*c.data, c.bytes, c.index, c.flags), c.expected) << c.name;
    EXPECT_EQ(Exec(good, bytes_), "2");
}

TEST_F(JsSnapshot, GenerationErrors) {
    std::string error;
    EXPECT_TRUE(Generate("var = ;", &error).empty());
    EXPECT_EQ(error.rfind("SyntaxError", 0), 0u) << error;
    EXPECT_TRUE(Generate("var a = 'some text'; a", &error, 10).empty());
    EXPECT_EQ(error, "RangeError: Snapshot buffer too small.");
    std::vector<uint32_t> buffer(16);
    quoll_value_t flags =
        quoll_generate_snapshot(nullptr, 0, (const uint8_t *)"1", 1, 4, buffer.data(), 64);
    ASSERT_TRUE(quoll_value_is_error(flags));
    EXPECT_EQ(js_text_of(quoll_get_value_from_error(flags, false)),
              "RangeError: Unsupported generate snapshot flags specified.");
    quoll_release_value(flags);
}

// Every single-byte change: refused by the checksum; with the checksum made to match, the
// structural checks refuse it or it loads, but nothing is read outside the buffer (the
// sanitizer build checks this) and the engine stays usable.
TEST_F(JsSnapshot, DamagedSnapshotsAreRefusedWithoutReadingOutside) {
    std::vector<uint32_t> good = Generate(kScript);
    ASSERT_FALSE(good.empty());
    const size_t bytes = bytes_;
    for (size_t at = 0; at < bytes; at++) {
        if (at >= kChecksumAt && at < kChecksumAt + 4) continue;
        for (uint8_t flip : {0x01, 0x80, 0xFF}) {
            // A buffer exactly as long as the snapshot: any read past it is a heap overflow.
            std::vector<uint32_t> damaged(good.begin(), good.end());
            ((uint8_t *)damaged.data())[at] ^= flip;
            EXPECT_EQ(Exec(damaged, bytes).rfind("throws ", 0), 0u) << "byte " << at;
            Reseal(&damaged, bytes);
            quoll_value_t loaded = quoll_load_function_snapshot(damaged.data(), bytes, 0, 1);
            quoll_release_value(loaded);
        }
    }
    EXPECT_EQ(Exec(good, bytes), "hello 10 true2");
}

} // namespace
