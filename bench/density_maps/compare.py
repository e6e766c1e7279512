#!/usr/bin/python3
"""Density maps in one run: Telkora's Calculate_Mesh on a 128^3 periodic
field (level 2.0, polygon half) beside skimage.measure.marching_cubes on the
same field padded in mode 'wrap', and Search_Density_Peaks (50 peaks) on a
cctbx Fcalc map of a random P 1 21/c 1 structure beside cctbx's
fft_map.peak_search(...).all(max_clusters=50).

    /usr/bin/python3 bench/density_maps/compare.py build/bench/density_maps/bench_density_maps [--check]

Before timing, the answers are compared.  Mesh: Calculate_Mesh puts its
points on the midpoints of the cut cube edges, marching_cubes on the crossing
itself; the set of cut edges (each vertex of marching_cubes taken to its
edge, periodically) must be the same on both sides, edge for edge.  Peaks:
each of the 30 strongest peaks of cctbx must have one of Telkora's 50 within
0.1 A (symmetry equivalents and lattice translations counted).  --check stops
there.  Every side runs on one thread.  Best of several runs, milliseconds;
ratios reference/Telkora.  Goals: mesh at least 2x faster than scikit-image;
peak search at least as fast as cctbx.
"""
import json
import os
import random
import subprocess
import sys
import tempfile
import time

import numpy as np
from cctbx import maptbx, sgtbx
from cctbx.array_family import flex
from cctbx.development import random_structure
from skimage import measure


def best(f, repeat):
    t_best = float("inf")
    for _ in range(repeat):
        t = time.perf_counter()
        f()
        t_best = min(t_best, time.perf_counter() - t)
    return 1e3 * t_best


def wave_field(n):
    waves = np.array([[1, 0, 0], [0, 1, 0], [0, 0, 1], [1, 2, 1], [2, -1, 3], [3, 1, -2]])
    phase = np.array([0.1, 1.3, 2.1, 0.7, 2.9, 4.0])
    k, j, i = np.meshgrid(np.arange(n), np.arange(n), np.arange(n), indexing="ij")
    s = np.zeros((n, n, n))
    for w, p in zip(waves, phase):
        s += np.cos(2 * np.pi / n * (w[0] * i + w[1] * j + w[2] * k) + p)
    return s.astype(np.float32)


def edge_keys_skimage(verts, n):
    """(2i, 2j, 2k) of the grid points, odd along the axis of a cut edge; the
    field is indexed [k, j, i]."""
    keys = set()
    for v in verts[:, ::-1]:
        f = np.floor(v + 1e-6)
        cut = v - f > 1e-6
        keys.add(tuple(int((2 * f[a] + (1 if cut[a] else 0)) % (2 * n)) for a in range(3)))
    return keys


def edge_keys_ours(exe, n):
    out = subprocess.run([exe, "--mesh"], capture_output=True, text=True, check=True).stdout
    pts = np.array([[float(x) for x in line.split()] for line in out.splitlines()])
    return {tuple(int(v) % (2 * n) for v in row) for row in np.rint(pts * 2 * n)}


def check_mesh(exe, field):
    verts = measure.marching_cubes(field, 2.0)[0]
    ours, theirs = edge_keys_ours(exe, 128), edge_keys_skimage(verts, 128)
    print(f"mesh: cut edges Telkora {len(ours)}, scikit-image {len(theirs)}, "
          f"{len(ours ^ theirs)} not on both")
    return ours == theirs and len(ours) > 0


