/*
 * Runs the calculator's commands on one Quantrel_State, turning field texts and choices into a
 * report in st.output with CR LF line ends. The Show_ and List_ functions build reports, while the
 * _Command functions around them check input and fill a Command_Result for the window. Operators
 * and orbits are worked out for st.current, which Go_Command replaces. Write_Switch starts the
 * output file, and Append_Output adds st.output to a copy of the file held in memory, which is
 * written out whole each time. Load_Database has to succeed before the group table is searched or
 * listed.
 */
#include "tools/quantrel/quantrel.h"

#include <sstream>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/magnetic/magnetic_database.h"
#include "lib/symmetry/magnetic/magnetic_structures.h"
#include "lib/symmetry/spacegroups/sg_builders.h"
#include "platform/os.h"

namespace TELK_Quantrel {

namespace {

namespace MD = TELK_Magnetic_Database;
namespace MS = TELK_Magnetic_Symmetry;
namespace CS = TELK_Crystallographic_Symmetry;
namespace SU = TELK_String_Utilities;
using fortran_io::write_F;
using fortran_io::write_I;
using text::fit;
using text::rtrim;

constexpr const char* CRLF = "\r\n";

// One line appended as the reports build them: without trailing blanks, then CR LF.
void add(std::string& out, std::string_view line) {
  out += rtrim(line);
  out += CRLF;
}

bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// Group numbers start at 1 and the array at 0, so group 1 is magnetic_groups[0]. Nothing is
// checked here: callers must keep g within 1 to Magnetic_Group_Count.
const MD::Magnetic_Group_Entry& entry(int g) { return MD::magnetic_groups[static_cast<std::size_t>(g - 1)]; }

// The OG-BNS transformation of a type-4 group as text.
std::string transformation_text(const MD::Magnetic_Group_Entry& e) {
  // The origin is stored as numerators over a common denominator: (1,0,0) over 2 becomes
  // (0.5,0,0). A denominator of 0 is taken as 1 to avoid dividing by zero.
  const float d = static_cast<float>(e.og_bns_den == 0 ? 1 : e.og_bns_den);
  std::string s;
  CS::Get_Trasfm_Symbol(e.og_bns_matrix,
                        {static_cast<float>(e.og_bns_origin[0]) / d, static_cast<float>(e.og_bns_origin[1]) / d,
                         static_cast<float>(e.og_bns_origin[2]) / d},
                        s);
  return rtrim(s);
}

std::string bns_part(const MD::Magnetic_Group_Entry& e) {
  // The 33 is 6 + 12 + 1 + 14 characters, which keeps the OG column in place whatever the length
  // of the symbol.
  return fit(" BNS: " + fit(e.bns_number, 12) + " " + fit(e.bns_symbol, 14), 33);
}

// Lines of one group in the family and system lists.
void add_group_lines(std::string& out, int counter, const char* number_text, int g, const char* type_text,
                     std::size_t og_width) {
  const MD::Magnetic_Group_Entry& e = entry(g);
  // og_width is again 33 plus the length of type_text: 42 for the family lists, whose text has 9
  // characters, and 40 for the system lists, whose text has 7. Change the two together, or the
  // type digit loses its column.
  std::string line = "  #" + write_I(counter, 4) + number_text + write_I(g, 4) + bns_part(e) +
                     fit("  OG: " + fit(e.og_number, 12) + " " + fit(e.og_symbol, 14) + type_text, og_width) +
                     write_I(e.magnetic_type, 1);
  add(out, line);
  if (e.magnetic_type == 4) add(out, "           OG-BNS transformation: " + transformation_text(e));
}

std::string file_form(const std::string& text) {
  std::string r;
  r.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before an LF is dropped: "a\r\nb" becomes "a\nb", while a lone CR stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    r += text[i];
  }
  return r;
}

std::string write_file(Quantrel_State& st) {
  std::string error;
  if (platform::replace_file(st.file_path, st.file_text, &error)) return {};
  // A failure switches writing off, and write_refused keeps Write_Switch from trying again, and
  // reporting the same error again, while the box is still ticked.
  st.writing = false;
  st.write_refused = true;
  return "The output file " + st.file_path + " cannot be written: " + error;
}

}  // namespace

