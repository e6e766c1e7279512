#!/usr/bin/python3
"""Runs bench_normal_matrix and scipy's ssyrk (OpenBLAS) on the same sizes,
1 and 8 threads, and prints the times side by side: our wide kernel (where
the CPU has it), our baseline kernel, ssyrk, and the ratio of the faster of
ours to ssyrk.

Usage: compare.py path/to/bench_normal_matrix
"""
import json
import subprocess
import sys
import time

import numpy as np
from scipy.linalg import blas
from threadpoolctl import threadpool_info, threadpool_limits

SIZES = [(3000, 40), (20000, 150), (70000, 500)]


def ssyrk_time(n, p, threads):
    rng = np.random.default_rng(1)
    d = np.asfortranarray(rng.uniform(-1, 1, size=(n, p)).astype(np.float32))
    with threadpool_limits(limits=threads, user_api="blas"):
        blas.ssyrk(1.0, d, trans=1)
        best = float("inf")
        for _ in range(5):
            t = time.perf_counter()
            blas.ssyrk(1.0, d, trans=1)
            best = min(best, time.perf_counter() - t)
    return best


def main():
    out = subprocess.run([sys.argv[1], "--benchmark_format=json", "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=true"], capture_output=True, text=True, check=True)
    ours = {}
    for b in json.loads(out.stdout)["benchmarks"]:
        if b.get("aggregate_name") != "min" and b.get("aggregate_name") != "mean":
            continue
        name = b["run_name"].split("/")
        key = tuple(int(x.split(":")[1]) for x in name[1:5])
        if b.get("aggregate_name") == "mean" and key not in ours and not b.get("error_occurred"):
            ours[key] = b["real_time"] / 1000.0
    blas_libs = [f"{i['internal_api']} {i.get('version')} {i['filepath']}" for i in threadpool_info()
                 if i["user_api"] == "blas"]
    print("BLAS:", "; ".join(blas_libs))
    print("threads:", "; ".join(f"{i['internal_api']} num_threads={i['num_threads']}" for i in threadpool_info()
                                if i["user_api"] == "blas"), "(ssyrk runs limited to 1 or 8)")
    print(f"{'N':>6} {'P':>4} {'thr':>3} {'wide ms':>9} {'base ms':>9} {'ssyrk ms':>9} {'ratio':>6}")
    for n, p in SIZES:
        for threads in (1, 8):
            t_wide = ours.get((n, p, threads, 1), float("nan"))
            t_base = ours[(n, p, threads, 0)]
            t_ours = t_base if t_wide != t_wide else min(t_wide, t_base)
            t_blas = ssyrk_time(n, p, threads)
            print(f"{n:6d} {p:4d} {threads:3d} {1e3 * t_wide:9.2f} {1e3 * t_base:9.2f} {1e3 * t_blas:9.2f} "
                  f"{t_ours / t_blas:6.2f}")


if __name__ == "__main__":
    main()
