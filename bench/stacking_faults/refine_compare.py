"""One refinement of the analytic close-packed model (X-rays, 2theta 5-90,
step 0.02; p, cell a, scale, U, V, W free; background fixed) in one run:
strafex on a pattern it simulated, beside scipy.optimize.least_squares on a
numpy powder model built on the engine bench's recursion (compare.py): every
row integrated over each step by 16-point Gauss-Legendre in l, the
Lorentz-polarisation of the engine, a Gaussian of FWHM^2 = U tan^2 + V tan + W.
Same data, same start: the cell 0.2 % long (from 0.3 % the peaks near 90
degrees lie more than a width from their data, and both fits settle on broad
peaks).  Prints the time per evaluation and to convergence of both, the
ratios (theirs over ours) and the final values with Chi2.
Usage: /usr/bin/python3 refine_compare.py path/to/strafex"""
import os
import re
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy.optimize import least_squares

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare import LAM, SUITE, Recursion  # noqa: E402

T0, T1, STEP = 5.0, 90.0, 0.02
UNITS = 3.924  # engine intensity over numpy intensity of this model (least squares at the true values)
TRUE = {"p": 0.3, "a": 2.5, "scale": 5.0, "U": 0.03, "V": -0.02, "W": 0.04}
START = {"p": 0.45, "a": 2.5 * 1.002, "scale": 4.0, "U": 0.04, "V": -0.03, "W": 0.05}

MODEL = """TITLE
 analytic close-packed model
INSTRUMENTAL
RADIATION X-RAY
WAVELENGTH 1.5406
PSEUDO-VOIGT {U} {V} {W} 0.0 100000 100000
 {cU} {cV} {cW} 0 0 0
STRUCTURAL
CELL {a} {a} 2.04 120
 {ca} {ca} 0 0
SYMM UNKNOWN
NLAYERS 2
LWIDTH INFINITE
LAYER 1
LSYM CENTROSYMMETRIC
ATOM Ni 1 0 0 0 0.5 1.0
 0 0 0 0 0
LAYER 2 = 1
STACKING
RECURSIVE
INFINITE
TRANSITIONS
LT {p} 1/3 2/3 1.0
 {cp} 0 0 0
LT {q} 2/3 1/3 1.0
 -{cp} 0 0 0
LT {p} 1/3 2/3 1.0
 {cp} 0 0 0
LT {q} 2/3 1/3 1.0
 -{cp} 0 0 0
CALCULATION
"""


def kwep(values, codes, tail):
    v = dict(values)
    v["q"] = 1 - v["p"]
    c = {"cU": 0, "cV": 0, "cW": 0, "ca": 0, "cp": 0}
    if codes:
        c = {"cU": 41.0, "cV": 51.0, "cW": 61.0, "ca": 31.0, "cp": 21.0}
    return MODEL.format(**v, **c) + tail


class Powder:
    """The numpy powder pattern of the analytic model at the grid's points."""

    def __init__(self):
        self.model = Recursion("analytic")
        self.tt = np.arange(T0, T1 + STEP / 2, STEP)
        self.x16, self.w16 = np.polynomial.legendre.leggauss(16)

    def pattern(self, p, a, scale, U, V, W):
        m = self.model
        m.alpha = np.array([[p, 1 - p], [p, 1 - p]])
        g = np.radians(120.0)
        raa = rbb = 1 / (a * np.sin(g)) ** 2
        rcc = 1 / 2.04 ** 2
        rab = -2 * np.cos(g) / (a * a * np.sin(g) ** 2)
        m.rcp = (raa, rbb, rcc, rab)
        th = np.radians(self.tt) / 2
        d = np.radians(STEP) / 2
        lo, hi = th - d / 2, th + d / 2
        q2 = lambda t: (2 * np.sin(t) / LAM) ** 2
        q2max = q2(hi[-1])
        n = int(np.sqrt(q2max / raa)) + 2
        spec = np.zeros_like(th)
        for h in range(-n, n + 1):
            for k in range(-n, n + 1):
                q2hk = raa * h * h + rbb * k * k + rab * h * k
                if q2hk > q2max:
                    continue
                la = np.sqrt(np.clip((q2(lo) - q2hk) / rcc, 0, None))
                lb = np.sqrt(np.clip((q2(hi) - q2hk) / rcc, 0, None))
                use = lb > la
                if not use.any():
                    continue
                la, lb, t = la[use], lb[use], th[use]
                half = (lb - la) / 2
                ls = ((la + lb) / 2)[:, None] + half[:, None] * self.x16[None]
                flat = ls.ravel()
                hh = np.full(flat.shape, float(h))
                kk = np.full(flat.shape, float(k))
                I = m.intensity(hh, kk, flat) + m.intensity(hh, kk, -flat)
                S = (I.reshape(ls.shape) * self.w16[None]).sum(axis=1) * half
                spec[use] += S
        # The polarisation is in the recursion's intensities; the Lorentz factor here.
        spec *= 2.0 / (np.sin(th) * np.sin(2 * th))
        # Gaussian broadening of FWHM^2 = U tan^2 + V tan + W (degrees 2theta).
        t = np.tan(th)
        H = np.sqrt(np.clip(U * t * t + V * t + W, 1e-8, None))
        out = np.zeros_like(spec)
        reach = int(np.ceil(4 * H.max() / STEP))
        for s in range(-reach, reach + 1):
            src = np.roll(spec, s)
            if s > 0:
                src[:s] = 0
            elif s < 0:
                src[s:] = 0
            Hs = np.roll(H, s)
            out += src * (0.93943727 / Hs) * np.exp(-2.7725887 * (s * STEP / Hs) ** 2) * STEP
        return scale * out


