"""The profile file in the step layout (Prf 1) of a zdvk run, read with the
fields its reader takes, against the point layout (Prf 3) of the same run.

brucite with its data given at a constant step (INTER line): line 2 starts
with 3111, line 3 holds the limits and the step, the observed and calculated
blocks (eight values of 7 columns and a blank a line) equal the Yobs and Ycal
columns of Prf 3, the packed codes decode to the (hkl) and wavelength
columns, the stored positions lie within the zero shift of Prf 3's.  The
profile listing of Ipr 1 holds every point with the values of the profile
file.  The IGOR file (Prf 2) holds the same profile and a tick per
reflection; the point and mark files of Prf 4, 5 and 6 the same points and
reflections.  Prf 8 leaves the profile file empty.
"""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
zdvk = ref.driver()
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite")
work = tempfile.mkdtemp(prefix="prfstep-")
with open(os.path.join(src, "brucite.xy")) as f:
    xy = f.read().splitlines()
with open(os.path.join(work, "bc.xy"), "w") as f:
    f.write("\n".join(xy[:1] + ["INTER   1.0   1.0   2   0.0200"] + xy[1:]) + "\n")
with open(os.path.join(src, "brucite.pcr")) as f:
    BASE = f.read().splitlines()


def run(prf, ipr=0):
    out = []
    for i, l in enumerate(BASE):
        if i and BASE[i - 1].startswith("!Ipr Ppl Ioc"):
            w = l.split()
            w[0], w[4], w[9] = str(ipr), "0", str(prf)
            l = "".join(f"{v:>4}" for v in w)
        out.append(l)
    code = f"p{prf}_{ipr}"
    with open(os.path.join(work, code + ".pcr"), "w") as f:
        f.write("\n".join(out) + "\n")
    res = subprocess.run([zdvk, code, "bc.xy"], cwd=work, capture_output=True, text=True)
    ref.check(res.returncode == 0 and "not written" not in res.stdout, f"Prf {prf}: {res.stdout[-1500:]}")
    if prf in (4, 5, 6):
        return None
    with open(os.path.join(work, code + ".prf")) as f:
        return f.read().splitlines()


def fixed(line, widths):
    out, k = [], 0
    for w in widths:
        out.append(line[k:k + w])
        k += w
    return out


step = run(1)
pts = run(3)
ref.check(step[1].startswith("3111   1.0000"), f"line 2 {step[1]!r}")
hi, lo, st, ver = [float(v) for v in fixed(step[2], [8, 8, 8, 8])]
ref.check((hi, lo, st, ver) == (150.0, 5.0, 0.02, 8.0), f"line 3 {step[2]!r}")
nph, npt = int(step[3][0:3]), int(step[3][3:10])
ref.check(nph == 1 and npt == 7251, f"line 4 {step[3]!r}")
nr = int(step[4][0:5])
k = 5
nl = (npt + 7) // 8


