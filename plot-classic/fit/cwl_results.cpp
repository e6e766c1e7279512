// What a constant-wavelength fit leaves: the rewritten control file, the
// result file, the result window with the rows of the growing result
// tables, the fit curves as patterns, the simulation of a profile and the
// Thompson-Cox-Hastings decomposition of the widths.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/fit/search_fit.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/file_commands.h"
#include "plot-classic/writers/text_files.h"

namespace cardomex {

namespace fio = fortran_io;
namespace pf = TELK_Peak_Fitting;
using fio::write_F;
using fio::write_I;

namespace {

constexpr float Pi = 3.14159265f;

// Fw.d of the result file's fixed columns; a value the field cannot hold in
// F (counts of 1e7 and more in F10.2) goes into the same width in an
// exponent form with as many digits as fit, which a fixed-format F field
// reads back.
std::string column_F(double v, int w, int d) {
  // write_F fills a field that is too narrow with asterisks, which is what is looked for.
  // 12345678.9 in F10.2 needs eleven characters and becomes 1.2346E+07.
  std::string s = write_F(v, w, d);
  if (s.find('*') == std::string::npos) return s;
  // An exponent form takes six characters besides its decimals, hence the start at w - 6. A minus
  // sign costs one more, so -12345678.9 in ten columns fails with four decimals and fits with
  // three, -1.235E+07. When nothing fits, the asterisks are returned.
  for (int k = w - 6; k >= 1; --k)
    if (std::string e = fio::write_ES(v, w, k); e.find('*') == std::string::npos) return e;
  return s;
}

bool screen_run(const Cardomex& c) { return !(c.command_file_mode && nobody_to_answer()); }

// A missing file gives an empty vector, not an error; start_result_tables takes that as the sign
// to make a new head.
std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> v;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    v.push_back(cardomex_files::file_text(l));
  }
  return v;
}

// Trailing blanks and line ends go and one newline is put back, so an entry that brings its own
// newline does not add a blank line, while an empty entry does.
std::string joined(const std::vector<std::string>& v) {
  std::string t;
  for (const auto& l : v) t += text::rtrim(l, " \n\r") + "\n";
  return t;
}

// The lines added at the end of the file (created when missing): the file is
// replaced whole, so one that cannot take them stays as it was.
bool append_lines(const std::string& path, const std::vector<std::string>& lines, std::string& why) {
  std::string text;
  if (platform::file_exists(path)) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream old;
    old << in.rdbuf();
    if (!in.good() && !in.eof()) {
      why = "cannot read '" + path + "'";
      return false;
    }
    text = old.str();
    // Without this a table whose last line has no newline would get the first new row glued onto
    // that line.
    if (!text.empty() && text.back() != '\n') text += '\n';
  }
  text += joined(lines);
  if (cardomex_files::replace_text_file(path, text, &why)) return true;
  why = "cannot write '" + path + "'" + (why.empty() ? "" : ": " + why);
  return false;
}

// Nine global values and Nbac heights come first; from the index returned, the four values are
// position, intensity, width shift and eta shift. With two background points peak 0 starts at 11
// and peak 1 at 15.
int first_of_peak(const pf::CW_Fit& f, int k) { return f.Nbac + 9 + 4 * k; }  // 0-based

}  // namespace

// ---- Rewritten control file and result file -----------------------------------------------

