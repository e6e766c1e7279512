"""Files of the writers read back by independent readers: CIF and PDB with
gemmi, VTK and VESTA grids with numpy from the formats' byte layouts."""
import math
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
gemmi = ref.require("gemmi")

EIGHT_PI2 = 8.0 * math.pi ** 2
TWO_PI2 = 2.0 * math.pi ** 2
CELL = (5.4321, 6.789, 8.1234, 90.0, 101.25, 90.0)
# label, x, y, z, site occupancy expected in the CIF, Biso (isotropic) or None
ATOMS = [("Fe1", (0.1234, 0.2345, 0.3456), 0.6, 0.8), ("Co1", (0.1234, 0.2345, 0.3456), 0.4, 0.8),
         ("O1", (0.0, 0.0, 0.0), 1.0, 1.0), ("O2", (-0.25, 0.75, 0.125), 1.0, None),
         ("S1", (0.4, 0.1, 0.7), 1.0, None)]
BETA_O2 = (0.0102, 0.0061, 0.0042, 0.0011, -0.0008, 0.0005)
U_S1 = (0.021, 0.018, 0.025, 0.002, 0.004, -0.001)


def expected_u(label):
    if label == "S1":
        return U_S1
    rc = gemmi.UnitCell(*CELL).reciprocal()
    ar = (rc.a, rc.b, rc.c)
    idx = ((0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2))
    return tuple(b / (TWO_PI2 * ar[i] * ar[j]) for b, (i, j) in zip(BETA_O2, idx))


def u_equiv(u):
    """Ueq of U11..U23 in the cell (Fischer and Tillmanns): a third of the trace of A N U N A^T."""
    cell = gemmi.UnitCell(*CELL)
    a = np.array(cell.orth.mat.tolist())
    rc = cell.reciprocal()
    n = np.diag([rc.a, rc.b, rc.c])
    m = np.array([[u[0], u[3], u[4]], [u[3], u[1], u[5]], [u[4], u[5], u[2]]])
    return float(np.trace(a @ n @ m @ n @ a.T)) / 3.0


def check_cod(path):
    """cod-tools' CIF parser, when installed, accepts the file without errors or warnings."""
    exe = shutil.which("cif_parse", path="/usr/bin:/usr/local/bin")
    if exe is None:
        return
    res = subprocess.run([exe, path], capture_output=True, text=True)
    ref.check(res.returncode == 0 and "ERROR" not in res.stderr and "WARNING" not in res.stderr,
              f"cif_parse {os.path.basename(path)}: {res.stderr.strip()[:300]}")


def check_small(block, tag):
    st = gemmi.make_small_structure_from_block(block)
    ref.check(all(abs(p - q) < 1e-3 for p, q in zip(st.cell.parameters, CELL)), f"{tag}: cell {st.cell}")
    ref.check(gemmi.find_spacegroup_by_name(st.spacegroup_hm).number == 14, f"{tag}: group {st.spacegroup_hm}")
    ref.check(len(st.sites) == len(ATOMS), f"{tag}: {len(st.sites)} sites")
    for site, (label, xyz, occ, biso) in zip(st.sites, ATOMS):
        ref.check(site.label == label, f"{tag}: label {site.label}")
        f = (site.fract.x, site.fract.y, site.fract.z)
        ref.check(all(abs(p - q) < 2e-4 for p, q in zip(f, xyz)), f"{tag}: {label} at {f}")
        ref.check(abs(site.occ - occ) < 1e-3, f"{tag}: {label} occupancy {site.occ} != {occ}")
        if biso is not None:
            ref.check(abs(site.u_iso - biso / EIGHT_PI2) < 1e-4, f"{tag}: {label} Uiso {site.u_iso}")
        else:
            u = expected_u(label)
            got = (site.aniso.u11, site.aniso.u22, site.aniso.u33, site.aniso.u12, site.aniso.u13,
                   site.aniso.u23)
            ref.check(all(abs(p - q) < 1e-4 for p, q in zip(got, u)), f"{tag}: {label} U {got} != {u}")
            ref.check(abs(site.u_iso - u_equiv(u)) < 1e-5, f"{tag}: {label} Ueq {site.u_iso} != {u_equiv(u)}")


