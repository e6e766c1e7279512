"""cardomex-2006 on the profile files that zdvk writes for the examples and on
data files: what it reads, against numpy (profile files, XY) and xylib's
xyconv (UXD, XRDML, UDF); the program run offscreen on each file and on bad
input, its pictures checked for the curves and ticks, the user's files left
as they were.  PLOT_SHOTS=DIR keeps the pictures for looking at."""
import hashlib
import math
import os
import shutil
import subprocess
import tempfile
import time

import telk_reference as ref

np = ref.require("numpy")
Image = ref.require("PIL.Image")

prog = ref.driver()
zdvk, prf_driver, plot_driver = ref.args()[:3]
root = os.environ["TELK_SOURCE_DIR"]
work = tempfile.mkdtemp(prefix="plot-")
shots = os.environ.get("PLOT_SHOTS", work)
os.makedirs(shots, exist_ok=True)
home = os.path.join(work, "home")
os.makedirs(home)
env = dict(os.environ, ZANDROVI=os.path.join(root, "suite"), HOME=home, QT_QPA_PLATFORM="offscreen")
tof_data = os.path.join(root, "main", "cycle", "tests", "data", "tof")
patterns = os.path.join(root, "lib", "io", "pattern_files", "tests", "data")

# ---- The profile files that zdvk writes.
jobs = [
    ("brucite", ["brucite", "brucite.xy"], [os.path.join(root, "examples", "brucite", f) for f in ("brucite.pcr", "brucite.xy", "brucite.irf")]),
    ("zn2dobdc", ["zn2dobdc", "zn2dobdc.dat"], [os.path.join(root, "examples", "zn2dobdc", f) for f in ("zn2dobdc.pcr", "zn2dobdc.dat")]),
    ("nickel_tof", ["nickel_tof"], [os.path.join(root, "examples", "nickel_tof", "nickel_tof.pcr"), os.path.join(tof_data, "nickel_2banks.dat")]),
    ("mag_tof", ["mag_tof", "nickel_2banks.dat"], [os.path.join(tof_data, f) for f in ("mag_tof.pcr", "nickel_2banks.dat")]),
]
# Some 2300 reflections of mag_tof reach its first point, more than the
# standard MaxOVERL: the jobs' dimensions file allows them.
with open(os.path.join(work, "zandrovi.dim"), "w") as f:
    f.write("MaxPOINT  = 70000 !\nMaxREFLX  = 20000 !\nMaxPARAM  =   500 !\nMaxOVERL  =  4000 !\n")
for code, argv, files in jobs:
    for f in files:
        shutil.copy(f, work)
    r = subprocess.run([zdvk] + argv, cwd=work, env=env, capture_output=True, text=True, timeout=240)
    ref.check(r.returncode == 0, f"zdvk {code}: status {r.returncode}: {r.stdout[-800:]}")
prfs = ["brucite.prf", "zn2dobdc.prf", "nickel_tof_1.prf", "nickel_tof_2.prf", "mag_tof.prf"]


def numpy_prf(path):
    """The file read on its own: blank-separated header and counts, tab-separated columns."""
    lines = open(path).read().split("\n")
    h = lines[1].split()
    P, N = int(h[0]), int(h[1])
    z, c1, c2 = (float(v) for v in h[4:7])
    tof = c1 > 10 if len(h) == 8 else int(h[7]) == 1
    i, vals = 2, []
    while len(vals) < 2 * P + 1:
        vals += [int(v) for v in lines[i].replace(",", " ").split()]
        i += 1
    if P <= 8:
        ic, nvk, nex = vals[:P], vals[P:2 * P], vals[2 * P]
    else:
        rest = P - 8
        ic = vals[:8] + vals[16:16 + rest]
        nvk = vals[8:16] + vals[16 + rest:16 + 2 * rest]
        nex = vals[-1]
    i += sum(nvk)
    excl = np.array([[float(v) for v in lines[i + k].split()] for k in range(nex)]).reshape(-1, 2)
    i += nex
    side = "Bragg" in lines[i]
    rows = [l.split("\t") for l in lines[i + 1:i + 1 + N]]
    pts = np.array([[float(w) for w in r[:5]] for r in rows])
    nref = sum(ic)
    refl_rows = [r[5:] for r in rows[:nref]] if side else [(lambda w: [w[0]] + w[5:])(l.split("\t")) for l in lines[i + 1 + N:i + 1 + N + nref]]
    refl = []
    for w in refl_rows:
        hkl = w[2].strip()[1:-1]
        refl.append((float(w[0]), int(w[1]), int(hkl[0:3]), int(hkl[3:6]), int(hkl[6:9]), int(w[3][0:3])))

    def unshift(x):
        x = np.asarray(x, dtype=float)
        if tof:
            return x - z
        return x - (z + c1 * np.cos(np.radians(x / 2)) + c2 * np.sin(np.radians(x)))
    ymax = max(pts[:, 1].max(), pts[:, 2].max())
    step = int(ymax * 0.0625)
    phases = [1 + int(np.argmin([abs(m + p * step) for p in range(P)])) for (_, m, *_r) in refl]
    return dict(P=P, N=N, tof=tof, x=unshift(pts[:, 0]), yo=pts[:, 1], yc=pts[:, 2], bg=pts[:, 4],
                pos=unshift([r[0] for r in refl]), phase=phases, hkl=[r[2:5] for r in refl],
                kvec=[r[5] for r in refl], excl=unshift(excl) if nex else excl)


def driver_prf(path):
    r = subprocess.run([prf_driver, path], capture_output=True, text=True)
    ref.check(r.returncode == 0, f"{path}: {r.stdout[:300]}")
    out = r.stdout.splitlines()
    head = out[0].split()
    p = np.array([[float(v) for v in l.split()[1:]] for l in out if l.startswith("p ")])
    rr = [l[2:].split("|")[0].split() for l in out if l.startswith("r ")]
    e = np.array([[float(v) for v in l.split()[1:]] for l in out if l.startswith("e ")]).reshape(-1, 2)
    return head, p, rr, e


