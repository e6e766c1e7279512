"""The XY file of cardomex's SAVE_AS_XY keyword read back: counts too wide
for their column (1.5e8, 1.2e9, 1e38, -2.5e9) apart from x and whole; brucite
after TRANSF_2THETA_TO_STL with every abscissa distinct and within a tenth
of a step of sin(theta)/lambda computed by numpy; each file read back to the
same values by numpy, by cardomex's reader and by cardomex-2006's; a 2theta
pattern still written in the x column of four decimals."""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")

prog = ref.driver()
read_classic, read_newer = ref.args()[0], ref.args()[1]
root = os.environ["TELK_SOURCE_DIR"]
work = tempfile.mkdtemp(prefix="cardomex-xy-")
env = dict(os.environ, HOME=work, QT_QPA_PLATFORM="offscreen", CARDOMEX=work)
for k in ("CARDOMEX_SCRIPT", "ZANDROVI"):
    env.pop(k, None)


def save_xy(data, *keywords):
    with open(os.path.join(work, "run.cmd"), "w") as f:
        f.write(f"FILE {data} 1\n" + "".join(k + "\n" for k in keywords) + "SAVE_AS_XY\n")
    r = subprocess.run([prog, "-keywords", "run.cmd"], cwd=work, env=env, capture_output=True, text=True, timeout=60)
    stem, ext = os.path.splitext(data)
    out = os.path.join(work, f"{stem}_{ext[1:]}.XY")
    ref.check(r.returncode == 0 and os.path.exists(out), f"{data}: status {r.returncode} {r.stderr[-300:]}")
    with open(out, encoding="latin-1") as f:
        rows = [l for l in f.read().split("\n") if l.strip() and not l.startswith("!")]
    return out, rows


def values(rows):
    cols = [l.split() for l in rows]
    ref.check(all(len(c) == 2 for c in cols), f"rows not of two columns: {[l for l in rows if len(l.split()) != 2][:3]}")
    return np.array([[float(v) for v in c[:2]] for c in cols if len(c) >= 2], dtype=np.float64)


def read_back(path, want):
    """Both programs' readers give the values numpy reads, as single precision."""
    want32 = want.astype(np.float32)
    for name, cmd in (("cardomex", [read_classic, "1", path]), ("cardomex-2006", [read_newer, path])):
        r = subprocess.run(cmd, capture_output=True, text=True, timeout=60)
        pts = np.array([[float(v) for v in l.split()[:2]] for l in r.stdout.splitlines()
                        if l and l[0] not in "#ne"], dtype=np.float32)
        ok = r.returncode == 0 and pts.shape == want32.shape and np.array_equal(pts, want32)
        ref.check(ok, f"{name} reads {os.path.basename(path)}: status {r.returncode}, {pts.shape} points, "
                      f"{r.stdout[-200:]}")


# ---- Counts too wide for the count column.
counts = np.array([150000000, 1200000000, 1e38, 5, -2.5e9, 0.125], dtype=np.float32)
with open(os.path.join(work, "big.dat"), "w") as f:
    for x, y in zip(np.arange(10.5, 11.1, 0.1)[:counts.size], counts):
        f.write(f"{x:.1f} {y:.9g}\n")
path, rows = save_xy("big.dat")
got = values(rows)
ref.check(got.shape == (counts.size, 2) and np.array_equal(got[:, 1].astype(np.float32), counts),
          f"counts written {rows}")
ref.check(not any("*" in l for l in rows), f"asterisks: {rows}")
if got.shape == (counts.size, 2):
    read_back(path, got)

# ---- Brucite in sin(theta)/lambda: 7251 points of 0.02 deg, the finest step
# of the new space near 150 deg about 3e-5.
shutil.copy(os.path.join(root, "examples", "brucite", "brucite.xy"), work)
two_theta = np.loadtxt(os.path.join(work, "brucite.xy"), comments=("!", "XYDATA", "TITLE"))[:, 0]
path, rows = save_xy("brucite.xy", "WAVE 1.54056", "TRANSF_2THETA_TO_STL")
got = values(rows)
stl = np.sin(np.radians(two_theta / 2)) / 1.54056
ref.check(got.shape[0] == stl.size, f"{got.shape[0]} rows for {stl.size} points")
if got.shape[0] == stl.size:
    ref.check(np.unique(got[:, 0]).size == stl.size, f"{np.unique(got[:, 0]).size} distinct x of {stl.size}")
    step = np.diff(stl).min()
    err = np.abs(got[:, 0] - stl).max()
    ref.check(err < step / 10, f"x off sin(theta)/lambda by {err:.2e}, a step being {step:.2e}")
    read_back(path, got)

# ---- The 2theta pattern itself: x in F10.4 as ever.
path, rows = save_xy("brucite.xy")
ref.check(rows[0][:11] == "     5.0000" and len(rows[0]) == 26, f"2theta row {rows[0]!r}")

ref.finish()
