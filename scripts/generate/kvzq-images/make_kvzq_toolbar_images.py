"""Writes the button images of kvzq's button bar 30101:
suite/Images/kvzq/<command>.png, 32 x 32 pixels, a short word on a tile
coloured by the group of the button (files, preparation, refinement and
plots, structure tools, outside and user programs, the web).
Run: /usr/bin/python3 scripts/generate/kvzq-images/make_kvzq_toolbar_images.py"""
import os

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "..", "suite", "Images", "kvzq")

GROUPS = [
    ((60, 90, 140), {40005: "Find", 40003: "Edit"}),
    ((40, 110, 80), {40006: "Sulv", 40007: "Sorv", 40102: "Marb", 40109: "Treo", 40118: "Qorv"}),
    ((140, 50, 40), {40103: "Ovr", 40119: "Ovr2", 40104: "Run", 40053: "Strf", 40120: "Qstr", 40108: "Cdmx",
                     40111: "C06", 40107: "Lum"}),
    ((110, 70, 140), {40105: "Tand", 40101: "BVS", 40110: "Kir", 40113: "Calc", 40133: "Harv"}),
    ((150, 110, 30), {40116: "VES", 40117: "U1", 40112: "U2", 40114: "U3"}),
    ((30, 100, 130), {40013: "Web"}),
]


def tile(colour, text):
    img = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([1, 1, 30, 30], radius=5, fill=colour + (255,), outline=(255, 255, 255, 180))
    font = ImageFont.load_default()
    w = d.textlength(text, font=font)
    d.text(((32 - w) / 2, 10), text, fill=(255, 255, 255, 255), font=font)
    return img


def main():
    os.makedirs(OUT, exist_ok=True)
    for colour, words in GROUPS:
        for cmd, text in words.items():
            tile(colour, text).save(os.path.join(OUT, f"{cmd}.png"), optimize=True)


main()
