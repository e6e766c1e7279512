"""Averaging of equivalent reflections, side by side in one run: sulvenor on
synthetic observations of the thpp cell (P 1 21/n 1, d_min 0.62 A, every
reflection of the sphere with its equivalents, noisy intensities) against
cctbx merge_equivalents(algorithm="gaussian") on the same values.  Two
figures of ours: the averaging alone (bench_reduction: the walk, the
statistics and the detailed table, best of three) and the whole run of the
executable (reading, ordering, listing and the three files); cctbx's is its
merge alone.  Ratios: cctbx's time over ours.  --check runs a small set and
compares the means only.
Usage: /usr/bin/python3 compare.py path/to/sulvenor path/to/bench_reduction [--check]"""
import os
import resource
import subprocess
import sys
import tempfile
import time

import numpy as np
from cctbx import crystal, miller
from cctbx.array_family import flex

check_only = "--check" in sys.argv
binary = os.path.abspath(sys.argv[1])
bench = os.path.abspath(sys.argv[2])
CELL = (6.9196, 14.5749, 9.7248, 90.0, 90.637, 90.0)
sym = crystal.symmetry(unit_cell=CELL, space_group_symbol="P 1 21/n 1")
d_min = 1.2 if check_only else 0.62
unique = miller.build_set(sym, anomalous_flag=False, d_min=d_min)
full = unique.expand_to_p1()  # every equivalent, Friedel mates included
rng = np.random.default_rng(58)
reps = 1 if check_only else 40
idx = flex.miller_index()
for _ in range(reps):
    idx.extend(full.indices())
n = len(idx)
true = {h: v for h, v in zip(unique.indices(), rng.uniform(10, 1000, len(unique.indices())))}
asu = miller.set(sym, idx, anomalous_flag=False).map_to_asu().indices()
I = np.array([true[h] for h in asu]) * rng.normal(1, 0.05, n)
s = np.sqrt(np.abs(I)) + 1.0
I = np.round(I, 2)
s = np.round(s, 2)

work = tempfile.mkdtemp(prefix="bench-reduction-")
with open(os.path.join(work, "obs.hkl"), "w") as f:
    f.write("".join("%4d%4d%4d%8.2f%8.2f\n" % (h[0], h[1], h[2], a, b) for h, a, b in zip(idx, I, s)))
with open(os.path.join(work, "red.red"), "w") as f:
    f.write("bench\nINPUT obs.hkl\nOUTPT bench\nCELL  %s\nWAVE  0.71073\nSPGR  P 1 21/n 1\nHKL_T 0\n"
            % " ".join(map(str, CELL)))
before = resource.getrusage(resource.RUSAGE_CHILDREN)
t0 = time.perf_counter()
res = subprocess.run([binary, "red"], cwd=work, input="\n", capture_output=True, text=True)
t_ours = time.perf_counter() - t0
after = resource.getrusage(resource.RUSAGE_CHILDREN)
cpu_ours = (after.ru_utime + after.ru_stime) - (before.ru_utime + before.ru_stime)
if res.returncode != 0:
    sys.exit("FAIL: sulvenor: " + res.stdout[-500:])

ma = miller.array(miller.set(sym, idx, anomalous_flag=False), data=flex.double(I.astype(np.float32).astype(float)),
                  sigmas=flex.double(s.astype(np.float32).astype(float)))
t0 = time.perf_counter()
merged = ma.merge_equivalents(algorithm="gaussian")
t_cctbx = time.perf_counter() - t0
ref = {h: v for h, v in zip(merged.array().map_to_asu().indices(), merged.array().data())}

got = {}
with open(os.path.join(work, "bench.int")) as f:
    for l in f.read().splitlines()[3:]:
        h = (int(l[0:4]), int(l[4:8]), int(l[8:12]))
        got[miller.set(sym, flex.miller_index([h]), anomalous_flag=False).map_to_asu().indices()[0]] = float(l[12:26])
worst = max(abs(got[h] - v) / max(1.0, v) for h, v in ref.items()) if len(got) == len(ref) else float("inf")
print(f"averaging: {n} observations, {len(ref)} unique; largest relative difference from cctbx {worst:.1e}")
if worst > 1e-4:
    sys.exit("FAIL: means differ from cctbx")
if check_only:
    print("check passed")
    sys.exit(0)
out = subprocess.run([bench, "red"], cwd=work, capture_output=True, text=True, check=True).stdout.split()
t_avg = float(out[out.index("average") + 1])
print(f"  sulvenor averaging   {t_avg:8.3f} s   ratio {t_cctbx / t_avg:6.2f}")
print(f"  sulvenor (whole run) {t_ours:8.3f} s wall, {cpu_ours:8.3f} s CPU   ratio {t_cctbx / t_ours:6.2f}")
print(f"  cctbx merge          {t_cctbx:8.3f} s")
