"""obranth against cctbx, periodictable and numpy, driven through its menus.

The executable is run on typed scripts in a scratch directory; its screen,
log and files are parsed and compared with the independent packages.
"""
import math
import os
import random
import re
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
sgtbx, crystal, miller, uctbx = ref.require("cctbx.sgtbx", "cctbx.crystal", "cctbx.miller", "cctbx.uctbx")
periodictable = ref.require("periodictable")

EXE = ref.driver()
WORK = tempfile.mkdtemp(prefix="obranth_ref_")


def run(script):
    res = subprocess.run([EXE], input=script, capture_output=True, text=True, cwd=WORK)
    ref.check(res.returncode == 0, f"exit status {res.returncode}")
    return res.stdout


def read(name):
    with open(os.path.join(WORK, name)) as f:
        return f.read()


def op_key(r, t):
    return (tuple(int(x) for x in r), tuple(round((x % 1.0) % 1.0, 4) % 1.0 for x in t))


def cctbx_ops(group):
    keys = set()
    for op in group.all_ops():
        keys.add(op_key(op.r().num(), op.t().as_double()))
    return keys


# ---- Space groups: the full operator list of the 230 groups (option 2).
for n in range(1, 231):
    run(f"1\n2\n{n}\nF\n0\n0\n\n")
    text = read("symoper.dat")
    xyz = re.findall(r"=> SYMM\(\s*\d+\): (\S+)", text)
    mult = int(re.search(r"General Multiplicity:\s*(\d+)", text).group(1))
    ours = set()
    for s in xyz:
        op = sgtbx.rt_mx(s)
        ours.add(op_key(op.r().num(), op.t().as_double()))
    candidates = [sgtbx.space_group_info(number=n)]
    for sym in sgtbx.space_group_symbol_iterator():
        if sym.number() == n:
            candidates.append(sgtbx.space_group_info(group=sgtbx.space_group(sym.hall())))
    match = any(cctbx_ops(c.group()) == ours for c in candidates)
    ref.check(match, f"group {n}: operators differ from every cctbx setting of the number")
    ref.check(mult == len(xyz) == candidates[0].group().order_z(), f"group {n}: multiplicity {mult}, {len(xyz)} listed")

# ---- The table settings by their Hermann-Mauguin symbols (option 2): every
# setting is built with cctbx's operators and named by its symbol, but for the
# settings that the settings table names otherwise, listed here one by one.
TABLE_NAMES = {"B b m b": "B a m b"}  # group 66 "bca": the table's row is "B A M B"
found = 0
settings = list(sgtbx.space_group_symbol_iterator())
for sym in settings:
    hm = sym.hermann_mauguin() + (":" + sym.extension() if sym.extension() != "\0" else "")
    out = run(f"1\n2\n{hm}\nF\n\n0\n0\n\n")
    text = read("symoper.dat")
    if not ref.check("Full list" in text, f"setting {hm} ({sym.hall()}) refused by its symbol"):
        continue
    header = re.search(r"Full list of Symmetry Operators for space group: (.*)", text).group(1).strip()
    name = hm.split(":")[0]
    ref.check(name.upper() in header.upper() or TABLE_NAMES.get(hm, "").upper() == header.upper(),
              f"setting {hm} named {header}")
    ours = set()
    for x in re.findall(r"=> SYMM\(\s*\d+\): (\S+)", text):
        op = sgtbx.rt_mx(x)
        ours.add(op_key(op.r().num(), op.t().as_double()))
    found += 1
    ref.check(ours == cctbx_ops(sgtbx.space_group(sym.hall())), f"setting {hm}: operators differ from cctbx {sym.hall()}")
    os.remove(os.path.join(WORK, "symoper.dat"))
print(f"settings: {found} of {len(settings)} cctbx settings built by their symbols and equal")

# ---- Hall symbols from the table generators (option 4) build the same group in cctbx.
out = run("1\n" + "".join(f"4\ny\n{n}\n\n" for n in range(1, 231)) + "0\n0\n\n")
halls = re.findall(r"  Calculated Hall Symbol : (.{16})", out)
ref.check(len(halls) == 230, f"{len(halls)} Hall symbols")
for n, h in zip(range(1, 231), halls):
    try:
        g = sgtbx.space_group(h.strip())
    except RuntimeError:
        ref.check(False, f"group {n}: Hall symbol {h!r} not read by cctbx")
        continue
    ref.check(cctbx_ops(g) == cctbx_ops(sgtbx.space_group_info(number=n).group()) or
              any(cctbx_ops(g) == cctbx_ops(sgtbx.space_group(s.hall())) for s in settings if s.number() == n),
              f"group {n}: Hall symbol {h.strip()} builds another group")

