"""Moment constraints of magnetic sites against numpy.

For a sample of spglib's magnetic space groups, special positions are made
from the fixed points of single operators and of pairs of operators.  At each
the allowed moments are the image of the average over the site stabilizer of
the moment matrices det(R) R (negated with time reversal); the parameters and
multipliers given by the codes must span exactly that space.
"""
import itertools
import telk_reference as ref

np, spglib = ref.require("numpy", "spglib")
rng = np.random.default_rng(7)


def frac(v):
    return v - np.floor(v + 1e-9)


def fixed_point(rows, rhs):
    """A generic point of the solutions of rows x = rhs, or None."""
    sol, _, rank, _ = np.linalg.lstsq(rows, rhs, rcond=None)
    if not np.allclose(rows @ sol, rhs, atol=1e-8):
        return None
    _, s, vt = np.linalg.svd(rows)
    null = vt[int(np.sum(s > 1e-8)):]
    return sol + null.T @ rng.uniform(0.05, 0.45, len(null))


def stabilizer(x, rots, trans, tol=1e-6):
    d = rots @ x + trans - x
    return np.nonzero(np.all(np.abs(d - np.round(d)) < tol, axis=1))[0].tolist()


uni_numbers = list(range(1, 1652, 4)) + [1651, 1650, 1140, 1263, 1331]
lines = []
expected = []
for uni in uni_numbers:
    ds = spglib.get_magnetic_symmetry_from_database(uni)
    rots = np.array(ds["rotations"], dtype=int)
    trans = np.array(ds["translations"], dtype=float)
    trev = np.array(ds["time_reversals"], dtype=bool)
    moms = np.array([(-1 if tr else 1) * round(np.linalg.det(r)) * r for r, tr in zip(rots, trev)], dtype=float)
    eye = np.eye(3)
    shifts = [np.array(s, dtype=float) for s in itertools.product((-1, 0, 1), repeat=3)]
    points = [np.array(p, dtype=float) for p in itertools.product((0, 0.5), repeat=3)]
    picked = rng.permutation(np.arange(1, len(rots)))[:24]
    for k in picked:
        for s in [shifts[13]] + [shifts[i] for i in rng.integers(0, 27, 2)]:
            p = fixed_point(rots[k] - eye, -(trans[k] + s))
            if p is not None:
                points.append(p)
    for _ in range(20 if len(rots) > 1 else 0):
        i, j = rng.integers(1, len(rots), 2)
        si, sj = shifts[rng.integers(27)], shifts[rng.integers(27)]
        p = fixed_point(np.vstack([rots[i] - eye, rots[j] - eye]), np.concatenate([-(trans[i] + si), -(trans[j] + sj)]))
        if p is not None:
            points.append(p)
    seen = set()
    chosen = []
    for p in points:
        x = frac(p)
        st = tuple(stabilizer(x, rots, trans))
        # A point within the search tolerance of a site of higher symmetry
        # is not a fair sample.
        if st in seen or tuple(stabilizer(x, rots, trans, 0.005)) != st:
            continue
        seen.add(st)
        chosen.append((x, st))
    chosen = chosen[:25]
    lines.append(f"G {len(rots)}")
    for r, t, tr in zip(rots, trans, trev):
        lines.append(" ".join(str(v) for v in r.flatten()) + " " + " ".join(f"{v:.10f}" for v in t) + (" -1" if tr else " 1"))
    lines.append(f"P {len(chosen)}")
    for x, st in chosen:
        lines.append(" ".join(f"{v:.10f}" for v in x))
        proj = np.mean(moms[list(st)], axis=0)
        expected.append((uni, x, len(st), proj))
lines.append("E")

out = ref.run_driver(["constraints"], stdin="\n".join(lines) + "\n").split("\n")
rows = [l.split() for l in out if l.startswith("C ")]
ref.check(len(rows) == len(expected), f"{len(rows)} results for {len(expected)} sites")
for (uni, x, order, proj), row in zip(expected, rows):
    where = f"UNI {uni} x={np.round(x, 4)}"
    ref.check(int(row[1]) == order, f"{where}: stabilizer order {row[1]}, numpy {order}")
    codes = np.array([float(v) for v in row[2:5]])
    moment = np.array([float(v) for v in row[5:8]])
    params = (np.abs(codes) // 10).astype(int)
    mults = np.sign(codes) * (np.abs(codes) - 10 * params)
    basis = []
    for p in sorted(set(params[params > 0])):
        basis.append(np.where(params == p, mults, 0.0))
    rank = np.linalg.matrix_rank(proj, tol=1e-6)
    ok = len(basis) == rank
    for v in basis:
        ok = ok and np.allclose(proj @ v, v, atol=1e-4)
    if basis:
        ok = ok and np.linalg.matrix_rank(np.array(basis), tol=1e-6) == len(basis)
    ok = ok and np.allclose(proj @ moment, moment, atol=1e-4)
    ref.check(ok, f"{where}: codes {codes} moment {moment} vs allowed rank {rank}, projector {np.round(proj, 3).tolist()}")
print(f"{len(expected)} sites in {len(uni_numbers)} groups")
ref.finish()
