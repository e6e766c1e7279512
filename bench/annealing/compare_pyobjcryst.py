"""Trial moves per second of zdvk's simulated annealing beside pyobjcryst's
MonteCarlo on the same reflections: zn2dobdc (R -3, nine free atoms, 18
operators), neutron F^2 of the published structure to sin(theta)/lambda
0.21 (68 reflections) from cctbx direct sums.  Both sides start from random
coordinates and run the same number of trial moves; the script prints the
moves per second, the final agreement and whether every atom came within
0.1 A of its site.  Beside the wall-clock rate, each side's rate over its
processor time (user + system), which a loaded machine disturbs less.

usage: compare_pyobjcryst.py SEARCH_DRIVER [--moves N] [--seeds N] [--check]
--check: a short run of each side, which must both run; no timing assertion.
"""
import os
import re
import resource
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "main", "search", "tests"))
import zn2dobdc_search as zs  # noqa: E402

FREE = list(range(9))


def run_zdvk(driver, moves, seed):
    """Annealing over the 27 coordinates: NumTemps x NCyclM sweeps of 27 moves."""
    ncyc = 100
    ntemps = max(1, moves // (27 * ncyc))
    name = f"bench_{seed}"
    zs.pcr(name, FREE, seed=seed, t_ini=10.0, anneal=0.95, accept=0.0, ntemps=ntemps, ncyc=ncyc, nthc=10, nalgor=2)
    # NAlgor 2 keeps the control file's steps (0.2): the schedule runs all its temperatures.
    r0 = resource.getrusage(resource.RUSAGE_CHILDREN)
    res = subprocess.run([driver, "run", name, name], cwd=zs.work, capture_output=True, text=True, timeout=3600)
    r1 = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (r1.ru_utime - r0.ru_utime) + (r1.ru_stime - r0.ru_stime)
    if res.returncode != 0:
        sys.exit(f"zdvk failed: {res.stdout[-800:]}")
    with open(os.path.join(zs.work, name + ".out")) as f:
        lst = f.read()
    m = re.search(r"Evaluations:\s+(\d+)\s+Time \(s\):\s+(\S+)", lst)
    with open(os.path.join(zs.work, name + ".so1")) as f:
        so = f.read()
    cost = float(re.search(r"Current R_Bragg:\s*(\S+)", so).group(1))
    return int(m.group(1)), float(m.group(2)), cpu, cost, zs.matches(zs.solution_sites(so), FREE)


def run_pyobjcryst(moves, seed, hkl):
    import numpy as np
    from pyobjcryst.atom import Atom
    from pyobjcryst.crystal import Crystal
    from pyobjcryst.diffractiondatasinglecrystal import DiffractionDataSingleCrystal
    from pyobjcryst.general import RadiationType
    from pyobjcryst.globaloptim import MonteCarlo
    from pyobjcryst.scatteringpower import ScatteringPowerAtom

    np.random.seed(seed)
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
    mc = MonteCarlo()
    mc.AddRefinableObj(c)
    mc.AddRefinableObj(d)
    mc.RandomizeStartingConfig()
    t, c0 = time.perf_counter(), time.process_time()
    mc.Optimize(moves, True, 0.0)
    sec, cpu = time.perf_counter() - t, time.process_time() - c0
    mc.RestoreBestConfiguration()
    sites = {c.GetScatterer(i).GetName(): (c.GetScatterer(i).X, c.GetScatterer(i).Y, c.GetScatterer(i).Z)
             for i in range(c.GetNbScatterer())}
    return moves, sec, cpu, 100.0 * d.GetR(), zs.matches(sites, FREE)


def main():
    driver = os.path.abspath(sys.argv[1])
    check = "--check" in sys.argv
    moves = int(sys.argv[sys.argv.index("--moves") + 1]) if "--moves" in sys.argv else (27000 if check else 405000)
    nseeds = int(sys.argv[sys.argv.index("--seeds") + 1]) if "--seeds" in sys.argv else (1 if check else 3)
    zs.work = tempfile.mkdtemp(prefix="bench-annealing-")
    hkl = os.path.join(zs.work, "obs.hkl")
    with open(hkl, "w") as o:
        for (h, k, l), f2, s in zip(zs.MSET.indices(), zs.FOBS, zs.SIGMA):
            o.write("%4d%4d%4d %14.5f %12.5f\n" % (h, k, l, f2, s))
    print(f"zn2dobdc: {len(zs.FOBS)} reflections, nine free atoms, {moves} trial moves per run; "
          f"load average {os.getloadavg()[0]:.2f} on {os.cpu_count()} processors")
    for seed in range(1, nseeds + 1):
        n, sec, cpu, cost, ok = run_zdvk(driver, moves, seed)
        print(f"  zdvk       seed {seed}: {n} moves in {sec:.2f} s = {n / max(sec, 1e-9):9.0f} moves/s "
              f"({n / max(cpu, 1e-9):7.0f} per processor second), R(F2) {cost:6.2f} %, {'solved' if ok else 'not solved'}")
        try:
            n, sec, cpu, r, ok = run_pyobjcryst(moves, seed, hkl)
            print(f"  pyobjcryst seed {seed}: {n} moves in {sec:.2f} s = {n / max(sec, 1e-9):9.0f} moves/s "
                  f"({n / max(cpu, 1e-9):7.0f} per processor second), R {r:6.2f} %, {'solved' if ok else 'not solved'}")
        except ImportError as e:
            print(f"  pyobjcryst not available: {e}")


if __name__ == "__main__":
    main()
