"""cardomex's time-of-flight fit, resolution files and resolution curves in
whole runs driven by the kit's script, offscreen.

1. Two back-to-back-exponential peaks (Gaussian, eta = 0) on a sloping
   background, drawn with Poisson noise, are fitted from a fit control file
   ("Fit with TOF .PIK/.NEW"); the refined values of the rewritten control
   file are compared with scipy.optimize.least_squares on the same function
   written in numpy; the profile file, the listing and the reference table
   are checked; a second fit from the ".new" file leaves the ".pik" as it
   was and makes the reference table grow.
2. A control file with a bad peak line is refused with its line named.
3. A resolution file of kind 1 read from the menu, its curves calculated
   and loaded: the three curve files against the width laws in numpy.
4. The Caglioti curve against the formula in numpy."""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
so = ref.require("scipy.optimize")
sp = ref.require("scipy.special")
from tof_model import b2b_gauss  # noqa: E402 (after the checks that scipy is there)

prog = ref.driver()
work = tempfile.mkdtemp(prefix="cardomex-tof-")
env = dict(os.environ, HOME=os.path.join(work, "home"), QT_QPA_PLATFORM="offscreen")
for k in ("CARDOMEX", "CARDOMEX_SCRIPT", "ZANDROVI"):
    env.pop(k, None)
os.makedirs(env["HOME"])

DTT1 = 7480.0


def model(x, p, bac, alpha, beta, sig):
    """The fit's function: background line through the two ends, peaks with
    variance Sig-2 d^4 + Sig-1 d^2 + Sig-0 (H = 2.35482 sqrt(var), as the
    program forms the Gaussian width)."""
    y = bac[0] + (bac[1] - bac[0]) * (x - x[0]) / (x[-1] - x[0])
    for pos, inten in p:
        d = pos / DTT1
        var = (sig[0] * d * d + sig[1]) * d * d + sig[2]
        h = 2.35482 * np.sqrt(abs(var))
        y = y + inten * b2b_gauss(x - pos, alpha, beta, h * h / (8 * np.log(2)))
    return y


def run(d, args, script):
    with open(os.path.join(d, "run.script"), "w") as f:
        f.write(script + "close 0\nbox 1 Do you really want to quit\n")
    e = dict(env, CARDOMEX_SCRIPT=os.path.join(d, "run.script"), CARDOMEX=d)
    r = subprocess.run([prog] + args, cwd=d, env=e, capture_output=True, text=True, timeout=200)
    ref.check(r.returncode == 0, f"{d}: status {r.returncode}: {r.stdout[-400:]} {r.stderr[-800:]}")
    return r


def new_dir(name):
    d = os.path.join(work, name)
    os.makedirs(d)
    return d


# ---- 1. Fit from a control file against scipy
alpha, beta, sig = 0.2, 0.03, (0.0, 44.0, 2.0)
true_peaks = [(15222.0, 30000.0), (13182.0, 16000.0)]
x = np.arange(12500.0, 16000.0 + 1e-3, 4.0)
rng = np.random.default_rng(82)
y_true = model(x, true_peaks, (30.0, 24.0), alpha, beta, sig)
y = rng.poisson(y_true).astype(float)
s = np.sqrt(np.maximum(y, 1.0))
d1 = new_dir("fit")
with open(os.path.join(d1, "nickel tof.xy"), "w") as f:
    for row in zip(x, y, s):
        f.write("%10.2f %10.2f %10.4f\n" % row)
pik = """Two nickel peaks
!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr Constr Percent
  12500.0  16000.0   2   2  30  10   0   0   0  50   0   0
  7480.0  <=  d to T.O.F. coefficient
!  Global Profile Parameters:
    0.2000    0   Global-Alpha
    0.0300    0   Global-Beta
    0.0000    0
   40.0000    1
    2.0000    0
    0.0000    0
!       TOF        Background   Flag
  12500.0   28.0   1
  16000.0   27.0   1
!    TOF-Bragg     Intensity   Shift-sigma   Shift-alpha    Shift-beta     Shift-Eta   Flags
  15215.0  25000.0  0 0 0 0   1 1 0 0 0 0
  13190.0  14000.0  0 0 0 0   1 1 0 0 0 0
"""
with open(os.path.join(d1, "nickel tof.pik"), "w") as f:
    f.write(pik)
