"""Side by side, in one run:
- the powder spectrum (2theta 5-120, step 0.02, lambda 1.5406, layer widths
  200 A) of the analytic close-packed model (p = 0.3) and of a three-type
  model with uncertainty factors: the engine's whole spectrum against a
  vectorised numpy of the same recursion at the same points (every point at
  which the engine evaluated an intensity);
- the 00l streak of 2,000 points (30 layers), checked alone: PyXRD's 00l
  pattern is another model (a thickness distribution, no common layer
  sequence), so it is not timed beside it;
- the pseudo-Voigt broadening of 200,001 points, and its largest difference
  from the full sums.
Before timing, the engine and numpy must agree within 1e-9 (relative) at a
sample of the same points; both run on one thread (OMP_NUM_THREADS and
OPENBLAS_NUM_THREADS 1 for numpy).  Ratios ("numpy/ours"): the other side's time over ours.
Usage: /usr/bin/python3 compare.py path/to/bench_stacking_faults [--check]"""
import json
import os
import subprocess
import sys
import tempfile
import time

os.environ.setdefault("OMP_NUM_THREADS", "1")
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")
import numpy as np  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SUITE = os.path.join(os.path.dirname(os.path.dirname(HERE)), "suite")
LAM = 1.5406


def run(binary, *args, stdin=None):
    out = subprocess.run([binary, *args], input=stdin, capture_output=True, text=True, check=True).stdout
    return json.loads(out)


def xray_coeffs(name):
    for line in open(os.path.join(SUITE, "data.sfc")):
        if line[:4] == name.ljust(4):
            return [float(line[4 + 11 * q:15 + 11 * q]) for q in range(9)]
    raise SystemExit(f"{name} not in data.sfc")


class Recursion:
    """The infinite recursive stacking of the bench models, vectorised over points."""

    def __init__(self, which):
        a = c = 2.5
        self.rcp = (1 / (a * np.sin(2 * np.pi / 3)) ** 2, 1 / (c * np.sin(2 * np.pi / 3)) ** 2, 1 / 2.04 ** 2,
                    -2 * np.cos(2 * np.pi / 3) / (a * c * np.sin(2 * np.pi / 3) ** 2))
        self.coef = xray_coeffs("NI")
        if which == "analytic":
            self.alpha = np.array([[0.3, 0.7], [0.3, 0.7]])
            self.R = np.array([[[1 / 3, 2 / 3, 1.0], [2 / 3, 1 / 3, 1.0]]] * 2)
            self.FW = np.zeros((2, 2, 3))
        else:
            self.alpha = np.array([[0.2, 0.5, 0.3], [0.6, 0.1, 0.3], [0.25, 0.25, 0.5]])
            shift = [(0, 0), (1 / 3, 2 / 3), (2 / 3, 1 / 3)]
            self.R = np.array([[[shift[j][0], shift[j][1], 1.0] for j in range(3)] for i in range(3)])
            self.FW = np.array([[[0.01 * (1 + i), 0.01 * (1 + i), 0.02 + 0.01 * j] for j in range(3)] for i in range(3)])
        n = self.alpha.shape[0]
        M = self.alpha.T - np.eye(n)
        M[-1, :] = 1
        rhs = np.zeros(n)
        rhs[-1] = 1
        self.g = np.linalg.solve(M, rhs)

    def intensity(self, h, k, l):
        raa, rbb, rcc, rab = self.rcp
        q2 = h * h * raa + k * k * rbb + h * k * rab + l * l * rcc
        s2 = q2 / 4
        c = self.coef
        f = c[0] * np.exp(-c[1] * s2) + c[2] * np.exp(-c[3] * s2) + c[4] * np.exp(-c[5] * s2) + c[6] * np.exp(-c[7] * s2) + c[8]
        f = f * np.exp(-0.5 * s2)
        n = self.alpha.shape[0]
        hkl = np.stack([h, k, l], axis=1)
        phase = np.exp(2j * np.pi * np.einsum("pd,ijd->pij", hkl, self.R))
        damp = np.exp(-0.25 * (self.FW[None, :, :, 0] * raa * h[:, None, None] ** 2 +
                               self.FW[None, :, :, 1] * rbb * k[:, None, None] ** 2 +
                               self.FW[None, :, :, 2] * rcc * l[:, None, None] ** 2))
        T = 0.999 * self.alpha[None] * phase * damp
        F = np.repeat(f[:, None], n, axis=1).astype(complex)
        s = np.linalg.solve(np.eye(n)[None] - T, F[..., None])[..., 0]
        I = np.sum(self.g[None] * (2 * np.real(np.conj(F) * s) - np.abs(F) ** 2), axis=1)
        cos2t = 1 - 2 * (LAM ** 2) * s2
        return I * 0.5 * (1 + cos2t ** 2)


def powder(binary, which, check):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "points.bin")
        ours = run(binary, "powder", which, path)
        pts = np.fromfile(path, dtype=np.float64).reshape(-1, 3)
    model = Recursion(which)
    sample = pts[:: max(1, len(pts) // 2000)]
    engine = run(binary, "points", which, stdin="\n".join(f"{int(h)} {int(k)} {l!r}" for h, k, l in sample))["values"]
    theirs_sample = model.intensity(sample[:, 0], sample[:, 1], sample[:, 2])
    worst = np.max(np.abs(np.array(engine) - theirs_sample) / np.maximum(np.abs(theirs_sample), 1e-300))
    if worst > 1e-9:
        raise SystemExit(f"{which}: numpy and the engine differ by {worst:.3g} at the same points")
    if check:
        return None
    t0 = time.perf_counter()
    for i in range(0, len(pts), 200000):
        chunk = pts[i:i + 200000]
        model.intensity(chunk[:, 0], chunk[:, 1], chunk[:, 2])
    numpy_s = time.perf_counter() - t0
    return {"case": f"powder {which}", "points": len(pts), "ours_s": ours["seconds"], "numpy_s": numpy_s,
            "numpy/ours": numpy_s / ours["seconds"]}


def main():
    binary = sys.argv[1]
    check = "--check" in sys.argv
    rows = [powder(binary, "analytic", check), powder(binary, "three", check)]
    streak = run(binary, "streak", "30")
    if len(streak["values"]) != 2000 or not all(v > 0 for v in streak["values"]):
        raise SystemExit("the 00l streak is not 2,000 positive points")
    broaden = run(binary, "broaden")
    if broaden["max_difference_over_peak"] > 1e-6:
        raise SystemExit(f"broadening differs from the full sums by {broaden['max_difference_over_peak']:.3g}")
    if check:
        print("1 passed, 0 failed")
        return
    rows.append({"case": "00l streak, 2,000 points", "ours_s": streak["seconds"]})
    rows.append({"case": "pseudo-Voigt of 200,001 points", "ours_s": broaden["seconds"],
                 "max_difference_over_peak": broaden["max_difference_over_peak"]})
    for r in rows:
        print(json.dumps(r))


if __name__ == "__main__":
    main()
