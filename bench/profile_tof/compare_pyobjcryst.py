"""Side by side: the value pass of bench_profile_tof and pyobjcryst's
GetPowderPatternCalc in its time-of-flight mode on the same corundum
structure and points: two banks (2theta 145 and 90 degrees, 5,001 points
each), DIFC, DIFA and Zero of the control file, back-to-back exponentials
convolved with a pseudo-Voigt (sigma^2 = Sig-0 + Sig-1 d^2, gamma = Gam-1 d,
alpha = alph0 + alph1 / d, beta = beta0 + beta1 / d^4), point values.

First the two calculated first banks are compared (one fitted scale, Rwp
between them): above 12 % the run stops without timing.  What is left
between them (9.4 %): the windows of the peaks and the mixing of the two
shapes of each side; the control file has no absorption (pyobjcryst has none).

Times: a new width before each pass on both sides (the change untimed), the
best pass of both banks; two rounds running the sides in turn, each side's
best round.  Ratio: pyobjcryst time over ours.
Usage: /usr/bin/python3 compare_pyobjcryst.py path/to/bench_profile_tof [--check]"""
import json
import os
import subprocess
import sys
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from pattern_compare import ours_pattern, rwp_between  # noqa: E402

N_CALLS = 5
ROUNDS = 2
MAX_RWP = 0.12
# Both banks as the control file gives them: range, DIFC, DIFA, Zero and the shape terms.
BANKS = [
    dict(tmin=3000.0, tmax=17000.0, difc=7480.0, difa=-1.2, zero=-2.5, sig0=2.0, sig1=40.0, gam1=2.5, alph0=0.0,
         alph1=0.15, beta0=0.03, beta1=0.005),
    dict(tmin=2500.0, tmax=13500.0, difc=5546.0, difa=-0.8, zero=3.0, sig0=3.0, sig1=55.0, gam1=3.5, alph0=0.0,
         alph1=0.18, beta0=0.03, beta1=0.005),
]


def ours(binary):
    """The value pass (ms, both banks) on one thread and on all of them."""
    out = subprocess.run([binary, "--benchmark_format=json", "--benchmark_filter=BM_Pass/0/"],
                         capture_output=True, text=True, check=True).stdout
    return {int(b["threads"]): b["real_time"] for b in json.loads(out)["benchmarks"]}


class Theirs:
    def __init__(self):
        from pyobjcryst.atom import Atom
        from pyobjcryst.crystal import Crystal
        from pyobjcryst.powderpattern import PowderPattern
        from pyobjcryst.radiation import RadiationType, WavelengthType
        from pyobjcryst.scatteringpower import ScatteringPowerAtom
        self.c = Crystal(4.7589, 4.7589, 12.991, np.pi / 2, np.pi / 2, 2 * np.pi / 3, "R -3 c")
        self.c.SetName("corundum")
        for lab, el, x, y, z, b in (("Al", "Al", 0.0, 0.0, 0.35216, 0.30), ("O", "O", 0.30624, 0.0, 0.25, 0.35)):
            sp = ScatteringPowerAtom(lab, el)
            sp.SetBiso(b)
            self.c.AddScatteringPower(sp)
            self.c.AddScatterer(Atom(x, y, z, lab, sp, 1.0))
        self.banks = []
        for b in BANKS:
            pp = PowderPattern()
            pp.SetRadiationType(RadiationType.RAD_NEUTRON)
            pp.GetRadiation().SetWavelengthType(WavelengthType.WAVELENGTH_TOF)
            for name, key in (("DIFC", "difc"), ("DIFA", "difa"), ("Zero", "zero")):
                pp.GetPar(name).SetValue(b[key])
            # pyobjcryst keeps time-of-flight points in decreasing time.
            pp.SetPowderPatternX(np.linspace(b["tmin"], b["tmax"], 5001)[::-1].copy())
            pp.GetOption(0).SetChoice(1)  # point values
            diff = pp.AddPowderPatternDiffraction(self.c)
            # The double-exponential pseudo-Voigt is reached through the object's XML.
            diff.XMLInput('<PowderPatternCrystal Name="" Crystal="corundum" IgnoreImagScattFact="1">'
                          '<ReflectionProfileDoubleExponentialPseudoVoigt></ReflectionProfileDoubleExponentialPseudoVoigt>'
                          '</PowderPatternCrystal>')
            prof = diff.GetProfile()
            for name, key in (("Alpha0", "alph0"), ("Alpha1", "alph1"), ("Beta0", "beta0"), ("Beta1", "beta1"),
                              ("GaussianSigma0", "sig0"), ("GaussianSigma1", "sig1"), ("LorentzianGamma1", "gam1")):
                prof.GetPar(name).SetValue(b[key])
            for name in ("GaussianSigma2", "LorentzianGamma0", "LorentzianGamma2"):
                prof.GetPar(name).SetValue(0.0)
            self.banks.append((pp, prof))

    def pattern(self, k):
        return np.array(self.banks[k][0].GetPowderPatternCalc())[::-1]

    def times(self):
        """Best pass of both banks (ms), a new Sig-1 of the first before each."""
        best = float("inf")
        s1 = self.banks[0][1].GetPar("GaussianSigma1")
        v0, dv = s1.GetValue(), 1e-3
        for _ in range(N_CALLS):
            dv = -dv
            s1.SetValue(v0 + dv)
            t0 = time.perf_counter()
            for pp, _ in self.banks:
                pp.GetPowderPatternCalc()
            best = min(best, time.perf_counter() - t0)
        return 1e3 * best


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if not args:
        sys.exit(__doc__)
    binary = args[0]
    pat = ours_pattern(binary)
    theirs = Theirs()
    rwp = rwp_between(pat[:, 1], theirs.pattern(0))
    print(f"first bank: {len(pat)} points, Rwp between ours and pyobjcryst's {100 * rwp:.2f} %"
          f" (limit {100 * MAX_RWP:g} %)")
    if not rwp <= MAX_RWP:
        sys.exit("profile_tof: the two sides calculate different patterns; no timing")
    if "--check" in sys.argv:
        return
    mine, other = {}, float("inf")
    load0 = os.getloadavg()
    for _ in range(ROUNDS):
        for threads, t in ours(binary).items():
            mine[threads] = min(mine.get(threads, float("inf")), t)
        other = min(other, theirs.times())
    load1 = os.getloadavg()
    print(f"load average {load0[0]:.1f} before, {load1[0]:.1f} after ({os.cpu_count()} cores);"
          f" {ROUNDS} alternating rounds")
    print(f"{'value pass':18s} {'ours ms':>10s} {'pyobjcryst ms':>14s} {'pyobjcryst/ours':>16s}")
    for threads in sorted(mine):
        print(f"{threads:3d} thread(s)      {mine[threads]:10.3f} {other:14.3f} {other / mine[threads]:16.2f}")


main()