run(d1, ["nickel tof.xy"],
    "menu 615\nselector %s\nbox 1 Convergence Reached\nsnapshot 0 prf.png\n" % os.path.join(d1, "nickel tof.pik"))


def refined(path):
    rows = [l for l in open(path).read().splitlines()]
    ref.check(rows[0].startswith("TITLE: "), f"{path}: title line {rows[0]!r}")
    head = rows[2].split()
    glb = [float(rows[5 + k].split()[0]) for k in range(6)]
    bac = [float(rows[13 + j].split()[1]) for j in range(2)]
    peaks = [[float(v) for v in r.split()[:2]] for r in rows[17:]]
    return head, glb, bac, peaks


head, glb, bac, peaks = refined(os.path.join(d1, "nickel tof_PF.new"))
ref.check(head[2:4] == ["2", "2"], f"_PF.new header {head}")


def residual(q):
    yc = model(x, [(q[2], q[3]), (q[4], q[5])], (q[0], q[1]), alpha, beta, (0.0, q[6], 2.0))
    return (y - yc) / s


start = [28.0, 27.0, 15215.0, 25000.0, 13190.0, 14000.0, 40.0]
lsq = so.least_squares(residual, start, x_scale=[1, 1, 1, 1000, 1, 1000, 1], xtol=1e-12, ftol=1e-12, gtol=1e-12)
ref.check(lsq.success, "scipy least_squares did not converge")
q = lsq.x
ours = [bac[0], bac[1], peaks[0][0], peaks[0][1], peaks[1][0], peaks[1][1], glb[3]]
chi_ours = float(np.sum(residual(ours) ** 2))
chi_ref = float(np.sum(lsq.fun ** 2))
for k, (a, b, tol) in enumerate(zip(ours, q, [0.05, 0.05, 0.02, 2e-3, 0.02, 2e-3, 5e-3])):
    err = abs(a - b) if k in (2, 4) else abs(a - b) / max(abs(b), 1e-9)
    ref.check(err <= (tol if k in (2, 4) else tol), f"parameter {k}: cardomex {a} scipy {b}")
ref.check(chi_ours <= chi_ref * 1.001 + 1e-6, f"chi2 of cardomex's values {chi_ours} above scipy's {chi_ref}")

prf = open(os.path.join(d1, "nickel tof_TOF.prf")).read().splitlines()
ref.check(prf[0] == "TITLE: nickel tof.pik", f"profile title {prf[0]!r}")
ref.check(int(prf[1].split()[1]) == len(x), f"profile points {prf[1]}")
ref.check(prf[3].split("\t")[:3] == [" T.O.F.", "Yobs", "Ycal"], f"profile columns {prf[3]!r}")
cols = np.array([[float(v) for v in r.split("\t")[:5]] for r in prf[4:4 + len(x)]])
ref.check(np.allclose(cols[:, 0], x, atol=1e-3) and np.allclose(cols[:, 1], y, atol=0.01), "profile x, yobs")
yc_ref = model(x, [(peaks[0][0], peaks[0][1]), (peaks[1][0], peaks[1][1])], bac, alpha, beta, (0, glb[3], 2))
ref.check(np.max(np.abs(cols[:, 2] - yc_ref)) < 0.02 * y.max(), "profile ycalc against the function")
out = open(os.path.join(d1, "nickel tof_PF.OUT")).read()
ref.check("Bragg_Pos_1" in out and "Convergence" in out, "listing names the positions and the convergence")
refs = open(os.path.join(d1, "nickel tof_PF.REF")).read()
ref.check(refs.count("TOF-Bragg") == 1, "one reference block")
ref.check(os.path.getsize(os.path.join(d1, "prf.png")) > 0, "picture of the loaded profile")

# The listing's head gives the range as the control file has it (widened
# to the background points), not the first and last points fitted.
dhead = new_dir("head")
shutil.copy(os.path.join(d1, "nickel tof.xy"), dhead)
with open(os.path.join(dhead, "head.pik"), "w") as f:
    f.write(pik.replace("  12500.0  16000.0   2   2  30", "  12498.0  16003.0   2   2  30"))
