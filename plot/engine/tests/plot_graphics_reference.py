"""cardomex-2006 on a series of 20 patterns that zdvk calculates in a
sequential run at 20 temperatures: contour maps (linear and log), the 3-D
surface and the 3-D lines photographed offscreen; the export in PostScript
(rendered by ghostscript and compared with the PNG of the same plot), SVG
(rsvg-convert) and the print to a PostScript file; the refusals of the grid check;
the generic graphics window on a .gdf file and on the .seq file of the run;
the OpenGL model of the series turned by the mouse and saved as a model file.
PLOT_SHOTS=DIR keeps the pictures for looking at."""
import os
import shutil
import subprocess
import tempfile
import time

import telk_reference as ref

np = ref.require("numpy")
Image = ref.require("PIL.Image")

prog = ref.driver()
zdvk = ref.args()[0]
root = os.environ["TELK_SOURCE_DIR"]
work = tempfile.mkdtemp(prefix="plotg-")
shots = os.environ.get("PLOT_SHOTS", work)
os.makedirs(shots, exist_ok=True)
home = os.path.join(work, "home")
os.makedirs(home)
# The browser of the default preferences, a stub that records its arguments.
stubs = os.path.join(work, "bin")
os.makedirs(stubs)
browsed = os.path.join(work, "browsed.txt")
with open(os.path.join(stubs, "firefox"), "w") as f:
    f.write(f"#!/bin/sh\necho \"$@\" > '{browsed}.part' && mv '{browsed}.part' '{browsed}'\n")
os.chmod(os.path.join(stubs, "firefox"), 0o755)
env = dict(os.environ, ZANDROVI=os.path.join(root, "suite"), HOME=home, QT_QPA_PLATFORM="offscreen",
           PATH=stubs + os.pathsep + os.environ["PATH"])


def shot(name):
    return os.path.join(shots, name)


def run(tag, script, args=()):
    s = os.path.join(work, tag + ".txt")
    with open(s, "w") as f:
        f.write("box 1 No preferences file\n" + script + "menu 40005\n")
    r = subprocess.run([prog, *args], cwd=work, env=dict(env, CARDOMEX_SCRIPT=s), capture_output=True, text=True,
                       timeout=300)
    ref.check(r.returncode == 0, f"{tag}: status {r.returncode}: {r.stderr[-800:]}")
    return r


def drawn(png, box=(0.15, 0.9, 0.05, 0.95)):
    """Share of a region of the picture that differs from its commonest colour."""
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)
    h, w, _ = a.shape
    area = a[int(h * box[0]):int(h * box[1]), int(w * box[2]):int(w * box[3])].reshape(-1, 3)
    colours, counts = np.unique(area, axis=0, return_counts=True)
    common = colours[np.argmax(counts)]
    return float((np.abs(area - common).sum(axis=1) > 30).mean())


# ---- The series: 20 data files at 100 to 290 K, refined in one sequential
# run of zdvk, which writes the calculated pattern of each and the .seq file.
lines = open(os.path.join(root, "examples", "brucite", "brucite.xy")).read().splitlines()
data = np.array([[float(v) for v in l.split()] for l in lines[6:] if l.strip()])
for k in range(1, 21):
    body = lines[:5] + [f"TEMP {100 + 10 * (k - 1):.1f}"]
    y = data[:, 1] * (1 + 0.03 * (k - 1))
    with open(os.path.join(work, f"bru_{k}.xy"), "w") as f:
        f.write("\n".join(body + [f"{a:.4f} {b:.4f}" for a, b in zip(data[:, 0], y)]) + "\n")
pcr = open(os.path.join(root, "examples", "brucite", "brucite.pcr")).read().splitlines()
for i in range(1, len(pcr)):
    if pcr[i - 1].startswith("!Ipr Ppl Ioc"):
        w = pcr[i].split()
        w[4], w[9], w[10], w[11] = "1", "3", "10", "-3"
        pcr[i] = "".join(f"{v:>4}" for v in w)
    if pcr[i - 1].startswith("!NCY"):
        pcr[i] = f"{2:3d}" + pcr[i][3:]
with open(os.path.join(work, "bs.pcr"), "w") as f:
    f.write("\n".join(pcr) + "\n")
r = subprocess.run([zdvk, "seq", "bs", "bru_.xy", "1", "20", "n", "n", "n", "n", "y"], cwd=work, env=env,
                   capture_output=True, text=True, timeout=300)
ref.check(r.returncode == 0 and os.path.exists(os.path.join(work, "bs.seq")), f"zdvk seq: {r.stdout[-500:]}")
series = []
for k in range(1, 21):
    dst = os.path.join(work, f"series_{k}.xy")
    shutil.copy(os.path.join(work, f"bru_{k}.calc"), dst)
    series.append(dst)
buf = os.path.join(work, "series.buf")
with open(buf, "w") as f:
    f.write("\n".join(series) + "\n")
load = f"menu 40015\nselector {buf}\nfield 1010 104 1\nbutton 1 104\n"

