"""cardomex's readers of the laboratory exports and multi-bank files, run
through its dispatcher (cardomex_read): CPI and Rigaku ASC point by point
against xylib's xyconv, the Rigaku text export and the normalised banks of
format 14 against numpy readers of their layouts; the point limit (notice,
points kept); a wrong extension; one cut, one empty and one binary file of
each format refused with the file and line named, never a crash."""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
prog = ref.driver()
data = os.path.join(os.environ["TELK_SOURCE_DIR"], "plot-classic", "tests", "data")
work = tempfile.mkdtemp(prefix="cardomex-formats-")


def read(fmt, path, max_points=None):
    argv = [prog, str(fmt), path] + ([str(max_points)] if max_points else [])
    r = subprocess.run(argv, capture_output=True, text=True, timeout=120)
    pats, head, cur = [], {"refl": []}, None
    for line in r.stdout.splitlines():
        if line.startswith("# reflection"):
            w = line.split(None, 4)
            head["refl"].append((float(w[2]), int(w[3]), w[4] if len(w) > 4 else ""))
        elif line.startswith("# pattern"):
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
    rows = [l.split() for l in out.splitlines() if l.strip() and not l.startswith("#")]
    return np.array(rows, dtype=float)


have_xyconv = shutil.which("xyconv") is not None

# ---- A file without a wavelength takes the copper K-alpha1 of the program
with open(os.path.join(work, "plain.xy"), "w") as f:
    f.write("".join(f"{10 + 0.1 * i:.2f} {100 + i}\n" for i in range(20)))
r, pats, head = read(1, os.path.join(work, "plain.xy"))
ref.check(r.returncode == 0 and head.get("wavelength") == "1.540598", f"plain.xy: wavelength {head.get('wavelength')}")

# ---- CPI and Rigaku ASC against xylib
for fmt, name, kind, wave in ((12, "sample.cpi", "cpi", 1.54056), (15, "sample.asc", "rigaku_dat", 1.540593)):
    r, pats, head = read(fmt, os.path.join(data, name))
    ref.check(r.returncode == 0 and len(pats) == 1, f"{name}: read ({r.stderr[-300:]})")
    if not pats:
        continue
    a = pats[0]["a"]
    ref.check(abs(float(head["wavelength"]) - wave) < 1e-5, f"{name}: wavelength {head['wavelength']}")
    ref.check(np.allclose(a[:, 2], np.sqrt(np.abs(a[:, 1]))), f"{name}: sigma = sqrt(counts)")
    ref.check(pats[0]["name"] == name, f"{name}: short name {pats[0]['name']}")
    if fmt == 15:  # the second wavelength of the ASC header
        ref.check(head.get("wave2", "").split()[:1] == ["1.544414"], f"{name}: second wavelength {head.get('wave2')}")
    if have_xyconv:
        want = xyconv(kind, os.path.join(data, name))
        ref.check(a.shape[0] == want.shape[0], f"{name}: {a.shape[0]} points, xyconv {want.shape[0]}")
        if a.shape[0] == want.shape[0]:
            ref.check(np.allclose(a[:, 0], want[:, 0], atol=2e-4), f"{name}: x against xyconv")
            ref.check(np.array_equal(a[:, 1], want[:, 1]), f"{name}: counts against xyconv")

# ---- Rigaku text export against a numpy reader of its layout (TAB, comma or blanks)
txt = os.path.join(data, "sample.txt")
rows = []
with open(txt) as f:
    for line in f:
        t = line.strip()
        if not t or t[0].isalpha():
            continue
        rows.append([float(v) for v in t.replace("\t", " ").replace(",", " ").split()[:2]])
want = np.array(rows)
r, pats, head = read(15, txt)
ref.check(r.returncode == 0 and len(pats) == 1, f"sample.txt: read ({r.stderr[-300:]})")
if pats:
    a = pats[0]["a"]
    ref.check(a.shape[0] == want.shape[0] and np.allclose(a[:, :2], want, atol=1e-4), "sample.txt: points")
    ref.check(head["title"] == "silicon test pattern", f"sample.txt: title {head['title']!r}")

# ---- Format 14: banks against numpy, with and without RALF
for name, ralf in (("banks.dat", False), ("banks_ralf.dat", True)):
    banks, cur = [], None
    with open(os.path.join(data, name)) as f:
        next(f)
        for line in f:
            t = line.strip()
            if not t or t[0] in "!#":
                continue
            if t.startswith("BANK"):
                cur = []
                banks.append(cur)
            else:
                cur.append([float(v) for v in t.split()[:3]])
    r, pats, head = read(14, os.path.join(data, name))
    ref.check(r.returncode == 0 and len(pats) == len(banks) == 3, f"{name}: {len(pats)} banks ({r.stderr[-300:]})")
    ref.check(head.get("tof") == "1", f"{name}: time of flight")
    for k, (p, b) in enumerate(zip(pats, banks)):
        b = np.array(b)
        x, y, s = b[:, 0], 1000 * b[:, 1], 1000 * b[:, 2]
        if ralf:
            w = 1.0 / np.diff(x)
            x, y, s = x[:-1], y[:-1] * w, s[:-1] * w
        a = p["a"]
        tol = 1e-4 if ralf else 1e-5  # single-precision channel widths
        ref.check(p["name"] == f"BANK_{k + 1}", f"{name}: bank name {p['name']}")
        ok = a.shape[0] == x.size and np.allclose(a[:, 0], x, rtol=1e-6) and np.allclose(a[:, 1], y, rtol=tol) \
            and np.allclose(a[:, 2], s, rtol=tol)
        ref.check(ok, f"{name}: bank {k + 1} against numpy")