for name in prfs:
    path = os.path.join(work, name)
    want = numpy_prf(path)
    head, p, rr, e = driver_prf(path)
    ref.check(int(head[1]) == want["N"] and int(head[2]) == want["P"], f"{name}: counts {head[1:3]}")
    ref.check(head[5] == ("TOF" if want["tof"] else "2theta"), f"{name}: variable {head[5]}")
    for k, col in enumerate(("x", "yo", "yc", "bg")):
        d = np.abs(p[:, k] - want[col]).max()
        ref.check(d <= 1e-6 * max(1.0, np.abs(want[col]).max()) + 1e-4, f"{name}: {col} differs by {d}")
    ref.check(len(rr) == len(want["pos"]), f"{name}: {len(rr)} reflections, numpy {len(want['pos'])}")
    pos = np.array([float(r[0]) for r in rr])
    ref.check(np.abs(pos - want["pos"]).max() <= 1e-6 * np.abs(want["pos"]).max() + 1e-4, f"{name}: reflection positions")
    ref.check([int(r[1]) for r in rr] == want["phase"], f"{name}: phases of the reflections")
    ref.check([int(r[2]) for r in rr] == want["kvec"], f"{name}: vector numbers")
    codes = [int(r[3]) for r in rr]
    hkl = [(((c >> 16) & 255) - 128, ((c >> 8) & 255) - 128, (c & 255) - 128) for c in codes]
    ref.check(hkl == [tuple(h) for h in want["hkl"]], f"{name}: indices of the codes")
    ref.check(e.shape == want["excl"].shape and (e.size == 0 or np.abs(e - want["excl"]).max() < 1e-4), f"{name}: excluded regions")
    print(f"{name}: {want['N']} points, {len(rr)} reflections of {want['P']} phase(s), {len(e)} excluded regions agree with numpy")

# ---- A displacement and a transparency term (SyCos, SySin not 0): once the
# reader removes the shift, every reflection stands at its Bragg angle from
# the cell that zdvk writes on line 1 (hexagonal brucite), for both
# wavelengths.
pcr = open(os.path.join(root, "examples", "brucite", "brucite.pcr")).read()
pcr = pcr.replace("  0.00000   21.0  0.00000    0.0  0.00000    0.0 1.540560", "  0.00000   21.0  0.03000    0.0  0.06000    0.0 1.540560")
ref.check("0.06000" in pcr, "brucite.pcr: the shift line was not found")
with open(os.path.join(work, "shifted.pcr"), "w") as f:
    f.write(pcr)
r = subprocess.run([zdvk, "shifted", "brucite.xy"], cwd=work, env=env, capture_output=True, text=True, timeout=240)
ref.check(r.returncode == 0, f"zdvk shifted: status {r.returncode}: {r.stdout[-800:]}")
lines = open(os.path.join(work, "shifted.prf")).read().split("\n")
cell = [float(v) for v in lines[0].split("CELL:")[1].split("SPGR")[0].split()]
h2 = lines[1].split()
lam = (float(h2[2]), float(h2[3]))
ref.check(abs(float(h2[5]) - 0.03) < 1e-4 and abs(float(h2[6]) - 0.06) < 1e-4, f"shifted.prf: header {h2}")
wl = [int(w.split("\t")[7][3:6]) for w in lines if w.count("\t") == 7 and w.split("\t")[7].strip()[:1].isdigit()]
head, p, rr, e = driver_prf(os.path.join(work, "shifted.prf"))
ref.check(len(wl) == len(rr) and len(rr) > 20, f"shifted.prf: {len(rr)} reflections, {len(wl)} wavelength numbers")
worst = 0.0
for row, w in zip(rr, wl):
    c = int(row[3])
    h, k, l = ((c >> 16) & 255) - 128, ((c >> 8) & 255) - 128, (c & 255) - 128
    d = 1.0 / math.sqrt(4.0 / 3.0 * (h * h + h * k + k * k) / cell[0] ** 2 + l * l / cell[2] ** 2)
    s = lam[w - 1] / (2 * d)
    if s < 1:
        worst = max(worst, abs(float(row[0]) - 2 * math.degrees(math.asin(s))))
ref.check(worst < 2e-3, f"shifted.prf: a reflection stands {worst:.4f} degrees from its Bragg angle")
print(f"shifted.prf: {len(rr)} reflections at their Bragg angles within {worst:.5f} degrees")

# ---- Data files: the reader the program uses, against xyconv and numpy.
data_files = {"BT86_.UXD": "xyconv", "empyrean.xrdml": "xyconv", "scan.udf": "xyconv", "Brucite_X-Ray.xy": "numpy", "scan.csv": None}
for f, how in data_files.items():
    shutil.copy(os.path.join(patterns, f), work)
    path = os.path.join(work, f)
    r = subprocess.run([plot_driver, path], capture_output=True, text=True)
    ref.check(r.returncode == 0, f"{f}: {r.stdout[:300]}")
    got = np.array([[float(v) for v in l.split()] for l in r.stdout.splitlines()[1:]])
    if how == "xyconv" and shutil.which("xyconv"):
        out = os.path.join(work, f + ".xyconv")
        subprocess.run(["xyconv", path, out], check=True, capture_output=True)
        want = np.loadtxt(out, comments="#")[:, :2]
    elif how == "numpy":
        want = np.loadtxt(path, comments="#", skiprows=0, usecols=(0, 1), ndmin=2)
    else:
        continue
    # The UXD reader builds x from _START and _STEPSIZE; xylib takes the file's
    # x column, written with two or three decimals, which drifts from that by
    # up to a third of the step (0.0156 here): within half a step.
    xtol = 0.5 * 0.015592 if f.endswith(".UXD") else 1e-4
    ok = (got.shape == want.shape and np.allclose(got[:, 0], want[:, 0], rtol=0, atol=xtol)
          and np.allclose(got[:, 1], want[:, 1], rtol=1e-6, atol=1e-4))
    ref.check(ok, f"{f}: {got.shape} points differ from {how} {want.shape}: {got[:2]} / {want[:2]}")
    print(f"{f}: {len(got)} points agree with {how}")


# ---- The program, offscreen.
def md5(path):
    return hashlib.md5(open(path, "rb").read()).hexdigest()


def run(tag, args, script):
    s = os.path.join(work, tag + ".txt")
    with open(s, "w") as f:
        f.write("box 1 No preferences file\n" + script + "menu 40005\n")
    r = subprocess.run([prog] + args, cwd=work, env=dict(env, CARDOMEX_SCRIPT=s), capture_output=True, text=True, timeout=120)
    ref.check(r.returncode == 0, f"{tag}: status {r.returncode}: {r.stderr[-600:]}")
    return r


def colours(png):
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)
    h, w, _ = a.shape
    area = a[int(h * 0.25):int(h * 0.85), int(w * 0.16):int(w * 0.84)]
    red = ((area[:, :, 0] > 200) & (area[:, :, 1] < 80) & (area[:, :, 2] < 80)).sum()
    black = (area.sum(axis=2) < 100).sum()
    blue = ((area[:, :, 2] > 200) & (area[:, :, 0] < 80) & (area[:, :, 1] < 80)).sum()
    green = ((area[:, :, 1] > 100) & (area[:, :, 0] < 60) & (area[:, :, 2] < 60)).sum()
    return red, black, blue, green


