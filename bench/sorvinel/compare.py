#!/usr/bin/python3
"""sorvinel's orthorhombic test beside cctbx, in one run.

    /usr/bin/python3 bench/sorvinel/compare.py build/bench/sorvinel/bench_sorvinel [--check]

Telkora: Test_Space_Groups with system O on 50,000 reflections: only five
strong reflections, allowed everywhere, so every setting tested runs through
the whole list and counts its absences (the first table setting of each
number; the later ones of a number are skipped once it is accepted).
cctbx: space_group(hall).is_sys_absent on the same indices for exactly the
settings Telkora tested (their Hall symbols, from "bench_sorvinel
--settings"), the absences counted.  Before timing, the absence count of
every setting must be the same on both sides (no tolerance); --check stops
there.  One thread on both sides; best of three (cctbx) and of three
iterations (Telkora).
"""
import json
import os
import subprocess
import sys
import time

from cctbx import sgtbx
from cctbx.array_family import flex


def cctbx_counts(halls, idx):
    return [sgtbx.space_group(h).is_sys_absent(idx).count(True) for h in halls]


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if not args:
        sys.exit(__doc__)
    binary = args[0]
    env = dict(os.environ, OMP_NUM_THREADS="1")
    hkl = [tuple(map(int, line.split())) for line in
           subprocess.run([binary, "--hkl"], capture_output=True, text=True, check=True, env=env).stdout.splitlines()]
    idx = flex.miller_index(hkl)
    tested = [line.split("|") for line in subprocess.run([binary, "--settings"], capture_output=True, text=True,
                                                         check=True, env=env).stdout.splitlines()]
    halls = [h.strip() for _, h, _ in tested]
    ours_counts = [int(c) for _, _, c in tested]
    theirs = cctbx_counts(halls, idx)
    bad = [(h, a, b) for h, a, b in zip(halls, ours_counts, theirs) if a != b]
    print(f"{len(halls)} settings tested, absences of {len(hkl)} reflections: "
          f"{sum(ours_counts)} Telkora, {sum(theirs)} cctbx; {len(bad)} settings differ")
    for h, a, b in bad[:10]:
        print(f"  {h:16s} Telkora {a:6d}  cctbx {b:6d}")
    if bad or not halls:
        sys.exit("sorvinel: the absence counts differ; no timing")
    if "--check" in sys.argv:
        return
    best = float("inf")
    for _ in range(3):
        t = time.perf_counter()
        cctbx_counts(halls, idx)
        best = min(best, time.perf_counter() - t)
    out = subprocess.run([binary, "--benchmark_format=json"], capture_output=True, text=True, check=True,
                         env=env).stdout
    ours = min(b["real_time"] for b in json.loads(out)["benchmarks"]) / 1000.0
    print(f"one thread each, the same {len(halls)} settings: cctbx {best:.3f} s, Telkora {ours:.3f} s; "
          f"cctbx/Telkora {best / ours:.2f}")


if __name__ == "__main__":
    main()
