#!/usr/bin/python3
"""Time per least-squares cycle of zdvk against pyobjcryst's least-squares
refinement (Gauss-Newton, numerical derivatives) on the same data, points,
reflections range, parameters and profile widths.

    /usr/bin/python3 bench/refinement_cycle/compare.py BUILD_DIR [--check] [--quick]

Cases
  example-21, example-52  the bundled zn2dobdc examples (neutrons, R -3, 9 atoms;
                          21 and 52 refined parameters), on the published data
  p3-10, p3-50, p3-200    the same structure expanded to P 3 (54 atoms, moved by
                          0.006 of the cell edges at random) refined with 10, 50 and
                          200 parameters, on a pattern zdvk calculated from it
                          (Poisson noise of 10^4 times its counts), from atoms shifted by
                          0.004 more; Gaussian peaks without asymmetry on both sides
  p3-50 at steps 0.025, 0.0125, 0.00625 deg: 6,591 to 26,361 points

Parameters, the same number on both sides (in P 3 the first atom's z is kept
to fix the origin of the polar axis): scale, zero, 12 background terms
(zdvk: Chebyshev coefficients; pyobjcryst: interpolation points), a and c,
U V W and two more shape terms (zdvk: X and the axial-divergence S_L = D_L;
pyobjcryst: eta0 and eta1), then coordinates and B (per species in the
examples, per atom in P 3).  The 10-parameter case: scale, zero, 3 background
terms, a, c, U, V, W.

What differs in what the two compute: zdvk's peaks are Thompson-Cox-Hastings
pseudo-Voigts convoluted with the axial-divergence asymmetry (Finger-Cox-
Jephcoat, several extra profile evaluations per point near low-angle peaks),
pyobjcryst's plain pseudo-Voigts; zdvk computes in single precision with
analytic derivatives, pyobjcryst in double with numerical ones (two patterns
per parameter per cycle); the backgrounds are of different forms.

Per cycle: (t(n2 cycles) - t(n1 cycles)) / (n2 - n1) on both sides, the
set-up, the first pattern and the final output cancelling out; zdvk runs as
the program (a fresh process each time), pyobjcryst in a fresh Python
process; wall time, median (and min) of ROUNDS rounds that run the sides in
turn.  Peak memory: the maximum resident set of the n2 run (/usr/bin/time -v).

Check before any ratio, on every case, that both sides solve the same
problem.  The P 3 cases, each side against the true model the pattern was
calculated from: on each side that model fits better than the start, and
three cycles from the start do not raise Rwp by more than 1 % (pyobjcryst
stalls on the 50-parameter cases: 1.79 % after them, zdvk 1.58 %).  Their Rwp are not compared with each
other: the pattern is zdvk's own calculation, which zdvk fits at the true
model to its noise (Rwp 0.05 %), while pyobjcryst's peak widths, background
and intensity factors leave 0.47 % there; a fit that ends nearer its own
floor is no fault of the other side.  The examples (real data, no true model; different peak shapes
and backgrounds): both sides refine from the same start until a cycle
changes Rwp by at most TOLERANCE (0.2 %) of it, at most MAX_CYCLES cycles
(pyobjcryst is stopped there; zdvk's Rwp, one a cycle with two decimals in
its listing, is read at the first such cycle of its run), and the converged
fits agree within 2x.  The distances of the refined sites from the true ones
(and the start's) are printed: the P 3 coordinates keep a pseudo-symmetry
(R -3 broken by 0.15 A) and lie in a flat valley, where the two sides' paths
part.  Ratios: pyobjcryst time over zdvk time (above 1: zdvk is faster), from
the medians and from the minima.

--check runs that check on every case, no timing.
--quick: one round, fewer cycles (a rough figure)."""
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
EXAMPLE = os.path.join(ROOT, "examples", "zn2dobdc")
TIME = "/usr/bin/time"
ROUNDS = 3
LAMBDA = 2.0785
EXCLUDED = ((0.0, 6.82), (154.98, 170.0))
T0, T1 = 1.5, 166.25
RWP_FACTOR = 2.0
# Convergence: the first cycle that changes Rwp by at most TOLERANCE of it.
TOLERANCE = 2e-3
MAX_CYCLES = 20
CHECK_CYCLES = 3
# Distance of zdvk's sites from the true ones after CHECK_CYCLES cycles: 0.045-0.047 A
# (p3-50 at every step) and 0.065 A (p3-200) today, with a margin of 1.5.
SITE_BOUND = {"p3-50": 0.070, "p3-200": 0.098}
STALL = 1.01  # a side may stall, not climb: its Rwp after CHECK_CYCLES at most 1 % above the start's
COUNTS = 1e4


