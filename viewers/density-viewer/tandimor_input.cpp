// The engine's control file as the viewer writes it and reads it back.
// Lines are taken whole, file names and labels keep their case, options are
// whole words.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "lib/crystal/chem_tables/chem_tables.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/tables/symmetry_tables.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "viewers/density-viewer/tandimor_core.h"

namespace Tandimor {

namespace SU = TELK_String_Utilities;
using fortran_io::write_F;
using fortran_io::write_I;

namespace {

// Makes a field of exactly n characters: longer text is cut and shorter text is filled with blanks
// on the right. With n = 4, "C1" gets two blanks, so the numbers written after a label start at a
// fixed column.
std::string pad(const std::string& s, std::size_t n) {
  std::string r = s.substr(0, std::min(n, s.size()));
  r.resize(n, ' ');
  return r;
}

// Fw.d, or a field just wide enough when the value does not fit in w.
std::string wide_F(float v, int w, int d) {
  // Asterisks in the result are the sign that the value overflowed the field. The fallback puts a
  // blank in front so the number stays apart from the field before it: with w = 8 and d = 3,
  // 123456.5 needs ten characters and comes out as " 123456.500".
  std::string s = write_F(v, w, d);
  if (s.find('*') == std::string::npos) return s;
  // A float has at most 39 digits before the point, so 64 characters hold the blank, a sign and
  // the three or four decimals the callers ask for.
  char buf[64];
  std::snprintf(buf, sizeof buf, " %.*f", d, static_cast<double>(v));
  return buf;
}

// The index here is the index into Column_Positions, so the order must not change alone.
// One-letter tokens carry a blank to make them two characters; Reader::form pads its words the
// same way before it compares them.
const char* const Column_Tokens[9] = {"h ", "k ", "l ", "fo", "fc", "si", "ph", "a ", "b "};

}  // namespace

// Turns the table of positions (which column holds quantity t, 0 for unused) into words in column
// order. Positions 1, 2, 3 for h, k, l, 4 for fo and 5 for si give "h k l fo si". With nothing
// assigned it falls back to a fixed default list.
std::string Column_Description(const std::array<int, 9>& positions) {
  std::string text;
  for (int c = 1; c <= 9; ++c)
    for (int t = 0; t < 9; ++t)
      if (positions[static_cast<std::size_t>(t)] == c) {
        const std::string tok = Column_Tokens[t];
        // One-letter tokens already end in a blank, so the separator is added just for the
        // two-letter ones.
        text += tok[1] == ' ' ? tok : tok + " ";
      }
  text = text::strip(text, " \t\r");
  return text.empty() ? "h k l fo fc phase" : text;
}

// Builds the complete control file in memory, section by section, so that Write_Engine_Input can
// hand it over in one piece. The keywords must stay recognisable to Reader::line, which looks at
// their first four letters. Sections whose values are unset are left out.
std::string Engine_Input_Text(const Input_Data& D) {
  std::ostringstream o;
  const auto& c = D.Cell_Values;
  o << " !---- Title ----!\n"
    << " Title  " << pad(D.Map_Title, 80) << "\n \n"
    << " !---- Cell Parameters ----!\n"
    << " Cell " << write_F(c[0], 8, 4) << write_F(c[1], 8, 4) << write_F(c[2], 8, 4) << write_F(c[3], 8, 2)
    << write_F(c[4], 8, 2) << write_F(c[5], 8, 2) << "\n \n"
    << " !---- Space Group ----!\n"
    << " Spgr " << pad(D.Spgr_Symbol, 20) << "\n \n";
  // An atoms file takes precedence over a list held in memory: when both are present the list is
  // not written. Store_Atoms_Page keeps at most one of the two.
  if (!text::strip(D.Atoms_File, " \t\r").empty()) {
    o << " !---- Atoms file ----!\n File atom " << text::strip(D.Atoms_File, " \t\r") << "\n \n";
  } else if (D.Atom_List.Natoms > 0) {
    o << " !---- Atoms list ----!\n";
    // Natoms and the vector are separate counts, so the smaller one bounds the loop.
    const int n = std::min<int>(D.Atom_List.Natoms, static_cast<int>(D.Atom_List.Atoms.size()));
    for (int i = 0; i < n; ++i) {
      const auto& a = D.Atom_List.Atoms[static_cast<std::size_t>(i)];
      o << " Atom  " << pad(a.Label, 4) << write_F(a.Coord[0], 8, 4) << write_F(a.Coord[1], 8, 4)
        << write_F(a.Coord[2], 8, 4);
      // An occupancy of zero or less is left off the line. Reader::atom gives 0 to an atom with
      // three numbers, so a zero survives writing and reading back.
      if (a.Occ > 0.0f) o << wide_F(a.Occ, 8, 3);
      o << '\n';
    }
    o << " \n";
  }
  static const char* const kinds[6] = {" Fourier fobs",           " Fourier fcalc",
                                       " Fourier difference",     " Fourier patterson fosq",
                                       " Fourier patterson fcsq", " Fourier aabb"};
  // The array is in the order of Fourier_Type, which starts at 1. The clamp keeps the index inside
  // the array: type 0 is written as type 1, and type 9 as type 6.
  o << " !---- Fourier Calculations ----!\n" << kinds[std::clamp(D.Fourier_Type, 1, 6) - 1] << '\n';
  const auto& g = D.Grid_Divisions;
  // All three divisions must be positive for the line to appear. Zeros, which Store_Fourier_Page
  // stores for an automatic grid, leave it out.
  if (g[0] > 0 && g[1] > 0 && g[2] > 0) o << " Grid " << write_I(g[0], 4) << write_I(g[1], 4) << write_I(g[2], 4) << '\n';
  o << " F000 " << wide_F(D.F000_Values[0], 10, 4) << wide_F(D.F000_Values[1], 10, 4) << '\n';
  // Limits within 0.0001 of zero count as unset. One limit beyond that is enough to write both,
  // because the reader wants exactly two numbers after "Srange".
  if (std::fabs(D.S_Range[0]) > 1e-4f || std::fabs(D.S_Range[1]) > 1e-4f)
    o << " Reflec Srange " << wide_F(D.S_Range[0], 10, 4) << wide_F(D.S_Range[1], 10, 4) << '\n';
  if (std::fabs(D.Sigma_Cut) > 1e-4f) o << " Reflec Sigma " << wide_F(D.Sigma_Cut, 10, 4) << '\n';
  o << " \n !---- Files Information ----!\n"
    << " File fou " << text::strip(D.Reflection_File, " \t\r") << '\n'
    << " File bin " << text::strip(D.Binary_File, " \t\r") << '\n'
    << " Form " << Column_Description(D.Column_Positions) << "\n \n";
  // List_Code works as two flags: 1 asks for the atom list, 2 for the distances, and 3 for both.
  if (D.List_Code != 0) {
    const auto& d = D.Distance_Limits;
    const std::string dist = " List dist " + write_F(d[0], 7, 3) + write_F(d[1], 7, 3) + write_F(d[2], 7, 3) + "\n";
    o << " !---- Additional List ----!\n";
    if (D.List_Code == 1 || D.List_Code == 3) o << " List atom\n";
    if (D.List_Code == 2 || D.List_Code == 3) o << dist;
    o << " \n";
  }
  if (D.Peak_Count != 0) o << " !---- Search Peaks ----!\n Scan " << write_I(D.Peak_Count, 6) << "\n \n";
  o << " !---- End of Directives ----!\n End \n";
  return o.str();
}

// Writes through platform::replace_file and touches message on failure alone, adding the system's
// reason in brackets if there is one.
bool Write_Engine_Input(const Input_Data& D, const std::string& file, std::string& message) {
  std::string err;
  if (platform::replace_file(file, Engine_Input_Text(D), &err)) return true;
  message = "Cannot open the input file: " + file + (err.empty() ? "" : " (" + err + ")");
  return false;
}

// Gives the name under which the binary map is to be found: the name set in the input data if it
// is not blank, otherwise the root of the control file with ".bin" added.
std::string Binary_Map_Name(const std::string& input_file, const Input_Data& D) {
  const std::string named = text::strip(D.Binary_File, " \t\r");
  // The engine takes a "File bin" name as given, relative to the folder it runs in.
  if (!named.empty()) return named;
  return Engine_Root_Name(input_file) + ".bin";
}

// Keeps the folder and cuts the file name at its first dot, not its last, so "run.2.cfl" gives
// "run". A name without a dot is kept whole. The two parts are joined as they are, so the folder
// part has to bring its own separator.
std::string Engine_Root_Name(const std::string& input_file) {
  const std::string file = platform::file_name_part(input_file);
  return platform::folder_part(input_file) + file.substr(0, file.find('.'));
}

// ---- Reader -----------------------------------------------------------------------------------

namespace {

// The numbers found in a piece of text, as reals in r and as integers in i under the same index; n
// says how many entries count.
struct Numbers {
  std::array<float, 40> r{};
  std::array<int, 40> i{};
  int n = 0;
};

Numbers numbers_of(const std::string& text) {
  Numbers v;
  SU::GETNUM(text, v.r, v.i, v.n);
  // After an error the count is capped at zero, so callers that compare n with the number they
  // expect take an unreadable field as having no numbers.
  if (SU::Err_String) v.n = std::min(v.n, 0);
  return v;
}

// Takes the first word off text and leaves the stripped remainder in it, so repeated calls walk
// along a line. Blank text yields an empty word, which is what ends the loop in form.
std::string cut_word(std::string& text) {
  text = text::strip(text, " \t\r");
  const auto b = text.find_first_of(" \t");
  std::string w = text.substr(0, b);
  text = b == std::string::npos ? std::string() : text::strip(text.substr(b), " \t\r");
  return w;
}

// Keywords are compared by their first four letters without regard to case: "Fourier" becomes
// "four" and "Reflec" becomes "refl". Shorter words such as "End" stay whole.
std::string key4(const std::string& w) { return SU::L_Case(w.substr(0, 4)); }

// Carries the state of one pass over the lines. Values go straight into D as they are read, while
// atoms are collected apart and moved into D by Read_Engine_Input at the end. The cursor at is
// shared with that function's loop, so tran can consume extra lines.
struct Reader {
  Input_Data& D;
  const std::vector<std::string>& lines;
  std::size_t at = 0;
  std::vector<TELK_Atoms::Atom_Type> atoms;
  std::string message;