# ---- The full report of the 230 groups (option 1): number, Hall symbol,
# multiplicity and centring vectors.
out = run("1\n1\n" + "".join(f"{n}\n\n" for n in range(1, 231)) + "\n0\n0\n\n")
reports = out.split("Information on Space Group:")[1:]
ref.check(len(reports) == 230, f"{len(reports)} reports")
for n, rep in zip(range(1, 231), reports):
    num = int(re.search(r"Number of Space group: +(\d+)", rep).group(1))
    hall = re.search(r"Hall Symbol: (.*)", rep).group(1).strip()
    mult = int(re.search(r"General multiplicity: +(\d+)", rep).group(1))
    ncent = int(re.search(r"Centring vectors: +(\d+)", rep).group(1))
    g = sgtbx.space_group(hall)
    ref.check(num == n and sgtbx.space_group_info(group=g).type().number() == n, f"group {n}: number {num}, Hall {hall}")
    ref.check(mult == g.order_z() and ncent == g.n_ltr() - 1, f"group {n}: multiplicity {mult}, {ncent} centring vectors")

# ---- Comparison of two groups (option 5, sub-option 2) against cctbx equality.
def group_of(gens):
    g = sgtbx.space_group()
    for x in gens:
        g.expand_smx(sgtbx.rt_mx(x))
    return g


pairs = [(["-x,y+1/2,-z+1/2", "-x,-y,-z"], "P 1 21/c 1"), (["-x,-y,-z", "-x,y+1/2,-z+1/2"], "14"),
         (["-x,y+1/2,-z+1/2", "-x,-y,-z"], "P 1 21/n 1"), (["-x+1/2,y+1/2,-z", "-x+1,-y,-z"], "P 1 21/c 1"),
         (["-x,-y,z", "-x+1/2,y+1/2,-z+1/2", "-x,-y,-z"], "P n n m"), (["-y,x,z", "-x,-y,-z"], "P 4/m"),
         (["-y,x,z+1/4", "-x,-y,-z"], "P 42/m"), (["z,x,y", "-x,-y,z", "-x,-y,-z"], "P m -3"),
         (["x+1/2,y+1/2,z", "-x,y,-z+1/2", "-x,-y,-z"], "C 1 2/c 1"), (["-y,x-y,z", "-x,-y,-z"], "P -3")]
script = "1\n"
for gens, second in pairs:
    script += "5\n2\nn\n" + f"{len(gens)}\n" + "".join(g + "\n" for g in gens) + second + "\n\n \n"
out = run(script + "0\n0\n\n")
verdicts = re.findall(r"These Space Groups are (EQUAL|NOT EQUAL)", out)
ref.check(len(verdicts) == len(pairs), f"{len(verdicts)} verdicts for {len(pairs)} pairs")
for (gens, second), v in zip(pairs, verdicts):
    other = sgtbx.space_group_info(second).group()
    want = cctbx_ops(group_of(gens)) == cctbx_ops(other)
    ref.check((v == "EQUAL") == want, f"{gens} against {second}: {v}, cctbx {'equal' if want else 'not equal'}")

# ---- New basis (option 10) and non-conventional setting (option 9) against change_basis.
for symbol, rows, abc in (("P 21/c", ("1 0 0", "0 1 0", "1 0 1"), "a+c,b,c"), ("P 21/c", ("0 1 0", "0 0 1", "1 0 0"), "c,a,b"),
                          ("C 2/c", ("1 0 1", "0 1 0", "0 0 1"), "a,b,a+c"), ("P n m a", ("0 1 0", "1 0 0", "0 0 -1"), "b,a,-c")):
    out = run(f"1\n10\n{symbol}\n" + "".join(r + "\n" for r in rows) + "0 0 0\n\n\n0\n0\n\n")
    ops = re.findall(r"=> SYMM\(\s*\d+\): (\S+)", out.split("Write the new Origin")[-1])
    got = set()
    for x in ops:
        op = sgtbx.rt_mx(x)
        got.add(op_key(op.r().num(), op.t().as_double()))
    g0 = sgtbx.space_group_info(symbol).group()
    cb = sgtbx.change_of_basis_op(abc)
    ok = any(len(ops) > 0 and got <= cctbx_ops(g0.change_basis(c)) for c in (cb, cb.inverse()))
    ref.check(ok, f"option 10 {symbol} {abc}: operators {ops}")
gens = "-x,y+1/2,-z+1/2;-x,-y,-z"
for abc in ("c,a,b;0,0,0", "a+c,b,c;0,0,0", "a,b,c;1/4,0,0"):
    out = run(f"1\n9\n{gens}\n\n{abc}\n\n0\n0\n\n")
    ops = re.findall(r"SymmOp +\d+:  (\S+)", out)
    m, t = abc.split(";")
    shift = sgtbx.change_of_basis_op(",".join(f"{x}+{v}" if v != "0" else x for x, v in zip("xyz", t.split(","))))
    base = sgtbx.change_of_basis_op(m)
    combos = [base, shift * base, base * shift, shift.inverse() * base, base * shift.inverse()]
    want = group_of(gens.split(";"))
    ok = False
    for c in [x for b in combos for x in (b, b.inverse())]:
        keys = cctbx_ops(want.change_basis(c))
        got = set()
        for x in ops:
            op = sgtbx.rt_mx(x)
            got.add(op_key(op.r().num(), op.t().as_double()))
        ok = ok or (len(ops) > 0 and got <= keys)
    ref.check(ok, f"option 9 {abc}: operators {ops}")

