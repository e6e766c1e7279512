"""cardomex's micro-structure plots and Rietveld plot options in whole runs,
offscreen, driven by the kit's script: a Williamson-Hall file (written here
with numpy) turned into the average size-strain form and back, both saved
and compared with numpy's transform; the excluded regions not plotted and
plotted again, the reflection marks coloured by phase, the y = x line of an
F2calc = F2obs plot, each shown by a count of drawn pixels in the pictures;
a PRF template saved from one profile plot and applied to another.
CARDOMEX_SHOTS=DIR keeps the pictures for looking at."""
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
work = tempfile.mkdtemp(prefix="cardomex-options-")
shots = os.environ.get("CARDOMEX_SHOTS", work)
os.makedirs(shots, exist_ok=True)
home = os.path.join(work, "home")
os.makedirs(home)
base_env = dict(os.environ, HOME=home, QT_QPA_PLATFORM="offscreen")
for k in ("CARDOMEX", "CARDOMEX_SCRIPT", "ZANDROVI"):
    base_env.pop(k, None)

for code, data in (("brucite", "brucite.xy"), ("zn2dobdc", "zn2dobdc.dat")):
    for f in (code + ".pcr", data):
        shutil.copy(os.path.join(root, "examples", code, f), work)
    r = subprocess.run([zdvk, code, data], cwd=work, env=dict(base_env, ZANDROVI=os.path.join(root, "suite")),
                       capture_output=True, text=True, timeout=280)
    ref.check(r.returncode == 0 and os.path.exists(os.path.join(work, code + ".prf")), f"zdvk {code}: {r.stdout[-400:]}")


def session(name, script, cmd=None, args=None, settings=None):
    """cardomex in its own folder on a command file (or the arguments) under a script; (status, stderr, folder)."""
    d = os.path.join(work, name)
    os.makedirs(d, exist_ok=True)
    for f in ("brucite.prf", "brucite.xy", "zn2dobdc.prf"):
        shutil.copy(os.path.join(work, f), d)
    if settings is not None:
        with open(os.path.join(d, "cardomex.set"), "w") as f:
            f.write(settings)
    argv = [prog]
    if cmd is not None:
        with open(os.path.join(d, name + ".cmd"), "w") as f:
            f.write(cmd)
        argv += [name + ".cmd"]
    argv += args or []
    with open(os.path.join(d, name + ".script"), "w") as f:
        f.write(script.replace("@", d + "/") + "close 0\nbox 1 Do you really want to quit\n")
    env = dict(base_env, CARDOMEX=d, CARDOMEX_SCRIPT=os.path.join(d, name + ".script"))
    r = subprocess.run(argv, cwd=d, env=env, capture_output=True, text=True, timeout=120)
    return r.returncode, r.stderr, d


def rgb(path):
    return np.asarray(Image.open(path).convert("RGB")).astype(int)


def keep(folder, name):
    if shots != work:
        shutil.copy(os.path.join(folder, name), os.path.join(shots, name))


def colour(a, want, tol=40):
    return (np.abs(a - np.array(want)).sum(axis=2) < tol)


def points(path):
    rows = [l.split() for l in open(path).read().splitlines() if l.strip() and not l.startswith("!")]
    return np.array([[float(v) for v in r[:2]] for r in rows]), [tuple(int(v) for v in r[2:5]) for r in rows]


# ---- 1. A Williamson-Hall file to the size-strain form and back, both saved.
rng = np.random.default_rng(79)
s = np.sort(rng.uniform(0.08, 0.6, 11))
beta = rng.uniform(0.8, 6.0, 11)
s = np.append(s, 0.5).astype(np.float32)       # a known point: (0.5, 2.0) <-> (8.0, 16.0)
beta = np.append(beta, 2.0).astype(np.float32)
hkl = [tuple(int(v) for v in rng.integers(0, 5, 3)) for _ in s]
with open(os.path.join(work, "sample.whp"), "w") as f:
    f.write("! data file: sample.mic\n! beta_star (A-1) = f[d_star(A-1)]\n!" + "-" * 64 + "\n")
    for x, y, h in zip(s, beta, hkl):
        f.write(f"  {x:12.5f}  {y:12.5f}     {h[0]:3d}{h[1]:3d}{h[2]:3d}\n")
