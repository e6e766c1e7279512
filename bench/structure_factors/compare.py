#!/usr/bin/python3
"""Calc_Structure_Factors and a one-atom Update_Structure_Factors beside
gemmi's direct loop in C++ (gemmi_anchor, the anchor), cctbx's direct
summation and gemmi's per-reflection loop from Python, in one run.

    /usr/bin/python3 bench/structure_factors/compare.py BUILD_DIR [N] [--check]

Structures from the pyobjcryst test data: lidocainementhol (d_min 0.6 A),
CaTiO3 and rutile (d_min 0.3 A), each in the setting of its CIF (the group
is the CIF's own Hermann-Mauguin symbol); X-rays, neutral-atom form factors
of the 1992 tables on every side (the CIF's ionic types are reduced to their
element).  Before any time is printed, |F| of every reflection from the
project and from gemmi's C++ loop are checked against cctbx: the run fails
when max ||F| - |F_cctbx|| / max|F_cctbx| exceeds 1e-5.  --check stops after
the check (no timing).

Times: best of ROUNDS rounds that run the sides in turn (the project's
program and gemmi_anchor each take the best of 5 calls within a round).
Figures in ns per reflection x atom x operator of the full group (the update:
per reflection x operator of its one atom), for the scalar route and the
vector route on one and N threads (default 4).  Ratios are anchor time over
project time (above 1: the project is faster)."""
import os
import subprocess
import sys
import time

import gemmi
import iotbx.cif
from cctbx import adptbx, miller

DATA = "/usr/lib/python3/dist-packages/pyobjcryst/tests/testdata"
CASES = [("lidocainementhol", 0.6), ("CaTiO3", 0.3), ("TiO2_rutile", 0.3)]
ROUNDS = 3
TOLERANCE = 1e-5


def best(f, repeat=3):
    t = float("inf")
    for _ in range(repeat):
        t0 = time.perf_counter()
        f()
        t = min(t, time.perf_counter() - t0)
    return t


def element(scattering_type):
    """'Ti4+' -> 'Ti', 'O2-' -> 'O': neutral form factors on every side."""
    return "".join(ch for ch in scattering_type if ch.isalpha())


def cif_group(path):
    """The Hermann-Mauguin symbol the CIF gives (its own setting)."""
    block = list(iotbx.cif.reader(file_path=path).model().values())[0]
    for key in ("_space_group_name_H-M_alt", "_symmetry_space_group_name_H-M"):
        v = block.get(key)
        if v and v not in ("?", "."):
            return v.strip().strip("'\"")
    return None


def load(name, d_min):
    path = f"{DATA}/{name}.cif"
    xs = list(iotbx.cif.reader(file_path=path).build_crystal_structures().values())[0]
    for sc in xs.scatterers():
        sc.scattering_type = element(sc.scattering_type)
    xs.scattering_type_registry(table="it1992")
    ms = miller.build_set(xs.crystal_symmetry(), anomalous_flag=False, d_min=d_min)
    group = cif_group(path) or xs.space_group_info().type().lookup_symbol()
    uc = xs.unit_cell()

    ours = [f"group {group}", "mode XRA"]
    anchor = ["cell " + " ".join(repr(v) for v in uc.parameters())]
    anchor += [f"op {op.as_xyz()}" for op in xs.space_group()]
    for sc in xs.scatterers():
        st = sc.scattering_type
        x = sc.site
        if sc.flags.use_u_aniso():
            beta = " ".join(repr(v) for v in adptbx.u_star_as_beta(sc.u_star))
            ours.append(f"atom {sc.label} {st} {x[0]!r} {x[1]!r} {x[2]!r} {sc.weight()!r} 0 {beta}")
            ucif = " ".join(repr(v) for v in adptbx.u_star_as_u_cif(uc, sc.u_star))
            anchor.append(f"site {st} {x[0]!r} {x[1]!r} {x[2]!r} {sc.weight()!r} 0 {ucif}")
        else:
            ours.append(f"atom {sc.label} {st} {x[0]!r} {x[1]!r} {x[2]!r} {sc.weight()!r} {adptbx.u_as_b(sc.u_iso)!r}")
            anchor.append(f"site {st} {x[0]!r} {x[1]!r} {x[2]!r} {sc.weight()!r} {sc.u_iso!r} 0 0 0 0 0 0")
    for h, d in zip(ms.indices(), ms.d_spacings().data()):
        ours.append(f"ref {h[0]} {h[1]} {h[2]} {1.0 / (2.0 * d)!r}")
        anchor.append(f"hkl {h[0]} {h[1]} {h[2]}")
    ours.append("end")
    return dict(name=name, path=path, xs=xs, ms=ms, group=group, ours="\n".join(ours),
                anchor="\n".join(anchor) + "\n")


def run_ours(bench, threads, cases):
    out = subprocess.run([bench, str(threads)], input="\n".join(c["ours"] for c in cases) + "\n",
                         capture_output=True, text=True, check=True).stdout.split("\n")
    res, cur = [], None
    for line in out:
        if line.startswith("ERROR"):
            sys.exit(f"structure_factors: the project refused a structure: {line}")
        if line.startswith("F "):
            a, b = map(float, line.split()[1:3])
            cur["F"].append(abs(complex(a, b)))
        elif line.strip():
            f = line.split()
            cur = dict(natoms=int(f[0]), nref=int(f[1]), nops=int(f[2]), times=[float(v) for v in f[3:9]],
                       same=f[9], dev=float(f[10]), F=[])
            res.append(cur)
    return res


