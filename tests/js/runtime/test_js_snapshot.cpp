// Byte-code snapshots: generation and execution round trips, the positions loaded code reports,
// the refusals of bad headers and flags, and damaged snapshots refused without reading outside
// the buffer; the heap-graph walk over code loaded from one.
#include "js/engine/quoll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "js/engine/js_script_helpers.h"

namespace {

// Counted in 32-bit words, as snapshots are held in uint32_t vectors to keep them word-aligned:
// 0x10000 words give the generator 262144 bytes.
constexpr size_t kBufferWords = 0x10000;
// Byte offset of the checksum, the last word of the 32-byte header: four bytes of magic and six
// words come before it, and the first function record starts right after it, at 32.
constexpr size_t kChecksumAt = 28;

// Generate leaves the exact byte length in bytes_ and the tests hand it on to Exec, so a second
// Generate overwrites the length of the first snapshot; a test that needs both must copy it in
// between.
class JsSnapshot : public JsEngineTest {
  protected:
    // The snapshot of a script named "app.js"; empty when generation failed (error kept).
    std::vector<uint32_t> Generate(const std::string &source, std::string *error = nullptr,
                                   size_t words = kBufferWords) {
        std::vector<uint32_t> buffer(words);
        quoll_value_t size =
            quoll_generate_snapshot((const uint8_t *)"app.js", 6, (const uint8_t *)source.data(),
                                    source.size(), 0, buffer.data(), words * 4);
        // On this path bytes_ keeps the value of an earlier call, so callers check the returned
        // vector for emptiness before they use bytes_.
        if (quoll_value_is_error(size)) {
            // Passing false leaves the error value with this function, which is why it is still
            // released on the next line; Exec passes true and then releases just the extracted
            // value.
            if (error) *error = js_text_of(quoll_get_value_from_error(size, false));
            quoll_release_value(size);
            return {};
        }
        bytes_ = (size_t)quoll_get_number_value(size);
        // Rounds up to whole words: 41 bytes need (41 + 3) / 4 = 11 words. The vector can
        // therefore hold up to three bytes more than the snapshot, and its size must not stand in
        // for bytes_.
        buffer.resize((bytes_ + 3) / 4);
        return buffer;
    }
    // The completion value as text, or "throws <error text>".
    std::string Exec(const std::vector<uint32_t> &snapshot, size_t bytes, size_t index = 0,
                     uint32_t flags = 1) {
        // In flags, bit 1 asks for the code to be copied out of the buffer and bit 2 admits static
        // functions; the static cases further down show the two apart. The default of 1 is the
        // plain copying load.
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
    // Recomputes the checksum after a test has edited the snapshot, so that the edit gets past the
    // checksum and meets the checks behind it. The hash is 32-bit FNV-1a over the first `bytes`
    // bytes. The length must be at least 32, as the result is written to bytes 28 to 31.
    static void Reseal(std::vector<uint32_t> *snapshot, size_t bytes) {
        const uint8_t *data = (const uint8_t *)snapshot->data();
        uint32_t hash = 2166136261u;
        for (size_t i = 0; i < bytes; i++) {
            // The checksum cannot cover itself: byte 27 is followed directly by byte 32. Hashing
            // these four bytes as well would make the result depend on the old checksum.
            if (i >= kChecksumAt && i < kChecksumAt + 4) continue;
            hash = (hash ^ data[i]) * 16777619u;
        }
        memcpy((uint8_t *)snapshot->data() + kChecksumAt, &hash, 4);
    }
    // Exact length of the last snapshot that was generated successfully, before rounding to words.
    size_t bytes_ = 0;
};

// Mixes a string, a fractional number, a regular expression and a function that uses `arguments`,
// so the snapshot has to carry each kind. twice(4) is 10, the test gives true and args(1, 2) is 2,
// which concatenates to "hello 10 true2".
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
    // Copies the six words after the magic, so fields[k] is word k + 1 of the buffer. Later tests
    // edit the same words by that index: 1 is the version, 2 the feature flags, 3 the literal
    // table offset and 4 the function count.
    memcpy(fields, header + 4, sizeof fields);
    EXPECT_EQ(fields[0], 19u);     // version
    EXPECT_EQ(fields[2] & 1u, 0u); // literal table offset is a byte offset inside the data
    // Strictly less because this script has literals; for a script without them the table offset
    // equals the length.
    EXPECT_LT(fields[2], bytes_);
    EXPECT_EQ(fields[3], 1u);  // one function
    EXPECT_EQ(fields[4], 32u); // at offset 32
    EXPECT_EQ(fields[5], 4u);
    EXPECT_EQ(fields[1] & 1u, 1u); // a regular expression is present
    EXPECT_EQ(Exec(snapshot, bytes_), "hello 10 true2");
    // Copied between the two runs, so the comparison shows whether the second one wrote to the
    // caller's buffer. The regular expression has the g flag, but each run evaluates its literal
    // anew and starts with a fresh lastIndex.
    std::vector<uint32_t> before = snapshot;
    EXPECT_EQ(Exec(snapshot, bytes_), "hello 10 true2");
    EXPECT_EQ(snapshot, before);
}

TEST_F(JsSnapshot, LoadedCodeReportsItsResourceNameLinesAndColumns) {
    std::vector<uint32_t> snapshot =
        Generate("function inner() {\n  throw new Error('x');\n}\nfunction outer() { inner(); }\n"
                 "outer();\n");
    ASSERT_FALSE(snapshot.empty());
    // Called directly because Exec reduces a failure to text, while the backtrace has to be read
    // from the error value itself.
    quoll_value_t result = quoll_exec_snapshot(snapshot.data(), bytes_, 0, 1);
    ASSERT_TRUE(quoll_value_is_error(result));
    // One slot more than the three expected frames, so a surplus frame would show in the count
    // instead of being cut off. Frame 0 is the innermost: the throw in inner, then the call in
    // outer, then the top-level call.
    quoll_frame_location_t frames[4];
    ASSERT_EQ(quoll_get_error_backtrace(result, frames, 4), 3u);
    EXPECT_STREQ(frames[0].name, "app.js");
    EXPECT_EQ(frames[0].line, 2u);
    // Columns count from 1: two spaces of indentation put `throw` at column 3.
    EXPECT_EQ(frames[0].column, 3u);
    EXPECT_EQ(frames[1].line, 4u);
    EXPECT_EQ(frames[2].line, 5u);
    EXPECT_STREQ(frames[2].name, "app.js");
    quoll_release_value(result);
}

TEST_F(JsSnapshot, BadHeadersFlagsAndIndexesAreRefused) {
    std::vector<uint32_t> good = Generate("1 + 1");
    ASSERT_FALSE(good.empty());
    // The three edited copies are not resealed. Their checksums no longer match, yet the version
    // message is expected for them, so these header fields have to be judged ahead of the
    // checksum.
    std::vector<uint32_t> old_version = good;
    old_version[1] = 18;
    std::vector<uint32_t> bad_flags = good;
    bad_flags[2] = 4;
    std::vector<uint32_t> far_literals = good;
    // One byte past the end is the smallest offset that must fail, since an offset equal to the
    // length is valid for an empty table.
    far_literals[3] = (uint32_t)bytes_ + 1;
    const std::string version_text =
        "throws TypeError: Invalid snapshot version or unsupported features present";
    // Each case changes one thing against a call that works. 28 bytes stop just before the
    // checksum, four short of a whole header. Index 1 is the first invalid one, as the snapshot
    // holds a single function.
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
    // The unmodified snapshot still runs, so the refusals above left the engine usable.
    EXPECT_EQ(Exec(good, bytes_), "2");

    // A static function is refused by the execution flags, and never run from the buffer.
    std::vector<uint32_t> static_fn = good;
    // The 16-bit status flags lie four bytes into the function record, at 32 + 4 = 36. Bit 0x80
    // marks the function as static.
    uint16_t status;
    memcpy(&status, (uint8_t *)static_fn.data() + 36, 2);
    status |= 0x80;
    memcpy((uint8_t *)static_fn.data() + 36, &status, 2);
    // Without a matching checksum the edit itself could be what is refused, and the three results
    // below would say nothing about the static bit.
    Reseal(&static_fn, bytes_);
    EXPECT_EQ(Exec(static_fn, bytes_, 0, 1), "throws Error: Static snapshots not allowed");
    EXPECT_EQ(Exec(static_fn, bytes_, 0, 3),
              "throws Error: Static snapshots cannot be copied into memory");
    EXPECT_EQ(Exec(static_fn, bytes_, 0, 2), "throws TypeError: Invalid snapshot format");
}

TEST_F(JsSnapshot, GenerationErrors) {
    std::string error;
    EXPECT_TRUE(Generate("var = ;", &error).empty());
    // rfind with position 0 can match at index 0 alone, which makes this a "starts with" test; the
    // rest of the message is left open.
    EXPECT_EQ(error.rfind("SyntaxError", 0), 0u) << error;
    // Ten words are 40 bytes: the header takes 32, and the remaining 8 cannot hold the function
    // record and its literals.
    EXPECT_TRUE(Generate("var a = 'some text'; a", &error, 10).empty());
    EXPECT_EQ(error, "RangeError: Snapshot buffer too small.");
    std::vector<uint32_t> buffer(16);
    // Generate passes 0 for the flags, so the refusal of an unsupported flag needs a direct call.
    // It also goes without a resource name.
    quoll_value_t flags =
        quoll_generate_snapshot(nullptr, 0, (const uint8_t *)"1", 1, 4, buffer.data(), 64);
    ASSERT_TRUE(quoll_value_is_error(flags));
    EXPECT_EQ(js_text_of(quoll_get_value_from_error(flags, false)),
              "RangeError: Unsupported generate snapshot flags specified.");
    quoll_release_value(flags);
}

TEST_F(JsSnapshot, FunctionSnapshotTakesItsParameterList) {
    std::vector<uint32_t> buffer(kBufferWords);
    const std::string body = "return a + b * 2;";
    quoll_value_t size = quoll_generate_function_snapshot(
        (const uint8_t *)"fn.js", 5, (const uint8_t *)body.data(), body.size(),
        (const uint8_t *)"a, b", 4, 0, buffer.data(), kBufferWords * 4);
    ASSERT_FALSE(quoll_value_is_error(size));
    // Loading returns the function without running it, whereas quoll_exec_snapshot returns a
    // completion value. The parameters come from the text "a, b", so the call computes 1 + 3 * 2 =
    // 7.
    quoll_value_t fn =
        quoll_load_function_snapshot(buffer.data(), (size_t)quoll_get_number_value(size), 0, 1);
    quoll_release_value(size);
    ASSERT_FALSE(quoll_value_is_error(fn));
    quoll_value_t args[2] = {quoll_create_number(1), quoll_create_number(3)};
    quoll_value_t result = quoll_call_function(fn, quoll_create_undefined(), args, 2);
    EXPECT_EQ(js_text_of(result), "7");
    quoll_release_value(result);
    quoll_release_value(fn);
}

TEST_F(JsSnapshot, LiteralListingInListAndCForms) {
    std::vector<uint32_t> snapshot =
        Generate("var al = 'beta', x = 'two words'; al.length + x + 1.5;\n");
    ASSERT_FALSE(snapshot.empty());
    // Builds the string from the returned length, so the listing needs no terminator and a return
    // of 0 becomes an empty string.
    auto listing = [&](bool c_format, size_t room) {
        std::vector<uint8_t> out(room);
        size_t n =
            quoll_get_literals_from_snapshot(snapshot.data(), bytes_, out.data(), room, c_format);
        return std::string((const char *)out.data(), n);
    };
    // Built-in names ("length") are left out; C arrays keep identifiers only.
    EXPECT_EQ(listing(false, 256), "1 x\n2 al\n4 beta\n9 two words\n");
    // "two words" is listed above but missing here, as it is no identifier; the number 1.5 appears
    // in neither form.
    EXPECT_EQ(listing(true, 512),
              "quoll_length_t literal_count = 3;\n\nquoll_char_t *literals[3] =\n{\n  \"x\",\n"
              "  \"al\",\n  \"beta\"\n};\n\nquoll_length_t literal_sizes[3] =\n{\n"
              "  1 /* x */,\n  2 /* al */,\n  4 /* beta */\n};\n");
    // The first two lines take 4 + 5 = 9 bytes and would fit into 10, but the whole listing needs
    // 28: a buffer that is too small yields nothing rather than a part.
    EXPECT_EQ(listing(false, 10), "");
    std::vector<uint32_t> old_version = snapshot;
    old_version[1] = 18;
    std::vector<uint8_t> out(256);
    EXPECT_EQ(quoll_get_literals_from_snapshot(old_version.data(), bytes_, out.data(), 256, false),
              0u);
}

// Two snapshots merged run each of their functions, with the positions of their own sources.
TEST_F(JsSnapshot, MergedSnapshotsRunEachFunction) {
    std::vector<uint32_t> first = Generate("var fromFirst = 'first ' + 2.5; fromFirst;\n");
    // Saved now because the next Generate overwrites bytes_.
    size_t first_bytes = bytes_;
    std::vector<uint32_t> second =
        Generate("var n = 'second';\nfunction boom() {\n  throw new Error(n);\n}\nboom();\n");
    size_t second_bytes = bytes_;
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    const uint32_t *inputs[2] = {first.data(), second.data()};
    size_t sizes[2] = {first_bytes, second_bytes};
    std::vector<uint32_t> merged(kBufferWords);
    // Starts out non-null so that the check after the merge proves that success sets the pointer
    // to null.
    const char *error = "unset";
    size_t size = quoll_merge_snapshots(inputs, sizes, 2, merged.data(), kBufferWords * 4, &error);
    ASSERT_GT(size, 0u) << error;
    EXPECT_EQ(error, nullptr);
    merged.resize((size + 3) / 4);
    EXPECT_EQ(merged[4], 2u); // two functions
    EXPECT_EQ(Exec(merged, size, 0), "first 2.5");
    quoll_value_t thrown = quoll_exec_snapshot(merged.data(), size, 1, 1);
    ASSERT_TRUE(quoll_value_is_error(thrown));
    quoll_frame_location_t frames[2];
    ASSERT_EQ(quoll_get_error_backtrace(thrown, frames, 2), 2u);
    EXPECT_STREQ(frames[0].name, "app.js");
    EXPECT_EQ(frames[0].line, 3u);
    quoll_release_value(thrown);
    EXPECT_EQ(Exec(merged, size, 2), "throws RangeError: Function index is higher than maximum");

    std::vector<uint32_t> old_version = first;
    old_version[1] = 18;
    const uint32_t *with_old[2] = {first.data(), old_version.data()};
    struct Case {
        const uint32_t **inputs;
        size_t count, out_size;
        const char *expected;
    } cases[] = {
        {inputs, 1, kBufferWords * 4, "at least two snapshots must be passed"},
        {with_old, 2, kBufferWords * 4, "invalid snapshot version or unsupported features present"},
        {inputs, 2, 64, "output buffer is too small"},
    };
    // The merge reports failure by returning 0 and setting a plain text, not an engine error
    // value, so these messages carry no "TypeError:" prefix.
    for (const Case &c : cases) {
        EXPECT_EQ(
            quoll_merge_snapshots(c.inputs, sizes, c.count, merged.data(), c.out_size, &error), 0u)
            << c.expected;
        EXPECT_STREQ(error, c.expected);
    }
}

// Every single-byte change: refused by the checksum; with the checksum made to match, the
// structural checks refuse it or it loads, but nothing is read outside the buffer (the
// sanitizer build checks this) and the engine stays usable.
TEST_F(JsSnapshot, DamagedSnapshotsAreRefusedWithoutReadingOutside) {
    std::vector<uint32_t> good = Generate(kScript);
    ASSERT_FALSE(good.empty());
    const size_t bytes = bytes_;
    for (size_t at = 0; at < bytes; at++) {
        // A change to the checksum itself would be undone by Reseal below, leaving the good
        // snapshot again.
        if (at >= kChecksumAt && at < kChecksumAt + 4) continue;
        // Flips the lowest bit, the highest bit and all eight bits. None of the masks is zero, so
        // the byte differs in each round.
        for (uint8_t flip : {0x01, 0x80, 0xFF}) {
            // A buffer exactly as long as the snapshot: any read past it is a heap overflow.
            std::vector<uint32_t> damaged(good.begin(), good.end());
            ((uint8_t *)damaged.data())[at] ^= flip;
            EXPECT_EQ(Exec(damaged, bytes).rfind("throws ", 0), 0u) << "byte " << at;
            Reseal(&damaged, bytes);
            // Loaded but not executed: a changed byte may still form valid code, which could loop
            // without end. Both outcomes are accepted, and the value is released whether it is a
            // function or an error.
            quoll_value_t loaded = quoll_load_function_snapshot(damaged.data(), bytes, 0, 1);
            quoll_release_value(loaded);
        }
    }
    EXPECT_EQ(Exec(good, bytes), "hello 10 true2");
}

// Every kind of statement and expression the compiler emits passes the loader's byte-code walk:
// the snapshot runs to the same result as the source in a fresh context.
TEST_F(JsSnapshot, EveryConstructLoadsAndRunsAsTheSource) {
    // Many of the values depend on the path taken. The labelled loops push 0 and 10 and then leave
    // at i == 2; n climbs to 5 and falls through 3 and 1 to -1, so sign is 'neg'; the switch on 3
    // falls through to 'ab'. A jump decoded wrongly therefore shows in the joined text.
    const std::string script = R"js(
var out = [];
function sum(a, b) { 'use strict'; return a + b; }
function args() { return arguments.length + arguments[0]; }
var o = { get x() { return 1; }, set x(v) { this.y = v; }, ['k' + 1]: 2, m() { return this.k1; } };
o.x = 5;
class A { constructor(v) { this.v = v; } get w() { return this.v; } static s() { return 's'; }
          m() { return 'A'; } }
class B extends A { constructor() { super(3); } m() { return super.m() + 'B'; } }
var b = new B();
try { throw new Error('e'); } catch (e) { out.push(e.message); } finally { out.push('fin'); }
try { try { out.push('in'); } finally { out.push('f2'); } } catch (e) { out.push('never'); }
for (var k in {p: 1, q: 2}) { if (k === 'q') break; out.push(k); }
with ({wv: 7}) { out.push(wv); }
outer: for (var i = 0; i < 3; i++) {
  for (var j = 0; j < 3; j++) { if (j == 1) continue outer; if (i == 2) break outer; out.push(i * 10 + j); }
}
switch (out.length) { case 0: out.push('zero'); break; default: out.push('many'); }
var twice = (x) => x * 2;
var re = /(\d+)-(\w)/g;
var n = 0; do { n++; } while (n < 5);
while (n > 0) n -= 2;
var kind = typeof undeclaredName; delete o.y;
var sign = n > 0 ? 'pos' : 'neg';
var x1 = 1; x1 += 2; x1 <<= 1; var cnt = 0; cnt++; ++cnt; cnt--; var post = cnt++;
function counter() { var c = 1; return function () { return c++; }; }
var next = counter(); next();
var arr = [1, , 3]; arr[5] = 6;
eval('var fromEval = 9;');
var p = new Promise(function (resolve) { resolve(1); });
var big = 12345678.5, neg = -3, flag = !true || (1 && null) || void 0;
function spin(m) { for (;;) { if (m-- < 0) return m; } }
function thrower() { throw 'thrown'; }
function nested() { return function inner() { return /z+/.test('zz') && inner.name; }; }
var caught; try { thrower(); } catch (e) { caught = e; }
var fall = ''; switch (3) { case 3: fall += 'a'; case 4: fall += 'b'; break; case 5: fall += 'c'; }
out.push(sum(1, 2), args(4, 5), o.x, o.y, o.m(), b.m(), b.w, B.s(), twice(4), re.exec('12-a')[2],
         n, kind, sign, x1, cnt, post, next(), arr.length, fromEval, big, neg, flag,
         'a' in {a: 1}, b instanceof A, 7 % 3, 1 / 0, -'2', ~5, 5 >>> 1, spin(2), caught,
         nested()(), fall, 'done');
out.join(',');
)js";
    const std::string expected = js_run(script);
    // 'done' is pushed last, so this shows that the source run reached its end. Otherwise two runs
    // that failed in the same way could compare equal.
    ASSERT_EQ(expected.rfind("done"), expected.size() - 4) << expected;
    // Reopening discards the globals of the source run, so the snapshot cannot lean on variables
    // or functions left behind by it.
    Close();
    Open(kHeapSize, 0);
    std::vector<uint32_t> snapshot = Generate(script);
    ASSERT_FALSE(snapshot.empty());
    EXPECT_EQ(Exec(snapshot, bytes_), expected);
}

