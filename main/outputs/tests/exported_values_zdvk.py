"""The values zdvk exports, against the run's own listing and independent readers.

cifs:        the structure CIF of every refined example (Rpa -1), read by
             gemmi and by cctbx: the cell and its s.u.s, the sites, Uiso =
             B / 8 pi^2 and occupancies as the summary gives them; the Ueq of
             anisotropic atoms as the listing's Uequiv, with the s.u. that
             cctbx's adptbx gives from the refined betas and their s.u.s
             (betas of one parameter move together); the summary's B of those
             atoms is that Beq.  The profile CIF's measured F^2 is the
             observed F^2 (Fo^2 = Fc^2 Iobs / Icalc), not Fo Fc.
reflections: the Fourier file: Fc^2 is the reflection file's F^2 (no cut by
             the share of a peak inside the data), sigma(F) from sigma(F^2)
             and never 0 for a reflection whose F^2 the reflection file
             shows (a near-absent one, F^2 0.000, has sigma 0.0000); the
             SHELX file's ZERR holds Z (the formula units of UNIT) and the
             summary's cell s.u.s.
summary:     the summary's e.s.d.s are those of the listing's final list,
             rounded to the last digit written as the CIF rounds them.
"""
import math
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

gemmi = ref.require("gemmi")
iotbx_cif, adptbx, uctbx = ref.require("iotbx.cif", "cctbx.adptbx", "cctbx.uctbx")
zdvk = ref.driver()
case = ref.args()[0]
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples")
EIGHT_PI2 = 8 * math.pi ** 2

# (folder, code, data file, the phase has atoms)
EXAMPLES = [("brucite", "brucite", "brucite.xy"), ("brucite", "brucite_aniso_size", "brucite.xy"),
            ("zn2dobdc", "zn2dobdc", "zn2dobdc.dat"), ("zn2dobdc", "zn2dobdc_atoms", "zn2dobdc.dat"),
            ("magnetic", "afm", "afm.dat")]


switched = ref.output_switches


def run(folder, code, data, **sw):
    work = tempfile.mkdtemp(prefix=f"exported-{code}-")
    for f in os.listdir(os.path.join(src, folder)):
        shutil.copy(os.path.join(src, folder, f), work)
    p = os.path.join(work, code + ".pcr")
    text = switched(open(p).read(), **sw)
    open(p, "w").write(text)
    r = subprocess.run([zdvk, code, data], cwd=work, capture_output=True, text=True, timeout=300)
    ref.check(r.returncode == 0, f"zdvk {code}: status {r.returncode}: {r.stdout[-800:]}")
    return work


def read(work, name):
    return open(os.path.join(work, name)).read()


def su(text):
    """Value and s.u. of a CIF number such as 0.2161(4)."""
    m = re.fullmatch(r"(-?[\d.]+)(?:\((\d+)\))?", text)
    v = float(m.group(1))
    if not m.group(2):
        return v, 0.0
    decimals = len(m.group(1).split(".")[1]) if "." in m.group(1) else 0
    return v, int(m.group(2)) * 10.0 ** -decimals


def summary_atoms(text):
    """The last atom table of a summary: label -> [(value, digits)] for x, y, z, B, occ."""
    block = text[text.rindex("==> ATOM PARAMETERS:"):]
    atoms = {}
    for line in block.splitlines()[3:]:
        w = re.findall(r"(-?\d+\.\d+)\(\s*(\d+|\*+)\)", line)
        if len(w) != 5:
            break
        atoms[line.split()[0]] = [(float(v), int(d) if d.isdigit() else None) for v, d in w]
    return atoms


def summary_cell(text):
    block = text[text.rindex("=> Cell parameters      :"):].splitlines()[1:7]
    return [tuple(map(float, l.split())) for l in block]


def final_list(text):
    """name -> (value, sigma) of the listing's final parameter list."""
    out = {}
    for m in re.finditer(r"Parameter number\s+\d+ : (\S+)\s+(-?[\d.E+-]+)\s*\( \+/-\s+([\d.E+-]+)\s*\)", text):
        out[m.group(1)] = (float(m.group(2)), float(m.group(3)))
    return out


