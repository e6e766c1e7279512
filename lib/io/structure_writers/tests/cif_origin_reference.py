"""The H-M symbol of a written CIF names the setting of its operators when
gemmi reads it: every table setting with an origin choice, built from its
Hall symbol and from its operators."""
import os
import subprocess
import tempfile

import telk_reference as ref

gemmi, sgtbx = ref.require("gemmi", "cctbx.sgtbx")


def op_set(ops):
    return sorted(gemmi.Op(o).wrap().triplet() for o in ops)


with tempfile.TemporaryDirectory() as d:
    res = subprocess.run([ref.driver(), "origins", d], capture_output=True, text=True)
    ref.check(res.returncode == 0 and "ERR_XTAL 0" in res.stdout, f"driver: {res.stdout[-300:]}{res.stderr[-300:]}")
    n = pdbs = remarks = 0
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
        # PDB: CRYST1 names the setting when its symbol and origin choice fit
        # the eleven columns (gemmi and cctbx read it alike); otherwise it
        # names P 1 and REMARK 290 lists the operators.
        pdb = os.path.join(d, f"o{w[1]}_hal.pdb")
        lines = open(pdb).read().splitlines()
        field = next(l for l in lines if l.startswith("CRYST1"))[55:66].strip()
        block = gemmi.cif.read(os.path.join(d, f"o{w[1]}_hal.cif")).sole_block()
        ops = op_set(gemmi.cif.as_string(v) for v in block.find_values("_symmetry_equiv_pos_as_xyz"))
        if field != "P 1":
            sg = gemmi.read_structure(pdb).find_spacegroup()
            ref.check(sg is not None and ops == op_set(o.triplet() for o in sg.operations()),
                      f"{w[2]}: CRYST1 '{field}' names {sg.xhm() if sg else 'nothing'} in gemmi")
            theirs = sgtbx.space_group_info(field).group()
            ref.check(ops == op_set(str(o) for o in theirs),
                      f"{w[2]}: CRYST1 '{field}' names {sgtbx.space_group_info(group=theirs)} in cctbx")
            pdbs += 1
        else:
            listed = [l.split()[3] for l in lines if l.startswith("REMARK 290") and l[14:20].endswith("555")]
            ref.check(op_set(listed) == ops, f"{w[2]}: CRYST1 'P 1' and {len(listed)} operators of {len(ops)}")
            remarks += 1
    ref.check((n, pdbs, remarks) == (144, 60, 12),
              f"{n} CIF files, {pdbs} PDB files named by CRYST1, {remarks} by their operators")
    print(f"{n} CIF files, {pdbs} PDB files named by CRYST1, {remarks} by their operators")

ref.finish()