def check_peaks(exe, env, xs, fft_map, params):
    out = subprocess.run([exe, "--peaks"], capture_output=True, text=True, env=env, check=True).stdout
    ours = [tuple(float(x) for x in line.split()[:3]) for line in out.splitlines()]
    theirs = list(fft_map.peak_search(parameters=params).all(max_clusters=50).sites())[:30]
    uc, ops = xs.unit_cell(), xs.space_group().all_ops()

    def dist(a, b):
        best_d = float("inf")
        for op in ops:
            d = np.array(op * a) - np.array(b)
            best_d = min(best_d, uc.length(tuple(d - np.round(d))))
        return best_d
    far = [s for s in theirs if min((dist(s, o) for o in ours), default=float("inf")) > 0.1]
    print(f"peaks: {len(ours)} Telkora; of cctbx's 30 strongest, {len(theirs) - len(far)} have a Telkora peak "
          f"within 0.1 A")
    return not far and len(theirs) == 30


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    check = "--check" in sys.argv
    exe = args[0]
    field = np.pad(wave_field(128), ((0, 1), (0, 1), (0, 1)), mode="wrap")

    random.seed(1)
    flex.set_random_seed(1)
    sgi = sgtbx.space_group_info("P 1 21/c 1")
    xs = random_structure.xray_structure(space_group_info=sgi, elements=["O"] * 40, min_distance=1.5,
                                         volume_per_atom=18, general_positions_only=True, random_u_iso=False,
                                         u_iso=0.02)
    fft_map = xs.structure_factors(d_min=0.7).f_calc().fft_map(resolution_factor=0.25,
                                                               symmetry_flags=maptbx.use_space_group_symmetry)
    fft_map.apply_sigma_scaling()
    params = maptbx.peak_search_parameters(peak_search_level=1, interpolate=True, min_distance_sym_equiv=0.5,
                                           max_clusters=50)
    m = fft_map.real_map_unpadded().as_numpy_array()
    tmp = tempfile.mkdtemp()
    base = os.path.join(tmp, "map")
    np.ascontiguousarray(m.transpose(2, 1, 0)).astype(np.float32).tofile(base + ".bin")
    with open(base + ".txt", "w") as f:
        f.write("%d %d %d\n%s\n%s\n" % (*m.shape, sgi.type().hall_symbol().strip(),
                                        " ".join(map(str, xs.unit_cell().parameters()))))
    env = dict(os.environ, TELK_BENCH_PEAK_MAP=base, OMP_NUM_THREADS="1")
    mesh_ok = check_mesh(exe, field)
    peaks_ok = check_peaks(exe, env, xs, fft_map, params)
    if not (mesh_ok and peaks_ok):
        sys.exit("density maps: the answers differ; no timing")
    if check:
        return
    t_sk = best(lambda: measure.marching_cubes(field, 2.0), 5)
    t_cc = best(lambda: fft_map.peak_search(parameters=params).all(max_clusters=50), 5)
    out = subprocess.run([exe, "--benchmark_format=json", "--benchmark_repetitions=5",
                          "--benchmark_report_aggregates_only=true"], capture_output=True, text=True, env=env,
                         check=True).stdout
    ours = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "min" or b["name"].endswith("_min"):
            ours[b["run_name"]] = b["real_time"]
        elif b.get("aggregate_name") == "mean":
            ours.setdefault(b["run_name"], b["real_time"])
    t_mesh, t_peaks = ours["BM_Calculate_Mesh"], ours["BM_Search_Density_Peaks"]
    print(f"map for the peaks: {m.shape} grid, {xs.scatterers().size()} atoms in the asymmetric unit")
    print(f"{'one thread each, ms':28s}{'Telkora':>10s}{'reference':>12s}{'ref/Telkora':>12s}")
    print(f"{'mesh 128^3 (skimage)':28s}{t_mesh:10.2f}{t_sk:12.2f}{t_sk / t_mesh:12.2f}")
    print(f"{'peaks 50 (cctbx)':28s}{t_peaks:10.2f}{t_cc:12.2f}{t_cc / t_peaks:12.2f}")
    print(f"goals: mesh >= 2x: {'met' if t_sk / t_mesh >= 2 else 'NOT met'}; "
          f"peaks >= 1x: {'met' if t_cc / t_peaks >= 1 else 'NOT met'}")


if __name__ == "__main__":
    main()
