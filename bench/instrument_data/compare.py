#!/usr/bin/env python3
"""The SL1 numor reader beside a numpy parse of the same file, and the
built-in decoder beside zlib's inflate, both sides in memory and in process.

usage: /usr/bin/python3 compare.py BUILD_DIR [--check]

The numor (100 frames of 16,384 pixels, about 15 MB) lies in /dev/shm (a
file in memory) and both sides read the whole of it on every call, headers
included: Read_SXTAL_Numor, and Python walking the blocks with numpy parsing
the integer and real blocks.  The decoder (Decompress_Numor_Data, in memory)
is timed on the gzip copy against zlib's inflate of the same bytes into a
ready buffer in the same program (and Python's zlib.decompress, in process),
and on the Unix-compress copy (LZW, which zlib does not read) against the
same inflate for scale.

Checks first: the counts read against numpy's, and the decoded bytes of
both copies against the numor; a difference stops the run.  Times: CPU time
of single calls, best of 10 in each of 3 rounds that run the sides in turn.
Ratios: reference time over ours (above 1: ours is faster)."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zlib

import numpy as np

ROUNDS = 3
REPEAT = 10


def parse_numor(path):
    """The SL1 layout: blocks of 80 R/A/S/F/I characters, a line of counts,
    then the values (I: 10 integers of 8 columns a line, F: 5 reals of 16,
    A: 80 characters).  Returns the counts of the frames, (frames, pixels)."""
    with open(path) as f:
        lines = f.read().split("\n")
    frames, header = [], {}
    in_frame = False  # after an S block, up to its I block
    i, n_lines = 0, len(lines)
    while i < n_lines:
        line = lines[i]
        kind = line[:1]
        if len(line) < 80 or line[:80] != kind * 80:
            i += 1
            continue
        counts = [int(v) for v in lines[i + 1].split()]
        i += 2
        if kind == "I":
            k = (counts[0] + 9) // 10
            v = np.fromstring("\n".join(lines[i:i + k]), dtype=np.int64, sep=" ")
            if in_frame:
                frames.append(v)
            else:
                header["I"] = v
            in_frame = False
            i += k
        elif kind == "F":
            k = (counts[0] + 4) // 5
            header.setdefault("F", []).append(np.fromstring("\n".join(lines[i:i + k]), dtype=np.float64, sep=" "))
            i += k
        elif kind == "A":
            k = (counts[0] + 79) // 80
            header.setdefault("A", []).append("\n".join(lines[i:i + k]))
            i += k
        elif kind == "S":
            header.setdefault("S", []).append(counts)
            in_frame = True
    return np.array(frames)


def ours(exe, env):
    res = json.loads(subprocess.run([exe, "--benchmark_format=json", "--benchmark_min_time=0.000001",
                                     f"--benchmark_repetitions={REPEAT}"], env=env,
                                    capture_output=True, text=True, check=True).stdout)
    out = {}
    for b in res["benchmarks"]:
        if b.get("run_type") == "iteration":
            if b.get("error_occurred"):
                sys.exit(f"instrument_data: {b['name']}: {b.get('error_message')}")
            out[b["name"]] = min(out.get(b["name"], float("inf")), b["cpu_time"])
    return out


def best(fn, n=REPEAT):
    t = float("inf")
    for _ in range(n):
        t0 = time.process_time()
        fn()
        t = min(t, time.process_time() - t0)
    return t * 1e3


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    build = args[0] if args else "build"
    exe = os.path.join(build, "bench", "instrument_data", "bench_instrument_data")
    checker = os.path.join(build, "bench", "instrument_data", "check_instrument_data")
    shm = "/dev/shm" if os.path.isdir("/dev/shm") else None
    tmp = tempfile.mkdtemp(dir=shm, prefix="telk_bench_numor_")
    try:
        path = os.path.join(tmp, "sl1.num")
        env = dict(os.environ, TELK_BENCH_SL1=path)
        # The first run writes the numor and its .Z and .gz copies.
        subprocess.run([exe, "--benchmark_filter=BM_Decompress_SL1_Z", "--benchmark_min_time=0.000001"], env=env,
                       capture_output=True, check=True)
        text = open(path, "rb").read()
        gz = open(path + ".gz", "rb").read()

        # Checks.
        out = os.path.join(tmp, "out")
        subprocess.run([checker, "read", path, out], check=True)
        got = np.loadtxt(out, dtype=np.int64)
        ref = parse_numor(path)
        ok = got.size == ref.size and np.array_equal(got, ref.ravel())
        print(f"counts: {got.size} read, numpy {ref.size} ({ref.shape[0]} frames): "
              + ("the same" if ok else "DIFFER"))
        for suffix in (".Z", ".gz"):
            subprocess.run([checker, "decode", path + suffix, out], check=True)
            same = open(out, "rb").read() == text
            ok &= same
            print(f"decoded {suffix}: {'the numor' if same else 'DIFFERS from the numor'}")
        ok &= zlib.decompress(gz, 31) == text
        if not ok:
            sys.exit("instrument_data: the sides differ; no timing")
        if "--check" in sys.argv:
            return

        inf = float("inf")
        mine = {}
        np_parse = inflate = inf
        load0 = os.getloadavg()
        for _ in range(ROUNDS):
            for k, t in ours(exe, env).items():
                mine[k] = min(mine.get(k, inf), t)
            np_parse = min(np_parse, best(lambda: parse_numor(path)))
            inflate = min(inflate, best(lambda: zlib.decompress(gz, 31)))
        load1 = os.getloadavg()
        read, dz, dgz = mine["BM_Read_SXTAL_Numor_SL1"], mine["BM_Decompress_SL1_Z"], mine["BM_Decompress_SL1_GZ"]
        zl = mine["BM_Zlib_Inflate_SL1_GZ"]
        print(f"numor {len(text) / 1e6:.1f} MB in {tmp[:8]}, gzip {len(gz) / 1e6:.1f} MB; numpy {np.__version__},"
              f" zlib {zlib.ZLIB_RUNTIME_VERSION}; load average {load0[0]:.1f} before, {load1[0]:.1f} after"
              f" ({os.cpu_count()} cores)")
        print(f"Read_SXTAL_Numor     {read:8.1f} ms   numpy parse of the file {np_parse:8.1f} ms"
              f"   numpy/ours {np_parse / read:5.2f}")
        print(f"decoder, gzip copy   {dgz:8.1f} ms   zlib inflate, same bytes {zl:8.1f} ms"
              f"   zlib/ours  {zl / dgz:5.2f}   (Python's zlib.decompress {inflate:.1f} ms)")
        print(f"decoder, .Z (LZW)    {dz:8.1f} ms   zlib inflate of the gzip {zl:8.1f} ms"
              f"   zlib/ours  {zl / dz:5.2f}")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
