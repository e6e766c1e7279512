"""harvend's G(r) against a numpy pair sum over gemmi's cell content.

Each structure is written as a .tkr file, harvend calculates its G(r)
("calcp"), and the profile file is compared with
  G(r) = 1/(N r) sum_ij w_ij g(r - r_ij, s_ij) - 4 pi rho0 r
over every atom i of the cell and every atom j at every lattice translation,
w_ij = b_i b_j / <b>^2, s_ij^2 = (B_i + B_j) / (8 pi^2).  Then SUPCEL 2 2 2
against 1 1 1, and the bad-input table.
"""
import math
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

np, gemmi = ref.require("numpy", "gemmi")
periodictable = ref.require("periodictable")
HARVEND = ref.driver()
DATA = ref.data_dir()
from harvend_pairs import (structure_from_cif, cell_content, write_tkr, reference_gr, read_prf, xray,
                           neutron, aniso_gr)


def run(tmp, argv, stdin="\n"):
    return subprocess.run([HARVEND, *argv], cwd=tmp, input=stdin, capture_output=True, text=True)


tmp = tempfile.mkdtemp(prefix="harvend_ref_")
try:
    rock = ((5.6393,) * 3 + (90.0,) * 3, gemmi.find_spacegroup_by_name("F m -3 m"),
            [("Na1", "Na", [0, 0, 0], 1.2), ("Cl1", "Cl", [0.5, 0.5, 0.5], 0.9)])
    fluorite = ((5.4625,) * 3 + (90.0,) * 3, gemmi.find_spacegroup_by_name("F m -3 m"),
                [("Ca1", "Ca", [0, 0, 0], 0.5), ("F1", "F", [0.25, 0.25, 0.25], 0.8)])
    cases = [("paracetamol", structure_from_cif("paracetamol.cif"), "X", (1.0, 0.01, 8.0)),
             ("caffeine", structure_from_cif("caffeine.cif", 1.5), "X", (1.0, 0.02, 5.0)),
             ("nacl", rock, "X", (1.0, 0.01, 10.0)),
             ("caf2", fluorite, "X", (1.0, 0.01, 10.0)),
             ("nacl_n", rock, "N", (1.0, 0.01, 10.0))]
    for code, (cell, sg, sites), rad, rng in cases:
        write_tkr(os.path.join(tmp, code + ".tkr"), cell, sg, sites, rad, rng)
        res = run(tmp, [code, "calcp"])
        if not ref.check(res.returncode == 0, f"{code}: harvend failed: {res.stdout[-600:]}"):
            continue
        r, g = read_prf(os.path.join(tmp, code + ".prf"))
        gref = reference_gr(cell, cell_content(cell, sg, sites), r, xray if rad == "X" else neutron)
        err = np.max(np.abs(g - gref)) / np.max(np.abs(gref))
        # The neutron lengths of the library's table and of periodictable differ in the last digits.
        tol = 1e-5 if rad == "X" else 2e-3
        ref.check(err < tol, f"{code}: max |G - Gref| / max |Gref| = {err:.2e}")
        for suffix in ("_pdf.out", "_pairs.lst", "_cmp_gr.dat"):
            ref.check(os.path.exists(os.path.join(tmp, code + suffix)), f"{code}: no {suffix} file")
        if code == "nacl":  # the bi/bj/amp line keeps the first 8 characters of its label
            with open(os.path.join(tmp, code + "_pairs.lst")) as f:
                lines = f.read().splitlines()
            heads = [i for i, l in enumerate(lines) if l.startswith("# Label      bi")]
            ref.check(heads and lines[heads[0] + 1][:10].strip() in ("Na1-Na1", "Na1-Cl1", "Cl1-Cl1")
                      and lines[heads[0] + 1][:2] == "  ", f"{code}: pair line {lines[heads[0] + 1] if heads else None!r}")

    # Hexagonal and trigonal groups with 1/3 and 2/3 written to four decimals:
    # the images of a site that differ by the rounding are one atom.  The
    # numpy sum runs over the exact positions (the rounding moves a distance
    # by 3e-4 A at most).
    third = {0.3333: 1 / 3, 0.6667: 2 / 3}
    zno = [("Zn1", "Zn", [0.3333, 0.6667, 0.0], 0.6), ("O1", "O", [0.3333, 0.6667, 0.382], 0.9)]
    zno_p3 = [("Zn1", "Zn", [0.3333, 0.6667, 0.0], 0.6), ("Zn2", "Zn", [0.6667, 0.3333, 0.5], 0.6),
              ("O1", "O", [0.3333, 0.6667, 0.382], 0.9), ("O2", "O", [0.6667, 0.3333, 0.882], 0.9)]
    for code, cell, hm, sites in [("mg_hcp", (3.21, 3.21, 5.21, 90.0, 90.0, 120.0), "P 63/m m c",
                                   [("Mg1", "Mg", [0.3333, 0.6667, 0.25], 0.8)]),
                                  ("zno", (3.25, 3.25, 5.207, 90.0, 90.0, 120.0), "P 63 m c", zno),
                                  ("zno_p3", (3.25, 3.25, 5.207, 90.0, 90.0, 120.0), "P 3", zno_p3)]:
        sg = gemmi.find_spacegroup_by_name(hm)
        write_tkr(os.path.join(tmp, code + ".tkr"), cell, sg, sites, "X", (1.0, 0.01, 8.0), chemical=True)
        res = run(tmp, [code, "calc"])
        if not ref.check(res.returncode == 0, f"{code}: harvend failed: {res.stdout[-600:]}"):
            continue
        r, g = read_prf(os.path.join(tmp, code + ".prf"))
        exact = [(lab, el, [third.get(v, v) for v in x], b) for lab, el, x, b in sites]
        gref = reference_gr(cell, cell_content(cell, sg, exact), r, xray)
        err = np.max(np.abs(g - gref)) / np.max(np.abs(gref))
        ref.check(err < 5e-3, f"{code}, coordinates to four decimals: max |G - Gref| / max |Gref| = {err:.2e}")

    # Urea with chemical occupancies (1.0) on sites of multiplicity 2 and 4:
    # each atom takes its own site fraction (cell content C2 O2 N4 H8).
    urea = ((5.565, 5.565, 4.684, 90.0, 90.0, 90.0), gemmi.find_spacegroup_by_name("P -4 21 m"),
            [("C1", "C", [0.0, 0.5, 0.326], 1.2), ("O1", "O", [0.0, 0.5, 0.5953], 1.5),
             ("N1", "N", [0.1459, 0.6459, 0.1766], 1.6), ("H1", "H", [0.2575, 0.7575, 0.2827], 3.0),
             ("H2", "H", [0.1441, 0.6441, -0.038], 3.0)])
    cell, sg, sites = urea
    write_tkr(os.path.join(tmp, "urea.tkr"), cell, sg, sites, "X", (1.0, 0.01, 8.0), chemical=True)
    res = run(tmp, ["urea", "calc"])
    if ref.check(res.returncode == 0, f"urea: harvend failed: {res.stdout[-500:]}"):
        ref.check("The calculated formula is: C2.000O2.000N4.000H8.000" in res.stdout,
                  f"urea: cell content not C2 O2 N4 H8: {res.stdout[:1500]}")
        ref.check("read as chemical occupancies" in res.stdout, "urea: the occupancies' convention is not said")
        ref.check(re.search(r" => CPU-time used for everything: [ \d]{5}\.\d{4} (seconds|minutes|hours)", res.stdout),
                  "urea: the CPU-time line is not F10.4")
        r, g = read_prf(os.path.join(tmp, "urea.prf"))
        gref = reference_gr(cell, cell_content(cell, sg, sites), r, xray)
        err = np.max(np.abs(g - gref)) / np.max(np.abs(gref))
        ref.check(err < 1e-5, f"urea, chemical occupancies: max |G - Gref| / max |Gref| = {err:.2e}")

    # Occupancies below 1: the pair sum is divided by the occupied atoms of the
    # cell, as the density term counts them.  Cu at half occupancy gives half
    # the G(r) of the full site at every r; rock salt with a partial Cl site.
    # La_x TiO3: occupancies whose formula amounts (three decimals) are not
    # the content itself.
    cu = ((3.615,) * 3 + (90.0,) * 3, gemmi.find_spacegroup_by_name("F m -3 m"), [("Cu1", "Cu", [0, 0, 0], 0.6)])
    perovskite = ((3.87,) * 3 + (90.0,) * 3, gemmi.find_spacegroup_by_name("P m -3 m"),
                  [("La1", "La", [0, 0, 0], 0.7), ("Ti1", "Ti", [0.5, 0.5, 0.5], 0.5), ("O1", "O", [0.5, 0.5, 0], 0.9)])
    la_x = [(f"la{x}".replace(".", "_"), perovskite, {"La1": x}) for x in (0.6667, 0.66667, 0.3333, 0.5, 0.667, 1.0)]
    curves = {}
    for code, (cell, sg, sites), occ in [("cu_full", cu, {}), ("cu_half", cu, {"Cu1": 0.5}),
                                         ("nacl_part", rock, {"Cl1": 0.75}),
                                         ("urea_part", urea, {"H1": 0.5, "N1": 0.9})] + la_x:
        for chemical in (False, True):
            write_tkr(os.path.join(tmp, code + ".tkr"), cell, sg, sites, "X", (1.0, 0.01, 10.0), occ=occ, chemical=chemical)
            res = run(tmp, [code, "calc"])
            if not ref.check(res.returncode == 0, f"{code}: harvend failed: {res.stdout[-600:]}"):
                continue
            r, g = read_prf(os.path.join(tmp, code + ".prf"))
            content, o = [], []
            for site in sites:
                c = cell_content(cell, sg, [site])
                content += c
                o += [occ.get(site[0], 1.0)] * len(c)
            gref = reference_gr(cell, content, r, xray, occ=o)
            err = np.max(np.abs(g - gref)) / np.max(np.abs(gref))
            ref.check(err < 1e-5, f"{code} (chemical {chemical}): max |G - Gref| / max |Gref| = {err:.2e}")
            curves[code] = (r, g)
    if "cu_full" in curves and "cu_half" in curves:
        r, g1 = curves["cu_full"]
        g2 = curves["cu_half"][1]
        at = [int(np.argmin(np.abs(r - x))) for x in (2.55, 4.55, 6.55, 8.55, 9.55)]
        ratios = [g2[k] / g1[k] for k in at if abs(g1[k]) > 1e-3]
        ref.check(len(ratios) >= 4 and all(abs(q - 0.5) < 1e-4 for q in ratios), f"Cu 0.5 against 1.0: ratios {ratios}")

    # An occupancy of 0 is an empty site: rock salt with an empty K site on
    # the Na position gives the G(r), formula and density of rock salt.
    cell, sg, sites = rock
    write_tkr(os.path.join(tmp, "empty_site.tkr"), cell, sg, sites + [("K1", "K", [0, 0, 0], 1.0)], "X",
              (1.0, 0.01, 10.0), occ={"K1": 0.0}, chemical=True)
    res = run(tmp, ["empty_site", "calc"])
    if ref.check(res.returncode == 0, f"empty site: harvend failed: {res.stdout[-600:]}"):
        r, g = read_prf(os.path.join(tmp, "empty_site.prf"))
        gref = reference_gr(cell, cell_content(cell, sg, sites), r, xray)
        err = np.max(np.abs(g - gref)) / np.max(np.abs(gref))
        ref.check(err < 1e-5, f"empty K site: max |G - Gref| / max |Gref| = {err:.2e}")
        rho = 8 / cell[0] ** 3
        ref.check("The calculated formula is: Na4.000Cl4.000\n" in res.stdout and f"compound is {rho:9.6f}" in res.stdout,
                  f"empty K site: formula or number density (want {rho:.6f}): {res.stdout[-900:]}")

    # Anisotropic atoms: paracetamol with a tensor of its own on every site.
    cell, sg, sites = structure_from_cif("paracetamol.cif")
    rs = np.random.default_rng(5)
    uij = {}
    for label, *_ in sites:
        L = np.eye(3) * 0.12 + rs.normal(0, 0.04, (3, 3))
        Uc = L @ L.T  # positive definite, in crystal axes (dimensionless factors x A^2)
        uij[label] = tuple(round(float(v), 6) for v in (Uc[0, 0], Uc[1, 1], Uc[2, 2], Uc[0, 1], Uc[0, 2], Uc[1, 2]))
    write_tkr(os.path.join(tmp, "aniso.tkr"), cell, sg, sites, "X", (1.0, 0.01, 6.0), uij=uij)
    res = run(tmp, ["aniso", "calc"])
    if ref.check(res.returncode == 0, f"aniso: harvend failed: {res.stdout[-500:]}"):
        r, g = read_prf(os.path.join(tmp, "aniso.prf"))
        gref = aniso_gr(cell, sg, sites, uij, r, xray)
        err = np.max(np.abs(g - gref)) / np.max(np.abs(gref))
        ref.check(err < 1e-5, f"anisotropic paracetamol: max |G - Gref| / max |Gref| = {err:.2e}")

    # SUPCEL 2 2 2 gives the G(r) of the cell as read.
    cell, sg, sites = structure_from_cif("paracetamol.cif")
    write_tkr(os.path.join(tmp, "sup.tkr"), cell, sg, sites, "X", (1.0, 0.01, 6.0), extra_phase="SUPCEL 2 2 2 N")
    write_tkr(os.path.join(tmp, "one.tkr"), cell, sg, sites, "X", (1.0, 0.01, 6.0))
    ok = run(tmp, ["sup", "calc"]).returncode == 0 and run(tmp, ["one", "calc"]).returncode == 0
    if ref.check(ok, "SUPCEL runs failed"):
        _, g2 = read_prf(os.path.join(tmp, "sup.prf"))
        _, g1 = read_prf(os.path.join(tmp, "one.prf"))
        ref.check(len(g1) == len(g2) and np.max(np.abs(g1 - g2)) <= 1e-5 * np.max(np.abs(g1)),
                  f"SUPCEL 2 2 2 differs from 1 1 1 by {np.max(np.abs(g1 - g2)) if len(g1) == len(g2) else 'size'}")

    # Labels longer than ten characters, with SUPCEL 2 2 2: every super-cell
    # atom keeps its own parent.
    cell, sg, sites = rock
    long_sites = [("Sodium_site_0001", "Na", [0, 0, 0], 1.2), ("Sodium_site_0002", "Cl", [0.5, 0.5, 0.5], 0.9)]
    write_tkr(os.path.join(tmp, "longlab.tkr"), cell, sg, long_sites, "X", (1.0, 0.01, 8.0), extra_phase="SUPCEL 2 2 2 N")
    res = run(tmp, ["longlab", "calc"])
    if ref.check(res.returncode == 0, f"long labels: harvend failed: {res.stdout[-600:]}"):
        r, g = read_prf(os.path.join(tmp, "longlab.prf"))
        gref = reference_gr(cell, cell_content(cell, sg, long_sites), r, xray)
        err = np.max(np.abs(g - gref)) / np.max(np.abs(gref))
        ref.check(err < 1e-5, f"long labels with SUPCEL 2 2 2: {err:.2e}")

    # An X-ray and a neutron pattern in one run, each against its numpy G(r).
    cell, sg, sites = rock
    r = np.round(np.arange(1.0, 8.0001, 0.01), 4)
    content = cell_content(cell, sg, sites)
    refs = {"X": reference_gr(cell, content, r, xray), "N": reference_gr(cell, content, r, neutron)}
    for rad, gref in refs.items():
        with open(os.path.join(tmp, f"two_{rad}.gr"), "w") as f:
            f.write("##### start data\n#L r G dr dG\n" + "".join(f"{x:.4f} {y:.6f} 0 0.01\n" for x, y in zip(r, gref)))
    write_tkr(os.path.join(tmp, "two.tkr"), cell, sg, sites, "X", (1.0, 0.01, 8.0),
              extra_pattern="PDFGETFILE two_X.gr\nPATTERN_2 1.0\nRADIATION N\nPDF_RANGE 1.0 0.01 8.0\nPDFGETFILE two_N.gr\n"
                            "LSQ_CONDITIONS\nend")
    res = run(tmp, ["two"])
    if ref.check(res.returncode == 0, f"two patterns: harvend failed: {res.stdout[-600:]}"):
        for k, rad in ((1, "X"), (2, "N")):
            rr, g = read_prf(os.path.join(tmp, f"two_NP0{k}.prf"))
            err = np.max(np.abs(g - refs[rad])) / np.max(np.abs(refs[rad]))
            ref.check(len(rr) == len(r) and err < (1e-5 if rad == "X" else 2e-3), f"two patterns, {rad}: {err:.2e}")
        ref.check("Chi2:" in res.stdout, "two patterns: no comparison line")

    # The refined input file read back gives the same G(r): a step of 0.004
    # and a super-cell survive the round trip; "new" numbers its files.
    cell, sg, sites = rock
    r = np.round(np.arange(1.0, 6.0001, 0.004), 4)
    gref = reference_gr(cell, cell_content(cell, sg, sites), r, xray)
    with open(os.path.join(tmp, "rb.gr"), "w") as f:
        f.write("##### start data\n#L r G dr dG\n" + "".join(f"{x:.4f} {y:.6f} 0 0.01\n" for x, y in zip(r, gref)))
    write_tkr(os.path.join(tmp, "rb.tkr"), cell, sg, sites, "X", (1.0, 0.004, 6.0),
              extra_pattern="PDFGETFILE rb.gr\nLSQ_CONDITIONS\nend", extra_phase="SUPCEL 2 2 2 N")
    res = run(tmp, ["rb"])
    if ref.check(res.returncode == 0 and os.path.exists(os.path.join(tmp, "rb_new.tkr")), f"rb: {res.stdout[-500:]}"):
        _, g1 = read_prf(os.path.join(tmp, "rb.prf"))
        with open(os.path.join(tmp, "rb_new.tkr")) as f:
            text = f.read()
        ref.check("0.0040" in text and "SUPCEL 2 2 2 N" in text, "rb_new.tkr: step or SUPCEL line lost")
        with open(os.path.join(tmp, "rb.vesta")) as f:
            ref.check("IMPORT_STRUCTURE\nrb.cif\n" in f.read(), "rb.vesta does not import rb.cif")
        res = run(tmp, ["rb_new"])
        _, g2 = read_prf(os.path.join(tmp, "rb.prf"))
        ref.check(res.returncode == 0 and len(g1) == len(g2) and np.max(np.abs(g1 - g2)) < 1e-5 * np.max(np.abs(g1)),
                  f"rb_new.tkr read back gives another G(r): {res.stdout[-400:]}")
    for n in range(2):
        run(tmp, ["rb", "new"])
        ref.check(os.path.exists(os.path.join(tmp, f"rb00{n}.tkr")), f"mode new: no rb00{n}.tkr")

    # Termination at Qmax: F(Q) = int G sin(Qr) dr by scipy, cut at Qmax and
    # transformed back, against harvend's Fourier filter in the inner range.
    integrate = ref.require("scipy.integrate")
    cell, sg, sites = rock
    curves = {}
    for name, extra in (("qall", ""), ("qcut", "QMAX 10.0")):
        write_tkr(os.path.join(tmp, name + ".tkr"), cell, sg, sites, "X", (0.1, 0.01, 30.0), extra_pattern=extra)
        if ref.check(run(tmp, [name, "calc"]).returncode == 0, f"{name}: harvend failed"):
            curves[name] = read_prf(os.path.join(tmp, name + ".prf"))
    if len(curves) == 2:
        r, g0 = curves["qall"]
        g1 = curves["qcut"][1]
        Q = np.linspace(0.0, 10.0, 2001)
        F = np.array([integrate.simpson(g0 * np.sin(q * r), x=r) for q in Q])
        gs = np.array([2 / math.pi * integrate.simpson(F * np.sin(Q * x), x=Q) for x in r])
        inner = (r > 3) & (r < 27)
        scale = np.max(np.abs(g0))
        effect = np.max(np.abs(g1 - g0)[inner]) / scale
        err = np.max(np.abs(gs - g1)[inner]) / scale
        ref.check(effect > 0.1 and err < 0.02, f"Qmax 10: filter changes G by {effect:.3f}, differs from scipy by {err:.4f}")

    # The fit: a noisy G(r) that harvend calculated from a shifted model
    # refines back from the start values within three deviations.
    cell, sg, sites = rock
    true = {"Scalef_01": 0.9, "Qdamp_01": 0.03, "delta2_01": 1.2}
    write_tkr(os.path.join(tmp, "fitgen.tkr"), cell, sg, sites, "N", (1.0, 0.02, 8.0),
              extra_pattern="SCALE_FACTOR 0.9\nDAMP 0.03", extra_phase="DELTAS 0 1.2")
    if ref.check(run(tmp, ["fitgen", "calc"]).returncode == 0, "fitgen: harvend failed"):
        r, g = read_prf(os.path.join(tmp, "fitgen.prf"))
        sig = 0.01
        gobs = g + np.random.default_rng(11).normal(0.0, sig, len(g))
        with open(os.path.join(tmp, "fit.xy"), "w") as f:
            f.write("".join(f"{x:.4f} {y:.6f} {sig}\n" for x, y in zip(r, gobs)))
        write_tkr(os.path.join(tmp, "fit.tkr"), cell, sg, sites, "N", (1.0, 0.02, 8.0),
                  extra_pattern="PDFGETFILE fit.xy\nPDFFORMAT xysigma\nSCALE_FACTOR 1.05\nDAMP 0.015",
                  extra_phase="DELTAS 0 0.6\nGVARY Scalef_01 Qdamp_01 delta2_01\nLSQ_CONDITIONS\n maxfun 60\nend")
        res = run(tmp, ["fit"])
        if ref.check(res.returncode == 0, f"fit: harvend failed: {res.stdout[-600:]}"):
            for name, value in true.items():
                line = [l for l in res.stdout.splitlines() if l.strip().startswith(name + ":")]
                if not ref.check(len(line) == 1, f"fit: no refined line of {name}: {res.stdout[-800:]}"):
                    continue
                got = line[0].split(":")[1].strip()
                v, e = got.rstrip(")").split("(")
                digits = len(v.split(".")[1]) if "." in v else 0
                esd = float(e) * 10.0 ** -digits
                ref.check(abs(float(v) - value) < 3 * esd + 1e-6, f"fit: {name} {got} against {value}")
            with open(os.path.join(tmp, "fit_pdf.out")) as f:
                listing = f.read()
            ref.check("      Number of cycles/function evaluations:     60" in listing, "fit: no conditions report")
            chi = [l for l in res.stdout.splitlines() if "Chi2:" in l]
            ref.check(chi and abs(float(chi[-1].split("Chi2:")[1]) - 1.0) < 0.25, f"fit: Chi2 line {chi}")

    # Global iterations on the same data: every fit has its announcement and
    # its Chi2 line, the loop ends when Chi2 stops falling or after three;
    # each trial that lowers Chi2 has its line, whose R and Chi2 of the last
    # one are those of the final profile (numpy).  The listing echoes the
    # GVARY line.  JUST_CALC: no fit, the refined-mode files all the same.
    if os.path.exists(os.path.join(tmp, "fit.xy")):
        fitg = dict(extra_pattern="PDFGETFILE fit.xy\nPDFFORMAT xysigma\nSCALE_FACTOR 1.05\nDAMP 0.015\nGLOBAL_ITERATIONS 3",
                    extra_phase="DELTAS 0 0.6\nGVARY Scalef_01 Qdamp_01 delta2_01")
        write_tkr(os.path.join(tmp, "fitg.tkr"), cell, sg, sites, "N", (1.0, 0.02, 8.0), **fitg)
        res = run(tmp, ["fitg"])
        if ref.check(res.returncode == 0, f"fitg: harvend failed: {res.stdout[-600:]}"):
            lines = res.stdout.splitlines()
            glob = [l for l in lines if "restraints for GLOBAL ITERATION:" in l]
            chis = [float(l.split(":")[1].split()[0]) for l in lines if l.startswith(" -> Current Value of Chi2:")]
            ref.check(1 <= len(glob) <= 3 and len(chis) == len(glob) and
                      glob[0] == " => Applying Levenberg-Marquardt Fit procedure to   351 G(r) points and      0 restraints"
                                 " for GLOBAL ITERATION:    1" and (len(glob) == 3 or chis[-1] >= chis[-2]),
                      f"fitg: global iterations {glob} with Chi2 {chis}")
            its = [l for l in lines if l.startswith("    Iteration: ")]
            counts = [int(l.split()[1]) for l in its]
            ichi = [float(l.split("Chi2=")[1]) for l in its]
            ref.check(counts == list(range(1, len(its) + 1)) and len(its) >= 2 and
                      all(b <= a for a, b in zip(ichi, ichi[1:])) and ichi[-1] < ichi[0], f"fitg: iteration lines {its}")
            rows = [l for l in open(os.path.join(tmp, "fitg.prf")) if l.startswith("  ") and len(l) >= 47]
            go, sgo, gc = (np.array([float(l[k:k + 12]) for l in rows]) for k in (12, 24, 36))
            rf = 100 * np.sum(np.abs(go - gc)) / np.sum(np.abs(go))
            c2 = np.sum(((go - gc) / sgo) ** 2) / (len(go) - 3)
            last = its[-1] if its else ""
            ref.check(last and abs(float(last.split("):")[1].split()[0]) - rf) < 2e-3 and
                      abs(ichi[-1] - c2) < 2e-3 * c2 + 1e-3 and abs(chis[-1] - c2) < 2e-3 * c2,
                      f"fitg: last iteration line {last!r} and Chi2 {chis[-1:]} against R {rf:.4f}, Chi2 {c2:.5f}")
            with open(os.path.join(tmp, "fitg_pdf.out")) as f:
                listing = f.read()
            ref.check(" => Numer of lines read in the file 'fit.xy' :   351\n" in res.stdout, "fitg: no line count of fit.xy")
            with open(os.path.join(tmp, "fitg_new.tkr")) as f:
                head = f.read().splitlines()[:3]
            ref.check(len(head) == 3 and head[2].startswith("! => Current Chi2: ") and
                      abs(float(head[2].split(":")[1]) - chis[-1]) <= 1e-4 * chis[-1],
                      f"fitg_new.tkr: no Chi2 line of the fit: {head}")
            ref.check(" => GVARY instructions read (Non-atomic parameters):   1\n"
                      "       gvary scalef_01 qdamp_01 delta2_01\n" in listing and
                      " => VARY instructions read (Atomic parameters):   0\n" in listing,
                      "fitg: no echo of the GVARY line in the listing")
        fitg["extra_pattern"] += "\nJUST_CALC"
        write_tkr(os.path.join(tmp, "fitj.tkr"), cell, sg, sites, "N", (1.0, 0.02, 8.0), **fitg)
        res = run(tmp, ["fitj"])
        if ref.check(res.returncode == 0, f"fitj: harvend failed: {res.stdout[-600:]}"):
            ref.check(" => Levenberg-Marquardt Fit not applied because the keyword JUST_CALC has been provided" in res.stdout
                      and "GLOBAL ITERATION" not in res.stdout and "Iteration:" not in res.stdout,
                      f"fitj: JUST_CALC still fits: {res.stdout[-800:]}")
            ref.check(all(os.path.exists(os.path.join(tmp, "fitj" + x)) for x in (".cif", ".vesta", "_new.tkr", ".prf")),
                      "fitj: the files of a refinement run are missing")
            with open(os.path.join(tmp, "fitj_new.tkr")) as f:
                ref.check("Current Chi2" not in f.read(), "fitj_new.tkr: a Chi2 line without a fit")
            rows = [l for l in open(os.path.join(tmp, "fitj.prf")) if l.startswith("  ") and len(l) >= 47]
            rr = np.array([float(l[2:12]) for l in rows])
            gc = np.array([float(l[36:48]) for l in rows])
            write_tkr(os.path.join(tmp, "startm.tkr"), cell, sg, sites, "N", (1.0, 0.02, 8.0),
                      extra_pattern="SCALE_FACTOR 1.05\nDAMP 0.015", extra_phase="DELTAS 0 0.6")
            if ref.check(run(tmp, ["startm", "calc"]).returncode == 0, "startm failed"):
                r0, g0 = read_prf(os.path.join(tmp, "startm.prf"))
                ref.check(len(r0) == len(rr) and np.max(np.abs(g0 - gc)) < 1e-5 * np.max(np.abs(g0)),
                          "fitj: Gcalc is not the G(r) of the start values")

    # Atom parameters from VARY lines (x x x: one code for three coordinates)
    # and a distance restraint, refined back through the program.
    xsg = gemmi.find_spacegroup_by_name("P m -3 m")
    xcell = (4.1,) * 3 + (90.0,) * 3
    xtrue = [("Na1", "Na", [0, 0, 0], 1.2), ("Cl1", "Cl", [0.29, 0.29, 0.29], 0.9)]
    write_tkr(os.path.join(tmp, "atgen.tkr"), xcell, xsg, xtrue, "N", (1.0, 0.02, 8.0), extra_phase="DELTAS 0 0.5")
    if ref.check(run(tmp, ["atgen", "calc"]).returncode == 0, "atgen: harvend failed"):
        r, g = read_prf(os.path.join(tmp, "atgen.prf"))
        sig = 0.01
        gobs = g + np.random.default_rng(23).normal(0.0, sig, len(g))
        with open(os.path.join(tmp, "at.xy"), "w") as f:
            f.write("".join(f"{x:.4f} {y:.6f} {sig}\n" for x, y in zip(r, gobs)))
        dtrue = math.sqrt(3.0) * 0.29 * 4.1
        with open(os.path.join(tmp, "at.rst"), "w") as f:
            f.write(f"DFIX {dtrue:.4f} 0.01 Na1 Cl1\n")
        start = [("Na1", "Na", [0, 0, 0], 1.6), ("Cl1", "Cl", [0.296, 0.296, 0.296], 0.9)]
        write_tkr(os.path.join(tmp, "at.tkr"), xcell, xsg, start, "N", (1.0, 0.02, 8.0),
                  extra_pattern="PDFGETFILE at.xy\nPDFFORMAT xysigma",
                  extra_phase="DELTAS 0 0.5\nRESTR_FILE at.rst\nVARY xyz Cl1\nVARY biso Na1\nGVARY Scalef_01")
        res = run(tmp, ["at"])
        if ref.check(res.returncode == 0, f"at: harvend failed: {res.stdout[-600:]}"):
            got = {}
            for name, value in {"X_Cl1_01": 0.29, "B_Na1_01": 1.2}.items():
                line = [l for l in res.stdout.splitlines() if l.strip().startswith(name + ":")]
                if not ref.check(len(line) == 1, f"at: no refined line of {name}: {res.stdout[-800:]}"):
                    continue
                text = line[0].split(":")[1].strip()
                v, e = text.rstrip(")").split("(")
                digits = len(v.split(".")[1]) if "." in v else 0
                got[name] = float(v)
                ref.check(abs(float(v) - value) < 3 * float(e) * 10.0 ** -digits + 1e-6, f"at: {name} {text} against {value}")
            with open(os.path.join(tmp, "at_pdf.out")) as f:
                listing = f.read()
            ref.check(" => Total number of restraints:      1" in res.stdout, "at: no restraint count on the console")
            rows = [l.split() for l in listing.splitlines() if l.strip().startswith("Na1") and "Cl1" in l]
            if ref.check(len(rows) == 1 and "X_Cl1_01" in got, f"at: no restraint row in the listing"):
                ref.check(abs(float(rows[0][3]) - math.sqrt(3.0) * got["X_Cl1_01"] * 4.1) < 2e-3,
                          f"at: restraint row {rows[0]} against x {got.get('X_Cl1_01')}")

    # NOREST_DIST after RESTR_FILE: no distance restraint is used, and the
    # screen says so.  With PATT_NOACTIVE the fit runs on restraints alone
    # and puts Cl1 at the restrained distance.
    if os.path.exists(os.path.join(tmp, "at.xy")):
        write_tkr(os.path.join(tmp, "norest.tkr"), xcell, xsg, start, "N", (1.0, 0.02, 8.0),
                  extra_pattern="PDFGETFILE at.xy\nPDFFORMAT xysigma",
                  extra_phase="DELTAS 0 0.5\nRESTR_FILE at.rst\nNOREST_DIST\nVARY xyz Cl1\nGVARY Scalef_01")
        res = run(tmp, ["norest"])
        ref.check(res.returncode == 0 and " => Distance restraints not applied because NOREST_DIST directive has been "
                  "found for phase: 1\n" in res.stdout and " => Total number of restraints:      0\n" in res.stdout,
                  f"norest: {res.stdout[-700:]}")
        with open(os.path.join(tmp, "two.rst"), "w") as f:
            f.write("DFIX 2.0600 0.01 Na1 Cl1\nDFIX 2.0600 0.02 Na1 Cl1\n")
        write_tkr(os.path.join(tmp, "onlyr.tkr"), xcell, xsg, start, "N", (1.0, 0.02, 8.0),
                  extra_pattern="PDFGETFILE at.xy\nPDFFORMAT xysigma\nPATT_NOACTIVE",
                  extra_phase="DELTAS 0 0.5\nRESTR_FILE two.rst\nVARY xyz Cl1\nLSQ_CONDITIONS\nend")
        res = run(tmp, ["onlyr"])
        got = [l for l in res.stdout.splitlines() if l.strip().startswith("X_Cl1_01:")]
        with open(os.path.join(tmp, "onlyr_pdf.out")) as f:
            listing = f.read()
        want = 2.06 / (math.sqrt(3.0) * 4.1)
        ref.check(res.returncode == 0 and " => Refinement to be performed ONLY on RESTRAINTS\n" in listing and
                  "to     0 G(r) points and      2 restraints for GLOBAL ITERATION:    1" in res.stdout and
                  len(got) == 1 and abs(float(got[0].split(":")[1].split("(")[0]) - want) < 2e-4,
                  f"restraints only: {got} against {want:.5f}: {res.stdout[-700:]}")

    # A free table longer than 10000 lines, with a line it cannot read: a
    # warning for every line past the 10000th and for the bad line, and the
    # table is read whole.
    cell, sg, sites = rock
    r = np.round(np.arange(1.0, 8.00001, 0.0007), 4)
    gref = reference_gr(cell, cell_content(cell, sg, sites), r, xray)
    with open(os.path.join(tmp, "long.dat"), "w") as f:
        f.write("# r G\n" + "".join(f"{x:.4f} {y:.6f}\n" for x, y in zip(r, gref)) + "8.0100 unread\n")
    nlines = len(r) + 2
    write_tkr(os.path.join(tmp, "long.tkr"), cell, sg, sites, "X", (1.0, 0.0007, 8.0),
              extra_pattern="PDFGETFILE long.dat\nPDFFORMAT free")
    res = run(tmp, ["long"])
    if ref.check(res.returncode == 0, f"long table: harvend failed: {res.stdout[-600:]}"):
        ref.check(res.stdout.count("\n   Warning: the file seems to have over 10000 lines !!!\n") == nlines - 10000 and
                  "\n   Warning: there is something wrong during reading of the file !!!\n" in res.stdout and
                  "\n   junk line: 8.0100 unread\n" in res.stdout and
                  "  => Finished reading the file 'long.dat'\n" in res.stdout,
                  f"long table: warnings of the table reader: {res.stdout[-900:]}")
        rr, g = read_prf(os.path.join(tmp, "long.prf"))
        ref.check(len(rr) == len(r), f"long table: {len(rr)} points of {len(r)}")

    # Sharpening of the intra-molecular pairs and the size envelope: made by
    # harvend, refined back; the list of sharpened distances.
    write_tkr(os.path.join(tmp, "shgen.tkr"), xcell, xsg, xtrue, "N", (1.0, 0.02, 8.0),
              extra_phase="DELTAS 0 0.5\nSHARPF 0.7\nSPHSIZE 5 30\nMODEL_SHARPF factor intra_dist list")
    if ref.check(run(tmp, ["shgen", "calc"]).returncode == 0, "shgen: harvend failed"):
        with open(os.path.join(tmp, "shgen_dist_sharp.out")) as f:
            rows = [l for l in f.read().splitlines() if "Sharpening Factor:" in l]
        ref.check(len(rows) == 1 and "Na1" in rows[0] and "Cl1" in rows[0], f"shgen: sharpened distances {rows}")
        r, g = read_prf(os.path.join(tmp, "shgen.prf"))
        sig = 0.01
        gobs = g + np.random.default_rng(29).normal(0.0, sig, len(g))
        with open(os.path.join(tmp, "sh.xy"), "w") as f:
            f.write("".join(f"{x:.4f} {y:.6f} {sig}\n" for x, y in zip(r, gobs)))
        write_tkr(os.path.join(tmp, "sh.tkr"), xcell, xsg, xtrue, "N", (1.0, 0.02, 8.0),
                  extra_pattern="PDFGETFILE sh.xy\nPDFFORMAT xysigma",
                  extra_phase="DELTAS 0 0.5\nSHARPF 0.9\nSPHSIZE 5 40\nGVARY Scalef_01 Sharpf_01 Size_01")
        res = run(tmp, ["sh"])
        if ref.check(res.returncode == 0, f"sh: harvend failed: {res.stdout[-600:]}"):
            for name, value in {"Sharpf_01": 0.7, "Size_01": 30.0}.items():
                line = [l for l in res.stdout.splitlines() if l.strip().startswith(name + ":")]
                if not ref.check(len(line) == 1, f"sh: no refined line of {name}: {res.stdout[-800:]}"):
                    continue
                text = line[0].split(":")[1].strip()
                v, e = text.rstrip(")").split("(")
                digits = len(v.split(".")[1]) if "." in v else 0
                ref.check(abs(float(v) - value) < 3 * float(e) * 10.0 ** -digits + 1e-6, f"sh: {name} {text} against {value}")

    # Bad input: the message, a non-zero status, no earlier profile or
    # listing replaced.
    cell, sg, sites = rock
    bad = {
        "eleven": ("".join(f"PATTERN_{k} 1\n" for k in range(1, 12)), ["eleven", "calc"], "Too many patterns"),
        "radiation": (None, ["radiation", "calc"], "Unknown radiation type: electron"),
        "restraint": (None, ["restraint", "calc"], "Restraint file: nofile.rst Not Found!"),
        "nodata": (None, ["nodata"], "Error opening the file: missing.gr"),
        "zerosig": (None, ["zerosig"], "standard deviation 0"),
        "notkr": (None, ["notkr", "calc"], "File: notkr.tkr doesn't exist!"),
        "element": (None, ["element", "calc"], "atom Q1 (Xq) has no atomic number"),
        "keyword": (None, ["keyword.tkr", "fit"], "ERROR! the keyword is wrong. Try again."),
        "args": (None, ["args", "calc", "x"], "You need 0, 1 (tkr file) or 2 (tkr file and 'calc' keyword) variables"),
        "gvary51": (None, ["gvary51"], "ERROR! Too many (>50) GVARY lines!"),
        "pairsdir": (None, ["pairsdir", "calc"],
                     "Error opening the file: pairsdir_pairs.lst ... Check if the file is already opened in another process!"),
        "zerocell": (None, ["zerocell", "calc"], "the cell has an edge that is not positive (line 8: CELL 5.00000 0.00000"),
        "negocc": (None, ["negocc", "calc"], "atom Cl1 has a negative occupancy (line 11: ATOM Cl1"),
    }
    with open(os.path.join(tmp, "zero51.xy"), "w") as f:
        f.write("".join(f"{1 + 0.01 * i:.2f} {math.sin(i):.4f} 0.01\n" for i in range(700)))
    with open(os.path.join(tmp, "zero.gr"), "w") as f:
        f.write("##### start data\n#L r G dr dG\n" + "".join(f"{1 + 0.1 * i:.2f} 0.5 0 {0.0 if i == 3 else 0.01}\n" for i in range(20)))
    for code, (text, argv, message) in bad.items():
        path = os.path.join(tmp, code + ".tkr")
        if code == "radiation":
            write_tkr(path, cell, sg, sites, "electrons")
        elif code == "restraint":
            write_tkr(path, cell, sg, sites, extra_phase="RESTR_FILE nofile.rst")
        elif code == "nodata":
            write_tkr(path, cell, sg, sites, extra_pattern="PDFGETFILE missing.gr")
        elif code == "zerosig":
            write_tkr(path, cell, sg, sites, extra_pattern="PDFGETFILE zero.gr\nPDFFORMAT pdfgui")
        elif code in ("keyword", "args"):
            write_tkr(path, cell, sg, sites)
        elif code == "pairsdir":
            write_tkr(path, cell, sg, sites)
            os.makedirs(os.path.join(tmp, "pairsdir_pairs.lst"), exist_ok=True)
        elif code == "gvary51":
            write_tkr(path, cell, sg, sites, extra_pattern="PDFGETFILE zero51.xy\nPDFFORMAT xysigma",
                      extra_phase="\n".join(["GVARY Scalef_01"] * 51))
        elif code == "zerocell":
            write_tkr(path, (5.0, 0.0, 5.0, 90.0, 90.0, 90.0), sg, sites)
        elif code == "negocc":
            write_tkr(path, cell, sg, sites, occ={"Cl1": -0.5}, chemical=True)
        elif code == "element":
            write_tkr(path, cell, sg, sites[:1] + [("Q1", "Xq", [0.5, 0.5, 0.5], 1.0)])
        elif text is not None:
            with open(path, "w") as f:
                f.write(text)
        for suffix in ("_pdf.out", ".prf"):
            with open(os.path.join(tmp, code + suffix), "w") as f:
                f.write("earlier file\n")
        res = run(tmp, argv)
        ref.check(res.returncode != 0, f"{code}: exit status 0")
        ref.check(message in res.stdout, f"{code}: no message '{message}' in: {res.stdout[-400:]}")
        with open(os.path.join(tmp, code + ".prf")) as f:
            ref.check(f.read() == "earlier file\n", f"{code}: .prf was replaced")
        with open(os.path.join(tmp, code + "_pdf.out")) as f:
            listing = f.read()
        ref.check(listing == "earlier file\n", f"{code}: _pdf.out was replaced: {listing[:200]!r}")
finally:
    shutil.rmtree(tmp, ignore_errors=True)
ref.finish()
