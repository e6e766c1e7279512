"""A phase that contributes to no active pattern gets no result file.

The two-pattern brucite of data/brucite_anomalous.pcr (no anomalous pair)
with a second phase, "Spare", whose contributions are 0 0: the run writes
the scene file of Brucite and none of Spare, and lists no reflections for it.
"""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

zdvk = ref.driver()
root = os.environ["TELK_SOURCE_DIR"]
work = tempfile.mkdtemp(prefix="excluded-")
for name in ("b1.xy", "b2.xy"):
    shutil.copy(os.path.join(root, "examples", "brucite", "brucite.xy"), os.path.join(work, name))
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "brucite_anomalous.pcr")) as f:
    text = f.read()

rule = "!-------------------------------------------------------------------------------\n"
head, phase = text.split(rule + "!  Data for PHASE number:   1", 1)
phase = rule + "!  Data for PHASE number:   1" + phase
phase, tail = phase.split("!  2Th1/TOF1")
spare, lines = [], phase.replace("Brucite\n", "Spare\n", 1).replace("\n 1 1\n", "\n 0 0\n").split("\n")
k = 0
while k < len(lines) and not lines[k].startswith("!-------> Profile"):
    if lines[k].startswith(("!Irf Npr", "! Pr1")):
        k += 2  # no pattern-and-phase lines for a phase in no pattern
        continue
    spare.append(lines[k])
    k += 1
head = head.replace("!Nph Dum Ias Nre Cry Opt Aut\n   1", "!Nph Dum Ias Nre Cry Opt Aut\n   2")
head = head.replace("   1   0  !-> Patt#: 1", "   0   0  !-> Patt#: 1").replace("  -1   0  !-> Patt#: 2", "   0   0  !-> Patt#: 2")
with open(os.path.join(work, "ex.pcr"), "w") as f:
    f.write(head + phase + "\n".join(spare) + "\n!  2Th1/TOF1" + tail)

res = subprocess.run([zdvk, "ex"], cwd=work, capture_output=True, text=True)
ref.check(res.returncode == 0, f"status {res.returncode}: {res.stdout[-1500:]}")
ref.check(os.path.exists(os.path.join(work, "ex1.ykvx")), "the scene file of the phase in the patterns")
ref.check(not os.path.exists(os.path.join(work, "ex2.ykvx")), "no scene file of the phase in no pattern")
out = open(os.path.join(work, "ex.out")).read()
ref.check("Phase No:   1" in out and "Phase No:   2" not in out, "no reflection list of the phase in no pattern")
ref.finish()
