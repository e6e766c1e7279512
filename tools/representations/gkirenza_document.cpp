/*
 * Turns a Document into the keyword lines of a kirenza input file and reads such lines back.
 * Writing goes through Input_File_Lines, which can take a block of irreps from the PIR database,
 * and ends in one replacement of the target file. Reading is tolerant: faults in a sublattice
 * block are returned as messages, while unknown lines are passed over, so Input_File_Fault is the
 * separate test of whether a file is an input file at all. Atoms of a sublattice are tied together
 * only by labels of the form prefix_number, which both directions rely on.
 */
#include "tools/representations/gkirenza_document.h"

#include <fstream>
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "tools/representations/group_text.h"
#include "tools/representations/pir_database.h"

namespace Gkirenza {
namespace {

using fortran_io::write_F;
using fortran_io::write_I;

// The numbers of a text, or none when a word is not a number.
std::vector<float> numbers(const std::string& s) {
  // GETNUM fills the 64 prepared entries and reports how many it used, to which v is then cut. An
  // empty result means an error or no number, so callers check the size before they index.
  std::vector<float> v(64);
  std::vector<int> iv(64);
  int n = 0;
  TELK_String_Utilities::GETNUM(s, v, iv, n);
  if (TELK_String_Utilities::Err_String) return {};
  v.resize(static_cast<std::size_t>(n));
  return v;
}

std::string after_first_word(const std::string& s) {
  const auto p = s.find(' ');
  return p == std::string::npos ? "" : text::strip(s.substr(p + 1));
}

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> w;
  std::size_t i = 0;
  while ((i = s.find_first_not_of(' ', i)) != std::string::npos) {
    const auto j = s.find(' ', i);
    w.push_back(s.substr(i, j == std::string::npos ? std::string::npos : j - i));
    // At the last word i becomes npos, from which the next search finds nothing, and the loop
    // ends.
    i = j;
  }
  return w;
}

// A label in a field of at least four characters.
std::string a4(const std::string& s) { return s.size() >= 4 ? s : text::fit(s, 4); }

// Values above -10 and below 100 leave at least one blank in their nine columns, which keeps
// neighbouring numbers apart for a reader that splits at blanks.
std::string coordinates(const Atom& a) { return write_F(a.x, 9, 5) + write_F(a.y, 9, 5) + write_F(a.z, 9, 5); }

}  // namespace

// The output switches and the sublattice mode survive; everything else returns to its default.
void Clear_Input_Data(Document& d) {
  Document fresh;
  fresh.full_reps = d.full_reps;
  fresh.extended = d.extended;
  fresh.short_output = d.short_output;
  fresh.sublattices = d.sublattices;
  d = std::move(fresh);
}

// Cuts at the first underscore: "Ti_12" gives "Ti". A label without one gives an empty prefix.
std::string Sublattice_Prefix(const std::string& label) {
  const auto p = label.find('_');
  return p == std::string::npos ? "" : label.substr(0, p);
}

namespace {

// The irreps block of the database, as lines; none when it is not written.
std::vector<std::string> database_block(const Document& d, Database_Link* db) {
  if (!db) return {};
  // Cleared on each call, so that the message of an earlier failure does not outlive it.
  db->message.clear();
  std::ostringstream o;
  bool written = false;
  const std::array<float, 3> k{static_cast<float>(d.k[0]), static_cast<float>(d.k[1]), static_cast<float>(d.k[2])};
  // The last argument is true only for `extended` without `full_reps`, so the full form wins when
  // both are set. The text counts only when `written` is set, whatever the call returns.
  if (!TELK_Pir_Data::pir_data_write_irreps(o, db->directory, text::strip(d.spg_text), k, db->loaded, written,
                                            !d.full_reps && d.extended))
    db->message = TELK_Pir_Data::Err_Pir_Mess;
  return written ? text::split_lines(o.str()) : std::vector<std::string>{};
}

}  // namespace

