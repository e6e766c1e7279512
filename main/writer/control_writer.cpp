/*
 * Turns the refinement model back into the text of its control file, and writes the phase block of
 * a search's solution. The text grows in one Out value handed from section to section, which also
 * keeps the first line with a non-finite number and the reason for a refusal. text_of runs the
 * sections in the order of the file; built_text first makes a copy with encoded codes and layer
 * coordinates in angstroms where needed, so the caller's model stays unchanged. Write_Control_File
 * can have the reader parse the result from a temporary file before the target is replaced.
 */
#include "main/writer/control_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <variant>
#include <vector>

#include "lib/maths/strings/findfmt.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/codes/refinement_codes.h"
#include "main/model/background_coefficients.h"
#include "main/model/rigid_model.h"
#include "main/reader/control_reader.h"
#include "main/writer/mode_blocks.h"
#include "platform/os.h"

namespace Pcr_Writer {

namespace fio = fortran_io;
namespace CS = TELK_Crystallographic_Symmetry;
namespace SU = TELK_String_Utilities;
using Run_Model::Atom_Record;
using Run_Model::Control_File_Model;
using Run_Model::Pattern_Record;
using Run_Model::Phase_Pattern_Record;
using Run_Model::Phase_Record;
using V = fio::Value;
namespace PS = Run_Model::Phase_Slot;
namespace AS = Run_Model::Atom_Slot;

namespace {

// The next existing file of a numbered series name_NNN (a multi-pattern
// sequential series): the numbers after the last "_" up to its last "." are
// increased, with their width, until name + ext exists; the name itself when
// none does, or when it is no numbered name.
std::string next_numbered_name(const std::string& name, const std::string& ext) {
  // For "run_007" the underscore is at 3, three digits follow and k0 is 7; if "run_009" is the
  // next file with this extension, the result is "run_009". A name with no underscore, nothing
  // after it or other characters among the digits is returned as it came.
  const std::size_t u = name.rfind('_');
  if (u == std::string::npos) return name;
  const std::size_t d = name.rfind('.');
  // A dot counts as the end of the number only when it comes after the last underscore: in
  // "a.b_012" the digits run to the end of the name.
  const std::size_t end = d != std::string::npos && d > u ? d : name.size();
  const std::size_t n = end - u - 1;
  // Nine digits at most keep the number and the power of ten built from it well inside a long
  // long.
  if (n < 1 || n > 9) return name;
  const std::string digits = name.substr(u + 1, n);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return name;
  const long long k0 = std::stoll(digits);
  long long top = 1;
  for (std::size_t i = 0; i < n; ++i) top *= 10;
  const std::string head = name.substr(0, u + 1);
  auto numbered = [&](long long k) {
    std::string t = std::to_string(k);
    // The padding restores the width, 8 becoming "008" in a series of three digits. It needs a k
    // with no more than n digits, which the test against top guarantees; otherwise the subtraction
    // would wrap round.
    return head + std::string(n - t.size(), '0') + t;
  };
  // The lowest number above k0 with a file: the folder's names of the series
  // (same width, so sorted by number) rather than one look-up per number.
  const std::string folder = platform::folder_part(head), stem = platform::file_name_part(head);
  for (const std::string& f : platform::files_with_extension(folder.empty() ? "." : folder, ext)) {
    // The length is compared first: prefix, n digits and extension must fill the file name
    // exactly. This drops "run_0070.dat" from a series of three digits.
    if (f.size() != stem.size() + n + ext.size() || f.compare(0, stem.size(), stem) != 0) continue;
    const std::string num = f.substr(stem.size(), n);
    if (num.find_first_not_of("0123456789") != std::string::npos) continue;
    const long long k = std::stoll(num);
    if (k > k0 && k <= top - 1) return numbered(k);
  }
  return numbered(k0);
}

// Significant digits a value keeps where its field's decimals would lose them.
constexpr int kDigits = 5;

V as_int(int v) { return static_cast<long long>(v); }
// Reals stay floats inside the value, because Out::formatted recognises them by that type when it
// looks for numbers that are not finite.
V as_real(float v) { return v; }
V as_text(const std::string& s) { return s; }

// The file being built, line by line; the first non-finite value stops it.
struct Out {
  std::string text;
  std::string bad;  // what was not finite
  std::string why;  // a section not written by this program
  bool solution = false;  // a search's solution file: its own phase and atom lines

