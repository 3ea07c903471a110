// The "fs" and "cbor" modules and the CBOR bridge as an app's scripts see them: files inside the
// app's own folders on a real host root, refused escapes, encodings and descriptor slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "appmgmt/appdata/ov_app_data.h"
#include "appmgmt/ov_app_file_transfer.h"
#include "gui/ov_gui_app_common.h"
#include "host/sim/ov_sim_app_comm.h"
#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_filetransfer_private.h"
#include "js/runtime/ov_jsapi_messaging_private.h"
#include "js/runtime/ov_jsapi_private.h"
#include "js/runtime/ov_jsapi_util_cbor_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "vfs/vfs_test_support.h"
#include "vos/ov_vos.h"
#include "vos/ov_vos_queue.h"

namespace {

// Runs small scripts as app 7 against files on the host and compares the lines they log with the
// expected text. The two constants s_root and s_services are set up while the program loads, so
// the file root and the shared services are ready before the first test. RunApp takes on the app's
// identity, builds a context, runs the source and filters the captured output, leaving the
// unfiltered text in s_raw. Tests plant and inspect files from the host side through data_path, so
// a script's own report can be checked against the disk. The CBOR bridge and the transfer
// functions are also called directly from C++.
const bool s_root = ovtest::install_vfs_root();

// The numbers 7 and 8 also stand written out in host and script paths further down, so these
// constants cannot be changed alone.
constexpr uint8_t kApp = 7;
constexpr uint8_t kOtherApp = 8;

// The services an app's context registers with at its start.
class ServicesEnvironment : public ::testing::Environment {
  public:
    // Ov_Vos_Init comes first, before the services and the queue. The services stay up for the
    // whole process and are shared by its tests, so a test that changes their state has to put it
    // back. A fatal failure here keeps googletest from running the tests at all.
    void SetUp() override {
        Ov_Vos_Init();
        ASSERT_EQ(Ov_AppData_Init(), kov_ok);
        ASSERT_EQ(Ov_AppFileTransfer_Init(), kov_ok);
        ASSERT_EQ(Ov_AppComm_Init(), kov_ok);
        // The phone's side of companion messages: nothing reads it, so a message stays in
        // flight until the test ends the flight.
        peer_queue = Ov_Vos_MsgQueueCreate("TestPeer", 8, 32);
        ASSERT_GT(peer_queue, 0);
        ASSERT_EQ(Ov_AppComm_RegisterSimControlQueue(peer_queue), kov_ok);
        // Each test may run alone (ctest starts one process a test): the apps' data folders
        // are there from the start, as the app host makes them before an app runs.
        for (uint8_t app : {kApp, kOtherApp}) {
            // With an error_code the call reports failure instead of throwing, and folders that
            // exist already do not count as one.
            std::error_code error;
            std::filesystem::create_directories(
                ovtest::host("apps/" + std::to_string(app) + "/private/data"), error);
            ASSERT_FALSE(error) << error.message();
        }
    }
    static int32_t peer_queue;
};
int32_t ServicesEnvironment::peer_queue;
// The initialiser runs before main, which is early enough for googletest to call SetUp ahead of
// the tests. Googletest takes ownership of the environment, so it must not be deleted here.
const bool s_services = [] {
    ::testing::AddGlobalTestEnvironment(new ServicesEnvironment);
    return true;
}();

// A context of the app's thread, on an app record with its own queue.
struct AppContext {
    // The context is given a pointer to this record, so the record lives in the same struct and
    // outlasts the context, which the destructor body takes down.
    AppCommon app = {};
    explicit AppContext(const tOvJsApiVersion &version) {
        app.queue = (uint32_t)Ov_Vos_MsgQueueCreate("TestApp", 32, 32);
        tOvJContextOptions options = {};
        options.app = &app;
        options.api_version = version;
        created = Ov_JContext_Create(&options);
    }
    // The context goes first, since its app record names the queue; the queue is deleted even when
    // no context came up.
    ~AppContext() {
        if (created) Ov_JContext_Destroy();
        Ov_Vos_MsgQueueDelete(app.queue);
    }
    // Stays false when the context could not be created. A constructor cannot return that, so
    // users assert on it before running anything.
    bool created = false;
};

// A relative path in app 7's scripts, such as 'w.bin', lands at data_path(kApp, "w.bin") on the
// host.
std::string data_path(uint8_t app, const std::string &name) {
    return ovtest::host("apps/" + std::to_string(app) + "/private/data/" + name);
}

// Everything the last RunApp printed.
std::string s_raw;

// The console lines of a script named "app.js" (other output dropped), run by app 7 in a
// context of the given API version; the body, when given, runs in the same context after it.
std::string RunApp(const std::string &source,
                   const tOvJsApiVersion &version = kOvJsApiVersion_6_0_0,
                   const std::function<void()> &after = nullptr) {
    std::string output;
    // The lambda writes to output by reference, so the code below relies on run_as having finished
    // the body when it returns.
    ovtest::run_as(kApp, [&] {
        AppContext context(version);
        // A failed ASSERT leaves just the lambda; RunApp then goes on with empty output and
        // returns an empty string.
        ASSERT_TRUE(context.created);
        // One console line for all arguments, space-separated.
        std::string text =
            "var log = function () { console.log(Array.prototype.join.call(arguments, ' ')); };" +
            source;
        // Capturing starts once the context is up and ends before it is destroyed, so what start
        // and teardown print is in neither the result nor s_raw.
        testing::internal::CaptureStdout();
        quoll_value_t func = quoll_parse(nullptr, 0, (const uint8_t *)text.data(), text.size(), 0);
        EXPECT_FALSE(quoll_value_is_error(func));
        // The filter below looks for this name in the output, so it is set before the script runs.
        // The 6 is the length of "app.js".
        quoll_set_resource_name(func, (const uint8_t *)"app.js", 6);
        quoll_value_t result = quoll_run(func);
        // An uncaught error does not fail the test by itself; it goes into the captured output,
        // where the comparison with the expected lines notices the ones that are absent.
        if (quoll_value_is_error(result)) Ov_JsAPI_PrintUnhandled(result);
        quoll_release_value(result);
        quoll_release_value(func);
        // Runs while the context is alive and the capture is still on, so what the script's event
        // handlers log during it is collected too.
        if (after) after();
        output = testing::internal::GetCapturedStdout();
    });
    // Kept before the filter, for tests that look for messages the runtime itself prints.
    s_raw = output;
    std::istringstream lines(output);
    std::string line, kept;
    while (std::getline(lines, line)) {
        // From a line ending in "app.js:3> 0 2 AB" this keeps "0 2 AB": the first "> " after the
        // name marks the start of the text. Without a mark the line is kept from the name on. A
        // logged text with a newline in it would lose its later lines, since they do not carry the
        // name.
        size_t at = line.find("app.js:");
        if (at == std::string::npos) continue;
        size_t mark = line.find("> ", at);
        kept += line.substr(mark == std::string::npos ? at : mark + 2);
        // getline strips the newline but not a carriage return before it. When the kept text is
        // empty, the last character is the previous line's newline, so nothing is taken off.
        if (!kept.empty() && kept.back() == '\r') kept.pop_back();
        kept += "\n";
    }
    return kept;
}

// High half of the byte first: 0x2a gives 2 and 10, hence "2a".
std::string Hex(const uint8_t *bytes, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; i++) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// The reverse of Hex: "0102" becomes the bytes 1 and 2. A single digit left at the end is ignored,
// and an empty string gives no bytes. Spaces are not stripped here, so the strings passed in are
// written without them.
std::vector<uint8_t> Bytes(const std::string &hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back((uint8_t)std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

TEST(JsFiles, EveryEncodingRoundTripsAndViewsWriteTheirOwnBytes) {
    // The first text is 11 bytes long: 1 for h, 2 for the accented e, 3 for "llo", 1 for the space
    // and 4 for the emoji. A view writes just its window, so the view at 8 with length 4 gives
    // 8,9,10,11. Writing the whole buffer from offset 14 has 2 bytes left to give. The encoding
    // name must be exactly 'utf-8'; 'utf8' is refused. A byte array comes back from CBOR as an
    // ArrayBuffer.
    EXPECT_EQ(RunApp(R"(
var fs = require('fs');
fs.writeFileSync('t.txt', 'h\u00e9llo \ud83d\ude00', 'utf-8');
log(fs.readFileSync('t.txt', 'ascii'), fs.readFileSync('t.txt').byteLength);
fs.writeFileSync('j.json', [1, {a: 'b'}], 'json');
var j = fs.readFileSync('j.json', 'json');
log(JSON.stringify(j), Array.isArray(j));
fs.writeFileSync('c.cbor', {n: [1, 1.5, -2], s: 'x', u: new Uint8Array([7, 8])}, 'cbor');
var c = fs.readFileSync('c.cbor', 'cbor');
log(c.n.join(','), c.s, c.u instanceof ArrayBuffer, new Uint8Array(c.u).join(','));
var buffer = new ArrayBuffer(16);
new Uint8Array(buffer).forEach(function (v, i, a) { a[i] = i; });
fs.writeFileSync('v.bin', new Uint8Array(buffer, 8, 4));
var fd = fs.openSync('w.bin', 'w');
log(fs.writeSync(fd, new Uint8Array(buffer, 2, 3)), fs.writeSync(fd, buffer, 14));
fs.closeSync(fd);
log(new Uint8Array(fs.readFileSync('v.bin')).join(','));
fs.writeFileSync('e.txt', '', 'utf-8');
log(fs.readFileSync('e.txt', 'utf-8') === '', fs.statSync('e.txt').size);
try { fs.readFileSync('j.json', 'utf8'); } catch (e) { log(e.name + ': ' + e.message); }
fs.writeFileSync('bad.json', '[1,', 'utf-8');
try { fs.readFileSync('bad.json', 'json'); } catch (e) { log(e.name); }
)"),
              "h\u00e9llo \U0001F600 11\n"
              "[1,{\"a\":\"b\"}] true\n"
              "1,1.5,-2 x true 7,8\n"
              "3 2\n"
              "8,9,10,11\n"
              "true 0\n"
              "TypeError: Argument at index 2 is invalid: Invalid encoding\n"
              "SyntaxError\n");
    // The second write continues where the first stopped: 2, 3, 4, then 14 and 15. None of these
    // bytes is zero, which matters because a std::string built from a literal ends at the first
    // null.
    EXPECT_EQ(ovtest::read_file(data_path(kApp, "w.bin")), std::string("\x02\x03\x04\x0e\x0f"));
    // The script holds the emoji as two surrogates, yet on disk it must be one four-byte UTF-8
    // sequence and not two of three bytes.
    EXPECT_EQ(ovtest::read_file(data_path(kApp, "t.txt")), "h\xc3\xa9llo \xf0\x9f\x98\x80");
}

TEST(JsFiles, RefusedValuesLeaveTheFileAsItWas) {
    ovtest::run_as(kApp, [] {}); // the app's folders
    // Written from the host, so the content to be preserved does not depend on the module under
    // test.
    ASSERT_TRUE(ovtest::write_file(data_path(kApp, "keep.txt"), "keep"));
    // Each value must be converted before the file is opened for writing, because opening would
    // already empty it. The cases are a number given as text, a toJSON that throws (its own error
    // reaches the script), an unknown encoding, an encoding passed as undefined, which is not
    // taken as left out, and nesting too deep for the CBOR encoder.
    EXPECT_EQ(RunApp(R"(
var fs = require('fs');
var cases = [[5, 'utf-8'], [{toJSON: function () { throw new Error('no json'); }}, 'json'],
             ['text', 'utf8'], ['text', undefined], [{d: [[[[[[[[[[[1]]]]]]]]]]]}, 'cbor']];
cases.forEach(function (c) {
  try { fs.writeFileSync('keep.txt', c[0], c[1]); log('written'); }
  catch (e) { log(e.message); }
});
log(fs.readFileSync('keep.txt', 'utf-8'));
)"),
              "Argument not a string\n"
              "no json\n"
              "Invalid encoding\n"
              "Invalid encoding\n"
              "Failed to calculate size from cbor\n"
              "keep\n");
}

TEST(JsFiles, DescriptorSlotsBoundsAndPositions) {
    ovtest::run_as(kApp, [] {}); // the app's folders
    ASSERT_TRUE(ovtest::write_file(data_path(kApp, "d.bin"), "0123456789ABCDEF"));
    // Five files can be open at once, numbered 0 to 4, and a closed number is handed out again.
    // Closing 9, which was never opened, raises nothing. Reading 2 bytes at position 10 gives
    // "AB". With a 4-byte buffer, offset 4 is refused, as are offset 1 with length 4 (5 in all)
    // and a negative offset. Slot 0 stays open through the closing loop, so the next file gets 1;
    // mode 'r+' creates it, and its size reads 2 before it is closed.
    EXPECT_EQ(RunApp(R"(
var fs = require('fs');
var fds = [];
for (var i = 0; i < 5; i++) fds.push(fs.openSync('d.bin', 'r'));
log(fds.join(','));
try { fs.openSync('d.bin', 'r'); } catch (e) { log(e.message); }
fs.closeSync(2);
log(require('fs').openSync('d.bin', 'rw'));
fs.closeSync(9);
var buf = new ArrayBuffer(4);
log(fs.readSync(0, new ArrayBuffer(0)), fs.readSync(0, buf, 0, 2, 10),
            String.fromCharCode.apply(null, new Uint8Array(buf, 0, 2)));
[[0, buf, 4], [0, buf, 1, 4], [0, buf, -1], [7, buf], [0, 5], [0, {}]].forEach(function (a) {
  try { fs.readSync.apply(fs, a); } catch (e) { log(e.message); }
});
for (var k = 1; k < 5; k++) fs.closeSync(k);
try { fs.openSync('x', 'abcd'); } catch (e) { log(e.message); }
var fd = fs.openSync('new.txt', 'r+');
log(fd, fs.writeSync(fd, new Uint8Array([65, 66])), fs.statSync('new.txt').size);
try { fs.writeSync(2, buf, 0, 1); } catch (e) { log(e.message); }
)"),
              "0,1,2,3,4\n"
              "No available fd slots\n"
              "2\n"
              "0 2 AB\n"
              "Length + Offset extends beyond bounds of buffer\n"
              "Length + Offset extends beyond bounds of buffer\n"
              "Length + Offset extends beyond bounds of buffer\n"
              "Bad fd\n"
              "Argument at index 1 is not a ArrayBuffer\n"
              "Value is not an ArrayBuffer or ArrayBufferView\n"
              "Couldn't open file: x\n"
              "1 2 2\n"
              "Bad fd\n");
}

// Every way out of the app's own folder, for reads, writes, renames, removal and listing.
TEST(JsFiles, EscapingPathsAreRefused) {
    std::string secret = data_path(kOtherApp, "secret.txt");
    ovtest::run_as(kOtherApp, [] {}); // the other app's folders
    ASSERT_TRUE(ovtest::write_file(secret, "secret"));
    ovtest::run_as(kApp, [] {});
    // Both links lie inside app 7's own folder and lead into app 8's, so their paths look harmless
    // and the refusal has to come from where they really end.
    ASSERT_EQ(symlink(secret.c_str(), data_path(kApp, "link.txt").c_str()), 0);
    ASSERT_EQ(
        symlink(ovtest::host("apps/8/private/data").c_str(), data_path(kApp, "linkdir").c_str()),
        0);
    const char *paths[] = {
        "../../8/private/data/secret.txt",
        "/private/data/../../../apps/8/private/data/secret.txt",
        "/system/approot/8/private/data/secret.txt",
        "/system/apps/8/private/data/secret.txt",
        "/mnt/cache/secret.txt",
        "/system/cache/secret.txt",
        "link.txt",
        "linkdir/secret.txt",
    };
    for (const char *path : paths) {
        // The path is pasted between single quotes in the script, so an entry in the list must not
        // contain a quote or a backslash.
        std::string p = std::string("'") + path + "'";
        // One script tries eight operations on the path and notes 'done' or 'refused' for each, in
        // this order: read, write, open to read, open to append, remove, rename, stat and list.
        // existsSync is called outside the try, so it has to answer false and not throw.
        EXPECT_EQ(RunApp("var fs = require('fs'), out = [];\n"
                         "[function () { return fs.readFileSync(" +
                         p +
                         ", 'utf-8'); },\n"
                         " function () { fs.writeFileSync(" +
                         p +
                         ", 'x', 'utf-8'); },\n"
                         " function () { fs.openSync(" +
                         p +
                         ", 'r'); },\n"
                         " function () { fs.openSync(" +
                         p +
                         ", 'a'); },\n"
                         " function () { fs.unlinkSync(" +
                         p +
                         "); },\n"
                         " function () { fs.renameSync(" +
                         p +
                         ", 'mine.txt'); },\n"
                         " function () { fs.statSync(" +
                         p +
                         "); },\n"
                         " function () { fs.listDirSync(" +
                         p +
                         "); }].forEach(function (f) {\n"
                         "  try { out.push('done ' + f()); } catch (e) { out.push('refused'); }\n"
                         "});\n"
                         "log(out.join(','), fs.existsSync(" +
                         p + "));\n"),
                  "refused,refused,refused,refused,refused,refused,refused,refused false\n")
            << path;
        // Checked on disk after each path, since an operation could report a refusal and still
        // have changed the file.
        EXPECT_EQ(ovtest::read_file(secret), "secret") << path;
    }
    // The renames aimed at mine.txt in the app's own folder; had one gone through, the file would
    // be here.
    EXPECT_FALSE(ovtest::exists(data_path(kApp, "mine.txt")));
    // The app's own file by an absolute path, and a rename into another app's folder.
    EXPECT_EQ(RunApp(R"(
var fs = require('fs');
fs.writeFileSync('/private/data/own.txt', 'own', 'ascii');
log(fs.readFileSync('own.txt', 'utf-8'), fs.existsSync('/private/data/own.txt'));
try { fs.renameSync('own.txt', '../../8/private/data/own.txt'); } catch (e) { log(e.message); }
)"),
              "own true\n"
              "Couldn't rename file: own.txt\n");
    EXPECT_FALSE(ovtest::exists(data_path(kOtherApp, "own.txt")));
    // The data folder itself, even empty, is neither removed nor renamed away.
    ASSERT_EQ(unlink(data_path(kApp, "own.txt").c_str()), 0);
    // On a symbolic link, unlink removes the link and leaves what it points to, so app 8's folder
    // stays.
    for (const char *name : {"link.txt", "linkdir"}) unlink(data_path(kApp, name).c_str());
    // All four spellings name the data folder, the empty string included. The messages repeat the
    // path as the script gave it, so for the empty one the text ends after the colon and a space.
    // Writing after.txt by a relative path then shows that the folder is still there and in its
    // place.
    EXPECT_EQ(RunApp(R"(
var fs = require('fs');
['/private/data', '/private/data/', '.', ''].forEach(function (p) {
  try { fs.unlinkSync(p); log('removed'); } catch (e) { log(e.message); }
});
try { fs.renameSync('/private/data', 'moved'); } catch (e) { log(e.message); }
fs.writeFileSync('after.txt', 'still', 'ascii');
log(fs.readFileSync('after.txt', 'ascii'));
)"),
              "Couldn't remove file: /private/data\n"
              "Couldn't remove file: /private/data/\n"
              "Couldn't remove file: .\n"
              "Couldn't remove file: \n"
              "Couldn't rename file: /private/data\n"
              "still\n");
}

TEST(JsFiles, AssetsListingsStatusAndVersionGates) {
    ovtest::run_as(kApp, [] {});
    std::string assets = ovtest::host("apps/7/assets/resources");
    // mkdir makes the last folder only, so it needs apps/7/assets to be there after run_as, and it
    // fails if resources already exists.
    ASSERT_EQ(mkdir(assets.c_str(), 0755), 0);
    ASSERT_TRUE(ovtest::write_file(assets + "/a.txt", "asset text"));
    ASSERT_TRUE(ovtest::write_file(data_path(kApp, "listed.txt"), "12345"));
    // A relative path starting with resources/ is read from the app's assets, which cannot be
    // written. A finished iterator keeps answering done, and eight further listings in the same
    // context would bring out one that held on to something scarce. The assets folder itself
    // cannot be listed although its subfolder can. Modification times come in whole seconds, hence
    // the remainder of 0 after dividing the milliseconds by 1000.
    EXPECT_EQ(
        RunApp(R"(
var fs = require('fs');
log(fs.readFileSync('resources/a.txt', 'ascii'), fs.existsSync('resources/a.txt'));
try { fs.writeFileSync('/mnt/assets/resources/a.txt', 'x', 'ascii'); } catch (e) { log(e.message); }
function names(path) {
  var it = fs.listDirSync(path), out = [], r;
  while (!(r = it.next()).done) out.push(r.value);
  log(path, out.indexOf('listed.txt') >= 0 || out.indexOf('a.txt') >= 0, it.next().done);
}
names('/private/data');
names('/mnt/assets/resources');
for (var i = 0; i < 8; i++) names('/private/data');
try { fs.listDirSync('/mnt/assets'); } catch (e) { log(e.message); }
try { fs.listDirSync('/private/data/../../mnt/assets'); } catch (e) { log(e.message); }
var s = fs.statSync('listed.txt');
log(s.size, s.mtime instanceof Date, s.mtime.getTime() % 1000 === 0 && s.mtime.getTime() > 0);
try { fs.statSync('nope'); } catch (e) { log(e.message); }
try { fs.unlinkSync('nope'); } catch (e) { log(e.message); }
fs.renameSync('listed.txt', 'moved.txt');
log(fs.existsSync('listed.txt'), fs.existsSync('moved.txt'), fs.existsSync('nope'));
)"),
        "asset text true\n"
        "Couldn't open file: /mnt/assets/resources/a.txt\n"
        "/private/data true true\n"
        "/mnt/assets/resources true true\n" +
            [] {
                std::string repeated;
                // One line for each turn of the script's loop of eight; the two counts have to
                // change together.
                for (int i = 0; i < 8; i++) repeated += "/private/data true true\n";
                return repeated;
            }() +
            "opendir failed for: \"/mnt/assets\"\n"
            "opendir failed for: \"/private/data/../../mnt/assets\"\n"
            "5 true true\n"
            "Couldn't stat file: nope\n"
            "Couldn't remove file: nope\n"
            "false true false\n");
    // typeof on an absent member gives "undefined" and does not throw, so the same script serves
    // all three versions. listDirSync is absent at 1.0.0 and there at 4.0.0; existsSync is absent
    // at 4.0.0 and there at 5.0.0.
    const char *members = "var fs = require('fs');\n"
                          "log(typeof fs.listDirSync, typeof fs.existsSync, "
                          "typeof fs.writeFileSync);\n";
    EXPECT_EQ(RunApp(members, kOvJsApiVersion_1_0_0), "undefined undefined function\n");
    EXPECT_EQ(RunApp(members, kOvJsApiVersion_4_0_0), "function undefined function\n");
    EXPECT_EQ(RunApp(members, kOvJsApiVersion_5_0_0), "function function function\n");
}

TEST(JsFiles, CborBridgeEncodesAndDecodes) {
    ovtest::run_as(kApp, [] {
        AppContext context(kOvJsApiVersion_6_0_0);
        ASSERT_TRUE(context.created);
        // Whole numbers take the integer form, and -0 loses its sign. -9007199254740993 has no
        // exact double and is read as -2^53; CBOR stores a negative n as -1 - n, here 2^53 - 1, or
        // 1fffffffffffff. 2^64 is one past the largest 64-bit integer and so becomes a double. The
        // subarray writes its own 4 bytes, not the whole buffer. Ten nested arrays pass and eleven
        // fail.
        const struct {
            const char *script;
            const char *hex; // empty: the encoding fails
        } encodes[] = {
            {"1.5", "fb3ff8000000000000"},
            {"2", "02"},
            {"-1", "20"},
            {"-0", "00"},
            {"-9007199254740993", "3b001fffffffffffff"},
            {"18446744073709551616", "fb43f0000000000000"},
            {"NaN", "fb7ff8000000000000"},
            {"'\\u00e9'", "62c3a9"},
            {"[undefined, null, true, false]", "84f7f6f5f4"},
            {"({a: 1, b: [2]})", "a2616101616281 02"},
            {"new Uint16Array([1, 2, 3]).subarray(1)", "4402000300"},
            {"[[[[[[[[[[1]]]]]]]]]]", "818181818181818181810 1"},
            {"[[[[[[[[[[[1]]]]]]]]]]]", ""},
        };
        for (const auto &c : encodes) {
            // Each script is evaluated as an expression; the object literal needs its parentheses,
            // as a leading brace would open a block.
            quoll_value_t value = quoll_eval((const uint8_t *)c.script, strlen(c.script), 0);
            ASSERT_FALSE(quoll_value_is_error(value)) << c.script;
            uint8_t *bytes = nullptr;
            uint32_t size = 0;
            quoll_value_t error = 0;
            bool ok = Ov_JsAPI_Util_ValueToCbor(value, &bytes, &size, &error, nullptr, nullptr);
            std::string expected = c.hex;
            // Spaces in the table are there for reading and are dropped before the comparison.
            expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
            // A failed encoding counts as empty text, which matches the entries whose hex is
            // empty.
            EXPECT_EQ(ok ? Hex(bytes, size) : "", expected) << c.script;
            // The encoder allocates the bytes and the caller frees them with the port's own
            // function, on success alone.
            if (ok) Ov_Tolvaport_Free(bytes);
            quoll_release_value(error);
            quoll_release_value(value);
        }
        // Just the first item is decoded, so "0102" gives 1 and the rest is ignored. A map key
        // that is not a string is refused, as are tags and half-precision floats. 9affffffff
        // announces 4294967295 elements with none following and must fail without acting on that
        // count. Invalid UTF-8 in a text is not refused: the stray byte c3 turns into the
        // replacement character and the bracket after it survives.
        const struct {
            const char *hex;
            int32_t rc;
            const char *json; // JSON.stringify of the value on success
        } decodes[] = {
            {"a2616101616282020f", 0, "{\"a\":1,\"b\":[2,15]}"},
            {"0102", 0, "1"},
            {"3bfffffffffffffffe", 6, ""},
            {"a10102", 8, ""},
            {"f0", 3, ""},
            {"8201", 8, ""},
            {"", 4, ""},
            {"9affffffff", 8, ""},
            {"c11a514b67b0", 3, ""},
            {"62c328", 0, "\"\xef\xbf\xbd(\""},
            {"f97e00", 3, ""},
        };
        for (const auto &c : decodes) {
            std::vector<uint8_t> bytes = Bytes(c.hex);
            quoll_value_t value = 0;
            // For the empty entry the vector has size 0 and its data pointer may be null; the
            // decoder must answer 4 and not read it.
            EXPECT_EQ(Ov_JsAPI_Util_CborToValue(nullptr, bytes.data(), bytes.size(), &value), c.rc)
                << c.hex;
            if (c.rc != 0) continue;
            // The value is printed with the context's own JSON.stringify, called with JSON as its
            // this value. The five references used on the way are released at the end of each
            // turn.
            quoll_value_t global = quoll_get_global_object();
            quoll_value_t json = Ov_JsAPI_GetNamed(global, "JSON");
            quoll_value_t stringify = Ov_JsAPI_GetNamed(json, "stringify");
            quoll_value_t text = quoll_call_function(stringify, json, &value, 1);
            char buffer[128];
            Ov_JsAPI_ToStringEllipsis(text, buffer, sizeof buffer, false);
            EXPECT_STREQ(buffer, c.json) << c.hex;
            for (quoll_value_t v : {text, stringify, json, global, value}) quoll_release_value(v);
        }
        // Tested apart from the table because JSON.stringify shows an ArrayBuffer as {} and would
        // hide its length. The leading 44 means a byte string of 4 bytes.
        std::vector<uint8_t> bytes = Bytes("4401020304");
        quoll_value_t value = 0;
        ASSERT_EQ(Ov_JsAPI_Util_CborToValue(nullptr, bytes.data(), bytes.size(), &value), 0);
        EXPECT_TRUE(quoll_value_is_arraybuffer(value));
        EXPECT_EQ(quoll_get_arraybuffer_byte_length(value), 4u);
        quoll_release_value(value);
    });
}

TEST(JsFiles, CborModuleFloatWrapperAndViews) {
    // cbor.Float forces the nine-byte double form where a plain 1 takes a single byte, and it
    // works inside objects and arrays too. The number sits in an ordinary property called value;
    // once a script overwrites it with a string, it encodes as 0.0. Decoding the whole buffer
    // yields its first item, 42, and leaves the rest alone, while the view from byte 2 starts at
    // the text "abc".
    EXPECT_EQ(RunApp(R"(
var cbor = require('cbor');
function hex(b) {
  return Array.prototype.map.call(new Uint8Array(b), function (x) {
    return (x < 16 ? '0' : '') + x.toString(16); }).join('');
}
log(hex(cbor.encode(new cbor.Float(1))), hex(cbor.encode(1)),
            hex(cbor.encode({v: new cbor.Float(2), w: [new cbor.Float(0.5)]})));
var f = new cbor.Float(3);
f.value = 'x';
log(hex(cbor.encode(f)), Object.keys(new cbor.Float(4)).join(','));
try { new cbor.Float('1'); } catch (e) { log(e.name); }
try { new cbor.Float(); } catch (e) { log(e.message); }
var buffer = new Uint8Array([0x18, 0x2a, 0x63, 0x61, 0x62, 0x63]).buffer;
log(cbor.decode(buffer), cbor.decode(new Uint8Array(buffer, 2)));
try { cbor.decode('x'); } catch (e) { log(e.name + ': ' + e.message); }
try { cbor.decode(new ArrayBuffer(0)); } catch (e) { log(e.message); }
log(JSON.stringify(cbor.decode(cbor.encode({a: [1, 'b', null], c: true}))),
            require('cbor') === cbor);
)"),
              "fb3ff0000000000000 01 a26176fb4000000000000000617781fb3fe0000000000000\n"
              "fb0000000000000000 value\n"
              "TypeError\n"
              "Not enough arguments\n"
              "42 abc\n"
              "TypeError: Value is not an ArrayBuffer or ArrayBufferView\n"
              "Failed to decode CBOR object\n"
              "{\"a\":[1,\"b\",null],\"c\":true} true\n");
}

TEST(JsFiles, TransferNamesAndClosedSockets) {
    // No transport is open here, so readyState equals CLOSED, which is 1, and send throws. An
    // empty inbox gives undefined for the next file, but a name that is not acceptable raises an
    // error. The module's constructor is reachable from scripts and refuses to make a second
    // module.
    EXPECT_EQ(RunApp(R"(
var socket = require('messaging').peerSocket;
try { socket.send(1); } catch (e) { log(e.name + ': ' + e.message); }
log(socket.readyState, socket.bufferedAmount, socket.CLOSED, socket.MAX_MESSAGE_SIZE,
            require('messaging').CloseCode.CONNECTION_LOST, socket instanceof EventTarget);
var ft = require('file-transfer');
log(String(ft.inbox.nextFile()), typeof ft.outbox.enqueue, ft.default === ft.inbox);
try { ft.outbox.enqueue('x', new ArrayBuffer(4), 5); } catch (e) { log(e.message); }
try { ft.outbox.enqueue('x', new ArrayBuffer(4), {encoding: 5}); } catch (e) { log(e.message); }
try { ft.inbox.nextFile('../escape.txt'); } catch (e) { log(e.message); }
try { ft.inbox.nextFile(''); } catch (e) { log(e.message); }
try { new ft.constructor(); } catch (e) { log(e.message); }
)"),
              "Error: InvalidStateError\n"
              "1 0 1 1027 2 true\n"
              "undefined function true\n"
              "Argument at index 3 is invalid: Expected options object\n"
              "'encoding' is not a string\n"
              "Couldn't write file: ../escape.txt\n"
              "Couldn't write file: \n"
              "FileTransferModule already exists\n");
    // The inbox is there in each version tried; the default export is absent at 1.0.0 and present
    // at 2.0.0, and the outbox is absent at 2.0.0 and present at 4.0.0.
    const char *members = "var ft = require('file-transfer');\n"
                          "log(typeof ft.outbox, typeof ft.default, typeof ft.inbox.nextFile);\n";
    EXPECT_EQ(RunApp(members, kOvJsApiVersion_1_0_0), "undefined undefined function\n");
    EXPECT_EQ(RunApp(members, kOvJsApiVersion_2_0_0), "undefined object function\n");
    EXPECT_EQ(RunApp(members, kOvJsApiVersion_4_0_0), "object object function\n");
    // The length limit is inclusive: 64 characters pass and 65 do not. One leading dot is fine,
    // but a bare "." and anything starting with two dots are refused.
    const struct {
        std::string name;
        bool valid;
    } names[] = {
        {"a", true},
        {std::string(64, 'n'), true},
        {std::string(65, 'n'), false},
        {"", false},
        {".", false},
        {"..x", false},
        {".hidden", true},
        {"a/b", false},
        {"sp ace", false},
        {"!#$%&'()-@^_`{}~+,.;=[]", true},
        {"\xc3\xa9", false},
    };
    std::string warnings;
    ovtest::run_as(kApp, [&] {
        AppContext context(kOvJsApiVersion_6_0_0);
        ASSERT_TRUE(context.created);
        testing::internal::CaptureStdout();
        // The checks use EXPECT, so a wrong answer does not leave the lambda before the captured
        // warnings are fetched.
        for (const auto &c : names)
            EXPECT_EQ(Ov_JsAPI_FileTransfer_IsValidFilename(c.name.c_str()), c.valid) << c.name;
        warnings = testing::internal::GetCapturedStdout();
    });
    // The service's outgoing events: an expired file failed; unknown events change nothing.
    const int32_t states[][2] = {{1, kOvJsTransferTransferring},
                                 {2, kOvJsTransferTransferred},
                                 {3, kOvJsTransferError},
                                 {4, kOvJsTransferCanceled},
                                 {0, -1},
                                 {5, -1}};
    for (const auto &c : states) EXPECT_EQ(Ov_JsAPI_FileTransfer_StateOfEvent(c[0]), c[1]) << c[0];
    // The number in brackets is the character's code: 47 for the slash, 32 for the space. The
    // accented letter's first byte, 0xC3 or 195, is printed as a signed char, 195 - 256 = -61. The
    // search asks whether each text appears, not in which order or how often.
    for (const char *text :
         {"Filename length must be between 1 and 64", "Filename cannot be '.'",
          "Filename cannot start with '..'", "Invalid character in filename:[47]",
          "Invalid character in filename:[32]", "Invalid character in filename:[-61]"})
        EXPECT_NE(warnings.find(text), std::string::npos) << text;
}

TEST(JsFiles, ClosingTheSocketReportsTheMessagesItDrops) {
    // The script just installs the handler and defines burst; it cannot send yet because the
    // socket is still closed. burst is a global function, so the code run afterwards can call it
    // by name. The array of 1100 bytes exceeds the 1027 allowed and adds nothing to the amount
    // buffered.
    std::string lines =
        RunApp(R"(
var socket = require('messaging').peerSocket;
socket.onclose = function (e) {
  log('close', e.code, e.reason, e.wasClean, e.SOCKET_ERROR, socket.bufferedAmount);
};
function burst() {
  for (var i = 0; i < 3; i++) socket.send({seq: i});
  log('buffered', socket.bufferedAmount);
  try { socket.send(new Uint8Array(1100)); } catch (e) { log(e.message); }
}
)",
               kOvJsApiVersion_6_0_0, [] {
                   // The transport opens before the socket is told so, and on the way down the
                   // socket closes before the transport. The first of the three messages can thus
                   // be handed to the service, while the others are still queued when the close
                   // comes.
                   sOvAppCommTransportState open = {2, 0};
                   ASSERT_EQ(Ov_AppComm_SetTransportState(&open), kov_ok);
                   Ov_JsAPI_Messaging_OnOpen();
                   quoll_release_value(quoll_eval((const uint8_t *)"burst()", 7, 0));
                   // These arguments arrive in the script as the event's code, reason and
                   // wasClean. In the logged line the 3 after them is the SOCKET_ERROR constant,
                   // and the 0 shows that the queue is already empty when the handler runs.
                   Ov_JsAPI_Messaging_OnClose(1, "Session Closed", true);
                   sOvAppCommTransportState closed = {0, 1};
                   Ov_AppComm_SetTransportState(&closed);
                   // Nobody reads the peer queue, so the message in flight is ended by hand; the
                   // service outlives this context and would otherwise carry it into later tests.
                   Ov_AppComm_MessageSent();
               });
    // One message went to the service; two waited (6 bytes each) and were dropped.
    EXPECT_EQ(lines, "buffered 18\n"
                     "RangeError\n"
                     "close 1 Session Closed true 3 0\n");
    // The runtime prints this itself, without the script's name, so RunApp's filter drops it and
    // it has to be looked up in s_raw.
    EXPECT_NE(s_raw.find("Socket closed: 2 queued messages (12 bytes) were not sent"),
              std::string::npos)
        << s_raw;
}

} // namespace
