// The settings dialogs (resolution circles, zone axis, d_min, XYZ limits,
// cells, space group), the modeless dialogs (cells settings, ED planes,
// dynamic cell) and their events.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "lib/maths/strings/string_utilities.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "viewers/reciprocal-viewer/quelvane_window.h"
#include "lib/symmetry/spacegroups/sg_builders.h"
#include "lib/maths/strings/text_helpers.h"

namespace quelvane {

namespace {

namespace CM = TELK_Crystal_Metrics;
namespace CS = TELK_Crystallographic_Symmetry;

std::string lower(std::string t) {
  // The cast to unsigned char matters: std::tolower is undefined for a negative value, which a
  // plain char above 127 can be.
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t;
}

// Returns how many numbers GETNUM found, and the callers test that count before they use v. The
// integer copies in iv are required by the call and then dropped.
int numbers(const std::string& text, std::array<float, 20>& v) {
  std::array<int, 20> iv{};
  int n = 0;
  TELK_String_Utilities::GETNUM(text, v, iv, n);
  return n;
}

// Lengths get four decimals and angles three. Unit_Cells_Dialog shows this text and parses it
// again on OK, so a cell accepted without editing is rebuilt from the rounded numbers.
std::string cell_text(const CM::Cell_Type& c) {
  char b[120];
  std::snprintf(b, sizeof b, "%10.4f%10.4f%10.4f%9.3f%9.3f%9.3f", c.Cell_Len[0], c.Cell_Len[1], c.Cell_Len[2],
                c.Cell_Ang[0], c.Cell_Ang[1], c.Cell_Ang[2]);
  return text::strip(b, " \t\r");
}

// A cell from six numbers; false (and a message) when the cell module refuses it.
bool make_cell(const std::array<float, 20>& v, CM::Cell_Type& cell) {
  // The error state is module-wide, so it is reset first; a refusal left from an earlier cell
  // would otherwise be taken for this one.
  CM::Init_Err_Crys();
  CM::Cell_Type c;
  CM::Set_Crystal_Cell({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, c);
  if (CM::Crys_Err_Flag) {
    Error_Message(CM::Crys_Err_Text.empty() ? " Bad cell parameters " : CM::Crys_Err_Text);
    return false;
  }
  // The cell is built in a local and copied here after the check, so a refused set of numbers
  // leaves the caller's cell as it was.
  cell = c;
  return true;
}

bool set_space_group(Frame_State& F, const std::string& text) {
  // Filled as a local first: an unknown symbol, or a group without operators, gives a message and
  // leaves F.V.Space_Group unchanged.
  CS::Space_Group_Type sg;
  CS::Init_Err_Symm();
  CS::Set_SpaceGroup(text, sg);
  if (CS::Symm_Error_Flag || sg.Num_Ops <= 0) {
    Error_Message(CS::Symm_Error_Text.empty() ? "The space group " + text + " is not known" : CS::Symm_Error_Text);
    return false;
  }
  F.V.Space_Group = sg;
  return true;
}

// Button 1 is the accepting one. After a modal dialog closes by another button, the callers skip
// reading its fields.
bool exit_ok() { return wkit::dialog_exit_button() == 1; }

// ---- Dynamic cell: parameters a, b, c, alpha, beta, gamma (0-5)
const int kLeft[6] = {1513, 1514, 1516, 1515, 1518, 1517}, kRight[6] = {1524, 1523, 1522, 1521, 1520, 1519};
// Looked up by parameter because these ids do not follow the parameter order: c (2) is 1510 but
// alpha (3) is 1509. The value fields (1051 + p) and trackbars (1057 + p) are in order and are
// computed instead.
const int kFine[6] = {1507, 1508, 1510, 1509, 1511, 1512};

// Writes F.dynamic_cell to the fields, so it also shows dependent values that the program has set
// itself, such as b following a.
void Put_Dynamic_Cell_Values(const Frame_State& F) {
  wkit::WDialogSelect(115);
  wkit::WDialogPutString(1050, text::strip(F.V.Space_Group.HM_Symbol, " \t\r"));
  for (int p = 0; p < 6; ++p) wkit::WDialogPutReal(1051 + p, F.dynamic_cell[static_cast<std::size_t>(p)], p < 3 ? "(f12.4)" : "(f10.3)");
}

// The free parameters of a crystal system; an unknown system has none.
std::array<bool, 6> free_parameters(const std::string& system, bool& known) {
  // Case and outer blanks are ignored here, unlike in Trackbar_Step, which compares the system
  // names exactly.
  const std::string s = lower(text::strip(system, " \t\r"));
  known = true;
  if (s == "triclinic") return {true, true, true, true, true, true};
  if (s == "monoclinic") return {true, true, true, false, true, false};
  if (s == "orthorhombic") return {true, true, true, false, false, false};
  // Only a and c are free here; b follows a, and the angles are fixed by dependent_values.
  if (s == "tetragonal" || s == "trigonal" || s == "hexagonal") return {true, false, true, false, false, false};
  if (s == "cubic") return {true, false, false, false, false, false};
  known = false;
  // Every flag is false here. The caller needs known to tell this from a real system, since each
  // known system has at least a free.
  return {};
}

// Overwrites the parameters that the crystal system fixes, the counterpart of free_parameters.
// With a cubic system and a = 5.4, b and c become 5.4 and the three angles 90. Triclinic and
// unknown systems pass through unchanged.
void dependent_values(const std::string& system, std::array<float, 6>& c) {
  const std::string s = lower(text::strip(system, " \t\r"));
  // Beta (index 4) is left alone, as it is the free angle of the monoclinic system.
  if (s == "monoclinic") c[3] = c[5] = 90;
  else if (s == "orthorhombic") c[3] = c[4] = c[5] = 90;
  else if (s == "tetragonal") c[1] = c[0], c[3] = c[4] = c[5] = 90;
  else if (s == "trigonal" || s == "hexagonal") c[1] = c[0], c[3] = c[4] = 90, c[5] = 120;
  else if (s == "cubic") c[1] = c[2] = c[0], c[3] = c[4] = c[5] = 90;
}

// Turns a trackbar position into a new parameter value and shows it. Apply_Dynamic_Cell, called
// next by the event handler, reads the value back from the fields, so the text fields must be
// written here as well as F.dynamic_cell.
void Trackbar_Step(Frame_State& F, int p) {
  int t = 0;
  wkit::WDialogGetTrackbar(1057 + p, t);
  auto move = [&](int q, int pos) {
    const auto i = static_cast<std::size_t>(q);
    // The change is taken from the reference and not from the current value, so repeated steps do
    // not add up. With a reference of 10 and position 50, a percent value of 100 gives 10 * (0.5 +
    // 1) = 15, and 1000 gives 10.5.
    F.dynamic_cell[i] = F.dynamic_cell_reference[i] * (static_cast<float>(pos) / F.dynamic_percent[i] + 1.0f);
    wkit::WDialogPutReal(1051 + q, F.dynamic_cell[i], q < 3 ? "(f12.4)" : "(f10.3)");
  };
  const std::string s = text::strip(F.crystal_system_text, " \t\r");  // exact names, as written
  const bool tri = s == "Triclinic", mono = s == "Monoclinic", ortho = s == "Orthorhombic";
  const bool uni = s == "Tetragonal" || s == "Trigonal" || s == "Hexagonal", cubic = s == "Cubic";
  switch (p) {
    case 0:
      if (tri || mono || ortho) move(0, t);
      else if (uni) {
        // b must equal a in these systems, so its trackbar and field are moved along with those of
        // a.
        move(0, t), wkit::WDialogPutTrackbar(1058, t);
        F.dynamic_cell[1] = F.dynamic_cell[0];
        wkit::WDialogPutReal(1052, F.dynamic_cell[1], "(f12.4)");
      } else if (cubic) {
        move(0, t), wkit::WDialogPutTrackbar(1058, t), wkit::WDialogPutTrackbar(1059, t);
        F.dynamic_cell[1] = F.dynamic_cell[2] = F.dynamic_cell[0];
        wkit::WDialogPutReal(1052, F.dynamic_cell[1], "(f12.4)");
        wkit::WDialogPutReal(1053, F.dynamic_cell[2], "(f12.4)");
      }
      break;
    case 1:
      // In the tetragonal, trigonal, hexagonal and cubic systems b depends on a, so a step of its
      // own trackbar is ignored.
      if (tri || mono || ortho) move(1, t);
      break;
    case 2:
      if (tri || mono || ortho || uni) move(2, t);
      break;
    case 4:
      if (tri || mono) move(4, t);
      break;
    default:
      // Reached for alpha (3) and gamma (5), which are free in the triclinic system alone.
      if (tri) move(p, t);
      break;
  }
}

void Fine_Switch(Frame_State& F, int p) {
  const auto i = static_cast<std::size_t>(p);
  int on = 0;
  wkit::WDialogGetCheckBox(kFine[p], on);
  // The current value becomes the new reference and the trackbar returns to zero. Changing the
  // scale with the old reference and position would make the parameter jump at the next step.
  F.dynamic_cell_reference[i] = F.dynamic_cell[i];
  wkit::WDialogPutTrackbar(1057 + p, 0);
  const bool length = p < 3;
  // This is the divisor of the trackbar position in Trackbar_Step, so a larger number means a
  // finer step: for a length, position 100 is +100% at 100 but +10% at 1000.
  F.dynamic_percent[i] = on ? (length ? 1000.0f : 200.0f) : 100.0f;
  const std::string text = on ? (length ? "10%" : "20%") : "100%";
  wkit::WDialogPutString(kLeft[p], "-" + text);
  wkit::WDialogPutString(kRight[p], "+" + text);
}

// Redraws after a change of cell. The status texts are touched only when a file is open, and the
// 2D view is tested first, so at most one view is recomputed.
void Refresh_For_Cell(Frame_State& F) {
  if (File_Open(F)) Show_Cell_Status(F), Show_Space_Group_Status(F);
  if (F.view_2d) Recompute_Plane(F);
  else if (F.view_3d) Recompute_3D_View(F);
}

}  // namespace

// ---- Resolution circles (dialog 103)

void Resolution_Circles_Dialog(Frame_State& F) {
  constexpr int G = 1009;
  if (!wkit::WDialogLoad(103)) return;
  // Colours are edited in this copy and stored in F on OK, so leaving the dialog another way drops
  // them.
  std::array<unsigned, 10> working = F.circle_colours;
  // The ten circles fill two blocks of five rows, the second shifted by five columns. Slot 7 with
  // column 2 gives column 2 + 5 = 7 and row 7 % 5 + 1 = 3. Within a block the columns are number,
  // on/off box, d, colour and colour chooser.
  auto slot_cell = [](int slot, int col) { return std::pair<int, int>{col + (slot >= 5 ? 5 : 0), slot % 5 + 1}; };
  wkit::WDialogPutReal(1005, F.V.D_min, "(f10.4)");
  for (int r = 1; r <= 5; ++r) {
    wkit::WGridPutCellString(G, 1, r, std::to_string(r));
    wkit::WGridPutCellString(G, 6, r, std::to_string(r + 5));
  }
  for (std::size_t i = 0; i < F.circles.size() && i < 10; ++i) {
    const int slot = static_cast<int>(i);
    working[i] = F.circles[i].colour;
    auto [c, r] = slot_cell(slot, 2);
    wkit::WGridPutCellCheckBox(G, c, r, 1);
    wkit::WGridPutCellReal(G, c + 1, r, F.circles[i].d, "(f8.4)");
    wkit::WGridColourCell(G, c + 2, r, -1, static_cast<long>(working[i]));
  }
  wkit::WDialogShow(wkit::DefaultPosition, wkit::DefaultPosition, wkit::DialogMode::SemiModeless);
  // Starts as cancel, so a close request that ends the loop stores nothing.
  int answer = 2;
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    if (m.kind == wkit::MessageKind::PushButton && m.value2 == 103) {
      if (m.value1 == 1 || m.value1 == 2) {
        answer = m.value1;
        break;
      }
      continue;
    }
    // A request for window 0 is posted again because this loop has consumed it and the main loop
    // still has to see it.
    if (m.kind == wkit::MessageKind::CloseRequest) {
      if (m.window == 0) wkit::post_message(m);  // the program ends after the dialog
      break;
    }
    // The dialog runs its own message loop, so exposed parts of the plot must be repainted from
    // here while it is open.
    if (m.kind == wkit::MessageKind::Expose && m.window == F.plot_window) Repaint_View(F);
    int col = 0, row = 0;
    if (m.kind != wkit::MessageKind::FieldChanged || m.value2 != 103 || !wkit::grid_message_cell(m, col, row)) continue;
    wkit::WDialogSelect(103);
    // The inverse of slot_cell: column 7, row 3 gives 5 + 3 - 1 = slot 7.
    const int slot = (col > 5 ? 5 : 0) + row - 1;
    const int base = col > 5 ? 5 : 0;
    if (col - base == 2) {
      int on = 0;
      wkit::WGridGetCellCheckBox(G, col, row, on);
      // Switching a circle off passes -1 instead of its colour, but working keeps the colour, so
      // it comes back when the box is ticked again.
      wkit::WGridColourCell(G, base + 4, row, -1, on ? static_cast<long>(working[static_cast<std::size_t>(slot)]) : -1);
    } else if (col - base == 5) {
      int on = 0;
      wkit::WGridGetCellCheckBox(G, col, row, on);
      if (!on) continue;
      // This box serves as a push button: it is cleared at once so that the next click ticks it
      // again. A change that finds it clear is skipped above.
      wkit::WGridPutCellCheckBox(G, col, row, 0);
      long colour = static_cast<long>(working[static_cast<std::size_t>(slot)]);
      if (wkit::WSelectColour(colour) && colour >= 0) {
        working[static_cast<std::size_t>(slot)] = static_cast<unsigned>(colour);
        // The colour chooser ran in between, so this dialog is selected again before its grid is
        // written.
        wkit::WDialogSelect(103);
        wkit::WGridColourCell(G, base + 4, row, -1, colour);
      }
    }
  }
  wkit::WDialogSelect(103);
  if (answer == 1) {
    double d = 0;
    // A value that cannot be read, or is zero or negative, leaves D_min as it was.
    if (wkit::WDialogGetReal(1005, d) && wkit::take_dialog_error() == wkit::DialogError::None && d > 0)
      F.V.D_min = static_cast<float>(d);
    wkit::take_dialog_error();
    // The list is rebuilt from the ticked slots without gaps, so circles ticked in slots 0 and 3
    // appear in slots 0 and 1 when the dialog opens again.
    F.circles.clear();
    for (int slot = 0; slot < 10; ++slot) {
      auto [c, r] = slot_cell(slot, 2);
      int on = 0;
      wkit::WGridGetCellCheckBox(G, c, r, on);
      if (!on) continue;
      double dv = 0;
      // Clears an error left by an earlier field, so that the check after the read concerns this
      // cell alone. The other grid readers below follow the same pattern.
      wkit::take_dialog_error();
      wkit::WGridGetCellReal(G, c + 1, r, dv);
      // A ticked circle whose d cannot be read is left out of the list.
      if (wkit::take_dialog_error() != wkit::DialogError::None) continue;
      F.circles.push_back({working[static_cast<std::size_t>(slot)], static_cast<float>(dv)});
    }
    F.circle_colours = working;
  }
  wkit::WDialogUnload(103);
}

// ---- Zone axis (dialog 105)

int Zone_Axis_Dialog(Frame_State& F) {
  // Returns 0 when a new zone is set, 1 when the direction has no basis, and -1 when nothing
  // usable was given: a cancel, blank text or fewer than three numbers.
  if (!wkit::WDialogLoad(105)) return -1;
  wkit::WDialogShow(wkit::DefaultPosition, wkit::DefaultPosition, wkit::DialogMode::Modal);
  int result = -1;
  std::string text;
  if (exit_ok()) wkit::WDialogGetString(1034, text);
  wkit::WDialogUnload(105);
  if (text::strip(text, " \t\r").empty()) return -1;
  std::array<float, 20> v{};
  if (numbers(text.substr(0, 40), v) < 3) return -1;
  // The casts cut towards zero, so 1.9 is taken as 1.
  const IVec3 uvw{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2])};
  // A direction without a basis ([0 0 0] among them) is told by the result alone.
  CM::Zone_Basis_Type zone;
  bool found = false;
  CM::Get_Basis_from_UVW(F.V.D_min, uvw, F.V.Cells[0], zone, found);
  // The zone fields of F are written after this test, so a failed direction keeps the previous
  // zone and view axis.
  if (!found) return 1;
  F.zone_uvw = uvw;
  F.zone_basis1 = zone.Vec1;
  F.zone_basis2 = zone.Vec2;
  F.view_axis = 4;
  result = 0;
  return result;
}