def check_pdb(path):
    with open(path) as fh:
        lines = fh.read().splitlines()
    cryst = [line for line in lines if line.startswith("CRYST1")][0]
    ref.check(cryst[54] == " " and cryst[55:66] == "P 1 21/c 1 " and cryst[66:70] == "   4",
              f"PDB CRYST1 columns: {cryst!r}")
    st = gemmi.read_structure(path)
    ref.check(all(abs(p - q) < 1e-3 for p, q in zip(st.cell.parameters, CELL)), f"PDB cell {st.cell}")
    ref.check(st.find_spacegroup() is not None and st.find_spacegroup().number == 14,
              f"PDB group {st.spacegroup_hm}")
    got = []
    for ch in st[0]:
        for res in ch:
            for at in res:
                f = st.cell.fractionalize(at.pos)
                got.append((at.element.name, f.x, f.y, f.z))
    ops = gemmi.find_spacegroup_by_name("P 1 21/c 1").operations()
    want = []
    for label, xyz, _, _ in ATOMS:
        el = "".join(c for c in label if c.isalpha())
        seen = set()
        for op in ops:
            p = op.apply_to_xyz(list(xyz))
            key = tuple(round(v % 1.0, 4) % 1.0 for v in p)
            if key not in seen:
                seen.add(key)
                want.append((el,) + key)

    def near(a, b):  # same element, same point modulo lattice translations
        return a[0] == b[0] and all(abs((p - q + 0.5) % 1.0 - 0.5) < 2e-4 for p, q in zip(a[1:], b[1:]))

    unmatched = list(want)
    for g in got:
        hit = next((w for w in unmatched if near(g, w)), None)
        if hit is not None:
            unmatched.remove(hit)
    ref.check(len(got) == len(want) and not unmatched,
              f"PDB atoms of the cell: {len(got)} records, {len(want)} expected, unmatched {unmatched}")


def check_shx(d, out):
    """cctbx reads the cell and the space group (LATT and SYMM cards) of the SHELX templates."""
    try:
        from cctbx import sgtbx
        from iotbx.shelx import crystal_symmetry_from_ins
    except Exception as exc:  # cctbx missing: these checks are left out
        print("NOTE: cctbx not available, SHELX templates not checked:", exc)
        return
    for line in out.splitlines():
        w = line.split(None, 9)
        if not w or w[0] != "SHX":
            continue
        ref.check(w[2] == "1", f"SHELX template {w[1]} not written")
        path = os.path.join(d, f"shx{w[1]}.ins")
        cs = crystal_symmetry_from_ins.extract_from(path)
        cell = [float(v) for v in w[3:9]]
        ref.check(all(abs(p - q) < 1e-3 for p, q in zip(cs.unit_cell().parameters(), cell)), f"{path}: cell")
        want = sgtbx.space_group_info("Hall: " + w[9]).group()
        ref.check(cs.space_group() == want, f"{path}: group {cs.space_group_info()} != Hall {w[9]}")


def cif_num(text):
    """Value and s.u. of a CIF number such as 0.0123(4)."""
    if text in ("?", "."):
        return None, None
    if "(" not in text:
        return float(text), 0.0
    v, s = text[:-1].split("(")
    dec = len(v.split(".")[1]) if "." in v else 0
    return float(v), int(s) * 10.0 ** -dec


def half_digit(text):
    """Half a unit of the last written decimal: the rounding of a written value."""
    v = text.split("(")[0]
    dec = len(v.split(".")[1]) if "." in v else 0
    return 0.5 * 10.0 ** -dec + 1e-7


def aniso_rows(block):
    t = block.find("_atom_site_aniso_", ["label", "U_11", "U_22", "U_33", "U_12", "U_13", "U_23"])
    return {r[0]: [cif_num(r[k]) for k in range(1, 7)] for r in t}


