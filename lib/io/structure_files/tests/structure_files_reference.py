"""Structure readers against gemmi (CIF sites, cell, ADPs) and cctbx (space
groups, site multiplicities, SHELX files)."""
import math
import os

import telk_reference as ref
from sf_reference_support import cctbx_ops, op_key, parse

gemmi = ref.require("gemmi")
iotbx_cif, xray = ref.require("iotbx.cif", "cctbx.xray")

DATA = os.path.join(os.environ.get("TELK_SOURCE_DIR", "."), "lib/io/structure_files/tests/data")
TWO_PI2 = 2.0 * math.pi ** 2
EIGHT_PI2 = 8.0 * math.pi ** 2


def check_group(name, ours, sg):
    mine = {op_key(r, t) for r, t in ours["ops"]}
    ref.check(ours["mult"] == sg.order_z(), f"{name}: multiplicity {ours['mult']} vs cctbx {sg.order_z()}")
    ref.check(mine == cctbx_ops(sg), f"{name}: operator set differs from cctbx")


def recip(cell):
    r = cell.reciprocal()
    return [r.a, r.b, r.c]


def betas_from_u(u6, rc):
    pairs = [(0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2)]
    return [TWO_PI2 * rc[i] * rc[j] * u for (i, j), u in zip(pairs, u6)]


def close(a, b, tol):
    return abs(a - b) <= tol * max(1.0, abs(b))


def check_cif(fname, block_index=0):
    path = os.path.join(DATA, fname)
    ours = parse(ref.run_driver(["cif", path, block_index + 1]))
    ref.check(not ours["errors"], f"{fname}: {ours['errors']}")
    ss = gemmi.make_small_structure_from_block(gemmi.cif.read(path)[block_index])
    gc = ss.cell
    for a, b in zip(ours["cell"], [gc.a, gc.b, gc.c, gc.alpha, gc.beta, gc.gamma]):
        ref.check(close(a, b, 1e-5), f"{fname}: cell {ours['cell']} vs gemmi {gc}")
    structs = iotbx_cif.reader(file_path=path).build_crystal_structures()
    xs = list(structs.values())[block_index]
    sg = xs.space_group()
    check_group(fname, ours, sg)
    table = xs.site_symmetry_table()
    sites = ss.sites
    ref.check(len(ours["atoms"]) == len(sites), f"{fname}: {len(ours['atoms'])} atoms vs gemmi {len(sites)}")
    rc = recip(gc)
    order = sg.order_z()
    for k, (a, s) in enumerate(zip(ours["atoms"], sites)):
        tag = f"{fname} {s.label}"
        ref.check(a["label"] == s.label, f"{tag}: label {a['label']}")
        ref.check(all(abs(p - q) < 2e-6 for p, q in zip(a["x"], [s.fract.x, s.fract.y, s.fract.z])), f"{tag}: x")
        m = table.get(k).multiplicity()
        ref.check(a["mult"] == m, f"{tag}: multiplicity {a['mult']} vs cctbx {m}")
        want = s.occ * m / order
        if want < 1e-5:
            want = m / order
        ref.check(close(a["occ"], want, 1e-5), f"{tag}: occupancy {a['occ']} vs {want}")
        if s.aniso.nonzero():
            u = [s.aniso.u11, s.aniso.u22, s.aniso.u33, s.aniso.u12, s.aniso.u13, s.aniso.u23]
            ref.check(a["therm"] == "aniso" and a["utype"] == "beta", f"{tag}: not anisotropic")
            for p, q in zip(a["aniso"], betas_from_u(u, rc)):
                ref.check(abs(p - q) < 1e-6 + 1e-5 * abs(q), f"{tag}: beta {a['aniso']} vs {betas_from_u(u, rc)}")
        else:
            ref.check(close(a["biso"], EIGHT_PI2 * s.u_iso, 1e-5), f"{tag}: B {a['biso']} vs {EIGHT_PI2 * s.u_iso}")


def check_shelx(fname):
    path = os.path.join(DATA, fname)
    ours = parse(ref.run_driver(["shx", path]))
    ref.check(not ours["errors"], f"{fname}: {ours['errors']}")
    with open(path) as f:
        xs = xray.structure.from_shelx(file=f)
    uc = xs.unit_cell().parameters()
    for a, b in zip(ours["cell"], uc):
        ref.check(close(a, b, 1e-5), f"{fname}: cell {ours['cell']} vs cctbx {uc}")
    check_group(fname, ours, xs.space_group())
    scs = xs.scatterers()
    ref.check(len(ours["atoms"]) == len(scs), f"{fname}: {len(ours['atoms'])} atoms vs cctbx {len(scs)}")
    table = xs.site_symmetry_table()
    for k, (a, s) in enumerate(zip(ours["atoms"], scs)):
        tag = f"{fname} {s.label}"
        ref.check(a["label"].upper() == s.label[:4].upper(), f"{tag}: label {a['label']}")
        ref.check(all(abs(p - q) < 2e-6 for p, q in zip(a["x"], s.site)), f"{tag}: x {a['x']} vs {s.site}")
        # SHELX occupancies carry the site factor m/M, cctbx's do not
        m = table.get(k).multiplicity()
        want = s.occupancy * m / xs.space_group().order_z()
        ref.check(close(a["occ"], want, 1e-5), f"{tag}: occupancy {a['occ']} vs cctbx {want}")
        ref.check(a["mult"] == m, f"{tag}: multiplicity")
        if s.flags.use_u_aniso():
            want = [TWO_PI2 * u for u in s.u_star]
            ref.check(a["therm"] == "aniso", f"{tag}: not anisotropic")
            for p, q in zip(a["aniso"], want):
                ref.check(abs(p - q) < 1e-6 + 1e-5 * abs(q), f"{tag}: beta {a['aniso']} vs {want}")
        else:
            ref.check(close(a["ueq"], s.u_iso, 1e-5), f"{tag}: Uiso {a['ueq']} vs cctbx {s.u_iso}")


for name in ("thpp.cif", "cu3182sup1.cif", "1517474.cif"):
    check_cif(name)
# the hand-written files of each fault class that both references read
for name in ("aniso_first.cif", "text_field.cif", "tabs.cif", "crlf.cif", "blank_after_header.cif",
             "upper_tags.cif", "quoted_labels.cif", "operators_win.cif", "rhombohedral_ops.cif"):
    check_cif(os.path.join("cif_faults", name))
for name in ("thpp.ins", "riding.ins"):
    check_shelx(name)
# (cctbx reads neither several SFAC cards nor the long SFAC form)
for name in ("title_cards.ins", "noncentro_comment.ins", "tabs.ins"):
    check_shelx(os.path.join("shx_faults", name))
ref.finish()
