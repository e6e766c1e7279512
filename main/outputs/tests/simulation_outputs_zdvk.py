"""A simulation without a data file keeps every output and a control file that reads back.

The bundled brucite as Job 2, its title without "COMM", run without a data
file: it must end with status 0 and write the profile file (.prf), the
summary and the whole listing (with its reflection list); the control file
it writes must be run again to the same calculated profile, and keep the
job's settings.  A second case runs the same job with its data file and
checks that its rewritten file still names it.
"""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

zdvk = ref.driver()
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite")
work = tempfile.mkdtemp(prefix="simulation-")


def simulation_text():
    lines = open(os.path.join(src, "brucite.pcr")).read().split("\n")
    lines[0] = lines[0].replace("COMM ", "", 1)
    i = next(k for k, l in enumerate(lines) if l.startswith("!Job Npr")) + 1
    w = lines[i].split()
    w[0] = "2"
    lines[i] = "".join(f"{v:>4}" for v in w)
    return "\n".join(lines)


def run(folder, *argv):
    r = subprocess.run([zdvk, *argv], cwd=folder, capture_output=True, text=True, timeout=120)
    return r.returncode, r.stdout


def profile_columns(path):
    rows = []
    lines = open(path).read().split("\n")
    start = next(i for i, l in enumerate(lines) if l.startswith(" 2Theta")) + 1
    for line in lines[start:]:
        w = line.split()
        if len(w) >= 3:
            try:
                rows.append((float(w[0]), float(w[2])))
            except ValueError:
                break
    return rows


# Without a data file.
alone = os.path.join(work, "alone")
os.mkdir(alone)
open(os.path.join(alone, "brucite.pcr"), "w").write(simulation_text())
status, screen = run(alone, "brucite")
ref.check(status == 0, f"status {status}: {screen[-600:]}")
for ext in (".prf", ".sum", ".out"):
    ref.check(os.path.exists(os.path.join(alone, "brucite" + ext)), f"brucite{ext} is not written")
listing = open(os.path.join(alone, "brucite.out")).read()
ref.check("   No.  Code     H   K   L  Mult" in listing, "the listing has no reflection list")
rewritten = open(os.path.join(alone, "brucite.pcr")).read()
ref.check("!File names of data(patterns) files" not in rewritten, "the rewritten file names a data file")
first = profile_columns(os.path.join(alone, "brucite.prf"))
ref.check(len(first) > 7000, f"{len(first)} rows in the profile file")
status, screen = run(alone, "brucite")
ref.check(status == 0, f"the rewritten file: status {status}: {screen[-600:]}")
again = profile_columns(os.path.join(alone, "brucite.prf"))
ref.check(len(again) == len(first) and all(abs(a[1] - b[1]) <= 1e-3 * max(1.0, abs(a[1])) for a, b in zip(first, again)),
          "the rewritten file calculates another profile")
ref.check(open(os.path.join(alone, "brucite.pcr")).read().split("\n")[3].split()[0] == "2", "the rewritten file's Job")

# With its data file: the several-pattern layout, naming it.
data = os.path.join(work, "data")
os.mkdir(data)
shutil.copy(os.path.join(src, "brucite.xy"), data)
open(os.path.join(data, "brucite.pcr"), "w").write(simulation_text())
status, screen = run(data, "brucite", "brucite.xy")
ref.check(status == 0, f"with the data file: status {status}: {screen[-600:]}")
rewritten = open(os.path.join(data, "brucite.pcr")).read().split("\n")
k = next((i for i, l in enumerate(rewritten) if l.startswith("!File names of data(patterns) files")), None)
ref.check(k is not None and rewritten[k + 1] == "brucite.xy", "the rewritten file does not name its data file")
status, screen = run(data, "brucite")
ref.check(status == 0, f"with the data file, the rewritten file: status {status}: {screen[-600:]}")
ref.finish()