def run_anchor(anchor, case, repeats=5):
    out = subprocess.run([anchor, str(repeats)], input=case["anchor"], capture_output=True, text=True,
                         check=True).stdout.split("\n")
    ns = float(out[0].split()[1])
    f = [abs(complex(*map(float, l.split()[1:3]))) for l in out[1:] if l.startswith("F ")]
    return ns, f


def deviation(f, ref):
    fmax = max(ref)
    return max(abs(a - b) for a, b in zip(f, ref)) / fmax if len(f) == len(ref) else float("inf")


def main(build, threads, check_only):
    bench = os.path.join(build, "bench/structure_factors/bench_structure_factors")
    anchor = os.path.join(build, "bench/structure_factors/gemmi_anchor")
    cases = [load(n, d) for n, d in CASES]

    # Same factors on every side, or no figures at all.
    ours = run_ours(bench, threads, cases)
    failed = False
    print(f"{'structure':18s} {'group':12s} {'refl':>6s}  max||F|-|F_cctbx||/max|F_cctbx|: project, gemmi C++")
    for c, o in zip(cases, ours):
        ref = list(abs(c["ms"].structure_factors_from_scatterers(c["xs"], algorithm="direct").f_calc()).data())
        _, fg = run_anchor(anchor, c, 1)
        d_ours, d_gemmi = deviation(o["F"], ref), deviation(fg, ref)
        bad = not (d_ours <= TOLERANCE and d_gemmi <= TOLERANCE)
        failed |= bad
        print(f"{c['name']:18s} {c['group']:12s} {len(ref):6d}  {d_ours:.1e}  {d_gemmi:.1e}"
              + ("   DIFFER" if bad else ""))
    if failed:
        sys.exit(f"structure_factors: the sides compute different factors (tolerance {TOLERANCE:g}); no timing")
    if check_only:
        return

    inf = float("inf")
    t_ours = [[inf] * 6 for _ in cases]
    t_anchor = [inf] * len(cases)
    t_cctbx = [inf] * len(cases)
    load0 = os.getloadavg()
    for _ in range(ROUNDS):
        for i, o in enumerate(run_ours(bench, threads, cases)):
            t_ours[i] = [min(a, b) for a, b in zip(t_ours[i], o["times"])]
        for i, c in enumerate(cases):
            t_anchor[i] = min(t_anchor[i], run_anchor(anchor, c)[0] * 1e-9)
            t_cctbx[i] = min(t_cctbx[i], best(
                lambda: c["ms"].structure_factors_from_scatterers(c["xs"], algorithm="direct").f_calc(), 1))
    # gemmi from Python, once per reflection (its per-call cost included), for reference.
    t_gpy = []
    for c in cases:
        small = gemmi.read_small_structure(c["path"])
        small.change_occupancies_to_crystallographic()
        calc = gemmi.StructureFactorCalculatorX(small.cell)
        hkls = [list(h) for h in c["ms"].indices()]
        t_gpy.append(best(lambda: [calc.calculate_sf_from_small_structure(small, h) for h in hkls], 1))
    load1 = os.getloadavg()

    print(f"\nload average {load0[0]:.1f} before, {load1[0]:.1f} after ({os.cpu_count()} cores); best of {ROUNDS}"
          f" alternating rounds")
    print(f"ns per reflection x atom x operator of the full group (update: per reflection x operator);"
          f" scalar route, vector route on 1 and {threads} threads; anchor gemmi C++ (one thread)")
    print(f"{'structure':18s} {'atoms':>5s} {'refl':>6s} {'ops':>4s} {'scalar':>7s} {'calc1':>7s} {'calcN':>7s}"
          f" {'upd-sc':>7s} {'upd1':>7s} {'updN':>7s} {'gemmi':>7s} {'cctbx':>7s} {'g-py':>7s}"
          f" {'g/calc1':>7s} {'g/calcN':>7s} {'c/calc1':>7s} {'gpy/c1':>7s}  1=N   dev/max|F|")
    for c, o, t, tg, tc, tp in zip(cases, ours, t_ours, t_anchor, t_cctbx, t_gpy):
        na, nr, nops = o["natoms"], o["nref"], o["nops"]
        per_calc, per_upd = nr * na * nops, nr * nops
        sc, su, c1, u1, cn, un = t
        sc, c1, cn = (v / per_calc for v in (sc, c1, cn))
        su, u1, un = (v / per_upd for v in (su, u1, un))
        g, cc, gp = (v * 1e9 / per_calc for v in (tg, tc, tp))
        print(f"{c['name']:18s} {na:5d} {nr:6d} {nops:4d} {sc:7.2f} {c1:7.2f} {cn:7.2f} {su:7.2f} {u1:7.2f} {un:7.2f}"
              f" {g:7.1f} {cc:7.1f} {gp:7.1f} {g / c1:7.1f} {g / cn:7.1f} {cc / c1:7.1f} {gp / c1:7.1f}"
              f"  {o['same']:6s} {o['dev']:.1e}")


if __name__ == "__main__":
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if not args:
        sys.exit(__doc__)
    main(args[0], int(args[1]) if len(args) > 1 else 4, "--check" in sys.argv)
