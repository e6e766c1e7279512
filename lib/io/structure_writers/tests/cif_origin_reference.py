"""The H-M symbol of a written CIF names the setting of its operators when
gemmi reads it: every table setting with an origin choice, built from its
Hall symbol and from its operators."""
import os
import subprocess
import tempfile

import telk_reference as ref

gemmi = ref.require("gemmi")


def op_set(ops):
    return sorted(gemmi.Op(o).triplet() for o in ops)


with tempfile.TemporaryDirectory() as d:
    res = subprocess.run([ref.driver(), "origins", d], capture_output=True, text=True)
    ref.check(res.returncode == 0 and "ERR_XTAL 0" in res.stdout, f"driver: {res.stdout[-300:]}{res.stderr[-300:]}")
    n = pdbs = 0
    for line in res.stdout.splitlines():
        w = line.split(" ", 2)
        if w[0] != "ORG":
            continue
        for mode in ("hal", "gen"):
            block = gemmi.cif.read(os.path.join(d, f"o{w[1]}_{mode}.cif")).sole_block()
            hm = gemmi.cif.as_string(block.find_value("_symmetry_space_group_name_H-M"))
            sg = gemmi.find_spacegroup_by_name(hm)
            ops = [gemmi.cif.as_string(v) for v in block.find_values("_symmetry_equiv_pos_as_xyz")]
            ref.check(sg is not None and op_set(ops) == op_set(o.triplet() for o in sg.operations()),
                      f"{w[2]} ({mode}): written '{hm}' names {sg.xhm() if sg else 'nothing'} in gemmi,"
                      f" not the {len(ops)} operators written")
            n += 1
        # PDB: CRYST1 names the setting when its symbol and origin choice fit the eleven columns.
        pdb = os.path.join(d, f"o{w[1]}_hal.pdb")
        field = next(l for l in open(pdb).read().splitlines() if l.startswith("CRYST1"))[55:66].strip()
        if ":" in field:
            sg = gemmi.read_structure(pdb).find_spacegroup()
            block = gemmi.cif.read(os.path.join(d, f"o{w[1]}_hal.cif")).sole_block()
            ops = [gemmi.cif.as_string(v) for v in block.find_values("_symmetry_equiv_pos_as_xyz")]
            ref.check(sg is not None and op_set(ops) == op_set(o.triplet() for o in sg.operations()),
                      f"{w[2]}: CRYST1 '{field}' names {sg.xhm() if sg else 'nothing'} in gemmi")
            pdbs += 1
    ref.check(n >= 100 and pdbs >= 40, f"{n} CIF files, {pdbs} PDB files with an origin choice")
    print(f"{n} CIF files, {pdbs} PDB files with an origin choice")

ref.finish()
