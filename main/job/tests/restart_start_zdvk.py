"""The final figures of an unconverged refinement of the cell are where a run
of its rewritten control file starts.

brucite (the bundled example) with the cell refined for 3 cycles from 3.15,
4.77, the rest fixed near its refined values: the Lorentz-polarisation factor
of every reflection, its instrumental widths and the length of the (0 0 1)
texture axis follow the refined cell.  The run of the rewritten file with the
same codes starts at the first run's final Chi2; with every code 0 its
profile (.prf) and its reflection list give the first run's Rp, Rwp and
Bragg R.

cell:  no axial divergence: Chi2, Rp, Rwp within 3e-5 and Bragg R within
       1e-4, what the cell's six written decimals leave (a change of 1e-6 A
       in a moves Rp by 2.4e-5 and Bragg R by 4.2e-5; Chi2 1.4e-5 here).
res:   the same with the instrumental widths of brucite.irf (Res 1).
axial: S_L = D_L = 0.03 (not refined): within 1e-4, the axial-divergence
       profile being smooth in the peak position (its quadrature geometry in
       double precision; in single precision the gap was 2e-3).
example: the bundled brucite.pcr and brucite_aniso_size.pcr as shipped
       (S_L = D_L, zero and cell refined to convergence): the rewritten file
       starts within 1e-4 of the final Chi2 (before: 1.8e-4 and 1.3e-3);
       brucite.pcr with its cell fixed and brucite_aniso_size.pcr run three
       times, each run from the file the one before wrote.  brucite_pm.pcr
       (profile matching, K-alpha1/K-alpha2) restarts from the reflection
       file it wrote, which holds the first wavelength's intensities: each
       K-alpha2 reflection takes its K-alpha1 value (before: 7e-3 on Chi2).
       Within 3e-4: the file holds the intensities extracted by the final
       pass, one extraction step past those of the final Chi2, and each step
       moves this Chi2 by about 1.6e-4.
Before the factors followed the cell the gaps were 4e-4 (cell, res) and
2.4e-3 (axial) on Chi2.
"""
import os
import re
import shutil
import subprocess
import tempfile

import numpy as np

import telk_reference as ref

zdvk = ref.driver()
case = ref.args()[0]
source = os.environ["TELK_SOURCE_DIR"]
examples = os.path.join(source, "examples", "brucite")
work = tempfile.mkdtemp(prefix=f"restart-start-{case}-")
pcr = os.path.join(work, "brucite.pcr")
CHI2 = r"Global user-weigthed Chi2 \(Bragg contrib\.\): *(\S+)"
NUM = re.compile(r"-?\d+\.\d+")


def zero_codes(line):
    return NUM.sub(lambda m: "0." + "0" * (len(m.group(0)) - 2 - m.group(0).startswith("-")), line)


def edit(cycles, codes):
    """NCY; codes 'cell' refines a, c (the rest fixed), 'none' fixes all."""
    L = open(pcr).read().split("\n")
    out = list(L)
    for i, l in enumerate(L):
        if l.startswith("!NCY"):
            w = L[i + 1].split()
            out[i + 1] = f"{cycles:3d}" + L[i + 1][L[i + 1].index(w[0]) + len(w[0]):]
        if "!Number of refined parameters" in l:
            out[i] = f"{2 if codes == 'cell' else 0:8d}    !Number of refined parameters"
        if l.startswith("!  Zero"):
            f = L[i + 1].split()
            f[1] = "0.00"
            out[i + 1] = "  " + "  ".join(f)
        if l.startswith("!   Background coefficients"):
            for j in range(i + 2, i + 9, 2):
                out[j] = zero_codes(L[j])
        if l.startswith("!Atom"):
            j = i + 1
            while not L[j].startswith("!"):
                out[j + 1] = zero_codes(L[j + 1])
                j += 2
        if l.startswith(("!  Scale", "!       U", "!  Pref1")):
            out[i + 2] = zero_codes(L[i + 2])
        if l.startswith("!     a"):
            out[i + 2] = ("   11.00000   11.00000   21.00000    0.00000    0.00000   11.00000" if codes == "cell"
                          else zero_codes(L[i + 2]))
    open(pcr, "w").write("\n".join(out))


def start_values(axial):
    """The example near its refined values, the cell at its start."""
    L = open(pcr).read().split("\n")
    for i, l in enumerate(L):
        if l.startswith("!  Scale"):
            L[i + 1] = "  0.25600" + L[i + 1][9:]
        if l.startswith("!  Pref1"):
            L[i + 1] = "  0.70000" + L[i + 1][9:]
            if not axial:
                L[i + 1] = L[i + 1][:-18] + "  0.00000  0.00000"
    open(pcr, "w").write("\n".join(L))