  // Returns false so that callers can write "return fail(...)". The line quoted is the one at the
  // cursor, which inside a matrix is the row being read and not the "tran" line.
  bool fail(const std::string& what) {
    message = what + " (line " + std::to_string(at + 1) + ": " + text::strip(lines[at], " \t\r") + ")";
    return false;
  }

  bool atom(std::string rest) {
    std::string label = cut_word(rest).substr(0, 4);
    // A label that itself reads as a number means the name was left out and the first coordinate
    // stands in its place.
    if (label.empty() || numbers_of(label).n > 0) return fail("Name of the atom not found");
    const Numbers v = numbers_of(rest);
    if (v.n < 3) return fail("Coordinates of the atom are wrong");
    // Atoms beyond the limit are checked for form and then dropped without an error, so reading
    // goes on.
    if (atoms.size() >= static_cast<std::size_t>(Max_Input_Atoms)) return true;
    TELK_Atoms::Atom_Type a;
    TELK_Atoms::Init_Atom_Type(a);
    a.Label = SU::L_Case(label);  // the whole line is read in lower case
    TELK_Scattering_Chemical_Tables::Get_Chem_Symbol(label, a.Chem_Symbol);
    a.Active = true;
    a.Coord = {v.r[0], v.r[1], v.r[2]};
    // The fourth number is taken as the occupancy only when there are exactly four; with three, or
    // more than four, it becomes 0.
    a.Occ = v.n == 4 ? v.r[3] : 0.0f;
    atoms.push_back(a);
    return true;
  }

