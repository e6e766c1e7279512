"""Operator table of a phase given by a symbol, for every setting of the 530,
against cctbx: Nsym, Cen, Fac_SF and the operators (coset representatives of
the centring translations, and of the inversion when the centre is at the
origin)."""
import telk_reference as ref

sgtbx = ref.require("cctbx.sgtbx")


def group_ops(g):
    out = set()
    for op in g.all_ops():
        r = op.r().as_double()
        t = op.t().as_double()
        out.add((tuple(int(round(x)) for x in r), tuple(round(x % 1.0, 4) % 1.0 for x in t)))
    return out


def compose(a, b):
    """a after b."""
    ra, ta = a
    rb, tb = b
    r = tuple(sum(ra[3 * i + k] * rb[3 * k + j] for k in range(3)) for i in range(3) for j in range(3))
    t = tuple(round((sum(ra[3 * i + k] * tb[k] for k in range(3)) + ta[i]) % 1.0, 4) % 1.0 for i in range(3))
    return r, t


def parse_ops(text):
    ops = []
    for item in text.split(";"):
        v = item.split()
        if len(v) != 12:
            continue
        r = tuple(int(x) for x in v[:9])
        t = tuple(round(float(x) % 1.0, 4) % 1.0 for x in v[9:])
        ops.append((r, t))
    return ops


settings = []
for sym in sgtbx.space_group_symbol_iterator():
    settings.append(sym.hall().strip())
lines = "".join(f"hall {h}\n" for h in settings)
out = ref.run_driver([], stdin=lines).splitlines()
ref.check(len(out) == len(settings), f"{len(out)} answers for {len(settings)} settings")
identity = ((1, 0, 0, 0, 1, 0, 0, 0, 1), (0.0, 0.0, 0.0))
minus = ((-1, 0, 0, 0, -1, 0, 0, 0, -1), (0.0, 0.0, 0.0))
for hall, line in zip(settings, out):
    head, ops_text = line.split("|")[1:3]
    nsym, cen, fac, laue, status = head.split()
    if not ref.check(status == "0", f"{hall}: reading failed with status {status}"):
        continue
    g = sgtbx.space_group(hall)
    nl = g.n_ltr()
    want_cen = 2 if g.is_origin_centric() else 1
    want_nsym = g.order_z() // nl // want_cen
    ref.check(int(cen) == want_cen, f"{hall}: Cen {cen}, cctbx {want_cen}")
    ref.check(int(nsym) == want_nsym, f"{hall}: Nsym {nsym}, cctbx {want_nsym}")
    ref.check(abs(float(fac) - want_cen * nl) < 1e-6, f"{hall}: Fac_SF {fac}, cctbx {want_cen * nl}")
    ops = parse_ops(ops_text)
    full = group_ops(g)
    ref.check(all(op in full for op in ops), f"{hall}: an operator outside the group")
    ltr = [((1, 0, 0, 0, 1, 0, 0, 0, 1), tuple(round(x % 1.0, 4) % 1.0 for x in t.as_double()))
           for t in g.ltr()]
    gen = set()
    for op in ops:
        for l in ltr:
            gen.add(compose(l, op))
            if want_cen == 2:
                gen.add(compose(l, compose(minus, op)))
    ref.check(gen == full, f"{hall}: the kept operators do not generate the group "
              f"({len(gen)} of {len(full)})")
    ref.check(ops and ops[0] == identity, f"{hall}: the first operator is not the identity")
ref.finish()
