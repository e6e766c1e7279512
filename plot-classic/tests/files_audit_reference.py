"""cardomex's instrument and vendor formats through its dispatcher
(cardomex_read), each compared point by point with an independent reader:
xylib's xyconv for the real two-axis, HRPT, Bruker UXD and PANalytical XRDML
files and for a Philips UDF file; for the rest, files written below from
the format's layout and read back with numpy.  Then the point limit (the
notice and the first Max_Points points kept), a file read under a format
number that is not its own, and one cut, one empty and one binary file per
format: refused with the file and the line, never a crash."""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
prog = ref.driver()
data = os.path.join(os.environ["TELK_SOURCE_DIR"], "plot-classic", "tests", "data")
work = tempfile.mkdtemp(prefix="cardomex-audit-files-")
have_xyconv = shutil.which("xyconv") is not None


def read(fmt, path, max_points=None):
    argv = [prog, str(fmt), path] + ([str(max_points)] if max_points else [])
    r = subprocess.run(argv, capture_output=True, text=True, timeout=120)
    pats, head, cur = [], {}, None
    for line in r.stdout.splitlines():
        if line.startswith("# pattern"):
            w = line.split(None, 4)
            cur = {"n": int(w[3]), "name": w[4] if len(w) > 4 else "", "rows": []}
            pats.append(cur)
        elif line.startswith("# "):
            k, _, v = line[2:].partition(" ")
            head[k] = v
        elif cur is not None:
            cur["rows"].append([float(t) for t in line.split()])
    for p in pats:
        p["a"] = np.array(p["rows"]).reshape(-1, 3)
    return r, pats, head


def xyconv(kind, path):
    out = subprocess.run(["xyconv", "-t", kind, path, "-"], capture_output=True, text=True, check=True).stdout
    return np.array([l.split() for l in out.splitlines() if l.strip() and not l.startswith("#")], dtype=float)


def floor1(s):
    s = np.asarray(s, dtype=float)
    return np.where(s > 1e-5, s, 1.0)


def write(name, text):
    path = os.path.join(work, name)
    with open(path, "w") as f:
        f.write(text)
    return path


def same(got, x, y, s, what, xtol=1e-4, rtol=1e-5):
    a = got["a"]
    ok = a.shape[0] == len(x) and np.allclose(a[:, 0], x, atol=xtol) and np.allclose(a[:, 1], y, rtol=rtol, atol=1e-4) \
        and np.allclose(a[:, 2], s, rtol=rtol, atol=1e-4)
    if not ok and a.shape[0] == len(x):
        i = int(np.argmax(np.abs(a[:, 1] - y) + np.abs(a[:, 2] - s) + np.abs(a[:, 0] - x)))
        what += f" (point {i + 1}: {a[i]} / {x[i]} {y[i]} {s[i]})"
    ref.check(ok, what + ("" if ok or a.shape[0] != len(x) else "") + f" [{a.shape[0]} / {len(x)} points]")


def one(fmt, path, what):
    r, pats, head = read(fmt, path)
    ok = r.returncode == 0 and len(pats) == 1
    ref.check(ok, f"{what}: one pattern ({r.stderr[-300:]})")
    return (pats[0], head) if ok else (None, head)


rng = np.random.default_rng(81)
cases = []  # (format, file) of every file read here: the bad-input table below

# ---- Real files against xyconv.  D1A5.dat (format 6, a two-axis counter file: title, two
# lines, the parameter line I6,1X,2F10.3,I5,2F10.1 whose flag asks for the
# sigma block, the range, the counts, then the sigmas) and PSI_DMC.dat
# (format 8, HRPT: title, a line, the range, counts, sigmas): counts against
# xylib's riet7 reader, sigmas against numpy's reading of the blocks.
for fmt, name, title in ((6, "D1A5.dat", "D1A5 Title: 1.9114 A  LaNi2Mn3Dx 13.9.01"),
                         (8, "PSI_DMC.dat", "HRPT, NdNi4MgDx_V_HI,a4=3.0,N18")):
    path = os.path.join(data, name)
    cases.append((fmt, path))
    lines = open(path).read().splitlines()
    at = 4 if fmt == 6 else 2
    start, step, end = (float(v) for v in lines[at].split()[:3])
    n = int((end - start) / step + 1.5)
    values = np.array(" ".join(lines[at + 1:]).split()[:2 * n], dtype=float)
    x, y, s = start + step * np.arange(n), values[:n], floor1(values[n:])
    p, head = one(fmt, path, name)
    if p is None:
        continue
    same(p, x, y, s, f"{name}: against numpy's reading of its blocks")
    ref.check(head.get("title") == title, f"{name}: title {head.get('title')!r}")
    # the title line keeps its leading blanks
    _, _, head = read(fmt, write("blank_" + name, "\n".join(["   " + lines[0] + "  "] + lines[1:]) + "\n"))
    ref.check(head.get("title") == "   " + title, f"{name}: title with leading blanks {head.get('title')!r}")
    if have_xyconv:
        want = xyconv("riet7", path)
        ok = want.shape[0] == n and np.allclose(p["a"][:, 0], want[:, 0], atol=1e-4) \
            and np.allclose(p["a"][:, 1], want[:, 1], atol=1e-4)
        ref.check(ok, f"{name}: against xyconv ({want.shape[0]} points)")

