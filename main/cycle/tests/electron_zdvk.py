"""Electron diffraction data (Job 4) refined by zdvk, end to end on brucite.

The brucite example as an electron pattern: zdvk computes the profile at the
example's values (no parameter refined), that profile becomes the observed
data, and a run from shifted values of the scale, zero, W, a, c and z(O)
refines them back. Electron data are measured data: the least squares form
the derivatives of their profile and reach the values the data were made
from, with Chi2 near 0, as the same run does for the X-ray pattern.

Profile matching (brucite_pm, Jbt 2) of the measured brucite pattern as
electron data is accepted as a refinement of measured data, and gives the
cell of the same run as an X-ray pattern within 0.2 of its e.s.d.s, cycle
for cycle: the two runs stop where Chi2 changes by at most 0.001 between
cycles, which the electron run meets at its lowest Chi2 and the X-ray run
only after the slow drift of the extracted intensities that follows, so the
electron run's last cycle is compared with the same cycle of the X-ray run.
"""
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
zdvk = ref.driver()
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite")
with open(os.path.join(src, "brucite.pcr")) as f:
    BRUCITE = f.read()

TRUE = {"scale": 1.0, "zero": 0.0, "W": 0.005, "a": 3.15, "c": 4.77, "zO": 0.22}
START = {"scale": 0.9, "zero": 0.012, "W": 0.0065, "a": 3.153, "c": 4.765, "zO": 0.226}


def control(job, v, codes):
    """brucite.pcr as pattern `job` at values v; codes refines the six."""
    c = (lambda k: k) if codes else (lambda k: 0.0)
    L = BRUCITE.splitlines()
    L[3] = f"{job:4d}" + L[3][4:]
    L[10] = " 20" + L[10][3:]
    for i, l in enumerate(L):
        if "!Number of refined parameters" in l:
            L[i] = f"{6 if codes else 0:8d}    !Number of refined parameters"
    i = next(k for k, l in enumerate(L) if l.startswith("!  Zero"))
    L[i + 1] = f"{v['zero']:9.5f}{c(21.0):7.1f}  0.00000    0.0  0.00000    0.0 1.540560    0.00   0"
    i = next(k for k, l in enumerate(L) if l.startswith("!   Background"))
    L[i + 2] = "".join(f"{0.0:12.2f}" for _ in range(6))
    i = next(k for k, l in enumerate(L) if l.startswith("O      O"))
    L[i] = f"O      O       0.33333  0.66667{v['zO']:9.5f}  0.80000   0.16667   0   0   0    0"
    L[i + 1] = f"                  0.00     0.00{c(51.0):9.2f}     0.00      0.00"
    i = next(k for k, l in enumerate(L) if l.startswith("!  Scale"))
    L[i + 1] = f"{v['scale']:9.5f}" + L[i + 1][9:]
    L[i + 2] = f"{c(11.0):12.5f}     0.000     0.000     0.000     0.000     0.000"
    L[i + 4] = f"   0.000000   0.010000{v['W']:11.6f}   0.100000   0.000000   0.000000   0.000000    0"
    L[i + 5] = f"      0.000      0.000{c(31.0):11.3f}      0.000      0.000      0.000      0.000"
    L[i + 7] = f"{v['a']:11.6f}{v['a']:11.6f}{v['c']:11.6f}  90.000000  90.000000 120.000000   #Cell Info"
    L[i + 8] = f"{c(41.0):11.4f}{c(41.0):11.4f}{c(61.0):11.4f}    0.00000    0.00000    0.00000"
    L[i + 11] = "   0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00"
    return "\n".join(L) + "\n"


def run(work, name, pcr):
    with open(os.path.join(work, name + ".pcr"), "w") as f:
        f.write(pcr)
    res = subprocess.run([zdvk, name, name + ".xy"], cwd=work, capture_output=True, text=True, timeout=120)
    return res.returncode, res.stdout + res.stderr


def final_values(work, name):
    with open(os.path.join(work, name + ".pcr")) as f:
        L = f.read().splitlines()
    v = {}
    i = next(k for k, l in enumerate(L) if l.startswith("!  Zero"))
    v["zero"] = float(L[i + 1].split()[0])
    i = next(k for k, l in enumerate(L) if l.startswith("O "))
    v["zO"] = float(L[i].split()[4])
    i = next(k for k, l in enumerate(L) if l.startswith("!  Scale"))
    v["scale"] = float(L[i + 1].split()[0])
    v["W"] = float(L[i + 4].split()[2])
    a, _, c = (float(x) for x in L[i + 7].split()[:3])
    v["a"], v["c"] = a, c
    return v


