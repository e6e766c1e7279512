"""TELK_Atoms against cctbx: orbits of every Wyckoff position of the 230
groups (Write_Atoms_In_Cell, Set_Atoms_In_Cell in the primitive mode,
Atom_List_To_Cell with its occupancies) against sgtbx site symmetry and
sym_equiv_sites, and the site constraints of a rank-2 tensor against
site_symmetry.adp_constraints(): the constrained tensor obeys R B R^T = B
for every operator of the site and has as many free components as cctbx."""
import telk_reference as ref

np = ref.require("numpy")
sgtbx = ref.require("cctbx.sgtbx")

generic = (0.1234, 0.2345, 0.3456)
cases = []
for num in range(1, 231):
    info = sgtbx.space_group_info(number=num)
    hall = ";".join(op.as_xyz() for op in info.group())
    wt = info.wyckoff_table()
    for i in range(wt.size()):
        pos = wt.position(i)
        x = pos.special_op() * generic
        cases.append((num, hall, pos.letter(), tuple(float(v) for v in x), info))

lines = []
for num, hall, letter, x, info in cases:
    xs = " ".join(repr(v) for v in x)
    lines.append(f"orbit {hall} | {xs}")
    lines.append(f"tensor {hall} | {xs}")
out = ref.run_driver(stdin="\n".join(lines) + "\n").splitlines()

pos = 0


def take():
    global pos
    line = out[pos]
    pos += 1
    return line


def mod1_close(a, b, tol=1e-4):
    d = np.asarray(a) - np.asarray(b)
    return np.all(np.abs(d - np.round(d)) < tol)


for num, hall, letter, x, info in cases:
    tag = f"group {num} position {letter} at {x}"
    sg = info.group()
    uc = info.any_compatible_unit_cell(volume=1000)
    ss = sgtbx.site_symmetry(uc, sg, x, min_distance_sym_equiv=0.01)
    mult = ss.multiplicity()
    head = take()
    if not ref.check(not head.startswith("ERROR"), f"{tag}: {head}"):
        take()
        continue
    m_conv, m_prim, n_cell, occ = head.split()
    pts = [tuple(map(float, take().split())) for _ in range(int(m_conv))]
    ref.check(int(m_conv) == mult, f"{tag}: orbit {m_conv} want {mult}")
    ref.check(int(m_prim) == mult // sg.n_ltr(), f"{tag}: primitive {m_prim} want {mult // sg.n_ltr()}")
    ref.check(int(n_cell) == mult, f"{tag}: Atom_List_To_Cell gives {n_cell} want {mult}")
    ref.check(abs(float(occ) - sg.order_z()) < 1e-3, f"{tag}: occupancies sum to {occ} want {sg.order_z()}")
    want = sgtbx.sym_equiv_sites(ss).coordinates()
    for w in want:
        ref.check(any(mod1_close(p, w) for p in pts), f"{tag}: image {tuple(w)} missing")
    for p in pts:
        ref.check(all(0.0 <= c < 1.0 for c in p), f"{tag}: image {p} outside [0,1)")

    t = take().split()
    if not ref.check(t[0] != "ERROR", f"{tag}: {' '.join(t)}"):
        continue
    nfree = int(t[0])
    b = np.array(list(map(float, t[1:7])))
    bm = np.array([[b[0], b[3], b[4]], [b[3], b[1], b[5]], [b[4], b[5], b[2]]])
    want_free = ss.adp_constraints().n_independent_params()
    ref.check(nfree == want_free, f"{tag}: {nfree} free tensor components, cctbx {want_free}")
    worst = 0.0
    for op in ss.matrices():
        r = np.array(op.r().as_double()).reshape(3, 3)
        worst = max(worst, float(np.max(np.abs(r @ bm @ r.T - bm))))
    ref.check(worst < 1e-6, f"{tag}: R B R^T differs from B by {worst}")

ref.check(pos == len(out), f"driver gave {len(out) - pos} extra lines")
ref.finish()
