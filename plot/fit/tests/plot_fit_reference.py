"""cardomex-2006 run offscreen on the brucite pattern: peak fits started from a
peak-fit control file and from the automatic detections, their report,
resolution and control files, the fitted pattern drawn; the fit's values
against scipy.optimize.least_squares on the same model; peak widths kept
positive; the automatic peak and background searches against
scipy.signal.find_peaks and the maxima of the data; the refusals.
Runs of the main program (zdvk) on a control file, a failing one, and a
sequential run.  Arguments: the program, peak_fit_driver (the library's fit
of the same region, for the values) and zdvk.  PLOT_SHOTS=DIR keeps the
pictures."""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
signal = ref.require("scipy.signal")
optimize = ref.require("scipy.optimize")
Image = ref.require("PIL.Image")

prog = ref.driver()
fit_driver, zdvk = ref.args()[:2]
root = os.environ["TELK_SOURCE_DIR"]
work = tempfile.mkdtemp(prefix="plotfit-")
shots = os.environ.get("PLOT_SHOTS", work)
os.makedirs(shots, exist_ok=True)
home = os.path.join(work, "home")
os.makedirs(home)
env = dict(os.environ, ZANDROVI=os.path.join(root, "suite"), HOME=home, QT_QPA_PLATFORM="offscreen")
shutil.copy(os.path.join(root, "examples", "brucite", "brucite.xy"), work)


def run(tag, args, script, status=0):
    s = os.path.join(work, tag + ".txt")
    with open(s, "w") as f:
        f.write("box 1 No preferences file\n" + script + "menu 40005\n")
    r = subprocess.run([prog] + args, cwd=work, env=dict(env, CARDOMEX_SCRIPT=s), capture_output=True, text=True,
                       timeout=300)
    ref.check(r.returncode == status, f"{tag}: status {r.returncode}: {r.stdout[-400:]} {r.stderr[-600:]}")
    return r


def pik_values(path):
    """Peaks (position, intensity) and chi2 of a constant-wavelength .pik file."""
    lines = open(path).read().splitlines()
    head = lines[2].split()
    nbac, npeak = int(head[2]), int(head[3])
    peaks = [tuple(map(float, lines[18 + nbac + k].split()[:4])) for k in range(npeak)]
    return peaks, float(lines[-1].split("=")[1])


def colours(png):
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)
    h, w, _ = a.shape
    area = a[int(h * 0.2):int(h * 0.85), int(w * 0.16):int(w * 0.84)]
    red = ((area[:, :, 0] > 200) & (area[:, :, 1] < 80) & (area[:, :, 2] < 80)).sum()
    black = (area.sum(axis=2) < 100).sum()
    return red, black


# ---- A fit from a control file: brucite's (001) region with K-alpha2.
pik = open(os.path.join(root, "examples", "brucite", "fit001.pik")).read()
open(os.path.join(work, "brucite.pik"), "w").write(pik)
png = os.path.join(shots, "fit_from_pik.png")
fit_script = "menu 40095\nmenu 40224\nselector brucite.pik\nbutton 1 170\nbox 1\nsnapshot 0 {png}\n"
r = run("pik", ["brucite.xy"], fit_script.format(png=png))
ref.check(" => Final   Chi2:" in r.stdout, f"no final chi2 on the screen: {r.stdout[-300:]}")
ref.check("at most  0.10000E-04" in r.stdout, f"the fit's tolerance is not 1e-5: {r.stdout[-300:]}")
out = os.path.join(work, "brucite_pf.out")
new_pik = os.path.join(work, "brucite-0174-0198.pik")
ref.check(os.path.exists(out) and os.path.exists(new_pik), f"fit files missing: {sorted(os.listdir(work))}")
if os.path.exists(new_pik):
    peaks, chi2 = pik_values(new_pik)
    # The same model fitted by scipy to the same points (strictly inside the
    # range): a pseudo-Voigt of area A/(1+R) and its Kalpha2 line of area
    # R A/(1+R) at the position of the wavelength ratio, same FWHM and
    # mixing, on a straight line between the range ends.
    d = np.loadtxt(os.path.join(work, "brucite.xy"), comments=["!", "XYDATA", "TITLE"])
    m = (d[:, 0] > 17.4) & (d[:, 0] < 19.8)
    xr, yr = d[m, 0], d[m, 1]
    sr = np.sqrt(np.maximum(yr, 1))

    def pv(x, c, fwhm, eta):
        g = 0.93943727 / fwhm * np.exp(-(1.6651093 * (x - c) / fwhm) ** 2)
        return eta * 0.63661975 * fwhm / (4 * (x - c) ** 2 + fwhm * fwhm) + (1 - eta) * g

    def model(q):
        c, a, fwhm, eta, b1, b2 = q
        c2 = 2 * np.degrees(np.arcsin(1.544390 / 1.540560 * np.sin(np.radians(c / 2))))
        back = b1 + (xr - 17.4) / (19.8 - 17.4) * (b2 - b1)
        return back + a / 1.5 * (pv(xr, c, fwhm, eta) + 0.5 * pv(xr, c2, fwhm, eta))

    sp = optimize.least_squares(lambda q: (yr - model(q)) / sr, [18.56, 20000, 0.15, 0.5, 1500, 1500],
                                method="lm", xtol=1e-12, ftol=1e-12).x
    print(f"fit from the plot: position {peaks[0][0]}, intensity {peaks[0][1]}, FWHM {peaks[0][2]}, "
          f"eta {peaks[0][3]}, chi2 {chi2}; scipy {sp[:4]}")
    ref.check(abs(peaks[0][0] - sp[0]) < 1e-4, f"position {peaks[0][0]} against scipy's {sp[0]}")
    ref.check(abs(peaks[0][1] - sp[1]) < 2e-3 * sp[1], f"intensity {peaks[0][1]} against scipy's {sp[1]}")
    ref.check(abs(peaks[0][2] - sp[2]) < 2e-3 * sp[2], f"FWHM {peaks[0][2]} against scipy's {sp[2]}")
    ref.check(abs(peaks[0][3] - sp[3]) < 5e-3, f"eta {peaks[0][3]} against scipy's {sp[3]}")
    # Read back: the written file restarts the fit from its result.
    # A second fit of the same range replaces the control file of the first.
    stamp = os.stat(new_pik).st_mtime_ns
    r2 = run("pik_again", ["brucite.xy"], "menu 40095\nmenu 40224\nselector brucite-0174-0198.pik\nbutton 1 170\nbox 1\n")
    ref.check(not [f for f in os.listdir(work) if f.startswith("brucite-0174-0198_")] and
              os.stat(new_pik).st_mtime_ns != stamp, f"the second fit did not replace the first control file: {sorted(os.listdir(work))}")
    again, _ = pik_values(new_pik)
    ref.check(abs(again[0][0] - peaks[0][0]) < 1e-5, f"a restart from the result moved the peak: {again[0][0]}")
