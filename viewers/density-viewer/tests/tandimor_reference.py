"""The viewer core against scipy and numpy on a map that quendal computes.

A triclinic P1 map of random reflections is made by the engine; the core reads
its binary map and resamples it on other limits, which must agree with
scipy's periodic linear interpolation (map_coordinates, order 1, grid-wrap).
"""
import os
import tempfile

import telk_reference as ref

np = ref.require("numpy")
ndimage = ref.require("scipy.ndimage")


def main():
    quendal = ref.args()[0]
    folder = tempfile.mkdtemp(prefix="tandimor_ref_", dir=os.getcwd())
    rng = np.random.default_rng(4711)
    with open(os.path.join(folder, "tri.fou"), "w") as f:
        for _ in range(60):
            h, k, l = rng.integers(-3, 4, size=3)
            if h == k == l == 0:
                continue
            f.write(f"{h:4d}{k:4d}{l:4d} {rng.uniform(1, 20):10.4f} 0 {rng.uniform(0, 360):9.3f}\n")
    with open(os.path.join(folder, "tri.inp"), "w") as f:
        f.write("titl triclinic waves\ncell 3.1 2.9 4.2 80 95 110\nspgr P 1\nfour fobs\n"
                "file fou\nfile bin\ngrid 16 16 16\nscan 4\n")
    import subprocess
    res = subprocess.run([quendal, os.path.join(folder, "tri.inp")], capture_output=True, text=True)
    ref.check(res.returncode == 0, f"quendal failed: {res.stdout}")
    binary = os.path.join(folder, "tri.bin")
    head = dict(line.split(" ", 1) for line in ref.run_driver(["read", binary]).splitlines() if " " in line)
    ref.check(head["title"] == "triclinic waves", f"title {head['title']!r}")
    ref.check(head["version"] == "04.06", "version")
    ref.check(head["grid"] == "16 16 16", f"grid {head['grid']}")
    ref.check(head["peaks"] == "4", "peak count")
    atoms = [l for l in ref.run_driver(["read", binary]).splitlines() if l.startswith("atom ")]
    ref.check(len(atoms) == 4 and all(a.split()[1].startswith("Pk_") for a in atoms), f"peaks as atoms {atoms}")

    # The whole map as the engine wrote it.
    raw = open(binary, "rb").read()
    n = 16
    rho = np.frombuffer(raw[len(raw) - 4 * n ** 3 - 4 - 599 * 4:len(raw) - 4 - 599 * 4], dtype="<f4")
    rho = rho.reshape((n, n, n)).transpose(2, 1, 0).astype(np.float64)
    for lim in [(0, 1, 0, 1, 0, 1), (0.1, 0.6, -0.3, 0.45, 0.25, 1.3), (0, 0.5, 0.5, 1.0, 0.9, 1.0),
                (-0.2, 0.8, 0.0, 1.0, 0.33, 0.77)]:
        out = os.path.join(folder, "lim.raw")
        text = ref.run_driver(["limits", binary, *map(str, lim), out])
        got = np.fromfile(out, dtype="<f4").reshape((n + 1, n + 1, n + 1)).transpose(2, 1, 0)
        axes = [np.float32(lim[2 * a]) + np.arange(n + 1, dtype=np.float32)
                * np.float32((lim[2 * a + 1] - lim[2 * a]) / n) for a in range(3)]
        gx, gy, gz = np.meshgrid(*axes, indexing="ij")
        want = ndimage.map_coordinates(rho, [gx * n, gy * n, gz * n], order=1, mode="grid-wrap")
        err = np.max(np.abs(got - want))
        print(f"limits {lim}: largest difference {err:.3g}, map range {np.ptp(want):.4g}")
        ref.check(err <= 2e-3 * np.max(np.abs(rho)), f"limits {lim}: largest difference {err:.3g}")
        ref.check(abs(float(text.split()[1]) - got.min()) < 1e-4 * abs(got.min()) + 1e-6, "Map_Min of the new grid")
        ref.check("oblique 111" in text, "all three sections oblique in a triclinic cell")
    sections(folder, binary, raw, rho)
    contours(folder, binary)
    ref.finish()


