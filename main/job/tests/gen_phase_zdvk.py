"""A phase given by generators in zdvk: the base form of the space-group
constructor, which derives no symbol of its own from the generators.

brucite (P -3 m 1) with its symmetry given as the generators -y,x-y,z;
-y,-x,z; -x,-y,-z (Isy -1, GEN): the listing has no "Generalized Hall
Symbol" line and reports no group number, where the same phase given by
its symbol reports group 164.
"""
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

zdvk = ref.driver()
source = os.environ["TELK_SOURCE_DIR"]
examples = os.path.join(source, "examples", "brucite")
work = tempfile.mkdtemp(prefix="gen-phase-")
for f in ("brucite.pcr", "brucite.xy"):
    shutil.copy(os.path.join(examples, f), work)
text = open(os.path.join(work, "brucite.pcr")).read()
text = re.sub(r"(?m)^ *60( +0\.10)", r"  1\1", text)
head = "   3   0   0 0.0 0.0 1.0   0   0   0   0   0         58.320   0   7   0"
ref.check(head in text and "P -3 m 1                  <--Space group symbol\n" in text, "the example's phase lines")
open(os.path.join(work, "sym.pcr"), "w").write(text)
gen = text.replace(head, head.replace("   0   0   0   0   0    ", "   0   0  -1   0   0    "))
gen = gen.replace("P -3 m 1                  <--Space group symbol\n",
                  "P -3 m 1                  <--Space group symbol\n!Nsym Cen Laue MagMat\n   3   2   9   0\n"
                  "GEN  -y,x-y,z\nSYMM -y,-x,z\nSYMM -x,-y,-z\n")
open(os.path.join(work, "gen.pcr"), "w").write(gen)

for code in ("sym", "gen"):
    r = subprocess.run([zdvk, code, "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=120)
    ref.check(r.returncode == 0, f"{code}: status {r.returncode}: {r.stdout[-600:]}")
    out = open(os.path.join(work, code + ".out")).read()
    if code == "gen":
        ref.check(" => Generalized Hall Symbol:" not in out, "gen: no generalized Hall symbol is derived")
        ref.check(re.search(r"=>   Number of Space group: +0\n", out) is not None, "gen: no group number from the table")
    else:
        ref.check(re.search(r"=>   Number of Space group: +164\n", out) is not None, "sym: group 164")
shutil.rmtree(work)
ref.finish()
