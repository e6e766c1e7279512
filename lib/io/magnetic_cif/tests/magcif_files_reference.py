"""Magnetic CIF files against pymatgen and spglib.

For a sample of spglib's magnetic space groups a magnetic structure is made
(a cell kept by the group, an atom at a general position with a random moment,
an atom on a special position with its allowed moment).  pymatgen's CifWriter
writes the atoms and moments; its symmetry loop (it writes P 1 only) is
replaced by the magnetic operators as pymatgen's MagSymmOp writes them.  The
file must read back into spglib's group (operators with time reversal, modulo
lattice translations), the atoms and the moments; our writer's file of the
same structure must read back alike and be read by pymatgen's CifParser into
the same expanded structure; spglib must identify the group of the structure
expanded with the operators that were read.
"""
import os
import re
import warnings

import telk_reference as ref

np, spglib, pmg_core, pmg_cif, pmg_ops, pmg_es = ref.require(
    "numpy", "spglib", "pymatgen.core", "pymatgen.io.cif", "pymatgen.core.operations",
    "pymatgen.electronic_structure.core")
warnings.filterwarnings("ignore")
rng = np.random.default_rng(11)



_cod_runs = 0


def check_other_readers(path, tag, cod=False):
    """gemmi reads the file; cod-tools' cif_parse (for the first few and when asked) finds no error."""
    global _cod_runs
    import shutil
    import subprocess
    try:
        import gemmi
        gemmi.cif.read(path)
    except ImportError as exc:
        print(f"SKIPPED: {tag} read by gemmi: python3-gemmi is not installed ({exc})")
    except Exception as exc:
        ref.check(False, f"{tag}: gemmi cannot read our file: {exc}")
    exe = shutil.which("cif_parse", path="/usr/bin:/usr/local/bin")
    if exe is None or (not cod and _cod_runs >= 3):
        return
    _cod_runs += 1
    res = subprocess.run([exe, path], capture_output=True, text=True)
    ref.check(res.returncode == 0 and "ERROR" not in res.stderr, f"{tag}: cif_parse: {res.stderr.strip()[:200]}")

def op_key(r, t, tr):
    t = np.round(np.asarray(t) - np.floor(np.asarray(t) + 1e-6), 4) % 1.0
    return (tuple(int(v) for v in np.asarray(r).flatten()), tuple(np.round(t, 4)), int(tr))


def lattice_of(rots):
    g0 = np.array([[25.0, 3.0, 2.0], [3.0, 36.0, 4.0], [2.0, 4.0, 49.0]])
    g = np.mean([r.T @ g0 @ r for r in rots], axis=0)
    abc = np.sqrt(np.diag(g))
    ang = [np.degrees(np.arccos(g[1, 2] / (abc[1] * abc[2]))), np.degrees(np.arccos(g[0, 2] / (abc[0] * abc[2]))),
           np.degrees(np.arccos(g[0, 1] / (abc[0] * abc[1])))]
    return pmg_core.Lattice.from_parameters(*abc, *ang)


def to_cart(lat, u):
    m = lat.matrix
    return m.T @ (np.asarray(u) / np.linalg.norm(m, axis=1))


def parse_read(text):
    ops, atoms = [], {}
    for line in text.splitlines():
        w = line.split()
        if not w:
            continue
        if w[0] == "ERROR":
            return None, None, line
        if w[0] == "OP":
            v = [float(x) for x in w[1:]]
            ops.append((np.array(v[0:9], dtype=int).reshape(3, 3), np.array(v[9:12]), int(v[12]),
                        np.array(v[13:22], dtype=int).reshape(3, 3)))
        if w[0] == "ATOM":
            atoms[w[1]] = dict(chem=w[2], x=np.array([float(v) for v in w[3:6]]), mult=int(w[6]), occ=float(w[7]),
                               flag=float(w[8]), m=np.array([float(v) for v in w[9:12]]))
    return ops, atoms, ""


