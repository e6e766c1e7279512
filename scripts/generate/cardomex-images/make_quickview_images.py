"""Writes the five button images of the quick-view toolbar of cardomex-2006
(its bitmap 30105), one file a command: suite/Images/cardomex/
40127.png choose a directory, 40103.png previous file, 40131.png next file,
40126.png copy the file on show to the main window, 40114.png close the
window; 16 x 16 pixels on the grey of the dialogs.
Run: /usr/bin/python3 scripts/generate/cardomex-images/make_quickview_images.py"""
import os

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "..", "suite", "Images", "cardomex")

SIZE = 16
GREY = (212, 208, 200)
BLACK = (0, 0, 0)
FOLDER = (224, 176, 48)
BLUE = (0, 64, 176)
RED = (176, 0, 0)
WHITE = (255, 255, 255)


def directory(d):
    d.polygon([(1, 4), (6, 4), (7, 5), (14, 5), (14, 13), (1, 13)], fill=FOLDER, outline=BLACK)
    d.line([(1, 7), (14, 7)], fill=BLACK)


def previous(d):
    d.polygon([(11, 3), (11, 12), (4, 7.5)], fill=BLACK)


def following(d):
    d.polygon([(4, 3), (4, 12), (11, 7.5)], fill=BLACK)


def to_main(d):
    d.rectangle([1, 5, 14, 14], fill=WHITE, outline=BLACK)
    d.line([(2, 12), (5, 10), (7, 11), (9, 7), (11, 10), (13, 9)], fill=RED)
    d.polygon([(6, 0), (10, 0), (10, 2), (12, 2), (8, 6), (4, 2), (6, 2)], fill=BLUE)


def close(d):
    d.line([(3, 3), (12, 12)], fill=RED, width=2)
    d.line([(3, 12), (12, 3)], fill=RED, width=2)


def main():
    os.makedirs(OUT, exist_ok=True)
    for number, draw in ((40127, directory), (40103, previous), (40131, following), (40126, to_main),
                         (40114, close)):
        img = Image.new("RGB", (SIZE, SIZE), GREY)
        draw(ImageDraw.Draw(img))
        img.save(os.path.join(OUT, "%d.png" % number), optimize=True)


main()