red, black = colours(png) if os.path.exists(png) else (0, 0)
ref.check(red > 30 and black > 100, f"the fitted pattern is not drawn (red {red}, black {black})")
report = open(out).read() if os.path.exists(out) else ""
ref.check("--- PROGRAM: MORDAX (Embedded in Cardomex-2006 ---" in report and " => Final   Chi2:" in report,
          "report without its header or final chi2")

# ---- Resolution file: two fits with "Create .IRF File"; the second appends
# its line and the count follows the entries.
for tag in ("irf1", "irf2"):
    run(tag, ["brucite.xy"], "menu 40095\nmenu 40224\nselector brucite.pik\nfield 1622 170 1\nbutton 1 170\nbox 1\n")
irf = os.path.join(work, "brucite_pf.irf")
if ref.check(os.path.exists(irf), "no resolution file"):
    lines = open(irf).read().splitlines()
    ref.check(lines[0].startswith("! Resolution function (IRESO=8)"), f"irf header {lines[0]}")
    ref.check(int(lines[1].split()[0]) == len(lines) - 2 == 2, f"irf count line {lines[1]} for {len(lines) - 2} entries")

# ---- Three narrow Gaussian starts (eta fixed at 0) on a stretch of weak
# features: a width that would go through zero is held positive, and
# no fit is called converged with a width that is not.
gauss = pik.splitlines()[:2] + ["   43.3000   45.3000     2     3   300     0     0     0     0    70     0     0"]
gauss += pik.splitlines()[3:16] + ["       43.3000      %9.4f     1" % d[(d[:, 0] > 43.3)][0, 1],
                                   "       45.3000      %9.4f     1" % d[(d[:, 0] < 45.3)][-1, 1]]
gauss += pik.splitlines()[18:20] + [f"     {c:.6f}          5.000      0.003000      0.000000  1  1  1  0"
                                     for c in (43.8, 44.3, 44.8)]
