"""cardomex in keyword mode on files that must not be misread: numbers with
decimal commas between semicolons and four points on one line are refused
with the file and the line; a byte-order mark before the first point is
skipped.  SAVE_AS_XY after FILE of a profile result writes the observed
profile (every point, against brucite.xy by numpy, x shifted by the refined zero), not its reflections."""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")

prog = ref.driver()
zdvk = ref.args()[0]
root = os.environ["TELK_SOURCE_DIR"]
work = tempfile.mkdtemp(prefix="cardomex-reading-")
env = dict(os.environ, HOME=work, QT_QPA_PLATFORM="offscreen", CARDOMEX=work)
for k in ("CARDOMEX_SCRIPT", "ZANDROVI"):
    env.pop(k, None)


def keywords(lines):
    with open(os.path.join(work, "run.cmd"), "w") as f:
        f.write(lines)
    return subprocess.run([prog, "run.cmd"], cwd=work, env=env, capture_output=True, text=True,
                          timeout=120)


def xy_rows(path):
    if not os.path.exists(path):
        return np.zeros((0, 2))
    with open(path, encoding="latin-1") as f:
        rows = [l.split() for l in f.read().split("\n") if l.strip() and not l.startswith("!")]
    return np.array([[float(v) for v in r[:2]] for r in rows]).reshape(-1, 2)


bad = {"semicolons.xy": ("10,0000;179,0000\n10,0100;180,0000\n10,0200;181,0000\n10,0300;182,0000\n",
                         "decimal commas", 1),
       "late_semicolons.xy": ("! counts\n10.0000 179.0000\n10,0100;180,0000\n", "decimal commas", 3),
       "pairs.xy": ("10.0 100 10.1 110 10.2 120 10.3 130\n", "holds 8 numbers", 1)}
for name, (text, why, line) in bad.items():
    with open(os.path.join(work, name), "w") as f:
        f.write(text)
    r = keywords(f"FILE {name} 1\nSAVE_AS_XY\n")
    ref.check(r.returncode != 0 and why in r.stderr and f"({name}, line {line})" in r.stderr and
              not os.path.exists(os.path.join(work, name.replace(".xy", "_xy.XY"))),
              f"{name}: status {r.returncode}, {r.stderr[-300:]}")

# A byte-order mark: the first point is kept.
with open(os.path.join(work, "marked.xy"), "wb") as f:
    f.write(b"\xef\xbb\xbf10.0 100\n10.1 110\n10.2 120\n10.3 130\n")
r = keywords("FILE marked.xy 1\nSAVE_AS_XY\n")
got = xy_rows(os.path.join(work, "marked_xy.XY"))
ref.check(r.returncode == 0 and got.shape == (4, 2) and np.allclose(got, [[10, 100], [10.1, 110], [10.2, 120], [10.3, 130]]),
          f"marked.xy: status {r.returncode}, {got}")

# The profile result of brucite.
for f in ("brucite.pcr", "brucite.xy"):
    shutil.copy(os.path.join(root, "examples", "brucite", f), work)
r = subprocess.run([zdvk, "brucite", "brucite.xy"], cwd=work, env=dict(env, ZANDROVI=os.path.join(root, "suite")),
                   capture_output=True, text=True, timeout=240)
ref.check(r.returncode == 0, f"zdvk brucite: status {r.returncode}")
r = keywords("FILE brucite.prf 101\nSAVE_AS_XY\n")
got = xy_rows(os.path.join(work, "brucite_prf.XY"))
obs = np.loadtxt(os.path.join(work, "brucite.xy"), comments="!", skiprows=2)
# The profile file's x carries the refined zero shift: one offset for all.
shift = got[:, 0] - obs[:, 0] if got.shape == obs.shape else np.ones(1)
ref.check(r.returncode == 0 and got.shape == obs.shape and np.ptp(shift) < 2e-4 and abs(shift[0]) < 0.05 and
          np.allclose(got[:, 1], obs[:, 1], rtol=1e-5, atol=1e-3),
          f"SAVE_AS_XY of brucite.prf: status {r.returncode}, {len(got)} rows of {len(obs)} points, first {got[:2]}")
ref.finish()
