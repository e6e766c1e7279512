"""Reference test of the setting changes: the operators after a change to a
tabulated convention equal cctbx change_basis with the same transformation;
non-unimodular transformations are refused and leave the operators alone.
Also regenerates the cctbx fixtures of the settings tests and compares them
with the committed ones."""
import os
import subprocess
import sys
import tempfile

import telk_reference as ref

ref.require("cctbx")
from cctbx import sgtbx  # noqa: E402

root = os.environ["TELK_SOURCE_DIR"]
sys.path.insert(0, os.path.join(root, "scripts", "generate", "space-group-settings"))
import make_fixtures as gen  # noqa: E402

data = os.path.join(root, "lib", "symmetry", "spacegroups", "tests", "data")
with tempfile.TemporaryDirectory() as tmp:
    gen.main(tmp)
    for name in ("sg_settings_subgroups.txt", "sg_settings_nonconv.txt"):
        with open(os.path.join(tmp, name)) as f:
            new = f.read()
        with open(os.path.join(data, name)) as f:
            old = f.read()
        ref.check(new == old, "%s: the regenerated fixture differs from the committed one" % name)

out = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout.splitlines()


def op_text(fields):
    r = [int(x) for x in fields[:9]]
    t = [int(x) for x in fields[9:]]
    return sgtbx.rt_mx(sgtbx.rot_mx(r, 1), sgtbx.tr_vec(t, 24).new_denominator(sgtbx.sg_t_den))


def key(op):
    return (op.r().num(), tuple(x % op.t().den() for x in op.t().num()), op.t().den())


cases = []
for line in out:
    if line.startswith("G "):
        parts = line.split(None, 4)
        cases.append({"n": int(parts[1]), "code": parts[2], "status": parts[3],
                      "xyz": parts[4] if len(parts) > 4 else "", "A": [], "B": []})
    else:
        cases[-1][line[0]].append(line.split()[1:])

checked = refused = 0
for c in cases:
    label = "%d %s %s" % (c["n"], c["code"], c["xyz"])
    cb_mx = sgtbx.rt_mx(c["xyz"], r_den=12, t_den=144)
    det = cb_mx.r().determinant()
    if abs(det) != 1:
        ref.check(c["status"] == "refused", label + ": a non-unimodular transformation was applied")
        ref.check(c["A"] == c["B"], label + ": the operators changed although the change was refused")
        refused += 1
        continue
    ref.check(c["status"] == "ok", label + ": refused")
    group = sgtbx.space_group()
    for f in c["A"]:
        group.expand_smx(op_text(f).new_denominators(group.r_den(), group.t_den()))
    new = group.change_basis(sgtbx.change_of_basis_op(cb_mx))
    want = sorted(key(op) for op in new.all_ops())
    got = sorted(key(op_text(f).new_denominators(new.r_den(), new.t_den())) for f in c["B"])
    ref.check(want == got, label + ": operators differ from cctbx change_basis")
    checked += 1
print("setting changes checked: %d, refused (not unimodular): %d" % (checked, refused))
ref.finish()
