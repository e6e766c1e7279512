#!/usr/bin/env python3
"""cardomex-2006 opening files and redrawing, beside numpy, pandas, xylib and
matplotlib doing the same job, in one run:
  a .prf of 100,000 points and 5 phases: Read_Prf_File vs numpy.loadtxt and
      pandas.read_csv of its point and reflection lines;
  an XY file of 10^6 points: the program's reader vs numpy.loadtxt and
      pandas.read_csv (xylib's xyconv is a whole process that also writes:
      it is set against a program converting one file per process, like for
      like, in bench/plot_classic_files/compare_convert.py);
  the redraw of the 10^6 points after a zoom, offscreen, vs matplotlib's
      Agg canvas drawing the same line with the same limits.
CPU time of single calls, the best of several.  Ratios: their time over ours.

usage: /usr/bin/python3 compare.py BENCH_EXE [--check]
--check: only that both sides read the same numbers (no timing)."""
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

exe = sys.argv[1]
check = "--check" in sys.argv
work = tempfile.mkdtemp(prefix="bench-plot-")


def write_prf(path, n=100000, phases=5, nref=4000):
    rng = np.random.default_rng(1)
    x = np.linspace(5.0, 150.0, n)
    yc = 100 + 5000 * np.exp(-((x[:, None] - np.linspace(10, 140, 50)) ** 2) / 0.02).sum(axis=1)
    yo = yc + rng.normal(0, 10, n)
    step = int(max(yo.max(), yc.max()) * 0.0625)
    with open(path, "w") as f:
        f.write("bench pattern  CELL: 5 5 5 90 90 90  SPGR: P 1  TEMP:  300.00\n")
        f.write(f"{phases:3d}{n:7d}{1.54056:12.5f}{1.54439:12.5f}{0.0:12.5f}{0.0:12.5f}{0.0:12.5f}{0:5d}\n")
        f.write("".join(f"{nref:6d}" for _ in range(phases)) + "".join(f"{0:6d}" for _ in range(phases)) + f"{0:6d}\n")
        f.write(" 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n")
        for i in range(n):
            f.write(f"{x[i]:12.4f}\t{yo[i]:8.1f}\t{yc[i]:8.1f}\t{yo[i] - yc[i]:8.1f}\t{100.0:8.1f}\n")
        for p in range(phases):
            for k, pos in enumerate(np.linspace(6, 149, nref)):
                h, kk, l = k % 7, (k // 7) % 7, (k // 49) % 7
                f.write(f"{pos:12.4f}\t" + "        \t" * 4 + f"{-p * step:8d}\t({h:3d}{kk:3d}{l:3d})\t{0:3d}{1:3d}\n")
    return x, yo, yc


def write_xy(path, n=1000000):
    x = np.linspace(5.0, 150.0, n)
    y = 1000 + 800 * np.sin(x * 3) ** 2
    np.savetxt(path, np.c_[x, y], fmt="%.6f %.3f")
    return x, y


prf = os.path.join(work, "bench.prf")
xy = os.path.join(work, "bench.xy")
px, pyo, pyc = write_prf(prf)
xx, xyv = write_xy(xy)
env = dict(os.environ, PLOT_BENCH_PRF=prf, PLOT_BENCH_XY=xy, QT_QPA_PLATFORM="offscreen")

# Same numbers on both sides: the program's reading through its reader.
root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(exe))))
prf_driver = os.path.join(root, "lib", "io", "profile_files", "prf_driver")
plot_driver = os.path.join(root, "plot", "plot_driver")
got = np.loadtxt(subprocess.run([prf_driver, prf], capture_output=True, text=True, check=True).stdout.splitlines()[1:100001],
                 usecols=(1, 2, 3))
assert np.allclose(got[:, 0], px, atol=1e-4) and np.allclose(got[:, 1], pyo, atol=0.051), "prf points differ"
got = np.loadtxt(subprocess.run([plot_driver, xy], capture_output=True, text=True, check=True).stdout.splitlines()[1:])
assert got.shape == (len(xx), 2) and np.allclose(got[:, 0], xx, atol=2e-5) and np.allclose(got[:, 1], xyv, atol=1e-3), "xy points differ"
print("both sides read the same points")
if check:
    shutil.rmtree(work)
    sys.exit(0)

res = json.loads(subprocess.run([exe, "--benchmark_format=json", "--benchmark_repetitions=5"], env=env,
                                capture_output=True, text=True, check=True).stdout)
ours = {}
for b in res["benchmarks"]:
    if b.get("run_type") == "iteration":
        if b.get("error_occurred"):
            sys.exit(f"{b['name']}: {b.get('error_message')}")
        ours[b["name"]] = min(ours.get(b["name"], math.inf), b["cpu_time"] / 1000.0)


def best(fn, n=5, clock=time.process_time):
    t = math.inf
    for _ in range(n):
        t0 = clock()
        fn()
        t = min(t, clock() - t0)
    return t


import pandas as pd
prf_np = best(lambda: (np.loadtxt(prf, skiprows=4, max_rows=100000, delimiter="\t", usecols=(0, 1, 2, 4)),
                       np.genfromtxt(prf, skip_header=100004, delimiter="\t", usecols=(0, 5))))
prf_pd = best(lambda: pd.read_csv(prf, skiprows=4, sep="\t", header=None, usecols=[0, 1, 2, 4, 5], engine="c"))
xy_np = best(lambda: np.loadtxt(xy), 3)
xy_pd = best(lambda: pd.read_csv(xy, sep=" ", header=None, engine="c"), 3)

import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
fig = plt.figure(figsize=(12, 8), dpi=100)
ax = fig.add_subplot(111)
ax.plot(xx, xyv, lw=0.5)
w = xx[-1] - xx[0]
ax.set_xlim(xx[0] + 0.25 * w, xx[-1] - 0.25 * w)
fig.canvas.draw()
mpl = best(lambda: fig.canvas.draw(), 5)

print(f"{'job':38s} {'ours ms':>9s} {'theirs ms':>10s} {'ratio':>7s}")
for job, o, t, who in [("prf 1e5 points, 5 phases", ours["BM_Read_Prf"], prf_np, "numpy.loadtxt"),
                       ("prf 1e5 points, 5 phases", ours["BM_Read_Prf"], prf_pd, "pandas.read_csv"),
                       ("xy 1e6 points", ours["BM_Read_XY"], xy_np, "numpy.loadtxt"),
                       ("xy 1e6 points", ours["BM_Read_XY"], xy_pd, "pandas.read_csv"),
                       ("redraw after zoom, 1e6 points", ours["BM_Redraw_Zoom"], mpl, "matplotlib Agg")]:
    print(f"{job:38s} {o * 1e3:9.2f} {t * 1e3:10.2f} {t / o:7.1f}  vs {who}")
print(f"redraw frame time: {ours['BM_Redraw_Zoom'] * 1e3:.2f} ms")
shutil.rmtree(work)
