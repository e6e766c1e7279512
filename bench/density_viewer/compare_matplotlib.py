"""Side by side: tandimor's Draw_Section (bench_draw_section) and matplotlib's
Agg canvas on the same 129 x 129 layer, 20 levels, 1280 x 1024 canvas: mode 1
(contour lines coloured by level, against `contour`) and mode 2 (filled
contours, against `contourf`), each with its axes, ticks and titles.  Two
figures for matplotlib: the picture remade (contours computed and drawn, as
Draw_Section does on every change of the view) and only drawn again.
Usage: /usr/bin/python3 compare_matplotlib.py path/to/bench_draw_section [--check]"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np


def layer():
    # The section the benchmark draws: x along a, y along b, 129 points each
    # with the periodic wrap (point 129 is point 1).
    x = (np.arange(129) % 128) / 128.0
    X, Y = np.meshgrid(x, x)
    z = (np.exp(-((X - 0.3) ** 2 + (Y - 0.3) ** 2) / 0.02) + 0.7 * np.exp(-((X - 0.7) ** 2 + (Y - 0.7) ** 2) / 0.05)
         + 0.2 * np.cos(7.3 * X) * np.sin(8.2 * Y + 0.3))
    return z.astype(np.float32)


def ours(binary, env, name, reps):
    out = subprocess.run([binary, f"--benchmark_filter={name}", "--benchmark_format=json",
                          f"--benchmark_repetitions={reps}"], capture_output=True, text=True, check=True, env=env).stdout
    runs = [b["real_time"] for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    return statistics.median(runs)


def theirs(z, filled, remade, n=20):
    """remade: the picture made again each time, as Draw_Section makes it (the
    contours traced or the bands filled from the layer, the axes and titles,
    drawn; the figure is kept).  Else only the drawing of the picture made once."""
    import matplotlib
    matplotlib.use("Agg")
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from matplotlib.figure import Figure
    x = np.linspace(0, 1, z.shape[1])
    levels = z.min() + (z.max() - z.min()) * np.arange(1, 21) / 21

    fig = Figure(figsize=(12.8, 10.24), dpi=100, facecolor="black")
    FigureCanvasAgg(fig)
    ax = fig.add_axes([0.2, 0.16, 0.6, 0.68])

    def picture():
        ax.clear()
        if filled:
            ax.contourf(x, x, z, levels=np.concatenate([[z.min()], levels, [z.max()]]), cmap="jet")
        else:
            ax.contour(x, x, z, levels=levels, cmap="jet", linewidths=1)
        ax.set_xlabel("x/a")
        ax.set_ylabel("y/b")
        fig.canvas.draw()

    picture()
    times = []
    for _ in range(n):
        t0 = time.perf_counter()
        if remade:
            picture()
        else:
            fig.canvas.draw()
        times.append(time.perf_counter() - t0)
    return 1e3 * statistics.median(times)


def main():
    binary, check = sys.argv[1], "--check" in sys.argv
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    with tempfile.TemporaryDirectory() as tmp:
        if check:
            env["TELK_BENCH_PICTURE"] = os.path.join(tmp, "section.png")
            r = subprocess.run([binary, "--benchmark_filter=BM_DrawSectionFilled", "--benchmark_min_time=0.01"],
                               capture_output=True, text=True, env=env)
            ok = r.returncode == 0 and os.path.getsize(env["TELK_BENCH_PICTURE"]) > 1000
            print("check:", "ok" if ok else f"failed {r.stderr.strip()}")
            sys.exit(0 if ok else 1)
    z = layer()
    print("Draw_Section: 129 x 129 layer, 20 levels, 1280 x 1024")
    print(f"{'':24s} {'ours ms':>8s} {'Agg remade ms':>14s} {'ratio':>6s} {'Agg drawn ms':>13s} {'ratio':>6s}")
    for name, filled in (("BM_DrawSectionLines", False), ("BM_DrawSectionFilled", True)):
        mine = ours(binary, env, name, 5)
        try:
            remade, drawn = theirs(z, filled, True), theirs(z, filled, False)
            print(f"{name:24s} {mine:8.2f} {remade:14.2f} {remade / mine:6.2f} {drawn:13.2f} {drawn / mine:6.2f}")
        except ImportError as exc:
            print(f"{name:30s} {mine:9.2f}  (matplotlib not run: {exc})")


main()