# ---- Result files of other programs (Rietan .pat, DEBVIN .gra, XND .plg with and
# without its .hkl) against numpy readers of their layouts
def columns(path, skip="#"):
    rows = [l.split() for l in open(path) if l.strip() and not l.lstrip().startswith(skip)]
    return np.array(rows, dtype=float)


def hkl_of(path):
    out = []
    for line in open(path).read().splitlines()[2:]:
        out.append((float(line[21:29]), int(line[6]) + 1, "(%3d%3d%3d)" % (int(line[8:11]), int(line[11:14]),
                                                                        int(line[14:17]))))
    return out


pat_rows = []
with open(os.path.join(data, "sample.pat")) as f:
    lines = f.read().splitlines()
i = lines.index("BEGIN") + 1
while lines[i] != "END":
    if lines[i] != "NaN NaN NaN NaN NaN":
        pat_rows.append([float(v) for v in lines[i].split()])
    i += 1
pat_rows = np.array(pat_rows)
xnd_refl = hkl_of(os.path.join(data, "sample.hkl"))
for fmt, name, prof, fourth in ((103, "sample.pat", pat_rows, "Bragg_position"),
                                (104, "sample.gra", columns(os.path.join(data, "sample.gra")), "Background_points"),
                                (106, "sample.plg", columns(os.path.join(data, "sample.plg")), "Bragg_position"),
                                (106, "bare.plg", columns(os.path.join(data, "bare.plg")), "Background_points")):
    r, pats, head = read(fmt, os.path.join(data, name))
    ok = r.returncode == 0 and len(pats) == 4
    ref.check(ok, f"{name}: four patterns ({r.stderr[-300:]})")
    if not ok:
        continue
    names = [p["name"] for p in pats]
    ref.check(names == ["Yobs", "Ycalc", "Yobs-Ycalc", fourth], f"{name}: names {names}")
    a1, a2, a4 = pats[0]["a"], pats[1]["a"], pats[3]["a"]
    same = a1.shape[0] == prof.shape[0] and np.allclose(a1[:, 0], prof[:, 0], atol=1e-4) \
        and np.allclose(a1[:, 1], prof[:, 1], atol=1e-2) and np.allclose(a2[:, 1], prof[:, 2], atol=1e-2)
    ref.check(same, f"{name}: x, Yobs, Ycalc against numpy")
    if fourth == "Background_points":
        ref.check(np.allclose(a4[:, 1], prof[:, 3], atol=1e-2), f"{name}: background against numpy")
    else:
        want = xnd_refl if fmt == 106 else sorted(xnd_refl, key=lambda t: t[1])
        got = [(round(x, 3), p, lab) for x, p, lab in head["refl"]]
        ref.check(got == [(round(x, 3), p, lab) for x, p, lab in want], f"{name}: reflections {got} / {want}")

# ---- Powder-profile CIF (105) against xyconv's pdcif reader; reflection
# positions against 2 asin(lambda / 2d)
cif = os.path.join(data, "sample_pd.cif")
r, pats, head = read(105, cif)
ref.check(r.returncode == 0 and len(pats) == 4, f"sample_pd.cif: four patterns ({r.stderr[-300:]})")
if pats and have_xyconv:
    want = xyconv("pdcif", cif)
    want = want[(want[:, 1] != 0) | (want[:, 2] != 0)]  # xylib reads the "." row as zeros
    a1, a2 = pats[0]["a"], pats[1]["a"]
    ok = a1.shape[0] == want.shape[0] and np.allclose(a1[:, 0], want[:, 0], atol=1e-4) \
        and np.allclose(a1[:, 1], want[:, 1], atol=1e-3) and np.allclose(a2[:, 1], want[:, 3], atol=1e-3)
    ref.check(ok, f"sample_pd.cif: {a1.shape[0]} points against xyconv's {want.shape[0]}")
    ref.check(abs(float(head["wavelength"]) - 1.5406) < 1e-6, "sample_pd.cif: wavelength")
    ref.check(head["title"] == "silicon test pattern", f"sample_pd.cif: title {head['title']!r}")
    dsp = []
    with open(cif) as f:
        rows = f.read().split("_refln_d_spacing\n")[1].split("\n\n")[0].splitlines()
    for row in rows:
        h, k, l, ph, d = row.split()
        dsp.append((2 * np.degrees(np.arcsin(1.5406 / (2 * float(d)))), int(ph), "(%4d%4d%4d)" % (int(h), int(k), int(l))))
    got = head["refl"]
    ok = len(got) == len(dsp) and all(abs(g[0] - w[0]) < 1e-3 and g[1:] == w[1:] for g, w in zip(got, dsp))
    ref.check(ok, f"sample_pd.cif: reflections {got} / {dsp}")

