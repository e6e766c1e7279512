#!/usr/bin/python3
"""velmarot's conversion of a buffer of 16 structure files (14 pyobjcryst
test CIFs, 1517474.cif, thpp.cif) in one process -- reading, filling the
control-file model and building the control-file text -- beside gemmi
reading the same 16 files with read_small_structure and formatting their
sites (label, type, x y z, B, occupancy) in one Python run.

Before timing, the atom count of every phase (the benchmark's --dump) is
checked against gemmi's sites; a difference stops the run.  --check stops
after the check.  Times: best of 5 rounds, each the best of 20 calls
(processor time, milliseconds).

    /usr/bin/python3 bench/converters/compare.py build/bench/converters/bench_converters [--check]
"""
import json
import math
import subprocess
import sys
import time

import gemmi

binary = sys.argv[1]
dump = subprocess.run([binary, "--dump"], capture_output=True, text=True, check=True).stdout.split("\n")
files, ours = [], []
for line in dump:
    if line.strip():
        name, nat = line.rsplit(" ", 1)
        files.append(name)
        ours.append(int(nat))
bad = [(f, n, len(gemmi.read_small_structure(f).sites)) for f, n in zip(files, ours)
       if n != len(gemmi.read_small_structure(f).sites)]
if bad or len(files) != 16:
    print("atom counts differ from gemmi's:", bad)
    sys.exit(1)
print(f"16 files, {sum(ours)} atoms: the same counts as gemmi")
if "--check" in sys.argv:
    sys.exit(0)


def gemmi_run():
    out = []
    for f in files:
        st = gemmi.read_small_structure(f)
        for s in st.sites:
            out.append("%-6s%-4s%9.5f%9.5f%9.5f%9.5f%10.5f" % (s.label[:6], s.element.name, s.fract.x, s.fract.y,
                                                                 s.fract.z, 8 * math.pi ** 2 * s.u_iso, s.occ))
    return out


best_gemmi = math.inf
for _ in range(5):
    for _ in range(20):
        t0 = time.process_time()
        gemmi_run()
        best_gemmi = min(best_gemmi, time.process_time() - t0)
res = subprocess.run([binary, "--benchmark_format=json", "--benchmark_repetitions=5", "--benchmark_min_time=0.2"],
                     capture_output=True, text=True, check=True)
runs = [b for b in json.loads(res.stdout)["benchmarks"] if b.get("run_type") == "iteration"]
ours_ms = min(b["cpu_time"] for b in runs)
print(f"{'':24s}{'ms':>8s}")
print(f"{'velmarot (C++)':24s}{ours_ms:8.2f}")
print(f"{'gemmi (Python)':24s}{best_gemmi * 1000:8.2f}")
