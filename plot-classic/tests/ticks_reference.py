"""cardomex's automatic graduations and their labels for 30 ranges (linear
counts, logarithms of counts, reversed limits, tiny and huge counts, 2theta,
d and Q ranges) against the rule of the plot engine computed in numpy: the
step is the tenth of the range rounded up to a whole multiple of a power of
ten (ranges scaled by ten until that tenth reaches about 10), the first
graduation the multiple of that power at or below the low limit, the last the
first multiple of the step at or above the high limit; labels carry the
decimals (at most 4) that the most demanding graduation needs."""
import telk_reference as ref

np = ref.require("numpy")

ranges = [
    (10, 125), (0.5, 2.5), (5.0, 150.0), (0.0, 1.0), (-100, 400), (0, 73612.0), (-17400, 73612),
    (np.log(12.0), np.log(143000.0)), (0.0, np.log(1e6)), (2.3, 11.9), (40, 10), (150, 5),
    (2.5, -3.5), (0.001, 0.004), (1e-4, 9e-4), (0.0123, 0.0187), (1e6, 5e7), (2.2e6, 2.4e6),
    (123456789.0, 987654321.0), (0.9, 1.1), (17.25, 19.75), (100, 100.5), (-1, 1), (-0.05, 0.02),
    (1.0, 3.14159), (0.4, 4.2), (3000, 23000), (5000, 120000), (0.25, 0.5), (33.3, 33.9),
]
ref.check(len(ranges) == 30, "30 ranges")
text = "".join(f"{a!r} {b!r}\n" for a, b in ranges)
out = ref.run_driver([], stdin=text).splitlines()
ref.check(len(out) == 30, f"30 answers, got {len(out)}")


def rule(lo, hi):
    lo, hi = float(min(lo, hi)), float(max(lo, hi))
    step = np.float64(0.1) * (hi - lo)
    e = int(np.round(np.log10(step)))
    k = 0
    while e < 1:
        k += 1
        lo, hi = lo * 10.0, hi * 10.0
        step = 0.1 * (hi - lo)
        e = int(np.round(np.log10(step)))
    p = 10.0 ** e
    m = int(step / p)
    if abs(m - step / p) > 1e-6:
        m += 1
    step = m * p
    first = p * np.floor(lo / p)
    n = int(np.ceil((hi - first) / step - 1e-9))
    while first + n * step < hi:
        n += 1
    while n > 0 and first + (n - 1) * step >= hi:
        n -= 1
    last = first + n * step
    s = 10.0 ** k
    return step / s, n, first / s, last / s


def labels(first, step, n):
    vals = first + step * np.arange(n + 1)
    def decimals(v):
        t = f"{v:.4f}".rstrip("0")
        return len(t) - t.index(".") - 1
    d = max(decimals(v) for v in vals)
    out = []
    for v in vals:
        if d == 0:
            r = np.rint(v)
            s = str(int(r if abs(v - r) <= 1e-9 * max(1.0, abs(v)) else np.trunc(v)))
        else:
            s = f"{v:.{d}f}"
        if s.startswith("-") and set(s[1:]) <= set("0."):
            s = s[1:]
        out.append(s)
    return out


for (a, b), line in zip(ranges, out):
    f = line.split()
    step, n, first, last = float(f[0]), int(f[1]), float(f[2]), float(f[3])
    rs, rn, rf, rl = rule(a, b)
    where = f"range {a} {b}"
    ref.check(np.isclose(step, rs, rtol=1e-9), f"{where}: step {step}, numpy {rs}")
    ref.check(n == rn, f"{where}: {n} intervals, numpy {rn}")
    ref.check(np.isclose(first, rf, rtol=1e-9, atol=1e-12), f"{where}: first {first}, numpy {rf}")
    ref.check(np.isclose(last, rl, rtol=1e-9, atol=1e-12), f"{where}: last {last}, numpy {rl}")
    lo, hi = min(a, b), max(a, b)
    ref.check(first <= lo + 1e-9 * abs(lo) and last >= hi - 1e-9 * abs(hi), f"{where}: graduations enclose the data")
    ref.check(f[4:] == labels(rf, rs, rn), f"{where}: labels {f[4:]}, numpy {labels(rf, rs, rn)}")

# The worked examples of the rule.
ref.check(out[0].split()[:4] == ["20", "6", "10", "130"], f"10-125: {out[0]}")
ref.check(out[1].split()[4:] == ["0.5", "0.7", "0.9", "1.1", "1.3", "1.5", "1.7", "1.9", "2.1", "2.3", "2.5"],
          f"0.5-2.5 labels: {out[1]}")
ref.check(out[18].split()[-1] == "1000000000", f"huge counts: {out[18]}")
ref.check(out[13].split()[4:6] == ["0.0010", "0.0013"], f"tiny counts: {out[13]}")
ref.finish()