before = {f: md5(os.path.join(work, f)) for f in prfs}
for name in prfs:
    png = os.path.join(shots, name.replace(".", "_") + ".png")
    run(name, [name], f"snapshot 0 {png}\n")
    red, black, blue, green = colours(png)
    ref.check(red > 50 and black > 200 and blue > 100 and green > 20,
              f"{name}: picture without its curves or ticks (red {red}, black {black}, blue {blue}, green {green})")
# Zoom by a dragged rectangle, pan, resize; the read-out follows the pointer.
z1, z2 = os.path.join(shots, "brucite_zoom.png"), os.path.join(shots, "brucite_resized.png")
run("zoom", ["brucite.prf", "900", "600"],
    f"drag 0 300 600 420 250\nsnapshot 0 {z1}\nmenu 40109\nmenu 40137\nresize 0 1000 700\nsnapshot 0 {z2}\n")
ref.check(colours(z1)[0] > 20, "zoomed picture without observed points")
ref.check(Image.open(z2).size[0] >= 1000, f"resized picture {Image.open(z2).size}")
for f in data_files:
    png = os.path.join(shots, "data_" + f.replace(".", "_") + ".png")
    run(f, [f], f"snapshot 0 {png}\n")
    red, black, blue, green = colours(png)
    ref.check(red > 50, f"{f}: the pattern is not drawn (red {red})")
# A name with blanks, in quotes, opens as typed.
os.makedirs(os.path.join(work, "my data"))
shutil.copy(os.path.join(work, "brucite.prf"), os.path.join(work, "my data", "bru cite.PRF"))
png = os.path.join(shots, "quoted.png")
run("quoted", ['"my data/bru cite.PRF"'], f"snapshot 0 {png}\n")
ref.check(colours(png)[0] > 50, "quoted name with blanks not opened")
# A .dat file asks for its format (dialog 104).
shutil.copy(os.path.join(patterns, "Brucite_X-Ray.xy"), os.path.join(work, "brucite_free.dat"))
png = os.path.join(shots, "asked_format.png")
run("dat", ["brucite_free.dat"], f"field 1010 104 1\nbutton 1 104\nsnapshot 0 {png}\n")
ref.check(colours(png)[0] > 50, ".dat file read as XYSIGMA not drawn")

# Bad input: a box with the reader's message, the program goes on, nothing is changed.
with open(os.path.join(work, "empty.prf"), "w"):
    pass
