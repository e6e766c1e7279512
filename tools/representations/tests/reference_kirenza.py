"""kirenza's basis functions against an independent construction with cctbx
operators and numpy: the functions of each irrep span a space that every
operator of G_k keeps, the spaces of all irreps together fill the 3n
components of the site, each space carries one irrep only (its character
norm is N_nu^2), and the counts agree with the listing.  Where GAP is
installed, the irrep dimensions are compared with GAP's irreps of G_k/L."""
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

import telk_reference as ref

np = ref.require("numpy")
sgtbx = ref.require("cctbx.sgtbx")

CASES = [  # group, k, atom, axial
    ("P m -3 m", (0.5, 0, 0), (0.1, 0.2, 0.3), True),
    ("P 1 21/c 1", (0, 0.5, 0), (0.1, 0.2, 0.3), True),
    ("P 42/m n m", (0, 0, 0.5), (0.3, 0.3, 0.0), False),
    ("F d -3 m", (1, 0.5, 0), (0.125, 0.125, 0.125), True),
    ("I a -3 d", (1, 1, 1), (0.125, 0, 0.25), True),
    ("P 63/m m c", (1 / 3, 1 / 3, 0.5), (1 / 3, 2 / 3, 0.25), True),
    ("P 4", (0, 0, 0.3), (0.1, 0.2, 0.3), True),
    ("I a -3 d", (0, 0, 0), (0.1, 0.2, 0.3), False),
]


def is_lattice(v, cents):
    for c in cents:
        d = v - c
        if np.all(np.abs(d - np.round(d)) < 1e-3):
            return True
    return False


def gk_ops(symbol, k):
    """Centring vectors and the operators of G_k (k R = k modulo the
    reciprocal lattice of the centred cell), from cctbx."""
    g = sgtbx.space_group_info(symbol).group()
    cents = [np.array(c.as_double()) for c in g.ltr()]
    ops = []
    for op in g.all_ops():
        R = np.array(op.r().as_double()).reshape(3, 3)
        d = k @ R - k
        if all(abs(np.dot(d, c) - round(np.dot(d, c))) < 1e-4 for c in cents) and np.all(np.abs(d - np.round(d)) < 1e-4):
            ops.append((R, np.array(op.t().as_double())))
    return cents, ops


def gamma_of(site, ops, cents, k, axial):
    """Gamma(g) on the 3n components: atom j to its image with the phase of
    the returning vector."""
    n = len(site)
    gam = []
    for R, t in ops:
        V = R * (np.linalg.det(R) if axial else 1.0)
        M = np.zeros((3 * n, 3 * n), dtype=complex)
        for j, xj in enumerate(site):
            y = R @ xj + t
            hit = [i for i, xi in enumerate(site) if is_lattice(xi - y, cents)]
            ref.check(len(hit) == 1, f"image of atom {j + 1} found {len(hit)} times")
            if len(hit) != 1:
                break
            i = hit[0]
            M[3 * i:3 * i + 3, 3 * j:3 * j + 3] = np.exp(-2j * np.pi * k @ (site[i] - y)) * V
        gam.append(M)
    return gam


def check_block(b, n, gam, name):
    """Rank N_nu d_nu, a span that G_k keeps and that carries one irrep only."""
    nb = len(slots(b["re"][0])) // 3 if b["re"] and b["re"][0].strip() else 0
    F = np.zeros((3 * n, nb), dtype=complex)
    for j in range(n):
        re_ = slots(b["re"][j])
        im_ = slots(b["im"][j])
        for p in range(nb):
            F[3 * j:3 * j + 3, p] = np.array(re_[3 * p:3 * p + 3]) + 1j * np.array(im_[3 * p:3 * p + 3])
    rank = np.linalg.matrix_rank(F, tol=1e-3)
    ref.check(rank == b["n"] * b["dim"], f"{name} irrep {b['irrep']}: rank {rank}, N d = {b['n'] * b['dim']}")
    Q, _ = np.linalg.qr(F)
    Q = Q[:, :rank]
    for M in gam:
        G = M @ Q
        if np.abs(G - Q @ (Q.conj().T @ G)).max() > 1e-3:
            ref.check(False, f"{name} irrep {b['irrep']}: span not kept by G_k")
            break
    chi = np.array([np.trace(Q.conj().T @ M @ Q) for M in gam])
    norm = (np.abs(chi) ** 2).sum() / len(gam)
    ref.check(abs(norm - b["n"] ** 2) < 1e-2, f"{name} irrep {b['irrep']}: span not isotypic ({norm})")
    return rank