bool cwl_output_files(Cardomex& c, std::string& why) {
  // The two files are written one after the other: if the ".new" file cannot be replaced the
  // result file is not attempted, and if the second fails the first has already changed.
  auto& m = cwl_module(c);
  const auto& f = m.fit;
  const auto& v = f.Fit_Vector;
  std::ostringstream o;
  o << " => TITLE: " << platform::file_name_part(trim(m.fit_data_file)) << "\n";
  o << "! Ang_init   Ang_fin  Nbac Npeak  Ncyc  Inte  Inst  Jobt  Cont Weight Corr Constr  Percent   IRF\n";
  // The range and the counts are taken from the fit, the cycles, weighting and constraint from the
  // starting setup. Columns have fixed widths in the order of the heading above, so a value added
  // here shifts those after it.
  o << write_F(f.Bac_Pos.front(), 10, 4) << write_F(f.Bac_Pos.back(), 10, 4) << write_I(f.Nbac, 6)
    << write_I(f.Nact, 6) << write_I(m.setup.Ncyc, 6) << write_I(m.Inte, 6) << write_I(m.Inst, 6)
    << write_I(m.Jobt, 6) << write_I(m.Cont, 6) << write_I(m.setup.Weight, 6) << write_I(f.Fit_Cond.Corrmax, 6) << " "
    << write_I(m.setup.Constr ? 1 : 0, 6) << "   " << write_I(std::lround(m.setup.Percent), 6)
    << write_I(m.create_irf_file ? 1 : 0, 6) << "\n";
  o << write_F(m.setup.Lambda1, 12, 6) << write_F(m.setup.Lambda2, 12, 6) << "  <=  Lambda1 & Lambda2\n";
  o << "!  Global Profile Parameters:\n";
  static const char* lab[] = {" <= Asymmetry parameter(S_L) &    ", " <= Asymmetry parameter(D_L) &    ",
                              " <= Parameter  U             &    ", " <= Parameter  V             &    ",
                              " <= Parameter  W             &    ", " <= Parameter  Z             &    ",
                              " <= Parameter Eta0           &    ", " <= Parameter  X             &    "};
  // Value 0 is the doublet ratio and has its own label, so lab is read one place behind: n = 1
  // takes lab[0], n = 8 takes lab[7]. calcul_fwhm and calcul_eta index the vector in this same
  // order.
  for (int n = 0; n < 9; ++n)
    o << write_F(v.Values[n], 16, 6) << "    " << write_I(v.Codes[n], 2) << "     "
      << (n == 0 ? std::string(" <= Kalph2/Kalph1 ratio      &  Flag ") : std::string(lab[n - 1]) + "\"  ") << "\n";
  o << "!  Background Parameters:\n!    2Theta/TOF/Energy   Background    Flag\n";
  for (int j = 0; j < f.Nbac; ++j)
    o << write_F(f.Bac_Pos[j], 14, 4) << write_F(v.Values[9 + j], 14, 4) << write_I(v.Codes[9 + j], 6) << "\n";
  o << "!  Reflection Parameters:\n!       2Theta     Intensity    Shift-FWHM     Shift-Eta    Flags \n";
  for (int k = 0; k < f.Nact; ++k) {
    const int i = first_of_peak(f, k);
    o << write_F(v.Values[i], 14, 6) << write_F(v.Values[i + 1], 14, 2) << write_F(v.Values[i + 2], 14, 6)
      << write_F(v.Values[i + 3], 14, 6);
    for (int q = 0; q < 4; ++q) o << write_I(v.Codes[i + q], 3);
    o << "\n";
  }
  o << "!  Chi2 = " << fio::write_G(f.Fit_Chi2, 14, 6) << "\n";
  if (!cardomex_files::replace_text_file(m.file_code + "_PF.new", o.str(), &why)) return false;

  // The result file.
  const auto& d = f.Data;
  const int n = d.Nobs, npk = f.Nact;
  float ymin = n > 0 ? d.Y_Obs[0] : 0.0f, ymax = ymin;
  for (int i = 0; i < n; ++i) ymin = std::min(ymin, d.Y_Obs[i]), ymax = std::max(ymax, d.Y_Obs[i]);
  std::ostringstream r;
  if (m.control_file_mode) {
    const std::string t = text::rtrim(m.title, " \n\r");
    r << (t.find("=> TITLE:") != std::string::npos ? t : " => TITLE: " + t) << "\n";
  } else {
    r << " => TITLE: " << text::rtrim(c.title, " \t\r\n") << "\n";
  }
  r << " => Data file name: " << trim(m.fit_data_file) << "\n";
  r << " => Instrm        : " << write_I(m.fit_data_format, 4) << "\n";
  r << " => Lambda(1&2)   : " << write_F(m.setup.Lambda1, 9, 5) << write_F(m.setup.Lambda2, 9, 5) << "\n";
  r << " => Numb.of.points: " << write_I(n, 9) << "\n";
  r << " => Numb.of.peaks : " << write_I(npk, 9) << "\n";
  r << "    2Theta     Yobs     Ycalc  Yobs-Ycal    Backg    Bragg     Posr  Intensity   FWHM    Eta\n";
  for (int i = 0; i < n; ++i) {
    const float yc = d.Y_Calc[i];
    r << column_F(d.X[i], 10, 4) << column_F(d.Y_Obs[i], 10, 2) << column_F(yc, 10, 2)
      << column_F(ymin - 0.2f * (ymax - ymin) + (d.Y_Obs[i] - yc), 10, 2) << column_F(f.Fit_Bgr[i], 10, 2);
    // The peak list shares the lines of the points: line i also holds peak i while there are peaks
    // left. Its marks stand 10 % of the range below the minimum, between the pattern and the zero
    // line of the difference.
    if (i < npk) {
      const int p = first_of_peak(f, i);
      r << column_F(v.Values[p], 10, 4) << column_F(ymin - 0.1f * (ymax - ymin), 10, 2) << " "
        << column_F(v.Values[p + 1], 10, 2) << column_F(f.Work[i].Fwhm, 8, 4) << column_F(f.Work[i].Eta, 8, 4);
    }
    r << "\n";
  }
  return cardomex_files::replace_text_file(cwl_result_file(m.fit_data_file), r.str(), &why);
}

// ---- Thompson-Cox-Hastings ----------------------------------------------------------------

float zbrent(const std::function<float(float)>& f, float x1, float x2, float tol, bool& read_ok) {
  return pf::Find_Root_Brent(f, x1, x2, tol, read_ok);
}

// The mixing rises steadily from 0 at q = 0 to 1 at q = 1, so for an eta inside 0 to 1 the
// interval used by tch_decomposition holds one root. At q = 0.5 the mixing is 0.5776.
float feta(const Cwl_Module& m, float q) { return m.tch_eta - (1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q); }

float fgau(const Cwl_Module& m, float hg) {
  // The polynomial is the fifth power of the total width. At hg = 0 it leaves the Lorentzian width
  // alone, and at hg equal to the total it gives at least that total, which is the sign change
  // zbrent needs.
  const float l = m.tch_hl;
  const double g = hg;
  const float s = static_cast<float>(std::pow(g, 5) + 2.69269 * std::pow(g, 4) * l + 2.42843 * std::pow(g, 3) * l * l +
                                     4.47163 * g * g * std::pow(l, 3) + 0.07842 * g * std::pow(l, 4) + std::pow(l, 5));
  return m.tch_fwhm - std::pow(std::max(s, 0.0f), 0.2f);
}

