"""The density peak search on Fcalc maps of random structures (cctbx
random_structure and fft_map; d_min 0.7, grid d_min/4): the highest distinct
peaks lie one per atom within 0.05 A of its site (minimum image over the
symmetry images) and of a peak of cctbx's own peak_search."""
import os
import shutil
import tempfile

import telk_reference as ref

np = ref.require("numpy")
cctbx = ref.require("cctbx")
from cctbx import maptbx, sgtbx  # noqa: E402
from cctbx.development import random_structure  # noqa: E402

tmp = tempfile.mkdtemp(dir=".")


def images(space_group, site):
    return np.array([op * site for op in space_group.all_ops()])


def min_distance(uc, space_group, site, targets):
    """Smallest distance from any symmetry image of site to the targets."""
    orth = np.array(uc.orthogonalization_matrix()).reshape(3, 3)
    best = []
    imgs = images(space_group, site)
    for t in targets:
        d = imgs - np.array(t)
        d -= np.round(d)
        best.append(np.min(np.linalg.norm(d @ orth.T, axis=1)))
    return np.array(best)


total = 0
for symbol, natoms, seed in [("P 1 21/c 1", 5, 1), ("P -1", 6, 2), ("I 41/a m d", 3, 3)]:
    sgi = sgtbx.space_group_info(symbol)
    xs = random_structure.xray_structure(space_group_info=sgi, elements=["O"] * natoms, min_distance=2.0,
                                         volume_per_atom=40, general_positions_only=True, random_u_iso=False,
                                         u_iso=0.02)
    fc = xs.structure_factors(d_min=0.7).f_calc()
    fft_map = fc.fft_map(resolution_factor=0.25, symmetry_flags=maptbx.use_space_group_symmetry)
    fft_map.apply_sigma_scaling()
    m = fft_map.real_map_unpadded().as_numpy_array()  # [i, j, k]
    na, nb, nc = m.shape
    path = os.path.join(tmp, "rho.bin")
    np.ascontiguousarray(m.transpose(2, 1, 0)).astype(np.float32).tofile(path)
    uc = xs.unit_cell()
    hall = sgi.type().hall_symbol().strip()
    out = ref.run_driver(["peaks", path, na, nb, nc, hall, *uc.parameters(), natoms])
    ours = np.array([l.split() for l in out.splitlines()], float)
    ref.check(len(ours) == natoms, f"{symbol}: {len(ours)} peaks for {natoms} atoms")
    ps = fft_map.peak_search(parameters=maptbx.peak_search_parameters(peak_search_level=1, interpolate=True,
                                                                      min_distance_sym_equiv=0.5,
                                                                      max_clusters=natoms + 20))
    theirs = list(ps.all(max_clusters=natoms + 20).sites())[:natoms]
    sites = [sc.site for sc in xs.scatterers()]
    matched = set()
    for p in ours:
        d_atoms = min_distance(uc, sgi.group(), tuple(p[:3]), sites)
        d_peaks = min_distance(uc, sgi.group(), tuple(p[:3]), theirs)
        k = int(np.argmin(d_atoms))
        matched.add(k)
        ref.check(d_atoms[k] <= 0.05, f"{symbol}: peak {p[:3]} is {d_atoms[k]:.3f} A from its atom")
        ref.check(d_peaks.min() <= 0.05, f"{symbol}: peak {p[:3]} is {d_peaks.min():.3f} A from cctbx's")
    ref.check(len(matched) == natoms, f"{symbol}: peaks on {len(matched)} of {natoms} atoms")
    total += len(ours)
print(f"{total} peaks compared")
shutil.rmtree(tmp, ignore_errors=True)
ref.finish()
