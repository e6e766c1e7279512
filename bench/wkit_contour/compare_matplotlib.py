"""Side by side: bench_wkit_contour and matplotlib's Agg canvas on the same
129 x 129 grid and a 1000 x 800 canvas, 20 levels: contour lines
(BM_ContourLines against `contour`) and filled bands with a key and the lines
over them (BM_ContourFilled against `contourf` + colour bar + `contour`).
The grid is a section of the density cctbx computes from 1517474.cif when
cctbx is there, else the smooth function of the contour test.
Usage: /usr/bin/python3 compare_matplotlib.py path/to/bench_wkit_contour [--check]"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))


def density_grid(path):
    try:
        import iotbx.cif
    except ImportError:
        return None
    cif = os.path.join(HERE, "..", "..", "lib", "io", "structure_files", "tests", "data", "1517474.cif")
    xrs = list(iotbx.cif.reader(file_path=cif).build_crystal_structures().values())[0]
    fft = xrs.structure_factors(d_min=0.8).f_calc().fft_map(resolution_factor=1 / 4.)
    fft.apply_volume_scaling()
    rho = fft.real_map_unpadded().as_numpy_array()
    sec = rho[:129, :129, int(np.argmax(rho.max(axis=(0, 1))))].T  # rows along b
    with open(path, "w") as f:
        f.write(f"129 129 0 0 {128 / rho.shape[0]:.9g} {128 / rho.shape[1]:.9g}\n")
        f.write("\n".join(f"{v:.9g}" for v in sec.ravel()) + "\n")
    return sec, (0, 0, 128 / rho.shape[0], 128 / rho.shape[1])


def function_grid():
    x = np.arange(129) / 128.0
    y = 2 * np.arange(129) / 128.0
    X, Y = np.meshgrid(x, y)
    z = (np.exp(-((X - 0.3) ** 2 + (Y - 0.6) ** 2) / 0.02) + 0.7 * np.exp(-((X - 0.7) ** 2 + (Y - 1.4) ** 2) / 0.05)
         + 0.2 * np.cos(7.3 * X) * np.sin(4.1 * Y + 0.3))
    return z.astype(np.float32), (0, 0, 1, 2)


def ours(binary, env, name, reps):
    out = subprocess.run([binary, f"--benchmark_filter={name}", "--benchmark_format=json",
                          f"--benchmark_repetitions={reps}"], capture_output=True, text=True, check=True, env=env).stdout
    runs = [b["real_time"] for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    return statistics.median(runs)


def theirs(z, box, filled, n=20):
    import matplotlib
    matplotlib.use("Agg")
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from matplotlib.figure import Figure
    x1, y1, x2, y2 = box
    x = np.linspace(x1, x2, z.shape[1])
    y = np.linspace(y1, y2, z.shape[0])
    levels = z.min() + (z.max() - z.min()) * np.arange(1, 21) / 21
    fig = Figure(figsize=(10.0, 8.0), dpi=100)
    FigureCanvasAgg(fig)
    ax = fig.add_axes([0.1, 0.1, 0.7, 0.8])
    if filled:
        cs = ax.contourf(x, y, z, levels=np.concatenate([[z.min()], levels, [z.max()]]), cmap="coolwarm")
        fig.colorbar(cs, cax=fig.add_axes([0.82, 0.1, 0.03, 0.8]))
    ax.contour(x, y, z, levels=levels, colors="black", linewidths=1)
    fig.canvas.draw()
    times = []
    for _ in range(n):
        t0 = time.perf_counter()
        fig.canvas.draw()
        times.append(time.perf_counter() - t0)
    return 1e3 * statistics.median(times)


def main():
    binary, check = sys.argv[1], "--check" in sys.argv
    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ)
        made = density_grid(os.path.join(tmp, "grid.txt"))
        if made:
            z, box = made
            env["TELK_BENCH_GRID"] = os.path.join(tmp, "grid.txt")
            what = "density section of 1517474.cif"
        else:
            z, box = function_grid()
            what = "smooth function"
        env.setdefault("QT_QPA_PLATFORM", "offscreen")
        if check:
            env["TELK_BENCH_PICTURE"] = os.path.join(tmp, "contour.png")
            r = subprocess.run([binary, "--benchmark_filter=BM_ContourFilled", "--benchmark_min_time=0.01"],
                               capture_output=True, text=True, env=env)
            ok = r.returncode == 0 and os.path.getsize(env["TELK_BENCH_PICTURE"]) > 1000
            print("check:", "ok" if ok else f"failed {r.stderr.strip()}")
            sys.exit(0 if ok else 1)
        print(f"129 x 129 {what}, 20 levels, 1000 x 800")
        print(f"{'':30s} {'ours ms':>9s} {'Agg ms':>9s} {'Agg / ours':>11s}")
        for name, filled in (("BM_ContourLines", False), ("BM_ContourFilled", True)):
            mine = ours(binary, env, name, 5)
            try:
                other = theirs(z, box, filled)
                print(f"{name:30s} {mine:9.2f} {other:9.2f} {other / mine:11.2f}")
            except ImportError as exc:
                print(f"{name:30s} {mine:9.2f}  (matplotlib not run: {exc})")


main()
