"""Soft and linear restraints refined end to end with zdvk on zn2dobdc.

The atoms stage of the bundled example gets C-O, C-C and C-H distance
restraints (one C-C bond to the linker's inversion image, code -1 with the
centring translation), two angle restraints (one through the image) and a
linear restraint B(O) - B(C) = 0.  Checked: the run uses them (no refusal);
Dcalc and the angles of the first cycle equal gemmi's NeighborSearch with
the same operation on the file's coordinates; Q, Rms, SM and SM/S2 of the
listing and the linear restraint's value and sum recomputed with numpy; the
refinement converges and the image restraint's distance moves to its target
without oscillating; the rewritten control file holds the restraint lines as
given and reads back (a second run starts from them); bad restraint lines
stop the run naming the file and line, and nothing is written.
"""
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
gemmi = ref.require("gemmi")
zdvk = ref.driver()
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "zn2dobdc")
work = tempfile.mkdtemp(prefix="restraints-")
shutil.copy(os.path.join(src, "zn2dobdc.dat"), work)

T = "0.6666667 0.3333333 0.3333333"
DIST = [("C1", "O1", 1, "0 0 0", 1.27, 0.01), ("C1", "C2", 1, "0 0 0", 1.49, 0.01),
        ("C2", "C3", 1, "0 0 0", 1.40, 0.01), ("C2", "C4", -1, T, 1.40, 0.01), ("C4", "H", 1, "0 0 0", 1.08, 0.01)]
ANG = [("O1", "C1", "O2", 1, 1, "0 0 0 0 0 0", 124.0, 0.5), ("C3", "C2", "C4", 1, -1, "0 0 0 " + T, 120.0, 0.5)]
LIN = ("BOC", 2, 0.0, 0.02, [(1.0, 29), (-1.0, 39)])


def restrained(text, dist=DIST, ang=ANG, lin=LIN, mom=None):
    lines = text.splitlines()
    out = []
    for i, l in enumerate(lines):
        if i > 0 and lines[i - 1].startswith("!Ipr Ppl Ioc Mat Pcr"):
            w = l.split()
            w[8] = "1"  # NLI
            l = "".join(f"{v:>4}" for v in w)
        if i > 0 and lines[i - 1].startswith("!Nat Dis Ang"):
            w = l.split()
            w[1], w[2] = str(len(dist)), str(len(ang))
            if mom:
                w[14] = "1"  # More: the line of Jvi .. Mom follows
            l = "   " + "   ".join(w)
            if mom:
                l += "\n   0   0   0   0   1   0  0.0000  0.0000  0.0000  0.0000    1      0      0      0"
        if l.startswith("!  2Th1/TOF1"):
            out.append("! Soft distance constraints:")
            out += [f"{a} {b} {k} {t} {d} {s}" for a, b, k, t, d, s in dist]
            out.append("! Soft angle constraints:")
            out += [f"{a} {b} {c} {k2} {k3} {t} {v} {s}" for a, b, c, k2, k3, t, v, s in ang]
            if mom:
                out.append("! Soft moment constraints:")
                out.append(mom)
            out.append("!  Set of  1 linear restraints:")
            ident, n, val, sig, terms = lin
            out.append(f"{ident} {n} {val} {sig}")
            out.append(" ".join(f"{c} {p}" for c, p in terms))
        out.append(l)
    return "\n".join(out) + "\n"


def run(code, text):
    with open(os.path.join(work, code + ".pcr"), "w") as f:
        f.write(text)
    res = subprocess.run([zdvk, code, "zn2dobdc.dat"], cwd=work, capture_output=True, text=True)
    return res


def read(name):
    with open(os.path.join(work, name)) as f:
        return f.read()


def floats(s):
    return [float(v) for v in s.split()]


with open(os.path.join(src, "zn2dobdc_atoms.pcr")) as f:
    base = f.read()
pcr = restrained(base)
res = run("rs", pcr)
screen = res.stdout
ref.check(res.returncode == 0, f"zdvk ended with status {res.returncode}: {screen[-1500:]}")
for bad in ("cannot run", "not written", "not part of this program yet"):
    ref.check(bad not in screen, f"the screen says '{bad}'")
