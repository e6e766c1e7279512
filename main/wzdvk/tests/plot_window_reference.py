"""The live plot follows its window: pictures of the plot pane at two window
sizes and after a zoom.

wzdvk refines the example offscreen, then the script gives the main window
800x600 pixels, then 1600x1000, then zooms with a rubber band, saving the
plot pane as shown (PNG) and as drawn (SVG) each time.  In every picture the
frame fills the pane as it is then but the room of the numbers and titles
(0.15 to 0.97 across, 0.11 to 0.91 up: not a square or a middle part of
it), the observed markers are
one character cell (0.01 x 0.01 of the pane) and stay inside the frame; after
the zoom no observed or calculated value is drawn among the reflection ticks;
the title's Chi2 is the pattern's all-points Chi2 of the last cycle and says
so.  The pictures match the committed ones (at most 1% of the pixels differ
by more than 40 in a channel).
Arguments: the example directory, its code, its data file, the directory of
the committed pictures.
"""
import os
import re
import shutil
import subprocess
import tempfile
import xml.etree.ElementTree as ET

import telk_reference as ref

Image, ImageChops = ref.require("PIL.Image", "PIL.ImageChops")

NS = "{http://www.w3.org/2000/svg}"
SIZES = {"800x600": (800, 600), "1600x1000": (1600, 1000)}
NAMES = ["plot-800x600", "plot-1600x1000", "plot-zoom"]
# The plotting area in fractions of the pane: left, bottom, right, top.
AREA = (0.15, 0.11, 0.97, 0.91)


def is_red(p):
    return p[0] > 200 and p[1] < 80 and p[2] < 80


def is_dark(p):
    return max(p) < 80


def is_green(p):
    return p[0] < 60 and 100 < p[1] < 160 and p[2] < 60


def frame_of(img):
    """Columns and rows of the frame: the black lines most of the pane long."""
    w, h = img.size
    px = img.load()
    cols = [x for x in range(w) if sum(1 for y in range(h) if px[x, y] == (0, 0, 0)) > 0.65 * h]
    rows = [y for y in range(h) if sum(1 for x in range(w) if px[x, y] == (0, 0, 0)) > 0.65 * w]
    if not cols or not rows:
        return None
    return min(cols), max(cols), min(rows), max(rows)


example, code, data_file, committed = ref.args()[:4]
pictures, svgs = {}, {}
with tempfile.TemporaryDirectory() as work:
    for f in (code + ".pcr", data_file):
        shutil.copy(os.path.join(example, f), work)
    steps = []
    for name, (w, h) in SIZES.items():
        steps += [f"resize plot {w} {h}", f"snapshot plot {work}/plot-{name}.png",
                  f"snapshot plot {work}/plot-{name}.svg", f"snapshot root {work}/window-{name}.png"]
    steps += ["drag plot 0.17 0.80 0.35 0.50", f"snapshot plot {work}/plot-zoom.png",
              f"snapshot plot {work}/plot-zoom.svg", f"snapshot root {work}/window-zoom.png", "menu 40004"]
    with open(os.path.join(work, "steps.txt"), "w") as s:
        s.write("\n".join(steps) + "\n")
    env = dict(os.environ, HOME=work, QT_QPA_PLATFORM="offscreen", WZDVK_SCRIPT=os.path.join(work, "steps.txt"))
    r = subprocess.run([ref.driver(), code, data_file], cwd=work, env=env, capture_output=True, text=True)
    if not ref.check(r.returncode == 0, f"wzdvk failed: {r.stdout[-2000:]} {r.stderr}"):
        ref.finish()
    for name in NAMES:
        pictures[name] = Image.open(os.path.join(work, name + ".png")).convert("RGB")
        svgs[name] = ET.fromstring(open(os.path.join(work, name + ".svg")).read())
    listing = open(os.path.join(work, code + ".out"), errors="replace").read()
    keep = os.environ.get("TELK_KEEP_PICTURES")
    if keep:
        os.makedirs(keep, exist_ok=True)
        for f in os.listdir(work):
            if f.endswith(".png"):
                shutil.copy(os.path.join(work, f), keep)

# The pane grows with the window, and the frame with the pane.
ref.check(pictures["plot-1600x1000"].size[0] > pictures["plot-800x600"].size[0] + 300 and
          pictures["plot-1600x1000"].size[1] > pictures["plot-800x600"].size[1] + 300,
          f"plot pane {pictures['plot-800x600'].size} at 800x600 and {pictures['plot-1600x1000'].size} at 1600x1000")
