"""Writes the five button images of the player of cardomex-2006 (bitmaps
2002 to 2006 of its "Playing control" dialog): suite/Images/cardomex/
2002.png play, 2003.png back to the first profile, 2004.png stop,
2005.png close and 2006.png one step; 24 x 24 pixels, black symbols on the
grey of the dialogs.
Run: /usr/bin/python3 scripts/generate/cardomex-images/make_player_images.py"""
import os

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "..", "suite", "Images", "cardomex")

SIZE = 24
GREY = (212, 208, 200)
BLACK = (0, 0, 0)
RED = (176, 0, 0)


def play(d):
    d.polygon([(7, 5), (7, 18), (18, 11.5)], fill=BLACK)


def first(d):
    d.rectangle([5, 5, 7, 18], fill=BLACK)
    d.polygon([(18, 5), (18, 18), (8, 11.5)], fill=BLACK)


def stop(d):
    d.rectangle([6, 6, 17, 17], fill=BLACK)


def close(d):
    d.line([(6, 6), (17, 17)], fill=RED, width=3)
    d.line([(6, 17), (17, 6)], fill=RED, width=3)


def step(d):
    d.polygon([(5, 5), (5, 18), (15, 11.5)], fill=BLACK)
    d.rectangle([16, 5, 18, 18], fill=BLACK)


def main():
    os.makedirs(OUT, exist_ok=True)
    for number, draw in ((2002, play), (2003, first), (2004, stop), (2005, close), (2006, step)):
        img = Image.new("RGB", (SIZE, SIZE), GREY)
        draw(ImageDraw.Draw(img))
        img.save(os.path.join(OUT, "%d.png" % number), optimize=True)


main()
