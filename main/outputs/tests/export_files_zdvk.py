"""The map-program inputs (.inp, .spf, edma.input) and the structure-drawing
files (.sch) of zdvk runs, read by their keyword tables and checked with cctbx.

zn2dobdc (neutron, R -3, nine atoms) with Fou 3, -4 and 7: the .inp names the
Fourier file written, declares its columns and the synthesis; its atoms are
those of the control file with the first site's occupancy 1.  The .spf and
edma.input give the cell, a symmetry block whose operators make the group R -3
in cctbx, the composition of cctbx's cell content, and the .spf names the .fou
that holds Fo^2.  brucite with Jvi 1 and 2: the SYMM and DUPL lines make
P -3 m 1; the same phase in P n n n:1 (centre off the origin) lists all eight
operators and no inversion line; the second variant splits the labels.
brucite in profile matching with Jvi 11, 12 and -12: the clusters of the
cluster file and the .pow follow the two overlap conditions applied here to
the per-phase reflection file, every reflection is written, and the .cdr
template's operators with its lattice code make P -3 m 1.  Bond-valence sums
with the ion numbers at 0 are reported as not made on the screen.
"""
import itertools
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
ref.require("cctbx")
gemmi = ref.require("gemmi")
from cctbx import crystal, sgtbx, xray  # noqa: E402
from cctbx.array_family import flex  # noqa: E402

zdvk = ref.driver()
root = os.environ["TELK_SOURCE_DIR"]
BAD = ("not written", "not part of this program yet", "cannot run")


def run(code, data, text, work):
    with open(os.path.join(work, code + ".pcr"), "w") as f:
        f.write(text)
    res = subprocess.run([zdvk, code, data], cwd=work, capture_output=True, text=True)
    ref.check(res.returncode == 0, f"{code}: status {res.returncode}: {res.stdout[-1500:]}")
    bad = [l for l in res.stdout.splitlines() if any(b in l for b in BAD)]
    ref.check(not bad, f"{code}: " + "; ".join(bad))
    return res.stdout


def lines_of(path):
    with open(path) as f:
        return f.read().splitlines()


def keywords(lines):
    """Instruction lines of a keyword file: (first word lower case, the rest)."""
    out = []
    for l in lines:
        s = l.strip()
        if not s or s.startswith("!") or s.startswith("#"):
            continue
        w = s.split(None, 1)
        out.append((w[0].lower(), w[1] if len(w) > 1 else ""))
    return out


def group_of(ops):
    g = sgtbx.space_group()
    for o in ops:
        g.expand_smx(sgtbx.rt_mx(o))
    return g


def same_group(g, symbol):
    want = sgtbx.space_group_info(symbol).group()
    return sorted(str(o) for o in g.all_ops()) == sorted(str(o) for o in want.all_ops())


# ---- zn2dobdc: the map-program inputs -------------------------------------
src = os.path.join(root, "examples", "zn2dobdc")
with open(os.path.join(src, "zn2dobdc.pcr")) as f:
    ZN = f.read().splitlines()


def zn_control(fou):
    out = []
    for i, l in enumerate(ZN):
        prev = ZN[i - 1] if i else ""
        if prev.startswith("!Ipr Ppl Ioc"):
            w = l.split()
            w[4], w[14] = "0", str(fou)
            l = "".join(f"{v:>4}" for v in w)
        if prev.startswith("!NCY"):
            l = "  1" + l[3:]
        out.append(l)
    return "\n".join(out) + "\n"


atoms = []
for l in ZN:
    w = l.split()
    if len(w) >= 7 and w[1] in ("ZN", "O", "C", "H") and re.match(r"^-?\d", w[2]):
        atoms.append((w[0], w[1].capitalize(), tuple(map(float, w[2:5])), float(w[5]), float(w[6])))
sym = crystal.symmetry(unit_cell=(25.9292, 25.9292, 6.7962, 90, 90, 120), space_group_symbol="R -3")
xs = xray.structure(crystal_symmetry=sym, scatterers=flex.xray_scatterer(
    [xray.scatterer(label=a[0], site=a[2], b=a[3], occupancy=a[4], scattering_type=a[1]) for a in atoms]))
content = {k: round(v) for k, v in xs.unit_cell_content().items()}

