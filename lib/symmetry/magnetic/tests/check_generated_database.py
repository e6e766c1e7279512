"""suite/Docs/magnetic_data.txt is what its generator writes today from the
tables that python3-pymatgen ships."""
import os
import subprocess
import sys
import tempfile

import telk_reference as ref

root = os.environ.get("TELK_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "..", ".."))
generator = os.path.join(root, "scripts", "generate", "magnetic-database", "make_magnetic_data.py")
source = "/usr/lib/python3/dist-packages/pymatgen/symmetry/symm_data_magnetic.sqlite"
if not os.path.exists(source):
    print("SKIP: python3-pymatgen's magnetic tables are not installed")
    sys.exit(ref.SKIP)
with tempfile.TemporaryDirectory() as tmp:
    out = os.path.join(tmp, "magnetic_data.txt")
    subprocess.run([sys.executable, generator, out, source], check=True)
    with open(out, "rb") as f:
        made = f.read()
with open(os.path.join(root, "suite", "Docs", "magnetic_data.txt"), "rb") as f:
    committed = f.read()
ref.check(made == committed, "the committed magnetic_data.txt differs from the generator's output")
ref.check(committed.startswith(b"# ") and b"scripts/generate/magnetic-database/make_magnetic_data.py" in committed.split(b"\n")[0],
          "the first line names the source and the generator")
ref.finish()
