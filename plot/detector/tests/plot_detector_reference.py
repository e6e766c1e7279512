"""The detector window's conversions against numpy, on the numors of the
32 x 32 test detector (plot/tests/data/detector, written by
scripts/generate/detector-numors):

- 100 pixels of numor 101 (frames 1 to 9): (h, k, l) and the read-out of
  the status bar against numpy's flat-detector geometry (distance 488 mm,
  pixels of 2 mm, the Zorna row of the geometry table), the normal-beam
  rotations and the numor's UB matrix; 2theta, gamma, d and Q of each pixel
  from its position on the detector against those from the (h, k, l).
- The reciprocal-space grid of the numor (extent, steps, binning, means and
  filled holes) against a numpy binning of every pixel of every frame.

The numor files are parsed here on their own (blocks of 80 columns)."""
import math
import os

import telk_reference as ref

np = ref.require("numpy")
root = os.environ["TELK_SOURCE_DIR"]
data = os.path.join(root, "plot", "tests", "data", "detector")
numor = os.path.join(data, "000101")


def blocks(path):
    """(letter, values) of each F and I block of the file, in order."""
    lines = open(path).read().splitlines()
    out, i = [], 0
    while i < len(lines):
        line = lines[i]
        if len(line) >= 10 and line[0] in "FI" and line == line[0] * len(line):
            n, ntext = (int(v) for v in lines[i + 1].split()[:2])
            i += 2 + ntext
            vals = []
            while len(vals) < n:
                vals += [float(v) for v in lines[i].split()]
                i += 1
            out.append((line[0], vals))
        else:
            i += 1
    return out


b = blocks(numor)
header = b[1][1]  # the F block after the first I block
ub = np.array(header[8:17]).reshape(3, 3)
wave = header[17]
phi, chi, omega0, gamma0 = header[3:7]
frames = [(b[k][1], b[k + 1][1]) for k in range(2, len(b), 2)]  # (F, I) of each frame
omegas = [f[0][3] * 0.001 for f in frames]
counts = [np.array(f[1]) for f in frames]
NPIX, DIST, PIX = 32, 488.0, 2.0
centre = (NPIX - 1) / 2.0


def rot_z(a):
    c, s = math.cos(math.radians(a)), math.sin(math.radians(a))
    return np.array([[c, s, 0], [-s, c, 0], [0, 0, 1]])


def rot_chi(a):
    c, s = math.cos(math.radians(a)), math.sin(math.radians(a))
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def pixel_angles(i, j):
    """gamma, nu of pixel (i across, j down) on the flat detector."""
    x = (centre - i) * PIX
    z = (j - centre) * PIX
    return gamma0 + math.degrees(math.atan2(x, DIST)), math.degrees(math.atan2(z, math.hypot(x, DIST)))


def pixel_z4(i, j, f):
    g, n = pixel_angles(i, j)
    g, n = math.radians(g), math.radians(n)
    z1 = np.array([math.sin(g) * math.cos(n), math.cos(g) * math.cos(n) - 1, math.sin(n)]) / wave
    rot = rot_z(omegas[f - 1]) @ rot_chi(chi) @ rot_z(phi)
    return rot.T @ z1


ub_inv = np.linalg.inv(ub)

