"""Pattern readers and writers against xylib (xyconv), numpy and xrayutilities.

x and y of every real file equal what xylib reads, to its print precision;
the standard deviations equal the file's own block or column (numpy).
"""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
if shutil.which("xyconv") is None:
    print("SKIP: xyconv (libxy-bin) is not installed")
    raise SystemExit(ref.SKIP)

DATA = ref.data_dir()


def ours(path, word):
    out = ref.run_driver(["read", path, word], check=False)
    lines = out.splitlines()
    head = lines[0].split(None, 2)
    ref.check(head[1] == "0", f"{os.path.basename(path)} ({word}): reader failed: {lines[0]}")
    a = np.array([[float(v) for v in l.split()] for l in lines[1:]]).reshape(-1, 3)
    ref.check(len(a) == int(head[0]), f"{path}: point lines")
    return a


def xylib(path, ftype):
    res = subprocess.run(["xyconv", "-s", "-t", ftype, path, "-"], capture_output=True, text=True)
    rows = [l.split() for l in res.stdout.splitlines() if l and not l.startswith("#")]
    return np.array([[float(v) for v in r] for r in rows])


def compare(name, a, b, xtol, ytol):
    if not ref.check(len(a) == len(b), f"{name}: {len(a)} points, xylib {len(b)}"):
        return
    dx = np.max(np.abs(a[:, 0] - b[:, 0]))
    dy = np.max(np.abs(a[:, 1] - b[:, 1]) / np.maximum(1.0, np.abs(b[:, 1])))
    ref.check(dx <= xtol, f"{name}: x differs from xylib by {dx}")
    ref.check(dy <= ytol, f"{name}: y differs from xylib by {dy} (relative)")


def numbers_after(name, skip):
    """The numbers of a file after its first skip lines, up to the first word that is not one."""
    vals = []
    for word in " ".join(open(name).read().split("\n")[skip:]).split():
        try:
            vals.append(float(word))
        except ValueError:
            break
    return np.array(vals)


def path(name):
    return os.path.join(DATA, name)


# D1A5.dat: FL2 layout, 1680 points, standard deviations after the intensities.
a = ours(path("D1A5.dat"), "FL2")
compare("D1A5.dat", a, xylib(path("D1A5.dat"), "riet7"), 1e-5, 1e-6)
vals = numbers_after(path("D1A5.dat"), 5)
sd = vals[1680:3360]
ref.check(np.allclose(a[:, 2], np.where(sd ** 2 < 1e-6, 1.0, sd), rtol=1e-6), "D1A5.dat: sigma differs from the file's block")

# PSI_DMC.dat: HRPT, 3200 points, then the sigma block.
a = ours(path("PSI_DMC.dat"), "HRPT")
ref.check(len(a) == 3200, "PSI_DMC.dat: 3200 points")
compare("PSI_DMC.dat", a, xylib(path("PSI_DMC.dat"), "riet7")[:3200], 2e-5, 1e-6)
vals = numbers_after(path("PSI_DMC.dat"), 3)
ref.check(np.allclose(a[:, 2], vals[3200:6400], rtol=1e-6), "PSI_DMC.dat: sigma differs from the file's block")

# BT86_.UXD: Socabim with a 2theta column; xylib takes the rounded column.
a = ours(path("BT86_.UXD"), "SOCABIM")
ref.check(len(a) == 2374, f"BT86_.UXD: 2374 points, got {len(a)}")
compare("BT86_.UXD", a, xylib(path("BT86_.UXD"), "uxd"), 0.006, 1e-6)
ref.check(np.allclose(a[:, 2], np.sqrt(a[:, 1])), "BT86_.UXD: counting sigma")

# empyrean.xrdml: <intensities>, 196 points.
a = ours(path("empyrean.xrdml"), "PANALYTICAL")
ref.check(len(a) == 196, "empyrean.xrdml: 196 points")
compare("empyrean.xrdml", a, xylib(path("empyrean.xrdml"), "xrdml"), 1e-4, 1e-6)
ref.check(np.allclose(a[:, 2], np.sqrt(a[:, 1])), "empyrean.xrdml: counting sigma")

# The <counts> form (namespace 2.1, attenuation factors): xylib cannot read it;
# xrayutilities gives counts/s, times the counting time.
xu = ref.require("xrayutilities")
c = ours(path("empyrean_counts.xrdml"), "PANALYTICAL")
scan = xu.io.XRDMLFile(path("empyrean_counts.xrdml")).scan
ycount = scan["detector"] * 0.44
ref.check(len(c) == len(ycount), "empyrean_counts.xrdml: point count")
ref.check(np.allclose(c[:, 0], scan["2Theta"], atol=1e-4), "empyrean_counts.xrdml: x vs xrayutilities")
ref.check(np.allclose(c[:, 1], ycount, rtol=1e-5), "empyrean_counts.xrdml: y vs xrayutilities")
ref.check(np.allclose(c[:, 1], a[:, 1]), "empyrean_counts.xrdml: same counts as the <intensities> form")

# XYSigma files: two and three columns.
for name in ("with_sigma.txt", "SiC_Zn.dat", "nacl01.dat", "Brucite_X-Ray.xy"):
    a = ours(path(name), "XYSIGMA")
    b = xylib(path(name), "text")
    compare(name, a, b, 1e-5, 1e-6)
    if b.shape[1] >= 3:
        ref.check(np.allclose(a[:, 2], np.where(b[:, 2] ** 2 < 1e-6, 1.0, b[:, 2]), rtol=1e-6),
                  f"{name}: sigma column")
    else:
        ref.check(np.allclose(a[:, 2], np.sqrt(np.abs(b[:, 1]))), f"{name}: counting sigma")