out = read("rs.out")

# The file's coordinates (those of cycle 1) as gemmi sites.
atoms = {}
for l in base.splitlines():
    w = l.split()
    if len(w) >= 10 and re.fullmatch(r"[A-Z][A-Za-z]?\d*", w[0]) and re.fullmatch(r"[A-Z]+", w[1]):
        atoms[w[0]] = (w[1], [float(v) for v in w[2:5]])
cellp = floats(re.search(r"!     a .*\n(.*)#Cell", base).group(1))
small = gemmi.SmallStructure()
small.cell = gemmi.UnitCell(*cellp)
small.spacegroup_hm = "R -3"
for lab, (typ, x) in atoms.items():
    s = gemmi.SmallStructure.Site()
    s.label, s.element, s.fract, s.occ = lab, gemmi.Element(typ.capitalize()), gemmi.Fractional(*x), 1.0
    small.add_site(s)
small.setup_cell_images()
ns = gemmi.NeighborSearch(small, 4.0).populate()
site = {s.label: s for s in small.sites}


def image_of(a, b, k, t):
    """The neighbour of a that is b through x -> sign(k) x + t, found by NeighborSearch."""
    t = np.array(floats(t))
    for mk in ns.find_site_neighbors(site[a], 0.3, 3.0):
        other = mk.to_site(small)
        if other.label != b:
            continue
        im = small.cell.find_nearest_pbc_image(site[a].fract, other.fract, mk.image_idx)
        op = (np.eye(3), np.zeros(3)) if im.sym_idx == 0 else (
            np.array(small.cell.images[im.sym_idx - 1].mat.tolist()), np.array(small.cell.images[im.sym_idx - 1].vec.tolist()))
        if np.allclose(op[0], np.sign(k) * np.eye(3)) and np.allclose(op[1] + np.array(im.pbc_shift), t, atol=1e-6):
            return im.dist(), np.array(small.cell.orthogonalize(gemmi.Fractional(
                *(np.sign(k) * np.array(atoms[b][1]) + t))).tolist())
    return None, None


def cycle_blocks(head, count, text):
    """Per cycle, the count restraint lines under head as lists of numbers."""
    blocks = []
    for m in re.finditer(re.escape(head) + r".*\n\n((?:.*\n){%d})" % count, text):
        blocks.append([floats(l.split("):")[1]) for l in m.group(1).splitlines()])
    return blocks


def stats_after(head, text):
    m = re.search(re.escape(head) + r"\n.*/\s*(\d+)\s*=\s*(\S+)\s+SM/S2 =\s*(\S+)\n.*=\s*(\S+)\n.*=\s*(\S+)\n.*}=\s*(\S+)",
                  text)
    return [float(v) for v in m.groups()]


chi2 = [float(v) for v in re.findall(r"Global user-weigthed Chi2 \(Bragg contrib\.\):\s*(\S+)", screen)]
dist_blocks = cycle_blocks(" => Distance  restraints:", len(DIST), out)
ang_blocks = cycle_blocks(" => Angle restraints:", len(ANG), out)
ref.check(len(dist_blocks) >= 2 and len(ang_blocks) >= 2, f"{len(dist_blocks)} distance blocks in the listing")
first = dist_blocks[0]
for (a, b, k, t, dobs, sig), (o, calc, dev) in zip(DIST, first):
    want, _ = image_of(a, b, k, t)
    ref.check(want is not None, f"NeighborSearch finds no {b} next to {a} through {k} + ({t})")
    if want is not None:
        ref.check(abs(calc - want) <= 2e-5, f"{a}-{b}: Dcalc {calc}, gemmi {want:.5f}")
    ref.check(abs(dev - (dobs - calc) / sig) <= 2e-3, f"{a}-{b}: diff/sigma {dev}")
