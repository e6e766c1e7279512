"""The refinement analysis (Ana 1) of a brucite run through zdvk.

The figures of the summary recomputed in numpy from the run's own files:
reflection range (s, d, sin(theta)/lambda, Q) and average width from the
reflection list of the listing, the residuals of the four regions from the
.prf, the expected Rp from the Poisson law of the counts, the effective
numbers of reflections from the positions and widths of the list, the
refined parameters by class from the control file's codes, the sharpest
reflection, and the .rpa keyed lines.  A parameter shared by a global and
a phase slot is a correlation of distinct kind and asks for a careful check.
With a background read from a file the points that no reflection reaches
take no part in the residuals by region and the expected Rp.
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
work = tempfile.mkdtemp(prefix="analysis-")
shutil.copy(os.path.join(src, "brucite.xy"), work)
with open(os.path.join(src, "brucite.pcr")) as f:
    BASE = f.read()
LAM = 1.540560


def control(ncy, shared=False):
    lines = BASE.splitlines()
    out = []
    for i, l in enumerate(lines):
        prev = lines[i - 1] if i else ""
        if prev.startswith("!Ipr Ppl Ioc"):
            w = l.split()
            w[11], w[16] = "1", "1"  # Rpa, Ana
            l = "".join(f"{v:>4}" for v in w)
        if prev.startswith("!NCY"):
            l = f"{ncy:3d}" + l[3:]
        if shared and prev.startswith("!  Zero    Code    SyCos"):
            l = l[:25] + "  131.0" + l[32:]  # SyCos takes the code of Pref1
        out.append(l)
    return "\n".join(out) + "\n"


def run(code, text):
    with open(os.path.join(work, code + ".pcr"), "w") as f:
        f.write(text)
    r = subprocess.run([zdvk, code, "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=200)
    screen = r.stdout + r.stderr
    ref.check(r.returncode == 0, f"{code}: zdvk ended with status {r.returncode}: {screen[-1500:]}")
    ref.check("not part of this program yet" not in screen, f"{code}: {screen[-600:]}")
    return [open(os.path.join(work, code + ext)).read() for ext in (".sum", ".out", ".rpa")]


def num(block, label, count=1):
    m = re.search(re.escape(label) + r"\s*" + r"\s+".join([r"([-\d.]+)"] * count), block)
    ref.check(m is not None, f"no '{label}' in the analysis")
    v = [float(x) for x in m.groups()]
    return v if count > 1 else v[0]


def listed_reflections(listing):
    """Hw and the stored 2theta of the last listing block's reflection list."""
    blk = listing[listing.rfind("   No.  Code     H   K   L  Mult     Hw         2theta"):]
    rows = []
    for l in blk.splitlines()[2:]:
        w = l.split()
        if len(w) != 16:
            break
        rows.append((float(w[6]), float(w[7])))
    return np.array(rows).T


summary, listing, rpa = run("ana", control(10))
i = summary.find("       -    ANALYSIS OF THE REFINEMENT FOR PATTERN #  1   -")
ref.check(i >= 0, "no analysis in the summary")
A = summary[i:]

H, T = listed_reflections(listing)
ref.check(len(T) > 20, f"only {len(T)} reflections listed")
first, last = num(A, "2theta(degrees)/T.O.F(microsecs)/Energy(KeV) =>", 2)
ref.check(abs(first - T[0]) < 2e-3 and abs(last - T[-1]) < 2e-3, f"range {first}, {last} vs {T[0]}, {T[-1]}")
s = 2 * np.sin(np.radians(np.array([T[0], T[-1]]) / 2)) / LAM
for label, want in (("s (angstroms-1) =>", s), ("D (angstroms  ) =>", 1 / s), ("sin(theta/lamb) =>", s / 2),
                    ("Q (angstroms-1) =>", 2 * np.pi * s)):
    ref.check(np.allclose(num(A, label, 2), want, atol=2e-4, rtol=1e-4), f"{label} {num(A, label, 2)} vs {want}")
hav, hstep = num(A, "The average FWHM is:"), num(A, "Fwhm(av)/step =")
ref.check(abs(hav - H.mean()) < 2e-4 and abs(hstep - H.mean() / 0.02) < 0.01, f"FWHM {hav} {hstep} vs {H.mean()}")

# Residuals by quarter from the .prf columns.
with open(os.path.join(work, "ana.prf")) as f:
    prf = f.read().splitlines()
k = next(j for j, l in enumerate(prf) if l.startswith(" 2Theta") or "Yobs\tYcal" in l)
pts = []
for l in prf[k + 1:]:
    w = l.split("\t")
    if len(w) < 5 or not w[1].strip():
        break
    pts.append([float(w[0]), float(w[1]), float(w[2])])
