"""cardomex-2006 run offscreen: peak fits of profiles whose x axis is not
2theta.  An energy-dispersive pattern (widths from FWHM^2 = V E + W), a
pattern converted to Q (peaks picked by the automatic detection, "Start/
Repeat Refinement"), one converted to d and one to s (from control files):
three pseudo-Voigt peaks made on that axis, fitted by the program; positions,
areas and widths against the values they were made with and against cfityk's
fit of the same points; the control file read back by the program's reader
(plot_driver --pik) and a fit restarted from it; no resolution file off
2theta; a temperature and a wavelength axis fitted the same way.  Arguments: the program and
plot_driver."""
import glob
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
Image = ref.require("PIL.Image")

prog = ref.driver()
plot_driver = ref.args()[0]
work = tempfile.mkdtemp(prefix="plotaxes-")
home = os.path.join(work, "home")
os.makedirs(home)
env = dict(os.environ, HOME=home, QT_QPA_PLATFORM="offscreen")
LAMBDA = 1.5406


def run(tag, args, script, status=0):
    s = os.path.join(work, tag + ".txt")
    with open(s, "w") as f:
        f.write("box 1 No preferences file\n" + script + "menu 40005\n")
    r = subprocess.run([prog] + args, cwd=work, env=dict(env, CARDOMEX_SCRIPT=s), capture_output=True, text=True,
                       timeout=300)
    ref.check(r.returncode == status, f"{tag}: status {r.returncode}: {r.stdout[-400:]} {r.stderr[-600:]}")
    return r


def pv(x, c, area, fwhm, eta):
    g = 0.93943727 / fwhm * np.exp(-(1.6651093 * (x - c) / fwhm) ** 2)
    return area * (eta * 0.63661975 * fwhm / (4 * (x - c) ** 2 + fwhm * fwhm) + (1 - eta) * g)


def write_xy(name, variable, x, y):
    with open(os.path.join(work, name), "w") as f:
        f.write(f"{name}\n! Scattering variable: {variable}\n")
        for a, b in zip(x, y):
            f.write(f"{a:.6f} {b:.4f}\n")


def pik_text(title, lo, hi, b1, b2, globals_, peaks):
    """A constant-wavelength control file: globals_ nine (value, code)."""
    t = [title, "! Ang_init   Ang_fin  Nbac Npeak  Ncyc   Inte  Inst  Jobt  Cont Weight Corr Constr   Percent",
         f"{lo:10.4f}{hi:10.4f}     2{len(peaks):6d}   100     0     0     0     0    70     0     0",
         f"{LAMBDA:12.6f}{LAMBDA:12.6f}  <=  Lambda1 & Lambda2", "!  Global Profile Parameters:"]
    t += [f"{v:14.6f}    {c:2d}      <= global" for v, c in globals_]
    t += ["!  Background Parameters:", "!     x        Background   Flag ", f"{lo:14.4f}{b1:14.4f}     1",
          f"{hi:14.4f}{b2:14.4f}     1", "!  Reflection Parameters:", "!       x     Intensity    Shift-FWHM     Shift-Eta    Flags "]
    t += [f"{c:14.6f}{a:14.3f}{w:14.6f}{e:14.6f}{f}" for c, a, w, e, f in peaks]
    return "\n".join(t) + "\n"


def pik_values(path):
    """Globals, peaks (position, intensity, Shift-FWHM, Shift-Eta) and chi2 of a .pik file."""
    lines = open(path).read().splitlines()
    nbac, npeak = int(lines[2].split()[2]), int(lines[2].split()[3])
    glob_ = [float(lines[5 + n].split()[0]) for n in range(9)]
    peaks = [tuple(map(float, lines[18 + nbac + k].split()[:4])) for k in range(npeak)]
    return glob_, peaks, float(lines[-1].split("=")[1])


