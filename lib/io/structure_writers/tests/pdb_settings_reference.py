"""Every setting of the table written as a PDB file: CRYST1 names a group
that gemmi or cctbx reads as the setting's own operators, or it names P 1
and REMARK 290 lists the setting's operators (as for C -4 2b, whose symbol
C -4 b 2 neither reads)."""
import os
import subprocess
import tempfile

import telk_reference as ref

gemmi, sgtbx = ref.require("gemmi", "cctbx.sgtbx")


def op_set(ops):
    return sorted(gemmi.Op(o).wrap().triplet() for o in ops)


with tempfile.TemporaryDirectory() as d:
    res = subprocess.run([ref.driver(), "pdbs", d], capture_output=True, text=True)
    ref.check(res.returncode == 0 and "ERR_EXPORT 0" in res.stdout, f"driver: {res.stdout[-300:]}{res.stderr[-300:]}")
    named = listed = 0
    remarked = []
    for line in res.stdout.splitlines():
        w = line.split(" ", 2)
        if w[0] != "PDB":
            continue
        hall = w[2].strip()
        want = op_set(o.triplet() for o in gemmi.symops_from_hall(hall))
        lines = open(os.path.join(d, f"p{w[1]}.pdb")).read().splitlines()
        field = next(l for l in lines if l.startswith("CRYST1"))[55:66].strip()
        remarks = [l.split()[3] for l in lines if l.startswith("REMARK 290") and l[14:20].endswith("555")]
        if remarks:
            ref.check(field == "P 1" and op_set(remarks) == want,
                      f"{hall}: CRYST1 '{field}' and {len(remarks)} REMARK 290 operators of {len(want)}")
            remarked.append(hall)
            listed += 1
            continue
        g = gemmi.find_spacegroup_by_name(field)
        by_gemmi = g is not None and op_set(o.triplet() for o in g.operations()) == want
        try:
            by_cctbx = op_set(str(o) for o in sgtbx.space_group_info(field).group()) == want
        except RuntimeError:
            by_cctbx = False
        ref.check(by_gemmi or by_cctbx, f"{hall}: CRYST1 '{field}' is read as the setting by neither gemmi nor cctbx")
        named += 1
    ref.check(named + listed == 612, f"{named + listed} settings written")
    ref.check("C -4 2b" in remarked, "C -4 2b carries its operators")
    print(f"{named} PDB files named by CRYST1, {listed} by their operators")

ref.finish()
