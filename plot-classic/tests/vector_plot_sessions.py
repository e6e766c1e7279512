"""cardomex's PostScript and HP-GL plots in whole runs, offscreen, driven by
the kit's script: a portrait and a landscape file from the menu rendered by
ghostscript on a letter page, their bounding box, the portrait picture
against the screen's (the curve's height along the frame); the HP-GL plot
rendered by hp2xx against the same curve, its records one a line as the
plotter's; the viewers of the settings started through their argument
vectors (stubs that record them); the EPS keyword on brucite.xy well under
a megabyte, its size growing with the points drawn."""
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
Image = ref.require("PIL.Image")

prog = ref.driver()
root = os.environ["TELK_SOURCE_DIR"]
work = tempfile.mkdtemp(prefix="cardomex-vector-")
env = dict(os.environ, HOME=os.path.join(work, "home"), QT_QPA_PLATFORM="offscreen", CARDOMEX=work)
for k in ("CARDOMEX_SCRIPT", "ZANDROVI"):
    env.pop(k, None)
os.makedirs(env["HOME"])
os.makedirs(os.path.join(work, "bin"))

# Viewer stubs on the PATH, named as the settings file writes them.
calls = os.path.join(work, "calls.txt")
stubs = {}
for name in ("psviewer", "hglviewer"):
    stubs[name] = os.path.join(work, "bin", name)
    with open(stubs[name], "w") as f:
        f.write(f'#!/bin/sh\necho "$0 $*" >> "{calls}"\n')
    os.chmod(stubs[name], 0o755)
env["PATH"] = os.path.join(work, "bin") + ":" + os.environ.get("PATH", "/usr/bin:/bin")
with open(os.path.join(work, "cardomex.set"), "w") as f:
    f.write("[SYSTEM APPLICATIONS]\nPostScriptViewer = psviewer\nHGLviewer        = hglviewer\n")

# Two broad peaks on a flat background: the curve's height changes slowly
# along the frame, so a pixel of difference in x moves it little.
x = np.arange(10.0, 60.0001, 0.25)
y = 100 + 3000 * np.exp(-0.5 * ((x - 25) / 6) ** 2) + 1500 * np.exp(-0.5 * ((x - 45) / 5) ** 2)
np.savetxt(os.path.join(work, "run.dat"), np.column_stack([x, y]), fmt="%.4f")

script = (
    # portrait (the dialog's start), the viewer started on it
    "menu 132\nbutton 3 0\nselector " + os.path.join(work, "plot") + "\nbox 1 PostScript plot.EPS file has been created\n"
    "button 3 0\n"
    # landscape, no viewer
    "menu 132\nbutton 1 0\nbutton 3 0\nselector " + os.path.join(work, "land.ps") +
    "\nbox 1 PostScript land.ps file has been created\nbutton 4 0\n"
    # HP-GL, its viewer started
    "menu 133\nbutton 3 0\nselector " + os.path.join(work, "plot") + "\nbox 1 HPGL plot.HGL file has been created\n"
    "button 3 0\n"
    "snapshot 0 screen.png\n"
    "close 0\nbox 1 Do you really want to quit\n")
with open(os.path.join(work, "s.script"), "w") as f:
    f.write(script)
r = subprocess.run([prog, "run.dat"], cwd=work, env=dict(env, CARDOMEX_SCRIPT=os.path.join(work, "s.script")),
                   capture_output=True, text=True, timeout=120)
ref.check(r.returncode == 0, f"session: status {r.returncode}: {r.stderr[-800:]}")


def lines(path):
    with open(path, encoding="latin-1") as f:
        return f.read().split("\n")[:-1]


def render_ps(path, png):
    r = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sPAPERSIZE=letter", "-dFIXEDMEDIA",
                        "-sDEVICE=png16m", "-r72", "-sOutputFile=" + png, path], capture_output=True, text=True)
    ref.check(r.returncode == 0 and os.path.exists(png), f"ghostscript on {path}: {r.stderr[-300:]}")
    return np.asarray(Image.open(png).convert("RGB")).astype(int)