text = open(os.path.join(work, "brucite.prf")).read()
with open(os.path.join(work, "cut.prf"), "w") as f:
    f.write(text[:len(text) // 2])
with open(os.path.join(work, "binary.xy"), "wb") as f:
    f.write(bytes(range(256)) * 40)
# One point has no x range; x falling from the first point to the last.
head = "".join(open(os.path.join(root, "examples", "brucite", "brucite.xy")).readlines()[:6])
with open(os.path.join(work, "one_point.xy"), "w") as f:
    f.write(head + "10.0 5.0\n")
shutil.copy(os.path.join(work, "brucite.prf"), os.path.join(work, "pattern.gss"))
shutil.copy(os.path.join(work, "brucite.prf"), os.path.join(work, "noextension"))
bad = [("empty.prf", "ERROR: Reading line 1"), ("cut.prf", "Error reading profile for Prf="), ("binary.xy", "ERROR in file"),
       ("missing.prf", "ERROR 00: File not found"), ("noextension", "Unkown Data File format"),
       ("one_point.xy", "xmin value >= xmax value")]
for f, msg in bad:
    keep = md5(os.path.join(work, f)) if os.path.exists(os.path.join(work, f)) else None
    png = os.path.join(shots, "bad_" + f.replace(".", "_") + ".png")
    run("bad_" + f, [f], f"box 1 {msg}\nmenu 40016\nselector {os.path.join(work, 'brucite.prf')}\nsnapshot 0 {png}\n")
    ref.check(colours(png)[0] > 50, f"{f}: the program did not go on to open a good file after the box")
    if keep:
        ref.check(md5(os.path.join(work, f)) == keep, f"{f}: changed by the run")
# An extension that no reader takes: nothing is loaded and no box is shown
# (an unanswered box fails the script).
png = os.path.join(shots, "other_extension.png")
run("other_extension", ["pattern.gss"], f"snapshot 0 {png}\n")
ref.check(colours(png)[0] == 0, "pattern.gss: a file of another extension was loaded")
# A point only in a folder name: the text after it is the extension, which
# no reader takes.
os.makedirs(os.path.join(work, "sub.dat"), exist_ok=True)
shutil.copy(os.path.join(work, "brucite.prf"), os.path.join(work, "sub.dat", "noextension"))
png = os.path.join(shots, "point_in_folder.png")
run("point_in_folder", [os.path.join("sub.dat", "noextension")], f"snapshot 0 {png}\n")
ref.check(colours(png)[0] == 0, "sub.dat/noextension: a file without extension was loaded")
for f in prfs:
    ref.check(md5(os.path.join(work, f)) == before[f], f"{f}: changed by the runs")
# A data file whose fourth column holds a calculated pattern is a
# refinement's result: its calculated curve is drawn with the points; the
# same points without it show none.
xr = np.linspace(10, 50, 400)
obs = 100 + 900 * np.exp(-0.5 * ((xr - 20) / 1.5) ** 2)
calc = 100 + 900 * np.exp(-0.5 * ((xr - 40) / 1.5) ** 2)
for tag, cols in (("rietv", np.c_[xr, obs, np.full_like(xr, 10), calc]), ("plain", np.c_[xr, obs, np.full_like(xr, 10)])):
    np.savetxt(os.path.join(work, tag + ".xy"), cols, fmt="%.4f", header="calc\n! Scattering variable: 2theta", comments="")
    run(tag, [tag + ".xy"], f"snapshot 0 {os.path.join(shots, tag + '.png')}\n")
with_calc, without = colours(os.path.join(shots, "rietv.png"))[1], colours(os.path.join(shots, "plain.png"))[1]
ref.check(with_calc > without + 300, f"the calculated curve of a data file is not drawn ({with_calc} against {without} black pixels)")
# A million points open and are drawn (no fixed limit on the points).
n = 1000000
xb = np.linspace(5.0, 150.0, n)
np.savetxt(os.path.join(work, "million.xy"), np.c_[xb, 1000 + 800 * np.sin(xb * 3) ** 2], fmt="%.6f %.3f")
r = subprocess.run([plot_driver, os.path.join(work, "million.xy")], capture_output=True, text=True)
ref.check(r.stdout.startswith(f"npts {n}\n"), f"million.xy: {r.stdout[:40]}")
png = os.path.join(shots, "million.png")
run("million", ["million.xy"], f"snapshot 0 {png}\n")
ref.check(colours(png)[0] > 1000, "million.xy: not drawn")
# The recent-files list lies in the start folder: its lines are taken as
# written, with nothing reported; a name longer than 200 characters is cut
# to 200, lines past the fifth are ignored, and the list is written at exit.
mlf = os.path.join(work, "cardomex.mlf")
with open(mlf, "wb") as f:
    f.write(b"/data/a.prf\n\x00\x01binary\n")
run("odd_mlf", ["brucite.prf"], "")
got = open(mlf, "rb").read().split(b"\n")
ref.check(got[1:4] == [b"/data/a.prf", b"\x00\x01binary", b"-"] and got[0].endswith(b"brucite.prf"),
          f"recent files after odd lines: {got}")
with open(mlf, "w") as f:
    f.write("/d/" + "x" * 230 + "\n/d/b.xy\n-\n-\n-\n/d/sixth.xy\n")
run("long_mlf", [], "")
got = open(mlf).read().split("\n")
ref.check(got[:5] == ["/d/" + "x" * 197, "/d/b.xy", "-", "-", "-"] and "sixth" not in open(mlf).read(),
          f"recent files after a long and a sixth line: {got}")
os.remove(mlf)
# The preferences file: its window size is taken; a damaged one is named
# with its line, the defaults hold and the file is left as it was.
prefs = subprocess.run([plot_driver, "--preferences"], capture_output=True, text=True).stdout.splitlines()
ref.check(len(prefs) == 59, f"preferences file of {len(prefs)} lines")
set_file = os.path.join(home, ".qmx", "cdmxp050.set")
prefs[3] = " 1100  650" + prefs[3][10:]
with open(set_file, "w") as f:
    f.write("\n".join(prefs) + "\n")
png = os.path.join(shots, "preferences_size.png")
s = os.path.join(work, "prefs.txt")
with open(s, "w") as f:
    f.write(f"snapshot 0 {png}\nmenu 40005\n")
r = subprocess.run([prog, "brucite.prf"], cwd=work, env=dict(env, CARDOMEX_SCRIPT=s), capture_output=True, text=True, timeout=120)
ref.check(r.returncode == 0 and Image.open(png).size[0] >= 1100, f"preferences width not taken: {Image.open(png).size} {r.stderr[-300:]}")
# A width that is no number falls back to the preferences' width; the height is taken.
tall = Image.open(png).size[1]
r = subprocess.run([prog, "brucite.prf", "abc", "600"], cwd=work, env=dict(env, CARDOMEX_SCRIPT=s), capture_output=True,
                   text=True, timeout=120)
ref.check(r.returncode == 0 and Image.open(png).size[0] >= 1100 and Image.open(png).size[1] < tall - 30,
          f"abc 600: {Image.open(png).size} {r.stderr[-300:]}")
# The line style of profile 1: width 5 draws more of its colour; without a
# line its points show as markers.
red_of = {}
for tag, line in (("thin", prefs[16]), ("wide", "       255         0         5       255         2         5  T"),
                  ("markers", "       255        -1         1       255         2         5  T")):
    styled = list(prefs)
    styled[16] = line
    with open(set_file, "w") as f:
        f.write("\n".join(styled) + "\n")
    r = subprocess.run([prog, "Brucite_X-Ray.xy"], cwd=work, env=dict(env, CARDOMEX_SCRIPT=s), capture_output=True,
                       text=True, timeout=120)
    ref.check(r.returncode == 0, f"{tag}: {r.stderr[-300:]}")
    red_of[tag] = colours(png)[0]
ref.check(red_of["wide"] > 1.5 * red_of["thin"], f"red pixels of lines of width 5 and 1: {red_of}")
ref.check(red_of["markers"] > 100 and red_of["markers"] != red_of["thin"], f"markers of a style without line: {red_of}")
with open(set_file, "w") as f:
    f.write("\n".join(prefs) + "\n")
prefs[20] = "   255 red"
with open(set_file, "w") as f:
    f.write("\n".join(prefs) + "\n")
keep = md5(set_file)
with open(s, "w") as f:
    f.write(f"box 1 Error reading setting of profiles data\nsnapshot 0 {png}\nmenu 40005\n")
r = subprocess.run([prog, "brucite.prf"], cwd=work, env=dict(env, CARDOMEX_SCRIPT=s), capture_output=True, text=True, timeout=120)
ref.check(r.returncode == 0 and Image.open(png).size[0] < 1000, f"damaged preferences: {r.stderr[-300:]}")
ref.check(md5(set_file) == keep, "the damaged preferences file was written over")
os.remove(set_file)
# File > Open Pattern file, then Reset back to the empty window.
p1, p2 = os.path.join(shots, "menu_open_data.png"), os.path.join(shots, "menu_reset.png")
run("menu_open", [], f"menu 40014\nselector {os.path.join(work, 'Brucite_X-Ray.xy')}\nsnapshot 0 {p1}\nmenu 40019\nsnapshot 0 {p2}\n")
ref.check(colours(p1)[0] > 50 and colours(p2)[0] < 10, "Open Pattern file and Reset")
# The suite programs of Ext. Applications start through an argument vector:
# stubs in the suite directory record theirs; the control file of the last
# job (zandrovi.dir) reaches the editor as one argument, blanks and all.
suite = os.path.join(work, "suite stub")
os.makedirs(suite)
for prog_name in ("ovrin", "lumidor"):
    with open(os.path.join(suite, prog_name), "w") as f:
        f.write(f"#!/bin/sh\nprintf '%s\\n' \"$@\" > '{work}/{prog_name}.argv'\n")
    os.chmod(os.path.join(suite, prog_name), 0o755)
job_dir = os.path.join(work, "job dir")
os.makedirs(job_dir)
pcr = os.path.join(job_dir, "my job.pcr")
open(pcr, "w").close()
open(os.path.join(job_dir, "my job1.ykvx"), "w").close()
with open(os.path.join(home, ".zandrovi_dir"), "w") as f:
    f.write(f"{job_dir}\n{pcr}\n")
saved = env["ZANDROVI"]
env["ZANDROVI"] = suite
run("suite_programs", [], "menu 40117\nmenu 40108\nmenu 40142\nbox 1 gkirenza is not installed\n")
env["ZANDROVI"] = saved
for prog_name, want in (("ovrin", pcr), ("lumidor", os.path.join(job_dir, "my job1.ykvx"))):
    argv_file = os.path.join(work, prog_name + ".argv")
    for _ in range(50):
        if os.path.exists(argv_file):
            break
        time.sleep(0.1)
    got = open(argv_file).read().splitlines() if os.path.exists(argv_file) else None
    ref.check(got == [want], f"{prog_name} started with {got}, expected [{want!r}]")
# File > Export: the XY window with a background, the free format on an
# equal step; a second export answered No leaves the file as it was.
xys, dat = os.path.join(work, "export window.xys"), os.path.join(work, "export free")
run("export", ["brucite.prf"], f"menu 40209\nfield 1674 183 20\nfield 1681 183 40\nfield 1685 183 0.5\nfield 1686 183 -3\n"
    f"button 1 183\nselector {xys}\nmenu 40208\nselector {dat}\n")
head, p, rr, e = driver_prf(os.path.join(work, "brucite.prf"))
got = np.loadtxt(xys, comments="!", skiprows=6)
inside = p[(p[:, 0] >= 20) & (p[:, 0] <= 40)]
ref.check(got.shape[0] == len(inside) and np.allclose(got[:, 0], inside[:, 0], atol=1e-4)
          and np.allclose(got[:, 1], inside[:, 1] - (0.5 * inside[:, 0] - 3), atol=2e-3), f"XY export: {got.shape} against {inside.shape}")
lines = open(dat + ".dat").read().splitlines()
x0, step, x1 = (float(v) for v in lines[0].split()[:3])
vals = np.array([float(l[k:k + 8]) for l in lines[1:] for k in range(0, len(l), 8)])
grid = x0 + step * np.arange(len(vals))
ref.check(len(vals) == len(p) and abs(x1 - p[-1, 0]) < 1e-4, f"free export: {len(vals)} values, {x0} {step} {x1}")
# scipy's cubic spline through the same points, away from the two ends
# (where the end conditions differ): within the rounding of the format.
spline = ref.require("scipy.interpolate").CubicSpline(p[:, 0], p[:, 1], bc_type="natural")
far = slice(20, len(vals) - 20)
# (The grid is summed in single precision: allow its error times the slope.)
worst = (np.abs(vals[far] - spline(grid[far])) - 3e-5 * np.abs(spline(grid[far], 1))).max()
ref.check(worst < 0.06, f"free export: intensities on the equal step differ from scipy by {worst}")
keep = md5(xys)
run("export_no", ["brucite.prf"], f"menu 40209\nbutton 1 183\nselector {xys}\nbox 2 The file exist\n")
ref.check(md5(xys) == keep, "XY export answered No changed the file")
print(f"exports: {len(got)} XY points in the window, {len(vals)} free-format values agree")
# Buffer files: two data files saved as a buffer, then loaded in one format
# (dialog 104); a buffer whose second file is missing names it and keeps
# the profile result loaded before; a second profile result asks first.
xy1 = os.path.join(work, "Brucite_X-Ray.xy")
xy2 = os.path.join(work, "half.xy")
a = np.loadtxt(xy1, comments="#", usecols=(0, 1))
np.savetxt(xy2, np.c_[a[:, 0], 0.5 * a[:, 1]], fmt="%.4f %.2f")
buf = os.path.join(work, "series.buf")
run("buffer_save", [xy1], f"menu 40014\nselector {xy2}\nmenu 40009\nselector {buf[:-4]}\n")
ref.check(open(buf).read().splitlines() == [xy1, xy2], f"saved buffer: {open(buf).read()!r}")
with open(buf, "w") as f:
    f.write("! two patterns\nTITLE Brucite halves\nBrucite_X-Ray.xy\nhalf.xy\n")
png = os.path.join(shots, "buffer.png")
run("buffer_load", [], f"menu 40015\nselector {buf}\nfield 1010 104 1\nbutton 1 104\nsnapshot 0 {png}\n")
red, black, blue, green = colours(png)
ref.check(red > 50 and blue > 50, f"buffer: both profiles drawn (red {red}, blue {blue})")
# A blank line ends the list of files: one between the files keeps the second
# out, one at the top lists nothing.
for body, want in (("Brucite_X-Ray.xy\n\nhalf.xy\n", ["Brucite_X-Ray.xy"]), ("\nBrucite_X-Ray.xy\nhalf.xy\n", [])):
    with open(buf, "w") as f:
        f.write(body)
    r = run("buffer_blank", [], f"menu 40015\nselector {buf}\nfield 1010 104 1\nbutton 1 104\n")
    read = [os.path.basename(l.split("Reading file:", 1)[1].strip()) for l in r.stdout.splitlines() if "Reading file:" in l]
    ref.check(read == want, f"buffer {body!r}: read {read}, not {want}")
with open(buf, "w") as f:
    f.write("Brucite_X-Ray.xy\nno such.xy\n")
run("buffer_missing", ["brucite.prf"], f"menu 40015\nselector {buf}\nfield 1010 104 1\nbutton 1 104\n"
    f"box 1 ERROR Opening file: {os.path.join(work, 'no such.xy')}\nsnapshot 0 {png}\n")
ref.check(colours(png)[3] > 20, "the profile result loaded before the buffer was given up")
run("prf_twice", ["brucite.prf"], f"menu 40016\nselector {os.path.join(work, 'zn2dobdc.prf')}\nbox 1 The main window contain a PRF profile\n"
    f"menu 40016\nselector {os.path.join(work, 'mag_tof.prf')}\nbox 2 zn2dobdc.prf\n")
# An ISIS multi-bank file (format chosen in dialog 104): bank 2 runs
# backwards and is left out with its message; banks 1 and 3 are drawn.
isis = os.path.join(work, "banks.dat")
with open(isis, "w") as f:
    f.write("three banks\nfac_y 1.0\n")
    for b, (x0, x1, h) in enumerate(((1000, 5000, 400), (5000, 1000, 300), (1000, 5000, 150)), start=1):
        f.write(f"BANK {b}\n")
        for x in np.linspace(x0, x1, 200):
            f.write(f"{x:.2f} {h + 100 * math.sin(x / 300):.3f} 1.0\n")
png = os.path.join(shots, "isis_banks.png")
run("isis", [], f"menu 40014\nselector {isis}\nfield 1602 104 1\nbutton 1 104\nbox 1 xmin value >= xmax value\nsnapshot 0 {png}\n")
red, black, blue, green = colours(png)
ref.check(red > 50 and blue > 50, f"ISIS banks 1 and 3 not both drawn (red {red}, blue {blue})")
# The editing tools by mouse: three background points clicked and saved
# (.bgr), two peaks clicked and saved as a peak list and as TREOR input;
# the points stand where they were clicked, in the units of the plot.
bgr, aps, inp, ito, sat, dic = (os.path.join(work, n) for n in ("picked.bgr", "picked.aps", "picked.inp", "picked.ito", "picked.sat", "picked.dic"))
png = os.path.join(shots, "background_points.png")
run("editing", ["brucite.prf"], "menu 40138\nmenu 40144\nclick 0 1 700 300\nclick 0 1 400 320\nclick 0 1 500 310\n"
    f"snapshot 0 {png}\nmenu 40002\nselector {bgr}\nmenu 40139\n"
    "menu 40096\nmenu 40093\nclick 0 1 450 500\nclick 0 1 350 600\n"
    f"menu 40010\nselector {aps}\nmenu 40191\nbutton 1 168\nselector {inp[:-4]}\n"
    "box 1 Do you want to run TREOR90?\nbox 1 treor90 is not installed\n"
    f"menu 40098\nfield 1384 150 1\nbutton 1 150\nselector {dic[:-4]}\nbox 2 MARBIX06\n"
    f"menu 40160\nbutton 1 167\nselector {ito[:-4]}\nbox 2 ITO15\n"
    f"menu 40177\nfield 1574 164 1\nbutton 1 164\nselector {sat}\nbox 2 Qorvex\n")
b = np.loadtxt(bgr, comments="!")
head, p, rr, e = driver_prf(os.path.join(work, "brucite.prf"))
ref.check(b.shape == (3, 2) and np.all(np.diff(b[:, 0]) > 0) and p[0, 0] < b[0, 0] < b[-1, 0] < p[-1, 0],
          f"background points {b}")
# 180 to 1020 graphics units span the x range of the plot: the clicks at 400, 500, 700.
span = (b[2, 0] - b[0, 0]) / 300.0
ref.check(abs((b[1, 0] - b[0, 0]) / span - 100) < 0.5, f"background points not where clicked: {b[:, 0]}")
ref.check(open(bgr).readline().strip() == "! Data file : brucite.prf", "background file header")
a = np.loadtxt(aps, comments="!")
ref.check(a.shape == (2, 3) and a[0, 0] < a[1, 0] and a[0, 1] > a[1, 1], f"peak list {a}")
t = open(inp).read()
ref.check("CHOICE=3," in t and t.rstrip().endswith("END*") and "! DATA FILE: brucite.prf" in t, f"TREOR input {t[:200]}")
# Every preset of the TREOR dialog, as the input file holds it: the
# wavelength field starts at wavelength 1 of the "! WAVE:" comment.
wave1 = float(t.split("! WAVE:")[1].split()[0])
keys = {l.strip().split("=")[0]: float(l.strip().split("=")[1].rstrip(",")) for l in t.splitlines()
        if "=" in l and not l.startswith("!")}
ref.check(keys == {"CHOICE": 3, "WAVE": round(wave1 if wave1 > 0 else 1.540599, 5), "MONO": 125.0, "VOL": 1500.0,
                   "CEM": 20.0, "MERIT": 10.0}, f"TREOR input presets {keys}")
t = open(dic).read().splitlines()
ref.check(len(t) == 12 and t[6].startswith("   1   2   1   1   1   1   0   0") and t[2] == "! DATA FILE: brucite.prf", f"indexing input {t}")
# Every preset of the indexing dialog: cell edges, volumes, angles; the
# wavelength, weight and densities; the error, the figure of merit and the
# switches.
nums = [[float(v) for v in l.split("!")[0].split()] for l in t[7:10]]
wave1 = float(t[4].split("! WAVE:")[1].split()[0])
ref.check(nums == [[25.0, 25.0, 25.0, 0.0, 2500.0, 90.0, 125.0], [round(wave1 if wave1 > 0 else 1.540599, 5), 0.0, 0.0, 0.0],
                   [0.03, 10.0, 0, 0, 1, 0, 2]], f"indexing input presets {nums}")
t = open(ito).read().splitlines()
ref.check(len(t) == 7 and abs(float(t[3]) - a[0, 0]) < 1e-4 and t[-1] == "END", f"ITO input {t}")
t = open(sat).read()
ref.check("\nSPGR     P -3 m 1" in t and "\nK_COMMENSURATE\nCWTOL        1.54056    0.300\n" in t and "\n2THETA_LIST      2\n" in t, f"QORVEX input {t}")
print(f"editing: {len(b)} background points, {len(a)} peaks saved")
# The ITO and TREOR selectors leave the working directory where it was: a
# peak list named without a folder afterwards lands there, not beside them.
sub = os.path.join(work, "indexing")
os.makedirs(sub, exist_ok=True)
for stale in (os.path.join(work, "after.aps"), os.path.join(sub, "after.aps")):
    if os.path.exists(stale):
        os.remove(stale)
run("indexing_dir", ["brucite.prf"], "menu 40096\nmenu 40093\nclick 0 1 450 500\n"
    f"menu 40160\nbutton 1 167\nselector {os.path.join(sub, 'one')}\nbox 2 ITO15\n"
    f"menu 40191\nbutton 1 168\nselector {os.path.join(sub, 'one')}\nbox 2 TREOR90\n"
    "menu 40010\nselector after.aps\n")
ref.check(os.path.exists(os.path.join(sub, "one.ito")) and os.path.exists(os.path.join(sub, "one.inp")),
          "ITO and TREOR inputs not written in the chosen folder")
ref.check(os.path.exists(os.path.join(work, "after.aps")) and not os.path.exists(os.path.join(sub, "after.aps")),
          "the ITO or TREOR selector changed the working directory")
# A raw multidetector file (.d20: 20 detectors), corrected for efficiency:
# 20 profiles, shifted in angle by the detector shifts.
raw = os.path.join(work, "nickel run.d20")
with open(raw, "w") as f:
    f.write("Ni\nlambda : 1.594\nfree\n" + " ".join(["2.0"] * 20) + "\n" + " ".join(f"{0.1 * d:.1f}" for d in range(20)) + "\n")
    f.write("0.1\n1000\n20\n300\nowner\nfree\ndesc\n")
    for xv in np.arange(10.0, 60.0, 0.05):
        f.write(f"{xv:.2f} " + " ".join(f"{200 + 150 * math.sin(xv + d):.1f}" for d in range(20)) + "\n")
png = os.path.join(shots, "raw_d20.png")
run("raw", [], f"menu 40157\nselector {raw}\nfield 1525 158 1\nbutton 1 158\nsnapshot 0 {png}\n")
red, black, blue, green = colours(png)
ref.check(red > 50 and blue > 50, f"raw multidetector file not drawn (red {red}, blue {blue})")
# Excluded region by a dragged band, an offset by an arrow (confirmed) and a
# scaling of x (pivot, then factor; cancelled): the picture shows the new
# region, the boxes ask first.
def grey(png):
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)
    return int(((a[:, :, 0] == 192) & (a[:, :, 1] == 192) & (a[:, :, 2] == 192)).sum())
g0, g1 = os.path.join(shots, "excluded_before.png"), os.path.join(shots, "excluded_after.png")
run("excluded", ["brucite.prf"], f"snapshot 0 {g0}\nmenu 40110\ndrag 0 700 400 850 400\nsnapshot 0 {g1}\n")
run("offset_scale", ["brucite.xy"], "menu 40149\ncell 1340 105 3 1 1\nbutton 1 105\ndrag 0 500 400 520 450\n"
    "box 1 The following profiles will be shift to\n"
    "menu 40124\ncell 1416 154 3 1 1\nbutton 1 154\nclick 0 1 600 400\ndrag 0 600 400 700 400\nbox 2 X' = \n")
# The points of the new region drawn again over the curve in the region's colour.
ref.check(grey(g1) > grey(g0) + 150, f"excluded region not drawn ({grey(g0)} -> {grey(g1)} grey pixels)")
# Recent files reopen by their extension (lower or upper case); an unknown
# one, or one of mixed case, is refused.
shutil.copy(xy1, os.path.join(work, "upper.XYS"))
shutil.copy(xy1, os.path.join(work, "mixed.Xys"))
with open(mlf, "w") as f:
    f.write(f"{os.path.join(work, 'upper.XYS')}\n{os.path.join(work, 'brucite.pcr')}\n{buf}\n{os.path.join(work, 'mixed.Xys')}\n-\n")
png = os.path.join(shots, "recent_upper.png")
run("recent", [], f"menu 40038\nsnapshot 0 {png}\nmenu 40067\nbox 1 Unknown file extension\n"
    "menu 40068\nfield 1010 104 1\nbutton 1 104\nbox 1 no such.xy\n"
    "menu 40069\nbox 1 Unknown file extension\n")
ref.check(colours(png)[0] > 50, "recent file upper.XYS not opened")
os.remove(mlf)
# A peak-fit control file loaded in the profile-fitting mode: its range and
# peaks are drawn on the plot.
pik = os.path.join(work, "brucite fit.pik")
with open(pik, "w") as f:
    f.write("Brucite 001\n! Ang_init   Ang_fin  Nbac Npeak  Ncyc   Inte  Inst  Jobt  Cont Weight Corr Constr   Percent\n")
    f.write("   17.0  20.0 2 2 20 0 1 0 1 50 0 10\n  1.540560  1.544390  <=  Lambda1 & Lambda2\n!  Global Profile Parameters:\n")
    f.write("  0.5 1\n 0.0 0\n 0.0 0\n" + " 0.01 1\n" * 6 + "!  Background Parameters:\n 17.0 300 1\n 20.0 300 1\n")
    f.write("!  Reflection Parameters:\n 18.0 30000 0 0 1 1 0 0\n 19.0 20000 0 0 1 1 0 0\n")
def fit_points(png):  # the fit tool's points and peak lines, blue on olive rims
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)
    olive = (abs(a[:, :, 0] - 128) < 30) & (abs(a[:, :, 1] - 128) < 30) & (a[:, :, 2] < 60)
    blue = (a[:, :, 2] > 150) & (a[:, :, 0] < 60) & (a[:, :, 1] < 60)
    return int(olive.sum()), int(blue.sum())
