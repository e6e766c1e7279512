"""Pattern result files of brucite zdvk runs against the profile file (.prf).

The Grace project (Prf 7): its four sets hold Yobs, Ycalc, the shifted
difference and a tick per reflection (gracebat reads it back when it is
installed).  The powder CIF (Rpa -1, _prof.cif): gemmi and cod-tools read it,
its point loop equals the .prf columns and its reflection loop has a row per
reflection.  A raw-count data file (Ins -11): the profile file holds the raw
counts and the calculated profile times the counting time over its mean.  A series over three data
files (zdvk seq, Rpa -3, calculated patterns saved): one .seq block per run,
the first replacing an old file, and a .calc beside each data file.  A
Grace project or powder CIF that cannot be written gives a listing line, the
job goes on and the old file is kept.
"""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
gemmi = ref.require("gemmi")

zdvk = ref.driver()
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite")
with open(os.path.join(src, "brucite.pcr")) as f:
    BASE = f.read().splitlines()
BAD = ("not written", "not part of this program yet", "cannot run", "not put on the raw-count scale")


def control(prf=3, rpa=0, ins=10, ncy=3, pcr=0):
    out = []
    for i, l in enumerate(BASE):
        prev = BASE[i - 1] if i else ""
        if prev.startswith("!Ipr Ppl Ioc"):
            w = l.split()
            w[4], w[9], w[10], w[11] = str(pcr), str(prf), str(ins), str(rpa)
            l = "".join(f"{v:>4}" for v in w)
        if prev.startswith("!NCY"):
            l = f"{ncy:3d}" + l[3:]
        out.append(l)
    return "\n".join(out) + "\n"


def run(work, code, text, data="brucite.xy", args=None):
    with open(os.path.join(work, code + ".pcr"), "w") as f:
        f.write(text)
    res = subprocess.run([zdvk] + (args or [code, data]), cwd=work, capture_output=True, text=True)
    ref.check(res.returncode == 0, f"{code}: status {res.returncode}: {res.stdout[-1500:]}")
    bad = [l for l in res.stdout.splitlines() if any(b in l for b in BAD)]
    ref.check(not bad, f"{code}: " + "; ".join(bad))
    return res.stdout


def prf_table(path):
    lines = open(path).read().splitlines()
    head = next(i for i, l in enumerate(lines) if l.startswith(" 2Theta"))
    rows, marks = [], []
    for l in lines[head + 1:]:
        w = l.split("\t")
        if len(w) >= 5 and not rows_done[0]:
            try:
                rows.append([float(v) for v in w[:5]])
                continue
            except ValueError:
                pass
        rows_done[0] = True
        marks.append(w)
    rows_done[0] = False
    return np.array(rows), marks


rows_done = [False]
work = tempfile.mkdtemp(prefix="patfiles-")
shutil.copy(os.path.join(src, "brucite.xy"), work)

# ---- The reference profile file -------------------------------------------
run(work, "p3", control(3))
prf, marks = prf_table(os.path.join(work, "p3.prf"))
npt = len(prf)
nref = sum(1 for m_ in marks if len(m_) >= 2 and "(" in m_[-2])
ref.check(npt == 7251 and nref > 10, f"{npt} points, {nref} reflections in the .prf")

# ---- Grace project --------------------------------------------------------
run(work, "p7", control(7))
agr = open(os.path.join(work, "p7.agr")).read().splitlines()
ref.check(agr[:3] == ["# Grace project file", "#", "@version 50110"] and not os.path.exists(os.path.join(work, "p7.prf")),
          "Grace head, no .prf")
sets, cur = {}, None
for l in agr:
    if l.startswith("@target G0.S"):
        cur = int(l[len("@target G0.S"):])
        sets[cur] = []
    elif cur is not None and not l.startswith("@"):
        sets[cur].append([float(v) for v in l.split()])
ref.check(sorted(sets) == [0, 1, 2, 3], f"sets {sorted(sets)}")
s0, s1, s2 = (np.array(sets[k]) for k in (0, 1, 2))
ymax = max(prf[:, 1].max(), prf[:, 2].max())
ref.check(len(s0) == npt and np.allclose(s0[:, 0], prf[:, 0], atol=2e-5), "S0 x: the 2theta of the .prf")
ref.check(np.allclose(s0[:, 1], prf[:, 1], atol=0.06) and np.allclose(s1[:, 1], prf[:, 2], atol=0.06), "S0, S1: Yobs, Ycal")
ref.check(np.allclose(s2[:, 1], prf[:, 1] - prf[:, 2] - 0.25 * ymax, atol=0.2), "S2: the difference shifted by Ymax/4")
ref.check(len(sets[3]) == nref and all(r[1] == 0 for r in sets[3]), "S3: a tick per reflection at 0 for phase 1")
ymin = float(next(l for l in agr if l.startswith("@    world ymin")).split()[-1])
ref.check(abs(ymin - s2[:, 1].min()) < 0.02, f"world ymin {ymin} is the least difference")
if shutil.which("gracebat"):
    r = subprocess.run(["gracebat", "-nosafe", "-saveall", "back.agr", "p7.agr"], cwd=work, capture_output=True, text=True)
    ref.check(r.returncode == 0 and os.path.exists(os.path.join(work, "back.agr")), f"gracebat: {r.stderr[-500:]}")
    r = subprocess.run(["gracebat", "-hdevice", "PNG", "-printfile", "p7.png", "p7.agr"], cwd=work, capture_output=True)
    ref.check(r.returncode == 0 and os.path.getsize(os.path.join(work, "p7.png")) > 1000, "gracebat PNG")

