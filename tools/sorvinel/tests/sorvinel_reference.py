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

RANGES = {"M": (15, 162), "O": (163, 409), "T": (410, 494)}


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

# Powder lists made with cctbx from pyobjcryst CIFs: the true group is
# accepted, and the merits follow from the distinct sin(theta)/lambda of
# cctbx's reflection sets of each accepted setting.
crystal, miller = ref.require("cctbx.crystal", "cctbx.miller")
iotbx_cif = ref.require("iotbx.cif")
LAMBDA, ANGM, DFW, U, V, W = 1.5406, 70.0, 1.5, 0.004, -0.002, 0.002
testdata = os.path.join(os.path.dirname(pyobjcryst.__file__), "tests", "testdata")
f32 = np.float32


def n_peaks(cell, hall, smax):
    cs = crystal.symmetry(unit_cell=cell, space_group=sgtbx.space_group(hall))
    ms = miller.build_set(cs, anomalous_flag=False, d_min=1.0 / (2.0 * float(smax)) * 0.999)
    st = np.sort(np.array([1.0 / (2.0 * d) for d in ms.d_spacings().data()], dtype=np.float32))
    st = st[(st >= f32(0.01)) & (st <= smax)]
    return 1 + int(np.sum(np.diff(st) >= f32(0.0001))) if len(st) > 1 else 1


for name, system in (("TiO2_rutile.cif", "T"), ("CaTiO3.cif", "O"), ("paracetamol.cif", "M")):
    path = os.path.join(testdata, name)
    if not ref.check(os.path.exists(path), f"missing {path}"):
        continue
    xs = list(iotbx_cif.reader(file_path=path).build_crystal_structures().values())[0]
    true_hall = xs.space_group_info().type().hall_symbol().strip()
    smax = f32(np.sin(np.radians(ANGM / 2.0))) / f32(LAMBDA)
    fc = xs.structure_factors(d_min=LAMBDA / (2 * np.sin(np.radians(ANGM / 2.0)))).f_calc()
    inten = fc.as_intensity_array()
    rows = []
    for (h, k, l), i, m in zip(inten.indices(), inten.data(), inten.multiplicities().data()):
        d = xs.unit_cell().d((h, k, l))
        th = np.degrees(np.arcsin(LAMBDA / (2 * d)))
        t = np.tan(np.radians(th))
        fw = np.sqrt(U * t * t + V * t + W)
        rows.append((2 * th, h, k, l, i * m, fw))
    rows.sort()
    stem = os.path.splitext(name)[0] + "_powder"
    with open(os.path.join(work, stem + ".hkl"), "w") as f:
        f.write(f"Pattern of {name} from cctbx\n{len(rows)}  reflections\n")
        for tt, h, k, l, i, fw in rows:
            f.write("%4d%4d%4d%4d %12.3f %10.3f %10.4f %8.4f\n" % (h, k, l, 1, i, max(1.0, i ** 0.5), tt, fw))
    # The same numbers as the program reads them.
    data = [list(map(float, line.split())) for line in open(os.path.join(work, stem + ".hkl")).read().splitlines()[2:]]
    hkl = [tuple(int(x) for x in r[:3]) for r in data]
    ii = np.array([r[4] for r in data], dtype=np.float32)
    tt = np.array([r[6] for r in data], dtype=np.float32)
    fw = np.array([r[7] for r in data], dtype=np.float32)
    n = len(data)
    good = np.zeros(n, dtype=bool)
    good[0] = True
    for d in range(1, n - 1):
        w = f32(DFW) * (fw[d - 1] + fw[d] + fw[d + 1]) / f32(3)
        good[d] = (tt[d] - w > tt[d - 1]) and (tt[d + 1] - w > tt[d])
    thr = f32(ii.max()) * f32(0.01) * f32(3.0)
    first, last = RANGES[system]
    idx = flex.miller_index(hkl)
    acc = []
    for p in range(first, last + 1):
        num, hall = table[p]
        if any(a[0] == num for a in acc):
            continue
        absent = np.array(sgtbx.space_group(hall).is_sys_absent(idx), dtype=bool)
        if np.any(absent & good & (ii > thr)):
            continue
        acc.append((num, hall[:15]))
    a, b, c, al, be, ga = xs.unit_cell().parameters()
    with open(os.path.join(work, stem + ".tkr"), "w") as f:
        f.write(f"TITL {stem}\nFILE {stem}.hkl\nSYST {system}\nCENT Y\nTHRE 3.0\nHKL_ 3\nPOWD\n"
                f"LAMB {LAMBDA}\nCELL {a} {b} {c} {al} {be} {ga}\nANGM {ANGM}\nDFWH {DFW}\n")
    cwd = os.getcwd()
    os.chdir(work)
    ref.run_driver(["run", stem + ".tkr"])
    os.chdir(cwd)
    got = []
    rules = 0
    for line in open(os.path.join(work, stem + ".spg")).read().splitlines():
        if line.startswith("     " + "-" * 69):
            rules += 1
        elif rules >= 2 and line.strip():
            got.append((int(line[0:10]), line[51:66].rstrip(), float(line[66:74])))
    ref.check(sorted(g[:2] for g in got) == sorted(acc), f"{stem}: accepted {got} != {acc}")
    ref.check(any(sgtbx.space_group(g[1]) == sgtbx.space_group(true_hall) for g in got),
              f"{stem}: the true group {true_hall} accepted")
    ns = {g[1]: n_peaks(xs.unit_cell(), g[1], smax) for g in got}
    nmax = max(ns.values()) if ns else 1
    for num, hall, merit in got:
        ref.check(abs(merit - round(nmax / ns[hall], 2)) < 0.0051, f"{stem} {hall}: merit {merit} vs {nmax}/{ns[hall]}")
    merits = [g[2] for g in got]
    ref.check(merits == sorted(merits, reverse=True), f"{stem}: order by merit")

ref.finish()
