"""Site constraints against cctbx: every Wyckoff position of the 530
settings and every image of its orbit.  Positions: as many free coordinates
as site_constraints().n_independent_params(), and random shifts through the
codes and multipliers stay on the site (special_op * d = d).  Whole tensors
varied with the site constraints and closed up: as many parameters as
adp_constraints().n_independent_params(), and random parameters give a
tensor with R B R^T = B for every operator of the site."""
import random

import telk_reference as ref

np = ref.require("numpy")
sgtbx = ref.require("cctbx.sgtbx")

random.seed(7)
generic = (0.1234, 0.2345, 0.3456)


def reduce(x):
    return tuple(round(v - np.floor(v), 6) % 1.0 for v in x)


cases = []
for sym in sgtbx.space_group_symbol_iterator():
    info = sgtbx.space_group_info(group=sgtbx.space_group(sym.hall()))
    sg = info.group()
    ops = ";".join(op.as_xyz() for op in sg)
    uc = info.any_compatible_unit_cell(volume=1000)
    wt = info.wyckoff_table()
    for i in range(wt.size()):
        pos = wt.position(i)
        x0 = pos.special_op() * generic
        images = []
        for op in sg:
            xi = reduce(op * x0)
            if all(max(abs(((a - b) + 0.5) % 1.0 - 0.5) for a, b in zip(xi, y)) > 1e-4 for y in images):
                images.append(xi)
        for xi in images:
            cases.append((sym.hall(), ops, pos.letter(), xi, uc, sg))

lines = []
for hall, ops, letter, x, uc, sg in cases:
    xs = " ".join(repr(float(v)) for v in x)
    lines.append(f"site {ops} | {xs}")
    lines.append(f"bani {ops} | {xs}")
out = ref.run_driver(stdin="\n".join(lines) + "\n").splitlines()

sites = tensors = 0
for k, (hall, ops, letter, x, uc, sg) in enumerate(cases):
    tag = f"{hall} {letter} at {x}"
    ss = sgtbx.site_symmetry(uc, sg, x, min_distance_sym_equiv=0.01)
    site_line, bani_line = out[2 * k], out[2 * k + 1]
    if not ref.check(not site_line.startswith("ERROR"), f"{tag}: {site_line}"):
        continue
    v = site_line.split()
    codes = [int(c) for c in v[:3]]
    mult = [float(m) for m in v[3:]]
    n_free = len({c for c in codes if c > 0})
    want = ss.site_constraints().n_independent_params()
    ref.check(n_free == want, f"{tag}: {n_free} free coordinates, cctbx {want}")
    r = np.array(ss.special_op().r().as_double()).reshape(3, 3)
    shifts = {c: random.uniform(-0.1, 0.1) for c in codes if c > 0}
    d = np.array([shifts.get(c, 0.0) * m if c > 0 else 0.0 for c, m in zip(codes, mult)])
    ref.check(np.max(np.abs(r @ d - d)) < 1e-6, f"{tag}: shift {d} leaves the site")
    sites += 1

    b = bani_line.split()
    count = int(b[0])
    tcodes = [int(c) for c in b[1:7]]
    tmult = [float(m) for m in b[7:13]]
    want = ss.adp_constraints().n_independent_params()
    used = sorted({c for c in tcodes if c > 0})
    ref.check(count == want and used == list(range(1, count + 1)),
              f"{tag}: tensor parameters {count} codes {tcodes}, cctbx {want}")
    p = {c: random.uniform(0.5, 1.5) for c in used}
    t = [p[c] * m if c > 0 else 0.0 for c, m in zip(tcodes, tmult)]
    B = np.array([[t[0], t[3], t[4]], [t[3], t[1], t[5]], [t[4], t[5], t[2]]])
    worst = 0.0
    for op in ss.matrices():
        R = np.array(op.r().as_double()).reshape(3, 3)
        worst = max(worst, np.max(np.abs(R @ B @ R.T - B)))
    ref.check(worst < 1e-5, f"{tag}: tensor {t} breaks the site symmetry by {worst}")
    tensors += 1

print(f"positions compared: {sites}, tensors compared: {tensors}")
ref.finish()
