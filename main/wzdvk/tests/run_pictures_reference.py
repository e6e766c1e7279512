"""What the window shows after a run: the text pane and the plot pane, as
pictures, after a sequential run of two files and after a single run.

Each run is made offscreen and on an X display (Xvfb, when it is
installed).  In every picture of the text pane no line is cut at the pane's
right edge (no glyph in the last columns of the text area) and the pane holds
the lines whose ends were cut before: the per-file Chi2 lines of the
sequential run, the R-Factors lines of the single run.  In every picture of
the plot pane the frame spans more than four fifths of the pane across and
up, whatever the pane's shape.
Arguments: the example directory (brucite).  TELK_KEEP_PICTURES=DIR keeps
the pictures for looking at.
"""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

Image = ref.require("PIL.Image")

RUNS = {"sequential": ["seq", "brucite", "scan.xy", "1", "2", "y"], "single": ["brucite", "brucite.xy"]}
# Lines that must be in the pane, whole, after each run.
EXPECTED = {"sequential": ["## Zandrovi processing scan1.xy", "## Zandrovi processing scan2.xy"],
            "single": [" => R-Factors:"]}


def text_area_right(img):
    """The last column of the text area: the rightmost column mostly white."""
    w, h = img.size
    px = img.load()
    rows = range(h // 10, h - h // 10)
    for x in range(w - 1, -1, -1):
        if sum(1 for y in rows if px[x, y] == (255, 255, 255)) > 0.6 * len(rows):
            return x
    return None


def cut_rows(img, right):
    """Rows with a glyph pixel in the last three columns of the text area."""
    px = img.load()
    h = img.size[1]
    return [y for y in range(2, h - 2) for x in range(right - 2, right + 1) if max(px[x, y]) < 110]


def frame_of(img):
    """Columns and rows of the frame: the black lines most of the pane long."""
    w, h = img.size
    px = img.load()
    cols = [x for x in range(w) if sum(1 for y in range(h) if px[x, y] == (0, 0, 0)) > 0.6 * h]
    rows = [y for y in range(h) if sum(1 for x in range(w) if px[x, y] == (0, 0, 0)) > 0.6 * w]
    if not cols or not rows:
        return None
    return min(cols), max(cols), min(rows), max(rows)


example = ref.args()[0]
xvfb_run = os.path.join(os.environ["TELK_SOURCE_DIR"], "tests", "support", "xvfb_run.sh")
platforms = ["offscreen"] + (["xcb"] if shutil.which("Xvfb") else [])
keep = os.environ.get("TELK_KEEP_PICTURES")
for platform in platforms:
    for run, args in RUNS.items():
        label = f"{run} run ({platform})"
        work = tempfile.mkdtemp(prefix="wzdvk-pictures-")
        shutil.copy(os.path.join(example, "brucite.pcr"), work)
        shutil.copy(os.path.join(example, "brucite.xy"), work)
        for scan in ("scan1.xy", "scan2.xy"):
            shutil.copy(os.path.join(example, "brucite.xy"), os.path.join(work, scan))
        with open(os.path.join(work, "steps.txt"), "w") as s:
            s.write(f"snapshot text {work}/text.png\nsnapshot text {work}/text.txt\n"
                    f"snapshot plot {work}/plot.png\nsnapshot root {work}/window.png\nmenu 40004\n")
        command = [ref.driver()] + args
        if platform == "xcb":
            command = [xvfb_run, "-s", "-screen 0 1600x1000x24"] + command
        env = dict(os.environ, HOME=work, QT_QPA_PLATFORM=platform, WZDVK_SCRIPT=os.path.join(work, "steps.txt"))
        r = subprocess.run(command, cwd=work, env=env, capture_output=True, text=True, timeout=240)
        if not ref.check(r.returncode == 0 and os.path.exists(os.path.join(work, "plot.png")),
                         f"{label}: wzdvk failed: {r.stdout[-2000:]} {r.stderr[-2000:]}"):
            continue
        if keep:
            os.makedirs(keep, exist_ok=True)
            for name in ("text", "plot", "window"):
                shutil.copy(os.path.join(work, name + ".png"), os.path.join(keep, f"{run}-{platform}-{name}.png"))

        shown = open(os.path.join(work, "text.txt")).read().splitlines()
        for start in EXPECTED[run]:
            line = next((l for l in shown if start in l), None)
            ref.check(line is not None and ("Chi2" in line), f"{label}: no line {start!r} with its Chi2 in the pane")

        text = Image.open(os.path.join(work, "text.png")).convert("RGB")
        right = text_area_right(text)
        if ref.check(right is not None and right > text.size[0] // 2, f"{label}: no text area in the text pane"):
            cut = cut_rows(text, right)
            ref.check(not cut, f"{label}: lines cut at the text pane's right edge (column {right}), rows {cut[:8]}")

        plot = Image.open(os.path.join(work, "plot.png")).convert("RGB")
        w, h = plot.size
        f = frame_of(plot)
        if ref.check(f is not None, f"{label}: no frame in the plot pane"):
            left, right, top, bottom = f
            ref.check(right - left > 0.8 * w and bottom - top > 0.8 * h,
                      f"{label}: the frame is {right - left}x{bottom - top} in a {w}x{h} plot pane")
ref.finish()
