#!/usr/bin/env python3
"""Writes synthetic numor files of every powder and single-crystal layout,
each with an expectation file holding the values written.

Usage: make_numor_fixtures.py OUTDIR

Expectation lines are "key<TAB>value": texts as they are, numbers separated
by blanks; "pfv<TAB>j v..." and "counts<TAB>j v..." give column j (1-based)
of the frame arrays, "error<TAB>text" the expected message.
"""
import sys
from pathlib import Path

import numpy as np

F32 = np.float32


def f32(x):
    return F32(x)


def fmt(x):
    if isinstance(x, str):
        return x
    if isinstance(x, (list, tuple, np.ndarray)):
        return " ".join(fmt(v) for v in x)
    if isinstance(x, (int, np.integer)):
        return str(int(x))
    return "%.9g" % float(F32(x))


class Numor:
    def __init__(self):
        self.lines = []

    def head(self, letter):
        self.lines.append(letter * 80)

    def counts(self, *fields):
        self.lines.append("".join("%8d" % v for v in fields))

    def texts(self, texts):
        self.lines.extend(texts)

    def R(self, numor, texts=(), r3=2):
        self.head("R")
        self.counts(numor, len(texts), r3)
        self.texts(texts)

    def A(self, data, texts=()):
        """data: the characters, cut into lines of 80."""
        self.head("A")
        self.counts(len(data), len(texts))
        self.texts(texts)
        for i in range(0, len(data), 80):
            self.lines.append(data[i:i + 80])

    def S(self, fields=(1, 0, 0, 0, 0, 0), texts=()):
        f = list(fields)
        f[4] = len(texts)
        self.head("S")
        self.counts(*f)
        self.texts(texts)

    def F(self, values, texts=()):
        self.head("F")
        self.counts(len(values), len(texts))
        self.texts(texts)
        for i in range(0, len(values), 5):
            self.lines.append("".join("%16.7E" % v for v in values[i:i + 5]))

    def I(self, values, texts=()):
        self.head("I")
        self.counts(len(values), len(texts))
        self.texts(texts)
        for i in range(0, len(values), 10):
            self.lines.append("".join("%8d" % v for v in values[i:i + 10]))

    def J(self, values, texts=()):
        self.head("J")
        self.counts(len(values), len(texts))
        self.texts(texts)
        for i in range(0, len(values), 8):
            self.lines.append("".join("%10d" % v for v in values[i:i + 8]))

    def text(self):
        return "\n".join(self.lines) + "\n"


class Fixture:
    def __init__(self, outdir, name):
        self.path = Path(outdir)
        self.name = name
        self.numor = Numor()
        self.expect = []

    def e(self, key, value):
        self.expect.append("%s\t%s" % (key, fmt(value)))

    def write(self):
        (self.path / (self.name + ".num")).write_text(self.numor.text())
        (self.path / (self.name + ".expect")).write_text("\n".join(self.expect) + "\n")


def header_text(word, exp, user):
    """A #1: word in 1-4, exp in 5-14, user in 15-32; returns text, header."""
    t = "%-4s%-10s%-18s" % (word, exp, user)
    t = "%-80s" % t
    return t, (t[4:14] + "   " + t[14:32]).rstrip()


rng = np.random.default_rng(20261227)


def ints(n, lo=0, hi=5000):
    return [int(v) for v in rng.integers(lo, hi, n)]


def reals(n, lo=-50.0, hi=50.0):
    return [float(F32(v)) for v in rng.uniform(lo, hi, n)]


def write_pl1(out, name, npix, nang, nframes):
    fx = Fixture(out, name)
    n = fx.numor
    a1, header = header_text("PL1", "exp_pl1", "user 12-Dec-26")
    n.R(4101, ["run text"])
    n.A(a1)
    title = "powder run of PL1"
    n.A("%-80s" % title)
    n.S()
    iv = ints(31, 0, 50)
    iv[3], iv[4], iv[6], iv[23] = 1, nang, nframes, npix
    fv = reals(50)
    n.F(fv)
    n.I(iv)
    frames = []
    for _ in range(nframes):
        mon, tim = ints(1, 1000, 9000)[0], ints(1, 100, 900)[0]
        angs = ints(nang, 1000, 90000)
        cells = ints(npix)
        frames.append((mon, tim, angs, cells))
    data = []
    for mon, tim, angs, cells in frames:
        data += [mon, tim] + angs + cells
    n.I(data)
    fx.e("numor", 4101)
    fx.e("instrm", "PL1")
    fx.e("header", header)
    fx.e("title", title)
    fx.e("scan_type", "2theta")
    fx.e("principal_angle", 1)
    fx.e("num_angles", nang)
    fx.e("num_frames", nframes)
    fx.e("num_pixels", npix)
    fx.e("wave", fv[17])
    fx.e("conditions", fv[45:50])
    time = F32(0)
    mon_sum = F32(0)
    for j, (mon, tim, angs, cells) in enumerate(frames, 1):
        col = [F32(tim) * F32(0.001), F32(mon)] + [F32(angs[0]) * F32(0.001)] + [0.0] * (nang - 1)
        fx.e("pfv", [j] + col)
        fx.e("counts", [j] + cells)
        time = F32(time + col[0])
        mon_sum = F32(mon_sum + col[1])
    fx.e("time", time)
    fx.e("monitor", F32(mon_sum / F32(nframes)))
    fx.write()


