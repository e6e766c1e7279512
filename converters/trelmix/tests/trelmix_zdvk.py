"""trelmix's templates run by zdvk: the project's c2pmp.mcif (C2'/m') and
parent_items.mcif (Pn'ma') become phase-type 10 templates with a neutron
pattern; zdvk simulates them, and every listed reflection's intensity and
magnetic part, divided by its correction factor, equal numpy's |F_N|^2 +
|M_perp|^2 and |M_perp|^2 computed from the template's own operators, atoms
and moments with the scattering lengths and <j0> coefficients that the
listing prints.
"""
import os
import re
import shutil
import subprocess
import tempfile
from fractions import Fraction

import telk_reference as ref

np = ref.require("numpy")
trelmix = ref.driver()
zdvk = ref.args()[0]
root = os.environ["TELK_SOURCE_DIR"]
work = tempfile.mkdtemp(prefix="trelmix-zdvk-")
P_MAG = 0.2695  # magnetic scattering per Bohr magneton, 10^-12 cm


def parse_xyz(text):
    """'x,-y+1/2,z' -> rotation and translation."""
    rot, tr = np.zeros((3, 3)), np.zeros(3)
    for i, part in enumerate(text.split(",")[:3]):
        for sign, num, var in re.findall(r"([+-]?)(\d+/\d+|\d*\.?\d+)?([xyz]?)", part.replace(" ", "")):
            if not num and not var:
                continue
            s = -1.0 if sign == "-" else 1.0
            if var:
                rot[i, "xyz".index(var)] = s * (float(Fraction(num)) if num else 1.0)
            else:
                tr[i] += s * float(Fraction(num))
    return rot, tr


def template(lines):
    """Cell, operators with time reversal, and atoms of the template's phase."""
    i = next(k for k, l in enumerate(lines) if l.startswith("!     a          b         c"))
    cell = [float(v) for v in lines[i + 1].split()[:6]]
    i = next(k for k, l in enumerate(lines) if l.startswith("! Nsym   Cen"))
    nsym, cen, nclat, nant = (int(v) for v in lines[i + 1].split()[:4])
    vectors = {"cent": [np.zeros(3)], "anti": []}
    ops = []
    k = i + 2
    while not lines[k].startswith("!Atom"):
        l = lines[k]
        if l.startswith("! Centring"):
            vectors["cent"] += [np.array([float(v) for v in lines[k + 1 + j].split()[:3]]) for j in range(nclat)]
        elif l.startswith("! Anti"):
            vectors["anti"] += [np.array([float(v) for v in lines[k + 1 + j].split()[:3]]) for j in range(nant)]
        elif l.startswith("! Symmetry operators"):
            for j in range(nsym):
                f = lines[k + 1 + j].split()[1]
                xyz, trev = f.rsplit(",", 1)
                r, t = parse_xyz(xyz)
                ops.append((r, t, int(trev)))
        k += 1
    if cen == 2:
        ops += [(-r, -t, d) for r, t, d in ops]
    full = [(r, t + c, d) for r, t, d in ops for c in vectors["cent"]]
    full += [(r, t + c, -d) for r, t, d in ops for c in vectors["anti"]]
    atoms = []
    k += 3
    while not lines[k].startswith("!------->"):
        f = lines[k].split()
        if len(f) >= 11 and not lines[k].startswith(" "):
            ntype = int(f[9])
            moment = None
            if ntype == 1:
                moment = np.array([float(v) for v in lines[k + 2].split()[:3]])
            atoms.append({"label": f[0], "typ": f[1], "x": np.array([float(v) for v in f[4:7]]),
                          "B": float(f[7]), "occ": float(f[8]), "moment": moment})
        k += 1
    return cell, full, atoms


def listing_tables(out):
    """Scattering lengths and <j0> coefficients as the listing prints them."""
    lengths, j0 = {}, {}
    i = out.index(" => Scattering lengths:")
    for l in out[i:].splitlines()[2:]:
        f = l.split()
        if len(f) != 2:
            break
        lengths[f[0]] = float(f[1])
    i = out.index(" => Magnetic form-factor coeff.")
    for l in out[i:].splitlines()[2:]:
        f = l.split()
        if len(f) != 8:
            break
        j0[f[0]] = [float(v) for v in f[1:]]
    return lengths, j0


