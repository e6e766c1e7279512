"""Absorption of a cylinder by the piecewise fit (a negative muR selects it):
brucite.pcr (Cu K-alpha1/K-alpha2) calculated with no cycle at muR 0 and at
muR -2 and -4 (Job 2: calculation only); the ratio of each reflection's Icalc in the listing follows
the transmission of a cylinder of that muR integrated numerically (numpy),
within 1.5 % from 2theta 20 on.  With sin(theta) as the fit's variable in
place of sin^2(theta) the ratios were off by 5 to 60 %.
"""
import os
import shutil
import subprocess
import tempfile

import numpy as np

import telk_reference as ref

zdvk = ref.driver()
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite")
work = tempfile.mkdtemp(prefix="cylinder-absorption-")
shutil.copy(os.path.join(src, "brucite.xy"), work)
base = open(os.path.join(src, "brucite.pcr")).read()
waves = " 1.540560 1.544390  0.50000   40.000 30.0000  1.0000  0.0000   40.00    0.0000  0.0000"
job = "   0   7   1  -5   0   0   1   0   0   0   1   0   0   0   0   0   0   0   0"
ref.check(waves in base and job in base, "the wavelength and job lines of brucite.pcr")


def transmission(muR, twoth):
    """Mean transmission over the cross-section of a cylinder of radius 1."""
    r = (np.arange(600) + 0.5) / 600
    a = 2 * np.pi * (np.arange(600) + 0.5) / 600
    R, A = np.meshgrid(r, a)
    x, y = R * np.cos(A), R * np.sin(A)
    t = np.radians(twoth)
    lin = x + np.sqrt(1 - y * y)
    p = x * np.cos(t) + y * np.sin(t)
    lout = -p + np.sqrt(p * p - R * R + 1)
    return np.sum(R * np.exp(-muR * (lin + lout))) / np.sum(R)


def icalc(muR):
    code = f"mu{int(10 * muR)}"
    text = base.replace(waves, waves.replace("  0.0000   40.00", f"{-muR:8.4f}   40.00"), 1).replace(job, "   2" + job[4:], 1)
    open(os.path.join(work, code + ".pcr"), "w").write(text)
    r = subprocess.run([zdvk, code, "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=120)
    ref.check(r.returncode == 0, f"{code}: status {r.returncode}: {r.stdout[-500:]}")
    L = open(os.path.join(work, code + ".out")).read().split("\n")
    i = max(k for k, l in enumerate(L) if "No.  Code     H   K   L  Mult" in l)
    rows = {}
    for l in L[i + 2:]:
        f = l.split()
        if len(f) < 15:
            break
        rows[(f[1], f[2], f[3], f[4])] = (float(f[7]), float(f[8]))
    return rows


plain = icalc(0.0)
for muR in (2.0, 4.0):
    absorbed = icalc(muR)
    checked = 0
    for key, (twoth, i0) in plain.items():
        if twoth < 20 or i0 < 200 or key not in absorbed:
            continue
        got = absorbed[key][1] / i0
        want = transmission(muR, twoth)
        ref.check(abs(got - want) <= 0.015 * want, f"muR {muR}, reflection {key} at 2theta {twoth}: Icalc ratio"
                  f" {got:.5f}, cylinder {want:.5f}")
        checked += 1
    ref.check(checked >= 10, f"muR {muR}: {checked} reflections compared")
shutil.rmtree(work, ignore_errors=True)
ref.finish()