// ---- Resolution and wavelength (dialog 110)

int D_Min_Dialog(Frame_State& F) {
  if (!wkit::WDialogLoad(110)) return -1;
  wkit::WDialogPutReal(1040, F.V.D_min, "(f10.4)");
  wkit::WDialogPutReal(1065, F.V.D_max, "(f10.4)");
  wkit::WDialogPutReal(1041, F.V.Wavelength, "(f10.5)");
  const float old = F.V.D_min;
  wkit::WDialogShow(wkit::DefaultPosition, wkit::DefaultPosition, wkit::DialogMode::Modal);
  int result = -1;
  if (exit_ok()) {
    double d = old, dm = F.V.D_max, w = F.V.Wavelength;
    wkit::WDialogGetReal(1040, d);
    wkit::WDialogGetReal(1065, dm);
    wkit::WDialogGetReal(1041, w);
    wkit::take_dialog_error();
    // Written as a negation so that a NaN is refused too. The test comes before the three
    // assignments, so a refused D_min also leaves D_max and the wavelength unchanged, and the
    // result stays -1.
    if (!(d > 0)) {
      Error_Message("The value of D_MIN must be positive");
    } else {
      F.V.D_min = static_cast<float>(d);
      F.V.D_max = static_cast<float>(dm);
      F.V.Wavelength = static_cast<float>(w);
      // A smaller D_min reaches further into reciprocal space, so the limits are reset to fit:
      // from 1.0 to 0.5 they become -2 and 2. A larger D_min keeps the limits, including those set
      // by hand.
      if (F.V.D_min < old)
        for (int i = 0; i < 3; ++i) F.V.Xyz_Limits[i] = -1.0f / F.V.D_min, F.V.Xyz_Limits[i + 3] = 1.0f / F.V.D_min;
      result = 0;
    }
  }
  wkit::WDialogUnload(110);
  return result;
}

