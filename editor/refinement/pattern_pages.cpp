// The pages of a pattern: background coefficients and points, the
// instrumental parameters and the micro-absorption.
#include <cmath>
#include <fstream>

#include "editor/app/ovrin_window.h"
#include "editor/grids/value_code_grids.h"
#include "editor/refinement/page_protocol.h"
#include "editor/refinement/refinement_dialog.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "main/codes/parameter_names.h"

namespace Glb_Slot = Run_Model::Glb_Slot;

namespace Ovrin {
namespace {

using wkit::FieldState;

// The size and sign of the background number are stored apart; joined, 5 with sign -1 gives -5,
// the Chebychev kind, while 8 with sign -1 gives -8, splines through 8 points.
int signed_nba(const Run_Model::Pattern_Record& p) { return p.Nba_Sign < 0 ? -p.Nba : p.Nba; }

// Slot s of the pattern's parameter block as a grid value.
Grid_Value glb(Editor_State& E, int p, int s, int grid, int column, int row, const std::string& format,
               double min = -1.0e8, double max = 1.0e8) {
  // The slot number s counts from 1 and the arrays from 0. The cell keeps pointers into the
  // pattern, so the pattern records must not move while the page holds its cells.
  auto& pat = E.Model.Pattern(p);
  Grid_Value v;
  v.grid = grid, v.column = column, v.row = row;
  v.value = &pat.Glb[static_cast<std::size_t>(s - 1)];
  v.code = &pat.Glb_Code[static_cast<std::size_t>(s - 1)];
  v.name = Main_Codes::Pattern_Parameter_Name(E.Model, s, p);
  v.format = format;
  v.min = min, v.max = max;
  return v;
}

void grid_state(int grid, bool on) { wkit::WDialogFieldState(grid, on ? FieldState::Enabled : FieldState::Disabled); }

// The coefficient layout of a background kind: grid, first slot, count.
struct Coefficient_Block {
  // The slot in first is 1-based within the background; coefficient i of the block goes to grid
  // column 2i+1, i counting from 0.
  int grid, first, count;
};
// Blocks need not be contiguous: kind -1 uses background slots 1 to 6 and 13 to 24 and leaves 7 to
// 12 out. A kind not listed gives no blocks, and the coefficients page then opens with its grids
// disabled.
std::vector<Coefficient_Block> coefficient_layout(int nba) {
  switch (nba) {
    case 1: return {{1042, 1, 4}};
    case 0: return {{1042, 1, 6}};
    case -1: return {{1042, 1, 6}, {1106, 13, 6}, {1197, 19, 6}};
    case -3:
    case -4: return {{1106, 1, 6}, {1197, 7, 6}};
    case -5: return {{1042, 1, 6}, {1106, 7, 6}, {1197, 13, 6}, {Chebychev_Grid, 19, 6}};
    default: return {};
  }
}

const char* coefficient_title(int nba) {
  switch (nba) {
    case 1: return "Background read from file and transformed by 4 coefficients expression: ";
    case 0: return "6 Coefficients Polynomial Background: ";
    case -1: return "Debye-like (12 Coeff.) + Polynomial Function: ";
    case -3: return "12 Coefficients Polynomial Background: ";
    case -4: return "12 Coefficients Fourier-Cosine series background: ";
    case -5: return "24 Coefficients Chebychev polynomials background: ";
    default: return nullptr;
  }
}

// A new wavelength: both lines of the pattern take it (a doublet keeps the
// ratio of its two wavelengths), the zero-shift line's refinable one too.
void set_wavelength(Run_Model::Pattern_Record& pat, float lambda) {
  // The ratio must be taken before Lambda is overwritten: {1.5, 1.503} with a new 3.0 becomes
  // {3.0, 3.006}. A first wavelength of zero has no usable ratio, so both take the new value.
  const float second = pat.Lambda[0] > 0.0f ? pat.Lambda[1] / pat.Lambda[0] * lambda : lambda;
  pat.Lambda = {lambda, second};
  // Glb_Slot::Lambda indexes the block directly, without the minus one that glb applies to its
  // slot numbers.
  pat.Glb[Glb_Slot::Lambda] = lambda;
}

}  // namespace

// Shows the coefficients of the pattern's current background kind and stores them straight into
// the model on OK; the kind itself cannot be changed here.
void Dialog_Ref_Background_Coefficients(Editor_State& E, int p) {
  if (!wkit::WDialogLoad(Background_Coefficients_Page)) return;
  const int nba = signed_nba(E.Model.Pattern(p));
  Grid_Values cells;
  // Background slot k is the pattern's slot 13 + k.
  for (const auto& b : coefficient_layout(nba))
    for (int i = 0; i < b.count; ++i) cells.push_back(glb(E, p, 13 + b.first + i, b.grid, 2 * i + 1, 1, "(g12.5)"));
  if (const char* title = coefficient_title(nba)) wkit::WDialogTitle(title + Page_Of("Pattern ", p));
  for (int g : {1042, 1106, 1197, Chebychev_Grid}) {
    bool used = false;
    for (const auto& b : coefficient_layout(nba)) used = used || b.grid == g;
    grid_state(g, used);
  }
  // Four coefficients fill columns 1 to 8 of a grid made for six pairs, so the last two pairs are
  // locked.
  if (nba == 1)
    for (int c = 9; c <= 12; ++c) wkit::WGridState(1042, c, FieldState::ReadOnly);
  if (nba == 1) wkit::WDialogPutString(1203, " ");
  if (nba == 0) wkit::WDialogPutString(1202, " ");
  if (nba == -5)
    for (const auto& b : coefficient_layout(nba))
      for (int i = 0; i < b.count; ++i) wkit::WGridLabelColumn(b.grid, 2 * i + 1, "c_" + std::to_string(b.first - 1 + i));
  if (nba == -3 || nba == -4) {
    wkit::WDialogPutString(1202, "Background Polynomial");
    wkit::WDialogPutString(1203, " ");
  }
  wkit::clear_error();
  Fill_Values(E, cells);
  Page_Loop page;
  page.dialog = Background_Coefficients_Page;
  page.help = "dialog_refpatbackground.htm";
  page.cells = [&] { return cells; };
  page.ok = [&] { return Store_Values(E, cells); };
  // From the model's values, not the grid's.
  page.all = [&](const char* state) {
    // The box state changes for all coefficients, and a number typed but not yet stored gives way
    // to the model's.
    for (const auto& c : cells) Put_Grid_Value_Code(c.grid, c.column, c.row, *c.value, state, c.format);
  };
  Run_Page(E, page);
}

// Replaces points with the pairs or triples in the file, at most IBACP of them. The size of count
// is the number of points and its sign tells whether a line carried a code: eight points with one
// code give -8. A blank path or a file that does not open leaves the list empty and count 0.
void Import_Background_Points(const std::string& path, std::vector<Background_Point>& points, int& count) {
  points.clear();
  count = 0;
  std::string name = path;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) return;
  std::ifstream in(name);
  if (!in) return;
  std::string line;
  bool codes = false;
  while (std::getline(in, line) && points.size() < static_cast<std::size_t>(Run_Model::IBACP)) {
    line = line.substr(0, 150);
    // A carriage return from a CR LF line ending can be left by getline where the platform does
    // not translate it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // On a line of blanks only, find_first_not_of gives npos; min limits it to the length, so the
    // whole line is erased and skipped below.
    line.erase(0, std::min(line.size(), line.find_first_not_of(' ')));
    if (line.empty() || line[0] == '!') continue;
    // The numbers read before a word that is none count, as GETNUM gives them.
    float v[80] = {};
    int iv[80] = {};
    int n = 0;
    TELK_String_Utilities::GETNUM(line, v, iv, n);
    // Lines with one number or more than three are passed over without notice.
    if (n != 2 && n != 3) continue;
    points.push_back({v[0], v[1], n == 3 ? v[2] : 0.0f});
    codes = codes || n == 3;
  }
  count = codes ? -static_cast<int>(points.size()) : static_cast<int>(points.size());
}

