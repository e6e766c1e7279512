"""cardomex driven by keyword command files, offscreen, on the profile files
that zdvk writes for the bundled examples and on their data files: pictures
read with PIL and the plotted positions checked against numpy (the peak of
the observed pattern, in 2theta and after a change to d); the settings file
giving the styles; bad command files named with the file, the line and the
keyword, the earlier files left as they were; a window session under the
kit's script (zoom by the mouse, log scale, settings saved whole).
CARDOMEX_SHOTS=DIR keeps the pictures for looking at."""
import hashlib
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
Image = ref.require("PIL.Image")

prog = ref.driver()
zdvk = ref.args()[0]
root = os.environ["TELK_SOURCE_DIR"]
work = tempfile.mkdtemp(prefix="cardomex-")
shots = os.environ.get("CARDOMEX_SHOTS", work)
os.makedirs(shots, exist_ok=True)
home = os.path.join(work, "home")
os.makedirs(home)
base_env = dict(os.environ, HOME=home, QT_QPA_PLATFORM="offscreen")
base_env.pop("CARDOMEX", None)
base_env.pop("CARDOMEX_SCRIPT", None)
zenv = dict(base_env, ZANDROVI=os.path.join(root, "suite"))
base_env.pop("ZANDROVI", None)

# ---- The profile files that zdvk writes for two examples.
for code, data in (("brucite", "brucite.xy"), ("zn2dobdc", "zn2dobdc.dat")):
    for f in (code + ".pcr", data):
        shutil.copy(os.path.join(root, "examples", code, f), work)
    r = subprocess.run([zdvk, code, data], cwd=work, env=zenv, capture_output=True, text=True, timeout=280)
    ref.check(r.returncode == 0 and os.path.exists(os.path.join(work, code + ".prf")), f"zdvk {code}: {r.stdout[-400:]}")


def md5(path):
    with open(path, "rb") as f:
        return hashlib.md5(f.read()).hexdigest()


def session(name, lines, script=None, args=None, folder=None, extra_env=None):
    """Runs cardomex on a command file NAME.cmd in its own folder; (status, stderr, folder)."""
    d = folder or os.path.join(work, name)
    os.makedirs(d, exist_ok=True)
    for f in ("brucite.prf", "brucite.xy", "zn2dobdc.prf"):
        if not os.path.exists(os.path.join(d, f)):
            shutil.copy(os.path.join(work, f), d)
    with open(os.path.join(d, name + ".cmd"), "w") as f:
        f.write(lines)
    env = dict(base_env, **(extra_env or {}))
    if script is not None:
        with open(os.path.join(d, name + ".script"), "w") as f:
            f.write(script)
        env["CARDOMEX_SCRIPT"] = os.path.join(d, name + ".script")
    argv = [prog] + (args if args is not None else [name + ".cmd"])
    r = subprocess.run(argv, cwd=d, env=env, capture_output=True, text=True, timeout=120)
    return r.returncode, r.stderr, d


def rgb(path):
    return np.asarray(Image.open(path).convert("RGB")).astype(int)


def keep(path, name):
    if shots != work:
        Image.open(path).save(os.path.join(shots, name))


def frame_columns(a):
    """Left and right edges of the plot frame: the columns with the longest black runs."""
    black = a.sum(axis=2) < 120
    counts = black.sum(axis=0)
    cols = np.where(counts > 0.5 * counts.max())[0]
    return cols.min(), cols.max()


def red_peak_column(a, lo, hi):
    red = (a[:, :, 0] > 180) & (a[:, :, 1] < 90) & (a[:, :, 2] < 90)
    counts = red[:, lo:hi].sum(axis=0)
    top = np.array([np.where(red[:, c])[0].min() if red[:, c].any() else 10**6 for c in range(lo, hi)])
    return lo + int(np.argmin(top)), int(counts.sum())


def prf_points(path):
    rows = open(path).read().splitlines()
    npts = int(rows[1].split()[1])
    pts = np.array([[float(v) for v in r.split()[:2]] for r in rows[4:4 + npts]])
    return pts[:, 0], pts[:, 1]


