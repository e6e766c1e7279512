"""sulvenor end to end on thpp.hkl (HKLF 4, P 1 21/n 1, the smtbx test data of
python3-cctbx): means against cctbx merge_equivalents(algorithm="gaussian") on
the same clamped values, sigmas and R-internal against the same groups in
numpy, the absences against cctbx's, the file layouts written from it, and
bad input (one message, non-zero status, older files intact)."""
import atexit
import math
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
cctbx_crystal, cctbx_miller, flex = None, None, None
from cctbx import crystal as cctbx_crystal  # noqa: E402
from cctbx import miller as cctbx_miller  # noqa: E402
from cctbx.array_family import flex  # noqa: E402

EXE = ref.driver()
HKL = "/usr/lib/python3/dist-packages/smtbx/regression/test_data/thpp.hkl"
if not os.path.exists(HKL):
    print("SKIP: thpp.hkl of python3-cctbx not found")
    raise SystemExit(77)
CELL = (6.9196, 14.5749, 9.7248, 90.0, 90.637, 90.0)
LAMBDA = 0.71073
SG = "P 1 21/n 1"


def read_hkl(path):
    rows = []
    with open(path) as f:
        for line in f:
            if not line.strip():
                break
            h, k, l = int(line[0:4]), int(line[4:8]), int(line[8:12])
            if h == k == l == 0:
                break
            rows.append((h, k, l, float(line[12:20]), float(line[20:28])))
    return rows


def clamp(i, s):
    i = max(np.float32(i), np.float32(0.0001))
    if s < 0.00001:
        s = math.sqrt(abs(i))
    return float(np.float32(i)), float(np.float32(s))


def run(cwd, *args, stdin="\n"):
    return subprocess.run([EXE, *args], cwd=cwd, input=stdin, capture_output=True, text=True)


def control(cwd, name, inp, code, fmt, extra=()):
    lines = ["thpp reduction", "INPUT " + inp, "OUTPT " + code, "CELL  %s" % " ".join(map(str, CELL)),
             "WAVE  %s" % LAMBDA, "SPGR  " + SG, "HKL_T %d" % fmt, *extra]
    with open(os.path.join(cwd, name + ".red"), "w") as f:
        f.write("\n".join(lines) + "\n")


def read_int(path):
    out = {}
    with open(path) as f:
        lines = f.read().splitlines()
    for l in lines[3:]:
        h = (int(l[0:4]), int(l[4:8]), int(l[8:12]))
        out[h] = (float(l[12:26]), float(l[26:40]), l[77:].strip())
    return lines[:3], out


rows = read_hkl(HKL)
sym = cctbx_crystal.symmetry(unit_cell=CELL, space_group_symbol=SG)
idx = flex.miller_index([r[:3] for r in rows])
clamped = [clamp(r[3], r[4]) for r in rows]


def references(values):
    """cctbx means, numpy sigmas (both modes), R-internal and absences of the observations."""
    ma = cctbx_miller.array(cctbx_miller.set(sym, idx, anomalous_flag=False),
                            data=flex.double([c[0] for c in values]), sigmas=flex.double([c[1] for c in values]))
    absent = ma.sys_absent_flags().data()
    present = ma.select(~absent)
    mref = present.merge_equivalents(algorithm="gaussian").array().map_to_asu()
    means = {h: v for h, v in zip(mref.indices(), mref.data())}
    groups = {}
    for h, i, s in zip(present.map_to_asu().indices(), present.data(), present.sigmas()):
        groups.setdefault(h, []).append((i, s))
    sig, sig_stati = {}, {}
    D = S = 0.0
    for h, m in groups.items():
        I = np.array([x[0] for x in m], dtype=np.float32).astype(float)
        s = np.array([x[1] for x in m], dtype=np.float32).astype(float)
        w = 1 / s**2
        mean = (w * I).sum() / w.sum()
        sd = math.sqrt((w / w.sum() * (mean - I) ** 2).sum())
        sig[h] = max(s.mean(), sd)
        sig_stati[h] = math.sqrt((s**2).sum()) / len(s)
        if len(m) > 1:
            D += np.abs(mean - I).sum()
            S += I.sum()
    return means, sig, sig_stati, 100 * D / S, absent.count(True)


ref_mean, ref_sigma, ref_sigma_stati, r_int_ref, n_absent = references(clamped)


def asu_of(h):
    a = cctbx_miller.set(sym, flex.miller_index([h]), anomalous_flag=False).map_to_asu().indices()[0]
    return tuple(a)


def compare(path, sig_ref, label, means=None):
    ref_mean_ = means if means is not None else ref_mean
    head, got = read_int(path)
    ref.check(len(got) == len(ref_mean_), "%s: %d unique reflections, cctbx %d" % (label, len(got), len(ref_mean_)))
    bad_m = bad_s = 0
    for h, (m, s, _) in got.items():
        a = asu_of(h)
        if a not in ref_mean_:
            bad_m += 1
            continue
        if abs(m - ref_mean_[a]) > 1e-4 * max(1.0, abs(ref_mean_[a])) + 1e-4:
            bad_m += 1
        if abs(s - sig_ref[a]) > 1e-4 * max(1.0, sig_ref[a]) + 1e-4:
            bad_s += 1
    ref.check(bad_m == 0, "%s: %d means differ from cctbx" % (label, bad_m))
    ref.check(bad_s == 0, "%s: %d sigmas differ from the numpy groups" % (label, bad_s))
    return head


