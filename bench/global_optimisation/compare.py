"""quistrel beside pyobjcryst's MonteCarlo: structures solved from their own
neutron F squared (cctbx direct sums, sin(theta)/lambda <= 0.6) from random
coordinates, over seeds.  Success: the agreement index below 1 % and every
atom within 0.02 A of its site, up to the equivalent origins of the group
(cctbx symmetry and distances).  Also counted: the runs with every atom
within 0.02 A whatever the index (pyobjcryst ends without a local
refinement, its index near 1 % where its atoms are already within 0.01 A).  Reports the success rate and the CPU time
per solution of each side, and quistrel's cost evaluations per second.

usage: compare.py QUISTREL [--seeds N] [--structure catio3|rutile|brucite|zn2dobdc] [--no-pyobjcryst] [--check]
--check: two seeds of quistrel alone, which must solve the structure; no timing assertion.

The pyobjcryst side runs MonteCarlo with its default options (parallel
tempering, smart schedule) after RandomizeStartingConfig, with the same free
coordinates (those the site symmetry fixes are fixed) and unit sigmas, so
that its chi^2 is unweighted as quistrel's cost is.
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
# Structure source and annealing block of each case.  Every atom starts on
# its true site (so that the site constraints are those of its Wyckoff
# position) and every coordinate it has free is varied from a random start.
CASES = {
    "catio3": (os.path.join(TESTDATA, "CaTiO3.cif"), "TEMPARM 5.0 0.90 60\nALGOR_T 0 6 80 8 0.01\n"),
    "rutile": (os.path.join(TESTDATA, "TiO2_rutile.cif"), "TEMPARM 3.0 0.80 20\nALGOR_T 0 1 40 4 0.01\n"),
    "brucite": ("brucite", "TEMPARM 3.0 0.80 20\nALGOR_T 0 3 40 4 0.01\n"),
    "zn2dobdc": ("/work/shared/data/patterns/1517474.cif", "TEMPARM 5.0 0.90 80\nALGOR_T 0 3 150 15 0.01\n"),
}


def brucite():
    """Mg(OH)2, P -3 m 1, as examples/brucite/brucite.pcr gives it."""
    from cctbx import crystal, xray
    cs = crystal.symmetry(unit_cell=(3.15, 3.15, 4.77, 90, 90, 120), space_group_symbol="P -3 m 1")
    sc = [xray.scatterer(label=l, site=x, scattering_type=t) for l, x, t in
          (("Mg", (0, 0, 0), "Mg"), ("O", (1 / 3, 2 / 3, 0.22), "O"), ("H", (1 / 3, 2 / 3, 0.43), "H"))]
    from cctbx.array_family import flex
    return xray.structure(crystal_symmetry=cs, scatterers=flex.xray_scatterer(sc))


def true_structure(case):
    src = CASES[case][0]
    return own_intensities(brucite() if src == "brucite" else src, 0.6, 0.5)


def write_job(work, case, xs, refl, seed):
    import re as _re
    block = os.environ.get("QUISTREL_BLOCK", CASES[case][1]).replace("|", "\n")
    with open(os.path.join(work, "obs.hkl"), "w") as o:
        for h, f2 in refl:
            o.write("%4d%4d%4d %14.5f %12.5f\n" % (h[0], h[1], h[2], f2, 0.01 * f2 + 0.01))
    uc = xs.unit_cell().parameters()
    gen = xs.space_group().order_z()
    sym = xs.space_group_info().type().lookup_symbol()
    lines = ["TITLE %s seed %d" % (case, seed), "Cell %.5f %.5f %.5f %.4f %.4f %.4f" % uc, "Spgr " + sym]
    sites = xs.site_symmetry_table()
    for i, s in enumerate(xs.scatterers()):
        el = _re.match(r"[A-Za-z]+", s.scattering_type).group(0)
        lines.append("Atom %s %s %.6f %.6f %.6f 0.5 %.6f" % (s.label, el, *s.site, sites.get(i).multiplicity() / gen))
    for s in xs.scatterers():
        lines.append("vary xyz %s 0 1 0.05 1" % s.label)
    lines += ["OPTIMIZE F2obs-F2cal 1.0", "HKL-OBS obs.hkl", "SIM_ANN", "COSTNAM own F2", block.rstrip(),
              "SEEDVAL %d" % seed]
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
        write_job(work, case, xs, refl, seed)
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

    cif = CASES[case][0]
    rows = []
    for seed in seeds:
        np.random.seed(seed)
        c = create_crystal_from_cif(cif)
        for i in range(c.GetNbScatterer()):
            c.GetScatterer(i).GetScatteringPower().SetBiso(0.5)
        # As on quistrel's side, each atom keeps its Wyckoff position: the
        # coordinates its site symmetry fixes are not varied.
        labels = {sc.label: j for j, sc in enumerate(xs.scatterers())}
        for i in range(c.GetNbScatterer()):
            s = c.GetScatterer(i)
            op = xs.site_symmetry_table().get(labels[s.GetName()]).special_op()
            rot = op.r().as_double()
            for k, name in enumerate("xyz"):
                if abs(rot[4 * k]) < 1e-6:
                    s.GetPar(name).SetIsFixed(True)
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
    placed = [r for r in rows if r[2] < 0.02]
    cpu = sum(r[3] for r in rows)
    per = cpu / len(ok) if ok else float("inf")
    print("%-11s success %2d/%2d   CPU %.2f s in all, %.2f s per solution" % (name, len(ok), len(rows), cpu, per))
    print("%-11s atoms placed %2d/%2d, %.2f s per placement" % (name, len(placed), len(rows), cpu / len(placed) if placed else float("inf")))
    return ok, per


def main():
    quistrel = os.path.abspath(sys.argv[1])
    check = "--check" in sys.argv
    nseeds = 2 if check else 20
    if "--seeds" in sys.argv:
        nseeds = int(sys.argv[sys.argv.index("--seeds") + 1])
    case = sys.argv[sys.argv.index("--structure") + 1] if "--structure" in sys.argv else "catio3"
    xs, refl = true_structure(case)
    print("%s: %d reflections, %d seeds" % (case, len(refl), nseeds))
    q = run_quistrel(quistrel, case, xs, refl, range(1, nseeds + 1))
    for r in q:
        print("  quistrel seed %2d: cost %.4f %%  worst deviation %.4f A  CPU %.2f s  %d evaluations" % r)
    qok, _ = report("quistrel", q)
    evals = sum(r[4] for r in q) / max(1e-9, sum(r[3] for r in q))
    print("quistrel cost evaluations per CPU second: %.0f" % evals)
    if not check and "--no-pyobjcryst" not in sys.argv:
        hkl = os.path.join(tempfile.mkdtemp(prefix="bench-pyobjcryst-"), "obs.hkl")
        # Unit sigmas: pyobjcryst's chi^2 is then unweighted, as quistrel's
        # cost Sum|F2obs - F2cal| / Sum F2obs is.
        with open(hkl, "w") as o:
            for h, f2 in refl:
                o.write("%4d%4d%4d %14.5f %12.5f\n" % (h[0], h[1], h[2], f2, 1.0))
        p = run_pyobjcryst(case, xs, refl, range(1, nseeds + 1), 20000 if check else 200000, hkl)
        for r in p:
            print("  pyobjcryst seed %2d: R %.4f %%  worst deviation %.4f A  CPU %.2f s  %d moves" % r)
        report("pyobjcryst", p)
    if check and not qok:
        sys.exit("quistrel solved none of the check runs")


if __name__ == "__main__":
    main()
