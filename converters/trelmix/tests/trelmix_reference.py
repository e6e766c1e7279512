"""trelmix on magnetic CIF files written here from pyobjcryst test structures
with moments, their operators taken from spglib's magnetic symmetry: the
template's operators, time reversals and (anti-)centring vectors expanded
against spglib's full list, the BNS number against
get_magnetic_spacegroup_type, the moments against gemmi's CIF parser; the
project's c2pmp.mcif and parent_items.mcif give their templates too.
"""
import os
import shutil
import subprocess
import tempfile
from fractions import Fraction

import telk_reference as ref

np, spglib, gemmi = ref.require("numpy", "spglib", "gemmi")
trelmix = ref.driver()
root = os.environ["TELK_SOURCE_DIR"]
work = tempfile.mkdtemp(prefix="trelmix-ref-")
for f in ("c2pmp.mcif", "parent_items.mcif"):
    shutil.copy(os.path.join(root, "converters", "trelmix", "tests", "data", f), work)
pyobj = "/usr/lib/python3/dist-packages/pyobjcryst/tests/testdata"


def xyz_text(rot, tr):
    out = []
    for r in range(3):
        s = ""
        for c, name in enumerate("xyz"):
            v = int(rot[r][c])
            if v:
                s += ("+" if v > 0 and s else "") + ("-" if v < 0 else "") + name
        t = Fraction(float(tr[r]) % 1.0).limit_denominator(12)
        if t:
            s += f"+{t}"
        out.append(s)
    return ",".join(out)


def parse_xyz(s):
    rot = np.zeros((3, 3), int)
    tr = np.zeros(3)
    for r, part in enumerate(s.split(",")[:3]):
        term, sign = "", 1
        for ch in part.replace(" ", "") + "+":
            if ch in "+-":
                if term:
                    if term in "xyz":
                        rot[r]["xyz".index(term)] += sign
                    else:
                        tr[r] += sign * float(Fraction(term))
                term, sign = "", (1 if ch == "+" else -1)
            else:
                term += ch
    return rot, tr


def key(rot, tr, trev):
    return (tuple(np.asarray(rot, int).ravel()), tuple(np.round(np.asarray(tr) % 1.0, 4) % 1.0), int(trev))


def template_operators(lines):
    i = lines.index("! Nsym   Cen  N_Clat N_Ant")
    nsym, cen, nclat, nant = (int(v) for v in lines[i + 1].split())
    cent, acent, ops = [np.zeros(3)], [], []
    j = i + 3
    if nclat:
        cent += [np.array([float(v) for v in lines[j + 1 + k].split()]) for k in range(nclat)]
        j += nclat + 1
    if nant:
        acent = [np.array([float(v) for v in lines[j + 1 + k].split()]) for k in range(nant)]
        j += nant + 1
    ref.check(lines[j] == "! Symmetry operators", f"operators header: {lines[j]}")
    for k in range(nsym):
        w = lines[j + 1 + k].split()
        sym = w[1].rsplit(",", 1)
        rot, tr = parse_xyz(sym[0])
        ops.append((rot, tr, int(sym[1])))
    full = set()
    for rot, tr, trev in ops:
        for r2, t2 in ([(rot, tr)] + ([(-rot, -tr)] if cen == 2 else [])):
            for c in cent:
                full.add(key(r2, t2 + c, trev))
            for a in acent:
                full.add(key(r2, t2 + a, -trev))
    return full, nsym, cen


def moments_of(lines):
    out = {}
    for i, l in enumerate(lines):
        if "<-MagPar" in l:
            out[lines[i - 2].split()[0]] = [float(v) for v in l.split()[:3]]
    return out