def run(code="brucite"):
    r = subprocess.run([zdvk, code, "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=120)
    ref.check(r.returncode == 0, f"status {r.returncode}: {r.stdout[-800:]}")
    return r.stdout


def profile_r():
    """Rp and Rwp of the .prf (weights 1/yobs)."""
    L = open(os.path.join(work, "brucite.prf")).read().split("\n")
    i = next(k for k, l in enumerate(L) if l.startswith(" 2Theta"))
    rows = []
    for l in L[i + 1:]:
        f = l.split("\t")
        try:
            rows.append([float(v) for v in f[:3]])
        except ValueError:
            break
    a = np.array(rows)
    yo, yc = a[:, 1], a[:, 2]
    w = 1.0 / np.maximum(yo, 1.0)
    return np.sum(np.abs(yo - yc)) / np.sum(yo), np.sqrt(np.sum(w * (yo - yc) ** 2) / np.sum(w * yo * yo))


def bragg_r():
    """Bragg R of the last reflection list of the listing."""
    L = open(os.path.join(work, "brucite.out")).read().split("\n")
    i = max(k for k, l in enumerate(L) if "No.  Code     H   K   L  Mult" in l)
    io, ic = [], []
    for l in L[i + 2:]:
        f = l.split()
        if len(f) < 15:
            break
        ic.append(float(f[8])), io.append(float(f[9]))
    io, ic = np.array(io), np.array(ic)
    return np.sum(np.abs(io - ic)) / np.sum(io)


def close(what, a, b, tol):
    ref.check(abs(a - b) <= tol * abs(a), f"{what}: the first run ends at {a:.7g}, its rewritten file starts at {b:.7g}"
              f" ({(b - a) / a:+.2e}, tolerance {tol:g})")


def cell_fixed(code):
    """The bundled brucite.pcr with its cell fixed (a, c were parameters 11, 12)."""
    L = open(os.path.join(examples, "brucite.pcr")).read().split("\n")
    for i, l in enumerate(L):
        if "!Number of refined parameters" in l:
            L[i] = f"{int(l.split()[0]) - 2:8d}    !Number of refined parameters"
        if l.startswith("!     a"):
            L[i + 2] = zero_codes(L[i + 2])
    renumber = {"131.00": "111.00", "141.00": "121.00", "151.00": "131.00"}
    L = [NUM.sub(lambda m: renumber.get(m.group(0), m.group(0)), l) for l in L]
    open(os.path.join(work, code + ".pcr"), "w").write("\n".join(L))


if case == "example":
    shutil.copy(os.path.join(examples, "brucite.xy"), work)
    cell_fixed("fixed")
    # Each run of the rewritten file starts where the run before it ended.
    for code, runs, tol in (("brucite", 2, 1e-4), ("fixed", 3, 1e-4), ("brucite_aniso_size", 3, 1e-4),
                            ("brucite_pm", 2, 3e-4)):
        if code != "fixed":
            shutil.copy(os.path.join(examples, code + ".pcr"), work)
        first = run(code)
        ref.check("Convergence reached" in first, f"{code}: the run does not converge")
        for k in range(2, runs + 1):
            nxt = run(code)
            close(f"{code} run {k} Chi2", float(re.findall(CHI2, first)[-1]), float(re.findall(CHI2, nxt)[0]), tol)
            first = nxt
    shutil.rmtree(work, ignore_errors=True)
    ref.finish()

axial = case == "axial"
tol = 1e-4 if axial else 3e-5
tol_r = max(tol, 3e-5)
for f in ("brucite.xy", "brucite.irf"):
    shutil.copy(os.path.join(examples, f), work)
shutil.copy(os.path.join(examples, "brucite_res.pcr" if case == "res" else "brucite.pcr"), pcr)
start_values(axial)
edit(3, "cell")
first = run()
ref.check("Convergence reached" not in first, "the first run converged")
final = float(re.findall(CHI2, first)[-1])
rp1, rwp1 = profile_r()
rb1 = bragg_r()
saved = open(pcr).read()
edit(1, "cell")
close("Chi2", final, float(re.findall(CHI2, run())[0]), tol)
open(pcr, "w").write(saved)
edit(1, "none")
run()
rp2, rwp2 = profile_r()
close("Rp", rp1, rp2, tol_r)
close("Rwp", rwp1, rwp2, tol_r)
close("Bragg R", rb1, bragg_r(), max(tol, 1e-4))
shutil.rmtree(work, ignore_errors=True)
ref.finish()
