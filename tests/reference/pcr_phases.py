"""The phases of a written control file (.pcr), and their comparison with
gemmi's reading of the CIF they came from: cell, the symbol's operators,
labels, types, positions, Biso (8 pi^2 Uiso), Occ (occupancy x site over
general multiplicity) and betas (2 pi^2 a*_i a*_j U_ij).  Used by the
structure-file converter's and the editor's reference tests."""
import math
import os

import telk_reference as ref

np, gemmi = ref.require("numpy", "gemmi")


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


def compare_with_gemmi(path, phase, name=None, small_b_is_one=True):
    """The phase of a control file against gemmi's reading of the CIF at path.
    With small_b_is_one a B below 0.005 is expected as 1 (the converter's
    rule); without, B is 8 pi^2 Uiso as the file gives it (the editor's)."""
    name = name or os.path.basename(path)
    st = gemmi.read_small_structure(path)
    ok = ref.check(np.allclose(phase["cell"], st.cell.parameters, atol=2e-4),
                   f"{name}: cell {phase['cell']} against gemmi {st.cell.parameters}")
    ours = gemmi.find_spacegroup_by_name(phase["symbol"])
    ok &= ref.check(ours is not None and same_ops(ours.operations(), group_ops(st, path)),
                    f"{name}: symbol {phase['symbol']} does not give gemmi's operators ({st.spacegroup_hm})")
    sites = st.sites
    ok &= ref.check(len(sites) == len(phase["atoms"]), f"{name}: {len(phase['atoms'])} atoms, gemmi {len(sites)}")
    for at, s in zip(phase["atoms"], sites):
        ok &= ref.check(at["label"] == s.label[:6], f"{name}: label {at['label']} against {s.label}")
        ok &= ref.check(at["type"].upper() == s.element.name.upper(), f"{name}: type {at['type']} against {s.element.name}")
        ok &= ref.check(np.allclose(at["xyz"], s.fract.tolist(), atol=6e-6), f"{name}: {at['label']} xyz")
        mult, general = site_multiplicity(st, s, path)
        want_occ = s.occ * mult / general
        ok &= ref.check(abs(at["occ"] - want_occ) <= 6e-6, f"{name}: {at['label']} Occ {at['occ']}, gemmi {want_occ}")
        if at["nt"] == 0:
            want_b = 8 * math.pi ** 2 * s.u_iso
            if small_b_is_one and want_b < 0.005:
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