cases = [("TiO2_rutile.cif", {"Ti": [0, 0, 1.5]}, 1159)]
for cif, moments, uni_want in cases:
    st = gemmi.read_small_structure(os.path.join(pyobj, cif))
    sites = st.get_all_unit_cell_sites()
    lat = np.array(st.cell.orth.mat.tolist()).T
    pos = [s.fract.tolist() for s in sites]
    nums = [s.element.atomic_number for s in sites]
    # Opposite moments on the two sites of each magnetic element (by position order).
    mags, seen = [], {}
    for s in sites:
        m = np.array(moments.get(s.element.name, [0, 0, 0]), float)
        n = seen.get(s.element.name, 0)
        seen[s.element.name] = n + 1
        mags.append(m if n % 2 == 0 else -m)
    ds = spglib.get_magnetic_symmetry_dataset((lat, pos, nums, np.array(mags)))
    if not ref.check(ds is not None, f"{cif}: spglib found no magnetic group"):
        continue
    mtype = spglib.get_magnetic_spacegroup_type(ds["uni_number"])
    if uni_want:
        ref.check(ds["uni_number"] == uni_want and len(ds["rotations"]) == 16 and sum(ds["time_reversals"]) == 8,
                  f"{cif}: UNI {ds['uni_number']}, {len(ds['rotations'])} operators")
    base = cif.split(".")[0] + "_mag"
    c = st.cell
    txt = [f"data_{base}", f"_space_group_magn.number_BNS {mtype['bns_number']}",
           f"_parent_space_group.IT_number {mtype['number']}",
           f"_cell_length_a {c.a}", f"_cell_length_b {c.b}", f"_cell_length_c {c.c}",
           f"_cell_angle_alpha {c.alpha}", f"_cell_angle_beta {c.beta}", f"_cell_angle_gamma {c.gamma}",
           "loop_", "_space_group_symop_magn_operation.id", "_space_group_symop_magn_operation.xyz"]
    spg_full = set()
    for k, (r, t, tr) in enumerate(zip(ds["rotations"], ds["translations"], ds["time_reversals"])):
        sign = -1 if tr else 1
        txt.append(f"{k + 1} {xyz_text(r, t)},{'+1' if sign > 0 else '-1'}")
        spg_full.add(key(r, t, sign))
    txt += ["loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
            "_atom_site_fract_z", "_atom_site_occupancy"]
    labels = []
    for i, (s, m) in enumerate(zip(sites, mags)):
        if ds["equivalent_atoms"][i] != i:
            continue
        lab = f"{s.element.name}{i + 1}"
        labels.append((lab, m))
        txt.append(f"{lab} {s.element.name} {s.fract.x:.6f} {s.fract.y:.6f} {s.fract.z:.6f} 1.0")
    mag_rows = [(lab, m) for lab, m in labels if np.linalg.norm(m) > 0]
    if mag_rows:
        txt += ["loop_", "_atom_site_moment.label", "_atom_site_moment.crystalaxis_x",
                "_atom_site_moment.crystalaxis_y", "_atom_site_moment.crystalaxis_z"]
        txt += [f"{lab} {m[0]:.4f} {m[1]:.4f} {m[2]:.4f}" for lab, m in mag_rows]
    with open(os.path.join(work, base + ".mcif"), "w") as f:
        f.write("\n".join(txt) + "\n")
    res = subprocess.run([trelmix, base], cwd=work, capture_output=True, text=True, input="\n")
    if not ref.check(res.returncode == 0, f"trelmix {base}: status {res.returncode}: {res.stdout[-1500:]}"):
        continue
    lines = open(os.path.join(work, base + ".pcr")).read().splitlines()
    full, nsym, cen = template_operators(lines)
    ref.check(full == spg_full, f"{base}: {len(full)} operators from the template, spglib {len(spg_full)}: "
                                f"{sorted(full ^ spg_full)[:4]}")
    bns = next(l for l in lines if "<--Magnetic Space group symbol" in l)
    ref.check(bns.split("number:")[1].split()[0] == mtype["bns_number"], f"{base}: {bns}")
    # Moments against gemmi's CIF parser.
    doc = gemmi.cif.read_file(os.path.join(work, base + ".mcif"))
    want = {}
    tab = doc[0].find("_atom_site_moment.", ["label", "crystalaxis_x", "crystalaxis_y", "crystalaxis_z"])
    for row in tab:
        want[row[0][:6]] = [gemmi.cif.as_number(row[k]) for k in (1, 2, 3)]
    got = moments_of(lines)
    ref.check(set(got) == set(want), f"{base}: magnetic atoms {sorted(got)}, gemmi {sorted(want)}")
    for lab in want:
        if lab in got:
            ref.check(np.allclose(got[lab], want[lab], atol=6e-6), f"{base}: {lab} moment {got[lab]}, {want[lab]}")
    ref.check((lines[35].endswith("Mag_Only")) == (len(mag_rows) == len(labels)), f"{base}: title {lines[35]}")

for f in ("c2pmp", "parent_items"):
    res = subprocess.run([trelmix, f + ".mcif"], cwd=work, capture_output=True, text=True, input="\n")
    ref.check(res.returncode == 0 and os.path.exists(os.path.join(work, f + ".pcr")),
              f"trelmix {f}.mcif: {res.stdout[-800:]}")
ref.finish()
