"""The Fourier-filtered background (Nba -2) and the .bac files, end to end
through zdvk on the brucite pattern of the examples, normalised to 1/1000 of
its counts (so that a background rounded to integers would read back 0).

The starting background is brucite.bac (a constant); the job code is the
data-file name, so the background written by Ppl 2 must not go to that file.

filter    NCY 1 and 2 (two fresh directories): the change of BK in the
          second cycle equals the window filter of numpy's rfft applied to
          the residual Y - YC - BK before it, cleared in both excluded regions
          (the first reaches the last point, the second lies below it); YC
          and BK before it are those the NCY 1 run leaves in its .prf and its
          .bac (the profile of the values after the first cycle, the
          background that cycle filtered); the background read is left alone
          and the listing names the file written instead.
readback  the control file rewritten by the run reads back into zdvk: the
          same background type, window and excluded regions, and a second
          rewrite holds the same lines.
ppl       with the background read from brucite.bac (Nba 1; Nba -2 always
          writes Ppl 2), Ppl 2, 3 and 4 write their files under another name:
          the background, the difference and the difference with the
          background left in, against the .prf.
negative  a negative window stops the run at the reader, naming the file and
          the line; no result file is written, the control file is kept.
"""
import os
import re
import shutil
import subprocess
import tempfile

import numpy as np

import telk_reference as ref

zdvk = ref.driver()
case = ref.args()[0]
src = os.environ["TELK_SOURCE_DIR"]
fixture = os.path.join(src, "main", "cycle", "tests", "data", "fourier", "brucite.pcr")
BK0 = 0.15
WINDOW = 60.0
REGIONS = [(146.0, 151.0), (4.0, 7.0)]
refusals = ("cannot run", "not written", "not part of this program yet", "not treated")


def prepare(ncy=1, ppl=2, window=WINDOW, nba=-2):
    """A fresh directory with the control file, the normalised pattern and
    the starting background (Nba 1: the background read, kept as it is)."""
    work = tempfile.mkdtemp(prefix=f"zdvk-fourier-{case}-")
    pcr = open(fixture).read()
    pcr = re.sub(r"(?m)^  1  0\.10", f"{ncy:3d}  0.10", pcr)
    pcr = re.sub(r"(?m)^   0   2   1   0   1", f"   0   {ppl}   1   0   1", pcr)
    pcr = pcr.replace("     60.00    Window", f"{window:10.2f}    Window")
    if nba == 1:
        pcr = pcr.replace("   0   7   1  -2   2", "   0   7   1   1   2")
        pcr = re.sub(r"(?m)^ .*Window for Fourier filtering.*$", "   1.0 0.0 0.0 0.0\n   0.0 0.0 0.0 0.0", pcr)
    open(os.path.join(work, "brucite.pcr"), "w").write(pcr)
    # Equal steps (Ins 0): the range, then the intensities ten a line.
    xy = np.loadtxt(os.path.join(src, "examples", "brucite", "brucite.xy"), comments=("!", "XYDATA", "TITLE"))
    y = xy[:, 1] / 1000.0
    with open(os.path.join(work, "brucite.dat"), "w") as o:
        o.write("    5.0000    0.0200  150.0000  brucite / 1000\n")
        for i in range(0, len(y), 10):
            o.write(" ".join(f"{v:10.6f}" for v in y[i:i + 10]) + "\n")
    n = 7251
    with open(os.path.join(work, "brucite.bac"), "w") as o:
        o.write("  5.0  0.02  150.0  starting background\n")
        for i in range(0, n, 10):
            o.write(" ".join(f"{BK0:.4f}" for _ in range(min(10, n - i))) + "\n")
    return work


def run(work):
    res = subprocess.run([zdvk, "brucite", "brucite.dat"], cwd=work, capture_output=True, text=True, timeout=120)
    return res.returncode, res.stdout + res.stderr


def text(work, name):
    with open(os.path.join(work, name)) as f:
        return f.read()


def prf(work):
    """2theta, Yobs, Ycal (with the background) of the profile file."""
    lines = text(work, "brucite.prf").splitlines()
    head = next(i for i, l in enumerate(lines) if l.startswith(" 2Theta"))
    npts = int(lines[1].split()[1])
    rows = np.array([[float(v) for v in l.split("\t")[:3]] for l in lines[head + 1:head + 1 + npts]])
    return rows.T


