"""Side by side in one run: bench_plot_classic (cardomex's plot engine, 10
overlaid patterns of 100,000 points, 10^6 points, and 2,000 reflection marks
drawn into 1024 x 768 and saved as BMP) and matplotlib's Agg drawing the same
figure and saving it as BMP too (its RGB buffer written by PIL: matplotlib
has no BMP writer of its own), without antialiasing (as the kit draws) and
with it.  Times: the best of 5 runs a side, wall clock, one thread.
`--check` runs both once and checks the pictures (no timing): both BMP files
read back at 1024 x 768, the dark pixels of the curves in at least 90 % of
the columns of the plot area and the green reflection marks in at least
75 % (the marks are 1 pixel wide), the two pictures within 5 % of each
other on both.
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
    ax.add_collection(LineCollection(segs, colors=(0, 0.5, 0), linewidths=1, antialiaseds=antialiased))
    ax.set_xlabel("2 Theta (deg.)")
    ax.set_ylabel("Intensity (arb. units)")
    fig.canvas.draw()
    from PIL import Image
    Image.fromarray(np.asarray(fig.canvas.buffer_rgba())[..., :3]).save(out, format="BMP")
    return time.perf_counter() - t0


def covered(path):
    """Shares of the columns of the plot area holding dark pixels and green ones."""
    from PIL import Image
    a = np.asarray(Image.open(path).convert("RGB")).astype(int)
    if a.shape[:2] != (768, 1024):
        return 0.0, 0.0
    dark = a.sum(axis=2) < 300
    green = (a[..., 1] >= 100) & (a[..., 0] < 60) & (a[..., 2] < 60)
    cols = np.nonzero(dark.any(axis=0))[0]
    if len(cols) == 0:
        return 0.0, 0.0
    lo, hi = cols.min(), cols.max()  # the frame of the plot
    inner = slice(lo + 3, hi - 2)
    return float(dark[:, inner].any(axis=0).mean()), float(green[:, inner].any(axis=0).mean())


def main():
    binary = sys.argv[1]
    check = "--check" in sys.argv
    work = tempfile.mkdtemp(prefix="plot_classic_")
    bmp = os.path.join(work, "ours.BMP")
    runs = [json.loads(subprocess.run([binary, bmp], capture_output=True, text=True, check=True).stdout)
            for _ in range(1 if check else 5)]
    ours = {"ok": all(r["ok"] for r in runs), "draw_and_save_s": min(r["draw_and_save_s"] for r in runs)}
    agg = min(theirs(False, os.path.join(work, "agg.bmp")) for _ in range(1 if check else 5))
    agg_aa = min(theirs(True, os.path.join(work, "agg_aa.bmp")) for _ in range(1 if check else 5))
    if check:
        ok = ours["ok"]
        shares = []
        for name in ("ours.BMP", "agg.bmp"):
            curves, marks = covered(os.path.join(work, name))
            shares.append((curves, marks))
            print(f"{name}: curves in {100 * curves:.0f} % of the columns, marks in {100 * marks:.0f} %")
            ok = ok and curves >= 0.9 and marks >= 0.75
        # The same figure: the two pictures cover the plot area alike.
        ok = ok and all(abs(a - b) <= 0.05 for a, b in zip(*shares))
        print("check", "ok" if ok else "FAILED")
        sys.exit(0 if ok else 1)
    print(json.dumps({"cardomex_s": ours["draw_and_save_s"], "matplotlib_agg_s": agg,
                      "matplotlib_agg_antialiased_s": agg_aa,
                      "speedup_vs_agg": agg / ours["draw_and_save_s"],
                      "speedup_vs_agg_antialiased": agg_aa / ours["draw_and_save_s"],
                      "both_save": "BMP", "load_average": os.getloadavg()[0]}, indent=1))


main()