  // An unknown word leaves Fourier_Type as it was and is not an error. "patterson" needs a second
  // word to choose between types 4 and 5.
  bool four(std::string rest) {
    const std::string k = key4(cut_word(rest));
    if (k == "fobs") D.Fourier_Type = 1;
    if (k == "fcal") D.Fourier_Type = 2;
    if (k == "diff") D.Fourier_Type = 3;
    if (k == "patt") {
      const std::string sq = key4(cut_word(rest));
      if (sq == "fosq") D.Fourier_Type = 4;
      if (sq == "fcsq") D.Fourier_Type = 5;
    }
    if (k == "aabb" || k == "user") D.Fourier_Type = 6;
    return true;
  }

  // Accepts the matrix in three layouts: nine numbers on the keyword's line, three there and two
  // rows below, or none there and three rows below. Any other count on the first line is passed
  // over without an error.
  bool tran(std::string rest) {
    if (key4(cut_word(rest)) != "matr") return true;
    const Numbers v = numbers_of(rest);
    int row = 0;
    if (v.n == 9) {
      // The nine numbers run row by row: the sixth, r = 5, goes to row 1, column 2, both counted
      // from 0.
      for (int r = 0; r < 9; ++r) D.Transform_Matrix[r / 3][r % 3] = v.r[static_cast<std::size_t>(r)];
      return true;
    }
    if (v.n == 3) {
      for (int c = 0; c < 3; ++c) D.Transform_Matrix[0][c] = v.r[static_cast<std::size_t>(c)];
      row = 1;
    } else if (v.n != 0) {
      return true;
    }
    for (; row < 3; ++row) {
      if (at + 1 >= lines.size()) return fail("Reading the Matrix...");
      // Moving the shared cursor keeps the main loop from reading the row again as a directive.
      // The rows must follow directly, since the main loop's skipping of blank and "!" lines does
      // not apply here.
      const Numbers m = numbers_of(lines[++at]);
      if (m.n != 3) return fail("Invalid format for transformation U matrix");
      for (int c = 0; c < 3; ++c) D.Transform_Matrix[static_cast<std::size_t>(row)][c] = m.r[static_cast<std::size_t>(c)];
    }
    return true;
  }

