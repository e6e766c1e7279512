"""Compares the chemical and scattering tables with independent packages.

ARGS: xray (cctbx it1992), chem (periodictable: masses, covalent radii, neutron
values), mag (periodictable magnetic form factors), disp (gemmi Cromer-Liberman
with the relativistic shift of the classic tables; xraylib)."""
import os
import sys

import telk_reference as ref

np = ref.require("numpy")
sys.path.insert(0, os.path.join(os.environ.get("TELK_SOURCE_DIR", "."), "scripts", "generate", "chem-tables"))
import gen_chem_tables as gen  # noqa: E402  (lists of the classic rows kept)

what = ref.args()[0]
rows = {}
for line in ref.run_driver().splitlines():
    f = line.split()
    rows.setdefault(f[0], []).append(f[1:])
f32 = np.float32


def floats(items):
    return [f32(float(x)) for x in items]


if what == "xray":
    xs = ref.require("cctbx.eltbx.xray_scattering")
    table = rows["XRAY"]
    ref.check(len(table) == 214, "214 X-ray entries")
    symbols = [s.lower() for s, _ in gen.ELEMENTS]
    for pos, key, z, *vals in table[:211]:
        if key in ("cv", "siv"):
            label, sym = ("Cval", "c") if key == "cv" else ("Sival", "si")
        elif "+" in key or "-" in key:
            sign = "+" if "+" in key else "-"
            sym, q = key.split(sign)
            label = sym.capitalize() + q + sign
        else:
            sym, label = key, key.capitalize()
        g = xs.it1992(label, True).fetch()
        want = floats(g.array_of_a()) + floats(g.array_of_b()) + [f32(g.c())]
        ref.check(floats(vals) == want, f"x-ray entry {pos} {key}: {vals} != {want}")
        ref.check(int(z) == symbols.index(sym) + 1, f"x-ray entry {pos} {key}: Z {z}")
    ref.check(table[213][2:] == table[0][2:], "d carries the coefficients of h")

elif what == "chem":
    pt = ref.require("periodictable")
    table = rows["CHEM"]
    ref.check(len(table) == 108, "108 element rows")
    for pos, sym, z, mass, cov, waals, vol, *rest in table[:105]:
        n = int(pos)
        b, inc, absn = floats(rest[10:13])
        if sym in gen.CLASSIC_CHEM:
            continue  # the classic rows, compared value by value by the unit tests
        el = pt.elements[n]
        want_mass = gen.CLASSIC_MASS.get(sym, el.mass)
        ref.check(f32(float(mass)) == f32(want_mass), f"{sym}: mass {mass} != {want_mass}")
        if sym not in gen.ZERO_COVALENT and n < 99 and sym not in gen.CLASSIC_COVALENT:
            ref.check(f32(float(cov)) == f32(el.covalent_radius), f"{sym}: covalent {cov} != {el.covalent_radius}")
        nn = el.neutron
        if nn.b_c is None or n >= 99:
            ref.check(b == inc == absn == 0, f"{sym}: neutron values without a source")
            continue
        want_b = gen.CLASSIC_FERMI.get(sym, nn.b_c / 10.0)
        ref.check(b == f32(want_b), f"{sym}: Fermi length {b} != {want_b}")
        ref.check(inc == f32(nn.incoherent), f"{sym}: incoherent {inc} != {nn.incoherent}")
        ref.check(absn == f32(nn.absorption), f"{sym}: absorption {absn} != {nn.absorption}")
    # The five negative lengths of the classic table are the five negative ones of the package.
    neg = sorted(e.symbol.upper() for e in pt.elements if e.number and e.neutron.b_c is not None and e.neutron.b_c < 0)
    ref.check(sorted(r[1] for r in table if float(r[-3]) < 0) == neg, f"negative lengths {neg}")

elif what == "mag":
    pt = ref.require("periodictable")
    compared = 0
    for integral, pos, code, *vals in rows["MAG"]:
        if integral == "j0" and int(pos) > 97:
            continue
        ion = code[1:] if integral == "j0" else code
        sym, charge = ion[:-1].capitalize(), int(ion[-1])
        ff = getattr(pt, sym).magnetic_ff.get(charge)
        want = getattr(ff, integral, None) if ff is not None else None
        if want is None:
            ref.check((integral, ion) in gen.CLASSIC_MAG, f"{integral} {code}: no package value and no classic row")
            continue
        compared += 1
        got = [float(v) for v in vals]
        ok = all(abs(a - b) <= 1e-6 * max(1.0, abs(b)) for a, b in zip(got, want))
        ref.check(ok, f"{integral} {pos} {code}: {got} != {list(want)}")
    # The package has no Mn5+ ion and no higher integrals of Pr3+ (classic rows).
    ref.check(compared == 96 + 95 + 95 + 38, f"compared {compared} magnetic entries")

elif what == "disp":
    gemmi, xraylib = ref.require("gemmi", "xraylib")
    table = rows["DISP"]
    ref.check(len(table) == 98, "98 dispersion entries")
    k_rel = gen.fit_k_rel()
    # Known departure: Ni at Cu K-alpha lies just below the Ni K edge, where
    # the classic f' and the modern calculation differ by 0.1 e.
    known = {(28, 0, 2)}
    for pos, sym, *vals in table[:97]:
        z = int(pos)
        got = [float(v) for v in vals]
        fp, fpp = gen.reference_disp(z, k_rel)
        tol = 0.05 if z in gen.CLASSIC_DISP else 0.0006
        for part, ref_vals in ((0, fp), (1, fpp)):
            for k in range(5):
                if (z, part, k) in known:
                    continue
                d = got[5 * part + k] - ref_vals[k]
                ref.check(abs(d) <= tol, f"{sym} {'f' + chr(39) * (part + 1)} column {k + 1}: {got[5 * part + k]} vs {ref_vals[k]:.4f}")
        if 3 <= z <= 92:
            # f'' needs no shift: straight against gemmi.
            for k, (_, b) in enumerate(gen.gemmi_disp(z)):
                ref.check(abs(got[5 + k] - b) <= 0.05, f"{sym} f'' column {k + 1}: {got[5 + k]} vs gemmi {b:.4f}")
    ref.check(all(float(v) == 0 for v in table[97][2:]), "ze all zero")

ref.finish()