pts = np.array(pts)
ref.check(len(pts) == 7251, f"{len(pts)} profile points")
d = pts[:, 1] - pts[:, 2]
q = len(d) // 4
want = [d[:q].sum(), d[q:2 * q].sum(), d[2 * q:3 * q].sum(), d[3 * q:].sum()]
got = num(A, "=> Sum(Yiobs-Yical):", 4)
ref.check(np.allclose(got, want, atol=0.02 + 2e-6 * np.abs(pts[:, 1]).sum()), f"regions {got} vs {want}")

# Expected Rp: E|y - K| of a Poisson K of mean y (the variances are the counts).
y = np.loadtxt(os.path.join(work, "brucite.xy"), comments="!", skiprows=2)[:, 1]


def mean_abs(mu):
    if mu > 50:
        return math.sqrt(2 * mu / math.pi) * (1 + 1 / (12 * mu))
    kk = np.arange(0, int(mu + 12 * math.sqrt(mu + 1) + 20))
    logp = kk * math.log(mu) - mu - np.array([math.lgamma(v + 1) for v in kk]) if mu > 0 else None
    return float(np.sum(np.exp(logp) * np.abs(mu - kk))) if mu > 0 else 0.0


exp_rp = 100 * sum(mean_abs(v) for v in y) / y.sum()
got_rp, obs_rp = num(A, "Expected Rp (background uncorrected):"), num(A, "Observed->")
# The program simulates it with a clock seed: allow for the spread of one simulation.
ref.check(abs(got_rp - exp_rp) < 0.06 * exp_rp, f"expected Rp {got_rp}, numpy {exp_rp:.3f}")
ref.check(abs(num(A, "-> Ratio Rp/Exp=cRp/cExp:") - obs_rp / got_rp) < 0.011, "Rp/Exp ratio")

# Effective numbers: one phase, x = 1, neighbours within p*H.
E = [sum(1.0 / max(np.count_nonzero(np.abs(T - t) <= p * h + 1e-3), 1) for t, h in zip(T, H)) for p in (1, .5, .25)]
got_E = [num(A, f"at level p={p}  :") for p in ("1.00", "0.50", "0.25")]
ref.check(np.allclose(got_E, E, atol=1.05), f"effective numbers {got_E} vs {E}")
ref.check(num(A, "Total number of \"independent\" reflections:") == len(T), "reflection count")
# Codes of brucite.pcr: Zero and five background terms global; scale, V, W,
# X, a (= b), c and S_L (= D_L) profile; O z and Pref1 intensity.
Ng, Np, Ni = (num(A, t) for t in ("Number of global  refined parameters:", "Number of profile refined parameters:",
                                   "Number of intensity-affecting refined parameters:"))
ref.check((Ng, Np, Ni) == (6, 7, 2), f"classes {Ng} {Np} {Ni}")
# Code 111 stands on the metric terms A, B and F of the hexagonal cell, 151 on S_L and D_L.
shared = re.findall(r"  -> The parameter:\s+(\d+) appears\s+(\d+) times", A)
ref.check(shared == [("11", "3"), ("15", "2")], f"shared codes {shared}")
ref.check("correlation of distinct kind" not in A, "a distinct-kind warning without one")
ref.check("preferred orientation problem" not in A, "an X-ray pattern warns about preferred orientation")
ratios = num(A, "Ratio ( Optimistic view,p=0.25):"), num(A, "Ratio (Pessimistic view,p=1.00):")
ref.check(abs(ratios[0] - got_E[2] / 2) < 0.06 and abs(ratios[1] - got_E[0] / 2) < 0.06, f"ratios {ratios}")

# Sharpest reflection of phase 1.
m = re.search(r"\n\s+1\s+([\d.]+)\s*([\d.]+)\s*([\d.]+)\s*([\d.]+)\s*([\d.]+)\s*([\d.]+)\n", A)
ref.check(m is not None, "no sharpest-reflection line")
P, Hm, Q, DQ, _, Dd = (float(v) for v in m.groups())
j = int(np.argmin(H))
ref.check(abs(P - T[j]) < 0.01 and abs(Hm - H[j]) < 2e-4, f"sharpest {P} {Hm} vs {T[j]} {H[j]}")
ref.check(abs(Q - 4 * np.pi * np.sin(np.radians(T[j] / 2)) / LAM) < 2e-4, "Q of the sharpest")
ref.check(abs(DQ - 2 * np.pi * np.radians(H[j]) * np.cos(np.radians(T[j] / 2)) / LAM) < 2e-5, "DQ of the sharpest")
ref.check(abs(Dd - 100 * DQ / Q) < 2e-3, "Dd/d")

