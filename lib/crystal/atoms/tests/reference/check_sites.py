"""Sites anywhere in the lattice against cctbx: random (setting, Wyckoff
position) pairs over cctbx's 530 settings, each point written in the cell,
shifted by -1 and +1 on every axis and with its zero coordinates written as
1.  Stabiliser order, multiplicity and occupancy (Get_Stabilizer,
Get_Multip_Pos, Get_Occ_Site), the orbit in the cell and the free
components of a displacement tensor equal cctbx's site_symmetry for every
spelling of the point."""
import random

import telk_reference as ref

np = ref.require("numpy")
sgtbx = ref.require("cctbx.sgtbx")

rng = random.Random(20261227)
settings = list(sgtbx.space_group_symbol_iterator())
PAIRS = 1500
cases = []
for _ in range(PAIRS):
    sym = rng.choice(settings)
    info = sgtbx.space_group_info(group=sgtbx.space_group(sym.hall()))
    wt = info.wyckoff_table()
    pos = wt.position(rng.randrange(wt.size()))
    generic = (rng.uniform(0.05, 0.45), rng.uniform(0.05, 0.45), rng.uniform(0.05, 0.45))
    x = [v % 1.0 for v in pos.special_op() * generic]
    x = [0.0 if abs(v) < 1e-9 or abs(v - 1) < 1e-9 else v for v in x]
    ops = ";".join(op.as_xyz() for op in info.group())
    spellings = {"cell": x, "minus one": [v - 1 for v in x], "plus one": [v + 1 for v in x],
                 "zero as one": [1.0 if v == 0.0 else v for v in x]}
    cases.append((sym.hall().strip(), pos.letter(), info, x, ops, spellings))

lines = []
for hall, letter, info, x, ops, spellings in cases:
    for p in spellings.values():
        xs = " ".join(repr(v) for v in p)
        for cmd in ("site", "orbit", "tensor"):
            lines.append(f"{cmd} {ops} | {xs}")
out = ref.run_driver(stdin="\n".join(lines) + "\n").splitlines()
answers = iter(out)
take = answers.__next__

def mod1_close(a, b, tol=1e-4):
    d = np.asarray(a) - np.asarray(b)
    return np.all(np.abs(d - np.round(d)) < tol)


points = 0
for hall, letter, info, x, ops, spellings in cases:
    sg = info.group()
    uc = info.any_compatible_unit_cell(volume=1000)
    ss = sgtbx.site_symmetry(uc, sg, x, min_distance_sym_equiv=0.01)
    order, mult = len(ss.matrices()), ss.multiplicity()
    want_free = ss.adp_constraints().n_independent_params()
    want_orbit = sgtbx.sym_equiv_sites(ss).coordinates()
    for name, p in spellings.items():
        points += 1
        tag = f"{hall} position {letter} at {tuple(round(v, 4) for v in p)} ({name})"
        f = take().split()
        if ref.check(f[0] != "ERROR", f"{tag}: {' '.join(f)}"):
            ref.check(int(f[0]) == order, f"{tag}: stabiliser order {f[0]}, cctbx {order}")
            ref.check(int(f[1]) == mult, f"{tag}: multiplicity {f[1]}, cctbx {mult}")
            ref.check(abs(float(f[2]) - mult / sg.order_z()) < 1e-5, f"{tag}: occupancy {f[2]}")
        head = take().split()
        if ref.check(head[0] != "ERROR", f"{tag}: {' '.join(head)}"):
            pts = [tuple(map(float, take().split())) for _ in range(int(head[0]))]
            ref.check(len(pts) == mult, f"{tag}: orbit of {len(pts)}, cctbx {mult}")
            ref.check(all(any(mod1_close(q, w) for q in pts) for w in want_orbit), f"{tag}: orbit differs")
        t = take().split()
        if ref.check(t[0] != "ERROR", f"{tag}: {' '.join(t)}"):
            ref.check(int(t[0]) == want_free, f"{tag}: {t[0]} free tensor components, cctbx {want_free}")

ref.check(next(answers, None) is None, "driver gave extra lines")
print(f"{PAIRS} (setting, Wyckoff position) pairs, {points} points")
ref.finish()
