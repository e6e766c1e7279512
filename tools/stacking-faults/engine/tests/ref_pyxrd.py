"""00l intensities against PyXRD's core (pyxrd.calculations.phases): two layer
types of d 10 and 14 A with one C atom each (the coefficients of data.sfc in
both), R0 and R1 junction probabilities, PyXRD's thickness distribution
replaced by one N.  The engine's X-ray point intensities, polarisation factor
divided out, times N, against PyXRD's diffracted intensity over its absolute
scale: equal to 1e-4 of the largest value.  PyXRD's junction probabilities
carry the engine's 0.999 damping of every transition."""
import telk_reference as ref

np = ref.require("numpy")
np.complex = complex  # Debian's numpy 1.24 no longer has it; PyXRD's core uses it
np.complex_ = getattr(np, "complex_", complex)
phases = ref.require("pyxrd.calculations.phases")
data = ref.require("pyxrd.calculations.data_objects")

LAM = 1.5406
C_COEFFS = (2.31, 20.8439, 1.02, 10.2075, 1.5886, 0.5687, 0.865, 51.6512, 0.2156)
D = (10.0, 14.0)
N = 12


def pyxrd_intensity(stl_nm, W, P):
    a = np.array([C_COEFFS[0], C_COEFFS[2], C_COEFFS[4], C_COEFFS[6], 0.0])
    b = np.array([C_COEFFS[1], C_COEFFS[3], C_COEFFS[5], C_COEFFS[7], 0.0])
    comps = []
    for d in D:
        atype = data.AtomTypeData(par_a=a, par_b=b, par_c=C_COEFFS[8], debye=0.0)
        atom = data.AtomData(atom_type=atype, pn=1.0, default_z=0.0, z=0.0)
        comps.append(data.ComponentData(layer_atoms=[atom], interlayer_atoms=[], volume=1.0, weight=1.0,
                                        d001=d / 10.0, default_c=d / 10.0, delta_c=0.0, lattice_d=0.0))
    csds = data.CSDSData(average=N, maximum=N, minimum=1)

    def one_thickness(_csds):
        arr = np.zeros(N + 1)
        arr[N] = 1.0
        return arr, float(N)

    phases.calculate_distribution = one_thickness
    phase = data.PhaseData(components=comps, W=np.diag(W), P=0.999 * np.array(P), G=2, CSDS=csds,
                           valid_probs=True, type="Phase", sigma_star=0.0, apply_lpf=False)
    theta = np.arcsin(stl_nm * LAM / 20.0)
    return phases.get_diffracted_intensity(theta, stl_nm, phase)


def engine_intensity(l, P):
    lines = [f"0 {LAM} 5.0 5.0 10.0 90.0", f"2 fin {N}"]
    # The engine puts a layer's origin at its bottom, PyXRD at its top.
    lines += [f"C {0.0!r} {0.0!r} {d / 10.0!r} 0 1 0" for d in D]
    for i in range(2):
        for j in range(2):
            lines.append(f"{P[i][j]!r} 0 0 {D[i] / 10.0!r} 0 0 0 0 0 0")
    lines += [f"p 0 0 {v!r}" for v in l]
    out = np.array([float(v) for v in ref.run_driver(stdin="\n".join(lines) + "\n").split()])
    s = l / 10.0 / 2.0  # sin(theta)/lambda for c = 10 A
    cos2t = 1.0 - 2.0 * (LAM * s) ** 2
    return out / (0.5 * (1.0 + cos2t ** 2))


l = np.linspace(0.05, 12.0, 2000)
stl_nm = l  # 2 sin(theta)/lambda in 1/nm is l / c with c = 1 nm
for name, W, P in (("R0", (0.4, 0.6), ((0.4, 0.6), (0.4, 0.6))),
                   ("R1", (2.0 / 3.0, 1.0 / 3.0), ((0.7, 0.3), (0.6, 0.4)))):
    theirs = pyxrd_intensity(stl_nm, np.array(W), P)
    scale = phases.get_absolute_scale(
        [type("c", (), {"volume": 1.0, "d001": d / 10.0, "weight": 1.0})() for d in D], float(N), np.diag(W))
    theirs = theirs / scale
    ours = N * engine_intensity(l, P)
    worst = np.max(np.abs(ours - theirs)) / np.max(np.abs(theirs))
    ref.check(worst <= 1e-4, f"{name}: largest difference {worst:.3g} of the largest intensity")

ref.finish()
