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
import shutil
import subprocess
import tempfile

import telk_reference as ref

np, gemmi = ref.require("numpy", "gemmi")
periodictable = ref.require("periodictable")
HARVEND = ref.driver()
DATA = ref.data_dir()
Z = {"H": 1, "C": 6, "N": 7, "O": 8, "Na": 11, "Cl": 17, "Ca": 20, "F": 9}


def structure_from_cif(name, biso_default=1.0):
    st = gemmi.read_small_structure(os.path.join(DATA, name))
    sg = gemmi.find_spacegroup_by_name(st.spacegroup_hm)
    sites = []
    for s in st.sites:
        b = 8 * math.pi ** 2 * s.u_iso if s.u_iso > 0 else biso_default
        sites.append((s.label, s.type_symbol, [s.fract.x, s.fract.y, s.fract.z], b))
    c = st.cell
    return (c.a, c.b, c.c, c.alpha, c.beta, c.gamma), sg, sites


def cell_content(cell, sg, sites):
    """Every atom of one cell (positions reduced, duplicates removed)."""
    out = []
    for label, el, x, b in sites:
        imgs = []
        for op in sg.operations():
            y = np.array(op.apply_to_xyz(x)) % 1.0
            if not any(np.all(np.abs(((y - z) + 0.5) % 1.0 - 0.5) < 1e-4) for z in imgs):
                imgs.append(y)
        out += [(el, y, b) for y in imgs]
    return out


def write_tkr(path, cell, sg, sites, radiation="X", rng=(1.0, 0.01, 8.0), extra_phase="", extra_pattern=""):
    m = len(sg.operations())
    lines = ["PATTERN_1 1.0", "TITLE reference", f"RADIATION {radiation}",
             f"PDF_RANGE {rng[0]} {rng[1]} {rng[2]}", extra_pattern,
             "PHASE_1 1.0", "TITLE ref phase", "CELL " + " ".join(f"{v:.5f}" for v in cell),
             "SPGR " + sg.hm]
    for label, el, x, b in sites:
        mult = len(cell_content(cell, sg, [(label, el, x, b)]))
        lines.append(f"ATOM {label:6s} {el:3s} {x[0]:.6f} {x[1]:.6f} {x[2]:.6f} {b:.5f} {mult / m:.8f}")
    lines.append(extra_phase)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def reference_gr(cell, content, r, scatter):
    uc = gemmi.UnitCell(*cell)
    M = np.array(uc.orth.mat.tolist())
    frac = np.array([c[1] for c in content])
    b = np.array([scatter(c[0]) for c in content])
    B = np.array([c[2] for c in content])
    n = len(content)
    bavg = b.mean()
    rho0 = n / uc.volume
    rmax = r[-1] + 6.0
    na = [int(math.ceil(rmax / L)) + 1 for L in cell[:3]]
    t = np.array([(i, j, k) for i in range(-na[0], na[0] + 1) for j in range(-na[1], na[1] + 1)
                  for k in range(-na[2], na[2] + 1)], dtype=float)
    G = np.zeros_like(r)
    for i in range(n):
        d = frac[None, :, :] - frac[i][None, None, :] + t[:, None, :]
        dist = np.linalg.norm(d.reshape(-1, 3) @ M.T, axis=1).reshape(len(t), n)
        w = np.broadcast_to(b[i] * b / bavg ** 2, dist.shape)
        s = np.broadcast_to(np.sqrt((B[i] + B) / (8 * math.pi ** 2)), dist.shape)
        keep = (dist > 0.1) & (dist < rmax)
        rd, wd, sd = dist[keep], w[keep], s[keep]
        for lo in range(0, len(r), 200):
            rr = r[lo:lo + 200, None]
            G[lo:lo + 200] += np.sum(wd * np.exp(-(rr - rd) ** 2 / (2 * sd ** 2)) / (sd * math.sqrt(2 * math.pi)), axis=1)
    return G / (n * r) - 4 * math.pi * rho0 * r


def read_prf(path):
    r, g = [], []
    with open(path) as f:
        for line in f:
            if line.startswith("  ") and len(line) >= 47:
                r.append(float(line[2:11]))
                g.append(float(line[35:47]))
    return np.array(r), np.array(g)


def run(tmp, argv, stdin="\n"):
    return subprocess.run([HARVEND, *argv], cwd=tmp, input=stdin, capture_output=True, text=True)


def xray(el):
    return Z[el]


def neutron(el):
    return periodictable.elements.symbol(el).neutron.b_c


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

    # SUPCEL 2 2 2 gives the G(r) of the cell as read.
    cell, sg, sites = structure_from_cif("paracetamol.cif")
    write_tkr(os.path.join(tmp, "sup.tkr"), cell, sg, sites, "X", (1.0, 0.01, 6.0), extra_phase="SUPCEL 2 2 2 N")
    write_tkr(os.path.join(tmp, "one.tkr"), cell, sg, sites, "X", (1.0, 0.01, 6.0))
    ok = run(tmp, ["sup", "calc"]).returncode == 0 and run(tmp, ["one", "calc"]).returncode == 0
    if ref.check(ok, "SUPCEL runs failed"):
        _, g2 = read_prf(os.path.join(tmp, "sup.prf"))
        _, g1 = read_prf(os.path.join(tmp, "one.prf"))
        ref.check(len(g1) == len(g2) and np.max(np.abs(g1 - g2)) <= 2e-6 * np.max(np.abs(g1)) + 2e-6,
                  f"SUPCEL 2 2 2 differs from 1 1 1 by {np.max(np.abs(g1 - g2)) if len(g1) == len(g2) else 'size'}")

    # Bad input: the message, a non-zero status, no earlier file replaced.
    cell, sg, sites = rock
    bad = {
        "eleven": ("".join(f"PATTERN_{k} 1\n" for k in range(1, 12)), ["eleven", "calc"], "Too many patterns"),
        "radiation": (None, ["radiation", "calc"], "Unknown radiation type: electron"),
        "restraint": (None, ["restraint", "calc"], "Restraint file: nofile.rst Not Found!"),
        "nodata": (None, ["nodata"], "Error reading the PDF experimental data file: missing.gr"),
        "zerosig": (None, ["zerosig"], "standard deviation 0"),
        "notkr": (None, ["notkr", "calc"], "File: notkr.tkr doesn't exist!"),
    }
    with open(os.path.join(tmp, "zero.gr"), "w") as f:
        f.write("#### start data\n#L r G dr dG\n" + "".join(f"{1 + 0.1 * i:.2f} 0.5 0 {0.0 if i == 3 else 0.01}\n" for i in range(20)))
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
        elif text is not None:
            with open(path, "w") as f:
                f.write(text)
        for suffix in ("_pdf.out", ".prf"):
            with open(os.path.join(tmp, code + suffix), "w") as f:
                f.write("earlier file\n")
        res = run(tmp, argv)
        ref.check(res.returncode != 0, f"{code}: exit status 0")
        ref.check(message in res.stdout, f"{code}: no message '{message}' in: {res.stdout[-400:]}")
        for suffix in ("_pdf.out", ".prf"):
            with open(os.path.join(tmp, code + suffix)) as f:
                ref.check(f.read() == "earlier file\n", f"{code}: {suffix} was replaced")
finally:
    shutil.rmtree(tmp, ignore_errors=True)
ref.finish()