// ---- XYZ limits (dialog 116)

int XYZ_Limits_Dialog(Frame_State& F) {
  constexpr int G = 1063;
  if (!wkit::WDialogLoad(116)) return -1;
  const char* rows[3] = {"X", "Y", "Z"};
  for (int r = 0; r < 3; ++r) {
    wkit::WGridLabelRow(G, r + 1, rows[r]);
    // Xyz_Limits holds the three minima in 0 to 2 and the three maxima in 3 to 5, so Y runs from
    // element 1 to element 4.
    wkit::WGridPutCellReal(G, 1, r + 1, F.V.Xyz_Limits[r], "(f10.4)");
    wkit::WGridPutCellReal(G, 2, r + 1, F.V.Xyz_Limits[r + 3], "(f10.4)");
  }
  wkit::WDialogShow(wkit::DefaultPosition, wkit::DefaultPosition, wkit::DialogMode::Modal);
  int result = -1;
  if (exit_ok()) {
    int def = 0;
    wkit::WDialogGetCheckBox(1064, def);
    for (int r = 0; r < 3; ++r) {
      // The default box wins over whatever is in the grid: with D_min = 0.8 the limits on the
      // three axes become -1.25 and 1.25.
      if (def) {
        F.V.Xyz_Limits[r] = -1.0f / F.V.D_min, F.V.Xyz_Limits[r + 3] = 1.0f / F.V.D_min;
        continue;
      }
      for (int c = 0; c < 2; ++c) {
        double v = 0;
        wkit::take_dialog_error();
        wkit::WGridGetCellReal(G, c + 1, r + 1, v);
        // Column c picks minimum or maximum, so the Z maximum (r = 2, c = 1) goes to element 5. An
        // unreadable cell keeps its old limit.
        if (wkit::take_dialog_error() == wkit::DialogError::None) F.V.Xyz_Limits[r + 3 * c] = static_cast<float>(v);
      }
    }
    result = 0;
  }
  wkit::WDialogUnload(116);
  return result;
}