def fixed_site(rots, trans):
    eye = np.eye(3)
    for k in rng.permutation(np.arange(1, len(rots))):
        for s in (np.zeros(3), np.array([1.0, 0, 0]), np.array([0, 0, 1.0])):
            a, b = rots[k] - eye, -(trans[k] + s)
            sol = np.linalg.lstsq(a, b, rcond=None)[0]
            if np.allclose(a @ sol, b, atol=1e-8):
                _, sv, vt = np.linalg.svd(a)
                null = vt[int(np.sum(sv > 1e-8)):]
                return sol + null.T @ rng.uniform(0.1, 0.2, len(null))
    return None


def stabilizer(x, rots, trans):
    d = rots @ x + trans - x
    return np.nonzero(np.all(np.abs(d - np.round(d)) < 1e-5, axis=1))[0]


def check_read(tag, out, ref_keys, expect, mult_from_file):
    ops, atoms, err = parse_read(out)
    if not ref.check(ops is not None, f"{tag}: {err}"):
        return None
    keys = {op_key(r, t, tr) for r, t, tr, _ in ops}
    ref.check(len(ops) == len(ref_keys) and keys == ref_keys, f"{tag}: operators differ from spglib's")
    for r, t, tr, m in ops:
        ref.check(np.array_equal(m, tr * round(np.linalg.det(r)) * r), f"{tag}: moment matrix of an operator")
    for label, (x, m, mult) in expect.items():
        a = atoms.get(label)
        if not ref.check(a is not None, f"{tag}: atom {label} missing"):
            continue
        ref.check(np.allclose(a["x"], x, atol=2e-5), f"{tag}: {label} at {a['x']} not {x}")
        ref.check(np.allclose(a["m"], m, atol=2e-4), f"{tag}: {label} moment {a['m']} not {m}")
        if not mult_from_file:
            ref.check(a["mult"] == mult, f"{tag}: {label} multiplicity {a['mult']} not {mult}")
            ref.check(abs(a["occ"] - mult / len(ops)) < 1e-5, f"{tag}: {label} occupancy {a['occ']}")
    return ops


def expand(ops, x, m):
    pos, mom = [], []
    for r, t, _, mm in ops:
        y = (r @ x + t) % 1.0
        if any(np.allclose((y - p + 0.5) % 1.0 - 0.5, 0, atol=1e-4) for p in pos):
            continue
        pos.append(y)
        mom.append(mm @ m)
    return pos, mom


