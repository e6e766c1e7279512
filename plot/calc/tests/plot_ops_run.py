"""cardomex-2006 run offscreen through the menus of the profile operations:
sums and means of real patterns against numpy (single precision, in the
order ticked), multiplication twice with its efficiency file, the
efficiency correction of a file, deletion and sorting (the first profile
exported and read back), the excluded regions inserted and deleted with
the control file left as it was, HKL Gen's positions
against gemmi over many groups and cells and drawn in the program, and the
pair-distribution input file written and run by harvend.
PLOT_SHOTS=DIR keeps the pictures."""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
gemmi = ref.require("gemmi")
Image = ref.require("PIL.Image")

prog = ref.driver()
hklgen, zdvk, harvend = ref.args()[:3]
root = os.environ["TELK_SOURCE_DIR"]
cifs = os.path.join(root, "converters", "velmarot", "tests", "data")
work = tempfile.mkdtemp(prefix="plotops-")
shots = os.environ.get("PLOT_SHOTS", work)
os.makedirs(shots, exist_ok=True)
home = os.path.join(work, "home")
os.makedirs(home)
env = dict(os.environ, ZANDROVI=os.path.join(work, "no-suite"), HOME=home, QT_QPA_PLATFORM="offscreen")


def run(tag, args, script, extra_env=None):
    s = os.path.join(work, tag + ".txt")
    with open(s, "w") as f:
        f.write("box 1 No preferences file\n" + script + "menu 40005\n")
    r = subprocess.run([prog] + args, cwd=work, env=dict(env, CARDOMEX_SCRIPT=s, **(extra_env or {})),
                       capture_output=True, text=True, timeout=180)
    ref.check(r.returncode == 0, f"{tag}: status {r.returncode}: {r.stderr[-800:]}")
    return r


def export(name):
    """The script steps that write profile 1 as an XYS file."""
    return f"menu 40209\nbutton 1 183\nselector {os.path.join(work, name)}\n"


def read_xys(name):
    rows, title, temp = [], "", None
    for line in open(os.path.join(work, name)):
        w = line.split()
        if line.startswith("TITLE"):
            title = line[5:].strip().lstrip(":").strip()
            if " at " in title and title.endswith(" K"):  # the temperature the test wrote into the title
                temp = float(title.split(" at ")[1][:-2])
        elif line.startswith("TEMP"):
            temp = float(w[1])
        elif len(w) == 3 and not line.startswith(("!", "INTER", "COND", "FILE")):
            try:
                rows.append([float(v) for v in w])
            except ValueError:
                pass
    return np.array(rows), title, temp


def close(a, b, rel=2e-6, what="", written=6e-6):
    """Equal within rel, or within the rounding of the file's decimals."""
    a, b = np.asarray(a, float), np.asarray(b, float)
    ok = a.shape == b.shape and np.all(np.abs(a - b) <= rel * np.maximum(1.0, np.abs(b)) + written)
    ref.check(ok, f"{what}: largest difference {np.max(np.abs(a - b)) if a.shape == b.shape else a.shape}")


# ---- Real patterns on one grid: brucite and two made from it, each with a
# temperature; the x texts are the file's own, so the grids are identical.
src = [l.split() for l in open(os.path.join(root, "examples", "brucite", "brucite.xy")) if l[:1].isdigit()]
x_txt = [w[0] for w in src]
y1 = np.array([float(w[1]) for w in src], np.float32)
ys = {300: y1, 100: np.float32(0.7) * y1 + np.float32(10.5), 200: np.sqrt(y1).astype(np.float32) * np.float32(3)}
for t, y in ys.items():
    with open(os.path.join(work, f"p{t}.xys"), "w") as f:
        f.write(f"XYDATA\nTITLE pattern at {t} K\nTEMP {t}.0\nINTER 1 1 0 0\n! made from brucite.xy\n! x y sigma\n")
        f.writelines(f"{xt} {v:.4f} {max(np.sqrt(abs(v)), 1):.4f}\n" for xt, v in zip(x_txt, y))
