// The control-file reader: the section finder and the section readers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "tools/stacking-faults/control/model.h"

namespace Strafex_Control {

namespace {

using fortran_io::read_list;
using fortran_io::Target;

// The order here is the order the sections must have in a control file, because Find_Kwep_Sections
// searches for each head after the one before it. The position of a head is also its index into
// section_line.
const char* const HEADS[8] = {"TITLE",       "INSTRUMENTAL", "STRUCTURAL",  "LAYER",
                              "STACKING",    "TRANSITIONS",  "CALCULATION", "EXPERIMENTAL"};
// These indexes must match HEADS, and H_INSTR to H_EXP must stay contiguous, since read_section
// turns them into an index into SECTION_READERS.
enum { H_TITLE, H_INSTR, H_STRUCT, H_LAYER, H_STACK, H_TRANS, H_CALC, H_EXP };

// Compares at the front only. A string shorter than the prefix gives false, so short and empty
// lines need no length test first.
bool starts(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }
bool has(const std::string& s, const std::string& p) { return s.find(p) != std::string::npos; }

// One section being read: its lines [first, last) of the model's list.
struct Section {
  // A reference, so although the readers take their Section by value, what they store lands in the
  // caller's model.
  Stacking_Model_Type& m;
  std::ostream& out;
  // These are 0-based indexes into m.lines, while section_line and the messages count lines from
  // 1.
  int first = 0, last = 0;

