"""Jana 2000/2006 profile files (format 102) through cardomex's dispatcher
against a numpy reader of their layout.  No real file is at hand, so the
fixtures are written here from the layout: a head line of integers (new form
"2 waves kind phases indices...", old form "1 waves"), reflection lines of
n indices (I4), a number (F5.0), the phase (I4) and per wavelength the
position, its shift (F10.4), in the three-value form a third F10.4, and
an intensity (E15.6), a " 999" line, then points "i Yobs
Ycalc sigma x [code]" up to "999.".  Points of code 0 give the excluded
regions.  Cut, empty and binary files are refused with the file and line.
The main program's profile file in its IGOR text form (format 101) is read
the same way against its WAVES blocks, its pair-distribution form (G(r)
with the pairs file's distances), its single-crystal form, and the intrinsic-profile files
(.ipc, format 204) against their columns."""
import os
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
prog = ref.driver()
work = tempfile.mkdtemp(prefix="cardomex-jana-")
rng = np.random.default_rng(7)


def jana(name, head, n, waves, three, code_column, points=60):
    """Writes a file; returns (reflection positions, labels, x, yobs, ycalc, sigma, excluded)."""
    x = np.round(np.linspace(10, 40, points), 4)
    yobs = np.round(100 + 900 * np.exp(-0.5 * ((x - 25) / 0.8) ** 2) + rng.normal(0, 3, points), 3)
    ycalc = np.round(yobs + rng.normal(0, 2, points), 3)
    sig = np.round(np.sqrt(np.abs(yobs)), 3)
    code = np.ones(points, int)
    code[10:15] = 0
    code[40:44] = 0
    if not code_column:
        sig[10:15] = 0.0
        sig[40:44] = 0.0
    refl, labels, lines = [], [], [head]
    for j in range(8):
        hkl = [int(v) for v in rng.integers(-12, 13, n)]
        phase = 1 + j % 2
        line = "".join(f"{h:4d}" for h in hkl) + f"{j + 1:4d}." + f"{phase:4d}"
        label = "(" + "".join(f"{h:3d}" for h in hkl) + ")"
        for w in range(waves):
            pos, shift = 12 + 3.3 * j + 0.05 * w, 0.0123 * (w + 1)
            line += f"{pos:10.4f}{shift:10.4f}" + (f"{1.5:10.4f}" if three else "") + f"{1234.5 * (j + 1):15.6E}"
            refl.append(round(pos, 4) - round(shift, 4))
            labels.append(label)
        lines.append(line)
    lines.append(" 999")
    for i in range(points):
        extra = f" {code[i]:d}" if code_column else ""
        lines.append(f"{i + 1:5d} {yobs[i]:12.3f} {ycalc[i]:12.3f} {sig[i]:10.3f} {x[i]:10.4f}{extra}")
    lines.append("999.")
    with open(os.path.join(work, name), "w") as f:
        f.write("\n".join(lines) + "\n")
    excluded = [(x[10], x[14]), (x[40], x[43])]
    return np.array(refl), labels, x, yobs, ycalc, sig, excluded


def read(name, fmt=102):
    r = subprocess.run([prog, str(fmt), os.path.join(work, name)], capture_output=True, text=True, timeout=60)
    return r


def parse(out):
    refl, labels, excluded, pats, cur = [], [], [], {}, None
    for l in out.splitlines():
        if l.startswith("# reflection "):
            w = l.split(None, 4)
            refl.append(float(w[2]))
            labels.append(w[4] if len(w) > 4 else "")
        elif l.startswith("# excluded "):
            excluded.append(tuple(float(v) for v in l.split()[2:4]))
        elif l.startswith("# pattern "):
            cur = int(l.split()[2])
            pats[cur] = []
        elif not l.startswith("#") and cur is not None:
            pats[cur].append([float(v) for v in l.split()])
    return np.array(refl), labels, excluded, {k: np.array(v) for k, v in pats.items()}