os.makedirs(os.path.join(work, "micro"))
shutil.copy(os.path.join(work, "sample.whp"), os.path.join(work, "micro"))
st, err, d = session("micro", "snapshot 0 @whp.png\nmenu 510\nsnapshot 0 @ass.png\nmenu 511\nselector @sample.ass\n"
                     "menu 510\nbox 1 already an average size-strain plot\n"
                     "menu 508\nmenu 509\nselector @back.whp\n",
                     cmd="FILE sample.whp 202\nPLOT\n",
                     settings="[OPTIONS]\nwrite_log_file         = Y\nskip_exit_message      = Y\n\n")
ref.check(st == 0, f"micro session: status {st}: {err[-400:]}")
ass, ass_hkl = points(os.path.join(d, "sample.ass"))
s, beta = points(os.path.join(work, "sample.whp"))[0].T  # the values as the file holds them
want = np.column_stack([beta / s**2, (beta / s) ** 2])[::-1]  # written from the last point to the first
ref.check(ass.shape == want.shape and np.allclose(ass, want, rtol=2e-6, atol=6e-6),
          f"ASS points against numpy: worst {np.abs(ass - want).max() if ass.shape == want.shape else ass.shape}")
ref.check(ass_hkl == hkl[::-1], "the ASS file keeps the indices of each point")
ref.check("     8.00000      16.00000       " in open(os.path.join(d, "sample.ass")).read(), "(0.5, 2.0) gives (8.0, 16.0)")
head = open(os.path.join(d, "sample.ass")).read().splitlines()[:3]
ref.check(head == ["! data file: sample.whp", "! (beta_star / d_star)**2) = f[beta_star / (d_star**2)]", "!" + "-" * 64],
          f"ASS header: {head}")
back, back_hkl = points(os.path.join(d, "back.whp"))
orig = np.column_stack([s, beta])
orig = orig[::-1]  # the plot keeps its order; each file is written from its last point
ref.check(back.shape == orig.shape and np.allclose(back, orig, rtol=1e-5, atol=2e-5),
          f"back to Williamson-Hall: worst {np.abs(back - orig).max() if back.shape == orig.shape else back.shape}")
ref.check(back_hkl == hkl[::-1], "the indices follow their points")
log = open(os.path.join(d, "cardomex.log")).read()
for text in (" > Change from a WHP to a ASS plot", " > Save data as a ASS file", " > Change from a ASS to a WHP plot",
             " > Save data as a WHP file"):
    ref.check(text in log, f"the log lacks '{text}'")
a, b = rgb(os.path.join(d, "whp.png")), rgb(os.path.join(d, "ass.png"))
keep(d, "whp.png"), keep(d, "ass.png")
ref.check(a.shape == b.shape and np.abs(a - b).sum(axis=2).astype(bool).sum() > 2000, "the size-strain plot is redrawn")

# ---- 2. Excluded regions: 30 to 50 degrees entered, not plotted, plotted again in the regions' grey (704),
# given another colour (217), not plotted again.
script = ("snapshot 0 @all.png\nmenu 216\nfield 2 0 1\nbutton 3 0\nfield 4 0 30\nfield 5 0 50\nbutton 6 0\n"
          "snapshot 0 @skipped.png\nmenu 704\nsnapshot 0 @plotted.png\nmenu 217\nselector 16711680\n"
          "snapshot 0 @blue.png\nmenu 704\nsnapshot 0 @skipped2.png\n")