bool Load_Database(std::string& message) {
  MD::read_magnetic_data();
  if (!MD::err_magnetic_db) return true;
  message = rtrim(MD::err_magnetic_db_mess.substr(0, 256));
  return false;
}

std::string Write_Switch(Quantrel_State& st, int box_state) {
  if (box_state == 1) {
    // The file is opened once in a run: ticked again after unticking, it
    // stays closed.
    if (st.writing || st.write_refused || !st.first_opening) return {};
    st.file_text = "  " + std::string(45, '-') + "\n" + "        Output of the program Quantrel\n" +
                   "     (1.0, December 2016)\n" + "  " + std::string(45, '-') + "\n\n";
    // Set before the write because write_file clears it on failure; in the other order a refused
    // file would be left marked as being written.
    st.writing = true;
    const std::string e = write_file(st);
    // Cleared only after a successful write. A file refused here can be tried again once the box
    // was unticked, whereas one that fails in a later append stays closed for the rest of the run.
    if (e.empty()) st.first_opening = false;
    return e;
  }
  if (box_state == 0) st.writing = st.write_refused = false;
  return {};
}

std::string Append_Output(Quantrel_State& st) {
  if (!st.writing) return {};
  st.file_text += file_form(rtrim(st.output)) + "\n";
  return write_file(st);
}

General_Fields Group_Fields(const Magnetic_Space_Group_Type& g) {
  General_Fields f;
  f.number = g.Sh_number;
  f.multiplicity = g.Multip;
  f.bns = rtrim(g.BNS_symb);
  f.og = rtrim(g.OG_symb);
  f.crystal_system = rtrim(g.CrystalSys);
  f.lattice = rtrim(g.Lat_type);
  f.centre = rtrim(g.Centre);
  return f;
}

// ---- Current group

Command_Result Go_Command(Quantrel_State& st, const std::string& group_field, const std::string& setting_field) {
  Command_Result r;
  const std::string symbol = rtrim(group_field.substr(0, std::min<std::size_t>(40, group_field.size())));
  if (blank(symbol)) {
    r.message = "The symbol or the number of a group must be given";
    return r;
  }
  const std::string setting =
      rtrim(SU::Pack_String(setting_field.substr(0, std::min<std::size_t>(90, setting_field.size()))));
  MS::Init_Err_MagSym();
  Magnetic_Space_Group_Type built;
  MS::Set_Magnetic_Space_Group(symbol, setting, built, nullptr, std::nullopt, true);
  r.file_error = Append_Output(st);  // the previous command's text
  // An error does not end the command: the message is set, and the group that is still current is
  // shown again below.
  if (MS::Err_MagSym)
    r.message = rtrim(MS::Err_MagSym_Mess.substr(0, 150));
  else
    st.current = std::move(built);
  Show_Magnetic_Group(st);
  r.shown = true;
  const std::string e = Append_Output(st);
  // A failed first append has turned writing off, so the second one returns an empty text; the
  // first error must not be overwritten by it.
  if (r.file_error.empty()) r.file_error = e;
  return r;
}

