"""cardomex's reflection files, reflection list and zoom-mode clicks in whole
runs, offscreen, driven by the kit's script.  On the profile file that zdvk
writes for the brucite example: a reflection file opened from the menu
(positions of three reflections computed by gemmi at the wavelength, each
with a label), its labels measured on the picture, and the list of reflection
positions (menu 802) compared with the d-spacings that gemmi computes for the
cell and group of the file.  Then a click on a point of each single-crystal
plot type and on a point with a comment of a plot graphics file, the mark
measured on the picture; the texts of a plot file drawn as labels.  CARDOMEX_SHOTS=DIR keeps the pictures."""
import math
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
Image = ref.require("PIL.Image")
gemmi = ref.require("gemmi")

prog = ref.driver()
zdvk = ref.args()[0]
root = os.environ["TELK_SOURCE_DIR"]
work = tempfile.mkdtemp(prefix="cardomex-reflections-")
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


def run(name, args, script, files):
    d = os.path.join(work, name)
    os.makedirs(d)
    for f, text in files.items():
        if text is None:
            shutil.copy(os.path.join(work, f), d)
        else:
            with open(os.path.join(d, f), "w") as out:
                out.write(text)
    with open(os.path.join(d, name + ".script"), "w") as f:
        f.write(script.replace("DIR", d))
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


def changed(a, b):
    return np.abs(a - b).sum(axis=2) > 60


def zoom(x0, x1, y0, y1):
    return f"menu 202\nfield 3 0 {x0}\nfield 6 0 {x1}\nfield 18 0 {y0}\nfield 21 0 {y1}\nbutton 38 0\n"


quit_steps = "close 0\nbox 1 Do you really want to quit\n"

# ---- The profile file: its cell, group, wavelengths and reflections.
rows = open(os.path.join(work, "brucite.prf")).read().splitlines()
head = rows[0].split("CELL:")[1]
cell = [float(v) for v in head.split("SPGR:")[0].split()]
group = head.split("SPGR:")[1].split("TEMP:")[0].strip()
lam1, lam2, zero = (float(v) for v in rows[1].split()[2:5])
npts, nrefl = int(rows[1].split()[1]), int(rows[2].split()[0])
refl = []
for line in rows[4 + npts:4 + npts + nrefl]:
    tth = float(line.split()[0])
    hkl = [int(v) for v in line[line.index("(") + 1:line.index(")")].split()]
    wave = int(line.split(")")[1].split()[1])
    refl.append((tth, hkl, wave))
uc = gemmi.UnitCell(*cell)
sg = gemmi.SpaceGroup(group)
ref.check(sg.number == 164, f"group {group} is number {sg.number}")

# ---- 1. A reflection file on the profile plot: three reflections at their
# Kalpha1 positions, labelled; the labels measured; the list of positions.
marks = [(0, 0, 1), (1, 0, 1), (1, 1, 0)]
text = "! brucite reflections, gemmi\n"
positions = []
for hkl in marks:
    tth = 2 * math.degrees(math.asin(lam1 / (2 * uc.calculate_d(list(hkl)))))
    positions.append(tth)
    text += f"{tth:10.4f}  ({hkl[0]} {hkl[1]} {hkl[2]}) Mg(OH)2\n"
script = (zoom(10, 70, -20000, 60000) + "snapshot 0 before.png\n"
          "menu 800\nselector DIR/brucite_marks.txt\nsnapshot 0 marks.png\n"
          "menu 802\nbox 1 Position list is stored\n"
          "menu 801\nfield 1 0 1\nbutton 3 0\nsnapshot 0 positions.png\n" + quit_steps)
d = run("profile", ["brucite.prf"], script, {"brucite.prf": None, "brucite_marks.txt": text})
before, after = picture(d, "before.png")[:-30], picture(d, "marks.png")[:-30]
left, right = frame(before)
diff = changed(before, after)
width = after.shape[1]
for tth, hkl in zip(positions, marks):
    col = int(round(left + (tth - 10) / 60 * (right - left)))
    band = diff[:, max(0, col - int(0.03 * width)):col + int(0.01 * width)].sum()
    ref.check(band > 40, f"label of {hkl} drawn at 2theta {tth:.3f} (column {col}): {band} pixels changed")
# the reflection-text dialog adds the positions to the labels: longer texts
longer = changed(before, picture(d, "positions.png")[:-30])
ref.check(longer.sum() > diff.sum() + 100, f"positions added to the labels ({diff.sum()} -> {longer.sum()} pixels)")
quiet = diff[:, left + 2:right - 2].sum(axis=0)
cols = [int(round(left + (t - 10) / 60 * (right - left))) for t in positions]
far = [c for c in range(left + 2, right - 2) if min(abs(c - k) for k in cols) > 0.04 * width]
ref.check(quiet[[c - left - 2 for c in far]].sum() < 20, "no change away from the three labels")

