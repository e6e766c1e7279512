"""The CIF reader on real files: the CIFs that Debian packages ship (pyobjcryst,
cctbx regression data, PyMOL, Open Babel examples) and the committed ones, and
variants made from each (loops reordered, tabs, CR LF, upper-case tags,
operators quoted or not, blank lines after loop headers), against gemmi
(cell, sites, labels, elements, occupancies, Uiso/Uij and their s.u.) and
cctbx (operators modulo lattice, site multiplicities).

Files that a reference cannot read are listed, not failed.  Run by hand with
-v for a line per file:
    /usr/bin/python3 real_files_reference.py DRIVER [-v]
"""
import glob
import math
import os
import re
import tempfile

import telk_reference as ref
from sf_reference_support import cctbx_ops, op_key, parse

gemmi = ref.require("gemmi")
iotbx_cif, sgtbx = ref.require("iotbx.cif", "cctbx.sgtbx")

SRC = os.environ.get("TELK_SOURCE_DIR", ".")
ROOTS = ["/usr/lib/python3/dist-packages/pyobjcryst/tests/testdata/*.cif",
         "/usr/lib/python3/dist-packages/iotbx/regression/data/*.cif",
         "/usr/lib/python3/dist-packages/smtbx/regression/test_data/*.cif",
         "/usr/share/pymol/data/**/*.cif", "/usr/share/doc/python3-openbabel/examples/*.cif",
         os.path.join(SRC, "lib/io/structure_files/tests/data/*.cif")]
VERBOSE = "-v" in ref.args()
TWO_PI2 = 2.0 * math.pi ** 2
EIGHT_PI2 = 8.0 * math.pi ** 2


def su_of(text):
    """s.u. written in parentheses, 0 when none."""
    m = re.match(r"^[-+]?(\d*)\.?(\d*)(?:[eE]([-+]?\d+))?\((\d+)\)$", text)
    if not m:
        return 0.0
    dec = len(m.group(2))
    exp = int(m.group(3) or 0)
    return int(m.group(4)) * 10.0 ** (exp - dec)


# ---- variants of a file's text -------------------------------------------------

def split_fields(text):
    """Lines with a flag telling whether each lies inside a text field."""
    out, inside = [], False
    for line in text.split("\n"):
        if line.startswith(";"):
            out.append((line, True))
            inside = not inside
            continue
        out.append((line, inside))
    return out


def outside_quotes(line, fn):
    """Applies fn to every unquoted stretch of a line (comments kept)."""
    res, i, n = [], 0, len(line)
    while i < n:
        c = line[i]
        if c in "'\"" and (i == 0 or line[i - 1] in " \t"):
            j = i + 1
            while j < n and not (line[j] == c and (j + 1 == n or line[j + 1] in " \t")):
                j += 1
            res.append(line[i:j + 1])
            i = j + 1
        elif c == "#" and (i == 0 or line[i - 1] in " \t"):
            res.append(line[i:])
            break
        else:
            j = i
            while j < n and not (line[j] in "'\"#" and (j == 0 or line[j - 1] in " \t")):
                j += 1
            res.append(fn(line[i:j]))
            i = j
    return "".join(res)


def v_tabs(text):
    return "\n".join(l if f else outside_quotes(l, lambda s: s.replace(" ", "\t")) for l, f in split_fields(text))


def v_crlf(text):
    return text.replace("\n", "\r\n")


def v_upper(text):
    up = lambda s: re.sub(r"(^|[ \t])(_[^ \t]+|loop_|data_[^ \t]*)", lambda m: m.group(1) + m.group(2).upper(), s)
    return "\n".join(l if f else outside_quotes(l, up) for l, f in split_fields(text))


def v_blank_after_headers(text):
    out, in_head = [], False
    for line, f in split_fields(text):
        s = line.strip()
        if not f and s.lower().startswith("loop_"):
            in_head = True
        elif in_head and not s.startswith("_"):
            out.append("")
            in_head = False
        out.append(line)
    return "\n".join(out)