def write_pl2(out, variant, numor):
    fx = Fixture(out, "pl2_" + variant)
    n = fx.numor
    a1, header = header_text("PL2", "exp_pl2", "user")
    title = "PL2 variant " + variant
    n.R(numor)
    n.A(a1)
    n.A("%-80s" % title)
    n.S()
    iv = ints(31, 0, 50)
    fv = reals(50)
    npix = 40
    nang = 3
    fx.e("numor", numor)
    fx.e("instrm", "PL2")
    fx.e("header", header)
    fx.e("title", title)
    fx.e("scan_type", "2theta")
    fx.e("num_frames", 1)
    step = 0.2 if numor < 102577 else 0.1
    if variant == "a":
        iv[3], iv[4], iv[8], iv[23] = 2, nang, 4, npix
        f2 = reals(nang + 3, 1, 1000)
        cells = ints(npix)
        n.F(fv)
        n.F(f2)
        n.I(iv)
        n.I(cells)
        fx.e("principal_angle", 2)
        fx.e("num_angles", nang)
        fx.e("calc_angle_type", 4)
        fx.e("num_pixels", npix)
        fx.e("int_values", iv[24:31] + [0] * 4)
        fx.e("wave", fv[17])
        fx.e("conditions", fv[45:50])
        fx.e("scans", [fv[6], step, 0])
        col = [F32(f2[0]) * F32(0.001), f2[1], f2[2]] + [F32(v) * F32(0.001) for v in f2[3:]] + [0.0]
        fx.e("pfv", [1] + col)
        fx.e("time", col[0])
        fx.e("monitor", col[1])
        fx.e("counts", [1] + cells)
    elif variant == "b":
        cells = ints(npix)
        i2 = [7000, 60000, 12345] + cells
        n.F(fv)
        n.I(iv)
        n.I(i2)
        fx.e("int_values", [iv[7]] + [0] * 10)
        fx.e("wave", fv[17])
        fx.e("conditions", fv[45:48] + [0, 0])
        fx.e("num_pixels", npix)
        fx.e("monitor", 7000)
        fx.e("time", F32(60000) * F32(0.001))
        fx.e("scans", [F32(12345) * F32(0.001), step, 0])
        fx.e("counts", [1] + cells)
    else:
        cells = reals(npix, 0, 900)
        n.F(fv)
        n.F(cells)
        n.I(iv)
        fx.e("int_values", [iv[7]] + [0] * 10)
        fx.e("monitor", fv[0])
        fx.e("time", fv[1])
        fx.e("scans", [fv[2], step, 0])
        fx.e("conditions", fv[14:17] + [0, 0])
        fx.e("wave", fv[17])
        fx.e("num_pixels", npix)
        fx.e("counts", [1] + cells)
    fx.write()


def write_pl3(out, name="pl3", nframes=3, missing=False):
    fx = Fixture(out, name)
    n = fx.numor
    a1, header = header_text("PL3", "exp_pl3", "user")
    title = "PL3 scan"
    n.R(3003)
    n.A(a1)
    n.A("%-72s%-8s" % (title, "omega"))
    npix, nang = 12, 2
    iv = ints(31, 0, 50)
    iv[3], iv[4], iv[6], iv[8], iv[23] = 3, nang, nframes, 5, npix
    fv = reals(50)
    n.I(iv)
    n.F(fv)
    cols, cells_all = [], []
    written = nframes - 1 if missing else nframes
    for k in range(written):
        f = reals(nang + 3, 1, 5000)
        c = ints(npix)
        n.S()
        n.F(f)
        n.I(c)
        cols.append([F32(f[0]) * F32(0.001), f[1], f[2]] + [F32(v) * F32(0.001) for v in f[3:]])
        cells_all.append(c)
    fx.e("numor", 3003)
    fx.e("instrm", "PL3")
    fx.e("header", header)
    fx.e("title", title)
    fx.e("scan_type", "omega")
    fx.e("principal_angle", 3)
    fx.e("num_angles", nang)
    fx.e("num_frames", nframes)
    fx.e("calc_angle_type", 5)
    fx.e("num_pixels", npix)
    fx.e("int_values", iv[24:31] + [0] * 4)
    fx.e("wave", fv[17])
    fx.e("scans", fv[35:38])
    fx.e("conditions", fv[45:50])
    if missing:
        fx.e("error", "Problem reading Time, Monitor, Counts, Angles parameters in Frame: %d Numor:003003: "
             "its blocks are missing" % nframes)
    else:
        t = F32(0)
        m = F32(0)
        for j, (c, cc) in enumerate(zip(cols, cells_all), 1):
            fx.e("pfv", [j] + c)
            fx.e("counts", [j] + cc)
            t = F32(t + c[0])
            m = F32(m + F32(c[1]))
        fx.e("time", t)
        fx.e("monitor", F32(m / F32(nframes)))
    fx.write()