  bool refl(std::string rest) {
    const std::string k = key4(cut_word(rest));
    const Numbers v = numbers_of(rest);
    if (k == "sran") {
      if (v.n != 2) return fail("You must write the values for (Smax-Smin) range");
      // The two limits may come in either order; the smaller is stored first.
      D.S_Range = {std::min(v.r[0], v.r[1]), std::max(v.r[0], v.r[1])};
    } else if (k == "smax" || k == "smin" || k == "sigm") {
      if (v.n != 1) return fail("Write the value for " + k);
      (k == "smax" ? D.S_Range[1] : k == "smin" ? D.S_Range[0] : D.Sigma_Cut) = v.r[0];
    }
    return true;
  }

  // Reads the column order, the reverse of Column_Description. A word's place on the line, counted
  // from 1, becomes the position of the quantity whose two-character token it starts with, so
  // "phase" matches "ph" and "sigma" matches "si".
  bool form(const std::string& rest) {
    std::string text = SU::L_Case(rest);
    std::vector<std::string> words;
    for (std::string w = cut_word(text); !w.empty(); w = cut_word(text)) words.push_back(w);
    if (words.empty()) return fail("You are using an incorrect format for reading data...");
    D.Column_Positions.fill(0);
    for (std::size_t j = 0; j < words.size(); ++j) {
      // The added blank turns "h" into "h " and lets it match its token. A word that matches
      // nothing still uses up a column number, so the ones after it keep their true places.
      const std::string two = (words[j] + " ").substr(0, 2);
      for (int t = 0; t < 9; ++t)
        if (two == Column_Tokens[t]) D.Column_Positions[static_cast<std::size_t>(t)] = static_cast<int>(j) + 1;
    }
    return true;
  }

  bool file(std::string rest) {
    // The first four letters decide ("atoms" is "atom"); names keep their case.
    const std::string k = key4(cut_word(rest));
    const std::string name = cut_word(rest);
    if (k == "bin") {
      D.Binary_Flag = true;
      // A name without an extension gets ".bin". With no name the flag is still set and the stored
      // name is left alone.
      if (!name.empty()) D.Binary_File = platform::file_extension(name).empty() ? name + ".bin" : name;
    } else if (k == "fou") {
      D.Reflection_File = name;
    } else if (k == "atom") {
      D.Atoms_File = name;
    }
    return true;
  }

