"""Anisotropic atoms refined by zdvk on copies of the bundled examples.

brucite: Mg (on -3m) and O (on 3m) with N_t 2 and every beta code a bare
multiplier under Aut: the refinement runs; the refined betas obey the
site-symmetry ties of cctbx's adp_constraints; the principal-axes analysis
of the listing (eigenvalues, Uequiv, Bequiv, angles of the axes with a, b,
c) equals cctbx's u_star_as_u_cart and eigensystem of the listed betas; the
rewritten control file holds the refined betas, reads back and a second run
of it keeps them and Chi2; a beta line that does not read stops the run
naming its line and leaves the control file alone.
non_positive: brucite with the O betas fixed at a tensor that is not
positive definite (beta33 < 0), the Mg betas fixed at a positive-definite
one: the screen, the summary and the listing name O,
and not Mg.
zn2dobdc: Zn on a general position of R -3 given N_t -2 (betas from its
Biso under Aut): the six betas refine, each with its own parameter, and the
fit reaches the isotropic example's ceiling (Rwp <= 1.5 x the published
4.84 %) with a Chi2 no worse than the isotropic fit's.  At 10 K these betas
are barely determined (they may come out non-positive definite, which the
listing then says), so the principal axes are compared only when positive.
"""
import math
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
crystal, adptbx = ref.require("cctbx.crystal", "cctbx.adptbx")
zdvk = ref.driver()
case = ref.args()[0]
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", case)
work = tempfile.mkdtemp(prefix=f"aniso-{case}-")
TWO_PI2 = 2 * math.pi ** 2
REFUSALS = ("cannot run", "not written", "not part of this program yet", "not treated")


def text(name):
    with open(os.path.join(work, name)) as f:
        return f.read()


def run(code, data):
    res = subprocess.run([zdvk, code, data], cwd=work, capture_output=True, text=True)
    ref.check(res.returncode == 0, f"zdvk {code} ended with status {res.returncode}: {res.stdout[-2000:]}")
    for w in REFUSALS:
        ref.check(w not in res.stdout, f"zdvk {code} refused something ('{w}'): {res.stdout[-2000:]}")
    return res.stdout


def atom_block(pcr, label):
    """The lines of atom `label` in a control file: atom line, codes, betas, codes."""
    lines = pcr.split("\n")
    for i, l in enumerate(lines):
        if l[:6].strip() == label and len(l.split()) >= 9:
            return lines[i:i + 4]
    raise SystemExit(f"atom {label} not in the control file")


def cell_of(pcr):
    lines = pcr.split("\n")
    for i, l in enumerate(lines):
        if l.startswith("!     a          b         c"):
            return tuple(float(v) for v in lines[i + 1].split()[:6])
    raise SystemExit("no cell line")


def betas_of(pcr, label):
    b = atom_block(pcr, label)
    return int(b[0].split()[9]), [float(v) for v in b[2].split()[:6]], [float(v) for v in b[3].split()[:6]]


def listed(out, label):
    """The last listing block of atom `label`: betas and the ellipsoid analysis."""
    head = out.rfind(" Atom         B11      DB11")
    ref.check(head >= 0, "no anisotropic block in the listing")
    lines = out[head:].split("\n")
    for i, l in enumerate(lines):
        if l[1:7].strip() == label:
            v = [float(x) for x in (l[7:] + " " + lines[i + 1]).split()]
            betas = v[0::3][:6]
            rest = lines[i + 2:i + 22]
            break
    else:
        raise SystemExit(f"atom {label} not in the anisotropic block")
    e = {"values": [], "vectors": [], "rms": [], "angles": []}
    j = 0
    while j < len(rest) and "U-Eigen Value" not in rest[j]:
        j += 1
    ref.check(j < len(rest), f"no principal-axes report after {label}")
    for k in range(3):
        f = rest[j + 1 + k].replace("----", " ").split()
        e["values"].append(float(f[0]))
        e["vectors"].append([float(x) for x in f[1:4]])
    for l in rest[j + 4:]:
        if "Uequiv" in l:
            e["Uequiv"] = float(l.split()[-1])
        if "Bequiv" in l:
            e["Bequiv"] = float(l.split()[-1])
        if "non-positive" in l:
            e["negative"] = True
    k = next((q for q, l in enumerate(rest) if "R.M.S. in ANGSTROMS" in l), None)
    if k is not None:
        for q in range(3):
            f = rest[k + 1 + q].replace("----", " ").split()
            e["rms"].append(float(f[0]))
            e["angles"].append([float(x) for x in f[1:4]])
    return betas, e


