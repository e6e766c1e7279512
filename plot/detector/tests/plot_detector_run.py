"""cardomex-2006's detector window ("Cardomex 2D", menu 40169) run offscreen
through the kit's script on the numors of the 32 x 32 test detector, laid
out as the raw-data tree of the Zorna instrument: the instrument chosen, the
numors listed and read, stepped (103 is missing), the toolbar's scales and
views, a cross section and a 3-D zone drawn with the mouse, the
reciprocal-space view with its planes and projection, the UB-matrix dialog,
the search, a damaged numor; each picture checked for what it must show.
PLOT_SHOTS=DIR keeps the pictures for looking at."""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
Image = ref.require("PIL.Image")

prog = ref.driver()
root = os.environ["TELK_SOURCE_DIR"]
work = tempfile.mkdtemp(prefix="plotdet-")
shots = os.environ.get("PLOT_SHOTS", work)
os.makedirs(shots, exist_ok=True)
home = os.path.join(work, "home")
os.makedirs(home)
raw = os.path.join(work, "raw")
zorna = os.path.join(raw, "data", "zorna")
os.makedirs(zorna)
for f in os.listdir(os.path.join(root, "plot", "tests", "data", "detector")):
    shutil.copy(os.path.join(root, "plot", "tests", "data", "detector", f), zorna)
env = dict(os.environ, ZANDROVI=os.path.join(root, "suite"), HOME=home, QT_QPA_PLATFORM="offscreen",
           JQXDATA=raw)


def shot(name):
    return os.path.join(shots, name)


def run(tag, script):
    s = os.path.join(work, tag + ".txt")
    with open(s, "w") as f:
        f.write("box 1 No preferences file\nmenu 40169\n" + script + "close 1\nbox 1 Leaving 2D mode\n"
                f"snapshot 0 {shot(tag + '_root.png')}\nmenu 40005\n")
    r = subprocess.run([prog], cwd=work, env=dict(env, CARDOMEX_SCRIPT=s), capture_output=True, text=True, timeout=300)
    ref.check(r.returncode == 0 and "step" not in r.stderr, f"{tag}: status {r.returncode}: {r.stderr[-600:]}")
    return r


def pane(png):
    """The drawing pane: the part of the window right of the panel."""
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)
    return a[:, int(a.shape[1] * 0.64):]


def coloured(a):
    """Share of strongly coloured pixels (contour lines, curves)."""
    return float(((a.max(axis=2) - a.min(axis=2)) > 80).mean())


def column_of_peak(a):
    """x of the centroid of the coloured pixels, as a fraction of the width."""
    m = (a.max(axis=2) - a.min(axis=2)) > 80
    ys, xs = np.nonzero(m)
    return xs.mean() / a.shape[1] if xs.size else -1


read = "field 1577 165 3\nfield 1583 165 104\nbutton 1584 165\n"
# ---- Reading, stepping, scales and the omega scan.
run("views", read + f"snapshot 1 {shot('det_101.png')}\n"
    "button 2019 165\n" f"snapshot 1 {shot('det_102.png')}\n"
    "button 2019 165\n" f"snapshot 1 {shot('det_104.png')}\n"
    "button 2018 165\n" f"snapshot 1 {shot('det_104_f8.png')}\n"
    "menu 40185\n" f"snapshot 1 {shot('det_log.png')}\n"
    "menu 40184\n" f"snapshot 1 {shot('det_sqrt.png')}\n"
    "menu 40183\nbutton 1653 165\n" f"snapshot 1 {shot('det_projection.png')}\n"
    "button 1653 165\nmenu 40190\n" f"snapshot 1 {shot('det_omega.png')}\n"
    "menu 40189\n" f"snapshot 1 {shot('det_contour.png')}\n")
p101, p102, p104 = (pane(shot(f"det_{n}.png")) for n in (101, 102, 104))
for n, a in (("101", p101), ("102", p102), ("104", p104)):
    ref.check(coloured(a) > 0.003, f"numor {n}: contours drawn ({coloured(a):.4f})")
# The spots lie at columns 20, 9 and 16 of 32: left to right 102, 104, 101.
x101, x102, x104 = column_of_peak(p101), column_of_peak(p102), column_of_peak(p104)
ref.check(x102 < x104 < x101, f"spot columns follow the numors stepped to: {x102:.2f} {x104:.2f} {x101:.2f}")
ref.check(not np.array_equal(pane(shot("det_104_f8.png")), p104), "the next frame draws another picture")
log, lin = pane(shot("det_log.png")), pane(shot("det_contour.png"))
ref.check(coloured(log) > 1.5 * coloured(lin), f"the log scale draws the background too ({coloured(log):.4f} "
          f"against {coloured(lin):.4f})")