def nuclear_key(typ):
    key = typ[1:3]
    return (key[0] + " " if key[1].isdigit() else key).strip().upper()


def squares(h, cell, ops, atoms, lengths, j0):
    a, b, c, al, be, ga = cell
    ca, cb, cg = (np.cos(np.radians(x)) for x in (al, be, ga))
    sg = np.sin(np.radians(ga))
    orth = np.array([[a, b * cg, c * cb], [0, b * sg, c * (ca - cb * cg) / sg], [0, 0, 0]])
    orth[2, 2] = np.sqrt(c * c - orth[0, 2] ** 2 - orth[1, 2] ** 2)
    q = np.linalg.inv(orth).T @ h
    s = np.linalg.norm(q) / 2
    e = q / np.linalg.norm(q)
    fn, fm = 0j, np.zeros(3, complex)
    for at in atoms:
        t = np.exp(-at["B"] * s * s)
        mag = at["moment"] is not None
        bl = lengths[nuclear_key(at["typ"]) if mag else at["typ"]]
        if mag:
            A, aa, B, bb, C, cc, D = j0[at["typ"]]
            f = A * np.exp(-aa * s * s) + B * np.exp(-bb * s * s) + C * np.exp(-cc * s * s) + D
            mc = orth @ (at["moment"] / np.array([a, b, c]))
        for r, tr, d in ops:
            ph = np.exp(2j * np.pi * np.dot(h, r @ at["x"] + tr))
            fn += bl * at["occ"] * t * ph
            if mag:
                rc = orth @ r @ np.linalg.inv(orth)
                fm += P_MAG * at["occ"] * t * f * d * np.linalg.det(r) * (rc @ mc) * ph
    mp = fm - e * np.dot(e, fm)
    return abs(fn) ** 2, np.vdot(mp, mp).real


ROW = re.compile(r"^\s+\d+\s+[012]\s+(-?\d+)\s+(-?\d+)\s+(-?\d+)\s+\d+\s+\S+\s+\S+\s+(\S+)\s+(\S+)\s+"
                 r"\S+\s+\S+\s+\S+\s+\S+\s+\S+\s+\S+\s+(\S+)$", re.M)

for base in ("c2pmp", "parent_items"):
    shutil.copy(os.path.join(root, "converters", "trelmix", "tests", "data", base + ".mcif"), work)
    res = subprocess.run([trelmix, base], cwd=work, capture_output=True, text=True, input="\n")
    if not ref.check(res.returncode == 0, f"trelmix {base}: {res.stdout[-800:]}"):
        continue
    lines = open(os.path.join(work, base + ".pcr")).read().splitlines()
    res = subprocess.run([zdvk, base], cwd=work, capture_output=True, text=True, timeout=300)
    if not ref.check(res.returncode == 0, f"zdvk {base}: status {res.returncode}: {res.stdout[-1200:]}"):
        continue
    out = open(os.path.join(work, base + ".out")).read()
    cell, ops, atoms = template(lines)
    lengths, j0 = listing_tables(out)
    rows = ROW.findall(out)
    ref.check(len(rows) > 50, f"{base}: {len(rows)} reflections listed")
    worst, magnetic = 0.0, 0
    for hh, kk, ll, icalc, imag, corr in rows:
        h = np.array([int(hh), int(kk), int(ll)])
        n2, m2 = squares(h, cell, ops, atoms, lengths, j0)
        corr = float(corr)
        for got, want in ((float(icalc), corr * (n2 + m2)), (float(imag), corr * m2)):
            err = abs(got - want) / (0.06 + 5e-4 * want)
            worst = max(worst, err)
            ref.check(err <= 1.0, f"{base} {h}: {got} listed, numpy {want:.3f}")
        magnetic += m2 > 1e-3
    ref.check(magnetic > 10, f"{base}: only {magnetic} reflections with a magnetic part")
    print(f"{base}: {len(rows)} reflections, {magnetic} magnetic, worst error {worst:.2f} of the tolerance")

shutil.rmtree(work, ignore_errors=True)
ref.finish()
