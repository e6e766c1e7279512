"""yelbrick end to end on generated numors of the instrument of 128 tubes of
128 vertical cells (PL3): the detector image file and the vertically
integrated pattern against numpy, a synthetic Debye-Scherrer ring landing at
its 2theta, a tube-pair calibration and its image, excluded tubes, the band
of cells."""
import math
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import libm
import telk_reference as ref

np = ref.require("numpy")
sys.path.insert(0, os.path.join(os.environ["TELK_SOURCE_DIR"], "scripts", "generate", "numor-fixtures"))
import make_numor_fixtures as mk  # noqa: E402

EXE = ref.driver()
F = np.float32


acosf, cos_libm = libm.acosf, libm.cos
NT = NC = 128
rng = np.random.default_rng(61107)

# cos of the elevation of each cell: 300 mm high at 1500 mm.
COS_PSI = np.array([math.cos(math.atan2(c * 300.0 / 127.0 - 150.0, 1500.0)) for c in range(NC)])


def numor_text(numor, angles, monitors, counts, temp=295.0, times=None):
    """counts: frames x tubes x image cells; written in raw order; times in ms (1000 each by default)."""
    n = mk.Numor()
    a1, _ = mk.header_text("PL3", "exp107", "tester")
    n.R(numor)
    n.A(a1)
    n.A("%-72s%-8s" % ("ring run %d" % numor, "2theta"))
    iv = [0] * 31
    iv[3], iv[4], iv[6], iv[8], iv[23] = 3, 1, len(angles), 5, NT * NC
    n.I(iv)
    fv = [0.0] * 50
    fv[17] = 1.594
    fv[45], fv[46], fv[47] = temp + 1.0, temp + 0.5, temp
    n.F(fv)
    for a, m, c, t in zip(angles, monitors, counts, times if times is not None else [1000.0] * len(angles)):
        raw = c.copy()
        raw[1::2] = raw[1::2, ::-1]  # even tubes (1-based) are read from their far end
        n.S()
        n.F([float(t), float(m), float(raw.sum()), a * 1000.0])
        n.I([int(v) for v in raw.ravel()])
    return n.text()


def tube_angles(angles, pos=None):
    """2theta of every tube at every frame, in single precision as read."""
    t0 = (F(np.array(angles) * 1000.0) * F(0.001)).astype(F)
    off = np.asarray(pos, dtype=F) if pos is not None else (F(-1.25) * np.arange(NT, dtype=F)).astype(F)
    return (t0[:, None] + off[None, :]).astype(F)


def ring_counts(tth, rings, bg=20.0, amp=4000.0, width=0.12):
    """frames x tubes x cells: Debye-Scherrer rings seen by every cell."""
    cos_true = COS_PSI[None, None, :] * np.cos(np.radians(tth.astype(float)))[:, :, None]
    t = np.degrees(np.arccos(np.clip(cos_true, -1, 1)))
    c = np.full(t.shape, bg)
    for r in rings:
        c += amp * np.exp(-0.5 * ((t - r) / width) ** 2)
    return rng.poisson(c).astype(float)


def nint(x):
    return np.sign(x) * np.floor(np.abs(x) + 0.5)


