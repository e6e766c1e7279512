"""habrinel_check against cctbx (super-cells, reflection sets) and spglib (k equivalents); bad input."""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
from cctbx import crystal, miller, sgtbx, uctbx
import spglib

DRIVER = sys.argv[1]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def run(folder, args, answers=""):
    p = subprocess.run([DRIVER] + args, cwd=folder, input=answers, capture_output=True, text=True, timeout=300)
    return p.returncode, p.stdout


def friedel(h):
    h = tuple(h)
    m = tuple(-x for x in h)
    return max(h, m)


# Reflection sets of oblique and orthogonal cells equal cctbx's (Friedel pairs once).
for cell, smax, ind in [((5, 5, 5, 90, 120, 90), 2.0, 1), ((5, 6, 7, 70, 110, 100), 1.3, 1),
                        ((4.1, 5.3, 6.2, 90, 90, 90), 1.1, 3), ((5.1, 6.2, 7.3, 90, 97, 90), 1.2, 2)]:
    out = subprocess.run([DRIVER, "--genh"] + [str(x) for x in cell] + [str(smax), str(ind)],
                         capture_output=True, text=True, check=True).stdout.split("\n")
    ours = {}
    for line in filter(None, out):
        h, k, l, s = line.split()
        ours[friedel((int(h), int(k), int(l)))] = float(s)
    uc = uctbx.unit_cell(cell)
    cs = crystal.symmetry(uc, "P 1")
    ms = miller.build_set(cs, anomalous_flag=False, d_min=1 / smax * 0.999)
    ref = {}
    for h, d in zip(ms.indices(), ms.d_spacings().data()):
        ref[friedel(h)] = 1 / d
    # Point groups of the halves the search uses: Ind 2 keeps 2/m, Ind 3 mmm.
    keep = lambda d: {h for h, s in d.items() if s < smax - 1e-4}
    r = keep(ref)
    o = keep(ours)
    if ind == 1:
        check(r == o, f"reflections of {cell} to s {smax}: {len(o)} against cctbx {len(r)}")
    else:
        # a half set: each reference reflection has a member of its symmetry orbit listed
        ops = [(1, 1, 1), (1, -1, 1), (-1, 1, -1), (1, 1, -1), (1, -1, -1), (-1, -1, 1), (-1, 1, 1), (-1, -1, -1)]
        if ind == 2:
            ops = [(1, 1, 1), (1, -1, 1), (-1, 1, -1), (-1, -1, -1)]
        missing = [h for h in r if not any(friedel((h[0] * a, h[1] * b, h[2] * c)) in o for a, b, c in ops)]
        check(not missing and o <= set(ref), f"half set of {cell} (Ind {ind}): {len(missing)} reflections missing")
    for h, s in ours.items():
        if h in ref and abs(ref[h] - s) > 2e-5 * max(1, s):
            check(False, f"s of {h} in {cell}: {s} against {ref[h]}")
            break

# Super-cells 2a x b x 3c: peaks of the supercell that the subcell does not index.
tmp = tempfile.mkdtemp()
for name, cell, ind in [("triclinic", (4.2, 5.1, 5.9, 80, 105, 95), 1), ("monoclinic", (5.0, 5.0, 5.0, 90, 120, 90), 2),
                        ("orthorhombic", (4.0, 5.0, 6.0, 90, 90, 90), 3)]:
    sub = crystal.symmetry(uctbx.unit_cell(cell), "P 1")
    cb = sgtbx.change_of_basis_op("2a,b,3c")
    sup = sub.change_basis(cb)
    check(abs(sup.unit_cell().parameters()[0] - 2 * cell[0]) < 1e-6, f"{name}: cctbx supercell")
    # the supercell's group keeps the subcell's translations: its absences are the new peaks
    ms = miller.build_set(crystal.symmetry(sup.unit_cell(), "P 1"), anomalous_flag=False, d_min=2.2)
    peaks = sorted({round(1 / d, 6) for h, d in zip(ms.indices(), ms.d_spacings().data())
                    if sup.space_group().is_sys_absent(h)})[:12]
    lines = [f"{name} 2a x b x 3c", f"{len(peaks)} 0.0004 5 2 {ind} 0", " ".join(str(x) for x in cell) + " 1.54056"]
    lines += [f"{p:.6f}" for p in peaks] + ["4 2 4"]
    with open(os.path.join(tmp, name + ".sat"), "w") as f:
        f.write("\n".join(lines) + "\n")
    rc, out = run(tmp, [name], "\n")
    # by F.O.M.: by R, exact cells of several multiples tie within rounding
    path = os.path.join(tmp, name + ".hbn")
    text = open(path).read() if os.path.exists(path) else ""
    best = [l for l in text.splitlines() if l.startswith(" => The best cell is:")]
    check(rc == 0 and len(best) == 2 and "2a x 1b x 3c" in best[1],
          f"{name}: best cells {best} (status {rc})")