# ---------------------------------------------------------------- the model

def example_model():
    """Cell, atoms and starting values of the bundled control file."""
    text = open(os.path.join(EXAMPLE, "zn2dobdc_atoms.pcr")).read().split("\n")
    i = next(k for k, l in enumerate(text) if l.startswith("!Atom   Typ"))
    atoms = []
    for k in range(9):
        f = text[i + 1 + 2 * k].split()
        atoms.append(dict(label=f[0], el=f[1].capitalize(), xyz=[float(v) for v in f[2:5]], b=float(f[5])))
    return dict(cell=(25.9292, 6.7962), group="R -3", atoms=atoms)


def expand_to_p3(model):
    """The R -3 sites as 54 atoms in P 3 (six P 3 orbits per R -3 orbit)."""
    from cctbx import sgtbx
    r3 = sgtbx.space_group_info("R -3:H").group()
    p3 = sgtbx.space_group_info("P 3").group()

    def same(u, v):
        return all(abs((p - q + 0.5) % 1.0 - 0.5) < 1e-5 for p, q in zip(u, v))

    atoms = []
    for a in model["atoms"]:
        orbit = []
        for op in r3:
            v = [c % 1.0 for c in op * a["xyz"]]
            if not any(same(v, o) for o in orbit):
                orbit.append(v)
        covered = []
        n = 0
        for v in orbit:
            if any(same(v, o) for o in covered):
                continue
            covered += [list(op * v) for op in p3]
            n += 1
            atoms.append(dict(label=f"{a['label']}{'abcdef'[min(n, 6) - 1]}", el=a["el"], xyz=list(v), b=a["b"]))
        assert n == 6, (a["label"], n)
    return dict(cell=model["cell"], group="P 3", atoms=atoms)


def shifted(model, seed=3, sigma=0.003):
    rng = np.random.default_rng(seed)
    out = json.loads(json.dumps(model))
    for a in out["atoms"]:
        a["xyz"] = [c + float(d) for c, d in zip(a["xyz"], rng.normal(0.0, sigma, 3))]
    return out


def moved_only(true, start, refined):
    """The true model with the start's site for each atom whose coordinates
    are refined: the atoms held fixed sit where the pattern has them, so a
    refinement that finds the truth moves the others back to it."""
    out = json.loads(json.dumps(true))
    for k, (a, b) in enumerate(zip(out["atoms"], start["atoms"])):
        if any(f"{q}{k}" in refined for q in "xyz"):
            a["xyz"] = list(b["xyz"])
    return out


def site_error(model, true):
    """Mean distance (A) between the sites of two models of the same cell."""
    a, c = model["cell"]
    m = np.array([[a, -0.5 * a, 0.0], [0.0, a * math.sqrt(3) / 2, 0.0], [0.0, 0.0, c]])
    d = []
    for p, q in zip(model["atoms"], true["atoms"]):
        f = np.array(p["xyz"]) - np.array(q["xyz"])
        d.append(np.linalg.norm(m @ (f - np.round(f))))
    return float(np.mean(d))


GLOBAL_21 = ["scale", "zero"] + [f"bkg{k}" for k in range(12)] + ["a", "c", "U", "V", "W", "shape1", "shape2"]
# Gaussian peaks (the P 3 cases): two more background terms in place of the shape terms.
GLOBAL_21_GAUSS = ["scale", "zero"] + [f"bkg{k}" for k in range(14)] + ["a", "c", "U", "V", "W"]
GLOBAL_10 = ["scale", "zero", "bkg0", "bkg1", "bkg2", "a", "c", "U", "V", "W"]


def parameter_set(model, n, per_species_b, gauss=False):
    """Names of the refined parameters: n = 10, 21, or more (coordinates, then B)."""
    if n == 10:
        return list(GLOBAL_10)
    names = list(GLOBAL_21_GAUSS if gauss else GLOBAL_21)
    coords = [f"{q}{i}" for i in range(len(model["atoms"])) for q in "xyz"]
    if gauss:
        coords.remove("z0")  # P 3 is polar: the first atom's z fixes the origin
    if per_species_b:
        bs = [f"B_{el}" for el in dict.fromkeys(a["el"] for a in model["atoms"])]
    else:
        bs = [f"B{i}" for i in range(len(model["atoms"]))]
    rest = coords + bs
    names += rest[:n - len(names)]
    assert len(names) == n, (n, len(names))
    return names


# ------------------------------------------------------------- zdvk's side

