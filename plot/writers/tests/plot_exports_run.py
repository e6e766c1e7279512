"""cardomex-2006 offscreen on real and made-up data files: the XY and free
exports of File > Export hold every point shown, label the x space they
hold and keep counts of any size, each read back by our reader (plot_driver)
and by numpy; the format dialog's two-axis and high-resolution choices read
their layouts; a .pik file's number of cycles reaches the fit."""
import os
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")

prog = ref.driver()
plot_driver, classic_read = ref.args()[:2]
root = os.environ["TELK_SOURCE_DIR"]
work = tempfile.mkdtemp(prefix="plot-exports-")
home = os.path.join(work, "home")
os.makedirs(home)
env = dict(os.environ, ZANDROVI=os.path.join(root, "suite"), HOME=home, QT_QPA_PLATFORM="offscreen")
patterns = os.path.join(root, "lib", "io", "pattern_files", "tests", "data")


def run(tag, args, script):
    s = os.path.join(work, tag + ".txt")
    with open(s, "w") as f:
        f.write("box 1 No preferences file\n" + script + "menu 40005\n")
    r = subprocess.run([prog] + args, cwd=work, env=dict(env, CARDOMEX_SCRIPT=s), capture_output=True, text=True,
                       timeout=120)
    ref.check(r.returncode == 0, f"{tag}: status {r.returncode}: {r.stderr[-600:]}")
    return r


def ours(path, code):
    """The points that our reader takes from a file of the given format code."""
    r = subprocess.run([plot_driver, path, str(code)], capture_output=True, text=True, timeout=60)
    lines = r.stdout.split("\n")
    if r.returncode != 0 or not lines[0].startswith("npts"):
        ref.check(False, f"{os.path.basename(path)} not read back: {r.stdout[:300]}")
        return np.zeros((0, 2))
    return np.array([[float(v) for v in l.split()] for l in lines[1:] if l.strip()]).reshape(-1, 2)


def xys_points(path):
    """The x, y, sigma lines of an XY file, read by numpy (a line that is not
    three numbers fails the check and reads as NaN)."""
    if not os.path.exists(path):
        ref.check(False, f"{os.path.basename(path)} not written")
        return np.zeros((0, 3))
    rows = []
    for line in open(path).read().split("\n")[6:]:
        if line.startswith("!") or not line.strip():
            continue
        try:
            rows.append(np.array(line.split(), dtype=float).reshape(3))
        except ValueError:
            ref.check(False, f"{os.path.basename(path)}: not three numbers: {line!r}")
            rows.append(np.full(3, np.nan))
    return np.array(rows).reshape(-1, 3)


def free_points(path):
    """A free-format file read by numpy: x from its start, step and end, then the intensities."""
    lines = open(path).read().split("\n")
    x0, step, x1 = (float(v) for v in lines[0].split()[:3])
    words = " ".join(lines[1:]).split()
    try:
        y = np.array(words, dtype=float)
    except ValueError:
        ref.check(False, f"{os.path.basename(path)}: intensities that are not numbers: {words}")
        y = np.zeros(0)
    return x0, step, x1, y


def export(tag, load, xys, dat=None, extra=""):
    script = load + extra + f"menu 40209\nbutton 1 183\nselector {xys}\n"
    if dat:
        script += f"menu 40208\nselector {dat}\n"
    run(tag, [], script)


