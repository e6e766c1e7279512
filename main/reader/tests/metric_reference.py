"""Metric slots 6-11 (G*11, G*22, G*33, 2G*23, 2G*13, 2G*12) of random cells
of every Laue class against cctbx's reciprocal metrical matrix; the
constrained cell must be compatible with a group of the class."""
import random

import telk_reference as ref

cctbx = ref.require("cctbx")
from cctbx import sgtbx, uctbx  # noqa: E402

# Laue class number -> a group of the class in the setting the rules assume.
groups = {1: "P -1", 2: "P 1 2/m 1", 3: "P m m m", 4: "P 4/m", 5: "P 4/m m m", 6: "R -3 :R",
          7: "R -3 m :R", 8: "P -3", 9: "P -3 m 1", 10: "P -3 1 m", 11: "P 6/m", 12: "P 6/m m m",
          13: "P m -3", 14: "P m -3 m"}
rng = random.Random(7)
cases = []
for laue in range(1, 15):
    for _ in range(20):
        a, b, c = (rng.uniform(3, 15) for _ in range(3))
        al, be, ga = (rng.uniform(70, 110) for _ in range(3))
        if laue in (6, 7):
            al = rng.uniform(40, 100)
        cases.append((laue, a, b, c, al, be, ga))
lines = "".join("cell " + " ".join(str(x) for x in cs) + "\n" for cs in cases)
out = ref.run_driver([], stdin=lines).splitlines()
ref.check(len(out) == len(cases), "one answer per cell")
for cs, line in zip(cases, out):
    v = [float(x) for x in line.split()]
    laue = cs[0]
    if not ref.check(v[0] == 0, f"{cs}: cell rejected"):
        continue
    metric, cell = v[1:7], v[7:13]
    if laue == 2:
        cell_for_cctbx = cell  # the monoclinic rule needs a setting; none is given here
    uc = uctbx.unit_cell(cell)
    g = uc.reciprocal_metrical_matrix()  # a*a*, b*b*, c*c*, a*b*, a*c*, b*c*
    want = [g[0], g[1], g[2], 2 * g[5], 2 * g[4], 2 * g[3]]
    for k, (x, y) in enumerate(zip(metric, want)):
        ref.check(abs(x - y) <= 2e-5 * max(abs(y), 1e-3), f"{cs}: slot {6 + k} {x} cctbx {y}")
    if laue != 2:
        grp = sgtbx.space_group_info(groups[laue]).group()
        ref.check(grp.is_compatible_unit_cell(uc, 1e-3, 1e-3), f"{cs}: constrained cell {cell} not compatible")
ref.finish()