ys = {t: np.array([float(l.split()[1]) for l in open(os.path.join(work, f"p{t}.xys")) if l[:1].isdigit()], np.float32)
      for t in ys}
x = np.array([float(v) for v in x_txt], np.float32)
opened = "".join(f"menu 40014\nselector {os.path.join(work, n)}\n" for n in ("p100.xys", "p200.xys"))
tick3 = "".join(f"cell 1331 141 4 {r} 1\n" for r in (1, 2, 3))
drop3 = "menu 40037\n" + "".join(f"cell 1220 138 2 {r} 1\n" for r in (1, 2, 3)) + "button 1 138\nbox 1 Are you sure?\n"

# Sum: ((y300 + y100) + y200) in single precision, the first ticked profile's sigma.
run("sum", ["p300.xys"], opened + "menu 40100\n" + tick3 + "button 1 141\n" + drop3 + export("sum.xys"))
got, title, _ = read_xys("sum.xys")
want = (ys[300] + ys[100]) + ys[200]
close(got[:, 1], want, what="sum of three profiles")
close(got[:, 0], x, what="x of the sum")
ref.check(title == "Summation of profiles", f"sum title: {title!r}")
close(got[:, 2], np.sqrt(np.maximum(ys[300], 1)), rel=1e-5, what="the sum keeps the first profile's sigma")
# Average of the last two ticked (rows 2 and 3): the first ticked row gives the rest.
# Its temperature is the first ticked one's (100 K): sorted up it comes
# before the 200 K pattern it follows in the list.
average = "menu 40123\ncell 1331 141 4 2 1\ncell 1331 141 4 3 1\nbutton 1 141\n"
run("average", ["p300.xys"], opened + average + drop3 + export("avg.xys"))
got, title, _ = read_xys("avg.xys")
close(got[:, 1], (ys[100] + ys[200]) / np.float32(2), what="average of two profiles", written=5.1e-5)
ref.check(title == "Average of profiles", f"average: title {title!r}")
run("average_sorted", ["p300.xys"], opened + average + "menu 40037\ncell 1220 138 2 2 1\nbutton 1 138\n"
    "box 1 Are you sure?\nmenu 40025\nbutton 1320 142\nbutton 1 142\n" + export("avg_sorted.xys"))
ref.check(read_xys("avg_sorted.xys")[1] == "Average of profiles", "the average does not take the first ticked temperature")

# A measured X-ray pattern (SiC + Zn, fityk's sample data) and a second
# count of it (Poisson, same points): their mean and their sum against numpy.
sic = os.path.join(root, "plot", "tests", "data", "SiC_Zn.xy")
sic_x = [l.split()[0] for l in open(sic) if l.strip()]
sic_y = np.array([float(l.split()[1]) for l in open(sic) if l.strip()], np.float32)
recount = np.random.default_rng(3).poisson(sic_y).astype(np.float32)
shutil.copy(sic, os.path.join(work, "sic1.xy"))
with open(os.path.join(work, "sic2.xy"), "w") as f:
    f.writelines(f"{xt} {int(v)}\n" for xt, v in zip(sic_x, recount))
for tag, menu, want in (("sic_mean", 40123, (sic_y + recount) / np.float32(2)), ("sic_sum", 40100, sic_y + recount)):
    run(tag, ["sic1.xy"], f"menu 40014\nselector {os.path.join(work, 'sic2.xy')}\nmenu {menu}\nbutton 1332 141\nbutton 1 141\n"
        "menu 40037\ncell 1220 138 2 1 1\ncell 1220 138 2 2 1\nbutton 1 138\nbox 1 Are you sure?\n" + export(tag + ".xys"))
    got = read_xys(tag + ".xys")[0]
    close(got[:, 1], want, what=f"{tag} of SiC_Zn and its recount")
    close(got[:, 0], np.array([float(v) for v in sic_x], np.float32), what=f"x of the {tag}")

