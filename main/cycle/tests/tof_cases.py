"""The simulated time-of-flight and energy-dispersive cases: true values of
each bank, and the control files that start zdvk from perturbed values."""

NICKEL = dict(cell=(3.524, 3.524, 3.524, 90, 90, 90), sg="F m -3 m", atoms=[("Ni", "Ni", 0.0, 0.0, 0.0, 0.30)],
              occ=0.02083)
# Neutron scattering lengths: zdvk in 1e-12 cm, cctbx in fm.
F2_UNIT = 0.01

# Corundum as NCrystal's data file gives it (293.15 K): B = 8 pi^2 <u^2> of
# NCrystal's mean-square displacements (Al 0.0033484, O 0.0034770 A^2);
# occupancies of the sites (12c, 18e) over the general multiplicity 36.
CORUNDUM = dict(name="Corundum", cell=(4.757, 4.757, 12.9877, 90, 90, 120), sg="R -3 c",
                atoms=[("Al", "AL", 0.0, 0.0, 0.35218, 0.26435, 0.33333), ("O", "O", 0.30625, 0.0, 0.25, 0.27450, 0.5)])

BANKS = [
    dict(tth=145.0, zero=-2.5, dtt1=7480.0, dtt2=-1.2, tmin=3000.0, step=4.0, tmax=17000.0,
         sig2=0.0, sig1=40.0, sig0=2.0, gam2=0.0, gam1=2.5, gam0=0.0,
         alph0=0.0, alph1=0.15, beta0=0.030, beta1=0.005, scale=600.0, bover=0.0,
         iabscor=3, abs1=0.10, ext=0.0, bkg0=30.0, bkg1=5.0, bkpos=10000.0, f2_unit=F2_UNIT),
    dict(tth=90.0, zero=3.0, dtt1=5546.0, dtt2=-0.8, tmin=2500.0, step=4.0, tmax=13500.0,
         sig2=0.0, sig1=55.0, sig0=3.0, gam2=0.0, gam1=3.5, gam0=0.0,
         alph0=0.0, alph1=0.18, beta0=0.030, beta1=0.005, scale=400.0, bover=0.0,
         iabscor=3, abs1=0.10, ext=0.0, bkg0=25.0, bkg1=-3.0, bkpos=8000.0, f2_unit=F2_UNIT),
]


# The first bank with the epithermal/thermal mix of profile function 10: the
# reciprocal rates 1/alpha = alph0 + alph1 d (epithermal) and alph0t - alph1t/d
# (thermal), mixed by n = erfc(Width (x-cross - 1/d)) / 2.
BANK10 = dict(BANKS[0], zerot=5.0, dtt1t=7470.0, dtt2t=2.0, xcross=1.0, width=3.0, alph0=2.0, alph1=1.0, beta0=20.0,
              beta1=5.0, alph0t=3.0, alph1t=0.5, beta0t=25.0, beta1t=2.0)


# The first bank with the moderator shape of profile function 13: 1/alpha =
# alph0 + alph1 lambda, 1/beta = beta0, slowing-down term kappa.
BANK13 = dict(BANKS[0], alph0=2.0, alph1=0.5, beta0=30.0, beta1=0.0, kappa=30.0)


def code(n):
    return f"{10.0 * n + 1.0:8.2f}" if n else "    0.00"


