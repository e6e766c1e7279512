#!/usr/bin/python3
"""Runs bench_normal_matrix and scipy's ssyrk (OpenBLAS) on the same sizes,
1 and 8 threads, and prints the times side by side.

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
        key = tuple(int(x.split(":")[1]) for x in name[1:4])
        if b.get("aggregate_name") == "mean" and key not in ours:
            ours[key] = b["real_time"] / 1000.0
    blas_libs = [f"{i['internal_api']} {i.get('version')} {i['filepath']}" for i in threadpool_info()
                 if i["user_api"] == "blas"]
    print("BLAS:", "; ".join(blas_libs))
    print(f"{'N':>6} {'P':>4} {'thr':>3} {'ours ms':>9} {'ssyrk ms':>9} {'ratio':>6}")
    for n, p in SIZES:
        for threads in (1, 8):
            t_ours = ours[(n, p, threads)]
            t_blas = ssyrk_time(n, p, threads)
            print(f"{n:6d} {p:4d} {threads:3d} {1e3 * t_ours:9.2f} {1e3 * t_blas:9.2f} {t_ours / t_blas:6.2f}")


if __name__ == "__main__":
    main()
