"""Which faces a page shows and whose information each shows, judged from
the file's own name tables (fontTools), under the C, Japanese and Chinese
locales (Wine names faces in the user's language where the font has names
in it, in a prefix of each locale's own), in Wine's font mode and the
Windows font mode (memory fonts not enumerated: the faces are found by name
or from the file fallback), in both widths.

- A font whose family is a prefix of installed fonts' names ("DejaVu", while
  DejaVu Sans is installed) shows its own face, from the file fallback, and
  never the installed ones; a file that is itself installed (DejaVu Sans)
  still shows the installed face, with no fallback.
- A collection named in English, Chinese and Japanese shows every face once,
  each with its own rows, also the face the whole enumeration does not list
  (a Bold beside its Regular).
- Fonts without a full name (name ID 4), among them families longer than the
  31 units GDI reports, show a page.
- The real sweep's collections and CJK fonts (WenQuanYi Zen Hei, IPA Gothic,
  Noto Serif CJK) show every face with its own rows under each locale.
Every face a page shows must be a face of the file, each face of the file
must be shown once, and the rows after Type must be that face's."""
import os

import hostlib
from hostlib import PluginTestCase, BUILD, facts, key_values
from name_fixtures import fonts_without_full_name, localised_collection, prefix_family_font
from test_info_rows import after_type, copies_per_face, expected_sfnt_rows, face_named, parse_rows, sfnt_faces

FONTS = os.path.join(BUILD, "test-fonts")
DEJAVU = os.path.join(FONTS, "fonts-dejavu-core/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
WQY = os.path.join(FONTS, "real/fonts-wqy-zenhei/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc")
IPA_GOTHIC = os.path.join(FONTS, "fonts-ipafont-gothic/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf")
NOTO_CJK = os.path.join(FONTS, "fonts-noto-cjk/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc")


def files():
    """(file, file registrations the open makes in the Windows font mode)."""
    return ([(prefix_family_font(), 1), (localised_collection(), 1)] +
            [(path, 1) for path in fonts_without_full_name()] +
            # Installed in the system: found by its name, with no fallback.
            [(DEJAVU, 0), (WQY, 1), (IPA_GOTHIC, 1), (NOTO_CJK, 1)])


class FaceNames(PluginTestCase):
    LOCALE = "C"

    def shown_faces(self, path, count):
        """The rows of every face the page shows, walking them with Right,
        and the Windows font mode's counts (None in Wine's mode)."""
        args = [path, "--command", "1", "--clipboard-text"]
        for _ in range(count - 1):
            args += ["--keys", "Right", "--command", "1", "--clipboard-text"]
        run = self.host_full(args)
        self.assertEqual(run.rc, 0, run.stderr[-2000:])
        counts = facts(run.lines, "windows-fonts")
        return [parse_rows(text) if text.endswith("\r\n") else text for text in copies_per_face(run.lines)], \
            key_values(counts[0]) if counts else None

    def test_every_face_of_the_file_once_with_its_own_rows(self):
        with hostlib.in_locale(self.LOCALE):
            for path, file_adds in files():
                with self.subTest(file=os.path.basename(path), locale=self.LOCALE):
                    if not os.path.exists(path):
                        hostlib.missing_input(self, "%s is missing (run tools/fetch-test-fonts.sh)" % path)
                    with open(path, "rb") as f:
                        faces = sfnt_faces(path, f.read())
                    shown, counts = self.shown_faces(path, len(faces))
                    seen = []
                    for number, rows in enumerate(shown, 1):
                        self.assertIsInstance(rows, list, "face %d shows a message: %r" % (number, rows))
                        values = dict(rows)
                        if len(faces) > 1:
                            self.assertEqual(values.get("Face"), "%d of %d   (\u2190 / \u2192 to switch)"
                                             % (number, len(faces)))
                        else:
                            self.assertNotIn("Face", values)
                        chosen = face_named(faces, values["Name"])
                        self.assertIsNotNone(chosen, "face %d, %r, is no face of the file" % (number, values["Name"]))
                        self.assertEqual(after_type(rows), expected_sfnt_rows(faces[chosen]),
                                         "face %d, %r, shows another face's rows" % (number, values["Name"]))
                        seen.append(chosen)
                    self.assertEqual(sorted(seen), list(range(len(faces))))
                    if counts is not None:
                        self.assertEqual(int(counts["file-adds"]), file_adds)


def for_each_locale(cls):
    """FaceNames per locale, each per width and font mode."""
    for locale in ("C",) + hostlib.OTHER_LOCALES:
        name = "%s_%s" % (cls.__name__, locale.split(".")[0])
        variant = type(name, (cls,), {"LOCALE": locale, "__module__": cls.__module__})
        globals()[name] = variant
        hostlib.for_each_arch_and_font_mode(variant)
    return cls


for_each_locale(FaceNames)
