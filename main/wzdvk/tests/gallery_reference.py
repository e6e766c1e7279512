"""The gallery script draws every declared dialog and menu.

Arguments: the gallery script, the build directory, the gallery program
(asked for the list of pictures with --list).  Each picture must decode, have
a size, and show more than one colour.
"""
import os
import subprocess
import tempfile

import telk_reference as ref

Image = ref.require("PIL.Image")

script, build, gallery = ref.args()[:3]
names = subprocess.run([gallery, "--list"], capture_output=True, text=True, check=True).stdout.split()
ref.check(len(names) > 0, "the gallery names no picture")

with tempfile.TemporaryDirectory() as out:
    r = subprocess.run([script, out], env=dict(os.environ, TELK_BUILD_DIR=build), capture_output=True, text=True)
    ref.check(r.returncode == 0, f"the gallery script failed: {r.stderr}")
    for name in names:
        path = os.path.join(out, name)
        if not os.path.exists(path):
            ref.check(False, f"no picture {name}")
            continue
        img = Image.open(path).convert("RGB")
        w, h = img.size
        colours = img.getcolors(maxcolors=w * h) or []
        ref.check(w > 20 and h > 10 and len(colours) > 1, f"{name}: an empty picture ({w}x{h}, {len(colours)} colours)")
    extra = sorted(set(os.listdir(out)) - set(names))
    ref.check(not extra, f"pictures of no table: {extra}")

ref.finish()
