"""Files of JavaScript apps on the real binary: real ZIP bundles over the bridge, the "fs" module
writing and reading in the app's own folder (checked on the host, CBOR with Debian's cbor2), the
paths that would lead out of it, and files to and from the phone over "appcomm.file"."""
import asyncio
import glob
import json
import os
import re
import tempfile
import time
import unittest

import cbor2

import test_jsapp
from control_client import request
from test_install import UUID
from test_jsapp import app_bundle
from test_jsapp_launches import BridgeInstaller
from switcher_support import SwitcherCase

OTHER_UUID = "0a1b2c3d-4e5f-4061-8273-94a5b6c7d8e9"

OWNER = b"""require("fs").writeFileSync("secret.txt", "secret", "utf-8");
console.log("owner ready");
"""

FILES = b"""var fs = require("fs");
fs.writeFileSync("t.txt", "h\\u00e9llo \\ud83d\\ude00", "utf-8");
fs.writeFileSync("j.json", {list: [1, 2], text: "x"}, "json");
fs.writeFileSync("c.cbor", {n: [1, 1.5, -2], s: "x", b: new Uint8Array([7, 8])}, "cbor");
var bytes = new Uint8Array(16);
for (var i = 0; i < 16; i++) bytes[i] = i;
fs.writeFileSync("view.bin", new Uint8Array(bytes.buffer, 8, 4));
var c = fs.readFileSync("c.cbor", "cbor");
console.log("read " + fs.readFileSync("t.txt", "utf-8").length + " " +
            fs.readFileSync("j.json", "json").list.join("+") + " " + c.n.join("+") + " " +
            new Uint8Array(c.b).join("+") + " " + fs.readFileSync("view.bin").byteLength);
console.log("asset " + fs.readFileSync("resources/a.txt", "ascii"));
var it = fs.listDirSync("/private/data"), names = [], r;
while (!(r = it.next()).done) names.push(r.value);
console.log("listed " + names.sort().join("+"));
try { fs.writeFileSync("t.txt", 5, "utf-8"); } catch (e) { console.log("kept " + e.message); }
console.log("after " + fs.readFileSync("t.txt", "utf-8").length);
function attempt(f) { try { f(); return "ok"; } catch (e) { return "refused"; } }
function t(p) {
  return [attempt(function () { fs.readFileSync(p, "utf-8"); }),
          attempt(function () { fs.writeFileSync(p, "x", "utf-8"); }),
          attempt(function () { fs.unlinkSync(p); }),
          attempt(function () { fs.renameSync(p, "stolen.txt"); }),
          attempt(function () { fs.closeSync(fs.openSync(p, "r")); }),
          attempt(function () { fs.statSync(p); }),
          attempt(function () { fs.closeSync(fs.openSync(p, "w")); }),
          attempt(function () { fs.listDirSync(p); }),
          attempt(function () { fs.renameSync("t.txt", p); }),
          String(fs.existsSync(p))].join(",");
}
console.log("files ready");
"""

TRANSFER = b"""var fs = require("fs"), ft = require("file-transfer");
ft.inbox.addEventListener("newfile", function () {
  // A name that leads out of the app's folder is refused, and the file stays waiting.
  ["../../escaped.txt", "/system/approot/escaped.txt"].forEach(function (p) {
    try { ft.inbox.nextFile(p); console.log("saved as " + p); }
    catch (e) { console.log("refused " + e.message); }
  });
  var name;
  while ((name = ft.inbox.nextFile())) {
    console.log("received " + name + " " + fs.readFileSync(name, "utf-8"));
  }
});
var sent;
ft.outbox.enqueue("out.txt", "to the phone", {encoding: "utf-8"}).then(function (t) {
  sent = t;
  t.onchange = function () { console.log("change " + t.readyState); };
  console.log("enqueued " + t.name + " " + t.readyState);
}, function (e) { console.log("rejected " + e); });
ft.outbox.enqueue("a/b", "x", {encoding: "utf-8"}).catch(function (e) {
  console.log("rejected " + e);
});
var late;
function sendLate() {
  ft.outbox.enqueue("late.txt", "late", {encoding: "utf-8"}).then(function (t) {
    late = t;
    t.addEventListener("change", function () { console.log("late " + t.readyState); });
    console.log("enqueued late");
  });
  return 1;
}
console.log("transfer ready");
"""

LATE = b"""console.log("late ready");
"""