def check_round_trip(d, out, data):
    """Structures read from real files, written by us, read by gemmi and cod-tools: the same values to the
    written digits (cell, operators, sites, occupancies, Uiso, Uij and their s.u.)."""
    from cctbx import xray
    n = 0
    for line in out.splitlines():
        w = line.split()
        if w and w[0] == "RT_ERROR":
            ref.check(False, f"round trip: {line}")
        if not w or w[0] != "RT":
            continue
        src, kind, stem = os.path.join(data, w[1]), w[2], w[3]
        path = os.path.join(d, stem + ".cif")
        check_cod(path)
        doc = gemmi.cif.read(path)
        mine = gemmi.make_small_structure_from_block(doc.sole_block())
        if kind == "CIF":
            sdoc = gemmi.cif.read(src)
            theirs = gemmi.make_small_structure_from_block(sdoc[0])
            t_sites = [(s.label, (s.fract.x, s.fract.y, s.fract.z), s.occ, s.u_iso) for s in theirs.sites]
            t_cell = theirs.cell.parameters
            t_ops = len(gemmi.find_spacegroup_by_name(theirs.spacegroup_hm).operations()) if theirs.spacegroup_hm \
                else None
            t_aniso = aniso_rows(sdoc[0])
        else:
            with open(src) as fh:
                xs = xray.structure.from_shelx(file=fh)
            t_cell = xs.unit_cell().parameters()
            t_ops = xs.space_group().order_z()
            t_sites = [(s.label[:4], s.site, s.occupancy, s.u_iso if not s.flags.use_u_aniso() else None)
                       for s in xs.scatterers()]
            t_aniso = {}
        ref.check(all(abs(p - q) < 1e-3 for p, q in zip(mine.cell.parameters, t_cell)), f"{stem}: cell")
        ops = [gemmi.Op(gemmi.cif.as_string(o)) for o in doc.sole_block().find_values("_symmetry_equiv_pos_as_xyz")]
        if t_ops is not None:
            ref.check(len(ops) == t_ops, f"{stem}: {len(ops)} operators vs {t_ops}")
        ref.check(len(mine.sites) == len(t_sites), f"{stem}: {len(mine.sites)} sites vs {len(t_sites)}")
        rows = doc.sole_block().find("_atom_site_", ["fract_x", "fract_y", "fract_z", "U_iso_or_equiv"])
        for s, (lab, xyz, occ, uiso), row in zip(mine.sites, t_sites, rows):
            tag = f"{stem} {lab}"
            ref.check(s.label.upper() == lab.upper(), f"{tag}: label {s.label}")
            got = (s.fract.x, s.fract.y, s.fract.z)
            ref.check(all(abs(p - q) <= half_digit(row[k]) for k, (p, q) in enumerate(zip(got, xyz))),
                      f"{tag}: x {got} vs {xyz}")
            ref.check(abs(s.occ - occ) < 2e-3, f"{tag}: occupancy {s.occ} vs {occ}")
            ref.check(s.element.name != "X", f"{tag}: element {s.element.name}")
            if uiso is not None and not s.aniso.nonzero():
                ref.check(abs(s.u_iso - uiso) <= half_digit(row[3]), f"{tag}: Uiso {s.u_iso} vs {uiso}")
        mine_aniso = aniso_rows(doc.sole_block())
        for lab, want in t_aniso.items():
            got = mine_aniso.get(lab)
            ref.check(got is not None, f"{stem} {lab}: no anisotropic row")
            if got is None:
                continue
            for (gv, gs), (wv, ws) in zip(got, want):
                if wv is None:
                    continue
                ref.check(abs(gv - wv) <= max(1.5e-4, 0.5 * (gs or 0.0) + 1e-7), f"{stem} {lab}: U {gv} vs {wv}")
                ref.check(ws == 0.0 or abs(gs - ws) <= 0.15 * ws + 1.5e-4, f"{stem} {lab}: s.u. {gs} vs {ws}")
        st = gemmi.read_structure(os.path.join(d, stem + ".pdb"))
        ref.check(st.find_spacegroup() is not None, f"{stem}.pdb: CRYST1 group {st.spacegroup_hm!r} unknown")
        n += 1
    ref.check(n == 7, f"round trip: {n} files of 7")