  void line(const std::string& s) {
    text += s;
    text += '\n';
  }
  // Values are consumed in the order of the format, and a slash in the format starts a new line,
  // so one call can write several lines. The number and order of the values must match the format
  // string, which the compiler cannot check.
  void formatted(std::string_view fmt, const std::vector<V>& values) {
    const std::size_t start = text.size();
    // The reader splits lines at blanks: no number runs into the one before;
    // a value keeps the digits that the format's decimals would lose.
    fio::append_format(text, fmt, values, true, kDigits);
    // The check runs after the text is appended so that bad can quote everything this call wrote.
    // Only the first such text is kept. Writing goes on to the end, and built_text refuses the
    // result afterwards.
    for (const V& v : values) {
      const float* x = std::get_if<float>(&v);
      if (x && !std::isfinite(*x) && bad.empty()) bad = text.substr(start);
    }
    text += '\n';
  }
  // Returns false so that a caller can leave with "return o.unsupported(...)". The first reason is
  // kept; a later one does not replace it.
  bool unsupported(const std::string& what) {
    if (why.empty()) why = what;
    return false;
  }
};

std::string trimmed(const std::string& s) { return text::rtrim(s); }

// The model keeps the size and the sign of Nba apart, and the file holds them as one number. The
// sign also selects the kind of background, so the tests in the functions below use this signed
// value: 5 with a negative sign is -5, the Chebychev case.
int signed_nba(const Pattern_Record& p) { return p.Nba_Sign < 0 ? -p.Nba : p.Nba; }

// Numbers of pattern parameters count from 1 here and in glb_run; the arrays behind them count
// from 0.
float glb(const Pattern_Record& p, int i) { return p.Glb[static_cast<std::size_t>(i - 1)]; }
float glc(const Pattern_Record& p, int i) { return p.Glb_Code[static_cast<std::size_t>(i - 1)]; }

// Values of parameters first..first+n-1 of a pattern, then their codes.
std::vector<V> glb_run(const Pattern_Record& p, int first, int n, bool codes = true) {
  // Values first and codes second matches formats such as "(6F12.3/6F12.2)": glb_run(p, 14, 6)
  // gives parameters 14 to 19 for the first line and their six codes for the line below.
  std::vector<V> v;
  for (int i = 0; i < n; ++i) v.push_back(as_real(glb(p, first + i)));
  if (codes)
    for (int i = 0; i < n; ++i) v.push_back(as_real(glc(p, first + i)));
  return v;
}

// Values of the given phase slots, then their codes.
std::vector<V> slot_run(const Phase_Pattern_Record& pp, std::initializer_list<int> slots, bool codes = true) {
  // The slots are written in the order given, which need not be ascending: a list such as 12, 13,
  // 14, 35, 36, 37 fills six neighbouring columns from two separate ranges.
  std::vector<V> v;
  for (int s : slots) v.push_back(as_real(pp.Slots.Par(s)));
  if (codes)
    for (int s : slots) v.push_back(as_real(pp.Slots.Code(s)));
  return v;
}

void weight_line(Out& o, const Control_File_Model& m, int k) {
  // at() throws when the pattern has no entry of weights; built_text catches that and reports it
  // as a text that could not be built.
  const auto& w = m.Arrays.WGHT.at(static_cast<std::size_t>(k - 1));
  std::vector<V> v{as_text("WGHT ")};
  for (float c : w.Coef) v.push_back(as_real(c));
  v.push_back(as_text(w.Refine ? "  refine" : "  fixed"));
  o.formatted("(A,6F9.4,A)", v);
}

void vary_fix(Out& o, const Pattern_Record& p, bool bang_after_fix) {
  if (p.Vary_Flag) {
    o.line("!");
    o.line(trimmed(p.Vary_Line));
  }
  if (p.Fix_Flag) {
    o.line(trimmed(p.Fix_Line));
    if (bang_after_fix) o.line("!");
  }
}

// Job, file-name and output-switch lines.
void job_lines(Out& o, const Control_File_Model& m, bool single, int pcr, int opt, int aut) {
  const int np = m.Npatt;
  // Two layouts exist. The single one puts the switches of the job and of its only pattern on one
  // line; the other writes the flags and weights of the patterns, then the switches of the job,
  // then one line of switches per pattern. The reader has to meet the same layout throughout, so
  // the same flag is passed to the later sections.
  if (single) {
    const Pattern_Record& p = m.Pattern(1);
    o.line("!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut");
    o.formatted("(19I4)", {as_int(p.Job), as_int(p.Npr), as_int(m.Nph), as_int(signed_nba(p)), as_int(p.Nex), as_int(p.Nsc), as_int(p.Nor), as_int(m.Dum), as_int(p.Iwg),
                   as_int(p.Ilo), as_int(m.Ias), as_int(p.Res), as_int(p.Ste), as_int(m.Nre), as_int(m.Cry), as_int(p.Uni), as_int(p.Cor), as_int(opt), as_int(aut)});
    // The weight coefficients exist in the file only for Iwg 3 and follow the switches at once; in
    // the other layout they come after the switch lines of all the patterns.
    if (p.Iwg == 3) weight_line(o, m, 1);
  } else {
    std::vector<V> flags{as_text("NPATT  "), as_int(np)};
    for (int k = 1; k <= np; ++k) flags.push_back(as_int(m.Pattern(k).Pat_Flag));
    o.line(trimmed(fio::format("(A,I5,6X,90I2)", flags)) + " <- Flags for patterns (1:refined, 0: excluded)");
    std::vector<V> w{as_text("W_PAT  ")};
    for (int k = 1; k <= np; ++k) w.push_back(as_real(m.Pattern(k).W_PAT));
    o.formatted("(A,90F6.3)", w);
    o.line("!Nph Dum Ias Nre Cry Opt Aut");
    o.formatted("(17I4)", {as_int(m.Nph), as_int(m.Dum), as_int(m.Ias), as_int(m.Nre), as_int(m.Cry), as_int(opt), as_int(aut)});
    o.line("!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int");
    for (int k = 1; k <= np; ++k) {
      const Pattern_Record& p = m.Pattern(k);
      o.formatted("(14I4,A,I2)", {as_int(p.Job), as_int(p.Npr), as_int(signed_nba(p)), as_int(p.Nex), as_int(p.Nsc), as_int(p.Nor), as_int(p.Iwg), as_int(p.Ilo),
                          as_int(p.Res), as_int(p.Ste), as_int(p.Uni), as_int(p.Cor), as_int(p.Anm), as_int(p.Int ? 1 : 0), as_text("  !-> Patt#:"), as_int(k)});
    }
    o.line("!");
    for (int k = 1; k <= np; ++k)
      if (m.Pattern(k).Iwg == 3) weight_line(o, m, k);
    o.line("!File names of data(patterns) files");
    // In a sequential series over several patterns the file written now serves the next run, so
    // each data name moves on to the next existing number. In other jobs the names are written as
    // they are.
    const bool advance = m.Seq_Mode == 1 && m.Multi_Pattern_Seq;
    for (int k = 1; k <= np; ++k) {
      const std::string name = trimmed(m.Pattern(k).Dat_Name), ext = trimmed(m.Pattern(k).Dat_Ext);
      o.line((advance ? next_numbered_name(name, ext) : name) + ext);
    }
  }
  o.line("!");
  for (int k = 1; k <= np; ++k)
    if (m.Pattern(k).Res != 0) {
      o.formatted("(A,I3)", {as_text("!  Resolution file for Pattern# "), as_int(k)});
      o.line(trimmed(m.Pattern(k).Irf_Name));
    }
  // A series that starts its .seq afresh (Rpa -3, -5) appends in the next runs.
  const int rpa = m.Rpa == -3 || m.Rpa == -5 ? -2 : m.Rpa;
  if (single && np == 1) {
    const Pattern_Record& p = m.Pattern(1);
    o.line("!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana");
    o.formatted("(17I4)", {as_int(p.Ipr), as_int(p.Ppl), as_int(p.Ioc), as_int(m.Mat), as_int(pcr), as_int(p.Ls1), as_int(p.Ls2), as_int(p.Ls3), as_int(m.NLI), as_int(p.Prf),
                   as_int(p.Ins), as_int(rpa), as_int(m.Sym), as_int(p.Hkl), as_int(p.Fou), as_int(m.Sho), as_int(p.Ana)});
    // The name of the profile file belongs directly below the switch line that asks for it with
    // Ipr -2. In the layout for several patterns it therefore stands between the lines of two
    // patterns.
    if (p.Ipr == -2) {
      o.line("!  File name (or filecode) of the *.spr file containing profile points information");
      o.line(p.Spr_Name);
    }
  } else {
    o.line("!Mat Pcr NLI Rpa Sym Sho");
    o.formatted("(6I4)", {as_int(m.Mat), as_int(pcr), as_int(m.NLI), as_int(rpa), as_int(m.Sym), as_int(m.Sho)});
    o.line("!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana");
    for (int k = 1; k <= np; ++k) {
      const Pattern_Record& p = m.Pattern(k);
      o.formatted("(11I4,A,I2)", {as_int(p.Ipr), as_int(p.Ppl), as_int(p.Ioc), as_int(p.Ls1), as_int(p.Ls2), as_int(p.Ls3), as_int(p.Prf), as_int(p.Ins), as_int(p.Hkl),
                          as_int(p.Fou), as_int(p.Ana), as_text("  !-> Patt#:"), as_int(k)});
      if (p.Ipr == -2) {
        o.line("!  File name of the *.spr file containing profile points information");
        o.line(p.Spr_Name);
      }
    }
  }
  o.line("!");
}

// The block of a pattern of intensity sets (Uni 10).
void sets_block(Out& o, const Control_File_Model& m, const Pattern_Record& p) {
  const auto& s = p.Sets;
  // The heading is chosen by the switches: with no incident spectrum, absorption model or detector
  // efficiency the sets are headed as monochromatic data, otherwise as Laue patterns. The headings
  // are comments; the line of values has the same form in both cases.
  const bool mono = s.Inc_Spect == 0 && s.Abs_Model == 0 && s.Det_Eff == 0;
  if (mono) {
    o.line("!   Information about Monochromatic multiphasic single crystals");
    o.line("! SXtal_Sets  Inc_Spect. Abs_Model  Det_Eff  SinTheta/L(min)   SinTheta/L(max)    Delta(SinT/Lamb)");
  } else {
    o.line("!   Information about Laue patterns");
    o.line("! Laue_Sets   Inc_Spect. Abs_Model  Det_Eff  SinTheta/L(min)   SinTheta/L(max)    Delta(SinT/Lamb)");
  }
  o.formatted("(4I10,3F17.5)", {as_int(s.Laue_Sets), as_int(s.Inc_Spect), as_int(s.Abs_Model), as_int(s.Det_Eff), as_real(s.Stl_Min), as_real(s.Stl_Max),
                        as_real(s.Delta_Stl)});
  o.line("!   List of Intensity files:");
  for (const auto& f : s.Files) o.line("     " + trimmed(f));
  if (p.Vary_Flag) {
    o.line("!");
    o.line(trimmed(p.Vary_Line));
  }
  if (p.Fix_Flag) {
    o.line(trimmed(p.Fix_Line));
    o.line("!");
  }
  // g and c count from 0, so g[12] is parameter 13. In this kind of pattern 1 to 12 are the
  // detector efficiency, 13 to 16 the exponential absorption, 17 to 28 and 29 to 40 its horizontal
  // and vertical series, and 41 onwards the incident spectrum.
  const auto& g = p.Glb;
  const auto& c = p.Glb_Code;
  // Takes a parameter number counted from 1 and writes six values without codes: six(17) writes
  // g[16] to g[21]. The codes of these series are not in the file; the headings point to VARY
  // instead.
  auto six = [&](int first) {
    o.formatted("(6F12.5)", {as_real(g[first - 1]), as_real(g[first]), as_real(g[first + 1]), as_real(g[first + 2]), as_real(g[first + 3]), as_real(g[first + 4])});
  };
  // The spectrum takes one of three forms: 2 names a histogram file and writes no coefficients, 1
  // writes sixty coefficients in ten lines of six, parameters 41 to 100, and other values except 0
  // write one line per tabulated wavelength with its flux and code.
  if (s.Inc_Spect == 2) {
    o.line("! The incident spectrum is fixed and stored in the file below");
    o.line("W_HISTOGRAM  " + trimmed(s.Histogram_File));
    o.line("!");
  } else if (s.Inc_Spect == 1) {
    o.line("!");
    o.line("! Chebychev coefficients for modelling the incident spectrum (up to 60 values) ");
    o.line("! Codes are hidden, for refining use: VARY flux_n (max: VARY flux_60)");
    o.line("!   Lambda_min     Lambda_max    Lambda_norm");
    o.formatted("(3F15.5)", {as_real(s.Lambda_Min), as_real(s.Lambda_Max), as_real(s.Lambda_Norm)});
    o.line("!");
    for (int i = 0; i < 10; ++i) six(41 + 6 * i);
  } else if (s.Inc_Spect != 0) {
    o.line("!");
    o.line("! Histogram coefficients for interpolating the incident spectrum ");
    o.line("!    Wavelength         Flux             Code");
    for (std::size_t i = 0; i < s.Spectrum_Lambda.size(); ++i)
      o.formatted("(2F15.5,F15.2)", {as_real(s.Spectrum_Lambda[i]), as_real(g[40 + i]), as_real(c[40 + i])});
  }
  if (s.Abs_Model == 1) {
    o.line("!");
    o.line("! Coefficients for modelling the absorption correction");
    o.line("! A, B, C, D coefficients (exponential) and codes");
    o.formatted("(4F12.5)", {as_real(g[12]), as_real(g[13]), as_real(g[14]), as_real(g[15])});
    o.formatted("(4F12.2)", {as_real(c[12]), as_real(c[13]), as_real(c[14]), as_real(c[15])});
    o.line("! Absorption Chebychev coefficients for horizontal variable ");
    o.line("! Codes are hidden, for refining use: VARY abs_n (max: VARY abs_12)");
    six(17), six(23);
    o.line("! Absorption Chebychev coefficients for vertical variable ");
    six(29), six(35);
    o.line("!");
  } else if (s.Abs_Model == 2) {
    o.line("!");
    o.line("! Absorption Coefficients for pseudo-spherical correction ");
    // The same parameters, from 13 on, serve this correction, six of them instead of four. Unlike
    // the series above, their codes are written.
    six(13);
    o.formatted("(6F12.2)", {as_real(c[12]), as_real(c[13]), as_real(c[14]), as_real(c[15]), as_real(c[16]), as_real(c[17])});
  }
  if (s.Det_Eff == 1) {
    o.line("!");
    o.line("! Detector Efficiency correction coefficients ... (codes hidden, use VARY eff_n)");
    if (p.Job == 0 || p.Job == 2) o.line("! The First coefficient is the synchrotron polarisation: rho ");
    six(1), six(7);
  }
  (void)m;
}

// Instrument and data-kind block of each pattern.
bool instrument_blocks(Out& o, const Control_File_Model& m) {
  for (int k = 1; k <= m.Npatt; ++k) {
    const Pattern_Record& p = m.Pattern(k);
    // Patterns of integrated intensities have no instrument block unless they are intensity sets,
    // and those get their block whatever Cry is. The test on Cry must therefore come after the one
    // for Uni 10.
    if (p.Int && p.Uni != 10) continue;
    if (p.Uni == 10) {
      sets_block(o, m, p);
      continue;
    }
    if (m.Cry != 0) continue;
    if (p.Uni == 1 || p.Uni == 2) {
      o.formatted("(A,I3)", {as_text("!  Bkpos        Wdt    Iabscor for Pattern#"), as_int(k)});
      o.formatted("(F12.3,F8.2,I6)", {as_real(p.Bkpos), as_real(p.Wdt), as_int(p.Iabscor)});
      vary_fix(o, p, false);
      continue;
    }
    // Two switches travel as signs. With Iabscor 4 a muR of 0.8 is written as -0.8, and with
    // Ratio_Neg 1 a ratio of 0.5 is written as -0.5; the second sign also announces the U, V, W
    // values of the second wavelength in each phase's block.
    const float mur = p.Iabscor == 4 ? -p.muR[0] : p.muR[0];
    const float ratio = p.Ratio_Neg == 1 ? -p.Lambda_Weight[1] : p.Lambda_Weight[1];
    o.formatted("(A,A,I2)", {as_text("! Lambda1  Lambda2    Ratio"),
                     as_text("    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt#"), as_int(k)});
    o.formatted("(2F9.6,F9.5,F9.3,3F8.4,F8.2,1X,F9.4,F8.4)", {as_real(p.Lambda[0]), as_real(p.Lambda[1]), as_real(ratio), as_real(p.Bkpos), as_real(p.Wdt),
                                                      as_real(p.Cthm), as_real(mur), as_real(p.AsyLim), as_real(p.Rpolarz), as_real(p.muR[1])});
    vary_fix(o, p, false);
    o.line("!");
  }
  return true;
}

// Cycle line, background points, excluded regions, scattering factors and
// the count of refined parameters.
void cycle_lines(Out& o, const Control_File_Model& m, bool single, int n_refined) {
  const std::string head = "!NCY  Eps  R_at  R_an  R_pr  R_gl";
  // The cycle count, Eps and the four relaxation factors open the line in every layout; a single
  // pattern adds its range to the same line, several patterns get a range line each.
  std::vector<V> cyc{as_int(m.NCY), as_real(m.Eps), as_real(m.Relax[0]), as_real(m.Relax[1]), as_real(m.Relax[2]), as_real(m.Relax[3])};
  if (single) {
    const Pattern_Record& p = m.Pattern(1);
    auto with = [&](std::vector<V> extra) {
      std::vector<V> v = cyc;
      v.insert(v.end(), extra.begin(), extra.end());
      return v;
    };
    // The range fields depend on the kind of abscissa: PSD and Sent0 exist only for Uni 0, 3 and
    // 4, and intensity sets have no range at all. Each case pairs its own heading with its own
    // format, so a new field has to go into both.
    switch (p.Uni) {
      case 1:
        o.line(head + "    TOF-min      <Step>       TOF-max ");
        o.formatted("(I3,1X,5(F5.2,1X),3f12.4)", with({as_real(p.Thmin), as_real(p.Step), as_real(p.Thmax)}));
        break;
      case 10:
        o.line(head);
        o.formatted("(I3,1X,5(F5.2,1X),3f12.4)", cyc);
        break;
      case 0:
      case 3:  // Q and 1/d: the range line of 2theta, which the reader reads for them
      case 4:
        o.line(head + "     Thmin       Step       Thmax    PSD    Sent0");
        o.formatted("(I3,1X,5(F5.2,1X),f11.4,f11.6,f11.4,2F8.3)",
            with({as_real(p.Thmin), as_real(p.Step), as_real(p.Thmax), as_real(p.PSD), as_real(p.Sent0)}));
        break;
      case 2:
        o.line(head + "      Emin       <Step>       Emax    ");
        o.formatted("(I3,1X,5(F5.2,1X),f11.4,f11.6,f11.4)", with({as_real(p.Thmin), as_real(p.Step), as_real(p.Thmax)}));
        break;
      default:
        break;
    }
  } else {
    o.line(head);
    o.formatted("(I3,1X,5(F5.2,1X))", cyc);
    for (int k = 1; k <= m.Npatt; ++k) {
      const Pattern_Record& p = m.Pattern(k);
      // Integrated intensities have no measured range, so such a pattern gets no line here and the
      // numbers in the headings may skip one.
      if (p.Int) continue;
      if (p.Uni == 1) {
        o.formatted("(A,I2)", {as_text("!    TOF-min      <Step>       TOF-max  -> Patt#:"), as_int(k)});
        o.formatted("(3F12.4)", {as_real(p.Thmin), as_real(p.Step), as_real(p.Thmax)});
      } else if (p.Uni == 0 || p.Uni == 3 || p.Uni == 4) {
        o.formatted("(A,I2)", {as_text("!     Thmin       Step       Thmax    PSD    Sent0  -> Patt#:"), as_int(k)});
        o.formatted("(F11.4,F11.6,F11.4,2F8.3)", {as_real(p.Thmin), as_real(p.Step), as_real(p.Thmax), as_real(p.PSD), as_real(p.Sent0)});
      } else if (p.Uni == 2) {
        // An energy range has no PSD or Sent0 fields.
        o.formatted("(A,I2)", {as_text("!      Emin      <Step>       Emax    -> Patt#:"), as_int(k)});
        o.formatted("(F11.4,F11.6,F11.4,2F8.3)", {as_real(p.Thmin), as_real(p.Step), as_real(p.Thmax)});
      }
    }
  }
  o.line("!");
  if (m.Cry == 0)
    for (int k = 1; k <= m.Npatt; ++k) {
      const Pattern_Record& p = m.Pattern(k);
      const int nba = signed_nba(p);
      // Values from 2 up and below -5 mean a background given by points; those between are the
      // functional forms that zero_and_background writes. Nba 12 gives twelve lines with position,
      // height and code, and -12 gives twelve lines without codes.
      if (nba < -5 || nba >= 2) {
        o.formatted("(A,I3)", {as_text("!2Theta/TOF/E(Kev)   Background  for Pattern#"), as_int(k)});
        for (int i = 1; i <= std::abs(nba); ++i) {
          // The height of point i is pattern parameter 13 + i, so the first point is parameter 14,
          // the same place where the coefficients of the functional backgrounds start.
          const float x = p.Bkpos_Points.at(static_cast<std::size_t>(i - 1));
          if (nba < 0) o.formatted("(2(1X,F14.4))", {as_real(x), as_real(glb(p, 13 + i))});
          else o.formatted("(2(1X,F14.4),F14.2)", {as_real(x), as_real(glb(p, 13 + i)), as_real(glc(p, 13 + i))});
        }
        o.line("! ");
      }
      if (p.Nex >= 1) {
        o.formatted("(A,I3)", {as_text("! Excluded regions (LowT  HighT) for Pattern#"), as_int(k)});
        for (int j = 0; j < p.Nex; ++j)
          o.formatted("(2F12.2)", {as_real(p.Excl_Low.at(static_cast<std::size_t>(j))), as_real(p.Excl_High.at(static_cast<std::size_t>(j)))});
        o.line("! ");
      }
    }
  for (int k = 1; k <= m.Npatt; ++k) {
    const Pattern_Record& p = m.Pattern(k);
    if (p.Nsc == 0) continue;
    o.formatted("(A,I3)", {as_text("! Additional scattering factors for Pattern#"), as_int(k)});
    const int job = std::abs(p.Job);
    for (const auto& e : p.Sf) {
      o.formatted("(A,1X,F10.5,1X,F10.5,I4)", {as_text(text::fit(e.Sf_Label, 4)), as_real(e.Sf_Anom_Real), as_real(e.Sf_Anom_Imag), as_int(e.Sf_Kind)});
      // A negative Nsc means a table for each label, a positive one a set of coefficients. The
      // table has no count in the file and is closed by the line with -100.0, so leaving that line
      // out would let the reader take the lines that follow as further points.
      if (p.Nsc < 0) {
        for (int i = 0; i < e.Sf_Tab_N; ++i)
          o.formatted("(F8.3,1X,F12.5)", {as_real(e.Sf_Tab_X.at(static_cast<std::size_t>(i))), as_real(e.Sf_Coef.at(static_cast<std::size_t>(i)))});
        // Neutron lengths and anomalous terms have no table, nor its end mark.
        if (!(e.Sf_Kind == 2 || (e.Sf_Kind == 0 && (job == 1 || job == 3)))) o.line("  -100.0");
      } else {
        const bool xjob = p.Job == 0 || p.Job == 2;
        // Coefficients follow the label for X-ray jobs (0 and 2) unless the kind is 2, and for
        // other jobs when the kind is neither 0 nor 2. The last part adds kind 0 for Job 4 or -4.
        // The remaining entries consist of the label line alone.
        if ((e.Sf_Kind != 2 && (xjob || e.Sf_Kind != 0)) || (e.Sf_Kind == 0 && !xjob && job == 4)) {
          // Each pair fills the first two of nine fields and zeros fill the rest, the same width
          // as the line of coefficients below.
          for (std::size_t i = 0; i < e.Sf_Pair_X.size() && i < e.Sf_Pair_Y.size(); ++i)
            o.formatted("(8(F12.5,1X),F12.5)", {as_real(e.Sf_Pair_X[i]), as_real(e.Sf_Pair_Y[i]), as_real(0), as_real(0), as_real(0), as_real(0), as_real(0), as_real(0), as_real(0)});
          std::vector<V> c;
          for (int i = 0; i < 9; ++i)
            c.push_back(as_real(i < static_cast<int>(e.Sf_Coef.size()) ? e.Sf_Coef[static_cast<std::size_t>(i)] : 0.0f));
          o.formatted("(8(F12.5,1X),F12.5)", c);
        }
      }
    }
  }
  o.line("!");
  // Takes the count passed in rather than the model's own, because text_of may set it to 0 for an
  // automatic start.
  o.formatted("(I8,A)", {as_int(n_refined), as_text("    !Number of refined parameters")});
}

// Zero-shift and geometry lines and the background coefficients.
void zero_and_background(Out& o, const Control_File_Model& m) {
  // The lines from here on describe a powder pattern, so jobs with Cry not 0 write none of them;
  // patterns of integrated intensities are left out one by one below.
  if (m.Cry != 0) return;
  for (int k = 1; k <= m.Npatt; ++k) {
    const Pattern_Record& p = m.Pattern(k);
    if (p.Int) continue;
    o.line("!");
    if (p.Uni == 0 || p.Uni == 3 || p.Uni == 4) {
      o.formatted("(A,A,I2)", {as_text("!  Zero    Code    SyCos    Code   SySin"), as_text("    Code  Lambda     Code MORE ->Patt#"), as_int(k)});
      // Zero shift and the two sample shifts are parameters 1 to 3, but the wavelength is
      // parameter 9; 4 to 8 are taken by the thermal part of a time-of-flight calibration. MORE at
      // the end announces the optional blocks further down.
      o.formatted("(3(F9.5,f7.1),f9.6,f8.2,i4)", {as_real(glb(p, 1)), as_real(glc(p, 1)), as_real(glb(p, 2)), as_real(glc(p, 2)), as_real(glb(p, 3)),
                                          as_real(glc(p, 3)), as_real(glb(p, 9)), as_real(glc(p, 9)), as_int(p.MORE)});
    } else if (p.Uni == 1 || p.Uni == 2) {
      const bool tof = p.Uni == 1;
      const float bank = p.TwoTheta_Bank;
      // With these resolution files the parameters hold shifts only. The line starting with "!"
      // shows the instrument's value plus the shift to the user and is skipped on reading; the
      // line after it holds the shifts. A Zero_i of 2.5 with a shift of 0.1 shows 2.6 in the
      // comment and 0.1 in the values.
      if (tof && (p.Res == 5 || p.Res == 6)) {
        if (p.Res == 5) {
          o.line("!    Zero_i+SHF    Dtt1_i+SHF    Dtt2_i+SHF    TwoThetaBank (Only shifts are refined)");
          o.formatted("(A,4F14.5)", {as_text("!"), as_real(p.Zero_i + glb(p, 1)), as_real(p.Dtt1_i + glb(p, 2)), as_real(p.Dtt2_i + glb(p, 3)),
                             as_real(p.TwoThetaBank_i)});
        } else {
          o.line("! Zero_i+SHF      Dtt1_i+SHF     TwoThetaBank (Only shifts are refined)");
          o.formatted("(A,3F14.5)", {as_text("!"), as_real(p.Zero_i + glb(p, 1)), as_real(p.Dtt1_i + glb(p, 2)), as_real(p.TwoThetaBank_i)});
        }
      } else if (!tof && p.Res != 0) {
        o.line("!    Zero_i+SHF    StE1_i+SHF    StE2_i+SHF    TwoThetaBank (Only shifts are refined)");
        o.formatted("(A,4F14.5)", {as_text("!"), as_real(p.Zero_i + glb(p, 1)), as_real(p.Dtt1_i + glb(p, 2)), as_real(p.Dtt2_i + glb(p, 3)),
                           as_real(p.TwoThetaBank_i)});
      }
      if (tof) {
        o.formatted("(A,A,I2)", {as_text("!    Zero    Code      Dtt1    Code"), as_text("      Dtt2    Code   2ThetaBank  -> Patt#"), as_int(k)});
        o.formatted("(3(F10.3,f8.2),f10.3,i4)", {as_real(glb(p, 1)), as_real(glc(p, 1)), as_real(glb(p, 2)), as_real(glc(p, 2)), as_real(glb(p, 3)),
                                         as_real(glc(p, 3)), as_real(bank)});
      } else {
        o.formatted("(A,A,I2)", {as_text("!    Zero    Code      StE1    Code"), as_text("      StE2    Code    2ThetaBank  -> Patt#"), as_int(k)});
        o.formatted("(3(F10.5,f8.2),f10.3,i4)", {as_real(glb(p, 1)), as_real(glc(p, 1)), as_real(glb(p, 2)), as_real(glc(p, 2)), as_real(glb(p, 3)),
                                         as_real(glc(p, 3)), as_real(bank)});
      }
      if (tof && p.Npr == 10) {
        const auto& res = p.Resolution;
        if (p.Res == 6) {
          o.line("! Zerot_i+SHF    Dtt1t_i+SHF    Dtt2t_i+SHF   xcross_i+SHF   wcross_i+SHF");
          o.formatted("(A,5F14.5)", {as_text("!"), as_real(res.Zerot_i + glb(p, 4)), as_real(p.Dtt1t_i + glb(p, 5)), as_real(p.Dtt2t_i + glb(p, 6)),
                             as_real(res.xcross_i + glb(p, 7)), as_real(res.wcross_i + glb(p, 8))});
        }
        o.line("!   Zerot/Code    Dtt1t/Code    Dtt2t/Code    x-cross/Code   Width/Code");
        // The five thermal calibration values are parameters 4 to 8, written with their codes on
        // the line below. They belong to profile 10 only.
        o.formatted("(5F14.4/5F14.2)", glb_run(p, 4, 5));
      }
    }
    // MORE works as a pair of switches: 1 asks for the microabsorption lines, 2 for the additional
    // background profiles, 3 for both. The order here must stay, as both blocks are recognised by
    // position.
    if (p.MORE == 1 || p.MORE == 3) {
      o.line("!");
      o.formatted("(A,I3)", {as_text("! Microabsorption coefficients for Pattern#"), as_int(k)});
      o.line("!   P0    Cod_P0    Cp   Cod_Cp     Tau  Cod_Tau");
      o.formatted("(3(F8.4,F8.2))", {as_real(glb(p, 10)), as_real(glc(p, 10)), as_real(glb(p, 11)), as_real(glc(p, 11)), as_real(glb(p, 12)), as_real(glc(p, 12))});
    }
    if (p.MORE == 2 || p.MORE == 3) {
      o.line("!");
      o.formatted("(A,I3)", {as_text("! Number and coefficients of profiles contributing to background of Pattern#"), as_int(k)});
      // The line of values starts with the count and the line of codes with four blanks in its
      // place, so the columns agree. The factors are parameters 291 onwards.
      std::vector<V> v{as_int(p.N_Add_Back)}, c;
      for (int i = 0; i < p.N_Add_Back; ++i) {
        v.push_back(as_real(glb(p, 291 + i)));
        c.push_back(as_real(glc(p, 291 + i)));
      }
      o.formatted("(I4,10F12.4)", v);
      o.formatted("(4X,10F12.4)", c);
      // File names are written when the first one is filled in, and then for the whole count, one
      // line per profile.
      if (p.N_Add_Back > 0 && text::len_trim(p.Add_Back_File[0]) != 0) {
        o.line("! Codes of files containing additional background profiles");
        for (int i = 0; i < p.N_Add_Back; ++i)
          o.formatted("(4X,A)", {as_text(trimmed(p.Add_Back_File[static_cast<std::size_t>(i)]) + "  ")});
      }
    }
    const int nba = signed_nba(p);
    if (nba == -2) {
      o.line("!");
      o.formatted("(F10.2,A,I3)", {as_real(p.Window_Fourier), as_text("    Window for Fourier filtering for Pattern#"), as_int(k)});
    }
    const char* desc = nba == -5   ? "  (Chebychev polynomials, up to 24 coefficients)"
                       : nba == -4 ? "  (Fourier cosine series, up to 18 coefficients)"
                       : nba == -3 ? "  (Polynomial of 9th degree + terms 1/T, 1/T^2, and 1/T^3)"
                       : nba == -1 ? "  (Debye-like + Polynomial of 6th degree)"
                       : nba == 0  ? "  (Polynomial of 6th degree)"
                                   : " ";
    const std::vector<V> header{as_text("!   Background coefficients/codes  for Pattern#"), as_int(k), as_text(desc)};
    const char* six = "(6F12.3/6F12.2)";
    // The polynomial forms share parameters 14 to 19. Nba -3 adds its terms in 20 to 25 here, and
    // -1 adds its Debye-like terms in 26 to 37 at the end of the loop.
    if (nba == 0 || nba == -1 || nba == -3) {
      o.formatted("(A,I3,A)", header);
      o.formatted(six, glb_run(p, 14, 6));
      if (nba == -3) o.formatted(six, glb_run(p, 20, 6));
    } else if (nba == -4) {
      o.line("!");
      o.formatted("(A,I3,A)", header);
      for (int first : {14, 20, 26}) o.formatted(six, glb_run(p, first, 6));
    } else if (nba == -5) {
      // The coefficients in the file's own range of the argument, with the
      // digits they need: a word in its field of twelve, or wider after a
      // blank; a value without a word is written from the model.
      const std::vector<std::string> words = Background_Model::Chebyshev_File_Words(p);
      o.line("!");
      o.formatted("(A,I3,A)", header);
      for (int first : {14, 20, 26, 32}) {
        std::string line;
        for (int i = 0; i < 6; ++i) {
          std::string w = words[static_cast<std::size_t>(first - 14 + i)];
          // A word shorter than twelve characters is padded to the column. A longer one keeps its
          // digits and gets a blank in front if it has none, unless it opens the line, because the
          // reader separates numbers at blanks.
          if (w.empty()) fio::append_format(w, "(F12.3)", {as_real(glb(p, first + i))}, true, kDigits);
          if (w.size() < 12) w.insert(0, 12 - w.size(), ' ');
          else if (w[0] != ' ' && !line.empty()) w.insert(0, 1, ' ');
          line += w;
          // These lines do not pass through Out::formatted, so its check for numbers that are not
          // finite has to be repeated for them.
          if (!std::isfinite(glb(p, first + i)) && o.bad.empty()) o.bad = line;
        }
        o.line(line);
        std::vector<V> c;
        for (int i = 0; i < 6; ++i) c.push_back(as_real(glc(p, first + i)));
        o.formatted("(6F12.2)", c);
      }
    } else if (nba == 1) {
      o.formatted("(A,I3)", {as_text("!   Background Tranf_coefficients/codes for Pattern#"), as_int(k)});
      o.formatted("(4F14.5/4F14.5)", glb_run(p, 14, 4));
    }
    if (nba == -1) {
      o.formatted("(A,I3)", {as_text("!  Additional background coefficients/codes for Pattern#"), as_int(k)});
      o.formatted(six, glb_run(p, 26, 6));
      o.formatted(six, glb_run(p, 32, 6));
    }
  }
}

// What a phase needs of sections this writer does not write.
// A phase of intensities from a reflection file (|Jbt| 3) has no atom lines,
// whatever its Nat: the reader reads none for it.
bool atom_section(const Phase_Record& ph) { return ph.Nat > 0 && std::abs(ph.Jbt) != 3; }

// text_of asks this for each phase before it writes the sections, and a refusal stores its reason
// in Out. The types let through are those with a branch in atom_lines or with the plain crystal
// layout.
bool phase_supported(Out& o, const Control_File_Model& m, int n) {
  const Phase_Record& ph = m.Phase(n);
  const std::string tag = " -> Phase#" + std::to_string(n);
  const int jbt = ph.Jbt;
  const bool magnetic = std::abs(jbt) == 1 || std::abs(jbt) == 5 || std::abs(jbt) == 10 ||
                        (std::abs(jbt) == 15 && ph.Isy != -2) || jbt == -6;
  if (!(jbt == 0 || std::abs(jbt) == 2 || jbt == 3 || jbt == -3 || jbt == 6 || std::abs(jbt) == 4 || magnetic))
    return o.unsupported("magnetic, rigid-body or mode phases (Jbt " + std::to_string(jbt) + ")" + tag);
  // A numeric operator is a signed number counted from 1. This test is what lets operator_lines
  // index the table with |idx| - 1: a 0 would point before its start and too large a number past
  // its end.
  for (int idx : ph.Op_Rot)
    if (ph.Isy == 1 && (idx == 0 || std::abs(idx) > static_cast<int>(CS::Rot_Ref_Table.size())))
      return o.unsupported("an operator outside the table of rotations" + tag);
  return true;
}

// The operators of a phase given by lines: the group line, then the numeric
// operators (Isy 1) or the kept symmetry lines.
// Kept lines are counted as written: one line per operator, including those
// the reader folded away as lattice-centring repeats.
void operator_lines(Out& o, const Phase_Record& ph) {
  // Numeric operators are a rotation and a translation kept in two lists; taking the shorter
  // length means both parts exist for each one written.
  int nsym = ph.Isy == 1 ? static_cast<int>(std::min(ph.Op_Rot.size(), ph.Op_Tr.size()))
                         : static_cast<int>(ph.Sym_Lines.size());
  // An operator of a magnetic phase is its line and its matrix (or basis) lines.
  const int a = std::abs(ph.Jbt);
  // The lines kept from the file are divided by the lines per operator. With MagMat 2 and DepMat 0
  // an operator takes its symmetry line and two matrix lines, so 12 lines are 4 operators. With
  // Isy -2 and MagMat -1 it takes one line plus a real and an imaginary basis line, so 12 lines
  // are again 4.
  if (ph.Isy != 1 && (a == 1 || a == 5 || a == 10 || a == 15)) {
    const int complex_parts = ph.MagMat < 0 ? 2 : 1;  // BASR and BASI lines
    // A Shubnikov line of a modulated phase holds its magnetic matrix.
    const int per_op = 1 + (ph.Isy == -2  ? std::abs(ph.MagMat) * complex_parts
                            : ph.Isy == 2 && a == 15 ? 0
                                                    : ph.MagMat + ph.DepMat);
    // The floor of 1 keeps the divisor valid whatever the matrix counts are.
    nsym /= std::max(per_op, 1);
  }
  // The line of counts has three forms, and it tells the reader how many lines each operator has:
  // representations and basis functions for Isy -2, both matrix counts for types 15 and -15, and
  // the magnetic count alone otherwise.
  if (ph.Isy == -2) {
    o.line("! Nsym   Cen  Laue Ireps N_Bas");
    o.formatted("(5I6)", {as_int(nsym), as_int(ph.Cen), as_int(ph.Laue), as_int(ph.MagMat), as_int(ph.N_Bas)});
    o.line("! Real(0)-Imaginary(1) indicator for Ci");
    std::vector<V> v;
    for (int j = 0; j < ph.N_Bas; ++j) v.push_back(as_int(ph.Coef_Imag[static_cast<std::size_t>(j)]));
    o.formatted("(12I3)", v);
  } else if (a == 15) {
    o.line("!Nsym Cen Laue DepMat MagMat");
    o.formatted("(5I4)", {as_int(nsym), as_int(ph.Cen), as_int(ph.Laue), as_int(ph.DepMat), as_int(ph.MagMat)});
  } else {
    o.line("!Nsym Cen Laue MagMat");
    o.formatted("(4I4)", {as_int(nsym), as_int(ph.Cen), as_int(ph.Laue), as_int(ph.MagMat)});
  }
  if (ph.Isy == 1) {
    if (nsym == 0) return;
    o.line("!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3");
    const bool magnetic = a == 1 || a == 5 || a == 10 || a == 15;
    const int dep = a == 15 ? ph.DepMat : 0, mag = magnetic ? ph.MagMat : 0;
    if (mag > 0) o.line("!M11 M12 M13  M21 M22 M23  M31 M32 M33     Ph");
    if (dep > 0) o.line("!D11 D12 D13  D21 D22 D23  D31 D32 D33     Ph");
    // The matrix of code c: sign(c) times rotation |c| of the table.
    auto matrix = [&](int code, float phase) {
      std::vector<V> v;
      const bool known = code != 0 && std::abs(code) <= static_cast<int>(CS::Rot_Ref_Table.size());
      for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c)
          v.push_back(as_int(known ? (code < 0 ? -1 : 1) * CS::Rot_Ref_Table[static_cast<std::size_t>(std::abs(code) - 1)][r][c] : 0));
      v.push_back(as_real(phase));
      o.formatted("(9I4,F12.6)", v);
    };
    for (int i = 0; i < nsym; ++i) {
      const int idx = ph.Op_Rot[static_cast<std::size_t>(i)];
      const auto& rot = CS::Rot_Ref_Table[static_cast<std::size_t>(std::abs(idx) - 1)];
      // The sign of the operator number stands for the inversion: number -2 takes the second
      // rotation of the table and changes the sign of its nine elements, while the translation is
      // written as it is.
      const int sign = idx < 0 ? -1 : 1;
      const auto& t = ph.Op_Tr[static_cast<std::size_t>(i)];
      std::vector<V> v;
      for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t c = 0; c < 3; ++c) v.push_back(as_int(sign * rot[r][c]));
        v.push_back(as_real(t[r]));
      }
      o.formatted("(3(3I4,F12.6))", v);
      // An operator with no stored matrices is written as its own line alone. Otherwise its
      // displacement matrices come first and its magnetic ones after them, neither more than
      // NMAGM.
      if (static_cast<std::size_t>(i) >= ph.Op_Matrices.size()) continue;
      const auto& om = ph.Op_Matrices[static_cast<std::size_t>(i)];
      for (int k = 0; k < std::min(dep, Run_Model::NMAGM); ++k)
        matrix(om.Dep_Rot[static_cast<std::size_t>(k)], om.Dep_Phase[static_cast<std::size_t>(k)]);
      for (int k = 0; k < std::min(mag, Run_Model::NMAGM); ++k)
        matrix(om.Mag_Rot[static_cast<std::size_t>(k)], om.Mag_Phase[static_cast<std::size_t>(k)]);
    }
    return;
  }
  // A solution file has the lines right after the counts (the reader skips "!" lines).
  if (!o.solution) o.line("!");
  for (const std::string& l : ph.Sym_Lines) o.line(trimmed(l));
  o.line("!");
}