# Refusals, each named; Cancel says nothing.
off, short = os.path.join(work, "moved.xys"), os.path.join(work, "short.xys")
for name, n, dx in ((off, len(x_txt), 0.001), (short, 7000, 0)):
    with open(name, "w") as f:
        f.write("XYDATA\nTITLE moved\nTEMP 0\nINTER 1 1 0 0\n!\n!\n")
        f.writelines(f"{float(xt) + (dx if i == 100 else 0):.4f} {v:.4f}\n" for i, (xt, v) in enumerate(zip(x_txt[:n], ys[300])))
run("sum_refused", ["p300.xys"],
    f"menu 40014\nselector {short}\nmenu 40014\nselector {off}\n"
    "menu 40100\nbutton 1 141\nbox 1 ERROR: No profile selected to make sum/average\n"
    "menu 40100\ncell 1331 141 4 1 1\nbutton 1 141\nbox 1 ERROR: Only one profile selected to make sum/average\n"
    "menu 40100\ncell 1331 141 4 1 1\ncell 1331 141 4 2 1\nbutton 1 141\n"
    "box 1 ERROR: The X step size of selected profiles are not equal\n"
    "menu 40123\ncell 1331 141 4 1 1\ncell 1331 141 4 3 1\nbutton 1 141\n"
    "box 1 ERROR: The points of selected profiles are at different positions\n"
    "menu 40123\nbutton 1332 141\nbutton 2 141\n" + export("after_refusals.xys"))
close(read_xys("after_refusals.xys")[0][:, 1], ys[300], what="the refusals leave profile 1")

# ---- Deletion: of A B C D, B and D go ("No" first keeps the ticks), then A.
run("delete", ["p300.xys"], opened + f"menu 40014\nselector {off}\n"
    "menu 40037\ncell 1220 138 2 2 1\ncell 1220 138 2 4 1\nbutton 1 138\nbox 2 moved.xys\nbutton 1 138\n"
    "box 1 Are you sure?\nmenu 40037\ncell 1220 138 2 1 1\nbutton 1 138\nbox 1 p300.xys\n" + export("left.xys"))
_, title, temp = read_xys("left.xys")
ref.check(temp == 200.0, f"after deleting B, D and then A the first profile is C (temperature {temp})")

# ---- Sorting by temperature, ascending then descending.
run("sort_up", ["p300.xys"], opened + "menu 40025\nbutton 1320 142\nbutton 1 142\n" + export("sorted_up.xys"))
run("sort_down", ["p300.xys"], opened + "menu 40025\nfield 1291 142 1\nbutton 1320 142\nbutton 1 142\n" +
    export("sorted_down.xys"))
ref.check(read_xys("sorted_up.xys")[2] == 100.0, "ascending sort puts 100 K first")
ref.check(read_xys("sorted_down.xys")[2] == 300.0, "descending sort puts 300 K first")

# ---- Multiplication: 2 applied twice; the efficiency file says 0.25.
run("multiply", ["p300.xys"], "menu 40162\ncell 1527 159 2 1 1\ncell 1527 159 4 1 2\nbutton 1532 159\n"
    "button 1532 159\nbutton 1534 159\nbutton 1533 159\n" + export("times4.xys"))
got = read_xys("times4.xys")[0]
close(got[:, 1], ys[300] * 4, what="multiplied twice by 2")
close(got[:, 2], np.sqrt(np.maximum(ys[300], 1)) * 4, rel=1e-5, what="sigma follows the multiplier")
eff = open(os.path.join(work, "cardomex-2006.eff")).read()
ref.check(eff == "    1       0.00000       0.25000\n", f"efficiency file of the multiplier: {eff!r}")
# Apply with nothing ticked closes the dialog with the message.
run("multiply_none", ["p300.xys"], "menu 40162\nbutton 1532 159\nbox 1 ERROR: No profile selected to multiply\n")

