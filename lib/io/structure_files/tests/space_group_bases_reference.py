"""The 230 groups in changes of basis: cctbx writes each setting's operators
into a CIF, the CIF reader must find the group's number and order, and the
CIF written back must give the same group to gemmi and to cctbx (its operator
loop and its Hall and H-M symbols when it names them)."""
import os
import tempfile

import telk_reference as ref

sgtbx = ref.require("cctbx.sgtbx")
gemmi = ref.require("gemmi")
iotbx_cif = ref.require("iotbx.cif")

BASES = ["b,c,a", "c,a,b", "-a-c,b,a", "a-b,a+b,c", "a+c,b,-a", "-b,a+b,c", "x+1/4,y-1/6,z+1/3"]

CIF_IN = """data_{name}
_cell_length_a {cell[0]:.5f}
_cell_length_b {cell[1]:.5f}
_cell_length_c {cell[2]:.5f}
_cell_angle_alpha {cell[3]:.5f}
_cell_angle_beta {cell[4]:.5f}
_cell_angle_gamma {cell[5]:.5f}
loop_
_space_group_symop_operation_xyz
{ops}
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
C1 C 0.1234 0.2345 0.3456
"""


def settings():
    """(name, number, basis, cctbx group, operator texts as cctbx writes them, cell)."""
    out = []
    for number in range(1, 231):
        info = sgtbx.space_group_info(number)
        g = info.group()
        cell = info.any_compatible_unit_cell(volume=300.0)
        for k, basis in enumerate(BASES):
            cb = sgtbx.change_of_basis_op(basis)
            try:
                h = g.change_basis(cb)
            except RuntimeError:  # the basis does not keep the rotations integral
                continue
            out.append((f"g{number}_{k}", number, basis, h, [o.as_xyz() for o in h.all_ops()],
                        cell.change_basis(cb).parameters()))
    return out


def gemmi_set(ops):
    return sorted(o.wrap().triplet() for o in gemmi.GroupOps(list(ops)))


def cctbx_knows(symbol):
    try:
        sgtbx.space_group_info(symbol)
        return True
    except RuntimeError:
        return False


def written_values(block):
    def value(*tags):
        for t in tags:
            v = block.find_value(t)
            if v is not None and not gemmi.cif.is_null(v) and gemmi.cif.as_string(v).strip():
                return gemmi.cif.as_string(v)
        return "?"  # missing, unknown or blank ('')
    loop = block.find_values("_symmetry_equiv_pos_as_xyz")
    return (value("_symmetry_space_group_name_H-M"), value("_symmetry_space_group_name_Hall"),
            [gemmi.cif.as_string(v) for v in loop])


work = tempfile.mkdtemp()
cases = settings()
with open(os.path.join(work, "list"), "w") as lst:
    for name, _, _, _, ops, cell in cases:
        lst.write(name + "\n")
        with open(os.path.join(work, name + ".cif"), "w") as f:
            f.write(CIF_IN.format(name=name, cell=cell, ops="\n".join(f"'{o}'" for o in ops)))
ref.check(len(cases) > 1300, f"{len(cases)} settings from cctbx")

out = {}
for line in ref.run_driver([os.path.join(work, "list"), work]).splitlines():
    w = line.split(None, 1)
    out[w[0]] = w[1]

written = []
unnamed = 0
foreign = set()
for name, number, basis, h, ops, _ in cases:
    tag = f"{name} ({number} in {basis})"
    res = out.get(name, "missing").split()
    if not ref.check(res[0] != "ERROR" and len(res) == 2, f"{tag}: {' '.join(res)}"):
        continue
    # a cell larger than the table's (a centred cell of a primitive group) is
    # not identified: the number may be 0 there, never another one
    larger = h.order_z() > sgtbx.space_group_info(number).group().order_z()
    unnamed += larger and int(res[0]) == 0
    ref.check((int(res[0]) == number or (larger and int(res[0]) == 0)) and int(res[1]) == h.order_z(),
              f"{tag}: number {res[0]}, order {res[1]}")
    path = os.path.join(work, name + ".out.cif")
    with open(path) as f:
        text = f.read()
    written.append((tag, h, text))
    block = gemmi.cif.read_string(text).sole_block()
    hm, hall, loop = written_values(block)
    expected = gemmi_set(gemmi.Op(o) for o in ops)
    ref.check(gemmi_set(gemmi.Op(o) for o in loop) == expected, f"{tag}: gemmi reads other operators")
    if hall != "?":
        try:
            ref.check(gemmi_set(gemmi.symops_from_hall(hall)) == expected, f"{tag}: Hall '{hall}' is another group")
        except (ValueError, RuntimeError) as e:
            ref.check(False, f"{tag}: Hall '{hall}' refused: {e}")
    if hm != "?":
        # the written H-M symbol carries no origin choice: its group type is checked
        sg = gemmi.find_spacegroup_by_name(hm)
        if sg is None and not cctbx_knows(hm):
            foreign.add(hm)  # a setting symbol of our table that neither reference knows
        else:
            ref.check(sg is not None and sg.number == number, f"{tag}: H-M '{hm}' is another group")

print(f"{len(cases)} settings, {unnamed} in a larger cell left unnamed; H-M symbols unknown to gemmi and cctbx:",
      ", ".join(sorted(foreign)))

# cctbx reads all the written files as one document
model = iotbx_cif.reader(input_string="\n".join(t for _, _, t in written)).model()
blocks = list(model.values())
ref.check(len(blocks) == len(written), f"cctbx reads {len(blocks)} blocks of {len(written)}")
for (tag, h, _), block in zip(written, blocks):
    try:
        cs = iotbx_cif.builders.crystal_symmetry_builder(block).crystal_symmetry
        ref.check(cs.space_group() == h, f"{tag}: cctbx reads another group")
    except Exception as e:  # noqa: BLE001 - any refusal is a failure
        ref.check(False, f"{tag}: cctbx refuses the file: {e}")
ref.finish()