png = os.path.join(shots, "pik_loaded.png")
# The command itself draws nothing before the fit: the set-up cancelled, the
# next drawing (the view-target switch, there and back) shows the file's
# points and peaks.
run("pik", ["Brucite_X-Ray.xy"],
    f"menu 40095\nmenu 40224\nselector {pik}\nbutton 2 170\nmenu 40111\nmenu 40111\nsnapshot 0 {png}\n")
olive, blue = fit_points(png)
ref.check(olive > 5 and blue > 20, f"the peaks of the peak-fit file are not drawn (olive {olive}, blue {blue} pixels)")
# A fitted-peak file (.xrf) opens with its peaks as reflection ticks.
xrf = os.path.join(work, "fit.xrf")
with open(xrf, "w") as f:
    f.write("Fit of two peaks\nxrft\n Scattering Variable: 2Theta\n Number of points: 200\n Number of peaks : 2\n x y\n")
    xs = np.linspace(20, 30, 200)
    ys = 100 + 900 * np.exp(-0.5 * ((xs - 23) / 0.2) ** 2) + 500 * np.exp(-0.5 * ((xs - 27) / 0.2) ** 2)
    for i, (xv, yv) in enumerate(zip(xs, ys)):
        tail = f" {[23.0, 27.0][i]} 0 {[900, 500][i]} 0.47 0.5 (1 0 0)" if i < 2 else ""
        f.write(f" {xv:.4f} {yv:.2f} {yv:.2f} 0 100{tail}\n")