  bool list(std::string rest) {
    const std::string k = key4(cut_word(rest));
    // Adds the atom list flag to whatever is set: 0 and 1 become 1, 2 and 3 become 3. The "dist"
    // branch below does the same for flag 2, so the two lines may come in either order.
    if (k == "atom") D.List_Code = D.List_Code >= 2 ? 3 : 1;
    if (k != "dist") return true;
    D.List_Code = D.List_Code == 0 || D.List_Code == 2 ? 2 : 3;
    const Numbers v = numbers_of(rest);
    if (v.n == 0) return true;
    if (v.n != 2 && v.n != 3) return fail("In List Dist values");
    // The first two limits may come in either order. Without a third number the larger one serves
    // as the third: "3 1" gives 1, 3 and 3.
    D.Distance_Limits[0] = std::min(v.r[0], v.r[1]);
    D.Distance_Limits[1] = std::max(v.r[0], v.r[1]);
    D.Distance_Limits[2] = v.n == 3 ? v.r[2] : D.Distance_Limits[1];
    return true;
  }

  // False when reading ends (an "end" line or a malformed line).
  bool line(const std::string& text, bool& stop) {
    std::string rest = text;
    // cut_word shortens rest, so from here on rest holds just what follows the keyword. Unknown
    // keywords fall through the chain and are ignored.
    const std::string k = key4(cut_word(rest));
    const std::string lower = SU::L_Case(rest);
    if (k == "titl") {
      D.Map_Title = lower.empty() ? " !****  Quendal Maps Calculations Program ****!" : lower.substr(0, 80);
    } else if (k == "cell") {
      const Numbers v = numbers_of(rest);
      // A cell line without exactly six numbers changes nothing and reports nothing, unlike "grid"
      // or "scan", where a wrong count ends the reading.
      if (v.n == 6)
        for (int i = 0; i < 6; ++i) D.Cell_Values[static_cast<std::size_t>(i)] = v.r[static_cast<std::size_t>(i)];
    } else if (k == "f000") {
      const Numbers v = numbers_of(rest);
      // A bare keyword resets the first value and keeps the second; one number sets the first
      // alone, two set both.
      if (v.n == 0) D.F000_Values[0] = 0.0f;
      if (v.n == 1 || v.n == 2) D.F000_Values[0] = v.r[0];
      if (v.n == 2) D.F000_Values[1] = v.r[1];
    } else if (k == "spgr") {
      D.Spgr_Symbol = SU::U_Case(rest.substr(0, 12));
    } else if (k == "atom") {
      return atom(rest);
    } else if (k == "four") {
      return four(rest);
    } else if (k == "tran") {
      return tran(rest);
    } else if (k == "refl") {
      return refl(rest);
    } else if (k == "grid") {
      const Numbers v = numbers_of(rest);
      if (v.n != 3) return fail("In Grid values");
      D.Grid_Divisions = {v.i[0], v.i[1], v.i[2]};
    } else if (k == "form") {
      return form(rest);
    } else if (k == "file") {
      return file(rest);
    } else if (k == "scan") {
      const Numbers v = numbers_of(rest);
      if (v.n != 1) return fail("You need indicate the number of peaks to found...");
      D.Peak_Count = v.i[0];
      D.Search_Peaks = true;
    } else if (k == "list") {
      return list(rest);
    } else if (k == "end") {
      // The return value stays true here: "end" stops the loop through the flag, and false is kept
      // for errors.
      stop = true;
    }
    return true;
  }
};

}  // namespace

// Starts D afresh but carries over the title, the transform matrix and the atoms, which therefore
// survive a file that does not mention them. Everything else not given in the lines falls back to
// its default. After an error D holds what was read up to that line.
bool Read_Engine_Input(const std::vector<std::string>& lines, Input_Data& D, std::string& message) {
  const std::string title = D.Map_Title;
  const auto matrix = D.Transform_Matrix;
  TELK_Atoms::Atom_List_Type kept = std::move(D.Atom_List);
  D = Input_Data();
  D.Map_Title = title;
  D.Transform_Matrix = matrix;
  Reader r{D, lines, 0, {}, {}};
  bool ok = true, stop = false;
  for (; r.at < lines.size() && ok && !stop; ++r.at) {
    std::string text = lines[r.at];
    std::replace(text.begin(), text.end(), '\t', ' ');
    text = text::strip(text, " \t\r");
    if (text.empty() || text[0] == '!') continue;
    ok = r.line(text, stop);
  }
  // Atom lines replace the former list as a whole; without any, the list set aside at the start is
  // put back. This also happens after an error.
  if (!r.atoms.empty()) {
    TELK_Atoms::Allocate_Atom_List(static_cast<int>(r.atoms.size()), D.Atom_List);
    D.Atom_List.Atoms = r.atoms;
    D.Atom_List.Natoms = static_cast<int>(r.atoms.size());
  } else {
    D.Atom_List = std::move(kept);
  }
  if (!ok) message = r.message;
  return ok;
}

// A partial reset: the cell, the space group, the atom list, the data limits and the transform
// matrix keep their values.
void Reset_Input_Data(Input_Data& D) {
  D.Atoms_File.clear();
  D.Reflection_File.clear();
  D.Binary_File.clear();
  D.Map_Title = "****---- Tandimor Program ----****";
  D.Peak_Count = 0;
  D.Grid_Divisions = {0, 0, 0};
  D.F000_Values = {0.0f, 1.0f};
  D.List_Code = 0;
  D.Column_Positions = {};
  D.Distance_Limits = {0.0f, 0.0f, 0.0f};
}

bool Read_Engine_Input_File(const std::string& file, Input_Data& D, std::string& message) {
  // Binary mode can leave a carriage return at the end of a line; the stripping in
  // Read_Engine_Input removes it.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    message = "Error opening the file: " + file;
    return false;
  }
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // getline also ends the loop at the end of the file, so bad() is what tells a read error from a
  // normal end. D has not been touched at this point.
  if (in.bad()) {
    message = "Reading instructions on Input File: " + file;
    return false;
  }
  if (!Read_Engine_Input(lines, D, message)) {
    message += " in " + file;
    return false;
  }
  return true;
}

}  // namespace Tandimor

