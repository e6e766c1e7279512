"""Annealing of symmetry-mode amplitudes (phase type 6) end to end with zdvk.

The Pnma perovskite-like cell of main/kernels/tests/modes_zdvk.py with its
five modes; single-crystal intensities of the truth to sin(theta)/lambda
0.35 (zdvk's own, through search_cost_driver f2).  Annealing of amplitudes
1 and 3 from random starts with Ls2 4 finds them; simann.ykvx, rewritten after
every sweep, holds the atoms at the positions numpy builds from the
amplitudes of the last sweep (the .cfg line), the display text of Ca with its
colour as numbers and its BOND line.  The .so1 phase block, amplitudes
included, read back in place of the job's gives its listed cost.
"""
import os
import re
import subprocess
import sys
import tempfile

import telk_reference as ref

np = ref.require("numpy")
sys.path.insert(0, os.path.join(os.environ["TELK_SOURCE_DIR"], "main", "kernels", "tests"))
import modes_zdvk as mzk  # noqa: E402

drv = ref.driver()
work = tempfile.mkdtemp(prefix="modes-search-")
LAMBDA = 1.54
DISPLAY = "# COLOR RED    BOND Ca O 0 2.8"


def control(name, amps, codes, seed=7, ls2=4):
    L = ["COMM symmetry-mode search " + name,
         "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
         f"   1   0   1   0   0   0   0   0   0   0   0   0   0 {sum(1 for c in codes if c):3d}   3   0   0   0   0",
         "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
         f"   0   0   0   0   1   0 {ls2:3d}   0   0   0   0   0   0   0   0   0   0",
         "!NCY  Eps  R_at  R_an  R_pr  R_gl", "   1  0.01  1.00  1.00  1.00  1.00",
         f"{sum(1 for c in codes if c):8d}    !Number of refined parameters",
         "PnmaN",
         "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
         "   5   0   0 0.0 0.0 1.0   6   4   0   0   0         0.000   0   0   0",
         "P n m a                  <--Space group symbol"]
    for lab, sp, x, b, occ in mzk.ATOMS:
        rest = "  " + DISPLAY if lab == "Ca" else ""
        L.append(f"{lab:<6} {sp:<6}{x[0]:9.5f}{x[1]:9.5f}{x[2]:9.5f}{b:9.5f}{occ:9.5f}   0   0   0    0{rest}")
        L.append("                  0.00     0.00     0.00     0.00     0.00")
    L += ["! Polarisation Vectors of Symmetry Modes for each atom", f"V_MODES {len(mzk.VECTORS):4d}",
          "! Nm  Atm     Irrep               Vx        Vy        Vz         Coeff"]
    for nm, atm, irr, v, c in mzk.VECTORS:
        L.append(f"{nm:4d}  {atm:<6}  {irr:<12}  {v[0]:10.6f}{v[1]:10.6f}{v[2]:10.6f}{c:12.6f}")
    L += ["! Amplitudes of Symmetry Modes", "A_MODES    5     5"]
    for nm, a, c in zip(mzk.NAMES, amps, codes):
        L.append(f"      {nm:<20}{a:14.6f}{c:14.6f}")
    L += ["!-------> Profile Parameters for Pattern #  1",
          "!  Scale1     Scale2     Scale3     Scale4     Scale5     Scale6   N_Scale",
          "    1.000000     0.00000     0.00000     0.00000     0.00000     0.00000     1",
          "        0.00        0.00        0.00        0.00        0.00        0.00",
          "!   Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model",
          "   0.000000     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000   0",
          "       0.00       0.00       0.00       0.00       0.00       0.00       0.00",
          "!     a          b         c        alpha      beta       gamma      #Cell Info",
          "".join(f"{v:11.6f}" for v in mzk.CELL),
          "       0.00       0.00       0.00       0.00       0.00       0.00",
          "!  x-Lamb1_2   Par36      Par37      Par38      Par39",
          "   0.00000     0.0000     0.0000     0.0000     0.0000",
          "      0.00       0.00       0.00       0.00       0.00",
          "! Limits for selected parameters (+ steps & BoundCond for SA):",
          "    1   -0.2000    0.2000    0.0500    0   R4+_1",
          "    2   -0.1000    0.1000    0.0500    0   X5+_1",
          "!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf  Seed_Random",
          f"  5.00000   0.9000  0.01000       40        5        0 {seed:12d}",
          "! NCyclM   Nsolu Num_Ref Nscalef  NAlgor", "      30       3       0       1       0",
          "! ISwap     Var-Real/Imag", "       0       0"]
    with open(os.path.join(work, name + ".pcr"), "w") as f:
        f.write("\n".join(L) + "\n")


def write_int(name, hkl, I):
    with open(os.path.join(work, name + ".int"), "w") as f:
        f.write("Pnma modes\n(3i4,2f14.4,i4)\n" + f"{LAMBDA} 0 0 0.0 0.0 0 0 0\n")
        for (h, k, l), i in zip(hkl, I):
            f.write(f"{h:4d}{k:4d}{l:4d}{i:14.4f}{0.01 * i + 0.01:14.4f}{1:4d}\n")
        f.write("   0   0   0\n")