lst = open(os.path.join(d, "reflections_positions.lst"), encoding="latin-1").read().splitlines()
ref.check(lst[0].split()[-1] == "wave" and lst[1] == "-" * 110, f"list header: {lst[:2]}")
shown = [r for r in refl if 10 <= r[0] - zero <= 70]
ref.check(len(lst) - 2 == len(shown), f"{len(lst) - 2} reflections listed, {len(shown)} between 10 and 70 degrees")
worst = 0.0
for line in lst[2:]:
    n, v = int(line.split()[0]), [float(x) for x in line.split()[1:]]
    tth, hkl, wave = refl[n - 1]
    dg = uc.calculate_d(hkl)
    lam = lam1 if wave == 1 else lam2
    # the positions are plotted with the file's zero shift taken off
    ref.check(abs(v[0] - (tth - zero)) < 1e-4 and abs(v[5] - lam) < 1e-5, f"{hkl}: position and wavelength {line}")
    for got, want in ((v[1], dg), (v[2], 2 * math.pi / dg), (v[3], 1 / (2 * dg)), (v[4], 1 / dg)):
        worst = max(worst, abs(got - want) / want)
ref.check(worst < 2e-4, f"d, Q, sin(theta)/lambda and 1/d against gemmi: worst relative difference {worst:.2e}")
print(f"list of {len(shown)} reflections against gemmi: worst relative difference {worst:.2e}")

# ---- 2. Clicks: a single-crystal profile file in its three plot types and a
# plot file with comments; the point under the pointer gets its mark.
sc = ["YMnO3 single crystal", " Sinthet/lamb   F2obs       F2calc    sigma     extra      h   k   l  text"]
for stl, obs, calc, h, k, l in ((0.125, 500, 480, 1, 0, 0), (0.25, 300, 320, 1, 1, 0), (0.375, 150, 140, 2, 0, 0)):
    sc.append(f"{stl:12.5f}{obs:12.2f}{calc:12.2f}{10:12.2f}{0:12.2f}{h:4d}{k:4d}{l:4d}    ok")
crystal = "\n".join(sc) + "\n"
pgf = ("# .PGF (Cardomex Graphics file) created by Cardomex:\n# NUMBER OF PATTERNS:      2\n"
       "# >>>>>>>> PATTERN #:      1\n#  NUMBER OF POINTS :     3\n#   DATA: X Y \n10 5\n20 50\n30 5\n"
       "# >>>>>>>> PATTERN #:      2\n#  NUMBER OF POINTS :     2\n#   DATA: X Y COMMENT\n"
       "   15.0  20.0     first mark\n   25.0  30.0     (1 1 0)  second\n# END OF FILE\n")


def red(a):
    return (a[:, :, 0] > 180) & (a[:, :, 1] < 80) & (a[:, :, 2] < 80)


def blue(a):
    return (a[:, :, 2] > 180) & (a[:, :, 0] < 80) & (a[:, :, 1] < 80)


# the settings' plot type of a single-crystal file named on the command line:
# intensity against sin(theta)/lambda
sc_mode_2 = "[DEFAULT COMMAND LINE VALUES FOR SINGLE CRYSTAL .PRF (1-3) AND .MIC (1-2)]\n    2    1\n"


# the point clicked is at the middle of each zoomed frame (limits that are
# exact in single precision, so that the frame spans them exactly)
open_f2 = "menu 103\nbutton 10 0\nselector DIR/crystal.prf\nfield 1 0 1\nbutton 5 0\n"
open_flip = "menu 103\nbutton 10 0\nselector DIR/crystal.prf\nfield 3 0 1\nbutton 5 0\n"
cases = [("f2", [], open_f2 + zoom(200, 400, 220, 420), {"crystal.prf": crystal}),
         ("stl", ["crystal.prf"], zoom(0, 0.5, 200, 400), {"crystal.prf": crystal, "cardomex.set": sc_mode_2}),
         ("flip", [], open_flip + zoom(0, 6, 50, 250), {"crystal.prf": crystal}),
         ("comments", ["marks.pgf"], zoom(20, 30, 25, 35), {"marks.pgf": pgf}),
         ("texts", ["marks.pgf"], zoom(20, 30, 25, 35), {"marks.pgf": pgf.replace("X Y COMMENT", "X Y TEXT")})]
for name, argv, opening, files in cases:
    script = (opening + "snapshot 0 before.png\nclick 0 1 0.60 0.40\nsnapshot 0 between.png\n"
              "click 0 1 0.5 0.5\nmenu 0\nsnapshot 0 picked.png\n" + quit_steps)
    d = run(name, argv, script, files)
    a, between, picked = (picture(d, n)[:-30] for n in ("before.png", "between.png", "picked.png"))
    ref.check(np.array_equal(a, between), f"{name}: a click between the points changes nothing")
    h, w = a.shape[:2]
    box = (slice(int(0.45 * h), int(0.55 * h)), slice(int(0.45 * w), int(0.55 * w)))
    mark = (red(picked) & ~red(a))[box].sum() + (blue(picked) & ~blue(a))[box].sum()
    ref.check(mark > 10, f"{name}: the point under the pointer marked ({mark} pixels)")
    print(f"{name}: {mark} pixels of the mark")
    if name == "comments":
        commented = a
    if name == "texts":  # a TEXT block's texts are the plot's labels, drawn at their points
        label = changed(commented, a)[:, int(0.45 * w):int(0.52 * w)].sum()
        ref.check(label > 40 and changed(commented, a).sum() < label + 40,
                  f"the texts drawn as labels at their point ({label} pixels)")
ref.finish()
