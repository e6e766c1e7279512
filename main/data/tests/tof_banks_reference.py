"""Multi-bank time-of-flight files (Ins 14 and -14) read by the pattern
reader, against a numpy reading of simulated banks: the heading's
temperature, run number and intensity factor, the RALF binning chosen by
the first BANK line of each file, broken files refused with the file and
the line, and two patterns of one fixed-column file."""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
tmp = tempfile.mkdtemp(prefix="tof-banks-")
f32 = np.float32
rng = np.random.default_rng(14)


def run(ins, files, npatt):
    res = subprocess.run([ref.driver(), str(ins), ",".join(files), "1", str(npatt)], capture_output=True, text=True)
    if res.returncode != 0:
        return None, res.stdout.strip() + res.stderr
    out, lines = [], res.stdout.split("\n")
    k = 0
    while k < len(lines) and lines[k].strip():
        head = lines[k].split()
        np_ = int(head[0])
        pts = np.array([[float(v) for v in l.split()] for l in lines[k + 1:k + 1 + np_]])
        out.append(([float(v) for v in head[1:]], pts))
        k += 1 + np_
    return out, res.stderr


def bank(npts, t0, dt):
    x = t0 + dt * np.arange(npts) * (1 + 0.002 * np.arange(npts))  # bins widening with the time of flight
    y = 50.0 + 400.0 * np.exp(-0.5 * ((x - x[npts // 2]) / (3 * dt)) ** 2)
    c = rng.poisson(y).astype(float)
    return np.round(x, 2), c, np.round(np.sqrt(np.maximum(c, 1.0)), 3)


def lines(x, y, s):
    return "".join(f"{a:10.2f} {b:10.1f} {c:9.3f}\n" for a, b, c in zip(x, y, s))


b1, b2 = bank(60, 1000.0, 5.0), bank(45, 3000.0, 8.0)
head = ("Simulated banks of a TOF run T=295.5K\nInstrument: ABC\n  Run number : ABC12345\nfac_y 2.0\n")
ralf = os.path.join(tmp, "ralf.dat")
open(ralf, "w").write(head + "BANK 1 60 60 RALF 1000 5\n# a comment\n" + lines(*b1) + "BANK 2 45 45\n" + lines(*b2))
plain = os.path.join(tmp, "plain.dat")
open(plain, "w").write("Plain banks\nTSAMP 10.5\nBANK 1\n" + lines(*b1) + "   0.0 0.0 0.0\n" + lines(*b2))


def expected(x, y, s, fac, ralf_mode):
    x, y, s = f32(x), f32(fac) * f32(y), (f32(fac) * f32(s)) ** 2
    s = np.where(s < 1e-5, f32(fac), s)
    low = y < 1e-5
    y, s = np.where(low, f32(1e-5), y), np.where(low, f32(fac), s)
    if not ralf_mode:
        return x, y, s, (x[-1] - x[0]) / (len(x) - 1)
    w = x[1:] - x[:-1]
    return x[:-1], y[:-1] / w, s[:-1] / w / w, (x[-1] - x[0]) / (len(x) - 2)


def compare(name, got, want):
    h, pts = got
    x, y, v, step = want
    if not ref.check(len(pts) == len(x), f"{name}: {len(pts)} points, want {len(x)}"):
        return
    ref.check(np.allclose(pts[:, 0], x, rtol=0, atol=1e-3), f"{name}: x")
    ref.check(np.allclose(pts[:, 1], y, rtol=2e-6), f"{name}: y")
    ref.check(np.allclose(pts[:, 2], v, rtol=2e-6), f"{name}: variances")
    ref.check(abs(h[2] - step) <= 1e-3 * step and h[3] == 0, f"{name}: step {h[2]} (want {step}), variable x")


for ins in (14, -14):
    # Two banks of the RALF file, then a plain file read in the same run.
    got, msg = run(ins, [ralf, ralf, plain, plain], 4)
    if not ref.check(got is not None, f"Ins {ins}: refused {msg}"):
        continue
    compare(f"Ins {ins} bank 1 (RALF)", got[0], expected(*b1, 2.0, True))
    compare(f"Ins {ins} bank 2 (RALF from the first BANK line)", got[1], expected(*b2, 2.0, True))
    compare(f"Ins {ins} plain bank 1", got[2], expected(*b1, 1000.0, False))
    compare(f"Ins {ins} plain bank 2 (after the zero line)", got[3], expected(*b2, 1000.0, False))
    ref.check(got[0][0][5] == 295.5 and got[0][0][6] == 12345, f"Ins {ins}: temperature and run number {got[0][0][5:]}")
    ref.check(got[2][0][5] == 10.5, f"Ins {ins}: TSAMP of the plain file {got[2][0][5]}")

# Two patterns of one file in a fixed-column layout: the second reads on
# from the record after the first's last (53 points: a record of three pairs).
two = os.path.join(tmp, "two.dat")
rec = lambda k, c: "".join(f" 1{c + j:6d}" for j in range(k)) + "\n"
open(two, "w").write("5.0 0.1 10.2\n" + rec(10, 100) * 5 + rec(3, 100) + "20.0 0.2 21.0\n" + rec(6, 7))
got, msg = run(1, [two, two], 2)
if ref.check(got is not None and len(got) == 2, f"Ins 1 twice: {msg}"):
    ref.check(len(got[0][1]) == 53 and got[0][1][52, 1] == 102, "Ins 1 twice: the first pattern")
    ref.check(len(got[1][1]) == 6 and got[1][0][0] == 20.0 and list(got[1][1][:, 1]) == [7, 8, 9, 10, 11, 12],
              f"Ins 1 twice: the second pattern {got[1]}")

# Broken files: the file and the line.
BAD = [
    ("end of file in the heading", "title\nInstrument: X\n", 1, "the file ends after line 2, inside the heading"),
    ("one-point bank", "t\nBANK 1\n1000 5 1\nBANK 2\n1010 5 1\n1020 5 1\n", 1, "A bank of fewer than two points in the data file"),
    ("no bank left", "t\nBANK 1\n1000 5 1\n1010 5 1\n", 2, "No point for pattern 2 in the data file"),
    ("letters", "t\nBANK 1\n1000 5 1\n1010 five 1\n", 1, ", line 4: three numbers x, y, sigma expected"),
    ("fac_y unreadable", "t\nfac_y abc\nBANK 1\n1000 5 1\n", 1, "line 2: unreadable factor after fac_y"),
    ("too many points", "t\nBANK 1\n" + "".join(f"{1000 + k} 5 1\n" for k in range(70001)), 1, "Too many points"),
]
for name, textual, npatt, want in BAD:
    path = os.path.join(tmp, "bad.dat")
    open(path, "w").write(textual)
    got, msg = run(14, [path], npatt)
    ref.check(got is None and want in msg and ("bad.dat" in msg or "Too many" in want), f"{name}: {msg or 'accepted'}")

shutil.rmtree(tmp)
ref.finish()
