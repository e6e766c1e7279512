"""quistrel's cost terms and files against independent packages.

- F squared and |F| (terms 0 and 1) of rutile, CaTiO3 and CaF2 at their true
  positions against cctbx direct sums: the agreement indices stay near 0.
- The profile term on rutile with a profile file made here (one point per
  group of reflections of equal sin(theta)/lambda): near 0, and the .prf file
  read back by numpy.
- Distance, angle and torsion restraints whose targets gemmi computes: the
  restraint terms stay near 0.
- The solution CIF read by gemmi: the cell and the atoms of the solution.
"""
import os
import re
import subprocess
import sys
import tempfile

import telk_reference as ref

np = ref.require("numpy")
gemmi = ref.require("gemmi")
ref.require("cctbx")
sys.path.insert(0, os.path.join(os.environ.get("TELK_SOURCE_DIR", "."), "tools", "quistrel"))
from make_own_intensities import own_intensities  # noqa: E402

quistrel = ref.driver()
TESTDATA = "/usr/lib/python3/dist-packages/pyobjcryst/tests/testdata"
BLOCK = "SIM_ANN\nCOSTNAM check\nINITCON given\nTEMPARM 0.0001 0.9 2\nALGOR_T 2 1 3 1 0.01\nSEEDVAL 3\n"


def tkr_of(xs, title):
    uc = xs.unit_cell().parameters()
    sg = xs.space_group()
    gen = sg.order_z()
    lines = ["TITLE " + title, "Cell %.5f %.5f %.5f %.4f %.4f %.4f" % uc,
             "Spgr " + xs.space_group_info().type().lookup_symbol()]
    sites = xs.site_symmetry_table()
    for i, s in enumerate(xs.scatterers()):
        mult = sites.get(i).multiplicity()
        el = re.match(r"[A-Za-z]+", s.scattering_type).group(0)
        lines.append("Atom %s %s %.6f %.6f %.6f 0.5 %.6f" % (s.label, el, *s.site, mult / gen))
    return lines, xs.scatterers()[0].label, sites.get(0).multiplicity() / gen