def reference(numors, norm=None, eff=None, on=None, pos=None, excl=(), percent=100.0):
    """The image (grid x cells) and the pattern, step by step in numpy."""
    eff = np.ones((NT, NC), F) if eff is None else eff.astype(F)
    on = np.ones((NT, NC), bool) if on is None else on & (eff != 0)
    norm_mon = F(norm) if norm else F(numors[0]["mon"][0])
    tths = [tube_angles(n["ang"], pos) for n in numors]
    nf_max = max(len(n["ang"]) for n in numors)
    tmax = max(t.max() for t in tths)
    npts = NC * nf_max
    step = int(nint(1000.0 * float(tmax) / (npts - 1)))
    grid = (np.arange(npts) * step + 50).astype(F) * F(0.001)
    image = np.zeros((npts, NC))
    hits = np.zeros(npts)
    use = on.copy()
    for d in excl:
        use[d - 1] = False
    for n, tth in zip(numors, tths):
        s = (norm_mon / np.asarray(n["mon"], F)).astype(F)
        img = (n["counts"].astype(F) * s[:, None, None] / eff[None]).astype(F)
        for f in range(len(n["ang"])):
            p = max(f - 1, 0)
            t, tp = tth[f], tth[p]
            inside = (t >= grid[0]) & (t < F(grid[-1] + F(step) * F(0.001)))  # the last step belongs to the last point
            j = np.clip(np.searchsorted(grid, t, side="left") - 1, 0, npts - 1)
            delta = t - tp
            val = np.where(np.abs(delta)[:, None] <= 0.1, img[f],
                           img[p] + ((grid[j] - tp) / np.where(delta == 0, 1, delta))[:, None] * (img[f] - img[p]))
            for d in range(NT):
                if not inside[d]:
                    continue
                cells = use[d]
                image[j[d], cells] += val[d, cells]
                hits[j[d]] += cells.sum()
    w = on.sum() / np.maximum(hits, 1)
    image *= w[:, None]
    var = image * w[:, None]
    half = int(min(max(nint(0.64 * percent), 1), 64))
    band = np.arange(64 - half, 64 + half)
    last = npts - 1
    u = cos_libm(grid[:last].astype(float) * 0.017453292519943295)
    y = np.zeros(last)
    v = np.zeros(last)
    cnt = np.zeros(last)
    # The corrected angles in single precision, as the program forms them.
    u = u.astype(F)
    gstep = F(step) * F(0.001)
    for c in band:
        t = (acosf((F(COS_PSI[c]) * u).astype(F)).astype(float) * (180.0 / np.pi)).astype(F)
        jj = nint(((t - F(0.05)) / gstep).astype(F)).astype(int)
        ok = (jj >= 0) & (jj < last)
        np.add.at(y, jj[ok], image[:last][ok, c])
        np.add.at(v, jj[ok], var[:last][ok, c])
        np.add.at(cnt, jj[ok], 1)
    m = np.maximum(cnt, 1)
    return dict(grid=grid, image=image, tmax=float(tmax), y=y / m, sigma=np.sqrt(v / m ** 2), band=(band[0] + 1, band[-1] + 1),
                step=step * 0.001)


def read_image(path):
    b = np.fromfile(path, dtype="<i4")
    return b[0], b[1], b[2:].reshape(b[1], b[0])


def read_xys(path):
    rows = []
    for line in Path(path).read_text().splitlines():
        w = line.split()
        if len(w) == 3:
            try:
                rows.append([float(x) for x in w])
            except ValueError:
                pass
    return np.array(rows)


def run(cwd, *args, stdin="\n"):
    p = subprocess.run([EXE, *args], cwd=cwd, input=stdin, capture_output=True, text=True, timeout=300)
    return p.returncode, p.stdout + p.stderr


def calibration_text(pos, eff, on_pairs):
    """The tube-pair calibration: angles, zones of each pair, efficiencies."""
    lines = ["# tube calibration", "angles"]
    for i in range(0, NT, 6):
        lines.append(" ".join("%.4f" % x for x in pos[i:i + 6]))
    lines.append("zones")
    lines += ["%d %d %d %d" % z for z in on_pairs]
    lines.append("efficiencies")
    for d in range(NT):
        e = eff[d] if d % 2 == 0 else eff[d][::-1]
        for i in range(0, NC, 6):
            lines.append(" ".join("%.5f" % x for x in e[i:i + 6]))
    return "\n".join(lines) + "\n"


