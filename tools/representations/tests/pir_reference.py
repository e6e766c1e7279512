"""The irreps block of the database written by gkirenza's Save, end to end,
checked with numpy on cctbx's operators.

A small PIR_data.txt is written into a suite directory of its own from
cctbx's coset representatives: P 1 21/m 1 at Gamma (the four characters
of 2/m) and at Y = (0,1/2,0) (its one two-dimensional irrep), C 1 2/m 1 at
Gamma and at (1,0,0), and I a -3 d at Gamma (identity, determinant, the
rotation matrices and their axial form).  gkirenza (offscreen, driven by
the kit's script) opens .smb files that ask for the full group irreps or
the extended little group and saves them; each block written is read back
and checked: D(g1)D(g2) = exp(2 pi i k.T) D(g1 g2) with T the lattice
translation between g1 g2 and the listed operator, orthogonal matrices,
character norms and orthogonality, and the characters of the Ia-3d
records against traces and determinants of cctbx's rotations.  A group
whose records are not indexed gets its box and the warning line; kirenza
is run on one saved file and reads the block.
The console dialogue writes the same block into smb_file.smb.
Arguments: the directory of kirenza, the dialogue program.
"""
import os
import subprocess
import tempfile

import telk_reference as ref

np, sgtbx = ref.require("numpy", "cctbx.sgtbx")

kirenza_dir, dialogue = ref.args()[:2]
W = tempfile.mkdtemp(prefix="pir_")
suite = os.path.join(W, "suite")
os.makedirs(suite)
D = 4  # denominator of the operator matrices


def coset_ops(symbol):
    g = sgtbx.space_group_info(symbol).group()
    out = []
    for i in range(g.f_inv()):
        for s in range(g.n_smx()):
            o = g(0, i, s)
            out.append((np.array(o.r().num()).reshape(3, 3), np.array(o.t().as_double()) % 1.0))
    return out


def op16(R, t):
    M = np.zeros((4, 4), dtype=int)
    M[:3, :3] = D * R
    M[:3, 3] = np.rint(D * t).astype(int)
    M[3, 3] = D
    return " ".join(str(x) for x in M.flatten())


def record(n, sg, label, arms, k, ops, mats):
    d = mats[0].shape[0]
    kspec = " ".join(str(x) for x in k) + " " + " ".join(["0"] * 12)
    lines = [f"{n} 1 '{sg}' '{label}' {d} 1 {arms} 1 {len(ops)}", kspec]
    for (R, t), m in zip(ops, mats):
        lines.append(op16(R, t))
        lines.append(" ".join(f"{x:.7f}" for x in m.flatten()))
    return "\n".join(lines) + "\n"


def one_dim(ops, si, s2):
    """The character of 2/m with signs for the inversion and the two-fold."""
    out = []
    for R, _ in ops:
        v = si if round(np.linalg.det(R)) < 0 else 1
        if not (np.array_equal(R, np.eye(3)) or np.array_equal(R, -np.eye(3))):
            v *= s2
        out.append(np.array([[float(v)]]))
    return out


recs = []
p21m = coset_ops("P 1 21/m 1")
for i, (si, s2) in enumerate([(1, 1), (1, -1), (-1, 1), (-1, -1)]):
    recs.append(record(212 + i, "P21/m", ["GM1+", "GM2+", "GM1-", "GM2-"][i], 1, (0, 0, 0, 1), p21m,
                       one_dim(p21m, si, s2)))
two, inv = np.array([[0.0, 1.0], [-1.0, 0.0]]), np.diag([1.0, -1.0])
y_mats = []
for R, _ in p21m:
    if np.array_equal(R, np.eye(3)):
        y_mats.append(np.eye(2))
    elif np.array_equal(R, -np.eye(3)):
        y_mats.append(inv)
    elif round(np.linalg.det(R)) > 0:
        y_mats.append(two)
    else:
        y_mats.append(two @ inv)
recs.append(record(216, "P21/m", "Y1", 1, (0, 1, 0, 2), p21m, y_mats))
c2m = coset_ops("C 1 2/m 1")
for i, (si, s2) in enumerate([(1, 1), (1, -1), (-1, 1), (-1, -1)]):
    recs.append(record(244 + i, "C2/m", f"GM{i + 1}", 1, (0, 0, 0, 1), c2m, one_dim(c2m, si, s2)))
    recs.append(record(250 + i, "C2/m", f"Y{i + 1}", 1, (1, 0, 0, 1), c2m, one_dim(c2m, si, s2)))