  // The keyword line at i: false for blank and comment lines.
  bool keyword_line(int i, std::string& key, std::string& rest) const {
    // Upper-casing makes keywords and their options case-insensitive. It also changes the case of
    // rest, so values such as file names are taken from raw_rest instead where case matters.
    const std::string line = text::upper(text::strip(m.lines[i]));
    if (line.empty() || line[0] == '!' || line[0] == '{') return false;
    const auto b = line.find(' ');
    // With no space on the line, find gives npos and the min leaves 25, so a keyword longer than
    // 25 characters is cut. The line "CELL 3 3 5 120" gives the key "CELL" and the rest "3 3 5
    // 120".
    key = line.substr(0, std::min<std::size_t>(b, 25));
    rest = b == std::string::npos ? std::string() : text::strip(line.substr(b));
    return true;
  }
  // The rest of line i as written (case kept), after its keyword.
  std::string raw_rest(int i) const {
    const std::string line = text::strip(m.lines[i]);
    const auto b = line.find(' ');
    return b == std::string::npos ? std::string() : text::strip(line.substr(b));
  }
  // Returns false in all cases, so that a reader can store the message and leave in one return
  // statement. Nothing is printed here; Read_Kwep_File prints the stored message once the readers
  // have stopped.
  bool fail(int i, const std::string& message) {
    m.Reader_Error = true;
    m.Reader_Message = message + " (" + m.file_name + ", line " + std::to_string(i + 1) + ")";
    return false;
  }
  // A console-only failure: the lines are written here.  The stored message
  // is the same text on one line, without the arrow its printers add.
  bool fail_console(int i, const std::string& line) {
    out << line << '\n';
    out << " => at line " << i + 1 << " of " << m.file_name << '\n';
    std::string one;
    // The lines are stripped, lose a leading arrow and are joined with a colon. The text " =>
    // ERROR reading layer probabilities" followed by " Error reading a real number!" is stored as
    // "ERROR reading layer probabilities: Error reading a real number!", then the file and line.
    std::istringstream parts(line);
    for (std::string l; std::getline(parts, l);) {
      l = text::strip(l);
      if (l.rfind("=>", 0) == 0) l = text::strip(l.substr(2));
      if (!l.empty()) one += (one.empty() ? "" : ": ") + l;
    }
    m.Reader_Message = one + " (" + m.file_name + ", line " + std::to_string(i + 1) + ")";
    m.Reader_Error = true;
    return false;
  }
  // A failed check whose console line is the whole report: the reader's
  // error flag and message stay unset.
  bool fail_check(int i, const std::string& line) {
    // Since Reader_Error is not set here, the final print in Read_Kwep_File is skipped and the
    // false result alone stops the reading.
    out << line << '\n';
    out << " => at line " << i + 1 << " of " << m.file_name << '\n';
    return false;
  }
  // The code line after line i: n reals.  False when absent or unreadable.
  bool codes(int& i, double* c, int n) {
    // Blank and comment lines are not passed over: the codes must stand on the line directly
    // below. The index is the caller's loop variable, so a successful call leaves it on the code
    // line and the loop goes on after it, not taking the codes for a keyword.
    if (i + 1 >= static_cast<int>(m.lines.size())) return false;
    ++i;
    std::vector<Target> t;
    for (int k = 0; k < n; ++k) t.push_back(&c[k]);
    return read_list(m.lines[i], t).status == 0;
  }
};

// Wraps the pointers as targets, so the values go straight into the caller's variables. True means
// read_list reported status 0.
bool reals(const std::string& s, std::vector<double*> v) {
  std::vector<Target> t(v.begin(), v.end());
  return read_list(s, t).status == 0;
}

}  // namespace

// Accepts a plain number or a fraction split at its first slash: "1/3" is read as 1 and 3 and
// gives 0.3333. On failure value keeps what it had and message holds the reason; on success
// message is not touched.
bool Read_Real_Or_Fraction(const std::string& word, double& value, std::string& message) {
  const std::string w = text::strip(word);
  const auto p = w.find('/');
  if (p == std::string::npos) {
    double v = 0;
    if (w.empty() || !reals(w, {&v})) {
      message = " Error reading a real number! ";
      return false;
    }
    value = v;
    return true;
  }
  // Both parts are read into locals first, so a bad denominator cannot leave a half-made result in
  // value.
  double a = 0, b = 0;
  const std::string num = w.substr(0, p), den = w.substr(p + 1);
  if (num.empty() || !reals(num, {&a})) {
    message = " Error reading the numerator of a fraction! -> " + num;
    return false;
  }
  if (den.empty() || !reals(den, {&b})) {
    message = " Error reading the denominator of a fraction! -> " + text::rtrim(den);
    return false;
  }
  value = a / b;
  return true;
}

// Gives the index just past the letters SEQ, or npos if they are not within the first 16
// characters. For "seq 3 1 2 1" the result is 3, and the text from there on is " 3 1 2 1".
std::size_t Scene_Sequence_Start(const std::string& command) {
  const auto i = text::upper(command.substr(0, 16)).find("SEQ");
  return i == std::string::npos ? i : i + 3;
}

// Reads the list twice: once for the count alone, then again for the count and that many layer
// types. "SEQ 3 1 2 1" with two layer types gives layers 1, 2, 1. When the result is false, layers
// may hold the entries that came before the bad one, so callers must go by the result.
bool Read_Scene_Sequence(const std::string& command, int n_types, std::vector<int>& layers, std::string& message) {
  layers.clear();
  const std::size_t at = Scene_Sequence_Start(command);
  const std::string list = at == std::string::npos ? std::string() : command.substr(at);
  // Starting from 0 means that a read which stores nothing is still refused by the test for at
  // least one layer.
  int n = 0;
  if (read_list(list, {&n}).status != 0 || n < 1) {
    message = "ERROR reading the YKVX_CMD SEQ line: the number of layers (at least 1), then the layer types";
    return false;
  }
  // Enough room to read a count beyond the 1000 layers of a stack.
  std::vector<int> v(static_cast<std::size_t>(std::min(n, 1001)) + 1, 0);
  // The targets point into v, so v must not be resized from here on. Its slot 0 takes the count a
  // second time and the layer types start at slot 1; for a count of 3 there are four targets.
  std::vector<Target> t;
  for (auto& x : v) t.push_back(&x);
  const auto r = read_list(list, t);
  if (r.status != 0) {
    // The count of values read includes the leading number of layers, hence the 1 taken off. The
    // max keeps the message from showing -1 when not even that was read.
    message = "ERROR reading the YKVX_CMD SEQ line: " + std::to_string(n) + " layers, " +
              std::to_string(std::max(0, r.count - 1)) + " layer types read";
    return false;
  }
  // Starts at 1 to pass over the count. As v has at most 1002 slots, layers receives at most 1001
  // entries, however large the count on the line is.
  for (std::size_t k = 1; k < v.size(); ++k) {
    if (v[k] < 1 || v[k] > n_types) {
      message = "ERROR: layer " + std::to_string(v[k]) + " of a YKVX_CMD SEQ line is not a layer type (1 to " +
                std::to_string(n_types) + ")";
      return false;
    }
    layers.push_back(v[k]);
  }
  return true;
}

namespace {

// Numeric settings are stored twice: in a named field, and in Global_Values with its refinement
// code at the same index of Global_Codes. This section fills slots 1 to 3 with the aberrations and
// 4 to 9 with the profile. The cell takes 10 to 13, the layer widths 14 and 15, the number of
// layers 16, and the scale factor slot 0.
bool read_instrumental(Section s) {
  auto& m = s.m;
  // Radiation, wavelength and a profile line are required and checked after the loop. Aberrations
  // are optional, and an unknown keyword is passed over without a message.
  bool radiation = false, wavelength = false, profile = false;
  for (int i = s.first; i < s.last; ++i) {
    std::string key, rest;
    if (!s.keyword_line(i, key, rest)) continue;
    // Kept because codes() moves i on to the next line, while the messages should name the line of
    // the keyword.
    const int at = i;
    if (key == "RADIATION") {
      if (has(rest, "X-RAY")) m.Radiation = 0;
      else if (has(rest, "NEUTRON")) m.Radiation = 1;
      else if (has(rest, "ELECTRON")) m.Radiation = 2;
      else return s.fail(at, "ERROR reading radiation type");
      radiation = true;
    } else if (key == "WAVELENGTH") {
      double l1 = 0, l2 = 0, r = 0;
      // Tries three values, then two, then one, so the longest form must come first. Exactly two
      // values are refused, because a second wavelength needs its ratio. With one value, Lambda2
      // and Ratio keep what the model already had.
      if (reals(rest, {&l1, &l2, &r})) {
        m.Lambda1 = l1, m.Lambda2 = l2, m.Ratio = r;
      } else if (reals(rest, {&l1, &l2})) {
        return s.fail(at, "ERROR reading ratio");
      } else if (reals(rest, {&l1})) {
        m.Lambda1 = l1;
      } else {
        return s.fail(at, "ERROR reading wavelength instruction");
      }
      wavelength = true;
    } else if (key == "ABERRATIONS") {
      if (!reals(rest, {&m.zero_shift, &m.sycos, &m.sysin})) return s.fail(at, "ERROR reading instrumental aberrations");
      m.Global_Values[1] = m.zero_shift, m.Global_Values[2] = m.sycos, m.Global_Values[3] = m.sysin;
      // The flag is switched on by values here or by codes below, and is not switched off in this
      // reader. The absolute values are summed so that shifts of opposite sign, such as 0.02 and
      // -0.02, do not cancel.
      if (std::abs(m.zero_shift) + std::abs(m.sycos) + std::abs(m.sysin) > 0.0001) m.Aberrations_On = true;
      if (!s.codes(i, &m.Global_Codes[1], 3))
        return s.fail(at, "ERROR reading the refinement codes of the instrumental aberrations");
      // Aberrations that start at zero but carry a refinement code must count as on too, as their
      // values can move away from zero.
      if (std::abs(m.Global_Codes[1]) + std::abs(m.Global_Codes[2]) + std::abs(m.Global_Codes[3]) > 0.1)
        m.Aberrations_On = true;
    } else if (key == "PSEUDO-VOIGT" || key == "GAUSSIAN" || key == "LORENTZIAN") {
      // Each line carries u v w x and its size term(s), as the writer writes them.
      const bool pv = key == "PSEUDO-VOIGT", gauss = key == "GAUSSIAN";
      double u = 0, v = 0, w = 0, x = 0, a = 0, b = 0;
      // Pseudo-Voigt needs six numbers, with both size terms; the other two shapes need five. For
      // those, a is the single size term and goes to Dg or Dl depending on the shape.
      const bool read = pv ? reals(rest, {&u, &v, &w, &x, &a, &b}) : reals(rest, {&u, &v, &w, &x, &a});
      if (!read)
        return s.fail(at, pv ? "ERROR reading Pseudo-Voigt instruction" : "ERROR reading Gaussian/Lorentzian instruction");
      m.u = u, m.v = v, m.w = w, m.x = x;
      if (pv) m.Dg = a, m.Dl = b, m.Profile_Kind = 3;
      else if (gauss) m.Dg = a, m.Dl = 100000, m.Profile_Kind = 4;
      else m.Dg = 100000, m.Dl = a, m.Profile_Kind = 5;
      if (has(rest, "TRIM")) m.Trim_Origin = true;
      // The order of this array fixes the slots: u, v, w, x in 4 to 7, Dg in 8 and Dl in 9. The
      // codes below must follow the same order.
      const double vals[6] = {m.u, m.v, m.w, m.x, m.Dg, m.Dl};
      std::copy(vals, vals + 6, &m.Global_Values[4]);
      double c[6] = {};
      if (!s.codes(i, c, pv ? 6 : 5))
        return s.fail(at, pv ? "ERROR reading the refinement codes of the Pseudo-Voigt instruction"
                             : "ERROR reading the refinement codes of the Gaussian/Lorentzian instruction");
      // All six codes are cleared first, because the one-size shapes supply five. For Gaussian the
      // fifth code lands in slot 8, for Dg. For Lorentzian it goes to slot 9, for Dl, and slot 8
      // stays 0, so the size term that was not read from the line gets no code.
      for (int k = 0; k < 6; ++k) m.Global_Codes[4 + k] = 0;
      if (pv) std::copy(c, c + 6, &m.Global_Codes[4]);
      else if (gauss) std::copy(c, c + 5, &m.Global_Codes[4]);
      else std::copy(c, c + 4, &m.Global_Codes[4]), m.Global_Codes[9] = c[4];
      profile = true;
    }
  }
  // No single line is at fault when something is missing, so the message names the last line of
  // the section.
  if (!(radiation && wavelength && profile))
    return s.fail(s.last - 1, "ERROR: Radiation type, wavelength or UVW parameters missing!");
  return true;
}

struct Laue_Entry {
  const char* symbol;
  int code;
};
// The symbols are in upper case because they are compared with text that keyword_line has
// upper-cased. No entry may have code 0, which read_structural uses for a symbol that was not
// found; UNKNOWN has -1 and is accepted.
const Laue_Entry LAUE[] = {{"-1", 1},   {"2/M(1)", 2}, {"2/M(2)", 3}, {"MMM", 4},    {"-3", 5},      {"-3M", 6},
                           {"4/M", 7},  {"4/MMM", 8},  {"6/M", 9},    {"6/MMM", 10}, {"AXIAL", 11}, {"UNKNOWN", -1}};

// Cell, Laue symmetry, number of layer types and layer width are required; the average-structure
// and viewer lines are optional. N_Layer_Types, set here, is the bound that the later section
// readers check against, so this section has to be read before them.
bool read_structural(Section s) {
  auto& m = s.m;
  bool cell = false, symm = false, nlayers = false, lwidth = false;
  std::vector<int> scene_lines;  // the line of each viewer command
  m.Scene_Commands.clear();
  m.Finite_Width = false;
  for (int i = s.first; i < s.last; ++i) {
    std::string key, rest;
    if (!s.keyword_line(i, key, rest)) continue;
    const int at = i;
    if (key == "SPGR") {
      // Taken as written rather than from the upper-cased rest. Text after an exclamation mark is
      // dropped before the symbol is cut to 20 characters, so a trailing remark does not become
      // part of it.
      std::string sym = s.raw_rest(i);
      const auto bang = sym.find('!');
      if (bang != std::string::npos) sym = sym.substr(0, bang);
      m.Average_Spg_Symbol = text::strip(sym.substr(0, std::min<std::size_t>(20, sym.size())));
      namespace cs = TELK_Crystallographic_Symmetry;
      // The error flag belongs to the symmetry module, not to this call, so it is reset before the
      // symbol is tried and tested straight after.
      cs::Init_Err_Symm();
      cs::Set_SpaceGroup(m.Average_Spg_Symbol, m.Average_Spg);
      if (cs::Symm_Error_Flag || m.Average_Spg_Symbol.empty())
        return s.fail(at, "Error in space group symbol: " + m.Average_Spg_Symbol);
      m.Average_Spg_Given = true;
    } else if (key == "AVERCELL") {
      auto& c = m.average_cell;
      if (!reals(rest, {&c[0], &c[1], &c[2], &c[3], &c[4], &c[5]}))
        return s.fail(at, "ERROR reading average cell parameters");
      m.Average_Cell_Given = true;
    } else if (key == "YKVX_CMD") {
      // Tested before the push, so the list holds at most MAX_SCENE_COMMANDS entries.
      if (static_cast<int>(m.Scene_Commands.size()) == MAX_SCENE_COMMANDS)
        return s.fail(at, "ERROR: more than 40 YKVX_CMD lines");
      if (has(rest, "SEQ")) m.Scene_Sequence = true;
      m.Scene_Commands.push_back(s.raw_rest(i));
      // Grows in step with Scene_Commands. The sequences are checked after the loop, and this
      // gives the line to name in the message.
      scene_lines.push_back(at);
    } else if (key == "CALCAVERCELL") {
      s.out << " => An average cell will be calculated at the end of the refinement.\n";
      int n = 0;
      if (read_list(rest, {&n}).status != 0)
        return s.fail(at, "ERROR reading the number of transition vectors for calculating the average cell");
      if (n < 1 || n > MAX_AVERAGE_STACK)
        return s.fail(at, "ERROR reading the number of transition vectors for calculating the average cell: 1 to 31");
      // The list may run over several lines (the writer puts 25 on a line).
      m.Average_Stack.clear();
      // Moves i through the lines that hold the list, so the outer loop goes on after them.
      // Comment lines are passed over, blank lines add no words, and words after the n-th are
      // dropped.
      while (static_cast<int>(m.Average_Stack.size()) < n) {
        ++i;
        if (i >= s.last) return s.fail(at, "ERROR reading the transition vectors for calculating the average cell");
        const std::string l = text::strip(m.lines[i]);
        if (!l.empty() && l[0] == '!') continue;
        for (const auto& w : text::words_of(l)) {
          if (static_cast<int>(m.Average_Stack.size()) == n) break;
          int t = 0;
          if (read_list(w, {&t}).status != 0)
            return s.fail(i, "ERROR reading the transition vectors for calculating the average cell");
          m.Average_Stack.push_back(t);
        }
      }
      // Repeats the first entry at the end, so that n entries give n steps and the last one leads
      // back to the start: 1 2 3 becomes 1 2 3 1, with the steps 1-2, 2-3 and 3-1. The check on n
      // above makes sure that there is a first entry.
      m.Average_Stack.push_back(m.Average_Stack[0]);
      m.Calc_Average_Cell = true;
    } else if (key == "CELL") {
      double a, b, c, g;
      if (!reals(rest, {&a, &b, &c, &g})) return s.fail(at, "ERROR reading cell parameters");
      m.cell_a = a, m.cell_b = b, m.cell_c = c, m.cell_gamma_deg = g;
      // The angle is kept in radians here, while cell_gamma_deg and slot 13 of Global_Values hold
      // degrees: 90 on the line gives 1.5708 here and 90 there.
      m.cell_gamma = g * 3.14159265358979323846 / 180.0;
      m.Global_Values[10] = a, m.Global_Values[11] = b, m.Global_Values[12] = c, m.Global_Values[13] = g;
      if (!s.codes(i, &m.Global_Codes[10], 4)) return s.fail(at, "ERROR reading the refinement codes of the cell parameters");
      cell = true;
    } else if (key == "SYMM") {
      const auto p = rest.find(' ');
      const std::string sym = rest.substr(0, p);
      if (sym.empty()) return s.fail(at, "ERROR reading the SYMM instruction");
      double t = 1;
      // The tolerance is optional and counts as 1 when absent or unreadable. It is a percentage:
      // "SYMM -1 5" stores 0.05, and "SYMM -1" stores 0.01.
      if (p == std::string::npos || !reals(rest.substr(p), {&t})) t = 1;
      m.Laue_Symbol = sym;
      m.Symmetry_Tolerance = t * 0.01;
      // Zero stands for not found, and the failure message then lists the symbols from the same
      // table, so a new entry there needs no change here.
      int code = 0;
      for (const auto& e : LAUE)
        if (sym == e.symbol) code = e.code;
      if (code == 0) {
        std::string list;
        for (const auto& e : LAUE) list += std::string(list.empty() ? "" : " ") + e.symbol;
        return s.fail(at, "ERROR: unknown Laue symmetry " + sym + "; expected one of " + list);
      }
      m.Laue_Code = code;
      symm = true;
    } else if (key == "NLAYERS") {
      int n = 0;
      if (read_list(rest, {&n}).status != 0) return s.fail(at, "ERROR reading number of layer types");
      if (n == 0) return s.fail(at, "ERROR reading number of layer types. It can not be zero.");
      if (n < 1 || n > MAX_LAYER_TYPES) return s.fail(at, "ERROR reading number of layer types: 1 to 20 allowed");
      m.N_Layer_Types = n;
      nlayers = true;
    } else if (key == "LWIDTH") {
      // An infinite width has no numbers and no code line, so the loop moves on at once and
      // Finite_Width keeps the false set at the start.
      if (has(rest, "INFINITE")) {
        lwidth = true;
        continue;
      }
      const bool read = reals(rest, {&m.width_a, &m.width_b});
      m.Global_Values[14] = m.width_a, m.Global_Values[15] = m.width_b;
      m.Finite_Width = true;
      if (m.width_a == 0 || m.width_b == 0)
        return s.fail(at, "ERROR reading layer width parameters: width along a or b cannot be zero");
      if (!read) return s.fail(at, "ERROR reading layer width parameters");
      if (!s.codes(i, &m.Global_Codes[14], 2))
        return s.fail(at, "ERROR reading the refinement codes of layer width parameters");
      lwidth = true;
    } else {
      // An unknown keyword is reported but does not stop the reading. The other section readers
      // pass over unknown keywords without a word.
      s.out << " => WARNING! Unknown keyword: " << key << '\n';
    }
  }
  if (!(cell && symm && nlayers && lwidth))
    return s.fail(s.last - 1, "ERROR: cell parameters, Laue symmetry, number of layer types, or layers width missing!");
  // The stack is built after the run: a SEQ line that cannot give it is refused now.
  for (std::size_t k = 0; k < m.Scene_Commands.size(); ++k) {
    // Done after the loop because a YKVX_CMD line may stand above NLAYERS, and the check needs the
    // final number of layer types. The layers themselves are thrown away; the call is made for its
    // result and message.
    std::vector<int> layers;
    std::string message;
    if (Scene_Sequence_Start(m.Scene_Commands[k]) != std::string::npos &&
        !Read_Scene_Sequence(m.Scene_Commands[k], m.N_Layer_Types, layers, message))
      return s.fail(scene_lines[k], message);
  }
  return true;
}

// Turns LAYER, LSYM and ATOM lines into a table of layer types over a shorter list of layers with
// atoms of their own. With layers 1 and 2 given in full and then "LAYER 3 = 1", three types are
// read but two distinct layers are stored, and Layer_Of_Type is 0, 1, 0.
bool read_layers(Section s) {
  auto& m = s.m;
  // L counts the layer types and A the layers with their own atoms, so A is at most L. LSYM and
  // ATOM lines go to entry A - 1, the latest layer with its own atoms.
  int L = 0, A = 0;
  bool lsym = false, atom = false;
  for (int i = s.first; i < s.last; ++i) {
    std::string key, rest;
    if (!s.keyword_line(i, key, rest)) continue;
    const int at = i;
    if (key == "LAYER") {
      if (L == MAX_LAYER_TYPES) return s.fail(at, "ERROR: more than 20 layer types");
      if (!has(rest, "=")) {
        ++L, ++A;
        m.Layer_Of_Type[L - 1] = A - 1;
        m.Own_Atoms[L - 1] = -1;
        m.N_Distinct_Layers = A, m.Layers_Read = L;
        continue;
      }
      ++L;
      int li = 0, j = 0;
      std::string eq;
      // The line must read as number, equals sign, number. The first number is used for checking
      // and for the message; the entry being filled is L, counted from the LAYER lines themselves.
      if (read_list(rest, {&li, &eq, &j}).status != 0 || eq != "=") return s.fail(at, "ERROR reading layer equivalencies");
      m.Own_Atoms[L - 1] = 0;
      m.Equal_To[L - 1] = j;
      // The target must come earlier, both by the numbers written and by the layers read so far,
      // since its Layer_Of_Type entry is copied. Copying the entry also resolves chains: if 3 = 1
      // and 4 = 3, layer 4 points straight at the atoms of layer 1.
      if (j > 0 && j < li && j < L) {
        m.Layer_Of_Type[L - 1] = m.Layer_Of_Type[j - 1];
        m.N_Distinct_Layers = A, m.Layers_Read = L;
      } else {
        return s.fail_console(at, "Layer " + std::to_string(li) + "  cannot be equal to layer " + std::to_string(j) + " .");
      }
    } else if (key == "LSYM") {
      // Without this test, an LSYM line before the first full layer would index entry -1.
      if (A == 0) return s.fail(at, "ERROR: LSYM line before any layer with its own atoms");
      if (starts(rest, "CENTROSYMMETRIC")) m.Layer_Symmetry[A - 1] = 1;
      else if (starts(rest, "NONE")) m.Layer_Symmetry[A - 1] = 0;
      else return s.fail(at, "ERROR: error reading layer symmetry");
      lsym = true;
    } else if (key == "ATOM") {
      if (A == 0) return s.fail(at, "ERROR: ATOM line before any layer with its own atoms");
      auto& list = m.atoms[A - 1];
      if (static_cast<int>(list.size()) == MAX_ATOMS) return s.fail(at, "ERROR: more than 200 atoms in one layer");
      const auto w = text::words_of(s.raw_rest(i));
      // The seven words are name, number, three coordinates, Biso and occupancy. The indexes used
      // below rely on this check.
      if (w.size() < 7) {
        char lay[16];
        std::snprintf(lay, sizeof lay, "%3d", A);
        return s.fail_console(at, " => ERROR reading atomic parameters. Parameter missing in atom " +
                                      (w.size() > 1 ? w[1] : std::string()) + " from layer " + lay);
      }
      Layer_Atom_Entry a;
      std::string msg;
      // Coordinates, and the occupancy below, may be written as fractions such as 2/3. Biso must
      // be a plain number.
      for (int k = 0; k < 3; ++k)
        if (!Read_Real_Or_Fraction(w[2 + k], a.pos[k], msg)) return s.fail_console(at, text::rtrim(msg));
      a.name = text::upper(w[0]).substr(0, 4);
      // Names have a fixed width of four characters in upper case: "Si" is stored as "SI" and two
      // blanks.
      a.name.resize(4, ' ');
      if (read_list(w[1], {&a.number}).status != 0) return s.fail(at, "ERROR reading atomic parameters: atom number");
      // The result is kept and tested after the occupancy, so a line with both values bad is
      // reported for its occupancy.
      const bool biso = reals(w[5], {&a.Biso});
      if (!Read_Real_Or_Fraction(w[6], a.occ, msg)) return s.fail(at, "ERROR reading atomic parameters: occupancy");
      if (a.occ < 0 || a.occ > 1) return s.fail(at, "ERROR reading atomic parameters. Occupation must be between 0 and 1");
      if (!biso) return s.fail(at, "ERROR reading atomic parameters");
      // The codes are read into the local entry before it is added, so an atom whose code line
      // fails does not reach the list.
      if (!s.codes(i, a.codes.data(), 5)) return s.fail(at, "ERROR reading atomic parameters refinement codes");
      list.push_back(a);
      atom = true;
    }
  }
  // Compares the number promised by NLAYERS with the LAYER lines found. More lines than promised
  // fail just as fewer do, although the loop itself stops at MAX_LAYER_TYPES.
  if (m.N_Layer_Types != m.Layers_Read) return s.fail(s.last - 1, "ERROR with the number of layer types.");
  if (!lsym || !atom) return s.fail(s.last - 1, "ERROR: layer symmetry or layer atomic parameters missing!");
  return true;
}

// The next line after i that is neither blank nor a comment (one passed over at most).
int kind_line(const Section& s, int i) {
  auto blank = [&](int k) {
    const std::string l = text::strip(s.m.lines[k]);
    return l.empty() || l[0] == '!' || l[0] == '{';
  };
  // The result can equal s.last when the section ends here, so callers must test it before using
  // it as an index.
  int k = i + 1;
  if (k < s.last && blank(k)) ++k;
  return k;
}

// Reads either an explicit sequence (specific, random or semirandom) or a recursive stacking. The
// variable complete is set once a form has all the lines it needs, and the section fails if that
// never happens.
bool read_stacking(Section s) {
  auto& m = s.m;
  m.Specific_Sequence = m.Semirandom_Sequence = m.Random_Sequence = false;
  bool complete = false;
  for (int i = s.first; i < s.last; ++i) {
    std::string key, rest;
    if (!s.keyword_line(i, key, rest)) continue;
    const int at = i;
    if (key == "EXPLICIT") {
      m.Explicit_Stacking = true;
      m.Layer_Count = 0;
      i = kind_line(s, i);
      if (i >= s.last) return s.fail(at, "ERROR reading explicit layer sequence");
      const std::string kind = text::upper(text::strip(m.lines[i]));
      if (has(kind, "SPECIFIC")) {
        m.Specific_Sequence = true, m.Infinite_Thickness = false;
        int n = 0;
        // A specific list has no count or end mark: it takes the remaining lines of the section,
        // which is why the outer loop is left afterwards. No other keyword can follow it.
        for (++i; i < s.last; ++i) {
          for (const auto& w : text::words_of(text::strip(m.lines[i]))) {
            int t = 0;
            // A word that is not an integer ends its line but not the list, so a remark after the
            // numbers is passed over and the next line is still read. The test for a point or an
            // exponent turns away words like 1.5 or 1E3.
            if (read_list(w, {&t}).status != 0 || w.find_first_of(".eE") != std::string::npos) break;
            if (n == MAX_SEQUENCE) return s.fail(i, "ERROR: more than 5000 layers in the explicit sequence");
            if (t < 1 || t > m.N_Layer_Types) return s.fail(i, "ERROR: layer type out of range in the explicit sequence");
            m.Layer_Sequence[n++] = t;
          }
        }
        m.Layer_Count = n;
        complete = true;
        break;
      }
      // SEMIRANDOM must be looked for first, because it contains the word RANDOM. The 10 and 6
      // below are the lengths of the two words, so the number is read from the text behind them.
      const bool semi = has(kind, "SEMIRANDOM");
      if (!semi && !has(kind, "RANDOM")) return s.fail(i, "ERROR reading explicit layer sequence");
      const auto p = kind.find(semi ? "SEMIRANDOM" : "RANDOM");
      double n = 0;
      if (!reals(kind.substr(p + (semi ? 10 : 6)), {&n}) || n == 0) return s.fail(i, "ERROR :  Number of layers is missing");
      if (n < 1 || n > MAX_SEQUENCE) return s.fail(i, "ERROR: number of layers of an explicit sequence: 1 to 5000");
      m.Layer_Count = n;
      // The number of layers of an explicit sequence gets code 0 and is not refined. In the
      // recursive branch the same slot can carry a code.
      m.Global_Values[16] = n, m.Global_Codes[16] = 0;
      m.Infinite_Thickness = false, m.Generate_Sequence = true;
      (semi ? m.Semirandom_Sequence : m.Random_Sequence) = true;
      if (!semi) {
        complete = true;
        continue;
      }
      m.Sequence_Runs = 0;
      // A semirandom stack is complete only with a SEQ line directly below. If the section ends
      // here, or the next line is blank or a comment, complete stays unset and the check after the
      // loop can fail the section.
      if (i + 1 >= s.last) continue;
      const std::string seq = text::upper(text::strip(m.lines[i + 1]));
      if (seq.empty() || seq[0] == '!' || seq[0] == '{') continue;
      ++i;
      if (!starts(seq, "SEQ")) return s.fail_console(i, " => ERROR : Layer explicit sequences missing");
      int q[4] = {};
      if (read_list(seq.substr(3), {&q[0], &q[1], &q[2], &q[3]}).status != 0)
        return s.fail(i, "ERROR reading the SEQ line: first and last position, two layer types");
      // Keeps the run within the stack and its types within those declared. The loop below writes
      // from q[0] - 1 to q[1] - 1 and depends on this.
      if (q[0] < 1 || q[1] < q[0] || q[1] > static_cast<int>(n) || q[2] < 1 || q[3] < 1 || q[2] > m.N_Layer_Types ||
          q[3] > m.N_Layer_Types)
        return s.fail(i, "ERROR: SEQ positions or layer types out of range");
      ++m.Sequence_Runs;
      std::copy(q, q + 4, m.Sequence_Run.begin());
      // Alternates the two types, beginning with the first: "SEQ 1 5 1 2" fills positions 1 to 5
      // with 1 2 1 2 1. Positions count from 1 in the file and from 0 in the array.
      for (int k = q[0]; k <= q[1]; ++k) m.Layer_Sequence[k - 1] = (k - q[0]) % 2 == 0 ? q[2] : q[3];
      complete = true;
    } else if (key == "RECURSIVE") {
      m.Recursive_Stacking = true;
      i = kind_line(s, i);
      // Leaves with complete unset when the line after RECURSIVE is absent, so the
      // missing-parameters message is given unless an earlier form was complete.
      if (i >= s.last) break;
      const std::string kind = text::upper(text::strip(m.lines[i]));
      if (starts(kind, "INFINITE")) {
        m.Infinite_Thickness = true;
        complete = true;
        continue;
      }
      double n = 0;
      if (!reals(kind, {&n}) || n < 1) return s.fail(i, "ERROR reading the number of layers in the crystal");
      m.Layer_Count = n;
      m.Global_Values[16] = n;
      // From 1023 layers on the crystal is handled as infinite; 1022 is still finite. The number
      // and its code are stored in both cases.
      m.Infinite_Thickness = n >= 1023;
      if (!s.codes(i, &m.Global_Codes[16], 1))
        return s.fail(i, "ERROR reading the refinement codes of the number of layers in the crystal");
      complete = true;
    }
  }
  if (!complete) return s.fail(s.last - 1, "ERROR: layer stacking parameters missing!");
  return true;
}

// Fills probability, vector and FW terms for pairs of layer types, from LT and FW lines or from
// whole tables. LT lines carry no indexes: their order gives the pair, row by row. With two types
// they fill (1,1), (1,2), (2,1) and (2,2).
bool read_transitions(Section s) {
  auto& m = s.m;
  const int n = m.N_Layer_Types;
  int fi = 0, tj = -1;  // current pair, 0-based; tj -1: none yet
  int lt_count = 0;
  // The position in this list decides where a table goes: 0 to 2 are vector components, 3 is the
  // probability, and 4 to 9 are the FW terms in the order in which they are stored. Reordering it
  // would send tables to the wrong place.
  const char* KINDS[10] = {"A", "B", "C", "ALPHA", "FW11", "FW22", "FW33", "FW12", "FW13", "FW23"};
  for (int i = s.first; i < s.last; ++i) {
    std::string key, rest;
    if (!s.keyword_line(i, key, rest)) continue;
    const int at = i;
    if (key == "LT") {
      // Limits the count to n x n, which keeps fi below n when the row is advanced below.
      if (lt_count == n * n) return s.fail(at, "ERROR: more LT lines than pairs of layer types (n x n)");
      ++lt_count;
      if (tj == n - 1) ++fi, tj = 0;
      else ++tj;
      // The words are the probability and then three coordinates. The coordinates are converted
      // first, so a line with errors in both is reported for its vector.
      const auto w = text::words_of(rest);
      if (w.size() < 4) return s.fail(at, "ERROR reading an LT line: alpha and three vector components expected");
      std::string msg;
      for (int k = 0; k < 3; ++k)
        if (!Read_Real_Or_Fraction(w[1 + k], m.Transition_Vector[fi][tj][k], msg))
          return s.fail_console(at, " => ERROR reading transition vectors coordinates\n" + text::rtrim(msg));
      if (!Read_Real_Or_Fraction(w[0], m.Alpha[fi][tj], msg))
        return s.fail_console(at, " => ERROR reading layer probabilities\n" + text::rtrim(msg));
      // Each pair has ten codes: the first four come from the line below LT and the last six from
      // the line below FW.
      if (!s.codes(i, &m.Transition_Codes[fi][tj][0], 4))
        return s.fail(at, "ERROR reading the refinement codes of an LT line");
    } else if (key == "FW") {
      // An FW line belongs to the pair of the latest LT line. After a TABLE that pair is cleared,
      // so a new LT line is needed before FW can be used again.
      if (tj < 0) return s.fail(at, "ERROR: FW line without a preceding LT line");
      auto& f = m.FW[fi][tj];
      if (!reals(rest, {&f[0], &f[1], &f[2], &f[3], &f[4], &f[5]})) return s.fail(at, "ERROR reading the six FW terms");
      if (!s.codes(i, &m.Transition_Codes[fi][tj][4], 6)) return s.fail(at, "ERROR reading brenmol parameters");
    } else if (key == "TABLE") {
      int kind = -1;
      for (int k = 0; k < 10; ++k)
        if (rest == KINDS[k]) kind = k;
      if (kind < 0) return s.fail(at, "ERROR: unknown TABLE kind " + rest + "; expected A B C ALPHA FW11 ... FW23");
      m.Table_Given[kind] = true;
      for (int r = 0; r < n; ++r) {
        std::string row;
        // Passes over blank and comment lines between rows. When the table is done, i stands on
        // its last row and the outer loop goes on from the next line.
        do {
          ++i;
          if (i >= s.last) return s.fail(at, "ERROR reading table: " + std::to_string(n) + " rows expected");
          row = text::strip(m.lines[i]);
        } while (row.empty() || row[0] == '!' || row[0] == '{');
        const auto w = text::words_of(row);
        // The row must hold exactly n words, so a remark after the numbers makes it fail.
        if (static_cast<int>(w.size()) != n)
          return s.fail(i, "ERROR reading table of probabilities. Number of columns is not equal to n_layers.");
        for (int c = 0; c < n; ++c) {
          double v = 0;
          std::string msg;
          if (!Read_Real_Or_Fraction(w[c], v, msg)) return s.fail(i, "ERROR reading table entry:" + text::rtrim(msg));
          // The row is the layer type stepped from and the column the one stepped to, as in the
          // pairs of the LT lines. The 4 taken off turns a kind of 4 to 9 into an FW index of 0 to
          // 5.
          if (kind < 3) m.Transition_Vector[r][c][kind] = v;
          else if (kind == 3) m.Alpha[r][c] = v;
          else m.FW[r][c][kind - 4] = v;
        }
      }
      // Starts the LT count over, so LT lines after a table begin again at the first pair and may
      // replace what it gave.
      fi = 0, tj = -1, lt_count = 0;
    }
  }
  bool ok = true;
  // For each layer type the probabilities of what follows it must add up to 1. All rows are
  // checked before failing, so one run shows all the rows that are off.
  for (int i = 0; i < n; ++i) {
    double sum = 0;
    for (int j = 0; j < n; ++j) sum += m.Alpha[i][j];
    // Allows for rounded input: three entries of 0.33333 sum to 0.99999 and pass, while three of
    // 0.333 sum to 0.999 and fail. Writing 1/3 avoids the question.
    if (std::abs(sum - 1.0) > 1.0e-4) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%3d", i + 1);
      s.out << " => Stacking probabilities from LAYER " << buf << " do not sum  1.\n";
      std::snprintf(buf, sizeof buf, "%10.5f", sum);
      s.out << " => The sum is " << buf << '\n';
      ok = false;
    }
  }
  if (!ok) {
    m.Reader_Error = true;
    m.Reader_Message = "ERROR: stacking probabilities do not sum to 1 (" + m.file_name + ", TRANSITIONS section)";
  }
  return ok;
}

// Collects the run mode, the kind of pattern and the settings of the chosen method. At the end one
// of four sets must be complete: a simulation with POWDER or SADP, the LMA settings, the local
// optimizer settings, or a STREAK line.
bool read_calculation(Section s) {
  auto& m = s.m;
  bool simulation = false, pattern = false, streak = false, lma_complete = false;
  bool corrmax = false, maxfun = false, tol = false;
  bool lopt = false, mxfun = false, eps = false, iout = false, acc = false;
  auto& lo = m.Local_Optimizer;
  for (int i = s.first; i < s.last; ++i) {
    std::string key, rest;
    if (!s.keyword_line(i, key, rest)) continue;
    const int at = i;
    if (key == "SIMULATION") {
      m.Run_Mode = SIMULATION;
      simulation = true;
    } else if (key == "POWDER") {
      m.Calculation_Type = POWDER;
      std::string r = rest;
      // The two options are found by name anywhere in the line, and 10 and 6 are the lengths of
      // their names. An unreadable background level becomes 100 and an absent one leaves the
      // model's value; the scale factor becomes 1 in both cases.
      const auto b = r.find("BCKG_LEVEL");
      if (b != std::string::npos && !reals(r.substr(b + 10), {&m.Bckg_Level})) m.Bckg_Level = 100.0;
      const auto f = r.find("SCALEF");
      if (f != std::string::npos) {
        if (!reals(r.substr(f + 6), {&m.Scale_Factor})) m.Scale_Factor = 1.0;
        r = r.substr(0, f);
      } else {
        m.Scale_Factor = 1.0;
      }
      double t0, t1, st;
      if (!reals(r, {&t0, &t1, &st})) return s.fail(at, "ERROR reading 2theta ranges");
      // Holds the first error found. The tests on the step run only while it is null, so the step
      // is compared with a range that has already been accepted.
      const char* err = nullptr;
      if (t0 < 0) err = " => ERROR: 2theta min is negative.";
      else if (t0 >= 180) err = " => ERROR: 2theta min exceeds 180 degrees.";
      else if (t1 <= 0) err = " => ERROR: Negative (or zero) value for 2theta max.";
      else if (t1 > 180) err = " => ERROR: 2theta max exceeds 180 degrees.";
      // An upper limit of exactly 180 is accepted but moved to 179.9999. This comes before the
      // step tests and the point count, which use the changed value.
      if (!err && t1 == 180) t1 = 180 - 1.0e-4;
      if (!err && st <= 0) err = " => ERROR: Negative (or zero) value for 2theta increment.";
      else if (!err && t0 >= t1) err = " => ERROR: 2theta min is larger than 2theta max.";
      else if (!err && st > t1 - t0) err = " => ERROR: 2theta increment is larger than 2theta max - 2theta min.";
      if (err) return s.fail_check(at, err);
      // Counts both ends of the range: 10 to 80 in steps of 0.02 gives 3501 points. Rounding
      // rather than truncating matters, as the division may come out just under a whole number.
      m.N_Points = static_cast<int>(std::lround((t1 - t0) / st + 1));
      m.Th2_Min_Deg = static_cast<float>(t0), m.Th2_Max_Deg = static_cast<float>(t1), m.Step_Deg = static_cast<float>(st);
      char buf[128];
      std::snprintf(buf, sizeof buf, " => 2Theta max, 2Theta min, stepsize:%7.2f%7.2f%7.2f", t1, t0, st);
      s.out << buf << '\n';
      const double d2r = 3.14159265358979323846 / 180.0;
      // The limits are 2theta in radians, but d_theta is half the step, that is, a step in theta.
      m.th2_min = t0 * d2r, m.th2_max = t1 * d2r, m.d_theta = st * 0.5 * d2r;
      pattern = true;
    } else if (key == "SADP") {
      m.Calculation_Type = SADP;
      if (read_list(rest, {&m.i_plane, &m.l_upper, &m.loglin, &m.brightness}).status != 0)
        return s.fail(at, "ERROR reading SADP parameters");
      if (m.i_plane < 1 || m.i_plane > 4) return s.fail_check(at, " => ERROR: Illegal reciprocal plane choice");
      if (m.loglin != 0 && m.loglin != 1) return s.fail_check(at, " => ERROR: Illegal intensity scaling type.");
      if (m.brightness <= 0) return s.fail_check(at, " => ERROR: Illegal value for brightness. Must be positive");
      pattern = true;
    } else if (key == "STREAK") {
      m.Calculation_Type = STREAK;
      int h = 0, k = 0;
      float l0 = 0, l1 = 0;
      double dl = 0;
      if (read_list(rest, {&m.adapt_quad, &h, &k, &l0, &l1, &dl}).status != 0)
        return s.fail(at, "ERROR reading STREAK information");
      // A step of 0, or one leading away from l1, gives no points.
      if (dl == 0 || (l1 - l0) / dl < 0)
        return s.fail(at, "ERROR reading STREAK information: dl must be non-zero and lead from l0 to l1");
      // A single streak is stored as lists of length one, the same lists that EXPSTREAK fills with
      // one entry for each of its streaks.
      m.h_streak = {h}, m.k_streak = {k}, m.l0_streak = {l0}, m.l1_streak = {l1}, m.dl_streak = {dl};
      // Both ends count here too: l from 0 to 6 in steps of 0.01 gives 601 points. The sign test
      // above keeps the quotient from being negative, also when l runs downwards with a negative
      // step.
      m.N_Points = static_cast<int>(std::lround((l1 - l0) / dl + 1));
      m.Streak_Points = {1, m.N_Points};
      streak = true;
    } else if (key == "UNBROADEN") {
      m.Unbroaden = true;
    } else if (key == "LOGARITHM") {
      m.Logarithm = true;
    } else if (key == "REPLACE_FILES") {
      m.Replace_Files = true;
    } else if (key == "LMA") {
      m.Run_Mode = LMA;
      // The defaults are set when LMA is met, so CORRMAX, MAXFUN and TOL must come after it or
      // their values are overwritten.
      m.corrmax = 50, m.maxfun = 0, m.tol = 1e-5;
    } else if (key == "CORRMAX") {
      if (read_list(rest, {&m.corrmax}).status != 0) return s.fail(at, "ERROR reading corrmax");
      corrmax = true;
    } else if (key == "MAXFUN") {
      if (read_list(rest, {&m.maxfun}).status != 0) return s.fail(at, "ERROR reading maxfun");
      maxfun = true;
    } else if (key == "TOL") {
      if (read_list(rest, {&m.tol}).status != 0) return s.fail(at, "ERROR reading tolerance");
      tol = true;
    } else if (key == "NPRINT") {
      if (read_list(rest, {&m.nprint}).status != 0) return s.fail(at, "ERROR reading nprint");
      // The set counts as complete when NPRINT is reached with the other three already read, so
      // NPRINT has to be the last of the four.
      if (corrmax && maxfun && tol) lma_complete = true;
    } else if (key == "LOCAL_OPTIMIZER") {
      const auto w = text::words_of(rest);
      if (w.empty()) return s.fail(at, "ERROR reading optimization method");
      m.Run_Mode = LOCAL_OPTIMIZER;
      lo.Switch = 1, lo.Method = text::upper(w[0]).substr(0, 20);
      lopt = true;
    } else if (key == "MXFUN") {
      if (read_list(rest, {&lo.Mxfun}).status != 0)
        return s.fail(at, "ERROR reading max no of function evaluations. Recommended 20 * no of parameters to refine");
      mxfun = true;
    } else if (key == "EPS") {
      if (read_list(rest, {&lo.Eps}).status != 0) return s.fail(at, "ERROR reading stopping criterion");
      eps = true;
    } else if (key == "IOUT") {
      if (read_list(rest, {&lo.Iout}).status != 0)
        return s.fail(at, "ERROR reading creation of output file instruction");
      iout = true;
    } else if (key == "ACC") {
      if (read_list(rest, {&lo.Acc}).status != 0) return s.fail(at, "ERROR reading stopping accuracy");
      acc = true;
    }
  }
  // All five lines are needed but, unlike the LMA settings, in any order.
  const bool lopt_complete = lopt && mxfun && eps && iout && acc;
  if (!((simulation && pattern) || lma_complete || lopt_complete || streak))
    return s.fail(s.last - 1, "ERROR:  calculation parameters missing!");
  return true;
}

// The next line after i that does not begin with "!" (blank lines count).
int uncommented_line(const Section& s, int i) {
  // May return s.last when nothing but comments is left, so the callers test the result before
  // using it.
  int k = i + 1;
  while (k < s.last) {
    const std::string l = text::strip(s.m.lines[k]);
    if (l.empty() || l[0] != '!') break;
    ++k;
  }
  return k;
}

// Reads the measured data and its background, then lays out the background parameters behind the
// fixed ones in Global_Values. Read_Kwep_File calls it when the run is not a plain simulation.
bool read_experimental(Section s) {
  auto& m = s.m;
  m.Bgr_Inter = m.Bgr_Cheb = m.Bgr_Patt = m.Exp_Streak = false;
  bool file = false, format = false, bgrnum = false;
  // The codes wait here until the loop is over. Where they belong in Global_Codes depends on the
  // number of Chebyshev coefficients, which may come after the pattern lines.
  std::vector<double> cheb_codes, patt_codes;
  for (int i = s.first; i < s.last; ++i) {
    std::string key, rest;
    if (!s.keyword_line(i, key, rest)) continue;
    const int at = i;
    if (key == "FILE") {
      // Uses the line as written, because the upper-cased rest would change the case of the file
      // name.
      const auto w = text::words_of(s.raw_rest(i));
      double scale = 0, code = 0;
      if (w.size() < 3 || !reals(w[1], {&scale}) || !reals(w[2], {&code}))
        return s.fail(at, "ERROR reading file instruction: name, scale factor and code expected");
      m.Data_File = w[0];
      m.Scale_Factor = m.Global_Values[0] = scale;
      m.Global_Codes[0] = code;
      file = true;
    } else if (key == "FFORMAT") {
      const auto w = text::words_of(rest);
      if (w.empty()) return s.fail(at, "ERROR reading file format instruction");
      m.File_Format = w[0];
      format = true;
    } else if (key == "EXCLUDED_REGIONS") {
      int n = 0;
      if (read_list(rest, {&n}).status != 0 || n < 0) return s.fail(at, "ERROR reading number of excluded region");
      if (n > MAX_EXCLUDED) return s.fail(at, "ERROR: more than 100 excluded regions");
      m.Excluded.clear();
      // Each region must stand on the line directly below the one before it; blank or comment
      // lines between them are read as regions and not passed over.
      for (int k = 1; k <= n; ++k) {
        if (i + 1 >= s.last) return s.fail(at, "ERROR: the file ends before the excluded regions");
        ++i;
        double lo = 0, hi = 0;
        if (!reals(text::strip(m.lines[i]), {&lo, &hi})) {
          char b[16];
          std::snprintf(b, sizeof b, "%3d", k);
          return s.fail(i, std::string("ERROR reading the excluded region number ") + b);
        }
        m.Excluded.push_back({lo, hi});
      }
    } else if (key == "EXPSTREAK") {
      int n = 0;
      double scale = 0, code = 0;
      if (read_list(rest, {&n, &scale, &code}).status != 0 || n <= 0)
        return s.fail(at, "ERROR reading experimental streak file instruction");
      m.Scale_Factor = m.Global_Values[0] = scale;
      m.Global_Codes[0] = code;
      // The h and k lists may hold the single entry of a STREAK line, so they are emptied before
      // the measured streaks are added.
      m.Streak_File.clear(), m.h_streak.clear(), m.k_streak.clear();
      while (static_cast<int>(m.Streak_File.size()) < n) {
        ++i;
        if (i >= s.last)
          return s.fail(at, "ERROR reading experimental streak file instruction: " + std::to_string(n) +
                                " streak lines expected");
        const std::string l = text::strip(m.lines[i]);
        if (l.empty() || l[0] == '!' || l[0] == '{') continue;
        const auto w = text::words_of(l);
        int h = 0, k = 0;
        if (w.size() < 3 || read_list(w[1] + " " + w[2], {&h, &k}).status != 0)
          return s.fail(i, "ERROR reading experimental streak file instruction: file name, h and k expected");
        m.Streak_File.push_back(w[0]);
        m.h_streak.push_back(h), m.k_streak.push_back(k);
      }
      // The l ranges and point counts are not in the control file. They are set to zero here so
      // that each list has its full length for n streaks; Streak_Points has one entry more.
      m.l0_streak.assign(n, 0.0f), m.l1_streak.assign(n, 0.0f), m.dl_streak.assign(n, 0.0);
      m.Streak_Points.assign(n + 1, 0);
      m.Exp_Streak = true, m.adapt_quad = 1;
      // The streak files take the place of the FILE line, so the check at the end accepts either.
      file = true;
    } else if (key == "BGRINTER") {
      const auto w = text::words_of(rest);
      if (w.empty()) return s.fail(at, "ERROR reading background linear interpolation instruction");
      m.Bgr_Inter = true;
      m.Background_Type = "INTERPOLATION";
      m.Background_File = w[0];
    } else if (key == "BGRCHEB") {
      int n = 0;
      if (read_list(rest, {&n}).status != 0 || n < 1)
        return s.fail(at, "ERROR reading background Chebychev instruction: number of coefficients");
      if (n > MAX_CHEB) return s.fail(at, "ERROR: more than 24 Chebychev coefficients");
      m.Bgr_Cheb = true;
      m.N_Cheb = n;
      std::vector<double> c(n), k(n);
      std::vector<double*> pc, pk;
      for (int j = 0; j < n; ++j) pc.push_back(&c[j]), pk.push_back(&k[j]);
      i = uncommented_line(s, i);
      // When the lines run out, i equals s.last, and the min makes the message name the last line
      // of the section rather than one beyond it.
      if (i >= s.last || !reals(m.lines[i], pc))
        return s.fail(std::min(i, s.last - 1), "ERROR reading background Chebychev instruction: " +
                                                    std::to_string(n) + " coefficients expected");
      i = uncommented_line(s, i);
      if (i >= s.last || !reals(m.lines[i], pk))
        return s.fail(std::min(i, s.last - 1), "ERROR reading background Chebychev instruction: " +
                                                    std::to_string(n) + " codes expected");
      // Copied after both lines have been read, so a failed code line leaves the model's
      // coefficients as they were. The check against MAX_CHEB bounds the copy.
      std::copy(c.begin(), c.end(), m.Cheb_Coeff.begin());
      cheb_codes = k;
    } else if (key == "BGRNUM") {
      int n = 0;
      if (read_list(rest, {&n}).status != 0) return s.fail(at, "ERROR reading number of background patterns ");
      bgrnum = true;
    } else if (key == "BGRPATT") {
      const int c = static_cast<int>(m.Bgr_Pattern_File.size()) + 1;
      if (c > MAX_BGR_PATTERNS) return s.fail(at, "ERROR: more than 15 background patterns");
      m.Bgr_Patt = true;
      char b[16];
      std::snprintf(b, sizeof b, "%3d", c);
      s.out << " => Reading background pattern #" << b << '\n';
      const auto w = text::words_of(s.raw_rest(i));
      double scale = 0, code = 0;
      if (w.size() < 3 || !reals(w[1], {&scale}) || !reals(w[2], {&code}))
        return s.fail(at, "ERROR reading background pattern instruction: file, scale and code expected");
      m.Bgr_Pattern_File.push_back(w[0]);
      m.Bgr_Pattern_Scale.push_back(scale);
      // An empty name is stored when there is no hkl file, which keeps the three pattern lists at
      // equal length under a common index.
      m.Bgr_Hkl_File.push_back(w.size() > 3 ? w[3] : std::string());
      patt_codes.push_back(code);
      if (w.size() > 3)
        s.out << " => The background pattern and hkl files have been successfully read: " << w[0] << ' ' << w[3] << '\n';
      else
        s.out << " => No hkl file was found for background pattern #" << b << '\n'
              << " => The background pattern file has been successfully read: " << w[0] << '\n';
    }
  }
  // Chebyshev coefficients, then the pattern scales, whatever the order of the lines.
  const int nb = static_cast<int>(m.Bgr_Pattern_File.size());
  // With 3 coefficients and 2 patterns, the coefficients take the first three places after the
  // fixed ones and the pattern scales the next two. Number_Refinement_Codes walks the slots up to
  // this count.
  m.Global_Count = FIXED_GLOBALS + m.N_Cheb + nb;
  for (int k = 0; k < m.N_Cheb; ++k) {
    m.Global_Values[FIXED_GLOBALS + k] = m.Cheb_Coeff[k];
    // A coefficient for which no code was read in this section gets 0 and is not refined.
    m.Global_Codes[FIXED_GLOBALS + k] = k < static_cast<int>(cheb_codes.size()) ? cheb_codes[k] : 0.0;
  }
  for (int k = 0; k < nb; ++k) {
    m.Global_Values[FIXED_GLOBALS + m.N_Cheb + k] = m.Bgr_Pattern_Scale[k];
    m.Global_Codes[FIXED_GLOBALS + m.N_Cheb + k] = patt_codes[k];
  }
  // A background is required in one of four ways: measured streaks, interpolation, Chebyshev
  // coefficients, or patterns. Patterns need both the BGRNUM line and at least one BGRPATT line.
  if (!(file && format && (m.Exp_Streak || m.Bgr_Inter || m.Bgr_Cheb || (bgrnum && nb > 0))))
    return s.fail(s.last - 1,
                  "ERROR: file details, file format, background file name or background calculation missing!");
  return true;
}

}  // namespace

