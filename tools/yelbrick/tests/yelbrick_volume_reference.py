"""yelbrick end to end on generated single-crystal numors of the small area
detector (32 x 32 flat pixels, 488 mm) and of the large one (640 x 256
pixels of a cylinder of 760 mm): the reachable HKL range, the limits and
divisions dialogues, and the I(qh,qk,ql) volume file against a numpy
histogram of the pixels placed with the normal-beam geometry."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

import telk_reference as ref

np = ref.require("numpy")
sys.path.insert(0, os.path.join(os.environ["TELK_SOURCE_DIR"], "scripts", "generate", "numor-fixtures"))
import make_numor_fixtures as mk  # noqa: E402

EXE = ref.driver()
SMALL = dict(word="SL1", nh=32, nv=32, dist=488.0, pw=2.0, ph=2.0, kind=2)
LARGE = dict(word="SL4", nh=640, nv=256, dist=760.0, pw=2.5, ph=1.56, kind=3)
DET = SMALL
WAVE = 1.0
rng = np.random.default_rng(61106)

# Cubic cell of 5 A turned by 10 degrees about z: UB h = z (1/A).
A = 5.0
c10, s10 = np.cos(np.radians(10.0)), np.sin(np.radians(10.0))
UB = np.array([[c10, -s10, 0.0], [s10, c10, 0.0], [0.0, 0.0, 1.0]]) / A


def r3(a):
    c, s = np.cos(np.radians(a)), np.sin(np.radians(a))
    return np.array([[c, s, 0.0], [-s, c, 0.0], [0.0, 0.0, 1.0]])


def xchi(a):
    c, s = np.cos(np.radians(a)), np.sin(np.radians(a))
    return np.array([[c, 0.0, s], [0.0, 1.0, 0.0], [-s, 0.0, c]])


def pixel_hkl(gamma0, omega, chi, phi, iv, ih):
    """hkl of pixels (arrays of 1-based indices) of the detector DET."""
    d = DET
    xc, zc = (d["nh"] - 1) / 2.0, (d["nv"] - 1) / 2.0
    X = (xc - ih) * d["pw"]
    if d["kind"] == 2:  # flat
        Z = (iv - zc) * d["ph"]
        g = gamma0 + np.degrees(np.arctan2(X, d["dist"]))
        nu = np.degrees(np.arctan2(Z, np.sqrt(X * X + d["dist"] ** 2)))
    else:  # cylinder about the vertical axis
        Z = (zc - iv) * d["ph"]
        g = gamma0 + np.degrees(X / d["dist"])
        nu = np.degrees(np.arctan2(Z, d["dist"]))
    g, nu = np.radians(g), np.radians(nu)
    q = np.stack([np.sin(g) * np.cos(nu), np.cos(g) * np.cos(nu) - 1.0, np.sin(nu)]) / WAVE
    R = r3(omega) @ xchi(chi) @ r3(phi)
    z4 = R.T @ q
    return np.linalg.inv(UB) @ z4


def numor_text(numor, gamma0, chi, phi, omegas, frames):
    n = mk.Numor()
    a1, _ = mk.header_text(DET["word"], "exp106", "tester")
    n.R(numor)
    n.A(a1)
    n.A("%-72s%-8s" % ("volume run %d" % numor, "omega"))
    iv = [0] * 31
    iv[1], iv[3], iv[4], iv[6], iv[8], iv[23] = 2, 3, 1, len(omegas), 1, DET["nh"] * DET["nv"]
    n.I(iv)
    fv = [0.0] * 50
    fv[3], fv[4], fv[5], fv[6] = phi, chi, omegas[0], gamma0
    for i in range(3):
        for j in range(3):
            fv[8 + 3 * i + j] = UB[i, j]
    fv[17] = WAVE
    h0 = pixel_hkl(gamma0, omegas[0], chi, phi, np.array([DET["nv"] / 2]), np.array([DET["nh"] / 2]))[:, 0]
    fv[0:3] = list(h0)
    fv[21:24] = list(h0)
    n.F(fv)
    for k, (om, c) in enumerate(zip(omegas, frames), 1):
        n.S((k, 0, 0, 0, 0, 0))
        n.F([1000.0, 50000.0, float(c.sum()), om * 1000.0])
        n.I([int(v) for v in c])
    return n.text()


def run(cwd, *args, stdin=""):
    p = subprocess.run([EXE, *args], cwd=cwd, input=stdin, capture_output=True, text=True, timeout=120)
    return p.returncode, p.stdout + p.stderr


def nint(x):
    return np.sign(x) * np.floor(np.abs(x) + 0.5)


def make_data(data, runs, spot):
    """Numor files of DET; the hkl and count of every pixel, the range of the corners."""
    nh, nv = DET["nh"], DET["nv"]
    pixels, corners = [], []
    iv_all = np.tile(np.arange(1, nv + 1), nh)  # vertical fastest
    ih_all = np.repeat(np.arange(1, nh + 1), nv)
    for numor, g0, chi, phi, omegas in runs:
        frames = []
        for om in omegas:
            c = rng.integers(0, 40, nh * nv)
            c[(iv_all - spot[0]) ** 2 + (ih_all - spot[1]) ** 2 < spot[2] ** 2] += 3000
            frames.append(c)
            h = pixel_hkl(g0, om, chi, phi, iv_all, ih_all)
            pixels.append(np.vstack([h, c[None, :].astype(float)]))
        for iv in (1, nv):
            for ih in (1, nh):
                for om in (omegas[0], omegas[-1]):
                    corners.append(pixel_hkl(g0, om, chi, phi, np.array([iv]), np.array([ih]))[:, 0])
        (data / ("%06d" % numor)).write_text(numor_text(numor, g0, chi, phi, omegas, frames))
    corners = np.array(corners)
    return np.hstack(pixels), corners.min(axis=0), corners.max(axis=0)


def expected_volume(P, lo, hi, ndiv):
    """Pixels binned by nearest cell, averaged, empty interior cells filled: [l][k][h]."""
    step = (hi - lo) / ndiv
    m = nint((P[:3] - lo[:, None]) / step[:, None]).astype(int)
    keep = np.all((m >= 1) & (m <= ndiv[:, None]), axis=0)
    s = np.zeros(ndiv[::-1])
    n = np.zeros(ndiv[::-1])
    np.add.at(s, (m[2, keep] - 1, m[1, keep] - 1, m[0, keep] - 1), np.trunc(P[3, keep]))
    np.add.at(n, (m[2, keep] - 1, m[1, keep] - 1, m[0, keep] - 1), 1)
    avg = np.where(n > 0, s / np.maximum(n, 1), 0.0)
    want = avg.copy()
    inner = avg[1:-1, 1:-1, 1:-1] < 0.001
    nb = (avg[1:-1, 1:-1, :-2] + avg[1:-1, 1:-1, 2:] + avg[1:-1, :-2, 1:-1] + avg[1:-1, 2:, 1:-1]
          + avg[:-2, 1:-1, 1:-1] + avg[2:, 1:-1, 1:-1]) / 6.0
    want[1:-1, 1:-1, 1:-1] = np.where(inner, nb, avg[1:-1, 1:-1, 1:-1])
    return want, n


def compare_volume(path, P, lo, hi, ndiv, what):
    ref.check(path.exists(), what + ": volume file named after the first and last numor")
    if not path.exists():
        return
    b = path.read_bytes()
    ref.check(len(b) == 112 + 4 * ndiv.prod(), what + ": file size %d" % len(b))
    ref.check(b[:80] == b"Z_HKL Binary File" + b" " * 63, what + ": header text")
    met = struct.unpack("<5f", b[80:100])
    ref.check(np.allclose(met, [20.0, 20.0, 20.0, 90.0, 90.0], atol=1e-3), what + ": reciprocal metric %s" % (met,))
    ref.check(struct.unpack("<3i", b[100:112]) == tuple(ndiv), what + ": divisions")
    vol = np.frombuffer(b[112:], dtype="<f4").reshape(ndiv[::-1])
    want, n = expected_volume(P, lo, hi, ndiv)
    ref.check(n.sum() > 1000 and (n == 0).sum() > 0, what + ": the grid has filled and empty cells")
    # A pixel within single-precision rounding of a cell boundary may fall on
    # either side: a few cells per thousand, by little.
    bad = ~np.isclose(vol, want, rtol=1e-4, atol=1e-3)
    ref.check(bad.sum() <= max(2, vol.size // 1000), what + ": %d of %d cells differ from numpy, first %s" % (
        bad.sum(), vol.size, [(vol[i], want[i]) for i in map(tuple, np.argwhere(bad)[:4])]))


root = Path(tempfile.mkdtemp(prefix="yelbrick_vol_"))
try:
    data = root / "data"
    data.mkdir()
    runs = [(4711, 40.0, 0.0, 0.0, [10.0, 10.3, 10.6, 10.9]), (4712, 40.0, 5.0, 20.0, [12.0, 12.4, 12.8])]
    P, hmin, hmax = make_data(data, runs, (12, 20, 3))

    # End of input at the first prompt: the range printed, no file, status 0.
    w = root / "eof"
    w.mkdir()
    args = ["-ins", "SL1", "-dir", str(data), "-num", "4711", "4712", "-cod", "v"]
    rc, out = run(w, *args)
    ref.check(rc == 0 and "End of input" in out and not list(w.glob("Z_hkl*")), "end of input:\n" + out)
    line = [l for l in out.splitlines() if "HKL range" in l]
    ref.check(len(line) == 1, "one range line:\n" + out)
    if line:
        t = line[0].replace("(", " ").replace(")", " ").replace("=", " ").split()
        nums = [float(x) for x in t if x.replace(".", "").replace("-", "").isdigit()]
        ref.check(np.allclose(nums[:3], hmin, atol=2e-3) and np.allclose(nums[3:6], hmax, atol=2e-3),
                  "reachable range %s against numpy %s %s" % (nums, hmin, hmax))
    cell = [l for l in out.splitlines() if "Cell parameters" in l]
    ref.check(cell and np.allclose([float(x) for x in cell[0].split(":")[1].split()], [5, 5, 5, 90, 90, 90],
                                   atol=2e-3), "cell from UB: %s" % cell)

    # The dialogues: limits out of range, crossed, then good; divisions
    # refused (zero, words, over 0.5 GB) before good ones.
    lo = np.round(hmin, 3) + 0.02
    hi = np.round(hmax, 3) - 0.02
    ndiv = np.array([9, 7, 6])
    f3 = lambda v: " ".join("%.4f" % x for x in v)  # noqa: E731
    answers = [f3(lo - 0.5), f3(hi), f3(lo), f3(np.array([lo[0], hi[1], lo[2]])) + " ", f3(lo), f3(hi),
               "0 4 4", "a b c", "500 500 501", " ".join(str(x) for x in ndiv), ""]
    w = root / "vol"
    w.mkdir()
    rc, out = run(w, *args, stdin="\n".join(answers) + "\n")
    ref.check(rc == 0, "volume run ended with %d:\n%s" % (rc, out[-2000:]))
    ref.check(out.count("given hmin,hmax out of range!") == 1, "limits out of range warned once")
    ref.check(out.count("All hmin components have to be lower") == 1, "crossed limits warned once")
    ref.check("has to be at least 1" in out and "Three integers are needed" in out
              and "More than 0.5 GigaBytes!" in out, "divisions refused:\n" + out)
    compare_volume(w / "Z_hkl_004711_004712.bin", P, lo, hi, ndiv, "small detector")

    # A UB file replaces the numors' matrix (a 4 A cell); a singular one is refused.
    w = root / "ubfile"
    w.mkdir()
    (w / "ub4.raf").write_text("".join(" ".join("%.7f" % x for x in row) + "\n" for row in UB * 1.25) + "1.0\n")
    (w / "zero.raf").write_text("0 0 0\n0 0 0\n0 0 0\n")
    rc, out = run(w, *args, "-mat", "ub4.raf")
    cell = [l for l in out.splitlines() if "Cell parameters" in l]
    ref.check(rc == 0 and cell and abs(float(cell[0].split(":")[1].split()[0]) - 4.0) < 1e-3,
              "cell of the UB file:\n" + out)
    rc, out = run(w, *args, "-mat", "zero.raf", stdin="\n")
    ref.check(rc != 0 and "Singular UB or Setting Matrix" in out and not list(w.glob("Z_hkl*")),
              "singular UB refused:\n" + out)

    # The large cylindrical detector: 640 x 256 pixels, not square.
    DET = LARGE
    ldata = root / "large"
    ldata.mkdir()
    P, hmin, hmax = make_data(ldata, [(5001, 50.0, 3.0, 10.0, [20.0, 20.5])], (100, 300, 6))
    lo = np.round(hmin, 3) + 0.01
    hi = np.round(hmax, 3) - 0.01
    ndiv = np.array([24, 30, 20])
    w = root / "large_run"
    w.mkdir()
    rc, out = run(w, "-ins", "SL4", "-dir", str(ldata), "-num", "5001", "-cod", "v",
                  stdin="%s\n%s\n%s\n\n" % (f3(lo), f3(hi), " ".join(str(x) for x in ndiv)))
    ref.check(rc == 0 and "Warning" not in out, "large detector run:\n" + out[-1500:])
    compare_volume(w / "Z_hkl_005001_005001.bin", P, lo, hi, ndiv, "large detector")
finally:
    shutil.rmtree(root, ignore_errors=True)
ref.finish()