for (a, b, c, k2, k3, t, vobs, sig), (o, calc, dev) in zip(ANG, ang_blocks[0]):
    tt = t.split()
    _, p1 = image_of(b, a, k2, " ".join(tt[:3])) if a != b else (None, None)
    p2 = np.array(small.cell.orthogonalize(site[b].fract).tolist())
    _, p3 = image_of(b, c, k3, " ".join(tt[3:]))
    u, v = p1 - p2, p3 - p2
    want = np.degrees(np.arccos(u @ v / np.linalg.norm(u) / np.linalg.norm(v)))
    ref.check(abs(calc - want) <= 0.006, f"{a}-{b}-{c}: angle {calc}, gemmi/numpy {want:.3f}")

# Statistics of cycle 1 against numpy.
s2_1 = None
# The angles are printed with two decimals.
for head, block, sig, tol in ((" => Restraints(dist):", first, [d[5] for d in DIST], 2e-4),
                              (" => Restraints(Angles):", ang_blocks[0], [a[7] for a in ANG], 6e-3)):
    n, q, sms2, sm, s2, rms = stats_after(head, out)
    r = np.array([o - c for o, c, _ in block])
    w = chi2[0] / np.array(sig) ** 2
    ref.check(n == len(block), f"{head} N {n}")
    ref.check(abs(q - np.sum(w * r * r) / n) <= 0.01 * abs(q) + 1e-3, f"{head} Q {q}, numpy {np.sum(w * r * r) / n:.4g}")
    ref.check(abs(rms - np.sqrt(np.mean(r * r))) <= tol, f"{head} Rms {rms}, numpy {np.sqrt(np.mean(r * r)):.5f}")
    ref.check(abs(sm - n * q * chi2[0]) <= 0.01 * sm, f"{head} SM {sm}, N Q Chi2 {n * q * chi2[0]:.4g}")
    ref.check(abs(sms2 - sm / s2) <= 0.01 * sms2 + 1e-5, f"{head} SM/S2 {sms2}, {sm / s2:.4g}")
    s2_1 = s2

# The linear restraint of cycle 1: B(O) - B(C) from the file.
lin = re.search(r"Indentifier: BOC\s+(\S+)\s+(\S+)\s+(\S+)\n(.*)\n", out)
b_o, b_c = 1.13698, 1.15277
ref.check(lin is not None and abs(float(lin.group(2)) - (b_o - b_c)) <= 2e-5, "linear restraint value of cycle 1")
if lin:
    ref.check(re.fullmatch(r"    - Equation# 1 ->\s+1\.00000\*\s+1\.13698\+\s+-1\.00000\*\s+1\.15277 =\s+-0\.01579"
                           r"\s+Obs:\s+0\.00000", lin.group(4)) is not None, f"equation line: {lin.group(4)!r}")
m = re.search(r" => Sum Restraints\(linear\):\n.*/\s*1\s*=\s*(\S+)\s+LR/S2 =\s*(\S+)\n.*=\s*(\S+)\n.*=\s*(\S+)", out)
want_lr = chi2[0] * ((b_o - b_c) / 0.02) ** 2
ref.check(m is not None and abs(float(m.group(3)) - want_lr) <= 0.01 * want_lr, f"LR of cycle 1, numpy {want_lr:.4g}")
if m:
    ref.check(abs(float(m.group(1)) - want_lr / chi2[0]) <= 0.01 * want_lr / chi2[0], "Sum{W(Vobs-Vcal)**2}/NLI")
    ref.check(abs(float(m.group(2)) - want_lr / float(m.group(4))) <= 0.01 * float(m.group(2)) + 1e-5, "LR/S2")

# Convergence, and the image restraint moving steadily to its target.
ref.check("Convergence reached at this CYCLE" in screen, "the restrained refinement does not converge")
img = np.array([b[3][1] for b in dist_blocks])
steps = np.diff(img)
# Oscillation: successive steps of opposite sign, both of some size.
flips = [i for i in range(1, steps.size) if steps[i] * steps[i - 1] < 0 and min(abs(steps[i]), abs(steps[i - 1])) > 1e-4]
ref.check(not flips, f"the C2-C4' distance oscillates: {img[:10]}")
ref.check(abs(img[-1] - 1.40) < abs(img[0] - 1.40) / 2, f"C2-C4' {img[0]} -> {img[-1]}, target 1.40")
print(f"C2-C4' {img[0]:.5f} -> {img[-1]:.5f} in {len(img)} cycles")

