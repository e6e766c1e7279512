"""Writes the button images of tandimor's toolbars (30101 of the main window,
30102 and 30103 of the graphics window):
suite/Images/tandimor/<command>.png, 24 x 24 pixels.  The view modes get a
small picture of their view; the other commands a short word.
Run: /usr/bin/python3 scripts/generate/tandimor-images/make_tandimor_toolbar_images.py"""
import os

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "..", "suite", "Images", "tandimor")

WORDS = {
    40034: "XYZ", 40036: "+1", 40037: "-1", 40048: "Sum", 40004: "Run", 40030: "Ptr", 40032: "At",
    40040: "Prn", 40041: "SVG", 40042: "PS", 40043: "Asc", 40044: "Rst", 40033: "Exit", 40035: "Lim",
    40038: "Pln", 40047: "Lev", 40006: "Per", 40049: "Leg", 40002: "Bg", 40003: "Fg",
    40025: "New", 40026: "Open", 40027: "Save", 40005: "Run", 40008: "Out", 40022: "Plot", 40029: "Help",
    40024: "Quit",
}


def blank():
    img = Image.new("RGBA", (24, 24), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([0, 0, 23, 23], radius=4, fill=(32, 56, 110, 255))
    return img, d


def contour(d, filled):
    colours = [(70, 120, 230), (90, 200, 230), (250, 170, 40), (250, 240, 120)]
    for k, r in enumerate((10, 7, 4, 2)):
        box = [12 - r, 12 - r * 0.75, 12 + r, 12 + r * 0.75]
        if filled:
            d.ellipse(box, fill=colours[k])
        else:
            d.ellipse(box, outline=colours[k])


def contour_3d(d):
    for k, r in enumerate((10, 7, 4)):
        y = 17 - 4 * k
        d.ellipse([12 - r, y - r * 0.35, 12 + r, y + r * 0.35], outline=(90 + 50 * k, 200, 230))


def isosurface(d):
    import math
    pts = [(12 + 8 * math.cos(math.pi / 3 * i), 12 + 8 * math.sin(math.pi / 3 * i)) for i in range(6)]
    d.polygon(pts, outline=(150, 190, 255))
    for p in pts:
        d.ellipse([p[0] - 2, p[1] - 2, p[0] + 2, p[1] + 2], fill=(120, 160, 240))


def word(d, text):
    font = ImageFont.load_default()
    w = d.textlength(text, font=font)
    d.text(((24 - w) / 2, 6), text, fill=(255, 255, 255, 255), font=font)


def main():
    os.makedirs(OUT, exist_ok=True)
    pictures = {40072: lambda d: contour(d, False), 40074: lambda d: contour(d, True), 40075: contour_3d,
                40076: isosurface}
    for cmd in sorted(list(pictures) + list(WORDS)):
        img, d = blank()
        if cmd in pictures:
            pictures[cmd](d)
        else:
            word(d, WORDS[cmd])
        img.save(os.path.join(OUT, f"{cmd}.png"), optimize=True)


main()
