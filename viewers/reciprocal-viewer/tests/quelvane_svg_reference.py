"""quelvane's intensity circles through the picture record against numpy.

An orthorhombic cell with a reflection file of six numbers a line (h k l
Fobs Fcalc sigma, random values) is opened in the window offscreen; the plane
along c* (layer 0) in the three intensity modes and along b* at layer 1 are
saved as SVG.  Every filled circle that is not a white lattice dot must be one
observed reflection of the layer: centre from the plane's frame and the fit of
the plot to the window, radius 0.5 S c / 18 (S = 0.7 |u1|), colour of class c
of numpy's classification of the same values over the whole list.
"""
import math
import os
import re
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")

A, B, C = 5.2, 6.1, 7.3
DMIN = 1.1
COLOURS = [(0, 255, 0), (0, 0, 251), (23, 23, 255), (62, 62, 255), (31, 131, 184), (78, 176, 214), (128, 128, 255),
           (3, 222, 222), (103, 254, 213), (10, 245, 169), (10, 245, 128), (16, 248, 33), (135, 222, 18),
           (199, 247, 53), (234, 234, 0), (255, 255, 0), (255, 62, 62), (255, 60, 60), (255, 0, 0), (223, 0, 0)]


def nint(x):
    return int(math.floor(abs(x) + 0.5)) * (1 if x >= 0 else -1)


def reflections():
    rng = np.random.default_rng(7)
    rows = []
    n = int(1 / (DMIN / max(A, B, C))) + 1
    for h in range(-n, n + 1):
        for k in range(-n, n + 1):
            for l in range(-2, 3):
                s2 = (h / A) ** 2 + (k / B) ** 2 + (l / C) ** 2
                if (h, k, l) == (0, 0, 0) or s2 > 1 / DMIN ** 2:
                    continue
                rows.append((h, k, l, float(rng.uniform(0, 900)), float(rng.uniform(0, 700))))
    return rows


def svg_circles(path):
    text = open(path).read()
    w, h = (float(x) for x in re.search(r'<svg[^>]* width="([\d.]+)" height="([\d.]+)"', text).groups())
    out = []
    for fill, pts in re.findall(r'<polygon[^>]* fill="#([0-9a-f]{6})" points="([^"]+)"', text):
        if fill == "ffffff":
            continue
        p = np.array([[float(v) for v in q.split(",")] for q in pts.split()])
        c = p.mean(axis=0)
        r = np.sqrt(((p - c) ** 2).sum(axis=1)).max()
        out.append((c[0], c[1], r, tuple(int(fill[i:i + 2], 16) for i in (0, 2, 4))))
    return w, h, out


def expected(rows, axis, layer, mode, w, h):
    # The plane's two basis vectors and their reciprocal lengths (orthorhombic: along x and y).
    plane = {3: (0, 1, 1 / A, 1 / B), 2: (0, 2, 1 / A, 1 / C)}[axis]
    i1, i2, L1, L2 = plane
    pts = {}
    n1, n2 = nint(1 / (DMIN * L1)) + 1, nint(1 / (DMIN * L2)) + 1
    for j in range(-n1, n1 + 1):
        for k in range(-n2, n2 + 1):
            if (j, k) != (0, 0) and (j * L1) ** 2 + (k * L2) ** 2 <= 1 / DMIN ** 2 * (1 + 1e-6):
                pts[(j, k)] = (j * L1, k * L2)
    xs = [p[0] for p in pts.values()]
    ys = [p[1] for p in pts.values()]
    scale = min(0.9 * w / (max(xs) - min(xs)), 0.9 * h / (max(ys) - min(ys)))
    mx = (w - (max(xs) - min(xs)) * scale) / 2
    my = (h - (max(ys) - min(ys)) * scale) / 2
    vals = np.array([r[3] if mode == 0 else r[4] if mode == 1 else r[3] - r[4] for r in rows])
    vmin, vmax = vals.min(), vals.max()
    width = abs(vmax - vmin) / 18
    S = 0.7 * L1
    out = []
    for r, v in zip(rows, vals):
        if r[axis - 1] != layer or (r[i1], r[i2]) not in pts:
            continue
        c = min(max(nint((v - vmin) / width), 1), 18)
        X, Y = pts[(r[i1], r[i2])]
        out.append((X * scale - (min(xs) * scale - mx), h - (Y * scale - (min(ys) * scale - my)),
                    0.5 * S * c / 18 * scale, COLOURS[c - 1]))
    return out


def compare(name, got, want):
    ref.check(len(got) == len(want), f"{name}: {len(got)} circles drawn, {len(want)} expected")
    left = list(got)
    for e in want:
        near = [g for g in left if abs(g[0] - e[0]) < 1.0 and abs(g[1] - e[1]) < 1.0]
        if not ref.check(len(near) == 1, f"{name}: {len(near)} circles drawn at the place of {e}"):
            break
        g = near[0]
        left.remove(g)
        if not ref.check(abs(g[2] - e[2]) < 0.6 and g[3] == e[3], f"{name}: circle {g} where {e} was expected"):
            break


def main():
    rows = reflections()
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "obs.hkl"), "w") as f:
            for r in rows:
                f.write("%d %d %d %.3f %.3f 1.0\n" % r)
        with open(os.path.join(d, "o.tkr"), "w") as f:
            f.write("TITLE random intensities\ncell %g %g %g 90 90 90\nspgr P 1\nD_MIN %g\nHKLFIL obs.hkl\n"
                    % (A, B, C, DMIN))
        views = [("c_obs", 3, 0, 0), ("c_calc", 3, 0, 1), ("c_diff", 3, 0, 2), ("b_layer1", 2, 1, 2)]
        steps = ["menu 40007", f"selector {d}/o.tkr", f"snapshot 2 {d}/c_obs.svg", "menu 40014",
                 f"snapshot 2 {d}/c_calc.svg", "menu 40017", f"snapshot 2 {d}/c_diff.svg", "menu 40101",
                 "menu 40104", f"snapshot 2 {d}/b_layer1.svg", "menu 40113"]
        with open(os.path.join(d, "run.txt"), "w") as f:
            f.write("\n".join(steps) + "\n")
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=d, QUELVANE_SCRIPT=os.path.join(d, "run.txt"))
        res = subprocess.run([ref.driver()], cwd=d, env=env, capture_output=True, text=True)
        ref.check(res.returncode == 0, f"quelvane failed: {res.stderr[-500:]}")
        for name, axis, layer, mode in views:
            path = os.path.join(d, name + ".svg")
            if not os.path.exists(path):
                ref.check(False, f"no picture {name}")
                continue
            w, h, got = svg_circles(path)
            compare(name, got, expected(rows, axis, layer, mode, w, h))
    ref.finish()


main()