// Splits each code word into a parameter number and a multiplier, then makes the numbers run from
// 1 without gaps. A code of 21.5 means parameter 2 with multiplier 1.5, and -21 means parameter 2
// with multiplier -1. Slots with the same number stay tied together.
void Number_Refinement_Codes(Stacking_Model_Type& m) {
  struct Slot {
    double* code;
    int* number;
  };
  // The order of the slots decides which unnumbered code gets which number: globals, then atoms,
  // then transitions. Atoms are taken by distinct layer, so those shared by equal layer types
  // appear once. The pointers go into the model, whose lists must not change size meanwhile.
  std::vector<Slot> slots;
  for (int k = 0; k < m.Global_Count; ++k) slots.push_back({&m.Global_Codes[k], &m.Global_Numbers[k]});
  for (int d = 0; d < m.N_Distinct_Layers; ++d)
    for (auto& a : m.atoms[d])
      for (int k = 0; k < 5; ++k) slots.push_back({&a.codes[k], &a.numbers[k]});
  for (int i = 0; i < m.N_Layer_Types; ++i)
    for (int j = 0; j < m.N_Layer_Types; ++j)
      for (int k = 0; k < 10; ++k) slots.push_back({&m.Transition_Codes[i][j][k], &m.Transition_Numbers[i][j][k]});
  int N = 0;
  for (auto& s : slots) {
    const double c = *s.code, a = std::abs(c);
    // Truncation gives the number and the remainder gives the multiplier. Codes below 10 get
    // number 0, which marks them as not yet numbered.
    const int n = static_cast<int>(a / 10.0);
    *s.number = n;
    *s.code = c < 0 ? -(a - 10.0 * n) : a - 10.0 * n;
    N = std::max(N, n);
  }
  std::vector<bool> used(N + 1, false);
  for (auto& s : slots) used[*s.number] = true;
  // Holds, in rising order, the numbers from 1 to N that no slot uses, while U counts those in
  // use.
  std::vector<int> gaps;
  int U = 0;
  for (int k = 1; k <= N; ++k) {
    if (used[k]) ++U;
    else gaps.push_back(k);
  }
  std::size_t next_gap = 0;
  int next_new = N, A = 0;
  for (auto& s : slots) {
    const double mult = *s.code;
    // Passes over slots that already have a number and those whose multiplier is practically zero,
    // which are not refined. Each of the rest becomes a parameter of its own, filling the gaps
    // first and then going on from N + 1.
    if (*s.number != 0 || std::abs(mult) <= 0.001) continue;
    *s.number = next_gap < gaps.size() ? gaps[next_gap++] : ++next_new;
    // An unnumbered code above 1 loses 1 from its size and keeps its sign: 1.5 becomes 0.5 and
    // -1.5 becomes -0.5. A code of exactly 1 stays 1, as the limit of 1.001 leaves room for
    // rounding.
    if (std::abs(mult) > 1.001) *s.code = mult < 0 ? -(std::abs(mult) - 1.0) : std::abs(mult) - 1.0;
    ++A;
  }
  gaps.erase(gaps.begin(), gaps.begin() + static_cast<long>(next_gap));
  // With no gaps left the numbers are already contiguous, so the highest one is the count.
  if (gaps.empty()) {
    m.Parameter_Count = std::max(N, next_new);
    return;
  }
  // Gaps remain, so no number above N was given out. The count is then the numbers used from the
  // start plus those just added.
  m.Parameter_Count = U + A;
  std::size_t g = 0;
  // Moves the highest numbers down into the lowest gaps. Numbers 1, 3 and 5 leave the gaps 2 and
  // 4: 5 becomes 2, then 4 is not above the gap 4 and the loop ends with 1, 2, 3. The test against
  // the gap keeps a number from being moved upwards.
  for (int k = N; k > 0 && g < gaps.size() && k > gaps[g]; --k) {
    bool in_use = false;
    for (auto& s : slots) in_use = in_use || *s.number == k;
    if (!in_use) continue;
    // Changes all slots with this number together, so tied parameters stay tied.
    for (auto& s : slots)
      if (*s.number == k) *s.number = gaps[g];
    ++g;
  }
}

