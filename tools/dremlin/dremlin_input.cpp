// The program state's defaults and names, and the .tkr input file: the
// keyword scan, the writer and the template.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "lib/maths/messages/messages.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "tools/dremlin/dremlin_core.h"

namespace Dremlin {

namespace {

namespace fio = fortran_io;

std::string upper(std::string s) {
  // The cast matters: toupper is undefined for negative values, which a plain char can hold for
  // accented letters.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
// Columns from..80 (1-based) of a line.
std::string columns_from(const std::string& line, std::size_t from) {
  // Columns count from 1, so from = 7 skips six characters and takes at most 74, columns 7 to 80.
  // A line shorter than `from` gives an empty text, which the callers' reads then treat as missing
  // values.
  if (line.size() < from) return {};
  return line.substr(from - 1, 81 - from);
}
// All or nothing: succeeds only when every target received a value. The old values are saved first
// because the list reader stores through the same pointers and may have filled some before it
// stopped. "4900" for two targets gives a count of 1, so both are restored and the caller applies
// its defaults.
bool read_reals(const std::string& text, std::vector<float*> out) {
  std::vector<fio::Target> t(out.begin(), out.end());
  std::vector<float> keep;
  for (float* p : out) keep.push_back(*p);
  const auto r = fio::read_list(text, t);
  if (r.status != 0 || r.count != static_cast<int>(out.size())) {
    for (std::size_t i = 0; i < out.size(); ++i) *out[i] = keep[i];
    return false;
  }
  return true;
}

void fail(Program_State& S, const std::string& message) {
  TELK_Messages::Error_Message(message);
  S.status = 1;
}

// First word of a line, in upper case (the keyword a line starts with).
std::string first_word(const std::string& line) {
  const std::string t = text::ltrim(line, " \t");
  std::size_t e = 0;
  while (e < t.size() && t[e] != ' ' && t[e] != '\t') ++e;
  return upper(t.substr(0, e));
}
// Lines whose content the writer gives anew.
bool owned_by_writer(const std::string& line) {
  // Compared with the whole first word. SPACEG and HALL are dropped along with SPGR, since a
  // second group statement could contradict the Spgr line written anew. POWFILE is not listed, so
  // such a line is carried from the old file.
  static const char* const owned[] = {"TITLE",  "CELL",   "SPGR",    "SPACEG",  "HALL",   "JOBTYPE", "LAMBDA", "UVWX",
                                      "PATTERN", "BACKGD", "SIZE_LG", "REFLIST", "SUPCEL", "RANDOMB", "ATOM"};
  const std::string w = first_word(line);
  return std::any_of(std::begin(owned), std::end(owned), [&](const char* k) { return w == k; });
}

std::string line_format(const std::string& fmt, const std::vector<fio::Value>& v) { return fio::format(fmt, v); }

// Shared by the saved file and the template. The order of values within each line must match
// Scan_Keywords, which assigns them by position: Pattern is first angle, step, last angle. Stlmax
// is not written because it is derived again after reading.
void conditions_lines(const Pattern_Conditions& C, std::vector<std::string>& out) {
  out.push_back(line_format("(A,F12.5)", {std::string("Lambda "), double(C.Lambda)}));
  out.push_back(line_format("(A,4F15.5)", {std::string("UVWX "), double(C.U), double(C.V), double(C.W), double(C.X)}));
  // The step keeps the four decimals of the dialog, so that a saved step reads back unchanged.
  out.push_back(line_format("(A,F12.2,F12.4,F12.2)",
                            {std::string("Pattern "), double(C.Thmin), double(C.Step), double(C.Thmax)}));
  out.push_back(line_format("(A,F12.3)", {std::string("Backgd "), double(C.Bkg)}));
  out.push_back(line_format("(A,2F10.2)", {std::string("Size_LG "), double(C.Ls), double(C.Gs)}));
}

// The whole text is built first and handed over in one call. On failure the message and status are
// already set, so callers need only return.
bool write_lines(Program_State& S, const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  std::string error;
  if (!platform::replace_file(path, text, &error)) {
    fail(S, "Cannot write the file " + path + ": " + error);
    return false;
  }
  return true;
}

}  // namespace

// ---- State

float Stlmax_Of(float thmax, float lambda) {
  // The limit is sin(theta)/lambda at half the last 2theta, widened by 10 degrees so that
  // reflections just beyond the range can still contribute their tails. For 140 and 1.56: half is
  // 75, its sine 0.96593, the result 0.61918. The cap at 90 degrees keeps the sine from falling
  // again; from 170 degrees on the limit is 1/lambda.
  const double half = std::min(0.5 * (double(thmax) + 10.0), 90.0);
  return static_cast<float>(std::sin(half * 0.017453292519943295) / lambda);
}

// Resets the names and conditions only. The cell, space group, atoms, supercell settings, list
// flags and carried lines stay as they are, so a caller wanting a clean start must clear those
// itself. The scale factor outlives the reset.
void Set_Defaults(Program_State& S) {
  S.file_name.clear();
  S.code.clear();
  S.output_file.clear();
  S.work_directory.clear();
  const float scalef = S.conditions.Scalef;
  S.conditions = Pattern_Conditions{};
  S.conditions.Scalef = scalef;
  S.conditions.Stlmax = Stlmax_Of(140.0f, 1.56f);
}

// Both kinds of slash count as separators on every platform. A path ending in one gives an empty
// name.
std::string Name_Part(const std::string& path) {
  const auto p = path.find_last_of("/\\");
  return p == std::string::npos ? path : path.substr(p + 1);
}

// Expects a bare name, as Name_Part gives: in a path, a dot in a directory would be taken for the
// one before the extension. "run.1.tkr" gives "run.1", where Template_Code gives "run".
std::string Code_Of(const std::string& file_name) {
  const auto p = file_name.rfind('.');
  return p == std::string::npos ? file_name : file_name.substr(0, p);
}

std::string Template_Code(const std::string& file_name) {
  const auto p = file_name.find('.');
  return p == std::string::npos ? std::string() : file_name.substr(0, p);
}

std::string Listing_Name(const Program_State& S) { return S.code + ".powder"; }

// Returns the first problem found. The comparisons are negated, as in !(x > 0), so that NaN fails
// them too; the two plain tests on the angles are reached only after Thmax > Thmin has ruled NaN
// out. Supercell values are checked only when the supercell is in use.
std::optional<std::string> Condition_Problem(const Program_State& S) {
  const auto& C = S.conditions;
  auto num = [](double v) { return text::strip(fio::write_G(v, 14, 6), " \t\r"); };
  if (!(C.Lambda > 0.0f)) return "The wavelength must be positive (" + num(C.Lambda) + " given)";
  if (!(C.Step > 0.0f)) return "The 2theta step must be positive (" + num(C.Step) + " given)";
  if (!(C.Thmax > C.Thmin)) return "The last 2theta must lie above the first (" + num(C.Thmin) + ", " + num(C.Thmax) + ")";
  if (C.Thmax > 180.0f) return "The last 2theta must not exceed 180 degrees (" + num(C.Thmax) + " given)";
  if (C.Thmin < 0.0f) return "The first 2theta must not be negative (" + num(C.Thmin) + " given)";
  if (!(C.Ls > 0.0f) || !(C.Gs > 0.0f)) return "The Lorentzian and Gaussian sizes must be positive";
  if (S.supercell_flag)
    for (int n : S.supercell)
      if (n < 1 || n > 200) return "The Habrinel dimensions must lie between 1 and 200 (" + std::to_string(n) + " given)";
  if (S.supercell_flag && !(S.random_distortion >= 0.0f)) return "The random distortion must not be negative";
  const auto& L = S.cell.Cell_Len;
  const auto& A = S.cell.Cell_Ang;
  for (int i = 0; i < 3; ++i)
    if (!(L[i] > 0.0f) || !(A[i] > 0.0f) || !(A[i] < 180.0f))
      return "The cell parameters are not usable (lengths must be positive, angles between 0 and 180)";
  if (!(S.cell.Cell_Vol > 0.0f)) return "The cell parameters give no volume";
  // Directory separators and blanks are allowed. The cast to unsigned keeps bytes above 127, as in
  // accented names, from counting as negative and so as control characters.
  const std::string bad = ";|&<>`$\"'*?";
  for (char c : S.output_file)
    if (bad.find(c) != std::string::npos || static_cast<unsigned char>(c) < 32)
      return "The pattern file name " + S.output_file + " holds a character that file names here do not: " +
             std::string(1, c);
  return std::nullopt;
}

TELK_Atoms::Atom_Type Dialog_Atom(const std::string& label, const std::string& chem, const TELK_Atoms::Vec3& x, float biso,
                                  float occ) {
  TELK_Atoms::Atom_List_Type one;
  // A list of one is allocated merely to obtain an atom with the allocator's initial values, so
  // that fields not set below match those of any other new atom.
  TELK_Atoms::Allocate_Atom_List(1, one);
  TELK_Atoms::Atom_Type a = one.Atoms[0];
  a.Label = label.substr(0, std::min<std::size_t>(20, label.size()));
  a.Chem_Symbol = chem.substr(0, std::min<std::size_t>(2, chem.size()));
  // The scattering-factor code always follows the chemical symbol, after its cut to two
  // characters.
  a.Sfac_Symbol = a.Chem_Symbol;
  a.Coord = x;
  a.Biso = biso;
  a.Occ = occ;
  return a;
}

void Keep_Dialog_Fields(TELK_Atoms::Atom_List_Type& atoms) {
  // Run this only after the isotropic equivalents are set: anisotropic terms and Uequiv are reset
  // here and could no longer supply a Biso. Reading from `a` while replacing it works because the
  // new atom is complete before the assignment.
  for (auto& a : atoms.Atoms) a = Dialog_Atom(text::strip(a.Label, " \t\r"), text::strip(a.Chem_Symbol, " \t\r"), a.Coord, a.Biso, a.Occ);
}

// ---- Keyword scan

void Scan_Keywords(Program_State& S, const std::vector<std::string>& lines) {
  auto& C = S.conditions;
  for (const std::string& raw : lines) {
    const std::string left = text::ltrim(text::rtrim(raw, " \t\r"), " \t");
    // Keywords and numbers are read from the upper-case copy, while the title, job type and file
    // name come from `left`, which keeps the case as typed.
    const std::string conv = upper(left);
    // The keywords end here, so one placed after the first atom has no effect. A keyword that is
    // absent leaves its value in the state unchanged.
    if (conv.rfind("ATOM", 0) == 0) break;
    // The key is the first seven characters without trailing blanks, so shorter keywords need
    // blanks up to column 7: "Title  Abc" gives TITLE, but "Title Abc" gives "TITLE A" and is
    // ignored.
    const std::string key = text::rtrim(conv.substr(0, std::min<std::size_t>(7, conv.size())), " \t\r");
    if (key == "TITLE") {
      C.Title = text::strip(left.size() > 5 ? left.substr(5) : std::string(), " \t\r");
      if (C.Title.size() > 140) C.Title.resize(140);
    } else if (key == "JOBTYPE") {
      std::string v = text::ltrim(left.size() > 7 ? left.substr(7) : "", " \t").substr(0, 8);
      // Only the first letter counts: "neutrons" and "N" give 1, while anything else, a blank
      // included, gives 0.
      C.Job = (!v.empty() && (v[0] == 'N' || v[0] == 'n')) ? 1 : 0;
    } else if (key == "LAMBDA") {
      // Values that cannot be read fall back to the same defaults as Pattern_Conditions, as for
      // the keywords below.
      if (!read_reals(columns_from(conv, 7), {&C.Lambda})) C.Lambda = 1.56f;
    } else if (key == "UVWX") {
      if (!read_reals(columns_from(conv, 7), {&C.U, &C.V, &C.W, &C.X})) {
        C.U = 0.02f, C.V = -0.02f, C.W = 0.12f, C.X = 0.0015f;
      }
    } else if (key == "PATTERN") {
      if (!read_reals(columns_from(conv, 8), {&C.Thmin, &C.Step, &C.Thmax})) {
        C.Thmin = 1.0f, C.Step = 0.05f, C.Thmax = 140.0f;
      }
    } else if (key == "BACKGD") {
      if (!read_reals(columns_from(conv, 7), {&C.Bkg})) C.Bkg = 20.0f;
    } else if (key == "SIZE_LG") {
      if (!read_reals(columns_from(conv, 8), {&C.Ls, &C.Gs})) C.Ls = C.Gs = 4900.0f;
    } else if (key == "REFLIST") {
      S.reflection_list_flag = true;
    } else if (key == "SUPCEL") {
      int n1 = 0, n2 = 0, n3 = 0;
      std::string answer;
      const auto r = fio::read_list(columns_from(conv, 7), {&n1, &n2, &n3, &answer});
      // All four items are needed, the Y or N included; otherwise the line is ignored and the
      // supercell stays as it was. The answer is tested against a capital Y because the text was
      // put in upper case.
      if (r.status == 0 && r.count == 4) {
        S.supercell = {n1, n2, n3};
        S.supercell_flag = true;
        if (!answer.empty() && answer[0] == 'Y') S.atom_list_flag = true;
      }
    } else if (key == "RANDOMB") {
      // An unreadable value becomes 0.5, not the 0 that a new state starts with.
      if (!read_reals(columns_from(conv, 8), {&S.random_distortion})) S.random_distortion = 0.5f;
    } else if (key == "POWFILE") {
      std::string v = text::strip(left.size() > 7 ? left.substr(7) : "", " \t\r");
      if (v.size() > 80) v.resize(80);
      // A keyword without a name builds one from S.code, so the code must be set before the file
      // is read.
      S.output_file = v.empty() ? S.code + "_dremlin.dat" : v;
    }
  }
}

// ---- Reading

namespace {

// The calculation holds one Biso per atom: an anisotropic atom, which the
// readers give Biso 0, takes 8 pi^2 Ueq, the file's Uiso-or-equivalent when it
// gives one, else the equivalent of its terms.
void isotropic_equivalents(const TELK_Crystal_Metrics::Cell_Type& cell, TELK_Atoms::Atom_List_Type& atoms) {
  namespace cm = TELK_Crystal_Metrics;
  constexpr float kEightPi2 = 78.95683f;
  for (auto& a : atoms.Atoms) {
    // A Biso that is already non-zero is kept, even for an anisotropic atom.
    if (lower(text::strip(a.Therm_Type, " \t\r")) != "aniso" || a.Biso != 0.0f) continue;
    float u = a.Uequiv;
    if (!(u > 0.0f)) {
      const std::string kind = lower(text::strip(a.Aniso_Type, " \t\r"));
      // The terms must be in U form before the equivalent is taken. Beta terms depend on the cell
      // and need it for the conversion; a kind that is neither beta nor b_ij is taken to be U
      // already.
      const cm::Tensor6 U = kind == "beta" ? cm::Convert_Betas_U(a.Aniso, cell)
                            : kind == "b_ij" ? cm::Convert_B_U(a.Aniso)
                                             : a.Aniso;
      u = cm::U_Equiv(cell, U);
    }
    // For example, Ueq = 0.005 gives Biso = 0.3948.
    a.Biso = kEightPi2 * u;
  }
}

}  // namespace

// Fills the state from a .cif or .tkr file. A blank name sets status -1, any other failure 1.
// S.code is not set here.
void Read_Input_File(Program_State& S) {
  S.status = 0;
  if (text::strip(S.file_name, " \t\r").empty()) {
    S.status = -1;
    return;
  }
  std::string name = text::strip(S.file_name, " \t\r");
  std::string kind;
  const auto dot = name.rfind('.');
  // Without an extension the .cif is tried first, so it wins when both files exist. With one, the
  // three characters after the last dot decide, in either case.
  if (dot == std::string::npos) {
    if (platform::file_exists(name + ".cif")) {
      kind = "CIF", name += ".cif";
    } else if (platform::file_exists(name + ".tkr")) {
      kind = "TKR", name += ".tkr";
    }
  } else {
    const std::string ext = lower(name.substr(dot + 1, 3));
    if (ext == "cif") kind = "CIF";
    if (ext == "tkr") kind = "TKR";
  }
  if (kind.empty()) return fail(S, "Extention file unknown!");
  if (!platform::file_exists(name)) return fail(S, "The file " + name + " does not exist!");
  // Everything is read into locals and copied to the state only once the group and cell have
  // passed their tests, so a failed read leaves the previous structure and file name in place.
  TELK_Crystal_Metrics::Cell_Type cell;
  TELK_Crystallographic_Symmetry::Space_Group_Type spg;
  TELK_Atoms::Atom_List_Type atoms;
  TELK_Structure_Files::Line_List_Type lines;
  // Both modules keep their errors in global flags; a stale one would make a good file look bad.
  TELK_Structure_Files::Init_Err_XtalFile();
  TELK_Crystallographic_Symmetry::Init_Err_Symm();
  TELK_Structure_Files::Read_Xtal_Structure(name, cell, spg, atoms, &kind, nullptr, nullptr,
                                            kind == "TKR" ? &lines : nullptr);
  if (TELK_Structure_Files::Err_XtalFile) return fail(S, TELK_Structure_Files::Err_XtalFile_Mess);
  // The reader leaves a group it could not build to the symmetry module's error.
  if (TELK_Crystallographic_Symmetry::Symm_Error_Flag || spg.General_Multip <= 0)
    return fail(S, "The file " + name + " gives no usable space group:" +
                       (TELK_Crystallographic_Symmetry::Symm_Error_Flag ? TELK_Crystallographic_Symmetry::Symm_Error_Text
                                                                        : std::string(" none given")));
  if (!(cell.Cell_Vol > 0.0f)) return fail(S, "The file " + name + " gives no usable cell");
  isotropic_equivalents(cell, atoms);
  S.file_name = name;
  S.cell = cell;
  S.space_group = spg;
  S.atoms = atoms;
  // Cleared for both kinds: after a .cif there are no lines that could be carried into a .tkr.
  S.source_lines.clear();
  S.source_file.clear();
  if (kind == "TKR") {
    std::vector<std::string> text(lines.line.begin(), lines.line.begin() + std::min<std::size_t>(lines.line.size(), lines.nlines));
    Scan_Keywords(S, text);
    S.source_lines = text;
    S.source_file = name;
  }
  // Derived last, since the scan may have changed the last angle, the wavelength or both.
  S.conditions.Stlmax = Stlmax_Of(S.conditions.Thmax, S.conditions.Lambda);
}

// ---- Writing

std::vector<std::string> Input_File_Lines(const Program_State& S, const std::vector<std::string>& old) {
  const auto& C = S.conditions;
  std::vector<std::string> out;
  // The two blanks are required: Scan_Keywords compares the first seven columns, and a title
  // starting in column 7 would not be recognised.
  out.push_back("Title  " + text::rtrim(C.Title, " \t\r"));
  const auto& L = S.cell.Cell_Len;
  const auto& A = S.cell.Cell_Ang;
  out.push_back(line_format("(A,3F10.4,3F10.2)",
                            {std::string("Cell "), double(L[0]), double(L[1]), double(L[2]), double(A[0]), double(A[1]), double(A[2])}));
  out.push_back("Spgr " + text::strip(S.space_group.HM_Symbol, " \t\r"));
  out.push_back(C.Job != 0 ? "Jobtype   Neutrons" : "Jobtype   X-rays");
  conditions_lines(C, out);
  if (S.reflection_list_flag) out.push_back("Reflist ");
  if (S.supercell_flag) {
    // The N is written out because Scan_Keywords accepts the line only with all four items. An N
    // does not clear a flag that is already set.
    out.push_back(line_format("(A,3I4,A)", {std::string("SupCel "), (long long)S.supercell[0], (long long)S.supercell[1],
                                            (long long)S.supercell[2], std::string(S.atom_list_flag ? "    Y" : "    N")}));
    out.push_back(line_format("(A,F12.3)", {std::string("RandomB "), double(S.random_distortion)}));
  }
  // Lines of the earlier file that the writer does not own: those before the
  // first atom stay before the atoms, those after an atom line follow the
  // same atom (anisotropic lines), the rest go at the end.
  std::vector<std::string> head;
  // One entry per atom line of the old file, in file order. With the lines comment, Atom, Beta,
  // Atom, the comment goes to `head`, the first entry holds Beta and the second is empty.
  std::vector<std::vector<std::string>> after_atom;
  for (const std::string& l : old) {
    if (first_word(l) == "ATOM") {
      after_atom.emplace_back();
      continue;
    }
    if (owned_by_writer(l)) continue;
    (after_atom.empty() ? head : after_atom.back()).push_back(text::rtrim(l, " \t\r"));
  }
  out.insert(out.end(), head.begin(), head.end());
  for (int i = 0; i < S.atoms.Natoms; ++i) {
    const auto& a = S.atoms.Atoms[i];
    const auto& x = a.Coord;
    // The occupancy with six decimals: 1/48 and its kin keep 1e-5 of their value.
    out.push_back(line_format("(A,A8,A4,3F14.4,F12.4,F12.6)",
                              {std::string("Atom "), a.Label.substr(0, std::min<std::size_t>(8, a.Label.size())),
                               std::string(std::max<int>(0, 4 - int(text::strip(a.Chem_Symbol, " \t\r").size())), ' ') + text::strip(a.Chem_Symbol, " \t\r"),
                               double(x[0]), double(x[1]), double(x[2]), double(a.Biso), double(a.Occ)}));
    // Old and new atoms are matched by their position in the list, not by label.
    if (i < static_cast<int>(after_atom.size())) out.insert(out.end(), after_atom[i].begin(), after_atom[i].end());
  }
  for (std::size_t i = S.atoms.Natoms; i < after_atom.size(); ++i)
    out.insert(out.end(), after_atom[i].begin(), after_atom[i].end());
  return out;
}

bool Write_Input_File(Program_State& S) {
  std::string name;
  // A known code decides the name without asking, so saving again goes to the same .tkr. Otherwise
  // the chosen name loses its directory, and the file is written in the current one.
  if (!text::strip(S.code, " \t\r").empty()) {
    name = text::strip(S.code, " \t\r") + ".tkr";
  } else {
    const std::string chosen = S.ask_save_name ? S.ask_save_name() : std::string();
    if (text::strip(chosen, " \t\r").empty()) return false;  // cancelled: nothing written, nothing changed
    name = Name_Part(text::strip(chosen, " \t\r"));
  }
  const auto lines = Input_File_Lines(S, S.source_lines);
  // The state takes the new name and lines only after the write succeeded. The written lines then
  // become the source for the next save, so foreign lines survive repeated saves.
  if (!write_lines(S, name, lines)) return false;
  S.file_name = name;
  S.code = Code_Of(name);
  S.source_lines = lines;
  S.source_file = name;
  return true;
}

// Writes to S.file_name and names S.output_file inside, so the caller sets both first. A failed
// write shows in S.status. The conditions are those of the state, the structure is fixed.
void Write_Template(Program_State& S) {
  std::vector<std::string> out = {
      "Title  Powder diffraction pattern calculation for SrTiO3",
      "Cell     3.900   3.900  3.900   90.0  90.0  90.0",
      "Spgr  P m -3 m",
      "Jobtype   neutrons",
  };
  conditions_lines(S.conditions, out);
  out.push_back("POWfile " + text::rtrim(S.output_file, " \t\r"));
  // Occupancies in the library's convention: site multiplicity over the general one.
  out.push_back("Atom   Sr   Sr   0.5000  0.5000  0.5000  0.4400   0.02083");
  out.push_back("Atom   Ti   Ti   0.0000  0.0000  0.0000  0.3400   0.02083");
  out.push_back("Atom   O    O    0.5000  0.0000  0.0000  0.5300   0.06250");
  write_lines(S, S.file_name, out);
}

}  // namespace Dremlin
