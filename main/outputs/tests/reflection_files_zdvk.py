"""The reflection file (.hkl, Hkl) and the Fourier file (.fou, Fou) of zdvk runs.

zn2dobdc (neutron, R -3, nine atoms in general positions, none refined) with
one cycle, run once for each layout.  Against cctbx structure factors of the
control file's model (neutron scattering lengths): F^2 of Hkl 4 (read with
the format on its own line) and Hkl 5, A and B of Hkl 3, d of Hkl 5 by the
cell of the file's header; |F| and phase of Fou -4 and the phase of Fou 1.
The layouts agree with each other (Hkl 2 and -2, the observed Hkl 1 with its
difference column, Fou 7 as Fo^2 of Fou 2).  A file that cannot be written
gives a listing line, the job goes on and the old file is kept.
"""
import math
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
ref.require("cctbx")
from cctbx import crystal, xray, miller  # noqa: E402
from cctbx.array_family import flex  # noqa: E402

zdvk = ref.driver()
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "zn2dobdc")
with open(os.path.join(src, "zn2dobdc.pcr")) as f:
    BASE = f.read()


def control(hkl, fou):
    out, lines = [], BASE.splitlines()
    for i, l in enumerate(lines):
        prev = lines[i - 1] if i else ""
        if prev.startswith("!Ipr Ppl Ioc"):
            w = l.split()
            w[4], w[13], w[14] = "0", str(hkl), str(fou)  # Pcr 0: the control file stays
            l = "".join(f"{v:>4}" for v in w)
        if prev.startswith("!NCY"):
            l = "  1" + l[3:]
        out.append(l)
    return "\n".join(out) + "\n"


def run(hkl, fou, work=None):
    work = work or tempfile.mkdtemp(prefix="reflfiles-")
    shutil.copy(os.path.join(src, "zn2dobdc.dat"), work)
    with open(os.path.join(work, "zn2dobdc.pcr"), "w") as f:
        f.write(control(hkl, fou))
    res = subprocess.run([zdvk, "zn2dobdc", "zn2dobdc"], cwd=work, capture_output=True, text=True)
    ref.check(res.returncode == 0, f"zdvk Hkl {hkl} Fou {fou}: status {res.returncode}: {res.stdout[-1500:]}")
    bad = [l for l in res.stdout.splitlines() if "not written" in l]
    ref.check(not bad, f"Hkl {hkl} Fou {fou}: a file is not written: " + "; ".join(bad))
    return work, res.stdout


def lines_of(path):
    with open(path) as f:
        return f.read().splitlines()


def table(path, skip):
    """Reflection lines (after the header lines) of a one-phase file as float rows."""
    return [[float(v) for v in l.split()] for l in lines_of(path)[skip:] if l.strip()]


# The control file's model in cctbx.
atoms = []
for l in BASE.splitlines():
    w = l.split()
    if len(w) >= 7 and w[1] in ("ZN", "O", "C", "H") and re.match(r"^-?\d", w[2]):
        atoms.append((w[0], w[1].capitalize(), tuple(map(float, w[2:5])), float(w[5]), float(w[6])))
sym = crystal.symmetry(unit_cell=(25.9292, 25.9292, 6.7962, 90, 90, 120), space_group_symbol="R -3")
xs = xray.structure(crystal_symmetry=sym, scatterers=flex.xray_scatterer(
    [xray.scatterer(label=a[0], site=a[2], b=a[3], occupancy=a[4], scattering_type=a[1]) for a in atoms]))
xs.scattering_type_registry(table="neutron")


def fcalc(hkls):
    ms = miller.set(sym, flex.miller_index(hkls), anomalous_flag=False)
    f = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data()
    # The program's scattering lengths are in 1e-12 cm, cctbx's in fm.
    return np.array([abs(c) / 10.0 for c in f]), np.array([math.degrees(math.atan2(c.imag, c.real)) % 360.0 for c in f])


