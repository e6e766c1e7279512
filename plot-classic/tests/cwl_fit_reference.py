"""cardomex's automatic single-peak fit, run by keyword command files on
regions of real patterns, against fityk's cfityk and against the newer
plotting program's fit (the library engine's driver) on the same points:
one pseudo-Voigt on a straight background (FIT_SINGLE_PEAK) and a
K-alpha1/K-alpha2 pair with a refined ratio (FIT_SINGLE_DOUBLET_CU).

Our values are read from the rewritten control file "_PF.new": position,
area (both lines), FWHM (the width shift: U = V = W = Z = 0) and the
mixing eta0.  A bad range and a range without the peak's points stop the
command file with its line, the earlier result files left as they were.

Arguments: the cardomex program, then the engine's peak_fit_driver, then
the repository root."""
import glob
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
prog = ref.driver()
driver, root = ref.args()[0], ref.args()[1]
cfityk = shutil.which("cfityk")
work = tempfile.mkdtemp(prefix="cardomex-cwl-")
env = dict(os.environ, HOME=work, QT_QPA_PLATFORM="offscreen")
for k in ("CARDOMEX", "CARDOMEX_SCRIPT", "ZANDROVI"):
    env.pop(k, None)
L1, L2 = 1.540598, 1.54439


def run_cardomex(folder, lines):
    with open(os.path.join(folder, "fit.cmd"), "w") as f:
        f.write(lines)
    r = subprocess.run([prog, "fit.cmd"], cwd=folder, env=env, capture_output=True, text=True,
                       timeout=120)
    return r.returncode, r.stderr


def read_new(path):
    """Refined values of the rewritten control file."""
    rows = [l for l in open(path) if not l.lstrip().startswith("!")]
    g = [float(l.split()[0]) for l in rows[3:12]]
    peak = [float(v) for v in rows[14].split()[:4]]
    return {"ratio": g[0], "eta0": g[7], "pos": peak[0], "area": peak[1], "fwhm": peak[2], "shift_eta": peak[3]}


def fityk(data, pos, area, fwhm, doublet):
    s = ["set verbosity = -1", f"@0 < '{data}':1:2:3:", "set numeric_format = '%.12g'", "set fit_replot = 0",
         "set lm_stop_rel_change = 1e-12", "set max_wssr_evaluations = 20000",
         f"$c = ~{pos:.5f}", f"$a = ~{area:.4f}", f"$h = ~{fwhm / 2:.5f}", "$e = ~0.3", "$r = ~0.5",
         "$b0 = ~0", "$b1 = ~0", "F += Linear(a0=$b0, a1=$b1)"]
    if doublet:
        s += ["F += PseudoVoigtA(area=$a/(1+$r), center=$c, hwhm=$h, shape=$e)",
              f"F += PseudoVoigtA(area=$r*$a/(1+$r), center=2*asin({L2}/{L1}*sin($c/2*pi/180))*180/pi,"
              " hwhm=$h, shape=$e)"]
    else:
        s += ["F += PseudoVoigtA(area=$a, center=$c, hwhm=$h, shape=$e)"]
    s += ["fit", "info errors", "quit"]
    path = os.path.join(work, "f.fit")
    open(path, "w").write("\n".join(s) + "\n")
    r = subprocess.run([cfityk, "-n", "-q", "-I", path], capture_output=True, text=True, cwd=work, timeout=300)
    vals = {}
    for line in r.stdout.splitlines():
        w = line.split()
        if len(w) == 5 and w[0].startswith("$") and w[3] == "+-":
            vals[w[0][1:]] = float(w[2])
    return vals


def engine(data, lo, hi, pos, area, fwhm):
    out = subprocess.run([driver, data, f"{lo:.6f}", f"{hi:.6f}", str(L1), str(L1), "0", "0", "0.3",
                          f"{pos:.5f}:{area:.4f}:{fwhm:.5f}:0"], capture_output=True, text=True, check=True).stdout
    vals = {}
    for line in out.splitlines():
        w = line.split()
        if len(w) == 3:
            vals[w[0]] = float(w[1])
    return vals


