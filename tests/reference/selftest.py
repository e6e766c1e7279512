import os
import subprocess
import sys

import telk_reference as ref

np = ref.require("numpy")
ref.check(np.allclose(np.fft.fft([1.0, 0.0, 0.0, 0.0]), [1, 1, 1, 1]), "numpy fft of a delta")

# What finish() makes of a script's checks: a script that checked nothing
# fails, one whose every section was skipped is skipped.
here = os.path.dirname(os.path.abspath(__file__))
outcomes = [
    ("ref.check(True, 'x')", 0),
    ("ref.check(True, 'x'); ref.check(False, 'y')", 1),
    ("pass", 1),
    ("ref.optional('no_such_module_here', 'a section', 'python3-nothing')", ref.SKIP),
    ("ref.optional('no_such_module_here', 'a section', 'python3-nothing'); ref.check(True, 'x')", 0),
]
for body, code in outcomes:
    res = subprocess.run([sys.executable, "-c", f"import telk_reference as ref\n{body}\nref.finish()"],
                         capture_output=True, text=True, env=dict(os.environ, PYTHONPATH=here))
    ref.check(res.returncode == code, f"{body!r}: exit {res.returncode}, not {code}: {res.stdout}{res.stderr}")
ref.finish()
