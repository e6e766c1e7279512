"""Constant-wavelength peak fits against fityk's cfityk on regions of real
patterns: each peak a symmetric pseudo-Voigt of area A, the K-alpha2 line a
second pseudo-Voigt tied to the first (area 0.5 A, position from the
wavelength ratio, same width and shape), on a straight background.

Our Intensity is the area of both lines, (1 + R) A; our Shift-FWHM is the
FWHM (U = V = W = Z = 0); our Shift-Eta the mixing.  fityk scales its
standard errors by sqrt(WSSR/DoF); ours are the unscaled ones of LM_Der, so
they are compared after the same scaling (the reduced chi2 is printed).

Argument: the peak_fit_driver, then the repository root.
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "..", "tests", "reference"))
import telk_reference as ref  # noqa: E402

np = ref.require("numpy")
signal = ref.require("scipy.signal")
driver = sys.argv[1]
root = sys.argv[2]
cfityk = shutil.which("cfityk")
if not cfityk:
    print("SKIP: cfityk is not installed")
    sys.exit(ref.SKIP)

L1, L2, R = 1.540560, 1.544390, 0.5
work = tempfile.mkdtemp(prefix="fityk_cw_")


def starts(x, y, lo, hi, count):
    """The `count` most prominent peaks of the region: position, area, FWHM."""
    p, prop = signal.find_peaks(y, prominence=0.0)
    order = np.argsort(prop["prominences"])[::-1][:count]
    out = []
    for i in sorted(p[order]):
        h = y[i] - min(y[0], y[-1])
        out.append((x[i], h * 0.15 * 1.06, 0.15))
    return out


def ours(data, lo, hi, peaks):
    args = [driver, data, f"{lo:.6f}", f"{hi:.6f}", str(L1), str(L2), str(R), "0", "0"]
    args += [f"{p:.5f}:{a * (1 + R):.4f}:{w:.5f}:0.5" for p, a, w in peaks]
    out = subprocess.run(args, capture_output=True, text=True, check=True).stdout
    vals = {}
    for line in out.splitlines():
        w = line.split()
        if len(w) == 3:
            vals[w[0]] = (float(w[1]), float(w[2]))
        elif len(w) == 2 and w[0] in ("chi2", "nobs", "cpu"):
            vals[w[0]] = float(w[1])
    return vals


def theirs(data, peaks):
    script = ["set verbosity = -1", f"@0 < '{data}':1:2:3:", "set numeric_format = '%.12g'", "set fit_replot = 0",
              "set lm_stop_rel_change = 1e-12", "set max_wssr_evaluations = 20000"]
    for k, (p, a, w) in enumerate(peaks):
        script += [f"$c{k} = ~{p:.5f}", f"$a{k} = ~{a:.4f}", f"$h{k} = ~{w / 2:.5f}", f"$e{k} = ~0.5"]
    script += ["$b0 = ~0", "$b1 = ~0", "F += Linear(a0=$b0, a1=$b1)"]
    for k in range(len(peaks)):
        script.append(f"F += PseudoVoigtA(area=$a{k}, center=$c{k}, hwhm=$h{k}, shape=$e{k})")
        script.append(f"F += PseudoVoigtA(area={R}*$a{k}, center=2*asin({L2}/{L1}*sin($c{k}/2*pi/180))*180/pi,"
                      f" hwhm=$h{k}, shape=$e{k})")
    # A first fit of the background alone, then everything.
    script += ["fit", "info errors", "quit"]
    path = os.path.join(work, "fit.fit")
    open(path, "w").write("\n".join(script) + "\n")
    res = subprocess.run([cfityk, "-n", "-q", "-I", path], capture_output=True, text=True, cwd=work, timeout=300)
    vals = {}
    for line in res.stdout.splitlines():
        w = line.split()
        if len(w) == 5 and w[0].startswith("$") and w[3] == "+-":
            vals[w[0][1:]] = (float(w[2]), float(w[4]))
    return vals


regions = [
    ("SiC_Zn.dat", os.path.join(root, "main/data/tests/data/SiC_Zn.dat"), 42.0, 44.5, 1),
    ("SiC_Zn.dat", os.path.join(root, "main/data/tests/data/SiC_Zn.dat"), 69.4, 71.6, 1),
    ("nacl01.dat", os.path.join(root, "main/data/tests/data/nacl01.dat"), 23.6, 26.0, 1),
    ("brucite.xy", os.path.join(root, "examples/brucite/brucite.xy"), 17.4, 19.8, 1),
    ("brucite.xy", os.path.join(root, "examples/brucite/brucite.xy"), 37.0, 39.2, 1),
    ("brucite.xy", os.path.join(root, "examples/brucite/brucite.xy"), 67.2, 73.0, 2),
]
for name, path, lo, hi, count in regions:
    d = ref.load_xy(path)
    m = (d[:, 0] > lo) & (d[:, 0] < hi)
    x, y = d[m, 0], d[m, 1]
    s = np.sqrt(np.maximum(y, 1.0))
    data = os.path.join(work, f"{name}_{lo:g}.xy")
    np.savetxt(data, np.c_[x, y, s], fmt="%.6f")
    peaks = starts(x, y, lo, hi, count)
    # Every point of the file is fitted: our range ends lie just outside.
    a = ours(data, x[0] - 1e-3, x[-1] + 1e-3, peaks)
    b = theirs(data, peaks)
    tag = f"{name} {lo:g}-{hi:g}"
    if not ref.check(len(b) == 4 * count + 2 and "chi2" in a, f"{tag}: fits incomplete: ours {a}, fityk {b}"):
        continue
    scale = np.sqrt(a["chi2"])
    print(f"{tag}: {int(a['nobs'])} points, reduced chi2 {a['chi2']:.4f}")
    for k in range(count):
        n = k + 1
        pos, spos = a[f"Bragg_Pos_{n}"]
        area, sarea = a[f"Intensity_{n}"]
        fw, sfw = a[f"Shf_Gamma_{n}"]
        eta, seta = a[f"Shf_EtaPV_{n}"]
        fpos, fspos = b[f"c{k}"]
        farea, fsarea = b[f"a{k}"][0] * (1 + R), b[f"a{k}"][1] * (1 + R)
        ffw, fsfw = 2 * b[f"h{k}"][0], 2 * b[f"h{k}"][1]
        feta, fseta = b[f"e{k}"]
        print(f"  peak {n}: position {pos:.5f} / {fpos:.5f}, area {area:.2f} / {farea:.2f}, "
              f"FWHM {fw:.5f} / {ffw:.5f}, eta {eta:.4f} / {feta:.4f}")
        ref.check(abs(pos - fpos) <= 1e-4, f"{tag} peak {n}: position {pos} against {fpos}")
        ref.check(abs(area - farea) <= 5e-3 * abs(farea), f"{tag} peak {n}: area {area} against {farea}")
        ref.check(abs(fw - ffw) <= 5e-3 * abs(ffw), f"{tag} peak {n}: FWHM {fw} against {ffw}")
        for what, ours_s, fityk_s in (("position", spos, fspos), ("area", sarea, fsarea), ("FWHM", sfw, fsfw),
                                      ("eta", seta, fseta)):
            ref.check(abs(ours_s * scale - fityk_s) <= 0.05 * fityk_s,
                      f"{tag} peak {n}: e.s.d. of the {what} {ours_s * scale} against {fityk_s}")
ref.finish()