def read_back(path):
    """The control-file reader's values: globals (U..X), background and peaks."""
    out = subprocess.run([plot_driver, "--pik", path], capture_output=True, text=True).stdout.splitlines()
    got = {"background": [], "peak": []}
    for line in out:
        w = line.split()
        if w and w[0] in got:
            got[w[0]].append([float(v) for v in w[1:]])
        elif w and w[0] == "globals":
            got["globals"] = [float(v) for v in w[1::2]]
        elif w and w[0] in ("asym", "lambda"):
            got[w[0]] = [float(v) for v in w[1:]]
    return got


def check_read_back(tag, path):
    g, peaks, _ = pik_values(path)
    got = read_back(path)
    ref.check(len(got["peak"]) == len(peaks) and
              np.allclose(np.array(got["peak"]), np.array(peaks), rtol=1e-6, atol=1e-6) and
              np.allclose(got.get("globals", []), g[3:], atol=1e-6) and
              np.allclose(got.get("asym", [1, 1])[:2], g[1:3], atol=1e-6),
              f"{tag}: the reader takes {got} from {os.path.basename(path)} ({g}, {peaks})")


def cfityk_fit(tag, x, y, lo, hi, b, peaks, width_law=None):
    """cfityk on the points strictly inside (lo, hi), sigma sqrt(y): a line
    between the range ends and pseudo-Voigt peaks of one shared mixing; the
    widths are each peak's own, or sqrt(V c + W) when width_law=(V, W)
    starts.  Returns [(center, area, fwhm)], eta, (V, W)."""
    cfityk = shutil.which("cfityk")
    if not cfityk:
        return None
    m = (x > lo) & (x < hi)
    data = os.path.join(work, tag + "_region.dat")
    np.savetxt(data, np.c_[x[m], y[m], np.sqrt(np.maximum(y[m], 1))], fmt="%.8f")
    s = ["set verbosity = -1", "set numeric_format = '%.10g'", f"@0 < '{data}':1:2:3:", "set fit_replot = 0", "set lm_stop_rel_change = 1e-14",
         "set max_wssr_evaluations = 50000", f"$u = ~{b[0]}", f"$v = ~{b[1]}",
         f"F += Linear(a0=($u*{hi}-$v*{lo})/({hi}-{lo}), a1=($v-$u)/({hi}-{lo}))", "$eta = ~0.5"]
    if width_law:
        s += [f"$V = ~{width_law[0]}", f"$W = ~{width_law[1]}"]
    for k, (c, a, w) in enumerate(peaks):
        s += [f"$c{k} = ~{c}", f"$a{k} = ~{a}"]
        s += [f"$h{k} = sqrt($V*$c{k} + $W)/2"] if width_law else [f"$h{k} = ~{w / 2}"]
        s += [f"F += PseudoVoigtA(area=$a{k}, center=$c{k}, hwhm=$h{k}, shape=$eta)"]
    s += ["fit"] + [f"print $c{k}, $a{k}, 2*$h{k}" for k in range(len(peaks))] + ["print $eta"]
    if width_law:
        s += ["print $V, $W"]
    script = os.path.join(work, tag + ".fit")
    open(script, "w").write("\n".join(s + ["quit"]) + "\n")
    out = subprocess.run([cfityk, "-n", "-q", "-I", script], cwd=work, capture_output=True, text=True,
                         timeout=120).stdout
    rows = []
    for line in out.splitlines():
        try:
            rows.append([float(v) for v in line.replace(",", " ").split()])
        except ValueError:
            continue
    rows = [r for r in rows if r]
    n = len(peaks)
    return [tuple(r) for r in rows[:n]], rows[n][0], tuple(rows[n + 1]) if width_law else None