def run(work, code, lines):
    with open(os.path.join(work, code + ".tkr"), "w") as f:
        f.write("\n".join(lines) + "\n")
    res = subprocess.run([quistrel, code], cwd=work, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    ref.check(res.returncode == 0, "%s: exit %d\n%s" % (code, res.returncode, res.stdout[-2000:]))
    out = open(os.path.join(work, code + ".out")).read() if os.path.exists(os.path.join(work, code + ".out")) else ""
    return out


def final_costs(out):
    return [float(v) if "*" not in v else float("inf") for v in re.findall(r"Final Cost:\s+(\S+)", out)]


def fixed_occupancy(label, occ):
    # One free parameter that cannot move the structure: every trial is a
    # full evaluation of the true structure.
    return "vary occ %s %.7f %.7f 0.0000001 0" % (label, occ - 1e-6, occ + 1e-6)


work = tempfile.mkdtemp(prefix="ref-quistrel-")

# ---- Structure-factor terms against cctbx
for cif in ("TiO2_rutile.cif", "CaTiO3.cif", "CaF2_fluorite.cif"):
    xs, refl = own_intensities(os.path.join(TESTDATA, cif), 0.6, 0.5)
    code = cif.split(".")[0].lower()
    with open(os.path.join(work, code + "_f2.hkl"), "w") as f:
        for h, f2 in refl:
            f.write("%d %d %d %.6f %.6f\n" % (h[0], h[1], h[2], f2, 0.01 * f2 + 0.01))
    with open(os.path.join(work, code + "_f.hkl"), "w") as f:
        for h, f2 in refl:
            f.write("%d %d %d %.6f %.6f\n" % (h[0], h[1], h[2], f2 ** 0.5, 0.01))
    lines, first, occ = tkr_of(xs, code)
    for term, kind in (("f2obs-f2cal", "_f2"), ("fobs-fcal", "_f")):
        out = run(work, code + kind, lines + [fixed_occupancy(first, occ), "OPTIMIZE %s 1" % term,
                                             "HKL-OBS %s%s.hkl" % (code, kind), BLOCK])
        c = final_costs(out)
        ref.check(len(c) == 1 and c[0] < 0.01, "%s %s: agreement %s %% at the true structure" % (code, term, c))
        if kind == "_f":
            r = re.search(r"R-Factor\(%\) \(Sum \{\|Fo-Fc\|\}/Sum\{\|Fo\|\} =\s+(\S+)", out)
            ref.check(r is not None and float(r.group(1)) < 0.01, "%s: listed R %s" % (code, r and r.group(1)))

    # ---- The solution CIF read by gemmi
    if code == "catio3":
        st = gemmi.read_small_structure(os.path.join(work, code + "_f2_gen.cif"))
        ref.check(abs(st.cell.a - 5.38) < 1e-4 and abs(st.cell.c - 7.639) < 1e-4, "CIF cell %s" % st.cell)
        ref.check(len(st.sites) == 4, "CIF sites %d" % len(st.sites))
        o2 = [s for s in st.sites if s.label == "O2"]
        ref.check(len(o2) == 1 and abs(o2[0].fract.x - 0.2897) < 1e-4, "CIF O2 %s" % o2)

# ---- Profile term on rutile against the profile summed here
xs, refl = own_intensities(os.path.join(TESTDATA, "TiO2_rutile.cif"), 0.6, 0.5)
uc = xs.unit_cell()
s_of = [0.5 / uc.d(h) for h, _ in refl]
order = sorted(range(len(refl)), key=lambda i: s_of[i])
groups = []
for i in order:
    if groups and abs(s_of[i] - s_of[groups[-1][0]]) < 1e-6:
        groups[-1].append(i)
    else:
        groups.append([i])
with open(os.path.join(work, "rut_p.hkl"), "w") as f:
    for h, f2 in refl:
        f.write("%d %d %d %.6f %.6f\n" % (h[0], h[1], h[2], f2, 0.01))
nref = len(refl)
with open(os.path.join(work, "rut.spr"), "w") as f:
    f.write("! Npoi  Neff x-unit\n%6d%6d     0\n! header\n! header\n" % (len(groups), nref))
    first = 1
    for n, g in enumerate(groups):
        yobs = sum(refl[i][1] * 0.5 for i in g)
        last = first + len(g) - 1
        f.write("%6d%6d%6d%6d%12.3f%12.3f%12.3f%12.3f%12.3f%12.3f%12.3f\n"
                % (n + 1, n + 1, first, last, yobs, 0.01 * yobs + 1, 0, 0, 10 + n * 0.1, 0, 0))
        coeffs = [0.5] * len(g)
        for k in range(0, len(coeffs), 8):
            f.write(" " * 24 + "".join("%12.4f" % c for c in coeffs[k:k + 8]) + "\n")
        first = last + 1
lines, firstlabel, occ = tkr_of(xs, "rutile profile")
out = run(work, "rut_p", lines + [fixed_occupancy(firstlabel, occ), "OPTIMIZE powder_profile 1",
                                   "HKL-OBS rut_p.hkl", "PROFILE-OBS rut.spr", BLOCK])
c = final_costs(out)
ref.check(len(c) == 1 and c[0] < 0.01, "profile agreement %s %%" % c)
prf = os.path.join(work, "rut_p.prf")
ref.check(os.path.exists(prf), "no .prf file")
if os.path.exists(prf):
    pts = np.genfromtxt(prf, delimiter="\t", skip_header=4, max_rows=len(groups))
    ref.check(pts.shape == (len(groups), 5), "prf points %s" % (pts.shape,))
    if pts.shape == (len(groups), 5):
        ref.check(np.allclose(pts[:, 1], pts[:, 2], rtol=1e-3, atol=1e-3 * pts[:, 1].max()),
                  "prf Yobs and Ycal differ by %g" % np.abs(pts[:, 1] - pts[:, 2]).max())
    rows = open(prf).read().splitlines()
    ref.check(len(rows) == 4 + len(groups) + nref, "prf lines %d" % len(rows))

# ---- Restraints against gemmi geometry (CaTiO3 atoms as listed, P1 distances)
xs, _ = own_intensities(os.path.join(TESTDATA, "CaTiO3.cif"), 0.6, 0.5)
lines, firstlabel, occ = tkr_of(xs, "restraints")
cell = gemmi.UnitCell(*xs.unit_cell().parameters())
pos = {s.label: cell.orthogonalize(gemmi.Fractional(*s.site)) for s in xs.scatterers()}
d = pos["Ti1"].dist(pos["O2"])
ang = np.degrees(gemmi.calculate_angle(pos["O1"], pos["Ti1"], pos["O2"]))
# The suite's torsion sign is the opposite of the right-hand rule gemmi follows.
tor = -np.degrees(gemmi.calculate_dihedral(pos["Ca1"], pos["O1"], pos["Ti1"], pos["O2"]))
for term, line in (("dis-restr", "DFIX %.5f 0.001 Ti1 O2" % d),
                   ("ang-restr", "AFIX %.4f 0.01 O1 Ti1 O2" % ang),
                   ("tor-restr", "TFIX %.4f 0.01 Ca1 O1 Ti1 O2" % tor)):
    out = run(work, "rest_" + term[:3], lines + [fixed_occupancy(firstlabel, occ), line,
                                                 "OPTIMIZE %s 1" % term, BLOCK])
    c = final_costs(out)
    ref.check(len(c) == 1 and c[0] < 0.05, "%s against gemmi (%s): cost %s" % (term, line, c))

# ---- Close contacts (term 9) against numpy over gemmi's unit-cell sites
charges = {"Ca": "+2", "Ti": "+4", "O": "-2"}
lines_q = [l if not l.startswith("Atom") else
           " ".join(l.split()[:2] + [l.split()[2] + charges[l.split()[2]]] + l.split()[3:]) for l in lines]
relations = (("O", "O", 3.0, 6), ("Ca", "O", 2.6, 4))
st = gemmi.SmallStructure()
st.cell = cell
st.spacegroup_hm = xs.space_group_info().type().lookup_symbol()
for sc in xs.scatterers():
    site = gemmi.SmallStructure.Site()
    site.label = sc.label
    site.type_symbol = re.match(r"[A-Za-z]+", sc.scattering_type).group(0)
    site.element = gemmi.Element(site.type_symbol)
    site.fract = gemmi.Fractional(*sc.site)
    site.occ = 1.0
    st.add_site(site)
st.setup_cell_images()
all_sites = st.get_all_unit_cell_sites()
frac = np.array([[a.fract.x, a.fract.y, a.fract.z] for a in all_sites])
el = [a.element.name for a in all_sites]
M = np.array(cell.orth.mat.tolist())
shifts = np.array([(i, j, k) for i in (-1, 0, 1) for j in (-1, 0, 1) for k in (-1, 0, 1)], float)
expected = 0.0
for sc in xs.scatterers():
    ei = re.match(r"[A-Za-z]+", sc.scattering_type).group(0)
    d = np.linalg.norm(((frac[:, None, :] + shifts[None, :, :] - np.array(sc.site)) @ M.T), axis=2)
    for j in range(len(el)):
        for dist in d[j][(d[j] > 0.01) & (d[j] <= 3.2)]:
            for s1, s2, dmin, pw in relations:
                if ei in (s1, s2) and el[j] in (s1, s2):
                    expected += (dmin / dist) ** pw
out = run(work, "bump", lines_q + [fixed_occupancy(firstlabel, occ), "dmax 3.2",
                                   "damin O O 3.0 6", "damin Ca O 2.6 4", "OPTIMIZE anti_bump 1", BLOCK])
c = final_costs(out)
ref.check(len(c) == 1 and abs(c[0] - expected) < 1e-3 * expected, "anti-bump %s against %g" % (c, expected))

ref.finish()
