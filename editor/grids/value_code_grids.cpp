/*
 * Keeps a refinable value's code word, its check box and the colour of its cell in step. A word
 * goes from the model to the grid as a state text, found by scanning the model for other words
 * with the same number. A new tick comes back as a plain 1 with no number, a cleared box as 0.
 * Number_Page_Codes then closes gaps and numbers the new ticks, so it has to run after they are
 * stored in the model. Cell messages work on the shared Cur_ variables and leave the model alone.
 */
#include "editor/grids/value_code_grids.h"

#include <cmath>

#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/codes/refinement_codes.h"

namespace Ovrin {

// Input as well as output of Grid_Code_Cell_Changed: a nonzero word left here is kept when a box
// is ticked, and it decides the colour.
float Cur_Code = 0.0f;
float Cur_Value = 0.0f;
std::string Cur_State = "     ";

namespace {

// Calls f(code) for every code word of the four groups of the model.
template <class F>
void each_code_word(const Control_File_Model& m, F f) {
  for (int k = 1; k <= m.Npatt; ++k)
    for (float c : m.Pattern(k).Glb_Code) f(c);
  // The offset of the phase after the last one is the number of atoms in all phases.
  const int atoms = m.Atom_Offset(m.Nph + 1);
  for (int i = 1; i <= atoms && i <= m.Atom_Count(); ++i) {
    const auto& s = m.Atom(i).Slots;
    for (int p = 1; p <= Run_Model::NAT_P; ++p) f(s.Code(p));
  }
  for (int n = 1; n <= m.Nph; ++n) {
    const auto& ph = m.Phase(n);
    for (const auto& v : ph.Kvec_Code)
      for (float c : v) f(c);
    for (int k = 1; k <= m.Npatt; ++k) {
      const auto& s = m.In_Pattern(n, k).Slots;
      for (int p = 1; p <= s.Size(); ++p) f(s.Code(p));
    }
  }
}

// The sign is dropped and the last whole digit cut off: 21 and -21 both give 2, while 1 gives 0, a
// word not numbered yet.
int own_number(float code) { return static_cast<int>(std::lround(std::abs(code))) / 10; }

// Code words of the model whose number, by truncation, is n.
int carriers(const Control_File_Model& m, int n) {
  int count = 0;
  // A word stored in the model counts itself, so one carrier means the parameter is not shared.
  each_code_word(m, [&](float x) { count += static_cast<int>(std::abs(x) / 10.0f) == n ? 1 : 0; });
  return count;
}

// A state other than these three, such as the blanks Cur_State starts with, leaves the colour as
// it was.
void colour(int grid, int column, int row, const std::string& state) {
  if (state == "refco") wkit::WGridColourCell(grid, column, row, Colour_Constrained, -1);
  else if (state == "refin") wkit::WGridColourCell(grid, column, row, Colour_Refined, -1);
  else if (state == "fixed") wkit::WGridColourCell(grid, column, row, Colour_Fixed, -1);
}

}  // namespace

// Number 0 is tested before the scan, because unnumbered words have no parameter in common. With
// 21 and 25 both in the model, number 2 has two carriers and either word gives "refco".
std::string Code_State_Text(const Control_File_Model& m, float c) {
  if (std::abs(c) <= 0.001f) return "fixed";
  if (std::abs(1.0f - std::abs(c)) <= 0.001f) return "refin";
  const int n = own_number(c);
  if (n == 0) return "refin";
  return carriers(m, n) >= 2 ? "refco" : "refin";
}

void Split_Code_Word(float code, int& number, float& multiplier) {
  number = own_number(code);
  // Truncation towards zero leaves the sign on the multiplier: -23 gives number 2 and multiplier
  // -3.
  multiplier = code - 10.0f * std::trunc(code / 10.0f);
}

float Compose_Code_Word(int number, float multiplier) { return Main_Codes::Encode_Code(number, multiplier, true); }

int Count_Shared_Codes(const Control_File_Model& m, float code) {
  // Taking one off assumes that code itself is stored in m.
  const int n = own_number(code);
  return n == 0 ? -1 : carriers(m, n) - 1;
}

std::string Code_Word_Refusal(const Control_File_Model& m, float code) {
  const int most = m.Dims.MaxPARAM > 0 ? m.Dims.MaxPARAM : Run_Model::Standard_Dimensions.MaxPARAM;
  const int n = Main_Codes::Decode_Code(code).number;
  if (n > most)
    return "Error in a code: " + fortran_io::write_F(code, 12, 2) +
           " The maximum number of parameters is: " + fortran_io::write_I(most, 4);
  // A file that keeps its own numbering refines parameters 1 to its count only.
  if (!m.Aut && m.N_Refined > 0 && n > m.N_Refined)
    return "Refinement codes above the number of refined parameters (" + std::to_string(m.N_Refined) +
           "): parameter(s) " + std::to_string(n);
  return {};
}

bool Put_Grid_Value_Code(int grid, int column, int row, float value, const std::string& state,
                         const std::string& format) {
  colour(grid, column, row, state);
  const bool put = wkit::WGridPutCellReal(grid, column, row, value, format);
  // The box is written first in the condition, so it is set even when the value could not be put.
  return wkit::WGridPutCellCheckBox(grid, column + 1, row, state == "fixed" ? 0 : 1) && put;
}

bool Grid_Code_Checkbox(int grid, int column, int row, float& code) {
  int on = 0;
  const bool read = wkit::WGridGetCellCheckBox(grid, column, row, on);
  if (on == 1) {
    // A word that is already nonzero keeps its number and multiplier; clearing the box loses both.
    if (std::abs(code) < 0.001f) code = 1.0f;
  } else {
    code = 0.0f;
  }
  return read;
}

void Grid_Code_Cell_Changed(const Control_File_Model& m, const wkit::Message& msg, int step,
                            const std::string& format) {
  int column = 0, row = 0;
  // The value cell lies one column to the left of the box, hence no column below 2. With step 2, a
  // tick in column 4 recolours column 3.
  if (!wkit::grid_message_cell(msg, column, row) || step < 1 || column % step != 0 || column < 2) return;
  const int grid = msg.value1;
  int on = 0;
  wkit::WGridGetCellCheckBox(grid, column, row, on);
  if (on != 1) Cur_Code = 0.0f;
  else if (std::abs(Cur_Code) < 0.001f) Cur_Code = 1.0f;
  // Drops any earlier error, so that the test below sees only this read. If the value does not
  // read, the cell stays as it is, but Cur_Code has already changed.
  wkit::take_dialog_error();
  double v = 0;
  wkit::WGridGetCellReal(grid, column - 1, row, v);
  if (wkit::take_dialog_error() != wkit::DialogError::None) {
    wkit::clear_error();
    return;
  }
  Cur_Value = static_cast<float>(v);
  Cur_State = Code_State_Text(m, Cur_Code);
  Put_Grid_Value_Code(grid, column - 1, row, Cur_Value, Cur_State, format);
}

bool Put_Grid_Value_By_Code(int grid, int column, int row, float value, float code, const std::string& format) {
  // With no model to scan, a shared parameter shows as "refin" here, not "refco".
  return Put_Grid_Value_Code(grid, column, row, value, std::abs(code) < 0.001f ? "fixed" : "refin", format);
}

bool Put_Grid_Value_State(int grid, int column, int row, float value, const std::string& state,
                          const std::string& format) {
  colour(grid, column, row, state);
  return wkit::WGridPutCellReal(grid, column, row, value, format);
}

namespace {

// Every code word of the model, to be changed in place.
template <class F>
void each_code_slot(Control_File_Model& m, F f) {
  // The visiting order matters: Number_Page_Codes gives new numbers in the order in which this
  // walk meets the words.
  for (int k = 1; k <= m.Npatt; ++k)
    for (float& c : m.Pattern(k).Glb_Code) f(c);
  for (int n = 1; n <= m.Nph; ++n) {
    auto& ph = m.Phase(n);
    for (int k = 1; k <= m.Npatt; ++k) {
      auto& s = m.In_Pattern(n, k).Slots;
      for (int p = 1; p <= s.Size(); ++p) f(s.Code(p));
    }
    for (auto& v : ph.Kvec_Code)
      for (float& c : v) f(c);
    if (ph.Dom_Set >= 1 && ph.Dom_Set <= 3)
      for (auto& d : m.Mag_Domain_Set[static_cast<std::size_t>(ph.Dom_Set - 1)].Dom_Pop_Code)
        for (float& c : d) f(c);
    const int off = m.Atom_Offset(n);
    for (int i = 1; i <= ph.Nat; ++i)
      for (int p = 1; p <= Run_Model::NAT_P; ++p) f(m.Atom(off + i).Slots.Code(p));
  }
}

}  // namespace

void Number_Page_Codes(Control_File_Model& m) {
  if (m.Dims.MaxPARAM <= 0) m.Dims.MaxPARAM = Run_Model::Standard_Dimensions.MaxPARAM;
  const int most = m.Dims.MaxPARAM;
  // Numbers in use (those the main program refuses are left to its refusal).
  std::vector<char> used(static_cast<std::size_t>(most) + 1, 0);
  int highest = 0;
  each_code_slot(m, [&](float& c) {
    const int n = Main_Codes::Decode_Code(c).number;
    if (n >= 1 && n <= most) used[static_cast<std::size_t>(n)] = 1, highest = std::max(highest, n);
  });
  // Gaps closed, the order kept: number n becomes its rank among the used.
  std::vector<int> rank(static_cast<std::size_t>(most) + 1, 0);
  int count = 0;
  for (int n = 1; n <= most; ++n)
    if (used[static_cast<std::size_t>(n)]) rank[static_cast<std::size_t>(n)] = ++count;
  // Distinct numbers from 1 up without gaps are as many as the highest of them. With 1, 2 and 5 in
  // use, count is 3 and highest 5, so 5 becomes 3.
  const bool shifted = count != highest;
  // Numbers outside 1 to most pass unchanged, 0 among them; one inside that range that no word
  // carries becomes 0.
  auto renumbered = [&](int n) { return n >= 1 && n <= most ? rank[static_cast<std::size_t>(n)] : n; };
  int added = 0;
  each_code_slot(m, [&](float& c) {
    if (std::abs(c) <= 0.001f) return;
    const Main_Codes::Decoded_Code d = Main_Codes::Decode_Code(c);
    if (d.number == 0) {
      // Each unnumbered word gets a number of its own, so new ticks are never shared. After a
      // count of 3, the first word of 1 becomes 41 and the next 51. A size above 1 is cut to 1
      // with its sign kept.
      c = Main_Codes::Encode_Code(count + ++added, std::abs(c) < 1.001f ? c : std::copysign(1.0f, c), true);
    } else if (shifted && d.number <= most) {
      c = Main_Codes::Encode_Code(renumbered(d.number), d.multiplier, true);
    }
  });
  // Limits and restraints refer to parameters by number, so they need the same mapping as the
  // words or they would point at other parameters.
  if (shifted) {
    for (int k = 1; k <= m.Nre && k <= static_cast<int>(m.Arrays.ILI.size()); ++k)
      m.Arrays.ILI[static_cast<std::size_t>(k - 1)] = renumbered(m.Arrays.ILI[static_cast<std::size_t>(k - 1)]);
    for (auto& r : m.Linear_Restraints)
      for (int& p : r.LR_Par) p = renumbered(p);
  }
  // A count past the highest number would leave holes (a pattern or phase removed).
  // Under Aut a count the numbering gave (not 0) follows the numbers too.
  if ((!m.Aut || m.N_Refined > 0) && (shifted || added > 0 || m.N_Refined > count + added)) m.N_Refined = count + added;
}

}  // namespace Ovrin