regions = [
    ("SiC_Zn.dat", "main/data/tests/data/SiC_Zn.dat", 42.0, 44.5, False),
    ("SiC_Zn.dat", "main/data/tests/data/SiC_Zn.dat", 53.6, 55.4, True),
    ("nacl01.dat", "main/data/tests/data/nacl01.dat", 23.6, 26.0, False),
    ("brucite.xy", "examples/brucite/brucite.xy", 17.4, 19.8, False),
    ("brucite.xy", "examples/brucite/brucite.xy", 37.0, 39.2, False),
]
for name, rel, lo, hi, doublet in regions:
    d = ref.load_xy(os.path.join(root, rel))
    m = (d[:, 0] > lo) & (d[:, 0] < hi)
    x, y = d[m, 0], d[m, 1]
    s = np.sqrt(np.maximum(y, 1.0))
    tag = f"{name} {lo:g}-{hi:g}" + (" Cu doublet" if doublet else "")
    folder = os.path.join(work, f"{name}_{lo:g}")
    os.makedirs(folder)
    data = os.path.join(folder, "region.xy")
    np.savetxt(data, np.c_[x, y, s], fmt="%.6f")
    key = "FIT_SINGLE_DOUBLET_CU" if doublet else "FIT_SINGLE_PEAK"
    st, err = run_cardomex(folder, f"FILE region.xy 1\n{key} {x[0] - 1e-3:.4f} {x[-1] + 1e-3:.4f}\n")
    # The doublet of SiC_Zn ends with a mixing above 1 (fityk's too): not
    # usable, said, its files written, and the command file fails.
    usable = not doublet
    if not ref.check(st == (0 if usable else 1) and os.path.exists(os.path.join(folder, "region_PF.new")),
                     f"{tag}: {st} {err}"):
        continue
    ref.check(usable or "The fit is not usable" in err, f"{tag}: {err[-300:]}")
    for f in ("region_PF.XRF", "region_PF.OUT", "region_PF.REF", "region_PF.RST"):
        ref.check(os.path.exists(os.path.join(folder, f)), f"{tag}: {f} missing")
    a = read_new(os.path.join(folder, "region_PF.new"))
    ref.check("Convergence reached" in err, f"{tag}: not converged: {err}")
    eta = a["eta0"] + a["shift_eta"]
    print(f"{tag}: position {a['pos']:.5f}, area {a['area']:.2f}, FWHM {a['fwhm']:.5f}, eta {eta:.4f}"
          + (f", ratio {a['ratio']:.4f}" if doublet else ""))
    # The XRF file holds every fitted point.
    rows = [l for l in open(os.path.join(folder, "region_PF.XRF")).read().splitlines()[7:] if l.strip()]
    ref.check(len(rows) == len(x), f"{tag}: {len(rows)} result rows for {len(x)} points")
    if cfityk:
        b = fityk(data, x[np.argmax(y)], a["area"] * 1.1, a["fwhm"] * 1.2, doublet)
        if ref.check(len(b) >= 5, f"{tag}: fityk gave {b}"):
            print(f"   fityk: position {b['c']:.5f}, area {b['a']:.2f}, FWHM {2 * b['h']:.5f}, eta {b['e']:.4f}"
                  + (f", ratio {b['r']:.4f}" if doublet else ""))
            ref.check(abs(a["pos"] - b["c"]) <= 2e-4, f"{tag}: position {a['pos']} against fityk {b['c']}")
            ref.check(abs(a["area"] - b["a"]) <= 5e-3 * abs(b["a"]), f"{tag}: area {a['area']} against fityk {b['a']}")
            ref.check(abs(a["fwhm"] - 2 * b["h"]) <= 5e-3 * abs(2 * b["h"]),
                      f"{tag}: FWHM {a['fwhm']} against fityk {2 * b['h']}")
            ref.check(abs(eta - b["e"]) <= 0.01, f"{tag}: eta {eta} against fityk {b['e']}")
            if doublet:
                ref.check(abs(a["ratio"] - b["r"]) <= 0.01, f"{tag}: ratio {a['ratio']} against fityk {b['r']}")
    if not doublet:
        e = engine(data, x[0] - 1e-3, x[-1] + 1e-3, x[np.argmax(y)], a["area"] * 1.1, a["fwhm"] * 1.2)
        if ref.check("Bragg_Pos_1" in e, f"{tag}: the newer program's fit gave {e}"):
            ref.check(abs(a["pos"] - e["Bragg_Pos_1"]) <= 2e-4, f"{tag}: position against the newer program's fit")
            ref.check(abs(a["area"] - e["Intensity_1"]) <= 5e-3 * e["Intensity_1"],
                      f"{tag}: area {a['area']} against the newer program's {e['Intensity_1']}")
            ref.check(abs(a["fwhm"] - e["Shf_Gamma_1"]) <= 5e-3 * e["Shf_Gamma_1"],
                      f"{tag}: FWHM {a['fwhm']} against the newer program's {e['Shf_Gamma_1']}")

# ---- A fit that cannot be made is named at its line and fails the file; before a data
# file is read the keyword does nothing; earlier results stay.
folder = os.path.join(work, "SiC_Zn.dat_42")
before = {f: open(os.path.join(folder, f), "rb").read() for f in ("region_PF.new", "region_PF.REF")}
for lines, text, status in (("FILE region.xy 1\nFIT_SINGLE_PEAK 80 90\n", "at least 2 are needed", 1),
                            ("FIT_SINGLE_PEAK 42 44\n", "", 0)):
    st, err = run_cardomex(folder, lines)
    ref.check(st == status and text in err, f"{lines!r}: status {st}, {err}")
