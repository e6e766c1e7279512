"""The intensity file of sequential series (.sav, Rpa 2) and the reflection
files of a profile-matching phase, from zdvk runs of brucite_pm.

.sav: the title without "COMM", Nph, numor and temperature, one line per
reflection of the first wavelength inside the plot range with the
observed intensity (within 10 % of the per-phase file's extracted one), the closing -100; a second run
appends its block.  Hkl 5 and Fou -2 of the same phase list the same
reflections, the .fou moduli of the extracted intensities, a negligible one
with sigma 1; no "not written" line.
"""
import math
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

zdvk = ref.driver()
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite")
work = tempfile.mkdtemp(prefix="sav-")
shutil.copy(os.path.join(src, "brucite.xy"), work)
with open(os.path.join(src, "brucite_pm.pcr")) as f:
    lines = f.read().splitlines()
for i, l in enumerate(lines):
    if i and lines[i - 1].startswith("!Ipr Ppl Ioc"):
        w = l.split()
        w[4], w[11], w[13], w[14] = "0", "2", "5", "-2"
        lines[i] = "".join(f"{v:>4}" for v in w)
with open(os.path.join(work, "pm.pcr"), "w") as f:
    f.write("\n".join(lines) + "\n")


def run():
    res = subprocess.run([zdvk, "pm", "brucite.xy"], cwd=work, capture_output=True, text=True)
    ref.check(res.returncode == 0 and "not written" not in res.stdout, f"zdvk: {res.stdout[-1500:]}")


def text(name):
    with open(os.path.join(work, name)) as f:
        return f.read().splitlines()


run()
sav = text("pm.sav")
ref.check(sav[0] == " Brucite Mg(OH)2, X-ray Cu K-alpha1/K-alpha2, profile matching (constant scale)", f"title {sav[0]!r}")
ref.check(sav[1].split()[0] == "1" and len(sav[1]) == 24, f"Nph line {sav[1]!r}")
ref.check(sav[-1] == "-100", "closing -100")
body = sav[2:-1]
per = text("pm1.hkl")  # h k l mult Y1 Y2 T H, code-1 reflections
obs = {tuple(int(v) for v in l.split()[:3]): float(l.split()[4]) for l in per[2:] if l.strip()}
ref.check(len(body) > 20 and len(body) <= len(obs), f"{len(body)} .sav lines for {len(obs)} reflections")
for l in body:
    h = (int(l[0:4]), int(l[4:8]), int(l[8:12]))
    I, T, d = float(l[16:30]), float(l[30:42]), float(l[42:54])
    # .sav takes the partitioned Iobs, the per-phase file the extracted value before the window fraction.
    ref.check(5.0 <= T <= 150.0 and abs(I - obs[h]) <= 0.1 * max(1.0, abs(I)), f"{h}: {I} against {obs[h]}")
hkl = [l for l in text("pm.hkl")[3:] if l.strip()]
fou = [l for l in text("pm.fou")[1:] if l.strip()]
ref.check([l[:12] for l in hkl] == [l[:12] for l in fou] and len(hkl) == len(obs), "Hkl 5 and Fou -2 list the same reflections")
ref.check(all(float(l[12:20]) >= 0 and (float(l[12:20]) >= 0.01 or float(l[20:28]) == 1.0) for l in fou)
          and sum(float(l[12:20]) > 1 for l in fou) > 20, "Fou -2: moduli of the extracted intensities, sigma 1 for negligible ones")
ref.check(all(abs(float(l.split()[4]) - math.sqrt(float(l.split()[8]))) < 1e-3 for l in hkl), "Hkl 5: S.Factor = sqrt(F^2)")
run()
ref.check(len(text("pm.sav")) == 2 * len(sav), "a second run appends its block")

ref.finish()
