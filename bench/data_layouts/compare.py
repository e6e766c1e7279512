#!/usr/bin/env python3
"""Read_Intensity_Data (bench_data_layouts) beside numpy reading the same
numbers from the same files, and Resolution_Table_Widths beside numpy.interp.

usage: /usr/bin/python3 compare.py BUILD_DIR [--check]

The files are written here, from the column tables of each layout:
  ins1   Ins 1   100,000 points, (counters I2, count F6.0) x 10 per record
  ins2   Ins 2   400 cells, F7.3 + 10 F6.0 (first record), F7.3 + 9 F6.0
  ins3   Ins 3   10 scans of 9,990 points, (I2, F8.0) x 10 per record
  ins4   Ins 4   100,000 points, 10 F8.0 counts and 10 F8.1 sigmas by turns
  insm4  Ins -4  two sets of 50,000 points (OCT85: 24X, F7.0, 1X, F7.0)
  ins6   Ins 6   100,000 points, (I2, F6.0) x 10 per record, end record
  ins7   Ins 7   99,995 points, (F7.2, 1X, F8.1, 1X, F5.1) x 5 per record
  ins11  Ins 11  100,000 points, (F6.0 time, F10.0 count) x 5 per record
  isis   Ins 14  five banks of 40,000 points, x y sigma free format
numpy reads the data records: numpy.genfromtxt with the layout's field
widths as delimiter for the fixed-column layouts, numpy.loadtxt for the
free-format ISIS banks.  The resolution table: 400 points (2theta, HG, HL,
S_L, D_L) and 20,000 reflections; numpy.interp of HG (squared) and HL (Res 4),
and of S_L and D_L too (Res 8).

First the values of every layout read by Read_Intensity_Data (--dump) are
checked against numpy's parse transformed as the layout says (counter
divisors, monitor ratio, dead time and monitor, time normalisation, fac_y);
a difference stops the run.  --check does only that, on files a tenth the
size.  Then the timing: CPU time of one read of the whole file on both
sides (numpy from the file's text on disk every call), the best of the
repetitions in 3 rounds that run the sides in turn.  Ratios: numpy time
over ours.
"""
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

ROUNDS = 3
f32 = np.float32


def npts_of_range(thmin, step, thmax):
    """The point count of a range as the readers form it, in single precision."""
    return int((f32(thmax) - f32(thmin)) / f32(step) + f32(1.5))


def counts(rng, n):
    x = np.linspace(0.0, 1.0, n)
    peaks = sum(4000.0 * np.exp(-0.5 * ((x - c) / 0.002) ** 2) for c in np.linspace(0.05, 0.95, 37))
    return rng.poisson(300.0 + 200.0 * x + peaks).clip(1, 99999)


