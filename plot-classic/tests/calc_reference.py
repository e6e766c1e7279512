"""cardomex's calculation menu run through the program (cardomex_calc) on
real patterns: sum, average and difference against numpy; the binomial
smoothing against scipy.ndimage; the Fourier filter against numpy.fft; the
derivative against scipy's clamped cubic spline; the x-space members
(2theta, d, Q, time of flight, energy) against numpy; the integration of a
clicked range and the centroid of a zoomed peak against numpy; background
subtraction against numpy.interp and scipy's spline; the crystallinity
rate; a pattern recalculated for another wavelength; the automatic peak and
background searches and their files."""
import os
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
scipy = ref.require("scipy")
from scipy import interpolate, ndimage  # noqa: E402

prog = ref.driver()
data = os.path.join(os.environ["TELK_SOURCE_DIR"], "plot-classic", "tests", "data")
work = tempfile.mkdtemp(prefix="cardomex-calc-")
sic = os.path.join(data, "SiC_Zn.dat")
nacl = os.path.join(data, "nacl01.dat")


def run(script, expect_ok=True):
    r = subprocess.run([prog], input=script, capture_output=True, text=True, timeout=300, cwd=work)
    if expect_ok:
        ref.check(r.returncode == 0, f"driver status {r.returncode}: {r.stderr[-400:]}")
    pats, state = {}, {"peak": [], "background": []}
    cur = None
    for line in r.stdout.splitlines():
        if line.startswith("# pattern"):
            w = line.split(None, 4)
            cur = pats.setdefault(int(w[2]), {"name": w[4] if len(w) > 4 else "", "rows": []})
            cur["rows"] = []
        elif line.startswith("# peakswindow"):
            state.setdefault("peakswindow", []).append(line[len("# peakswindow "):])
        elif line.startswith("# peak") or line.startswith("# background"):
            w = line.split()
            state[w[1]].append([float(t) for t in w[2:]])
        elif line.startswith("# "):
            w = line[2:].split()
            state[w[0]] = w[1:]
            cur = None
        elif cur is not None:
            cur["rows"].append([float(t) for t in line.split()])
    for p in pats.values():
        p["a"] = np.array(p["rows"]).reshape(-1, 3)
    return r, pats, state


raw = np.loadtxt(sic)
x0, y0 = raw[:, 0], raw[:, 1]
n0 = len(x0)

# ---- Sum, average, difference of two patterns (the same file twice, the
# second multiplied by 2 in y through the multiply dialogs of one file:
# a particular file, its index 2, its coefficients)
r, p, s = run(f"""read 1 {sic}
read 1 {sic}
select 2
answer 2=1
answer 2=2
answer 4=2
menu 604
menu 601
print 3
menu 603
print 3
answer 1=1
menu 602
print 3
""")
ref.check(np.allclose(p[3]["a"][:, 1], y0 - 2 * y0), "difference y1 - y2 (first choice)")
r2, p2, _ = run(f"read 1 {sic}\nread 1 {sic}\nselect 2\nanswer 2=1\nanswer 2=2\nanswer 4=2\nmenu 604\nmenu 601\nprint 3\n")
ref.check(p2[3]["name"] == "summed_curve" and np.allclose(p2[3]["a"][:, 1], 3 * y0), "sum = y + 2y")
r3, p3, s3 = run(f"read 1 {sic}\nread 1 {sic}\nselect 2\nanswer 2=1\nanswer 2=2\nanswer 4=2\nmenu 604\nmenu 603\nprint 3\nstate\n")
ref.check(np.allclose(p3[3]["a"][:, 1], 1.5 * y0, rtol=1e-6), "average = 1.5 y")
ref.check(s3["label"][:2] == ["Average", "curve:"], f"average label {s3['label']}")
# Difference in the other order through the dialog's second choice.
r4, p4, _ = run(f"read 1 {sic}\nread 1 {sic}\nselect 2\nanswer 2=1\nanswer 2=2\nanswer 4=2\nmenu 604\nanswer 2=1\nmenu 602\nprint 3\n")
ref.check(np.allclose(p4[3]["a"][:, 1], 2 * y0 - y0), "difference y2 - y1 (second choice)")
# SUBSTRACT keyword: the second shown pattern from the first, no dialog.
shifted = os.path.join(work, "shifted.dat")
np.savetxt(shifted, np.column_stack([x0 + 0.01, y0]), fmt="%.4f")
r5, p5, _ = run(f"keyword SUBSTRACT {sic} {shifted} 1\nprint 3\n")
ref.check("keyword failed" in r5.stdout, "SUBSTRACT of patterns without common abscissae fails with a message")
r5, p5, _ = run(f"keyword SUBSTRACT {sic} {sic} 1\nprint 3\n")
ref.check(np.allclose(p5[3]["a"][:, 1], 0) and p5[3]["name"] == "difference_curve", "SUBSTRACT of equal patterns")
r5, p5, _ = run(f"read 1 {sic}\nread 1 {sic}\nkeyword SUBSTRACT\n")
ref.check("keyword failed" in r5.stdout, "SUBSTRACT without its three arguments stops the keyword file")