std::vector<std::string> Input_File_Lines(const Document& d, Database_Link* db) {
  std::vector<std::string> o;
  o.push_back("TITLE " + text::strip(d.title));
  if (d.short_output) o.push_back("SHORT_OUTPUT");
  const std::string g = text::strip(d.spg_text);
  // A comma marks a list of generators such as x,y,z, as a space group symbol has none;
  // Group_Field_Fault applies the same test.
  o.push_back((g.find(',') != std::string::npos ? "GEN  " : "SPGR  ") + g);
  if (d.full_reps || d.extended) {
    const auto block = database_block(d, db);
    // The warning begins with "!", so the reader below matches it to no keyword.
    if (block.empty()) o.push_back("! Warning! The writing of the Irreps from the database PIR_data failed! ");
    o.insert(o.end(), block.begin(), block.end());
  }
  o.push_back("KVEC " + write_F(d.k[0], 8, 4) + write_F(d.k[1], 8, 4) + write_F(d.k[2], 8, 4) + " " +
              text::fit(d.bz_label, 2));
  o.push_back(std::string("BASIR") + (d.polar == 0 ? " AXIAL" : "") + (d.atoms_in_cell ? " CEL" : ""));
  if (!d.sublattices) {
    for (const Atom& a : d.atoms) o.push_back("ATOM " + a4(a.label) + " " + a4(a.label) + coordinates(a));
    return o;
  }
  // Only neighbours with equal prefixes share a block: A_1 A_2 B_1 gives SUBL A with 2 and SUBL B
  // with 1, but A_1 B_1 A_2 gives three blocks. j always ends beyond i, since an atom matches its
  // own prefix.
  for (std::size_t i = 0; i < d.atoms.size();) {
    const std::string prefix = Sublattice_Prefix(d.atoms[i].label);
    std::size_t j = i;
    while (j < d.atoms.size() && Sublattice_Prefix(d.atoms[j].label) == prefix) ++j;
    o.push_back("SUBL " + a4(prefix) + write_I(static_cast<long long>(j - i), 6));
    // Labels are not written; the reader skips the first four characters and numbers the atoms
    // afresh.
    for (; i < j; ++i) o.push_back("At   " + coordinates(d.atoms[i]));
  }
  return o;
}

bool Write_Input_File(const Document& d, const std::string& path, std::string* error, Database_Link* db) {
  std::string out;
  for (const auto& l : Input_File_Lines(d, db)) out += l + "\n";
  return platform::replace_file(path, out, error);
}

std::string Group_Field_Fault(const std::string& spg_text) {
  const std::string g = text::strip(spg_text);
  // An empty field counts as not filled in yet, not as a fault.
  if (g.empty()) return "";
  TELK_Crystallographic_Symmetry::Space_Group_Type group;
  std::string why;
  if (TELK_Representations::Space_Group_Of_Text(g, g.find(',') != std::string::npos, group, why)) return "";
  return "The space group " + g + " cannot be built: " + why;
}

std::string Input_File_Fault(const std::string& path) {
  std::ifstream in(path);
  if (!in) return "cannot be read";
  static const char* const keys[] = {"TITL", "SHOR", "SPGR", "GEN ", "FULL", "EXTE", "LITT", "KVEC", "BASI", "ATOM", "SUBL"};
  for (std::string l; std::getline(in, l);) {
    for (char& c : l)
      if (c == '\t') c = ' ';
    // Four characters decide, in any case: "basir" gives BASI. GEN needs its blank, which the tab
    // replacement above also supplies.
    const std::string key = text::upper(text::ltrim(l).substr(0, 4));
    for (const char* k : keys)
      if (key == k) return "";
  }
  return "holds no line of a kirenza input file (TITLE, SPGR or GEN, KVEC, BASIR, ATOM or SUBL)";
}