# ---- Efficiency correction: shifts and factors per point (a tiny factor is
# 1, an index past the points is counted), read in free format.
rng = np.random.default_rng(7)
fac = rng.uniform(0.5, 2.0, len(x)).astype(np.float32)
shf = np.zeros(len(x), np.float32)
shf[[3, 50]] = [0.005, -0.01]
fac[10] = 0.00005
lines = [f"{i + 1:5d}{s:14.5f}{f:14.5f}\n" for i, (s, f) in enumerate(zip(shf, fac))]
with open(os.path.join(work, "pointwise.eff"), "w") as f:
    f.writelines(lines[:-1])
    f.write(f"{len(x) + 5:5d} 0 1\n")
fac_read = np.array([float(l.split()[2]) for l in lines[:-1]] + [1.0], np.float32)
fac_read[fac_read < 1e-4] = 1.0
shf_read = np.array([float(l.split()[1]) for l in lines[:-1]] + [0.0], np.float32)
run("efficiency", ["p300.xys"], f"menu 40163\nselector {os.path.join(work, 'pointwise.eff')}\nbox 1 were not used\n" +
    export("corrected.xys"))
got = read_xys("corrected.xys")[0]
close(got[:, 1], ys[300] / fac_read, what="intensities divided by the efficiency", written=5.1e-5)
close(got[:, 0], x + shf_read, what="x shifted by the efficiency file")
# The chosen file's folder becomes the working folder: a later save of the
# multiplication goes there.
effdir = os.path.join(work, "effdir")
os.makedirs(effdir)
shutil.copy(os.path.join(work, "pointwise.eff"), effdir)
run("efficiency_folder", ["p300.xys"], f"menu 40163\nselector {os.path.join(effdir, 'pointwise.eff')}\n"
    "box 1 were not used\nmenu 40162\nbutton 1534 159\nbutton 1533 159\n")
ref.check(os.path.exists(os.path.join(effdir, "cardomex-2006.eff")),
          "the efficiency correction makes the chosen file's folder the working folder")
# A two-column file whose first value is no integer changes nothing.
with open(os.path.join(work, "twocol.xy"), "w") as f:
    f.write("10.5 100\n11.0 200\n")
run("efficiency_xy", ["p300.xys"], f"menu 40163\nselector {os.path.join(work, 'twocol.xy')}\n" + export("same.xys"))
close(read_xys("same.xys")[0][:, 1], ys[300], what="an unreadable efficiency file changes nothing")

# ---- Excluded regions of a profile result of zdvk: the profile's own.
for f in ("brucite.pcr", "brucite.xy", "brucite.irf"):
    shutil.copy(os.path.join(root, "examples", "brucite", f), work)
r = subprocess.run([zdvk, "brucite", "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=300,
                   stdin=subprocess.DEVNULL)
ref.check(os.path.exists(os.path.join(work, "brucite.prf")), f"zdvk wrote no profile file: {r.stdout[-400:]}")


pcr_before = open(os.path.join(work, "brucite.pcr"), "rb").read()
before = os.path.join(shots, "excl_before.png")
after = os.path.join(shots, "excl_after.png")
run("exclude", ["brucite.prf"],
    f"snapshot 0 {before}\nmenu 40151\nfield 1225 121 40\nfield 1224 121 30\ncell 1228 121 3 1 1\nbutton 1 121\n"
    "box 1 ERROR: minimal X value >= maximal X value\n"
    "menu 40151\nfield 1225 121 30\nfield 1224 121 40\nbutton 1 121\n"
    "box 1 ERROR: No profile selected to add excluded region\n"
    "menu 40151\nfield 1225 121 30.5\nfield 1224 121 40.25\ncell 1228 121 3 1 1\nbutton 1 121\n"
    # Drawn at the next drawing (here the view-target switch, there and back).
    f"menu 40111\nmenu 40111\nsnapshot 0 {after}\n")
# The region is the profile's own: the control file beside it stays as it was.
ref.check(open(os.path.join(work, "brucite.pcr"), "rb").read() == pcr_before,
          "inserting an excluded region leaves the control file unchanged")


def grey(png):
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)
    return int(((a[:, :, 0] == 192) & (a[:, :, 1] == 192) & (a[:, :, 2] == 192)).sum())