x_prf, y_prf = prf_points(os.path.join(work, "brucite.prf"))

# ---- 1. Unattended: a profile file exported as a bitmap beside it, no window shown.
st, err, d = session("bitmap", "FILE brucite.prf 101\nBITMAP\n")
bmp = os.path.join(d, "brucite.BMP")
ref.check(st == 0 and os.path.exists(bmp), f"bitmap session: status {st}: {err[-300:]}")
a = rgb(bmp)
keep(bmp, "bitmap_prf.png")
ref.check(a.shape[:2] == (768, 1024), f"the bitmap is 1024 x 768, not {a.shape}")
left, right = frame_columns(a)
ref.check(abs(left - 0.15 * 1024) < 4 and abs(right - 0.85 * 1024) < 4, f"frame from {left} to {right}")
green = ((a[:, :, 1] > 100) & (a[:, :, 0] < 60) & (a[:, :, 2] < 60)).sum()
blue = ((a[:, :, 2] > 180) & (a[:, :, 0] < 60) & (a[:, :, 1] < 60)).sum()
ref.check(green > 200 and blue > 300, f"reflection marks ({green} green) and difference curve ({blue} blue) drawn")

# ---- 2. A zoomed window by PLOT 40 10 (limits reversed), photographed by the kit's script.
script = "snapshot 0 plot.png\nclose 0\nbox 1 Do you really want to quit\n"
st, err, d = session("plot", "FILE brucite.prf 101\nPLOT 40 10\n", script)
ref.check(st == 0, f"plot session: status {st}: {err[-300:]}")
a = rgb(os.path.join(d, "plot.png"))
keep(os.path.join(d, "plot.png"), "plot_10_40.png")
left, right = frame_columns(a)
col, nred = red_peak_column(a, left + 2, right - 2)
inside = (x_prf > 10) & (x_prf < 40)
x_peak = x_prf[inside][np.argmax(y_prf[inside])]
want = left + (x_peak - 10.0) / 30.0 * (right - left)
ref.check(abs(col - want) <= 3, f"the strongest observed point at column {col}, numpy {want:.1f} (2theta {x_peak})")
ref.check(nred > 300, f"observed points drawn ({nred} red pixels)")

# ---- 3. The data file, keywords in lower case, an unknown keyword passed over,
# the intensities doubled, x converted to d, a style from the settings file.
with open(os.path.join(work, "cardomex.set.styles"), "w") as f:
    f.write("[PATTERNS PLOT OPTIONS]\n! n     color             marker    size    style    pen_width\n"
            "  1 RGB(255,  0,255)        0       0.0        1           2\n\n")
d = os.path.join(work, "dspace")
os.makedirs(d)
shutil.copy(os.path.join(work, "cardomex.set.styles"), os.path.join(d, "cardomex.set"))
st, err, d = session("dspace", "file brucite.xy 1\nwave 1.5406\nzoomx 1 2\nmultiply_y 2\ntransf_2theta_to_d\nbitmap\n", folder=d)
bmp = os.path.join(d, "brucite.BMP")
ref.check(st == 0 and os.path.exists(bmp), f"d-space session: status {st}: {err[-300:]}")
a = rgb(bmp)
keep(bmp, "bitmap_d_space.png")
magenta = (a[:, :, 0] > 200) & (a[:, :, 2] > 200) & (a[:, :, 1] < 60)
ref.check(magenta.sum() > 500, f"the pattern drawn in the style of the settings ({magenta.sum()} magenta pixels)")
xy = np.array([[float(v) for v in l.split()[:2]] for l in open(os.path.join(work, "brucite.xy")).read().splitlines()
               if l.strip() and l.split()[0].replace(".", "", 1).isdigit()])
dsp = 1.5406 / (2 * np.sin(np.radians(xy[:, 0] / 2)))
lo, hi = dsp.min(), dsp.max()