def cifs_case():
    for folder, code, data in EXAMPLES:
        work = run(folder, code, data, Rpa=-1, Fou=1)
        name = os.path.join(work, code + ".cif")
        if not ref.check(os.path.exists(name), f"{code}: no CIF"):
            continue
        summ = read(work, code + ".sum")
        atoms, cell = summary_atoms(summ), summary_cell(summ)
        doc = gemmi.cif.read(name)
        block = doc[len(doc) - 1]
        cb = iotbx_cif.reader(file_path=name).model()[block.name]
        for k, tag in enumerate(("length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma")):
            v, s = su(block.find_value("_cell_" + tag))
            v2, _ = su(cb["_cell_" + tag])
            ref.check(v == v2, f"{code} {tag}: gemmi {v}, cctbx {v2}")
            ref.check(abs(v - cell[k][0]) <= 0.6 * 10 ** -4 + s, f"{code} {tag} {v} against the summary {cell[k]}")
            # One or two digits of s.u., as the CIF rounds them.
            text = block.find_value("_cell_" + tag)
            last = 10.0 ** -len(text.split("(")[0].split(".")[-1]) if "(" in text else 1e-5
            ref.check(abs(s - cell[k][1]) <= 0.5 * last + 1e-9, f"{code} {tag}: s.u. {s} against the summary {cell[k][1]}")
        rows = block.find("_atom_site_", ["label", "fract_x", "fract_y", "fract_z", "U_iso_or_equiv", "occupancy",
                                          "adp_type"])
        xs = list(iotbx_cif.reader(file_path=name).build_crystal_structures().values())[-1]
        by_label = {sc.label: sc for sc in xs.scatterers()}
        uequiv = [float(v) for v in re.findall(r"Uequiv\(A\*\*2\):\s*(\S+)", read(work, code + ".out"))]
        n_aniso = sum(1 for r in rows if r[6] == "Uani")
        uequiv = uequiv[len(uequiv) - n_aniso:]
        for r in rows:
            lab = r[0]
            if not ref.check(lab in atoms, f"{code}: {lab} not in the summary"):
                continue
            xyz = [su(r[k])[0] for k in (1, 2, 3)]
            for k in range(3):
                digits = r[k + 1].split("(")[0].split(".")[-1]
                tol = max(0.6e-4, 0.5 * 10.0 ** -len(digits))
                ref.check(abs(xyz[k] - atoms[lab][k][0]) <= tol, f"{code} {lab}: coordinate {xyz[k]} vs {atoms[lab][k]}")
            ref.check(max(abs(a - b) for a, b in zip(by_label[lab].site, xyz)) < 1e-4, f"{code} {lab}: cctbx site")
            u, s = su(r[4])
            beq, sb_digits = atoms[lab][3]
            if r[6] == "Uani":
                ref.check(abs(u - uequiv.pop(0)) <= 1e-4, f"{code} {lab}: Ueq {u} is not the listing's Uequiv")
                ref.check(abs(u * EIGHT_PI2 - beq) <= 0.01, f"{code} {lab}: the summary's B {beq} is not 8pi^2 Ueq {u}")
                ref.check(abs(s * EIGHT_PI2 - sb_digits / 1000) <= max(0.5 * s, 1e-4) * EIGHT_PI2,
                          f"{code} {lab}: s.u. of Ueq {s} against the summary's {sb_digits}")
                ref.check(abs(by_label[lab].u_iso_or_equiv(xs.unit_cell()) - u) <= max(s, 1e-4),
                          f"{code} {lab}: cctbx's Ueq of the CIF's U")
            else:
                digits = r[4].split("(")[0].split(".")[-1]
                tol = max(1e-4, 0.5 * 10.0 ** -len(digits))
                ref.check(abs(u - beq / EIGHT_PI2) <= tol, f"{code} {lab}: Uiso {u} against B {beq}")
        if code == "brucite_aniso_size":
            aniso_su(work, code, block)
        prof = os.path.join(work, "brucite_prof.cif" if folder == "brucite" else data.split(".")[0] + "_prof.cif")
        if os.path.exists(prof) and os.path.exists(os.path.join(work, code + ".fou")):
            measured_f2(work, code, prof)


def aniso_su(work, code, block):
    """Ueq s.u. of each anisotropic atom from its refined betas, through cctbx."""
    listing = final_list(read(work, code + ".out"))
    a, c = su(block.find_value("_cell_length_a"))[0], su(block.find_value("_cell_length_c"))[0]
    uc = uctbx.unit_cell((a, a, c, 90, 90, 120))

    def ueq(b11, b33):  # hexagonal site: beta22 = beta11, beta12 = beta11 / 2
        ustar = [x / (2 * math.pi ** 2) for x in (b11, b11, b33, b11 / 2, 0, 0)]
        return adptbx.u_star_as_u_iso(uc, ustar)

    rows = {r[0]: r for r in block.find("_atom_site_", ["label", "U_iso_or_equiv"])}
    for lab in ("Mg", "O"):
        (b11, s11), (b33, s33) = listing[f"bet11_{lab}_ph1"], listing[f"bet33_{lab}_ph1"]
        h = 1e-6
        d11 = (ueq(b11 + h, b33) - ueq(b11 - h, b33)) / (2 * h)
        d33 = (ueq(b11, b33 + h) - ueq(b11, b33 - h)) / (2 * h)
        want = math.hypot(d11 * s11, d33 * s33)
        u, s = su(rows[lab][1])
        ref.check(abs(u - ueq(b11, b33)) <= 1e-4, f"{lab}: Ueq {u}, from the betas {ueq(b11, b33)}")
        ref.check(abs(s - want) <= 0.5e-4 + 1e-6, f"{lab}: Ueq s.u. {s}, from the betas' s.u.s {want:.5f}")