// Edits the points in page-side lists that hold positions, intensities and codes; the splines flag
// and the count field decide which of them are shown. Store_Values fills those lists, and the ok
// callback then copies them to the pattern.
void Dialog_Ref_Background_Points(Editor_State& E, int p) {
  if (!wkit::WDialogLoad(Background_Points_Page)) return;
  auto& pat = E.Model.Pattern(p);
  const int nba = signed_nba(pat);
  wkit::WDialogColour(1200, -1, 65535);
  wkit::WDialogRangeInteger(1200, 2, Run_Model::IBACP);
  wkit::WDialogTitle(std::string(nba > 0 ? "Linear interpolation between a set of Background Points: "
                                         : "Interpolation by Cubic splines between a set of Background Points: ") +
                     Page_Of("Pattern ", p));
  // Positions and intensities read into the page's own lists: the model
  // takes them on OK only (an import included).
  std::vector<float> x(static_cast<std::size_t>(Run_Model::IBACP)), y(x.size()), code(x.size());
  // Positions may be fewer than points, and the missing ones start at 0; intensity i is pattern
  // slot 13 + i, hence index 12 + i.
  for (int i = 1; i <= std::abs(nba) && i <= Run_Model::IBACP; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    x[k] = k < pat.Bkpos_Points.size() ? pat.Bkpos_Points[k] : 0.0f;
    y[k] = pat.Glb[static_cast<std::size_t>(12 + i)];
    code[k] = pat.Glb_Code[static_cast<std::size_t>(12 + i)];
  }
  bool splines = nba < 0;
  // Cells point into x, y and code, which are sized once to IBACP and must not be resized while
  // the page runs; n may not exceed that size. For splines the intensities get no code pointer, so
  // their boxes are neither read nor stored.
  auto cells_of = [&](int n) {
    Grid_Values cells;
    for (int i = 1; i <= n; ++i) {
      const std::size_t k = static_cast<std::size_t>(i - 1);
      Grid_Value pos;
      pos.grid = 1201, pos.column = 1, pos.row = i, pos.value = &x[k], pos.format = "(f12.3)";
      pos.name = "Background point " + std::to_string(i) + " position";
      pos.min = -1.0e6, pos.max = 1.0e7;
      Grid_Value v = pos;
      v.column = 2, v.value = &y[k], v.code = splines ? nullptr : &code[k];
      v.name = Main_Codes::Pattern_Parameter_Name(E.Model, 13 + i, p);
      v.min = -1.0e9, v.max = 1.0e9;
      cells.push_back(pos);
      cells.push_back(v);
    }
    return cells;
  };
  auto count = [] {
    int n = 0;
    wkit::WDialogGetInteger(1200, n);
    return n;
  };
  // Without fill no cell is written, so numbers typed but not yet stored are not replaced.
  auto layout = [&](int n, bool fill) {
    wkit::WGridRows(1201, n);
    for (int i = 1; i <= n; ++i) wkit::WGridLabelRow(1201, i, fortran_io::write_I(i, 3));
    wkit::WGridState(1201, 3, splines ? FieldState::ReadOnly : FieldState::Enabled);
    wkit::WDialogFieldState(Refine_All_Button, splines ? FieldState::Disabled : FieldState::Enabled);
    wkit::WDialogFieldState(Fix_All_Button, splines ? FieldState::Disabled : FieldState::Enabled);
    if (!fill) return;
    for (const Grid_Value& c : cells_of(n)) {
      if (c.code || c.column == 1) {
        Cur_State = c.code ? Code_State_Text(E.Model, *c.code) : "     ";
        if (c.code) Put_Grid_Value_Code(c.grid, c.column, c.row, *c.value, Cur_State, c.format);
        else wkit::WGridPutCellReal(c.grid, c.column, c.row, *c.value, c.format);
      } else {
        wkit::WGridPutCellReal(c.grid, c.column, c.row, *c.value, c.format);
      }
    }
  };
  if (nba == 0) {
    grid_state(1201, false);
    grid_state(Refine_All_Button, false);
    grid_state(Fix_All_Button, false);
  } else {
    wkit::WDialogPutRadioButton(splines ? 1199 : 1198);
    wkit::WDialogPutInteger(1200, std::abs(nba));
    layout(std::abs(nba), true);
  }
  wkit::clear_error();
  Page_Loop page;
  page.dialog = Background_Points_Page;
  page.help = "dialog_refpatbackground.htm";
  // Rebuilt on each call, because the count and the spline flag can change while the page is open.
  page.cells = [&] { return cells_of(count()); };
  page.field = [&](const wkit::Message& msg) {
    if (msg.value1 == 1200) {
      layout(count(), false);
    } else if (msg.value1 == 1198 || msg.value1 == 1199) {
      const bool want_splines = msg.value1 == 1199;
      const int n = count();
      if (!want_splines && n < 2) return Error_Box("You need 2 points as minimum");
      // Nba -5 is the main program's Chebychev background: splines take 6 points at least.
      if (want_splines && n < 6) return Error_Box("You need 6 points as minimum");
      splines = want_splines;
      layout(n, false);
      if (!splines)
        for (const Grid_Value& c : cells_of(n)) {
          if (!c.code) continue;
          // Starting from 0, a nonzero result marks a ticked box, whatever code the point had;
          // each readable number is then written back with the matching state.
          float scratch = 0;
          Grid_Code_Checkbox(c.grid, c.column + 1, c.row, scratch);
          double v = 0;
          std::string t;
          wkit::WGridGetCellString(c.grid, c.column, c.row, t);
          if (Cell_Refusal(t, c.min, c.max, v).empty())
            Put_Grid_Value_Code(c.grid, c.column, c.row, static_cast<float>(v), scratch != 0 ? "refin" : "fixed", c.format);
        }
      wkit::take_dialog_error();
      wkit::clear_error();
    }
  };
  page.button = [&](int button) {
    if (button != 1506) return;
    std::string path = E.Last_Directory + E.Path_Separator + "*.bgr";
    if (!wkit::WSelectFile("Background Input File|*.bgr|", wkit::SelectOption::MustExist, path,
                           "Importing Background File"))
      return;
    std::vector<Background_Point> points;
    int count = 0;
    Import_Background_Points(path, points, count);
    splines = count < 0;
    if (points.size() < 2) {
      Error_Box("The file " + path + " holds fewer than 2 background points");
      return;
    }
    for (std::size_t k = 0; k < points.size(); ++k) x[k] = points[k].x, y[k] = points[k].y, code[k] = points[k].code;
    wkit::WDialogSelect(Background_Points_Page);
    wkit::WDialogPutRadioButton(splines ? 1199 : 1198);
    wkit::WDialogPutInteger(1200, static_cast<int>(points.size()));
    layout(static_cast<int>(points.size()), true);
  };
  page.ok = [&] {
    const int n = count();
    // Tested again because the count can drop below six after splines were chosen, or an imported
    // file with codes can bring fewer.
    if (splines && n < 6) return Error_Box("You need 6 points as minimum"), false;
    const Grid_Values cells = cells_of(n);
    if (!Store_Values(E, cells)) return false;
    // Store_Values marks edited values and codes; this catches a change of count or kind, such as
    // 8 linear points becoming -8.
    const int before = signed_nba(pat);
    pat.Bkpos_Points.resize(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
      const std::size_t k = static_cast<std::size_t>(i - 1);
      pat.Bkpos_Points[k] = x[k];
      pat.Glb[static_cast<std::size_t>(12 + i)] = y[k];
      if (!splines) pat.Glb_Code[static_cast<std::size_t>(12 + i)] = code[k];
    }
    pat.Nba = n;
    pat.Nba_Sign = splines ? -1 : 1;
    if (signed_nba(pat) != before) E.Changed = true;
    // Store_Values numbered the codes while the new ones were still in the page's list, so
    // numbering runs again now that the pattern has them.
    Number_Page_Codes(E.Model);
    return true;
  };
  Run_Page(E, page);
}