# Bruker UXD (format 9): x from _START and _STEPSIZE (the file's angles are
# rounded to 3 decimals), counts against xyconv, sigma sqrt(counts).
uxd = os.path.join(data, "BT86_.UXD")
cases.append((9, uxd))
p, head = one(9, uxd, "BT86_.UXD")
if p is not None:
    a = p["a"]
    ref.check(np.allclose(a[:, 0], 3.0 + 0.015592 * np.arange(a.shape[0]), atol=1e-4), "BT86_.UXD: x from the header")
    ref.check(np.allclose(a[:, 2], floor1(np.sqrt(np.abs(a[:, 1]))), rtol=1e-6), "BT86_.UXD: sigma sqrt(counts)")
    if have_xyconv:
        want = xyconv("uxd", uxd)
        ok = want.shape[0] == a.shape[0] and np.allclose(a[:, 0], want[:, 0], atol=0.4 * 0.015592) \
            and np.array_equal(a[:, 1], want[:, 1])
        ref.check(ok, f"BT86_.UXD: against xyconv ({want.shape[0]} points)")

# PANalytical XRDML as a single pattern (format 13).
xrdml = os.path.join(data, "empyrean.xrdml")
cases.append((13, xrdml))
p, head = one(13, xrdml, "empyrean.xrdml")
if p is not None and have_xyconv:
    want = xyconv("xrdml", xrdml)
    a = p["a"]
    ok = want.shape[0] == a.shape[0] and np.allclose(a[:, 0], want[:, 0], atol=1e-4) \
        and np.array_equal(a[:, 1], want[:, 1]) and np.allclose(a[:, 2], floor1(np.sqrt(a[:, 1])), rtol=1e-6)
    ref.check(ok, f"empyrean.xrdml: against xyconv ({want.shape[0]} points)")

# ---- Files written from their layouts.  One grid for all: 10 to 12.5 by
# 0.1 (26 points), counts with a zero among them.
x0 = 10.0 + 0.1 * np.arange(26)
counts = rng.integers(50, 5000, x0.size).astype(float)
counts[4] = 0.0
counters = rng.integers(0, 9, x0.size).astype(float)
counters[2] = 0.0


def pairs(values_a, values_b, per_line, fa, fb):
    out = []
    for i in range(0, len(values_a), per_line):
        out.append("".join(fa % a + fb % b for a, b in zip(values_a[i:i + per_line], values_b[i:i + per_line])))
    return "\n".join(out) + "\n"


def per_line(values, n, f):
    return "\n".join("".join(f % v for v in values[i:i + n]) for i in range(0, len(values), n)) + "\n"


# Format 2 (INSTRM 0): the first line with three numbers (after text lines)
# gives the range and, after them, the title; the counts in free format.
f2 = write("run.in0", "quartz scan of the day\nno numbers here\n 10.0 0.1 12.5 quartz run 7\n"
           + per_line(counts, 7, " %7.0f"))
cases.append((2, f2))
p, head = one(2, f2, "format 2")
if p is not None:
    same(p, x0, counts, floor1(np.sqrt(counts)), "format 2: points")
    ref.check(head.get("title") == "quartz run 7", f"format 2: title {head.get('title')!r}")
# The range line is looked for among 15 lines, empty ones counted.
for blanks, ok in ((13, True), (14, False)):
    r, _, _ = read(2, write("blank%d.in0" % blanks, "a sample\n" + "\n" * blanks + " 10.0 0.5 11.0\n1 2 3\n"))
    ref.check((r.returncode == 0) == ok and (ok or "2Theta_min step 2Theta_max" in r.stderr),
              f"format 2, range after {blanks} empty lines: {r.returncode} {r.stderr[-200:]}")
# Counts given by repeat counts (r*c) fill the whole range.
p, _ = one(2, write("repeat.in0", " 10.0 0.05 100.0 sample\n1800*5 7\n"), "format 2, repeat counts")
if p is not None:
    yr = np.r_[np.full(1800, 5.0), 7.0]
    same(p, 10.0 + 0.05 * np.arange(1801), yr, np.sqrt(yr), "format 2, repeat counts: points")

# Format 3 (INSTRM 1): range, then ten (counter number I2, count I6) pairs a
# line; a zero count or counter number counts as 1; sigma sqrt(y / n).
f3 = write("run.in1", " 10.0 0.1 12.5\n" + pairs(counters, counts, 10, "%2d", "%6d"))
cases.append((3, f3))
p, _ = one(3, f3, "format 3")
y3, n3 = np.where(counts > 1e-5, counts, 1.0), np.where(counters > 1e-5, counters, 1.0)
if p is not None:
    same(p, x0, y3, floor1(np.sqrt(y3 / n3)), "format 3: points")

