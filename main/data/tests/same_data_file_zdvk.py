"""Two patterns of one control file naming the same data file, through zdvk.

brucite_twice.pcr refines two patterns (weights 0.5 and 0.5, a scale, a
background and a W of each pattern, the cell and one z shared).  While the
next pattern names the same file, the file stays open and the next pattern
reads on from where the last one stopped:
- two.dat holds two blocks of free-format intensities (Ins 0), the second
  twice the first: the two patterns refine to the figures of a run whose
  patterns name the blocks as two files;
- brucite.xy (Ins 10) is read to its end by the first pattern, so the second
  meets the end of the file in its heading and the run stops with exit 1.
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
with open(os.path.join(src, "main", "data", "tests", "data", "brucite_twice.pcr")) as f:
    PCR = f.read()


def read(name):
    with open(os.path.join(work, name)) as f:
        return f.read()


def run(code, pcr):
    with open(os.path.join(work, code + ".pcr"), "w") as f:
        f.write(pcr)
    return subprocess.run([zdvk, code], cwd=work, capture_output=True, text=True, timeout=120)


def refined(code, pcr):
    r = run(code, pcr)
    ref.check(r.returncode == 0, f"{code}: zdvk ended with status {r.returncode}: {r.stdout[-800:]}")
    return read(code + ".sum") if os.path.exists(os.path.join(work, code + ".sum")) else ""


def figures(summary, k):
    """Rp, Rwp, Rexp, Chi2 of every reliability block of pattern k."""
    out = []
    for block in re.split(r"\n \s*==> ", summary):
        if re.match(r"RELIABILITY FACTORS .* FOR PATTERN:\s+%d\b" % k, block):
            out += [[float(v) for v in re.findall(r"[-\d.]+(?:E[-+]\d+)?", l)[:4]]
                    for l in block.splitlines() if l.startswith(" => Rp:")]
    return np.array(out)


# Free-format blocks: a header line, then the intensities.
y = [float(l.split()[1]) for l in read("brucite.xy").splitlines()[6:] if l.strip()]
def block(factor):
    body = "\n".join(" ".join(f"{factor * v:.1f}" for v in y[i:i + 10]) for i in range(0, len(y), 10))
    return "   5.0000   0.020000   150.0000\n" + body + "\n"
for name, text in (("two.dat", block(1) + block(2)), ("b1.dat", block(1)), ("b2.dat", block(2))):
    with open(os.path.join(work, name), "w") as f:
        f.write(text)
ins0 = PCR.replace("   3  10   0   0   0  !-> Patt#: ", "   3   0   0   0   0  !-> Patt#: ")

two = refined("two", ins0.replace("brucite.xy\nbrucite.xy\n", "two.dat\ntwo.dat\n", 1))
f1, f2 = figures(two, 1), figures(two, 2)
ref.check(len(f1) == 4 and f1.shape == f2.shape and f1[0][1] < 25.0,
          f"two blocks of one file do not refine:\n{f1}\n{f2}")
ref.check(two.count("No. of points:   7251") == 2, "both patterns should hold 7251 points")
apart = refined("apart", ins0.replace("brucite.xy\nbrucite.xy\n", "b1.dat\nb2.dat\n", 1))
ref.check(np.array_equal(figures(apart, 1), f1) and np.array_equal(figures(apart, 2), f2),
          f"two blocks of one file give other figures than two files:\n{figures(apart, 1)}\n{figures(apart, 2)}")

# An x, y file read to its end leaves nothing for the next pattern.
r = run("same", PCR)
ref.check(r.returncode == 1, f"same: zdvk ended with status {r.returncode}")
ref.check(" End of file in the heading of the data file: brucite.xy" in r.stdout,
          f"same: the end of the file is not named: {r.stdout[-600:]}")

ref.finish()
