"""App texts on the real binary: a language table built by the project's table tool from a text
source, shipped in a real bundle, and read by "i18n" (API 6.0.0) and "resources" (older apps),
with template interpolation and numbers in the user's locale."""
import os
import subprocess
import sys
import tempfile
import unittest

import test_jsapp
from test_jsapp import app_bundle

TOOL = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "ov_lang_tables.py")

LOCALES = ["ro_RO", "ru_RU", "ko_KR", "pt_BR", "fr_FR", "zh_CN", "fi_FI", "id_ID", "da_DK",
           "zh_TW", "it_IT", "sv_SE", "no_NO", "ja_JP", "nl_NL", "en_US", "de_DE", "es_ES"]

TEXTS = """greeting = Bonjour tout le monde
steps_label = {n} steps in {where}
"""

NEW_APP = b"""var i18n = require("i18n");
console.log("text " + i18n.gettext("greeting") + "|" + i18n.gettext("missing_key"));
console.log("number " + (987.5).toLocaleString() + " " + (12).toLocaleString("en", {}));
try { require("resources"); } catch (e) { console.log(e.message); }
"""

OLD_APP = b"""var r = require("resources"), util = require("util");
console.log("resource " + r.getResource("text", "steps_label",
  {interpolationContext: [{n: 3}, {where: "Paris", n: 9}]}));
console.log("plain " + r.getResource("text", "greeting") + "|" + r.getResource("image", "greeting") +
            "|" + r.getResource("text", "nothing"));
console.log("util " + util.interpolateTemplate("a\\\\{x} {x}", {x: 1}));
"""


def language_table():
    with tempfile.TemporaryDirectory() as folder:
        os.makedirs(os.path.join(folder, "src", "app"))
        # The tool builds a table set for every locale of the watch.
        for locale in LOCALES:
            with open(os.path.join(folder, "src", "app", locale + ".txt"), "w") as f:
                f.write(TEXTS)
        subprocess.run([sys.executable, TOOL, os.path.join(folder, "src"),
                        os.path.join(folder, "out")], check=True)
        with open(os.path.join(folder, "out", "app", "lang", "en_US.bin"), "rb") as f:
            return f.read()


class JsAppTexts(test_jsapp.JsAppHarness):
    def launch_with_table(self, source, version, build_id):
        files = {"app/index.js": source, "resources/en_US.bin": language_table()}
        i18n = {"en-US": {"resources": "resources/en_US.bin"}}
        return app_bundle(files, build_id=build_id, extra={"apiVersion": version, "i18n": i18n})

    def test_texts_come_from_the_apps_language_table(self):
        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, self.launch_with_table(NEW_APP, "6.0.0", 1))
            self.wait(s, b"> text Bonjour tout le monde|missing_key\r\n")
            self.wait(s, b"> number 987.5 12\r\n")
            self.wait(s, b"> Cannot find module 'resources'\r\n")
            await self.install_and_launch(s, self.launch_with_table(OLD_APP, "5.0.0", 2))
            self.wait(s, b"> resource 3 steps in Paris\r\n")
            self.wait(s, b"> plain Bonjour tout le monde|null|null\r\n")
            self.wait(s, b"> util a{x} 1\r\n")
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()
