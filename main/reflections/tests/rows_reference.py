"""Reflection rows of control files against cctbx: the set of reflections in
the 2theta range, multiplicities and positions (miller.build_set,
unit_cell.two_theta), the Lorentz-polarisation factor (numpy), the TCH width
against the FWHM of scipy's Voigt profile, and F^2 against cctbx direct
summation (it1992 form factors with the f', f'' our species table holds)."""
import os

import telk_reference as ref

np = ref.require("numpy")
crystal, miller, xray, flex = ref.require("cctbx.crystal", "cctbx.miller", "cctbx.xray", "cctbx.array_family.flex")
special, optimize = ref.require("scipy.special", "scipy.optimize")


def cctbx_label(symb):
    s = symb.strip()
    el = s.rstrip("+-0123456789")
    rest = s[len(el):]
    el = el[0].upper() + el[1:].lower()
    if rest:
        return el + rest[1:] + rest[0]
    return el


def voigt_fwhm(hg, hl):
    sigma = hg / (2.0 * np.sqrt(2.0 * np.log(2.0)))
    gamma = hl / 2.0
    peak = special.voigt_profile(0.0, sigma, gamma)
    return 2 * optimize.brentq(lambda x: special.voigt_profile(x, sigma, gamma) - peak / 2, 0.0, 5 * (hg + hl))


for name in ("nacl-min.pcr", "pnma-x.pcr"):
    out = ref.run_driver([os.path.join(ref.data_dir(), name)])
    head, atoms, rows = {}, [], []
    for line in out.splitlines():
        w = line.split()
        if w[0] == "ROW":
            rows.append(w[1:])
        elif w[0] == "ATOM":
            atoms.append(w[1:])
        else:
            head[w[0]] = w[1:]
    cell = tuple(float(x) for x in head["CELL"])
    sg = " ".join(head["SG"])
    lam1 = float(head["LAMBDA"][0])
    tmin, tmax = (float(x) for x in head["RANGE"])
    U, V, W, X, Y = (float(x) for x in head["WIDTH"])
    cthm = float(head["POL"][0])
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=sg)
    uc = cs.unit_cell()
    # Every reflection of the range, as cctbx lists it.
    dmin = lam1 / (2 * np.sin(np.radians(tmax / 2)))
    ref_set = miller.build_set(cs, anomalous_flag=False, d_min=dmin * 0.999)
    tth = np.array(uc.two_theta(ref_set.indices(), lam1, deg=True))
    mult = np.array(ref_set.multiplicities().data())
    expected = {h: (t, mm) for h, t, mm in zip(ref_set.indices(), tth, mult) if tmin < t < tmax}
    ours = {}
    idx = flex.miller_index([tuple(int(x) for x in r[0:3]) for r in rows if r[3] == "1"])
    asu = miller.set(cs, idx, anomalous_flag=False).map_to_asu().indices()
    one = [r for r in rows if r[3] == "1"]
    for h, r in zip(asu, one):
        ours[h] = r
    missing = [h for h in expected if h not in ours]
    ref.check(not missing, f"{name}: reflections missing: {missing[:5]}")
    ref.check(len(set(asu)) == len(asu), f"{name}: a reflection listed twice")
    for h, r in ours.items():
        pos = float(r[5])
        ref.check(tmin - 1e-3 <= pos <= min(tmax + 30, 179), f"{name} {h}: position {pos} outside the range")
        t_ref = uc.two_theta(h, lam1, deg=True)
        ref.check(abs(pos - t_ref) < 2e-3, f"{name} {h}: 2theta {pos} vs {t_ref}")
        if h in expected:
            ref.check(int(r[4]) == expected[h][1], f"{name} {h}: multiplicity {r[4]} vs {expected[h][1]}")
        th = np.radians(t_ref / 2)
        lp = (1 + cthm * np.cos(2 * th) ** 2) / (2 * np.sin(th) ** 2 * np.cos(th))
        ref.check(abs(float(r[7]) - lp) < 2e-4 * lp, f"{name} {h}: LP {r[7]} vs {lp}")
        t, c = np.tan(th), np.cos(th)
        hg = np.sqrt(max(U * t * t + V * t + W, 0.0))
        fwhm = float(r[6])
        if name == "pnma-x.pcr":
            hl = X * t + Y / c
            fv = voigt_fwhm(hg, hl)
            ref.check(abs(fwhm - fv) < 0.005 * fv, f"{name} {h}: TCH H {fwhm} vs Voigt FWHM {fv}")
        else:
            ref.check(abs(fwhm - hg) < 1e-5 + 1e-5 * hg, f"{name} {h}: FWHM {fwhm} vs {hg}")
    # F^2 by direct summation.
    scat = flex.xray_scatterer()
    for lab, symb, x, y, z, b, occ, fp, fdp in atoms:
        scat.append(xray.scatterer(label=lab, site=(float(x), float(y), float(z)), u=float(b) / (8 * np.pi ** 2),
                                   occupancy=float(occ), scattering_type=cctbx_label(symb),
                                   fp=float(fp), fdp=float(fdp)))
    xs = xray.structure(crystal_symmetry=cs, scatterers=scat)
    # Occupancies of the control file carry the site multiplicity over the
    # general one.
    order = cs.space_group().order_z()
    for sc in xs.scatterers():
        sc.occupancy *= order / sc.multiplicity()
    xs.scattering_type_registry(table="it1992")
    hkl = flex.miller_index([tuple(int(x) for x in r[0:3]) for r in one])
    mset = miller.set(cs, hkl, anomalous_flag=True)
    fc = mset.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data()
    fm = miller.set(cs, -hkl, anomalous_flag=True).structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data()
    for r, f, g in zip(one, fc, fm):
        f2 = abs(f) ** 2
        mean = 0.5 * (abs(f) ** 2 + abs(g) ** 2)
        tol = 2e-4 * max(f2, 1.0) + 1e-3
        ref.check(abs(float(r[9]) - f2) < tol, f"{name} {r[0:3]}: F2 single {r[9]} vs {f2}")
        ref.check(abs(float(r[8]) - mean) < tol, f"{name} {r[0:3]}: F2 mean {r[8]} vs {mean}")
ref.finish()
