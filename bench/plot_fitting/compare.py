#!/usr/bin/env python3
"""The peak fitting and the automatic peak search of the plotting programs
beside their anchors doing the same job, in one run:
  a fit of 20 pseudo-Voigt peaks (position, area, FWHM, mixing each, and a
      straight background: 82 parameters) on 3,000 points: ours, the
      library's constant-wavelength engine (peak_fit_driver), against the
      anchor cfityk's Levenberg-Marquardt from the same starting values;
  a fit of the 20 strongest peaks of a real pattern (brucite, Cu K-alpha1
      and K-alpha2 lines of each peak: position, area and FWHM, the mixing
      held at 0.5, 62 parameters) on its points from 15 to 130 degrees,
      against cfityk with the second line tied to the first (every value
      within 0.25 of its standard deviation: see the (001) peak below);
  the automatic peak search on 10^5 points: ours against the anchor
      scipy.signal.find_peaks (each with settings that find every peak made
      and no noise).
Both answers are checked first, within the stated tolerances: every fitted
position, area and FWHM within 0.1 of its standard deviation (ours scaled
by sqrt(chi2), as cfityk scales its errors), and every peak made found by
both searches within 0.02 degrees; the fits' shape parameters (eta, the
Lorentzian fraction) within 0.1 of their standard deviations as well.  Then
the sides are timed at one thread, in turn, round after round, and min /
median reported with the load average.
CPU time: ours measured inside the driver (the fit or the search alone);
cfityk's as the CPU time of its process less that of the same script
without the fit (the best of those runs); scipy's with time.process_time.
Ratios: their time over ours, from the minima and from the medians.

The runs' Jacobian and solver-run counts are printed with the fits.

usage: /usr/bin/python3 compare.py PEAK_FIT_DRIVER [--check]
--check: only that both sides find the same result (no timing)."""
import os

for _v in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[_v] = "1"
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

repeats = 1 if check else 7


def stats(times):
    return min(times), float(np.median(times))


def driver_values(out):
    vals, cpu = {}, None
    for line in out.splitlines():
        w = line.split()
        if len(w) == 3:
            vals[w[0]] = (float(w[1]), float(w[2]))
        elif len(w) == 2 and w[0] == "cpu":
            cpu = float(w[1])
        elif len(w) == 2 and w[0] in ("chi2", "jacobians", "segments"):
            vals[w[0]] = float(w[1])
    return vals, cpu


def run_ours():
    out = subprocess.run([driver, data, f"{x[0] - 0.01}", f"{x[-1] + 0.01}", str(L), str(L), "0.5", "0", "0"] +
                         [f"{c:.5f}:{a:.4f}:{w:.5f}:{e}" for c, a, w, e in starts], capture_output=True, text=True,
                         check=True).stdout
    return driver_values(out)


ours, _ = run_ours()
cfityk = shutil.which("cfityk")
theirs = []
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

    for line in run_fityk(True)[1].splitlines():
        w = line.split()
        # info peaks: %name PseudoVoigtA center height area fwhm, then area center hwhm shape
        if len(w) >= 10 and w[0].startswith("%") and w[1] == "PseudoVoigtA":
            theirs.append((float(w[7]), float(w[6]), 2 * float(w[8]), float(w[9])))
    theirs.sort()

# ---- The 20 strongest peaks of brucite, each with its K-alpha2 line.
L1, L2, R = 1.540560, 1.544390, 0.5
here = os.path.dirname(os.path.abspath(__file__))
bru = np.array([[float(v) for v in l.split()[:2]] for l in open(os.path.join(here, "..", "..", "examples", "brucite",
                                                                               "brucite.xy"))
                if len(l.split()) >= 2 and l.split()[0].replace(".", "", 1).isdigit()])
rm = (bru[:, 0] > 15.0) & (bru[:, 0] < 130.0)
rx, ry = bru[rm, 0], bru[rm, 1]
rdata = os.path.join(work, "brucite_region.xy")
np.savetxt(rdata, np.c_[rx, ry, np.sqrt(np.maximum(ry, 1))], fmt="%.6f")
pk, prop = signal.find_peaks(ry, prominence=0.0, distance=5)
pk = np.sort(pk[np.argsort(prop["prominences"])[::-1][:20]])
base = np.interp(rx[pk], [rx[0], rx[-1]], [ry[0], ry[-1]])
rstarts = [(rx[i], (ry[i] - b) * 0.15 * 1.06, 0.15) for i, b in zip(pk, base)]


def run_ours_real():
    out = subprocess.run([driver, rdata, f"{rx[0] - 1e-3}", f"{rx[-1] + 1e-3}", str(L1), str(L2), str(R), "0", "0"] +
                         [f"{p:.5f}:{a * (1 + R):.4f}:{w:.5f}:0.5:1110" for p, a, w in rstarts], capture_output=True,
                         text=True, check=True).stdout
    return driver_values(out)


