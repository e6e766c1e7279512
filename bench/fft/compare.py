#!/usr/bin/python3
"""FFT_3D (64^3, 128^3), FFT_Mixed_Radix and FFT_1D (lengths 1000, 4096 and
65536) beside FFTW's single-precision plans of the same transforms, estimate
mode and measure mode (bench_fft), both on one thread.

First check_fft compares every output with FFTW in double precision (the
suite's scaling applied): the run stops when one side is off by more than
1e-6 of the largest |X|.  Times: the best repetition (5 per round) in each of
3 rounds that run the two sides in turn, the best round; every call
transforms the same input, copied in first on both sides.  Ratios: FFTW time
over ours (above 1: ours is faster).

Usage: /usr/bin/python3 bench/fft/compare.py BUILD_DIR [--check]"""
import json
import os
import subprocess
import sys

TOLERANCE = 1e-6
ROUNDS = 3
REPEAT = 5
PAIRS = [("FFT_3D/64", "FFTW_3D_{}/64"), ("FFT_3D/128", "FFTW_3D_{}/128"),
         ("FFT_Mixed_Radix_1000", "FFTW_1D_1000_{}"), ("FFT_1D_1000", "FFTW_1D_1000_{}"),
         ("FFT_1D_Length/4096", "FFTW_1D_Length_{}/4096"), ("FFT_1D_Length/65536", "FFTW_1D_Length_{}/65536")]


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
    best = {}
    load0 = os.getloadavg()
    for _ in range(ROUNDS):
        for pattern in ("BM_FFT_3D|BM_FFT_Mixed_Radix_1000|BM_FFT_1D_1000|BM_FFT_1D_Length/(4096|65536)$",
                        "BM_FFTW_3D|BM_FFTW_1D_1000|BM_FFTW_1D_Length_.*/(4096|65536)$"):
            for k, t in run(build, pattern).items():
                best[k] = min(best.get(k, float("inf")), t)
    load1 = os.getloadavg()
    print(f"\nload average {load0[0]:.1f} before, {load1[0]:.1f} after ({os.cpu_count()} cores);"
          f" best repetition of {REPEAT} in each of {ROUNDS} alternating rounds, one thread")
    print(f"{'transform':22s} {'ours':>10s} {'estimate':>10s} {'measure':>10s} {'est/ours':>9s} {'meas/ours':>9s}"
          "  (ms; FFTW estimate and measure over ours)")
    for ours, theirs in PAIRS:
        t, e, m = best[ours], best[theirs.format("Estimate")], best[theirs.format("Measure")]
        print(f"{ours:22s} {1e3 * t:10.4f} {1e3 * e:10.4f} {1e3 * m:10.4f} {e / t:9.2f} {m / t:9.2f}")


if __name__ == "__main__":
    main()