# ---- Every point shown is written: the real UXD file (2374 points) in
# 2theta and converted to d-space, whose shown limits lose decimals.
uxd = os.path.join(patterns, "BT86_.UXD")
tt, dsp, tdat = (os.path.join(work, n) for n in ("bt86.xys", "bt86_d.xys", "bt86.dat"))
export("uxd", f"menu 40014\nselector {uxd}\n", tt, tdat)
export("uxd_d", f"menu 40014\nselector {uxd}\n", dsp, extra="menu 40017\n")
a, d = xys_points(tt), xys_points(dsp)
x0, step, x1, fy = free_points(tdat)
ref.check(len(a) == 2374 and len(fy) == 2374, f"BT86_.UXD: {len(a)} XY points, {len(fy)} free points, 2374 shown")
ref.check(len(d) == 2374, f"BT86_.UXD in d-space: {len(d)} XY points of 2374")
back = ours(tt, 9)
ref.check(back.shape == (2374, 2) and np.allclose(back[:, 0], a[:, 0], atol=1e-5) and np.array_equal(back[:, 1], a[:, 1]),
          "BT86_.UXD: the XY export read back differs")
# The 2theta file in its columns (F14.4,2X,2F16.4), its title and name;
# the older program's reader takes the same points.
body = open(tt).read().split("\n")
ref.check(body[:6] == ["XYDATA", "TITLE: " + body[1][7:], "! File saved from Cardomex-2006", "! File name: " + tt,
                       "! Scattering variable: 2theta", "! 2theta     Intensity"] and
          all(len(l) == 48 and l[14:16] == "  " for l in body[6:] if l), f"BT86_.UXD XY layout: {body[:8]}")
r = subprocess.run([classic_read, "1", tt], capture_output=True, text=True, timeout=60)
old = np.array([[float(v) for v in l.split()[:2]] for l in r.stdout.splitlines() if l and l[0] not in "#"])
ref.check(r.returncode == 0 and old.shape == (2374, 2) and np.allclose(old, a[:, :2], atol=1e-5),
          f"BT86_.UXD XY export read by cardomex: status {r.returncode}, {old.shape}")
# The d-space file: its own x space in the header and column title, and x
# = lambda / (2 sin theta) of the 2theta export.
head = open(dsp).read().split("\n")[:6]
ref.check(head == ["XYDATA", "TITLE: " + head[1][7:], "! File saved from Cardomex-2006", "! File name: " + dsp,
                   "! Scattering variable: d-space", "! d-space     Intensity"], f"d-space export labelled {head}")
lam = float([l for l in open(uxd) if l.startswith("_WL1=")][0].split("=")[1])
want = np.sort(lam / (2 * np.sin(np.radians(a[:, 0] / 2))))
if len(d) == len(want):
    # (x written with four decimals: within half the last one)
    ref.check(np.allclose(d[:, 0], want, rtol=2e-5, atol=5.1e-5) and np.array_equal(d[::-1, 1], a[:, 1]),
              "d-space export: x differs from lambda / (2 sin theta) or the counts moved")

# ---- 2theta at and below zero: to d each such point takes the d of the
# point after it, none is dropped (the wavelength typed in the grid).
low = os.path.join(work, "low angles.xy")
low_tt = np.array([-0.4, 0.0, 0.4, 0.8, 1.2, 1.6, 2.0])
with open(low, "w") as f:
    f.write("low angles\n! Scattering variable: 2theta\n")
    f.writelines(f"{t:.2f} {100 + 10 * i:.1f}\n" for i, t in enumerate(low_tt))
low_d = os.path.join(work, "low_d.xys")
export("low_d", f"menu 40014\nselector {low}\n", low_d,
       extra="menu 40017\nfield 1327 129 1.5406\nbutton 1328 129\nbutton 1 129\n")
p = xys_points(low_d)
d_of = 1.5406 / (2 * np.sin(np.radians(low_tt[2:] / 2)))
want_x = np.r_[d_of[::-1], d_of[0], d_of[0]]
ref.check(p.shape == (7, 3) and np.allclose(p[:, 0], want_x, rtol=2e-5, atol=5.1e-5) and
          np.array_equal(p[:, 1], 100 + 10 * np.arange(7)[::-1]),
          f"2theta -0.4 to 2.0 in d-space: {p[:, :2].tolist() if len(p) else p}")

