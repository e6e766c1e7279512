"""The zn2dobdc search inputs shared by the search tests and the annealing
benchmark: the published structure (examples/zn2dobdc, R -3, neutrons at
2.0785 A), its reflections to sin(theta)/lambda 0.21 with F^2 from cctbx
direct summation, the Irf 4 file and the control file of a search.
Set `work` to the folder the files go to."""
import os

import numpy as np
from cctbx import crystal, miller  # noqa: E402
from cctbx import euclidean_model_matching as emma  # noqa: E402
import cctbx.xray as cctbx_xray

work = "."
LAMBDA = 2.0785
CELL = (25.9292, 25.9292, 6.7962, 90, 90, 120)
ATOMS = [  # label, type, x, y, z, B
    ("Zn1", "Zn", 0.38330, 0.35340, 0.13940, 1.65809),
    ("O1", "O", 0.33050, 0.29680, 0.38160, 1.13698),
    ("O2", "O", 0.29990, 0.22730, 0.60270, 1.13698),
    ("O3", "O", 0.35410, 0.27230, 0.00130, 1.13698),
    ("C1", "C", 0.31660, 0.24500, 0.42870, 1.15277),
    ("C2", "C", 0.32670, 0.20580, 0.28590, 1.15277),
    ("C3", "C", 0.34410, 0.22350, 0.09400, 1.15277),
    ("C4", "C", 0.35210, 0.18450, -0.02940, 1.15277),
    ("H", "H", 0.36510, 0.19420, -0.15800, 4.10576),
]
SYM = crystal.symmetry(unit_cell=CELL, space_group_symbol="R -3 :H")


def structure(sites):
    # No snapping of sites near special positions: the program sums every operator.
    xs = cctbx_xray.structure(special_position_settings=SYM.special_position_settings(min_distance_sym_equiv=0))
    for (lab, typ, x, y, z, b), site in zip(ATOMS, sites):
        xs.add_scatterer(cctbx_xray.scatterer(label=lab, site=site, b=b, scattering_type=typ))
    xs.scattering_type_registry(table="neutron")
    return xs


PUBLISHED = [a[2:5] for a in ATOMS]
MSET = miller.build_set(SYM, anomalous_flag=False, d_min=1.0 / (2 * 0.21))
MSET = MSET.select(MSET.d_spacings().data() > 1.0 / (2 * 0.21) + 1e-6)


def f2(sites, mset=MSET):
    fc = mset.structure_factors_from_scatterers(structure(sites), algorithm="direct").f_calc()
    return np.array(fc.norm().data())


FOBS = f2(PUBLISHED)
SIGMA = 0.01 * FOBS + 0.01 * FOBS.max() * 0.01


def write_int(path):
    with open(path, "w") as f:
        f.write("zn2dobdc neutron intensities from cctbx\n(3i4,2f14.4,i4)\n")
        f.write(f"{LAMBDA} 0 0 0.0 0.0 0 0 0\n")
        for (h, k, l), i, s in zip(MSET.indices(), FOBS, SIGMA):
            f.write(f"{h:4d}{k:4d}{l:4d}{i:14.4f}{s:14.4f}{1:4d}\n")
        f.write("   0   0   0\n")


def code(n):
    return 0.0 if n == 0 else 10.0 * n + 1.0


