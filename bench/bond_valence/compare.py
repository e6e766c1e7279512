#!/usr/bin/python3
"""Bond-valence maps and cost: Telkora (Google Benchmark binary) beside a
vectorised numpy/scipy evaluation of the same sums, in one run.

    /usr/bin/python3 bench/bond_valence/compare.py build/bench/bond_valence/bench_bond_valence

Maps: H+ in rutile, 46 x 46 x 30 grid, Drmax 8 A, every (atom, translation)
pair of a box that covers the cell, distances, Morse and screened-Coulomb
terms (energy landscape) or bond valences and repulsion (valence sum) for all
grid points at once.  Cost: the bond-valence sums of a 192-atom cell from its
precomputed neighbour lists, as one call of the optimiser would need.  Best of
several runs, milliseconds (cost: microseconds); one thread on both sides
(OMP_NUM_THREADS, OPENBLAS_NUM_THREADS 1).

Before timing, the answers are compared: the maps the benchmark writes
(VESTA grids, read back) against the numpy maps, within 1e-3 of the largest
|value|, and the cost within 1e-4 (relative).  A case whose answers differ
is reported and not timed, and the script then exits with status 1.
"""
import json
import math
import subprocess
import sys
import time

import os

os.environ.setdefault("OMP_NUM_THREADS", "1")
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")
import numpy as np  # noqa: E402
from scipy import special  # noqa: E402
import tempfile  # noqa: E402

A, C = 4.594, 2.959
U = 0.3053
TI = [(0, 0, 0), (0.5, 0.5, 0.5)]
O = [(U, U, 0), (1 - U, 1 - U, 0), (0.5 + U, 0.5 - U, 0.5), (0.5 - U, 0.5 + U, 0.5)]
GRID = (46, 46, 30)
DRMAX = 8.0


def best(f, n=3):
    t = []
    for _ in range(n):
        t0 = time.perf_counter()
        f()
        t.append(time.perf_counter() - t0)
    return min(t)


def grid_points():
    i, j, k = np.meshgrid(*[np.arange(n) / n for n in GRID], indexing="ij")
    return np.stack([i.ravel(), j.ravel(), k.ravel()], 1)


def translations():
    c = [DRMAX / A, DRMAX / A, DRMAX / C]
    r = [np.arange(-math.ceil(x) - 1, math.ceil(1 + x) + 1) for x in c]
    t = np.meshgrid(*r, indexing="ij")
    return np.stack([x.ravel() for x in t], 1)


M = np.diag([A, A, C])
P = grid_points() @ M.T
T = translations() @ M.T
SITES = [(np.array(x) @ M.T, 4.0) for x in TI] + [(np.array(x) @ M.T, -2.0) for x in O]


def distances(x):
    d = np.sqrt(((P[:, None, :] - (x + T)[None, :, :]) ** 2).sum(-1))
    d = np.maximum(d, 1e-4)
    return np.where(d <= DRMAX, d, np.nan)


def bvel():
    D0, Rmin, alpha, rho, K = 1.8858, 1.12768, 2.188184, 0.74 * (0.37 + 0.605), 4.0 / math.sqrt(4.0)
    shift = special.erfc(DRMAX / rho) / DRMAX
    e = np.zeros(len(P))
    for x, q in SITES:
        d = distances(x)
        if q > 0:
            e += 14.39964485168457 * np.nansum(K * (special.erfc(d / rho) / d - shift), 1)
        else:
            e += np.nansum(D0 * ((np.exp(alpha * (Rmin - d)) - 1) ** 2 - 1), 1)
    return e


def bvs():
    d0, b, rho = 0.87, 0.37, 0.99 * (0.37 + 0.605)
    v = np.zeros(len(P))
    r = np.zeros(len(P))
    for x, q in SITES:
        d = distances(x)
        if q > 0:
            r += np.nansum((rho / d) ** 18, 1)
        else:
            v += np.nansum(np.exp((d0 - d) / b), 1)
    keep = (np.abs(v - 1) <= 0.2) & (r <= 0.01)
    return np.where(keep, v, 0.0)


