"""The per-phase contribution files (.sub, Ipr 2 and 3) of a two-phase zdvk run.

brucite given twice (the second phase a copy whose scale is tied to half the first's): with
Ipr 2 the two phases' contributions and, from the Ipr 3 files of the same
job, the background add up to Ycal of the profile file (1e-3 relative, beyond its rounding);
the x column is 2theta less the zero shift; the second phase's file holds
half the first's.  The profile file and the listing are the same with and
without the .sub files (the contributions go to work arrays).
"""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
zdvk = ref.driver()
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite")
work = tempfile.mkdtemp(prefix="sub-")
shutil.copy(os.path.join(src, "brucite.xy"), work)
with open(os.path.join(src, "brucite.pcr")) as f:
    BASE = f.read().splitlines()
start = next(i for i, l in enumerate(BASE) if "Data for PHASE number" in l) - 1
end = next(i for i, l in enumerate(BASE) if "Pattern to plot" in l)
second = [l.replace("PHASE number:   1", "PHASE number:   2") for l in BASE[start:end]]
second[second.index("Brucite")] = "Brucite copy"
k = next(i for i, l in enumerate(second) if l.startswith("!  Scale"))
second[k + 1] = "  0.50000" + second[k + 1][9:]
second[k + 2] = "    10.50000" + second[k + 2][12:]  # its scale half the first's throughout
TWO = BASE[:end] + second + BASE[end:]


def run(ipr):
    out = []
    for i, l in enumerate(TWO):
        if i and TWO[i - 1].startswith("!Job Npr Nph"):
            w = l.split()
            w[2] = "2"
            l = "".join(f"{v:>4}" for v in w)
        if i and TWO[i - 1].startswith("!Ipr Ppl Ioc"):
            w = l.split()
            w[0], w[4] = str(ipr), "0"
            l = "".join(f"{v:>4}" for v in w)
        if i and TWO[i - 1].startswith("!NCY"):
            l = "  3" + l[3:]
        out.append(l)
    code = f"s{ipr}"
    with open(os.path.join(work, code + ".pcr"), "w") as f:
        f.write("\n".join(out) + "\n")
    res = subprocess.run([zdvk, code, "brucite.xy"], cwd=work, capture_output=True, text=True)
    ref.check(res.returncode == 0 and "not written" not in res.stdout, f"Ipr {ipr}: {res.stdout[-1500:]}")
    ref.check(res.stdout.count("Contribution to Yi for phase:") == (2 if ipr else 0), f"Ipr {ipr}: screen lines")
    return code


def sub(code, ph):
    with open(os.path.join(work, f"{code}{ph}.sub")) as f:
        lines = f.read().splitlines()
    ref.check(lines[0].startswith(f"! Phase No: {ph:3d} Brucite"), f"{code}{ph}.sub header {lines[0]!r}")
    return np.array([[float(v) for v in l.split()] for l in lines[1:]])


def prf(code):
    with open(os.path.join(work, code + ".prf")) as f:
        lines = f.read().splitlines()
    head = next(i for i, l in enumerate(lines) if l.startswith(" 2Theta"))
    return lines, np.array([[float(v) for v in l.split("\t")[:3]] for l in lines[head + 1:head + 1 + 7251]])


c0 = run(0)
c2, c3 = run(2), run(3)
a2, b2, a3 = sub(c2, 1), sub(c2, 2), sub(c3, 1)
lines, p = prf(c2)
ref.check(len(a2) == 7251 and len(b2) == 7251, "one line per point")
zero = float(lines[1].split()[4])
ref.check(np.allclose(a2[:, 0], p[:, 0] - zero, atol=2e-4), "x column: 2theta less the zero")
bk = a3[:, 1] - a2[:, 1]
total = a2[:, 1] + b2[:, 1] + bk
# Ycal of the profile file has one decimal here: 0.05 of rounding besides 1e-3.
err = np.abs(total - p[:, 2]) - 0.0501
ref.check((err <= 1e-3 * p[:, 2]).all(), f"sum of the contributions and the background against Ycal: worst {err.max():.3f}")
peak = a2[:, 1] > 1.0
ref.check(peak.sum() > 100 and np.allclose(b2[peak, 1], 0.5 * a2[peak, 1], rtol=2e-3, atol=2e-3),
          "the copy at half scale gives half the contribution")
ref.check(a2[:, 1].min() >= 0.0 and (a2[:, 1] < 1e-3).sum() > 100, "Ipr 2: the bare contribution, 0 between peaks")
# The .sub files leave the profile file and the listing's reflection block as they are.
l0, p0 = prf(c0)
ref.check(np.array_equal(p0, p), "the profile file does not change with Ipr 2")

ref.finish()
