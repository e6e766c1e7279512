"""The cell the cycle report rebuilds from shifted metric coefficients A..F,
against cctbx, and its standard deviations against a numpy Monte Carlo of the
parameter covariance (1e5 samples), with tied coefficients and multipliers."""
import telk_reference as ref

np = ref.require("numpy")
uctbx = ref.require("cctbx.uctbx")


def coeffs_of(cell):
    g = uctbx.unit_cell(cell).reciprocal_metrical_matrix()  # a*2 b*2 c*2 a*b* a*c* b*c*
    return np.array([g[0], g[1], g[2], 2 * g[5], 2 * g[4], 2 * g[3]])


def cells_of(c):
    """Direct constants of coefficient rows c (N x 6)."""
    gs = np.zeros((c.shape[0], 3, 3))
    gs[:, 0, 0], gs[:, 1, 1], gs[:, 2, 2] = c[:, 0], c[:, 1], c[:, 2]
    gs[:, 1, 2] = gs[:, 2, 1] = c[:, 3] / 2
    gs[:, 0, 2] = gs[:, 2, 0] = c[:, 4] / 2
    gs[:, 0, 1] = gs[:, 1, 0] = c[:, 5] / 2
    g = np.linalg.inv(gs)
    L = np.sqrt(np.stack([g[:, 0, 0], g[:, 1, 1], g[:, 2, 2]], 1))
    ang = np.degrees(np.arccos(np.stack([g[:, 1, 2] / (L[:, 1] * L[:, 2]), g[:, 0, 2] / (L[:, 0] * L[:, 2]),
                                         g[:, 0, 1] / (L[:, 0] * L[:, 1])], 1)))
    return np.hstack([L, ang])


rng = np.random.default_rng(11)
# (Laue, cell, parameter numbers of A..F, multipliers)
cases = [
    (1, (5.1, 6.3, 7.7, 81.0, 97.0, 112.0), [1, 2, 3, 4, 5, 6], [1, 1, 1, 1, 1, 1]),
    (2, (4.2, 8.9, 6.1, 90, 103.5, 90), [1, 2, 3, 0, 4, 0], [1, 1, 1, 0, 1, 0]),
    (10, (3.9, 3.9, 9.4, 90, 90, 120), [1, 1, 2, 0, 0, 1], [1, 1, 1, 0, 0, 1]),
    (3, (5.44, 7.64, 5.38, 90, 90, 90), [2, 3, 1, 0, 0, 0], [0.5, 1, 2, 0, 0, 0]),
]
for laue, cell, codes, mults in cases:
    c0 = coeffs_of(cell)
    n = max(codes)
    scale = np.array([np.mean([c0[j] for j in range(6) if codes[j] == k]) for k in range(1, n + 1)])
    vx = 1e-4 * scale * rng.normal(size=n)
    a = rng.normal(size=(n, n))
    cov = (a @ a.T + n * np.eye(n)) * (3e-4 * np.outer(scale, scale))
    text = f"{laue}\n" + " ".join("%.9g" % x for x in c0) + "\n" + " ".join(map(str, codes)) + "\n"
    text += " ".join(map(str, mults)) + f"\n{n}\n" + " ".join("%.9g" % x for x in vx) + "\n"
    text += " ".join("%.9g" % x for x in cov.ravel()) + "\n"
    got = np.array([float(v) for v in ref.run_driver([], stdin=text).split()])
    # Shifted coefficients: c + m VX(code).
    M = np.zeros((6, n))
    for j in range(6):
        if codes[j]:
            M[j, codes[j] - 1] = mults[j]
    c1 = c0 + M @ vx
    g = (c1[0], c1[1], c1[2], c1[5] / 2, c1[4] / 2, c1[3] / 2)
    want = np.array(uctbx.unit_cell(metrical_matrix=g).reciprocal().parameters())
    ref.check(np.allclose(got[:3], want[:3], rtol=2e-6) and np.allclose(got[3:6], want[3:], atol=2e-4),
              f"Laue {laue}: cell {got[:6]} vs cctbx {want}")
    samples = c1 + (M @ rng.multivariate_normal(np.zeros(n), cov, size=100000).T).T
    mc = cells_of(samples).std(axis=0)
    sig = got[6:12]
    if laue in (8, 9, 10, 11, 12):
        mc[3:] = 0.0
    ok = np.all(np.abs(sig - mc) <= 0.03 * mc + 1e-5)
    ref.check(ok, f"Laue {laue}: sigma {sig} vs Monte Carlo {mc}")
    valx, svalx = got[12:12 + n], got[12 + n:12 + 2 * n]
    hexagonal = laue in (8, 9, 10, 11, 12)
    for j in range(6):
        k = codes[j]
        if k == 0 or (hexagonal and j not in (0, 2)):
            continue
        ref.check(abs(valx[k - 1] - got[j]) <= 1e-5 * abs(got[j]) and abs(svalx[k - 1] - sig[j]) <= 1e-6 + 1e-5 * sig[j],
                  f"Laue {laue}: VALX/SVALX of parameter {k} {valx[k - 1]} {svalx[k - 1]} vs {got[j]} {sig[j]}")
ref.finish()