open(os.path.join(work, "gauss.pik"), "w").write("\n".join(gauss) + "\n")
# The set-up offers the session's cycles, not the file's: its field is set to the file's 300.
r = run("gauss", ["brucite.xy"], "menu 40095\nmenu 40224\nselector gauss.pik\nfield 1612 170 300\nbutton 1 170\nbox 1\n")
gpik = os.path.join(work, "brucite-0433-0453.pik")
if ref.check(os.path.exists(gpik), f"no control file of the Gaussian fit: {r.stdout[-300:]}"):
    widths = [p[2] for p in pik_values(gpik)[0]]
    said = [l for l in r.stdout.splitlines() if "onvergence" in l]
    print(f"Gaussian fit: widths {widths}; {said[-1][:60] if said else r.stdout[-200:]}")
    ref.check(all(w > 0 for w in widths), f"a fitted FWHM is not positive: {widths}")
    ref.check(bool(said) and "Convergence reached" in said[-1], f"the Gaussian fit did not end: {said}")
    # cfityk from the same start (its widths are free in sign): held
    # positive, ours is not worse.
    cfityk = shutil.which("cfityk")
    if cfityk:
        g = (d[:, 0] > 43.3) & (d[:, 0] < 45.3)
        gdata = os.path.join(work, "gauss_region.xy")
        np.savetxt(gdata, np.c_[d[g, 0], d[g, 1], np.sqrt(np.maximum(d[g, 1], 1))], fmt="%.6f")
        b1, b2 = d[(d[:, 0] > 43.3)][0, 1], d[(d[:, 0] < 45.3)][-1, 1]
        fs = ["set verbosity = -1", f"@0 < '{gdata}':1:2:3:", "set fit_replot = 0", "set lm_stop_rel_change = 1e-12",
              "set max_wssr_evaluations = 20000", f"$u = ~{b1}", f"$v = ~{b2}",
              "F += Linear(a0=($u*45.3-$v*43.3)/2, a1=($v-$u)/2)"]
        for k, c in enumerate((43.8, 44.3, 44.8)):
            fs += [f"$c{k} = ~{c}", f"$a{k} = ~{5 / 1.5}", f"$h{k} = ~0.0015",
                   f"F += GaussianA(area=$a{k}, center=$c{k}, hwhm=$h{k})",
                   f"F += GaussianA(area=0.5*$a{k}, center=2*asin(1.544390/1.540560*sin($c{k}/2*pi/180))*180/pi,"
                   f" hwhm=$h{k})"]
        open(os.path.join(work, "gauss.fit"), "w").write("\n".join(fs + ["fit", "info fit", "quit"]) + "\n")
        out = subprocess.run([cfityk, "-n", "-q", "-I", "gauss.fit"], cwd=work, capture_output=True, text=True,
                             timeout=120).stdout
        their = [float(w.split("=")[1]) for w in out.split() if w.startswith("WSSR/DoF=")]
        ours_chi2 = pik_values(gpik)[1]
        print(f"Gaussian fit: chi2 {ours_chi2}, cfityk's {their}")
        if ref.check(len(their) == 1, f"no chi2 from cfityk: {out[-300:]}"):
            ref.check(ours_chi2 <= 1.01 * their[0], f"chi2 {ours_chi2} against cfityk's {their[0]}")

# ---- Automatic searches over the whole pattern against scipy.
found_aps = os.path.join(work, "found.aps")
run("peaks", ["brucite.xy"], f"menu 40096\nmenu 40092\nbutton 1 148\nmenu 40010\nselector {found_aps}\n")
aps = os.path.join(work, "peak.aps")
# The peak list saved from the File menu holds the search's peaks with
# their backgrounds, as the search's own file does.
if ref.check(os.path.exists(aps) and os.path.exists(found_aps), "no peak list saved after the search"):
    a, b = np.loadtxt(aps, comments="!", ndmin=2), np.loadtxt(found_aps, comments="!", ndmin=2)
    ref.check(a.shape == b.shape and np.allclose(a, b, atol=2e-5) and np.all(b[:, 2] > 0),
              f"saved peak list {b[:3]} against the search's {a[:3]}")
if ref.check(os.path.exists(aps), "no peak.aps"):
    found = np.loadtxt(aps, comments="!", ndmin=2)[:, 0]
    d = np.loadtxt(os.path.join(work, "brucite.xy"), comments=["!", "XYDATA", "TITLE"])
    p, _ = signal.find_peaks(d[:, 1], prominence=0.05 * d[:, 1].max(), distance=10)
    for x in d[p, 0]:
        ref.check(np.min(np.abs(found - x)) < 0.05, f"peak at {x} not found among {found}")
    print(f"{len(found)} peaks found; scipy's strong ones {d[p, 0]}")
# Peaks searched as Mo-Ka doublets: the indexing input's "! WAVE:" comment
# and wavelength start from the doublet, ITO's from its own Mo preset.
mo_dic, mo_ito = os.path.join(work, "mo.dic"), os.path.join(work, "mo.ito")
run("mo_doublets", ["brucite.xy"], f"menu 40096\nmenu 40092\nfield 1022 148 1\nbutton 1 148\n"
    f"menu 40098\nbutton 1 150\nselector {mo_dic}\nbox 2 MARBIX06\n"
    f"menu 40160\nbutton 1 167\nselector {mo_ito}\nbox 2 ITO15\n")
if ref.check(os.path.exists(mo_dic) and os.path.exists(mo_ito), "no indexing inputs after the Mo-Ka search"):
    t = open(mo_dic).read().splitlines()
    ref.check(t[4] == "! WAVE:   0.70926  0.71354  0.50000" and t[8].split()[0] == "0.70926",
              f"indexing input of Mo-Ka doublets: {t[4:9]}")
    t = open(mo_ito).read().splitlines()
    ref.check(len(t) > 1 and t[1][20:30] == "   0.71354", f"ITO input of Mo-Ka doublets: {t[:3]}")
