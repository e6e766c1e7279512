"""The README's run with a resolution file: examples/brucite/brucite_res.pcr
(Res 1, brucite.irf holding the diffractometer's part of the widths) refined
by zdvk in a copy of the example.  It converges before NCY with the README's
Rwp and Chi2, the listing carries the file's resolution block, and the
sample's refined V, W, X plus the file's equal the widths that brucite.pcr
(no file) refines to, within their e.s.d.s.
"""
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

zdvk = ref.driver()
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite")
work = tempfile.mkdtemp(prefix="example-resolution-")
for f in ("brucite.xy", "brucite.pcr", "brucite_res.pcr", "brucite.irf"):
    shutil.copy(os.path.join(src, f), work)


def text(name):
    with open(os.path.join(work, name)) as f:
        return f.read()


def run(code):
    res = subprocess.run([zdvk, code, "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=120)
    ref.check(res.returncode == 0, f"zdvk {code} ended with status {res.returncode}: {res.stdout[-1500:]}")
    ref.check("Not treated by this program" not in res.stdout, f"{code}: refused: {res.stdout[-800:]}")
    return res.returncode == 0


def widths(code):
    """Refined V, W, X with their e.s.d.s from the final parameter list."""
    out = {}
    for name, v, s in re.findall(r"->  Parameter number\s+\d+ : (\S+)\s+(\S+)\s*\( \+/-\s+(\S+)\s*\)", text(code + ".out")):
        out[name.split("-")[0]] = (float(v), float(s))
    return [out[k] for k in ("V", "W", "X")]


if run("brucite") and run("brucite_res"):
    out = text("brucite_res.out")
    ref.check("Convergence reached at this CYCLE" in out, "brucite_res: no convergence before NCY")
    ref.check(" => Instrumental Resolution read from file: brucite.irf" in out, "brucite_res: no resolution block")
    m = re.search(r" => Rp:\s*(\S+)\s+Rwp:\s*(\S+)\s+Rexp:\s*(\S+)\s+Chi2:\s*(\S+)", text("brucite_res.sum"))
    rp, rwp, rexp, chi2 = (float(v) for v in m.groups())
    print(f"brucite_res: Rp {rp} Rwp {rwp} Rexp {rexp} Chi2 {chi2}")
    ref.check(abs(rwp - 16.9) <= 0.05 and abs(chi2 - 6.81) <= 0.02, f"brucite_res: Rwp {rwp}, Chi2 {chi2}")
    inst = [float(v) for v in text("brucite.irf").splitlines()[2].split()]
    for name, (sv, ss), (tv, ts), i in zip("VWX", widths("brucite_res"), widths("brucite"), (inst[1], inst[2], inst[3])):
        ref.check(abs(sv + i - tv) <= max(ss, ts),
                  f"{name}: sample {sv} + instrument {i} against {tv} refined without the file (e.s.d. {ss}, {ts})")

# A profile number no integer holds is refused, naming the file and its line.
lines = text("brucite.irf").splitlines()
for bad in ("PROF 1e30 0 0 0", "PROF -4e9 0 0 0"):
    with open(os.path.join(work, "brucite.irf"), "w") as f:
        f.write("\n".join(lines[:2] + [bad] + lines[2:]) + "\n")
    res = subprocess.run([zdvk, "brucite_res", "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=120)
    ref.check(res.returncode != 0, f"{bad}: zdvk ended with status 0")
    ref.check("Profile number out of range in the resolution file: brucite.irf, line 3" in res.stdout,
              f"{bad}: {res.stdout[-600:]}")
    ref.check("default profile function was selected" not in res.stdout, f"{bad}: run went on")
ref.finish()
