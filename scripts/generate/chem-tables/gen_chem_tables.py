#!/usr/bin/python3
"""Writes lib/crystal/chem_tables/chem_tables_data.h, the constant rows of the
element table, the anomalous-dispersion table, the magnetic form-factor tables
and the X-ray form-factor table.

Run with Debian's interpreter (it needs python3-cctbx, python3-periodictable,
python3-gemmi, python3-xraylib and python3-pymatgen):

    /usr/bin/python3 scripts/generate/chem-tables/gen_chem_tables.py [output]

Sources, column by column:
- X-ray coefficients: cctbx.eltbx.xray_scattering.it1992 (International Tables
  Vol. C, Table 6.1.1.4), copied as the 32-bit floats that cctbx holds.
- Neutron scattering lengths and cross-sections, atomic masses, covalent radii
  and the magnetic <j0>..<j6> coefficients (International Tables Vol. C,
  4.4.5): periodictable.
- f' and f'' at the tube lines: the Cromer-Liberman calculation of gemmi
  (Z 3-92), with f' shifted by the relativistic term of the classic tables,
  f'_classic = f'_gemmi - K_REL * S(Z), S(Z) the sum over the shells of the
  occupancy times the binding energy (keV, from xraylib).  K_REL is fitted to
  the classic rows kept below.  Z 93-96: xraylib's f' and f'', corrected by
  the differences to the classic rows of U and Bk blended linearly in Z.
- Van der Waals radii, molar volumes, common oxidation states: pymatgen's
  periodic table; ionic radii: the Shannon (1976) effective ionic radii that
  pymatgen carries, for six-fold coordination (high spin) where tabulated.
Rows and values kept from the classic tables (CLASSIC_* below) replace the
package values wherever they are given.
"""
import json
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
OUT = os.path.join(ROOT, "lib", "crystal", "chem_tables", "chem_tables_data.h")

# ---------------------------------------------------------------- element table
NAMES = """H Hydrogen;HE Helium;LI Lithium;BE Beryllium;B Boron;C Carbon;N Nitrogen;O Oxygen;
F Fluorine;NE Neon;NA Sodium;MG Magnesium;AL Aluminum;SI Silicon;P Phosphorus;S Sulfur;
CL Chlorine;AR Argon;K Potassium;CA Calcium;SC Scandium;TI Titanium;V Vanadium;CR Chromium;
MN Manganese;FE Iron;CO Cobalt;NI Nickel;CU Copper;ZN Zinc;GA Gallium;GE Germanium;AS Arsenic;
SE Selenium;BR Bromine;KR Krypton;RB Rubidium;SR Strontium;Y Yttrium;ZR Zirconium;NB Niobium;
MO Molybdenum;TC Technetium;RU Ruthenium;RH Rhodium;PD Palladium;AG Silver;CD Cadmium;IN Indium;
SN Tin;SB Antimony;TE Tellurium;I Iodine;XE Xenon;CS Cesium;BA Barium;LA Lanthanum;CE Cerium;
PR Praseodymium;ND Neodymium;PM Promethium;SM Samarium;EU Europium;GD Gadolinium;TB Terbium;
DY Dysprosium;HO Holmium;ER Erbium;TM Thulium;YB Ytterbium;LU Lutetium;HF Hafnium;TA Tantalum;
W Tungsten;RE Rhenium;OS Osmium;IR Iridium;PT Platinum;AU Gold;HG Mercury;TL Thallium;PB Lead;
BI Bismuth;PO Polonium;AT Astatine;RN Radon;FR Francium;RA Radium;AC Actinium;TH Thorium;
PA Protactinium;U Uranium;NP Neptunium;PU Plutonium;AM Americium;CM Curium;BK Berkelium;
CF Californium;ES Einsteinium;FM Fermium;MD Mendelevium;NO Nobelium;LR Lawrencium;KU ;HA """
ELEMENTS = [tuple((x.strip() + " ").split(" ", 1)) for x in NAMES.replace("\n", "").split(";")]
ELEMENTS = [(s, n.strip()) for s, n in ELEMENTS]
assert len(ELEMENTS) == 105
# The package symbols of rows 104 and 105.
PACKAGE_SYMBOL = {"KU": "Rf", "HA": "Db"}