# ---- Smoothing: the binomial weights 10, 5, 1 without the point itself
r, p, s = run(f"read 1 {sic}\nanswer 2=3\nmenu 606\nprint 2\nstate\n")
ys = y0.astype(np.float64)
kernel = np.array([1, 5, 10, 0, 10, 5, 1], float) / 32
for _ in range(3):
    z = ndimage.correlate1d(ys, kernel, mode="nearest")
    y = ys
    z[0] = (10 * y[1] + 5 * y[2] + y[3]) / 16
    z[1] = (10 * (y[0] + y[2]) + 5 * y[3] + y[4]) / 26
    z[2] = (5 * (y[0] + y[4]) + 10 * (y[1] + y[3]) + y[5]) / 31
    z[-1] = (10 * y[-2] + 5 * y[-3] + y[-4]) / 16
    z[-2] = (10 * (y[-3] + y[-1]) + 5 * y[-4] + y[-5]) / 26
    z[-3] = (5 * (y[-5] + y[-1]) + 10 * (y[-4] + y[-2]) + y[-6]) / 31
    ys = z
ref.check(p[2]["name"] == "smoothed_curve", "smoothed curve named")
ref.check(np.allclose(p[2]["a"][:, 1], ys, rtol=1e-5, atol=1e-3), "smoothing against scipy.ndimage, 3 passes")
ref.check(" ".join(s["label"]) == "SiC_Zn.dat smoothed_curve with 3 iterations:", f"label {s['label']}")
r, p, s = run(f"read 1 {sic}\ncancel\nmenu 606\nstate\n")
ref.check(s["held"][2] == "0", "cancelled smoothing: no computed curve")

# ---- Fourier filter: padded transform weighted and transformed back
w = 20
r, p, s = run(f"read 1 {sic}\nanswer 2={w}\nmenu 607\nprint 2\n")
m = 2
while m < 2 * n0 + 2 * w:
    m *= 2
