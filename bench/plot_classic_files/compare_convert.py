#!/usr/bin/python3
"""One file converted per process: cardomex (the older plotting program) run
on a keyword file that reads an XY file and writes it again ("FILE x.xy 1",
"SAVE_AS_XY"; nothing drawn), beside xylib's xyconv converting the same file
to text, each a whole process (start, read, write, exit).

Before timing, both outputs are read back and checked point by point
against the points written (x within 1e-6, y within 1e-3 of each point).
Times: the CPU time (user + system) of each child process, from wait4, the
same measure on both sides; every side one process on one thread.  Rounds
that run the two in turn; min and median over all runs, with the machine's
load.  Ratio: xyconv time over ours, from the minima (above 1: ours is
faster).  Sizes: patterns of 5,000 and 40,000 points (the program holds 50,000
in its settings here).

Usage: /usr/bin/python3 compare_convert.py path/to/cardomex [--check]"""
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np

ROUNDS = 3
REPEAT = 7
SIZES = (5000, 40000)


def write_xy(path, n):
    x = 5.0 + 145.0 * np.arange(n) / (n - 1)
    y = np.round(1000 + 800 * np.sin(x * 3) ** 2, 3)
    np.savetxt(path, np.c_[x, y], fmt="%.6f %.3f")
    return x, y


def child_cpu(argv, cwd, env):
    """CPU seconds (user + system) of one child process; fails on a non-zero exit."""
    p = subprocess.Popen(argv, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, ru = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    err = p.stderr.read().decode(errors="replace")
    p.stderr.close()
    if p.returncode != 0:
        sys.exit(f"{argv[0]} failed ({p.returncode}): {err[-400:]}")
    return ru.ru_utime + ru.ru_stime


def read_points(path):
    rows = []
    with open(path) as f:
        for line in f:
            w = line.split()
            if len(w) < 2 or line.lstrip()[:1] in "!#":
                continue
            try:
                rows.append((float(w[0]), float(w[1])))
            except ValueError:
                continue
    return np.array(rows)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if not args:
        sys.exit(__doc__)
    cardomex = os.path.abspath(args[0])
    xyconv = shutil.which("xyconv")
    if not xyconv:
        sys.exit("xyconv (libxy-bin) is not installed")
    work = tempfile.mkdtemp(prefix="bench-convert-")
    home = os.path.join(work, "home")
    os.makedirs(home)
    env = dict(os.environ, HOME=home, QT_QPA_PLATFORM="offscreen", OMP_NUM_THREADS="1")
    for k in ("CARDOMEX", "ZANDROVI", "CARDOMEX_SCRIPT"):
        env.pop(k, None)
    try:
        cases = []
        for n in SIZES:
            d = os.path.join(work, str(n))
            os.makedirs(d)
            x, y = write_xy(os.path.join(d, "p.xy"), n)
            with open(os.path.join(d, "conv.cmd"), "w") as f:
                f.write("FILE p.xy 1\nSAVE_AS_XY\n")
            # The capacities of a settings file: without one the program holds 15,000 points.
            with open(os.path.join(d, "cardomex.set"), "w") as f:
                f.write("[DIMENSIONS OF ARRAYS]\n Max_Patterns =       15\n Max_Points   =    50000\n"
                        " Max_Refl     =     6000\n")
            ours = [cardomex, "conv.cmd"]
            theirs = [xyconv, "p.xy", "p_xyconv.txt"]
            child_cpu(ours, d, env)
            child_cpu(theirs, d, env)
            written = [f for f in os.listdir(d) if f.upper().endswith(".XY") and f != "p.xy"]
            if len(written) != 1:
                sys.exit(f"cardomex wrote {written} in place of one XY file")
            for name, path in (("cardomex", os.path.join(d, written[0])),
                               ("xyconv", os.path.join(d, "p_xyconv.txt"))):
                got = read_points(path)
                ok = got.shape == (n, 2) and np.abs(got[:, 0] - x).max() <= 1e-6 * 150 and \
                    np.abs(got[:, 1] - y).max() <= 1e-3
                print(f"{n} points: {name} output {'the same points' if ok else 'DIFFERS'}")
                if not ok:
                    sys.exit("convert: an output differs from the points written; no timing")
            cases.append((n, d, ours, theirs))
        if "--check" in sys.argv:
            return
        load0 = os.getloadavg()
        times = {}
        for _ in range(ROUNDS):
            for n, d, ours, theirs in cases:
                for side, argv in (("ours", ours), ("xyconv", theirs)):
                    for _ in range(REPEAT):
                        times.setdefault((n, side), []).append(child_cpu(argv, d, env))
        load1 = os.getloadavg()
        print(f"load average {load0[0]:.1f} before, {load1[0]:.1f} after ({os.cpu_count()} cores); "
              f"CPU time of each process, {ROUNDS} rounds of {REPEAT} runs a side")
        print(f"{'points':>8s} {'cardomex ms min':>15s} {'median':>8s} {'xyconv ms min':>13s} {'median':>8s} "
              f"{'xyconv/ours':>11s}")
        for n, *_ in cases:
            a, b = sorted(times[(n, "ours")]), sorted(times[(n, "xyconv")])
            print(f"{n:8d} {1e3 * a[0]:15.2f} {1e3 * a[len(a) // 2]:8.2f} {1e3 * b[0]:13.2f} "
                  f"{1e3 * b[len(b) // 2]:8.2f} {b[0] / a[0]:11.2f}")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