// From the phase name to the symmetry; with `irf` that Irf is written in
// the single-pattern phase line.
void phase_body(Out& o, const Control_File_Model& m, int n, bool single, const int* irf) {
  const Phase_Record& ph = m.Phase(n);
  o.line(trimmed(ph.Phase_Name));
  o.line("!");
  if (!ph.Command_Lines.empty()) {
    o.line("COMMANDS");
    // Domain lines carry the refined populations. The last domain's population
    // (in a chiral set its chiral population) takes what the others leave: its
    // code is 0 in the control file, kept in a solution file.
    const Run_Model::Magnetic_Domain_Set* set =
        ph.Dom_Set >= 1 && ph.Dom_Set <= 3 ? &m.Mag_Domain_Set[static_cast<std::size_t>(ph.Dom_Set - 1)] : nullptr;
    int j = 0;
    bool pairs = false;
    for (const std::string& c : ph.Command_Lines) {
      const auto colon = c.find(':');
      // Upper case is used only to search. It has the length of the original, so positions found
      // in w hold in c, and the line is written from c with its own letter case.
      const std::string w = text::upper(c);
      const auto p = w.find("MAGDOM");
      // Besides lines of other commands, domain lines beyond the number of domains in the set are
      // copied unchanged, which also keeps j within the set.
      if (!set || p == std::string::npos || colon == std::string::npos || j >= set->N_Dom) {
        o.line(trimmed(c));
        continue;
      }
      // A set reads pairs from its first operator with a phase on: the lines
      // before it stay single, as they are read.
      if (w.find("MAGDOMT") == std::string::npos && colon > p + 7) {
        // The operator lies between the keyword with one separator and the colon. In "MAGDOM
        // x,-y,z,1:" the part after the last comma is "1", a number above 0.001, and pairs begin;
        // in "MAGDOM x,y,z:" it is a letter, strtof reads nothing and the line stays single.
        const std::string op = text::rtrim(w.substr(p + 7, std::min<std::size_t>(30, colon - p - 7)));
        if (const auto comma = op.rfind(','); comma != std::string::npos) {
          char* end = nullptr;
          const std::string f = op.substr(comma + 1);
          const float ph_mag = std::strtof(f.c_str(), &end);
          if (end != f.c_str() && ph_mag > 0.001f) pairs = true;
        }
      }
      const auto d = static_cast<std::size_t>(j++);
      // j has already moved on, so it equals the number of domains exactly on the last one. The
      // code to clear is the second of the pair in a chiral set and the first otherwise.
      const bool last = j == set->N_Dom && !o.solution;
      std::array<float, 2> code = set->Dom_Pop_Code[d];
      if (last) code[set->Dom_Chiral ? 1 : 0] = 0.0f;
      // Everything up to the colon is kept and what followed it is replaced by the present
      // populations and codes, so the command lines in the model may hold older numbers without
      // harm.
      std::string l = c.substr(0, colon + 1);
      if (set->Dom_Pairs != 0 && pairs)
        l += fortran_io::format("(2F10.5,2F8.2)", {as_real(set->Dom_Pop[d][0]), as_real(set->Dom_Pop[d][1]), as_real(code[0]), as_real(code[1])});
      else
        l += fortran_io::format("(F10.5,F8.2)", {as_real(set->Dom_Pop[d][0]), as_real(code[0])});
      if (set->Dom_Twin != 0) l += "    TWIN";
      o.line(l);
    }
    o.line("END COMMANDS");
  }
  // With the flag "Y" the list of vectors also holds the added -k ones. The file names only the
  // user's half, as a negative number: 4 vectors are written as -2. propagation_vector_lines
  // halves the list in the same way, and the two have to agree.
  const int nvk = ph.K_Equiv_Flag == "Y" ? -(ph.Nvk / 2) : ph.Nvk;
  if (single) {
    const Phase_Pattern_Record& pp = m.In_Pattern(n, 1);
    const auto& po = pp.Pref_hkl[0];
    if (o.solution)
      o.line("!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth     ATZ   Nvk Npr More");
    else
      o.line("!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More");
    // The caller of a solution block can pass its own Irf; phase_header passes null and the
    // model's value is written. The narrower ATZ field of a solution file goes with its own
    // heading above.
    o.formatted(o.solution ? "(3I4,3F4.1,5I4,F12.2,3I4)" : "(3I4,3F4.1,5I4,F15.3,3I4)", {as_int(ph.Nat), as_int(ph.Dis), as_int(ph.Ang), as_real(po[0]), as_real(po[1]), as_real(po[2]), as_int(ph.Jbt),
                                      as_int(irf ? *irf : pp.Irf), as_int(ph.Isy), as_int(ph.Str), as_int(ph.Furth), as_real(ph.ATZ), as_int(nvk),
                                      as_int(pp.Npr_Phase), as_int(ph.More)});
    o.line("!");
    // A solution file's line stops at Jtyp when the three after it are 0
    // (the reader reads them as 0 when absent).
    if (ph.More != 0 && o.solution && pp.Nsp_Ref == 0 && pp.Ph_Shift == 0 && ph.N_Domains == 0) {
      o.line("!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp");
      o.formatted("(6I4,4F8.4,I4)", {as_int(ph.Jvi), as_int(ph.Jdi), as_int(ph.Hel), as_int(ph.Sol), as_int(ph.Mom), as_int(ph.Ter),
                                     as_real(pp.Brind), as_real(pp.Rmua), as_real(pp.Rmub), as_real(pp.Rmuc), as_int(pp.Jtyp)});
      o.line("!");
    } else if (ph.More != 0) {
      o.line("!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains");
      o.formatted("(6I4,4F8.4,I5,3I7)", {as_int(ph.Jvi), as_int(ph.Jdi), as_int(ph.Hel), as_int(ph.Sol), as_int(ph.Mom), as_int(ph.Ter), as_real(pp.Brind),
                                 as_real(pp.Rmua), as_real(pp.Rmub), as_real(pp.Rmuc), as_int(pp.Jtyp), as_int(pp.Nsp_Ref), as_int(pp.Ph_Shift),
                                 as_int(ph.N_Domains)});
      o.line("!");
    }
  } else {
    o.line("!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More");
    o.formatted("(7I4,F16.4,2I4)", {as_int(ph.Nat), as_int(ph.Dis), as_int(ph.Ang), as_int(ph.Jbt), as_int(ph.Isy), as_int(ph.Str), as_int(ph.Furth), as_real(ph.ATZ),
                            as_int(nvk), as_int(ph.More)});
    if (ph.More != 0) {
      o.line("!Jvi Jdi Hel Sol Mom Ter  N_Domains");
      o.formatted("(6I4,I7)", {as_int(ph.Jvi), as_int(ph.Jdi), as_int(ph.Hel), as_int(ph.Sol), as_int(ph.Mom), as_int(ph.Ter), as_int(ph.N_Domains)});
    }
    o.formatted("(A,I3,A)", {as_text("!Contributions (0/1) of this phase to the"), as_int(m.Npatt), as_text(" patterns")});
    std::vector<V> c;
    for (int k = 1; k <= m.Npatt; ++k) c.push_back(as_int(m.In_Pattern(n, k).Phase_Contrib));
    o.formatted("(90I2)", c);
    for (int k = 1; k <= m.Npatt; ++k) {
      const Phase_Pattern_Record& pp = m.In_Pattern(n, k);
      // A pattern to which the phase does not contribute gets a 0 in the line of flags above and
      // no lines of its own. text_of leaves out its profile block by the same test.
      if (pp.Phase_Contrib == 0) continue;
      // Phases with Jbt 2 or -2 are written with Irf 2 here, the value that the checks before the
      // cycles also give them.
      const int irf = std::abs(ph.Jbt) == 2 ? 2 : pp.Irf;
      o.formatted("(A,I3)", {as_text("!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#"), as_int(k)});
      o.formatted("(2I4,I5,2I7)", {as_int(irf), as_int(pp.Npr_Phase), as_int(pp.Jtyp), as_int(pp.Nsp_Ref), as_int(pp.Ph_Shift)});
      o.formatted("(A,I3)", {as_text("! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#"), as_int(k)});
      const auto& po = pp.Pref_hkl[0];
      o.formatted("(7F7.3)", {as_real(po[0]), as_real(po[1]), as_real(po[2]), as_real(pp.Brind), as_real(pp.Rmua), as_real(pp.Rmub), as_real(pp.Rmuc)});
    }
    o.line("!");
  }
  if (ph.Jdi == 3 || ph.Jdi == 4) {
    o.line("! Max_dst(dist) (angles)  Bond-Valence Calc.");
    o.formatted("(2F12.4,8X,A3)", {as_real(ph.Max_Dst), as_real(ph.Max_Ang), as_text(ph.Bv_Calc)});
    // The counts and the ion names follow only for the bond-valence calculation. Cations and
    // anions are separate lists, each in its own line, and an empty list writes no line.
    if (text::upper(text::strip(ph.Bv_Calc)) == "BVS") {
      o.line("!  N_cations   N_anions     Tolerance(%) / Name or cations/ and Anions");
      o.formatted("(2(I8,4X),8X,F8.2)", {as_int(ph.N_cations), as_int(ph.N_anions), as_real(ph.Tolerance)});
      for (const auto* names : {&ph.Cation_Name, &ph.Anion_Name}) {
        std::vector<V> v;
        for (const std::string& s : *names) v.push_back(as_text(text::fit(s, 4)));
        if (!v.empty()) o.formatted("(16(A,1X))", v);
      }
      o.line("!");
    }
  }
  // Space-group line; a Shubnikov group as the lines it was read from.
  if (ph.Shub_Group != 0 && ph.Isy != 0) {
    o.line("!");
    for (const std::string& l : ph.Sym_Lines) o.line(trimmed(l));
    return;
  }
  const int jbt = std::abs(ph.Jbt);
  // Types 10 and 15 given by a symbol read a time-reversal line after the marker.
  const bool time_reversal = ph.Isy == 0 && ph.Mag_Below == 1 && (jbt == 10 || jbt == 15);
  // A phase that needs the time-reversal line but has no values for it falls through to the
  // ordinary symbol line, so the marker is not written without the line that must follow it.
  if (ph.Mag_Below != 0 && (!time_reversal || !ph.Time_Rev.empty())) {
    const std::string symbol = ph.Sym_Input == 1 ? "HALL " + ph.SpG_Symbol : ph.SpG_Symbol;
    o.formatted("(A20,A)", {as_text(text::fit(symbol, 20)), as_text(" Magnetic symmetry below")});
    if (time_reversal) {
      o.line("! Time Reversal Operations on Crystal Space Group");
      std::vector<V> v;
      for (int t : ph.Time_Rev) v.push_back(as_int(t));
      o.formatted("(25I3)", v);
      return;
    }
  } else if (ph.Sym_Input == 1) {
    o.formatted("(A,A20)", {as_text("HALL "), as_text(text::fit(ph.SpG_Symbol, 20))});
  } else if (o.solution) {
    o.formatted("(A20,'     <--Space group symbol')", {as_text(text::fit(ph.SpG_Symbol, 20))});
  } else {
    o.line("!");
    // Magnetic phases of moments (types 1 and 5) take the group for their reflections only.
    o.formatted(jbt == 1 || jbt == 5 ? "(A20,'     <--Space group symbol for hkl generation')" : "(A20,'     <--Space group symbol')",
                {as_text(text::fit(ph.SpG_Symbol, 20))});
  }
  // Operators follow the symbol only when the phase gives its own, Isy not 0. With Isy 0 the
  // reader derives them from the symbol and expects atoms next.
  if (ph.Isy != 0) operator_lines(o, ph);
}

void phase_header(Out& o, const Control_File_Model& m, int n, bool single) {
  const std::string sep = "!" + std::string(79, '-');
  o.line(sep);
  for (int k = 1; k <= m.Npatt; ++k) {
    const Phase_Pattern_Record& pp = m.In_Pattern(n, k);
    // The R factors are information in comment lines and are shown only for patterns in use to
    // which the phase contributes; leaving them out changes nothing for the reader.
    if (m.Pattern(k).Pat_Flag == 0 || pp.Phase_Contrib == 0) continue;
    o.formatted("(A,I3,A,I3,A,F8.2)", {as_text("!  Data for PHASE number: "), as_int(n), as_text("  ==> Current R_Bragg for Pattern#"), as_int(k),
                               as_text(": "), as_real(pp.R_Bragg)});
  }
  o.line(sep);
  phase_body(o, m, n, single, nullptr);
}

// The multiple-cell matrix and origin after the atoms (Jdi 2 or -2). Rows
// that one decimal holds exactly keep the short layout; others (thirds) are
// written with enough digits to read back the same matrix.
void cell_transform_lines(Out& o, const Control_File_Model& m, int n) {
  const Phase_Record& ph = m.Phase(n);
  if (!atom_section(ph) || std::abs(ph.Jdi) != 2) return;
  o.line("! Multiple Cell Transformation (origin in old cell)");
  o.line(ph.Jdi == 2 ? "! IT convention : (a',b',c') = (a, b, c) . M "
                     : "! Transpose of IT convention : (a',b',c')t = M . (a, b, c)t  ");
  for (std::size_t k = 0; k < 3; ++k) {
    const auto& row = ph.Jdi_Matrix[k];
    bool short_form = true;
    // A value passes when ten times it is a whole number within 1e-9. 0.5 gives 5 and passes, 0.25
    // gives 2.5 and 1/3 gives 3.333, which do not. One such value puts its whole row, though not
    // the other two, in the layout with six decimals.
    for (double v : row) short_form = short_form && std::abs(v * 10.0 - std::round(v * 10.0)) < 1e-9;
    o.formatted(short_form ? "(3F6.1,F9.4)" : "(3F10.6,F9.4)", {as_real(row[0]), as_real(row[1]), as_real(row[2]), as_real(ph.Jdi_Shift[k])});
  }
}

