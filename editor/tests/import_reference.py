"""ovrin's imports against gemmi and cctbx.

Each structure file is imported through the kit's script (Tools >
Conversions, the selector, the template cancelled, Save), the control file saved is read back, and
its phase is compared with gemmi's reading of the CIF (cell, the symbol's
operators, labels, types, positions, Biso, Occ, betas: pcr_phases), or, for
SHELX files, with the CELL line and cctbx's reading of the atoms.  zdvk
reads every control file saved (its run stops for want of a data file).
"""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref
from pcr_phases import compare_with_gemmi, phase_blocks

np, gemmi = ref.require("numpy", "gemmi")
ovrin = ref.driver()
zdvk = ref.args()[0]
root = os.environ["TELK_SOURCE_DIR"]
work = tempfile.mkdtemp(prefix="ovrin-import-")
velmarot = os.path.join(root, "converters", "velmarot", "tests", "data")
library = os.path.join(root, "lib", "io", "structure_files", "tests", "data")
corpus = os.path.join(root, "tests", "fuzz", "corpus")
cifs = [os.path.join(velmarot, f) for f in sorted(os.listdir(velmarot)) if f.endswith(".cif")]
# (cu3182sup1.cif holds two data blocks, which gemmi does not read as one structure.)
cifs += [os.path.join(corpus, "cif", f) for f in ("quoted_labels.cif", "tabs.cif", "upper_tags.cif", "crlf.cif",
                                                                  "aniso_first.cif", "text_field.cif")]
shelx = [os.path.join(library, "thpp.ins"), os.path.join(library, "riding.ins")]
shelx += [os.path.join(corpus, "shelx", f) for f in ("ionic.ins", "noncentro_comment.ins", "title_cards.ins", "tabs.ins")]


def imported(path, menu):
    """The phase of the control file ovrin saves from the structure file, and the file's path."""
    folder = os.path.join(work, os.path.basename(path) + ".d")
    os.makedirs(folder)
    local = os.path.join(folder, os.path.basename(path))
    shutil.copy(path, local)
    script = os.path.join(folder, "script.txt")
    with open(script, "w") as f:
        # The template the conversion opens is left with Cancel: the import stays.
        f.write(f"menu {menu}\nselector {local}\nbutton 2 213\nmenu 40008\nmenu 40005\n")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=folder, OVRIN_SCRIPT=script)
    res = subprocess.run([ovrin], cwd=folder, env=env, capture_output=True, text=True, timeout=120)
    pcr = os.path.splitext(local)[0] + ".pcr"
    if not ref.check(res.returncode == 0 and os.path.exists(pcr),
                     f"{os.path.basename(path)}: ovrin status {res.returncode}: {res.stderr[-600:]}"):
        return None, pcr
    phases = phase_blocks(open(pcr).read())
    if not ref.check(len(phases) == 1, f"{pcr}: {len(phases)} phases"):
        return None, pcr
    return phases[0], pcr


def zdvk_reads(pcr):
    code = os.path.splitext(os.path.basename(pcr))[0]
    res = subprocess.run([zdvk, code, "none"], cwd=os.path.dirname(pcr), capture_output=True, text=True,
                         input="\n", timeout=120)
    # The control file is read whole; only the data file is missing.
    ref.check("Error reading the PCR file" not in res.stdout or "data file" in res.stdout.split("Error reading the PCR file")[1][:200],
              f"{pcr}: zdvk cannot read it: {res.stdout[-800:]}")


for path in cifs:
    phase, pcr = imported(path, 40015)
    if phase is not None:
        compare_with_gemmi(path, phase, small_b_is_one=False)
        zdvk_reads(pcr)
print(f"{len(cifs)} CIF files imported")

try:
    from cctbx import xray
except ImportError as exc:
    xray = None
    print(f"SKIPPED: SHELX atoms against cctbx: python3-cctbx is not installed ({exc})")
for path in shelx:
    phase, pcr = imported(path, 40017)
    if phase is None:
        continue
    name = os.path.basename(path)
    cell = next(l.split()[2:8] for l in open(path) if l.upper().startswith("CELL"))
    ref.check(np.allclose(phase["cell"], [float(v) for v in cell], atol=2e-4), f"{name}: cell {phase['cell']} against {cell}")
    if xray is not None:
        with open(path) as f:
            xs = xray.structure.from_shelx(file=f)
        theirs = {sc.label[:6].upper(): sc.site for sc in xs.scatterers()}
        # B of an anisotropic atom: 8 pi^2 times its equivalent U.
        ueq = {sc.label[:6].upper(): sc.u_iso_or_equiv(xs.unit_cell()) for sc in xs.scatterers() if sc.flags.use_u_aniso()}
        ref.check(len(phase["atoms"]) == len(theirs), f"{name}: {len(phase['atoms'])} atoms, cctbx {len(theirs)}")
        for at in phase["atoms"]:
            lab = at["label"].upper()
            if ref.check(lab in theirs, f"{name}: {at['label']} not read by cctbx"):
                ref.check(np.allclose(at["xyz"], theirs[lab], atol=6e-6), f"{name}: {at['label']} xyz")
            if lab in ueq and at["nt"] == 2:
                want_b = 78.956825 * ueq[lab]
                ref.check(abs(at["biso"] - want_b) <= 2e-4, f"{name}: {at['label']} Biso {at['biso']}, cctbx {want_b}")
    zdvk_reads(pcr)
print(f"{len(shelx)} SHELX files imported")
ref.finish()
