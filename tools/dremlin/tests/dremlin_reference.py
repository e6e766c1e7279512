"""The calculator against independent packages.

- F^2 of every reflection against cctbx direct summation (neutron table; it1992
  with the calculator's own f', f'' for X-rays) on pyobjcryst's test CIFs, read
  as CIF and as the .tkr the calculator wrote: 1e-4 of the largest F^2.
- The pattern against a numpy sum of the same reflections with the TCH width
  formulas and scipy's Voigt shapes for the mixing (Rwp below 0.1 % after one
  scale), and the TCH width against the FWHM of scipy's voigt_profile.
- Peak positions and relative intensities against pymatgen's XRDCalculator;
  the point values against fityk's PseudoVoigtA; Gaussian patterns against
  pyobjcryst's PowderPattern.
- A distorted supercell: F^2 against cctbx on the same atoms, in P 1.
"""
import math
import os
import tempfile

import telk_reference as ref

np = ref.require("numpy")
ref.require("cctbx")
iotbx_cif = ref.require("iotbx.cif")
from cctbx import crystal, miller, sgtbx, uctbx, xray, adptbx  # noqa: E402
from scipy import integrate, special  # noqa: E402

TESTDATA = "/usr/lib/python3/dist-packages/pyobjcryst/tests/testdata"
CIFS = ["SrTiO3_tausonite", "CaTiO3", "BaTiO3", "paracetamol"]
work = tempfile.mkdtemp(prefix="dremlin-ref-")
os.chdir(work)


def run(path, out, **kw):
    argv = [path] + [f"{k}={v}" for k, v in kw.items()] + [f"out={out}"]
    text = ref.run_driver(argv)
    hkl = [l.split() for l in open(out + ".hkl")]
    xy = np.loadtxt(out + ".xy")
    fp = {l.split()[0]: (float(l.split()[1]), float(l.split()[2])) for l in open(out + ".fp")}
    atoms = [l.split() for l in open(out + ".atoms")]
    info = text.split()
    return hkl, xy, fp, atoms, float(info[1]), float(info[3])


def cctbx_f2(xs, hkl, fp=None):
    """Friedel mean of |F|^2 by direct summation."""
    if fp is not None:
        for sc in xs.scatterers():
            sc.fp, sc.fdp = fp[sc.label]
    hs = [tuple(int(v) for v in r[:3]) for r in hkl]
    ms = miller.set(xs.crystal_symmetry(), miller.flex.miller_index(hs + [(-h, -k, -l) for h, k, l in hs]),
                    anomalous_flag=True)
    fc = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data()
    n = len(hs)
    return np.array([(abs(fc[i]) ** 2 + abs(fc[i + n]) ** 2) / 2 for i in range(n)])


def compare_f2(tag, hkl, theirs):
    ours = np.array([float(r[5]) for r in hkl])
    big = max(theirs.max(), 1e-12)
    worst = np.abs(ours - theirs).max() / big
    ref.check(worst < 1e-4, f"{tag}: F^2 differs by {worst:.2e} of the largest ({len(ours)} reflections)")