// ---- Unit cells (dialog 111) and space group (dialog 109)

int Unit_Cells_Dialog(Frame_State& F) {
  if (!wkit::WDialogLoad(111)) return -1;
  auto& V = F.V;
  wkit::WDialogPutString(1042, cell_text(V.Cells[0]));
  if (V.N_Cells > 1) wkit::WDialogPutString(1043, cell_text(V.Cells[1]));
  if (V.N_Cells > 2) wkit::WDialogPutString(1045, cell_text(V.Cells[2]));
  const CM::Cell_Type first = V.Cells[0];  // cell 1 as it was: a refused cell 2 or 3 takes it
  wkit::WDialogShow(wkit::DefaultPosition, wkit::DefaultPosition, wkit::DialogMode::Modal);
  int result = -1;
  if (exit_ok()) {
    result = 0;
    int multiple = 0;
    std::string t1, t2, t3;
    wkit::WDialogGetCheckBox(1044, multiple);
    wkit::WDialogGetString(1042, t1);
    wkit::WDialogGetString(1043, t2);
    wkit::WDialogGetString(1045, t3);
    std::array<float, 20> v{};
    if (!text::strip(t1, " \t\r").empty()) {
      if (numbers(t1, v) < 6) Error_Message("6 real numbers should be given for the cell parameters");
      else make_cell(v, V.Cells[0]);
    }
    if (multiple) {
      if (!text::strip(t2, " \t\r").empty() && numbers(t2, v) >= 6) {
        if (!make_cell(v, V.Cells[1])) V.Cells[1] = first;
        V.N_Cells = 2;
      }
      if (!text::strip(t3, " \t\r").empty() && numbers(t3, v) >= 6) {
        if (!make_cell(v, V.Cells[2])) V.Cells[2] = first;
        V.N_Cells = 3;
      }
    }
  }
  wkit::WDialogUnload(111);
  // Run after a cancel as well, since it stands outside the OK branch; the axes are rebuilt from
  // whatever cells V now holds.
  Set_Cell_Axes(V);
  if (File_Open(F)) Show_Cell_Status(F);  // without a file the status stays blank
  return result;
}