# A shoulder is a peak of its own at a point of the search's grid (half
# the data step from the first point): a weak peak of 6 at 50 with a
# shoulder of 2.5 at 50.13 beside a strong line at 30.
xs = 25 + 0.01 * np.arange(3001)
gauss = lambda c, h: h * np.exp(-4 * np.log(2) * (xs - c) ** 2 / 0.12 ** 2)
shoulder_xy = os.path.join(work, "shoulder.xy")
with open(shoulder_xy, "w") as f:
    f.write("shoulder\n! Scattering variable: 2theta\n")
    for x, y in zip(xs, 10 + gauss(30, 1000) + gauss(50, 6) + gauss(50.13, 2.5)):
        f.write(f"{x:.2f} {y:.4f}\n")
os.remove(aps) if os.path.exists(aps) else None
run("shoulder", ["shoulder.xy"], "menu 40096\nmenu 40092\nbutton 1 148\n")
if ref.check(os.path.exists(aps), "no peak.aps of the shoulder search"):
    near = [v for v in np.loadtxt(aps, comments="!", ndmin=2)[:, 0] if 49.9 < v < 50.3]
    on_grid = [abs((v - 25) / 0.005 - round((v - 25) / 0.005)) < 0.02 for v in near]
    print(f"shoulder search: {near}")
    ref.check(len(near) >= 1 and all(on_grid) and any(v > 50.05 for v in near),
              f"the shoulder is not a grid point beside 50: {near}")
# A search whose every peak is refused (a bump of 50 on 100 under a peak
# threshold of 0.99) leaves the peak list empty: the list of the search
# before it is not kept, so there is nothing to save.
bump_xy = os.path.join(work, "bump.xy")
xb = 20 + 0.02 * np.arange(1001)
with open(bump_xy, "w") as f:
    f.write("bump\n! Scattering variable: 2theta\n")
    for x, y in zip(xb, 100 + 50 * np.exp(-4 * np.log(2) * (xb - 30) ** 2)):
        f.write(f"{x:.2f} {y:.4f}\n")
bump_aps = os.path.join(work, "bump.aps")
run("refused_peaks", ["bump.xy"], f"menu 40096\nmenu 40092\nbutton 1 148\nmenu 40010\nselector {bump_aps}\n"
    f"menu 40092\nfield 1356 148 0.99\nbutton 1 148\nmenu 40010\nbox 1 No peaks has been selected\n")
ref.check(len(np.loadtxt(bump_aps, comments="!", ndmin=2)) == 1, "the first search of the bump finds its peak")
run("background", ["brucite.xy"], "menu 40138\nmenu 40159\nbutton 1 149\n")
bxy = os.path.join(work, "background.xy")
if ref.check(os.path.exists(bxy), "no background.xy"):
    b = np.loadtxt(bxy, comments="!", ndmin=2)
    yi = np.interp(b[:, 0], d[:, 0], d[:, 1])
    ref.check(len(b) >= 20 and np.all(b[:, 1] < 1.5 * yi + 50), f"background points off the pattern: {b[:5]}")

# ---- Peaks to fit from the detections, then the fit of the whole view.
png = os.path.join(shots, "fit_auto.png")
run("auto", ["brucite.xy"], f"menu 40095\nmenu 40194\nbutton 1 148\nmenu 40150\nbutton 1 170\n"
    f"box 1 Convergence reached\nsnapshot 0 {png}\n")
auto = [f for f in os.listdir(work) if f.startswith("brucite-0050-") and f.endswith(".pik")]
ref.check(len(auto) == 1, f"no control file of the automatic fit: {sorted(os.listdir(work))}")
if auto:
    peaks, chi2 = pik_values(os.path.join(work, auto[0]))
    ref.check(any(abs(p[0] - 18.557) < 0.02 for p in peaks), f"the (001) peak is not in the fit: {peaks[:3]}")

# ---- A time-of-flight fit: corundum's bank 1 (GSAS, ESD), the peak near 11970 us.
gsa = os.path.join(root, "main", "cycle", "tests", "data", "tof", "corundum_2banks.gsa")
shutil.copy(gsa, os.path.join(work, "corundum.gss"))
rows = open(gsa).read().splitlines()
head = rows[1].split()
n, start, step = int(head[2]), float(head[5]), float(head[6])
vals = " ".join(rows[2:2 + int(head[3])]).split()
ty = np.array(vals[0:2 * n:2], float)
ts = np.array(vals[1:2 * n:2], float)
tx = start + step * np.arange(n)
tof_pik = """Corundum bank 1, one peak
!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr Constr Percent
     11700.0000     12300.0000     2     1    50     0     0     0     0    70     0     0
   5000.000000  <=  d to T.O.F. coefficient
!  Global Profile Parameters:
        0.3000     1      <= Global-Alpha &  Flag
        0.0500     1      <= Global-Beta  &
        0.0000     0      <= Sig-2        &
       20.0000     1      <= Sig-1        &
        0.0000     0      <= Sig-0        &
        0.0000     0      <= Eta          &
!  Background Parameters:
!       TOF        Background   Flag
    11700.0000      200.0000     1
    12300.0000      200.0000     1
!  Reflection Parameters:
!    TOF-Bragg     Intensity   Shift-sigma   Shift-alpha    Shift-beta    Shift-eta   Flags
    11975.0000   500000.0000        0.0000        0.0000        0.0000        0.0000   1 1 0 0 0 0
"""
open(os.path.join(work, "corundum_start.pik"), "w").write(tof_pik)
png = os.path.join(shots, "fit_tof.png")
r = run("tof", [], f"menu 40014\nselector corundum.gss\nfield 1599 104 1\nbutton 1 104\nmenu 40095\nmenu 40224\n"
        f"selector corundum_start.pik\nbutton 1 178\nbox 1\nsnapshot 0 {png}\n")