// The atoms of a Fourier-coefficient phase (types +-1): position and real
// part, then imaginary part, betas and MagPh, each line with its codes.
// The headers of a Fourier-coefficient or cone phase in a solution file.
void solution_magnetic_heads(Out& o, const Phase_Record& ph) {
  const std::string head = "!Atom   Typ  Mag Vek    X      Y      Z    ";
  if (ph.Jbt == 1 && ph.Isy == -2) {
    o.line(head + "   Biso   Occ      C1      C2      C3");
    o.line("!       C4     C5     C6      C7      C8      C9     MagPh");
  } else if (ph.Jbt == 1) {
    o.line(head + "   Biso   Occ      Rx      Ry      Rz");
    o.line("!       Ix     Iy     Iz    beta11  beta22  beta33   MagPh");
  } else if (ph.Jbt == -1) {
    o.line(head + "   Biso   Occ      Rm      Rphi  Rtheta");
    o.line("!       Im   Iphi   Itheta  beta11  beta22  beta33   MagPh");
  } else {
    o.line(head + "   Biso   Occ      Mom     Phic   Phase");
    o.line("!     Phi & Theta  of Cone-axis + unused params");
  }
}

void magnetic_atom_lines(Out& o, const Control_File_Model& m, int n) {
  const Phase_Record& ph = m.Phase(n);
  const std::string head = "!Atom   Typ  Mag Vek    X      Y      Z    ";
  if (o.solution) {
    solution_magnetic_heads(o, ph);
  } else if (ph.Jbt == 1 && ph.Isy == -2) {
    o.line(head + "   Biso    Occ      C1      C2      C3");
    o.line("!     C4     C5     C6      C7      C8      C9      MagPh");
  } else if (ph.Jbt == 1) {
    o.line(head + "   Biso    Occ      Rx      Ry      Rz");
    o.line("!     Ix     Iy     Iz    beta11  beta22  beta33    MagPh");
  } else if (ph.Jbt == -1 && ph.Hel == 2) {
    o.line(head + "   Biso    Occ      Mr       Mi     Chi");
    o.line("!   Phi    Theta  unused  beta11  beta22  beta33    MagPh");
  } else if (ph.Jbt == -1) {
    o.line(head + "   Biso    Occ      Rm      Rphi  Rtheta");
    o.line("!     Im   Iphi   Itheta  beta11  beta22  beta33    MagPh");
  } else {
    o.line(head + "   Biso    Occ      Mom     Phic   Phase");
    o.line("!   Phi & Theta  of Cone-axis + unused params");
  }
  const int first = m.Atom_Offset(n);
  for (int i = 1; i <= ph.Nat; ++i) {
    const Atom_Record& a = m.Atom(first + i);
    const auto& s = a.Slots;
    // Four lines: position and moment, their codes, the second three
    // components with the betas and MagPh, their codes.
    std::vector<V> v{as_text(text::fit(a.Atom_Lab, 6)), as_text(text::fit(a.Atom_Typ, 4)), as_int(a.Mag), as_int(a.Vek)};
    for (int k = 1; k <= 8; ++k) v.push_back(as_real(s.Par(k)));
    const std::string rest = trimmed(a.Atom_Line_Rest);
    // In a solution file an empty comment must add no value at all, since the shorter format
    // chosen below has no text field for it; the next number would otherwise meet a field of the
    // wrong kind. In a control file the field is always there, blank or not.
    if (!o.solution || !rest.empty()) v.push_back(as_text(rest));
    for (int k = 1; k <= 8; ++k) v.push_back(as_real(s.Code(k)));
    // MagPh is slot 12 but stands last in the file, after the three betas in slots 13 to 15. The
    // codes repeat this order, so both lists have to be changed together.
    for (int k : {9, 10, 11, 13, 14, 15, 12}) v.push_back(as_real(s.Par(k)));
    for (int k : {9, 10, 11, 13, 14, 15, 12}) v.push_back(as_real(s.Code(k)));
    // A solution file keeps the atom's comment after its moment.
    if (o.solution)
      o.formatted(rest.empty() ? "(a,1x,a,i3,1x,i2,1x,5f8.5,3f8.3/18x,8f8.2/2x,6f8.3,f8.5/2x,7f8.2)"
                               : "(a,1x,a,i3,1x,i2,1x,5f8.5,3f8.3,2x,a/18x,8f8.2/2x,6f8.3,f8.5/2x,7f8.2)",
                  v);
    else
      o.formatted("(A,1X,A,I3,1X,I2,1X,4F8.5,F9.5,3F8.3,2X,A/18X,4F8.2,F9.2,3F8.2/2X,6F8.3,F9.5/2X,6F8.2,F9.2)", v);
  }
}

// The atoms of a phase described by its Shubnikov group (types +-10):
// nuclear line, moment line for N_t 1 and 3, betas for N_t 2 and 3.
// The form-factor lines of an atom of a crystal-and-magnetic phase: the
// value lines under their headers (seven values a line, as they are read),
// then the radial integers and the local frame of a multipolar site.
// The shape record of a SASH atom: its kind, terms and axes, then the terms.
void sash_lines(Out& o, const Control_File_Model& m, const Atom_Record& a) {
  // Spc is the number, counted from 1, of the atom's record in the list. An atom of another type,
  // or with a number outside the list, writes nothing.
  if (text::strip(a.Atom_Typ) != "SASH" || a.Spc < 1 || a.Spc > static_cast<int>(m.Sash.size())) return;
  const auto& x = m.Sash[static_cast<std::size_t>(a.Spc - 1)];
  std::vector<V> head{as_text(text::fit(x.Type, 4)), as_int(x.N)};
  for (const auto& row : x.Mat)
    for (float e : row) head.push_back(as_real(e));
  o.line("! SASH type, terms, local axes by rows; then the terms (l m p, or l j)");
  o.formatted("(A,I4,9F9.5)", head);
  std::vector<V> terms;
  // A term is three integers for the type "ylmp" and two for the others. Four terms of the first
  // type give twelve numbers, all on one line.
  for (int j = 0; j < x.N; ++j)
    for (int c = 0; c < (x.Type == "ylmp" ? 3 : 2); ++c) terms.push_back(as_int(x.Terms[static_cast<std::size_t>(j)][static_cast<std::size_t>(c)]));
  o.formatted("(36I4)", terms);
}

void multipolar_lines(Out& o, const Control_File_Model& m, const Atom_Record& a) {
  const auto& s = a.Slots;
  const std::string t = text::strip(a.Atom_Typ);
  // One entry describes the lines of a form-factor type: a heading per block of slots, the note on
  // its first line, and the heading and number of the integers that follow. Adding a type means
  // adding an entry; the loop below does not change.
  struct Layout {
    const char* type;
    std::vector<const char*> heads;
    const char* note;
    const char* radial_head;
    int radial_count;
    int last_count = 7;  // values of the last block
  };
  static const std::vector<Layout> layouts = {
      {"MULT",
       {"!   A(00+)   Zed(s1)    B(00+)   Zed(s2)    A(11-)    A(10+)    A(11+)   ",
        "!   Zed(1)    A(22-)    A(21-)    A(20+)    A(21+)    A(22+)    Zed(2)  ",
        "!   A(33-)    A(32-)    A(31-)    A(30+)    A(31+)    A(32+)    A(33+) ",
        "!   Zed(3)    A(44-)    A(43-)    A(42-)    A(41-)    A(40+)    A(41+) ", "!   A(42+)    A(43+)    A(44+)    Zed(4)"},
       " <-Multipole", "! Exponents of Slater Functions (ns1,ns2,n1,n2,n3,n4):", 6, 4},
      {"DIPO", {"!     Occ     A(11+)    A(11-)  Phi(11-)    A(10+)  Phi(10+)      Zeff", ""}, " <- p-orbital",
       "! Exponent(n) & Radial Model :", 2},
      {"QUAD",
       {"!      Occ    A(22+)    A(22-)  Phi(22-)    A(21+)  Phi(21+)    A(21-)", "! Phi(21-)    A(20+)  Phi(20+)      Zeff"},
       " <- d-orbital", "! Exponent(n) & Radial Model :", 2, 4},
      {"HXAP",
       {"!      Occ    A(33+)    A(33-)  Phi(33-)    A(32+)  Phi(32+)    A(32-)",
        "! Phi(32-)    A(31+)  Phi(31+)    A(31-)  Phi(31-)    A(30+)  Phi(30+)", "!     Zeff"},
       " <- f-orbital", "! Exponent(n) & Radial Model :", 2, 1},
      {"DISP",
       {"!     Occ     A(11+)    A(11-)  Phi(11-)    A(10+)  Phi(10+)    A(00+) ", "! Phi(00+)   Zeff(p)   Zeff(s)"},
       " <- sp-hybrid orbital", "! Exponents(np, ns) & Radial Model :", 3, 3},
  };
  // Types not in the table use two blocks of seven without headings and have no radial integers.
  static const Layout other{"", {"", ""}, " <-FormFactor", nullptr, 0};
  const Layout* L = &other;
  for (const auto& l : layouts)
    if (t == l.type) L = &l;
  for (std::size_t b = 0; b < L->heads.size(); ++b) {
    if (*L->heads[b]) o.line(L->heads[b]);
    // Blocks lie seven slots apart from slot 19: block 0 is 19 to 25, block 1 is 26 to 32. The
    // fifth block of "MULT" starts at 47 and, with its count of 4, ends at 50.
    const int from = 19 + 7 * static_cast<int>(b);
    // The last block holds only the model's own values (MULT 4, QUAD 4, HXAP 1, DISP 3).
    const int count = b + 1 == L->heads.size() && b > 0 ? L->last_count : 7;
    std::vector<V> x, xc;
    for (int k = from; k < from + count; ++k) x.push_back(as_real(s.Par(k))), xc.push_back(as_real(s.Code(k)));
    if (b == 0) x.push_back(as_text(L->note));
    o.formatted(b == 0 ? "(7F10.5,A)" : "(" + std::to_string(count) + "F10.5)", x);
    o.formatted("(" + std::to_string(count) + "F10.2)", xc);
  }
  // The integers and the local frame live in a separate list that Spc points into from 1. With no
  // such entry the atom ends after its values and codes.
  if (!L->radial_head || a.Spc < 1 || a.Spc > static_cast<int>(m.Multipolar_Sites.size())) return;
  const auto& site = m.Multipolar_Sites[static_cast<std::size_t>(a.Spc - 1)];
  o.line(L->radial_head);
  std::vector<V> ints;
  for (int k = 0; k < L->radial_count; ++k) ints.push_back(as_int(site.Radial[static_cast<std::size_t>(k)]));
  o.formatted("(" + std::to_string(L->radial_count) + "I3)", ints);
  // The frame was given either as a text naming atoms, which is written back unchanged, or as an
  // angle with its axis.
  if (site.Frame_Flag == -1) {
    o.line("! Ia  Ip   Atom1   Atom2   Atom3   Atom4  <-- Info to calculate local Cartesian frame");
    o.line(text::rtrim(site.Frame_Text));
  } else {
    o.line("! Angle and axis of rotation matrix to local orthogonal frame");
    o.formatted("(F8.4,2X,3F8.4)", {as_real(site.Angle), as_real(site.Axis[0]), as_real(site.Axis[1]), as_real(site.Axis[2])});
  }
}

// The first two lines of a crystal-and-magnetic or modulated atom: label to
// occupancy, N_t and the layout's last integer, then the codes.
void magnetic_atom_head(Out& o, const Atom_Record& a, int last) {
  const auto& s = a.Slots;
  std::vector<V> v{as_text(text::fit(a.Atom_Lab, 6)), as_text(text::fit(a.Atom_Typ, 4)), as_int(a.Mag), as_int(a.Vek)};
  for (int k = 1; k <= 5; ++k) v.push_back(as_real(s.Par(k)));
  // The last integer depends on the caller: crystal_magnetic_atom_lines passes Spc,
  // modulated_atom_lines the number of displacement waves, which tells the reader how many wave
  // lines follow the atom.
  v.insert(v.end(), {as_int(a.N_type), as_int(last), as_text(trimmed(a.Atom_Line_Rest))});
  o.formatted("(A,1X,A,3X,I4,1X,I2,1X,5F10.5,2I5,2X,A)", v);
  std::vector<V> c;
  for (int k = 1; k <= 5; ++k) c.push_back(as_real(s.Code(k)));
  o.formatted("(22X,5F10.2)", c);
}

// Slots from .. from + count - 1 of atom a with a note, and their codes.
void slot_block(Out& o, const Atom_Record& a, int from, int count, const char* note) {
  std::vector<V> x, xc;
  // Values and codes are gathered in one pass so that they cover the same slots. The two leading
  // blanks of the format set these lines off; callers that need column 1 have their own version.
  for (int k = from; k < from + count; ++k) x.push_back(as_real(a.Slots.Par(k))), xc.push_back(as_real(a.Slots.Code(k)));
  x.push_back(as_text(note));
  o.formatted("(2X," + std::to_string(count) + "F10.5,A)", x);
  o.formatted("(2X," + std::to_string(count) + "F10.2)", xc);
}

// The atoms of a crystal-and-magnetic phase (types +-10) in a solution file:
// the headers with their code lines, no Spc column unless the atom has a Spc
// or a comment, moments and betas from column 1; form-factor atoms as in the
// control file.
void solution_crystal_magnetic_atom_lines(Out& o, const Control_File_Model& m, int n) {
  const Phase_Record& ph = m.Phase(n);
  o.formatted("(A,A,/,A)", {as_text("!Atom   Typ    Mag Vek      X         Y    "), as_text("     Z       Biso      Occ    N_type"),
                            as_text("!Line below:Codes")});
  if (ph.Jbt < 0)
    o.formatted("(A,A,/,A)", {as_text("!       Rm      Rphi   Rtheta        Im   "), as_text("    Rphi     Rtheta      MagPh"),
                              as_text("!Line below:Codes or...")});
  else
    o.formatted("(A,A,/,A)", {as_text("!       Rx       Ry        Rz        Ix   "), as_text("     Iy        Iz      MagPh"),
                              as_text("!Line below:Codes or...")});
  o.formatted("(A,A)", {as_text("!    beta11   beta22   beta33   beta12"), as_text("   beta13   beta23  /Line below:Codes")});
  const int first = m.Atom_Offset(n);
  for (int i = 1; i <= ph.Nat; ++i) {
    const Atom_Record& a = m.Atom(first + i);
    const auto& s = a.Slots;
    const std::string rest = trimmed(a.Atom_Line_Rest);
    std::vector<V> v{as_text(text::fit(a.Atom_Lab, 6)), as_text(text::fit(a.Atom_Typ, 4)), as_int(a.Mag), as_int(a.Vek)};
    for (int k = 1; k <= 5; ++k) v.push_back(as_real(s.Par(k)));
    v.push_back(as_int(a.N_type));
    const bool spc = a.Spc != 0 || !rest.empty();
    // The two extra values and the longer format depend on the same flag. Spc is written even when
    // it is 0 if there is a comment, since the comment comes after it.
    if (spc) v.insert(v.end(), {as_int(a.Spc), as_text(rest)});
    o.formatted(spc ? "(A,1X,A,3X,I4,1X,I2,1X,5F10.5,2I5,2X,A)" : "(A,1X,A,3X,I4,1X,I2,1X,5F10.5,I5)", v);
    std::vector<V> c;
    for (int k = 1; k <= 5; ++k) c.push_back(as_real(s.Code(k)));
    o.formatted("(22X,5F10.2)", c);
    const auto block = [&](int from, int count, const char* note) {
      std::vector<V> x, xc;
      for (int k = from; k < from + count; ++k) x.push_back(as_real(s.Par(k))), xc.push_back(as_real(s.Code(k)));
      x.push_back(as_text(note));
      o.formatted("(" + std::to_string(count) + "F10.5,A)", x);
      o.formatted("(" + std::to_string(count) + "F10.2)", xc);
    };
    // N_type decides which lines follow: 1 has a moment in slots 6 to 12, 2 has betas in 13 to 18,
    // 3 has both in that order, and 4, 5 and -5 have form-factor lines. Type 5 adds its betas
    // after them and -5 does not.
    if (a.N_type == 1 || a.N_type == 3) block(6, 7, " <-MagPar");
    if (a.N_type == 2 || a.N_type == 3) block(13, 6, " <-Betas");
    if (a.N_type == 4 || a.N_type == 5 || a.N_type == -5) {
      multipolar_lines(o, m, a);
      sash_lines(o, m, a);
      if (a.N_type == 5) {
        o.line("! Anisotropic displacement parameters (bet11, bet22, bet33, bet12, bet13, bet23)");
        block(13, 6, " <-Betas");
      }
    }
  }
}

void crystal_magnetic_atom_lines(Out& o, const Control_File_Model& m, int n) {
  const Phase_Record& ph = m.Phase(n);
  // Only types 10 and -10 have a separate layout in solution files; a phase of type -6 uses the
  // layout below in both kinds of file.
  if (o.solution && std::abs(ph.Jbt) == 10) return solution_crystal_magnetic_atom_lines(o, m, n);
  o.formatted("(A,A)", {as_text("!Atom   Typ    Mag Vek      X         Y    "), as_text("     Z       Biso      Occ    N_type  Spc/Fftype /Line below:Codes")});
  // Magnetic-mode phases (-6) head their moments as components.
  const bool spherical = ph.Jbt < 0 && ph.Jbt != -6;
  if (spherical && ph.Hel == 2)
    o.formatted("(A,A)", {as_text("!       Mr       Mi        Chi        Phi   "), as_text("   Theta   unused      MagPh  / Line below:Codes")});
  else if (spherical)
    o.formatted("(A,A)", {as_text("!       Rm      Rphi   Rtheta        Im   "), as_text("    Rphi     Rtheta      MagPh  / Line below:Codes")});
  else if (ph.Isy == -2)
    o.formatted("(A,A)", {as_text("!       C1       C2        C3        C4   "), as_text("     C5        C6      MagPh  / Line below:Codes")});
  else
    o.formatted("(A,A)", {as_text("!       Rx       Ry        Rz        Ix   "), as_text("     Iy        Iz      MagPh  / Line below:Codes")});
  o.formatted("(A,A)", {as_text("!      beta11   beta22   beta33   beta12"), as_text("   beta13   beta23  / Line below:Codes")});
  const int first = m.Atom_Offset(n);
  for (int i = 1; i <= ph.Nat; ++i) {
    const Atom_Record& a = m.Atom(first + i);
    const auto& s = a.Slots;
    magnetic_atom_head(o, a, a.Spc);
    const auto block = [&](int from, int count, const char* note) { slot_block(o, a, from, count, note); };
    // The same choice by N_type as in the solution layout, here with indented blocks. The betas of
    // type 5 start in column 1 because they follow the form-factor lines, which do so too.
    if (a.N_type == 1 || a.N_type == 3) block(6, 7, " <-MagPar");
    if (a.N_type == 2 || a.N_type == 3) block(13, 6, " <-Betas");
    if (a.N_type == 4 || a.N_type == 5 || a.N_type == -5) {
      multipolar_lines(o, m, a);
      sash_lines(o, m, a);
      if (a.N_type == 5) {
        o.line("! Anisotropic displacement parameters (bet11, bet22, bet33, bet12, bet13, bet23)");
        std::vector<V> x, xc;
        for (int k = 13; k <= 18; ++k) x.push_back(as_real(s.Par(k))), xc.push_back(as_real(s.Code(k)));
        x.push_back(as_text(" <-Betas"));
        o.formatted("(6F10.5,A)", x);
        o.formatted("(6F10.2)", xc);
      }
    }
  }
}

