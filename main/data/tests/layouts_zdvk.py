"""Observed-data layouts read by zdvk end to end.

The real counts of PSI_DMC.dat (read as its own layout, Ins 8; and some of
D1A5.dat's, Ins 5) are laid out
again by the writers below, taken from the column tables of the layouts and
independent of the reader.  For each layout the observed column of the .prf
equals the source transformed as the layout says (numpy), and one cycle of
the brucite model gives the R-factors of the reference run to the rounding of
the layout.  Then each layout's table of broken files: an error naming the
file and the line, and the control file left as it was.
"""
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
zdvk = ref.driver()
data = ref.args()[0]
examples = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples")
work = tempfile.mkdtemp(prefix="layouts-")
f32 = np.float32

# ---- The source: PSI_DMC.dat, two headings, range, ten F8 counts a record, then sigmas.
with open(os.path.join(data, "PSI_DMC.dat")) as f:
    recs = f.read().split("\n")
x0, dx, x1 = (float(v) for v in recs[2].split()[:3])
n = int((x1 - x0) / dx + 1.005)
fields = [r[8 * k:8 * k + 8] for r in recs[3:] if r.strip() for k in range(10) if r[8 * k:8 * k + 8].strip()]
vals = np.array([float(v) for v in fields[:2 * n]])
Y, S = vals[:n], vals[n:2 * n]
X = x0 + dx * np.arange(n)


# ---- Writers, from the column tables of each layout.
def f_field(v, w, d):
    """A value in a Fw.d field, written with its decimal point."""
    s = f"{v:{w}.{d}f}"
    assert len(s) == w, (v, w, d)
    return s


def ins0(y, x=X):
    return f"{x[0]:.4f} {dx:.4f} {x[-1]:.4f}\n" + "\n".join(" ".join(f"{v:.1f}" for v in y[i:i + 10])
                                                             for i in range(0, len(y), 10)) + "\n"


def ins1(y, iww):
    out = f"{X[0]:.4f} {dx:.4f} {X[-1]:.4f}\n"
    for i in range(0, len(y), 10):
        out += "".join(f"{c:2d}" + f_field(v, 6, 0 if v >= 1e4 else 1) for c, v in zip(iww[i:i + 10], y[i:i + 10])) + "\n"
    return out


def ins2(cells, theta0, numor=4711):
    out = "27-DEC-26 12:00\nTitle of the scan\n 1234 %d\nfirst heading\nsecond heading\n" % numor
    out += f_field(theta0, 7, 3) + "".join(f_field(v, 6, 0) for v in cells[:10]) + "\n"
    for j in range(1, 40):
        c = cells[10 * j:10 * j + 10]
        out += f_field(c[0], 7, 1) + "".join(f_field(v, 6, 0) for v in c[1:]) + "\n"
    return out


def ins3(y, iww, bank=3):
    h = [0.0] * 12
    h[2], h[8], h[11] = X[0], dx, 295.0
    out = "    1\n" + " " + "SCAN-18-CHARACTERS" + "TEN-CHARS-" + "title of the multicounter scan\n"
    out += "  7  12345\n"
    out += f_field(h[0], 13, 0) + f_field(h[1], 9, 0) + " " + "".join(f_field(v, 8, 3) + " " for v in h[2:]) + "\n"
    out += f"{len(y):4d} replaced title\n"
    for i in range(0, len(y), 10):
        out += "".join(f"{c:2d}" + f_field(v, 8, 1) for c, v in zip(iww[i:i + 10], y[i:i + 10])) + "\n"
    return out + f"{bank:10d}\n"