cases = [
    ("new_one_wave.prf", "2 0 0 2 3 3", 3, 1, True, True),
    ("new_two_waves.prf", "2 1 0 1 4", 4, 2, True, True),
    ("old_two_values.prf", "1 1", 3, 2, False, False),
    ("old_three_values.prf", "1 0", 4, 1, True, True),
]
for name, head, n, waves, three, code_col in cases:
    want_refl, want_labels, x, yobs, ycalc, sig, excluded = jana(name, head, n, waves, three, code_col)
    r = read(name)
    ref.check(r.returncode == 0, f"{name}: status {r.returncode}: {r.stderr[-300:]}")
    if r.returncode:
        continue
    refl, labels, got_excluded, pats = parse(r.stdout)
    ref.check(np.allclose(refl, want_refl, atol=1e-4), f"{name}: reflections at position - shift")
    ref.check([lb.strip() for lb in labels] == [lb.strip() for lb in want_labels], f"{name}: labels {labels[:2]}")
    p1, p2 = pats[1], pats[2]
    ref.check(np.allclose(p1[:, 0], x) and np.allclose(p1[:, 1], yobs, atol=1e-3)
              and np.allclose(p1[:, 2], sig, atol=1e-3), f"{name}: observed points and sigmas")
    ref.check(np.allclose(p2[:, 1], ycalc, atol=1e-3), f"{name}: calculated points")
    ref.check(np.allclose(np.array(got_excluded), np.array(excluded), atol=1e-4), f"{name}: excluded {got_excluded}")

# Abscissa kind 2 of the new form: time of flight in d-spacing (x space 3).
jana("kind2.prf", "2 0 2 1 3", 3, 1, True, True)
r = read("kind2.prf")
ref.check(r.returncode == 0 and "# x_space 3" in r.stdout and "# tof 1" in r.stdout,
          f"kind2.prf: time of flight in x space 3 ({r.stderr[-200:]})")

# Rietan 2000 plot file (format 103): its excluded-region blocks are read,
# the limits of one given upper first exchanged.
rietan = ["IGOR", "WAVES/O twoth, yobs, ycal, delta, bg", "BEGIN"]
rietan += [f" {10 + 0.1 * i:.4f} {100 + i:.1f} {99 + i:.1f} 1.0 5.0" for i in range(30)]
rietan += ["END", "WAVES Excrg1", "BEGIN", " 11.05 0.0", " 10.55 0.0", "END",
           "WAVES Excrg2", "BEGIN", " 12.10 0.0", " 12.40 0.0", "END", "X SetScale d 0,0,\"\", twoth"]
with open(os.path.join(work, "rietan.pat"), "w") as f:
    f.write("\n".join(rietan) + "\n")
r = read("rietan.pat", 103)
got_excluded = parse(r.stdout)[2] if r.returncode == 0 else []
ref.check(r.returncode == 0 and np.allclose(np.array(got_excluded), [(10.55, 11.05), (12.10, 12.40)], atol=1e-4),
          f"rietan.pat: excluded regions {got_excluded} ({r.stderr[-200:]})")

# Block files: the first block read; bad files refused with the file and the line.
with open(os.path.join(work, "new_one_wave.prf")) as f:
    good = f.read().split("\n")
bad = {
    "block.prf": "Block 1\n" + "\n".join(good),
    "cut.prf": "\n".join(good[:14]) + "\n",
    "empty.prf": "",
    "binary.prf": "\x00\x01\x02\xff\xfe" * 40,
    "phases.prf": "2 0 0 16 3 3 3\n",
    "six.prf": "2 0 0 1 7\n",
}
for name, text in bad.items():
    with open(os.path.join(work, name), "w", encoding="latin-1") as f:
        f.write(text)
r = read("block.prf")
ref.check(r.returncode == 0 and "Only the first data block" in r.stderr, f"block: {r.returncode} {r.stderr[-200:]}")
for name, msg in (("cut.prf", "Error reading \"Excluded region\" line ! (cut.prf, line 14)"),
                  ("empty.prf", "Error reading first line of Jana      file ! (empty.prf, line 0)"),
                  ("binary.prf", "binary.prf, line 1"),
                  ("phases.prf", "Max. number of phases > 15 !"),
                  ("six.prf", "Dimension limited to 6 !")):
    r = read(name)
    ref.check(r.returncode == 1 and msg in r.stderr, f"{name}: status {r.returncode}: {r.stderr[-300:]}")
# ---- The main program's profile file as IGOR text (format 101): points,
# two phase blocks of 5 and 7 reflections, a region written upper first;
# and a file holding the calculated block only.
x = np.round(np.linspace(5, 50, 40), 4)
yo, yc = np.round(100 + 50 * np.sin(x), 3), np.round(101 + 50 * np.sin(x), 3)
igor = ["IGOR", "WAVES     TwoTheta,       Iobs,   Icalc,  Diff", "BEGIN"]
igor += [f"  {a:.4f}  {b:.3f}  {c:.3f}  {b - c:.3f}" for a, b, c in zip(x, yo, yc)] + ["END"]
positions = []
for ph, count in ((1, 5), (2, 7)):
    igor += [f"WAVES     Phase{ph}_x, Phase{ph}_y", "BEGIN"]
    for j in range(count):
        positions.append(round(6 + 3.1 * j + 0.7 * ph, 4))
        igor.append(f"  {positions[-1]:.4f}  -20.0")
    igor.append("END")