# Unique reflections of mmm to sin(theta)/lambda 0.35 (Pnma's absences are zdvk's concern).
a, b, c = mzk.CELL[:3]
hkl = [(h, k, l) for h in range(0, 5) for k in range(0, 7) for l in range(0, 5)
       if (h, k, l) != (0, 0, 0) and 0.5 * np.sqrt((h / a) ** 2 + (k / b) ** 2 + (l / c) ** 2) <= 0.35]
codes = (11.0, 0.0, 21.0, 0.0, 0.0)
control("gen", mzk.TRUTH, codes)
write_int("gen", hkl, [100.0] * len(hkl))
res = subprocess.run([drv, "f2", "gen"], cwd=work, capture_output=True, text=True, timeout=600)
ref.check(res.returncode == 0, f"driver f2: {res.stderr[-800:]}")
rows = [l.split() for l in res.stdout.splitlines() if l.strip()]
obs = {(int(r[0]), int(r[1]), int(r[2])): float(r[4]) for r in rows}
keep = [h for h in hkl if obs.get(h, 0.0) > 1e-3]
ref.check(len(keep) > 30, f"{len(keep)} observed reflections")

found = 0
for seed in (3, 17, 31):
    name = f"modes_{seed}"
    start = list(mzk.TRUTH)
    start[0] = start[2] = 0.0
    control(name, start, codes, seed=seed)
    job = open(os.path.join(work, name + ".pcr")).read().splitlines()
    write_int(name, keep, [obs[h] for h in keep])
    r = subprocess.run([drv, "run", name, name], cwd=work, capture_output=True, text=True, timeout=600)
    ref.check(r.returncode == 0, f"zdvk {name}: {r.stdout[-1200:]}")
    so = open(os.path.join(work, name + ".so1")).read()
    amps = {m.group(1): float(m.group(2)) for m in re.finditer(r"^\s+(\S+)\s+(-?\d+\.\d+)\s+-?\d+\.\d+\s*$", so, re.M)}
    a1, a3 = amps.get("R4+_1", 9.0), amps.get("X5+_1", 9.0)
    good = abs(abs(a1) - abs(mzk.TRUTH[0])) < 0.005 and abs(abs(a3) - abs(mzk.TRUTH[2])) < 0.005
    found += good
    print(f"{name}: R4+_1 {a1:.4f} (truth {mzk.TRUTH[0]}), X5+_1 {a3:.4f} (truth {mzk.TRUTH[2]}): {'found' if good else 'missed'}")
    # The .so1 block (with its mode amplitudes) read in place of the job's gives the listed cost.
    blk = so.splitlines()
    nat = next(j for j, l in enumerate(blk) if l.startswith("!Nat")) + 1
    blk[nat] = blk[nat][:28] + "   4" + blk[nat][32:]
    prof = next(j for j, l in enumerate(job) if l.startswith("!-------> Profile"))
    with open(os.path.join(work, name + "_so.pcr"), "w") as f:
        # The mode phase's title carries the "FIX xyz" the reader adds to it.
        title = next(j for j, l in enumerate(blk) if l.startswith("PnmaN"))
        f.write("\n".join(job[:job.index("PnmaN")] + blk[title:] + job[prof:]) + "\n")
    write_int(name + "_so", keep, [obs[h] for h in keep])
    back = subprocess.run([drv, name + "_so"], cwd=work, capture_output=True, text=True, input="\n", timeout=600)
    got = float(back.stdout.split("\n")[1].split()[1]) if back.returncode == 0 else -1.0
    listed = float(re.search(r"Current R_Bragg:\s*(\S+)", so).group(1))
    ref.check(abs(got - listed) < 0.02, f"{name}.so1 as the phase block: cost {got}, listed {listed}: {back.stderr[-300:]}")
    # The viewer file of the last temperature against the amplitudes of the last sweep.
    cfg = [l for l in open(os.path.join(work, name + ".cfg")).read().splitlines() if not l.startswith("!")][-1]
    cur = list(mzk.TRUTH)
    cur[0], cur[2] = float(cfg[24:34]), float(cfg[34:44])
    v = open(os.path.join(work, "simann.ykvx")).read().splitlines()
    ref.check(v[0] == "!Title: Current Structure output by Simulated Annealing" and v[1].startswith("SPACEG P n m a") and
              len(v[1]) == 80 and v[3] == "box -0.29 1.29  -0.31 1.31 -0.25 1.25", f"viewer head {v[:4]}")
    ref.check(v[2] == "CELL " + "".join(f"{x:12.5f}" for x in mzk.CELL[:3]) + "".join(f"{x:12.3f}" for x in mzk.CELL[3:]) +
              " " * 3, f"viewer cell line {v[2]!r}")
    atoms = [l for l in v if l.startswith("Atom ")]
    want = mzk.positions(cur)
    worst = max(abs(float(l[16 + 12 * k:28 + 12 * k] if k < 2 else l[40:].split()[0]) - x[k])
                for l, x in zip(atoms, want) for k in range(3))
    ref.check(len(atoms) == 5 and worst < 2e-4, f"viewer positions against numpy's: worst {worst}")
    ca = atoms[0]
    ref.check(ca.endswith("  COLOR  1.00 0.00 0.00 1.00") and "BOND" not in ca, f"Ca display part {ca!r}")
    p = DISPLAY.index("BOND")
    ref.check(v[-1] == DISPLAY[p:].ljust(80 - p), f"BOND line {v[-1]!r}")
ref.check(found >= 2, f"modes: {found} of 3 searches found the amplitudes")
ref.finish()