// Loads the lines and locates the section heads. A true result means that the file had lines, not
// that the sections are there; Read_Kwep_File checks section_line for that.
void Index_Control_File(const std::string& file_name, Stacking_Model_Type& m, bool& ok) {
  int n = 0;
  TELK_String_Utilities::Number_Lines(text::rtrim(file_name), n);
  if (n <= 0) {
    m.Reader_Error = true;
    m.Reader_Message = "ERROR :  The file " + text::rtrim(file_name) + " contains nothing";
    ok = false;
    return;
  }
  ok = true;
  m.lines.assign(n, std::string());
  TELK_String_Utilities::Reading_Lines(text::rtrim(file_name), n, m.lines);
  // Text beyond column 132 is dropped, so no reader sees it. Long lists have to be split over
  // several lines where the keyword allows it.
  for (auto& l : m.lines)
    if (l.size() > 132) l.resize(132);
  Find_Kwep_Sections(m);
}

void Find_Kwep_Sections(Stacking_Model_Type& m) {
  // Heads in order, each searched after the one before it; one not found
  // keeps its line number.
  const int n = static_cast<int>(m.lines.size());
  // Moves past each head that is found, so a section placed above an earlier one is not seen. If a
  // head is not found, the search for the next starts from the same place.
  int from = 0;
  for (int h = 0; h < 8; ++h) {
    for (int i = from; i < n; ++i) {
      // The head must begin the line. A search anywhere in the line would take NLAYERS in the
      // STRUCTURAL section for the LAYER head.
      if (starts(text::upper(text::strip(m.lines[i])), HEADS[h])) {
        // Stored counting from 1, which leaves 0 free to mean not found.
        m.section_line[h] = i + 1;
        from = i + 1;
        break;
      }
    }
  }
}

