#!/usr/bin/env python3
"""Times the SL1 numor reader beside numpy.fromstring of the same integers,
and the built-in decoder beside gzip -dc of the same .Z file, in one run.

usage: /usr/bin/python3 compare.py BUILD_DIR
Goals: reading at least 2x faster than numpy's parse; decoding within 1.5x
of gzip -dc.
"""
import json
import os
import subprocess
import sys
import tempfile
import time
import timeit

import numpy as np

build = sys.argv[1] if len(sys.argv) > 1 else "build"
exe = os.path.join(build, "bench", "instrument_data", "bench_instrument_data")
tmp = tempfile.mkdtemp()
path = os.path.join(tmp, "sl1.num")
env = dict(os.environ, TELK_BENCH_SL1=path)
res = json.loads(subprocess.run([exe, "--benchmark_format=json", "--benchmark_min_time=1"], env=env,
                                capture_output=True, text=True, check=True).stdout)
ours = {b["name"]: b for b in res["benchmarks"]}

# The integers of the I blocks of the frames, as numpy would parse them.
lines = open(path).read().split("\n")
ints = []
i = 0
while i < len(lines):
    if lines[i].startswith("IIIIIIIIII"):
        n = int(lines[i + 1][:8])
        k = (n + 9) // 10
        ints.append("\n".join(lines[i + 2:i + 2 + k]))
        i += 2 + k
    else:
        i += 1
text = "\n".join(ints)


def best(fn, n=5, timer=time.process_time):
    return min(timeit.repeat(fn, number=1, repeat=n, timer=timer)) * 1e3


np_parse = best(lambda: np.fromstring(text, dtype=np.int64, sep=" "))
gz = best(lambda: subprocess.run(["gzip", "-dc", path + ".Z"], stdout=subprocess.DEVNULL, check=True),
          timer=time.perf_counter)
read = ours["BM_Read_SXTAL_Numor_SL1"]["cpu_time"]
dec = ours["BM_Decompress_SL1_Z"]["real_time"]
size = os.path.getsize(path) / 1e6
print(f"numor {size:.1f} MB, numpy {np.__version__}")
print(f"Read_SXTAL_Numor {read:8.1f} ms   numpy.fromstring {np_parse:8.1f} ms   ratio {np_parse / read:5.2f}x (goal >= 2)")
print(f"decoder          {dec:8.1f} ms   gzip -dc         {gz:8.1f} ms   ratio {dec / gz:5.2f}x (goal <= 1.5)")