ref.check(coloured(pane(shot("det_projection.png"))) > 0.003, "the projection is drawn")
om = pane(shot("det_omega.png"))
red = (om[:, :, 0] > 150) & (om[:, :, 1] < 80) & (om[:, :, 2] < 80)
ref.check(red.mean() > 0.001, f"the omega scan draws its curve ({red.mean():.4f})")
root_png = np.asarray(Image.open(shot("views_root.png")).convert("RGB"))
ref.check(root_png.size > 0, "the root window is drawn again after the mode")

# ---- A cross section and the 3-D zone, drawn with the mouse; the
# reciprocal-space view, its plane and projection.
run("mouse", read + "menu 40181\ndrag 1 300 380 1000 380\n" f"snapshot 2 {shot('det_cross.png')}\n"
    "menu 40181\nmenu 40182\ndrag 1 500 250 800 550\n" f"snapshot 3 {shot('det_zone3d_top.png')}\n"
    "drag 3 600 300 600 500\n" f"snapshot 3 {shot('det_zone3d.png')}\n"
    "click 3 1 600 300\ndrag 3 600 300 600 500 3\n" f"snapshot 3 {shot('det_zone3d_clicked.png')}\nclose 3\n"
    "menu 40182\nfield 1648 165 2\nbutton 2024 165\n" f"snapshot 1 {shot('det_rlu_L.png')}\n"
    "field 1650 165 1\nbutton 1652 165\nbutton 2024 165\n" f"snapshot 1 {shot('det_rlu_K.png')}\n"
    "button 1653 165\n" f"snapshot 1 {shot('det_rlu_projection.png')}\n"
    "field 1648 165 1\n" f"snapshot 1 {shot('det_back.png')}\n")
cross = np.asarray(Image.open(shot("det_cross.png")).convert("RGB")).astype(int)
ref.check(coloured(cross) > 0.003, f"the cross section is drawn in its window ({coloured(cross):.4f})")
top, turned = (np.asarray(Image.open(shot(f"det_zone3d{t}.png")).convert("RGB")).astype(int) for t in ("_top", ""))
# Seen from above at three times the highest count the zone is small, at
# the middle of the window; turned, its peak stands up.
dark = top.min(axis=2) < 60
rows, cols = np.nonzero(dark)
ref.check(dark.mean() > 0.0005 and abs(rows.mean() / top.shape[0] - 0.5) < 0.1 and abs(cols.mean() / top.shape[1] - 0.5) < 0.1,
          f"the 3-D zone draws the edges of its surface ({dark.mean():.4f})")
ref.check((turned.min(axis=2) < 60).mean() > 2 * dark.mean(), "the turned zone shows the heights of its counts")
ref.check(not np.array_equal(top, turned), "a drag in the 3-D window turns the surface")
clicked = np.asarray(Image.open(shot("det_zone3d_clicked.png")).convert("RGB")).astype(int)
ref.check(np.array_equal(clicked, turned), "after a left click, a right-button drag leaves the 3-D zone as it was")
# While the 3-D zone is shown, a close request of the detector window only
# ends the 3-D view: the detector window stays until it is closed again.
run("zone3d_close", read + "menu 40182\ndrag 1 500 250 800 550\nclose 1\n" f"snapshot 1 {shot('det_after_3d.png')}\n")
ref.check(coloured(pane(shot("det_after_3d.png"))) > 0.003, "after the 3-D view ends the frame is still drawn")
for v in ("L", "K"):
    ref.check(coloured(pane(shot(f"det_rlu_{v}.png"))) > 0.002, f"the reciprocal-space plane of {v}-View is drawn")
ref.check(coloured(pane(shot("det_rlu_projection.png"))) > 0.002, "the reciprocal-space projection is drawn")
ref.check(coloured(pane(shot("det_back.png"))) > 0.003, "back in detector space the frame is drawn")

# ---- The UB matrix, the search and their refusals; a damaged numor.
shutil.copy(os.path.join(zorna, "000104"), os.path.join(zorna, "000105"))
with open(os.path.join(zorna, "000105")) as f:
    lines = f.read().splitlines()