for job in (4, 0):
    work = tempfile.mkdtemp(prefix=f"electron-{job}-")
    shutil.copy(os.path.join(src, "brucite.xy"), os.path.join(work, "calc.xy"))
    rc, out = run(work, "calc", control(job, TRUE, False))
    ref.check(rc == 0, f"Job {job}: the profile at the true values was not computed:\n{out[-800:]}")
    if rc != 0:
        continue
    with open(os.path.join(work, "calc.prf")) as f:
        head = [f.readline() for _ in range(2)]
    npts = int(head[1].split()[1])
    prf = np.loadtxt(os.path.join(work, "calc.prf"), skiprows=4, usecols=(0, 2), max_rows=npts)
    with open(os.path.join(work, "fit.xy"), "w") as f:
        f.write("XYDATA\nTITLE brucite profile computed by zdvk\n!\n")
        for x, y in prf:
            f.write(f"{x:10.4f} {y:14.4f} {np.sqrt(max(y, 1.0)):12.4f}\n")
    rc, out = run(work, "fit", control(job, START, True))
    ref.check(rc == 0 and "Singular" not in out, f"Job {job}: the refinement stopped:\n{out[-800:]}")
    if rc != 0:
        continue
    got = final_values(work, "fit")
    for k, t in TRUE.items():
        tol = {"scale": 1e-3, "zero": 2e-4, "W": 1e-4, "a": 1e-4, "c": 1e-4, "zO": 2e-4}[k]
        ref.check(abs(got[k] - t) < tol, f"Job {job}: {k} refined to {got[k]}, the data were made with {t}")
    chi = re.findall(r"Chi2:\s+(\S+)", out)
    ref.check(chi and float(chi[-1]) < 0.01, f"Job {job}: final Chi2 {chi[-1:]}")
    if job == 4:
        ref.check("Electron" in open(os.path.join(work, "fit.out")).read(), "Job 4 is not reported as electron data")


# The background clamp (a value below 0 or above the largest count set to 0)
# is for X-ray and neutron refinements only: an electron pattern keeps a
# background above its largest count.
for job, want in ((4, 200000.0), (0, 0.0)):
    work = tempfile.mkdtemp(prefix=f"electron-clamp-{job}-")
    shutil.copy(os.path.join(src, "brucite.xy"), os.path.join(work, "high.xy"))
    L = control(job, TRUE, False).splitlines()
    i = next(k for k, l in enumerate(L) if l.startswith("!   Background"))
    L[i + 1] = "".join(f"{v:12.3f}" for v in (200000.0, 0, 0, 0, 0, 0))
    rc, out = run(work, "high", "\n".join(L) + "\n")
    ref.check(rc == 0, f"Job {job} with a high background did not run:\n{out[-800:]}")
    if rc == 0:
        with open(os.path.join(work, "high.prf")) as f:
            head = [f.readline() for _ in range(4)]
            first = f.readline().split()
        ycal = float(first[2])
        ref.check(abs(ycal - want) < 1.0, f"Job {job}: calculated count {ycal} at {first[0]} with the background 200000")


def cycle_cells(path):
    """{cycle: [(value, e.s.d.) of a, b, c]} from the cycles of the listing."""
    with open(path) as f:
        L = f.read().splitlines()
    cells, cycle = {}, None
    for k, l in enumerate(L):
        if l.startswith(" => CYCLE No.:"):
            cycle = int(l.split()[-1])
        elif l.startswith(" => Cell parameters:") and cycle is not None:
            cells[cycle] = [(float(w[0]), float(w[2])) for w in (L[k + 1 + j].split() for j in range(3))]
    return cells


with open(os.path.join(src, "brucite_pm.pcr")) as f:
    PM = f.read().splitlines()
cells = {}
for job in (0, 4):
    work = tempfile.mkdtemp(prefix=f"electron-pm-{job}-")
    shutil.copy(os.path.join(src, "brucite.xy"), os.path.join(work, "pm.xy"))
    L = list(PM)
    L[3] = f"{job:4d}" + L[3][4:]
    rc, out = run(work, "pm", "\n".join(L) + "\n")
    ref.check(rc == 0, f"profile matching as Job {job} did not run:\n{out[-800:]}")
    if rc == 0:
        cells[job] = cycle_cells(os.path.join(work, "pm.out"))
if len(cells) == 2:
    last = max(cells[4])
    ref.check(last in cells[0], f"profile matching: the X-ray run has no cycle {last}")
    for (a, sa), (b, sb) in zip(cells[4][last], cells[0].get(last, [])):
        ref.check(abs(a - b) <= 0.2 * max(sa, sb),
                  f"profile matching, cycle {last}: electron cell {a}({sa}), X-ray cell {b}({sb})")

ref.finish()
