#!/usr/bin/python3
"""Time to solution of zdvk's simulated annealing beside pyobjcryst's
MonteCarlo (parallel tempering) on the same structure and observations:
zn2dobdc (R -3, 18 operators), neutron F^2 of the published structure to
sin(theta)/lambda 0.21 (68 reflections) from cctbx direct sums; the
coordinates of Zn1, O1, O2 and O3 are searched, the other five atoms stay
at their published sites on both sides (with all nine atoms free neither
side finds the structure in minutes).

A move of zdvk changes one coordinate and pyobjcryst's moves differ, so moves
per second are no common unit; each side instead runs whole searches from
random coordinates, one per seed (10 seeds each), each with its own fixed
budget.  A run has solved the structure when the nine atoms of its best
configuration match the published ones after origin and symmetry matching
(cctbx emma, all nine paired, RMSD < 0.1 A).  zdvk: the annealing settings
of its own four-atom search test (T_ini 10, factor 0.9, 60 temperatures of
60 sweeps); pyobjcryst: 100,000 trials.  Printed per side: the fraction
solved, the median wall time of the solved runs, and the expected time to
one solution (mean run time / fraction solved); the ratio is pyobjcryst over
zdvk.  Both run on one thread.

Before any search, both sides evaluate the published structure against the
observations: each side's agreement factor must be below 0.5 %, so that both
fit the same data with the same model.

usage: compare_pyobjcryst.py SEARCH_DRIVER [--seeds N] [--check]
--check: the agreement at the published structure and one short search of
each side (that it runs and its solution can be judged); no timing.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

os.environ["OMP_NUM_THREADS"] = "1"
os.environ["OPENBLAS_NUM_THREADS"] = "1"

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "main", "search", "tests"))
import zn2dobdc_search as zs  # noqa: E402
from cctbx import euclidean_model_matching as emma  # noqa: E402

FREE = [0, 1, 2, 3]  # searched; all nine are matched
RMSD = 0.1
AGREEMENT = 0.5  # percent, at the published structure
ZDVK_TEMPS, ZDVK_CYCLES = 60, 60
PYOBJCRYST_TRIALS = 100000


def rmsd(sites):
    """RMSD (A) of the best match of all nine atoms, or None when not all pair up."""
    every = range(len(zs.ATOMS))
    ref = emma.model(zs.SYM.special_position_settings(),
                     [emma.position(zs.ATOMS[i][0], zs.PUBLISHED[i]) for i in every])
    mod = emma.model(zs.SYM.special_position_settings(),
                     [emma.position(zs.ATOMS[i][0], sites[zs.ATOMS[i][0]]) for i in every])
    best = None
    for mt in emma.model_matches(ref, mod, tolerance=1.0, models_are_diffraction_index_equivalent=False).refined_matches:
        if len(mt.pairs) == len(zs.ATOMS) and (best is None or mt.rms < best):
            best = mt.rms
    return best


def zdvk_published(driver):
    """R(F^2) of the published structure through the search's own cost."""
    name = "published"
    zs.pcr(name, FREE, seed=1)
    out = subprocess.run([driver, name], input="\n", cwd=zs.work, capture_output=True, text=True, check=True).stdout
    return float(out.splitlines()[1].split()[0])


def run_zdvk(driver, seed, ntemps):
    name = f"bench_{seed}"
    zs.pcr(name, FREE, seed=seed, t_ini=10.0, anneal=0.9, ntemps=ntemps, ncyc=ZDVK_CYCLES, nthc=10)
    t = time.perf_counter()
    res = subprocess.run([driver, "run", name, name], cwd=zs.work, capture_output=True, text=True, timeout=3600)
    sec = time.perf_counter() - t
    if res.returncode != 0:
        sys.exit(f"zdvk failed: {res.stdout[-800:]}")
    with open(os.path.join(zs.work, name + ".so1")) as f:
        sites = zs.solution_sites(f.read())
    for i, a in enumerate(zs.ATOMS):
        sites.setdefault(a[0], zs.PUBLISHED[i])
    return sec, rmsd(sites)


