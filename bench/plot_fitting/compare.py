#!/usr/bin/env python3
"""The peak fitting and the automatic peak search of the plotting programs
beside fityk and scipy doing the same job, in one run:
  a fit of 20 pseudo-Voigt peaks (position, area, FWHM, mixing each, and a
      straight background: 82 parameters) on 3,000 points: the library's
      constant-wavelength engine vs cfityk's Levenberg-Marquardt from the
      same starting values;
  the automatic peak search on 10^5 points vs scipy.signal.find_peaks
      (each with settings that find every peak made and no noise).
CPU time: ours measured inside the driver (the fit or the search alone);
fityk's as the CPU time of its process less that of the same script
without the fit; scipy's with time.process_time (the best of several).
Ratios: their time over ours.

usage: /usr/bin/python3 compare.py PEAK_FIT_DRIVER [--check]
--check: only that both sides find the same result (no timing)."""
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy import signal

driver = sys.argv[1]
check = "--check" in sys.argv
work = tempfile.mkdtemp(prefix="bench-fit-")
rng = np.random.default_rng(20)
L = 1.540560
failures = []


def pv(x, c, area, fwhm, eta):
    g = 0.93943727 / fwhm * np.exp(-(1.6651093 * (x - c) / fwhm) ** 2)
    lo = 0.63661975 * fwhm / (4 * (x - c) ** 2 + fwhm * fwhm)
    return area * ((1 - eta) * g + eta * lo)


def child_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


# ---- 20 peaks on 3,000 points.
x = np.linspace(10.0, 70.0, 3000)
centres = np.sort(rng.uniform(12.5, 67.5, 20))
while np.min(np.diff(centres)) < 0.6:
    centres = np.sort(rng.uniform(12.5, 67.5, 20))
areas = rng.uniform(50, 400, 20)
fwhms = rng.uniform(0.12, 0.25, 20)
etas = rng.uniform(0.2, 0.7, 20)
truth = 30 + 0.2 * x + sum(pv(x, c, a, w, e) for c, a, w, e in zip(centres, areas, fwhms, etas))
y = rng.poisson(truth).astype(float)
s = np.sqrt(np.maximum(y, 1))
data = os.path.join(work, "twenty.xy")
np.savetxt(data, np.c_[x, y, s], fmt="%.6f")
starts = [(c + rng.normal(0, 0.01), a * 0.8, w * 1.2, 0.5) for c, a, w, e in zip(centres, areas, fwhms, etas)]

ours_cpu = []
ours = {}
for _ in range(1 if check else 5):
    out = subprocess.run([driver, data, f"{x[0] - 0.01}", f"{x[-1] + 0.01}", str(L), str(L), "0.5", "0", "0"] +
                         [f"{c:.5f}:{a:.4f}:{w:.5f}:{e}" for c, a, w, e in starts], capture_output=True, text=True,
                         check=True).stdout
    for line in out.splitlines():
        w = line.split()
        if len(w) == 3:
            ours[w[0]] = float(w[1])
        elif len(w) == 2 and w[0] == "cpu":
            ours_cpu.append(float(w[1]))
        elif len(w) == 2 and w[0] == "chi2":
            ours["chi2"] = float(w[1])

cfityk = shutil.which("cfityk")
theirs = {}
fityk_cpu = None
if cfityk:
    lines = ["set verbosity = -1", f"@0 < '{data}':1:2:3:", "set numeric_format = '%.12g'", "set fit_replot = 0",
             "set lm_stop_rel_change = 1e-9", "set max_wssr_evaluations = 20000",
             "$b0 = ~0", "$b1 = ~0", "F += Linear(a0=$b0, a1=$b1)"]
    for k, (c, a, w, e) in enumerate(starts):
        lines.append(f"F += PseudoVoigtA(area=~{a:.4f}, center=~{c:.5f}, hwhm=~{w / 2:.5f}, shape=~{e})")

    def run_fityk(with_fit):
        path = os.path.join(work, "fit.fit")
        # Long info output is cut on the screen: the peaks go to a file.
        open(path, "w").write("\n".join(lines + (["fit", "info peaks > 'peaks.txt'"] if with_fit else []) + ["quit"])
                              + "\n")
        t0 = child_cpu()
        res = subprocess.run([cfityk, "-n", "-q", "-I", path], capture_output=True, text=True, cwd=work)
        peaks = os.path.join(work, "peaks.txt")
        return child_cpu() - t0, open(peaks).read() if with_fit and os.path.exists(peaks) else res.stdout

    base = min(run_fityk(False)[0] for _ in range(1 if check else 3))
    runs = [run_fityk(True) for _ in range(1 if check else 3)]
    fityk_cpu = max(1e-6, min(t for t, _ in runs) - base)
    for line in runs[0][1].splitlines():
        w = line.split()
        # info peaks: %name PseudoVoigtA center height area fwhm, then area center hwhm shape
        if len(w) >= 10 and w[0].startswith("%") and w[1] == "PseudoVoigtA":
            theirs.setdefault("peaks", []).append((float(w[7]), float(w[6]), 2 * float(w[8])))
    theirs["peaks"] = sorted(theirs.get("peaks", []))