def strafex_fit(binary, work):
    tail = f"SIMULATION\nPOWDER {T0} {T1} {STEP} BCKG_LEVEL 20.0 SCALEF {TRUE['scale']}\nREPLACE_FILES\n"
    with open(os.path.join(work, "sim.kwep"), "w") as f:
        f.write(kwep(TRUE, False, tail))
    env = dict(os.environ, ZANDROVI=SUITE)
    subprocess.run([binary, "sim.kwep"], cwd=work, input="\n", capture_output=True, text=True, check=True, env=env)
    with open(os.path.join(work, "sim.dat")) as f:
        data = np.array([float(v) for line in f.readlines()[2:] for v in line.split()])
    tail = ("LMA\nCORRMAX 50\nMAXFUN 400\nTOL 1e-5\nNPRINT 0\nREPLACE_FILES\nEXPERIMENTAL\n"
            f"FILE sim.dat {START['scale']} 11.0\nFFORMAT FREE\nBGRCHEB 1\n20.0\n0.0\n")
    with open(os.path.join(work, "fit.kwep"), "w") as f:
        f.write(kwep(START, True, tail))
    t0 = time.perf_counter()
    r = subprocess.run([binary, "fit.kwep"], cwd=work, input="\n", capture_output=True, text=True, env=env)
    seconds = time.perf_counter() - t0
    listing = open(os.path.join(work, "fit.out")).read()
    calcs = int(re.search(r"Calculated patterns:\s+(\d+)", listing).group(1))
    chi2 = float(re.search(r"Final R-Factor =\s+\S+\s+Chi2 =\s+(\S+)", listing).group(1))
    table = dict(re.findall(r"^\s+\d+\s+(\S+)\s+\d+\s+(\S+)\s+\S+\s*$", listing, re.M))
    p = 0.45 + float(table["alpha0202"]) - 0.55
    return data, {"seconds": seconds, "evaluations": calcs, "chi2": chi2, "p": p, "a": float(table["cell_b"]),
                  "U": float(table["U"]), "V": float(table["V"]), "W": float(table["W"])}


def scipy_fit(data):
    model = Powder()
    n = len(model.tt)
    y = data[:n]
    w = 1 / np.sqrt(np.maximum(y, 1))
    count = [0]

    def residuals(v):
        count[0] += 1
        return (y - (model.pattern(*v) + 20.0)) * w

    x0 = [START[k] for k in ("p", "a", "scale", "U", "V", "W")]
    # The numpy pattern is UNITS times smaller than the engine's.
    x0[2] *= UNITS
    t0 = time.perf_counter()
    r = least_squares(residuals, x0, method="lm", x_scale="jac", xtol=1e-5, ftol=1e-5, max_nfev=400)
    seconds = time.perf_counter() - t0
    chi2 = float(np.sum(r.fun ** 2) / (n - 6))
    return {"seconds": seconds, "evaluations": count[0], "chi2": chi2, "p": r.x[0], "a": r.x[1], "U": r.x[3],
            "V": r.x[4], "W": r.x[5]}


def main():
    binary = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        data, ours = strafex_fit(binary, work)
    theirs = scipy_fit(data)
    print(f"{'':28s}{'strafex':>14s}{'scipy+numpy':>14s}{'ratio':>10s}")
    for key, label in (("evaluations", "patterns calculated"), ("seconds", "time to convergence (s)")):
        ratio = theirs[key] / ours[key] if key == "seconds" else float("nan")
        print(f"{label:28s}{ours[key]:14.4g}{theirs[key]:14.4g}{ratio:10.1f}")
    per_o, per_t = ours["seconds"] / ours["evaluations"], theirs["seconds"] / theirs["evaluations"]
    print(f"{'time per evaluation (s)':28s}{per_o:14.4g}{per_t:14.4g}{per_t / per_o:10.1f}")
    for key in ("chi2", "p", "a", "U", "V", "W"):
        print(f"{key:28s}{ours[key]:14.5f}{theirs[key]:14.5f}")


if __name__ == "__main__":
    main()
