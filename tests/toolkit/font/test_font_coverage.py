"""The prepared fonts of the run folder cover what the watch shows: every text of every language
table in each locale's five faces or its fall-back faces, and app names in the common scripts in
every locale. Read with fontTools (Debian's), not with the font engine under test."""
import glob
import os
import sys
import unittest

from fontTools.ttLib import TTFont

FONTS = os.environ.get("OV_FONT_DIR", "")
SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                       "resources", "lang")

LATIN = ["Marivo-Book", "Marivo-Regular", "Marivo-Bold", "MarivoSharp-Regular",
         "MarivoSharp-Bold"]
# The five faces behind the aliases (and the empty family) of each locale.
LOCALE_FACES = {locale: LATIN for locale in (
    "en_US", "fr_FR", "it_IT", "de_DE", "es_ES", "sv_SE", "nl_NL", "fi_FI", "da_DK", "no_NO",
    "ro_RO", "id_ID", "pt_BR")}
LOCALE_FACES.update({"zh_CN": ["NotoSansCJKsc-Light"] * 5, "ja_JP": ["NotoSansCJKjp-Light"] * 5,
                     "ko_KR": ["NotoSansCJKkr-Light"] * 5, "zh_TW": ["NotoSansCJKtc-Light"] * 5,
                     "ru_RU": ["OpenSans-Light", "OpenSans-Regular", "OpenSans-Bold",
                               "OpenSans-Regular", "OpenSans-Bold"]})
FALLBACKS = ["NotoSansCJK-Light", "Pictaro"]

# App names as wearers install them: weather, news, maps, music and the like in the scripts of
# the locales and their neighbours.
APP_NAMES = ["天気", "天氣", "天气", "ニュース", "地図", "音楽", "날씨", "뉴스", "지도", "음악",
             "Погода", "Новости", "Καιρός", "Météo", "Größe", "Ștefan", "Čas", "Łódź",
             "Weather 2", "Café & Co."]


def cmap(name):
    return set(TTFont(os.path.join(FONTS, name + ".ttf")).getBestCmap())


def shown_texts(locale):
    """(file, text) of each value of the locale's language tables."""
    texts = []
    for path in sorted(glob.glob(os.path.join(SOURCES, "*", locale + ".txt"))):
        with open(path, encoding="utf-8") as f:
            for line in f:
                if line.startswith("#") or "=" not in line:
                    continue
                texts.append((os.path.relpath(path, SOURCES), line.split("=", 1)[1].strip()))
    return texts


class FontCoverage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.maps = {}
        for faces in list(LOCALE_FACES.values()) + [FALLBACKS]:
            for face in faces:
                if face not in cls.maps:
                    cls.maps[face] = cmap(face)

    def missing(self, locale, text):
        """The characters of the text that one of the locale's faces draws as boxes."""
        fallback = set().union(*(self.maps[f] for f in FALLBACKS))
        lost = set()
        for face in LOCALE_FACES[locale]:
            lost |= {c for c in text if c.isprintable() and c != " "
                     and ord(c) not in self.maps[face] and ord(c) not in fallback}
        return lost

    def test_every_locale_text_has_its_glyphs(self):
        self.assertEqual(len(LOCALE_FACES), 18)
        for locale in LOCALE_FACES:
            texts = shown_texts(locale)
            self.assertTrue(texts, locale)
            lost = {}
            for source, text in texts:
                for c in self.missing(locale, text):
                    lost.setdefault(c, source)
            with self.subTest(locale=locale):
                self.assertEqual(lost, {}, "characters without a glyph")

    def test_app_names_in_common_scripts_have_their_glyphs(self):
        for locale in LOCALE_FACES:
            with self.subTest(locale=locale):
                lost = {name: "".join(sorted(self.missing(locale, name))) for name in APP_NAMES}
                self.assertEqual({n: m for n, m in lost.items() if m}, {})

    def test_common_ideographs_and_syllables_are_kept(self):
        # A sample of each common set: the first and the last ideograph of GB 2312 level 1, of
        # JIS X 0208 level 1, and the first and the last Hangul syllable of KS X 1001.
        for c in "啊座亜腕가힝":
            self.assertIn(ord(c), self.maps["NotoSansCJK-Light"], c)


if __name__ == "__main__":
    if not os.path.isdir(FONTS):
        sys.exit("OV_FONT_DIR names no folder: %r" % FONTS)
    unittest.main()
