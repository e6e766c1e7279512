"""Searches for a starting structure run end to end with zdvk.

zn2dobdc (examples/zn2dobdc: R -3, nine atoms, neutrons at 2.0785 A): the
integrated intensities of the published structure to sin(theta)/lambda 0.21
(68 unique reflections) computed with cctbx direct summation, written as an
Irf 4 file.  The driver is search_cost_driver (zdvk itself with "run").

cost:     the cost of 300 random configurations of four atoms against numpy
          R(F2) from cctbx F^2 of the same configuration (also chi-squared).
anneal1:  annealing of Zn1 from random starts, several seeds: within 0.1 A of
          the published site after cctbx euclidean_model_matching.
anneal4:  the same for Zn1, O1, O2, O3.
montecarlo: Monte Carlo on Zn1.
repeat:   one seed twice: identical .anl, .cfg, .so1 and listing figures;
          each .so file's atoms evaluated by the driver give its listed cost.
solfile:  the lines of a .so1 (phase line, symbol line, crystal atoms with a
          comment and with betas) as the solution files lay them out, read
          back as the phase block at its listed cost.
bad:      broken set-ups: a message, exit 1, the control file untouched.
brucite:  examples/brucite profile matching with Ipr -1 writes brucite_pm.spr
          (every point under a reflection, indices checked); annealing of O z
          and H z against it (Ipr -2) over five seeds, against the values of
          the Rietveld refinement of the example; a cut .spr is refused; with
          Ipr 0 on the cluster file of the profile matching (Jvi 11) the
          refined structure costs what numpy gives from cctbx F^2; the
          example's brucite_spr.pcr and brucite_sa.pcr run as the README says,
          with Cry -3, 2 (Monte Carlo on the points) and -2 too; a
          profile-matching phase beside the searched one takes Irf 2.
mclist:   Cry -2 with no limited parameter runs and keeps the model; the
          Monte Carlo list shows every kept position (never reached ones
          too) and Num_Ref 0 comes back as the phase's count.
signs:    Cry -3 anneals as Cry 3 (the same files for one seed); Cry -2 reads
          no settings line and ends normally without drawing.
wzdvk:    the windowed build (offscreen) anneals with Ls2 4: the live plot of
          each temperature holds the observed and calculated intensities.
rigid:    the linker as a rigid group (phase type 4, examples/zn2dobdc
          zn2dobdc_rigid.pcr): Zn x, y, z and the group's origin annealed
          from random starts, the group's orientation that of the example (the
          published structure as the group costs nothing); the Zn and O1-O3
          sites of the .so1 (read back as the phase block, its listed cost)
          within 0.1 A of the published ones.
angles:   the same group with its three orientation angles annealed (given in
          radians, or in degrees with DEG 1 and limits turned into radians),
          the origin that of the example; then origin and angles together.
spr:      the same angles on the real pattern: the example's Rietveld
          refinement, profile matching to 2theta 50 with Ipr -1 (pm.spr), and
          annealing on its points with Ipr -2: Rp at most that of the
          published structure as the group, O1-O3 within 0.3 A of their sites.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

import telk_reference as ref

np = ref.require("numpy")
ref.require("cctbx.xray")
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zn2dobdc_search as zs  # noqa: E402
from zn2dobdc_search import ATOMS, FOBS, PUBLISHED, SIGMA, SYM, f2, matches, pcr, rf2, solution_sites  # noqa: E402

drv = ref.driver()
case = ref.args()[0]
work = tempfile.mkdtemp(prefix=f"search-{case}-")
zs.work = work


def run(name, expect=0):
    res = subprocess.run([drv, "run", name, name], cwd=work, capture_output=True, text=True, timeout=600)
    ref.check(res.returncode == expect, f"zdvk {name}: status {res.returncode}, not {expect}: {res.stdout[-1500:]}")
    return res


def read(name):
    with open(os.path.join(work, name)) as f:
        return f.read()


def costs(name, configs):
    res = subprocess.run([drv, name], cwd=work, capture_output=True, text=True, timeout=600,
                         input="".join(" ".join(f"{v:.7f}" for v in c) + "\n" for c in configs))
    ref.check(res.returncode == 0, f"driver {name}: {res.stderr[-1500:]}")
    out = res.stdout.split("\n")
    return [tuple(float(v) for v in l.split()) for l in out[1:] if l.strip()]


if case == "cost":
    free = [0, 1, 2, 3]
    pcr("cost", free)
    rng = np.random.default_rng(3)
    configs = [rng.uniform(0, 1, 12) for _ in range(300)]
    got = costs("cost", configs)
    ref.check(len(got) == len(configs), f"{len(got)} costs for {len(configs)} configurations")
    worst = 0.0
    for c, g in zip(configs, got):
        sites = list(PUBLISHED)
        for j, i in enumerate(free):
            sites[i] = tuple(c[3 * j:3 * j + 3])
        worst = max(worst, abs(rf2(f2(sites)) - g[1]))
    ref.check(worst < 2e-3, f"R(F2) against numpy on cctbx F^2: worst difference {worst}")
    got0 = costs("cost", [np.array([v for i in free for v in PUBLISHED[i]])])[0]
    ref.check(got0[1] < 0.05, f"published structure cost {got0[1]} (expected ~0)")
    # Chi-squared: the weights 1/sigma^2 over N - P.
    pcr("cost2", free, chi2=True)
    got = costs("cost2", configs[:40])
    worst = 0.0
    for c, g in zip(configs[:40], got):
        sites = list(PUBLISHED)
        for j, i in enumerate(free):
            sites[i] = tuple(c[3 * j:3 * j + 3])
        calc = f2(sites)
        k = FOBS.sum() / calc.sum()
        chi = (((FOBS - k * calc) / SIGMA) ** 2).sum() / (len(FOBS) - 12)
        worst = max(worst, abs(chi - g[1]) / chi)
    ref.check(worst < 2e-3, f"chi2 against numpy: worst relative difference {worst}")
    # Iwg 2: sigma^2 + 0.04 ((Fo + 2 Fc) / 3)^2; a search range of the first
    # 30 reflections keeps the degrees of freedom of all 68 observations.
    text = pcr("cost3", free, chi2=True)
    text = text.replace("   1   0   1   0   0   0   0   0   0", "   1   0   1   0   0   0   0   0   2", 1)
    head = "! NCyclM   Nsolu Num_Ref Nscalef  NAlgor\n"
    at = text.index(head) + len(head)
    text = text[:at] + f"{40:8d}{3:8d}{30:8d}{1:8d}{0:8d}" + text[text.index("\n", at):]
    with open(os.path.join(work, "cost3.pcr"), "w") as f:
        f.write(text)
    got = costs("cost3", configs[:20])
    worst_w = worst_a = 0.0
    for c, g in zip(configs[:20], got):
        sites = list(PUBLISHED)
        for j, i in enumerate(free):
            sites[i] = tuple(c[3 * j:3 * j + 3])
        calc = f2(sites)
        for n, got_n, name in ((30, g[0], "w"), (len(FOBS), g[1], "a")):
            k = FOBS[:n].sum() / calc[:n].sum()
            var = SIGMA[:n] ** 2 + 0.04 * ((FOBS[:n] + 2 * k * calc[:n]) / 3) ** 2
            chi = ((FOBS[:n] - k * calc[:n]) ** 2 / var).sum() / (len(FOBS) - 12)
            if name == "w":
                worst_w = max(worst_w, abs(chi - got_n) / chi)
            else:
                worst_a = max(worst_a, abs(chi - got_n) / chi)
    ref.check(worst_w < 2e-3 and worst_a < 2e-3,
              f"Iwg 2 chi2 against numpy: worst relative difference {worst_w} (30 reflections), {worst_a} (all)")
    # Nscalef 1 with weak reflections (intensity below its threshold): the
    # scale takes the observed sum over the calculated sum of every
    # reflection, the weak ones included; the R factor counts the observed.
    pcr("cost4", free)
    weak = np.zeros(len(FOBS), bool)
    weak[10:16] = True
    with open(os.path.join(work, "cost4.int")) as f:
        lines = f.read().splitlines()
    for i in np.flatnonzero(weak):
        l = lines[3 + i]
        lines[3 + i] = l[:12] + f"{-1.0:14.4f}" + l[26:]
    with open(os.path.join(work, "cost4.int"), "w") as f:
        f.write("\n".join(lines) + "\n")
    got = costs("cost4", configs[:20])
    worst = 0.0
    for c, g in zip(configs[:20], got):
        sites = list(PUBLISHED)
        for j, i in enumerate(free):
            sites[i] = tuple(c[3 * j:3 * j + 3])
        calc = f2(sites)
        obs = ~weak
        k = FOBS[obs].sum() / calc.sum()
        want = 100.0 * np.abs(FOBS[obs] - k * calc[obs]).sum() / FOBS[obs].sum()
        worst = max(worst, abs(want - g[1]))
    ref.check(worst < 2e-3, f"Nscalef with weak reflections: R(F2) off numpy by {worst}")
    # A lambda/2 fraction of 0.3: the annealing and Monte Carlo costs
    # compare the main reflections only (the companions left out).
    for name, cry in (("cost5", 3), ("cost6", 2)):
        pcr(name, free, cry=cry, x2=0.3)
        got = costs(name, configs[:20])
        worst = max(abs(rf2(f2([tuple(c[3 * free.index(i):3 * free.index(i) + 3]) if i in free else PUBLISHED[i]
                                 for i in range(len(PUBLISHED))])) - g[1]) for c, g in zip(configs[:20], got))
        ref.check(worst < 2e-3, f"Cry {cry} with a lambda/2 fraction: R(F2) off numpy by {worst}")
    # Powder clusters (iPow -2, no corrections) and RMub 3: a negative
    # observation adds its calculated intensity to the next reflection's;
    # every other observation closes its cluster and is compared, also one
    # below 3 sigma, which the observed sum leaves out.
    text = pcr("cost7", free)
    text = text.replace("   9   0   0 0.0 0.0 1.0   0   4   0   0   0         0.000   0   0   0",
                        "   9   0   0 0.0 0.0 1.0   0   4   0   0   0         0.000   0   0   1\n"
                        "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains\n"
                        "   0   0   0   0   0   0  0.0000  1.0000  3.0000  0.0000    0      0      0      0", 1)
    with open(os.path.join(work, "cost7.pcr"), "w") as f:
        f.write(text)
    with open(os.path.join(work, "cost7.int")) as f:
        lines = f.read().splitlines()
    lines[2] = lines[2].replace(" 0 0 0.0", " 0 -2 0.0", 1)
    pooled, weak = set(range(20, 40, 3)), {10, 45, 50}
    obs = FOBS.copy()
    for i in pooled | weak:
        obs[i] = -1.0 if i in pooled else 0.5 * SIGMA[i]
        l = lines[3 + i]
        lines[3 + i] = l[:12] + f"{obs[i]:14.4f}" + l[26:]
    obs = np.array([float(l[12:26]) for l in lines[3:3 + len(FOBS)]])
    with open(os.path.join(work, "cost7.int"), "w") as f:
        f.write("\n".join(lines) + "\n")
    got = costs("cost7", configs[:20])
    worst = 0.0
    closing = [i for i in range(len(FOBS)) if i not in pooled]
    strong = [i for i in closing if i not in weak]
    for c, g in zip(configs[:20], got):
        sites = list(PUBLISHED)
        for j, i in enumerate(free):
            sites[i] = tuple(c[3 * j:3 * j + 3])
        calc = f2(sites)
        k = obs[strong].sum() / calc.sum()
        acc, R = 0.0, 0.0
        for i in range(len(FOBS)):
            acc += k * calc[i]
            if i not in pooled:
                R += abs(obs[i] - acc)
                acc = 0.0
        worst = max(worst, abs(100.0 * R / obs[strong].sum() - g[1]))
    ref.check(worst < 2e-3, f"powder clusters and weak observations: R(F2) off numpy by {worst}")

elif case in ("anneal1", "anneal4", "montecarlo"):
    free = [0] if case != "anneal4" else [0, 1, 2, 3]
    seeds = [11, 23, 37, 41, 53] if case != "anneal4" else [11, 23, 37]
    found = 0
    for seed in seeds:
        name = f"{case}_{seed}"
        if case == "montecarlo":
            # The Monte Carlo settings carry no seed: the clock seeds each run.
            pcr(name, free, cry=2, ncyc=20000, nsolu=3)
        elif case == "anneal1":
            pcr(name, free, seed=seed, t_ini=10.0, ntemps=30, ncyc=30, nthc=5)
        else:
            pcr(name, free, seed=seed, t_ini=10.0, anneal=0.9, ntemps=60, ncyc=60, nthc=10)
        res = run(name)
        if case == "montecarlo":
            # Every insertion lists the configuration stored: its parameter numbers, then its values.
            scr = res.stdout.splitlines()
            ins = [i for i, l in enumerate(scr) if "th solution:" in l]
            bad = []
            for i in ins:
                k = i + 1
                if "Parameters of configuration no.:" in scr[k]:
                    ref.check(int(scr[k].split()[-1]) != 1, f"{name}: configuration 1 announced: {scr[k]}")
                    k += 1
                nums, vals = scr[k].replace("=>", " ").split(), scr[k + 1].replace("=>", " ").split()
                if not (len(nums) == len(vals) == 3 and all(v.isdigit() for v in nums) and
                        all(re.fullmatch(r"-?\d+\.\d{4}", v) for v in vals)):
                    bad.append(scr[i:k + 2])
            ref.check(ins and not bad, f"{name}: {len(ins)} insertions, listed wrongly: {bad[:2]}")
        if not os.path.exists(os.path.join(work, name + ".so1")):
            ref.check(False, f"{name}: no .so1 written")
            continue
        if case == "anneal1":
            # Num_Ref 0 comes back as the count of the phase's reflections.
            new = read(name + ".pcr").splitlines()
            at = [i for i, l in enumerate(new) if l.startswith("! NCyclM   Nsolu Num_Ref")]
            ref.check(at and int(new[at[0] + 1].split()[2]) == len(FOBS),
                      f"{name}: Num_Ref of the written control file: {new[at[0] + 1] if at else None}")
        sites = solution_sites(read(name + ".so1"))
        # A random draw is a starting point: within 0.5 A; annealing within 0.1 A.
        ok = matches(sites, free, 0.5 if case == "montecarlo" else 0.1)
        found += ok
        lst = read(name + ".out")
        m = re.search(r"Evaluations:\s+(\d+)\s+Time \(s\):\s+(\S+)", lst)
        print(f"{name}: {'found' if ok else 'missed'}; evaluations {m.group(1) if m else '?'}, seconds {m.group(2) if m else '?'}")
    need = len(seeds) if case != "anneal4" else len(seeds) - 1
    ref.check(found >= need, f"{case}: {found} of {len(seeds)} searches found the published sites")

elif case == "mccarry":
    # The Monte Carlo RF2 with every fourth reflection unobserved (Fo -1): their
    # calculated intensities are carried to the next observed one and count
    # in the sum that scales the model to the observed sum.
    free = [0]
    pcr("mcc", free, cry=2, ncyc=10, nsolu=3)
    obs = FOBS.copy()
    obs[3::4] = -1.0
    with open(os.path.join(work, "mcc.int"), "w") as f:
        f.write("zn2dobdc neutron intensities, some unobserved\n(3i4,2f14.4,i4)\n")
        f.write(f"{zs.LAMBDA} 0 0 0.0 0.0 0 0 0\n")
        for (h, k, l), i, s in zip(zs.MSET.indices(), obs, SIGMA):
            f.write(f"{h:4d}{k:4d}{l:4d}{i:14.4f}{s:14.4f}{1:4d}\n")
        f.write("   0   0   0\n")
    rng = np.random.default_rng(5)
    configs = [rng.uniform(0, 1, 3) for _ in range(40)] + [np.array(PUBLISHED[0])]
    got = costs("mcc", configs)
    ref.check(len(got) == len(configs), f"{len(got)} costs for {len(configs)} configurations")
    seen = obs >= 0.0
    worst = 0.0
    for c, g in zip(configs, got):
        sites = list(PUBLISHED)
        sites[0] = tuple(c)
        calc = f2(sites)
        u = obs[seen & (obs > 0)].sum()
        w = u / calc.sum()
        acc, R = 0.0, 0.0
        for o, ic, ok in zip(obs, calc, seen):
            acc += w * ic
            if ok:
                R += abs(o - acc)
                acc = 0.0
        worst = max(worst, abs(100.0 * R / u - g[1]))
    ref.check(worst < 2e-3, f"Monte Carlo RF2 with unobserved reflections against numpy: worst difference {worst}")

elif case == "repeat":
    free = [0, 1]
    for n in ("rep_a", "rep_b"):
        job_text = pcr(n, free, seed=5, ntemps=8, ncyc=20, nthc=2, nsolu=3, ls2=6)
        run(n)
    # The frames: every image of every atom, as cctbx's orbit of its site.
    snl = read("rep_a.snl").splitlines()
    ref.check(snl[1].split() == ["NFRAMES", "160"] and snl[3] == "LATT R", f".snl header {snl[:5]}")
    last = [l for l in snl[snl.index("   ", len(snl) - 200):][1:]]
    by_atom = {}
    for l in last:
        by_atom.setdefault(l[52:].split()[1], []).append(tuple(float(l[14 * c:14 * c + 14]) for c in range(3)))
    sps = SYM.special_position_settings(min_distance_sym_equiv=0.01)
    for lab, sites in by_atom.items():
        orbit = sps.sym_equiv_sites(sites[0]).coordinates()
        ok = len(orbit) == len(sites) and all(
            min(max(abs(((a - b) + 0.5) % 1.0 - 0.5) for a, b in zip(o, x)) for x in sites) < 1e-5 for o in orbit)
        ref.check(ok, f".snl frame of {lab}: {len(sites)} images, cctbx orbit {len(orbit)}")
    for ext in (".anl", ".cfg", ".snl", ".so1", ".so2", ".so3"):
        a, b = read("rep_a" + ext), read("rep_b" + ext)
        ref.check(a.replace("rep_a", "rep_b") == b, f"seed 5 twice: {ext} files differ")
    # Each solution file evaluated gives its listed cost (the window is all reflections here).
    for k in (1, 2, 3):
        t = read(f"rep_a.so{k}")
        listed = float(re.search(r"Current R_Bragg:\s*(\S+)", t).group(1))
        s = solution_sites(t)
        got = costs("rep_a", [[v for i in free for v in s[ATOMS[i][0]]]])[0][0]
        ref.check(abs(got - listed) < 0.02, f".so{k}: listed cost {listed}, evaluated {got}")
        # The file's phase block read by the control-file reader in place of the job's (Irf 4 again).
        job = job_text.splitlines()
        first = job.index("Zn2(dobdc)")
        last = next(j for j, l in enumerate(job) if l.startswith("!-------> Profile"))
        block = t.splitlines()
        nat = next(j for j, l in enumerate(block) if l.startswith("!Nat")) + 1
        block[nat] = block[nat][:28] + "   4" + block[nat][32:]
        with open(os.path.join(work, f"rep_so{k}.pcr"), "w") as f:
            f.write("\n".join(job[:first] + block + job[last:]) + "\n")
        shutil.copy(os.path.join(work, "rep_a.int"), os.path.join(work, f"rep_so{k}.int"))
        got = costs(f"rep_so{k}", [[]])[0][0]
        ref.check(abs(got - listed) < 0.02, f"rep_a.so{k} read as the phase block: cost {got}, listed {listed}")

elif case == "solfile":
    # The solution file's own lines: the phase line under its header with ATZ
    # in F12.2, the symbol line right after the "!", crystal atoms (types 0
    # and 10) without a Spc column (kept before a comment), betas under their
    # atom; each block read back in place of the job's gives the listed cost.
    def fl(l):
        return [float(v) for v in l.split()]

    for name, jbt in (("sol", 0), ("solm", 10)):
        job = pcr(name, [0], seed=3, ntemps=4, ncyc=10, nthc=2, nsolu=2).splitlines()
        more = int(jbt == 0)
        job[job.index("Zn2(dobdc)") + 2:job.index("Zn2(dobdc)") + 3] = [
            f"   9   0   0 0.0 0.0 1.0 {jbt:3d}   4   0   0   0      1234.560   0   0{more:4d}"] + \
            ["!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains",
             "   0   0   0   0   0   0  1.0000  0.0000  0.0000  0.0000    0      0      0      0"] * more
        at = next(j for j, l in enumerate(job) if l.startswith("!Atom"))
        end = next(j for j, l in enumerate(job) if l.startswith("!-------> Profile"))
        atoms = []
        for j in range(at + 1, end, 2):
            v, c = job[j].split(), job[j + 1].split()
            nt, rest = (2 if v[0] == "H" else 4 if (v[0], jbt) == ("O1", 0) else 0), ("  # ring C4" if v[0] == "C4" else "")
            x = "".join(f"{float(u):10.5f}" for u in v[2:7])
            if jbt == 0:
                atoms += [f"{v[0]:6s} {v[1]:4s} {x}   0   0{nt:4d}    0{rest}", " " * 10 + "".join(f"{float(u):9.2f}" for u in c)]
            else:
                atoms += [f"{v[0]:6s} {v[1]:4s}      0  0 {x}{nt:5d}    0{rest}", " " * 22 + "".join(f"{float(u):10.2f}" for u in c)]
            if nt == 2:
                atoms += ["  0.00200  0.00200  0.01000  0.00100  0.00000  0.00000", "    " + "     0.00" * 6]
            if nt == 4:
                atoms += ["  1.23456  2.5  3.0  4.0  5.0  6.0  0.7", " 0 0 0 0 0 0 0", "  0.1  0.2  0.3  0.4  0.5  0.6  0.7", " 0 0 0 0 0 0 0"]
        job[at + 1:end] = atoms
        end = at + 1 + len(atoms)
        with open(os.path.join(work, name + ".pcr"), "w") as f:
            f.write("\n".join(job) + "\n")
        run(name)
        so = read(name + ".so1")
        block = so.splitlines()
        head = "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth     ATZ   Nvk Npr More"
        k = block.index(head) if head in block else -1
        ref.check(k > 0, f"{name}: the phase-line header: {[l for l in block if l.startswith('!Nat')]}")
        want = f"   9   0   0 0.0 0.0 1.0{jbt:4d}   0   0   0   0     1234.56   0   0{more:4d}"
        ref.check(k > 0 and block[k + 1] == want, f"{name}: phase line {block[k + 1]!r}, not {want!r}")
        mv = block[k + 4].split() if more else []
        after = ["!"] + ["!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp",
                         "".join(f"{int(v):4d}" for v in mv[:6]) + "".join(f"{float(v):8.4f}" for v in mv[6:10]) +
                         "".join(f"{int(v):4d}" for v in mv[10:]), "!"] * more
        after.append(f"{'R -3':20s}     <--Space group symbol")
        ref.check(k > 0 and block[k + 2:k + 2 + len(after)] == after,
                  f"{name}: the lines after the phase line: {block[k + 2:k + 3 + len(after)]}")
        if jbt == 0:
            heads = ["!Atom   Typ       X        Y        Z     Biso      Occ     In Fin N_t  /Codes",
                     "!      beta11   beta22   beta33   beta12   beta13   beta23  /Codes"]
        else:
            heads = ["!Atom   Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type", "!Line below:Codes",
                     "!       Rx       Ry        Rz        Ix        Iy        Iz      MagPh", "!Line below:Codes or...",
                     "!    beta11   beta22   beta33   beta12   beta13   beta23  /Line below:Codes"]
        h0 = next((j for j, l in enumerate(block) if l.startswith("!Atom")), 0)
        ref.check(block[h0:h0 + len(heads)] == heads, f"{name}: atom headers {block[h0:h0 + len(heads)]}")
        def nt_of(lab):
            return int(next(l for l in block if l.startswith(lab + " ")).split()[9])

        for lab, *_ in ATOMS:
            j = next(j for j, l in enumerate(block) if l.startswith(lab + " "))
            v, c = block[j].split(), fl(block[j + 1])
            if jbt == 0:
                shape = f"{v[0]:6s} {v[1]:4s}  " + "".join(f"{float(x):9.5f}" for x in v[2:7]) + \
                    "".join(f"{int(x):4d}" for x in v[7:10])
                codes = " " * 13 + "".join(f"{x:9.2f}" for x in c)
            else:
                shape = f"{v[0]:6s} {v[1]:4s}   {int(v[2]):4d} {int(v[3]):2d} " + \
                    "".join(f"{float(x):10.5f}" for x in v[4:9]) + f"{int(v[9]):5d}"
                codes = " " * 22 + "".join(f"{x:10.2f}" for x in c)
            if lab == "C4":
                shape += f"{0:5d}  # ring C4"
            ref.check(block[j] == shape and block[j + 1] == codes, f"{name}: {lab} lines {block[j:j + 2]}")
            if nt_of(lab) == 4:
                ref.check(block[j + 2:j + 7] == ["! Form-factor refinable parameters", "    " + "".join(
                    f"{x:9.5f}" for x in (1.23456, 2.5, 3, 4, 5, 6, 0.7)), "    " + "     0.00" * 7,
                    "    " + "".join(f"{x:9.5f}" for x in (0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7)), "    " + "     0.00" * 7],
                    f"{name}: the form-factor lines of {lab}: {block[j + 2:j + 7]}")
            if lab == "H":
                b = fl(block[j + 2].replace("<-Betas", ""))
                lines = (["    " + "".join(f"{x:9.5f}" for x in b), "    " + "     0.00" * 6] if jbt == 0 else
                         ["".join(f"{x:10.5f}" for x in b) + " <-Betas", "      0.00" * 6])
                ref.check(block[j + 2:j + 4] == lines and b == [0.002, 0.002, 0.01, 0.001, 0.0, 0.0],
                          f"{name}: H betas {block[j + 2:j + 4]}")
        # Read back in place of the job's block (Irf 4 again).
        first = job.index("Zn2(dobdc)")
        block[k + 1] = block[k + 1][:28] + "   4" + block[k + 1][32:]
        with open(os.path.join(work, name + "_back.pcr"), "w") as f:
            f.write("\n".join(job[:first] + block + job[end:]) + "\n")
        shutil.copy(os.path.join(work, name + ".int"), os.path.join(work, name + "_back.int"))
        listed = float(re.search(r"Current R_Bragg:\s*(\S+)", so).group(1))
        got = costs(name + "_back", [[]])[0][0]
        ref.check(abs(got - listed) < 0.02, f"{name}.so1 read as the phase block: cost {got}, listed {listed}")

elif case == "bad":
    cases = {
        "nsolu11": dict(nsolu=11),
        "ncyc": dict(ncyc=5, nthc=5),
        "limits": dict(limits=(1.0, 0.0)),
    }
    for name, kw in cases.items():
        text = pcr(name, [0], **kw)
        res = run(name, expect=1)
        ref.check(read(name + ".pcr") == text, f"{name}: control file changed")
        ref.check(not os.path.exists(os.path.join(work, name + ".so1")), f"{name}: a solution file was written")
        print(name, "->", res.stdout.strip().splitlines()[-2:])
    text = pcr("nre0", [], cry=3)
    run("nre0", expect=1)

elif case == "brucite":
    src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite")
    for f in ("brucite_pm.pcr", "brucite.pcr", "brucite.xy"):
        shutil.copy(os.path.join(src, f), work)
    # O z and H z of the Rietveld refinement of the example, and its preferred
    # orientation, which the profile matching then keeps (the extracted F^2
    # are then those of the structure alone).
    res = subprocess.run([drv, "run", "brucite", "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=600)
    ref.check(res.returncode == 0, f"Rietveld refinement: {res.stdout[-800:]}")
    zO = float(re.search(r"^O\s+O\s+\S+\s+\S+\s+(\S+)", read("brucite.pcr"), re.M).group(1))
    zH = float(re.search(r"^H\s+H\s+\S+\s+\S+\s+(\S+)", read("brucite.pcr"), re.M).group(1))
    rv = read("brucite.pcr").splitlines()
    pref = rv[next(k for k, l in enumerate(rv) if l.startswith("!  Pref1")) + 1].split()[0]
    t = read("brucite_pm.pcr").splitlines()
    i = next(k for k, l in enumerate(t) if l.startswith("!Ipr"))
    t[i + 1] = "  -1" + t[i + 1][4:]
    i = next(k for k, l in enumerate(t) if l.startswith("!  Pref1"))
    t[i + 1] = f"{float(pref):9.5f}" + t[i + 1][9:]
    with open(os.path.join(work, "brucite_pm.pcr"), "w") as f:
        f.write("\n".join(t) + "\n")
    res = subprocess.run([drv, "run", "brucite_pm", "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=600)
    ref.check(res.returncode == 0, f"profile matching: {res.stdout[-800:]}")
    spr = read("brucite_pm.spr").splitlines()
    npoi, neff = (int(v) for v in spr[1].split()[:2])
    x = np.loadtxt(os.path.join(work, "brucite.xy"), usecols=0, skiprows=6)
    pts, k, n_lines = [], 4, 0
    while k < len(spr):
        p = spr[k].split()
        n1, n2 = int(p[2]), int(p[3])
        pts.append((int(p[1]), n1, n2, float(p[8])))
        m = n2 - n1 + 1
        contrib = [float(v) for l in spr[k + 1:k + 1 + (m + 7) // 8] for v in l[24:].split()]
        ref.check(len(contrib) == m, f"point {p[0]}: {len(contrib)} contributions for {m} reflections")
        k += 1 + (m + 7) // 8
    ref.check(len(pts) == npoi, f".spr lists {len(pts)} points, its header {npoi}")
    idx = [q[0] for q in pts]
    ref.check(idx == sorted(set(idx)) and idx[0] >= 1, "point indices increasing, unique, from 1")
    ref.check(all(abs(x[i - 1] - xx) < 2e-3 for i, _, _, xx in pts), "point abscissae are those of the data")
    ref.check(neff == max(q[2] for q in pts), f"Neff {neff}")
    # The reflections of the phase in the order of the .spr numbering (their
    # values, extracted intensities and not F^2, are not used on the points).
    hkl = [l.split() for l in read("brucite_pm1.hkl").splitlines()[2:] if l.strip()]
    with open(os.path.join(work, "brucite_sa.int"), "w") as f:
        f.write("brucite reflections of the profile matching\n(3i4,2f14.4,i4)\n1.54056 0 0 0.0 0.0 0 0 0\n")
        for h in hkl:
            f.write(f"{int(h[0]):4d}{int(h[1]):4d}{int(h[2]):4d}{float(h[4]):14.4f}{max(float(h[5]), 1.0):14.4f}{1:4d}\n")
        f.write("   0   0   0\n")

    def sa_pcr(name, seed, spr_name="brucite_pm"):
        lines = [
            "COMM brucite O z and H z against the profile points",
            "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
            "   0   0   1   0   0   0   0   0   0   0   0   0   0   2   3   0   0   0   0",
            "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
            "  -2   0   0   0   1   0   0   0   0   0   0   0   0   0   0   0   0",
            "!  File name (or filecode) of the *.spr file containing profile points information",
            spr_name,
            "!NCY  Eps  R_at  R_an  R_pr  R_gl", "   1  0.01  1.00  1.00  1.00  1.00",
            "       2    !Number of refined parameters",
            "Brucite",
            "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
            "   3   0   0 0.0 0.0 1.0   0   4   0   0   0         0.000   0   0   0",
            "P -3 m 1                  <--Space group symbol",
            "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes",
            "Mg     MG      0.00000  0.00000  0.00000  0.60000   0.08333   0   0   0    0",
            "                  0.00     0.00     0.00     0.00      0.00",
            "O      O       0.33333  0.66667  0.25000  0.80000   0.16667   0   0   0    0",
            "                  0.00     0.00    11.00     0.00      0.00",
            "H      H       0.33333  0.66667  0.40000  2.00000   0.16667   0   0   0    0",
            "                  0.00     0.00    21.00     0.00      0.00",
            "!-------> Profile Parameters for Pattern #  1",
            f"{1.0:12.6f}{0:12.5f}{0:12.5f}{0:12.5f}{0:12.5f}{0:12.5f}     1",
            f"{0:12.2f}{0:12.2f}{0:12.2f}{0:12.2f}{0:12.2f}{0:12.2f}",
            f"{0:11.6f}{0:11.4f}{0:11.4f}{0:11.4f}{0:11.4f}{0:11.4f}{0:11.4f}{0:4d}",
            f"{0:11.2f}{0:11.2f}{0:11.2f}{0:11.2f}{0:11.2f}{0:11.2f}{0:11.2f}",
            "   3.150200   3.150200   4.771200  90.000000  90.000000 120.000000",
            "       0.00       0.00       0.00       0.00       0.00       0.00",
            "   0.00000     0.0000     0.0000     0.0000     0.0000",
            "      0.00       0.00       0.00       0.00       0.00",
            "! Limits for selected parameters (+ steps & BoundCond for SA):",
            "    1    0.0000    0.5000    0.1000    0   z_O",
            "    2    0.0000    0.5000    0.1000    0   z_H",
            "!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf  Seed_Random",
            f"  5.00000   0.9000  0.01000       40        5        0 {seed:12d}",
            "! NCyclM   Nsolu Num_Ref Nscalef  NAlgor", "      30       3       0       1       0",
            "! ISwap     Var-Real/Imag", "       0       0",
        ]
        text = "\n".join(lines) + "\n"
        with open(os.path.join(work, name + ".pcr"), "w") as f:
            f.write(text)
        shutil.copy(os.path.join(work, "brucite_sa.int"), os.path.join(work, name + ".int"))
        return text

    sa_pcr("bsa_ref", 1)
    rp_refined = costs("bsa_ref", [[zO, zH]])[0][1]
    good_o = good_h = good_rp = 0
    for seed in (3, 17, 29, 31, 47):
        name = f"bsa_{seed}"
        sa_pcr(name, seed)
        res = run(name)
        so = read(name + ".so1") if os.path.exists(os.path.join(work, name + ".so1")) else ""
        zo = float(re.search(r"^\s*O\s+O\s+\S+\s+\S+\s+(\S+)", so, re.M).group(1)) if so else -1
        zh = float(re.search(r"^\s*H\s+H\s+\S+\s+\S+\s+(\S+)", so, re.M).group(1)) if so else -1
        cost = re.search(r"Current R_Bragg:\s*(\S+)", so).group(1) if so else "?"
        print(f"{name}: O z {zo:.4f} (refined {zO:.4f}), H z {zh:.4f} (refined {zH:.4f}), Rp {cost}")
        good_o += abs(zo - zO) < 0.015
        good_h += abs(zh - zH) < 0.01
        good_rp += so != "" and float(cost) <= rp_refined + 0.05
    # X-rays hardly see H: its z is reported, not required.
    ref.check(good_o == 5, f"O z within 0.015 of the refined value in {good_o} of 5 seeds")
    ref.check(good_rp == 5, f"Rp of the search at most that of the refined structure ({rp_refined:.2f}) in {good_rp} of 5")
    print(f"Rp at the refined O z, H z: {rp_refined:.3f}; H z within 0.01 in {good_h} of 5 seeds")
    # A cut profile-intensity file: message with file and line, exit 1, control file kept.
    with open(os.path.join(work, "cut.spr"), "w") as f:
        f.write("\n".join(spr[:len(spr) // 2]) + "\n")
    text = sa_pcr("bsa_cut", 3, "cut")
    res = run("bsa_cut", expect=1)
    ref.check("cut.spr" in res.stdout and "line" in res.stdout, f"cut .spr: {res.stdout[-400:]}")
    ref.check(read("bsa_cut.pcr") == text, "cut .spr: the control file was changed")
    # A search on the extracted intensities themselves (Ipr 0): the profile
    # matching's cluster file (Jvi 11, j LP F^2 of clusters of overlapped
    # reflections) as the Irf 4 file.  The refined structure costs what numpy
    # gives from cctbx F^2 (multiplicity, Lorentz-polarisation, clusters
    # pooled), a few per cent, and Monte Carlo finds O z.
    t = read("brucite_pm.pcr").splitlines()
    i = next(k for k, l in enumerate(t) if l.startswith("!Ipr"))
    t[i + 1] = "   0" + t[i + 1][4:]
    i = next(k for k, l in enumerate(t) if l.startswith("!Nat Dis"))
    t[i + 1] = t[i + 1].rstrip()[:-1] + "1"
    t[i + 2:i + 2] = ["!Jvi Jdi Hel Sol Mom Ter  Brind   RMua   RMub   RMuc Jtyp Nsp_Ref Ph_Shift N_Domains",
                      "  11   0   0   0   0   0  1.0000  0.0000  0.0000  0.0000    0    0    0    0"]
    with open(os.path.join(work, "bcl.pcr"), "w") as f:
        f.write("\n".join(t) + "\n")
    shutil.copy(os.path.join(work, "brucite_pm1.hkl"), os.path.join(work, "bcl1.hkl"))  # Irf 2 after the run
    res = subprocess.run([drv, "run", "bcl", "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=600)
    ref.check(res.returncode == 0, f"profile matching with Jvi 11: {res.stdout[-800:]}")
    cl = [l.split() for l in read("bcl1_cltr.int").splitlines()[4:] if l.strip()]
    for name, cry in (("bmc_ref", 2), ("bmc", 2)):
        t = sa_pcr(name, 3).splitlines()
        t[2] = t[2][:56] + f"{cry:4d}" + t[2][60:]
        t[4] = "   0" + t[4][4:]
        del t[5:7]
        k = t.index("!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf  Seed_Random")
        t = t[:k] + ["! Nconfg   Nsolu  Num_Ref  Nscalef", "    5000       3       0       1"]
        with open(os.path.join(work, name + ".pcr"), "w") as f:
            f.write("\n".join(t) + "\n")
        shutil.copy(os.path.join(work, "bcl1_cltr.int"), os.path.join(work, name + ".int"))
    got = costs("bmc_ref", [[zO, zH]])[0][1]
    from cctbx import crystal, miller, xray
    from cctbx.array_family import flex
    cs = crystal.symmetry(unit_cell=(3.1502, 3.1502, 4.7712, 90, 90, 120), space_group_symbol="P -3 m 1")
    xs = xray.structure(crystal_symmetry=cs, scatterers=flex.xray_scatterer([
        xray.scatterer(e, s, u=b / (8 * np.pi ** 2))
        for e, s, b in (("Mg", (0, 0, 0), 0.6), ("O", (1 / 3, 2 / 3, zO), 0.8), ("H", (1 / 3, 2 / 3, zH), 2.0))]))
    xs.scattering_type_registry(table="it1992")
    ms = miller.set(cs, flex.miller_index([tuple(int(v) for v in r[:3]) for r in cl]), anomalous_flag=False)
    fc = np.array(ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().norm().data())
    th = np.radians([float(r[8]) for r in cl]) / 2
    calc = np.array(ms.multiplicities().data()) * fc * (1 + np.cos(2 * th) ** 2) / (2 * np.sin(th) ** 2 * np.cos(th))
    obs = np.array([float(r[3]) for r in cl])
    ref.check(sum(o >= 0 for o in obs) < len(obs), "the cluster file pools overlapped reflections")
    pooled, run_sum = [], 0.0
    for o, c in zip(obs, calc * obs[obs >= 0].sum() / calc.sum()):
        run_sum += c
        if o >= 0:
            pooled.append((o, run_sum))
            run_sum = 0.0
    want = 100 * sum(abs(o - c) for o, c in pooled) / sum(o for o, _ in pooled)
    print(f"R(F2) of the refined structure on its cluster file: {got:.2f} (numpy {want:.2f})")
    ref.check(got < 10.0 and abs(got - want) < 1.0, f"refined structure on its extracted intensities: R {got}, numpy {want}")
    run("bmc")
    zo = float(re.search(r"^\s*O\s+O\s+\S+\s+\S+\s+(\S+)", read("bmc.so1"), re.M).group(1))
    ref.check(abs(zo - zO) < 0.015, f"Monte Carlo on the cluster file: O z {zo}, refined {zO}")
    # The example's own files, as the README runs them: brucite_spr writes
    # brucite_spr.spr, whose reflections brucite_sa.int lists in its order.
    for f in ("brucite_spr.pcr", "brucite_sa.pcr", "brucite_sa.int"):
        shutil.copy(os.path.join(src, f), work)
    res = subprocess.run([drv, "run", "brucite_spr", "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=600)
    ref.check(res.returncode == 0, f"brucite_spr: {res.stdout[-800:]}")
    ref.check(read("brucite_spr.spr").splitlines()[1].split()[:2] == ["29", "43"], "brucite_spr.spr: 29 points, 43 reflections")
    listed = [l.split()[:3] for l in read("brucite_spr1.hkl").splitlines()[2:] if l.strip()]
    shipped = [l.split()[:3] for l in read("brucite_sa.int").splitlines()[3:-1]]
    ref.check(listed == shipped, "brucite_sa.int lists the reflections of brucite_spr1.hkl in its order")
    run("brucite_sa")
    so = read("brucite_sa.so1")
    zo = zo_sa = float(re.search(r"^\s*O\s+O\s+\S+\s+\S+\s+(\S+)", so, re.M).group(1))
    rp = float(re.search(r"Current R_Bragg:\s*(\S+)", so).group(1))
    ref.check(abs(zo - zO) < 0.015 and rp <= rp_refined + 0.05, f"brucite_sa: O z {zo}, Rp {rp}")
    # Every sign of Cry on the example's points: -3 anneals as 3; 2 draws
    # 5,000 configurations costed on the points; -2 without settings draws none.
    base = open(os.path.join(src, "brucite_sa.pcr")).read().splitlines()
    settings = base.index("!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf  Seed_Random")
    for cry in (-3, 2, -2):
        t = list(base)
        t[2] = t[2][:56] + f"{cry:4d}" + t[2][60:]
        if cry == 2:
            t = t[:settings] + ["! Nconfg   Nsolu  Num_Ref  Nscalef", "    5000       3       0       1"]
        elif cry == -2:
            t = t[:settings]
        name = f"bsa_cry{cry}".replace("-", "m")
        with open(os.path.join(work, name + ".pcr"), "w") as f:
            f.write("\n".join(t) + "\n")
        shutil.copy(os.path.join(work, "brucite_sa.int"), os.path.join(work, name + ".int"))
        res = run(name)
        if cry == -2:
            ref.check("No configuration was drawn" in res.stdout and not os.path.exists(os.path.join(work, name + ".so1")),
                      f"Cry -2 without settings: {res.stdout[-400:]}")
            continue
        so = read(name + ".so1")
        zo = float(re.search(r"^\s*O\s+O\s+\S+\s+\S+\s+(\S+)", so, re.M).group(1))
        rp = float(re.search(r"Current R_Bragg:\s*(\S+)", so).group(1))
        print(f"{name}: O z {zo}, Rp {rp}")
        # The clock seeds Monte Carlo: its O z is held to the minimum on the
        # points (that of the annealing), which lies 0.01 from the Rietveld value.
        near = abs(zo - zO) < 0.015 if cry != 2 else abs(zo - zo_sa) < 0.01
        ref.check(near and rp <= rp_refined + 0.05, f"{name}: O z {zo} (annealed {zo_sa}), Rp {rp}")
        if cry == -3:
            ref.check(so == read("brucite_sa.so1").replace("brucite_sa", name), "Cry -3 and 3 give the same solution")
    # A profile-matching phase beside the searched one: its block in every
    # solution file, and Irf 2 in the control file the search writes.
    t = open(os.path.join(src, "brucite_sa.pcr")).read().splitlines()
    t[2] = t[2][:8] + "   2" + t[2][12:]
    k = t.index("! Limits for selected parameters (+ steps & BoundCond for SA):")
    prof = t.index("!-------> Profile Parameters for Pattern #  1")
    t[k:k] = ["Brucite, profile matching", "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
              "   0   0   0 0.0 0.0 1.0   2   0   0   0   0         0.000   0   0   0",
              "P -3 m 1                  <--Space group symbol"] + t[prof:k]
    with open(os.path.join(work, "bsa_two.pcr"), "w") as f:
        f.write("\n".join(t) + "\n")
    shutil.copy(os.path.join(work, "brucite_sa.int"), os.path.join(work, "bsa_two.int"))
    run("bsa_two")
    so = read("bsa_two.so1")
    ref.check(so.count("!  Data for PHASE number:") == 2 and "Brucite, profile matching" in so, "both phases in bsa_two.so1")
    # The phase that was not searched shows the searched phase's cost.
    listed = re.findall(r"Current R_Bragg:\s*(\S+)", so)
    ref.check(len(set(listed)) == 1 and float(listed[0]) > 0, f"the costs of the two blocks: {listed}")
    heads = [l.split() for l in read("bsa_two.pcr").splitlines()
             if re.match(r"\s*\d+\s+\d+\s+\d+\s+\d\.\d\s+\d\.\d\s+\d\.\d\s+", l)]
    ref.check([h[6:8] for h in heads] == [["0", "4"], ["2", "2"]], f"Jbt and Irf of the phases after the search: {heads}")

elif case == "signs":
    for name, cry in (("plus", 3), ("minus", -3)):
        pcr(name, [0], cry=cry, seed=9, ntemps=5, ncyc=20, nthc=2)
        run(name)
    for ext in (".anl", ".cfg", ".so1"):
        ref.check(read("plus" + ext) == read("minus" + ext).replace("minus", "plus"), f"Cry -3 and 3: {ext} differ")
    text = pcr("grid", [0], cry=-2)
    res = run("grid")
    ref.check("GRID SEARCH" not in res.stdout and "No configuration was drawn" in res.stdout,
              f"Cry -2 without settings: {res.stdout[-600:]}")
    ref.check(not os.path.exists(os.path.join(work, "grid.so1")), "Cry -2 without settings wrote a solution file")

elif case in ("rigid", "angles", "spr"):
    # rigid: Zn and the group's origin; angles: the group's three orientation
    # angles (radians, or degrees with DEG 1), the origin that of the example;
    # spr: the angles again, on the points of a profile-intensity file.
    src = open(os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "zn2dobdc", "zn2dobdc_rigid.pcr")).read().splitlines()
    block = src[src.index("Zn2(dobdc)"):next(i for i, l in enumerate(src) if l.startswith("!-------> Profile"))]
    block[block.index("!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More") + 1] = \
        "   9   0   0 0.0 0.0 1.0   4   4   0   0   0       2923.740   0   0   0"
    codes = lambda vals, w=9: "".join(f"{v:{w}.2f}" for v in vals)  # noqa: E731
    if case == "rigid":
        zn, head, frame = [11, 21, 31, 0, 0], [0] * 8, [0, 0, 0, 41, 51, 61, 0]
        names = ["x_Zn", "y_Zn", "z_Zn", "X0_L", "Y0_L", "Z0_L"]
        lim = [(0, 1)] * 6
    else:
        zn, head, frame = [0] * 5, [0] * 6 + [11, 21], [0, 0, 0, 0, 0, 0, 31]
        names = ["THE_L", "PHI_L", "CHI_L"]

    def group_block(deg):
        out, i = [], 0
        while i < len(block):
            l = block[i]
            out.append(l)
            lab = l.split()[0] if l.strip() and not l.startswith("!") else ""
            if lab == "Zn":
                out.append("          " + codes(zn))
                i += 2
                continue
            if lab == "L1":  # x y z B occ P6 THETA PHI, then X2 (3) X0 Y0 Z0 CHI ... DEG KIND
                out += ["          " + codes(head), block[i + 2][:-12] + f"{deg:6d}     0", "       " + codes(frame)]
                i += 4
                continue
            if lab.startswith("L"):
                out += ["          " + codes([0] * 5), block[i + 2], "       " + codes([0] * 3)]
                i += 4
                continue
            i += 1
        return out

    def rigid_pcr(name, seed, deg=0, origin=False, **kw):
        if case != "rigid":
            lim = [(0, 180), (0, 360), (0, 360)] if deg else [(0, np.pi), (0, 2 * np.pi), (0, 2 * np.pi)]
            lim = [(0, 1)] * 3 + lim if origin else lim
        else:
            lim = [(0, 1)] * 6
        base = pcr(name, [0], seed=seed, **kw).splitlines()
        first, last = base.index("Zn2(dobdc)"), next(j for j, l in enumerate(base) if l.startswith("!-------> Profile"))
        lines = base[:first] + group_block(deg) + base[last:]
        lines[2] = lines[2][:52] + f"{len(names):4d}" + lines[2][56:]
        lines[7] = f"{len(names):8d}    !Number of refined parameters"
        k = lines.index("! Limits for selected parameters (+ steps & BoundCond for SA):")
        lines[k + 1:k + 4] = [f"{j + 1:5d}{lo:10.4f}{hi:10.4f}{0.2:10.4f}{1:5d}   {nm}"
                              for j, ((lo, hi), nm) in enumerate(zip(lim, names))]
        if case == "spr":
            k = lines.index("!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana")
            lines[k + 1] = "  -2" + lines[k + 1][4:]
            lines[k + 2:k + 2] = ["!  File name (or filecode) of the *.spr file containing profile points information", "pm"]
            shutil.copy(os.path.join(work, "pm.int"), os.path.join(work, name + ".int"))
        text = "\n".join(lines) + "\n"
        with open(os.path.join(work, name + ".pcr"), "w") as f:
            f.write(text)
        return text

    if case == "spr":
        # Rietveld refinement of the example, then profile matching to 2theta 50
        # with its profile (nothing refined) and Ipr -1: pm.spr and the
        # reflection list pm1.hkl, which the search phase reads as its Irf 4 file.
        src_dir = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "zn2dobdc")
        for f in ("zn2dobdc.pcr", "zn2dobdc.dat"):
            shutil.copy(os.path.join(src_dir, f), work)
        run_ok = subprocess.run([drv, "run", "zn2dobdc", "zn2dobdc.dat"], cwd=work, capture_output=True, text=True, timeout=600)
        ref.check(run_ok.returncode == 0, f"Rietveld refinement: {run_ok.stdout[-800:]}")
        t = read("zn2dobdc.pcr").splitlines()
        at = lambda head: next(k for k, l in enumerate(t) if l.startswith(head))  # noqa: E731
        zero = lambda l, w: "".join(f"{0.0:{w}.2f}" for _ in l.split())  # noqa: E731
        t[at("!Ipr") + 1] = "  -1" + t[at("!Ipr") + 1][4:]
        t[at("!NCY") + 1] = "  3" + t[at("!NCY") + 1][3:]
        t[next(k for k, l in enumerate(t) if "!Number of refined parameters" in l)] = "       0    !Number of refined parameters"
        v = t[at("!  Zero") + 1].split()
        t[at("!  Zero") + 1] = " ".join(v[:1] + ["0.0"] + v[2:])
        for k in (2, 4, 6, 8):
            t[at("!   Background") + k] = zero(t[at("!   Background") + k], 12)
        for h in ("!  Scale", "!       U", "!     a", "!  Pref1"):
            t[at(h) + 2] = zero(t[at(h) + 2], 11)
        t[at("! Excluded regions") + 2] = "       50.00      170.00"
        v = t[at("!Nat") + 1].split()
        v[0], v[6], v[7] = "0", "2", "0"
        t[at("!Nat") + 1] = "".join(f"{x:>4s}" if j < 3 else f" {x}" for j, x in enumerate(v))
        del t[at("!Atom") + 1:at("!-------> Profile")]
        with open(os.path.join(work, "pm.pcr"), "w") as f:
            f.write("\n".join(t) + "\n")
        res = subprocess.run([drv, "run", "pm", "zn2dobdc.dat"], cwd=work, capture_output=True, text=True, timeout=600)
        ref.check(res.returncode == 0 and os.path.exists(os.path.join(work, "pm.spr")), f"profile matching: {res.stdout[-800:]}")
        hkl = [l.split() for l in read("pm1.hkl").splitlines()[2:] if l.strip()]
        with open(os.path.join(work, "pm.int"), "w") as f:
            f.write("zn2dobdc reflections of the profile matching\n(3i4,2f14.4,i4)\n2.0785 0 0 0.0 0.0 0 0 0\n")
            for h in hkl:
                f.write(f"{int(h[0]):4d}{int(h[1]):4d}{int(h[2]):4d}{float(h[4]):14.4f}{max(float(h[5]), 1.0):14.4f}{1:4d}\n")
            f.write("   0   0   0\n")

    # The published structure as the group the example defines: its cost
    # (nothing on intensities; on the points, that of the extracted profile).
    rigid_pcr("rigid_ref", 1)
    c0 = costs("rigid_ref", [[]])[0][1]
    ref.check(c0 < (0.1 if case != "spr" else 20.0), f"cost of the published structure as a rigid group: {c0}")
    print(f"cost of the published structure: {c0}")
    if case == "rigid":
        # A search places the groups without masses: a group with IPG 1 and a
        # species the mass table lacks (argon) is searched, not stopped.
        lines = rigid_pcr("rigid_ipg", 1).splitlines()
        k = next(i for i, l in enumerate(lines) if l.startswith("L1 "))
        lines[k] = lines[k].replace("  3.00000", "  3.01000", 1)
        k = next(i for i, l in enumerate(lines) if l.startswith("L2 "))
        lines[k] = lines[k][:7] + "AR  " + lines[k][11:]
        with open(os.path.join(work, "rigid_ipg.pcr"), "w") as f:
            f.write("\n".join(lines) + "\n")
        got = costs("rigid_ipg", [[]])
        ref.check(len(got) == 1 and got[0][1] > c0, f"cost of the group with argon and IPG 1: {got}")
    if case == "spr":
        # Iwg 3 on the points: sigma^2 = d + var + (a P)^2 + b P.  With d alone
        # (1e8, then 2e8) far above every variance the chi-squared halves.
        chis = []
        for d in (1.0e8, 2.0e8):
            lines = rigid_pcr("chi_w", 1, chi2=True).splitlines()
            lines[2] = lines[2][:32] + "   3" + lines[2][36:]
            lines[3:3] = [f"WGHT  0.0  0.0  0.0  {d:.1E}  0.0  0.0  fixed"]
            with open(os.path.join(work, "chi_w.pcr"), "w") as f:
                f.write("\n".join(lines) + "\n")
            chis.append(costs("chi_w", [[]])[0][1])
        ref.check(chis[1] > 0 and abs(chis[0] / chis[1] - 2.0) < 0.01, f"Iwg 3 chi-squared on the points: {chis}")
    found = 0
    runs = {"rigid": [(5, 0), (23, 0), (61, 0)], "angles": [(5, 0), (23, 1), (61, 0), (7, 1)],
            "spr": [(5, 0), (23, 0), (61, 0), (7, 0), (11, 0)]}[case]
    for seed, deg in runs:
        name = f"{case}_{seed}"
        if case != "angles":
            text = rigid_pcr(name, seed, t_ini=10.0, anneal=0.9, ntemps=60, ncyc=60, nthc=10)
        else:
            text = rigid_pcr(name, seed, deg, t_ini=10.0, anneal=0.9, ntemps=40, ncyc=40, nthc=10)
        res = run(name)
        so = read(name + ".so1")
        # The group's atoms of the solution, from the program's own listing of the structure.
        back = so.splitlines()
        nat = next(j for j, l in enumerate(back) if l.startswith("!Nat")) + 1
        back[nat] = back[nat][:28] + "   4" + back[nat][32:]
        job = text.splitlines()
        with open(os.path.join(work, name + "_so.pcr"), "w") as f:
            f.write("\n".join(job[:job.index("Zn2(dobdc)")] + back[back.index("Zn2(dobdc)"):] +
                              job[next(j for j, l in enumerate(job) if l.startswith("!-------> Profile")):]) + "\n")
        shutil.copy(os.path.join(work, name + ".int"), os.path.join(work, name + "_so.int"))
        got = costs(name + "_so", [[]])[0][0]
        listed = float(re.search(r"Current R_Bragg:\s*(\S+)", so).group(1))
        ref.check(abs(got - listed) < 0.05, f"{name}.so1 read as the phase block: cost {got}, listed {listed}")
        lst = read(name + ".out")
        if deg:
            ref.check(lst.count("Angular parameters changed internally to radians") == 3,
                      f"{name}: the limits of the three angles in degrees turned into radians")
        # The group atoms of the .so1 hold their positions placed from the group: L5-L7 are O1-O3.
        sites = {}
        for l in back:
            p_ = l.split()
            if len(p_) >= 5 and p_[0] in ("Zn", "L5", "L6", "L7"):
                sites[{"Zn": "Zn1", "L5": "O1", "L6": "O2", "L7": "O3"}[p_[0]]] = tuple(float(v) for v in p_[2:5])
        # On the real pattern: a fit at least as good as the published structure's
        # (the rigid group keeps the published geometry), its sites near the published ones.
        ok = len(sites) == 4 and matches(sites, [0, 1, 2, 3], 0.1 if case != "spr" else 0.3)
        ok = ok and (case != "spr" or listed <= c0 + 0.05)
        found += ok
        m = re.search(r"Evaluations:\s+(\d+)\s+Time \(s\):\s+(\S+)", lst)
        print(f"{name}: cost {listed}; {'found' if ok else 'missed'} ({sites}); evaluations {m.group(1) if m else '?'},"
              f" seconds {m.group(2) if m else '?'}")
    need = {"rigid": 2, "angles": 3, "spr": 3}[case]
    ref.check(found >= need, f"{case}: {found} of {len(runs)} searches found Zn and O1-O3")
    if case == "angles":
        # Origin and angles together (Zn given): most runs freeze at about T 4-5
        # in a false minimum (R(F2) 8.9 %: the group's mirror image; 21.6 and
        # 23.3 %: the linker turned end for end; 38.6 %); with
        # T_ini 5, Anneal 0.8 and 300 cycles a temperature about one seed in
        # five finds the group (seed 11 of these).
        head, frame = [0] * 6 + [41, 51], [0, 0, 0, 11, 21, 31, 61]
        names = ["X0_L", "Y0_L", "Z0_L", "THE_L", "PHI_L", "CHI_L"]
        found = 0
        for seed in (5, 23, 61, 7, 11):
            name = f"both_{seed}"
            rigid_pcr(name, seed, origin=True, t_ini=5.0, anneal=0.8, ntemps=25, ncyc=300, nthc=30)
            run(name)
            sites = {}
            for l in read(name + ".so1").splitlines():
                p_ = l.split()
                if len(p_) >= 5 and p_[0] in ("Zn", "L5", "L6", "L7"):
                    sites[{"Zn": "Zn1", "L5": "O1", "L6": "O2", "L7": "O3"}[p_[0]]] = tuple(float(v) for v in p_[2:5])
            ok = len(sites) == 4 and matches(sites, [0, 1, 2, 3], 0.1)
            found += ok
            m = re.search(r"Evaluations:\s+(\d+)\s+Time \(s\):\s+(\S+)", read(name + ".out"))
            print(f"{name}: {'found' if ok else 'missed'}; evaluations {m.group(1) if m else '?'}, seconds {m.group(2) if m else '?'}")
        ref.check(found >= 1, f"origin and angles together: {found} of 5 searches found Zn and O1-O3")

elif case == "mclist":
    # Cry -2 without limited parameters runs and changes nothing.
    text = pcr("grid0", [], cry=-2)
    run("grid0")
    atoms = lambda t: [[float(v) for v in l.split()[2:7]] for l in t.splitlines()  # noqa: E731
                       if l.split() and l.split()[0] in [a[0] for a in ATOMS]]
    ref.check(atoms(read("grid0.pcr")) == atoms(text), "Cry -2 with Nre 0 changed the atoms")
    # One configuration for three positions: all three listed, two never
    # reached; Num_Ref 0 is lowered to the phase's count and written back.
    pcr("mc1", [0], cry=2, ncyc=1, nsolu=3)
    res = run("mc1")
    for where, t in (("screen", res.stdout), ("listing", read("mc1.out")), ("summary", read("mc1.sum"))):
        sols = re.findall(r"^(?: => )? Sol#:\s*(\d+) RF2=(.{8}) ::\s*$", t, re.M)
        ref.check([k for k, _ in sols] == ["1", "2", "3"] and float(sols[0][1]) < 1000 and
                  [c for _, c in sols[1:]] == ["********"] * 2, f"{where}: solutions listed {sols}")
    ref.check(f" -> Configuration parameters ({len(FOBS):6d} reflections):" in res.stdout, "Num_Ref in the message line")
    new = read("mc1.pcr").splitlines()
    at = new.index("! Nconfg   Nsolu  Num_Ref  Nscalef")
    ref.check(int(new[at + 1].split()[2]) == len(FOBS), f"Num_Ref written back: {new[at + 1]}")
    # Annealing with one sweep keeps at most four of ten positions: all ten
    # are listed, the others with their starting cost.
    pcr("sa10", [0], cry=3, ntemps=1, ncyc=1, nthc=0, nsolu=10)
    run("sa10")
    sols = re.findall(r"^ Sol#:\s*(\d+) <R-factor\(F2\)>: (.{8}) :: $", read("sa10.out"), re.M)
    ref.check([int(k) for k, _ in sols] == list(range(1, 11)) and sols[-1][1] == "********",
              f"annealing: solutions listed {sols}")
    # Nsolu 0: configurations drawn, none kept, none listed; the run ends normally.
    pcr("mc0", [0], cry=2, ncyc=20, nsolu=0)
    res = run("mc0")
    ref.check("Sol#" not in read("mc0.out") and "th solution:" not in res.stdout, f"Nsolu 0: {res.stdout[-600:]}")

elif case == "wzdvk":
    Image = ref.require("PIL.Image")
    wzdvk = os.path.join(os.path.dirname(drv), "..", "wzdvk", "wzdvk")
    if not os.path.exists(wzdvk):
        print("SKIP: no wzdvk in this build")
        sys.exit(77)
    pcr("win", [0, 1, 2, 3], seed=11, t_ini=10.0, anneal=0.9, ntemps=20, ncyc=30, nthc=5, ls2=4)
    steps = os.path.join(work, "steps.txt")
    with open(steps, "w") as f:
        f.write(f"snapshot plot {work}/plot.png\nmenu 40004\n")
    env = dict(os.environ, HOME=work, QT_QPA_PLATFORM="offscreen", WZDVK_SCRIPT=steps)
    res = subprocess.run([wzdvk, "win", "win"], cwd=work, capture_output=True, text=True, timeout=600, env=env)
    ref.check(res.returncode == 0, f"wzdvk: status {res.returncode}: {res.stdout[-800:]}")
    ref.check(os.path.exists(os.path.join(work, "win.so1")), "wzdvk wrote no solution file")
    img = Image.open(os.path.join(work, "plot.png")).convert("RGB")
    px = list(img.getdata())
    red = sum(1 for p in px if p[0] > 200 and p[1] < 80 and p[2] < 80)
    black = sum(1 for p in px if max(p) < 60)
    ref.check(red > 100 and black > 1000, f"live plot: {red} red (observed) and {black} dark pixels")
    # Weak observations (Fo < Rmub sigma, every fifth given sigma = Fo) are
    # compared by the cost, so the plot shows one point per reflection.
    text = pcr("weak", [0], seed=11, t_ini=10.0, anneal=0.9, ntemps=3, ncyc=5, nthc=1, ls2=4)
    text = text.replace("0.000   0   0   0\n", "0.000   0   0   1\n"
                        "   0   0   0   0   0   0  0.0000  1.0000  2.0000  0.0000   1   0   0   0\n", 1)
    with open(os.path.join(work, "weak.pcr"), "w") as f:
        f.write(text)
    lines = read("weak.int").splitlines(keepends=True)
    for k in range(3, len(lines) - 1, 5):
        lines[k] = lines[k][:26] + lines[k][12:26] + lines[k][40:]
    with open(os.path.join(work, "weak.int"), "w") as f:
        f.write("".join(lines))
    with open(steps, "w") as f:
        f.write(f"snapshot plot {work}/weak.svg\nmenu 40004\n")
    res = subprocess.run([wzdvk, "weak", "weak"], cwd=work, capture_output=True, text=True, timeout=600, env=env)
    ref.check(res.returncode == 0, f"wzdvk weak: status {res.returncode}: {res.stdout[-800:]}")
    svg = read("weak.svg")
    obs = re.findall(r'<path stroke="#ff0000"[^>]* d="([^"]*)"', svg)
    points = max((d.count("M") // 2 for d in obs), default=0)
    ref.check(points == len(FOBS), f"live plot: {points} observed points for {len(FOBS)} reflections ({len(obs)} red paths)")

ref.finish()
