"""Side by side: bench_plot_graphics and matplotlib's Agg canvas on the same
series (500 patterns of 2,000 points, peaks that move and grow along the
series) in a 1000 x 700 canvas: the filled contour map (BM_Contour against
contourf with a colour bar, 10 bands) and the 3-D surface (BM_Surface
against plot_surface of every grid cell); BM_ModelFrame is one frame of the
turning OpenGL model of 50 patterns (llvmpipe), against the goal of 33 ms.
Usage: /usr/bin/python3 compare.py path/to/bench_plot_graphics [--check]"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np


def series(ny, nx):
    x = 10.0 + 100.0 * np.arange(nx) / (nx - 1)
    t = np.arange(ny)[:, None] / (ny - 1)
    y = 50 + 0.2 * x[None, :] + 0 * t
    for k in range(6):
        c, w = 20 + 15 * k + 3 * t * (k + 1), 0.3 + 0.05 * k
        y = y + (1000.0 / (k + 1)) * (1 + t) * np.exp(-(x[None, :] - c) ** 2 / (2 * w * w))
    return x, 10.0 + np.arange(ny), y.astype(np.float32)


def ours(binary, env, name, reps=3):
    out = subprocess.run([binary, f"--benchmark_filter={name}$", "--benchmark_format=json",
                          f"--benchmark_repetitions={reps}"], capture_output=True, text=True, check=True, env=env).stdout
    runs = [b["real_time"] for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    return statistics.median(runs)


def theirs(kind, ny, nx, n=3):
    import matplotlib
    matplotlib.use("Agg")
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from matplotlib.figure import Figure
    x, t, z = series(ny, nx)
    fig = Figure(figsize=(10.0, 7.0), dpi=100)
    FigureCanvasAgg(fig)
    if kind == "contour":
        ax = fig.add_axes([0.15, 0.15, 0.7, 0.7])
        cs = ax.contourf(x, t, z, levels=10, cmap="coolwarm")
        fig.colorbar(cs, cax=fig.add_axes([0.87, 0.15, 0.03, 0.7]))
    else:
        ax = fig.add_subplot(projection="3d")
        X, T = np.meshgrid(x, t)
        ax.plot_surface(X, T, z, rstride=1, cstride=1, cmap="viridis", edgecolor="none")
    times = []
    for _ in range(n):
        t0 = time.perf_counter()
        fig.canvas.draw()
        times.append(time.perf_counter() - t0)
    return 1e3 * statistics.median(times)


def main():
    binary, check = sys.argv[1], "--check" in sys.argv
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    if check:
        with tempfile.TemporaryDirectory() as tmp:
            env["TELK_BENCH_PICTURE"] = os.path.join(tmp, "contour.png")
            r = subprocess.run([binary, "--benchmark_filter=BM_Contour|BM_ModelFrame", "--benchmark_min_time=0.01"],
                               capture_output=True, text=True, env=env)
            ok = r.returncode == 0 and os.path.getsize(env["TELK_BENCH_PICTURE"]) > 1000
            print("check:", "ok" if ok else f"failed {r.stderr.strip()[-400:]}")
            sys.exit(0 if ok else 1)
    print(f"{'':28s} {'ours ms':>9s} {'Agg ms':>9s} {'Agg / ours':>11s}")
    for name, kind, ny, nx in (("BM_Contour", "contour", 500, 2000), ("BM_Surface/50/200", "surface", 50, 200),
                               ("BM_Surface/500/2000", "surface", 500, 2000)):
        mine = ours(binary, env, name)
        try:
            other = theirs(kind, ny, nx, 1 if ny * nx > 100000 else 3)
            print(f"{name:28s} {mine:9.1f} {other:9.1f} {other / mine:11.2f}")
        except ImportError as exc:
            print(f"{name:28s} {mine:9.1f}  (matplotlib not run: {exc})")
    for arg, what in ((4, "lit"), (0, "wireframe")):
        frame = ours(binary, env, f"BM_ModelFrame/{arg}")
        print(f"{'BM_ModelFrame ' + what:28s} {frame:9.1f}   goal 33 ms")


main()
