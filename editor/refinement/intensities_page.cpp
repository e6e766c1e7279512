// The integrated-intensities page of a phase in a pattern (dialog 194): the
// cell (values only), the scale factors Sc1..Sc6 and the extinction
// parameters Ext1..Ext7 with their codes.
#include "editor/grids/value_code_grids.h"
#include "editor/refinement/page_protocol.h"
#include "editor/refinement/refinement_dialog.h"
#include "kits/wkit/wkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/codes/parameter_names.h"

namespace Ovrin {

void Page_Intensities(Editor_State& E, int ph, int q) {
  constexpr int Page = 194, Cell = 1267, Scales = 1359, Extinction = 1369;
  if (!wkit::WDialogLoad(Page)) return;
  auto& pp = E.Model.In_Pattern(ph, q);
  wkit::WDialogTitle("Integrate Intensities: Phase" + fortran_io::write_I(ph, 5) + "  Pattern" + fortran_io::write_I(q, 3));
  // Builds a cell whose pointers lead straight into the phase's slots, so a successful OK writes
  // the model without a copying step. The code box takes the column to the right, which is why
  // callers step columns by two.
  auto value = [&](int grid, int column, int s) {
    Grid_Value g;
    g.grid = grid, g.column = column, g.row = 1;
    g.value = &pp.Slots.Par(s), g.code = &pp.Slots.Code(s);
    g.name = Main_Codes::Phase_Pattern_Parameter_Name(E.Model, ph, s, q);
    g.format = "(g10.5)";
    g.min = -1.0e9, g.max = 1.0e9;
    return g;
  };
  Grid_Values cell, coded;
  // Cell constants get no code pointer, so they are stored as plain values in adjacent columns.
  // Lengths must lie in 0.1 to 1000 and angles in 1 to 179.
  for (int i = 0; i < 6; ++i) {
    Grid_Value g;
    g.grid = Cell, g.column = i + 1, g.row = 1;
    g.value = &pp.Phase_Cell[static_cast<std::size_t>(i)];
    static const char* names[] = {"a", "b", "c", "alpha", "beta", "gamma"};
    g.name = std::string("Cell ") + names[i];
    g.format = i < 3 ? "(f10.5)" : "(f10.2)";
    g.min = i < 3 ? 0.1 : 1.0, g.max = i < 3 ? 1000.0 : 179.0;
    cell.push_back(g);
  }
  for (int i = 0; i < 5; ++i) coded.push_back(value(Scales, 2 * i + 1, 1 + i));
  // The sixth scale factor breaks the run: slots 1 to 5 fill columns 1 to 9, but column 11 takes
  // slot 12, and slots 13 to 19 go to the extinction grid.
  coded.push_back(value(Scales, 11, 12));
  for (int i = 0; i < 7; ++i) coded.push_back(value(Extinction, 2 * i + 1, 13 + i));
  Fill_Values(E, cell);
  Fill_Values(E, coded);
  wkit::take_dialog_error();
  wkit::clear_error();
  Page_Loop loop;
  loop.dialog = Page;
  loop.help = "dialog_refphapatintensities.htm";
  loop.cells = [&] {
    Grid_Values all = cell;
    all.insert(all.end(), coded.begin(), coded.end());
    return all;
  };
  loop.all = [&](const char* state) { Set_All_States(coded, state); };
  loop.ok = [&] { return Store_Values(E, loop.cells()); };
  Run_Page(E, loop);
}

}  // namespace Ovrin
