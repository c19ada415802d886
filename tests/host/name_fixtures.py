"""Fonts built from real ones with fontTools for the tests of how the page
finds a file's faces by name and picks each face's information: a family
that is a prefix of installed fonts' names, a collection named in Chinese
and Japanese besides English, and fonts whose name tables hold no full name.
Each is written once under build/.generated-host/names (under another name
first, then moved into place: both widths' runners may write it), and every
face name is one no other test uses, since Wine keeps memory fonts for the
life of the process."""
import os

from fontTools.ttLib import TTCollection, TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.abspath(os.path.join(HERE, "..", "..", "build"))
FONTS = os.path.join(BUILD, "test-fonts")
OUT = os.path.join(BUILD, ".generated-host", "names")
LATO = os.path.join(FONTS, "fonts-lato", "usr", "share", "fonts", "truetype", "lato")
KATEX_MAIN = os.path.join(FONTS, "real", "fonts-katex", "usr", "share", "fonts", "truetype", "katex",
                          "KaTeX_Main-Regular.ttf")
INTER_VARIABLE = os.path.join(FONTS, "fonts-inter-variable", "usr", "share", "fonts", "truetype", "inter-vf",
                              "Inter-roman.var.ttf")

WINDOWS_LANGUAGES = {"en": 0x409, "zh": 0x804, "ja": 0x411}


def set_names(font, names, keep=()):
    """Replaces FONT's name table by NAMES, {name ID: text or {language: text}}
    (languages of WINDOWS_LANGUAGES; a plain text is US English), keeping the
    records of the IDs in KEEP."""
    table = font["name"]
    table.names = [r for r in table.names if r.nameID in keep]
    for name_id, text in sorted(names.items()):
        for language, value in (text if isinstance(text, dict) else {"en": text}).items():
            table.setName(value, name_id, 3, 1, WINDOWS_LANGUAGES[language])


def _write(path, save):
    if os.path.exists(path):
        return path
    os.makedirs(os.path.dirname(path), exist_ok=True)
    temporary = "%s.%d" % (path, os.getpid())
    save(temporary)
    os.replace(temporary, path)
    return path


def prefix_family_font():
    """KaTeX Main renamed to family "DejaVu", full name "DejaVu Prefix Test":
    no installed font has that family, but "DejaVu Sans" and its sisters
    begin with it."""
    def save(path):
        font = TTFont(KATEX_MAIN)
        set_names(font, {1: "DejaVu", 2: "Regular", 3: "GW:DejaVu Prefix Test", 4: "DejaVu Prefix Test",
                         5: "Version 1.000", 6: "DejaVuPrefixTest"})
        font.save(path)
    return _write(os.path.join(OUT, "dejavu-prefix-test.ttf"), save)


# The faces of localised_collection(): (Lato file, names by ID). The first
# two share a family, as a Regular and a Bold do, so the whole enumeration
# lists one of them and the other is found by its family.
LOCALISED_FACES = [
    ("Lato-Regular.ttf", {1: {"en": "GW Locale Sans", "zh": "格威测试黑体", "ja": "グリフ試験ゴシック"},
                          2: {"en": "Regular", "zh": "常规", "ja": "標準"},
                          4: {"en": "GW Locale Sans", "zh": "格威测试黑体", "ja": "グリフ試験ゴシック"},
                          5: "Version 1.001", 6: "GWLocaleSans"}),
    ("Lato-Bold.ttf", {1: {"en": "GW Locale Sans", "zh": "格威测试黑体", "ja": "グリフ試験ゴシック"},
                       2: {"en": "Bold", "zh": "粗体", "ja": "太字"},
                       4: {"en": "GW Locale Sans Bold", "zh": "格威测试黑体 粗体", "ja": "グリフ試験ゴシック 太字"},
                       5: "Version 1.002", 6: "GWLocaleSans-Bold"}),
    ("Lato-Italic.ttf", {1: {"en": "GW Locale Sharp", "zh": "格威测试锐黑", "ja": "グリフ試験シャープ"},
                         2: {"en": "Regular", "zh": "常规", "ja": "標準"},
                         4: {"en": "GW Locale Sharp", "zh": "格威测试锐黑", "ja": "グリフ試験シャープ"},
                         5: "Version 1.003", 6: "GWLocaleSharp"}),
]


def localised_collection():
    """Three Lato faces as a collection named in English, Chinese and
    Japanese, like WenQuanYi Zen Hei: under a Chinese or Japanese locale GDI
    lists them by their names in that language."""
    def save(path):
        collection = TTCollection()
        for file, names in LOCALISED_FACES:
            face = TTFont(os.path.join(LATO, file))
            set_names(face, names)
            collection.fonts.append(face)
        collection.save(path)
    return _write(os.path.join(OUT, "gw-locale-test.ttc"), save)


# Fonts without a full name (name ID 4): (file name, source, names). GDI
# cuts a family name to 31 units in the face names it reports, and a face
# without a full name is known by its family alone, so two have longer ones.
WITHOUT_FULL_NAME = [
    ("gw-no-full-name.ttf", os.path.join(LATO, "Lato-Light.ttf"),
     {1: "GW No Full Name", 2: "Regular", 6: "GWNoFullName"}),
    # A variable font whose name table holds only IDs 1, 2 and 6.
    ("gw-no-full-name-variable.ttf", INTER_VARIABLE,
     {1: "GW No Full Name Variable With A Long Family", 2: "Regular", 6: "GWNoFullNameVariable"}),
    # Only IDs 1 and 2, as some colour emoji fonts have.
    ("gw-family-and-style-only.ttf", os.path.join(LATO, "Lato-Thin.ttf"),
     {1: "GW Family And Style Only With A Long Family", 2: "Regular"}),
]


def fonts_without_full_name():
    paths = []
    for name, source, names in WITHOUT_FULL_NAME:
        def save(path, source=source, names=names):
            font = TTFont(source)
            set_names(font, names)
            font.save(path)
        paths.append(_write(os.path.join(OUT, name), save))
    return paths