int Space_Group_Dialog(Frame_State& F) {
  if (!wkit::WDialogLoad(109)) return -1;
  wkit::WDialogPutString(1039, text::strip(F.V.Space_Group.HM_Symbol, " \t\r"));
  wkit::WDialogShow(wkit::DefaultPosition, wkit::DefaultPosition, wkit::DialogMode::Modal);
  int result = -1;
  if (exit_ok()) {
    std::string t;
    wkit::WDialogGetString(1039, t);
    t = text::strip(t.substr(0, 30), " \t\r");
    result = 0;
    // The result is already 0 here: it tells that OK was pressed, not that the group changed.
    // Blank text or an unknown symbol keeps the old group.
    if (!t.empty()) set_space_group(F, t);
  }
  wkit::WDialogUnload(109);
  if (File_Open(F)) Show_Space_Group_Status(F);
  return result;
}

// ---- Dynamic cell (dialog 115)

void Open_Dynamic_Cell_Dialog(Frame_State& F) {
  // A dialog that is already open is unloaded first, so opening it again starts from cell 1 with
  // the trackbars at zero.
  if (F.dynamic_dialog_open) wkit::WDialogUnload(115);
  if (!wkit::WDialogLoad(115)) return;
  for (int p = 0; p < 6; ++p) {
    wkit::WDialogPutString(kLeft[p], "-100%");
    wkit::WDialogPutString(kRight[p], "+100%");
    wkit::WDialogPutCheckBox(kFine[p], 0);
    wkit::WDialogPutTrackbar(1057 + p, 0);
  }
  F.dynamic_percent = {100, 100, 100, 100, 100, 100};
  F.crystal_system_text = text::strip(F.V.Space_Group.Crystal_Sys, " \t\r");
  const auto& c = F.V.Cells[0];
  F.dynamic_cell = {c.Cell_Len[0], c.Cell_Len[1], c.Cell_Len[2], c.Cell_Ang[0], c.Cell_Ang[1], c.Cell_Ang[2]};
  // The trackbars stand at zero, so the reference has to equal the cell shown; Trackbar_Step
  // scales from it.
  F.dynamic_cell_reference = F.dynamic_cell;
  Put_Dynamic_Cell_Values(F);
  Set_Dynamic_Cell_Fields(F);
  wkit::WDialogShow(wkit::DefaultPosition, wkit::DefaultPosition, wkit::DialogMode::Modeless);
  F.dynamic_dialog_open = true;
  wkit::clear_messages();  // the fields filled above are no user's changes
}