void Show_Magnetic_Group(Quantrel_State& st) {
  const Magnetic_Space_Group_Type& g = st.current;
  std::string& out = st.output;
  out = CRLF;
  out += "Setting: " + rtrim(g.trn_from_standard) + CRLF + CRLF;
  auto vectors = [&](const char* title, const std::vector<MS::Vec3>& v, int first, int count, int shift) {
    // i counts from 1 and the number printed is i - shift. Lattice vectors start at 2 with shift
    // 1, so v[0] is passed over and v[1] is printed as # 1; anti-centring vectors start with v[0]
    // as # 1. The size test stops a count that is larger than the vector.
    for (int i = first; i <= count && i <= static_cast<int>(v.size()); ++i) {
      std::string frac;
      SU::Frac_Trans_2Dig(v[static_cast<std::size_t>(i - 1)], frac);
      add(out, title + write_I(i - shift, 3) + "   " + rtrim(frac));
    }
  };
  vectors("   Lattice centring vector # ", g.Latt_trans, 2, g.Num_Lat, 1);
  vectors("   Anti-centring vector # ", g.aLatt_trans, 1, g.Num_aLat, 0);
}

Command_Result Symbol_Operators_Command(Quantrel_State& st) {
  Command_Result r;
  List_Magnetic_Operators(st);
  r.shown = true;
  r.file_error = Append_Output(st);
  return r;
}

void List_Magnetic_Operators(Quantrel_State& st) {
  const Magnetic_Space_Group_Type& g = st.current;
  std::string& out = st.output;
  out = CRLF;
  out += " Full List of Symmetry Operators and Symbols of Group: " + rtrim(g.BNS_symb) + CRLF;
  out += " " + std::string(66, '=') + CRLF + CRLF;
  // The smallest of the three counts, so that a multiplicity above the length of either list does
  // not index past its end.
  const int n = std::min<int>(g.Multip, static_cast<int>(std::min(g.SymopSymb.size(), g.MSymOp.size())));
  for (int i = 1; i <= n; ++i) {
    const std::string op = rtrim(g.SymopSymb[static_cast<std::size_t>(i - 1)]);
    bool ok = false;
    std::string symbol;
    CS::Init_Err_Symm();
    CS::Check_Generator(op, ok, &symbol);
    // If the operator is not accepted, symbol keeps whatever Check_Generator left in it, and that
    // is printed.
    if (ok) CS::Symmetry_Symbol_Xyz(op, symbol);
    CS::Init_Err_Symm();
    symbol = fit(symbol, 80);
    if (g.MSymOp[static_cast<std::size_t>(i - 1)].Phas < 0.0f) {
      // A negative phase means time reversal, shown by a prime at the end of the first word: "m
      // x,y,0" becomes "m' x,y,0".
      const std::size_t b = symbol.find(' ');
      if (b != std::string::npos) symbol = fit(symbol.substr(0, b) + "' " + symbol.substr(b + 1), 80);
    }
    // The phase is printed as a whole number two columns wide: 1 gives "x,y,z, 1" and -1 gives
    // "x,y,z,-1".
    const long long t = fortran_io::nint(g.MSymOp[static_cast<std::size_t>(i - 1)].Phas);
    const std::string op_text = fit(op + "," + write_I(t, 2), 80);
    // (A,I4,A,T14,A,T45,A)
    std::string line = "SymmOp" + write_I(i, 4) + ":";
    // "SymmOp", the four-column number and the colon take 11 columns; filling up to 13 puts the
    // operator in column 14, and filling up to 44 puts the symbol part in column 45.
    line = fit(line, 13) + rtrim(op_text);
    line = fit(line, 44) + "Symbol: " + rtrim(symbol);
    // The heading is already in out, so a CR LF goes before each operator line and none follows
    // the last.
    if (!blank(out)) out += CRLF;
    out += rtrim(line);
  }
}