frames = {}
for name in NAMES:
    img = pictures[name]
    w, h = img.size
    f = frame_of(img)
    frames[name] = f
    if not ref.check(f is not None, f"{name}: no frame"):
        continue
    left, right, top, bottom = f
    ref.check(abs(left - AREA[0] * w) <= 2 and abs(right - AREA[2] * w) <= 2 and
              abs(top - (1 - AREA[3]) * h) <= 2 and abs(bottom - (1 - AREA[1]) * h) <= 2,
              f"{name}: frame at columns {left}-{right} and rows {top}-{bottom} of a {w}x{h} pane, not {AREA}")
    ref.check(right - left >= 0.8 * w and bottom - top >= 0.8 * h,
              f"{name}: the frame ({right - left}x{bottom - top}) leaves more than a fifth of the {w}x{h} pane")
    # No marker outside the frame.
    px = img.load()
    astray = [(x, y) for y in range(h) for x in range(w)
              if is_red(px[x, y]) and not (left <= x <= right and top <= y <= bottom)]
    ref.check(not astray, f"{name}: {len(astray)} red pixels outside the frame, first {astray[:5]}")

# Markers one character cell of 0.01 x 0.01 of the pane.
for name in NAMES:
    root = svgs[name]
    w, h = float(root.get("width")), float(root.get("height"))
    red = [p.get("d") for p in root.iter(NS + "path") if p.get("stroke") == "#ff0000"]
    m = re.match(r"M(-?[\d.]+) (-?[\d.]+)h([\d.]+)M(-?[\d.]+) (-?[\d.]+)v([\d.]+)", red[0] if red else "")
    if ref.check(m is not None, f"{name}: no observed markers"):
        across, down = float(m.group(3)), float(m.group(6))
        ref.check(abs(across - 0.01 * w) < 0.6 and abs(down - 0.01 * h) < 0.6,
                  f"{name}: markers {across} x {down} pixels in a {w:.0f} x {h:.0f} pane, not 0.01 x 0.01 of it")

# After the zoom the reflection ticks stay clear of the data: between the foot
# of the pattern (Ymin, t above the ticks' tops) and the ticks' ends only ticks
# and the difference curve are drawn.
img = pictures["plot-zoom"]
w, h = img.size
px = img.load()
if frames["plot-zoom"]:
    left, right, top, bottom = frames["plot-zoom"]
    green_rows = [y for y in range(top + 1, bottom) for x in range(left + 1, right) if is_green(px[x, y])]
    if ref.check(green_rows, "plot-zoom: no reflection ticks"):
        t_top, t_end = min(green_rows), max(green_rows)
        foot = t_top - (t_end - t_top) / 2
        axis_marks = left + 0.008 * w + 2  # the y axis's own tick marks
        data = [(x, y) for y in range(int(foot) + 2, t_end + 1) for x in range(int(axis_marks) + 1, right)
                if is_red(px[x, y]) or is_dark(px[x, y])]
        ref.check(not data, f"plot-zoom: {len(data)} observed or calculated pixels among the ticks (rows "
                            f"{int(foot) + 2}-{t_end}), first {data[:5]}")

# The title's Chi2: the pattern's over all points in the last cycle.
texts = ["".join(t.itertext()) for t in svgs["plot-1600x1000"].iter(NS + "text")]
title = next((t for t in texts if "Chi2:" in t), "")
m = re.fullmatch(r"Cycle:([ \d]{3})     Chi2:(.{10})" + re.escape(data_file), title)
last = re.findall(r"WITH ALL NON-EXCLUDED POINTS FOR PATTERN:  1\n\n => R-Factors: .{20} Chi2:(.{10})", listing)
if ref.check(m is not None and last, f"title line {title!r}, R-Factors lines {last[-1:]}"):
    ref.check(m.group(2).strip() == last[-1].strip(),
              f"title Chi2 {m.group(2).strip()} against {last[-1].strip()} on the last all-points R-Factors line")

# Against the committed pictures.
for name in NAMES:
    actual = pictures[name]
    expected = Image.open(os.path.join(committed, name + ".png")).convert("RGB")
    if not ref.check(actual.size == expected.size, f"{name}: size {actual.size} against {expected.size}"):
        continue
    diff = ImageChops.difference(actual, expected)
    bad = sum(1 for p in diff.getdata() if max(p) > 40)
    share = bad / (actual.size[0] * actual.size[1])
    if share > 0.01:
        os.makedirs("plot-window-failures", exist_ok=True)
        actual.save(os.path.join("plot-window-failures", name + ".png"))
        diff.point(lambda v: 255 if v > 40 else 0).save(os.path.join("plot-window-failures", "diff-" + name + ".png"))
    ref.check(share <= 0.01, f"{name}: {share:.2%} of the pixels differ from the committed picture")
ref.finish()