// Puts all fields back to their defaults, the error flag, section lines and file name included, so
// it has to run before any of them is set.
void Allocate_Stacking_Model(Stacking_Model_Type& m) { m = Stacking_Model_Type{}; }

namespace {

// The lines of section h: after its head (the LAYER section from its head)
// up to the next head found.
Section section_of(Stacking_Model_Type& m, std::ostream& out, int h) {
  Section s{m, out};
  // A line number counted from 1, used as an index from 0, points to the line after the head.
  // LAYER takes 1 off because its head is itself the first LAYER line and must be read as one.
  s.first = h == H_LAYER ? m.section_line[h] - 1 : m.section_line[h];
  int next = static_cast<int>(m.lines.size()) + 1;
  for (int k = h + 1; k < 8; ++k)
    if (m.section_line[k] > 0) {
      next = m.section_line[k];
      break;
    }
  s.last = next - 1;
  return s;
}

// The reader of each section head, from INSTRUMENTAL (H_INSTR) to
// EXPERIMENTAL (H_EXP).
bool (*const SECTION_READERS[])(Section) = {read_instrumental, read_structural,  read_layers,     read_stacking,
                                            read_transitions,  read_calculation, read_experimental};
// The table is indexed by h - H_INSTR, so a head added without its reader stops the build here.
static_assert(std::size(SECTION_READERS) == H_EXP - H_INSTR + 1);

// Reads the lines of section h into the model: false with Reader_Error and
// Reader_Message set, or with the reader's own lines on out.
bool read_section(Stacking_Model_Type& m, std::ostream& out, int h) {
  // The head must lie between H_INSTR and H_EXP; TITLE has no entry in the table and is read by
  // Read_Title_Line.
  return SECTION_READERS[h - H_INSTR](section_of(m, out, h));
}

}  // namespace