# ---- Conversions to the four tabulated conventions (option 8): the converted
# operators belong to the group changed by the printed transformation (the
# library refuses the tabulated transformations that are not unimodular).
# The tabulated changes of setting that are not unimodular (a centred cell to a
# primitive one or the reverse): refused, each listed here.
REFUSED = {(n, "BC") for n in (5, 9, 15, 43, 68, 70, 88, 122, 142, 146, 148, 155, 161, 167, 206, 214, 227, 230)}
REFUSED |= {(n, c) for n in (146, 148, 155, 161, 167) for c in ("KO", "ZA")}
checked = 0
for n in (3, 5, 9, 14, 15, 19, 33, 43, 62, 68, 70, 88, 122, 142, 146, 148, 155, 161, 167, 176, 194, 198, 206, 214, 227, 230):
    out = run(f"1\n8\n{n}\n\n\n\n\n\n0\n0\n\n")
    gs = [sgtbx.space_group_info(number=n).group()] + [sgtbx.space_group(x.hall()) for x in settings if x.number() == n]
    for part in out.split("\n  IT -> ")[1:]:
        code = part[:2]
        m = re.search(r"Applied Transformation: (\S+)", part)
        ops = re.findall(r"=> SYMM\(\s*\d+\): (\S+)", part)
        if not m or not ops:
            why = part.splitlines()[1].strip()
            t = re.search(r"The transformation (\S+) of the", why)
            det = abs(np.linalg.det(np.array(sgtbx.change_of_basis_op(t.group(1)).c().r().as_double()).reshape(3, 3))) \
                if t else None
            ref.check((n, code) in REFUSED and det is not None and abs(det - 1) > 1e-6,
                      f"group {n} {code}: conversion refused: {why}")
            continue
        got = set()
        for x in ops:
            op = sgtbx.rt_mx(x)
            got.add(op_key(op.r().num(), op.t().as_double()))
        try:
            cb = sgtbx.change_of_basis_op(m.group(1))
        except RuntimeError:
            ref.check(False, f"group {n} {code}: transformation {m.group(1)} not read by cctbx")
            continue
        ok = any(got <= cctbx_ops(g.change_basis(c)) for c in (cb, cb.inverse()) for g in gs)
        ref.check(ok, f"group {n} {code}: operators {ops} are not the group changed by {m.group(1)}")
        checked += 1
ref.check(checked >= 70, f"only {checked} conversions checked")
print(f"conversions: {checked} checked")

# ---- Laue class and point group computed from the operators (option 6).
def norm_pg(s):
    s = s.strip()
    return {"-3m1": "-3m", "-31m": "-3m", "321": "32", "312": "32", "3m1": "3m", "31m": "3m", "-62m": "-6m2",
            "m2m": "mm2", "2mm": "mm2", "-4m2": "-42m"}.get(s, s)


script = "1\n6\n" + "".join(f"{n}\n\n" for n in range(1, 231)) + "\n0\n0\n\n"
run(script)
values = [l for l in read("Obranth.log").splitlines() if len(l) >= 59 and l.startswith("      ") and l[6] != " "]
values = values[-230:]
for n, l in zip(range(1, 231), values):
    g = sgtbx.space_group_info(number=n).group()
    laue, pg = l[39:44], l[54:59]
    ref.check(norm_pg(laue) == norm_pg(str(g.laue_group_type())), f"group {n}: Laue {laue!r} vs {g.laue_group_type()}")
    ref.check(norm_pg(pg) == norm_pg(str(g.point_group_type())), f"group {n}: point group {pg!r} vs {g.point_group_type()}")

