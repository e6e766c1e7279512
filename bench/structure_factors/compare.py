#!/usr/bin/python3
"""Calc_Structure_Factors and a one-atom Update_Structure_Factors beside
cctbx's direct summation and gemmi's per-reflection loop, in one run.

    /usr/bin/python3 bench/structure_factors/compare.py build/bench/structure_factors/bench_structure_factors [N]

Structures from the pyobjcryst test data: lidocainementhol (d_min 0.6 A),
CaTiO3 and rutile (d_min 0.3 A); X-rays, it1992 table.  Figures in ns per
reflection x atom x operator of the full group (the update: per reflection x
operator of its one atom), for the scalar route and the vector route on one
and N threads (default 4)."""
import subprocess
import sys
import time

import gemmi
from cctbx import adptbx, miller
import iotbx.cif

DATA = "/usr/lib/python3/dist-packages/pyobjcryst/tests/testdata"
CASES = [("lidocainementhol", 0.6), ("CaTiO3", 0.3), ("TiO2_rutile", 0.3)]


def best(f, repeat=3):
    t = float("inf")
    for _ in range(repeat):
        t0 = time.perf_counter()
        f()
        t = min(t, time.perf_counter() - t0)
    return t


def main(bench, threads):
    blocks, rows = [], []
    for name, d_min in CASES:
        path = f"{DATA}/{name}.cif"
        xs = list(iotbx.cif.reader(file_path=path).build_crystal_structures().values())[0]
        xs.scattering_type_registry(table="it1992")
        ms = miller.build_set(xs.crystal_symmetry(), anomalous_flag=False, d_min=d_min)
        hall = xs.space_group().type().hall_symbol()
        # A Hall symbol with a change of basis is not read: the standard setting of the number times the same.
        group = hall if "(" not in hall else str(xs.space_group().type().number())
        lines = [f"group {group}", "mode XRA"]
        for sc in xs.scatterers():
            st = "".join(ch for ch in sc.scattering_type if ch.isalpha())
            if sc.flags.use_u_aniso():
                beta = " ".join(repr(v) for v in adptbx.u_star_as_beta(sc.u_star))
                lines.append(f"atom {sc.label} {st} {sc.site[0]!r} {sc.site[1]!r} {sc.site[2]!r} {sc.weight()!r} 0 {beta}")
            else:
                b = adptbx.u_as_b(sc.u_iso)
                lines.append(f"atom {sc.label} {st} {sc.site[0]!r} {sc.site[1]!r} {sc.site[2]!r} {sc.weight()!r} {b!r}")
        for h, d in zip(ms.indices(), ms.d_spacings().data()):
            lines.append(f"ref {h[0]} {h[1]} {h[2]} {1.0 / (2.0 * d)!r}")
        lines.append("end")
        blocks.append("\n".join(lines))
        t_cctbx = best(lambda: ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc())
        small = gemmi.read_small_structure(path)
        calc = gemmi.StructureFactorCalculatorX(small.cell)
        hkls = [list(h) for h in ms.indices()]
        t_gemmi = best(lambda: [calc.calculate_sf_from_small_structure(small, h) for h in hkls], 1)
        rows.append((name, xs.scatterers().size(), ms.size(), t_cctbx, t_gemmi))
    out = subprocess.run([bench, str(threads)], input="\n".join(blocks) + "\n", capture_output=True, text=True,
                         check=True).stdout.split("\n")
    print(f"ns per reflection x atom x operator of the full group (update: per reflection x operator);"
          f" scalar route, vector route on 1 and {threads} threads")
    print(f"{'structure':18s} {'atoms':>5s} {'refl':>6s} {'ops':>4s} {'scalar':>7s} {'calc1':>7s} {'calcN':>7s}"
          f" {'upd-sc':>7s} {'upd1':>7s} {'updN':>7s} {'cctbx':>7s} {'gemmi':>7s}"
          f" {'g/calc1':>7s} {'g/calcN':>7s} {'g/upd1':>7s} {'c/calc1':>7s}  1=N   dev/max|F|")
    for (name, na, nr, tc, tg), line in zip(rows, out):
        n_at, n_ref, nops, sc, su, c1, u1, cn, un, same, dev = line.split()
        nops = int(nops)
        unit = nr * na * nops
        per_calc = int(n_ref) * int(n_at) * nops
        per_upd = int(n_ref) * nops
        sc, c1, cn = (float(v) / per_calc for v in (sc, c1, cn))
        su, u1, un = (float(v) / per_upd for v in (su, u1, un))
        c, g = tc * 1e9 / unit, tg * 1e9 / unit
        print(f"{name:18s} {na:5d} {nr:6d} {nops:4d} {sc:7.2f} {c1:7.2f} {cn:7.2f} {su:7.2f} {u1:7.2f} {un:7.2f}"
              f" {c:7.1f} {g:7.1f} {g / c1:7.1f} {g / cn:7.1f} {g / u1:7.1f} {c / c1:7.1f}  {same:6s} {float(dev):.1e}")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 4)
