// The input file: block structure, pattern keywords, phase keywords and the
// structure of every phase with its super-cell, formula and densities.
#include <algorithm>
#include <cmath>
#include <ostream>

#include "lib/crystal/chem_tables/chem_tables.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/io/structure_writers/structure_writers.h"
#include "platform/os.h"
#include "lib/maths/strings/text_helpers.h"
#include "tools/harvend/model/pdf_model.h"

namespace Harvend {
namespace {

using text::ltrim;
using text::rtrim;
using text::upper;

namespace CM = TELK_Crystal_Metrics;
namespace SF = TELK_Structure_Files;
namespace SU = TELK_String_Utilities;
namespace CT = TELK_Scattering_Chemical_Tables;
using fortran_io::write_F;
using fortran_io::write_I;

// Text before the first "!" or, when there is none, the first "#".
std::string cut_comment(const std::string& s) {
  // A "!" wins even when a "#" stands before it: "a#b!c" gives "a#b", while "a#b" alone gives "a".
  auto p = s.find('!');
  if (p == std::string::npos) p = s.find('#');
  return p == std::string::npos ? s : s.substr(0, p);
}

// One keyword line split as the input file's syntax wants it.
struct Key_Line {
  std::string Line;   // left-adjusted, cut to 140 characters
  std::string Upper;  // its upper-case copy
  std::string Key;    // first word (PATTERN_n / PHASE_n give PATTERN_ / PHASE_)
  std::string Args;   // upper-case arguments
  std::string Text;   // arguments as written, left-adjusted
};

// Key and Args come from the copy cut to 140 characters, Text from the whole line. One blank
// position b serves both, because both start at the same first character. "PHASE_2 0.5" gives Key
// "PHASE_", Args " 0.5" and Text "0.5"; a line of one word leaves Args and Text empty.
Key_Line split_line(const std::string& raw) {
  Key_Line k;
  const std::string full = ltrim(raw);
  k.Line = full.substr(0, 140);
  k.Upper = upper(k.Line);
  const auto b = k.Upper.find(' ');
  k.Key = k.Upper.substr(0, b);
  // The number in the header is dropped here and read nowhere else: patterns and phases are
  // counted in the order of their headers in the file.
  if (k.Key.rfind("PATTERN_", 0) == 0) k.Key = "PATTERN_";
  else if (k.Key.rfind("PHASE_", 0) == 0) k.Key = "PHASE_";
  if (b != std::string::npos) {
    k.Args = k.Upper.substr(b);
    k.Text = text::strip(full.substr(b));
  }
  return k;
}

// Free-format reals; the count read.
int read_reals(const std::string& s, float* v, int n) {
  const auto res = fortran_io::read_list_reals(s, std::span<float>(v, static_cast<std::size_t>(n)));
  return res.count;
}
// True only for a clean read of exactly n numbers, so callers can fall back to a whole set of
// defaults instead of mixing read and default values.
bool read_all(const std::string& s, float* v, int n) {
  const auto res = fortran_io::read_list_reals(s, std::span<float>(v, static_cast<std::size_t>(n)));
  return res.status == 0 && res.count == n;
}

// value(std) numbers; fatal when none can be read.
int read_std(const Key_Line& k, float* v, float* sd, int n) {
  std::vector<float> vv(20), ss(20);
  int ic = 0;
  SU::Getnum_Std(k.Args, vv, ss, ic);
  if (SU::Err_String || ic < 1)
    Stop_With_Message(rtrim(SU::Err_String ? SU::Err_String_Message : std::string("No number")) +
                      " Line read as: " + rtrim(k.Line));
  // Values that the line does not give become 0 with deviation 0, so "DELTAS 1.5" sets Delta1 to
  // 1.5 and Delta2 to 0.
  for (int i = 0; i < n; ++i) {
    v[i] = i < ic ? vv[static_cast<std::size_t>(i)] : 0.0f;
    sd[i] = i < ic ? ss[static_cast<std::size_t>(i)] : 0.0f;
  }
  return ic;
}

void say(Run& r, const std::string& line) { *r.Out << line << '\n'; }
void both(Run& r, const std::string& line) {
  r.Lun << line << '\n';
  *r.Out << line << '\n';
}

// Puts the message into the error state of the structure reader, where the caller of
// Read_Pdf_Tkr_File finds it, and returns false so that an error exit can be written as one return
// statement.
bool fail(const std::string& message) {
  SF::Err_XtalFile = true;
  SF::Err_XtalFile_Mess = message.substr(0, 150);
  return false;
}

// Applies one line to pattern k (0-based). Keywords that match no branch are passed over without a
// message. This is needed because a file with no PHASE_ header has a pattern block that runs to
// the end of the file, so structure and phase lines come through here too.
void pattern_keyword(Run& r, int k, const Key_Line& kl) {
  PDF_Pattern& p = r.M.Pattern[static_cast<std::size_t>(k)];
  float v[3]{};
  float sd[3]{};
  if (kl.Key == "PATTERN_") {
    // A header without a number counts as weight 1. The weights are relative until
    // Read_Pdf_Tkr_File divides them by their sum.
    p.Weight = read_reals(kl.Args, v, 1) >= 1 ? v[0] : 1.0f;
  } else if (kl.Key == "TITLE") {
    p.Title = kl.Text.substr(0, 180);
  } else if (kl.Key == "JOBTYPE" || kl.Key == "RADIATION") {
    // The first letter alone decides, in either case. An empty argument becomes a blank and ends
    // in the error branch below.
    const char c = kl.Text.empty() ? ' ' : kl.Text[0];
    if (c == 'N' || c == 'n') {
      p.Job_Type = 1;
      say(r, " => Neutrons Job ....");
    } else if (c == 'X' || c == 'x') {
      p.Job_Type = 0;
      say(r, " => X-rays Job ....");
    } else {
      // A thrown string is caught in Read_Pdf_Tkr_File and turned into a false return with this
      // message, unlike Stop_With_Message, which ends the run on the spot.
      throw std::string("Unknown radiation type: " + text::strip(kl.Text.substr(0, 8)));
    }
  } else if (kl.Key == "PDFGETFILE") {
    // The comment is cut before the test for an empty name, so a line that holds only a comment
    // also gets the default file.
    p.Pdf_File = text::strip(cut_comment(kl.Text));
    if (p.Pdf_File.empty()) p.Pdf_File = "pdf_pattern.dat";
    r.Lun << " => Observed PDF patterns are taken from '" << p.Pdf_File << "' file\n";
  } else if (kl.Key == "PDFFORMAT") {
    p.Pdf_Format = kl.Text.empty() ? "pdfgui" : kl.Text;
    p.Pdf_Format = text::strip(cut_comment(p.Pdf_Format));
    r.Lun << " => PDF pattern format is '" << p.Pdf_Format << "'\n";
  } else if (kl.Key == "PDF_RANGE") {
    // The order is first r, step, last r. With fewer than three readable numbers all three take
    // the defaults, even if one or two were given.
    if (read_all(kl.Args, v, 3)) {
      p.Rmin = v[0];
      p.Dr = v[1];
      p.Rmax = v[2];
    } else {
      p.Rmin = 0.1f;
      p.Dr = 0.01f;
      p.Rmax = 20.0f;
    }
    if (p.Dr <= 0.0f || p.Rmax < p.Rmin)
      Stop_With_Message("PDF_RANGE needs a positive step and rmax >= rmin. Line read as: " + rtrim(kl.Line));
    // One is added because both ends of the range are points, and the extra 0.02 keeps a rounding
    // error from losing the last one. The default range gives 19.9 / 0.01 + 1.02 = 1991.02, cut to
    // 1991 points.
    const float points = (p.Rmax - p.Rmin) / p.Dr + 1.02f;
    // Tested as a float, before the cast, because converting a value too large for an int is
    // undefined. The negated form also turns down a NaN, for which every comparison is false.
    if (!(points <= static_cast<float>(Max_Pdf_Points)))
      Stop_With_Message("PDF_RANGE gives more than " + std::to_string(Max_Pdf_Points) +
                        " points. Line read as: " + rtrim(kl.Line));
    p.Npts = static_cast<int>(points);
  } else if (kl.Key == "SCALE_FACTOR") {
    read_std(kl, &p.Scalef, &p.Scalef_Std, 1);
  } else if (kl.Key == "DAMP") {
    read_std(kl, &p.Qdamp, &p.Qdamp_Std, 1);
  } else if (kl.Key == "BROAD") {
    read_std(kl, &p.Qbroad, &p.Qbroad_Std, 1);
  } else if (kl.Key == "QMAX") {
    p.Qmax = read_reals(kl.Args, v, 1) >= 1 ? v[0] : 0.0f;
    // A limit of 3 or less, including the 0 that stands for a missing number, leaves Use_Qmax off.
    p.Use_Qmax = p.Qmax > 3.0f;
  } else if (kl.Key == "MODIF") {
    // The keyword alone switches this on; the three numbers are optional and are replaced together
    // when they cannot all be read.
    p.Modif_On = true;
    if (read_all(kl.Args, v, 3)) p.Modif = {v[0], v[1], v[2]};
    else p.Modif = {0.95f, 10.0f, 0.0f};
  } else if (kl.Key == "PATT_NOACTIVE") {
    // Clears the flag that Read_Pdf_Tkr_File set to true for each pattern before the blocks were
    // read. The pattern keeps its place in the list, so the indices of the others do not move.
    r.M.Patt_Active[static_cast<std::size_t>(k)] = false;
  } else if (kl.Key == "GLOBAL_ITERATIONS") {
    // This and the two keywords below set values of the whole model, not of pattern k, so the last
    // GLOBAL_ITERATIONS line in the file decides.
    int n = 1;
    const auto res = fortran_io::read_list(kl.Args, {&n});
    r.M.Global_Iterations = res.status == 0 && res.count == 1 ? n : 1;
  } else if (kl.Key == "NO_WRITE_SIGMA") {
    r.M.No_Write_Sigma = true;
  } else if (kl.Key == "JUST_CALC") {
    r.M.Just_Calc = true;
  }
  (void)sd;
}

// One object serves all phases of a read, so a "Y" on a SUPCEL line also holds for the phases that
// come after it.
struct Phase_Work {
  bool List_Sup = false;
};

// Applies one line to phase i (0-based). It must run after the structure of the phase has been
// read and copied to Cell_Read, which SUPCEL needs. Lines of the structure itself pass through
// here as well and match no branch.
void phase_keyword(Run& r, int i, const Key_Line& kl, Phase_Work& w) {
  PDF_Model& m = r.M;
  PDF_Phase& ph = m.Phase[static_cast<std::size_t>(i)];
  const std::size_t e = static_cast<std::size_t>(i) + 1;  // per-phase tables are 1-based
  float v[4]{};
  float sd[4]{};
  if (kl.Key == "PHASE_") {
    // Unlike PATTERN_, a PHASE_ header without a readable number ends the run, because read_std
    // needs at least one.
    read_std(kl, &ph.Xfract, &ph.Xfract_Std, 1);
  } else if (kl.Key == "TITLE") {
    ph.Title = kl.Text.substr(0, 140);
  } else if (kl.Key == "YKVX_CMD") {
    // A 16th and later line take the place of the 15th.
    if (m.N_Ykvx_Cmd >= Max_Ykvx_Cmd)
      say(r, " => Warning! More than 15 YKVX_CMD lines: '" + kl.Text + "' replaces the 15th");
    else
      ++m.N_Ykvx_Cmd;
    // The count runs over all phases together: it is reset once, before the first phase, and not
    // for each one.
    m.Ykvx_Cmd[static_cast<std::size_t>(m.N_Ykvx_Cmd - 1)] = kl.Text.substr(0, 80);
  } else if (kl.Key == "SUPCEL") {
    std::string word;
    int a = 0, b = 0, c = 0;
    const auto res = fortran_io::read_list(kl.Args, {&a, &b, &c, &word});
    // The three multipliers and the word after them are all required; a shorter line is passed
    // over and the multipliers stay as they are.
    if (res.status != 0 || res.count < 4) return;
    if (a < 1 || b < 1 || c < 1) Stop_With_Message("SUPCEL needs three multipliers of at least 1. Line read as: " + rtrim(kl.Line));
    // Several SUPCEL lines multiply up: "2 1 1 N" followed by "2 2 1 N" gives 4, 2, 1.
    ph.Supcel = {ph.Supcel[0] * a, ph.Supcel[1] * b, ph.Supcel[2] * c};
    const Cell_Type& c0 = m.Cell_Read[static_cast<std::size_t>(i)];
    // The edges are scaled from the cell as read, not from the current cell. Supcel already holds
    // the product of all lines so far, so starting from the current cell would apply the earlier
    // factors twice.
    CM::Set_Crystal_Cell({c0.Cell_Len[0] * ph.Supcel[0], c0.Cell_Len[1] * ph.Supcel[1], c0.Cell_Len[2] * ph.Supcel[2]},
                         c0.Cell_Ang, m.Cell[static_cast<std::size_t>(i)]);
    if (word == "Y") {
      w.List_Sup = true;
      say(r, " => The generated atoms will be written in output file");
    }
  } else if (kl.Key == "CHEM_FORM") {
    // Taken from the text as written, since upper and lower case tell elements apart in a formula
    // (Co and CO). A formula that is not empty takes the place of the one worked out from the
    // atoms in read_phase.
    ph.Formula = text::strip(cut_comment(kl.Text)).substr(0, 140);
  } else if (kl.Key == "DNS") {
    // A negative value means "not given" and makes read_phase work the densities out from the
    // atoms.
    ph.Dns = read_reals(kl.Args, v, 1) >= 1 ? v[0] : -1.0f;
  } else if (kl.Key == "RCUT") {
    // The 0 for a missing number can still be replaced: read_phase puts in the largest r of all
    // patterns when broadening or a delta term is in use.
    ph.Rcut = read_reals(kl.Args, v, 1) >= 1 ? v[0] : 0.0f;
  } else if (kl.Key == "SRATIO") {
    ph.Sratio = read_reals(kl.Args, v, 1) >= 1 ? v[0] : 1.0f;
  } else if (kl.Key == "DELTAS") {
    read_std(kl, v, sd, 2);
    ph.Delta1 = v[0];
    ph.Delta1_Std = sd[0];
    ph.Delta2 = v[1];
    ph.Delta2_Std = sd[1];
  } else if (kl.Key == "SHARPF") {
    read_std(kl, &ph.Sharpf, &ph.Sharpf_Std, 1);
    m.Sharpf_Given[e] = true;
  } else if (kl.Key == "MODEL_SHARPF") {
    std::vector<std::string> words;
    std::istringstream is(kl.Text);
    for (std::string s; is >> s;) words.push_back(s);
    const std::string w1 = words.empty() ? "" : upper(words[0]);
    m.Sharp_Model[e] = (w1 == "EXPONENT" || w1 == "FACTOR") ? w1 : "Factor";
    const std::string w2 = words.size() > 1 ? upper(words[1]) : "";
    // The modes 1 to 3 belong to the three known words; a missing or unknown second word gives 4.
    m.Sharp_Mode[e] = w2 == "RESTR_DIST" ? 1 : w2 == "INTRA_DIST" ? 2 : w2 == "ALL_DIST" ? 3 : 4;
    // Any third word switches the list on, and it does so for the whole model.
    if (words.size() > 2) m.Sharp_List_Out = true;
  } else if (kl.Key == "SPSIZE" || kl.Key == "SPHSIZE") {
    std::vector<float> vv(20), ss(20);
    int ic = 0;
    SU::Getnum_Std(kl.Args, vv, ss, ic);
    if (SU::Err_String) Stop_With_Message(rtrim(SU::Err_String_Message) + " Line read as: " + rtrim(kl.Line));
    if (ic < 2)
      Stop_With_Message("The instruction SPHSIZE should be given as: SPHSIZE  n  D Given as: " + rtrim(kl.Upper));
    // The first number is rounded to the nearest integer, and results below 3 become 5: 3.6 gives
    // 4, while 2 gives 5.
    ph.Sph_N = static_cast<int>(fortran_io::nint(vv[0]));
    if (ph.Sph_N < 3) ph.Sph_N = 5;
    ph.Size = vv[1];
    ph.Size_Std = ss[1];
  } else if (kl.Key == "PAIRFILE") {
    ph.Pair_Out = true;
    ph.Pair_File = kl.Text.empty() ? "pdf_pairs.dat" : kl.Text;
    say(r, " => Information on calculated pairs is in '" + ph.Pair_File + "' file");
  } else if (kl.Key == "RESTR_FILE") {
    m.Restr_File[e] = text::strip(cut_comment(kl.Text)).substr(0, 512);
    // The line resets both exclusions, so NOREST_ANGL and NOREST_DIST take effect only when they
    // come after RESTR_FILE in the phase block.
    m.No_Rest_Angl[e] = false;
    m.No_Rest_Dist[e] = false;
    m.Restr_Given[e] = false;
    if (m.Restr_File[e].empty()) return;
    say(r, " => Information on distance and angle restraints is in '" + m.Restr_File[e] + "' file");
    if (!platform::file_exists(m.Restr_File[e])) Stop_With_Message("Restraint file: " + m.Restr_File[e] + " Not Found!");
    // The error state is shared by all calls of the structure reader, so it is cleared first to
    // make the test after the load speak for this file alone.
    SF::Init_Err_XtalFile();
    SF::File_To_Line_List(m.Restr_File[e], m.Restr_Lines[e]);
    if (SF::Err_XtalFile) throw std::string(rtrim(SF::Err_XtalFile_Mess));
    // Set only once the lines are loaded; an empty file name or a failed load leaves it false.
    m.Restr_Given[e] = true;
  } else if (kl.Key == "NOREST_ANGL") {
    m.No_Rest_Angl[e] = true;
  } else if (kl.Key == "NOREST_DIST") {
    m.No_Rest_Dist[e] = true;
  } else if (kl.Key == "DEBUG") {
    ph.Debug = true;
    ph.Debug_File = kl.Text;
    // Without a file name the debug flag is on but the unit keeps its former value.
    if (!kl.Text.empty()) ph.Debug_Unit = 10;
  }
}

// Brings the displacement parameters of isotropic and anisotropic atoms to U values. The
// conversions depend on the cell edges, so this must run with the cell as read, before a SUPCEL
// line enlarges it. Atoms already in "u_ij", or of another thermal type, are left as they are.
void thermal_parameters(Run& r, Atom_List_Type& a, const Cell_Type& cell) {
  for (auto& at : a.Atoms) {
    if (at.Therm_Type == "isotr") {
      // The limit also catches small positive values: 0.0005 becomes 0.1 just as 0 or -1 does.
      if (at.Biso <= 0.001f) {
        say(r, " => Warning! Atom " + rtrim(at.Label) + " has a zero or negative Biso -> changed to Biso=0.1");
        at.Biso = 0.1f;
      }
      // The isotropic value goes through betas to U with the same cell in both steps. Therm_Type
      // stays "isotr" and Biso is kept, so both descriptions remain available.
      at.Aniso = CM::Convert_Betas_U(CM::Get_Betas_from_Biso(at.Biso, cell), cell);
      at.Aniso_Type = "u_ij";
    } else if (at.Therm_Type == "aniso") {
      if (at.Aniso_Type == "beta") {
        at.Aniso = CM::Convert_Betas_U(at.Aniso, cell);
        at.Aniso_Type = "u_ij";
      } else if (at.Aniso_Type == "b_ij") {
        at.Aniso = CM::Convert_B_U(at.Aniso);
        at.Aniso_Type = "u_ij";
      }
    }
  }
}

void list_super_cell(Run& r, const Atom_List_Type& s) {
  r.Lun << "\n => List of atom positions in the generated super-cell:\n\n"
        << "           Label       ScattFact          X           Y           Z         Biso         Occ         "
           "U(11)       U(22)       U(33)       U(12)       U(13)       U(23)\n";
  for (const auto& a : s.Atoms) {
    std::string l = "    Atom " + text::fit(a.Label, 20) + text::fit(a.Sfac_Symbol, 4) + "  ";
    for (int c = 0; c < 3; ++c) l += write_F(a.Coord[static_cast<std::size_t>(c)], 12, 6);
    l += write_F(a.Biso, 12, 6) + write_F(a.Occ, 12, 5);
    for (float u : a.Aniso) l += write_F(u, 12, 5);
    r.Lun << l << '\n';
  }
}

// The cell content of the atoms per species, in order of first appearance;
// the reader leaves empty sites out (no species of theirs in the formula).
void cell_content(const Atom_List_Type& a, int multip, std::vector<std::string>& sym, std::vector<float>& cnt,
                  bool skip_empty = true) {
  sym.clear();
  cnt.clear();
  for (const auto& at : a.Atoms) {
    if (skip_empty && at.Occ <= 0.0f) continue;
    // Occ must already be a site fraction. An atom on a 4-fold site of a group with general
    // multiplicity 192 has Occ 4/192, and times 192 this gives the 4 atoms in the cell.
    const float n = at.Occ * static_cast<float>(multip);
    const std::string el = rtrim(at.Chem_Symbol);
    auto it = std::find(sym.begin(), sym.end(), el);
    if (it == sym.end()) {
      sym.push_back(el);
      cnt.push_back(n);
    } else {
      cnt[static_cast<std::size_t>(it - sym.begin())] += n;
    }
  }
}

// That content as a formula, three decimals to each amount.
std::string formula_of(const std::vector<std::string>& sym, const std::vector<float>& cnt) {
  std::string f;
  // Four Na and four Cl give "Na4.000Cl4.000"; the padding of the number field is stripped so that
  // each amount follows its symbol directly.
  for (std::size_t k = 0; k < sym.size(); ++k) f += sym[k] + ltrim(write_F(cnt[k], 10, 3));
  return f.substr(0, 140);
}

// The block's (nth + 1)-th line (1-based) that begins with key, as the
// structure reader finds its keywords; 0 when there is none.
int block_line(const Run& r, int first, int last, const std::string& key, int nth = 0) {
  for (int l = first; l <= last; ++l) {
    const std::string u = upper(ltrim(r.M.Tkr_Lines.line[static_cast<std::size_t>(l - 1)]));
    // The count goes down only on a matching line, because the right side of && is not evaluated
    // otherwise. With nth = 2 two matches are passed over and the third is returned.
    if (u.rfind(key, 0) == 0 && nth-- == 0) return l;
  }
  return 0;
}

std::string line_ref(const Run& r, int l) {
  return l > 0 ? " (line " + std::to_string(l) + ": " + text::strip(r.M.Tkr_Lines.line[static_cast<std::size_t>(l - 1)]) + ")"
               : std::string();
}

// A cell with an edge or a volume that is not positive, or an atom with a
// negative occupancy, is no structure.  An occupancy written as 0 is an
// empty site: the structure reader takes 0 for "not given" (the full site),
// so such atoms get their 0 back and add nothing to the sums.
void check_structure(Run& r, int i, int first, int last) {
  PDF_Model& m = r.M;
  const std::size_t s = static_cast<std::size_t>(i);
  const std::string phase = "Phase " + std::to_string(i + 1);
  const Cell_Type& c = m.Cell[s];
  CM::Init_Err_Crys();
  Cell_Type check;
  // The cell is built again into a scratch copy to get its volume and error flag, which leaves the
  // cell of the model untouched.
  CM::Set_Crystal_Cell(c.Cell_Len, c.Cell_Ang, check);
  bool edges = true;
  for (float v : c.Cell_Len) edges = edges && std::isfinite(v) && v > 0.0f;
  const bool cell_ok = edges && !CM::Crys_Err_Flag && std::isfinite(check.Cell_Vol) && check.Cell_Vol > 0.0f;
  // The flag is cleared again because a bad cell is reported by the exception below and must not
  // show up as an error in later cell calls.
  CM::Init_Err_Crys();
  if (!cell_ok)
    throw std::string(phase + ": the cell " + (edges ? "angles give no volume" : "has an edge that is not positive") +
                      line_ref(r, block_line(r, first, last, "CELL")));
  Atom_List_Type& A = m.A[s];
  for (int n = 0; n < A.Natoms; ++n) {
    // Pairs the n-th atom of the list with the n-th ATOM line of the block, which holds as long as
    // the structure reader takes these lines in file order.
    const int l = block_line(r, first, last, "ATOM", n);
    if (l == 0) break;
    std::string rest = m.Tkr_Lines.line[static_cast<std::size_t>(l - 1)];
    TELK_Atoms::Atom_Type probe;
    // The probe atom is thrown away: the call is made for what it leaves in rest, from which the
    // numbers are then read again. Its errors are cleared because the structure itself has already
    // been accepted.
    SF::Read_TKR_Atom(rest, probe);
    SF::Init_Err_XtalFile();
    const auto hash = rest.find('#');
    if (hash != std::string::npos) rest.erase(hash);
    std::vector<float> v(10), sd(10);
    int count = 0;
    SU::Getnum_Std(rest, v, sd, count);
    // The occupancy is the fifth number, after the three coordinates and Biso. A line with fewer
    // numbers gives none, so the value set by the structure reader stands.
    if (SU::Err_String || count < 5) continue;
    auto& at = A.Atoms[static_cast<std::size_t>(n)];
    if (v[4] < 0.0f)
      throw std::string(phase + ": atom " + rtrim(at.Label) + " has a negative occupancy" + line_ref(r, l));
    // Values below 0.00001 count as zero. The 0 set here survives the later scaling to site
    // fractions, since that is a multiplication.
    if (v[4] < 1.0e-5f) {
      at.Occ = 0.0f;
      at.Occ_Sigma = 0.0f;
      say(r, " => Atom " + rtrim(at.Label) + " has occupancy 0: an empty site, left out of the pair sums and densities");
    }
  }
}

// Reads and checks one phase in an order that matters: structure, U values, site fractions,
// keywords, super-cell, then formula and densities. Errors in the input are thrown as strings for
// Read_Pdf_Tkr_File to catch; the species check alone stores its message itself and returns false.
bool read_phase(Run& r, int i, Phase_Work& w, const std::string& file, const std::string& mode, int first, int last) {
  PDF_Model& m = r.M;
  const std::size_t s = static_cast<std::size_t>(i);
  PDF_Phase& ph = m.Phase[s];
  // 1. Structure of phase i from the loaded lines.
  SF::Init_Err_XtalFile();
  const int nphase = i + 1;
  SF::Read_Xtal_Structure(file, m.Cell[s], m.SpG[s], m.A[s], &mode, &nphase, nullptr, &m.Tkr_Lines);
  if (SF::Err_XtalFile) throw std::string("Phase " + std::to_string(nphase) + ": " + rtrim(SF::Err_XtalFile_Mess));
  if (m.A[s].Natoms < 1) throw std::string("Phase " + std::to_string(nphase) + ": no atom was read");
  if (m.SpG[s].General_Multip < 1 || m.SpG[s].SymOp.empty()) {
    const int l = block_line(r, first, last, "SPGR");
    throw std::string("Phase " + std::to_string(nphase) + ": " +
                      (l > 0 ? "the space group is not known" + line_ref(r, l) : std::string("no space group was read")));
  }
  check_structure(r, i, first, last);
  // The copy must be made before the keywords are applied: SUPCEL overwrites the cell, while the
  // scaling and the densities both need the original.
  m.Cell_Read[s] = m.Cell[s];
  const int M = std::max(1, m.SpG[s].General_Multip);
  // 2. Thermal parameters as U values.
  thermal_parameters(r, m.A[s], m.Cell[s]);
  // 3. Occupancies as site fractions: written as chemical ones, each atom
  // takes its own site fraction.
  const bool chemical = TELK_Atoms::chemical_occupancies_given(m.A[s].Atoms, M);
  // With Mult 4 and M 192 a fully occupied site goes from 1 to 4/192, about 0.0208. From here on
  // Occ times M is the number of atoms in the cell, which the formula and the densities rely on.
  if (chemical)
    for (auto& at : m.A[s].Atoms) at.Occ *= static_cast<float>(at.Mult) / static_cast<float>(M);
  say(r, std::string(" => The occupancies are read as ") +
             (chemical ? "chemical occupancies (each atom times its multiplicity over " + std::to_string(M) + ")"
                       : "site fractions (chemical occupancy times multiplicity over " + std::to_string(M) + ")"));
  // 4-5. Super-cell multipliers and keywords.
  ph.Supcel = {1, 1, 1};
  for (int l = first; l <= last; ++l) {
    const std::string& raw = m.Tkr_Lines.line[static_cast<std::size_t>(l - 1)];
    const Key_Line kl = split_line(raw);
    // The test for an empty line must come first, because the second test looks at its first
    // character.
    if (kl.Line.empty() || kl.Line[0] == '!') continue;
    phase_keyword(r, i, kl, w);
  }
  // 6. Super-cell.
  Build_Sup_Atom_List(m, i);
  // 7. Listing report.
  r.Lun << "\n ==============> Phase " << write_I(nphase, 2) << " :\n\n";
  both(r, " => Concentration of the phase '" + rtrim(ph.Title) + "' is " + write_F(ph.Xfract, 5, 2));
  // This is the enlarged cell when the phase has a SUPCEL line, while the atoms printed below are
  // those of the cell as read.
  CM::Write_Crystal_Cell(m.Cell[s], r.Lun);
  TELK_Crystallographic_Symmetry::Write_SpaceGroup(m.SpG[s], &r.Lun);
  TELK_Structure_Files::Write_TKR_Atoms(m.A[s], &r.Lun);
  if (w.List_Sup) list_super_cell(r, m.A_Sup[s]);
  // 8-9. Formula and its parse.
  std::vector<std::string> sym;
  std::vector<float> amt;
  cell_content(m.A[s], M, sym, amt);
  const std::string content = formula_of(sym, amt);
  // Both counts are equal for a formula made from the atoms. For an entered formula the parser
  // sets them: n limits the sums over sym and amt, and ns is compared with the species of the atom
  // list.
  int n = static_cast<int>(sym.size()), ns = n;
  if (!ph.Formula.empty()) {
    say(r, " => The formula you've entered is: " + ph.Formula);
    say(r, " => The cell content of the atoms is: " + content);
    // The lists from the atoms are replaced by 20 blank entries, the size that is also passed to
    // the parser as its limit.
    sym.assign(20, "");
    amt.assign(20, 0.0f);
    Parse_Chemical_Formula(ph.Formula, sym, amt, 20, &n, &ns, r.Out);
  } else {
    // The mean scattering power from the content itself, not from its
    // three decimals in the formula.
    ph.Formula = content;
    say(r, " => The calculated formula is: " + ph.Formula);
  }
  float tot = 0.0f;
  for (int k = 0; k < n; ++k) tot += amt[static_cast<std::size_t>(k)];
  // The sums below divide by tot, so an empty formula or one whose amounts add up to nothing has
  // to stop here.
  if (n < 1 || tot <= 0.0f) throw std::string("Phase " + std::to_string(nphase) + ": the formula '" + ph.Formula + "' gives no atoms");
  // 10. Mean scattering powers and the cut-off.
  for (const auto& at : m.A[s].Atoms)
    for (int p = 0; p < m.N_Patt; ++p) {
      const int job = m.Pattern[static_cast<std::size_t>(p)].Job_Type;
      // A power of exactly 0 means that the element was not found. Each atom is tested for each
      // pattern, empty sites included, because in the mean below a missing element would just
      // lower the result unnoticed.
      if (Get_Scattering_Power(job, at.Chem_Symbol) == 0.0f)
        throw std::string("Phase " + std::to_string(nphase) + ": atom " + rtrim(at.Label) + " (" + rtrim(at.Chem_Symbol) +
                          ") has no " + (job == 0 ? "atomic number" : "neutron scattering length") + " in the element table");
    }
  ph.B_Avg.assign(static_cast<std::size_t>(m.N_Patt), 0.0f);
  for (int p = 0; p < m.N_Patt; ++p) {
    // The global maximum is final at this point, since all pattern blocks are read before the
    // first phase.
    if ((m.Pattern[static_cast<std::size_t>(p)].Qbroad > 0.0f || ph.Delta1 > 0.0f || ph.Delta2 > 0.0f) && ph.Rcut <= 1.0e-4f)
      ph.Rcut = m.Rmax_Glob;
    // The mean is weighted by the atom fractions: Na4Cl4 with X-rays gives 0.5 * 11 + 0.5 * 17 =
    // 14.
    float b = 0.0f;
    for (int k = 0; k < n; ++k)
      b += amt[static_cast<std::size_t>(k)] / tot * Get_Scattering_Power(m.Pattern[static_cast<std::size_t>(p)].Job_Type, sym[static_cast<std::size_t>(k)]);
    // With neutrons the sum can cancel to zero even though each element is known, because some
    // scattering lengths are negative.
    if (b == 0.0f)
      throw std::string("Phase " + std::to_string(nphase) + ": the mean scattering power of '" + ph.Formula +
                        "' is zero for pattern " + std::to_string(p + 1));
    ph.B_Avg[static_cast<std::size_t>(p)] = b;
  }
  // 11. Species check.
  std::vector<std::string> species;
  // Empty sites are left out here as in cell_content, so that a formula made from the atoms agrees
  // with this list.
  for (const auto& at : m.A[s].Atoms)
    if (at.Occ > 0.0f && std::find(species.begin(), species.end(), at.Chem_Symbol) == species.end())
      species.push_back(at.Chem_Symbol);
  if (static_cast<int>(species.size()) != ns) {
    fail("Error: There is a discrepancy in the number of different chemical species.\n       I've found " +
         write_I(ns, 2) + " in chemical formula and " + write_I(static_cast<long long>(species.size()), 2) +
         " on the list in the tkr file.");
    return false;
  }
  // 12. Densities of the cell as read.
  const float V = m.Cell_Read[s].Cell_Vol;
  float mass_dens = 0.0f;
  if (ph.Dns < 0.0f) {
    Densities_From_Atoms(m.A[s], M, V, ph.Num_Dens, mass_dens);
  } else {
    // The mean mass per atom, weighted by the atom fractions of the formula.
    float mm = 0.0f;
    for (int k = 0; k < n; ++k) {
      float mass = 0.0f;
      CT::Get_Atomic_Mass(sym[static_cast<std::size_t>(k)], mass);
      mm += amt[static_cast<std::size_t>(k)] / tot * mass;
    }
    if (mm <= 0.0f) throw std::string("Phase " + std::to_string(nphase) + ": no atomic mass is known for '" + ph.Formula + "'");
    // Turns g/cm^3 into atoms per cubic angstrom: Avogadro's number times 1e-24 is 0.60221,
    // written as 6.0221 / 10. A density of 2.165 with a mean mass of 29.22 gives about 0.0446.
    ph.Num_Dens = ph.Dns * 6.0221f / (10.0f * mm);
    mass_dens = ph.Dns;
  }
  say(r, " => The Number Density of the compound is " + write_F(ph.Num_Dens, 9, 6));
  say(r, " => The Mass Density of the compound is " + write_F(mass_dens, 9, 6) + " g/cm^3");
  // 13-14.
  const int na = m.A[s].Natoms;
  // Each atom is also paired with itself: 3 atoms give 3 * 4 / 2 = 6 pairs.
  ph.N_Pairs = na * (na + 1) / 2;
  if (m.SpG[s].Centred == 1)
    say(r, "\n    Warning! Acentric SPG, for refinement don't forget to fix the appropriate coordinates of one atom\n");
  return true;
}

}  // namespace

std::string Formula_From_Atoms(const Atom_List_Type& atoms, int M) {
  std::vector<std::string> sym;
  std::vector<float> cnt;
  // Empty sites are kept here, so their species appear in the formula, with the amount 0.000 if no
  // other site holds them. The occupancies must be site fractions for M.
  cell_content(atoms, M, sym, cnt, false);
  return formula_of(sym, cnt);
}

// Sums atoms and masses over the cell; Occ must be a site fraction, M the general multiplicity and
// V the non-zero volume of the same cell. Eight atoms with a total mass of 233.76 in 179.4 cubic
// angstroms give 0.0446 atoms per cubic angstrom and 2.164 g/cm^3.
void Densities_From_Atoms(const Atom_List_Type& atoms, int M, float V, float& number_density, float& mass_density) {
  float sw = 0.0f, sm = 0.0f;
  for (int i = 0; i < atoms.Natoms && i < static_cast<int>(atoms.Atoms.size()); ++i) {
    const auto& at = atoms.Atoms[static_cast<std::size_t>(i)];
    const float wj = at.Occ * static_cast<float>(M);
    float mass = 0.0f;
    CT::Get_Atomic_Mass(at.Chem_Symbol, mass);
    sw += wj;
    sm += wj * mass;
  }
  number_density = sw / V;
  // 1.66058 turns atomic mass units per cubic angstrom into g/cm^3.
  mass_density = 1.66058f * sm / V;
}

// Gives the atomic number for X-rays (job type 0) and the Fermi length for neutrons (1). Both
// start from 0, and read_phase takes a result of 0 as an element missing from the table.
float Get_Scattering_Power(int job_type, const std::string& symbol) {
  if (job_type == 0) {
    std::string s;
    int z = 0;
    CT::Get_Chem_Symbol(symbol, s, &z);
    return static_cast<float>(z);
  }
  if (job_type == 1) {
    float b = 0.0f;
    CT::Get_Fermi_Length(symbol, b);
    return b;
  }
  // Nothing is returned after this call, so it must not come back.
  Stop_With_Message("Don't understand the radiation type");
}

bool Read_Pdf_Tkr_File(Run& r, const std::string& code, const std::string& mode) {
  PDF_Model& m = r.M;
  const std::string file = rtrim(code) + ".tkr";
  m.N_Patt = 0;
  m.N_Phases = 0;
  m.Global_Iterations = 1;
  m.No_Write_Sigma = false;
  // 2. The whole file.
  SF::Init_Err_XtalFile();
  SF::File_To_Line_List(file, m.Tkr_Lines);
  // The loader has already stored its message in the error state, so it is only echoed here and
  // not set again through fail.
  if (SF::Err_XtalFile) {
    say(r, rtrim(SF::Err_XtalFile_Mess));
    return false;
  }
  // 3-4. Blocks.
  const int nl = m.Tkr_Lines.nlines;
  m.Patt_Line.fill(nl);
  m.Phase_Line.fill(nl);
  m.Patt_Line[0] = 1;
  m.Phase_Line[0] = 1;
  std::vector<int> patt_start, phase_start;
  for (int i = 1; i <= nl; ++i) {
    const std::string u = upper(ltrim(m.Tkr_Lines.line[static_cast<std::size_t>(i - 1)]));
    if (u.rfind("PHASE_", 0) == 0) {
      // The limit is tested before the store, so a header too many never writes past the table.
      if (++m.N_Phases > Max_Phases) return fail(" => Too many phases in this file ");
      m.Phase_Line[static_cast<std::size_t>(m.N_Phases - 1)] = i;
      phase_start.push_back(i);
    } else if (u.rfind("PATTERN_", 0) == 0) {
      if (++m.N_Patt > Max_Patterns) return fail(" => Too many patterns in this file ");
      m.Patt_Line[static_cast<std::size_t>(m.N_Patt - 1)] = i;
      patt_start.push_back(i);
    }
  }
  // Kept before the counts are raised to 1, because the block limits below must tell a file
  // without headers from one with a single header.
  const int n_patt_headers = m.N_Patt, n_phase_headers = m.N_Phases;
  if (patt_start.empty()) patt_start.push_back(1);
  if (m.N_Patt == 0) m.N_Patt = 1;
  if (m.N_Phases == 0) m.N_Phases = 1;
  // The slot after the last pattern marks where the phases begin.
  if (m.Phase_Line[0] > 1) m.Patt_Line[static_cast<std::size_t>(m.N_Patt)] = m.Phase_Line[0];
  m.Patt_Active.assign(static_cast<std::size_t>(m.N_Patt), true);
  // 6. Report.
  both(r, " => Initial information taken from '" + rtrim(code) + ".tkr' file");
  both(r, " => Number of patterns found in file " + rtrim(code) + ".tkr :" + write_I(m.N_Patt, 2));
  both(r, " => Number of phases   found in file " + rtrim(code) + ".tkr :" + write_I(m.N_Phases, 2));
  try {
    // 7. Pattern blocks: a block ends before the next header.
    m.Pattern.assign(static_cast<std::size_t>(m.N_Patt), PDF_Pattern{});
    m.Patt_Block.clear();
    m.Phase_Block.clear();
    for (int k = 0; k < m.N_Patt; ++k) {
      const int first = patt_start[static_cast<std::size_t>(k)];
      const int last = k + 1 < n_patt_headers ? patt_start[static_cast<std::size_t>(k) + 1] - 1
                       : (n_phase_headers > 0 && phase_start[0] > first) ? phase_start[0] - 1 : nl;
      m.Patt_Block.push_back({first, last});
      for (int l = first; l <= last; ++l) pattern_keyword(r, k, split_line(m.Tkr_Lines.line[static_cast<std::size_t>(l - 1)]));
    }
    // Has to be finished before the phases are read, since read_phase may take the global maximum
    // as its cut-off.
    for (const auto& p : m.Pattern) {
      m.Rmin_Glob = std::min(m.Rmin_Glob, p.Rmin);
      m.Rmax_Glob = std::max(m.Rmax_Glob, p.Rmax);
    }
    // 8. Phases.
    const std::size_t np = static_cast<std::size_t>(m.N_Phases);
    m.Cell.assign(np, Cell_Type{});
    m.Cell_Read.assign(np, Cell_Type{});
    m.SpG.assign(np, Space_Group_Type{});
    m.A.assign(np, Atom_List_Type{});
    m.A_Sup.assign(np, Atom_List_Type{});
    m.Sup_Symop.assign(np, {});
    m.Phase.assign(np, PDF_Phase{});
    m.N_Ykvx_Cmd = 0;
    Phase_Work w;
    for (int i = 0; i < m.N_Phases; ++i) {
      // Without a PHASE_ header the single phase covers the whole file, pattern lines included;
      // phase_keyword passes over those it does not know.
      const int first = n_phase_headers > 0 ? phase_start[static_cast<std::size_t>(i)] : 1;
      const int last = i + 1 < n_phase_headers ? phase_start[static_cast<std::size_t>(i) + 1] - 1 : nl;
      m.Phase_Block.push_back({first, last});
      if (!read_phase(r, i, w, file, mode, first, last)) return false;
    }
  } catch (const std::string& message) {
    return fail(message);
  }
  // 9-10. Normalisation.
  float sx = 0.0f, sw = 0.0f;
  for (const auto& ph : m.Phase) sx += ph.Xfract;
  for (const auto& p : m.Pattern) sw += p.Weight;
  // Tested before the divisions below. Each value may be 0 as long as the sum is positive.
  if (sx <= 0.0f) return fail("The phase fractions (numbers after PHASE_n) sum to zero");
  if (sw <= 0.0f) return fail("The pattern weights (numbers after PATTERN_n) sum to zero");
  // Fractions 1 and 3 become 0.25 and 0.75. This has to wait for the last phase, so the
  // concentrations in the listing are the numbers as entered.
  for (auto& ph : m.Phase) ph.Xfract /= sx;
  for (auto& p : m.Pattern) p.Weight /= sw;
  return true;
}

}  // namespace Harvend