# Inserted in the tree and deleted again, confirmed: no question about the
# control file, which keeps its content.
gone = os.path.join(shots, "excl_deleted.png")
tree = os.path.join(shots, "excl_tree.png")
run("admin", ["brucite.prf"], "menu 40034\nbutton 1324 110\nfield 1225 121 30.5\nfield 1224 121 40.25\n"
    f"cell 1228 121 3 1 1\nbutton 1 121\nsnapshot dialog 110 {tree}\nfield 1319 110 1001\nbutton 1322 110\n"
    "box 2 Do you want to delete the excluded region\nbutton 1322 110\nbox 1 Do you want to delete the excluded region\n"
    f"button 1322 110\nbutton 1 110\nsnapshot 0 {gone}\n")
ref.check(open(os.path.join(work, "brucite.pcr"), "rb").read() == pcr_before,
          "deleting excluded regions leaves the control file unchanged")
# The points of the region are drawn again over the curve in the region's colour.
ref.check(grey(after) > grey(before) + 150, f"the region is drawn ({grey(before)} -> {grey(after)})")

# ---- HKL Gen against gemmi: unique reflections (Friedel's law, absences
# left out) of many groups and cells in 2theta, d, Q and TOF windows.
cases = [("P m -3 m", (4.05, 4.05, 4.05, 90, 90, 90)), ("F m -3 m", (5.6402, 5.6402, 5.6402, 90, 90, 90)),
         ("I a -3 d", (12.376, 12.376, 12.376, 90, 90, 90)), ("P 63/m m c", (3.21, 3.21, 5.21, 90, 90, 120)),
         ("R -3 m", (4.9, 4.9, 13.9, 90, 90, 120)), ("P -3 m 1", (3.147, 3.147, 4.769, 90, 90, 120)),
         ("I 41/a m d", (3.785, 3.785, 9.514, 90, 90, 90)), ("P 42/m n m", (4.594, 4.594, 2.959, 90, 90, 90)),
         ("P b n m", (5.2, 5.5, 7.6, 90, 90, 90)), ("C m c m", (3.0, 9.9, 4.3, 90, 90, 90)),
         ("F d d d", (8.2, 10.1, 12.3, 90, 90, 90)), ("P 21/c", (5.1, 6.2, 7.3, 90, 101.5, 90)),
         ("C 2/c", (9.7, 8.9, 5.3, 90, 105.8, 90)), ("P -1", (5.0, 6.0, 7.0, 80.0, 95.0, 105.0)),
         ("P 1", (4.3, 5.1, 6.7, 88.0, 92.5, 97.0)), ("P 21 21 21", (7.1, 8.3, 9.2, 90, 90, 90))]
windows = [("2theta", 1.5406, 0, 10, 80), ("d-space", 1.5406, 0, 1.1, 3.0), ("q-space", 1.5406, 0, 2.0, 5.5),
           ("TOF", 7000.0, -2.0, 5000, 15000)]