CIFS = ["TiO2_rutile", "CaTiO3", "BaTiO3", "Si_setting2", "ZnS_wurtzite"]


def site_lists(bsr):
    """Atoms of each site from the listing: {site: [positions]}."""
    sites = {}
    cur = None
    for line in bsr.splitlines():
        m = re.match(r"\s+X\s+Y\s+Z\s+for site:\s*(\d+)", line)
        if m:
            cur = int(m.group(1))
            sites[cur] = []
        elif cur is not None and line.startswith(" -> ") and ":" in line:
            sites[cur].append(np.array([float(v) for v in line.split(":")[1].split()[:3]]))
        elif cur is not None and not line.strip():
            cur = None
    return sites


def check_real(drv, work, name, symbol, atoms, k, axial, cents, ops):
    with open(os.path.join(work, "r.tkr"), "w") as f:
        f.write("CELL 5 5 5 90 90 90\n")
        for lab, x in atoms:  # atoms before KVEC, as in a structure file
            f.write(f"ATOM {lab} {lab} {x[0]:.6f} {x[1]:.6f} {x[2]:.6f}\n")
        f.write(f"SPGR {symbol}\nKVEC  {k[0]:.5f} {k[1]:.5f} {k[2]:.5f} XX\n")
        f.write("BASIR " + ("AXIAL" if axial else "") + "\n")
    res = subprocess.run([drv, "r"], cwd=work, capture_output=True, text=True)
    ref.check(res.returncode == 0, f"{name} {k}: status {res.returncode} {res.stdout[-300:]}")
    if res.returncode != 0:
        return
    bsr = open(os.path.join(work, "r.bsr")).read()
    zdvr = open(os.path.join(work, "r.zdvr")).read()
    sites = site_lists(bsr.split("List of atoms within a primitive unit cell")[1])
    allb = parse_blocks(zdvr)
    nat = 0
    for s, site in sites.items():
        n = len(site)
        nat += n
        blocks = [b for b in allb if b.get("site") == s]
        gam = gamma_of(site, ops, cents, k, axial)
        total = sum(check_block(b, n, gam, f"{name} site {s}") for b in blocks)
        ref.check(total == 3 * n, f"{name} {k} site {s}: rank {total} of {3 * n}")
    # Every atom of the cell orbit is in one site: the sites hold the whole orbits under G.
    full = 0
    for lab, x in atoms:
        orb = []
        for R, t in ops_all(symbol):
            y = R @ np.array(x) + t
            if not any(is_lattice(y - o, cents) for o in orb):
                orb.append(y)
        full += len(orb)
    ref.check(nat == full, f"{name} {k}: {nat} site atoms, {full} atoms in the cell orbits")


def ops_all(symbol):
    g = sgtbx.space_group_info(symbol).group()
    return [(np.array(o.r().as_double()).reshape(3, 3), np.array(o.t().as_double())) for o in g.all_ops()]


