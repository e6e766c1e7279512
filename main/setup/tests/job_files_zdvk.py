"""The set-up's input and result files named by the job, through zdvk on
brucite (the job code "b" beside the data file brucite.dat).

cor   the intensity-correction file (Cor 1) is the job's b.cor, else cor.cor;
      a brucite.cor beside them is never read, and without the first two the
      run stops naming the last tried.
bac   a background read from a file (Nba 1) comes from b.bac when it exists
      (brucite.bac otherwise): the .prf background is the one of the file read.
rpa   the parameter file is appended to: two runs leave two heads, each with
      the date and time of its job.
"""
import os
import re
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
zdvk = ref.driver()
case = ref.args()[0]
src = os.environ["TELK_SOURCE_DIR"]
fixture = os.path.join(src, "main", "cycle", "tests", "data", "fourier", "brucite.pcr")
N = 7251


def prepare(nba=1, cor=0, rpa=0):
    """Brucite / 1000 with equal steps, a background from a file, NCY 1."""
    work = tempfile.mkdtemp(prefix=f"zdvk-job-files-{case}-")
    pcr = open(fixture).read()
    pcr = pcr.replace("   0   7   1  -2   2", f"   0   7   1  {nba:2d}   2")
    pcr = re.sub(r"(?m)^ .*Window for Fourier filtering.*$", "   1.0 0.0 0.0 0.0\n   0.0 0.0 0.0 0.0", pcr)
    lines = pcr.splitlines()
    for i in range(1, len(lines)):
        if lines[i - 1].startswith("!Job Npr Nph"):
            w = lines[i].split()
            w[16] = str(cor)
            lines[i] = "".join(f"{v:>4}" for v in w)
        if lines[i - 1].startswith("!Ipr Ppl Ioc"):
            w = lines[i].split()
            w[1], w[11] = "0", str(rpa)
            lines[i] = "".join(f"{v:>4}" for v in w)
    open(os.path.join(work, "b.pcr"), "w").write("\n".join(lines) + "\n")
    xy = np.loadtxt(os.path.join(src, "examples", "brucite", "brucite.xy"), comments=("!", "XYDATA", "TITLE"))
    y = xy[:, 1] / 1000.0
    with open(os.path.join(work, "brucite.dat"), "w") as o:
        o.write("    5.0000    0.0200  150.0000  brucite / 1000\n")
        for i in range(0, len(y), 10):
            o.write(" ".join(f"{v:10.6f}" for v in y[i:i + 10]) + "\n")
    return work


def background(work, name, value):
    with open(os.path.join(work, name), "w") as o:
        o.write(f"  5.0  0.02  150.0  background {value}\n")
        for i in range(0, N, 10):
            o.write(" ".join(f"{value:.4f}" for _ in range(min(10, N - i))) + "\n")


def run(work):
    r = subprocess.run([zdvk, "b", "brucite.dat"], cwd=work, capture_output=True, text=True, timeout=120)
    return r.returncode, r.stdout + r.stderr


def text(work, name):
    with open(os.path.join(work, name)) as f:
        return f.read()


def prf_background(work):
    lines = text(work, "b.prf").splitlines()
    head = next(i for i, l in enumerate(lines) if l.startswith(" 2Theta"))
    return np.array([float(l.split("\t")[4]) for l in lines[head + 1:head + 1 + N]])


if case == "cor":
    # A flat correction of 1 everywhere: the run is the plain one.
    table = "intensity corrections\n5.0 1.0\n150.0 1.0\n"
    for present, want in (({"b.cor", "cor.cor", "brucite.cor"}, "b.cor"), ({"cor.cor", "brucite.cor"}, "cor.cor")):
        work = prepare(cor=1)
        background(work, "brucite.bac", 0.15)
        for name in present:
            open(os.path.join(work, name), "w").write(table if name == want else "not a correction file\nx y\n")
        status, screen = run(work)
        ref.check(status == 0 and "Error opening" not in screen,
                  f"Cor 1 with {sorted(present)}: status {status}: {screen[-800:]}")
        ref.check(" => Intensities corrections in file *.cor" in text(work, "b.out"), "the listing names the correction")
    work = prepare(cor=1)
    background(work, "brucite.bac", 0.15)
    open(os.path.join(work, "brucite.cor"), "w").write(table)
    status, screen = run(work)
    ref.check(status != 0 and "Error opening file: cor.cor Unit:25" in screen,
              f"only brucite.cor: the run should stop naming cor.cor: status {status}: {screen[-600:]}")
elif case == "bac":
    # The refined background is the file's values times one factor, the
    # same for both runs: their ratio tells the file read.
    got = []
    for files in ({"b.bac": 0.25, "brucite.bac": 0.15}, {"brucite.bac": 0.15}):
        work = prepare()
        for name, v in files.items():
            background(work, name, v)
        status, screen = run(work)
        ref.check(status == 0, f"Nba 1 with {sorted(files)}: status {status}: {screen[-800:]}")
        got.append(prf_background(work) if status == 0 else None)
    if got[0] is not None and got[1] is not None:
        ratio = got[0] / got[1]
        ref.check(np.allclose(ratio, 0.25 / 0.15, rtol=1e-3),
                  f"the background with b.bac beside brucite.bac is {ratio[:3]} times the one of brucite.bac alone,"
                  f" expected {0.25 / 0.15:.4f} (b.bac read)")
    work = prepare()
    status, screen = run(work)
    ref.check(status != 0 and "Error opening a BAC-file: b.bac   - or - brucite.bac" in screen,
              f"no background file: status {status}: {screen[-600:]}")
elif case == "rpa":
    work = prepare(rpa=1)
    background(work, "brucite.bac", 0.15)
    for k in (1, 2):
        status, screen = run(work)
        ref.check(status == 0, f"run {k}: status {status}: {screen[-800:]}")
    rpa = text(work, "b.rpa")
    heads = [l for l in rpa.splitlines() if l.startswith("TITL ")]
    ref.check(len(heads) == 2, f"{len(heads)} heads in b.rpa after two runs, expected 2")
    dates = [l for l in rpa.splitlines() if l.startswith("DATE & TIME ")]
    ref.check(len(dates) == 2 and all(re.match(r"DATE & TIME     Date: \d\d/\d\d/\d{4}  Time: \d\d:\d\d:\d\d\.\d{3}", d)
                                      for d in dates), f"the date lines of b.rpa: {dates}")
    ref.check(all(len(d) == 12 + 70 for d in dates), "the date text fills its 70 characters")
    out = text(work, "b.out")
    ref.check(dates[-1][12:].rstrip() in out, "the last head carries the date of its job's listing")
else:
    raise SystemExit(f"unknown case {case}")
ref.finish()