def check_ellipsoid(cell, betas, e, label):
    uc = crystal.symmetry(unit_cell=cell, space_group_symbol="P1").unit_cell()
    u_star = tuple(b / TWO_PI2 for b in betas)
    u_cart = adptbx.u_star_as_u_cart(uc, u_star)
    es = adptbx.eigensystem(u_cart)
    want = sorted(es.values())
    got = sorted(e["values"])
    for a, b in zip(got, want):
        ref.check(abs(a - b) < 1e-4, f"{label}: eigenvalue {a} against cctbx {b}")
    ueq = adptbx.u_cart_as_u_iso(u_cart)
    ref.check(abs(e["Uequiv"] - ueq) < 1e-4, f"{label}: Uequiv {e['Uequiv']} against cctbx {ueq}")
    ref.check(abs(e["Bequiv"] - adptbx.u_as_b(ueq)) < 1e-3, f"{label}: Bequiv {e['Bequiv']}")
    ref.check(len(e["rms"]) == 3 and "negative" not in e, f"{label}: no R.M.S. block")
    # Principal axes against cctbx's, each with its own eigenvalue; an axis
    # of a degenerate pair is only fixed up to a turn in its plane.
    A = np.array(uc.orthogonalization_matrix()).reshape(3, 3)
    lengths = np.array(cell[:3])
    for i in range(3):
        ref.check(abs(e["rms"][i] - math.sqrt(max(e["values"][i], 0))) < 1e-4, f"{label}: R.M.S. of axis {i + 1}")
        w = int(np.argmin([abs(e["values"][i] - v) for v in es.values()]))
        others = [v for q, v in enumerate(es.values()) if q != w]
        unique = min(abs(es.values()[w] - v) for v in others) > 1e-4
        vec = np.array(e["vectors"][i])
        ref.check(abs(np.linalg.norm(vec) - 1) < 1e-3, f"{label}: eigenvector {i + 1} not of unit length")
        if unique:
            ev = np.array(es.vectors(w))
            ref.check(abs(abs(vec @ ev) - 1) < 1e-3, f"{label}: axis {i + 1} {vec} against cctbx {ev}")
        cosines = (vec @ A) / lengths
        ang = np.degrees(np.arccos(np.clip(cosines, -1, 1)))
        ref.check(np.allclose(ang, e["angles"][i], atol=2e-3), f"{label}: angles {e['angles'][i]} against {ang}")
        u = vec @ np.array(u_cart_matrix(u_cart)) @ vec
        ref.check(abs(u - e["values"][i]) < 1e-4, f"{label}: axis {i + 1} is not an axis of U")


def summary_chi2(s):
    return float(re.findall(r" => Rp:.*Chi2:\s*(\S+)", s)[0])


def summary_sigmas(s, label):
    """The e.s.d.s of the betas of `label` in the summary (its second line, x 1E04)."""
    lines = s[s.rfind(" =>   Anisotropic Betas*1E04"):].split("\n")
    i = next(q for q, l in enumerate(lines) if l[1:7].strip() == label)
    return [float(v) * 1e-4 for v in lines[i + 1].split()]


def u_cart_matrix(u):
    return [[u[0], u[3], u[4]], [u[3], u[1], u[5]], [u[4], u[5], u[2]]]