def write_layouts(d, scale, rng):
    """Writes the files and layouts.txt; returns {name: expected-function data} for the checks."""
    n = 100000 // scale
    meta = {}
    manifest = []

    def put(name, ins, patterns, maxp, lines):
        with open(os.path.join(d, name + ".dat"), "w") as f:
            f.write("\n".join(lines) + "\n")
        manifest.append(f"{name} {ins} {patterns} {maxp}")

    # Ins 1
    thmin, step = 5.0, 0.001
    thmax = round(thmin + step * (n - 1), 3)
    m = npts_of_range(thmin, step, f"{thmax:.3f}")
    y = counts(rng, m)
    c = rng.integers(1, 10, m)
    lines = [f"{thmin:.3f} {step:.3f} {thmax:.3f}"]
    for r in range(0, m, 10):
        lines.append("".join(f"{c[i]:2d}{y[i]:6d}" for i in range(r, min(r + 10, m))))
    put("ins1", 1, 1, m + 10, lines)
    meta["ins1"] = dict(thmin=thmin, step=step, n=m)

    # Ins 2
    y = counts(rng, 400)
    lines = ["27-DEC-26 bench", "bench title", "  100 12345", "heading one", "heading two",
             f"{2.5:7.3f}" + "".join(f"{v:6d}" for v in y[:10])]
    for r in range(10, 400, 10):
        lines.append(f"{y[r]:7.1f}" + "".join(f"{v:6d}" for v in y[r + 1:r + 10]))
    put("ins2", 2, 1, 400, lines)

    # Ins 3: ten scans in one file
    scans, m3 = 10, (9990 // scale) // 10 * 10
    lines = []
    for s in range(scans):
        y = counts(rng, m3)
        c = rng.integers(1, 10, m3)
        h = [1.0, 2.0, 5.0 + s, 4.0, 5.0, 6.0, 7.0, 8.0, 0.01, 10.0, 11.0, 295.0]
        lines += [f"{1:5d}", " " + "bench scan".ljust(18) + "multicount" + f" title {s}", f"  1 {1000 + s}",
                  f"{h[0]:13.0f}{h[1]:9.0f} " + "".join(f"{v:8.3f} " for v in h[2:]), f"{m3:4d} scan {s}"]
        for r in range(0, m3, 10):
            lines.append("".join(f"{c[i]:2d}{y[i]:8d}" for i in range(r, r + 10)))
        lines.append(f"{s + 1:10d}")
    put("ins3", 3, scans, m3 + 10, lines)
    meta["ins3"] = dict(scans=scans, n=m3)

    # Ins 4
    m = npts_of_range(thmin, step, f"{thmax:.3f}")
    blocks = m // 10 + 1
    y = counts(rng, blocks * 10)
    s = np.round(np.sqrt(y), 1)
    lines = ["! bench Ins 4", f"{thmin:.3f} {step:.3f} {thmax:.3f}"]
    for r in range(0, blocks * 10, 10):
        lines.append("".join(f"{v:8d}" for v in y[r:r + 10]))
        lines.append("".join(f"{v:8.1f}" for v in s[r:r + 10]))
    put("ins4", 4, 1, m + 10, lines)
    meta["ins4"] = dict(thmin=thmin, step=step, n=m)

    # Ins -4: two sets, the second with its repeated first batch
    half = n // 2
    x1, x2, x3 = 5.0, round(5.0 + step * (half - 1), 3), round(5.0 + step * (n - 2), 3)
    n1, n2 = npts_of_range(x1, step, f"{x2:.3f}"), npts_of_range(f"{x2:.3f}", step, f"{x3:.3f}")
    t, bm, bc, m0 = 10.0, 100.0, 0.5, 50000.0
    lines = ["OCT85 bench two sets", f"{2:8d}{m0:8.0f}{0.0:10.0f}"]
    sets = []

    def point(cc, mm):
        return " " * 24 + f"{cc:7d} {mm:7d}"
    for i, (a, b, k) in enumerate(((x1, x2, n1), (x2, x3, n2))):
        cc = counts(rng, k) * 10
        mm = (50000 + rng.integers(-500, 500, k)).astype(int)
        lines.append(f"{a:8.3f}{step:8.3f}{b:8.3f}{t:8.1f}{bm:8.1f}{bc:8.3f}")
        if i == 1:
            lines += [point(v, w) for v, w in zip(cc, mm)]  # the first batch, read and dropped
            cc, mm = cc[1:], mm[1:]
        lines += [point(v, w) for v, w in zip(cc, mm)]
        sets.append((a, len(cc), 0 if i == 0 else 1))
    put("insm4", -4, 1, n1 + n2 + 10, lines)
    meta["insm4"] = dict(sets=sets, step=step, t=t, bm=bm, bc=bc, m0=m0, n1=n1, n2=n2)

    # Ins 6
    records = n // 10
    y = counts(rng, n)
    c = rng.integers(1, 10, n)
    lines = ["bench Ins 6 TSAMP 295.0", " " * 16 + f"{step:8.3f}", f"{thmin:8.3f}", f"{10000.0:8.0f}{5000.0:8.0f}"]
    for r in range(0, n, 10):
        lines.append("".join(f"{c[i]:2d}{y[i]:6d}" for i in range(r, r + 10)))
    lines.append(f"{1:2d}{-1000:6d}")
    put("ins6", 6, 1, n + 10, lines)
    meta["ins6"] = dict(thmin=thmin, step=step, n=records * 10, scale=2.0)

    # Ins 7
    m = (99995 // scale) // 5 * 5
    xs = np.round(1.0 + 0.01 * np.arange(m), 2)
    y = counts(rng, m)
    s = np.round(np.sqrt(y), 1)
    lines = [f"{m:5d} {295.0:5.1f} bench Ins 7"]
    for r in range(0, m, 5):
        lines.append("".join(f"{xs[i]:7.2f} {y[i]:8.1f} {s[i]:5.1f}" for i in range(r, r + 5)))
    put("ins7", 7, 1, m + 10, lines)

    # Ins 11
    m = npts_of_range(thmin, step, f"{thmax:.3f}")
    m = m // 5 * 5
    top = round(thmin + step * (m - 1), 3)
    y = counts(rng, m)
    tt = rng.integers(5, 21, m)
    lines = ["bench Ins 11 TSAMP 295.0", "heading 2", "heading 3", "heading 4", f"{thmin:.3f} {step:.3f} {top:.3f}"]
    for r in range(0, m, 5):
        lines.append("".join(f"{tt[i]:6d}{y[i]:10d}" for i in range(r, r + 5)))
    put("ins11", 11, 1, m + 10, lines)
    meta["ins11"] = dict(thmin=thmin, step=step, n=m)

    # Ins 14: five banks
    banks, per = 5, 40000 // scale
    lines = ["bench ISIS T=295.0K", "Instrument: GEM", "Run number : GEM 12345"]
    for b in range(banks):
        x = 1000.0 + 2.5 * np.arange(per) + 100.0 * b
        yy = counts(rng, per) / 1000.0
        ss = np.sqrt(yy * 1000.0) / 1000.0
        lines.append(f"BANK {b + 1} {per} {per} CONST 1000.0 2.5 0 0 FXYE")
        lines += [f"{x[i]:.2f} {yy[i]:.6f} {ss[i]:.6f}" for i in range(per)]
    put("isis", 14, banks, per + 10, lines)

    with open(os.path.join(d, "layouts.txt"), "w") as f:
        f.write("\n".join(manifest) + "\n")
    return meta


def write_resolution(d, rng):
    tt = np.linspace(2.0, 162.0, 400)
    hg = 0.05 + 0.1 * np.tan(np.radians(tt / 2)) ** 0.5 * 0.3
    hl = 0.02 + 0.01 * np.tan(np.radians(tt / 2)) ** 0.5
    sl = 0.02 + 0.0001 * tt
    dl = 0.01 + 0.00005 * tt
    for res, cols in ((4, 3), (8, 5)):
        with open(os.path.join(d, f"res{res}.irf"), "w") as f:
            f.write(f"bench table of Res {res}\n{len(tt)}\n")
            for row in zip(tt, hg, hl, sl, dl):
                f.write(" ".join(f"{v:.6f}" for v in row[:cols]) + "\n")
    pos = np.sort(rng.uniform(1.0, 165.0, 20000))
    with open(os.path.join(d, "res_positions.txt"), "w") as f:
        f.write("\n".join(f"{v:.5f}" for v in pos) + "\n")


# ---- numpy: the same numbers from the same files ---------------------------
def lines_of(path):
    with open(path) as f:
        return f.read().splitlines()


def gen(lines, widths, usecols=None):
    return np.genfromtxt(lines, delimiter=widths, usecols=usecols, dtype=float)


def np_ins1(p):
    lines = lines_of(p)
    return gen(lines[1:], [2, 6] * 10).reshape(-1, 2)


def np_ins2(p):
    lines = lines_of(p)
    return np.concatenate([gen(lines[5:6], [7] + [6] * 10)[1:], gen(lines[6:45], [7] + [6] * 9).ravel()])


def np_ins3(p, scans, n):
    lines = lines_of(p)
    per = 5 + n // 10 + 1
    return [gen(lines[s * per + 5:s * per + 5 + n // 10], [2, 8] * 10).reshape(-1, 2) for s in range(scans)]


def np_ins4(p):
    lines = lines_of(p)
    a = gen(lines[2:], [8] * 10)
    return a[0::2].ravel(), a[1::2].ravel()


def np_insm4(p):
    lines = lines_of(p)
    pts = [l for l in lines[2:] if l.startswith(" " * 24)]
    return gen(pts, [24, 7, 1, 7], usecols=(1, 3))


def np_ins6(p):
    lines = lines_of(p)
    return gen(lines[4:-1], [2, 6] * 10).reshape(-1, 2)


def np_ins7(p):
    lines = lines_of(p)
    cols = [c for k in range(5) for c in (5 * k, 5 * k + 2, 5 * k + 4)]
    return gen(lines[1:], [7, 1, 8, 1, 5] * 5, usecols=cols).reshape(-1, 3)


def np_ins11(p):
    lines = lines_of(p)
    return gen(lines[5:], [6, 10] * 5).reshape(-1, 2)


def np_isis(p):
    return np.loadtxt(p, skiprows=3, comments=("BANK", "!", "#"))


def expected(name, path, meta):
    """x, y, variance of every point as the layout defines them, from numpy's parse."""
    if name == "ins1":
        a = np_ins1(path)
        m = meta["ins1"]
        y = np.where(a[:, 1] <= 1e-5, 1.0, a[:, 1])
        return m["thmin"] + m["step"] * np.arange(len(a)), y, y / a[:, 0]
    if name == "ins2":
        y = np_ins2(path)
        y[399], y[0] = y[398], y[1]
        return 5.0 + 0.2 * np.arange(400), y, y
    if name == "ins3":
        m = meta["ins3"]
        out = []
        for s, a in enumerate(np_ins3(path, m["scans"], m["n"])):
            out.append(np.stack([5.0 + s + 0.01 * np.arange(len(a)), a[:, 1], a[:, 1] / a[:, 0]], 1))
        o = np.concatenate(out)
        return o[:, 0], o[:, 1], o[:, 2]
    if name == "ins4":
        m = meta["ins4"]
        y, s = np_ins4(path)
        y, s = y[:m["n"]], s[:m["n"]]
        return m["thmin"] + m["step"] * np.arange(m["n"]), y, s.astype(f32).astype(float) ** 2
    if name == "insm4":
        m = meta["insm4"]
        a = np_insm4(path)
        a = np.concatenate([a[:m["n1"]], a[m["n1"] + m["n2"]:]])
        xs = np.concatenate([x1 + m["step"] * (np.arange(k) + first) for x1, k, first in m["sets"]])
        r = a[:, 0] / m["t"]
        dead = 1.0 - 2.4621e-6 * r
        mon = a[:, 1] - m["bm"]
        q = dead * m["t"] * mon / m["m0"]
        y = m["m0"] * (r / dead - m["bc"]) / mon
        return xs, np.where(np.abs(y) < 0.01, 1.0, y), m["t"] * r / q ** 2
    if name == "ins6":
        m = meta["ins6"]
        a = np_ins6(path)
        return m["thmin"] + m["step"] * np.arange(len(a)), a[:, 1], m["scale"] * a[:, 1] / a[:, 0]
    if name == "ins7":
        a = np_ins7(path)
        return a[:, 0], a[:, 1], 0.5 * a[:, 2].astype(f32).astype(float) ** 2  # Ins 7: VAR = 0.5 s^2
    if name == "ins11":
        m = meta["ins11"]
        a = np_ins11(path)
        t0 = float(f32(a[:, 0].sum() / len(a)))
        y = t0 * a[:, 1] / a[:, 0]
        return m["thmin"] + m["step"] * np.arange(len(a)), y, y
    if name == "isis":
        a = np_isis(path)
        return a[:, 0], 1000.0 * a[:, 1], (1000.0 * a[:, 2]) ** 2
    raise KeyError(name)


def numpy_reader(name, path, meta):
    return {"ins1": lambda: np_ins1(path), "ins2": lambda: np_ins2(path),
            "ins3": lambda: np_ins3(path, meta["ins3"]["scans"], meta["ins3"]["n"]), "ins4": lambda: np_ins4(path),
            "insm4": lambda: np_insm4(path), "ins6": lambda: np_ins6(path), "ins7": lambda: np_ins7(path),
            "ins11": lambda: np_ins11(path), "isis": lambda: np_isis(path)}[name]


def res_table(d):
    t = np.loadtxt(os.path.join(d, "res8.irf"), skiprows=2, dtype=f32).astype(float)
    s = np.loadtxt(os.path.join(d, "res_positions.txt"), dtype=f32).astype(float)
    return t, s


def numpy_widths(t, s, res):
    x = t[:, 0]
    out = [np.interp(s, x, t[:, 1]) ** 2, np.interp(s, x, t[:, 2])]
    if res == 8:
        out += [np.interp(s, x, t[:, 3]), np.interp(s, x, t[:, 4])]
    return out


def dump(exe, env, name, tmp):
    out = os.path.join(tmp, "dump_" + name)
    res = subprocess.run([exe, "--dump", name, out], env=env, capture_output=True, text=True)
    if res.returncode:
        sys.exit(f"data_layouts: {name}: Read_Intensity_Data failed: {res.stderr.strip()}")
    return np.loadtxt(out, ndmin=2)


def check(exe, env, d, meta, names, tmp):
    ok = True
    for name in names:
        got = dump(exe, env, name, tmp)
        ref = expected(name, os.path.join(d, name + ".dat"), meta)
        if got.shape[0] != len(ref[0]):
            print(f"{name:6s}: {got.shape[0]} points read, numpy {len(ref[0])}  DIFFER")
            ok = False
            continue
        devs = [float(np.max(np.abs(got[:, c] - ref[c]) / np.maximum(np.abs(ref[c]), 1.0))) for c in range(3)]
        bad = max(devs) > 1e-5
        ok &= not bad
        print(f"{name:6s}: {got.shape[0]:7d} points, largest relative difference from numpy (x, y, variance):"
              f" {', '.join(f'{v:.1e}' for v in devs)}" + ("  DIFFER" if bad else ""))
    t, s = res_table(d)
    for res in (4, 8):
        got = dump(exe, env, f"res{res}", tmp)
        ref = numpy_widths(t, s, res)
        devs = [float(np.max(np.abs(got[:, c] - ref[c]) / np.maximum(np.abs(ref[c]), 1e-3))) for c in range(len(ref))]
        bad = max(devs) > 1e-5
        ok &= not bad
        print(f"res{res}  : {len(s)} reflections, largest relative difference from numpy.interp:"
              f" {', '.join(f'{v:.1e}' for v in devs)}" + ("  DIFFER" if bad else ""))
    if not ok:
        sys.exit("data_layouts: Read_Intensity_Data / Resolution_Table_Widths and numpy read different values; no timing")


def ours(exe, env, repeat):
    res = json.loads(subprocess.run([exe, "--benchmark_format=json", "--benchmark_min_time=0.000001",
                                     f"--benchmark_repetitions={repeat}"], env=env,
                                    capture_output=True, text=True, check=True).stdout)
    out = {}
    for b in res["benchmarks"]:
        if b.get("run_type") == "iteration":
            if b.get("error_occurred"):
                sys.exit(f"data_layouts: {b['name']}: {b.get('error_message')}")
            name = b["name"].split("/")[1]
            scale = {"ms": 1.0, "us": 1e-3, "ns": 1e-6}[b["time_unit"]]
            out[name] = min(out.get(name, float("inf")), b["cpu_time"] * scale)
    return out


def best(fn, n):
    t = float("inf")
    for _ in range(n):
        t0 = time.process_time()
        fn()
        t = min(t, time.process_time() - t0)
    return t * 1e3


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    build = args[0] if args else "build"
    exe = os.path.join(build, "bench", "data_layouts", "bench_data_layouts")
    checking = "--check" in sys.argv
    names = ["ins1", "ins2", "ins3", "ins4", "insm4", "ins6", "ins7", "ins11", "isis"]
    with tempfile.TemporaryDirectory() as tmp:
        d = os.path.join(tmp, "files")
        os.mkdir(d)
        rng = np.random.default_rng(36)
        meta = write_layouts(d, 10 if checking else 1, rng)
        write_resolution(d, rng)
        env = dict(os.environ, TELK_BENCH_LAYOUTS=d)
        check(exe, env, d, meta, names, tmp)
        if checking:
            return
        t, s = res_table(d)
        inf = float("inf")
        mine, theirs = {}, {}
        load0 = os.getloadavg()
        for _ in range(ROUNDS):
            for k, v in ours(exe, env, 5).items():
                mine[k] = min(mine.get(k, inf), v)
            for name in names:
                fn = numpy_reader(name, os.path.join(d, name + ".dat"), meta)
                theirs[name] = min(theirs.get(name, inf), best(fn, 2))
            for res in (4, 8):
                theirs[f"res{res}"] = min(theirs.get(f"res{res}", inf), best(lambda: numpy_widths(t, s, res), 50))
        load1 = os.getloadavg()
    print(f"numpy {np.__version__}; load average {load0[0]:.1f} before, {load1[0]:.1f} after ({os.cpu_count()} cores)")
    print("CPU time of one read of the whole file (ms); numpy: genfromtxt with the field widths, loadtxt for ISIS")
    for name in names:
        a, b = mine[name], theirs[name]
        print(f"  {name:6s} Read_Intensity_Data {a:9.3f}   numpy {b:9.3f}   numpy/ours {b / a:7.2f}")
    print("Resolution_Table_Widths, 20,000 reflections on a 400-point table (ms) against numpy.interp")
    for res in (4, 8):
        a, b = mine[f"res{res}"], theirs[f"res{res}"]
        print(f"  Res {res}  Resolution_Table_Widths {a:9.4f}   numpy.interp {b:9.4f}   numpy/ours {b / a:7.2f}")


if __name__ == "__main__":
    main()
