"""Normal-equation solution against scipy and numpy; the cell from A..F
against cctbx, its deviations against a Monte Carlo propagation."""
import telk_reference as ref

np = ref.require("numpy")
linalg = ref.require("scipy.linalg")
uctbx = ref.require("cctbx.uctbx")

rng = np.random.default_rng(24)


def spd(n, cond):
    q, _ = np.linalg.qr(rng.normal(size=(n, n)))
    ev = np.geomspace(1.0, cond, n) if n > 1 else np.array([3.0])
    return ((q * ev) @ q.T).astype(np.float32)


cases = []
for n in (2, 3, 5, 17, 64, 150, 300):
    for cond in (10.0, 1e5):
        cases.append((spd(n, cond), rng.normal(size=n).astype(np.float32)))
text = "".join("solve %d\n%s\n%s\n" % (len(b), " ".join("%.9g" % x for x in a.ravel()),
                                       " ".join("%.9g" % x for x in b)) for a, b in cases)
out = ref.run_driver([], stdin=text).split()
pos = 0
for a, b in cases:
    n = len(b)
    ref.check(out[pos] == "ok", f"n {n}: {out[pos]}")
    vals = np.array(out[pos + 1:pos + 1 + n * n + n + 1], dtype=float)
    pos += 1 + n * n + n + 1
    inv, x, cond = vals[:n * n].reshape(n, n), vals[n * n:n * n + n], vals[-1]
    a64 = a.astype(float)
    x_ref = linalg.solve(a64, b.astype(float))
    inv_ref = np.linalg.inv(a64)
    kappa = np.linalg.cond(a64, 1)
    tol = 2e-6 + 1e-15 * kappa
    ref.check(np.max(np.abs(x - x_ref)) <= tol * np.max(np.abs(x_ref)), f"n {n}: solution")
    ref.check(np.max(np.abs(inv - inv_ref)) <= tol * np.max(np.abs(inv_ref)), f"n {n}: inverse")
    ref.check(abs(cond - np.linalg.cond(a64, np.inf)) <= 1e-5 * cond, f"n {n}: cond {cond}")


def metric_of(cell):
    g = np.array(uctbx.unit_cell(cell).reciprocal_metrical_matrix())  # a*2 b*2 c*2 a*b* a*c* b*c*
    return np.array([g[0], g[1], g[2], 2 * g[5], 2 * g[4], 2 * g[3]])


def direct(c):
    """Cell constants of many coefficient rows c (N x 6) at once."""
    gs = np.stack([np.stack([c[:, 0], c[:, 5] / 2, c[:, 4] / 2], -1),
                   np.stack([c[:, 5] / 2, c[:, 1], c[:, 3] / 2], -1),
                   np.stack([c[:, 4] / 2, c[:, 3] / 2, c[:, 2]], -1)], -2)
    g = np.linalg.inv(gs)
    ln = np.sqrt(np.stack([g[:, 0, 0], g[:, 1, 1], g[:, 2, 2]], -1))
    cos = np.stack([g[:, 1, 2] / (ln[:, 1] * ln[:, 2]), g[:, 0, 2] / (ln[:, 0] * ln[:, 2]),
                    g[:, 0, 1] / (ln[:, 0] * ln[:, 1])], -1)
    return np.concatenate([ln, np.degrees(np.arccos(cos))], -1)


cells = [(5.1, 6.3, 7.7, 81.0, 97.0, 112.0), (4.2, 8.9, 6.1, 90, 103.5, 90), (3.9, 3.9, 9.4, 90, 90, 120),
         (6.8, 7.4, 8.1, 103.0, 78.0, 95.0)]
mcs = []
lines = ""
# Coefficients tied by the cell's symmetry move together: (A, B, C, E) free in
# the monoclinic cell, A = B = F and C in the hexagonal one.
ties = [np.eye(6), np.eye(6)[:, [0, 1, 2, 4]], np.array([[1, 0], [1, 0], [0, 1], [0, 0], [0, 0], [1, 0]]),
        np.eye(6)]
for cell, tie in zip(cells, ties):
    c = metric_of(cell)
    m = rng.normal(size=(tie.shape[1], tie.shape[1])) * np.abs(c).max() * 2e-4
    v = tie @ (m @ m.T) @ tie.T
    mcs.append((cell, c, v))
    lines += "cell %s %s\n" % (" ".join("%.9g" % x for x in c), " ".join("%.9g" % x for x in v.ravel()))
res = ref.run_driver([], stdin=lines).split("\n")
for (cell, c, v), line in zip(mcs, res):
    got = np.array(line.split(), dtype=float)
    uc = uctbx.unit_cell(metrical_matrix=uctbx.unit_cell(cell).reciprocal_metrical_matrix()).reciprocal()
    want = np.array(uc.parameters())
    ref.check(np.allclose(got[:3], want[:3], rtol=2e-6) and np.allclose(got[3:6], want[3:6], atol=2e-4),
              f"cell {cell}: {got[:6]} vs {want}")
    samples = rng.multivariate_normal(c, v, size=100000)
    mc = np.std(direct(samples), axis=0)
    ref.check(np.all(np.abs(got[6:] - mc) <= 0.03 * mc + 1e-5), f"cell {cell}: sigma {got[6:]} vs MC {mc}")
ref.finish()