// Two searches in a fixed order: the mixing alone gives HL/H, and the Gaussian search then needs
// the HL stored in m. For h = 0.1 and eta = 0.5776 the ratio is 0.5, hl 0.05 and hg about 0.0698.
// hg and hl are set after both succeed, but the scratch values in m change also on failure.
bool tch_decomposition(Cwl_Module& m, float h, float eta, float& hg, float& hl) {
  m.tch_fwhm = h, m.tch_eta = eta;
  bool br = false;
  m.tch_ratio = zbrent([&](float q) { return feta(m, q); }, 0, 1, 1.0e-6f, br);
  if (!br) return false;
  m.tch_hl = m.tch_ratio * h;
  m.tch_hg = zbrent([&](float g) { return fgau(m, g); }, 0, h, 1.0e-6f, br);
  if (!br) return false;
  hg = m.tch_hg, hl = m.tch_hl;
  return true;
}

// ---- Result window and result tables ------------------------------------------------------

namespace {

// The lines of one fit's results: the window's, and those added to or
// replacing the rows of the tables (".REF", ".RST", ".IRF", ".IPC").
struct Result_Tables {
  std::vector<std::string> W;    // window lines
  std::vector<std::string> ref;  // lines added to ".REF"
  // irf holds the whole table and replaces the file; ref and ipc hold lines to append. rst is one
  // or the other according to rst_rewrite.
  std::vector<std::string> rst, irf, ipc;
  bool angular = false, rst_rewrite = false;
  // ipc_written says there are lines to add, ipc_whole that no peak stopped the calculation; a
  // table can be written without being whole.
  bool ipc_file_existed = false, ipc_written = false, ipc_whole = false;
  std::string rst_path, irf_path, ipc_path;
  float wave1 = 0, wave2 = 0;
};

// The head of a new ".RST": the data file, the program's wavelengths and
// the columns.
std::vector<std::string> rst_header(Cardomex& c) {
  auto& m = cwl_module(c);
  const float wave1 = c.default_wavelength, wave2 = c.second_wavelength;
  // These four lines and the two pushed below make a head of six, the number start_result_tables
  // protects when it drops rows; change both together.
  std::vector<std::string> h = {"! Cardomex profile fitting results:",
                                "!   data file: " + platform::file_name_part(trim(m.fit_data_file)),
                                "!    wave (A): " + ("  " + write_F(wave1, 10, 5)) + "  " + write_F(wave2, 10, 5) +
                                    "  " + write_F(c.lambda_ratio, 10, 5),
                                "!"};
  // The d column exists when there is a wavelength, under the same test as in peak_result_rows, so
  // heads and rows agree.
  if (wave1 > 1.0e-6f) {
    h.push_back("!   2theta(deg.) sig_2th        d(A)   Intensity     sig_int         FWHM    FWHM_sig         ETA     ETA_sig");
    h.push_back("!" + std::string(114, '-'));
  } else {
    h.push_back("!   2theta(deg.) sig_2th    Intensity     sig_int         FWHM    FWHM_sig         ETA     ETA_sig");
    h.push_back("!" + std::string(103, '-'));
  }
  return h;
}

// The ".RST" and ".IRF" tables as they stand, with their headers; a
// repeated fit drops the rows of the previous one.
Result_Tables start_result_tables(Cardomex& c) {
  auto& m = cwl_module(c);
  auto& f = m.fit;
  Result_Tables t;
  t.angular = c.x_space == 1;
  t.rst_path = m.file_code + "_PF.RST", t.irf_path = m.file_code + "_PF.IRF";
  t.ipc_path = m.file_code + "_PF.IPC";
  t.ipc_file_existed = m.ipc_file_existed;
  // the program's wavelengths, not the fit's: a control file may give others
  t.wave1 = c.default_wavelength, t.wave2 = c.second_wavelength;
  // ".RST" is read back only when a repeated fit replaces its rows.
  const bool rst_new = !platform::file_exists(t.rst_path);
  t.rst_rewrite = m.fit_shown && !rst_new;
  // In the remaining angular case, an existing table and a first fit, rst stays empty here and the
  // rows made later are appended to the file as it is.
  if (t.angular && (rst_new || t.rst_rewrite)) {
    if (t.rst_rewrite) t.rst = read_lines(t.rst_path);
    if (t.rst.empty()) t.rst = rst_header(c);
  }
  if (m.create_irf_file) {
    t.irf = read_lines(t.irf_path);
    if (t.irf.empty())
      t.irf = {"! Resolution function (IRESO=8) : 2theta(deg.)  HG(deg.)   HL(deg.)     S_L    D_L",
               "     " + write_I(f.Nact, 3) + "      ! <<== include number of points in the following list"};
  }
  // A repeated fit replaces the rows of the previous one.
  auto drop_last = [&](std::vector<std::string>& v, std::size_t keep_head) {
    // Takes up to Npeak rows from the end without cutting into the head: nine lines with a head of
    // six and Npeak 5 lose three. The inner min keeps the unsigned subtraction from wrapping when
    // the table is shorter than its head.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(m.Npeak), v.size() - std::min(v.size(), keep_head));
    v.resize(v.size() - n);
  };
  if (t.rst_rewrite && t.angular) drop_last(t.rst, 6);
  if (m.fit_shown && m.create_irf_file && m.irf_requested_before) drop_last(t.irf, 2);
  return t;
}

// The title, the range, the global parameters and the background points;
// then the column heads of the peaks.
void result_header_lines(Cardomex& c, Result_Tables& t) {
  auto& m = cwl_module(c);
  auto& f = m.fit;
  const auto& v = f.Fit_Vector;
  auto& W = t.W;
  t.ref.push_back("");
  t.ref.push_back(" => TITLE: " + trim(m.fit_data_file));
  if (m.fit_shown) W.insert(W.end(), {"", std::string(120, '-'), ""});
  W.push_back("");
  W.push_back(" Data file            : " + trim(m.fit_data_file));
  if (!m.control_file_mode) {
    W.push_back(" => TITLE: " + trim(m.fit_data_file));
  } else {
    W.push_back(" Input parameters file: " + trim(m.fit_input_file));
    W.push_back(" ");
    W.push_back(" => TITLE: " + platform::file_name_part(trim(m.fit_data_file)));
  }
  W.push_back("! 2Theta(in)    2Theta(fin)    No. of Peaks ");
  W.push_back(write_F(f.Bac_Pos.front(), 12, 4) + write_F(f.Bac_Pos.back(), 12, 4) + write_I(f.Nact, 9));
  W.push_back(" => Wave (A)                :" + write_F(t.wave1, 14, 6) + write_F(t.wave2, 14, 6));
  static const char* g[] = {" => Kalph2/Kalph1 ratio     :", " => Asymmetry parameter(S_L):",
                            " => Asymmetry parameter(D_L):", " => Parameter  U            :",
                            " => Parameter  V            :", " => Parameter  W            :",
                            " => Parameter  Z            :", " => Parameter Eta0          :",
                            " => Parameter  X            :"};
  for (int n = 0; n < 9; ++n) W.push_back(g[n] + write_F(v.Values[n], 14, 6) + write_F(v.Sigmas[n], 14, 6));
  W.push_back("   Scatt. Variable       Background           Sigma");
  for (int j = 0; j < f.Nbac; ++j)
    W.push_back(write_F(f.Bac_Pos[j], 18, 4) + write_F(v.Values[9 + j], 18, 4) + write_F(v.Sigmas[9 + j], 18, 4));
  t.ref.push_back("!   Position      Sigma     Intensity       Sigma       FWHM        Sigma       Eta         Sigma"
                  "       HG**2          HG        HL       Beta_G       Beta_L       Beta        Imax");
  W.push_back("");
  W.push_back("!   Position      Sigma     Intensity       Sigma     Shf_FWHM       Sigma     Shf_Eta       Sigma"
              "        FWHM       Sigma         eta       Sigma       HG**2          HG          HL      Beta_G"
              "      Beta_L        Beta        Imax");
}

// One row a peak in the window and the tables; false (after a box) when a
// width cannot be split into its Gaussian and Lorentzian parts.
bool peak_result_rows(Cardomex& c, Result_Tables& t) {
  // Appends as it goes, so when a peak fails the rows of the peaks before it are still in t and
  // are written by write_result_tables.
  auto& m = cwl_module(c);
  auto& f = m.fit;
  const auto& v = f.Fit_Vector;
  for (int k = 0; k < f.Nact; ++k) {
    const int p = first_of_peak(f, k);
    const auto& w = f.Work[k];
    const auto& S = v.Sigmas;
    // The sigmas of U, V, W and Z (3 to 6), weighted with the derivatives of the width, and that
    // of the peak's own shift add in squares; correlations between parameters do not enter.
    const float sH = std::sqrt(std::pow(S[3] * w.Der[0], 2.0f) + std::pow(S[4] * w.Der[1], 2.0f) +
                               std::pow(S[5] * w.Der[2], 2.0f) + std::pow(S[6] * w.Der[3], 2.0f) + S[p + 2] * S[p + 2]);
    // eta is Eta0 + X times 2theta + shift, so the sigma of X counts times the position. Sigmas of
    // 0.0001 for X and 0.003 for Eta0 at 40 degrees, with none on the shift, give 0.005.
    const float sE = std::sqrt(std::pow(S[8] * v.Values[p], 2.0f) + S[7] * S[7] + S[p + 3] * S[p + 3]);
    // The model's height at the peak position, without derivatives; -1 because that abscissa need
    // not be a fitted point. Area over height is a first breadth, kept for a profile that is not
    // Voigtian and replaced below otherwise.
    const float imax = sum_pv_peaks(f, -1, v.Values[p], f.Fit_Vector, false);
    float beta = imax != 0 ? v.Values[p + 1] / imax : 0.0f;
    const float H = w.Fwhm, eta = w.Eta;
    const std::string head = write_F(v.Values[p], 12, 6) + write_F(S[p], 12, 6) + " " + write_F(v.Values[p + 1], 12, 2) +
                             write_F(S[p + 1], 12, 2) + " ";
    const std::string shifts = write_F(v.Values[p + 2], 12, 6) + write_F(S[p + 2], 12, 6) +
                               write_F(v.Values[p + 3], 12, 6) + write_F(S[p + 3], 12, 6);
    const std::string widths = write_F(H, 12, 6) + write_F(sH, 12, 6) + write_F(eta, 12, 6) + write_F(sE, 12, 6);
    // Outside these limits asterisks stand in for the components; the peak still gets its row and
    // the loop goes on.
    if (H < 1.0e-6f || eta > 1 || eta < 0) {
      const std::string st = "    ******    ******    ******    ******";
      t.ref.push_back(head + widths + st + write_F(beta, 12, 6) + " " + write_F(imax, 12, 1));
      t.W.push_back(head + shifts + widths + st + write_F(beta, 12, 6) + " " + write_F(imax, 12, 2));
      if (m.create_irf_file)
        t.irf.push_back(" " + write_F(v.Values[p], 12, 6) + " " + "    ******    ******" + write_F(v.Values[1], 12, 6) +
                        write_F(v.Values[2], 12, 6));
    } else {
      float hg = 0, hl = 0;
      if (!tch_decomposition(m, H, eta, hg, hl)) {
        message(c, " Wrong values to apply T.C.H. formulae !!", "Cardomex message:");
        return false;
      }
      const float bL = hl * Pi / 2, bG = 0.5f * hg * std::sqrt(Pi / std::log(2.0f));
      // Breadth of the whole pseudo-Voigt from its width and mixing: it becomes pi/2 times H at
      // eta = 1 and 1.0645 times H at eta = 0.
      beta = 0.5f * Pi * H / (eta + (1 - eta) * std::sqrt(Pi * std::log(2.0f)));
      const std::string tail = write_F(hg * hg, 12, 6) + write_F(hg, 12, 6) + write_F(hl, 12, 6) + write_F(bG, 12, 6) +
                               write_F(bL, 12, 6) + write_F(beta, 12, 6) + write_F(imax, 12, 2);
      t.ref.push_back(head + widths + tail);
      t.W.push_back(head + shifts + widths + tail);
      if (m.create_irf_file)
        t.irf.push_back(" " + write_F(v.Values[p], 12, 6) + " " + write_F(hg, 12, 6) + write_F(hl, 12, 6) +
                        write_F(v.Values[1], 12, 6) + write_F(v.Values[2], 12, 6));
    }
    if (t.angular) {
      std::string row = write_F(v.Values[p], 12, 6) + write_F(S[p], 12, 6);
      // Bragg's law with theta as half the position: a wavelength of 1.54056 at 60 degrees gives d
      // = 1.54056.
      if (t.wave1 > 1.0e-6f) row += write_F(t.wave1 / (2 * std::sin(v.Values[p] * Pi / 360)), 12, 5);
      t.rst.push_back(row + write_F(v.Values[p + 1], 12, 2) + write_F(S[p + 1], 12, 2) + " " + widths);
    }
  }
  return true;
}

// The agreement factors, then the intrinsic profile components when the
// resolution file is loaded; false when those could not all be made.
bool agreement_and_components(Cardomex& c, Result_Tables& t) {
  auto& m = cwl_module(c);
  auto& f = m.fit;
  const auto& d = f.Data;
  double sa = 0, so = 0, sw = 0;
  for (int i = 0; i < d.Nobs; ++i) {
    const double r = d.Y_Obs[i] - d.Y_Calc[i];
    sa += std::fabs(r), so += d.Y_Obs[i], sw += f.Fit_Weights[i] * r * r;
  }
  // The sum of observed values is the denominator for both, which equals the weighted sum of
  // squares when the weights are 1/y. A pattern summing to zero gives 0 instead of a division.
  const double rp = so != 0 ? 100 * sa / so : 0, rwp = so > 0 ? 100 * std::sqrt(sw / so) : 0;
  // With 1000 points, 20 free parameters and a sum of 980000 this is 100 x sqrt(980 / 980000) =
  // 3.16. More parameters than points count as zero.
  const double rexp = so > 0 ? 100 * std::sqrt(std::max(0.0, double(d.Nobs - f.Fit_Cond.Free_Count)) / so) : 0;
  // these two go to the window at their full width of 256
  const auto full = [](std::string l) { return l.resize(256, ' '), l; };
  t.W.push_back(full("!     Rp(%)    Rwp(%)     Rexp(%)       Chi2 "));
  t.W.push_back(full(write_F(rp, 10, 1) + write_F(rwp, 10, 1) + "  " + write_F(rexp, 10, 4) + "  " +
                     fio::write_G(f.Fit_Chi2, 14, 6)));
  if (!(c.irf.irf_loaded && m.create_ipc_file)) return true;
  // Not a failure: returning true keeps the list of output files in the window.
  if (!t.angular) {
    message(c, "!! Data are not angular dispersive: IRF corrections can not be performed !!", "Cardomex message:");
    return true;
  }
  // Set before the call, so that the lines of a calculation that stops at a peak are still
  // appended to the table.
  t.ipc_written = true;
  t.ipc_whole = cwl_intrinsic_components(c, !t.ipc_file_existed, t.W, t.ipc);
  return t.ipc_whole;
}

// The names of the files a fit writes.
void output_file_lines(Cardomex& c, Result_Tables& t) {
  auto& m = cwl_module(c);
  const std::string B = cwl_file_code(platform::file_name_part(trim(m.fit_data_file)));
  t.W.insert(t.W.end(), {"", " Output files:", "    . " + B + "_PF.new:  input file with refined parameters ",
                         "    . " + B + "_PF.out:  summary of the fitting procedure",
                         "    . " + B + "_PF.ref:  refined profile parameters (positions, intensities, H ... and sigmas)",
                         "    . " + B + "_PF.xrf:  calculated and observed profiles"});
  if (m.create_irf_file) t.W.push_back("    . " + B + "_PF.IRF:  instrumental resolution file");
  else if (m.create_ipc_file) t.W.push_back("    . " + B + "_PF.IPC:  intrinsic profile components");
  t.W.push_back(std::string(80, '*'));
}

// The tables, each written whole.
bool write_result_tables(Cardomex& c, Result_Tables& t, std::string& why) {
  // Stops at the first table that cannot be written; those before it have by then been changed, in
  // the order ".REF", ".RST", ".IRF", ".IPC".
  auto& m = cwl_module(c);
  if (!append_lines(m.file_code + "_PF.REF", t.ref, why)) return false;
  if (t.angular && !(t.rst_rewrite ? cardomex_files::replace_text_file(t.rst_path, joined(t.rst), &why)
                                   : append_lines(t.rst_path, t.rst, why)))
    return false;
  if (m.create_irf_file) {
    // The count line gives the number of rows that follow.
    int rows = 0;
    // Counted from the table itself and not from the number of peaks, since it can also hold rows
    // of earlier fits; blank lines do not count.
    for (std::size_t k = 2; k < t.irf.size(); ++k) rows += !trim(t.irf[k]).empty();
    if (t.irf.size() >= 2)
      t.irf[1] = "     " + write_I(rows, 3) + "      ! <<== include number of points in the following list";
    if (!platform::replace_file(t.irf_path, joined(t.irf), &why)) return false;
  }
  if (t.ipc_written) {
    if (!append_lines(t.ipc_path, t.ipc, why)) return false;
    if (t.ipc_whole) message(c, cwl_file_code(m.fit_data_file) + "_PF.IPC FILE has been created", "Cardomex message:");
  }
  return true;
}

// The window lines kept with the fit's results and shown in the result window.
void show_result_lines(Cardomex& c, const std::vector<std::string>& W) {
  auto& m = cwl_module(c);
  m.result_lines.insert(m.result_lines.end(), W.begin(), W.end());
  if (!screen_run(c)) return;
  if (!rwkit::window_exists(m.result_window)) {
    m.result_window = rwkit::create_window("Constant wavelength data profile refinement:", 0.5, 0.05, 0.45, 0.35, {},
                                           rwkit::load_icon("cardomex_icon"));
    if (m.result_window) rwkit::capture_mouse_events(m.result_window, drag_proc, rwkit::MouseTextDrag);
  }
  for (const auto& l : W) {
    // The length 256 marks the agreement lines padded in agreement_and_components; the others lose
    // their trailing blanks.
    const std::string r = l.size() == 256 ? l : text::rtrim(l, " \n\r");
    rwkit::write_scroll_line(m.result_window, r, r.empty() ? 0 : -1);
  }
}

}  // namespace