def measured_f2(work, code, prof):
    """The profile CIF's F^2 meas and calc against the Fourier file's Fo and Fc."""
    fou = {}
    for line in read(work, code + ".fou").splitlines()[1:]:
        w = line.split()
        fou.setdefault(tuple(map(int, w[:3])), (float(w[3]), float(w[5])))
    doc = gemmi.cif.read(prof)
    n = 0
    for r in doc[0].find("_refln_", ["index_h", "index_k", "index_l", "F_squared_meas", "F_squared_calc"]):
        h = tuple(int(r[k]) for k in range(3))
        meas, calc = float(r[3]), float(r[4])
        if h not in fou or meas == 0.0 or calc < 1.0:
            continue
        fc, fo = fou.pop(h)
        n += 1
        ref.check(abs(calc - fc * fc) <= 2e-3 * calc + 2e-3, f"{code} {h}: F^2 calc {calc}, Fc^2 {fc * fc}")
        ref.check(abs(meas - fo * fo) <= 2e-3 * meas + 2e-3, f"{code} {h}: F^2 meas {meas}, Fo^2 {fo * fo}")
    ref.check(n >= 10, f"{code}: {n} reflections of the profile CIF compared")


def reflections_case():
    for folder, code, data in EXAMPLES[:4]:
        work = run(folder, code, data, Fou=1, Hkl=2)
        f2 = {}
        for line in read(work, code + ".hkl").splitlines()[3:]:
            w = line.split()
            f2.setdefault(tuple(map(int, w[:3])), (float(w[7]), float(w[8])))
        lines = read(work, code + ".fou").splitlines()[1:]
        zeros = 0
        for line in lines:
            w = line.split()
            h = tuple(map(int, w[:3]))
            fc, fo, sf = float(w[3]), float(w[5]), float(w[6])
            F2, sf2 = f2[h]
            ref.check(abs(fc * fc - F2) <= 1e-3 * F2 + 2e-3, f"{code} {h}: Fc^2 {fc * fc} against F^2 {F2}")
            # sigma(Iobs) vanishes with the calculated intensity: a reflection whose F^2 is below
            # the reflection file's last digit may write sigma(F) as 0.0000.
            zeros += sf == 0.0 and F2 >= 0.001
            if fo > 1.0 and sf2 > 0.0:
                # sigma(F) = sqrt(Fo^2 + sigma(Fo^2)) - Fo: sigma(Fo^2) on the structure's scale is the
                # reflection file's over the share of the peak inside its window (at most 1).
                least = math.sqrt(fo * fo + sf2) - fo
                ref.check(0.95 * least - 1e-4 <= sf <= 3.0 * least + 1e-4,
                          f"{code} {h}: sigma(F) {sf}, from sigma(F^2) at least {least:.4f}")
        ref.check(zeros == 0, f"{code}: {zeros} of {len(lines)} sigma(F) are 0")
        work = run(folder, code, data, Fou=2)
        if not ref.check(os.path.exists(os.path.join(work, code + ".ins")), f"{code}: no SHELX file"):
            continue
        ins = read(work, code + ".ins").splitlines()
        zerr = next(l for l in ins if l.startswith("ZERR")).split()[1:]
        unit = [int(x) for x in next(l for l in ins if l.startswith("UNIT")).split()[1:]]
        ref.check(int(zerr[0]) == math.gcd(*unit), f"{code}: Z {zerr[0]} for UNIT {unit}")
        cell = summary_cell(read(work, code + ".sum"))
        for k in range(6):
            ref.check(abs(float(zerr[k + 1]) - cell[k][1]) <= 0.6e-4, f"{code}: ZERR {zerr} against {cell}")
        # Each operator as stored, in its 50 columns.
        symm = [l for l in ins if l.startswith("SYMM")]
        ref.check(symm and all(len(l) == 55 for l in symm), f"{code}: SYMM lines {symm[:3]}")


def summary_case():
    n = 0
    for folder, code, data in EXAMPLES[:4]:
        work = run(folder, code, data)
        atoms = summary_atoms(read(work, code + ".sum"))
        listing = final_list(read(work, code + ".out"))
        for lab, vals in atoms.items():
            for k, (name, unit) in enumerate((("X", 1e5), ("Y", 1e5), ("Z", 1e5), ("Biso", 1e3))):
                key = f"{name}_{lab}_ph1"
                if key not in listing or vals[k][1] is None:
                    continue
                v, s = listing[key]
                if s * unit >= 999.5:  # the table caps an s.u. of 1 or more
                    continue
                n += 1
                ref.check(vals[k][1] == round(s * unit), f"{code} {key}: e.s.d. {vals[k][1]}, the listing's {s}")
    ref.check(n >= 20, f"{n} refined atom parameters compared")


{"cifs": cifs_case, "reflections": reflections_case, "summary": summary_case}[case]()
ref.finish()
