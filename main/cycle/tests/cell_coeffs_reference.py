"""The cell in place from A..F with a variance factor: the cell against
cctbx's conversion of the reciprocal metric, its deviations against the
propagation J V J^T (times the factor) with J the numerical Jacobian of the
cell in the six coefficients, for triclinic, monoclinic and hexagonal cells."""
import telk_reference as ref

np = ref.require("numpy")
uctbx = ref.require("cctbx.uctbx")

rng = np.random.default_rng(105)


def metric_of(cell):
    g = np.array(uctbx.unit_cell(cell).reciprocal_metrical_matrix())  # a*2 b*2 c*2 a*b* a*c* b*c*
    return np.array([g[0], g[1], g[2], 2 * g[5], 2 * g[4], 2 * g[3]])


def direct(c):
    """a, b, c, alpha, beta, gamma of one coefficient row."""
    gs = np.array([[c[0], c[5] / 2, c[4] / 2], [c[5] / 2, c[1], c[3] / 2], [c[4] / 2, c[3] / 2, c[2]]])
    g = np.linalg.inv(gs)
    ln = np.sqrt(np.diag(g))
    cos = [g[1, 2] / (ln[1] * ln[2]), g[0, 2] / (ln[0] * ln[2]), g[0, 1] / (ln[0] * ln[1])]
    return np.concatenate([ln, np.degrees(np.arccos(cos))])


def jacobian(c):
    j = np.zeros((6, 6))
    for k in range(6):
        e = 1e-6 * max(abs(c[k]), np.abs(c[:3]).max() * 1e-2)
        up, dn = c.copy(), c.copy()
        up[k] += e
        dn[k] -= e
        j[:, k] = (direct(up) - direct(dn)) / (2 * e)
    return j


FACTOR = 2.5
# Coefficients tied by the cell's symmetry move together: all six free in the
# triclinic cell, (A, B, C, E) in the monoclinic one, A = B = F and C in the
# hexagonal one.
cases = [("triclinic", (5.1, 6.3, 7.7, 81.0, 97.0, 112.0), np.eye(6)),
         ("obtuse triclinic", (6.8, 7.4, 8.1, 103.0, 78.0, 95.0), np.eye(6)),
         ("monoclinic", (4.2, 8.9, 6.1, 90, 103.5, 90), np.eye(6)[:, [0, 1, 2, 4]]),
         ("hexagonal", (3.9, 3.9, 9.4, 90, 90, 120), np.array([[1, 0], [1, 0], [0, 1], [0, 0], [0, 0], [1, 0]]))]
lines, inputs = "", []
for name, cell, tie in cases:
    c = metric_of(cell)
    m = rng.normal(size=(tie.shape[1], tie.shape[1])) * np.abs(c).max() * 2e-4
    v = tie @ (m @ m.T) @ tie.T
    inputs.append((name, cell, c.astype(np.float32).astype(float), v))
    lines += "coeffs %s %s %.9g\n" % (" ".join("%.9g" % x for x in c), " ".join("%.9g" % x for x in v.ravel()), FACTOR)
res = ref.run_driver([], stdin=lines).split("\n")
for (name, cell, c, v), line in zip(inputs, res):
    got = np.array(line.split(), dtype=float)
    want = np.array(uctbx.unit_cell(metrical_matrix=uctbx.unit_cell(cell).reciprocal_metrical_matrix())
                    .reciprocal().parameters())
    ref.check(np.allclose(got[:3], want[:3], rtol=2e-6) and np.allclose(got[3:6], want[3:6], atol=2e-4),
              f"{name}: cell {got[:6]} against cctbx {want}")
    j = jacobian(c)
    sigma = np.sqrt(np.maximum(np.diag(FACTOR * j @ v @ j.T), 0))
    ref.check(np.all(np.abs(got[6:12] - sigma) <= 2e-3 * sigma + 1e-7),
              f"{name}: deviations {got[6:12]} against J V J^T {sigma}")
    ref.check(got[12] == got[8], f"{name}: the deviation of c returned")
ref.finish()
