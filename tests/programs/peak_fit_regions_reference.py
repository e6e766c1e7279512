"""Multi-peak fits of overlapping peaks on real patterns, run from a control
file in both plotting programs (cardomex-2006 by its script, cardomex by its
script and menu), checked against scipy.optimize.least_squares started from
the programs' own end point: a fit that ends must sit at the minimum, so
scipy finds no lower chi2 from there.  A fit that ends with a peak outside
the fitted range or a mixing outside 0-1 says that it is not usable, with
the peak and the parameter, and is not called converged.  The same model: a
pseudo-Voigt of area A/(1+R) at the position and its K-alpha2 line of area
R A/(1+R) at the position of the wavelength ratio, same FWHM and mixing
(the K-alpha1 mixing floored at 1e-6), on a straight line between the range
ends.  Arguments: cardomex-2006, then cardomex."""
import os
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
optimize = ref.require("scipy.optimize")

newer = ref.driver()
older = ref.args()[0]
root = os.environ["TELK_SOURCE_DIR"]
work = tempfile.mkdtemp(prefix="fitmin-")
env = dict(os.environ, ZANDROVI=os.path.join(root, "suite"), HOME=work, QT_QPA_PLATFORM="offscreen")
for k in ("CARDOMEX", "CARDOMEX_SCRIPT"):
    env.pop(k, None)
L1, L2, R = 1.540560, 1.544390, 0.5


def pik_text(title, lo, hi, b1, b2, peaks, older, ncyc=500):
    """Control file: globals fixed (U = V = W = Z = Eta0 = X = 0), the
    two background values and position, area, FWHM and mixing of each peak
    refined, at most ncyc evaluations.  The older program's header has the
    "Inte" field and its Jobt 1 for a fit of the doublet."""
    head = "     0    10     1     0     0    70     0     0" if older else "     0     0     0     0    70     0     0"
    t = [title, "! Ang_init   Ang_fin  Nbac Npeak  Ncyc   Inte  Inst  Jobt  Cont Weight Corr Constr   Percent",
         f"{lo:10.4f}{hi:10.4f}     2{len(peaks):6d}{ncyc:6d}" + head,
         f"{L1:12.6f}{L2:12.6f}  <=  Lambda1 & Lambda2", "!  Global Profile Parameters:",
         f"{R:14.6f}     0"] + ["      0.000000     0"] * 8
    t += ["!  Background Parameters:", "!     2Theta        Background   Flag",
          f"{lo:14.4f}{b1:14.4f}     1", f"{hi:14.4f}{b2:14.4f}     1",
          "!  Reflection Parameters:", "!       2Theta     Intensity    Shift-FWHM     Shift-Eta    Flags"]
    t += [f"{p[0]:14.6f}{p[1]:14.3f}{p[2]:14.6f}{p[3]:14.6f}  " + "  ".join(p[4] if len(p) > 4 else "1111")
          for p in peaks]
    return "\n".join(t) + "\n"


def values(path, npeak):
    """Background positions and values and (position, area, FWHM, mixing)
    of each peak of a rewritten control file: its last data lines."""
    rows = [l.split() for l in open(path) if l.strip() and not l.lstrip().startswith("!")]
    b = rows[-npeak - 2:-npeak]
    return (float(b[0][0]), float(b[1][0])), [float(b[0][1]), float(b[1][1])], \
        [[float(v) for v in r[:4]] for r in rows[-npeak:]]


def pv(x, c, fwhm, eta):
    g = 0.93943727 / fwhm * np.exp(-(1.6651093 * (x - c) / fwhm) ** 2)
    return eta * 0.63661975 * fwhm / (4 * (x - c) ** 2 + fwhm * fwhm) + (1 - eta) * g