def rule(lo, hi):
    step = 0.1 * (hi - lo)
    e = int(np.round(np.log10(step)))
    k = 0
    while e < 1:
        k, lo, hi = k + 1, lo * 10, hi * 10
        step = 0.1 * (hi - lo)
        e = int(np.round(np.log10(step)))
    p = 10.0 ** e
    m = int(step / p) + (1 if abs(int(step / p) - step / p) > 1e-6 else 0)
    step, first = m * p, p * np.floor(lo / p)
    n = 0
    while first + n * step < hi:
        n += 1
    return first / 10 ** k, (first + n * step) / 10 ** k


amin, amax = rule(np.float32(lo), np.float32(hi))
left, right = frame_columns(a)
cols = np.where(magenta.any(axis=0))[0]
top = np.array([np.where(magenta[:, c])[0].min() for c in cols])
col = cols[np.argmin(top)]
want = left + (dsp[np.argmax(xy[:, 1])] - amin) / (amax - amin) * (right - left)
ref.check(abs(col - want) <= 3, f"the strongest peak in d at column {col}, numpy {want:.1f}")

# ---- 4. Bad command files: the file, the line and the keyword named; status 1;
# the bitmap of an earlier run left as it was.
earlier = md5(os.path.join(work, "bitmap", "brucite.BMP"))
bad = [
    ("FILE nothere.dat 1\nBITMAP\n", "nothere.dat does not exist in the current directory", 1, "FILE"),
    ("FILE brucite.prf 999\nBITMAP\n", "Erroneous Cardomex format number", 1, "FILE"),
    ("BITMAP\nFILE brucite.prf\nBITMAP\n", "Error reading 'FILE' arguments", 2, "FILE"),
    ("FILE brucite.prf 101\nSUBSTRACT brucite.prf\nBITMAP\n", "keyword needs at least 3 arguments", 2, "SUBSTRACT"),
    ("FILE brucite.prf 101\nSHIFT_X 1 2 3 4 5 6 7 8 9 10 11\nBITMAP\n", "Too much arguments", 2, "SHIFT_X"),
]
for k, (text, msg, line, kw) in enumerate(bad):
    name = f"bad{k}"
    d = os.path.join(work, name)
    os.makedirs(d)
    shutil.copy(os.path.join(work, "bitmap", "brucite.BMP"), d)
    st, err, d = session(name, text, folder=d)
    ref.check(st == 1, f"{name}: status {st}, not 1: {err[-200:]}")
    ref.check(msg in err, f"{name}: no '{msg}' in: {err[-300:]}")
    ref.check(f"{name}.cmd, line {line}, keyword {kw}" in err, f"{name}: place not named: {err[-300:]}")
    ref.check(md5(os.path.join(d, "brucite.BMP")) == earlier, f"{name}: the earlier bitmap was changed")
st, err, _ = session("missing", "", args=["nowhere.cmd"])
ref.check(st == 1 and "nowhere.cmd command file does not exist" in err, f"missing command file: {st} {err[-200:]}")
# A command file given alone on the command line runs the same way.
st, err, d = session("alone", "FILE zn2dobdc.prf 101\nBMP\n", args=["alone.cmd"])
ref.check(st == 0 and os.path.exists(os.path.join(d, "zn2dobdc.BMP")), f"alone.cmd: {st} {err[-200:]}")
keep(os.path.join(d, "zn2dobdc.BMP"), "bitmap_zn2dobdc.png")

# ---- 5. A window session: the data file on the command line, zoom by a
# dragged rectangle, log scale, the settings saved whole (written anew: an
# unknown section of the older file goes), a damaged settings line noted on standard error (no box), the exit
# question answered no then yes.
d = os.path.join(work, "window")
os.makedirs(d)
with open(os.path.join(d, "cardomex.set"), "w") as f:
    f.write("[RUN PROGRAMS]\n  my_prog  = /usr/bin/true\n\n[FRAME WIDTH [0.2-0.8]]\n  wide\n\n[MY NOTES]\n  kept = yes\n\n")