for f, content in before.items():
    ref.check(open(os.path.join(folder, f), "rb").read() == content, f"{f} changed by a refused fit")

# ---- A fit without a usable result (a stretch of background alone): its
# files are written and say so, and the command file fails with it.
d = ref.load_xy(os.path.join(root, "main/data/tests/data/SiC_Zn.dat"))
m = (d[:, 0] > 46) & (d[:, 0] < 50)
folder = os.path.join(work, "flat")
os.makedirs(folder)
np.savetxt(os.path.join(folder, "flat.xy"), np.c_[d[m, 0], d[m, 1], np.sqrt(np.maximum(d[m, 1], 1))], fmt="%.6f")
st, err = run_cardomex(folder, "FILE flat.xy 1\nFIT_SINGLE_PEAK\n")
ref.check(st == 1 and "did not end with a usable result" in err and "line 2, keyword FIT_SINGLE_PEAK" in err,
          f"a fit of no peak: status {st}, {err[-300:]}")
for f in ("flat_PF.new", "flat_PF.OUT", "flat_PF.XRF"):
    ref.check(os.path.exists(os.path.join(folder, f)), f"the unusable fit's {f} is missing")

# ---- The limits of a fitting keyword stay: a later fit without limits
# fits the same stretch, not the whole pattern.
m = (d[:, 0] > 40.5) & (d[:, 0] < 46.0)
folder = os.path.join(work, "kept")
os.makedirs(folder)
np.savetxt(os.path.join(folder, "wide.xy"), np.c_[d[m, 0], d[m, 1], np.sqrt(np.maximum(d[m, 1], 1))], fmt="%.6f")
inside = int(np.count_nonzero((d[m, 0] > 42.003) & (d[m, 0] < 44.503)))
st, err = run_cardomex(folder, "FILE wide.xy 1\nFIT_SINGLE_PEAK 44.5 42.0\nFIT_SINGLE_PEAK\n")
if ref.check(os.path.exists(os.path.join(folder, "wide_PF.XRF")), f"kept limits: status {st}, {err[-300:]}"):
    rows = [l for l in open(os.path.join(folder, "wide_PF.XRF")).read().splitlines()[7:] if l.strip()]
    ref.check(len(rows) == inside, f"kept limits: the second fit has {len(rows)} points, {inside} lie in 42.003-44.503")

# A file that does not read gives the range back to the pattern held: the
# fit after it takes the whole of that pattern.
with open(os.path.join(folder, "bad.xy"), "w") as f:
    f.write("not a pattern\n")
os.remove(os.path.join(folder, "wide_PF.XRF"))
st, err = run_cardomex(folder, "FILE wide.xy 1\nFIT_SINGLE_PEAK 44.503 42.003\nFILE bad.xy 1\nFIT_SINGLE_PEAK\n")
xrf = sorted(glob.glob(os.path.join(folder, "*_PF.XRF")), key=os.path.getmtime)
if ref.check(bool(xrf), f"after an unreadable file: no fit written, status {st}, {err[-300:]}"):
    rows = [l for l in open(xrf[-1]).read().splitlines()[7:] if l.strip()]
    ref.check(len(rows) > inside and len(rows) >= int(np.count_nonzero(m)) - 1,  # the range's ends included or not
              f"after an unreadable file: the fit has {len(rows)} points, the pattern {np.count_nonzero(m)}")

# ---- Window sessions under the kit's script: the single-peak fit from the
# menu (its curves drawn), then a fit from a control file chosen in the
# selectors (its result file shown).
Image = ref.require("PIL.Image")
folder = os.path.join(work, "session")
os.makedirs(folder)
xs = np.round(np.arange(20.0, 32.0 + 1e-9, 0.01), 4)


def pv(x, c, area, fwhm, eta):
    g = 0.93943727 / fwhm * np.exp(-(1.6651093 * (x - c) / fwhm) ** 2)
    lo = 0.63661975 * fwhm / (4 * (x - c) ** 2 + fwhm * fwhm)
    return area * ((1 - eta) * g + eta * lo)


ys = np.random.default_rng(5).poisson(100 + pv(xs, 25.0, 400, 0.2, 0.4) + pv(xs, 28.0, 300, 0.25, 0.5)).astype(float)
np.savetxt(os.path.join(folder, "made.xy"), np.c_[xs, ys], fmt="%.4f %.1f")
open(os.path.join(folder, "made.pik"), "w").write(
    "Two peaks of made.xy\n! Ang_init Ang_fin Nbac Npeak Ncyc Inte Inst Jobt Cont Weight Corr Constr Percent IRF\n"
    "27.0 29.0 2 1 30 0 10 2 0 0 50 0 0 1\n1.5406 1.5406\n"
    "0 0\n0 0\n0 0\n0 0\n0 0\n0 0\n0 0\n0.3 1\n0 0\n"
    "27.0 100 1\n29.0 100 1\n28.02 250 0.3 0 1 1 1 0\n")
