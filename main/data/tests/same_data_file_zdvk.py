"""Two patterns of one control file naming the same data file, through zdvk.

brucite_twice.pcr refines brucite.xy twice (weights 0.5 and 0.5, a scale,
a background and a W of each pattern, the cell and one z shared).  An x, y,
sigma file is read to its end by the first pattern, so the second reads it
again from its start: both patterns hold the same points and refine to the
same figures, which are also those of a run whose second pattern names a
copy of the file.
"""
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
zdvk = ref.driver()
src = os.environ["TELK_SOURCE_DIR"]
work = tempfile.mkdtemp(prefix="same-data-file-")
shutil.copy(os.path.join(src, "examples", "brucite", "brucite.xy"), work)
shutil.copy(os.path.join(work, "brucite.xy"), os.path.join(work, "copy.xy"))
with open(os.path.join(src, "main", "data", "tests", "data", "brucite_twice.pcr")) as f:
    PCR = f.read()


def read(name):
    with open(os.path.join(work, name)) as f:
        return f.read()


def run(code, pcr):
    with open(os.path.join(work, code + ".pcr"), "w") as f:
        f.write(pcr)
    r = subprocess.run([zdvk, code], cwd=work, capture_output=True, text=True, timeout=120)
    ref.check(r.returncode == 0 and "End of file" not in r.stdout,
              f"{code}: zdvk ended with status {r.returncode}: {r.stdout[-800:]}")
    return read(code + ".sum") if os.path.exists(os.path.join(work, code + ".sum")) else ""


def figures(summary, k):
    """Rp, Rwp, Rexp, Chi2 of every reliability block of pattern k."""
    out = []
    for block in re.split(r"\n \s*==> ", summary):
        if re.match(r"RELIABILITY FACTORS .* FOR PATTERN:\s+%d\b" % k, block):
            out += [[float(v) for v in re.findall(r"[-\d.]+(?:E[-+]\d+)?", l)[:4]]
                    for l in block.splitlines() if l.startswith(" => Rp:")]
    return np.array(out)


def parameters(summary, k):
    """The values (not their deviations) of pattern k's profile block."""
    m = re.search(r"PROFILE PARAMETERS FOR PATTERN#\s+%d\n(.*?)\n \s*==> " % k, summary, re.S)
    if not m:
        return np.array([])
    return np.array([float(re.findall(r"-?\d+\.\d+", l)[-2]) for l in m.group(1).splitlines()
                     if len(re.findall(r"-?\d+\.\d+", l)) >= 2])


def prf_points(name):
    rows = [l.split("\t") for l in read(name).splitlines()[4:]]
    return np.array([[float(v) for v in w[:3]] for w in rows if len(w) == 5])


same = run("same", PCR)
f1, f2 = figures(same, 1), figures(same, 2)
ref.check(len(f1) == 4 and f1.shape == f2.shape and np.array_equal(f1, f2),
          f"the two patterns of one file refine to different figures:\n{f1}\n{f2}")
ref.check(len(f1) == 4 and f1[0][1] < 25.0, f"brucite does not refine (Rp, Rwp, Rexp, Chi2: {f1[:1]})")
p1, p2 = parameters(same, 1), parameters(same, 2)
ref.check(len(p1) > 20 and p1.shape == p2.shape and np.allclose(p1, p2, rtol=1e-6),
          f"the two patterns refine to different profile parameters:\n{p1}\n{p2}")
ref.check(same.count("No. of points:   7251") == 2, "both patterns should hold the 7251 points of brucite.xy")
if os.path.exists(os.path.join(work, "same_2.prf")):
    a, b = prf_points("same_1.prf"), prf_points("same_2.prf")
    ref.check(len(a) == 7251 and a.shape == b.shape and np.array_equal(a[:, :2], b[:, :2]),
              "the observed points of the two .prf files differ")
else:
    ref.check(False, "no .prf of pattern 2")

# The same job with the second pattern on a copy of the file.
copy = run("copy", PCR.replace("brucite.xy\nbrucite.xy\n", "brucite.xy\ncopy.xy\n", 1))
ref.check(np.array_equal(figures(copy, 1), f1) and np.array_equal(figures(copy, 2), f2),
          "reading one file twice gives other figures than reading two copies")

# Iwg 3 in pattern 2 only: its listing block shows pattern 2's coefficients.
wght = PCR.replace("   0   7  -5   0   0   1   0   0   0   0   0   0   0   0  !-> Patt#: 2\n!\n",
                   "   0   7  -5   0   0   1   3   0   0   0   0   0   0   0  !-> Patt#: 2\n!\n"
                   "WGHT    0.1000   0.2000   0.0000   0.3000   0.0000   0.5000  fixed\n", 1)
ref.check(wght != PCR, "the job line of pattern 2 was not found")
run("wght", wght.replace("\n  4  0.10  0.80", "\n  1  0.10  0.80", 1))
lines = [l for l in read("wght.out").splitlines() if l.startswith("    WGHT ")]
ref.check(lines == ["    WGHT                               0.1000   0.2000   0.3000   0.5000"],
          f"the WGHT line of pattern 2: {lines}")

ref.finish()