for spg, cell in cases:
    uc = gemmi.UnitCell(*cell)
    sg = gemmi.find_spacegroup_by_name(spg)
    ops = sg.operations()
    asu = gemmi.ReciprocalAsu(sg)
    for xs, l, d2, x1, x2 in windows:
        out = subprocess.run([hklgen, xs, str(l), str(d2), str(x1), str(x2), spg] + [str(v) for v in cell],
                             capture_output=True, text=True)
        ref.check(out.returncode == 0, f"hklgen {spg} {xs}: {out.stdout} {out.stderr}")
        got = sorted(float(line.split()[0]) for line in out.stdout.split("\n") if line.strip())
        if xs == "2theta":
            s1, s2 = np.sin(np.radians(x1 / 2)) / l, np.sin(np.radians(x2 / 2)) / l
        elif xs == "d-space":
            s1, s2 = 1 / (2 * x2), 1 / (2 * x1)
        elif xs == "q-space":
            s1, s2 = x1 / (4 * np.pi), x2 / (4 * np.pi)
        else:
            def stl(t):
                r_ = np.sqrt(4 * d2 * t + l * l)
                m = (r_ - l) / (2 * d2)
                return 1 / (2 * m) if m > 0 else 1 / (2 * (-(r_ + l) / (2 * d2)))
            s1, s2 = stl(x2), stl(x1)
        hmax = [int(2 * s2 * c) + 2 for c in cell[:3]]
        seen, want = set(), []
        for h in range(-hmax[0], hmax[0] + 1):
            for k in range(-hmax[1], hmax[1] + 1):
                for m in range(-hmax[2], hmax[2] + 1):
                    if (h, k, m) == (0, 0, 0) or ops.is_systematically_absent([h, k, m]):
                        continue
                    s = 1 / (2 * uc.calculate_d([h, k, m]))
                    if not (s1 - 1e-6 <= s <= s2 + 1e-6):
                        continue
                    key = tuple(asu.to_asu([h, k, m], ops)[0])
                    key = max(key, tuple(-v for v in key))  # Friedel mates are one reflection
                    if key in seen:
                        continue
                    seen.add(key)
                    if xs == "2theta":
                        want.append(np.degrees(2 * np.arcsin(l * s)))
                    elif xs == "d-space":
                        want.append(1 / (2 * s))
                    elif xs == "q-space":
                        want.append(4 * np.pi * s)
                    else:
                        want.append(l / (2 * s) + d2 / (4 * s * s))
        want.sort()
        tol = {"2theta": 2e-4, "d-space": 2e-5, "q-space": 2e-5, "TOF": 0.05}[xs]
        same = len(got) == len(want) and np.all(np.abs(np.array(got) - np.array(want)) <= tol * np.maximum(1, np.array(want) / 100))
        ref.check(same, f"HKL Gen {spg} {cell} {xs}: {len(got)} positions, gemmi {len(want)}; "
                        f"first differences {[(a, b) for a, b in zip(got, want) if abs(a - b) > tol][:3]}")

# Errors of the generation as the tool gives them.
for xs, x1, x2, message in [("2theta", 0, 10, "Error liminf*limsup < 0.0001"), ("s-space", -2, -1, "Bad window limits")]:
    out = subprocess.run([hklgen, xs, "1.5406", "0", str(x1), str(x2), "P m -3 m", "4", "4", "4", "90", "90", "90"],
                         capture_output=True, text=True)
    ref.check(out.stdout.strip() == "error " + message, f"HKL Gen {xs} {x1}-{x2}: {out.stdout!r}")
# A time window from below zero: the other root gives a negative lower limit.
out = subprocess.run([hklgen, "TOF", "5000", "1", "-100", "20000", "P m -3 m", "4", "4", "4", "90", "90", "90"],
                     capture_output=True, text=True)
ref.check(out.stdout.strip() == "error Error liminf*limsup < 0.0001", f"HKL Gen TOF from below zero: {out.stdout!r}")
out = subprocess.run([hklgen, "2theta", "0", "0", "10", "80", "P m -3 m", "4", "4", "4", "90", "90", "90"],
                     capture_output=True, text=True)
ref.check(out.stdout.strip() == "error Bad window limits", f"HKL Gen with a zero wavelength: {out.stdout!r}")
out = subprocess.run([hklgen, "d-space", "0", "0", "0.05", "3", "P 1", "90", "90", "90", "90", "90", "90"],
                     capture_output=True, text=True)
