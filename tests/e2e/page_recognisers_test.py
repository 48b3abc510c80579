"""The page recognisers the journeys rely on, on real screenshots of the
shell's window (fixtures/, taken from the journey on Chromium and from the
scripted engine): each page is told by its own recogniser and by no other,
and a window with only the stand-in's address label or the start-up failure
notice is told as none of them."""

import struct
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import page_recognisers as pages  # noqa: E402

FIXTURES = Path(__file__).resolve().parent / "fixtures"

# fixture: the one page it shows, or None.
CASES = {
    "warning": "warning",
    "splash": "splash",
    "loading_bar": "loading",
    # The fill's edge blurred by the screencast's compression.
    "loading_bar_filling": "loading",
    "overlay": "overlay",
    "error_page": "error",
    "game": "game",
    "address_label_only": None,
    "startup_failure_notice": None,
    # The page cross-fades its screens: the bar, half shown, is the bar.
    "splash_fading_into_loading": "loading",
}

_images = {}


def fixture(name):
    if name not in _images:
        _images[name] = pages.load(FIXTURES / f"{name}.png")
    return _images[name]


def flat(width, height, rgb):
    return pages.Image(width, height, [bytes(rgb) * width for _ in range(height)])


class EachPageIsToldByItsOwnRecogniserOnly(unittest.TestCase):
    def test_fixtures(self):
        for name, page in CASES.items():
            with self.subTest(fixture=name):
                self.assertEqual(pages.what_shows(fixture(name)), [page] if page else [])


class WhatTheRecognisersFind(unittest.TestCase):
    def test_the_error_pages_button_is_where_a_click_lands_on_it(self):
        found = pages.error_button(fixture("error_page"))
        left, top, right, bottom = found["button"]
        x, y = found["centre"]
        self.assertTrue(left < x < right and top < y < bottom, found)
        # "Try again", 14 px text with 10 px above and below it.
        self.assertTrue(80 <= right - left <= 200 and 25 <= bottom - top <= 50, found)

    def test_the_loading_bar_is_the_pages_220_pixel_bar_and_tells_how_far_it_has_faded_in(self):
        found = pages.loading_bar(fixture("loading_bar"))
        left, top, right, bottom = found["bar"]
        self.assertTrue(200 <= right - left <= 225 and 4 <= bottom - top <= 8, found)
        self.assertLess(found["filled"], 0.5, "shot as the bar began to fill")
        self.assertGreater(found["opacity"], 0.9)
        self.assertLess(pages.loading_bar(fixture("splash_fading_into_loading"))["opacity"], 0.6)

    def test_the_games_board_is_the_framed_canvas(self):
        image = fixture("game")
        left, top, right, bottom = pages.game_board(image)["canvas"]
        self.assertGreater((right - left) * (bottom - top), image.width * image.height * 0.5)

    def test_an_empty_window_shows_no_page(self):
        for colour in (pages.BACKGROUND, (255, 255, 255), (212, 175, 55)):
            with self.subTest(colour=colour):
                self.assertEqual(pages.what_shows(flat(320, 200, colour)), [])

    def test_the_overlay_with_anything_else_on_screen_is_not_the_overlay(self):
        overlay = fixture("overlay")
        rows = list(overlay.rows)
        # One line of light text under the icon, as a page would have.
        y = overlay.height // 2 + 80
        for dy in range(8):
            row = bytearray(rows[y + dy])
            row[3 * 400:3 * 600] = bytes((200, 200, 200)) * 200
            rows[y + dy] = bytes(row)
        self.assertIsNone(pages.overlay_icon(pages.Image(overlay.width, overlay.height, rows)))
        self.assertIsNotNone(pages.overlay_icon(overlay))


class ImageFiles(unittest.TestCase):
    def test_a_bottom_up_bmp_as_the_probe_writes_it(self):
        # 2 x 2: bottom row stored first, blue-green-red, rows padded to 4 bytes.
        pixels = bytes((255, 0, 0, 0, 255, 0, 0, 0)) + bytes((0, 0, 255, 10, 20, 30, 0, 0))
        header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54) + \
            struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, len(pixels), 0, 0, 0, 0)
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "shot.bmp"
            path.write_bytes(header + pixels)
            image = pages.load(path)
        self.assertEqual((image.width, image.height), (2, 2))
        self.assertEqual([image.pixel(x, y) for y in range(2) for x in range(2)],
                         [(255, 0, 0), (30, 20, 10), (0, 0, 255), (0, 255, 0)])

    def test_png_round_trip(self):
        image = pages.Image(3, 2, [bytes(range(9)), bytes(range(100, 109))])
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "shot.png"
            pages.save_png(image, path)
            again = pages.load(path)
        self.assertEqual((again.width, again.height, again.rows), (3, 2, image.rows))


if __name__ == "__main__":
    unittest.main(verbosity=2)