# Row: Z, mass, covalent, Waals, volume, states, ionic radii, Fermi length, incoherent, absorption
CLASSIC_CHEM = {
    "H": (1, 1.00797, 0.32, 1.33, 14.1, [-1, 1], [2.08, 0], -0.3739, 80.26, 0.3326),
    "C": (6, 12.011, 0.77, 1.7, 5.3, [2, -4, 4], [2.6, 0.15, 0], 0.6646, 0.001, 0.0035),
    "O": (8, 15.9994, 0.73, 1.5, 14, [-2, 6], [1.4, 0.09], 0.5803, 0, 0.00019),
    "FE": (26, 55.847, 1.17, 2.44, 7.1, [2, 3], [0.76, 0.64], 0.945, 0.4, 2.56),
    "GD": (64, 157.25, 1.61, 2.89, 19.9, [3], [1.02], 0.65, 0, 49700),
    "YB": (70, 173.04, 0, 3.04, 24.8, [2, 3], [1.13, 0.94], 1.243, 4, 34.8),
    "KU": (104, 261, 0, 0, 0, [4], [0], 0, 0, 0),
}
# Boron row of the classic table, from the boron-11 row (which differs only
# in its Fermi length).
CLASSIC_CHEM["B"] = (5, 10.81, 0.82, 1.93, 4.6, [3], [0.2], 0.53, 1.7, 767)
CLASSIC_MASS = {"TC": 97, "PM": 145, "PO": 209, "AT": 210, "RN": 222, "FR": 223, "AC": 227, "PU": 244,
                "AM": 243, "CM": 247, "BK": 247, "CF": 251, "ES": 254, "FM": 257, "MD": 258, "NO": 255,
                "LR": 260, "KU": 261, "HA": 262}
CLASSIC_FERMI = {"H": -0.3739, "LI": -0.19, "TI": -0.3438, "V": -0.0382, "MN": -0.373}
CLASSIC_COVALENT = {"TH": 1.65, "U": 1.42}
ZERO_COVALENT = {"YB", "AT", "RN", "FR", "RA", "AC", "PA", "NP", "PU", "AM", "CM", "BK", "CF"}
ZERO_VOLUME = {"TC", "PM", "AT", "RN", "FR", "AC", "PU", "CM", "BK", "CF"}
ZERO_NEUTRON = {"PO", "AT", "RN", "FR", "AC", "BK", "CF"}

SPIN_ORDER = ["High Spin", "", "Low Spin"]
COORD_ORDER = ["VI", "V", "VII", "IVSQ", "IV", "VIII", "IX", "III", "X", "XII", "XI", "II", "IVPY", "IIIPY"]


def shannon_radius(entry, state):
    table = (entry.get("Shannon radii") or {}).get(str(state))
    if not table:
        return 0.0
    for coord in COORD_ORDER + sorted(table):
        if coord in table:
            spins = table[coord]
            for spin in SPIN_ORDER + sorted(spins):
                if spin in spins:
                    return float(spins[spin]["ionic_radius"])
    return 0.0


def chem_rows():
    import periodictable as pt
    import pymatgen.core.periodic_table as pmg
    with open(os.path.join(os.path.dirname(pmg.__file__), "periodic_table.json")) as f:
        pdata = json.load(f)
    rows = []
    for z, (sym, name) in enumerate(ELEMENTS, start=1):
        psym = PACKAGE_SYMBOL.get(sym, sym.capitalize())
        if sym in CLASSIC_CHEM:
            zz, mass, cov, waals, vol, states, radii, b, inc, absn = CLASSIC_CHEM[sym]
            assert zz == z
        else:
            el = pt.elements[z]
            assert el.symbol == psym, (el.symbol, psym)
            e = pdata[psym]
            mass = CLASSIC_MASS.get(sym, el.mass)
            cov = 0.0 if (sym in ZERO_COVALENT or z >= 99) else CLASSIC_COVALENT.get(sym, el.covalent_radius)
            waals = 0.0 if z >= 99 else float(e["Van der waals radius"])
            vol = 0.0 if (sym in ZERO_VOLUME or z >= 99) else float(e["Molar volume"].split()[0])
            states = list(e.get("Common oxidation states") or [])[:5]
            radii = [shannon_radius(e, s) for s in states]
            n = el.neutron
            if sym in ZERO_NEUTRON or z >= 99 or n.b_c is None:
                b = inc = absn = 0.0
            else:
                b = CLASSIC_FERMI.get(sym, n.b_c / 10.0)
                inc, absn = n.incoherent, n.absorption
        states = list(states) + [0] * (5 - len(states))
        radii = list(radii) + [0] * (5 - len(radii))
        rows.append([sym, name, z, mass, cov, waals, vol, states, radii, b, inc, absn])
    boron = rows[4]
    rows.append(["BS", "Boron-11"] + boron[2:9] + [0.665] + boron[10:])
    rows.append(["ZE", "Zero-scatter", 1, 0, 0.82, 1.93, 4.6, [0] * 5, [0] * 5, 0, 0, 0])
    hyd = rows[0]
    rows.append(["D", "Deuterium", 1, 2.00797] + hyd[4:9] + [0.6671, 0, 0])
    # Invariants of the table.
    assert len(rows) == 108 and len({r[0] for r in rows}) == 108
    for r in rows:
        for s, rad in zip(r[7], r[8]):
            assert not (s == 0 and rad != 0), r
        if r[4] and r[5]:
            assert r[5] > r[4], ("Waals radius not above covalent radius", r[0], r[4], r[5])
    return rows