script = ("snapshot 0 start.png\ndrag 0 0.3 0.2 0.45 0.8\nsnapshot 0 zoom.png\nmenu 303\nsnapshot 0 log.png\n"
          "menu 702\nsnapshot 0 zero.png\nmenu 314\nselector 14737632\nsnapshot 0 grey.png\nmenu 809\nselector 255\nsnapshot 0 redlegend.png\nmenu 817\nselector Courier|20|b\nmenu 701\nsnapshot 2 hkl.png\n"
          "menu 129\nbox 1 Do you want to save settings\nbox 1 Cardomex.set file has been saved in\nmenu 949\nbox 1 The program calc.exe is not installed\nmenu 414\nbox 1 !No selected peaks !\n"
          "close 0\nbox 2 Do you really want to quit\nclose 0\nbox 1 Do you really want to quit\n")
st, err, d = session("window", "", script=script, args=["brucite.prf"], folder=d)
ref.check(st == 0, f"window session: status {st}: {err[-400:]}")
ref.check("cardomex.set, line 5 (FRAME WIDTH)" in err, f"the damaged settings line is not reported: {err[-300:]}")
for p in ("start", "zoom", "log"):
    keep(os.path.join(d, p + ".png"), "window_" + p + ".png")
s0, s1, s2 = (rgb(os.path.join(d, p + ".png")) for p in ("start", "zoom", "log"))
ref.check(not np.array_equal(s0, s1) and not np.array_equal(s1, s2), "the zoom and the log scale changed the plot")
z = rgb(os.path.join(d, "zero.png"))
ref.check(not np.array_equal(z, s2), "the zero-difference line changed nothing")
g = rgb(os.path.join(d, "grey.png"))
h, w = g.shape[:2]
inside = g[int(0.35 * h):int(0.45 * h), int(0.6 * w):int(0.7 * w)].reshape(-1, 3)
ref.check((np.abs(inside - 224).max(axis=1) < 10).mean() > 0.8, "the plot background colour chosen is not shown")
ref.check(os.path.getsize(os.path.join(d, "hkl.png")) > 1000, "no (hkl) list window")
r = rgb(os.path.join(d, "redlegend.png"))
band = r[int(0.82 * h):int(0.98 * h), int(0.5 * w):int(0.85 * w)]
reds = ((band[:, :, 0] > 180) & (band[:, :, 1] < 80) & (band[:, :, 2] < 80)).sum()
ref.check(reds > 50, f"the X legend is not drawn in the chosen colour ({reds} red pixels)")
keep(os.path.join(d, "hkl.png"), "window_hkl_list.png")
saved = open(os.path.join(d, "cardomex.set")).read()
ref.check("[MY NOTES]" not in saved, "an unknown section of the older file was written back")
ref.check("      my_prog = /usr/bin/true" in saved, "the user program was not written back")
ref.check("background plot color:   RGB(224,224,224)" in saved, "the chosen colour is not saved")
ref.check(" X graduations:  Courier                   20          F          F          F          T" in saved,
          "the chosen X graduations font is not saved")
ref.check("[FRAME WIDTH [0.2-0.8]]\n   0.70" in saved and saved.rstrip().endswith("RGB(192,192,192)"),
          "the settings were not written whole")
ref.check(os.path.exists(os.path.join(d, "cardomex.bak")), "no backup of the older settings")

# ---- 7. Vendor files read by the library's readers through the dispatcher,
# plotted together, the file information window opened on them.
patterns = os.path.join(root, "lib", "io", "pattern_files", "tests", "data")
d = os.path.join(work, "vendor")
os.makedirs(d)
files = [("BT86_.UXD", 9), ("empyrean.xrdml", 13), ("scan.udf", 13)]
for f, _ in files:
    shutil.copy(os.path.join(patterns, f), d)
cmd = "".join(f"FILE {f} {n}\n" for f, n in files) + "PLOT\n"
st, err, d = session("vendor", cmd, script="menu 116\nsnapshot 2 info.png\nsnapshot 0 vendor.png\nclose 0\nbox 1\n",
                     folder=d)
ref.check(st == 0, f"vendor session: status {st}: {err[-300:]}")
keep(os.path.join(d, "vendor.png"), "window_vendor_files.png")
v = rgb(os.path.join(d, "vendor.png"))
ref.check(len(np.unique(v.reshape(-1, 3), axis=0)) > 8, "the three vendor patterns are not drawn")