def write_pl4(out):
    fx = Fixture(out, "pl4")
    n = fx.numor
    a1, header = header_text("pl4", "exp_pl4", "user")
    n.R(4444)
    n.A(a1)
    n.A("%-80s" % "Title   : nine banks Subtitle : none")
    f1 = reals(39, 1, 900)
    f2 = reals(5, 1, 300)
    n.F(f1)
    n.F(f2)
    n.I(ints(10))
    banks = [ints(64) for _ in range(9)]
    for b in banks:
        n.I(b)
    fx.e("numor", 4444)
    fx.e("instrm", "PL4")
    fx.e("header", header)
    fx.e("title", "nine banks")
    fx.e("scan_type", "2Theta")
    fx.e("num_frames", 9)
    fx.e("num_pixels", 64)
    fx.e("pfv", [1, f1[1], f1[0], f1[10]] + f1[30:36])
    fx.e("monitor", f1[0])
    fx.e("time", f1[1])
    fx.e("wave", f1[4])
    fx.e("scans", [f1[11], 0, 0])
    fx.e("conditions", [f2[2], f2[1], f2[0], 0, 0])
    for j, b in enumerate(banks, 1):
        fx.e("counts", [j] + b)
    fx.write()


def write_pl5(out):
    fx = Fixture(out, "pl5")
    n = fx.numor
    a1, header = header_text("PL5", "exp_pl5", "user")
    n.R(5005)
    n.A(a1)
    a2 = ("%-80s" % "Title : silicon standard  Local contact: nobody") + \
         ("%-80s" % "SAMPLE             : Si powder  Experimentalist: someone")
    n.A(a2)
    n.S()
    fs = [reals(10), reals(10), reals(10), reals(10), reals(60, 1, 1e5), reals(10, 1, 300)]
    names = ["".join("%-16s" % ("name %d" % (5 * r + c + 1)) for c in range(5)) for r in range(2)]
    for k, f in enumerate(fs):
        n.F(f, texts=["block %d" % (k + 1)] + (names if k == 0 else []))
    counts = ints(1600)
    n.J(counts)
    fx.e("numor", 5005)
    fx.e("instrm", "PL5")
    fx.e("header", header)
    fx.e("title", ("Si powder" + "--" + "silicon standard")[:32])
    fx.e("scan_type", "2theta")
    fx.e("num_frames", 1)
    fx.e("wave", fs[0][3])
    fx.e("monitor", fs[4][50])
    fx.e("time", fs[4][51])
    fx.e("conditions", fs[5][1:4] + [0, 0])
    fx.e("scans", [fs[5][4], F32(160) / F32(1600), 0])
    fx.e("num_pixels", 1600)
    fx.e("counts", [1] + counts)
    fx.write()


def sxtal_header(n, fx, word, scan_word, point=False, nang=3, npix=16, nframes=4, numor=4711):
    a1, header = header_text(word, "exp_sx", "user")
    title = "single crystal run"
    n.R(numor)
    n.A(a1)
    n.A("%-72s%-8s" % (title, scan_word))
    iv = ints(31, 0, 50)
    iv[1] = 1 if point else 2
    iv[3], iv[4], iv[6], iv[8], iv[23] = 3, nang, nframes, 1, npix
    fv = reals(50)
    n.I(iv)
    n.F(fv)
    fx.e("numor", numor)
    fx.e("instrm", word)
    fx.e("header", header)
    fx.e("title", title)
    fx.e("principal_angle", 3)
    fx.e("num_angles", nang)
    fx.e("num_frames", nframes)
    fx.e("calc_angle_type", 1)
    fx.e("num_pixels", npix)
    fx.e("int_values", iv[24:31] + [0] * 4)
    fx.e("hmin", fv[0:3])
    fx.e("angles", fv[3:8])
    fx.e("ub", fv[8:17])
    fx.e("wave", fv[17])
    fx.e("hmax", fv[21:24])
    fx.e("delta_hkl", fv[24:27])
    fx.e("aux_real", fv[29])
    fx.e("scans", fv[35:38])
    fx.e("preset", fv[38])
    fx.e("coupling", fv[42])
    fx.e("conditions", fv[45:50])