bool cwl_open_result_tables(Cardomex& c, std::string& why) {
  auto& m = cwl_module(c);
  const std::string ref = m.file_code + "_PF.REF", rst = m.file_code + "_PF.RST", ipc = m.file_code + "_PF.IPC";
  // Has to be noted before the table is created below; otherwise the new empty file would pass for
  // an old one and its explanatory head would be left out.
  m.ipc_file_existed = platform::file_exists(ipc);
  const auto create = [&](const std::string& path, const std::string& text) {
    if (platform::file_exists(path) || cardomex_files::replace_text_file(path, text, &why)) return true;
    why = "cannot write '" + path + "'" + (why.empty() ? "" : ": " + why);
    return false;
  };
  if (!create(ref, "")) return false;
  if (c.x_space == 1 && !create(rst, joined(rst_header(c)))) return false;
  if (m.create_ipc_file && c.irf.irf_loaded && c.x_space == 1 && !create(ipc, "")) return false;
  return true;
}

bool cwl_xrf_output_window(Cardomex& c, std::string& why) {
  // The order matters: the tables are read back before rows are made, and the window is filled
  // after the files are written, so a failed write leaves the window untouched.
  Result_Tables t = start_result_tables(c);
  result_header_lines(c, t);
  // If a peak's width cannot be split, the agreement factors and the file list are left out, yet
  // what was collected is written and true is returned.
  const bool whole = peak_result_rows(c, t) && agreement_and_components(c, t);
  if (whole) output_file_lines(c, t);
  if (!write_result_tables(c, t, why)) return false;
  show_result_lines(c, t.W);
  return true;
}