// The atoms of a modulated phase (types +-15): average atom, its moment
// (N_t 1, 3), betas (N_t 2, 3) or form-factor lines by N_t, then one line per displacement wave
// with its set and vector.
void modulated_atom_lines(Out& o, const Control_File_Model& m, int n) {
  const Phase_Record& ph = m.Phase(n);
  o.formatted("(A,A,A/A)", {as_text("!Atom   Typ    Mag Vek      X         Y    "), as_text("     Z       Biso      Occ    N_type"), as_text(" Nki"),
                    as_text("!Line below:Codes")});
  if (ph.Jbt < 0)
    o.formatted("(A,A,A/A)", {as_text("!       Rm      Rphi   Rtheta        Im   "), as_text("    Rphi     Rtheta      MagPh"), as_text("  Dep  Dvek"),
                      as_text("!Line below:Codes")});
  else
    o.formatted("(A,A,A/A)", {as_text("!       Rx       Ry        Rz        Ix   "), as_text("     Iy        Iz      MagPh"), as_text("  Dep  Dvek"),
                      as_text("!Line below:Codes ")});
  o.formatted("(A,A)", {as_text("!      beta11   beta22   beta33   beta12"), as_text("   beta13   beta23  /Line below:Codes")});
  const int first = m.Atom_Offset(n);
  for (int i = 1; i <= ph.Nat; ++i) {
    const Atom_Record& a = m.Atom(first + i);
    const auto& s = a.Slots;
    // The wave count takes the place of Spc in the atom's first line. It is written in full, and
    // the loop at the end writes at most six waves.
    magnetic_atom_head(o, a, a.N_Dep_Lines);
    const auto block = [&](int from, int count, const char* note) { slot_block(o, a, from, count, note); };
    // The moment and beta lines of a modulated atom start in column 1.
    const auto own = [&](int from, int count, const char* note) {
      std::vector<V> x, xc;
      for (int k = from; k < from + count; ++k) x.push_back(as_real(s.Par(k))), xc.push_back(as_real(s.Code(k)));
      x.push_back(as_text(note));
      o.formatted("(" + std::to_string(count) + "F10.5,A)", x);
      o.formatted("(" + std::to_string(count) + "F10.2)", xc);
    };
    const int nt = a.N_type;
    // Form-factor atoms have fourteen values in slots 19 to 32, in two blocks with the indented
    // layout. The types after them use the lines that start in column 1.
    if (nt == 4 || nt == 5) {
      block(19, 7, " <-FormPar");
      block(26, 7, " <-FormPar");
      if (nt == 5) block(13, 6, " <-Betas");
    } else if (nt == 2) {
      own(13, 6, " <-Betas");
    } else if (nt != 0) {
      own(6, 7, " <-MagPar");
      if (nt == 3) own(13, 6, " <-Betas");
    }
    for (int w = 1; w <= std::min(a.N_Dep_Lines, 6); ++w) {
      std::vector<V> x, xc;
      // Wave w uses seven slots from 7w + 12: the first takes 19 to 25, the second 26 to 32 and
      // the sixth 54 to 60. Its set and vector follow the seven values as integers and have no
      // codes.
      for (int k = 7 * w + 12; k <= 7 * w + 18; ++k) x.push_back(as_real(s.Par(k))), xc.push_back(as_real(s.Code(k)));
      x.insert(x.end(), {as_int(a.Wave_Dep[static_cast<std::size_t>(w - 1)]), as_int(a.Wave_Vek[static_cast<std::size_t>(w - 1)]), as_text(" <-DepPar")});
      o.formatted("(7F10.5,2I5,A)", x);
      o.formatted("(7F10.2)", xc);
    }
  }
}

// The propagation vectors of a phase (the user's half when -k was added)
// and the chiral fractions.
void propagation_vector_lines(Out& o, const Control_File_Model& m, int n) {
  const Phase_Record& ph = m.Phase(n);
  if (ph.Nvk == 0) return;
  // When -k vectors were added the list holds both halves and only the first is written: with 4
  // vectors, numbers 1 and 2. The reader adds the others again because phase_body wrote the count
  // as negative.
  const int nv = ph.K_Equiv_Flag == "Y" ? ph.Nvk / 2 : ph.Nvk;
  o.line("! Propagation vectors: ");
  for (int v = 0; v < nv && v < static_cast<int>(ph.Kvec.size()); ++v) {
    const auto& k = ph.Kvec[static_cast<std::size_t>(v)];
    const auto& c = ph.Kvec_Code[static_cast<std::size_t>(v)];
    o.formatted("(3F12.7,A,I3)", {as_real(k[0]), as_real(k[1]), as_real(k[2]), as_text("          Propagation Vector"), as_int(v + 1)});
    o.formatted("(3F12.6)", {as_real(c[0]), as_real(c[1]), as_real(c[2])});
  }
  if (!ph.Chiral_Flag) return;
  // A heading before each pattern's pair: the reader takes the older single heading as well.
  for (int k = 1; k <= m.Npatt; ++k) {
    const Phase_Pattern_Record& pp = m.In_Pattern(n, k);
    o.line("! Chiral fraction + code");
    // The chiral fraction is a value of the phase in each pattern, so there are as many pairs as
    // patterns, including patterns to which the phase does not contribute.
    o.formatted("(2F14.5)", {as_real(pp.Slots.Par(PS::Chiral_Frac)), as_real(pp.Slots.Code(PS::Chiral_Frac))});
  }
}

// The form-factor lines of an atom of |N_t| 4 or 5 (with its SASH record),
// then for 5 its betas.
void form_factor_atom_lines(Out& o, const Control_File_Model& m, const Atom_Record& a) {
  const auto& s = a.Slots;
  const int nt = std::abs(a.N_type);
  // Returns the values of a run of slots followed by their codes, the order that a format with a
  // slash in the middle expects.
  auto run = [&](int from, int count) {
    std::vector<V> v;
    for (int j = 0; j < count; ++j) v.push_back(as_real(s.Par(from + j)));
    for (int j = 0; j < count; ++j) v.push_back(as_real(s.Code(from + j)));
    return v;
  };
  // Atoms of other types pass through without writing anything, so callers need not test the type
  // first.
  if (nt == 4 || nt == 5) {
    o.line("! Form-factor refinable parameters");
    o.formatted("(7F10.4/7F10.2)", run(19, 7));
    o.formatted("(7F10.4/7F10.2)", run(26, 7));
    sash_lines(o, m, a);
  }
  // N_t -5 takes its betas from Biso: the reader reads no beta lines for it.
  if (a.N_type == 5) {
    std::vector<V> v = run(13, 6);
    // The note stands between values and codes, as the text field of the format does. Six values
    // are in front of it, so the insertion point has to move if the number of betas changes.
    v.insert(v.begin() + 6, as_text(" <- Betas 11,22,33,12,13,21"));
    o.formatted("(4X,5F9.5,F10.5,A/4X,5F9.2,F10.2)", v);
  }
}

// The atoms of a rigid-body phase (types +-4): group heads, group atoms and
// free atoms.  Angles of groups given in degrees (DEG 1 or more) are written
// in degrees: from a copy turned back from radians once the set-up has
// turned them, as read otherwise.
void rigid_group_atom_lines(Out& o, const Control_File_Model& m, int n) {
  const Phase_Record& ph = m.Phase(n);
  const int first = m.Atom_Offset(n);
  o.line("!Atom   Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc");
  bool molecule = false;
  // One atom whose sixth value rounds to 4 is enough to head the whole phase as a molecule with
  // distances, bond angles and torsion angles. Only the heading depends on this.
  for (int i = 1; i <= ph.Nat && !molecule; ++i) molecule = std::lround(m.Atom(first + i).Slots.Par(6)) == 4;
  o.line(molecule ? "!     dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI    Connectiv DEG  KIND"
                  : "!    r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND");
  constexpr double to_deg = 57.29577951308232;
  for (int i = 1; i <= ph.Nat; ++i) {
    const Atom_Record& a = m.Atom(first + i);
    const auto& s = a.Slots;
    const std::string lab = text::fit(a.Atom_Lab, 6);
    std::string prefix;
    int seq = 0;
    Run_Model::Split_Label(lab, 6, prefix, seq);
    // The number in the label gives the role: 1 is the head of a group with its position and
    // orientation, 0 is a free atom, and higher numbers are members that refer to other atoms.
    // Each role has its own line layout below.
    const bool head = seq == 1, free_atom = seq == 0;
    std::array<float, 17> p{};
    for (int k = 1; k <= 16; ++k) p[static_cast<std::size_t>(k)] = s.Par(k);
    // Free atoms hold no group angles, so a Vek of 1 or more on them does not turn anything into
    // degrees.
    const bool deg = a.Vek >= 1 && !free_atom;
    if (deg && ph.Rigid_Radians) {
      const auto conv = [&](int k) { p[static_cast<std::size_t>(k)] = static_cast<float>(double(p[static_cast<std::size_t>(k)]) * to_deg); };
      // The head's three orientation angles, slots 7, 8 and 15, are turned for any kind of
      // coordinates. Slots 10 and 11 depend on the kind in Mag: both are angles for 0 and 3, only
      // the first for 2, and neither for the rest. 1.570796 becomes 90.
      if (head) conv(7), conv(8), conv(15);
      if (a.Mag == 0 || a.Mag == 3) conv(10), conv(11);
      else if (a.Mag == 2) conv(10);
    }
    const auto P = [&](int k) { return as_real(p[static_cast<std::size_t>(k)]); };
    const auto C = [&](int k) { return as_real(s.Code(k)); };
    // Angles with 3 decimals when in degrees.
    const auto ang = [&](bool is_angle) { return deg && is_angle ? "F9.3" : "F9.5"; };
    // The same rule as in the conversion above, used here to choose the decimals: an angle in
    // degrees is written with three, a length or fraction with five. The two must be changed
    // together.
    const bool a10 = a.Mag == 0 || a.Mag == 3 || a.Mag == 2, a11 = a.Mag == 0 || a.Mag == 3;
    if (head) {
      std::vector<V> v{as_text(lab), as_text(text::fit(a.Atom_Typ, 4))};
      for (int k = 1; k <= 8; ++k) v.push_back(P(k));
      v.insert(v.end(), {as_int(a.Spc), as_text(trimmed(a.Atom_Line_Rest))});
      for (int k = 1; k <= 8; ++k) v.push_back(C(k));
      for (int k = 9; k <= 16; ++k) v.push_back(P(k));
      // The head line ends with Vek and Mag, which are the DEG and KIND columns. Sixteen values go
      // out but only fifteen codes, since the sixteenth has none in the file.
      v.insert(v.end(), {as_int(a.Vek), as_int(a.Mag)});
      for (int k = 9; k <= 15; ++k) v.push_back(C(k));
      const std::string fmt = std::string("(A,1X,A,2X,6F9.5,2") + ang(true) + ",I3,2X,A/13X,8F9.2/4X,F9.5," + ang(a10) + "," +
                              ang(a11) + ",3F9.5,2" + ang(true) + ",2I6/4X,7F9.2)";
      o.formatted(fmt, v);
    } else if (free_atom) {
      // P6 (N_t, negative for the set-up's atom line) and P8 (negative:
      // betas listed) as held: the rigid-body set-up reads them.
      std::vector<V> v{as_text(lab), as_text(text::fit(a.Atom_Typ, 4))};
      for (int k = 1; k <= 8; ++k) v.push_back(P(k));
      v.insert(v.end(), {as_int(a.Spc), as_text(trimmed(a.Atom_Line_Rest))});
      for (int k = 1; k <= 5; ++k) v.push_back(C(k));
      o.formatted("(A,1X,A,2X,8F9.5,I3,2X,A/13X,5F9.2)", v);
      const int nt = a.N_type;
      if (nt == 2) {
        std::vector<V> b;
        for (int k = 13; k <= 18; ++k) b.push_back(as_real(s.Par(k)));
        for (int k = 13; k <= 18; ++k) b.push_back(as_real(s.Code(k)));
        o.formatted("(4X,6F9.5/4X,6F9.2)", b);
      }
      form_factor_atom_lines(o, m, a);
    } else {
      // The member's references (P6-P8) are atom numbers: written rounded.
      std::vector<V> v{as_text(lab), as_text(text::fit(a.Atom_Typ, 4))};
      for (int k = 1; k <= 5; ++k) v.push_back(P(k));
      // These three values are held as reals like the other slots. Rounding to the nearest whole
      // number, not cutting, keeps a reference to atom 3 from turning into 2 when it is held as
      // 2.9999998.
      for (int k = 6; k <= 8; ++k) v.push_back(as_int(static_cast<int>(std::lround(s.Par(k)))));
      v.insert(v.end(), {as_int(a.Spc), as_text(trimmed(a.Atom_Line_Rest))});
      o.formatted("(A,1X,A,2X,5F9.5,8X,3I4,7X,I3,2X,A)", v);
      std::vector<V> w;
      for (int k = 1; k <= 5; ++k) w.push_back(C(k));
      // The codes of the first five values share this call with slots 9 to 11 and their codes,
      // because the format covers three lines. The order of the three loops is the order of those
      // lines.
      for (int k = 9; k <= 11; ++k) w.push_back(P(k));
      for (int k = 9; k <= 11; ++k) w.push_back(C(k));
      const std::string fmt = std::string("(13X,5F9.2/4X,F9.5,") + ang(a10) + "," + ang(a11) + "/4X,3F9.2)";
      o.formatted(fmt, w);
    }
  }
}

// The crystal atoms of a solution file: no Spc column unless the atom has
// a Spc or a comment (the reader takes the comment after the Spc), the betas
// and form-factor pairs in nine columns; the codes kept.
void solution_atom_lines(Out& o, const Control_File_Model& m, int n, bool betas) {
  const Phase_Record& ph = m.Phase(n);
  o.line("!Atom   Typ       X        Y        Z     Biso      Occ     In Fin N_t  /Codes");
  if (betas) o.line("!      beta11   beta22   beta33   beta12   beta13   beta23  /Codes");
  const int first = m.Atom_Offset(n);
  for (int i = 1; i <= ph.Nat; ++i) {
    const Atom_Record& a = m.Atom(first + i);
    const auto& s = a.Slots;
    const std::string rest = trimmed(a.Atom_Line_Rest);
    std::vector<V> v{as_text(text::fit(a.Atom_Lab, 6)), as_text(text::fit(a.Atom_Typ, 4))};
    for (int k = 1; k <= 5; ++k) v.push_back(as_real(s.Par(k)));
    v.insert(v.end(), {as_int(a.In_Fin[0]), as_int(a.In_Fin[1]), as_int(a.N_type)});
    // As in the crystal-and-magnetic layout, Spc appears when it is set or when a comment needs it
    // in front, and the format is chosen by the same flag.
    const bool spc = a.Spc != 0 || !rest.empty();
    if (spc) v.insert(v.end(), {as_int(a.Spc), as_text(rest)});
    for (int k = 1; k <= 5; ++k) v.push_back(as_real(s.Code(k)));
    o.formatted(spc ? "(a,1x,a,2x,5f9.5,3i4,i5,2x,a/13x,5f9.2)" : "(a,1x,a,2x,5f9.5,3i4/13x,5f9.2)", v);
    auto run = [&](int from, int count) {
      std::vector<V> r;
      for (int j = 0; j < count; ++j) r.push_back(as_real(s.Par(from + j)));
      for (int j = 0; j < count; ++j) r.push_back(as_real(s.Code(from + j)));
      return r;
    };
    const int nt = std::abs(a.N_type);
    // Form-factor lines are written here and not by form_factor_atom_lines because a solution file
    // indents them and gives them nine columns each.
    if (nt == 2) o.formatted("(4X,6F9.5/4X,6F9.2)", run(13, 6));
    if (nt == 4 || nt == 5) {
      o.line("! Form-factor refinable parameters");
      o.formatted("(4X,7F9.5/4X,7F9.2)", run(19, 7));
      o.formatted("(4X,7F9.5/4X,7F9.2)", run(26, 7));
      sash_lines(o, m, a);
    }
    // N_t -5 takes its betas from Biso: the reader reads no beta lines for it.
    if (a.N_type == 5) o.formatted("(4X,6F9.5/4X,6F9.2)", run(13, 6));
  }
}

void atom_lines(Out& o, const Control_File_Model& m, int n) {
  const Phase_Record& ph = m.Phase(n);
  // Chooses the layout by the type of the phase. What is left after the four returns are crystal
  // phases, which are written here, or by solution_atom_lines when the text is a solution file.
  if (!atom_section(ph)) return;
  if (std::abs(ph.Jbt) == 4) return rigid_group_atom_lines(o, m, n);
  if (std::abs(ph.Jbt) == 1 || std::abs(ph.Jbt) == 5) return magnetic_atom_lines(o, m, n);
  if (std::abs(ph.Jbt) == 10 || ph.Jbt == -6) return crystal_magnetic_atom_lines(o, m, n);
  if (std::abs(ph.Jbt) == 15) return modulated_atom_lines(o, m, n);
  const int first = m.Atom_Offset(n);
  // The beta header also heads the atoms of a phase whose decoded codes
  // raised its atom-model level (form-factor atoms among them).
  bool betas = ph.Atom_Model_Level != 0;
  for (int i = 1; i <= ph.Nat; ++i) {
    const int nt = std::abs(m.Atom(first + i).N_type);
    // This only decides whether the heading is printed; each atom's own N_type decides whether its
    // beta lines are. One anisotropic atom is therefore enough to put the heading above the list.
    betas = betas || nt == 2 || nt == 5;
  }
  if (o.solution) return solution_atom_lines(o, m, n, betas);
  o.line("!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes");
  if (betas) o.line("!    beta11   beta22   beta33   beta12   beta13   beta23  /Codes");
  for (int i = 1; i <= ph.Nat; ++i) {
    const Atom_Record& a = m.Atom(first + i);
    const auto& s = a.Slots;
    o.formatted("(a,1x,a,2x,4f9.5,f10.5,3i4,i5,2x,a/13x,4f9.2,f10.2)",
        {as_text(text::fit(a.Atom_Lab, 6)), as_text(text::fit(a.Atom_Typ, 4)), as_real(s.Par(AS::X)), as_real(s.Par(AS::Y)), as_real(s.Par(AS::Z)), as_real(s.Par(AS::Biso)),
         as_real(s.Par(AS::Occ)), as_int(a.In_Fin[0]), as_int(a.In_Fin[1]), as_int(a.N_type), as_int(a.Spc), as_text(trimmed(a.Atom_Line_Rest)), as_real(s.Code(AS::X)),
         as_real(s.Code(AS::Y)), as_real(s.Code(AS::Z)), as_real(s.Code(AS::Biso)), as_real(s.Code(AS::Occ))});
    const int nt = std::abs(a.N_type);
    auto run = [&](int from, int count) {
      std::vector<V> v;
      for (int j = 0; j < count; ++j) v.push_back(as_real(s.Par(from + j)));
      for (int j = 0; j < count; ++j) v.push_back(as_real(s.Code(from + j)));
      return v;
    };
    // The betas are in slots 13 to 18 and belong to N_type 2 here; for 5 they come after the
    // form-factor lines, which the call below writes.
    if (nt == 2) o.formatted("(4X,5F9.5,F10.5/4X,5F9.2,F10.2)", run(13, 6));
    form_factor_atom_lines(o, m, a);
  }
}

// One header line, then the values of consecutive slots from first and, on
// the next line, their codes.
void slot_block(Out& o, const Phase_Pattern_Record& pp, const std::string& header, const std::string& fmt, int first,
                int count) {
  // An empty heading writes no line. This is used to continue a block of twelve values in a second
  // pair of lines.
  if (!header.empty()) o.line(header);
  std::vector<V> v;
  for (int i = 0; i < count; ++i) v.push_back(as_real(pp.Slots.Par(first + i)));
  for (int i = 0; i < count; ++i) v.push_back(as_real(pp.Slots.Code(first + i)));
  o.formatted(fmt, v);
}

// "(nFw.d/nFw.c)" for count values.
std::string pair_fmt(int count, const char* value, const char* code) {
  // A count of 6 with "F12.5" and "F12.2" gives "(6F12.5/6F12.2)". For a single value the repeat
  // number is left out: "(F12.5/F12.2)".
  const std::string n = count > 1 ? std::to_string(count) : std::string();
  return "(" + n + value + "/" + n + code + ")";
}

void axis_line(Out& o, const std::array<float, 4>& a, const char* label) {
  // Only the first three of the four numbers in the array are the axis and go to the file.
  o.formatted("(3F8.4,12X,A)", {as_real(a[0]), as_real(a[1]), as_real(a[2]), as_text(label)});
}