// ---- Input pages ------------------------------------------------------------------------------

namespace Tandimor {

// Stores one of three choices: 1 is an atoms file, 2 is a typed list, and other values mean no
// atoms. Taking one source clears the other. The checks come before the first change, so a refused
// page leaves D as it was.
bool Store_Atoms_Page(Input_Data& D, int choice, const std::string& atoms_file, const std::vector<Atom_Row>& rows,
                      std::string& message) {
  if (choice == 1) {
    if (text::strip(atoms_file, " \t\r").empty()) {
      message = "Some fields on Atoms informations are undefined: the atoms file";
      return false;
    }
    D.Atoms_File = text::strip(atoms_file, " \t\r");
    TELK_Atoms::Deallocate_Atom_List(D.Atom_List);
    return true;
  }
  if (choice == 2) {
    // Too many atoms are refused here, while Reader::atom drops the surplus. The message spells
    // the limit out and has to follow Max_Input_Atoms if that changes.
    if (rows.size() > static_cast<std::size_t>(Max_Input_Atoms)) {
      message = "Some fields on Atoms informations are undefined: at most 800 atoms";
      return false;
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (text::strip(rows[i].Label, " \t\r").empty()) {
        message = "Some fields on Atoms informations are undefined: the label of atom " + std::to_string(i + 1);
        return false;
      }
    TELK_Atoms::Deallocate_Atom_List(D.Atom_List);
    if (!rows.empty()) {
      TELK_Atoms::Allocate_Atom_List(static_cast<int>(rows.size()), D.Atom_List);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        auto& a = D.Atom_List.Atoms[i];
        a.Label = text::strip(rows[i].Label, " \t\r").substr(0, 4);
        TELK_Scattering_Chemical_Tables::Get_Chem_Symbol(a.Label, a.Chem_Symbol);
        a.Coord = {rows[i].X, rows[i].Y, rows[i].Z};
        a.Occ = rows[i].Occ;
        a.Biso = rows[i].B;
        a.Active = true;
      }
    }
    D.Atoms_File.clear();
    return true;
  }
  D.Atoms_File.clear();
  TELK_Atoms::Deallocate_Atom_List(D.Atom_List);
  return true;
}

bool Store_Reflections_Page(Input_Data& D, const std::string& reflection_file, const std::array<int, 9>& columns,
                            const std::array<float, 2>& s_range, float sigma_cut, std::string& message) {
  if (text::strip(reflection_file, " \t\r").empty()) {
    message = "You need select a reflection file";
    return false;
  }
  // 0 marks a quantity that is not in the file. The range is the same as that of the spinners on
  // the page.
  for (int c : columns)
    if (c < 0 || c > 10) {
      message = "Some fields are undefined on Reflections Information: columns are 0 to 10";
      return false;
    }
  D.Reflection_File = text::strip(reflection_file, " \t\r");
  D.Column_Positions = columns;
  D.S_Range = s_range;
  D.Sigma_Cut = sigma_cut;
  return true;
}

void Store_Peaks_Page(Input_Data& D, bool search, int count) {
  D.Search_Peaks = search;
  // Without a search the count is forced to 0, which is what keeps the "Scan" line out of the
  // control file.
  D.Peak_Count = search ? std::max(count, 0) : 0;
}

void Store_Output_Page(Input_Data& D, bool atoms_in_cell, bool geometry, const std::array<float, 3>& limits) {
  D.List_Code = (atoms_in_cell ? 1 : 0) + (geometry ? 2 : 0);
  // Limits stored earlier are kept when the geometry option is off, so they are still there if it
  // is turned on again.
  if (geometry) D.Distance_Limits = limits;
}

}  // namespace Tandimor

