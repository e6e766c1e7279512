"""cardomex-2006 draws the observed points of a profile with the marker of
its style: no marker for type 1, then open square, circle and triangle, a
cross, filled square, circle and triangle for types 2 to 8, one character
cell of the style's marker size; the default style (type 2) draws open
squares beside its line.  The markers are found in the picture as the
separate red shapes around the eleven points."""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
Image = ref.require("PIL.Image")
ndimage = ref.require("scipy.ndimage")

prog = ref.driver()
root = os.environ["TELK_SOURCE_DIR"]
work = tempfile.mkdtemp(prefix="plotm-")
home = os.path.join(work, "home")
os.makedirs(home)
env = dict(os.environ, ZANDROVI=os.path.join(root, "suite"), HOME=home, QT_QPA_PLATFORM="offscreen")

# Eleven points far apart, in zig-zag.
with open(os.path.join(work, "zigzag.xy"), "w") as f:
    f.write("! TITLE Zig-zag points\n")
    for i in range(11):
        f.write(f"{10 + 2 * i:.2f} {100.0 if i % 2 else 0.0:.2f}\n")


def run(tag, script, first="box 1 No preferences file\n", args=("zigzag.xy",)):
    s = os.path.join(work, tag + ".txt")
    with open(s, "w") as f:
        f.write(first + script + "menu 40005\n")
    r = subprocess.run([prog, *args], cwd=work, env=dict(env, CARDOMEX_SCRIPT=s), capture_output=True,
                       text=True, timeout=120)
    ref.check(r.returncode == 0, f"{tag}: status {r.returncode}: {r.stderr[-600:]}")


def red(png):
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)
    h, w, _ = a.shape
    a = a[int(h * 0.21):int(h * 0.84), int(w * 0.15):int(w * 0.85)]  # the plot frame, below the title
    return (a[:, :, 0] - a[:, :, 1] > 40) & (a[:, :, 0] - a[:, :, 2] > 40)


# The default preferences, saved by the dialog: style 1 has line style 0
# and marker type 2.
default_png = os.path.join(work, "default.png")
run("default", f"snapshot 0 {default_png}\nmenu 40033\nbutton 1076 115\nbutton 2 115\n")
set_file = os.path.join(home, ".qmx", "cdmxp050.set")
base = open(set_file).read().split("\n")
ref.check(base[16][40:60] == "         2         5", f"default marker type and size: {base[16]!r}")


def prefs(line_style, marker, size, legend=1):
    lines = list(base)
    f = lines[16]
    lines[16] = f[:10] + f"{line_style:10d}" + f[20:40] + f"{marker:10d}{size:10d}" + f[60:]
    lines[35] = f"{legend:10d}" + lines[35][10:]  # the profile legend off
    with open(set_file, "w") as out:
        out.write("\n".join(lines))


# The default line with and without its squares.
prefs(0, 1, 5, legend=3)
plain = os.path.join(work, "plain.png")
run("plain", f"snapshot 0 {plain}\n", first="")
ref.check(red(default_png).sum() > red(plain).sum() + 50,
          f"default style: squares add {red(default_png).sum() - red(plain).sum()} red pixels to the line")

# The legend key carries the style's marker beside its line.
def legend_red(png):
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)[100:150, 540:600]
    return int(((a[:, :, 0] - a[:, :, 1] > 40) & (a[:, :, 0] - a[:, :, 2] > 40)).sum())


ref.check(legend_red(default_png) > legend_red(plain) + 5,
          f"legend key marker: {legend_red(default_png)} red pixels, {legend_red(plain)} without the marker")

# Each marker type alone (no line), size 20.
shapes = {}
for t in range(1, 9):
    prefs(-1, t, 20)
    png = os.path.join(work, f"marker{t}.png")
    run(f"marker{t}", f"snapshot 0 {png}\n", first="")
    mask = red(png)
    # Joined across the kit's smoothing of thin slanted strokes.
    labels, n = ndimage.label(ndimage.binary_dilation(mask, iterations=2))
    # The first and last points stand on the frame, half cut: left out.
    found = sorted(((ndimage.center_of_mass((labels == k) & mask), int(((labels == k) & mask).sum())) for k in range(1, n + 1)),
                   key=lambda f: f[0][1])[1:-1]
    centres = [(int(round(c[0])), int(round(c[1]))) for c, _ in found]
    sizes = [z for _, z in found]
    hollow = [not mask[r, c] for r, c in centres]
    shapes[t] = (n, float(np.mean(sizes)) if sizes else 0.0, hollow)
    if t == 1:
        ref.check(n == 0, f"marker type 1 draws no marker: {n} red shapes")
    else:
        ref.check(n == 11, f"marker type {t}: {n} red shapes for 11 points")
        ref.check(min(sizes) > 20, f"marker type {t}: sizes {sizes} (one character cell of size 20)")