ia3d = coset_ops("I a -3 d")
det = [round(np.linalg.det(R)) for R, _ in ia3d]
recs.append(record(10259, "Ia-3d", "GM1+", 1, (0, 0, 0, 1), ia3d, [np.eye(1)] * len(ia3d)))
recs.append(record(10260, "Ia-3d", "GM1-", 1, (0, 0, 0, 1), ia3d, [np.eye(1) * x for x in det]))
recs.append(record(10261, "Ia-3d", "GM4-", 1, (0, 0, 0, 1), ia3d, [R.astype(float) for R, _ in ia3d]))
recs.append(record(10262, "Ia-3d", "GM4+", 1, (0, 0, 0, 1), ia3d, [x * R.astype(float) for (R, _), x in zip(ia3d, det)]))
with open(os.path.join(suite, "PIR_data.txt"), "w") as f:
    f.write("Synthetic physically irreducible representations\nfrom cctbx coset representatives\n"
            "written by tools/representations/tests/pir_reference.py\n" + "".join(recs))

ATOMS = "BASIR AXIAL\nATOM Fe   Fe    0.12300  0.25000  0.34500\n"
cases = {  # code: space group, k, block keyword, irreps expected
    "p21m_y": ("P 21/m", (0, 0.5, 0), "FULL_GROUP_IR", ["Y1"]),
    "p21m_g": ("11", (0, 0, 0), "FULL_GROUP_IR", ["GM1+", "GM2+", "GM1-", "GM2-"]),
    "c2m_y": ("C 2/m", (1, 0, 0), "FULL_GROUP_IR", ["Y1", "Y2", "Y3", "Y4"]),
    "c2m_g_elg": ("C 2/m", (0, 0, 0), "EXTENDED_LITTLE_GROUP", ["GM1", "GM2", "GM3", "GM4"]),
    "ia3d_g": ("I a -3 d", (0, 0, 0), "FULL_GROUP_IR", ["GM1+", "GM1-", "GM4-", "GM4+"]),
    "p21c": ("P 21/c", (0, 0, 0), "FULL_GROUP_IR", []),
}
for code, (sg, k, key, _) in cases.items():
    with open(os.path.join(W, code + ".smb"), "w") as f:
        f.write(f"TITLE {code}\nSPGR  {sg}\n{key} 1 1 1\nKVEC {k[0]:8.4f}{k[1]:8.4f}{k[2]:8.4f} X \n{ATOMS}")

steps = []
for code in cases:
    steps += ["menu 40006", f"selector {W}/{code}.smb", "menu 40008"]
    if code == "p21c":
        steps.append("box 1 Error in pir_data_write_irreps: the records of space group 14 (P2_1/c) are not indexed: "
                     "only groups 1-12 and 226-230 can be taken from the database")
steps += ["menu 40006", f"selector {W}/p21m_y.smb", "menu 40002", f"snapshot 1 {W}/bsr.txt", "close 1", "menu 40004"]
script = os.path.join(W, "script.txt")
with open(script, "w") as s:
    s.write("\n".join(steps) + "\n")
env = dict(os.environ, HOME=W, QT_QPA_PLATFORM="offscreen", GKIRENZA_SCRIPT=script, ZANDROVI=suite,
           PATH=kirenza_dir + os.pathsep + os.environ.get("PATH", ""))
r = subprocess.run([ref.driver()], cwd=W, env=env, capture_output=True, text=True, timeout=300)
ref.check(r.returncode == 0, f"gkirenza: status {r.returncode}: {r.stdout[-1500:]} {r.stderr[-1500:]}")


def lattice(T, centring):
    return any(np.allclose(T - c, np.rint(T - c), atol=1e-6) for c in centring)