run(dhead, ["nickel tof.xy"], "menu 615\nselector %s\nbox 1 Convergence Reached\n" % os.path.join(dhead, "head.pik"))
out = open(os.path.join(dhead, "nickel tof_PF.OUT")).read()
ref.check(" => TOF(init)       :      12498.000\n" in out and " => TOF(fin )       :      16003.000\n" in out,
          "listing head range: " + " | ".join(l for l in out.splitlines() if "TOF(" in l))

# Again from the rewritten file (Jobt 1: the data file is asked for),
# read through its copy "again.pik": the user's .pik stays, the table grows.
shutil.copy(os.path.join(d1, "nickel tof_PF.new"), os.path.join(d1, "again.new"))
again_new = open(os.path.join(d1, "again.new")).read()
run(d1, [], "menu 615\nselector %s\nselector %s\nbox 1 Convergence Reached\n"
    % (os.path.join(d1, "again.new"), os.path.join(d1, "nickel tof.xy")))
ref.check(open(os.path.join(d1, "nickel tof.pik")).read() == pik, "the .pik was changed")
ref.check(os.path.exists(os.path.join(d1, "again.pik")) and open(os.path.join(d1, "again.pik")).read() == again_new,
          "the .new is copied to its .pik")
refs = open(os.path.join(d1, "nickel tof_PF.REF")).read()
ref.check(refs.count("TOF-Bragg") == 2, "the reference table did not grow")
# the data file asked for names the fit
prf2 = open(os.path.join(d1, "nickel tof_TOF.prf")).read().splitlines()
ref.check(prf2[0] == "TITLE: nickel tof.xy", f"profile title after Jobt 1 {prf2[0]!r}")
ref.check(open(os.path.join(d1, "nickel tof_PF.new")).readline() == "TITLE: nickel tof.xy\n", "_PF.new title after Jobt 1")
_, glb2, bac2, peaks2 = refined(os.path.join(d1, "nickel tof_PF.new"))
ref.check(abs(peaks2[0][0] - peaks[0][0]) < 0.05 and abs(peaks2[0][1] / peaks[0][1] - 1) < 1e-3,
          "a second fit from the refined values moved")

# With box constraints of 0.1 % (Constr 1, Percent 0.1) no step moves a
# parameter by more than 0.1 %: 30 evaluations leave the intensities within
# 1.001^30 of their starts (the free fit takes them 20 % up), the run not
# converged ("Continue ?" answered No, which ends it without another box).
dbox = new_dir("box")
shutil.copy(os.path.join(d1, "nickel tof.xy"), dbox)
with open(os.path.join(dbox, "box.pik"), "w") as f:
    f.write(pik.replace("  12500.0  16000.0   2   2  30  10   0   0   0  50   0   0",
                        "  12500.0  16000.0   2   2  30  10   0   0   0  50   1   0.1"))
run(dbox, ["nickel tof.xy"], "menu 615\nselector %s\nbox 2 Continue\n"
    % os.path.join(dbox, "box.pik"))
_, _, _, boxed = refined(os.path.join(dbox, "nickel tof_PF.new"))
for (pos0, i0), (pos, inten) in zip([(15215.0, 25000.0), (13190.0, 14000.0)], boxed):
    ref.check(i0 < inten <= i0 * 1.001 ** 30 and abs(pos - pos0) <= pos0 * (1.001 ** 30 - 1),
              f"box-constrained peak {pos0}: {pos} {inten}")

# Weight 1: every point weighted by 1 / its calculated value; scipy's fit
# reweighted until its weights hold still gives the same values.
dw = new_dir("weight")
shutil.copy(os.path.join(d1, "nickel tof.xy"), dw)
with open(os.path.join(dw, "w.pik"), "w") as f:
    f.write(pik.replace("  12500.0  16000.0   2   2  30  10   0   0   0  50   0   0",
                        "  12500.0  16000.0   2   2  99  10   0   0   1  50   0   0"))
