"""The XY file of cardomex's SAVE_AS_XY keyword read back: counts too wide
for their column (1.5e8, 1.2e9, 1e38, -2.5e9) apart from x and whole; brucite
after TRANSF_2THETA_TO_STL with every abscissa distinct and within a tenth
of a step of sin(theta)/lambda computed by numpy; each file read back to the
same values by numpy, by cardomex's reader and by cardomex-2006's; a 2theta
pattern still written in the x column of four decimals.  Single-peak fits
of patterns of about 1e8 counts and on 1.5e9: the _PF.XRF files without
asterisks, their columns where they were, opened by the program and read
back to the fitted points, the difference curve below the lowest count.  The XYN and XYY saves of the same counts and of brucite in
sin(theta)/lambda, under the kit's script, read back alike."""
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
    r = subprocess.run([prog, "run.cmd"], cwd=work, env=env, capture_output=True, text=True, timeout=60)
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


def read_back(path, want, form="1"):
    """Both programs' readers give the values numpy reads, as single precision."""
    want32 = want.astype(np.float32)
    for name, cmd in (("cardomex", [read_classic, form, path]), ("cardomex-2006", [read_newer, path, "9"])):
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

def save_columns(data, *keywords):
    """The XYN and XYY files of the File menu's saves, in a run under the
    kit's script: their data rows."""
    with open(os.path.join(work, "cols.cmd"), "w") as f:
        f.write(f"FILE {data} 1\n" + "".join(k + "\n" for k in keywords) + "PLOT\n")
    xyn, xyy = os.path.join(work, "cols.xyn"), os.path.join(work, "cols.xyy")
    for p in (xyn, xyy):
        if os.path.exists(p):
            os.remove(p)
    with open(os.path.join(work, "cols.script"), "w") as f:
        f.write(f"menu 119\nbutton 5 0\nselector {xyn}\nbox 1 The multicolumns cols.xyn file has been created\n"
                f"menu 120\nbutton 4 0\nselector {xyy}\nbox 1 The multicolumns cols.xyy file has been created\n"
                "close 0\nbox 1 Do you really want to quit\n")
    r = subprocess.run([prog, "cols.cmd"], cwd=work, capture_output=True, text=True, timeout=60,
                       env=dict(env, CARDOMEX_SCRIPT=os.path.join(work, "cols.script")))
    ref.check(r.returncode == 0 and os.path.exists(xyn) and os.path.exists(xyy),
              f"{data} XYN/XYY: status {r.returncode} {r.stderr[-300:]}")
    out = []
    for p in (xyn, xyy):
        with open(p, encoding="latin-1") if os.path.exists(p) else open(os.devnull) as f:
            out.append([l for l in f.read().split("\n") if l.strip() and not l.startswith("!")])
    return (xyn, out[0]), (xyy, out[1])


# ---- The XYN and XYY saves of the same counts and of brucite in
# sin(theta)/lambda, read back by both programs.
for (path, rows), form in zip(save_columns("big.dat"), ("1", "-2")):
    got = values(rows)
    whole = got.shape == (counts.size, 2)
    # an XYN Y cell on the frame's edges (the first and last x) is a missing value
    same = whole and all(g == n or (form == "1" and k in (0, counts.size - 1) and g == 0)
                         for k, (g, n) in enumerate(zip(got[:, 1].astype(np.float32), counts)))
    ref.check(same and not any("*" in l for l in rows), f"{os.path.basename(path)} counts written {rows}")
    if whole:
        read_back(path, got, form)
for (path, rows), form in zip(save_columns("brucite.xy", "WAVE 1.54056", "TRANSF_2THETA_TO_STL"), ("1", "-2")):
    got = values(rows)
    ok = got.shape[0] == stl.size
    ref.check(ok, f"{os.path.basename(path)}: {got.shape[0]} rows for {stl.size} points")
    if ok:
        ref.check(np.unique(got[:, 0]).size == stl.size, f"{path}: {np.unique(got[:, 0]).size} distinct x")
        err = np.abs(got[:, 0] - stl).max()
        ref.check(err < step / 10, f"{os.path.basename(path)}: x off sin(theta)/lambda by {err:.2e}")
        read_back(path, got, form)

# ---- Fits of about 1e8 counts, and of a peak on 1.5e9: the values too wide
# for F10.2 in an exponent form in the same columns, which the program's
# reader takes; the difference curve below the lowest count of each.
x = np.arange(20, 24.0001, 0.02)
u = (x - 22) / 0.05
for stem, base in (("big", 2e6), ("high", 1.5e9)):
    y = base + 1e8 * (0.5 * np.exp(-np.log(2) * u * u) + 0.5 / (1 + u * u))
    np.savetxt(os.path.join(work, stem + ".xy"), np.c_[x, y, np.sqrt(y)], fmt="%.6f")
    with open(os.path.join(work, "fit.cmd"), "w") as f:
        f.write(f"FILE {stem}.xy 1\nFIT_SINGLE_PEAK 20.01 23.99\n")
    r = subprocess.run([prog, "fit.cmd"], cwd=work, env=env, capture_output=True, text=True, timeout=60)
    xrf = os.path.join(work, stem + "_PF.XRF")
    if not ref.check(r.returncode == 0 and os.path.exists(xrf), f"{stem} fit: status {r.returncode} {r.stderr[-300:]}"):
        continue
    with open(xrf) as f:
        body = f.read().splitlines()[7:]
    ref.check(len(body) == x.size - 2 and not any("*" in l for l in body), f"{stem} XRF rows {body[:2]}")
    ref.check("E+" in body[0] and len(body[0]) == 97 and all(len(l) == 50 for l in body[1:]),
              f"{stem} XRF columns {body[:2]}")
    with open(os.path.join(work, "open.cmd"), "w") as f:
        f.write(f"FILE {stem}_PF.XRF 100\n")
    r = subprocess.run([prog, "open.cmd"], cwd=work, env=env, capture_output=True, text=True, timeout=60)
    ref.check(r.returncode == 0 and "Error" not in r.stderr, f"the program opens {stem}_PF.XRF: {r.returncode} {r.stderr[-300:]}")
    r = subprocess.run([read_classic, "100", xrf], capture_output=True, text=True, timeout=60)
    pts = [l.split() for l in r.stdout.splitlines()]
    heads = [i for i, w in enumerate(pts) if w[:2] == ["#", "pattern"]]
    if not ref.check(r.returncode == 0 and len(heads) >= 3, f"cardomex reads {stem}_PF.XRF: status {r.returncode} {r.stderr[-300:]}"):
        continue
    curve = lambda k: np.array([[float(v) for v in w[:2]] for w in pts[heads[k] + 1:heads[k] + x.size - 1]])
    yobs, diff = curve(0), curve(2)
    inner = y[1:-1]
    ref.check(yobs.shape == (x.size - 2, 2) and np.allclose(yobs[:, 0], x[1:-1], atol=1e-4)
              and np.allclose(yobs[:, 1], inner, rtol=1e-4), f"{stem} Yobs read back: {yobs[:3]}")
    low = inner.min() - 0.2 * (inner.max() - inner.min())
    ref.check(diff.shape == yobs.shape and np.allclose(diff[:, 1], low, rtol=1e-3),
              f"{stem} Yobs-Ycalc about {low:.6g}: {diff[:3, 1]}")

ref.finish()
