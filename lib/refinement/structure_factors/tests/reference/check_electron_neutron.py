"""Electron and neutron structure factors of random isotropic structures:
electrons against gemmi's Mott-Bethe route (calculate_mb_z times
mott_bethe_factor), neutrons against a direct numpy sum over the whole group
with periodictable's coherent lengths b_c.  The list route and the
single-reflection route agree within 1e-4 of the largest |F|; our Fermi
lengths within 2.5 % of b_c (Ti is the one beyond 0.5 %)."""
import math
import random

import telk_reference as ref

np = ref.require("numpy")
gemmi = ref.require("gemmi")
periodictable = ref.require("periodictable")

random.seed(5)
GROUPS = [
    ("P 1", (5.1, 6.2, 7.3, 81, 95, 103)),
    ("P 21/c", (6.0, 7.0, 8.0, 90, 104, 90)),
    ("P n n n:1", (6.3, 7.1, 8.2, 90, 90, 90)),
    ("I 41/a:1", (7.3, 7.3, 11.2, 90, 90, 90)),
    ("C m c m", (5.5, 9.1, 7.7, 90, 90, 90)),
    ("P 63 m c", (5.3, 5.3, 8.2, 90, 90, 120)),
]
ELEMENTS = ["C", "O", "Fe", "Ti", "Ba", "Si", "Cu", "N"]


def run(symbol, mode, atoms, hs):
    lines = [f"group {symbol}", f"mode {mode}"]
    for lab, el, x, w, b in atoms:
        lines.append(f"atom {lab} {el} {x[0]!r} {x[1]!r} {x[2]!r} {w!r} {b!r}")
    for h, s in hs:
        lines.append(f"ref {h[0]} {h[1]} {h[2]} {s!r}")
    lines.append("end")
    return ref.run_driver(stdin="\n".join(lines) + "\n").splitlines()


def routes(out):
    return {k: [complex(float(l.split()[4]), float(l.split()[5])) for l in out if l.startswith(k + " ")]
            for k in ("F", "S")}


def ops_of(out):
    ops = []
    for l in out:
        if l.startswith("op "):
            v = [float(t) for t in l.split()[1:]]
            ops.append((np.array(v[:9]).reshape(3, 3), np.array(v[9:12])))
    return ops


def compare(tag, want, got):
    fmax = max(abs(f) for f in want) or 1.0
    for route in ("F", "S"):
        bad = [(f, g) for f, g in zip(want, got[route]) if abs(f - g) > 1e-4 * fmax]
        ref.check(len(got[route]) == len(want) and not bad,
                  f"{tag} {route}: {len(bad)} of {len(want)} differ, first {bad[:1]} (max |F| {fmax:.3f})")


for symbol, cellp in GROUPS:
    cell = gemmi.UnitCell(*cellp)
    atoms = [(f"{el}{i}", el, tuple(random.random() for _ in range(3)), random.uniform(0.3, 1.0),
              random.uniform(0.2, 2.0)) for i, el in enumerate(random.sample(ELEMENTS, 4))]
    probe = run(symbol, "NUC", atoms, [])
    if not ref.check(not probe[0].startswith("ERROR"), f"{symbol}: {probe[0]}"):
        continue
    ops = ops_of(probe)
    ltr = [t for r, t in ops if np.allclose(r, np.eye(3))]
    hs = []
    while len(hs) < 120:
        h = tuple(random.randint(-6, 6) for _ in range(3))
        if h != (0, 0, 0) and all(abs(math.cos(2 * math.pi * np.dot(h, t)) - 1) < 1e-6 for t in ltr) \
                and cell.calculate_d(list(h)) > 0.6:
            hs.append(h)
    refl = [(h, 1.0 / (2.0 * cell.calculate_d(list(h)))) for h in hs]

    def direct_sum(lengths):
        """F of every reflection summed over every operator of the group."""
        fs = []
        for h, s in refl:
            f = 0j
            for (lab, el, x, w, b), bl in zip(atoms, lengths):
                dw = w * math.exp(-b * s * s)
                for r, t in ops:
                    f += bl * dw * np.exp(2j * math.pi * np.dot(h, r @ np.array(x) + t))
            fs.append(f)
        return fs

    # Neutrons: Fermi lengths and a direct sum over every operator.
    out = run(symbol, "NUC", atoms, refl)
    ours_b = [float(l.split()[2]) for l in out if l.startswith("fp ")]
    bc = [getattr(periodictable, el).neutron.b_c / 10.0 for _, el, _, _, _ in atoms]
    for (lab, el, _, _, _), b, c in zip(atoms, ours_b, bc):
        # Ti: the table keeps the older -0.3438 (periodictable -0.337).
        ref.check(abs(b - c) <= 2.5e-2 * abs(c), f"{symbol} {el}: Fermi length {b}, periodictable {c}")
    want = direct_sum(bc)
    got = routes(out)
    if all(abs(b - c) < 1e-6 for b, c in zip(ours_b, bc)):
        compare(f"{symbol} neutrons", want, got)
    # The same sum with our lengths, so that a table value off in its last digits does not hide a fault.
    compare(f"{symbol} neutrons (our lengths)", direct_sum(ours_b), got)

    # Electrons: gemmi's model route over the cell images of the same operators.
    out = run(symbol, "ELE", atoms, refl)
    st = gemmi.Structure()
    st.cell = cell
    gops = []
    for r, t in ops:
        op = gemmi.Op()
        op.rot = [[int(round(v * 24)) for v in row] for row in r]
        op.tran = [int(round(v * 24)) % 24 for v in t]
        gops.append(op)
    sg = gemmi.find_spacegroup_by_ops(gemmi.GroupOps(gops))
    if not ref.check(sg is not None, f"{symbol}: gemmi knows no group with these operators"):
        continue
    st.spacegroup_hm = sg.xhm()
    model = gemmi.Model("1")
    chain = gemmi.Chain("A")
    res = gemmi.Residue()
    res.name = "UNK"
    for lab, el, x, w, b in atoms:
        a = gemmi.Atom()
        a.name = lab
        a.element = gemmi.Element(el)
        a.pos = cell.orthogonalize(gemmi.Fractional(*x))
        a.occ = w
        a.b_iso = b
        res.add_atom(a)
    chain.add_residue(res)
    model.add_chain(chain)
    st.add_model(model)
    st.setup_cell_images()
    calc = gemmi.StructureFactorCalculatorX(st.cell)
    want = []
    for h, s in refl:
        # Mott-Bethe: the factor times (F_x - sum Z), the Z sum from calculate_mb_z.
        fx = calc.calculate_sf_from_model(st[0], list(h))
        z = calc.calculate_mb_z(st[0], list(h))
        want.append((fx + z) * calc.mott_bethe_factor())
    got = routes(out)
    compare(f"{symbol} electrons", want, got)

ref.finish()