# Format 4 (INSTRM 3): five header lines (title from column 33 of line 2;
# start and step the 3rd and 9th of the nine numbers of line 4, here in the
# instrument's fixed columns; the count in columns 1-4 of line 5), then ten
# (I2, I8) pairs a line.
line4 = "%13.0f%10.3f%8.3f" % (100000, 1.0, 10.0) + "%9.3f" * 5 % (4, 5, 6, 7, 8) + "%9.3f" % 0.1 + "%9.3f" * 3 % (1, 2, 3)
f4 = write("run.in3", "two-axis old\n" + "%-32s%s\n" % ("0001  0002", "quartz two-axis") + "third\n"
           + line4 + "\n" + "%4d\n" % x0.size + pairs(counters, counts, 10, "%2d", "%8d"))
cases.append((4, f4))
p, head = one(4, f4, "format 4")
if p is not None:
    same(p, x0, y3, floor1(np.sqrt(y3 / n3)), "format 4: points")
    ref.check(head.get("title") == "quartz two-axis", f"format 4: title {head.get('title')!r}")
# The numbers of line 4 in free format, one blank apart and running on to
# the next line: the same points.
line4_free = "100000 1 10 4 5\n6 7 8 0.1 1 2 3"
f4_free = write("free.in3", open(f4).read().replace(line4, line4_free, 1))
p, _ = one(4, f4_free, "format 4, free line 4")
if p is not None:
    same(p, x0, y3, floor1(np.sqrt(y3 / n3)), "format 4 (free line 4): points")
# The title keeps its leading blanks (trailing ones go).
_, _, head = read(4, write("blanks.in3", open(f4).read().replace("quartz two-axis", "   quartz two-axis   ", 1)))
ref.check(head.get("title") == "   quartz two-axis", f"format 4: title with leading blanks {head.get('title')!r}")
# A grid that ends above 180 degrees is refused.
r, _, _ = read(4, write("high.in3", open(f4).read().replace("%8.3f" % 10.0, "%8.3f" % 178.0, 1)))
ref.check(r.returncode == 1 and "THmax > 180.00" in r.stderr and "line" in r.stderr, f"format 4 above 180: {r.stderr[-200:]}")

# Format 5 (INSTRM 4): range, then pairs of lines: ten counts (F8.0), ten
# sigmas (F8.1); a count below 1e-5 takes the previous point's, a sigma
# below 1e-5 becomes 1.
sig5 = np.round(np.sqrt(counts) + 0.3, 1)
sig5[7] = 0.0
blocks = ""
for i in range(0, x0.size, 10):
    blocks += "".join("%8.0f" % v for v in counts[i:i + 10]) + "\n" + "".join("%8.1f" % v for v in sig5[i:i + 10]) + "\n"
f5 = write("run.in4", " 10.0 0.1 12.5\n" + blocks)
cases.append((5, f5))
p, _ = one(5, f5, "format 5")
y5 = counts.copy()
y5[4] = y5[3]
if p is not None:
    same(p, x0, y5, floor1(sig5), "format 5: points")
# Sigmas written without a point take the implied decimal of F8.1.
blocks_i = ""
for i in range(0, x0.size, 10):
    blocks_i += "".join("%8.0f" % v for v in counts[i:i + 10]) + "\n" + "".join("%8d" % round(10 * v) for v in sig5[i:i + 10]) + "\n"
p, _ = one(5, write("int.in4", " 10.0 0.1 12.5\n" + blocks_i), "format 5, sigmas without a point")
if p is not None:
    same(p, x0, y5, floor1(np.round(10 * sig5) / 10), "format 5, sigmas without a point: F8.1")

# Format 6 (INSTRM 5) without the sigma block (flag 0), r1 = 4 and r2 = 2:
# sigma sqrt((r1/r2)^2 y).  The parameter line is read in its columns
# (I6,1X,2F10.3,I5,2F10.1): the two values not used left blank.
l4_6 = "%6d %10s%10s%5d%10.1f%10.1f" % (x0.size, "", "", 0, 4.0, 2.0)
f6 = write("run.in5", "two-axis\nx\nx\n" + l4_6 + "\n 10.0 0.1 12.5\n" + " ".join("%d" % v for v in counts) + "\n")
p, _ = one(6, f6, "format 6")
if p is not None:
    same(p, x0, counts, floor1(np.sqrt(4.0 * counts)), "format 6: sigma (r1/r2) sqrt(y)")

# Format 7 (INSTRM 6): title, step in columns 17-24, start in 1-8, monitors
# m1, m2, then ten (F2.0, F6.0) pairs a line up to the line whose first
# count is -1000; sigma sqrt(y m1 / (m2 n)).
f7 = write("run.in6", "two-axis quartz\n%16s%8.3f\n%8.3f\n%8.1f%8.1f\n" % ("", 0.1, 10.0, 2000.0, 1000.0)
           + pairs(counters, counts, 10, "%2d", "%6d") + " 1 -1000" + " 0     0" * 9 + "\n")