# Saves a count as an app saves its state, through a file renamed over the last one, and
# prints it, again and again until the app is ended.
SAVER = b"""var fs = require("fs"), n = 0;
setInterval(function () {
  n++;
  fs.writeFileSync("count.tmp", "" + n, "utf-8");
  fs.renameSync("count.tmp", "count.txt");
  console.log("saved " + n);
}, 2);
"""
# The same, with ten more lines printed before each save's: while the upgrade waits for the app
# to end, its lines come faster than the bridge can take them at that moment.
CHATTY_SAVER = SAVER.replace(b'  console.log("saved " + n);',
                             b'  for (var i = 0; i < 10; i++) console.log("line " + n + "." + i);\n'
                             b'  console.log("saved " + n);')
SAVED = re.compile(rb"> saved (\d+)\r\n")
# Saves as SAVER does, and takes ten seconds to end: its unload handler goes on saving.
SLOW_TO_END = b"""var fs = require("fs"), me = require("appbit").me, n = 0;
function save() {
  n++;
  fs.writeFileSync("count.tmp", "" + n, "utf-8");
  fs.renameSync("count.tmp", "count.txt");
}
setInterval(save, 20);
me.addEventListener("unload", function () {
  console.log("unloading");
  var end = Date.now() + 10000, last = 0;
  while (Date.now() < end) {
    if (Date.now() - last >= 20) { last = Date.now(); save(); }
  }
});
console.log("slow ready");
"""


class UpgradeOfARunningApp(SwitcherCase):
    """On a watch with the build's Resources, where the switcher ends the app with its exit
    transition before the upgrade goes on."""

    def test_the_app_keeps_what_it_saved_and_the_host_hears_all_it_printed(self):
        self.run_async(self.upgrades_of_a_running(SAVER))

    def test_a_chatty_app_ended_by_an_upgrade_has_all_its_lines_heard(self):
        self.run_async(self.upgrades_of_a_running(CHATTY_SAVER))

    async def upgrades_of_a_running(self, source):
        watch = self.start()
        await watch.open(bridge=True)
        heard, receive = [], watch.bridge.receive

        async def keep(timeout=60.0):
            heard.append(await receive(timeout))
            return heard[-1]
        watch.bridge.receive = keep
        installer = BridgeInstaller(self, watch.bridge)
        self.assertIn("result", await installer.install(app_bundle({"app/index.js": source})))
        upgrades = [("failed", app_bundle({"app/index.js": source}, build_id=2, drop=("name",))),
                    ("done", app_bundle({"app/index.js": source}, build_id=3))]
        for label, data in upgrades:
            runs = len(SAVED.findall(watch.sim.stdout()))
            launched = await watch.bridge.call("app.launchComponent",
                                               {"component": "app", "uuid": UUID})
            self.assertIn("result", launched, launched)
            await watch.until(lambda: len(SAVED.findall(watch.sim.stdout())) > runs + 20,
                              what="twenty saves")
            answer = await installer.install(data)
            self.assertEqual("error" in answer, label == "failed", (label, answer))
            # The upgrade ended the app before it went on.
            printed = [int(n) for n in SAVED.findall(watch.sim.stdout())]
            found = glob.glob(os.path.join(watch.folder, "apps", "*", "private", "data",
                                           "count.txt"))
            with open(found[0], "rb") as count:
                saved = int(count.read())
            # The last save may not have reached its line when the app ended.
            self.assertIn(saved - printed[-1], (0, 1), (label, saved, printed[-1]))
            # Every line the app printed reached the bridge host, those of its last moments
            # too.
            self.assertIsNone((await watch.bridge.call("ping"))["result"])
            forwarded = {m["params"]["message"][0] for m in heard
                         if m.get("method") == "console.message"}
            missing = [n for n in printed if "saved %d" % n not in forwarded]
            self.assertEqual(missing, [], label)


