"""Writes the program icon of cardomex-2006 (icon 2001 of its About dialogs):
suite/Images/cardomex/2001.png, 32 x 32 pixels, opaque: three diffraction
peaks of a blue profile over a black baseline on the green of the main
window, with tick marks of the reflections under them.
Run: /usr/bin/python3 scripts/generate/cardomex-images/make_cardomex_icon.py"""
import math
import os

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "..", "suite", "Images", "cardomex")

SIZE = 32
GREEN = (130, 200, 130)  # the main window's background
BLUE = (0, 0, 255)       # its foreground: the profile
BLACK = (0, 0, 0)
TICKS = (160, 50, 192)   # the 3-D model's colour
PEAKS = [(8.0, 1.2, 14.0), (16.0, 1.0, 21.0), (24.5, 1.4, 9.0)]  # centre, width, height (pixels)
BASE = 24


def profile(x):
    return BASE - sum(h * math.exp(-0.5 * ((x - c) / w) ** 2) for c, w, h in PEAKS)


def main():
    img = Image.new("RGB", (SIZE, SIZE), GREEN)
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, SIZE - 1, SIZE - 1], outline=BLACK)
    d.line([(2, BASE + 1), (SIZE - 3, BASE + 1)], fill=BLACK)
    points = [(x / 4, profile(x / 4)) for x in range(8, 4 * (SIZE - 2) + 1)]
    d.line(points, fill=BLUE, width=1)
    for c, _, _ in PEAKS:
        d.line([(round(c), BASE + 3), (round(c), BASE + 5)], fill=TICKS)
    os.makedirs(OUT, exist_ok=True)
    img.save(os.path.join(OUT, "2001.png"), optimize=True)


main()