run(dw, ["nickel tof.xy"], "menu 615\nselector %s\nbox 1 Convergence Reached\n" % os.path.join(dw, "w.pik"))
_, glbw, bacw, peaksw = refined(os.path.join(dw, "nickel tof_PF.new"))
qw = np.array(q)
for _ in range(30):
    yc = model(x, [(qw[2], qw[3]), (qw[4], qw[5])], (qw[0], qw[1]), alpha, beta, (0.0, qw[6], 2.0))
    sw = np.sqrt(np.where(yc > 0, yc, s * s))
    fw = so.least_squares(lambda p: (y - model(x, [(p[2], p[3]), (p[4], p[5])], (p[0], p[1]), alpha, beta,
                                                (0.0, p[6], 2.0))) / sw, qw,
                          x_scale=[1, 1, 1, 1000, 1, 1000, 1], xtol=1e-12, ftol=1e-12, gtol=1e-12)
    moved = np.max(np.abs(fw.x - qw) / np.maximum(np.abs(qw), 1e-9))
    qw = fw.x
    if moved < 1e-9:
        break
oursw = [bacw[0], bacw[1], peaksw[0][0], peaksw[0][1], peaksw[1][0], peaksw[1][1], glbw[3]]
for k, (a, b) in enumerate(zip(oursw, qw)):
    err = abs(a - b) if k in (2, 4) else abs(a - b) / max(abs(b), 1e-9)
    ref.check(err <= (0.02 if k in (2, 4) else 2e-3), f"weight 1, parameter {k}: cardomex {a} scipy {b}")
ref.check(abs(oursw[3] - ours[3]) > 1e-3 * ours[3] or abs(oursw[6] - ours[6]) > 1e-3 * ours[6],
          "weight 1 gave the values of the fit weighted by the data's sigmas")

# ---- 1b. The same peaks picked with the mouse: two background points, two
# peaks, the right button; the resolution file asked for; OK in the
# parameter dialog (its OK is item 14 n + 40); the fit's curves as patterns.
# A second fitting command opens the dialog again (Cancel, item 69, ends).
di = new_dir("mouse")
shutil.copy(os.path.join(d1, "nickel tof.xy"), di)
with open(os.path.join(di, "nickel.irf"), "w") as f:
    f.write("Nickel bank 1\nJOBT TOF\nD2TOF 7480.0\nTWOTH 145.0\nSIGMA 0.0 44.0 2.0\nGAMMA 0.0 0.0 0.0\n"
            "ALFBE 0.2 0.03 0.0 0.0\nEND\n")
run(di, ["nickel tof.xy"],
    "menu 612\nclick 0 3 0.5 0.5\n"  # a right click before any peak cancels
    "menu 612\nclick 0 1 0.255 0.80\nclick 0 1 0.8325 0.80\nclick 0 1 0.3568 0.5\nclick 0 1 0.7139 0.3\n"
    "click 0 1 0.5 0.99\n"  # outside the frame: ignored
    "click 0 3 0.5 0.5\nselector %s\nbutton 68 0\nbox 1 Convergence Reached\nsnapshot 0 mouse_fit.png\n"
    % os.path.join(di, "nickel.irf"))
_, glb_m, bac_m, peaks_m = refined(os.path.join(di, "nickel tof_PF.new"))
for (pm, im), (pc, ic) in zip(sorted(peaks_m), sorted(peaks)):
    ref.check(abs(pm - pc) < 0.5 and abs(im / ic - 1) < 0.01, f"mouse fit {pm} {im} against the file fit {pc} {ic}")
ref.check(glb_m[:3] == [0.2, 0.03, 0.0], f"alpha, beta from the resolution file: {glb_m}")
for name in ("cdmx_fit.dom", "cdmx_fit.cal", "obs_calc.xy", "peaks.xy"):
    ref.check(os.path.exists(os.path.join(di, name)), f"no {name}")
marks = [l for l in open(os.path.join(di, "peaks.xy")).read().splitlines() if not l.startswith("!")]
ref.check(len(marks) == 2, f"peak marks {marks}")
# The dialog again after the fit: a d to TOF coefficient of 0 refused (the
# dialog comes back, the range cut to 14000 kept in it: the second peak dropped)
# and 150 cycles (held to 99); Cancel at the next command ends the fit.
shutil.copy(os.path.join(di, "nickel tof_PF.new"), os.path.join(di, "first.new"))
run(di, ["nickel tof.xy"],
    "menu 612\nclick 0 1 0.255 0.80\nclick 0 1 0.8325 0.80\nclick 0 1 0.3568 0.5\nclick 0 1 0.7139 0.3\n"
    "click 0 3 0.5 0.5\nselector %s\nbutton 68 0\nbox 1 Convergence Reached\n"
    "menu 612\nfield 4 0 14000\nfield 6 0 0\nbutton 68 0\nbox 1 d to TOF coefficient must absolutely be entered\n"
    "field 67 0 150\nbutton 68 0\nbox 1 Convergence Reached\n"
    "menu 612\nbutton 55 0\n" % os.path.join(di, "nickel.irf"))