# Hkl 4 with Fou -4; then the other layouts.
w4, _ = run(4, -4)
h4 = lines_of(os.path.join(w4, "zn2dobdc.hkl"))
ref.check(h4[2] == "(3i4,2f12.4,i4,3f8.4)", f"Hkl 4 format line: {h4[2]!r}")
ref.check(h4[3].startswith("  2.0785   0   0"), f"Hkl 4 wavelength line: {h4[3]!r}")
rows4 = []
for l in h4[4:]:
    if l.strip():  # (3i4,2f12.4,i4): h k l F2 sigma code
        rows4.append((int(l[0:4]), int(l[4:8]), int(l[8:12]), float(l[12:24]), float(l[24:36]), int(l[36:40])))
ref.check(len(rows4) > 300 and all(r[5] == 1 for r in rows4), f"Hkl 4: {len(rows4)} reflections, codes 1")
hk = [r[:3] for r in rows4]
F2 = np.array([r[3] for r in rows4])
fc, phc = fcalc(hk)
strong = fc ** 2 > 1e-3 * (fc ** 2).max()
rel = np.abs(F2[strong] - fc[strong] ** 2) / fc[strong] ** 2
ref.check(rel.max() < 2e-3, f"Hkl 4 F^2 against cctbx: worst relative difference {rel.max():.2e}")

fou = table(os.path.join(w4, "zn2dobdc.fou"), 1)
ref.check(lines_of(os.path.join(w4, "zn2dobdc.fou"))[0].startswith(" Phase no.:   1 Zn2(dobdc)"), "Fou -4 header")
ref.check([tuple(map(int, r[:3])) for r in fou] == hk, "Fou -4 lists the reflections of Hkl 4")
M = np.array([r[4] for r in fou])
Mp = np.array([r[3] for r in fou])
ph = np.array([r[5] for r in fou])
rel = np.abs(M[strong] - fc[strong]) / fc[strong]
ref.check(rel.max() < 1e-3, f"Fou -4 |F| against cctbx: worst {rel.max():.2e}")
dph = np.abs((ph - phc + 180.0) % 360.0 - 180.0)[strong]
ref.check(dph.max() < 0.1, f"Fou -4 phases against cctbx: worst {dph.max():.3f} degrees")

# Hkl 5 (read back as a reflection list: F^2 the same) with Fou 1.
w5, _ = run(5, 1)
h5 = lines_of(os.path.join(w5, "zn2dobdc.hkl"))
ref.check(h5[2].startswith("   h   k   l  Mult     S.Factor") and "ATZ:" in h5[2], f"Hkl 5 column header {h5[2]!r}")
r5 = table(os.path.join(w5, "zn2dobdc.hkl"), 3)
ref.check([tuple(map(int, r[:3])) for r in r5] == hk, "Hkl 5 lists the reflections of Hkl 4")
ref.check(max(abs(r[8] - f) / max(f, 1.0) for r, f in zip(r5, F2)) < 1e-4, "Hkl 5 F^2 equals Hkl 4")
ref.check(max(abs(r[4] - math.sqrt(r[8])) for r in r5) < 1e-3, "Hkl 5 S.Factor is sqrt(F^2)")
cell = [float(v) for v in h5[1].split("CELL:")[1].split()]
from cctbx import uctbx  # noqa: E402
uc = uctbx.unit_cell(cell)
# The pass takes d of the last cycle, before its cell shift (some 2e-4 here).
dd = max(abs(r[6] / uc.d(tuple(map(int, r[:3]))) - 1) for r in r5)
ref.check(dd < 5e-4, f"Hkl 5 d against the header cell: worst relative {dd:.2e}")
ref.check(max(abs(r[7] - 2 * math.pi / r[6]) for r in r5) < 1e-4, "Hkl 5 Q = 2 pi / d")
f1 = table(os.path.join(w5, "zn2dobdc.fou"), 1)
dphi = max(abs(((math.degrees(a[4]) - b[5]) + 180) % 360 - 180) for a, b, s in zip(f1, fou, strong) if s)
ref.check(dphi < 0.05, f"Fou 1 phase (radians) against Fou -4: worst {dphi:.3f} degrees")

