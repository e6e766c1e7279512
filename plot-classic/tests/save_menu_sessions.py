"""cardomex's File menu saves in a whole run, offscreen, driven by the kit's
script: the XY file (an X range, a range refused, a cancelled dialog), the
INSTRM_0 file (its grid against scipy's natural spline), the multicolumn
XYN file and the XYY file read back with numpy; the plot as PostScript and
HP-GL rendered by ghostscript and hp2xx against the screen; the graphics
file saved, written as last.pgf at the quit and read back (the same
picture; cut and damaged files refused with their line); background and
selected points picked, saved and checked (d, Q, sinTheta/lambda); the
plot file of the data files saved and opened again (the same picture).  The data files live in a
folder whose name holds a dot; the XY and INSTRM_0 files go beside them."""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
interpolate = ref.require("scipy.interpolate")

prog = ref.driver()
work = tempfile.mkdtemp(prefix="cardomex-saves-")
env = dict(os.environ, HOME=os.path.join(work, "home"), QT_QPA_PLATFORM="offscreen", CARDOMEX=work)
for k in ("CARDOMEX_SCRIPT", "ZANDROVI"):
    env.pop(k, None)
os.makedirs(env["HOME"])
data = os.path.join(work, "runs.v2")
os.makedirs(data)

# Two patterns of different lengths: a peak on a sloping background.
x1 = np.arange(10.0, 60.0001, 0.25)
y1 = 200 + 2 * x1 + 5000 * np.exp(-0.5 * ((x1 - 33.3) / 0.4) ** 2)
x2 = np.arange(12.0, 50.0001, 0.5)
y2 = 150 + 3000 * np.exp(-0.5 * ((x2 - 25.0) / 0.6) ** 2)
np.savetxt(os.path.join(data, "run12.dat"), np.column_stack([x1, y1]), fmt="%.4f")
np.savetxt(os.path.join(data, "run13.dat"), np.column_stack([x2, y2]), fmt="%.4f")
with open(os.path.join(work, "two.cmd"), "w") as f:
    f.write('FILE "runs.v2/run12.dat" 1\nWAVE 1.5406\nFILE "runs.v2/run13.dat" 1\nPLOT\n')

xyn = os.path.join(work, "both")
xyy = os.path.join(work, "columns.xyy")
script = (
    # XY: 30 to 40; then a refused range (min above max); then Escape
    "menu 121\nfield 2 0 30\nfield 4 0 40\nbutton 7 0\nbox 1 run13_dat.XY has been created: it contains    21 points\n"
    "menu 121\nfield 2 0 45\nfield 4 0 35\nbutton 7 0\nbox 1 !! 2theta_min > 2theta_max !!\n"
    "menu 121\nkey 0 Escape\n"
    # INSTRM_0: 20 to 44.6 by 0.2 in the Zandrovi layout
    "menu 122\nfield 2 0 20\nfield 4 0 44.6\nfield 6 0 0.2\nbutton 9 0\n"
    "box 1 run13_INSTRM0.dat has been created: it contains   124 points\n"
    # XYN: X and Y of pattern 1, Y only of pattern 2, a name without extension
    "menu 119\nfield 6 0 0\nbutton 8 0\nselector " + xyn + "\nbox 1 The multicolumns both file has been created\n"
    # XYY: both patterns
    "menu 120\nbutton 6 0\nselector " + xyy + "\nbox 1 The multicolumns columns.xyy file has been created\n"
    # the plot as PostScript and HP-GL, names without extension
    "menu 132\nbutton 3 0\nselector " + os.path.join(work, "plot") + "\nbox 1 PostScript plot.EPS file has been created\n"
    "button 4 0\n"  # no viewer
    "menu 133\nbutton 3 0\nselector " + os.path.join(work, "plot") + "\nbox 1 HPGL plot.HGL file has been created\n"
    "button 4 0\n"
    "snapshot 0 screen.png\n"
    # the plot as a graphics file
    "menu 126\nselector " + os.path.join(work, "plot") + "\nbox 1 plot.PGF file has been created\n"
    # ... and as a plot file of the data files
    "menu 125\nselector " + os.path.join(work, "look") + "\nbox 1 look.CDMX file has been created\n"
    # selected points with the wavelength of pattern 1
    "menu 408\nclick 0 1 0.3 0.7\nclick 0 1 0.5 0.6\nclick 0 3 0.5 0.5\nmenu 409\nbox 1 Save selected points ?\n"
    "selector " + os.path.join(work, "wave") + "\n"
    # names without a dot in a folder whose name holds one: taken as chosen, no
    # extension added (the path holds a dot)
    "menu 132\nbutton 3 0\nselector " + os.path.join(data, "eps_plot") + "\nbox 1 PostScript eps_plot file has been created\n"
    "button 4 0\n"
    "menu 133\nbutton 3 0\nselector " + os.path.join(data, "hgl_plot") + "\nbox 1 HPGL hgl_plot file has been created\n"
    "button 4 0\n"
    "menu 125\nselector " + os.path.join(data, "cdmx_plot") + "\nbox 1 cdmx_plot file has been created\n"
    "close 0\nbox 1 Do you really want to quit\n")