head_c, _, _, _ = refined(os.path.join(di, "nickel tof_PF.new"))
ref.check(head_c[3] == "1" and head_c[4] == "99" and float(head_c[1]) <= 14000, f"cut range, cycles: {head_c}")

# ---- 1d. A control file that asks for no data file, after a reset left no
# pattern in hand: the data file of the previous fit is read again.
dn = new_dir("again_without_data")
shutil.copy(os.path.join(d1, "nickel tof.xy"), dn)
shutil.copy(os.path.join(d1, "nickel tof.pik"), dn)
pik_n = os.path.join(dn, "nickel tof.pik")
run(dn, ["nickel tof.xy"], "menu 615\nselector %s\nbox 1 Convergence Reached\nmenu 127\n"
    "menu 615\nselector %s\nbox 1 Convergence Reached\n" % (pik_n, pik_n))
ref.check(open(os.path.join(dn, "nickel tof_PF.REF")).read().count("TOF-Bragg") == 2,
          "the second fit, without a pattern in hand, was not made")

# ---- 1c. One peak with its three width terms refined: the singular matrix
# reported with the parameter that has no information.
ds = new_dir("singular")
shutil.copy(os.path.join(d1, "nickel tof.xy"), ds)
with open(os.path.join(ds, "one.pik"), "w") as f:
    f.write("One peak, three width terms\n 12500.0 14000.0 2 1 30 10 0 0 0 50 0 0\n 7480.0\n 0.2 0\n 0.03 0\n"
            " 0.0 1\n 40.0 1\n 2.0 1\n 0.0 0\n 12500.0 28.0 1\n 14000.0 27.0 1\n 13190.0 14000.0 0 0 0 0 1 1 0 0 0 0\n")
run(ds, ["nickel tof.xy"], "menu 615\nselector %s\nbox 1 Convergence Reached\nbox 1 (Global-Sig-1)\n"
    % os.path.join(ds, "one.pik"))

# ---- 1c. The nickel example's bank 1, three peaks, Sig-0 refined from 25
# and from 400: the start whose steps would take the variance through zero
# ends at the same minimum with the variance positive.
root = os.environ["TELK_SOURCE_DIR"]
rows = [l.split() for l in open(os.path.join(root, "examples", "nickel_tof", "nickel_2banks.dat")).read().splitlines()[3:]]
rows = [r for r in rows if len(r) == 3][:3501]
ends = {}
for s0 in (25, 400):
    dn = new_dir(f"nickel_{s0}")
    with open(os.path.join(dn, "bank1.xy"), "w") as f:
        f.write("".join(f"{r[0]} {r[1]} {r[2]}\n" for r in rows))
    with open(os.path.join(dn, "bank1.pik"), "w") as f:
        f.write("Nickel bank 1\n"
                "!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr Constr Percent\n"
                "  4302.0  4758.0   2   3  50  10   0   0   0  50   0   0\n  7480.0  <=  d to T.O.F. coefficient\n"
                "!  Global Profile Parameters:\n    0.3000    1\n    0.0500    1\n    0.0000    0\n    0.0000    0\n"
                f"{s0:10.4f}    1\n    0.0000    0\n"
                "!       TOF        Background   Flag\n  4302.0   20.0   1\n  4758.0   20.0   1\n"
                "!    TOF-Bragg     Intensity   Shift-sigma   Shift-alpha    Shift-beta     Shift-Eta   Flags\n"
                "  4392.0  15000.0  0 0 0 0   1 1 0 0 0 0\n  4456.0  25000.0  0 0 0 0   1 1 0 0 0 0\n"
                "  4660.0   8000.0  0 0 0 0   1 1 0 0 0 0\n")
    run(dn, ["bank1.xy"], "menu 615\nselector %s\nbox 1 Convergence Reached\n" % os.path.join(dn, "bank1.pik"))
    if ref.check(os.path.exists(os.path.join(dn, "bank1_PF.new")), f"nickel from Sig-0 {s0}: no bank1_PF.new"):
        ends[s0] = refined(os.path.join(dn, "bank1_PF.new"))[1][4]