def sxtal_frames(n, fx, nang, npix, nframes, frame_s=True):
    for k in range(1, nframes + 1):
        f = reals(nang + 3, 1, 90000)
        c = ints(npix)
        if frame_s:
            n.S((k, 0, 0, 0, 0, 0))
        n.F(f)
        n.I(c)
        fx.e("frame", [k] + [F32(f[0]) * F32(0.001), f[1], f[2]] + [F32(v) * F32(0.001) for v in f[3:]])
        fx.e("frame_counts", [k] + c)


def write_sxtal(out, name, word, scan_word, expect_scan, point=False, nang=3, nframes=4):
    fx = Fixture(out, name)
    n = fx.numor
    sxtal_header(n, fx, word, scan_word, point=point, nang=nang, nframes=nframes)
    fx.e("scan_type", expect_scan)
    if point:
        fx.e("error", "This numor was made using Point detector in the %s Instrument" % word)
    sxtal_frames(n, fx, nang, 16, nframes)
    fx.write()


def write_named_blocks(out):
    """A scan numor whose I and F blocks carry the names of their values and
    whose frames are S blocks followed by an F block of one count field, the
    form a general numor reader expects.  Expectation: the names and values."""
    r = np.random.default_rng(4242)
    fx = Fixture(out, "blocks_named")
    n = fx.numor
    n.R(51234, texts=["scan header line of the run"], r3=3)
    n.A("D23 hkl-scan    user    12-Mar-26 10:11:12", texts=["Instrument  Experiment  Date"])
    npdone = 5
    inames = ["nvers", "ntype", "nkmes", "npdone", "manip", "nbang", "nframes"]
    ivals = [3, 1, npdone, npdone, 2, 4, 3]
    n.I(ivals, texts=["".join("%-8s" % w for w in inames[:5]), "".join("%-8s" % w for w in inames[5:])])
    fnames = ["wavelength", "temp sample", "omega start", "omega step", "monitor preset", "h", "k"]
    fvals = [float(F32(v)) for v in r.uniform(-20.0, 20.0, len(fnames))]
    n.F(fvals, texts=["".join("%-16s" % w for w in fnames[:5]), "".join("%-16s" % w for w in fnames[5:])])
    fx.e("numor", 51234)
    fx.e("r3", 3)
    fx.e("inames", " ".join(inames))
    fx.e("ivalues", ivals)
    fx.e("fnames", "|".join(fnames))
    fx.e("fvalues", fvals)
    nframes = 3
    for k in range(nframes):
        n.head("S")
        n.counts(k + 1, nframes - k - 1, nframes, 0, 0, 0)
        vals = []
        for p in range(npdone):
            vals += [float(r.integers(0, 9000)), 1.0e4 + p, 0.5, float(F32(10.0 + 0.1 * p + k))]
        n.head("F")
        n.counts(len(vals))
        for i in range(0, len(vals), 5):
            n.lines.append("".join("%16.7E" % v for v in vals[i:i + 5]))
        fx.e("frame", [k + 1] + vals)
    fx.write()


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    write_pl1(out, "pl1", 25, 2, 3)
    write_pl1(out, "pl1_cells10", 10, 1, 2)
    write_pl2(out, "a", 102576)
    write_pl2(out, "b", 102577)
    write_pl2(out, "c", 99)
    write_pl3(out)
    write_pl3(out, "pl3_missing_frame", 3, missing=True)
    write_pl4(out)
    write_pl5(out)
    # Scan words: given; blank (q-scan for SL1-SL3); frames of six values.
    write_sxtal(out, "sl1", "SL1", "omega", "q-scan")
    write_sxtal(out, "sl1_blank_scan", "SL1", "", "q-scan", nang=1)
    write_sxtal(out, "sl2", "SL2", "phi", "phi", nang=2)
    write_sxtal(out, "sl2_point", "SL2", "phi", "phi", point=True, nang=2)
    write_sxtal(out, "sl3", "SL3", "omega", "omega")
    write_sxtal(out, "sl4", "SL4", "omega", "omega", nframes=6)
    write_sxtal(out, "sl4_blank_scan", "SL4", "", "", nframes=2)
    write_named_blocks(out)


if __name__ == "__main__":
    main()