def pcr_text(model, refined, ncy, eps, step, scale=0.006, gauss=False):
    """The bundled control file with this model, refined set, cycles and step;
    gauss: Gaussian peaks (X = 0) without the axial-divergence asymmetry."""
    lines = open(os.path.join(EXAMPLE, "zn2dobdc_atoms.pcr")).read().split("\n")
    out = []
    code_no = {name: 10 * (k + 1) + 1 for k, name in enumerate(refined)}

    def code(name):
        return f"{code_no[name]:.2f}" if name in code_no else "0.00"

    i = 0
    species_b = {}
    while i < len(lines):
        l = lines[i]
        out.append(l)
        if l.startswith("!NCY"):
            f = lines[i + 1].split()
            f[0], f[1], f[7] = str(ncy), f"{eps:g}", f"{step:.6f}"
            out.append("  " + "  ".join(f))
            i += 2
            continue
        if "!Number of refined parameters" in l:
            out[-1] = f"{len(refined):8d}    !Number of refined parameters"
        if l.startswith("!  Zero    Code"):
            f = lines[i + 1].split()
            f[1] = code("zero")
            out.append("  " + "  ".join(f))
            i += 2
            continue
        if l.startswith("!   Background coefficients"):
            for pair in range(4):
                out.append(lines[i + 1 + 2 * pair])
                codes = [code(f"bkg{6 * pair + k}") for k in range(6)]
                out.append("    " + "    ".join(codes))
            i += 9
            continue
        if l.startswith("!Nat Dis"):
            f = lines[i + 1].split()
            f[0] = str(len(model["atoms"]))
            out.append("   " + "   ".join(f))
            i += 2
            continue
        if "<--Space group symbol" in l:
            out[-1] = f"{model['group']:26s}<--Space group symbol"
        if l.startswith("!Atom   Typ"):
            for k, a in enumerate(model["atoms"]):
                x, y, z = a["xyz"]
                bname = f"B_{a['el']}" if f"B_{a['el']}" in code_no else f"B{k}"
                out.append(f"{a['label']:6s} {a['el'].upper():6s} {x:8.5f} {y:8.5f} {z:8.5f} {a['b']:8.5f}"
                           f"  1.00000   0   0   0    0")
                out.append(f"                 {code(f'x{k}')}   {code(f'y{k}')}   {code(f'z{k}')}   {code(bname)}"
                           "      0.00")
            i += 1
            while not lines[i].startswith("!------->"):
                i += 1
            continue
        if l.startswith("!  Scale"):
            f = lines[i + 1].split()
            f[0] = f"{scale:.6g}"
            out.append("  " + "  ".join(f))
            out.append(f"    {code('scale')}     0.000     0.000     0.000     0.000     0.000")
            i += 3
            continue
        if l.startswith("!       U         V"):
            f = lines[i + 1].split()
            if gauss:
                f[3] = "0.000000"
            out.append("   " + "   ".join(f))
            out.append(f"    {code('U')}    {code('V')}    {code('W')}    {code('shape1')}      0.000      0.000      0.000")
            i += 3
            continue
        if l.startswith("!     a          b"):
            out.append(lines[i + 1])
            out.append(f"   {code('a')}   {code('a')}   {code('c')}    0.00000    0.00000    0.00000")
            i += 3
            continue
        if l.startswith("!  Pref1"):
            f = lines[i + 1].split()
            if gauss:
                f[6] = f[7] = "0.00000"
            out.append("  " + "  ".join(f))
            out.append(f"     0.00     0.00     0.00     0.00     0.00     0.00   {code('shape2')}   {code('shape2')}")
            i += 3
            continue
        if l.startswith("!  2Th1/TOF1"):
            out.append(f"       {T0:.3f}     {T1:.3f}       1")
            i += 2
            continue
        i += 1
    return "\n".join(out) + "\n"


def write_dat(path, x, y, s):
    with open(path, "w") as f:
        f.write("XYDATA\nTITLE benchmark pattern\n!\n!\n!\n!\n")
        for a, b, c in zip(x, y, s):
            f.write(f"{a:10.5f} {b:12.3f} {c:10.3f}\n")