# ---- Reflections: multiplicities, absences, asymmetric unit (options 6, 3, 1).
random.seed(7)
for n in (2, 14, 62, 141, 167, 194, 207, 227):
    info = sgtbx.space_group_info(number=n)
    g = info.group()
    hkls = [tuple(random.randint(-6, 6) for _ in range(3)) for _ in range(40)]
    hkls = [h for h in hkls if h != (0, 0, 0)]
    out = run("2\n6\n" + str(n) + "\n" + "".join(f"{h[0]} {h[1]} {h[2]}\n\n" for h in hkls) + "0 0 0\n0\n0\n\n")
    ms = [int(x) for x in re.findall(r"Multiplicity of reflection:.*: +(\d+)", out)]
    ref.check(len(ms) == len(hkls), f"group {n}: {len(ms)} multiplicities for {len(hkls)} reflections")
    for h, m in zip(hkls, ms):
        ref.check(m == g.multiplicity(h, False), f"group {n} {h}: multiplicity {m} vs {g.multiplicity(h, False)}")
    out = run("2\n3\n" + str(n) + "\n" + "".join(f"{h[0]} {h[1]} {h[2]}\n\n" for h in hkls) + "0 0 0\n0\n0\n\n")
    absent = [l.endswith("IS a Systematic Absence") for l in out.splitlines() if "Systematic Absence" in l and "IS" in l]
    ref.check(len(absent) == len(hkls), f"group {n}: {len(absent)} absence verdicts")
    for h, a in zip(hkls, absent):
        ref.check(a == g.is_sys_absent(h), f"group {n} {h}: absent {a} vs {g.is_sys_absent(h)}")
    # Every equivalent of a reflection has the same representative, equivalent to it.
    for h in hkls[:8]:
        eqs = [tuple(x.h()) for x in miller.sym_equiv_indices(g, h).indices()]
        eqs += [tuple(-x for x in e) for e in eqs]
        out = run("2\n1\n" + str(n) + "\n\n" + "".join(f"{e[0]} {e[1]} {e[2]}\n" for e in eqs) + "\n\n0\n0\n\n")
        reps = [tuple(int(x) for x in m.split()) for m in re.findall(r"Equivalent reflection in A.U.: (.*)", out)]
        ref.check(len(reps) == len(eqs), f"group {n} {h}: {len(reps)} answers")
        ref.check(len(set(reps)) == 1, f"group {n} {h}: representatives {set(reps)}")
        ref.check(reps[0] in eqs, f"group {n} {h}: representative {reps[0]} not an equivalent")

# The -3m1 groups: every answer over a box is cctbx's asymmetric-unit member.
box = [(h, k, l) for h in range(-4, 5) for k in range(-4, 5) for l in range(-4, 5) if (h, k, l) != (0, 0, 0)]
for symbol in ("P -3 m 1", "R -3 m :H"):
    g = sgtbx.space_group_info(symbol).group()
    want = miller.flex.miller_index(box)
    miller.map_to_asu(g.type(), False, want)
    out = run("2\n1\n" + symbol.replace(" :H", "") + "\n\n" + "".join(f"{h[0]} {h[1]} {h[2]}\n" for h in box) + "\n\n0\n0\n\n")
    reps = [tuple(int(x) for x in m.split()) for m in re.findall(r"Equivalent reflection in A.U.: (.*)", out)]
    ref.check(len(reps) == len(box), f"{symbol}: {len(reps)} answers")
    bad = [(h, r, tuple(w)) for h, r, w in zip(box, reps, want) if r != tuple(w)]
    ref.check(not bad, f"{symbol}: {len(bad)} answers differ from cctbx, first {bad[:1]}")

# ---- Option 5's file against miller.build_set: count, multiplicities, 1/d.
for symbol, cell, dmin in (("P 21 21 21", (40, 40, 40, 90, 90, 90), 1.0), ("F m -3 m", (8.1, 8.1, 8.1, 90, 90, 90), 0.7),
                           ("P 63/m m c", (3.2, 3.2, 5.2, 90, 90, 120), 0.6), ("P 1 21/c 1", (7.1, 9.4, 11.7, 90, 97.4, 90), 1.1)):
    smax = 0.5 / dmin
    run(f"2\n5\n{symbol}\n{' '.join(map(str, cell))}\n0 {smax}\nlist.txt\n0 0\n0\n0\n\n")
    lines = read("list.txt").splitlines()
    start = lines.index("   ================================") + 1
    rows = [(int(l[0:4]), int(l[4:8]), int(l[8:12]), int(l[12:17]), float(l[17:27])) for l in lines[start:]]
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
    ms = miller.build_set(cs, anomalous_flag=False, d_min=dmin * (1 - 1e-7))
    ref.check(len(rows) == ms.size(), f"{symbol}: {len(rows)} reflections, cctbx {ms.size()}")
    ours = miller.set(cs, miller.flex.miller_index([r[:3] for r in rows]), anomalous_flag=False).map_to_asu()
    theirs = dict(zip(ms.indices(), ms.multiplicities().data()))
    dd = dict(zip(ms.indices(), ms.d_spacings().data()))
    for idx, r in zip(ours.indices(), rows):
        ref.check(idx in theirs, f"{symbol}: {r[:3]} not in cctbx's set")
        if idx in theirs:
            ref.check(theirs[idx] == r[3], f"{symbol} {r[:3]}: multiplicity {r[3]} vs {theirs[idx]}")
            ref.check(abs(1.0 / dd[idx] - r[4]) < 2e-5, f"{symbol} {r[:3]}: 1/d {r[4]} vs {1 / dd[idx]}")
    ref.check(all(a[4] <= b[4] for a, b in zip(rows, rows[1:])), f"{symbol}: not sorted by 1/d")