for fou in (3, -4):
    work = tempfile.mkdtemp(prefix="mapin-")
    shutil.copy(os.path.join(src, "zn2dobdc.dat"), work)
    run("zn2dobdc", "zn2dobdc", zn_control(fou), work)
    inp = keywords(lines_of(os.path.join(work, "zn2dobdc.inp")))
    kw = [k[:4] for k, _ in inp]
    ref.check(kw[-1] == "end" and {"titl", "cell", "spgr", "four", "file", "list", "scan"} <= set(kw),
              f"Fou {fou}: keywords {kw}")
    d = {k[:4]: v for k, v in inp if k[:4] != "atom" and k[:4] != "file"}
    ref.check(np.allclose([float(v) for v in d["cell"].split()], [25.9292, 25.9292, 6.7962, 90, 90, 120], atol=0.02),
              f"Fou {fou}: cell {d['cell']}")
    ref.check(d["spgr"][:12].strip() == "R -3", f"Fou {fou}: space group {d['spgr']!r}")
    ref.check(d["four"].split()[0].lower() == ("fobs" if fou > 0 else "diff"), f"Fou {fou}: synthesis {d['four']}")
    files = [v.split() for k, v in inp if k[:4] == "file"]
    ref.check(["fou", "zn2dobdc.fou"] in files and ["bin"] in files, f"Fou {fou}: FILE lines {files}")
    ref.check(os.path.exists(os.path.join(work, "zn2dobdc.fou")), f"Fou {fou}: the named Fourier file exists")
    form = d.get("form", "").split()
    ref.check(form == (["h", "k", "l", "A", "B", "fo"] if abs(fou) == 3 else ["h", "k", "l", "fo", "fc", "phase"]),
              f"Fou {fou}: FORM {form}")
    # The FORM columns are those of the .fou: h, k, l, A, B, fo (Fou 3): fo = |A + iB| scaled.
    ref.check(int(d["scan"]) == 9, f"Fou {fou}: SCAN {d['scan']}")
    at = [v.split() for k, v in inp if k[:4] == "atom"]
    ref.check([a[0] for a in at] == [a[0] for a in atoms], f"Fou {fou}: atom labels")
    ref.check(np.allclose([[float(x) for x in a[1:4]] for a in at], [a[2] for a in atoms], atol=1e-5) and
              all(abs(float(a[4]) - 1.0) < 1e-5 for a in at), f"Fou {fou}: atom positions and occupancies {at[:2]}")

work = tempfile.mkdtemp(prefix="mapin7-")
shutil.copy(os.path.join(src, "zn2dobdc.dat"), work)
run("zn2dobdc", "zn2dobdc", zn_control(7), work)
for name in ("zn2dobdc.spf", "edma.input"):
    lines = lines_of(os.path.join(work, name))
    kw = keywords(lines)
    d = dict(kw)
    ref.check(np.allclose([float(v) for v in d["cell"].split()], [25.9292, 25.9292, 6.7962, 90, 90, 120], atol=0.02),
              f"{name}: cell")
    i, j = [l.strip() for l in lines].index("symmetry"), [l.strip() for l in lines].index("endsymmetry")
    ops = [",".join(l.split()) for l in lines[i + 1:j]]
    ref.check(same_group(group_of(ops), "R -3") and len(ops) == 18, f"{name}: {len(ops)} operators of R -3")
    comp = {re.match(r"[A-Za-z]+", w).group(0): int(re.search(r"\d+$", w).group(0)) for w in d["composition"].split()}
    ref.check(comp == content, f"{name}: composition {comp} against cctbx {content}")
spf = dict(keywords(lines_of(os.path.join(work, "zn2dobdc.spf"))))
ref.check(spf["dataformat"] == "shelx" and spf["fbegin"] == "zn2dobdc.fou", f".spf data {spf.get('fbegin')}")
fo2 = [l for l in lines_of(os.path.join(work, "zn2dobdc.fou")) if l.strip()]
ref.check(len(fo2) > 100 and all(len(l) == 28 and "*" not in l for l in fo2), "the .fou holds 3I4,2F8.2 lines")
ref.check(all(float(l[12:20]) >= 0 for l in fo2), "Fo^2 not negative")

# ---- brucite: the structure-drawing files ---------------------------------
src = os.path.join(root, "examples", "brucite")
with open(os.path.join(src, "brucite.pcr")) as f:
    BR = f.read().splitlines()