def tof_pcr(title, data_name, banks, npr=9, refine=(), ncy=15, biso=0.30, cell_a=3.524, ins=14, res=None, wdt=8.0,
            phase=None):
    """A control file of one nickel phase (or `phase`, a dict as CORUNDUM)
    in len(banks) time-of-flight patterns.  banks: dicts of start values;
    refine: names to refine, as 'a', 'c', 'B', or (name, bank) pairs
    ('zero', 0)."""
    num = {}

    def n(key):
        if key not in refine:
            return 0
        if key not in num:
            num[key] = len(num) + 1
        return num[key]

    # Fix the numbering order: cell and B first, then bank by bank.
    n("a"), n("c"), n("B")
    npat = len(banks)
    L = []
    L.append(title)
    L.append("NPATT   %2d   " % npat + " ".join("1" for _ in banks) + " <- Flags for patterns")
    L.append("W_PAT  " + " ".join("1.000" for _ in banks))
    L.append("!Nph Dum Ias Nre Cry Opt Aut")
    L.append("   1   0   0   0   0   0   0")
    L.append("!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int")
    for k in range(npat):
        L.append("  -1 %3d   0   0   0   0   0   0   %d   0   1   0   0   0  !-> Patt#: %d" % (npr, 5 if res else 0, k + 1))
    L.append("!")
    L.append("!File names of data(patterns) files")
    for k in range(npat):
        L.append(data_name)
    L.append("!")
    if res:
        for k in range(npat):
            L.append("!  Resolution file for Pattern#   %d" % (k + 1))
            L.append(res)
    L.append("!Mat Pcr NLI Rpa Sym Sho")
    L.append("   0   1   0   0   0   0")
    L.append("!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana")
    for k in range(npat):
        L.append("   0   0   1   0   4   0   3  %2d   0   0   0  !-> Patt#: %d" % (ins, k + 1))
    L.append("!")
    for k, b in enumerate(banks):
        L.append("!  Bkpos        Wdt    Iabscor -> Patt# %d" % (k + 1))
        L.append("  %10.3f %6.2f   %d" % (b["bkpos"], wdt, b["iabscor"]))
    L.append("!NCY  Eps  R_at  R_an  R_pr  R_gl")
    L.append("  %d  0.01  1.00  1.00  1.00  1.00" % ncy)
    for k, b in enumerate(banks):
        L.append("!   TOF-min      <Step>       TOF-max  PSD Sent0 -> Patt# %d" % (k + 1))
        L.append("  %10.4f %10.4f %12.4f  0.000  0.000" % (b["tmin"], b["step"], b["tmax"]))
    L.append("!")
    # Numbers of the pattern and phase parameters, bank by bank.
    for k in range(npat):
        for key in ("zero", "dtt1", "dtt2", "zerot", "dtt1t", "dtt2t", "xcross", "width", "bkg0", "bkg1", "scale",
                    "sig1", "sig0", "sig2", "gam1", "gam0", "gam2", "alph0", "alph1", "beta0", "beta1", "alph0t",
                    "beta0t", "alph1t", "beta1t", "abs1", "ext", "bover", "kappa"):
            n((key, k))
    body = []
    for k, b in enumerate(banks):
        body.append("!    Zero    Code      Dtt1    Code      Dtt2    Code   2ThetaBank  Code  MORE -> Patt# %d" % (k + 1))
        body.append("  %9.4f %s %10.4f %s %9.5f %s %10.4f  0.00   0"
                    % (b["zero"], code(n(("zero", k))), b["dtt1"], code(n(("dtt1", k))), b["dtt2"],
                       code(n(("dtt2", k))), b["tth"]))
        if npr == 10:
            body.append("!    Zerot      Dtt1t      Dtt2t    x-cross     Width  -> Patt# %d" % (k + 1))
            body.append("  %9.4f %10.4f %9.5f %9.5f %9.5f" % (b["zerot"], b["dtt1t"], b["dtt2t"], b["xcross"], b["width"]))
            body.append("  %s %s %s %s %s" % tuple(code(n((key, k))) for key in ("zerot", "dtt1t", "dtt2t", "xcross",
                                                                                   "width")))
        body.append("!   Background coefficients/codes  for Pattern#  %d" % (k + 1))
        body.append("  %10.4f %10.4f   0.0000   0.0000   0.0000   0.0000" % (b["bkg0"], b["bkg1"]))
        body.append("  %s %s     0.00     0.00     0.00     0.00" % (code(n(("bkg0", k))), code(n(("bkg1", k)))))
    L.append("  %4d    !Number of refined parameters" % len(num))
    L += body
    L.append("!-------------------------------------------------------------------------------")
    L.append(phase["name"] if phase else "Nickel")
    L.append("!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More")
    L.append("  %2d   0   0   0   0   0   0         0.0000   0   0" % (len(phase["atoms"]) if phase else 1))
    L.append("!Contributions (0/1) of this phase to the  %d patterns" % npat)
    L.append(" " + " ".join("1" for _ in banks))
    for k in range(npat):
        L.append("!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  %d" % (k + 1))
        L.append("   0 %3d    0      0      0" % npr)
        L.append("! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#  %d" % (k + 1))
        L.append("  0.000  0.000  1.000  1.000  0.000  0.000  0.000")
    L.append("%-24s <--Space group symbol" % (phase["sg"] if phase else "F m -3 m"))
    L.append("!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes")
    atoms = phase["atoms"] if phase else [("Ni", "NI", 0.0, 0.0, 0.0, biso, NICKEL["occ"])]
    for lab, typ, x, y, z, b_iso, occ in atoms:
        L.append("%-6s %-6s %8.5f %8.5f %8.5f %8.5f   %8.5f   0   0   0    0" % (lab, typ, x, y, z, b_iso, occ))
        L.append("                  0.00     0.00     0.00 %s      0.00" % code(n("B")))
    for k, b in enumerate(banks):
        c = lambda key: code(n((key, k)))
        L.append("!-------> Profile Parameters for Pattern #  %d" % (k + 1))
        L.append("!  Scale      Extinc      Bov      Str1      Str2      Str3   Strain-Model")
        L.append("  %10.5f %10.5f %10.5f   0.00000   0.00000   0.00000       0" % (b["scale"], b["ext"], b["bover"]))
        L.append("  %s %s %s     0.00     0.00     0.00" % (c("scale"), c("ext"), c("bover")))
        L.append("!    Sig-2      Sig-1      Sig-0      Xt        Yt        Z1        Zo   Size-Model")
        L.append("  %10.5f %10.5f %10.5f   0.00000   0.00000   0.00000   0.00000    0" % (b["sig2"], b["sig1"], b["sig0"]))
        L.append("  %s %s %s     0.00     0.00     0.00     0.00" % (c("sig2"), c("sig1"), c("sig0")))
        L.append("!    Gam-2      Gam-1      Gam-0      LStr      LSiz")
        L.append("  %10.5f %10.5f %10.5f   0.00000   0.00000" % (b["gam2"], b["gam1"], b["gam0"]))
        L.append("  %s %s %s     0.00     0.00" % (c("gam2"), c("gam1"), c("gam0")))
        L.append("!     a          b         c        alpha      beta       gamma")
        ca = code(n("a"))
        if phase:
            L.append("  %10.6f %10.6f %10.6f %10.6f %10.6f %10.6f" % tuple(phase["cell"]))
            L.append("  %s %s %s     0.00     0.00     0.00" % (ca, ca, code(n("c"))))
        else:
            L.append("  %10.6f %10.6f %10.6f  90.000000  90.000000  90.000000" % (cell_a, cell_a, cell_a))
            L.append("  %s %s %s     0.00     0.00     0.00" % (ca, ca, ca))
        L.append("!  Pref1    Pref2    alph0      beta0      alph1      beta1")
        last = b.get("kappa", b["beta1"]) if npr == 13 else b["beta1"]
        more = "   0.00000   0.00000" if npr == 7 else ""  # code 7: two more (unused) values
        L.append("  0.00000  0.00000 %10.6f %10.6f %10.6f %10.6f%s" % (b["alph0"], b["beta0"], b["alph1"], last, more))
        L.append("     0.00     0.00 %s %s %s %s%s" % (c("alph0"), c("beta0"), c("alph1"),
                                                       c("kappa") if npr == 13 else c("beta1"),
                                                       "     0.00     0.00" if npr == 7 else ""))
        if npr == 10:
            L.append("!  alph0t     beta0t     alph1t     beta1t")
            L.append("  %10.6f %10.6f %10.6f %10.6f   0.000000   0.000000" % (b["alph0t"], b["beta0t"], b["alph1t"],
                                                                            b["beta1t"]))
            L.append("  %s %s %s %s     0.00     0.00" % (c("alph0t"), c("beta0t"), c("alph1t"), c("beta1t")))
        if npr != 7:
            L.append("!  Abs1      Code     Abs2    Code")
            L.append("  %9.5f %s   0.00000     0.00" % (b["abs1"], c("abs1")))
    L.append("!  2Th1/TOF1    2Th2/TOF2  Pattern to plot")
    L.append("   %10.3f   %10.3f       1" % (banks[0]["tmin"], banks[0]["tmax"]))
    return "\n".join(L) + "\n", num


