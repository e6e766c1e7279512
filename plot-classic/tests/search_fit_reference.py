"""cardomex's profile fits of the peaks left by the automatic peak search,
whole runs under the kit's script, offscreen.

1. brucite.xy (constant wavelength): the peak search, then the fitting
   command; no diffractometer is chosen yet, so its dialog comes, "other
   diffractometer" leads to the U, V, W dialog.  The fit refines the
   intensities of the searched peaks on their fixed positions, widths from
   U, V, W, mixing and background: the areas of the rewritten control file
   against cfityk fitting the same fixed model; the result file is shown.
2. A made time-of-flight pattern: the search, the fit (the resolution file
   asked for); the intensities against the weighted least squares of the
   same function in numpy, and the profile file shown."""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
sp = ref.require("scipy.special")
from tof_model import b2b_gauss  # noqa: E402 (after the checks that scipy is there)

prog = ref.driver()
root = os.environ["TELK_SOURCE_DIR"]
cfityk = shutil.which("cfityk")
work = tempfile.mkdtemp(prefix="cardomex-search-fit-")
env = dict(os.environ, HOME=os.path.join(work, "home"), QT_QPA_PLATFORM="offscreen")
for k in ("CARDOMEX", "CARDOMEX_SCRIPT", "ZANDROVI"):
    env.pop(k, None)
os.makedirs(env["HOME"])


def run(d, args, script, at_quit=""):
    with open(os.path.join(d, "run.script"), "w") as f:
        f.write(script + "close 0\nbox 1 Do you really want to quit\n" + at_quit)
    e = dict(env, CARDOMEX_SCRIPT=os.path.join(d, "run.script"), CARDOMEX=d)
    r = subprocess.run([prog] + args, cwd=d, env=e, capture_output=True, text=True, timeout=200)
    ref.check(r.returncode == 0, f"{d}: status {r.returncode}: {r.stdout[-400:]} {r.stderr[-800:]}")
    return r


def new_dir(name):
    d = os.path.join(work, name)
    os.makedirs(d)
    return d


def rows_of(path):
    return [l for l in open(path).read().splitlines() if l.strip() and not l.lstrip().startswith("!")]


def load_xy(path):
    rows = []
    for line in open(path):
        w = line.split()
        try:
            rows.append([float(v) for v in w[:3]])
        except (ValueError, IndexError):
            continue
    return np.array([r[:2] for r in rows]), rows


# ---- 1. Constant wavelength: brucite
d = new_dir("brucite")
shutil.copy(os.path.join(root, "examples", "brucite", "brucite.xy"), d)
U, V, W = 0.012, -0.006, 0.011
run(d, ["brucite.xy"],
    "menu 401\nkey 0 Return\nbox 1 peaks have been found\n"
    "menu 612\nsnapshot modal diffractometer.png\nfield 12 0 1\nbutton 14 0\n"  # "other", then its U, V, W
    f"snapshot modal uvw.png\nfield 4 0 {U}\nfield 6 0 {V}\nfield 8 0 {W}\nfield 10 0 0\nbutton 11 0\n"
    "box 1 Convergence Reached\nsnapshot 0 fitted.png\n"
    "menu 612\nkey 0 Escape\n")  # the dialog with the refined values, cancelled
new = os.path.join(d, "brucite_PF.new")
if ref.check(os.path.exists(new), "no brucite_PF.new"):
    rows = rows_of(new)
    head = rows[1].split()
    nbac, npeak = int(head[2]), int(head[3])
    ref.check(head[7] == "2" and npeak >= 3, f"single-wavelength fit of the searched peaks: {head}")
    glb = [float(r.split()[0]) for r in rows[3:12]]
    flags = [int(r.split()[1]) for r in rows[3:12]]
    ref.check(np.allclose(glb[3:6], [U, V, W], atol=1e-6) and not any(flags), f"U, V, W fixed as entered: {glb} {flags}")
    bac = np.array([[float(v) for v in r.split()[:2]] for r in rows[12:12 + nbac]])
    peaks = [r.split() for r in rows[12 + nbac:12 + nbac + npeak]]
    pos = np.array([float(p[0]) for p in peaks])
    area = np.array([float(p[1]) for p in peaks])
    ref.check(all(p[4:8] == ["0", "1", "0", "0"] for p in peaks), "only the intensities refined")
    search = rows_of(os.path.join(d, "peak.aps"))
    ref.check(len(search) == npeak, f"{npeak} peaks fitted, {len(search)} searched")
    # The fitted profile is the plot: the result file was read.
    xrf = open(os.path.join(d, "brucite_PF.XRF")).read().splitlines()
    ref.check(xrf[5].split()[-1] == str(npeak), f"result file: {xrf[5]}")
    for pic in ("fitted.png", "diffractometer.png", "uvw.png"):
        ref.check(os.path.getsize(os.path.join(d, pic)) > 0, f"no picture {pic}")
    xy, _ = load_xy(os.path.join(d, "brucite.xy"))
    x, y = xy[:, 0], xy[:, 1]
    bg = np.interp(x, bac[:, 0], bac[:, 1])
    s = np.sqrt(np.maximum(np.abs(y), 1e-10))
    t = np.radians(pos / 2)
    fwhm = np.sqrt((U * np.tan(t) + V) * np.tan(t) + W)
    eta = glb[7] + glb[8] * pos
    if cfityk:
        data = os.path.join(d, "net.xy")
        np.savetxt(data, np.c_[x, y - bg, s], fmt="%.6f")
        f = ["set verbosity = -1", f"@0 < '{data}':1:2:3:", "set numeric_format = '%.12g'", "set fit_replot = 0",
             "set lm_stop_rel_change = 1e-14", "set max_wssr_evaluations = 20000"]
        for j in range(npeak):
            f += [f"$a{j} = ~{max(area[j], 1.0) * 0.8:.4f}",
                  f"F += PseudoVoigtA(area=$a{j}, center={pos[j]:.6f}, hwhm={fwhm[j] / 2:.8f}, shape={eta[j]:.6f})"]
        f += ["fit", "info errors", "quit"]
        script = os.path.join(d, "f.fit")
        open(script, "w").write("\n".join(f) + "\n")
        r = subprocess.run([cfityk, "-n", "-q", "-I", script], capture_output=True, text=True, cwd=d, timeout=300)
        got = {}
        for line in r.stdout.splitlines():
            w = line.split()
            if len(w) == 5 and w[0].startswith("$a") and w[3] == "+-":
                got[int(w[0][2:])] = (float(w[2]), float(w[4]))
        if ref.check(len(got) == npeak, f"fityk gave {got} {r.stderr[-300:]}"):
            for j in range(npeak):
                a, e = got[j]
                print(f"peak {pos[j]:9.4f}: area {area[j]:10.2f}, fityk {a:10.2f} +- {e:.2f}")
                ref.check(abs(area[j] - a) <= 2e-3 * abs(a) + 0.05 * e, f"peak {pos[j]}: area {area[j]} fityk {a}")
    else:
        print("cfityk not found: the areas are not compared")