# ---- 8. Outside programs from an argument vector: a stub vesmaran on the PATH
# records its arguments, REDO starts it again, a missing tandimor is named, and
# a command file chosen from the Tools menu is run by a new cardomex.
import time
d = os.path.join(work, "programs")
os.makedirs(os.path.join(d, "bin"))
stub = os.path.join(d, "bin", "vesmaran")
with open(stub, "w") as f:
    f.write("#!/bin/sh\necho \"vesmaran $*\" >> \"$(dirname \"$0\")/../calls.txt\"\n")
os.chmod(stub, 0o755)
with open(os.path.join(d, "sub.cmd"), "w") as f:
    f.write("FILE brucite.prf 101\nBITMAP\n")
script = (f"menu 928\nmenu 2023\nmenu 929\nbox 1 tandimor is not installed\nmenu 1003\nselector {d}/sub.cmd\n"
          "close 0\nbox 1\n")
st, err, d = session("programs", "FILE brucite.prf 101\nPLOT\n", script=script, folder=d,
                     extra_env={"PATH": os.path.join(d, "bin") + ":/usr/bin:/bin"})
ref.check(st == 0, f"programs session: status {st}: {err[-300:]}")
for _ in range(100):
    if os.path.exists(os.path.join(d, "brucite.BMP")) and os.path.exists(os.path.join(d, "calls.txt")) and \
            len(open(os.path.join(d, "calls.txt")).read().splitlines()) >= 2:
        break
    time.sleep(0.1)
calls = open(os.path.join(d, "calls.txt")).read().splitlines() if os.path.exists(os.path.join(d, "calls.txt")) else []
ref.check(calls == ["vesmaran ", "vesmaran "], f"vesmaran started and started again by REDO: {calls}")
ref.check(os.path.exists(os.path.join(d, "brucite.BMP")), "the command file chosen from the Tools menu did not run")

# ---- 6. The log and the directory file: with the program directory set and
# the log on, the banner, the commands and the exit are logged, and the exit
# writes cardomex.dir (working directory, last file, its format).
d = os.path.join(work, "logged")
os.makedirs(d)
with open(os.path.join(d, "cardomex.set"), "w") as f:
    f.write("[OPTIONS]\nwrite_log_file         = Y\nskip_exit_message      = Y\n\n")
with open(os.path.join(d, "cardomex.dir"), "w") as f:
    f.write(d + "\n")
script = (f"menu 103\nbutton 10 0\nselector {d}/brucite.prf\nmenu 303\nmenu 101\nbutton 19 0\nselector {d}/brucite.xy\nmenu 116\n"
          f"snapshot 0 two.png\nclose 0\n")
st, err, d = session("logged", "", script=script, args=[], folder=d, extra_env={"CARDOMEX": d})
ref.check(st == 0, f"logged session: status {st}: {err[-300:]}")
log = open(os.path.join(d, "cardomex.log")).read()
for text in ("*                Cardomex                *", "> Open a Rietveld file:", "> Change Y scale to log(Y)",
             "> Open a data file:", "brucite.xy", "> Display infos about the data files:", "> Quit Cardomex"):
    ref.check(text in log, f"the log lacks '{text}'")
ref.check(open(os.path.join(d, "cardomex.dir")).read().split("\n")[:3] == [d + "/", "brucite.xy", "   1"],
          f"cardomex.dir: {open(os.path.join(d, 'cardomex.dir')).read()!r}")

# ---- XY files that do not read as points: decimal commas are refused at
# their first line, a last line holding x alone at that line.
for name, text, said in (("commas", "10,0000 147,0\n10,0250 150,0\n10,0500 152,0\n",
                          "decimal commas: a point is needed ! (commas.xy, line 1)"),
                         ("x_only", "10.0 100\n10.1 110\n10.2 120\n10.3\n", "(x_only.xy, line 4)")):
    d = os.path.join(work, "bad_" + name)
    os.makedirs(d)
    open(os.path.join(d, name + ".xy"), "w").write(text)
    st, err, _ = session(name, f"FILE {name}.xy 1\n", folder=d)
    ref.check(st == 1 and said in err, f"{name}.xy: status {st}, {err[-300:]}")
ref.finish()