# ---- F^2 of the CIFs, as CIF and through the .tkr written
for name in CIFS:
    cif = f"{TESTDATA}/{name}.cif"
    xs0 = list(iotbx_cif.reader(file_path=cif).build_crystal_structures().values())[0]
    for job, table in ((1, "neutron"), (0, "it1992")):
        for via in ("cif", "tkr"):
            extra = {"save": f"{name}_saved.tkr"} if via == "tkr" else {}
            hkl, xy, fp, atoms, scalef, vol = run(cif, f"{name}_{job}_{via}", job=job, **{"lambda": 1.5406}, **extra)
            xs = xs0.deep_copy_scatterers()
            # The dialog's atoms: element, position, Biso (as read here) and occupancy.
            for sc, at in zip(xs.scatterers(), atoms):
                sc.scattering_type = sc.element_symbol()
                sc.flags.set_use_u_aniso(False)
                sc.flags.set_use_u_iso(True)
                sc.u_iso = adptbx.b_as_u(float(at[6]))
            xs.scattering_type_registry(table=table)
            if via == "cif":
                # Fermi lengths here in 1e-12 cm, in cctbx in fm.
                theirs = cctbx_f2(xs, hkl, fp if job == 0 else None) * (0.01 if job == 1 else 1.0)
                compare_f2(f"{name} job {job} via {via}", hkl, theirs)
            else:
                # The .tkr holds four decimals of the coordinates, Biso and occupancies.
                ours = np.array([float(r[5]) for r in hkl])
                ref_hkl = [l.split() for l in open(f"{name}_{job}_cif.hkl")]
                theirs = np.array([float(r[5]) for r in ref_hkl])
                ok = len(ref_hkl) == len(hkl) and np.abs(ours - theirs).max() < 1e-4 * theirs.max()
                ref.check(ok, f"{name} job {job}: the .tkr written gives other F^2 than the CIF")

# ---- The pattern: a numpy sum with the same formulas and scipy shapes
cif = f"{TESTDATA}/CaTiO3.cif"
lam = 1.5406
cond = dict(u=0.02, v=-0.02, w=0.012, x=0.003, ls=800.0, gs=2000.0, thmin=10, step=0.02, thmax=120)
for job in (0, 1):
    hkl, xy, fp, atoms, scalef, vol = run(cif, f"pat{job}", job=job, **{"lambda": lam}, **cond)
    x = xy[:, 0]
    y = np.zeros_like(x)
    deg = 180 / math.pi
    for r in hkl:
        mult, stl, f2 = int(r[3]), float(r[4]), float(r[5])
        s = stl * lam
        c = math.sqrt(abs(1 - s * s))
        t = s / c
        tth = 2 * math.degrees(math.asin(min(s, 1)))
        hg = math.sqrt((cond["u"] * t + cond["v"]) * t + cond["w"] + (lam * deg / cond["gs"]) ** 2 / c ** 2)
        hl = lam * deg / cond["ls"] / c + cond["x"] * t
        h = (hg ** 5 + 2.69269 * hg ** 4 * hl + 2.42843 * hg ** 3 * hl ** 2 + 4.47163 * hg ** 2 * hl ** 3 +
             0.07842 * hg * hl ** 4 + hl ** 5) ** 0.2
        q = hl / h
        eta = max(1.36603 * q - 0.47719 * q * q + 0.11116 * q ** 3, 1e-6)
        inten = mult * f2 / vol * 0.5 / (c * s * s)
        sigma = h / (2 * math.sqrt(2 * math.log(2)))
        d = x - tth
        shape = (1 - eta) * special.voigt_profile(d, sigma, 0) + eta * special.voigt_profile(d, 0, h / 2)
        f = 25 if round(10 * eta) <= 2 else 45 if round(10 * eta) <= 5 else 60 if round(10 * eta) <= 7 else 90
        shape[np.abs(d) > f * h + cond["step"]] = 0
        y += inten * shape
    k = (xy[:, 1] * y).sum() / (y * y).sum()
    rwp = math.sqrt(((xy[:, 1] - k * y) ** 2).sum() / (xy[:, 1] ** 2).sum())
    ref.check(rwp < 1e-3 and abs(k - 1) < 1e-3, f"pattern job {job}: Rwp {rwp:.2e}, scale {k:.5f}")

# ---- A Gaussian case against pyobjcryst's PowderPattern (point values, the same
# Caglioti widths, eta 0, sizes 1e7 A): neutrons, and X-rays of Cu K-alpha1
# from a tube, whose polarisation factor is divided out (the pattern has
# none).  X-rays keep the difference of the two f', f''
# tables (about 0.2 %).
try:
    from pyobjcryst.crystal import create_crystal_from_cif
    from pyobjcryst.powderpattern import PowderPattern
    from pyobjcryst.reflectionprofile import ReflectionProfileType
    from pyobjcryst.radiation import RadiationType
    have_objcryst = True