# ---------------------------------------------------------- anomalous dispersion
TUBE_K_ALPHA1 = [2.28988, 1.93631, 1.54059, 0.70932, 0.55942]  # Cr Fe Cu Mo Ag
HC_KEV_A = 12.398419843320026
CLASSIC_DISP = {
    3: ([0.002, 0.002, 0.001, 0.000, 0.000], [0.001, 0.001, 0.000, 0.000, 0.000]),
    6: ([0.035, 0.026, 0.017, 0.002, 0.000], [0.021, 0.015, 0.009, 0.002, 0.001]),
    8: ([0.090, 0.069, 0.047, 0.008, 0.003], [0.073, 0.052, 0.032, 0.006, 0.004]),
    26: ([-1.339, -2.095, -1.179, 0.301, 0.244], [0.764, 0.566, 3.204, 0.845, 0.545]),
    28: ([-0.956, -1.343, -2.956, 0.285, 0.261], [1.036, 0.769, 0.509, 1.113, 0.724]),
    29: ([-0.795, -1.129, -2.019, 0.263, 0.265], [1.196, 0.888, 0.589, 1.266, 0.826]),
    42: ([-0.063, -0.012, -0.191, -1.825, -1.416], [5.353, 4.043, 2.735, 0.688, 3.103]),
    64: ([-5.779, -7.565, -9.242, -0.564, -0.774], [5.773, 4.427, 11.946, 3.904, 2.595]),
    92: ([-10.930, -7.126, -5.359, -10.673, -6.735], [23.121, 18.879, 13.409, 9.654, 10.637]),
    97: ([-14.827, -10.539, -6.498, -7.990, -7.485], [26.801, 21.942, 16.317, 4.908, 7.931]),
}
DISP_SYMBOLS = [s.lower() for s, _ in ELEMENTS[:97]] + ["ze"]


def shell_energy_sum(z):
    """Sum over the shells of occupancy times binding energy, keV."""
    import xraylib
    total = 0.0
    for shell in range(0, 40):
        try:
            n = xraylib.ElectronConfig(z, shell)
            e = xraylib.EdgeEnergy(z, shell)
        except Exception:
            continue
        total += n * e
    return total


def gemmi_disp(z):
    import gemmi
    return [gemmi.cromer_liberman(z=z, energy=HC_KEV_A / lam * 1000.0) for lam in TUBE_K_ALPHA1]


def xraylib_disp(z):
    import xraylib
    return [(xraylib.Fi(z, HC_KEV_A / lam), -xraylib.Fii(z, HC_KEV_A / lam)) for lam in TUBE_K_ALPHA1]


def fit_k_rel():
    """Relativistic shift per keV of shell energy, fitted to the classic rows."""
    num = den = 0.0
    for z, (fp, _) in CLASSIC_DISP.items():
        if z > 92 or z < 20:
            continue
        s = shell_energy_sum(z)
        for f, (g, _) in zip(fp, gemmi_disp(z)):
            num += (g - f) * s
            den += s * s
    return num / den


