"""The window program's pictures against the committed ones.

tandimor starts offscreen on the title screen, opens the zn2dobdc control
file from the menu (the engine runs), and photographs the hexagonal x-y
section as contour lines, as filled contours and as the 3-D contour view,
the a-c plane through three points, the atoms on the section and the
isosurface.
Each picture matches the committed one with the kit's tolerance (channels
within 8 on 99.5 % of the pixels); the status bar, which carries the date,
is left out.  The filled view must show its bands: many colours.
Arguments: the engine, the example directory, the directory of the committed
pictures.  TELK_KEEP_PICTURES names a folder that receives the new pictures.
"""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

Image, ImageChops = ref.require("PIL.Image", "PIL.ImageChops")

NAMES = ["title", "zn2dobdc-mode1", "zn2dobdc-mode2", "zn2dobdc-mode3", "zn2dobdc-plane", "zn2dobdc-atoms",
         "zn2dobdc-mode4"]
STATUS_BAR = 30  # pixels at the bottom

engine, example, committed = ref.args()[:3]
with tempfile.TemporaryDirectory() as work:
    shutil.copy(os.path.join(example, "zn2dobdc_map.inp"), work)
    for f in os.listdir(example):
        if f.endswith(".fou"):
            shutil.copy(os.path.join(example, f), work)
    steps = [f"snapshot 0 {work}/title.png", "menu 40026", f"selector {work}/zn2dobdc_map.inp", "menu 40005",
             f"snapshot 0 {work}/zn2dobdc-mode1.png", "menu 40074", f"snapshot 0 {work}/zn2dobdc-mode2.png",
             "menu 40075", f"snapshot 0 {work}/zn2dobdc-mode3.png", "menu 40072", "menu 40038",
             "field 1095 101 0 0 0", "field 1096 101 1 0 0", "field 1097 101 0 0 1", "field 1059 101 8",
             "button 1 101", f"snapshot 0 {work}/zn2dobdc-plane.png", "menu 40034", "menu 40032", "box 2",
             f"snapshot 0 {work}/zn2dobdc-atoms.png", "menu 40076", f"snapshot 0 {work}/zn2dobdc-mode4.png",
             "menu 40033", "menu 40024"]
    with open(os.path.join(work, "steps.txt"), "w") as s:
        s.write("\n".join(steps) + "\n")
    env = dict(os.environ, HOME=work, QT_QPA_PLATFORM="offscreen", TANDIMOR_SCRIPT=os.path.join(work, "steps.txt"),
               PATH=os.path.dirname(engine) + os.pathsep + os.environ.get("PATH", ""))
    r = subprocess.run([ref.driver()], cwd=work, env=env, capture_output=True, text=True)
    if not ref.check(r.returncode == 0, f"tandimor failed: {r.stdout[-2000:]} {r.stderr}"):
        ref.finish()
    keep = os.environ.get("TELK_KEEP_PICTURES")
    if keep:
        os.makedirs(keep, exist_ok=True)
        for n in NAMES:
            shutil.copy(os.path.join(work, n + ".png"), keep)
    for n in NAMES:
        new = Image.open(os.path.join(work, n + ".png")).convert("RGB")
        old = Image.open(os.path.join(committed, n + ".png")).convert("RGB")
        if not ref.check(new.size == old.size, f"{n}: size {new.size}, committed {old.size}"):
            continue
        box = (0, 0, new.size[0], new.size[1] - STATUS_BAR)
        diff = ImageChops.difference(new.crop(box), old.crop(box))
        pixels = list(diff.getdata())
        bad = sum(1 for p in pixels if max(p) > 8)
        ref.check(bad <= 0.005 * len(pixels), f"{n}: {bad} of {len(pixels)} pixels differ by more than 8")
    filled = Image.open(os.path.join(work, "zn2dobdc-mode2.png")).convert("RGB")
    ref.check(len(filled.getcolors(1 << 24)) > 10, "the filled view shows no bands")
ref.finish()
