"""Setting change of a structure against cctbx: the atoms made by
Change_Setting_SG, expanded by the new group (cctbx), give the same
positions as the old structure changed to the new basis with
change_of_basis_op and expanded to P 1; their multiplicities equal cctbx's
site symmetries in the new group."""
import random

import telk_reference as ref

cctbx = ref.require("cctbx")
from cctbx import crystal, sgtbx, xray  # noqa: E402
from cctbx.array_family import flex  # noqa: E402

CASES = [
    # old cell, old group, change of basis (new axes), new group (None: the old one in the new basis)
    ((7.1, 8.3, 9.7, 90, 104.5, 90), "P 1 21/c 1", "a,b,a+c", None),
    ((7.1, 8.3, 9.7, 90, 104.5, 90), "P 1 21/c 1", "c,a,b", None),
    ((9.3, 7.2, 8.8, 90, 90, 90), "P n m a", "b,c,a", None),
    ((7.9, 7.9, 9.4, 90, 90, 90), "I 41/a m d :2", "b,a,-c", None),
    ((6.1, 6.1, 7.4, 90, 90, 120), "P 6/m m m", "a,b,c", "P 6 2 2"),
    ((5.2, 5.2, 13.0, 90, 90, 120), "R -3 m :H", "a,b,c", "R 3 m :H"),
    ((10.1, 10.1, 10.1, 90, 90, 90), "F m -3 m", "a,b,c", "F -4 3 m"),
    ((8.0, 8.0, 8.0, 90, 90, 90), "P m -3 m", "a,b,c", "P 4/m m m"),
]

SPECIAL = [(0.0, 0.0, 0.0), (0.5, 0.5, 0.5), (0.25, 0.25, 0.25), (0.1, 0.1, 0.1), (0.0, 0.5, 0.3)]


def wrap(v):
    return tuple(round(c - __import__("math").floor(c + 1e-7), 4) % 1.0 for c in v)


def close(a, b):
    return all(min(abs(x - y), 1 - abs(x - y)) < 2e-4 for x, y in zip(a, b))


rng = random.Random(5)
for cell, sym, cb, newsym in CASES:
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=sym)
    sites = [(f"Q{i + 1}", rng.random(), rng.random(), rng.random()) for i in range(3)]
    sites += [(f"S{i + 1}", *p) for i, p in enumerate(SPECIAL)]
    sps = cs.special_position_settings(min_distance_sym_equiv=0.01)
    xs = xray.structure(special_position_settings=sps, scatterers=flex.xray_scatterer(
        [xray.scatterer(label=l, scattering_type="C", site=p) for l, *p in sites]))
    cbop = sgtbx.change_of_basis_op(cb)
    xs_new = xs.change_basis(cbop)
    new_group = xs_new.space_group() if newsym is None else sgtbx.space_group_info(newsym).group()
    new_cs = crystal.symmetry(unit_cell=xs_new.unit_cell(), space_group=new_group)
    rows = cbop.c_inv().r().as_double()  # columns of c_inv are the new axes
    M = [[rows[0], rows[3], rows[6]], [rows[1], rows[4], rows[7]], [rows[2], rows[5], rows[8]]]
    lines = ["setting", " ".join(map(str, cell)), sgtbx.space_group_info(sym).type().hall_symbol(), str(len(sites))]
    lines += [f"{sc.label} {sc.site[0]:.6f} {sc.site[1]:.6f} {sc.site[2]:.6f}" for sc in xs.scatterers()]
    lines.append(" ".join(f"{v:g}" for r in M for v in r))
    lines.append("0 0 0 RW")
    lines.append(";".join(op.as_xyz() for op in new_group.all_ops()))
    out = ref.run_driver([], stdin="\n".join(lines) + "\n")
    atoms = []
    for ln in out.split("\n"):
        if ln.strip():
            w = ln.split()
            atoms.append((w[0], tuple(map(float, w[1:4])), int(w[4])))
    # expected: the old structure in the new basis, expanded to P 1, per root label
    p1 = xs_new.expand_to_p1()
    expected = {}
    for sc in p1.scatterers():
        expected.setdefault(sc.label.split("_")[0], []).append(wrap(sc.site))
    got = {}
    for lab, x, mult in atoms:
        root = lab.rstrip("abcdefghijklmnopqrstuvwxyz") if lab[-1].islower() else lab
        ss = new_cs.special_position_settings(min_distance_sym_equiv=0.01).site_symmetry(x)
        ref.check(ss.multiplicity() == mult, f"{sym}->{cb} {newsym}: {lab} multiplicity {mult} vs {ss.multiplicity()}")
        orbit = [wrap(op * x) for op in new_group.all_ops()]
        for p in orbit:
            if not any(close(p, q) for q in got.setdefault(root, [])):
                got[root].append(p)
    for root, exp in expected.items():
        g = got.get(root, [])
        ok = len(g) == len(exp) and all(any(close(p, q) for q in g) for p in exp)
        ref.check(ok, f"{sym}->{cb} {newsym}: {root} positions {len(g)} vs {len(exp)}")
ref.finish()