std::vector<std::string> Read_Input_Keywords(Document& d, const std::string& path) {
  std::vector<std::string> msg;
  std::ifstream in(path);
  // Returns before d is touched, so an unreadable path leaves the document as it was.
  if (!in) return {"The file " + path + " cannot be read"};
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    for (char& c : l)
      if (c == '\t') c = ' ';
    lines.push_back(text::rtrim(text::ltrim(l)));
  }
  // Atoms are appended and switches only turned on below, so they must start empty and off. Title,
  // group and k vector keep their values if the file has no line for them.
  d.atoms.clear();
  d.full_reps = d.extended = d.short_output = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    const std::string key = text::upper(l.substr(0, 4));
    const std::string where = path + ", line " + std::to_string(i + 1) + ": ";
    if (key == "TITL") {
      d.title = after_first_word(l);
    } else if (key == "SHOR") {
      d.short_output = true;
    } else if (key == "SPGR" || key == "GEN ") {
      d.spg_text = after_first_word(l);
    } else if (key == "FULL") {
      d.full_reps = true;
    } else if (key == "EXTE") {
      d.extended = true;
    } else if (key == "KVEC") {
      const std::string rest = after_first_word(l);
      // The last word is the zone label: "0.5 0.0 0.5 X" gives "X" padded to two characters and
      // three numbers. k changes only when exactly three remain.
      const auto p = rest.rfind(' ');
      d.bz_label = text::fit(p == std::string::npos ? rest : rest.substr(p + 1), 2);
      const auto v = numbers(p == std::string::npos ? "" : rest.substr(0, p));
      if (v.size() == 3) d.k = {v[0], v[1], v[2]};
    } else if (key == "BASI") {
      d.polar = l.find("AXIAL") != std::string::npos ? 0 : 1;
      d.atoms_in_cell = l.find("CEL") != std::string::npos;
    } else if (key == "ATOM") {
      d.sublattices = false;
      const auto w = words(l);
      if (w.size() < 3) continue;
      std::string rest;
      // Words 1 and 2 are both labels, as the writer puts them; the coordinates start at word 3.
      for (std::size_t k = 3; k < w.size(); ++k) rest += w[k] + " ";
      const auto v = numbers(rest);
      if (v.size() == 3) d.atoms.push_back({w[1], v[0], v[1], v[2]});
    } else if (key == "SUBL") {
      d.sublattices = true;
      const auto w = words(l);
      const std::string prefix = w.size() > 1 ? text::strip(w[1]) : "";
      const auto count = w.size() > 2 ? numbers(w[2]) : std::vector<float>{};
      if (count.empty() || count[0] < 1) {
        msg.push_back(where + "the number of atoms of the sublattice expected");
        continue;
      }
      const int n = static_cast<int>(count[0]);
      // The block takes the lines after SUBL by advancing the outer index i, so the outer loop
      // goes on behind the atoms it consumed.
      for (int a = 1; a <= n; ++a) {
        if (i + 1 >= lines.size()) {
          msg.push_back(path + ": the file ends in sublattice " + prefix + " after " + std::to_string(a - 1) + " of " +
                        std::to_string(n) + " atoms");
          break;
        }
        // i moves on even if the line proves bad, which makes i + 1 its number in the message. The
        // atom lines left after a break start with "At" and a blank and match no keyword.
        const std::string& c = lines[++i];
        const auto v = numbers(c.size() > 4 ? c.substr(4) : "");
        if (v.size() < 3) {
          msg.push_back(path + ", line " + std::to_string(i + 1) + ": three coordinates of atom " + std::to_string(a) +
                        " of sublattice " + prefix + " expected");
          break;
        }
        // Rebuilds labels as prefix_1, prefix_2 and so on, which Sublattice_Prefix takes apart
        // again on writing.
        d.atoms.push_back({prefix + "_" + std::to_string(a), v[0], v[1], v[2]});
      }
    }
  }
  return msg;
}

}  // namespace Gkirenza
