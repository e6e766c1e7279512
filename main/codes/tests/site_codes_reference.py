"""Site-symmetry codes of every site of every Wyckoff position of the 230
groups (reference settings: the representative site and the other sites of its
orbit, whose loci read otherwise, such as x,y,y beside x,x,z) against cctbx: fixed coordinates, shared parameters and their
multipliers from site_constraints(), beta ties from adp_constraints().

A parameter group of ours (slots with one parameter number) must be one
independent parameter of cctbx with the same ratios of multipliers; a code 0
must be a fixed value.  Disagreements are printed, one line each."""
import telk_reference as ref

sgtbx = ref.require("cctbx.sgtbx")

GENERIC = (0.1234, 0.2371, 0.3519)


def jacobian(constraints, n_all):
    n = constraints.n_independent_params()
    if n == 0:
        return [[0.0] * 0 for _ in range(n_all)]
    base = constraints.all_params(tuple([0.0] * n))
    cols = []
    for k in range(n):
        e = [0.0] * n
        e[k] = 1.0
        v = constraints.all_params(tuple(e))
        cols.append([v[i] - base[i] for i in range(n_all)])
    return [[cols[k][i] for k in range(n)] for i in range(n_all)]


def compare(label, codes, jac):
    """codes: our code words; jac: rows of d(value)/d(independent)."""
    bad = []
    groups = {}
    for i, c in enumerate(codes):
        num = int(abs(c) / 10.0 + 1e-6)
        mult = (abs(c) - 10 * num) * (1 if c >= 0 else -1)
        row = jac[i]
        moves = any(abs(x) > 1e-9 for x in row)
        if num == 0:
            if moves:
                bad.append(f"{label}: slot {i + 1} fixed, cctbx lets it move")
            continue
        if not moves:
            bad.append(f"{label}: slot {i + 1} refined (code {c}), cctbx fixes it")
            continue
        groups.setdefault(num, []).append((i, mult))
    used = set()
    for num, members in groups.items():
        cols = {k for i, _ in members for k, x in enumerate(jac[i]) if abs(x) > 1e-9}
        if len(cols) != 1:
            bad.append(f"{label}: parameter {num} ties slots {[i + 1 for i, _ in members]} "
                       f"that cctbx moves by {len(cols)} parameters")
            continue
        k = cols.pop()
        if k in used:
            bad.append(f"{label}: two parameters of ours for one of cctbx")
        used.add(k)
        i0, m0 = members[0]
        for i, mm in members[1:]:
            if abs(mm / m0 - jac[i][k] / jac[i0][k]) > 1e-3:
                bad.append(f"{label}: slots {i0 + 1},{i + 1} ratio {mm / m0:.4f}, "
                           f"cctbx {jac[i][k] / jac[i0][k]:.4f}")
    n_ind = len(jac[0]) if jac else 0
    if len(groups) != n_ind:
        bad.append(f"{label}: {len(groups)} parameters, cctbx {n_ind}")
    return bad


def hall_in_twelfths(hall):
    """A change of basis written as "(x,y,z+1/3)" in the form "(0 0 4)"."""
    if "(" not in hall or "," not in hall:
        return hall
    head, _, cb = hall.partition("(")
    shifts = []
    for comp, var in zip(cb.rstrip(") ").split(","), "xyz"):
        rest = comp.strip().replace(var, "", 1)
        shifts.append(int(round(12 * float(eval(rest)))) if rest else 0)
    return f"{head.strip()} ({shifts[0]} {shifts[1]} {shifts[2]})"


cases = []
for number in range(1, 231):
    info = sgtbx.space_group_info(number)
    hall = hall_in_twelfths(info.type().hall_symbol())
    wt = info.wyckoff_table()
    for i in range(wt.size()):
        p = wt.position(i)
        site = p.special_op() * GENERIC
        seen = []
        for op in info.group():
            image = tuple(x % 1.0 for x in op * site)
            if any(sum(min(abs(a - b), 1 - abs(a - b)) for a, b in zip(image, o)) < 1e-4 for o in seen):
                continue
            seen.append(image)
            cases.append((number, hall, p.letter(), image))
lines = "".join(f"{h}|{s[0]:.6f} {s[1]:.6f} {s[2]:.6f}\n" for _, h, _, s in cases)
out = ref.run_driver([], stdin=lines).splitlines()
ref.check(len(out) == len(cases), "one answer per position")
disagreements = []
groups = {}
for (number, hall, letter, site), line in zip(cases, out):
    vals, _, tokens = line.partition("|")
    v = [float(x) for x in vals.split()]
    if number not in groups:
        info = sgtbx.space_group_info(number)
        groups[number] = (info.group(), info.any_compatible_unit_cell(volume=1000))
    group, uc = groups[number]
    ss = sgtbx.site_symmetry(uc, group, site, 0.01)
    label = f"{number} {letter} {tokens.strip()}"
    bad = compare(label + " xyz", v[:3], jacobian(ss.site_constraints(), 3))
    bad += compare(label + " betas", v[3:], jacobian(ss.adp_constraints(), 6))
    disagreements += bad
    ref.check(not bad, "; ".join(bad))
print(f"{len(cases)} sites of the Wyckoff positions, {len(disagreements)} disagreements")
ref.finish()
