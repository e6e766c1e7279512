"""Writes the button images of quelvane's toolbars (30101 main, 30102 of the
2-D view, 30103 of the 3-D view): suite/Images/quelvane/<command>.png, 24 x 24
pixels.  The view directions and mouse modes get a small picture; the other
commands a short word.
Run: /usr/bin/python3 scripts/generate/quelvane-images/make_quelvane_toolbar_images.py"""
import math
import os

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "..", "suite", "Images", "quelvane")

WORDS = {
    40007: "Open", 40010: "Close", 40115: "Edit", 40107: "Prn", 40117: "2D", 40112: "3D", 40108: "Help",
    40113: "Exit", 40114: "a*", 40101: "b*", 40102: "c*", 40103: "uvw", 40105: "Obs", 40106: "Abs",
    40122: "Ctr", 40119: "Zoom",
}


def blank():
    img = Image.new("RGBA", (24, 24), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([0, 0, 23, 23], radius=4, fill=(24, 40, 90, 255))
    return img, d


def arrow(d, x1, y1, x2, y2, colour=(255, 230, 90)):
    d.line([x1, y1, x2, y2], fill=colour, width=2)
    a = math.atan2(y1 - y2, x1 - x2)
    for s in (0.5, -0.5):
        d.line([x2, y2, x2 + 5 * math.cos(a + s), y2 + 5 * math.sin(a + s)], fill=colour, width=2)


def layer(d, up):
    for y in (7, 12, 17):
        d.line([5, y, 19, y], fill=(120, 170, 255), width=1)
    arrow(d, 12, 19 if up else 5, 12, 5 if up else 19)


def circles(d):
    for r in (9, 6, 3):
        d.ellipse([12 - r, 12 - r, 12 + r, 12 + r], outline=(120, 220, 120))


def cell(d):
    d.polygon([(5, 17), (15, 17), (19, 7), (9, 7)], outline=(255, 90, 90))


def rotate(d, about_z):
    if about_z:
        d.arc([4, 4, 20, 20], 30, 330, fill=(255, 230, 90), width=2)
        d.ellipse([10, 10, 14, 14], fill=(255, 255, 255))
    else:
        d.arc([3, 7, 21, 17], 200, 520, fill=(255, 230, 90), width=2)
        d.line([12, 3, 12, 21], fill=(255, 255, 255))


def translate(d):
    arrow(d, 12, 12, 21, 12)
    arrow(d, 12, 12, 3, 12)
    arrow(d, 12, 12, 12, 3)
    arrow(d, 12, 12, 12, 21)


def word(d, text):
    font = ImageFont.load_default()
    w = d.textlength(text, font=font)
    d.text(((24 - w) / 2, 6), text, fill=(255, 255, 255, 255), font=font)


def main():
    os.makedirs(OUT, exist_ok=True)
    pictures = {40104: lambda d: layer(d, True), 40110: lambda d: layer(d, False), 40111: circles, 40109: cell,
                40118: lambda d: rotate(d, False), 40116: lambda d: rotate(d, True), 40120: translate}
    for cmd in sorted(list(pictures) + list(WORDS)):
        img, d = blank()
        if cmd in pictures:
            pictures[cmd](d)
        else:
            word(d, WORDS[cmd])
        img.save(os.path.join(OUT, f"{cmd}.png"), optimize=True)


main()