with open(os.path.join(work, "saves.script"), "w") as f:
    f.write(script)
r = subprocess.run([prog, "two.cmd"], cwd=work, env=dict(env, CARDOMEX_SCRIPT=os.path.join(work, "saves.script")),
                   capture_output=True, text=True, timeout=120)
ref.check(r.returncode == 0, f"session: status {r.returncode}: {r.stderr[-800:]}")


def rows(path, comment="!"):
    with open(path) as f:
        return [l.rstrip("\n") for l in f if not l.startswith(comment)]


# ---- a plot file name without a dot in a folder whose name has one is
# written as chosen: the path holds a dot, so no extension is added
for name, head, ext in (("eps_plot", "%!PS", ".EPS"), ("hgl_plot", " IN;", ".HGL"), ("cdmx_plot", "[X_space]", ".CDMX")):
    ref.check(not os.path.exists(os.path.join(data, name + ext)), f"{name}: written with an extension added")
    with open(os.path.join(data, name)) as f:
        ref.check(f.readline().startswith(head), f"{name} written")

# ---- XY of the shown pattern (the last one read) beside its data file, the
# points on both limits kept
xy_path = os.path.join(data, "run13_dat.XY")
ref.check(os.path.exists(xy_path), "the XY file is beside its data file")
ref.check(not os.path.exists(os.path.join(work, "run13_dat.XY")), "no XY file in the current folder")
with open(xy_path) as f:
    head = [l.rstrip("\n") for l in f if l.startswith("!")]
ref.check(head[0].endswith("runs.v2/run13.dat") and head[0].startswith("! Initial file:   "), f"header: {head[0]}")
ref.check(head[-1] == "!" + "-" * 80, "the header ends with the dashes")
xy = np.array([[float(v) for v in l.split()] for l in rows(xy_path)])
inside = (x2 >= 30 - 1e-6) & (x2 <= 40 + 1e-6)
ref.check(xy.shape == (21, 2) and np.allclose(xy[:, 0], x2[inside], atol=1e-4)
          and np.allclose(xy[:, 1], y2[inside], atol=1e-3), f"XY points 30..40: {xy.shape}")

# ---- INSTRM_0: header, step line, the spline grid as integers ten a line
in0 = os.path.join(data, "run13_INSTRM0.dat")
ref.check(os.path.exists(in0), "the INSTRM_0 file is beside its data file")
with open(in0) as f:
    lines = [l.rstrip("\n") for l in f]
ref.check(lines[0] == "! INSTRM_0 file created by Cardomex:", lines[0])
ref.check(lines[2].startswith("!  Initial format:  1. X,Y data + INSTRM=10"), lines[2])
step_line = next(i for i, l in enumerate(lines) if not l.startswith("!"))
lo, st, hi = (float(v) for v in lines[step_line].split()[:3])
ref.check(abs(lo - 20) < 1e-5 and abs(st - 0.2) < 1e-5 and abs(hi - 44.6) < 1e-4, lines[step_line])
counts = np.array([int(v) for l in lines[step_line + 1:] for v in l.split()])
ref.check(all(len(l.split()) == 10 for l in lines[step_line + 1:-1]) and len(lines[-1].split()) == 4,
          "ten integers a line, four on the last")