def against_scipy(tag, x, y, lo, hi, bac, peaks, flags, slack):
    s = np.sqrt(np.maximum(y, 1))
    n = len(peaks)

    def model(q):
        t = q[0] + (x - lo) / (hi - lo) * (q[1] - q[0])
        for k in range(n):
            c, a, f, e = q[2 + 4 * k:6 + 4 * k]
            c2 = 2 * np.degrees(np.arcsin(L2 / L1 * np.sin(np.radians(c / 2))))
            t = t + a / (1 + R) * (pv(x, c, f, max(e, 1e-6)) + R * pv(x, c2, f, e))
        return t

    q0 = np.array(bac + [v for p in peaks for v in p])
    fixed = [2 + 4 * k + j for k, p in enumerate(flags) for j in range(4) if p[j] == "0"]
    free = [i for i in range(len(q0)) if i not in fixed]

    def residuals(qf):
        q = q0.copy()
        q[free] = qf
        return (y - model(q)) / s

    dof = len(x) - len(free)
    ours = np.sum(residuals(q0[free]) ** 2) / dof
    sp = optimize.least_squares(residuals, q0[free], method="lm", xtol=1e-14, ftol=1e-14, gtol=1e-14)
    best = np.sum(sp.fun ** 2) / dof
    print(f"{tag}: chi2 {ours:.6f}, scipy from there {best:.6f} ({(ours / best - 1) * 100:+.4f} %); "
          f"positions {[round(p[0], 4) for p in peaks]}")
    # Single-precision model and tolerance: a few 1e-5 of chi2 at most.
    slack, below = slack if isinstance(slack, tuple) else (slack, None)
    if below is not None:
        ref.check(ours <= below, f"{tag}: stopped at chi2 {ours:.6f}, above the valley's {below}")
    ref.check(ours <= best * (1 + slack), f"{tag}: stopped at chi2 {ours:.6f}, scipy goes on to {best:.6f}")


def fit_newer(folder, data, pik, unusable, lo, hi, answers=""):
    # Not converged: No to the question of another run, then the message.
    ends = (f"box 2 Do you want continue\nbox 1 The fit is not usable: {unusable}" if unusable
            else "box 1 Convergence reached")
    script = os.path.join(folder, "newer.txt")
    # The set-up offers its own cycles: the file's count is typed into its field.
    ncyc = min(int(open(pik).read().splitlines()[2].split()[4]), 1000)
    open(script, "w").write(f"box 1 No preferences file\nmenu 40095\nmenu 40224\nselector {pik}\n{answers}"
                            f"field 1612 170 {ncyc}\nbutton 1 170\n"
                            f"{ends}\nmenu 40005\n")
    return subprocess.run([newer, data], cwd=folder, env=dict(env, CARDOMEX_SCRIPT=script), capture_output=True,
                          text=True, timeout=120)


def fit_older(folder, data, pik, unusable, lo, hi):
    ends = f"box 2 Continue\nbox 1 The fit is not usable: {unusable}" if unusable else "box 1 Convergence Reached"
    script = os.path.join(folder, "older.txt")
    open(script, "w").write(f"menu 614\nselector {pik}\nselector {data}\n{ends}\n"
                            "close 0\nbox 1 Do you really want to quit\n")
    cmd = os.path.join(folder, "older.cmd")
    open(cmd, "w").write(f"FILE {os.path.basename(data)} 1\nPLOT {lo:.3f} {hi:.3f}\n")
    return subprocess.run([older, cmd], cwd=folder,
                          env=dict(env, CARDOMEX_SCRIPT=script, CARDOMEX=folder), capture_output=True, text=True,
                          timeout=120)