print(f"nickel bank 1: Sig-0 from 25 and from 400 ends at {ends}")
if ref.check(len(ends) == 2, "the nickel fits did not both end"):
    ref.check(ends[25] > 10 and abs(ends[400] - ends[25]) < 0.01 * ends[25],
              f"from Sig-0 400 the variance ends at Sig-0 {ends[400]}, from 25 at {ends[25]}")

# ---- 2. A bad peak line: refused, naming the line
d2 = new_dir("bad")
shutil.copy(os.path.join(d1, "nickel tof.xy"), d2)
with open(os.path.join(d2, "bad.pik"), "w") as f:
    f.write(pik.replace("  13190.0  14000.0  0 0 0 0   1 1 0 0 0 0", "  13190.0  lots"))
r = run(d2, ["nickel tof.xy"], "menu 615\nselector %s\nbox 1 line 17\n" % os.path.join(d2, "bad.pik"))
ref.check(not os.path.exists(os.path.join(d2, "nickel tof_PF.new")), "a refused control file was fitted")
# A good block (Cont 1) before the bad one: it is fitted and keeps its
# files; the bad block is named after it.
d2b = new_dir("good_then_bad")
shutil.copy(os.path.join(d1, "nickel tof.xy"), d2b)
two = pik.replace("   2   2  30  10   0   0   0", "   2   2  30  10   0   1   0") + pik.replace(
    "  13190.0  14000.0  0 0 0 0   1 1 0 0 0 0", "  13190.0  lots")
with open(os.path.join(d2b, "two.pik"), "w") as f:
    f.write(two)
run(d2b, ["nickel tof.xy"], "menu 615\nselector %s\nbox 1 Convergence Reached\nbox 1 line 34\n" % os.path.join(d2b, "two.pik"))
ref.check(os.path.exists(os.path.join(d2b, "nickel tof_PF.new")), "the block before a bad one was not fitted")
ref.check(open(os.path.join(d2b, "nickel tof_PF.REF")).read().count("TOF-Bragg") == 1, "one fit in the table")
# A first block whose range holds no data fails; the next block is fitted all the same.
d2c = new_dir("failed_then_good")
shutil.copy(os.path.join(d1, "nickel tof.xy"), d2c)
first = pik.replace("  12500.0  16000.0   2   2  30  10   0   0   0", "  20000.0  21000.0   2   2  30  10   0   1   0")
first = first.replace("  12500.0   28.0   1\n  16000.0   27.0   1", "  20000.0   28.0   1\n  21000.0   27.0   1")
with open(os.path.join(d2c, "two.pik"), "w") as f:
    f.write(first + pik)
run(d2c, ["nickel tof.xy"], "menu 615\nselector %s\nbox 1 No data point in the fitted range\nbox 1 Convergence Reached\n"
    % os.path.join(d2c, "two.pik"))
ref.check(os.path.exists(os.path.join(d2c, "nickel tof_PF.new")), "the block after a failed one was not fitted")

# ---- 3. A resolution file of kind 1 from the menu, its curves
d3 = new_dir("irf")
with open(os.path.join(d3, "inst.xy"), "w") as f:
    for t in np.arange(10.0, 120.0, 0.5):
        f.write("%8.3f %8.2f\n" % (t, 100 + 10 * np.sin(t)))
U, V, W, X, Y, Z = 0.004, -0.002, 0.003, 0.02, 0.01, 0.0
with open(os.path.join(d3, "inst.irf"), "w") as f:
    f.write("Instrument of the test\n! comment\nJOBT XRAY\nWAVE 1.5406 1.5444\n%f %f %f %f %f %f\n" % (U, V, W, X, Y, Z))
# kind 1 is the second radio button; OK is item 8; the curve dialog's OK 20.
run(d3, ["inst.xy"], "menu 625\nselector %s\nfield 2 0 1\nbutton 8 0\nbutton 20 0\nbox 1 files have been created\n"
    "snapshot 0 irf.png\n" % os.path.join(d3, "inst.irf"))


