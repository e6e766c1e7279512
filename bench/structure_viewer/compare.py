"""lumidor's benchmark: the frame times of a 20,000-atom scene with bonds and
2,000 polyhedra drawn offscreen, and 10,000 convex hulls of up to 1,000
points against qhull (scipy.spatial.ConvexHull) in one run.

Usage: compare.py BENCH_EXECUTABLE [--check]
--check: 300 hulls only, and the results compared (no timing asserted).
"""
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy.spatial import ConvexHull

exe = sys.argv[1]
check = "--check" in sys.argv
rng = np.random.default_rng(75)
n_sets = 300 if check else 10000
sets = []
for i in range(n_sets):
    n = int(rng.integers(4, 1001))
    if i % 10 == 0:  # every point on the hull
        p = rng.normal(size=(n, 3))
        p = 3.0 * p / np.linalg.norm(p, axis=1)[:, None]
    else:
        p = rng.uniform(-3, 3, size=(n, 3))
    sets.append(p.astype(np.float32))
path = os.path.join(tempfile.mkdtemp(), "hulls.txt")
with open(path, "w") as f:
    for p in sets:
        f.write("\n".join(f"{x:.6f} {y:.6f} {z:.6f}" for x, y, z in p) + "\n\n")
r = subprocess.run([exe, "hulls", path], capture_output=True, text=True, check=True)
ours = [tuple(float(v) for v in l.split()) for l in r.stdout.splitlines()]
ours_sec = float(r.stderr.split()[-1])
t0 = time.perf_counter()
hulls = [ConvexHull(p.astype(np.float64)) for p in sets]
qhull_sec = time.perf_counter() - t0
bad = 0
for (faces, area, vol), h in zip(ours, hulls):
    if int(faces) != len(h.simplices) or abs(area - h.area) > 1e-3 * h.area or abs(vol - h.volume) > 1e-3 * h.volume:
        bad += 1
print(f"hulls {n_sets}: lumidor {ours_sec:.3f} s, qhull {qhull_sec:.3f} s, ratio qhull/lumidor {qhull_sec / ours_sec:.2f}x; "
      f"{bad} differ in faces, area or volume")
if not check:
    r = subprocess.run([exe, "frames"], capture_output=True, text=True)
    print(r.stdout.strip())
sys.exit(1 if bad else 0)
