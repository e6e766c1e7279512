"""SHELX templates of the space groups in several settings (axes permuted,
a doubled C-centred cell, an origin shift): cctbx and our SHELX reader read
back the group's operators from the LATT and SYMM cards; a group whose centre
of symmetry is away from the origin is refused.  The settings are built from
their operators as the CIF reader builds them, so every one is written or
refused; the counts are pinned so that a run that checks nothing fails."""
import os
import subprocess
import tempfile

import telk_reference as ref

sgtbx = ref.require("cctbx.sgtbx")
ins = ref.require("iotbx.shelx.crystal_symmetry_from_ins")

BASES = ["a,b,c", "b,c,a", "c,a,b", "a+b,-a+b,c", "x-1/8,y+1/8,z-1/4"]


def group_of(ops):
    g = sgtbx.space_group()
    for o in ops:
        g.expand_smx(sgtbx.rt_mx(o))
    return g


with tempfile.TemporaryDirectory() as d:
    settings = []
    for n in range(1, 231):
        for b in BASES:
            try:
                sgi = sgtbx.space_group_info(n).change_basis(sgtbx.change_of_basis_op(b).new_denominators(12, 144))
            except RuntimeError:  # a translation cctbx cannot hold in this setting
                continue
            if sgi.group().order_z() <= 192:
                settings.append(sgi)
    listing = os.path.join(d, "settings.txt")
    with open(listing, "w") as fh:
        for sgi in settings:
            cell = " ".join(f"{v:.4f}" for v in sgi.any_compatible_unit_cell(volume=1000).parameters())
            fh.write(";".join([str(sgi).replace(";", ","), cell] + [str(o) for o in sgi.group()]) + "\n")
    res = subprocess.run([ref.driver(), "settings", d, listing], capture_output=True, text=True)
    ref.check(res.returncode == 0, f"driver exit {res.returncode}: {res.stderr[-500:]}")
    written, ops, unbuilt = {}, {}, []
    for line in res.stdout.splitlines():
        w = line.split(" ", 3)
        if w[0] == "SET" and w[2] == "2":
            unbuilt.append(w[3])
        elif w[0] == "SET":
            written[int(w[1])] = w[2] == "1"
        elif w[0] == "OPS":
            ops[int(w[1])] = w[2].split(";") if len(w) > 2 and w[2] else []
    ref.check(len(written) + len(unbuilt) == len(settings), f"{len(written)} settings done of {len(settings)}")
    compared = refused = 0
    for i, sgi in enumerate(settings):
        if i not in written:
            continue
        g = sgi.group()
        off_origin = g.is_centric() and not g.is_origin_centric()
        if off_origin or not written.get(i):
            ref.check(off_origin and written.get(i) is False,
                      f"{sgi}: {'written' if written.get(i) else 'refused'}, centre off the origin: {off_origin}")
            refused += 1
            continue
        path = os.path.join(d, f"s{i}.ins")
        theirs = ins.extract_from(path).space_group()
        ref.check(theirs == g, f"{sgi}: cctbx reads {theirs.order_z()} operators of {g.order_z()} from {path}")
        mine = ops.get(i, [])
        ref.check(len(mine) == g.order_z() and group_of(mine) == g,
                  f"{sgi}: our reader reads {len(mine)} operators of {g.order_z()}")
        compared += 1
    # Every setting of these bases is built, as the CIF reader builds its
    # operator loop; those whose centre is off the origin have no LATT card.
    ref.check((len(settings), compared, refused, len(unbuilt)) == (973, 912, 61, 0),
              f"{len(settings)} settings, {compared} read back, {refused} refused, {len(unbuilt)} not built:"
              f" expected 973, 912, 61, 0 ({unbuilt[:3]})")
    print(f"{len(settings)} settings, {sum(1 for v in written.values() if v)} written;"
          f" {len(unbuilt)} not built by the library, first: {unbuilt[:1]}")

ref.finish()