# ---- Counts of any size: the free and XY exports keep every value, read
# back by numpy and by our own reader value by value.
counts = [100, 2500, 999999, 1000000, 1234567, 16777216, 150000000, 3, 0, 42,
          7, 1000000, 50000000, 150000000, 12, 13, 14, 15, 16, 17, 2.5e9]
n = len(counts)
big = os.path.join(work, "big counts.dat")
with open(big, "w") as f:
    f.write(f" 10.0 0.5 {10 + 0.5 * (n - 1)} large counts\n")
    for i in range(0, n, 10):
        f.write(" ".join(str(int(v)) for v in counts[i:i + 10]) + "\n")
bx, bd = os.path.join(work, "big.xys"), os.path.join(work, "big.dat")
export("big", f"menu 40014\nselector {big}\nbutton 1 104\n", bx, bd)
want_y = np.array(counts, dtype=np.float32).astype(float)
want_x = 10 + 0.5 * np.arange(n)
p = xys_points(bx)
ref.check(p.shape == (n, 3) and np.allclose(p[:, 0], want_x) and np.array_equal(p[:, 1], want_y),
          f"XY export of large counts, by numpy: {p[:, 1] if len(p) else p}")
x0, step, x1, fy = free_points(bd)
ref.check(len(fy) == n and np.allclose(fy, want_y, rtol=1e-7) and (x0, step, x1) == (10.0, 0.5, want_x[-1]),
          f"free export of large counts, by numpy: {fy}")
for path, code in ((bx, 9), (bd, 1)):
    b = ours(path, code)
    ref.check(b.shape == (n, 2) and np.allclose(b[:, 0], want_x) and np.allclose(b[:, 1], want_y, rtol=1e-7),
              f"{os.path.basename(path)} read back: {b[:, 1] if len(b) else b}")


# ---- Counts near the largest real number: the free export keeps them
# (no NaN of the resampling), and our reader reads the file back.
huge = [10.0, 20.0, 1.0e38, 30.0, 40.0, 3.0e38, 50.0, 60.0, 70.0, 80.0, 90.0, 100.0]
hf, hd, hx = (os.path.join(work, n) for n in ("huge.dat", "huge_out.dat", "huge.xys"))
with open(hf, "w") as f:
    f.write(f" 10.0 0.5 {10 + 0.5 * (len(huge) - 1)} counts near the largest real\n")
    f.write(" ".join(f"{v:.6e}" for v in huge[:10]) + "\n" + " ".join(f"{v:.6e}" for v in huge[10:]) + "\n")
export("huge", f"menu 40014\nselector {hf}\nbutton 1 104\n", hx, hd)
x0, step, x1, fy = free_points(hd)
ref.check(len(fy) == len(huge) and np.allclose(fy, huge, rtol=1e-6), f"free export of counts near 3.4e38: {fy}")
b = ours(hd, 1)
ref.check(b.shape == (len(huge), 2) and np.allclose(b[:, 1], huge, rtol=1e-6),
          f"free export of counts near 3.4e38 read back: {b[:, 1] if len(b) else b}")


# ---- A pattern on equal steps keeps its counts: a spike beside flat
# counts, the brucite pattern, a thousand counts near the largest real.
# Steps that differ are still resampled (a straight line stays one).
def xy_file(name, x, y, fmt="{:.6g}"):
    path = os.path.join(work, name)
    with open(path, "w") as f:
        f.write("".join(f"{a:.5f} {fmt.format(b)}\n" for a, b in zip(x, y)))
    return path


def free_export(tag, path):
    out = os.path.join(work, tag + "_free.dat")
    run(tag, [], f"menu 40014\nselector {path}\nmenu 40208\nselector {out}\n")
    return free_points(out)