def reference_disp(z, k_rel):
    """(f', f'') at the five lines for element z, unrounded."""
    if z <= 2:
        return [0.0] * 5, [0.0] * 5
    if z <= 92:
        s = shell_energy_sum(z)
        g = gemmi_disp(z)
        return [a - k_rel * s for a, _ in g], [b for _, b in g]
    # Z 93-96: xraylib with the differences at U and Bk blended in Z.
    xu, xb, xz = xraylib_disp(92), xraylib_disp(97), xraylib_disp(z)
    w = (z - 92) / 5.0
    fp, fpp = [], []
    for k in range(5):
        du = CLASSIC_DISP[92][0][k] - xu[k][0]
        db = CLASSIC_DISP[97][0][k] - xb[k][0]
        fp.append(xz[k][0] + (1 - w) * du + w * db)
        du = CLASSIC_DISP[92][1][k] - xu[k][1]
        db = CLASSIC_DISP[97][1][k] - xb[k][1]
        fpp.append(xz[k][1] + (1 - w) * du + w * db)
    return fp, fpp


def r3(x):
    v = round(x + 0.0, 3)
    return 0.0 if v == 0 else v


def disp_rows():
    k_rel = fit_k_rel()
    rows = []
    for z in range(1, 98):
        if z in CLASSIC_DISP:
            fp, fpp = CLASSIC_DISP[z]
        else:
            fp, fpp = reference_disp(z, k_rel)
            fp, fpp = [r3(x) for x in fp], [r3(x) for x in fpp]
        rows.append((DISP_SYMBOLS[z - 1], fp, fpp))
    rows.append(("ze", [0.0] * 5, [0.0] * 5))
    return rows, k_rel


