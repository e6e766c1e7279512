#!/usr/bin/python3
"""Hkl_Gen beside cctbx miller.build_set, timed in one run.

    /usr/bin/python3 bench/reflections/compare.py build/bench/reflections/bench_reflections [--check]

Cases: F m -3 m with a = 20 A and P -1 with a = 7.3, b = 8.9, c = 10.6 A,
alpha = 81.2, beta = 97.5, gamma = 103.1 degrees; sin(theta)/lambda up to
1.0 (d_min 0.5 A), Friedel's law (anomalous_flag False).  Times per call,
one thread on both sides.  Before timing, both sides must give the same
number of unique reflections, up to those within 1e-6 (relative) of the
limit, where single and double precision may decide either way: Telkora's
count must lie between cctbx's at d_min (1 + 1e-6) and d_min (1 - 1e-6);
--check stops there.
"""
import json
import os
import subprocess
import sys
import time

from cctbx import crystal, miller

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CASES = [("BM_HklGen_Fm3m", "F m -3 m", (20, 20, 20, 90, 90, 90)),
         ("BM_HklGen_Triclinic", "P -1", (7.3, 8.9, 10.6, 81.2, 97.5, 103.1))]


def cctbx_time(symbol, cell, repeat=7, d_min=0.5):
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
    best, n = float("inf"), 0
    for _ in range(repeat):
        t = time.perf_counter()
        ms = miller.build_set(cs, anomalous_flag=False, d_min=d_min)
        best = min(best, time.perf_counter() - t)
        n = ms.size()
    return best * 1e3, n


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    check = "--check" in sys.argv
    binary = args[0] if args else os.path.join(ROOT, "build", "bench", "reflections", "bench_reflections")
    res = subprocess.run([binary, "--benchmark_format=json", f"--benchmark_min_time={0.01 if check else 0.5}"],
                         capture_output=True, text=True, check=True, env=dict(os.environ, OMP_NUM_THREADS="1"))
    ours = {b["name"]: b for b in json.loads(res.stdout)["benchmarks"]}
    bad = []
    for name, symbol, cell in CASES:
        n = int(ours[name]["reflections"])
        lo, hi = (cctbx_time(symbol, cell, repeat=1, d_min=0.5 * f)[1] for f in (1 + 1e-6, 1 - 1e-6))
        print(f"{name:22s} unique reflections: Telkora {n}, cctbx {lo} to {hi}")
        if not lo <= n <= hi:
            bad.append(name)
    if bad:
        sys.exit(f"reflections: the counts differ ({', '.join(bad)}); no timing")
    if check:
        return
    print("%-22s %12s %12s %12s  (one thread each)" % ("case", "Telkora ms", "cctbx ms", "cctbx/Telkora"))
    for name, symbol, cell in CASES:
        b = ours[name]
        t = b["real_time"] * {"ms": 1, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b["time_unit"]]
        ct, _ = cctbx_time(symbol, cell)
        print("%-22s %12.3f %12.3f %12.2f" % (name, t, ct, ct / t))


if __name__ == "__main__":
    main()