xs = 5 + 0.02 * np.arange(200)
spike = np.full(200, 100.0)
spike[100] = 1e6
bru = np.loadtxt(os.path.join(root, "examples", "brucite", "brucite.xy"), comments="!", skiprows=2)
near = np.where(np.arange(1000) % 7 == 0, 1.0e38, 100.0)
for tag, path, want in (("spike", xy_file("spike.xy", xs, spike), spike),
                        ("brucite", os.path.join(root, "examples", "brucite", "brucite.xy"), bru[:, 1]),
                        ("near_max", xy_file("near_max.xy", 10 + 0.05 * np.arange(1000), near, "{:.7e}"), near)):
    x0, step, x1, fy = free_export(tag, path)
    bad = np.flatnonzero(~np.isclose(fy, want, rtol=1e-6, atol=0)) if len(fy) == len(want) else []
    ref.check(len(fy) == len(want) and len(bad) == 0,
              f"free export of {tag}: {len(bad)} of {len(want)} counts changed, first {fy[bad[:3]] if len(bad) else fy[:0]}")
uneven = 10 + np.cumsum(np.where(np.arange(40) % 2, 0.02, 0.03))
x0, step, x1, fy = free_export("uneven", xy_file("uneven.xy", uneven, 3 * uneven + 7))
grid = x0 + step * np.arange(len(fy))
ref.check(len(fy) == 40 and np.allclose(fy, 3 * grid + 7, atol=2e-3), f"free export of unequal steps: {fy[:4]}")


# ---- XY files that do not read as points: decimal commas.  Each is
# refused with its line; nothing is drawn from it.
bad = {"commas.xy": "10,0000 147,0\n10,0250 150,0\n10,0500 152,0\n"}
for name, text in bad.items():
    open(os.path.join(work, name), "w").write(text)
bad.update({"semicolons.xy": "10,0000;179,0000\n10,0100;180,0000\n10,0200;181,0000\n10,0300;182,0000\n",
            "pairs.xy": "10.0 100 10.1 110 10.2 120 10.3 130\n"})
for name, text in bad.items():
    open(os.path.join(work, name), "w").write(text)
run("bad_xy", [], f"menu 40014\nselector {os.path.join(work, 'commas.xy')}\n"
    "box 1 decimal commas (line 1): a point is needed\n"
    f"menu 40014\nselector {os.path.join(work, 'semicolons.xy')}\nbox 1 decimal commas (line 1): a point is needed\n"
    f"menu 40014\nselector {os.path.join(work, 'pairs.xy')}\nbox 1 Line 1 holds 8 numbers but is the only point\n")

# ---- A last line with x alone is a point of intensity 0.
x_only = os.path.join(work, "x_only.xy")
open(x_only, "w").write("10.0 100\n10.1 110\n10.2 120\n10.3\n")
export("x_only", f"menu 40014\nselector {x_only}\n", x_only + "s")
p = xys_points(x_only + "s")
ref.check(len(p) == 4 and abs(p[3][0] - 10.3) < 1e-4 and p[3][1] == 0,
          f"x alone on the last line: {p}")

# ---- A UTF-8 byte-order mark before the first line is no title: every
# point is read, of a bare x y file and of brucite's XYDATA file.
brucite_text = open(os.path.join(root, "examples", "brucite", "brucite.xy"), "rb").read()
for name, body, n in (("marked.xy", b"10.0 100\n10.1 110\n10.2 120\n10.3 130\n", 4),
                      ("marked_brucite.xy", brucite_text, 7251)):
    path, out = os.path.join(work, name), os.path.join(work, name + "s")
    open(path, "wb").write(b"\xef\xbb\xbf" + body)
    export(name, f"menu 40014\nselector {path}\n", out)
    p = xys_points(out)
    ref.check(len(p) == n and ours(path, 9).shape == (n, 2), f"{name} after a byte-order mark: {len(p)} points of {n}")


# ---- The format dialog's layouts: the two-axis (Inst. 3), high-resolution
# (Inst. 6) and old high-resolution (Inst. 1) choices on files written here
# in their fixed columns; the multidetector choice (Inst. 5) on the real file.
rng = np.random.default_rng(7)


