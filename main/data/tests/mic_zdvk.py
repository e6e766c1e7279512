"""The micro-structure file (.mic) of a Res 1 brucite run through zdvk.

Per reflection betaG, betaL and beta recomputed in numpy from the listed
widths, and the averages from the listed sizes and strains.  An instrument
with a negative Gaussian variance gives resolution-limited lines, no NaN,
and the "cannot be calculated" summary.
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
work = tempfile.mkdtemp(prefix="mic-")
shutil.copy(os.path.join(src, "brucite.xy"), work)
with open(os.path.join(src, "brucite.pcr")) as f:
    BASE = f.read()
LAM = 1.540560


def variant(uvwxy):
    """The brucite control file with Res 1, a resolution file and U..Y."""
    lines = BASE.splitlines()
    out = []
    for i, l in enumerate(lines):
        prev = lines[i - 1] if i else ""
        if prev.startswith("!Job Npr Nph"):
            w = l.split()
            w[11] = "1"
            l = "".join(f"{v:>4}" for v in w)
        if l.startswith("!Ipr Ppl Ioc"):
            out += ["!  Resolution file for Pattern#   1", "inst.irf"]
        if prev.startswith("!       U         V"):
            w = l.split()
            w[:5] = [f"{v:.6f}" for v in uvwxy]
            l = "   " + "   ".join(w)
        out.append(l)
    return "\n".join(out) + "\n"


def run(code, uvwxy, inst):
    with open(os.path.join(work, code + ".pcr"), "w") as f:
        f.write(variant(uvwxy))
    with open(os.path.join(work, "inst.irf"), "w") as f:
        f.write("Brucite instrument\n" + " ".join(str(v) for v in inst) + "\n")
    r = subprocess.run([zdvk, code, "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=120)
    ref.check(r.returncode == 0, f"{code}: zdvk ended with status {r.returncode}: {r.stdout[-1500:]}")
    path = os.path.join(work, code + "1.mic")
    ref.check(os.path.exists(path), f"{code}: no {code}1.mic written: {r.stdout[-800:]}")
    with open(path) as f:
        return f.read()


text = run("m1", (0.0, 0.006, 0.003, 0.06, 0.02), (0.0, 0.004, 0.002, 0.04, 0.0, 0.0))
ref.check("nan" not in text.lower(), "NaN in the .mic file")
ref.check(text.startswith("!  MICRO-STRUCTURAL ANALYSIS FROM ZANDROVI"), "header missing")
rows = [l for l in text.splitlines() if l and not l.startswith("!") and len(l) >= 184]
ref.check(len(rows) > 5, f"only {len(rows)} reflection lines")
fields = [(0, 10), (10, 20), (20, 30), (30, 40), (40, 50), (50, 60), (60, 70), (70, 80), (80, 90), (90, 100),
          (100, 110), (130, 138)]
a = np.array([[float(l[i:j]) for i, j in fields] for l in rows])
s, HGo, HGi, HLo, HLi, bG, bL, b, _, size, strain, tt = a.T
Z = np.cos(np.radians(tt / 2.0)) / LAM
betaG = Z * np.sqrt(np.abs((0.018578455 * HGo) ** 2 - (0.018578455 * HGi) ** 2))
betaL = 0.027415568 * Z * (HLo - HLi)
q = np.abs(betaL / (1.7724539 * np.where(betaG > 1e-8, betaG, 1.0)))
beta = np.where(betaG > 1e-8,
                betaG / ((-0.88622695 - 0.234 * np.exp(-2.176 * q)) * q + 0.5 * np.sqrt(np.pi * q * q + 4.0)), betaL)
for name, got, want in (("betaG", bG, betaG), ("betaL", bL, betaL), ("beta", b, beta)):
    ref.check(np.allclose(got, 1000.0 * want, rtol=1e-4, atol=2e-3),
              f"{name}: max difference {np.max(np.abs(got - 1000.0 * want))}")
ref.check(np.allclose(s, 2.0 * np.sin(np.radians(tt / 2.0)) / LAM, rtol=1e-3, atol=1e-4), "s=1/d differs")
sz = size[size < 99999.0]
st = strain[strain > 0.0]
m = re.search(r"Average apparent size   and standard deviation \(anisotropy\): +([\d.]+) \( +([\d.]+)\)", text)
ref.check(m is not None and sz.size > 0, "no average apparent size")
ref.check(abs(float(m.group(1)) - sz.mean()) <= 1e-4 * sz.mean() + 0.01, f"average size {m.group(1)} vs {sz.mean()}")
ref.check(abs(float(m.group(2)) - sz.std()) <= 1e-3 * sz.mean() + 0.02, f"size spread {m.group(2)} vs {sz.std()}")
m = re.search(r"Average maximum strain and standard deviation \(anisotropy\): +([\d.]+) \( +([\d.]+)\)", text)
ref.check(m is not None and st.size > 0, "no average maximum strain")
ref.check(abs(float(m.group(1)) - st.mean()) <= 1e-4 * st.mean() + 1e-4, f"average strain {m.group(1)} vs {st.mean()}")

# A negative instrumental variance: every line resolution limited, no NaN.
text = run("m2", (0.0, 0.0, 0.01, 0.06, 0.0), (0.0, 0.0, -0.001, 0.04, 0.0, 0.0))
ref.check("nan" not in text.lower(), "NaN in the resolution-limited .mic file")
limited = [l for l in text.splitlines() if l.endswith(" <- Resolution limited")]
ref.check(len(limited) > 5, f"only {len(limited)} resolution-limited lines")
ref.check(all(len(l) == 7 * 8 + 4 * 6 + len(" <- Resolution limited") for l in limited), "limited line layout")
ref.check("  Average apparent size cannot be calculated (no size broadening)! " in text, "size block missing")
ref.check("  Average apparent strain cannot be calculated! " in text, "strain block missing")
ref.finish()