def curve(path):
    rows = [l for l in open(path).read().splitlines() if not l.startswith("!")]
    return np.array([[float(v) for v in r.split()] for r in rows])


tt = np.arange(10.0, 151.0)
t = np.tan(np.radians(tt / 2))
c = np.cos(np.radians(tt / 2))
hg = np.sqrt(U * t * t + V * t + W)
hl = X * t + Y / c + Z
h = (hg**5 + 2.69269 * hg**4 * hl + 2.42843 * hg**3 * hl**2 + 4.47163 * hg**2 * hl**3 + 0.07842 * hg * hl**4
     + hl**5) ** 0.2
for name, want in (("IRF_HG.xy", hg), ("IRF_HL.xy", hl), ("IRF_Hpv.xy", h)):
    got = curve(os.path.join(d3, name))
    ref.check(got.shape == (len(tt), 2) and np.allclose(got[:, 0], tt), f"{name}: angles {got[:3]}")
    ref.check(np.max(np.abs(got[:, 1] - want)) < 1.5e-4, f"{name}: widths off by {np.max(np.abs(got[:, 1] - want))}")

# A table of kind 4: the curves are the cubic splines of its widths whose
# end slopes are those of the end chords.
sci = ref.require("scipy.interpolate")
dt = new_dir("irf_table")
shutil.copy(os.path.join(d3, "inst.xy"), dt)
pts = np.array([[10.0, 0.05, 0.01], [40.0, 0.055, 0.015], [80.0, 0.07, 0.022], [120.0, 0.11, 0.035], [150.0, 0.16, 0.05]])
with open(os.path.join(dt, "table.irf"), "w") as f:
    f.write("A table\n! 2theta HG HL\n%d\n" % len(pts) + "".join("%.1f %.4f %.4f\n" % tuple(r) for r in pts))
run(dt, ["inst.xy"], "menu 625\nselector %s\nfield 5 0 1\nbutton 8 0\nbutton 6 0\nbox 1 files have been created\n"
    % os.path.join(dt, "table.irf"))
tt = np.arange(10.0, 151.0)
for name, col in (("IRF_HG.xy", 1), ("IRF_HL.xy", 2)):
    xs, ys = pts[:, 0], pts[:, col]
    ends = ((1, (ys[1] - ys[0]) / (xs[1] - xs[0])), (1, (ys[-1] - ys[-2]) / (xs[-1] - xs[-2])))
    want = sci.CubicSpline(xs, ys, bc_type=ends)(tt)
    got = curve(os.path.join(dt, name))
    ref.check(got.shape == (len(tt), 2) and np.max(np.abs(got[:, 1] - want)) < 1.5e-4, f"{name} of the table")

# ---- 4. The Caglioti curve of the user's U, V, W, Z
d4 = new_dir("caglioti")
shutil.copy(os.path.join(d3, "inst.xy"), d4)
run(d4, ["inst.xy"], "menu 623\nfield 4 0 0.01\nfield 6 0 -0.005\nfield 8 0 0.004\nfield 10 0 0.001\n"
    "field 12 0 10.7\nfield 14 0 150.2\nbutton 15 0\nbox 1 caglioti.xy\n")
rows = open(os.path.join(d4, "caglioti.xy")).read().splitlines()
ref.check(rows[2] == "!   10.7   1.0 150.2", f"caglioti range line {rows[2]!r}")
got = curve(os.path.join(d4, "caglioti.xy"))
tt = np.arange(10.0, 151.0)
t = np.tan(np.radians(tt / 2))
c = np.cos(np.radians(tt / 2))
want = np.sqrt(0.01 * t * t - 0.005 * t + 0.004 + 0.001 / c)
ref.check(np.allclose(got[:, 0], tt) and np.max(np.abs(got[:, 1] - want)) < 1.5e-4, "caglioti widths")
# the width curve is plotted under a width legend (the plot file written at the end)
# plot files are in the Latin-1 code page
last = open(os.path.join(d4, "last.pgf"), encoding="latin-1").read()
ylegend = [l for l in last.splitlines() if "Y LEGEND TEXT" in l]
ref.check(ylegend and ylegend[0].rstrip().endswith("FWHM (\u00b0)"), f"caglioti y legend {ylegend}")

ref.finish()
