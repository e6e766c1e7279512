"""The committed table data is what the generator makes from the packages."""
import os
import subprocess
import tempfile

import telk_reference as ref

ref.require("numpy", "cctbx.eltbx.xray_scattering", "periodictable", "gemmi", "xraylib", "pymatgen.core")
src = os.environ.get("TELK_SOURCE_DIR", ".")
script = os.path.join(src, "scripts", "generate", "chem-tables", "gen_chem_tables.py")
committed = os.path.join(src, "lib", "crystal", "chem_tables", "chem_tables_data.h")
with tempfile.TemporaryDirectory() as tmp:
    out = os.path.join(tmp, "chem_tables_data.h")
    res = subprocess.run(["/usr/bin/python3", script, out], capture_output=True, text=True)
    ref.check(res.returncode == 0, f"generator failed: {res.stderr[-2000:]}")
    if res.returncode == 0:
        with open(out) as a, open(committed) as b:
            made, kept = a.read().splitlines(), b.read().splitlines()
        diff = [i + 1 for i, (x, y) in enumerate(zip(made, kept)) if x != y]
        ref.check(len(made) == len(kept) and not diff,
                  f"chem_tables_data.h differs from the generator's output (first line {diff[:1]})")
ref.finish()
