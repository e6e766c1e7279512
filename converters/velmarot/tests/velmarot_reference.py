"""velmarot against gemmi and iotbx, and its control files run by zdvk.

- 1517474.cif (the COD entry behind examples/zn2dobdc): cell, symbol, labels,
  types, x y z, Biso = 8 pi^2 Uiso and Occ = occupancy x site / general
  multiplicity against gemmi's read_small_structure; the atom lines equal the
  example's; with them in place of the example's, zdvk gives the example's
  R-factors; zdvk runs the written file itself to its end.
- thpp.cif: the betas against gemmi's U as beta_ij = 2 pi^2 a*_i a*_j U_ij.
- thpp.ins: positions against iotbx's SHELX reader.
- a buffer of 16 files (14 pyobjcryst test CIFs, 1517474.cif, thpp.cif): 16
  phases, atoms numbered on, read by zdvk without a reader error (the
  run then stops at zdvk's limit of 16 chemical species per pattern).
"""
import math
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

np, gemmi = ref.require("numpy", "gemmi")
velmarot = ref.driver()
zdvk = ref.args()[0]
root = os.environ["TELK_SOURCE_DIR"]
data = os.path.join(root, "converters", "velmarot", "tests", "data")
work = tempfile.mkdtemp(prefix="velmarot-ref-")
for f in os.listdir(data):
    shutil.copy(os.path.join(data, f), work)


def run(prog, *args):
    res = subprocess.run([prog, *args], cwd=work, capture_output=True, text=True, input="\n")
    return res.returncode, res.stdout


def text(name):
    with open(os.path.join(work, name)) as f:
        return f.read()


def phase_blocks(pcr):
    """Per phase: symbol, cell and atoms (label, type, x, y, z, biso, occ, betas)."""
    lines = pcr.splitlines()
    phases = []
    i = 0
    while i < len(lines):
        l = lines[i]
        if l.startswith("!Nat Dis Ang"):
            ph = {"atoms": []}
            nat = int(lines[i + 1].split()[0])
            j = i + 2
            while "<--Space group symbol" not in lines[j]:
                j += 1
            ph["symbol"] = lines[j][:20].strip()
            j += 1
            while not lines[j].startswith("!Atom"):
                j += 1
            j += 1
            if lines[j].startswith("!    beta11"):
                j += 1
            for _ in range(nat):
                w = lines[j].split()
                at = {"label": w[0], "type": w[1], "xyz": [float(v) for v in w[2:5]], "biso": float(w[5]),
                      "occ": float(w[6]), "nt": int(w[9])}
                j += 2
                if at["nt"] == 2:
                    at["betas"] = [float(v) for v in lines[j].split()]
                    j += 2
                ph["atoms"].append(at)
            while not lines[j].startswith("!     a"):
                j += 1
            ph["cell"] = [float(v) for v in lines[j + 1].split()[:6]]
            phases.append(ph)
            i = j
        i += 1
    return phases


def group_ops(st, path):
    sg = st.find_spacegroup()
    if sg is not None:
        return sg.operations()
    block = gemmi.cif.read_file(path).sole_block()
    for tag in ("_space_group_symop_operation_xyz", "_symmetry_equiv_pos_as_xyz"):
        ops = [gemmi.cif.as_string(v) for v in block.find_values(tag)]
        if ops:
            return gemmi.GroupOps([gemmi.Op(t) for t in ops])
    return None


def same_ops(a, b):
    def triplets(ops):
        return {gemmi.Op(op.triplet()).wrap().triplet() for op in ops}
    return triplets(a) == triplets(b)


def site_multiplicity(st, site, path):
    ops = group_ops(st, path)
    frac = gemmi.Fractional(*site.fract.tolist())
    images = []
    for op in ops:
        p = np.array(op.apply_to_xyz(frac.tolist())) % 1.0
        if not any(np.allclose((p - q + 0.5) % 1.0 - 0.5, 0, atol=1e-4) for q in images):
            images.append(p)
    return len(images), len(list(ops))


