"""Searches of magnetic phases run end to end with zdvk (search_cost_driver).

The k = (1/2, 0, 0) Fourier-coefficient phase of main/kernels/tests
(one Mn in P -1, monoclinic cell), single-crystal intensities of its
satellites to d 1.5 A as an Irf 4 file:

domains:  two magnetic domains (matrices u,v,w and -u,-v,w) with populations
          0.7 and 0.3; numpy |M_perp|^2 of the explicit magnetic cell summed
          over the domains.  Annealing of the first population (the second
          follows it; a phase with domains draws only its populations at the
          start, Rx, Ry, Rz start from the control file) finds them (up to the
          swap of the domains, the sign of the moment and its size, which the
          renormalised scale takes); the populations
          keep their sum; the .so1 MAGDOM lines hold the populations found and
          read back as the phase block give the listed cost.  A search with
          the last population outside 0 to 1 is refused.
switches: the phase given by basis functions with different vectors on the
          two operators; the intensities of coefficients (1.5, 2.0, 0.8) with
          C3 imaginary (zdvk's own, through the driver).  Annealing with the
          real/imaginary switch of C3 from the wrong indicator ends at C3
          imaginary with a cost near 0; the .so1 holds the indicators.  With
          Ls2 6 each frame lists the images with the Fourier components of
          their operators' basis vectors for the sweep's coefficients.
frames:   Ls2 6 on the domain case: the .snl announces the magnetic structure
          and its vector, writes the operator header once, and each frame lists
          Mn at the cctbx orbit of its site (reduced into the cell) with the
          Fourier component of the sweep's moment (the .cfg line) and the
          phase k.L of the lattice translation that brought the image back.
          With the moment as modulus and angles (type -1) the listing ends
          the phase with the moment's components on the cell axes, equal to
          the frames', whose length in the cell's metric is the modulus.
chiral:   chirality domains (MAGDOM operators with a phase): the chiral
          population of domain 1 refined by least squares and annealed, on
          zdvk's own intensities; the MAGDOM lines written back.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

import telk_reference as ref

np = ref.require("numpy")
pt = ref.require("periodictable")
sys.path.insert(0, os.path.join(os.environ["TELK_SOURCE_DIR"], "main", "kernels", "tests"))
import magnetic_zdvk as mz  # noqa: E402

drv = ref.driver()
case = ref.args()[0]
work = tempfile.mkdtemp(prefix=f"magsearch-{case}-")
mz.work = work
K = mz.FOU_K
DMIN = 1.5
D2 = np.diag([-1.0, -1.0, 1.0])


def satellites(R):
    """Unique satellites Q = H + k (Q_x > 0) and numpy |M_perp|^2 for the moment R."""
    ops = [(np.eye(3), np.zeros(3), 1), (-np.eye(3), np.zeros(3), 1)]
    mfrac = np.asarray(R) / np.array(mz.FOU_CELL[:3])
    cell_sites = mz.unique_sites([(mz.FOU_MN, 0.0, pt.Mn.ion[2], mfrac)], ops, reduce=False)
    sup = [(p + np.array([lx, 0, 0]), 0.0, ion, m * np.cos(2 * np.pi * K @ np.array([lx, 0, 0])) / 2.0)
           for lx in (0, 1) for p, _, ion, m in cell_sites]
    _, _, M2, Q = mz.intensities(mz.FOU_CELL, sup, K, mz.FOU_B, DMIN, nuclear=False)
    keep = Q[:, 0] > 0
    return Q[keep], M2[keep]


def write_int(name, Q, I):
    with open(os.path.join(work, name + ".int"), "w") as f:
        f.write("Mn satellites\n(4i4,2f14.4,i4)\n")
        f.write(f"{mz.LAMBDA} 0 0 0.0 0.0 0 0 0\n1\n1 0.5 0.0 0.0\n")
        for q, i in zip(Q, I):
            h, k, l = (int(round(v)) for v in q - K)
            f.write(f"{h:4d}{k:4d}{l:4d}{1:4d}{i:14.4f}{0.01 * i + 0.01:14.4f}{1:4d}\n")
        f.write("   0   0   0   0\n")


def control(name, R, pars, commands="", basis=None, seed=7, ntemps=40, ncyc=30, switches=None, nscalef=1, ls2=0, jbt=1,
            mcodes=(21.0, 31.0, 41.0), cry=3):
    """pars: (number, low, high, name) of the limits lines; R the start of Rx, Ry, Rz (codes 21, 31, 41)."""
    rx, ry, rz = R
    sym = """!Nsym Cen Laue MagMat
   2   1   1   1
