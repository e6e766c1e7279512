"""Phases described by symmetry modes (phase type 6), end to end through zdvk.

A CaTiO3-like Pnma cell: reference positions of the ideal perovskite in the
Pnma setting, five scripted modes (vectors on Ca, O1 and O2; Ti on its
centre and a Fe atom that no vector names), neutrons.

f2        nothing refined, Hkl 4: the F^2 zdvk lists equal cctbx direct
          summation of the displaced structure (positions from the V_MODES
          records in numpy); the .tkr file and the listing's final structure
          hold the same positions; the set-up lists the vectors and the
          amplitudes, and warns of a vector naming an atom that is not there.
refine    a pattern simulated by zdvk from the explicit displaced structure
          (phase type 0) with Poisson noise (numpy, fixed seed); the mode
          phase refines the scale and four amplitudes from a wrong start
          back to the truth within 2 sigma; the rewritten control file holds
          the refined amplitudes and reads back (a second run starts at the
          final Rwp); the listing lists the amplitudes each cycle.
bad_input broken mode blocks stop zdvk with exit 1 and a message naming the
          line; the control file is left as it was.
"""
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")

CELL = (5.44, 7.64, 5.38, 90.0, 90.0, 90.0)
# label, species, reference position, B, occupancy
ATOMS = [("Ca", "Ca", (0.0, 0.25, 0.0), 0.6, 0.5), ("Ti", "Ti", (0.0, 0.0, 0.5), 0.4, 0.5),
         ("O1", "O", (0.5, 0.25, 0.0), 0.8, 0.5), ("O2", "O", (0.25, 0.0, 0.75), 0.9, 1.0),
         ("Fe", "Fe", (0.12, 0.25, 0.35), 0.5, 0.5)]
# mode, atom, irrep, vector, coefficient
VECTORS = [(1, "O1", "R4+", (0, 0, 1), 0.5), (1, "O2", "R4+", (1, 0, -1), 0.5), (2, "O2", "M3+", (1, 0, 1), 0.5),
           (3, "Ca", "X5+", (1, 0, 0), 1.0), (3, "O1", "X5+", (1, 0, 0), 1.0), (4, "Ca", "R5-", (0, 0, 1), 1.0),
           (5, "O2", "X5+", (0, 1, 0), 1.0), (5, "O2", "X5+", (0, 1, 0), 0.5)]
NAMES = ["R4+_1", "M3+_1", "X5+_1", "R5-_1", "X5+_2"]
TRUTH = [-0.13, 0.02, 0.03, 0.01, 0.025]


def positions(amps):
    out = []
    for lab, _, x, _, _ in ATOMS:
        p = np.array(x, float)
        for nm, atm, _, v, c in VECTORS:
            if atm == lab:
                p += amps[nm - 1] * c * np.array(v, float)
        out.append(p)
    return out