# k = (0.13, 0, 0.5) in a monoclinic cell: the lowest satellites give k or an equivalent.
cell = (5.1, 6.2, 7.3, 90, 97, 90)
k = np.array([0.13, 0.0, 0.5])
uc = uctbx.unit_cell(cell)
G = np.array(uc.reciprocal_metrical_matrix())
G = np.array([[G[0], G[3], G[4]], [G[3], G[1], G[5]], [G[4], G[5], G[2]]])
sats = set()
for h in range(-4, 5):
    for kk in range(-4, 5):
        for l in range(-4, 5):
            v = np.array([h, kk, l]) - k
            sats.add(round(math.sqrt(v @ G @ v), 5))
sats = sorted(sats)[:10]
lines = ["k search", f"{len(sats)} 0.0015 5 2 1 1", " ".join(map(str, cell)) + " 1.54056"]
lines += [f"{s:.5f}" for s in sats] + ["1 0", "0 0 0 0 0 0 0 0", "5.0"]
with open(os.path.join(tmp, "kvec.sat"), "w") as f:
    f.write("\n".join(lines) + "\n")
rc, out = run(tmp, ["kvec.sat"], "n\n\n")
text = open(os.path.join(tmp, "kvec.hbn")).read()
rows = text.split("R-factor \n")[1].splitlines()
kb = np.array([float(x) for x in rows[0].split()[:3]])
steps = [int(l.split()[5]) for l in text.splitlines() if "Brillouin Zone divided in" in l]
step = 1 / np.array(steps, float)
lattice = np.array(uc.orthogonalization_matrix()).reshape(3, 3).T
rots = spglib.get_symmetry((lattice, [[0, 0, 0]], [1]))["rotations"]
equiv = [r.T @ k for r in rots] + [-(r.T @ k) for r in rots]
def near(a, b):
    d = (a - b + 0.5) % 1.0 - 0.5
    return np.all(np.abs(d) <= step + 1e-6)
check(rc == 0 and any(near(kb, e) for e in equiv), f"k search: best {kb}, grid steps {steps}")

# Cubic 4 A: x=y over grids of 10 and 5 divisions meets k = (0.2, 0.2, 0) (components
# compared), and with Harmonics 2 a peak of H - 2k only is listed with order 2.
def sat(h, k, n=1):
    v = np.array(h, float) - n * np.array(k)
    return math.sqrt(v @ v) / 4
def cubic_k_run(name, tol, peaks, tail):
    """The .hbn of a k search in a 4 A cubic cell (empty after a failed run) and the status."""
    lines = [name, f"{len(peaks)} {tol} 3 2 1 1", "4 4 4 90 90 90 1.5"] + [f"{p:.5f}" for p in peaks] + tail
    with open(os.path.join(tmp, name + ".sat"), "w") as f:
        f.write("\n".join(lines) + "\n")
    rc, _ = run(tmp, [name], "\n")
    return (open(os.path.join(tmp, name + ".hbn")).read() if rc == 0 else ""), rc


kxy = (0.2, 0.2, 0.0)
peaks = sorted({round(sat(h, kxy), 5) for h in [(0, 0, 0), (1, 0, 0), (0, 1, 0), (1, 1, 0), (0, 0, 1)]})
text, rc = cubic_k_run("xy", 0.0005, peaks, ["1 0", "0 1 0 0 0 0 0 1", "0 1 0 1 0 0", "10 5 0", "5.0"])
check("k  = (  0.2000  0.2000  0.0000)" in text, f"x=y with 10 and 5 divisions: status {rc}")
kh = (0.3, 0.0, 0.0)
peaks = sorted({round(sat(h, kh), 5) for h in [(0, 0, 0), (1, 0, 0), (0, 1, 0)]} | {round(sat((1, 1, 0), kh, 2), 5)})
text, rc = cubic_k_run("harm", 0.0003, peaks, ["1 2", "0 0 0 0 0 0 0 1", "0 0.5 0 0 0 0", "50 0 0", "5.0"])
rows = [l.split() for l in text.split("-------\n")[-1].splitlines() if len(l.split()) == 9] if text else []
check("k  = (  0.3000  0.0000  0.0000)" in text and any(r[3] == "2" for r in rows),
      f"harmonic order 2: status {rc}, rows {rows}")