ref.check(out.stdout.startswith("error Too many reflections"), f"HKL Gen of a huge window: {out.stdout!r}")
out = subprocess.run([hklgen, "d-space", "1", "0", "1", "3", "P m -3 m", "4", "4", "-4", "90", "90", "90"],
                     capture_output=True, text=True)
ref.check(out.stdout.strip() == "error Wrong cell parameters", f"HKL Gen with a negative cell: {out.stdout!r}")

# In the program: the settings, the marks drawn, a trackbar moves them.
m0, m1, m2 = (os.path.join(shots, f"hklgen_{k}.png") for k in ("none", "start", "moved"))


def marks(png):  # the dark green of the generated reflections
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)
    return (a[:, :, 0] < 40) & (a[:, :, 1] > 100) & (a[:, :, 1] < 160) & (a[:, :, 2] < 40)


# (beside a data file: a profile result alone takes no HKL Gen)
run("hklgen", ["brucite.prf"], f"menu 40014\nselector {os.path.join(work, 'brucite.xy')}\n"
    "menu 40154\nfield 1424 157  \nbutton 1 157\nbox 1 Empty SPGR field\n"
    "menu 40154\nfield 1424 157 X 9 9\nbutton 1 157\nbox 1 Bad SPGR, unknow CrystalSys\n"
    f"menu 40154\nfield 1424 157 P -3 m 1\nbutton 1 157\nsnapshot 0 {m0}\n"
    "field 1423 156 3.1472\nfield 1427 156 4.7698\nbutton 1437 156\n"
    f"snapshot 0 {m1}\nsnapshot dialog 156 {os.path.join(shots, 'hklgen_dialog.png')}\nfield 1426 156 40\n"
    f"snapshot 0 {m2}\nbutton 2 156\n")
r0, r1, r2 = marks(m0).sum(), marks(m1), marks(m2)
ref.check(r1.sum() > r0 + 100, f"HKL Gen draws its marks ({r0} -> {r1.sum()} green pixels)")
ref.check((r1 != r2).sum() > 50, "moving trackbar a moves the marks")

# ---- The pair-distribution input file: typed structure, saved; then run
# by harvend, whose profile file is read; without harvend a box names it
# and the file stays written.
with open(os.path.join(work, "nacl.tkr"), "w") as f:
    f.write("Title NaCl\nCell 5.64 5.64 5.64 90 90 90\nSpgr F m -3 m\nAtom Na Na 0 0 0 0.5 1.0\n"
            "Atom Cl Cl 0.5 0.5 0.5 0.5 1.0\n")
pdf_fields = (f"button 1681 184\nselector {os.path.join(work, 'nacl.tkr')}\n"
              "field 1691 184 12.0\nfield 1707 184 nacl_pdf.tkr\n")
run("pdf_save", [], "menu 40213\n" + pdf_fields + "field 1701 184 1\nbutton 1706 184\n"
    "menu 40213\nfield 1707 184 again.tkr\nbutton 1706 184\n")
tkr = open(os.path.join(work, "nacl_pdf.tkr")).read().split("\n")
ref.check(open(os.path.join(work, "again.tkr")).read().split("\n") == tkr,
          "the dialog opens again with the structure, ranges and radiation of its last use")
ref.check(tkr[0] == "PATTERN_1   1.00" and tkr[1].startswith("Title   TKR-file imported from file:"),
          f"tkr head: {tkr[:2]}")
ref.check(tkr[3] == "PDF_RANGE    0.5000   0.0100  12.0000", f"tkr range line: {tkr[3]!r}")
ref.check(tkr[7] == "JOBTYPE X-rays" and tkr[-2].startswith("DELTAS   0.1000   0.2000"), f"tkr lines {tkr[7]!r} {tkr[-2]!r}")
atom_lines = [l for l in tkr if l.upper().startswith("ATOM")]
ref.check(len(atom_lines) == 2, f"the two atoms of the imported file: {atom_lines}")
# An import kept without a write: cancelled, the dialog opens again on it.
run("pdf_import_kept", [], f"menu 40213\nbutton 1681 184\nselector {os.path.join(work, 'nacl.tkr')}\nbutton 2 184\n"
    "menu 40213\nfield 1707 184 kept.tkr\nbutton 1706 184\n")