class JsAppFiles(test_jsapp.JsAppHarness):
    async def launch(self, s, data, uuid=UUID):
        answer = await s.install(data)
        self.assertIn("result", answer, answer)
        launched = await s.bridge.call("app.launchComponent", {"component": "app", "uuid": uuid})
        self.assertIn("result", launched, launched)

    def data_folder(self, s, marker):
        """The host folder of the app whose private data holds the marker file."""
        found = glob.glob(os.path.join(s.sim.folder, "apps", "*", "private", "data", marker))
        self.assertEqual(len(found), 1, found)
        return os.path.dirname(found[0])

    async def eval(self, s, cmd):
        answer = await s.bridge.call("app.debug.evalToString", {"cmd": cmd})
        self.assertTrue(answer.get("result", {}).get("success"), (cmd, answer))
        return answer["result"]["value"]

    def test_an_upgrade_ends_an_app_slow_to_end_first_and_the_bridge_answers_meanwhile(self):
        async def scenario():
            s = await self.session()
            await self.launch(s, app_bundle({"app/index.js": SLOW_TO_END}))
            self.wait(s, b"> slow ready\r\n")
            pattern = os.path.join(s.sim.folder, "apps", "*", "private", "data", "count.txt")
            deadline = time.monotonic() + 60
            while not glob.glob(pattern):
                self.assertLess(time.monotonic(), deadline, "the app never saved")
                await asyncio.sleep(0.05)
            count = glob.glob(pattern)[0]
            stream = await s.begin()
            await s.write(stream, app_bundle({"app/index.js": SLOW_TO_END}, build_id=2))
            await s.bridge.ws.send(json.dumps({"jsonrpc": "2.0", "id": 99,
                                               "method": "app.install.stream.finalize",
                                               "params": {"stream": stream}}))
            # The install waits for the app to end; pings meanwhile are answered as they come.
            pings, answered_first, answer = 0, 0, None
            while answer is None:
                pings += 1
                await s.bridge.ws.send(json.dumps({"jsonrpc": "2.0", "id": 1000 + pings,
                                                   "method": "ping"}))
                while True:
                    try:
                        message = await s.bridge.receive(0.05)
                    except asyncio.TimeoutError:
                        break
                    if message.get("id") == 99:
                        answer = message
                        saved = open(count, "rb").read()
                        break
                    if isinstance(message.get("id"), int) and message["id"] > 1000:
                        answered_first += 1
                self.assertLess(pings, 2400, "no answer to the upgrade in two minutes")
            self.assertEqual(answer.get("result", {}).get("app", {}).get("buildID"),
                             "%016X" % 2, answer)
            self.assertGreater(answered_first, 10, "pings answered during the upgrade")
            # The old build was ended before its folder was touched: it saves nothing more, and
            # what it saved last is whole.
            self.assertIn(b"unloading", s.sim.stdout())
            for _ in range(20):
                await asyncio.sleep(0.1)
                self.assertEqual(open(count, "rb").read(), saved, "the old build saves on")
            self.assertTrue(saved.isdigit(), saved)
            # The new build runs.
            launched = await s.bridge.call("app.launchComponent", {"component": "app",
                                                                    "uuid": UUID})
            self.assertEqual(launched.get("result", {}).get("buildID"), "%016X" % 2, launched)
            await self.bridge_until(s, lambda m: m.get("method") == "console.message" and
                                 m["params"].get("message") == ["slow ready"])
        self.run_async(scenario())

    def test_round_trips_stay_in_the_apps_folder_and_escapes_are_refused(self):
        async def scenario():
            s = await self.session()
            await self.launch(s, app_bundle({"app/index.js": OWNER}, extra={"uuid": OTHER_UUID}),
                              OTHER_UUID)
            self.wait(s, b"> owner ready\r\n")
            other = self.data_folder(s, "secret.txt")
            other_id = int(other.split(os.sep)[-3])
            await self.launch(s, app_bundle({"app/index.js": FILES, "resources/a.txt": b"bundled"},
                                            extra={"apiVersion": "6.0.0"}))
            self.wait(s, b"> files ready\r\n")
            self.wait(s, b"> read 8 1+2 1+1.5+-2 7+8 4\r\n")
            self.wait(s, b"> asset bundled\r\n")
            self.wait(s, b"> listed c.cbor+j.json+t.txt+view.bin\r\n")
            self.wait(s, b"> kept Argument not a string\r\n")
            self.wait(s, b"> after 8\r\n")
            mine = self.data_folder(s, "c.cbor")
            with open(os.path.join(mine, "c.cbor"), "rb") as f:
                self.assertEqual(cbor2.loads(f.read()),
                                 {"n": [1, 1.5, -2], "s": "x", "b": b"\x07\x08"})
            with open(os.path.join(mine, "j.json"), "rb") as f:
                self.assertEqual(json.load(f), {"list": [1, 2], "text": "x"})
            with open(os.path.join(mine, "t.txt"), "rb") as f:
                self.assertEqual(f.read(), "h\u00e9llo \U0001F600".encode())
            with open(os.path.join(mine, "view.bin"), "rb") as f:
                self.assertEqual(f.read(), bytes([8, 9, 10, 11]))

            os.symlink(os.path.join(other, "secret.txt"), os.path.join(mine, "link.txt"))
            os.symlink(other, os.path.join(mine, "linkdir"))
            escapes = [
                "../../%d/private/data/secret.txt" % other_id,
                "../../%d/private/data" % other_id,
                "/private/data/../../%d/private/data/secret.txt" % other_id,
                "/system/approot/%d/private/data/secret.txt" % other_id,
                "/system/approot/list.dat",
                "/system/approot",
                "/mnt/cache/x.snapshot",
                "link.txt",
                "linkdir",
                "linkdir/secret.txt",
            ]
            for path in escapes:
                self.assertEqual(await self.eval(s, "t(%s)" % json.dumps(path)),
                                 ",".join(["refused"] * 9 + ["false"]), path)
            self.assertEqual(sorted(os.listdir(other)), ["secret.txt"])
            with open(os.path.join(other, "secret.txt"), "rb") as f:
                self.assertEqual(f.read(), b"secret")
            self.assertFalse(os.path.exists(os.path.join(mine, "stolen.txt")))
            # The app's own file by its absolute path is fine: read, written and removed, then
            # made again by the open for writing and renamed onto itself.
            self.assertEqual(await self.eval(s, "t('/private/data/t.txt')"),
                             "ok,ok,ok,refused,refused,refused,ok,refused,ok,true")
        self.run_async(scenario())

    def test_files_reach_the_app_and_the_phone_over_appcomm_file(self):
        async def scenario():
            s = await self.session()
            await self.launch(s, app_bundle({"app/index.js": TRANSFER},
                                            extra={"apiVersion": "6.0.0"}))
            self.wait(s, b"> transfer ready\r\n")
            self.wait(s, b"Invalid character in filename:[47]")
            self.wait(s, b"> rejected Invalid filename\r\n")
            # The service may already have asked the phone when the script hears of its file.
            self.wait(s, b"> enqueued out.txt ")
            self.assertRegex(s.sim.stdout(), rb"> enqueued out.txt (pending|transferring)\r\n")
            # The phone fetches the staged file and says it has it.
            asked = await self.control_request(s, "appcomm.file")
            self.assertEqual(asked["params"]["filename"], "out.txt")
            self.assertEqual(asked["params"]["app"]["uuid"], UUID)
            with open(asked["params"]["path"], "rb") as f:
                self.assertEqual(f.read(), b"to the phone")
            await s.control.client.socket.send(json.dumps(
                {"jsonrpc": "2.0", "result": None, "id": asked["id"]}))
            self.wait(s, b"> change transferred\r\n")
            self.assertEqual(await self.eval(s, "sent.readyState"), "transferred")
            # The phone sends a file to the app.
            with tempfile.NamedTemporaryFile("wb", suffix=".txt", delete=False) as f:
                f.write(b"from the phone")
            self.addCleanup(os.unlink, f.name)
            answer = await s.control.call(request("appcomm.file", {
                "app": {"uuid": UUID, "buildID": "1"}, "filename": "in.txt", "path": f.name}))
            self.assertIn("result", answer, answer)
            self.wait(s, b"> refused Couldn't write file: ../../escaped.txt\r\n")
            self.wait(s, b"> refused Couldn't write file: /system/approot/escaped.txt\r\n")
            self.wait(s, b"> received in.txt from the phone\r\n")
            self.assertNotIn(b"> saved as ", s.sim.stdout())
            self.assertFalse(glob.glob(os.path.join(s.sim.folder, "**", "escaped.txt"),
                                       recursive=True))
            refused = await s.control.call(request("appcomm.file", {
                "app": {"uuid": UUID, "buildID": "1"}, "filename": "../x.txt", "path": f.name}))
            self.assertIn("error", refused, refused)
            # A file the phone never takes expires: the transfer ends in its error state. The
            # service numbers staged files in turn, so this second one is file 2.
            await self.eval(s, "sendLate()")
            self.wait(s, b"> enqueued late\r\n")
            asked = await self.control_request(s, "appcomm.file")
            self.assertEqual(asked["params"]["filename"], "late.txt")
            s.sim.process.stdin.write(b"outft mgmt 2 expire\n")
            s.sim.process.stdin.flush()
            self.wait(s, b"> late error\r\n")
            self.assertEqual(await self.eval(s, "late.readyState"), "error")
        self.run_async(scenario())

    def test_a_file_that_came_before_the_module_gives_one_newfile(self):
        async def scenario():
            s = await self.session()
            await self.launch(s, app_bundle({"app/index.js": LATE}))
            self.wait(s, b"> late ready\r\n")
            with tempfile.NamedTemporaryFile("wb", suffix=".txt", delete=False) as f:
                f.write(b"early")
            self.addCleanup(os.unlink, f.name)
            for name in ("early1.txt", "early2.txt"):
                answer = await s.control.call(request("appcomm.file", {
                    "app": {"uuid": UUID, "buildID": "1"}, "filename": name, "path": f.name}))
                self.assertIn("result", answer, answer)
            await s.answering()
            await self.eval(s, "var i=require('file-transfer').inbox,n=0;"
                               "i.onnewfile=function(){n++;while(i.nextFile());};1")
            # The replayed notice is a message of its own: a second evaluation runs after it.
            await s.answering()
            self.assertEqual(await self.eval(s, "n"), "1")
            self.assertEqual(await self.eval(s, "String(i.nextFile())"), "undefined")
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()
