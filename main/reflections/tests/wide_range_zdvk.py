"""Ranges with far too many reflections: brucite's 2theta range read as Q
(Uni 3) or as s (Uni 4), with its own cell and with a cell of 31 x 31 x 47 A
whose estimate of the reflections passes the largest int.  zdvk refuses
each alike, naming the limit and the pattern, and ends non-zero.
"""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

zdvk = ref.driver()
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite")
work = tempfile.mkdtemp(prefix="wide-range-")
shutil.copy(os.path.join(src, "brucite.xy"), work)
base = open(os.path.join(src, "brucite.pcr")).read()
job = "   0   7   1  -5   0   0   1   0   0   0   1   0   0   0   0   0   0   0   0"
cell = "   3.150000   3.150000   4.770000  90.000000  90.000000 120.000000"
ref.check(job in base and cell in base, "the job and cell lines of brucite.pcr")
for uni in (3, 4):
    for name, a, c in (("own", "3.150000", "4.770000"), ("big", "31.000000", "47.000000")):
        code = f"uni{uni}{name}"
        text = base.replace(job, job[:-16] + f"{uni:4d}   0   0   0", 1)
        text = text.replace(cell, f"  {a:>9}  {a:>9}  {c:>9}  90.000000  90.000000 120.000000", 1)
        open(os.path.join(work, code + ".pcr"), "w").write(text)
        res = subprocess.run([zdvk, code, "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=120)
        ref.check(res.returncode != 0 and " Too many reflections" in res.stdout and "For pattern number:" in res.stdout
                  and "bad_alloc" not in res.stdout, f"{code}: status {res.returncode}: {res.stdout[-300:]}")
shutil.rmtree(work, ignore_errors=True)
ref.finish()