real_lines = ["set verbosity = -1", f"@0 < '{rdata}':1:2:3:", "set numeric_format = '%.12g'", "set fit_replot = 0",
              "set lm_stop_rel_change = 1e-12", "set max_wssr_evaluations = 20000"]
for k, (p, a, w) in enumerate(rstarts):
    real_lines += [f"$c{k} = ~{p:.5f}", f"$a{k} = ~{a:.4f}", f"$h{k} = ~{w / 2:.5f}", f"$e{k} = 0.5"]
real_lines += ["$b0 = ~0", "$b1 = ~0", "F += Linear(a0=$b0, a1=$b1)"]
for k in range(len(rstarts)):
    real_lines.append(f"F += PseudoVoigtA(area=$a{k}, center=$c{k}, hwhm=$h{k}, shape=$e{k})")
    real_lines.append(f"F += PseudoVoigtA(area={R}*$a{k}, center=2*asin({L2}/{L1}*sin($c{k}/2*pi/180))*180/pi,"
                      f" hwhm=$h{k}, shape=$e{k})")


def run_fityk_real(with_fit):
    path = os.path.join(work, "real.fit")
    open(path, "w").write("\n".join(real_lines + (["fit", "info errors > 'errors.txt'"] if with_fit else [])
                                     + ["quit"]) + "\n")
    t0 = child_cpu()
    res = subprocess.run([cfityk, "-n", "-q", "-I", path], capture_output=True, text=True, cwd=work)
    errors = os.path.join(work, "errors.txt")
    text = open(errors).read() if with_fit and os.path.exists(errors) else res.stdout
    if with_fit and os.path.exists(errors):
        os.remove(errors)
    return child_cpu() - t0, text


real_ours, _ = run_ours_real()
real_theirs = {}
if cfityk:
    for line in run_fityk_real(True)[1].splitlines():
        w = line.split()
        if len(w) == 5 and w[0].startswith("$") and w[3] == "+-":
            real_theirs[w[0][1:]] = (float(w[2]), float(w[4]))
    if len(real_theirs) == 3 * len(rstarts) + 2:
        rscale = np.sqrt(real_ours.get("chi2", 1.0))
        worst = 0.0
        for k in range(len(rstarts)):
            n = k + 1
            for ours_key, their_key, f in ((f"Bragg_Pos_{n}", f"c{k}", 1.0), (f"Intensity_{n}", f"a{k}", 1 + R),
                                           (f"Shf_Gamma_{n}", f"h{k}", 2.0)):
                v, sv = real_ours[ours_key]
                if abs(v - f * real_theirs[their_key][0]) / (sv * rscale) > worst:
                    worst = abs(v - f * real_theirs[their_key][0]) / (sv * rscale)
                    worst_of = f"{ours_key} {v:.6g} / {f * real_theirs[their_key][0]:.6g}"
        print(f"brucite, 20 peaks with K-alpha2, {len(rx)} points: ours against cfityk: largest difference "
              f"{worst:.3f} e.s.d. ({worst_of}); ours {int(real_ours['jacobians'])} Jacobians in {int(real_ours['segments'])} "
              f"solver runs, reduced chi2 {real_ours['chi2']:.4f}")
        # Our profiles end 40 FWHM from the peak, cfityk's do not: on the
        # (001) peak of 74,000 counts that moves the FWHM by 0.09 %, 0.2
        # of its tiny e.s.d.
        if worst > 0.25:
            failures.append(f"brucite fits differ by {worst:.3f} e.s.d.")
    else:
        failures.append(f"fityk gave {len(real_theirs)} brucite parameters")

# ---- The answers first: the same parameters within 0.1 e.s.d., eta included.
scale = np.sqrt(ours.get("chi2", 1.0))
mine = sorted((ours[f"Bragg_Pos_{k}"], ours[f"Intensity_{k}"], ours[f"Shf_Gamma_{k}"], ours[f"Shf_EtaPV_{k}"])
              for k in range(1, 21))
if len(theirs) == 20:
    worst = 0.0
    for a, b in zip(mine, theirs):
        for (v, sv), u in zip(a, b):
            worst = max(worst, abs(v - u) / (sv * scale))
    dp = max(abs(a[0][0] - b[0]) for a, b in zip(mine, theirs))
    da = max(abs(a[1][0] - b[1]) / b[1] for a, b in zip(mine, theirs))
    de = max(abs(a[3][0] - b[3]) for a, b in zip(mine, theirs))
    print(f"20-peak fit, ours (peak_fit_driver) against the anchor cfityk: largest difference {worst:.3f} e.s.d. "
          f"(positions {dp:.2e} deg, areas {100 * da:.3f} %, eta {de:.2e}); ours {int(ours['jacobians'])} "
          f"Jacobians in {int(ours['segments'])} solver runs")
    if worst > 0.1:
        failures.append(f"fits differ by {worst:.3f} e.s.d.")
