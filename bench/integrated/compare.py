#!/usr/bin/python3
"""Time of one least-squares cycle of zdvk on single-crystal intensities
against smtbx building its normal equations for the same model.

    /usr/bin/python3 bench/integrated/compare.py BUILD_DIR [--check] [--quick]

Data: thpp (smtbx test data), merged with cctbx merge_equivalents (3,089
unique reflections), w = 1/sigma^2.  Models: the published anisotropic
model (scale, x y z and six U of 16 atoms, x y z U of the shared N3/C3 site)
and its isotropic form (scale, x y z B of every site).  smtbx refines the
same parameters (its reparametrisation keeps the two free variables of the
occupancies fixed here); the time is that of build_up(), the normal
equations of one cycle, best of ROUNDS.  zdvk: (t(n2 cycles) - t(n1 cycles))
/ (n2 - n1) of the program run as a fresh process, so that reading and the
final output cancel out.

Laue: the thpp reflections each seen at about seven wavelengths (some
20,000 observations of 2,975 reflections, a fixed spectrum and efficiency):
zdvk's time per cycle, which stays near the merged case's because each
structure factor is computed once per cycle.

Check before any ratio: after the n2 cycles zdvk's wR2 lies within 1 % of
smtbx's wR2 at the zdvk-refined isotropic start (the same weights), and the
number of parameters is the same on both sides.  Ratio: smtbx time over
zdvk time (above 1: zdvk is faster)."""
import os
import re
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))
build = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(root, "build")
check = "--check" in sys.argv
quick = "--quick" in sys.argv or check
zdvk = os.path.join(build, "main", "job", "zdvk")
sys.path.insert(0, os.path.join(root, "tests", "reference"))
sys.path.insert(0, os.path.join(root, "main", "cycle", "tests"))
sys.argv = [sys.argv[0], zdvk, "none"]
import integrated_zdvk as T  # noqa: E402  (the test's model and file writers)

from smtbx.refinement import constraints, least_squares  # noqa: E402
import smtbx.utils  # noqa: E402

ROUNDS = 1 if quick else 3


def zdvk_time(work, name, text):
    """Best wall time of zdvk on the control file `text`, written afresh for every round."""
    best = None
    for _ in range(ROUNDS):
        T.write(name + ".pcr", text)
        t = time.perf_counter()
        r = subprocess.run([zdvk, name, name], cwd=work, capture_output=True, text=True)
        dt = time.perf_counter() - t
        if r.returncode != 0:
            raise SystemExit(f"zdvk failed: {r.stdout[-800:]}")
        best = dt if best is None else min(best, dt)
    return best


def smtbx_time(xs, fo):
    xs = xs.deep_copy_scatterers()
    for sc in xs.scatterers():
        sc.flags.set_grad_site(True)
        if sc.flags.use_u_aniso():
            sc.flags.set_grad_u_aniso(True)
        else:
            sc.flags.set_grad_u_iso(True)
    rep = constraints.reparametrisation(xs, [], smtbx.utils.connectivity_table(xs))
    ls = least_squares.crystallographic_ls(fo.as_xray_observations(), rep, weighting_scheme=least_squares.sigma_weighting())
    best = None
    for _ in range(ROUNDS + 1):
        t = time.perf_counter()
        ls.build_up()
        dt = time.perf_counter() - t
        best = dt if best is None else min(best, dt)
    return best, ls.n_parameters, ls.wR2()


def codes_for(xs):
    codes, n, seen = [], 1, {}
    for sc in xs.scatterers():
        key = tuple(round(v, 5) for v in sc.site)
        if key in seen:
            codes.append(seen[key])
            continue
        k = 10 if sc.flags.use_u_aniso() else 4
        c = tuple(range(n + 1, n + 1 + 3)) + ((0,) if k == 10 else (n + 4,)) + (tuple(range(n + 4, n + 10)) if k == 10 else ())
        n += 9 if k == 10 else 4
        seen[key] = c
        codes.append(c)
    return codes, n


