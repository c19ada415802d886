"""The files the robustness sweep and the soak open: Debian fonts fetched by
tools/fetch-test-fonts.sh, the corpus in the repository (corpus/), and a
small collection made of two of them."""
import os

import hostlib
from hostlib import BUILD
from mutants import collection_bytes

FONTS = os.path.join(BUILD, "test-fonts")
CORPUS = os.path.abspath(os.path.join(hostlib.ROOT, "corpus"))


def font_path(package, *parts):
    return os.path.join(FONTS, package, *parts)


DEJAVU = font_path("fonts-dejavu-core", "usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
LATO = font_path("fonts-lato", "usr/share/fonts/truetype/lato/Lato-Regular.ttf")
LATO_BOLD = font_path("fonts-lato", "usr/share/fonts/truetype/lato/Lato-Bold.ttf")
GLYPHICONS = font_path("fonts-glyphicons-halflings", "usr/share/fonts/truetype/glyphicons/glyphicons-halflings-regular.ttf")
GLYPHICONS_WOFF = font_path("fonts-glyphicons-halflings", "usr/share/fonts-glyphicons/glyphicons-halflings-regular.woff")
GLYPHICONS_WOFF2 = font_path("fonts-glyphicons-halflings", "usr/share/fonts-glyphicons/glyphicons-halflings-regular.woff2")
ROBOTO_WOFF2 = font_path("fonts-roboto-fontface",
                         "usr/share/fonts/woff/roboto-fontface/roboto/Roboto-Regular.woff2")
SSERIFE = font_path("fonts-wine", "usr/share/wine/fonts/sserife.fon")
COMIC_OTF = font_path("fonts-comic-neue", "usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf")


def corpus(*parts):
    return os.path.join(CORPUS, *parts)


def make_collection(out, members):
    """A small TrueType collection of MEMBERS (SFNT files), so that face
    switching is exercised without the 25 MB CJK collections."""
    with open(out, "wb") as f:
        f.write(collection_bytes(members))
    return out