mine = sorted((ours[f"Bragg_Pos_{k}"], ours[f"Intensity_{k}"], ours[f"Shf_Gamma_{k}"]) for k in range(1, 21))
if theirs.get("peaks") and len(theirs["peaks"]) == 20:
    dp = max(abs(a[0] - b[0]) for a, b in zip(mine, theirs["peaks"]))
    da = max(abs(a[1] - b[1]) / b[1] for a, b in zip(mine, theirs["peaks"]))
    print(f"20-peak fit: largest position difference {dp:.2e} deg, area {100 * da:.3f} %")
    if dp > 1e-3 or da > 5e-3:
        failures.append(f"fits differ: positions {dp}, areas {da}")
elif cfityk:
    failures.append(f"fityk gave {len(theirs.get('peaks', []))} peaks")
if not check:
    t = min(ours_cpu)
    print(f"20-peak fit, 3000 points: ours {t * 1e3:.1f} ms", end="")
    if fityk_cpu:
        print(f", cfityk {fityk_cpu * 1e3:.1f} ms, ratio {fityk_cpu / t:.1f}x")
    else:
        print()

# ---- The automatic peak search on 10^5 points.
xs = np.linspace(5.0, 150.0, 100000)
pc = np.sort(rng.uniform(8, 147, 60))
pc = pc[np.concatenate(([True], np.diff(pc) > 0.5))]
big = 80 + 0.3 * xs + sum(pv(xs, c, rng.uniform(20, 200), 0.08, 0.4) for c in pc)
ys = rng.poisson(big).astype(float)
sdata = os.path.join(work, "search.xy")
np.savetxt(sdata, np.c_[xs, ys, np.sqrt(np.maximum(ys, 1))], fmt="%.5f")
# The conditions a user sets for noisy counts (dialog 148): zero crossings of
# 5 % of the largest swing, shoulders above 10 times the noise, 40 passes.
out = subprocess.run([driver, "--search", sdata, "1" if check else "5", "0.05", "10", "0.05", "40"],
                     capture_output=True, text=True, check=True).stdout
found = np.array([float(l.split()[1]) for l in out.splitlines() if l.startswith("peak ")])
search_cpu = float([l for l in out.splitlines() if l.startswith("cpu ")][0].split()[1])
best = 1e30
for _ in range(1 if check else 5):
    t0 = time.process_time()
    p, _ = signal.find_peaks(ys, prominence=60, width=5)
    best = min(best, time.process_time() - t0)
scipy_pos = xs[p]
# Same peaks: every peak made is found by both (within a tenth of a width).
miss_ours = [c for c in pc if found.size == 0 or np.min(np.abs(found - c)) > 0.02]
miss_scipy = [c for c in pc if np.min(np.abs(scipy_pos - c)) > 0.02]
extra = [f for f in found if np.min(np.abs(pc - f)) > 0.02]
print(f"peak search, {len(xs)} points: {len(pc)} peaks made, ours found {len(found)} "
      f"(missed {len(miss_ours)}, extra {len(extra)}), scipy {len(scipy_pos)} (missed {len(miss_scipy)})")
if miss_ours or miss_scipy:
    failures.append(f"peaks missed: ours {miss_ours}, scipy {miss_scipy}")
if not check:
    print(f"peak search: ours {search_cpu * 1e3:.2f} ms, scipy.signal.find_peaks {best * 1e3:.2f} ms, "
          f"ratio {best / search_cpu:.2f}x")
shutil.rmtree(work, ignore_errors=True)
if failures:
    print("FAIL:", "; ".join(failures))
    sys.exit(1)
