#!/usr/bin/python3
"""Hkl_Gen beside cctbx miller.build_set, timed in one run.

    /usr/bin/python3 bench/reflections/compare.py build/bench/reflections/bench_reflections

Cases: F m -3 m with a = 20 A and P -1 with a = 7.3, b = 8.9, c = 10.6 A,
alpha = 81.2, beta = 97.5, gamma = 103.1 degrees; sin(theta)/lambda up to
1.0 (d_min 0.5 A), Friedel's law (anomalous_flag False).  Times per call.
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


def cctbx_time(symbol, cell, repeat=7):
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
    best, n = float("inf"), 0
    for _ in range(repeat):
        t = time.perf_counter()
        ms = miller.build_set(cs, anomalous_flag=False, d_min=0.5)
        best = min(best, time.perf_counter() - t)
        n = ms.size()
    return best * 1e3, n


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "bench", "reflections",
                                                               "bench_reflections")
    res = subprocess.run([binary, "--benchmark_format=json", "--benchmark_min_time=0.5"], capture_output=True,
                         text=True, check=True)
    ours = {b["name"]: b for b in json.loads(res.stdout)["benchmarks"]}
    print("%-22s %12s %8s %12s %8s %8s" % ("case", "Telkora ms", "count", "cctbx ms", "count", "ratio"))
    for name, symbol, cell in CASES:
        b = ours[name]
        t = b["real_time"] * {"ms": 1, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b["time_unit"]]
        ct, cn = cctbx_time(symbol, cell)
        print("%-22s %12.3f %8d %12.3f %8d %8.2f" % (name, t, int(b["reflections"]), ct, cn, ct / t))


if __name__ == "__main__":
    main()