grid = 20 + 0.2 * np.arange(124)
# the spline's end slopes are those of the end chords
ends = ((1, (y2[1] - y2[0]) / (x2[1] - x2[0])), (1, (y2[-1] - y2[-2]) / (x2[-1] - x2[-2])))
want = np.floor(interpolate.CubicSpline(x2, y2, bc_type=ends)(grid) + 0.5)
ref.check(counts.size == 124 and np.abs(counts - want).max() <= 1, f"spline grid: worst {np.abs(counts - want).max()}")

# ---- XYN: X_1, Y_1, Y_2 side by side; the shorter pattern's cells missing
xyn_path = xyn + ".XYN"
ref.check(os.path.exists(xyn_path), "the XYN name typed without extension gets .XYN")
with open(xyn_path) as f:
    lines = [l.rstrip("\n") for l in f]
ref.check(lines[0] == "! XYN file created by Cardomex", lines[0])
labels = next(l for l in lines[1:] if not l.startswith("!-") and "X_1" in l)
ref.check(labels.split() == ["!", "X_1", "run12.dat", "run13.dat"], f"labels: {labels!r}")
table = np.array([[float(l[k:k + 16]) for k in (0, 16, 32)] for l in lines if not l.startswith("!")])
ref.check(table.shape[0] == x1.size, f"one row a point of the longer pattern: {table.shape}")
# a Y cell is a value strictly inside the plot's X range: on the frame's
# edges it is a missing value
ends = [v == 0 or abs(v - y) < 1e-3 for v, y in zip(table[[0, -1], 1], y1[[0, -1]])]
ref.check(np.allclose(table[:, 0], x1, atol=1e-4) and np.allclose(table[1:-1, 1], y1[1:-1], atol=1e-3) and all(ends),
          "X_1 and Y_1")
ref.check(np.allclose(table[:x2.size, 2], y2, atol=1e-3) and np.all(table[x2.size:, 2] == 0), "Y_2, then missing cells")

# ---- XYY: one X column, one Y column a pattern, read back with numpy
with open(xyy) as f:
    lines = [l.rstrip("\n") for l in f]
ref.check(lines[0] == "! XYY file created by Cardomex", lines[0])
body = [l for l in lines if not l.startswith("!")]
ref.check(len(body) == x1.size + x2.size and all(len(l) == 48 for l in body), "48-character rows, one a point")
first = np.array([[float(l[0:16]), float(l[17:32])] for l in body[:x1.size]])
second = np.array([[float(l[0:16]), float(l[33:48])] for l in body[x1.size:]])
ref.check(all(l[16] == "\t" and l[32] == "\t" for l in body), "TAB-separated cells")
ref.check(np.allclose(first, np.column_stack([x1, y1]), atol=1e-3), "pattern 1 in column 2")
ref.check(np.allclose(second, np.column_stack([x2, y2]), atol=1e-3), "pattern 2 in column 3")
ref.check(all(body[i][33:48].strip() == "" for i in range(x1.size)), "column 3 empty on pattern 1's rows")
# ---- The PostScript and HP-GL pictures rendered by ghostscript and hp2xx:
# the frame and the top of the strongest peak where the screen has them.
Image = ref.require("PIL.Image")


def measure(path):
    """Peak top as fractions of the frame; the frame: the two columns and rows
    with the most dark pixels (curves are blue on screen, black in hp2xx)."""
    a = np.asarray(Image.open(path).convert("RGB")).astype(int)
    dark = a.sum(axis=2) < 400
    order = np.argsort(dark.sum(axis=0))[::-1]
    left, right = sorted((order[0], next(c for c in order if abs(c - order[0]) > a.shape[1] * 0.4)))
    rorder = np.argsort(dark[:, left:right + 1].sum(axis=1))[::-1]
    top, bottom = sorted((rorder[0], next(r for r in rorder if abs(r - rorder[0]) > a.shape[0] * 0.4)))
    w, h = right - left, bottom - top
    x0, y0 = left + int(0.1 * w), top + int(0.05 * h)
    hits = np.argwhere(dark[y0:bottom - 5, x0:left + int(0.7 * w)])
    r, c = hits[np.argmin(hits[:, 0])]
    return (c + x0 - left) / w, (bottom - r - y0) / h


