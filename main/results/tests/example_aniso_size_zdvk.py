"""The README's anisotropic, restrained, size-broadened brucite example.

examples/brucite/brucite_aniso_size.pcr run by zdvk in a copy: it converges
with no refusal, to the figures the README quotes (Rwp 15.8, Chi2 6.02 of
all points; R_Bragg 3.86) within a small margin, below the isotropic run's
Rwp 16.9 and Chi2 6.83; the Mg-O restraint holds the bond near 2.10 A; the
refined betas keep b11 = b22 = 2 b12 of the threefold axes.
"""
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

zdvk = ref.driver()
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite")
work = tempfile.mkdtemp(prefix="aniso-size-")
for f in ("brucite.xy", "brucite_aniso_size.pcr"):
    shutil.copy(os.path.join(src, f), work)
r = subprocess.run([zdvk, "brucite_aniso_size", "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=200)
screen = r.stdout + r.stderr
ref.check(r.returncode == 0, f"zdvk ended with status {r.returncode}: {screen[-1500:]}")
for bad in ("cannot run", "not written", "not part of this program yet", "not treated"):
    ref.check(bad not in screen, f"the screen says '{bad}'")
ref.check("Convergence reached" in screen, "no convergence")
with open(os.path.join(work, "brucite_aniso_size.sum")) as f:
    summary = f.read()
m = re.search(r"RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS.*?=> Rp:\s+(\S+)\s+Rwp:\s+(\S+)\s+Rexp:\s+(\S+)\s+Chi2:\s+(\S+)",
              summary, re.S)
ref.check(m is not None, "no R-factors in the summary")
rp, rwp, rexp, chi2 = (float(v) for v in m.groups())
print(f"Rp {rp} Rwp {rwp} Rexp {rexp} Chi2 {chi2}")
ref.check(abs(rwp - 15.8) <= 0.3 and abs(chi2 - 6.02) <= 0.2, f"Rwp {rwp}, Chi2 {chi2}: the README says 15.8, 6.02")
ref.check(rwp < 16.9 and chi2 < 6.83, "not below the isotropic run")
rb = float(re.search(r"=> Bragg R-factor:\s+(\S+)", summary).group(1))
ref.check(abs(rb - 3.86) <= 0.3, f"R_Bragg {rb}")
with open(os.path.join(work, "brucite_aniso_size.out")) as f:
    out = f.read()
d = re.findall(r"\(Mg     - O     \):\s+2\.10000\s+(\S+)", out)
ref.check(d and abs(float(d[-1]) - 2.10) < 0.05, f"Mg-O distance {d[-1:]}")
with open(os.path.join(work, "brucite_aniso_size.pcr")) as f:
    lines = f.read().splitlines()
for label in ("Mg", "O"):
    i = next(k for k, l in enumerate(lines) if l.split()[:1] == [label] and len(l.split()) >= 9)
    b = [float(v) for v in lines[i + 2].split()[:6]]
    ref.check(abs(b[0] - b[1]) < 1e-5 and abs(b[3] - b[0] / 2) < 1e-5 and b[4] == b[5] == 0.0, f"{label} betas {b}")
ref.finish()