// This and the functions below read one section of a model that has already been indexed. They do
// not check that the section was found or that earlier ones were read, so the caller must keep the
// file's order: layers, stacking and transitions use the number of layer types from STRUCTURAL.
void Read_Instrumental_Section(Stacking_Model_Type& m, std::ostream& out, bool& ok) { ok = read_section(m, out, H_INSTR); }
void Read_Structural_Section(Stacking_Model_Type& m, std::ostream& out, bool& ok) { ok = read_section(m, out, H_STRUCT); }
void Read_Layer_Section(Stacking_Model_Type& m, std::ostream& out, bool& ok) { ok = read_section(m, out, H_LAYER); }
void Read_Stacking_Section(Stacking_Model_Type& m, std::ostream& out, bool& ok) { ok = read_section(m, out, H_STACK); }
void Read_Transitions_Section(Stacking_Model_Type& m, std::ostream& out, bool& ok) { ok = read_section(m, out, H_TRANS); }
void Read_Calculation_Section(Stacking_Model_Type& m, std::ostream& out, bool& ok) { ok = read_section(m, out, H_CALC); }
void Read_Experimental_Section(Stacking_Model_Type& m, std::ostream& out, bool& ok) { ok = read_section(m, out, H_EXP); }

// Of the lines between TITLE and INSTRUMENTAL, the last one that is neither blank nor a comment
// becomes the title. No title is not an error: ok is true in all cases.
void Read_Title_Line(Stacking_Model_Type& m, bool& ok) {
  ok = true;
  if (m.section_line[H_TITLE] <= 0) return;
  const int end = std::min<int>(m.section_line[H_INSTR] - 1, static_cast<int>(m.lines.size()));
  for (int i = m.section_line[H_TITLE]; i < end; ++i) {
    const std::string l = text::strip(m.lines[i]);
    if (!l.empty() && l[0] != '!' && l[0] != '{') m.Title = l;
  }
}