// A snapshot whose top record's byte code is replaced by a hand-made program (the rest of the
// code zeroed, the checksum made to match): only byte code the interpreter can run safely is
// loaded; anything else is refused before any of it runs.
TEST_F(JsSnapshot, CraftedByteCodeWithAValidChecksumIsRefused) {
    // Long enough to leave room for the programs below. a, b and c become 'x', 'xx' and 'xxx', so
    // the sum is six x, then 123, then six x again.
    std::vector<uint32_t> good = Generate(
        "var a = 'x'; var b = a + a; var c = b + a;\nc + b + a + 1 + 2 + 3 + a + b + c;\n");
    ASSERT_FALSE(good.empty());
    const size_t bytes = bytes_;
    const uint8_t *data = (const uint8_t *)good.data();
    constexpr size_t kTop = 32;
    uint16_t size_units, flags;
    // The record starts with its own size in units of 8 bytes: a value of 20 would put code_end at
    // 32 + 160 = 192.
    memcpy(&size_units, data + kTop, 2);
    memcpy(&flags, data + kTop + 4, 2);
    // The offsets 42 and 45 and the one-byte reads below hold for the narrow header alone; with
    // the wide one the test would overwrite the wrong bytes.
    ASSERT_EQ(flags & 0x4, 0) << "narrow argument header expected";
    const uint8_t register_end = data[kTop + 42], literal_end = data[kTop + 45];
    // Four bytes for each literal above the registers lie between the record's first 48 bytes and
    // the code. With register_end 2 and literal_end 8 the code would start at 32 + 48 + 24 = 104.
    const size_t code_at = kTop + 48 + (size_t)(literal_end - register_end) * 4;
    const size_t code_end = kTop + (size_t)size_units * 8;
    // The longest program below has 10 bytes, so each one fits with zeroed bytes after it.
    ASSERT_GE(code_end - code_at, 16u);

    // These repeat the engine's own opcode numbers and must follow them when they change; the
    // sound program is the case that must still load and give 0.
    constexpr uint8_t kJumpForward = 1, kJumpBackward = 5, kPushUndefined = 43, kPushNumber0 = 49,
                      kPushNumberByte = 50, kPushLiteral = 40, kSetBytecodePtr = 68, kReturn = 69,
                      kEndMarker = 237;
    const std::string refused = "throws TypeError: Invalid snapshot format";
    // The sound program proves that the offsets and the resealing are right, so the other refusals
    // come from the byte code. Jump distances count from the jump's opcode: in "a jump into an
    // operand" 0 + 3 lands on the 7 that belongs to kPushNumberByte, and in "a jump before the
    // start" 1 - 9 gives -8.
    struct Case {
        const char *name;
        std::vector<uint8_t> program;
        std::string expected;
    } cases[] = {
        {"a sound program", {kPushNumber0, kReturn}, "0"},
        {"an unknown opcode", {250, kReturn}, refused},
        {"the end marker", {kEndMarker, kReturn}, refused},
        {"a jump to an address", {kSetBytecodePtr, 1, 2, 3, 4, 5, 6, 7, 8, kReturn}, refused},
        {"a literal past the table", {kPushLiteral, 200, kReturn}, refused},
        {"a jump past the end", {kJumpForward, 250}, refused},
        {"a jump before the start", {kPushUndefined, kJumpBackward, 9}, refused},
        {"a jump into an operand", {kJumpForward, 3, kPushNumberByte, 7, kReturn}, refused},
        {"no return at the end", {kPushUndefined}, refused},
    };
    for (const Case &c : cases) {
        std::vector<uint32_t> crafted = good;
        uint8_t *code = (uint8_t *)crafted.data() + code_at;
        // Clears the whole code area first, so that no leftover instruction, such as the original
        // return, can complete a program that lacks one.
        memset(code, 0, code_end - code_at);
        memcpy(code, c.program.data(), c.program.size());
        Reseal(&crafted, bytes);
        EXPECT_EQ(Exec(crafted, bytes), c.expected) << c.name;
    }
    EXPECT_EQ(Exec(good, bytes), "xxxxxx123xxxxxx");
}

