"""Starting backgrounds against numpy and scipy: the polynomial with its
inverse powers, the Debye-like terms, the cosine series, Chebyshev series
(chebval), linear interpolation (interp) and natural cubic splines."""
import telk_reference as ref

np = ref.require("numpy")
interpolate = ref.require("scipy.interpolate")
from numpy.polynomial import chebyshev, polynomial  # noqa: E402

rng = np.random.default_rng(11)
cases = []


def case(nba, thmin, step, npts, entries, points=(), bkpos=40.0, lam=1.54, uni=0):
    cases.append(dict(nba=nba, thmin=thmin, step=step, npts=npts, entries=entries, points=list(points),
                      bkpos=bkpos, lam=lam, uni=uni))


def x_of(c):
    return np.float32(c["thmin"]) + np.float32(c["step"]) * np.arange(c["npts"], dtype=np.float32)


b12 = {14 + k: float(v) for k, v in enumerate(rng.uniform(-3, 3, 12) * [100, 10, 10, 5, 5, 5, 1, 1, 1, 50, 200, 900])}
case(0, 10.0, 0.05, 1601, {k: v for k, v in b12.items() if k < 20})
case(-3, 10.0, 0.05, 1601, b12)
debye = dict(b12)
debye.update({25 + j: float(rng.uniform(5, 50)) for j in range(1, 7)})
debye.update({31 + j: float(rng.uniform(0.5, 4)) for j in range(1, 7)})
case(-1, 5.0, 0.1, 1200, debye, lam=1.9114)
cos18 = {14 + k: float(v) for k, v in enumerate(rng.uniform(-20, 20, 18))}
case(-4, 10.0, 0.05, 1601, cos18)
case(-4, 1000.0, 5.0, 3000, cos18, uni=1)
cheb = {14 + k: float(v) for k, v in enumerate(rng.uniform(-20, 20, 24))}
case(-5, 10.0, 0.05, 1601, cheb)
pts = [20.0, 33.3, 47.1, 60.0, 80.0]
heights = {13 + j: float(h) for j, h in enumerate([100, 180, 140, 160, 200], start=1)}
case(5, 10.0, 0.02, 4001, heights, pts)
spl = [12.0, 25.0, 37.5, 52.0, 66.6, 75.0, 88.0, 99.0]
sh = {13 + j: float(h) for j, h in enumerate(rng.uniform(50, 300, 8), start=1)}
case(-8, 10.0, 0.02, 4501, sh, spl)

text = ""
for c in cases:
    text += f"{c['nba']} {c['thmin']} {c['step']} {c['npts']} {c['bkpos']} {c['lam']} {c['uni']}\n"
    text += f"{len(c['entries'])} " + " ".join(f"{e} {v!r}" for e, v in c["entries"].items()) + "\n"
    text += f"{len(c['points'])} " + " ".join(repr(p) for p in c["points"]) + "\n"
out = ref.run_driver([], stdin=text).strip().split("\n")
ref.check(len(out) == len(cases), "one background per case")

for c, line in zip(cases, out):
    got = np.array([float(v) for v in line.split()])
    x = x_of(c).astype(float)
    thmax = float(x[-1])
    B = np.zeros(40)
    for e, v in c["entries"].items():
        B[e - 14] = v  # B[0] is B1, at entry 14
    nba = c["nba"]
    if nba in (0, -1, -3):
        v = x / c["bkpos"] - 1.0
        want = polynomial.polyval(v, B[:9]) + B[9] / x + B[10] / x**2 + B[11] / x**3
        if nba == -1:
            q = 4 * np.pi * np.sin(np.radians(x / 2)) / c["lam"]
            for j in range(6):
                a = q * B[18 + j]
                want += B[12 + j] * np.sin(a) / a
    elif nba == -4:
        f = 180.0 / thmax if c["uni"] == 1 else 1.0
        want = B[0] + sum(B[k] * np.cos(np.radians(k * x * f)) for k in range(1, 18))
    elif nba == -5:
        t = np.clip(2 * (x - (thmax + x[0]) / 2) / (thmax - x[0]), -1, 1)
        want = chebyshev.chebval(t, B[:24])
    elif nba > 1:
        p = c["points"] + [thmax]
        h = [c["entries"][13 + j] for j in range(1, len(c["points"]) + 1)]
        h = h + [h[-1]]
        want = np.interp(x, p, h)
        want[-1] = want[-2]
    else:
        p = c["points"] + [thmax]
        h = [c["entries"][13 + j] for j in range(1, len(c["points"]) + 1)]
        h = h + [h[-1]]
        want = interpolate.CubicSpline(p, h, bc_type="natural")(x)
        want[x <= p[0] + 1e-6] = h[0]
    scale = max(np.max(np.abs(want)), 1.0)
    err = np.max(np.abs(got - want)) / scale
    ref.check(err < 2e-5, f"Nba {nba} uni {c['uni']}: largest relative difference {err:.2e}")
ref.finish()
