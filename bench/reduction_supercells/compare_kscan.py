"""The propagation-vector scan side by side in one run: habrinel_check on 20
satellites of k = (0.13, 0, 0.5) in a 5.1/6.2/7.3 A, beta 97 cell, over a
given grid (k on it) of 43 x 37 x 52 = 82,732 points, against a vectorised numpy scan
of the same parents, grid and tolerance.  Both must accept the same points
and find the same best k; the figure is numpy's time over ours (whole run of
the executable).  --check runs a coarse grid and compares only.
Usage: /usr/bin/python3 compare_kscan.py path/to/habrinel_check [--check]"""
import math
import os
import re
import subprocess
import sys
import tempfile
import time

import numpy as np

check_only = "--check" in sys.argv
binary = os.path.abspath(sys.argv[1])
cell = (5.1, 6.2, 7.3, 90.0, 97.0, 90.0)
k_true = np.array([0.13, 0.0, 0.5])
ndiv = (6, 5, 8) if check_only else (42, 36, 51)
span = (0.78, 0.5, 1.0) if check_only else (0.42, 0.36, 1.02)  # k on the grid
tol = 0.0015


def metric(c):
    a, b, cc = c[:3]
    ca, cb, cg = (math.cos(math.radians(x)) for x in c[3:])
    direct = np.array([[a * a, a * b * cg, a * cc * cb], [a * b * cg, b * b, b * cc * ca], [a * cc * cb, b * cc * ca, cc * cc]])
    return np.linalg.inv(direct)


G = metric(cell)
sats = sorted({round(math.sqrt((np.array(h) - k_true) @ G @ (np.array(h) - k_true)), 5)
               for h in np.ndindex(9, 9, 9) for h in [tuple(x - 4 for x in h)]})[:20]
work = tempfile.mkdtemp()
lines = ["k scan bench", f"20 {tol} 5 2 1 1", " ".join(map(str, cell)) + " 1.54056"] + [f"{s:.5f}" for s in sats]
lines += ["1 0", "0 0 0 0 0 0 0 1", f"0 {span[0]} 0 {span[1]} 0 {span[2]}", " ".join(map(str, ndiv)), "5.0"]
with open(os.path.join(work, "bench.sat"), "w") as f:
    f.write("\n".join(lines) + "\n")

t0 = time.perf_counter()
subprocess.run([binary, "bench"], cwd=work, input="\n", capture_output=True, text=True, check=True)
ours = time.perf_counter() - t0
text = open(os.path.join(work, "bench.hbn")).read()
hmax = [int(x) for x in re.search(r"H,K,L\(MAX\) =\s*(\d+)\s+(\d+)\s+(\d+)", text).groups()]
best_ours = np.array([float(x) for x in text.split("R-factor \n")[1].splitlines()[0].split()[:3]])
n_ours = len(re.findall(r"^  Solution:", text, re.M))

# numpy: the same parents (every lattice point within the bounds) and grid
t0 = time.perf_counter()
H = np.array([(h, k, l) for h in range(-hmax[0], hmax[0] + 1) for k in range(-hmax[1], hmax[1] + 1)
              for l in range(-hmax[2], hmax[2] + 1)], float)
obs = np.array(sats, np.float32)
grid = np.stack(np.meshgrid(*[np.arange(n + 1) * w / n for n, w in zip(ndiv, span)], indexing="ij"), -1).reshape(-1, 3)
QH = np.einsum("pi,ij,pj->p", H, G, H)
GH = H @ G
best_r, best_k, accepted = np.inf, None, 0
for start in range(0, len(grid), 1024):
    k = grid[start:start + 1024]
    s2 = QH[None, :] - 2 * k @ GH.T + np.einsum("ni,ij,nj->n", k, G, k)[:, None]
    s = np.sqrt(np.maximum(s2, 0)).astype(np.float32)
    d = np.abs(s[:, :, None] - obs[None, None, :])
    d = np.where(d <= tol, d, np.inf).min(axis=1)
    ok = np.isfinite(d).all(axis=1)
    R = 100 * (d / obs).sum(axis=1)
    good = ok & (R <= 5.0)
    accepted += int(good.sum())
    if good.any():
        i = np.argmin(np.where(good, R, np.inf))
        if R[i] < best_r:
            best_r, best_k = R[i], k[i]
theirs = time.perf_counter() - t0

print(f"grid {np.prod([n + 1 for n in ndiv])} points, {len(H)} parents, 20 satellites")
print(f"habrinel (whole run) {ours:.3f} s, numpy scan {theirs:.3f} s, ratio {theirs / ours:.1f}")
same = abs(n_ours - accepted) <= max(1, accepted // 100) and best_k is not None and np.allclose(best_ours, best_k, atol=1e-3)
if not same:
    print(f"FAIL: solutions {n_ours} against {accepted}, best k {best_ours} against {best_k}")
    sys.exit(1)
