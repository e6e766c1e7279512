"""Writes the simulated time-of-flight fixtures under data/tof/ (run by hand
with /usr/bin/python3 when the cases change; the files are committed).

nickel_2banks.dat  two banks (2theta 145 and 90 degrees) of nickel, profile
                   function 9 (back-to-back exponentials and pseudo-Voigt),
                   absorption model 3, background, Poisson noise; ISIS
                   multi-bank layout (Ins 14).
nickel_tof7.dat    the first bank with the TCH pseudo-Voigt (profile function 7).
nickel_tof10.dat   the first bank with the epithermal/thermal mix (profile function 10).
nickel_tof13.dat   the first bank with the moderator shape (profile function 13);
nickel_tof13_exact.dat  the same without noise.
nickel_bank1.pcr   the control file of the first bank, nothing refined.
corundum_2banks.gsa  corundum in the same two banks, its reflections and |F|^2
                   from NCrystal's list (corundum_ncrystal.laz: made by
                   NCRYSTAL_LIB=/usr/lib/x86_64-linux-gnu/libNCrystal.so.1
                   ncrystal_ncmat2hkl "Al2O3_sg167_Corundum.ncmat;dcutoff=0.3"
                   --format=laz, from Debian's libncrystal-bin and -data);
                   GSAS layout (Ins 12, ESD banks).
nickel_ed7.dat     energy-dispersive X-ray pattern of nickel (2theta 10 degrees),
nickel_ed5.dat     TCH and pseudo-Voigt shapes, x-y-sigma layout (Ins 10).
"""
import os

import numpy as np

import tof_cases as cases
import tof_model as model

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "data", "tof")


def nickel_refl(d_min, d_max):
    n = cases.NICKEL
    return model.reflections(n["cell"], n["sg"], n["atoms"], d_min, d_max)


def d_at(b, t):
    """d whose peak lies at time of flight t: Zero + Dtt1 d + Dtt2 d^2 = t."""
    u = t - b["zero"]
    return 2.0 * u / (b["dtt1"] + np.sqrt(b["dtt1"] ** 2 + 4.0 * b["dtt2"] * u))


def write_isis(name, title, banks, patterns):
    with open(os.path.join(OUT, name), "w") as f:
        f.write(title + "\n")
        f.write("Instrument: SIMUL   fac_y 1.0\n")
        for k, (b, (x, y, mu)) in enumerate(zip(banks, patterns)):
            f.write("BANK %d %d %d CONS %.2f %.2f 0 0 FXYE\n" % (k + 1, len(x), len(x), b["tmin"], b["step"]))
            # sigma from the expected counts: weights from the observed counts bias the fit low
            s = np.sqrt(np.maximum(mu, 1.0))
            for xi, yi, si in zip(x, y, s):
                f.write("%12.3f %12.2f %10.3f\n" % (xi, yi, si))


def write_gsas(name, title, banks, patterns):
    """Banks of (x, y, sigma) as GSAS ESD records: five pairs of F8 fields a line."""
    with open(os.path.join(OUT, name), "w") as f:
        f.write(title.ljust(80) + "\n")
        for k, (b, (x, y, mu)) in enumerate(zip(banks, patterns)):
            s = np.sqrt(np.maximum(mu, 1.0))
            nrec = (len(x) + 4) // 5
            f.write(("BANK %d %d %d CONST %.2f %.2f 0 0 ESD" % (k + 1, len(x), nrec, b["tmin"], b["step"])).ljust(80) + "\n")
            for r in range(nrec):
                f.write("".join("%8.1f%8.2f" % (y[i], s[i]) for i in range(5 * r, min(5 * r + 5, len(x)))).ljust(80) + "\n")


def corundum(rng):
    pats = []
    banks = [dict(b, f2_unit=1.0) for b in cases.BANKS]
    for b in banks:
        x = np.arange(b["tmin"], b["tmax"] + 0.5 * b["step"], b["step"])
        m = 0.02 * b["tmax"]
        refl = model.laz_reflections(os.path.join(OUT, "corundum_ncrystal.laz"), d_at(b, b["tmin"] - m),
                                     d_at(b, b["tmax"] + m))
        y, _ = model.tof_pattern(x, refl, b)
        pats.append((x, rng.poisson(y).astype(float), y))
    write_gsas("corundum_2banks.gsa", "Corundum, two simulated banks T=293K", banks, pats)