# ---- Energy-dispersive: three peaks whose widths follow FWHM^2 = V E + W.
E = 10 + 0.02 * np.arange(3001)
V, W, ETA = 0.004, 0.01, 0.3
truth_e = [(20.0, 3000.0), (40.0, 5000.0), (60.0, 2000.0)]
ye = 50 + 0.5 * (E - 10) + sum(pv(E, c, a, np.sqrt(V * c + W), ETA) for c, a in truth_e)
write_xy("energy.xy", "Energy", E, ye)
lo, hi = 12.0, 68.0
b1, b2 = 50 + 0.5 * (lo - 10), 50 + 0.5 * (hi - 10)
glb = [(0, 0), (0, 0), (0, 0), (0, 0), (0.002, 1), (0.02, 1), (0, 0), (0.5, 1), (0, 0)]
open(os.path.join(work, "energy_start.pik"), "w").write(
    pik_text("Energy-dispersive, three lines", lo, hi, b1 + 5, b2 - 5, glb,
             [(20.05, 2000, 0, 0, "  1  1  0  0"), (39.9, 4000, 0, 0, "  1  1  0  0"), (60.1, 2500, 0, 0, "  1  1  0  0")]))
png = os.path.join(work, "energy_fit.png")
r = run("energy", ["energy.xy"], "menu 40095\nmenu 40224\nselector energy_start.pik\nbutton 1 170\n"
        f"box 1 Convergence reached\nsnapshot 0 {png}\n")
if ref.check(os.path.exists(png), "no picture of the energy fit"):
    # The observed points (red) and the calculated curve (black) drawn.
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)
    h, w, _ = a.shape
    area = a[int(h * 0.2):int(h * 0.85), int(w * 0.16):int(w * 0.84)]
    red = ((area[:, :, 0] > 200) & (area[:, :, 1] < 80) & (area[:, :, 2] < 80)).sum()
    black = (area.sum(axis=2) < 100).sum()
    ref.check(red > 30 and black > 100, f"the energy fit is not drawn (red {red}, black {black})")
epik = os.path.join(work, "energy-0120-0680.pik")
if ref.check(os.path.exists(epik), f"no control file of the energy fit: {sorted(os.listdir(work))} {r.stdout[-300:]}"):
    g, peaks, chi2 = pik_values(epik)
    print(f"energy fit: V {g[4]}, W {g[5]}, eta {g[7]}, peaks {peaks}, chi2 {chi2}")
    # Made without noise: the fit comes back to the values the peaks were
    # made with, to the written digits and the fit's tolerance.
    for (c, a), p in zip(truth_e, peaks):
        ref.check(abs(p[0] - c) < 2e-4 and abs(p[1] - a) < 1e-3 * a, f"energy peak {p} made at {c} with area {a}")
    ref.check(abs(g[4] - V) < 2e-5 and abs(g[5] - W) < 2e-4 and abs(g[7] - ETA) < 1e-3,
              f"energy widths V {g[4]}, W {g[5]}, eta {g[7]} against {V}, {W}, {ETA}")
    ref.check(g[0] == 0 and g[1] == 0 and g[2] == 0, f"a ratio or an asymmetry on an energy axis: {g[:3]}")
    report = open(os.path.join(work, "energy_pf.out")).read()
    ref.check("    FWHM = SQRT((U x + V) x + W) + Z\n" in report, "the report does not give the width law of the axis")
    check_read_back("energy", epik)
    fit = cfityk_fit("energy", E, ye, lo, hi, (b1 + 5, b2 - 5), [(c, 0.8 * a, 0.4) for c, a in truth_e], (0.002, 0.02))
    if fit:
        theirs, eta_f, (Vf, Wf) = fit
        print(f"cfityk: {theirs}, eta {eta_f}, V {Vf}, W {Wf}")
        for p, t in zip(peaks, theirs):
            ref.check(abs(p[0] - t[0]) < 2e-4 and abs(p[1] - t[1]) < 1e-3 * t[1], f"energy peak {p} against cfityk's {t}")
        ref.check(abs(g[4] - Vf) < 2e-5 and abs(g[5] - Wf) < 2e-4, f"V, W {g[4]}, {g[5]} against cfityk's {Vf}, {Wf}")
    # Restarted from its own control file, the fit stays where it was.
    r = run("energy_again", ["energy.xy"], "menu 40095\nmenu 40224\nselector energy-0120-0680.pik\nbutton 1 170\nbox 1\n")
    again = pik_values(epik)[1]
    ref.check(all(abs(a[0] - p[0]) < 1e-4 and abs(a[1] - p[1]) < 1e-4 * p[1] for a, p in zip(again, peaks)),
              f"a restart from the energy fit moved its peaks: {again} from {peaks}")

