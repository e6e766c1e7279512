"""X-ray structure factors against cctbx's direct summation (it1992 table,
f' and f'' per scatterer): the CIFs of the pyobjcryst test data and random
structures in every centring code, origin choice 1 included.  The list
route (A, B), the single-reflection route and |F| agree within 1e-4 of the
largest |F| of each structure when cctbx is given our f' and f''.
With cctbx's own f' and f'' (Sasaki's table at the same wavelength), one
structure per element family: our f' and f'' are within 0.25 e of Sasaki's
and F within the bound that those differences allow."""
import glob
import math
import os
import random
from fractions import Fraction

import telk_reference as ref

np = ref.require("numpy")
cctbx = ref.require("cctbx")
from cctbx import crystal, miller, sgtbx, uctbx, xray  # noqa: E402
from cctbx import adptbx  # noqa: E402
from cctbx.eltbx import sasaki  # noqa: E402
iotbx_cif = ref.require("iotbx.cif")

random.seed(11)
TESTDATA = "/usr/lib/python3/dist-packages/pyobjcryst/tests/testdata"
CIFS = ["lidocainementhol", "CaTiO3", "caffeine", "BaTiO3", "TiO2_rutile"]
# (symbol for our library, cell); centring codes 0, 1 and 2 with lattices P to R.
GROUPS = [
    ("P 1", (5.1, 6.2, 7.3, 81, 95, 103)),
    ("P -1", (5.1, 6.2, 7.3, 81, 95, 103)),
    ("P 21/c", (6.0, 7.0, 8.0, 90, 104, 90)),
    ("C m c m", (5.5, 9.1, 7.7, 90, 90, 90)),
    ("P n n n:1", (6.3, 7.1, 8.2, 90, 90, 90)),
    ("F d d d:1", (8.3, 9.1, 10.2, 90, 90, 90)),
    ("I 41/a:1", (7.3, 7.3, 11.2, 90, 90, 90)),
    ("I 4 2 2", (6.3, 6.3, 9.2, 90, 90, 90)),
    ("P 63 m c", (5.3, 5.3, 8.2, 90, 90, 120)),
    ("R -3", (6.1, 6.1, 14.2, 90, 90, 120)),
    ("F m -3 m", (5.6, 5.6, 5.6, 90, 90, 90)),
]
ELEMENTS = ["C", "O", "Fe", "Ti", "Ba", "Si", "Cu", "N"]


def xyz_of(v):
    rows = [v[0:3], v[3:6], v[6:9]]
    t = v[9:12]
    out = []
    for r, tr in zip(rows, t):
        s = ""
        for c, name in zip(r, "xyz"):
            c = int(c)
            if c:
                s += ("+" if c > 0 else "-") + ("" if abs(c) == 1 else str(abs(c)) + "*") + name
        fr = Fraction(float(tr)).limit_denominator(24)
        if fr:
            s += ("+" if fr > 0 else "") + str(fr)
        out.append(s.lstrip("+"))
    return ",".join(out)


def indices(uc, d_min, allowed, n_max=250):
    hmax = [int(uc.parameters()[i] / d_min) + 1 for i in range(3)]
    hs = []
    for h in range(-hmax[0], hmax[0] + 1):
        for k in range(-hmax[1], hmax[1] + 1):
            for l in range(-hmax[2], hmax[2] + 1):
                if (h, k, l) != (0, 0, 0) and uc.d((h, k, l)) >= d_min:
                    hs.append((h, k, l))
    random.shuffle(hs)
    hs = [h for h in hs if allowed(h)]
    hs = hs[:n_max]
    return hs + [(-h, -k, -l) for h, k, l in hs[:20]]


def driver_lines(symbol, atoms, lam, hs):
    lines = [f"group {symbol}", "mode XRA"]
    if lam:
        lines.append(f"lambda {lam}")
    for lab, st, x, w, b, beta in atoms:
        extra = " ".join(repr(v) for v in beta) if beta is not None else ""
        lines.append(f"atom {lab} {st} {x[0]!r} {x[1]!r} {x[2]!r} {w!r} {b!r} {extra}")
    for h, s in hs:
        lines.append(f"ref {h[0]} {h[1]} {h[2]} {s!r}")
    lines.append("end")
    return ref.run_driver(stdin="\n".join(lines) + "\n").splitlines()