igor += ["WAVES Excrg1_x, Excrg1_y", "BEGIN", "  30.0  0.0", "  25.0  0.0", "END", "X SetScale d 0,0,\"\", TwoTheta"]
with open(os.path.join(work, "igor.prf"), "w") as f:
    f.write("\n".join(igor) + "\n")
r = read("igor.prf", 101)
ref.check(r.returncode == 0, f"IGOR: status {r.returncode}: {r.stderr[-300:]}")
refl, labels, got_excluded, pats = parse(r.stdout)
ref.check(np.allclose(refl, positions) and len(refl) == 12, f"IGOR: 12 reflections of two phases: {refl}")
ref.check(np.allclose(pats[1][:, 0], x) and np.allclose(pats[1][:, 1], yo) and np.allclose(pats[2][:, 1], yc),
          "IGOR: observed and calculated points")
ref.check(got_excluded == [(25.0, 30.0)], f"IGOR: a region written upper first stored lower first: {got_excluded}")
phases = [int(l.split()[3]) for l in r.stdout.splitlines() if l.startswith("# reflection ")]
ref.check(phases == [1] * 5 + [2] * 7, f"IGOR: phases from the block lines: {phases}")
r = subprocess.run([prog, "101", os.path.join(work, "igor.prf"), "39"], capture_output=True, text=True, timeout=60)
ref.check(r.returncode == 1 and "Please increase MaxPoints" in r.stderr and "# pattern" not in r.stdout,
          f"IGOR: 40 points under Max_Points = 39 refused ({r.returncode}, {r.stderr[-200:]})")
calc_only = ["IGOR", "WAVES     TwoTheta,       Icalc", "BEGIN"] + [f" {a:.4f} {c:.3f}" for a, c in zip(x, yc)]
with open(os.path.join(work, "calc.prf"), "w") as f:
    f.write("\n".join(calc_only + ["END", "X"]) + "\n")
r = read("calc.prf", 101)
_, _, _, pats = parse(r.stdout)
ref.check(r.returncode == 0 and np.allclose(pats[1][:, 1], pats[2][:, 1]), "IGOR calculated block: patterns 1 and 2 equal")
with open(os.path.join(work, "igor_cut.prf"), "w") as f:
    f.write("\n".join(igor[:10] + ["  12.0  abc"]) + "\n")
r = read("igor_cut.prf", 101)
ref.check(r.returncode == 1 and "igor_cut.prf, line 11" in r.stderr, f"IGOR damaged line: {r.stderr[-200:]}")
# ---- A pair-distribution profile file (format 101, second line "# R"):
# G(r) times 1000, and the distances of its pairs file as marks.
r_ = np.round(np.linspace(0.5, 10, 30), 4)
g_obs, g_calc = np.round(np.sin(r_) / r_, 6), np.round(np.sin(r_) / r_ + 0.001, 6)
gr = ["NiO at 300 K", "# R  G(r) obs  G(r) calc", "Pairs file: nio.pairs", "NPOINTS: 30", "Legend_X: r", "Legend_Y: G"]
gr += [f"{a:.4f} {b:.6f} 0.0 {c:.6f}" for a, b, c in zip(r_, g_obs, g_calc)]
with open(os.path.join(work, "nio.prf"), "w") as f:
    f.write("\n".join(gr) + "\n")
pairs = ["pairs of NiO", "Number of pairs: 2", "  n", "       2", "       1",
         " Label    bi", "Ni-O  0.5", " Num   Rij", "  1  2.0840  0.0  6", "  2  3.6100  0.0  8",
         " Label    bi", "Ni-Ni 0.5", " Num   Rij", "  1  2.9470  0.0 12"]
with open(os.path.join(work, "nio.pairs"), "w") as f:
    f.write("\n".join(pairs) + "\n")
r = read("nio.prf", 101)
refl, labels, _, pats = parse(r.stdout)
ref.check(r.returncode == 0 and np.allclose(pats[1][:, 0], r_) and np.allclose(pats[1][:, 1], 1000 * g_obs, atol=1e-3)
          and np.allclose(pats[2][:, 1], 1000 * g_calc, atol=1e-3), f"G(r): curves times 1000: {r.stderr[-200:]}")
ref.check(np.allclose(refl, [2.084, 3.61, 2.947]) and labels[0].strip() == "d=  2.0840 Ni-O mult=   6",
          f"G(r): the pairs' distances as marks: {labels}")