!
SYMM x,y,z
MSYM u,v,w,0.0
SYMM -x,-y,-z
MSYM u,v,w,0.0"""
    isy = -1
    if basis is not None:
        isy = -2
        ind = "".join(f"{v:3d}" for v in basis)
        sym = f"""!Nsym Cen Laue Ireps N_Bas
   2   1   1   1   3
! Real(0)-Imaginary(1) indicator for Ci
{ind}
SYMM x,y,z
BASR  1 0 0  0 1 0  0 0 1
SYMM -x,-y,-z
BASR -1 0 0  0 -1 0  0 0 1"""
    lines = f"""COMM magnetic search {name}
!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut
   1   0   1   0   0   0   0   0   0   0   0   0   0 {len(pars):3d} {cry:3d}   0   0   0   0
!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana
   0   0   0   0   1   0 {ls2:3d}   0   0   0   0   0   0   0   0   0   0
!NCY  Eps  R_at  R_an  R_pr  R_gl
   1  0.01  1.00  1.00  1.00  1.00
{len(pars):8d}    !Number of refined parameters
!-------------------------------------------------------------------------------
Mn moments
{commands}!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More
   1   0   0 0.0 0.0 1.0 {jbt:3d}   4 {isy:3d}   0   0         0.000   1   0   0
P -1                      <--Space group symbol
{sym}
!Atom Typ  Mag Vek    X      Y      Z       Biso    Occ      Rx      Ry      Rz
!     Ix     Iy     Iz    beta11  beta22  beta33   MagPh
Mn   MMN2   1  0  0.10000 0.20000 0.30000 {mz.FOU_B:7.5f} 1.00000 {rx:7.5f} {ry:7.5f} {rz:7.5f}
                  0.00    0.00    0.00    0.00    0.00 {mcodes[0]:7.2f} {mcodes[1]:7.2f} {mcodes[2]:7.2f}
          0.000  0.000  0.000  0.000  0.000  0.000  0.00000
           0.00   0.00   0.00   0.00   0.00   0.00   0.00
!-------> Profile Parameters for Pattern #  1
!  Scale1     Scale2     Scale3     Scale4     Scale5     Scale6   N_Scale
    1.000000     0.00000     0.00000     0.00000     0.00000     0.00000     1
        0.00        0.00        0.00        0.00        0.00        0.00
!   Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model
   0.000000     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000   0
       0.00       0.00       0.00       0.00       0.00       0.00       0.00
!     a          b         c        alpha      beta       gamma      #Cell Info
""" + "".join(f"{v:11.6f}" for v in mz.FOU_CELL) + """
       0.00       0.00       0.00       0.00       0.00       0.00
!  x-Lamb1_2   Par36      Par37      Par38      Par39
   0.00000     0.0000     0.0000     0.0000     0.0000
      0.00       0.00       0.00       0.00       0.00
! Propagation vectors:
   0.5000000   0.0000000   0.0000000          Propagation Vector  1
    0.000000    0.000000    0.000000
! Limits for selected parameters (+ steps & BoundCond for SA):
"""
    for n, lo, hi, nm in pars:
        lines += f"{n:5d}{lo:10.4f}{hi:10.4f}{0.2:10.4f}{0:5d}   {nm}\n"
    nsw = len(switches or [])
    if cry == 2:
        lines += f"! Nconfg   Nsolu  Num_Ref  Nscalef\n{ncyc:8d}       3       0{nscalef:8d}\n"
        with open(os.path.join(work, name + ".pcr"), "w") as f:
            f.write(lines)
        return lines
    lines += f"""!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf  Seed_Random
 10.00000   0.9000  0.01000{ntemps:9d}        5        0{seed:13d}