# Random orthorhombic basic cells: three draws within the half-widths, each listed with its cell.
good = open(os.path.join(tmp, "orthorhombic.sat")).read().splitlines()
with open(os.path.join(tmp, "trials.sat"), "w") as f:
    f.write("\n".join(good[:-1] + ["2 1 3", "3 3", "0.001 0.001 0.001 0 0 0"]) + "\n")
rc, out = run(tmp, ["trials"], "\n")
text = open(os.path.join(tmp, "trials.hbn")).read() if rc == 0 else ""
listed = text.split(" => ORDERING by R_factor")[-1].split(" => ORDERING")[0]
cells = {tuple(l.split()[-6:]) for l in listed.splitlines() if l.strip().startswith(("1 (", "2 (", "3 ("))}
ok = "Basic Cell" in listed and len(cells) == 3
for c in cells:
    ok = ok and all(abs(float(c[i]) - float(good[2].split()[i])) <= 0.001 for i in range(3)) and c[3:] == ("90.0000",) * 3
check(ok, f"random basic cells: status {rc}, cells {cells}")

# File names and bad input: one message, status not 0, the older results file kept.
good = open(os.path.join(tmp, "orthorhombic.sat")).read().splitlines()
bad_cases = [
    ("missing", None, "not found!"),
    ("toomany", ["t", "41 0.1 3 1 1 0"] + good[2:], "Too many lines!"),
    ("zerocell", good[:2] + ["0 5 6 90 90 90 1.5"] + good[3:], "line 3"),
    ("zerotol", ["t", "3 0 3 2 3 0"] + good[2:], "line 2"),
    ("nolambda", good[:2] + ["4 5 6 90 90 90"] + good[3:], "line 3"),
    ("shortk", open(os.path.join(tmp, "kvec.sat")).read().splitlines()[:-1], "R-max"),
    ("nodiv", open(os.path.join(tmp, "kvec.sat")).read().splitlines()[:-2] + ["0 0 0 0 0 0 0 1", "0 0.5 0 0 0 0.5", "10 0 0", "5"], "division"),
]
for name, lines, expect in bad_cases:
    if lines is not None:
        with open(os.path.join(tmp, name + ".sat"), "w") as f:
            f.write("\n".join(lines) + "\n")
    with open(os.path.join(tmp, name + ".hbn"), "w") as f:
        f.write("OLD\n")
    rc, out = run(tmp, [name], "\n")
    msgs = [l for l in out.splitlines() if "press <enter>" in l]
    check(rc != 0 and len(msgs) == 1 and expect in msgs[0], f"{name}: status {rc}, messages {msgs}")
    check(open(os.path.join(tmp, name + ".hbn")).read() == "OLD\n", f"{name}: older results file changed")

# A search that stops, or a KV code that is neither 0 nor 1, keeps what was
# written in the results file: the head, and the solutions and both best blocks.
for name, line2, expect, shown in [("nosol", "12 0.0004 0 2 3 0", " => No solution ... press <enter> to close",
                                    [" => SOLUTION No:", " => Best solution for  R_factor", " => Best solution for  F.O.M"]),
                                   ("badkv", "12 0.0004 5 2 3 2", " ==> Results stored in the badkv.hbn file", [])]:
    with open(os.path.join(tmp, name + ".sat"), "w") as f:
        f.write("\n".join(good[:1] + [line2] + good[2:]) + "\n")
    with open(os.path.join(tmp, name + ".hbn"), "w") as f:
        f.write("OLD\n")
    rc, out = run(tmp, [name], "\n")
    text = open(os.path.join(tmp, name + ".hbn")).read()
    msgs = [l for l in out.splitlines() if "press <enter>" in l]
    check(rc != 0 and len(msgs) == 1 and expect in msgs[0], f"{name}: status {rc}, messages {msgs}")
    check(" => Number of solutions to be retained:" in text and all(t in text for t in shown),
          f"{name}: results file {text[:300]!r}")
    if name == "badkv":
        check(" => Invalid KV parameter!" in out and "CPU-seconds:" in out and " => ORDERING" not in text,
              f"badkv: {out[-400:]}")

os.rename(os.path.join(tmp, "orthorhombic.sat"), os.path.join(tmp, "x.sat.sat"))
rc, out = run(tmp, ["x.sat.sat"], "\n")
check(rc == 0 and os.path.exists(os.path.join(tmp, "x.sat.hbn")), "x.sat.sat gives x.sat.hbn")
rc, out = run(tmp, ["abc.pic"], "\n")
check(rc != 0 and "abc.pic.sat not found!" in out, "abc.pic is looked for as abc.pic.sat")

if failures:
    sys.exit(1)
print("habrinel reference: all passed")
