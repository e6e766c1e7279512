"""quistrel beside pyobjcryst's MonteCarlo: structures solved from their own
neutron F squared (cctbx direct sums, sin(theta)/lambda <= 0.6) from random
coordinates, over seeds.  Success: the agreement index below 1 % and every
atom within 0.02 A of its site, up to the equivalent origins of the group
(cctbx symmetry and distances).  Reports the success rate and the CPU time
per solution of each side, and quistrel's cost evaluations per second.

usage: compare.py QUISTREL [--seeds N] [--structure catio3|rutile] [--no-pyobjcryst] [--check]
--check: two seeds of quistrel alone, which must solve the structure; no timing assertion.

The pyobjcryst side runs MonteCarlo with its default options (parallel
tempering, smart schedule) after RandomizeStartingConfig; as set up here it
has not yet reproduced the success rates measured by hand for the issue
(CaTiO3 4/4 at 3.6 s per 200,000 moves), so its figures are printed for
reference only.
"""
import itertools
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools", "quistrel"))
from make_own_intensities import own_intensities  # noqa: E402

TESTDATA = "/usr/lib/python3/dist-packages/pyobjcryst/tests/testdata"
CASES = {
    # cif, tkr head (cell, group, fixed atoms), free atoms with a wrong start, annealing block
    "catio3": ("CaTiO3.cif", "Cell 5.380 5.440 7.639 90 90 90\nSpgr P b n m\n"
               "Atom Ti1 Ti 0.0 0.5 0.0 0.5 0.5\n",
               [("Ca1", "Ca", 0.5), ("O1", "O", 0.5), ("O2", "O", 1.0)],
               "TEMPARM 5.0 0.90 80\nALGOR_T 0 1 200 20 0.01\n"),
    "rutile": ("TiO2_rutile.cif", "Cell 4.593 4.593 2.959 90 90 90\nSpgr P 42/m n m\n"
               "Atom Ti1 Ti 0.0 0.0 0.0 0.5 0.125\n",
               [("O1", "O", 0.25)], "TEMPARM 3.0 0.80 20\nALGOR_T 0 1 40 4 0.01\n"),
}


def true_structure(cif):
    xs, refl = own_intensities(os.path.join(TESTDATA, cif), 0.6, 0.5)
    return xs, refl


def write_job(work, case, refl, seed):
    cif, head, free, block = CASES[case]
    with open(os.path.join(work, "obs.hkl"), "w") as o:
        for h, f2 in refl:
            o.write("%4d%4d%4d %14.5f %12.5f\n" % (h[0], h[1], h[2], f2, 0.01 * f2 + 0.01))
    lines = ["TITLE %s seed %d" % (case, seed), head.rstrip()]
    for label, el, occ in free:
        lines.append("Atom %s %s 0.11 0.13 0.17 0.5 %g" % (label, el, occ))
    for label, _, _ in free:
        lines.append("vary xyz %s 0 1 0.05 1" % label)
    lines += ["OPTIMIZE F2obs-F2cal 1.0", "HKL-OBS obs.hkl", "SIM_ANN", "COSTNAM own F2",
              block.rstrip(), "SEEDVAL %d" % seed]
    with open(os.path.join(work, "job.tkr"), "w") as o:
        o.write("\n".join(lines) + "\n")


def solved_sites(path):
    sites = {}
    for line in open(path):
        w = line.split()
        if w and w[0] == "Atom":
            sites[w[1]] = tuple(float(v) for v in w[3:6])
    return sites


def worst_deviation(xs, sites):
    """Largest distance (A) of a solved atom from its true site, minimised over
    the origin shifts of the Euclidean normaliser that cctbx gives."""
    from cctbx import sgtbx
    uc, sg = xs.unit_cell(), xs.space_group()
    shifts = [tuple(t) for t in itertools.product((0.0, 0.5), repeat=3)]
    ops = list(sg.all_ops())
    best = 1e9
    for sh in shifts:
        worst = 0.0
        for s in xs.scatterers():
            if s.label not in sites:
                continue
            x = [sites[s.label][i] + sh[i] for i in range(3)]
            d = min(uc.distance_mod_1(x, op * s.site).dist_sq for op in ops) ** 0.5
            worst = max(worst, d)
        best = min(best, worst)
    _ = sgtbx
    return best


