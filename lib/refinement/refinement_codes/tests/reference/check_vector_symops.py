"""The refinable vector back into atom lists (value and shift modes, tied
fields) against numpy, and the operators that the parameter report writes
for restraint symmetry codes against cctbx rt_mx."""
import random

import telk_reference as ref

np = ref.require("numpy")
sgtbx = ref.require("cctbx.sgtbx")

random.seed(11)

# ---- Vector to records
vector_cases = []
for case in range(60):
    n = random.randint(1, 12)
    vals = np.float32(np.random.default_rng(case).uniform(-2, 2, 3 * n))
    natoms = random.randint(1, 5)
    fields = []
    for _ in range(natoms * 11):
        code = random.choice([0] + list(range(1, n + 1)))  # shared codes are ties
        mult = random.choice([1.0, -1.0, 0.5, 2.0, 0.0])
        fields.append((code, mult, random.uniform(-1, 1)))
    mode = random.choice(["v", "V", "s", "S", "x"])
    vector_cases.append((mode, n, vals, fields))

lines = []
for mode, n, vals, fields in vector_cases:
    head = " ".join(repr(float(v)) for v in vals)
    body = " ".join(f"{c} {m!r} {v!r}" for c, m, v in fields)
    lines.append(f"vector {mode} | {n} {head} | {len(fields) // 11} {body}")

# ---- Restraint operators
symop_cases = []
for sym in ["P 21/c", "P 63/m m c", "F d -3 m :2", "R -3 c :H", "I 41/a m d :2", "C 1 2/c 1"]:
    info = sgtbx.space_group_info(symbol=sym)
    ops = [op.as_xyz() for op in info.group()]
    for _ in range(25):
        n = random.randint(1, len(ops))
        digits = "".join(str(random.randint(3, 7)) for _ in range(3))
        code = f"_{n}.{digits}" if random.random() < 0.8 else f"_{n}"
        symop_cases.append((ops, n, code, info.group()))
        lines.append(f"symop {';'.join(ops)} | {code}")

out = ref.run_driver(stdin="\n".join(lines) + "\n").splitlines()

pos = 0
for k, (mode, n, vals, fields) in enumerate(vector_cases):
    natoms = len(fields) // 11
    got = np.array([[float(v) for v in out[pos + a].split()] for a in range(natoms)])
    pos += natoms
    values = np.float32(vals[:n])
    shifts = np.float32(vals[n:2 * n])
    sigmas = np.float32(vals[2 * n:])
    codes = np.array([f[0] for f in fields]).reshape(-1, 11)
    mults = np.float32([f[1] for f in fields]).reshape(-1, 11)
    start = np.float32([f[2] for f in fields]).reshape(-1, 11)
    # The driver lists x, y, z, Biso, occ, betas: the order of the input.
    idx = np.clip(codes - 1, 0, None)
    coded = codes > 0
    want = start.copy()
    if mode in "vV":
        want = np.where(coded, values[idx] * mults, start)
    elif mode in "sS":
        want = np.where(coded, start + shifts[idx] * mults, start)
    want_sig = np.where(coded, mults * sigmas[idx], 0.0)
    ref.check(np.allclose(got[:, :11], want, atol=1e-5), f"vector case {k} mode {mode}: values differ")
    ref.check(np.allclose(got[:, 11:], want_sig, atol=1e-6), f"vector case {k} mode {mode}: sigmas differ")

for k, (ops, n, code, group) in enumerate(symop_cases):
    op_text, text = (w.strip() for w in out[pos + k].split("|"))
    try:
        op = sgtbx.rt_mx(op_text)
        mine = sgtbx.rt_mx(text)
    except Exception as exc:  # a text cctbx cannot read
        ref.check(False, f"{code}: '{op_text}' / '{text}' unreadable ({exc})")
        continue
    # Operator n is an operator of the group (up to a lattice translation).
    ref.check(any(op.r() == g.r() and np.allclose(((np.array(op.t().as_double()) - g.t().as_double()) + 0.5) % 1.0, 0.5)
                  for g in group), f"{code}: {op_text} not in the group")
    t = np.array(op.t().as_double())
    if "." in code:
        t = t + np.array([int(c) - 5 for c in code.split(".")[1]])
    ok = mine.r() == op.r() and np.allclose(mine.t().as_double(), t, atol=1e-6)
    ref.check(ok, f"{code} of {op_text}: report wrote '{text}'")

print(f"vector cases: {len(vector_cases)}, operator cases: {len(symop_cases)}")
ref.finish()