// Chooses the cells from Uni: 0 gives three slots and the wavelength, 1 time of flight, 2 energy;
// other values leave no cells, and OK then just closes. The wavelength is edited in the local wave
// and reaches the pattern only in the ok callback.
void Dialog_Ref_Instrumental(Editor_State& E, int p) {
  if (!wkit::WDialogLoad(Instrumental_Page)) return;
  const auto& pat = E.Model.Pattern(p);
  const int uni = pat.Uni;
  const bool two_functions = uni == 1 && pat.Npr == 10;
  wkit::WDialogTitle("Instrumental Parameters Refinement: " + Page_Of("Pattern ", p));
  const std::string format = uni == 0 ? "(f11.6)" : "(f10.4)";
  const std::string degree = "2Theta(\xC2\xBA)";
  Grid_Values cells;
  // "Wavelength" is the wavelength the run uses (Lambda1 of the pattern), with
  // the code of the refinable wavelength of the zero-shift line.
  float wave = pat.Lambda[0];
  if (uni == 0) {
    // The code still belongs to slot 9; only the value is redirected, to wave.
    Grid_Value w = glb(E, p, 9, 1415, 7, 1, format, 0.0, 100);
    w.value = &wave;
    cells = {glb(E, p, 1, 1415, 1, 1, format, -9999, 9999), glb(E, p, 2, 1415, 3, 1, format, -9999, 9999),
             glb(E, p, 3, 1415, 5, 1, format, -9999, 9999), w};
  } else if (uni == 1 || uni == 2) {
    const std::vector<std::string> heads =
        uni == 2 ? std::vector<std::string>{"Zero", "Energy Pos.1", "Energy Pos.2", degree}
        : two_functions ? std::vector<std::string>{"Zero-epithermal", "Dtt1-epithermal", "Dtt2 (not used)", degree}
                        : std::vector<std::string>{"Zero", "Dtt1", "Dtt2", degree};
    wkit::WDialogPutString(1345, uni == 2 ? "Energy"
                                 : two_functions ? "T.O.F. (TOF vs D_Spacing -> two functions: epithermal and thermal)"
                                                 : "T.O.F. (TOF vs D_Spacing -> quadratic)");
    for (int i = 0; i < 4; ++i) wkit::WGridLabelColumn(1415, 2 * i + 1, heads[static_cast<std::size_t>(i)]);
    for (int s = 1; s <= 3; ++s) cells.push_back(glb(E, p, s, 1415, 2 * s - 1, 1, format, -1.0e6, 1.0e6));
    if (two_functions)
      for (int s = 4; s <= 8; ++s) cells.push_back(glb(E, p, s, 1416, 2 * (s - 4) + 1, 1, "(f14.6)", -1.0e6, 1.0e6));
    wkit::WGridStateCell(1415, 8, 1, FieldState::ReadOnly);
  }
  // The page shows only its upper group (70 high) unless the two-function
  // calibration applies (140, both groups).
  if (!two_functions) wkit::WDialogFieldState(1416, FieldState::Disabled);
  wkit::dialog_group_shown(1050, two_functions);
  wkit::clear_error();
  Fill_Values(E, cells);
  // The bank angle: shown fixed, never stored.
  float bank = pat.TwoTheta_Bank;
  if (uni == 1 || uni == 2) Put_Grid_Value_Code(1415, 7, 1, bank, "fixed", format);
  Page_Loop page;
  page.dialog = Instrumental_Page;
  page.help = uni == 0 ? "dialog_refpatinstrum.htm" : "dialog_refpatinstrum2.htm";
  page.cells = [&] { return cells; };
  page.all = [&](const char* state) {
    if (wkit::dialog_field_state(1415) != FieldState::Enabled) return;
    Set_All_States(cells, state);
    // The bank angle's box follows on screen; OK never stores it.
    std::string text;
    double v = 0;
    if ((uni == 1 || uni == 2) && wkit::WGridGetCellString(1415, 7, 1, text) &&
        Cell_Refusal(text, -1.0e6, 1.0e6, v).empty())
      Put_Grid_Value_Code(1415, 7, 1, static_cast<float>(v), state, format);
    wkit::clear_error();
  };
  page.ok = [&] {
    if (cells.empty()) return true;
    if (!Store_Values(E, cells)) return false;
    auto& edited = E.Model.Pattern(p);
    // Store_Values must run first, since it puts the typed wavelength into wave. A change then
    // goes to both lines of the pattern.
    if (uni == 0 && wave != edited.Lambda[0]) {
      set_wavelength(edited, wave);
    } else if (uni == 0 && std::abs(edited.Glb_Code[Glb_Slot::Lambda]) > 0.001f && edited.Glb[Glb_Slot::Lambda] != wave) {
      edited.Glb[Glb_Slot::Lambda] = wave;  // refined from the wavelength shown, not from what the zero-shift line held
      // In this branch wave was unchanged, so Store_Values saw no new wavelength and the change is
      // marked here.
      E.Changed = true;
    }
    return true;
  };
  Run_Page(E, page);
}