def check_block(code, sg, k, key, labels):
    with open(os.path.join(W, code + ".smb")) as f:
        lines = f.read().splitlines()
    ref.check(lines[2].startswith("! Put the number of operators") and lines[3].startswith(key + " "),
              f"{code}: no block after the group: {lines[:5]}")
    head = lines[3].split()
    n, m, dims = int(head[1]), int(head[2]), [int(x) for x in head[3:]]
    ref.check(m == len(labels) and len(dims) == m, f"{code}: header {lines[3]}")
    ops, mats, i = [], [[] for _ in range(m)], 4
    for g in range(n):
        ref.check(lines[i].startswith("SG_SYMM: "), f"{code}: operator line {lines[i]}")
        o = sgtbx.rt_mx(lines[i][9:].strip())
        ops.append((np.array(o.r().num()).reshape(3, 3), np.array(o.t().as_double())))
        for e in range(m):
            tag, vals = lines[i + 1 + e].split(":", 1)
            ref.check(tag == f"IRREPR#{e + 1}({labels[e]})", f"{code}: tag {tag}")
            mats[e].append(np.array([float(x) for x in vals.split()]).reshape(dims[e], dims[e]))
        i += 1 + m
    ref.check(lines[i].startswith("KVEC"), f"{code}: the block does not end before KVEC: {lines[i]}")
    grp = sgtbx.space_group_info(sg if not sg.isdigit() else "P 1 21/m 1").group()
    centring = [np.array(grp(j, 0, 0).t().as_double()) for j in range(grp.n_ltr())]
    kv = np.array(k, dtype=float)
    chars = []
    for e in range(m):
        Dm = mats[e]
        for a in range(n):
            ref.check(np.allclose(Dm[a] @ Dm[a].T, np.eye(dims[e]), atol=1e-5), f"{code}: D({a + 1}) not orthogonal")
            for b in range(n):
                R, t = ops[a][0] @ ops[b][0], ops[a][0] @ ops[b][1] + ops[a][1]
                h = next(j for j in range(n) if np.array_equal(ops[j][0], R))
                T = t - ops[h][1]
                ref.check(lattice(T, centring), f"{code}: {a + 1}*{b + 1} leaves the group")
                phase = np.exp(2j * np.pi * kv @ T)
                ref.check(np.allclose(Dm[a] @ Dm[b], phase * Dm[h], atol=1e-5),
                          f"{code}: irrep {labels[e]}: D({a + 1})D({b + 1}) != phase D({h + 1})")
        chars.append(np.array([np.trace(x) for x in Dm]))
    for a in range(m):
        for b in range(m):
            want = n if a == b else 0
            ref.check(abs(chars[a] @ chars[b] - want) < 1e-4, f"{code}: characters {labels[a]}, {labels[b]}")
    if code != "ia3d_g":  # every irrep of G_k is in the block
        ref.check(sum(d * d for d in dims) == n, f"{code}: the squares of the dimensions do not add up to {n}")
    if code == "ia3d_g":
        tr = np.array([np.trace(R) for R, _ in ops])
        dt = np.array([round(np.linalg.det(R)) for R, _ in ops])
        for e, want in enumerate([np.ones(n), dt, tr, dt * tr]):
            ref.check(np.allclose(chars[e], want), f"ia3d: characters of {labels[e]} are not cctbx's")
        ref.check(n == 48 and len(ia3d) == 48, "ia3d: 48 operators expected")


for code, (sg, k, key, labels) in cases.items():
    if labels:
        check_block(code, sg, k, key, labels)
with open(os.path.join(W, "p21c.smb")) as f:
    txt = f.read()
ref.check("SPGR  P 21/c\n! Warning! The writing of the Irreps from the database PIR_data failed! \nKVEC" in txt,
          f"p21c.smb: {txt}")
if ref.check(os.path.exists(f"{W}/p21m_y.bsr"), "kirenza wrote no p21m_y.bsr"):
    with open(f"{W}/p21m_y.bsr") as f:
        bsr = f.read()
    ref.check("rror" not in bsr, "kirenza's listing of the saved block reports an error")
    ref.check("IRREPS" in bsr.upper(), "kirenza's listing shows no irreps")

# The console dialogue on the same database and answers: the same block.
r = subprocess.run([dialogue], cwd=W, input="I a -3 d\n0 0 0\nFI\n\n", env=dict(os.environ, ZANDROVI=suite),
                   capture_output=True, text=True, timeout=120)
ref.check(r.returncode == 0, f"dialogue: status {r.returncode}: {r.stdout[-800:]}")
with open(os.path.join(W, "ia3d_g.smb")) as f:
    saved = f.read().splitlines()
block = saved[2:next(i for i, l in enumerate(saved) if l.startswith("KVEC"))]
with open(os.path.join(W, "smb_file.smb")) as f:
    ref.check(f.read().splitlines() == ["  SPACE GROUP SYMBOL: Ia-3d"] + block, "smb_file.smb differs from gkirenza's block")
ref.check(r.stdout.count("D(g={R|v})-matrix:") == 4 * 48, "the dialogue lists 4 x 48 matrices")
ref.finish()