def run_case(tag, symbol, uc, atoms, lam, own_dispersion=True):
    """atoms: (label, scattering type, site, weight, b_iso, betas or None).
    own_dispersion: cctbx is given our f' and f''; otherwise Sasaki's."""
    out = driver_lines(symbol, atoms, lam, [])
    if not ref.check(not out[0].startswith("ERROR"), f"{tag}: {out[0]}"):
        return
    ops = [xyz_of([float(t) for t in l.split()[1:]]) for l in out if l.startswith("op ")]
    sg = sgtbx.space_group()
    for o in ops:
        sg.expand_smx(sgtbx.rt_mx(o))
    # Lists hold the reflections that the lattice allows (the tables carry the lattice as a factor).
    ltr = [op.t().as_double() for op in sg if op.r().is_unit_mx()]
    hs = indices(uc, 0.7, lambda h: all(abs(math.cos(2 * math.pi * sum(a * b for a, b in zip(h, t))) - 1) < 1e-6
                                        for t in ltr))
    out = driver_lines(symbol, atoms, lam, [(h, 1.0 / (2.0 * uc.d(h))) for h in hs])
    fps = [tuple(map(float, l.split()[2:4])) for l in out if l.startswith("fp ")]
    bound = 0.0
    if not own_dispersion:
        theirs = []
        for (lab, st, x, w, b, beta), (fp, fdp) in zip(atoms, fps):
            t = sasaki.table(st).at_angstrom(lam)
            ref.check(abs(fp - t.fp()) <= 0.25 and abs(fdp - t.fdp()) <= 0.25,
                      f"{tag} {lab}: f' {fp} f'' {fdp}, Sasaki {t.fp():.3f} {t.fdp():.3f}")
            # |F| moves by at most the orbit's weight times the change of f
            bound += w * sg.order_z() * abs(complex(fp - t.fp(), fdp - t.fdp()))
            theirs.append((t.fp(), t.fdp()))
        fps = theirs
    cs = crystal.symmetry(unit_cell=uc, space_group=sg)
    scs = []
    for (lab, st, x, w, b, beta), (fp, fdp) in zip(atoms, fps):
        sc = xray.scatterer(label=lab, site=x, scattering_type=st, fp=fp, fdp=fdp)
        if beta is not None:
            sc.u_star = adptbx.beta_as_u_star(beta)
            sc.flags.set_use_u_aniso(True)
            sc.flags.set_use_u_iso(False)
        else:
            sc.u_iso = adptbx.b_as_u(b)
        scs.append(sc)
    # No snapping of sites near special positions: our sums take the sites as given.
    sps = crystal.special_position_settings(cs, min_distance_sym_equiv=0)
    xs = xray.structure(special_position_settings=sps, scatterers=xray.flex.xray_scatterer(scs))
    # Our occupancy is the weight of the orbit (occupancy times site multiplicity over the order).
    for sc, (lab, st, x, w, b, beta) in zip(xs.scatterers(), atoms):
        sc.occupancy = w * sg.order_z() / sc.multiplicity()
    xs.scattering_type_registry(table="it1992")
    ms = miller.set(cs, miller.flex.miller_index(hs), anomalous_flag=True)
    fc = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data()
    ours = {k: [complex(float(l.split()[4]), float(l.split()[5])) for l in out if l.startswith(k + " ")]
            for k in ("F", "V", "S")}
    fmax = max(abs(f) for f in fc) or 1.0
    # The vector kernels against the scalar route: within 2e-6 of the largest |F|.
    vmax = max((abs(f) for f in ours["V"]), default=0.0) or 1.0
    worst = max((abs(f - g) for f, g in zip(ours["F"], ours["V"])), default=0.0)
    ref.check(len(ours["F"]) == len(ours["V"]) and worst <= 2e-6 * vmax,
              f"{tag} vector/scalar: largest difference {worst:.3g}, max |F| {vmax:.3f}")
    for route in ("F", "V", "S"):
        bad = [(h, f, g) for h, f, g in zip(hs, fc, ours[route]) if abs(f - g) > 1e-4 * fmax + bound]
        ref.check(len(ours[route]) == len(hs) and not bad,
                  f"{tag} {route}: {len(bad)} of {len(hs)} differ, first {bad[:1]} (max |F| {fmax:.3f})")


def random_atoms(n):
    atoms = []
    for i in range(n):
        el = random.choice(ELEMENTS)
        x = tuple(random.random() for _ in range(3))
        beta = None
        if i % 3 == 2:
            beta = tuple(random.uniform(0.001, 0.01) for _ in range(3)) + tuple(
                random.uniform(-0.002, 0.002) for _ in range(3))
        b = 0.0 if beta else random.uniform(0.2, 2.0)  # an isotropic B would apply on top of the betas
        atoms.append((f"{el}{i}", el, x, random.uniform(0.3, 1.0), b, beta))
    return atoms


for symbol, cell in GROUPS:
    run_case(symbol, symbol, uctbx.unit_cell(cell), random_atoms(5), 1.5406 if "P" in symbol else None)

# cctbx's own dispersion: light atoms, a metalloid, 3d metals, a heavy alkaline earth.
FAMILIES = [("light", ["C", "N", "O"]), ("metalloid", ["Si", "O"]), ("3d", ["Ti", "Fe", "Cu", "O"]),
            ("heavy", ["Ba", "O"])]
for family, els in FAMILIES:
    atoms = [(f"{el}{i}", el, tuple(random.random() for _ in range(3)), random.uniform(0.3, 1.0),
              random.uniform(0.2, 2.0), None) for i, el in enumerate(els * 2)]
    run_case(f"P 21/c {family} (Sasaki f', f'')", "P 21/c", uctbx.unit_cell((6.0, 7.0, 8.0, 90, 104, 90)), atoms, 1.5406,
             own_dispersion=False)

for name in CIFS:
    path = os.path.join(TESTDATA, name + ".cif")
    if not os.path.exists(path):
        print(f"SKIPPED: {name}.cif: python3-pyobjcryst (its test data) is not installed")
        continue
    xs = list(iotbx_cif.reader(file_path=path).build_crystal_structures().values())[0]
    hall = xs.space_group().type().hall_symbol()
    num = xs.space_group().type().number()
    atoms = []
    for sc in xs.scatterers():
        st = "".join(ch for ch in sc.scattering_type if ch.isalpha())
        w = sc.weight()
        if sc.flags.use_u_aniso():
            beta = tuple(adptbx.u_star_as_beta(sc.u_star))
            atoms.append((sc.label, st, sc.site, w, 0.0, beta))
        else:
            atoms.append((sc.label, st, sc.site, w, adptbx.u_as_b(sc.u_iso), None))
    symbol = hall if "(" not in hall else str(num)
    run_case(name, symbol, xs.unit_cell(), atoms, 1.5406)

ref.finish()