def render_page(path, png, landscape):
    """The letter page of a PostScript plot: the upper half of a portrait
    page, a landscape page turned back."""
    r = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sPAPERSIZE=letter", "-dFIXEDMEDIA",
                        "-sDEVICE=png16m", "-r72", "-sOutputFile=" + png, path], capture_output=True, text=True)
    if r.returncode == 0 and os.path.exists(png):
        page = Image.open(png)
        (page.rotate(-90, expand=True) if landscape else page.crop((0, 0, 612, 396))).save(png)
    return r


eps_png, hgl_png = os.path.join(work, "eps.png"), os.path.join(work, "hgl.png")
r = render_page(os.path.join(work, "plot.EPS"), eps_png, False)
ref.check(r.returncode == 0 and os.path.exists(eps_png), f"ghostscript: {r.stderr[-300:]}")
r = subprocess.run(["hp2xx", "-q", "-m", "png", "-d", "300", "-f", hgl_png, os.path.join(work, "plot.HGL")],
                   capture_output=True, text=True, cwd=work)
ref.check(r.returncode == 0 and os.path.exists(hgl_png), f"hp2xx: {r.stderr[-300:]}")
if r.returncode == 0 and os.path.exists(hgl_png):  # the drawing cut out of hp2xx's page
    page = Image.open(hgl_png).convert("RGB")
    rows, cols = np.nonzero(np.asarray(page).astype(int).sum(axis=2) < 400)
    page.crop((cols.min(), rows.min(), cols.max() + 1, rows.max() + 1)).save(hgl_png)
want = ((33.3 - 10) / 50, y1.max() / 6000)
screen = measure(os.path.join(work, "screen.png"))
ref.check(abs(screen[0] - want[0]) < 0.01 and abs(screen[1] - want[1]) < 0.02, f"screen peak at {screen}, {want}")
for name, png in (("PostScript", eps_png), ("HP-GL", hgl_png)):
    got = measure(png)
    ref.check(abs(got[0] - screen[0]) < 0.01 and abs(got[1] - screen[1]) < 0.01, f"{name} peak at {got}, screen {screen}")

# ---- The EPS keyword of a command file: the name is the data file's with
# .EPS (a dot of the folder is not an extension); an earlier picture replaced
with open(os.path.join(work, "eps.cmd"), "w") as f:
    f.write('FILE "runs.v2/run12.dat" 1\nEPS\n')
r = subprocess.run([prog, "eps.cmd"], cwd=work, env=env, capture_output=True, text=True, timeout=120)
keyword_eps = os.path.join(data, "run12.EPS")
ref.check(r.returncode == 0 and os.path.exists(keyword_eps), f"EPS keyword: {r.returncode} {r.stderr[-300:]}")
r = render_page(keyword_eps, eps_png, True)
got = measure(eps_png)
ref.check(r.returncode == 0 and abs(got[0] - want[0]) < 0.01, f"EPS keyword picture: peak at {got}, {want}")

# ---- The graphics files: plot.PGF saved from the menu, last.pgf at the
# quit; their points read with numpy; each read back gives the same picture.
with open(os.path.join(work, "plot.PGF"), encoding="latin-1") as f:
    pgf = [l.rstrip("\n") for l in f]
ref.check(pgf[0] == "# .PGF (Cardomex Graphics file) created by Cardomex:" and pgf[-1] == "# END OF FILE", "PGF frame")
ref.check("# X LEGEND TEXT   : 2q (\xb0)" in pgf, "the 2theta legend in the Greek font's spelling")
starts = [i for i, l in enumerate(pgf) if l.startswith("#   DATA: X Y")]
ref.check(len(starts) == 2, f"two point blocks: {len(starts)}")
for k, (xs, ys) in enumerate(((x1, y1), (x2, y2))):
    block = np.array([[float(l[0:15]), float(l[15:30])] for l in pgf[starts[k] + 1:starts[k] + 1 + xs.size]])
    ref.check(np.allclose(block, np.column_stack([xs, ys]), atol=1e-4), f"points of pattern {k + 1}")
