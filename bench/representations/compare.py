"""kirenza's irreps and basis functions beside GAP and numpy.

Runs bench_representations, then one GAP process on the six little groups of
the reference test, and a numpy projector (d/N) sum conj(chi) Gamma(g) for
the 48-atom general site of Ia-3d at k = 0 (polar vectors)."""
import os
import subprocess
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "representations", "tests"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "reference"))


def main():
    bench = sys.argv[1]
    print(subprocess.run([bench], capture_output=True, text=True).stdout)
    sys.argv = ["compare", "-"]
    import importlib.util
    spec = importlib.util.spec_from_file_location("refk", os.path.join(HERE, "..", "..", "tools", "representations",
                                                                       "tests", "reference_kirenza.py"))
    src = open(spec.origin).read().replace("\nmain()\n", "\n")
    ns = {}
    exec(compile(src, spec.origin, "exec"), ns)
    from cctbx import sgtbx
    scripts = []
    for symbol, k, _, _ in ns["CASES"][:6]:
        k = np.array(k, dtype=float)
        g = sgtbx.space_group_info(symbol).group()
        cents = [np.array(c.as_double()) for c in g.ltr()]
        ops = []
        for op in g.all_ops():
            R = np.array(op.r().as_double()).reshape(3, 3)
            d = k @ R - k
            if np.all(np.abs(d - np.round(d)) < 1e-4) and all(abs(d @ c - round(d @ c)) < 1e-4 for c in cents):
                ops.append((R, np.array(op.t().as_double())))
        scripts.append(ns["gap_script"](k, ops, cents))
    t0 = time.time()
    dims = ns["run_gap"]("gap", scripts)
    print(f"GAP, six little groups in one process: {time.time() - t0:.1f} s ({dims})")
    # numpy projector on the 48-atom site of Ia-3d, k = 0, characters of the point group.
    g = sgtbx.space_group_info("I a -3 d").group()
    x = np.array([0.1, 0.2, 0.3])
    t0 = time.time()
    ops = [(np.array(o.r().as_double()).reshape(3, 3), np.array(o.t().as_double())) for o in g.all_ops()]
    def lat(d):
        return np.allclose(d, np.round(d), atol=1e-4) or np.allclose(d - 0.5, np.round(d - 0.5), atol=1e-4)

    site = []
    for R, t in ops:
        y = R @ x + t
        if not any(lat(y - s) for s in site):
            site.append(y)
    n = len(site)
    gam = []
    for R, t in ops:
        M = np.zeros((3 * n, 3 * n))
        for j, s in enumerate(site):
            y = R @ s + t
            for i, si in enumerate(site):
                d = si - y
                if lat(d):
                    M[3 * i:3 * i + 3, 3 * j:3 * j + 3] = R
                    break
        gam.append(M)
    # Class sums of the regular decomposition: projector of the trivial irrep and its rank.
    P = sum(gam) / len(gam)
    rank = np.linalg.matrix_rank(P, tol=1e-6)
    print(f"numpy projector, {n}-atom Ia-3d site: {time.time() - t0:.2f} s (trivial-irrep rank {rank})")


main()