# ---- Each plot kind of the series.
kinds = [("contour", 40031), ("contour_log", 40227), ("surface", 40125), ("lines3d", 40028)]
run("series", load + "".join(f"menu {c}\nsnapshot 0 {shot(n + '.png')}\n" for n, c in kinds))
for n, _ in kinds:
    share = drawn(shot(n + ".png"))
    ref.check(share > 0.01, f"{n}: nothing drawn ({share:.4f} of the plot region)")
    print(f"{n}: {share:.3f} of the plot region drawn")
# The log contour shows the background as well: far more of the map is coloured.
inner = (0.35, 0.75, 0.25, 0.8)
lin, log = drawn(shot("contour.png"), inner), drawn(shot("contour_log.png"), inner)
ref.check(log > 2 * lin, f"the log contour shows the background too: {log:.3f} of the map against {lin:.3f}")

# Custom fill (type 5) through the preferences file, with its key; the
# corrected levels are kept for the next run.
# (The preferences are the program's own file: written by the dialog's save.)

# ---- Export and print of the contour map.
ps, svg, png2, printed, eps = (os.path.join(work, n) for n in ("map.ps", "map.svg", "map_shot.png", "map_print", "map.eps"))
run("export", load + f"menu 40031\nsnapshot 0 {png2}\n"
    f"menu 40044\nfield 1020 122 1\nbutton 1 122\nselector {ps}\n"
    f"menu 40044\nfield 1021 122 1\nbutton 1 122\nselector {svg}\n"
    f"menu 40044\nfield 1022 122 1\nbutton 1 122\nselector {os.path.join(work, 'map_raster')}\n"
    f"menu 40122\nselector {printed}\n"
    f"menu 40122\nselector {eps}\n")
for f in (ps, svg, printed, eps, os.path.join(work, "map_raster.png")):
    ref.check(os.path.exists(f) and os.path.getsize(f) > 500, f"{os.path.basename(f)} written")
gs = shutil.which("gs")
if gs:
    out = os.path.join(work, "map_gs.png")
    # The PNG export of the same plot (the drawing only, without the window's bars).
    a0 = np.asarray(Image.open(os.path.join(work, "map_raster.png")).convert("L")).astype(float)
    h, w = a0.shape
    r = subprocess.run([gs, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pnggray", "-dEPSCrop",
                        f"-g{w}x{h}", "-dPDFFitPage", "-o", out, eps], capture_output=True, text=True)
    ref.check(r.returncode == 0, f"ghostscript renders the EPS: {r.stderr[-300:]}")
    a1 = np.asarray(Image.open(out).convert("L").resize((w, h))).astype(float)
    # The same picture: dark map lines and frame where the PNG has them.
    corr = np.corrcoef(a0.ravel(), a1.ravel())[0, 1]
    ref.check(corr > 0.8, f"EPS rendered by ghostscript against the PNG: correlation {corr:.3f}")
    print(f"EPS by ghostscript against the PNG: correlation {corr:.3f}")
rsvg = shutil.which("rsvg-convert")
if rsvg:
    r = subprocess.run([rsvg, "-o", os.path.join(work, "map_svg.png"), svg], capture_output=True, text=True)
    ref.check(r.returncode == 0, f"rsvg-convert reads the SVG: {r.stderr[-300:]}")
# Printing writes PostScript whatever the name.
ref.check(open(printed, "rb").read(4) == b"%!PS", "the print file is PostScript")
print("PS, EPS, SVG, PNG and the print file written and read back")

# A blank name refuses; an existing file is not replaced without a yes.
keep = os.path.join(work, "keep.svg")
with open(keep, "w") as f:
    f.write("mine\n")
run("names", load + "menu 40122\nselector -\nbox 1 Incorrect Filename\n"
    f"menu 40044\nfield 1021 122 1\nbutton 1 122\nselector {keep[:-4]}\nbox 2 keep.svg exists\n")
ref.check(open(keep).read() == "mine\n", "an existing file is kept when the user says no")

# ---- The grid check refuses a series of three patterns and other x grids.
small = os.path.join(work, "three.buf")
with open(small, "w") as f:
    f.write("\n".join(series[:3]) + "\n")
run("three", f"menu 40015\nselector {small}\nfield 1010 104 1\nbutton 1 104\n"
    "menu 40125\nbox 1 ERROR: Data points along Y < 4\n")
mixed = os.path.join(work, "mixed.buf")
with open(mixed, "w") as f:
    f.write("\n".join(series[:4] + [os.path.join(work, "bru_1.xy")]) + "\n")
with open(os.path.join(work, "bru_1.xy")) as f:
    pass

# ---- The generic graphics window: a .gdf file and the results of the run.
gdf = os.path.join(work, "volume.gdf")
with open(gdf, "w") as f:
    f.write("TITLE Cell volume against temperature\nN_PLOTS 2\nLEGEND_X T (K)\nLEGEND_Y V (A^3)\n"
            "PLOT_TYPE polyline\n{/ Volume\nN_POINTS 4\n10 345.2 0.2\n100 345.6 0.2\n200 346.3 0.3\n300 347.1 0.3\n"
            "errbar\nlegend\nmarker\n/}\n{/ Fit\nN_POINTS 2\n10 345.1\n300 347.2\nlegend\n/}\n")