def parse_blocks(zdvr):
    """Per irrep: (number, dimension, N_nu, atoms' ops, functions as arrays)."""
    blocks = []
    cur = None
    for line in zdvr.splitlines():
        m = re.match(r" => Basis functions of Representation IRrep\(\s*(\d+)\) of dimension\s*(\d+) contained\s*(\d+)", line)
        if m:
            cur = dict(irrep=int(m.group(1)), dim=int(m.group(2)), n=int(m.group(3)), symm=[], re=[], im=[])
            blocks.append(cur)
        elif line.startswith("    Representation number    :") and cur is not None:
            cur["site"] = int(line.split(":")[-1])
        elif line.startswith("SYMM ") and cur is not None:
            cur["symm"].append(line[5:].strip())
        elif line.startswith("BASR") and cur is not None:
            cur["re"].append(line[5:])
        elif line.startswith("BASI") and cur is not None:
            cur["im"].append(line[5:])
    return blocks


def slots(text):
    """Values of one BASR/BASI line: integer slots of 3x3, real slots of 3x8."""
    vals = []
    i = 0
    while i < len(text):
        if text[i:].strip() == "":
            break
        if "." in text[i:i + 9]:
            vals += [float(text[i + 8 * c:i + 8 * c + 8]) for c in range(3)]
            i += 25
        else:
            vals += [float(text[i + 3 * c:i + 3 * c + 3]) for c in range(3)]
            i += 10
    return vals


def xyz_op(s):
    R = np.zeros((3, 3))
    t = np.zeros(3)
    for i, part in enumerate(s.split(",")):
        expr = part.replace("-", "+-").split("+")
        for term in expr:
            term = term.strip()
            if not term:
                continue
            sign = -1.0 if term.startswith("-") else 1.0
            term = term.lstrip("-")
            if term and term[-1] in "xyz":
                coef = term[:-1]
                c = float(eval(coef.rstrip("*"))) if coef not in ("",) else 1.0
                R[i, "xyz".index(term[-1])] += sign * c
            else:
                t[i] += sign * float(eval(term))
    return R, t


def main():
    drv = ref.driver()
    gap = shutil.which("gap")
    work = tempfile.mkdtemp(prefix="kirenza_ref_")
    gap_cases = []
    for symbol, k, x, axial in CASES:
        k = np.array(k, dtype=float)
        with open(os.path.join(work, "c.smb"), "w") as f:
            f.write(f"SPGR  {symbol}\nKVEC  {k[0]:.5f} {k[1]:.5f} {k[2]:.5f} XX\n")
            f.write("BASIR " + ("AXIAL" if axial else "") + "\n")
            f.write(f"ATOM A A {x[0]:.6f} {x[1]:.6f} {x[2]:.6f}\n")
        res = subprocess.run([drv, "c"], cwd=work, capture_output=True, text=True)
        ref.check(res.returncode == 0, f"{symbol} {k}: status {res.returncode} {res.stdout[-300:]}")
        if res.returncode != 0:
            continue
        zdvr = open(os.path.join(work, "c.zdvr")).read()
        bsr = open(os.path.join(work, "c.bsr")).read()
        cents, ops = gk_ops(symbol, k)
        blocks = [b for b in parse_blocks(zdvr) if b.get("site") == 1]
        ref.check(len(blocks) > 0, f"{symbol} {k}: no block")
        if not blocks:
            continue
        # The site: the atoms of the first block, from the SYMM operators.
        site = []
        for sy in blocks[0]["symm"]:
            R, t = xyz_op(sy)
            site.append(R @ np.array(x) + t)
        n = len(site)
        gam = gamma_of(site, ops, cents, k, axial)
        total = sum(check_block(b, n, gam, f"{symbol} {k}") for b in blocks)
        ref.check(total == 3 * n, f"{symbol} {k}: functions of all irreps give rank {total} of {3 * n}")
        dims = sorted(int(v) for v in re.search(r" => Dimensions of Ir\(reps\):(.*)", bsr).group(1).split())
        den = 1
        for v in k:
            q = next(q for q in range(1, 25) if abs(v * q - round(v * q)) < 1e-6)
            den = den * q // math.gcd(den, q)
        if len(ops) * den ** 3 <= 1000:  # larger quotients are slow in GAP; their dimensions are in the unit test
            gap_cases.append((f"{symbol} {k}", dims, gap_script(k, ops, cents)))
    # Real structures as structure files with an added KVEC line.
    import iotbx.cif
    tdir = "/usr/lib/python3/dist-packages/pyobjcryst/tests/testdata"
    files = [os.path.join(tdir, c + ".cif") for c in CIFS]
    src = os.environ.get("TELK_SOURCE_DIR", ".")
    shared = [os.path.join(src, up, "shared", "data", "patterns", "1517474.cif") for up in ("..", os.path.join("..", ".."))]
    files.append(next((f for f in shared if os.path.exists(f)), shared[0]))
    for path in files:
        if not os.path.exists(path):
            print(f"note: {path} not found")
            continue
        xs = list(iotbx.cif.reader(file_path=path).build_crystal_structures().values())[0]
        symbol = xs.space_group_info().type().lookup_symbol()
        atoms = [(sc.label[:5].replace(" ", ""), sc.site) for sc in xs.scatterers()]
        for k, axial in (((0.0, 0.0, 0.0), True), ((0.5, 0.0, 0.0), True), ((0.0, 0.0, 0.5), False)):
            k = np.array(k)
            cents, ops = gk_ops(symbol, k)
            check_real(drv, work, os.path.basename(path), symbol, atoms, k, axial, cents, ops)
    if gap and gap_cases:
        got = run_gap(gap, [c[2] for c in gap_cases])
        ref.check(len(got) == len(gap_cases), f"GAP answered {len(got)} of {len(gap_cases)} cases")
        for (name, dims, _), g in zip(gap_cases, got):
            ref.check(dims == g, f"{name}: dimensions {dims}, GAP {g}")
    elif not gap:
        print("note: GAP is not installed; dimensions not compared with it")
    ref.finish()


