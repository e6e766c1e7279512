"""The x-space conversions of whole patterns against numpy: 2theta to d, Q
and s and back, TOF to d with a quadratic term and back; a point at
2theta = 0 takes the d of the point after it, points without an image
(negative TOF) left out and counted, the variances moving with their
points.  Argument: the peak_fit_driver."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "..", "tests", "reference"))
import telk_reference as ref  # noqa: E402

np = ref.require("numpy")
driver = sys.argv[1]
work = tempfile.mkdtemp(prefix="xspace_")


def run(x, y, c1, c2, *steps):
    path = os.path.join(work, "p.xy")
    np.savetxt(path, np.c_[x, y, np.sqrt(y)], fmt="%.9g")
    out = subprocess.run([driver, "--xspace", path, str(c1), str(c2), *steps], capture_output=True, text=True,
                         check=True).stdout.splitlines()
    left = int(out[0].split()[1])
    a = np.array([list(map(float, l.split())) for l in out[1:]]).reshape(-1, 3)
    return left, a


lam = 1.5406
tt = np.linspace(0.0, 150.0, 3001)  # the first point at 2theta = 0
y = 100 + 50 * np.cos(tt)
y = np.abs(y) + 1
d = lam / (2 * np.sin(np.radians(tt[1:] / 2)))
d0 = np.r_[d[0], d]  # the point at 2theta = 0 with the d of the next one
cases = [
    ("2theta-d", ["2theta-d"], d0[::-1], y[::-1]),  # reversed once
    ("2theta-q", ["2theta-d", "d-q"], 2 * np.pi / d0, y),  # and back
    ("2theta-s", ["2theta-d", "d-s"], 1 / d0, y),
]
for tag, steps, want, yw in cases:
    left, a = run(tt, y, lam, 0, *steps)
    ref.check(left == 0, f"{tag}: {left} points left out, expected none")
    ref.check(a.shape[0] == len(want) and np.all(np.diff(a[:, 0]) >= 0), f"{tag}: points not in increasing x")
    if a.shape[0] == len(want):
        ref.check(np.allclose(a[:, 0], want, rtol=2e-6), f"{tag}: x differs from numpy by "
                  f"{np.max(np.abs(a[:, 0] / want - 1)):.2e}")
        ref.check(np.allclose(a[:, 1], yw, rtol=1e-6), f"{tag}: intensities not moved with their points")
        ref.check(np.allclose(a[:, 2], yw, rtol=1e-5), f"{tag}: variances not moved with their points")
    print(f"{tag}: {a.shape[0]} points, {left} left out")
# Points at and below zero take the d of the point after them, the last
# one without a point after it is left out.
left, a = run(np.array([-1.0, 0.0, 20.0, 40.0]), np.array([1, 2, 3, 4.0]), lam, 0, "2theta-d")
d20, d40 = (lam / (2 * np.sin(np.radians(v / 2))) for v in (20.0, 40.0))
ref.check(left == 0 and np.allclose(a[:, 0], [d40, d20, d20, d20], rtol=2e-6) and np.array_equal(a[:, 1], [4, 3, 2, 1]),
          f"2theta -1, 0, 20, 40 to d: {a[:, :2].tolist()}")
left, a = run(np.array([20.0, 40.0, 0.0]), np.array([1, 2, 3.0]), lam, 0, "2theta-d")
ref.check(left == 1 and a.shape[0] == 2, f"a last point at 2theta = 0: {left} left out, {a.shape[0]} kept")
# Round trips.
left, a = run(tt[1:], y[1:], lam, 0, "2theta-d", "d-q", "q-d", "d-2theta")
ref.check(left == 0 and np.allclose(a[:, 0], tt[1:], atol=2e-4), "2theta -> d -> Q -> d -> 2theta does not return")
left, a = run(d[::-1][:200], y[:200], lam, 0, "d-s", "s-q", "q-s", "s-d")
ref.check(np.allclose(a[:, 0], d[::-1][:200], rtol=2e-6), "d -> s -> Q -> s -> d does not return")
# d to 2theta beyond the reflection limit: 180 degrees.
left, a = run(np.array([0.5, 0.7, 1.0, 2.0]), np.array([1, 2, 3, 4.0]), lam, 0, "d-2theta")
ref.check(abs(a[-1, 0] - 180) < 1e-4 and abs(a[0, 0] - 2 * np.degrees(np.arcsin(lam / 4))) < 1e-4,
          f"d below lambda/2: {a[:, 0]}")
# TOF with a quadratic term; the negative times left out.
dtt1, dtt2 = 5000.0, -3.0
tof = np.linspace(-200.0, 20000.0, 2021)
yt = np.full_like(tof, 10.0)
left, a = run(tof, yt, dtt1, dtt2, "tof-d")
keep = tof > 0
want = (-dtt1 + np.sqrt(dtt1 * dtt1 + 4 * dtt2 * tof[keep])) / (2 * dtt2)
ref.check(left == int((~keep).sum()), f"TOF: {left} left out, expected {(~keep).sum()}")
ref.check(a.shape[0] == keep.sum() and np.allclose(a[:, 0], want, rtol=1e-5), "TOF -> d differs from numpy's root")
left_tof = left
left, b = run(a[:, 0], a[:, 1], dtt1, dtt2, "d-tof")
ref.check(np.allclose(b[:, 0], tof[keep], rtol=1e-5, atol=1e-2), "d -> TOF does not return")
print(f"TOF: {a.shape[0]} points, {left_tof} left out")
# Each step on its own against numpy alone (a fault in one step that its
# reverse undoes does not pass).
dd = np.linspace(0.8, 9.0, 411)
ss, qq = 1 / dd[::-1], 2 * np.pi / dd[::-1]
yd = 50 + 10 * np.sin(dd)
single = [
    ("d-2theta", dd, 2 * np.degrees(np.arcsin(lam / (2 * dd))), lam, 0),
    ("d-s", dd, 1 / dd, lam, 0),
    ("s-d", ss, 1 / ss, lam, 0),
    ("d-q", dd, 2 * np.pi / dd, lam, 0),
    ("q-d", qq, 2 * np.pi / qq, lam, 0),
    ("s-q", ss, 2 * np.pi * ss, lam, 0),
    ("q-s", qq, qq / (2 * np.pi), lam, 0),
    ("d-tof", dd, dtt1 * dd + dtt2 * dd * dd, dtt1, dtt2),
]
for step, x, want, c1, c2 in single:
    left, a = run(x, yd, c1, c2, step)
    order = np.argsort(want)
    ref.check(left == 0 and a.shape[0] == len(x) and np.allclose(a[:, 0], want[order], rtol=2e-6),
              f"{step} on its own differs from numpy" +
              (f" by {np.max(np.abs(a[:, 0] / want[order] - 1)):.2e}" if a.shape[0] == len(x) else ""))
    if a.shape[0] == len(x):
        ref.check(np.allclose(a[:, 1], yd[order], rtol=1e-6), f"{step}: intensities not moved with their points")
ref.finish()