def run_zdvk(zdvk, work, code, pcr, dat_src):
    """Runs zdvk on a fresh copy; returns (wall s, max RSS MB, out text)."""
    with open(os.path.join(work, code + ".pcr"), "w") as f:
        f.write(pcr)
    shutil.copyfile(dat_src, os.path.join(work, code + ".dat"))
    # The P 3 cells put more reflections on one point than the standard
    # MaxOVERL allows: the job's dimensions file gives them room.
    with open(os.path.join(work, "zandrovi.dim"), "w") as f:
        f.write("MaxPOINT  = 70000 !\nMaxREFLX  = 20000 !\nMaxPARAM  =   500 !\nMaxOVERL  = 20000 !\n")
    rss = os.path.join(work, "time.txt")
    t0 = time.perf_counter()
    r = subprocess.run([TIME, "-v", "-o", rss, zdvk, code], cwd=work, capture_output=True, text=True)
    t = time.perf_counter() - t0
    if r.returncode != 0:
        sys.exit(f"refinement_cycle: zdvk failed on {code}:\n{r.stdout[-2000:]}\n{r.stderr[-2000:]}")
    mem = float(re.search(r"Maximum resident set size \(kbytes\): (\d+)", open(rss).read()).group(1)) / 1024
    return t, mem, open(os.path.join(work, code + ".out"), errors="replace").read()


def zdvk_results(out, model):
    """Cycles run, last Rwp, points, reflections and the refined sites of the listing."""
    cycles = len(set(re.findall(r"=> CYCLE No\.:\s+(\d+)", out)))
    # R-factors with all non-excluded points (not background-subtracted), as pyobjcryst's
    rwp = [float(v) for v in re.findall(r"=> R-Factors:\s+[-\d.E+]+\s+([-\d.E+]+)", out)]
    # One Rwp a cycle: the first of those its listing gives.
    series = [float(m.group(1)) for m in
              (re.search(r"=> R-Factors:\s+[-\d.E+]+\s+([-\d.E+]+)", c) for c in re.split(r"=> CYCLE No\.:", out)[1:]) if m]
    pts = int(re.search(r"No\. of points:\s+(\d+)", out).group(1))
    nref = int(re.search(r"The number of reflections generated is:\s+(\d+)", out).group(1))
    return dict(cycles=cycles, rwp=rwp[-1] if rwp else float("nan"), series=series, points=pts, refl=nref)


def zdvk_sites(work, code, model):
    """Sites of the new control file zdvk wrote."""
    lines = open(os.path.join(work, code + ".pcr")).read().split("\n")
    i = next(k for k, l in enumerate(lines) if l.startswith("!Atom   Typ"))
    out = json.loads(json.dumps(model))
    for k, a in enumerate(out["atoms"]):
        f = lines[i + 1 + 2 * k].split()
        a["xyz"] = [float(v) for v in f[2:5]]
    return out


def calculate(zdvk, work, model, step, seed=5, gauss=True):
    """A pattern of the model computed by zdvk, with Poisson noise, as data."""
    x = T0 + step * np.arange(int(round((T1 - T0) / step)) + 1)
    dummy = os.path.join(work, "dummy.dat")
    write_dat(dummy, x, np.full(x.size, 1000.0), np.full(x.size, 30.0))
    pcr = pcr_text(model, [], 1, 0.1, step, gauss=gauss)
    run_zdvk(zdvk, work, "calc", pcr, dummy)
    prf = open(os.path.join(work, "calc.prf")).read().split("\n")
    k = next(i for i, l in enumerate(prf) if l.startswith(" 2Theta"))
    ycal = np.array([float(l.split()[2]) for l in prf[k + 1:k + 1 + x.size]])
    # The control file's Chebyshev background over the whole range (the
    # profile file's column is shifted for plotting).
    lines = open(os.path.join(EXAMPLE, "zn2dobdc_atoms.pcr")).read().split("\n")
    i = next(j for j, l in enumerate(lines) if l.startswith("!   Background coefficients"))
    coef = [float(v) for pair in range(4) for v in lines[i + 1 + 2 * pair].split()]
    backg = np.polynomial.chebyshev.chebval(2.0 * (x - T0) / (T1 - T0) - 1.0, coef)
    # Counts of a long measurement (COUNTS times the pattern's), in the pattern's scale.
    n = np.random.default_rng(seed).poisson(COUNTS * np.maximum(ycal, 1.0)).astype(float)
    path = os.path.join(work, f"p3_{step:g}.dat")
    write_dat(path, x, n / COUNTS, np.sqrt(np.maximum(n, 1.0)) / COUNTS)
    with open(path + ".bkg", "w") as f:
        json.dump(dict(x=x.tolist(), y=backg.tolist()), f)
    return path


# -------------------------------------------------------- pyobjcryst's side