Command_Result Full_Info_Command(Quantrel_State& st, int number, bool og_description,
                                 const std::string& setting_field) {
  Command_Result r;
  if (number < 1 || number > MD::Magnetic_Group_Count) {
    r.message = "Bad Magnetic Space Group Number";
    return r;
  }
  const std::string setting = fit(setting_field, 90);
  std::ostringstream report;
  const std::string description = og_description ? "OG" : "BNS";
  // The text is compared as typed, not packed as in Go_Command, so the standard setting with a
  // leading blank takes the longer way through Get_Transf.
  if (setting.substr(0, 11) == "a,b,c;0,0,0") {
    MD::write_magnetic_data(number, &report, nullptr, nullptr, true, description);
  } else {
    SU::Init_Err_String();
    SU::Mat3 mat{};
    SU::Vec3 orig{};
    SU::Get_Transf(setting, mat, orig);
    if (SU::Err_String) {
      r.message = rtrim(SU::Err_String_Message.substr(0, 150));
      // Nothing in st has been touched yet, so a bad setting keeps the old output and adds nothing
      // to the file.
      return r;
    }
    MD::write_magnetic_data(number, &report, &mat, &orig, true, description);
  }
  std::string& out = st.output;
  out = CRLF;
  out += " Full information on Magnetic Space Group: " + fit(entry(number).bns_number, 12) + CRLF;
  out += " " + std::string(49, '=') + CRLF + CRLF;
  std::istringstream lines(report.str());
  for (std::string line; std::getline(lines, line);) {
    // A CR left at the end would shield the blanks before it from rtrim and then stand in front of
    // the CR LF that add appends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    add(out, line);
  }
  r.shown = true;
  r.file_error = Append_Output(st);
  return r;
}

// ---- Orbit

Command_Result Orbit_Command(Quantrel_State& st, const std::string& field) {
  Command_Result r;
  MS::Vec3 x{}, m{};
  const std::string text = field.substr(0, std::min<std::size_t>(90, field.size()));
  auto res = fortran_io::read_list(text, {&x[0], &x[1], &x[2], &m[0], &m[1], &m[2]});
  // All six numbers are required: x, y and z without a moment are refused.
  if (res.status != 0 || res.count < 6) {
    r.message = "The coordinates in (x,y,z)-field are not correct!";
  } else {
    List_Magnetic_Orbit(st, x, m);
    r.shown = true;
  }
  r.file_error = Append_Output(st);  // also after a refusal: the unchanged text
  return r;
}

void List_Magnetic_Orbit(Quantrel_State& st, const MS::Vec3& x, MS::Vec3 moment) {
  int codes_count = 1;
  MS::Vec3 codes{1.0f, 2.0f, 3.0f};
  // moment is this function's own copy, so a change made to it by this call reaches the orbit
  // below but not the caller. The call must therefore come before Get_Magnetic_Orbit.
  MS::Get_Moment_Constraints(x, moment, st.current, codes_count, codes);
  std::vector<MS::Vec3> orb(800), morb(800);
  int n = 0;
  MS::Get_Magnetic_Orbit(x, moment, st.current, n, orb, morb);
  std::string& out = st.output;
  out = CRLF;
  out += "  Equivalent positions and moments of the atom provided in Orbit of an Atom";
  out += CRLF;
  out += "  " + std::string(73, '=') + CRLF + CRLF;
  for (int i = 0; i < n; ++i) {
    std::string line = write_I(i + 1, 3) + ": ";
    for (float v : orb[static_cast<std::size_t>(i)]) line += write_F(v, 10, 6);
    line += "  M= ";
    for (float v : morb[static_cast<std::size_t>(i)]) line += write_F(v, 10, 6);
    add(out, line);
  }
}

// ---- Cell metrics

Command_Result Metrics_Command(Quantrel_State& st, const std::string& axes, const std::string& angles,
                               std::string& setting_field) {
  Command_Result r;
  auto m = TELK_Cell_Metrics::Metrics_Command(axes, angles, setting_field, st.cell,
                                              "The unit cell parameters must be given");
  r.message = m.message;
  // reported decides here, not the message: a bad setting brings both an error box and a report,
  // while bad axes bring the message alone and leave st.output as it was.
  if (!m.reported) return r;
  st.output = m.text;
  r.shown = true;
  r.file_error = Append_Output(st);
  return r;
}

// ---- Lists