def v_reordered(doc_text):
    """The anisotropic loop moved before the atom-site loop (or the last loop first)."""
    doc = gemmi.cif.read_string(doc_text)
    for b in doc:
        loops = [(i, item.loop.tags[0].lower()) for i, item in enumerate(b) if item.loop is not None]
        if len(loops) < 2:
            continue
        site = next((i for i, t in loops if t.startswith("_atom_site_") and "aniso" not in t), loops[0][0])
        aniso = next((i for i, t in loops if t.startswith("_atom_site_aniso")), loops[-1][0])
        if aniso > site:
            b.move_item(aniso, site)
    return doc.as_string()


def v_operators(doc_text):
    """Operators quoted when bare, bare when quoted and free of blanks."""
    doc = gemmi.cif.read_string(doc_text)
    for b in doc:
        for tag in ("_symmetry_equiv_pos_as_xyz", "_space_group_symop_operation_xyz"):
            col = b.find_values(tag)
            for i in range(len(col)):
                v = col[i]
                s = gemmi.cif.as_string(v)
                col[i] = s if v[0] in "'\"" and " " not in s else "'" + s + "'"
    return doc.as_string()


VARIANTS = [("as is", None), ("tabs", v_tabs), ("crlf", v_crlf), ("upper-case tags", v_upper),
            ("blank after headers", v_blank_after_headers), ("loops reordered", v_reordered),
            ("operators re-quoted", v_operators)]


# ---- comparison ----------------------------------------------------------------

def reference_of(path):
    """gemmi's sites and raw s.u. texts, cctbx's group and multiplicities; None with the reason."""
    try:
        doc = gemmi.cif.read(path)
        block = doc[0]
        st = gemmi.make_small_structure_from_block(block)
    except Exception as exc:
        return None, f"gemmi: {exc}"
    if not st.sites:
        return None, "gemmi: no sites"
    try:
        xs = list(iotbx_cif.reader(file_path=path).build_crystal_structures().values())[0]
    except Exception as exc:
        return None, f"cctbx: {type(exc).__name__} {exc}"
    raw = {}
    t = block.find("_atom_site_", ["label", "fract_x", "fract_y", "fract_z"])
    for r in t:
        raw[r[0]] = [su_of(r[k]) for k in (1, 2, 3)]
    araw = {}
    t = block.find("_atom_site_aniso_", ["label", "U_11", "U_22", "U_33", "U_12", "U_13", "U_23"])
    for r in t:
        araw[r[0]] = [su_of(r[k]) for k in range(1, 7)]
    return {"st": st, "xs": xs, "raw": raw, "araw": araw}, None


