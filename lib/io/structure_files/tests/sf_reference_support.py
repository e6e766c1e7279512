"""What the structure-file reference scripts share: the driver's output read
back, and operator sets compared modulo lattice translations."""


def parse(out):
    """CELL, SPG, OP, ATOM (with its SIG line) and ERROR lines of structure_files_driver."""
    res = {"ops": [], "atoms": [], "errors": []}
    for line in out.splitlines():
        w = line.split()
        if not w:
            continue
        if w[0] == "CELL":
            res["cell"] = [float(x) for x in w[1:7]]
        elif w[0] == "SPG":
            res["mult"] = int(w[2])
        elif w[0] == "OP":
            res["ops"].append(([int(x) for x in w[1:10]], [float(x) for x in w[10:13]]))
        elif w[0] == "ATOM":
            res["atoms"].append({"label": w[1], "chem": w[2], "x": [float(v) for v in w[3:6]], "occ": float(w[6]),
                                 "mult": int(w[7]), "biso": float(w[8]), "therm": w[9], "utype": w[10],
                                 "aniso": [float(v) for v in w[11:17]], "ueq": float(w[17])})
        elif w[0] == "SIG":
            res["atoms"][-1]["sig"] = [float(v) for v in w[1:12]]
        elif w[0] == "ERROR":
            res["errors"].append(line)
    return res


def op_key(rot, tr):
    return tuple(rot) + tuple(int(round(t * 24)) % 24 for t in tr)


def cctbx_ops(sg):
    return {op_key([int(round(x)) for x in op.r().as_double()], op.t().as_double()) for op in sg.all_ops()}