// ---- Fit curves as patterns ---------------------------------------------------------------

float sum_pv_peaks(TELK_Peak_Fitting::CW_Fit& f, int i, float x, TELK_Peak_Fitting::LSQ_State_Vector_Type& v,
                   bool der) {
  return pf::CW_Profile_Point(f, i, x, v, der);
}

void cwl_sub_profile(const TELK_Peak_Fitting::CW_Fit& f, int n, std::span<const float> x, int npk,
                     std::vector<std::vector<float>>& sub) {
  // x must hold at least n points, as first(n) requires. The fitted background is added to the
  // peak curves afterwards, point by point, so Fit_Bgr has to cover the same n points.
  const int peaks = std::min(npk, f.Nact);
  sub.assign(static_cast<std::size_t>(std::max(0, peaks)), {});
  for (int k = 0; k < peaks; ++k) {
    std::vector<float>& one = sub[static_cast<std::size_t>(k)];
    pf::CW_Peak_Curve(f, k, x.first(static_cast<std::size_t>(n)), one, 25);  // the sub-profile's window
    for (int i = 0; i < n; ++i) one[i] += f.Fit_Bgr[i];
  }
}

void cwl_fit_final_plot(Cardomex& c, int status) {
  // Rebuilds the pattern table from slot 0: the observed points, the single peaks, the calculated
  // and difference curves when status is 0, then the peak marks. The order fixes both the pattern
  // numbers and which curves are dropped when room runs out.
  auto& m = cwl_module(c);
  const auto& f = m.fit;
  const auto& d = f.Data;
  const int n = d.Nobs;
  const std::string folder = platform::folder_part(trim(m.fit_data_file));
  // the pattern fitted: its title heads every file, as it stands when written
  const int current = std::clamp(c.selected_pattern, 1, std::max(1, c.nb_patterns));
  auto path_of = [&](const std::string& name) { return folder.empty() ? name : folder + "/" + name; };
  auto write = [&](const std::string& path, const std::string& comment, const std::vector<float>& x,
                   const std::vector<float>& y) {
    std::ostringstream o;
    // its leading blanks kept
    o << "! TITLE: " << text::rtrim(c.pat[static_cast<std::size_t>(current - 1)].file.short_name, " \t\r\n") << "\n";
    if (!comment.empty()) o << comment << "\n";
    for (std::size_t i = 0; i < x.size(); ++i) o << "  " << write_F(x[i], 12, 5) << "  " << write_F(y[i], 12, 5) << "\n";
    std::string why;
    if (!cardomex_files::replace_text_file(path, o.str(), &why)) message(c, "! " + why, "Cardomex message:");
  };
  // pattern 1 keeps its path and format: a later fit is named after its data
  const Data_File_Features first = c.pat.empty() ? Data_File_Features{} : c.pat[0].file;
  // Both the number of curves added so far and the next free slot. With a max_patterns of 10 the
  // tenth curve is refused (np = 9).
  int np = 0;
  // a new pattern's number equal to the table's size: the curve and its file are skipped
  auto room = [&] { return !((np > 0 && np + 1 >= c.max_patterns) || np >= static_cast<int>(c.pat.size())); };
  auto add = [&](const std::string& name, const std::string& shown, const std::vector<float>& x,
                 const std::vector<float>& y, Plot_Style st) -> bool {
    if (!room()) return false;
    Pattern& p = c.pat[np];
    p = Pattern{};
    store(p, x, y, std::vector<float>(x.size(), 1.0f));
    p.file = {1, name, shown, {}};
    if (np == 0 && !trim(first.file_name).empty()) p.file = first, p.file.short_name = shown;
    p.fit_result = true;  // spans the fitted range, keeps its pen there
    p.longueur_d_onde = m.setup.Lambda1;
    // colour, marker and line; the slot keeps its pen width
    if (np < static_cast<int>(c.style.size())) st.pen_width = c.style[np].pen_width, c.style[np] = st;
    ++np;
    return true;
  };
  std::vector<float> x(d.X.begin(), d.X.begin() + n), yo(d.Y_Obs.begin(), d.Y_Obs.begin() + n),
      yc(d.Y_Calc.begin(), d.Y_Calc.begin() + n);
  // The extremes are widened here and live in the module, so the offsets of the difference curve
  // and the marks follow the patterns fitted so far, not just this one.
  for (const float y : yo) m.fit_ymin = std::min(m.fit_ymin, y), m.fit_ymax = std::max(m.fit_ymax, y);
  const float range = m.fit_yrange = m.fit_ymax - m.fit_ymin;
  write("cdmx_fit.dom", "", x, yo);
  add("cdmx_fit.dom", "Yobs", x, yo, {255, 4, 1.5f, 0, 1});
  const float lo = f.Bac_Pos.front(), hi = f.Bac_Pos.back();
  // Peak curves: the files of the previous fit of this run go first; no
  // other file of the folder is touched. A fit without peak curves keeps them.
  if (f.Nact > 1 && f.Nact + 4 < c.max_patterns) {
    // The condition above keeps four places beside the peaks, for the observed, calculated,
    // difference and mark curves. The list is emptied after the deletions, as the names added
    // below are those the next fit removes.
    for (const auto& old : m.peak_files) platform::delete_file(old);
    m.peak_files.clear();
    std::vector<std::vector<float>> sub;
    cwl_sub_profile(f, n, x, f.Nact, sub);
    for (int k = 0; k < f.Nact; ++k) {
      const float pos = f.Fit_Vector.Values[first_of_peak(f, k)];
      // A peak at or beyond an end of the range gets no curve, but the file numbers still follow
      // the fit: with peak 2 of three outside, peak_1.xy and peak_3.xy are written.
      if (!(pos > lo && pos < hi) || !room()) continue;
      const std::vector<float>& one = sub[static_cast<std::size_t>(k)];
      const std::string name = "peak_" + std::to_string(k + 1) + ".xy";
      const std::string path = path_of(name);
      write(path, "! Peak: " + write_I(k + 1, 2), x, one);
      m.peak_files.push_back(path);
      add(path, name, x, one, {c.style.size() > static_cast<std::size_t>(np) ? c.style[np].colour : 0, 1, 0, 1, 1});
    }
  }
  if (status == 0 && room()) {
    write(path_of("cdmx_fit.cal"),
          "! Calculated profile with " + write_I(f.Nact, 2) + (f.Nact == 1 ? " peak" : " peaks"), x, yc);
    add(path_of("cdmx_fit.cal"), "cdmx_fit.cal", x, yc, {0, 1, 0, 1, 1});
    std::vector<float> diff(n);
    for (int i = 0; i < n; ++i) diff[i] = yo[i] - yc[i] + m.fit_ymin - 0.2f * range;
    if (room()) {
      write(path_of("obs_calc.xy"), "! Yobs - Ycalc ", x, diff);
      add(path_of("obs_calc.xy"), "Yobs-Ycalc", x, diff, {16711680, 1, 0, 1, 1});
    }
  }
  std::vector<float> mx, my;
  for (int k = 0; k < f.Nact; ++k) {
    const float pos = f.Fit_Vector.Values[first_of_peak(f, k)];
    if (!(pos > lo && pos < hi)) continue;
    mx.push_back(pos), my.push_back(m.fit_ymin - 0.1f * range);
  }
  if (room()) {
    write(path_of("peaks.xy"), "! peaks position", mx, my);
    add(path_of("peaks.xy"), "peaks positions", mx, my, {32768, 8, 2.5f, 0, 1});
    // np has just been raised by add, so it is the 1-based number of the marks pattern.
    c.peak_marks_pattern = np;
  }
  // Slots beyond the curves are emptied so that nothing of the former patterns remains in them.
  for (int k = np; k < static_cast<int>(c.pat.size()); ++k) c.pat[k] = Pattern{};
  c.nb_patterns = c.nb_selected_patterns = np;
  c.selected_pattern = 1;
  styles_of_their_own(c);
  c.rietveld_plot = false;
  c.zoom_on = c.focus_active = c.range_from_command = false;
  calcul_extrema(c);
}

