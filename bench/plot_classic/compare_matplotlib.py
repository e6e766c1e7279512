"""Side by side in one run: bench_plot_classic (cardomex's plot engine, 10
overlaid patterns of 100,000 points, 10^6 points, and 2,000 reflection marks
drawn into 1024 x 768 and saved as BMP) and matplotlib's Agg drawing the same
figure and saving it, without antialiasing (as the kit draws) and with it.
`--check` runs both once and checks the pictures (no timing).
Usage: /usr/bin/python3 compare_matplotlib.py path/to/bench_plot_classic [--check]"""
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np


def data():
    n = 100000
    x = 5.0 + 145.0 * np.arange(n) / (n - 1)
    base = sum(1000.0 / j * np.exp(-(((x - 12.0 * j) / 0.15) ** 2)) for j in range(1, 13))
    return x, [(100.0 + 20.0 * k + base + 400.0 * k).astype(np.float32) for k in range(10)]


def theirs(antialiased, out):
    import matplotlib
    matplotlib.use("Agg")
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from matplotlib.collections import LineCollection
    from matplotlib.figure import Figure
    x, ys = data()
    t0 = time.perf_counter()
    fig = Figure(figsize=(10.24, 7.68), dpi=100)
    FigureCanvasAgg(fig)
    ax = fig.add_axes([0.15, 0.15, 0.7, 0.7])
    for k, y in enumerate(ys):
        ax.plot(x, y, linewidth=1, antialiased=antialiased)
    ticks = 5.0 + 145.0 * (np.arange(2000) + 0.5) / 2000.0
    segs = np.stack([np.stack([ticks, np.full_like(ticks, -260.0)], 1), np.stack([ticks, np.full_like(ticks, -140.0)], 1)], 1)
    ax.add_collection(LineCollection(segs, colors="green", linewidths=1, antialiaseds=antialiased))
    ax.set_xlabel("2 Theta (deg.)")
    ax.set_ylabel("Intensity (arb. units)")
    fig.canvas.draw()
    fig.savefig(out, format="png")
    return time.perf_counter() - t0


def main():
    binary = sys.argv[1]
    check = "--check" in sys.argv
    work = tempfile.mkdtemp(prefix="plot_classic_")
    bmp = os.path.join(work, "ours.BMP")
    ours = json.loads(subprocess.run([binary, bmp], capture_output=True, text=True, check=True).stdout)
    agg = theirs(False, os.path.join(work, "agg.png"))
    agg_aa = theirs(True, os.path.join(work, "agg_aa.png"))
    if check:
        from PIL import Image
        a = np.asarray(Image.open(bmp).convert("RGB")).astype(int)
        ok = ours["ok"] and a.shape[:2] == (768, 1024) and (a.sum(axis=2) < 600).sum() > 20000
        b = np.asarray(Image.open(os.path.join(work, "agg.png")).convert("RGB")).astype(int)
        ok = ok and (b.sum(axis=2) < 600).sum() > 20000
        print("check", "ok" if ok else "FAILED")
        sys.exit(0 if ok else 1)
    print(json.dumps({"cardomex_s": ours["draw_and_save_s"], "matplotlib_agg_s": agg,
                      "matplotlib_agg_antialiased_s": agg_aa,
                      "speedup_vs_agg": agg / ours["draw_and_save_s"],
                      "speedup_vs_agg_antialiased": agg_aa / ours["draw_and_save_s"]}, indent=1))


main()