def summary_value(text, key):
    for l in text.splitlines():
        if l.startswith(key):
            return float(l.split(":")[1])
    return None


work = tempfile.mkdtemp(prefix="sulvenor-")
atexit.register(shutil.rmtree, work, True)
shutil.copy(HKL, os.path.join(work, "thpp.hkl"))

# Code 0 on the real file.
control(work, "thpp", "thpp.hkl", "th0", 0)
res = run(work, "thpp")
ref.check(res.returncode == 0, "code 0 run failed: " + res.stdout[-800:])
head = compare(os.path.join(work, "th0.int"), ref_sigma, "code 0")
ref.check(head[0] == "thpp reduction" and head[1] == "(3i4,2F14.4,i5,4f8.2)" and head[2].startswith("  0.71073   0   0"),
          "code 0 .int header: %r" % head)
ref.check(summary_value(res.stdout, " => Number of rejected (absences) reflections") == n_absent,
          "absences: cctbx %d" % n_absent)
ref.check(summary_value(res.stdout, " => Number of valid independent   reflections") == len(ref_mean), "unique count")
rint = summary_value(res.stdout, " => R-internal for equivalent reflections (%)")
ref.check(rint is not None and abs(rint - r_int_ref) < 0.006, "R-internal %s, groups %.3f" % (rint, r_int_ref))
with open(os.path.join(work, "th0.rej")) as f:
    ref.check(len(f.read().splitlines()) == n_absent, ".rej holds one line per absence")
with open(os.path.join(work, "th0.out")) as f:
    out = f.read()
ref.check("    DETAILED TREATMENT OF REFLECTIONS USING INDICES AS IN DATA COLLECTION" in out, ".out table title")
ref.check(" Control file: thpp.red" in out and " => Number of reflections read: " in out, ".out header")

# STATI: sigmas by the propagation formula over the members.
control(work, "stati", "thpp.hkl", "ths", 0, ["STATISTICS"])
res = run(work, "stati")
ref.check(res.returncode == 0, "stati run failed")
compare(os.path.join(work, "ths.int"), ref_sigma_stati, "stati")

# The same observations in other layouts (angles from the cell in each).
obs = [(r[0], r[1], r[2], c[0], c[1]) for r, c in zip(rows, clamped)]
layouts = {
    1: lambda n, o: "%d %d %d %.4f %.4f" % o,
    4: lambda n, o: "%6d%4d%4d%4d%10.2f%10.2f%8.2f%8.2f%8.2f%8.2f" % ((n + 1,) + o + (0, 0, 0, 0)),
    6: lambda n, o: "%4d%6.2f%6.2f%6.2f%10.2f%10.2f%8.2f%8.2f%8.2f%8.2f" % ((n % 9999 + 1,) + o + (0, 0, 0, 0)),
    9: lambda n, o: "%6d%10.4f%10.4f%10.4f%10.2f%10.2f%8.2f%8.2f%8.2f%8.2f" % ((n + 1,) + o + (0, 0, 0, 0)),
    2: lambda n, o: "%6d%7.3f%7.3f%7.3f%10.2f%10.2f%8.2f%8.2f%8.2f\n second line of the pair" % ((n + 1,) + o + (0, 0, 0)),
    5: lambda n, o: "%6d%8.3f%8.3f%8.3f%10.2f%10.2f%8.2f%8.2f%8.2f%8.2f" % ((n + 1,) + o + (0, 0, 0, 0)),
}
for code, fmt in layouts.items():
    name = "thpp%d.dat" % code
    with open(os.path.join(work, name), "w") as f:
        for n, o in enumerate(obs):
            f.write(fmt(n, o) + "\n")
            if code == 1 and n == 9:  # free format passes over a blank line
                f.write("\n")
    control(work, "c%d" % code, name, "th%d" % code, code)
    res = run(work, "c%d" % code)
    ref.check(res.returncode == 0, "code %d run failed: %s" % (code, res.stdout[-500:]))
    if code == 5:  # indices in F8.3 fields: a derived layout, announced
        ref.check(" => Will use format (i6,3f8.3,2f10.2,4f8.2)" in res.stdout, "code 5 derived layout message")
    if res.returncode == 0:
        if code == 1:
            compare(os.path.join(work, "th1.int"), ref_sigma, "code 1")
        else:  # two decimals written; these layouts clamp to 0.001 and 0.004
            vals = [(float(np.float32(round(c[0], 2))) if round(c[0], 2) > 0 else 0.001,
                     float(np.float32(round(c[1], 2))) if round(c[1], 2) > 0 else 0.004) for c in clamped]
            means2, sig2, _, _, _ = references(vals)
            compare(os.path.join(work, "th%d.int" % code), sig2, "code %d" % code, means2)

# Code 3: the main program's own layout, wavelength on line 3.
with open(os.path.join(work, "thpp.int3"), "w") as f:
    f.write("title\n(3i4,2f14.4,i5,4f8.2)\n  0.71073 0 0\n")
    for o in obs:
        f.write("%4d%4d%4d%14.4f%14.4f%5d%8.2f%8.2f%8.2f%8.2f\n" % (o + (1, 0, 0, 0, 0)))
control(work, "c3", "thpp.int3", "th3", 3)
res = run(work, "c3")
ref.check(res.returncode == 0, "code 3 run failed")
if res.returncode == 0:
    compare(os.path.join(work, "th3.int"), ref_sigma, "code 3")

