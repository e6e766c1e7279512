"""The final Chi2 of a run is that of the values it writes to the control file.

Each case stops the cycles before convergence, with large last shifts, then
runs the rewritten control file for one cycle: its first Chi2 (before any
shift) must be the first run's final Chi2 within 0.1 %.  The final Chi2 of
the screen, of the summary and of the rewritten file's comment line must be
one value.

brucite: the bundled example stopped after 8 of its cycles.
chebyshev12: brucite over 5-70 deg with twelve Chebyshev background terms
      refined from a flat start, stopped after 2 cycles.
"""
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

zdvk = ref.driver()
case = ref.args()[0]
source = os.environ["TELK_SOURCE_DIR"]
examples = os.path.join(source, "examples", "brucite")
work = tempfile.mkdtemp(prefix=f"final-chi2-{case}-")
pcr = os.path.join(work, "brucite.pcr")

CHI2 = r"Global user-weigthed Chi2 \(Bragg contrib\.\): *(\S+)"


def set_cycles(n):
    lines = open(pcr).read().split("\n")
    k = next(i for i, l in enumerate(lines) if l.startswith("!NCY")) + 1
    w = lines[k].split()
    lines[k] = f"{n:3d}" + lines[k][lines[k].index(w[0]) + len(w[0]):]
    open(pcr, "w").write("\n".join(lines))


def run():
    r = subprocess.run([zdvk, "brucite", "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=120)
    ref.check(r.returncode == 0, f"status {r.returncode}: {r.stdout[-800:]}")
    return r.stdout


def check(cycles):
    set_cycles(cycles)
    first = run()
    ref.check("Convergence reached" not in first, "the first run converged: its last shifts are not large")
    final = float(re.findall(CHI2, first)[-1])
    summary = [float(v) for v in re.findall(CHI2, open(os.path.join(work, "brucite.sum")).read())]
    ref.check(len(summary) == 1 and abs(summary[0] - final) <= 5e-3 * final,
              f"the summary's final Chi2 {summary}, the screen's {final}")
    header = re.search(r"! Current global Chi2 \(Bragg contrib\.\) = *(\S+)", open(pcr).read())
    ref.check(header and abs(float(header.group(1)) - final) <= 1e-3 * final,
              f"the rewritten file's Chi2 {header and header.group(1)}, the screen's {final}")
    set_cycles(1)
    start = float(re.findall(CHI2, run())[0])
    ref.check(abs(start - final) <= 1e-3 * final,
              f"the rewritten file starts at Chi2 {start}, the first run ended at {final}")


if case == "brucite":
    for f in ("brucite.pcr", "brucite.xy"):
        shutil.copy(os.path.join(examples, f), work)
    check(8)
elif case == "chebyshev12":
    shutil.copy(os.path.join(source, "main", "writer", "tests", "data", "brucite-fitted-range.pcr"), pcr)
    shutil.copy(os.path.join(examples, "brucite.xy"), work)
    check(2)
shutil.rmtree(work, ignore_errors=True)
ref.finish()
