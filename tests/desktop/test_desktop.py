"""The plug-in on a real X display, driven from outside like a person would:
real key presses with modifiers, mouse moves, clicks, the wheel and right
clicks, judged by the X server's own pixels. Only such a display routes real
input to the focused window, draws scroll bars and shows popup menus; the
screenshots stay in build/desktop/ for people to look at."""
import os
import re
import time
import unittest

import hostlib
from desktoplib import SHOTS, Desktop, desktop_required

FONTS = os.path.join(hostlib.BUILD, "test-fonts")
CORPUS = os.path.abspath(os.path.join(hostlib.ROOT, "corpus"))
PAGE_FONT = os.path.join(FONTS, "fonts-dejavu-core/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
CJK_FONT = os.path.join(FONTS, "fonts-noto-cjk/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc")
CHARSET = os.path.join(CORPUS, "made/atari8/raw/BOLD.FNT")
RETRO_CLASS = "GlyphwickRetroWLX"

WIDTH, HEIGHT = 1000, 700
LINE_STEP = 40          # S(40) at 96 dpi
WHEEL_STEP = 60         # one notch, S(60)
KEY_PAGE = HEIGHT - LINE_STEP
LIGHT_BACKGROUND = (255, 255, 255)
DARK_BACKGROUND = (0x1C, 0x1C, 0x1E)
HOVER = (0xFF, 0xC8, 0x00)


def inked_rows(image, background=LIGHT_BACKGROUND):
    """Indices of the rows that hold something besides the background."""
    blank = bytes(background) * image.width
    return [y for y, row in enumerate(image.rows) if row != blank]


def track_run(screen, x, y):
    """(left, right) of the run of pixels on row Y of SCREEN, around X, in the
    colour at X: the scroll bar's track measured on the screen's own pixels."""
    colour = screen.pixel(x, y)
    left, right = x, x
    while left > 0 and screen.pixel(left - 1, y) == colour:
        left -= 1
    while right + 1 < screen.width and screen.pixel(right + 1, y) == colour:
        right += 1
    return left, right + 1


def thumb(lister, image):
    """(top, bottom) of the vertical scroll bar's thumb: the run of pixels in
    the bar's middle column, between the arrow buttons, that differ from the
    track's colour."""
    bar = lister.vertical_bar(image)
    arrow = bar.width
    column = bar.column(bar.width // 2, arrow, bar.height - arrow)
    track = max(set(column), key=column.count)
    inside = [i for i, colour in enumerate(column) if colour != track]
    if not inside:
        return None
    return arrow + inside[0], arrow + inside[-1]


def share_of(image, colour):
    step = 4
    total = hits = 0
    for y in range(0, image.height, step):
        for x in range(0, image.width, step):
            total += 1
            hits += image.pixel(x, y) == colour
    return hits / total


class DesktopCase(hostlib.ArchTestCase):
    def setUp(self):
        super().setUp()
        self.desktop = Desktop.shared()
        if self.desktop is None:
            if desktop_required():
                self.fail(Desktop.unavailable)
            self.skipTest(Desktop.unavailable)
        self.listers = []

    def tearDown(self):
        for lister in self.listers:
            lister.close()

    def assert_scrolled(self, before, after, dy, message):
        """AFTER shows BEFORE moved up by DY: the page moved, and nearly every
        row of BEFORE that holds ink (and stays in view) is found DY higher.
        Blank rows prove nothing, so they are not counted."""
        self.assertNotEqual(after, before, "%s: the page moved" % message)
        inked = [y for y in inked_rows(before) if y >= dy]
        self.assertGreater(len(inked), (before.height - dy) // 4, "%s: the page shows ink to follow" % message)
        same = sum(1 for y in inked if after.rows[y - dy] == before.rows[y])
        self.assertGreater(same / len(inked), 0.95, "%s: %d of %d inked rows moved by %d" % (message, same,
                                                                                            len(inked), dy))

    def open(self, path, *options):
        if not os.path.exists(path):
            self.fail("%s is missing (./glyphwick build fetches the test fonts)" % path)
        lister = self.desktop.open(self.arch, path, *options, size=(WIDTH, HEIGHT))
        self.listers.append(lister)
        return lister


@hostlib.for_each_arch
class FontPageOnDesktop(DesktopCase):
    def test_keys_reach_the_page_and_scroll_it(self):
        lister = self.open(PAGE_FONT)
        self.assertEqual(lister.plugin_class(), "GlyphwickWLX")
        self.assertEqual(lister.client[3], HEIGHT)
        top = lister.shot("page-top")
        page = lister.page(top)
        # The page is painted over the whole client area: its background
        # reaches the right and bottom edges.
        for x, y in ((page.width - 1, page.height // 2), (page.width // 2, page.height - 1), (page.width - 1, 1)):
            self.assertEqual(page.pixel(x, y), LIGHT_BACKGROUND, "pixel %d,%d" % (x, y))
        self.assertGreater(len(set(page.rows)), 50, "the page shows text")

        # No click first: the plug-in has the keyboard focus from the start.
        lister.key("Down")
        down = lister.page(lister.shot("page-down"))
        self.assert_scrolled(page, down, LINE_STEP, "Down scrolls one line step")
        lister.key("Next")
        paged = lister.page(lister.shot("page-pagedown"))
        self.assert_scrolled(down, paged, KEY_PAGE, "Page Down scrolls client height less a line")
        lister.key("Prior")
        self.assertEqual(lister.page(lister.shot("page-pageup")), down, "Page Up scrolls back")

        lister.key("End")
        end = lister.shot("page-end")
        self.assertNotEqual(lister.page(end), page)
        lister.key("Down")
        self.assertEqual(lister.shot("page-end-down"), end, "nothing moves past the end")
        lister.key("Home")
        self.assertEqual(lister.page(lister.shot("page-home")), page)

        # A click on the page keeps the focus there.
        lister.click(WIDTH // 2, HEIGHT // 2)
        lister.key("ctrl+End")  # Ctrl does not matter to End on the page
        self.assertEqual(lister.shot("page-click-end"), end)

    def test_scroll_bar_is_drawn_and_moves(self):
        lister = self.open(PAGE_FONT)
        top = lister.shot("bar-top")
        bar_width = lister.vertical_bar(top).width
        # The bar as the screen shows it: below the thumb, the track's colour
        # spans the bar from the page's right edge, and nothing wider.
        screen = lister.desktop.screen()
        left, right = track_run(screen, lister.client[0] + lister.client[2] + bar_width // 2,
                                lister.client[1] + HEIGHT * 3 // 4)
        self.assertNotEqual(screen.pixel(left, lister.client[1] + HEIGHT * 3 // 4), LIGHT_BACKGROUND)
        self.assertEqual((left - lister.client[0], right - left), (lister.client[2], bar_width),
                         "the scroll bar's track on the screen")
        self.assertGreaterEqual(right - left, 10, "a vertical scroll bar beside the page")
        first = thumb(lister, top)
        self.assertIsNotNone(first, "the scroll bar has a thumb")
        self.assertLessEqual(first[0], bar_width + 2, "the thumb starts at the top")

        lister.key("End")
        end = lister.shot("bar-end")
        last = thumb(lister, end)
        self.assertIsNotNone(last)
        self.assertGreaterEqual(last[1], HEIGHT - bar_width - 3, "the thumb ends at the bottom")
        lister.key("Home")
        self.assertEqual(thumb(lister, lister.shot("bar-home")), first)

        # A click on the track below the thumb pages down.
        lister.click(lister.client[2] + bar_width // 2, HEIGHT * 3 // 4)
        paged = lister.shot("bar-track-click")
        self.assert_scrolled(lister.page(top), lister.page(paged), HEIGHT - LINE_STEP,
                             "a track click pages by the page less a line")
        self.assertGreater(thumb(lister, paged)[0], first[0])

        # Dragging the thumb to the middle scrolls to about the middle.
        now = thumb(lister, paged)
        grip = (lister.client[2] + bar_width // 2, (now[0] + now[1]) // 2)
        lister.drag(grip, (grip[0], HEIGHT // 2))
        dragged = lister.shot("bar-drag")
        middle = thumb(lister, dragged)
        self.assertLess(abs((middle[0] + middle[1]) // 2 - HEIGHT // 2), bar_width, "the thumb follows the mouse")
        self.assertNotEqual(lister.page(dragged), lister.page(paged))

    def test_wheel_scrolls(self):
        lister = self.open(PAGE_FONT)
        top = lister.page(lister.shot("wheel-top"))
        lister.move(WIDTH // 2, HEIGHT // 2)
        lister.wheel(-1)
        down = lister.page(lister.shot("wheel-down"))
        self.assert_scrolled(top, down, WHEEL_STEP, "one notch scrolls 60 pixels")
        lister.wheel(-2)
        further = lister.page(lister.shot("wheel-down-more"))
        self.assert_scrolled(down, further, 2 * WHEEL_STEP, "two notches scroll 120 pixels")
        lister.wheel(3)
        self.assertEqual(lister.page(lister.shot("wheel-up")), top)

    def test_scrolled_screen_equals_a_page_painted_afresh(self):
        """The screen's pixels after scroll steps, where the system moved the
        window's contents and the page painted only the rows that came into
        view, equal those of the page painted whole at that position (the
        palette switched there and back paints it whole), in both palettes.
        A step paints what fits in its time and leaves the rest of the view
        to idle time: a screenshot waits until the screen is still (two grabs
        apart agree), which it is once the idle work is done. The keys that
        follow one another 30 ms apart, as a held key repeats, onto rows of
        the character map never drawn, reach the page while that work is
        under way."""
        steps = [("key", "Down"), ("key", "Down"), ("wheel", -1), ("key", "Next"), ("wheel", 1), ("key", "Up"),
                 ("wheel", -3), ("key", "Next"), ("key", "Next"), ("key", "Prior"), ("wheel", -2), ("key", "Down"),
                 ("key", "End"), ("key", ("Prior", "Prior", "Prior")), ("key", "Down"), ("key", ("Next", "Next"))]
        for path in (PAGE_FONT, CJK_FONT):
            lister = self.open(path)
            lister.move(WIDTH // 2, HEIGHT // 2)
            for dark in (False, True):
                if dark:
                    lister.key("Home", "i")  # the light run ended near the page's end
                previous = lister.page(lister.shot("afresh-start"))
                for number, (kind, value) in enumerate(steps):
                    if kind == "key":
                        lister.key(*(value if isinstance(value, tuple) else (value,)))
                    else:
                        lister.wheel(value)
                    shown = lister.shot("afresh-scrolled")
                    scrolled = lister.page(shown)
                    self.assertNotEqual(scrolled, previous, "step %d (%s %s) moves the page" % (number, kind, value))
                    previous = scrolled
                    if number % 4 == 3 or isinstance(value, tuple):
                        # The scroll bar, of which a step draws only what
                        # changed, equals the bar drawn whole (the host's F5).
                        lister.key("F5")
                        redrawn = lister.shot("afresh-bar")
                        self.assertEqual(lister.vertical_bar(shown).difference_box(lister.vertical_bar(redrawn)),
                                         None, "%s, after step %d: the scroll bar differs from the bar drawn whole"
                                         % (os.path.basename(path), number))
                        self.assertEqual(lister.page(redrawn), scrolled)
                        lister.key("i", "i")
                        fresh = lister.page(lister.shot("afresh-painted"))
                        self.assertEqual(scrolled.difference_box(fresh), None,
                                         "%s, %s palette, after step %d: the scrolled screen differs from the page "
                                         "painted afresh" % (os.path.basename(path), "dark" if dark else "light",
                                                             number))

    def test_keys_the_page_does_not_use_reach_the_lister(self):
        lister = self.open(PAGE_FONT)
        light = lister.shot("keys-light")
        lister.key("n", "3", "ctrl+i", "shift+p", "F2")
        lister.wait_fact("forwarded F2")
        forwarded = hostlib.facts(lister.lines(), "forwarded")
        # A real keyboard also sends the modifier keys' own presses, which
        # the page does not use either.
        self.assertEqual(forwarded, ["N", "3", "Ctrl+Ctrl", "Ctrl+I", "Shift+Shift", "Shift+P", "F2"])
        self.assertEqual(lister.shot("keys-after-forwarded"), light, "forwarded keys change nothing on the page")

        lister.key("i")
        dark = lister.page(lister.shot("keys-dark"))
        self.assertGreater(share_of(dark, DARK_BACKGROUND), 0.5, "I switches to the dark palette")
        self.assertEqual(share_of(dark, LIGHT_BACKGROUND), 0)
        self.assertEqual(hostlib.facts(lister.lines(), "forwarded"), forwarded, "I is the page's own key")

        # Escape reaches the host, which closes the Lister as the file manager does.
        self.assertEqual(lister.close(), 0)
        self.assertEqual(hostlib.facts(lister.lines(), "forwarded")[-1], "Escape")


MENU_ITEMS = ["Zoom in", "Zoom out", "Fit to window", "mode 0", "mode 1", "mode 2", "Next mode", "Inverse", "Grid",
              "Copy charset as image"]


def menu_window(before, after):
    """(window id, (x, y, w, h)) of the one sizeable top-level window in
    AFTER that BEFORE lacks (xwininfo lines), None if there is none."""
    for line in after:
        if line in before:
            continue
        match = re.search(r"(\d+)x(\d+)\+(-?\d+)\+(-?\d+)", line)
        if match and int(match.group(1)) > 40 and int(match.group(2)) > 40:
            w, h, x, y = (int(v) for v in match.groups())
            return line.split()[0], (x, y, w, h)
    return None


def dark(colour):
    return sum(colour) < 3 * 100


def menu_rows(menu):
    """Items of a popup menu image: for each band of rows with dark (text)
    pixels, (top, bottom, checked). The check mark lies left of the text."""
    ink = []
    for y in range(menu.height):
        xs = [x for x in range(menu.width) if dark(menu.pixel(x, y))]
        ink.append(xs)
    text_left = min((min(xs) for xs in ink if xs and min(xs) > menu.width // 10), default=menu.width)
    bands, start = [], None
    for y, xs in enumerate(ink + [[]]):
        has_text = any(x >= text_left for x in xs)
        if has_text and start is None:
            start = y
        elif not has_text and start is not None:
            # A gap of a row or two lies inside one entry's text ("+").
            if bands and start - bands[-1][1] <= 2:
                start = bands.pop()[0]
            bands.append((start, y))
            start = None
    items = []
    for top, bottom in bands:
        checked = any(x < text_left - 2 for y in range(max(top - 3, 0), min(bottom + 3, menu.height)) for x in ink[y])
        items.append((top, bottom, checked))
    return items


@hostlib.for_each_arch
class RetroWindowOnDesktop(DesktopCase):
    def open_charset(self):
        lister = self.open(CHARSET)
        self.assertEqual(lister.plugin_class(), RETRO_CLASS, "an Atari charset opens in the charset window")
        return lister

    def open_menu(self, lister, at):
        """Right click at AT; the menu's place on the screen and its pixels."""
        before = self.desktop.top_level_names()
        lister.click(*at, button=3)
        found = None
        for _ in range(40):
            found = menu_window(before, self.desktop.top_level_names())
            if found:
                break
            time.sleep(0.25)
        self.assertIsNotNone(found, "a right click opens a popup menu")
        window_id, rect = found
        previous = None
        for _ in range(40):
            current = self.desktop.window(window_id)
            if current == previous and menu_rows(current):
                break
            previous = current
            time.sleep(0.25)
        current.save(os.path.join(SHOTS, "%s-menu-%d.png" % (self.arch, len(os.listdir(SHOTS)))))
        return window_id, rect, current

    def test_context_menu_shows_check_marks_and_its_choice_changes_the_view(self):
        lister = self.open_charset()
        grid_on = lister.shot("retro-grid")
        menu_id, rect, menu = self.open_menu(lister, (WIDTH // 2, HEIGHT // 2))
        self.assertTrue(self.desktop.viewable(menu_id))
        items = menu_rows(menu)
        self.assertEqual(len(items), len(MENU_ITEMS), "one text band per entry: %r" % (items,))
        checked = [name for name, item in zip(MENU_ITEMS, items) if item[2]]
        # Defaults: fit to window, the first mode, grid on, inverse off.
        self.assertEqual(checked, ["Fit to window", "mode 0", "Grid"])

        top, bottom, _ = items[MENU_ITEMS.index("Grid")]
        self.desktop.xdotool("mousemove", rect[0] + rect[2] // 2, rect[1] + (top + bottom) // 2, "click", 1)
        grid_off = lister.shot("retro-grid-off")
        self.assertNotEqual(grid_off, grid_on, "choosing Grid redraws the charset without grid lines")
        self.assertFalse(self.desktop.viewable(menu_id), "the menu is gone")

        _, _, menu = self.open_menu(lister, (WIDTH // 2, HEIGHT // 2))
        checked = [name for name, item in zip(MENU_ITEMS, menu_rows(menu)) if item[2]]
        self.assertEqual(checked, ["Fit to window", "mode 0"])
        lister.key("Escape")  # closes the menu only

    def test_hover_frame_follows_the_mouse(self):
        lister = self.open_charset()
        plain = lister.page(lister.shot("hover-none"))
        self.assertEqual(share_of(plain, HOVER), 0)
        found = []
        # Points of a lattice over what the page shows (not its background),
        # from the top, until two some way apart lie on glyphs.
        background = plain.pixel(plain.width - 1, plain.height - 1)
        header = 40
        for y in range(header, plain.height, 12):
            for x in range(4, plain.width, 24):
                if plain.pixel(x, y) == background:
                    continue
                if found and abs(found[0][0][0] - x) + abs(found[0][0][1] - y) < 100:
                    continue
                lister.move(x, y)
                image = lister.page(lister.shot("hover"))
                box = hover_box(image)
                if box:
                    found.append(((x, y), box, image))
                if len(found) == 2:
                    break
            if len(found) == 2:
                break
        self.assertEqual(len(found), 2, "the mouse over a glyph frames it")
        for (x, y), (left, top, right, bottom), image in found:
            self.assertTrue(left <= x <= right and top <= y <= bottom, "the frame surrounds the mouse at %d,%d" % (x, y))
            self.assertNotEqual(image.rows[:40], plain.rows[:40], "the header describes the glyph")
        (first, _, _), (_, second_box, _) = found
        self.assertFalse(second_box[0] <= first[0] <= second_box[2] and second_box[1] <= first[1] <= second_box[3],
                         "the frame left the first glyph")


def hover_box(image):
    """(left, top, right, bottom) of the pixels in the hover colour, None if none."""
    box = None
    needle = bytes(HOVER)
    for y, row in enumerate(image.rows):
        at = row.find(needle)
        while at >= 0 and at % 3:
            at = row.find(needle, at + 1)
        if at < 0:
            continue
        end = row.rfind(needle)
        while end >= 0 and end % 3:
            end = row.rfind(needle, 0, end + 2)
        left, right = at // 3, end // 3
        box = (left, y, right, y) if box is None else (min(box[0], left), box[1], max(box[2], right), y)
    return box


def tearDownModule():
    desktop = Desktop._shared
    if desktop:
        desktop.stop()
