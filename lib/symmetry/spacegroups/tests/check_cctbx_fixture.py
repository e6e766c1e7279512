"""Regenerate the cctbx fixture of the space-group core tests and compare it
with the committed one."""
import os
import sys
import tempfile

import telk_reference as ref

ref.require("cctbx")
root = os.environ["TELK_SOURCE_DIR"]
sys.path.insert(0, os.path.join(root, "scripts", "generate", "space-group-core"))
import make_spacegroup_core as gen  # noqa: E402

committed = os.path.join(root, "lib", "symmetry", "spacegroups", "tests", "data", "cctbx_groups.txt")
with tempfile.TemporaryDirectory() as tmp:
    fresh = os.path.join(tmp, "cctbx_groups.txt")
    gen.main(fresh)
    with open(fresh) as f:
        new = f.read().splitlines()
with open(committed) as f:
    old = f.read().splitlines()
ref.check(len(new) == len(old), "line counts differ: %d regenerated, %d committed" % (len(new), len(old)))
for i, (a, b) in enumerate(zip(new, old)):
    if a != b:
        ref.check(False, "line %d differs:\n  cctbx:     %s\n  committed: %s" % (i + 1, a, b))
        break
ref.finish()