# Regions of overlapping peaks (start values from the maxima of the data),
# what makes the end unusable (None: a usable fit), how far above scipy's
# chi2 from the end the fit may stop and the number of evaluations.  Two peaks started on the
# brucite 38-degree reflection lie in a valley without a finite minimum:
# they close up with opposite areas growing without bound as chi2 falls
# towards its limit, and scipy in double precision goes on from any end.
# The fit must follow the valley to where single-precision positions
# resolve it (about 1e-3 of chi2 from scipy's end), and down to 3.0
# (scipy's limit, from far down the valley, is 2.9752; where on the flat
# floor a fit stops depends on the last digits of its weights), not stop on
# its step-size test 2 % above it.
regions = [
    ("brucite.xy", "examples/brucite/brucite.xy", 17.401, 19.799, [(18.56, 20000.0, 0.15, 0.5)], None, 3e-5, 500),
    ("brucite.xy", "examples/brucite/brucite.xy", 18.411, 21.889,
     [(18.58, 17556.7, 0.15, 0.5), (19.54, 19.3, 0.15, 0.5)], "peak #2 (Shf_EtaPV_2)", 3e-5, 500),
    ("brucite.xy", "examples/brucite/brucite.xy", 59.199, 62.681, [(60.88, 1.908, 0.15, 0.5), (62.02, 305.5, 0.15, 0.5)],
     "peak #1 (Shf_EtaPV_1)", 3e-5, 500),
    ("brucite.xy", "examples/brucite/brucite.xy", 89.799, 93.281, [(89.90, 59.62, 0.15, 0.5), (91.80, 5.01, 0.15, 0.5)],
     "peak #1 (Bragg_Pos_1)", 3e-5, 500),
    ("brucite.xy", "examples/brucite/brucite.xy", 37.0, 41.0, [(38.0, 2500.0, 0.15, 0.5), (38.4, 1000.0, 0.15, 0.5)],
     None, (2e-3, 3.0), 1000),
    ("brucite.xy", "examples/brucite/brucite.xy", 37.0, 41.0, [(38.0, 2500.0, 0.15, 0.5), (38.2, 100.0, 0.15, 0.5)],
     None, (2e-3, 3.0), 1000),
]
for name, rel, lo, hi, peaks, unusable, slack, ncyc in regions:
    d = ref.load_xy(os.path.join(root, rel))
    m = (d[:, 0] > lo) & (d[:, 0] < hi)
    x, y = d[m, 0], d[m, 1]
    for prog, run in (("cardomex-2006", fit_newer), ("cardomex", fit_older)):
        tag = f"{prog} {name} {lo:g}-{hi:g}"
        folder = tempfile.mkdtemp(prefix=prog + "-", dir=work)
        data = os.path.join(folder, "region.xy")
        np.savetxt(data, np.c_[x, y, np.sqrt(np.maximum(y, 1))], fmt="%.4f")
        pik = os.path.join(folder, "start.pik")
        open(pik, "w").write(pik_text(f"{name} {lo:g}-{hi:g}", lo, hi, y[0], y[-1], peaks, run is fit_older, ncyc))
        r = run(folder, data, pik, unusable, lo, hi)
        out = [f for f in os.listdir(folder) if f.endswith(".new") or (f.startswith("region-") and f.endswith(".pik"))]
        # A scripted run of the newer program whose fit is not usable keeps
        # its files and ends with status 1 (the older one runs from its menu).
        want = 1 if unusable and prog == "cardomex-2006" else 0
        if not ref.check(r.returncode == want and len(out) == 1,
                         f"{tag}: status {r.returncode}, files {sorted(os.listdir(folder))}: {r.stdout[-300:]} "
                         f"{r.stderr[-500:]}"):
            continue
        (b1, b2), bac, fitted = values(os.path.join(folder, out[0]), len(peaks))
        # The newer program fits with the tolerance 1e-5 of its engine, so it
        # may stop earlier: within 1e-3 of chi2 (2 % for a fit it calls not
        # usable), and down the valley still below the 2 % step-size stop.
        use = slack
        if prog == "cardomex-2006":
            rel_slack, below = slack if isinstance(slack, tuple) else (slack, None)
            use = (max(rel_slack, 2e-2 if unusable else 1e-3), 3.01 if below is not None else None)
        against_scipy(tag, x, y, b1, b2, bac, fitted, [p[4] if len(p) > 4 else "1111" for p in peaks], use)

# A file of more cycles than the set-up dialog's field takes: the field
# offers the session's cycles (no box) and takes its largest number.
d = ref.load_xy(os.path.join(root, "examples/brucite/brucite.xy"))
lo, hi = 17.401, 19.799
m = (d[:, 0] > lo) & (d[:, 0] < hi)
folder = tempfile.mkdtemp(prefix="cycles-", dir=work)
data = os.path.join(folder, "region.xy")
np.savetxt(data, np.c_[d[m, 0], d[m, 1]], fmt="%.4f")
pik = os.path.join(folder, "start.pik")
open(pik, "w").write(pik_text("cycles", lo, hi, d[m, 1][0], d[m, 1][-1], [(18.56, 20000.0, 0.15, 0.5)], False, 3000))
r = fit_newer(folder, data, pik, None, lo, hi)
ref.check(r.returncode == 0 and "Convergence reached" in r.stdout,
          f"3000 cycles: status {r.returncode}: {r.stdout[-300:]} {r.stderr[-300:]}")
ref.finish()