for t in (2, 3, 4):
    ref.check(all(shapes[t][2]), f"marker type {t} is open: {shapes[t][2]}")
    ref.check(shapes[t + 4][1] > 1.5 * shapes[t][1], f"marker type {t + 4} filled: {shapes[t + 4][1]} against {shapes[t][1]} pixels")
for t in (5, 6, 7, 8):
    ref.check(not any(shapes[t][2]), f"marker type {t} has its centre drawn: {shapes[t][2]}")
# Square, circle and triangle of one size: the square the largest, the triangle the smallest.
ref.check(shapes[6][1] > shapes[7][1] > shapes[8][1], f"filled square, circle, triangle: {[shapes[t][1] for t in (6, 7, 8)]}")

# A profile result with its background shown: markers in the style of the
# difference curve (blue open squares by default) are added.
shutil.copy(os.path.join(root, "tests", "fuzz", "corpus", "profiles", "brucite.prf"), work)
with open(set_file, "w") as out:
    out.write("\n".join(base))


def blue(png):
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)
    return int(((a[:, :, 2] - a[:, :, 0] > 60) & (a[:, :, 2] - a[:, :, 1] > 60)).sum())


without, with_bg = os.path.join(work, "prf.png"), os.path.join(work, "prf_backg.png")
run("backg", f"snapshot 0 {without}\nmenu 40023\nfield 1739 119 1\nbutton 1 119\nsnapshot 0 {with_bg}\n", first="",
    args=["brucite.prf"])
ref.check(blue(with_bg) > blue(without) + 100, f"background markers: {blue(without)} blue pixels, {blue(with_bg)} with them")

# Excluded regions of a data profile: the points inside drawn again in the
# region colour; a region around one point draws nothing.
def grey(png):
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)
    h, w, _ = a.shape
    a = a[int(h * 0.25):int(h * 0.82), int(w * 0.16):int(w * 0.84)]  # inside the plot frame
    return int((np.abs(a - 192).max(axis=2) <= 12).sum())


def region(lo, hi):
    # Drawn at the next drawing (the view-target switch, there and back).
    return (f"menu 40151\nfield 1225 121 {lo}\nfield 1224 121 {hi}\ncell 1228 121 3 1 1\nbutton 1 121\n"
            "menu 40111\nmenu 40111\n")


one, three = os.path.join(work, "excl_one.png"), os.path.join(work, "excl_three.png")
run("excl_one", region(19.5, 20.5) + f"snapshot 0 {one}\n", first="")
run("excl_three", region(13.5, 18.5) + f"snapshot 0 {three}\n", first="")
ref.check(grey(one) < 20 and grey(three) > 100, f"excluded regions drawn: one point {grey(one)}, three points {grey(three)} grey pixels")

# The title in its text style (128,0,64 by default), the axis legends in
# theirs (0,64,128); a title at position 1 is not written.
def near(png, rgb):
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)
    return int((np.abs(a - np.array(rgb)).max(axis=2) <= 40).sum())


ref.check(near(one, (128, 0, 64)) > 100 and near(one, (0, 64, 128)) > 100,
          f"title and legends in their styles: {near(one, (128, 0, 64))} and {near(one, (0, 64, 128))} pixels")
lines = list(base)
lines[32] = lines[32][:10] + f"{1:10d}" + lines[32][20:]
with open(set_file, "w") as out:
    out.write("\n".join(lines))
untitled = os.path.join(work, "untitled.png")
run("untitled", f"snapshot 0 {untitled}\n", first="")
ref.check(near(untitled, (128, 0, 64)) < 10, f"title at position 1 not written: {near(untitled, (128, 0, 64))} pixels")
ref.finish()