! NCyclM   Nsolu Num_Ref Nscalef  NAlgor
{ncyc:8d}       3       0{nscalef:8d}       0
! ISwap     Var-Real/Imag
       0{nsw:8d}
"""
    if switches:
        lines += "! Coefficients for Real/Imag switch\n" + "".join(f"{c:4d}" for c in switches) + "\n"
    with open(os.path.join(work, name + ".pcr"), "w") as f:
        f.write(lines)
    return lines


def run(name, expect=0):
    res = subprocess.run([drv, "run", name, name], cwd=work, capture_output=True, text=True, timeout=600)
    ref.check(res.returncode == expect, f"zdvk {name}: status {res.returncode}, not {expect}: {res.stdout[-1500:]}")
    return res


def read(name):
    with open(os.path.join(work, name)) as f:
        return f.read()


def cost_of(name, values):
    res = subprocess.run([drv, name], cwd=work, capture_output=True, text=True, timeout=600,
                         input=" ".join(f"{v:.7f}" for v in values) + "\n")
    ref.check(res.returncode == 0, f"driver {name}: {res.stderr[-1500:]}")
    return float(res.stdout.split("\n")[1].split()[1])


def listed_cost(so):
    return float(re.search(r"Current R_Bragg:\s*(\S+)", so).group(1))


def moment(so):
    """Rx, Ry, Rz of Mn in a .so file."""
    l = next(l for l in so.splitlines() if l.split()[:2] == ["Mn", "MMN2"])
    return np.array([float(v) for v in l.split()[9:12]])


def as_phase_block(job, so, name):
    """The job's control file with the .so phase block in place of its own (Irf 4 again)."""
    job = job.splitlines()
    first = job.index("Mn moments")
    last = next(j for j, l in enumerate(job) if l.startswith("!-------> Profile"))
    block = so.splitlines()
    nat = next(j for j, l in enumerate(block) if l.startswith("!Nat")) + 1
    block[nat] = block[nat][:28] + "   4" + block[nat][32:]
    with open(os.path.join(work, name + ".pcr"), "w") as f:
        f.write("\n".join(job[:first] + block[block.index("Mn moments"):] + job[last:]) + "\n")