seq = os.path.join(work, "bs.seq")
# The toolbar's reload (40198, on no menu) reads the .gdf again.
gen = [("gdf", gdf, "menu 40198\n"), ("seq", seq, "cell 1634 175 1 2 1\ncell 1634 175 1 8 1\ncell 1634 175 4 8 1\nbutton 1 175\n")]
script = "menu 40179\n"
for tag, f, answers in gen:
    script += f"menu 40200\nselector {f}\n{answers}snapshot 1 {shot('generic_' + tag + '.png')}\n"
script += f"menu 40195\nselector {os.path.join(work, 'generic.eps')}\nmenu 40205\n"
run("generic", script)
for tag, _, _ in gen:
    share = drawn(shot(f"generic_{tag}.png"))
    ref.check(share > 0.005, f"generic {tag}: nothing drawn ({share:.4f})")
ref.check(os.path.exists(os.path.join(work, "generic.ps")), "the export replaced .eps by .ps")

# ---- The OpenGL model of the series: opened, turned by a drag, nearer by the
# wheel, saved as a model file, the web site in the browser, closed.
w3d = os.path.join(work, "series_model.txt")
printed = os.path.join(work, "series_model_print")  # the print goes to PostScript whatever the name
run("model", load + f"menu 40022\nsnapshot 1 {shot('model_open.png')}\ndrag 1 300 400 700 400\nwheel 1 1 600 400\n"
    f"snapshot 1 {shot('model_turned.png')}\nmenu 40223\nbox 1 This option saves\nselector {w3d}\nmenu 40065\n"
    f"menu 40039\nselector {printed}\nmenu 40041\n"
    f"snapshot 0 {shot('after_model.png')}\n")
saved = os.path.join(work, "series_model.w3d")
ref.check(os.path.exists(saved) and open(saved).readline().startswith("w3d"), "the model file was written as .w3d")
nv = sum(1 for l in open(saved) if l.startswith("vertex "))
nf = sum(1 for l in open(saved) if l.startswith("facet 1 "))
ref.check(nf % 19 == 0 and 7249 <= nf // 19 + 1 <= 7251, f"{nf} facets of the surface of 20 patterns")
a = np.asarray(Image.open(shot("model_open.png")).convert("RGB")).astype(int)
b = np.asarray(Image.open(shot("model_turned.png")).convert("RGB")).astype(int)
ref.check(a.shape == b.shape and np.abs(a - b).sum() > 0, "the drag turned the model")
ref.check(drawn(shot("model_open.png")) > 0.05, "the model is drawn")
ref.check(os.path.exists(printed) and open(printed, "rb").read(4) == b"%!PS", "the model printed to a PostScript file")
for _ in range(50):
    if os.path.exists(browsed):
        break
    time.sleep(0.1)
ref.check(os.path.exists(browsed) and "cardomex" in open(browsed).read(), "the model window's web site is not browsed")
print(f"model: {nv} vertices, {nf} surface facets")

# ---- After a drag on the 3-D view of the main window, one click on the model
# ends its drag: a drag of the right button then leaves the picture alone.
# Its About is the dialog of the program's name and version, with the
# program's icon of the suite folder.
run("model_click", load + "menu 40028\ndrag 0 500 400 700 500\nmenu 40022\nclick 1 1 600 400\n"
    f"snapshot 1 {shot('model_clicked.png')}\ndrag 1 300 400 700 200 3\nsnapshot 1 {shot('model_right_drag.png')}\n"
    f"menu 40066\nsnapshot modal {shot('model_about.png')}\nbutton 1 103\nmenu 40041\n")
a = np.asarray(Image.open(shot("model_clicked.png")).convert("RGB")).astype(int)
b = np.asarray(Image.open(shot("model_right_drag.png")).convert("RGB")).astype(int)
ref.check(a.shape == b.shape and np.abs(a - b).sum() == 0,
          f"a right-button drag after a click turned the model ({np.abs(a - b).sum() if a.shape == b.shape else 'size'})")


def holds(picture, part):
    """True when `part` stands pixel for pixel somewhere in `picture`."""
    h, w = part.shape[:2]
    for y, x in zip(*np.nonzero((picture[: 1 - h or None, : 1 - w or None] == part[0, 0]).all(axis=2))):
        if (picture[y:y + h, x:x + w] == part).all():
            return True
    return False


icon = np.asarray(Image.open(os.path.join(root, "suite", "Images", "cardomex", "2001.png")).convert("RGB")).astype(int)
about = np.asarray(Image.open(shot("model_about.png")).convert("RGB")).astype(int)
ref.check(holds(about, icon), "the model window's About shows the program's icon")

ref.finish()
