"""The live plot of a bundled example, read back from its SVG.

wzdvk refines the example offscreen and saves the plot pane as SVG.  In it:
the observed markers, the calculated and the difference curves map to the
data through the plotting area (0.15 to 0.97 across the pane, 0.11 to 0.91 up
it) and the plot units
(Xmin..Xmax, Ymin - 3 Ystep..Ymax + Ystep); every reflection tick sits at
cctbx's two_theta(hkl, lambda) of the refined cell plus the refined Zero,
between Ymin - t and Ymin - 3t with t = Ystep/4; colours and the title line are
as the plot's tables give them.
Arguments: the example directory, its code and its data file.
"""
import math
import os
import re
import shutil
import subprocess
import tempfile
import xml.etree.ElementTree as ET

import telk_reference as ref

uctbx, crystal, miller = ref.require("cctbx.uctbx", "cctbx.crystal", "cctbx.miller")

RED, BLACK, BLUE, GREEN = "#ff0000", "#000000", "#0000ff", "#008000"
# The plotting area in fractions of the pane: left, bottom, right, top.
AREA = (0.15, 0.11, 0.97, 0.91)
NS = "{http://www.w3.org/2000/svg}"


def numbers_after(lines, header):
    """The numbers of the line after the first line starting with header."""
    for k, line in enumerate(lines):
        if line.startswith(header):
            values = []
            for v in lines[k + 1].split():
                try:
                    values.append(float(v))
                except ValueError:
                    break
            return values
    raise SystemExit(f"no line {header!r} in the control file")


def path_points(d):
    """Absolute points of a path of M, L, h and v steps, one list per M."""
    runs, x, y = [], 0.0, 0.0
    for op, a, b in re.findall(r"([MLhv])(-?[\d.]+)(?: (-?[\d.]+))?", d):
        if op == "M":
            x, y = float(a), float(b)
            runs.append([(x, y)])
        elif op == "L":
            x, y = float(a), float(b)
            runs[-1].append((x, y))
        elif op == "h":
            x += float(a)
            runs[-1].append((x, y))
        else:
            y += float(a)
            runs[-1].append((x, y))
    return runs


def data_points(path):
    """(x, y) of every line that starts with two numbers."""
    points = []
    for line in open(path):
        try:
            points.append(tuple(map(float, line.split()[:2])))
        except ValueError:
            pass
    return [p for p in points if len(p) == 2]


example, code, data_file = ref.args()[:3]
with tempfile.TemporaryDirectory() as work:
    for f in (code + ".pcr", data_file):
        shutil.copy(os.path.join(example, f), work)
    svg_file = os.path.join(work, "plot.svg")
    with open(os.path.join(work, "steps.txt"), "w") as s:
        s.write(f"snapshot plot {svg_file}\nmenu 40004\n")
    env = dict(os.environ, HOME=work, QT_QPA_PLATFORM="offscreen", WZDVK_SCRIPT=os.path.join(work, "steps.txt"))
    r = subprocess.run([ref.driver(), code, data_file], cwd=work, env=env, capture_output=True, text=True)
    if not ref.check(r.returncode == 0 and os.path.exists(svg_file), f"wzdvk failed: {r.stdout[-2000:]} {r.stderr}"):
        ref.finish()
    svg_text = open(svg_file).read()
    pcr = open(os.path.join(work, code + ".pcr")).read().splitlines()
    data = data_points(os.path.join(work, data_file))

ref.check("nan" not in svg_text.lower(), "the SVG holds a NaN")
root = ET.fromstring(svg_text)
W, H = float(root.get("width")), float(root.get("height"))

# Refined values of the run (the rewritten control file).
zero = numbers_after(pcr, "!  Zero")[0]
cell = numbers_after(pcr, "!     a          b         c")[:6]
# One tick per reflection and wavelength component (two when Lambda2 differs).
lambda1, lambda2 = numbers_after(pcr, "! Lambda1")[:2]
wavelengths = [lambda1] + ([lambda2] if lambda2 >= 0.001 and abs(lambda2 - lambda1) >= 1e-6 else [])
thmin, _, thmax = numbers_after(pcr, "!NCY")[6:9]

group = next(line.split("<--")[0].strip() for line in pcr if "<--Space group symbol" in line)
nex = int(numbers_after(pcr, "!Job")[4])
excluded = [tuple(numbers_after(pcr, "! Excluded regions")[:2])] if nex else []
if nex > 1:
    k = next(i for i, line in enumerate(pcr) if line.startswith("! Excluded regions"))
    excluded = [tuple(float(v) for v in pcr[k + 1 + j].split()[:2]) for j in range(nex)]

# The plot's limits from the data (profile rule).
in_range = [(x, y) for x, y in data if thmin <= x <= thmax]
x1, x2 = min(x for x, _ in in_range), max(x for x, _ in in_range)
for lo, hi in excluded:
    if x1 >= lo:
        x1 = max(x1, hi)
    if lo <= x2 <= hi:
        x2 = lo
xmin, xmax = max(x1, thmin), min(x2, thmax)
ymin = max(0.0, min(y for _, y in in_range))
ymax = max(y for x, y in in_range if not any(lo <= x <= hi for lo, hi in excluded))
inside = [(x, y) for x, y in data if xmin <= x <= xmax]
ystep = 0.08 * (ymax - ymin)
bottom, top = ymin - 3 * ystep, ymax + ystep


def to_plot(px, py):
    """An SVG point (pixel centre) back to plot units."""
    gx, gy = (px - 0.5) / W, 1 - (py - 0.5) / H
    fx, fy = (gx - AREA[0]) / (AREA[2] - AREA[0]), (gy - AREA[1]) / (AREA[3] - AREA[1])
    return xmin + fx * (xmax - xmin), bottom + fy * (top - bottom)