// ---- Simulation --------------------------------------------------------------------------

float calcul_fwhm(const Cwl_Module& m, float x, int k) {
  // U, V and W go under a root, then Z over the cosine and the peak's shift are added. A negative
  // sum under the root counts as zero. W = 0.01 alone with a shift of 0.02 gives 0.12.
  const auto& v = m.fit.Fit_Vector.Values;
  const float th = x * Pi / 360, t = std::tan(th);
  const int p = first_of_peak(m.fit, k);
  return std::sqrt(std::max(0.0f, (v[3] * t + v[4]) * t + v[5])) + v[6] / std::cos(th) + v[p + 2];
}

float calcul_eta(const Cwl_Module& m, float x, int k) {
  const auto& v = m.fit.Fit_Vector.Values;
  return v[7] + v[8] * x + v[first_of_peak(m.fit, k) + 3];
}

float calcul_pv_function(float x, float pos, float h, float eta) {
  // Both shapes have unit area, so multiplying by the intensity gives a peak of that area; h must
  // not be zero. A pure Lorentzian of width 0.1 is 6.37 high at its centre.
  const float d = x - pos, ln2 = std::log(2.0f);
  const float L = (2 / (Pi * h)) / (1 + 4 * d * d / (h * h));
  const float G = (2 * std::sqrt(ln2 / Pi) / h) * std::exp(-4 * ln2 * d * d / (h * h));
  return eta * L + (1 - eta) * G;
}

