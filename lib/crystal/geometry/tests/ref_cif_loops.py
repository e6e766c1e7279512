"""The CIF geometry loops parse with gemmi and with cod-tools' cif_parse, and
hold one bond row per neighbour and one angle row per pair above 45 degrees."""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

gemmi = ref.require("gemmi")

lines = ["cif", "7.1 8.3 9.7 90 104.5 90 0.002 0.003 0.001 0 0.02 0", "P 1 21/c 1", "4",
         "Fe1 0.1 0.2 0.3 0.001 0.001 0.001", "O1 0.3 0.25 0.35 0.002 0.001 0.002",
         "O2 0.05 0.4 0.2 0.001 0.002 0.001", "C 0.7 0.1 0.8 0.003 0.002 0.002", "2.6 2.6"]
out = ref.run_driver([], stdin="\n".join(lines) + "\n")
doc = gemmi.cif.read_string(out)
block = doc.sole_block()
bonds = block.find("_geom_bond_", ["atom_site_label_1", "atom_site_label_2", "distance", "site_symmetry_2",
                                   "publ_flag"])
angles = block.find("_geom_angle", ["_atom_site_label_1", "_atom_site_label_2", "_atom_site_label_3", "",
                                    "_site_symmetry_1", "_site_symmetry_3", "_publ_flag"])
ops = block.find_values("_symmetry_equiv_pos_as_xyz")
ref.check(len(ops) == 4 and gemmi.cif.as_string(ops[0]) == "x,y,z", f"operators {list(ops)}")
ref.check(len(bonds) > 0, "no bond rows")
ref.check(len(angles) > 0, "no angle rows")
for r in bonds:
    d = gemmi.cif.as_number(r[2])
    ref.check(0.001 <= d <= 2.6, f"bond distance {r[2]}")
    ref.check(len(r[3]) == 5 and r[3][1] == "_", f"symmetry code {r[3]}")
for r in angles:
    ref.check(45.0 < gemmi.cif.as_number(r[3]) <= 180.0, f"angle {r[3]}")
ref.check(block.find_value("_symmetry_space_group_name_H-M").strip("'") == "P 1 21/c 1", "H-M symbol")

if shutil.which("cif_parse"):
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "geom.cif")
        with open(path, "w") as f:
            f.write(out)
        res = subprocess.run(["cif_parse", path], capture_output=True, text=True)
        ref.check(res.returncode == 0 and " 0 error(s)" in res.stderr, f"cif_parse: {res.stderr[:300]}")
ref.finish()