def br_control(jvi, group=None, ls2=None):
    out = []
    for i, l in enumerate(BR):
        prev = BR[i - 1] if i else ""
        if prev.startswith("!Ipr Ppl Ioc"):
            w = l.split()
            w[4] = "0"
            if ls2 is not None:
                w[6] = str(ls2)
            l = "".join(f"{v:>4}" for v in w)
        if prev.startswith("!NCY"):
            l = "  1" + l[3:]
        if prev.startswith("!Nat Dis Ang"):
            w = l.split()
            w[-1] = "1"
            l = "   " + "   ".join(w)
            l += "\n!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains"
            l += f"\n{jvi:4d}   0   0   0   0   0  1.0000  0.0000  0.0000  0.0000    0      0      0      0"
        if group and l.endswith("<--Space group symbol"):
            l = f"{group:<26}<--Space group symbol"
        if group and l.strip().endswith("#Cell Info") and not l.startswith("!"):
            l = "   3.150000   3.160000   4.770000  90.000000  90.000000  90.000000   #Cell Info"
        out.append(l)
    return "\n".join(out) + "\n"


def symm_ops(lines):
    ops = []
    for l in lines:
        if not l.startswith("SYMM "):
            continue
        rows = []
        for k in range(3):
            f = l[5 + 24 * k:5 + 24 * (k + 1)]
            t, r = float(f[:12]), [int(f[12 + 4 * j:16 + 4 * j]) for j in range(3)]
            rows.append((r, t))
        ops.append(sgtbx.rt_mx(sgtbx.rot_mx(sum((r for r, _ in rows), [])),
                               sgtbx.tr_vec([round(t * 12) for _, t in rows], 12)))
    return ops


for group, want, nsymm in ((None, "P -3 m 1", 6), ("P n n n:1", "P n n n :1", 8)):
    work = tempfile.mkdtemp(prefix="sch-")
    shutil.copy(os.path.join(src, "brucite.xy"), work)
    run("bru", "brucite.xy", br_control(1, group), work)
    sch = lines_of(os.path.join(work, "bru1.sch"))
    ref.check(sch[0].startswith("TITL Brucite") and len(sch[0]) == 75 and sch[1].startswith("Remark: ") and
              sch[-3:] == ["BOX    0.05  0.05  0.05", "ADD", "END"], f"{want}: head and end {sch[:2]}")
    ops = symm_ops(sch)
    dupl = [l for l in sch if l.startswith("DUPL")]
    g = sgtbx.space_group()
    for o in ops:
        g.expand_smx(o)
    if "DUPL  1-X,1-Y,1-Z" in dupl:
        g.expand_inv(sgtbx.tr_vec((0, 0, 0), g.t_den()))
    ref.check(len(ops) == nsymm and str(ops[0]) == "x,y,z", f"{want}: {len(ops)} SYMM lines, the identity first")
    ref.check(same_group(g, want), f"{want}: the SYMM and DUPL lines make {g.type().lookup_symbol()}")
    ref.check(dupl == ([] if group else ["DUPL  1-X,1-Y,1-Z"]), f"{want}: DUPL lines {dupl}")
    at = [l for l in sch if l.startswith("ATOM ")]
    ref.check([l[5:11].strip() for l in at] == ["Mg", "O", "H"] and
              np.allclose([float(l[12:22]) for l in at], [0.0, 0.33333, 0.33333], atol=1e-5), f"{want}: ATOM lines")

work = tempfile.mkdtemp(prefix="sch2-")
shutil.copy(os.path.join(src, "brucite.xy"), work)
run("bru", "brucite.xy", br_control(2), work)
sch = lines_of(os.path.join(work, "bru1.sch"))
ref.check(sch[0].startswith("TITL Brucite") and len(sch[0]) == 79 and sch[0][-1] == "P", f"variant 2 title {sch[0]!r}")
ref.check(sch[2] == "SPGR " + "P -3 m 1".ljust(20) and sch[3] == "FORM 4" and sch[11] == "END", "variant 2 options")
ref.check([l[:5] for l in sch[12:]] == ["Mg  1", "O   1", "H   1"] and
          np.allclose([float(l[15:25]) for l in sch[12:]], [0.0, 0.66667, 0.66667], atol=1e-5), f"variant 2 atoms {sch[12:]}")