# ---- Structures read from CIF files (atomistic options 2 and 3) against gemmi,
# multiplicities against cctbx; position multiplicities (option 1).
gemmi = ref.require("gemmi")
import glob
cifs = sorted(glob.glob("/usr/lib/python3/dist-packages/pyobjcryst/tests/testdata/*.cif"))
cifs.append(os.path.join(os.environ.get("TELK_SOURCE_DIR", ""), "lib", "io", "structure_files", "tests", "data", "1517474.cif"))
cifs = [c for c in cifs if os.path.exists(c)]
for path in dict.fromkeys(cifs):
    try:
        st = gemmi.read_small_structure(path)
    except Exception as exc:
        ref.check(False, f"{path}: gemmi cannot read it ({exc})")
        continue
    out = run(f"3\n2\n{path}\n\n3\n\n\n\n0\n0\n\n")
    if not st.sites:  # a file without atom sites is refused with a word
        ref.check("successfully read!" not in out and "no atom-site" in out, f"{path}: no atoms, yet read")
        continue
    if not ref.check("successfully read!" in out, f"{os.path.basename(path)} not read: " +
                     next((l for l in out.splitlines() if "=>" in l and "Enter" not in l), "")):
        continue
    m = re.search(r"a = +([\d.]+) +b = +([\d.]+) +c = +([\d.]+)\n +alpha = +([\d.]+) +beta = +([\d.]+) +gamma = +([\d.]+)", out)
    cell = [float(x) for x in m.groups()]
    gc = st.cell
    ref.check(all(abs(x - y) < 2e-3 * max(1, y) for x, y in zip(cell, (gc.a, gc.b, gc.c, gc.alpha, gc.beta, gc.gamma))),
              f"{path}: cell {cell} vs gemmi {gc}")
    rows = re.findall(r"^    (\S+) +(\S+) +([-\d.]+) +([-\d.]+) +([-\d.]+) +[-\d.]+ +[-\d.]+ +[-\d.]+ +[-\d.]+ +(\d+)", out, flags=re.M)
    sites = st.sites
    ref.check(len(rows) == len(sites), f"{path}: {len(rows)} atoms, gemmi {len(sites)}")
    sg = gemmi.find_spacegroup_by_name(st.spacegroup_hm) if st.spacegroup_hm else None
    # The file's own operators when it lists them (a setting of its own), else its symbol.
    block = gemmi.cif.read(path).sole_block()
    symops = [gemmi.cif.as_string(v) for tag in ("_symmetry_equiv_pos_as_xyz", "_space_group_symop_operation_xyz")
              for v in block.find_values(tag)]
    group = group_of(symops) if symops else (sgtbx.space_group(sg.hall) if sg else None)
    cs = None
    if group is not None:
        cs = crystal.symmetry(unit_cell=(gc.a, gc.b, gc.c, gc.alpha, gc.beta, gc.gamma),
                              space_group_info=sgtbx.space_group_info(group=group))
    for (lab, _, x, y, z, mult), site in zip(rows, sites):
        ref.check(lab == site.label, f"{path}: label {lab} vs {site.label}")
        ref.check(all(abs(float(a) - b) < 1e-3 for a, b in zip((x, y, z), (site.fract.x, site.fract.y, site.fract.z))),
                  f"{path} {lab}: position {(x, y, z)} vs {site.fract}")
        if cs is not None:
            want = cs.special_position_settings().site_symmetry((site.fract.x, site.fract.y, site.fract.z)).multiplicity()
            ref.check(int(mult) == want, f"{path} {lab}: multiplicity {mult} vs cctbx {want}")

random.seed(11)
for symbol in ("P m -3 m", "F d -3 m :2", "P 63/m m c", "I 41/a m d :2", "P 21/c", "R -3 m :H"):
    g = sgtbx.space_group_info(symbol)
    cs = crystal.symmetry(unit_cell=g.any_compatible_unit_cell(volume=500), space_group_info=g)
    special = [(0, 0, 0), (0.5, 0.5, 0.5), (0.25, 0.25, 0.25), (0.125, 0.125, 0.125), (1 / 3, 2 / 3, 0.25), (0, 0, 0.3),
               (0.1, 0.1, 0.1), (0.2, 0.0, 0.0), (0.5, 0.0, 0.25)]
    points = special + [tuple(round(random.random(), 4) for _ in range(3)) for _ in range(5)]
    script = f"3\n1\n{symbol}\n" + "".join(f"{p[0]:.6f} {p[1]:.6f} {p[2]:.6f}\n\n" for p in points) + "\n\n0\n0\n\n"
    out = run(script)
    ms = [int(x) for x in re.findall(r" Multiplicity: +(\d+) ", out)]
    ref.check(len(ms) == len(points), f"{symbol}: {len(ms)} multiplicities")
    for p, m in zip(points, ms):
        want = cs.special_position_settings(min_distance_sym_equiv=0.01).site_symmetry(p).multiplicity()
        ref.check(m == want, f"{symbol} {p}: multiplicity {m} vs cctbx {want}")