int determination_nombre_de_points(const Cwl_Module& m) {
  float hmin = 999999.0f;
  for (int k = 0; k < m.fit.Nact; ++k)
    hmin = std::min(hmin, calcul_fwhm(m, m.fit.Fit_Vector.Values[first_of_peak(m.fit, k)], k));
  // With a width of zero or less the division below has no meaning; 0 points then lead the
  // simulation to write an empty profile.
  if (!(hmin > 0)) return 0;
  // Twenty points to the narrowest width, rounded before the multiplication: a range of 1.03
  // degrees at a width of 0.1 counts as 10 widths and gives 200 points.
  return 20 * static_cast<int>(std::lround((m.fit.Bac_Pos.back() - m.fit.Bac_Pos.front()) / hmin));
}

float backa_cwl(std::span<const float> pos, std::span<const float> h, float x) {
  const std::size_t n = std::min(pos.size(), h.size());
  if (n == 0) return 0;
  if (n == 1) return h[0];
  // The first interval holding x (the lower one on a shared point); outside
  // them all, the heights of points 1 and 2 over the span of the points.
  for (std::size_t i = 0; i + 1 < n; ++i)
    if (pos[i] <= x && x <= pos[i + 1]) return h[i] + (h[i + 1] - h[i]) * (x - pos[i]) / (pos[i + 1] - pos[i]);
  // For points 10, 20, 40 with heights 100, 80, 120, x = 30 gives 100 from the loop, and x = 43
  // gives 100 - 20 x 33 / 30 = 78 here.
  return h[0] + (h[1] - h[0]) * (x - pos[0]) / (pos[n - 1] - pos[0]);
}