# ---- Powder CIF -----------------------------------------------------------
run(work, "pc", control(3, rpa=-1))
path = os.path.join(work, "brucite_prof.cif")
doc = gemmi.cif.read(path)
ref.check(len(doc) == 1 and doc[0].name == "brucite", f"blocks {[b.name for b in doc]}")
b = doc[0]
ids = [int(v) for v in b.find_loop("_pd_proc_point_id")]
tth = np.array([float(v) for v in b.find_loop("_pd_proc_2theta_corrected")])
obs = np.array([gemmi.cif.as_number(v) for v in b.find_loop("_pd_proc_intensity_total")])
calc = np.array([float(v) for v in b.find_loop("_pd_calc_intensity_total")])
bkg = np.array([float(v) for v in b.find_loop("_pd_proc_intensity_bkg_calc")])
ref.check(ids == list(range(1, npt + 1)) and b.find_value("_pd_proc_number_of_points") == str(npt), "point ids")
for what, a_, b_ in (("2theta", tth, prf[:, 0]), ("Yobs", obs, prf[:, 1]), ("Ycal", calc, prf[:, 2]),
                     ("background", bkg - 0.25 * bkg.min(), prf[:, 4])):
    ref.check(len(a_) == len(b_) and np.allclose(a_, b_, rtol=2e-3, atol=0.06),
              f"point loop {what} against the .prf: {a_[:3]} {b_[:3]}")
hkl = b.find_values("_refln_index_h")
ref.check(len(hkl) == nref and all(v == "o" for v in b.find_values("_refln_observed_status")), f"{len(hkl)} reflections")
ref.check(float(b.find_value("_diffrn_radiation_wavelength")) == 1.5406, "wavelength")
r = subprocess.run(["cif_parse", path], capture_output=True, text=True)
ref.check(r.returncode == 0 and "ERROR" not in r.stderr, f"cif_parse: {r.stderr[-500:]}")
head = open(path).read().splitlines()[:6]
ref.check(head == [" ", "#" + "=" * 46, "# Powder diffraction pattern number   1", "#" + "=" * 46, " ", "data_brucite"],
          f"the head of the pattern block: {head}")

# ---- Files that cannot be written (links into a folder that is gone): a line
# each, the job goes on to its end, then ends with status 1 and replaces none of its files
ro = tempfile.mkdtemp(prefix="patfiles-ro-")
shutil.copy(os.path.join(src, "brucite.xy"), ro)
for name in ("ro.agr", "brucite_prof.cif"):
    os.symlink(os.path.join("gone", name), os.path.join(ro, name))
with open(os.path.join(ro, "ro.pcr"), "w") as f:
    f.write(control(7, rpa=-1))
res = subprocess.run([zdvk, "ro", "brucite.xy"], cwd=ro, capture_output=True, text=True)
ref.check(res.returncode == 1 and "=> END" in res.stdout and not os.path.exists(os.path.join(ro, "ro.cif")),
          f"unwritable: the job goes on, status 1, no file written: {res.returncode}")
for name, what in (("ro.agr", "The Grace file"), ("brucite_prof.cif", "The profile CIF")):
    ref.check(os.readlink(os.path.join(ro, name)) == os.path.join("gone", name), f"unwritable {name}: the link is kept")
    ref.check(f"{what} {name} is not written" in res.stdout, f"unwritable {name}: a line says so")

# ---- Raw counts (Ins -11) --------------------------------------------------
xy = [l.split() for l in open(os.path.join(src, "brucite.xy")).read().splitlines()
      if l.strip() and l.strip()[0].isdigit()]