void Set_Dynamic_Cell_Fields(Frame_State& F) {
  wkit::WDialogSelect(115);
  wkit::WDialogPutString(1050, text::strip(F.V.Space_Group.HM_Symbol, " \t\r"));
  // Trackbars and fine boxes are locked first, then opened again for the free parameters. With an
  // unknown system the function returns in between and they stay locked.
  for (int p = 0; p < 6; ++p) {
    wkit::WDialogFieldState(1057 + p, wkit::FieldState::Disabled);
    wkit::WDialogFieldState(kFine[p], wkit::FieldState::ReadOnly);
  }
  bool known = false;
  const auto free = free_parameters(F.crystal_system_text, known);
  if (!known) return;
  for (int p = 0; p < 6; ++p) {
    const auto st = free[static_cast<std::size_t>(p)] ? wkit::FieldState::Enabled : wkit::FieldState::ReadOnly;
    wkit::WDialogFieldState(1051 + p, st);
    if (free[static_cast<std::size_t>(p)]) {
      wkit::WDialogFieldState(1057 + p, wkit::FieldState::Enabled);
      wkit::WDialogFieldState(kFine[p], wkit::FieldState::Enabled);
    }
  }
}

void Apply_Dynamic_Cell(Frame_State& F) {
  wkit::WDialogSelect(115);
  std::string sym;
  wkit::WDialogGetString(1050, sym);
  sym = text::strip(sym.substr(0, 80), " \t\r");
  // The comparison ignores case, so the group is not looked up again at each trackbar step. The
  // group is settled before the values because dependent_values needs its crystal system.
  if (!sym.empty() && lower(sym) != lower(text::strip(F.V.Space_Group.HM_Symbol, " \t\r"))) set_space_group(F, sym);
  F.crystal_system_text = text::strip(F.V.Space_Group.Crystal_Sys, " \t\r");
  // Selected again because set_space_group may have shown a message since the first selection.
  wkit::WDialogSelect(115);
  for (int p = 0; p < 6; ++p) {
    double v = 0;
    wkit::take_dialog_error();
    wkit::WDialogGetReal(1051 + p, v);
    if (wkit::take_dialog_error() == wkit::DialogError::None) F.dynamic_cell[static_cast<std::size_t>(p)] = static_cast<float>(v);
  }
  // Must follow the reading of the fields, or the old text of a dependent field would overwrite
  // the value that the system demands.
  dependent_values(F.crystal_system_text, F.dynamic_cell);
  std::array<float, 20> v{};
  std::copy(F.dynamic_cell.begin(), F.dynamic_cell.end(), v.begin());
  // When the cell is refused, cell 1 and its axes stay as they were and nothing is redrawn.
  if (!make_cell(v, F.V.Cells[0])) return;
  Put_Dynamic_Cell_Values(F);
  const Mat3 turn = F.axes_matrix;  // the view keeps its rotation and zoom
  Set_Cell_Axes(F.V);
  for (int k = 0; k < 4; ++k) {
    const Vec3 a = F.V.Cell_Axes[0][static_cast<std::size_t>(k)];
    Vec3 r{};
    // Set_Cell_Axes has just made the axes anew from the cell, so the matrix saved above is
    // applied to them: r = turn * a, row by row.
    for (int i = 0; i < 3; ++i) r[i] = turn[i][0] * a[0] + turn[i][1] * a[1] + turn[i][2] * a[2];
    F.V.Cell_Axes[0][static_cast<std::size_t>(k)] = F.V.Cell_Axes_View[0][static_cast<std::size_t>(k)] = r;
  }
  Refresh_For_Cell(F);
}

// ---- Reciprocal cells settings (dialog 106)