def main():
    os.makedirs(OUT, exist_ok=True)
    rng = np.random.default_rng(38)
    pats = []
    for b in cases.BANKS:
        x = np.arange(b["tmin"], b["tmax"] + 0.5 * b["step"], b["step"])
        # The reflections whose peaks lie within the range widened by 2 % of its end.
        m = 0.02 * b["tmax"]
        d_lo, d_hi = (d_at(b, t) for t in (b["tmin"] - m, b["tmax"] + m))
        y, _ = model.tof_pattern(x, nickel_refl(d_lo, d_hi), b)
        pats.append((x, rng.poisson(y).astype(float), y))
    write_isis("nickel_2banks.dat", "Nickel, two simulated banks T=300K", cases.BANKS, pats)
    # The first bank with the TCH pseudo-Voigt of profile function 7 (no absorption
    # term: code 7 has none).
    b = dict(cases.BANKS[0], npr=7, abs1=0.0)
    x = np.arange(b["tmin"], b["tmax"] + 0.5 * b["step"], b["step"])
    m = 0.02 * b["tmax"]
    y, _ = model.tof_pattern(x, nickel_refl(d_at(b, b["tmin"] - m), d_at(b, b["tmax"] + m)), b)
    # Each fixture draws its noise from its own generator.
    write_isis("nickel_tof7.dat", "Nickel, one simulated bank, profile function 7", [b],
               [(x, np.random.default_rng(7).poisson(y).astype(float), y)])
    # The first bank with the epithermal/thermal mix of profile function 10.
    b = dict(cases.BANK10, npr=10)
    y, _ = model.tof_pattern(x, nickel_refl(d_at(b, b["tmin"] - m) * 0.98, d_at(b, b["tmax"] + m) * 1.02), b)
    write_isis("nickel_tof10.dat", "Nickel, one simulated bank, profile function 10", [b],
               [(x, np.random.default_rng(10).poisson(y).astype(float), y)])
    # The first bank with the moderator shape of profile function 13.
    b = dict(cases.BANK13, npr=13)
    y, _ = model.tof_pattern(x, nickel_refl(d_at(b, b["tmin"] - m), d_at(b, b["tmax"] + m)), b)
    write_isis("nickel_tof13.dat", "Nickel, one simulated bank, profile function 13", [b],
               [(x, np.random.default_rng(13).poisson(y).astype(float), y)])
    write_isis("nickel_tof13_exact.dat", "Nickel, one noise-free bank, profile function 13", [b],
               [(x, np.round(y, 2), y)])
    # Energy-dispersive X-ray patterns, TCH (7) and pseudo-Voigt (5) shapes.
    p = cases.ED
    ste1 = cases.ed_ste1(p["tth"])
    x = np.arange(p["emin"], p["emax"] + 0.5 * p["step"], p["step"])
    n = cases.NICKEL
    # The reflections generated for the range: d from E d = StE1 at both ends,
    # the peak itself (zero added) not above E-max.
    d_lo, d_hi = ste1 / (p["emax"] - p["zero"]), ste1 / p["emin"]
    refl = model.reflections(n["cell"], n["sg"], n["atoms"], d_lo, d_hi, radiation="xray",
                             anomalous=cases.ED_ANOMALOUS)
    for npr in (7, 5):
        q = dict(p, ste1=ste1, npr=npr)
        mu, _ = model.ed_pattern(x, refl, q)
        y = np.random.default_rng(npr).poisson(mu).astype(float)
        with open(os.path.join(OUT, "nickel_ed%d.dat" % npr), "w") as f:
            f.write("XYDATA\nNickel, simulated energy-dispersive pattern (profile function %d)\n" % npr)
            f.write("keV counts sigma\n\n\n\n")
            for xi, yi, si in zip(x, y, np.sqrt(np.maximum(mu, 1.0))):
                f.write("%10.4f %12.2f %10.3f\n" % (xi, yi, si))
    # The first bank's control file with nothing refined: the profile tests' model.
    text, _ = cases.tof_pcr("Nickel, bank 1", "nickel_2banks.dat", cases.BANKS[:1], ncy=1)
    with open(os.path.join(OUT, "nickel_bank1.pcr"), "w") as f:
        f.write(text)
    corundum(np.random.default_rng(167))


def corundum_only():
    corundum(np.random.default_rng(167))


if __name__ == "__main__":
    main()
