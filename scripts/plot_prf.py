#!/usr/bin/python3
"""Plots a profile file (.prf, layout 3) of zdvk: observed points, calculated
profile, difference and reflection marks, with the excluded regions shaded.

    /usr/bin/python3 scripts/plot_prf.py CODE.prf OUT.png [TITLE]
"""
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def read_prf(path):
    lines = open(path).read().split("\n")
    head = lines[1].split()
    nph, npt = int(head[0]), int(head[1])
    counts = [int(v) for v in lines[2].split()]
    nex = counts[2 * nph]
    excluded = [tuple(map(float, lines[3 + k].split()[:2])) for k in range(nex)]
    start = 3 + nex + 1
    x, yo, yc, diff = [], [], [], []
    for i in range(npt):
        f = lines[start + i].split("\t")
        x.append(float(f[0]))
        yo.append(float(f[1]))
        yc.append(float(f[2]))
        diff.append(float(f[3]))
    marks = []
    for line in lines[start + npt:]:
        f = line.split("\t")
        if len(f) > 5:
            marks.append(float(f[0]))
    return x, yo, yc, diff, marks, excluded


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    x, yo, yc, diff, marks, excluded = read_prf(sys.argv[1])
    top = max(yo)
    fig, ax = plt.subplots(figsize=(10, 5))
    for lo, hi in excluded:
        ax.axvspan(max(lo, min(x)), min(hi, max(x)), color="0.9", lw=0)
    ax.plot(x, yo, ".", ms=2, color="red", label="observed")
    ax.plot(x, yc, "-", lw=0.8, color="black", label="calculated")
    ax.plot(x, diff, "-", lw=0.6, color="blue", label="observed - calculated (offset)")
    ax.plot(marks, [-0.04 * top] * len(marks), "|", ms=6, color="green", label="reflections")
    ax.set_xlim(min(x), max(x))
    ax.set_xlabel("2theta (deg)")
    ax.set_ylabel("counts")
    ax.legend(loc="upper right")
    ax.set_title(sys.argv[3] if len(sys.argv) > 3 else sys.argv[1])
    fig.savefig(sys.argv[2], dpi=110, bbox_inches="tight")


if __name__ == "__main__":
    main()