// What one heap walk reported: node kinds and sizes by name, and the kinds of the edges.
struct HeapReport {
    // One entry for each reported node, not for each distinct kind, so the length of the list
    // tells how often a name was reported.
    std::map<std::string, std::vector<uint32_t>> kinds_by_name;
    // Kind, source and line of each node with a source.
    std::vector<std::string> sourced;
    // Counts nodes of kind 2, the strings, whose reported size is 0.
    uint32_t zero_size_strings = 0;
    std::map<uint32_t, uint32_t> edges_by_kind;
};

TEST_F(JsSnapshot, HeapWalkReportsLoadedCodeMapsAndEachEdgesString) {
    std::vector<uint32_t> snapshot = Generate("\n  function loadedFn() { return 1; }\nloadedFn;\n");
    ASSERT_FALSE(snapshot.empty());
    quoll_value_t fn = quoll_exec_snapshot(snapshot.data(), bytes_, 0, 1);
    ASSERT_FALSE(quoll_value_is_error(fn));
    quoll_value_t global = quoll_get_global_object();
    quoll_value_t key = quoll_create_string((const uint8_t *)"keptLoadedFn");
    // The property keeps the function alive after fn is released, so the walk can reach it from
    // the global object. Setting a property returns a value of its own, which has to be released
    // too.
    quoll_release_value(quoll_set_property(global, key, fn));
    quoll_release_value(key);
    quoll_release_value(global);
    quoll_release_value(fn);
    // The made string is held by the two properties only, not by a binding of its own.
    ASSERT_EQ(js_run("var holder = {first: 'twice-held-text' + 1};\n"
                     "holder.second = holder.first;\n"
                     "var map = new Map(); map.set({mapKeyObject: 1}, 'v');\n"
                     "'ok'"),
              "ok");
    HeapReport report;
    quoll_walk_heap_graph(
        [](uint32_t, uint32_t kind, uint32_t size, quoll_value_t name, quoll_value_t source,
           uint32_t, uint32_t line, uint32_t, void *user) {
            // The callbacks capture nothing, so that they convert to plain function pointers; the
            // report reaches them through the user argument.
            HeapReport *r = (HeapReport *)user;
            if (quoll_value_is_string(source))
                r->sourced.push_back(std::to_string(kind) + " " + js_text_of(source) + ":" +
                                     std::to_string(line));
            // Comes after the source was recorded, so a node that has a source but no string name
            // is still listed in sourced.
            if (!quoll_value_is_string(name)) return;
            r->kinds_by_name[js_text_of(name)].push_back(kind);
            if (kind == 2 && size == 0) r->zero_size_strings++;
        },
        [](uint32_t, uint32_t, uint32_t kind, quoll_value_t, uint32_t, void *user) {
            ((HeapReport *)user)->edges_by_kind[kind]++;
        },
        &report);
    // The snapshot's function: a closure named by its resource and its first line entry.
    EXPECT_NE(std::find(report.sourced.begin(), report.sourced.end(), "6 app.js:2"),
              report.sourced.end());
    // One node for each edge that reaches the string; built-in strings take no heap.
    EXPECT_EQ(report.kinds_by_name["twice-held-text1"], (std::vector<uint32_t>{2, 2}));
    EXPECT_GE(report.zero_size_strings, 254u);
    // The Map's key object, prototypes, properties and scopes.
    for (uint32_t kind : {2u, 7u, 8u, 14u, 15u}) EXPECT_GT(report.edges_by_kind[kind], 0u) << kind;
}

} // namespace
