"""A Chebyshev background refined by zdvk over part of a pattern.

The brucite example (X-ray, 5-150 degrees) with 60-160 excluded, its
background a Chebyshev series of 5 and of 8 terms.  The polynomials are
expanded over the range fitted (5-60), so the normal matrix stays well
conditioned: the 8-term fit reaches the Rwp of the 5-term one (it cannot fit
worse), its coefficients stay of the size of the background, and the
background of the .prf is numpy's Chebyshev series of the refined
coefficients over 5-60 (up to the constant the .prf's column is offset by).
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
work = tempfile.mkdtemp(prefix="zdvk-chebyshev-")
shutil.copy(os.path.join(src, "brucite.xy"), work)
LOW, HIGH = 5.0, 60.0


def control(terms):
    s = open(os.path.join(src, "brucite.pcr")).read()
    s = s.replace("   0   7   1  -5   0   0   1", "   0   7   1  -5   1   0   1", 1)
    s = s.replace("!\n      15    !Number of refined parameters",
                  f"! Excluded regions (LowT  HighT) for Pattern#  1\n      {HIGH:.2f}     160.00\n!\n"
                  f"      {10 + terms}    !Number of refined parameters", 1)
    codes = ["31.00", "41.00", "51.00", "61.00", "71.00"] + [f"{161 + 10 * i}.00" for i in range(terms - 5)]
    codes += ["0.00"] * (12 - len(codes))
    old = ("       31.00       41.00       51.00       61.00       71.00        0.00\n"
           "       0.000       0.000       0.000       0.000       0.000       0.000\n"
           "        0.00        0.00        0.00        0.00        0.00        0.00")
    assert old in s
    return s.replace(old, "".join(f"{c:>12}" for c in codes[:6]) + "\n" + "       0.000" * 6 + "\n" +
                     "".join(f"{c:>12}" for c in codes[6:]), 1)


def refine(terms):
    code = f"cheb{terms}"
    with open(os.path.join(work, code + ".pcr"), "w") as f:
        f.write(control(terms))
    res = subprocess.run([zdvk, code, "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=300)
    ref.check(res.returncode == 0, f"{code}: status {res.returncode}: {res.stdout[-1200:]}")
    summ = os.path.join(work, code + ".sum")
    m = re.findall(r"Rwp:\s*(\S+)", open(summ).read()) if os.path.exists(summ) else []
    pcr = open(os.path.join(work, code + ".pcr")).read().splitlines()
    k = next(i for i, l in enumerate(pcr) if l.startswith("!   Background coefficients"))
    coef = [float(v) for j in range(4) for v in pcr[k + 1 + 2 * j].split()]
    return float(m[-1]) if m else float("nan"), np.array(coef), code


rwp5, c5, _ = refine(5)
rwp8, c8, code = refine(8)
print(f"Rwp {rwp5} with 5 terms, {rwp8} with 8; coefficients {c8[:8]}")
ref.check(rwp8 <= rwp5 + 0.2, f"8 terms fit as well as 5: Rwp {rwp8} against {rwp5}")
ref.check(np.abs(c8).max() < 1000.0, f"8 coefficients of the size of the background: {c8[:8]}")
rows = []
prf = open(os.path.join(work, code + ".prf")).read().splitlines()
head = next(i for i, l in enumerate(prf) if l.startswith(" 2Theta"))
for l in prf[head + 1:]:
    w = l.split("\t")
    if len(w) < 5:
        break
    if w[4].strip():  # excluded points have no background
        rows.append((float(w[0]), float(w[4])))
x, back = np.array(rows).T
use = (x >= LOW) & (x <= HIGH)
t = (2 * x[use] - (LOW + HIGH)) / (HIGH - LOW)
theirs = np.polynomial.chebyshev.chebval(t, c8)
d = back[use] - theirs
ref.check(use.sum() > 1000 and np.ptp(d) < 0.2, f"the .prf background against numpy over {LOW}-{HIGH}: spread {np.ptp(d):.3f}")
ref.finish()
