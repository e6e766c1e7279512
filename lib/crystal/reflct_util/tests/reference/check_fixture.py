"""The committed cctbx digests of the 530 settings equal what the generator
scripts/generate/reflection-digests/make_fixture.py makes from the installed cctbx."""
import os
import sys
import tempfile

import telk_reference as ref

ref.require("cctbx")
root = os.environ.get("TELK_SOURCE_DIR", ".")
sys.path.insert(0, os.path.join(root, "scripts", "generate", "reflection-digests"))
import make_fixture  # noqa: E402

committed = os.path.join(root, "lib", "crystal", "reflct_util", "tests", "data", "reflections_cctbx.txt")
with tempfile.TemporaryDirectory() as d:
    fresh = os.path.join(d, "fresh.txt")
    sys.argv = ["make_fixture.py", fresh]
    make_fixture.main()
    with open(fresh) as f:
        new = f.read().splitlines()
with open(committed) as f:
    old = f.read().splitlines()
ref.check(len(new) == len(old), "line counts %d and %d" % (len(new), len(old)))
for a, b in zip(old, new):
    ref.check(a == b, "fixture line differs: %s" % a.split("|")[0])
ref.finish()