def values(start, lines, per, w, conv):
    v = []
    for l in step[start:start + lines]:
        v += [conv(l[i * w:(i + 1) * w]) for i in range(len(l) // w)][:per]
    return v


yo = values(k, nl, 8, 8, float)
yc = values(k + nl, nl, 8, 8, float)
k += 2 * nl
codes = values(k, (nr + 7) // 8, 8, 10, int)
k += (nr + 7) // 8
pos = values(k, (nr + 9) // 10, 10, 8, float)
k += (nr + 9) // 10
ref.check(len(yo) == npt and len(yc) == npt and len(codes) == nr and len(pos) == nr, "block sizes")
ref.check(int(step[k]) == 0, "Nex line")
ivk = values(k + 1, (nr + 23) // 24, 24, 3, int)
ref.check(len(ivk) == nr and k + 1 + (nr + 23) // 24 == len(step), "vector numbers end the file")

# The point layout of the same run: 2Theta Yobs Ycal Yobs-Ycal Backg (tab separated).
head = next(i for i, l in enumerate(pts) if l.startswith(" 2Theta"))
rows = [l.split("\t") for l in pts[head + 1:head + 1 + npt]]
rows3 = rows
ref.check(np.allclose([float(r[1]) for r in rows], yo, atol=0.051), "observed block against Prf 3 Yobs")
ref.check(np.allclose([float(r[2]) for r in rows], yc, atol=0.051), "calculated block against Prf 3 Ycal")
marks = [l.split("\t") for l in pts[head + 1 + npt:head + 1 + npt + nr]]
ref.check(len(marks) == nr, "Prf 3 reflection rows")
for c, m_, p in zip(codes, marks, pos):
    h = (c // 65536) % 256 - 128, (c // 256) % 256 - 128, c % 256 - 128
    comp = (c // 16777216) % 8
    want = tuple(int(v) for v in m_[-2].strip("()").split())
    ref.check(h == want and comp == int(m_[-1].split()[1]), f"code {c}: {h} component {comp} against {m_[-2:]}")
    ref.check(abs(float(m_[0]) - p) < 0.05, f"stored position {p} against {m_[0]}")

# The IGOR file (Prf 2) under the profile file's name.
ig = run(2)
ref.check(ig[0] == "IGOR" and ig[1] == "WAVES     TwoTheta,       Iobs,   Icalc,  Diff" and ig[2] == "BEGIN", "IGOR head")
prof = [[float(v) for v in l.split()] for l in ig[3:3 + npt]]
ref.check(ig[3 + npt] == "END", "IGOR profile block")
ref.check(np.allclose([r[1] for r in prof], [float(r[1]) for r in rows3], atol=0.051) and
          np.allclose([r[2] for r in prof], [float(r[2]) for r in rows3], atol=0.051) and
          np.allclose([r[3] for r in prof], [r[1] - r[2] for r in prof], atol=0.011), "IGOR Iobs, Icalc, Diff")
k = 4 + npt
ref.check(ig[k] == "WAVES     Phase1, tik1" and ig[k + 1] == "BEGIN", f"IGOR tick block {ig[k]!r}")
tk = ig[k + 2:k + 2 + nr]
ref.check(ig[k + 2 + nr] == "END", "IGOR: a tick per reflection")
ymax = max(max(r[1], r[2]) for r in prof)
ref.check(all(int(l.split()[1]) == -int(ymax / 30) for l in tk), "IGOR tick level -ymax/30")
ref.check(max(abs(float(l.split()[0]) - float(mk[0])) for l, mk in zip(tk, marks)) < 2e-3, "IGOR tick positions")
ref.check("X Display Iobs, Icalc, Diff vs TwoTheta" in ig and ig[-1] == "X Beep" and
          any(l.startswith('X TextBox /F=2/S=3/A=RT "Files: p2_0\\rDate of fit: ') and "\\rChi2 = " in l for l in ig),
          "IGOR commands")

# The point and mark files (Prf 4 free format, 5 integers, 6 reals).
for prf in (4, 5, 6):
    code = f"p{prf}_0"
    run(prf)  # no .prf: these switches write the .pl1 and .pl2 instead
    pl1 = [l.split() for l in open(os.path.join(work, code + ".pl1")).read().splitlines()]
    pl2 = open(os.path.join(work, code + ".pl2")).read().splitlines()
    ref.check(len(pl1) == npt and len(pl2) == nr, f"Prf {prf}: {len(pl1)} points, {len(pl2)} marks")
    tol = 1.0 if prf == 5 else 0.051
    ref.check(np.allclose([float(r[1]) for r in pl1], [float(r[1]) for r in rows3], atol=tol) and
              np.allclose([float(r[2]) for r in pl1], [float(r[2]) for r in rows3], atol=tol), f"Prf {prf}: Yobs, Ycal")
    ref.check(max(abs(float(l.split()[0]) - float(mk[0])) for l, mk in zip(pl2, marks)) < 2e-3, f"Prf {prf}: positions")
    if prf == 4:
        ref.check(all(abs(float(r[3]) - (float(r[1]) - float(r[2]))) < 1e-3 for r in pl1), "Prf 4: difference column")
        ref.check(all(l.split()[1:] == ["9.00000000", "0.800000012"] for l in pl2), f"Prf 4: tick of phase 1 {pl2[0]!r}")
    else:
        hk = [tuple(int(v) for v in mk[-2].strip("()").split()) for mk in marks]
        ref.check([tuple(int(l[24 + 3 * j:27 + 3 * j]) for j in range(3)) for l in pl2] == hk and
                  all(int(l[14:22]) == 0 for l in pl2), f"Prf {prf}: indices and the level of phase 1 {pl2[0]!r}")

# The profile listing (Ipr 1) in the .out: pages of four columns of 60 points.
run(3, 1)
with open(os.path.join(work, "p3_1.out")) as f:
    out = f.read().splitlines()
heads = [i for i, l in enumerate(out) if l == "1 " + "2THETA   YOBS    YCALC VARIANCE " * 4]
full = npt // 240
ref.check(len(heads) == 2, f"{len(heads)} headings: one for the full pages, one for the last page")
listed = {}
rows = out[heads[0] + 1:heads[0] + 1 + 61 * full - 1] + out[heads[1] + 1:heads[1] + 61]
for l in rows:
    for g in range(len(l) // 32):
        x, yo_, yc_, var = (float(v) for v in fixed(l[32 * g:32 * g + 32], [8, 8, 8, 8]))
        listed[round(x, 3)] = (yo_, yc_, var)
ref.check(len(listed) == npt, f"{len(listed)} points listed of {npt}")
mism = 0
for r in rows3:
    x = round(float(r[0]), 3)
    if x not in listed or abs(listed[x][0] - float(r[1])) > 0.51 or abs(listed[x][1] - float(r[2])) > 0.56:
        mism += 1
ref.check(mism == 0, f"{mism} listed points differ from the profile file")

# A switch of no layout opens the profile file and leaves it empty: an older
# profile of the code is not left for the plotting programs.
with open(os.path.join(work, "p8_0.prf"), "w") as f:
    f.write("an older profile file\n")
ref.check(run(8) == [], "Prf 8: the profile file is empty")

ref.finish()