tpik = os.path.join(work, "corundum.pik")
if ref.check(os.path.exists(tpik) and os.path.exists(os.path.join(work, "corundum_pf.out")),
             f"no time-of-flight fit files: {sorted(os.listdir(work))}"):
    lines = open(tpik).read().splitlines()
    nb = int(lines[2].split()[2])
    got = [float(v) for v in lines[13 + nb + 2].split()[:2]]
    m = (tx > 11700) & (tx < 12300)
    data = os.path.join(work, "tof_region.xy")
    np.savetxt(data, np.c_[tx[m], ty[m], ts[m]], fmt="%.6f")
    lib = subprocess.run([fit_driver, "--tof", data, "11700", "12300", "5000", "0.3", "0.05", "0", "20", "0", "0",
                          "11975:500000"], capture_output=True, text=True).stdout.split("\n")
    lib = {w.split()[0]: float(w.split()[1]) for w in lib if len(w.split()) == 3}
    print(f"time-of-flight fit from the plot: {got}, the library's {lib['TOF___Pos_1']}, {lib['Intensity_1']}")
    ref.check(abs(got[0] - lib["TOF___Pos_1"]) < 1e-3, f"TOF position {got[0]} against {lib['TOF___Pos_1']}")
    ref.check(abs(got[1] - lib["Intensity_1"]) < 1e-4 * lib["Intensity_1"], f"TOF intensity {got[1]}")
    ref.check(lines[-1].startswith("!  Chi2 = "), f"TOF control file ends with {lines[-1]}")
    red, black = colours(png)
    ref.check(red > 30 and black > 100, f"the time-of-flight fit is not drawn (red {red}, black {black})")

# ---- Data without a title: the refined control file carries the pattern's
# blank title, not the title of the one it was started from.
with open(os.path.join(work, "bare.xy"), "w") as f:
    f.writelines(l for l in open(os.path.join(root, "examples", "brucite", "brucite.xy")) if l[:1].isdigit())
open(os.path.join(work, "bare.pik"), "w").write(pik)
run("bare", ["bare.xy"], "menu 40095\nmenu 40224\nselector bare.pik\nbutton 1 170\nbox 1\n")
bare_new = os.path.join(work, "bare-0174-0198.pik")
if ref.check(os.path.exists(bare_new), f"no refined control file of bare.xy: {sorted(os.listdir(work))}"):
    ref.check(open(bare_new).readline().rstrip() == "" and pik.splitlines()[0].strip(),
              f"title of the refined file: {open(bare_new).readline()!r}")

# ---- The nickel example's bank 1 (written as GSAS ESD), three peaks, Sig-0
# refined from 25 and from 400: a start whose steps would take the variance
# through zero ends at the same minimum, the variance positive; every fit
# runs with the tolerance 1e-5.
rows = [l.split() for l in open(os.path.join(root, "examples", "nickel_tof", "nickel_2banks.dat")).read().splitlines()[3:]]
rows = [r for r in rows if len(r) == 3][:3501]
vals = [v for r in rows for v in (float(r[1]), float(r[2]))]
with open(os.path.join(work, "nickel.gss"), "w") as f:
    f.write("Nickel bank 1\n" + f"BANK 1 {len(rows)} {(len(rows) + 4) // 5} CONST 3000.00 4.00 0 0 ESD\n")
    for i in range(0, len(vals), 10):
        f.write("".join(f"{v:8.1f}" if k % 2 == 0 else f"{v:8.2f}" for k, v in enumerate(vals[i:i + 10])) + "\n")
nickel_fits = {}
for s0 in (25, 400):
    open(os.path.join(work, "nickel_start.pik"), "w").write(
        "Nickel bank 1, three peaks\n"
        "!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr Constr Percent\n"
        "      4302.0000      4758.0000     2     3    50     0     0     0     0    70     0     0\n"
        "   7480.000000  <=  d to T.O.F. coefficient\n!  Global Profile Parameters:\n"
        "        0.3000     1\n        0.0500     1\n        0.0000     0\n        0.0000     0\n"
        f"{s0:14.4f}     1\n        0.0000     0\n"
        "!  Background Parameters:\n     4302.0000       20.0000     1\n     4758.0000       20.0000     1\n"
        "!  Reflection Parameters:\n"
        "     4392.0000    15000.0000  0 0 0 0   1 1 0 0 0 0\n     4456.0000    25000.0000  0 0 0 0   1 1 0 0 0 0\n"
        "     4660.0000     8000.0000  0 0 0 0   1 1 0 0 0 0\n")
    for old in ("nickel.pik", "nickel_pf.out"):
        if os.path.exists(os.path.join(work, old)):
            os.remove(os.path.join(work, old))
    r = run(f"nickel_{s0}", [], "menu 40014\nselector nickel.gss\nfield 1599 104 1\nbutton 1 104\nmenu 40095\nmenu 40224\n"
            "selector nickel_start.pik\nbutton 1 178\nbox 1\n")
    npik = os.path.join(work, "nickel.pik")
    if ref.check(os.path.exists(npik), f"nickel from Sig-0 {s0}: no control file: {r.stdout[-400:]}"):
        lines = open(npik).read().splitlines()
        nickel_fits[s0] = (float(lines[9].split()[0]), float(lines[-1].split("=")[1]))
        ref.check("at most  0.10000E-04" in r.stdout, f"nickel from Sig-0 {s0}: not the tolerance 1e-5: {r.stdout[-300:]}")