def ins4(y, s):
    out = "! intensities and sigmas\n   ! indented comment\n" + f"{X[0]:.4f} {dx:.4f} {X[-1]:.4f}\n"
    pad = lambda a: np.concatenate([a, np.zeros((len(y) // 10 + 1) * 10 - len(a))])
    yp, sp = pad(y), pad(s)
    for i in range(0, len(yp), 10):
        out += "".join(f_field(v, 8, 1) for v in yp[i:i + 10]) + "\n"
        out += "".join(f_field(v, 8, 1) for v in sp[i:i + 10]) + "\n"
    return out


def ins6(y, iww, m1, m2):
    out = "PSI_DMC as counter pairs TSAMP 1.5\n" + " " * 16 + f_field(dx, 8, 3) + "\n" + f_field(X[0], 8, 3) + "\n"
    out += f_field(m1, 8, 0) + f_field(m2, 8, 0) + "\n"
    for i in range(0, len(y), 10):
        out += "".join(f"{c:2d}" + f_field(v, 6, 0 if v >= 1e4 else 1) for c, v in zip(iww[i:i + 10], y[i:i + 10])) + "\n"
    return out + " 1 -1000" + " 1     0" * 9 + "\n"


def ins7(x, y, s, tsamp=295.0):
    out = f"{len(y):5d} " + f_field(tsamp, 5, 0) + " title of the triplets\n"
    for i in range(0, len(y), 5):
        out += "".join(f_field(a, 7, 2) + " " + f_field(b, 8, 1) + " " + f_field(c, 5, 1)
                       for a, b, c in zip(x[i:i + 5], y[i:i + 5], s[i:i + 5])) + "\n"
    return out


def ins8(y, s):
    out = "PSI_DMC again\nsecond heading\n" + f"{X[0]:.4f} {dx:.4f} {X[-1]:.4f}\n"
    for col in (y, s):
        out += "".join("".join(f_field(v, 8, 1) for v in col[i:i + 10]) + "\n" for i in range(0, len(col), 10))
    return out


def ins11(t, c):
    out = "variable counting times TSAMP 10.0\nheading 2\nheading 3\nheading 4\n" + f"{X[0]:.4f} {dx:.4f}\n{X[-1]:.4f}\n"
    for i in range(0, len(t), 5):
        out += "".join(f_field(a, 6, 0) + f_field(b, 10, 2) for a, b in zip(t[i:i + 5], c[i:i + 5])) + "\n"
    return out


def ins_m4(code, sets, m0, t, mon, counts):
    """sets: (x1, step, x2) per set; mon, counts: the points of each set."""
    out = f"{code}" + "dated scan of two sets".ljust(56) + "\n" + f"{len(sets):8d}" + f_field(m0, 8, 0) + f_field(0, 10, 0) + "\n"
    for k, (a, st, b) in enumerate(sets):
        out += "".join(f_field(v, 8, 3) for v in (a, st, b, t, 0.0, 0.0)) + "\n"
        npts = int((b - a) / st + 1.5)
        if k > 0:
            out += (" " * 24 + f_field(0, 7, 0) + " " + f_field(1, 7, 0) + "\n") * npts
        for c, mk in zip(counts[k], mon[k]):
            if code == "AUG86":
                out += " " * 51 + f_field(mk, 10, 0) + " " + f_field(c, 10, 0) + "\n"
            else:
                out += " " * 24 + f_field(c, 7, 0) + " " + f_field(mk, 7, 0) + "\n"
    return out


# ---- Running zdvk on the brucite model (neutrons) with one cycle.
def prepare(d, ins, datafile):
    os.makedirs(d, exist_ok=True)
    shutil.copy(os.path.join(examples, "brucite", "brucite.pcr"), d)
    pcr = os.path.join(d, "brucite.pcr")
    lines = open(pcr).read().split("\n")
    k = next(i for i, l in enumerate(lines) if l.startswith("!Job")) + 1
    lines[k] = "   1" + lines[k][4:]  # neutrons, as the data are
    k = next(i for i, l in enumerate(lines) if l.startswith("!NCY")) + 1
    w = lines[k].split()
    w[0] = "1"
    lines[k] = " " + "  ".join(w)
    k = next(i for i, l in enumerate(lines) if l.startswith("!Ipr")) + 1
    w = lines[k].split()
    w[10] = str(ins)
    lines[k] = "".join(f"{v:>4}" for v in w)
    open(pcr, "w").write("\n".join(lines))
    return pcr


def run(name, ins, datafile, textual):
    d = os.path.join(work, name)
    pcr = prepare(d, ins, datafile)
    if textual is None:
        shutil.copy(os.path.join(data, datafile), d)
    else:
        open(os.path.join(d, datafile), "w").write(textual)
    before = open(pcr, "rb").read()
    r = subprocess.run([zdvk, "brucite", datafile], cwd=d, capture_output=True, text=True, timeout=120)
    return d, r, before


def refined(name, ins, datafile, textual):
    d, r, _ = run(name, ins, datafile, textual)
    if not ref.check(r.returncode == 0 and "CYCLE:" in r.stdout, f"{name}: refined (status {r.returncode})\n{r.stdout[-1500:]}"):
        return None
    prf = open(os.path.join(d, "brucite.prf")).read().splitlines()
    head = next(i for i, l in enumerate(prf) if l.startswith(" 2Theta"))
    npts = int(prf[1].split()[1])
    pts = np.array([[float(v) for v in l.split("\t")[:2]] for l in prf[head + 1:head + 1 + npts]])
    s = open(os.path.join(d, "brucite.sum")).read()
    m = re.search(r" => Rp:\s*(\S+)\s+Rwp:\s*(\S+)\s+Rexp:\s*(\S+)\s+Chi2:\s*(\S+)", s)
    return pts, [float(v) for v in m.groups()], open(os.path.join(d, "brucite.out")).read()


def same_r(name, got, want, tol, which=4):
    for label, a, b in list(zip(("Rp", "Rwp", "Rexp", "Chi2"), got, want))[:which]:
        ref.check(abs(a - b) <= tol * abs(b) + 0.011, f"{name}: {label} {a}, reference {b}")


def observed(name, pts, x, y, xtol=1e-3, ytol=0.0):
    if not ref.check(len(pts) == len(x), f"{name}: {len(pts)} points in the .prf, want {len(x)}"):
        return
    ref.check(np.max(np.abs(pts[:, 0] - x)) <= xtol, f"{name}: x of the .prf, off by {np.max(np.abs(pts[:, 0] - x))}")
    # The .prf writes the observed counts with one decimal.
    dev = np.max(np.maximum(np.abs(pts[:, 1] - y) - 0.05001, 0) / np.maximum(1.0, np.abs(y)))
    ref.check(dev <= max(ytol, 1e-4), f"{name}: observed column, off by {dev:.3g} (relative)")


src = refined("source_ins8", 8, "PSI_DMC.dat", None)
# The same counts as free intensities (variance = count): the reference of the layouts that give no sigma.
# Layouts with counters raise vanishing counts to 1; six columns hold one decimal below 10000.
yy = np.maximum(Y, 1.0)
yy = np.where(yy < 1e4, np.round(yy, 1), np.round(yy, 0))
cnt = refined("source_ins0", 0, "p.dat", ins0(yy))

if ref.check(src is not None, "the source run"):
    observed("source Ins 8", src[0], X, Y)

# Ins 1: one counter a point: variance = count.
got = refined("ins1", 1, "p.dat", ins1(yy, np.ones(n, int)))
if got and cnt:
    observed("Ins 1", got[0], X, yy)
    same_r("Ins 1", got[1], cnt[1], 1e-4)
# Ins 2: 400 cells of 0.2 degrees from 2theta 10 (every fourth point from 9.998).
k0 = int(round((10.0 - x0) / dx))
cells = np.round(yy[k0:k0 + 1600:4], 0)
got = refined("ins2", 2, "p.dat", ins2(cells, 5.0))
if got:
    want = cells.copy()
    want[0], want[-1] = want[1], want[-2]
    observed("Ins 2", got[0], 10.0 + 0.2 * np.arange(400), want)
    ref.check("Numor & Tsample:   4711 4711.00" in open(os.path.join(work, "ins2", "brucite.sum")).read(),
              "Ins 2: run number and its temperature in the summary")
# Ins 3: numbered header; 3194 points, the last record of four pairs before the bank record.
m3 = n - 6
got = refined("ins3", 3, "p.dat", ins3(yy[:m3], np.ones(m3, int)))
if got:
    observed("Ins 3", got[0], X[:m3], yy[:m3])
    ref.check(" => Number of data lines:   320" in got[2], "Ins 3: 320 data records in the listing")
# Ins 4: ten counts and ten sigmas by turns: the sigmas of the source.
got = refined("ins4", 4, "p.dat", ins4(Y, S))
if got and src:
    yr = Y.copy()
    for i in range(n):  # a vanishing count takes the one before (the first: the next that has one)
        if yr[i] < 1e-5:
            yr[i] = yr[i - 1] if i else next(v for v in Y if v >= 1e-5)
    observed("Ins 4", got[0], X, yr)
    rep = refined("source_ins8_repaired", 8, "p.dat", ins8(yr, S))
    same_r("Ins 4", got[1], rep[1], 1e-4)
# Ins 6: counter pairs with monitors 20000/10000 (variance 2 x count), the last record of 6 pairs kept.
m6 = n - 4
got = refined("ins6", 6, "p.dat", ins6(yy[:m6], np.ones(m6, int), 20000.0, 10000.0))
# The final R-factors are those after the cycle's shifts, which the points fitted decide.
cnt6 = refined("source_ins0_short", 0, "p.dat", ins0(yy[:m6], X[:m6]))
if got and cnt6:
    observed("Ins 6", got[0], X[:m6], yy[:m6])
    same_r("Ins 6", got[1], cnt6[1], 1e-4, which=2)  # variance 2 x count: Chi2 halved
    ref.check("   -> Monitors:   20000.  10000." in got[2], "Ins 6: the monitors in the listing")
# Ins 7: triplets x (two decimals), count, sigma; the variance is half the
# square of the sigma (sigma 4 gives 8), so Chi2 doubles.
got = refined("ins7", 7, "p.dat", ins7(X, Y, S))
if got and src:
    observed("Ins 7", got[0], np.round(X, 2), Y, xtol=1e-3)
    same_r("Ins 7", got[1], src[1], 0.03, which=2)
    ref.check(abs(got[1][3] - 2 * src[1][3]) <= 0.03 * 2 * src[1][3] + 0.011,
              f"Ins 7: Chi2 {got[1][3]}, want twice the source's {src[1][3]}")
# Ins 11: times 1 and 3 by turns, counts so that the normalised ones are the source's.
t = np.where(np.arange(n) % 2 == 0, 1.0, 3.0)
t0 = t.mean()
c11 = np.round(yy * t / t0, 2)
got = refined("ins11", 11, "p.dat", ins11(t, c11))
if got and cnt:
    observed("Ins 11", got[0], X, f32(t0) * f32(c11) / f32(t), ytol=1e-5)
    same_r("Ins 11", got[1], cnt[1], 1e-3)
    ref.check("Normalizing Time:     2.0000" in got[2], "Ins 11: normalising time in the listing")
# Ins -4: two sets (the second with its own step), monitor and dead time.
xa, xb = X[:800], X[799:1600:2]
ca, cb = np.round(yy[:800]), np.round(yy[799:1600:2])
ma, mb = 5000.0 + 10 * (np.arange(len(xa)) % 7), 5000.0 + 10 * (np.arange(len(xb)) % 5)
for code in ("OCT85", "AUG86"):
    got = refined("insm4_" + code, -4, "p.dat",
                  ins_m4(code, [(xa[0], dx, xa[-1]), (xb[0], 2 * dx, xb[-1])], 5000.0, 10.0,
                         [ma, mb[1:]], [ca, cb[1:]]))
    if got:
        c = np.concatenate([ca, cb[1:]]).astype(f32)
        mk = np.concatenate([ma, mb[1:]]).astype(f32)
        r = c / f32(10)
        dead = f32(1) - f32(2.4621e-6) * r
        y = f32(5000) * (r / dead) / mk
        observed("Ins -4 " + code, got[0], np.concatenate([xa, xb[1:]]), np.where(np.abs(y) < 0.01, 1, y), ytol=1e-5)

# Ins 10 re-sampled at twice the step (INTER code 1): the grid points are
# every second point read, so the pattern is that of those points read as
# they stand, on their own abscissae.
def ins10(x, y, s, inter=""):
    head = "XYDATA\n" + (inter or "! no interpolation") + "\n! h2\n! h3\n! h4\n! h5\n"
    return head + "".join(f"{a:.4f} {b:.2f} {c:.4f}\n" for a, b, c in zip(x, y, s))


every2 = refined("ins10_every_second", 10, "p.xy", ins10(X[::2], yy[::2], np.sqrt(yy[::2])))
got = refined("ins10_inter", 10, "p.xy", ins10(X, yy, np.sqrt(yy), f"INTER 1.0 1.0 1 {2 * dx:.4f}"))
if got and every2:
    observed("Ins 10 re-sampled", got[0], X[::2], yy[::2], ytol=1e-4)
    same_r("Ins 10 re-sampled", got[1], every2[1], 1e-3)

# D1A5.dat (heading, parameter line, intensities and sigmas, Ins 5): its counts as
# triplets and as 400 cells of 0.2 degrees from 2theta 10 (every second point).
with open(os.path.join(data, "D1A5.dat")) as f:
    d1 = f.read().split("\n")
dn = int(d1[3].split()[0])
dx0, ddx = (float(v) for v in d1[4].split()[:2])
words = np.array([float(w) for w in " ".join(d1[5:]).split()])
dy, ds, dxs = words[:dn], words[dn:2 * dn], dx0 + ddx * np.arange(dn)
got = refined("d1a5_source", 5, "D1A5.dat", None)
if got:
    observed("D1A5 as Ins 5", got[0], dxs, np.maximum(dy, 1e-4))
got = refined("d1a5_ins7", 7, "p.dat", ins7(dxs, dy, ds))
if got:
    # A point of zero variance is set to 1.0 (and left out) before the cycles.
    observed("D1A5 as Ins 7", got[0], dxs, np.where(f32([float(f_field(v, 5, 1)) for v in ds]) ** 2 > 1e-6, dy, 1.0))
k0 = int(round((10.0 - dx0) / ddx))
dc = np.round(dy[k0:k0 + 800:2], 0)
got = refined("d1a5_ins2", 2, "p.dat", ins2(dc, 5.0))
if got:
    want = dc.copy()
    want[0], want[-1] = want[1], want[-2]
    observed("D1A5 as Ins 2", got[0], 10.0 + 0.2 * np.arange(400), want)

# ---- Broken files: the error names the file and the line; nothing half-done.
def refused(name, ins, textual, wanted):
    d, r, before = run("bad_" + re.sub(r"[^a-z0-9]+", "_", name.lower()), ins, "p.dat", textual)
    screen = r.stdout + r.stderr
    ref.check(r.returncode == 1, f"{name}: the run stops (status {r.returncode})\n{screen[-800:]}")
    for w in wanted:
        ref.check(w in screen, f"{name}: '{w}' on the screen:\n{screen[-1200:]}")
    ref.check("CYCLE:" not in screen, f"{name}: stopped before the cycles")
    ref.check(open(os.path.join(d, "brucite.pcr"), "rb").read() == before, f"{name}: control file as it was")


small = yy[:40]
e = "Error on Intensity file, check your instr parameter!"
BAD = [
    # Ins 1
    ("ins1 truncated", 1, "\n".join(ins1(yy, np.ones(n, int)).split("\n")[:50]), [e, "p.dat: the file ends after line 50"]),
    ("ins1 letters", 1, ins1(yy, np.ones(n, int)).replace("\n 1", "\n x", 1), [e, "p.dat, line 2: no number in columns 1-2"]),
    ("ins1 step 0", 1, "10 0 20\n", ["p.dat", "the step is 0.0; it must be positive"]),
    ("ins1 too many", 1, "0 0.001 150\n", ["Too many points", "points were input"]),
    # Ins 2
    ("ins2 truncated", 2, "\n".join(ins2(cells, 5.0).split("\n")[:30]), [e, "p.dat: the file ends after line 30, 250 of 400 cells"]),
    ("ins2 letters", 2, ins2(cells, 5.0).replace("\n" + f_field(cells[10], 7, 1), "\n  abcde", 1), [e, "p.dat, line 7: no number in columns 1-7"]),
    # Ins 3
    ("ins3 truncated", 3, "\n".join(ins3(yy[:95], np.ones(95, int)).split("\n")[:14]), [e, "p.dat: the file ends after line 14"]),
    ("ins3 no closing record", 3, "\n".join(ins3(yy[:94], np.ones(94, int)).split("\n")[:15]) + "\n", [e, "p.dat: the file ends after line 15, before its closing line"]),
    ("ins3 letters", 3, ins3(small, np.ones(40, int)).replace("title\n 1", "title\nxx", 1), [e, "p.dat, line 6: no number in columns 1-2"]),
    ("ins3 step 0", 3, ins3(small, np.ones(40, int)).replace("   0.050 ", "   0.000 ", 1), ["p.dat", "the step is 0.0"]),
    # Ins 4
    ("ins4 truncated", 4, "\n".join(ins4(Y, S).split("\n")[:20]), [e, "p.dat: the file ends after line 20"]),
    ("ins4 letters", 4, ins4(Y, S).replace("\n" + f_field(S[0], 8, 1), "\n   sigma", 1), [e, "p.dat, line 5: no number in columns 1-8"]),
    ("ins4 step 0", 4, "10 0 20\n", ["p.dat", "the step is 0.0"]),
    ("ins4 blank line", 4, "\n" + ins4(Y, S), [e, "p.dat, line 1: the range"]),
    # Ins -4
    ("ins-4 unknown date", -4, ins_m4("oct85", [(10, 0.1, 11)], 5000, 10, [[5000] * 11], [[100] * 11]), [e, "p.dat, line 1: the date code 'oct85'"]),
    ("ins-4 no set", -4, ins_m4("OCT85", [], 5000, 10, [], []), [e, "p.dat, line 2: no set of points"]),
    ("ins-4 monitor 0", -4, ins_m4("OCT85", [(10, 0.1, 11)], 5000, 10, [[5000] * 5 + [0] * 6], [[100] * 11]),
     ["A net monitor of 0.0 (line 9) at point 6 (x = 10.5) of the data file p.dat"]),
    ("ins-4 dead time", -4, ins_m4("OCT85", [(10, 0.1, 11)], 5000, 0.001, [[5000] * 11], [[1000] * 11]),
     ["beyond the dead-time correction", "at point 1", "p.dat"]),
    ("ins-4 truncated", -4, "\n".join(ins_m4("OCT85", [(10, 0.1, 11)], 5000, 10, [[5000] * 11], [[100] * 11]).split("\n")[:8]),
     [e, "p.dat: the file ends after line 8, inside set 1"]),
    # Ins 6
    ("ins6 step 0", 6, ins6(small, np.ones(40, int), 1, 0).replace(f_field(dx, 8, 3), f_field(0, 8, 3), 1), ["p.dat", "the step is 0.0"]),
    ("ins6 truncated", 6, "\n".join(ins6(yy, np.ones(n, int), 1, 0).split("\n")[:30]), [e, "p.dat: the file ends after line 30, before the end record"]),
    ("ins6 letters", 6, ins6(small, np.ones(40, int), 1, 0).replace("\n 1", "\n 1 x", 1), [e, "p.dat, line 5: no number in columns 3-8"]),
    # Ins 7
    ("ins7 one point", 7, ins7(X[:1], Y[:1], S[:1]), [e, "p.dat, line 1: the number of points is 1"]),
    ("ins7 letters", 7, ins7(X[:20], Y[:20], S[:20]).replace("title of the triplets\n", "title of the triplets\n  abc  ", 1), [e, "p.dat, line 2: no number in columns 1-7"]),
    ("ins7 too many", 7, "99999  295. title\n", ["Too many points"]),
    # Ins 11
    ("ins11 truncated", 11, "\n".join(ins11(t, c11).split("\n")[:40]), [e, "p.dat: the file ends after line 40"]),
    ("ins11 zero time", 11, ins11(np.array([1.0, 0.0] + [1.0] * 8), np.ones(10)).replace(f"{X[-1]:.4f}", f"{X[9]:.4f}"),
     ["Zero time in *.DAT (data file p.dat, line 7, point 2)"]),
    ("ins11 step 0", 11, "t\nh\nh\nh\n10 0 20\n", ["p.dat", "the step is 0.0"]),
    ("ins11 heading cut", 11, "t\nh\n", [e, "p.dat: the file ends after line 2, before its heading lines"]),
]
for case in BAD:
    refused(*case)


# Ins 7 cut short: the points read, with a warning.
d, r, _ = run("ins7_short", 7, "p.dat", "\n".join(ins7(X, Y, S).split("\n")[:401]) + "\n")
ref.check(r.returncode == 0 and "holds 2000 points where its header line promises 3200" in r.stdout,
          f"Ins 7 cut: warning, refined\n{r.stdout[-800:]}")

shutil.rmtree(work) if not os.environ.get("KEEP") else print(work)
ref.finish()
