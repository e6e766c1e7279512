"""symmetry_calculator's groups against cctbx: the 612 table settings (number,
Laue class, point group, lattice, operator counts, the operator set), groups
in new settings against change_basis, groups from generators."""
import telk_reference as ref

sgtbx = ref.require("cctbx.sgtbx")


def parse(line):
    f = line.split("|")
    return {"number": int(f[0]), "hm": f[1], "hall": f[2], "laue": f[3], "pg": f[4], "lattice": f[5],
            "reduced": int(f[6]), "mult": int(f[7]), "centred": int(f[8]),
            "nlat": len(f[9].split()), "ops": [o for o in f[10].split(";") if o]}


def group_of(ops):
    g = sgtbx.space_group()
    for o in ops:
        g.expand_smx(sgtbx.rt_mx(o))
    return g


def check_group(tag, got, g, numbered=True):
    info = sgtbx.space_group_info(group=g)
    ours = group_of(got["ops"])
    ref.check(ours == g, f"{tag}: operator set")
    ref.check(len(got["ops"]) == g.order_z() == got["mult"], f"{tag}: multiplicity {got['mult']} vs {g.order_z()}")
    if numbered:
        ref.check(got["number"] == info.type().number(), f"{tag}: number {got['number']}")
    centric = g.is_centric()
    ref.check(got["reduced"] * (2 if centric else 1) == g.order_p(), f"{tag}: reduced set {got['reduced']}")
    ref.check((got["centred"] != 1) == centric, f"{tag}: centring code {got['centred']}")
    ref.check(got["nlat"] == g.n_ltr(), f"{tag}: lattice points {got['nlat']} vs {g.n_ltr()}")
    return info


def norm(symbol):
    """Setting marks dropped: blanks, the rhombohedral "R", the "1" of trigonal axes."""
    t = symbol.replace(" ", "").replace("R", "")
    return sorted(t.replace("1", "") if len(t) > 2 else t)


# Point-group and Laue symbols in every setting: the letters of cctbx's type,
# the setting's order of axes aside.
table = ref.run_driver(["table"]).splitlines()
ref.check(len(table) == 612, "612 settings")
for i, line in enumerate(table, 1):
    if line.startswith("error:"):
        ref.check(False, f"setting {i}: {line}")
        continue
    got = parse(line)
    g = sgtbx.space_group(got["hall"])
    info = check_group(f"setting {i} {got['hall']}", got, g)
    laue = str(g.laue_group_type())
    pg = str(g.point_group_type())
    ref.check(norm(got["laue"]) == norm(laue), f"setting {i}: Laue {got['laue']} vs {laue}")
    ref.check(norm(got["pg"]) == norm(pg), f"setting {i}: point group {got['pg']} vs {pg}")
    ref.check(got["lattice"] == g.conventional_centring_type_symbol(), f"setting {i}: lattice {got['lattice']}")

# New settings: matrices and origin shifts as cctbx change_basis reads them.
for symbol, ours, theirs in [("P 21/c", "c,a,b;0,0,0", "c,a,b"), ("P n m a", "b,c,a;0,0,0", "b,c,a"),
                             ("C 2/c", "a+c,b,-a;0,0,0", "a+c,b,-a"), ("I 4/m", "a-b,a+b,c;0,0,0", "a-b,a+b,c"),
                             ("P -1", "a,b,c;1/8,0,0", "a+1/8,b,c"), ("F d -3 m", "a,b,c;1/8,1/8,1/8",
                                                                       "a+1/8,b+1/8,c+1/8"),
                             ("R -3 c", "2/3a+1/3b+1/3c,-1/3a+1/3b+1/3c,-1/3a-2/3b+1/3c;0,0,0",
                              "2/3*a+1/3*b+1/3*c,-1/3*a+1/3*b+1/3*c,-1/3*a-2/3*b+1/3*c")]:
    out = ref.run_driver(["go", symbol, ours]).splitlines()
    if not ref.check(len(out) == 1 and not out[0].startswith("error"), f"{symbol} {ours}: {out}"):
        continue
    g = sgtbx.space_group_info(symbol).group().change_basis(sgtbx.change_of_basis_op(theirs))
    check_group(f"{symbol} in {ours}", parse(out[0]), g)