# --------------------------------------------------------- magnetic form factors
J0_KEYS = """MSC0 MSC1 MSC2 MTI0 MTI1 MTI2 MTI3 MV0 MV1 MV2 MV3 MV4 MCR0 MCR1 MCR2 MCR3 MCR4 MMN0 MMN1
MMN2 MMN3 MMN4 MMN5 MFE0 MFE1 MFE2 MFE3 MFE4 MCO0 MCO1 MCO2 MCO3 MCO4 MNI0 MNI1 MNI2 MNI3 MNI4 MCU0
MCU1 MCU2 MCU3 MCU4 MY0 MZR0 MZR1 MNB0 MNB1 MMO0 MMO1 MTC0 MTC1 MRU0 MRU1 MRH0 MRH1 MPD0 MPD1 MCE2
MND2 MND3 MSM2 MSM3 MEU2 MEU3 MGD2 MGD3 MTB2 MTB3 MDY2 MDY3 MHO2 MHO3 MER2 MER3 MTM2 MTM3 MYB2 MYB3
MU3 MU4 MU5 MNP3 MNP4 MNP5 MNP6 MPU3 MPU4 MPU5 MPU6 MAM2 MAM3 MAM4 MAM5 MAM6 MAM7 MPR3""".split()
assert len(J0_KEYS) == 97
J0_EXTRA = [
    ("MO1", (0.115285, 85.1973, 0.556229, 25.2522, 0.332476, 6.36207, -0.00460676)),
    ("MXX1", (0, 0, 0, 0, 0, 0, 0)),
    ("MXX2", (0, 0, 0, 0, 0, 0, 0)),
    ("JCE2", (0.031972, 8.926222, 0.265792, 7.67851, 0.682151, 2.329783, 0.020578)),
    ("JCE3", (0.051183, 6.115375, 0.277738, 7.952485, 0.654079, 2.287, 0.016355)),
    ("JPR3", (0.023288, 0.582954, 0.349391, 5.601756, 0.615363, 1.932779, 0.011454)),
    ("JND2", (0.089354, 2.282004, 0.206157, 1.708607, 0.669916, 2.297662, 0.04839)),
    ("JND3", (0.073287, 4.412361, 0.371485, 4.019648, 0.539459, 1.557985, 0.017335)),
    ("JGD3", (0.060537, 10.775218, 0.271475, 13.097898, 0.665241, 3.162837, 0.001566)),
    ("JTB2", (0.049801, 18.734161, 0.277437, 10.084129, 0.661194, 2.745624, 0.010774)),
    ("JTB3", (0.049792, 15.112189, 0.270644, 9.158312, 0.679388, 2.88026, -0.000131)),
    ("JDY2", (0.175586, 5.938148, 0.228867, 11.464046, 0.583298, 2.167554, 0.011186)),
    ("JDY3", (0.146536, 12.639305, 0.375822, 5.511785, 0.515731, 2.090789, 0.093576)),
    ("JHO2", (0.023234, 0.70324, 0.270745, 9.993475, 0.677581, 2.521403, 0.027101)),
    ("JHO2", (0.023234, 0.70324, 0.270745, 9.993475, 0.677581, 2.521403, 0.027101)),
    ("JHO3", (0.043204, 0.910121, 0.279392, 8.683387, 0.668537, 2.417518, 0.008207)),
    ("JER2", (0.037734, 6.081446, 0.256447, 9.598846, 0.679204, 2.139296, 0.025543)),
    ("JER3", (0.038871, 5.311772, 0.259781, 8.173226, 0.678414, 2.082836, 0.022169)),
    ("JTM2", (0.03767, 4.455198, 0.254184, 9.151058, 0.677308, 2.021746, 0.029718)),
    ("JTM3", (0.028279, 2.291633, 0.265583, 7.7767, 0.67572, 2.018924, 0.029883)),
    ("JYB3", (0.09238, 2.046342, 0.258408, 7.471918, 0.609716, 1.913869, 0.038824)),
    ("JO1", (0.115285, 85.1973, 0.556229, 25.2522, 0.332476, 6.36207, -0.00460676)),
]
CLASSIC_MAG = {
    ("j0", "MN5"): (0.7405, 5.07409, 0.29237, 11.66547, -1.78834, 0.00593, 1.75568),
    ("j0", "PR3"): (0.0504, 24.9989, 0.2572, 12.0377, 0.7142, 5.0039, -0.0219),
    ("j0", "SC0"): (0.2512, 90.0296, 0.3290, 39.4021, 0.4235, 14.3222, -0.0043),
    ("j0", "FE3"): (0.3972, 13.2442, 0.6295, 4.9034, -0.0314, 0.3496, 0.0044),
    ("j0", "GD3"): (0.0186, 25.3867, 0.2895, 11.1421, 0.7135, 3.7520, -0.0217),
    ("j0", "U3"): (0.5058, 23.2882, 1.3464, 7.0028, -0.8724, 4.8683, 0.0192),
    ("j2", "SC0"): (10.8172, 54.327, 4.7353, 14.847, 0.6071, 4.218, 0.0011),
    ("j2", "MN5"): (-0.11904, 6.59893, -0.23941, 10.73086, 0.35048, 1.49116, 0.00776),
    ("j2", "FE3"): (1.3602, 11.998, 1.5188, 5.003, 0.4705, 1.991, 0.0038),
    ("j2", "PR3"): (0.8734, 18.9876, 1.5594, 6.0872, 0.8142, 2.4150, 0.0111),
    ("j4", "MN5"): (0.19236, 0.32487, 1.67062, 6.65663, -1.82036, 6.19424, -0.04334),
    ("j4", "FE3"): (-0.5507, 11.493, 0.2153, 4.906, 0.3468, 1.523, 0.0095),
    ("j4", "PR3"): (-0.3970, 10.9919, 0.0818, 5.9897, 0.3656, 1.5021, 0.0110),
    ("j6", "CE2"): (-0.1212, 7.994, -0.0639, 4.024, 0.1519, 1.096, 0.0078),
    ("j6", "GD3"): (-0.0662, 6.031, -0.0850, 2.154, 0.1323, 0.891, 0.0048),
    ("j6", "PR3"): (-0.0224, 7.9931, -0.1202, 3.9406, 0.1299, 0.8938, 0.0051),
}


def split_ion(key):
    sym, charge = key[:-1], int(key[-1])
    return sym.capitalize(), charge


def package_mag(integral, ion):
    import periodictable as pt
    sym, charge = split_ion(ion)
    ff = getattr(pt, sym).magnetic_ff.get(charge)
    return None if ff is None else getattr(ff, integral, None)


def round_mag(integral, coeffs):
    if integral == "j0":
        return tuple(round(c, 4) for c in coeffs)
    return tuple(round(c, 3 if k in (1, 3, 5) else 4) for k, c in enumerate(coeffs))


def mag_rows():
    tables = {"j0": [], "j2": [], "j4": [], "j6": []}
    ions = [k[1:] for k in J0_KEYS]
    for integral in ("j0", "j2", "j4", "j6"):
        sel = ions if integral != "j6" else ions[58:]
        for ion in sel:
            if (integral, ion) in CLASSIC_MAG:
                coeffs = CLASSIC_MAG[(integral, ion)]
            else:
                raw = package_mag(integral, ion)
                assert raw is not None, ("no coefficients", integral, ion)
                coeffs = round_mag(integral, raw)
                assert all(abs(a - b) <= 1e-6 * max(1.0, abs(b)) for a, b in zip(coeffs, raw)), (integral, ion, raw)
            key = ("M" + ion) if integral == "j0" else ion
            tables[integral].append((key, coeffs))
    tables["j0"].extend(J0_EXTRA)
    assert [len(tables[k]) for k in ("j0", "j2", "j4", "j6")] == [119, 97, 97, 39]
    return tables


