"""Side by side: bench_profile_cw and pyobjcryst's GetPowderPatternCalc on the
five-atom Pnma structure, lambda 1.9, 10-156 degrees step 0.05, pseudo-Voigt
with the control file's Caglioti widths (FWHM 0.10-0.37 deg over the
reflections) and eta 0.5, unpolarised beam, point values, a window of about
11 FWHM on both sides.

First the two calculated patterns are compared (one fitted scale, Rwp between
them): above 5 % the run stops without timing.  What is left between them:
f' and f'' (ours: the Fe-anode column at 1.936 A, pyobjcryst's at 1.9 A,
next to the Fe edge) and the ionic form-factor tables.

Times: the best single pass after a change, 200 changes per case, on both
sides (the change itself untimed); three rounds running the sides in turn,
each side's best round.  Ratios: pyobjcryst time over ours.
Usage: /usr/bin/python3 compare_pyobjcryst.py path/to/bench_profile_cw [--check]"""
import json
import os
import subprocess
import sys
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from pattern_compare import ours_pattern, rwp_between  # noqa: E402

CASES = ("BM_AtomMove", "BM_WidthChange", "BM_CellChange")
N_CALLS = 200
ROUNDS = 3
MAX_RWP = 0.05
D2R = np.pi / 180.0
# The control file's widths (deg^2) and the benchmark's eta.
U, V, W, ETA0 = 0.02, -0.01, 0.012, 0.5


def ours(binary):
    """Per case the best pass (ms) of N_CALLS changes."""
    out = subprocess.run([binary, "--benchmark_format=json", "--benchmark_filter=" + "|".join(CASES)],
                         capture_output=True, text=True, check=True).stdout
    return {b["name"].split("/")[0]: b["best_ms"] for b in json.loads(out)["benchmarks"]}


class Theirs:
    def __init__(self, x2t):
        from pyobjcryst.atom import Atom
        from pyobjcryst.crystal import Crystal
        from pyobjcryst.powderpattern import PowderPattern
        from pyobjcryst.reflectionprofile import ReflectionProfileType
        from pyobjcryst.scatteringpower import ScatteringPowerAtom
        self.c = Crystal(5.44, 7.64, 5.38, "Pnma")
        # The control file's species (Ca+2, Ti+4), coordinates and B.
        atoms = [("Ca", "Ca2+", 0.0064, 0.25, 0.0130, 0.6), ("Ti", "Ti4+", 0.0, 0.0, 0.5, 0.4),
                 ("O1", "O", 0.5712, 0.25, -0.0688, 0.8), ("O2", "O", 0.2897, 0.0373, 0.7108, 0.9),
                 ("Fe", "Fe", 0.12, 0.25, 0.35, 0.5)]
        self.atoms = []
        for lab, el, x, y, z, b in atoms:
            sp = ScatteringPowerAtom(lab, el)
            sp.SetBiso(b)
            self.c.AddScatteringPower(sp)
            a = Atom(x, y, z, lab, sp, 1.0)
            self.c.AddScatterer(a)
            self.atoms.append(a)
        self.pp = PowderPattern()
        self.pp.SetWavelength(1.9)
        self.pp.SetPowderPatternX(np.radians(x2t))
        self.pp.GetOption(0).SetChoice(1)  # point values, not integrated over each step
        self.diff = self.pp.AddPowderPatternDiffraction(self.c)
        self.diff.SetReflectionProfilePar(ReflectionProfileType.PROFILE_PSEUDO_VOIGT, W * D2R ** 2, U * D2R ** 2,
                                          V * D2R ** 2, ETA0, 0.0)
        self.w0 = self.diff.GetProfile().GetPar("W").GetValue()

    def pattern(self):
        return np.array(self.pp.GetPowderPatternCalc())

    def times(self):
        def timed(change):
            best = float("inf")
            for _ in range(N_CALLS):
                change()
                t0 = time.perf_counter()
                self.pp.GetPowderPatternCalc()
                best = min(best, time.perf_counter() - t0)
            return 1e3 * best

        state = {"d": 1e-4, "k": 0}
        a0, wpar, apar = self.atoms[0], self.diff.GetProfile().GetPar("W"), self.c.GetPar("a")

        def atom():
            state["d"] = -state["d"]
            a0.SetX(a0.GetX() + state["d"])

        def width():  # W alternates between two values 1e-4 deg^2 apart, as ours
            state["k"] ^= 1
            wpar.SetValue(self.w0 + state["k"] * 1e-4 * D2R ** 2)

        def cell():
            state["d"] = -state["d"]
            apar.SetValue(apar.GetValue() + state["d"])

        self.pattern()
        return {"BM_AtomMove": timed(atom), "BM_WidthChange": timed(width), "BM_CellChange": timed(cell)}


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if not args:
        sys.exit(__doc__)
    binary = args[0]
    pat = ours_pattern(binary)
    theirs = Theirs(pat[:, 0])
    rwp = rwp_between(pat[:, 1], theirs.pattern())
    print(f"patterns: {len(pat)} points, Rwp between ours and pyobjcryst's {100 * rwp:.2f} % (limit {100 * MAX_RWP:g} %)")
    if not rwp <= MAX_RWP:
        sys.exit("profile_cw: the two sides calculate different patterns; no timing")
    if "--check" in sys.argv:
        return
    inf = float("inf")
    mine = {k: inf for k in CASES}
    other = dict(mine)
    load0 = os.getloadavg()
    for _ in range(ROUNDS):
        for name, t in ours(binary).items():
            mine[name] = min(mine[name], t)
        for name, t in theirs.times().items():
            other[name] = min(other[name], t)
    load1 = os.getloadavg()
    print(f"load average {load0[0]:.1f} before, {load1[0]:.1f} after ({os.cpu_count()} cores);"
          f" best of {N_CALLS} calls, {ROUNDS} alternating rounds")
    print(f"{'case':18s} {'ours ms':>10s} {'pyobjcryst ms':>14s} {'pyobjcryst/ours':>16s}")
    for name in CASES:
        print(f"{name:18s} {mine[name]:10.4f} {other[name]:14.4f} {other[name] / mine[name]:16.2f}")


main()
