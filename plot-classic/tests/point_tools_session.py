"""cardomex's point tools and zoom-mode picking in whole runs, offscreen,
driven by the kit's script (menu, click, dialog answers, pop-up menus): a
background series on a data file, points added to it and removed from it,
its list window read back against the clicks; a click on a reflection of a
peak-fit file, whose Gaussian and Lorentzian widths and integral breadths
are checked against the Thompson-Cox-Hastings relations solved with scipy;
a click on a micro-structure point listing its higher and lower orders.
The plot limits are typed in the zoom dialog, so the click fractions follow
from them.  CARDOMEX_SHOTS=DIR keeps the pictures."""
import math
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
optimize = ref.require("scipy.optimize")

prog = ref.driver()
root = os.environ["TELK_SOURCE_DIR"]
work = tempfile.mkdtemp(prefix="cardomex-tools-")
shots = os.environ.get("CARDOMEX_SHOTS", work)
os.makedirs(shots, exist_ok=True)
env = dict(os.environ, HOME=os.path.join(work, "home"), QT_QPA_PLATFORM="offscreen")
for k in ("CARDOMEX", "CARDOMEX_SCRIPT", "ZANDROVI"):
    env.pop(k, None)
os.makedirs(env["HOME"])
LEFT, WIDTH, BOTTOM, HEIGHT = 0.15, 0.7, 0.85, 0.7  # the frame in fractions of the drawing area


def run(name, files, args, script, at_exit=""):
    d = os.path.join(work, name)
    os.makedirs(d)
    for f, text in files.items():
        with open(os.path.join(d, f), "w") as out:
            out.write(text)
    with open(os.path.join(d, "s.script"), "w") as f:
        f.write(script + "close 0\nbox 1 Do you really want to quit\n" + at_exit)
    r = subprocess.run([prog] + args, cwd=d, env=dict(env, CARDOMEX_SCRIPT=os.path.join(d, "s.script"), CARDOMEX=d),
                       capture_output=True, text=True, timeout=120)
    ref.check(r.returncode == 0, f"{name}: status {r.returncode}: {r.stderr[-800:]}")
    for f in os.listdir(d):
        if f.endswith(".png") and shots != work:
            shutil.copy(os.path.join(d, f), os.path.join(shots, name + "_" + f))
    return d


def zoom(x0, x1, y0, y1):
    return f"menu 202\nfield 3 0 {x0}\nfield 6 0 {x1}\nfield 18 0 {y0}\nfield 21 0 {y1}\nbutton 38 0\n"


def click(button, x, y, lim):
    x0, x1, y0, y1 = lim
    return f"click 0 {button} {LEFT + (x - x0) / (x1 - x0) * WIDTH:.6f} {BOTTOM - (y - y0) / (y1 - y0) * HEIGHT:.6f}\n"


def read(d, name):
    path = os.path.join(d, name)
    ref.check(os.path.exists(path), f"no {name}")
    return open(path, encoding="utf-8", errors="replace").read() if os.path.exists(path) else ""


# ---- 1. Background points on a data file: three picked, two added, one removed.
xs = np.arange(10, 30.0001, 0.1)
data = "".join(f"{x:.3f} {100 + 900 * math.exp(-((x - 20) / 0.3) ** 2):.2f}\n" for x in xs)
lim = (10, 30, 100, 1000)
picked = [(12, 150), (20, 160), (28, 170)]
added = [(16, 200), (24, 210)]
script = zoom(*lim) + "menu 406\n" + "".join(click(1, x, y, lim) for x, y in picked) + click(3, 20, 500, lim)
script += "menu 417\n" + "".join(click(1, x, y, lim) for x, y in added) + "snapshot 0 adding.png\n" + click(3, 20, 500, lim)
script += "snapshot 3 added.txt\nmenu 418\n" + click(1, 20, 600, lim) + click(3, 20, 500, lim) + "snapshot 4 removed.txt\n"
script += "snapshot 0 removed.png\n"
# the background points not saved are offered at the exit
d = run("background", {"d.xy": data}, ["d.xy"], script, "box 2 Save background points ?\n")