# ---- Micro-structure file (201) against a numpy reading of its fixed columns
# (resolution-limited lines and the summary left out), as Williamson-Hall
# points (1/d, beta); a saved WHP plot (202) of five columns
widths = [10] * 9 + [10, 10, 6, 6, 6, 2, 8, 8, 8, 10, 10, 10]
mic_rows = []
for line in open(os.path.join(data, "sample.mic")):
    if line.startswith("!") or "Resolution limited" in line:
        continue
    if not line.strip():
        break
    mic_rows.append(np.genfromtxt([line.rstrip("\n")], delimiter=widths)[:11])
mic_rows = np.array(mic_rows)
r, pats, head = read(201, os.path.join(data, "sample.mic"))
ok = r.returncode == 0 and len(pats) == 1 and pats[0]["n"] == mic_rows.shape[0] \
    and np.allclose(pats[0]["a"][:, 0], mic_rows[:, 0]) and np.allclose(pats[0]["a"][:, 1], mic_rows[:, 7])
ref.check(ok, f"sample.mic: Williamson-Hall points against numpy ({r.stderr[-300:]})")
# More points than Max_Points: the notice, and the pattern dropped; exactly
# Max_Points points are read.
for fmt, name in ((201, "sample.mic"), (202, "sample.whp")):
    n = len(read(fmt, os.path.join(data, name))[1][0]["rows"])
    r, pats, head = read(fmt, os.path.join(data, name), max_points=n - 1)
    ref.check(r.returncode == 1 and "Please increase MaxPoints" in r.stderr, f"{name} under Max_Points = {n - 1}: dropped")
    r, pats, head = read(fmt, os.path.join(data, name), max_points=n)
    ref.check(r.returncode == 0 and pats[0]["n"] == n and "Please increase" not in r.stderr,
              f"{name} under Max_Points = {n}: read ({r.stderr[-200:]})")
whp = columns(os.path.join(data, "sample.whp"), skip="!")
r, pats, head = read(202, os.path.join(data, "sample.whp"))
ok = r.returncode == 0 and len(pats) == 1 and np.allclose(pats[0]["a"][:, :2], whp[:, :2], atol=1e-5)
ref.check(ok, f"sample.whp: points against numpy ({r.stderr[-300:]})")

# ---- Format 56: every scan of a UXD file against xyconv's blocks, read as
# counts: the second scan's counts per second ("_CPS", 3 s a step) are
# turned into counts
r, pats, head = read(56, os.path.join(data, "scans.uxd"))
ref.check(r.returncode == 0 and len(pats) == 2, f"scans.uxd: two scans ({r.stderr[-300:]})")
if len(pats) == 2 and have_xyconv:
    out = subprocess.run(["xyconv", "-t", "uxd", os.path.join(data, "scans.uxd"), "-"], capture_output=True,
                         text=True, check=True).stdout
    blocks = [np.array([l.split() for l in b.splitlines()[1:] if l.strip() and not l.startswith("#")], dtype=float)
              for b in out.split("### block")[1:]]
    for k, (p, b, t) in enumerate(zip(pats, blocks, (1.0, 3.0))):
        a = p["a"]
        y = b[:, 1] * (t if k else 1.0)
        sig = np.sqrt(np.abs(y))
        sig[sig <= 1e-5] = 1.0
        ok = a.shape[0] == b.shape[0] and np.allclose(a[:, 0], b[:, 0], atol=1e-4) \
            and np.allclose(a[:, 1], y, rtol=1e-5) and p["name"] == f"scan_#{k + 1}" \
            and np.allclose(a[:, 2], sig, rtol=1e-5)
        ref.check(ok, f"scans.uxd: scan {k + 1} against xyconv")

# ---- Fit-profile file (100) against numpy's reading of its fixed columns
xrf_rows = [l.rstrip("\n") for l in open(os.path.join(data, "sample.xrf"))][7:]
prof5 = np.array([np.genfromtxt([l[:50]], delimiter=[10] * 5) for l in xrf_rows])
peaks5 = np.array([np.genfromtxt([l[50:70]], delimiter=[10, 10]) for l in xrf_rows if len(l) > 50])
r, pats, head = read(100, os.path.join(data, "sample.xrf"))
ok = r.returncode == 0 and len(pats) == 5 and [p["name"] for p in pats] == \
    ["Yobs", "Ycalc", "Yobs-Ycalc", "Background_points", "Bragg_position"]
ref.check(ok, f"sample.xrf: five patterns ({r.stderr[-300:]})")
if ok:
    same = all(np.allclose(pats[k]["a"][:, 1], prof5[:, k + 1], atol=1e-2) for k in range(4)) \
        and np.allclose(pats[0]["a"][:, 0], prof5[:, 0], atol=1e-4) \
        and np.allclose(pats[4]["a"][:, :2], peaks5, atol=1e-2) and head["title"].endswith("silicon test fit")
    ref.check(same, "sample.xrf: profiles and peaks against numpy")
# the title is the first 256 characters of the first line, its prefix too
long_title = " => TITLE: " + "T" * 300
with open(os.path.join(data, "sample.xrf")) as f:
    rest = f.read().split("\n", 1)[1]
with open(os.path.join(work, "long.xrf"), "w") as f:
    f.write(long_title + "\n" + rest)
r, pats, head = read(100, os.path.join(work, "long.xrf"))
ref.check(r.returncode == 0 and head.get("title") == long_title[:256], f"long.xrf: title {head.get('title', '')[:20]}...")

