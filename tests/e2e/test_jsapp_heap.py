"""A heap snapshot of a running JavaScript app over the developer bridge: the app writes its
heap as CBOR, the bridge streams the file back, and a decoder we did not write (cbor2) reads it:
the layout's header, node and edge items, and the app's own objects and strings among them."""
import base64
import unittest

import cbor2

import test_jsapp
from test_jsapp import app_bundle

SCRIPT = b"""var holder = {heapMarkerProperty: "marker-value-123"};
function namedFunction() { return holder; }
var long = new Array(80).join("\\u00e9");
var map = new Map(); map.set("mapKeyText", holder);
console.log("ready " + namedFunction().heapMarkerProperty.length + " " + long.length);
"""


class JsAppHeapSnapshot(test_jsapp.JsAppHarness):
    async def capture(self, s, stream):
        answer = await s.bridge.call("app.debug.heapSnapshot.capture",
                                     {"format": "quoll-1", "stream": stream})
        self.assertEqual(answer.get("result", "error"), None, answer)
        text = ""
        while True:
            message = await s.bridge.receive(30)
            method = message.get("method", "")
            if method == "io.write" and message["params"]["stream"] == stream:
                text += message["params"]["data"]
            elif method.startswith("app.debug.heapSnapshot."):
                self.assertEqual(method, "app.debug.heapSnapshot.finalize", message)
                return base64.b64decode(text, validate=True)

    def test_the_snapshot_is_a_cbor_graph_of_the_apps_heap(self):
        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, app_bundle({"app/index.js": SCRIPT}))
            self.wait(s, b"> ready 16 79\r\n")
            data = await self.capture(s, 7)
            self.wait(s, b"Heap snapshot written to /mnt/cache/heapsnapshot.cbor")
            # The items array is written with an indefinite length, closed by the break byte.
            self.assertEqual(data[-1], 0xFF)
            document = cbor2.loads(data)
            meta = document["meta"]
            self.assertEqual(len(meta["types"]), 23)
            self.assertEqual(meta["types"][:3], ["Hidden", "Array", "String"])
            self.assertEqual(meta["types"][-1], "scope")
            self.assertEqual(meta["nodeFields"], ["id", "size", "repr"])
            self.assertEqual(meta["edgeFields"], ["from", "to", "name"])
            items = document["items"]
            self.assertEqual(len(items) % 4, 0)
            nodes, edges = {}, []
            for at in range(0, len(items), 4):
                kind, a, b, c = items[at:at + 4]
                if kind < 8:
                    nodes[a] = (meta["types"][kind], b, c)
                else:
                    edges.append((meta["types"][kind], a, b, c))
            reprs = {node[2] for node in nodes.values() if isinstance(node[2], str)}
            self.assertIn("marker-value-123", reprs)
            self.assertIn("heapMarkerProperty", reprs)
            # A script function names its source's node, its line and column: the global binding
            # "namedFunction" leads to one whose source is the app's script.
            fn_key = [i for i, n in nodes.items() if n[2] == "namedFunction"][0]
            fn = [e[2] for e in edges if e[0] == "property" and e[3] == fn_key][0]
            kind, _, repr_ = nodes[fn]
            self.assertEqual(kind, "Closure")
            self.assertIsInstance(repr_, list)
            self.assertIn("index.js", nodes[repr_[0]][2])
            self.assertGreaterEqual(repr_[1], 1)
            # The property edge from the holder to the marker text is named by the key's node.
            marker = [i for i, n in nodes.items() if n[2] == "marker-value-123"][0]
            key = [i for i, n in nodes.items() if n[2] == "heapMarkerProperty"][0]
            self.assertIn(("property", key), [(e[0], e[3]) for e in edges if e[2] == marker])
            # A Map's keys and values are its elements.
            map_key = [i for i, n in nodes.items() if n[2] == "mapKeyText"][0]
            self.assertIn("element", [e[0] for e in edges if e[2] == map_key])
            # Every edge leads between reported nodes.
            for _, start, end, _ in edges:
                self.assertIn(start, nodes)
                self.assertIn(end, nodes)
            # A long text is cut on a character boundary so that its item stays small.
            cut = [n[2] for n in nodes.values() if isinstance(n[2], str) and n[2].startswith("\u00e9\u00e9")]
            self.assertTrue(cut and all(len(t.encode()) < 64 for t in cut), cut)
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()