def gap_script(k, ops, cents):
    """GAP lines printing the sorted dimensions of the irreps of the finite
    group G_k/NL (affine matrices, translations in 24ths mod 24N) whose
    translations act as exp(2 pi i k.t): the
    translation generators act as those scalars."""
    den = 1
    for v in k:
        for q in range(1, 25):
            if abs(v * q - round(v * q)) < 1e-6:
                den = den * q // math.gcd(den, q)
                break
    m = 24 * den
    mats = list(ops) + [(np.eye(3), c) for c in cents] + [(np.eye(3), np.eye(3)[i]) for i in range(3)]
    gens = []
    for R, t in mats:
        rows = [[int(round(R[i, j])) for j in range(3)] + [int(round(t[i] * 24)) % m] for i in range(3)]
        rows.append([0, 0, 0, 1])
        gens.append("[" + ",".join("[" + ",".join(str(v) for v in r) + "]" for r in rows) + "]")
    kk = "[" + ",".join(f"{round(v * den)}/{den}" for v in k) + "]"
    return f"""G := Group(List([{','.join(gens)}], x -> x * One(ZmodnZ({m}))));;
T := GeneratorsOfGroup(G){{[{len(ops) + 1}..{len(mats)}]}};;
kv := {kk};;
ph := function(g) return Sum([1..3], i -> kv[i] * Int(g[i][4]) / 24); end;;
res := Filtered(Irr(G), chi -> ForAll(T, t -> t^chi = (One(G))^chi * E(DenominatorRat(ph(t)))^(NumeratorRat(ph(t)))));;
Print("DIMS ", SortedList(List(res, chi -> (One(G))^chi)), "\\n");
"""


def run_gap(gap, scripts):
    """One GAP process for all cases; the dimension lists in order."""
    p = subprocess.run([gap, "-q", "-b", "-o", "4g"], input="".join(scripts) + "QUIT;\n", capture_output=True,
                       text=True, timeout=600)
    out = []
    for line in p.stdout.replace("\\\n", "").splitlines():
        if line.startswith("DIMS"):
            out.append([int(v) for v in re.findall(r"\d+", line)])
    return out

main()