def compare(tag, ours, R):
    """List of disagreements (empty when the structure is the same)."""
    bad = []
    st, xs = R["st"], R["xs"]
    if ours["errors"]:
        return [f"our error {ours['errors'][0]}"]
    gc = st.cell
    if any(abs(a - b) > 1e-4 * max(1.0, abs(b)) for a, b in zip(ours["cell"], gc.parameters)):
        bad.append(f"cell {ours['cell']} vs {gc.parameters}")
    sg = xs.space_group()
    mine = {op_key(r, t) for r, t in ours["ops"]}
    if ours.get("mult") != sg.order_z() or mine != cctbx_ops(sg):
        bad.append(f"group: {ours.get('mult')} operators vs cctbx {sg.order_z()} ({xs.space_group_info()})")
        return bad
    if len(ours["atoms"]) != len(st.sites):
        return bad + [f"{len(ours['atoms'])} sites vs gemmi {len(st.sites)}"]
    table = xs.site_symmetry_table()
    rc = st.cell.reciprocal()
    ar = (rc.a, rc.b, rc.c)
    idx = ((0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2))
    for k, (a, s) in enumerate(zip(ours["atoms"], st.sites)):
        t = f"{s.label}"
        if a["label"] != s.label:
            bad.append(f"{t}: label {a['label']}")
        if a["chem"].upper() != s.element.name.upper():
            bad.append(f"{t}: element {a['chem']} vs {s.element.name}")
        if any(abs(p - q) > 2e-6 for p, q in zip(a["x"], (s.fract.x, s.fract.y, s.fract.z))):
            bad.append(f"{t}: x {a['x']}")
        m = table.get(k).multiplicity()
        if a["mult"] != m:
            bad.append(f"{t}: multiplicity {a['mult']} vs cctbx {m}")
        want = s.occ * m / sg.order_z()
        if want < 1e-5:
            want = m / sg.order_z()
        if abs(a["occ"] - want) > 1e-5 * max(1.0, want):
            bad.append(f"{t}: occupancy {a['occ']} vs {want}")
        sig = a.get("sig", [0.0] * 11)
        for p, q in zip(sig[:3], R["raw"].get(s.label, [0.0] * 3)):
            if abs(p - q) > 1e-6 + 1e-4 * q:
                bad.append(f"{t}: s.u. of x {sig[:3]} vs {R['raw'].get(s.label)}")
                break
        if s.aniso.nonzero():
            u = (s.aniso.u11, s.aniso.u22, s.aniso.u33, s.aniso.u12, s.aniso.u13, s.aniso.u23)
            betas = [TWO_PI2 * ar[i] * ar[j] * x for x, (i, j) in zip(u, idx)]
            if a["therm"] != "aniso" or any(abs(p - q) > 1e-6 + 1e-5 * abs(q) for p, q in zip(a["aniso"], betas)):
                bad.append(f"{t}: Uij")
            su = R["araw"].get(s.label)
            if su:
                bsu = [TWO_PI2 * ar[i] * ar[j] * x for x, (i, j) in zip(su, idx)]
                if any(abs(p - q) > 1e-7 + 1e-4 * q for p, q in zip(sig[5:11], bsu)):
                    bad.append(f"{t}: s.u. of Uij")
        elif abs(a["biso"] - EIGHT_PI2 * s.u_iso) > 1e-5 * max(1.0, EIGHT_PI2 * s.u_iso):
            bad.append(f"{t}: B {a['biso']} vs {EIGHT_PI2 * s.u_iso}")
    return bad


# ---- SHELX: the same structures written by cctbx as .ins --------------------

def shx_variants(ins):
    lines = ins.split("\n")
    out = {}
    out["as is"] = ins
    out["title and remarks with card names"] = "\n".join(
        ["TITL cell symm latt sfac test", "REM  CELL and SYMM cards follow; UNIT below"] +
        [l for l in lines if not l.startswith("TITL")])
    out["tabs"] = ins.replace(" ", "\t")
    sfac = []
    for l in lines:
        if l.startswith("SFAC "):
            sfac += ["SFAC " + e for e in l.split()[1:]]
        else:
            sfac.append(l)
    out["one SFAC card per element"] = "\n".join(sfac)
    fv = []
    for l in lines:
        fv.append(l)
        if l.startswith("FVAR "):
            fv.append("FVAR 0.5")
    out["second FVAR card"] = "\n".join(fv)
    out["LATT with a comment"] = "\n".join(l + " ! lattice, centrosymmetry" if l.startswith("LATT") else l
                                            for l in lines)
    return out


def compare_shx(ours, xs):
    bad = []
    if ours["errors"]:
        return [f"our error {ours['errors'][0]}"]
    uc = xs.unit_cell().parameters()
    if any(abs(a - b) > 1e-4 * max(1.0, abs(b)) for a, b in zip(ours["cell"], uc)):
        bad.append(f"cell {ours['cell']} vs {uc}")
    sg = xs.space_group()
    if ours.get("mult") != sg.order_z() or {op_key(r, t) for r, t in ours["ops"]} != cctbx_ops(sg):
        return bad + [f"group: {ours.get('mult')} operators vs cctbx {sg.order_z()}"]
    scs = xs.scatterers()
    if len(ours["atoms"]) != len(scs):
        return bad + [f"{len(ours['atoms'])} atoms vs cctbx {len(scs)}"]
    table = xs.site_symmetry_table()
    for k, (a, s) in enumerate(zip(ours["atoms"], scs)):
        t = s.label
        if a["label"].upper() != s.label[:4].upper():
            bad.append(f"{t}: label {a['label']}")
        if a["chem"].upper() != s.scattering_type.upper().rstrip("+-0123456789"):
            bad.append(f"{t}: element {a['chem']} vs {s.scattering_type}")
        if any(abs(p - q) > 2e-6 for p, q in zip(a["x"], s.site)):
            bad.append(f"{t}: x")
        m = table.get(k).multiplicity()
        want = s.occupancy * m / sg.order_z()
        if abs(a["occ"] - want) > 1e-5 * max(1.0, want):
            bad.append(f"{t}: occupancy {a['occ']} vs {want}")
        if s.flags.use_u_aniso():
            want = [TWO_PI2 * u for u in s.u_star]
            if a["therm"] != "aniso" or any(abs(p - q) > 1e-6 + 1e-4 * abs(q) for p, q in zip(a["aniso"], want)):
                bad.append(f"{t}: Uij")
        elif abs(a["ueq"] - s.u_iso) > 1e-5 * max(1.0, s.u_iso):
            bad.append(f"{t}: Uiso {a['ueq']} vs {s.u_iso}")
    return bad


