#!/usr/bin/env python3
"""Pictures and copy text of the load benchmark's fonts, to show that a change
to the loading code leaves every page exactly as it was.

    bench/win/page_snapshots.py save DIR [ARCH [BUILD]]      writes the pages into DIR
    bench/win/page_snapshots.py compare DIR [ARCH [BUILD]]   compares the pages with DIR

BUILD names the build folder under build/ whose host and plug-in are used
(default: ARCH's own, build/win64 or build/win32), so that an older build can
make the reference of a newer one.

Each font is opened in the host once, and several views are taken: the top of
the page, one page further down, the end of the page, and for a collection the
next face; the information rows are copied as text too. The comparison decodes
the PNG files and compares their pixels. Exit code 1 on any difference, on a
host failure and when ARCH cannot run here.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "host"))
import hostlib  # noqa: E402

FONTS = hostlib.os.path.join(hostlib.BUILD, "test-fonts")
# The files of bench/win/load_bench.cpp.
PAGES = [
    ("latin-otf", "fonts-cantarell/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf"),
    ("cjk-collection", "fonts-noto-cjk/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc"),
    ("woff2", "fonts-roboto-fontface/usr/share/fonts-roboto-fontface/fonts/roboto/Roboto-Regular.woff2"),
    ("multi-size-fon", "fonts-wine/usr/share/wine/fonts/sserife.fon"),
]
VIEWS = [("top", None), ("page-down", "PageDown"), ("end", "End"), ("next-face", "Home,Right")]

CORPUS = os.path.join(hostlib.ROOT, "corpus")
FIXTURES = os.path.join(hostlib.ROOT, "tests", "fixtures")
# The charset viewer's files: those of the load benchmark, a colour font and
# a typeface, each seen as opened, zoomed in with the grid off, in the next
# mode, scrolled, with the mouse over a character, and copied as an image.
CHARSETS = [
    ("atari", os.path.join(CORPUS, "made/atari8/raw/PLAIN.FNT")),
    ("amiga-font", os.path.join(CORPUS, "amiga-bitmap/smugpie/fonts/native/Jubilee.font")),
    ("amiga-colour", os.path.join(FIXTURES, "retro/ColourBlocks/8")),
    ("typeface", os.path.join(FIXTURES, "retro/DejaVuSans.type")),
]
CHARSET_VIEWS = [("top", None), ("zoomed", "Add,Add,G"), ("mode", "M"), ("scrolled", "PageDown,Right"),
                 ("hover", "mouse:300,250"), ("fitted", "G,Subtract,Subtract,Subtract")]


def take(arch, name, path, folder, views):
    """Writes the views of one file into folder; returns the host's text output."""
    args = ["Z:" + path, "--size", "1000x700"]
    for view, keys in views:
        if keys and keys.startswith("mouse:"):
            args += ["--mouse", keys[len("mouse:"):]]
        elif keys:
            args += ["--keys", keys]
        args += ["--png", "Z:" + os.path.join(folder, "%s-%s.png" % (name, view))]
    if views is CHARSET_VIEWS:
        args += ["--keys", "Ctrl+C", "--clipboard-png", "Z:" + os.path.join(folder, name + "-copy.png")]
    else:
        args += ["--keys", "Ctrl+C", "--clipboard-text"]
    rc, lines = hostlib.run_host(arch, args)
    if rc != 0:
        raise SystemExit("page_snapshots: host failed on %s (%d): %s" % (path, rc, lines))
    # The PNG facts name the folder, which differs between the two sets.
    return "\n".join(l for l in lines if not l.startswith(("png ", "clipboard-png "))) + "\n"


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("save", "compare"):
        sys.stderr.write(__doc__)
        return 2
    mode, reference = sys.argv[1], os.path.abspath(sys.argv[2])
    if len(sys.argv) not in (3, 4, 5):
        sys.stderr.write(__doc__)
        return 2
    arch = sys.argv[3] if len(sys.argv) >= 4 else "win64"
    if len(sys.argv) == 5:
        build = os.path.join(hostlib.BUILD, sys.argv[4])
        hostlib.host_exe = lambda _arch: os.path.join(build, "glyphwick-host.exe")
    reason = hostlib.arch_unavailable(arch)
    if reason:
        # A comparison that could not run shows nothing: it fails.
        print("page_snapshots: cannot run %s: %s" % (arch, reason))
        return 1
    folder = reference if mode == "save" else reference + ".now"
    os.makedirs(folder, exist_ok=True)
    different = 0
    files = [(name, os.path.join(FONTS, relative), VIEWS) for name, relative in PAGES]
    files += [(name, path, CHARSET_VIEWS) for name, path in CHARSETS]
    for name, path, views in files:
        text = take(arch, name, path, folder, views)
        with open(os.path.join(folder, name + ".txt"), "w") as f:
            f.write(text)
        if mode == "save":
            continue
        with open(os.path.join(reference, name + ".txt")) as f:
            if f.read() != text:
                print("%s: host output (information rows) differs" % name)
                different += 1
        pngs = ["%s-%s.png" % (name, view) for view, _ in views]
        if views is CHARSET_VIEWS:
            pngs.append(name + "-copy.png")
        for png in pngs:
            a = hostlib.read_png(os.path.join(reference, png))
            b = hostlib.read_png(os.path.join(folder, png))
            if (a.width, a.height, a.channels) != (b.width, b.height, b.channels) or a.rows != b.rows:
                print("%s: pixels differ" % png)
                different += 1
    if mode == "save":
        print("page_snapshots: %d files saved in %s" % (len(files), folder))
        return 0
    print("page_snapshots: %s" % ("%d differences" % different if different else "every page identical"))
    return 1 if different else 0


if __name__ == "__main__":
    sys.exit(main())