// A heading and the number of slots it covers. The tables below are lists of these, and the
// writers step through the slots by adding up the counts, so a wrong count would shift all the
// lines after it.
struct Block_Line {
  const char* header;
  int count;
};

// The shift line of a phase with Sol, then its axis, its conditions or the
// coefficients of its Laue class's quadratic and quartic forms.
void shift_lines(Out& o, const Phase_Record& ph, const Phase_Pattern_Record& pp) {
  if (ph.Sol == 0) return;
  const int ms = ph.ModS;
  o.line("!   Shift1    Shift2    Shift3    ModS");
  o.formatted("(3F10.5,i8/3F10.2)", {as_real(pp.Slots.Par(PS::Shift1)), as_real(pp.Slots.Par(PS::Shift2)), as_real(pp.Slots.Par(PS::Shift3)), as_int(ms),
                             as_real(pp.Slots.Code(PS::Shift1)), as_real(pp.Slots.Code(PS::Shift2)), as_real(pp.Slots.Code(PS::Shift3))});
  // ModS selects what follows: 1 and -1 take an axis, other negative values take that many
  // reflection conditions, and -102 or 101 to 114 take the coefficients of a Laue class. Any other
  // value ends with the shift line.
  if (ms == 1 || ms == -1) {
    axis_line(o, ph.Shift_Axis, " Shift-cos(1) or Shift-sin(-1) axis");
    return;
  }
  // The value -102 has to be kept out here, since it is a Laue class and not a request for 102
  // conditions.
  if (ms <= -2 && ms != -102) {
    o.line("! Shift integers (n1.h + n2.k + n3.l = n4.n + n5)   Shift-par    Code ");
    // ModS -3 writes three lines with the shifts of slots 64, 65 and 66. A condition missing from
    // the list is written as zeros so that the number of lines still agrees with ModS.
    for (int i = 1; i <= -ms; ++i) {
      const auto idx = static_cast<std::size_t>(i - 1);
      const auto c = idx < ph.Shift_Cond.size() ? ph.Shift_Cond[idx] : decltype(ph.Shift_Cond)::value_type{};
      o.formatted("(13X,5I7,F12.5,F10.3)", {as_int(c[0]), as_int(c[1]), as_int(c[2]), as_int(c[3]), as_int(c[4]), as_real(pp.Slots.Par(63 + i)),
                                      as_real(pp.Slots.Code(63 + i))});
    }
    return;
  }
  if (ms != -102 && (ms < 101 || ms > 114)) return;
  const char* q5 = "!   D4_400      D4_040      D4_004      D4_220      D4_202";
  const char* h3 = "!   D4_400      D4_004      D4_112";
  std::vector<Block_Line> d2, d4;
  switch (ms) {
    // Values -102 and 102 are the two settings of 2/m, unique axis c and b. They have the same
    // number of terms but different ones, which is why each has its own headings.
    case -102:
      d2 = {{"!   D2_200      D2_020      D2_002      D2_110   (Laue:2/m||c)", 4}};
      d4 = {{q5, 5}, {"!   D4_022      D4_112      D4_310      D4_130", 4}};
      break;
    case 101:
      d2 = {{"!   D2_200      D2_020      D2_002      D2_011      D2_101      D2_110   (Laue: -1)", 6}};
      d4 = {{q5, 5}, {"!   D4_022      D4_211      D4_121      D4_112      D4_310", 5},
            {"!   D4_301      D4_130      D4_103      D4_013      D4_031", 5}};
      break;
    case 102:
      d2 = {{"!   D2_200      D2_020      D2_002      D2_101   (Laue:2/m||b) ", 4}};
      d4 = {{q5, 5}, {"!   D4_022      D4_121      D4_301      D4_103", 4}};
      break;
    case 103:
      d2 = {{"!   D2_200      D2_020      D2_002    (Laue:mmm)", 3}};
      d4 = {{"!   D4_400      D4_040      D4_004      D4_220      D4_202       D4_022", 6}};
      break;
    case 104: d2 = {{"!   D2_200      D2_002     (Laue:4/m)", 2}}; break;
    case 105: d2 = {{"!   D2_200      D2_002     (Laue:4/mmm) ", 2}}; break;
    case 106: d2 = {{"!   D2_200      D2_002     (Laue:-3 R)  ", 2}}; break;
    case 107: d2 = {{"!   D2_200      D2_002     (Laue:-3m R)", 2}}; break;
    case 108: d2 = {{"!   D2_200      D2_002     (Laue:-3 H)", 2}}; break;
    case 109: d2 = {{"!   D2_200      D2_002     (Laue:-3m1)", 2}}; break;
    case 110: d2 = {{"!   D2_200      D2_002     (Laue:-31m)", 2}}; break;
    case 111: d2 = {{"!   D2_200      D2_002     (Laue:6/m)", 2}}; break;
    case 112: d2 = {{"!   D2_200      D2_002     (Laue:6/mmm)", 2}}; break;
    case 113: d2 = {{"!   D2_200     (Laue: m3)", 1}}; break;
    case 114: d2 = {{"!   D2_200     (Laue: m3m)", 1}}; break;
    default: break;
  }
  if (ms == 104 || ms == 105) d4 = {{"!   D4_400      D4_004      D4_220      D4_202 ", 4}};
  if (ms == 106 || ms == 107) d4 = {{"!   D4_400      D4_004      D4_112      D4_211", 4}};
  if (ms >= 108 && ms <= 112) d4 = {{h3, 3}};
  if (ms == 113 || ms == 114) d4 = {{"!   D4_400      D4_220    ", 2}};
  // The quadratic terms start at slot 64 and number at most six, so the quartic ones start at 70
  // in each class, even where fewer are used. Class 113 uses 64, 70 and 71; class 101 fills 64 to
  // 69 and 70 to 84.
  int slot = 64;
  for (const auto& b : d2) slot_block(o, pp, b.header, pair_fmt(b.count, "F12.5", "F12.2"), slot, b.count), slot += b.count;
  slot = 70;
  for (const auto& b : d4) slot_block(o, pp, b.header, pair_fmt(b.count, "F12.5", "F12.2"), slot, b.count), slot += b.count;
}

// The size-model lines and the microstrain extensions of a phase's pattern block.
void size_model_lines(Out& o, const Phase_Record& ph, const Phase_Pattern_Record& pp) {
  const int sm = ph.Size_Model, str = ph.Str;
  // The size models below belong to Str values up to 1 and to 4. For 2 and 3 the size is the
  // quadratic form that size_strain_blocks writes, in the same slots from 51.
  if (str <= 1 || str == 4) {
    if (sm == 1 || sm == -1) {
      axis_line(o, ph.Platelet_Axis, " Platelet-Needle vector (Size)");
    } else if (sm >= -9 && sm <= -2) {
      o.line("! Selective Size-Broadening:");
      o.line("! hkl cond.      (n1.h + n2.k + n3.l=n n4 +/- n5)   Size-par      Code");
      for (int i = 1; i <= -sm; ++i) {
        const auto idx = static_cast<std::size_t>(i - 1);
        const auto a = idx < ph.Size_Add_Cond.size() ? ph.Size_Add_Cond[idx] : decltype(ph.Size_Add_Cond)::value_type{};
        const std::array<float, 5> c = idx < ph.Size_Cond.size() ? ph.Size_Cond[idx] : std::array<float, 5>{};
        o.formatted("(3I3,4X,5F7.2,F12.5,F10.3)", {as_int(a[0]), as_int(a[1]), as_int(a[2]), as_real(c[0]), as_real(c[1]), as_real(c[2]), as_real(c[3]), as_real(c[4]),
                                           as_real(pp.Slots.Par(50 + i)), as_real(pp.Slots.Code(50 + i))});
      }
    } else if (std::abs(sm) >= 15 && std::abs(sm) <= 22) {
      static const std::array<std::vector<Block_Line>, 8> harm{{
          {{"!   Y00        Y20         Y22+       Y22-        Y40       Y42+", 6}, {"!   Y42-       Y44+        Y44-", 3}},
          {{"!   Y00        Y20         Y40        Y43-        Y60       Y63 ", 6}, {"!   Y66+ ", 1}},
          {{"!   K00        K41         K61        K62         K81 ", 5}},
          {{"!   Y00        Y20         Y22+       Y40         Y42+      Y44+ ", 6}},
          {{"!   Y00        Y20         Y40        Y60         Y66+      Y66- ", 6}},
          {{"!   Y00        Y20         Y40        Y43+        Y43- ", 5}},
          {{"!   Y00        Y20         Y40        Y44+        Y44-      Y60 ", 6}, {"!   Y64+       Y64-+ ", 2}},
          {{"!   Y00        Y20         Y21+       Y21-        Y22+      Y22- ", 6}},
      }};
      int slot = 51;
      for (const auto& b : harm[static_cast<std::size_t>(std::abs(sm) - 15)]) {
        slot_block(o, pp, b.header, pair_fmt(b.count, "F11.6", "F11.2"), slot, b.count);
        slot += b.count;
      }
    }
  }
  // Str 0 has two small extensions: model 7 needs the axis of its strain, and models above 8 have
  // five further values in slots 21 to 25.
  if (str == 0) {
    if (ph.Strain_Model == 7) {
      axis_line(o, ph.Strain_Axis, " Axial vector for microstrains");
    } else if (ph.Strain_Model > 8) {
      slot_block(o, pp, "! 5 additional strain parameters (IstrainModel>8)", "(5F14.5/5F14.2)", 21, 5);
    }
  }
}

// The quartic-form (Str 1) or harmonic (Str 4) strain lines of a Laue class.
std::vector<Block_Line> strain_class_lines(int str, int model) {
  // A model without an entry returns an empty list, and the caller then writes no strain lines.
  // The order of the terms is the order of the slots, starting at 18, so headings must not be
  // rearranged by themselves.
  if (str == 4) {
    switch (model) {
      case 14: return {{"!          K00           K41           K61           K81   (Strain)", 4}};
      case 13: return {{"!         K00            K41           K61           K62           K81   (Strain)", 5}};
      case 12:
        return {{"!       Y00           Y20           Y40           Y60      (Strain)", 4},
                {"!       Y66+                                               (Strain)", 1}};
      case 11:
        return {{"!       Y00           Y20           Y40           Y60     (Strain)", 4},
                {"!       Y66+          Y66-                                (Strain)", 2}};
      case 10: case 9: case 7:
        return {{"!       Y00           Y20           Y40           Y43-  (Strain)", 4},
                {"!       Y60           Y63-          Y66+                (Strain)", 3}};
      case 8: case 6:
        return {{"!       Y00           Y20           Y40           Y43+   (Strain)", 4},
                {"!       Y43-                                             (Strain)", 1}};
      case 5:
        return {{"!       Y00           Y20           Y40           Y44+   (Strain)", 4},
                {"!       Y60           Y64+                               (Strain)", 2}};
      case 4:
        return {{"!       Y00           Y20           Y40           Y44+  (Strain)", 4},
                {"!       Y44-          Y60           Y64+          Y64-  (Strain)", 4}};
      case 3: return {{"!      Y00          Y20          Y22+         Y40          Y42+         Y44+  (Strain)", 6}};
      case 2:
        return {{"!       Y00           Y20           Y22+          Y22-          Y40  (Strain)", 5},
                {"!       Y42+          Y42-          Y44+          Y44-               (Strain)", 4}};
      case -2:
        return {{"!     Y00           Y20          Y22+          Y22-           Y40  (Strain)", 5},
                {"!     Y42+          Y42-         Y44+          Y44-                (Strain)", 4}};
      case 1:
        return {{"!     Y00           Y20          Y21+          Y21-          Y22+  (Strain)", 5},
                {"!     Y22-                                                         (Strain)", 1}};
      default: return {};
    }
  }
  // The numbers follow the Laue classes, with classes that allow the same terms sharing a line.
  // The triclinic class needs all fifteen quartic terms, the two cubic ones only two.
  switch (model) {
    case 14: case 13: return {{"!       S_400         S_220", 2}};
    case 12: case 11: case 10: case 9: case 8: return {{"!       S_400         S_004         S_112", 3}};
    case 7: case 6: return {{"!       S_400         S_004         S_112         S_211", 4}};
    case 5: case 4: return {{"!       S_400         S_004         S_220         S_202", 4}};
    case 3: return {{"!      S_400        S_040        S_004        S_220        S_202        S_022", 6}};
    case 2:
      return {{"!   S_400         S_040         S_004         S_220         S_202", 5},
              {"!       S_022         S_121         S_301         S_103", 4}};
    case -2:
      return {{"!       S_400         S_040         S_004         S_220         S_202", 5},
              {"!       S_022         S_112         S_310         S_130", 4}};
    case 1:
      return {{"!   S_400         S_040         S_004         S_220         S_202", 5},
              {"!   S_022         S_211         S_121         S_112         S_310", 5},
              {"!   S_301         S_130         S_103         S_013         S_031", 5}};
    default: return {};
  }
}

// Generalised size, general or per-class strain and the Lorentzian strain lines.
void size_strain_blocks(Out& o, const Phase_Record& ph, const Phase_Pattern_Record& pp) {
  const int str = ph.Str, sm = ph.Size_Model, st = ph.Strain_Model;
  const char* six = "(6G13.5/6F13.2)";
  const char* gen = "! Generalised size parameters (quadratic form):";
  // The six values multiply h2, k2, l2, 2kl, 2hl, 2hk in this order.
  const char* gen_terms = "!      h2           k2           l2          2kl          2hl          2hk";
  // Either switch asks for the quadratic form of the size: six values in slots 51 to 56.
  if (str == 2 || sm == 30) {
    o.line(std::string(gen) + " ");
    slot_block(o, pp, gen_terms, six, 51, 6);
  }
  // Str 3 combines both general forms: the six size values of slots 51 to 56, then twelve strain
  // values of slots 21 to 32 in two groups of six, the second without a heading.
  if (str == 3) {
    slot_block(o, pp, gen, six, 51, 6);
    slot_block(o, pp, "! 12 Additional strain parameters:", six, 21, 6);
    slot_block(o, pp, "", six, 27, 6);
  } else if (str == 1 || str == -1 || str == 4) {
    // Without a strain model the twelve general values in 21 to 32 are used. With a model the
    // terms start at 18, so the triclinic quartic form covers 18 to 32.
    if (st == 0) {
      slot_block(o, pp, "! 12 General strain parameters:", six, 21, 6);
      slot_block(o, pp, "", six, 27, 6);
    } else {
      // Only Str -1 puts the generalised size in front of the strain of its class.
      if (str == -1) slot_block(o, pp, gen, six, 51, 6);
      int slot = 18;
      const auto lines = strain_class_lines(str, st);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& b = lines[i];
        // Lines of six values, and the one six-term line of the harmonics, take columns of 13
        // characters so that they stay within the width of the other lines; shorter ones take 14.
        const bool wide = b.count == 6 || (str == 4 && st == 3);
        const char* vf = wide ? "F13.6" : "F14.6";
        // The first line of the 2/m (b) quartic form keeps six decimals on its codes.
        const char* cf = wide ? "F13.2" : (str != 4 && st == 2 && i == 0 ? "F14.6" : "F14.2");
        slot_block(o, pp, b.header, pair_fmt(b.count, vf, cf), slot, b.count);
        slot += b.count;
      }
    }
  }
  // Written where the reader expects it: with a strain model.
  if (st != 0 && pp.Npr_Phase >= 7) {
    o.line("!  Lorentzian strain coeff.+ code ");
    o.formatted("(2F14.5)", {as_real(pp.Slots.Par(PS::LorStr)), as_real(pp.Slots.Code(PS::LorStr))});
  }
}

// The cell of a phase in a pattern with the phase's cell text, and the
// codes of the six cell parameters: the same line in every kind of block.
void cell_line(Out& o, const Phase_Record& ph, const Phase_Pattern_Record& pp) {
  o.line("!     a          b         c        alpha      beta       gamma      #Cell Info");
  // The cell is written as lengths and angles, while the codes come from slots 6 to 11, whose
  // parameters are the metric coefficients behind them. The cell text stands between the two lines
  // of numbers.
  std::vector<V> cell;
  for (float c : pp.Phase_Cell) cell.push_back(as_real(c));
  cell.push_back(as_text(trimmed(ph.Cell_Info)));
  for (int sl = 6; sl <= 11; ++sl) cell.push_back(as_real(pp.Slots.Code(sl)));
  o.formatted("(6F11.6,3X,A/6F11.5)", cell);
}

// The widths of the second wavelength and the two additional profile
// parameters (shape, asymmetry or absorption), in every kind of block.
void lambda2_and_shape_lines(Out& o, const Pattern_Record& pat, const Phase_Pattern_Record& pp) {
  const auto& s = pp.Slots;
  const int npr = pp.Npr_Phase;
  // The same flag makes the ratio negative in the instrument line, and the reader needs both: the
  // sign there and these values here.
  if (pat.Ratio_Neg == 1) {
    o.line("!Additional U,V,W parameters for Lambda2");
    o.formatted("(3F11.6,A/3F11.6)", {as_real(s.Par(PS::U2)), as_real(s.Par(PS::V2)), as_real(s.Par(PS::W2)), as_text("   <--  U2,V2,W2 for lambda(2) "),
                              as_real(s.Code(PS::U2)), as_real(s.Code(PS::V2)), as_real(s.Code(PS::W2))});
  }
  // Profile 7 is left out because its two values are already on the asymmetry line of
  // profile_block. For Job -1 the same two slots are absorption values, so the heading and the
  // note change but not the numbers.
  if (npr == 4 || npr >= 8) {
    std::string fmt = "(2(F10.5,F8.2),'            Shape: Shp1 CShp1 & Shp2 CShp2')";
    if (pat.Job == -1) {
      o.line("!Absorption correction parameters");
      fmt = "(2(F10.5,F8.2),'            ABS: ABSCOR1  ABSCOR2')";
    } else {
      o.line(npr == 12 ? "!Additional asymmetry parameters (S_L, D_L)" : "!Additional shape parameters");
    }
    o.formatted(fmt, {as_real(s.Par(PS::S_L)), as_real(s.Code(PS::S_L)), as_real(s.Par(PS::D_L)), as_real(s.Code(PS::D_L))});
  }
}

