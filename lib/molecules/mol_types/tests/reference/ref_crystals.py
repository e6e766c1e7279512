"""Molecules of real crystals (caffeine, lidocaine-menthol) placed in their
cells: round trips through Z-matrix and spherical coordinates, and their
formulas against pymatgen."""
import os
import random
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import telk_reference as ref  # noqa: E402
import mol_driver as md  # noqa: E402

np = ref.require("numpy")
gemmi = ref.require("gemmi")
Rotation = ref.require("scipy.spatial.transform").Rotation
pdist = ref.require("scipy.spatial.distance").pdist
Composition = ref.require("pymatgen.core").Composition

rng = random.Random(2014)


def molecules_of(path):
    """Connected groups of the asymmetric unit (bonds below 1.75 A)."""
    st = gemmi.read_small_structure(path)
    cell = st.cell
    sites = list(st.sites)
    frac = np.array([[s.fract.x, s.fract.y, s.fract.z] for s in sites])
    cart = np.array([cell.orthogonalize(s.fract).tolist() for s in sites])
    D = np.linalg.norm(cart[:, None] - cart[None, :], axis=2)
    seen, groups = set(), []
    for start in range(len(sites)):
        if start in seen:
            continue
        todo, group = [start], []
        seen.add(start)
        while todo:
            i = todo.pop()
            group.append(i)
            for j in np.nonzero((D[i] < 1.75) & (D[i] > 0))[0]:
                if j not in seen:
                    seen.add(int(j))
                    todo.append(int(j))
        groups.append(sorted(group))
    params = (cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma)
    return params, [[(sites[i].label, sites[i].type_symbol, tuple(frac[i])) for i in g] for g in groups]


def by_label(mol):
    return {a[0]: np.array(a[2]) for a in mol.atoms}



total = 0
worst = {"round trip": 0.0, "rmsd": 0.0}
for name in ("caffeine.cif", "lidocainementhol.cif"):
    cell, groups = molecules_of(os.path.join(ref.data_dir(), name))
    cr = {l.split()[0]: np.array([float(x) for x in l.split()[1:]]).reshape(3, 3)
          for l in md.lines([md.cell_line(cell), "cellmat"])}["cr_orth"]
    big = [g for g in groups if len(g) >= 3]
    print(name, "molecules:", [len(g) for g in big])
    ref.check(sum(len(g) for g in big) == sum(len(g) for g in groups), "%s: every atom in a molecule" % name)
    for g in big:
        total += 1
        x = np.array([a[2] for a in g])
        for rot in ("E", "P"):
            ang = [rng.uniform(-180, 180), rng.uniform(0, 180), rng.uniform(-180, 180)]
            atoms = [[lab, sp, tuple(p), (0, 0, 0)] for lab, sp, p in g]
            mol = md.Mol("F", atoms, True, rot, tuple(x.mean(axis=0)), ang)
            want = {lab: np.array(p) for lab, sp, p in g}
            for ops in (["f2z", "z2f"], ["f2s", "s2f"]):
                out = md.run(mol, ops, cell)
                ok = ref.check(all(m.error is None for m in out), "%s %s: %s" % (name, ops, [m.error for m in out]))
                if not ok:
                    continue
                got = by_label(out[-1])
                dev = max(np.linalg.norm(cr @ (got[l] - want[l])) for l in want)
                worst["round trip"] = max(worst["round trip"], dev)
                ref.check(dev < 1e-4, "%s %s %s: positions move by %.2e A" % (name, rot, ops, dev))
            # Cartesian to Z-matrix and back: the same molecule up to a rigid motion
            c, z, back = md.run(mol, ["f2c", "c2z", "z2c"], cell)
            if not ref.check(back.error is None and z.error is None, "%s: %s %s" % (name, z.error, back.error)):
                continue
            a, b = by_label(c), by_label(back)
            labels = sorted(a)
            A = np.array([a[l] for l in labels])
            B = np.array([b[l] for l in labels])
            A0, B0 = A - A.mean(axis=0), B - B.mean(axis=0)
            r, _ = Rotation.align_vectors(A0, B0)
            rmsd = np.sqrt(((r.apply(B0) - A0) ** 2).sum(axis=1).mean())
            worst["rmsd"] = max(worst["rmsd"], rmsd)
            ref.check(rmsd < 1e-4, "%s %s: Cartesian-Z-matrix-Cartesian RMSD %.2e A" % (name, rot, rmsd))
            ref.check(np.abs(pdist(A) - pdist(B)).max() < 1e-4, "%s: distances kept" % name)
            ref.check(np.linalg.det(r.as_matrix()) > 0, "%s: a proper rotation" % name)
        # formula and weight of the molecule
        out = md.lines([md.Mol("C", [[lab, sp, p, (0, 0, 0)] for lab, sp, p in g]).text(), "formula"])
        f, w = out[-1].split()[1:3]
        counts = {e: float(n) for e, n in re.findall(r"([A-Z][a-z]?)(\d+)", f)}
        comp = Composition("".join("%s%d" % (sp, 1) for _, sp, _ in g))
        ref.check(counts == dict(comp.get_el_amt_dict()), "%s formula %s against %s" % (name, f, comp.formula))
        ref.check(abs(float(w) - comp.weight) < 1e-3 * comp.weight, "%s weight %s against %s" % (name, w, comp.weight))
print("molecules compared:", total, "largest round-trip move %.1e A, largest RMSD %.1e A"
      % (worst["round trip"], worst["rmsd"]))
ref.finish()
