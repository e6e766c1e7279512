"""The side terms of the split pseudo-Voigt follow the peak's side of 90
degrees without the zero, calculated with zdvk on brucite.

brucite with profile 11 and a large left-side term Shp1 (0.3/tan^2 theta in
HL^2), Shp2 0: the K-alpha1 (1 0 4) peak sits at 89.65 deg.  A zero of 0.5
deg (25 steps) only moves the profile: every point of the calculated peaks
near 90 deg (background taken off) equals the point 25 steps before it in
the run with zero 0.  Before, the zero moved that peak past 90 deg and it
lost its left-side term.
"""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

zdvk = ref.driver()
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite")
work = tempfile.mkdtemp(prefix="split-sides-")
shutil.copy(os.path.join(src, "brucite.xy"), work)
with open(os.path.join(src, "brucite.pcr")) as f:
    text = f.read()

UR = ("!       Ur        Vr         Wr        Etar0       Xr\n"
      "   0.000000   0.010000   0.005000   0.500000   0.000000\n"
      "      0.00       0.00       0.00       0.00       0.00\n")
edits = [
    ("   0   7   1  -5   0   0   1", "   0  11   1  -5   0   0   1"),      # Npr 11
    ("   0   0   1   0   1   0   4", "   0   0   1   0   0   0   4"),      # Pcr 0
    (" 60  0.10", "  1  0.10"),
    ("      15    !Number", "       0    !Number"),
    ("  0.00000   21.0", "  0.00000    0.0"),
    ("       31.00       41.00       51.00       61.00       71.00        0.00",
     "        0.00        0.00        0.00        0.00        0.00        0.00"),
    ("   141.00", "     0.00"),
    ("    11.00000", "     0.00000"),
    ("         58.320   0   7   0", "         58.320   0  11   0"),
    ("      0.000     81.000     91.000    101.000      0.000      0.000      0.000\n",
     "      0.000      0.000      0.000      0.000      0.000      0.000      0.000\n" + UR),
    ("   3.150000   3.150000   4.770000  90.000000  90.000000 120.000000   #Cell Info",
     "   3.150000   3.150000   4.770000  90.000000  90.000000 120.000000"),
    ("   111.0000   111.0000   121.0000", "     0.0000     0.0000     0.0000"),
    ("  1.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.03000  0.03000\n"
     "   131.00     0.00     0.00     0.00     0.00     0.00   151.00   151.00\n",
     "  1.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.30000  0.00000\n"
     "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n"
     "!Additional shape parameters\n"
     "   0.30000    0.00   0.00000    0.00            Shape: Shp1 CShp1 & Shp2 CShp2\n"),
]
for old, new in edits:
    ref.check(old in text, f"the example holds {old.strip()[:40]!r}")
    text = text.replace(old, new, 1)


def run(code, zero):
    body = text.replace("  0.00000    0.0  0.00000    0.0  0.00000", f"{zero:9.5f}    0.0  0.00000    0.0  0.00000", 1)
    with open(os.path.join(work, code + ".pcr"), "w") as f:
        f.write(body)
    res = subprocess.run([zdvk, code, "brucite.xy"], cwd=work, capture_output=True, text=True)
    ref.check(res.returncode == 0, f"{code}: status {res.returncode}: {res.stdout[-800:]}")
    net = {}
    with open(os.path.join(work, code + ".prf")) as f:
        for line in f.read().splitlines()[4:]:
            w = line.split("\t")
            try:
                net[round(float(w[0]) / 0.02)] = float(w[2]) - float(w[4])
            except (ValueError, IndexError):
                continue
    return net


plain, shifted = run("z0", 0.0), run("z5", 0.5)
steps = [k for k in shifted if 88.5 <= 0.02 * k <= 91.5 and k - 25 in plain]
ref.check(len(steps) > 100, f"{len(steps)} points compared")
worst = max(abs(shifted[k] - plain[k - 25]) for k in steps)
top = max(abs(plain[k - 25]) for k in steps)
ref.check(top > 100.0 and worst <= 1e-3 * top, f"largest difference {worst} of a peak of {top}")
ref.finish()