def pairs(c, y, per, wc, wy):
    """Ten (count, intensity) groups a line, fixed columns."""
    return ["".join(f"{c[j]:{wc}d}{y[j]:{wy}d}" for j in range(i, min(i + per, len(y)))) for i in range(0, len(y), per)]


y3 = rng.integers(100, 9000000, 57)
two_axis = ["two-axis run", "sample text", "more text",
            f"{'50000.0':>13}{'':10}{'5.000':>8}{'':45}{'0.100':>9}{'1.5':>9}{'0':>9}{'290.0':>9}",
            f"{len(y3):4d}"] + pairs([1] * len(y3), y3, 10, 2, 8)
y6 = rng.integers(100, 900000, 60)
high_res = ["high-resolution run", f"{'':16}{'0.050':>8}", f"{'2.000':>8}", f"{'1000.':>8}{'1000.':>8}"] + \
    pairs([1] * len(y6), y6, 10, 2, 6) + [" 1 -1000"]
y1 = rng.integers(100, 900000, 41)
old_res = ["   4.000   0.100   8.000"] + pairs([1] * len(y1), y1, 10, 2, 6)
layouts = [("two_axis", 1003, two_axis, 5.0, 0.1, y3), ("high_res", 1006, high_res, 2.0, 0.05, y6[:50]),
           ("old_res", 1007, old_res, 4.0, 0.1, y1)]
for tag, radio, lines, start, step, y in layouts:
    path, out = os.path.join(work, tag + ".dat"), os.path.join(work, tag + ".xys")
    open(path, "w").write("\n".join(lines) + "\n")
    export(tag, f"menu 40014\nselector {path}\nfield {radio} 104 1\nbutton 1 104\n", out)
    p = xys_points(out)
    ref.check(p.shape == (len(y), 3) and np.allclose(p[:, 0], start + step * np.arange(len(y)), atol=1e-4) and
              np.array_equal(p[:, 1], y.astype(float)), f"{tag} read through radio button {radio}: {p.shape}")
multi = os.path.join(patterns, "D1A5.dat")
out = os.path.join(work, "multi.xys")
export("multi", f"menu 40014\nselector {multi}\nfield 1005 104 1\nbutton 1 104\n", out)
lines = open(multi).read().splitlines()
start, step, end = (float(v) for v in lines[4].split()[:3])
m = int((end - start) / step + 1.5)
want = np.array(" ".join(lines[5:]).split()[:m], dtype=float)
p = xys_points(out)
ref.check(p.shape == (m, 3) and np.allclose(p[:, 1], want) and np.allclose(p[:, 0], start + step * np.arange(m), atol=1e-4),
          f"D1A5.dat through radio button 1005: {p.shape}, {m} points in the file")

# ---- A .pik file of 300 cycles: the fit set-up offers the session's 30 (the
# file's count does not go into its field), and the fit runs them.
for f in ("brucite.xy",):
    open(os.path.join(work, f), "w").write(open(os.path.join(root, "examples", "brucite", f)).read())
pik = open(os.path.join(root, "examples", "brucite", "fit001.pik")).read()
pik = pik.replace("     2     1    30     0", "     2     1   300     0", 1)
assert "   300     0" in pik
open(os.path.join(work, "cycles.pik"), "w").write(pik)
run("pik_cycles", ["brucite.xy"], "menu 40095\nmenu 40224\nselector cycles.pik\nbutton 1 170\nbox 1\n")
out = os.path.join(work, "brucite_pf.out")
text = open(out).read() if os.path.exists(out) else ""
cyc = [l for l in text.split("\n") if "Number of cycles" in l]
ref.check(len(cyc) == 1 and cyc[0].split(":")[1].split() == ["30"], f"fit of a 300-cycle .pik file: {cyc}")
ref.finish()