# Hkl 3: A^2 + B^2 = F^2; Fou 7: Fo^2 of Fou 2, no header.
w3, _ = run(3, 7)
r3 = table(os.path.join(w3, "zn2dobdc.hkl"), 3)
ref.check(max(abs(r[4] ** 2 + r[5] ** 2 - f) / max(f, 1.0) for r, f in zip(r3, F2)) < 1e-3, "Hkl 3 A^2 + B^2 = F^2")
f7 = lines_of(os.path.join(w3, "zn2dobdc.fou"))
ref.check("Phase" not in f7[0] and len(f7) == len(hk), "Fou 7: no header, a line per reflection")
w2, _ = run(2, 2)
f2 = table(os.path.join(w2, "zn2dobdc.fou"), 1)
fo7 = [[float(v) for v in l.split()] for l in f7]
bad = [a for a, b in zip(fo7, f2) if abs(a[3] - b[3] ** 2) > 0.02 * b[3] + 0.05]
ref.check(not bad, f"Fou 7 Fo^2 against Fou 2 Fo: {bad[:3]}")

# Fou 2 also writes the SHELX file: iotbx reads the group, sites, sof and U.
from cctbx import sgtbx  # noqa: E402
ins = os.path.join(w2, "zn2dobdc.ins")
il = lines_of(ins)
ref.check(il[0] == "TITL  Zn2(dobdc) bare framework, neutron powder data, 10 K", f"TITL {il[0]!r}")
ref.check(il[3] == "LATT   3", f"LATT {il[3]!r}")
unit = next(l for l in il if l.startswith("UNIT")).split()[1:]
sfac = next(l for l in il if l.startswith("SFAC")).split()[1:]
ref.check(dict(zip(sfac, unit)) == {"ZN": "18", "O": "54", "C": "72", "H": "18"}, f"SFAC/UNIT {sfac} {unit}")
xs_ins = xray.structure.from_shelx(file=open(ins))
ref.check(xs_ins.space_group().type().number() == 148 and
          xs_ins.space_group() == sgtbx.space_group_info("R -3").group(), "the .ins group is R -3")
ref.check(xs_ins.scatterers().size() == len(atoms), f"iotbx reads {xs_ins.scatterers().size()} atoms of the .ins")
for sc, a in zip(xs_ins.scatterers(), atoms):
    ref.check(max(abs(u - v) for u, v in zip(sc.site, a[2])) < 1e-5, f"{a[0]}: site {sc.site}")
    ref.check(abs(sc.occupancy - a[4]) < 1e-5, f"{a[0]}: occupancy {sc.occupancy}")
    ref.check(abs(sc.u_iso - a[3] / (8 * math.pi ** 2)) < 1e-5, f"{a[0]}: Uiso {sc.u_iso}")

# Hkl 2 and -2 carry the same F^2; Hkl -2 has the one header line.
r2 = table(os.path.join(w2, "zn2dobdc.hkl"), 3)
ref.check(max(abs(r[7] - f) / max(f, 1.0) for r, f in zip(r2, F2)) < 1e-3, "Hkl 2 F^2")
ref.check(max(abs(r[4] * 2 * uc.d(tuple(map(int, r[:3]))) - 1) for r in r2) < 5e-4, "Hkl 2 sin(theta)/lambda")
wm2, _ = run(-2, -1)
hm2 = lines_of(os.path.join(wm2, "zn2dobdc.hkl"))
ref.check(hm2[0] == ">  h   k   l          Fwhm         F2 " and not hm2[1].startswith(">"), "Hkl -2 header")
ref.check(len(hm2) == len(hk) + 1, "Hkl -2 lines")