PYOBJCRYST = r'''
import json, os, sys, time
import numpy as np
from pyobjcryst.atom import Atom
from pyobjcryst.crystal import Crystal
from pyobjcryst.general import RadiationType
from pyobjcryst.lsq import LSQ
from pyobjcryst.powderpattern import PowderPattern
from pyobjcryst.reflectionprofile import ReflectionProfileType
from pyobjcryst.scatteringpower import ScatteringPowerAtom

job = json.load(open(sys.argv[1]))
m = job["model"]
d2r = np.pi / 180.0
x, y, s = np.loadtxt(job["data"], skiprows=6, unpack=True)
keep = np.ones(x.size, bool)
for lo, hi in job["excluded"]:
    keep &= ~((x >= lo) & (x <= hi))
x, y, s = x[keep], y[keep], s[keep]
a, c = m["cell"]
cr = Crystal(a, a, c, 90.0, 90.0, 120.0, m["group"])
sps, atoms = {}, []
for k, at in enumerate(m["atoms"]):
    key = at["el"] if job["per_species_b"] else k
    if key not in sps:
        sp = ScatteringPowerAtom(f"{at['el']}{k}", at["el"])
        sp.SetBiso(at["b"])
        cr.AddScatteringPower(sp)
        sps[key] = sp
    atom = Atom(*at["xyz"], at["label"], sps[key], 1.0)
    cr.AddScatterer(atom)
    atoms.append(atom)
pp = PowderPattern()
pp.SetRadiationType(RadiationType.RAD_NEUTRON)
pp.SetWavelength(job["lambda"])
kept = os.path.join(os.path.dirname(os.path.abspath(sys.argv[1])), "kept.xys")
np.savetxt(kept, np.stack([x, y, s], 1))
pp.ImportPowderPattern2ThetaObsSigma(kept, 0)  # degrees, observed and sigma (weights 1/sigma^2)
pp.SetMaxSinThetaOvLambda(job["stol_max"])
pp.GetOption(0).SetChoice(1)  # point values, as zdvk
diff = pp.AddPowderPatternDiffraction(cr)
U, V, W = job["uvw"]
diff.SetReflectionProfilePar(ReflectionProfileType.PROFILE_PSEUDO_VOIGT, W * d2r ** 2, U * d2r ** 2, V * d2r ** 2,
                             0.0 if job["gauss"] else 0.3, 0.0)
bkg = pp.AddPowderPatternBackground()
# The P 3 cases start from the background the pattern was calculated with,
# interpolated through 40 points (the first ones refined); the examples have 12.
nb = 40 if job["gauss"] else 12
bx = np.linspace(x[0], x[-1], nb)
if os.path.exists(job["data"] + ".bkg"):  # the background the pattern was calculated with
    true_bkg = json.load(open(job["data"] + ".bkg"))
    by = np.interp(bx, true_bkg["x"], true_bkg["y"])
else:  # the low envelope of the data
    by = np.array([np.percentile(y[np.abs(x - b) < 4.0], 10) for b in bx])
bkg.SetInterpPoints(np.radians(bx), by)
pp.Prepare()
pp.FitScaleFactorForRw()

prof = diff.GetProfile()
pars = {"scale": pp.GetPar("Scale_"), "zero": pp.GetPar("Zero"), "a": cr.GetPar("a"), "c": cr.GetPar("c"),
        "U": prof.GetPar("U"), "V": prof.GetPar("V"), "W": prof.GetPar("W"), "shape1": prof.GetPar("Eta0"),
        "shape2": prof.GetPar("Eta1")}
for k in range(nb):
    pars[f"bkg{k}"] = bkg.GetPar(f"Background_Point_{k}")
for k, atom in enumerate(atoms):
    for q in "xyz":
        pars[f"{q}{k}"] = atom.GetPar(q)
    pars[f"B{k}"] = atom.GetScatteringPower().GetPar("Biso")
for key, sp in sps.items():
    pars[f"B_{key}"] = sp.GetPar("Biso")

for o in [pp, diff, bkg, cr, prof, pp.GetRadiation()] + atoms + list(sps.values()):
    o.FixAllPar()
for name in job["refined"]:
    pars[name].SetIsFixed(False)
lsq = LSQ()
lsq.SetRefinedObj(pp, 0, True, True)
lsq.PrepareRefParList(False)
obj = lsq.GetCompiledRefinedObj()
obj.PrepareForRefinement()
n_free = obj.GetNbParNotFixed()
if os.environ.get("TELK_BENCH_DEBUG"):
    print([obj.GetParNotFixed(i).GetName() for i in range(n_free)], file=sys.stderr)
rwp_start = 100.0 * pp.GetRw()
t0 = time.perf_counter()
series = []
if job.get("tolerance"):
    # One cycle at a time, up to the first whose relative change of Rwp is
    # below the tolerance (the criterion applied to zdvk's cycles too).
    for k in range(job["cycles"]):
        lsq.Refine(1, False, True, True, -1.0)
        series.append(100.0 * pp.GetRw())
        if k > 0 and abs(series[-2] - series[-1]) <= job["tolerance"] * series[-1]:
            break
elif job["cycles"] > 0:
    lsq.Refine(job["cycles"], False, True, True, -1.0)
t = time.perf_counter() - t0
sites = [[at.GetX(), at.GetY(), at.GetZ()] for at in atoms]
refl = diff.GetNbReflBelowMaxSinThetaOvLambda()
print(json.dumps(dict(seconds=t, refined=n_free, rwp=100.0 * pp.GetRw(), points=int(x.size), refl=int(refl),
                      sites=sites, series=series, rwp_start=rwp_start)))
'''


