"""The points with Bragg contributions of a pattern with several phases.

copy: brucite with its phase copied (two identical phases sharing every
code, each with half the scale) is the one-phase model: it must give the
one-phase N-P+C and R-factors of the summary exactly.
interleaved: the magnetic example with a second phase of a larger cell,
whose reflections fall between those of the first: the N of the summary's
block of points with Bragg contributions against a count made with numpy
from the reflection lists of the listing (position and FWHM) and the peak
range Wdt of the control file, each range running from the point at or
below its lower end to the point at or below its upper end (the data file
has no fixed step).
"""
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
zdvk = ref.driver()
case = ref.args()[0]
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples")


def with_copied_phase(pcr, scale=None, cell=None, free_copy=False):
    """The control file with its one phase block copied behind it: Nph 2,
    the scales set to `scale` (when given), the copy's cell set to `cell` and
    its codes cleared (when `free_copy`)."""
    lines = pcr.splitlines()
    start = next(i for i, l in enumerate(lines) if "Data for PHASE" in l) - 1
    end = next(i for i, l in enumerate(lines) if l.startswith("!  2Th1/TOF1"))
    block = lines[start:end]
    if cell or free_copy:
        block = list(block)
        for i, l in enumerate(block):
            if l.startswith("!     a          b         c") and cell:
                block[i + 1] = "".join(f"{v:11.6f}" for v in cell)
            # A codes line holds only numbers with two decimals: cleared.
            if free_copy and i > 0 and re.fullmatch(r"(\s+-?\d+\.\d\d)+\s*", l) and not block[i - 1].startswith("!"):
                block[i] = re.sub(r"-?\d+\.\d\d", lambda m: " " * (len(m.group()) - 4) + "0.00", l)
        for i, l in enumerate(block):
            if free_copy and l.startswith("!  Scale"):
                block[i + 2] = re.sub(r"-?\d+\.\d+", lambda m: " " * (len(m.group()) - 4) + "0.00", block[i + 2])
    out = lines[:end] + block + lines[end:]
    head = next(i for i, l in enumerate(out) if l.startswith("!Job Npr Nph"))
    w = out[head + 1].split()
    w[2] = "2"
    out[head + 1] = "".join(f"{v:>4}" for v in w)
    if scale is not None:
        for i, l in enumerate(out):
            if l.startswith("!  Scale"):
                w = out[i + 1].split()
                out[i + 1] = f"{scale:12.5f}" + out[i + 1][out[i + 1].index(w[0]) + len(w[0]):]
    return "\n".join(out) + "\n"


def run(work, code, data):
    res = subprocess.run([zdvk, code, data], cwd=work, capture_output=True, text=True)
    ref.check(res.returncode == 0, f"{work}: zdvk {code} ended with status {res.returncode}: {res.stdout[-1500:]}")
    with open(os.path.join(work, code + ".sum")) as f:
        return f.read()


def blocks(summary):
    """(N-P+C, [Rp, Rwp, Rexp, Chi2]) of each statistics block of the summary:
    all points first, then the points with Bragg contributions."""
    dof = [int(v) for v in re.findall(r" => N-P\+C:\s*(\d+)", summary)]
    r = [[float(v) for v in m] for m in
         re.findall(r" => Rp:\s*(\S+)\s+Rwp:\s*(\S+)\s+Rexp:\s*(\S+)\s+Chi2:\s*(\S+)\s+L\.S\.", summary)]
    return list(zip(dof, r))


if case == "copy":
    one = tempfile.mkdtemp(prefix="peaks-one-")
    two = tempfile.mkdtemp(prefix="peaks-two-")
    for d in (one, two):
        shutil.copy(os.path.join(src, "brucite", "brucite.xy"), d)
    with open(os.path.join(src, "brucite", "brucite.pcr")) as f:
        pcr = f.read()
    with open(os.path.join(one, "brucite.pcr"), "w") as f:
        f.write(pcr)
    with open(os.path.join(two, "brucite.pcr"), "w") as f:
        f.write(with_copied_phase(pcr, scale=0.5))
    a, b = blocks(run(one, "brucite", "brucite.xy")), blocks(run(two, "brucite", "brucite.xy"))
    print("one phase:", a)
    print("two phases:", b)
    ref.check(len(a) == 2 and len(b) == 2, "two statistics blocks in each summary")
    ref.check(a == b, f"the copied phase gives {b}, the one phase {a}")