ref.check(os.path.exists(os.path.join(work, "last.pgf")), "last.pgf written in the program directory at the quit")
ref.check(open(os.path.join(work, "last.pgf"), encoding="latin-1").read().split("\n")[2:]
          == open(os.path.join(work, "plot.PGF"), encoding="latin-1").read().split("\n")[2:], "last.pgf is the same plot")


def session(name, args, script):
    with open(os.path.join(work, name + ".script"), "w") as f:
        f.write(script)
    return subprocess.run([prog] + args, cwd=work, env=dict(env, CARDOMEX_SCRIPT=os.path.join(work, name + ".script")),
                          capture_output=True, text=True, timeout=120)


def drawing(png):
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)
    return a[60:-30]  # the plot, without the bars and the status line


r = session("last", ["last"], "snapshot 0 last.png\nclose 0\nbox 1 Do you really want to quit\n")
ref.check(r.returncode == 0, f"cardomex last: {r.returncode} {r.stderr[-300:]}")
# ... and on the opened plot, background points picked and saved twice to
# one file (two blocks), then selected points saved as a .PIC file.
picks = "click 0 1 0.3 0.7\nclick 0 1 0.5 0.6\nclick 0 1 0.7 0.5\nclick 0 3 0.5 0.5\n"
r = session("open", [], "menu 112\nselector plot.PGF\nsnapshot 0 opened.png\n"
            "menu 406\n" + picks + "menu 407\nbox 1 Save background points ?\nselector bg\n"
            "box 1 bg.BGR has been created: it contains     3 background points\nbox 2 Edit background points file ?\n"
            "menu 406\n" + picks + "menu 407\nbox 1 Save background points ?\nselector bg.BGR\nbox 1 bg.BGR\n"
            "box 2 Edit background points file ?\n"
            "menu 408\n" + picks + "menu 409\nbox 1 Save selected points ?\nselector picked\n"
            "menu 409\nbox 1 !No selected points !\n"
            "close 0\nbox 1 Do you really want to quit\n")
ref.check(r.returncode == 0, f"open graphics file: {r.returncode} {r.stderr[-300:]}")
r = session("cdmx", [], "menu 111\nselector look.CDMX\nsnapshot 0 reopened.png\nclose 0\nbox 1 Do you really want to quit\n")
ref.check(r.returncode == 0, f"open plot file: {r.returncode} {r.stderr[-300:]}")
with open(os.path.join(work, "look.CDMX")) as f:
    cdmx = [l.rstrip("\n") for l in f]
listed = [l.split()[0] for l in cdmx[cdmx.index(next(l for l in cdmx if l.startswith("  File_name"))) + 1:]
          if l.startswith("  ") and not l.startswith("---")][:2]
ref.check(listed == ["runs.v2/run12.dat", "runs.v2/run13.dat"], f"data files recorded from the plot file's folder: {listed}")
# A data file of the plot file gone: the message names it, and the pattern
# read before it stays drawn.
with open(os.path.join(work, "broken.CDMX"), "w") as f:
    f.write("\n".join(cdmx).replace("runs.v2/run13.dat", "runs.v2/gone13.dat") + "\n")
r = session("broken", [], "menu 111\nselector broken.CDMX\nbox 1 gone13.dat FILE !\n"
            "box 1 gone13.dat data file of broken.CDMX\n"
            "snapshot 0 broken.png\nclose 0\nbox 1 Do you really want to quit\n")
ref.check(r.returncode == 0, f"open plot file with a missing data file: {r.returncode} {r.stderr[-300:]}")
shown = drawing(os.path.join(work, "broken.png"))
ground = np.median(shown.reshape(-1, 3), axis=0)
ref.check((np.abs(shown - ground).max(axis=2) > 8).mean() > 0.01, "nothing drawn after the missing data file")

before = drawing(os.path.join(work, "screen.png"))
for png in ("last.png", "opened.png", "reopened.png"):
    after = drawing(os.path.join(work, png))
    same = (np.abs(after - before).max(axis=2) <= 8).mean()
    ref.check(same >= 0.995, f"{png}: {100 * same:.2f} % of the pixels as before the save")

with open(os.path.join(work, "bg.BGR")) as f:
    bgr = [l.rstrip("\n") for l in f]
