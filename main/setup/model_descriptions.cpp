// Descriptions of the special strain models and the hkl-dependent shift
// models of a phase, written to the listing.
#include <string>
#include <utility>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "main/setup/phase_report.h"
#include "main/setup/setup_report.h"

namespace Prelim_Setup {

namespace {

using Lines = std::vector<std::string>;

// Returns the text of one strain model as a reference into a table that is built on the first call
// and lives until the program ends, so the caller may keep the reference. The number is not
// checked here: it has to lie in 1 to 11, which Write_Strain_Model makes sure of before it calls.
const Lines& strain_lines(int model) {
  // The place of an entry is its model number, so an entry put in the middle would renumber all
  // that follow, and a twelfth at the end also needs a higher bound in Write_Strain_Model. The
  // factor P in the texts turns a strain in units of 1.E-03 into a width in degrees: sqrt(8 Ln2) =
  // 2.3548 leads from a standard deviation to a FWHM, and 57.296 * 2.3548 * 0.001 gives P = 0.1349
  // tan(theta). By the first formula (110) is not broadened, since H*H-K*K is 0.
  static const std::vector<Lines> table = {
      {" => Orth. strain in a tetragonal lattice ", "    Gaussian FWHM=2.0*P*e*ABS(H*H-K*K)/(a*a)/SQ",
       "               P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"},
      {" => Strain along a-axis ", "    Gaussian FWHM=2.0*P*e*H*H/(a*a)/SQ",
       "         P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"},
      {" => Strain along [110] in a monoclinic P112/m lattice ", "    Gaussian FWHM=P*e*{(H+K)/(a*cos(gam/2))}^2/(2.SQ)",
       "               P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"},
      {" => Strain along [1,1,0] and [1,-1,0] in a P112/m lattice ", "    Gaussian FWHM^2= D1^2 + D2^2,  where:",
       "      D1=P*e1*{(H+K)/(a*cos(gam/2))}^2/(2.SQ)", "      D2=P*e2*{(H-K)/(b*sin(gam/2))}^2/(2.SQ)",
       "      P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"},
      {" => Strain along a and/or b in an orthorrombic lattice ",
       "    Gaussian FWHM^2= 4.P^2.{sx**2.(h/a)**4 + sy**2.(k/b)**4 +",
       "       +2.corr(ab).sx.sy.(h/a)**2.(k/b)**2}/SQ.SQ ,  where:", "    the refined parameters are: sx,sy and corr(ab)",
       "    P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"},
      {" => Strain along a, b and c in an orthorrombic lattice ", "    with corr(a,b) = corr(a,c) = -1 and corr(b,c)=0",
       "    Gaussian FWHM^2= 4.P^2.{sx**2.(h/a)**4 + sy**2.(k/b)**4 +", "       +sz**2.(l/c)**4}/SQ.SQ ,  where:",
       "    the refined parameters are: sx,sy and sz", "    P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"},
      {" => Uniaxial strain along a direction [S1,S2,S3] ", "    Gaussian FWHM= P.E.cos(Phi)",
       "    where E is the refined parameter and Phi=[hkl]^[S1,S2,S3]", "    P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"},
      {" => Strain adapted for hexagonal lattices   ", "    3 strain parameters corresponding to: ",
       "    Saa=Sigma(A), Scc=Sigma(C) and Cac=Correl(A,C)", "  ->    SQ = A (h^2+k^2+hk) + C l^2 = A m^2 + C l^2",
       "  -> Var(SQ)= Saa^2 m^4 + Scc^2 l^4 + 2 Saa Scc Cac m^2 l^2 ",
       " FW^2= Var(SQ)(P/SQ)^2 {P=180/pi*sqrt(8Ln2) 1.E-03 tan(theta)}"},
      {" => Strain adapted for compounds LaNi5-like. Formula by:  ",
       "    the published formula for LaNi5-like compounds (journal article, 1987)",
       "    Four param.: Gaussian FWHM=Sqrt(Sumj[S(j)]) tan(theta)",
       "    -> S(1) =                                   x   Par(1)",
       "    -> S(2) =  l^4             /(h^2+k^2+l^2)   x   Par(2)",
       "    -> S(3) = (h^2 k^2+k^2 l^2)/(h^2+k^2+l^2)   x   Par(3)",
       "    -> S(4) =  h^2 k^2         /(h^2+k^2+l^2)   x   Par(4)"},
      {" => Strain adapted for Orthogonal lattices   ", "    6 strain parameters corresponding to :",
       "    Saa=Sigma(A), Sbb, Scc, Cab, Cac and Cbc=Correl(B,C) ", "  ->     SQ = A h^2+ B k^2 + C l^2 ",
       "  -> Var(SQ)= Saa^2 h^4 + Sbb^2 k^4 + Scc^2 l^4 + ", "              2 Saa Sbb Cab h^2 k^2 +",
       "              2 Saa Scc Cac h^2 l^2 +", "              2 Sbb Scc Cbc k^2 l^2 ",
       " FW^2= Var(SQ)(P/SQ)^2 {P=180/pi*sqrt(8Ln2) 1.E-03 tan(theta)}"},
      {" => Strain in Monoclinic lattices (001-> 2-fold axis)", "    8 strain parameters corresponding to :",
       "    Saa=Sigma(A), Sbb, Scc, Sdd, Cab, Cac, Cbc, Ccd=Corr(C,D)", "  ->     SQ = A h^2+ B k^2 + C l^2  + D hk ",
       "  -> Var(SQ)= Saa^2 h^4 + Sbb^2 k^4 + Scc^2 l^4 + (Sdd hk)^2+", "              2 Saa Sbb Cab h^2 k^2 +",
       "              2 Saa Scc Cac h^2 l^2 +", "              2 Sbb Scc Cbc k^2 l^2 ",
       "              2 Scc Sdd Ccd h k l^2 ", " FW^2= Var(SQ)(P/SQ)^2 {P=180/pi*sqrt(8Ln2) 1.E-03 tan(theta)}"},
  };
  // Model 1 is index 0 and model 11 is index 10, the last one.
  return table[static_cast<std::size_t>(model - 1)];
}

// Ends the description with an empty line, which sets it apart from what is listed next. The
// strain and shift models and the antiphase text go through here; the other size models are
// written without that line.
void block(const Lines& lines) {
  for (const auto& l : lines) W7(l);
  W7("");
}

}  // namespace

// A number outside 1 to 11, 0 included, writes nothing at all, whereas Write_Shift_Model reports a
// number it does not know.
void Write_Strain_Model(int model) {
  if (model >= 1 && model <= 11) block(strain_lines(model));
}

// The shift models are chosen by ranges of numbers, several of which share one text. Only fixed
// text is written: the direction, the conditions and the refined values of the phase do not appear
// here.
void Write_Shift_Model(int model) {
  // One text serves models 1 and -1, which differ in the cosine or sine. A reflection along
  // [S1,S2,S3] has Phi = 0 and is shifted by the full Shift1 in model 1 and not at all in model
  // -1; at 90 degrees it is the other way round.
  static const Lines uniaxial = {" => Uniaxial shifts along a direction [S1,S2,S3] ",
                                 "     Shift of Bragg reflections of the form: ",
                                 "             Shv = Shift1 * cos(Phi)    (Ishif= 1)",
                                 "          or Shv = Shift1 * sin(Phi)    (Ishif=-1)",
                                 "     Where Phi is the angle: between [hkl] and [S1,S2,S3]"};
  // Here the dependence on hkl comes from a coefficient given for each reflection and not from a
  // formula: a coefficient of 0 leaves a reflection unshifted, and a negative one reverses the
  // shift.
  static const Lines coefficient = {" =>  Shift of Bragg reflections of the form (Ishif= 2): ",
                                    "        Shv = coeff(hkl) * Shift1 * tan(theta)  ",
                                    "     Where coeff(hkl) is a user-given coefficient for each",
                                    "     reflection read in CODFILn.hkl"};
  // The text announces conditions "given below" that are not part of it, so this block has to
  // stand directly before the list of conditions. By the first formula a Shift(i) of 1 with d = 2
  // and tan(theta) = 0.5 gives 2.0 * 4 * 0.5 * 0.01 = 0.04.
  static const Lines faults = {" =>  Shifts of Bragg reflections according to the expressions: ",
                               "        Shv =  Shift(i) * 2.0*d^2*tan(theta)*1.E-02   (TwoTheta space)",
                               "        Shv = -Shift(i) * d^3* Dtt1         *1.E-02   (T.O.F.   space)",
                               "        Shv =  Shift(i) * 0.5* Dtt1/d       *1.E-02   (Energy   space)",
                               "     Shift(i) is the refined parameter for reflections with hkl satisfying the ",
                               "     conditions given below, of the form: n1.H+n2.K+n3.L = n4. n + n5",
                               "     The presence of this type of shifts is typical of stacking and twin faults "};
  // The three expressions match those of the fault model apart from the single Shift, which is
  // built here from the two forms in h, k and l. The 21 parameters are the possible terms: 6
  // products of degree 2, such as h^2 or hk, and 15 of degree 4.
  static const Lines forms = {" =>  Shifts of Bragg reflections according to the expressions: ",
                              "        Shv =  Shift * 2.0*d^2*tan(theta)*1.E-02   (TwoTheta space)",
                              "        Shv = -Shift * d^3* Dtt1         *1.E-02   (T.O.F.   space)",
                              "        Shv =  Shift * 0.5* Dtt1/d       *1.E-02   (Energy   space)",
                              "     Shift is calculated according to a general expression of the form:",
                              "     Shift = SUM(H+K+L=2){ D2_HKL h^H k^K l^L } + SUM(H+K+L=4){ D4_HKL h^H k^K l^L}",
                              "     The refined parameters are the coefficients of the quadratic, D2_HKL,",
                              "     and quartic, D4_HKL, forms. A maximum of 21 (6+15) parameters are refinable "};
  // The ranges do not overlap, so the order of the tests is free. The negative range ends at -10,
  // and -102 is the one negative number that goes with the forms. Numbers such as 0, 3, -11 or 115
  // fall through to the message.
  if (model == 1 || model == -1)
    block(uniaxial);
  else if (model == 2)
    block(coefficient);
  else if (model <= -2 && model >= -10)
    block(faults);
  else if ((model >= 101 && model <= 114) || model == -102)
    block(forms);
  else
    W7(" ==> Sorry, no shift model available! " + fortran_io::write_I(model, 3));
}

// Size models -2 to -9 share the antiphase text and the rest are looked up by number. A number
// found in neither place, such as 0, 23 or -10, writes nothing. The range is one shorter than that
// of the fault shifts, which also takes -10.
void Write_Size_Model(int model) {
  // The closing line shared by the harmonic models 15 to 22. It has to be defined before the
  // table, which copies it into those entries when it is built.
  static const std::string cite = "    (harmonic method as published in a journal article of 1993, page 527)";
  // The entries carry their numbers because the models include -1 and -14, so position alone
  // cannot identify them, and their order does not matter. In the first two, Y = 0.1 and e = 0.05
  // show the contrast: along [uvw] the platelet form gives 0.15 and the needle form 0.1, and at
  // right angles the values change places.
  static const std::vector<std::pair<int, Lines>> table = {
      {1, {" => Platelet-like size effect: Lorentzian FWHM",
           "    modeled as HL*cos(theta)=Y + e cos(Phi), Y is the isotropic part",
           "    e is the anisotropic component and Phi=[hkl]^[uvw]"}},
      {-1, {" => Needle-like size effect: Lorentzian FWHM",
            "    modeled as HL*cos(theta)=Y + e sin(Phi), Y is the isotropic part",
            "    e is the anisotropic component AND phi=[hkl]^[uvw]"}},
      {2, {" => Only 00L reflections are broadened by size"}},
      {3, {" => Only 0K0 reflections are broadened by size"}},
      {4, {" => Only H00 reflections are broadened by size"}},
      {5, {" => Only HK0 reflections are broadened by size"}},
      {6, {" => Only H0L reflections are broadened by size"}},
      {7, {" => Only 0KL reflections are broadened by size"}},
      {8, {" => Only satellites are broadened by size effects"}},
      {9, {" => Only h=2n+1,k=2m+1 are broadened by size effects"}},
      {10, {" => Only (H0L) wiht H+L=2n are broadened by size effects"}},
      {11, {" => Only (HKL) with H<>K are broadened by size effects"}},
      {12, {" => Only (HKL) with h=2n+1 are broadened by size effects"}},
      {13, {" => Only (HKL) with h=2n, k=2n+1 are broadened by size effects"}},
      {14, {" => Only (HKL) with h=2n+1 or k=2m+1 and l=2n+1 are broadened by size effects"}},
      {-14, {" => Only (HKL) of the same parity are free from broadening effects (Cu3Au-Antiphase Domains) "}},
      {15, {" => Lorentzian broadening for Monoclinic with b-axis up to",
            "    4th-order (Laue class: 2/m, only lorentzian comp.)",
            "    Ylm's: Y00,Y22+,Y22-,Y20,Y44+,Y44-,Y42+,Y42-,Y40", cite}},
      {16, {" => Trigonal Anisotropic Broadening using Spherical Harmonics up",
            "    to 6-th order (Laue class: -3 m, hexagonal setting, only lorentzian comp.) ",
            "    Ylm's up to 6th order:  Y00,Y20,Y40,Y43-,Y60,Y63-,Y66+ ", cite}},
      {17, {" => Cubic Anisotropic Broadening using Cubic Harmonics up", "    to 8-th order (only lorentzian comp.) ",
            "    Klm's up to 8th order:  K00, K41, K61, K62, K81 ", "    K62 =0 for Laue class m -3 m (SPG:207-230)      ",
            "    No restrictions for Laue class m -3  (SPG:195-206)", cite}},
      {18, {" => Orthorhombic Anisotropic Broadening using Spherical Harmonics up",
            "    to 4-th order (Laue class: mmm, SPG:16-74, only lorentzian comp.)",
            "    Ylm's up to 4th order: Y00,Y20,Y22+,Y40,Y42+,Y44+ ", cite}},
      {19, {" => Hexagonal Anisotropic Broadening using Spherical Harmonics up", "    to 6-th order (only lorentzian comp.) ",
            "    Ylm's up to 6th order:  Y00, Y20, Y40, Y60, Y66+, Y66- ",
            "    Y66- =0 for Laue class 6/mmm (SPG:177-194)      ", "    No restrictions for Laue class 6/m  (SPG:168-176)",
            cite}},
      {20, {" => Trigonal Anisotropic Broadening using Spherical Harmonics up to 4-th order",
            "    (Laue class -3, SPG: 143-148, hexagonal setting, only lorentzian comp.) ",
            "    Ylm's up to 4th order:  Y00, Y20, Y40, Y43-, Y43+  ", cite}},
      {21, {" => Tetragonal Anisotropic Broadening using Spherical Harmonics up", "    to 6-th order (only lorentzian comp.) ",
            "    Ylm's up to 6th order:  Y00, Y20, Y40, Y44+, Y44-, Y60, Y64+, Y64-",
            "    Y44-=0 & Y64=0 for Laue class 4/mmm (SPG:89-142)      ", "    No restrictions for Laue class 4/m  (SPG:75-88)",
            cite}},
      {22, {" => Triclinic Anisotropic Broadening using Spherical Harmonics up", "    to 2-th order (only lorentzian comp.) ",
            "    Ylm s up to 2th order:  Y00, Y20, Y21+, Y21-, Y22+, Y22- ", cite}},
  };
  // The angular and the T.O.F. expression share the factors 2/pi and 1.E-03: 0.360/pi^2 is 2/pi *
  // 180/pi * 1.E-03, the conversion to degrees included. As with the fault shifts, the conditions
  // mentioned in the text are not written here and have to follow it.
  static const Lines antiphase = {" =>  Broadening of Bragg reflections according to the expressions: ",
                                  "     HL(size) =  SZ * (0.360/pi^2)*Lambda/CosTheta   (TwoTheta space)",
                                  "     HL(size) =  SZ * (2.0/pi) d^5* Dtt1 *1.E-03     (T.O.F.   space)",
                                  "     HL(size) =  SZ * 0.5* Dtt1/d        *1.E-03     (Energy   space)",
                                  "     SZ is the refined parameter for reflections with hkl satisfying the ",
                                  "     conditions given below, of the form: n1.H+n2.K+n3.L = n4. n + n5",
                                  "     The presence of this type of broadening is typical of antiphase domains "};
  // Handled before the table, which has no entries for these numbers. The bounds leave -1 and -14
  // to the search below.
  if (model <= -2 && model >= -9) {
    block(antiphase);
    return;
  }
  // The search does not stop at a match, so a number entered twice would print both texts; each
  // number must stay unique.
  for (const auto& [number, lines] : table)
    if (number == model)
      for (const auto& l : lines) W7(l);
}

}  // namespace Prelim_Setup
