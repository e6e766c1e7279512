#!/usr/bin/env python3
"""cardomex's automatic single-peak fit (FIT_SINGLE_PEAK of a keyword
command file) on the 200 peaks of one made pattern, against cfityk fitting
the same 200 windows with the same model (pseudo-Voigt on a straight
line) from the same kind of starting values, each side in one run.

CPU time of each program's process (user + system) less that of the same
run without the fits (reading the pattern only); the best of several.
Same peaks: every position within 1e-3 degrees and area within 0.5 %.

Two figures for cardomex: the fits alone (set-up and fit of each window,
CPU inside the driver, no file written) and the whole program run of the
command file, which also writes the five result files of every fit.

usage: /usr/bin/python3 compare.py CARDOMEX DRIVER [--check]
--check: one run each, only the comparison of the results."""
import os
import resource
import shutil
import subprocess
import sys
import tempfile

import numpy as np

prog, driver = sys.argv[1], sys.argv[2]
check = "--check" in sys.argv
work = tempfile.mkdtemp(prefix="bench-cdmx-fit-")
env = dict(os.environ, HOME=work, QT_QPA_PLATFORM="offscreen")
for k in ("CARDOMEX", "CARDOMEX_SCRIPT", "ZANDROVI"):
    env.pop(k, None)
rng = np.random.default_rng(82)


def pv(x, c, area, fwhm, eta):
    g = 0.93943727 / fwhm * np.exp(-(1.6651093 * (x - c) / fwhm) ** 2)
    lo = 0.63661975 * fwhm / (4 * (x - c) ** 2 + fwhm * fwhm)
    return area * ((1 - eta) * g + eta * lo)


def child_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


x = np.round(np.arange(10.0, 130.0 + 1e-9, 0.01), 4)
centres = 10.3 + 0.6 * np.arange(200) + rng.uniform(-0.03, 0.03, 200)
areas = rng.uniform(150, 600, 200)
fwhms = rng.uniform(0.08, 0.14, 200)
etas = rng.uniform(0.2, 0.7, 200)
truth = 60 + 0.1 * x + sum(pv(x, c, a, w, e) for c, a, w, e in zip(centres, areas, fwhms, etas))
y = rng.poisson(truth).astype(float)
s = np.sqrt(np.maximum(y, 1))
np.savetxt(os.path.join(work, "pattern.xy"), np.c_[x, y, s], fmt="%.4f %.1f %.5f")
windows = [(c - 0.25, c + 0.25) for c in centres]


def run(argv, cwd):
    t0 = child_cpu()
    r = subprocess.run(argv, cwd=cwd, env=env, capture_output=True, text=True, timeout=600)
    return child_cpu() - t0, r


# ---- cardomex
def cardomex(with_fits):
    d = os.path.join(work, "cdmx")
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    shutil.copy(os.path.join(work, "pattern.xy"), d)
    lines = ["FILE pattern.xy 1"] + ([f"FIT_SINGLE_PEAK {a:.4f} {b:.4f}" for a, b in windows] if with_fits else [])
    open(os.path.join(d, "fits.cmd"), "w").write("\n".join(lines) + "\n")
    t, r = run([prog, "fits.cmd"], d)
    if r.returncode != 0:
        sys.exit(f"cardomex failed: {r.stderr[-2000:]}")
    return t, d


reps = 1 if check else 3
base = min(cardomex(False)[0] for _ in range(reps))
runs = [cardomex(True) for _ in range(reps)]
ours_cpu = max(1e-6, min(t for t, _ in runs) - base)
rows = []
for line in open(os.path.join(runs[0][1], "pattern_PF.RST")):
    if line.lstrip().startswith("!") or not line.strip():
        continue
    w = line.split()
    rows.append((float(w[0]), float(w[3]), float(w[5]), float(w[7])))  # position, intensity, FWHM, eta
ours = sorted(rows)

# The fits alone, in the driver.
open(os.path.join(work, "windows.txt"), "w").write("".join(f"{a:.4f} {b:.4f}\n" for a, b in windows))
r = subprocess.run([driver, os.path.join(work, "pattern.xy"), os.path.join(work, "windows.txt"), str(1 if check else 5)],
                   capture_output=True, text=True, env=env, check=True)
alone = sorted(tuple(float(v) for v in l.split()[1:]) for l in r.stdout.splitlines() if l.startswith("peak "))
alone_cpu = float([l for l in r.stdout.splitlines() if l.startswith("cpu ")][0].split()[1])