# The keyed lines of the .rpa file.
keys = {l[:5]: l[5:].split() for l in rpa.splitlines() if l[:5] in ("EXRP ", "REFL ", "REFP ", "SOLV ", "SCOR ")}
ref.check(set(keys) == {"EXRP ", "REFL ", "REFP ", "SOLV ", "SCOR "}, f"keys {sorted(keys)}")
ref.check(abs(float(keys["EXRP "][0]) - got_rp) < 0.006, "EXRP")
ref.check([int(keys["REFL "][0])] + [float(v) for v in keys["REFL "][1:]] == [len(T)] + got_E, "REFL")
ref.check([int(v) for v in keys["REFP "]] == [6, 7, 2], "REFP")
ref.check(abs(float(keys["SCOR "][0]) - num(A, "-> SCOR =")) < 1e-3, "SCOR")

# SyCos on the code of Pref1: a global and an intensity slot share parameter 13.
summary, _, _ = run("shared", control(1, shared=True))
A = summary[summary.find("ANALYSIS OF THE REFINEMENT"):]
ref.check(" => WARNING!!!  Parameter:   13 -> correlation of distinct kind" in A, "no distinct-kind warning")
ref.check(" => Please, check carefully what are you doing!" in A, "no request to check carefully")


def file_background(text):
    """The control file with its background read from brucite.bac (Nba 1):
    the Chebyshev codes 3..7 gone and the later codes renumbered."""
    lines, out, skip = text.splitlines(), [], 0
    for i, l in enumerate(lines):
        if skip:
            skip -= 1
            continue
        if i and lines[i - 1].startswith("!Job Npr"):
            w = l.split()
            w[3] = "1"
            l = "".join(f"{v:>4}" for v in w)
        if l.startswith("!   Background coefficients"):
            out += ["   1.0 0.0 0.0 0.0", "   0.0 0.0 0.0 0.0"]
            skip = 8
            continue
        out.append(l)
    t = "\n".join(out) + "\n"
    for a, b in (("     81.000     91.000    101.000", "     31.000     41.000     51.000"),
                 ("   111.0000   111.0000   121.0000", "    61.0000    61.0000    71.0000"),
                 ("   131.00     0.00", "    81.00     0.00"), ("   151.00   151.00", "   101.00   101.00"),
                 ("   141.00", "    91.00"), ("      15    !Number", "      10    !Number")):
        ref.check(a in t, f"brucite.pcr has no '{a}'")
        t = t.replace(a, b)
    return t


# A background read from a file is not refined: the points that no reflection
# reaches (brucite below 15 deg and in the gaps) are left out of the residuals
# by region and of the expected Rp.
with open(os.path.join(work, "brucite.bac"), "w") as f:
    f.write("  5.0  0.02  150.0  constant background\n")
    for i in range(0, 7251, 10):
        f.write(" ".join("30.0000" for _ in range(min(10, 7251 - i))) + "\n")
summary, listing, _ = run("anab", file_background(control(3)))
A = summary[summary.find("ANALYSIS OF THE REFINEMENT"):]
H, T = listed_reflections(listing)
T2 = 2 * np.degrees(np.arcsin(np.clip(1.544390 / LAM * np.sin(np.radians(T / 2)), -1, 1)))  # K-alpha2 rows
with open(os.path.join(work, "anab.prf")) as f:
    prf = f.read().splitlines()
k = next(j for j, l in enumerate(prf) if l.startswith(" 2Theta"))
pts = np.array([[float(v) for v in l.split("\t")[:3]] for l in prf[k + 1:k + 1 + 7251]])
x, d = pts[:, 0], pts[:, 1] - pts[:, 2]
used = np.zeros(len(x), bool)
for h, t in list(zip(H, T)) + list(zip(H, T2)):
    used |= np.abs(x - t) <= 30.0 * h + 0.01  # Wdt 30
ref.check(400 < np.count_nonzero(~used) < 2000, f"{np.count_nonzero(~used)} points without reflections")
# Points at the edge of a reach may fall either way: they bound the tolerance.
edge = np.zeros(len(x), bool)
for j in np.nonzero(used[1:] != used[:-1])[0]:
    edge[max(0, j - 2):j + 3] = True
q = len(d) // 4
got = num(A, "=> Sum(Yiobs-Yical):", 4)
for r in range(4):
    sl = slice(r * q, (r + 1) * q if r < 3 else len(d))
    want, tol = np.sum(d[sl][used[sl]]), 0.02 + 2e-6 * np.abs(pts[:, 1]).sum() + np.abs(d[sl][edge[sl]]).sum()
    ref.check(abs(got[r] - want) <= tol, f"file background, region {r + 1}: {got[r]} where the points with "
              f"reflections give {want:.2f} (+-{tol:.2f}), all points {d[sl].sum():.2f}")
y = np.loadtxt(os.path.join(work, "brucite.xy"), comments="!", skiprows=2)[:, 1]
exp_rp = 100 * sum(mean_abs(v) for v in y[used]) / y.sum()
ref.check(abs(num(A, "Expected Rp (background uncorrected):") - exp_rp) < 0.06 * exp_rp,
          f"file background: expected Rp {num(A, 'Expected Rp (background uncorrected):')}, numpy {exp_rp:.3f}")
ref.finish()
