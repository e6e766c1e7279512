"""Side by side in one run: bench_rwkit_plot (the brucite X-ray pattern,
7,251 points and 1,000 ticks, drawn through the call-back kit's recorded
drawing into 1024 x 768, 100 repaints from the record, saved as BMP) and
matplotlib's Agg canvas drawing the same figure 100 times and saving it as
PNG.  Agg is timed without antialiasing (as the kit draws) and with it.
`--check` runs both once and checks the pictures (no timing).
Usage: /usr/bin/python3 compare_matplotlib.py path/to/bench_rwkit_plot PATTERN.xy [--check]"""
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np


def ours(binary, folder=None):
    cmd = [binary] + (["--save", folder] if folder else [])
    return json.loads(subprocess.run(cmd, capture_output=True, text=True, check=True).stdout)


def theirs(pattern, antialiased, repaints=100, png=None):
    import matplotlib
    matplotlib.use("Agg")
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from matplotlib.collections import LineCollection
    from matplotlib.figure import Figure

    t0 = time.perf_counter()
    x, y = np.loadtxt(pattern, unpack=True)
    ticks = 5.0 + 145.0 * (np.arange(1000) + 0.5) / 1000.0
    fig = Figure(figsize=(10.24, 7.68), dpi=100)
    FigureCanvasAgg(fig)
    ax = fig.add_axes([0.1, 0.1, 0.8, 0.8])
    ax.set_xlim(x.min(), x.max())
    ax.set_ylim(y.min() - 0.2 * (y.max() - y.min()), y.max() + 0.07 * (y.max() - y.min()))
    kw = dict(antialiased=antialiased)
    ax.plot(x, y, color="red", linewidth=1, **kw)
    lo = ax.get_ylim()[0]
    span = ax.get_ylim()[1] - lo
    segs = np.stack([np.stack([ticks, np.full_like(ticks, lo + 0.0125 * span)], 1),
                     np.stack([ticks, np.full_like(ticks, lo + 0.0375 * span)], 1)], 1)
    ax.add_collection(LineCollection(segs, colors="green", linewidths=1, antialiaseds=antialiased))
    ax.set_xlabel("2Theta")
    ax.set_ylabel("Intensity (arb. units)")
    ax.set_title("Brucite_X-Ray.xy")
    fig.canvas.draw()
    first = time.perf_counter() - t0
    t0 = time.perf_counter()
    for _ in range(repaints):
        fig.canvas.draw()
    redraws = time.perf_counter() - t0
    t0 = time.perf_counter()
    out = png or os.path.join(tempfile.mkdtemp(prefix="agg_"), "agg.png")
    fig.savefig(out, format="png")
    save = time.perf_counter() - t0
    return {"first_s": first, "repaint_s": redraws / repaints, "repaints_100_s": redraws, "save_png_s": save,
            "total_s": first + redraws + save}


def check(binary, pattern):
    from PIL import Image
    folder = tempfile.mkdtemp(prefix="rwkit_plot_")
    r = ours(binary, folder)
    img = np.asarray(Image.open(os.path.join(folder, "rwkit_plot.bmp")).convert("RGB"), dtype=int)
    ok = img.shape == (768, 1024, 3) and r["points"] == 7251
    red = ((img[:, :, 0] > 200) & (img[:, :, 1] < 60) & (img[:, :, 2] < 60)).sum()
    green = ((img[:, :, 1] > 100) & (img[:, :, 0] < 60) & (img[:, :, 2] < 60)).sum()
    ok = ok and red > 2000 and green > 1000
    png = os.path.join(folder, "agg.png")
    theirs(pattern, False, repaints=1, png=png)
    ok = ok and os.path.getsize(png) > 0
    print(f"bmp {img.shape}, red pixels {red}, tick pixels {green}: {'1 passed, 0 failed' if ok else '0 passed, 1 failed'}")
    return 0 if ok else 1


def main():
    binary, pattern = sys.argv[1], sys.argv[2]
    if "--check" in sys.argv:
        raise SystemExit(check(binary, pattern))
    runs = [ours(binary) for _ in range(5)]
    mine = sorted(runs, key=lambda r: r["total_s"])[2]
    plain = theirs(pattern, False)
    smooth = theirs(pattern, True)
    print(json.dumps({"rwkit": mine, "agg_no_antialias": plain, "agg_antialiased": smooth}, indent=1))
    print(f"rwkit {mine['total_s']:.3f} s ({mine['repaint_s'] * 1e3:.2f} ms a repaint); "
          f"Agg {plain['total_s']:.3f} s ({plain['repaint_s'] * 1e3:.2f} ms) without antialiasing, "
          f"{smooth['total_s']:.3f} s ({smooth['repaint_s'] * 1e3:.2f} ms) with it; "
          f"speed-up {plain['total_s'] / mine['total_s']:.1f}x and {smooth['total_s'] / mine['total_s']:.1f}x")


if __name__ == "__main__":
    main()