# A simulation (Jobt 4) of two peaks: no data file is asked for.
open(os.path.join(folder, "sim.pik"), "w").write(
    "Simulation\n20.0 22.0 2 2 0 0 10 4 0\n1.5406 0\n0 0\n0 0\n0 0\n0 0\n0 0\n0.01 0\n0 0\n0.5 0\n0 0\n"
    "20.0 10 0\n22.0 30 0\n20.8 10 0 0 0 0 0 0\n21.2 5 0 0 0 0 0 0\n")
with open(os.path.join(folder, "s.cmd"), "w") as f:
    f.write("FILE made.xy 1\nPLOT 24 26\n")
shots = os.path.join(folder, "shots")
os.makedirs(shots)
script = ("menu 616\nbox 1 Convergence Reached\nsnapshot 0 " + os.path.join(shots, "single.png") + "\n"
          "menu 614\nselector " + os.path.join(folder, "made.pik") + "\nselector " + os.path.join(folder, "made.xy") +
          "\nbox 1 Convergence Reached\nbox 1 _PF.IRF FILE has been created\nsnapshot 0 " + os.path.join(shots, "pik.png") +
          "\nmenu 614\nselector " + os.path.join(folder, "sim.pik") + "\n"
          "close 0\nbox 1 Do you really want to quit\n")
open(os.path.join(folder, "s.script"), "w").write(script)
r = subprocess.run([prog, "s.cmd"], cwd=folder, env=dict(env, CARDOMEX_SCRIPT=os.path.join(folder, "s.script")),
                   capture_output=True, text=True, timeout=120)
ref.check(r.returncode == 0, f"session: status {r.returncode}: {r.stderr[-1500:]}")
for f in ("cdmx_fit.dom", "cdmx_fit.cal", "obs_calc.xy", "peaks.xy", "made_PF.new", "made_PF.XRF"):
    ref.check(os.path.exists(os.path.join(folder, f)), f"session: {f} missing")
if ref.check(os.path.exists(os.path.join(shots, "single.png")), "session: no picture of the single-peak fit"):
    a = np.asarray(Image.open(os.path.join(shots, "single.png")).convert("RGB")).astype(int)
    # The difference curve lies under the profile, below the legend.
    low = a[int(0.6 * a.shape[0]):]
    red = np.sum((a[:, :, 0] > 200) & (a[:, :, 1] < 60) & (a[:, :, 2] < 60))
    blue = np.sum((low[:, :, 2] > 200) & (low[:, :, 0] < 60) & (low[:, :, 1] < 60))
    ref.check(red > 50 and blue > 200, f"session: observed (red) {red} and difference (blue) {blue} pixels")
    peak = float(open(os.path.join(folder, "peaks.xy")).read().splitlines()[2].split()[0])
    ref.check(abs(peak - 25.0) < 0.01, f"session: the peak of the menu fit at {peak}")
if os.path.exists(os.path.join(folder, "made_PF.new")):
    rows = [l for l in open(os.path.join(folder, "made_PF.new")) if not l.lstrip().startswith("!")]
    pos = float(rows[14].split()[0])
    ref.check(abs(pos - 28.0) < 0.01, f"session: the control-file fit's peak at {pos}")
    ref.check(open(os.path.join(folder, "made_PF.XRF")).readline().startswith(" => TITLE: Two peaks of made.xy"),
              "session: the result file's title is the control file's")
irf = os.path.join(folder, "made_PF.IRF")
if ref.check(os.path.exists(irf), "session: no resolution file"):
    L = open(irf).read().splitlines()
    ref.check(len(L) == 3 and L[0].startswith("! Resolution function (IRESO=8)") and L[1].split()[0] == "1",
              f"session: resolution file {L}")
som = os.path.join(folder, "profile.som")
if ref.check(os.path.exists(som) and os.path.exists(os.path.join(folder, "profile_2.sim")), "session: no simulation"):
    p = np.loadtxt(som)
    # 20 points a width (0.1) over 2 degrees; the background plus two unit
    # pseudo-Voigts times their areas, against numpy.
    want = 10 + 10 * (p[:, 0] - 20) + pv(p[:, 0], 20.8, 10, 0.1, 0.5) + pv(p[:, 0], 21.2, 5, 0.1, 0.5)
    ref.check(len(p) == 400 and np.max(np.abs(p[:, 1] - want)) < 2e-3 * np.max(want),
              f"session: simulation of {len(p)} points, largest difference {np.max(np.abs(p[:, 1] - want))}")
shutil.rmtree(work, ignore_errors=True)
ref.finish()
