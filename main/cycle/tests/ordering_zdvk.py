"""The reflections of each point as zdvk orders them, end to end on brucite.

listings  brucite with a second phase of a larger cell, Ls2 = Ls3 = 1, Wdt 4:
          the screen names the pattern being ordered; the .out lists the
          merged reflections (both phases, numbered 1..R in increasing
          position, a header before 1, 101, ...) and every point with its
          first and last reflection, which numpy recomputes from the listed
          positions and widths: each peak range covers the points from the
          nearest point of its lower end to that of its upper end.
stops     the checks that end a run, each on its own copy of brucite: more
          reflections at a point than the dimensions file's MaxOVERL, every
          point excluded, asymmetry refined with AsyLim below every
          reflection, preferred orientation refined from Pref1 = Pref2 = 0.
          Each names its reason on the screen (and in the .out where it has
          lines there) and ends with a non-zero status; so does a pattern
          with more reflections than MaxREFLX.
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
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite")
with open(os.path.join(src, "brucite.pcr")) as f:
    BRUCITE = f.read()


def run(pcr, dims=None):
    work = tempfile.mkdtemp(prefix=f"ordering-{case}-")
    shutil.copy(os.path.join(src, "brucite.xy"), work)
    with open(os.path.join(work, "brucite.pcr"), "w") as f:
        f.write(pcr)
    if dims:
        with open(os.path.join(work, "zandrovi.dim"), "w") as f:
            f.write(dims)
    res = subprocess.run([zdvk, "brucite", "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=120)
    out = ""
    if os.path.exists(os.path.join(work, "brucite.out")):
        with open(os.path.join(work, "brucite.out")) as f:
            out = f.read()
    return res.returncode, res.stdout + res.stderr, out


def line_after(pcr, head, edit):
    """pcr with the line below the comment line starting with `head` edited."""
    lines = pcr.splitlines()
    i = next(k for k, l in enumerate(lines) if l.startswith(head)) + 1
    lines[i] = edit(lines[i])
    return "\n".join(lines) + "\n"


def field(pcr, head, index, value):
    """pcr with word `index` of the line below `head` set to `value`."""
    def edit(line):
        w = line.split()
        w[index] = value
        return " " + " ".join(w)
    return line_after(pcr, head, edit)


def columns(pcr, head, below, start, text):
    """pcr with the columns from `start` of line `below` under `head` set to `text`."""
    lines = pcr.splitlines()
    i = next(k for k, l in enumerate(lines) if l.startswith(head)) + below
    lines[i] = lines[i][:start] + text + lines[i][start + len(text):]
    return "\n".join(lines) + "\n"


def point_listing(out, start=0):
    """The rows (x, Ytotal, Backg, Ynet, Variance, first, last) of the first
    point listing of the .out after `start`."""
    at = out.find("       Ytotal         Backg         Ynet      Variance  K11  K21", start)
    pts = []
    for line in out[at:].splitlines()[1:] if at >= 0 else []:
        w = line.split()
        if len(w) != 7:
            break
        pts.append([float(v) for v in w])
    return np.array(pts)


def ref_spans(x, lows, highs):
    """First and last reflection (1-based, 0: none) of each point of abscissae
    x, reflection j covering the points from the one at or below lows[j] to
    the one at or below highs[j]; the first point whose first reflection is
    2 or more starts at reflection 1."""
    n = len(x)

    def at_or_below(v):
        if v < x[0]:
            return 0
        if v > x[-1]:
            return n + 1
        return max(1, int(np.searchsorted(x, v, side="left")))

    first = np.zeros(n, int)
    last = np.zeros(n, int)
    for j, (a, b) in enumerate(zip(lows, highs), start=1):
        lo, hi = max(1, at_or_below(a)), min(n, at_or_below(b))
        if lo <= hi:
            last[lo - 1:hi] = j
            seg = first[lo - 1:hi]
            seg[seg == 0] = j
    k = np.flatnonzero(first >= 2)
    if k.size:
        first[k[0]] = 1
    return first, last


def with_second_phase(pcr, cell):
    lines = pcr.splitlines()
    start = next(i for i, l in enumerate(lines) if "Data for PHASE" in l) - 1
    end = next(i for i, l in enumerate(lines) if l.startswith("!  2Th1/TOF1"))
    block = lines[start:end]
    at = next(i for i, l in enumerate(block) if l.startswith("!     a")) + 1
    block[at] = "".join(f"{v:11.6f}" for v in cell)
    # The copy refines nothing.
    block = [re.sub(r"\b\d+\.00\b", "0.00", l) if re.fullmatch(r"(\s+-?\d+\.\d\d+)+\s*", l) and "." in l
             and i > 0 and not block[i - 1].startswith("!") else l for i, l in enumerate(block)]
    out = lines[:end] + block + lines[end:]
    return field("\n".join(out) + "\n", "!Job Npr Nph", 2, "2")


if case == "listings":
    pcr = with_second_phase(BRUCITE, [3.62, 3.62, 5.31, 90, 90, 120])
    pcr = field(pcr, "!Ipr Ppl Ioc", 6, "1")
    pcr = field(pcr, "!Ipr Ppl Ioc", 7, "1")
    pcr = field(pcr, "! Lambda1", 4, "4.0000")
    pcr = field(pcr, "!NCY", 0, "1")
    status, screen, out = run(pcr)
    ref.check(status == 0, f"zdvk ended with status {status}: {screen[-1500:]}")
    ref.check(" Ordering reflections contributing to each point for pattern:       1" in screen,
              "the screen does not name the pattern being ordered")
    # The merged reflections of cycle 1.
    at = out.find(" => Print merged reflection list")
    ref.check(at >= 0, "no request line for the merged list")
    head = out.find(" No.  Code    H   K   L  Phase      Hw           2THETA/TOF", at)
    ref.check(head > 0, "no merged reflection list after its request line")
    rows, heads = [], []
    for line in out[head:].splitlines():
        if line.startswith(" No.  Code"):
            heads.append(len(rows) + 1)
            continue
        w = line.split()
        if not line.strip():
            continue
        if len(w) != 12 or not re.fullmatch(r"\d+|\*+", w[0]):
            break
        rows.append((int(w[5]), float(w[6]), float(w[7])))
    R = len(rows)
    phases = np.array([r[0] for r in rows])
    H = np.array([r[1] for r in rows])
    P = np.array([r[2] for r in rows])
    print(f"{R} reflections listed, {np.sum(phases == 1)} of phase 1, {np.sum(phases == 2)} of phase 2")
    ref.check(R > 100 and set(phases) == {1, 2}, "the list does not hold both phases")
    ref.check(heads == list(range(1, R + 1, 100)), f"headers before reflections {heads[:5]}...")
    ref.check(np.all(np.diff(P) >= 0), "the merged reflections are not in increasing position")
    # The points of cycle 1: x, Ytotal, Backg, Ynet, Variance, first, last.
    pts = point_listing(out, head)
    ref.check(len(pts) > 0, "no point listing")
    data = np.loadtxt(os.path.join(src, "brucite.xy"), skiprows=3, comments="!")
    data = data[(data[:, 0] >= 5.0 - 1e-6) & (data[:, 0] <= 150.0 + 1e-6)]
    ref.check(len(pts) == len(data), f"{len(pts)} points listed, {len(data)} in the range")
    if len(pts) == len(data):
        ref.check(np.allclose(pts[:, 0], data[:, 0], atol=6e-4) and np.allclose(pts[:, 1], data[:, 1], atol=6e-3),
                  "x and Ytotal are not the data's")
        ref.check(np.allclose(pts[:, 3], pts[:, 1] - pts[:, 2], atol=0.011), "Ynet is not Ytotal - Backg")
        # numpy's first and last reflection of each point.  An x-y file has
        # no fixed step: a range's end is the point at or below it.
        x = data[:, 0]
        first, last = ref_spans(x, P - 4.0 * H, P + 4.0 * H)
        # Points that the printed digits (position and Hw to 3 decimals, Hw
        # times Wdt 4) could move across a range's end: the two beside it.
        doubtful = np.zeros(len(x), bool)
        for e in np.concatenate([P - 4.0 * H, P + 4.0 * H]):
            k = np.flatnonzero(np.abs(x - e) <= 5e-4 + 4.0 * 5e-4)
            for j in k:
                doubtful[max(0, j - 1):j + 2] = True
        differ = (pts[:, 5] != first) | (pts[:, 6] != last)
        wrong = int(np.sum(differ & ~doubtful))
        covered = int(np.sum(last > 0))
        print(f"{covered} of {len(pts)} points covered; {int(differ.sum())} differ from numpy, {wrong} of them"
              f" not beside a range end that the printed digits leave in doubt")
        ref.check(covered < len(pts) - 100, "the test needs points that no reflection reaches")
        ref.check(wrong == 0, f"{wrong} points with another first or last reflection than numpy's")
elif case == "stops":
    thirty = "MaxPOINT  = 70000 !\nMaxREFLX  = 20000 !\nMaxPARAM  =   500 !\nMaxOVERL  =     2 !\n"
    excluded = BRUCITE.replace("!\n      15    !Number", "! Excluded regions (LowT  HighT) for Pattern#  1\n"
                               "        0.00      200.00\n!\n      15    !Number", 1)
    excluded = field(excluded, "!Job Npr Nph", 4, "1")
    # Asy1 0.1 refined (column 3 of the Pref1 lines) with AsyLim 3 degrees.
    asym = columns(BRUCITE, "!  Pref1", 1, 18, "  0.10000")
    asym = columns(asym, "!  Pref1", 2, 18, "   161.00")
    asym = field(asym, "! Lambda1", 7, "3.00").replace("      15    !Number", "      16    !Number", 1)
    # No preferred orientation (Nor 0, Pref1 = Pref2 = 0) with Pref2 refined.
    pref = columns(BRUCITE, "!  Pref1", 1, 0, "  0.00000  0.00000")
    pref = columns(pref, "!  Pref1", 2, 0, "     0.00   131.00")
    pref = field(pref, "!Job Npr Nph", 6, "0")
    cases = [
        ("overlap", BRUCITE, thirty, [" Excessive peak overlap! (see *.OUT)", " Excessive peak overlap"],
         [" => Excessive peak overlap for pattern   1", "    Decrease the value of *WDT* which is now   30.000",
          "    to a single point is:      2"]),
        ("excluded", excluded, None, [" NO REFLECTIONS FOUND -> Check your input data"], []),
        ("asymmetry", asym, None, [" Asymmetry parameters usage invalid !! ... Check RLIM or diminish WDT!"],
         [" => Asymmetry parameters usage invalid !!"]),
        ("preferred", pref, None, [" Preferred orientation usage invalid !!"],
         [" => Preferred orientation usage invalid !!"]),
        # Fewer rows than the pattern's reflections: the limit and the pattern named.
        ("reflections", BRUCITE, thirty.replace("MaxREFLX  = 20000", "MaxREFLX  =    20").replace("=     2 !", "=  2024 !"),
         [" Too many reflections      20", " For pattern number:        1"], []),
    ]
    for name, pcr, dims, on_screen, in_out in cases:
        status, screen, out = run(pcr, dims)
        print(f"{name}: status {status}")
        ref.check(status != 0, f"{name}: zdvk ended with status 0")
        for t in on_screen:
            ref.check(t in screen, f"{name}: the screen lacks '{t}': {screen[-800:]}")
        for t in in_out:
            ref.check(t in out, f"{name}: the .out lacks '{t}'")
        ref.check("Singular matrix" not in screen, f"{name}: the run went on to a singular matrix")
    # As many reflections at a point as MaxOVERL pass; one more stops.
    one = field(field(BRUCITE, "!NCY", 0, "1"), "!Ipr Ppl Ioc", 6, "1")
    status, screen, out = run(one)
    pts = point_listing(out)
    widest = int((pts[:, 6] - pts[:, 5]).max()) if len(pts) else 0
    print(f"at most {widest} + 1 reflections at a point")
    ref.check(status == 0 and widest > 2, f"brucite with its point listing: status {status}, widest {widest}")
    for limit, stops in ((widest, False), (widest - 1, True)):
        status, screen, out = run(one, thirty.replace("=     2 !", f"= {limit:5d} !"))
        ref.check((status != 0) == stops and ("Excessive peak overlap!" in screen) == stops,
                  f"MaxOVERL {limit}: status {status}, {screen[-600:]}")
        if stops:
            ref.check(f"th step there are {widest:5d} reflections" in out, f"MaxOVERL {limit}: the .out lacks the count")
ref.finish()