print(f"nickel bank 1 (Sig-0, chi2) from 25 and from 400: {nickel_fits}")
if ref.check(len(nickel_fits) == 2, "the nickel fits did not both end"):
    (s_a, c_a), (s_b, c_b) = nickel_fits[25], nickel_fits[400]
    ref.check(s_a > 10 and s_b > 10 and abs(c_b - c_a) < 1e-3 * c_a,
              f"from Sig-0 400 the fit ends at Sig-0 {s_b}, chi2 {c_b}; from 25 at {s_a}, {c_a}")

# ---- X space: 2theta to d (the XY file has no wavelength: the grid asks for
# it, "Set all"), the same again refused, to Q, back to 2theta.
pics = [os.path.join(shots, f"xspace_{k}.png") for k in ("d", "q", "back")]
r = run("xspace", ["brucite.xy"], f"menu 40017\nfield 1327 129 1.5406\nbutton 1328 129\nbutton 1 129\n"
        f"snapshot 0 {pics[0]}\nmenu 40017\nbox 1 Same xspace...\n"
        f"menu 40089\nsnapshot 0 {pics[1]}\nmenu 40042\nsnapshot 0 {pics[2]}\n")
# Cancelling the wavelength grid refuses the conversion with its message.
run("xspace_cancel", ["brucite.xy"], "menu 40017\nbutton 2 129\nbox 1 Conversion of xspace cancelled\n")
for png in pics:
    red, black = colours(png) if os.path.exists(png) else (0, 0)
    ref.check(red > 30, f"{os.path.basename(png)}: the converted pattern is not drawn (red {red})")

# ---- Brucite's (001) line fitted on the d axis (one line, symmetric: the
# K-alpha2 shoulder pulls it only a little): near d = 1.5406 / (2 sin 9.28).
to_d = "menu 40017\nfield 1327 129 1.5406\nbutton 1328 129\nbutton 1 129\n"
d_pik = pik.splitlines()[:2] + ["    4.6000    4.9500     2     1    50     0     0     0     0    70     0     0"]
d_pik += pik.splitlines()[3:16] + ["        4.6000     1500.0000     1", "        4.9500     1500.0000     1"]
d_pik += pik.splitlines()[18:20] + ["      4.780000      5000.000      0.040000      0.500000  1  1  1  1"]
open(os.path.join(work, "brucite_d.pik"), "w").write("\n".join(d_pik) + "\n")
run("xspace_fit", ["brucite.xy"], to_d + "menu 40095\nmenu 40224\nselector brucite_d.pik\nbutton 1 170\n"
    "box 1 Convergence reached\n")
dpik = os.path.join(work, "brucite-0046-0049.pik")
if ref.check(os.path.exists(dpik), f"no control file of the fit on the d axis: {sorted(os.listdir(work))}"):
    dpeak = pik_values(dpik)[0][0]
    print(f"fit on the d axis: {dpeak}")
    ref.check(abs(dpeak[0] - 1.5406 / (2 * np.sin(np.radians(18.56 / 2)))) < 5e-3 and dpeak[2] > 0,
              f"brucite (001) on the d axis at {dpeak}")

# ---- A fit that ends not converged (three evaluations, no further run asked
# for): its report and control files are written, and the scripted run's
# status says it failed.
few = pik.replace("     2     1    30     0", "     2     1     3     0")
open(os.path.join(work, "few.pik"), "w").write(few)
before = {f: os.stat(os.path.join(work, f)).st_mtime_ns for f in os.listdir(work)}
r = run("few", ["brucite.xy"], "menu 40095\nmenu 40224\nselector few.pik\nfield 1612 170 3\nbutton 1 170\n"
        "box 2 Do you want continue\nbox 1 Convergence NOT reached\n", status=1)
written = sorted(f for f in os.listdir(work) if f.endswith(".pik") and f != "few.pik" and
                 before.get(f) != os.stat(os.path.join(work, f)).st_mtime_ns)
few_out = open(os.path.join(work, "brucite_pf.out")).read()
ref.check(len(written) == 1 and " => Final   Chi2:" in few_out and "Convergence NOT reached" not in few_out,
          f"the unconverged fit's files: {written}")
ref.check("the fit did not converge: Convergence NOT reached" in r.stderr, f"the failure is not said: {r.stderr[-300:]}")

