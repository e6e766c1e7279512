"""Standard deviations of distances against cctbx crystal.calculate_distances
with a diagonal covariance of the fractional coordinates and of the cell
parameters.  Groups whose rotations are diagonal (the images of a diagonal
covariance stay diagonal, as the propagation here assumes), pairs of
different atoms."""
import random
from collections import defaultdict

import telk_reference as ref

cctbx = ref.require("cctbx")
from cctbx import crystal, xray  # noqa: E402
import cctbx.xray  # noqa: E402
from cctbx.array_family import flex  # noqa: E402

CASES = [
    # cell, sigmas of a, b, c, alpha, beta, gamma, symbol, d_max
    ((7.1, 8.3, 9.7, 90, 104.5, 90), (0.002, 0.003, 0.001, 0, 0.02, 0), "P 1 21/c 1", 3.0),
    ((9.3, 7.2, 8.8, 90, 90, 90), (0.001, 0.004, 0.002, 0, 0, 0), "P n m a", 3.0),
    ((6.2, 7.1, 8.0, 81, 95, 103), (0.001, 0.001, 0.002, 0.03, 0.01, 0.02), "P -1", 3.2),
]

rng = random.Random(77)
for cell, csig, sym, dmax in CASES:
    n = 7
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=sym)
    # general positions only: cctbx moves a site within 0.5 A of a special
    # position onto it
    sites = []
    while len(sites) < n:
        x, y, z = rng.random(), rng.random(), rng.random()
        if cs.special_position_settings(min_distance_sym_equiv=1.0).site_symmetry((x, y, z)).is_point_group_1():
            sites.append((f"A{len(sites) + 1}", x, y, z, rng.uniform(1e-4, 2e-3), rng.uniform(1e-4, 2e-3),
                          rng.uniform(1e-4, 2e-3)))
    lines = ["sigmas", " ".join(map(str, cell)) + " " + " ".join(map(str, csig)), sym, str(n)]
    lines += [f"{l} {x:.6f} {y:.6f} {z:.6f} {a:.6f} {b:.6f} {c:.6f}" for l, x, y, z, a, b, c in sites]
    lines.append(str(dmax))
    out = ref.run_driver([], stdin="\n".join(lines) + "\n")
    ours = defaultdict(list)
    for ln in out.split("\n"):
        if ln.strip():
            w = ln.split()
            i, k = int(w[0]) - 1, int(w[1]) - 1
            if i != k:
                ours[(min(i, k), max(i, k), round(float(w[3]), 3))].append(float(w[4]))

    xs = xray.structure(crystal_symmetry=cs, scatterers=flex.xray_scatterer(
        [xray.scatterer(label=l, scattering_type="C", site=(round(x, 6), round(y, 6), round(z, 6))) for l, x, y, z, *_ in sites]))
    xs.scatterers().flags_set_grads(state=False)
    xs.scatterers().flags_set_grad_site(iselection=flex.size_t_range(n))
    pmap = xs.parameter_map()
    npar = 3 * n
    vcv = flex.double(npar * (npar + 1) // 2, 0.0)
    diag = []
    for s in sites:
        diag += [round(s[4], 6) ** 2, round(s[5], 6) ** 2, round(s[6], 6) ** 2]
    pos = 0
    for r in range(npar):
        vcv[pos] = diag[r]
        pos += npar - r
    cvcv = flex.double(21, 0.0)
    pos = 0
    for r in range(6):
        cvcv[pos] = csig[r] ** 2
        pos += 6 - r
    pat = xs.pair_asu_table(distance_cutoff=dmax)
    dists = crystal.calculate_distances(pat, xs.sites_frac(), covariance_matrix=vcv, cell_covariance_matrix=cvcv,
                                        parameter_map=pmap)
    theirs = defaultdict(list)
    for d in dists:
        i, j = d.i_seq, d.j_seq
        if i != j and 0.001 <= d.distance <= dmax:
            theirs[(min(i, j), max(i, j), round(d.distance, 3))].append(d.variance ** 0.5)
    # cctbx lists each pair once from its lower index; ours from both ends
    for key, sds in theirs.items():
        mine = ours.get(key, [])
        ref.check(len(mine) >= 1, f"{sym} pair {key} not found")
        for s in sds:
            ref.check(any(abs(s - m) <= 2e-5 + 2e-3 * s for m in mine), f"{sym} pair {key}: sigma {s:.6f} vs {mine}")
    ref.check(set(ours) == set(theirs), f"{sym}: pairs {sorted(set(ours) ^ set(theirs))}")
ref.finish()
