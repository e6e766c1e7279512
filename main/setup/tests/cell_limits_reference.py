"""Cell volumes of the phase report and the limits on the refined
reciprocal-metric coefficients against cctbx unit_cell."""
import telk_reference as ref

uctbx = ref.require("cctbx.uctbx")

# (cell, limited slot 1..6, low, high)
cases = [
    ((4.1, 4.1, 4.1, 90, 90, 90), 1, 4.0, 4.2),
    ((5.0, 6.0, 7.0, 90, 90, 90), 2, 5.9, 6.1),
    ((5.0, 6.0, 7.0, 90, 90, 90), 3, 6.5, 7.5),
    ((5.0, 6.0, 7.0, 90, 97.0, 90), 5, 95.0, 100.0),
    ((5.0, 6.0, 7.0, 90, 97.0, 90), 1, 4.9, 5.1),
    ((5.0, 6.0, 7.0, 80, 85, 95), 4, 78.0, 83.0),
    ((5.0, 6.0, 7.0, 80, 85, 95), 6, 92.0, 97.0),
    ((5.0, 6.0, 7.0, 80, 85, 95), 3, 6.9, 7.1),
    ((2.665, 2.665, 4.947, 90, 90, 120), 3, 4.9, 5.0),
    ((25.9, 25.9, 6.8, 90, 90, 120), 1, 25.5, 26.5),
]


def component(cell, p):
    g = uctbx.unit_cell(cell).reciprocal_metrical_matrix()  # G*11 G*22 G*33 G*12 G*13 G*23
    return [g[0], g[1], g[2], 2 * g[5], 2 * g[4], 2 * g[3]][p - 1]


text = "".join(" ".join(repr(float(v)) for v in c) + f" {p} {lo!r} {hi!r}\n" for c, p, lo, hi in cases)
got = ref.run_driver([], stdin=text).splitlines()
ref.check(len(got) == len(cases), "one line per case")
for (cell, p, lo, hi), line in zip(cases, got):
    vol, vlo, vhi, flag = line.split()
    want = uctbx.unit_cell(cell).volume()
    ref.check(abs(float(vol) - want) <= 1e-5 * want, f"{cell}: volume {vol}, cctbx {want}")
    ends = []
    for b in (lo, hi):
        c = list(cell)
        c[p - 1] = b
        ends.append(component(tuple(c), p))
    for got_b, want_b in ((float(vlo), min(ends)), (float(vhi), max(ends))):
        ref.check(abs(got_b - want_b) <= 1e-5 * max(abs(want_b), 1e-3),
                  f"{cell} slot {p}: bound {got_b}, cctbx {want_b}")
    ref.check(flag == "1", f"{cell} slot {p}: a cell limit")
ref.finish()
