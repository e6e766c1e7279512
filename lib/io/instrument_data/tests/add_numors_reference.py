"""Adding powder numors against numpy and scipy.

Cell sums (PL2, PL5) against numpy sums with the monitor and time
normalisations; the averages of the detector rows and banks (PL1, PL4)
against scipy.interpolate.CubicSpline evaluated on the same grid and
averaged with numpy.
"""
import telk_reference as ref

np = ref.require("numpy")
interp = ref.require("scipy.interpolate")

F = np.float32
rng = np.random.default_rng(1827)


def numor_text(num, npix, mon, time, wave, s0, s1, counts, pfv):
    out = ["%d %d %r %r %r %r %r" % (num, npix, float(mon), float(time), float(wave), float(s0), float(s1))]
    for m in (counts, pfv):
        out.append("%d %d" % m.shape)
        out.append(" ".join(repr(float(v)) for v in m.T.ravel()))
    return "\n".join(out)


def run(word, norm, numors):
    text = "%s norm %s %d\n%s\n" % (word, "none" if norm is None else repr(float(norm)), len(numors),
                                    "\n".join(numor_text(*n) for n in numors))
    lines = ref.run_driver([], stdin=text).splitlines()
    ref.check(lines and lines[0].startswith("npts"), "%s: %s" % (word, lines[:1]))
    head = lines[0].split()
    rows = np.array([[float(v) for v in l.split()] for l in lines[1:]]).reshape(-1, 4)
    return int(head[1]), float(head[3]), float(head[5]), rows


def close(a, b, rtol, what):
    a, b = np.asarray(a, float), np.asarray(b, float)
    ok = a.shape == b.shape and np.allclose(a, b, rtol=rtol, atol=rtol * max(1.0, float(np.max(np.abs(b)))) * 1e-3)
    worst = float(np.max(np.abs(a - b))) if a.shape == b.shape and a.size else -1.0
    ref.check(ok, "%s (largest difference %g)" % (what, worst))


# ---- Cell sums
for word in ("PL2", "PL5"):
    cells = 40
    numors = []
    for k in range(3):
        counts = rng.integers(0, 20000, (cells, 1)).astype(F)
        numors.append((100 + k, cells, F(rng.uniform(5e4, 2e5)), F(rng.uniform(30, 90)), F(2.52), F(4.0), F(0.2),
                       counts, np.zeros((3, 1), F)))
    total = np.sum([n[7][:, 0].astype(float) for n in numors], axis=0)
    mon = sum(float(n[2]) for n in numors)
    time = sum(float(n[3]) for n in numors)
    x = 4.0 + np.arange(cells) * np.float32(0.2)
    for norm, f in ((None, 1.0), (1.0e5, 1.0e5 / mon), (-60.0, 60.0 / time)):
        npts, m, t, rows = run(word, norm, numors)
        ref.check(npts == cells, "%s: %d points" % (word, npts))
        close(m, mon, 1e-6, "%s: monitor sum" % word)
        close(t, time, 1e-6, "%s: time sum" % word)
        close(rows[:, 0], x, 1e-6, "%s norm %s: 2theta" % (word, norm))
        close(rows[:, 1], total * f, 1e-5, "%s norm %s: counts" % (word, norm))
        close(rows[:, 2], total * f * f, 1e-5, "%s norm %s: variances" % (word, norm))


def average(curves, grid):
    """curves: (x, y, weight); mean of the splines over the curves whose
    range holds the grid point, and the variance of the mean.  The splines
    of the suite take the slope of the end interval as the end derivative."""
    ys, ss, ms = [], [], []

    def spline(x, y):
        x, y = x.astype(float), y.astype(float)
        ends = ((1, (y[1] - y[0]) / (x[1] - x[0])), (1, (y[-1] - y[-2]) / (x[-1] - x[-2])))
        return interp.CubicSpline(x, y, bc_type=ends)

    splines = [(x, spline(x, y), w) for x, y, w in curves]
    for g in grid:
        vals = [(s(float(g)), w) for x, s, w in splines if x[0] <= g <= x[-1]]
        m = len(vals)
        ms.append(m)
        if m:
            v = np.array([a for a, _ in vals])
            ys.append(float(np.mean(v)))
            ss.append(abs(float(np.sum([w * a for a, w in vals]))) / (m * m))
        else:
            ys.append(0.0)
            ss.append(1.0)
    return np.array(ys), np.array(ss), np.array(ms)


def compare_average(word, numors, curves, step):
    xmin = min(c[0][0] for c in curves)
    xmax = max(c[0][-1] for c in curves)
    npts = int(np.floor((float(xmax) - float(xmin)) / float(step) + 0.5)) + 1
    grid = (np.arange(npts, dtype=F) * step + F(xmin)).astype(F)
    y, s, m = average(curves, grid)
    got, _, _, rows = run(word, None, numors)
    ref.check(got == npts, "%s: %d points, numpy grid %d" % (word, got, npts))
    close(rows[:, 0], grid, 1e-6, "%s: grid" % word)
    ref.check(np.array_equal(rows[:, 3], m), "%s: contributions" % word)
    close(rows[:, 1], y, 2e-4, "%s: averaged counts" % word)
    close(rows[:, 2], s, 2e-4, "%s: variances" % word)


def smooth_counts(x, scale):
    return (scale * (1.0 + 0.5 * np.sin(x / 3.0) + 0.2 * np.cos(x * 1.7))).astype(F)


# ---- Nine banks of 64 cells
numors, curves = [], []
for k, R in enumerate((F(5.0), F(5.0625), F(5.3))):
    mon = F(rng.uniform(8e4, 1.2e5))
    counts = np.zeros((64, 9), F)
    for b in range(9):
        x = (np.arange(64, dtype=F) * F(0.125) + F(b) * F(15.0)) + R
        counts[:, b] = smooth_counts(x.astype(float), 1000.0) + rng.integers(0, 50, 64).astype(F)
    pfv = np.array([[0.0], [float(mon)], [float(R)]], F)
    numors.append((200 + k, 576, mon, F(60.0), F(1.28), F(0.0), F(0.125), counts, pfv))
g = numors[0][2]
for n in numors:
    for b in range(9):
        x = (np.arange(64, dtype=F) * F(0.125) + F(b) * F(15.0)) + n[8][2, 0]
        y = n[7][:, b] * g / n[2]
        curves.append((x, y.astype(F), float(g / n[2])))
compare_average("PL4", numors, curves, F(0.125))

# ---- A detector row moving in frames
numors, curves = [], []
D, NF = 3, 24
for k, a0 in enumerate((F(20.0), F(20.05))):
    a = (a0 + np.arange(NF, dtype=F) * F(0.1)).astype(F)
    mons = rng.uniform(9e3, 1.1e4, NF).astype(F)
    counts = np.zeros((D, NF), F)
    for d in range(D):
        counts[d] = smooth_counts((a - F(6.0) * F(d)).astype(float), 500.0) * mons / F(1e4)
    pfv = np.vstack([np.full(NF, 1.0, F), mons, a]).astype(F)
    numors.append((300 + k, D, F(np.sum(mons)), F(NF), F(1.91), F(0.0), F(0.1), counts, pfv))
g = numors[0][8][1, 0]
step = abs(numors[0][8][2, 0] - numors[0][8][2, 1])
for n in numors:
    for d in range(1, D + 1):
        x = (n[8][2] - F(6.0) * F(d - 1)).astype(F)
        y = (n[7][d - 1] * g / n[8][1]).astype(F)
        curves.append((x, y, 1.0))
compare_average("PL1", numors, curves, F(step))

ref.finish()