# Hkl 1 of an observed pattern: code first, Iobs - Icalc, a blank line at the end.
w1, _ = run(1, 6)
h1 = lines_of(os.path.join(w1, "zn2dobdc.hkl"))
ref.check(h1[2].startswith(" Code h   k   l  Mult"), "Hkl 1 observed header")
ref.check(h1[-1] == " " * 8, "Hkl 1 ends with 8 blanks")
r1 = [[float(v) for v in l.split()] for l in h1[3:-1]]
ref.check(max(abs(r[8] - r[9] - r[10]) for r in r1) < 0.2, "Hkl 1 io-ic column")
f6 = table(os.path.join(w1, "zn2dobdc.fou"), 1)
ref.check(all(abs(math.hypot(r[3], r[4]) - m) < 2e-3 * m + 1e-3 for r, m in zip(f6, Mp)), "Fou 6 |F| cos, sin")

# An anisotropic Zn (N_t -2: betas from its Biso, refined under Aut): the
# .ins U and the CIF's aniso loop against cctbx beta_as_u_cif of the
# rewritten control file's betas.
from cctbx import adptbx  # noqa: E402
wa = tempfile.mkdtemp(prefix="reflfiles-aniso-")
shutil.copy(os.path.join(src, "zn2dobdc.dat"), wa)
pa = control(2, 2).splitlines()
for i, l in enumerate(pa):
    if i and pa[i - 1].startswith("!Job Npr Nph"):
        pa[i] = l[:-4] + "   1"
    if i and pa[i - 1].startswith("!Ipr Ppl Ioc"):
        w = l.split()
        w[4], w[11] = "1", "-1"
        pa[i] = "".join(f"{v:>4}" for v in w)
    if l.startswith("Zn1    ZN"):
        pa[i] = l[:-9] + "  -2    0"
with open(os.path.join(wa, "zn.pcr"), "w") as f:
    f.write("\n".join(pa) + "\n")
res = subprocess.run([zdvk, "zn", "zn2dobdc"], cwd=wa, capture_output=True, text=True)
ref.check(res.returncode == 0, f"anisotropic run: {res.stdout[-1500:]}")
new = lines_of(os.path.join(wa, "zn.pcr"))
k = next(i for i, l in enumerate(new) if l.startswith("Zn1 "))
betas = [float(v) for v in new[k + 2].split()[:6]]
cellz = [float(v) for v in new[next(i for i, l in enumerate(new) if l.startswith("!     a ")) + 1].split()[:6]]
ucz = uctbx.unit_cell(cellz)
u_cif = adptbx.beta_as_u_cif(ucz, tuple(betas[:3]) + (betas[3], betas[4], betas[5]))
il = lines_of(os.path.join(wa, "zn.ins"))
a = next(i for i, l in enumerate(il) if l.startswith("Zn1"))
ref.check(il[a].endswith(" = ") and il[a + 1].startswith(" " * 10), "anisotropic atom: two lines with '='")
u_ins = [float(v) for v in il[a].split()[6:8]] + [float(v) for v in il[a + 1].split()]
# SHELX order U11 U22 U33 U23 U13 U12; cctbx u_cif U11 U22 U33 U12 U13 U23.
want = [u_cif[0], u_cif[1], u_cif[2], u_cif[5], u_cif[4], u_cif[3]]
# The control file keeps five decimals of betas near 1e-3: U to some 1.5e-4.
ref.check(max(abs(x - y) for x, y in zip(u_ins, want)) < 2e-4, f"Zn1 .ins U {u_ins} against cctbx {want}")
xz = xray.structure.from_shelx(file=open(os.path.join(wa, "zn.ins")))
ref.check(xz.scatterers().size() == 9 and xz.scatterers()[0].flags.use_u_aniso(), "iotbx reads Zn1 anisotropic")
u_read = adptbx.u_star_as_u_cif(xz.unit_cell(), xz.scatterers()[0].u_star)
ref.check(max(abs(x - y) for x, y in zip(u_read, [u_ins[0], u_ins[1], u_ins[2], u_ins[5], u_ins[4], u_ins[3]])) < 1e-4,
          f"Zn1: U read back by iotbx {u_read}")
try:
    import gemmi  # noqa: E402
except ImportError as exc:
    gemmi = None
    print(f"SKIPPED: Zn1 U of the CIF read by gemmi: python3-gemmi is not installed ({exc})")