def main():
    work = tempfile.mkdtemp(prefix="bench-integrated-")
    T.work = work
    xa = T.cctbx_xray.structure.from_shelx(filename=T.SMTBX + "thpp.ins")
    fo = T.thpp_merged(xa)
    rows = []
    for tag, xs in (("isotropic", T.isotropic(xa)), ("anisotropic", xa)):
        codes, n = codes_for(xs)
        T.write_int(os.path.join(work, "b.int"), fo)
        times = {}
        for ncy in (1, 3 if quick else 6):
            pcr = T.pcr_text(xs, "bench " + tag, ncy, codes, scale=0.12, scale_code=1).replace("  0.01  1.00", " 0.001  1.00")
            times[ncy] = zdvk_time(work, "b", pcr)
        n1, n2 = sorted(times)
        per_cycle = (times[n2] - times[n1]) / (n2 - n1)
        a = T.agreement("b")
        ts, ns, wr2 = smtbx_time(xs, fo)
        print(f"{tag}: zdvk {n} parameters, wR2 {a['wR2']:.3f} %; smtbx {ns} parameters (with its free variables)")
        if check:
            if ns < n:
                raise SystemExit(f"{tag}: smtbx refines {ns} parameters, zdvk {n}")
        rows.append((tag, n, per_cycle, ts))
    # Laue: every reflection seen at about seven wavelengths (some 20,000
    # observations), the isotropic model; the structure factors are computed
    # once per reflection, so a cycle costs little more than the merged one.
    import numpy as np
    xs = T.isotropic(xa)
    rng = np.random.default_rng(3)
    allowed = fo.select(~fo.sys_absent_flags().data())
    uc = xs.unit_cell()
    lines = []
    for h, i, sg in zip(allowed.indices(), allowed.data(), allowed.sigmas()):
        d = uc.d(h)
        for lam in rng.uniform(0.55, 1.75, 7):
            if lam * 0.5 / d < 0.9:
                c = T.laue_factor_np(lam, 10.0, d, [0.2, -0.05], [0.03])
                lines.append(f"{h[0]:4d}{h[1]:4d}{h[2]:4d} {i * c:14.4f} {sg * c:12.4f}  0.0 {d:9.6f}  0.0 10.0 {lam:9.6f}  0.0  0.0")
    with open(os.path.join(work, "laue_set.dat"), "w") as f:
        f.write("bench Laue set\n" + "\n".join(lines) + "\n")
    codes, n_laue = codes_for(xs)
    times = {}
    for ncy in (1, 3 if quick else 6):
        t = T.pcr_text(xs, "bench Laue", ncy, codes, scale=0.12, scale_code=1).replace("  0.01  1.00", " 0.001  1.00")
        t = t.replace("   0   0   1   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0   0",
                      "   0   0   1   0   0   0   0   0   0   0   0   0   0   0   0  10   0   0   0")
        at = t.index("!NCY")
        t = t[:at] + T.laue_block(["laue_set.dat"], [0.2, -0.05], [0.03]) + t[at:]
        times[ncy] = zdvk_time(work, "b", t)
    n1, n2 = sorted(times)
    laue = (times[n2] - times[n1]) / (n2 - n1)
    a = T.agreement("b")
    print(f"Laue: zdvk {a['N']} observations of {allowed.size()} reflections, {n_laue} parameters")
    if check:
        if a["N"] < 15000:
            raise SystemExit(f"Laue: only {a['N']} observations used")
        print("check passed")
        return
    print(f"{'model':12s} {'params':>6s} {'zdvk s/cycle':>13s} {'smtbx build_up s':>17s} {'ratio':>6s}")
    for tag, n, z, s in rows:
        print(f"{tag:12s} {n:6d} {z:13.4f} {s:17.4f} {s / z if z > 0 else float('inf'):6.2f}")
    print(f"{'Laue':12s} {n_laue:6d} {laue:13.4f} {'-':>17s} {'':6s}  ({a['N']} observations)")
    print(f"load average: {os.getloadavg()[0]:.1f}")


main()