def contours(folder, binary):
    """Contour segments of the section on view against contourpy's lines on the
    same array (quads split at their centre, as the segments are)."""
    contourpy = ref.require("contourpy")
    out = os.path.join(folder, "sec.raw")
    for axis, layer in ((1, 5), (3, 12)):
        head = ref.run_driver(["contours", binary, axis, layer, 8, out]).split()
        cols, rows = int(head[0]), int(head[1])
        levels = [float(v) for v in head[2:]]
        z = np.fromfile(out, dtype="<f4").reshape((rows, cols)).astype(np.float64)
        xy = np.fromfile(out + ".xy", dtype="<f4").astype(np.float64)
        x, y = xy[:cols], xy[cols:]
        seg = np.fromfile(out + ".seg", dtype="<f4").reshape((-1, 3))
        gen = contourpy.contour_generator(x, y, z, name="serial", quad_as_tri=True)
        scale = max(np.ptp(x), np.ptp(y))
        worst, drawn = 0.0, 0
        for k, lev in enumerate(levels, start=1):
            mine = seg[seg[:, 2] == k][:, :2].astype(np.float64)
            lines = gen.lines(lev)
            theirs = np.concatenate(lines) if lines else np.zeros((0, 2))
            if len(mine) == 0 and len(theirs) == 0:
                continue  # a level this section does not reach
            drawn += 1
            ref.check(len(mine) > 0 and len(theirs) > 0, f"axis {axis} level {k}: {len(mine)} points, contourpy {len(theirs)}")
            if len(mine) == 0 or len(theirs) == 0:
                continue
            d1 = np.min(np.linalg.norm(mine[:, None, :] - theirs[None, :, :], axis=2), axis=1).max()
            d2 = np.min(np.linalg.norm(theirs[:, None, :] - mine[None, :, :], axis=2), axis=1).max()
            worst = max(worst, d1, d2)
        print(f"contours axis {axis} layer {layer}: {len(seg) // 2} segments on {drawn} levels, farthest point {worst:.2e}")
        ref.check(drawn >= 5, f"contours axis {axis}: only {drawn} levels drawn")
        ref.check(worst <= 1e-4 * scale, f"contours axis {axis}: a point {worst:.3g} from the other set")


def cell_matrix(raw):
    """Cr_Orth_cel of the cell block: 9 reals at offset 144 of the block at 85, first index fastest."""
    m = np.frombuffer(raw[85 + 144:85 + 180], dtype="<f4").astype(np.float64)
    return m.reshape((3, 3), order="F")


def sections(folder, binary, raw, rho):
    """Oblique layers and plane sections against numpy at the same Cartesian points."""
    n = rho.shape[0]
    mf = cell_matrix(raw)
    mc = np.linalg.inv(mf)
    axes = {1: (0, 1, 2), 2: (1, 2, 0), 3: (2, 0, 1)}
    for axis, layer in ((1, 3), (2, 7), (3, 16)):
        h, v, s = axes[axis]
        pu, du, pv, dv = -1.3, 0.17, 0.4, 0.21
        out = os.path.join(folder, "obl.raw")
        cols, rows = map(int, ref.run_driver(["oblique", binary, axis, layer, pu, du, pv, dv, out]).split())
        got = np.fromfile(out, dtype="<f4").reshape((rows, cols)).T
        frac0 = np.zeros(3)
        frac0[s] = (layer - 1) / n
        fixed = (mf @ frac0)[s]
        cart = np.zeros((cols, rows, 3))
        cart[:, :, h] = (pu + du * np.arange(cols))[:, None]
        cart[:, :, v] = (pv + dv * np.arange(rows))[None, :]
        cart[:, :, s] = fixed
        frac = cart @ mc.T
        coords = [None, None, None]
        coords[h] = (frac[:, :, h] % 1.0) * n
        coords[v] = (frac[:, :, v] % 1.0) * n
        coords[s] = np.full((cols, rows), float((layer - 1) % n))
        want = ndimage.map_coordinates(rho, coords, order=1, mode="grid-wrap")
        err = np.max(np.abs(got - want))
        print(f"oblique axis {axis} layer {layer}: {cols} x {rows}, largest difference {err:.3g}")
        ref.check(cols == 2 * n + 1 and rows == 2 * n + 1, f"oblique size {cols} x {rows}")
        ref.check(err <= 2e-3 * np.max(np.abs(rho)), f"oblique axis {axis}: largest difference {err:.3g}")
    a1, a2, win, off = 35.0, -20.0, (-2.0, 3.0, -1.0, 4.0), 0.7
    out = os.path.join(folder, "plane.raw")
    ref.run_driver(["plane", binary, a1, a2, *win, off, out])
    got = np.fromfile(out, dtype="<f4").reshape((50, 50)).T
    c1, s1, c2, s2 = np.cos(np.radians(a1)), np.sin(np.radians(a1)), np.cos(np.radians(a2)), np.sin(np.radians(a2))
    u = win[0] + (win[1] - win[0]) / 49 * np.arange(50)
    w = win[2] + (win[3] - win[2]) / 49 * np.arange(50)
    U, W = np.meshgrid(u, w, indexing="ij")
    t = c1 * U + s1 * off
    z = -s1 * U + c1 * off
    cart = np.stack([c2 * t - s2 * W, s2 * t + c2 * W, z], axis=-1)
    frac = (cart @ mc.T) % 1.0
    want = ndimage.map_coordinates(rho, [frac[..., 0] * n, frac[..., 1] * n, frac[..., 2] * n], order=1,
                                   mode="grid-wrap")
    err = np.max(np.abs(got - want))
    print(f"plane section: largest difference {err:.3g}")
    ref.check(err <= 2e-3 * np.max(np.abs(rho)), f"plane section: largest difference {err:.3g}")


main()