st, err, d = session("regions", script, cmd="FILE brucite.prf 101\nPLOT\n",
                     settings="[OPTIONS]\nwrite_log_file         = Y\nskip_exit_message      = Y\n\n")
ref.check(st == 0, f"regions session: status {st}: {err[-400:]}")
pics = {n: rgb(os.path.join(d, n + ".png")) for n in ("all", "plotted", "skipped", "blue", "skipped2")}
for n in pics:
    keep(d, n + ".png")
# the frame: the columns holding the longest black runs
black = pics["all"].sum(axis=2) < 120
cols = np.where(black.sum(axis=0) > 0.5 * black.sum(axis=0).max())[0]
left, right = cols.min(), cols.max()
rows = np.where(black.sum(axis=1) > 0.5 * black.sum(axis=1).max())[0]
top, bottom = rows.min(), rows.max()
# 2theta 0 to 180 across the frame (the graduations of brucite.prf)
c30, c50 = (int(round(left + v / 180 * (right - left))) for v in (30, 50))
inside = (slice(top + 3, bottom - 2), slice(c30 + 3, c50 - 2))
counts = {}
for name, want in (("red", (255, 0, 0)), ("grey", (192, 192, 192)), ("blue", (0, 0, 255))):
    counts[name] = {n: int(colour(p, want, 30)[inside].sum()) for n, p in pics.items()}
ref.check(counts["red"]["all"] > 200, f"red observed points drawn between 30 and 50: {counts['red']}")
# plotted regions: the observed points in the regions' colour; the curves of a result file vanish there
ref.check(counts["grey"]["plotted"] > 200 and counts["red"]["plotted"] == 0,
          f"observed points grey in the region while it is plotted: {counts}")
ref.check(counts["blue"]["blue"] > 200 and counts["grey"]["blue"] < 20 and counts["red"]["blue"] == 0,
          f"observed points in the chosen colour: {counts}")
ref.check(all(counts[k][n] == 0 for k in ("red", "blue") for n in ("skipped", "skipped2")) and
          counts["grey"]["skipped"] < 20, f"nothing drawn in the region while it is skipped: {counts}")
red_out = {n: int(colour(p, (255, 0, 0), 200)[:, left + 5:c30 - 3].sum()) for n, p in pics.items()}
ref.check(abs(red_out["skipped"] - red_out["all"]) < 0.05 * red_out["all"] and
          abs(red_out["plotted"] - red_out["all"]) < 0.05 * red_out["all"], f"the rest of the plot as it was: {red_out}")
log = open(os.path.join(d, "cardomex.log")).read()
ref.check("> Plot in excluded regions" in log and "> Don't plot in excluded regions" in log, "704 logs both ways")

# A data file: its curve takes the regions' colour too (only the curves of result files vanish there).
script = ("snapshot 0 @data_all.png\nmenu 216\nfield 2 0 1\nbutton 3 0\nfield 4 0 30\nfield 5 0 50\nbutton 6 0\n"
          "menu 704\nmenu 217\nselector 65280\nsnapshot 0 @data_green.png\n")
st, err, d = session("data_regions", script, cmd="FILE brucite.xy 1\nPLOT\n",
                     settings="[OPTIONS]\nskip_exit_message      = Y\n\n")
ref.check(st == 0, f"data regions session: status {st}: {err[-400:]}")
a, b = rgb(os.path.join(d, "data_all.png")), rgb(os.path.join(d, "data_green.png"))
keep(d, "data_all.png"), keep(d, "data_green.png")
black = a.sum(axis=2) < 120
cols = np.where(black.sum(axis=0) > 0.5 * black.sum(axis=0).max())[0]
rows = np.where(black.sum(axis=1) > 0.5 * black.sum(axis=1).max())[0]
x0, x1 = 0.0, 160.0  # the graduations of brucite.xy
def column(v):
    return int(round(cols.min() + (v - x0) / (x1 - x0) * (cols.max() - cols.min())))