# ---- The files as the records say: the letter page in both orientations
portrait, landscape = lines(os.path.join(work, "plot.EPS")), lines(os.path.join(work, "land.ps"))
box = "%%BoundingBox: 0  0  612  792" + " " * 18
for name, v in (("portrait", portrait), ("landscape", landscape)):
    ref.check(v[0] == "%!PS-Adobe-1.0" and v[5] == box, f"{name}: header {v[:6]}")
    ref.check(v[-2:] == ["showpage", "%%EOF"], f"{name}: ends {v[-2:]}")
    bad = [l for l in v if re.fullmatch(r" *-?[\d.*]+ +-?[\d.*]+ (moveto|lineto)", l) and len(l) != 25]
    ref.check(not bad, f"{name}: moveto and lineto records not in F8.2: {bad[:3]}")
ref.check(portrait[9] == "%%portrait orientation", f"portrait: {portrait[9]!r}")
ref.check(landscape[9:12] == ["%%landscape orientation", "90 rotate", "0.00 -612.00 translate"],
          f"landscape: {landscape[9:12]}")

ps = render_ps(os.path.join(work, "plot.EPS"), os.path.join(work, "plot.png"))
land = render_ps(os.path.join(work, "land.ps"), os.path.join(work, "land.png"))
ref.check(ps.shape[:2] == (792, 612) and land.shape[:2] == (792, 612), f"letter pages: {ps.shape} {land.shape}")


def blue(a):
    return (a[:, :, 2] > 150) & (a[:, :, 0] < 100) & (a[:, :, 1] < 100)


def dark(a):
    return a.sum(axis=2) < 200


def frame_of(mask):
    """The frame: the two columns and the two rows with the most dark pixels."""
    order = np.argsort(mask.sum(axis=0))[::-1]
    left, right = sorted((order[0], next(c for c in order if abs(c - order[0]) > mask.shape[1] * 0.3)))
    rorder = np.argsort(mask[:, left:right + 1].sum(axis=1))[::-1]
    top, bottom = sorted((rorder[0], next(r for r in rorder if abs(r - rorder[0]) > mask.shape[0] * 0.2)))
    return left, right, top, bottom


def heights(curve, frame, skip_top=0.03):
    """Height of the curve (fraction of the frame) at frame fractions 0.03 .. 0.7."""
    left, right, top, bottom = frame
    out = []
    for f in np.linspace(0.03, 0.7, 40):
        c = int(round(left + f * (right - left)))
        rows = np.nonzero(curve[top + int(skip_top * (bottom - top)):bottom - 3, c - 1:c + 2].any(axis=1))[0]
        out.append((bottom - (rows[0] + top + int(skip_top * (bottom - top)))) / (bottom - top) if rows.size else -1)
    return np.array(out)


screen = np.asarray(Image.open(os.path.join(work, "screen.png")).convert("RGB")).astype(int)
screen_frame = frame_of(dark(screen))
want = heights(blue(screen), screen_frame)
ref.check(want.min() > 0 and want.max() > 0.8, f"the screen's curve: {want}")
# The portrait page: the frame box is 130..557 by 456..732 points (y labels on), y upwards from the page bottom.
ps_frame = frame_of(dark(ps))
ref.check(np.abs(np.array(ps_frame) - (130, 557, 792 - 732, 792 - 456)).max() <= 1, f"portrait frame at {ps_frame}")
got = heights(blue(ps), ps_frame)
ref.check(np.abs(got - want).max() < 0.03, f"PostScript curve against the screen's: {np.abs(got - want).max():.3f}")
# Landscape: the page turned back shows the same curve in the wider frame.
turned = np.rot90(land, -1)
land_frame = frame_of(dark(turned))
got = heights(blue(turned), land_frame)
ref.check(np.abs(got - want).max() < 0.03, f"landscape curve against the screen's: {np.abs(got - want).max():.3f}")

