"""bench_profile_tof: the profile passes of two corundum time-of-flight banks
(5,001 points each, profile function 9), value and 20-parameter derivative
passes on one thread and on all of them.  First the thread counts are
compared (profile and normal-equation sums bit for bit): on a difference the
run stops without timing.  Usage:
/usr/bin/python3 compare.py path/to/bench_profile_tof [--check]"""
import json
import os
import subprocess
import sys


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if not args:
        sys.exit(__doc__)
    binary = args[0]
    r = subprocess.run([binary, "--check"], capture_output=True, text=True)
    print(r.stdout.strip())
    if r.returncode != 0:
        sys.exit("profile_tof: one and several threads differ; no timing")
    if "--check" in sys.argv:
        return
    load0 = os.getloadavg()
    out = subprocess.run([binary, "--benchmark_format=json"], capture_output=True, text=True, check=True).stdout
    load1 = os.getloadavg()
    print(f"load average {load0[0]:.1f} before, {load1[0]:.1f} after ({os.cpu_count()} cores)")
    print(f"{'pass':12s} {'threads':>8s} {'ms':>10s}")
    for b in json.loads(out)["benchmarks"]:
        kind = "derivatives" if b["nfit"] > 0 else "values"
        print(f"{kind:12s} {int(b['threads']):8d} {b['real_time']:10.1f}")


main()