// The scale (or scale and domain fractions), extinction, cell and lambda/2
// lines of a phase of integrated intensities, as the reader takes them.
void integrated_block(Out& o, const Control_File_Model& m, int n, int k) {
  const Phase_Record& ph = m.Phase(n);
  const Phase_Pattern_Record& pp = m.In_Pattern(n, k);
  const Pattern_Record& pat = m.Pattern(k);
  const auto& s = pp.Slots;
  // Where the fractions of the domains are stored, in order. Slot 35 is missing because it holds
  // the lambda/2 value. There are 23 entries for up to 24 domains, as the last domain has no slot.
  static const int dom_slot[23] = {2, 3, 4, 5, 12, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};
  o.formatted("(A,I3)", {as_text("!-------> Scale, Extinction and  Cell Parameters for Pattern #"), as_int(k)});
  const int N = ph.N_Domains;
  if (N != 0) {
    o.line("!  Scale Factor + Domain Fractions ");
    if (N >= 1 && N <= 24) {
      std::array<float, 24> fr{};
      float sum = 0.0f;
      // The last fraction is what the others leave: 0.2 and 0.3 for three domains give 0.5. It is
      // printed for the user but has no code, so each list of codes is one shorter than the
      // fractions.
      for (int i = 0; i < N - 1; ++i) sum += fr[static_cast<std::size_t>(i)] = s.Par(dom_slot[i]);
      fr[static_cast<std::size_t>(N - 1)] = 1.0f - sum;
      auto heading = [&](int from, int to) {
        std::string h = from == 1 ? "!    Scale   " : "!";
        for (int i = from; i <= to; ++i) h += from == 1 ? "        Dom" + std::to_string(i) : "       Dom" + fio::write_I(i, 2);
        o.line(trimmed(h));
      };
      auto values = [&](int from, int to, bool scale) {
        std::vector<V> v;
        if (scale) v.push_back(as_real(s.Par(PS::Scale)));
        for (int i = from; i <= to; ++i) v.push_back(as_real(fr[static_cast<std::size_t>(i - 1)]));
        o.formatted(scale ? "(1X,G12.4,6F12.6)" : "(1X,7F12.6)", v);
      };
      auto codes = [&](std::initializer_list<int> slots) {
        std::vector<V> v;
        for (int sl : slots) v.push_back(as_real(s.Code(sl)));
        o.formatted("(1X,6F12.2)", v);
      };
      auto code_run = [&](int first_index, int count) {
        std::vector<V> v;
        for (int i = 0; i < count; ++i) v.push_back(as_real(s.Code(dom_slot[first_index + i])));
        o.formatted("(1X,6F12.2)", v);
      };
      // Up to six domains fit on one line after the scale. With four domains there are five
      // values, the scale and four fractions, and four codes.
      if (N <= 6) {
        heading(1, N);
        values(1, N, true);
        std::vector<V> v{as_real(s.Code(PS::Scale))};
        for (int i = 0; i < N - 1; ++i) v.push_back(as_real(s.Code(dom_slot[i])));
        o.formatted("(1X,6F12.2)", v);
      } else {
        heading(1, 5);
        values(1, 5, true);
        codes({1, 2, 3, 4, 5, 12});
        int from = 6;
        while (N - from + 1 > 7) {
          heading(from, from + 5);
          std::vector<V> v;
          for (int i = from; i < from + 6; ++i) v.push_back(as_real(fr[static_cast<std::size_t>(i - 1)]));
          o.formatted("(1X,6F12.6)", v);
          code_run(from - 1, 6);
          from += 6;
        }
        heading(from, N);
        values(from, N, false);
        // From 18 on, the last code line lists all six remaining slots whatever the number of
        // domains. In the other cases only the codes in use are written, one fewer than the
        // fractions on the line.
        if (from == 18) codes({32, 33, 34, 36, 37, 38});
        else code_run(from - 1, N - from);
      }
    }
  } else {
    o.line("!  Scale Factors ");
    // With no count given, six scale factors are written and the field for the count is left out.
    // With a count, further lines of six follow when it exceeds 6, 12 and 18; 14 factors need
    // three pairs of lines, the last with four unused places.
    if (pp.Num_ScaleFact == 0) {
      o.line("!   Sc1        Sc2         Sc3         Sc4         Sc5         Sc6");
      o.formatted("(6G12.4/6F12.2)", slot_run(pp, {1, 2, 3, 4, 5, 12}));
    } else {
      o.line("!   Sc1        Sc2         Sc3         Sc4         Sc5         Sc6   Num_ScaleFact");
      // The sixth scale factor is in slot 12 and not in 6, because 6 to 11 are the cell. The same
      // holds for the short form above and for the fractions of the domains.
      o.formatted("(6G12.4,I6/6F12.2)", {as_real(s.Par(1)), as_real(s.Par(2)), as_real(s.Par(3)), as_real(s.Par(4)), as_real(s.Par(5)), as_real(s.Par(12)),
                                 as_int(pp.Num_ScaleFact), as_real(s.Code(1)), as_real(s.Code(2)), as_real(s.Code(3)), as_real(s.Code(4)),
                                 as_real(s.Code(5)), as_real(s.Code(12))});
      if (pp.Num_ScaleFact > 6) {
        o.line("!   Sc7        Sc8         Sc9         Sc10        Sc11        Sc12  ");
        o.formatted("(6G12.4/6F12.2)", slot_run(pp, {20, 21, 22, 23, 24, 25}));
      }
      if (pp.Num_ScaleFact > 12) {
        o.line("!   Sc13       Sc14        Sc15        Sc16        Sc17        Sc18  ");
        o.formatted("(6G12.4/6F12.2)", slot_run(pp, {26, 27, 28, 29, 30, 31}));
      }
      if (pp.Num_ScaleFact > 18) {
        o.line("!   Sc19       Sc20        Sc21        Sc22        Sc23        Sc24  ");
        o.formatted("(6G12.4/6F12.2)", slot_run(pp, {32, 33, 34, 36, 37, 38}));
      }
    }
  }
  o.line("!  Extinction Parameters ");
  o.line("! Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model");
  o.formatted("(7G11.4,I4/7F11.2)", {as_real(s.Par(PS::Ext1)), as_real(s.Par(PS::Ext2)), as_real(s.Par(PS::Ext3)), as_real(s.Par(PS::Ext4)), as_real(s.Par(PS::Ext5)), as_real(s.Par(PS::Ext6)),
                             as_real(s.Par(PS::Ext7)), as_int(ph.Ext_Model), as_real(s.Code(PS::Ext1)), as_real(s.Code(PS::Ext2)), as_real(s.Code(PS::Ext3)), as_real(s.Code(PS::Ext4)),
                             as_real(s.Code(PS::Ext5)), as_real(s.Code(PS::Ext6)), as_real(s.Code(PS::Ext7))});
  cell_line(o, ph, pp);
  o.line("! x-Lambda/2  +          Not yet used parameters");
  o.formatted("(5F12.5/5F12.2)", slot_run(pp, {35, 36, 37, 38, 39}));
  lambda2_and_shape_lines(o, pat, pp);
}

void profile_block(Out& o, const Control_File_Model& m, int n, int k) {
  const Phase_Record& ph = m.Phase(n);
  // Integrated intensities have no profile, so their block is a different one. For a job with Cry
  // 4 it is used whatever Irf says.
  if (std::abs(m.In_Pattern(n, k).Irf) == 4 || m.Cry == 4) return integrated_block(o, m, n, k);
  const Phase_Pattern_Record& pp = m.In_Pattern(n, k);
  const Pattern_Record& pat = m.Pattern(k);
  const auto& s = pp.Slots;
  const int npr = pp.Npr_Phase;
  // Slots 18 to 20 are the three strain columns only for these settings. With Str 1 and a strain
  // model, or with Str 4, they hold the first terms of the class, which size_strain_blocks writes,
  // so the columns here show zeros and the terms are not written twice.
  const bool strains = ph.Str == 0 || ph.Str == 3 || (ph.Str == 1 && ph.Strain_Model == 0);
  auto str = [&](int sl, bool code) { return as_real(strains ? (code ? s.Code(sl) : s.Par(sl)) : 0.0f); };
  const int sm = ph.Size_Model;
  // For Size_Model values from -9 to -2 and from 15 up, the sizes are given in lines of their own,
  // and both the Lorentzian size column and its code are written as zero.
  const bool lorsiz = (sm >= -1 && sm <= 14) || sm <= -10;
  const V siz = as_real(lorsiz ? s.Par(PS::LorSiz) : 0.0f), siz_code = as_real(lorsiz ? s.Code(PS::LorSiz) : 0.0f);
  o.formatted("(A,I3)", {as_text("!-------> Profile Parameters for Pattern #"), as_int(k)});
  if (pat.Uni == 1) {
    o.line("!  Scale       Extinc      Bov     Str1     Str2     Str3    Strain-Model");
    // The formats of the two kinds of pattern differ in width and decimals, but the first line has
    // the same fields in both: scale, one shape value, overall B, three strains and the strain
    // model.
    o.formatted("(G12.5,5F9.4,I8/F12.5,5F9.2)",
        {as_real(s.Par(PS::Scale)), as_real(s.Par(PS::Shape1)), as_real(s.Par(PS::Bov)), str(18, false), str(19, false), str(20, false), as_int(ph.Strain_Model),
         as_real(s.Code(PS::Scale)), as_real(s.Code(PS::Shape1)), as_real(s.Code(PS::Bov)), str(18, true), str(19, true), str(20, true)});
    o.line("!     Sig-2      Sig-1      Sig-0        Xt         Yt         Z1      Z0      Size-Model");
    // With a resolution file the values are shifts of the instrument's.
    const auto& res = pat.Resolution;
    const auto instrument = [&](const char* fmt, std::initializer_list<float> v) {
      std::vector<V> x{as_text("!")};
      for (float e : v) x.push_back(as_real(e));
      x.push_back(as_text(" <- Instr. par. + shifts. Only shifts are refined"));
      o.formatted(fmt, x);
    };
    // Both forms are comment lines. If the instrument file holds a table, there is no single
    // number to add the shift to, so only a remark is written; otherwise the sums are shown, as
    // 4.0 for an instrument value of 3.5 and a shift of 0.5.
    if (pat.Res != 0 && res.sig_gam_table)
      o.line("!  Instrumental Sigma interpolated from list in IRF file (Only sample contribution is refined)");
    else if (pat.Res != 0)
      instrument("(A,F10.3,2F11.3,A)", {res.Sig2_i + s.Par(PS::Sig2), res.Sig1_i + s.Par(PS::Sig1), res.Sig0_i + s.Par(PS::Sig0)});
    o.formatted("(7F11.3,I4/7F11.2)", {as_real(s.Par(PS::Sig2)), as_real(s.Par(PS::Sig1)), as_real(s.Par(PS::Sig0)), as_real(s.Par(PS::X)), as_real(s.Par(PS::Y)), as_real(s.Par(PS::GauSiz)), siz,
                               as_int(sm), as_real(s.Code(PS::Sig2)), as_real(s.Code(PS::Sig1)), as_real(s.Code(PS::Sig0)), as_real(s.Code(PS::X)), as_real(s.Code(PS::Y)),
                               as_real(s.Code(PS::GauSiz)), siz_code});
    o.line("!    Gam-2     Gam-1     Gam-0     LStr       LSiz  ");
    if (pat.Res != 0 && res.sig_gam_table)
      o.line("!  Instrumental Gamma interpolated from list in IRF file (Only sample contribution is refined)");
    else if (pat.Res != 0)
      instrument("(A,F9.3,2F10.3,A)", {res.Gamma2_i + s.Par(PS::Gam2), res.Gamma1_i + s.Par(PS::Gam1), res.Gamma0_i + s.Par(PS::Gam0)});
    // Slots 46 to 50 depend on the kind of pattern: for time of flight they are the Lorentzian
    // widths, the strain and the size; with profile 11 below they are the widths of the right-hand
    // side.
    o.formatted("(5F10.3/5F10.2)", slot_run(pp, {46, 47, 48, 49, 50}));
  } else {
    o.line("!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model");
    o.formatted("(G12.5,5F10.5,I8/F12.5,5F10.3)",
        {as_real(s.Par(PS::Scale)), as_real(s.Par(PS::Shape1)), as_real(s.Par(PS::Bov)), str(18, false), str(19, false), str(20, false), as_int(ph.Strain_Model),
         as_real(s.Code(PS::Scale)), as_real(s.Code(PS::Shape1)), as_real(s.Code(PS::Bov)), str(18, true), str(19, true), str(20, true)});
    o.line(npr == 11 ? "!       Ul        Vl         Wl          Xl         Y        GauSiz    LorSiz Size-Model"
                     : "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model");
    o.formatted("(7F11.6,I5/7F11.3)", {as_real(s.Par(PS::U)), as_real(s.Par(PS::V)), as_real(s.Par(PS::W)), as_real(s.Par(PS::X)), as_real(s.Par(PS::Y)), as_real(s.Par(PS::GauSiz)), siz,
                               as_int(sm), as_real(s.Code(PS::U)), as_real(s.Code(PS::V)), as_real(s.Code(PS::W)), as_real(s.Code(PS::X)), as_real(s.Code(PS::Y)),
                               as_real(s.Code(PS::GauSiz)), siz_code});
    if (npr == 11) {
      o.line("!       Ur        Vr         Wr        Etar0       Xr   ");
      o.formatted("(5F11.6/5F11.2)", slot_run(pp, {46, 47, 48, 49, 50}));
    }
  }
  // Cell, preferred orientation and asymmetry.
  cell_line(o, ph, pp);
  if (pat.Uni == 1) {
    o.line(npr == 13 ? "!      Pref1      Pref2        alph0       beta0       alph1       Kappa"
                     : "!      Pref1      Pref2        alph0       beta0       alph1       beta1");
    const auto& res = pat.Resolution;
    const auto instrument = [&](std::initializer_list<float> v) {
      std::vector<V> x{as_text("!  Instr. par. + shifts:")};
      for (float e : v) x.push_back(as_real(e));
      x.push_back(as_text(" <- Only shifts are refined"));
      o.formatted("(A,4F12.6,A)", x);
    };
    if (pat.Res != 0 && res.alf_bet_table)
      o.line("!  Instrumental alpha & beta interpolated from list in IRF file (Only shifts can be refined)");
    else if (pat.Res != 0)
      instrument({res.Alpha0_i + s.Par(PS::Alpha0), res.Beta0_i + s.Par(PS::Beta0), res.Alpha1_i + s.Par(PS::Alpha1), res.Beta1_i + s.Par(PS::Beta1)});
    // The orientation values and the four shape or asymmetry values are not contiguous: 12 to 14,
    // then 35 to 37. The same six slots serve the other kinds of pattern under different headings.
    o.formatted("(6F12.6/6F12.2)", slot_run(pp, {12, 13, 14, 35, 36, 37}));
    if (npr == 10) {
      o.line("!     alph0t      beta0t      alph1t      beta1t");
      if (pat.Res != 0)
        instrument({res.Alpha0t_i + s.Par(PS::Alph0t), res.Beta0t_i + s.Par(PS::Beta0t), res.Alpha1t_i + s.Par(PS::Alph1t), res.Beta1t_i + s.Par(PS::Beta1t)});
      o.formatted("(4F12.6/4F12.2)", slot_run(pp, {60, 61, 62, 63}));
    }
  } else if (npr == 7) {
    o.line("!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L");
    o.formatted("(8F9.5/8F9.2)", slot_run(pp, {12, 13, 14, 35, 36, 37, 41, 42}));
  } else {
    o.line("!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4  ");
    o.formatted("(6F9.5/6F9.2)", slot_run(pp, {12, 13, 14, 35, 36, 37}));
  }
  // The shifts of the phase exist only when Ph_Shift asks for them. Values and codes both have six
  // decimals and are written in two calls.
  if (pp.Ph_Shift != 0) {
    o.line("!      Zero_ph      SyCos_ph      SySin_ph ");
    o.formatted("(3F14.6)", slot_run(pp, {95, 96, 97}, false));
    o.formatted("(3F14.6)", {as_real(s.Code(PS::Zero_ph)), as_real(s.Code(PS::SyCos_ph)), as_real(s.Code(PS::SySin_ph))});
  }
  if (pat.Nor == 2) {
    o.line("!  March-Dollase multi-axial model for preferred orientation (naxes)");
    o.formatted("(I6)", {as_int(pp.Naxes)});
  } else if (pat.Nor == 3) {
    o.line("!  March-Dollase-Wright multi-axial model for preferred orientation (naxes, N_Int_steps)");
    o.formatted("(2I6)", {as_int(pp.Naxes), as_int(pp.N_Int_steps)});
  }
  if (pat.Nor >= 2) {
    o.line("!    Pref-hkl           MD-r   Code(MD-r)    Fraction  Code(Fract.)");
    // Each axis has two parameters, its March-Dollase coefficient and its fraction, at 83 + 2ax
    // and 84 + 2ax: the first axis uses slots 85 and 86, the second 87 and 88. The number of lines
    // is the count written just above.
    for (int ax = 1; ax <= pp.Naxes; ++ax) {
      const auto& d = pp.Pref_hkl[static_cast<std::size_t>(ax - 1)];
      o.formatted("(3F6.2,2(F12.4,F9.3))", {as_real(d[0]), as_real(d[1]), as_real(d[2]), as_real(s.Par(83 + 2 * ax)), as_real(s.Code(83 + 2 * ax)),
                                    as_real(s.Par(84 + 2 * ax)), as_real(s.Code(84 + 2 * ax))});
    }
  }
  lambda2_and_shape_lines(o, pat, pp);
  shift_lines(o, ph, pp);
  size_model_lines(o, ph, pp);
  size_strain_blocks(o, ph, pp);
  // Further (TLS) parameters of a rigid-body phase.
  if (ph.Furth != 0 && std::abs(ph.Jbt) == 4) {
    o.line("! TLS parameters: ");
    for (int f = 1; f <= ph.Furth; ++f) {
      const std::string name = f <= static_cast<int>(ph.Further_Name.size()) ? ph.Further_Name[static_cast<std::size_t>(f - 1)] : "";
      o.formatted("(A,F14.6,F14.6)", {as_text(text::fit(name.empty() ? "Par" + std::to_string(f) : name, 14)), as_real(s.Par(97 + f)), as_real(s.Code(97 + f))});
    }
  }
  if (pp.Nsp_Ref != 0) {
    const std::string fmt = pat.Uni == 1 ? "(3i4,i5,2f12.3,4(f12.5,f12.3))" : "(3i4,i5,g13.5,f12.3,4(f12.5,f12.3))";
    o.line("! Special reflections: ");
    o.line("!  h   k   l  nvk       D-HG^2  Cod_D-HG^2      D-HL      Cod_D-HL      Shift    Cod_Shift    Del_U/sig1"
           "      Code     Del_Y/gam2     Code");
    for (int j = 1; j <= pp.Nsp_Ref && j <= static_cast<int>(pp.Spec_Hkl.size()); ++j) {
      const auto& e = pp.Spec_Hkl[static_cast<std::size_t>(j - 1)];
      // Each special reflection has five consecutive slots, each with its code. Special_Slot gives
      // the first of them, so the reflections must keep their order in the list.
      const int c = m.Special_Slot(n, k, j);
      o.formatted(fmt, {as_int(e[0]), as_int(e[1]), as_int(e[2]), as_int(e[3]), as_real(s.Par(c)), as_real(s.Code(c)), as_real(s.Par(c + 1)), as_real(s.Code(c + 1)),
                as_real(s.Par(c + 2)), as_real(s.Code(c + 2)), as_real(s.Par(c + 3)), as_real(s.Code(c + 3)), as_real(s.Par(c + 4)),
                as_real(s.Code(c + 4))});
    }
  }
}

// The soft distance, angle and moment constraints, once per phase.  The
// angle's sigma gets as many digits as the distance's: two would round a
// small one to zero, which the reader raises to its floor.
void soft_constraints(Out& o, const Phase_Record& ph) {
  // The headings are controlled by the counts and the lines by the lists, so the two must agree:
  // phase_body wrote the counts and the reader takes exactly that many lines.
  if (ph.Dis != 0) {
    o.line("! Soft distance constraints:");
    for (const auto& c : ph.Dis_Restraints)
      o.formatted("(2(A,1X),I3,5(1X,F10.5))", {as_text(text::fit(c.Dis_Lab[0], 6)), as_text(text::fit(c.Dis_Lab[1], 6)), as_int(c.Dis_Sym),
                                       as_real(c.Dis_Trans[0]), as_real(c.Dis_Trans[1]), as_real(c.Dis_Trans[2]), as_real(c.Dis_Val),
                                       as_real(c.Dis_Sig)});
  }
  if (ph.Ang != 0) {
    o.line("! Soft angle constraints:");
    for (const auto& c : ph.Ang_Restraints) {
      std::vector<V> v{as_text(text::fit(c.Ang_Lab[0], 6)), as_text(text::fit(c.Ang_Lab[1], 6)), as_text(text::fit(c.Ang_Lab[2], 6)),
                       as_int(c.Ang_Sym[0]), as_int(c.Ang_Sym[1])};
      // The two symmetry numbers come first, then the six translation values, three for each of
      // them, as the format groups them.
      for (float t : c.Ang_Trans) v.push_back(as_real(t));
      v.push_back(as_real(c.Ang_Val));
      v.push_back(as_real(c.Ang_Sig));
      o.formatted("(3(A,1X),I3,I4,2(1X,3F7.4),F7.2,1X,F10.5)", v);
    }
  }
  if (ph.Mom != 0) {
    o.line("! Soft moment constraints:");
    for (const auto& c : ph.Mom_Restraints)
      o.formatted("(A,F8.3,F8.5)", {as_text(text::fit(c.Mom_Lab, 6)), as_real(c.Mom_Val), as_real(c.Mom_Sig)});
  }
}