# --------------------------------------------------------- X-ray form factors
XRAY_KEYS = """h h-1 he li li+1 be be+2 b c cv n o o-1 f f-1 ne na na+1 mg mg+2 al al+3 si siv si+4 p s
cl cl-1 ar k k+1 ca ca+2 sc sc+3 ti ti+2 ti+3 ti+4 v v+2 v+3 v+5 cr cr+2 cr+3 mn mn+2 mn+3 mn+4 fe
fe+2 fe+3 co co+2 co+3 ni ni+2 ni+3 cu cu+1 cu+2 zn zn+2 ga ga+3 ge ge+4 as se br br-1 kr rb rb+1 sr
sr+2 y y+3 zr zr+4 nb nb+3 nb+5 mo mo+3 mo+5 mo+6 tc ru ru+3 ru+4 rh rh+3 rh+4 pd pd+2 pd+4 ag ag+1
ag+2 cd cd+2 in in+3 sn sn+2 sn+4 sb sb+3 sb+5 te i i-1 xe cs cs+1 ba ba+2 la la+3 ce ce+3 ce+4 pr
pr+3 pr+4 nd nd+3 pm pm+3 sm sm+3 eu eu+2 eu+3 gd gd+3 tb tb+3 dy dy+3 ho ho+3 er er+3 tm tm+3 yb
yb+2 yb+3 lu lu+3 hf hf+4 ta ta+5 w w+6 re os os+4 ir ir+3 ir+4 pt pt+2 pt+4 au au+1 au+3 hg hg+1
hg+2 tl tl+1 tl+3 pb pb+2 pb+4 bi bi+3 bi+5 po at rn fr ra ra+2 ac ac+3 th th+4 pa u u+3 u+4 u+6 np
np+3 np+4 np+6 pu pu+3 pu+4 pu+6 am cm bk cf o-2 ze d""".split()
assert len(XRAY_KEYS) == 214 and len(set(XRAY_KEYS)) == 214
CLASSIC_XRAY_TAIL = {
    "o-2": (8, (4.758, 3.637, 0, 0), (7.831, 30.05, 0, 0), 1.594),
    "ze": (1, (0, 0, 0, 0), (0, 0, 0, 0), 0),
}


def it1992_label(key):
    """'fe+3' -> 'Fe3+', 'cv' -> 'Cval', 'siv' -> 'Sival'."""
    if key == "cv":
        return "Cval"
    if key == "siv":
        return "Sival"
    if "+" in key or "-" in key:
        sign = "+" if "+" in key else "-"
        sym, q = key.split(sign)
        return sym.capitalize() + q + sign
    return key.capitalize()


def element_z(key):
    sym = key.rstrip("+-0123456789")
    if key in ("cv", "siv"):
        sym = key[:-1]
    return [s.lower() for s, _ in ELEMENTS].index(sym) + 1


def xray_rows():
    from cctbx.eltbx import xray_scattering
    rows = []
    for key in XRAY_KEYS[:211]:
        g = xray_scattering.it1992(it1992_label(key), True).fetch()
        a, b = [np.float32(x) for x in g.array_of_a()], [np.float32(x) for x in g.array_of_b()]
        assert len(a) == 4
        rows.append((key, element_z(key), a, b, np.float32(g.c())))
    for key in ("o-2", "ze"):
        z, a, b, c = CLASSIC_XRAY_TAIL[key]
        rows.append((key, z, [np.float32(x) for x in a], [np.float32(x) for x in b], np.float32(c)))
    h = rows[0]
    rows.append(("d", 1, h[2], h[3], h[4]))
    return rows


# ------------------------------------------------------------------ writing
def f32(x):
    """Shortest decimal text that reads back as the same 32-bit float."""
    v = np.float32(x)
    if v == 0:
        return "0.0f"
    t = np.format_float_positional(v, unique=True, trim="0")
    if "." not in t:
        t += ".0"
    return t + "f"


