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
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref
from pcr_phases import compare_with_gemmi, phase_blocks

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


def r_factors(code):
    s = text(code + ".sum")
    m = re.search(r" => Rp:\s*(\S+)\s+Rwp:\s*(\S+)\s+Rexp:\s*(\S+)\s+Chi2:\s*(\S+)", s)
    return [float(v) for v in m.groups()] if m else None


# 1517474.cif, the example's structure.
status, screen = run(velmarot, "1517474.cif")
ref.check(status == 0, f"velmarot 1517474.cif: status {status}: {screen}")
zn = phase_blocks(text("1517474.pcr"))
if ref.check(len(zn) == 1, "1517474.pcr: one phase"):
    compare_with_gemmi(os.path.join(work, "1517474.cif"), zn[0])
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
# The written file itself, run to its end on the example's pattern.  Its
# peak range of 15 FWHM reaches some 2400 reflections of this cell at one
# point, above the standard MaxOVERL: the job's dimensions file allows them.
shutil.copy(os.path.join(work, "zn2dobdc.dat"), os.path.join(work, "1517474.dat"))
with open(os.path.join(work, "zandrovi.dim"), "w") as f:
    f.write("MaxPOINT  = 70000 !\nMaxREFLX  = 20000 !\nMaxPARAM  =   500 !\nMaxOVERL  =  4000 !\n")
status, screen = run(zdvk, "1517474", "1517474.dat")
ref.check(status == 0 and r_factors("1517474") is not None,
          f"zdvk on velmarot's 1517474.pcr: status {status}: {screen[-1500:]}")

# Anisotropic and SHELX.
status, screen = run(velmarot, "thpp.cif")
ref.check(status == 0, f"velmarot thpp.cif: {screen}")
th = phase_blocks(text("thpp.pcr"))
if ref.check(len(th) == 1 and sum(a["nt"] == 2 for a in th[0]["atoms"]) == 16, "thpp: 16 anisotropic sites"):
    compare_with_gemmi(os.path.join(work, "thpp.cif"), th[0])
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
    compare_with_gemmi(os.path.join(work, name), ph)
rutile = phases[names.index("TiO2_rutile.cif")]
ref.check(abs(rutile["atoms"][0]["occ"] - 0.125) <= 1e-6, f"rutile Ti Occ {rutile['atoms'][0]['occ']}")
shutil.copy(os.path.join(work, "zn2dobdc.dat"), os.path.join(work, "all.dat"))
status, screen = run(zdvk, "all", "all.dat")
# The sixteen chemistries together exceed zdvk's species per pattern after the
# control file has been read: the reading itself must succeed.
ref.check(" => Reading intensity file of pattern  1  all.dat" in screen and "Phase number: 15" in screen,
          f"zdvk did not read the 16-phase file: {screen[-1500:]}")
ref.finish()