except Exception as exc:
    print(f"SKIPPED: the Gaussian case against pyobjcryst: python3-pyobjcryst is not installed ({exc})")
    have_objcryst = False
if have_objcryst:
    cif = f"{TESTDATA}/SrTiO3_tausonite.cif"
    D2R = math.pi / 180
    gauss = dict(x=0, ls=1e7, gs=1e7, u=0.02, v=-0.02, w=0.12, thmin=10, thmax=120, step=0.02)
    for job, lam_, limit in ((1, 1.56, 1e-3), (0, 1.540560, 5e-3)):
        hkl, xy, fp, atoms, scalef, vol = run(cif, f"objcryst{job}", job=job, **{"lambda": lam_}, **gauss)
        pp = PowderPattern()
        if job == 1:
            pp.SetRadiationType(RadiationType.RAD_NEUTRON)
            pp.SetWavelength(lam_)
        else:
            pp.SetRadiationType(RadiationType.RAD_XRAY)
            pp.GetRadiation().SetWavelength("CuA1")
        pp.SetPowderPatternX(xy[:, 0] * D2R)
        pp.GetOption(0).SetChoice(1)  # point values
        d = pp.AddPowderPatternDiffraction(create_crystal_from_cif(cif))
        d.SetReflectionProfilePar(ReflectionProfileType.PROFILE_PSEUDO_VOIGT, 0.12 * D2R ** 2, 0.02 * D2R ** 2,
                                  -0.02 * D2R ** 2, 0.0, 0.0)
        y = np.array(pp.GetPowderPatternCalc())
        if job == 0:
            # the pattern has no polarisation factor: take pyobjcryst's off
            y /= (1 + np.cos(xy[:, 0] * D2R) ** 2) / 2
        k = (xy[:, 1] * y).sum() / (y * y).sum()
        rwp = math.sqrt(((xy[:, 1] - k * y) ** 2).sum() / (xy[:, 1] ** 2).sum())
        ref.check(rwp < limit, f"pyobjcryst Gaussian pattern, job {job}: Rwp {rwp:.2e}")

# The shape: area 1 and FWHM against scipy's Voigt of the same widths (the TCH
# formula approximates the Voigt within 0.5 %).
for hg, hl in ((0.1, 0.0), (0.1, 0.05), (0.05, 0.1), (0.02, 0.2)):
    h = (hg ** 5 + 2.69269 * hg ** 4 * hl + 2.42843 * hg ** 3 * hl ** 2 + 4.47163 * hg ** 2 * hl ** 3 +
         0.07842 * hg * hl ** 4 + hl ** 5) ** 0.2
    sig = hg / (2 * math.sqrt(2 * math.log(2)))
    v = lambda z: special.voigt_profile(z, sig, hl / 2)
    top = v(0.0)
    from scipy.optimize import brentq
    half = 2 * brentq(lambda z: v(z) - top / 2, 0, 10 * (hg + hl))
    ref.check(abs(half - h) / half < 5e-3, f"TCH width {h:.5f} against the Voigt's {half:.5f} (HG {hg}, HL {hl})")

# The point values against fityk's PseudoVoigtA of the same area, width and mixing (it prints six digits).
CFITYK = "/usr/bin/cfityk"
if not os.path.exists(CFITYK):
    print(f"SKIPPED: point values against fityk: fityk is not installed ({CFITYK})")