if case == "domains":
    R = mz.FOU_R
    Q, M1 = satellites(R)
    _, M2 = satellites(D2 @ R)
    ref.check(np.abs(M1 - M2).max() > 0.2 * M1.max(), "the two domains give different intensities")
    obs = 0.7 * M1 + 0.3 * M2
    doms = "COMMANDS\nMAGDOM u,v,w,0.0 : 0.50000 11.00\nMAGDOM -u,-v,w,0.0 : 0.50000 0.00\nEND COMMANDS\n"
    pars = [(1, 0.0, 1.0, "Pop_1"), (2, -3.0, 3.0, "Rx_Mn"), (3, -3.0, 3.0, "Ry_Mn"), (4, -3.0, 3.0, "Rz_Mn")]
    # The cost of the truth and of the swapped domains against numpy.
    job = control("dref", (0.5, 0.5, 0.5), pars, doms, ntemps=1, ncyc=1)
    write_int("dref", Q, obs)
    c_true = cost_of("dref", [0.7, *R])
    c_swap = cost_of("dref", [0.3, *(D2 @ R)])
    c_half = cost_of("dref", [0.5, *R])
    ref.check(c_true < 0.05 and c_swap < 0.05, f"cost of the truth {c_true}, of the swapped domains {c_swap}")
    ref.check(c_half > 2.0, f"cost of equal populations {c_half}")
    found = 0
    starts = []
    for seed in (3, 19, 41):
        name = f"dom_{seed}"
        job = control(name, (0.5, 0.5, 0.5), pars, doms, seed=seed, ntemps=50, ncyc=40)
        write_int(name, Q, obs)
        res = run(name)
        head = read(name + ".out").split(" => Initial configuration state vector: ", 1)[-1].splitlines()[1:4]
        start = [float(v) for v in head[2].split()] if len(head) == 3 else []
        starts.append(start)
        so = read(name + ".so1")
        pops = [float(v) for v in re.findall(r"MAGDOM[^:]*:\s*(\S+)", so)]
        mom = moment(so)
        ok_pop = len(pops) == 2 and abs(pops[0] + pops[1] - 1.0) < 1e-4
        ref.check(ok_pop, f"{name}: the .so1 populations {pops} keep their sum")
        p1 = pops[0] if ok_pop else -1
        want = R if abs(p1 - 0.7) < abs(p1 - 0.3) else D2 @ R
        # The scale renormalised at each evaluation takes the size of the moment: its direction.
        u, w = mom / np.linalg.norm(mom), want / np.linalg.norm(want)
        good = min(abs(p1 - 0.7), abs(p1 - 0.3)) < 0.02 and min(np.abs(u - w).max(), np.abs(u + w).max()) < 0.01
        found += good
        m = re.search(r"Evaluations:\s+(\d+)\s+Time \(s\):\s+(\S+)", read(name + ".out"))
        print(f"{name}: populations {pops}, moment {mom}, cost {listed_cost(so)}; {'found' if good else 'missed'};"
              f" evaluations {m.group(1) if m else '?'}, seconds {m.group(2) if m else '?'}")
        # The atom block in the solution file's columns: its two headers, then
        # the four lines of Mn (eight columns a value after the label, type,
        # Mag and Vek).
        blk = so.splitlines()
        c = blk.index("!Nsym Cen Laue MagMat")
        ref.check(blk[c + 1:c + 7] == ["   2   1   1   1", "SYMM x,y,z", "MSYM u,v,w,0.0", "SYMM -x,-y,-z",
                                       "MSYM u,v,w,0.0", "!"], f"{name}: the symmetry lines {blk[c:c + 7]}")
        h = next(j for j, l in enumerate(blk) if l.startswith("!Atom"))
        ref.check(blk[h:h + 2] == ["!Atom   Typ  Mag Vek    X      Y      Z       Biso   Occ      Rx      Ry      Rz",
                                   "!       Ix     Iy     Iz    beta11  beta22  beta33   MagPh"], f"{name}: headers {blk[h:h + 2]}")
        ok = blk[h + 2][:18] == "Mn     MMN2  1  0 "
        for l, start, n in zip(blk[h + 2:h + 6], (18, 18, 2, 2), (8, 8, 7, 7)):
            cols = [l[start + 8 * i:start + 8 * i + 8].strip() for i in range(n)]
            ok = ok and len(l) == start + 8 * n and cols == l.split()[-n:]
        ref.check(ok, f"{name}: the Mn lines {blk[h + 2:h + 6]}")
        # The solution read back as the phase block gives its listed cost.
        as_phase_block(job, so, name + "_so")
        shutil.copy(os.path.join(work, name + ".int"), os.path.join(work, name + "_so.int"))
        back = subprocess.run([drv, name + "_so"], cwd=work, capture_output=True, text=True, input="\n", timeout=600)
        got = float(back.stdout.split("\n")[1].split()[1]) if back.returncode == 0 else -1.0
        ref.check(abs(got - listed_cost(so)) < 0.02, f"{name}.so1 as the phase block: cost {got}, listed {listed_cost(so)}")
    ref.check(found >= 2, f"domains: {found} of 3 searches found the populations and the moment")
    # Each seed draws its own population; the moment starts where the control file has it.
    ref.check(all(len(v) == 4 for v in starts) and len({v[0] for v in starts}) == 3 and
              all(v[1:] == starts[0][1:] for v in starts), f"the starts draw the population only: {starts}")
    # Monte Carlo draws the moment only: the populations keep their control-file values.
    control("dom_mc", (0.5, 0.5, 0.5), pars, doms, cry=2, ncyc=3000)
    write_int("dom_mc", Q, obs)
    run("dom_mc")
    so = read("dom_mc.so1")
    pops = [float(v) for v in re.findall(r"MAGDOM[^:]*:\s*(\S+)", so)]
    ref.check(pops == [0.5, 0.5], f"Monte Carlo populations {pops}: not drawn")
    print(f"dom_mc: populations {pops}, cost {listed_cost(so)}")
    # The last population outside 0 to 1 before any move: refused.
    bad = doms.replace("-u,-v,w,0.0 : 0.50000", "-u,-v,w,0.0 : 1.50000")
    text = control("dom_bad", (0.5, 0.5, 0.5), pars, bad)
    write_int("dom_bad", Q, obs)
    res = run("dom_bad", expect=1)
    ref.check("last magnetic domain" in res.stdout, f"last population 1.5: {res.stdout[-400:]}")
    ref.check(read("dom_bad.pcr") == text and not os.path.exists(os.path.join(work, "dom_bad.so1")),
              "a refused set-up changed the control file or wrote a solution")