// Check box 1344 switches the three parameters on or off, and MORE records it together with a
// second, independent flag that this page must carry through.
void Dialog_Ref_Micro_Absorption(Editor_State& E, int p) {
  if (!wkit::WDialogLoad(Micro_Absorption_Page)) return;
  auto& pat = E.Model.Pattern(p);
  wkit::WDialogTitle("Micro-absorption parameters: " + Page_Of("Pattern ", p));
  // Slots 10 to 12; the flag is bit 1 of MORE.
  const Grid_Values cells = {glb(E, p, 10, 1103, 1, 1, "(f10.5)", -9999, 9999),
                             glb(E, p, 11, 1103, 3, 1, "(f10.5)", -9999, 9999),
                             glb(E, p, 12, 1103, 5, 1, "(f10.5)", -9999, 9999)};
  const bool active = pat.MORE == 1 || pat.MORE == 3;
  if (active) {
    wkit::WDialogPutCheckBox(1344, 1);
    Fill_Values(E, cells);
  } else {
    grid_state(1103, false);
  }
  auto box = [] {
    int on = 0;
    wkit::WDialogGetCheckBox(1344, on);
    return on == 1;
  };
  Page_Loop page;
  page.dialog = Micro_Absorption_Page;
  page.help = "dialog_refpatmicroabs.htm";
  page.cells = [&] { return cells; };
  page.field = [&](const wkit::Message& msg) {
    if (msg.value1 == 1344) grid_state(1103, box());
  };
  page.all = [&](const char* state) {
    // Refine All and Fix All do nothing while the grid is disabled, as it is with the box
    // unticked.
    if (wkit::dialog_field_state(1103) == FieldState::Enabled) Set_All_States(cells, state);
  };
  page.ok = [&] {
    const int more = pat.MORE;
    const bool others = more == 2 || more == 3;  // the additional background profiles
    if (!box()) {
      // Unticked, the grid is neither checked nor stored and only the flag goes: 3 becomes 2 and 1
      // becomes 0.
      pat.MORE = others ? 2 : 0;
    } else {
      if (!Store_Values(E, cells)) return false;
      // Set only after the store succeeded, so a refused cell leaves MORE as it was; on success 2
      // becomes 3 and 0 becomes 1.
      pat.MORE = others ? 3 : 1;
    }
    if (pat.MORE != more) E.Changed = true;
    return true;
  };
  Run_Page(E, page);
}

}  // namespace Ovrin
