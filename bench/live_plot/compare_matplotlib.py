"""Side by side: bench_live_plot (Live_Plot_Draw into a 1280x800 bitmap) and
matplotlib's Agg canvas drawing the same picture in the same run: the brucite
X-ray pattern (7,251 observed points as '+' markers, the calculated and
difference curves, the zero line, 1,000 reflection ticks), frame, axes with
numbers, axis titles and the title line.  Agg is timed without antialiasing
(as we draw) and with it (its default).
Usage: /usr/bin/python3 compare_matplotlib.py path/to/bench_live_plot PATTERN.xy"""
import json
import statistics
import subprocess
import sys
import time

import numpy as np


def ours(binary):
    out = subprocess.run([binary, "--benchmark_filter=BM_LivePlotDraw", "--benchmark_format=json",
                          "--benchmark_repetitions=5"],
                         capture_output=True, text=True, check=True).stdout
    runs = [b["real_time"] for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    return statistics.median(runs)


def theirs(pattern, antialiased, n=30):
    import matplotlib
    matplotlib.use("Agg")
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from matplotlib.collections import LineCollection
    from matplotlib.figure import Figure

    x, y = np.loadtxt(pattern, unpack=True)
    calc = np.array([y[max(0, i - 4):i + 5].mean() for i in range(len(y))])
    ticks = 5.0 + 145.0 * (np.arange(1000) + 0.5) / 1000.0
    ymin, ymax = max(0.0, y.min()), y.max()
    step = 0.08 * (ymax - ymin)
    zero = ymin - 2 * step
    t = step / 4
    fig = Figure(figsize=(12.8, 8.0), dpi=100)
    FigureCanvasAgg(fig)
    ax = fig.add_axes([0.15, 0.15, 0.7, 0.7])
    ax.set_xlim(x.min(), x.max())
    ax.set_ylim(ymin - 3 * step, ymax + step)
    kw = dict(antialiased=antialiased)
    ax.plot(x, y, linestyle="none", marker="+", markersize=4, color="red", **kw)
    ax.plot(x, calc, color="black", linewidth=1, **kw)
    ax.plot(x, zero + y - calc, color="blue", linewidth=1, **kw)
    ax.plot([x.min(), x.max()], [zero, zero], color="blue", linewidth=1, **kw)
    segs = np.stack([np.stack([ticks, np.full_like(ticks, ymin - t)], 1),
                     np.stack([ticks, np.full_like(ticks, ymin - 3 * t)], 1)], 1)
    ax.add_collection(LineCollection(segs, colors="green", linewidths=1, antialiaseds=antialiased))
    ax.set_xlabel("2Theta")
    ax.set_ylabel("Intensity (arb. units)")
    ax.set_title("Cycle: 12     Chi2:  2.35    Brucite_X-Ray.xy", loc="right")
    fig.canvas.draw()
    times = []
    for _ in range(n):
        t0 = time.perf_counter()
        fig.canvas.draw()
        times.append(time.perf_counter() - t0)
    return 1e3 * statistics.median(times)


def main():
    binary, pattern = sys.argv[1], sys.argv[2]
    mine = ours(binary)
    print(f"{'drawing, 1280x800':34s} {'ms':>9s} {'Agg / ours':>11s}")
    print(f"{'Live_Plot_Draw (ours)':34s} {mine:9.3f}")
    try:
        for aa in (False, True):
            other = theirs(pattern, aa)
            name = "matplotlib Agg" + (" antialiased" if aa else " not antialiased")
            print(f"{name:34s} {other:9.3f} {other / mine:11.2f}")
    except ImportError as exc:
        print(f"matplotlib not run: {exc}")


main()