elif case == "interleaved":
    work = tempfile.mkdtemp(prefix="peaks-interleaved-")
    shutil.copy(os.path.join(src, "magnetic", "afm.dat"), work)
    with open(os.path.join(src, "magnetic", "afm.pcr")) as f:
        pcr = f.read()
    with open(os.path.join(work, "afm.pcr"), "w") as f:
        # Peak ranges of 4 FWHM: gaps between the reflections of both phases.
        lines = with_copied_phase(pcr, scale=0.5, cell=[4.37, 4.61, 6.53, 90, 90, 90], free_copy=True).splitlines()
        at = next(i for i, l in enumerate(lines) if l.startswith("! Lambda1")) + 1
        w = lines[at].split()
        w[4] = "4.0000"
        lines[at] = " " + " ".join(w)
        f.write("\n".join(lines) + "\n")
    summary = run(work, "afm", "afm.dat")
    with open(os.path.join(work, "afm.out")) as f:
        listing = f.read()
    # Points, Wdt and the number of refined parameters from the control file read.
    x = np.loadtxt(os.path.join(work, "afm.dat"), skiprows=2, comments="!")[:, 0]
    x = x[(x >= 10.0 - 1e-6) & (x <= 150.0 + 1e-6)]
    with open(os.path.join(work, "afm.pcr")) as f:
        wdt = float(f.read().split("! Lambda1")[1].splitlines()[1].split()[4])
    n_par = int(re.search(r"^\s*(\d+)\s+!Number of refined parameters", pcr, re.M).group(1))
    # The final reflection lists of both phases: FWHM and position.
    phases = re.findall(r"Pattern#\s+1 Phase No:\s+(\d+)", listing)
    ref.check(sorted(set(phases)) == ["1", "2"], f"reflection lists of phases {phases}")
    rows = []
    for part in listing.split("   No.  Code")[1:]:
        for line in part.splitlines()[2:]:
            w = line.split()
            if len(w) < 9 or not w[0].isdigit():
                break
            rows.append((float(w[6]), float(w[8])))
    H = np.array([r[0] for r in rows])
    P = np.array([r[1] for r in rows])
    # Interleaved: some reflections of phase 2 lie between neighbours of phase 1.
    # An x-y file has no fixed step: each peak range covers the points from the
    # one at or below its lower end to the one at or below its upper end.
    covered = np.zeros(x.size, bool)
    ends = np.concatenate([P - wdt * H, P + wdt * H])
    for lo_x, hi_x in zip(P - wdt * H, P + wdt * H):
        if hi_x < x[0] or lo_x > x[-1]:
            continue
        lo = max(1, int(np.searchsorted(x, lo_x, side="left")))
        hi = min(x.size, max(1, int(np.searchsorted(x, hi_x, side="left"))))
        covered[lo - 1:hi] = True
    # Points that the printed digits (3 decimals of position and FWHM) could
    # put on either side of a range's end.
    doubtful = int(sum((np.abs(x - e) <= 5e-4 * (1 + wdt)).sum() for e in ends))
    (dof_all, _), (dof_bragg, _) = blocks(summary)
    n_bragg = dof_bragg + n_par
    print(f"Wdt {wdt}: {len(rows)} reflections, {covered.sum()} points covered ({doubtful} doubtful), summary N"
          f" {n_bragg} of {dof_all + n_par}")
    ref.check(len(rows) > 100, f"{len(rows)} reflections listed")
    ref.check(abs(n_bragg - int(covered.sum())) <= doubtful,
              f"{n_bragg} points with Bragg contributions in the summary, {covered.sum()} by the peak ranges' ends")
    inner = (x > P.min()) & (x < P.max())
    # A count of the points inside the windows alone is further from the summary.
    inside = (np.abs(x[:, None] - P[None, :]) <= wdt * H[None, :]).any(axis=1).sum()
    ref.check(abs(n_bragg - covered.sum()) < abs(n_bragg - inside),
              f"summary N {n_bragg}: {covered.sum()} by the ranges' end points, {inside} inside the windows")
    ref.check((inner & ~covered).sum() > 100, "the test needs points between the peak ranges")
ref.finish()