else:
    import subprocess
    xs_ = [0.0, 0.013, 0.05, 0.21, 1.7]
    for h, eta in ((0.1, 1e-6), (0.1, 0.3), (0.37, 0.85), (0.02, 1.0)):
        ours = [float(v) for v in ref.run_driver(["pv", h, eta] + xs_).split()]
        script = f"%f = PseudoVoigtA(area=1, center=0, hwhm={h / 2!r}, shape={eta!r})\n" + "".join(
            f"print %f({x!r})\n" for x in xs_)
        with open("pv.fit", "w") as f:
            f.write(script)
        theirs = []
        for line in subprocess.run([CFITYK, "-q", "pv.fit"], capture_output=True, text=True).stdout.splitlines():
            try:
                theirs.append(float(line.split(">")[-1]))
            except ValueError:
                pass
        ref.check(len(theirs) == len(ours) and all(abs(a - b) <= 1e-5 * abs(b) + 1e-9 for a, b in
                                                     zip(ours, theirs)),
                  f"pseudo-Voigt H {h} eta {eta}: ours {ours}, fityk {theirs}")

# ---- Anisotropic atoms: Biso = 8 pi^2 Ueq, the CIF's U_iso_or_equiv when it gives one, else
# the equivalent of the U_ij; F^2 against cctbx with the same isotropic Ueq.
EIGHT_PI2 = 8 * math.pi ** 2


def cif_number(text):
    return float(text.split("(")[0])


cif = f"{TESTDATA}/lidocainementhol.cif"
blk = list(iotbx_cif.reader(file_path=cif).model().values())[0]
given = {l: cif_number(u) for l, u in zip(blk["_atom_site_label"], blk["_atom_site_U_iso_or_equiv"])}
hkl, xy, fp, atoms, scalef, vol = run(cif, "lido", job=1, **{"lambda": 1.5406}, thmax=40)
worst = max(abs(float(a[6]) - EIGHT_PI2 * given[a[0]]) for a in atoms)
ref.check(len(atoms) == len(given) and worst < 1e-3,
          f"lidocaine-menthol: Biso differs from 8 pi^2 U_iso_or_equiv by up to {worst:.4f}")
xs = list(iotbx_cif.reader(file_path=cif).build_crystal_structures().values())[0]
uc = xs.unit_cell()
for sc in xs.scatterers():
    sc.u_iso = sc.u_iso_or_equiv(uc)
    sc.flags.set_use_u_aniso(False)
    sc.flags.set_use_u_iso(True)
    sc.scattering_type = sc.element_symbol()
xs.scattering_type_registry(table="neutron")
theirs = cctbx_f2(xs, hkl) * 0.01
ours = np.array([float(r[5]) for r in hkl])
worst = np.abs(ours - theirs).max() / theirs.max()
ref.check(worst < 1e-3, f"lidocaine-menthol: F^2 differs from cctbx with Ueq by {worst:.2e} of the largest")

with open("uij_only.cif", "w") as f:
    f.write("""data_uij
_cell_length_a 5.1
_cell_length_b 6.3
_cell_length_c 7.2
_cell_angle_alpha 90
_cell_angle_beta 103.5
_cell_angle_gamma 90
_symmetry_space_group_name_H-M 'P 1 21/c 1'
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
Fe1 Fe 0.1 0.2 0.3
O1 O 0.4 0.1 0.2
loop_
_atom_site_aniso_label
_atom_site_aniso_U_11
_atom_site_aniso_U_22
_atom_site_aniso_U_33
_atom_site_aniso_U_12
_atom_site_aniso_U_13
_atom_site_aniso_U_23
Fe1 0.011 0.014 0.020 0.002 0.004 -0.001
O1 0.020 0.025 0.018 -0.003 0.006 0.002
""")
hkl, xy, fp, atoms, scalef, vol = run("uij_only.cif", "uij", job=1, **{"lambda": 1.5406}, thmax=40)
xs = list(iotbx_cif.reader(file_path="uij_only.cif").build_crystal_structures().values())[0]
want = {sc.label: EIGHT_PI2 * sc.u_iso_or_equiv(xs.unit_cell()) for sc in xs.scatterers()}
worst = max(abs(float(a[6]) - want[a[0]]) / want[a[0]] for a in atoms)
ref.check(len(atoms) == 2 and worst < 1e-5, f"U_ij only: Biso differs from 8 pi^2 Ueq of cctbx by {worst:.2e}")

