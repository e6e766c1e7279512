#!/usr/bin/python3
"""sorvinel's orthorhombic test beside cctbx, in one run.

    /usr/bin/python3 bench/sorvinel/compare.py build/bench/sorvinel/bench_sorvinel

Telkora: Test_Space_Groups with system O on 50,000 reflections (the 247
orthorhombic table settings, each run through the whole list: only five
strong reflections, allowed everywhere).  cctbx: space_group(hall)
.is_sys_absent on the same indices for each of its orthorhombic settings
(numbers 16-74 of its symbol table), the absences counted.  Best of three.
"""
import json
import subprocess
import sys
import time

from cctbx import sgtbx
from cctbx.array_family import flex


def main():
    binary = sys.argv[1]
    hkl = [tuple(map(int, line.split())) for line in
           subprocess.run([binary, "--hkl"], capture_output=True, text=True, check=True).stdout.splitlines()]
    idx = flex.miller_index(hkl)
    halls = [s.hall() for s in sgtbx.space_group_symbol_iterator() if 16 <= s.number() <= 74]
    best = float("inf")
    for _ in range(3):
        t = time.perf_counter()
        for h in halls:
            sgtbx.space_group(h).is_sys_absent(idx).count(True)
        best = min(best, time.perf_counter() - t)
    out = subprocess.run([binary, "--benchmark_format=json"], capture_output=True, text=True, check=True).stdout
    ours = min(b["real_time"] for b in json.loads(out)["benchmarks"]) / 1000.0
    print(f"reflections {len(hkl)}; cctbx {len(halls)} settings: {best:.3f} s; "
          f"Telkora 247 settings: {ours:.3f} s; ratio {best / ours:.1f}x")


if __name__ == "__main__":
    main()