def compare_with_gemmi(name, phase):
    st = gemmi.read_small_structure(os.path.join(work, name))
    ok = ref.check(np.allclose(phase["cell"], st.cell.parameters, atol=2e-4),
                   f"{name}: cell {phase['cell']} against gemmi {st.cell.parameters}")
    ours = gemmi.find_spacegroup_by_name(phase["symbol"])
    ok &= ref.check(ours is not None and same_ops(ours.operations(), group_ops(st, os.path.join(work, name))),
                    f"{name}: symbol {phase['symbol']} does not give gemmi's operators ({st.spacegroup_hm})")
    sites = st.sites
    ok &= ref.check(len(sites) == len(phase["atoms"]), f"{name}: {len(phase['atoms'])} atoms, gemmi {len(sites)}")
    for at, s in zip(phase["atoms"], sites):
        ok &= ref.check(at["label"] == s.label[:6], f"{name}: label {at['label']} against {s.label}")
        ok &= ref.check(at["type"].upper() == s.element.name.upper(), f"{name}: type {at['type']} against {s.element.name}")
        ok &= ref.check(np.allclose(at["xyz"], s.fract.tolist(), atol=6e-6), f"{name}: {at['label']} xyz")
        mult, general = site_multiplicity(st, s, os.path.join(work, name))
        want_occ = s.occ * mult / general
        ok &= ref.check(abs(at["occ"] - want_occ) <= 6e-6, f"{name}: {at['label']} Occ {at['occ']}, gemmi {want_occ}")
        if at["nt"] == 0:
            want_b = 8 * math.pi ** 2 * s.u_iso
            if want_b < 0.005:
                want_b = 1.0
            ok &= ref.check(abs(at["biso"] - want_b) <= 6e-5, f"{name}: {at['label']} Biso {at['biso']}, {want_b}")
        else:
            rc = st.cell.reciprocal()
            ar = [rc.a, rc.b, rc.c]
            u = s.aniso
            want = [2 * math.pi ** 2 * ar[0] * ar[0] * u.u11, 2 * math.pi ** 2 * ar[1] * ar[1] * u.u22,
                    2 * math.pi ** 2 * ar[2] * ar[2] * u.u33, 2 * math.pi ** 2 * ar[0] * ar[1] * u.u12,
                    2 * math.pi ** 2 * ar[0] * ar[2] * u.u13, 2 * math.pi ** 2 * ar[1] * ar[2] * u.u23]
            ok &= ref.check(np.allclose(at["betas"], want, atol=6e-6, rtol=2e-4),
                            f"{name}: {at['label']} betas {at['betas']} against {want}")
    return ok


def r_factors(code):
    s = text(code + ".sum")
    m = re.search(r" => Rp:\s*(\S+)\s+Rwp:\s*(\S+)\s+Rexp:\s*(\S+)\s+Chi2:\s*(\S+)", s)
    return [float(v) for v in m.groups()] if m else None


# 1517474.cif, the example's structure.
status, screen = run(velmarot, "1517474.cif")
ref.check(status == 0, f"velmarot 1517474.cif: status {status}: {screen}")
zn = phase_blocks(text("1517474.pcr"))
if ref.check(len(zn) == 1, "1517474.pcr: one phase"):
    compare_with_gemmi("1517474.cif", zn[0])
    ref.check(zn[0]["symbol"] == "R -3", f"symbol {zn[0]['symbol']}")
    ref.check(abs(zn[0]["atoms"][0]["biso"] - 1.65809) <= 1e-5, f"Zn1 Biso {zn[0]['atoms'][0]['biso']}")
for f in ("zn2dobdc.pcr", "zn2dobdc.dat"):
    shutil.copy(os.path.join(root, "examples", "zn2dobdc", f), work)
example = text("zn2dobdc.pcr")
ours = text("1517474.pcr")


def atom_block(pcr):
    a = pcr.index("!Atom   Typ")
    return pcr[a:pcr.index("!-------> Profile", a)]


def atom_rows(pcr):
    return [[w.upper() if i == 1 else w for i, w in enumerate(l.split()[:7])]
            for l in atom_block(pcr).splitlines()[1::2]]