elif case == "frames":
    from cctbx import crystal
    Q, M1 = satellites(mz.FOU_R)
    doms = "COMMANDS\nMAGDOM u,v,w,0.0 : 0.50000 11.00\nMAGDOM -u,-v,w,0.0 : 0.50000 0.00\nEND COMMANDS\n"
    pars = [(1, 0.0, 1.0, "Pop_1"), (2, -3.0, 3.0, "Rx_Mn"), (3, -3.0, 3.0, "Ry_Mn"), (4, -3.0, 3.0, "Rz_Mn")]
    control("frm", (0.5, 0.5, 0.5), pars, doms, ntemps=3, ncyc=10, ls2=6)
    write_int("frm", Q, M1)
    run("frm")
    snl = read("frm.snl").splitlines()
    ref.check(snl[1].split() == ["NFRAMES", "30"] and snl[3] == "LATT P", f".snl header {snl[:4]}")
    ref.check(snl[4:7] == ["Magnetic Structure ", "VECK   1", "Vk_1   0.50000  0.00000  0.00000"], f"magnetic header {snl[4:7]}")
    ref.check(sum(l.startswith("MULT ") for l in snl) == 1 and "MULT   2  2" in snl, "one operator header, g 2 of 2")
    ref.check([l[:5] for l in snl if l.startswith("SYMM ")] == ["SYMM "] * 2, "two SYMM lines")
    counts = [i for i, l in enumerate(snl) if l == "     2"]
    ref.check(len(counts) == 30, f"{len(counts)} frames")
    last = snl[counts[-1] + 1:]
    atoms = [tuple(float(l[12 + 12 * c:24 + 12 * c]) for c in range(3)) for l in last if l.startswith("ATOM Mn")]
    sk = [[float(l[10 + 12 * c:22 + 12 * c]) for c in range(6)] + [float(l[82:91])] for l in last if l.startswith("Sk_j")]
    sym = crystal.symmetry(unit_cell=mz.FOU_CELL, space_group_symbol="P -1")
    orbit = [tuple(v % 1.0 for v in x) for x in sym.special_position_settings().sym_equiv_sites(tuple(mz.FOU_MN)).coordinates()]
    ref.check(len(atoms) == 2 and all(min(max(abs(a - b) for a, b in zip(o, x)) for x in atoms) < 1e-5 for o in orbit),
              f"frame atoms {atoms}, cctbx orbit {orbit}")
    cfg = [l for l in read("frm.cfg").splitlines() if not l.startswith("!")][-1]
    R = [float(cfg[34 + 10 * c:44 + 10 * c]) for c in range(3)]
    ref.check(len(sk) == 2 and all(abs(a - b) < 2e-4 for s_ in sk for a, b in zip(s_[:3], R)) and
              all(abs(v) < 1e-6 for s_ in sk for v in s_[3:6]), f"Fourier lines {sk}, moment of the sweep {R}")
    ref.check(abs(sk[0][6]) < 1e-6 and abs(sk[1][6] - 0.5) < 1e-5, f"phases {sk[0][6]}, {sk[1][6]}: 0 and k.(1,1,1)")
    # Moments as modulus and angles (type -1): the frames and the listing's
    # components on the cell axes agree, and give back the modulus in the metric.
    control("sph", (2.0, 30.0, 60.0), pars[:1], doms, ntemps=2, ncyc=8, ls2=6, jbt=-1, mcodes=(0.0, 0.0, 0.0))
    write_int("sph", Q, M1)
    run("sph")
    out = read("sph.out")
    ref.check("Crystallographic components of Fourier Coefficients" in out, "the moment components in the listing")
    comp = re.findall(r"^\s+Mn\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)",
                      out[out.rfind("Crystallographic components"):], re.M)
    snl = read("sph.snl").splitlines()
    fr = [l for l in snl[max(i for i, l in enumerate(snl) if l == "     2"):] if l.startswith("Sk_j")]
    c = np.array([float(fr[0][10 + 12 * k:22 + 12 * k]) for k in range(3)])
    ref.check(comp and np.abs(np.array([float(v) for v in comp[0][:3]]) - c).max() < 2e-4,
              f"listing components {comp[:1]} against the frame {c}")
    al, be, ga = np.radians(mz.FOU_CELL[3:])
    G = np.array([[1, np.cos(ga), np.cos(be)], [np.cos(ga), 1, np.cos(al)], [np.cos(be), np.cos(al), 1]])
    ref.check(abs(np.sqrt(c @ G @ c) - 2.0) < 1e-3, f"modulus of the frame's moment {np.sqrt(c @ G @ c)}, given 2.0")

