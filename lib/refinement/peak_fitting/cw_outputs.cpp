// What a constant-wavelength fit writes: its report, the final parameters,
// the resolution lines and file, the control file and the results file.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/peak_fitting/fit_detail.h"
#include "lib/refinement/peak_fitting/peak_fitting.h"
#include "platform/os.h"

namespace TELK_Peak_Fitting {

namespace fio = fortran_io;
using fio::write_F;
using fio::write_I;

namespace {



int peak_index(const CW_Fit& f, int k) { return f.Nbac + 9 + 4 * k; }  // 0-based first value of active peak k

}  // namespace

std::string Output_Base(const std::string& file_name) {
  const std::string n = text::rtrim(file_name, " \r\n");
  const auto dot = n.find_last_of('.');
  const auto sep = n.find_last_of("/\\");
  // A dot counts as the start of an extension just when it follows the last separator: "a/b.dat"
  // gives "a/b", while "run.v2/data" stays whole. A name such as ".dat" is kept, since cutting it
  // would leave nothing.
  if (dot == std::string::npos || dot == 0 || (sep != std::string::npos && dot < sep)) return n;
  return n.substr(0, dot);
}

// Values and flags come from the fit vector, in the order CW_Layout gave them; cycles and
// wavelengths come from the set-up. Called before the fit, it shows the starting values.
void CW_Report_Header(const CW_Fit& f, const CW_Fit_Setup& s, const std::string& title, std::ostream& o,
                      bool in_cardomex_2006) {
  const auto& v = f.Fit_Vector;
  o << " \n \n            ------------------------------------ \n"
    << (in_cardomex_2006 ? "     --- PROGRAM: MORDAX (Embedded in Cardomex-2006 ---\n" : "                  --- PROGRAM: MORDAX ---\n")
    << (in_cardomex_2006 ? "              (Author: the Cardomex-2006 developers)\n" : "              (Author: the Cardomex developers)\n")
    << "                (version 5.0 November - 2015) \n"
    << "            ------------------------------------ \n";
  o << "\n => TITLE: " << (in_cardomex_2006 ? detail::Title_Field(title) : title) << "\n";
  o << "\n => 2Theta range, peaks and cycles read \n";
  // the older program gives the range asked for, before it closes on the data
  o << " => 2Theta(init)    : " << write_F(in_cardomex_2006 ? f.Bac_Pos.front() : s.Ang_init, 12, 6) << "\n";
  o << " => 2Theta(fin )    : " << write_F(in_cardomex_2006 ? f.Bac_Pos.back() : s.Ang_fin, 12, 6) << "\n";
  o << " => Number of peaks : " << write_I(f.Nact, 5) << "\n";
  o << " => Number of background points : " << write_I(f.Nbac, 5) << "\n";
  o << " => Number of cycles: " << write_I(s.Ncyc, 5) << "\n";
  o << " => Wave (A)               :" << write_F(s.Lambda1, 14, 6) << write_F(s.Lambda2, 14, 6) << "\n";
  o << "\n => Global parameters                 Flag\n";
  static const char* g[] = {" => Kalph2/Kalph1 ratio    :", " => Asymmetry parameter S_L:", " => Asymmetry parameter D_L:"};
  for (int n = 0; n < 3; ++n) o << g[n] << write_F(v.Values[n], 14, 6) << write_I(v.Codes[n], 3) << "\n";
  // The formulas must agree with width_law() and the mixing in peak_tables(): tan(theta) and
  // cos(theta) on an angular axis, the position itself and no cosine on any other.
  o << "\n      Profile Parameters for Pseudo-Voigt\n"
    << "        pV(x) = ETA* L(x) + (1-ETA)* G(x)\n"
    << (f.Angle_Axis ? "    FWHM = SQRT((U tanT + V) tanT + W) + Z/cosT\n" : "    FWHM = SQRT((U x + V) x + W) + Z\n")
    << (f.Angle_Axis ? "    ETA  = Eta0 + X * 2T \n\n" : "    ETA  = Eta0 + X * x \n\n");
  static const char* p[] = {" => Parameter  U           :", " => Parameter  V           :", " => Parameter  W           :",
                            " => Parameter  Z           :", " => Parameter Eta0         :", " => Parameter  X           :"};
  for (int n = 0; n < 6; ++n) o << p[n] << write_F(v.Values[3 + n], 14, 6) << write_I(v.Codes[3 + n], 3) << "\n";
  o << "\n => Background parameters\n      Scatt. Variable     Background  Flag\n";
  for (int j = 0; j < f.Nbac; ++j)
    o << write_F(f.Bac_Pos[j], 18, 4) << write_F(v.Values[9 + j], 18, 4) << write_I(v.Codes[9 + j], 4) << "\n";
  o << "\n      Position      Intensity      D-Gamma         D-Eta          Flags\n\n";
  for (int k = 0; k < f.Nact; ++k) {
    const int i = peak_index(f, k);
    o << write_F(v.Values[i], 14, 6) << write_F(v.Values[i + 1], 14, 2) << write_F(v.Values[i + 2], 14, 6)
      << write_F(v.Values[i + 3], 14, 6) << "     ";
    for (int c = 0; c < 4; ++c) o << write_I(v.Codes[i + c], 3);
    o << "\n";
  }
  o << "\n => Total number of refined parameters: " << write_I(f.Fit_Cond.Free_Count, 4) << "\n\n";
}

void CW_Report_Final(const CW_Fit& f, std::ostream& o, bool with_message) {
  detail::Report_Final(f, o, with_message);
}

std::vector<std::string> CW_Final_Report(const CW_Fit& f) {
  // The labels follow Values[0] to Values[8]; changing the parameter order in CW_Layout means
  // changing them here as well.
  static const char* const g[] = {"Kalph2/Kalph1 ratio: ", "Asymmetry-1(S_L)   : ", "Asymmetry-2(D_L)   : ",
                                  "  U-Caglioti       : ", "  V-Caglioti       : ", "  W-Caglioti       : ",
                                  "  Z-(Z/cosTheta)   : ", "  Eta0(PV-function): ", "X(Eta=Eta0+X 2Theta: "};
  return detail::Final_Report(f, g, "       2Theta        Background",
                              "            2Theta         Intensity        Shift-FWHM         Shift-Eta", 4);
}

// One line for each active peak: position, Gaussian and Lorentzian widths, then the two asymmetry
// values common to all peaks. Width and mixing are taken from f.Work, so the peak tables must be
// filled.
std::vector<std::string> CW_Irf_Lines(const CW_Fit& f) {
  std::vector<std::string> L;
  const float SL = f.Fit_Vector.Values[1], DL = f.Fit_Vector.Values[2];
  for (int k = 0; k < f.Nact; ++k) {
    const float P = f.Fit_Vector.Values[peak_index(f, k)];
    const float H = f.Work[k].Fwhm, eta = f.Work[k].Eta;
    std::string l = " " + write_F(P, 12, 6) + " ";
    float HG = 0, HL = 0;
    // Asterisks stand for the widths when the mixing is below 1e-6 or the split is refused. The
    // test on eta comes first, so Tch_Split is not called for such a peak.
    if (eta < 1.0e-6f || !Tch_Split(H, eta, HG, HL))
      l += "    ******    ******" + write_F(SL, 12, 6) + write_F(DL, 12, 6);
    else
      l += write_F(HG, 12, 6) + write_F(HL, 12, 6) + write_F(SL, 12, 6) + write_F(DL, 12, 6);
    L.push_back(l);
  }
  return L;
}

bool Append_CW_Irf(const std::string& path, const std::vector<std::string>& lines, std::string& why) {
  // A new file gets the header with this fit's count; an existing one keeps
  // what it holds, its count line too, and takes the lines after it.
  std::string text;
  if (platform::file_exists(path)) {
    // Binary mode keeps existing line ends as they are, so old lines go back unchanged apart from
    // the count.
    std::ifstream in(path, std::ios::binary);
    if (!in) return why = "cannot be read", false;
    std::ostringstream was;
    was << in.rdbuf();
    text = was.str();
    // Without this the first new line would be joined to an unterminated last one.
    if (!text.empty() && text.back() != '\n') text += '\n';
  } else {
    text = "! Resolution function (IRESO=8) : 2theta(deg.)   HG(deg.)   HL(deg.)   S_L   D_L\n     " +
           write_I(static_cast<long long>(lines.size()), 3) + "    <<<< Include number of points in the following list\n";
  }
  for (const auto& l : lines) text += l + "\n";
  // The count line counts every entry after it, the appended ones too: the
  // main program reads that many and no more.
  std::vector<std::string> all;
  // b is set in the body before the step uses it. A final newline does not produce an extra empty
  // entry, because a then equals the size and the loop ends.
  for (std::size_t a = 0, b; a < text.size(); a = b + 1) {
    b = text.find('\n', a);
    if (b == std::string::npos) b = text.size();
    all.push_back(text.substr(a, b - a));
  }
  for (std::size_t k = 0; k < all.size(); ++k) {
    std::string& c = all[k];
    if (c.find("<<<<") == std::string::npos) continue;
    const std::size_t p = c.find_first_not_of(' ');
    const std::size_t q = p == std::string::npos ? p : c.find_first_not_of("0123456789", p);
    // A marked line that does not begin with a number is left alone, and the search stops there.
    if (p == std::string::npos || q == p) break;
    long long n = 0;
    // Blank lines, including those with just a carriage return, are not entries.
    for (std::size_t j = k + 1; j < all.size(); ++j) n += text::rtrim(all[j], " \r").empty() ? 0 : 1;
    std::string num = std::to_string(n);
    // The new number ends in the same column as the old one. The header written above has its
    // number ending at column 8, so 12 entries give six blanks and "12"; a longer number pushes
    // the rest to the right.
    if (num.size() < q) num.insert(0, q - num.size(), ' ');
    c = num + c.substr(q);
    break;
  }
  std::string out;
  // The last line gets a newline just when the text had one, so the split and the join are exact
  // inverses.
  for (std::size_t k = 0; k < all.size(); ++k) out += all[k] + (k + 1 < all.size() || text.back() == '\n' ? "\n" : "");
  return platform::replace_file(path, out, &why);
}

// Writes the fit back as a control file, with the refined values in place of the starting ones and
// the flags kept. The range is that of the first and last background points, and only active peaks
// are listed.
std::string CW_Pik_Text(const CW_Fit& f, const CW_Fit_Setup& s, const std::string& title) {
  const auto& v = f.Fit_Vector;
  std::ostringstream o;
  o << text::rtrim(title, " \r\n") << "\n";
  o << "! Ang_init   Ang_fin  Nbac Npeak  Ncyc   Inte  Inst  Jobt  Cont Weight Corr Constr   Percent\n";
  o << write_F(f.Bac_Pos.front(), 10, 4) << write_F(f.Bac_Pos.back(), 10, 4) << write_I(f.Nbac, 6) << write_I(f.Nact, 6)
    << write_I(s.Ncyc, 6) << write_I(0, 6) << write_I(0, 6) << write_I(0, 6) << write_I(s.Weight, 6)
    << write_I(f.Fit_Cond.Corrmax, 6) << write_I(s.Constr ? 1 : 0, 6) << write_I(std::lround(s.Percent), 6) << "\n";
  o << write_F(s.Lambda1, 12, 6) << write_F(s.Lambda2, 12, 6) << "  <=  Lambda1 & Lambda2\n";
  o << "!  Global Profile Parameters:\n";
  static const char* lab[] = {" <= Kalph2/Kalph1 ratio  &  Flag ", " <= Asymmetry-1(S_L)     &    '  ",
                              " <= Asymmetry-2(D_L)     &    '  ", " <= Parameter  U         &    '  ",
                              " <= Parameter  V         &    '  ", " <= Parameter  W         &    '  ",
                              " <= Parameter  Z         &    '  ", " <= Parameter Eta0       &    '  ",
                              " <= Parameter  X         &    '  "};
  for (int n = 0; n < 9; ++n) o << write_F(v.Values[n], 14, 6) << "    " << write_I(v.Codes[n], 2) << "     " << lab[n] << "\n";
  o << "!  Background Parameters:\n!     2Theta        Background   Flag \n";
  for (int j = 0; j < f.Nbac; ++j)
    o << write_F(f.Bac_Pos[j], 14, 4) << write_F(v.Values[9 + j], 14, 4) << write_I(v.Codes[9 + j], 6) << "\n";
  o << "!  Reflection Parameters:\n!       2Theta     Intensity    Shift-FWHM     Shift-Eta    Flags \n";
  for (int k = 0; k < f.Nact; ++k) {
    const int i = peak_index(f, k);
    o << write_F(v.Values[i], 14, 6) << write_F(v.Values[i + 1], 14, 3) << write_F(v.Values[i + 2], 14, 6)
      << write_F(v.Values[i + 3], 14, 6);
    for (int c = 0; c < 4; ++c) o << write_I(v.Codes[i + c], 3);
    o << "\n";
  }
  // Chi2 goes on a line starting with "!", like the headings above it.
  o << "!  Chi2 = " << write_F(f.Fit_Chi2, 14, 6) << "\n";
  return o.str();
}

std::string CW_Pik_Name(const std::string& base, const CW_Fit_Setup& s) {
  const float last = s.Bac_Points.empty() ? s.Ang_fin : s.Bac_Points.back()[0];
  // Tenths of a unit fit four digits up to 180, where the code is 1800; beyond that whole units
  // are used. The factor is chosen once for both ends. A range of 5 to 120 gives "-0050-1200.pik".
  const float m = std::max(last, s.Ang_fin) > 180 ? 1.0f : 10.0f;
  // The product in single precision: 17.4 gives 174, as written in the file.
  auto code = [&](float a) { return write_I(static_cast<long long>(std::trunc(static_cast<float>(a * m))), 4, 4); };
  return base + "-" + code(s.Ang_init) + "-" + code(s.Ang_fin) + ".pik";
}

bool Write_Obscalc_File(const std::string& path, std::span<const float> x, std::span<const float> yobs,
                        std::span<const float> ycalc, const std::vector<std::vector<float>>& peaks) {
  std::ostringstream o;
  // No more than 15 peak columns are written; further curves are dropped. The rows follow x, and a
  // shorter array is filled up with 0.
  const std::size_t np = std::min(peaks.size(), std::size_t{15});
  for (std::size_t i = 0; i < x.size(); ++i) {
    o << write_F(x[i], 12, 4) << write_F(i < yobs.size() ? yobs[i] : 0, 12, 2)
      << write_F(i < ycalc.size() ? ycalc[i] : 0, 12, 2);
    for (std::size_t k = 0; k < np; ++k) o << write_F(i < peaks[k].size() ? peaks[k][i] : 0, 12, 2);
    o << "\n";
  }
  return platform::replace_file(path, o.str());
}

bool Tch_Split(float H, float eta, float& HG, float& HL) {
  if (H < 1.0e-6f || eta > 1 || eta < 0) return false;
  bool br = false;
  // Solves for q = HL / H. The cubic is 0 at q = 0 and its coefficients add up to 1 at q = 1, so
  // any eta from 0 to 1 has its root in this interval.
  const float q = Find_Root_Brent([&](float t) { return eta - ((0.11116f * t - 0.47719f) * t + 1.36603f) * t; }, 0, 1,
                                  1.0e-6f, br);
  HL = q * H;
  auto tch = [&](float G) {
    const double g = G, l1 = HL;
    const double s = std::pow(g, 5) + 2.69269 * std::pow(g, 4) * l1 + 2.42843 * std::pow(g, 3) * l1 * l1 +
                     4.47163 * g * g * std::pow(l1, 3) + 0.07842 * g * std::pow(l1, 4) + std::pow(l1, 5);
    return static_cast<float>(H - std::pow(std::max(s, 0.0), 0.2));
  };
  // The root is bracketed: at G = 0 the combined width is HL, which is not above H, and at G = H
  // it is at least H.
  HG = Find_Root_Brent(tch, 0, H, 1.0e-6f, br);
  return true;
}

// Brent's method: interpolation where it converges well, bisection otherwise. bracketed is false
// when both ends have the same strict sign; the search still runs, but the value returned need not
// be a root then.
float Find_Root_Brent(const std::function<float(float)>& func, float x1, float x2, float tolerance, bool& bracketed) {
  float a = x1, b = x2, c = x2, d = 0, e = 0;
  float fa = func(a), fb = func(b);
  bracketed = !((fa > 0 && fb > 0) || (fa < 0 && fb < 0));
  // Giving c the sign of b makes the first pass set c to the other end, a. If fb is already 0, c
  // stays at b, the interval has no length and b is returned at once.
  float fc = fb;
  for (int iter = 0; iter < 100; ++iter) {
    if ((fb > 0 && fc > 0) || (fb < 0 && fc < 0)) c = a, fc = fa, d = e = b - a;
    // Keeps the best estimate in b, with the root between b and c.
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b, b = c, c = a;
      fa = fb, fb = fc, fc = fa;
    }
    const float tol1 = 6.0e-8f * std::fabs(b) + 0.5f * tolerance;
    const float xm = 0.5f * (c - b);
    if (std::fabs(xm) < tol1 || std::fabs(fb) < 3.0e-8f) return b;
    if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
      float p, q, r;
      const float s = fb / fa;
      // With a and c equal there are just two distinct points, so a secant step is taken; with
      // three, inverse quadratic interpolation.
      if (std::fabs(a - c) < 3.0e-8f) {
        p = 2 * xm * s, q = 1 - s;
      } else {
        q = fa / fc, r = fb / fc;
        p = s * (2 * xm * q * (q - r) - (b - a) * (r - 1));
        q = (q - 1) * (r - 1) * (s - 1);
      }
      if (p > 0) q = -q;
      p = std::fabs(p);
      // An interpolated step is accepted when it stays well inside the bracket and is less than
      // half the step before last; otherwise the interval is halved. This prevents a series of
      // tiny steps.
      if (2 * p < std::min(3 * xm * q - std::fabs(tol1 * q), std::fabs(e * q))) e = d, d = p / q;
      else d = xm, e = d;
    } else {
      d = xm, e = d;
    }
    a = b, fa = fb;
    // Moves by at least tol1 towards the middle of the bracket, so that b cannot stall next to the
    // root.
    b += std::fabs(d) > tol1 ? d : std::copysign(tol1, xm);
    fb = func(b);
  }
  return b;
}

}  // namespace TELK_Peak_Fitting