def control(job=1, modes=True, amps=TRUTH, codes=(0, 0, 0, 0, 0), scale=(1.0, 0.0), ncy=8, hkl=0, extra_vector=None,
            a_modes="A_MODES    5     5", data_name=None):
    """The control file of the job."""
    n_ref = sum(1 for c in codes if c) + (1 if scale[1] else 0)
    L = ["Pnma symmetry-mode test, neutrons 1.54 A",
         "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
         f"{job:4d}   7   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0",
         "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
         f"   0   0   1   0   1   0   0   0   0   3  10   0   0{hkl:4d}   0   0   0",
         " 1.540000 1.540000  0.00000  40.000  8.0000  0.0000  0.0000   0.00    0.0000  0.0000",
         f"{ncy:3d}  0.10  1.00  1.00  1.00  1.00     15.000    0.0500    150.000   0.000   0.000",
         f"{n_ref:5d}    !Number of refined parameters",
         "  0.00000   0.00  0.00000   0.00  0.00000   0.00 1.540000   0.00   0",
         "   100.00   0.000   0.000   0.000   0.000   0.000",
         "     0.00    0.00    0.00    0.00    0.00    0.00",
         "PnmaN",
         f"   5   0   0 0.0 0.0 1.0{6 if modes else 0:4d}   0   0   0   0        0.000     0   7   0",
         "P n m a                  <--Space group symbol"]
    pos = [a[2] for a in ATOMS] if modes else positions(amps)
    for (lab, sp, _, b, occ), x in zip(ATOMS, pos):
        L.append(f"{lab:<6} {sp:<6}{x[0]:9.5f}{x[1]:9.5f}{x[2]:9.5f}{b:9.5f}{occ:9.5f}   0   0   0    0")
        L.append("                  0.00     0.00     0.00     0.00     0.00")
    if modes:
        vs = VECTORS + ([extra_vector] if extra_vector else [])
        L += ["! Polarisation Vectors of Symmetry Modes for each atom", f"V_MODES {len(vs):4d}",
              "! Nm  Atm     Irrep               Vx        Vy        Vz         Coeff"]
        for nm, atm, irr, v, c in vs:
            L.append(f"{nm:4d}  {atm:<6}  {irr:<12}  {v[0]:10.6f}{v[1]:10.6f}{v[2]:10.6f}{c:12.6f}")
        L += ["! Amplitudes of Symmetry Modes", a_modes]
        for name, a, c in zip(NAMES, amps, codes):
            L.append(f"      {name:<20}{a:14.6f}{c:14.6f}")
    L += [f"{scale[0]:9.4f}       0.0000   0.00000   0.00000   0.00000   0.00000       0",
          f"{scale[1]:10.3f}       0.000     0.000     0.000     0.000     0.000",
          "   0.020000  -0.010000   0.012000   0.010000   0.015000   0.000000   0.000000    0",
          "     0.000       0.000      0.000      0.000      0.000      0.000      0.000",
          "   5.440000   7.640000   5.380000  90.000000  90.000000  90.000000",
          "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000",
          "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000",
          "     0.00     0.00     0.00     0.00     0.00     0.00"]
    return "\n".join(L) + "\n"


def run(work, code, data, check=True):
    res = subprocess.run([zdvk, code, data], cwd=work, capture_output=True, text=True)
    if check:
        ref.check(res.returncode == 0, f"zdvk {code}: status {res.returncode}: {res.stdout[-2000:]}")
    return res


def read(path):
    with open(path) as f:
        return f.read()


def prf_points(path):
    prf = read(path).splitlines()
    head = next(i for i, l in enumerate(prf) if l.startswith(" 2Theta"))
    npt = int(prf[1].split()[1])
    return np.array([[float(v) for v in l.split("\t")[:3]] for l in prf[head + 1:head + 1 + npt]])


def write_data(path, x, y):
    with open(path, "w") as f:
        f.write("XYDATA\nTITLE simulated Pnma mode pattern\n! numpy Poisson counts\n!\n!\n!\n")
        for a, b in zip(x, y):
            f.write(f"{a:.4f} {b:.1f} {max(np.sqrt(b), 1.0):.4f}\n")


