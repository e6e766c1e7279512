"""The structure-report CIF of zdvk runs (Rpa -1, -4), read by gemmi,
cod-tools cif_parse and pymatgen.

brucite (X-ray, Rpa -1, named after the job): cell, sites, U = B / 8 pi^2
and occupancies against the rewritten control file, e.s.d.s only on the
refined values, the Cromer-Mann rows of the three species.  Two phases
named alike, the second without atoms (Rpa -4, named after the data file):
unique block names, the species rows in each block, no empty loop.
zn2dobdc (neutron): the scattering-length rows.
"""
import math
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

gemmi = ref.require("gemmi")
zdvk = ref.driver()
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples")


def edit(text, rpa, nph=None):
    out, lines = [], text.splitlines()
    for i, l in enumerate(lines):
        prev = lines[i - 1] if i else ""
        if prev.startswith("!Ipr Ppl Ioc"):
            w = l.split()
            w[11] = str(rpa)
            l = "".join(f"{v:>4}" for v in w)
        if prev.startswith("!Job Npr Nph") and nph:
            w = l.split()
            w[2] = str(nph)
            l = "".join(f"{v:>4}" for v in w)
        out.append(l)
    return out


def run(case, code, data, lines):
    work = tempfile.mkdtemp(prefix="cif-")
    for f in os.listdir(os.path.join(src, case)):
        if not f.endswith(".pcr"):
            shutil.copy(os.path.join(src, case, f), work)
    with open(os.path.join(work, code + ".pcr"), "w") as f:
        f.write("\n".join(lines) + "\n")
    res = subprocess.run([zdvk, code, data], cwd=work, capture_output=True, text=True)
    ref.check(res.returncode == 0, f"zdvk {code}: status {res.returncode}: {res.stdout[-1500:]}")
    bad = [l for l in res.stdout.splitlines() if "not written" in l and "_prof.cif" not in l and ".seq" not in l]
    ref.check(not bad, f"{code}: {bad}")
    return work


def valid(path):
    res = subprocess.run(["cif_parse", path], capture_output=True, text=True)
    ref.check(res.returncode == 0 and "0 error(s)" in res.stderr, f"cif_parse {path}: {res.stderr[-800:]}")
    return gemmi.cif.read(path)


def value(text):
    return float(re.sub(r"\(\d+\)$", "", text))


def esd(text):
    return "(" in text


# 1. brucite, Rpa -1.
with open(os.path.join(src, "brucite", "brucite.pcr")) as f:
    BRU = f.read()
w = run("brucite", "brucite", "brucite.xy", edit(BRU, -1))
doc = valid(os.path.join(w, "brucite.cif"))
ref.check([b.name for b in doc] == ["global", "Brucite"], f"blocks {[b.name for b in doc]}")
b = doc[1]
with open(os.path.join(w, "brucite.pcr")) as f:
    new = f.read().splitlines()
cell = [float(v) for v in new[next(i for i, l in enumerate(new) if l.startswith("!     a ")) + 1].split()[:6]]
for name, v, refined in (("_cell_length_a", cell[0], True), ("_cell_length_b", cell[1], True),
                         ("_cell_length_c", cell[2], True), ("_cell_angle_gamma", cell[5], False)):
    t = b.find_value(name)
    ref.check(abs(value(t) - v) < 2e-5 * v, f"{name} {t} against the control file {v}")
    ref.check(esd(t) == refined, f"{name} {t}: e.s.d. only when refined")
ss = gemmi.make_small_structure_from_block(b)
ref.check(ss.spacegroup_hm == "P -3 m 1", f"space group {ss.spacegroup_hm}")
atoms = {}
for l in new:
    w_ = l.split()
    if len(w_) >= 7 and w_[0] in ("Mg", "O", "H") and w_[1] in ("MG", "O", "H"):
        atoms[w_[0]] = [float(v) for v in w_[2:7]]
mult = {"Mg": 1, "O": 2, "H": 2}
ref.check(len(ss.sites) == 3, f"{len(ss.sites)} sites")
for s in ss.sites:
    x, y, z, B, occ = atoms[s.label]
    ref.check(max(abs(s.fract.x - x), abs(s.fract.y - y), abs(s.fract.z - z)) < 1e-4, f"{s.label} site")
    ref.check(abs(s.u_iso - B / (8 * math.pi ** 2)) < 2e-5, f"{s.label} U {s.u_iso} from B {B}")
    ref.check(abs(s.occ - occ / (mult[s.label] / 12.0)) < 1e-3, f"{s.label} occupancy {s.occ}")
zt = [r for r in b.find("_atom_site_", ["label", "fract_z"])]
ref.check(esd(dict((r[0], r[1]) for r in zt)["O"]) and not esd(dict((r[0], r[1]) for r in zt)["H"]),
          "the refined z of O has an e.s.d., the fixed z of H none")
types = list(b.find_values("_atom_type_symbol"))
ref.check(types == ["Mg", "O", "H"], f"atom types {types}")
cm = b.find("_atom_type_scat_Cromer_Mann_", ["a1", "c"])
ref.check(abs(float(cm[0][0]) - 5.4204) < 1e-4 and abs(float(cm[0][1]) - 0.8584) < 1e-4, "Mg Cromer-Mann a1, c")
try:
    from pymatgen.io.cif import CifParser
    st = CifParser(os.path.join(w, "brucite.cif"), occupancy_tolerance=1.001).get_structures(primitive=False)[0]
    ref.check(st.composition.reduced_formula == "Mg(HO)2", f"pymatgen formula {st.composition.reduced_formula}")