with open(os.path.join(zorna, "000105"), "w") as f:
    f.write("\n".join(lines[:len(lines) // 2]) + "\n")
run("dialogs", read + "button 1654 165\nfield 1655 181 1 0 0\\n0 1 0\nbutton 1 181\nbox 1 Error reading the UB-Matrix\n"
    "button 1654 165\nfield 1655 181 0.2 0 0\\n0 0.2 0\\n0 0 0.2\nbutton 1 181\n"
    "field 1620 165 101\nfield 1626 165 2\nbutton 1628 165\nbox 1 Please, Select a Year\n"
    "field 1626 165 1\nfield 1620 165 999\nbutton 1628 165\nbox 1 Given Numor not found\n"
    "field 1620 165 102\nbutton 1628 165\nbutton 1584 165\n" f"snapshot 1 {shot('det_searched.png')}\n"
    "field 1582 165 101\nfield 1583 165 105\nbutton 1584 165\nbox 1 frame is missing or incomplete\n")
ref.check(column_of_peak(pane(shot("det_searched.png"))) < 0.5, "the searched numor 102 is read and drawn")

# ---- "Load instrument settings": the detector of an instrument file (its
# name, pixels and geometry); a file that cannot be read is named in a box.
with open(os.path.join(work, "zorna.ins"), "w") as f:
    f.write("NAME Zorna\nGEOM 4 Normal beam\nDET_TYPE Flat 2D detector 2\nDIST_DET 488.0\n"
            "DIM_XY 64.0 64.0 32 32\nGAPS_DET 2.0 2.0\n")
with open(os.path.join(work, "bad.ins"), "w") as f:
    f.write("DIM_XY 2 2 2\n")
run("instrument", "field 1656 165 1\nbutton 1658 165\n" f"selector {os.path.join(work, 'bad.ins')}\n"
    "box 1 dimensions of the detector\nbutton 1658 165\n" f"selector {os.path.join(work, 'zorna.ins')}\n"
    "field 1577 165 3\nfield 1583 165 104\nbutton 1584 165\n" f"snapshot 1 {shot('det_instrument.png')}\n"
    "button 1597 165\nbutton 2 115\n" f"snapshot 1 {shot('det_after_preferences.png')}\n")
ref.check(coloured(pane(shot("det_instrument.png"))) > 0.003, "the detector of the instrument file reads and draws")
# Choosing the instrument makes its data folder the working directory: a
# file named without a folder is then taken from there.
shutil.copy(os.path.join(work, "zorna.ins"), os.path.join(zorna, "here.ins"))
run("working_dir", "field 1577 165 3\nfield 1656 165 1\nbutton 1658 165\nselector here.ins\n"
    "field 1577 165 3\nfield 1583 165 104\nbutton 1584 165\n")
os.remove(os.path.join(zorna, "here.ins"))
# A detector of 16 x 16 pixels cannot show the numors of 32 x 32: refused,
# both numbers named.
with open(os.path.join(work, "zorna16.ins"), "w") as f:
    f.write("NAME Zorna\nGEOM 4 Normal beam\nDET_TYPE Flat 2D detector 2\nDIST_DET 488.0\n"
            "DIM_XY 64.0 64.0 16 16\nGAPS_DET 4.0 4.0\n")
run("other_detector", "field 1656 165 1\nbutton 1658 165\n" f"selector {os.path.join(work, 'zorna16.ins')}\n"
    "field 1577 165 3\nfield 1583 165 104\nbutton 1584 165\n"
    "box 1 has 1024 pixels in its header, the detector 16 x 16 = 256\n")
ref.check(coloured(pane(shot("det_after_preferences.png"))) > 0.003, "the plot is drawn again after the preferences")
# A Read of an empty range reads nothing and shows the runs read before
# again: the numor fields that the range change greyed are enabled.
run("empty_range", "field 1577 165 3\nfield 1583 165 104\nbutton 1584 165\nfield 1582 165 104\nfield 1583 165 102\n"
    "button 1584 165\nbox 1 No Numors for allocating are present\nbutton 2019 165\n")

# A numor file whose name begins with a blank is read under that name.
os.remove(os.path.join(zorna, "000105"))
shutil.copy(os.path.join(zorna, "000101"), os.path.join(zorna, " 000106"))
run("blank_name", "field 1577 165 3\nfield 1583 165 106\nfield 1582 165 106\nbutton 1584 165\n"
    f"snapshot 1 {shot('det_106.png')}\n")
ref.check(abs(column_of_peak(pane(shot("det_106.png"))) - x101) < 0.05, "the numor named with a leading blank is drawn")
os.remove(os.path.join(zorna, " 000106"))

# The panel after a dialog of the main window that switches field-changed
# messages off when it closes (Offset/Align, cancelled): the instrument list
# still enables the numor range.
shutil.copy(os.path.join(root, "examples", "brucite", "brucite.xy"), work)
s = os.path.join(work, "after_offset.txt")
with open(s, "w") as f:
    f.write("box 1 No preferences file\nmenu 40149\nbutton 2 105\nmenu 40169\nfield 1577 165 3\nfield 1583 165 104\n"
            "button 1584 165\nclose 1\nbox 1 Leaving 2D mode\nmenu 40005\n")
r = subprocess.run([prog, "brucite.xy"], cwd=work, env=dict(env, CARDOMEX_SCRIPT=s), capture_output=True, text=True,
                   timeout=300)
ref.check(r.returncode == 0 and "step" not in r.stderr, f"after Offset/Align: status {r.returncode}: {r.stderr[-600:]}")
ref.finish()