png = os.path.join(shots, "fitted_peaks.png")
run("xrf", [xrf], f"snapshot 0 {png}\n")
red, black, blue, green = colours(png)
ref.check(red > 50 and green > 5, f"fitted-peak file not drawn with its ticks (red {red}, green {green})")
# Its scattering variable "2Theta" is the plot's 2theta: a peak picked on it
# goes to the propagation-vector input under the 2theta list keyword.
xrf_sat = os.path.join(work, "xrf.sat")
run("xrf_sat", [xrf], "menu 40096\nmenu 40093\nclick 0 1 450 500\n"
    f"menu 40177\nbutton 1 164\nselector {xrf_sat}\nbox 2 Qorvex\n")
t = open(xrf_sat).read() if os.path.exists(xrf_sat) else ""
ref.check("\n2THETA_LIST      1\n" in t, f"QORVEX input of a fitted-peak file: {t[-300:]!r}")
# A fitted-peak file that declares more peaks than points opens with a
# tick for each of its point lines and the other peaks as allocated (at 0).
xrf_more = os.path.join(work, "more peaks.xrf")
with open(xrf_more, "w") as f:
    f.write("More peaks\nxrft\n\n Number of points: 3\n Number of peaks : 5\n x y\n")
    for xv, yv in ((20.0, 100.0), (21.0, 300.0), (22.0, 150.0)):
        f.write(f" {xv:.4f} {yv:.2f} {yv:.2f} 0 10 {xv} 0 {yv} 0.4 0.5 (1 0 0)\n")