# ---- 2. Time of flight: made peaks on a sloping background
DTT1, ALPHA, BETA, SIG = 7480.0, 0.2, 0.03, (0.0, 44.0, 2.0)


def peak_shapes(x, positions):
    cols = []
    for p in positions:
        dd = p / DTT1
        var = (SIG[0] * dd * dd + SIG[1]) * dd * dd + SIG[2]
        h = 2.35482 * np.sqrt(abs(var))
        cols.append(b2b_gauss(x - p, ALPHA, BETA, h * h / (8 * np.log(2))))
    return np.array(cols).T


dt = new_dir("tof")
x = np.arange(11000.0, 17000.0 + 1e-3, 4.0)
true = [(11800.0, 120000.0), (13182.0, 160000.0), (15222.0, 300000.0)]
y_true = 300 - 0.005 * (x - 11000) + peak_shapes(x, [p for p, _ in true]) @ np.array([i for _, i in true])
y = np.random.default_rng(80).poisson(y_true).astype(float)
s = np.sqrt(np.maximum(y, 1.0))
np.savetxt(os.path.join(dt, "made tof.xy"), np.c_[x, y, s], fmt="%10.2f %10.2f %10.4f")
with open(os.path.join(dt, "made.irf"), "w") as f:
    f.write(f"Made bank\nJOBT TOF\nD2TOF {DTT1}\nTWOTH 145.0\nSIGMA {SIG[0]} {SIG[1]} {SIG[2]}\n"
            f"GAMMA 0.0 0.0 0.0\nALFBE {ALPHA} {BETA} 0.0 0.0\nEND\n")
run(dt, ["made tof.xy"],
    "menu 401\nfield 2 0 0.1\nkey 0 Return\nbox 1 peaks have been found\n"
    "menu 612\nkey 0 Return\n"  # the diffractometer dialog, as the search fit asks it
    f"selector {os.path.join(dt, 'made.irf')}\nbox 1 Convergence Reached\n",
    # the profile replaces the patterns without a reset: the searched peaks are still offered
    "box 2 Save selected points ?\n")
new = os.path.join(dt, "made tof_PF.new")
if ref.check(os.path.exists(new), "no made tof_PF.new"):
    rows = rows_of(new)
    head = rows[1].split()
    nbac, npeak = int(head[2]), int(head[3])
    ref.check(npeak == 3, f"three searched peaks fitted: {head}")
    glb = [float(r.split()[0]) for r in rows[3:9]]
    ref.check(np.allclose(glb, [ALPHA, BETA, *SIG, 0.0], atol=1e-4), f"shape from the resolution file: {glb}")
    bac = np.array([[float(v) for v in r.split()[:2]] for r in rows[9:9 + nbac]])
    peaks = np.array([[float(v) for v in r.split()[:2]] for r in rows[9 + nbac:9 + nbac + npeak]])
    inside = (x >= bac[0, 0]) & (x <= bac[-1, 0])
    xs, ys, ss = x[inside], y[inside], s[inside]
    a = peak_shapes(xs, peaks[:, 0]) / ss[:, None]
    b = (ys - np.interp(xs, bac[:, 0], bac[:, 1])) / ss
    want = np.linalg.lstsq(a, b, rcond=None)[0]
    for (p, got), w in zip(peaks, want):
        print(f"TOF peak {p:10.2f}: intensity {got:12.2f}, numpy {w:12.2f}")
        ref.check(abs(got - w) <= 1e-3 * abs(w), f"TOF peak {p}: intensity {got} numpy {w}")
    prf = open(os.path.join(dt, "made tof_TOF.prf")).read().splitlines()
    ref.check(prf[2].split()[0] == "3", f"profile file of three peaks: {prf[2]}")

ref.finish()