elif case == "switches":
    C = (1.5, 2.0, 0.8)
    pars = [(2, -3.0, 3.0, "C1_Mn"), (3, -3.0, 3.0, "C2_Mn"), (4, -3.0, 3.0, "C3_Mn")]
    # zdvk's intensities of the truth: the driver on a control file holding it.
    def f2(basis):
        control("gen", C, pars, basis=basis, nscalef=0)
        Qg = np.array([[h + 0.5, k, l] for h in range(-3, 4) for k in range(-4, 5) for l in range(-4, 5)])
        write_int("gen", Qg, np.full(len(Qg), 100.0))
        res = subprocess.run([drv, "f2", "gen"], cwd=work, capture_output=True, text=True, timeout=600)
        ref.check(res.returncode == 0, f"driver f2: {res.stderr[-800:]}")
        rows = [l.split() for l in res.stdout.splitlines() if l.strip()]
        return np.array([[float(r[0]) + 0.5, float(r[1]), float(r[2])] for r in rows]), np.array([float(r[4]) for r in rows])
    Qt, It = f2([0, 0, 1])
    _, Iw = f2([0, 0, 0])
    ref.check(len(It) > 50 and np.abs(It - Iw).max() > 0.1 * It.max(), "the indicator of C3 changes the intensities")
    found = 0
    for seed in (5, 13, 29):
        name = f"sw_{seed}"
        control(name, (0.5, 0.5, 0.5), pars, basis=[0, 0, 0], seed=seed, ntemps=50, ncyc=30, switches=[3])
        write_int(name, Qt, It)
        run(name)
        so = read(name + ".so1")
        lines = so.splitlines()
        ind = lines[lines.index("! Real(0)-Imaginary(1) indicator for Ci") + 1].split()
        c = listed_cost(so)
        mom = moment(so)
        u, w = np.abs(mom) / np.linalg.norm(mom), np.array(C) / np.linalg.norm(C)
        good = ind == ["0", "0", "1"] and c < 0.5 and np.abs(u - w).max() < 0.01
        found += good
        print(f"{name}: indicators {ind}, coefficients {mom}, cost {c}: {'found' if good else 'missed'}")
    ref.check(found >= 2, f"switches: {found} of 3 searches found C3 imaginary")
    # At a temperature that accepts every move each accepted switch counts
    # as an accepted move: three parameters and one switch give 4/3.
    text = control("sw_acc", (0.5, 0.5, 0.5), pars, basis=[0, 0, 0], ntemps=1, ncyc=10, switches=[3])
    with open(os.path.join(work, "sw_acc.pcr"), "w") as f:
        f.write(text.replace(" 10.00000   0.9000", " 1.0E+30   0.9000", 1))
    write_int("sw_acc", Qt, It)
    run("sw_acc")
    acc = re.findall(r"\(%Acc\):\s*([\d.]+)", read("sw_acc.out"))
    ref.check(acc and abs(float(acc[0]) - 400.0 / 3.0) < 1e-3, f"%Acc with accepted switches: {acc}")
    # A switch list naming no basis function: refused.
    control("sw_bad", (0.5, 0.5, 0.5), pars, basis=[0, 0, 0], switches=[5])
    write_int("sw_bad", Qt, It)
    res = run("sw_bad", expect=1)
    ref.check("names no basis function" in res.stdout, f"switch 5 of 3: {res.stdout[-400:]}")
    # Frames of the phase of basis functions: each image of Mn with the
    # Fourier component its operator's basis vectors give for the sweep's
    # coefficients (C3 imaginary), not the coefficients themselves.
    control("swf", C, pars, basis=[0, 0, 1], ntemps=2, ncyc=8, ls2=6)
    write_int("swf", Qt, It)
    run("swf")
    snl = read("swf.snl").splitlines()
    last = snl[max(i for i, l in enumerate(snl) if l == "     2") + 1:]
    atoms = [tuple(float(l[12 + 12 * c:24 + 12 * c]) for c in range(3)) for l in last if l.startswith("ATOM Mn")]
    sk = np.array([[float(l[10 + 12 * c:22 + 12 * c]) for c in range(6)] + [float(l[82:91])] for l in last if l.startswith("Sk_j")])
    cfg = [l for l in read("swf.cfg").splitlines() if not l.startswith("!")][-1]
    c1, c2, c3 = (float(cfg[24 + 10 * c:34 + 10 * c]) for c in range(3))
    # BASR of x,y,z: (1,0,0), (0,1,0), (0,0,1); of -x,-y,-z: (-1,0,0), (0,-1,0), (0,0,1).
    want = np.array([[c1, c2, 0, 0, 0, c3, 0.0], [-c1, -c2, 0, 0, 0, c3, 0.5]])
    ref.check(atoms == [(0.1, 0.2, 0.3), (0.9, 0.8, 0.7)], f"frame atoms {atoms}")
    ref.check(sk.shape == want.shape and np.abs(sk - want).max() < 2e-4, f"Fourier lines {sk.tolist()}, expected {want.tolist()}")