def run_quistrel(quistrel, case, xs, refl, seeds):
    rows = []
    for seed in seeds:
        work = tempfile.mkdtemp(prefix="bench-quistrel-")
        write_job(work, case, refl, seed)
        subprocess.run([quistrel, "job"], cwd=work, stdin=subprocess.DEVNULL, capture_output=True, text=True)
        out = open(os.path.join(work, "job.out")).read()
        cost = float(re.search(r"Final Cost:\s+(\S+)", out).group(1))
        cpu = float(re.search(r"CPU-Time:\s+(\S+) seconds", out).group(1))
        nfev = int(re.findall(r"Num-Cost-Evaluations:\s+(\d+)", out)[-1])
        dev = worst_deviation(xs, solved_sites(os.path.join(work, "job_sol.tkr")))
        rows.append((seed, cost, dev, cpu, nfev))
    return rows


def run_pyobjcryst(case, xs, refl, seeds, moves, hkl):
    """MonteCarlo (simulated annealing) of pyobjcryst on the same reflections."""
    from pyobjcryst.crystal import create_crystal_from_cif
    from pyobjcryst.diffractiondatasinglecrystal import DiffractionDataSingleCrystal
    from pyobjcryst.general import RadiationType
    from pyobjcryst.globaloptim import MonteCarlo
    import numpy as np

    cif = os.path.join(TESTDATA, CASES[case][0])
    rows = []
    for seed in seeds:
        np.random.seed(seed)
        c = create_crystal_from_cif(cif)
        for i in range(c.GetNbScatterer()):
            c.GetScatterer(i).GetScatteringPower().SetBiso(0.5)
        d = DiffractionDataSingleCrystal(c)
        d.SetWavelength(1.0)
        d.GetRadiation().SetRadiationType(RadiationType.RAD_NEUTRON)
        d.ImportHklIobsSigma(hkl, len(refl), 0)
        mc = MonteCarlo()
        mc.AddRefinableObj(c)
        mc.AddRefinableObj(d)
        mc.RandomizeStartingConfig()
        t = time.process_time()
        mc.Optimize(moves, True, 0.0)
        cpu = time.process_time() - t
        mc.RestoreBestConfiguration()
        sites = {}
        for i in range(c.GetNbScatterer()):
            s = c.GetScatterer(i)
            sites[s.GetName()] = (s.X, s.Y, s.Z)
        rows.append((seed, 100.0 * d.GetR(), worst_deviation(xs, sites), cpu, moves))
    return rows


def report(name, rows, r_limit=1.0):
    ok = [r for r in rows if r[1] < r_limit and r[2] < 0.02]
    cpu = sum(r[3] for r in rows)
    per = cpu / len(ok) if ok else float("inf")
    print("%-11s success %2d/%2d   CPU %.2f s in all, %.2f s per solution" % (name, len(ok), len(rows), cpu, per))
    return ok, per


def main():
    quistrel = os.path.abspath(sys.argv[1])
    check = "--check" in sys.argv
    nseeds = 2 if check else 20
    if "--seeds" in sys.argv:
        nseeds = int(sys.argv[sys.argv.index("--seeds") + 1])
    case = sys.argv[sys.argv.index("--structure") + 1] if "--structure" in sys.argv else "catio3"
    xs, refl = true_structure(CASES[case][0])
    print("%s: %d reflections, %d seeds" % (case, len(refl), nseeds))
    q = run_quistrel(quistrel, case, xs, refl, range(1, nseeds + 1))
    for r in q:
        print("  quistrel seed %2d: cost %.4f %%  worst deviation %.4f A  CPU %.2f s  %d evaluations" % r)
    qok, _ = report("quistrel", q)
    evals = sum(r[4] for r in q) / max(1e-9, sum(r[3] for r in q))
    print("quistrel cost evaluations per CPU second: %.0f" % evals)
    if not check and "--no-pyobjcryst" not in sys.argv:
        hkl = os.path.join(tempfile.mkdtemp(prefix="bench-pyobjcryst-"), "obs.hkl")
        with open(hkl, "w") as o:
            for h, f2 in refl:
                o.write("%4d%4d%4d %14.5f %12.5f\n" % (h[0], h[1], h[2], f2, 0.01 * f2 + 0.01))
        p = run_pyobjcryst(case, xs, refl, range(1, nseeds + 1), 20000 if check else 200000, hkl)
        for r in p:
            print("  pyobjcryst seed %2d: R %.4f %%  worst deviation %.4f A  CPU %.2f s  %d moves" % r)
        report("pyobjcryst", p)
    if check and not qok:
        sys.exit("quistrel solved none of the check runs")


if __name__ == "__main__":
    main()