# ---- cfityk: the same windows, starting values estimated as cardomex does.
cfityk = shutil.which("cfityk")
theirs, fityk_cpu = [], None
if cfityk:
    script = ["set verbosity = -1", "@0 < 'pattern.xy':1:2:3:", "set fit_replot = 0", "set numeric_format = '%.10g'",
              "set lm_stop_rel_change = 1e-10", "set max_wssr_evaluations = 2000"]
    fits = []
    for a, b in windows:
        m = (x > a) & (x <= b)
        xs, ys = x[m], y[m]
        slope = (ys[-1] - ys[0]) / (xs[-1] - xs[0])
        bg = ys[0] + (xs - xs[0]) * slope
        top = np.argmax(ys)
        w = ys - bg
        m2 = np.sum(w * (xs - xs[top]) ** 2) / np.sum(w)
        h0 = np.sqrt(2 * np.log(2)) * np.sqrt(abs(m2))
        fits += [f"@0: A = (x > {a:.4f} and x < {b + 1e-4:.4f})", "F = 0",
                 f"F += Linear(a0=~{ys[0] - xs[0] * slope:.6g}, a1=~{slope:.6g})",
                 f"F += PseudoVoigtA(area=~{h0 * (ys[top] - bg[top]):.6g}, center=~{xs[top]:.4f}, hwhm=~{h0 / 2:.6g},"
                 " shape=~0.3)", "fit", "info peaks >> 'peaks.txt'"]

    def fityk(with_fits):
        d = os.path.join(work, "fityk")
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
        shutil.copy(os.path.join(work, "pattern.xy"), d)
        open(os.path.join(d, "f.fit"), "w").write("\n".join(script + (fits if with_fits else []) + ["quit"]) + "\n")
        t, r = run([cfityk, "-n", "-q", "-I", "f.fit"], d)
        return t, d

    fbase = min(fityk(False)[0] for _ in range(reps))
    fruns = [fityk(True) for _ in range(reps)]
    fityk_cpu = max(1e-6, min(t for t, _ in fruns) - fbase)
    for line in open(os.path.join(fruns[0][1], "peaks.txt")):
        w = line.split()
        if len(w) >= 10 and w[0].startswith("%") and w[1] == "PseudoVoigtA":
            theirs.append((float(w[7]), float(w[6]), 2 * float(w[8]), float(w[9])))
    theirs.sort()

failures = []
if len(alone) != 200 or max(max(abs(a[0] - b[0]) / 1e-5, abs(a[1] - b[1]) / (1e-4 * b[1]))
                            for a, b in zip(alone, ours)) > 1:
    failures.append("the driver's fits are not those of the program run")
if len(ours) != 200:
    failures.append(f"cardomex fitted {len(ours)} peaks")
elif theirs:
    if len(theirs) != 200:
        failures.append(f"fityk fitted {len(theirs)} peaks")
    else:
        dp = max(abs(a[0] - b[0]) for a, b in zip(ours, theirs))
        da = max(abs(a[1] - b[1]) / b[1] for a, b in zip(ours, theirs))
        dw = max(abs(a[2] - b[2]) / b[2] for a, b in zip(ours, theirs))
        print(f"200 single-peak fits: largest differences position {dp:.2e} deg, area {100 * da:.3f} %, "
              f"FWHM {100 * dw:.3f} %")
        for a, b in zip(ours, theirs):
            if abs(a[0] - b[0]) > 1e-3 or abs(a[1] - b[1]) > 5e-3 * b[1]:
                print(f"  differs: ours {a}, fityk {b}")
        if dp > 1e-3 or da > 5e-3:
            failures.append(f"fits differ: positions {dp}, areas {da}")
dt = max(abs(a[0] - c) for a, c in zip(ours, sorted(centres))) if len(ours) == 200 else float("nan")
print(f"largest distance to the positions made: {dt:.4f} deg")
if not check:
    print(f"200 single-peak fits, {len(x)} points: cardomex fits alone {alone_cpu * 1e3:.1f} ms, "
          f"whole run with its files {ours_cpu * 1e3:.1f} ms", end="")
    if fityk_cpu:
        print(f"; cfityk {fityk_cpu * 1e3:.1f} ms; ratios {fityk_cpu / alone_cpu:.1f}x (fits), "
              f"{fityk_cpu / ours_cpu:.1f}x (whole runs)")
    else:
        print()
shutil.rmtree(work, ignore_errors=True)
if failures:
    print("FAIL:", "; ".join(failures))
    sys.exit(1)
