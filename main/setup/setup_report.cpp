#include "main/setup/setup_report.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/crystal/chem_tables/chem_tables.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/data/observed_data.h"
#include "main/setup/corrections.h"
#include "main/setup/preliminary.h"

namespace Prelim_Setup {

namespace fio = fortran_io;
using Observed_Data::Stop_Run;
using Observed_Data::Write_Unit_Line;
using Run_Model::Pattern_Record;

namespace {

std::string I(long long v, int w) { return fio::write_I(v, w); }
std::string F(double v, int w, int d) { return fio::write_F(v, w, d); }
// Pattern elements and data points are numbered from 1 here, as in the listing, while the
// containers start at 0. The argument must be at least 1: a zero would wrap to the largest size_t
// and index far outside the container.
std::size_t at(int i) { return static_cast<std::size_t>(i - 1); }
float glb(const Pattern_Record& p, int e) { return p.Glb[at(e)]; }
float code(const Pattern_Record& p, int e) { return p.Glb_Code[at(e)]; }

// Values e..e+5 of the pattern block in one row, and their codes in another.
void values_and_codes(const Pattern_Record& p, int first, int count, int w, int d, bool e_format = false) {
  // Values and codes are gathered in two strings over the same loop and with the same field width
  // w, so that each code is printed directly below its value. The codes keep two decimals even
  // when the values are in E format.
  std::string v, c;
  for (int e = first; e < first + count; ++e) {
    v += e_format ? fio::write_E(glb(p, e), w, d) : F(glb(p, e), w, d);
    c += F(code(p, e), w, 2);
  }
  W7(v);
  W7(c);
}

// Decides between the integrated-intensity and the powder wording. A nonzero Cry makes it true for
// every pattern of the job, whereas Int makes it true for that pattern alone.
bool integrated(const Control_File_Model& m, const Pattern_Record& p) { return m.Cry != 0 || p.Int; }

void axial_divergence_lines() {
  W7(" => T-C-H Pseudo-Voigt function ");
  W7("    This function is convoluted with asymmetry due to axial ");
  W7("    divergence as formulated by: ");
  W7("    the published axial-divergence asymmetry formula");
  W7("    and using the method of:");
  W7("    the published integration over the divergence");
  W7("    adapted from the published asymmetric pseudo-Voigt routine");
  W7("    of that publication");
}

void pseudo_voigt_lines() {
  W7(" => Pseudo-Voigt function (ETA variable)");
  W7("                 X-parameter correspond to: ETA=ETA0+X*2theta");
  W7("                       pV(x)= ETA*L(x)+(1-ETA)*G(x)");
}

// Describes the function chosen by Npr. A number without a case prints nothing here, so the
// listing then shows just the number written by Report_Pattern_Conditions. Npr 7 depends on Uni as
// well: time of flight has its own text, and other abscissae get the axial-divergence text, which
// Npr 12 also prints after the pseudo-Voigt lines.
void profile_lines(const Pattern_Record& p) {
  switch (p.Npr) {
    case 4:
      W7(" => Tripled pseudo-Voigt function (ETA unique)");
      W7("      p4(x) = X*pV(x-D) + (1-X-Y)*pV(x) + Y*pV(x+D) ");
      W7("          D = Shp1*tan(theta)      ");
      W7("      pV(x) = ETA*L(x)+(1-ETA)*G(x)");
      break;
    case 5: pseudo_voigt_lines(); break;
    case 6:
      W7(" => Normalized Pearson VII (m exponent variable)");
      W7("                 X and Y parameters correspond to:");
      W7("                m=m0+100*X/2theta+10000*Y/2theta**2 ");
      break;
    case 7:
      if (p.Uni == 1) {
        W7(" => T-C-H Pseudo-Voigt function for Time-of-flight");
        W7("    This function is supposedly appropriate for pulse-shaping TOF machines ");
      } else {
        axial_divergence_lines();
      }
      break;
    case 8: W7(" => Numerical profile provided by user in file GLOBAL.SHP"); break;
    case 9:
    case 10:
      W7(" => T.O.F Profile Function #1 ");
      W7("    Decay double Exponential convoluted with pseudo-Voigt:");
      W7("    Omega(DT) = (1-eta)N {Exp(u).Erfc(y)+ Exp(v).Erfc(z)} +  ");
      W7("                2N eta/pi{-Im[Exp(p)E1(p)]-Im[Exp(q)E1(q)]}  ");
      break;
    case 11:
      W7(" => Split pseudo-Voigt function ");
      W7("    For x<=0 eta and FWHM (H) are different than for x>0");
      W7("     x<=0    pV(x)= {ETAl*L(x,Hl)+(1-ETAl)*G(x,Hl)}/(N/4)");
      W7("     x>0     pV(x)= {ETAr*L(x,Hr)+(1-ETAr)*G(x,Hr)}/(N/4)");
      W7("   L(x,H)=1/{1+4*(x/H)^2};  G(x,H)= exp{-4Ln2*(x/H)^2}");
      W7("   N ={Hl*((pi-a)*ETAl+a)+Hr*((pi-a)*ETAr+a)}; a=sqrt(pi/Ln2)");
      break;
    case 12:
      pseudo_voigt_lines();
      axial_divergence_lines();
      break;
    case 13:
      W7(" => T.O.F Profile Function #3 ");
      W7("    Ikeda-Carpenter function convoluted with pseudo-Voigt:");
      W7("    Omega(DT) =  (1+delta(t)*R) <*> TCH-Pseudo-Voigt  ");
      break;
    default: break;
  }
}

void background_line(Pattern_Record& p) {
  // Nba keeps the magnitude and Nba_Sign the sign, and the two are joined here to pick the model.
  // With Nba 8 and a negative Nba_Sign, nb is -8 and the line announces cubic splines between 8
  // points; with a positive sign the same 8 means linear interpolation. The texts print Nba
  // itself, so the count of points never shows a minus.
  const int nb = p.Nba * (p.Nba_Sign < 0 ? -1 : 1);
  if (nb == 0) W7(" => Background refined by polynomial function");
  else if (nb == 1) W7(" => Background read from file");
  else if (nb == -1) W7(" => Background refined by Debye-like and Polynomial functions");
  else if (nb == -2) {
    W7(" => Background adjusted by Fourier filtering ");
    // Fourier filtering forces the background file, whatever Ppl was read. Report_Output_Options
    // must run later for its line about that file to agree with this choice.
    p.Ppl = 2;
  } else if (nb == -3) W7(" => Background adjusted by 12-terms polynomial function ");
  else if (nb == -4) W7(" => Background adjusted by 12/18-terms cosine Fourier series ");
  else if (nb == -5) W7(" => Background adjusted by 24-terms Chebychev polynomials ");
  else if (nb <= -6) W7(" => Background interpolated by cubic splines between the " + I(p.Nba, 4) + " points given");
  else W7(" => Background linearly interpolated between the " + I(p.Nba, 4) + " points given");
}

// The same Iwg stands for different formulas with integrated intensities and with profiles, hence
// the paired texts. The coefficients come from entry n of WGHT, counted from 1; when WGHT is
// shorter than n, those of a default record are shown instead, so that a missing entry is not read
// out of bounds.
void weights_lines(const Control_File_Model& m, const Pattern_Record& p, int n) {
  const bool in = integrated(m, p);
  // The coefficients of the pattern reported.
  const auto& w = m.Arrays.WGHT.size() >= static_cast<std::size_t>(n) ? m.Arrays.WGHT[static_cast<std::size_t>(n - 1)].Coef
                                                                     : Run_Model::Wght_Record{}.Coef;
  switch (p.Iwg) {
    case 1:
      W7(in ? " => Same weights for all reflections will be applied, using average variance"
            : " => Maximum Likelihood weighting scheme ( w=1/(calculated variance) )");
      break;
    case 2:
      W7(in ? " => Modified weights: w(H)=1.0/(Variance(GobsH)+0.2*(GobsH+2GcalH)/3)" : " => Unit weights will be applied");
      break;
    case 3:
      if (in) {
        W7(" => SHELX-like weights: w = q / [ variance(Fo^2) + (a*P)^2 + b*P + d + e*sin(theta)/Lambda ]");
        W7("    with P = f*max(0,Fo^2)+(1-f)*Fc^2");
        W7("    q=exp[c*(sin(theta)/lambda)^2] if c is positive");
        W7("    q=1-exp[c*(sin(theta)/lambda)^2] if c is negative");
        W7("");
        W7("    User=gigen weighting coefficients:   a        b        c        d        e        f");
        // The blanks after WGHT bring the first 9-wide number under the letter a of the heading
        // above. A change to either string has to be matched in the other.
        std::string l = "    WGHT                            ";
        for (float c : w) l += F(c, 9, 4);
        W7(l);
      } else {
        W7(" => SHELX-like weights: w = 1 / [ variance(yobs) + (a*P)^2 + b*P + d ]");
        W7("    with P = f*max(0,yobs)+(1-f)*ycal");
        W7("");
        W7("    User=gigen weighting coefficients:   a        b        d        f");
        // The profile formula has no c or e term, so indices 2 and 4 are left out and a, b, d, f
        // come from 0, 1, 3 and 5. The stored order of the six coefficients is the same in both
        // forms.
        W7("    WGHT                            " + F(w[0], 9, 4) + F(w[1], 9, 4) + F(w[3], 9, 4) + F(w[5], 9, 4));
      }
      break;
    default: W7(" => Conventional weights: w=1.0/Variance(yobs)"); break;
  }
}

}  // namespace

void W7(const std::string& line) { Write_Unit_Line(7, line); }
void W8(const std::string& line) { Write_Unit_Line(8, line); }
void W78(const std::string& line) {
  W7(line);
  W8(line);
}

// Drops a leading COMM and keeps what follows, blanks included: "COMM Run 1" gives " Run 1". A
// title shorter than four characters, or an empty one, compares unequal and comes back unchanged,
// so the substr is reached only when four characters exist.
std::string Shown_Title(const std::string& title) { return title.compare(0, 4, "COMM") == 0 ? title.substr(4) : title; }

// Lists the data file and the weight of each pattern in both outputs. The title goes to the
// summary alone at this point; the listing receives it from Report_Pattern_Conditions.
void Report_Data_Files(Control_File_Model& m) {
  for (int n = 1; n <= m.Npatt; ++n) {
    const Pattern_Record& p = m.Pattern(n);
    std::string name = text::rtrim(p.Dat_Name);
    // A blank file name still leaves one space between the heading and the extension.
    if (name.empty()) name = " ";
    std::string line = " => DAT file code: " + name + text::rtrim(p.Dat_Ext);
    // The contribution at column 40, after the name when the name is longer.
    if (line.size() < 39) line.resize(39, ' ');
    W78(line + " -> Relative contribution:" + F(p.W_PAT, 7, 4));
  }
  W8(" => Title:" + Shown_Title(m.Title));
}

// Writes the radiation, geometry and model of pattern n, and settles flags that later steps read.
// Xray is only ever raised here, for Job 0 and 2, and not lowered for other jobs. With Cry nonzero
// the function ends after the radiation lines, so the geometry, the weights and the background are
// reported for powder jobs only.
bool Report_Pattern_Conditions(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  p.Bkg_By_Function = Background_By_Function(p);
  W78("");
  W78(" ==> CONDITIONS OF THIS RUN FOR PATTERN No.:" + I(n, 3));
  W78("");
  const bool in = integrated(m, p);
  if (p.Job == 0) {
    p.Xray = true;
    W78(in ? " => Refinement/Calculation of X-ray integrated intensity data (Laue or Monochromatic)"
           : " => Global Refinement of X-ray powder diffraction data");
    if (p.Uni == 2) W78(" => Energy Dispersive X-ray data");
  } else if (p.Job == 1 || p.Job == -1) {
    W78(in ? " => Refinement/Calculation of Neutron integrated intensity(Laue or monochromatic) data or Flipping Ratios"
           : " => Global Refinement of neutron powder data ");
    if (p.Job == -1) W78(" => Neutron Time-Of-Flight data");
  } else if (p.Job == 4 || p.Job == -4) {
    W78(m.Cry != 0 ? " => Refinement/Calculation of Electron Diffraction integrated intensity data"
                   : " => Global Refinement of Electron diffraction data ");
    if (p.Job == -4) W78(" => Calculation of Electron Diffraction structure factors");
  }
  if (p.Cor != 0) W78(" => Intensities corrections in file *.cor");
  if (m.Cry != 0) return true;
  if (p.Job == 2) {
    p.Xray = true;
    W7(" => Pattern calculation, X-ray");
  }
  // Has to stand after the Job tests above, because Job 0 and Job 2 raise Xray just there. An Ilo
  // without a case prints no geometry line.
  if (p.Xray) {
    switch (p.Ilo) {
      case 0: W78("    Bragg-Brentano(X-rays) or Debye-Scherrer geometry(Neutrons)"); break;
      case -1: W78("    Lorentz-Polarisation not applied: profile LP-corrected"); break;
      case 1: W78("    Flat plate with PSD"); break;
      case 2: W78("    Transmission Geometry (Flat Sample)"); break;
      case -2: W78("    Debye-Scherrer Geometry (X-rays)"); break;
      case 3: W78("    Synchrotron Debye-Scherrer Geometry"); break;
      default: break;
    }
  }
  switch (p.Uni) {
    case 1: W78(" => Abcisa variable is T.O.F. in microsecs"); break;
    case 2: W78(" => Abcisa variable is Energy in Kev"); break;
    case 3: W78(" => Abcisa variable is Q in recipr. Angstr"); break;
    case 4: W78(" => Abcisa variable is S in recipr. Angstr"); break;
    default: break;
  }
  if (std::abs(p.Job) == 3) W7(" => Pattern calculation, Neutrons");
  // Job codes run from -4 to 4. By this point the heading lines are already in both outputs, so a
  // stopped job still shows which pattern carried the wrong code.
  if (std::abs(p.Job) >= 5) return Stop_Run(m, " Invalid JOBTYP ");
  W7(" => Title:" + Shown_Title(m.Title));
  W7("");
  W7(" => Number of phases: " + I(m.Nph, 4));
  W7(" => Number of excluded regions: " + I(p.Nex, 4));
  W7(" => Number of scattering factors supplied: " + I(std::abs(p.Nsc), 4));
  if (p.Nor == 1) W7(" => March-Dollase model for preferred orientation");
  if (p.Nor == 2) W7(" => Multi-axial March-Dollase model for preferred orientation");
  if (p.Nor == 3) W7(" => Multi-axial March-Dollase-Wright model for preferred orientation");
  weights_lines(m, p, n);
  // Asymmetry, background and peak shape belong to a measured profile, so a pattern of integrated
  // intensities skips them. The background step is more than a printout, as it can set Ppl.
  if (!p.Int) {
    W7(" => Asymmetry correction as in J.Appl.Cryst. 26,128(1993)");
    background_line(p);
    W78(" => The " + I(p.Npr, 4) + "th default profile function was selected");
    profile_lines(p);
  }
  return true;
}

// Reports the search mode and the linear restraints. Cry 2 is the Monte Carlo search and Cry 3
// simulated annealing; either one needs at least one parameter, and Nre 0 stops the job after the
// count has been printed. The restraints stand between the two, so a Monte Carlo stop comes before
// them and an annealing stop after them.
bool Report_Searches_And_Restraints(Control_File_Model& m) {
  if (m.Cry == 2) {
    W78(" => Montecarlo search for a number of " + I(m.Nre, 3) + " parameters");
    if (m.Nre == 0) return Stop_Run(m, "Montecarlo search for 0 parameters???");
  }
  if (m.NLI >= 1) {
    W7("");
    W7(" ==>  GLOBAL LINEAR RESTRAINTS");
    W7("");
    W7(" =>  A set of " + I(m.NLI, 2) + " linear restraints have been provided:");
    for (const auto& r : m.Linear_Restraints) {
      W7("    Restraint named: " + r.LR_Ident + " with " + I(r.LR_Ncoef, 3) + " coefficients");
      std::string l;
      // The loop is held by both the declared count and the stored coefficients, so a restraint
      // with fewer coefficients than LR_Ncoef prints those it has.
      for (int k = 0; k < r.LR_Ncoef && k < static_cast<int>(r.LR_Coef.size()); ++k)
        l += F(r.LR_Coef[static_cast<std::size_t>(k)], 8, 4) + " * Par(" + I(r.LR_Par[static_cast<std::size_t>(k)], 3) + ") +";
      // Each term ends with a plus sign, and the last one is turned into an arrow towards the
      // value. Two terms thus read "1.0000 * Par(  3) +  1.0000 * Par(  4) ->" followed by the
      // value and its sigma. The test for an empty string keeps size() - 1 from wrapping when
      // there are no terms.
      if (!l.empty()) l.replace(l.size() - 1, 1, "->");
      W7(l + F(r.LR_Value, 10, 5) + "+/-" + F(r.LR_Sigma, 10, 5));
    }
  }
  if (m.Cry == 3) {
    W78(" => Simulated Annealing for a number of " + I(m.Nre, 3) + " parameters");
    if (m.Nre == 0) return Stop_Run(m, "Simulated Annealing for 0 parameters???");
  }
  return true;
}

// The .sym file is replaced at each run, while the .rpa file is appended to, so records of earlier
// runs under the same job code are kept. Both units are opened only on request, and the first
// failure stops the job without trying the other file.
bool Open_Result_Files(Control_File_Model& m) {
  const std::string code = text::rtrim(m.Job_Code);
  std::string msg;
  if (m.Sym >= 1 && !fio::open_unit(3, code + ".sym", fio::UnitMode::Replace, &msg))
    return Stop_Run(m, " ==> Error opening file " + code + ".sym Unit:  3");
  if (m.Rpa >= 1 && !fio::open_unit(2, code + ".rpa", fio::UnitMode::Append, &msg))
    return Stop_Run(m, " ==> Error opening file " + code + ".rpa Unit:  2");
  return true;
}

namespace {

// Each number takes 8 characters, 5 for the value and 3 blanks, which spaces the GLB records under
// their REM headings. The narrow form below takes 6 characters for the longer OUT records.
std::string wide(std::initializer_list<int> v) {
  std::string s;
  for (int x : v) s += I(x, 5) + "   ";
  return s;
}
std::string narrow(std::initializer_list<int> v) {
  std::string s;
  for (int x : v) s += I(x, 4) + "  ";
  return s;
}

// Starts a run's block in the .rpa file with the title, the file names, the date and the control
// flags. A REM line names the columns of the records below it. The keywords alone do not identify
// a record: OUT1 and OUT2 each occur with two different sets of columns, so values must be read by
// the preceding REM line, and a new column has to be added in both places.
void rpa_head(Control_File_Model& m) {
  auto R = [](const std::string& l) { Write_Unit_Line(2, l); };
  R("TITL " + Shown_Title(m.Title));
  R("FILES => PCR-file : " + text::rtrim(m.Job_Code));
  std::string files = "FILES => DAT-files: " + text::fit(m.Pattern(1).Dat_Name, 512);
  R(files);
  // The first data file has a line of its own and the others go two to a line. With four patterns
  // the lines hold file 1, files 2 and 3, then file 4; the inner test prevents a read past the
  // last pattern.
  for (int n = 2; n <= m.Npatt; n += 2) {
    std::string l = text::fit(m.Pattern(n).Dat_Name, 512);
    if (n + 1 <= m.Npatt) l += text::fit(m.Pattern(n + 1).Dat_Name, 512);
    R(l);
  }
  R("DATE & TIME " + text::fit(m.Date_Time, 70));
  R("REM   NPHASE    IDUM   IASG    NRELL   ICRYG ");
  R("GLB1 " + wide({m.Nph, m.Dum, m.Ias, m.Nre, m.Cry}));
  R("REM   JOBTYP   NPROF  NBCKGD   NEXCRG   NSCAT   NORI");
  for (const auto& p : m.patterns) R("GLB1 " + wide({p.Job, p.Npr, p.Nba, p.Nex, p.Nsc, p.Nor}));
  R("REM    IWGT    ILOR   IRESO    ISTEP    IXUNIT  ICORR ");
  for (const auto& p : m.patterns) R("GLB2 " + wide({p.Iwg, p.Ilo, p.Res, p.Ste, p.Uni, p.Cor}));
  R("REM  " + std::string(" IOT   IPL   IPC   MAT   NXT  lst1  lst2  lst3  NLIN  PL_PRF"));
  for (const auto& p : m.patterns)
    R("OUT1 " + narrow({p.Ipr, p.Ppl, p.Ioc, m.Mat, m.Pcr, p.Ls1, p.Ls2, p.Ls3, m.NLI, p.Prf}));
  R("REM  " + std::string(" instr  JCIL  JSY  jlkh  jfou ISHOR ianaly"));
  for (const auto& p : m.patterns) R("OUT2 " + narrow({p.Ins, m.Rpa, m.Sym, p.Hkl, p.Fou, m.Sho, p.Ana}));
  R("REM    MAT   NXT   NLIN  JCIL  JSY  ISHOR ");
  R("OUT1 " + narrow({m.Mat, m.Pcr, m.NLI, m.Rpa, m.Sym, m.Sho}));
  R("REM    IOT   IPL   IPC  LST1  LST2  LST3  ");
  for (const auto& p : m.patterns) R("OUT2 " + narrow({p.Ipr, p.Ppl, p.Ioc, p.Ls1, p.Ls2, p.Ls3}));
  R("REM  PL_PRF INSTR  JLKH JFOU  IANALY");
  for (const auto& p : m.patterns) R("OUT3 " + narrow({p.Prf, p.Ins, p.Hkl, p.Fou, p.Ana}));
}

// An empty result marks an Ins value that is not known, and Report_Output_Options turns it into a
// message. The texts end in "for pattern:" because the caller appends the pattern number. Negative
// values are accepted only for -4 and -11, which share the text of their positive partners.
std::string format_line(int ins) {
  switch (ins) {
    case 0: return " => Data supplied in free format for pattern:";
    case 1: return " => Data in the format of the facility's two-axis counters for pattern:";
    case 2: return " => Data of the facility's 400-cell multidetector, step 0.2 in 2theta, for pattern:";
    case 3: return " => Data of the facility's multicounter instruments for pattern:";
    case 4:
    case -4: return " => Data in BNBL(Synchrotron) format for pattern:";
    case 5: return " => Data in GENERAL FORMAT for TWO AXIS instrument for pattern:";
    case 6: return " => Summed data of the facility's two-axis counters for pattern:";
    case 7: return " => Data of two further instruments of the facility for pattern:";
    case 8: return " => Data of the two-heading block layout of another facility for pattern:";
    case 9: return " => UXD data from Socabim Eva-2 Software for pattern:";
    case 10: return " => X-Y type of data: 2theta/TOF/E(Kev) Intens sigma for pattern:";
    case 11:
    case -11: return " => Variable time data collection (format as LHPM) for pattern:";
    case 12: return " => Data read from GSAS file for pattern:";
    default: return "";
  }
}

// Instrument lines of one pattern.
void instrument_lines(Pattern_Record& p) {
  // The value -1 means that the summary has no wavelength field to overwrite. It stays so when Uni
  // is positive, when unit 8 has no stream, or when the stream cannot tell its position.
  p.Sum_Wavelength_Field = -1;
  if (p.Uni <= 0) {
    const std::string head = " => Wavelengths: ", values = F(p.Lambda[0], 8, 5) + F(p.Lambda[1], 8, 5);
    W7(head + values);
    // Where the summary's two fields stand: a refined wavelength is written
    // over them at the end.
    if (std::ostream* s = fortran_io::unit_stream(8)) {
      // The position has to be taken before W8 writes the line, with nothing else sent to unit 8
      // in between. Adding the length of the heading, 17 characters, gives the offset of the first
      // digit field; the two fields then cover 16 characters, 8 for each wavelength. Changing the
      // heading is harmless, as its length is measured, but changing the field width would affect
      // whatever overwrites them.
      const std::streamoff at = s->tellp();
      if (at >= 0) p.Sum_Wavelength_Field = at + static_cast<std::streamoff>(head.size());
    }
    W8(head + values);
    W7(" => Alpha2/Alpha1 ratio: " + F(p.Lambda_Weight[1], 8, 4));
    if (p.Ratio_Neg) W7(" => Different U,V,W parameters for Lambda(2) will be read");
    W78(" => Cos(Monochromator angle)= " + F(p.Cthm, 8, 4));
    if (p.Ins == 4) W78(" => Polarization= " + F(p.Rpolarz, 8, 4));
    W7(" => Asymmetry correction for angles lower than " + F(p.AsyLim, 8, 3) + " degrees");
    W78(" => Absorption correction (AC), muR-eff = " + F(p.muR[0], 8, 4) + F(p.muR[1], 8, 4));
    // The kind of absorption correction is named only when the first muR is above a tiny
    // threshold, so a zero absorption prints its values and no model.
    if (p.muR[0] > 1.0e-6f) {
      if (p.Iabscor == 1) W78(" => AC : Transmission geometry (STOE)");
      if (p.Iabscor == 2) W78(" => AC : Cylinder Debye-Scherrer (formula of the cylinder approximation)");
      if (p.Iabscor == 4) W78(" => AC : Cylinder Debye-Scherrer (formula of the low-absorption series)");
    }
  } else {
    W78(" => Absorption correction type:" + I(p.Iabscor, 2));
  }
  W78(" => Base of peaks: 2.0*HW*" + F(p.Wdt, 8, 2));
}

}  // namespace

// Lists the chosen outputs, then the format and instrument settings of each powder pattern.
// Patterns of integrated intensities are passed over in both loops, and with Cry nonzero the
// function ends after the lines that concern the whole job.
void Report_Output_Options(Control_File_Model& m) {
  W7("");
  W7(" ==> INPUT/OUTPUT OPTIONS:");
  W7("");
  if (m.Sym == 1) Write_Unit_Line(3, " " + Shown_Title(m.Title));
  if (m.Rpa >= 1) rpa_head(m);
  if (m.Cry == 0) {
    for (const auto& p : m.patterns) {
      if (p.Int) continue;
      if (p.Ipr != 0) W7(" => Output Obs and Calc intensities on last cycle");
      if (p.Ppl == 1) W7(" => Generate line printer plot");
      if (p.Ppl == 2) W7(" => Generate bacground file *.bac");
      if (p.Ppl == 3) W7(" => Difference curve in file *.bac ");
      if (p.Prf != 0) W7(" => Generate file *.PRF for plot");
      if (p.Ioc != 0) W7(" => Output Integrated Intensities");
      if (p.Ls1 != 0) W7(" => Print reflection list");
    }
  }
  // A correlation needs two refined parameters, so with fewer the matrix is not announced even
  // when Mat asks for it.
  if (m.Mat != 0 && m.N_Refined >= 2) W7(" => Output Correlation Matrix");
  if (m.Pcr != 0) W7(" => Generate new input file *.PCR");
  if (m.Cry != 0) return;
  for (int n = 1; n <= m.Npatt; ++n) {
    Pattern_Record& p = m.Pattern(n);
    if (p.Int) continue;
    const std::string l = format_line(p.Ins);
    if (l.empty()) {
      W8(" => Invalid instr parameter for pattern:" + I(n, 3));
    } else {
      W78("");
      W78(l + I(n, 3));
    }
    // With a single phase there is nothing to merge, so the request is cancelled in the model and
    // not just left unprinted. The .rpa header was written earlier in this function and therefore
    // still shows the value that was read.
    if (m.Nph == 1) p.Ls3 = 0;
    if (p.Ls3 != 0) W7(" => Print merged reflection list");
    if (p.Ls2 == 1) W7(" => Print corrected data");
    if (std::abs(p.Ls2) == 4) W7(" => Plot pattern at each cycle");
    if (p.Ana == 1) W8(" => Analysis of refinement at the end");
    instrument_lines(p);
  }
}

// Fixes the number of cycles before printing it. One calculated pattern, with Job 2 or 3 of either
// sign, is enough to bring the whole job down to one cycle, since NCY is shared by the patterns.
// Jobs 4 and -4 keep the number read. Search modes, with Cry 2 or more, also run a single cycle
// here.
void Report_Refinement_Controls(Control_File_Model& m) {
  for (const auto& p : m.patterns)
    if (std::abs(p.Job) >= 2 && std::abs(p.Job) != 4) m.NCY = 1;
  if (m.Cry >= 2) m.NCY = 1;
  W7("");
  W7(" => Number of cycles: " + I(m.NCY, 4));
  W7(" => Relaxation factors ==>");
  W7("    for coordinates: " + F(m.Relax[0], 5, 2));
  W7(" => for anisotropic temperature factors: " + F(m.Relax[1], 5, 2));
  if (m.Cry == 0) {
    W7(" => for halfwidth/strain/size parameters: " + F(m.Relax[2], 5, 2));
    W7(" => for lattice constants and propagation vectors: " + F(m.Relax[3], 5, 2));
  }
  if (std::abs(m.Cry) < 2) W7(" => EPS-value for convergence: " + F(m.Eps, 6, 1));
  for (const auto& p : m.patterns) {
    if (p.Int) continue;
    // The low-angle factor is reported only for X-ray patterns with a positive limit angle and one
    // of three geometries. Xray must already have been set by Report_Pattern_Conditions.
    if (p.Sent0 > 0.0f && (p.Ilo == 0 || p.Ilo == 3 || p.Ilo == -1) && p.Xray)
      W7(" => Low angle scale factor multiplied by sin(theta)/sin(t0), where t0=" + F(p.Sent0, 8, 2));
  }
}

// Completes the scattering factors supplied with pattern n and prints them in one of three
// layouts: scattering lengths, interpolation tables or analytical coefficients. Nsc 0 means that
// none were supplied, and a negative Nsc means tables. The entries of Sf are changed on the way,
// so this is a preparation step as well as a report.
void Report_Scattering_Factors(Control_File_Model& m, int n) {
  namespace CT = TELK_Scattering_Chemical_Tables;
  Pattern_Record& p = m.Pattern(n);
  if (p.Nsc == 0) return;
  const bool xray_like = std::abs(p.Job) != 1 && std::abs(p.Job) != 3;
  int kinds = 0;
  for (auto& e : p.Sf) {
    // The kinds are summed over the species so that one test below can tell whether they are all
    // of kind 0. A single species of another kind sends the whole pattern to the form-factor
    // layout.
    kinds += e.Sf_Kind;
    if (xray_like && e.Sf_Kind == 0) TELK_String_Utilities::Lcase(e.Sf_Label);
    if (e.Sf_Kind == 2) {
      // Coefficients a1 b1 a2 b2 a3 b3 a4 b4 c of the species' X-ray form factor.
      const std::string sym = text::lower(text::strip(e.Sf_Label));
      // The first matching symbol of the table fills nine coefficients, a and b in turn and then
      // c. The label is stripped and put in lower case for the search only, and a species that is
      // not found keeps the coefficients it had.
      for (const auto& x : CT::Xray_Form) {
        if (text::strip(x.Symbol) != sym) continue;
        e.Sf_Coef = {x.a[0], x.b[0], x.a[1], x.b[1], x.a[2], x.b[2], x.a[3], x.b[3], x.c};
        break;
      }
    }
  }
  if (p.Job != 0 && p.Job != 2 && std::abs(p.Job) != 4 && kinds == 0) {
    W7(" => Scattering lengths (real & imaginary parts) ==>");
    for (auto& e : p.Sf) {
      W7("    For " + e.Sf_Label + " " + F(e.Sf_Anom_Real, 10, 6) + F(e.Sf_Anom_Imag, 10, 6));
      // Neutron scattering lengths do not vary with angle, so the nine form-factor coefficients
      // are set to zero and the two numbers printed above carry the whole scattering.
      e.Sf_Coef.assign(9, 0.0f);
    }
    return;
  }
  W7(" => Scattering factors ==>");
  if (p.Nsc < 0) {
    W7("");
    W7("     *(Tables for Linear Interpolation)*");
    W7("");
    for (const auto& e : p.Sf) {
      W7(" => For " + e.Sf_Label + " Dfp=" + F(e.Sf_Anom_Real, 10, 6) + " Dfpp=" + F(e.Sf_Anom_Imag, 10, 6));
      W7(" =>  R*=1000/d       F(R*)   ");
      std::string l;
      for (std::size_t k = 0; k < e.Sf_Tab_X.size() && k < e.Sf_Coef.size(); ++k) {
        l += "    " + F(e.Sf_Tab_X[k], 10, 5) + "    " + F(e.Sf_Coef[k], 10, 5);
        // Two pairs go on each line. A table of five points gives two full lines, and the fifth
        // point is written by the test after the loop.
        if (k % 2 == 1) {
          W7(l);
          l.clear();
        }
      }
      if (!l.empty()) W7(l);
      W7(" ");
    }
    return;
  }
  if (std::abs(p.Job) == 4) {
    W7(" => Electron diffraction, scattering factors calculated using the Mott formula fe=(Z-fx(s))/s^2");
    W7("    The coefficients below correspond to the calculation of fx(s)= Sum{a(i)exp(-b(i)*s^2)}+c  ");
    // The anomalous terms are cleared before the loop that prints them, so for electrons Dfp and
    // Dfpp appear as zero whatever was supplied, and later users of the model find zeros too.
    for (auto& e : p.Sf) e.Sf_Anom_Real = e.Sf_Anom_Imag = 0.0f;
  }
  for (const auto& e : p.Sf) {
    W7(" -> For " + e.Sf_Label + " Dfp=" + F(e.Sf_Anom_Real, 10, 6) + " Dfpp=" + F(e.Sf_Anom_Imag, 10, 6));
    std::string l = "    Coefficients: ";
    for (float c : e.Sf_Coef) l += F(c, 10, 6);
    W7(l);
  }
}

// Prints the refinable values of pattern n, each with its code. Glb elements have a meaning that
// depends on Nba and Uni: 2 and 3, for instance, are peak shifts for an angular abscissa, while
// their codes belong to dtt1 and dtt2 for time of flight and energy. A change in the numbering
// must be followed in each branch.
void Report_Pattern_Block(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  W7("");
  W7(" =>--------------------------->");
  W7(" =>------->  PATTERN number:" + I(n, 3));
  W7(" =>--------------------------->");
  W7(" => Global parameters and codes ==>");
  W7(" => Zero-point: " + F(glb(p, 1), 10, 4) + F(code(p, 1), 10, 4));
  // In the summary these lines stand between the blocks of the patterns,
  // under no heading of theirs: they name their pattern.
  if (code(p, 9) > 0.5f && glb(p, 9) > 0.01f && p.Uni == 0) {
    // A refined wavelength replaces both stored ones, so the pattern is treated as having a single
    // wavelength. It takes a code above 0.5, a value above 0.01 and Uni 0 together, so an unused
    // element left at zero cannot wipe out the wavelengths that were read.
    p.Lambda = {glb(p, 9), glb(p, 9)};
    W8(" => Wavelength is refined for pattern:" + I(n, 3));
    W7(" => Refined Wavelength: " + F(glb(p, 9), 9, 6) + F(code(p, 9), 8, 2));
  }
  if ((p.MORE == 1 || p.MORE == 3) && (p.Ilo == 0 || p.Ilo == 3 || p.Ilo == -1)) {
    W8(" => Microabsorption is refined for pattern:" + I(n, 3));
    W7(" => Microabsorption parameters P0,Cp,Tau: " + F(glb(p, 10), 8, 4) + F(code(p, 10), 8, 2) + F(glb(p, 11), 8, 4) +
       F(code(p, 11), 8, 2) + F(glb(p, 12), 8, 4) + F(code(p, 12), 8, 2));
  }
  const int nb = p.Nba * (p.Nba_Sign < 0 ? -1 : 1);
  if (nb == -2) W78(" => Window for Fourier filtering :" + F(p.Window_Fourier, 8, 2));
  // The polynomial uses elements 14 to 19, and the 12-term form adds 20 to 25. The series below
  // take rows of six from 14 on: three rows up to 31 for the cosine series and four rows up to 37
  // for Chebychev.
  if (nb == 0 || nb == -3) {
    W7(" => Background parameters and codes ==>");
    W7(" => Origin of polynomial at 2theta/TOF/E(KeV): " + F(p.Bkpos, 8, 3) + "  ");
    values_and_codes(p, 14, 6, 12, 5, true);
    if (nb == -3) values_and_codes(p, 20, 6, 15, 6, true);
  } else if (nb == -4) {
    W7(" => Background parameters and codes for cosine Fourier series ==>");
    for (int e = 14; e < 32; e += 6) values_and_codes(p, e, 6, 12, 5, true);
  } else if (nb == -5) {
    W7(" => Background parameters and codes for Chebychev polynomials ==>");
    for (int e = 14; e < 38; e += 6) values_and_codes(p, e, 6, 12, 5);
  } else if (nb == -1) {
    W7(" => Background Polynomial parameters and codes ==>");
    W7("");
    // The Debye-like model keeps its polynomial in 14 to 19, the Bc values in 26 to 31 and the D
    // values in 32 to 37. Elements 20 to 25 are not printed in this branch.
    values_and_codes(p, 14, 6, 12, 5, true);
    W7(" => Background Bc(i) parameters and codes ==>");
    W7("");
    values_and_codes(p, 26, 6, 12, 5, true);
    W7(" => Background D(i) parameters and codes ==>");
    W7("");
    values_and_codes(p, 32, 6, 12, 5, true);
  } else if (nb == 1) {
    W7("");
    W7(" => Background read from file and transformed according to:");
    W7("    Back(2q) = a * BackRead[ (1+c)*2q+d ] + b");
    W7("");
    W7(" => Background coefficients a,b,c,d and codes ==>");
    W7("");
    // Both rows begin with ten blanks, so the four codes stay below their coefficients.
    std::string v(10, ' '), c(10, ' ');
    for (int e = 14; e <= 17; ++e) {
      v += F(glb(p, e), 12, 6);
      c += F(code(p, e), 12, 2);
    }
    W7(v);
    W7(c);
  }
  if (p.Uni == 1 || p.Uni == 2) {
    const bool tof = p.Uni == 1;
    W7((tof ? " => D-spacing to T.O.F. coefficient dtt1 and code: " : " =>    s=1/d to Energy(Kev) coefficient dtt1 and code: ") +
       F(p.Dtt1_Eff, 10, 3) + F(code(p, 2), 10, 3));
    W7((tof ? " => D-spacing to T.O.F. coefficient dtt2 and code: " : " =>    s=1/d to Energy(Kev) coefficient dtt2 and code: ") +
       F(p.Dtt2_Eff, 10, 3) + F(code(p, 3), 10, 3));
    W7((tof ? " => T.O.F. 2theta average detector angle      : " : " => X-rays Energy Dispersive 2theta detector angle: ") +
       F(p.TwoTheta_Bank, 10, 3));
    if (tof && p.Npr == 10) {
      W7(" => T.O.F. Zero for Thermal spectrum and code : " + F(glb(p, 4), 10, 3) + F(code(p, 4), 10, 3));
      W7(" => D-spacing to T.O.F. coefficient 1 and code: " + F(p.Dtt1t_Eff, 10, 3) + F(code(p, 5), 10, 3));
      W7(" => D-spacing to T.O.F. coefficient 2 and code: " + F(p.Dtt2t_Eff, 10, 3) + F(code(p, 6), 10, 3));
      W7(" => Cross-over position in s=1/d      and code: " + F(glb(p, 7), 10, 3) + F(code(p, 7), 10, 3));
      W7(" => Width of the cross-over region    and code: " + F(glb(p, 8), 10, 3) + F(code(p, 8), 10, 3));
    }
  } else if (p.Neutron_Like) {
    W7(" => Perpendicular Displacement parameter and code: " + F(glb(p, 2), 8, 2) + F(code(p, 2), 8, 2));
    W7(" => Parallel      Displacement parameter and code: " + F(glb(p, 3), 8, 2) + F(code(p, 3), 8, 2));
  } else {
    W7(" => Displacement peak-shift parameter and code: " + F(glb(p, 2), 8, 2) + F(code(p, 2), 8, 2));
    W7(" => Transparency peak-shift parameter and code: " + F(glb(p, 3), 8, 2) + F(code(p, 3), 8, 2));
  }
}

// Gives pattern n its points, either read from the data file or laid out on an even grid when the
// pattern is only calculated, then checks the number against MaxPOINT. It returns false as soon as
// reading, correcting or allocating fails, and later steps may count on NPTS only after a true
// result.
bool Set_Up_Observed_Data(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  if (std::abs(p.Job) <= 1 || p.Job == 4) {
    Run_Model::Write_Screen_Line(m, " => Reading intensity file of pattern " + I(n, 2) + "  " + text::rtrim(p.Dat_Name) +
                                        text::rtrim(p.Dat_Ext));
    if (!Observed_Data::Read_Intensity_Data(m, n)) return false;
    if (p.Cor == 2 && !Correct_Intensities_By_Function(m, n)) return false;
    if (p.Const_Step == 0 && p.Prf == 1) p.Prf = -3;
    // Unit weights are obtained by setting each variance to 1, since the weight is the inverse of
    // the variance. This must follow the reading and the correction, which would otherwise work on
    // or replace these values.
    if (p.Iwg == 2)
      for (int i = 1; i <= p.NPTS; ++i) p.VAR[at(i)] = 1.0f;
    if (p.Iwg == 3) Read_Variance_Corrections(m, n);
    if (p.Ste > 1) W7(" => The number of data points has been reduced by a factor of " + I(p.Ste, 2));
    if (p.Uni == 1) {
      W78(" ==> T.O.F. range, and number of points:");
      W78("    TOFmin: " + F(p.Thmin, 14, 6) + "  TOFmax: " + F(p.Thmax, 14, 6));
      W78("    No. of points: " + I(p.NPTS, 6));
    } else if (p.Uni == 2) {
      W78(" ==> Energy range, and number of points:");
      W78("   Emin: " + F(p.Thmin, 14, 6) + "  Emax: " + F(p.Thmax, 14, 6));
      W78("    No. of points: " + I(p.NPTS, 6));
    } else {
      W78(" ==> Angular range, step and number of points:");
      W78("     2Thmin: " + F(p.Thmin, 14, 6) + "  2Thmax: " + F(p.Thmax, 14, 6) + "  Step: " + F(p.Step, 14, 6) +
          "  No. of points: " + I(p.NPTS, 6));
    }
  } else {
    p.Const_Step = 1;
    // Adding 1.5 before the cut to an integer rounds the number of steps and counts the first
    // point too. From 10 to 100 in steps of 0.05 there are 1800 steps, so 1801.5 becomes 1801
    // points, the last of them at 100.
    p.NPTS = static_cast<int>((p.Thmax - p.Thmin) / p.Step + 1.5f);
    // An oversized grid is neither allocated nor filled. It falls through to the common test
    // below, which reports the number and stops the job.
    if (p.NPTS <= m.Dims.MaxPOINT) {
      if (!Observed_Data::Allocate_Point_Columns(m, n)) return false;
      for (int i = 1; i <= p.NPTS; ++i) p.TXV[at(i)] = p.Thmin + static_cast<float>(i - 1) * p.Step;
    }
  }
  if (p.NPTS > m.Dims.MaxPOINT) {
    W7(" => Program can handle only" + I(m.Dims.MaxPOINT, 5) + " points");
    W7("     " + I(p.NPTS, 5) + " points were input");
    Run_Model::Write_Screen_Line(m, " Too many data points NPTS>MaxPOINT!");
    return Stop_Run(m, " Too many data points ");
  }
  if (p.Nba == 2 && p.Nba_Sign < 0) {
    long long mm = 2;
    // The filter works on a power of two of at least twice the points plus the window. For 3000
    // points and a window of 500, need is 7000 and the doubling ends at 8192. It is this rounded
    // length, not NPTS, that has to fit in MaxPOINT, so a pattern that passed the previous test
    // can still be stopped here.
    const long long need = 2 * (p.NPTS + fio::nint(p.Window_Fourier));
    if (need > 2)
      while (mm < need) mm *= 2;
    if (mm > m.Dims.MaxPOINT) {
      Run_Model::Write_Screen_Line(m, " Too many data points for Fourier filtering, NPTS= " + std::to_string(p.NPTS));
      Run_Model::Write_Screen_Line(m, "                                          FWINDOW= " + F(p.Window_Fourier, 10, 3));
      Run_Model::Write_Screen_Line(m, " Power of 2 higher than 2*(NPTS+FWINDOW)-> M(2^k)= " + std::to_string(mm));
      Run_Model::Write_Screen_Line(m, " M(2^k) should be less than " + std::to_string(m.Dims.MaxPOINT));
      return Stop_Run(m, " You should diminish your maximum 2Theta/TOF/En ! ");
    }
  }
  return true;
}

// Classes the radiation of pattern n by its first wavelength, for X-ray and electron jobs; for the
// others the code stays 0. It reads Lambda as it stands at the call, so a wavelength replaced by
// Report_Pattern_Block counts only if that ran before.
void Set_Anode_Code(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  p.Anode_Code = 0;
  if (p.Job != 0 && p.Job != 2 && std::abs(p.Job) != 4) return;
  // The 0.1 margin lets a wavelength slightly below a limit still fall in that limit's class. The
  // limits go downwards and the first one exceeded wins: 1.5406 becomes 1.6406, which is below the
  // first two and above 1.54051, giving code 3. A wavelength of 0.5 becomes 0.6, exceeds none of
  // them and keeps code 5.
  const float l = p.Lambda[0] + 0.1f;
  const float edges[4] = {2.28962f, 1.93597f, 1.54051f, 0.70926f};
  p.Anode_Code = 5;
  for (int i = 0; i < 4; ++i) {
    if (l > edges[i]) {
      p.Anode_Code = i + 1;
      break;
    }
  }
}

}  // namespace Prelim_Setup