def cstr(s):
    return '"' + s + '"'


def write(out):
    chem = chem_rows()
    disp, k_rel = disp_rows()
    mag = mag_rows()
    xray = xray_rows()
    L = []
    L.append("// Made by scripts/generate/chem-tables/gen_chem_tables.py from International Tables Vol. C data: cctbx it1992")
    L.append("// (X-ray), periodictable (neutron values, masses, covalent radii, magnetic form factors), gemmi and")
    L.append("// xraylib (f', f''), pymatgen (van der Waals radii, molar volumes, oxidation states, Shannon")
    L.append("// radii); the classic rows are kept where given.  Generated; do not edit by hand.")
    L.append(f"// Relativistic shift of f' fitted to the classic rows: {k_rel:.6f} e per keV of shell energy.")
    L.append("#pragma once")
    L.append("")
    L.append("namespace TELK_Scattering_Chemical_Tables::detail {")
    L.append("")
    L.append("struct Chem_Row {")
    L.append("  const char* Symbol;")
    L.append("  const char* Name;")
    L.append("  int Z;")
    L.append("  float Atomic_Mass, Covalent_Radius, Waals_Radius, Atomic_Volume;")
    L.append("  int Oxidation_States[5];")
    L.append("  float Ionic_Radii[5];")
    L.append("  float Fermi_Length, Incoherent_Xsection, Absorption_Xsection;")
    L.append("};")
    L.append("")
    L.append("struct Disp_Row {")
    L.append("  const char* Symbol;")
    L.append("  float Disp_Real[5], Disp_Imag[5];")
    L.append("};")
    L.append("")
    L.append("struct Mag_Row {")
    L.append("  const char* Code;")
    L.append("  float Coeffs[7];")
    L.append("};")
    L.append("")
    L.append("struct Xray_Row {")
    L.append("  const char* Symbol;")
    L.append("  int Z;")
    L.append("  float a[4], b[4], c;")
    L.append("};")
    L.append("")
    L.append("// Element table: rows 1-105 by atomic number, then BS, ZE, D.")
    L.append("inline constexpr Chem_Row Chem_Rows[108] = {")
    for r in chem:
        sym, name, z, mass, cov, waals, vol, states, radii, b, inc, absn = r
        L.append("    {%s, %s, %d, %s, %s, %s, %s, {%s}, {%s}, %s, %s, %s}," % (
            cstr(sym.ljust(2)), cstr(name.ljust(12)), z, f32(mass), f32(cov), f32(waals), f32(vol),
            ", ".join(str(s) for s in states), ", ".join(f32(x) for x in radii), f32(b), f32(inc), f32(absn)))
    L.append("};")
    L.append("")
    L.append("// f' then f'' at Cr, Fe, Cu, Mo, Ag K-alpha; entry n for Z = n, entry 98 the null scatterer.")
    L.append("inline constexpr Disp_Row Disp_Rows[98] = {")
    for sym, fp, fpp in disp:
        L.append("    {%s, {%s}, {%s}}," % (cstr(sym.ljust(2)), ", ".join(f32(x) for x in fp),
                                         ", ".join(f32(x) for x in fpp)))
    L.append("};")
    for integral, n in (("j0", 119), ("j2", 97), ("j4", 97), ("j6", 39)):
        L.append("")
        L.append(f"// <{integral}>: A, a, B, b, C, c, D.")
        L.append(f"inline constexpr Mag_Row Mag_{integral.upper()}_Rows[{n}] = {{")
        for key, coeffs in mag[integral]:
            L.append("    {%s, {%s}}," % (cstr(key.ljust(4)), ", ".join(f32(x) for x in coeffs)))
        L.append("};")
    L.append("")
    L.append("// X-ray form factors: a1..a4, b1..b4, c.")
    L.append("inline constexpr Xray_Row Xray_Rows[214] = {")
    for key, z, a, b, c in xray:
        L.append("    {%s, %d, {%s}, {%s}, %s}," % (cstr(key.ljust(4)), z, ", ".join(f32(x) for x in a),
                                                 ", ".join(f32(x) for x in b), f32(c)))
    L.append("};")
    L.append("")
    L.append("}  // namespace TELK_Scattering_Chemical_Tables::detail")
    with open(out, "w") as f:
        f.write("\n".join(L) + "\n")


if __name__ == "__main__":
    write(sys.argv[1] if len(sys.argv) > 1 else OUT)
