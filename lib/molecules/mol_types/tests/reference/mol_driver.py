"""Talking to molecules_driver: molecules in, converted molecules out."""
import telk_reference as ref


class Mol:
    def __init__(self, type_, atoms, in_crystal=False, rot="P", centre=(0, 0, 0), angles=(0, 0, 0)):
        self.type = type_
        self.atoms = atoms  # [label, species, (x, y, z), (n1, n2, n3)]
        self.in_crystal = in_crystal
        self.rot = rot
        self.centre = tuple(centre)
        self.angles = tuple(angles)
        self.matrix = None
        self.error = None
        self.axes = None

    def text(self):
        lines = ["mol %s %d %d %s %s" % (self.type, len(self.atoms), 1 if self.in_crystal else 0, self.rot,
                                         " ".join("%.9g" % v for v in self.centre + self.angles))]
        for lab, sp, c, n in self.atoms:
            lines.append("%s %s %.9g %.9g %.9g %d %d %d" % (lab, sp, c[0], c[1], c[2], n[0], n[1], n[2]))
        return "\n".join(lines)


def cell_line(cell):
    return "cell " + " ".join("%.9g" % v for v in cell)


def parse(out):
    """Molecules printed by 'run' commands, in order."""
    mols, cur, axes = [], None, None
    for line in out.splitlines():
        w = line.split()
        if not w:
            continue
        if w[0] == "axes":
            axes = [float(x) for x in w[1:]]
        elif w[0] in ("ok", "err"):
            cur = Mol("?", [])
            cur.error = None if w[0] == "ok" else line[4:]
            cur.axes = axes
            axes = None
        elif w[0] == "type":
            cur.type = w[1] if len(w) > 1 else ""
        elif w[0] == "centre":
            cur.centre = tuple(float(x) for x in w[1:4])
        elif w[0] == "orientation":
            cur.rot = w[1]
            cur.angles = tuple(float(x) for x in w[2:5])
        elif w[0] == "matrix" and cur is not None:
            cur.matrix = [float(x) for x in w[1:10]]
        elif w[0] == "atom":
            cur.atoms.append([w[1], w[2], tuple(float(x) for x in w[3:6]), tuple(int(x) for x in w[6:9])])
        elif w[0] == "end":
            mols.append(cur)
            cur = None
    return mols


def run(mol, ops, cell=None):
    """Loads mol, runs the operations in turn; returns the molecule after each."""
    cmds = []
    if cell is not None:
        cmds.append(cell_line(cell))
    cmds.append(mol.text())
    cmds += ["run " + op for op in ops]
    return parse(ref.run_driver(stdin="\n".join(cmds) + "\n"))


def lines(cmds):
    return ref.run_driver(stdin="\n".join(cmds) + "\n").splitlines()