# ---- Elements: all 108 by atomic number against periodictable.
out = run("4\n1\n" + "".join(f"{z}\n\n" for z in range(1, 109)) + "\n0\n0\n\n")
names = re.findall(r"\n +Name: (.{12})", out)
symbols = re.findall(r"\n +Symbol: (.{2})", out)
numbers = [int(x) for x in re.findall(r"\n +Atomic Number: +(\d+)", out)]
masses = [float(x) for x in re.findall(r"\n +Atomic Weight: +([-\d.]+)", out)]
# Rows 106-108 (boron-11, the zero scatterer, deuterium) carry the atomic
# numbers of their elements, so a number finds the element row.
ref.check(len(numbers) == 105, f"{len(numbers)} elements found")
for sym, name, z, m in zip(symbols, names, numbers, masses):
    e = periodictable.elements[z]
    if z > 103:  # the table keeps the older names Ku and Ha of 104 and 105
        ref.check(sym.strip() == {104: "KU", 105: "HA"}[z] and abs(m - e.mass) < 1.0,
                  f"Z {z}: {sym} {name.strip()} {m} (periodictable: {e.symbol} {e.name} {e.mass})")
        continue
    ref.check(sym.strip().lower() == e.symbol.lower(), f"Z {z}: symbol {sym} vs {e.symbol}")
    stable = z < 84 and z not in (43, 61)
    ref.check(abs(m - e.mass) < (0.05 if stable else 5.0), f"Z {z}: mass {m} vs {e.mass}")
    ref.check(name.strip().lower()[:4] == e.name.lower()[:4] or not stable, f"Z {z}: name {name} vs {e.name}")

# ---- Ionic polarisation: sum of q r over the symmetrised points (numpy).
def boundary_points(orbit, q):
    pts = []
    for p in orbit:
        z = [abs(c) < 1e-5 for c in p]
        nz = sum(z)
        share = q / (2 ** nz)
        shifts = [np.array(s) for s in np.ndindex(2, 2, 2) if all(not s[i] or z[i] for i in range(3))]
        for s in shifts:
            pts.append((np.array(p) + s, share))
    return pts


def polarisation(cell, group, atoms):
    g = sgtbx.space_group_info(symbol=group).group()
    uc = uctbx.unit_cell(cell)
    total = np.zeros(3)
    for x, q in atoms:
        orbit = []
        for op in g.all_ops():
            y = np.array(op * x) % 1.0
            y[np.abs(y - 1.0) < 1e-6] = 0.0
            if not any(np.allclose(y, o, atol=1e-4) for o in orbit):
                orbit.append(y)
        for p, qq in boundary_points(orbit, q):
            total += qq * p
    return np.array(uc.orthogonalize(tuple(total)))


cases = [("batio3", (3.99, 3.99, 4.03, 90, 90, 90), "P 4 m m",
          [("Ba1", "Ba+2", (0, 0, 0), 2), ("Ti1", "Ti+4", (0.5, 0.5, 0.515), 4), ("O1", "O-2", (0.5, 0.5, 0.975), -2),
           ("O2", "O-2", (0.5, 0, 0.486), -2)]),
         ("catio3", (5.44, 7.64, 5.38, 90, 90, 90), "P n m a",
          [("Ca1", "Ca+2", (0.0065, 0.25, 0.9935), 2), ("Ti1", "Ti+4", (0, 0, 0.5), 4), ("O1", "O-2", (0.571, 0.25, 0.0161), -2),
           ("O2", "O-2", (0.2897, 0.0373, 0.7111), -2)]),
         ("nacl", (5.64, 5.64, 5.64, 90, 90, 90), "F m -3 m",
          [("Na1", "Na+1", (0, 0, 0), 1), ("Cl1", "Cl-1", (0.5, 0.5, 0.5), -1)])]
for name, cell, group, atoms in cases:
    with open(os.path.join(WORK, name + ".tkr"), "w") as f:
        f.write(f"Title {name}\nCell {' '.join(map(str, cell))}\nSpgr {group}\n")
        for lab, sp, x, _ in atoms:
            f.write(f"Atom {lab} {sp} {x[0]} {x[1]} {x[2]} 0.5 1.0\n")
    out = run(f"3\n2\n{name}.tkr\n\n4\n\n0\n0\n\n")
    m = re.search(r"Cartesian Dipolar Moment vector\(electron.Angstrom\):\((.*) \)", out)
    ref.check(m is not None, f"{name}: no dipole line")
    if m:
        ours = np.array([float(v) for v in m.group(1).split()])
        want = polarisation(cell, group, [(x, q) for _, _, x, q in atoms])
        want[np.abs(want) <= 1e-4] = 0.0
        ref.check(np.allclose(ours, want, atol=2e-4), f"{name}: dipole {ours} vs numpy {want}")

