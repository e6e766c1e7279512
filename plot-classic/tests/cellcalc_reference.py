"""cardomex's cell and group calculators against independent references:
the reflection lists of all 230 groups of its symbol list (indices allowed,
multiplicities, d-spacings and the count up to a sin(theta)/lambda limit)
against cctbx's miller sets; cell volumes of 40 cells against cctbx's unit
cells; the atomic weights of every element of the calculator's own table
against periodictable.  Then whole runs of the
program driven by the kit's script: the hkl list of Pnma through the
Tools menu compared with cctbx line by line, the volume box, the
molecular weight of Fe2O3 and the space-group report window."""
import math
import os
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
sgtbx = ref.require("cctbx.sgtbx")
uctbx = ref.require("cctbx.uctbx")
miller = ref.require("cctbx.miller")
crystal = ref.require("cctbx.crystal")
periodictable = ref.require("periodictable")

prog = ref.driver()
cardomex = ref.args()[0]
STL_MAX = 0.42

# ---- 1. Every group of the list, on a cell forced to its lattice.
base = (5.13, 6.37, 7.71, 83.3, 97.1, 101.9)
text = "".join(f"{n} {' '.join(map(str, base))} 0.0 {STL_MAX}\n" for n in range(1, 231))
out = ref.run_driver([], stdin=text).splitlines()
blocks = []
for line in out:
    if line.startswith("group "):
        head, status, count_cell = line.split("|")
        vals = count_cell.split()
        blocks.append({"n": int(head.split()[1]), "symbol": head.split(None, 2)[2], "status": status,
                       "count": int(vals[0]), "cell": tuple(map(float, vals[1:7])), "vol": float(vals[7]), "refl": []})
    else:
        h, k, l, m, s = line.split()
        blocks[-1]["refl"].append(((int(h), int(k), int(l)), int(m), float(s)))
ref.check(len(blocks) == 230, f"230 groups answered, got {len(blocks)}")
worst_d = 0.0
for b in blocks:
    n = b["n"]
    ref.check(b["status"] == "ok", f"group {n} {b['symbol']}: {b['status']}")
    sgi = sgtbx.space_group_info(number=n)
    uc = uctbx.unit_cell(b["cell"])
    ref.check(abs(uc.volume() - b["vol"]) < 1e-4 * uc.volume(), f"group {n}: volume {b['vol']} cctbx {uc.volume()}")
    cs = crystal.symmetry(unit_cell=uc, space_group_info=sgi)
    ms = miller.build_set(cs, anomalous_flag=False, d_min=0.5 / STL_MAX)
    ref_d = sorted(ms.d_spacings().data())
    ref_m = dict(zip([tuple(i) for i in ms.indices()], ms.multiplicities().data()))
    ours = b["refl"]
    ref.check(len(ours) == b["count"], f"group {n}: count line")
    stls = [s for _, _, s in ours]
    ref.check(all(a <= c for a, c in zip(stls, stls[1:])), f"group {n}: list in increasing sin(theta)/lambda")
    # the same reflections away from the limit (the limit itself in single precision)
    inner = lambda d: 0.5 / d < STL_MAX - 2e-4
    ours_d = sorted(0.5 / s for _, _, s in ours if s < STL_MAX - 2e-4)
    ref_inner = [d for d in ref_d if inner(d)]
    ref.check(len(ours_d) == len(ref_inner), f"group {n} {b['symbol']}: {len(ours_d)} reflections, cctbx {len(ref_inner)}")
    worst_d = max(worst_d, max((abs(a - c) / c for a, c in zip(ours_d, ref_inner)), default=0.0))
    sg = sgi.group()
    for hkl, mult, s in ours:
        ref.check(not sg.is_sys_absent(hkl), f"group {n}: {hkl} is absent for cctbx")
        ref.check(mult == sg.multiplicity(hkl, False), f"group {n}: {hkl} multiplicity {mult}, cctbx {sg.multiplicity(hkl, False)}")
        d = uc.d(hkl)
        ref.check(abs(0.5 / s - d) < 2e-5 * d, f"group {n}: {hkl} d {0.5 / s} cctbx {d}")
ref.check(worst_d < 2e-5, f"d-spacings within 2e-5 of cctbx (worst {worst_d:.2e})")
print(f"230 groups: reflections and multiplicities as cctbx, d within {worst_d:.1e}")

