"""Contour lines and filled bands against contourpy on the same grid: a
smooth function of the driver, and a 129 x 129 section of the electron
density cctbx computes (fft_map) from 1517474.cif (when cctbx is there).

Every end of our segments that lies on a cell edge (the tracer also bends
lines at the cell centres) matches a contourpy line point of its level within
1e-4 of a cell, and every contourpy point one of ours; the area of each band
agrees within 0.5% (bands smaller than 1% of the map within 5e-5 of it).
"""
import os
import tempfile

import telk_reference as ref

np = ref.require("numpy")
contourpy = ref.require("contourpy")
spatial = ref.require("scipy.spatial")

def compare(out, what):
    with open(os.path.join(out, "grid.txt")) as f:
        head = f.readline().split()
        nx, ny = int(head[0]), int(head[1])
        x1, y1, x2, y2 = (float(v) for v in head[2:])
        z = np.array([float(v) for v in f.read().split()], dtype=np.float64).reshape(ny, nx)
    levels = [float(v) for v in open(os.path.join(out, "levels.txt")).read().split()]
    seg = np.loadtxt(os.path.join(out, "segments.txt"), ndmin=2)
    bands = np.loadtxt(os.path.join(out, "bands.txt"), ndmin=2)
    xs, ys = np.linspace(x1, x2, nx), np.linspace(y1, y2, ny)
    dx, dy = (x2 - x1) / (nx - 1), (y2 - y1) / (ny - 1)
    gen = contourpy.contour_generator(xs, ys, z, name="serial", line_type=contourpy.LineType.Separate,
                                      fill_type=contourpy.FillType.OuterOffset)
    worst = 0.0
    for k, level in enumerate(levels):
        theirs = [p for line in gen.lines(level) for p in line]
        ours = seg[seg[:, 0] == k][:, 1:].reshape(-1, 2)
        if not ref.check(len(theirs) > 0 and len(ours) > 0, f"{what} level {k}: no lines ({len(theirs)}, {len(ours)})"):
            continue
        theirs = np.unique(np.array(theirs), axis=0)
        # Ends on cell edges: x on a grid column or y on a grid row.
        fx, fy = (ours[:, 0] - x1) / dx, (ours[:, 1] - y1) / dy
        on_edge = (np.abs(fx - np.round(fx)) < 1e-4) | (np.abs(fy - np.round(fy)) < 1e-4)
        ours_edge = np.unique(ours[on_edge], axis=0)
        scale = np.array([1 / dx, 1 / dy])
        d_ours, _ = spatial.cKDTree(theirs * scale).query(ours_edge * scale)
        d_theirs, _ = spatial.cKDTree(ours_edge * scale).query(theirs * scale)
        worst = max(worst, d_ours.max(), d_theirs.max())
        ref.check(d_ours.max() <= 1e-4 and d_theirs.max() <= 1e-4,
                  f"{what} level {k}: segment ends {d_ours.max():.2e} and {d_theirs.max():.2e} of a cell apart")
    edges = [z.min() - 1] + levels + [z.max() + 1]
    total = (x2 - x1) * (y2 - y1)
    ref.check(abs(bands[:, 1].sum() - total) < 1e-6 * total, f"{what}: bands cover {bands[:, 1].sum()} of {total}")
    for b in range(len(edges) - 1):
        polys, offsets = gen.filled(edges[b], edges[b + 1])
        area = 0.0
        for pts, offs in zip(polys, offsets):
            for s, e in zip(offs[:-1], offs[1:]):
                p = pts[s:e]
                area += 0.5 * np.sum(p[:-1, 0] * p[1:, 1] - p[1:, 0] * p[:-1, 1] + 0.0) + \
                    0.5 * (p[-1, 0] * p[0, 1] - p[0, 0] * p[-1, 1])
        ours = bands[b, 1]
        tol = 0.005 * area if area > 0.01 * total else 5e-5 * total
        ref.check(abs(ours - area) <= tol, f"{what} band {b}: area {ours:.6g} against contourpy {area:.6g}")
    print(f"{what}: segment ends within {worst:.1e} of a cell")



def density_section(path):
    """129 x 129 points of the layer of the map with the highest peak, as grid.txt."""
    import iotbx.cif
    cif = os.path.join(os.environ.get("TELK_SOURCE_DIR", "."), "lib/io/structure_files/tests/data/1517474.cif")
    xs = iotbx.cif.reader(file_path=cif).build_crystal_structures()
    xrs = list(xs.values())[0]
    fft = xrs.structure_factors(d_min=0.8).f_calc().fft_map(resolution_factor=1 / 4.)
    fft.apply_volume_scaling()
    rho = fft.real_map_unpadded().as_numpy_array()
    ref.check(rho.shape[0] >= 129 and rho.shape[1] >= 129, f"density grid {rho.shape} under 129 x 129")
    k = int(np.argmax(rho.max(axis=(0, 1))))
    sec = rho[:129, :129, k]  # sec[i, j]: i along a, j along b
    with open(path, "w") as f:
        f.write(f"129 129 0 0 {128 / rho.shape[0]:.9g} {128 / rho.shape[1]:.9g}\n")
        for j in range(129):
            for i in range(129):
                f.write(f"{sec[i, j]:.9g}\n")


with tempfile.TemporaryDirectory() as out:
    ref.run_driver([out])
    compare(out, "function")
    try:
        import cctbx  # noqa: F401
    except ImportError as exc:
        print(f"SKIPPED: density contours of a cctbx map: python3-cctbx is not installed ({exc})")
        cctbx = None
    if cctbx is not None:
        dens = os.path.join(out, "density")
        os.makedirs(dens)
        density_section(os.path.join(dens, "input.txt"))
        ref.run_driver([dens, os.path.join(dens, "input.txt")])
        compare(dens, "density")

ref.finish()