run("xrf_more", [xrf_more], "")
head, p, rr, e = driver_prf(xrf_more)
ref.check(int(head[1]) == 3 and len(rr) == 5 and [float(r[0]) for r in rr] == [20.0, 21.0, 22.0, 0.0, 0.0],
          f"fitted-peak file with more peaks than points: {head} {rr}")
# Help > user's guide: the text editor of the preferences gets the document
# of the suite folder (a folder with blanks) as one argument.
stubs = os.path.join(work, "stubs")
os.makedirs(stubs, exist_ok=True)
editor = os.path.join(stubs, "editor")
with open(editor, "w") as f:
    f.write(f"#!/bin/sh\nprintf '%s\\n' \"$@\" > '{work}/editor.argv'\n")
os.chmod(editor, 0o755)
os.makedirs(os.path.join(suite, "Docs"), exist_ok=True)
open(os.path.join(suite, "Docs", "zandrovi.ins"), "w").close()
prefs = subprocess.run([plot_driver, "--preferences"], capture_output=True, text=True).stdout.splitlines()
prefs[7] = editor
with open(set_file, "w") as f:
    f.write("\n".join(prefs) + "\n")
env["ZANDROVI"] = suite
s_ed = os.path.join(work, "editor.txt")
with open(s_ed, "w") as f:
    f.write("menu 40082\nmenu 40005\n")
