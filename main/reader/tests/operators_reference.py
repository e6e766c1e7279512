"""Phases given by operators (Isy 1 matrices, Isy -1 SYMM texts): the operator
table keeps every operator given, and the group built from them equals cctbx's
space_group of the same texts, for the 230 reference settings."""
import telk_reference as ref

sgtbx = ref.require("cctbx.sgtbx")


def norm(r, t):
    return tuple(int(round(float(x))) for x in r), tuple(round(float(x) % 1.0, 4) % 1.0 for x in t)


def parse(text):
    out = set()
    for item in text.split(";"):
        v = item.split()
        if len(v) == 12:
            out.add(norm(v[:9], v[9:]))
    return out


def laue_number(info):
    laue = info.group().laue_group_type()
    rhombo = ":R" in info.type().lookup_symbol()
    table = {"-1": 1, "2/m": 2, "mmm": 3, "4/m": 4, "4/mmm": 5, "-3": 6 if rhombo else 8,
             "-3m": 7 if rhombo else 9, "6/m": 11, "6/mmm": 12, "m-3": 13, "m-3m": 14}
    return table[laue]


cases = []
for number in range(1, 231):
    info = sgtbx.space_group_info(number)
    g = info.group()
    texts = [op.as_xyz() for op in g.all_ops()]
    want = {norm(op.r().as_double(), op.t().as_double()) for op in g.all_ops()}
    for isy in (1, -1):
        cases.append((number, isy, laue_number(info), texts, want))
lines = "".join(f"ops {isy} {laue} {';'.join(texts)}\n" for _, isy, laue, texts, _ in cases)
out = ref.run_driver([], stdin=lines).splitlines()
ref.check(len(out) == len(cases), "one answer per case")
for (number, isy, laue, texts, want), line in zip(cases, out):
    parts = line.split("|")
    head = parts[1].split()
    label = f"group {number}, Isy {isy}"
    if not ref.check(head[4] == "0", f"{label}: reading failed with status {head[4]}"):
        continue
    ref.check(int(head[0]) == len(texts), f"{label}: Nsym {head[0]}, {len(texts)} operators given")
    ref.check(parse(parts[2]) == want, f"{label}: the operator table differs from the operators given")
    ref.check(int(parts[3]) == len(want), f"{label}: the group has {parts[3]} operators, cctbx {len(want)}")
    ref.check(parse(parts[4]) == want, f"{label}: the group's operators differ from cctbx's")
ref.finish()
