#!/usr/bin/python3
"""kirenza's irreps of six little groups beside GAP's, in one run.

    /usr/bin/python3 bench/representations/compare.py build/bench/representations/bench_representations [--check]

The six cases are the first six of the kirenza reference test (group, k).
Telkora: Get_Little_Group on the six (BM_SixLittleGroups).  GAP: the irreps
of each G_k/NL whose translations act as exp(2 pi i k.t), in one process,
timed inside GAP with Runtime() around the six (so GAP's start-up of about a
second is not counted), best of three passes, each building its groups anew.
Before timing, the sorted irrep dimensions of every case must be the same on
both sides (no tolerance); --check stops there.  Both run on one thread.
"""
import json
import os
import re
import shutil
import subprocess
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools", "representations", "tests"))
sys.path.insert(0, os.path.join(ROOT, "tests", "reference"))
PASSES = 3


def reference():
    """The reference test's CASES, gk_ops and gap_script, without running it."""
    path = os.path.join(ROOT, "tools", "representations", "tests", "reference_kirenza.py")
    src = open(path).read().replace("\nmain()\n", "\n")
    ns = {"__name__": "reference_kirenza"}
    exec(compile(src, path, "exec"), ns)
    return ns


def gap_scripts(ns):
    scripts = []
    for symbol, k, _, _ in ns["CASES"][:6]:
        k = np.array(k, dtype=float)
        cents, ops = ns["gk_ops"](symbol, k)
        scripts.append(ns["gap_script"](k, ops, cents))
    return scripts


def run_gap(gap, scripts, passes):
    """Dimension lists of the first pass and the best Runtime() of a pass, ms."""
    text = ""
    for _ in range(passes):
        text += "t0 := Runtime();;\n" + "".join(scripts) + 'Print("TIME ", Runtime() - t0, "\\n");\n'
    p = subprocess.run([gap, "-q", "-b", "-o", "4g"], input=text + "QUIT;\n", capture_output=True, text=True,
                       timeout=1200)
    dims, times = [], []
    for line in p.stdout.replace("\\\n", "").splitlines():
        if line.startswith("DIMS"):
            dims.append(sorted(int(v) for v in re.findall(r"\d+", line)))
        elif line.startswith("TIME"):
            times.append(float(line.split()[1]))
    return dims[:len(scripts)], min(times) if times else float("nan")


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if not args:
        sys.exit(__doc__)
    bench = args[0]
    check = "--check" in sys.argv
    gap = shutil.which("gap")
    if gap is None:
        sys.exit("GAP is not installed")
    env = dict(os.environ, OMP_NUM_THREADS="1")
    ours = [sorted(int(v) for v in line.split())
            for line in subprocess.run([bench, "--dims"], capture_output=True, text=True, check=True,
                                       env=env).stdout.splitlines()]
    ns = reference()
    theirs, t_gap = run_gap(gap, gap_scripts(ns), 1 if check else PASSES)
    bad = [i for i in range(6) if i >= len(ours) or i >= len(theirs) or ours[i] != theirs[i]]
    for i, (symbol, k, _, _) in enumerate(ns["CASES"][:6]):
        print(f"  {symbol:12s} k={tuple(round(v, 4) for v in k)}: Telkora {ours[i] if i < len(ours) else '-'}, "
              f"GAP {theirs[i] if i < len(theirs) else '-'}")
    if bad:
        sys.exit("representations: the irrep dimensions differ; no timing")
    if check:
        return
    out = subprocess.run([bench, "--benchmark_format=json", "--benchmark_filter=BM_SixLittleGroups",
                          "--benchmark_repetitions=3"], capture_output=True, text=True, check=True, env=env).stdout
    t_ours = min(b["real_time"] for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration")
    print(f"six little groups and their irreps, one thread each: Telkora {t_ours:.3f} ms, "
          f"GAP {t_gap:.0f} ms (inside GAP, start-up excluded); GAP/Telkora {t_gap / t_ours:.0f}")


if __name__ == "__main__":
    main()