def points(text):
    return [tuple(map(float, l.split()[1:3])) for l in text.splitlines() if l.strip() and not l.startswith("!")]


got = points(read(d, "added.txt"))
want = sorted(picked + added)
ref.check(len(got) == 5, f"five points after adding: {got}")
for (gx, gy), (wx, wy) in zip(got, want):
    ref.check(abs(gx - wx) < 0.05 and abs(gy - wy) < 2, f"added list: {gx, gy}, clicked {wx, wy}")
got = points(read(d, "removed.txt"))
want = [p for p in want if p[0] != 20]
ref.check(len(got) == 4 and all(abs(g[0] - w[0]) < 0.05 for g, w in zip(got, want)), f"after removing 20: {got}")
print(f"background list: picked, added and removed as clicked ({len(got)} points left)")

# ---- 2. A click on a reflection of a peak-fit file.
xrf = open(os.path.join(root, "plot-classic", "tests", "data", "sample.xrf")).read()
lim = (28, 30, 0, 10000)
script = zoom(*lim) + click(1, 28.44, 9100, lim) + "snapshot modal menu.png\nmenu 0\nsnapshot 0 picked.png\n" \
         "snapshot 2 widths.txt\n"
d = run("fit", {"sample.xrf": xrf}, ["sample.xrf"], script)
line = [l for l in read(d, "widths.txt").splitlines() if l.startswith("      1 ")]
ref.check(len(line) == 1, f"one line for reflection 1: {read(d, 'widths.txt')[-400:]}")
H, eta = 0.0810, 0.4500
r = optimize.brentq(lambda q: eta - (1.36603 * q - 0.47719 * q * q + 0.11116 * q ** 3), 0, 1, xtol=1e-10)
HL = r * H
tch = lambda g: H - (g ** 5 + 2.69269 * g ** 4 * HL + 2.42843 * g ** 3 * HL ** 2 + 4.47163 * g * g * HL ** 3
                     + 0.07842 * g * HL ** 4 + HL ** 5) ** 0.2
HG = optimize.brentq(tch, 0, H, xtol=1e-10)
bG, bL = 0.5 * HG * math.sqrt(math.pi / math.log(2)), 0.5 * math.pi * HL
b = 0.5 * math.pi * H / (eta + (1 - eta) * math.sqrt(math.pi * math.log(2)))
if line:
    v = line[0].split()
    ref.check(v[1] == "28.4400" and v[2] == "1520.50", f"position and intensity: {line[0]}")
    for name, got_v, want_v in zip(("HG", "HL", "betaG", "betaL", "beta"), map(float, v[5:10]), (HG, HL, bG, bL, b)):
        ref.check(abs(got_v - want_v) <= 6e-5, f"{name}: {got_v}, scipy {want_v:.5f}")
print(f"peak-fit reflection: HG {HG:.4f} HL {HL:.4f} beta {b:.4f} as scipy")

# ---- 3. A click on (2 0 0) of a Williamson-Hall plot.
whp = ("! data file: x\n! WH\n!---\n  0.10000   1.50000   1 0 0\n  0.14142   1.90000   1 1 0\n"
       "  0.20000   2.10000   2 0 0\n  0.40000   3.00000   4 0 0\n")
lim = (0, 0.5, 0, 4)
script = zoom(*lim) + click(1, 0.2, 3.5, lim) + "menu 0\nsnapshot 0 orders.png\nsnapshot 2 orders.txt\n"
d = run("orders", {"wh.whp": whp}, ["wh.whp"], script)
text = read(d, "orders.txt")
rows = [l.split("(")[1].split(")")[0].split() + [l.split(")")[1].strip()] for l in text.splitlines() if "(" in l]
ref.check(rows == [["2", "0", "0", ""], ["4", "0", "0", "<< n = 2"], ["1", "0", "0", "<< n = 1/2"],
                   ["4", "0", "0", "<< n = 4/2"]], f"orders of (2 0 0): {rows}")
print("micro-structure orders of (2 0 0): 4 0 0 as n = 2, 1 0 0 as 1/2, 4 0 0 as 4/2")
ref.finish()
