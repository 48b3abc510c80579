"""What a screenshot of the shell's window shows, told from its pixels: the
start-up page's warning, its splash logo, its loading bar, the native loading
overlay, the error page's button, the game. Counting colours cannot tell a
page from a window that holds only the stand-in's address label or the
start-up failure notice; these look for the shapes each page is made of.

Each recogniser takes an Image and returns what it found (a dict, for the
report) or None. Images come from the window probe's BMP screenshots or from
PNG files (the fixtures of page_recognisers_test.py)."""

import struct
import zlib
from pathlib import Path

BACKGROUND = (16, 16, 20)      # #101014, the pages' and the overlay's fill
BAR_TRACK = (42, 42, 48)       # #2a2a30, the loading bar's empty part, fully shown
ICON_SIZE = 96                 # the overlay's and the loading screen's icon

# Pixel classes.
OTHER, DARK, GOLD, LIGHT, TRACK, FRAME, DIM_GOLD = range(7)


def close_to(rgb, expected, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, expected))


def is_gold(rgb):
    """The theme colour #d4af37 and the brighter part of its anti-aliasing."""
    r, g, b = rgb
    return r > 150 and g > 110 and b < 120 and r > b + 60


def is_track(rgb):
    """The loading bar's empty part, #2a2a30, or the same faded in a third of
    the way or more over the background (the page cross-fades its screens):
    a neutral grey a little bluer than red, brighter than the background."""
    r, g, b = rgb
    return max(rgb) - min(rgb) <= 8 and b >= r and 26 <= max(rgb) <= 56


def is_light(rgb):
    """Light grey text (#c0c0c0, #e0e0e0 and their brighter edges)."""
    return min(rgb) >= 110 and max(rgb) - min(rgb) <= 24


def is_frame(rgb):
    """The game's 1-pixel canvas frame, #d4af37 at 35 % over the background
    (85, 72, 32), as the screencast's compression leaves a line that thin:
    a little greyer and brighter in blue."""
    r, g, b = rgb
    return 60 <= r <= 115 and 55 <= g <= 100 and b <= 75 and r - b >= 15 and abs(r - g) <= 25


def classify(rgb):
    if is_gold(rgb):
        return GOLD
    if is_light(rgb):
        return LIGHT
    if is_track(rgb):
        return TRACK
    if is_frame(rgb):
        return FRAME
    r, g, b = rgb
    if r >= 60 and r - b >= 30 and r >= g:
        return DIM_GOLD  # the theme colour faded or blended into the background
    if max(rgb) < 40:
        return DARK
    return OTHER


class Image:
    """RGB pixels, top row first; each row's pixel classes are worked out
    the first time a recogniser looks at that row."""

    def __init__(self, width, height, rows):
        self.width, self.height = width, height
        self.rows = rows  # bytes of width * 3 each
        self._classes = _RowClasses(self)

    def pixel(self, x, y):
        i = x * 3
        row = self.rows[y]
        return row[i], row[i + 1], row[i + 2]

    def classes(self):
        """classes()[y]: the row's pixel classes, one byte each."""
        return self._classes


class _RowClasses:
    _known = {}  # colour -> class, shared: screenshots repeat their colours

    def __init__(self, image):
        self.image = image
        self.done = [None] * image.height

    def __len__(self):
        return len(self.done)

    def __getitem__(self, y):
        found = self.done[y]
        if found is None:
            row, known = self.image.rows[y], self._known
            out = bytearray(self.image.width)
            for x in range(self.image.width):
                rgb = row[3 * x:3 * x + 3]
                kind = known.get(rgb)
                if kind is None:
                    kind = known[rgb] = classify(tuple(rgb))
                out[x] = kind
            found = self.done[y] = bytes(out)
        return found


def load_bmp(path):
    """A 24-bit BMP as the window probe writes it."""
    data = Path(path).read_bytes()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(abs(height)):
        stored = abs(height) - 1 - y if height > 0 else y
        bgr = data[offset + stored * stride: offset + stored * stride + width * 3]
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = bgr[2::3], bgr[1::3], bgr[0::3]
        rows.append(bytes(rgb))
    return Image(width, abs(height), rows)


def save_png(image, path):
    """8-bit RGB, no filter: small enough for screenshots of flat pages."""
    raw = b"".join(b"\0" + row for row in image.rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    header = struct.pack(">IIBBBBB", image.width, image.height, 8, 2, 0, 0, 0)
    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                           chunk(b"IEND", b""))