cases.append((7, f7))
p, head = one(7, f7, "format 7")
if p is not None:
    n7 = 10 * int(np.ceil(x0.size / 10)) - 10
    ok_n = p["n"] == n7
    ref.check(ok_n, f"format 7: {p['n']} points, the layout's rule gives {n7}")
    if ok_n:
        # a count below 1e-6 counts 1
        y7 = np.where(y3[:n7] < 1e-6, 1.0, y3[:n7])
        same(p, x0[:n7], y7, floor1(np.sqrt(y7 * 2.0 / n3[:n7])), "format 7: points")
    ref.check(head.get("title") == "two-axis quartz", f"format 7: title {head.get('title')!r}")
_, _, head = read(7, write("blank.in6", " " + open(f7).read()))
ref.check(head.get("title") == " two-axis quartz", f"format 7: title with a leading blank {head.get('title')!r}")
# Monitors written without a decimal point take the three implied decimals
# of F8.3: m2 = 0.5 is below 1, so f = 1.
f7i = write("int.in6", open(f7).read().replace("%8.1f%8.1f" % (2000.0, 1000.0), "%8d%8d" % (1000, 500), 1))
p, _ = one(7, f7i, "format 7, monitors without a point")
if p is not None and p["n"] == n7:
    same(p, x0[:n7], y7, floor1(np.sqrt(y7 / n3[:n7])), "format 7, monitors without a point: f = 1")

# Format 10 (INSTRM 11): four lines, the range, then five (time F6.0, count
# F10.0) pairs a line; from the command line the counts are normalised to
# the mean time.
times = rng.integers(1, 6, x0.size).astype(float)
f10 = write("run.in11", "a\nb\nc\nd\n 10.0 0.1 12.5\n" + pairs(times, counts, 5, "%6d", "%10d"))
cases.append((10, f10))
p, _ = one(10, f10, "format 10")
if p is not None:
    y10 = times.mean() * counts / times
    same(p, x0, y10, floor1(np.sqrt(np.abs(y10))), "format 10: normalised to the mean time", rtol=1e-4)

# Format 11 (GSAS), constant-wavelength banks in centidegrees: STD records
# (ten I2, F6.0 pairs) and ESD records (five count, sigma pairs of F8.0).
# (The zero count of the shared grid is left out: the library's GSAS reader
# keeps a zero count as read.)
counts_g = counts.copy()
counts_g[4] = 7.0
std = "".join("%2d%6d" % (n, y) for n, y in zip(counters, counts_g))
std = "\n".join(std[i:i + 80].ljust(80) for i in range(0, len(std), 80))
f11 = write("run.gsa", "quartz GSAS\nBANK 1 %d %d CONST 1000.0 10.0 0 0 STD\n%s\n" % (x0.size, 3, std))
cases.append((11, f11))
p, _ = one(11, f11, "GSAS STD")
if p is not None:
    same(p, x0, counts_g, np.sqrt(counts_g / n3), "GSAS STD: points")
sig11 = np.round(np.sqrt(counts) + 0.5)
esd = "".join("%8d%8d" % (y, s) for y, s in zip(counts, sig11))
esd = "\n".join(esd[i:i + 80].ljust(80) for i in range(0, len(esd), 80))
f11e = write("esd.gsa", "quartz GSAS\nBANK 1 %d %d CONST 1000.0 10.0 0 0 ESD\n%s\n" % (x0.size, 3, esd))
cases.append((11, f11e))
p, _ = one(11, f11e, "GSAS ESD")
if p is not None:
    same(p, x0, counts, floor1(sig11), "GSAS ESD: points")

# Every bank of a GSAS file: two FXYE banks numbered 1 and 12 (x as read,
# the first named BANK_1 by its number, the last BANK_2 by its pattern); two time-of-flight ESD banks (the binning ends
# beyond 180 degrees in centidegrees: microseconds); an ALT bank with RALF
# binning (x / 32, counts and sigmas times 1000 over the channel width).
fx = "".join("%.3f %d %.2f\n" % (a, b, s) for a, b, s in zip(x0, counts_g, sig11))
f11x = write("two.gsa", "quartz GSAS\nBANK 1 %d %d CONST 1000.0 10.0 0 0 FXYE\n%sBANK 12 %d %d CONST 1000.0 10.0 0 0 FXYE\n%s"
             % (x0.size, x0.size, fx, x0.size, x0.size, fx))
cases.append((11, f11x))
r, pats, head = read(11, f11x)
ok = r.returncode == 0 and [p["name"] for p in pats] == ["BANK_1", "BANK_2"]
ref.check(ok, f"GSAS FXYE: two banks {[p['name'] for p in pats]} ({r.stderr[-200:]})")
for p in pats if ok else []:
    same(p, x0, counts_g, floor1(sig11), f"GSAS FXYE {p['name']}: points")
tof = write("tof.gsa", "tof GSAS\n" + "".join("BANK %d %d %d CONST 5000.0 %.1f 0 0 ESD\n%s\n" % (k, x0.size, 3, 800.0 * k, esd)
                                             for k in (1, 2)))