bool cwl_profile_simulation(Cardomex& c, std::string& why) {
  auto& m = cwl_module(c);
  const auto& f = m.fit;
  const int n = determination_nombre_de_points(m);
  const float a = f.Bac_Pos.front(), b = f.Bac_Pos.back();
  std::ostringstream total;
  // With one peak its curve would equal the total, so no separate one is collected.
  std::vector<std::ostringstream> each(f.Nact > 1 ? static_cast<std::size_t>(f.Nact) : 0);
  // the background between the points as read: only a fit moves the outer
  // ones to the ends of its data
  std::vector<float> bac_pos(f.Bac_Pos), heights(f.Fit_Vector.Values.begin() + 9, f.Fit_Vector.Values.begin() + 9 + f.Nbac);
  // The positions as read are used when the counts agree, so the index j is valid in both lists.
  if (m.setup.Bac_Points.size() == bac_pos.size())
    for (std::size_t j = 0; j < bac_pos.size(); ++j) bac_pos[j] = m.setup.Bac_Points[j][0];
  for (int i = 0; i < n; ++i) {
    const float x = n > 1 ? a + static_cast<float>(i) * (b - a) / static_cast<float>(n - 1) : a;
    const float bg = backa_cwl(bac_pos, heights, x);
    float sum = 0;
    for (int k = 0; k < f.Nact; ++k) {
      // Width and mixing are taken at x and not at the peak's position, so the shape changes
      // gradually along the curve. The scratch values shared with tch_decomposition are
      // overwritten.
      m.tch_fwhm = calcul_fwhm(m, x, k);
      m.tch_eta = calcul_eta(m, x, k);
      const int p = first_of_peak(f, k);
      const float yj = calcul_pv_function(x, f.Fit_Vector.Values[p], m.tch_fwhm, m.tch_eta) * f.Fit_Vector.Values[p + 1];
      sum += yj;
      if (f.Nact > 1) each[k] << write_F(x, 15, 5) << write_F(bg + yj, 15, 5) << "\n";
    }
    total << write_F(x, 15, 5) << write_F(bg + sum, 15, 5) << "\n";
  }
  // The total goes first; a failure there leaves the single-peak files alone, a later one leaves
  // those already written in place.
  if (!cardomex_files::replace_text_file("profile.som", total.str(), &why)) return false;
  for (int k = 0; k < static_cast<int>(each.size()); ++k)
    if (!cardomex_files::replace_text_file("profile_" + std::to_string(k + 1) + ".sim", each[k].str(), &why))
      return false;
  return true;
}

}  // namespace cardomex