except ImportError as exc:
    print(f"SKIPPED: brucite.cif read by pymatgen: python3-pymatgen is not installed ({exc})")

v = open(os.path.join(w, "brucite.vesta")).read().splitlines()
ref.check(v[0] == "#VESTA_FORMAT_VERSION 3.1.9" and v[5] == "   Brucite Mg(OH)2, X-ray Cu K-alpha1/K-alpha2, March-Dollase (001)",
          f"VESTA head {v[:6]}")
ref.check(v[v.index("IMPORT_STRUCTURE") + 1] == "brucite.cif", "VESTA imports the CIF written")
ref.check("IMPORT_DENSITY 1" not in v, "VESTA: no density block without a grid")
ref.check(v[v.index("BOUND") + 1] == "    -0.1      1.1      -0.1      1.1      -0.1     1.1 ", "VESTA default range")
ref.check(v[v.index("SBOND") + 1] == "  0 0 0 0" and v[-1] == "POLYS  0", "VESTA: no bonds, no polyhedra")

# 2. Two phases named alike, the second without atoms; Rpa -4 names the file after the data.
lines = BRU.splitlines()
start = next(i for i, l in enumerate(lines) if "Data for PHASE number" in l) - 1
end = next(i for i, l in enumerate(lines) if "Pattern to plot" in l)
second = [l.replace("PHASE number:   1", "PHASE number:   2") for l in lines[start:end]]
second[second.index("Brucite")] = "Brucite empty"
k = next(i for i, l in enumerate(second) if l.startswith("!Nat Dis"))
second[k + 1] = "   0" + second[k + 1][4:]
a = next(i for i, l in enumerate(second) if l.startswith("!Atom"))
del second[a + 1:a + 7]
first = list(lines[start:end])
for i, l in enumerate(first):
    if l.startswith("Mg     MG"):
        first[i] = l + "  # CONN Mg O 0.0 2.5"
    if l.startswith("O      O "):
        first[i] = l + "  # POLY Mg"
    if l.rstrip().endswith("#Cell Info") and not l.startswith("!"):
        first[i] = l.replace("#Cell Info", "#Cell Info box -0.5 1.5 -0.5 1.5 0 1")
two = edit("\n".join(lines[:start] + first + second + lines[end:]), -4, nph=2)
w = run("brucite", "two", "brucite.xy", two)
ref.check(not os.path.exists(os.path.join(w, "two.cif")), "Rpa -4: no file named after the job")
doc = valid(os.path.join(w, "brucite.cif"))
names = [b.name for b in doc]
ref.check(len(names) == 3 and len(set(n.lower() for n in names)) == 3, f"unique block names {names}")
ref.check(list(doc[1].find_values("_atom_type_symbol")) == ["Mg", "O", "H"], "first block: species rows")
e = doc[2]
ref.check(e.find_value("_cell_length_a") is not None and not list(e.find_values("_atom_site_label"))
          and not list(e.find_values("_atom_type_symbol")), "the phase without atoms: cell, no atom loops")
with open(os.path.join(w, "brucite.cif")) as f:
    text = f.read()
ref.check(not re.search(r"loop_\s*\n(\s*_\S+\s*\n)+\s*\n", text.split("# 10. DISTANCES")[0]), "no empty loop")

v = open(os.path.join(w, "two.vesta")).read().splitlines()
ref.check(v[v.index("IMPORT_STRUCTURE") + 1] == "brucite.cif", "Rpa -4: VESTA imports the CIF named after the data")
ref.check(v[v.index("BOUND") + 1].strip() == "-0.5 1.5 -0.5 1.5 0 1", f"VESTA range from BOX: {v[v.index('BOUND') + 1]!r}")
bond = v[v.index("SBOND") + 1]
ref.check(re.fullmatch(r"  1  Mg  O   0\.0 2\.5  0  1  1  0  1", bond) is not None, f"VESTA bond line {bond!r}")
ref.check(v[-1] == "POLYS  1", "VESTA polyhedra flag")

# 3. zn2dobdc, neutrons: scattering lengths.
with open(os.path.join(src, "zn2dobdc", "zn2dobdc.pcr")) as f:
    ZN = f.read()
zl = edit(ZN, -1)
zl = [(" 1" + l[3:] if i and zl[i - 1].startswith("!NCY") else l) for i, l in enumerate(zl)]
w = run("zn2dobdc", "zn2dobdc", "zn2dobdc", zl)
b = valid(os.path.join(w, "zn2dobdc.cif"))[1]
lengths = {r[0]: float(r[1]) for r in b.find("_atom_type_", ["symbol", "scat_length_neutron"])}
ref.check(lengths.keys() == {"Zn", "O", "C", "H"} and abs(lengths["Zn"] - 0.568) < 2e-3 and abs(lengths["H"] + 0.3739) < 2e-3,
          f"neutron scattering lengths {lengths}")
ref.check("'Constant Wavelength Neutron Diffraction'" in b.find_value("_diffrn_radiation_type"), "neutron radiation")
ref.check(abs(float(b.find_value("_diffrn_radiation_wavelength")) - 2.0785) < 1e-4, "wavelength")
ss = gemmi.make_small_structure_from_block(b)
ref.check(ss.spacegroup_hm.replace(":H", "") == "R -3" and len(ss.sites) == 9, f"{ss.spacegroup_hm}, {len(ss.sites)} sites")

ref.finish()
