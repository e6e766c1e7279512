// The control-file reader: one keyword line after the other into the engine
// state.  Lines are taken whole; labels and file names keep their case;
// options of the "four" line are whole words.
#include <algorithm>
#include <cmath>

#include "lib/crystal/chem_tables/chem_tables.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "viewers/density-engine/quendal.h"

namespace Quendal {

namespace SU = TELK_String_Utilities;
namespace CS = TELK_Crystallographic_Symmetry;

namespace {

constexpr int Max_Numbers = 40;

// The numbers of one text: r and i hold them as reals and as integers, and n counts them. An n of
// 0 or less means that there were none or that the text could not be read.
struct Numbers {
  std::array<float, Max_Numbers> r{};
  std::array<int, Max_Numbers> i{};
  int n = 0;
};

Numbers numbers_of(const std::string& text) {
  Numbers v;
  SU::GETNUM(text, v.r, v.i, v.n);
  // A positive count is taken back to 0 after an error, but a negative one is kept; the "f000"
  // line tests for it.
  if (SU::Err_String) v.n = std::min(v.n, 0);
  return v;
}

// Cuts the first blank-separated word off text (which keeps the rest, trimmed).
std::string cut_word(std::string& text) {
  // Leading blanks are stripped first, so from " cell 10 12" the word is "cell" and "10 12" stays.
  // An empty word means that nothing was left.
  text = text::strip(text);
  const auto b = text.find(' ');
  std::string w = text.substr(0, b);
  text = b == std::string::npos ? std::string() : text::strip(text.substr(b));
  return w;
}

// Works on its own copy of the text, so the caller's line is not used up.
std::vector<std::string> words_of(std::string text) {
  std::vector<std::string> w;
  for (std::string x = cut_word(text); !x.empty(); x = cut_word(text)) w.push_back(x);
  return w;
}

// Only the first four characters count, in lower case: "TITLE" and "titl" are the same keyword,
// and "end" stays as it is.
std::string key4(const std::string& word) { return SU::L_Case(word.substr(0, 4)); }

// Needs at least three numbers in v, which the caller checks. A full list gives a message and
// false but no error, so the rest of the control file is still read.
bool add_atom(Engine_State& E, const std::string& label, const Numbers& v, const char* full_message) {
  if (E.Atoms.Natoms >= Max_Engine_Atoms) {
    Engine_Info(E, full_message);
    return false;
  }
  TELK_Atoms::Atom_Type a;
  TELK_Atoms::Init_Atom_Type(a);
  a.Label = label;
  TELK_Scattering_Chemical_Tables::Get_Chem_Symbol(label, a.Chem_Symbol);
  a.Active = true;
  a.Coord = {v.r[0], v.r[1], v.r[2]};
  // An occupancy of 0 marks one that was not given; set_site_occupancies fills it in after the
  // last line.
  if (v.n == 3) a.Occ = 0.0f;
  if (v.n == 4) a.Occ = v.r[3];
  E.Atoms.Atoms.push_back(a);
  E.Atoms.Natoms = static_cast<int>(E.Atoms.Atoms.size());
  // Also makes read_file_line refuse a named atom file after this.
  E.AtomsGiven = 1;
  return true;
}

void read_atom_line(Engine_State& E, std::string rest) {
  std::string label = cut_word(rest);
  // A label that reads as a number is taken as a missing one: in "atom 0.1 0.2 0.3" the name was
  // left out. The test comes before the label is cut to four characters.
  if (label.empty() || numbers_of(label).n > 0) {
    Engine_Error(E, "Name of the atom not found");
    return;
  }
  label = label.substr(0, 4);
  const Numbers v = numbers_of(rest);
  if (v.n < 3) {
    Engine_Error(E, "Coordinates of the atom are wrong");
    return;
  }
  add_atom(E, label, v, "You have exceeded the maximum number of atoms, skipping...");
}

// Sets FourierType from the first word, and for "fobs" also the options after it. SynthesisGiven
// is set only at the end, so a wrong type or a missing density file leaves it untouched.
void read_four_line(Engine_State& E, std::string rest_as_read) {
  std::string rest = SU::L_Case(rest_as_read);
  const std::string kind = key4(cut_word(rest));
  if (kind == "fobs") {
    E.FourierType = 1;
    // The words are taken from the line as read, because the lower-case copy would spoil the name
    // of the density file.
    const std::vector<std::string> w = words_of(rest_as_read);
    // Word 0 is the type itself, so the options start at 1.
    for (std::size_t i = 1; i < w.size(); ++i) {
      const std::string lw = SU::L_Case(w[i]);
      if (lw == "msf") E.SignedFo = true;
      if (lw == "sflist") E.ListReflections = true;
      if (lw == "mem") {
        E.MemDensity = true;
        // The word after "mem" is the file name. If "mem" is the last word the name is empty,
        // which is reported like a file that does not exist.
        E.MemDensityFile = i + 1 < w.size() ? w[i + 1] : std::string();
        if (E.MemDensityFile.empty() || !platform::file_exists(E.MemDensityFile)) {
          Engine_Error(E, "File with Maximum Entropy Density doesn't exist! " + E.MemDensityFile);
          return;
        }
      }
    }
  } else if (kind == "fcal") {
    E.FourierType = 2;
  } else if (kind == "diff") {
    E.FourierType = 3;
  } else if (kind == "patt") {
    // A Patterson map needs a second word: "patt fosq" gives type 4 and "patt fcsq" type 5.
    const std::string sq = key4(cut_word(rest));
    if (sq == "fosq") {
      E.FourierType = 4;
    } else if (sq == "fcsq") {
      E.FourierType = 5;
    } else {
      Engine_Error(E, "Patterson type wrong");
      return;
    }
  } else if (kind == "aabb" || kind == "user") {
    E.FourierType = 6;
  } else {
    Engine_Error(E, "Fourier Synthesis Type Wrong");
    return;
  }
  E.SynthesisGiven = 1;
}

// Rows of the "tran matr" matrix; `next` gives the following lines of the file.
void read_tran_line(Engine_State& E, std::string rest, const std::vector<std::string>& lines, std::size_t& at) {
  const std::string w = key4(cut_word(rest));
  // Any word but "matr" only marks the transformation as given and leaves the matrix as it was.
  if (w != "matr") {
    E.TransformGiven = 1;
    return;
  }
  // The matrix may stand whole on this line (nine numbers), begin here (three) or begin on the
  // next line (none). `row` then tells how many rows are already filled.
  const Numbers v = numbers_of(rest);
  int row = 0;
  if (v.n == 9) {
    // Nine numbers are taken row by row: row 1, column 2 is v.r[5], counting from 0.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) E.TransformMatrix[r][c] = v.r[3 * r + c];
    row = 3;
  } else if (v.n == 3) {
    for (int c = 0; c < 3; ++c) E.TransformMatrix[0][c] = v.r[c];
    row = 1;
  } else if (v.n != 0) {
    Engine_Error(E, "In U transformation matrix");
    return;
  }
  for (; row < 3; ++row) {
    if (at + 1 >= lines.size()) {
      Engine_Error(E, "Reading the Matrix...");
      return;
    }
    // Moving `at` on also moves the caller's loop, so that matrix rows are not read again as
    // keywords. Unlike in Read_Map_Input, blank lines and "!" lines are not skipped here.
    const Numbers m = numbers_of(lines[++at]);
    if (m.n != 3) {
      Engine_Error(E, "Invalid format for transformation U matrix");
      return;
    }
    for (int c = 0; c < 3; ++c) E.TransformMatrix[row][c] = m.r[c];
  }
  E.TransformGiven = 1;
}

// Expects text in lower case or not, as key4 lowers the word; each kind of limit checks its own
// count of numbers before it stores anything.
void read_refl_line(Engine_State& E, std::string rest) {
  const std::string w = key4(cut_word(rest));
  const Numbers v = numbers_of(rest);
  if (w == "sran") {
    if (v.n != 2) return Engine_Error(E, "You must write the values for (Smax-Smin) range");
    // The two values may come in either order.
    E.Smax = std::max(v.r[0], v.r[1]);
    E.Smin = std::min(v.r[0], v.r[1]);
    E.SmaxGiven = true;
  } else if (w == "smax") {
    if (v.n != 1) return Engine_Error(E, "Write the value for Smax");
    E.Smax = v.r[0];
    E.SmaxGiven = true;
  } else if (w == "smin") {
    if (v.n != 1) return Engine_Error(E, "Write the value for Smin");
    // SmaxGiven stays unset, so index_limits_and_window takes the upper end from the data.
    E.Smin = v.r[0];
  } else if (w == "sigm") {
    if (v.n != 1) return Engine_Error(E, "Write the value for Sigma");
    E.SigmaCut = v.r[0];
  } else {
    return Engine_Error(E, "In reflections limits");
  }
  // Set for a "sigm" line too; the window is then still formed from the stored Smin and the range
  // of the data.
  E.LimitsGiven = 1;
}

// False for a word that is no column: the reader stops at once.
bool read_form_line(Engine_State& E, const std::string& rest) {
  const std::vector<std::string> w = words_of(SU::L_Case(rest));
  if (w.empty()) {
    Engine_Error(E, "You are using an incorrect format for reading data...");
    return true;
  }
  // A new "form" line replaces the earlier layout completely; columns it does not name are 0,
  // which the reflection reader takes as absent.
  E.ColH = E.ColK = E.ColL = E.ColFo = E.ColFc = E.ColSigma = E.ColPhase = E.ColA = E.ColB = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    const int c = static_cast<int>(i) + 1;
    // Two characters decide, and the added blank keeps "h" apart from longer words. "h k l fobs
    // sigma" sets Fo to column 4 and Sigma to column 5.
    const std::string two = (w[i] + " ").substr(0, 2);
    int* col = two == "h "   ? &E.ColH
               : two == "k " ? &E.ColK
               : two == "l " ? &E.ColL
               : two == "fo" ? &E.ColFo
               : two == "fc" ? &E.ColFc
               : two == "si" ? &E.ColSigma
               : two == "ph" ? &E.ColPhase
               : two == "a " ? &E.ColA
               : two == "b " ? &E.ColB
                             : nullptr;
    if (!col) {
      Engine_Error(E, "In the format instructions: " + w[i]);
      // False makes read_keyword_line set skip_post, so the occupancies are not worked out. An
      // empty line is an error too, but returns true.
      return false;
    }
    *col = c;
  }
  E.FormGiven = 1;
  return true;
}

// The first word is compared without regard to case, while the file name keeps its own.
void read_file_line(Engine_State& E, std::string rest) {
  const std::string w = SU::L_Case(cut_word(rest));
  const std::string name = cut_word(rest);
  if (w == "bin") {
    // A name without an extension gets ".bin"; without a name, the default from the command line
    // stays.
    if (!name.empty()) E.BinaryMapFile = platform::file_extension(name).empty() ? name + ".bin" : name;
    E.BinaryWanted = 1;
  } else if (w == "fou") {
    if (!name.empty()) E.ReflectionFile = name;
    // Also tests the default name when the line gives none.
    if (!platform::file_exists(E.ReflectionFile))
      return Engine_Error(E, "Opening the HKL - F's Data File: " + E.ReflectionFile);
    E.ReflectionOpened = true;
    // Adds reflections to what is already noted: 2 (atoms) becomes 3 (both), and 0 becomes 1.
    E.FilesGiven = E.FilesGiven == 2 || E.FilesGiven == 3 ? 3 : 1;
  } else if (key4(w) == "atom") {
    if (!name.empty()) {
      // Atoms from "atom" lines and a named atom file are not mixed when the lines come first.
      if (E.AtomsGiven) return Engine_Error(E, "Atom command incompatible with atoms file");
      if (!platform::file_exists(name)) return Engine_Error(E, "Opening the ATM Data File: " + name);
      E.AtomFile = name;
      E.AtomOpened = true;
    }
    // Noted even without a name, but AtomOpened then stays as it was, and
    // Read_Reflections_And_Atoms needs both to read the file.
    E.FilesGiven = E.FilesGiven == 1 || E.FilesGiven == 3 ? 3 : 2;
  } else {
    Engine_Error(E, "In File command...");
  }
}

void read_list_line(Engine_State& E, std::string rest) {
  const std::string w = key4(cut_word(rest));
  if (w == "atom") {
    // The modes are 1 for atoms, 2 for distances and 3 for both, so the two "list" lines can come
    // in either order.
    E.ListMode = E.ListMode >= 2 ? 3 : 1;
  } else if (w == "dist") {
    E.ListMode = E.ListMode == 1 || E.ListMode == 3 ? 3 : 2;
    const Numbers v = numbers_of(rest);
    // A single distance is ambiguous and refused. No number keeps the stored range, two set it in
    // either order, and exactly three also set DistThird.
    if (v.n == 1) return Engine_Error(E, "In List Dist values");
    if (v.n >= 2) {
      E.DistMin = std::min(v.r[0], v.r[1]);
      E.DistMax = std::max(v.r[0], v.r[1]);
    }
    if (v.n == 3) E.DistThird = v.r[2];
  } else {
    Engine_Error(E, "In List command...");
  }
}

// Has to run after the last line, since the "spgr" line may follow the atoms.
void set_site_occupancies(Engine_State& E) {
  const int multip = E.SpaceGroup.General_Multip;
  for (auto& a : E.Atoms.Atoms) {
    a.Mult = E.SpaceGroupGiven ? CS::Get_Multip_Pos(a.Coord, E.SpaceGroup) : 0;
    // An occupancy of practically 0 counts as not given and becomes the share of the general
    // position: a multiplicity of 4 out of 8 gives 0.5. The test of multip keeps out a division by
    // zero when there is no space group.
    if (a.Occ <= 1.0e-7f && multip > 0) a.Occ = static_cast<float>(a.Mult) / static_cast<float>(multip);
  }
}

// One keyword line; false when reading stops ("end" or a failure).
bool read_keyword_line(Engine_State& E, const std::string& line, const std::vector<std::string>& lines,
                       std::size_t& at, bool& skip_post) {
  std::string rest = line;
  const std::string keyword = key4(cut_word(rest));
  // Used for the title, which is therefore stored in lower case, and for the "refl" line; the
  // other branches get the text as read.
  const std::string lower_rest = SU::L_Case(rest);
  if (keyword == "titl") {
    E.Title = lower_rest.empty() ? " !****  Quendal Maps Calculations Program ****!" : lower_rest;
    E.TitleGiven = 1;
  } else if (keyword == "cell") {
    const Numbers v = numbers_of(rest);
    if (v.n != 6) {
      Engine_Error(E, "Cell Parameters in Input File");
    } else {
      TELK_Crystal_Metrics::Init_Err_Crys();
      TELK_Crystal_Metrics::Set_Crystal_Cell({v.r[0], v.r[1], v.r[2]}, {v.r[3], v.r[4], v.r[5]}, E.Cell);
      // Written as "not greater than 0" so that a volume that is not a number is refused as well.
      if (TELK_Crystal_Metrics::Crys_Err_Flag || !(E.Cell.Cell_Vol > 0.0f))
        Engine_Error(E, TELK_Crystal_Metrics::Crys_Err_Flag ? TELK_Crystal_Metrics::Crys_Err_Text
                                                             : std::string("Bad cell parameters"));
      else
        E.CellGiven = 1;
    }
  } else if (keyword == "f000") {
    const Numbers v = numbers_of(rest);
    // Up to two numbers are allowed: none sets F000 to 0, one sets F000 and leaves the scale
    // alone, two set both.
    if (v.n >= 3 || v.n < 0) {
      Engine_Error(E, "F000 Parameters in Input File");
    } else {
      E.F000 = v.n >= 1 ? v.r[0] : 0.0f;
      if (v.n == 2) E.Scale = v.r[1];
    }
  } else if (keyword == "spgr") {
    E.SpaceGroupSymbol = SU::U_Case(text::strip(rest).substr(0, 12));
    CS::Init_Err_Symm();
    CS::Set_SpaceGroup(E.SpaceGroupSymbol, E.SpaceGroup);
    // A symbol can fail by the error flag or by leaving no general position; either one keeps
    // SpaceGroupGiven unset.
    if (CS::Symm_Error_Flag || E.SpaceGroup.General_Multip < 1)
      Engine_Error(E, CS::Symm_Error_Flag ? CS::Symm_Error_Text : "Wrong space group symbol: " + E.SpaceGroupSymbol);
    else
      E.SpaceGroupGiven = 1;
  } else if (keyword == "atom") {
    read_atom_line(E, rest);
  } else if (keyword == "four") {
    read_four_line(E, rest);
  } else if (keyword == "tran") {
    read_tran_line(E, rest, lines, at);
  } else if (keyword == "refl") {
    read_refl_line(E, lower_rest);
  } else if (keyword == "grid") {
    const Numbers v = numbers_of(rest);
    // Sizes below 1 are kept: the grid choice then takes the automatic grid.
    if (v.n != 3) {
      Engine_Error(E, "In Grid values");
    } else {
      E.NX = v.i[0];
      E.NY = v.i[1];
      E.NZ = v.i[2];
      E.GridGiven = 1;
    }
  } else if (keyword == "form") {
    skip_post = !read_form_line(E, rest);
  } else if (keyword == "file") {
    read_file_line(E, rest);
  } else if (keyword == "scan") {
    const Numbers v = numbers_of(rest);
    // A count below 1 is refused by the peak search, once the map is made.
    if (v.n != 1) {
      Engine_Error(E, "You need indicate the number of peaks to found...");
    } else {
      E.PeaksWanted = v.i[0];
      E.ScanWanted = 1;
    }
  } else if (keyword == "list") {
    read_list_line(E, rest);
  } else if (keyword == "end") {
    // "end" stops the reading with ErrorFlag clear, which is how the caller tells it from a
    // failure. What follows in the file is not looked at.
    return false;
  } else {
    Engine_Error(E, "Unknown command name: " + keyword);
  }
  return !E.ErrorFlag;
}

}  // namespace

// Takes the lines in order until "end", the first failure or the last line. Later steps test the
// "Given" marks to see whether a needed line was missing.
void Read_Map_Input(Engine_State& E, const std::vector<std::string>& lines) {
  E.ErrorFlag = false;
  bool skip_post = false;
  for (std::size_t at = 0; at < lines.size(); ++at) {
    // A copy is cleaned, as `lines` is constant and "tran" may read further lines from it.
    std::string line = lines[at];
    std::replace(line.begin(), line.end(), '\t', ' ');
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = text::strip(line);
    // Skipped lines still count in `at`, so the line number in the message below fits the file.
    if (line.empty() || line[0] == '!') continue;
    if (!read_keyword_line(E, line, lines, at, skip_post)) {
      // `at` counts from 0, hence the + 1. report_failure looks for this prefix to repeat the line
      // on the screen.
      if (E.ErrorFlag) E.Listing << " => Control file " << E.InputFile << ", line " << at + 1 << ": " << line << '\n';
      break;
    }
  }
  // Done after "end" and after most failures too, but not after an unknown word on a "form" line.
  if (!skip_post) set_site_occupancies(E);
}

}  // namespace Quendal