def case_f2():
    from cctbx import crystal, miller, xray
    from cctbx.array_family import flex
    work = tempfile.mkdtemp(prefix="modes-f2-")
    # A vector naming an atom that is not in the asymmetric unit: warned, kept.
    with open(os.path.join(work, "modes.pcr"), "w") as f:
        f.write(control(ncy=1, hkl=4, extra_vector=(2, "O3", "M3+", (1, 0, 0), 1.0)))
    write_data(os.path.join(work, "flat.dat"), np.arange(15.0, 150.0001, 0.05), np.full(2701, 100.0))
    res = run(work, "modes", "flat")
    out = read(os.path.join(work, "modes.out"))
    ref.check("not treated" not in out.lower() and "not written" not in res.stdout, "no refusal")
    ref.check(" ==>  Polarisation Vectors of Symmetry Modes for each atom " in out, "set-up lists the vectors")
    ref.check("  The atom label O3     is not in the asymmetric unit!" in out, "missing label warned in the listing")
    ref.check("W A R N I N G! The atom label O3" in res.stdout, "missing label warned on the screen")
    ref.check(re.search(r"R4\+_1\s+-0\.130000\s+0\.0000", out) is not None, "set-up lists the amplitudes")
    pos = positions(TRUTH)
    sym = crystal.symmetry(unit_cell=CELL, space_group_symbol="P n m a")
    xs = xray.structure(crystal_symmetry=sym, scatterers=flex.xray_scatterer(
        [xray.scatterer(label=a[0], site=tuple(p), b=a[3], occupancy=a[4], scattering_type=a[1])
         for a, p in zip(ATOMS, pos)]))
    # The control file's occupancy is per general position: cctbx's is per site.
    for sc, a in zip(xs.scatterers(), ATOMS):
        sc.occupancy = a[4] * sym.space_group().order_z() / sc.multiplicity()
    xs.scattering_type_registry(table="neutron")
    h = read(os.path.join(work, "modes.hkl")).splitlines()
    rows = [(int(l[0:4]), int(l[4:8]), int(l[8:12]), float(l[12:24])) for l in h[4:] if l.strip()]
    ref.check(len(rows) > 100, f"{len(rows)} reflections in the .hkl")
    ms = miller.set(sym, flex.miller_index([r[:3] for r in rows]), anomalous_flag=False)
    fc = np.array([abs(c) / 10.0 for c in ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data()])
    F2 = np.array([r[3] for r in rows])
    strong = fc ** 2 > 1e-3 * (fc ** 2).max()
    rel = np.abs(F2[strong] - fc[strong] ** 2) / fc[strong] ** 2
    ref.check(rel.max() < 2e-3, f"F^2 against cctbx on the displaced structure: worst {rel.max():.2e}")
    # The same reference structure without the modes differs (the modes are used).
    xs0 = xs.deep_copy_scatterers()
    xs0.set_sites_frac(flex.vec3_double([a[2] for a in ATOMS]))
    f0 = np.array([abs(c) / 10.0 for c in ms.structure_factors_from_scatterers(xs0, algorithm="direct").f_calc().data()])
    ref.check(np.abs(F2[strong] - f0[strong] ** 2).max() > 0.05 * (fc ** 2).max(), "the modes move the atoms")
    # Final structure: .tkr and listing.
    tkr = read(os.path.join(work, "modes_1.tkr"))
    for (lab, _, _, _, _), p in zip(ATOMS, pos):
        m = re.search(rf"^Atom {lab:<6} \S+\s+(\S+)\s+(\S+)\s+(\S+)", tkr, re.M)
        ref.check(m is not None and np.allclose([float(v) for v in m.groups()], p, atol=1e-5),
                  f".tkr position of {lab}: {m.groups() if m else None} against {p}")
    ref.check(" => Final Complete Structure with contribution of all modes" in out, "listing: final structure")
    ref.check(" => Structure corresponding to the single mode #  1 with amplitude R4+_1 :  -0.13000" in out,
              "listing: the structure of mode 1")
    # Scene files: mode 1 (switch 1) with arrows; the structure's own scene
    # file holds the final positions.
    scene = read(os.path.join(work, "modes_1_mode_1.ykvx"))
    ref.check(scene.startswith("!Title: Structure corresponding to the single mode #  1") and "arrow_disp" in scene
              and "MSYM -u+,v,w" not in scene, "scene file of mode 1 with arrows")
    own = read(os.path.join(work, "modes1.ykvx"))
    for (lab, _, _, _, _), p in zip(ATOMS, pos):
        m = re.search(rf"^ATOM {lab:<6}\s+\S+\s+(\S+)\s+(\S+)\s+(\S+)", own, re.M)
        ref.check(m is not None and np.allclose([float(v) for v in m.groups()], p, atol=1e-5),
                  f"phase scene file position of {lab}: {m.groups() if m else None}")
    # The model keeps its reference positions: the control file writes them with the amplitudes.
    pcr = read(os.path.join(work, "modes.pcr"))
    ref.check(re.search(r"^O2\s+O\s+0\.25000\s+0\.00000\s+0\.75000", pcr, re.M) is not None,
              "the rewritten control file keeps the reference positions")