# ---- Runs of the main program: the console build named in the preferences,
# started through the console prefix (here one that notes its words and runs
# them) with "lprompt".
console_dir = os.path.join(work, "console_bin")
os.makedirs(console_dir)
with open(os.path.join(console_dir, "console"), "w") as f:
    f.write(f"#!/bin/sh\nprintf '%s\\n' \"$@\" > '{work}/console.argv'\nexec \"$@\"\n")
os.chmod(os.path.join(console_dir, "console"), 0o755)
env["PATH"] = console_dir + os.pathsep + os.path.dirname(zdvk) + os.pathsep + env.get("PATH", "")
prefs = "menu 40033\nfield 1563 118 zdvk\nfield 1576 118 console\nbutton 1 115\nbutton 2 115\n"
shutil.copy(os.path.join(root, "examples", "brucite", "brucite.pcr"), work)
png = os.path.join(shots, "run_zandrovi.png")
run("zandrovi", [], prefs + f"menu 40135\nselector brucite.pcr\nselector brucite.xy\nsnapshot 0 {png}\n")
ref.check(os.path.exists(os.path.join(work, "brucite.prf")), "Run Zandrovi wrote no profile file")
red, black = colours(png) if os.path.exists(png) else (0, 0)
ref.check(red > 50 and black > 100, f"the run's profile is not drawn (red {red}, black {black})")
# A control file the main program refuses: its screen lines and status in the
# box; the list is replaced only by an accepted result, so the data file
# loaded before the run is still drawn.
open(os.path.join(work, "bad.pcr"), "w").write("junk title\nnothing here\n")
shutil.copy(os.path.join(work, "brucite.xy"), os.path.join(work, "bad.dat"))
png = os.path.join(shots, "run_failed.png")
r = run("zandrovi_bad", ["brucite.xy"], prefs + "menu 40135\nselector bad.pcr\n"
        f"box 1 failed with exit status 1\nbox 1 Error loading PRF file ...\nsnapshot 0 {png}\n")
red, black = colours(png) if os.path.exists(png) else (0, 0)
ref.check(os.path.exists(png) and red > 50, f"a failed run lost the profile shown before it (red {red})")
# The sequential mode over five numbered files, its script written.
for i in range(1, 6):
    shutil.copy(os.path.join(work, "brucite.xy"), os.path.join(work, f"brc{i}.xy"))
run("sequence", [], prefs + "menu 40161\nbutton 1400 151\nselector brucite.pcr\nfield 1407 151 brc.xy\n"
    "field 1401 151 1\nfield 1402 151 5\nfield 1403 151 1\nfield 1736 151 1\nbutton 1 151\n")
for i in range(1, 6):
    ref.check(os.path.exists(os.path.join(work, f"brc{i}.prf")), f"the sequence wrote no brc{i}.prf")
sh = os.path.join(work, "brucite_ZDVRseq.sh")
ref.check(os.path.exists(sh) and open(sh).read() == "zdvk seq brucite brc.xy      1      5 Y N N N N\n",
          f"script {open(sh).read() if os.path.exists(sh) else 'missing'}")

# The head of the control file: "NPATT" in lines 1-4, "!Job" anywhere in a
# line of the next six; a stub main program records its arguments and
# leaves the profile file.  A cancelled selector ends in the run's box.
stub_dir = os.path.join(work, "stub")
os.makedirs(stub_dir)
with open(os.path.join(stub_dir, "zdvkstub"), "w") as f:
    f.write(f"#!/bin/sh\nprintf '%s\\n' \"$@\" > '{work}/stub.argv'\ncp '{work}/brucite.prf' \"$1.prf\"\n")
os.chmod(os.path.join(stub_dir, "zdvkstub"), 0o755)
env["PATH"] = stub_dir + os.pathsep + env["PATH"]
stub_prefs = "menu 40033\nfield 1563 118 zdvkstub\nfield 1576 118 console\nbutton 1 115\nbutton 2 115\n"
heads = [("late", "1\n2\n3\n4\n5\n6\n!Job Npr\n   2   5\n", "selector brucite.xy\n", ["late", "brucite.xy", "lprompt"]),
         ("inner", "title\n  ! !Job Npr\n  -2   5\n", "", ["inner", "", "lprompt"]),
         ("npatt5", "1\n2\n3\n4\nNPATT 1\n!Job\n  0\n", "selector brucite.xy\n", ["npatt5", "brucite.xy", "lprompt"])]
for code, head, answer, want in heads:
    open(os.path.join(work, code + ".pcr"), "w").write(head)
    if os.path.exists(os.path.join(work, "stub.argv")):
        os.remove(os.path.join(work, "stub.argv"))
    run("head_" + code, [], stub_prefs + f"menu 40135\nselector {code}.pcr\n{answer}")
    got = open(os.path.join(work, "stub.argv")).read().split("\n")[:-1] if os.path.exists(os.path.join(work, "stub.argv")) else None
    ref.check(got == want, f"{code}: the main program started with {got}, not {want}")
    words = open(os.path.join(work, "console.argv")).read().split("\n")[:-1]
    ref.check(words[1:] == want and words[0].endswith("zdvkstub"), f"{code}: the console prefix ran {words}")
