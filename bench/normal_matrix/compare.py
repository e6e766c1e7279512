#!/usr/bin/python3
"""Runs bench_normal_matrix and scipy's ssyrk (OpenBLAS, called through
scipy.linalg.blas) on the same sizes, one thread each, and prints the times
side by side: the accumulator with the installed OpenBLAS's products (its
library kernel, where there is one; selected by the caller), with our wide
kernel (the default where the CPU has it), with our baseline kernel, ssyrk,
and the ratio ssyrk time over the faster of ours (above 1: ours is faster).

Before timing, check_normal_matrix accumulates the same random rows with each
kernel at 1 and 8 threads (the sum must not depend on the count), and its matrix is compared with ssyrk's and with a
double-precision product: the run stops when either single-precision side is
further than 1e-4 of the largest element from it.

Both sides are timed the same way: single calls, the best of 5 in each of 5
rounds that run the two in turn; min and median over the rounds, the ratio
from the medians (ours: the faster kernel's).  Ours also zeroes the matrix
and sums the right-hand side, which ssyrk does not.

Usage: compare.py BUILD_DIR [--check]
"""
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy.linalg import blas
from threadpoolctl import threadpool_info, threadpool_limits

SIZES = [(3000, 40), (20000, 150), (70000, 500)]
CHECK_SIZES = SIZES[:2]
THREADS = (1, 8)  # checked
TIMED_THREADS = (1,)  # timed: the rows compare one thread with one thread
REPEAT = 5
ROUNDS = 5
TOLERANCE = 1e-4


def check(build):
    exe = os.path.join(build, "bench/normal_matrix/check_normal_matrix")
    ok = True
    rng = np.random.default_rng(1)
    with tempfile.TemporaryDirectory() as tmp:
        for n, p in CHECK_SIZES:
            d = rng.uniform(-1, 1, size=(n, p)).astype(np.float32)
            rows, out = os.path.join(tmp, "rows"), os.path.join(tmp, "out")
            d.tofile(rows)
            exact = d.astype(np.float64).T @ d.astype(np.float64)
            upper = np.triu(np.ones((p, p), dtype=bool))
            scale = np.abs(exact).max()
            c = blas.ssyrk(1.0, np.asfortranarray(d), trans=1)
            dev_blas = np.abs(np.where(upper, c - exact, 0.0)).max() / scale
            for threads in THREADS:
                for kernel in (2, 1, 0):
                    r = subprocess.run([exe, rows, str(n), str(p), str(threads), str(kernel), out],
                                       stderr=subprocess.DEVNULL)
                    if r.returncode == 3:
                        continue  # no such kernel here
                    if r.returncode != 0:
                        sys.exit(f"normal_matrix: check_normal_matrix failed ({r.returncode})")
                    v = np.fromfile(out, dtype=np.float32)
                    a, b = v[:p * p].reshape(p, p), v[p * p:]
                    dev = np.abs(np.where(upper, a - exact, 0.0)).max() / scale
                    dev_c = np.abs(np.where(upper, a - c, 0.0)).max() / scale
                    dev_b = np.abs(b - 0.5 * d.astype(np.float64).sum(0)).max() / max(1.0, np.abs(b).max())
                    bad = not (dev <= TOLERANCE and dev_c <= TOLERANCE and dev_b <= TOLERANCE)
                    ok &= not bad
                    print(f"check N={n} P={p} threads={threads} {('base', 'wide', 'blas')[kernel]}: |ours-exact| {dev:.1e}"
                          f"  |ours-ssyrk| {dev_c:.1e}  |ssyrk-exact| {dev_blas:.1e}  rhs {dev_b:.1e}"
                          + ("  DIFFER" if bad else ""))
            ok &= dev_blas <= TOLERANCE
    if not ok:
        sys.exit(f"normal_matrix: the sides differ by more than {TOLERANCE:g} of the largest element; no timing")


def ours(build):
    exe = os.path.join(build, "bench/normal_matrix/bench_normal_matrix")
    out = subprocess.run([exe, "--benchmark_format=json", "--benchmark_filter=^BM_Accumulate/.*/threads:(" + "|".join(map(str, TIMED_THREADS)) + ")/", "--benchmark_min_time=0.000001",
                          f"--benchmark_repetitions={REPEAT}"], capture_output=True, text=True, check=True)
    res = {}
    for b in json.loads(out.stdout)["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        name = b["run_name"].split("/")
        key = tuple(int(x.split(":")[1]) for x in name[1:5])
        res[key] = min(res.get(key, float("inf")), b["real_time"] / 1000.0)
    return res


def ssyrk_time(d, threads):
    with threadpool_limits(limits=threads, user_api="blas"):
        blas.ssyrk(1.0, d, trans=1)
        best = float("inf")
        for _ in range(REPEAT):
            t = time.perf_counter()
            blas.ssyrk(1.0, d, trans=1)
            best = min(best, time.perf_counter() - t)
    return best


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if not args:
        sys.exit(__doc__)
    build = args[0]
    check(build)
    if "--check" in sys.argv:
        return
    rng = np.random.default_rng(1)
    data = {(n, p): np.asfortranarray(rng.uniform(-1, 1, size=(n, p)).astype(np.float32)) for n, p in SIZES}
    mine, blas_t = {}, {}
    load0 = os.getloadavg()
    for _ in range(ROUNDS):
        for k, t in ours(build).items():
            mine.setdefault(k, []).append(t)
        for (n, p), d in data.items():
            for threads in TIMED_THREADS:
                blas_t.setdefault((n, p, threads), []).append(ssyrk_time(d, threads))
    load1 = os.getloadavg()
    blas_libs = [f"{i['internal_api']} {i.get('version')} {i.get('architecture')} {i['filepath']}"
                 for i in threadpool_info() if i["user_api"] == "blas"]
    print("BLAS:", "; ".join(blas_libs), f"(ssyrk runs limited to {', '.join(map(str, TIMED_THREADS))} thread(s))")
    print(f"load average {load0[0]:.1f} before, {load1[0]:.1f} after ({os.cpu_count()} cores);"
          f" best of {REPEAT} single calls in each of {ROUNDS} alternating rounds; medians over the rounds"
          " (min in brackets)")
    print(f"{'N':>6} {'P':>4} {'thr':>3} {'blas ms':>9} {'wide ms':>9} {'base ms':>9} {'ssyrk ms':>9} "
          f"{'ssyrk/ours':>10} {'(min)':>7}")
    nan = float("nan")

    def median(v):
        v = sorted(v)
        return v[len(v) // 2] if len(v) % 2 else 0.5 * (v[len(v) // 2 - 1] + v[len(v) // 2])

    for n, p in SIZES:
        for threads in TIMED_THREADS:
            med = {k: median(mine[(n, p, threads, k)]) if (n, p, threads, k) in mine else nan for k in (2, 1, 0)}
            low = {k: min(mine[(n, p, threads, k)]) if (n, p, threads, k) in mine else nan for k in (2, 1, 0)}
            t_ours = min(t for t in med.values() if t == t)
            m_ours = min(t for t in low.values() if t == t)
            t_blas, m_blas = median(blas_t[(n, p, threads)]), min(blas_t[(n, p, threads)])
            print(f"{n:6d} {p:4d} {threads:3d} {1e3 * med[2]:9.2f} {1e3 * med[1]:9.2f} {1e3 * med[0]:9.2f} "
                  f"{1e3 * t_blas:9.2f} {t_blas / t_ours:10.2f} {m_blas / m_ours:7.2f}")


if __name__ == "__main__":
    main()
