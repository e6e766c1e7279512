// The input file written again from the model: pattern blocks, phase blocks
// with their structure, then every other line of the file (the fit block).
#include <algorithm>
#include <sstream>

#include "lib/io/structure_writers/structure_writers.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "platform/os.h"
#include "lib/maths/strings/text_helpers.h"
#include "tools/harvend/model/pdf_model.h"

namespace Harvend {
namespace {

using text::ltrim;
using text::rtrim;
using text::upper;

using fortran_io::write_F;
using fortran_io::write_I;


// One input line held in three forms: Stored goes back to the output unchanged, Upper serves
// prefix tests, and Key, its first word, picks the case in the block writers.
struct Work_Line {
  std::string Stored;  // as read, without trailing blanks
  std::string Upper;   // left-adjusted, upper case, 132 characters judged
  std::string Key;
};

// Only blanks are skipped at the left, so a tab stays part of the key. For "  qmax 25 " Stored is
// "  qmax 25", Upper "QMAX 25" and Key "QMAX"; a blank line leaves Upper and Key empty, which
// callers test before they look at Upper[0].
Work_Line work_line(const std::string& raw) {
  Work_Line w;
  w.Stored = rtrim(raw);
  const auto p = raw.find_first_not_of(' ');
  std::string u = p == std::string::npos ? std::string() : raw.substr(p, 132);
  for (auto& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  w.Upper = rtrim(u);
  w.Key = w.Upper.substr(0, w.Upper.find(' '));
  return w;
}

std::string num_std(float v, float s) {
  std::string t;
  TELK_String_Utilities::SetNum_Std(v, s, t, 132);
  return rtrim(t);
}

// GVARY/GFIX without the named words (whole words); nothing when none is left.
std::string filtered(const std::string& upper, const std::vector<std::string>& drop) {
  std::istringstream is(upper);
  std::vector<std::string> words;
  for (std::string w; is >> w;) {
    std::string l = w;
    for (auto& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    words.push_back(l);
  }
  std::string out;
  bool any = false;
  for (std::size_t k = 0; k < words.size(); ++k) {
    // The keyword at k = 0 is kept whatever it says. Words must match in full, so "size" is
    // dropped while "size_01" stays.
    if (k > 0 && std::find(drop.begin(), drop.end(), words[k]) != drop.end()) continue;
    out += (k ? " " : "") + words[k];
    any = any || k > 0;
  }
  // A line left with its keyword alone is given back empty, and the callers then write no line:
  // "GVARY cell" gives nothing in a pattern block, "GVARY cell scalef" gives "gvary scalef".
  return any ? out : std::string();
}

// The heading comes from the model, then the input lines first to last (counted from 1) act as a
// template: a key found there is written with its present value, and a key that is absent is not
// added. Keys without a case here fall through silently.
void pattern_block(const PDF_Model& m, int i, int first, int last, std::ostream& o) {
  const PDF_Pattern& p = m.Pattern[static_cast<std::size_t>(i)];
  o << "PATTERN_" << write_I(i + 1, 2, 2) << "  " << write_F(p.Weight, 6, 2) << '\n';
  const bool ns = m.No_Write_Sigma;
  // Values that can carry a deviation go through here, so NO_WRITE_SIGMA switches them together to
  // a plain F12.5 number.
  auto val = [&](const std::string& key, float v, float s) {
    o << (ns ? key + " " + write_F(v, 12, 5) : key + "   " + num_std(v, s)) << '\n';
  };
  for (int j = first; j <= last; ++j) {
    const Work_Line w = work_line(m.Tkr_Lines.line[static_cast<std::size_t>(j - 1)]);
    if (w.Upper.rfind('#', 0) == 0) {
      o << w.Stored << '\n';
      continue;
    }
    if (w.Upper.empty() || w.Upper[0] == '!') continue;
    const std::string& k = w.Key;
    if (k == "TITLE") o << k << "  " << rtrim(p.Title) << '\n';
    else if ((k == "NO_WRITE_SIGMA" || k == "JUST_CALC") && i == 0) o << k << '\n';
    else if (k == "GLOBAL_ITERATIONS" && i == 0) o << k << "  " << write_I(m.Global_Iterations, 3) << '\n';
    else if (k == "SCALE_FACTOR") val(k, p.Scalef, p.Scalef_Std);
    else if (k == "DAMP") val(k, p.Qdamp, p.Qdamp_Std);
    else if (k == "BROAD") val(k, p.Qbroad, p.Qbroad_Std);
    else if (k == "QMAX") o << k << write_F(p.Qmax, 12, 6) << '\n';
    // Four decimals: a step below 0.005 must not come back as 0.00.
    else if (k == "PDF_RANGE") o << k << "  " << write_F(p.Rmin, 9, 4) << write_F(p.Dr, 9, 4) << write_F(p.Rmax, 9, 4) << '\n';
    else if (k == "JOBTYPE" || k == "RADIATION" || k == "PDFGETFILE" || k == "PDFFORMAT" || k == "PATT_NOACTIVE" || k == "MODIF")
      o << w.Stored << '\n';
    else if (k == "GVARY" || k == "GFIX") {
      // Phase names are removed here and pattern names in phase_block. A line "GVARY scalef cell"
      // inside both ranges is thus split into "gvary scalef" and "gvary cell", not repeated whole.
      const std::string f = filtered(w.Upper, {"xfract", "delta1", "delta2", "cell", "size", "sharpf", "model_sharpf"});
      if (!f.empty()) o << f << '\n';
    }
  }
  o << "\n\n";
}

void phase_block(PDF_Model& m, int i, int first, int last, std::ostream& o) {
  const std::size_t s = static_cast<std::size_t>(i);
  const PDF_Phase& ph = m.Phase[s];
  const bool ns = m.No_Write_Sigma;
  o << "PHASE_" << write_I(i + 1, 2, 2) << "  "
    << (ns ? write_F(ph.Xfract, 12, 5) : num_std(ph.Xfract, ph.Xfract_Std).substr(0, 20)) << '\n';
  Cell_Type cell = m.Cell_Read[s];  // the cell as read: SUPCEL is copied and applies again
  // A copy, because the deviations may be zeroed below and the model must keep its own.
  Atom_List_Type atoms = m.A[s];
  if (ns) {
    cell.Len_Sigma = {};
    cell.Ang_Sigma = {};
    for (auto& a : atoms.Atoms) {
      a.Coord_Sigma = {};
      a.Biso_Sigma = 0.0f;
      a.Occ_Sigma = 0.0f;
      a.Aniso_Sigma = {};
    }
  }
  // Title, cell, space group and atoms are written by this call, which is why the loop below has
  // no case for their lines.
  TELK_Structure_Files::Write_TKR(o, cell, m.SpG[s], atoms, rtrim(ph.Title));
  for (int j = first; j <= last; ++j) {
    const Work_Line w = work_line(m.Tkr_Lines.line[static_cast<std::size_t>(j - 1)]);
    if (w.Upper.rfind('#', 0) == 0) {
      o << w.Stored << '\n';
      continue;
    }
    // Block headings inside the range are passed over, since the phase heading has already been
    // written from the model.
    if (w.Upper.empty() || w.Upper[0] == '!' || w.Upper.rfind("PHASE_", 0) == 0 || w.Upper.rfind("PATTERN_", 0) == 0) continue;
    const std::string& k = w.Key;
    if (k == "DELTAS") {
      if (ns) o << k << ' ' << write_F(ph.Delta1, 12, 5) << write_F(ph.Delta2, 12, 5) << '\n';
      else o << k << "  " << num_std(ph.Delta1, ph.Delta1_Std).substr(0, 20) << "  " << num_std(ph.Delta2, ph.Delta2_Std).substr(0, 20) << '\n';
    } else if (k == "SPSIZE" || k == "SPHSIZE") {
      if (ns) o << k << ' ' << write_I(ph.Sph_N, 5) << write_F(ph.Size, 12, 5) << '\n';
      else o << k << write_I(ph.Sph_N, 5) << "  " << num_std(ph.Size, ph.Size_Std) << '\n';
    } else if (k == "SHARPF") {
      o << k << ' ' << (ns ? write_F(ph.Sharpf, 12, 5) : num_std(ph.Sharpf, ph.Sharpf_Std)) << '\n';
    } else if (k == "CHEM_FORM") {
      o << k << "  " << rtrim(ph.Formula) << '\n';
    } else if (k == "DNS") {
      o << k << "  " << write_F(ph.Dns, 12, 6) << '\n';
    } else if (k == "MODEL_SHARPF" || k == "SUPCEL" || k == "PAIRFILE" || k == "SRATIO" || k == "RCUT" ||
               k == "RESTR_FILE" || k == "NOREST_ANGL" || k == "NOREST_DIST" || k == "VARY" || k == "FIX" ||
               k == "EQUAL" || k == "YKVX_CMD") {
      o << w.Stored << '\n';
    } else if (k == "GVARY" || k == "GFIX") {
      const std::string f = filtered(w.Upper, {"scalef", "qdamp", "qbroad"});
      if (!f.empty()) o << f << '\n';
    }
  }
  o << "\n\n";
}

// True for a line that neither block writer deals with, such as "lsq_conditions" or "tol 0.001".
// The skip list has to hold every key the two writers handle: a key given a case there and left
// out here would appear twice in the new file.
bool fit_block_line(const Work_Line& w) {
  static const char* const skip[] = {
      "TITLE", "ATOM", "SPGR", "CELL", "BETA", "SUPCEL", "CHEM_FORM", "DNS", "RCUT", "SRATIO", "DELTAS", "SPSIZE",
      "SPHSIZE", "MODEL_SHARPF", "SHARPF", "PAIRFILE", "SCALE_FACTOR", "DAMP", "BROAD", "QMAX", "PDF_RANGE",
      "JOBTYPE", "RADIATION", "MODIF", "PDFGETFILE", "RESTR_FILE", "NOREST_ANGL", "NOREST_DIST", "PATT_NOACTIVE",
      "PDFFORMAT", "GVARY", "VARY", "GFIX", "FIX", "EQUAL", "YKVX_CMD", "GLOBAL_ITERATIONS", "NO_WRITE_SIGMA",
      "JUST_CALC", "U_IJ", "B_IJ", "SYMM"};
  if (w.Upper.empty() || w.Upper[0] == '!' || w.Upper[0] == '#') return false;
  if (w.Upper.rfind("PHASE_", 0) == 0 || w.Upper.rfind("PATTERN_", 0) == 0) return false;
  for (const char* k : skip)
    if (w.Key == k) return false;
  return true;
}

}  // namespace

// The text is put together in the order patterns, phases, fit lines. A null chi2 leaves out the
// Chi2 line.
void Write_Refined_Tkr_File(Run& r, const std::string& file, const float* chi2) {
  PDF_Model& m = r.M;
  std::ostringstream o;
  const auto t = platform::local_date_time();
  o << "! Automatic tkr file with refined parameters\n"
    << "! Created on " << write_I(t.day, 2, 2) << '.' << write_I(t.month, 2, 2) << '.' << write_I(t.year, 4) << " at "
    << write_I(t.hour, 2, 2) << ':' << write_I(t.minute, 2, 2) << '\n';
  if (chi2) o << "! => Current Chi2: " << fortran_io::write_G(*chi2, 12, 5) << '\n';
  o << "\n! Patterns and general info block\n\n";
  for (int i = 0; i < m.N_Patt; ++i) {
    const auto [first, last] = m.Patt_Block[static_cast<std::size_t>(i)];
    pattern_block(m, i, first, last, o);
  }
  o << "! Phases info block\n\n";
  for (int i = 0; i < m.N_Phases; ++i) {
    const auto [first, last] = m.Phase_Block[static_cast<std::size_t>(i)];
    phase_block(m, i, first, last, o);
  }
  o << "! Fit info block\n\n";
  // The whole input is scanned, not just its tail, so a fit line standing between blocks also ends
  // up here, in its original order.
  for (int j = 1; j <= m.Tkr_Lines.nlines; ++j) {
    const Work_Line w = work_line(m.Tkr_Lines.line[static_cast<std::size_t>(j - 1)]);
    if (fit_block_line(w)) o << w.Stored << '\n';
  }
  // The file is written in one call after the text is complete; the input lines used as template
  // are read from the model, not from disk.
  Write_Result_File(rtrim(file), o.str());
}

}  // namespace Harvend