# POWDE: F and its sigma from the mean.
control(work, "pw", "thpp.hkl", "thp", 0, ["POWDE"])
res = run(work, "pw")
with open(os.path.join(work, "thp.int")) as f:
    lines = f.read().splitlines()
ref.check(lines[1] == "Intensities to be read from Zandrovi JBT=-3, IRF=2" and len(lines) == 2 + len(ref_mean),
          "POWDE header and count")
bad = 0
for l in lines[2:]:
    h = (int(l[0:4]), int(l[4:8]), int(l[8:12]))
    F, sF = float(l[18:32]), float(l[32:46])
    m = ref_mean[asu_of(h)]
    mult = cctbx_miller.set(sym, flex.miller_index([h]), anomalous_flag=False).multiplicities().data()[0]
    if abs(F - math.sqrt(m)) > 2e-4 * max(1, F) or int(l[12:18]) != mult:
        bad += 1
ref.check(bad == 0, "POWDE: %d lines differ" % bad)

# Bad input: one message, non-zero status, older files intact.
with open(os.path.join(work, "th0.int")) as f:
    before = f.read()
cases = [
    ("nospgr", ["thpp reduction", "INPUT thpp.hkl", "OUTPT th0", "CELL  6.9 14.5 9.7 90 90.6 90", "WAVE 0.71"],
     "no space group given"),
    ("badcell", ["thpp reduction", "INPUT thpp.hkl", "OUTPT th0", "CELL  6.9 14.5 x 90 90.6 90", "SPGR P 21/n"],
     "line 4: cannot read the values of CELL"),
    ("nocell", ["thpp reduction", "INPUT thpp.hkl", "OUTPT th0", "WAVE  0.71", "SPGR  P 21/n", "HKL_T 0"],
     "UNIT CELL not GIVEN"),
    ("noinput", ["thpp reduction", "INPUT missing.hkl", "OUTPT th0", "SPGR  P 21/n"], "(2)File: missing.hkl not found"),
    ("badgroup", ["thpp reduction", "INPUT thpp.hkl", "OUTPT th0", "CELL  6.9 14.5 9.7 90 90.6 90", "WAVE  0.71",
                  "SPGR  Q 9 9", "HKL_T 0"], "Error in the space group"),
]
for name, lines, text in cases:
    with open(os.path.join(work, name + ".red"), "w") as f:
        f.write("\n".join(lines) + "\n")
    res = run(work, name)
    ref.check(res.returncode != 0 and text in res.stdout, "%s: status %d, %s" % (name, res.returncode, res.stdout[-300:]))
res = run(work, "absent")
ref.check(res.returncode != 0 and "(1)File: absent.red not found!" in res.stdout, "missing control file")
with open(os.path.join(work, "th0.int")) as f:
    ref.check(f.read() == before, "a failed run left th0.int changed")

# The dialogue: end of input at a prompt stops with a failure status; a full dialogue runs code 4.
res = run(work, stdin="small.col\n")
ref.check(res.returncode != 0 and "End of input" in res.stdout, "dialogue end of input")
with open(os.path.join(work, "small.col"), "w") as f:
    for n, o in enumerate(obs[:200]):
        f.write(layouts[4](n, o)[:48] + "%8.2f%8.2f%8.2f%8.2f\n" % (5 + 0.5 * n, 0, 0, 0))
res = run(work, stdin="small.col\nthd\nn\nn\n4\nP 1 21/n 1\n\n")
ref.check(res.returncode == 0 and os.path.exists(os.path.join(work, "thd.int")), "dialogue run: " + res.stdout[-400:])
if res.returncode == 0:
    with open(os.path.join(work, "thd.int")) as f:
        ref.check(f.readline().rstrip("\n") == " Data reduction on the file: ", "dialogue title")

# Small cases in code 4 with the angles as given (no cell): members only in
# the sums, the 0.2 degree window, the dubious mark.
small = [  # numor, h k l, I, sigma, 2theta
    (1, 1, 0, 0, 100, 10, 10.0), (2, -1, 0, 0, 150, 10, 10.1),      # mean 125, not dubious
    (3, 2, 0, 0, 100, 10, 20.0), (4, -2, 0, 0, 200, 10, 20.1),      # dubious
    (5, 3, 0, 0, 100, 10, 30.0), (6, -3, 0, 0, 100, 10, 30.25),     # outside the window
    (7, 4, 0, 0, 100, 10, 40.0), (8, 0, 1, 0, 50, 1000, 40.05), (9, -4, 0, 0, 100, 10, 40.1),
]
with open(os.path.join(work, "cases.col"), "w") as f:
    for c in small:
        f.write("%6d%4d%4d%4d%10.2f%10.2f%8.2f%8.2f%8.2f%8.2f\n" % (c + (0, 0, 0)))
with open(os.path.join(work, "cases.red"), "w") as f:
    f.write("cases\nINPUT cases.col\nOUTPT cas\nSPGR  P -1\nHKL_T 4\n")
res = run(work, "cases")
ref.check(res.returncode == 0, "cases run failed: " + res.stdout[-400:])
if res.returncode == 0:
    with open(os.path.join(work, "cas.int")) as f:
        got = [(int(l[0:4]), int(l[4:8]), int(l[8:12]), float(l[12:26]), float(l[26:40]), l[77:].strip())
               for l in f.read().splitlines()[3:]]
    want = [(1, 0, 0, 125.0, 25.0, ""), (2, 0, 0, 150.0, 50.0, "<- Dubious reflection"),
            (3, 0, 0, 100.0, 10.0, ""), (3, 0, 0, 100.0, 10.0, ""), (4, 0, 0, 100.0, 10.0, ""),
            (0, 1, 0, 50.0, 1000.0, "")]
    ref.check(got == want, "small cases: %r" % got)