if gemmi is not None:
    blk = gemmi.cif.read(os.path.join(wa, "zn.cif"))[1]
    row = next(r for r in blk.find("_atom_site_aniso_", ["label", "U_11", "U_22", "U_33", "U_12", "U_13", "U_23"])
               if r[0] == "Zn1")
    uc6 = [float(re.sub(r"\(\d+\)$", "", row[i])) for i in range(1, 7)]
    ref.check(max(abs(x - y) for x, y in zip(uc6, u_cif)) < 2e-4, f"Zn1 CIF U {uc6} against cctbx {u_cif}")
    ref.check(max(abs(x - y) for x, y in zip(uc6, [u_ins[0], u_ins[1], u_ins[2], u_ins[5], u_ins[4], u_ins[3]])) < 1.1e-5,
              "Zn1: the CIF and the .ins give the same U")

# A centre off the origin (P n n n:1, on the brucite data): negative LATT and
# every operator, so that a reader gets P n n n back, not P m m m.
wp = tempfile.mkdtemp(prefix="reflfiles-pnnn-")
bsrc = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite")
shutil.copy(os.path.join(bsrc, "brucite.xy"), wp)
bl = open(os.path.join(bsrc, "brucite.pcr")).read().splitlines()
for i, l in enumerate(bl):
    if i and bl[i - 1].startswith("!Ipr Ppl Ioc"):
        w = l.split()
        w[14] = "2"
        bl[i] = "".join(f"{v:>4}" for v in w)
    if i and bl[i - 1].startswith("!NCY"):
        bl[i] = "  1" + l[3:]
    if l.startswith("P -3 m 1"):
        bl[i] = "P n n n:1                 <--Space group symbol"
    if l.startswith("   3.150000   3.150000   4.770000"):
        bl[i] = l.replace("120.000000", " 90.000000")
with open(os.path.join(wp, "pnnn.pcr"), "w") as f:
    f.write("\n".join(bl) + "\n")
res = subprocess.run([zdvk, "pnnn", "brucite.xy"], cwd=wp, capture_output=True, text=True)
ref.check(res.returncode == 0, f"P n n n:1 run: {res.stdout[-1500:]}")
pl = lines_of(os.path.join(wp, "pnnn.ins"))
ref.check("LATT  -1" in pl and sum(l.startswith("SYMM") for l in pl) == 7, "P n n n:1: LATT -1 and seven SYMM")
xp = xray.structure.from_shelx(file=open(os.path.join(wp, "pnnn.ins")))
ref.check(xp.scatterers().size() == 3, "P n n n:1: the three atoms read")
ref.check(xp.space_group() == sgtbx.space_group_info("P n n n :1").group(), f"P n n n:1 read as {xp.space_group_info()}")

# A file that cannot be written (a link into a folder that is gone): a line
# says so, the job goes on to its end, then ends with status 1 and replaces
# none of its files.
wro = tempfile.mkdtemp(prefix="reflfiles-ro-")
os.symlink(os.path.join("gone", "zn2dobdc.hkl"), os.path.join(wro, "zn2dobdc.hkl"))
shutil.copy(os.path.join(src, "zn2dobdc.dat"), wro)
with open(os.path.join(wro, "zn2dobdc.pcr"), "w") as f:
    f.write(control(4, -4))
res = subprocess.run([zdvk, "zn2dobdc", "zn2dobdc"], cwd=wro, capture_output=True, text=True)
ref.check(res.returncode == 1, f"unwritable .hkl: status {res.returncode}")
ref.check(os.readlink(os.path.join(wro, "zn2dobdc.hkl")) == os.path.join("gone", "zn2dobdc.hkl"),
          "unwritable .hkl: the link is kept")
ref.check("The reflection file zn2dobdc.hkl is not written" in res.stdout and "=> END" in res.stdout,
          "unwritable .hkl: a line, and the job goes on")
ref.check(not os.path.exists(os.path.join(wro, "zn2dobdc.fou")), "unwritable .hkl: no other file of the run is written")

ref.finish()
