#!/usr/bin/env python3
"""Read_Pattern (bench_pattern_files) beside numpy.loadtxt of the same files:
a 100,000-point XYSigma file and a 100,000-point free-format file.

usage: /usr/bin/python3 compare_numpy.py BUILD_DIR [--check]

First what Read_Pattern reads (--dump) is checked against numpy's parse of
the same text: x, y and sigma (XYSigma) or x and y (free format, x from the
header's start and step) within single precision; a difference stops the run.

Then like against like:
  fresh read: Read_Pattern into a new record   vs numpy.loadtxt into a new array
  reread:     Read_Pattern into the same record vs numpy's reread of the same
              text into the arrays it keeps (numpy has no parse into existing
              arrays: loadtxt, then a copy into them)
Both sides read the file from disk (the page cache) on every call.  CPU time,
single calls, the best of 15 repetitions (ours) and 15 calls (numpy) in each
of 3 rounds that run the sides in turn.  Ratios: numpy time over ours."""
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

ROUNDS = 3
REPEAT = 15


def ours(exe, env):
    res = json.loads(subprocess.run([exe, "--benchmark_format=json", "--benchmark_min_time=0.000001",
                                     f"--benchmark_repetitions={REPEAT}"], env=env,
                                    capture_output=True, text=True, check=True).stdout)
    out = {}
    for b in res["benchmarks"]:
        if b.get("run_type") == "iteration":
            if b.get("error_occurred"):
                sys.exit(f"pattern_files: {b['name']}: {b.get('error_message')}")
            name = b["name"].split("/")[0]
            out[name] = min(out.get(name, float("inf")), b["cpu_time"])
    return out


def best(fn, n=REPEAT):
    t = float("inf")
    for _ in range(n):
        t0 = time.process_time()
        fn()
        t = min(t, time.process_time() - t0)
    return t * 1e3


def numpy_xys(path):
    return np.loadtxt(path)


def numpy_free(path):
    with open(path) as f:
        start, step = (float(v) for v in f.readline().split()[:2])
    y = np.loadtxt(path, skiprows=1).ravel()
    return start + step * np.arange(y.size), y


def check(exe, env):
    ok = True
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "dump")
        for kind in ("xys", "free"):
            subprocess.run([exe, "--dump", kind, out], env=env, check=True)
            got = np.loadtxt(out)
            if kind == "xys":
                ref = numpy_xys(env["TELK_BENCH_XYS"])
                cols = (0, 1, 2)
            else:
                x, y = numpy_free(env["TELK_BENCH_FREE"])
                ref = np.stack([x, y], 1)
                cols = (0, 1)
            if got.shape[0] != ref.shape[0]:
                print(f"{kind}: {got.shape[0]} points read, numpy {ref.shape[0]}")
                ok = False
                continue
            devs = [float(np.max(np.abs(got[:, c] - ref[:, c]) / np.maximum(np.abs(ref[:, c]), 1.0))) for c in cols]
            bad = max(devs) > 1e-6
            ok &= not bad
            print(f"{kind}: {got.shape[0]} points, largest relative difference from numpy (x, y, sigma):"
                  f" {', '.join(f'{d:.1e}' for d in devs)}" + ("  DIFFER" if bad else ""))
    if not ok:
        sys.exit("pattern_files: Read_Pattern and numpy read different values; no timing")


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    build = args[0] if args else "build"
    exe = os.path.join(build, "bench", "pattern_files", "bench_pattern_files")
    tmp = tempfile.mkdtemp()
    env = dict(os.environ, TELK_BENCH_XYS=os.path.join(tmp, "p.xys"), TELK_BENCH_FREE=os.path.join(tmp, "p.dat"))
    check(exe, env)
    if "--check" in sys.argv:
        return
    xys, free = env["TELK_BENCH_XYS"], env["TELK_BENCH_FREE"]
    kept_xys = numpy_xys(xys)
    kept_free = list(numpy_free(free))

    def reread_xys():
        np.copyto(kept_xys, numpy_xys(xys))

    def reread_free():
        x, y = numpy_free(free)
        np.copyto(kept_free[0], x), np.copyto(kept_free[1], y)

    inf = float("inf")
    mine, theirs = {}, {}
    load0 = os.getloadavg()
    for _ in range(ROUNDS):
        for k, t in ours(exe, env).items():
            mine[k] = min(mine.get(k, inf), t)
        for k, fn in (("BM_Read_XYSigma_100k", lambda: numpy_xys(xys)), ("BM_Read_Free_100k", lambda: numpy_free(free)),
                      ("BM_Reread_XYSigma_100k", reread_xys), ("BM_Reread_Free_100k", reread_free)):
            theirs[k] = min(theirs.get(k, inf), best(fn))
    load1 = os.getloadavg()
    print(f"numpy {np.__version__}; load average {load0[0]:.1f} before, {load1[0]:.1f} after ({os.cpu_count()} cores)")
    for name in ("BM_Read_XYSigma_100k", "BM_Read_Free_100k", "BM_Reread_XYSigma_100k", "BM_Reread_Free_100k"):
        t, ref = mine[name], theirs[name]
        what = "fresh read" if "_Read_" in name else "reread    "
        print(f"{name:24s} {what} Read_Pattern {t:8.2f} ms   numpy {ref:8.2f} ms   numpy/ours {ref / t:5.2f}")


if __name__ == "__main__":
    main()