# A propagation vector k = (1/2, 0, 0): satellites H + k of every observation
# (same 2theta for equivalents) beside the nuclear ones, in free format.  The
# nuclear lines (iv 0) against cctbx, the satellites (iv 1) against the orbits
# under the rotations of cctbx (all of them keep k, the star has one arm).
rng = np.random.default_rng(58)
sat = []
for (h, k, l, i, sg) in obs:
    f = float(np.float32(rng.uniform(0.5, 1.5)))
    sat.append((h + 0.5, k, l, float(np.float32(i * f)), sg))
with open(os.path.join(work, "kvec.dat"), "w") as f:
    for o in obs:
        f.write("%d %d %d %.4f %.4f\n" % o)
    for o in sat:
        f.write("%.1f %d %d %.4f %.4f\n" % o)
control(work, "kv", "kvec.dat", "thk", 1, ["KVEC  0.5 0 0"])
res = run(work, "kv")
ref.check(res.returncode == 0, "k run failed: " + res.stdout[-500:])
rots = [np.array(op.r().as_double()).reshape(3, 3) for op in sym.space_group().all_ops()]
def orbit_key(h):
    h = np.array(h)
    return min(tuple(np.round(sgn * h.dot(r), 3)) for r in rots for sgn in (1, -1))
sat_groups = {}
for (h, k, l, i, sg) in sat:
    sat_groups.setdefault(orbit_key((h, k, l)), []).append((i, sg))
sat_mean = {}
for key, m in sat_groups.items():
    I = np.array([x[0] for x in m], dtype=np.float32).astype(float)
    w = 1 / np.array([x[1] for x in m], dtype=np.float32).astype(float) ** 2
    sat_mean[key] = (w * I).sum() / w.sum()
def check_satellite_lines(label, lines, cols, nuclear_means):
    """Lines H, iv, mean: nuclear ones (iv 0) against the cctbx means, satellites
    (iv 1, H + k) against the orbit means of sat_mean."""
    a, b, c = cols
    nuc = sats = bad_n = bad_s = 0
    for l in lines:
        H = (int(l[0:4]), int(l[4:8]), int(l[8:12]))
        iv, m = int(l[a:b]), float(l[b:c])
        if iv == 0:
            nuc += 1
            h = asu_of(H)
            bad_n += h not in nuclear_means or abs(m - nuclear_means[h]) > 1e-4 * max(1, m) + 1e-4
        else:
            sats += 1
            key = orbit_key((H[0] + 0.5, H[1], H[2]))
            bad_s += iv != 1 or key not in sat_mean or abs(m - sat_mean[key]) > 2e-4 * max(1, m) + 1e-4
    ref.check(nuc == len(nuclear_means) and bad_n == 0,
              "%s: %d nuclear lines (cctbx %d), %d differ" % (label, nuc, len(nuclear_means), bad_n))
    ref.check(sats == len(sat_mean) and bad_s == 0,
              "%s: %d satellite lines (%d orbits), %d differ" % (label, sats, len(sat_mean), bad_s))

if res.returncode == 0:
    with open(os.path.join(work, "thk.int")) as f:
        lines = f.read().splitlines()
    ref.check(lines[1] == "(3i4,i5,2F14.4,i5,4f8.2)" and lines[3].split()[0] == "1" and
              lines[4].split() == ["1", "0.5000", "0.0000", "0.0000"], "k .int header: %r" % lines[:5])
    check_satellite_lines("k", lines[5:], (12, 17, 31), ref_mean)
    ref.check(summary_value(res.stdout, " => Number of rejected (absences) reflections") == n_absent,
              "k: integer heads are tested for absences")

# Twin laws of types 1-4 on a small tetragonal list (code 4, P 1, angles as
# given): the domain indices of every .int line against cctbx
# change_of_basis_op, the rejected reflections, the overlap test with a UB
# matrix (phi compared modulo 360) and the failures.
from cctbx import sgtbx  # noqa: E402

tw_obs = [(1, 2, 3), (2, 1, 0), (1, 1, 0), (-3, 2, 5), (0, 4, 1), (2, -2, 2)]
with open(os.path.join(work, "tw.col"), "w") as f:
    for n, h in enumerate(tw_obs):
        f.write("%6d%4d%4d%4d%10.2f%10.2f%8.2f%8.2f%8.2f%8.2f\n" % ((n + 1,) + h + (100.0 + n, 5.0, 10.0 + n, 0, 0, 0)))