Command_Result Family_Command(Quantrel_State& st, const std::string& group_field, bool og) {
  Command_Result r;
  const std::string text = group_field.substr(0, std::min<std::size_t>(40, group_field.size()));
  if (blank(text)) {
    r.message = "The symbol of a Crystallographic Space Group must be given!";
    return r;
  }
  List_Magnetic_Family(st, text, og);
  r.shown = true;
  if (og) r.file_error = Append_Output(st);
  return r;
}

void List_Magnetic_Family(Quantrel_State& st, const std::string& group_text, bool og) {
  std::string& out = st.output;
  out = CRLF;
  out += (og ? " List of the OG Family of Magnetic Space Group: " : " List of the BNS Family of Magnetic Space Group: ") +
         rtrim(group_text) + CRLF;
  out += " " + std::string(56, '=') + CRLF + CRLF;
  const std::string wanted = rtrim(group_text);
  auto parent = [og](const MD::Magnetic_Group_Entry& e) { return og ? e.og_number_parts[0] : e.bns_number_parts[0]; };
  int key = 0;
  bool found = false;
  // A number is used directly as the family number: "62" lists the groups whose first number part
  // is 62. Other text is looked up as a symbol.
  if (fortran_io::read_list(group_text, {&key}).status == 0 && !blank(group_text)) {
    found = true;
  } else {
    for (int g = 1; g <= MD::Magnetic_Group_Count && !found; ++g) {
      // The first group with exactly this symbol supplies the family number. Trailing blanks are
      // ignored, but leading blanks and letter case count.
      if (rtrim(og ? entry(g).og_symbol : entry(g).bns_symbol) == wanted) {
        key = parent(entry(g));
        found = true;
      }
    }
  }
  // An unknown symbol leaves a report made of the heading alone.
  if (!found) return;
  int counter = 0;
  for (int g = 1; g <= MD::Magnetic_Group_Count; ++g)
    if (parent(entry(g)) == key) add_group_lines(out, ++counter, " -> Group Number: ", g, "    Type:", 42);
}

Command_Result List_Groups_Command(Quantrel_State& st, int system, int type_choice) {
  Command_Result r;
  List_Magnetic_Groups(st, system, type_choice);
  r.shown = true;
  return r;
}

void List_Magnetic_Groups(Quantrel_State& st, int system, int type_choice) {
  struct System {
    const char* name;
    int first, last;
  };
  // The ranges follow one another without a gap from 1 to 1651, so they hold only while the table
  // stays ordered by crystal system.
  static const System systems[] = {{"Triclinic", 1, 7},       {"Monoclinic", 8, 98},  {"Orthorhombic", 99, 660},
                                   {"Tetragonal", 661, 1230}, {"Trigonal", 1231, 1338}, {"Hexagonal", 1339, 1502},
                                   {"Cubic", 1503, 1651}};
  // A value out of range is moved to the nearest end: 0 gives Triclinic and 9 gives Cubic.
  const System& s = systems[std::clamp(system, 1, 7) - 1];
  // The choice is one above the type: 1 becomes 0, which stands for all types, and 4 becomes type
  // 3.
  const int t = std::clamp(type_choice, 1, 5) - 1;
  std::string& out = st.output;
  out = CRLF;
  if (t == 0)
    out += " List of Magnetic Space Group of all types for Crystal System: " + fit(s.name, 12) + CRLF;
  else
    out += " List of Magnetic Space Group of type: " + write_I(t, 1) + " for Crystal System: " + fit(s.name, 12) +
           CRLF;
  out += " " + std::string(71, '=') + CRLF + CRLF;
  int counter = 0;
  // counter numbers the lines and g the groups: with all types chosen, the first cubic line is #1
  // with group number 1503.
  for (int g = s.first; g <= s.last; ++g)
    if (t == 0 || entry(g).magnetic_type == t) add_group_lines(out, ++counter, " -> Number: ", g, "  Type:", 40);
}

}  // namespace TELK_Quantrel
