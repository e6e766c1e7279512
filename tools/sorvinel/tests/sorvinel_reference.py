"""sorvinel against cctbx: the absences of every table setting, and the
single-crystal test on two real reflection lists (as CIF, SHELX HKLF 4 and
free format) against a numpy rewrite of the test on cctbx absences."""
import os
import tempfile

import telk_reference as ref

np = ref.require("numpy")
sgtbx, flex = ref.require("cctbx.sgtbx", "cctbx.array_family.flex")
iotbx, pyobjcryst = ref.require("iotbx", "pyobjcryst")

GRID = [(h, k, l) for h in range(-8, 9) for k in range(-8, 9) for l in range(-8, 9)]

# The 612 settings: position -> (number, hall); the absences compared on the way.
table = {}
grid = flex.miller_index(GRID)
for line in ref.run_driver(["absences"]).splitlines():
    pos, num, rest = line.split(" ", 2)
    hall, bits = rest[1:].split("| ")
    table[int(pos)] = (int(num), hall)
    g = sgtbx.space_group(hall)
    ref.check(sgtbx.space_group_info(group=g).type().number() == int(num), f"{pos} {hall}: number")
    theirs = "".join("1" if a else "0" for a in g.is_sys_absent(grid))
    if not ref.check(theirs == bits, f"{pos} {hall}: absences differ"):
        bad = [GRID[i] for i in range(len(GRID)) if theirs[i] != bits[i]][:5]
        print("   first differing", bad)
ref.check(len(table) == 612, "612 settings listed")

RANGES = {"M": (15, 162), "O": (163, 409)}


def cif_rows(path):
    """h k l F2meas sigma of the _refln loop, by item names."""
    lines = open(path).read().splitlines()
    i = 0
    while i < len(lines):
        if lines[i].strip().startswith("loop_"):
            items, j = [], i + 1
            while j < len(lines) and lines[j].strip().startswith("_"):
                items.append(lines[j].split()[0])
                j += 1
            if "_refln_F_squared_sigma" in items:
                col = [items.index(n) for n in ("_refln_index_h", "_refln_index_k", "_refln_index_l",
                                                "_refln_F_squared_meas", "_refln_F_squared_sigma")]
                toks = []
                for t in lines[j:]:
                    t = t.strip()
                    if t.startswith("_") or t.startswith("loop_") or t.startswith("data_"):
                        break
                    toks += t.split()
                rows = []
                for r in range(len(toks) // len(items)):
                    v = toks[r * len(items):(r + 1) * len(items)]
                    h, k, l = (int(v[c]) for c in col[:3])
                    if h == k == l == 0:
                        break
                    rows.append((h, k, l, float(v[col[3]]), float(v[col[4]])))
                return rows
            i = j
        else:
            i += 1
    return []


def expected(rows, system, nsig, pct, centred=True):
    hkl = [r[:3] for r in rows]
    inten = np.array([r[3] for r in rows], dtype=np.float32)
    sig = np.array([r[4] for r in rows], dtype=np.float32)
    good = inten > np.float32(nsig) * sig
    thr = np.float32(inten.max()) * np.float32(0.01) * np.float32(pct)
    first, last = RANGES[system]
    acc = []
    idx = flex.miller_index(hkl)
    for p in range(first, last + 1):
        num, hall = table[p]
        if any(a[0] == num for a in acc):
            continue
        if not centred and not hall.lstrip("-").startswith("P"):
            continue
        absent = np.array(sgtbx.space_group(hall).is_sys_absent(idx), dtype=bool)
        if np.any(absent & good & (inten > thr)):
            continue
        acc.append((num, hall[:15], int(np.sum(absent & (~good | (thr > inten))))))
    return int(good.sum()), acc


def spg_table(path):
    rows, in_table, rules = [], False, 0
    for line in open(path).read().splitlines():
        if line.startswith("     " + "-" * 69):
            rules += 1
            continue
        if rules >= 2 and line.strip():
            rows.append((int(line[0:10]), line[51:66].rstrip(), int(line[66:74])))
    return rows


work = tempfile.mkdtemp(prefix="sorvinel_ref_")
cases = [
    (os.path.join(os.path.dirname(iotbx.__file__), "regression", "data", "cu3182Isup2.hkl"), "O", "-1 -1 -1"),
    (os.path.join(os.path.dirname(pyobjcryst.__file__), "tests", "testdata",
                  "paracetamol_monomethanolate_data_single_crystal.cif"), "M", "-P 2yn"),
]
for path, system, true_hall in cases:
    if not os.path.exists(path):
        ref.check(False, f"missing reference file {path}")
        continue
    rows = cif_rows(path)
    ref.check(len(rows) > 500, f"{path}: rows read by the reference")
    n_good, acc = expected(rows, system, 3.0, 3.0)
    stem = os.path.splitext(os.path.basename(path))[0]
    with open(os.path.join(work, stem + ".shx"), "w") as f:
        for h, k, l, i, s in rows:
            f.write("%4d%4d%4d%8.2f%8.2f\n" % (h, k, l, i, s))
        f.write("%4d%4d%4d%8.2f%8.2f\n" % (0, 0, 0, 0, 0))
    with open(os.path.join(work, stem + ".free"), "w") as f:
        for h, k, l, i, s in rows:
            f.write(f"{h} {k} {l}\n {i} {s}\n")
    for fmt, name in ((2, os.path.basename(path)), (0, stem + ".shx"), (1, stem + ".free")):
        if fmt == 2:
            with open(os.path.join(work, name), "w") as f:
                f.write(open(path).read())
        job = f"{stem}_{fmt}"
        with open(os.path.join(work, job + ".tkr"), "w") as f:
            f.write(f"TITL {stem}\nFILE {name}\nSYST {system}\nCENT Y\nTHRE 3.0\nNSIG 3.0\nHKL_ {fmt}\n")
        cwd = os.getcwd()
        os.chdir(work)
        ref.run_driver(["run", job + ".tkr"])
        os.chdir(cwd)
        got = spg_table(os.path.join(work, job + ".spg"))
        text = open(os.path.join(work, job + ".spg")).read()
        ref.check(f" => Number of good reflections  : {n_good:5d}" in text, f"{job}: good count {n_good}")
        ref.check(sorted(got) == sorted(acc), f"{job}: accepted {got} != {acc}")
        counts = [g[2] for g in got]
        ref.check(counts == sorted(counts, reverse=True), f"{job}: order by absences")
        halls = [g[1] for g in got]
        if true_hall.startswith("-1"):
            ref.check("P 2ac 2ab" in halls, f"{job}: P 21 21 21 accepted")
        else:
            ref.check(true_hall in halls, f"{job}: {true_hall} accepted")

ref.finish()
