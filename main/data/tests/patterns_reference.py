"""Real patterns read as the control file's data formats, point by point:
free x-y(-sigma) files against numpy's loadtxt, the neutron files of the
heading-and-monitor and the block layouts against xylib's xyconv (x within
0.001, y equal) with their sigma blocks read by numpy."""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
data = ref.args()[0]
tmp = tempfile.mkdtemp()


def run(ins, path, ste=None):
    argv = [ins, path] + ([ste] if ste else [])
    res = subprocess.run([ref.driver(), *map(str, argv)], capture_output=True, text=True)
    if res.returncode != 0:
        return None, res.stdout.strip()
    lines = res.stdout.split("\n")
    head = lines[0].split()
    pts = np.array([[float(v) for v in ln.split()] for ln in lines[1:] if ln.strip()])
    return (int(head[0]), [float(v) for v in head[1:]], pts), ""


def xyconv(path, kind="riet7"):
    if shutil.which("xyconv") is None:
        print("SKIP: xyconv of libxy-bin is not installed")
        raise SystemExit(77)
    out = subprocess.run(["xyconv", "-t", kind, path, "-"], capture_output=True, text=True, check=True).stdout
    return np.array([[float(v) for v in ln.split()] for ln in out.split("\n") if ln.strip() and ln[0] != "#"])


def compare(name, got, want_x, want_y, want_var):
    npts, _, pts = got
    if not ref.check(npts == len(want_x), f"{name}: {npts} points, want {len(want_x)}"):
        return
    ref.check(np.all(np.abs(pts[:, 0] - want_x) <= 1e-3), f"{name}: x")
    ref.check(np.array_equal(np.float32(pts[:, 1]), np.float32(want_y)), f"{name}: y")
    ref.check(np.allclose(pts[:, 2], want_var, rtol=1e-6, atol=0), f"{name}: variances")


def with_heading(src):
    dst = os.path.join(tmp, "xy_" + os.path.basename(src))
    with open(src) as f, open(dst, "w") as g:
        g.write("XYDATA\n! heading\n! line 3\n! line 4\n! line 5\n! line 6\n" + f.read())
    return dst


# Headerless x-y files: the first six lines are comments.
for name in ("SiC_Zn.dat", "nacl01.dat"):
    path = os.path.join(data, name)
    table = np.loadtxt(path)
    got, msg = run(10, path)
    if ref.check(got is not None, f"{name}: refused {msg}"):
        compare(name + " as is", got, table[6:, 0], table[6:, 1], np.float32(table[6:, 1]))
        ref.check(got[1][3] == 0, f"{name}: variable step")
    got, msg = run(10, with_heading(path))
    if ref.check(got is not None, f"{name}: refused {msg}"):
        compare(name + " with XYDATA", got, table[:, 0], table[:, 1], np.float32(table[:, 1]))

path = os.path.join(data, "with_sigma.txt")
got, msg = run(10, path)
ref.check(got is None and "with_sigma.txt" in msg, f"with_sigma.txt as is: {msg or 'accepted'}")
table = np.loadtxt(path)
got, msg = run(10, with_heading(path))
if ref.check(got is not None, f"with_sigma.txt with XYDATA: refused {msg}"):
    compare("with_sigma.txt", got, table[:, 0], table[:, 1], np.float32(table[:, 2]) ** 2)

# Heading, parameter line and monitors: intensities then sigmas, free form.
path = os.path.join(data, "D1A5.dat")
xy = xyconv(path)
with open(path) as f:
    words = " ".join(f.read().split("\n")[5:]).split()
vals = np.array([np.float32(w) for w in words])
n = len(xy)
y = np.maximum(vals[:n], np.float32(1e-4))
s2 = np.float32(vals[n:2 * n]) ** 2
got, msg = run(5, path)
if ref.check(got is not None, f"D1A5.dat refused {msg}"):
    compare("D1A5.dat", got, xy[:, 0], y, np.where(s2 < 1e-6, 1.0, s2))
    ref.check(np.array_equal(np.float32(got[2][:, 1]), np.maximum(np.float32(xy[:, 1]), np.float32(1e-4))),
              "D1A5.dat: y of xyconv")

# Two headings, range, ten F8 intensities per record, then the sigmas.
path = os.path.join(data, "PSI_DMC.dat")
xy = xyconv(path)
with open(path) as f:
    recs = f.read().split("\n")[3:]