box = (slice(rows.min() + 3, rows.max() - 2), slice(column(32), column(48)))
green_in = {n: int(colour(p, (0, 255, 0), 30)[box].sum()) for n, p in (("all", a), ("green", b))}
blue_in = {n: int(colour(p, (0, 0, 255), 30)[box].sum()) for n, p in (("all", a), ("green", b))}
ref.check(green_in["all"] == 0 and green_in["green"] > 50 and blue_in["all"] > 50 and blue_in["green"] < 5,
          f"the data curve in the regions' colour: green {green_in}, blue {blue_in}")

# ---- 3. Reflection marks coloured by phase (706): the green marks take the colour of pattern 1's style.
st, err, d = session("tics", "snapshot 0 @plain.png\nmenu 706\nsnapshot 0 @coloured.png\nmenu 706\nsnapshot 0 @again.png\n",
                     cmd="FILE brucite.prf 101\nPLOT\n")
ref.check(st == 0, f"tics session: status {st}: {err[-400:]}")
pics = {n: rgb(os.path.join(d, n + ".png")) for n in ("plain", "coloured", "again")}
for n in pics:
    keep(d, n + ".png")
def without_names(p):
    """Green outside the file-names block (its Bragg_position line keeps the
    pattern's colour): the block's place from the frame's edges."""
    dark = p.sum(axis=2) < 120
    cols = np.where(dark.sum(axis=0) > 0.5 * dark.sum(axis=0).max())[0]
    rows = np.where(dark.sum(axis=1) > 0.8 * dark.sum(axis=1).max())[0]
    left, right, top, bottom = cols.min(), cols.max(), rows.min(), rows.max()
    m = colour(p, (0, 128, 0), 60)
    m[int(top + 0.05 / 0.7 * (bottom - top)):int(top + 0.21 / 0.7 * (bottom - top)),
      int(left + 0.51 / 0.7 * (right - left)):] = False
    return m


green = {n: int(without_names(p).sum()) for n, p in pics.items()}
blue = {n: int(colour(p, (0, 0, 255), 60).sum()) for n, p in pics.items()}
ref.check(green["plain"] > 150 and green["coloured"] < 0.1 * green["plain"] and green["again"] == green["plain"],
          f"the green marks of the reflection list: {green}")
ref.check(blue["coloured"] - blue["plain"] > 0.8 * green["plain"], f"drawn in the phase's colour instead: {blue}")

# ---- 4. An F2calc = F2obs plot of a single-crystal profile file: its red y = x line (707).
lines = ["Single crystal test", " Sinthet/lamb     F2obs       F2calc      sigma       weight    h   k   l"]
for i in range(40):
    stl, calc = 0.05 + 0.012 * i, 2000.0 * np.exp(-3.0 * i / 40) + 50
    obs = calc * (1 + 0.05 * np.sin(i))
    lines.append(f"{stl:12.5f}{obs:12.2f}{calc:12.2f}{5.0:12.2f}{1.0:12.2f}{i % 5:4d}{i % 3:4d}{1 + i % 4:4d}")
os.makedirs(os.path.join(work, "f2"))
with open(os.path.join(work, "f2", "crystal.prf"), "w") as f:
    f.write("\n".join(lines) + "\n")
script = ("menu 103\nbutton 10 0\nselector @crystal.prf\nbutton 1 0\nbutton 5 0\n"
          "snapshot 0 @f2_none.png\nmenu 707\nsnapshot 0 @f2_line.png\nmenu 707\nsnapshot 0 @f2_off.png\n")
st, err, d = session("f2", script,
                     settings="[OPTIONS]\nwrite_log_file         = Y\nskip_exit_message      = Y\n\n")
ref.check(st == 0, f"F2 session: status {st}: {err[-400:]}")
pics = {n: rgb(os.path.join(d, n + ".png")) for n in ("f2_none", "f2_line", "f2_off")}
for n in pics:
    keep(d, n + ".png")