def run_pyobjcryst(work, job):
    path = os.path.join(work, "job.json")
    with open(path, "w") as f:
        json.dump(job, f)
    script = os.path.join(work, "pyobjcryst_job.py")
    with open(script, "w") as f:
        f.write(PYOBJCRYST)
    rss = os.path.join(work, "time_p.txt")
    t0 = time.perf_counter()
    r = subprocess.run([TIME, "-v", "-o", rss, sys.executable, script, path], capture_output=True, text=True)
    t = time.perf_counter() - t0
    if r.returncode != 0:
        sys.exit(f"refinement_cycle: pyobjcryst failed:\n{r.stderr[-3000:]}")
    res = json.loads(r.stdout.strip().split("\n")[-1])
    res["wall"] = t
    res["mem"] = float(re.search(r"Maximum resident set size \(kbytes\): (\d+)", open(rss).read()).group(1)) / 1024
    return res


# ------------------------------------------------------------------ a case

def converged(series, tol):
    """The first Rwp of a run's cycles whose relative change from the one
    before is within tol, and its cycle; (nan, 0) when none is."""
    for k in range(1, len(series)):
        if abs(series[k - 1] - series[k]) <= tol * series[k]:
            return series[k], k + 1
    return float("nan"), 0


def case_job(start, refined, dat, per_species_b, gauss):
    return dict(model=start, data=dat, excluded=EXCLUDED, refined=refined, per_species_b=per_species_b, gauss=gauss,
                uvw=(0.25, -0.15, 0.07), stol_max=0.9622 / 2.0, **{"lambda": LAMBDA})


def sites_of(model, sites):
    out = json.loads(json.dumps(model))
    for a, xyz in zip(out["atoms"], sites):
        a["xyz"] = xyz
    return out