L = m // 2
f = np.fft.fft(np.concatenate([y0, np.zeros(L - n0)]))
k = np.arange(L)
kk = np.minimum(k, L - k).astype(float)
weight = np.clip(1 - (w / m) ** 2 * kk ** 2, 0, None)
weight[L // 2] = max(0.0, 1 - 0.25 * w * w)
filtered = np.fft.ifft(f * weight).real[:n0]
ref.check(p[2]["name"] == "Fourier_smoothed_curve", "filtered curve named")
err = np.max(np.abs(p[2]["a"][:, 1] - filtered)) / np.max(np.abs(filtered))
ref.check(err < 1e-4, f"Fourier filter against numpy.fft (relative {err:.2e})")
# A window too long for the work array: the message, no curve.
r, p, s = run(f"read 1 {nacl}\nanswer 2=1000\nmenu 607\nstate\n")
ref.check("M is too big! ....m =   4096  Maximun:   3360" in r.stderr, f"M too big: {r.stderr[-200:]}")
ref.check(s["held"][2] == "0", "no computed curve after M too big")

# ---- Derivative: central differences of the clamped spline over half a step
r, p, s = run(f"read 1 {nacl}\nmenu 605\nprint 2\n")
xn, yn = np.loadtxt(nacl, unpack=True)
cs = interpolate.CubicSpline(xn, yn, bc_type=((1, (yn[1] - yn[0]) / (xn[1] - xn[0])),
                                              (1, (yn[-1] - yn[-2]) / (xn[-1] - xn[-2]))))
h = np.diff(xn)
d = (cs(xn[:-1] + h / 2) - cs(xn[:-1] - h / 2)) / h
ref.check(p[2]["name"] == "derivative_curve" and len(p[2]["a"]) == len(xn) - 1, "derivative: n - 1 points")
# The last point's spline is that of the n - 1 points handed over (extrapolated).
err = np.max(np.abs(p[2]["a"][:-1, 1] - d[:-1])) / np.max(np.abs(d))
ref.check(err < 2e-4, f"derivative against scipy spline (relative {err:.1e})")

# ---- X spaces: 2theta -> d -> Q -> stl -> 1/d -> 2theta; TOF and energy
lam = 1.5406
r, p, s = run(f"read 1 {sic}\nmenu 504\nprint 1\nmenu 503\nprint 1\n")
dd = lam / (2 * np.sin(np.radians(x0 / 2)))
r1, pa, _ = run(f"read 1 {sic}\nmenu 504\nprint 1\n")
ref.check(np.allclose(pa[1]["a"][:, 0], dd, rtol=1e-5), "2theta to d")
ref.check(np.allclose(p[1]["a"][:, 0], 2 * np.pi / dd, rtol=1e-5), "d to Q")
r, p, s = run(f"read 1 {sic}\nmenu 505\nprint 1\nmenu 506\nprint 1\nmenu 502\nprint 1\n")
ref.check(np.allclose(p[1]["a"][:, 0], x0, atol=2e-4), "stl, 1/d and back to 2theta")
tof = os.path.join(work, "tof.dat")
t = np.linspace(2000, 18000, 401)
np.savetxt(tof, np.column_stack([t, 100 + 50 * np.sin(t / 500)]), fmt="%.4f")
r, p, s = run(f"read 1 {tof}\nkind tof\np1 1 7500\nmenu 504\nprint 1\n")
ref.check(np.allclose(p[1]["a"][:, 0], t / 7500, rtol=1e-6), "time of flight to d")
r, p, s = run(f"read 1 {tof}\nkind tof\np1 1 7500\nmenu 503\nprint 1\nmenu 502\nprint 1\n")
ref.check(np.allclose(p[1]["a"][:, 0], t, rtol=1e-5), "t.o.f. to Q and back")
r, p, s = run(f"read 1 {tof}\nkind tof\np1 1 7500\nmenu 503\nprint 1\n")
ref.check(np.allclose(p[1]["a"][:, 0], 2 * np.pi * 7500 / t, rtol=1e-5), "t.o.f. to Q with DIFC from p1")
energy = os.path.join(work, "energy.dat")
e = np.linspace(10, 80, 141)
np.savetxt(energy, np.column_stack([e, 50 + e]), fmt="%.4f")
r, p, s = run(f"read 1 {energy}\nkind energy\np1 1 6.199\nmenu 504\nprint 1\nstate\n")
ref.check(np.allclose(p[1]["a"][:, 0], 6.199 / e, rtol=1e-6), "energy to d")
r, p, s = run(f"read 1 {energy}\nkind energy\np1 1 6.199\nmenu 503\nprint 1\n")
ref.check(np.allclose(p[1]["a"][:, 0], 2 * np.pi * e / 6.199, rtol=1e-6), "energy to Q")
# A coefficient asked and cancelled: nothing changes.
r, p, s = run(f"read 1 {tof}\nkind tof\ncancel\nmenu 504\nprint 1\n")
ref.check(np.allclose(p[1]["a"][:, 0], t), "cancelled coefficient leaves t.o.f. values")

# A command file on t.o.f. data without a coefficient stops, never waits for
# a dialog nobody can answer.
r, p, s = run(f"read 1 {tof}\nkind tof\nkeyword TRANSF_2THETA_TO_D\nprint 1\n", expect_ok=False)
ref.check("keyword failed" in r.stdout and "x-space conversion could not be made" in r.stderr, "unattended TRANSF on t.o.f.")
ref.check(np.allclose(p[1]["a"][:, 0], t), "and leaves the t.o.f. values")

# ---- Integration of a clicked range and centroid of the zoomed peak
xi, yi = xn, yn
inside = (xi >= 30.5) & (xi <= 33.5)
low = float(yi[inside].min()) + 20
r, p, s = run(f"""read 1 {nacl}
range 30.5 33.5
menu 611
click 31.0 {low}
click 33.0 {low}
state
""")
xa, ya, xb, yb = (float(v) for v in s["limits"])
i1 = int(np.nonzero(np.isclose(xi, xa, atol=1e-4))[0][0])
i2 = int(np.nonzero(np.isclose(xi, xb, atol=1e-4))[0][0])
ref.check(i1 == int(np.searchsorted(xi, 31.0)) - 1 and xb >= 33.0 - 0.04, f"limits snap to points: {s['limits']}")
bg = ya + (yb - ya) * (xi - xa) / (xb - xa)
seg = slice(i1, i2 + 1)
area = np.trapz(yi[seg] - bg[seg], xi[seg])
got = [float(v) for v in s["integration"]]
ref.check(abs(got[0] - area) < 1e-4 * abs(area), f"integrated intensity {got[0]} against numpy.trapz {area}")
cen = np.sum((yi[seg] - bg[seg]) * xi[seg]) / np.sum(yi[seg] - bg[seg])
ref.check(abs(got[4] - cen) < 1e-4, f"integration centroid {got[4]} against numpy {cen}")
ref.check(abs(got[5] - yi[seg].max()) < 1e-3, "maximum of intensity")
ref.check(abs(got[6] - area / yi[seg].max()) < 1e-4, "integral breadth")
# the results file is named after the pattern: nacl01.dat gives nacl01._INT
int_name = os.path.basename(nacl)[:os.path.basename(nacl).index(".") + 1] + "_INT"
results = open(os.path.join(work, int_name)).read().splitlines()
ref.check(len(results) == 2 and results[0].startswith("        Xlow       Xhigh"), f"results file {results}")
r, p, s = run(f"read 1 {nacl}\nrange 30.5 33.5\nmenu 610\nstate\n")
inside = (xi >= 30.5) & (xi <= 33.5)
xs, ys_ = xi[inside], yi[inside]
y1, y2 = ys_[:3].mean(), ys_[-3:].mean()
slope = (y1 - y2) / (xs[0] - xs[-1])
net = ys_ - (y1 - slope * xs[0] + slope * xs)
cx = np.sum(net * xs) / np.sum(net)
fwhm = 2 * np.sqrt(2 * np.log(2)) * np.sqrt(abs(np.sum(net * (xs - cx) ** 2) / np.sum(net)))
ref.check(abs(float(s["centroid"][0]) - cx) < 1e-4, f"centroid {s['centroid'][0]} against numpy {cx}")
ref.check(abs(float(s["centroid"][3]) - fwhm) < 1e-4, f"centroid FWHM {s['centroid'][3]} against numpy {fwhm}")

# ---- Background subtraction through clicked points, linear and spline
pts = [(21, 40), (40, 30), (60, 25), (99, 20)]
clicks = "".join(f"click {a} {b}\n" for a, b in pts)
for kind, answer in (("linear", "answer\n"), ("spline", "answer 2=1\n")):
    r, p, s = run(f"read 1 {sic}\nsigmas on\nanswer 2=1\nmenu 621\n{clicks}rclick 50 50\n{answer}menu 622\nprint 2\nprint 3\nstate\n")
    # The clicks snap to pixels: the points as the program took them.
    clicked = np.array(s["background"], float)
    ref.check(len(clicked) == 4 and np.allclose(clicked, pts, atol=1.0), f"{kind}: clicked points {clicked}")
    ref.check(p[2]["name"].startswith(f"background ({kind}"), f"{kind}: background curve named {p[2]['name']}")
    ref.check(p[3]["name"] == "data - background", f"{kind}: difference named")
    ref.check(np.allclose(p[3]["a"][:, 1], y0 - p[2]["a"][:, 1], atol=1e-3), f"{kind}: data - background")
    if kind == "linear":
        expect = np.interp(x0, clicked[:, 0], clicked[:, 1])
        ref.check(np.max(np.abs(p[2]["a"][:, 1] - expect)) < 1e-3, "linear background against numpy.interp")
    else:
        cx_, cy_ = clicked[:, 0], clicked[:, 1]
        sp = interpolate.CubicSpline(cx_, cy_, bc_type=((1, (cy_[1] - cy_[0]) / (cx_[1] - cx_[0])),
                                                        (1, (cy_[3] - cy_[2]) / (cx_[3] - cx_[2]))))
        ref.check(np.max(np.abs(p[2]["a"][:, 1] - sp(x0))) < 1e-3, "spline background against scipy")

# ---- Crystallinity rate from clicked background points
r, p, s = run(f"read 1 {sic}\nmenu 627\nclick 25 40\nclick 95 20\nrclick 50 50\nstate\n")
bxs, bys = p.get(2, {"a": None})["a"], None
sel = (x0 >= 25 - 0.1) & (x0 <= 95 + 0.1)
rate = float(s["crystallinity"][0])
expect = 1 - np.sum(np.interp(x0[sel], [25, 95], [40, 20])) / np.sum(y0[sel])
ref.check(abs(rate - expect) < 0.01, f"crystallinity rate {rate} against numpy {expect}")
ref.check("Estimated crystallinity rate of polymer" in r.stderr, "rate reported")

# ---- Another wavelength: the .NWL file and the new pattern
cp = os.path.join(work, "sic.dat")
np.savetxt(cp, raw, fmt="%.4f")
r, p, s = run(f"read 1 {cp}\nanswer 2=0.7\nmenu 512\nprint 2\n")
sn = np.sin(np.radians(x0 / 2)) * 0.7 / 1.5406
ref.check(np.allclose(p[2]["a"][:, 0], 2 * np.degrees(np.arcsin(sn)), atol=2e-4), "new wavelength 2theta")
nwl = open(os.path.join(work, "sic.NWL"), encoding="latin-1").read().splitlines()
ref.check(nwl[1] == "! Old wavelength:    1.54060 \u00c5" and nwl[2] == "! New wavelength:    0.70000 \u00c5", f"{nwl[:3]}")
ref.check(len(nwl) == 3 + n0, "every point kept for a shorter wavelength")

# ---- Automatic searches: files and lists
r, p, s = run(f"read 1 {sic}\nanswer\nmenu 401\nstate\n")
peaks = np.array(s["peak"])
ref.check(len(peaks) > 5, f"peaks found: {len(peaks)}")
aps = open(os.path.join(work, "peak.aps")).read().splitlines()
ref.check(aps[0] == "! SiC_Zn.dat" and aps[1] == "! peak_position   peak_intensity   background", f"peak.aps head {aps[:2]}")
ref.check(np.allclose(np.loadtxt(aps[2:]), peaks, atol=1e-4), "peak.aps holds the list")
bxy = open(os.path.join(work, "background.xy")).read().splitlines()
ref.check(bxy[1] == "! Format:       1", f"background.xy format line {bxy[1]!r}")
# Each background value is the mean of three points with the third taken as
# the float 0.33333334: on a base of 35, 35, 36 every mean is 106 x 0.33333334.
xf = np.round(10 + 0.02 * np.arange(2001), 2)
yf = np.array([35, 35, 36] * 667, float) + np.round(sum(1000 * np.exp(-0.5 * ((xf - c) / 0.1) ** 2) for c in (20, 30, 40)))
np.savetxt(os.path.join(work, "flat.dat"), np.c_[xf, yf], fmt="%.2f %.0f")
run(f"read 1 {os.path.join(work, 'flat.dat')}\nanswer\nmenu 401\nstate\n")
flat = open(os.path.join(work, "background.xy")).read().splitlines()[3:]
y32 = yf.astype(np.float32)
bad = []
for l in flat:
    i = int(np.argmin(np.abs(xf - float(l.split()[0]))))
    want = "%15.5f" % (np.float32(np.float32(y32[i - 1] + y32[i]) + y32[i + 1]) * np.float32(0.33333334))
    if l[15:] != want:
        bad.append((l, want))
ref.check(len(flat) > 10 and not bad, f"background.xy means: {bad[:2]}")
# The strongest peak is the pattern's maximum; every peak's height lies
# within the data around it.
best = peaks[np.argmax(peaks[:, 1])]
ref.check(abs(best[0] - x0[np.argmax(y0)]) < 0.03, f"strongest peak {best[0]:.3f} at the data maximum")
for pos, inten, _ in peaks:
    near = np.abs(x0 - pos) < 0.2
    ref.check(0.9 * y0[near].min() <= inten <= 1.1 * y0[near].max(), f"peak {pos:.3f} height {inten:.1f} within the data")
# A shoulder on the rising flank of a peak (no smoothing): the grid point
# reached from the dip of the first derivative by walking down while the
# second derivative falls, the exact derivatives of the two Gaussians giving
# the reference.
xs = np.round(np.arange(27, 33.0001, 0.01), 4)
comps = [(30.0, 0.3, 1000.0), (29.3, 0.12, 100.0)]
ys = 50 + sum(h * np.exp(-0.5 * ((xs - m) / w) ** 2) for m, w, h in comps)
shf = os.path.join(work, "shoulder.dat")
np.savetxt(shf, np.c_[xs, ys], fmt="%.4f %.5f")
xg = 27 + np.arange(2 * len(xs) - 1) * 0.005
d1 = sum(-h * np.exp(-0.5 * ((xg - m) / w) ** 2) * (xg - m) / w**2 for m, w, h in comps)
d2 = sum(h * np.exp(-0.5 * ((xg - m) / w) ** 2) * ((xg - m) ** 2 / w**4 - 1 / w**2) for m, w, h in comps)
dips = [i for i in range(3, len(xg) - 3)
        if d1[i] > 0 and d1[i - 3] > d1[i - 2] > d1[i - 1] > d1[i] < d1[i + 1] < d1[i + 2] < d1[i + 3]]
ref.check(len(dips) == 1, f"one dip of the rising slope: {dips}")
k = dips[0]
while k >= 3 and d2[k - 1] <= d2[k]:
    k -= 1
r, p, s = run(f"read 1 {shf}\nanswer 13=0\nmenu 401\nstate\n")
found = np.array(s["peak"])[:, 0]
ref.check(len(found) == 2 and abs(found[0] - xg[k]) < 1e-3 and abs(found[1] - 30.0) < 1e-3,
          f"shoulder at {xg[k]:.3f} and peak at 30: {found}")
# A peak left of the first background point has no background beneath it:
# dropped, and named in the results window.
ys = 50 + sum(h * np.exp(-0.5 * ((xs - m) / w) ** 2) for m, w, h in [(27.3, 0.1, 1000.0), (30.0, 0.3, 1000.0)])
edge = os.path.join(work, "edge.dat")
np.savetxt(edge, np.c_[xs, ys], fmt="%.4f %.5f")
r, p, s = run(f"read 1 {edge}\nanswer 13=0\nmenu 401\nstate\n")
found = np.array(s["peak"])[:, 0]
ref.check(len(found) == 1 and abs(found[0] - 30.0) < 1e-3, f"the peak at 30 only: {found}")
told = [l for l in s.get("peakswindow", []) if l.startswith("  X= ")]
ref.check(len(told) == 1 and told[0].endswith(" :   >> negative background value !")
          and abs(float(told[0][5:20]) - 27.3) < 0.01 and len(told[0][5:20].strip().split(".")[1]) == 5,
          f"negative background line: {s.get('peakswindow')}")
r, p, s = run(f"read 1 {sic}\nanswer\nmenu 405\nstate\nprint 2\n")
ref.check(p[2]["name"] == "background" and len(p[2]["a"]) == len(s["background"]) >= 2, "background search pattern")
ref.check(len(s["background"]) <= int(np.sqrt(n0)), "at most sqrt(n) background points")
ref.finish()