def load_png(path):
    """A PNG as save_png writes it: 8-bit RGB, rows unfiltered."""
    data = Path(path).read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8: at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 2, 0):
        raise ValueError(f"{path}: only 8-bit RGB without interlacing, as save_png writes")
    stride = width * 3 + 1
    raw = zlib.decompress(idat)
    if any(raw[y * stride] != 0 for y in range(height)):
        raise ValueError(f"{path}: filtered rows; save_png writes none")
    return Image(width, height, [raw[y * stride + 1: (y + 1) * stride] for y in range(height)])


def load(path):
    return load_png(path) if str(path).lower().endswith(".png") else load_bmp(path)


# Shapes ---------------------------------------------------------------------

def count_in(image, kind, left=0, top=0, right=None, bottom=None):
    right = image.width if right is None else min(right, image.width)
    bottom = image.height if bottom is None else min(bottom, image.height)
    classes = image.classes()
    return sum(classes[y][max(0, left):right].count(kind) for y in range(max(0, top), bottom))


def bounding_box(image, kind, left=0, top=0, right=None, bottom=None):
    """(left, top, right, bottom) of the pixels of one class, or None."""
    right = image.width if right is None else min(right, image.width)
    bottom = image.height if bottom is None else min(bottom, image.height)
    classes = image.classes()
    box = None
    for y in range(max(0, top), bottom):
        row = classes[y]
        first = row.find(bytes([kind]), max(0, left), right)
        if first < 0:
            continue
        last = row.rfind(bytes([kind]), max(0, left), right)
        box = (first, y, last + 1, y + 1) if box is None else \
            (min(box[0], first), box[1], max(box[2], last + 1), y + 1)
    return box


def longest_run(row, kinds, left=0, right=None, gap=0):
    """(start, end) of the longest run of pixels whose class is in kinds,
    bridging up to gap other pixels in a row (the letters on a button)."""
    right = len(row) if right is None else right
    best, start, last = (0, 0), None, None
    for x in range(left, right + 1):
        inside = x < right and row[x] in kinds
        if inside:
            if start is None or x - last - 1 > gap:
                start = x
            last = x
            if last + 1 - start > best[1] - best[0]:
                best = (start, last + 1)
    return best


def bands(rows):
    """Runs of consecutive row numbers, as (first, last + 1)."""
    found = []
    for y in rows:
        if found and y == found[-1][1]:
            found[-1] = (found[-1][0], y + 1)
        else:
            found.append((y, y + 1))
    return found


def centred(image, left, right, slack):
    return abs((left + right) / 2 - image.width / 2) <= slack


# Recognisers ----------------------------------------------------------------

def warning_text(image):
    """The start-up page's warning: a centred block of light grey text, a
    title and a paragraph of several lines, and nothing in the theme
    colour."""
    classes = image.classes()
    rows = [y for y in range(image.height) if classes[y].count(LIGHT) >= 3]
    lines = [b for b in bands(rows) if 6 <= b[1] - b[0] <= 40]
    if len(lines) < 5:
        return None
    box = bounding_box(image, LIGHT, top=lines[0][0], bottom=lines[-1][1])
    if box is None or box[2] - box[0] < 400 or not centred(image, box[0], box[2], image.width * 0.1):
        return None
    if count_in(image, GOLD) > 50:
        return None
    return {"lines": len(lines), "block": box}


