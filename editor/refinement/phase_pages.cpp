// The pages of a phase: propagation vectors and further parameters.
#include <algorithm>

#include "editor/app/ovrin_window.h"
#include "editor/grids/value_code_grids.h"
#include "editor/refinement/page_protocol.h"
#include "editor/refinement/refinement_dialog.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/crystal/propagation_vectors/propagation_vectors.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/codes/parameter_names.h"

namespace Ovrin {
namespace {

using wkit::FieldState;

void enable(int field, bool on) { wkit::WDialogFieldState(field, on ? FieldState::Enabled : FieldState::Disabled); }

// n starts at 0, so a field that yields no number counts as zero rows.
int spin(int field) {
  int n = 0;
  wkit::WDialogGetInteger(field, n);
  return n;
}

// The row count is set first because the labels address rows 1 to n. write_I pads to three places,
// so row 7 of the vector grid reads "Vec #  7".
void label_rows(int grid, int n, const std::string& word) {
  wkit::WGridRows(grid, n);
  for (int i = 1; i <= n; ++i) wkit::WGridLabelRow(grid, i, word + fortran_io::write_I(i, 3));
}

}  // namespace

void Dialog_Ref_Propagation_Vectors(Editor_State& E, int ph) {
  if (!wkit::WDialogLoad(Propagation_Vector_Page)) return;
  auto& phase = E.Model.Phase(ph);
  wkit::WDialogColour(1347, -1, 65535);
  wkit::WDialogRangeInteger(1347, 0, 50);
  wkit::WDialogTitle("Propagation vectors: " + Page_Of("Phase ", ph));
  // The page's own copy of the vectors: the model takes them on OK.
  const bool minus = phase.K_Equiv_Flag == "Y";
  // With the flag "Y", Nvk also counts the -k partners, so half of it is shown: Nvk = 4 gives two
  // rows. The cap of 50 matches the spinner's range and the size of the arrays below.
  const int shown = std::min(minus ? phase.Nvk / 2 : phase.Nvk, 50);
  // Both arrays get their full 50 entries at once, because the cells hold pointers into them and
  // the spinner may rise to 50 while the page is open. Resizing them later would leave those
  // pointers dangling.
  std::vector<Run_Model::Vec3> k(50), code(50);
  for (int v = 0; v < shown && v < static_cast<int>(phase.Kvec.size()); ++v) {
    k[static_cast<std::size_t>(v)] = phase.Kvec[static_cast<std::size_t>(v)];
    if (v < static_cast<int>(phase.Kvec_Code.size())) code[static_cast<std::size_t>(v)] = phase.Kvec_Code[static_cast<std::size_t>(v)];
  }
  // Builds one cell per component of the first n vectors, pointing into k and code rather than
  // into the phase. It is called afresh for each reading, so n must stay within 50.
  auto cells_of = [&](int n) {
    Grid_Values cells;
    for (int v = 1; v <= n; ++v)
      for (int c = 1; c <= 3; ++c) {
        Grid_Value g;
        // Components 1, 2 and 3 land in columns 1, 3 and 5, which leaves a column beside each
        // value.
        g.grid = 1349, g.column = 2 * c - 1, g.row = v;
        g.value = &k[static_cast<std::size_t>(v - 1)][static_cast<std::size_t>(c - 1)];
        g.code = &code[static_cast<std::size_t>(v - 1)][static_cast<std::size_t>(c - 1)];
        g.name = Main_Codes::Kvector_Parameter_Name(ph, v, c);
        g.format = "(f12.5)";
        g.min = -99, g.max = 99;
        cells.push_back(g);
      }
    return cells;
  };
  if (phase.Nvk != 0) {
    wkit::WDialogPutInteger(1347, shown);
    if (minus) wkit::WDialogPutCheckBox(1348, 1);
    label_rows(1349, shown, "Vec #");
    Fill_Values(E, cells_of(shown));
  } else {
    // Without vectors the grid and the -k box start disabled; page.field enables them once the
    // spinner rises above 0.
    enable(1349, false);
    enable(1348, false);
  }
  wkit::clear_error();
  Page_Loop page;
  page.dialog = Propagation_Vector_Page;
  page.help = "dialog_refphapropvec.htm";
  // The spinner is read at each call, so the cells follow the number of vectors now on the page
  // and not the number it opened with.
  page.cells = [&] { return cells_of(spin(1347)); };
  page.field = [&](const wkit::Message& msg) {
    if (msg.value1 != 1347) return;
    const int n = spin(1347);
    enable(1349, n > 0);
    enable(1348, n > 0);
    if (n > 0) label_rows(1349, n, "Vec #");
  };
  // The cells are stored into k and code first, and the phase is written after the last check has
  // passed. A return of false therefore leaves the vectors and the flag of the phase as they were.
  page.ok = [&] {
    const int n = spin(1347);
    if (!Store_Values(E, cells_of(n))) return false;
    int box = 0;
    wkit::WDialogGetCheckBox(1348, box);
    // What the main program's reader refuses of a magnetic phase.
    if (std::abs(phase.Jbt) == 1 && n == 1 && box != 1) {
      // An empty lattice symbol is tested as primitive, "P". The test looks at k[0] alone because
      // it is reached with n = 1.
      const std::string latt = phase.SpG.Lattice_Symbol.empty() ? std::string("P") : phase.SpG.Lattice_Symbol;
      if (!TELK_Propagation_Vectors::K_Equiv_Minus_K(k[0], latt)) {
        Error_Box("K is not equivalent to -K and you have provided only a single vector: put Nvk=-1!");
        return false;
      }
    }
    const std::string flag = box == 1 ? "Y" : "N";
    // Three vectors with the box set give nvk = 6: entries 0 to 2 as typed, entries 3 to 5 their
    // opposites.
    const int nvk = box == 1 ? 2 * n : n;
    if (nvk != phase.Nvk || flag != phase.K_Equiv_Flag) E.Changed = true;
    // The model holds the -k partners after the vectors (values and codes opposite).
    const std::size_t total = static_cast<std::size_t>(nvk);
    // The three arrays are kept at the same length, and they must have it before the loop, which
    // writes up to index 2n - 1 when the box is set.
    phase.Kvec.resize(total);
    phase.Kvec_Code.resize(total);
    phase.Kvec_Num.resize(total);
    for (std::size_t v = 0; v < static_cast<std::size_t>(n); ++v) {
      phase.Kvec[v] = k[v];
      phase.Kvec_Code[v] = code[v];
      if (box == 1)
        for (std::size_t c = 0; c < 3; ++c) {
          // The partner of entry v sits n places further on. With n = 2, vector 0 at (0.5, 0,
          // 0.25) puts (-0.5, 0, -0.25) into entry 2.
          phase.Kvec[v + static_cast<std::size_t>(n)][c] = -k[v][c];
          phase.Kvec_Code[v + static_cast<std::size_t>(n)][c] = -code[v][c];
        }
    }
    phase.Nvk = nvk;
    phase.K_Equiv_Flag = flag;
    // The codes are numbered last, when the vectors, Nvk and the flag already agree with each
    // other.
    Number_Page_Codes(E.Model);
    return true;
  };
  Run_Page(E, page);
}

// Unlike the vector page, this one has no copy of its values: its cells point straight into the
// slots of the phase in pattern q, so Store_Values writes to the model itself.
void Dialog_Ref_Further(Editor_State& E, int ph, int q) {
  if (!wkit::WDialogLoad(Further_Page)) return;
  auto& phase = E.Model.Phase(ph);
  wkit::WDialogTitle("Futher Parameters: " + Page_Of("Phase ", ph) + "    " + Page_Of("Pattern ", q));
  wkit::WDialogColour(1274, -1, 65535);
  wkit::WDialogRangeInteger(1274, 0, 100);
  auto& slots = E.Model.In_Pattern(ph, q).Slots;
  // The room is reserved before any cell takes the address of a slot. The highest one needed is 97
  // + 100 = 197, for the spinner's upper limit.
  slots.Reserve(97 + 100);
  auto cells_of = [&](int n) {
    Grid_Values cells;
    for (int i = 1; i <= n; ++i) {
      Grid_Value g;
      g.grid = 1350, g.column = 2, g.row = i;
      // Parameter i lives in slot 97 + i, so the first is slot 98 and the tenth slot 107.
      g.value = &slots.Par(97 + i);
      g.code = &slots.Code(97 + i);
      g.name = Main_Codes::Phase_Pattern_Parameter_Name(E.Model, ph, 97 + i, q);
      g.format = "(f10.4)";
      g.min = -1.0e6, g.max = 1.0e6;
      cells.push_back(g);
    }
    return cells;
  };
  if (phase.Furth != 0) {
    wkit::WDialogPutInteger(1274, phase.Furth);
    label_rows(1350, phase.Furth, "Parameter #");
    // Column 1 holds the names, which lie outside cells_of and so are written and read by hand. A
    // parameter without a stored name gets an empty cell.
    for (int i = 1; i <= phase.Furth; ++i)
      wkit::WGridPutCellString(1350, 1, i, i <= static_cast<int>(phase.Further_Name.size())
                                               ? phase.Further_Name[static_cast<std::size_t>(i - 1)].substr(0, 14)
                                               : std::string());
    Fill_Values(E, cells_of(phase.Furth));
  } else {
    enable(1350, false);
  }
  wkit::clear_error();
  Page_Loop page;
  page.dialog = Further_Page;
  page.help = "dialog_refphapatfurther.htm";
  page.cells = [&] { return cells_of(spin(1274)); };
  page.field = [&](const wkit::Message& msg) {
    if (msg.value1 != 1274) return;
    const int n = spin(1274);
    enable(1350, n > 0);
    if (n > 0) label_rows(1350, n, "Parameter #");
  };
  page.ok = [&] {
    const int n = spin(1274);
    if (!Store_Values(E, cells_of(n))) return false;
    if (n != phase.Furth) E.Changed = true;
    phase.Furth = n;
    // The names are resized before the loop, which compares each with its old text. An added row
    // starts from an empty name, so leaving it blank counts as no change of name.
    phase.Further_Name.resize(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
      std::string name;
      wkit::WGridGetCellString(1350, 1, i, name);
      // Names are held to 14 characters without trailing blanks, so padding from the grid does not
      // pass for an edit.
      name = name.substr(0, 14);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      if (name != phase.Further_Name[static_cast<std::size_t>(i - 1)]) E.Changed = true;
      phase.Further_Name[static_cast<std::size_t>(i - 1)] = name;
    }
    wkit::clear_error();
    return true;
  };
  Run_Page(E, page);
}

}  // namespace Ovrin