# ---- Geometry: angles between directions in a triclinic and a monoclinic cell.
for cell in ((5.1, 6.2, 7.3, 80.0, 95.0, 105.0), (7.1, 9.38, 11.7, 90.0, 97.4, 90.0)):
    uc = uctbx.unit_cell(cell)
    G = np.array(uc.metrical_matrix()).reshape(3, 3) if False else None
    a, b, c, al, be, ga = cell
    ca, cb, cg = (math.cos(math.radians(x)) for x in (al, be, ga))
    GD = np.array([[a * a, a * b * cg, a * c * cb], [a * b * cg, b * b, b * c * ca], [a * c * cb, b * c * ca, c * c]])
    GR = np.linalg.inv(GD)
    pairs = [((1, 0, 0), (0, 1, 0)), ((1, 2, -1), (0.5, -1, 2)), ((1, 1, 1), (-1, 0, 2))]
    script = f"5\n1\n1\nC\n{' '.join(map(str, cell))}\n\n0\n"
    for opt in (3, 4, 5):
        script += f"{opt}\n" + "".join(f"{' '.join(map(str, u))}\n{' '.join(map(str, v))}\n\n" for u, v in pairs) + "\n"
    out = run(script + "0\n0\n\n")
    angles = [float(x) for x in re.findall(r"     Angle: *([-\d.]+) degrees", out)]
    ref.check(len(angles) == 9, f"{cell}: {len(angles)} angles")
    want = []
    for G in (GD, GR):
        for u, v in pairs:
            u, v = np.array(u, float), np.array(v, float)
            want.append(math.degrees(math.acos(u @ G @ v / math.sqrt(u @ G @ u) / math.sqrt(v @ G @ v))))
    for h, u in pairs:
        h, u = np.array(h, float), np.array(u, float)
        want.append(math.degrees(math.acos(h @ u / math.sqrt(h @ GR @ h) / math.sqrt(u @ GD @ u))))
    for got, w in zip(angles, want):
        ref.check(abs(got - w) < 2e-3, f"{cell}: angle {got} vs numpy {w}")
    # The cell of a new basis against cctbx change_basis.
    out = run(f"5\n1\n1\nC\n{' '.join(map(str, cell))}\n\n0\n8\n2a+b,c,-b\n\n\n0\n0\n\n")
    m = re.findall(r"a = +([\d.]+) +b = +([\d.]+) +c = +([\d.]+)\n +alpha = +([\d.]+) +beta = +([\d.]+) +gamma = +([\d.]+)", out)
    new = uc.change_basis(sgtbx.change_of_basis_op("2*a+b,c,-b")).parameters()
    ref.check(len(m) >= 2 and all(abs(float(x) - y) < 2e-3 * max(1, y) for x, y in zip(m[-1], new)),
              f"{cell}: new cell {m[-1] if m else None} vs cctbx {new}")

# ---- Zone planes (geometry option 9) and trapezoid edges (option 10) against
# a brute-force search of the lattice vectors of the zone or the face.
def metric(cell):
    a, b, c, al, be, ga = cell
    ca, cb, cg = (math.cos(math.radians(x)) for x in (al, be, ga))
    return np.array([[a * a, a * b * cg, a * c * cb], [a * b * cg, b * b, b * c * ca], [a * c * cb, b * c * ca, c * c]])


def primitive(v):
    return math.gcd(math.gcd(abs(v[0]), abs(v[1])), abs(v[2])) == 1


for cell, axis, dmin in (((5.1, 6.2, 7.3, 80.0, 95.0, 105.0), (1, 1, 0), 1.6), ((7.1, 9.38, 11.7, 90.0, 97.4, 90.0), (0, 0, 1), 2.0)):
    GD = metric(cell)
    GR = np.linalg.inv(GD)
    out = run(f"5\n1\n1\nC\n{' '.join(map(str, cell))}\n\n0\n9\n{' '.join(map(str, axis))}\n0\n{dmin}\n\n\n0\n0\n\n")
    rows = re.findall(r"^    ((?:[ -]{0,3}\d){3})    ((?:[ -]{0,3}\d){3})      ( *[\d.]+)      ( *[\d.]+)$", out, flags=re.M)
    planes = set()
    for h1, h2, t, _ in rows:
        a = tuple(int(h1[i:i + 4]) for i in (0, 4, 8))
        b = tuple(int(h2[i:i + 4]) for i in (0, 4, 8))
        planes.update((a, b))
        va, vb = np.array(a, float), np.array(b, float)
        want = math.degrees(math.acos(np.clip(va @ GR @ vb / math.sqrt(va @ GR @ va) / math.sqrt(vb @ GR @ vb), -1, 1)))
        # Single precision: nearly parallel normals can show a few hundredths.
        tol = 0.05 if min(want, 180 - want) < 1 else 2e-3
        ref.check(abs(float(t) - want) < tol, f"zone {axis}: angle of {a} and {b} {t} vs numpy {want}")
    brute = set()
    r = 12
    for h in range(-r, r + 1):
        for k in range(-r, r + 1):
            for l in range(-r, r + 1):
                v = (h, k, l)
                if v == (0, 0, 0) or h * axis[0] + k * axis[1] + l * axis[2] != 0 or not primitive(v):
                    continue
                x = np.array(v, float)
                if math.sqrt(x @ GR @ x) <= 1.0 / dmin + 1e-6:
                    brute.add(v)
    ref.check(planes == brute, f"zone {axis} of {cell}: planes {sorted(planes ^ brute)} differ from the brute-force search")

