"""cardomex's dialogs in whole runs, offscreen, driven by the kit's script
(menu, field, button steps): on the profile file that zdvk writes for the
brucite example, the zoom, the frame width (a value outside its range
refused with the range named), a vertical reference line, the reflection
labels; on three data files named with blanks, the file selection, the
style and the shifts.  The pictures are read with PIL and the effects
measured with numpy.  CARDOMEX_SHOTS=DIR keeps the pictures for looking at."""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
Image = ref.require("PIL.Image")

prog = ref.driver()
zdvk = ref.args()[0]
root = os.environ["TELK_SOURCE_DIR"]
work = tempfile.mkdtemp(prefix="cardomex-dialogs-")
shots = os.environ.get("CARDOMEX_SHOTS", work)
os.makedirs(shots, exist_ok=True)
env = dict(os.environ, HOME=os.path.join(work, "home"), QT_QPA_PLATFORM="offscreen")
for k in ("CARDOMEX", "CARDOMEX_SCRIPT", "ZANDROVI"):
    env.pop(k, None)
os.makedirs(env["HOME"])
for f in ("brucite.pcr", "brucite.xy"):
    shutil.copy(os.path.join(root, "examples", "brucite", f), work)
r = subprocess.run([zdvk, "brucite", "brucite.xy"], cwd=work, env=dict(env, ZANDROVI=os.path.join(root, "suite")),
                   capture_output=True, text=True, timeout=280)
ref.check(r.returncode == 0 and os.path.exists(os.path.join(work, "brucite.prf")), f"zdvk: {r.stdout[-300:]}")


def run(name, args, script, settings=None):
    d = os.path.join(work, name)
    os.makedirs(d)
    for f in ("brucite.prf", "brucite.xy"):
        shutil.copy(os.path.join(work, f), d)
    if settings:
        with open(os.path.join(d, "cardomex.set"), "w") as f:
            f.write(settings)
    with open(os.path.join(d, name + ".script"), "w") as f:
        f.write(script)
    e = dict(env, CARDOMEX_SCRIPT=os.path.join(d, name + ".script"), CARDOMEX=d)
    r = subprocess.run([prog] + args, cwd=d, env=e, capture_output=True, text=True, timeout=120)
    ref.check(r.returncode == 0, f"{name}: status {r.returncode}: {r.stderr[-600:]}")
    return d


def picture(d, name):
    path = os.path.join(d, name)
    ref.check(os.path.exists(path), f"no picture {name}")
    if shots != work:
        shutil.copy(path, os.path.join(shots, os.path.basename(d) + "_" + name))
    return np.asarray(Image.open(path).convert("RGB")).astype(int)


def frame(a):
    """Left and right frame columns: the columns with the longest dark runs."""
    counts = (a.sum(axis=2) < 120).sum(axis=0)
    cols = np.where(counts > 0.5 * counts.max())[0]
    return cols.min(), cols.max()


def names_block(a):
    """The rows and columns of the file-names block of a profile plot (the
    names legend at 0.7, 0.25 of the drawing area, four lines 0.025 apart),
    from the frame's edges (0.15 to 0.85 of the area both ways)."""
    dark = a.sum(axis=2) < 120
    cols = np.where(dark.sum(axis=0) > 0.5 * dark.sum(axis=0).max())[0]
    rows = np.where(dark.sum(axis=1) > 0.8 * dark.sum(axis=1).max())[0]
    left, right, top, bottom = cols.min(), cols.max(), rows.min(), rows.max()
    fx = lambda f: int(left + (f - 0.15) / 0.7 * (right - left))
    fy = lambda f: int(top + (f - 0.15) / 0.7 * (bottom - top))
    return slice(fy(0.2), fy(0.36)), slice(fx(0.66), a.shape[1])


def red_top_column(a, lo, hi):
    red = (a[:, :, 0] > 180) & (a[:, :, 1] < 90) & (a[:, :, 2] < 90)
    red[names_block(a)] = False  # the legend's red line is not the curve
    top = [np.where(red[:, c])[0].min() if red[:, c].any() else 10**6 for c in range(lo, hi)]
    return lo + int(np.argmin(top))


rows = open(os.path.join(work, "brucite.prf")).read().splitlines()
npts = int(rows[1].split()[1])
pts = np.array([[float(v) for v in r.split()[:2]] for r in rows[4:4 + npts]])
x_prf, y_prf = pts[:, 0], pts[:, 1]

# ---- 1. A profile plot: zoom to 20-40, frame width (0.9 refused, 0.5 taken),
# a vertical line at 30, the reflection indices written.
script = ("snapshot 0 start.png\n"
          "menu 202\nfield 3 0 20\nfield 6 0 40\nsnapshot modal zoom_dialog.png\nbutton 38 0\nsnapshot 0 zoom.png\n"
          "menu 212\nfield 2 0 0.9\nbutton 3 0\nbox 1 Please enter a number from 0.2 to 0.8\nfield 2 0 0.5\nbutton 3 0\n"
          "snapshot 0 narrow.png\n"
          "menu 219\nfield 2 0 30\nfield 3 0 1\nbutton 4 0\nsnapshot 0 line.png\n"
          "menu 801\nfield 3 0 1\nsnapshot modal labels_dialog.png\nbutton 6 0\nsnapshot 0 labels.png\n"
          "menu 202\nfield 3 0 25\nkey 0 Escape\nsnapshot 0 cancelled.png\n"
          "menu 406\nclick 0 1 0.4 0.45\nclick 0 1 0.6 0.45\nclick 0 3 0.5 0.5\nsnapshot 0 background.png\n"
          "close 0\nbox 1 Do you really want to quit\nbox 2 Save background points ?\n")