# The pairs are rows of marks of one phase: the difference curve sits where
# it sits with one pair.
with open(os.path.join(work, "nio.pairs"), "w") as f:
    f.write("\n".join([pairs[0], "Number of pairs: 1", "  n", "       2"] + pairs[5:10]) + "\n")
one = parse(read("nio.prf", 101).stdout)[3]
ref.check(3 in one and np.allclose(one[3][:, 1], pats[3][:, 1]), "G(r): the difference curve does not move with the pairs")
os.remove(os.path.join(work, "nio.pairs"))
r = read("nio.prf", 101)
ref.check(r.returncode == 0 and "nio.pairs does not exist" in r.stderr, f"G(r) without pairs file: {r.stderr[-200:]}")

# ---- A single-crystal profile file (second line " Sinthet/lamb"), read
# without a screen as intensity against sinTheta/lambda: F2obs and F2calc
# per reflection, each labelled with its indices and the text as it stands.
sc = ["YMnO3 single crystal", " Sinthet/lamb   F2obs       F2calc    sigma     extra      h   k   l  text"]
stls = [0.12345, 0.23456, 0.34567]
for j, stl in enumerate(stls):
    sc.append(f"{stl:12.5f}{100.0 * (j + 1):12.2f}{101.0 * (j + 1):12.2f}{1.0:12.2f}{0.0:12.2f}"
              f"{j:4d}{1:4d}{-j:4d}  obs{j}")
with open(os.path.join(work, "crystal.prf"), "w") as f:
    f.write("\n".join(sc) + "\n")
r = read("crystal.prf", 101)
refl, labels, _, pats = parse(r.stdout)
ref.check(r.returncode == 0 and np.allclose(pats[1][:, 0], stls) and np.allclose(pats[1][:, 1], [100, 200, 300])
          and np.allclose(pats[2][:, 1], [101, 202, 303]), f"single crystal: F2obs and F2calc: {r.stderr[-200:]}")
ref.check(labels[2].strip() == "(  2  1 -2)  obs2", f"single crystal: labels {labels}")
# Lines that end after F2calc read blank fields; at most Max_Points lines
# are read, without a notice.
with open(os.path.join(work, "crystal_short.prf"), "w") as f:
    f.write("\n".join(sc[:2] + [l[:36] for l in sc[2:]]) + "\n")
r = subprocess.run([prog, "101", os.path.join(work, "crystal_short.prf"), "2"], capture_output=True, text=True, timeout=60)
refl, labels, _, pats = parse(r.stdout)
ref.check(r.returncode == 0 and np.allclose(pats[1][:, 0], stls[:2]) and "MaxPoints" not in r.stderr
          and labels[1].strip() == "(  0  0  0)", f"single crystal: short lines, cut at Max_Points: {r.stderr[-200:]} {labels}")
with open(os.path.join(work, "crystal_bad.prf"), "w") as f:
    f.write("\n".join(sc[:3] + ["  0.4  abc"]) + "\n")
r = read("crystal_bad.prf", 101)
ref.check(r.returncode == 1 and "crystal_bad.prf, line 4" in r.stderr, f"single crystal damaged: {r.stderr[-200:]}")

# ---- Intrinsic profile components (.ipc, format 204): the position and
# Beta* of each reflection, up to a blank line; a short line refused.
rows = np.round(rng.uniform(0.01, 2.0, (4, 19)), 5)
rows[:, 0] = [0.2, 0.35, 0.5, 0.61]
ipc = ["! Position d* HGo HGi HG HLo HLi HL BetaGo* BetaGi* BetaG* BetaLo* BetaLi* BetaL* Beta* ..."]
ipc += [" ".join(f"{v:.5f}" for v in r) + "   1   0   2" for r in rows] + ["", "9 9 9"]
with open(os.path.join(work, "run_PF.IPC"), "w") as f:
    f.write("\n".join(ipc) + "\n")
r = read("run_PF.IPC", 204)
_, _, _, pats = parse(r.stdout)
ref.check(r.returncode == 0 and np.allclose(pats[1][:, :2], rows[:, [0, 14]], atol=1e-5),
          f"IPC: position and Beta* of 4 reflections: {r.stderr[-200:]}")
with open(os.path.join(work, "short.ipc"), "w") as f:
    f.write("\n".join(ipc[:2] + ["0.3 0.1 0.2"]) + "\n")
r = read("short.ipc", 204)
ref.check(r.returncode == 1 and "!! Erroneous IPC format !! (short.ipc, line 3)" in r.stderr, f"IPC short: {r.stderr[-200:]}")
ref.finish()