def case_refine():
    work = tempfile.mkdtemp(prefix="modes-refine-")
    # Truth: the explicit displaced structure, calculated (Job 3).
    with open(os.path.join(work, "truth.pcr"), "w") as f:
        f.write(control(job=3, modes=False, ncy=1).replace("   100.00   0.000", "     0.00   0.000"))
    write_data(os.path.join(work, "flat.dat"), np.arange(15.0, 150.0001, 0.05), np.full(2701, 100.0))
    run(work, "truth", "flat")
    pts = prf_points(os.path.join(work, "truth.prf"))
    rng = np.random.default_rng(4107)
    y = rng.poisson(np.maximum(pts[:, 2] * 20.0, 0.0) + 50.0).astype(float)
    write_data(os.path.join(work, "sim.dat"), pts[:, 0], y)
    start = [-0.10, 0.0, 0.0, 0.01, 0.0]
    codes = (21.0, 31.0, 41.0, 0.0, 51.0)
    with open(os.path.join(work, "modes.pcr"), "w") as f:
        f.write(control(amps=start, codes=codes, scale=(15.0, 11.0), ncy=15).replace("   100.00   0.000", "    50.00   0.000")
                .replace("   3  10   0   0", "   3  10  -1   0", 1))
    shutil.copy(os.path.join(work, "modes.pcr"), os.path.join(work, "start.pcr"))
    res = run(work, "modes", "sim")
    out = read(os.path.join(work, "modes.out"))
    ref.check(" => Amplitudes of symmetry modes ==>" in out, "the cycles list the amplitudes")
    last = out.rsplit(" => Amplitudes of symmetry modes ==>", 1)[-1]
    got = {}
    for name in NAMES:
        m = re.search(rf"^\s+{re.escape(name)}\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)", last, re.M)
        if m:
            got[name] = (float(m.group(1)), float(m.group(3)))
    print("refined (value, sigma):", got)
    for name, t, c in zip(NAMES, TRUTH, codes):
        if not c:
            continue
        v, s = got.get(name, (None, None))
        ref.check(v is not None and s > 0 and abs(v - t) < 2 * s + 1e-5, f"{name}: {v} +- {s}, truth {t}")
    # The structure CIF: O1 z moves by 0.5 R4+_1 alone, and carries that deviation.
    cif = read(os.path.join(work, "modes.cif"))
    row = re.search(r"^ O1\s+(\S+)\s+(\S+)\s+(\S+)\s", cif, re.M)
    if ref.check(row is not None and "R4+_1" in got, "the O1 row of modes.cif"):
        z = row.group(3)
        ref.check("(" in z, f"O1 z in modes.cif {z} has its deviation")
        v, s = (z.rstrip(")").split("(") + ["0"])[:2]
        unit = 10.0 ** -len(v.split(".")[1])
        want_s = 0.5 * got["R4+_1"][1]
        ref.check(abs(float(v) - (0.0 + 0.5 * got["R4+_1"][0])) <= 0.5 * unit + 1e-6
                  and abs(int(s) * unit - want_s) <= 1.5 * unit + 0.05 * want_s,
                  f"O1 z in modes.cif {z} against {0.5 * got['R4+_1'][0]}({want_s})")
    # Rewritten control file: the refined amplitudes, read back by a second run.
    pcr = read(os.path.join(work, "modes.pcr"))
    ref.check("A_MODES    5" in pcr and "V_MODES    8" in pcr, "the rewritten file holds the mode blocks")
    for name in NAMES:
        if name in got:
            m = re.search(rf"^\s+{re.escape(name)}\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)", pcr, re.M)
            ref.check(m is not None and abs(float(m.group(1)) - got[name][0]) < 2e-6,
                      f"{name} in the rewritten file: {m.group(0) if m else None}")
    rwp = [float(v) for v in re.findall(r"=> R-Factors:\s+\S+\s+(\S+)", res.stdout)]
    shutil.copy(os.path.join(work, "modes.pcr"), os.path.join(work, "again.pcr"))
    res2 = run(work, "again", "sim")
    rwp2 = [float(v) for v in re.findall(r"=> R-Factors:\s+\S+\s+(\S+)", res2.stdout)]
    ref.check(rwp and rwp2 and abs(rwp2[0] - rwp[-1]) < 0.02 * rwp[-1] + 0.01,
              f"the second run starts where the first ended: {rwp[-1:]} then {rwp2[:1]}")
    print(f"Rwp {rwp[:1]} -> {rwp[-1:]}, rerun starts at {rwp2[:1]}")
    ref.check(rwp and rwp[-1] < 0.8 * rwp[0], f"Rwp falls: {rwp[:1]} to {rwp[-1:]}")