kept = open(os.path.join(work, "kept.tkr")).read().split("\n")
ref.check(kept[1].endswith("nacl.tkr") and sum(l.upper().startswith("ATOM") for l in kept) == 2,
          f"the import of a cancelled dialog is not kept: {kept[:2]}")
# A refused write (a cell of two numbers) still keeps what was read (Rmax 15 here).
run("pdf_refused_kept", [], f"menu 40213\nbutton 1681 184\nselector {os.path.join(work, 'nacl.tkr')}\n"
    "field 1691 184 15.0\nfield 1709 184 5.64 5.64\nbutton 1706 184\n"
    "box 1 The cell parameters need six numbers: a b c alpha beta gamma\nbutton 2 184\n"
    f"menu 40213\nbutton 1681 184\nselector {os.path.join(work, 'nacl.tkr')}\n"
    "field 1707 184 refused_kept.tkr\nbutton 1706 184\n")
ref.check(open(os.path.join(work, "refused_kept.tkr")).read().split("\n")[3] == "PDF_RANGE    0.5000   0.0100  15.0000",
          "the range typed before a refused write is not kept")
bin_dir = os.path.join(work, "bin")
os.makedirs(bin_dir)
shutil.copy(harvend, os.path.join(bin_dir, "harvend"))
# The program starts through the console prefix: here one that notes its
# words and runs them.
with open(os.path.join(bin_dir, "console"), "w") as f:
    f.write(f"#!/bin/sh\nprintf '%s\\n' \"$@\" > '{work}/console.argv'\nexec \"$@\"\n")
os.chmod(os.path.join(bin_dir, "console"), 0o755)
console = "menu 40033\nfield 1576 118 console\nbutton 1 115\nbutton 2 115\n"
run("pdf_run", [], console + "menu 40213\n" + pdf_fields + "button 1708 184\n" + export("pdf.xys"),
    extra_env={"PATH": bin_dir + os.pathsep + os.environ["PATH"]})
words = open(os.path.join(work, "console.argv")).read().split("\n") if os.path.exists(os.path.join(work, "console.argv")) else []
ref.check(words[-3:-1] == [words[-3], "calcp"] and os.path.basename(words[0]) == "harvend",
          f"harvend not started through the console prefix: {words}")
got, _, _ = read_xys("pdf.xys")
ref.check(len(got) > 1000 and abs(got[0, 0] - 0.5) < 1e-4, f"harvend's G(r) is loaded: {got.shape}")
os.remove(os.path.join(work, "nacl_pdf.tkr"))
run("pdf_missing", [], "menu 40213\n" + pdf_fields + "button 1708 184\nbox 1 is not installed\nbox 1 Error loading PRF file\n")
ref.check(os.path.exists(os.path.join(work, "nacl_pdf.tkr")), "the input file is written without harvend")
# An import from a CIF fills the panels; the title names the file.
shutil.copy(os.path.join(cifs, "1517474.cif"), work)
run("pdf_cif", [], f"menu 40213\nbutton 1452 184\nselector {os.path.join(work, '1517474.cif')}\n"
    "field 1707 184 from_cif.tkr\nbutton 1706 184\n")
cif = open(os.path.join(work, "from_cif.tkr")).read().split("\n")
ref.check(cif[1].startswith("Title   TKR-file imported from file:") and cif[1].endswith("1517474.cif"), f"{cif[1]!r}")
ref.check(sum(l.upper().startswith("ATOM") for l in cif) >= 1, "the CIF's atoms are written")
ref.finish()