for cell, face, angles, nmax in (((4.0, 4.0, 4.0, 90.0, 90.0, 90.0), (0, 0, 1), (90, 45, 135), 6.0),
                                 ((5.1, 6.2, 7.3, 80.0, 95.0, 105.0), (0, 0, 1), None, 9.0)):
    GD = metric(cell)
    if angles is None:
        # The inner angles of the trapezoid 0, 2a, a+b, b of the face.
        p = [np.array(v, float) for v in ((0, 0, 0), (2, 0, 0), (1, 1, 0), (0, 1, 0))]
        ang = lambda u, v: math.degrees(math.acos(u @ GD @ v / math.sqrt(u @ GD @ u) / math.sqrt(v @ GD @ v)))
        angles = tuple(round(ang(p[i - 1] - p[i], p[(i + 1) % 4] - p[i]), 3) for i in (1, 2, 3))
    out = run(f"5\n1\n1\nC\n{' '.join(map(str, cell))}\n\n0\n10\n{' '.join(map(str, face))}\n" +
              "".join(f"{a}\n" for a in angles) + f"{nmax}\n1\n\n\n0\n0\n\n")
    best = out.split(" -> The best solution is that of number:")
    ref.check(len(best) == 2, f"trapezoid {cell}: no best solution")
    if len(best) != 2:
        continue
    table = re.findall(r"^          ((?:[ -]{0,2}\d){3}) --- ((?:[ -]{0,2}\d){3}) +([-\d.]+) +([-\d.]+) +([-\d.]+)$", best[1], flags=re.M)
    ref.check(len(table) == 4, f"trapezoid {cell}: {len(table)} rows")
    for u, v, obs, cal, _ in table:
        uu = np.array([int(u[i:i + 3]) for i in (0, 3, 6)], float)
        vv = np.array([int(v[i:i + 3]) for i in (0, 3, 6)], float)
        for w in (uu, vv):
            ref.check(abs(w @ np.array(face, float)) < 1e-9 and math.sqrt(w @ GD @ w) <= nmax + 1e-4,
                      f"trapezoid {cell}: edge {w} not a lattice vector of the face within {nmax}")
        want = math.degrees(math.acos(np.clip(uu @ GD @ vv / math.sqrt(uu @ GD @ uu) / math.sqrt(vv @ GD @ vv), -1, 1)))
        ref.check(abs(float(cal) - want) < 2e-3, f"trapezoid {cell}: angle {cal} vs numpy {want}")

# ---- Wyckoff checker: derived special positions against cctbx wyckoff.table.
# Each derived position, taken at a generic value of its parameters, must sit
# on a cctbx position of the same multiplicity, no two on the same one, and
# every special position of cctbx must be derived.
WYCKOFF = ref.args()[0] if ref.args() else None


def position_point(text, values=(0.0731, 0.1379, 0.2273)):
    env = dict(zip("xyz", values))
    expr = re.sub(r"(\d)([xyz])", r"\1*\2", text).replace("/", "*1.0/")
    return tuple(float(eval(part, {"__builtins__": {}}, env)) for part in expr.split(","))


if WYCKOFF:
    out = subprocess.run([WYCKOFF], capture_output=True, text=True).stdout
    blocks = re.split(r"^group ", out, flags=re.M)[1:]
    ref.check(len(blocks) == 230, f"Wyckoff driver: {len(blocks)} groups")
    same = 0
    for b in blocks:
        head, ops, *rows = b.strip().split("\n")
        n, derived, tabulated = map(int, head.split())
        group = sgtbx.space_group()
        for op in ops.split(None, 1)[1].split(";"):
            group.expand_smx(sgtbx.rt_mx(op))
        info = sgtbx.space_group_info(group=group)
        ref.check(info.type().number() == n and group.order_z() == len(ops.split(";")),
                  f"group {n}: the operators make cctbx's group {info}")
        order = group.order_z()
        table = info.wyckoff_table()
        cell = info.any_compatible_unit_cell(volume=1000)
        special = {table.position(i).letter(): table.position(i).multiplicity()
                   for i in range(table.size()) if table.position(i).multiplicity() < order}
        letters, ok = [], True
        for r in rows:
            m, text = r.split(None, 1)
            site = sgtbx.site_symmetry(cell, group, position_point(text.strip()), 0.01)
            letter = table.mapping(site).position().letter()
            if int(m) != site.multiplicity() or letter not in special or letter in letters:
                ok = False
                print(f"group {n}: derived {m} {text.strip()} is cctbx's {letter} ({site.multiplicity()})")
            letters.append(letter)
        missing = sorted(set(special) - set(letters))
        if missing:
            ok = False
            print(f"group {n}: cctbx's {', '.join(missing)} not derived")
        # The full monoclinic symbols of groups 3 to 15 key no Wyckoff entry.
        listed = len(special) if not 3 <= n <= 15 else 0
        ref.check(ok and tabulated == listed, f"group {n}: derived positions differ from cctbx's")
        same += ok
    print(f"Wyckoff: {same} of {len(blocks)} groups derive cctbx's special positions")

ref.finish()