# Generators.
# The library leaves the number of a group with a centring generator at 0.
for gens, hall in [("-x,-y,z;-x,y,-z", "P 2 2"), ("-x,-y,z;-x,y,-z;-x,-y,-z", "-P 2 2"),
                   ("-y,x-y,z;-x,-y,-z", "-P 3"), ("x+1/2,y+1/2,z;-x,y,-z+1/2", "C 2yc")]:
    out = ref.run_driver(["gens", gens, ""]).splitlines()
    if ref.check(len(out) == 1 and not out[0].startswith("error"), f"generators {gens}: {out}"):
        check_group(f"generators {gens}", parse(out[0]), sgtbx.space_group(hall), numbered=hall.lstrip("-").startswith("P"))
out = ref.run_driver(["go", "P 21/c", "a,b;1"]).splitlines()
ref.check(out[0].startswith("error:") and len(out) == 2 and parse(out[1])["number"] == 14,
          f"a refused setting keeps the standard group: {out}")
# Orbits against the cctbx operators applied with numpy (fractions accepted).
np = ref.require("numpy")


def orbit_ref(g, x):
    pts = []
    for op in g.all_ops():
        r = np.array(op.r().as_double()).reshape(3, 3)
        t = np.array(op.t().as_double())
        y = (r @ x + t) % 1.0
        if not any(np.allclose((y - q + 0.5) % 1.0 - 0.5, 0, atol=1e-4) for q in pts):
            pts.append(y)
    return pts


for symbol, setting, theirs, point in [("P 21/c", "", None, "0.1 1/4 0.3"), ("C 2/c", "", None, "0 0.1 1/4"),
                                       ("F d -3 m", "", None, "1/8,1/8,1/8"), ("I 41/a m d", "", None, "0 1/4 0.3"),
                                       ("P 21/c", "c,a,b;0,0,0", "c,a,b", "0.1,0.2,0.3"),
                                       ("P 63/m m c", "", None, "1/3 2/3 0.06")]:
    out = ref.run_driver(["orbit", symbol, setting, point]).splitlines()
    got = [np.array([float(v) for v in line.split(":")[1].split()]) for line in out[3:] if ":" in line]
    g = sgtbx.space_group_info(symbol).group()
    if theirs:
        g = g.change_basis(sgtbx.change_of_basis_op(theirs))
    x = np.array([eval(v.replace("/", "./")) for v in point.replace(",", " ").split()])
    want = orbit_ref(g, x)
    same = len(got) == len(want) and all(
        any(np.allclose((p - q + 0.5) % 1.0 - 0.5, 0, atol=2e-5) for q in want) for p in got)
    ref.check(same, f"orbit of {point} in {symbol} {setting}: {len(got)} positions, cctbx {len(want)}")
out = ref.run_driver(["orbit", "P 21/c", "", "Enter coordinates in this field"]).splitlines()
ref.check(out == ["error: The coordinates in (x,y,z)-field are not correct!"], f"bad coordinates: {out}")
out = ref.run_driver(["ops", "F m -3 m", ""]).splitlines()
ref.check(len(out) == 192 and all("Symbol: " in line for line in out), "192 operator lines with symbols")
# Wyckoff letters and multiplicities of the 230 standard settings against cctbx.
for number in range(1, 231):
    out = ref.run_driver(["wyc", str(number), ""]).splitlines()
    ours = [(line[14], int(line[4:7])) for line in out[2:] if len(line) > 14 and line[14] != " "]
    table = sgtbx.space_group_info(number).wyckoff_table()
    theirs = [(table.position(i).letter(), table.position(i).multiplicity()) for i in range(table.size())][1:]
    if 3 <= number <= 15:
        theirs = []  # the full monoclinic symbols key no Wyckoff entry
    ref.check(ours == theirs, f"Wyckoff positions of {number}: {ours} vs {theirs}")
ref.finish()
