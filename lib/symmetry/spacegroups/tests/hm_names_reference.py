"""The H-M symbol the library writes for a group it builds from its
operators, against cctbx and gemmi: every tabulated cctbx setting and the
230 groups in several changes of basis are built as the structure-file
readers build an operator list; a symbol it writes must be read by cctbx,
or else by gemmi, as the same operators.  A symbol neither reads must be one
of the few centred cells of the library's table that the references do not
list (pinned below), never a name of an element the group lacks."""
import telk_reference as ref

sgtbx = ref.require("cctbx.sgtbx")
gemmi = ref.require("gemmi")

BASES = ["b,c,a", "c,a,b", "-a-c,b,a", "a-b,a+b,c", "a+c,b,-a", "x+1/4,y-1/6,z+1/3"]
# Cells of the table that neither reference names: the centred cells of
# P 1 and P -1, further monoclinic cells and the C and F cells of P -4 b 2
# and I -4 2 d.
NOT_IN_REFERENCES = {"A 1", "B 1", "C 1", "I 1", "F 1", "A -1", "B -1", "C -1", "I -1", "F -1",
                     "B 1 21/m 1", "C 1 1 2/a", "B 1 21/c 1", "F 1 2/m 1", "C -4 b 2", "F -4 d 2"}


def key(g):
    return sorted(str(o.mod_positive()) for o in g.all_ops())


def read_by_cctbx(name):
    try:
        return sgtbx.space_group_info(name).group()
    except RuntimeError:
        return None


def read_by_gemmi(name):
    sg = gemmi.find_spacegroup_by_name(name)
    if sg is None:
        return None
    g = sgtbx.space_group()
    for o in sg.operations():
        g.expand_smx(sgtbx.rt_mx(o.triplet()))
    return g


groups = []
for s in sgtbx.space_group_symbol_iterator():
    groups.append((s.universal_hermann_mauguin(), sgtbx.space_group(s)))
for n in range(1, 231):
    g = sgtbx.space_group_info(n).group()
    for b in BASES:
        try:
            h = g.change_basis(sgtbx.change_of_basis_op(b))
        except RuntimeError:  # the basis does not keep the rotations integral
            continue
        groups.append((f"{n} ({b})", h))

lines = "".join("OPS|" + ";".join(str(o) for o in g.all_ops()) + "\n" for _, g in groups)
out = ref.run_driver(stdin=lines).splitlines()
ref.check(len(out) == len(groups), f"{len(out)} answers for {len(groups)} groups")
named = unread = 0
for (what, g), line in zip(groups, out):
    w = line.split("|")
    if not ref.check(w[0] == "name", f"{what}: not built: {line}"):
        continue
    name = w[1]
    if name == "" or name.lower() == "unknown":
        continue
    named += 1
    theirs = read_by_cctbx(name)
    who = "cctbx"
    if theirs is None:
        theirs, who = read_by_gemmi(name), "gemmi"
    if theirs is None:
        unread += 1
        ref.check(name in NOT_IN_REFERENCES, f"{what}: written '{name}', which neither cctbx nor gemmi reads")
        continue
    ref.check(key(theirs) == key(g), f"{what}: written '{name}', which {who} reads as another group")
# pinned: a run that names nothing, or reads nothing back, fails
ref.check((len(groups), named, unread) == (1821, 787, 2), f"{len(groups)} groups, {named} named, {unread} unread:"
          " expected 1821, 787, 2")
print(f"{len(groups)} groups, {named} named, {unread} by cells the references do not list")
ref.finish()
