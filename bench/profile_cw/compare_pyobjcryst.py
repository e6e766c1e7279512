"""Side by side: bench_profile_cw and pyobjcryst's GetPowderPatternCalc on the
five-atom Pnma structure, lambda 1.9, 10-156 degrees step 0.05, pseudo-Voigt;
three alternating rounds, each side's best round (ours: the mean of a
repetition; pyobjcryst: the median of 200 calls).
Usage: /usr/bin/python3 compare_pyobjcryst.py path/to/bench_profile_cw"""
import json
import subprocess
import sys
import time

import numpy as np


def ours(binary, small_only=False):
    """Per case the fastest of five repetitions (real time, ms)."""
    args = [binary, "--benchmark_format=json", "--benchmark_repetitions=5"]
    if small_only:
        args.append("--benchmark_filter=AtomMove|WidthChange|CellChange")
    out = subprocess.run(args, capture_output=True, text=True, check=True).stdout
    res = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "aggregate":
            continue
        name = b.get("run_name", b["name"])
        res[name] = min(res.get(name, float("inf")), b["real_time"])
    return res


def theirs():
    from pyobjcryst.atom import Atom
    from pyobjcryst.crystal import Crystal
    from pyobjcryst.powderpattern import PowderPattern
    from pyobjcryst.scatteringpower import ScatteringPowerAtom
    from pyobjcryst import refinableobj  # noqa: F401
    c = Crystal(5.44, 7.64, 5.38, "Pnma")
    atoms = [("Ca", "Ca", 0.0064, 0.25, 0.0130, 0.6), ("Ti", "Ti", 0.0, 0.0, 0.5, 0.4),
             ("O1", "O", 0.5712, 0.25, -0.0688, 0.8), ("O2", "O", 0.2897, 0.0373, 0.7108, 0.9),
             ("Fe", "Fe", 0.12, 0.25, 0.35, 0.5)]
    sps = {}
    objs = []
    for lab, el, x, y, z, b in atoms:
        if el not in sps:
            sps[el] = ScatteringPowerAtom(el, el)
            sps[el].SetBiso(b)
            c.AddScatteringPower(sps[el])
        a = Atom(x, y, z, lab, sps[el], 1.0)
        c.AddScatterer(a)
        objs.append(a)
    pp = PowderPattern()
    pp.SetWavelength(1.9)
    pp.SetPowderPatternX(np.radians(np.arange(10.0, 156.0001, 0.05)))
    diff = pp.AddPowderPatternDiffraction(c)
    pp.GetPowderPatternCalc()

    def timed(change, n=200):
        """The median of n (a few calls find nothing to recompute)."""
        best = []
        for _ in range(n):
            change()
            t0 = time.perf_counter()
            pp.GetPowderPatternCalc()
            best.append(time.perf_counter() - t0)
        return 1e3 * float(np.median(best))

    state = {"d": 1e-4}

    def atom():
        state["d"] = -state["d"]
        objs[0].SetX(objs[0].GetX() + state["d"])

    def width():
        state["d"] = -state["d"]
        diff.GetProfile().GetPar("W").SetValue(diff.GetProfile().GetPar("W").GetValue() + 1e-8 + state["d"] * 1e-4)

    def cell():
        state["d"] = -state["d"]
        c.GetPar("a").SetValue(c.GetPar("a").GetValue() + state["d"])

    return {"BM_AtomMove": timed(atom), "BM_WidthChange": timed(width), "BM_CellChange": timed(cell)}


def main():
    # Three rounds, the two sides in turn, each case's best round: the load
    # of a shared machine changes between the two measurements.
    mine, other = ours(sys.argv[1]), {}
    for r in range(3):
        if r > 0:
            for name, t in ours(sys.argv[1], small_only=True).items():
                mine[name] = min(mine.get(name, t), t)
        try:
            for name, t in theirs().items():
                other[name] = min(other.get(name, t), t)
        except Exception as exc:  # pyobjcryst missing or its API differs
            print(f"pyobjcryst not run: {exc}")
            break
    print(f"{'case':28s} {'ours ms':>10s} {'pyobjcryst ms':>14s} {'ratio':>7s}")
    for name, t in mine.items():
        o = other.get(name)
        print(f"{name:28s} {t:10.3f} " + (f"{o:14.3f} {o / t:7.2f}" if o else f"{'':14s}"))


main()