def case_limits():
    """The amplitude limit of the set-up: with Max_Amplitude 0.05 the amplitude -0.13 starts at -0.05 (the
    calculated pattern is that of -0.05 given without a limit, not that of -0.13), and the listing names
    the interval; without the line the amplitudes are not constrained."""
    work = tempfile.mkdtemp(prefix="modes-limits-")
    write_data(os.path.join(work, "flat.dat"), np.arange(15.0, 150.0001, 0.05), np.full(2701, 100.0))
    clamped = [-0.05] + TRUTH[1:]
    jobs = {"lim": (TRUTH, "A_MODES    5     5\nMax_Amplitude   0.05"), "cut": (clamped, "A_MODES    5     5"),
            "free": (TRUTH, "A_MODES    5     5")}
    prf = {}
    for code, (amps, head) in jobs.items():
        with open(os.path.join(work, code + ".pcr"), "w") as f:
            f.write(control(job=3, amps=amps, ncy=1, a_modes=head))
        run(work, code, "flat")
        prf[code] = prf_points(os.path.join(work, code + ".prf"))[:, 2]
    out = read(os.path.join(work, "lim.out"))
    ref.check(" => Amplitudes of symmetry modes limited to interval: ( -0.0500  0.0500 )" in out, "the limit line")
    ref.check(" => Amplitudes of symmetry modes not constrained " in read(os.path.join(work, "free.out")), "no limit given")
    ref.check(np.max(np.abs(prf["free"] - prf["cut"])) > 1e-2 * np.max(prf["cut"]), "the two amplitudes give different patterns")
    worst = np.max(np.abs(prf["lim"] - prf["cut"]))
    ref.check(worst <= 1e-5 * np.max(prf["cut"]) + 1e-3, f"the limited run calculates with -0.05: differs by {worst:.3e}")


def case_bad_input():
    bad = [("V_MODES    8", "V_MODES    0", "Number of vector modes equal to ZERO"),
           ("   5  O2      X5+", "   9  O2      X5+", "names mode    9"),
           ("A_MODES    5     5", "A_MODES    5     4  1  2", "announces"),
           ("A_MODES    5     5", "A_MODES    5     3  1  2  9", "names amplitude")]
    for frm, to, what in bad:
        work = tempfile.mkdtemp(prefix="modes-bad-")
        text = control()
        ref.check(frm in text, f"fixture holds {frm!r}")
        text = text.replace(frm, to, 1)
        with open(os.path.join(work, "bad.pcr"), "w") as f:
            f.write(text)
        write_data(os.path.join(work, "flat.dat"), np.arange(15.0, 150.0001, 0.05), np.full(2701, 100.0))
        res = run(work, "bad", "flat", check=False)
        ref.check(res.returncode == 1, f"{to!r}: exit {res.returncode}")
        ref.check(what in res.stdout and "at line:" in res.stdout, f"{to!r}: message {res.stdout[-600:]!r}")
        ref.check(read(os.path.join(work, "bad.pcr")) == text, f"{to!r}: the control file is kept")
        ref.check(not os.path.exists(os.path.join(work, "bad.out")) or "Rwp" not in read(os.path.join(work, "bad.out")),
                  f"{to!r}: no refinement")


def case_phase_order():
    """Two mode phases: the second may not have more polarisation vectors
    than the first (the reverse order runs)."""
    extra = (5, "O2", "X5+", (0, 0, 1), 0.5)

    def two_phases(first, second):
        t1, t2 = control(job=3, ncy=1, extra_vector=first), control(job=3, ncy=1, extra_vector=second)
        at1, at2 = t1.index("PnmaN"), t2.index("PnmaN")
        head = t1[:at1].replace(f"{3:4d}   7   1   0", f"{3:4d}   7   2   0", 1)
        return head + t1[at1:] + t2[at2:]

    work = tempfile.mkdtemp(prefix="modes-order-")
    write_data(os.path.join(work, "flat.dat"), np.arange(15.0, 150.0001, 0.05), np.full(2701, 100.0))
    for code, (first, second), ok in (("more", (None, extra), False), ("fewer", (extra, None), True)):
        text = two_phases(first, second)
        with open(os.path.join(work, code + ".pcr"), "w") as f:
            f.write(text)
        res = run(work, code, "flat", check=False)
        if ok:
            ref.check(res.returncode == 0, f"{code}: exit {res.returncode}: {res.stdout[-800:]}")
            continue
        ref.check(res.returncode == 1, f"{code}: exit {res.returncode}")
        ref.check("Allocation problem: The first phase must have the highest number of modes!" in res.stdout
                  and "N_vector_modes(Phase-1) > N_vector_modes(Phase-n)" in res.stdout, f"{code}: {res.stdout[-800:]!r}")
        ref.check(read(os.path.join(work, code + ".pcr")) == text, f"{code}: the control file is kept")