# ---- HP-GL: the records, then hp2xx's picture against the screen's curve
hgl = lines(os.path.join(work, "plot.HGL"))
ref.check(hgl[0] == " IN; PS4;SP1;RO 0;", f"HP-GL start: {hgl[0]!r}")
ref.check(hgl[1:6] == [" PU 1500., 1200.", " PD 1500., 6500.", " PD10500., 6500.", " PD10500., 1200.",
                       " PD 1500., 1200."], f"HP-GL frame: {hgl[1:6]}")
record = re.compile(r" (P[UD][ \d.-]{6},[ \d.-]{6}|LB [^\x03]*\x03;|DI[01]\.0000, [01]\.0000; |SI 0\.285, 0\.375"
                    r"|CI [ \d.]{6};|WG [ \d.]{6}, 0, 360; |[ER]R[ \d.]{6},[ \d.]{6})")
odd = [l for l in hgl[1:] if not record.fullmatch(l)]
ref.check(not odd, f"HP-GL records that are not one instruction group: {odd[:3]}")
ref.check(not any(re.search(r"SP[02-9]|LT", l) for l in hgl), "one pen, solid lines")
hgl_png = os.path.join(work, "hgl.png")
r = subprocess.run(["hp2xx", "-q", "-m", "png", "-d", "300", "-f", hgl_png, os.path.join(work, "plot.HGL")],
                   capture_output=True, text=True, cwd=work)
ref.check(r.returncode == 0 and os.path.exists(hgl_png), f"hp2xx: {r.stderr[-300:]}")
pic = np.asarray(Image.open(hgl_png).convert("RGB")).astype(int)
rows, cols = np.nonzero(dark(pic))  # hp2xx's page is the drawing's extent on a paper of its own: the drawing cut out
pic = pic[rows.min():rows.max() + 1, cols.min():cols.max() + 1]
hgl_frame = frame_of(dark(pic))
got = heights(dark(pic), hgl_frame, skip_top=0.05)
ref.check(np.abs(got - want).max() < 0.04, f"HP-GL curve against the screen's: {np.abs(got - want).max():.3f}")

# ---- The viewers: each started once on its file, its argument vector as given
for _ in range(100):
    if os.path.exists(calls) and len(open(calls).read().splitlines()) >= 2:
        break
    subprocess.run(["sleep", "0.05"])
started = sorted(open(calls).read().splitlines()) if os.path.exists(calls) else []
ref.check(started == sorted([f"{stubs['psviewer']} {os.path.join(work, 'plot.EPS')}",
                             f"{stubs['hglviewer']} {os.path.join(work, 'plot.HGL')}"]), f"viewers: {started}")

# ---- The EPS keyword: brucite.xy well under a megabyte; the file grows with
# the points drawn (the curve's records), not with the window.
shutil.copy(os.path.join(root, "examples", "brucite", "brucite.xy"), work)
with open(os.path.join(work, "b.cmd"), "w") as f:
    f.write("FILE brucite.xy 1\nEPS\n")
r = subprocess.run([prog, "b.cmd"], cwd=work, env=env, capture_output=True, text=True, timeout=120)
size = os.path.getsize(os.path.join(work, "brucite.EPS")) if os.path.exists(os.path.join(work, "brucite.EPS")) else 0
ref.check(r.returncode == 0 and 0 < size < 1_000_000, f"brucite.EPS: {size} bytes, {r.stderr[-300:]}")
sizes = []
for n in (200, 400):
    xs = np.linspace(10, 60, n)
    np.savetxt(os.path.join(work, f"p{n}.dat"), np.column_stack([xs, 100 + 50 * np.sin(xs)]), fmt="%.4f")
    with open(os.path.join(work, f"p{n}.cmd"), "w") as f:
        f.write(f"FILE p{n}.dat 1\nEPS\n")
    r = subprocess.run([prog, f"p{n}.cmd"], cwd=work, env=env, capture_output=True, text=True, timeout=120)
    ref.check(r.returncode == 0, f"p{n}: {r.stderr[-300:]}")
    sizes.append(os.path.getsize(os.path.join(work, f"p{n}.EPS")))
per_point = (sizes[1] - sizes[0]) / 200
ref.check(20 <= per_point <= 120, f"bytes a point drawn: {per_point} ({sizes})")

ref.finish()
