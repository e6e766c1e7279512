"""Whole constant-wavelength patterns against pyobjcryst's PowderPattern on
the same five-atom Pnma structure and reflections: Caglioti widths, linear
eta, the same profile window and Lorentz-polarisation form; after one fitted
scale the weighted R-factor must stay below 0.1 %, X-rays and neutrons.
Neutrons take both sides' own F^2 (the same scattering lengths); for X-rays
the form-factor tables differ (f' and f'' at 1.9 A near the Fe edge), so
the rows take pyobjcryst's F^2 and the comparison is of Lorentz-polarisation,
positions and profiles."""
import os

import telk_reference as ref

np = ref.require("numpy")
ref.require("pyobjcryst")
from pyobjcryst.atom import Atom  # noqa: E402
from pyobjcryst.crystal import Crystal  # noqa: E402
from pyobjcryst.general import RadiationType  # noqa: E402
from pyobjcryst.powderpattern import PowderPattern  # noqa: E402
from pyobjcryst.scatteringpower import ScatteringPowerAtom  # noqa: E402

CELL = (5.44, 7.64, 5.38)
# label, element, x, y, z, B, occupancy as the control file gives it
ATOMS = [("Ca", "Ca", 0.0064, 0.25, 0.0130, 0.6, 0.5), ("Ti", "Ti", 0.0, 0.0, 0.5, 0.4, 0.5),
         ("O1", "O", 0.5712, 0.25, -0.0688, 0.8, 0.5), ("O2", "O", 0.2897, 0.0373, 0.7108, 0.9, 1.0),
         ("Fe", "Fe", 0.12, 0.25, 0.35, 0.5, 0.5)]
LAMBDA, T0, STEP, T1 = 1.9, 10.0, 0.05, 156.0
U, V, W = 0.05, -0.02, 0.04   # deg^2: FWHM 0.19 to 0.55 deg
ETA0, X = 0.02, 0.0005        # eta = ETA0 + X 2theta(deg): 0.025 to 0.1
# pyobjcryst cuts each peak at a half-width of 11 FWHM for eta 0, widening with
# eta (11.5 at 0.1); the middle of that band as our window.
WDT = 11.25

PCR = """Pnma five-atom pattern
!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut
   {job}   5   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0
!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana
   0   0   1   0   1   0   0   0   0   1  10   0   0   0   0   0   0
 {lam:.6f} {lam:.6f}  0.00000  40.000 {wdt:.4f}  {cthm:.4f}  0.0000   0.00    0.0000  0.0000
 10  0.10  1.00  1.00  1.00  1.00     {t0:.3f}    {step:.4f}    {t1:.3f}   0.000   0.000
    0    !Number of refined parameters
  0.00000  11.00  0.00000   0.00  0.00000   0.00 {lam:.6f}   0.00   0
     0.00   0.000   0.000   0.000   0.000   0.000
     0.00    0.00    0.00    0.00    0.00    0.00
PnmaX
   5   0   0 0.0 0.0 1.0   0   0   0   0   0        0.000     0   5   0
P n m a                  <--Space group symbol
{atoms}  1.0000   {eta0:.5f}   0.00000   0.00000   0.00000   0.00000       0
     0.000       0.000     0.000     0.000     0.000     0.000
   {u:.6f}  {v:.6f}   {w:.6f}   {x:.6f}   0.000000   0.000000   0.000000    0
     0.000       0.000      0.000      0.000      0.000      0.000      0.000
   {a:.6f}   {b:.6f}   {c:.6f}  90.000000  90.000000  90.000000
    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000
  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000
     0.00     0.00     0.00     0.00     0.00     0.00
"""