root = Path(tempfile.mkdtemp(prefix="yelbrick_img_"))
try:
    data = root / "data"
    data.mkdir()
    # Numor 1: 25 frames of 0.05 degrees, tube 1 up to 160.013 degrees (no
    # tube ever on a grid point), two rings, monitors that vary.
    rings = [40.0, 130.0]
    ang1 = [158.813 + 0.05 * f for f in range(25)]
    mon1 = rng.integers(900, 1100, 25).astype(float)
    mon1[1] = 2 * mon1[0]
    c1 = ring_counts(tube_angles(ang1), rings)
    (data / "003001").write_text(numor_text(3001, ang1, mon1, c1))
    # Numor 2: 8 frames of 0.15 degrees, values interpolated between frames.
    ang2 = [150.013 + 0.15 * f for f in range(8)]
    mon2 = rng.integers(900, 1100, 8).astype(float)
    c2 = ring_counts(tube_angles(ang2), [60.0])
    (data / "003002").write_text(numor_text(3002, ang2, mon2, c2))
    n1 = dict(ang=ang1, mon=mon1, counts=c1)
    n2 = dict(ang=ang2, mon=mon2, counts=c2)

    def compare(w, label, want, what):
        ref.check((w / "pl3.bin").exists() and (w / label).exists(), what + ": files written")
        if not (w / label).exists():
            return
        nc, npts, img = read_image(w / "pl3.bin")
        ref.check(nc == NC and npts == len(want["grid"]), what + ": image size %d x %d" % (nc, npts))
        diff = np.abs(img - nint(want["image"]))
        ref.check((diff > 1).sum() == 0 and (diff > 0).mean() < 1e-3,
                  what + ": image against numpy (%d cells off)" % (diff > 0).sum())
        got = read_xys(w / label)
        # The last grid point is never written, nor points beyond the largest 2theta.
        n = int((want["grid"][:npts - 1] <= want["tmax"] + 1e-4).sum())
        ref.check(len(got) == n, what + ": %d points written, %d expected" % (len(got), n))
        if len(got) != n:
            return None
        ref.check(np.allclose(got[:, 0], want["grid"][:n], atol=1e-4), what + ": 2theta grid")
        for col, key in ((1, "y"), (2, "sigma")):
            bad = ~np.isclose(got[:, col], want[key][:n], rtol=1e-4, atol=2e-4)
            ref.check(not bad.any(), what + ": %s against numpy, %d points differ, first %s" %
                      (key, bad.sum(), [(got[i, 0], got[i, col], want[key][i]) for i in np.flatnonzero(bad)[:3]]))
        return got

    # The rings: every cell moved to its cone lands the peak at the ring.
    w = root / "ring"
    w.mkdir()
    rc, out = run(w, "-ins", "PL3", "-dir", str(data), "-num", "3001", "-cod", "r")
    ref.check(rc == 0, "ring run ended with %d:\n%s" % (rc, out[-1500:]))
    want = reference([n1])
    got = compare(w, "r_003001.xys", want, "ring run")
    ref.check(" => Vertical Integration between cells:    1 128" in out, "whole detector integrated")
    if got is not None:
        for r in rings:
            sel = np.abs(got[:, 0] - r) < 2.0
            x, y = got[sel, 0], got[sel, 1]
            ref.check(abs(x[np.argmax(y)] - r) <= want["step"] + 1e-6, "ring at %.1f lands at %.3f" % (r, x[np.argmax(y)]))
            half = x[y > (y.max() + np.median(y)) / 2]
            ref.check(half.max() - half.min() < 0.6, "ring at %.1f stays sharp (%.2f wide)" % (r, half.max() - half.min()))

    # Interpolated frames, a monitor to normalise to, a band of 40 cells and two tubes left out.
    w = root / "interp"
    w.mkdir()
    rc, out = run(w, "-ins", "PL3", "-dir", str(data), "-num", "3002", "-cod", "i", "-nor", "5000",
                  "-per", "31.25", "-dex", "3", "70")
    ref.check(rc == 0 and " => Vertical Integration between cells:   45  84" in out, "band of 40 cells:\n" + out[-1500:])
    compare(w, "i_003002.xys", reference([n2], norm=5000.0, excl=(3, 70), percent=31.25), "interpolated run")

    # Time normalisation: every frame taken to a counting time of 2 s,
    # whatever its monitor (the frames' times vary, their monitors too).
    times = rng.integers(500, 1500, 8).astype(float)
    (data / "003004").write_text(numor_text(3004, ang2, 3.0 * mon2, c2, times=times))
    w = root / "time"
    w.mkdir()
    rc, out = run(w, "-ins", "PL3", "-dir", str(data), "-num", "3004", "-cod", "t", "-tor", "2")
    ref.check(rc == 0, "time-normalised run ended with %d:\n%s" % (rc, out[-1500:]))
    compare(w, "t_003004.xys", reference([dict(ang=ang2, mon=times * 0.001, counts=c2)], norm=2.0),
            "time-normalised run")

    # A tube-pair calibration: offsets, efficiencies (one of them 0 on an
    # active cell), zones; its image written beside the pattern.
    pos = (-1.25 * np.arange(NT) + rng.uniform(-0.02, 0.02, NT)).round(4)
    eff = rng.uniform(0.8, 1.2, (NT, NC)).round(3) + 0.0002  # 1000 x eff never a half
    eff[4, 10] = 0.0
    pairs = [(3, 126, 131, 254)] * (NT // 2)
    on = np.zeros((NT, NC), bool)
    for t in range(0, NT, 2):
        a, b, c, d = pairs[t // 2]
        on[t, a - 1:b] = True
        on[t + 1, 257 - d - 1:257 - c] = True
    (w / "tubes.cal").write_text(calibration_text(pos, eff, pairs))
    rc, out = run(w, "-ins", "PL3", "-dir", str(data), "-num", "3001", "-cod", "c", "-cal", "tubes.cal")
    ref.check(rc == 0, "calibrated run:\n" + out[-1500:])
    cal_img = np.fromfile(w / "calib_pl3.bin", dtype="<i4") if (w / "calib_pl3.bin").exists() else np.zeros(2)
    ref.check(len(cal_img) == 2 + NT * NC and list(cal_img[:2]) == [128, 128], "calibration image size")
    if len(cal_img) == 2 + NT * NC:
        bad = cal_img[2:].reshape(NT, NC) != np.where(on, nint(F(1000) * eff.astype(F)), 0)
        ref.check(not bad.any(), "calibration image: 1000 x efficiency on active cells; %d differ, first %s" %
                  (bad.sum(), [(d + 1, c + 1, cal_img[2 + d * NC + c], eff[d, c], on[d, c])
                               for d, c in np.argwhere(bad)[:4]]))
    compare(w, "c_003001.xys", reference([n1], eff=eff, on=on, pos=pos), "calibrated run")
    ref.check("Cell 11 of tube 5 has efficiency 0" in (w / "yelbrick.log").read_text(), "zero efficiency logged")

    # Two numors of one group (-add): one image of both.
    w = root / "both"
    w.mkdir()
    rc, out = run(w, "-ins", "PL3", "-dir", str(data), "-num", "3001", "3002", "-cod", "b", "-add")
    ref.check(rc == 0, "added run:\n" + out[-1500:])
    compare(w, "b_0001.xys", reference([n1, n2]), "two numors added")

    # Frames whose tubes travel over 1.25 degrees: no file, the older one kept.
    (data / "003003").write_text(numor_text(3003, [100.0 + 0.06 * f for f in range(25)], [1000.0] * 25,
                                            np.zeros((25, NT, NC))))
    w = root / "bad"
    w.mkdir()
    (w / "x_003003.xys").write_text("old\n")
    rc, out = run(w, "-ins", "PL3", "-dir", str(data), "-num", "3003", "-cod", "x")
    ref.check(rc != 0 and "frames and step for each frame are incompatible" in out and not (w / "pl3.bin").exists()
              and (w / "x_003003.xys").read_text() == "old\n", "travel over 1.25 degrees refused:\n" + out[-1500:])
finally:
    shutil.rmtree(root, ignore_errors=True)
ref.finish()