namespace Tandimor {

bool Store_Cell_Page(Input_Data& D, const std::array<float, 6>& cell, std::string& message) {
  for (int i = 0; i < 6; ++i) {
    const float v = cell[static_cast<std::size_t>(i)];
    const float top = i < 3 ? 200.0f : 150.0f;
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused as
    // well. Zero is refused, the upper bound itself is accepted.
    if (!(v > 0.0f && v <= top)) {
      message = "Some fields are undefined on Cell parameters: " + std::string(i < 3 ? "lengths in (0, 200]" : "angles in (0, 150]");
      return false;
    }
  }
  D.Cell_Values = cell;
  return true;
}

// Finds the first table entry with this Hermann-Mauguin symbol, ignoring case and blanks at the
// ends, and looks at the first 12 characters, as the reader does. The result counts from 1; 0
// means not found, and number is then 0 too.
int Space_Group_Entry(const std::string& symbol, int& number) {
  namespace ST = TELK_Symmetry_Tables;
  number = 0;
  ST::Set_Spgr_Info();
  const std::string want = text::strip(SU::U_Case(symbol.substr(0, std::min<std::size_t>(12, symbol.size()))), " \t\r");
  for (int i = 1; i <= ST::Spgr_Info.size(); ++i)
    if (SU::U_Case(std::string(ST::Spgr_Info(i).HM)) == want) {
      number = ST::Spgr_Info(i).NumSpg;
      return i;
    }
  return 0;
}

bool Store_Space_Group_Page(Input_Data& D, int choice, int number, int entry, std::string& message) {
  namespace ST = TELK_Symmetry_Tables;
  ST::Set_Spgr_Info();
  std::string symbol;
  if (choice == 1021) {
    // Several entries can share one number, as different settings of a group; the first one listed
    // is taken. Choice 1021 is the id of the dialog's button for choosing by number, and other
    // choices go by the entry.
    for (int i = 1; i <= ST::Spgr_Info.size() && symbol.empty(); ++i)
      if (ST::Spgr_Info(i).NumSpg == number) symbol = std::string(ST::Spgr_Info(i).HM);
  } else if (entry >= 1 && entry <= ST::Spgr_Info.size()) {
    symbol = std::string(ST::Spgr_Info(entry).HM);
  }
  if (symbol.empty()) {
    message = "The SpaceGroup Information is undefined";
    return false;
  }
  D.Spgr_Symbol = symbol;
  return true;
}

bool Store_Fourier_Page(Input_Data& D, int fourier_type, const std::array<float, 2>& f000, bool user_grid,
                        const std::array<int, 3>& grid, std::string& message) {
  if (fourier_type < 1 || fourier_type > 6) {
    message = "Some fields on Fourier FFT are undefined: the kind of synthesis";
    return false;
  }
  for (int n : grid)
    if (user_grid && (n < 0 || n > 1000)) {
      message = "Some fields on Fourier FFT are undefined: grid sizes 0 to 1000";
      return false;
    }
  D.Fourier_Type = fourier_type;
  D.F000_Values = f000;
  D.Grid_Divisions = user_grid ? grid : std::array<int, 3>{};
  return true;
}

}  // namespace Tandimor