elif cfityk:
    failures.append(f"fityk gave {len(theirs)} peaks")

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
def run_search(repeat):
    out = subprocess.run([driver, "--search", sdata, str(repeat), "0.05", "10", "0.05", "40"],
                         capture_output=True, text=True, check=True).stdout
    found = np.array([float(l.split()[1]) for l in out.splitlines() if l.startswith("peak ")])
    return found, float([l for l in out.splitlines() if l.startswith("cpu ")][0].split()[1])


found, _ = run_search(1)
p, _ = signal.find_peaks(ys, prominence=60, width=5)
scipy_pos = xs[p]
# Same peaks: every peak made is found by both (within a tenth of a width).
miss_ours = [c for c in pc if found.size == 0 or np.min(np.abs(found - c)) > 0.02]
miss_scipy = [c for c in pc if np.min(np.abs(scipy_pos - c)) > 0.02]
extra = [f for f in found if np.min(np.abs(pc - f)) > 0.02]
print(f"peak search, {len(xs)} points, ours (peak_fit_driver --search) against the anchor scipy.signal.find_peaks: "
      f"{len(pc)} peaks made, ours found {len(found)} (missed {len(miss_ours)}, extra {len(extra)}), "
      f"scipy {len(scipy_pos)} (missed {len(miss_scipy)})")
if miss_ours or miss_scipy:
    failures.append(f"peaks missed: ours {miss_ours}, scipy {miss_scipy}")

# ---- Then the times, each side alone at one thread.
if not check and not failures:
    print(f"load average before timing: {' '.join(f'{v:.2f}' for v in os.getloadavg())}")
    rounds = 9
    t_ours, t_with, t_base = [], [], []
    for _ in range(rounds):
        t_ours.append(run_ours()[1])
        if cfityk:
            t_with.append(run_fityk(True)[0])
            t_base.append(run_fityk(False)[0])
    t_ours = stats(t_ours)
    line = f"20-peak fit, 3000 points: ours min {t_ours[0] * 1e3:.1f} ms (median {t_ours[1] * 1e3:.1f})"
    if cfityk:
        t_fit = stats([max(1e-6, t - min(t_base)) for t in t_with])
        line += (f", cfityk min {t_fit[0] * 1e3:.1f} ms (median {t_fit[1] * 1e3:.1f}), "
                 f"ratio {t_fit[0] / t_ours[0]:.1f}x from the minima, {t_fit[1] / t_ours[1]:.1f}x from the medians "
                 f"({rounds} rounds in turn)")
    print(line)
    if cfityk:
        r_ours, r_with, r_base = [], [], []
        for _ in range(rounds):
            r_ours.append(run_ours_real()[1])
            r_with.append(run_fityk_real(True)[0])
            r_base.append(run_fityk_real(False)[0])
        r_ours = stats(r_ours)
        r_fit = stats([max(1e-6, t - min(r_base)) for t in r_with])
        print(f"brucite 20-peak fit with K-alpha2, {len(rx)} points: ours min {r_ours[0] * 1e3:.1f} ms "
              f"(median {r_ours[1] * 1e3:.1f}), cfityk min {r_fit[0] * 1e3:.1f} ms (median {r_fit[1] * 1e3:.1f}), "
              f"ratio {r_fit[0] / r_ours[0]:.1f}x from the minima, {r_fit[1] / r_ours[1]:.1f}x from the medians "
              f"({rounds} rounds in turn)")
    t_search = stats([run_search(1)[1] for _ in range(repeats)])
    sc = []
    for _ in range(repeats):
        t0 = time.process_time()
        signal.find_peaks(ys, prominence=60, width=5)
        sc.append(time.process_time() - t0)
    t_scipy = stats(sc)
    print(f"peak search: ours min {t_search[0] * 1e3:.2f} ms (median {t_search[1] * 1e3:.2f}), "
          f"scipy.signal.find_peaks min {t_scipy[0] * 1e3:.2f} ms (median {t_scipy[1] * 1e3:.2f}), "
          f"ratio {t_scipy[0] / t_search[0]:.2f}x")
    print(f"load average after timing: {' '.join(f'{v:.2f}' for v in os.getloadavg())}")
shutil.rmtree(work, ignore_errors=True)
if failures:
    print("FAIL:", "; ".join(failures))
    sys.exit(1)
