// The frame of the atom pages that edit a copy of a phase's atoms (the
// magnetic and conical pages, the typed and modulated ones): the copy, the
// atom count of field 1356, the check before atoms are deleted, the names of
// a row, the store on OK and the page's loop.  A page type P derives from
// Atom_Work_Page and gives fill(), cells(n), field(msg), shortcut(button)
// and ok().
#pragma once

#include <string>
#include <vector>

#include "editor/refinement/page_protocol.h"
#include "editor/refinement/refinement_dialog.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/fortran_io.h"

namespace Ovrin {

struct Atom_Work_Page {
  static constexpr int Count = 1356;  // the number of atoms
  Editor_State& E;
  int ph, b;  // the phase and its atom offset
  std::vector<Run_Model::Atom_Record> work;
  int rows = 0;  // rows shown
  int Page, Atoms;

  Atom_Work_Page(Editor_State& e, int phase, int page, int atoms);
  // Parameter `slot` of atom i of the copy, in (column, row) of grid.
  Grid_Value cell(int grid, int column, int row, int i, int slot);
  int spin();  // the count shown, 0 to 500
  // A count n below the rows shown that would delete an atom which the model
  // still names: said in a box, the count put back; true.
  bool deletion_refused(int n);
  // Label (column 1) and species (column 2) of row i.
  void put_names(int i);
  void read_names(int i, Run_Model::Atom_Record& a);
  // The end of OK: the rows' refusals (`bad`, one "\r..." line each) named,
  // else the cells stored and the copy committed to the phase; on a failure
  // the copy is `before` again and false.
  bool store(const std::string& bad, const Grid_Values& cells, const std::vector<Run_Model::Atom_Record>& before);
};

// The page's loop until OK or Cancel: the count, the grids' own field
// changes and the shortcut buttons (1269 positions, 1509 Biso, 1510 the
// third grid; Fix All) go to the page.
template <class P>
void Run_Atom_Work_Page(Editor_State& E, P& page, const std::string& help) {
  if (!wkit::WDialogLoad(page.Page)) return;
  wkit::WDialogColour(Atom_Work_Page::Count, -1, 65535);
  wkit::WDialogRangeInteger(Atom_Work_Page::Count, 0, 500);
  wkit::WDialogTitle("Atoms Information: Phase " + fortran_io::write_I(page.ph, 2) + "  ");
  page.fill();
  wkit::take_dialog_error();
  wkit::clear_error();
  Page_Loop loop;
  loop.dialog = page.Page;
  loop.help = help;
  loop.cells = [&] { return page.cells(page.rows); };
  loop.field = [&](const wkit::Message& msg) { page.field(msg); };
  loop.all = [&](const char*) { page.shortcut(Fix_All_Button); };
  loop.button = [&](int button) {
    if (button == 1269 || button == 1509 || button == 1510) page.shortcut(button);
  };
  loop.ok = [&] { return page.ok(); };
  Run_Page(E, loop);
}

}  // namespace Ovrin
