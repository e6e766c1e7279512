"""The symbol of a Shubnikov phase in the files zdvk writes.

A magnetic phase given by its Shubnikov group (Jbt 10, Isy 2) whose symbol
line carries its comment from column 20 on ("P_I m'm'm          <--..."),
with two magnetic domains, calculated once (Job 3): the .prf head and the
domain scene files name the group by its symbol alone, the rewritten control
file keeps the group's lines as they were read, and a second run of that
file writes the same files.
"""
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

zdvk = ref.driver()
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "main", "kernels", "tests", "data", "mag_shub.pcr")
with open(src) as f:
    PCR = f.read()
SYMBOL = "P_I m'm'm"

pcr = PCR.replace("\n   1   0   1  -5", "\n   3   0   1  -5", 1)
pcr = pcr.replace("       3    !Number of refined parameters", "       0    !Number of refined parameters")
pcr = re.sub(r"\b(21|31)\.00\b", " 0.00", pcr)
pcr = pcr.replace("FeO synthetic antiferromagnet\n", "FeO synthetic antiferromagnet\nCOMMANDS\n"
                  "MAGDOM u,v,w,0.0 : 0.60 0.00\nMAGDOM -u,-v,-w,0.0 : 0.40 0.00\nEND COMMANDS\n")
ctl = "   2   0   0 0.0 0.0 1.0  10   0   2   0   0         0.000   0   0   0\n"
assert ctl in pcr
pcr = pcr.replace(ctl, ctl[:-2] + "1\n!Jvi Jdi Hel Sol Mom Ter  Brind   RMua   RMub   RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains\n"
                  "   0   0   0   0   0   0  1.0000  0.0000  0.0000  0.0000    3      0      0   2\n")
assert "P_I m'm'm          <--Magnetic Space group symbol" in pcr

work = tempfile.mkdtemp(prefix="shubnikov-")


def run():
    res = subprocess.run([zdvk, "shub"], cwd=work, capture_output=True, text=True, timeout=60)
    ref.check(res.returncode == 0, f"zdvk failed:\n{(res.stdout + res.stderr)[-800:]}")
    files = {}
    for name in ("shub.prf", "shub_ph1_dom1.ykvx", "shub_ph1_dom2.ykvx", "shub.pcr"):
        path = os.path.join(work, name)
        ref.check(os.path.exists(path), f"{name} not written")
        files[name] = open(path).read() if os.path.exists(path) else ""
    return files


with open(os.path.join(work, "shub.pcr"), "w") as f:
    f.write(pcr)
first = run()
head = first["shub.prf"].splitlines()[0] if first["shub.prf"] else ""
m = re.search(r"SPGR: (.{20})", head)
ref.check(m and m.group(1).rstrip() == SYMBOL, f".prf head names the group {m.group(1) if m else head!r}")
for d in (1, 2):
    lines = [l.rstrip() for l in first[f"shub_ph1_dom{d}.ykvx"].splitlines() if l.startswith("SPACEG")]
    ref.check(lines == ["SPACEG " + SYMBOL], f"domain {d} scene file: {lines}")
# The group's block is written back as it was read.
block = lambda t: t[t.index("P_I m'm'm"):t.index("!Atom", t.index("P_I m'm'm"))] if "P_I m'm'm" in t else ""
ref.check(block(first["shub.pcr"]) == block(pcr), "the Shubnikov block of the rewritten control file differs:\n"
          + block(first["shub.pcr"]))
second = run()
for name in ("shub.prf", "shub_ph1_dom1.ykvx", "shub.pcr"):
    a = [l for l in first[name].splitlines() if "Date" not in l and "Time" not in l]
    b = [l for l in second[name].splitlines() if "Date" not in l and "Time" not in l]
    ref.check(a == b, f"{name} differs after reading the rewritten control file")

ref.finish()