def agree(zdvk, work, name, start, true, refined, dat, step, per_species_b):
    """That both sides solve the same problem, before any time is taken.

    The P 3 cases, whose pattern was calculated from a known model: each side
    against that true model.  On each side the true model must fit better
    than the start, and CHECK_CYCLES cycles from the start must not raise
    Rwp by more than 1 % (pyobjcryst's Gauss-Newton stalls on the 50-
    parameter cases, at 1.79 % against zdvk's 1.58 %).
    The two sides' Rwp are not compared with each other: the pattern is
    zdvk's own calculation, which zdvk fits at the true model to its noise
    (0.05 %), while pyobjcryst's peaks, background and intensity factors
    leave 0.47 % there.

    The examples (real data, no true model; different peak shapes and
    backgrounds): both sides refine from the same start until a cycle changes
    Rwp by at most TOLERANCE of it (at most MAX_CYCLES), and the converged
    fits must agree within RWP_FACTOR."""
    problems = []
    job = case_job(start, refined, dat, per_species_b, true is not None)
    if true is not None:
        _, _, out = run_zdvk(zdvk, work, "true", pcr_text(true, refined, 1, 1e-9, step, gauss=True), dat)
        z_true = zdvk_results(out, true)["series"][0]
        p_true = run_pyobjcryst(work, dict(job, model=true, cycles=0))["rwp_start"]
        _, _, out = run_zdvk(zdvk, work, "conv", pcr_text(start, refined, CHECK_CYCLES, 1e-9, step, gauss=True), dat)
        zres = zdvk_results(out, start)
        pres = run_pyobjcryst(work, dict(job, cycles=CHECK_CYCLES))
        z_from, z_end, p_from, p_end = zres["series"][0], zres["rwp"], pres["rwp_start"], pres["rwp"]
        if pres["refined"] != len(refined):
            problems.append(f"pyobjcryst refines {pres['refined']} parameters, zdvk {len(refined)}")
        for side, a, b, t in (("zdvk", z_from, z_end, z_true), ("pyobjcryst", p_from, p_end, p_true)):
            if not (t < a and b <= STALL * a):
                problems.append(f"{side}: Rwp {a:.3f} at the start, {b:.3f} after {CHECK_CYCLES} cycles, {t:.3f} at the"
                                " true model")
        moved = sorted({int(r[1:]) for r in refined if r[0] in "xyz" and r[1:].isdigit()})
        sub = lambda mdl: dict(cell=mdl["cell"], atoms=[mdl["atoms"][k] for k in moved])  # noqa: E731
        err = ""
        if moved:
            # The same answer on both sides: each ends nearer the true sites than it started.
            e_z = site_error(sub(zdvk_sites(work, 'conv', start)), sub(true))
            e_p = site_error(sub(sites_of(start, pres['sites'])), sub(true))
            e_0 = site_error(sub(start), sub(true))
            err = f"; sites {e_z:.4f} / {e_p:.4f} A from the true ones (start {e_0:.4f} A)"
            for side, e in (("zdvk", e_z), ("pyobjcryst", e_p)):
                if not e < e_0:
                    problems.append(f"{side}: the refined sites are {e:.4f} A from the true ones, the start {e_0:.4f} A")
            # zdvk's own answer, bounded by what it reaches (with a margin): one three times farther fails.
            bound = SITE_BOUND[name.split("/")[0]]
            if not e_z <= bound:
                problems.append(f"zdvk: the refined sites are {e_z:.4f} A from the true ones, beyond {bound:.4f} A")
        print(f"{name}: Rwp at the true model {z_true:.3f} % (zdvk) {p_true:.3f} % (pyobjcryst); from the start"
              f" {z_from:.3f} -> {z_end:.3f} % (zdvk), {p_from:.3f} -> {p_end:.3f} % (pyobjcryst) in {CHECK_CYCLES}"
              f" cycles{err}" + ("  DIFFER: " + "; ".join(problems) if problems else ""), flush=True)
        return problems
    _, _, out = run_zdvk(zdvk, work, "conv", pcr_text(start, refined, MAX_CYCLES, 1e-9, step), dat)
    zres = zdvk_results(out, start)
    pres = run_pyobjcryst(work, dict(job, cycles=MAX_CYCLES, tolerance=TOLERANCE))
    if pres["refined"] != len(refined):
        problems.append(f"pyobjcryst refines {pres['refined']} parameters, zdvk {len(refined)}")
    rwp_z, k_z = converged(zres["series"], TOLERANCE)
    rwp_p, k_p = converged(pres["series"], TOLERANCE)
    for side, k in (("zdvk", k_z), ("pyobjcryst", k_p)):
        if not k:
            problems.append(f"{side} does not converge in {MAX_CYCLES} cycles")
    if not max(rwp_z, rwp_p) <= RWP_FACTOR * min(rwp_z, rwp_p):
        problems.append(f"converged Rwp {rwp_z:.3f} (zdvk) against {rwp_p:.3f} (pyobjcryst)")
    print(f"{name}: converged Rwp {rwp_z:.3f} % in {k_z} cycles (zdvk), {rwp_p:.3f} % in {k_p} (pyobjcryst)"
          + ("  DIFFER: " + "; ".join(problems) if problems else ""), flush=True)
    return problems


