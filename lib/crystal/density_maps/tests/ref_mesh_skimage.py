"""Iso-surface meshes of smooth periodic fields against
skimage.measure.marching_cubes on the grid padded in mode 'wrap': the edge
midpoints emitted here are exactly the grid edges that carry a marching-cubes
vertex (both taken modulo the cell)."""
import os
import shutil
import tempfile

import telk_reference as ref

np = ref.require("numpy")
nd = ref.require("scipy.ndimage")
measure = ref.require("skimage.measure")

rng = np.random.default_rng(3116)
tmp = tempfile.mkdtemp(dir=".")

for trial, shape in enumerate([(12, 14, 16), (24, 20, 18)]):
    nc, nb, na = shape
    a = nd.gaussian_filter(rng.standard_normal(shape), 2.0, mode="wrap").astype(np.float32)
    level = float(np.quantile(a, 0.7))
    path = os.path.join(tmp, "m.bin")
    a.tofile(path)
    for mode in ("TT", "TR"):
        out = os.path.join(tmp, "p.bin")
        ref.run_driver(["mesh", path, na, nb, nc, level, mode, out])
        pts = np.fromfile(out, np.float32).reshape(-1, 4)
        g = np.round(pts[:, :3] * 2 * np.array([na, nb, nc])).astype(int)  # doubled grid units
        g %= 2 * np.array([na, nb, nc])
        ours = set(map(tuple, g))
        # marching cubes on [k, j, i]; vertices to the edges that carry them
        padded = np.pad(a, ((0, 1), (0, 1), (0, 1)), mode="wrap").astype(np.float64)
        verts = measure.marching_cubes(padded, level)[0][:, ::-1]  # (i, j, k)
        frac = verts - np.floor(verts)
        on_edge = np.isclose(frac, 0) | np.isclose(frac, 1)
        e = np.where(on_edge, np.round(verts) * 2, np.floor(verts) * 2 + 1).astype(int)
        e %= 2 * np.array([na, nb, nc])
        want = set(map(tuple, e))
        ref.check(ours == want, f"field {trial} {mode}: {len(ours ^ want)} edges differ of {len(want)}")
        types = set(np.unique(pts[:, 3]).astype(int))
        ref.check(types == {1} if mode == "TR" else types <= {1, 2, 3, 4, 5, 6}, f"{mode}: group types {types}")
    print(f"field {trial}: {len(want)} crossed edges")
shutil.rmtree(tmp, ignore_errors=True)
ref.finish()
