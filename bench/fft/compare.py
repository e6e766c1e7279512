#!/usr/bin/python3
"""FFT_3D (64^3, 128^3), FFT_Mixed_Radix (1000) and FFT_1D on every power of
two from 2^8 to 2^16 and on mixed radices and primes (1000, 6000, 1215,
1999, 2999, 3999, 4001), beside FFTW's single-precision plans of the same
transforms (FFTW 3 through its C interface, linked into bench_fft),
estimate mode and measure mode, both on one thread.

First check_fft compares every output with FFTW in double precision (the
suite's scaling applied): the run stops when one side is off by more than
1e-6 of the largest |X|.  Times: the best repetition (5 per round) in each of
3 rounds that run the two sides in turn; min and median over the rounds.
Every call transforms the same input.  The in-place transforms (FFT_3D,
FFT_Mixed_Radix) are timed beside FFTW's in-place plans, both with the input
copied in first; FFT_1D, which returns the transform as a new vector, beside
FFTW's out-of-place plans (no copy).  Ratios: FFTW measure time over ours,
from the medians and from the minima (above 1: ours is faster).

Usage: /usr/bin/python3 bench/fft/compare.py BUILD_DIR [--check]"""
import json
import os
import subprocess
import sys

TOLERANCE = 1e-6
ROUNDS = 3
REPEAT = 5
LENGTHS = [2 ** k for k in range(8, 17)] + [1000, 6000, 1215, 1999, 2999, 3999, 4001]
PAIRS = [("FFT_3D/64", "FFTW_3D_{}/64"), ("FFT_3D/128", "FFTW_3D_{}/128"),
         ("FFT_Mixed_Radix_1000", "FFTW_1D_1000_{}"), ("FFT_1D_1000", "FFTW_1D_Length_{}/1000")] + \
        [(f"FFT_1D_Length/{n}", f"FFTW_1D_Length_{{}}/{n}") for n in LENGTHS]


def check(build):
    out = subprocess.run([os.path.join(build, "bench/fft/check_fft")], capture_output=True, text=True,
                         check=True).stdout
    ok = True
    print(f"{'transform':22s} deviation from FFTW double / max|X|: {'ours':>9s} {'estimate':>9s} {'measure':>9s}")
    for line in out.splitlines():
        name, *dev = line.split()
        dev = [float(v) for v in dev]
        bad = not all(d <= TOLERANCE for d in dev)
        ok &= not bad
        print(f"{name:22s} {'':37s} {dev[0]:9.1e} {dev[1]:9.1e} {dev[2]:9.1e}" + ("  DIFFER" if bad else ""))
    if not ok:
        sys.exit(f"fft: the outputs differ by more than {TOLERANCE:g}; no timing")


def run(build, pattern):
    out = subprocess.run([os.path.join(build, "bench/fft/bench_fft"), "--benchmark_format=json",
                          f"--benchmark_filter={pattern}", f"--benchmark_repetitions={REPEAT}"],
                         capture_output=True, text=True, check=True).stdout
    res = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        name = b["run_name"][3:]  # without BM_
        unit = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9}[b["time_unit"]]
        res[name] = min(res.get(name, float("inf")), b["real_time"] * unit)
    return res


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if not args:
        sys.exit(__doc__)
    build = args[0]
    check(build)
    if "--check" in sys.argv:
        return
    runs = {}
    load0 = os.getloadavg()
    for _ in range(ROUNDS):
        for pattern in ("BM_FFT_3D|BM_FFT_Mixed_Radix_1000|BM_FFT_1D_1000|BM_FFT_1D_Length/",
                        "BM_FFTW_3D|BM_FFTW_1D_1000|BM_FFTW_1D_Length_"):
            for k, t in run(build, pattern).items():
                runs.setdefault(k, []).append(t)
    load1 = os.getloadavg()

    def mm(k):
        v = sorted(runs[k])
        return v[0], v[len(v) // 2]
    print(f"\nload average {load0[0]:.1f} before, {load1[0]:.1f} after ({os.cpu_count()} cores);"
          f" best repetition of {REPEAT} in each of {ROUNDS} alternating rounds, one thread")
    print(f"{'transform':22s} {'ours min':>9s} {'median':>9s} {'estimate':>9s} {'measure':>9s} {'median':>9s}"
          f" {'est/ours':>8s} {'meas/ours':>9s} {'median':>7s}  (us; FFTW over ours: minima, medians)")
    for ours, theirs in PAIRS:
        t, e, m = mm(ours), mm(theirs.format("Estimate")), mm(theirs.format("Measure"))
        print(f"{ours:22s} {1e6 * t[0]:9.2f} {1e6 * t[1]:9.2f} {1e6 * e[0]:9.2f} {1e6 * m[0]:9.2f} {1e6 * m[1]:9.2f}"
              f" {e[0] / t[0]:8.2f} {m[0] / t[0]:9.2f} {m[1] / t[1]:7.2f}")

if __name__ == "__main__":
    main()
