"""Where the refined control file goes when the run ends worse than the file
began, with zdvk on brucite (3 cycles, final Chi2 near 7).

The head line "! Current global Chi2 (Bragg contrib.) =" gives the reference:
0.5 makes the final Chi2 more than 1.2 times it, so with Pcr 1 and with Pcr 3
alike the screen gives the three warning lines, the refined file is CODE.new
and CODE.pcr is left as it was; 1000 keeps Pcr 1 writing CODE.pcr, no
warning and no .new.
"""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

zdvk = ref.driver()
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite")
work = tempfile.mkdtemp(prefix="pcr-chi2-")
shutil.copy(os.path.join(src, "brucite.xy"), work)
with open(os.path.join(src, "brucite.pcr")) as f:
    BASE = f.read()
WARNING = [" W A R N I N G! ",
           " Current parameters not saved to the current PCR file: final(Chi2) > 1.2*initial(Chi2) ",
           " Current parameters are saved in a file of extension NEW "]

for code, pcr, chi2, worse in (("w1", 1, 0.5, True), ("w3", 3, 0.5, True), ("k1", 1, 1000.0, False)):
    text = BASE.replace("\n! Files =>", f"\n! Current global Chi2 (Bragg contrib.) = {chi2:11.4f}\n! Files =>", 1)
    text = text.replace("   0   0   1   0   1   0   4", f"   0   0   1   0   {pcr}   0   4", 1).replace(" 60  0.10", "  3  0.10", 1)
    with open(os.path.join(work, code + ".pcr"), "w") as f:
        f.write(text)
    res = subprocess.run([zdvk, code, "brucite.xy"], cwd=work, capture_output=True, text=True)
    ref.check(res.returncode == 0, f"{code}: status {res.returncode}: {res.stdout[-800:]}")
    shown = all(any(line.endswith(w) for line in res.stdout.splitlines()) for w in WARNING)
    ref.check(shown == worse, f"{code} (Pcr {pcr}, reference {chi2}): the warning lines {'missing' if worse else 'shown'}")
    new = os.path.join(work, code + ".new")
    ref.check(os.path.exists(new) == worse, f"{code}: {code}.new {'missing' if worse else 'written'}")
    with open(os.path.join(work, code + ".pcr")) as f:
        ref.check((f.read() == text) == worse, f"{code}: {code}.pcr {'rewritten' if worse else 'not rewritten'}")
ref.finish()
