#!/usr/bin/python3
"""Makes the three glyph strips of the signature pixel font ("EVE" font) from a bitmap font.

    tools/make_sigfont.py [PCF_FILE] [OUTPUT_FOLDER]

Defaults: Debian's xfonts-base 6x13 (misc-fixed, public domain) and data/. Needs python3-pil.
Writes sigfont-digits.png (cells 6 x 11: 0-9, comma), sigfont-upper.png (10 x 13: A-Z) and
sigfont-lower.png (7 x 13: a-z, then ( ) - . / (TM) @ ' ; (unused) " : !) and sigfont.LICENSE.

The renderer draws each character with a fixed advance over a black 8 x 14 cell, and some glyphs a
pixel or two below the pen (digits 1, the five 2, the double quotation mark 1). So each glyph is cut
to its ink, squeezed (evenly, or to its inkiest columns when only one or two are left) when the ink is wider than its advance leaves room for, put at
the left of its cell, and lifted by the pixels it is drawn lower, so that all share one baseline.
"""
import gzip
import os
import sys

from PIL import Image, PcfFontFile

SOURCE = "/usr/share/fonts/X11/misc/6x13.pcf.gz"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

DIGIT_ADVANCE = {c: 6 for c in "0234567899"}
DIGIT_ADVANCE.update({"1": 4, ",": 2})
UPPER_ADVANCE = {c: 6 for c in "ABCDGHJKNOPRSTUVXYZ"}
UPPER_ADVANCE.update({"E": 5, "F": 5, "L": 5, "I": 2, "M": 8, "W": 8, "Q": 7})
LOWER_ADVANCE = {c: 5 for c in "abcdeghknopqsuyz"}
LOWER_ADVANCE.update({"f": 4, "i": 2, "l": 2, "j": 3, "r": 3, "t": 3, "m": 8, "v": 6, "w": 6, "x": 6})
SYMBOLS = ["(", ")", "-", ".", "/", "\u2122", "@", "'", ";", None, '"', ":", "!"]
SYMBOL_ADVANCE = {"(": 4, ")": 4, "-": 5, ".": 2, "/": 5, "\u2122": 6, "@": 8, "'": 2, ";": 3, '"': 4,
                  ":": 2, "!": 2}

# The source has no trade-mark sign in its first 256 codes: a small "TM" drawn here (5 x 3 ink).
TRADEMARK = ["#####", ".#.##", ".#.#.#"]


def glyph_rows(font, char):
    """The 13 rows of a 6 x 13 glyph as lists of 0/1."""
    if char == "\u2122":
        rows = [[0] * 6 for _ in range(13)]
        for r, line in enumerate(TRADEMARK):
            for c, mark in enumerate(line[:6]):
                rows[2 + r][c] = 1 if mark == "#" else 0
        return rows
    entry = font.glyph[ord(char)]
    image = entry[3].convert("L")
    width, height = image.size
    return [[1 if image.getpixel((x, y)) else 0 for x in range(width)] for y in range(height)]


def fit(rows, ink_room):
    """The rows cut to their ink columns and squeezed to at most `ink_room` columns."""
    columns = [x for x in range(len(rows[0])) if any(row[x] for row in rows)]
    if not columns:
        return [[] for _ in rows]
    left, right = columns[0], columns[-1]
    width = right - left + 1
    target = max(1, min(width, ink_room))
    if target > 2:
        picks = [left + (2 * j + 1) * width // (2 * target) for j in range(target)]
    else:
        # One or two columns left: the ones with the most ink, so that stems survive.
        span = list(range(left, right + 1))
        ink = {x: sum(row[x] for row in rows) for x in span}
        picks = sorted(sorted(span, key=lambda x: (-ink[x], x))[:target])
    return [[row[x] for x in picks] for row in rows]


def strip(font, chars, cell_w, cell_h, advance, lift):
    image = Image.new("RGB", (cell_w * len(chars), cell_h), (0, 0, 0))
    for index, char in enumerate(chars):
        if char is None:
            continue
        rows = fit(glyph_rows(font, char), min(advance[char] - 1, cell_w))
        first = lift(char)
        for y in range(cell_h):
            source_y = y + first
            if source_y < 0 or source_y >= len(rows):
                continue
            for x, on in enumerate(rows[source_y]):
                if on:
                    image.putpixel((index * cell_w + x, y), (255, 255, 255))
    return image


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else SOURCE
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "data")
    opener = gzip.open if source.endswith(".gz") else open
    with opener(source, "rb") as handle:
        font = PcfFontFile.PcfFontFile(handle)
    digits = [str(d) for d in range(10)] + [","]
    # Digits are drawn one pixel below the pen ("5" two); the comma is lifted one more to keep its tail.
    strip(font, digits, 6, 11, DIGIT_ADVANCE,
          lambda c: 2 if c in "5," else 1).save(os.path.join(out, "sigfont-digits.png"))
    strip(font, [chr(c) for c in range(ord("A"), ord("Z") + 1)], 10, 13, UPPER_ADVANCE,
          lambda c: 0).save(os.path.join(out, "sigfont-upper.png"))
    lower = [chr(c) for c in range(ord("a"), ord("z") + 1)] + SYMBOLS
    advances = dict(LOWER_ADVANCE)
    advances.update(SYMBOL_ADVANCE)
    strip(font, lower, 7, 13, advances, lambda c: 1 if c == '"' else 0).save(os.path.join(out, "sigfont-lower.png"))
    with open(os.path.join(out, "sigfont.LICENSE"), "w", encoding="utf-8") as licence:
        licence.write(
            "sigfont-digits.png, sigfont-upper.png, sigfont-lower.png\n\n"
            "Made by tools/make_sigfont.py from the X11 misc-fixed bitmap font 6x13\n"
            "(" + os.path.basename(source) + ", Debian package xfonts-base, upstream font-misc-misc).\n"
            "Its licence: \"Public domain font.  Share and enjoy.\"\n"
            "The trade-mark glyph is drawn by the tool. The strips are in the public domain likewise.\n")


if __name__ == "__main__":
    main()