def run_case(zdvk, work, name, start, refined, dat, step, cycles, rounds, per_species_b, gauss):
    """Time per cycle of both sides, from runs of n1 and n2 cycles; the rounds
    run the sides in turn.  Medians over the rounds, and minima."""
    n1, n2 = cycles
    job = case_job(start, refined, dat, per_species_b, gauss)
    times = {"z1": [], "z2": [], "p1": [], "p2": []}
    mem_z = mem_p = 0.0
    zres = pres = None
    for _ in range(rounds):
        for n, key in ((n1, "z1"), (n2, "z2")):
            t, mem, out = run_zdvk(zdvk, work, "case", pcr_text(start, refined, n, 1e-9, step, gauss=gauss), dat)
            times[key].append(t)
            if n == n2:
                mem_z, zres = mem, zdvk_results(out, start)
        for n, key in ((n1, "p1"), (n2, "p2")):
            res = run_pyobjcryst(work, dict(job, cycles=n))
            times[key].append(res["seconds"])
            if n == n2:
                mem_p, pres = res["mem"], res
    if zres["cycles"] != n2:
        sys.exit(f"refinement_cycle: {name}: zdvk ran {zres['cycles']} cycles, not {n2}")

    def per_cycle(a, b, pick):
        return (pick(times[b]) - pick(times[a])) / (n2 - n1)

    median = lambda v: sorted(v)[len(v) // 2]  # noqa: E731
    return dict(name=name, npar=len(refined), points=zres["points"], refl=zres["refl"], p_points=pres["points"],
                p_refl=pres["refl"], z_cycle=per_cycle("z1", "z2", median), p_cycle=per_cycle("p1", "p2", median),
                z_min=per_cycle("z1", "z2", min), p_min=per_cycle("p1", "p2", min), z_mem=mem_z, p_mem=mem_p)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if not args:
        sys.exit(__doc__)
    zdvk = os.path.abspath(os.path.join(args[0], "main", "job", "zdvk"))
    check_only, quick = "--check" in sys.argv, "--quick" in sys.argv
    rounds = 1 if (check_only or quick) else ROUNDS
    cyc_small = (1, 2) if check_only else (1, 3) if quick else (1, 4)
    cyc_big = (1, 2) if (check_only or quick) else (1, 3)
    work = tempfile.mkdtemp(prefix="telk_bench_cycle_")
    try:
        ex = example_model()
        # The expansion keeps the R -3 symmetry, at which the pattern is stationary
        # under displacements breaking it (a singular normal matrix): the true
        # structure is the expansion with its atoms moved, the start that moved again.
        p3 = shifted(expand_to_p3(ex), seed=11, sigma=0.006)
        p3_start = shifted(p3, seed=3, sigma=0.004)
        ex_dat = os.path.join(EXAMPLE, "zn2dobdc.dat")
        plan = [("example-21", ex, ex, None, parameter_set(ex, 21, True), ex_dat, 0.05, cyc_small, True),
                ("example-52", ex, ex, None, parameter_set(ex, 52, True), ex_dat, 0.05, cyc_small, True)]
        dat05 = calculate(zdvk, work, p3, 0.05)
        p3_50, p3_10, p3_200 = (parameter_set(p3, 50, False, True), parameter_set(p3, 10, False),
                                parameter_set(p3, 200, False, True))
        plan.append(("p3-50", p3, moved_only(p3, p3_start, p3_50), p3, p3_50, dat05, 0.05, cyc_small, False))
        plan.append(("p3-10", p3, p3_start, p3, p3_10, dat05, 0.05, cyc_small, False))
        plan.append(("p3-200", p3, moved_only(p3, p3_start, p3_200), p3, p3_200, dat05, 0.05, cyc_big, False))
        for step in (0.025, 0.0125, 0.00625):
            dat = calculate(zdvk, work, p3, step)
            plan.append((f"p3-50/{step:g}", p3, moved_only(p3, p3_start, p3_50), p3, p3_50, dat, step, cyc_big,
                         False))
        problems = []
        for name, model, start, true, refined, dat, step, cycles, per_species in plan:
            problems += [f"{name}: {p}" for p in agree(zdvk, work, name, start, true, refined, dat, step, per_species)]
        if problems:
            sys.exit("refinement_cycle: the two refinements do not agree; no ratio")
        if check_only:
            return
        load0 = os.getloadavg()
        results = [run_case(zdvk, work, name, start, refined, dat, step, cycles, rounds, per_species, true is not None)
                   for name, model, start, true, refined, dat, step, cycles, per_species in plan]
        load1 = os.getloadavg()
        print(f"\nload average {load0[0]:.1f} before, {load1[0]:.1f} after ({os.cpu_count()} cores); wall time,"
              f" median (min) of {rounds} alternating rounds; per cycle from the difference of two cycle counts")
        print(f"{'case':16s} {'par':>4s} {'points':>6s} {'refl':>5s} {'p.pts':>6s} {'p.refl':>6s}"
              f" {'zdvk s':>8s} {'pyobj s':>8s} {'pyobj/zdvk':>10s} {'(min)':>6s} {'ns/pt.refl':>10s} {'zdvk MB':>8s}"
              f" {'pyobj MB':>8s}")
        for r in results:
            ns = 1e9 * r["z_cycle"] / (r["points"] * r["refl"])
            print(f"{r['name']:16s} {r['npar']:4d} {r['points']:6d} {r['refl']:5d} {r['p_points']:6d}"
                  f" {r['p_refl']:6d} {r['z_cycle']:8.4f} {r['p_cycle']:8.4f} {r['p_cycle'] / r['z_cycle']:10.2f}"
                  f" {r['p_min'] / r['z_min']:6.2f} {ns:10.1f} {r['z_mem']:8.1f} {r['p_mem']:8.1f}")
    finally:
        if not os.environ.get("TELK_BENCH_DEBUG"):
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
