"""cardomex's bitmap export in a whole run, offscreen: the plot saved from the
menu as a BMP file (a name without a dot gets ".BMP"), read with Pillow and
compared with the window's picture of the same plot: the frame, where the
strongest peak's top is, and the same colours.  The BITMAP keyword of a
command file names the file after the data file (the dot of a folder is no
extension) and gives the same picture."""
import os
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
Image = ref.require("PIL.Image")

prog = ref.driver()
work = tempfile.mkdtemp(prefix="cardomex-bitmap-")
env = dict(os.environ, HOME=os.path.join(work, "home"), QT_QPA_PLATFORM="offscreen", CARDOMEX=work)
for k in ("CARDOMEX_SCRIPT", "ZANDROVI"):
    env.pop(k, None)
os.makedirs(env["HOME"])
data = os.path.join(work, "runs.v2")
os.makedirs(data)
x = np.arange(10.0, 60.0001, 0.25)
y = 200 + 2 * x + 5000 * np.exp(-0.5 * ((x - 33.3) / 0.4) ** 2)
np.savetxt(os.path.join(data, "run12"), np.column_stack([x, y]), fmt="%.4f")
with open(os.path.join(work, "one.cmd"), "w") as f:
    f.write('FILE "runs.v2/run12" 1\nPLOT\n')

script = ("snapshot 0 screen.png\n"
          "menu 134\nselector " + os.path.join(work, "pic") + "\nbox 1 pic.BMP file has been created\n"
          "button 4 0\n"  # no viewer
          "close 0\nbox 1 Do you really want to quit\n")
with open(os.path.join(work, "bmp.script"), "w") as f:
    f.write(script)
r = subprocess.run([prog, "one.cmd"], cwd=work, env=dict(env, CARDOMEX_SCRIPT=os.path.join(work, "bmp.script")),
                   capture_output=True, text=True, timeout=120)
ref.check(r.returncode == 0, f"session: status {r.returncode}: {r.stderr[-800:]}")
bmp = os.path.join(work, "pic.BMP")
ref.check(os.path.exists(bmp), "pic.BMP written")


def measure(path):
    """The frame (the columns and rows with the most dark pixels) and the
    top of the strongest peak, as fractions of the frame."""
    a = np.asarray(Image.open(path).convert("RGB")).astype(int)
    dark = a.sum(axis=2) < 400
    order = np.argsort(dark.sum(axis=0))[::-1]
    left, right = sorted((order[0], next(c for c in order if abs(c - order[0]) > a.shape[1] * 0.4)))
    rorder = np.argsort(dark[:, left:right + 1].sum(axis=1))[::-1]
    top, bottom = sorted((rorder[0], next(r for r in rorder if abs(r - rorder[0]) > a.shape[0] * 0.4)))
    w, h = right - left, bottom - top
    inner = a[top + 3:bottom - 3, left + 3:right - 3]
    curve = (inner[:, :, 2] > 150) & (inner[:, :, 0] < 100)  # the blue pen of pattern 1
    hits = np.argwhere(curve)
    r, c = hits[np.argmin(hits[:, 0])]
    return (c + 3) / w, (h - r - 3) / h, w / h, curve.sum() / (w * h)


if os.path.exists(bmp):
    img = Image.open(bmp)
    ref.check(img.format == "BMP" and img.size[1] == 768, f"a BMP file 768 pixels high: {img.format} {img.size}")
    want = ((33.3 - 10) / 50, y.max() / 6000)
    screen = measure(os.path.join(work, "screen.png"))
    got = measure(bmp)
    ref.check(abs(screen[0] - want[0]) < 0.01, f"screen: peak at {screen[:2]}, {want}")
    ref.check(abs(got[0] - screen[0]) < 0.01 and abs(got[1] - screen[1]) < 0.02,
              f"bitmap: peak at {got[:2]}, screen {screen[:2]}")
    ref.check(got[3] > 0 and 0.3 < got[3] / screen[3] < 3, f"bitmap: the curve in the screen's colour ({got[3]}, {screen[3]})")

# The BITMAP keyword: run12 in runs.v2 gives runs.v2/run12.BMP, the same plot.
with open(os.path.join(work, "bmp.cmd"), "w") as f:
    f.write('FILE "runs.v2/run12" 1\nBITMAP\n')
r = subprocess.run([prog, "bmp.cmd"], cwd=work, env=env, capture_output=True, text=True, timeout=120)
keyword_bmp = os.path.join(data, "run12.BMP")
ref.check(r.returncode == 0 and os.path.exists(keyword_bmp), f"BITMAP keyword: {r.returncode} {r.stderr[-300:]}")
ref.check(not os.path.exists(os.path.join(work, "runs.BMP")), "no runs.BMP beside the folder")
if os.path.exists(keyword_bmp) and os.path.exists(bmp):
    got = measure(keyword_bmp)
    ref.check(abs(got[0] - measure(bmp)[0]) < 0.005, f"BITMAP keyword picture: peak at {got[:2]}")
ref.finish()