uni_numbers = [int(u) for u in rng.choice(np.arange(1, 1652), 30, replace=False)] + [1, 1331, 1650, 1140, 1263]
work = os.getcwd()
identified = 0
for uni in uni_numbers:
    ds = spglib.get_magnetic_symmetry_from_database(uni)
    mtype = spglib.get_magnetic_spacegroup_type(uni)
    rots = np.array(ds["rotations"], dtype=int)
    trans = np.array(ds["translations"], dtype=float)
    trev = np.where(np.array(ds["time_reversals"], dtype=bool), -1, 1)
    ref_keys = {op_key(r, t, tr) for r, t, tr in zip(rots, trans, trev)}
    moms = np.array([tr * round(np.linalg.det(r)) * r for r, tr in zip(rots, trev)], dtype=float)
    lat = lattice_of(rots)

    x1 = rng.uniform(0.05, 0.95, 3)
    m1 = rng.uniform(-3, 3, 3) if mtype["type"] != 2 else np.zeros(3)
    species, coords, mags, expect = ["Fe"], [x1], [m1], {}
    x2 = fixed_site(rots, trans)
    if x2 is not None:
        x2 = x2 % 1.0
        st = stabilizer(x2, rots, trans)
        m2 = np.mean(moms[st], axis=0) @ np.array([1.3, -0.7, 2.1])
        species.append("Mn")
        coords.append(x2)
        mags.append(np.round(m2, 4))
    struct = pmg_core.Structure(lat, species, coords,
                                site_properties={"magmom": [to_cart(lat, m) for m in mags]})
    text = str(pmg_cif.CifWriter(struct, write_magmoms=True))
    oplines = ["loop_", " _space_group_symop_magn_operation.id", " _space_group_symop_magn_operation.xyz"]
    for k, (r, t, tr) in enumerate(zip(rots, trans, trev)):
        s = pmg_ops.MagSymmOp.from_rotation_and_translation_and_time_reversal(r, t, tr).as_xyzt_string()
        oplines.append(f"  {k + 1}  '{s}'")
    text, nsub = re.subn(r"loop_\n _symmetry_equiv_pos_site_id\n _symmetry_equiv_pos_as_xyz\n  1  'x, y, z'\n",
                         "\n".join(oplines) + "\n", text)
    ref.check(nsub == 1, f"UNI {uni}: pymatgen's symmetry loop not found")
    labels = re.findall(r"^  (Fe|Mn)  (\S+)  ", text, re.M)
    for (el, label), x, m in zip(labels, coords, mags):
        mult = len(expand([(r, t, 1, mm) for r, t, mm in zip(rots, trans, moms)], x, m)[0])
        # Moments of zero are not written by pymatgen.
        expect[label] = (x, m if np.any(np.abs(m) > 1e-8) else np.zeros(3), mult)
    path = os.path.join(work, f"pmg_{uni}.mcif")
    with open(path, "w") as f:
        f.write(text)

    tag = f"UNI {uni} ({mtype['bns_number']}) pymatgen file"
    ops = check_read(tag, ref.run_driver(["read", path]), ref_keys, expect, True)
    if ops is None:
        continue

    ours = os.path.join(work, f"ours_{uni}.mcif")
    ok = ref.run_driver(["rewrite", path, ours]).strip()
    if not ref.check(ok == "OK", f"UNI {uni}: rewrite {ok}"):
        continue
    check_other_readers(ours, f"UNI {uni}")
    # Our writer scales the occupancy back; the multiplicities are those read.
    check_read(f"UNI {uni} our file", ref.run_driver(["read", ours]), ref_keys, expect, True)

    # pymatgen reads our file into the same expanded structure (it reads no
    # grey group, not even from its own files).
    if mtype["type"] == 2:
        continue
    try:
        ps = pmg_cif.CifParser(ours).get_structures(primitive=False)[0]
    except Exception as exc:  # a parse failure is a failure of our file
        ref.check(False, f"UNI {uni}: pymatgen cannot read our file: {exc}")
        continue
    want = []
    for x, m in zip(coords, mags):
        p, mm = expand(ops, x, m)
        want += [(pp, to_cart(lat, q)) for pp, q in zip(p, mm)]
    got = [(s.frac_coords % 1.0, np.asarray(pmg_es.Magmom(s.properties.get("magmom", [0, 0, 0])).get_moment(),
                                             dtype=float)) for s in ps]
    same = len(got) == len(want)
    for p, m in want:
        hit = [g for g in got if np.allclose((g[0] - p + 0.5) % 1.0 - 0.5, 0, atol=2e-4)]
        same = same and len(hit) == 1 and np.allclose(hit[0][1], m, atol=2e-3)
    ref.check(same, f"UNI {uni}: pymatgen's expansion of our file differs ({len(got)} sites, {len(want)} expected)")

    # spglib identifies the group from the operators read.
    if mtype["type"] != 2:
        # A second species at another general position, so that the orbits
        # have no symmetry beyond the group's.
        p, mm = expand(ops, x1, m1)
        p3, mm3 = expand(ops, rng.uniform(0.05, 0.95, 3), rng.uniform(-3, 3, 3))
        cell = (lat.matrix, p + p3, [1] * len(p) + [2] * len(p3), [to_cart(lat, q) for q in mm + mm3])
        ds2 = spglib.get_magnetic_symmetry_dataset(cell, symprec=1e-4)
        ref.check(ds2 is not None and ds2["uni_number"] == uni,
                  f"UNI {uni}: spglib finds {None if ds2 is None else ds2['uni_number']}")
        identified += 1
print(f"{len(uni_numbers)} groups, {identified} identified by spglib")

# Our files of the committed fixtures read by gemmi and cod-tools as well.
for name in ("c2pmp.mcif", "parent_items.mcif"):
    ours = os.path.join(work, "ours_" + name)
    ok = ref.run_driver(["rewrite", os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", name), ours])
    if ref.check(ok.strip() == "OK", f"{name}: rewrite {ok.strip()}"):
        check_other_readers(ours, name, cod=True)
ref.finish()