# Ls2 5: the scene file follows the cycles, also for a phase whose final
# output is the structure-drawing file.
work = tempfile.mkdtemp(prefix="sch5-")
shutil.copy(os.path.join(src, "brucite.xy"), work)
run("bru", "brucite.xy", br_control(1, ls2=5), work)
ref.check(os.path.exists(os.path.join(work, "bru1.sch")), "Ls2 5: no bru1.sch")
scene = lines_of(os.path.join(work, "bru1.ykvx")) if os.path.exists(os.path.join(work, "bru1.ykvx")) else []
ref.check(scene[:1] == ["!   FILE for Lumidor: generated automatically by Zandrovi "] and
          [l.split()[1] for l in scene if l.startswith("ATOM ")] == ["Mg", "O", "H"],
          f"Ls2 5: the scene file of the cycles {scene[:3]}")

tkr_lines = {}
# ---- brucite: the library input, distances, restraints and bond valence ----
def tkr_control(jdi, ions=None):
    ions = ions or {"Mg": 1, "H": 2, "O": 3}
    out = []
    for i, l in enumerate(BR):
        prev = BR[i - 1] if i else ""
        if prev.startswith("!Ipr Ppl Ioc"):
            w = l.split()
            w[4], w[11] = "0", "-1"  # Rpa -1: the geometry CIF besides
            l = "".join(f"{v:>4}" for v in w)
        if prev.startswith("!NCY"):
            l = "  1" + l[3:]
        if prev.startswith("!Nat Dis Ang"):
            w = l.split()
            w[-1] = "1"
            l = "   " + "   ".join(w)
            l += "\n!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains"
            l += f"\n   0{jdi:4d}   0   0   0   0  1.0000  0.0000  0.0000  0.0000    0      0      0      0"
            l += "\n! Max_dst(dist) (angles)  Bond-Valence Calc.\n      3.0000      2.5000        BVS"
            l += "\n!  N_cations   N_anions     Tolerance(%) / Name or cations/ and Anions"
            l += "\n       2           1               20.00\nMG+2 H+1\nO-2"
        w = l.split()
        if len(w) >= 11 and w[0] in ions and w[1] in ("MG", "O", "H"):
            l = l[:59] + f"{ions[w[0]]:4d}" + l[63:]
        out.append(l)
    return "\n".join(out) + "\n"


for jdi in (3, 4):
    work = tempfile.mkdtemp(prefix="tkr-")
    shutil.copy(os.path.join(src, "brucite.xy"), work)
    run("bt", "brucite.xy", tkr_control(jdi), work)
    tkr = lines_of(os.path.join(work, "bt_1.tkr"))
    ref.check(tkr[1] == "Title  TKR-file generated from Zandrovi for phase: Brucite" and tkr[3].startswith("Cell   3.1499") and
              "SpGR  P -3 m 1" in tkr, f"Jdi {jdi}: .tkr head {tkr[:4]}")
    at = [l for l in tkr if l.startswith("Atom ")]
    ref.check([l[12:16].strip() for l in at] == ["MG+2", "O-2", "H+1"], f"Jdi {jdi}: ions as species {at}")
    ref.check(("DISTANCE " in tkr) == (jdi == 3) and "DMAX   3.0000  2.5000" in tkr, f"Jdi {jdi}: instructions")
    dis = open(os.path.join(work, "bt_1.dis")).read()
    ref.check("====== PROGRAM TESVALOR ======" in dis and "finished in error" not in dis, f"Jdi {jdi}: .dis")
    ref.check(os.path.exists(os.path.join(work, "TELK_Restraints_1.tpcr")) == (jdi == 3), f"Jdi {jdi}: .tpcr")
    ref.check(os.path.exists(os.path.join(work, "bt_1_dis.cif")) == (jdi == 3), f"Jdi {jdi}: _dis.cif")
    tkr_lines[jdi] = (work, dis)
    # The structure read back: the Mg distances of the geometry CIF against those of the structure CIF
    # of the same run, expanded by gemmi.
    st = gemmi.make_small_structure_from_block(gemmi.cif.read(os.path.join(work, "bt.cif")).find_block("Brucite"))
    p0 = st.cell.orthogonalize(next(s_ for s_ in st.sites if s_.label == "Mg").fract)
    near = []
    for s_ in st.get_all_unit_cell_sites():
        for t_ in itertools.product((-1, 0, 1), repeat=3):
            dd = st.cell.orthogonalize(gemmi.Fractional(*(np.array(s_.fract.tolist()) + t_))).dist(p0)
            if 0.1 < dd < 3.0:
                near.append(round(dd, 3))
    near.sort()
    if jdi == 3:
        bonds = gemmi.cif.read(os.path.join(work, "bt_1_dis.cif")).sole_block().find(
            "_geom_bond_", ["atom_site_label_1", "atom_site_label_2", "distance"])
        got = sorted(round(gemmi.cif.as_number(r[2]), 3) for r in bonds if r[0] == "Mg")
        ref.check(len(got) == len(near) and np.allclose(got, near, atol=2e-3), f"Mg distances {got[:4]} against gemmi {near[:4]}")

