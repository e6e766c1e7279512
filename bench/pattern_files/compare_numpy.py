#!/usr/bin/env python3
"""Times Read_Pattern (bench_pattern_files) beside numpy.loadtxt of the same files.

usage: /usr/bin/python3 compare_numpy.py BUILD_DIR
Goal: Read_Pattern at least twice as fast as numpy.loadtxt on both files.
"""
import json
import os
import subprocess
import sys
import tempfile
import time
import timeit

import numpy as np

build = sys.argv[1] if len(sys.argv) > 1 else "build"
exe = os.path.join(build, "bench", "pattern_files", "bench_pattern_files")
tmp = tempfile.mkdtemp()
env = dict(os.environ, TELK_BENCH_XYS=os.path.join(tmp, "p.xys"), TELK_BENCH_FREE=os.path.join(tmp, "p.dat"))
res = json.loads(subprocess.run([exe, "--benchmark_format=json", "--benchmark_min_time=1"], env=env,
                                capture_output=True, text=True, check=True).stdout)
# CPU time on both sides: wall time is unreliable on a shared machine.
ours = {b["name"]: b["cpu_time"] for b in res["benchmarks"]}


def best(fn, n=20):
    return min(timeit.repeat(fn, number=1, repeat=n, timer=time.process_time)) * 1e3


np_xys = best(lambda: np.loadtxt(env["TELK_BENCH_XYS"]))
np_free = best(lambda: np.loadtxt(env["TELK_BENCH_FREE"], skiprows=1))
print(f"numpy {np.__version__}")
for name, ref in (("BM_Read_XYSigma_100k", np_xys), ("BM_Read_Free_100k", np_free)):
    t = ours[name]
    print(f"{name:24s} Read_Pattern {t:8.2f} ms   numpy.loadtxt {ref:8.2f} ms   ratio {ref / t:5.2f}x")