# ---- ESRF multi-analyser lines (51) against numpy: one pattern an analyser
esrf = np.loadtxt(os.path.join(data, "analysers.dat"), comments="#")
r, pats, head = read(51, os.path.join(data, "analysers.dat"))
ok = r.returncode == 0 and len(pats) == esrf.shape[1] - 6
ref.check(ok, f"analysers.dat: {len(pats)} analysers ({r.stderr[-300:]})")
for j, p in enumerate(pats if ok else []):
    a = p["a"]
    same = np.allclose(a[:, 0], esrf[:, 0], atol=1e-4) and np.array_equal(a[:, 1], esrf[:, 4 + j])
    ref.check(same and p["name"] == f"analyser_{j + 1}", f"analysers.dat: analyser {j + 1}")

# ---- Counter banks (52: shifts on line 5; 53: seven banks of ten counters)
# against numpy readings of their layouts
lines = open(os.path.join(data, "bank.r4m")).read().splitlines()
shifts = np.array(lines[4].split(), dtype=float)
recs = np.array([l.split() for l in lines[12:]], dtype=float)
r, pats, head = read(52, os.path.join(data, "bank.r4m"))
ok = r.returncode == 0 and len(pats) == shifts.size and abs(float(head["wavelength"]) - 1.594) < 1e-6
ref.check(ok, f"bank.r4m: {len(pats)} counters ({r.stderr[-300:]})")
for j, p in enumerate(pats if ok else []):
    same = np.allclose(p["a"][:, 0], recs[:, 0] - shifts[j], atol=1e-4) and np.array_equal(p["a"][:, 1], recs[:, 1 + j])
    ref.check(same and p["name"] == f"counter_{j + 1}", f"bank.r4m: counter {j + 1} (every record kept)")