# The ion numbers left at 0: the screen says that the sums were not made, for which phase, and where the numbers go.
work = tempfile.mkdtemp(prefix="tkr-noion-")
shutil.copy(os.path.join(src, "brucite.xy"), work)
with open(os.path.join(work, "bn.pcr"), "w") as f:
    f.write(tkr_control(3, {"Mg": 0, "H": 0, "O": 0}))
with open(os.path.join(work, "bn_1_dis.cif"), "w") as f:
    f.write("data_earlier\n_cell_length_a 3.1499\n")
res = subprocess.run([zdvk, "bn", "brucite.xy"], cwd=work, capture_output=True, text=True)
ref.check(res.returncode == 0, f"bn: status {res.returncode}: {res.stdout[-1500:]}")
ref.check("finished in error" in open(os.path.join(work, "bn_1.dis")).read(), "bn: the .dis tells the failure")
said = [l for l in res.stdout.splitlines() if "Bond-valence sums" in l and "phase  1 not calculated" in l]
ref.check(len(said) == 1 and "bn_1.dis" in said[0] and "has not charge" in said[0], f"bn: the screen names the failure: {said}")
ref.check("ion number in the column In of its atom line" in res.stdout, "bn: the screen says where the ion number goes")
ref.check(open(os.path.join(work, "bn_1_dis.cif")).read() == "data_earlier\n_cell_length_a 3.1499\n",
          "bn: the failed step leaves the earlier geometry CIF as it was")

# ---- brucite, profile matching: the clusters of overlapped reflections -----
with open(os.path.join(src, "brucite_pm.pcr")) as f:
    PM = f.read().splitlines()


def pm_control(jvi, content=None):
    out = []
    for i, l in enumerate(PM):
        prev = PM[i - 1] if i else ""
        if content and l == "Brucite":
            l += "\nCOMMANDS\n" + content + "\nEND COMMANDS"
        if prev.startswith("!Ipr Ppl Ioc"):
            w = l.split()
            w[4] = "0"
            l = "".join(f"{v:>4}" for v in w)
        if prev.startswith("!Nat Dis Ang"):
            w = l.split()
            w[-1] = "1"
            l = "   " + "   ".join(w)
            l += "\n!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains"
            l += f"\n{jvi:4d}   0   0   0   0   0  1.0000  0.0000  0.0000  0.0000    0      0      0      0"
        out.append(l)
    return "\n".join(out) + "\n"


def groups(T, H, I, cw=1.0, ci=0.2):
    """Cluster sums by the two overlap conditions, closing entry last."""
    out, isum, size = [], 0.0, 0
    for u in range(len(T)):
        isum += I[u]
        size += 1
        if u + 1 < len(T):
            d, w = T[u + 1] - T[u], H[u] + H[u + 1]
            if d < w * cw / 2 or (d < w / 2 and I[u + 1] < isum * ci):
                out.append((-1.0, size))
                continue
        out.append((isum, size))
        isum, size = 0.0, 0
    return out


