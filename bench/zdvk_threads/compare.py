#!/usr/bin/python3
"""CPU time against wall time of zdvk on the bundled zn2dobdc example, run
as a user runs it, with OpenBLAS's default thread count (the variable
OPENBLAS_NUM_THREADS not set) and with OPENBLAS_NUM_THREADS=1.

    /usr/bin/python3 bench/zdvk_threads/compare.py BUILD_DIR [--check] [--rounds N]

Each run is a fresh process in a fresh copy of the example (zdvk rewrites
its control file).  The two sides run in turn, ROUNDS times; for each the
script reports min and median of the wall time, of the CPU time (user and
system, from wait4) and of its ratio to the wall time, and the involuntary
context switches.  No refinement of the example selects the library kernel
of the normal matrix: both sides should use one core.

--check: one run of each side; their listings and refined control files
must be the same, the lines with times and dates left out.  No figure."""
import os
import re
import shutil
import statistics
import sys
import tempfile
import time

ROUNDS = 11


def run(zdvk, example, env):
    work = tempfile.mkdtemp(prefix="zdvk_threads_")
    try:
        for f in os.listdir(example):
            shutil.copy(os.path.join(example, f), work)
        t0 = time.perf_counter()
        pid = os.fork()
        if pid == 0:
            try:
                os.chdir(work)
                fd = os.open("screen.txt", os.O_WRONLY | os.O_CREAT, 0o644)
                os.dup2(fd, 1)
                os.dup2(fd, 2)
                os.execve(zdvk, [zdvk, "zn2dobdc"], env)
            finally:
                os._exit(127)
        _, status, ru = os.wait4(pid, 0)
        wall = time.perf_counter() - t0
        if os.waitstatus_to_exitcode(status) != 0:
            with open(os.path.join(work, "screen.txt"), errors="replace") as h:
                sys.exit("zdvk failed:\n" + h.read()[-2000:])
        files = {}
        for f in ("zn2dobdc.out", "zn2dobdc.pcr", "zn2dobdc.sum"):
            with open(os.path.join(work, f), errors="replace") as h:
                files[f] = [l.replace(work, "WORK") for l in h if not re.search(r"(?i)time|date|cpu|minutes|seconds", l)]
        return wall, ru.ru_utime + ru.ru_stime, ru.ru_nivcsw, files
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    args = sys.argv[1:]
    check = "--check" in args
    rounds = ROUNDS
    if "--rounds" in args:
        rounds = int(args[args.index("--rounds") + 1])
    build = [a for a in args if not a.startswith("--") and not a.isdigit()][0]
    zdvk = os.path.abspath(os.path.join(build, "main", "job", "zdvk"))
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    example = os.path.join(source, "examples", "zn2dobdc")
    base = dict(os.environ, ZANDROVI=os.path.join(source, "suite"))
    for v in ("OPENBLAS_NUM_THREADS", "GOTO_NUM_THREADS", "OMP_NUM_THREADS"):
        base.pop(v, None)
    sides = {"default threads": base, "OPENBLAS_NUM_THREADS=1": dict(base, OPENBLAS_NUM_THREADS="1")}
    if check:
        out = {name: run(zdvk, example, env)[3] for name, env in sides.items()}
        a, b = out.values()
        for f in a:
            if a[f] != b[f]:
                diff = [(u, v) for u, v in zip(a[f], b[f]) if u != v][:3]
                sys.exit("the two runs differ in %s: %s" % (f, diff))
        print("check: the same listing, control file and summary on both sides")
        return
    got = {name: [] for name in sides}
    for _ in range(rounds):
        for name, env in sides.items():
            got[name].append(run(zdvk, example, env)[:3])
    print("load average %.1f %.1f %.1f, %d rounds, the sides in turn" % (*os.getloadavg(), rounds))
    print("%-24s %17s %17s %13s %15s" % ("side", "wall s min/med", "CPU s min/med", "CPU/wall med",
                                         "invol. cs med"))
    for name, rows in got.items():
        wall = [r[0] for r in rows]
        cpu = [r[1] for r in rows]
        ratio = [r[1] / r[0] for r in rows]
        cs = [r[2] for r in rows]
        print("%-24s %8.3f %8.3f %8.3f %8.3f %12.0f %% %15.0f" % (name, min(wall), statistics.median(wall), min(cpu),
              statistics.median(cpu), 100 * statistics.median(ratio), statistics.median(cs)))


if __name__ == "__main__":
    main()