heads = [i for i, l in enumerate(bgr) if l.startswith("! Data file : ")]
ref.check(len(heads) == 2 and bgr[heads[0] + 2] == "! Number of background points:      3", f"two blocks: {bgr[:6]}")
pts = np.array([[float(v) for v in l.split()] for l in bgr if not l.startswith("!")])
ref.check(pts.shape == (6, 2) and np.allclose(pts[:3], pts[3:]), f"the same three points twice: {pts.shape}")
ref.check(np.all(np.diff(pts[:3, 0]) > 0) and 10 < pts[0, 0] < 60, f"background points along x: {pts[:3, 0]}")
with open(os.path.join(work, "picked.PIC"), encoding="latin-1") as f:
    pic = [l.rstrip("\n") for l in f]
rows_pic = np.array([[float(v) for v in l.split()] for l in pic if not l.startswith("#")])
ref.check(rows_pic.shape[0] == 3 and np.allclose(rows_pic[:, 1], pts[:3, 0], atol=1e-3), f"PIC points: {pic[:6]}")
ref.check(rows_pic.shape[1] == 3, f"without a wavelength: number, x and intensity: {rows_pic.shape}")
with open(os.path.join(work, "wave.PIC"), encoding="latin-1") as f:
    pic = [l.rstrip("\n") for l in f]
# the angstrom sign of the heading is the Latin-1 byte
ref.check(any(l.startswith("#     2Theta(deg.)        d(\u00c5)") for l in pic), f"the heading in Latin-1: {pic[:6]}")
rows_pic = np.array([[float(v) for v in l.split()] for l in pic if not l.startswith("#")])
ref.check(rows_pic.shape == (2, 6), f"with the wavelength: number, 2theta, d, Q, sinTheta/lambda, I: {pic[:6]}")
if rows_pic.shape == (2, 6):
    wave = float(next(l for l in pic if l.startswith("# Wave (A):")).split()[3])
    th = np.radians(rows_pic[:, 1] / 2)
    ref.check(np.allclose(rows_pic[:, 2], wave / (2 * np.sin(th)), rtol=1e-5, atol=1e-5)
              and np.allclose(rows_pic[:, 3], 4 * np.pi * np.sin(th) / wave, rtol=1e-5, atol=1e-5)
              and np.allclose(rows_pic[:, 4], np.sin(th) / wave, rtol=1e-5, atol=1e-5), f"d, Q and sinTheta/lambda against numpy: {pic}")

# A cut graphics file and one with a damaged point: refused with the file
# and the line, the run ending with status 1.
with open(os.path.join(work, "cut.pgf"), "w", encoding="latin-1") as f:
    f.write("\n".join(pgf[:starts[0] + 20]) + "\n")
with open(os.path.join(work, "bad.pgf"), "w", encoding="latin-1") as f:
    f.write("\n".join(pgf[:starts[0] + 5] + ["  12.5  abc"] + pgf[starts[0] + 6:]) + "\n")
with open(os.path.join(work, "empty.pgf"), "w") as f:
    pass
for name, want in (("cut.pgf", f"cut.pgf file, line {starts[0] + 20}: the file ends after 19 of"),
                   ("bad.pgf", f"bad.pgf file, line {starts[0] + 6}: x and y expected"),
                   ("empty.pgf", 'empty.pgf file, line 0: no "END OF FILE" line')):
    with open(os.path.join(work, "bad.cmd"), "w") as f:
        f.write(f"FILE {name} -1\nBITMAP\n")
    r = subprocess.run([prog, "bad.cmd"], cwd=work, env=env, capture_output=True, text=True, timeout=120)
    ref.check(r.returncode == 1 and want in r.stderr, f"{name}: status {r.returncode}: {r.stderr[-300:]}")

keep = os.environ.get("CARDOMEX_SHOTS")
if keep:
    os.makedirs(keep, exist_ok=True)
    for f in ("plot.EPS", "plot.HGL", "screen.png", "eps.png", "hgl.png", "last.png", "opened.png", "reopened.png", "picked.PIC", "bg.BGR", "look.CDMX"):
        shutil.copy(os.path.join(work, f), keep)
shutil.rmtree(work, ignore_errors=True)
ref.finish()