def twin_run(name, block, cell=True, code="twn"):
    lines = ["twins", "INPUT tw.col", "OUTPT " + code, "SPGR  P 1", "NFRDL", "HKL_T 4"]
    if cell:
        lines.append("CELL  5 5 7 90 90 90")
    lines += ["TWIN"] + block
    with open(os.path.join(work, name + ".red"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return run(work, name)


def int_lines(code):
    with open(os.path.join(work, code + ".int")) as f:
        return [(tuple(int(l[4 * i:4 * i + 4]) for i in range(3)), float(l[12:26]), int(l[40:45]))
                for l in f.read().splitlines()[3:]]


def check_domains(label, lines, cbs):
    """Every observation line is followed back by its twin lines: all give cb_n(h)."""
    pending = []
    bad = 0
    for h, I, n in lines:
        pending.append((h, n))
        if I == -1.0:
            continue
        # the observation line closes a block; its domain v is the first contributing one
        h1 = None
        for hh, nn in pending:
            if nn == n:
                h1 = hh
        if n != 1:
            bad += 1
        for hh, nn in pending:
            want = tuple(cbs[nn - 1].apply(flex.miller_index([h1]))[0])
            bad += hh != want
        pending = []
    ref.check(bad == 0 and not pending, "%s: %d domain indices differ from cctbx" % (label, bad))


law_cases = [
    ("type 1", ["TWIN_nam two domains", "TWIN_typ 1", "TWIN_mat 1 0 0 0 1 0 0 0 1", "TWIN_mat 0 1 0 1 0 0 0 0 -1",
                "TWIN_end"], ["x,y,z", "y,x,-z"]),
    ("type 2", ["TWIN_typ 2", "TWIN_mat 2 0 0 0 1 0 0 0 1", "TWIN_mat 0 1 0 2 0 0 0 0 1", "TWIN_end"],
     ["x,y,z", "y,x,z"]),
    ("type 3", ["TWIN_typ 3", "TWIN_mat 1 0 0 0 1 0 0 0 1", "TWIN_mat 0 1 0 1 0 0 0 0 -1", "TWIN_end"],
     ["x,y,z", "y,x,-z"]),
    ("type 4", ["TWIN_typ 4", "TWIN_rot 0 0 1 90", "TWIN_rot 0 0 1 180", "TWIN_end"], ["x,y,z", "y,-x,z", "-x,-y,z"]),
]
for k, (label, block, cbs) in enumerate(law_cases):
    res = twin_run("tw%d" % k, block, code="tw%d" % k)
    ref.check(res.returncode == 0 and " => Indices have been transformed according to TWIN commands " in res.stdout,
              "%s run: %s" % (label, res.stdout[-300:]))
    if res.returncode == 0:
        lines = int_lines("tw%d" % k)
        check_domains(label, lines, [sgtbx.change_of_basis_op(c) for c in cbs])
        ref.check(sum(1 for l in lines if l[1] != -1.0) == len(tw_obs), "%s: one line per observation" % label)

# Type 1 with a halving matrix: 2 1 0 in both domains, 1 1 0 in the first only;
# with the halving matrix alone and an absent-checking group, 1 2 3 is rejected.
res = twin_run("twh", ["TWIN_typ 1", "TWIN_mat 1 0 0 0 1 0 0 0 1", "TWIN_mat 0.5 0 0 0 1 0 0 0 1", "TWIN_end"], code="twh")
lines = int_lines("twh") if res.returncode == 0 else []
ref.check(lines[1:4] == [((1, 1, 0), -1.0, 2), ((2, 1, 0), 101.0, 1), ((1, 1, 0), 102.0, 1)] and
          sum(1 for l in lines if l[2] == 2) == 3, "halving law lines: %r" % lines)
res = twin_run("twr", ["TWIN_typ 1", "TWIN_mat 0.5 0 0 0 1 0 0 0 1", "TWIN_spg I 1", "TWIN_end"], code="twr")
ref.check(res.returncode == 0, "rejecting law run")
if res.returncode == 0:
    with open(os.path.join(work, "twr.rej")) as f:
        rej = f.read()
    ref.check(" => LIST OF REJECTED REFLECTIONS FOR DOMAIN CONTRIBUTION:" in rej and
              " => Reflection:  1.00  2.00  3.00" in rej and " Forbidden in I 1" in rej, "twr.rej: " + rej[:400])
    ref.check("=> Number of domain rejected reflections    :" in res.stdout, "domain-rejected summary")
# The summary lines come with twin laws also for powder output.
res = twin_run("twp", ["TWIN_typ 1", "TWIN_mat 0.5 0 0 0 1 0 0 0 1", "TWIN_spg I 1", "TWIN_end", "POWDE"], code="twp")
ref.check(res.returncode == 0 and "=> Number of domain rejected reflections    :" in res.stdout and
          "=> Average intensity of domain rejected ref.:" in res.stdout, "domain-rejected summary with POWDE")

# The overlap test: type 2 with a 2 % stretched second domain and a UB matrix;
# the observed angles from the UB matrix (Busing-Levy bisecting), phi of -1 0 0
# written -179.9 (180 from the UB matrix).
ub = np.diag([0.2, 0.2, 1 / 7.0])
def bisecting(h, lam=1.0):
    z = ub.dot(h)
    r = np.linalg.norm(z)
    om = math.degrees(math.asin(lam * r / 2))
    return 2 * om, om, math.degrees(math.atan2(z[2], math.hypot(z[0], z[1]))), math.degrees(math.atan2(z[1], z[0]))
ov = [((1, 0, 0), None), ((-1, 0, 0), -179.9), ((3, 0, 0), None)]
with open(os.path.join(work, "ov.col"), "w") as f:
    for n, (h, phi) in enumerate(ov):
        a = list(bisecting(np.array(h, float)))
        if phi is not None:
            a[3] = phi
        f.write("%6d%4d%4d%4d%10.2f%10.2f%8.2f%8.2f%8.2f%8.2f\n" % ((n + 1,) + h + (50.0, 2.0) + tuple(a)))
with open(os.path.join(work, "ov.red"), "w") as f:
    f.write("\n".join(["overlap", "INPUT ov.col", "OUTPT ovl", "SPGR  P 1", "NFRDL", "HKL_T 4", "WAVE  1.0", "TWIN",
                       "TWIN_typ 2", "TWIN_mat 1 0 0 0 1 0 0 0 1", "TWIN_mat 1.02 0 0 0 1 0 0 0 1",
                       "TWIN_ubm 0.2 0 0 0 0.2 0 0 0 0.142857143", "TWIN_end"]) + "\n")
res = run(work, "ov")
lines = int_lines("ovl") if res.returncode == 0 else []
ref.check([l for l in lines if l[1] == -1.0] == [((1, 0, 0), -1.0, 2), ((-1, 0, 0), -1.0, 2)],
          "overlap: domain 2 for 1 0 0 and -1 0 0 only: %r" % lines)

# A neighbour brought back outside the resolution sphere: the message, and
# its angles are 0 and compared as such, so domain 2 of 0 19 0 (observed at
# zero angles) contributes and that of 19 0 0 (at its own angles) does not.
# A vector between 1e-5 and 1e-4 long still has angles: phi 90 for 0 1 0
# (and for 0 2 0, so that its domain 2, observed at phi 0, does not count).
def overlap_run(name, rows, mat, ubm):
    with open(os.path.join(work, name + ".col"), "w") as f:
        for n, (h, a) in enumerate(rows):
            f.write("%6d%4d%4d%4d%10.2f%10.2f%8.2f%8.2f%8.2f%8.2f\n" % ((n + 1,) + h + (50.0, 2.0) + tuple(a)))
    with open(os.path.join(work, name + ".red"), "w") as f:
        f.write("\n".join(["overlap", "INPUT %s.col" % name, "OUTPT " + name, "SPGR  P 1", "NFRDL", "HKL_T 4",
                           "WAVE  1.0", "TWIN", "TWIN_typ 2", "TWIN_mat 1 0 0 0 1 0 0 0 1", "TWIN_mat " + mat,
                           "TWIN_ubm " + ubm, "TWIN_end"]) + "\n")
    return run(work, name)
ub = np.diag([0.1, 0.1, 0.1])
res = overlap_run("ovs", [((n, 0, 0), bisecting(np.array([n, 0.0, 0]))) for n in (1, 2, 19)] + [((0, 19, 0), (0, 0, 0, 0))],
                  "0.19 0 0 0 0.19 0 0 0 1", "0.1 0 0 0 0.1 0 0 0 0.1")
lines = int_lines("ovs") if res.returncode == 0 else []
ref.check(res.stdout.count(" => Message Error:  => Reciprocal vector outside resolution sphere!") == 2,
          "outside the sphere: one message per domain and reflection: " + res.stdout[-600:])
ref.check([l for l in lines if l[1] == -1.0] == [((0, 4, 0), -1.0, 2)], "outside the sphere: zero angles: %r" % lines)
res = overlap_run("ovt", [((0, 1, 0), (0, 0, 0, 90)), ((0, 2, 0), (0, 0, 0, 0)), ((0, 3, 0), (0, 0, 0, 0))], "1 0 0 0 1.02 0 0 0 1", "5e-5 0 0 0 5e-5 0 0 0 5e-5")
lines = int_lines("ovt") if res.returncode == 0 else []
ref.check([l for l in lines if l[1] == -1.0] == [((0, 1, 0), -1.0, 2)], "short vector: %r %s" % (lines, res.stdout[-400:]))

# Bad twin blocks: one message each, non-zero status.
bad_blocks = [
    (["TWIN_typ 5"], "Illegal TWIN_typ: It should be 1,2 or 3!"),
    (["TWIN_typ 1", "TWIN_mat 1 0 0 0 1 0"], "Error reading the TWIN law file, item: TWIN_mat"),
    (["TWIN_typ 1"] + ["TWIN_mat 1 0 0 0 1 0 0 0 1"] * 25, "more than 24 domains"),
    (["TWIN_typ x"], "item: TWIN_typ"),
]
for k, (block, text) in enumerate(bad_blocks):
    res = twin_run("twb%d" % k, block, code="twb")
    ref.check(res.returncode != 0 and text in res.stdout, "bad twin block %d: %s" % (k, res.stdout[-300:]))
for typ, block in ((3, ["TWIN_typ 3", "TWIN_mat 1 0 0 0 1 0 0 0 1"]), (4, ["TWIN_typ 4", "TWIN_rot 0 0 1 90"])):
    res = twin_run("twc%d" % typ, block, cell=False, code="twb")
    ref.check(res.returncode != 0 and "cell must be given" in res.stdout, "type %d without a cell" % typ)
res = twin_run("twz", ["TWIN_typ 3", "TWIN_mat 1 0 0 0 0 0 0 0 1"], code="twb")
ref.check(res.returncode != 0 and "zero vector" in res.stdout, "type 3 zero row")
ref.check(not os.path.exists(os.path.join(work, "twb.int")), "failed twin runs wrote no file")

# DOMAI: k = (1/2, 0, 0) in P 4, star of two arms, k equivalent to -k: the two
# satellites of H = 1 0 0 (arms 0.5 0 0 and 0 -0.5 0) join one domain line,
# scaled by nk.
with open(os.path.join(work, "dom.col"), "w") as f:
    for n, (h, I, tth) in enumerate([((1.5, 0, 0), 100.0, 10.0), ((1, -0.5, 0), 140.0, 10.2), ((2, 0, 0), 50.0, 20.0)]):
        f.write("%6d%10.4f%10.4f%10.4f%10.2f%10.2f%8.2f%8.2f%8.2f%8.2f\n" % ((n + 1,) + h + (I, 5.0, tth, 0, 0, 0)))
with open(os.path.join(work, "dom.red"), "w") as f:
    f.write("domains\nINPUT dom.col\nOUTPT dom\nSPGR  P 4\nHKL_T 9\nKVEC  0.5 0 0\nDOMAINS\n")
res = run(work, "dom")
ref.check(res.returncode == 0 and " => Number of domain-averaged reflections    :      2" in res.stdout,
          "DOMAI run: " + res.stdout[-300:])
if res.returncode == 0:
    with open(os.path.join(work, "dom.int")) as f:
        lines = f.read().splitlines()
    ref.check(lines[3].startswith("     1  ! Number of Propagation vectors (Domain averaged for all k in the star)")
              and lines[4].split() == ["1", "0.5000", "0.0000", "0.0000"], "DOMAI header: %r" % lines[3:5])
    got = [(l[0:12], int(l[12:17]), float(l[17:31]), float(l[87:95]), int(l[95:100])) for l in lines[5:]]
    ref.check(got == [("   1   0   0", 1, 240.0, 16.67, 2), ("   2   0   0", 0, 100.0, 0.0, 1)], "DOMAI lines: %r" % got)

# Code 7 (a wavelength per reflection, the header's own layout), plain and
# with the propagation vector of the k test (ivk 1 for the satellites).
vals4 = [(float(np.float32(round(c[0], 4))), float(np.float32(round(c[1], 4)))) for c in clamped]
means7, sig7, _, _, _ = references(vals4)
with open(os.path.join(work, "thpp7.dat"), "w") as f:
    f.write("thpp as code 7\n! a comment of the header\n(3i4,2f12.4,i4,4f8.4)\n  0.71073  0  0\n")
    for o in obs:
        f.write("%4d%4d%4d%12.4f%12.4f%4d%8.4f%8.4f%8.4f%8.4f\n" % (o + (1, 0.71073, 0, 0, 0)))
control(work, "c7", "thpp7.dat", "th7", 7)
res = run(work, "c7")
ref.check(res.returncode == 0, "code 7 run failed: " + res.stdout[-300:])
if res.returncode == 0:
    with open(os.path.join(work, "th7.int")) as f:
        lines = f.read().splitlines()
    ref.check(lines[:4] == ["thpp as code 7", "! a comment of the header", "(3i4,2f12.4,i4,4f8.4)", "  0.71073  0  0"],
              "code 7 header copied: %r" % lines[:4])
    bad = 0
    for l in lines[4:]:
        a = asu_of((int(l[0:4]), int(l[4:8]), int(l[8:12])))
        m = float(l[12:24])
        bad += a not in means7 or abs(m - means7[a]) > 1e-4 * max(1, m) + 1e-4 or l[36:40] != "   1"
    ref.check(len(lines) - 4 == len(means7) and bad == 0, "code 7: %d lines, %d differ" % (len(lines) - 4, bad))
with open(os.path.join(work, "thpp7k.dat"), "w") as f:
    f.write("thpp satellites as code 7\n(3i4,i3,2f12.4,i4,4f8.4)\n  0.71073  0  0\n1\n1 0.5 0 0\n")
    for o in obs:
        f.write("%4d%4d%4d%3d%12.4f%12.4f%4d%8.4f%8.4f%8.4f%8.4f\n" % (o[:3] + (0,) + o[3:] + (1, 0.71073, 0, 0, 0)))
    for (h, k, l, i, sg) in sat:
        f.write("%4d%4d%4d%3d%12.4f%12.4f%4d%8.4f%8.4f%8.4f%8.4f\n" % (h - 0.5, k, l, 1, i, sg, 1, 0.71073, 0, 0, 0))
control(work, "c7k", "thpp7k.dat", "th7k", 7, ["KVEC  0.5 0 0"])
res = run(work, "c7k")
ref.check(res.returncode == 0, "code 7 with k failed: " + res.stdout[-300:])
if res.returncode == 0:
    with open(os.path.join(work, "th7k.int")) as f:
        lines = f.read().splitlines()
    ref.check(lines[5].split()[0] == "1" and lines[6].split() == ["1", "0.5000", "0.0000", "0.0000"],
              "code 7 star block behind the header: %r" % lines[:7])
    check_satellite_lines("code 7 with k", lines[7:], (12, 15, 27), means7)

# Code 8 (flipping ratios, normal-beam angles): the column 1 - z3^2/|z|^2 of
# the .int file from Z1 of the normal-beam angles.
fr = [((1, 0, 0), 0, 90, 0, 1.0), ((0, 1, 0), 0, 0, 90, 0.5), ((0, 0, 1), 10, 30, 0, 1.0), ((1, 1, 0), 20, 40, 30, None)]
with open(os.path.join(work, "fr.bpbres"), "w") as f:
    for n, (h, om, ga, nu, _) in enumerate(fr):
        f.write("%8d%8.3f%8.3f%8.3f%8.3f%8.3f%8.3f%10.2f%10.2f\n" % ((n + 1,) + h + (om, ga, nu, 1.1 + n / 10, 0.02)))
with open(os.path.join(work, "fr.red"), "w") as f:
    f.write("flipping\nINPUT fr.bpbres\nOUTPT fr\nCELL  5 6 7 90 90 90\nWAVE  1.0\nSPGR  P 1\nHKL_T 8\n")
res = run(work, "fr")
ref.check(res.returncode == 0, "code 8 run failed: " + res.stdout[-300:])
if res.returncode == 0:
    with open(os.path.join(work, "fr.int")) as f:
        lines = f.read().splitlines()
    ref.check(lines[1] == "(3i4,2f10.6,i5,f8.5,3f8.2,a)" and lines[3].startswith("  1.00000    2       0      0.9400"),
              "code 8 header: %r" % lines[:4])
    got = {(int(l[0:4]), int(l[4:8]), int(l[8:12])): (float(l[12:22]), float(l[37:45])) for l in lines[4:]}
    bad = 0
    for n, (h, om, ga, nu, q) in enumerate(fr):
        if q is None:  # Z1 of the normal-beam setting in numpy
            g, o, v = map(math.radians, (ga, om, nu))
            zl = np.array([math.sin(g) * math.cos(v), math.cos(g) * math.cos(v) - 1, math.sin(v)])
            z = np.array([math.cos(o) * zl[0] - math.sin(o) * zl[1], math.sin(o) * zl[0] + math.cos(o) * zl[1], zl[2]])
            q = 1 - z[2] ** 2 / z.dot(z)
        bad += h not in got or abs(got[h][0] - (1.1 + n / 10)) > 1e-5 or abs(got[h][1] - q) > 2e-5
    ref.check(bad == 0, "code 8 lines: %r" % got)

# Friedel's law off in an acentric group (P 1 21 1, NFRDL): h and -h apart,
# against cctbx with the anomalous flag.
sym21 = cctbx_crystal.symmetry(unit_cell=CELL, space_group_symbol="P 1 21 1")
ma21 = cctbx_miller.array(cctbx_miller.set(sym21, idx, anomalous_flag=True),
                          data=flex.double([c[0] for c in clamped]), sigmas=flex.double([c[1] for c in clamped]))
ma21 = ma21.select(~ma21.sys_absent_flags().data())
m21 = ma21.merge_equivalents(algorithm="gaussian").array().map_to_asu()
ref21 = {h: v for h, v in zip(m21.indices(), m21.data())}
with open(os.path.join(work, "p21.red"), "w") as f:
    f.write("p21\nINPUT thpp.hkl\nOUTPT p21\nCELL  %s\nWAVE  %s\nSPGR  P 1 21 1\nNFRDL\nHKL_T 0\n"
            % (" ".join(map(str, CELL)), LAMBDA))
res = run(work, "p21")
ref.check(res.returncode == 0, "P 21 run failed")
if res.returncode == 0:
    _, got = read_int(os.path.join(work, "p21.int"))
    bad = 0
    with open(os.path.join(work, "p21.int")) as f:
        rows21 = f.read().splitlines()[3:]
    for l in rows21:
        h = (int(l[0:4]), int(l[4:8]), int(l[8:12]))
        a = tuple(cctbx_miller.set(sym21, flex.miller_index([h]), anomalous_flag=True).map_to_asu().indices()[0])
        bad += a not in ref21 or abs(float(l[12:26]) - ref21[a]) > 1e-4 * max(1, ref21[a]) + 1e-4
    ref.check(len(rows21) == len(ref21) and bad == 0, "P 21 without Friedel: %d lines (cctbx %d), %d differ"
              % (len(rows21), len(ref21), bad))

# Control-file details: lower-case keywords count, one in column 2 does not,
# a later keyword wins; two observations stop the run, three pass.
with open(os.path.join(work, "three.col"), "w") as f:
    for n, h in enumerate([(1, 0, 0), (0, 1, 0), (0, 0, 1)]):
        f.write("%6d%4d%4d%4d%10.2f%10.2f%8.2f%8.2f%8.2f%8.2f\n" % ((n + 1,) + h + (10.0, 1.0, 10.0 + n, 0, 0, 0)))
with open(os.path.join(work, "two.col"), "w") as f:
    f.write(open(os.path.join(work, "three.col")).read().splitlines(True)[0] +
            open(os.path.join(work, "three.col")).read().splitlines(True)[1])
keyword_cases = [  # control lines after the first three, input, expected status, text on the screen
    (["spgr  P 1", "hkl_t 4", "scale 2.0"], "three.col", 0, None),
    ([" SPGR P 1", "HKL_T 4"], "three.col", 1, "no space group given"),
    (["SPGR  P 1", "HKL_T 1", "HKL_T 4"], "three.col", 0, None),
    (["SPGR  P 1", "HKL_T 4"], "two.col", 1, " => Last read line: 2   0   1   0"),
]
for k, (extra, inp, status, text) in enumerate(keyword_cases):
    with open(os.path.join(work, "kw%d.red" % k), "w") as f:
        f.write("\n".join(["keywords", "INPUT " + inp, "OUTPT kw%d" % k] + extra) + "\n")
    res = run(work, "kw%d" % k)
    ok = (res.returncode == 0) == (status == 0) and (text is None or text in res.stdout)
    ref.check(ok, "keyword case %d: status %d, %s" % (k, res.returncode, res.stdout[-300:]))
with open(os.path.join(work, "kw0.int")) as f:
    ref.check(f.read().splitlines()[3][12:26].strip() == "20.0000", "SCALE 2 doubles the intensities")

ref.finish()
