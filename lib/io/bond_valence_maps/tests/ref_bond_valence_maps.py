"""Energy-landscape and valence-sum maps against numpy and scipy's erfc on a
coarse grid, every lattice translation within a wide box searched, in a
tetragonal and a strongly oblique cell; the grid files read back with numpy."""
import math
import os
import re
import tempfile

import telk_reference as ref

gemmi, np, special = ref.require("gemmi", "numpy", "scipy.special")
from bv_gemmi import small_structure  # noqa: E402 (needs gemmi)

CASES = [
    # name, cell, symbol, sites (label, element, charge, x, y, z), test ion, grid, Drmax
    ("rutile", (4.594, 4.594, 2.959, 90, 90, 90), "P 42/m n m",
     [("Ti1", "Ti", 4, 0, 0, 0), ("O1", "O", -2, 0.3053, 0.3053, 0), ("H+1", "H", 1, 0.5, 0, 0)],
     "H+1", (6, 6, 4), 8.0),
    ("oblique", (3.1, 3.4, 5.2, 80, 95, 30), "P 1",
     [("Mg1", "Mg", 2, 0.1, 0.2, 0.3), ("O1", "O", -2, 0.6, 0.55, 0.7), ("Li+1", "Li", 1, 0, 0, 0)],
     "LI+1", (5, 4, 3), 7.0),
]


def run(kind, cell, sym, sites, test, grid, drmax, root):
    lines = [kind, " ".join(map(str, cell)), sym, str(len(sites))]
    lines += [f"{l} {e} {q} {x} {y} {z}" for l, e, q, x, y, z in sites]
    lines.append(f"{test} {grid[0]} {grid[1]} {grid[2]} {drmax} {root}")
    ref.run_driver([], stdin="\n".join(lines) + "\n")


def read_pgrid(path):
    raw = open(path, "rb").read()
    dims = np.frombuffer(raw[112:124], dtype="<i4")
    vals = np.frombuffer(raw[152:], dtype="<f4")
    return dims, vals


def cell_sites(cell, sym, sites, test):
    st = small_structure(cell, sym, [(l, e, x, y, z) for l, e, q, x, y, z in sites if l.upper() != test])
    q = {l: c for l, e, c, *_ in sites}
    el = {l: e for l, e, *_ in sites}
    return [(s.label, el[s.label], q[s.label], np.array(s.fract.wrap_to_unit().tolist())) for s in
            st.get_all_unit_cell_sites()], st.cell


def distances(uc, P, X, drmax):
    """Every distance from P to X + T within drmax, T in a wide box."""
    M = np.array(uc.orth.mat.tolist())
    n = [int(math.ceil(drmax / L)) * 4 + 2 for L in (uc.a, uc.b, uc.c)]
    t = np.stack(np.meshgrid(*[np.arange(-k, k + 1) for k in n], indexing="ij"), -1).reshape(-1, 3)
    d = np.linalg.norm((X + t - P) @ M.T, axis=1)
    d = np.maximum(d, 1e-4)
    return d[d <= drmax]


def map_params(path):
    txt = open(path).read()
    pairs = {}
    for m in re.finditer(r"   Type\s+\d+: (\S+)\s+with type\s+\d+: (\S+)\s*\n    D0  =\s*(\S+)\s+Rmin =\s*(\S+)\s+Alpha =\s*(\S+)",
                         txt):
        pairs[(m.group(1), m.group(2))] = tuple(float(x) for x in m.groups()[2:])
    for m in re.finditer(r"   Type\s+\d+: (\S+)\s+with type\s+\d+: (\S+)\s+d0=\s*(\S+)\s+B0=\s*(\S+)", txt):
        pairs[(m.group(1), m.group(2))] = (float(m.group(3)), float(m.group(4)))
    radii = {}
    for m in re.finditer(r"Cation \(Eff. radius\): (\S+)\s*\(\s*(\S+)\)\s+Anion  \(Eff. radius\): (\S+)\s*\(\s*(\S+)\)", txt):
        radii[m.group(1)] = float(m.group(2))
        radii[m.group(3)] = float(m.group(4))
    nprin = {m.group(2): int(m.group(1)) for m in re.finditer(r"   Principal Quantum Number:\s+(\d+) for species: (\S+)", txt)}
    return pairs, radii, nprin


def key(e, q):
    return f"{e.upper()}{'+' if q > 0 else '-'}{abs(q)}"


tmp = tempfile.mkdtemp(prefix="telk_bvmaps_")
for name, cell, sym, sites, test, grid, drmax in CASES:
    atoms, uc = cell_sites(cell, sym, sites, test)
    qt = next(q for l, e, q, *_ in sites if l.upper() == test)
    # energy landscape
    root = os.path.join(tmp, name)
    run("bvel", cell, sym, sites, test, grid, drmax, root)
    pairs, radii, nprin = map_params(root + ".map")
    dims, got = read_pgrid(root + "_bvel.pgrid")
    ref.check(list(dims) == list(grid), f"{name}: grid {dims}")
    rows = [ln.split() for ln in open(root + ".map").read().split("#Contr.Terms\n")[1].split("\n") if ln.strip()]
    n = 0
    for k in range(grid[2]):
        for j in range(grid[1]):
            for i in range(grid[0]):
                P = np.array([i / grid[0], j / grid[1], k / grid[2]])
                em = ec = 0.0
                cnt = 0
                for l, e, q, X in atoms:
                    d = distances(uc, P, X, drmax)
                    cnt += len(d)
                    ks = key(e, q)
                    if (q >= 0) == (qt >= 0):
                        rho = 0.74 * (radii[test] + radii[ks])
                        K = qt * q / math.sqrt(nprin[test] * nprin[ks])
                        ec += np.sum(K * (special.erfc(d / rho) / d - special.erfc(drmax / rho) / drmax))
                    else:
                        D0, Rmin, alpha = pairs[(test, ks)]
                        em += np.sum(D0 * ((np.exp(alpha * (Rmin - d)) - 1) ** 2 - 1))
                e_ref = em + 14.39964485168457 * ec
                ref.check(abs(got[n] - e_ref) <= 2e-3 + 1e-4 * abs(e_ref),
                          f"{name} BVEL at {P}: {got[n]} vs {e_ref}")
                ref.check(int(rows[n][4]) == cnt, f"{name} BVEL count at {P}: {rows[n][4]} vs {cnt}")
                n += 1
    # valence sums
    run("bvsmap", cell, sym, sites, test, grid, drmax, root)
    pairs, radii, _ = map_params(root + ".map")
    dims, got = read_pgrid(root + "_bvs.pgrid")
    n = 0
    for k in range(grid[2]):
        for j in range(grid[1]):
            for i in range(grid[0]):
                P = np.array([i / grid[0], j / grid[1], k / grid[2]])
                v = 0.0
                for l, e, q, X in atoms:
                    if (q >= 0) != (qt >= 0):
                        d0, b = pairs[(test, key(e, q))]
                        v += np.sum(np.exp((d0 - distances(uc, P, X, drmax)) / b))
                ref.check(abs(got[n] - v) <= 1e-4 + 2e-5 * abs(v), f"{name} BVS at {P}: {got[n]} vs {v}")
                n += 1
ref.finish()