# The rewritten control file holds the lines as given and reads back.
new = read("rs.pcr")
got = re.search(r"! Soft distance constraints:\n((?:.*\n){%d})! Soft angle constraints:\n((?:.*\n){%d})" %
                (len(DIST), len(ANG)), new)
ref.check(got is not None, "no soft constraint lines in the rewritten control file")
if got:
    for (a, b, k, t, d, s), l in zip(DIST, got.group(1).splitlines()):
        w = l.split()
        ref.check(w[:3] == [a, b, str(k)] and np.allclose(floats(" ".join(w[3:])), floats(t) + [d, s], atol=1e-5),
                  f"distance line {l!r}")
    for (a, b, c, k2, k3, t, v, s), l in zip(ANG, got.group(2).splitlines()):
        w = l.split()
        ref.check(w[:5] == [a, b, c, str(k2), str(k3)] and np.allclose(floats(" ".join(w[5:])), floats(t) + [v, s],
                                                                         atol=1e-4), f"angle line {l!r}")
cv = re.search(r"BOC\s+2\s+0\.000000\s+0\.020000\s+-> Current calculated value:\s+(\S+)\n\s*1\.0000 29\s+-1\.0000 39", new)
ref.check(cv is not None, "linear restraint lines of the rewritten control file")
res2 = run("rs", new)
ref.check(res2.returncode == 0, f"the rewritten control file does not run: {res2.stdout[-800:]}")
if cv:
    again = re.search(r"Indentifier: BOC\s+\S+\s+(\S+)", read("rs.out"))
    ref.check(again is not None and abs(float(again.group(1)) - float(cv.group(1))) <= 2e-5,
              "the rewritten current value is the start of the next run")

# Bad restraint lines: the file and line named, nothing written.
lines = pcr.splitlines()
where = {l.split()[0] + l.split()[1]: i + 1 for i, l in enumerate(lines) if len(l.split()) > 1}
cases = [
    ("code 37", restrained(base, dist=DIST[:3] + [("C2", "C4", 37, T, 1.40, 0.01)] + DIST[4:]),
     "The symmetry code of a soft distance constraint must be +-1..36", where["C2C4"]),
    ("angle code 0", restrained(base, ang=ANG[:1] + [("C3", "C2", "C4", 1, 0, "0 0 0 " + T, 120.0, 0.5)]),
     "The symmetry code of a soft angle constraint", where["C3C2"]),
    ("sigma 0", restrained(base, lin=("BOC", 2, 0.0, 0.0, LIN[4])), "The sigma of linear restraint BOC is not positive",
     where["BOC2"]),
    ("parameter 53", restrained(base, lin=("BOC", 2, 0.0, 0.02, [(1.0, 29), (-1.0, 53)])),
     "Linear restraint BOC names parameter  53, not one of the  52 refined parameters", where["BOC2"] + 1),
]
moment = restrained(base, mom="Zn1 0.5 0.0")
cases.append(("moment sigma 0", moment, "The sigma of the soft moment constraint of Zn1 is not positive",
              moment.splitlines().index("Zn1 0.5 0.0") + 1))
for what, text, message, line in cases:
    r = run("bad", text)
    ref.check(r.returncode != 0, f"{what}: zdvk ended with status 0")
    ref.check(message in r.stdout, f"{what}: no message '{message}' in {r.stdout[-600:]!r}")
    ref.check(f"bad.pcr at line: {line:6d} !" in r.stdout, f"{what}: line {line} not named")
    ref.check(read("bad.pcr") == text, f"{what}: the control file was changed")
    for ext in (".prf", ".new"):
        ref.check(not os.path.exists(os.path.join(work, "bad" + ext)), f"{what}: bad{ext} written")
    ref.check(not os.path.exists(os.path.join(work, "bad.sum")), f"{what}: a summary written")
ref.finish()