diag = {n: colour(p, (255, 0, 0), 120) for n, p in pics.items()}
extra = diag["f2_line"] & ~diag["f2_none"]
ref.check(extra.sum() > 200 and int((diag["f2_off"] & ~diag["f2_none"]).sum()) == 0,
          f"the red diagonal drawn only while asked: {int(extra.sum())} pixels")
ys, xs = np.where(extra)
if len(xs) > 10:
    slope = np.polyfit(xs, ys, 1)[0]
    ref.check(slope < -0.5, f"the line rises from the bottom left corner to the top right one (slope {slope:.2f})")
    # the frame of this plot is 0.5 of the window wide: the line spans it
    width = pics["f2_line"].shape[1]
    ref.check(abs((xs.max() - xs.min()) - 0.5 * width) < 0.03 * width, f"across the narrow frame: {xs.min()}..{xs.max()}")
log = open(os.path.join(d, "cardomex.log")).read()
ref.check("> Plot the y = x line" in log and "> Don't plot the y = x line" in log, "707 logs both ways")

# ---- 5. A PRF template saved from a plot with its own styles, applied to the plain plot of another run.
styled = ("[PRF PLOT OPTIONS]\n! n     color             marker    size    style   pen_width\n"
          "  1 RGB(255,  0,255)        4       1.5        0           1\n"
          "  2 RGB(  0,160,160)        0       0.0        1           2\n"
          "  3 RGB(255,128,  0)        0       0.0        1           1\n"
          "  4 RGB(  0,  0,  0)        8       2.5        0           1\n\n")
st, err, d1 = session("styled", "menu 708\nselector @look\nbox 1 look.TPL file has been created\n",
                      cmd="FILE brucite.prf 101\nPLOT\n", settings=styled)
ref.check(st == 0 and os.path.exists(os.path.join(d1, "look.TPL")), f"template session: status {st}: {err[-400:]}")
tpl = open(os.path.join(d1, "look.TPL"), encoding="latin-1").read()
ref.check(tpl.startswith("# PRF template file created by Cardomex:\n"), "the template's first line")
ref.check("NUMBER OF POINTS" not in tpl and "DATA:" not in tpl and "FILE_NAME" not in tpl, "a template holds no data")
ref.check(tpl.count(">>>>>>>> PATTERN #:") == 4 and "RGB(255,  0,255)" in tpl, "the four styles of the profile curves")
shutil.copy(os.path.join(d1, "look.TPL"), work)
st, err, d = session("applied", "snapshot 0 @before.png\nmenu 709\nselector " + os.path.join(work, "look.TPL") +
                     "\nsnapshot 0 @after.png\n", cmd="FILE zn2dobdc.prf 101\nPLOT\n")
ref.check(st == 0, f"apply session: status {st}: {err[-400:]}")
pics = {n: rgb(os.path.join(d, n + ".png")) for n in ("before", "after")}
for n in pics:
    keep(d, n + ".png")
magenta = {n: int(colour(p, (255, 0, 255), 60).sum()) for n, p in pics.items()}
orange = {n: int(colour(p, (255, 128, 0), 60).sum()) for n, p in pics.items()}
ref.check(magenta["before"] == 0 and magenta["after"] > 300, f"the observed points restyled in magenta: {magenta}")
ref.check(orange["before"] == 0 and orange["after"] > 100, f"the difference curve restyled in orange: {orange}")
ref.check("Brucite" not in open(os.path.join(d, "last.pgf"), encoding="latin-1").read(), "the plot keeps its own title")
# the same plot otherwise: its own range, every mark where it was
ink = {n: (p.sum(axis=2) < 700) for n, p in pics.items()}
same = (ink["before"] & ink["after"]).sum() / max(1, (ink["before"] | ink["after"]).sum())
ref.check(same > 0.9, f"the restyled plot keeps its range and points ({same:.3f} of the drawn pixels shared)")
ref.finish()