def splash_logo(image):
    """The studio's logo in the middle of the start-up page: a wide gold
    mark whose left part (the diamond) is as tall as the whole logo."""
    box = bounding_box(image, GOLD)
    if box is None:
        return None
    left, top, right, bottom = box
    width, height = right - left, bottom - top
    if not (200 <= width <= 420 and 50 <= height <= 160):
        return None
    if not centred(image, left, right, 40) or abs((top + bottom) / 2 - image.height / 2) > 80:
        return None
    if count_in(image, GOLD) < 1500:
        return None
    # A column of the diamond spans most of the logo's height; letters of a
    # line of text never do.
    classes = image.classes()
    tallest = 0
    for x in range(left, left + width // 4):
        column = [y for y in range(top, bottom) if classes[y][x] == GOLD]
        if column:
            tallest = max(tallest, column[-1] - column[0] + 1)
    if tallest < height * 0.7:
        return None
    return {"logo": box}


def loading_bar(image):
    """The start-up page's loading screen: the 220 x 6 pixel bar (its track
    and its gold fill) centred under the icon, fully shown or cross-fading in
    over the splash ("opacity" tells how far)."""
    classes = image.classes()
    rows = []
    # The page centres its screen: the bar lies in the middle of the window.
    for y in range(image.height * 3 // 10, image.height * 8 // 10):
        # Bridging the few blended pixels where the fill meets the track.
        start, end = longest_run(classes[y], (TRACK, GOLD, DIM_GOLD), gap=12)
        if 190 <= end - start <= 240 and centred(image, start, end, 20) and \
                classes[y][start:end].count(TRACK) >= (end - start) // 3:
            rows.append((y, start, end))
    for first, last in bands([y for y, _, _ in rows]):
        if not 3 <= last - first <= 10:
            continue
        start, end = next((s, e) for y, s, e in rows if y == first)
        middle = (first + last) // 2
        track = [max(image.pixel(x, middle)) for x in range(start, end) if classes[middle][x] == TRACK]
        opacity = min(1.0, (sum(track) / len(track) - BACKGROUND[2]) / (max(BAR_TRACK) - BACKGROUND[2]))
        # The icon sits above the bar, in the middle.
        box = (image.width // 2 - ICON_SIZE // 2 - 4, first - ICON_SIZE - 60, image.width // 2 + ICON_SIZE // 2 + 4,
               first - 4)
        icon = count_in(image, GOLD, *box) + count_in(image, DIM_GOLD, *box)
        if icon >= 400:
            return {"bar": (start, first, end, last), "opacity": round(opacity, 2),
                    "filled": round(classes[middle][start:end].count(GOLD) / (end - start), 2),
                    "icon_pixels": icon}
    return None


def overlay_icon(image):
    """The shell's native overlay: the icon, 96 x 96, in the middle of the
    background and nothing else anywhere."""
    left, top = (image.width - ICON_SIZE) // 2, (image.height - ICON_SIZE) // 2
    gold = count_in(image, GOLD, left, top, left + ICON_SIZE, top + ICON_SIZE)
    if gold < ICON_SIZE * ICON_SIZE // 10:
        return None
    margin = 4
    for y in range(0, image.height, 3):
        for x in range(0, image.width, 3):
            inside = left - margin <= x < left + ICON_SIZE + margin and top - margin <= y < top + ICON_SIZE + margin
            if not inside and not close_to(image.pixel(x, y), BACKGROUND, 3):
                return None
    return {"icon_gold_pixels": gold}


def error_button(image):
    """The error page's "Try again" button: a filled gold rectangle with its
    dark label inside, centred, under a gold title."""
    classes = image.classes()
    rows = []
    for y in range(image.height):
        start, end = longest_run(classes[y], (GOLD,), gap=24)
        if end - start >= 60:
            rows.append((y, start, end))
    for first, last in bands([y for y, _, _ in rows]):
        spans = [(s, e) for y, s, e in rows if first <= y < last]
        left, right = min(s for s, _ in spans), max(e for _, e in spans)
        if not (25 <= last - first <= 60 and 70 <= right - left <= 300 and centred(image, left, right, 30)):
            continue
        # Filled: most of the rectangle is gold, unlike a line of gold letters.
        if count_in(image, GOLD, left, first, right, last) < 0.6 * (right - left) * (last - first):
            continue
        label = count_in(image, DARK, left, first, right, last)
        title = [y for y in range(max(0, first - 120), first - 8) if 0 < classes[y].count(GOLD)]
        if label >= 30 and title:
            return {"button": (left, first, right, last), "centre": ((left + right) // 2, (first + last) // 2),
                    "label_pixels": label}
    return None


def game_board(image):
    """The game's page: its canvas framed by a thin line of the theme colour
    over most of the window, with gold inside it (the tray, the title of a
    round, the score)."""
    classes = image.classes()
    across = [y for y in range(image.height) if classes[y].count(FRAME) >= image.width // 2]
    if len(across) < 2 or across[-1] - across[0] < image.height * 0.4:
        return None
    top, bottom = across[0], across[-1]
    down = [x for x in range(image.width)
            if sum(1 for y in range(top, bottom + 1) if classes[y][x] == FRAME) >= (bottom - top) * 0.8]
    if len(down) < 2 or down[-1] - down[0] < image.width * 0.4:
        return None
    left, right = down[0], down[-1]
    gold = count_in(image, GOLD, left + 2, top + 2, right - 1, bottom - 1)
    if gold < 300:
        return None
    return {"canvas": (left, top, right + 1, bottom + 1), "gold_pixels": gold}


RECOGNISERS = {
    "warning": warning_text,
    "splash": splash_logo,
    "loading": loading_bar,
    "overlay": overlay_icon,
    "error": error_button,
    "game": game_board,
}


def what_shows(image):
    """The names of every recogniser that finds its page in the image."""
    return [name for name, recognise in RECOGNISERS.items() if recognise(image)]