elif case == "chiral":
    # Chirality domains: the operator phase 0.5 on the MAGDOM lines gives each
    # domain a chiral partner.  The image of Mn turns its moment (v,-u,w) and
    # the moment has an imaginary part, so that partners differ.  zdvk's own
    # intensities of populations (0.4, 0.3) and (0.2, 0.1); least squares (Cry 1)
    # refine the chiral population of domain 1 from 0.1 (the partner of the
    # last domain takes what the others leave); annealing finds it from a
    # random start.
    pars = [(1, 0.0, 0.4, "Pop_Chir_1")]

    def chiral_control(name, p1c, cry):
        doms = (f"COMMANDS\nMAGDOM u,v,w,0.5 : 0.40000 {p1c:8.5f} 0.00 11.00\n"
                f"MAGDOM -u,-v,w,0.5 : 0.20000 {0.4 - p1c:8.5f} 0.00 0.00\nEND COMMANDS\n")
        t = control(name, (2.0, 0.0, 0.5), pars, doms, nscalef=0, mcodes=(0.0, 0.0, 0.0), cry=3)
        t = t.replace("SYMM -x,-y,-z\nMSYM u,v,w,0.0", "SYMM -x,-y,-z\nMSYM v,-u,w,0.0")
        t = t.replace("          0.000  0.000  0.000  0.000  0.000  0.000  0.00000", "          0.000  1.500  0.000  0.000  0.000  0.000  0.00000")
        if cry == 0:
            t = t[:t.index("! Limits for selected parameters")]
            lines = t.splitlines()
            lines[2] = lines[2][:52] + "   0   1" + lines[2][60:]
            lines[6] = "  15  0.01  1.00  1.00  1.00  1.00"
            t = "\n".join(lines) + "\n"
        with open(os.path.join(work, name + ".pcr"), "w") as f:
            f.write(t)
        return t

    def f2(name, p1c):
        chiral_control(name, p1c, 3)
        Qg = np.array([[h + 0.5, k, l] for h in range(-3, 3) for k in range(-4, 5) for l in range(-4, 5) if (h, k, l) > (-1, 0, 0)])
        write_int(name, Qg, np.full(len(Qg), 100.0))
        res = subprocess.run([drv, "f2", name], cwd=work, capture_output=True, text=True, timeout=600)
        ref.check(res.returncode == 0, f"driver f2: {res.stderr[-800:]}")
        rows = [l.split() for l in res.stdout.splitlines() if l.strip()]
        return np.array([[float(r[0]) + 0.5, float(r[1]), float(r[2])] for r in rows]), np.array([float(r[4]) for r in rows])

    Qt, It = f2("chi_true", 0.3)
    _, Is = f2("chi_swap", 0.1)
    ref.check(len(It) > 50 and np.abs(It - Is).max() > 0.05 * It.max(), "the chiral populations change the intensities")
    text = chiral_control("chi_ref", 0.1, 0)
    write_int("chi_ref", Qt, It)
    run("chi_ref")
    out = read("chi_ref.out")
    ref.check("Chirality domains are included for this phase" in out, "the listing names the chirality domains")
    names = list(dict.fromkeys(re.findall(r"Parameter number\s+\d+ : (\S+)", out)))
    ref.check(names == ["Pop_Chir_MagD_1_ph1"], f"refined: {names}")
    v, sv = mz.refined(out, "Pop_Chir_MagD_1_ph1") if names else (0.0, 0.0)
    ref.check(abs(v - 0.3) < 1e-3, f"chiral population of domain 1: {v}({sv}), made with 0.3")
    new = read("chi_ref.pcr")
    got = [l.split(":")[1].split() for l in new.splitlines() if l.upper().startswith("MAGDOM")]
    ref.check(len(got) == 2 and abs(float(got[0][1]) - 0.3) < 1e-3 and abs(float(got[1][1]) - 0.1) < 1e-3,
              f"MAGDOM lines written back: {got}")
    chiral_control("chi_sa", 0.1, 3)
    write_int("chi_sa", Qt, It)
    run("chi_sa")
    got = [l.split(":")[1].split() for l in read("chi_sa.so1").splitlines() if l.upper().startswith("MAGDOM")]
    ref.check(len(got) == 2 and abs(float(got[0][1]) - 0.3) < 0.01 and abs(float(got[1][1]) - 0.1) < 0.01,
              f"MAGDOM lines of the annealing's best solution: {got}")
    # The last domain's population searched too: the solution file keeps its code.
    pars = [(1, 0.0, 0.4, "Pop_Chir_1"), (2, 0.1, 0.3, "Pop_2")]
    t = chiral_control("chi_last", 0.1, 3)
    ref.check("0.20000  0.30000 0.00 0.00" in t, "the last domain's line")
    t = t.replace("0.20000  0.30000 0.00 0.00", "0.20000  0.30000 21.00 0.00")
    with open(os.path.join(work, "chi_last.pcr"), "w") as f:
        f.write(t)
    write_int("chi_last", Qt, It)
    run("chi_last")
    got = [l.split(":")[1].split() for l in read("chi_last.so1").splitlines() if l.upper().startswith("MAGDOM")]
    ref.check(len(got) == 2 and got[0][2:] == ["0.00", "11.00"] and got[1][2:] == ["21.00", "0.00"],
              f"the codes of the MAGDOM lines: {got}")

ref.finish()