paths = {}
for p in root.iter(NS + "path"):
    paths.setdefault(p.get("stroke"), []).append(p.get("d"))
for colour in (RED, BLACK, BLUE, GREEN):
    ref.check(colour in paths, f"no path drawn in {colour}")

xtol, ytol = 2e-3, 2e-4 * (top - bottom)

# Observed points: red crosses centred on the data.
crosses = [run for d in paths.get(RED, []) for run in path_points(d)]
centres = [to_plot(crosses[k][0][0] + (crosses[k][1][0] - crosses[k][0][0]) / 2, crosses[k][0][1])
           for k in range(0, len(crosses) - 1, 2)]
ref.check(len(centres) == len(inside), f"{len(centres)} observed markers for {len(inside)} points")
worst = max((max(abs(cx - x) / xtol, abs(cy - min(max(y, bottom), top)) / ytol)
             for (cx, cy), (x, y) in zip(centres, inside)), default=99)
ref.check(worst <= 1, f"observed markers off the data by {worst:.2f} tolerances")

# Calculated (black) and difference (blue) curves share the data's x; the
# difference is Ymin - 2 Ystep + observed - calculated wherever neither is clipped.
calc = [to_plot(*q) for d in paths.get(BLACK, []) for run in path_points(d) if len(run) > 100 for q in run]
diff_runs = [[to_plot(*q) for q in run] for d in paths.get(BLUE, []) for run in path_points(d)]
diff = max(diff_runs, key=len, default=[])
ref.check(len(calc) == len(inside) and len(diff) == len(inside),
          f"{len(calc)} calculated and {len(diff)} difference points for {len(inside)}")
good = sum(1 for (xc, yc), (xd, yd), (x, y) in zip(calc, diff, inside)
           if abs(xc - x) < xtol and abs(xd - x) < xtol and
           (not bottom < yd < top or not bottom < yc < top or abs(yd - (ymin - 2 * ystep + y - yc)) < 2 * ytol))
ref.check(good == len(inside), f"{len(inside) - good} points where the curves do not map to the data")
zero_lines = [run for run in diff_runs if len(run) == 2]
ref.check(any(abs(a[1] - (ymin - 2 * ystep)) < ytol and abs(a[0] - xmin) < xtol and abs(b[0] - xmax) < xtol
              for a, b in zero_lines), "no blue zero line at Ymin - 2 Ystep across the plot")

# Ticks against cctbx.
t = ystep / 4
ticks = []
for d in paths.get(GREEN, []):
    for run in path_points(d):
        (x1, y1), (x2, y2) = to_plot(*run[0]), to_plot(*run[1])
        ref.check(abs(x1 - x2) < 1e-6 and abs(y1 - (ymin - t)) < ytol and abs(y2 - (ymin - 3 * t)) < ytol,
                  f"tick from {x1, y1} to {x2, y2}, not from Ymin - t to Ymin - 3t")
        ticks.append(x1)
uc = uctbx.unit_cell(cell)
cs = crystal.symmetry(unit_cell=uc, space_group_symbol=group)
stored = []
for wavelength in wavelengths:
    d_min = wavelength / (2 * math.sin(math.radians(xmax / 2)))
    stored += [uc.two_theta(hkl, wavelength, deg=True)
               for hkl in miller.build_set(cs, anomalous_flag=False, d_min=d_min * 0.999).indices()]
stored = [s for s in stored if xmin < s < xmax]
expected = sorted({round(s, 4) + zero for s in stored})
ref.check(len(ticks) == len(stored), f"{len(ticks)} ticks for {len(stored)} cctbx reflections")
tick_tol = 0.003
missing = [e for e in expected if min((abs(e - x) for x in ticks), default=9) > tick_tol]
extra = [x for x in ticks if min((abs(e - x) for e in expected), default=9) > tick_tol]
ref.check(not missing, f"{len(missing)} cctbx positions without a tick, first {missing[:5]}")
ref.check(not extra, f"{len(extra)} ticks at no cctbx position, first {extra[:5]}")
print(f"{len(ticks)} ticks for {len(stored)} cctbx reflections at {len(expected)} positions (Zero {zero}), worst "
      f"{max(min(abs(e - x) for x in ticks) for e in expected):.5f} degrees")

# Frame, axis titles and the title line, in black.
texts = {"".join(t.itertext()): t for t in root.iter(NS + "text")}
for title in ("2Theta", "Intensity (arb. units)"):
    ref.check(title in texts and texts[title].get("fill") == BLACK, f"no black axis title {title!r}")
line = next((k for k in texts if "Chi2:" in k), "")
m = re.fullmatch(r"Cycle:([ \d]{3})     Chi2:(.{10})" + re.escape(data_file), line)
ref.check(m is not None and texts[line].get("fill") == BLACK, f"title line {line!r}")
if m:
    ref.check(int(m.group(1)) > 0 and float(m.group(2)) > 0, f"title line {line!r}: cycle or Chi2")
frames = [e for e in root.iter(NS + "rect") if e.get("stroke") == BLACK and e.get("fill") is None]
ref.check(len(frames) == 1 and abs(float(frames[0].get("x")) - (AREA[0] * W + 0.5)) < 0.01 and
          abs(float(frames[0].get("width")) - (AREA[2] - AREA[0]) * W) < 0.01 and
          abs(float(frames[0].get("y")) - ((1 - AREA[3]) * H + 0.5)) < 0.01 and
          abs(float(frames[0].get("height")) - (AREA[3] - AREA[1]) * H) < 0.01, "one frame around the plotting area")
ref.finish()
