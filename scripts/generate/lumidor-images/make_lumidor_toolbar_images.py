"""Writes the button images of lumidor's toolbars (30102 files, 30101 the
look of the scene): suite/Images/lumidor/<command>.png, 24 x 24 pixels.  The
cell, axes, atoms, bonds and moments get a small picture, struck through for
their Hide commands; the file commands a short word.
Run: /usr/bin/python3 scripts/generate/lumidor-images/make_lumidor_toolbar_images.py"""
import os

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "..", "suite", "Images", "lumidor")

WORDS = {40115: "New", 40117: "Open", 40118: "Rld", 40119: "Save", 40120: "As..", 40121: "Edit"}


def blank():
    img = Image.new("RGBA", (24, 24), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([0, 0, 23, 23], radius=4, fill=(24, 40, 90, 255))
    return img, d


def word(d, text):
    font = ImageFont.load_default()
    w = d.textlength(text, font=font)
    d.text(((24 - w) / 2, 6), text, fill=(255, 255, 255, 255), font=font)


def cell(d, colour=(220, 220, 220), at=(0, 0), size=12):
    x, y = 5 + at[0], 8 + at[1]
    s = size
    d.rectangle([x, y, x + s, y + s], outline=colour)
    d.line([x, y, x + 4, y - 4, x + s + 4, y - 4, x + s, y], fill=colour)
    d.line([x + s + 4, y - 4, x + s + 4, y + s - 4, x + s, y + s], fill=colour)


def axes(d):
    d.line([5, 19, 19, 19], fill=(255, 80, 80), width=2)
    d.line([5, 19, 5, 5], fill=(80, 230, 80), width=2)
    d.line([5, 19, 14, 10], fill=(110, 150, 255), width=2)


def atoms(d, hydrogen=False):
    if hydrogen:
        d.ellipse([6, 6, 18, 18], fill=(240, 240, 240))
        d.text((9, 6), "H", fill=(24, 40, 90), font=ImageFont.load_default())
    else:
        d.ellipse([3, 8, 13, 18], fill=(230, 90, 60))
        d.ellipse([11, 4, 21, 14], fill=(90, 160, 240))


def bonds(d):
    d.line([6, 18, 18, 6], fill=(200, 200, 200), width=3)
    d.ellipse([2, 14, 10, 22], fill=(230, 90, 60))
    d.ellipse([14, 2, 22, 10], fill=(90, 160, 240))


def moments(d):
    d.line([12, 20, 12, 6], fill=(255, 230, 90), width=2)
    d.polygon([(7, 8), (17, 8), (12, 2)], fill=(255, 230, 90))
    d.ellipse([9, 17, 15, 23], fill=(230, 90, 60))


def background(d):
    d.rectangle([4, 4, 20, 20], fill=(230, 230, 230))
    d.rectangle([8, 8, 16, 16], fill=(24, 40, 90))


def struck(d):
    d.line([3, 21, 21, 3], fill=(255, 60, 60), width=2)


def main():
    os.makedirs(OUT, exist_ok=True)
    pictures = {
        40101: lambda d: cell(d, (255, 200, 80)),
        40102: lambda d: (cell(d, at=(-2, 3), size=8), cell(d, at=(6, 3), size=8)),
        40103: lambda d: (cell(d), struck(d)),
        40104: cell,
        40105: axes,
        40107: lambda d: (axes(d), struck(d)),
        40106: lambda d: (atoms(d), struck(d)),
        40110: atoms,
        40111: lambda d: (atoms(d, True), struck(d)),
        40116: lambda d: atoms(d, True),
        40109: lambda d: (bonds(d), struck(d)),
        40112: bonds,
        40113: moments,
        40114: lambda d: (moments(d), struck(d)),
        40108: background,
    }
    for cmd in sorted(list(pictures) + list(WORDS)):
        img, d = blank()
        if cmd in pictures:
            pictures[cmd](d)
        else:
            word(d, WORDS[cmd])
        img.save(os.path.join(OUT, f"{cmd}.png"), optimize=True)


main()