# ---- 100 pixels: (h, k, l), the read-out, 2theta, gamma, d, Q.
rng = np.random.default_rng(78)
pix = [(int(rng.integers(1, NPIX + 1)), int(rng.integers(1, NPIX + 1)), int(rng.integers(1, 10))) for _ in range(100)]
out = ref.run_driver(["3", numor], stdin="".join(f"{a} {b} {f}\n" for a, b, f in pix))
rows = out.splitlines()
ref.check(len(rows) == 100, f"100 read-outs, got {len(rows)}")
worst = dict(hkl=0.0, tth=0.0, d=0.0, q=0.0, gamma=0.0, text=0.0)
for (a, bb, f), row in zip(pix, rows):
    head, status1, status2 = row.split("|")
    w = head.split()
    ref.check(w[3] == "ok", f"pixel {a} {bb} {f} placed")
    ours = np.array([float(v) for v in w[4:7]])
    z4 = pixel_z4(a, bb, f)
    want = ub_inv @ z4
    worst["hkl"] = max(worst["hkl"], float(np.abs(ours - want).max()))
    # The read-out: label, three F10.3 numbers; the count of the pixel in F10.2.
    ref.check(status1.startswith(" Last (h,k,l)-real :"), f"read-out label: {status1!r}")
    shown = np.array([float(v) for v in status1[len(" Last (h,k,l)-real :"):].split()])
    worst["text"] = max(worst["text"], float(np.abs(shown - want).max()))
    cnt = counts[f - 1][(bb - 1) * NPIX + (a - 1)]
    ref.check(status2 == " Int= " + f"{cnt:10.2f}".rstrip(), f"intensity at {a} {bb} {f}: {status2!r} against {cnt}")
    # 2theta from the pixel's place against 2theta from the (h, k, l).
    g, n = pixel_angles(a, bb)
    tth_pixel = math.degrees(math.acos(math.cos(math.radians(g)) * math.cos(math.radians(n))))
    s = np.linalg.norm(ub @ ours)  # 1/d
    tth_hkl = 2 * math.degrees(math.asin(wave * s / 2))
    worst["tth"] = max(worst["tth"], abs(tth_pixel - tth_hkl))
    d_pixel = wave / (2 * math.sin(math.radians(tth_pixel) / 2))
    worst["d"] = max(worst["d"], abs(d_pixel - 1 / s))
    worst["q"] = max(worst["q"], abs(2 * math.pi / d_pixel - 2 * math.pi * s))
    # gamma: the horizontal angle of the scattered beam in the laboratory.
    z1 = rot_z(omegas[f - 1]) @ rot_chi(chi) @ rot_z(phi) @ (ub @ ours)
    kf = z1 * wave + np.array([0, 1, 0])
    worst["gamma"] = max(worst["gamma"], abs(math.degrees(math.atan2(kf[0], kf[1])) - g))
print("largest differences over 100 pixels: " + ", ".join(f"{k} {v:.2e}" for k, v in worst.items()))
ref.check(worst["hkl"] < 2e-5, f"(h, k, l) within 2e-5 of numpy: {worst['hkl']:.2e}")
ref.check(worst["text"] <= 5.1e-4, f"the read-out rounds numpy's (h, k, l) to 3 decimals: {worst['text']:.2e}")
ref.check(worst["tth"] < 2e-3, f"2theta within 2e-3 deg: {worst['tth']:.2e}")
ref.check(worst["gamma"] < 2e-3, f"gamma within 2e-3 deg: {worst['gamma']:.2e}")
ref.check(worst["d"] < 1e-5 and worst["q"] < 1e-4, f"d within 1e-5 A, Q within 1e-4 1/A: {worst['d']:.2e} {worst['q']:.2e}")


# ---- The reciprocal-space grid.
def nint(x):
    return np.sign(x) * np.floor(np.abs(x) + 0.5)


F = len(frames)
ii, jj = np.meshgrid(np.arange(1, NPIX + 1), np.arange(1, NPIX + 1))  # jj rows, ii columns
T = np.zeros((F, NPIX, NPIX, 3))
for f in range(1, F + 1):
    x = (centre - ii) * PIX
    z = (jj - centre) * PIX
    g = np.radians(gamma0 + np.degrees(np.arctan2(x, DIST)))
    n = np.arctan2(z, np.hypot(x, DIST))
    z1 = np.stack([np.sin(g) * np.cos(n), np.cos(g) * np.cos(n) - 1, np.sin(n)], axis=-1) / wave
    rot = rot_z(omegas[f - 1]) @ rot_chi(chi) @ rot_z(phi)
    T[f - 1] = z1 @ rot @ ub_inv.T  # (rot.T z1) then ub_inv
hmin, hmax = np.array(header[0:3]), np.array(header[21:24])
lo, hi = hmin.copy(), hmax.copy()
for (i, j, f) in [(1, 1, 1), (1, NPIX, 1), (NPIX, 1, 1), (NPIX, NPIX, 1), (1, 1, F), (1, NPIX, F), (NPIX, 1, F),
                  (NPIX, NPIX, F)]:
    v = T[f - 1, j - 1, i - 1]
    lo, hi = np.minimum(lo, v), np.maximum(hi, v)
