"""A whole tesvalor run (read, distances to 3.2 A, species, sums, listing) on
CaTiO3 as a 2x2x2 P1 cell (160 atoms) beside pymatgen's calculate_bv_sum over
the same 160 sites.  Both sides use one parameter table: pymatgen's (O'Keeffe
and Brese's element parameters, b = 0.31), given to tesvalor as BVPARM lines
for Ca-O and Ti-O.  Before timing, every bond-valence sum must agree within
0.01 valence units; --check stops there.  Both run on one thread."""
import math
import os
import re
import subprocess
import sys
import tempfile
import time
import warnings

import gemmi
import numpy as np

warnings.filterwarnings("ignore")
from pymatgen.analysis.bond_valence import BV_PARAMS, calculate_bv_sum  # noqa: E402
from pymatgen.core import Element, Lattice, Structure  # noqa: E402

tesvalor = os.path.abspath(sys.argv[1])
check = "--check" in sys.argv
cif = "/usr/lib/python3/dist-packages/pyobjcryst/tests/testdata/CaTiO3.cif"
Q = {"Ca": 2, "Ti": 4, "O": -2}
st = gemmi.read_small_structure(cif)
sites = st.get_all_unit_cell_sites()
a, b, c, al, be, ga = st.cell.parameters
species, frac = [], []
for i in range(2):
    for j in range(2):
        for k in range(2):
            for s in sites:
                species.append(s.element.name)
                frac.append(((s.fract.x % 1 + i) / 2, (s.fract.y % 1 + j) / 2, (s.fract.z % 1 + k) / 2))
assert len(frac) == 160, len(frac)
work = tempfile.mkdtemp(prefix="bench-tesvalor-")
lines = ["TITLE CaTiO3 2x2x2", "Cell %.5f %.5f %.5f %.3f %.3f %.3f" % (2 * a, 2 * b, 2 * c, al, be, ga), "Spgr P 1"]
for n, (el, f) in enumerate(zip(species, frac)):
    lines.append("Atom A%d %s%+d %.6f %.6f %.6f 0.5 1.0" % (n + 1, el, Q[el], *f))



def pymatgen_r0(cation, anion="O"):
    """R of calculate_bv_sum for a cation-anion pair."""
    p1, p2 = BV_PARAMS[Element(cation)], BV_PARAMS[Element(anion)]
    r1, r2, c1, c2 = p1["r"], p2["r"], p1["c"], p2["c"]
    return r1 + r2 - r1 * r2 * (math.sqrt(c1) - math.sqrt(c2)) ** 2 / (c1 * r1 + c2 * r2)


for el in ("Ca", "Ti"):
    lines.append("BVPARM %s%+d O-2 %.5f 0.31" % (el.upper(), Q[el], pymatgen_r0(el)))
lines.append("DMAX 3.2 0.0")
with open(os.path.join(work, "cto.tkr"), "w") as fh:
    fh.write("\n".join(lines).replace("+-", "-") + "\n")


def run_tesvalor():
    t = time.perf_counter()
    res = subprocess.run([tesvalor, "cto"], cwd=work, capture_output=True, text=True)
    return time.perf_counter() - t, res.returncode


pmg = Structure(Lattice.from_parameters(2 * a, 2 * b, 2 * c, al, be, ga), species, frac)


def run_pymatgen():
    t = time.perf_counter()
    sums = [calculate_bv_sum(s, pmg.get_neighbors(s, 3.2)) for s in pmg]
    return time.perf_counter() - t, sums


def our_sums():
    sums = {}
    with open(os.path.join(work, "cto_sum.bvs")) as fh:
        for line in fh:
            m = re.match(r"\s+(\S+)\s+[\d.]+\s+[\d.]+\(\s*\d+\)\s+-?[\d.]+\s+-?[\d.]+\s+([\d.]+)\(", line)
            if m:
                sums[m.group(1)] = float(m.group(2))
    return sums


TOLERANCE = 0.01
_, status = run_tesvalor()
ours = our_sums()
_, psums = run_pymatgen()
worst = max(abs(ours["A%d" % (n + 1)] - abs(p)) for n, p in enumerate(psums)) if len(ours) == 160 else 99
print("tesvalor exit %d, %d sums; largest |BVS difference| from pymatgen, same parameters: %.4f v.u."
      % (status, len(ours), worst))
if status != 0 or len(ours) != 160 or worst > TOLERANCE:
    sys.exit(f"tesvalor: the sums differ by more than {TOLERANCE} v.u.; no timing")
if check:
    sys.exit(0)
tt = min(run_tesvalor()[0] for _ in range(5))
tp = min(run_pymatgen()[0] for _ in range(5))
print("one thread each; tesvalor whole run, 160 atoms: %8.1f ms" % (1000 * tt))
print("pymatgen calculate_bv_sum x160: %8.1f ms" % (1000 * tp))
print("pymatgen/tesvalor: %.1fx" % (tp / tt))
