// The "crypto" module: digests, random values, key import and export, AES-GCM and HMAC, with the
// argument errors each operation throws or rejects with.
#include <string>

#include "js_script_fixture.h"

namespace {

// Settles each promise expression and prints what it gave: hex bytes of an ArrayBuffer, other
// values as text, a rejection as "rejected " + name and message (or the string it carried).
const char kPrelude[] =
    "var c = require('crypto'), s = c.subtle, out = [];\n"
    "function hex(b) { var u = new Uint8Array(b), t = '';\n"
    "  for (var i = 0; i < u.length; i++) t += (u[i] < 16 ? '0' : '') + u[i].toString(16);\n"
    "  return t; }\n"
    "function bytes(n, f) { var u = new Uint8Array(n); for (var i = 0; i < n; i++) u[i] = f(i);\n"
    "  return u; }\n"
    "function text(t) { var u = new Uint8Array(t.length);\n"
    "  for (var i = 0; i < t.length; i++) u[i] = t.charCodeAt(i); return u.buffer; }\n"
    "function show(v) { return v instanceof ArrayBuffer ? hex(v) : String(v); }\n"
    "function report(label, p) { p.then(function (v) { console.log(label + ': ' + show(v)); },\n"
    "  function (e) { console.log(label + ': rejected ' +\n"
    "    (e instanceof Error ? e.name + ' ' + e.message : e)); }); }\n"
    "var aes = s.importKey('raw', bytes(16, function (i) { return i; }), {name: 'AES-GCM'},\n"
    "  true, ['encrypt', 'decrypt']);\n"
    "var mac = s.importKey('raw', bytes(32, function (i) { return i; }),\n"
    "  {name: 'HMAC', hash: {name: 'SHA-256'}}, false, ['sign', 'verify']);\n"
    "var iv = new Uint8Array(12);\n";

// The tests hand a whole script to Run and compare everything it printed, so the order of the
// expected lines matters. Promise callbacks run after the script's own statements. Lines printed
// directly therefore come first, then the reports in the order their promises settle, which can
// differ from the order in which the script asks for them.
class JsCrypto : public JsScriptTest {};

// Two kinds of failure are told apart. A wrong argument type or a missing name throws at the call
// itself, while an unknown algorithm name comes back as a rejected promise.
TEST_F(JsCrypto, DigestsAndWhatDigestThrows) {
    // The three thrown errors are expected first although the reports stand earlier in the script,
    // since report prints from a then callback. The 'sha1' line shows no error name because that
    // rejection carries a plain string, which report prints as it is. Here digest takes an
    // ArrayBuffer and refuses a Uint8Array, and its messages count arguments from 0.
    EXPECT_EQ(
        Run(std::string(kPrelude) +
            "report('empty', s.digest('SHA-256', new ArrayBuffer(0)));\n"
            "report('abc', s.digest({name: 'SHA-256'}, text('abc')));\n"
            "report('sha1', s.digest('SHA-1', text('abc')));\n"
            "[function () { s.digest({}, new ArrayBuffer(1)); },\n"
            " function () { s.digest(5, new ArrayBuffer(1)); },\n"
            " function () { s.digest('SHA-256', new Uint8Array(1)); }].forEach(\n"
            "  function (f) { try { f(); } catch (e) { console.log(e.name + ' ' + e.message); "
            "} });\n"),
        "TypeError Expected property `name` to be a string\n"
        "TypeError Argument at index 0 is not a string or object\n"
        "TypeError Argument at index 1 is not a ArrayBuffer\n"
        "empty: e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n"
        "abc: ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n"
        "sha1: rejected Unrecognized algorithm");
}

// The view covers bytes 8 to 11 of a 64-byte buffer, so a fill that ignored the view's offset or
// length would leave nonzero bytes elsewhere and raise the 'outside' count above 0.
TEST_F(JsCrypto, RandomValuesFillOnlyTheViewOfIntegerArrays) {
    // A correct fill may still give two zero bytes, about once in 65536 tries, so the loop asks
    // again and 'filled' turns false only when the count reaches 8. The size limit is in bytes,
    // not elements: 65536 bytes are refused, while 65535 / 2 | 0 is 32767 elements of two bytes,
    // or 65534 bytes, and passes. The call returns undefined, not the array it was given.
    EXPECT_EQ(Run(std::string(kPrelude) +
                  "var buffer = new ArrayBuffer(64), view = new Uint8Array(buffer, 8, 4);\n"
                  "var tries = 0; do { c.getRandomValues(view); tries++; }\n"
                  "while (view[0] === 0 && view[1] === 0 && tries < 8);\n"
                  "var u = new Uint8Array(buffer), outside = 0;\n"
                  "for (var i = 0; i < 64; i++) if ((i < 8 || i >= 12) && u[i] !== 0) outside++;\n"
                  "console.log('outside ' + outside + ' filled ' + (tries < 8));\n"
                  "[new Float32Array(4), new Uint8Array(65536), [1, 2], undefined].forEach(\n"
                  "  function (a) { try { c.getRandomValues(a); console.log('ok'); }\n"
                  "    catch (e) { console.log(e.name + ' ' + e.message); } });\n"
                  "console.log(String(c.getRandomValues(new Int16Array(65535 / 2 | 0))));\n"),
              "outside 0 filled true\n"
              "TypeError Invalid argument: Expected an integer-based TypedArray\n"
              "TypeError QuotaExceededError: TypedArray is too large\n"
              "TypeError Invalid argument: Expected a TypedArray\n"
              "TypeError Invalid argument: Expected a TypedArray\n"
              "undefined");
}

// The algorithm may be given as a string or an object, but the key shows it as an object: the HMAC
// key reads back its hash as {name: 'SHA-256'}. Apart from the CryptoKey made with new, whose type
// getter throws at once, the refusals here arrive as rejections.
TEST_F(JsCrypto, KeysImportWithTheirPropertiesAndRefuseBadArguments) {
    // The throwing getter runs directly in the script, so its line comes before those of the
    // promises. 'usage entry 1' counts from 0 and means 'foo', whereas 'Argument at index 1'
    // counts from 1 and means the format. The exported bytes are the 00 to 0f that the prelude
    // imported. The HMAC key was imported with extractable false, so exporting it is rejected. An
    // empty key and one of an unsupported length, 24 bytes here, get different errors.
    EXPECT_EQ(
        Run(std::string(kPrelude) +
            "aes.then(function (k) { console.log([k.type, k.extractable, k.usages.join('+'),\n"
            "  JSON.stringify(k.algorithm), k instanceof CryptoKey].join(' ')); });\n"
            "mac.then(function (k) { console.log(JSON.stringify(k.algorithm) + ' ' +\n"
            "  k.extractable); });\n"
            "var k16 = bytes(16, function () { return 1; });\n"
            "report('usage', s.importKey('raw', k16, 'AES-GCM', true, ['encrypt', 'foo']));\n"
            "report('array', s.importKey('raw', k16, 'AES-GCM', true, 'encrypt'));\n"
            "report('format', s.importKey('jwk', k16, 'AES-GCM', true, []));\n"
            "report('algo', s.importKey('raw', k16, 'AES-CBC', true, []));\n"
            "report('nohash', s.importKey('raw', k16, {name: 'HMAC'}, true, []));\n"
            "report('empty', s.importKey('raw', new ArrayBuffer(0), 'AES-GCM', true, []));\n"
            "report('data', s.importKey('raw', 'key', 'AES-GCM', true, []));\n"
            "report('aes24', s.importKey('raw', new Uint8Array(24), 'AES-GCM', true, []));\n"
            "report('export', aes.then(function (k) { return s.exportKey('raw', k); }));\n"
            "report('secret', mac.then(function (k) { return s.exportKey('raw', k); }));\n"
            "try { new CryptoKey().type; } catch (e) { console.log(e.name + ' ' + e.message); "
            "}\n"),
        "TypeError Invalid CryptoKey object\n"
        "secret true encrypt+decrypt {\"name\":\"AES-GCM\"} true\n"
        "{\"name\":\"HMAC\",\"hash\":{\"name\":\"SHA-256\"}} false\n"
        "usage: rejected Error usage entry 1 is invalid\n"
        "array: rejected TypeError usages must be an array\n"
        "format: rejected TypeError Argument at index 1 is invalid: Only 'raw' format supported\n"
        "algo: rejected Error Unrecognized algorithm\n"
        "nohash: rejected Error Invalid HMAC algorithm object\n"
        "empty: rejected Error Cannot create a key of length zero\n"
        "data: rejected TypeError Value is not an ArrayBuffer or ArrayBufferView\n"
        "aes24: rejected TypeError Invalid argument: Invalid encryption crypto key length\n"
        "export: 000102030405060708090a0b0c0d0e0f\n"
        "secret: rejected TypeError Invalid argument: Crypto key is not extractable");
}

// Tag length is counted in bytes, unlike the bits of the Web Crypto API. Without tagLength, the 5
// bytes of 'hello' become 21, so the tag takes 16; with tagLength 12 they become 5 + 12 = 17. Key
// and iv are fixed, which makes the sealed bytes repeatable and lets them be compared literally.
TEST_F(JsCrypto, AesGcmRoundTripsAndRefusesTamperedData) {
    // The altered byte is the last one, inside the tag, and it is changed in a slice so that the
    // decryption of the untouched buffer is not disturbed. Eleven bytes cannot even hold the
    // 12-byte tag, yet they give the same error as altered data. The HMAC key fails on its usages,
    // which lack 'encrypt'. The decrypt lines come late because they wait for an encryption first,
    // and 'opened' comes last because it has one more then step.
    EXPECT_EQ(
        Run(std::string(kPrelude) +
            "aes.then(function (k) {\n"
            "  report('sealed', s.encrypt({name: 'AES-GCM', iv: iv}, k, text('hello')));\n"
            "  var p = {name: 'AES-GCM', iv: iv, additionalData: text('ad'), tagLength: 12};\n"
            "  s.encrypt(p, k, text('hello')).then(function (sealed) {\n"
            "    console.log('length ' + sealed.byteLength);\n"
            "    report('opened', s.decrypt(p, k, sealed).then(function (b) {\n"
            "      return String.fromCharCode.apply(null, new Uint8Array(b)); }));\n"
            "    var bad = new Uint8Array(sealed.slice(0)); bad[bad.length - 1] ^= 1;\n"
            "    report('tampered', s.decrypt(p, k, bad));\n"
            "    report('short', s.decrypt(p, k, new ArrayBuffer(11)));\n"
            "  });\n"
            "  report('tag11', s.encrypt({name: 'AES-GCM', iv: iv, tagLength: 11}, k, "
            "text('x')));\n"
            "  report('iv8', s.encrypt({name: 'AES-GCM', iv: new Uint8Array(8)}, k, text('x')));\n"
            "  report('ivtype', s.encrypt({name: 'AES-GCM', iv: 'x'}, k, text('x')));\n"
            "  report('data', s.encrypt({name: 'AES-GCM', iv: iv}, k, 'x'));\n"
            "  report('keytype', s.encrypt({name: 'AES-GCM', iv: iv}, 5, text('x')));\n"
            "});\n"
            "mac.then(function (k) {\n"
            "  report('usage', s.encrypt({name: 'AES-GCM', iv: iv}, k, text('x'))); });\n"),
        "sealed: 21b3eb3ff6d5da0429e8cdfe3e7c225048a22ae7c0\n"
        "length 17\n"
        "tag11: rejected TypeError Invalid argument: Invalid tag length\n"
        "iv8: rejected TypeError Invalid argument: Invalid `iv` buffer length\n"
        "ivtype: rejected TypeError Argument is not a BufferSource\n"
        "data: rejected TypeError Argument at index 3 is invalid: BufferSource\n"
        "keytype: rejected TypeError Argument at index 2 is invalid: object\n"
        "usage: rejected TypeError Invalid argument: Invalid crypto key usage\n"
        "tampered: rejected Error Failed to decrypt and authenticate buffer\n"
        "short: rejected Error Failed to decrypt and authenticate buffer\n"
        "opened: hello");
}

// sign is told just 'HMAC' and takes the hash from the key: the SHA-256 key gives 32 bytes and the
// SHA-1 key 20. The 'view' case signs bytes 1 to 3 of 'xabcx', which are 'abc', so it must equal
// the 'sha256' line.
TEST_F(JsCrypto, HmacSignsWithTheKeysHashAndVerifiesWholeSignatures) {
    // A full-length signature that doesn't match the data resolves to false, but one of the wrong
    // length, here 31 bytes after slice(1), is rejected. A 16-byte HMAC key can be imported and is
    // refused later, when it signs. The verify reports wait for a signature and so come last.
    EXPECT_EQ(
        Run(std::string(kPrelude) +
            "var k1 = s.importKey('raw', bytes(32, function (i) { return i; }),\n"
            "  {name: 'HMAC', hash: 'SHA-1'}, false, ['sign']);\n"
            "var k16 = s.importKey('raw', new Uint8Array(16), {name: 'HMAC', hash: 'SHA-256'},\n"
            "  false, ['sign']);\n"
            "mac.then(function (k) {\n"
            "  report('sha256', s.sign('HMAC', k, text('abc')));\n"
            "  report('view', s.sign({name: 'HMAC'}, k, new Uint8Array(text('xabcx'), 1, 3)));\n"
            "  s.sign('HMAC', k, text('abc')).then(function (m) {\n"
            "    report('good', s.verify('HMAC', k, m, text('abc')));\n"
            "    report('other', s.verify('HMAC', k, m, text('abd')));\n"
            "    report('short', s.verify('HMAC', k, m.slice(1), text('abc')));\n"
            "  });\n"
            "  report('algo', s.sign('AES-GCM', k, text('abc')));\n"
            "  report('algotype', s.sign(5, k, text('abc')));\n"
            "  report('data', s.sign('HMAC', k, 5));\n"
            "  report('sig', s.verify('HMAC', k, 5, text('abc')));\n"
            "});\n"
            "k1.then(function (k) { report('sha1', s.sign('HMAC', k, text('abc'))); });\n"
            "k16.then(function (k) { report('k16', s.sign('HMAC', k, text('abc'))); });\n"),
        "sha256: f0133729c4163dede81e21cd47839256da58171238c8a0d874397c73b14e1e47\n"
        "view: f0133729c4163dede81e21cd47839256da58171238c8a0d874397c73b14e1e47\n"
        "algo: rejected TypeError Invalid argument: Invalid signing function\n"
        "algotype: rejected TypeError Invalid argument: `algorithm` should be `string` or "
        "`object`\n"
        "data: rejected TypeError Invalid argument: `data` should be `BufferSource`\n"
        "sig: rejected TypeError Invalid argument: `signature` should be `BufferSource`\n"
        "sha1: fde25bea45b90744715078c176caef9942f77498\n"
        "k16: rejected TypeError Invalid argument: Invalid signing crypto key length\n"
        "good: true\n"
        "other: false\n"
        "short: rejected Error Invalid signature buffer length");
}

TEST_F(JsCrypto, OlderAppsHaveOnlyTheDigest) {
    Reopen(kOvJsApiVersion_4_0_0);
    EXPECT_EQ(Run("var c = require('crypto');\n"
                  "console.log([typeof c.subtle.digest, typeof c.subtle.importKey,\n"
                  "  typeof c.getRandomValues, typeof CryptoKey].join());\n"),
              "function,undefined,undefined,undefined");
    // With API 2.0.0 the module itself is absent, so require throws.
    Reopen(kOvJsApiVersion_2_0_0);
    EXPECT_EQ(Run("try { require('crypto'); } catch (e) { console.log(e.message); }\n"),
              "Cannot find module 'crypto'");
}

} // namespace