def check_vts(path, M):
    data = open(path, "rb").read()
    us = data.index(b"_", data.index(b"<AppendedData"))
    head = data[:us].decode()
    ref.check('WholeExtent="0 2 0 3 0 4"' in head and 'Piece Extent="0 2 0 3 0 4"' in head, "VTK extents")
    ref.check('offset="724"' in head and 'type="Float32"' in head, "VTK density offset")
    ref.check("\r" not in head, "VTK line ends")
    off = us + 1
    nbytes = np.frombuffer(data, "<i4", 1, off)[0]
    ref.check(nbytes == 720, f"VTK point block length {nbytes}")
    pts = np.frombuffer(data, "<f4", 180, off + 4).reshape(60, 3)
    nv = np.frombuffer(data, "<i4", 1, off + 4 + 720)[0]
    ref.check(nv == 240, f"VTK value block length {nv}")
    vals = np.frombuffer(data, "<f4", 60, off + 8 + 720)
    tail = data[off + 8 + 720 + 240:]
    ref.check(tail == b"\n</AppendedData>\n</VTKFile>\n", f"VTK tail {tail!r}")
    k, j, i = np.meshgrid(np.arange(5), np.arange(4), np.arange(3), indexing="ij")
    frac = np.stack([i.ravel() / 3.0, -0.5 + j.ravel() / 4.0, 0.2 + k.ravel() / 5.0], axis=1)
    cart = frac @ np.array(M).reshape(3, 3).T
    ref.check(np.allclose(pts, cart, atol=1e-5), "VTK points")
    ref.check(np.array_equal(vals, (i + 10 * j + 100 * k).ravel().astype(np.float32) + 0.25), "VTK values")


def check_vesta(path, gtype, title, offset):
    data = open(path, "rb").read()
    ref.check(len(data) == 16 + 80 + 32 + 24 + 240, f"{path}: {len(data)} bytes")
    ref.check(list(np.frombuffer(data, "<i4", 4, 0)) == [3, 0, 0, 0], "VESTA header")
    ref.check(data[16:96] == title.ljust(79).encode() + b"\n", "VESTA title")
    ref.check(list(np.frombuffer(data, "<i4", 8, 96)) == [gtype, 0, 1, 3, 3, 4, 5, 60], "VESTA grid record")
    cellv = np.frombuffer(data, "<f4", 6, 128)
    ref.check(np.allclose(cellv, [5.1, 6.2, 7.3, 80, 95, 100], atol=1e-5), "VESTA cell")
    vals = np.frombuffer(data, "<f4", 60, 152)
    k, j, i = np.meshgrid(np.arange(5), np.arange(4), np.arange(3), indexing="ij")
    want = ((i + 10 * j + 100 * k).ravel() + offset).astype(np.float32)
    ref.check(np.array_equal(vals, want), f"{path}: values")


with tempfile.TemporaryDirectory() as d:
    data = os.path.join(os.environ.get("TELK_SOURCE_DIR", "."), "lib/io/structure_files/tests/data")
    out = ref.run_driver([d, data])
    M = [float(v) for v in next(x for x in out.splitlines() if x.startswith("M ")).split()[1:10]]
    ref.check("ERR_EXPORT 0" in out and "ERR_XTAL 0" in out, "writers reported an error:\n" + out)
    for kind in range(3):
        path = os.path.join(d, f"kind{kind}.cif")
        doc = gemmi.cif.read_string(open(path).read())
        ref.check(len(doc) == (1 if kind == 2 else 2), f"kind {kind}: {len(doc)} blocks")
        if kind == 2:
            check_small(gemmi.cif.read_file(path).sole_block(), "CIF kind 2 (read_small_structure)")
            ref.check(len(gemmi.read_small_structure(path).sites) == len(ATOMS), "read_small_structure")
        check_small(doc.find_block("fixture"), f"CIF kind {kind}")
        check_cod(path)
    check_cod(os.path.join(d, "profile.cif"))
    doc = gemmi.cif.read_string(open(os.path.join(d, "profile.cif")).read())
    b = doc.find_block("profile")
    ref.check(b is not None and b.find_value("_pd_block_id") == "7", "profile block id")
    ref.check(len(b.find_loop("_pd_proc_point_id")) == 1, "profile loop row")
    check_pdb(os.path.join(d, "struct.pdb"))
    check_round_trip(d, out, data)
    check_shx(d, out)
    check_vts(os.path.join(d, "grid.vts"), M)
    check_vesta(os.path.join(d, "grid.pgrid"), 1, "Test grid title", 0.25)
    check_vesta(os.path.join(d, "grid_dp.ggrid"), 0, "Double grid", 0.1)

ref.finish()
