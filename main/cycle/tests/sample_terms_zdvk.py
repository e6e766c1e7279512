"""The SyCos and SySin terms of a peak follow its shifted position, in the
general set-up (Opt 0) and the TCH calculation mode (Opt 1), calculated with
zdvk on brucite.

A -3m1 shift model (Sol 1, ModS 109, D2_002 = 5) moves the (00l) peaks by up
to a degree; SyCos -2 and SySin 1 then put a peak at P + SyCos cos(P/2) +
SySin sin(P), P the shifted position, where the Bragg angle would put it up
to 0.02 deg elsewhere.  The calculated profile of the .prf peaks where the
file's reflection marks stand (no second wavelength, no asymmetry); the
marks are checked against the Bragg-angle form to show the difference.
"""
import math
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
zdvk = ref.driver()
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite")
work = tempfile.mkdtemp(prefix="sample-terms-")
shutil.copy(os.path.join(src, "brucite.xy"), work)
with open(os.path.join(src, "brucite.pcr")) as f:
    BASE = f.read()
LAM, A, C = 1.540560, 3.15, 4.77
SYCOS, SYSIN = -2.0, 1.0


def control(opt):
    lines, out = BASE.splitlines(), []
    for i, l in enumerate(lines):
        prev = lines[i - 1] if i else ""
        if prev.startswith("!Job Npr Nph"):
            w = l.split()
            w[0], w[17] = "2", str(opt)  # calculation only; Opt
            l = "".join(f"{v:>4}" for v in w)
        if prev.startswith("! Lambda1"):
            w = l.split()
            w[1], w[2], w[7] = f"{LAM:.6f}", "0.00000", "0.00"  # no second wavelength; AsyLim 0
            l = " " + " ".join(w)
        if prev.startswith("!NCY"):
            l = "  1" + l[3:]
        if prev.startswith("!  Zero    Code    SyCos"):
            w = l.split()
            w[2], w[4] = f"{SYCOS:.5f}", f"{SYSIN:.5f}"
            l = "  " + "  ".join(w)
        if prev.startswith("!Nat Dis Ang"):
            w = l.split()
            w[14] = "1"  # More: the line of Jvi .. Sol follows
            l = "   " + "   ".join(w)
            l += "\n!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains"
            l += "\n   0   0   0   1   0   0  0.0000  0.0000  0.0000  0.0000    0      0      0      0"
        if prev.startswith("!  Pref1    Pref2"):
            w = l.split()
            w[6], w[7] = "0.00000", "0.00000"  # S_L, D_L
            l = "  " + "  ".join(w)
        out.append(l)
        if l.startswith("   131.00     0.00"):
            out += ["!   Shift1    Shift2    Shift3    ModS", "   0.00000   0.00000   0.00000     109",
                    "      0.00      0.00      0.00", "!   D2_200      D2_002     (Laue:-3m1)",
                    "     0.00000     5.00000", "        0.00        0.00",
                    "!   D4_400      D4_004      D4_112", "     0.00000     0.00000     0.00000",
                    "        0.00        0.00        0.00"]
    return "\n".join(out) + "\n"


def run(code, text):
    with open(os.path.join(work, code + ".pcr"), "w") as f:
        f.write(text)
    r = subprocess.run([zdvk, code, "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=120)
    ref.check(r.returncode == 0, f"{code}: zdvk ended with status {r.returncode}: {(r.stdout + r.stderr)[-1200:]}")
    with open(os.path.join(work, code + ".prf")) as f:
        prf = f.read().splitlines()
    npts = int(prf[1].split()[1])
    k = next(j for j, l in enumerate(prf) if l.startswith(" 2Theta"))
    pts = np.array([[float(v) for v in l.split("\t")[:3]] for l in prf[k + 1:k + 1 + npts]])
    marks = []
    for l in prf[k + 1 + npts:]:
        f = l.split("\t")
        hkl = re.search(r"\(\s*(-?\d+)\s+(-?\d+)\s+(-?\d+)\)", l)
        if hkl:
            marks.append((float(f[0]), tuple(int(v) for v in hkl.groups())))
    return pts, marks


def bragg(h, k, l):
    q = 4.0 / 3.0 * (h * h + h * k + k * k) / (A * A) + l * l / (C * C)
    return 2.0 * math.degrees(math.asin(LAM * math.sqrt(q) / 2.0))


def shifted(mark):
    """P from mark = P + SyCos cos(P/2) + SySin sin(P)."""
    P = mark
    for _ in range(50):
        r = math.radians(P)
        f = P + SYCOS * math.cos(r / 2) + SYSIN * math.sin(r) - mark
        P -= f / (1.0 - math.radians(1.0) * (SYCOS * 0.5 * math.sin(r / 2) - SYSIN * math.cos(r)))
    return P


for opt in (0, 1):
    pts, marks = run(f"terms{opt}", control(opt))
    x, yc = pts[:, 0], pts[:, 2]
    checked, worst, moved = 0, 0.0, 0.0
    for pos, hkl in marks:
        if any(abs(p - pos) < 0.8 for p, h in marks if h != hkl) or not (10.0 < pos < 140.0):
            continue
        near = np.flatnonzero(np.abs(x - pos) <= 0.3)
        j = near[np.argmax(yc[near])]
        if not (0 < j < len(x) - 1) or yc[j] < 100.0:
            continue
        y0, y1, y2 = yc[j - 1], yc[j], yc[j + 1]
        peak = x[j] + 0.5 * (x[j + 1] - x[j]) * (y0 - y2) / (y0 - 2.0 * y1 + y2)
        worst = max(worst, abs(peak - pos))
        P, tb = shifted(pos), math.radians(bragg(*hkl))
        moved = max(moved, abs(P + SYCOS * math.cos(tb / 2) + SYSIN * math.sin(tb) - pos))
        checked += 1
    print(f"Opt {opt}: {checked} peaks, largest move of the Bragg-angle form {moved:.4f} deg, worst {worst:.5f} deg")
    ref.check(checked >= 5, f"Opt {opt}: {checked} isolated peaks")
    ref.check(moved > 0.01, f"Opt {opt}: the Bragg-angle form moves the marks by only {moved:.4f} deg")
    ref.check(worst < 2e-3, f"Opt {opt}: a calculated peak stands {worst:.4f} deg off its reflection mark")
ref.finish()