def ours(neutron, f2_file=None):
    atoms = "".join(f"{lab:6s} {el:6s} {x:8.5f} {y:8.5f} {z:8.5f} {b:8.5f} {o:8.5f}   0   0   0    0\n"
                    "                  0.00     0.00     0.00     0.00     0.00\n" for lab, el, x, y, z, b, o in ATOMS)
    text = PCR.format(job=1 if neutron else 0, lam=LAMBDA, wdt=WDT, cthm=0.0 if neutron else 1.0, t0=T0, step=STEP,
                      t1=T1, atoms=atoms, eta0=ETA0, u=U, v=V, w=W, x=X, a=CELL[0], b=CELL[1], c=CELL[2])
    name = f"pattern-{'n' if neutron else 'x'}.pcr"
    with open(name, "w") as f:
        f.write(text)
    argv = [os.path.abspath(name), "neutron" if neutron else "xray", "5"] + ([f2_file] if f2_file else [])
    out = ref.run_driver(argv)
    pts, rows, missing = [], [], []
    for line in out.splitlines():
        f = line.split()
        if f[0] == "P":
            pts.append((float(f[1]), float(f[2])))
        elif f[0] == "R":
            rows.append([float(v) for v in f[1:]])
        elif f[0] == "M":
            missing.append(tuple(int(v) for v in f[1:4]))
    rows = np.array(rows)
    # Rows without a given F^2 must be past the last point's reach.
    for h in missing:
        at = [r[3] for r in rows if tuple(int(v) for v in r[:3]) == h]
        ref.check(all(t > T1 + 3.0 for t in at), f"no F^2 from pyobjcryst for {h} at {at}")
    return np.array(pts), rows


def theirs(x2t, neutron):
    c = Crystal(*CELL, "Pnma")
    for lab, el, x, y, z, b, _ in ATOMS:
        sp = ScatteringPowerAtom(lab, el)
        sp.SetBiso(b)
        c.AddScatteringPower(sp)
        c.AddScatterer(Atom(x, y, z, lab, sp, 1.0))
    pp = PowderPattern()
    if neutron:
        pp.SetRadiationType(RadiationType.RAD_NEUTRON)
    pp.SetWavelength(LAMBDA)
    # A grid past the last point: the reflections beyond it whose tails reach
    # it are then included, as ours are.
    more = x2t[-1] + STEP * np.arange(1, 300)
    pp.SetPowderPatternX(np.radians(np.concatenate([x2t, more[more < 179.0]])))
    pp.GetOption(0).SetChoice(1)  # point values, not integrated over each step
    d = pp.AddPowderPatternDiffraction(c)
    r2 = (np.pi / 180.0) ** 2
    prof = d.GetProfile()
    prof.GetPar("U").SetValue(U * r2)
    prof.GetPar("V").SetValue(V * r2)
    prof.GetPar("W").SetValue(W * r2)
    prof.GetPar("Eta0").SetValue(ETA0)
    prof.GetPar("Eta1").SetValue(X * 180.0 / np.pi)
    y = np.array(pp.GetPowderPatternCalc())[:len(x2t)]
    hkl = np.stack([d.GetH(), d.GetK(), d.GetL()], 1).round().astype(int)
    return y, hkl, np.array(d.GetFhklCalcSq())


for neutron in (False, True):
    kind = "neutron" if neutron else "X-ray"
    pts, rows = ours(neutron)
    y, hkl, f2 = theirs(pts[:, 0], neutron)
    if not neutron:
        name = "pattern-x-f2.txt"
        with open(name, "w") as f:
            f.write("".join(f"{h} {k} {l} {v:.9g}\n" for (h, k, l), v in zip(hkl, f2)))
        pts, rows = ours(neutron, os.path.abspath(name))
    ref.check(len(rows) > 100, f"{kind}: {len(rows)} rows")
    eta = ETA0 + X * rows[:, 3]
    ref.check(np.allclose(rows[:, 5], eta, atol=1e-5), f"{kind}: eta of the rows is linear in 2theta")
    yc = pts[:, 1]
    wt = 1.0 / np.maximum(y, 1e-3 * y.max())
    scale = np.sum(wt * y * yc) / np.sum(wt * yc * yc)
    rwp = np.sqrt(np.sum(wt * (y - scale * yc) ** 2) / np.sum(wt * y * y))
    print(f"{kind}: {len(rows)} rows, {len(yc)} points, Rwp {100 * rwp:.4f} %")
    ref.check(rwp < 1e-3, f"{kind}: Rwp {100 * rwp:.4f} % after one fitted scale")

ref.finish()