n = len(xy)
fields = [r[8 * k:8 * k + 8] for r in recs if r.strip() for k in range(10) if r[8 * k:8 * k + 8].strip()]
vals = np.array([np.float32(v) for v in fields[:2 * n]])  # the text after the sigma block not read
got, msg = run(8, path)
if ref.check(got is not None, f"PSI_DMC.dat refused {msg}"):
    compare("PSI_DMC.dat", got, xy[:n, 0], xy[:n, 1], np.float32(vals[n:2 * n]) ** 2)
    # Thinned by 3: every third point kept, step tripled.
    thin, _ = run(8, path, 3)
    ref.check(thin[0] == n // 3 and np.array_equal(thin[2][:, 1], got[2][::3, 1][:n // 3]), "PSI_DMC.dat thinned")

# Bruker UXD (x column, counts) and PANalytical XRDML against xyconv.
for name, ins, kind in (("BT86_.UXD", 9, "uxd"), ("empyrean.xrdml", 13, "xrdml"), ("scan.udf", 13, "philips_udf")):
    path = os.path.join(data, name)
    xy = xyconv(path, kind)
    got, msg = run(ins, path)
    if ref.check(got is not None, f"{name} refused {msg}"):
        x = xy[:, 0]
        if ins == 9:
            # The UXD x column drifts from _START + i _STEPSIZE by up to 0.006 degrees; the
            # pattern is read on that equal-step grid, so x is checked against it.
            x = 3.0 + 0.015592 * np.arange(len(x))
            ref.check(np.max(np.abs(got[2][:, 0] - xy[:, 0])) < 0.006, f"{name}: x column of xyconv")
        compare(name, got, x, xy[:, 1], np.where(np.float32(xy[:, 1]) > 1e-5, np.float32(xy[:, 1]), 1.0))


# Edge cases of the fixed-column layouts, one small file each (h: npts, thmin,
# thmax, step, const_step, var_scale, tsamp, numor).
def pairs(fmt_w, items):
    return "".join(f"{c:2d}" + f"{v:>{fmt_w}}" for c, v in items)


def write(name, textual):
    path = os.path.join(tmp, name)
    open(path, "w").write(textual)
    return path


c1 = [(1, "10.")] * 50
# A negative counter number counts as one counter: no negative variance.
c1[0], c1[1], c1[2], c1[3] = (0, "0"), (4, "400"), (1, ".00001"), (-2, "50")
f1 = "5.0 0.1 9.9\n" + "".join(pairs(6, c1[i:i + 10]) + "\n" for i in range(0, 50, 10))
y4 = ["0.", "10.", "0.", "0.", "7."] + ["5."] * 5
s4 = ["1.0", "1.0", "1.0", "1.0", "0.0"] + ["2.0"] * 5
f4 = "  ! comment\n1.0 0.5 5.5\n" + "".join(f"{v:>8}" for v in y4) + "\n" + "".join(f"{v:>8}" for v in s4) + "\n" + \
     " " * 80 + "\n" + " " * 80 + "\n"
f6 = "title\n" + " " * 16 + "      50\n  10.000\n  10000.  5000.\n" + pairs(6, [(3, "300.")] * 10) + "\n" + \
     pairs(6, [(0, "0")] + [(1, "5")] * 3) + "\n" + pairs(6, [(1, "-1000")]) + "\n"
f7 = "    3  295. title\n" + "".join(f"{x:7.2f} {y:8.1f} {s:5.1f}" for x, y, s in ((10, 100, 4), (10.1, 0, 1), (10.3, 50, 2))) + "\n"
f11 = "t\nh\nh\nh\n5.0 0.1 5.2\n" + "".join(f"{t:6.0f}{c:10.0f}" for t, c in ((10, 100), (20, 100), (30, 300))) + "\n"
fm4 = "OCT85" + " " * 56 + "\n       1   5000.         0\n" + "".join(f"{v:8.3f}" for v in (10, 0.1, 10.1, 10, 0, 0)) + "\n" + \
      (" " * 24 + "   1000    5000\n") * 2
f2 = "date\ntitle\n 1 12345\nh1\nh2\n" + "  2.500" + "".join(f"{k:6d}" for k in range(1, 11)) + "\n" + \
     "".join(f"{10 * j + 1:6d}." + "".join(f"{10 * j + k:6d}" for k in range(2, 11)) + "\n" for j in range(1, 40))
c = np.float32(1) - np.float32(2.4621e-6) * np.float32(100)
EDGE = [
    ("Ins 1 counters", 1, f1, lambda h, p: h[0] == 50 and list(p[:4, 1]) == [1, 400, 1, 50] and list(p[:4, 2]) == [1, 100, 1, 50]),
    ("Ins 4 repairs", 4, f4, lambda h, p: h[0] == 10 and list(p[:5, 1]) == [10, 10, 10, 10, 7] and p[4, 2] == 1.0),
    ("Ins 6 step, monitors, short last record", 6, f6,
     lambda h, p: h[0] == 14 and abs(h[3] - 0.05) < 1e-7 and h[5] == 2.0 and p[0, 2] == 200 and p[10, 1] == 1 and p[10, 2] == 2),
    ("Ins 7 variance s^2 / 2", 7, f7, lambda h, p: h[0] == 3 and p[0, 2] == 8 and abs(h[3] - 0.1) < 1e-5 and h[4] == 0),
    ("Ins 11 normalised", 11, f11, lambda h, p: list(p[:, 1]) == [200, 100, 200] and list(p[:, 2]) == [200, 100, 200]),
    ("Ins -4 dead time", -4, fm4, lambda h, p: np.isclose(p[0, 1], 100 / c, rtol=1e-6) and np.isclose(p[0, 2], 1000 / (c * 10) ** 2, rtol=1e-6)),
    ("Ins 2 cells", 2, f2, lambda h, p: h[0] == 400 and h[1] == 5.0 and abs(h[2] - 84.8) < 1e-4 and p[0, 1] == 2 and p[399, 1] == 399 and h[6] == 12345 and h[7] == 12345),
]
for name, ins, textual, ok in EDGE:
    got, msg = run(ins, write("edge.dat", textual))
    if ref.check(got is not None, f"{name}: refused {msg}"):
        ref.check(ok(got[1] and [got[0]] + got[1], got[2]), f"{name}: {got[0]} {got[1]}\n{got[2][:12]}")

shutil.rmtree(tmp)
ref.finish()
