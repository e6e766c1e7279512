"""The summary's conditions of a pattern give the wavelength the run ended
with: the magnetic example with its wavelength refined from a start of
1.91281 (the data were made at 1.9), through zdvk.  The summary's
" => Wavelengths:" line holds the refined value of its results, the
listing's the start (it is the log of the set-up), and the summary reads
whole: every other line as the run wrote it.
"""
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

zdvk = ref.driver()
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "magnetic")
work = tempfile.mkdtemp(prefix="wavelength-")
shutil.copy(os.path.join(src, "afm.dat"), work)
lines = open(os.path.join(src, "afm.pcr")).read().split("\n")
for i, l in enumerate(lines):
    if l.startswith("!  Zero    Code"):
        lines[i + 1] = "  0.00000    0.0  0.00000    0.0  0.00000    0.0 1.912810   41.00   0"
    if "!Number of refined parameters" in l:
        lines[i] = "       4    !Number of refined parameters"
    if l.startswith("! Lambda1"):
        lines[i + 1] = " 1.912810 1.912810" + lines[i + 1][18:]
open(os.path.join(work, "afm.pcr"), "w").write("\n".join(lines))
r = subprocess.run([zdvk, "afm", "afm.dat"], cwd=work, capture_output=True, text=True, timeout=120)
ref.check(r.returncode == 0, f"zdvk ended with status {r.returncode}: {r.stdout[-1500:]}")
summary = open(os.path.join(work, "afm.sum")).read()
listing = open(os.path.join(work, "afm.out")).read()
refined = float(re.search(r" => Refined wavelength:\s+(\S+)", summary).group(1))
shown = [float(v) for v in re.search(r"\n => Wavelengths: (.{8})(.{8})\n", summary).groups()]
start = [float(v) for v in re.search(r"\n => Wavelengths: (.{8})(.{8})\n", listing).groups()]
print(f"refined {refined}, summary's conditions {shown}, listing's {start}")
ref.check(abs(refined - 1.9) < 0.002, f"the refined wavelength {refined}")
ref.check(shown == [round(refined, 5)] * 2, f"the summary's conditions give {shown}, the refinement {refined}")
ref.check(start == [1.91281, 1.91281], f"the listing's conditions give {start}, the start 1.91281")
# The lines around it as written: the write went over the two fields only.
around = summary[:summary.index("\n => Wavelengths: ")].split("\n")[-1], \
    summary[summary.index("\n => Wavelengths: ") + 1:].split("\n")[1]
ref.check(around[0].startswith(" => X-Y type of data") and around[1].startswith(" => Cos(Monochromator angle)="),
          f"the lines around the conditions' wavelengths: {around}")
ref.check("Run finished at:" in summary.rstrip().split("\n")[-1], "the summary ends as written")
ref.finish()
