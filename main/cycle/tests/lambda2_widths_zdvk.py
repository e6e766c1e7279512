"""The second wavelength's own U, V, W (a negative Ratio and the block
"!Additional U,V,W parameters for Lambda2") in the general set-up (Opt 0)
and the TCH calculation mode (Opt 1), calculated with zdvk on brucite.

The second wavelength is set 1e-5 A above the first, so that each reflection
has a second row at nearly its own position and with nearly its corrections.  With all three widths of
the block 0 the second row has no Gaussian width: a Lorentzian of the row's
HL.  The profile with that block less the one without a second wavelength
is then, at every point of the isolated (001) peak, the Lorentzian of HL
where the block with the first wavelength's widths gives the pseudo-Voigt of
H and eta (no asymmetry: AsyLim 0, S_L = D_L = 0), their ratio independent
of the intensity; H, HL and eta from the reflection list of the listing.
"""
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
zdvk = ref.driver()
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite")
work = tempfile.mkdtemp(prefix="lambda2-widths-")
shutil.copy(os.path.join(src, "brucite.xy"), work)
with open(os.path.join(src, "brucite.pcr")) as f:
    BASE = f.read()
LAM1, LAM2 = 1.540560, 1.540570


def control(opt, ratio, block=None):
    lines, out = BASE.splitlines(), []
    for i, l in enumerate(lines):
        prev = lines[i - 1] if i else ""
        if prev.startswith("!Job Npr Nph"):
            w = l.split()
            w[0], w[17] = "2", str(opt)  # calculation only; Opt
            l = "".join(f"{v:>4}" for v in w)
        if prev.startswith("! Lambda1"):
            w = l.split()
            w[1], w[2], w[7] = f"{LAM2:.6f}", f"{ratio:.5f}", "0.00"  # Lambda2, Ratio, AsyLim
            l = " " + " ".join(w)
        if prev.startswith("!NCY"):
            l = "  1" + l[3:]
        if prev.startswith("!  Pref1    Pref2"):
            w = l.split()
            w[6], w[7] = "0.00000", "0.00000"  # S_L, D_L
            l = "  " + "  ".join(w)
        out.append(l)
        if block and l.startswith("   131.00     0.00"):
            out += ["!Additional U,V,W parameters for Lambda2", block, "      0.000      0.000      0.000"]
    return "\n".join(out) + "\n"


def run(code, text):
    with open(os.path.join(work, code + ".pcr"), "w") as f:
        f.write(text)
    r = subprocess.run([zdvk, code, "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=120)
    ref.check(r.returncode == 0, f"{code}: zdvk ended with status {r.returncode}: {(r.stdout + r.stderr)[-1200:]}")
    with open(os.path.join(work, code + ".prf")) as f:
        prf = f.read().splitlines()
    k = next(j for j, l in enumerate(prf) if l.startswith(" 2Theta"))
    pts = np.array([[float(v) for v in l.split("\t")[:5]] for l in prf[k + 1:k + 1 + 7251]])
    with open(os.path.join(work, code + ".out")) as f:
        out = f.read()
    return pts, out


def first_row(out):
    """H, d, HL and eta of reflection 1 (001) in the last list."""
    blk = out[out.rfind("   No.  Code     H   K   L  Mult     Hw         2theta"):]
    w = blk.splitlines()[2].split()
    ref.check(w[2:5] == ["0", "0", "1"], f"first row {w[:5]}")
    return float(w[6]), float(w[14]), float(w[12]), float(w[13])


def lorentz(d, h):
    return 2.0 / (np.pi * h) / (1.0 + 4.0 * d * d / (h * h))


def gauss(d, h):
    return 2.0 * np.sqrt(np.log(2.0) / np.pi) / h * np.exp(-4.0 * np.log(2.0) * d * d / (h * h))


for opt in (0, 1):
    single, out1 = run(f"one{opt}", control(opt, 0.0))
    zero, out2 = run(f"zero{opt}", control(opt, -1.0, "   0.000000   0.000000   0.000000"))
    same, _ = run(f"same{opt}", control(opt, -1.0, "   0.000000   0.010000   0.005000"))  # U, V, W of brucite.pcr
    H, dhkl, HL, eta = first_row(out1)
    ref.check(first_row(out2)[:2] == (H, dhkl), f"Opt {opt}: the first rows differ with the block")
    x = single[:, 0]
    P2 = 2.0 * np.degrees(np.arcsin(LAM2 / (2.0 * dhkl)))  # the second row (zero 0)
    near = np.abs(x - P2) <= 1.5 * H
    ref.check(np.count_nonzero(near) >= 10, f"Opt {opt}: {np.count_nonzero(near)} points near the (001) peak")
    d = x[near] - P2
    pv = eta * lorentz(d, H) + (1.0 - eta) * gauss(d, H)
    got = (zero[near, 2] - single[near, 2]) / (same[near, 2] - single[near, 2])
    want = lorentz(d, HL) / pv
    ref.check(np.allclose(got, want, rtol=5e-3), f"Opt {opt}: second rows with zero U, V, W over those with the "
              f"first wavelength's: {np.round(got[:4], 4)}..., a Lorentzian of HL {HL} over the pseudo-Voigt: "
              f"{np.round(want[:4], 4)}...")
ref.finish()