// The name is given without its extension. For "run" it copies run_new.kwep to run.kwep, and
// returns false without trying if the new file does not exist.
bool Copy_New_Control_File(const std::string& name) {
  const std::string stem = text::rtrim(name);
  return platform::file_exists(stem + "_new.kwep") && platform::copy_file(stem + "_new.kwep", stem + ".kwep");
}

// Resets the model, indexes the file, checks the heads, reads the sections in order, numbers the
// refinement codes and builds the list of refined items. A failure stops the later steps and gives
// false. A file that is absent or empty is reported through Reader_Message alone, with nothing
// written to out.
bool Read_Kwep_File(const std::string& file_name, Stacking_Model_Type& m, std::ostream& out) {
  Allocate_Stacking_Model(m);
  m.file_name = text::rtrim(file_name);
  if (!platform::file_exists(m.file_name)) {
    m.Reader_Error = true;
    m.Reader_Message = "ERROR :  The file " + m.file_name + " doesn't exist";
    return false;
  }
  bool indexed = false;
  Index_Control_File(m.file_name, m, indexed);
  if (!indexed) return false;
  // The first seven sections are required in any run. EXPERIMENTAL is left out here because the
  // need for it depends on the run mode, known only once CALCULATION has been read.
  for (int h = 0; h < 7; ++h)
    if (m.section_line[h] == 0) {
      m.Reader_Error = true;
      m.Reader_Message = std::string("ERROR: the section ") + HEADS[h] + " is missing or out of order (" + m.file_name + ")";
      out << " => " << m.Reader_Message << '\n';
      return false;
    }
  bool titled = false;
  Read_Title_Line(m, titled);
  // Each section reader runs only after the ones before it succeeded.
  bool ok = true;
  for (int h = H_INSTR; h <= H_CALC && ok; ++h) ok = read_section(m, out, h);
  // For a simulation an EXPERIMENTAL section may be present, but it is not read.
  if (ok && m.Run_Mode != SIMULATION) {
    if (m.section_line[H_EXP] == 0) {
      m.Reader_Error = true;
      m.Reader_Message = "ERROR: a refinement needs the EXPERIMENTAL section (" + m.file_name + ")";
      ok = false;
    } else {
      ok = read_section(m, out, H_EXP);
    }
  }
  if (ok) {
    // Must come after all the sections, since it needs the complete set of codes, and before the
    // list of refined items is built. The limit on parameters is tested in between, so that list
    // is not built for a file with too many.
    Number_Refinement_Codes(m);
    if (m.Parameter_Count > MAX_REFINED) {
      m.Reader_Error = true;
      m.Reader_Message = "ERROR: more than 300 refined parameters (" + m.file_name + ")";
      ok = false;
    }
  }
  if (ok) {
    Build_Refinable_Parameters(m);
    // A separate limit from the one above: several items can share one parameter number, so there
    // can be more items than parameters.
    if (static_cast<int>(m.Refined.size()) > MAX_REFINED) {
      m.Reader_Error = true;
      m.Reader_Message = "ERROR: more than 300 refined items (" + m.file_name + ")";
      ok = false;
    }
  }
  if (ok && m.Run_Mode == LMA && m.Refined.empty()) out << " => WARNING: No parameters are being refined!\n";
  // Reader_Error is tested because a failure through fail_check has already written its whole
  // report and stored no message.
  if (!ok && m.Reader_Error) out << " => " << m.Reader_Message << '\n';
  return ok;
}

}  // namespace Strafex_Control
