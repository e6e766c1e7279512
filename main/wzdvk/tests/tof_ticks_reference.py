"""The reflection ticks of a time-of-flight pattern in the live plot.

wzdvk refines the nickel time-of-flight example offscreen and saves the plot
pane (pattern 1) as SVG.  Every green tick, taken back to plot units through
the plotting area (0.15 to 0.97 across the pane) and the data's range, lies
at a reflection position of the pattern's .prf, which carries Zero, Dtt1 d
and the Dtt2 d^2 term (-1.44 d^2 here: up to 6 microseconds); every position
well inside the range has its tick.
Arguments: the example directory.
"""
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

example = ref.args()[0]
with tempfile.TemporaryDirectory() as work:
    for f in ("nickel_tof.pcr", "nickel_2banks.dat"):
        shutil.copy(os.path.join(example, f), work)
    svg_file = os.path.join(work, "plot.svg")
    with open(os.path.join(work, "steps.txt"), "w") as s:
        s.write(f"snapshot plot {svg_file}\nmenu 40004\n")
    env = dict(os.environ, HOME=work, QT_QPA_PLATFORM="offscreen", WZDVK_SCRIPT=os.path.join(work, "steps.txt"))
    r = subprocess.run([ref.driver(), "nickel_tof"], cwd=work, env=env, capture_output=True, text=True, timeout=300)
    prf_file = os.path.join(work, "nickel_tof_1.prf")
    if not ref.check(r.returncode == 0 and os.path.exists(svg_file) and os.path.exists(prf_file),
                     f"wzdvk failed: {r.stdout[-2000:]} {r.stderr}"):
        ref.finish()
    svg = open(svg_file).read()
    prf = open(prf_file).read().splitlines()

W = float(re.search(r'<svg[^>]* width="([\d.]+)"', svg).group(1))
green = re.search(r'stroke="#008000" d="([^"]*)"', svg)
ref.check(green is not None, "no green ticks in the plot")
ticks = sorted({float(a) for a in re.findall(r"M(-?[\d.]+) ", green.group(1))}) if green else []
data, positions = [], []
for line in prf[4:]:
    words = line.split()
    try:
        if "(" in line:
            positions.append(float(words[0]))
        elif len(words) == 5:
            data.append(float(words[0]))
    except ValueError:
        pass
xmin, xmax = min(data), max(data)


def to_plot(px):
    """An SVG x (pixel centre) back to plot units."""
    return xmin + ((px - 0.5) / W - 0.15) / (0.97 - 0.15) * (xmax - xmin)


at = [to_plot(x) for x in ticks]
off = [min(abs(t - p) for p in positions) for t in at]
ref.check(len(at) > 10 and max(off) < 0.2, f"{len(at)} ticks, up to {max(off, default=9):.3f} us from the .prf positions")
inside = [p for p in positions if xmin + 20 < p < xmax - 20]
lost = [p for p in inside if min((abs(t - p) for t in at), default=9) > 0.2]
ref.check(not lost, f"{len(lost)} positions without a tick, first {lost[:5]}")
print(f"{len(at)} ticks for {len(inside)} positions inside the range, worst {max(off, default=9):.4f} us")
ref.finish()
