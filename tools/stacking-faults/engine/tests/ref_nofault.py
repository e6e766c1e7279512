"""The fault-free limit: Ni (fcc) and Zn (hcp) of the pyobjcryst test CIFs as
stackings of one close-packed layer, neutrons.  The engine's powder peak
areas against cctbx |F|^2 x multiplicity / (sin theta sin 2 theta) after one
scale (0.5 %), its peak positions against cctbx two_theta (at most two steps above the
point of the maximum)."""
import os

import telk_reference as ref

np = ref.require("numpy")
xray, xray_scattering = ref.require("cctbx.xray", "cctbx.eltbx.xray_scattering")

CIFS = "/usr/lib/python3/dist-packages/pyobjcryst/tests/testdata"
LAM = 1.5406
STEP = 0.02
B = {"Ni": 1.03, "Zn": 0.568}  # the Fermi lengths of data.sfc


def reference(cif, element, t0, t1):
    xs = list(xray.structure.from_cif(file_path=os.path.join(CIFS, cif)).values())[0]
    xs.scattering_type_registry(custom_dict={element: xray_scattering.gaussian(B[element])})
    dmin = LAM / (2 * np.sin(np.radians(t1 / 2)))
    f = xs.structure_factors(d_min=dmin, algorithm="direct").f_calc()
    peaks = {}
    for (hkl, F), (_, tt), (_, m) in zip(f, f.two_theta(wavelength=LAM, deg=True), f.multiplicities()):
        if tt < t0 or abs(F) ** 2 < 1e-8:
            continue
        key = round(tt, 2)
        th = np.radians(tt / 2)
        peaks[key] = peaks.get(key, 0.0) + m * abs(F) ** 2 / (np.sin(th) * np.sin(2 * th))
    return sorted(peaks.items())


def engine(layers, transitions, a, c, t0, t1):
    lines = [f"1 {LAM} {a!r} {a!r} {c!r} 120.0", f"{len(layers)} inf 0"]
    lines += [f"{name} 0 0 0 0 1 0" for name in layers]
    for row in transitions:
        for alpha, rx, ry in row:
            lines.append(f"{alpha} {rx!r} {ry!r} 1.0 0 0 0 0 0 0")
    lines += ["a 0.99999", f"s {t0} {t1} {STEP}"]
    out = ref.run_driver(stdin="\n".join(lines) + "\n").split()
    n = int(out[0])
    spec = np.array([float(v) for v in out[1:1 + n]])
    angles = t0 + np.arange(n) * STEP
    return angles, spec


def compare(name, peaks, angles, spec, window):
    areas, expect = [], []
    for tt, value in peaks:
        sel = np.abs(angles - tt) <= window
        areas.append(spec[sel].sum())
        expect.append(value)
        top = angles[sel][np.argmax(spec[sel])]
        # A row step goes whole to the point where it starts, and the row's
        # steps start off the grid: the point of a peak's maximum lies up to
        # two steps below it, never above.
        ref.check(-0.006 <= tt - top <= 2 * STEP + 0.006, f"{name} peak at {tt}: engine maximum at {top}")
    areas, expect = np.array(areas), np.array(expect)
    scale = np.sum(areas * expect) / np.sum(expect ** 2)
    for (tt, _), a, e in zip(peaks, areas, expect):
        ref.check(abs(a / (scale * e) - 1) <= 0.005, f"{name} area at {tt}: {a} against {scale * e}")


third = 1.0 / 3.0
a_ni = 3.52387 / np.sqrt(2.0)
c_ni = 3.52387 / np.sqrt(3.0)
angles, spec = engine(["NI"], [[(1.0, third, 2 * third)]], a_ni, c_ni, 30.0, 100.0)
compare("Ni", reference("Ni.cif", "Ni", 30.0, 100.0), angles, spec, 1.0)

a_zn, c_zn = 2.6648, 4.9467 / 2
angles, spec = engine(["ZN", "ZN"], [[(0.0, 0, 0), (1.0, third, 2 * third)], [(1.0, 2 * third, third), (0.0, 0, 0)]],
                       a_zn, c_zn, 30.0, 95.0)
compare("Zn", reference("Zn_zinc.cif", "Zn", 30.0, 95.0), angles, spec, 0.25)

ref.finish()
