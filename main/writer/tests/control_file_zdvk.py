"""The control file a zdvk run rewrites is read by the next run.

wide: brucite with its sixth Chebyshev background coefficient fixed at
      -36021868 and one cycle, which takes the refined coefficients as far,
      beyond their F12.3 fields at the start of the line: the rewritten
      file holds no field of asterisks, keeps the fixed value, and a second
      run reads it and ends normally.
"""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

zdvk = ref.driver()
case = ref.args()[0]
examples = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite")
work = tempfile.mkdtemp(prefix=f"control-file-{case}-")


def run():
    return subprocess.run([zdvk, "brucite", "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=120)


def wide_case():
    for f in ("brucite.pcr", "brucite.xy"):
        shutil.copy(os.path.join(examples, f), work)
    p = os.path.join(work, "brucite.pcr")
    lines = open(p).read().split("\n")
    k = next(i for i, l in enumerate(lines) if "Background coefficients/codes" in l) + 1
    w = lines[k].split()
    w[5] = "-36021868.0"
    lines[k] = " ".join(w)
    k = next(i for i, l in enumerate(lines) if l.startswith("!NCY")) + 1
    w = lines[k].split()
    w[0] = "1"
    lines[k] = " " + " ".join(w)
    open(p, "w").write("\n".join(lines))
    r = run()
    ref.check(r.returncode == 0, f"first run: status {r.returncode}: {r.stdout[-800:]}")
    text = open(p).read()
    ref.check("*" not in text, "the rewritten control file holds asterisks:\n" + text[:1500])
    lines = text.split("\n")
    k = next(i for i, l in enumerate(lines) if "Background coefficients/codes" in l) + 1
    values = [float(v) for v in lines[k].split()]
    ref.check(len(values) == 6 and values[5] == -36021868.0, f"the fixed coefficient: {lines[k]!r}")
    r = run()
    ref.check(r.returncode == 0 and "=> END" in r.stdout, f"second run: status {r.returncode}: {r.stdout[-800:]}")


{"wide": wide_case}[case]()
shutil.rmtree(work, ignore_errors=True)
ref.finish()