# ---- 2. Cell volumes (cells the forcing leaves as they are: group 1).
rng = np.random.default_rng(7)
cells = [(10, 10, 10, 90, 90, 90), (3, 3, 5, 90, 90, 120), (4.1, 5.2, 6.3, 90, 110.5, 90), (7, 7, 7, 60, 60, 60)]
while len(cells) < 40:
    a, b, c = rng.uniform(2, 30, 3)
    al, be, ga = rng.uniform(60, 120, 3)
    try:
        uctbx.unit_cell((a, b, c, al, be, ga))
    except Exception:
        continue
    cells.append((round(a, 4), round(b, 4), round(c, 4), round(al, 3), round(be, 3), round(ga, 3)))
text = "".join(f"1 {' '.join(map(str, c))} 0.0 0.01\n" for c in cells)
vols = [float(l.split("|")[2].split()[7]) for l in ref.run_driver([], stdin=text).splitlines() if l.startswith("group")]
for c, v in zip(cells, vols):
    want = uctbx.unit_cell(c).volume()
    ref.check(abs(v - want) <= 2e-6 * want, f"volume of {c}: {v}, cctbx {want}")
ref.check(abs(vols[0] - 1000.0) < 1e-3 and abs(vols[1] - 38.971) < 1e-3, f"1000.000 and 38.971: {vols[:2]}")
print(f"{len(cells)} cell volumes as cctbx")

# ---- 3. Atomic weights: the calculator's own table, against periodictable.
# element 103 is "Lw" in the calculator's table
own_symbol = {103: "Lw"}
symbols = [own_symbol.get(z, periodictable.elements[z].symbol) for z in range(1, 104)] + ["D", "fe", "FE", "Xx", "FEO",
                                                                                          "Ze", "Bs"]
lines = ref.run_driver([], stdin="".join(f"weight {s}\n" for s in symbols)).splitlines()
got = dict(l.split() for l in lines)
worst = 0.0
for z in range(1, 104):
    e = periodictable.elements[z]
    w = got[own_symbol.get(z, e.symbol)]
    ref.check(w != "-", f"{e.symbol} not found")
    # periodictable gives the mass of the longest-lived isotope for elements without a standard weight
    unstable = z > 83 or z in (43, 61)
    tol = 0.02 * e.mass if unstable else 0.003 * e.mass
    ref.check(abs(float(w) - e.mass) <= tol, f"{e.symbol}: {w}, periodictable {e.mass}")
    if not unstable:
        worst = max(worst, abs(float(w) - e.mass) / e.mass)
# the calculator's deuterium is that of its own table, 2.0158 (the D2 molecule's weight)
ref.check(abs(float(got["D"]) - 2.0158) < 1e-4, f"deuterium {got['D']}")
ref.check(got["fe"] == got["FE"] == got["Fe"], "symbols in any case")
ref.check(got["Xx"] == "-" and got["FEO"] == "-" and got["Ze"] == got["Bs"] == "-", "no element Xx, FEO, nor the zero scatterer or boron-11")
print(f"atomic weights of 103 elements and D as periodictable (stable ones within {worst:.1e})")

# ---- 4. Whole runs of the program under the kit's script.
work = tempfile.mkdtemp(prefix="cardomex-cellcalc-")
env = dict(os.environ, HOME=os.path.join(work, "home"), QT_QPA_PLATFORM="offscreen")
for k in ("CARDOMEX", "CARDOMEX_SCRIPT", "ZANDROVI"):
    env.pop(k, None)
os.makedirs(env["HOME"])


def run(name, script, status=0):
    d = os.path.join(work, name)
    os.makedirs(d)
    with open(os.path.join(d, "s.script"), "w") as f:
        f.write(script + "close 0\nbox 1 Do you really want to quit\n")
    r = subprocess.run([cardomex], cwd=d, env=dict(env, CARDOMEX_SCRIPT=os.path.join(d, "s.script"), CARDOMEX=d),
                       capture_output=True, text=True, timeout=120)
    ref.check(r.returncode == status, f"{name}: status {r.returncode}: {r.stderr[-800:]}")
    return d


# The hkl list of Pnma (62), a = 5.5, b = 7.6, c = 5.4, 10-80 deg at 1.5406:
# fields 2 title, 4-14 the cell, 16 wavelength, 18/20 the range, 22 the list.
fields = {2: "Pnma test", 4: "5.5", 6: "7.6", 8: "5.4", 10: "90", 12: "90", 14: "90", 16: "1.5406", 18: "10",
          20: "80", 22: "62"}
script = "menu 1006\n" + "".join(f"field {k} 0 {v}\n" for k, v in fields.items()) + \
         "snapshot modal hkl_dialog.png\nbutton 23 0\nbox 1 hkl list stored in the\nsnapshot 0 after_hkl.png\n"