# ---- Positions and relative intensities against pymatgen (X-rays, f' f'' off there and here)
try:
    from pymatgen.core import Structure
    from pymatgen.analysis.diffraction.xrd import XRDCalculator
    have_pmg = True
except Exception as exc:
    print(f"SKIPPED: positions and intensities against pymatgen: python3-pymatgen is not installed ({exc})")
    have_pmg = False
if have_pmg:
    cif = f"{TESTDATA}/SrTiO3_tausonite.cif"
    pat = XRDCalculator(wavelength=1.5406).get_pattern(Structure.from_file(cif), scaled=False, two_theta_range=(10, 120))
    hkl, xy, fp, atoms, scalef, vol = run(cif, "pmg", job=0, **{"lambda": 1.5406}, thmin=10, step=0.01, thmax=120,
                                          anomalous=0)
    # Integrated intensities with pymatgen's Lorentz-polarisation factor, summed over reflections at one angle.
    ours = {}
    for r in hkl:
        tth = 2 * math.degrees(math.asin(float(r[4]) * 1.5406))
        th = math.radians(tth / 2)
        if 10 <= tth <= 120:
            key = round(tth, 6)
            ours[key] = ours.get(key, 0) + int(r[3]) * float(r[5]) * (1 + math.cos(2 * th) ** 2) / (
                math.sin(th) ** 2 * math.cos(th))
    ox = np.array(sorted(ours))
    oy = np.array([ours[k] for k in sorted(ours)])
    ref.check(len(ox) == len(pat.x), f"pymatgen: {len(pat.x)} peaks, ours {len(ox)}")
    if len(ox) == len(pat.x):
        oy = oy / oy.max()
        py = np.array(pat.y) / max(pat.y)
        for t, a, b in zip(ox, oy, py):
            ref.check(abs(t - np.array(pat.x)).min() < 1e-4, f"pymatgen peak near {t:.4f}: no match within 1e-4 deg")
            # pymatgen's own form-factor fits part from the tables at high angles; weak peaks get 5e-4 of the strongest.
            tol = 0.02 if t < 100 else 0.04
            ref.check(abs(a - b) <= tol * b + 5e-4, f"pymatgen intensity at {t:.3f}: ours {a:.4f}, theirs {b:.4f}")

# ---- A distorted supercell: F^2 against cctbx on the same atoms in P 1
cif = f"{TESTDATA}/SrTiO3_tausonite.cif"
hkl, xy, fp, atoms, scalef, vol = run(cif, "super", job=1, **{"lambda": 1.56}, supercell="2,2,1", box=0.2, seed=7,
                                      thmax=60)
xs0 = list(iotbx_cif.reader(file_path=cif).build_crystal_structures().values())[0]
p = xs0.unit_cell().parameters()
uc = uctbx.unit_cell((2 * p[0], 2 * p[1], p[2], p[3], p[4], p[5]))
sym = crystal.symmetry(unit_cell=uc, space_group_symbol="P 1")
scs = [xray.scatterer(label=l, site=(float(x), float(y), float(z)), u=adptbx.b_as_u(float(b)), occupancy=float(o),
                      scattering_type=e) for l, e, x, y, z, o, b in atoms]
xs = xray.structure(crystal_symmetry=sym, scatterers=xray.flex.xray_scatterer(scs))
xs.scattering_type_registry(table="neutron")
ref.check(len(atoms) == 20, f"2 x 2 x 1 supercell of SrTiO3: {len(atoms)} atoms")
compare_f2("supercell 2x2x1", hkl, cctbx_f2(xs, hkl) * 0.01)
ref.finish()