for jvi in (11, 12, -12):
    work = tempfile.mkdtemp(prefix="cltr-")
    shutil.copy(os.path.join(src, "brucite.xy"), work)
    # -12 with the cell content given: the .cdr carries it, Z and count.
    run("pm", "brucite.xy", pm_control(jvi, "CONTENT Mg 1 O 2 H 2" if jvi == -12 else None), work)
    hk = [l for l in lines_of(os.path.join(work, "pm1.hkl"))[2:] if l.strip()]
    T = [float(l[47:60]) for l in hk]
    H = [float(l[60:73]) for l in hk]
    I = [float(l[17:32]) for l in hk]
    want = groups(T, H, I)
    ref.check(any(s_ > 1 for _, s_ in want), f"Jvi {jvi}: brucite has overlapped reflections")
    if jvi == 11:
        cl = lines_of(os.path.join(work, "pm1_cltr.int"))
        ref.check(cl[0].startswith("! Phase No:   1 Brucite") and "Overlapped reflections re-grouped  -> Obs = j LP F^2" in cl[0]
                  and cl[1].strip() == "(3i4,2f16.5,i4,3f14.4)", f"cluster header {cl[:2]}")
        ref.check(abs(float(cl[2][:9]) - 1.5406) < 1e-4 and cl[2][9:17] == "   0   2", f"cluster line 3 {cl[2]!r}")
        rows = cl[4:]
        obs = [float(l[12:28]) for l in rows]
        ref.check(len(rows) == len(hk) and [tuple(int(l[4 * j:4 * j + 4]) for j in range(3)) for l in rows] ==
                  [tuple(int(l[4 * j:4 * j + 4]) for j in range(3)) for l in hk], f"Jvi 11: {len(rows)} rows in list order")
        ref.check(all((o_ == -1.0) == (w_ == -1.0) for o_, (w_, _) in zip(obs, want)) and
                  np.allclose([o_ for o_ in obs if o_ >= 0], [w_ for w_, _ in want if w_ >= 0], rtol=1e-3, atol=0.01),
                  "Jvi 11: members -1, the closing reflection the cluster's sum")
        ref.check(abs(sum(o_ for o_ in obs if o_ >= 0) - sum(I)) < 1e-3 * sum(I), "Jvi 11: the sums keep the intensity")
    else:
        pw = lines_of(os.path.join(work, "pm.pow"))
        cdr = lines_of(os.path.join(work, "pm.cdr"))
        ref.check(cdr[1] == "CELL " and cdr[3] == "LATTICE" and cdr[4] == "-1" and cdr[5] == "SYMMETRY" and
                  cdr[-1] == "&CONTROL  IPOW=1, RVMIN=1 /", f"the .cdr template {cdr[:6]}")
        ops = [l.strip() for l in cdr[6:cdr.index("CONTENT")]]
        g = group_of(ops)
        g.expand_inv(sgtbx.tr_vec((0, 0, 0), g.t_den()))
        ref.check(same_group(g, "P -3 m 1"), f".cdr operators {ops}")
        content = cdr[cdr.index("CONTENT") + 1:-1]
        want_content = ["   12    1", "    8    2", "    1    2"] if jvi == -12 else \
            [f"  {z}  {n:>3}     <--- Put here the correct numbers" for z, n in ((7, 22), (6, 44), (1, 100))]
        ref.check(content == want_content, f"Jvi {jvi}: the .cdr CONTENT lines {content}")
        ref.check(len(pw) == len(hk), f"Jvi {jvi}: every reflection in the .pow ({len(pw)} of {len(hk)})")
        size = [int(l[31:34]) for l in pw]
        total = [float(l[12:28]) for l in pw]
        col = [int(l[34:39]) for l in pw]
        # Clusters as runs: the first reflection of each, from the cluster numbers (12) or the flags (-12).
        starts = [u for u in range(len(pw)) if (u == 0 or col[u] != col[u - 1]) if jvi == 12] if jvi == 12 else \
            [u for u in range(len(pw)) if col[u] == 1]
        runs = [(a_, b_) for a_, b_ in zip(starts, starts[1:] + [len(pw)])]
        ref.check(all(size[u] == b_ - a_ and len(set(total[a_:b_])) == 1 for a_, b_ in runs for u in range(a_, b_)),
                  f"Jvi {jvi}: every reflection of a cluster carries its size and sum")
        if jvi == 12:
            ref.check([col[a_] for a_, _ in runs] == list(range(1, len(runs) + 1)), "Jvi 12: clusters numbered 1, 2, ...")
        first = {a_ for a_, _ in runs}
        overlap = [u for u in range(1, len(T)) if T[u] - T[u - 1] < (H[u] + H[u - 1]) / 2]
        ref.check(overlap and not any(u in first for u in overlap), f"Jvi {jvi}: overlapped neighbours share a cluster")

ref.finish()