# The same pattern from the automatic detection and "Start/Repeat
# Refinement": each peak starts from the width measured at half height, its
# mixing fixed at 0 (so only the positions of the symmetric peaks are exact).
before = set(os.listdir(work))
run("energy_auto", ["energy.xy"], "menu 40095\nmenu 40194\nbutton 1 148\nmenu 40150\nbutton 1 170\n"
    "box 1 Convergence reached\n")
new = [f for f in set(os.listdir(work)) - before if f.startswith("energy-") and f.endswith(".pik")]
if ref.check(len(new) == 1, f"no control file of the automatic energy fit: {sorted(os.listdir(work))}"):
    peaks = pik_values(os.path.join(work, new[0]))[1]
    print(f"automatic energy fit: {peaks}")
    ref.check(len(peaks) == 3 and all(abs(p[0] - c) < 2e-3 and 0.25 < p[2] < 0.6 for (c, _), p in zip(truth_e, peaks)),
              f"automatic energy fit {peaks} against lines at {[c for c, _ in truth_e]}")

# ---- A 2theta pattern converted to Q, d and s: three peaks made on each of
# those axes (constant widths in that variable), each peak its own width.
tt = 10 + 0.02 * np.arange(3501)                       # 10-80 deg
q = 4 * np.pi * np.sin(np.radians(tt / 2)) / LAMBDA     # the program's conversions, in double
to_axis = {"q": q, "d": 2 * np.pi / q, "s": q / (2 * np.pi)}
# Gaussian peaks in Q, where the detection's peaks start with their mixing
# fixed at 0; pseudo-Voigt ones of mixing 0.4 in d and s.
cases = {  # axis: menu, peaks (position, area, FWHM), mixing, range
    "q": ("40089", [(1.6, 2.0, 0.02), (2.6, 3.0, 0.025), (3.8, 1.5, 0.03)], 0.0, (1.2, 4.4)),
    "d": ("40017", [(1.45, 1.0, 0.006), (2.1, 2.0, 0.01), (3.3, 1.5, 0.02)], 0.4, (1.3, 3.6)),
    "s": ("40081", [(0.25, 0.3, 0.003), (0.42, 0.5, 0.004), (0.6, 0.2, 0.005)], 0.4, (0.2, 0.7)),
}
to_grid = "field 1327 129 1.5406\nbutton 1328 129\nbutton 1 129\n"
for axis, (menu, made, mixing, (lo, hi)) in cases.items():
    x = to_axis[axis]
    y = 40 + sum(pv(x, c, a * 1000, w, mixing) for c, a, w in made)
    write_xy(f"{axis}.xy", "2theta", tt, y)
    # The fitted points in the program's order (increasing x).
    order = np.argsort(x)
    xs, ys = x[order], y[order]
    before = set(os.listdir(work))
    if axis == "q":
        # Peaks from the automatic detection, fitted over the view.
        r = run(axis, [f"{axis}.xy"], f"menu {menu}\n{to_grid}menu 40095\nmenu 40194\nbutton 1 148\nmenu 40150\n"
                "button 1 170\nbox 1 Convergence reached\n")
    else:
        glb = [(0.5, 0), (0.01, 0), (0.01, 0), (0, 0), (0, 0), (0, 0), (0, 0), (0.5, 1), (0, 0)]
        start = [(c * 1.002, a * 800, w * 1.3, 0, "  1  1  1  0") for c, a, w in made]
        open(os.path.join(work, f"{axis}_start.pik"), "w").write(pik_text(f"{axis} axis", lo, hi, 45, 35, glb, start))
        irf = "field 1622 170 1\n" if axis == "s" else ""
        said = "box 1 The resolution file is written for 2theta data only\n" if axis == "s" else ""
        r = run(axis, [f"{axis}.xy"], f"menu {menu}\n{to_grid}menu 40095\nmenu 40224\nselector {axis}_start.pik\n"
                f"{irf}button 1 170\nbox 1 Convergence reached\n{said}")
    new = [f for f in set(os.listdir(work)) - before if f.startswith(axis + "-") and f.endswith(".pik")]
    if not ref.check(len(new) == 1, f"{axis}: no control file of the fit: {sorted(os.listdir(work))} {r.stdout[-300:]}"):
        continue
    path = os.path.join(work, new[0])
    g, peaks, chi2 = pik_values(path)
    print(f"{axis} fit: {peaks}, chi2 {chi2}")
    ref.check(len(peaks) == 3, f"{axis}: {len(peaks)} peaks fitted")
    for (c, a, w), p in zip(made, peaks):
        # Made without noise, but fitted in single precision on abscissae
        # the program converted in single precision, with each line cut at
        # 40 FWHM (a Lorentzian part loses some 0.3 % of its area there):
        # positions to a thousandth of the width, areas and widths to 0.3 %.
        ref.check(abs(p[0] - c) < 1e-3 * w and abs(p[1] - 1000 * a) < 3e-3 * 1000 * a and
                  abs(p[2] - w) < 3e-3 * w,
                  f"{axis} peak {p} made at {c} with area {1000 * a}, FWHM {w}")
    ref.check(g[0] == 0 and g[1] == 0 and g[2] == 0, f"{axis}: a ratio or an asymmetry off 2theta: {g[:3]}")
    check_read_back(axis, path)
    if axis == "d":
        fit = cfityk_fit(axis, xs, ys, lo, hi, (45, 35), [(c, 800 * a, 1.3 * w) for c, a, w in made])
        if fit:
            theirs, eta_f, _ = fit
            print(f"cfityk on d: {theirs}, eta {eta_f}")
            for p, t in zip(peaks, theirs):
                ref.check(abs(p[0] - t[0]) < 1e-3 * t[2] and abs(p[1] - t[1]) < 2e-3 * t[1] and
                          abs(p[2] - t[2]) < 2e-3 * t[2], f"d peak {p} against cfityk's {t}")
    if axis == "s":
        ref.check(not os.path.exists(os.path.join(work, "s_pf.irf")), "a resolution file of an s axis was written")

# ---- Any other variable (a wavelength, a temperature) is fitted on its own
# axis in the same way, from either command: the energy lines come back.
for variable in ("Temperature", "Lambda"):
    name = variable.lower()
    write_xy(name + ".xy", variable, E, ye)
    open(os.path.join(work, name + ".pik"), "w").write(open(os.path.join(work, "energy_start.pik")).read())
    r = run("other_" + name, [name + ".xy"], f"menu 40095\nmenu 40224\nselector {name}.pik\nbutton 1 170\n"
            "box 1 Convergence reached\n")
    path = os.path.join(work, name + "-0120-0680.pik")
    if ref.check(os.path.exists(path), f"{variable}: no control file of the fit: {sorted(os.listdir(work))} {r.stdout[-300:]}"):
        peaks = pik_values(path)[1]
        for (c, a), p in zip(truth_e, peaks):
            ref.check(abs(p[0] - c) < 2e-4 and abs(p[1] - a) < 1e-3 * a, f"{variable} peak {p} made at {c} with area {a}")
        check_read_back(name, path)

ref.finish()