# PANalytical CSV and UDF exports.
a = ours(path("scan.csv"), "PANALYTICAL")
compare("scan.csv", a, xylib(path("scan.csv"), "csv")[-11:], 1e-6, 1e-6)
a = ours(path("scan.udf"), "PANALYTICAL")
compare("scan.udf", a, xylib(path("scan.udf"), "philips_udf"), 1e-5, 1e-6)

# Writers: free format and FL2 read back by xylib's riet7 reader.
with tempfile.TemporaryDirectory() as tmp:
    src = ours(path("PSI_DMC.dat"), "HRPT")
    for kind in ("free", "fl2"):
        out = os.path.join(tmp, kind + ".dat")
        ref.run_driver(["write", path("PSI_DMC.dat"), "HRPT", kind, out])
        b = xylib(out, "riet7")[:len(src)]
        compare("written " + kind, src, b, 1e-4, 1e-6 if kind == "fl2" else 0.5 / 1000)

# Operations.  Resampling of an XYDATA file (code 1) is the natural cubic
# spline; averaging evaluates each pattern's spline whose end slopes are
# those of its end intervals; the background passes are the mean of the 2w
# neighbours (scipy uniform_filter1d, mode 'nearest', less the point itself)
# kept under the data, after clipping at mean + 2 (mean - min).
interp, ndimage = ref.require("scipy.interpolate", "scipy.ndimage")
with tempfile.TemporaryDirectory() as tmp:
    x = np.linspace(10.0, 20.0, 41)
    y = 100 + 50 * np.sin(x) + 5 * x
    f = os.path.join(tmp, "r.xys")
    with open(f, "w") as o:
        o.write("XYDATA\nINTER 1 1 1 0.05\nx\nx\nx\nx\n")
        for a, b in zip(x, y):
            o.write(f"{a:.6f} {b:.6f} 1\n")
        o.write("\n" * 200)  # room for the 201 grid points
    r = ours(f, "XYSIGMA")
    cs = interp.CubicSpline(x, y, bc_type="natural")
    ref.check(len(r) == 201, f"resampled points {len(r)}")
    ref.check(np.allclose(r[:, 1], cs(r[:, 0]), atol=2e-3), "resampling vs CubicSpline (natural)")

    xb = np.arange(12.0, 18.0001, 0.25)
    f1, f2 = os.path.join(tmp, "a.xys"), os.path.join(tmp, "b.xys")
    for name, xs in ((f1, x), (f2, xb)):
        with open(name, "w") as o:
            for a in xs:
                o.write(f"{a:.6f} {100 + 50 * np.sin(a) + 5 * a:.6f} 2\n")
    lines = ref.run_driver(["average", f1, f2, "200"]).splitlines()
    av = np.array([[float(v) for v in l.split()] for l in lines[1:]])
    ya = 100 + 50 * np.sin(x) + 5 * x
    yb = 100 + 50 * np.sin(xb) + 5 * xb

    def clamped(xs, ys):
        return interp.CubicSpline(xs, ys, bc_type=((1, (ys[1] - ys[0]) / (xs[1] - xs[0])),
                                                   (1, (ys[-1] - ys[-2]) / (xs[-1] - xs[-2]))))

    sa, sb = clamped(x, ya), clamped(xb, yb)
    exp = []
    for xv, c in zip(av[:, 0], av[:, 3]):
        vals = [200 / ya.max() * sa(xv)]
        if xb[0] <= xv <= xb[-1]:
            vals.append(200 / yb.max() * sb(xv))
        exp.append((np.mean(vals), len(vals)))
    exp = np.array(exp)
    ref.check(np.array_equal(av[:, 3], exp[:, 1]), "average: contributions inside each pattern's own range")
    ref.check(np.allclose(av[:, 1], exp[:, 0], atol=5e-3), "average vs CubicSpline (end-interval slopes)")

    rng = np.random.default_rng(3)
    xs = np.arange(0, 300) * 0.1
    ys = 50 + 0.5 * xs + 400 * np.exp(-((xs - 12) / 0.3) ** 2) + rng.normal(0, 2, xs.size)
    fb = os.path.join(tmp, "bg.xys")
    with open(fb, "w") as o:
        for a, b in zip(xs, ys):
            o.write(f"{a:.4f} {b:.4f} 1\n")
    yr = np.array([float(l.split()[1]) for l in open(fb)])
    for p, w in ((1, 3), (5, 4), (20, 10)):
        lines = ref.run_driver(["background", fb, str(p), str(w)]).splitlines()
        bg = np.array([float(l.split()[1]) for l in lines[1:]])
        m = yr.mean()
        W = np.minimum(yr, m + 2 * (m - yr.min()))
        for _ in range(p):
            s = ndimage.uniform_filter1d(W, size=2 * w + 1, mode="nearest") * (2 * w + 1) - W
            W = np.minimum(yr, s / (2 * w))
        ref.check(np.allclose(bg, W, atol=2e-3 * yr.max()), f"background p={p} w={w} vs uniform_filter1d")

ref.finish()