# A windowed build ("w...") is started alone, without "lprompt".
shutil.copy(os.path.join(stub_dir, "zdvkstub"), os.path.join(stub_dir, "wzdvkstub"))
os.remove(os.path.join(work, "console.argv"))
run("windowed", [], stub_prefs.replace("zdvkstub", "wzdvkstub") + "menu 40135\nselector late.pcr\nselector brucite.xy\n")
got = open(os.path.join(work, "stub.argv")).read().split("\n")[:-1]
ref.check(got == ["late", "brucite.xy"] and not os.path.exists(os.path.join(work, "console.argv")),
          f"the windowed build started with {got}, through the console: {os.path.exists(os.path.join(work, 'console.argv'))}")
run("run_cancelled", [], stub_prefs + "menu 40135\nselector\nbox 1 Error loading PRF file ...\n")
# A ".new" or ".NEW" file is copied to the ".pcr" of its code before the run;
# another ending (".New") is run by its code as it stands.
for name, copied in [("lower.new", True), ("upper.NEW", True), ("mixed.New", False)]:
    code = name.split(".")[0]
    open(os.path.join(work, name), "w").write("title\n!Job Npr\n  -2   5\n")
    run("new_" + code, [], stub_prefs + f"menu 40135\nselector {name}\n")
    got = open(os.path.join(work, "stub.argv")).read().split("\n")[:-1]
    ref.check(got == [code, "", "lprompt"] and os.path.exists(os.path.join(work, code + ".pcr")) == copied,
              f"{name}: started with {got}, {code}.pcr copied: {os.path.exists(os.path.join(work, code + '.pcr'))}")

# ---- Smoothing: a new five-point profile beside the data, then the Fourier
# filter with the efficiency file raw / smoothed.
png = os.path.join(shots, "smoothed.png")
run("smooth", ["brucite.xy"], f"menu 40090\nbutton 1 140\nsnapshot 0 {png}\n"
    "menu 40020\nfield 1282 140 8\nfield 1647 140 1\nbutton 1 140\n")
red, black = colours(png) if os.path.exists(png) else (0, 0)
ref.check(red > 50, f"the smoothed profiles are not drawn (red {red})")
eff = os.path.join(work, "cardomex-2006.eff")
if ref.check(os.path.exists(eff), "no efficiency file"):
    e = np.loadtxt(eff)
    npts = len(np.loadtxt(os.path.join(work, "brucite.xy"), comments=["!", "XYDATA", "TITLE"]))
    ref.check(e.shape == (npts, 3) and np.all(e[:, 1] == 0) and np.all(e[:, 0] == np.arange(1, npts + 1)),
              f"efficiency file of shape {e.shape}")
    ref.check(abs(np.median(e[:, 2]) - 1) < 0.1, f"efficiency factors around {np.median(e[:, 2])}")
# With two profiles "All profiles" greys "Create a new smoothed profile";
# "First profile" makes it usable again.
two = "menu 40014\nselector brucite.xy\nmenu 40020\nfield 1021 140 1\n"
s = os.path.join(work, "smooth_all.txt")
with open(s, "w") as f:
    f.write("box 1 No preferences file\n" + two + "field 1330 140 0\nbutton 1 140\nmenu 40005\n")
r = subprocess.run([prog, "brucite.xy"], cwd=work, env=dict(env, CARDOMEX_SCRIPT=s), capture_output=True, text=True,
                   timeout=120)
ref.check(r.returncode != 0 and "no usable field 1330" in r.stderr,
          f"the new-profile box stays usable under All profiles: {r.returncode} {r.stderr[-300:]}")
run("smooth_first_again", ["brucite.xy"], two + "field 1020 140 1\nfield 1330 140 0\nbutton 1 140\n")

# ---- Difference of two profiles: the data less its smoothed copy.
png = os.path.join(shots, "difference.png")
run("difference", ["brucite.xy"], f"menu 40090\nbutton 1 140\nmenu 40101\nfield 1226 139 1\nfield 1227 139 2\n"
    f"button 1 139\nsnapshot 0 {png}\n")
ref.check(os.path.exists(png) and colours(png)[1] > 100, "the difference is not drawn")

# ---- A refusal (no peak) and a range too short for the refined
# parameters, which the least squares reports; the program goes on.
r = run("nopeak", ["brucite.xy"], "menu 40095\nmenu 40150\nbox 1 background line is not yet selected\n")
short = pik.replace("   17.4000   19.8000", "   18.5000   18.5500").replace("       17.4000     1500", "       18.5000     1500")
short = short.replace("       19.8000     1500", "       18.5500     1500")
open(os.path.join(work, "short.pik"), "w").write(short)
run("short", ["brucite.xy"], "menu 40095\nmenu 40224\nselector short.pik\nbutton 1 170\n"
    "box 2 Convergence not reached\nbox 1 Improper input\n", status=1)
ref.finish()