# Energy-dispersive X-ray pattern of nickel at 2theta = 10 degrees.  zdvk
# takes the anomalous terms of the pattern's nominal wavelength for every
# energy (1 A: the Mo K-alpha column, Ni f' = 0.285, f'' = 1.113); the
# simulation gives cctbx the same.
ED_ANOMALOUS = (0.285, 1.113)
ED = dict(tth=10.0, zero=0.05, ste2=0.0, emin=20.0, step=0.02, emax=90.0, u=2.0e-5, v=0.002, w=0.04,
          x=0.002, y=0.01, eta0=0.3, xeta=0.002, scale=0.02, bover=0.0, bkg0=20.0, bkg1=4.0, bkpos=50.0)


def ed_ste1(tth):
    """E d of the bank: 12.3984194 / (2 sin theta)."""
    import math
    return 12.3984194 / (2.0 * math.sin(math.radians(tth / 2.0)))


def ed_pcr(title, data_name, p, npr=7, refine=(), ncy=15, biso=0.30, cell_a=3.524, wdt=12.0):
    """A control file of nickel in one energy-dispersive pattern (x, y, sigma data)."""
    num = {}

    def n(key):
        if key not in refine:
            return 0
        if key not in num:
            num[key] = len(num) + 1
        return num[key]

    for key in ("a", "B", "zero", "ste1", "bkg0", "bkg1", "scale", "u", "v", "w", "x", "y", "eta0", "xeta"):
        n(key)
    L = [title, "NPATT    1   1 <- Flags for patterns", "W_PAT  1.000", "!Nph Dum Ias Nre Cry Opt Aut",
         "   1   0   0   0   0   0   0", "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int",
         "   0 %3d   0   0   0   0   0   0   0   0   2   0   0   0  !-> Patt#: 1" % npr, "!",
         "!File names of data(patterns) files", data_name, "!", "!Mat Pcr NLI Rpa Sym Sho", "   0   1   0   0   0   0",
         "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana", "   0   0   1   0   4   0   3  10   0   0   0  !-> Patt#: 1",
         "!", "!  Bkpos        Wdt    Iabscor -> Patt# 1", "  %10.3f %6.2f   0" % (p["bkpos"], wdt),
         "!NCY  Eps  R_at  R_an  R_pr  R_gl", "  %d  0.01  1.00  1.00  1.00  1.00" % ncy,
         "!   E-min      <Step>       E-max  PSD Sent0 -> Patt# 1",
         "  %10.4f %10.4f %12.4f  0.000  0.000" % (p["emin"], p["step"], p["emax"]), "!",
         "  %4d    !Number of refined parameters" % len(num),
         "!    Zero    Code      StE1    Code      StE2    Code   2ThetaBank  Code  MORE -> Patt# 1",
         "  %9.4f %s %10.4f %s %9.5f     0.00 %10.4f  0.00   0"
         % (p["zero"], code(n("zero")), p.get("ste1", ed_ste1(p["tth"])), code(n("ste1")), p["ste2"], p["tth"]),
         "!   Background coefficients/codes  for Pattern#  1",
         "  %10.4f %10.4f   0.0000   0.0000   0.0000   0.0000" % (p["bkg0"], p["bkg1"]),
         "  %s %s     0.00     0.00     0.00     0.00" % (code(n("bkg0")), code(n("bkg1"))),
         "!-------------------------------------------------------------------------------", "Nickel",
         "!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More", "   1   0   0   0   0   0   0         0.0000   0   0",
         "!Contributions (0/1) of this phase to the  1 patterns", " 1",
         "!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  1", "   0 %3d    0      0      0" % npr,
         "! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#  1",
         "  0.000  0.000  1.000  1.000  0.000  0.000  0.000", "F m -3 m                 <--Space group symbol",
         "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes",
         "Ni     NI      0.00000  0.00000  0.00000 %8.5f   %8.5f   0   0   0    0" % (biso, NICKEL["occ"]),
         "                  0.00     0.00     0.00 %s      0.00" % code(n("B")),
         "!-------> Profile Parameters for Pattern #  1",
         "!  Scale      Shape1      Bov      Str1      Str2      Str3   Strain-Model",
         "  %10.5f %10.5f %10.5f   0.00000   0.00000   0.00000       0" % (p["scale"], p["eta0"], p["bover"]),
         "  %s %s     0.00     0.00     0.00     0.00" % (code(n("scale")), code(n("eta0"))),
         "!       U          V          W          X          Y       GauSiz   LorSiz Size-Model",
         "  %10.6f %10.6f %10.6f %10.6f %10.6f   0.00000   0.00000    0"
         % (p["u"], p["v"], p["w"], p["x"] if npr == 7 else p["xeta"], p["y"]),
         "  %s %s %s %s %s     0.00     0.00" % (code(n("u")), code(n("v")), code(n("w")),
                                                 code(n("x")) if npr == 7 else code(n("xeta")), code(n("y"))),
         "!     a          b         c        alpha      beta       gamma",
         "  %10.6f %10.6f %10.6f  90.000000  90.000000  90.000000" % (cell_a, cell_a, cell_a),
         "  %s %s %s     0.00     0.00     0.00" % ((code(n("a")),) * 3)]
    if npr == 7:
        L += ["!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L",
              "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000",
              "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00"]
    else:
        L += ["!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4",
              "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000",
              "     0.00     0.00     0.00     0.00     0.00     0.00"]
    L += ["!  2Th1/TOF1    2Th2/TOF2  Pattern to plot", "   %10.3f   %10.3f       1" % (p["emin"], p["emax"])]
    return "\n".join(L) + "\n", num