def equal_step_bac(work, name):
    """Header (first, step, last) and the values of an equal-step .bac."""
    lines = text(work, name).splitlines()
    first, step, last = (float(v) for v in lines[0].split()[:3])
    return (first, step, last), np.array(" ".join(lines[1:]).split(), dtype=float)


def low_pass(r, window):
    """The net effect of the filter: zero padding to b = 2^k >= trunc(2N + 2w),
    M = b/2 values transformed, weights max(0, 1 - (k w / b)^2), the Nyquist
    term by max(0, 1 - w^2/4)."""
    n = len(r)
    x = int(np.float32(2 * n) + np.float32(2 * window))
    b = 2
    while b < x:
        b *= 2
    M = b // 2
    v = np.zeros(M)
    v[:n] = r
    X = np.fft.rfft(v)
    k = np.arange(len(X))
    g = np.maximum(0.0, 1.0 - (k * window / b) ** 2)
    g[0] = 1.0
    g[M // 2] = max(0.0, 1.0 - window * window / 4.0)
    return np.fft.irfft(X * g, M)[:n]


def cleared(x, r):
    r = r.copy()
    for lo, hi in REGIONS:
        i1 = max(1, int((lo - 5.0) / 0.02 + 1.5))
        i2 = min(len(r), int((hi - 5.0) / 0.02 + 1.5))
        r[i1 - 1:i2] = 0.0
    return r


def check_run(status, screen, ncy):
    ref.check(status == 0, f"zdvk ended with status {status}: {screen[-1500:]}")
    for t in refusals:
        ref.check(t not in screen, f"the screen says {t!r}: {screen[-1500:]}")
    cycles = len(re.findall(r"=+>>> CYCLE:", screen))
    ref.check(cycles == ncy, f"{ncy} cycles expected, {cycles} run")


def filter_case():
    previous = None
    for ncy in (1, 2):
        work = prepare(ncy=ncy)
        status, screen = run(work)
        check_run(status, screen, ncy)
        out = text(work, "brucite.out")
        ref.check("brucite_out.bac is written in place of brucite.bac" in out,
                  "the listing names the file written in place of the background read")
        _, start = equal_step_bac(work, "brucite.bac")
        ref.check(np.all(start == BK0) and len(start) == 7251, "the background read is left as it was")
        (first, step, last), bk = equal_step_bac(work, "brucite_out.bac")
        ref.check(abs(first - 5.0) < 0.05 and abs(step - 0.02) < 1e-6 and abs(last - first - 145.0) < 1e-4,
                  f"header {first} {step} {last}: zero-corrected range")
        ref.check(len(bk) == 7251, f"{len(bk)} background values")
        ref.check(np.mean(np.abs(bk - np.round(bk))) > 0.01, "the background is written as reals")
        x, yobs, ycal = prf(work)
        if previous is None:
            # The Bragg part of the values after the first cycle, which the
            # second cycle starts from, and the background it filtered.
            previous = bk, ycal - bk
            shutil.rmtree(work, ignore_errors=True)
            continue
        before, yc = previous
        r = cleared(x, yobs - yc - before)
        want = before + low_pass(r, WINDOW)
        err = np.max(np.abs(bk - want))
        ref.check(err < 2e-4 + 1e-4 * np.max(np.abs(want - before)),
                  f"NCY {ncy}: the background change differs from numpy by {err:.3g} "
                  f"(change up to {np.max(np.abs(want - before)):.3g})")
        # Clearing only the first region (it reaches the last point) would not do.
        r1 = yobs - yc - before
        r1[int((146.0 - 5.0) / 0.02 + 1.5) - 1:] = 0.0
        ref.check(np.max(np.abs(before + low_pass(r1, WINDOW) - bk)) > 10 * err + 1e-3,
                  "the second excluded region must count")
        shutil.rmtree(work, ignore_errors=True)


def readback_case():
    work = prepare(ncy=1)
    status, screen = run(work)
    check_run(status, screen, 1)
    first = text(work, "brucite.pcr")
    ref.check(re.search(r"(?m)^ +0 +7 +1 +-2 +2 ", first) is not None, "Nba -2 and Nex 2 on the job line")
    ref.check(re.search(r"(?m)^ +60\.00 +Window for Fourier filtering for Pattern# +1", first) is not None,
              "the window line")
    ref.check(re.search(r"(?m)^ +146\.00 +151\.00\n +4\.00 +7\.00", first) is not None, "both excluded regions")
    status, screen = run(work)
    check_run(status, screen, 1)
    out = text(work, "brucite.out")
    ref.check(" => Window for Fourier filtering :   60.00" in out, "the window read back")
    ref.check("Background adjusted by Fourier filtering" in out, "the background type read back")
    second = text(work, "brucite.pcr")
    skeleton = lambda t: [re.sub(r"-?\d*\.\d+(E[-+]\d+)?", "#", l) for l in t.splitlines() if not l.startswith("!")]
    ref.check(skeleton(first) == skeleton(second), "the second rewrite has the same lines")
    shutil.rmtree(work, ignore_errors=True)


def ppl_case():
    files = {}
    for ppl in (2, 3, 4):
        work = prepare(ncy=1, ppl=ppl, nba=1)
        status, screen = run(work)
        check_run(status, screen, 1)
        x, yobs, ycal = prf(work)
        if ppl == 2:
            _, files[2] = equal_step_bac(work, "brucite_out.bac")
            ref.check(np.max(np.abs(files[2] - BK0)) < 1e-6, "Ppl 2: the background read")
        elif ppl == 3:
            # The job code names the file; the background read is brucite.bac.
            head = text(work, "brucite_out.bac").splitlines()[0]
            ref.check(head.endswith("  Difference of: brucite"), f"Ppl 3 header: {head!r}")
            _, d = equal_step_bac(work, "brucite_out.bac")
            off = np.abs(d - (yobs - ycal)) - 1e-5 * np.abs(d)  # the .prf may carry 3 decimals
            ref.check(np.max(off) < 6e-4, f"Ppl 3: Y - background - YC, off by {np.max(off):.3g}")
            files[3] = d
        else:
            lines = text(work, "brucite_out.bac").splitlines()
            ref.check(lines[0] == "XYDATA" and lines[1].startswith("Zero-corrected difference pattern + background of:brucite"),
                      f"Ppl 4 header: {lines[:2]}")
            ref.check(lines[2].startswith("INTER   1.0  1.0  0") and abs(float(lines[2][19:]) - 0.02) < 1e-6, lines[2])
            ref.check(lines[5] == "-" * 45, "the rule line")
            data = np.array([[float(v) for v in l.split()] for l in lines[6:]])
            ref.check(data.shape == (7251, 3), f"{data.shape} values")
            ref.check(np.max(np.abs(data[:, 0] - x)) < 1e-3, "zero-corrected abscissae")
            files[4] = data[:, 1]
        _, start = equal_step_bac(work, "brucite.bac")
        ref.check(np.all(start == BK0), "the background read is kept")
        shutil.rmtree(work, ignore_errors=True)
    # Ppl 4 (two decimals) is the difference plus the background.
    ref.check(np.max(np.abs(files[4] - (files[3] + files[2]))) < 0.006, "Ppl 4 = Ppl 3 + Ppl 2")


def negative_case():
    work = prepare(ncy=1, window=-4.0)
    before = text(work, "brucite.pcr")
    status, screen = run(work)
    ref.check(status != 0, "the run must fail")
    ref.check("CYCLE:" not in screen, "no cycle runs")
    ref.check("Negative window for Fourier filtering (FWINDOW =     -4.00) -> Pattern#  1 in brucite.pcr" in screen,
              f"the reader's message: {screen[-800:]}")
    ref.check("brucite.pcr" in screen and "line:" in screen, f"the file and the line named: {screen[-800:]}")
    ref.check(text(work, "brucite.pcr") == before, "the control file is kept")
    for name in ("brucite_out.bac", "brucite.prf", "brucite.new"):
        ref.check(not os.path.exists(os.path.join(work, name)), f"{name} is not written")
    shutil.rmtree(work, ignore_errors=True)


cases = {"filter": filter_case, "readback": readback_case, "ppl": ppl_case, "negative": negative_case}
cases[case]()
ref.finish()