// The value of a linear restraint for the parameters as written (the last
// cycle's value when a term lies outside the parameter values).
float restraint_value(const Control_File_Model& m, const Run_Model::Linear_Restraint& lr) {
  // Shown for the user beside the target value. With coefficients 1 and 1 on parameters of 0.3 and
  // 0.5 it gives 0.8. The sum is kept in double precision and only the result is cut to a float.
  const auto& v = m.Arrays.VALX;
  double sum = 0.0;
  for (std::size_t j = 0; j < lr.LR_Coef.size() && j < lr.LR_Par.size(); ++j) {
    const int k = lr.LR_Par[j];
    if (k < 0 || static_cast<std::size_t>(k) >= v.size()) return lr.LR_Calc;
    sum += static_cast<double>(lr.LR_Coef[j]) * v[static_cast<std::size_t>(k)];
  }
  return static_cast<float>(sum);
}

void closing_sections(Out& o, const Control_File_Model& m) {
  const auto& a = m.Arrays;
  if (m.Nre != 0) {
    std::vector<float> low, high;
    // The limits of cell parameters may have been replaced by internal ones for the refinement.
    // The file must hold the values as the user gave them, otherwise they would be converted a
    // second time in the next run.
    Restore_Cell_Limits(m, low, high);
    const bool search = std::abs(m.Cry) > 2;
    o.line(search ? "! Limits for selected parameters (+ steps & BoundCond for SA):" : "! Limits for selected parameters :");
    for (int i = 1; i <= m.Nre; ++i) {
      const std::size_t e = static_cast<std::size_t>(i - 1);
      // As in the report of the limits, the list position e serves the step and the boundary
      // condition, and the parameter number less one, q, the limits and the name. The at() calls
      // throw when a number lies outside, and built_text reports it.
      const int ili = a.ILI.at(e);
      const std::size_t q = static_cast<std::size_t>(ili - 1);
      float step = 0.0f;
      int bound = 0;
      if (search) {
        // When VX is above 0.01 the step is written negative and at least 0.001 in size: a step of
        // 0.02 becomes -0.02 and one of 0.0002 becomes -0.001. Otherwise DVX is written as it
        // stands.
        step = a.VX.at(e) > 0.01f ? -std::max(a.DVX.at(e), 0.001f) : a.DVX.at(e);
        bound = a.JPOUT.at(e);
      }
      // Limits of angles the set-up took into radians are written in degrees, as their values.
      const bool rad = e < a.VL_Ch.size() && a.VL_Ch[e];
      const auto deg = [rad](float v) { return rad ? static_cast<float>(double(v) * 57.29577951308232) : v; };
      o.formatted("(I4,3F12.4,I4,2X,A)", {as_int(ili), as_real(deg(low.at(q))), as_real(deg(high.at(q))), as_real(deg(step)), as_int(bound),
                                  as_text(text::fit(a.NAMPAR.at(q), 20))});
    }
  }
  // The reader takes this block for Cry -3 too (an annealing as Cry 3).
  if (std::abs(m.Cry) == 3) {
    // The kind of cost function has no field of its own; it is carried by the sign of the
    // acceptance value.
    const float accept = m.Chi2_Cost ? -m.Accept : m.Accept;
    std::vector<V> v{as_real(m.T_ini), as_real(m.Anneal), as_real(accept), as_int(m.NumTemps), as_int(m.NumThCyc), as_int(m.InitConf)};
    // A seed of 0 means that none was given. Its column is then left out, heading included.
    if (m.Seed_Random[0] == 0) {
      o.line("!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf");
      o.formatted("(F9.5,F9.4,F9.5,3I9)", v);
    } else {
      o.line("!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf  Seed_Random");
      v.push_back(as_int(m.Seed_Random[0]));
      o.formatted("(F9.5,F9.4,F9.5,3I9,I13)", v);
    }
    o.line("! NCyclM   Nsolu Num_Ref Nscalef  NAlgor");
    o.formatted("(5I8)", {as_int(m.NCyclM), as_int(m.Nsolu), as_int(m.Num_Ref), as_int(m.Nscalef), as_int(m.NAlgor)});
    o.line("! ISwap     Var-Real/Imag");
    o.formatted("(2I8)", {as_int(m.ISwap), as_int(m.Var_Real_Imag)});
    // The list is written only if the first phase is described by basis functions, Isy -2. The
    // count on the line above is written in any case.
    if (m.Var_Real_Imag != 0 && m.Phase(1).Isy == -2) {
      o.line("! Coefficients for Real/Imag switch");
      std::vector<V> c;
      for (int i = 0; i < std::max(m.Var_Real_Imag, 0); ++i) c.push_back(as_int(m.Real_Imag_Coef[static_cast<std::size_t>(i)]));
      o.formatted("(2I8)", c);
    }
  } else if (m.Cry == 2) {
    o.line("! Nconfg   Nsolu  Num_Ref  Nscalef");
    o.formatted("(4I8)", {as_int(m.NCyclM), as_int(m.Nsolu), as_int(m.Num_Ref), as_int(m.Nscalef)});
  } else if (m.Cry == 4) {
    const auto& pp = m.In_Pattern(1, 1);
    const auto& ph = m.Phase(1);
    o.line("! Parameters for Single X-tal calculations");
    o.line("! Lambda   itypd    ipow    Polarp    Polarm  UB_mat");
    o.formatted("(F8.4,2I8,2F10.5,I5)", {as_real(pp.SX_Lambda), as_int(pp.itypd), as_int(pp.ipow), as_real(m.Polarp), as_real(m.Polarm), as_int(ph.UB_mat ? 1 : 0)});
    if (ph.UB_mat) o.line("! UB_matrix");
    if (ph.UB_mat)
      for (const auto& r : ph.UB_Matrix) o.formatted("(3F12.6)", {as_real(r[0]), as_real(r[1]), as_real(r[2])});
  }
  if (m.NLI > 0) {
    o.formatted("(A,I2,A)", {as_text("!  Set of "), as_int(m.NLI), as_text(" linear restraints:")});
    o.line("!  Identifier, number of coeff., value, sigma / List of coeff & Parameters ");
    for (const auto& lr : m.Linear_Restraints) {
      o.formatted("(A,I3,2F16.6,A,F16.6)", {as_text(text::fit(lr.LR_Ident, 8)), as_int(lr.LR_Ncoef), as_real(lr.LR_Value), as_real(lr.LR_Sigma),
                                    as_text("          -> Current calculated value: "), as_real(restraint_value(m, lr))});
      // Coefficients and parameter numbers alternate, coefficient first. The count written on the
      // line before tells the reader how many pairs to take, and the format starts a new line
      // after ten.
      std::vector<V> c;
      for (int j = 0; j < lr.LR_Ncoef; ++j) {
        c.push_back(as_real(lr.LR_Coef[static_cast<std::size_t>(j)]));
        c.push_back(as_int(lr.LR_Par[static_cast<std::size_t>(j)]));
      }
      o.formatted("(10(F8.4,I3,1X))", c);
    }
  }
  // A plot pattern outside 1 to the number of patterns falls back to the first, which keeps the
  // look-up below valid and also corrects the number written.
  const int pl = m.Plot_Pattern >= 1 && m.Plot_Pattern <= m.Npatt ? m.Plot_Pattern : 1;
  const Pattern_Record& p = m.Pattern(pl);
  if (m.Rpa == 2 || std::abs(p.Ls2) == 4) {
    o.line("!  2Th1/TOF1    2Th2/TOF2  Pattern to plot");
    o.formatted("(2F12.3,I8)", {as_real(p.Plot_Min), as_real(p.Plot_Max), as_int(pl)});
  }
}

bool text_of(const Control_File_Model& m, int pcr, Out& o) {
  // A job on integrated intensities (Cry not 0) is read as its first
  // pattern alone: it is written so, or the lines of the other patterns
  // would be read as the lines that follow.
  if (m.Cry != 0 && m.Npatt > 1) {
    // The copy has one pattern, so the call on it passes this test and goes no deeper. The
    // caller's model is not changed.
    Control_File_Model first = m;
    first.Npatt = 1;
    return text_of(first, pcr, o);
  }
  const bool comm = m.Title.compare(0, 4, "COMM") == 0;
  // A calculated pattern without a data file (a simulation run without one)
  // keeps the single-pattern layout too: the other names a data file, which
  // must exist when the file is read.
  const bool no_data = m.Npatt == 1 && !m.Pattern(1).observed() &&
                       !platform::file_exists(trimmed(m.Pattern(1).Dat_Name) + trimmed(m.Pattern(1).Dat_Ext));
  // One pattern alone is not enough for the short layout: the model must have come from that
  // format, and one of the three reasons must hold, the title starting with COMM, the flag that
  // keeps the layout, or the missing data file.
  const bool single = m.Npatt == 1 && m.Single_Format && (comm || m.Keep_Single_Layout || no_data);
  o.line(trimmed(m.Title));
  if (m.Global_Chi2 > 0.0f) o.formatted("(A,G14.4)", {as_text("! Current global Chi2 (Bragg contrib.) = "), as_real(m.Global_Chi2)});
  if (single && comm)
    o.line("! Files => DAT-file: " + trimmed(m.Pattern(1).Dat_Name) + trimmed(m.Pattern(1).Dat_Ext) + ",  PCR-file: " +
           trimmed(m.Job_Code));
  // An automatic job with a phase of Jbt 2 and Irf 0 in some pattern is written with Aut and the
  // number of refined parameters both at 0. Only the text changes; the model keeps its values.
  int aut = m.Aut ? 1 : 0, n_refined = m.N_Refined;
  if (m.Aut)
    for (int n = 1; n <= m.Nph; ++n)
      if (m.Phase(n).Jbt == 2)
        for (int k = 1; k <= m.Npatt; ++k)
          if (m.In_Pattern(n, k).Irf == 0) aut = n_refined = 0;
  // All phases are tested before the sections are written, so a refusal names the first phase that
  // cannot be written and no work is spent on the others.
  for (int n = 1; n <= m.Nph; ++n)
    if (!phase_supported(o, m, n)) return false;
  job_lines(o, m, single, pcr, m.Opt ? 1 : 0, aut);
  if (!instrument_blocks(o, m)) return false;
  cycle_lines(o, m, single, n_refined);
  zero_and_background(o, m);
  // The file has no section names, so the order of these calls is part of the format: atoms,
  // modes, cell transformation, one profile block per contributing pattern, vectors and
  // constraints. Moving a call would make the reader take its lines for another section.
  for (int n = 1; n <= m.Nph; ++n) {
    phase_header(o, m, n, single);
    atom_lines(o, m, n);
    o.text += Mode_Block_Text(m, n);
    cell_transform_lines(o, m, n);
    for (int k = 1; k <= m.Npatt; ++k)
      if (m.In_Pattern(n, k).Phase_Contrib != 0) profile_block(o, m, n, k);
    propagation_vector_lines(o, m, n);
    soft_constraints(o, m.Phase(n));
  }
  closing_sections(o, m);
  return true;
}

}  // namespace

namespace {

bool layers_in_fractions(const Control_File_Model& m) {
  for (const auto& ph : m.phases)
    if (ph.Layer_In_Fractions) return true;
  return false;
}

// The coordinates along the layer axis back in angstroms, as the file gives them.
void layers_to_angstroms(Control_File_Model& m) {
  for (int n = 1; n <= m.Phase_Count(); ++n) {
    Phase_Record& ph = m.Phase(n);
    if (!ph.Layer_In_Fractions) continue;
    // The model may hold these coordinates as fractions of the axis. Multiplying by its length
    // gives angstroms: 0.25 on an axis of 12 becomes 3. Layer_Axis counts from 1.
    const float len = ph.Cell_Rec.Cell_Len[static_cast<std::size_t>(ph.Layer_Axis - 1)];
    for (int i = 1; i <= ph.Nat; ++i) {
      Atom_Record& a = m.Atom(m.Atom_Offset(n) + i);
      if (const int slot = Run_Model::Layer_Slot(ph, a); slot > 0) a.Slots.Par(slot) *= len;
    }
    // Clearing the flag marks the phase as converted, so a second call would not multiply again.
    ph.Layer_In_Fractions = false;
  }
}

// Builds a text from the model (from a copy with its codes encoded when they
// are decoded, and its layer-axis coordinates in angstroms) and hands it
// over, or says why it cannot be written.
template <typename Build, typename Unwritten>
bool built_text(const Control_File_Model& model, Out& o, Build build, Unwritten unwritten, const char* what,
                std::string& text, std::string& why) {
  text.clear();
  why.clear();
  try {
    bool good;
    // A copy is made only when something has to be turned back, which saves copying the whole
    // model in the other cases. Both conversions work in place and must not reach the caller's
    // model, which is still in use.
    if (model.Codes_Decoded || layers_in_fractions(model)) {
      Control_File_Model copy = model;
      if (model.Codes_Decoded) Main_Codes::Encode_Refinement_Codes(copy);
      layers_to_angstroms(copy);
      good = build(copy);
    } else {
      good = build(model);
    }
    // A refusal is reported before a bad number, since the text is then incomplete. In both cases
    // text stays empty, so the caller cannot write part of a file by mistake.
    if (!good) {
      why = unwritten(o.why);
      return false;
    }
    if (!o.bad.empty()) {
      why = "a value that is not a number, on the line: " + text::strip(o.bad);
      return false;
    }
    // Reached only when the whole text is built and no number in it was found bad; this is the one
    // place where text is filled.
    text = std::move(o.text);
    return true;
  } catch (const std::exception& e) {
    // Catches what the section functions throw, such as an index refused by at(), and turns it
    // into a message, so a damaged model ends in a report and not in the end of the program.
    why = std::string(what) + " could not be built: " + e.what();
    return false;
  }
}

}  // namespace

void Restore_Cell_Limits(const Control_File_Model& m, std::vector<float>& low, std::vector<float>& high) {
  low = m.Arrays.VLIM1, high = m.Arrays.VLIM2;
  // Starts from the present limits and overwrites only those of phases whose original cell limits
  // were saved; the others are returned as they are. p counts the pairs of the phase from 1 and
  // ili is the parameter number.
  Main_Codes::For_Each_Cell_Limit(m, [&](int n, int p, int ili) {
    const auto& ph = m.Phase(n);
    if (!ph.Cell_Limits_Saved) return;
    const auto& pair = ph.Cell_Limit_Save[static_cast<std::size_t>(p - 1)];
    low[static_cast<std::size_t>(ili - 1)] = pair[0];
    high[static_cast<std::size_t>(ili - 1)] = pair[1];
  });
}

bool Control_File_Text(const Control_File_Model& model, int pcr, std::string& text, std::string& why) {
  Out o;
  o.text.reserve(8192);  // a usual control file, built without regrowing
  // The lambda and built_text work on the same Out: the first fills it, the second then looks at
  // its bad and why. The model passed to the lambda may be the converted copy, so it must be used
  // in place of the outer one.
  return built_text(
      model, o, [&](const Control_File_Model& m) { return text_of(m, pcr, o); },
      [](const std::string& w) { return "the control file needs a section not written by this program: " + w; },
      "the control file", text, why);
}

bool Phase_Block_Text(const Control_File_Model& model, int n, int irf, std::string& text, std::string& why) {
  Out o;
  // This flag switches the layouts of the phase lines, the operators and the atoms in the
  // functions above.
  o.solution = true;
  auto build = [&](const Control_File_Model& m) {
    const Phase_Record& ph = m.Phase(n);
    const int jbt = std::abs(ph.Jbt);
    // The accepted types differ a little from those of a control file: types 10 and 15 described
    // by basis functions, Isy -2, are refused here.
    const bool magnetic = jbt == 1 || jbt == 5 || (jbt == 10 && ph.Isy != -2) || (jbt == 15 && ph.Isy != -2);
    if (!(ph.Jbt == 0 || jbt == 2 || jbt == 3 || ph.Jbt == 6 || jbt == 4 || magnetic))
      return o.unsupported("phases of type Jbt " + std::to_string(ph.Jbt));
    // The single-pattern phase line is used whatever the number of patterns, with the Irf of the
    // caller. The block ends after the atoms and modes, without profile lines or constraints.
    phase_body(o, m, n, true, &irf);
    atom_lines(o, m, n);
    o.text += Mode_Block_Text(m, n);
    return true;
  };
  return built_text(
      model, o, build, [](const std::string& w) { return w + " are not written by this program"; }, "the phase block",
      text, why);
}

namespace {

constexpr int kReadBackUnit = 96;

// The reader's state of the job, put back after a read-back.
struct Reader_State_Kept {
  // The reader reports through global variables. Their values are copied when this object is made
  // and put back when it goes out of scope, so each way out of the read-back leaves the job's own
  // state as it was.
  int status = SU::FindFMT_Status, line = SU::FindFMT_LineNum;
  SU::FindFMT_Message_Type message = SU::FindFMT_Message;
  ~Reader_State_Kept() {
    SU::FindFMT_Status = status;
    SU::FindFMT_LineNum = line;
    SU::FindFMT_Message = message;
  }
};

// The text read back by the control-file reader into a fresh model, from a
// temporary file beside `path`; false with the reader's message when it
// refuses the text.
bool reads_back(const Control_File_Model& m, const std::string& path, const std::string& text, std::string& why) {
  // The temporary file lives as long as this object, so it has to stay in scope until the reader
  // has finished with it.
  const platform::Scratch_File file(path, text);
  if (!file.ok()) {
    const std::string fault = file.path().empty() ? std::string() : platform::write_fault(file.path());
    // The comma puts the message into why and still returns false. The fault of the folder or disk
    // is added only when there is a path to ask about.
    return why = file.error() + (fault.empty() ? "" : " (" + fault + ")"), false;
  }
  // Must be made before the reader is called, because that call overwrites the status and the
  // messages.
  const Reader_State_Kept kept;
  std::string error;
  if (!fio::open_unit(kReadBackUnit, file.path(), fio::UnitMode::Read, &error)) return why = error, false;
  Control_File_Model back;
  std::ostringstream quiet;
  // The reader's messages for the screen go into a string that is thrown away, so the user does
  // not see the file being read a second time.
  back.Screen = &quiet;
  back.Job_Code = m.Job_Code;
  // The fresh model gets the names that the job had when its own file was read; without a data
  // name the job's name stands in.
  back.Pattern(1).Dat_Name = text::len_trim(m.Pattern(1).Dat_Name) ? m.Pattern(1).Dat_Name : m.Job_Code;
  back.Pattern(1).Dat_Ext = m.Pattern(1).Dat_Ext;
  Pcr_Reader::Read_Control_File_From(back, kReadBackUnit);
  fio::close_unit(kReadBackUnit);
  // Both signs of trouble have to be absent: the status of the line reader and the error flag of
  // the model.
  if (SU::FindFMT_Status == 0 && !back.Main_Error) return true;
  why = "the text written does not read back:";
  // The messages must be gathered here, while the global variables still hold those of the
  // read-back; they are replaced by the job's own on return.
  for (int k = 0; k < SU::FindFMT_Message.nlines; ++k)
    why += " " + text::strip(SU::FindFMT_Message.txt[static_cast<std::size_t>(k)]);
  if (back.Main_Error) why += " " + text::strip(back.Main_Error_Mess);
  return false;
}

}  // namespace

Writer_Result Write_Control_File(const Control_File_Model& m, int pcr, bool read_back) {
  Writer_Result r;
  // A pcr of 1 writes over the control file itself; other values leave it alone and write beside
  // it with the extension ".new".
  r.Path = trimmed(m.Job_Code) + (pcr == 1 ? ".pcr" : ".new");
  std::string text, why;
  if (!Control_File_Text(m, pcr, text, why)) {
    // Tells a section that cannot be written from a real failure by the first words of the
    // message. They come from Control_File_Text, so changing the wording there would turn Kept
    // into Failed here.
    r.Status = why.rfind("the control file needs", 0) == 0 ? Write_Status::Kept : Write_Status::Failed;
    r.Message = why;
    return r;
  }
  // The check comes before the file is replaced, so a text that the reader refuses leaves the
  // existing control file as it was.
  if (read_back && !reads_back(m, r.Path, text, why)) {
    r.Status = Write_Status::Failed;
    r.Message = "The control file " + r.Path + " is not written: " + why;
    return r;
  }
  std::string error;
  if (!platform::replace_file(r.Path, text, &error)) {
    r.Status = Write_Status::Failed;
    r.Message = "Error opening file: " + r.Path + (error.empty() ? "" : " (" + error + ")");
  }
  return r;
}

}  // namespace Pcr_Writer