def pcr(name, free, cry=3, seed=7, start=None, t_ini=20.0, anneal=0.90, accept=0.01, ntemps=40, nthc=5, ncyc=40,
        nsolu=3, nscalef=1, nalgor=0, initconf=0, chi2=False, limits=None, ls2=0, x2=0.0):
    """free: indices of the atoms whose x, y, z are searched (parameters 3i+1..3i+3 by order)."""
    start = start or PUBLISHED
    lines = [
        f"COMM zn2dobdc search {name}",
        "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
        f"   1   0   1   0   0   0   0   0   0   0   0   0   0 {3 * len(free):3d} {cry:3d}   0   0   0   0",
        "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
        f"   0   0   0   0   1   0 {ls2:3d}   0   0   0   0   0   0   0   0   0   0",
        "!NCY  Eps  R_at  R_an  R_pr  R_gl",
        "   1  0.01  1.00  1.00  1.00  1.00",
        f"{3 * len(free):8d}    !Number of refined parameters",
        "!-------------------------------------------------------------------------------",
        "Zn2(dobdc)",
        "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
        "   9   0   0 0.0 0.0 1.0   0   4   0   0   0         0.000   0   0   0",
        "R -3                      <--Space group symbol",
        "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes",
    ]
    for i, ((lab, typ, _, _, _, b), site) in enumerate(zip(ATOMS, start)):
        n0 = 3 * free.index(i) + 1 if i in free else 0
        cd = [code(n0 + k) if n0 else 0.0 for k in range(3)]
        lines.append(f"{lab:6s} {typ:4s} {site[0]:10.6f}{site[1]:10.6f}{site[2]:10.6f}{b:10.5f}{1.0:10.5f}   0   0   0    0")
        lines.append("          " + "".join(f"{c:9.2f}" for c in cd) + f"{0.0:9.2f}{0.0:9.2f}")
    lines += [
        "!-------> Profile Parameters for Pattern #  1",
        "!  Scale1     Scale2     Scale3     Scale4     Scale5     Scale6   N_Scale",
        f"{1.0:12.6f}{0:12.5f}{0:12.5f}{0:12.5f}{0:12.5f}{0:12.5f}     1",
        f"{0:12.2f}{0:12.2f}{0:12.2f}{0:12.2f}{0:12.2f}{0:12.2f}",
        "!   Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model",
        f"{0:11.6f}{0:11.4f}{0:11.4f}{0:11.4f}{0:11.4f}{0:11.4f}{0:11.4f}{0:4d}",
        f"{0:11.2f}{0:11.2f}{0:11.2f}{0:11.2f}{0:11.2f}{0:11.2f}{0:11.2f}",
        "!     a          b         c        alpha      beta       gamma      #Cell Info",
        "".join(f"{v:11.6f}" for v in CELL),
        "       0.00       0.00       0.00       0.00       0.00       0.00",
        "!  x-Lamb1_2   Par36      Par37      Par38      Par39",
        f"{x2:10.5f}     0.0000     0.0000     0.0000     0.0000",
        "      0.00       0.00       0.00       0.00       0.00",
        "! Limits for selected parameters (+ steps & BoundCond for SA):",
    ]
    for j, i in enumerate(free):
        for k, axis in enumerate("xyz"):
            lo, hi = (0.0, 1.0) if limits is None else limits
            lines.append(f"{3 * j + k + 1:5d}{lo:10.4f}{hi:10.4f}{0.2:10.4f}{1:5d}   {axis}_{ATOMS[i][0]}")
    if cry in (3, -3):
        a = -accept if chi2 else accept
        lines += ["!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf  Seed_Random",
                  f"{t_ini:9.5f}{anneal:9.4f}{a:9.5f}{ntemps:9d}{nthc:9d}{initconf:9d}{seed:13d}",
                  "! NCyclM   Nsolu Num_Ref Nscalef  NAlgor",
                  f"{ncyc:8d}{nsolu:8d}{0:8d}{nscalef:8d}{nalgor:8d}",
                  "! ISwap     Var-Real/Imag", f"{0:8d}{0:8d}"]
    elif cry == 2:
        lines += ["! Nconfg   Nsolu  Num_Ref  Nscalef", f"{ncyc:8d}{nsolu:8d}{0:8d}{nscalef:8d}"]
    text = "\n".join(lines) + "\n"
    with open(os.path.join(work, name + ".pcr"), "w") as f:
        f.write(text)
    write_int(os.path.join(work, name + ".int"))
    return text


def solution_sites(text):
    """Atom label -> (x, y, z) of one .so file."""
    sites = {}
    for l in text.splitlines():
        p = l.split()
        if len(p) >= 7 and p[0] in [a[0] for a in ATOMS]:
            sites[p[0]] = tuple(float(v) for v in p[2:5])
    return sites


def matches(sites, free, tol=0.1):
    """Every free atom within tol of its published site (origin shifts, inversion)."""
    ref_s = emma.model(SYM.special_position_settings(), [emma.position(ATOMS[i][0], PUBLISHED[i]) for i in free])
    mod = emma.model(SYM.special_position_settings(), [emma.position(ATOMS[i][0], sites[ATOMS[i][0]]) for i in free])
    best = 0
    for mt in emma.model_matches(ref_s, mod, tolerance=tol, models_are_diffraction_index_equivalent=False).refined_matches:
        best = max(best, len(mt.pairs))
    return best == len(free)


def rf2(calc, obs=FOBS):
    k = obs.sum() / calc.sum()
    return 100.0 * np.abs(obs - k * calc).sum() / obs.sum()