r = subprocess.run([prog], cwd=work, env=dict(env, CARDOMEX_SCRIPT=s_ed), capture_output=True, text=True, timeout=120)
env["ZANDROVI"] = saved
os.remove(set_file)
argv_file = os.path.join(work, "editor.argv")
for _ in range(50):
    if os.path.exists(argv_file):
        break
    time.sleep(0.1)
got = open(argv_file).read().splitlines() if os.path.exists(argv_file) else None
ref.check(r.returncode == 0 and got == [os.path.join(suite, "Docs", "zandrovi.ins")], f"text editor started with {got}: {r.stderr[-300:]}")
# An integrated-intensity list opens as observed and calculated intensities
# against sin(theta)/lambda; an empty one opens as an empty profile, no box.
mono = os.path.join(work, "nacl_int.prf")
with open(mono, "w") as f:
    f.write("NaCl integrated\n Sinthet/lamb       Gobs        Gcal      Sigma     DIF/Sigma  h   k   l   iv\n")
    for i in range(60):
        f.write(f" {0.1 + 0.01 * i:.4f} {1000 * math.exp(-3 * i / 60) + 20 * math.sin(i):.2f} {1000 * math.exp(-3 * i / 60):.2f} 5.0 0.0 {i % 5} {i % 3} {i % 2} 0\n")
png = os.path.join(shots, "integrated.png")
run("mono", [mono], f"snapshot 0 {png}\n")
ref.check(colours(png)[1] > 100, "integrated-intensity list not drawn")
with open(os.path.join(work, "empty_int.prf"), "w") as f:
    f.write("NaCl\n Sinthet/lamb       Gobs\n")
run("mono_empty", ["empty_int.prf"], "")
# Two patterns on a logarithmic scale, with the legend of their names.
png = os.path.join(shots, "log_scale.png")
run("log", [xy1], f"menu 40014\nselector {xy2}\nmenu 40226\nsnapshot 0 {png}\n")
red, black, blue, green = colours(png)
ref.check(red > 50 and blue > 50, f"logarithmic plot of two patterns (red {red}, blue {blue})")
# The pictures against the committed ones, with the kit's tolerance.
ref.compare_pictures(["brucite_prf", "data_Brucite_X-Ray_xy", "menu_reset", "isis_banks", "raw_d20", "log_scale",
                      "background_points", "pik_loaded", "fitted_peaks"],
                     shots, os.path.join(root, "plot", "tests", "pictures"))
# The quick-view window: the readable profile files of a folder (an empty
# one named in a box), the next one on show, copied into the main window.
qv = os.path.join(work, "quick view")
os.makedirs(qv)
for f in ("brucite.prf", "zn2dobdc.prf"):
    shutil.copy(os.path.join(work, f), qv)
shutil.copy(xrf, qv)
open(os.path.join(qv, "broken.prf"), "w").close()
q1, q2, q3 = (os.path.join(shots, n + ".png") for n in ("quickview_first", "quickview_next", "quickview_copied"))
run("quickview", [], f"menu 40030\nmenu 40127\nselector {qv}\nbox 1 broken.prf\nsnapshot 1 {q1}\nmenu 40131\n"
    f"snapshot 1 {q2}\nmenu 40126\nsnapshot 0 {q3}\nmenu 40114\n")
ref.check(colours(q1)[0] > 20 and colours(q2)[0] > 20, "quick view: the files on show are not drawn")
ref.check(md5(q1) != md5(q2), "quick view: the next file looks like the first")
ref.check(colours(q3)[0] > 50 and colours(q3)[3] > 20, "quick view: the file was not copied into the main window")
# Live reflections: clicks down the plot at 2theta 38; those in the tick
# band copy the reflections there into the clipboard window.
clip = os.path.join(shots, "clipboard.png")
clicks = "".join(f"click 0 1 371 {y}\n" for y in range(130, 500, 6))  # at 2theta 38
run("live_reflections", ["brucite.prf"], "menu 40033\nfield 1260 117 1\nbutton 1 115\nbutton 2 115\n" + clicks +
    f"snapshot dialog 128 {clip}\n")
a = np.asarray(Image.open(clip).convert("L"))
ref.check((a < 80).sum() > 300, "the clipboard window holds the listing of reflections")
# Options > Preferences: Apply then "Save global preferences" writes the
# file whole under ~/.qmx; an edit saved without Apply is not written; the
# next run reads the file without a box.
run("prefs_dialog", ["brucite.prf"], "menu 40033\nfield 1236 118 0\nfield 1233 118 /opt/tools/my editor\n"
    "field 1395 117 1\nbutton 1 115\nbutton 1076 115\nfield 1233 118 not applied\nbutton 1321 115\nbutton 2 115\n")
lines = open(set_file).read().split("\n")
ref.check(len(lines) == 60 and lines[7].rstrip() == "/opt/tools/my editor" and len(lines[7]) == 200
          and lines[42].endswith("  T  T  T  T"), f"saved preferences: {lines[7][:40]!r} {lines[42]!r}")
keep = md5(set_file)
with open(s_ed, "w") as f:
    f.write("menu 40005\n")
r = subprocess.run([prog], cwd=work, env=dict(env, CARDOMEX_SCRIPT=s_ed), capture_output=True, text=True, timeout=120)
ref.check(r.returncode == 0 and md5(set_file) == keep, f"run with the saved preferences: {r.stderr[-300:]}")
os.remove(set_file)
ref.finish()