d = run("hkl", script)
out_lines = open(os.path.join(d, "gen_hkl.out"), encoding="latin-1").read().splitlines()
txt_lines = open(os.path.join(d, "gen_hkl_out.txt"), encoding="latin-1").read().splitlines()
ref.check(out_lines[0] == " HKL list generation:" and out_lines[3].startswith(" Title:       Pnma test"), out_lines[:4])
ref.check(out_lines[7] == " Space group:  P N M A            ", repr(out_lines[7]))
ref.check(out_lines[8] == " Cell parameters:    5.50000   7.60000   5.40000", repr(out_lines[8]))
rows = [l for l in out_lines[15:] if l.strip()]
n_listed = int(out_lines[11].split(":")[1])
ref.check(n_listed == len(rows) == len(txt_lines) - 15, f"{n_listed} reflections, {len(rows)} lines")
cs = crystal.symmetry(unit_cell=(5.5, 7.6, 5.4, 90, 90, 90), space_group_symbol="P n m a")
lam = 1.5406
ms = miller.build_set(cs, anomalous_flag=False, d_min=lam / (2 * math.sin(math.radians(40))))
sg = cs.space_group()
want = sorted((2 * math.degrees(math.asin(lam / (2 * d))), m) for d, m in zip(ms.d_spacings().data(), ms.multiplicities().data())
              if 2 * math.degrees(math.asin(lam / (2 * d))) >= 10)
ref.check(len(want) == len(rows), f"Pnma 10-80 deg: {len(rows)} lines, cctbx {len(want)}")
for k, (l, (tt, m)) in enumerate(zip(rows, want)):
    ref.check(int(l[0:6]) == k + 1, f"running number of {l}")
    hkl = (int(l[7:11]), int(l[11:15]), int(l[15:19]))
    ref.check(int(l[19:25]) == m == sg.multiplicity(hkl, False), f"{l}: multiplicity, cctbx {m}")
    ref.check(abs(float(l[-7:]) - tt) < 1.5e-3, f"{l}: 2theta, cctbx {tt:.4f}")
    ref.check(abs(float(txt_lines[15 + k][:7]) - tt) < 1.5e-3, f"txt line {txt_lines[15 + k]}")
print(f"hkl list of Pnma through the menu: {len(rows)} lines as cctbx")

# The volume box of a monoclinic cell; a cell with no volume refused.
vol = uctbx.unit_cell((4.1, 5.2, 6.3, 90, 110.5, 90)).volume()
script = ("menu 1007\nfield 2 0 4.1\nfield 4 0 5.2\nfield 6 0 6.3\nfield 8 0 90\nfield 10 0 110.5\nfield 12 0 90\n"
          f"button 13 0\nbox 1 >>>> VOLUME (A3) = {vol:15.3f}\n"
          "menu 1007\nfield 8 0 150\nfield 10 0 150\nfield 12 0 150\nbutton 13 0\nbox 1 form no unit cell\n")
run("volume", script)
print(f"volume box: {vol:.3f}")

# The molecular weight of Fe2O3, then the report of P 21/c typed in the console.
script = ("menu 1008\nfield 0 0 2\nfield 0 0 fe\nfield 0 0 2\nfield 0 0 o\nfield 0 0 3\nsnapshot 2 weight.txt\n"
          "field 0 0 \n"
          "menu 1005\nfield 0 0 P 21/c\nsnapshot 3 console.txt\nsnapshot 4 report.txt\nfield 0 0 \n")
d = run("weight", script)
w = open(os.path.join(d, "weight.txt"), encoding="latin-1").read()
ref.check("      Fe           55.8470          2.00           40.00           69.94" in w, w[-600:])
ref.check(" >> Molecular formula   :                   Fe2O3" in w, w[-300:])
ref.check(" >> Molecular weight (g):                  159.69" in w, w[-300:])
rep = open(os.path.join(d, "report.txt"), encoding="latin-1").read()
ref.check("Hermann-Mauguin Symbol: P 21/c" in rep and "Number of Space group:  14" in rep, rep[:400])
ref.check("-x,y+1/2,-z+1/2" in rep and "Zonal reflections conditions" in rep, "operators and conditions in the report")
ref.check("Please enter space group" in open(os.path.join(d, "console.txt")).read(), "the console asks for a group")
ref.check(not os.path.exists(os.path.join(d, "sg.out")), "the interactive report leaves no sg.out behind")
print("molecular weight of Fe2O3 159.69; the report of P 21/c shown")
ref.finish()
