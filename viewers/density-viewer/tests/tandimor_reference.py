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
    ref.finish()


main()
