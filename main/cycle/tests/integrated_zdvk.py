"""Single-crystal intensities refined end to end with zdvk.

The real data sets of Debian's cctbx: thpp (smtbx test data: thpp.ins and the
HKLF 4 file thpp.hkl, P 21/n) merged with cctbx merge_equivalents, and
cu3182 (iotbx test data: P 21 21 21, Fo^2, sigma and the published Fc^2).
The models run isotropic (U_eq of the published anisotropic atoms).

summary:  the .sum of a single crystal: scale and extinction under their
          own names, the reflections read counted; RMub -100 in the listing;
          the listing shows the scale and extinction blocks of each cycle,
          no powder profile block.
units:    Fo^2 and sigma in other units (1e-6 to 1e6) refine to the same
          results; F = 0 reflections take a floor relative to the data.
f2:       F^2 of every reflection (the listing's list) against cctbx direct
          summation on the same model, f' and f'' included: within 0.2 %.
refine:   scale, coordinates and B of thpp refined with w = 1/sigma^2 against
          an independent least squares (scipy on cctbx F^2): values within
          0.1 e.s.d., R1 (F^2 > 2 sigma), wR2 and GoF within 1 % relative;
          the rewritten control file reads back and reruns to the same figures.
cu3182:   the published Fc^2 of cu3182 against zdvk's F^2 at the published
          model (isotropic U_eq), the ratio's spread, and the R factors of the
          listing recomputed from its reflection list.
extinction: model 1 against cctbx's shelx_extinction_correction, and a
          refined extinction parameter recovered from data made with it.
repairs:  a negative scale factor is set to 1e-10 with the integrated-intensity
          warning naming the scale factor, and an extinction parameter above 1
          stays as it is (the powder phases' orientation repairs do not touch
          an integrated phase's slots).
bad:      a table of broken files: a message with the file and the line,
          exit 1, the control file untouched.
profile:  a synthetic NaCl profile with a rutile phase observed through its
          F^2 file (Irf 4): rutile's F^2 against cctbx, the profile and its
          marks without rutile, both phases refined back to the true model,
          the rewritten control file rerun to the same values.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

import telk_reference as ref

np = ref.require("numpy")
cctbx_xray, iotbx_shelx = ref.require("cctbx.xray", "iotbx.shelx")
from cctbx import miller, eltbx, uctbx  # noqa: E402
from cctbx.eltbx import sasaki  # noqa: E402
from iotbx import reflection_file_reader  # noqa: E402

zdvk = ref.driver()
case = ref.args()[0]
work = tempfile.mkdtemp(prefix=f"integrated-{case}-")
SMTBX = "/usr/lib/python3/dist-packages/smtbx/regression/test_data/"
IOTBX = "/usr/lib/python3/dist-packages/iotbx/regression/data/"
here = os.path.dirname(os.path.abspath(__file__))
LAMBDA = 0.71073


def isotropic(xs):
    xs = xs.deep_copy_scatterers()
    xs.convert_to_isotropic()
    return xs


def thpp_structure():
    return isotropic(cctbx_xray.structure.from_shelx(filename=SMTBX + "thpp.ins"))


def thpp_merged(xs):
    ma = reflection_file_reader.any_reflection_file(SMTBX + "thpp.hkl=hklf4").as_miller_arrays(crystal_symmetry=xs)[0]
    return ma.merge_equivalents().array()


def write_int(path, fo, fmt="(3i4,2f12.3,i4)", iext=0, extra=None, lam=LAMBDA):
    with open(path, "w") as f:
        f.write("integrated intensities\n" + fmt + "\n")
        f.write(f"{lam} 0 0 0.0 0.0 0 {iext} 0\n")
        for (h, k, l), i, s in zip(fo.indices(), fo.data(), fo.sigmas()):
            f.write(f"{h:4d}{k:4d}{l:4d}{i:12.3f}{s:12.3f}{1:4d}\n")
        if extra:
            f.write(extra)
        f.write("   0   0   0\n")


def code(n, mult=1.0):
    return 0.0 if n == 0 else 10.0 * n + mult if mult > 0 else -(10.0 * n - mult)


def pcr_text(xs, title, ncy, codes, scale=1.0, scale_code=0, ext=0.0, ext_code=0, ext_model=0, iwg=0, fou=0,
             half=0.0, half_code=0):
    """A single-crystal job (Cry 1) with one phase of isotropic atoms.

    codes[i] = (nx, ny, nz, nb): parameter numbers of atom i (0 fixed)."""
    nat = xs.scatterers().size()
    sg = str(xs.space_group_info()).replace(" 1 21/n 1", " 21/n")
    a, b, c, al, be, ga = xs.unit_cell().parameters()
    n_ref = max([scale_code, ext_code, half_code] + [max(t) for t in codes])
    lines = [
        f"COMM {title}",
        "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
        f"   0   0   1   0   0   0   0   0 {iwg:3d}   0   0   0   0   0   1   0   0   0   0",
        "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
        f"   0   0   0   0   1   0   0   0   0   0   0   0   0   0 {fou:3d}   0   0",
        "!NCY  Eps  R_at  R_an  R_pr  R_gl",
        f"{ncy:4d}  0.01  1.00  1.00  1.00  1.00",
        f"{n_ref:8d}    !Number of refined parameters",
        "!-------------------------------------------------------------------------------",
        title,
        "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
        f"{nat:4d}   0   0 0.0 0.0 1.0   0   4   0   0   0         0.000   0   0   0",
        f"{sg}                  <--Space group symbol",
        "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes",
    ]
    for sc, cd in zip(xs.scatterers(), codes):
        x, y, z = sc.site
        aniso = sc.flags.use_u_aniso()
        B = 0.0 if aniso else 8 * np.pi ** 2 * sc.u_iso
        lines.append(f"{sc.label:6s} {sc.scattering_type:4s} {x:10.6f}{y:10.6f}{z:10.6f}{B:10.5f}{sc.occupancy:10.5f}"
                     f"   0   0 {2 if aniso else 0:3d}    0")
        lines.append("          " + "".join(f"{code(n):9.2f}" for n in cd[:4]) + f"{0.0:9.2f}")
        if aniso:
            u = sc.u_star  # u11 u22 u33 u12 u13 u23
            beta = [2 * np.pi ** 2 * v for v in u]
            lines.append("          " + "".join(f"{v:10.6f}" for v in beta))
            lines.append("          " + "".join(f"{code(n):10.2f}" for n in (list(cd[4:]) + [0] * 6)[:6]))
    lines += [
        "!-------> Profile Parameters for Pattern #  1",
        "!  Scale1     Scale2     Scale3     Scale4     Scale5     Scale6   N_Scale",
        f"{scale:12.6f}{0:12.5f}{0:12.5f}{0:12.5f}{0:12.5f}{0:12.5f}     1",
        f"{code(scale_code):12.2f}{0:12.2f}{0:12.2f}{0:12.2f}{0:12.2f}{0:12.2f}",
        "!   Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model",
        f"{ext:11.6f}{0:11.4f}{0:11.4f}{0:11.4f}{0:11.4f}{0:11.4f}{0:11.4f}{ext_model:4d}",
        f"{code(ext_code):11.2f}{0:11.2f}{0:11.2f}{0:11.2f}{0:11.2f}{0:11.2f}{0:11.2f}",
        "!     a          b         c        alpha      beta       gamma      #Cell Info",
        f"{a:11.6f}{b:11.6f}{c:11.6f}{al:11.6f}{be:11.6f}{ga:11.6f}",
        "       0.00       0.00       0.00       0.00       0.00       0.00",
        "!  x-Lamb1_2   Par36      Par37      Par38      Par39",
        f"{half:10.5f}     0.0000     0.0000     0.0000     0.0000",
        f"{code(half_code):10.2f}       0.00       0.00       0.00       0.00",
    ]
    return "\n".join(lines) + "\n"


def run(name, expect=0):
    res = subprocess.run([zdvk, name, name], cwd=work, capture_output=True, text=True, timeout=300)
    ref.check(res.returncode == expect,
              f"zdvk {name} ended with status {res.returncode}, not {expect}: {res.stdout[-1500:]}")
    return res


def listing(name):
    with open(os.path.join(work, name + ".out")) as f:
        return f.read()


def reflection_list(name):
    """(h,k,l) -> (Fo2, sFo2, Ic, F2, corr, weight, used) of the last list."""
    t = listing(name)
    start = t.rfind(" => List of integrated intensities of phase")
    rows = {}
    for l in t[start:].splitlines()[2:]:
        p = l.split()
        if len(p) < 12 or not p[0].isdigit():
            break
        rows[(int(p[1]), int(p[2]), int(p[3]))] = tuple(float(v) for v in p[5:11]) + (p[11] == "yes",)
    return rows


def agreement(name):
    t = listing(name)
    start = t.rfind(" => List of integrated intensities of phase")
    t = t[start:]
    m = re.search(r"R\(F2\)\s*=\s*(\S+)\s+wR\(F2\)\s*=\s*(\S+)\s+R\(F\)\s*=\s*(\S+)", t)
    r1 = re.search(r"R1\(F, F2 > 2 sigma\)\s*=\s*(\S+)", t)
    g = re.search(r"Chi2\s*=\s*(\S+)\s+GoF\s*=\s*(\S+)", t)
    n = re.search(r"N-observations used:\s*(\d+)\s+with F2 > 2 sigma\(F2\):\s*(\d+)", t)
    return {"RF2": float(m.group(1)), "wR2": float(m.group(2)), "RF": float(m.group(3)), "R1": float(r1.group(1)),
            "Chi2": float(g.group(1)), "GoF": float(g.group(2)), "N": int(n.group(1)), "N2s": int(n.group(2))}


def species_table(name):
    """Element -> (f', f'') from the listing's scattering block."""
    out = {}
    t = listing(name)
    start = t.find("X-ray scattering coeff. (A1, B1, A2,...C, f(0), Z, Dfp,Dfpp)")
    for l in t[start:].splitlines()[1:]:
        p = l.split()
        if not p:
            if out:
                break
            continue
        if len(p) != 14:
            break
        out[p[0].capitalize()] = (float(p[12]), float(p[13]))
    return out


def cctbx_f2(xs, indices, fp_fpp):
    xs = xs.deep_copy_scatterers()
    xs.scattering_type_registry(table="it1992")
    for sc in xs.scatterers():
        if sc.scattering_type in fp_fpp:
            sc.fp, sc.fdp = fp_fpp[sc.scattering_type]
    ms = miller.set(xs.crystal_symmetry(), indices, anomalous_flag=True)
    return np.array(ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().norm().data())


def work_text(name):
    with open(os.path.join(work, name)) as f:
        return f.read()


def write(name, text):
    with open(os.path.join(work, name), "w") as f:
        f.write(text)


def thpp_codes(xs, refine=True):
    """Parameter numbers: 1 the scale, then x, y, z, B of each site; C3 shares N3's."""
    codes, n, seen = [], 1, {}
    for sc in xs.scatterers():
        key = tuple(round(v, 5) for v in sc.site)
        if not refine:
            codes.append((0, 0, 0, 0))
        elif key in seen:
            codes.append(seen[key])
        else:
            seen[key] = (n + 1, n + 2, n + 3, n + 4)
            codes.append(seen[key])
            n += 4
    return codes


def final_parameters(name):
    out = {}
    for num, nm, v, s in re.findall(r"->  Parameter number\s+(\d+) : (\S+)\s+(\S+)\s*\( \+/-\s+(\S+)\s*\)", listing(name)):
        out[int(num)] = (nm, float(v), float(s))
    return out


def fp_fpp_of(name):
    """f', f'' by element as the listing gives them; Sasaki's Mo values where it gives none."""
    got = species_table(name)
    out = {}
    for el in ("C", "H", "F", "N", "O", "Cu", "S", "P", "Cl", "Se"):
        if el in got:
            out[el] = got[el]
    return out


def case_f2():
    xs = isotropic(cctbx_xray.structure.from_shelx(filename=SMTBX + "thpp.ins"))
    xa = cctbx_xray.structure.from_shelx(filename=SMTBX + "thpp.ins")
    fo = thpp_merged(xa)
    for tag, model in (("iso", xs), ("aniso", xa)):
        name = "thpp_" + tag
        write_int(os.path.join(work, name + ".int"), fo)
        write(name + ".pcr", pcr_text(model, "thpp " + tag, 3, [(0, 0, 0, 0)] * model.scatterers().size(), scale=1.0,
                                      scale_code=1))
        if run(name).returncode != 0:
            return
        rows = reflection_list(name)
        ref.check(len(rows) == fo.size(), f"{tag}: {len(rows)} rows listed, {fo.size()} read")
        fpp = fp_fpp_of(name)
        idx = list(rows.keys())
        ours = np.array([rows[h][3] for h in idx])
        theirs = cctbx_f2(model, miller.flex.miller_index(idx), fpp)
        strong = theirs > 1e-3 * theirs.max()
        rel = np.abs(ours[strong] - theirs[strong]) / theirs[strong]
        ref.check(np.max(rel) < 2e-3, f"{tag}: F^2 against cctbx: largest relative difference {np.max(rel):.2e}"
                                      f" at {np.array(idx)[strong][np.argmax(rel)]}")
        t = listing(name)
        ref.check(" -> Lines read: " in t and f"{fo.size():8d}" in t, f"{tag}: the listing counts the lines read")


def published(name, xs, idx, fc2, fo2, sig):
    """zdvk's F^2 at a published model against cctbx and the published Fc^2; the listing's factors from its list."""
    fo = miller.array(miller.set(xs.crystal_symmetry(), miller.flex.miller_index(idx), anomalous_flag=True),
                      data=miller.flex.double(fo2), sigmas=miller.flex.double(sig))
    write_int(os.path.join(work, name + ".int"), fo)
    text = pcr_text(xs, name, 3, [(0, 0, 0, 0)] * xs.scatterers().size(), scale=1.0, scale_code=1)
    text = text.replace("   0   0   0   0   1   0   0   0   0   0   0   0   0   0   0   0   0",
                        "   0   0   0   0   1   0   0   0   0   1   0   0   0   0   0   0   0")  # Prf 1
    write(name + ".pcr", text)
    if run(name).returncode != 0:
        return
    rows = reflection_list(name)
    ours = np.array([rows[h][3] for h in idx])
    theirs = cctbx_f2(xs, miller.flex.miller_index(idx), fp_fpp_of(name))
    pub = np.array(fc2)
    strong = theirs > 1e-3 * theirs.max()
    rel = np.abs(ours[strong] - theirs[strong]) / theirs[strong]
    ref.check(np.max(rel) < 2e-3, f"{name}: F^2 against cctbx: largest relative difference {np.max(rel):.2e}")
    # The published Fc^2 are on the scale of the data: their ratio to ours is one number.
    ratio = pub[strong] / ours[strong]
    spread = np.std(ratio) / np.mean(ratio)
    print(f"{name}: published Fc^2 / zdvk F^2 = {np.mean(ratio):.5f}, relative spread {spread:.4f}")
    ref.check(spread < 0.01, f"{name}: published Fc^2 against ours spread {spread:.4f}")
    # The listing's agreement factors recomputed from its reflection list.
    a = agreement(name)
    used = [v for v in rows.values() if v[6]]
    Fo = np.array([v[0] for v in used]); Ic = np.array([v[2] for v in used]); w = np.array([v[5] for v in used])
    wr2 = 100 * np.sqrt(np.sum(w * (Fo - Ic) ** 2) / np.sum(w * Fo ** 2))
    rf2 = 100 * np.sum(np.abs(Fo - Ic)) / np.sum(np.abs(Fo))
    ref.check(abs(wr2 - a["wR2"]) < 0.01 * a["wR2"] + 0.002, f"{name}: wR2 {a['wR2']} against {wr2:.3f} from the list")
    ref.check(abs(rf2 - a["RF2"]) < 0.01 * a["RF2"] + 0.002, f"{name}: R(F2) {a['RF2']} against {rf2:.3f} from the list")
    # The phase's .prf: the used observations by increasing sin(theta)/lambda.
    prf = [l.split() for l in work_text(name + ".prf").splitlines()[2:] if l.strip()]
    s = [float(p[0]) for p in prf]
    ref.check(len(prf) == a["N"] and s == sorted(s), f"{name}: {len(prf)} .prf lines for {a['N']} observations, sorted")


def case_cu3182():
    import iotbx.cif
    xs = list(iotbx.cif.reader(file_path=IOTBX + "cu3182sup1.cif").build_crystal_structures().values())[0]
    idx, fc2, fo2, sig = [], [], [], []
    with open(IOTBX + "cu3182Isup2.hkl") as f:
        for l in f:
            p = l.split()
            if len(p) >= 6 and all(re.fullmatch(r"-?\d+", v) for v in p[:3]):
                try:
                    vals = [float(v) for v in p[3:6]]
                except ValueError:
                    continue
                idx.append(tuple(int(v) for v in p[:3]))
                fc2.append(vals[0]), fo2.append(vals[1]), sig.append(vals[2])
    ref.check(len(idx) == 867, f"cu3182: {len(idx)} reflections in the published file")
    published("cu3182", xs, idx, fc2, fo2, sig)


def case_paracetamol():
    import iotbx.cif
    d = "/usr/lib/python3/dist-packages/pyobjcryst/tests/testdata/"
    xs = list(iotbx.cif.reader(file_path=d + "paracetamol_monomethanolate.cif").build_crystal_structures().values())[0]
    b = list(iotbx.cif.reader(file_path=d + "paracetamol_monomethanolate_data_single_crystal.cif").model().values())[0]
    col = lambda key, f: [f(v) for v in b[key]]  # noqa: E731
    idx = list(zip(col("_refln_index_h", int), col("_refln_index_k", int), col("_refln_index_l", int)))
    ref.check(len(idx) == 1650, f"paracetamol: {len(idx)} reflections in the published file")
    published("paracetamol", xs, idx, col("_refln_F_squared_calc", float), col("_refln_F_squared_meas", float),
              col("_refln_F_squared_sigma", float))


class Model:
    """F^2 of an isotropic structure as a function of the refined vector, by cctbx."""

    def __init__(self, xs, codes, fo, fpp):
        self.xs = xs.deep_copy_scatterers()
        self.xs.scattering_type_registry(table="it1992")
        for sc in self.xs.scatterers():
            if sc.scattering_type in fpp:
                sc.fp, sc.fdp = fpp[sc.scattering_type]
        self.codes = codes
        self.n = max(max(c) for c in codes)
        self.ms = miller.set(xs.crystal_symmetry(), fo.indices(), anomalous_flag=True)

    def start(self, scale):
        p = np.zeros(self.n)
        p[0] = scale
        for sc, c in zip(self.xs.scatterers(), self.codes):
            for j in range(3):
                p[c[j] - 1] = sc.site[j]
            p[c[3] - 1] = 8 * np.pi ** 2 * sc.u_iso
        return p

    def f2(self, p):
        xs = self.xs.deep_copy_scatterers()
        for sc, c in zip(xs.scatterers(), self.codes):
            sc.site = tuple(p[c[j] - 1] for j in range(3))
            sc.u_iso = p[c[3] - 1] / (8 * np.pi ** 2)
        return p[0] * np.array(self.ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().norm().data())


def case_refine():
    scipy_opt = ref.require("scipy.optimize")
    xs = thpp_structure()
    fo = thpp_merged(xs)
    Fo = np.array(fo.data()); S = np.array(fo.sigmas())
    # A start away from the published model: every x moved, every B raised.
    start = xs.deep_copy_scatterers()
    for i, sc in enumerate(start.scatterers()):
        x, y, z = sc.site
        sc.site = (x + 0.002 * (-1) ** i, y - 0.001, z + 0.0015)
        sc.u_iso *= 1.15
    codes = thpp_codes(xs)
    name = "thpp"
    write_int(os.path.join(work, name + ".int"), fo)
    write(name + ".pcr", pcr_text(start, "thpp isotropic", 15, codes, scale=0.3, scale_code=1))
    res = run(name)
    if res.returncode != 0:
        return
    got = final_parameters(name)
    a = agreement(name)
    # Every cycle's screen block; the last one's factors are the listing's.
    blocks = re.findall(r"=> Phase:\s+1\s*\n\s*=>\s+RF2 -factor :\s*(\S+)\s*\n\s*=>\s+RF2w-factor :\s*(\S+)\s*\n"
                        r"\s*=>\s+RF  -factor :\s*(\S+)\s*\n\s*=>\s+Chi2\(Intens\):\s*(\S+)", res.stdout)
    ref.check(len(blocks) >= 2, f"refine: {len(blocks)} per-cycle screen blocks")
    if blocks:
        last = [float(v) for v in blocks[-1]]
        ref.check(abs(last[0] - a["RF2"]) < 2e-3 and abs(last[1] - a["wR2"]) < 2e-3 and abs(last[2] - a["RF"]) < 2e-3,
                  f"refine: screen {last} against the listing {a}")
    model = Model(xs, codes, fo, fp_fpp_of(name))
    # The program drops the reflections absent in P 21/n and those below 0.
    absent = np.array(fo.sys_absent_flags().data())
    use = (Fo >= 0.0) & ~absent
    sw = 1.0 / S[use]
    res = scipy_opt.least_squares(lambda p: sw * (Fo[use] - model.f2(p)[use]), model.start(0.3), method="lm",
                                  x_scale="jac", xtol=1e-10, ftol=1e-12)
    p = res.x
    Ic = model.f2(p)
    r = Fo[use] - Ic[use]
    N, P = int(use.sum()), model.n
    gof = np.sqrt(np.sum((sw * r) ** 2) / (N - P))
    wr2 = 100 * np.sqrt(np.sum((sw * r) ** 2) / np.sum((sw * Fo[use]) ** 2))
    s2 = use & (Fo > 2 * S)
    fo_, fc_ = np.sqrt(np.maximum(Fo[s2], 0)), np.sqrt(np.maximum(Ic[s2], 0))
    r1 = 100 * np.sum(np.abs(fo_ - fc_)) / np.sum(fo_)
    print(f"thpp: scipy R1 {r1:.3f} % ({int(s2.sum())}), wR2 {wr2:.3f} %, GoF {gof:.4f}; "
          f"zdvk R1 {a['R1']} ({a['N2s']}), wR2 {a['wR2']}, GoF {a['GoF']}")
    ref.check(a["N"] == N, f"thpp: {a['N']} observations used, {N} allowed with F^2 >= 0")
    for key, val in (("R1", r1), ("wR2", wr2), ("GoF", gof)):
        ref.check(abs(a[key] - val) <= 0.01 * val, f"thpp: {key} {a[key]} against {val:.4f}")
    worst = 0.0
    for num, (nm, v, e) in got.items():
        if num <= P and e > 0:
            worst = max(worst, abs(v - p[num - 1]) / e)
            ref.check(abs(v - p[num - 1]) <= 0.1 * e, f"thpp: parameter {num} {nm} {v} against {p[num - 1]:.6f} (esd {e})")
    print(f"thpp: largest difference {worst:.3f} esd over {len(got)} parameters")
    # The bad-reflection file: the used reflections whose |Delta/sigma| passes 0.6 of the largest.
    rows = reflection_list(name)
    d = {h: v[0] - v[2] for h, v in rows.items() if v[6]}
    dmax = max(abs(d[h]) / rows[h][1] for h in d)
    want = {h for h in d if abs(d[h]) / rows[h][1] > 0.6 * dmax}
    bad = {tuple(int(x) for x in l.split()[:3]) for l in work_text(name + "_bad_refl.hkl").splitlines()[5:] if l.strip()}
    ref.check(bad == want, f"thpp: {len(bad)} bad reflections listed, {len(want)} pass 0.6 of the largest Delta/sigma")
    ref.check(len(got) == P, f"thpp: {len(got)} parameters listed, {P} refined")
    # The rewritten control file reads back and reruns to the same figures.
    with open(os.path.join(work, name + ".pcr")) as f:
        new = f.read()
    ref.check("Ext-Model" in new and "! x-Lambda/2" in new, "thpp: the rewritten file has the integrated-intensity lines")
    os.makedirs(os.path.join(work, "again"), exist_ok=True)
    shutil.copy(os.path.join(work, name + ".pcr"), os.path.join(work, "again", name + ".pcr"))
    shutil.copy(os.path.join(work, name + ".int"), os.path.join(work, "again", name + ".int"))
    res2 = subprocess.run([zdvk, name, name], cwd=os.path.join(work, "again"), capture_output=True, text=True, timeout=300)
    ref.check(res2.returncode == 0, f"thpp: the rewritten file ends with {res2.returncode}: {res2.stdout[-800:]}")
    global work_saved
    if res2.returncode == 0:
        saved = work
        try:
            globals()["work"] = os.path.join(saved, "again")
            b = agreement(name)
        finally:
            globals()["work"] = saved
        for key in ("R1", "wR2", "GoF"):
            ref.check(abs(b[key] - a[key]) <= 0.002 * max(a[key], 1e-3), f"thpp rerun: {key} {b[key]} against {a[key]}")


def case_extinction():
    xs = thpp_structure()
    fo = thpp_merged(xs)
    # Model 1 against cctbx's SHELX correction: Fc^2 (1 + 0.001 x Fc^2 lambda^3 / sin 2theta)^-1/2.
    name = "ext"
    write_int(os.path.join(work, name + ".int"), fo)
    eps = 0.02
    write(name + ".pcr", pcr_text(xs, "thpp extinction", 2, [(0, 0, 0, 0)] * xs.scatterers().size(), scale=0.12,
                                  scale_code=1, ext=eps, ext_code=0, ext_model=1))
    if run(name).returncode != 0:
        return
    rows = reflection_list(name)
    idx = list(rows.keys())
    F2 = np.array([rows[h][3] for h in idx]); corr = np.array([rows[h][4] for h in idx])
    ext = cctbx_xray.shelx_extinction_correction(xs.unit_cell(), LAMBDA, eps)
    y = np.array([ext.compute(h, float(f2), False)[0] for h, f2 in zip(idx, F2)])
    ref.check(np.max(np.abs(corr - y)) < 2e-4, f"extinction: CORR against cctbx: {np.max(np.abs(corr - y)):.2e}")
    ref.check(np.min(y) < 0.95, f"extinction: the test reaches strong extinction (smallest y {np.min(y):.3f})")
    # Data made with a known extinction and scale: both refined back.
    k_true, e_true = 0.12, 0.05
    ext = cctbx_xray.shelx_extinction_correction(xs.unit_cell(), LAMBDA, e_true)
    yt = np.array([ext.compute(h, float(f2), False)[0] for h, f2 in zip(idx, F2)])
    obs = k_true * F2 * yt
    sig = np.maximum(0.02 * obs, 0.05)
    ms = miller.set(xs.crystal_symmetry(), miller.flex.miller_index(idx), anomalous_flag=True)
    made = ms.array(data=miller.flex.double(obs), sigmas=miller.flex.double(sig))
    name = "ext_fit"
    write_int(os.path.join(work, name + ".int"), made)
    write(name + ".pcr", pcr_text(xs, "thpp extinction fit", 10, [(0, 0, 0, 0)] * xs.scatterers().size(), scale=0.1,
                                  scale_code=1, ext=0.01, ext_code=2, ext_model=1))
    if run(name).returncode != 0:
        return
    got = final_parameters(name)
    ref.check(abs(got[1][1] - k_true) < 1e-3 * k_true, f"extinction fit: scale {got[1][1]} against {k_true}")
    ref.check(abs(got[2][1] - e_true) < 2e-3 * e_true, f"extinction fit: Ext1 {got[2][1]} against {e_true}")


def case_negext():
    """Model 1 with a negative Ext1: the parameter itself becomes 1e-5, in
    the extinction factors and in the control file written back."""
    xs = thpp_structure()
    fo = thpp_merged(xs)
    name = "negext"
    write_int(os.path.join(work, name + ".int"), fo)
    write(name + ".pcr", pcr_text(xs, "thpp negative extinction", 1, [(0, 0, 0, 0)] * xs.scatterers().size(), scale=0.12,
                                  scale_code=1, ext=-0.02, ext_code=0, ext_model=1))
    if run(name).returncode != 0:
        return
    lines = work_text(name + ".pcr").splitlines()
    e = next(i for i, l in enumerate(lines) if l.startswith("! Ext1"))
    ref.check(abs(float(lines[e + 1].split()[0]) - 1e-5) < 1e-9, f"negext: Ext1 written {lines[e + 1]!r}, expected 1e-5")
    rows = reflection_list(name)
    corr = np.array([v[4] for v in rows.values()])
    ref.check(np.all(corr <= 1.0) and np.min(corr) < 1.0 and np.min(corr) > 0.99,
              f"negext: the factors of Ext1 = 1e-5 lie just below 1 ({np.min(corr)}..{np.max(corr)})")


def case_extwarn():
    """Reflections beyond sin(theta) = 1 at the file's wavelength: their
    extinction is fixed to 1.0 and the warning, once set, is shown by the
    set-up's scale estimate, after every later pass and once more at the end
    of the job, before the CPU time."""
    xs = thpp_structure()
    fo = thpp_merged(xs)
    name = "extwarn"
    write_int(os.path.join(work, name + ".int"), fo, lam=1.6)
    write(name + ".pcr", pcr_text(xs, "thpp extinction beyond sin(theta) = 1", 3, [(0, 0, 0, 0)] * xs.scatterers().size(),
                                  scale=0.12, scale_code=1, ext=0.02, ext_code=0, ext_model=1))
    res = run(name)
    if res.returncode != 0:
        return
    lines = res.stdout.splitlines()
    warn = [i for i, l in enumerate(lines) if "WARNING!: Extinction correction fixed to 1.0 for reflection:" in l]
    cycles = sum("Writing results for cycle" in l for l in lines)
    first_cycle = next((i for i, l in enumerate(lines) if "Writing results for cycle" in l), -1)
    ref.check(bool(warn) and 0 <= warn[0] < first_cycle,
              "extwarn: the set-up's scale estimate shows the warning before the first cycle")
    ref.check(cycles >= 1 and len(warn) == cycles + 2,
              f"extwarn: the warning at the set-up, after each of the {cycles} cycles and once at the end ({len(warn)} lines)")
    cpu = next((i for i, l in enumerate(lines) if "CPU Time:" in l), -1)
    ref.check(bool(warn) and warn[-1] == cpu - 3 and "final calculations" in lines[warn[-1] - 1],
              "extwarn: the job's last warning line follows the final calculations, right before the CPU time")
    ref.check(len({lines[i] for i in warn}) == 1, "extwarn: every pass shows the same, last, reflection")


def nacl_cry4(title, extra_job="", nvk=0, kvec=None, irf=4):
    """NaCl (Fm-3m, a 5.64) simulated as single-crystal intensities (Cry 4) to 2theta 120 at 1.5406."""
    lines = [
        f"COMM {title}",
        "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
        f"   0   0   1   0   0 {extra_job or '  0'}   0   0   0   0   0   0   0   0   4   0   0   0   0",
        "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
        "   0   0   0   0   1   0   0   0   0   0   0   0   0   0   0   0   0",
        "!NCY  Eps  R_at  R_an  R_pr  R_gl    Thmin    Step     Thmax    PSD    Sent0",
        "   1  0.01  1.00  1.00  1.00  1.00      2.0000   0.0200   120.0000   0.000   0.000",
    ]
    return lines


def nacl_phase(nvk=0, irf=4):
    return [
        "       0    !Number of refined parameters",
        "!-------------------------------------------------------------------------------",
        "NaCl",
        "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
        f"   2   0   0 0.0 0.0 1.0   0 {irf:3d}   0   0   0         0.000 {nvk:3d}   0   0",
        "F m -3 m                 <--Space group symbol",
        "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes",
        "Na     NA      0.000000  0.000000  0.000000   0.50000   0.02083   0   0   0    0",
        "                   0.00      0.00      0.00      0.00      0.00",
        "Cl     CL      0.500000  0.500000  0.500000   0.80000   0.02083   0   0   0    0",
        "                   0.00      0.00      0.00      0.00      0.00",
        "!-------> Profile Parameters for Pattern #  1",
        "!  Scale1     Scale2     Scale3     Scale4     Scale5     Scale6   N_Scale",
        "    1.000000     0.00000     0.00000     0.00000     0.00000     0.00000     1",
        "        0.00        0.00        0.00        0.00        0.00        0.00",
        "!   Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model",
        "   0.000000    0.0000    0.0000    0.0000    0.0000    0.0000    0.0000   0",
        "       0.00      0.00      0.00      0.00      0.00      0.00      0.00",
        "!     a          b         c        alpha      beta       gamma      #Cell Info",
        "   5.640000   5.640000   5.640000  90.000000  90.000000  90.000000",
        "       0.00       0.00       0.00       0.00       0.00       0.00",
        "!  x-Lamb1_2   Par36      Par37      Par38      Par39",
        "   0.00000     0.0000     0.0000     0.0000     0.0000",
        "      0.00       0.00       0.00       0.00       0.00",
    ]


def int_rows(name, kv=False):
    """(h, k, l[, nvk]) -> Gcalc of a written intensity file."""
    rows = {}
    with open(os.path.join(work, name + ".int")) as f:
        lines = f.read().splitlines()
    for l in lines[4:]:
        if l.startswith("!") or l.startswith("   0   0   0") and not kv:
            if l.startswith("   0   0   0"):
                break
            continue
        w = l.split()
        if len(w) < (5 if kv else 4):
            continue
        key = tuple(int(v) for v in w[:4 if kv else 3])
        if kv and key == (0, 0, 0, 0):
            break
        try:
            rows[key] = float(w[4 if kv else 3])
        except ValueError:
            continue
    return rows


def case_formtable():
    """User form-factor tables (Nsc -2) are looked up at 2000 sin(theta)/lambda: NaCl with
    f(Na) = 11 - 10 X/2000 and f(Cl) = 17 - 16 X/2000 (points at X = 0 and 2000) against
    numpy, and a table beyond its last point takes its last value."""
    lam = 1.5406
    head = nacl_cry4("NaCl with tabulated form factors", extra_job=" -2")
    tables = ["NA  0.0 0.0 0", "0.0 11.0", "2000.0 1.0", "-100 0", "CL  0.0 0.0 0", "0.0 17.0", "500.0 13.0", "-100 0"]
    block = "! Lambda   itypd    ipow    Polarp    Polarm  UB_mat\n  1.54060  0  0  0.0  0.0  0\n"
    write("ftab.pcr", "\n".join(head + tables + nacl_phase()) + "\n" + block)
    if run("ftab").returncode != 0:
        return
    rows = int_rows("ftab")
    a = 5.64
    worst = 0.0
    for (h, k, l), g in rows.items():
        s = np.sqrt(h * h + k * k + l * l) / (2 * a)
        X = 2000 * s
        fna = np.interp(X, [0, 2000], [11, 1])
        fcl = np.interp(X, [0, 500], [17, 13])  # 13 beyond X = 500
        tna, tcl = np.exp(-0.5 * s * s), np.exp(-0.8 * s * s)
        sign = 1 if (h + k + l) % 2 == 0 else -1
        F2 = (4 * (fna * tna + sign * fcl * tcl)) ** 2
        worst = max(worst, abs(g - F2) / F2)
    ref.check(len(rows) > 5 and worst < 2e-3, f"formtable: {len(rows)} rows, Gcalc against numpy within {worst:.2e}")
    ref.check((2, 0, 0) in rows, "formtable: the 200 reflection is listed")


def case_satellites():
    """Cry 4 with a propagation vector k = (0, 0, 1/2): the satellite of the origin and h + k of
    every generated record, none equivalent to one listed (NaCl, m-3m); in P -1 also -h + k, for
    the records with a zero index only.  The listing gives the d range and the Laue class used."""
    for name, group, laue in (("sat", "F m -3 m", "m-3m "), ("sat1", "P -1", "-1   ")):
        head = nacl_cry4("NaCl with a propagation vector")
        body = nacl_phase(nvk=1)
        body = [l.replace("F m -3 m ", group.ljust(9)) for l in body]
        at = next(i for i, l in enumerate(body) if l.startswith("!  x-Lamb1_2"))
        body = body[:at + 3] + ["! Propagation vectors:", "   0.0000000   0.0000000   0.5000000          Propagation Vector  1",
                                "    0.000000    0.000000    0.000000"]
        block = "! Lambda   itypd    ipow    Polarp    Polarm  UB_mat\n  1.54060  0  0  0.0  0.0  0\n"
        write(name + ".pcr", "\n".join(head + body) + "\n" + block)
        if run(name).returncode != 0:
            return
        out = listing(name)
        ref.check(" =>                                    dmax:" in out and " A   and      dmin:" in out,
                  f"{name}: the dmax/dmin line of the generation")
        ref.check(f" => Laue symmetry {laue} will be used to generate HKL for pattern#   1" in out,
                  f"{name}: the Laue line of the generation")
        keys = set(int_rows(name, kv=True))
        fund = {k[:3] for k in keys if k[3] == 0}
        sats = {k[:3] for k in keys if k[3] == 1}
        ref.check(len(fund) >= 5 and len(sats) >= 5, f"{name}: {len(fund)} fundamentals and {len(sats)} satellite rows")
        ref.check((0, 0, 0) in sats, f"{name}: the satellite of the origin is listed")
        if group == "F m -3 m":
            import itertools

            def orbit(v):
                return {tuple(round(a * b, 4) for a, b in zip(p, sgn))
                        for p in itertools.permutations(v) for sgn in itertools.product((1, -1), repeat=3)}
            vecs = [(float(h), float(k), l + 0.5) for h, k, l in sats]
            dup = sum(1 for i, v in enumerate(vecs) if any(tuple(round(x, 4) for x in v) in orbit(q) for q in vecs[:i]))
            ref.check(dup == 0, f"{name}: {dup} satellite rows equivalent to another one")
        else:
            # The rows of the second pass carry -h of a generated record h (the
            # records are one of each Friedel pair, as the fundamentals show).
            second = [h for h in sats if h != (0, 0, 0) and h not in fund and tuple(-x for x in h) in fund]
            ref.check(second and all(0 in h for h in second),
                      f"{name}: -h + k rows {second[:6]}: some, each of a record with a zero index")
            vecs = [(h, k, l + 0.5) for h, k, l in sats]
            dup = sum(1 for i, v in enumerate(vecs) if any(v == q or v == tuple(-x for x in q) for q in vecs[:i]))
            ref.check(dup == 0, f"{name}: {dup} satellite rows equivalent to another one")


def case_bad():
    """Broken intensity files: a message naming the file (and the line), exit 1, the control file untouched."""
    xs = thpp_structure()
    good = ["integrated intensities", "(3i4,2f12.3,i4)", f"{LAMBDA} 0 0 0.0 0.0 0 0 0",
            "   1   1   0     100.000       2.000   1", "   2   0   0      50.000       1.000   1"]
    cases = [
        ("nofile", None, "Error opening a (hkl)-file", None),
        ("noformat", good[:1] + ["no format here"], "Error reading the format item", None),
        ("badline", good + ["   1   x   1      10.000       1.000   1"], "Error reading a reflection", 6),
        ("badparam", good[:2] + ["0.71 zero 0"], "parameter line", 3),
        ("empty", good[:3] + ["   0   0   0"], "Zero reflections", None),
    ]
    for tag, lines, text, line in cases:
        name = "bad_" + tag
        pcr = pcr_text(xs, "bad " + tag, 3, [(0, 0, 0, 0)] * xs.scatterers().size(), scale=1.0, scale_code=1)
        write(name + ".pcr", pcr)
        if lines is not None:
            write(name + ".int", "\n".join(lines) + "\n")
        res = run(name, expect=1)
        out = res.stdout + res.stderr
        ref.check(text in out, f"{tag}: '{text}' not in the messages: {out[-600:]}")
        if tag == "empty":
            # The hints on the numbers a line must hold come before the stop.
            hints = [" The used format is: (3i4,2f12.3,i4,3f8.0)",
                     " Remember that, even if not given, the program expect to read four real numbers after  F^2  & Sigma(F^2)",
                     " In the case of flipping ratio data, the program expect to read five/six real numbers after  F^2  & Sigma(F^2)"]
            at = [out.find(h) for h in hints] + [out.find(text)]
            ref.check(min(at) >= 0 and at == sorted(at), f"empty: the format and its two hints before the stop: {out[-900:]}")
        if lines is not None:
            ref.check(f"file {name}.int" in out, f"{tag}: the message names the file: {out[-400:]}")
        if line is not None:
            ref.check(f"line {line})" in out, f"{tag}: the message names line {line}: {out[-400:]}")
        with open(os.path.join(work, name + ".pcr")) as f:
            ref.check(f.read() == pcr, f"{tag}: the control file was changed")
    # A phase with one propagation vector and a file that gives two.
    name = "bad_kvec"
    pcr = pcr_text(xs, "k vectors", 3, [(0, 0, 0, 0)] * xs.scatterers().size(), scale=1.0, scale_code=1)
    pcr = pcr.replace("0.000   0   0   0", "0.000   1   0   0", 1) + "   0.5 0.0 0.0\n   0.0 0.0 0.0\n"
    write(name + ".pcr", pcr)
    write(name + ".int", "\n".join(["k vectors", "(4i4,2f12.3,i4)", f"{LAMBDA} 0 0 0.0 0.0 0 0 0", "2",
                                    "1 0.5 0.0 0.0", "2 0.0 0.5 0.0", "   1   1   0   0     100.000       2.000   1"]) + "\n")
    res = run(name, expect=1)
    out = res.stdout + res.stderr
    ref.check("Wrong number of k-vectors!!" in out and f"file {name}.int, line 4)" in out,
              f"kvec: the message names the count and its line: {out[-500:]}")
    with open(os.path.join(work, name + ".pcr")) as f:
        ref.check(f.read() == pcr, "kvec: the control file was changed")
    # "0 0 0" ends the list; blank lines and comments are skipped, not an end.
    name = "blank"
    write(name + ".pcr", pcr_text(xs, "blank lines", 3, [(0, 0, 0, 0)] * xs.scatterers().size(), scale=1.0, scale_code=1))
    write(name + ".int", "\n".join(good[:4] + ["", "! a comment", good[4], "   0   0   0", "   3   0   1      10.000       1.000   1"]) + "\n")
    if run(name).returncode == 0:
        ref.check(len(reflection_list(name)) == 2, f"blank: {len(reflection_list(name))} rows, not 2")
    # F data: a negative F is excluded and counted.
    name = "fdata"
    write(name + ".pcr", pcr_text(xs, "F data", 3, [(0, 0, 0, 0)] * xs.scatterers().size(), scale=1.0, scale_code=1))
    write(name + ".int", "\n".join(["F data", "(3i4,2f12.3,i4)", f"{LAMBDA} 1 0 0.0 0.0 0 0 0",
                                    "   1   1   0      10.000       1.000   1", "   2   0   0      -5.000       1.000   1",
                                    "   0   1   1       4.000       0.500   1", "   0   0   0"]) + "\n")
    if run(name).returncode == 0:
        rows = reflection_list(name)
        ref.check(rows[(1, 1, 0)][0] == 100.0 and rows[(1, 1, 0)][1] == 20.0, f"fdata: F^2 and sigma(F^2) {rows[(1, 1, 0)][:2]}")
        ref.check(not rows[(2, 0, 0)][6], "fdata: the negative F is not used")
        ref.check("negative F      1" in listing(name), "fdata: the negative F is counted in the listing")


def case_merge():
    """The unmerged thpp data (14,205 lines) merged at the end of the run against cctbx merge_equivalents."""
    xa = cctbx_xray.structure.from_shelx(filename=SMTBX + "thpp.ins")
    xs = isotropic(xa)
    ma = reflection_file_reader.any_reflection_file(SMTBX + "thpp.hkl=hklf4").as_miller_arrays(crystal_symmetry=xs)[0]
    name = "merge"
    write_int(os.path.join(work, name + ".int"), ma)
    write(name + ".pcr", pcr_text(xs, "thpp merged", 2, [(0, 0, 0, 0)] * xs.scatterers().size(), scale=0.12,
                                  scale_code=1, fou=5))
    if run(name).returncode != 0:
        return
    # The program keeps the reflections allowed by the group.
    allowed = ma.select(~ma.sys_absent_flags().data())
    merged = allowed.merge_equivalents()
    ref_arr = merged.array()
    with open(os.path.join(work, name + ".mrg")) as f:
        mrg = f.read()
    part = mrg[mrg.find("FINAL LIST OF UNIQUE REFLECTIONS"):]
    # Compare through an index of each reflection's asymmetric-unit image.
    ours = {}
    for l in part.splitlines()[4:]:
        p = l.split()
        if len(p) != 8:
            break
        ours[tuple(map(int, p[:3]))] = (float(p[3]), float(p[4]))
    ref.check(len(ours) == ref_arr.size(), f"merge: {len(ours)} unique reflections, cctbx {ref_arr.size()}")
    ms = miller.set(xs.crystal_symmetry(), miller.flex.miller_index(list(ours.keys())), anomalous_flag=False).map_to_asu()
    asu = {h: v for h, v in zip(ms.indices(), ours.values())}
    worst_i = worst_s = 0.0
    missing = 0
    for h, i, s in zip(ref_arr.indices(), ref_arr.data(), ref_arr.sigmas()):
        if h not in asu:
            missing += 1
            continue
        mi, msg = asu[h]
        worst_i = max(worst_i, abs(mi - i) / max(1.0, abs(i)) if abs(i) > 1 else abs(mi - i))
        worst_s = max(worst_s, abs(s - msg) / max(s, 1e-3))
    ref.check(missing == 0, f"merge: {missing} cctbx reflections not in the merged list")
    ref.check(worst_i < 2e-3, f"merge: means differ from cctbx by up to {worst_i:.2e}")
    ref.check(worst_s < 2e-3, f"merge: sigmas differ from cctbx's by up to {worst_s:.2e}")
    m = re.search(r"R-internal for equivalent reflections \(%\):\s*(\S+)", mrg)
    # R_int over the groups of two or more, from the cctbx means.
    num = den = 0.0
    groups = {}
    ms_all = allowed.map_to_asu()
    mean = {h: i for h, i in zip(ref_arr.indices(), ref_arr.data())}
    for h, i in zip(ms_all.indices(), ms_all.data()):
        groups.setdefault(h, []).append(i)
    for h, v in groups.items():
        if len(v) >= 2:
            num += sum(abs(mean[h] - x) for x in v)
            den += sum(v)
    rint = 100 * num / den
    print(f"merge: R-internal {m.group(1)} %, from cctbx's means {rint:.2f} % (cctbx r_int {100 * merged.r_int():.2f} %)")
    ref.check(abs(float(m.group(1)) - rint) < 0.011, f"merge: R-internal {m.group(1)} against {rint:.3f}")
    ref.check(os.path.exists(os.path.join(work, name + ".fou")), "merge: the merged .fou is written")


def case_repairs():
    xs = thpp_structure()
    fo = thpp_merged(xs)
    fo = fo.select(~fo.sys_absent_flags().data())
    write_int(os.path.join(work, "rep.int"), fo)
    write("rep.pcr", pcr_text(xs, "repairs", 1, [(0, 0, 0, 0)] * xs.scatterers().size(), scale=-0.05, ext=1.7, ext_model=1))
    res = run("rep")
    if res.returncode != 0:
        return
    ref.check(" WARNING, Negative Scale factor number:       1" in res.stdout and
              " Program is fixing SCALE to 1.E-10 and dividing by 2 the multiplier of shifts" in res.stdout,
              f"repairs: the screen on the negative scale: {res.stdout[-1500:]}")
    out = listing("rep")
    ref.check(" WARNING, Scale factor <0, fixed to 1.E-10: Multiplier divided by 2" in out, "repairs: the listing line")
    ref.check("Pref. Or." not in out, "repairs: an orientation repair on an integrated phase")
    lines = work_text("rep.pcr").splitlines()
    k = next(i for i, l in enumerate(lines) if l.startswith("!   Sc1"))
    e = next(i for i, l in enumerate(lines) if l.startswith("! Ext1"))
    ref.check(abs(float(lines[k + 1].split()[0]) - 1e-10) < 1e-14, f"repairs: the scale written {lines[k + 1]!r}")
    ref.check(abs(float(lines[e + 1].split()[0]) - 1.7) < 1e-6, f"repairs: Ext1 written {lines[e + 1]!r}")


def case_simulate():
    """Cry 4: F^2 of the reflections up to 2theta 40 degrees against cctbx, the intensity file written and read back."""
    xa = cctbx_xray.structure.from_shelx(filename=SMTBX + "thpp.ins")
    name = "sim"
    text = pcr_text(xa, "thpp simulated", 1, [(0, 0, 0, 0)] * xa.scatterers().size(), scale=1.0)
    text = text.replace("   0   0   1   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0   0",
                        "   0   0   1   0   0   0   0   0   0   0   0   0   0   0   4   0   0   0   0")
    text = text.replace("1.00  1.00  1.00  1.00\n", "1.00  1.00  1.00  1.00      2.0000   0.0200    40.0000   0.000   0.000\n", 1)
    text += "! Lambda   itypd    ipow    Polarp    Polarm  UB_mat\n  0.71073  0  0  0.0  0.0  0\n"
    write(name + ".pcr", text)
    res = run(name)
    if res.returncode != 0:
        return
    cycles = res.stdout.split("===================>>> CYCLE:")[1:]
    ref.check(cycles and all(" Simulation of single crystal intensities" in c for c in cycles),
              "simulate: a cycle's screen does not say it simulates single-crystal intensities")
    path = os.path.join(work, name + ".int")
    ref.check(os.path.exists(path), "simulate: the intensity file is written")
    if not os.path.exists(path):
        return
    rows = {}
    with open(path) as f:
        lines = f.read().splitlines()
    fmt = lines[1]
    ref.check(fmt == "(3i4,2f13.4,i3,4f8.4)", f"simulate: declared format {fmt}")
    for l in lines[4:]:
        if l.startswith("!"):
            continue
        if l.startswith("   0   0   0"):
            break
        rows[(int(l[0:4]), int(l[4:8]), int(l[8:12]))] = float(l[12:25])
        ref.check(len(l) == 57, f"simulate: a row holds more than y and q: {l!r}")
    # The rows run from the last reflection of the list back to the first:
    # the shortest d-spacing first.
    uc = xa.unit_cell()
    d = [uc.d(h) for h in rows]
    ref.check(all(d[i] <= d[i + 1] + 1e-4 for i in range(len(d) - 1)) and d[0] < d[-1],
              f"simulate: rows not in decreasing order of 1/d: {d[:3]} ... {d[-3:]}")
    ms = miller.build_set(xa.crystal_symmetry(), anomalous_flag=False, d_min=LAMBDA / (2 * np.sin(np.radians(20.0))))
    ms = ms.select(~ms.sys_absent_flags().data())
    ref.check(len(rows) >= ms.size(), f"simulate: {len(rows)} reflections written, cctbx {ms.size()} unique")
    idx = list(rows.keys())
    theirs = cctbx_f2(xa, miller.flex.miller_index(idx), fp_fpp_of(name))
    ours = np.array([rows[h] for h in idx])
    strong = theirs > 1e-3 * theirs.max()
    rel = np.abs(ours[strong] - theirs[strong]) / theirs[strong]
    ref.check(np.max(rel) < 2e-3, f"simulate: Gcalc against cctbx: {np.max(rel):.2e}")
    # The written file read back by a refinement of the scale: the same rows and values.
    back = "back"
    shutil.copy(path, os.path.join(work, back + ".int"))
    write(back + ".pcr", pcr_text(xa, "read back", 3, [(0, 0, 0, 0)] * xa.scatterers().size(), scale=0.5, scale_code=1))
    res = run(back)
    if res.returncode != 0:
        return
    # A control file without an NPATT line: the integrated pass says so in every cycle.
    cycles = res.stdout.split("===================>>> CYCLE:")[1:]
    ref.check(cycles and all(" Calculation of Integrated intensities/Flipping ratios + Normal Matrix & vector..."
                                       in c and "Simulation" not in c for c in cycles),
              f"simulate: the read-back run's cycles: {res.stdout[-800:]}")
    got = reflection_list(back)
    ref.check(set(got.keys()) == set(rows.keys()), f"simulate: {len(got)} rows read back, {len(rows)} written")
    worst = max(abs(got[h][0] - rows[h]) for h in rows)
    ref.check(worst < 1e-3, f"simulate: read-back observations differ by {worst}")
    ref.check(abs(final_parameters(back)[1][1] - 1.0) < 1e-4, f"simulate: the scale refines to {final_parameters(back)[1][1]}")
    with open(os.path.join(work, name + ".pcr")) as f:
        new = f.read()
    block = "! Parameters for Single X-tal calculations\n! Lambda   itypd    ipow    Polarp    Polarm  UB_mat\n"
    ref.check(block + " 0.71073       0       0   0.00000   0.00000    0\n" in new,
              "simulate: the rewritten file keeps the Cry 4 block, its heading and Lambda in an 8-wide field")
    simulate_store_limit(text, len(rows) * xa.scatterers().size())


def simulate_store_limit(text, pairs):
    """The form factors of every (reflection, atom) pair are kept in the point
    arrays: MaxPOINT one below their count stops the simulation with the
    warning and the remedy, and writes no intensity file; exactly the count
    runs."""
    for maxpoint, status in ((pairs - 1, 1), (pairs, 0)):
        sub = os.path.join(work, f"limit{maxpoint}")
        os.makedirs(sub)
        with open(os.path.join(sub, "sim.pcr"), "w") as f:
            f.write(text)
        with open(os.path.join(sub, "zandrovi.dim"), "w") as f:
            f.write(f"MaxPOINT  = {maxpoint} !\nMaxREFLX  = 20000 !\nMaxPARAM  =   500 !\nMaxOVERL  =  2024 !\n")
        res = subprocess.run([zdvk, "sim", "sim"], cwd=sub, capture_output=True, text=True, timeout=300)
        said = "W A R N I N G: Number of atoms x Reflections too big!: NATM x NREF =" in res.stdout
        ref.check(res.returncode == status and said == (status == 1) and
                  (" To overcome this problem increase MaxPOINT above NATM x NREF in zandrovi.dim" in res.stdout) == (status == 1)
                  and os.path.exists(os.path.join(sub, "sim.int")) == (status == 0),
                  f"simulate: MaxPOINT {maxpoint} for {pairs} pairs: status {res.returncode}: {res.stdout[-1200:]}")
        if status == 1:
            ref.check(re.search(r"NATM x NREF =\s*" + str(pairs) + r"\b", res.stdout), f"simulate: the count {pairs} on the screen")


def case_uni10():
    """The thpp data as a monochromatic intensity set (Uni 10): the same refinement as through the
    intensity file of the phase, and the rewritten control file reruns to the same figures."""
    xs = thpp_structure()
    fo = thpp_merged(xs)
    # A negative intensity of a set joins the next line's spot: both files carry 0 for it.
    fo = fo.customized_copy(data=miller.flex.double([max(0.0, v) for v in fo.data()]))
    start = xs.deep_copy_scatterers()
    for i, sc in enumerate(start.scatterers()):
        x, y, z = sc.site
        sc.site = (x + 0.001 * (-1) ** i, y, z)
    codes = thpp_codes(xs)
    uc = xs.unit_cell()
    with open(os.path.join(work, "thpp_set.dat"), "w") as f:
        f.write("thpp merged, one monochromatic set\n")
        for (h, k, l), i, s in zip(fo.indices(), fo.data(), fo.sigmas()):
            d = uc.d((h, k, l))
            f.write(f"{h:4d}{k:4d}{l:4d} {i:12.3f} {s:10.3f}  0.0 {d:9.5f}  0.0  0.0 {LAMBDA:8.5f}  0.0  0.0\n")
    write_int(os.path.join(work, "ref.int"), fo)
    write("ref.pcr", pcr_text(start, "thpp through the phase file", 8, codes, scale=0.12, scale_code=1))
    text = pcr_text(start, "thpp monochromatic set", 8, codes, scale=0.12, scale_code=1)
    text = text.replace("   0   0   1   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0   0",
                        "   0   0   1   0   0   0   0   0   0   0   0   0   0   0   0  10   0   0   0")
    block = ("!   Information about Monochromatic multiphasic single crystals\n"
             "! SXtal_Sets  Inc_Spect. Abs_Model  Det_Eff  SinTheta/L(min)   SinTheta/L(max)    Delta(SinT/Lamb)\n"
             "         1         0         0         0          0.00000          1.00000          0.01000\n"
             "!   List of Intensity files:\n     thpp_set.dat\n")
    at = text.index("!NCY")
    text = text[:at] + block + text[at:]
    write("set.pcr", text)
    if run("ref").returncode != 0 or run("set").returncode != 0:
        return
    a, b = agreement("ref"), agreement("set")
    for key in ("R1", "wR2", "GoF", "N"):
        ref.check(abs(a[key] - b[key]) <= 1e-3 * max(abs(a[key]), 1e-3), f"uni10: {key} {b[key]} against {a[key]}")
    pa, pb = final_parameters("ref"), final_parameters("set")
    worst = max(abs(pa[n][1] - pb[n][1]) / pa[n][2] for n in pa if pa[n][2] > 0)
    ref.check(worst < 0.01, f"uni10: parameters differ by up to {worst:.3f} esd")
    new = work_text("set.pcr")
    ref.check("Information about Monochromatic multiphasic single crystals" in new and "thpp_set.dat" in new,
              "uni10: the rewritten file keeps the set block")
    if run("set").returncode == 0:
        c = agreement("set")
        for key in ("R1", "wR2", "GoF"):
            ref.check(abs(c[key] - b[key]) <= 2e-3 * max(b[key], 1e-3), f"uni10 rerun: {key} {c[key]} against {b[key]}")
    # A missing set file is named with its pattern.
    write("noset.pcr", text.replace("thpp_set.dat", "missing_set.dat"))
    res = run("noset", expect=1)
    ref.check("The LAUE reflection file: missing_set.dat does not exist! -> Pattern#  1" in res.stdout,
              f"uni10: a missing set file: {res.stdout[-400:]}")
    # A broken set line names the file and the line.
    with open(os.path.join(work, "thpp_set.dat"), "a") as f:
        f.write("   1   2   3   oops\n")
    res = run("set", expect=1)
    ref.check("file thpp_set.dat, line" in res.stdout, f"uni10: a broken set line: {res.stdout[-400:]}")


def case_sets():
    """Lines of a monochromatic set (Uni 10): a negative intensity joins the next line's spot, a sigma
    of 0 is taken as 2, the listing gives the threshold, sums and weights, and a set without lines stops."""
    xs = thpp_structure()
    fo = thpp_merged(xs)
    fo = fo.customized_copy(data=miller.flex.double([max(0.0, v) for v in fo.data()]))
    codes = thpp_codes(xs, refine=False)
    uc = xs.unit_cell()

    def set_file(name, members=False, zero_sigma=False, lines=True):
        with open(os.path.join(work, name), "w") as f:
            f.write("thpp merged, one monochromatic set\n")
            for n, ((h, k, l), i, sg) in enumerate(zip(fo.indices(), fo.data(), fo.sigmas())) if lines else []:
                d = uc.d((h, k, l))
                row = f"{h:4d}{k:4d}{l:4d} {{:12.3f}} {{:10.3f}}  0.0 {d:9.5f}  0.0  0.0 {LAMBDA:8.5f}  0.0  0.0\n"
                if members:
                    f.write(row.format(-1.0, 1.0))  # the same reflection measured once more in the spot
                f.write(row.format(i, 0.0 if zero_sigma and n == 0 else sg))
            f.write("   0   0   0\n")

    def control(name, setname, phases=1):
        text = pcr_text(xs, "thpp set lines", 4, codes, scale=0.12, scale_code=1)
        if phases == 2:  # the same phase again, nothing refined in it
            at = text.index("!-------------------------------------------------------------------------------\n")
            text += text[at:].replace("      11.00", "       0.00")
        text = text.replace("   0   0   1   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0   0",
                            f"   0   0{phases:4d}   0   0   0   0   0   0   0   0   0   0   0   0  10   0   0   0")
        block = ("!   Information about Monochromatic multiphasic single crystals\n"
                 "! SXtal_Sets  Inc_Spect. Abs_Model  Det_Eff  SinTheta/L(min)   SinTheta/L(max)    Delta(SinT/Lamb)\n"
                 "         1         0         0         0          0.00000          1.00000          0.01000\n"
                 f"!   List of Intensity files:\n     {setname}\n")
        at = text.index("!NCY")
        write(name + ".pcr", text[:at] + block + text[at:])

    set_file("plain.dat")
    set_file("spots.dat", members=True)
    control("plain", "plain.dat")
    control("spots", "spots.dat")
    if run("plain").returncode != 0 or run("spots").returncode != 0:
        return
    a, b = agreement("plain"), agreement("spots")
    pa, pb = final_parameters("plain"), final_parameters("spots")
    # Each spot sums two equal calculated intensities: half the scale, the same fit.
    ref.check(abs(pb[1][1] - 0.5 * pa[1][1]) <= 1e-4 * pa[1][1], f"sets: scale {pb[1][1]} with the spots, {pa[1][1]} without")
    for key in ("wR2", "N"):
        ref.check(abs(a[key] - b[key]) <= 1e-3 * max(abs(a[key]), 1e-3), f"sets: {key} {b[key]} with the spots, {a[key]} without")
    out = listing("plain")
    for line in (" -> Reflections included only when F2>", " -> SumF:", " => Weighting Scheme:",
                 " => Conventional weight: w(H)=1.0/Variance(GobsH)"):
        ref.check(line in out, f"sets: the listing line {line!r}")
    # A sigma of 0 is a sigma of 2, and the run goes on.
    set_file("zero.dat", zero_sigma=True)
    control("zero", "zero.dat")
    res = run("zero")
    ref.check(res.returncode == 0 and "Sigma of 0" not in res.stdout, f"sets: a sigma of 0: {res.stdout[-300:]}")
    # Two phases of one set (no "multiphase"): the first reads the file, the second holds no observation.
    control("two", "plain.dat", phases=2)
    if run("two").returncode == 0:
        totals = re.findall(r" -> Total Number of reflections:\s+(\d+)", listing("two"))
        ref.check(len(totals) == 2 and int(totals[0]) == fo.size() and int(totals[1]) == 0,
                  f"sets: two phases of one set read {totals} reflections, {fo.size()} in the file")
    # A set without lines: the format hint on the screen, then the stop.
    set_file("empty.dat", lines=False)
    control("empty", "empty.dat")
    res = run("empty", expect=1)
    ref.check(" No reflection read: Probably the format given in the INT file is wrong" in res.stdout and
              "Zero reflections!!" in res.stdout, f"sets: an empty set: {res.stdout[-300:]}")


def case_fourier():
    """The Fourier file of a single crystal (thpp): F_Obs = F_Calc sqrt(Iobs/U) with its sigma in layout 1,
    the phase header of layouts 1 and 2, and the line layouts of Fou 2, 3, 4 and 6."""
    xs = thpp_structure()
    fo = thpp_merged(xs)
    codes = thpp_codes(xs, refine=False)
    write_int(os.path.join(work, "fou.int"), fo)
    widths = {1: 55, 2: 28, 3: 50, 4: 57, 6: 63}
    for fou, width in widths.items():
        write("fou.pcr", pcr_text(xs, "thpp fourier", 1, codes, scale=0.12, scale_code=1, fou=fou))
        if run("fou").returncode != 0:
            return
        lines = work_text("fou.fou").splitlines()
        head = fou in (1, 2)
        ref.check(not head or lines[0] == " Phase no.:   1 thpp fourier" + " " * 18,
                  f"Fou {fou}: the phase header {lines[0]!r}")
        body = lines[1:] if head else lines
        # Layouts 3 and above: the map-engine template names this Fourier file and its columns.
        if fou >= 3:
            inp = work_text("fou.inp").splitlines() if os.path.exists(os.path.join(work, "fou.inp")) else []
            form = {3: ["Form    h k l   A  B  fo "], 4: ["Form    h k l fo fc phase"]}.get(fou, [])
            ref.check("File  fou fou.fou" in inp and [l for l in inp if l.startswith("Form")] == form,
                      f"Fou {fou}: the template fou.inp {inp[:30]}")
        allowed = fo.select(~fo.sys_absent_flags().data()).size()
        ref.check(len(body) == allowed and all(len(l) == width for l in body),
                  f"Fou {fou}: {len(body)} lines for {allowed} allowed reflections, widths {sorted({len(l) for l in body})[:4]}")
        if fou != 1:
            continue
        rows = reflection_list("fou")
        scale = final_parameters("fou")[1][1]
        worst, bad = 0.0, None
        for l in body:
            h = tuple(int(l[5 * i:5 * i + 5]) for i in range(3))
            fcalc, _, fobs, sig = (float(l[15 + 10 * i:25 + 10 * i]) for i in range(4))
            o2, so2, ic, f2, corr = rows[h][:5]
            if ic < 50.0 or o2 < 50.0:  # the listing's three decimals do not give U and Iobs closely enough
                continue
            a = np.sqrt(max(o2, 0.0) / ic) if ic > 0 else 1.0
            want = (np.sqrt(f2), np.sqrt(f2) * a)
            if o2 > 0:
                want += (max(0.001 * want[1], so2 / (2 * o2) * a / (scale * corr)),)
                if abs(sig - want[2]) - 6e-5 - 2e-4 * want[2] > worst:
                    worst, bad = abs(sig - want[2]) - 6e-5 - 2e-4 * want[2], (l, rows[h][:5], want)
            off = max(abs(fcalc - want[0]) - 6e-5 - 2e-4 * want[0], abs(fobs - want[1]) - 6e-5 - 2e-4 * want[1])
            if off > worst:
                worst, bad = off, (l, rows[h][:5], want)
        ref.check(worst <= 0, f"Fou 1: F_Calc, F_Obs and their sigma off the listing's values by {worst:.5f}: {bad}")


def case_half():
    """lambda/2 companions: data made as k (F^2(h) + x F^2(2h)) with cctbx, k and x refined back."""
    xs = thpp_structure()
    fo = thpp_merged(xs)
    # The program's f' and f'' first, so that both sides use the same.
    write_int(os.path.join(work, "probe.int"), fo)
    write("probe.pcr", pcr_text(xs, "probe", 1, [(0, 0, 0, 0)] * xs.scatterers().size(), scale=0.1, scale_code=1))
    if run("probe").returncode != 0:
        return
    fpp = fp_fpp_of("probe")
    idx = list(fo.indices())
    f1 = cctbx_f2(xs, miller.flex.miller_index(idx), fpp)
    f2 = cctbx_f2(xs, miller.flex.miller_index([(2 * h, 2 * k, 2 * l) for h, k, l in idx]), fpp)
    k_true, x_true = 0.12, 0.05
    obs = k_true * (f1 + x_true * f2)
    sig = 0.02 * obs + 0.05
    ms = miller.set(xs.crystal_symmetry(), fo.indices(), anomalous_flag=True)
    made = ms.array(data=miller.flex.double(obs), sigmas=miller.flex.double(sig))
    name = "half"
    write_int(os.path.join(work, name + ".int"), made)
    write(name + ".pcr", pcr_text(xs, "lambda/2", 10, [(0, 0, 0, 0)] * xs.scatterers().size(), scale=0.1, scale_code=1,
                                  half=0.01, half_code=2))
    if run(name).returncode != 0:
        return
    got = final_parameters(name)
    (_, k, sk), (_, x, sx) = got[1], got[2]
    print(f"half: scale {k} ({sk}), x {x} ({sx})")
    ref.check(abs(k - k_true) < max(2 * sk, 1e-4 * k_true), f"half: scale {k} against {k_true}")
    ref.check(abs(x - x_true) < max(2 * sx, 1e-3 * x_true), f"half: x {x} against {x_true}")
    # The companions are rows of their own: the main rows keep their own F^2.
    rows = reflection_list(name)
    worst = max(abs(rows[tuple(h)][3] - a) / max(a, 1.0) for h, a in zip(idx, f1) if a > 1.0)
    ref.check(worst < 2e-3, f"half: the main rows' F^2 differ from cctbx by {worst:.2e}")
    # The set-up's scale estimate compares the observations with the main
    # rows only: a large starting fraction leaves it unchanged.
    write_int(os.path.join(work, "half0.int"), made)
    write("half0.pcr", pcr_text(xs, "lambda/2 start", 1, [(0, 0, 0, 0)] * xs.scatterers().size(), scale=0.05,
                                scale_code=1, half=1.0, half_code=2))
    if run("half0").returncode != 0:
        return
    r = re.search(r"=> Scale factors of phase  1 multiplied by the ratio of observed to calculated intensities: *(\S+)",
                  listing("half0"))
    want = float(np.sum(obs)) / (0.05 * float(np.sum(f1)))
    ref.check(r is not None and abs(float(r.group(1)) - want) < 2e-3 * want,
              f"half: the scale estimate {r.group(1) if r else None} against {want:.5f} (main rows only)")


def case_wzdvk():
    """wzdvk offscreen with Ls2 4: the live plot shows Iobs (red) and Icalc (black) of every observation used."""
    Image = ref.require("PIL.Image")
    wz = os.path.join(os.path.dirname(os.path.dirname(zdvk)), "wzdvk", "wzdvk")
    if not os.path.exists(wz):
        print("SKIP: no wzdvk")
        sys.exit(ref.SKIP)
    xs = thpp_structure()
    fo = thpp_merged(xs)
    write_int(os.path.join(work, "plot.int"), fo)
    text = pcr_text(xs, "thpp plot", 2, [(0, 0, 0, 0)] * xs.scatterers().size(), scale=0.12, scale_code=1)
    text = text.replace("   0   0   0   0   1   0   0   0   0   0   0   0   0   0   0   0   0",
                        "   0   0   0   0   1   0   4   0   0   0   0   0   0   0   0   0   0")
    write("plot.pcr", text)
    write("steps.txt", f"snapshot plot {work}/plot.png\nmenu 40004\n")
    env = dict(os.environ, HOME=work, QT_QPA_PLATFORM="offscreen", WZDVK_SCRIPT=os.path.join(work, "steps.txt"))
    r = subprocess.run([wz, "plot", "plot"], cwd=work, env=env, capture_output=True, text=True, timeout=200)
    ref.check(r.returncode == 0, f"wzdvk ended with {r.returncode}: {r.stdout[-800:]}")
    if r.returncode != 0:
        return
    img = Image.open(os.path.join(work, "plot.png")).convert("RGB")
    px = list(img.getdata())
    red = sum(1 for p in px if p[0] > 200 and p[1] < 80 and p[2] < 80)
    blue = sum(1 for p in px if p[2] > 200 and p[0] < 80 and p[1] < 80)
    ref.check(red > 500 and blue > 500, f"wzdvk: the plot holds {red} red and {blue} blue pixels")
    ref.check(" => N-observations used:" in listing("plot"), "wzdvk: the listing has the agreement factors")


def laue_block(files, cheb, eff, lmin=0.5, lmax=1.8, lnorm=1.0):
    g = list(cheb) + [0.0] * (60 - len(cheb))
    e = list(eff) + [0.0] * (12 - len(eff))
    t = ("!   Information about Laue patterns\n"
         "! Laue_Sets   Inc_Spect. Abs_Model  Det_Eff  SinTheta/L(min)   SinTheta/L(max)    Delta(SinT/Lamb)\n"
         f"{len(files):10d}         1         0         1          0.00000          1.00000          0.01000\n"
         "!   List of Intensity files:\n" + "".join(f"     {f}\n" for f in files) +
         f"{lmin:15.5f}{lmax:15.5f}{lnorm:15.5f}\n")
    for i in range(10):
        t += "".join(f"{v:12.5f}" for v in g[6 * i:6 * i + 6]) + "\n"
    t += "".join(f"{v:12.5f}" for v in e[:6]) + "\n" + "".join(f"{v:12.5f}" for v in e[6:]) + "\n"
    return t


def laue_factor_np(lam, beti, d, cheb, eff, lmin=0.5, lmax=1.8, lnorm=1.0):
    mid, rng = 0.5 * (lmin + lmax), lmax - lmin
    th, tn = np.arccos(np.clip(2 * (lam - mid) / rng, -1, 1)), np.arccos(2 * (lnorm - mid) / rng)
    T = lambda k: np.cos(k * th) - np.cos(k * tn)  # noqa: E731
    phi = np.exp(-sum(c * T(k + 1) for k, c in enumerate(cheb)))
    cb = np.cos(np.radians(beti))
    ef = 1 + sum(c * T(k + 1) for k, c in enumerate(eff)) / cb
    return 4 * (d / lam) ** 2 * phi * ef


def case_laue():
    """Synthetic Laue data (numpy: spectrum, efficiency, several wavelengths per reflection) refined back."""
    rng = np.random.default_rng(7)
    xs = thpp_structure()
    fo = thpp_merged(xs)
    fo = fo.select(~fo.sys_absent_flags().data())
    uc = xs.unit_cell()
    cheb, eff = [0.3, -0.1, 0.05], [0.05, 0.02]
    rows = []
    for h in fo.indices():
        d = uc.d(h)
        s = 0.5 / d
        for _ in range(int(rng.integers(1, 4))):
            lam = float(rng.uniform(0.55, 1.75))
            if lam * s < 0.9:
                rows.append((h, d, lam, float(rng.uniform(0.0, 40.0))))
    def write_set(values):
        with open(os.path.join(work, "laue_set.dat"), "w") as f:
            f.write("synthetic Laue set\n")
            for (h, d, lam, beti), (i, sg) in zip(rows, values):
                f.write(f"{h[0]:4d}{h[1]:4d}{h[2]:4d} {i:14.4f} {sg:12.4f}  0.0 {d:9.6f}  0.0 {beti:8.3f} {lam:9.6f}  0.0  0.0\n")
    start = xs.deep_copy_scatterers()
    for i, sc in enumerate(start.scatterers()):
        x, y, z = sc.site
        sc.site = (x + 0.002 * (-1) ** i, y - 0.001, z)
        sc.u_iso *= 1.1
    codes = thpp_codes(xs)
    def pcr(ncy):
        t = pcr_text(start, "thpp Laue", ncy, codes, scale=0.1, scale_code=1)
        t = t.replace("   0   0   1   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0   0",
                      "   0   0   1   0   0   0   0   0   0   0   0   0   0   0   0  10   0   0   0")
        at = t.index("!NCY")
        return t[:at] + laue_block(["laue_set.dat"], cheb, eff) + t[at:]
    write_set([(1.0, 1.0)] * len(rows))
    write("laue.pcr", pcr(1))
    if run("laue").returncode != 0:
        return
    fpp = fp_fpp_of("laue")
    f2 = cctbx_f2(xs, miller.flex.miller_index([r[0] for r in rows]), fpp)
    k_true = 0.12
    corr = np.array([laue_factor_np(lam, beti, d, cheb, eff) for _, d, lam, beti in rows])
    obs = k_true * corr * f2
    sig = 0.02 * obs + 0.05
    write_set(list(zip(obs, sig)))
    write("laue.pcr", pcr(15))
    if run("laue").returncode != 0:
        return
    got = final_parameters("laue")
    a = agreement("laue")
    print(f"laue: {len(rows)} observations of {fo.size()} reflections; wR2 {a['wR2']} %, scale {got[1][1]} ({got[1][2]})")
    ref.check(a["N"] == len(rows), f"laue: {a['N']} observations used, {len(rows)} made")
    ref.check(a["wR2"] < 0.1, f"laue: wR2 {a['wR2']} % on noise-free data")
    ref.check(abs(got[1][1] - k_true) < max(2 * got[1][2], 1e-4), f"laue: scale {got[1][1]} against {k_true}")
    truth = Model(xs, codes, fo, fpp).start(k_true)
    worst = max(abs(v - truth[n - 1]) / e for n, (nm, v, e) in got.items() if e > 0)
    ref.check(worst < 2.0, f"laue: the parameters lie up to {worst:.2f} esd from those the data were made with")
    print(f"laue: largest difference {worst:.3f} esd")
    # The spectrum coefficients: value, shift, sigma per line, lines separated by empty lines.
    head = " => Chebychev coefficients for modelling the incident spectrum (up to 60 values) \n"
    out = listing("laue")
    block = out[out.rfind(head) + len(head):].split("\n")
    ref.check(head in out and all(len(block[2 * i].split()) == 3 and block[2 * i + 1] == "" for i in range(60)),
              f"laue: the spectrum block of the listing: {block[:4]}")


def case_clusters():
    """Powder clusters (iPow 2): summed intensities of groups of overlapped reflections, a negative value
    carrying a reflection into the next line; multiplicity and Lorentz-polarisation-absorption factor by numpy."""
    rng = np.random.default_rng(11)
    xs = thpp_structure()
    lam, cthm, pol, mur = 1.5406, 0.8, 0.0, 0.3
    ms = miller.build_set(xs.crystal_symmetry(), anomalous_flag=False, d_min=1.2)
    ms = ms.select(~ms.sys_absent_flags().data()).sort(by_value="resolution")
    idx = list(ms.indices())
    mult = np.array(ms.multiplicities().data())
    # A first run at the same wavelength gives the program's f' and f''.
    probe = "cl_probe"
    write(probe + ".pcr", pcr_text(xs, "probe", 1, [(0, 0, 0, 0)] * xs.scatterers().size(), scale=0.1, scale_code=1))
    write(probe + ".int", "probe\n(3i4,2f12.3,i4)\n" + f"{lam} 0 0 0.0 0.0 0 0 0\n   1   1   0       1.000       1.000   1\n   0   0   0\n")
    if run(probe).returncode != 0:
        return
    f2 = cctbx_f2(xs, miller.flex.miller_index(idx), fp_fpp_of(probe))
    stl = np.array([0.5 / xs.unit_cell().d(h) for h in idx])
    s2 = (lam * stl) ** 2
    c2 = (1 - 2 * s2) ** 2
    lp = np.exp(((0.375 * s2 + 0.0927) * mur - (1.7133 - 0.0368 * s2)) * mur) / (2 * s2 * np.sqrt(1 - s2)) * (1 + cthm * c2)
    k_true = 0.02
    inten = k_true * mult * lp * f2
    lines, groups, i = [], 0, 0
    while i < len(idx):
        n = int(rng.integers(1, 4))
        grp = list(range(i, min(i + n, len(idx))))
        total = float(sum(inten[j] for j in grp))
        for j in grp[:-1]:
            lines.append(f"{idx[j][0]:4d}{idx[j][1]:4d}{idx[j][2]:4d}{-1.0:14.4f}{1.0:12.4f}{0:4d}")
        j = grp[-1]
        lines.append(f"{idx[j][0]:4d}{idx[j][1]:4d}{idx[j][2]:4d}{total:14.4f}{0.01 * total + 0.1:12.4f}{0:4d}")
        groups += 1
        i += n
    name = "clusters"
    write(name + ".int", "\n".join(["clusters", "(3i4,2f14.4,i4)", f"{lam} 0 2 {mur} 0.0 0 0 0",
                                    f"{cthm} {pol} {mur}"] + lines + ["   0   0   0"]) + "\n")
    write(name + ".pcr", pcr_text(xs, "clusters", 6, [(0, 0, 0, 0)] * xs.scatterers().size(), scale=0.005, scale_code=1))
    if run(name).returncode != 0:
        return
    a = agreement(name)
    got = final_parameters(name)
    print(f"clusters: {len(idx)} reflections in {groups} clusters; scale {got[1][1]}, wR2 {a['wR2']} %")
    ref.check(a["N"] == groups, f"clusters: {a['N']} observations, {groups} clusters")
    ref.check(abs(got[1][1] - k_true) < 2e-3 * k_true, f"clusters: scale {got[1][1]} against {k_true}")
    ref.check(a["wR2"] < 0.2, f"clusters: wR2 {a['wR2']} % on noise-free sums")
    ref.check(" Powder integrated intensities of peak-clusters (C.W.)" in listing(name), "clusters: the type of data")
    # The start scale is a quarter of the true one: the set-up multiplies it by observed over calculated.
    r = re.search(r"=> Scale factors of phase  1 multiplied by the ratio of observed to calculated intensities: *(\S+)",
                  listing(name))
    ref.check(r is not None and abs(float(r.group(1)) - k_true / 0.005) < 2e-3 * k_true / 0.005,
              f"clusters: the scale estimate {r.group(1) if r else None} against {k_true / 0.005}")
    # The C.W. listing: a member of a cluster on one line (multiplicity, Ical, F^2, LP), an observation on
    # two (then Iobs, the cluster's calculated sum and Delta/sigma); the sum is the members' Ical with its own.
    t = listing(name)
    rows = part_listing(t, " => Ical= scale*j*LP*Corr*F2  (C.W.)") or []
    cols = t[t.rfind(" => Ical= scale*j*LP*Corr*F2  (C.W.)"):].splitlines()[1:2] or [""]
    ref.check(cols[0].startswith("   h   k   l ivk   Mult       Iobs         Ical       Ical(mag)      Dif/sig"
                                                "        F2cal(Nuc+Mag)        jLP     Sinthet/lamb"), "clusters: the C.W. heading")
    members, sums, worst = 0, 0, 0.0
    want_mult = {tuple(h): m_ for h, m_ in zip(idx, mult)}
    want_f2 = {tuple(h): v for h, v in zip(idx, f2)}
    acc, k = 0.0, 0
    while k < len(rows):
        l = rows[k]
        h = tuple(int(x) for x in l[:12].split())
        ref.check(int(l[16:22]) == want_mult[h], f"clusters: multiplicity of {h} {l[16:22]}")
        worst = max(worst, (abs(float(l[82:96]) - want_f2[h]) - 1e-4) / want_f2[h])
        acc += float(l[35:48])
        if k + 1 < len(rows) and rows[k + 1].startswith(" " * 22):
            u = float(rows[k + 1][35:48])
            ref.check(abs(u - acc) <= 1e-4 * u + 3e-4 * (members + 1), f"clusters: the sum {u} of {h}, members with it {acc}")
            sums, acc, k = sums + 1, 0.0, k + 2
        else:
            members, k = members + 1, k + 1
    ref.check(sums == groups and members == len(idx) - groups,
              f"clusters: {sums} observations and {members} members listed, {groups} clusters of {len(idx)}")
    ref.check(worst < 1e-3, f"clusters: F2cal of the listing against cctbx by {worst:.2e}")
    # The C.W. layout names no bad reflection: the file holds its heading only.
    bad = [l for l in work_text(name + "_bad_refl.hkl").splitlines()[5:] if l.strip()]
    ref.check(bad == [], f"clusters: {len(bad)} reflections in the bad-reflection file of iPow 2")


def case_domains():
    """Two crystallographic domains (N_Domains 2): data made as s0 fr(d) F^2, the scale and the first
    fraction refined back; the rewritten file carries the domain lines and reruns to the same figures."""
    xs = thpp_structure()
    fo = thpp_merged(xs)
    fo = fo.select(~fo.sys_absent_flags().data())
    write_int(os.path.join(work, "dprobe.int"), fo)
    write("dprobe.pcr", pcr_text(xs, "probe", 1, [(0, 0, 0, 0)] * xs.scatterers().size(), scale=0.1, scale_code=1))
    if run("dprobe").returncode != 0:
        return
    idx = list(fo.indices())
    f2 = cctbx_f2(xs, miller.flex.miller_index(idx), fp_fpp_of("dprobe"))
    s0, fr1 = 0.12, 0.3
    dom = [1 + (i % 2) for i in range(len(idx))]
    obs = np.array([s0 * (fr1 if d == 1 else 1 - fr1) * f for d, f in zip(dom, f2)])
    sig = 0.02 * obs + 0.05
    with open(os.path.join(work, "dom.int"), "w") as f:
        f.write("two domains\n(3i4,2f14.4,i4)\n" + f"{LAMBDA} 0 0 0.0 0.0 0 0 0\n")
        for h, o, e, d in zip(idx, obs, sig, dom):
            f.write(f"{h[0]:4d}{h[1]:4d}{h[2]:4d}{o:14.4f}{e:14.4f}{d:4d}\n")
        f.write("   0   0   0\n")
    t = pcr_text(xs, "two domains", 10, [(0, 0, 0, 0)] * xs.scatterers().size(), scale=0.1, scale_code=1)
    t = t.replace("0.000   0   0   0\n", "0.000   0   0   1\n"
                  "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua   RMub   RMuc Jtyp Nsp_Ref Ph_Shift N_Domains\n"
                  "   0   0   0   0   0   0 1.0000 1.0000 0.0000 0.0000    0    0    0    2\n", 1)
    lines = t.splitlines()
    at = next(i for i, l in enumerate(lines) if l.startswith("!  Scale1"))
    lines[at + 1] = f"{0.1:12.6f}{0.5:12.6f}{0:12.5f}{0:12.5f}{0:12.5f}{0:12.5f}"
    lines[at + 2] = f"{11.0:12.2f}{21.0:12.2f}{0:12.2f}{0:12.2f}{0:12.2f}{0:12.2f}"
    t = "\n".join(lines).replace("       1    !Number of refined parameters", "       2    !Number of refined parameters") + "\n"
    write("dom.pcr", t)
    if run("dom").returncode != 0:
        return
    got = final_parameters("dom")
    a = agreement("dom")
    print(f"domains: scale {got[1][1]} ({got[1][2]}), Dom_x1 {got[2][1]} ({got[2][2]}), wR2 {a['wR2']} %")
    ref.check(abs(got[1][1] - s0) < max(2 * got[1][2], 1e-4 * s0), f"domains: scale {got[1][1]} against {s0}")
    ref.check(abs(got[2][1] - fr1) < max(2 * got[2][2], 1e-4), f"domains: fraction {got[2][1]} against {fr1}")
    new = work_text("dom.pcr")
    ref.check("!  Scale Factor + Domain Fractions " in new and "        Dom1        Dom2" in new,
              "domains: the rewritten file has the domain lines")
    if run("dom").returncode == 0:
        b = agreement("dom")
        ref.check(abs(b["wR2"] - a["wR2"]) <= 0.01 + 0.002 * a["wR2"], f"domains rerun: wR2 {b['wR2']} against {a['wR2']}")


def spectrum_np(kind, lam, spec):
    """The incident-spectrum factor: Chebyshev coefficients (kind 1) or (wavelengths, fluxes) interpolated."""
    if kind == 1:
        lmin, lmax, lnorm = 0.5, 1.8, 1.0
        mid, rng = 0.5 * (lmin + lmax), lmax - lmin
        th, tn = np.arccos(np.clip(2 * (lam - mid) / rng, -1, 1)), np.arccos(2 * (lnorm - mid) / rng)
        return np.exp(-sum(c * (np.cos((k + 1) * th) - np.cos((k + 1) * tn)) for k, c in enumerate(spec)))
    w, f = spec
    return np.interp(lam, w, f)


def case_spectrum():
    """Laue spectrum and efficiency coefficients refined back (numpy data): the Chebyshev spectrum with
    coefficients that start at 0 (VARY flux_3 eff_1 under automatic numbering), a table of fluxes with its
    codes, and a spectrum fixed in a histogram file; the wavelength histogram and correction_file.inf
    against numpy; the screen counts of the observation matching against cctbx."""
    rng = np.random.default_rng(5)
    xs = thpp_structure()
    fo = thpp_merged(xs)
    fo = fo.select(~fo.sys_absent_flags().data())
    uc = xs.unit_cell()
    rows = []
    for h in fo.indices():
        d = uc.d(h)
        for _ in range(int(rng.integers(1, 3))):
            # As the set file writes them.
            lam = round(float(rng.uniform(0.55, 1.75)), 6)
            if lam * 0.5 / d < 0.9:
                rows.append((h, round(d, 6), lam, round(float(rng.uniform(0.0, 60.0)), 3)))
    lam = np.array([r[2] for r in rows])
    beti = np.array([r[3] for r in rows])
    L = np.array([4 * (r[1] / r[2]) ** 2 for r in rows])
    nat = xs.scatterers().size()

    def write_set(values):
        with open(os.path.join(work, "spec_set.dat"), "w") as f:
            f.write("synthetic Laue set\n")
            for (h, d, lm, bt), (i, sg) in zip(rows, values):
                f.write(f"{h[0]:4d}{h[1]:4d}{h[2]:4d} {i:14.4f} {sg:12.4f}  0.0 {d:9.6f}  0.0 {bt:8.3f} {lm:9.6f}  0.0  0.0\n")

    def pcr(name, ncy, inc, spectrum_lines, eff, vary="", scale=0.1):
        t = pcr_text(xs, name, ncy, [(0, 0, 0, 0)] * nat, scale=scale, scale_code=1)
        aut = 1 if vary else 0
        t = t.replace("   0   0   1   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0   0",
                      f"   0   0   1   0   0   0   0   0   0   0   0   0   0   0   0  10   0   0 {aut:3d}")
        if aut:
            t = t.replace(f"{code(1):12.2f}{0:12.2f}", f"{1.0:12.2f}{0:12.2f}", 1)
        e = list(eff) + [0.0] * (12 - len(eff))
        block = ("!   Information about Laue patterns\n"
                 "! Laue_Sets   Inc_Spect. Abs_Model  Det_Eff  SinTheta/L(min)   SinTheta/L(max)    Delta(SinT/Lamb)\n"
                 f"         1{inc:10d}         0         1          0.00000          0.70000          0.01000\n"
                 "!   List of Intensity files:\n     spec_set.dat\n" + (f"VARY {vary}\n" if vary else "") +
                 spectrum_lines + "".join(f"{v:12.5f}" for v in e[:6]) + "\n" + "".join(f"{v:12.5f}" for v in e[6:]) + "\n")
        at = t.index("!NCY")
        write(name + ".pcr", t[:at] + block + t[at:])

    def cheb_lines(c):
        g = list(c) + [0.0] * (60 - len(c))
        return f"{0.5:15.5f}{1.8:15.5f}{1.0:15.5f}\n" + "".join(
            "".join(f"{v:12.5f}" for v in g[6 * i:6 * i + 6]) + "\n" for i in range(10))

    # The program's f' and f'' first.
    write_set([(1.0, 1.0)] * len(rows))
    pcr("sprobe", 1, 0, "", [])
    res = run("sprobe")
    if res.returncode != 0:
        return
    out = res.stdout
    f2 = cctbx_f2(xs, miller.flex.miller_index([r[0] for r in rows]), fp_fpp_of("sprobe"))
    # The matching: every observation assigned, the unique reflections as cctbx counts them.
    # Observations beyond sin(theta)/lambda 0.7 are unassigned and take no part.
    ms = miller.build_set(xs.crystal_symmetry(), anomalous_flag=False, d_min=0.5 / 0.7)
    ms = ms.select(~ms.sys_absent_flags().data())
    inside = [r[0] for r in rows if 0.5 / r[1] <= 0.7]
    measured = len(set(miller.set(xs.crystal_symmetry(), miller.flex.miller_index(inside),
                                  anomalous_flag=False).map_to_asu().indices()))
    got = {k: int(v) for k, v in re.findall(r"=> (Unasigned|Asigned|Non measured) +reflections: +(\d+)", out)}
    want = {"Unasigned": len(rows) - len(inside), "Asigned": len(inside), "Non measured": ms.size() - measured}
    ref.check(got == want, f"spectrum: matching counts {got}, cctbx {want}")
    # The wavelength histogram: 100 bins from Lambda_min to Lambda_max (no spectrum: 0 and 0, all in bin 100).
    k_true, eff_true = 0.12, [0.06]
    variants = [
        ("cheb", 1, [0.3, -0.1, 0.05], lambda c: cheb_lines(c), [0.2], "flux_3 eff_1"),
        ("table", 5, ([0.5, 0.8, 1.1, 1.4, 1.8], [0.6, 1.0, 1.3, 1.1, 0.7]), None, None, ""),
        ("file", 2, ([0.5, 0.7, 0.9, 1.2, 1.5, 1.8], [0.5, 0.9, 1.2, 1.0, 0.8, 0.4]), None, None, ""),
    ]
    for name, inc, truth, lines, start, vary in variants:
        phi = spectrum_np(inc if inc == 1 else 3, lam, truth)
        cb = np.cos(np.radians(beti))
        # The efficiency term in the window; a table or a file normalises at its middle.
        mid, rg, norm = (1.15, 1.3, 1.0) if inc == 1 else (1.15, 1.3, 1.15)
        th, tn = np.arccos(np.clip(2 * (lam - mid) / rg, -1, 1)), np.arccos(2 * (norm - mid) / rg)
        ef = 1 + eff_true[0] * (np.cos(th) - np.cos(tn)) / cb
        obs = k_true * L * phi * ef * f2
        sig = 0.02 * obs + 0.05
        write_set(list(zip(obs, sig)))
        if inc == 1:
            pcr(name, 15, 1, lines(start), [0.0], vary=vary)
        elif inc == 5:
            w, f = truth
            nums = [2, 3, 0, 4, 5]  # the third flux fixed at its value: the scale takes its place
            tl = "".join(f"{a:15.5f}{(b if n == 0 else 1.0):15.5f}{code(n):15.2f}\n" for a, b, n in zip(w, f, nums))
            pcr(name, 15, 5, tl, eff_true)
            t = work_text(name + ".pcr").replace("       1    !Number of refined parameters", "       5    !Number of refined parameters")
            write(name + ".pcr", t)
        else:
            w, f = truth
            write("flux.his", "TITLE fixed spectrum\n! lambda flux\n" + "".join(f"{a:.4f} {b:.4f}\n" for a, b in zip(w, f)))
            pcr(name, 10, 2, "W_HISTOGRAM flux.his\n", eff_true)
        if run(name).returncode != 0:
            continue
        par = {nm: (v, e) for _, (nm, v, e) in final_parameters(name).items()}
        a = agreement(name)
        print(f"spectrum {name}: wR2 {a['wR2']} %, {par}")
        ref.check(a["N"] == len(inside) and a["wR2"] < 0.1, f"spectrum {name}: N {a['N']} of {len(inside)} inside the limits,"
                  f" wR2 {a['wR2']} % on noise-free data")
        scale = next(v for nm, v in par.items() if nm.startswith("Scale"))
        ref.check(abs(scale[0] - k_true) < max(2 * scale[1], 1e-4), f"spectrum {name}: scale {scale} against {k_true}")
        if inc == 1:
            for k, c in enumerate(truth):
                v = par.get(f"Laue_flux_{k + 1}_pat1")
                ref.check(v is not None and abs(v[0] - c) < max(2 * v[1], 1e-4),
                          f"spectrum cheb: coefficient {k + 1} {v} against {c}")
            v = par.get("Laue_DEff_1_pat1")
            ref.check(v is not None and abs(v[0] - eff_true[0]) < max(2 * v[1], 1e-4), f"spectrum cheb: efficiency {v}")
        elif inc == 5:
            for i, c in enumerate(truth[1]):
                if i == 2:
                    continue
                v = par.get(f"Laue_flux_{i + 1}_pat1")
                ref.check(v is not None and abs(v[0] - c) < max(2 * v[1], 1e-4), f"spectrum table: flux {i + 1} {v} against {c}")
            # The summary's table: its heading, then wavelength, flux and sigma, lines separated by empty lines.
            S = work_text(name + ".sum")
            head = (" =>  Histogram coefficients for interpolating the incident spectrum \n"
                    "    Wavelength       Flux          Shift          Sigma \n")
            tab = S[S.rfind(head) + len(head):].split("\n")
            ref.check(head in S and all(len(tab[2 * i].split()) == 3 and tab[2 * i + 1] == "" for i in range(5)),
                      f"spectrum table: the summary's flux table {tab[:4]}")
        # The factors of each observation in use, by increasing wavelength.
        cf = np.loadtxt(os.path.join(work, "correction_file.inf"), skiprows=1)
        use = np.array([0.5 / r[1] <= 0.7 for r in rows])
        order = np.flatnonzero(use)[np.argsort(lam[use], kind="stable")]
        ref.check(cf.shape[0] == use.sum(), f"spectrum {name}: correction_file.inf has {cf.shape[0]} lines, {use.sum()} in use")
        if cf.shape[0] == use.sum():
            ref.check(np.allclose(cf[:, 3], lam[order], atol=2e-5), f"spectrum {name}: the wavelengths of correction_file.inf")
            ref.check(np.allclose(cf[:, 4], phi[order], rtol=2e-4, atol=2e-5), f"spectrum {name}: the fluxes of correction_file.inf")
            ref.check(np.allclose(cf[:, 6], ef[order], rtol=2e-4, atol=2e-5),
                      f"spectrum {name}: the efficiencies differ by {np.max(np.abs(cf[:, 6] - ef[order])):.2e}")
        # The wavelength histogram against numpy.
        h = open(os.path.join(work, "exp_wavelength_histogram.dat")).read().split("!")
        lo, _, hi = (float(v) for v in h[0].split())
        counts = [int(v) for v in " ".join(h[1].splitlines()[1:]).split()]
        edges = lo + (hi - lo) / 99 * np.arange(100)
        want = np.bincount(np.clip(np.searchsorted(edges, lam, side="right") - 1, 0, 99), minlength=100)
        ref.check(counts == list(want), f"spectrum {name}: the wavelength histogram")
        if inc == 2:
            # A broken histogram record stops the run with the file and the line; the control file stays.
            before = work_text(name + ".pcr")
            write("flux.his", "TITLE fixed spectrum\n0.5 0.5\n0.9 oops\n1.8 0.4\n")
            res = run(name, expect=1)
            ref.check("(file flux.his, line 3)" in res.stdout, f"spectrum file: a broken record: {res.stdout[-300:]}")
            ref.check(work_text(name + ".pcr") == before, "spectrum file: the control file is not replaced")
        if inc in (1, 5):
            # The rewritten file keeps the refined coefficients and their codes, and reruns to the same figures.
            if run(name).returncode == 0:
                b = agreement(name)
                again = {nm: v for _, (nm, v, e) in final_parameters(name).items()}
                ref.check(b["wR2"] < 0.1 and again.keys() == par.keys() and
                          all(abs(again[k] - par[k][0]) <= 2 * par[k][1] for k in par),
                          f"spectrum {name} rerun: wR2 {b['wR2']}, {again}")


def mosaic_np(f2, stl, V, q, rho, gauss=True):
    """The mosaic extinction factor of monochromatic data (Becker-Coppens terms from cos 2theta)."""
    th = np.arcsin(LAMBDA * stl)
    s2t, c2 = np.sin(2 * th), np.cos(2 * th)
    K = 2000 * LAMBDA ** 3 / (V * V * s2t)
    A = 0.58 + 0.48 * c2 + 0.24 * c2 ** 2 if gauss else 0.025 + 0.285 * c2
    B = 0.02 - 0.025 * c2 if gauss else np.where(c2 > 0, 0.15 - 0.2 * (0.75 - c2) ** 2, -0.45 * c2)
    T = LAMBDA / s2t
    hp = 1.5 * q / T
    b = 1 / np.sqrt(1 + hp ** 2 / (2 * rho ** 2)) if gauss else 1 / (1 + hp / (1.5 * rho))
    x = K * f2 / 1.5 * hp * b
    return 1 / np.sqrt(1 + 2 * x + A * x ** 2 / (1 + B * x))


def case_mosaic():
    """Mosaic extinction (models 2 and 3, Gaussian and Lorentzian spread): data made with numpy's mosaic
    factor, the scale, the size and the spread refined back; CORR of the final list against numpy."""
    xs = thpp_structure()
    fo = thpp_merged(xs)
    fo = fo.select(~fo.sys_absent_flags().data())
    nat = xs.scatterers().size()
    write_int(os.path.join(work, "mprobe.int"), fo)
    write("mprobe.pcr", pcr_text(xs, "probe", 1, [(0, 0, 0, 0)] * nat, scale=0.1, scale_code=1))
    if run("mprobe").returncode != 0:
        return
    idx = list(fo.indices())
    f2 = cctbx_f2(xs, miller.flex.miller_index(idx), fp_fpp_of("mprobe"))
    uc = xs.unit_cell()
    stl = np.array([0.5 / uc.d(h) for h in idx])
    V = uc.volume()
    k_true = 0.12
    for model, iext, gauss, q, rho in ((2, 1, True, 0.5, 0.8), (3, 2, False, 0.4, 0.6)):
        y = mosaic_np(f2, stl, V, q, rho, gauss)
        obs = k_true * f2 * y
        sig = 0.02 * obs + 0.05
        ms = miller.set(xs.crystal_symmetry(), fo.indices(), anomalous_flag=True)
        made = ms.array(data=miller.flex.double(obs), sigmas=miller.flex.double(sig))
        name = f"mosaic{model}"
        write_int(os.path.join(work, name + ".int"), made, iext=iext)
        t = pcr_text(xs, name, 15, [(0, 0, 0, 0)] * nat, scale=0.1, scale_code=1, ext=0.6 * q, ext_code=2, ext_model=model)
        # Ext2, the mosaic spread, is parameter 3.
        t = t.replace(f"{0.6 * q:11.6f}{0:11.4f}", f"{0.6 * q:11.6f}{0.7 * rho:11.4f}", 1)
        t = t.replace(f"{code(2):11.2f}{0:11.2f}", f"{code(2):11.2f}{code(3):11.2f}", 1)
        t = t.replace("       2    !Number of refined parameters", "       3    !Number of refined parameters")
        write(name + ".pcr", t)
        if run(name).returncode != 0:
            continue
        got = final_parameters(name)
        a = agreement(name)
        print(f"mosaic model {model}: smallest y {y.min():.3f}; {got}; wR2 {a['wR2']} %")
        ref.check(y.min() < 0.8, f"mosaic {model}: the data reach strong extinction (smallest y {y.min():.3f})")
        for n, want in ((1, k_true), (2, q), (3, rho)):
            v, e = got[n][1], got[n][2]
            ref.check(abs(v - want) < max(2 * e, 1e-3 * want), f"mosaic {model}: parameter {n} {v} ({e}) against {want}")
        rows = reflection_list(name)
        corr = np.array([rows[tuple(h)][4] for h in idx])
        yfit = mosaic_np(f2, stl, V, got[2][1], got[3][1], gauss)
        worst = np.max(np.abs(corr - yfit))
        ref.check(worst < 5e-4, f"mosaic {model}: CORR of the list against numpy by {worst:.2e}")


def magnetic_pcr(title, ncy, scale_code=1):
    """A single-crystal job of one magnetic phase: Mn moments in P -1 with k = (1/2, 0, 0), neutrons, MAG_MERGE."""
    commands = ["COMMANDS", "MAG_MERGE", "END COMMANDS"]
    lines = [
        f"COMM {title}",
        "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
        "   1   0   1   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0   0",
        "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
        "   0   0   0   0   1   0   0   0   0   0   0   0   0   0   0   0   0",
        "!NCY  Eps  R_at  R_an  R_pr  R_gl",
        f"{ncy:4d}  0.01  1.00  1.00  1.00  1.00",
        f"{1 if scale_code else 0:8d}    !Number of refined parameters",
        "!-------------------------------------------------------------------------------",
        "Mn moments",
    ] + commands + [
        "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
        "   1   0   0 0.0 0.0 1.0   1   4  -1   0   0         0.000   1   0   1",
        "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua   RMub   RMuc Jtyp Nsp_Ref Ph_Shift N_Domains",
        "   0   0   0   0   0   0 1.0000 1.0000 0.0000 0.0000    1    0    0    0",
        "P -1                      <--Space group symbol",
        "!Nsym Cen Laue MagMat",
        "   2   1   1   1",
        "!",
        "SYMM x,y,z", "MSYM u,v,w,0.0", "SYMM -x,-y,-z", "MSYM u,v,w,0.0",
        "!Atom Typ  Mag Vek    X      Y      Z       Biso    Occ      Rx      Ry      Rz",
        "!     Ix     Iy     Iz    beta11  beta22  beta33   MagPh",
        "Mn   MMN2   1  0  0.10000 0.20000 0.30000 0.30000 1.00000 0.80000 0.60000 1.20000",
        "                  0.00    0.00    0.00    0.00    0.00    0.00    0.00    0.00",
        "          0.000  0.000  0.000  0.000  0.000  0.000  0.00000",
        "           0.00   0.00   0.00   0.00   0.00   0.00   0.00",
        "!-------> Profile Parameters for Pattern #  1",
        "!  Scale1     Scale2     Scale3     Scale4     Scale5     Scale6   N_Scale",
        f"{100.0:12.6f}{0:12.5f}{0:12.5f}{0:12.5f}{0:12.5f}{0:12.5f}     1",
        f"{code(scale_code):12.2f}{0:12.2f}{0:12.2f}{0:12.2f}{0:12.2f}{0:12.2f}",
        "!   Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model",
        "   0.000000     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000   0",
        "       0.00       0.00       0.00       0.00       0.00       0.00       0.00",
        "!     a          b         c        alpha      beta       gamma      #Cell Info",
        "   5.000000   5.500000   6.000000  90.000000  97.000000  90.000000",
        "       0.00       0.00       0.00       0.00       0.00       0.00",
        "!  x-Lamb1_2   Par36      Par37      Par38      Par39",
        "   0.00000     0.0000     0.0000     0.0000     0.0000",
        "      0.00       0.00       0.00       0.00       0.00",
        "! Propagation vectors:",
        "   0.5000000   0.0000000   0.0000000          Propagation Vector  1",
        "    0.000000    0.000000    0.000000",
    ]
    return "\n".join(lines) + "\n"


def case_magmerge():
    """Magnetic intensities (Jbt 1, k = (1/2,0,0)) with MAG_MERGE: each satellite observed with its mate at -Q
    (same sin(theta)/lambda and calculated intensity), merged into code_1_1.mrg against numpy's weighted means
    and sigmas, and code_1_1_merged.int read back through the intensity-file reader."""
    rng = np.random.default_rng(3)
    sats = []
    for h in range(-4, 4):
        for k in range(-4, 5):
            for l in range(0, 5):
                sats.append((h, k, l))
    uc = uctbx.unit_cell((5.0, 5.5, 6.0, 90, 97, 90))
    g = uc.reciprocal_metrical_matrix()  # a*^2, b*^2, c*^2, a*.b*, a*.c*, b*.c*

    def stl(h, k, l):
        return 0.5 * np.sqrt(h * h * g[0] + k * k * g[1] + l * l * g[2] + 2 * (h * k * g[3] + h * l * g[4] + k * l * g[5]))
    sats = [t for t in sats if 0.05 < stl(t[0] + 0.5, t[1], t[2]) < 0.4]
    # One of each pair Q, -Q: -(h + 1/2, k, l) = (-h - 1, -k, -l) + k.
    firsts, seen = [], set()
    for t in sats:
        mate = (-t[0] - 1, -t[1], -t[2])
        if t in seen or mate in seen:
            continue
        seen.update([t, mate])
        firsts.append((t, mate))

    def write_hkl(path, values):
        with open(os.path.join(work, path), "w") as f:
            f.write("magnetic satellites\n(4i4,2f12.4,i4)\n1.2 0 0 0.0 0.0 0 0 0\n   1\n   1   0.50000   0.00000   0.00000\n")
            for (h, k, l), (o, sg) in values:
                f.write(f"{h:4d}{k:4d}{l:4d}{1:4d}{o:12.4f}{sg:12.4f}{1:4d}\n")
            f.write("   0   0   0   0\n")

    flat = [t for pair in firsts for t in pair]
    write_hkl("mag.int", [(t, (1.0, 1.0)) for t in flat])
    write("mag.pcr", magnetic_pcr("magnetic satellites", 1, scale_code=0))
    if run("mag").returncode != 0:
        return
    ic = {h: v[2] for h, v in reflection_list("mag").items()}
    ref.check(all(abs(ic[a] - ic[b]) <= 1e-4 * max(1.0, ic[a]) for a, b in firsts),
              "magmerge: a satellite and its mate at -Q have the same calculated intensity")
    ref.check(max(ic.values()) > 10.0, f"magmerge: magnetic intensities are calculated ({max(ic.values())})")
    # Each pair observed twice with different errors.
    values, want = [], {}
    for a, b in firsts:
        i = ic[a]
        oa, ob = i * (1 + 0.03 * rng.standard_normal()), i * (1 + 0.03 * rng.standard_normal())
        sa, sb = 0.02 * i + 0.1, 0.04 * i + 0.1
        values += [(a, (oa, sa)), (b, (ob, sb))]
        w = np.array([1 / sa ** 2, 1 / sb ** 2])
        x = np.round(np.array([oa, ob]), 4)
        mean = np.sum(w * x) / w.sum()
        spread = w.sum() / (w.sum() ** 2 - np.sum(w ** 2)) * np.sum(w * (x - mean) ** 2) / 2
        want[a] = want[b] = (mean, np.sqrt(max(1 / w.sum(), spread)))
    write_hkl("mag.int", values)
    if run("mag").returncode != 0:
        return
    t = work_text("mag_1_1.mrg")
    groups = re.findall(r"^   =>\s*(-?\d+)\s+(-?\d+)\s+(-?\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s+(\S+)\s+(\S+)", t, re.M)
    ref.check(len(groups) == len(firsts) and all(g[4] == "2" for g in groups),
              f"magmerge: {len(groups)} groups of two, {len(firsts)} pairs made")
    worst = 0.0
    for g in groups:
        mean, sig = want[(int(g[0]), int(g[1]), int(g[2]))]
        worst = max(worst, abs(float(g[7]) - mean) - 1e-4 * mean, abs(float(g[8]) - sig) - 1e-4 * sig)
    ref.check(worst < 1e-3, f"magmerge: means and sigmas against numpy differ by {worst:.2e} beyond 1e-4 relative")
    rf = re.search(r"RF-factor \(obs-calc\) after averaging\s*:\s*(\S+)", t)
    ref.check(rf is not None, "magmerge: the RF line")
    # The merged file reads back as the phase's intensity file.
    shutil.copy(os.path.join(work, "mag_1_1_merged.int"), os.path.join(work, "rb.int"))
    write("rb.pcr", magnetic_pcr("merged read back", 1, scale_code=0))
    if run("rb").returncode == 0:
        a = agreement("rb")
        kept = sum(1 for a_, _ in firsts if ic[a_] > 0.01)
        ref.check(a["N"] == kept, f"magmerge: the merged file reads back {a['N']} reflections, {kept} written")


def case_lauearms():
    """A Laue set of a magnetic phase with Nvk -1 (k and -k): a satellite observation carries the factor
    Nvk = 2 only with EFF_MOMENT; the correction of each row against 4 (d/lambda)^2 by numpy."""
    g = uctbx.unit_cell((5.0, 5.5, 6.0, 90, 97, 90)).reciprocal_metrical_matrix()
    rows = []
    for h in range(0, 3):
        for k in range(-2, 3):
            for l in range(0, 3):
                x = h + 0.5
                q2 = x * x * g[0] + k * k * g[1] + l * l * g[2] + 2 * (x * k * g[3] + x * l * g[4] + k * l * g[5])
                d = round(1 / np.sqrt(q2), 6)
                lam = round(0.6 + 0.1 * ((h + k + l) % 9), 6)
                if 0.05 < 0.5 / d < 0.4 and lam * 0.5 / d < 0.9:
                    rows.append(((h, k, l), d, lam))
    with open(os.path.join(work, "arms.dat"), "w") as f:
        f.write("satellites of k = (1/2,0,0)\n")
        for (h, k, l), d, lam in rows:
            f.write(f"{h:4d}{k:4d}{l:4d}   1 {1.0:14.4f} {1.0:12.4f}  0.0 {d:9.6f}  0.0 {0.0:8.3f} {lam:9.6f}  0.0  0.0\n")

    def pcr(eff_moment):
        t = magnetic_pcr("Laue satellites", 1, scale_code=0)
        t = t.replace("   1   0   1   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0   0",
                      "   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0  10   0   0   0")
        t = t.replace("0.000   1   0   1", "0.000  -1   0   1")
        if eff_moment:
            t = t.replace("MAG_MERGE", "EFF_MOMENT")
        at = t.index("!NCY")
        return t[:at] + laue_block(["arms.dat"], [], [], lmin=0.5, lmax=1.8, lnorm=1.0) + t[at:]
    want = {h: 4 * (d / lam) ** 2 for h, d, lam in rows}
    for name, eff_moment, factor in (("arms1", False, 1.0), ("arms2", True, 2.0)):
        write(name + ".pcr", pcr(eff_moment))
        if run(name).returncode != 0:
            continue
        got = reflection_list(name)
        ref.check(len(got) == len(rows), f"lauearms {name}: {len(got)} rows listed, {len(rows)} read")
        worst = max((abs(got[h][4] / (factor * want[h]) - 1) for h in want if h in got), default=1.0)
        ref.check(worst < 1e-4, f"lauearms {name}: the correction differs from {factor} x 4 (d/lambda)^2 by {worst:.2e}")


def case_iwg2():
    """Iwg 2: the agreement factors weight with sigma^2 + 0.04 P^2, P = (2 Ic + Iobs)/3 (the cycle with 0.01):
    wR(F2), RF2w and Chi2(Intens) of the listing against numpy on the rows of the reflection list."""
    xs = isotropic(cctbx_xray.structure.from_shelx(filename=SMTBX + "thpp.ins"))
    fo = thpp_merged(xs)
    write_int(os.path.join(work, "w2.int"), fo)
    write("w2.pcr", pcr_text(xs, "thpp Iwg 2", 1, [(0, 0, 0, 0)] * xs.scatterers().size(), scale=1.0, scale_code=1,
                             iwg=2))
    if run("w2").returncode != 0:
        return
    rows = [v for v in reflection_list("w2").values() if v[6]]
    o, s, c = (np.array([r[j] for r in rows]) for j in (0, 1, 2))
    w = 1 / (s ** 2 + 0.04 * ((2 * c + o) / 3) ** 2)
    wr2 = 100 * np.sqrt(np.sum(w * (o - c) ** 2) / np.sum(w * o ** 2))
    chi2 = np.sum(w * (o - c) ** 2) / (len(rows) - 1)
    a = agreement("w2")
    ref.check(abs(a["wR2"] - wr2) < 2e-3 * wr2, f"iwg2: wR(F2) {a['wR2']} against numpy {wr2:.4f}")
    t = listing("w2")
    got = re.findall(r"RF2w-factor :\s*(\S+)\s*\n =>    RF  -factor :\s*\S+\s*\n =>    Chi2\(Intens\):\s*(\S+)", t)
    ref.check(bool(got), "iwg2: the final R-factor block")
    if got:
        ref.check(abs(float(got[-1][0]) - wr2) < 2e-3 * wr2 and abs(float(got[-1][1]) - chi2) < 2e-3 * chi2,
                  f"iwg2: RF2w {got[-1][0]} and Chi2(Intens) {got[-1][1]} against numpy {wr2:.4f} and {chi2:.4f}")


def case_lauabs():
    """Laue sets with an absorption model (exponential and Chebyshev, pseudo-spherical): the coefficients
    read, carried into the rewritten file and kept fixed; the cycle applies no absorption factor, so
    data made without one refine back and correction_file.inf lists 1.  A refined absorption coefficient
    has no derivative: the cycle names it in its singular-matrix line."""
    rng = np.random.default_rng(11)
    xs = thpp_structure()
    fo = thpp_merged(xs)
    fo = fo.select(~fo.sys_absent_flags().data())
    uc = xs.unit_cell()
    cheb, eff = [0.3, -0.1, 0.05], [0.05, 0.02]
    rows = []
    for h in fo.indices():
        d = round(uc.d(h), 6)
        lam = round(float(rng.uniform(0.55, 1.75)), 6)
        if lam * 0.5 / d < 0.9:
            rows.append((h, d, lam, round(float(rng.uniform(0.0, 40.0)), 3)))
    nat = xs.scatterers().size()
    g = cheb + [0.0] * 57
    e = eff + [0.0] * 10
    six = lambda v: "".join(f"{x:12.5f}" for x in v) + "\n"  # noqa: E731
    absorption = {
        1: six([0.4, 0.1, 0.2, 0.05])[:48] + "\n" + "".join(f"{0.0:12.2f}" for _ in range(4)) + "\n" +
           six([0.1, -0.2, 0.03, 0, 0, 0]) + six([0.0] * 6) + six([0.05, 0.01, 0, 0, 0, 0]) + six([0.0] * 6),
        2: six([0.3, 0.2, 0.1, 0.05, 0.02, 0.01]) + "".join(f"{0.0:12.2f}" for _ in range(6)) + "\n",
    }

    def write_set(values):
        with open(os.path.join(work, "abs_set.dat"), "w") as f:
            f.write("synthetic Laue set\n")
            for (h, d, lm, bt), (i, sg) in zip(rows, values):
                f.write(f"{h[0]:4d}{h[1]:4d}{h[2]:4d} {i:14.4f} {sg:12.4f}  0.0 {d:9.6f}  0.0 {bt:8.3f} {lm:9.6f}  0.0  0.0\n")

    def pcr(name, ncy, model, vary=""):
        t = pcr_text(xs, name, ncy, [(0, 0, 0, 0)] * nat, scale=0.1, scale_code=1)
        aut = 1 if vary else 0  # VARY switches codes on under automatic numbering
        t = t.replace("   0   0   1   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0   0",
                      f"   0   0   1   0   0   0   0   0   0   0   0   0   0   0   0  10   0   0 {aut:3d}")
        if aut:
            t = t.replace(f"{code(1):12.2f}{0:12.2f}", f"{1.0:12.2f}{0:12.2f}", 1)
        block = ("!   Information about Laue patterns\n"
                 "! Laue_Sets   Inc_Spect. Abs_Model  Det_Eff  SinTheta/L(min)   SinTheta/L(max)    Delta(SinT/Lamb)\n"
                 f"         1         1{model:10d}         1          0.00000          1.00000          0.01000\n"
                 "!   List of Intensity files:\n     abs_set.dat\n" + (f"VARY {vary}\n" if vary else "") +
                 f"{0.5:15.5f}{1.8:15.5f}{1.0:15.5f}\n" + "".join(six(g[6 * i:6 * i + 6]) for i in range(10)) +
                 absorption.get(model, "") + six(e[:6]) + six(e[6:]))
        at = t.index("!NCY")
        write(name + ".pcr", t[:at] + block + t[at:])

    write_set([(1.0, 1.0)] * len(rows))
    pcr("aprobe", 1, 0)
    if run("aprobe").returncode != 0:
        return
    f2 = cctbx_f2(xs, miller.flex.miller_index([r[0] for r in rows]), fp_fpp_of("aprobe"))
    k_true = 0.12
    corr = np.array([laue_factor_np(lm, bt, d, cheb, eff) for _, d, lm, bt in rows])
    obs = k_true * corr * f2
    write_set(list(zip(obs, 0.02 * obs + 0.05)))
    for model in (1, 2):
        name = f"abs{model}"
        pcr(name, 10, model)
        if run(name).returncode != 0:
            continue
        a = agreement(name)
        par = {nm: (v, s) for _, (nm, v, s) in final_parameters(name).items()}
        scale = next(v for nm, v in par.items() if nm.startswith("Scale"))
        print(f"lauabs model {model}: wR2 {a['wR2']} %, scale {scale}")
        ref.check(a["N"] == len(rows) and a["wR2"] < 0.1, f"lauabs {model}: N {a['N']} of {len(rows)}, wR2 {a['wR2']} %")
        ref.check(abs(scale[0] - k_true) < max(2 * scale[1], 1e-4), f"lauabs {model}: scale {scale} against {k_true}")
        cf = np.loadtxt(os.path.join(work, "correction_file.inf"), skiprows=1)
        ref.check(cf.shape[0] == len(rows) and np.all(cf[:, 5] == 1.0), f"lauabs {model}: the absorption column is not 1")
        # The rewritten file keeps the coefficients and reruns to the same figures.
        text = work_text(name + ".pcr")
        want = {1: ["0.40000     0.10000     0.20000     0.05000", "0.10000    -0.20000     0.03000", "0.05000     0.01000"],
                2: ["0.30000     0.20000     0.10000     0.05000     0.02000     0.01000"]}[model]
        ref.check(all(w in text for w in want), f"lauabs {model}: the rewritten absorption block: {want}")
        if run(name).returncode == 0:
            b = agreement(name)
            ref.check(abs(b["wR2"] - a["wR2"]) <= 0.01, f"lauabs {model} rerun: wR2 {b['wR2']} against {a['wR2']}")
    # Refined absorption coefficients: a code on A, or VARY abs_n on the Chebyshev sets.
    for name, model, vary in (("abscode", 1, ""), ("absvary", 1, "abs_2"), ("abssph", 2, "")):
        pcr(name, 5, model, vary)
        if vary == "":
            t = work_text(name + ".pcr")
            i = t.index("        0.00" * (4 if model == 1 else 6), t.index("! Laue_Sets"))
            t = t[:i] + f"{21.0:12.2f}" + t[i + 12:]
            write(name + ".pcr", t.replace("       1    !Number of refined parameters", "       2    !Number of refined parameters"))
        res = subprocess.run([zdvk, name, name], cwd=work, capture_output=True, text=True, timeout=300)
        ref.check(res.returncode == 1, f"lauabs {name}: status {res.returncode} after a singular matrix")
        print([ln for ln in work_text(name + ".out").splitlines() if "Singular" in ln])
        ref.check("Singular matrix!!, problem with parameter no.:" in work_text(name + ".out"),
                  f"lauabs {name}: the absorption parameter is not named singular: {res.stdout[-400:]}")
        ref.check("cannot run" not in res.stdout, f"lauabs {name}: refused: {res.stdout[-400:]}")

# A profile pattern (NaCl, Cu K-alpha1) with a second phase (rutile) observed
# through its intensity file (Mo, F^2): the true model and where the
# refinement starts.
PROFILE_TRUE = dict(s1=0.04, a=5.6402, W=0.004, zero=0.02, bkg=50.0, s2=0.05, x=0.3048, b_ti=0.45, b_o=0.65, q=0.001)
PROFILE_START = dict(s1=0.036, a=5.6352, W=0.006, zero=0.0, bkg=45.0, s2=0.04, x=0.300, b_ti=0.8, b_o=1.0, q=0.0015)
PROFILE_RHO = 0.5  # mosaic spread of rutile's extinction (model 2), fixed
PROFILE_CODES = dict(s1=1, a=2, W=3, zero=4, bkg=5, s2=6, x=7, b_ti=8, b_o=9, q=10)


def profile_pcr(p, ncy, c, rutile=True, multi=None):
    """c: parameter number of each value of p (0 fixed); multi: the data
    file of the multi-pattern layout (NPATT 1), else the single-pattern one."""
    nref = max(c.values())
    L = [
        "COMM NaCl profile and rutile intensities",
        "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
        f"   0   5 {2 if rutile else 1:3d}   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0",
        "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
        "   0   0   1   0   1   0   4   0   0   3  10   0   0   0   0   0   0",  # Ls2 4: the live plot's points
        "! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR",
        " 1.540560 1.540560  0.00000  60.000  8.0000  0.0000  0.0000   0.00    0.0000  0.0000",
        "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0",
        f"{ncy:3d}  0.01  1.00  1.00  1.00  1.00     20.000    0.0200    100.000   0.000   0.000",
        f"{nref:5d}    !Number of refined parameters",
        f"  {p['zero']:.5f}  {code(c['zero']):6.2f}  0.00000   0.00  0.00000   0.00 1.540560   0.00   0",
        f"  {p['bkg']:8.3f}   0.000   0.000   0.000   0.000   0.000",
        f"  {code(c['bkg']):7.2f}    0.00    0.00    0.00    0.00    0.00",
        "NaCl",
        "   2   0   0 0.0 0.0 1.0   0   0   0   0   0        0.000     0   5   0",
        "F m -3 m                 <--Space group symbol",
        "Na     Na      0.00000  0.00000  0.00000  1.00000  0.02083   0   0   0    0",
        "                  0.00     0.00     0.00     0.00     0.00",
        "Cl     Cl      0.50000  0.50000  0.50000  1.20000  0.02083   0   0   0    0",
        "                  0.00     0.00     0.00     0.00     0.00",
        f"  {p['s1']:.6f}       0.5000   0.00000   0.00000   0.00000   0.00000       0",
        f"  {code(c['s1']):8.3f}      0.000     0.000     0.000     0.000     0.000",
        f"   0.010000  -0.005000   {p['W']:.6f}   0.000000   0.000000   0.000000   0.000000    0",
        f"     0.000      0.000  {code(c['W']):8.3f}      0.000      0.000      0.000      0.000",
        f"   {p['a']:.6f}   {p['a']:.6f}   {p['a']:.6f}  90.000000  90.000000  90.000000",
        f"  {code(c['a']):9.5f}  {code(c['a']):9.5f}  {code(c['a']):9.5f}    0.00000    0.00000    0.00000",
        "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000",
        "     0.00     0.00     0.00     0.00     0.00     0.00",
    ]
    if rutile:
        L += [
            "Rutile (intensity file)",
            "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
            "   2   0   0 0.0 0.0 1.0   0   4   0   0   0         0.000   0   0   0",
            "P 42/m n m               <--Space group symbol",
            "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes",
            f"Ti     Ti      0.00000  0.00000  0.00000  {p['b_ti']:.5f}   0.12500   0   0   0    0",
            f"                  0.00     0.00     0.00  {code(c['b_ti']):7.2f}     0.00",
            f"O      O      {p['x']:.6f} {p['x']:.6f}  0.00000  {p['b_o']:.5f}   0.25000   0   0   0    0",
            f"               {code(c['x']):7.2f}  {code(c['x']):7.2f}     0.00  {code(c['b_o']):7.2f}     0.00",
            "!-------> Profile Parameters for Pattern #  1",
            "!  Scale1     Scale2     Scale3     Scale4     Scale5     Scale6   N_Scale",
            f"{p['s2']:12.6f}{0:12.5f}{0:12.5f}{0:12.5f}{0:12.5f}{0:12.5f}     1",
            f"{code(c['s2']):12.2f}{0:12.2f}{0:12.2f}{0:12.2f}{0:12.2f}{0:12.2f}",
            "!   Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model",
            f"{p['q']:11.6f}{PROFILE_RHO:11.4f}{0:11.4f}{0:11.4f}{0:11.4f}{0:11.4f}{0:11.4f}{2:4d}",
            f"{code(c['q']):11.2f}{0:11.2f}{0:11.2f}{0:11.2f}{0:11.2f}{0:11.2f}{0:11.2f}",
            "!     a          b         c        alpha      beta       gamma      #Cell Info",
            "   4.593700   4.593700   2.958100  90.000000  90.000000  90.000000",
            "       0.00       0.00       0.00       0.00       0.00       0.00",
            "!  x-Lamb1_2   Par36      Par37      Par38      Par39",
            "   0.00000     0.0000     0.0000     0.0000     0.0000",
            "      0.00       0.00       0.00       0.00       0.00",
        ]
    L += ["!  2Th1/TOF1    2Th2/TOF2  Pattern to plot", "      20.000     100.000       1"]
    if multi:
        head = [
            "COMM NaCl profile and rutile intensities", "NPATT  1  1", "W_PAT  1.0",
            "!Nph Dum Ias Nre Cry Opt Aut", f"{2 if rutile else 1:4d}   0   0   0   0   0   0",
            "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int",
            "   0   5   0   0   0   0   0   0   0   0   0   0   0   0",
            "! File names of data files", multi,
            "!Mat Pcr NLI Rpa Sym Sho", "   0   1   0   0   0   0",
            "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana", "   0   0   1   0   4   0   3  10   0   0   0",
            L[5], L[6], "!NCY  Eps  R_at  R_an  R_pr  R_gl", f"{ncy:3d}  0.01  1.00  1.00  1.00  1.00",
            "! Thmin       Step       Thmax    PSD    Sent0", "  20.000    0.0200    100.000   0.000   0.000"]
        control = lambda irf: ["!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More",  # noqa: E731
                               "   2   0   0   0   0   0   0         0.000     0   0",
                               "!Contributions (0/1) of this phase to the  1 patterns", " 1",
                               "!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  1", f"{irf:4d}   5   0   0   0",
                               "! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#  1",
                               "  0.000  0.000  1.000  1.000  0.000  0.000  0.000"]
        out = head + L[9:13]
        for line in L[13:-2]:
            if line == "   2   0   0 0.0 0.0 1.0   0   0   0   0   0        0.000     0   5   0":
                out += control(0)
            elif line == "   2   0   0 0.0 0.0 1.0   0   4   0   0   0         0.000   0   0   0":
                out += control(4)
            elif not line.startswith("!Nat Dis Ang"):
                out.append(line)
        L = out
    return "\n".join(L) + "\n"


def write_xy(name, x, y):
    with open(os.path.join(work, name), "w") as f:
        f.write("XYDATA\nTITLE synthetic profile\n!\n!\n!\n!\n")
        for a, b in zip(x, y):
            f.write(f"{a:10.4f} {b:14.4f}\n")


def write_f2(name, rows):
    with open(os.path.join(work, name), "w") as f:
        f.write("rutile F2\n(3i4,2f12.3,i4)\n0.71073 0 0 0.0 0.0 0 1 0\n")  # Iext 1: Gaussian mosaic
        for (h, k, l), i, s in rows:
            f.write(f"{h:4d}{k:4d}{l:4d}{i:12.3f}{s:12.3f}{1:4d}\n")
        f.write("   0   0   0\n")


def run_xy(name, xy):
    res = subprocess.run([zdvk, name, xy], cwd=work, capture_output=True, text=True, timeout=300)
    ref.check(res.returncode == 0, f"zdvk {name}: status {res.returncode}: {res.stdout[-1500:]}")
    ref.check("cannot run" not in res.stdout and "not part of this program" not in res.stdout,
              f"zdvk {name}: refused: {res.stdout[-600:]}")
    return res


def profile_file(name):
    """2theta, Ycalc of the .prf, and its line of reflection counts per phase."""
    lines = work_text(name + ".prf").splitlines()
    head = next(i for i, l in enumerate(lines) if l.startswith(" 2Theta"))
    npts = int(lines[1].split()[1])
    rows = np.array([[float(v) for v in l.split("\t")[:3]] for l in lines[head + 1:head + 1 + npts]])
    return rows[:, 0], rows[:, 2], [int(v) for v in lines[2].split()], lines[head + 1 + npts:]


def all_species(name):
    """Element -> (f', f'') of every scattering block of the listing."""
    out = {}
    for block in listing(name).split("X-ray scattering coeff. (A1, B1, A2,...C, f(0), Z, Dfp,Dfpp)")[1:]:
        for l in block.splitlines()[1:]:
            p = l.split()
            if not p:
                continue
            if len(p) != 14:
                break
            out[p[0].capitalize()] = (float(p[12]), float(p[13]))
    return out


def case_profile():
    from cctbx import crystal
    cs = crystal.symmetry((4.5937, 4.5937, 2.9581, 90, 90, 90), "P 42/m n m")
    idx = list(miller.build_set(cs, anomalous_flag=False, d_min=0.8).indices())
    fixed = {k: 0 for k in PROFILE_CODES}
    x = np.arange(20.0, 100.0001, 0.02)
    # The true model on a flat pattern and placeholder intensities: the
    # profile of NaCl alone and the F^2 of rutile.
    write_xy("truth.xy", x, np.full(x.size, 100.0))
    write_f2("truth2.hkl", [(h, 1.0, 1.0) for h in idx])
    write("truth.pcr", profile_pcr(PROFILE_TRUE, 1, fixed))
    write("nacl.pcr", profile_pcr(PROFILE_TRUE, 1, fixed, rutile=False))
    run_xy("truth", "truth.xy")
    run_xy("nacl", "truth.xy")
    tx, ycalc, counts, marks = profile_file("truth")
    _, ynacl, _, _ = profile_file("nacl")
    ref.check(np.array_equal(ycalc, ynacl), "the intensity phase changes the calculated profile")
    ref.check(counts[:2] == [12, 0] and len(marks) == 12 and not any("(  0  0  2)" in l for l in marks),
              f"the profile file marks the rutile rows: counts {counts}, {len(marks)} marks")
    rows = reflection_list("truth")
    ref.check(len(rows) == len(idx), f"{len(rows)} rutile rows listed for {len(idx)} read")
    F2 = np.array([rows[h][3] for h in idx])
    xs = cctbx_xray.structure(crystal_symmetry=cs, scatterers=cctbx_xray.flex.xray_scatterer([
        cctbx_xray.scatterer("Ti", (0, 0, 0), PROFILE_TRUE["b_ti"] / (8 * np.pi ** 2)),
        cctbx_xray.scatterer("O", (PROFILE_TRUE["x"], PROFILE_TRUE["x"], 0), PROFILE_TRUE["b_o"] / (8 * np.pi ** 2))]))
    species = all_species("truth")
    ref.check("Ti" in species and species["Ti"][0] > 0.0, f"rutile's f' are not those of Mo: {species}")
    theirs = cctbx_f2(xs, miller.flex.miller_index(idx), species)
    rel = np.abs(F2 - theirs) / theirs
    ref.check(np.max(rel) < 2e-3, f"rutile F^2 against cctbx: largest relative difference {np.max(rel):.2e}")
    # The global Chi2 holds the intensities' residual beside the profile's:
    # the true profile with rutile's scale off.
    write("offscale.pcr", profile_pcr(dict(PROFILE_TRUE, s2=0.04), 1, fixed))
    write_xy("offscale.xy", tx, ycalc)
    write_f2("offscale2.hkl", [(h, i, 0.03 * i + 0.5) for h, i in zip(idx, [rows[h][2] for h in idx])])
    res = run_xy("offscale", "offscale.xy")
    off = [v for v in reflection_list("offscale").values() if v[6]]
    R = sum(v[5] * (v[0] - v[2]) ** 2 for v in off)
    chi2 = [float(v) for v in re.findall(r"Global user-weigthed Chi2 \(Bragg contrib.\):\s*(\S+)", res.stdout)]
    ref.check(chi2 and R / (tx.size + len(off)) <= chi2[-1] * 1.001 <= 1.002 * R / len(off),
              f"global Chi2 {chi2[-1:]} without the intensities' residual {R:.1f} ({len(off)} observations)")
    # Data of the true model, refined from the start: both phases come back.
    write_xy("mixed.xy", tx, ycalc)
    Ic = np.array([rows[h][2] for h in idx])
    corr = np.array([rows[h][4] for h in idx])
    ref.check(np.allclose(Ic, PROFILE_TRUE["s2"] * F2 * corr, rtol=1e-3, atol=2e-3) and corr.min() < 0.9,
              f"rutile's extinction: corrections {corr.min()} to {corr.max()}")
    write_f2("rutile.hkl", [(h, i, 0.03 * i + 0.5) for h, i in zip(idx, Ic)])
    # Both layouts of the control file (the single-pattern one and NPATT 1).
    for name, multi, irf_line in (("mixed", None, r"(?m)^ +2 +0 +0 +0\.0 +0\.0 +1\.0 +0 +4 "),
                                  ("multi", "mixed.xy", r"(?m)^!Irf Npr.*#  1\n +4 ")):
        refine_profile_and_intensities(name, multi, irf_line, len(idx))
    profile_clusters(cs, xs, species)
    # An intensity file without a reflection beside the profile's rows is an error, not an empty phase.
    text = profile_pcr(PROFILE_START, 30, PROFILE_CODES)
    write("empty.pcr", text)
    write_f2("empty2.hkl", [])
    res = subprocess.run([zdvk, "empty", "mixed.xy"], cwd=work, capture_output=True, text=True, timeout=300)
    out = res.stdout + res.stderr
    ref.check(res.returncode == 1 and "Zero reflections" in out and "empty2.hkl, line" in out,
              f"an empty intensity file: status {res.returncode}: {out[-600:]}")
    ref.check(work_text("empty.pcr") == text, "the control file was replaced after the error")


def profile_clusters(cs, xs, species):
    """Rutile as powder clusters (iPow 2) beside the NaCl profile: k m LP F^2 summed over groups of
    reflections by numpy, cctbx's F^2; the start scale a quarter of the true one."""
    lam, cthm, mur = 0.71073, 0.8, 0.3
    ms = miller.build_set(cs, anomalous_flag=False, d_min=0.8)
    ms = ms.select(~ms.sys_absent_flags().data()).sort(by_value="resolution")
    idx = list(ms.indices())
    mult = np.array(ms.multiplicities().data())
    s2 = (lam * np.array([0.5 / cs.unit_cell().d(h) for h in idx])) ** 2
    lp = np.exp(((0.375 * s2 + 0.0927) * mur - (1.7133 - 0.0368 * s2)) * mur) / (2 * s2 * np.sqrt(1 - s2)) * (
        1 + cthm * (1 - 2 * s2) ** 2)
    k_true = 0.01
    inten = k_true * mult * lp * cctbx_f2(xs, miller.flex.miller_index(idx), species)
    lines, groups = [], 0
    for i, h in enumerate(idx):
        # Every third reflection is carried into the next line's sum.
        if i % 3 == 0 and i + 1 < len(idx):
            lines.append(f"{h[0]:4d}{h[1]:4d}{h[2]:4d}{-1.0:14.4f}{1.0:12.4f}{0:4d}")
            continue
        total = inten[i] + (inten[i - 1] if i % 3 == 1 else 0.0)
        lines.append(f"{h[0]:4d}{h[1]:4d}{h[2]:4d}{total:14.4f}{0.01 * total + 0.1:12.4f}{0:4d}")
        groups += 1
    name = "clusters"
    write(name + "2.hkl", "\n".join(["rutile clusters", "(3i4,2f14.4,i4)", f"{lam} 0 2 {mur} 0.0 0 0 0",
                                      f"{cthm} 0.0 {mur}"] + lines + ["   0   0   0"]) + "\n")
    start = dict(PROFILE_START, x=PROFILE_TRUE["x"], b_ti=PROFILE_TRUE["b_ti"], b_o=PROFILE_TRUE["b_o"], s2=k_true / 4)
    codes = dict(PROFILE_CODES, x=0, b_ti=0, b_o=0, q=0)
    write(name + ".pcr", profile_pcr(start, 30, codes))
    run_xy(name, "mixed.xy")
    got = final_parameters(name)
    a = agreement(name)
    t = listing(name)
    ref.check(a["N"] == groups and " Powder integrated intensities of peak-clusters (C.W.)" in t,
              f"clusters: {a['N']} observations for {groups} clusters")
    ref.check(codes["s2"] in got and abs(got[codes["s2"]][1] - k_true) < 2e-3 * k_true,
              f"clusters: rutile scale {got.get(codes['s2'])} against {k_true}")
    r = re.search(r"=> Scale factors of phase  2 multiplied by the ratio of observed to calculated intensities: *(\S+)", t)
    ref.check(r is not None and abs(float(r.group(1)) - 4.0) < 0.01, f"clusters: the scale estimate {r and r.group(1)}")
    for key in ("a", "W"):
        nm, v, sg = got.get(codes[key], ("?", float("nan"), 0.0))
        ref.check(abs(v - PROFILE_TRUE[key]) <= max(3 * sg, 1e-4 * PROFILE_TRUE[key]),
                  f"clusters: NaCl {nm} {v} ({sg}) against {PROFILE_TRUE[key]}")


def refine_profile_and_intensities(name, multi, irf_line, n_obs):
    write(name + ".pcr", profile_pcr(PROFILE_START, 30, PROFILE_CODES, multi=multi))
    shutil.copy(os.path.join(work, "rutile.hkl"), os.path.join(work, name + "2.hkl"))
    start = work_text(name + ".pcr")
    res = run_xy(name, "mixed.xy")
    got = final_parameters(name)
    ref.check(len(got) == len(PROFILE_CODES), f"{name}: {len(got)} refined parameters listed")
    for key, num in PROFILE_CODES.items():
        if num not in got:
            continue
        nm, v, sg = got[num]
        want = PROFILE_TRUE[key]
        # The intensity phase from exact data; the profile from data written to the .prf's digits.
        tol = 0.1 * sg if key in ("s2", "x", "b_ti", "b_o", "q") else max(3 * sg, 1e-4 * abs(want))
        ref.check(abs(v - want) <= tol, f"{name} {nm}: refined {v} ({sg}), true {want}")
    a = agreement(name)
    ref.check(a["N"] == n_obs and a["RF2"] < 0.01, f"{name}: rutile agreement: {a}")
    frac = re.findall(r"Fract\(%\):\s*([-\d.]+)", listing(name))
    ref.check(frac and abs(float(frac[-1]) - 100.0) < 1e-3, f"{name}: NaCl weight fraction: {frac[-1:]}")
    chi2 = [float(v) for v in re.findall(r"Global user-weigthed Chi2 \(Bragg contrib.\):\s*(\S+)", res.stdout)]
    ref.check(chi2 and chi2[-1] < 1e-2 * chi2[0], f"{name}: global Chi2 of both data sets: {chi2[:1]} -> {chi2[-1:]}")
    # The rewritten control file keeps the intensity phase and reruns to the same values.
    new = work_text(name + ".pcr")
    ref.check(new != start and re.search(irf_line, new), f"{name}: the rewritten control file lost rutile's Irf 4")
    again = name + "_again"
    write(again + ".pcr", new)
    shutil.copy(os.path.join(work, "rutile.hkl"), os.path.join(work, again + "2.hkl"))
    run_xy(again, "mixed.xy")
    rerun = final_parameters(again)
    intensity = {PROFILE_CODES[k] for k in ("s2", "x", "b_ti", "b_o", "q")}
    for num, (nm, v, sg) in got.items():
        w = rerun.get(num, (nm, float("nan"), 0.0))[1]
        # The profile's own parameters settle slowly on data of few digits.
        tol = 0.1 * sg if num in intensity else 3 * sg
        ref.check(abs(w - v) <= tol + 1e-6 * abs(v), f"{again} {nm}: {w} against {v} ({sg})")
    b = agreement(again)
    ref.check(abs(b["wR2"] - a["wR2"]) <= 0.01 + 0.01 * a["wR2"], f"{again}: wR2 {b['wR2']} against {a['wR2']}")


def two_patterns(text, second):
    """The one-pattern multi layout of profile_pcr turned into NPATT 2: the
    same pattern twice (its data in the file second), every per-pattern line
    repeated."""
    L = text.splitlines()
    out = []
    i = 0
    while i < len(L):
        line = L[i]
        if line.startswith("NPATT"):
            out.append("NPATT  2  1  1")
        elif line.startswith("W_PAT"):
            out.append("W_PAT  1.0  1.0")
        elif line.startswith("! File names"):
            out += [line, L[i + 1], second]
            i += 1
        elif line.startswith(("!Job Npr", "!Ipr Ppl", "! Lambda1", "! Thmin")):
            out += [line, L[i + 1], L[i + 1]]
            i += 1
        elif line.startswith("!Contributions (0/1)"):
            out += ["!Contributions (0/1) of this phase to the  2 patterns", " 1 1"]
            i += 1
        elif line.startswith("!Irf Npr"):
            out += L[i:i + 4] + L[i:i + 4]
            i += 3
        elif "!Number of refined parameters" in line:
            out += [line] + L[i + 1:i + 4] + L[i + 1:i + 4]  # zero and background of each pattern
            i += 3
        elif "<--Space group symbol" in line:
            k = i + 1
            if L[k].startswith("!Atom   Typ"):
                k += 1
            while L[k][:1].isalpha():  # an atom and its codes
                k += 2
            e, n = k, 0
            while n < 8:  # the phase's eight lines of values and codes of a pattern
                n += not L[e].startswith("!")
                e += 1
            out += L[i:k] + L[k:e] + L[k:e]
            i = e - 1
        else:
            out.append(line)
        i += 1
    return "\n".join(out) + "\n"


def rutile_two_patterns(name):
    """The rutile reflections to d = 0.8 with made-up intensities, the fixed
    profile codes, and two equal patterns name.xy and name_copy.xy."""
    from cctbx import crystal
    cs = crystal.symmetry((4.5937, 4.5937, 2.9581, 90, 90, 90), "P 42/m n m")
    idx = list(miller.build_set(cs, anomalous_flag=False, d_min=0.8).indices())
    x = np.arange(20.0, 100.0001, 0.02)
    for f in (name + ".xy", name + "_copy.xy"):
        write_xy(f, x, 100.0 + 20.0 * np.sin(x))
    return {k: 0 for k in PROFILE_CODES}, [(h, 2.0 + 0.5 * i, 0.2) for i, h in enumerate(idx)]


def case_wpat():
    """The pattern weights enter the global Chi2 once, for a pattern of
    intensities alone as for a profile with an intensity phase: one pattern
    and the same pattern given twice (W_PAT 1 and 1, each 0.5 once
    normalised) list the same global Chi2 and the same agreement."""
    fixed, rows = rutile_two_patterns("wpat")
    for nacl in (1, 0):
        chi2 = {}
        for npatt in (1, 2):
            name = f"wpat{nacl}_{npatt}"
            text = profile_pcr(dict(PROFILE_TRUE, s2=0.04), 1, fixed, multi="wpat.xy")
            if not nacl:  # NaCl (the first phase) left out: the pattern holds intensities only
                i, j = text.index("\nNaCl\n"), text.index("\nRutile (intensity file)\n")
                text = text[:i] + text[j:]
                text = text.replace("!Nph Dum Ias Nre Cry Opt Aut\n   2 ", "!Nph Dum Ias Nre Cry Opt Aut\n   1 ", 1)
            if npatt == 2:
                text = two_patterns(text, "wpat_copy.xy")
            write(name + ".pcr", text)
            phase = "2" if nacl else "1"
            for f in ([phase + ".hkl"] if npatt == 1 else [phase + "_1.hkl", phase + "_2.hkl"]):
                write_f2(name + f, rows)
            res = run_xy(name, "wpat.xy")
            g = [float(v) for v in re.findall(r"Global user-weigthed Chi2 \(Bragg contrib.\):\s*(\S+)", res.stdout)]
            ref.check(len(g) > 0, f"{name}: no global Chi2 listed")
            chi2[npatt] = (g[-1] if g else float("nan"), agreement(name))
        (g1, a1), (g2, a2) = chi2[1], chi2[2]
        ref.check(abs(g2 / g1 - 1.0) < 2e-3, f"NaCl {nacl}: global Chi2 {g1} of one pattern, {g2} of the same twice")
        for key in ("RF2", "wR2", "Chi2", "N"):
            ref.check(abs(a1[key] - a2[key]) <= 1e-3 * abs(a1[key]) + 1e-6,
                      f"NaCl {nacl}: the intensities' {key}: {a1[key]} of one pattern, {a2[key]} of two")

def case_unused():
    """A pattern switched off on the NPATT line still reads the integrated
    intensities of its phase; its reflections take no part in the cycles."""
    fixed, rows = rutile_two_patterns("unused")
    text = profile_pcr(dict(PROFILE_TRUE, s2=0.04), 1, fixed, multi="unused.xy")
    i, j = text.index("\nNaCl\n"), text.index("\nRutile (intensity file)\n")
    text = text[:i] + text[j:]
    text = text.replace("!Nph Dum Ias Nre Cry Opt Aut\n   2 ", "!Nph Dum Ias Nre Cry Opt Aut\n   1 ", 1)
    text = two_patterns(text, "unused_copy.xy").replace("NPATT  2  1  1", "NPATT  2  1  0", 1)
    write("un.pcr", text)
    write_f2("un1_1.hkl", rows)
    write_f2("un1_2.hkl", rows)
    second = os.path.join(work, "un1_2.hkl")
    with open(second) as f:
        body = f.read()
    with open(second, "w") as f:
        f.write(body.replace("rutile F2\n", "rutile F2 of the unused pattern\n", 1))
    run_xy("un", "unused.xy")
    out = listing("un")
    ref.check(out.count(" => Header of the Integrated Intensity file:") == 2 and
              " -> Title: rutile F2 of the unused pattern" in out,
              "unused: the intensities of the pattern switched off are not read")


def case_units():
    """The same data in other units: Fo^2 and sigma times f from 1e-6 to 1e6 give
    the same chi2, R factors and parameters (the scale times f); F data with
    F = 0 (sigma(F^2) = 0) take a variance floor that scales with the data and
    the listing counts them."""
    xs = thpp_structure()
    fo = thpp_merged(xs)
    codes = thpp_codes(xs)
    idx = list(fo.indices())
    Fo, S = np.array(fo.data()), np.array(fo.sigmas())

    def refine(name, rows, itypdata, scale):
        with open(os.path.join(work, name + ".int"), "w") as f:
            f.write(f"thpp in other units\n(3i4,2f24.12,i4)\n{LAMBDA} {itypdata} 0 0.0 0.0 0 0 0\n")
            for (h, k, l), i, s_ in rows:
                f.write(f"{h:4d}{k:4d}{l:4d}{i:24.12f}{s_:24.12f}{1:4d}\n")
            f.write("   0   0   0\n")
        text = pcr_text(xs, "thpp units", 8, codes, scale=0.3, scale_code=1)
        write(name + ".pcr", text.replace(f"{0.3:12.6f}", f"{scale:12.4e}", 1))
        if run(name).returncode != 0:
            return None
        floored = re.search(r"Reflections of sigma 0 given the variance floor.*:\s*(\d+)", listing(name))
        return agreement(name), final_parameters(name), int(floored.group(1)) if floored else None

    def same(tag, a, b, f):
        (ga, pa, _), (gb, pb, _) = a, b
        for key in ("Chi2", "wR2", "R1", "GoF", "N"):
            ref.check(abs(ga[key] - gb[key]) <= 2e-3 * abs(ga[key]) + 1e-6, f"{tag}: {key} {gb[key]} against {ga[key]} at f = 1")
        for num, (nm, v, e) in pa.items():
            w = pb.get(num, (nm, float("nan"), 0.0))[1]
            if num == 1:
                ref.check(abs(w / f - v) <= 1e-3 * abs(v), f"{tag}: scale {w} is f times {v}")
            else:
                ref.check(abs(w - v) <= 0.02 * e, f"{tag}: {nm} {w} against {v} at f = 1 (esd {e})")

    base = None
    for j, f in enumerate((1.0, 1e-6, 1e-5, 1e-4, 1e6)):
        got = refine(f"thpp_u{j}", [(h, i * f, s_ * f) for h, i, s_ in zip(idx, Fo, S)],
                     0, 0.3 * f)
        if got is None:
            return
        ref.check(got[2] == 0, f"F^2 times {f:g}: {got[2]} reflections floored, none has sigma 0")
        if base is None:
            base = got
        else:
            same(f"F^2 times {f:g}", base, got, f)
    # F data: sqrt(Fo^2), sigma(F) = sigma / (2 F); three reflections with F = 0.
    use = Fo > 4 * S
    F = np.sqrt(np.where(use, Fo, 0.0))
    sF = np.where(use, S / (2 * np.maximum(F, 1e-9)), 1.0)
    zero = set(np.flatnonzero(use)[[5, 50, 120]])
    rows = [(idx[i], 0.0 if i in zero else F[i], sF[i]) for i in range(len(idx)) if use[i]]
    base = None
    for j, f in enumerate((1.0, 1e-3, 1e3)):
        got = refine(f"thpp_f{j}", [(h, v * f, e * f) for h, v, e in rows], 1, 0.3 * f * f)
        if got is None:
            return
        ref.check(got[2] == 3, f"F times {f:g}: {got[2]} reflections floored, 3 have F = 0")
        if base is None:
            base = got
        else:
            same(f"F times {f:g}", base, got, f * f)


def case_summary():
    """The .sum of a single-crystal refinement: its scale and extinction under
    their own names (not a powder block with the extinction as a second
    preferred-orientation line), the number of reflections read, and RMub
    -100 (every reflection) written as a number in the listing."""
    xs = thpp_structure()
    fo = thpp_merged(xs)
    codes = thpp_codes(xs)
    name = "thpp_sum"
    write_int(os.path.join(work, name + ".int"), fo)
    text = pcr_text(xs, "thpp summary", 6, codes, scale=0.3, scale_code=1, ext=0.01, ext_code=max(max(c) for c in codes) + 1,
                    ext_model=1)
    nat = xs.scatterers().size()
    head = f"{nat:4d}   0   0 0.0 0.0 1.0   0   4   0   0   0         0.000   0   0   0"
    text = text.replace(head, head[:-1] + "1\n!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains"
                        "\n   0   0   0   0   0   0  1.0000  1.0000 -100.0000  0.0000    0      0      0      0", 1)
    write(name + ".pcr", text)
    res = run(name)
    if res.returncode != 0:
        return
    # The cycles of a single crystal calculate no profile.
    ref.check("Calculation of Yi for all points" not in res.stdout and "CYCLE:" in res.stdout,
              "the cycles of a single crystal announce no profile calculation")
    summ = work_text(name + ".sum")
    ext = [v for v in final_parameters(name).values() if v[0].startswith("Ext")]
    ref.check("Preferred orientation" not in summ, "the .sum has no preferred orientation for a single crystal")
    m = re.search(r" => Extinction parameters: \n\s+(\S+)\s+(\S+)", summ)
    ref.check(m is not None and len(ext) == 1 and abs(float(m.group(1)) - ext[0][1]) <= 1e-5 and
              abs(float(m.group(2)) - ext[0][2]) <= 1e-5, f"the .sum's extinction {m.groups() if m else None} against the .out's {ext}")
    m = re.search(r" => Scale factors \( 1: 6\): \n\s+(\S+)", summ)
    scale = final_parameters(name)[1][1]
    ref.check(m is not None and abs(float(m.group(1)) - scale) <= 1e-5 * scale, f"the .sum's scale factor against {scale}")
    n = re.findall(r"No. of reflections for pattern#:\s+1:\s+(\S+)", summ)
    ref.check(n == [str(fo.size())], f"the .sum counts {n} reflections, {fo.size()} were read")
    out = listing(name)
    ref.check("Reflections included only when F2>-100.0* sF2" in out and "F2>****" not in out,
              "RMub -100 written as a number in the listing")
    for powder in (" => Eta(p-Voigt)", " => Halfwidth parameters", " => Preferred orientation:",
                   " => Asymmetry parameters", " => Size   parameters"):
        ref.check(powder not in out, f"the listing of a single crystal has the powder line '{powder}'")
    m = re.findall(r" => Scale factors \( 1: 6\): \n\s+(\S+)\s+(\S+)\s+(\S+)", out)
    ref.check(len(m) >= 6 and abs(float(m[-1][0]) - scale) <= 1e-5 * scale,
              f"the listing's scale factors of the cycles {m[-1:] if m else None} against {scale}")
    m = re.findall(r" => Extinction Parameters: \n\s+(\S+)\s+(\S+)\s+(\S+)", out)
    ref.check(m and abs(float(m[-1][0]) - ext[0][1]) <= 1e-5 and abs(float(m[-1][2]) - ext[0][2]) <= 1e-5,
              f"the listing's extinction {m[-1:] if m else None} against {ext}")
    a = agreement(name)
    ref.check(a["N"] == fo.size() - int(sum(fo.sys_absent_flags().data())), f"RMub -100: {a['N']} observations used")


def final_block(text):
    """The last R-factor block of the integrated intensities: {label: value}."""
    start = text.rfind("     R-Factors and Chi2 for Integrated Intensity Pattern #")
    if start < 0:
        return {}
    out = {}
    for l in text[start:].splitlines()[2:]:
        mm = re.match(r"^ =>\s+(RF2 -factor|RF2w-factor|RF  -factor|Chi2\(Intens\)|RF2 - fundamental reflections|"
                      r"RF  - fundamental reflections|RF2w- fundamental reflections|RF2 - satellite   reflections|"
                      r"RF  - satellite   reflections|RF2w- satellite   reflections)\s*:\s*(\S+)\s*$", l)
        if mm:
            out[mm.group(1)] = float(mm.group(2))
        elif out and not l.startswith(" => Phase:"):
            break
    return out


def part_listing(text, title):
    """The reflection lines under the last heading `title` of the listing (up to the next blank line)."""
    start = text.rfind(title)
    if start < 0:
        return None
    out = []
    for l in text[start:].splitlines()[2:]:
        if not l.strip() or l.lstrip().startswith("=>"):
            break
        out.append(l)
    return out


def case_rfactors():
    """The final R-factor block of a phase with a propagation vector, in the .sum and the .out: RF2, RF2w, RF and
    Chi2(Intens), then RF2, RF and RF2w of the fundamental and of the satellite reflections, against numpy on
    the rows of the reflection list; a set of satellites only gives 0 for the fundamentals."""
    rng = np.random.default_rng(5)
    fund = [(1, 1, 0), (0, 1, 0), (2, 0, 0), (1, 0, 1), (0, 2, 0), (2, 1, 0), (1, 2, 1), (0, 0, 2)]  # none a satellite's h, k, l
    sats = [(0, 0, 1), (0, 1, 1), (1, 0, 0), (-1, 1, 2), (0, 2, 1), (1, 1, 1), (-2, 0, 1), (0, 1, 2)]

    def write_hkl(rows):
        with open(os.path.join(work, "rf.int"), "w") as f:
            f.write("fundamentals and satellites\n(4i4,2f12.4,i4)\n1.2 0 0 0.0 0.0 0 0 0\n   1\n   1   0.50000   0.00000   0.00000\n")
            for (h, k, l), iv, o, sg, *c in rows:
                f.write(f"{h:4d}{k:4d}{l:4d}{iv:4d}{o:12.4f}{sg:12.4f}{c[0] if c else 1:4d}\n")
            f.write("   0   0   0   0\n")

    for label, with_fund in (("mixed", True), ("satellites only", False)):
        rows = [(t, 1, 50.0 + 10 * i, 2.0) for i, t in enumerate(sats)]
        if with_fund:
            rows += [(t, 0, 20.0 + 5 * i, 1.5) for i, t in enumerate(fund)]
        write_hkl(rows)
        write("rf.pcr", magnetic_pcr("fundamentals and satellites", 1, scale_code=0).replace("MAG_MERGE\n", ""))
        if run("rf").returncode != 0:
            return
        # Observed values near the calculated ones, then one more run.
        lst = reflection_list("rf")
        rows = [(t, iv, max(0.5, lst[t][2] * (1 + 0.1 * rng.standard_normal()) + 3.0), 1.0 + 0.05 * lst[t][2])
                for t, iv, _, _ in rows if t in lst]
        rows[0] = rows[0] + (0,)  # code 0: listed, not used
        write_hkl(rows)
        if run("rf").returncode != 0:
            return
        lst = reflection_list("rf")
        ivk = {t[0]: t[1] for t in rows}
        use = [t for t, v in lst.items() if v[6]]
        Fo = np.array([lst[t][0] for t in use])
        Ic = np.array([lst[t][2] for t in use])
        w = np.array([lst[t][5] for t in use])
        sat = np.array([ivk[t] != 0 for t in use])

        def three(sel):
            fo, ic, ww = Fo[sel], Ic[sel], w[sel]
            if np.sum(np.sqrt(np.maximum(fo, 0))) <= 1:
                return 0.0, 0.0, 0.0
            return (100 * np.sum(np.abs(fo - ic)) / np.sum(np.abs(fo)),
                    100 * np.sum(np.abs(np.sqrt(np.maximum(fo, 0)) - np.sqrt(np.maximum(ic, 0)))) / np.sum(np.sqrt(np.maximum(fo, 0))),
                    100 * np.sqrt(np.sum(ww * (fo - ic) ** 2) / np.sum(ww * fo ** 2)))
        allv, fv, sv = three(np.ones(len(use), bool)), three(~sat), three(sat)
        want = {"RF2 -factor": allv[0], "RF  -factor": allv[1], "RF2w-factor": allv[2],
                "RF2 - fundamental reflections": fv[0], "RF  - fundamental reflections": fv[1],
                "RF2w- fundamental reflections": fv[2], "RF2 - satellite   reflections": sv[0],
                "RF  - satellite   reflections": sv[1], "RF2w- satellite   reflections": sv[2]}
        for ext in (".sum", ".out"):
            got = final_block(work_text("rf" + ext))
            ref.check(set(want) <= set(got) and "Chi2(Intens)" in got, f"rfactors {label}: the block of rf{ext}: {sorted(got)}")
            for k, v in want.items():
                if k in got:
                    ref.check(abs(got[k] - v) <= max(2e-3 * abs(v), 1e-3), f"rfactors {label}: {k} of rf{ext} {got[k]}, numpy {v:.4f}")
        ref.check(with_fund or fv == (0.0, 0.0, 0.0), f"rfactors {label}: no fundamentals give 0")
        if not with_fund:
            continue
        # The F^2 listing: observation, calculated and magnetic intensity, Delta/sigma, remark, and the
        # interaction vector Mi = Ms - (Ms.e)e of the unit scattering vector e, in Cartesian axes by cctbx.
        head = " => F2cal= scale*Corr*F2"
        t = listing("rf")
        cols = t[t.rfind(head):].splitlines()[1]
        ref.check(cols.startswith("   h   k   l ivk   cod      F2obs         F2cal      F2cal(mag)     Dif/sig   Extinction(y)"
                                  "      Sinthet/lamb  Lambda/2-Contr    RMsFx"), f"rfactors: the listing's columns {cols[:80]}")
        lines = part_listing(t, head) or []
        ref.check(len(lines) == len(lst), f"rfactors: {len(lines)} listing lines, {len(lst)} reflections")
        uc = uctbx.unit_cell((5.0, 5.5, 6.0, 90, 97, 90))
        A = np.array(uc.orthogonalization_matrix()).reshape(3, 3)
        axes = A / np.linalg.norm(A, axis=0)
        B = np.linalg.inv(A).T
        worst_i = worst_d = worst_m = 0.0
        for l in lines:
            p = l[:88].split()
            h = (int(p[0]), int(p[1]), int(p[2]))
            fo, ic, dsig, remark = float(p[5]), float(p[6]), float(p[8]), l[88:93]
            v = lst[h]
            worst_i = max(worst_i, abs(fo - v[0]), abs(ic - v[2]) - 1e-4 * abs(v[2]))
            want_d = (v[0] - v[2]) * np.sqrt(v[5]) if v[6] else 0.0
            worst_d = max(worst_d, abs(dsig - want_d) - 1e-3 * abs(want_d))
            ref.check((remark == " Excl") == (not v[6]), f"rfactors: remark {remark!r} of {h}, used {v[6]}")
            vec = [float(x) for x in l[121:].split()]
            ms = axes @ (np.array(vec[0:6:2]) + 1j * np.array(vec[1:6:2]))
            mi = axes @ (np.array(vec[6:12:2]) + 1j * np.array(vec[7:12:2]))
            q = B @ (np.array(h, float) + (np.array([0.5, 0, 0]) if ivk[h] else 0))
            e = q / np.linalg.norm(q)
            worst_m = max(worst_m, np.max(np.abs(mi - (ms - np.dot(e, ms) * e))))
        ref.check(worst_i < 6e-4, f"rfactors: listing F2obs and F2cal against the list by {worst_i:.2e}")
        ref.check(worst_d < 2e-3, f"rfactors: listing Dif/sig against (Fo-Fc)sqrt(w) by {worst_d:.2e}")
        ref.check(worst_m < 2e-5, f"rfactors: Mi against Ms - (Ms.e)e by {worst_m:.2e}")
        ref.check(any(not v[6] for v in lst.values()), "rfactors: a reflection below the threshold is listed")


def case_chi2intens():
    """Chi2(Intens) of the final R-factor block over the observations less the refined parameters of the phase's
    atoms (the scale factor is not one of them), against numpy on the rows of the reflection list."""
    rows = [((0, 0, 1), 1, 60.0, 2.0), ((0, 1, 1), 1, 45.0, 2.0), ((1, 0, 0), 1, 80.0, 3.0), ((-1, 1, 2), 1, 30.0, 1.5),
            ((0, 2, 1), 1, 25.0, 1.5), ((1, 1, 1), 1, 40.0, 2.0), ((-2, 0, 1), 1, 20.0, 1.0), ((0, 1, 2), 1, 35.0, 2.0),
            ((1, 1, 0), 0, 22.0, 1.5), ((0, 1, 0), 0, 18.0, 1.5), ((2, 0, 0), 0, 30.0, 2.0), ((1, 0, 1), 0, 26.0, 1.5)]
    with open(os.path.join(work, "c2.int"), "w") as f:
        f.write("chi2\n(4i4,2f12.4,i4)\n1.2 0 0 0.0 0.0 0 0 0\n   1\n   1   0.50000   0.00000   0.00000\n")
        for (h, k, l), iv, o, sg in rows:
            f.write(f"{h:4d}{k:4d}{l:4d}{iv:4d}{o:12.4f}{sg:12.4f}{1:4d}\n")
        f.write("   0   0   0   0\n")
    base = magnetic_pcr("chi2", 3, scale_code=1).replace("MAG_MERGE\n", "")
    moment = base.replace("                  0.00    0.00    0.00    0.00    0.00    0.00    0.00    0.00",
                          "                  0.00    0.00    0.00    0.00    0.00   21.00    0.00    0.00", 1)
    moment = moment.replace("       1    !Number of refined parameters", "       2    !Number of refined parameters")
    for label, text, own in (("scale only", base, 0), ("scale and a moment", moment, 1)):
        write("c2.pcr", text)
        if run("c2").returncode != 0:
            return
        lst = reflection_list("c2")
        use = [v for v in lst.values() if v[6]]
        want = sum(v[5] * (v[0] - v[2]) ** 2 for v in use) / (len(use) - own)
        for ext in (".sum", ".out"):
            got = final_block(work_text("c2" + ext)).get("Chi2(Intens)")
            ref.check(got is not None and abs(got - want) <= 5e-3 * want,
                      f"chi2intens {label}: Chi2(Intens) of c2{ext} {got}, numpy {want:.4f} over {len(use)} - {own}")


def case_names():
    """The reflections of a single crystal come from the data file named on
    the command line before the job's CODE1.hkl: with a d.int beside a
    t1.hkl that holds other reflections, `zdvk t d.int` reads d.int."""
    xs = thpp_structure()
    fo = thpp_merged(xs)
    write_int(os.path.join(work, "d.int"), fo)
    few = fo.select(miller.flex.size_t(range(10)))
    write_int(os.path.join(work, "t1.hkl"), few)
    write("t.pcr", pcr_text(xs, "thpp names", 1, [(0, 0, 0, 0)] * xs.scatterers().size(), scale=1.0))
    res = subprocess.run([zdvk, "t", "d.int"], cwd=work, capture_output=True, text=True, timeout=300)
    ref.check(res.returncode == 0, f"zdvk t d.int ended with status {res.returncode}: {res.stdout[-1500:]}")
    if res.returncode == 0:
        rows = reflection_list("t")
        ref.check(len(rows) == fo.size(), f"{len(rows)} rows listed: d.int holds {fo.size()}, t1.hkl {few.size()}")


def case_lines():
    """Reflection lines taken as they stand: a sigma below 1e-8 becomes 2 and
    the line counts; a domain outside 0 to 24 stores the line excluded; a
    DLIM of the phase drops the lines beyond it, before they are counted."""
    xs = thpp_structure()
    uc = xs.unit_cell()
    d110, d200 = uc.d((1, 1, 0)), uc.d((2, 0, 0))
    head = ["integrated intensities", "(3i4,2f12.3,i4)", f"{LAMBDA} 0 0 0.0 0.0 0 0 0",
            "   1   1   0     100.000       2.000   1", "   2   0   0      50.000       1.000   1"]
    small, large = (d110, d200) if d110 < d200 else (d200, d110)
    cases = [  # tag, extra lines, DLIM, observed, total, sigma of the extra line
        ("sigma0", ["   0   1   1      10.000       0.000   1"], None, 3, 3, 2.0),
        ("sigmaneg", ["   0   1   1      10.000      -1.000   1"], None, 3, 3, 2.0),
        ("domain25", ["   0   1   1      10.000       1.000  25", "   1   0   1      10.000       1.000  -1"], None, 2, 4, None),
        ("dlim", [], 0.5 * (small + large), 1, 1, None),
    ]
    for tag, extra, dlim, nobs, ntot, sig in cases:
        name = "lines_" + tag
        title = "lines " + tag + (f" DLIM 1 {dlim:.4f}" if dlim is not None else "")
        pcr = pcr_text(xs, title, 1, [(0, 0, 0, 0)] * xs.scatterers().size(), scale=1.0)
        write(name + ".pcr", pcr)
        write(name + ".int", "\n".join(head + extra) + "\n")
        if run(name).returncode != 0:
            continue
        out = listing(name)
        m = re.search(r" -> Nobserv \(I>n\*sigma\):\s*(\d+) -> Total Number of reflections:\s*(\d+)", out)
        ref.check(m is not None and (int(m.group(1)), int(m.group(2))) == (nobs, ntot),
                  f"{tag}: observed and total {m.groups() if m else None}, expected {(nobs, ntot)}")
        if sig is not None:
            rows = reflection_list(name)
            ref.check((0, 1, 1) in rows and abs(rows[(0, 1, 1)][1] - sig) < 1e-3,
                      f"{tag}: sigma of 0 1 1 {rows.get((0, 1, 1))}, expected {sig}")
        if dlim is not None:
            ref.check(" => Only reflections with d > dmin: " in out, f"{tag}: the dmin line of the listing")


def case_tofext():
    """Time-of-flight single-crystal lines (wavelength, 2theta, multiplier,
    factor): the listing names the phase's extinction model."""
    xs = thpp_structure()
    fo = thpp_merged(xs).select(miller.flex.size_t(range(12)))
    for model, text in ((0, "No correction"), (2, "Becker-Coppens Gaussian"), (3, "Becker-Coppens Lorentzian")):
        name = f"tofext{model}"
        with open(os.path.join(work, name + ".int"), "w") as f:
            f.write("tof intensities\n(3i4,2f12.3,i4,4f10.4)\n1.0 0 0 0.0 0.0 0 0 0\n")
            for j, ((h, k, l), i, s) in enumerate(zip(fo.indices(), fo.data(), fo.sigmas())):
                f.write(f"{h:4d}{k:4d}{l:4d}{i:12.3f}{s:12.3f}{1:4d}{0.8 + 0.05 * j:10.4f}{40.0 + 8.0 * j:10.4f}{1.0:10.4f}{1.0:10.4f}\n")
            f.write("   0   0   0\n")
        lines = pcr_text(xs, "tof ext", 1, [(0, 0, 0, 0)] * xs.scatterers().size(), scale=1.0, ext=0.05,
                         ext_model=model).splitlines()
        at = next(i for i, l in enumerate(lines) if l.startswith("!Job")) + 1
        lines[at] = "  -1" + lines[at][4:]
        write(name + ".pcr", "\n".join(lines) + "\n")
        if run(name).returncode != 0:
            continue
        ref.check(re.search(r" -> Extinction correction of type: +" + text + "\n", listing(name)) is not None,
                  f"tofext: the model {model} named {text!r}")



MAG_HEAD = """COMM {title}
!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut
   1   0   1   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0   0
!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana
   0   0   0   0   1   0   0   0   0   0   0   0   0   0   0   0   0
!NCY  Eps  R_at  R_an  R_pr  R_gl
   1  0.01  1.00  1.00  1.00  1.00
       0    !Number of refined parameters
!-------------------------------------------------------------------------------
{title}
!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More
   2   0   0 0.0 0.0 1.0  10   4 {isy:3d}   0   0         0.000   0   0   0
"""
MAG_TAIL = """!-------> Profile Parameters for Pattern #  1
!  Scale1     Scale2     Scale3     Scale4     Scale5     Scale6   N_Scale
    1.000000     0.00000     0.00000     0.00000     0.00000     0.00000     1
        0.00        0.00        0.00        0.00        0.00        0.00
!   Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model
   0.000000    0.0000    0.0000    0.0000    0.0000    0.0000    0.0000   0
       0.00      0.00      0.00      0.00      0.00      0.00      0.00
!     a          b         c        alpha      beta       gamma      #Cell Info
{cell}  90.000000  90.000000  90.000000
       0.00       0.00       0.00       0.00       0.00       0.00
!  x-Lamb1_2   Par36      Par37      Par38      Par39
   0.00000     0.0000     0.0000     0.0000     0.0000
      0.00       0.00       0.00       0.00       0.00
"""
# P_I m'm'm: Fe at the origin with its moment along c, reversed by the
# anti-centring (1/2 1/2 1/2); O at (0 0 1/2).
SHUB_BLOCK = """P_I m'm'm          <--Magnetic Space group symbol
Transform to standard: a,b,c;0,0,0   <--Basis transformation
Parent Space Group: P m m m  IT_number:   47    <--Non-magnetic Parent Space group
Transform from Parent: a,b,c;0,0,0
! Nsym   Cen  N_Clat N_Ant
   4      2     0     1
! Anti-Centring vectors
 0.50000 0.50000 0.50000
! Symmetry operators
  1  x,y,z        u,v,w      +1
  2  -x,-y,z      -u,-v,w    +1
  3  -x,y,-z      u,-v,w     -1
  4  x,-y,-z      -u,v,w     -1
!Atom Typ  Mag Vek    X      Y      Z     Biso     Occ    N_t Spc
Fe   MFE3   1  0  0.00000 0.00000 0.00000 0.30000 0.12500   1   0
                  0.00    0.00    0.00    0.00    0.00
         0.00000  0.00000  1.00000  0.00000  0.00000  0.00000  0.00000
            0.00     0.00     0.00     0.00     0.00     0.00     0.00
O    O      0  0  0.00000 0.00000 0.50000 0.30000 0.12500   0   0
                  0.00    0.00    0.00    0.00    0.00
"""
# P 1 21 1 given by its operators with magnetic matrices: 0 k 0 with k odd is
# absent for the nuclear part, not for the moments of Mn.
SCREW_BLOCK = """P 1 21 1                  <--Space group symbol
!Nsym Cen Laue MagMat
   2   1   3   1
!
SYMM x,y,z
MSYM u,v,w,0.0
SYMM -x,y+1/2,-z
MSYM -u,v,-w,0.0
!Atom Typ  Mag Vek    X      Y      Z       Biso    Occ      N_t Spc
!     Rx     Ry     Rz     Ix     Iy     Iz   MagPh
Mn   MMN2   1  0  0.10000 0.20000 0.30000 0.30000 1.00000   1   0
                  0.00    0.00    0.00    0.00    0.00
          1.0000  0.0000  2.0000  0.000  0.000  0.000  0.00000
            0.00    0.00    0.00   0.00   0.00   0.00   0.00
O    O      0  0  0.40000 0.10000 0.80000 0.30000 1.00000   0   0
                  0.00    0.00    0.00    0.00    0.00
"""


def mag_f2(cell, sites, hkl, biso):
    """Nuclear plus magnetic F^2 of P1 sites (position, b, j0 coefficients or
    None, moment in muB along the orthogonal axes) for neutrons."""
    h = np.array(hkl, float)
    Q = h / np.array(cell)
    s2 = float(Q @ Q) / 4.0
    dw = np.exp(-biso * s2)
    FN, FM = 0j, np.zeros(3, complex)
    for r, b, ff, m in sites:
        e = np.exp(2j * np.pi * float(h @ np.array(r)))
        FN += b * e
        if ff is not None:
            A, a, B, bb, C, c, D = ff
            j0 = A * np.exp(-a * s2) + B * np.exp(-bb * s2) + C * np.exp(-c * s2) + D
            FM += 0.2695 * j0 * np.array(m) * e
    u = Q / np.linalg.norm(Q)
    Mp = FM - u * (u @ FM)
    return float((abs(FN) ** 2 + np.vdot(Mp, Mp).real) * dw * dw)


def case_magabsent():
    """Reflections absent for the nuclear part of a magnetic phase are kept
    for their magnetic part (code -domain), not excluded as forbidden: a
    Shubnikov group with an anti-centring (the nuclear reflections h+k+l odd
    are magnetic only, code -1) and a phase with magnetic matrices in
    P 1 21 1 (0 1 0 and 0 3 0).  Fc^2 of every reflection against numpy's
    P1 cell."""
    import periodictable as pt
    bFe, bO, bMn = pt.Fe.neutron.b_c / 10.0, pt.O.neutron.b_c / 10.0, pt.Mn.neutron.b_c / 10.0
    fe3, mn2 = pt.Fe.ion[3].magnetic_ff[3].j0, pt.Mn.ion[2].magnetic_ff[2].j0
    refl = [(1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 0), (1, 1, 1), (2, 0, 0), (0, 1, 1), (1, 0, 2), (0, 3, 0), (0, 2, 0)]
    cases = [
        ("shubabs", 2, SHUB_BLOCK, (4.0, 4.2, 6.0),
         [((0, 0, 0), bFe, fe3, (0, 0, 1)), ((0.5, 0.5, 0.5), bFe, fe3, (0, 0, -1)),
          ((0, 0, 0.5), bO, None, 0), ((0.5, 0.5, 0.0), bO, None, 0)],
         lambda h: -1 if sum(h) % 2 else 1),
        ("matabs", -1, SCREW_BLOCK, (5.0, 6.0, 7.0),
         [((0.1, 0.2, 0.3), bMn, mn2, (1, 0, 2)), ((-0.1, 0.7, -0.3), bMn, mn2, (-1, 0, -2)),
          ((0.4, 0.1, 0.8), bO, None, 0), ((-0.4, 0.6, -0.8), bO, None, 0)],
         lambda h: -1 if h[0] == 0 and h[2] == 0 and h[1] % 2 else 1),
    ]
    for name, isy, block, cell, sites, want_code in cases:
        cell_line = "".join(f"{v:11.6f}" for v in cell)
        write(name + ".pcr", MAG_HEAD.format(title=name, isy=isy) + block + MAG_TAIL.format(cell=cell_line))
        lines = [f"{h:4d}{k:4d}{l:4d}{10.0:12.3f}{1.0:12.3f}{1:4d}" for h, k, l in refl]
        write(name + ".int", "\n".join([name, "(3i4,2f12.3,i4)", "1.9 0 0 0.0 0.0 0 0 0"] + lines + ["   0   0   0"]) + "\n")
        if run(name).returncode != 0:
            continue
        out = listing(name)
        ref.check("is forbidden (excluded)" not in out, f"{name}: no reflection excluded as forbidden")
        start = out.rfind(" => List of integrated intensities of phase")
        got = {}
        for l in out[start:].splitlines()[2:]:
            p = l.split()
            if len(p) < 12 or not p[0].isdigit():
                break
            got[tuple(int(v) for v in p[1:4])] = (int(p[4]), float(p[7]))
        ref.check(len(got) == len(refl), f"{name}: {len(got)} reflections listed of {len(refl)}")
        codes = {h: c for h, (c, _) in got.items()}
        ref.check(all(codes.get(h) == want_code(h) for h in refl), f"{name}: codes {codes}")
        bad = [(h, g[1], mag_f2(cell, sites, h, 0.3)) for h, g in got.items()
               if abs(g[1] - mag_f2(cell, sites, h, 0.3)) > 2e-3 + 5e-3 * mag_f2(cell, sites, h, 0.3)]
        ref.check(not bad, f"{name}: Fc2 against numpy (h, zdvk, numpy): {bad}")
        mags = [h for h in refl if want_code(h) == -1 and mag_f2(cell, sites, h, 0.3) > 0.05]
        ref.check(len(mags) >= 2, f"{name}: magnetic-only reflections with intensity: {mags}")


def case_fsums():
    """F data (Itypdata 1): SumF over F as read, SumF2 over F^2 and SumF2w =
    sum w (F^2)^2 with the weight of the cycles: 1/sigma(F^2)^2, or with unit
    weights (Iwg 1) 1/MeanVariance, sigma(F^2) = 2 F sigma(F); against numpy."""
    xs = thpp_structure()
    hkl = [(1, 1, 1), (1, 2, 1), (2, 1, 1), (1, 1, 2), (2, 2, 1), (1, 2, 2)]  # none absent in P 21/n
    F = np.array([10.0, 20.0, 5.0, 3.0, 8.0, 1.5])
    sF = np.array([0.5, 1.0, 0.2, 0.3, 0.4, 0.1])
    s2 = (2 * F * sF) ** 2
    mean_var = s2.mean()
    for iwg, sumf2w in ((0, np.sum(F ** 4 / s2)), (1, np.sum(F ** 4) / mean_var)):
        name = f"fsums{iwg}"
        write(name + ".pcr", pcr_text(xs, "F data sums", 1, [(0, 0, 0, 0)] * xs.scatterers().size(), iwg=iwg))
        lines = [f"{h:4d}{k:4d}{l:4d}{f:12.3f}{s:12.3f}{1:4d}" for (h, k, l), f, s in zip(hkl, F, sF)]
        write(name + ".int", "\n".join(["F data", "(3i4,2f12.3,i4)", f"{LAMBDA} 1 0 0.0 0.0 0 0 0"] + lines +
                                       ["   0   0   0"]) + "\n")
        if run(name).returncode != 0:
            continue
        out = listing(name)
        m = re.search(r" -> SumF:\s*(\S+) SumF2:\s*(\S+) SumF2w:\s*(\S+)", out)
        got = tuple(float(v) for v in m.groups()) if m else None
        want = (F.sum(), (F ** 2).sum(), sumf2w)
        ref.check(got is not None and np.allclose(got, want, rtol=1e-5, atol=0.06),
                  f"{name}: SumF, SumF2, SumF2w {got}, numpy {want}")
        if iwg == 1:
            v = re.search(r"Mean Variance for unit Weighting:\s*(\S+)", out)
            ref.check(v is not None and abs(float(v.group(1)) - mean_var) < 0.06,
                      f"{name}: mean variance {v.group(1) if v else None}, numpy {mean_var}")

CASES = {"fsums": case_fsums, "magabsent": case_magabsent, "lines": case_lines, "tofext": case_tofext, "names": case_names, "repairs": case_repairs, "summary": case_summary, "units": case_units, "f2": case_f2, "refine": case_refine, "cu3182": case_cu3182, "extinction": case_extinction, "negext": case_negext, "extwarn": case_extwarn, "formtable": case_formtable, "satellites": case_satellites, "bad": case_bad, "merge": case_merge, "simulate": case_simulate, "uni10": case_uni10, "sets": case_sets, "fourier": case_fourier, "half": case_half, "paracetamol": case_paracetamol, "wzdvk": case_wzdvk, "laue": case_laue, "clusters": case_clusters, "domains": case_domains, "spectrum": case_spectrum, "mosaic": case_mosaic, "magmerge": case_magmerge, "lauabs": case_lauabs, "profile": case_profile, "wpat": case_wpat, "rfactors": case_rfactors, "chi2intens": case_chi2intens, "unused": case_unused, "lauearms": case_lauearms, "iwg2": case_iwg2}

if __name__ == "__main__":
    try:
        CASES[case]()
    finally:
        if ref._failures:
            print("work directory kept:", work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    ref.finish()