ex_atoms, our_atoms = atom_rows(example), atom_rows(ours)
ref.check(ex_atoms == our_atoms, f"atom lines differ from the example's:\n{ex_atoms}\n{our_atoms}")
with open(os.path.join(work, "spliced.pcr"), "w") as f:
    f.write(example.replace(atom_block(example), atom_block(ours)).replace("PCR-file: zn2dobdc", "PCR-file: spliced"))
status, screen = run(zdvk, "zn2dobdc", "zn2dobdc.dat")
ref.check(status == 0, f"zdvk zn2dobdc: status {status}: {screen[-1500:]}")
want = r_factors("zn2dobdc")
status, screen = run(zdvk, "spliced", "zn2dobdc.dat")
ref.check(status == 0, f"zdvk spliced: status {status}: {screen[-1500:]}")
got = r_factors("spliced")
print(f"example R-factors {want}, with velmarot's atom lines {got}")
ref.check(want is not None and got == want, f"R-factors {got} against the example's {want}")
# The written file itself, run to its end on the example's pattern.
shutil.copy(os.path.join(work, "zn2dobdc.dat"), os.path.join(work, "1517474.dat"))
status, screen = run(zdvk, "1517474", "1517474.dat")
ref.check(status == 0 and r_factors("1517474") is not None,
          f"zdvk on velmarot's 1517474.pcr: status {status}: {screen[-1500:]}")

# Anisotropic and SHELX.
status, screen = run(velmarot, "thpp.cif")
ref.check(status == 0, f"velmarot thpp.cif: {screen}")
th = phase_blocks(text("thpp.pcr"))
if ref.check(len(th) == 1 and sum(a["nt"] == 2 for a in th[0]["atoms"]) == 16, "thpp: 16 anisotropic sites"):
    compare_with_gemmi("thpp.cif", th[0])
with open(os.path.join(work, "shx.buf"), "w") as f:
    f.write("thpp.ins\n")
status, screen = run(velmarot, "shx.buf")
ref.check(status == 0 and "ERROR" not in screen, f"velmarot shx.buf: {screen}")
try:
    from cctbx import xray
    with open(os.path.join(work, "thpp.ins")) as f:
        xs = xray.structure.from_shelx(file=f)
    shx = phase_blocks(text("shx.pcr"))[0]
    theirs = {sc.label[:6].upper(): sc.site for sc in xs.scatterers()}
    for at in shx["atoms"]:
        lab = at["label"].upper()
        if ref.check(lab in theirs, f"thpp.ins: {at['label']} not read by cctbx"):
            ref.check(np.allclose(at["xyz"], theirs[lab], atol=6e-6), f"thpp.ins: {at['label']} xyz")
    ref.check(len(shx["atoms"]) == len(theirs), f"thpp.ins: {len(shx['atoms'])} atoms, iotbx {len(theirs)}")
except ImportError as exc:
    print(f"SKIPPED: SHELX positions against iotbx: python3-cctbx is not installed ({exc})")

# Buffer of 16.
names = sorted(f for f in os.listdir(data) if f.endswith(".cif") and f not in ("1517474.cif", "thpp.cif"))
names = names[:14] + ["1517474.cif", "thpp.cif"]
with open(os.path.join(work, "all.buf"), "w") as f:
    f.write("\n".join(names) + "\n")
status, screen = run(velmarot, "all.buf")
ref.check(status == 0 and "ERROR" not in screen, f"velmarot all.buf: {screen}")
phases = phase_blocks(text("all.pcr"))
ref.check(len(phases) == 16, f"all.pcr: {len(phases)} phases")
for name, ph in zip(names, phases):
    compare_with_gemmi(name, ph)
rutile = phases[names.index("TiO2_rutile.cif")]
ref.check(abs(rutile["atoms"][0]["occ"] - 0.125) <= 1e-6, f"rutile Ti Occ {rutile['atoms'][0]['occ']}")
shutil.copy(os.path.join(work, "zn2dobdc.dat"), os.path.join(work, "all.dat"))
status, screen = run(zdvk, "all", "all.dat")
# The sixteen chemistries together exceed zdvk's species per pattern after the
# control file has been read: the reading itself must succeed.
ref.check(" => Reading intensity file of pattern  1  all.dat" in screen and "Phase number: 15" in screen,
          f"zdvk did not read the 16-phase file: {screen[-1500:]}")
ref.finish()