void Show_Cells_Settings(Frame_State& F) {
  if (!wkit::WDialogLoad(106)) return;
  // At least one cell is shown, even when N_Cells is zero; the columns after the last cell are
  // made read-only below.
  const int n = std::max(1, F.V.N_Cells);
  for (int c = 1; c <= n; ++c) {
    wkit::WGridPutCellCheckBox(1035, c, 1, F.cell_shown[static_cast<std::size_t>(c - 1)] ? 1 : 0);
    wkit::WGridPutCellCheckBox(1036, c, 1, F.cell_moves[static_cast<std::size_t>(c - 1)] ? 1 : 0);
  }
  for (int c = n + 1; c <= 6; ++c) {
    wkit::WGridStateCell(1035, c, 1, wkit::FieldState::ReadOnly);
    wkit::WGridStateCell(1036, c, 1, wkit::FieldState::ReadOnly);
  }
  static const char* kRows[6] = {"Cell 1 min", "Cell 1 max", "Cell 2 min", "Cell 2 max", "Cell 3 min", "Cell 3 max"};
  for (int r = 1; r <= 6; ++r) {
    wkit::WGridLabelRow(1046, r, kRows[r - 1]);
    // Two rows belong to one cell, minimum then maximum, and its six numbers are stored as min,
    // max pairs per axis. Row 4 (cell 2 max) and a = 1 give cell_ranges[1][3]. Read_Cells_Ranges
    // uses the same layout.
    const auto& cr = F.cell_ranges[static_cast<std::size_t>((r - 1) / 2)];
    for (int a = 0; a < 3; ++a) wkit::WGridPutCellInteger(1046, a + 1, r, cr[static_cast<std::size_t>(2 * a + (r - 1) % 2)]);
  }
  wkit::WDialogShow(wkit::DefaultPosition, wkit::DefaultPosition, wkit::DialogMode::Modeless);
  F.cell_dialog_open = true;
  wkit::clear_messages();
}

void Read_Cells_Ranges(Frame_State& F) {
  wkit::WDialogSelect(106);
  for (int c = 0; c < std::max(1, F.V.N_Cells); ++c) {
    std::array<int, 6> r = F.cell_ranges[static_cast<std::size_t>(c)];
    bool ok = true;
    for (int row = 0; row < 2; ++row)
      for (int a = 0; a < 3; ++a) {
        int v = 0;
        wkit::take_dialog_error();
        wkit::WGridGetCellInteger(1046, a + 1, 2 * c + row + 1, v);
        if (wkit::take_dialog_error() != wkit::DialogError::None) ok = false;
        r[static_cast<std::size_t>(2 * a + row)] = v;
      }
    // A range is taken over whole or not at all: one unreadable number among the six keeps the old
    // range of that cell, while the other cells are still updated.
    if (ok) F.cell_ranges[static_cast<std::size_t>(c)] = r;
  }
}

// ---- Electron-diffraction planes (dialog 112)

void Show_ED_Planes_Table(Frame_State& F) {
  constexpr int G = 1043;
  if (!wkit::WDialogLoad(112)) return;
  auto& V = F.V;
  for (int i = 0; i < V.N_ED_Planes && i < Max_ED_Planes; ++i) {
    const auto& p = V.ED_Planes[static_cast<std::size_t>(i)];
    char b[80];
    std::snprintf(b, sizeof b, "%8.4f %8.4f %8.3f", p.u1_module, p.u2_module, p.u_angle);
    wkit::WGridPutCellString(G, 1, i + 1, text::strip(V.ED_Labels[static_cast<std::size_t>(i)], " \t\r"));
    wkit::WGridPutCellString(G, 2, i + 1, text::strip(b, " \t\r"));
    wkit::WGridPutCellCheckBox(G, 3, i + 1, p.active ? 1 : 0);
    wkit::WGridPutCellReal(G, 4, i + 1, p.ref_angle, "(f8.3)");
  }
  // The upper bound is held at 1 or more so that the range stays valid when there are no planes.
  wkit::WDialogRangeInteger(1049, 1, std::max(1, V.N_ED_Planes));
  wkit::WDialogShow(wkit::DefaultPosition, wkit::DefaultPosition, wkit::DialogMode::Modeless);
  wkit::clear_messages();
}

// Takes the planes' state from the grid, then redraws. Handlers that change the selection
// therefore write the grid boxes first and call this afterwards.
void Apply_ED_Planes_Table(Frame_State& F) {
  constexpr int G = 1043;
  wkit::WDialogSelect(112);
  auto& V = F.V;
  for (int i = 0; i < V.N_ED_Planes && i < Max_ED_Planes; ++i) {
    auto& p = V.ED_Planes[static_cast<std::size_t>(i)];
    int on = 0;
    wkit::WGridGetCellCheckBox(G, 3, i + 1, on);
    p.active = on != 0;
    // An inactive plane keeps its old reference angle, even if the text in the grid has changed.
    if (!p.active) continue;
    double a = 0;
    wkit::take_dialog_error();
    wkit::WGridGetCellReal(G, 4, i + 1, a);
    if (wkit::take_dialog_error() == wkit::DialogError::None) p.ref_angle = static_cast<float>(a);
  }
  Update_View_Matrix(F);
  Set_ED_Points(V, F.orientation);
  Select_Window_Drawing(F);
  Draw_3D_View(F);
}

// ---- Events of the modeless dialogs