def cost_setup():
    na, nc = 4, 2
    frac, q = [], []
    for i in range(na):
        for j in range(na):
            for k in range(nc):
                for x in TI:
                    frac.append(((x[0] + i) / na, (x[1] + j) / na, (x[2] + k) / nc)), q.append(4.0)
                for x in O:
                    frac.append(((x[0] + i) / na, (x[1] + j) / na, (x[2] + k) / nc)), q.append(-2.0)
    frac, q = np.array(frac), np.array(q)
    Ms = np.diag([A * na, A * na, C * nc])
    e = frac[None, :, :] - frac[:, None, :]
    e -= np.round(e)
    d = np.sqrt(((e @ Ms.T) ** 2).sum(-1))
    i, k = np.nonzero((d > 1e-3) & (d <= 3.6))
    return q, i, k, d[i, k]


def cost(q, i, k, d):
    radius = np.where(q > 0, 0.605, 1.40)
    R = radius[i] + radius[k]
    opposite = (q[i] >= 0) != (q[k] >= 0)
    bond = opposite & (d <= R * 1.2)
    v = np.where(bond, np.exp((1.815 - d) / 0.37), 0.0)
    rep = np.sum(np.where(~opposite, (0.8 * R / d) ** 18, 0.0))
    s = np.zeros(len(q))
    np.add.at(s, i, v)
    return np.sum(np.abs(s - np.abs(q))) * 100 / len(q), rep


def read_grid(path):
    """A VESTA grid of the benchmark (152-byte head, then float32, x fastest) in numpy's point order."""
    with open(path, "rb") as f:
        v = np.frombuffer(f.read()[152:], dtype="<f4")
    nx, ny, nz = GRID
    return v.reshape(nz, ny, nx).transpose(2, 1, 0).ravel().astype(np.float64)


def agree(name, ours, theirs, tol):
    top = np.nanmax(np.abs(theirs))
    err = np.nanmax(np.abs(ours - theirs)) / top if top > 0 else np.nanmax(np.abs(ours - theirs))
    ok = err <= tol
    print(f"{name:28s} largest difference {err:.2e} of the largest |value| ({'same' if ok else 'DIFFER: not timed'})")
    return ok


def main():
    exe = sys.argv[1]
    check = "--check" in sys.argv
    out = subprocess.run([exe, "--benchmark_format=json", "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=true"], capture_output=True, text=True, check=True)
    ours = {}
    counters = {}
    for b in json.loads(out.stdout)["benchmarks"]:
        if b.get("aggregate_name") == "min" or b["name"].endswith("_mean"):
            ours.setdefault(b["run_name"], (b["real_time"], b["time_unit"]))
            if "cost" in b:
                counters[b["run_name"]] = b["cost"]
    q, i, k, d = cost_setup()
    root = os.path.join(tempfile.gettempdir(), "telk_bench_bv")
    same = {
        "BM_Calc_Map_BVEL_Rutile_H": agree("BVEL map", read_grid(root + "_bvel.pgrid"), bvel(), 1e-3),
        "BM_Calc_Map_BVS_Rutile_H": agree("BVS map", read_grid(root + "_bvs.pgrid"), bvs(), 1e-3),
        "BM_BVS_Cost_192": agree("BVS cost", np.array([counters.get("BM_BVS_Cost_192", np.nan)]),
                                 np.array([cost(q, i, k, d)[0]]), 1e-4),
    }
    if check:
        sys.exit(0 if all(same.values()) else 1)
    ref = {
        "BM_Calc_Map_BVEL_Rutile_H": (lambda: best(bvel) * 1e3, "ms", 3.0),
        "BM_Calc_Map_BVS_Rutile_H": (lambda: best(bvs) * 1e3, "ms", 3.0),
        "BM_BVS_Cost_192": (lambda: best(lambda: [cost(q, i, k, d) for _ in range(100)]) * 1e6 / 100, "us", 5.0),
    }
    for name, (timed, unit, goal) in ref.items():
        if not same[name]:
            continue
        t_np = timed()
        t, u = ours[name]
        print(f"{name:28s} telkora {t:10.3f} {u}   numpy {t_np:10.3f} {unit}   numpy/telkora {t_np / t:6.1f}"
              f" (goal {goal:.0f}x)")
    sys.exit(0 if all(same.values()) else 1)


if __name__ == "__main__":
    main()