def check_shelx_of(path, xs, counts):
    from iotbx.shelx import writer
    from cctbx import xray
    try:
        ins = "".join(writer.generator(xs, sort_scatterers=False, full_matrix_least_squares_cycles=0,
                                       overall_scale_factor=1.0))
        ip = os.path.join(tmp, "w.ins")
        with open(ip, "w") as f:
            f.write(ins)
        with open(ip) as f:
            rx = xray.structure.from_shelx(file=f)
    except Exception as exc:
        counts["shx_unwritten"] += 1
        if VERBOSE:
            print(f"-- {path}: no .ins from cctbx ({type(exc).__name__})")
        return
    counts["shx_files"] += 1
    for name, text in shx_variants(ins).items():
        vp = os.path.join(tmp, "v.ins")
        with open(vp, "w") as f:
            f.write(text)
        counts["shx_cases"] += 1
        bad = compare_shx(parse(ref.run_driver(["shx", vp], check=False)), rx)
        counts["shx_agree"] += 0 if bad else 1
        ref.check(not bad, f"{os.path.basename(path)}.ins [{name}]: {'; '.join(bad[:4])}")
        if VERBOSE:
            print(f"{'ok ' if not bad else 'BAD'} {os.path.basename(path)}.ins [{name}] {'; '.join(bad[:3])}")


counts = {"shx_files": 0, "shx_cases": 0, "shx_agree": 0, "shx_unwritten": 0}
files = sorted({p for g in ROOTS for p in glob.glob(g, recursive=True)})
tmp = tempfile.mkdtemp(prefix="telk_real_cif_")
n_files = n_read = n_cases = n_agree = 0
unread = []
for path in files:
    n_files += 1
    R, why = reference_of(path)
    if R is None:
        unread.append((os.path.basename(path), why))
        if VERBOSE:
            print(f"-- {path}: not read by a reference ({why})")
        continue
    n_read += 1
    check_shelx_of(path, R["xs"], counts)
    text = open(path, encoding="latin-1").read()
    for name, fn in VARIANTS:
        try:
            vt = text if fn is None else fn(text)
        except Exception as exc:  # gemmi could not rewrite it: no such variant
            if VERBOSE:
                print(f"-- {path} [{name}]: variant not made ({exc})")
            continue
        vp = os.path.join(tmp, "v.cif")
        with open(vp, "w", encoding="latin-1", newline="") as f:
            f.write(vt)
        n_cases += 1
        bad = compare(path, parse(ref.run_driver(["cif", vp], check=False)), R)
        if not bad:
            n_agree += 1
        ref.check(not bad, f"{os.path.basename(path)} [{name}]: {'; '.join(bad[:4])}")
        if VERBOSE:
            print(f"{'ok ' if not bad else 'BAD'} {os.path.basename(path)} [{name}] {'; '.join(bad[:3])}")
print(f"real CIFs: {n_files} files, {n_read} read by both references, {n_cases} cases (with variants), "
      f"{n_agree} agree")
print(f"SHELX: {counts['shx_files']} structures written by cctbx as .ins ({counts['shx_unwritten']} it could not "
      f"write), {counts['shx_cases']} cases with variants, {counts['shx_agree']} agree with cctbx")
for name, why in unread:
    print(f"  not read by a reference: {name}: {why[:120]}")
ref.finish()