lines = open(os.path.join(data, "banks.mpd")).read().splitlines()[7:]
heads = np.array([lines[k].split() for k in range(0, len(lines), 8)], dtype=float)
cnts = np.array([" ".join(lines[k + 1:k + 8]).split() for k in range(0, len(lines), 8)], dtype=float)
r, pats, head = read(53, os.path.join(data, "banks.mpd"))
ok = r.returncode == 0 and len(pats) == 70
ref.check(ok, f"banks.mpd: 70 counters ({r.stderr[-300:]})")
for j, p in enumerate(pats if ok else []):
    x = heads[:, 2 + j // 10] + 2.0 * (j % 10)
    same = np.allclose(p["a"][:, 0], x, atol=1e-4) and np.array_equal(p["a"][:, 1], cnts[:, j])
    ref.check(same and p["name"] == f"counter_{j + 1}", f"banks.mpd: counter {j + 1}")

# ---- Single-crystal scans (57) against numpy: the Q scan along l normalised
# to the mean monitor, the omega scan in hundredths of a degree
lines = open(os.path.join(data, "crystal.scn")).read().splitlines()
q = np.array([[float(l[0:7]), float(l[7:14]), float(l[14:21]), float(l[21:27]), float(l[27:34])]
              for l in lines[9:30]])
om = np.array([l.split() for l in lines[38:53]], dtype=float)
r, pats, head = read(57, os.path.join(data, "crystal.scn"))
ok = r.returncode == 0 and [p["name"] for p in pats] == ["#1 (   1   0  -2)", "#2 (   0   2   1)"]
ref.check(ok, f"crystal.scn: two labelled scans ({r.stderr[-300:]})")
ref.check(head.get("title") == "FILE q7v_000123 Q scan", f"crystal.scn: the shown scan's FILE line is the title {head.get('title')!r}")
if ok:
    m = q[:, 4].mean()
    same = np.allclose(pats[0]["a"][:, 0], q[:, 2], atol=1e-5) and np.allclose(pats[0]["a"][:, 1], q[:, 3] * m / q[:, 4],
                                                                             rtol=1e-5)
    ref.check(same, "crystal.scn: Q scan against numpy")
    same = np.allclose(pats[1]["a"][:, 0], 0.01 * om[:, 1], atol=1e-5) and np.array_equal(pats[1]["a"][:, 1], om[:, 4])
    ref.check(same, "crystal.scn: omega scan against numpy")

# A series of more scans than Max_Patterns and longer than Max_Points: room
# is made for twice the scans and twice the longest scan.
many = "".join("FILE scan %d\nx\n 3\nx\n type: 1\nx\nx\n 0 0 0 0 %d 0 0\n" % (k, k)
               + "".join(" %d 0 0 0 %d\n" % (1000 + 10 * i, 100 * k + i) for i in range(3)) for k in range(1, 21))
with open(os.path.join(work, "many.scn"), "w") as f:
    f.write(many)
r, pats, head = read(57, os.path.join(work, "many.scn"), max_points=2)
ref.check(r.returncode == 0 and len(pats) == 20 and all(p["n"] == 3 for p in pats)
          and pats[19]["name"] == "#20 (  20   0   0)" and np.allclose(pats[19]["a"][:, 1], [2000, 2001, 2002]),
          f"many.scn: twenty scans of three points ({[p['n'] for p in pats]}, {r.stderr[-300:]})")

# ---- Format 58: every scan of an XRDML file, against an ElementTree reading
import xml.etree.ElementTree as ET
ns = {"x": "http://www.xrdml.com/XRDMeasurement/1.5"}
tree = ET.parse(os.path.join(data, "scans.xrdml"))
want_scans = []
for sc in tree.getroot().iter("{%s}scan" % ns["x"]):
    y = np.array(sc.find(".//x:counts", ns).text.split(), dtype=float)
    a = float(sc.find(".//x:startPosition", ns).text)
    b = float(sc.find(".//x:endPosition", ns).text)
    want_scans.append((np.linspace(a, b, y.size), y))
r, pats, head = read(58, os.path.join(data, "scans.xrdml"))
ref.check(r.returncode == 0 and len(pats) == 3, f"scans.xrdml: three scans ({r.stderr[-300:]})")
for k, (p, (x, y)) in enumerate(zip(pats, want_scans)):
    a = p["a"]
    ok = a.shape[0] == y.size and np.allclose(a[:, 0], x, atol=1e-4) and np.array_equal(a[:, 1], y) \
        and np.allclose(a[:, 2], np.sqrt(y), rtol=1e-6)
    ref.check(ok and p["name"] == f"scan_#{k + 1}", f"scans.xrdml: scan {k + 1} ({p['name']})")

# ---- Point limit: the notice; a CPI or Rigaku ASC file is refused (an ASC
# file declaring exactly MAX_POINTS too) and Rietan, DEBVIN and XND files
# are refused; the others keep the first points
for fmt, name, limit in ((12, "sample.cpi", 100), (15, "sample.asc", 100), (15, "sample.asc", None),
                         (103, "sample.pat", 100), (104, "sample.gra", 100), (106, "bare.plg", 100)):
    n = limit or sum(1 for _ in read(fmt, os.path.join(data, name))[1][0]["rows"])
    r, pats, head = read(fmt, os.path.join(data, name), max_points=n)
    ref.check(r.returncode == 1 and not pats and "Please increase MaxPoints" in r.stderr,
              f"{name}: refused under Max_Points = {n} ({r.returncode}, {r.stderr[-200:]})")
r, pats, head = read(12, os.path.join(data, "sample.cpi"), max_points=len(read(12, os.path.join(data, "sample.cpi"))[1][0]["rows"]))
ref.check(r.returncode == 0 and "Please increase" not in r.stderr, f"sample.cpi: read under Max_Points = its points")
# a bank of time-of-flight data beyond the limit refuses the file, named by
# the bank's count; one of exactly Max_Points points is read
bank_points = [p["n"] for p in read(14, os.path.join(data, "banks.dat"))[1]]
r, pats, head = read(14, os.path.join(data, "banks.dat"), max_points=max(bank_points) - 1)
ref.check(r.returncode == 1 and not pats and f"NPTS = {max(bank_points)}. Please increase MaxPoints" in r.stderr,
          f"banks.dat: refused under Max_Points = {max(bank_points) - 1} ({r.returncode}, {r.stderr[-200:]})")
r, pats, head = read(14, os.path.join(data, "banks.dat"), max_points=max(bank_points))
ref.check(r.returncode == 0 and [p["n"] for p in pats] == bank_points and "Please increase" not in r.stderr,
          f"banks.dat: read under Max_Points = {max(bank_points)} ({r.returncode}, {r.stderr[-200:]})")
# a CPI header or an ASC *COUNT beyond the limit is refused by its count,
# however few counts follow it
with open(os.path.join(work, "few.cpi"), "w") as f:
    f.write("comment\n10.0\n80.0\n0.02\nCu\n1.5406\nSCANDATA\n1\n2\n3\n4\n5\n")
with open(os.path.join(work, "few.asc"), "w") as f:
    f.write("*START\t= 10\n*STOP\t= 80\n*STEP\t= 0.02\n*COUNT\t= 3501\n1, 2, 3, 4\n*END\n")
for fmt, name, npts in ((12, "few.cpi", 100), (15, "few.asc", 3501)):
    r, pats, head = read(fmt, os.path.join(work, name), max_points=100)
    ref.check(r.returncode == 1 and not pats and f"NPTS = {npts}. Please increase MaxPoints" in r.stderr,
              f"{name}: refused by its header's count ({r.returncode}, {r.stderr[-200:]})")
for fmt, name in ((15, "sample.txt"), (58, "scans.xrdml")):
    r, pats, head = read(fmt, os.path.join(data, name), max_points=100)
    ref.check(r.returncode == 0 and pats and all(p["n"] in (100, 4) for p in pats) and pats[0]["n"] == 100,
              f"{name}: kept 100 points under Max_Points = 100")
    ref.check("Please increase MaxPoints" in r.stderr, f"{name}: point-limit notice ({r.stderr[-200:]})")
    if name == "sample.txt":  # the text export names one point more than fits
        ref.check("NPTS = 101." in r.stderr, f"{name}: the count one above the limit ({r.stderr[-200:]})")

# ---- The main program's profile file (current kind): the abscissa by the
# space code of line 2 (7 fields: time of flight when GLB8 > 10, by the
# root of the quadratic law; 8 fields: 0 2theta, 2 energy, x - GLB1), and
# the phase of each reflection from the levels of its mark heights (the
# highest level phase 1; heights within 0.1 of a level take its phase).


def prf_file(name, line2, heights, nphase=2):
    rows = ["Profile test", line2, "     1     2     0     0     0" if nphase == 2 else "     3     0     0",
            " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK"]
    xs = (1000.0, 1100.0, 1200.0, 1300.0)
    for k, x in enumerate(xs):
        rows.append("%12.4f\t%8.1f\t%8.1f\t%8.1f\t%8.1f" % (x, 100.0 * (k + 1), 90.0 * (k + 1), -10, 5))
    for k, hgt in enumerate(heights):
        rows.append("%12.4f" % (1050.0 + 100 * k) + " " * 37 + "%8.2f" % hgt + "\t\t%3d%3d%3d" % (1, k, 0) + "\t\t%3d%3d" % (0, 1))
    path = os.path.join(work, name)
    with open(path, "w") as f:
        f.write("\n".join(rows) + "\n")
    return path, np.array(xs), np.array([1050.0, 1150.0, 1250.0])


head2 = "  2      4     1.54056     1.54439     5.00000     0.05000     0.02000"
p, xs, rx = prf_file("energy.prf", head2 + "    2", (-50.0, -80.0, -80.05))
r, pats, head = read(101, p)
ref.check(r.returncode == 0 and head.get("energy") == "1" and head.get("x_legend") == "Energy (Kev)"
          and np.allclose(pats[0]["a"][:, 0], xs - 5.0) and np.allclose([t[0] for t in head["refl"]], rx - 5.0),
          f"energy profile file: x - GLB1 and the energy legend ({head.get('energy')}, {r.stderr[-200:]})")
ref.check([t[1] for t in head["refl"]] == [1, 2, 2], f"profile file: phases from the mark levels {head['refl']}")
# a space code of no kind (3): no abscissa kind, the abscissas as written, the 2theta legend
p, xs, rx = prf_file("code3.prf", head2 + "    3", (-50.0, -80.0, -80.05))
r, pats, head = read(101, p)
ref.check(r.returncode == 0 and head.get("energy") == "0" and head.get("tof") == "0" and head.get("two_theta") == "0"
          and head.get("x_legend") == "2 Theta (deg.)" and np.allclose(pats[0]["a"][:, 0], xs, atol=1e-4)
          and np.allclose([t[0] for t in head["refl"]], rx, atol=1e-4),
          f"space code 3: no kind, no conversion ({head.get('two_theta')}, {pats[0]['a'][:, 0] if pats else None})")
p, xs, rx = prf_file("code0.prf", head2 + "    0", (-50.0, -80.0, -80.05))
r, pats, head = read(101, p)
ref.check(r.returncode == 0 and head.get("two_theta") == "1" and not np.allclose(pats[0]["a"][:, 0], xs, atol=1e-3),
          f"space code 0: 2theta, shifted ({head.get('two_theta')})")
p = os.path.join(work, "cell.prf")
with open(p, "w") as f:
    f.write(open(os.path.join(work, "energy.prf")).read().replace("Profile test", "Brucite CELL: 3.1 3.1 4.7 90 90 120 SPGR: P -3 m 1", 1))
r, pats, head = read(101, p)
ref.check(head.get("title", "").startswith("Brucite CELL: 3.1") and head.get("prf_title") == "Brucite",
          f"profile file: the plot title whole, the file's title before CELL: ({head.get('title')!r}, {head.get('prf_title')!r})")
# both keep the leading blanks of the first line
with open(p, "w") as f:
    f.write(open(os.path.join(work, "energy.prf")).read().replace("Profile test", "  Brucite CELL: 3.1 3.1 4.7 90 90 120 SPGR: P -3 m 1", 1))
r, pats, head = read(101, p)
ref.check(head.get("title", "").startswith("  Brucite CELL: 3.1") and head.get("prf_title") == "  Brucite",
          f"profile file: the plot title whole, the file's title before CELL: ({head.get('title')!r}, {head.get('prf_title')!r})")
# the file's title is 128 characters, before CELL: too
with open(p, "w") as f:
    f.write(open(os.path.join(work, "energy.prf")).read().replace("Profile test", "B" * 140 + " CELL: 3.1 3.1 4.7 90 90 120 SPGR: P -3 m 1", 1))
r, pats, head = read(101, p)
ref.check(head.get("prf_title") == "B" * 128, f"profile file: the file's title cut at 128 characters ({len(head.get('prf_title', ''))})")
p, xs, rx = prf_file("tof.prf", "  2      4     0.00000     0.00000     5.00000   100.00000    20.00000", (-80.0, -50.0, -80.0))
r, pats, head = read(101, p)
m = 20.0 / 100.0 ** 2
want = [max(np.roots([m, 1.0, 5.0 - x]).real) for x in xs]
ref.check(r.returncode == 0 and head.get("tof") == "1" and np.allclose(pats[0]["a"][:, 0], want, rtol=1e-5),
          f"time-of-flight profile file: the quadratic root ({pats[0]['a'][:, 0] if pats else None} {want}, {r.stderr[-200:]})")
ref.check([t[1] for t in head["refl"]] == [2, 1, 2], f"profile file: the highest level is phase 1 {head['refl']}")
p, xs, rx = prf_file("nine.prf", head2 + "    0    0", (-50.0, -80.0, -80.0))
r, pats, head = read(101, p)
ref.check(r.returncode == 1, f"profile file with nine fields on line 2: refused ({r.returncode})")

# A DIFFRACTOMETER comment line: the rest behind ":" (else "=", else from
# column 16), leading blanks kept.
for head_line, want in (("! DIFFRACTOMETER: TWO-CIRCLE  ", " TWO-CIRCLE"), ("!diffractometer=D2B", "D2B"),
                        ("!DIFFRACTOMETER  HRPT", "  HRPT")):
    p = os.path.join(work, "diffr.xy")
    with open(p, "w") as f:
        f.write(head_line + "\n10.0 100\n10.1 110\n10.2 120\n")
    r, pats, head = read(1, p)
    ref.check(r.returncode == 0 and head.get("diffractometer") == "[" + want + "]",
              f"{head_line!r}: diffractometer {head.get('diffractometer')!r}")

# A result file of one point: "! Erroneous format: NPTS = 1 !".
with open(os.path.join(work, "one.gra"), "w") as f:
    f.write("   10.0000      114.00      110.58      100.00\n")
r, pats, head = read(104, os.path.join(work, "one.gra"))
ref.check(r.returncode == 1 and "! Erroneous format: NPTS = 1 !" in r.stderr, f"one.gra: one point refused ({r.stderr[-200:]})")
# The main program's profile file of one point is read.
p, _, _ = prf_file("one.prf", "  1      1     1.54056     1.54439     0.00000     0.00000     0.00000", (-20.0,), nphase=1)
with open(p) as f:
    rows = f.read().splitlines()
with open(p, "w") as f:  # the first point and the first reflection alone
    f.write("\n".join(rows[:2] + ["     1     0     0"] + rows[3:5] + rows[-1:]) + "\n")
r, pats, head = read(101, p)
ref.check(r.returncode == 0 and [q["n"] for q in pats] == [1, 1, 1, 1] and pats[0]["a"][0, 1] == 100.0
          and abs(pats[3]["a"][0, 0] - 1050.0) < 1e-3,
          f"one.prf: a profile file of one point read ({r.returncode}, {[q['n'] for q in pats]}, {r.stderr[-200:]})")

# ---- A Rigaku file whose extension is neither .txt nor .asc
odd = os.path.join(work, "sample.dat")
shutil.copy(os.path.join(data, "sample.asc"), odd)
r, pats, head = read(15, odd)
ref.check(r.returncode == 1 and "Extension and data file format not compatible" in r.stderr, "format 15 on .dat")

# ---- Format 8: the range, then the counts and their standard deviations,
# each block free over as many lines as it takes (12 points, counts on two
# lines, a sigma of 0 counting 1); without the sigma block those of the counts.
counts = np.arange(12, dtype=float) * 10 + 100
sigmas = np.sqrt(counts) + 0.5
sigmas[4] = 0.0
body = "HRPT title\nsecond line\n 5.0 0.05 5.55\n" + " ".join(f"{v:.0f}" for v in counts[:7]) + "\n" + \
       " ".join(f"{v:.0f}" for v in counts[7:]) + "\n" + " ".join(f"{v:.4f}" for v in sigmas) + "\n"
for name, text, want_s in (("free.dat", body, np.where(sigmas <= 1e-5, 1.0, sigmas)),
                           ("nosig.dat", body.rsplit("\n", 2)[0] + "\n", np.sqrt(counts))):
    p = os.path.join(work, name)
    with open(p, "w") as f:
        f.write(text)
    r, pats, head = read(8, p)
    ok = r.returncode == 0 and len(pats) == 1 and pats[0]["n"] == 12
    ref.check(ok, f"format 8 {name}: read ({r.returncode}, {r.stderr[-200:]})")
    if ok:
        a = pats[0]["a"]
        ref.check(np.allclose(a[:, 0], 5.0 + 0.05 * np.arange(12), atol=1e-5), f"format 8 {name}: x")
        ref.check(np.array_equal(a[:, 1], counts), f"format 8 {name}: counts")
        ref.check(np.allclose(a[:, 2], want_s, rtol=1e-5), f"format 8 {name}: sigmas {a[:, 2]}")
        ref.check(head.get("title") == "HRPT title", f"format 8 {name}: title {head.get('title')}")
# Counts cut short by the end of the file: the range's 12 points, zeros
# after the counts read; a sigma block cut short: the counts' own after it.
for name, text, want_y, want_s in (
        ("short8.dat", "T\nline\n5 0.05 5.55\n1 2 3\n", [1, 2, 3] + [0] * 9, None),
        ("shortsig8.dat", "T\nline\n5 0.05 5.55\n" + " ".join(["4"] * 12) + "\n0.5 0.5\n", [4] * 12,
         [0.5, 0.5] + [2.0] * 10)):
    p = os.path.join(work, name)
    with open(p, "w") as f:
        f.write(text)
    r, pats, head = read(8, p)
    ok = r.returncode == 0 and len(pats) == 1 and pats[0]["n"] == 12
    ref.check(ok, f"{name}: read to the range's count ({r.returncode}, {r.stderr[-200:]})")
    if ok:
        ref.check(np.array_equal(pats[0]["a"][:, 1], want_y), f"{name}: counts {pats[0]['a'][:, 1]}")
        if want_s:
            ref.check(np.allclose(pats[0]["a"][:, 2], want_s), f"{name}: sigmas {pats[0]['a'][:, 2]}")

# ---- UDF: 20 counts in lines of eight, the monochromator's single
# wavelength; a "DataAngleRange," without the comma between its angles is
# refused without a message.
hdr = ["SampleIdent,My sample ,/", "DiffrType,  XPert,/", "LabdaAlpha1, 1.54060,/", "LabdaAlpha2, 1.54443,/",
       "RatioAlpha21, 0.50000,/", "MonochromatorUsed,YES ,/", "DataAngleRange,  10.0000,  10.9500,/",
       "ScanStepSize,    0.05000,/", "RawScan"]
raw = [",".join(f"{v:8d}" for v in range(100 + k, min(120, 108 + k))) for k in range(0, 20, 8)]
for name, head, ok in (("a.udf", hdr, True), ("b.udf", hdr[:6] + ["DataAngleRange,  10.0000  10.9500,/"] + hdr[7:], False)):
    p = os.path.join(work, name)
    with open(p, "w") as f:
        f.write("\n".join(head + raw) + "\n")
    r, pats, head_ = read(13, p)
    if ok:
        good = r.returncode == 0 and len(pats) == 1 and pats[0]["n"] == 20
        ref.check(good, f"{name}: read ({r.returncode}, {r.stderr[-200:]})")
        if good:
            ref.check(np.array_equal(pats[0]["a"][:, 1], np.arange(100, 120)), f"{name}: the counts")
            ref.check(np.allclose(pats[0]["a"][:, 0], 10 + 0.05 * np.arange(20), atol=1e-5), f"{name}: x")
            ref.check(head_.get("wave2") == "1.540600 1.000000", f"{name}: monochromator, one wavelength ({head_.get('wave2')})")
    else:
        ref.check(r.returncode == 1 and "Cardomex" not in r.stderr,
                  f"{name}: refused without a message ({r.returncode}, {r.stderr[-200:]})")

# ---- Cut, empty and binary files: refused with the file and the line, no crash
# (the analysers file is cut in its second line: a first line alone is a
# file of one point a channel)
bad_cases = []
for fmt, name, cut in ((12, "sample.cpi", 40), (15, "sample.asc", 200), (15, "sample.txt", 60),
                       (14, "banks.dat", 30), (103, "sample.pat", 60), (104, "sample.gra", 30),
                       (106, "sample.plg", 120), (58, "scans.xrdml", 900), (105, "sample_pd.cif", 300),
                       (201, "sample.mic", 300), (202, "sample.whp", -27),
                       (56, "scans.uxd", 150), (100, "sample.xrf", 700),
                       (51, "analysers.dat", 186), (52, "bank.r4m", 400), (53, "banks.mpd", 300),
                       (57, "crystal.scn", 400)):
    ext = os.path.splitext(name)[1]
    with open(os.path.join(data, name), "rb") as f:
        text = f.read()
    if cut < 0:  # within the first data line, after the comment line
        cut = text.index(b"\n") + 1 - cut
    for kind, body in (("cut", text[:cut]), ("empty", b""), ("binary", bytes(range(256)) * 8)):
        p = os.path.join(work, f"{kind}_{fmt}{ext}")
        with open(p, "wb") as f:
            f.write(body)
        r, pats, head = read(fmt, p)
        crashed = r.returncode not in (0, 1)
        ref.check(not crashed, f"{kind} {name}: exit {r.returncode}")
        ref.check(r.returncode == 1, f"{kind} {name}: refused")
        named = os.path.basename(p) in r.stderr or p in r.stderr
        ref.check(named, f"{kind} {name}: the file is named ({r.stderr[-200:]})")
        # a Rietan line that begins no block, and a fit-profile point-count
        # line without a colon ("! Erroneous format !"), are told by their
        # boxes and the caller's "erroneous format" box alone
        if kind != "empty" and not (fmt in (103, 100) and kind == "binary"):
            ref.check("line" in r.stderr, f"{kind} {name}: the line is named ({r.stderr[-200:]})")
        if fmt == 103 and kind == "binary":
            ref.check(r.stderr.count("cardomex:") == 1 and "erroneous format ?" in r.stderr,
                      f"{kind} {name}: the caller's box alone ({r.stderr[-200:]})")
# A free-format range that asks for more intensities than the file holds.
for fmt, name, body, said in ((2, "range.dat", b"10.0 0.00001 1000.0 a range of 10^8 steps\n" + b"12 14 15 13\n" * 5,
                               "Number of intensities values is wrong"),):
    p = os.path.join(work, name)
    with open(p, "wb") as f:
        f.write(body)
    r, pats, head = read(fmt, p)
    ref.check(r.returncode == 1 and said in r.stderr and "line" in r.stderr,
              f"{name}: refused with the line ({r.returncode}, {r.stderr[-200:]})")
# Single-crystal scans whose last scan stops three lines before its count:
# the points read are kept, the scans before it whole.
scn = open(os.path.join(data, "crystal.scn"), "rb").read().splitlines(keepends=True)
p = os.path.join(work, "short.scn")
with open(p, "wb") as f:
    f.write(b"".join(scn[:-3]))
_, whole, _ = read(57, os.path.join(data, "crystal.scn"))
r, pats, head = read(57, p)
ref.check(r.returncode == 0 and len(pats) == len(whole) == 2, f"short.scn: read ({r.returncode}, {r.stderr[-200:]})")
if r.returncode == 0 and len(pats) == len(whole) == 2:
    ref.check(np.array_equal(pats[0]["a"], whole[0]["a"]), "short.scn: the first scan whole")
    ref.check(np.array_equal(pats[1]["a"], whole[1]["a"][:-3]), "short.scn: the last scan without its last three points")
ref.finish()
