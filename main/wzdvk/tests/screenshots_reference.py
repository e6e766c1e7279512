"""The screenshot script's pictures against the committed ones.

Arguments: the screenshot script, the build directory, the directory of the
committed pictures.  A picture matches when at most 1% of its pixels differ
by more than 40 in a channel (the text pane's date and timings change from
run to run).  A failure leaves the actual picture and a difference image in
screenshot-failures/ of the working directory.
"""
import os
import subprocess
import sys
import tempfile

import telk_reference as ref

Image, ImageChops = ref.require("PIL.Image", "PIL.ImageChops")

script, build, committed = ref.args()[:3]
names = ["wzdvk-" + p + ".png" for p in ("start", "run", "zoom", "reset", "dialog101", "error-box", "stop-box",
                                         "info-window")]

with tempfile.TemporaryDirectory() as out:
    env = dict(os.environ, TELK_BUILD_DIR=build)
    r = subprocess.run([script, out], env=env, capture_output=True, text=True)
    ref.check(r.returncode == 0, f"the screenshot script failed: {r.stderr}")
    for name in names:
        actual_path = os.path.join(out, name)
        if not os.path.exists(actual_path):
            ref.check(False, f"no picture {name}")
            continue
        actual = Image.open(actual_path).convert("RGB")
        expected = Image.open(os.path.join(committed, name)).convert("RGB")
        if actual.size != expected.size:
            ref.check(False, f"{name}: size {actual.size} against {expected.size}")
            continue
        diff = ImageChops.difference(actual, expected)
        bad = sum(1 for px in diff.getdata() if max(px) > 40)
        share = bad / (actual.size[0] * actual.size[1])
        ok = share <= 0.01
        if not ok:
            os.makedirs("screenshot-failures", exist_ok=True)
            actual.save(os.path.join("screenshot-failures", name))
            diff.point(lambda v: 255 if v > 40 else 0).save(os.path.join("screenshot-failures", "diff-" + name))
        ref.check(ok, f"{name}: {share:.2%} of the pixels differ")

ref.finish()