r, pats, head = read(11, tof)
ok = r.returncode == 0 and len(pats) == 2 and head.get("tof") == "1"
ref.check(ok, f"GSAS time-of-flight ESD: two banks ({r.stderr[-200:]})")
for k, p in enumerate(pats if ok else []):
    same(p, 5000.0 + 800.0 * (k + 1) * np.arange(x0.size), counts, floor1(sig11), f"GSAS TOF bank {k + 1}", xtol=1e-2)
alt = "".join("%8d%7.2f%5.2f" % (32 * t, y, s) for t, y, s in zip((32000 // 32, 32320 // 32, 32960 // 32), (100, 200, 300),
                                                             (10, 20, 30)))
r, pats, _ = read(11, write("alt.gsa", "alt\nBANK 1 3 1 RALF 32000 320 0 0 ALT\n%s\n" % alt))
ok = r.returncode == 0 and len(pats) == 1
ref.check(ok, f"GSAS ALT RALF: read ({r.stderr[-200:]})")
if ok:
    a = pats[0]["a"]
    ref.check(np.allclose(a[:2, 0], [1000, 1010]) and np.allclose(a[:2, 1], [100 * 1000 / 10, 200 * 1000 / 20])
              and np.allclose(a[:2, 2], [10 * 1000 / 10, 20 * 1000 / 20]), f"GSAS ALT RALF: per width {a}")
# Every RALF point is kept, the last over the last width; a zero sigma
# counts 1 before the division.
alt0 = alt[:-5] + "%5.2f" % 0
r, pats, _ = read(11, write("alt0.gsa", "alt\nBANK 1 3 1 RALF 32000 320 0 0 ALT\n%s\n" % alt0))
a = pats[0]["a"] if r.returncode == 0 and pats else np.zeros((0, 3))
ref.check(a.shape[0] == 3 and np.allclose(a[2], [1030, 300 * 1000 / 20, 1 * 1000 / 20]),
          f"GSAS ALT RALF: the last point over the last width {a.tolist()}")
# STD: a zero count counts 1 and its sigma is sqrt(1 / counters); counter
# numbers below 1e-5 count 1.
std = "".join("%2d%6d" % (cn, y) for cn, y in ((2, 0), (4, 400), (0, 9), (2, -8)))
r, pats, _ = read(11, write("std0.gsa", "std\nBANK 1 4 1 CONST 1000 10 0 0 STD\n%s\n" % std.ljust(80)))
a = pats[0]["a"] if r.returncode == 0 and pats else np.zeros((0, 3))
ref.check(a.shape[0] == 4 and np.allclose(a[:, 1], [1, 400, 9, 1]) and np.allclose(a[:, 2], [0.5 ** 0.5, 10, 3, 0.5 ** 0.5]),
          f"GSAS STD: counts and sigmas {a.tolist()}")
# FXYE x as read in centidegrees: the binning's first x (10 degrees) says
# 2theta, not time of flight.
r, pats, head = read(11, write("cdeg.gsa", "c\nBANK 1 3 3 CONST 1000 10 0 0 FXYE\n1000 5 1\n1010 6 1\n1020 7 1\n"))
ref.check(r.returncode == 0 and head.get("tof") == "0" and np.allclose(pats[0]["a"][:, 0], [1000, 1010, 1020]),
          f"GSAS FXYE in centidegrees: not time of flight ({head.get('tof')}, {r.stderr[-200:]})")

# Format 13, Philips UDF: keyword lines ending ",/", then "RawScan" and
# eight values a line; against xyconv's philips_udf reader too.
udf_counts = ",".join("%8d" % v for v in counts)
rows = [udf_counts[i:i + 72] for i in range(0, len(udf_counts), 72)]
f13u = write("run.udf", "SampleIdent,quartz UDF ,/\nDiffrType,  PW1710,/\nLabdaAlpha1,  1.54056,/\n"
             "LabdaAlpha2,  1.54439,/\nRatioAlpha21,  0.50000,/\nDataAngleRange,   10.0000,   12.5000,/\n"
             "ScanStepSize,    0.100,/\nRawScan\n" + ",\n".join(rows) + "/\n")
cases.append((13, f13u))
p, head = one(13, f13u, "UDF")
if p is not None:
    same(p, x0, counts, floor1(np.sqrt(counts)), "UDF: points")
    ref.check(abs(float(head.get("wavelength", 0)) - 1.54056) < 1e-6, f"UDF: wavelength {head.get('wavelength')}")
    ref.check(head.get("title") == "quartz UDF", f"UDF: title {head.get('title')!r}")
    if have_xyconv:
        want = xyconv("philips_udf", f13u)
        ok = want.shape[0] == x0.size and np.allclose(p["a"][:, 0], want[:, 0], atol=1e-4) \
            and np.array_equal(p["a"][:, 1], want[:, 1])
        ref.check(ok, f"UDF: against xyconv ({want.shape[0]} points)")

# The second wavelength and the ratio of the header: kept as the program's
# pair; a monochromator in use makes one line (lambda2 = lambda1, ratio 1).
r, pats, head = read(13, write("r48.udf", open(f13u).read().replace("0.50000", "0.48000")))
ref.check(head.get("wave2", "").split() == ["1.544390", "0.480000"], f"UDF: lambda2 and ratio {head.get('wave2')}")
mono = write("mono.udf", open(f13u).read().replace("RatioAlpha21,  0.50000,/\n",
                                                    "RatioAlpha21,  0.50000,/\nMonochromatorUsed,  YES ,/\n"))
r, pats, head = read(13, mono)
ref.check(head.get("wave2", "").split() == ["1.540560", "1.000000"], f"UDF with a monochromator: {head.get('wave2')}")
r, pats, head = read(13, write("w2.csv", "Title 1,w\nK-Alpha1 wavelength,1.54056\nK-Alpha2 wavelength,1.54500\n"
                                         "Ratio K-Alpha2/K-Alpha1,0.45\nNo. of points,2\n[Scan points]\nAngle,Intensity\n"
                                         "10.0,1\n10.1,2\n"))
ref.check(head.get("wave2", "").split() == ["1.545000", "0.450000"], f"CSV: lambda2 and ratio {head.get('wave2')}")
r, pats, head = read(13, xrdml)
ref.check(head.get("wave2", "").split() == ["1.540598", "1.000000"], f"XRDML intending K-Alpha 1: {head.get('wave2')}")
# An XRDML file that gives no wavelength (no <usedWavelength>, or one
# without <kAlpha1>) is read, first scan or every scan, on the program's
# wavelength.
import re
body = open(os.path.join(data, "scans.xrdml")).read()
for tag, text in (("nowl", re.sub(r"<usedWavelength.*?</usedWavelength>", "", body, flags=re.S)),
                  ("noka1", re.sub(r"<kAlpha1.*?</kAlpha1>", "", body, flags=re.S))):
    for fmt, scans in ((13, 1), (58, 3)):
        r, pats, head = read(fmt, write(f"{tag}{fmt}.xrdml", text))
        ref.check(r.returncode == 0 and len(pats) == scans and pats[0]["n"] == 1200 and pats[0]["a"][0, 1] == 114
                  and abs(float(head.get("wavelength", 0)) - 1.540598) < 1e-6,
                  f"{tag}.xrdml, format {fmt}: read ({r.returncode}, {head.get('wavelength')}, {r.stderr[-200:]})")

# Format 13, PANalytical CSV: keyword lines, "[Scan points]", a heading,
# then "angle,intensity" lines (x from these lines).
xc = x0 + 0.001 * rng.random(x0.size)
f13c = write("run.csv", "Title 1,quartz CSV\nK-Alpha1 wavelength,1.54056\nData angle range,10.0000,12.5000\n"
             "Scan step size,0.1\nNo. of points,%d\n[Scan points]\nAngle,Intensity\n" % x0.size
             + "".join("%.4f,%d\n" % (a, b) for a, b in zip(xc, counts)))
cases.append((13, f13c))
p, head = one(13, f13c, "CSV")
if p is not None:
    same(p, np.round(xc, 4), counts, floor1(np.sqrt(counts)), "CSV: points")
    ref.check(head.get("title") == "quartz CSV" and abs(float(head["wavelength"]) - 1.54056) < 1e-6,
              f"CSV: title {head.get('title')!r}, wavelength {head.get('wavelength')}")

# Format 13, PANalytical JCP: "## " keyword lines, the XYDATA block of an x
# (columns 1-9) and five y values in fields of 11, "## END=".
jrows = []
for i in range(0, x0.size, 5):
    jrows.append("%9.4f " % x0[i] + "".join("%11.1f" % v for v in counts[i:i + 5]))
f13j = write("run.jcp", "## TITLE= quartz JCP\n##$WAVELENGTH ALPHA1= 1.54056\n## FIRSTX= 10.0\n## LASTX= 12.5\n"
             "## DELTAX= 0.1\n## NPOINTS= %d\n## XYDATA= X++<Y..Y>\n%s\n## END=\n" % (x0.size, "\n".join(jrows)))
cases.append((13, f13j))
p, head = one(13, f13j, "JCP")
if p is not None:
    same(p, x0, counts, floor1(np.sqrt(counts)), "JCP: points")
    ref.check(head.get("title") == " quartz JCP" and abs(float(head["wavelength"]) - 1.54056) < 1e-6,
              f"JCP: title {head.get('title')!r}, wavelength {head.get('wavelength')}")

# The header lines are read in 132 columns: a longer title line is cut
# there (UDF: and its last two characters go with the ",/"); a keyword
# without a text blanks the title.
long = "T" * 140
for name, text, want in (
        ("long.udf", open(f13u).read().replace("quartz UDF ", long), long[:130 - 12]),
        ("long.jcp", open(f13j).read().replace(" quartz JCP", long), long[:132 - 9]),
        ("long.csv", open(f13c).read().replace("quartz CSV", long), long[:132 - 8]),
        ("blank.udf", open(f13u).read().replace("quartz UDF ", ""), ""),
        ("blank.csv", open(f13c).read().replace("quartz CSV", ""), "")):
    r, pats, head = read(13, write(name, text))
    ref.check(r.returncode == 0 and head.get("title") == want,
              f"{name}: title {head.get('title')!r} ({r.stderr[-200:]})")

# Format 13 without an extension: old Philips records, one value a line:
# N, the scan code (1 the same pattern, 2 the next), the monitor, start and
# end in tenths of a degree, then N + 1 counts; x = start + i (end - start)
# / (N - 0.5).  Three records, codes 1, 2, 2: three patterns.
recs, want_philips = "", []
for k, (code, a, b) in enumerate(((1, 100.0, 125.0), (2, 200.0, 230.0), (2, 150.0, 160.0))):
    n = 10 + 5 * k
    ys = rng.integers(0, 900, n + 1).astype(float)
    recs += "%d\n%d\n%.1f\n%.1f\n%.1f\n" % (n, code, 1.5, a, b) + "".join("%d\n" % v for v in ys)
    want_philips.append((0.1 * a + np.arange(n + 1) * (0.1 * (b - a)) / (n - 0.5), ys))
f13p = write("PHILIPS", recs)
cases.append((13, f13p))
r, pats, _ = read(13, f13p)
ref.check(r.returncode == 0 and len(pats) == 3, f"old Philips: three scans ({r.stderr[-300:]})")
for k, (p, (xs, ys)) in enumerate(zip(pats, want_philips)):
    same(p, xs, ys, floor1(np.sqrt(ys)), f"old Philips: scan {k + 1}")
# Codes 1, 1, 1 fill the same pattern again: the last record stays.
r, pats, _ = read(13, write("PHILIPS1", recs.replace("\n2\n1.5\n", "\n1\n1.5\n")))
ref.check(r.returncode == 0 and len(pats) == 1 and pats[0]["n"] == want_philips[2][1].size,
          f"old Philips, codes 1, 1, 1: one pattern, the last record ({r.stderr[-200:]})")
# A value that does not read (not the file's end) refuses the file without a message.
r, pats, _ = read(13, write("PHILIPSX", recs.replace("\n2\n1.5\n", "\n2\nx1.5\n", 1)))
ref.check(r.returncode == 1 and "Cardomex" not in r.stderr, f"old Philips, an unreadable monitor: silent refusal ({r.stderr[-200:]})")

# Format 9, DQL: "Alpha1=" among the header lines, "[Data]", a line of
# titles, then "x,y[,esd]" lines (the third field is not read).
f9 = write("run.dql", "[Header]\nAlpha1=1.54180\n[Data]\nAngle,PSD,esd\n"
           + "".join("%.2f,%.1f,%.1f\n" % (a, b, 11.1) for a, b in zip(x0, counts)))
cases.append((9, f9))
p, head = one(9, f9, "DQL")
if p is not None:
    same(p, x0, counts, floor1(np.sqrt(counts)), "DQL: points")
    ref.check(abs(float(head.get("wavelength", 0)) - 1.5418) < 1e-6, f"DQL: wavelength {head.get('wavelength')}")

# Formats 54 and 55: a position-sensitive detector of 400 cells (a title,
# six header lines, rows of an I3 and eight F9 counts; its start in
# hundredths of a degree from columns 19-25 of line 7, +343 -22300; step
# 0.2) and a one-counter scan (a "FILE" line, six more, then the angle in
# hundredths of a degree, three integers and the count).
c400 = rng.integers(0, 5000, 400).astype(float)
f54 = write("run.00", "  PSD run\n" + "h\n" * 5 + " " * 18 + "%7d\n" % (1000 - 343 + 22300)
            + "".join("%3d" % (i + 1) + "".join("%9d" % v for v in c400[8 * i:8 * i + 8]) + "\n" for i in range(50)))
f55 = write("run.4x8", "FILE run\n" + "x\n" * 6
            + "".join("%d 1 2 3 %d\n" % (round(a * 100), b) for a, b in zip(x0, counts)))
for fmt, path, xs, ys in ((54, f54, 10.0 + 0.2 * np.arange(400), c400), (55, f55, x0, counts)):
    cases.append((fmt, path))
    p, h = one(fmt, path, f"format {fmt}")
    if p is not None:
        same(p, xs, ys, floor1(np.sqrt(ys)), f"format {fmt}: points")
    if fmt == 54:
        ref.check(h.get("title") == "  PSD run", f"format 54: the title keeps its leading blanks ({h.get('title')!r})")

# ---- The point limit: GSAS and the instrument grids are refused with the
# notice (format 5 names its own count, the others Max_Points); the other
# formats keep their first Max_Points points after it.
for fmt, path in cases:
    if fmt in (7,):
        continue  # its point count is read up to Max_Points / 10 lines
    r, pats, _ = read(fmt, path, max_points=12)
    name = os.path.basename(path)
    if fmt in (2, 3, 4, 5, 6, 8, 10, 11):
        named = "NPTS = %d." % (x0.size if fmt == 5 else 12)
        ref.check(r.returncode == 1 and not pats and "Please increase MaxPoints" in r.stderr and named in r.stderr,
                  f"{name} (format {fmt}) under Max_Points = 12: refused ({r.returncode}, {r.stderr[-200:]})")
        continue
    ok = r.returncode == 0 and pats and max(p["n"] for p in pats) == 12
    ref.check(ok, f"{name} (format {fmt}) under Max_Points = 12: {[p['n'] for p in pats]} ({r.stderr[-200:]})")
    if ok:
        full = read(fmt, path)[1]
        ref.check(all(np.array_equal(q["a"], f["a"][:12]) for q, f in zip(pats, full)),
                  f"{name}: the first 12 points kept")
    ref.check("Please increase MaxPoints" in r.stderr, f"{name}: the point-limit notice ({r.stderr[-200:]})")
    if (fmt == 13 and os.path.splitext(name)[1] in (".udf", ".jcp", ".csv")) or name.lower().endswith(".uxd"):
        ref.check("NPTS = 12." in r.stderr, f"{name}: the notice names Max_Points ({r.stderr[-200:]})")

# ---- An HRPT file that ends among its counts: the range's count of points,
# the counts read, zeros after them, and counting statistics for every point.
lines = open(os.path.join(data, "PSI_DMC.dat")).read().splitlines()
start, step, end = (float(v) for v in lines[2].split()[:3])
n = int((end - start) / step + 1.005)
counts = np.array(" ".join(lines[3:8]).split(), dtype=float)
y = np.zeros(n)
y[:counts.size] = counts
p, _ = one(8, write("dmc_cut_among_counts.dat", "\n".join(lines[:8]) + "\n"), "HRPT cut among its counts")
if p is not None:
    same(p, start + step * np.arange(n), y, floor1(np.sqrt(y)), "HRPT cut among its counts: zeros after the counts read")

# ---- A file read under a format number that is not its own: refused with
# the file and the line where it failed.
for fmt, path in ((5, os.path.join(data, "D1A5.dat")), (3, os.path.join(data, "PSI_DMC.dat")), (11, f2),
                  (4, f3), (6, f5), (8, f54), (10, f55), (2, f9), (11, f13p), (7, f4), (55, f2),
                  (54, f11)):
    r, pats, _ = read(fmt, path)
    name = os.path.basename(path)
    ref.check(r.returncode == 1 and name in r.stderr and "line" in r.stderr,
              f"{name} read as format {fmt}: refused with its line ({r.returncode}: {r.stderr[-200:]})")
# the vendor formats refuse another vendor's extension at once
r, pats, _ = read(9, f13u)
ref.check(r.returncode == 1 and not pats
          and "Cardomex warning: Extension and data file format not compatible" in r.stderr,
          f"{os.path.basename(f13u)} read as format 9: refused for its extension ({r.returncode}: {r.stderr[-200:]})")

# ---- Cut, empty and binary files of each format: an error naming the file
# (and, for cut and binary ones, the line), never a crash.
for fmt, path in cases:
    text = open(path, "rb").read()
    ext = os.path.splitext(path)[1]
    stem = os.path.basename(path)
    # cut within the head: the grid, the bank line or the first record
    cut = {2: 40, 4: 60, 5: 40, 7: 30, 10: 12, 11: 30, 9: 30, 54: 20, 55: 3}.get(fmt, min(len(text) // 3, 200))
    if stem in ("run.csv", "run.udf") or fmt == 8:
        cut = 60  # within the header (a short data block is read as it stands; a UDF angle range without its comma is refused silently)
    if fmt == 13 and not ext:
        cut = 8
    for kind, body in (("cut", text[:cut]), ("empty", b""), ("binary", bytes(range(256)) * 8)):
        p = os.path.join(work, f"{kind}_{fmt}_{stem}")
        with open(p, "wb") as f:
            f.write(body)
        r, pats, _ = read(fmt, p)
        label = f"{kind} {stem} (format {fmt})"
        ref.check(r.returncode in (0, 1), f"{label}: exit {r.returncode} {r.stderr[-200:]}")
        ref.check(r.returncode == 1, f"{label}: refused ({[q['n'] for q in pats]})")
        # an old Philips value that does not read, a DQL file without "[Data]": no message
        if (fmt == 13 and not ext and kind == "binary") or (ext == ".dql" and kind != "empty"):
            ref.check("Cardomex" not in r.stderr, f"{label}: refused without a message ({r.stderr[-200:]})")
            continue
        ref.check(os.path.basename(p) in r.stderr or p in r.stderr, f"{label}: the file is named ({r.stderr[-200:]})")
        if kind != "empty":
            ref.check("line" in r.stderr, f"{label}: the line is named ({r.stderr[-200:]})")
ref.finish()
