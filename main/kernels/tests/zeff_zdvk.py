"""A hydrogen-like Zeff that the refinement drives to zero or below stops zdvk.

The flipping-ratio example with its QUAD atom's Zeff (2.0, radial model 3)
tied to the occupancy as parameter 1 with multiplier -9 and the occupancy
started at 0.05: the cycles' shifts take Zeff to -3.4. The next cycle
stops with "Zeff smaller or equal zero in hydrogen-like radial function",
names the atom and its charge, ends with a non-zero status and leaves the
control file as it was. The same file with Zeff free of the occupancy runs
to its end.
"""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

zdvk = ref.driver()
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "flipping")
with open(os.path.join(src, "dz2.pcr")) as f:
    DZ2 = f.read()


def edit(text, old, new):
    ref.check(old in text, f"the example has no {old!r}")
    return text.replace(old, new, 1)


def run(pcr):
    work = tempfile.mkdtemp(prefix="zeff-")
    shutil.copy(os.path.join(src, "dz2.int"), work)
    path = os.path.join(work, "dz2.pcr")
    with open(path, "w") as f:
        f.write(pcr)
    res = subprocess.run([zdvk, "dz2"], cwd=work, capture_output=True, text=True, timeout=60)
    with open(path) as f:
        return res.returncode, res.stdout + res.stderr, f.read()


base = edit(DZ2, "\n  12  0.01", "\n   3  0.01")
base = edit(base, "   0.00000   1.00000   0.00000   6.00000", "   0.00000   1.00000   0.00000   2.00000")
tied = edit(base, "      0.00      0.00      0.00     21.00", "      0.00      0.00      0.00    -19.00")
tied = edit(tied, "       2    !Number", "       1    !Number")
tied = edit(tied, "\n   0.60000   0.00000", "\n   0.05000   0.00000")

rc, out, after = run(tied)
ref.check(rc != 0, f"zdvk ended with status 0 after Zeff went below zero:\n{out[-1200:]}")
lines = [l.strip() for l in out.splitlines()]
ref.check("=> Zeff smaller or equal zero in hydrogen-like radial function" in lines,
          f"no stop for Zeff <= 0:\n{out[-1200:]}")
said = [l for l in lines if l.startswith("=> Atom Ni3 (QUAD): Zeff = ")]
ref.check(said and float(said[0].split("=")[-1]) <= 0.0, f"the atom and its charge: {said}")
stop = out.find("Zeff smaller or equal zero")
ref.check(stop > 0 and "CYCLE:" not in out[stop:], "the cycles went on past the stop")
ref.check(after == tied, "the control file was changed by the stopped run")

rc, out, _ = run(base)
ref.check(rc == 0 and "Zeff smaller" not in out, f"the untied file does not run to its end:\n{out[-800:]}")

ref.finish()