if case == "brucite":
    shutil.copy(os.path.join(src, "brucite.xy"), work)
    shutil.copy(os.path.join(os.environ["TELK_SOURCE_DIR"], "main/writer/tests/data/brucite-aniso.pcr"),
                os.path.join(work, "aniso.pcr"))
    before = text("aniso.pcr")
    # A beta line that does not read: the run stops naming the line, and the
    # control file stays as it was.
    bad = before.replace("    0.02016  0.02016  0.00659", "    0.02016  0.02016  0.0x659", 1)
    ref.check(bad != before, "the fixture's Mg betas changed")
    with open(os.path.join(work, "bad.pcr"), "w") as f:
        f.write(bad)
    res = subprocess.run([zdvk, "bad", "brucite.xy"], cwd=work, capture_output=True, text=True)
    ref.check(res.returncode != 0, "a beta line that does not read was accepted")
    line = 1 + bad.split("\n").index(next(l for l in bad.split("\n") if "0.0x659" in l))
    ref.check(re.search(rf"at line:\s*{line}\b", res.stdout) and "0.0x659" in res.stdout,
              f"no line {line} named: {res.stdout}")
    ref.check(text("bad.pcr") == bad, "the control file of the failed run was changed")
    first = run("aniso", "brucite.xy")
    out, pcr = text("aniso.out"), text("aniso.pcr")
    ref.check(pcr != before, "the control file was not rewritten")
    ref.check(" =>   Anisotropic Betas*1E04" in text("aniso.sum"), "no anisotropic block in the summary")
    cell = cell_of(pcr)
    sym = crystal.symmetry(unit_cell=cell, space_group_symbol="P -3 m 1")
    sps = crystal.special_position_settings(sym)
    for label, site in (("Mg", (0, 0, 0)), ("O", (1 / 3, 2 / 3, 0.22))):
        nt, written, codes = betas_of(pcr, label)
        ref.check(nt == 2, f"{label}: N_t {nt} written")
        betas, e = listed(out, label)
        for a, b in zip(written, betas):
            ref.check(abs(a - b) < 6e-6, f"{label}: written beta {a} against the listed {b}")
        ref.check(abs(betas[0] - betas[1]) < 2e-6 and abs(betas[3] - betas[0] / 2) < 2e-6,
                  f"{label}: betas {betas} break the threefold axis")
        cons = sps.site_symmetry(site).adp_constraints()
        u_star = tuple(b / TWO_PI2 for b in betas)
        tied = cons.all_params(cons.independent_params(u_star))
        for a, b in zip(u_star, tied):
            ref.check(abs(a - b) * TWO_PI2 < 2e-6, f"{label}: betas {betas} do not obey the site symmetry")
        # Free betas refined, tied ones share their number, fixed ones stay 0.
        nums = [int(abs(c) // 10) for c in codes]
        ref.check(nums[0] > 0 and nums[2] > 0 and nums[0] != nums[2], f"{label}: codes {codes}")
        ref.check(nums[1] == nums[0] and nums[3] == nums[0] and abs(abs(codes[3]) % 10 - 0.5) < 1e-6,
                  f"{label}: beta22, beta12 not tied to beta11: {codes}")
        ref.check(codes[4] == 0 and codes[5] == 0 and betas[4] == 0 and betas[5] == 0, f"{label}: beta13, beta23")
        check_ellipsoid(cell, betas, e, label)
    # The rewritten file reads back and starts where the first run ended:
    # its betas (five decimals) move by a small part of their e.s.d.s and
    # Chi2 stays.
    chi2 = summary_chi2(text("aniso.sum"))
    esd = {label: summary_sigmas(text("aniso.sum"), label) for label in ("Mg", "O")}
    run("aniso", "brucite.xy")
    ref.check(abs(summary_chi2(text("aniso.sum")) - chi2) <= 0.01 * chi2, "the second run changed Chi2")
    for label in ("Mg", "O"):
        a, b = betas_of(pcr, label)[1], betas_of(text("aniso.pcr"), label)[1]
        ref.check(all(abs(x - y) <= 0.25 * s + 1e-5 for x, y, s in zip(a, b, esd[label])),
                  f"{label}: second run moved the betas {a} -> {b} (e.s.d.s {esd[label]})")
elif case == "non_positive":
    shutil.copy(os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite", "brucite.xy"), work)
    pcr = open(os.path.join(os.environ["TELK_SOURCE_DIR"], "main/writer/tests/data/brucite-aniso.pcr")).read()
    o = "    0.02687  0.02687  0.00879  0.01344  0.00000  0.00000\n     1.00     1.00     1.00     1.00     1.00      1.00"
    ref.check(o in pcr, "the fixture's O betas changed")
    pcr = pcr.replace(o, "    0.02687  0.02687 -0.00879  0.01344  0.00000  0.00000\n" + "     0.00" * 6)
    mg = "    0.02016  0.02016  0.00659  0.01008  0.00000  0.00000\n     1.00     1.00     1.00     1.00     1.00      1.00"
    ref.check(mg in pcr, "the fixture's Mg betas changed")
    pcr = pcr.replace(mg, mg.split("\n")[0] + "\n" + "     0.00" * 6)
    with open(os.path.join(work, "npd.pcr"), "w") as f:
        f.write(pcr)
    screen = run("npd", "brucite.xy")
    said = " => WARNING! The anisotropic displacement of atom O of phase 1 is not positive definite"
    for where, t in (("screen", screen), ("summary", text("npd.sum")), ("listing", text("npd.out"))):
        ref.check(said in t, f"the {where} does not name O: {t[-1500:]}")
        ref.check("atom Mg of phase" not in t, f"the {where} names Mg")
elif case == "zn2dobdc":
    shutil.copy(os.path.join(src, "zn2dobdc.dat"), work)
    pcr = open(os.path.join(src, "zn2dobdc_atoms.pcr")).read()
    job = "   1   7   1  -5   2   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    ref.check(job in pcr, "the example's job line changed")
    pcr = pcr.replace(job, job[:-2] + "1\n")
    zn = "Zn1    ZN      0.38330  0.35340  0.13940  1.65809   1.00000   0   0   0    0"
    ref.check(zn in pcr, "the example's Zn line changed")
    pcr = pcr.replace(zn, zn[:-9] + "  -2    0")
    with open(os.path.join(work, "zn.pcr"), "w") as f:
        f.write(pcr)
    run("zn", "zn2dobdc.dat")
    new = text("zn.pcr")
    nt, betas, codes = betas_of(new, "Zn1")
    ref.check(nt == 2, f"Zn1: N_t {nt} written")
    nums = [int(abs(c) // 10) for c in codes]
    ref.check(len(set(nums)) == 6 and min(nums) > 0, f"Zn1: six betas not each refined: {codes}")
    b = atom_block(new, "Zn1")
    ref.check(float(b[0].split()[5]) == 0.0, "Zn1: Biso kept beside the betas")
    start = [1.65809 / 4 * g for g in crystal.symmetry(unit_cell=cell_of(new), space_group_symbol="R -3")
             .unit_cell().reciprocal_metrical_matrix()]
    ref.check(any(abs(a - s) > 2e-5 for a, s in zip(betas, start)), f"Zn1: betas {betas} did not move")
    s = text("zn.sum")
    m = re.search(r" => Rp:\s*(\S+)\s+Rwp:\s*(\S+)", s)
    ref.check(m is not None and float(m.group(2)) <= 1.5 * 4.84, f"Rwp {m and m.group(2)} above 1.5 x 4.84")
    # Five more parameters fit no worse than the isotropic example (Chi2 0.900).
    ref.check(summary_chi2(s) <= 0.905, f"Chi2 {summary_chi2(s)} above the isotropic fit's")
    listed_betas, e = listed(text("zn.out"), "Zn1")
    if "negative" not in e:
        check_ellipsoid(cell_of(new), listed_betas, e, "Zn1")
ref.finish()
