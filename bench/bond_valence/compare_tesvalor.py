"""A whole tesvalor run (read, distances to 3.2 A, species, sums, listing) on
CaTiO3 as a 2x2x2 P1 cell (160 atoms) beside pymatgen's calculate_bv_sum over
the same 160 sites.  Both sides use one parameter table: tesvalor's (d0, B0)
pairs as its listing gives them, summed on the pymatgen side over the
cation-anion neighbours that pymatgen's get_neighbors finds within 3.2 A
(calculate_bv_sum has its own fixed table, O'Keeffe and Brese's, and cannot
take another).  Before timing, every bond-valence sum must agree within 0.01
valence units; --check stops there.  Both run on one thread."""
import math
import os
import re
import subprocess
import sys
import tempfile
import time
import warnings

import gemmi

warnings.filterwarnings("ignore")
from pymatgen.core import Lattice, Structure  # noqa: E402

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


lines.append("DMAX 3.2 0.0")
with open(os.path.join(work, "cto.tkr"), "w") as fh:
    fh.write("\n".join(lines).replace("+-", "-") + "\n")


def run_tesvalor():
    t = time.perf_counter()
    res = subprocess.run([tesvalor, "cto"], cwd=work, capture_output=True, text=True)
    return time.perf_counter() - t, res.returncode


pmg = Structure(Lattice.from_parameters(2 * a, 2 * b, 2 * c, al, be, ga), species, frac)


def table():
    """(cation, anion) -> (d0, B0) from tesvalor's listing."""
    pairs = {}
    with open(os.path.join(work, "cto.bvs")) as fh:
        for line in fh:
            m = re.search(r"Type\s+\d+:\s+(\S+)\s+with type\s+\d+:\s+(\S+)\s+d0=\s*(\S+)\s+B0=\s*(\S+)", line)
            if m:
                pairs[(m.group(1), m.group(2))] = (float(m.group(3)), float(m.group(4)))
    return pairs


def species(el):
    return "%s%+d" % (el.upper(), Q[el])


def run_pymatgen(pairs):
    """The sums of every site with the given (d0, B0): pymatgen's neighbours, one exponential per bond."""
    t = time.perf_counter()
    sums = []
    for s in pmg:
        a = species(s.specie.symbol)
        v = 0.0
        for nn in pmg.get_neighbors(s, 3.2):
            b = species(nn.specie.symbol)
            p = pairs.get((a, b)) or pairs.get((b, a))
            if p:
                v += math.exp((p[0] - nn.nn_distance) / p[1])
        sums.append(v)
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
pairs = table()
_, psums = run_pymatgen(pairs)
worst = max(abs(ours["A%d" % (n + 1)] - abs(p)) for n, p in enumerate(psums)) if len(ours) == 160 else 99
print("tesvalor exit %d, %d sums; parameters %s; largest |BVS difference| from the pymatgen side: %.4f v.u."
      % (status, len(ours), pairs, worst))
if status != 0 or len(ours) != 160 or not pairs or worst > TOLERANCE:
    sys.exit(f"tesvalor: the sums differ by more than {TOLERANCE} v.u.; no timing")
if check:
    sys.exit(0)
tt = min(run_tesvalor()[0] for _ in range(5))
tp = min(run_pymatgen(pairs)[0] for _ in range(5))
print("one thread each; tesvalor whole run, 160 atoms: %8.1f ms" % (1000 * tt))
print("pymatgen get_neighbors + sums x160: %8.1f ms" % (1000 * tp))
print("pymatgen/tesvalor: %.1fx" % (tp / tt))