c = T[F // 2 - 1, NPIX // 2 - 1, NPIX // 2 - 1]
step = np.zeros(3)
for (i, j, f) in [(NPIX // 2 + 1, NPIX // 2, F // 2), (NPIX // 2, NPIX // 2 + 1, F // 2), (NPIX // 2, NPIX // 2, F // 2 + 1)]:
    step = np.maximum(step, np.abs(T[f - 1, j - 1, i - 1] - c))
rng_ = hi - lo
div = nint(rng_ / step)
shown = {"h-min(r.l.u.)": lo, "h-max(r.l.u.)": hi, "h-range(r.l.u.)": rng_, "Initial divisions": div,
         "h-steps(r.l.u.)": step.copy()}
factor = (div.prod() / (F * NPIX * NPIX)) ** (1 / 3)
step = step * factor
div = nint(rng_ / step).astype(int)
out = ref.run_driver(["--grid", "3", numor, "L"]).splitlines()
axes = {}
k = 0
while not out[k].startswith("grid"):
    w = out[k].split()
    if w[0] in "HKL" and len(w) >= 2 and w[1].isdigit():
        axes[w[0]] = np.array([float(v) for v in w[2:]])
    k += 1
ours = np.array([float(v) for v in out[k + 1:]])
# The report before the axes: six lines in free format, a leading blank, the
# label and three values; reals with nine significant digits.
labels = ["       h-min(r.l.u.) : ", "       h-max(r.l.u.) : ", "     h-range(r.l.u.) : ",
          "   Initial divisions : ", "     h-steps(r.l.u.) : ", "   h-steps(1/angstr) : "]
for line, label in zip(out[:6], labels):
    ref.check(line.startswith(" " + label), f"report line {line!r} is not the free-format line of {label.strip()!r}")
    words = line[1 + len(label):].split()
    ref.check(len(words) == 3, f"{label.strip()}: {words}")
    if label.strip().startswith("Initial"):
        ref.check([int(w) for w in words] == [int(v) for v in shown["Initial divisions"]], f"divisions {words}")
        continue
    for w in words:
        digits = w.lstrip("-").split("E")[0].replace(".", "").lstrip("0")
        ref.check(len(digits) == 9 or float(w) == 0, f"{label.strip()}: {w} has not nine significant digits")
    name = label.split(":")[0].strip()
    if name in shown:
        ref.check(np.allclose([float(w) for w in words], shown[name], atol=1e-4), f"{name}: {words} against numpy")
ref.check([len(axes[a]) for a in "HKL"] == list(div), f"divisions {[len(axes[a]) for a in 'HKL']} against {list(div)}")
for a, n_ in zip("HKL", range(3)):
    want_axis = lo[n_] + np.arange(1, div[n_] + 1) * step[n_]
    ref.check(np.allclose(axes[a], want_axis, atol=1e-4), f"axis {a} against numpy")
nh, nk, nl = div
grid = np.zeros(nh * nk * nl)
hits = np.zeros_like(grid)
idx = nint((T.reshape(-1, 3) - lo) / step).astype(int)
cnt = np.trunc(np.concatenate([np.array(c_).reshape(NPIX, NPIX) for c_ in counts]).reshape(-1))
inside = np.all((idx >= 1) & (idx <= div), axis=1)
flat = (idx[:, 0] - 1) + nh * ((idx[:, 1] - 1) + nk * (idx[:, 2] - 1))
np.add.at(grid, flat[inside], cnt[inside])
np.add.at(hits, flat[inside], 1)
grid = np.where(hits > 0, grid / np.maximum(hits, 1), 0)
g3 = grid.reshape(nl, nk, nh).copy()  # [l, k, h]
if nl >= 3:
    copy = g3.copy()
    for l in range(1, nl - 1):
        for kk in range(1, nk - 1):
            for h in range(1, nh - 1):
                if copy[l, kk, h] < 0.001:
                    g3[l, kk, h] = (copy[l, kk, h - 1] + copy[l, kk, h + 1] + copy[l, kk - 1, h] + copy[l, kk + 1, h] +
                                    copy[l - 1, kk, h] + copy[l + 1, kk, h]) / 6
want = g3.reshape(-1)
ref.check(ours.size == want.size, f"{ours.size} cells against {want.size}")
if ours.size == want.size:
    close = np.isclose(ours, want, rtol=1e-4, atol=1e-3)
    print(f"grid {nh} x {nk} x {nl}: {close.mean() * 100:.2f} % of the cells equal numpy's, "
          f"counts {ours.sum():.1f} against {want.sum():.1f}")
    # A pixel on a cell boundary may fall either side in single precision.
    ref.check(close.mean() > 0.995, f"cells equal to numpy's: {close.mean() * 100:.2f} %")
ref.finish()