d = run("profile", ["brucite.prf"], script)
a = picture(d, "zoom.png")
left, right = frame(a)
inside = (x_prf > 20) & (x_prf < 40)
x_peak = x_prf[inside][np.argmax(y_prf[inside])]
col = red_top_column(a, left + 2, right - 2)
want = left + (x_peak - 20.0) / 20.0 * (right - left)
ref.check(abs(col - want) <= 3, f"zoom 20-40: strongest point at column {col}, numpy {want:.1f}")
n = picture(d, "narrow.png")
nl, nr = frame(n)
w = n.shape[1]
ref.check(abs(nl - 0.25 * w) < 4 and abs(nr - 0.75 * w) < 4, f"frame width 0.5: frame from {nl} to {nr} of {w}")
ref.check(nr - nl < right - left, "the frame is narrower than before")
line = picture(d, "line.png")
ll, lr = frame(line)
xcol = int(round(ll + (30.0 - 20.0) / 20.0 * (lr - ll)))
dark = (line.sum(axis=2) < 200)
before = (n.sum(axis=2) < 200)
gain = int(dark[:, xcol - 2:xcol + 3].sum() - before[:, xcol - 2:xcol + 3].sum())
ref.check(gain > 100, f"a vertical line drawn at x = 30 (column {xcol}, {gain} more dark pixels)")
lab = picture(d, "labels.png")
changed = int((np.abs(lab - line).sum(axis=2) > 60).sum())
ref.check(changed > 200, f"reflection labels written above the profile ({changed} pixels changed)")
c = picture(d, "cancelled.png")
ref.check(np.array_equal(c, lab), "Cancel in the zoom dialog left the plot as it was")
bg = picture(d, "background.png")
dark_green = lambda a: int(((a[:, :, 1] > 100) & (a[:, :, 1] < 160) & (a[:, :, 0] < 40) & (a[:, :, 2] < 40)).sum())
ref.check(dark_green(bg) > dark_green(c) + 40, f"two background points picked ({dark_green(c)} -> {dark_green(bg)})")
picture(d, "zoom_dialog.png")
picture(d, "labels_dialog.png")

# ---- 2. Three data files named with blanks in red, green and blue: the
# second left out in the selection; the style of all set to filled area; a
# Y shift.
names = ["run a 1.xy", "run a 2.xy", "run a 3.xy"]
sub = os.path.join(work, "files")
os.makedirs(sub)
for k, nm in enumerate(names):
    np.savetxt(os.path.join(sub, nm), np.column_stack([x_prf, y_prf + 40000 * k]), fmt="%.4f")
settings = ("[PATTERNS PLOT OPTIONS]\n! n     color             marker    size    style    pen_width\n"
            "  1 RGB(255,  0,  0)        0       0.0        1           2\n"
            "  2 RGB(  0,200,  0)        0       0.0        1           2\n"
            "  3 RGB(  0,  0,255)        0       0.0        1           2\n\n")
cmd = "".join(f'FILE "{nm}" 1\n' for nm in names) + "PLOT\n"
script = ("snapshot 0 three.png\n"
          "menu 113\nfield 2 0 0\nsnapshot modal select_dialog.png\nbutton 4 0\nsnapshot 0 selected.png\n"
          "menu 310\nbutton 4 0\nfield 7 0 1\nbutton 8 0\nsnapshot 0 filled.png\n"
          "menu 204\nfield 4 0 10000\nbutton 5 0\nsnapshot 0 shifted.png\n"
          "close 0\nbox 1 Do you really want to quit\n")
d = os.path.join(work, "three")
os.makedirs(d)
for nm in names:
    shutil.copy(os.path.join(sub, nm), d)
with open(os.path.join(d, "three.cmd"), "w") as f:
    f.write(cmd)
with open(os.path.join(d, "three.script"), "w") as f:
    f.write(script)
with open(os.path.join(d, "cardomex.set"), "w") as f:
    f.write(settings)
e = dict(env, CARDOMEX_SCRIPT=os.path.join(d, "three.script"), CARDOMEX=d)
r = subprocess.run([prog, "three.cmd"], cwd=d, env=e, capture_output=True, text=True, timeout=120)
ref.check(r.returncode == 0, f"three files: status {r.returncode}: {r.stderr[-600:]}")


def colour_counts(a):
    red = ((a[:, :, 0] > 200) & (a[:, :, 1] < 80) & (a[:, :, 2] < 80)).sum()
    green = ((a[:, :, 1] > 150) & (a[:, :, 0] < 80) & (a[:, :, 2] < 80)).sum()
    blue = ((a[:, :, 2] > 200) & (a[:, :, 0] < 80) & (a[:, :, 1] < 80)).sum()
    return int(red), int(green), int(blue)


r0, g0, b0 = colour_counts(picture(d, "three.png"))
ref.check(min(r0, g0, b0) > 200, f"three patterns drawn (red {r0}, green {g0}, blue {b0})")
r1, g1, b1 = colour_counts(picture(d, "selected.png"))
ref.check(g1 < 0.1 * g0 and r1 > 200 and b1 > 200, f"the second file left out (green {g0} -> {g1})")
r2, g2, b2 = colour_counts(picture(d, "filled.png"))
ref.check(b2 > 5 * b1, f"filled areas (blue {b1} -> {b2})")
s = picture(d, "shifted.png")
blue_rows = np.where((s[:, :, 2] > 200) & (s[:, :, 0] < 80) & (s[:, :, 1] < 80))[0]
f_rows = np.where((picture(d, "filled.png")[:, :, 2] > 200) & (picture(d, "filled.png")[:, :, 0] < 80))[0]
ref.check(blue_rows.size and f_rows.size and blue_rows.min() <= f_rows.min(), "the third pattern moved up")
picture(d, "select_dialog.png")
ref.finish()