def case_bvs():
    """Bond-valence sums of the final structure (Jdi 4, BVS): the library
    input file names each atom by its ion, the positions those of the modes,
    and the distance program reads it back without error.  The
    structure-drawing file (Jvi 1) and the SHELX file (Fou 2) hold the same
    positions."""
    work = tempfile.mkdtemp(prefix="modes-bvs-")
    text = control(ncy=1)
    outs = "   0   0   1   0   1   0   0   0   0   3  10   0   0   0   0   0   0\n"
    ref.check(outs in text, "the output line of the control file")
    text = text.replace(outs, outs[:-13] + "   2   0   0\n", 1)
    head = "   5   0   0 0.0 0.0 1.0   6   0   0   0   0        0.000     0   7   0\n"
    ref.check(head in text, "the phase line of the control file")
    text = text.replace(head, head[:-2] + "1\n"
                        "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains\n"
                        "   1   4   0   0   0   0  1.0000  0.0000  0.0000  0.0000    0      0      0      0\n"
                        "! Max_dst(dist) (angles)  Bond-Valence Calc.\n      3.0000      2.5000        BVS\n"
                        "!  N_cations   N_anions     Tolerance(%) / Name or cations/ and Anions\n"
                        "       3           1               20.00\nCA+2 TI+4 FE+3\nO-2\n", 1)
    ions = {"Ca": (1, "CA+2"), "Ti": (2, "TI+4"), "Fe": (3, "FE+3"), "O1": (4, "O-2"), "O2": (4, "O-2")}
    lines = text.splitlines()
    for i, l in enumerate(lines):
        w = l.split()
        if len(w) == 11 and w[0] in ions and l[58:62] == "   0":
            lines[i] = l[:58] + f"{ions[w[0]][0]:4d}" + l[62:]
    with open(os.path.join(work, "mbv.pcr"), "w") as f:
        f.write("\n".join(lines) + "\n")
    write_data(os.path.join(work, "flat.dat"), np.arange(15.0, 150.0001, 0.05), np.full(2701, 100.0))
    run(work, "mbv", "flat")
    tkr = read(os.path.join(work, "mbv_1.tkr"))
    for (lab, _, _, _, _), p in zip(ATOMS, positions(TRUTH)):
        m = re.search(rf"^Atom {lab:<6} (\S+)\s+(\S+)\s+(\S+)\s+(\S+)", tkr, re.M)
        ref.check(m is not None and m.group(1) == ions[lab][1] and np.allclose([float(v) for v in m.groups()[1:]], p, atol=1e-5),
                  f".tkr line of {lab}: {m.groups() if m else None} against {ions[lab][1]} at {p}")
    sch = {l[5:11].strip(): [float(l[12 + 10 * k:22 + 10 * k]) for k in range(3)]
           for l in read(os.path.join(work, "mbv1.sch")).splitlines() if l.startswith("ATOM ")}
    for (lab, _, _, _, _), p in zip(ATOMS, positions(TRUTH)):
        ref.check(lab in sch and np.allclose(sch[lab], p, atol=1e-5), f".sch line of {lab}: {sch.get(lab)} against {p}")
    ins = {l.split()[0]: [float(v) for v in l.split()[2:5]] for l in read(os.path.join(work, "mbv.ins")).splitlines()
           if l.split() and l.split()[0] in sch}
    for (lab, _, _, _, _), p in zip(ATOMS, positions(TRUTH)):
        ref.check(lab in ins and np.allclose(ins[lab], p, atol=1e-5), f".ins line of {lab}: {ins.get(lab)} against {p}")
    dis = read(os.path.join(work, "mbv_1.dis"))
    ref.check("====== PROGRAM TESVALOR ======" in dis and "finished in error" not in dis, "the .dis of the bond-valence run")


if __name__ == "__main__":
    zdvk = ref.driver()
    case = ref.args()[0]
    if case == "f2":
        ref.require("cctbx")
    {"f2": case_f2, "refine": case_refine, "bad_input": case_bad_input, "phase_order": case_phase_order, "limits": case_limits, "bvs": case_bvs}[case]()
    ref.finish()