def pyobjcryst_setup(hkl):
    import numpy as np
    from pyobjcryst.atom import Atom
    from pyobjcryst.crystal import Crystal
    from pyobjcryst.diffractiondatasinglecrystal import DiffractionDataSingleCrystal
    from pyobjcryst.general import RadiationType
    from pyobjcryst.scatteringpower import ScatteringPowerAtom

    c = Crystal(*zs.CELL[:3], *[v * np.pi / 180 for v in zs.CELL[3:]], "R -3")
    powers = {}
    for lab, typ, x, y, z, b in zs.ATOMS:
        if typ not in powers:
            powers[typ] = ScatteringPowerAtom(typ, typ, b)
            c.AddScatteringPower(powers[typ])
        c.AddScatterer(Atom(x, y, z, lab, powers[typ]))
    d = DiffractionDataSingleCrystal(c)
    d.SetWavelength(zs.LAMBDA)
    d.GetRadiation().SetRadiationType(RadiationType.RAD_NEUTRON)
    d.ImportHklIobsSigma(hkl, len(zs.FOBS), 0)
    for i in range(len(zs.ATOMS)):
        if i not in FREE:
            for n in ("x", "y", "z"):
                c.GetScatterer(i).GetPar(n).SetIsFixed(True)
    return c, d


def pyobjcryst_published(hkl):
    c, d = pyobjcryst_setup(hkl)
    d.GetIcalc()  # the calculation before its agreement
    r = 100.0 * d.GetR()
    del d, c
    return r


def run_pyobjcryst(seed, hkl, trials):
    import numpy as np
    from pyobjcryst.globaloptim import MonteCarlo

    np.random.seed(seed)
    c, d = pyobjcryst_setup(hkl)
    mc = MonteCarlo()
    mc.AddRefinableObj(c)
    mc.AddRefinableObj(d)
    mc.RandomizeStartingConfig()
    t = time.perf_counter()
    mc.Optimize(trials, True, 0.0)
    sec = time.perf_counter() - t
    mc.RestoreBestConfiguration()
    sites = {c.GetScatterer(i).GetName(): (c.GetScatterer(i).X, c.GetScatterer(i).Y, c.GetScatterer(i).Z)
             for i in range(c.GetNbScatterer())}
    return sec, rmsd(sites)


def summary(name, runs):
    solved = [sec for sec, r in runs if r is not None and r < RMSD]
    frac = len(solved) / len(runs)
    med = statistics.median(solved) if solved else float("nan")
    expected = statistics.mean(sec for sec, _ in runs) / frac if frac else float("inf")
    print(f"  {name:10s} solved {len(solved)}/{len(runs)}; median time to solve {med:7.2f} s; "
          f"expected time to one solution {expected:7.2f} s")
    return expected


def main():
    driver = os.path.abspath(sys.argv[1])
    check = "--check" in sys.argv
    nseeds = int(sys.argv[sys.argv.index("--seeds") + 1]) if "--seeds" in sys.argv else (1 if check else 10)
    zs.work = tempfile.mkdtemp(prefix="bench-annealing-")
    hkl = os.path.join(zs.work, "obs.hkl")
    with open(hkl, "w") as o:
        for (h, k, l), f2, s in zip(zs.MSET.indices(), zs.FOBS, zs.SIGMA):
            o.write("%4d%4d%4d %14.5f %12.5f\n" % (h, k, l, f2, s))
    r_ours, r_theirs = zdvk_published(driver), pyobjcryst_published(hkl)
    print(f"published structure, {len(zs.FOBS)} reflections: zdvk R(F2) {r_ours:.3f} %, pyobjcryst R {r_theirs:.3f} %")
    if not (r_ours < AGREEMENT and r_theirs < AGREEMENT):
        sys.exit(f"annealing: an agreement factor at the published structure is above {AGREEMENT} %; no timing")
    if check:
        sec, r = run_zdvk(driver, 1, 2)
        print(f"  zdvk short search: {sec:.2f} s, RMSD {r if r is not None else 'not all paired'}")
        sec, r = run_pyobjcryst(1, hkl, 2000)
        print(f"  pyobjcryst short search: {sec:.2f} s, RMSD {r if r is not None else 'not all paired'}")
        return
    print(f"{nseeds} seeds each, one thread; zdvk {ZDVK_TEMPS} temperatures x {ZDVK_CYCLES} sweeps of 12 moves, "
          f"pyobjcryst {PYOBJCRYST_TRIALS} trials; load average {os.getloadavg()[0]:.2f} on {os.cpu_count()} processors")
    ours = [run_zdvk(driver, seed, ZDVK_TEMPS) for seed in range(1, nseeds + 1)]
    theirs = [run_pyobjcryst(seed, hkl, PYOBJCRYST_TRIALS) for seed in range(1, nseeds + 1)]
    e_ours, e_theirs = summary("zdvk", ours), summary("pyobjcryst", theirs)
    print(f"  expected time to one solution, pyobjcryst/zdvk: {e_theirs / e_ours:.2f}")


if __name__ == "__main__":
    main()