void Dialog_Field_Changed(Frame_State& F, const wkit::Message& m) {
  const int id = m.value1, dialog = m.value2;
  // Typing in a text field is not a change until it is finished.
  if ((id == 1050 || (id >= 1051 && id <= 1056)) && m.value3 != id) return;
  switch (dialog) {
    case 106: {
      wkit::WDialogSelect(106);
      // Both grids have one row with a column per cell; the id decides whether the box means shown
      // or moving.
      if (id == 1035 || id == 1036) {
        for (int c = 0; c < std::max(1, F.V.N_Cells); ++c) {
          int on = 0;
          wkit::WGridGetCellCheckBox(id, c + 1, 1, on);
          (id == 1035 ? F.cell_shown : F.cell_moves)[static_cast<std::size_t>(c)] = on != 0;
        }
      } else if (id == 1046) {
        Read_Cells_Ranges(F);
      } else {
        return;
      }
      if (F.view_3d) {
        Select_Window_Drawing(F);
        Draw_3D_View(F);
      }
      return;
    }
    case 112: {
      wkit::WDialogSelect(112);
      const int n = std::min(F.V.N_ED_Planes, Max_ED_Planes);
      if (id == 1043) return Apply_ED_Planes_Table(F);
      int on = 0;
      // Boxes 1047 (activate every plane) and 1048 (keep just one) exclude each other, so ticking
      // one clears the other. Clearing a box by hand leaves the rows as they are.
      if (id == 1047) {
        wkit::WDialogGetCheckBox(1047, on);
        if (on) {
          wkit::WDialogPutCheckBox(1048, 0);
          for (int r = 1; r <= n; ++r) wkit::WGridPutCellCheckBox(1043, 3, r, 1);
        }
        return Apply_ED_Planes_Table(F);
      }
      if (id == 1048) {
        wkit::WDialogGetCheckBox(1048, on);
        if (on) {
          wkit::WDialogPutCheckBox(1047, 0);
          for (int r = 1; r <= n; ++r) wkit::WGridPutCellCheckBox(1043, 3, r, 0);
          int keep = 1;
          wkit::WDialogGetInteger(1049, keep);
          wkit::take_dialog_error();
          // With 4 planes and 3 in field 1049, row 3 alone stays ticked. A number outside 1 to n
          // leaves no plane active.
          if (keep >= 1 && keep <= n) wkit::WGridPutCellCheckBox(1043, 3, keep, 1);
        }
        return Apply_ED_Planes_Table(F);
      }
      return;
    }
    case 115: {
      wkit::WDialogSelect(115);
      if (id == 1050) {
        // Apply comes first because it updates crystal_system_text, from which the next call
        // decides which fields are free.
        Apply_Dynamic_Cell(F);  // a new symbol sets the fields of its system
        Set_Dynamic_Cell_Fields(F);
        return;
      }
      if (id >= 1057 && id <= 1062) {
        Trackbar_Step(F, id - 1057);
        return Apply_Dynamic_Cell(F);
      }
      // A typed value takes effect with the next trackbar step or symbol.
      for (int p = 0; p < 6; ++p)
        if (id == kFine[p]) return Fine_Switch(F, p);
      return;
    }
    default: return;
  }
}

void Dialog_Button(Frame_State& F, const wkit::Message& m) {
  const int id = m.value1, dialog = m.value2;
  // The flags must follow the unloading: Open_Dynamic_Cell_Dialog, for one, relies on
  // dynamic_dialog_open to know whether dialog 115 has to be unloaded first.
  if (id == 1037 || id == 1 || id == 2) {
    wkit::WDialogUnload(dialog);
    if (dialog == 112) F.ed_dialog_open = false;
    if (dialog == 106) F.cell_dialog_open = false;
    if (dialog == 115) F.dynamic_dialog_open = false;
    return;
  }
  if (id != 1066 || dialog != 112) return;
  std::ostringstream out;
  F.V.Out = &out;
  const bool found = Determine_Unit_Cell(F.V);
  // Out points to a local stream, so it is cleared before that stream goes out of scope.
  F.V.Out = nullptr;
  std::istringstream lines(out.str());
  // The report is shown before the result is tested, so the user can read it after a failed search
  // too.
  for (std::string l; std::getline(lines, l);) wkit::text_pane_append(l);
  Show_Messages(F);
  if (!found) return Error_Message(" Problem! The unit cell has not been determined! ");
  wkit::WDialogSelect(112);
  auto triple = [](const IVec3& v) {
    char b[20];
    // Fixed width keeps the indices in columns: 1, 0, -1 becomes "   1   0  -1".
    std::snprintf(b, sizeof b, "%4d%4d%4d", v[0], v[1], v[2]);
    return std::string(b);
  };
  for (int p = 0; p < F.V.N_ED_Planes && p < Max_ED_Planes; ++p) {
    const auto& e = F.V.ED_Planes[static_cast<std::size_t>(p)];
    if (e.hkl_u1 == IVec3{} && e.hkl_u2 == IVec3{}) continue;  // not indexed
    wkit::WGridPutCellString(1043, 5, p + 1, "(" + triple(e.hkl_u1) + ")  (" + triple(e.hkl_u2) + ")");
    wkit::WGridPutCellString(1043, 6, p + 1, "[" + triple(F.V.ED_Uvw[static_cast<std::size_t>(p)]) + "]");
  }
  // The cell search works on F.V, so the axes and the status are renewed after it succeeds.
  Set_Cell_Axes(F.V);
  Show_Cell_Status(F);
}

}  // namespace quelvane
