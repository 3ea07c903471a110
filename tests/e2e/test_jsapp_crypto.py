"""The "crypto" module of a JavaScript app on the real binary: digests, HMAC and AES-GCM made by
the app, checked against Python's hashlib, hmac and cryptography, and a ciphertext made by
Python opened by the app."""
import hashlib
import hmac
import os
import unittest

from cryptography.hazmat.primitives.ciphers.aead import AESGCM

import test_jsapp
from test_jsapp import app_bundle

KEY = bytes(range(32))
AES_KEY = bytes(range(100, 116))
IV = bytes(range(12))
# Short enough that each hex line fits one console line.
MESSAGE = b"The quick brown fox jumps"
AAD = b"header"

APP = b"""var s = require("crypto").subtle;
function hex(b) { var u = new Uint8Array(b), t = "";
  for (var i = 0; i < u.length; i++) t += (u[i] < 16 ? "0" : "") + u[i].toString(16);
  return t; }
function unhex(t) { var u = new Uint8Array(t.length / 2);
  for (var i = 0; i < u.length; i++) u[i] = parseInt(t.substr(i * 2, 2), 16); return u; }
function bytes(n, from) { var u = new Uint8Array(n); for (var i = 0; i < n; i++) u[i] = from + i;
  return u; }
var message = unhex("%(message)s");
var big = new Uint8Array(100000); for (var i = 0; i < big.length; i++) big[i] = i & 255;
function fail(label) { return function (e) { console.log(label + " failed " + e); }; }
s.digest("SHA-256", message.buffer).then(function (d) { console.log("digest " + hex(d)); });
s.digest("SHA-256", big.buffer).then(function (d) { console.log("big " + hex(d)); });
s.importKey("raw", bytes(32, 0), {name: "HMAC", hash: "SHA-256"}, false, ["sign", "verify"])
  .then(function (k) {
    // A view signs its own bytes, not the whole buffer behind it.
    var view = new Uint8Array(message.buffer, 4, 11);
    s.sign("HMAC", k, message).then(function (m) { console.log("hmac " + hex(m)); });
    s.sign("HMAC", k, view).then(function (m) { console.log("hmacview " + hex(m)); });
    s.verify("HMAC", k, unhex("%(python_hmac)s"), message)
      .then(function (ok) { console.log("verify " + ok); });
  }, fail("hmac"));
// A key imported for SHA-1 signs with SHA-1.
s.importKey("raw", bytes(32, 0), {name: "HMAC", hash: {name: "SHA-1"}}, false, ["sign"])
  .then(function (k) {
    s.sign({name: "HMAC"}, k, message).then(function (m) { console.log("hmac1 " + hex(m)); });
  }, fail("hmac1"));
// A 4-byte view on a 64-byte buffer: only its own bytes get random values.
var pool = new ArrayBuffer(64);
require("crypto").getRandomValues(new Uint8Array(pool, 8, 4));
var touched = [];
new Uint8Array(pool).forEach(function (v, i) { if (v) touched.push(i); });
console.log("random " + touched.every(function (i) { return i >= 8 && i < 12; }));
var iv = bytes(12, 0), aad = unhex("%(aad)s");
s.importKey("raw", bytes(16, 100), "AES-GCM", false, ["encrypt", "decrypt"]).then(function (k) {
  s.encrypt({name: "AES-GCM", iv: iv, additionalData: aad}, k, message)
    .then(function (c) { console.log("sealed " + hex(c)); }, fail("encrypt"));
  s.decrypt({name: "AES-GCM", iv: iv, additionalData: aad}, k, unhex("%(python_sealed)s"))
    .then(function (p) { console.log("opened " + hex(p)); }, fail("decrypt"));
}, fail("aes"));
"""


class JsAppCrypto(test_jsapp.JsAppHarness):
    def test_digests_hmac_and_aes_gcm_agree_with_python(self):
        sealed_by_python = AESGCM(AES_KEY).encrypt(IV, MESSAGE[::-1], AAD)
        source = APP % {
            b"message": MESSAGE.hex().encode(),
            b"python_hmac": hmac.new(KEY, MESSAGE, hashlib.sha256).hexdigest().encode(),
            b"aad": AAD.hex().encode(),
            b"python_sealed": sealed_by_python.hex().encode(),
        }
        big = bytes(i & 255 for i in range(100000))
        expected = [
            b"digest " + hashlib.sha256(MESSAGE).hexdigest().encode(),
            b"big " + hashlib.sha256(big).hexdigest().encode(),
            b"hmac " + hmac.new(KEY, MESSAGE, hashlib.sha256).hexdigest().encode(),
            b"hmacview " + hmac.new(KEY, MESSAGE[4:15], hashlib.sha256).hexdigest().encode(),
            b"verify true",
            b"hmac1 " + hmac.new(KEY, MESSAGE, hashlib.sha1).hexdigest().encode(),
            b"random true",
            b"opened " + MESSAGE[::-1].hex().encode(),
        ]

        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, app_bundle({"app/index.js": source},
                                                        extra={"apiVersion": "6.0.0"}))
            for line in expected:
                self.wait(s, b"> " + line + b"\r\n")
            self.wait(s, b"> sealed ")
            out = s.sim.stdout()
            sealed = bytes.fromhex(out.split(b"> sealed ")[1].split(b"\r\n")[0].decode())
            # Python opens what the app sealed: ciphertext then the 16-byte tag.
            self.assertEqual(AESGCM(AES_KEY).decrypt(IV, sealed, AAD), MESSAGE)
            self.assertEqual(len(sealed), len(MESSAGE) + 16)
            self.assertNotIn(b" failed ", out)
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()