x = np.array([float(w[0]) for w in xy])
y = np.array([float(w[1]) for w in xy])
times = np.where(np.arange(len(x)) < len(x) // 2, 1.0, 3.0)
counts = np.round(y * times)
with open(os.path.join(work, "raw.dat"), "w") as f:
    f.write("Brucite, variable counting time\nline 2\nline 3\nline 4\n")
    f.write(f"{x[0]:.4f} 0.0200 {x[-1]:.4f}\n")
    for k in range(0, len(x), 5):
        f.write("".join(f"{t:6.0f}{c:10.0f}" for t, c in zip(times[k:k + 5], counts[k:k + 5])) + "\n")
for ins in (11, -11):
    run(work, f"raw{abs(ins)}{'m' if ins < 0 else ''}", control(3, ins=ins, ncy=1), data="raw.dat")
norm, _ = prf_table(os.path.join(work, "raw11.prf"))
raw, _ = prf_table(os.path.join(work, "raw11m.prf"))
ref.check(len(raw) == len(x) and np.allclose(raw[:, 1], counts, atol=0.51), "Ins -11: Yobs holds the raw counts")
ref.check(np.allclose(raw[:, 2], norm[:, 2] * times / times.mean(), atol=1.3),  # values rounded to units
          "Ins -11: Ycal times the counting time over its mean")
ref.check(np.allclose(raw[:, 0], norm[:, 0]), "Ins -11: same points")

# ---- A series: .seq and .calc ---------------------------------------------
series = tempfile.mkdtemp(prefix="series-")
for k in (1, 2, 3):
    shutil.copy(os.path.join(src, "brucite.xy"), os.path.join(series, f"bru_{k}.xy"))
with open(os.path.join(series, "bs.seq"), "w") as f:
    f.write("an old file\n")
run(series, "bs", control(3, rpa=-3, ncy=2, pcr=1), args=["seq", "bs", "bru_.xy", "1", "3", "n", "n", "n", "n", "y"])
seq = open(os.path.join(series, "bs.seq")).read().splitlines()
blocks = [i for i, l in enumerate(seq) if l.startswith("NEW_REFINEMENT")]
ref.check(len(blocks) == 3 and seq[0].startswith("NEW_REFINEMENT       bru_1"), f"{len(blocks)} blocks, old text gone")
for n, i in enumerate(blocks):
    numpar = int(seq[i + 1].split()[1])
    ref.check(seq[i + 1].startswith("NUMPAR") and seq[i + 2].split() == ["N_PATT", "1"] and
              seq[i + 3].split() == ["NPHASE", "1"] and seq[i + 4].startswith("PARVAL") and
              seq[i + 5].startswith("GLOBAL_CHI_2"), f"block {n + 1} head {seq[i:i + 6]}")
    ref.check(int(seq[i + 4].split()[1]) == n, f"block {n + 1}: run counter {seq[i + 4]}")
    ph = seq[i + 6:i + 9]
    ref.check("R_Bragg(%):" in ph[0] and "Unit_Cell_Volume:" in ph[1] and "Weight_Fraction:" in ph[2], "phase lines")
    vol = float(ph[1].split()[2])
    ref.check(abs(vol - 3.15 ** 2 * 4.77 * np.sqrt(3) / 2) < 1.0, f"volume {vol}")
    ref.check(abs(float(ph[2].split()[2]) - 100.0) < 1e-3, "weight fraction 100 %")
    pars = seq[i + 9:i + 9 + numpar]
    ref.check(numpar == 15 and [int(l[:6]) for l in pars] == list(range(1, 16)), f"block {n + 1}: parameters")
    # A value below half its deviation is written as 0, its magnitude in the second column.
    small = [l for l in pars if 2 * abs(float(l.split()[-2])) < float(l.split()[-1])]
    ref.check(all(float(l.split()[-2]) == 0.0 for l in small), f"block {n + 1}: values below half their deviation {small}")
pcr = open(os.path.join(series, "bs.pcr")).read().splitlines()
k = next(i for i, l in enumerate(pcr) if l.startswith("!Ipr Ppl Ioc"))
ref.check(pcr[k + 1].split()[11] == "-2", f"the control file carries Rpa -2: {pcr[k + 1]}")
for k in (1, 2, 3):
    calc = open(os.path.join(series, f"bru_{k}.calc")).read().splitlines()
    ref.check(calc[:5] == ["XYDATA", f"! Calculated pattern for data  file: bru_{k}",
                           "! Calculated pattern using PCR file: bs", "! Step size is not constant",
                           "! TITLE: COMM Brucite Mg(OH)2, X-ray Cu K-alpha1/K-alpha2, March-Dollase (001)"] and
              calc[5].startswith("TEMP  "), f"bru_{k}.calc head {calc[:6]}")
    pairs = np.array([[float(v) for v in l.split()] for l in calc[6:]])
    ref.check(pairs.shape == (7251, 2) and abs(pairs[0, 0] - 5.0) < 1e-4 and abs(pairs[-1, 0] - 150.0) < 1e-4 and
              pairs[:, 1].min() > 0, f"bru_{k}.calc: the points between the plot limits")

ref.finish()
