// lumidor's main routine, message loop, commands and option dialogs.
#include "viewers/structure-viewer/lumidor_window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace lumidor {

namespace {

using wkit::MessageKind;

const char* kOpenFilter = "Lumidor Input File (*.ykvx or *.tkr))|*.ykvx;*.tkr;*.cif|";
const char* kSaveFilter = "Lumidor Input File|*.ykvx;*.tkr|";

// The main window and its panel side by side on the screen, the window as
// large as its default size allows.
constexpr int kPanelWidth = 300, kWindowWidth = 700, kWindowHeight = 600, kGap = 12, kFrame = 10;
// Corner and size of the main window plus the corner of the panel. The panel's size has no place
// here because showing a dialog takes just a position.
struct Layout {
  int x, y, width, height, panel_x, panel_y;
};
Layout start_layout() {
  const int sw = wkit::screen_width(), sh = wkit::screen_height();
  Layout l{};
  // What is left after the panel, the gap and three frames limits the width. On a 1920 x 1080
  // screen 1578 are left, so the default 700 stands. On one 800 wide, 800 - 300 - 12 - 30 = 458 is
  // used. The floor of 320 wins on screens narrower than 662.
  l.width = std::max(320, std::min(kWindowWidth, sw - kPanelWidth - kGap - 3 * kFrame));
  l.height = std::max(240, std::min(kWindowHeight, sh - 6 * kFrame));
  // Window and panel are centred as one block: with 1920 and a width of 700 this gives (1920 -
  // 1032) / 2 = 444, and the panel starts at 444 + 700 + 10 + 12 = 1166. The clamp to 0 keeps the
  // corner on the screen when the block is wider than it.
  l.x = std::max(0, (sw - (l.width + kPanelWidth + kGap + 2 * kFrame)) / 2);
  l.y = std::max(0, (sh - l.height - 4 * kFrame) / 2);
  l.panel_x = l.x + l.width + kFrame + kGap;
  l.panel_y = l.y;
  return l;
}

// The main panel beside the main window, in front of it: shown again, it
// comes forward over the window it belongs to.
void show_panel(Viewer& V) {
  // Hide and show name no dialog and act on the selected one, so the selection has to succeed
  // first.
  if (!wkit::WDialogSelect(Main_Panel)) return;
  wkit::WDialogHide();
  wkit::WDialogShow(V.Panel_X, V.Panel_Y, wkit::DialogMode::Modeless);
}

// The panel is selected again at the end whether or not d could be shown. Field calls go to the
// selected dialog, and a dialog left selected here would receive calls meant for the panel.
void show_dialog(int d) {
  if (wkit::WDialogSelect(d)) wkit::WDialogShow(-1, -1, wkit::DialogMode::Modeless);
  wkit::WDialogSelect(Main_Panel);
}

// The arrow keys step these real fields by `small`, Page Up and Down by `large`.
void spinner_steps(int dialog, std::initializer_list<int> fields, double small, double large) {
  // The step call names a field but no dialog. If the selection fails the function stops, as the
  // steps would otherwise go to whatever dialog happened to be selected.
  if (!wkit::WDialogSelect(dialog)) return;
  for (int f : fields) wkit::WDialogSpinnerStep(f, small, large);
  wkit::WDialogSelect(Main_Panel);
}

// Maps a colour component from 0..1 to a trackbar position from 0..100, cutting off the fraction:
// 0.755 gives 75. Field_Changed divides by 100 on the way back.
int colour_bar(float f) { return static_cast<int>(100.0f * f); }

// Reads from the selected dialog, so the caller selects first. The value starts at 0, which is
// also the result if the kit puts nothing in it. A failed conversion is not reported here: a
// caller that cares brackets its reads with take_dialog_error.
double get_real(int field) {
  double v = 0;
  wkit::WDialogGetReal(field, v);
  return v;
}
bool checked(int field) {
  int on = 0;
  wkit::WDialogGetCheckBox(field, on);
  return on != 0;
}
int bar_position(int field) {
  int p = 0;
  wkit::WDialogGetTrackbar(field, p);
  return p;
}
std::string get_text(int field) {
  std::string s;
  wkit::WDialogGetString(field, s);
  return s;
}
// The selected line of a list (1-based, 0 none) and its text.
int selected_line(int field, std::string& text) {
  int entry = 0;
  wkit::WDialogGetMenu(field, entry, text);
  return entry;
}

// Polyhedra (Structure menu): usable when the scene has some, ticked while
// they are shown.
void polyhedra_menu(const Viewer& V) {
  const bool any = !V.S.Polys.empty();
  wkit::WMenuSetState(Cmd_Polyhedra, wkit::MenuState::Enabled, any ? 1 : 0);
  // One visible polyhedron is enough for the tick. Run_Command uses the same test for its toggle,
  // so a ticked entry means that the next click hides them all.
  const bool shown = any && std::any_of(V.S.Polys.begin(), V.S.Polys.end(), [](const Poly_Node& p) { return !p.Hidden; });
  wkit::WMenuSetState(Cmd_Polyhedra, wkit::MenuState::Checked, shown ? 1 : 0);
}

// The scene as the writer would put it, with the present view handed in as well. Comparing this
// text with Kept_Scene is how new_scene finds unsaved changes, so there is no separate flag to
// maintain when the scene is edited.
std::string scene_text(const Viewer& V) { return Scene_File::Scene_Text(Scene_To_Write(V.S, V.S.View_Quat)); }

// False when the file gives no scene (the scene is kept).
bool read_scene(Viewer& V, const std::string& path, bool with_view, bool retry = false) {
  std::string fault;
  std::vector<std::string> notes;
  // Failure needs both a false result and a fault text; false with an empty fault goes on like a
  // successful read. Without with_view a null pointer is passed in place of the view, which keeps
  // the user's orientation during a reload.
  if (!Read_Scene_File(V.S, path, with_view ? &V.S.View_Quat : nullptr, retry, &fault, &notes) && !fault.empty()) {
    // Continuous reading meets files being rewritten: it waits for the next.
    if (!retry)
      wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Exclamation, 1,
                        "The file " + text::rtrim(path) + " gives no scene: " + fault, "Error Message");
    return false;
  }
  // The lines that took a fallback are named, so that nothing is taken silently.
  if (!retry && !notes.empty()) {
    // The local string has the same name as the namespace, yet text::rtrim still works: a name in
    // front of :: is looked up among namespaces, types and templates, not variables.
    std::string text = "The file " + text::rtrim(path) + " was read with ";
    for (std::size_t i = 0; i < notes.size(); ++i) text += (i ? "; " : "") + notes[i];
    wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Exclamation, 1, text, "Warning Message");
  }
  // Model_Rotation is derived from View_Quat, so the matrix has to be rebuilt whenever the
  // quaternion is replaced.
  if (with_view) V.S.Model_Rotation = Quaternion_To_Matrix(V.S.View_Quat);
  polyhedra_menu(V);
  // The reference is the scene written out again, not the text of the file. Both sides of the
  // later comparison then come from the same writer, and mere differences in the file's layout do
  // not count as changes.
  V.Kept_Scene = scene_text(V);
  return true;
}

// Returns true just when the file was written; in the other cases the user has already been told
// why. new_scene relies on the result to decide whether the old scene may be dropped.
bool save_scene(Viewer& V) {
  std::string message;
  if (V.Editing) {
    // The file shown in the editor is not written over.
    message = " The file is being edited! Please close the file before saving!";
  } else if (Write_Scene_File(V.S, V.Current_File, V.S.View_Quat, message)) {
    // The saved state becomes the new reference, so an unchanged scene is not asked about
    // afterwards.
    V.Kept_Scene = scene_text(V);
    return true;
  }
  wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Exclamation, 1, message, "Error Message");
  return false;
}

// Current_File changes only when a name was accepted. After a cancelled selector the earlier name
// is still in place.
bool choose_save_name(Viewer& V) {
  std::string path = V.Current_File;
  if (!wkit::WSelectFile(kSaveFilter, wkit::SelectOption::Save | wkit::SelectOption::OverwritePrompt, path,
                         "Save Lumidor files") ||
      path.empty())
    return false;
  V.Current_File = path;
  return true;
}

// The picture size of the export (dialog 122); false when cancelled or not
// a size the kit can draw.
bool choose_picture_size(Viewer& V) {
  if (!wkit::WDialogLoad(Picture_Size_Dialog)) return false;
  wkit::WDialogPutInteger(Picture_Width, V.Export_Width);
  wkit::WDialogPutInteger(Picture_Height, V.Export_Height);
  // A modal show returns when the dialog has been closed, so the exit button can be asked for on
  // the next line.
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal);
  bool ok = wkit::dialog_exit_button() == Ok_Button;
  int w = V.Export_Width, h = V.Export_Height;
  if (ok) {
    // Errors pending from earlier field calls are taken away first, so that the check after the
    // two reads speaks of these two fields alone. The limits are not compared here; a size out of
    // range has to come back as a dialog error.
    wkit::take_dialog_error();
    wkit::WDialogGetInteger(Picture_Width, w);
    wkit::WDialogGetInteger(Picture_Height, h);
    if (wkit::take_dialog_error() != wkit::DialogError::None) {
      wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Exclamation, 1,
                        "The picture size must be whole numbers of pixels from 16 to 8192", "Error Message");
      ok = false;
    }
  }
  wkit::WDialogUnload(Picture_Size_Dialog);
  wkit::WDialogSelect(Main_Panel);
  // The size is stored only after both numbers were accepted, and it is what the dialog offers at
  // the next export. The comma joins the two assignments into one statement under the if.
  if (ok) V.Export_Width = w, V.Export_Height = h;
  return ok;
}

// Asks for the file and the size, draws the scene once more into a bitmap of that size and writes
// it out. Win_Width and Win_Height are lent to the bitmap for the drawing and put back at the end,
// whether or not the picture was saved.
void export_picture(Viewer& V) {
  std::string path;
  if (!wkit::WSelectFile("Bitmap file|*.bmp;*.png|", wkit::SelectOption::Save | wkit::SelectOption::OverwritePrompt,
                         path, "Save as Bitmap") ||
      path.empty())
    return;
  if (!choose_picture_size(V)) return;
  const int bw = V.Export_Width, bh = V.Export_Height;
  const int bitmap = wkit::WBitmapCreate(bw, bh);
  const int w = V.S.Win_Width, h = V.S.Win_Height;
  bool saved = false;
  // The bitmap is tested before it is selected, so a failed creation skips the drawing and leaves
  // saved false for the message below.
  if (bitmap > 0 && wkit::gl_select_bitmap(bitmap)) {
    // The drawing takes its size from the scene, so the picture's size has to stand there before
    // Draw_Scene runs.
    V.S.Win_Width = bw, V.S.Win_Height = bh;
    Draw_Scene(V.S, V.G);
    wkit::gl_swap_buffers();
    wkit::IGrSelect(wkit::SelectKind::Bitmap, bitmap);
    saved = wkit::export_picture(path);
    wkit::IGrSelect(wkit::SelectKind::Window, 0);
  }
  // The kit's error text is added only when no bitmap could be made.
  if (!saved)
    wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Exclamation, 1,
                      "The picture could not be saved: " + path + (bitmap > 0 ? "" : " (" + wkit::error_text() + ")"),
                      "Error Message");
  if (bitmap > 0) wkit::WBitmapDestroy(bitmap);
  // Without this step the trackball, which scales by Win_Width and Win_Height, would go on working
  // with the size of the picture. Selecting window 0 then sends later drawing to the main window
  // again.
  V.S.Win_Width = w, V.S.Win_Height = h;
  wkit::gl_release();
  wkit::gl_select_window(0);
}

void list_moments(Viewer& V) {
  std::string path = Moment_List_File(V.Current_File);
  // Never over a file the user did not choose: an existing file, or a scene
  // without a name, goes through the save selector.
  if (path.empty() || platform::file_exists(path)) {
    if (!wkit::WSelectFile("Moment listing|*.txt|", wkit::SelectOption::Save | wkit::SelectOption::OverwritePrompt,
                           path, "Save the magnetic moments") ||
        path.empty())
      return;
  }
  std::ostringstream out;
  // The listing is built completely in memory, and the file is touched only afterwards, in one
  // call.
  List_Magnetic_Structure(V.S, out);
  std::string why;
  if (!platform::replace_file(path, out.str(), &why)) {
    wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Exclamation, 1, "The listing could not be written: " + why,
                      "Error Message");
    return;
  }
  // At most one listing window is kept. The stored number can belong to a window that is gone, so
  // its existence is checked before closing.
  if (V.List_Window > 0 && wkit::window_exists(V.List_Window)) wkit::WindowCloseChild(V.List_Window);
  V.List_Window = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu | wkit::WindowOption::Resizable, 40, 40, 720,
                                        480, "Lumidor Magnetic list");
  if (V.List_Window > 0) {
    wkit::WindowSelect(V.List_Window);
    wkit::WEditFile(path, wkit::EditorOption::ReadOnly, wkit::EditorFont::Fixed);
    // Makes the main window current again, since the window calls act on the selected window.
    wkit::WindowSelect(0);
  }
}

void help(const Viewer& V) {
  // Without a suite directory there is no place to look for the manual, and the command does
  // nothing.
  if (text::rtrim(V.Suite_Dir).empty()) return;
  const std::string s(1, V.Path_Sep);
  // The platform name set in Viewer_Main picks the format. With the directory /opt/suite and the
  // separator / on "LINU" the path becomes /opt/suite/Html/lumidor.html.
  wkit::WHelpFile(V.Platform == "WIND" ? text::rtrim(V.Suite_Dir) + s + "Help" + s + "lumidor.chm"
                                       : text::rtrim(V.Suite_Dir) + s + "Html" + s + "lumidor.html");
}

void colour_choice(Colour& c) {
  // Packs the colour with red in the lowest byte, green above it and blue on top: {1, 0.5, 0}
  // gives 255 + 127 * 256 = 32767. The shifts bind tighter than the |, so no brackets are needed.
  long rgb = static_cast<long>(c[0] * 255) | static_cast<long>(c[1] * 255) << 8 | static_cast<long>(c[2] * 255) << 16;
  // A cancelled choice or a negative value leaves the colour as it was. An accepted one also sets
  // the fourth component to 1.
  if (!wkit::WSelectColour(rgb) || rgb < 0) return;
  c = {static_cast<float>(rgb & 255) / 256.0f, static_cast<float>((rgb >> 8) & 255) / 256.0f,
       static_cast<float>((rgb >> 16) & 255) / 256.0f, 1.0f};
}

// ---- Dialog contents

// Dialog 102: the symbol fields with its radio button 1009, the generators'
// grid with 1010.
void symmetry_fields() {
  wkit::WDialogSelect(Symmetry_Dialog);
  int r = 0;
  wkit::WDialogGetRadioButton(Symbol_Radio, r);
  // The kit gives back the id of the button that is set in the group, so comparing it with
  // Symbol_Radio tells which way of entry is active.
  const bool symbol = r == Symbol_Radio;
  wkit::WDialogFieldState(Symbol_Label, symbol ? wkit::FieldState::Enabled : wkit::FieldState::Disabled);
  wkit::WDialogFieldState(Symbol_Field, symbol ? wkit::FieldState::Enabled : wkit::FieldState::Disabled);
  wkit::WDialogFieldState(Operators_Grid, symbol ? wkit::FieldState::Disabled : wkit::FieldState::Enabled);
  wkit::clear_error();
}

void fill_symmetry(Viewer& V) {
  wkit::WDialogSelect(Symmetry_Dialog);
  // A scene without a group leaves the dialog's contents as they were.
  if (!V.S.Space_Group) return;
  const auto& g = *V.S.Space_Group;
  const int n = g.General_Multip;
  // The number of general positions is also the number of operators. Every group contains the
  // identity, so a count below 1 marks a group that could not be built, and placeholders are
  // shown.
  if (n >= 1) {
    wkit::WGridRows(Operators_Grid, n);
    // Grid rows count from 1 and the symbols from 0: row 1 takes SymopSymb[0]. The second bound
    // guards against a list shorter than the multiplicity; the rows beyond it get no text.
    for (int i = 1; i <= n && i <= static_cast<int>(g.SymopSymb.size()); ++i) {
      wkit::WGridLabelRow(Operators_Grid, i, fortran_io::write_I(i, 3));
      wkit::WGridPutCellString(Operators_Grid, 1, i, text::rtrim(g.SymopSymb[static_cast<std::size_t>(i - 1)]));
    }
    wkit::WGridState(Operators_Grid, 1, wkit::FieldState::ReadOnly);
    wkit::WDialogPutRadioButton(Symbol_Radio);
    // A blank Hermann-Mauguin symbol is replaced by the Hall symbol, so the entry field still
    // names the group.
    wkit::WDialogPutString(Symbol_Field, text::rtrim(g.HM_Symbol).empty() ? text::fit(g.Hall_Symbol, 16) : text::fit(g.HM_Symbol, 20));
    wkit::WDialogPutString(HM_Field, g.HM_Symbol);
    wkit::WDialogPutString(Hall_Field, g.Hall_Symbol);
    wkit::WDialogPutString(System_Field, g.Crystal_Sys);
  } else {
    wkit::WDialogPutString(Symbol_Field, "--Non valid--");
    for (int f : {HM_Field, Hall_Field, System_Field}) wkit::WDialogPutString(f, "-NA-");
    wkit::WGridRows(Operators_Grid, 1);
    wkit::WGridPutCellString(Operators_Grid, 1, 1, "X,Y,Z");
  }
  // Comes last because it reads the radio button, which the valid branch above has just set.
  symmetry_fields();
}

void refresh_atom_dialog(Viewer& V) {
  wkit::WDialogSelect(Atoms_Dialog);
  const auto names = Atom_Names_List(V.S);
  // The entry whose number equals the atom count is selected, or none (0) without atoms. The page
  // is then filled from this selection, so the menu has to be put first.
  wkit::WDialogPutMenu(Atom_List, names, V.S.Atoms.empty() ? 0 : static_cast<int>(V.S.Atoms.size()));
  Show_Atom_Page(V);
}

void refresh_bond_dialog(Viewer& V) {
  wkit::WDialogSelect(Bonds_Dialog);
  wkit::WDialogPutMenu(Bond_List, Bond_Names_List(V.S), V.S.Bonds.empty() ? 0 : static_cast<int>(V.S.Bonds.size()));
  Show_Bond_Page(V);
}

// One line for each propagation vector, numbered from 1, then the line that stands for a new one.
// The vector (0.5, 0, 0) as the first gives " 1-   0.500  0.000  0.000". k_insert and
// Field_Changed compare with the closing text, so the three places must agree on it.
std::vector<std::string> k_lines(const Viewer& V) {
  std::vector<std::string> r;
  if (V.S.K_Vectors)
    for (std::size_t i = 0; i < V.S.K_Vectors->size(); ++i) {
      const auto& k = (*V.S.K_Vectors)[i];
      r.push_back(text::fit(fortran_io::format("(I2,A,3F7.3)", {static_cast<long long>(i + 1), std::string("- "), k[0], k[1], k[2]}), 80));
    }
  r.push_back("-New k vector-");
  return r;
}

void refresh_k_list(Viewer& V) {
  wkit::WDialogSelect(K_Dialog);
  const auto lines = k_lines(V);
  // The last line, "-New k vector-", is the one selected. After a refresh Insert therefore adds a
  // vector unless the user picks an existing one.
  wkit::WDialogPutMenu(K_List, lines, static_cast<int>(lines.size()));
}

void refresh_k_dialog(Viewer& V) {
  wkit::WDialogSelect(K_Dialog);
  if (V.S.Mag_Lattice) {
    // The place of the lattice letter in the string gives the option, counted from 1: C is found
    // at 3 and selects option 4. An empty symbol is looked up as a blank, is not found and leaves
    // the option alone.
    const auto p = std::string("PABCIRF").find(V.S.Mag_Lattice->empty() ? ' ' : (*V.S.Mag_Lattice)[0]);
    if (p != std::string::npos) wkit::WDialogPutOption(Lattice_Choice, static_cast<int>(p) + 1);
  }
  refresh_k_list(V);
}

void box_from_dialog(Viewer& V) {
  wkit::WDialogSelect(Box_Dialog);
  // All six limits are read and set together, so a change in one field also takes over what stands
  // in the other five.
  Set_Box(V.S, static_cast<float>(get_real(Box_Xmin)), static_cast<float>(get_real(Box_Xmax)), static_cast<float>(get_real(Box_Ymin)),
          static_cast<float>(get_real(Box_Ymax)), static_cast<float>(get_real(Box_Zmin)), static_cast<float>(get_real(Box_Zmax)));
}

// The bars are usable only for colours set by the user; an atom that takes its colour from the
// table has them locked.
void atom_colour_controls(bool enabled) {
  for (int f : {Atom_Red, Atom_Green, Atom_Blue, Atom_Alpha}) wkit::WDialogFieldState(f, enabled ? wkit::FieldState::Enabled : wkit::FieldState::Disabled);
}

// Gives the line number from 1, or 0 for none. It leaves Atoms_Dialog selected, so a caller that
// works on one of the pages must select that page after this call, not before.
int selected_atom() {
  wkit::WDialogSelect(Atoms_Dialog);
  std::string t;
  return selected_line(Atom_List, t);
}

int selected_bond() {
  wkit::WDialogSelect(Bonds_Dialog);
  std::string t;
  return selected_line(Bond_List, t);
}

// Reads the list and both pages first and touches the scene afterwards. Each page is a dialog of
// its own to the kit, hence a selection before each group of fields.
void atom_insert(Viewer& V) {
  std::string line;
  wkit::WDialogSelect(Atoms_Dialog);
  const int n = selected_line(Atom_List, line);
  wkit::WDialogSelect(Atom_General_Page);
  const std::string label = get_text(Atom_Label), element = get_text(Atom_Element);
  const Vec3 x{static_cast<float>(get_real(Atom_X)), static_cast<float>(get_real(Atom_Y)), static_cast<float>(get_real(Atom_Z))};
  wkit::WDialogSelect(Atom_Display_Page);
  const float radius = static_cast<float>(get_real(Atom_Radius));
  const bool shown = checked(Atom_Shown);
  int from_table = 0;
  wkit::WDialogGetRadioButton(Atom_Table_Radio, from_table);
  if (text::rtrim(line) == "-New atom-" || n == 0) {
    Add_Atom(V.S, label, element, x, 0.5f, radius, !shown);
  } else {
    // The shown box and the colour bars are not put into this change: Field_Changed passes them on
    // as soon as they are altered.
    Atom_Change c;
    c.label = label, c.element = element, c.position = x, c.radius = radius;
    c.from_table = from_table == Atom_Table_Radio;
    Modify_Atom(V.S, n, c);
  }
  refresh_atom_dialog(V);
}

// Insert adds the bond typed on the pages with "-New bond-" (or no line)
// selected; with an existing bond selected it only refreshes the dialog (a
// bond is not changed from the dialog).  Names that match no atom add
// nothing, and the fields keep what was typed.
void bond_insert(Viewer& V) {
  std::string line;
  wkit::WDialogSelect(Bonds_Dialog);
  const int n = selected_line(Bond_List, line);
  wkit::WDialogSelect(Bond_Display_Page);
  const float radius = static_cast<float>(get_real(Bond_Radius));
  const bool shown = checked(Bond_Shown);
  wkit::WDialogSelect(Bond_General_Page);
  const std::string a = get_text(Bond_Name1), b = get_text(Bond_Name2);
  const float d1 = static_cast<float>(get_real(Bond_Min)), d2 = static_cast<float>(get_real(Bond_Max));
  int by = 0;
  wkit::WDialogGetRadioButton(By_Symbol_Radio, by);
  const bool by_element = by == By_Symbol_Radio;
  // Only the "-New bond-" line (or no line) adds a bond: with an existing
  // bond selected nothing is changed or added, the dialog is refreshed.
  if (n >= 1 && text::rtrim(line) != "-New bond-") return refresh_bond_dialog(V);
  // Names that match nothing show only in a count that did not grow, so it is taken before the
  // call. A refresh would overwrite the typed fields, which is why it depends on this comparison.
  const std::size_t before = V.S.Bonds.size();
  if (by_element)
    Add_Bond_By_Element(V.S, a, b, d1, d2, radius, !shown);
  else
    Add_Bond_By_Label(V.S, a, b, d1, d2, radius, !shown);
  if (V.S.Bonds.size() > before) refresh_bond_dialog(V);
  wkit::WDialogSelect(Main_Panel);
}

// Serves both buttons of the dialog. With remove set, the selected vector is deleted; otherwise
// the typed one is added or put in place of the selected one.
void k_insert(Viewer& V, bool remove) {
  std::string line;
  wkit::WDialogSelect(K_Dialog);
  const int n = selected_line(K_List, line);
  const bool is_new = text::rtrim(line) == "-New k vector-";
  const Vec3 k{static_cast<float>(get_real(K_X)), static_cast<float>(get_real(K_Y)), static_cast<float>(get_real(K_Z))};
  if (remove) {
    if (n >= 1 && !is_new) Delete_K_Vector(V.S, n);
  } else if (is_new) {
    Add_K_Vector(V.S, k);
  } else {
    Replace_K_Vector(V.S, n, k);
  }
  refresh_k_list(V);
}

// ---- Magnetic atoms (dialog 121)

const int kTermColumns = 9;

int selected_moment_group() {
  wkit::WDialogSelect(Mag_Atoms_Dialog);
  std::string t;
  return selected_line(Moment_List, t);
}

void show_moment_group(Viewer& V) {
  const int n = selected_moment_group();
  wkit::WDialogSelect(Mag_Atoms_Dialog);
  // A selection outside the list falls back to an empty item: blank names, scale 1, a grid without
  // rows and disabled fields, so nothing can be typed for a group that does not exist.
  const bool any = n >= 1 && n <= static_cast<int>(V.S.Moments.size());
  const Scene_File::Moment_Item m =
      any ? Moment_Group_Item(V.S.Moments[static_cast<std::size_t>(n - 1)]) : Scene_File::Moment_Item{};
  wkit::WDialogPutString(Moment_Label, any ? text::rtrim(m.label) : "");
  wkit::WDialogPutString(Moment_Element, any ? text::rtrim(m.element) : "");
  // The fields for x, y and z are reached by adding i, so their ids have to follow one another.
  for (int i = 0; i < 3; ++i) wkit::WDialogPutReal(Moment_X + i, any ? m.x[static_cast<std::size_t>(i)] : 0.0, "(f10.5)");
  wkit::WDialogPutReal(Moment_Scale, any ? m.scale : 1.0, "(f8.3)");
  wkit::WDialogPutCheckBox(Moment_Shown, any && !V.S.Moments[static_cast<std::size_t>(n - 1)].Hidden ? 1 : 0);
  wkit::WDialogPutCheckBox(Moment_Group, any && m.group ? 1 : 0);
  // The grid gets its row count before the cells are filled.
  wkit::WGridRows(Terms_Grid, static_cast<int>(m.terms.size()));
  for (std::size_t r = 0; r < m.terms.size(); ++r) {
    const auto& t = m.terms[r];
    const int row = static_cast<int>(r) + 1;
    wkit::WGridPutCellInteger(Terms_Grid, 1, row, t.k_number);
    wkit::WGridPutCellInteger(Terms_Grid, 2, row, t.set);
    // One term fills a row of nine cells: k number, operator set, three real parts in columns 3 to
    // 5, three imaginary parts in 6 to 8, and the phase in 9. apply_moment_group reads the same
    // layout back.
    for (int c = 0; c < 3; ++c) {
      wkit::WGridPutCellReal(Terms_Grid, 3 + c, row, t.s[static_cast<std::size_t>(c)].real(), "(f9.4)");
      wkit::WGridPutCellReal(Terms_Grid, 6 + c, row, t.s[static_cast<std::size_t>(c)].imag(), "(f9.4)");
    }
    wkit::WGridPutCellReal(Terms_Grid, 9, row, t.phase, "(f9.4)");
  }
  for (int f : {Moment_X, Moment_Y, Moment_Z, Moment_Scale, Moment_Shown, Moment_Group, Terms_Grid, 1})
    wkit::WDialogFieldState(f, any ? wkit::FieldState::Enabled : wkit::FieldState::Disabled);
  wkit::WDialogSelect(Main_Panel);
}

void refresh_moment_dialog(Viewer& V, int select = 1) {
  wkit::WDialogSelect(Mag_Atoms_Dialog);
  // An empty list selects nothing. After an edit the caller passes the number of the group just
  // changed, so that it stays on show.
  wkit::WDialogPutMenu(Moment_List, Moment_Names_List(V.S), V.S.Moments.empty() ? 0 : select);
  show_moment_group(V);
}

void moment_error(const std::string& text) {
  wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Exclamation, 1, text, "Error Message");
}

// The selected group from the dialog's fields and terms, expanded again.
void apply_moment_group(Viewer& V) {
  const int n = selected_moment_group();
  if (n < 1 || n > static_cast<int>(V.S.Moments.size())) return;
  // Starting from the stored group keeps what the dialog does not read back, such as the label and
  // the element.
  Scene_File::Moment_Item m = Moment_Group_Item(V.S.Moments[static_cast<std::size_t>(n - 1)]);
  wkit::WDialogSelect(Mag_Atoms_Dialog);
  // Empties the error state, so that the check below judges just the position and the scale.
  wkit::take_dialog_error();
  for (int i = 0; i < 3; ++i) m.x[static_cast<std::size_t>(i)] = static_cast<float>(get_real(Moment_X + i));
  m.scale = static_cast<float>(get_real(Moment_Scale));
  if (wkit::take_dialog_error() != wkit::DialogError::None)
    return moment_error("Position and scale of " + text::rtrim(m.label) + " must be numbers");
  m.group = checked(Moment_Group);
  const bool hidden = !checked(Moment_Shown);
  for (std::size_t r = 0; r < m.terms.size(); ++r) {
    auto& t = m.terms[r];
    const int row = static_cast<int>(r) + 1;
    double v[kTermColumns] = {};
    int k = 0, set = 0;
    wkit::WGridGetCellInteger(Terms_Grid, 1, row, k);
    wkit::WGridGetCellInteger(Terms_Grid, 2, row, set);
    // Column c goes to v[c - 1]: the real parts land in v[2] to v[4], the imaginary parts in v[5]
    // to v[7] and the phase in v[8]. Columns 1 and 2 hold integers and are read above.
    for (int c = 3; c <= kTermColumns; ++c) wkit::WGridGetCellReal(Terms_Grid, c, row, v[c - 1]);
    if (wkit::take_dialog_error() != wkit::DialogError::None)
      return moment_error("Term " + std::to_string(row) + " of " + text::rtrim(m.label) + ": every cell must hold a number");
    // The upper bounds come from the scene as it is now. Without propagation vectors or magnetic
    // operators the bound is 0, and any number typed is refused; with two vectors, 1 and 2 pass
    // and 3 does not.
    const int nk = V.S.K_Vectors ? static_cast<int>(V.S.K_Vectors->size()) : 0;
    // The number of operator sets is taken from the length of the first entry.
    const int nsets = V.S.Msym_Strings && !V.S.Msym_Strings->empty() ? static_cast<int>((*V.S.Msym_Strings)[0].size()) : 0;
    if (k < 1 || k > nk)
      return moment_error("Term " + std::to_string(row) + " of " + text::rtrim(m.label) + ": no propagation vector " +
                          std::to_string(k) + " (the scene has " + std::to_string(nk) + ")");
    if (set < 1 || set > nsets)
      return moment_error("Term " + std::to_string(row) + " of " + text::rtrim(m.label) + ": no magnetic operator set " +
                          std::to_string(set) + " (the scene has " + std::to_string(nsets) + ")");
    t.k_number = k, t.set = set;
    for (std::size_t c = 0; c < 3; ++c)
      t.s[c] = {static_cast<float>(v[2 + c]), static_cast<float>(v[5 + c])};
    t.phase = static_cast<float>(v[8]);
  }
  // Whether the group is hidden travels beside the item, just as show_moment_group reads it from
  // the group and not from the item.
  if (!Modify_Moment_Group(V.S, n, m, hidden)) return moment_error("The moments of " + text::rtrim(m.label) + " were not changed");
  refresh_moment_dialog(V, n);
}

// ---- A new empty scene

// The scene is asked about whenever it has a name or holds something: a
// scene built in the dialogs and never saved is not dropped unasked.
void new_scene(Viewer& V) {
  auto& S = V.S;
  const bool named = !text::rtrim(V.Current_File).empty();
  // The question is put only when the scene's text differs from the last one read, saved or
  // started with. After Yes, a cancelled name or a failed save ends the command with the scene
  // untouched; any other answer goes on to empty it. The selector comes up only for a scene
  // without a name, because || stops at the first true part.
  if (scene_text(V) != V.Kept_Scene &&
      wkit::WMessageBox(wkit::BoxButtons::YesNo, wkit::BoxIcon::Question, 1, "Do you want to save the changes ?", "Save") == 1 &&
      ((!named && !choose_save_name(V)) || !save_scene(V)))
    return;  // kept, as it was not saved
  Empty_Scene(S);
  polyhedra_menu(V);
  Clear_Magnetic_Description(S);
  S.Cell.reset();
  S.Axes = Axes_Display{};
  S.Axes_Stale = true;
  S.Molecule_Mode = false;
  S.View_Quat = {1, 0, 0, 0};
  // The quaternion {1, 0, 0, 0} is the identity, and the matrix is rebuilt from it to keep the two
  // in step.
  S.Model_Rotation = Quaternion_To_Matrix(S.View_Quat);
  S.Zoom = 1.0, S.Pan_Offset = {0, 0};
  S.Box_Changed = true;
  // The editor shows the file of the scene being dropped. With Editing cleared, save_scene accepts
  // the new scene.
  if (V.Text_Window > 0 && wkit::window_exists(V.Text_Window)) wkit::WindowCloseChild(V.Text_Window);
  V.Text_Window = -1, V.Editing = false;
  V.Current_File.clear();
  Refresh_Dialogs(V);
  // Taken at the very end, so that the empty scene itself counts as unchanged.
  V.Kept_Scene = scene_text(V);
}

}  // namespace

// Turns a command-line argument into a file name: at most 512 characters, quotes at either end
// blanked and trimmed away, and .ykvx added if no known extension is found. The argument "quartz"
// in quotes becomes quartz.ykvx, while Ice.CIF stays as it is because the test is made in
// capitals. The extension is looked for anywhere in the name, so my.tkr.old gets nothing added. An
// empty argument stays empty.
std::string Command_Line_File(const std::string& argument) {
  std::string a = argument.substr(0, 512);
  if (!a.empty() && a.front() == '"') a.front() = ' ';
  if (!a.empty() && a.back() == '"') a.back() = ' ';
  a = text::rtrim(text::ltrim(a));
  const std::string up = text::upper(a);
  if (!a.empty() && up.find(".YKVX") == std::string::npos && up.find(".TKR") == std::string::npos &&
      up.find(".CIF") == std::string::npos)
    a += ".ykvx";
  return a;
}

// Names the listing after the scene file, in the same folder: fe.ykvx gives fe_moments.txt. The
// folder is joined without a separator and has to bring its own. An empty result tells
// list_moments to ask for a name.
std::string Moment_List_File(const std::string& scene_file) {
  if (text::rtrim(scene_file).empty()) return {};
  const auto split = platform::split_path(text::rtrim(scene_file));
  return split.folder + platform::file_stem(split.name) + "_moments.txt";
}

void Show_File_Name(const Viewer& V) {
  wkit::WDialogSelect(Main_Panel);
  wkit::WDialogPutString(Info_Line, V.Current_File);
}

void Show_Atom_Page(Viewer& V) {
  // selected_atom changes the selected dialog, so it is called before the page is selected.
  const Atom_Fields a = Get_Atom(V.S, selected_atom());
  wkit::WDialogSelect(Atom_General_Page);
  wkit::WDialogPutString(Atom_Label, text::rtrim(a.label));
  wkit::WDialogPutString(Atom_Element, text::rtrim(a.element));
  wkit::WDialogPutReal(Atom_X, a.position[0], "(f10.5)");
  wkit::WDialogPutReal(Atom_Y, a.position[1], "(f10.5)");
  wkit::WDialogPutReal(Atom_Z, a.position[2], "(f10.5)");
  wkit::WDialogPutInteger(Atom_Multiplicity, a.multiplicity);
  wkit::WDialogSelect(Atom_Display_Page);
  wkit::WDialogPutCheckBox(Atom_Shown, a.hidden ? 0 : 1);
  wkit::WDialogPutReal(Atom_Radius, a.radius, "(f8.3)");
  const int bars[4] = {Atom_Red, Atom_Green, Atom_Blue, Atom_Alpha};
  for (int i = 0; i < 4; ++i) wkit::WDialogPutTrackbar(bars[i], colour_bar(a.colour[static_cast<std::size_t>(i)]));
  wkit::WDialogPutRadioButton(a.from_table ? Atom_Table_Radio : Atom_User_Radio);
  // The bars show the colour in use in both cases, but can be moved only when it does not come
  // from the table.
  atom_colour_controls(!a.from_table);
  wkit::WDialogSelect(Main_Panel);
}

void Show_Bond_Page(Viewer& V) {
  const Bond_Fields b = Get_Bond(V.S, selected_bond());
  wkit::WDialogSelect(Bond_General_Page);
  wkit::WDialogPutRadioButton(b.by_element ? By_Symbol_Radio : By_Label_Radio);
  wkit::WDialogPutString(Bond_Name1, text::rtrim(b.name1));
  wkit::WDialogPutString(Bond_Name2, text::rtrim(b.name2));
  wkit::WDialogPutReal(Bond_Min, b.d_min, "(f8.4)");
  wkit::WDialogPutReal(Bond_Max, b.d_max, "(f8.4)");
  wkit::WDialogSelect(Bond_Display_Page);
  wkit::WDialogPutCheckBox(Bond_Shown, b.hidden ? 0 : 1);
  wkit::WDialogPutReal(Bond_Radius, b.radius, "(f8.3)");
  const int bars[4] = {Bond_Red, Bond_Green, Bond_Blue, Bond_Alpha};
  for (int i = 0; i < 4; ++i) wkit::WDialogPutTrackbar(bars[i], colour_bar(b.colour[static_cast<std::size_t>(i)]));
  wkit::WDialogPutRadioButton(b.from_atoms ? Bond_Atoms_Radio : Bond_User_Radio);
  // The bars are locked while the bond takes its colours from its atoms.
  for (int f : bars) wkit::WDialogFieldState(f, b.from_atoms ? wkit::FieldState::Disabled : wkit::FieldState::Enabled);
  wkit::WDialogSelect(Main_Panel);
}

// Copies the scene into the dialogs, to be called after the scene was replaced or read again.
// Values typed but not yet applied are overwritten. A missing cell or box leaves its fields as
// they were.
void Refresh_Dialogs(Viewer& V) {
  Show_File_Name(V);
  fill_symmetry(V);
  if (V.S.Cell) {
    wkit::WDialogSelect(Cell_Dialog);
    const auto& c = *V.S.Cell;
    const float p[6] = {c.a, c.b, c.c, c.alpha, c.beta, c.gamma};
    // The ids of the six cell fields lie two apart, in the order a, b, c, alpha, beta, gamma. The
    // box limits below follow the same pattern.
    for (int i = 0; i < 6; ++i) wkit::WDialogPutReal(Cell_A + 2 * i, p[i], "(f10.4)");
  }
  if (V.S.Box) {
    wkit::WDialogSelect(Box_Dialog);
    for (int i = 0; i < 6; ++i) wkit::WDialogPutReal(Box_Xmin + 2 * i, (*V.S.Box)[static_cast<std::size_t>(i)], "(f8.2)");
  }
  refresh_atom_dialog(V);
  refresh_bond_dialog(V);
  refresh_k_dialog(V);
  refresh_moment_dialog(V);
  wkit::WDialogSelect(Graphics_Dialog);
  wkit::WDialogPutTrackbar(Quality_Bar, V.S.Graphic_Quality);
  wkit::WDialogPutTrackbar(Shininess_Bar, V.S.Mat_Shininess);
  for (int i = 0; i < 3; ++i) wkit::WDialogPutTrackbar(Specular_Red + i, colour_bar(V.S.Mat_Specular[static_cast<std::size_t>(i)]));
  wkit::WDialogSelect(Lamp_Dialog);
  for (int i = 0; i < 3; ++i) wkit::WDialogPutReal(Lamp_X + i, V.S.Light_Position[static_cast<std::size_t>(i)], "(f8.2)");
  for (int i = 0; i < 3; ++i) wkit::WDialogPutTrackbar(Lamp_Red + i, colour_bar(V.S.Light_Diffuse[static_cast<std::size_t>(i)]));
  wkit::WDialogSelect(Moment_Dialog);
  wkit::WDialogPutTrackbar(Arrow_Width_Bar, static_cast<int>(100 * V.S.Arrow_Width));
  // The length bar runs the other way from the value: an Arrow_Length of 0.25 puts it at 75.
  wkit::WDialogPutTrackbar(Arrow_Length_Bar, static_cast<int>(100 * (1 - V.S.Arrow_Length)));
  wkit::WDialogPutTrackbar(Moment_Radius_Bar, static_cast<int>(100 * V.S.Moment_Radius));
  wkit::WDialogSelect(Main_Panel);
}

void Load_Main_Panel() {
  if (!wkit::WDialogLoad(Main_Panel)) return;
  wkit::WDialogPutRadioButton(Rotate_Radio);
  wkit::WDialogColour(Info_Line, 128L * 65536L, -1);  // the file name in dark blue
}

// The dialogs are loaded once at the start so that Refresh_Dialogs can fill them before they are
// shown. The picture size dialog is not among them, as choose_picture_size loads and unloads it
// itself.
void Load_Dialogs() {
  for (int d : {Symmetry_Dialog, Box_Dialog, Cell_Dialog, About_Dialog, Axes_Dialog, Atoms_Dialog, Bonds_Dialog, K_Dialog, Mag_Operators_Dialog, Graphics_Dialog, Lamp_Dialog, Splash_Dialog, Moment_Dialog, Mag_Atoms_Dialog}) wkit::WDialogLoad(d);
}

// Carries out the Ok button of a dialog; Field_Changed also calls it for the main panel. The
// graphics and moment drawing dialogs have no case because their bars take effect while they are
// moved.
void Apply_Dialog(Viewer& V, int dialog) {
  switch (dialog) {
    case Main_Panel: {
      wkit::WDialogSelect(Main_Panel);
      int r = 0;
      wkit::WDialogGetRadioButton(Rotate_Radio, r);
      // The id of the radio button, less that of View_Field, becomes the mouse mode. Dispatch
      // turns the scene for 1, zooms for 2 and shifts it otherwise. An id outside the range falls
      // back to turning.
      V.Mouse_Mode = r >= Rotate_Radio && r <= Translate_Radio ? r - View_Field : 1;
      // This flag also decides how the main loop takes its messages: while it is set, the loop
      // polls instead of waiting.
      V.Continuous_Read = checked(Continuous_Check);
      if (V.Continuous_Read)
        wkit::WDialogPutString(Info_Line, "READ CONTINUOUS");
      else
        Show_File_Name(V);
      break;
    }
    case Symmetry_Dialog: {
      wkit::WDialogSelect(Symmetry_Dialog);
      const std::string sym = text::fit(get_text(Symbol_Field), 80);
      if (!text::rtrim(sym).empty()) {
        // A symbol that names no group keeps the group on show.
        namespace CS = TELK_Crystallographic_Symmetry;
        // The symbol is tried on a separate group first, so the scene's group is touched only once
        // the symbol is known to work. The error flag belongs to the library and is reset before
        // the trial, or an earlier error would be taken for this one.
        CS::Space_Group_Type trial;
        CS::Init_Err_Symm();
        CS::Set_SpaceGroup(text::rtrim(sym), trial);
        if (CS::Symm_Error_Flag || trial.General_Multip < 1)
          wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Exclamation, 1,
                            "The space group \"" + text::strip(sym) + "\" is not known (" +
                                text::strip(CS::Symm_Error_Text) + "): the group is kept",
                            "Error Message");
        else
          Set_Group(V.S, text::rtrim(sym));
      }
      // Runs after a refused symbol too, and then puts the symbol of the kept group back in the
      // field.
      fill_symmetry(V);
      // The atom page shows a multiplicity, which depends on the group.
      Show_Atom_Page(V);
      break;
    }
    case Box_Dialog: box_from_dialog(V); break;
    case Cell_Dialog: {
      wkit::WDialogSelect(Cell_Dialog);
      const Vec3 l{static_cast<float>(get_real(Cell_A)), static_cast<float>(get_real(Cell_B)), static_cast<float>(get_real(Cell_C))},
          a{static_cast<float>(get_real(Cell_Alpha)), static_cast<float>(get_real(Cell_Beta)), static_cast<float>(get_real(Cell_Gamma))};
      if (!Set_Cell(V.S, l, a)) {
        std::string cell;
        for (float x : {l[0], l[1], l[2], a[0], a[1], a[2]}) cell += " " + text::strip(fortran_io::write_F(x, 10, 4));
        wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Exclamation, 1,
                          "The values" + cell + " make no cell: the cell is kept", "Error Message");
        wkit::WDialogSelect(Cell_Dialog);
        // After a refusal the fields go back to the cell in use, so the dialog does not show
        // lengths and angles that the scene does not have.
        if (V.S.Cell) {
          const auto& c = *V.S.Cell;
          const float p[6] = {c.a, c.b, c.c, c.alpha, c.beta, c.gamma};
          for (int i = 0; i < 6; ++i) wkit::WDialogPutReal(Cell_A + 2 * i, p[i], "(f10.4)");
        }
      }
      break;
    }
    case Lamp_Dialog:
      wkit::WDialogSelect(Lamp_Dialog);
      // Ok takes over the lamp's position; its colour bars were already applied by Field_Changed.
      for (int i = 0; i < 3; ++i) V.S.Light_Position[static_cast<std::size_t>(i)] = static_cast<float>(get_real(Lamp_X + i));
      break;
    case Mag_Atoms_Dialog: apply_moment_group(V); break;
    default: break;
  }
  wkit::WDialogSelect(Main_Panel);
}

// Applies a single change as it happens. Lists fill their pages, bars and boxes go straight to the
// scene. The helpers may leave another dialog selected, so the panel is selected again at the end.
void Field_Changed(Viewer& V, int dialog, int field) {
  switch (dialog) {
    case Main_Panel: Apply_Dialog(V, Main_Panel); break;
    case Symmetry_Dialog: symmetry_fields(); break;
    case Box_Dialog: box_from_dialog(V); break;
    case Atoms_Dialog:
      if (field == Atom_List) Show_Atom_Page(V);
      break;
    case Bonds_Dialog:
      if (field == Bond_List) Show_Bond_Page(V);
      break;
    case Mag_Atoms_Dialog:
      if (field == Moment_List) show_moment_group(V);
      break;
    case K_Dialog:
      if (field == K_List && V.S.K_Vectors) {
        std::string line;
        wkit::WDialogSelect(K_Dialog);
        const int n = selected_line(K_List, line);
        // Picking a vector copies it to the three entry fields. The line for a new vector leaves
        // them alone, so a vector can be picked first and then used as the start of a new one.
        if (n >= 1 && text::rtrim(line) != "-New k vector-" && n <= static_cast<int>(V.S.K_Vectors->size()))
          for (int i = 0; i < 3; ++i) wkit::WDialogPutReal(K_X + i, (*V.S.K_Vectors)[static_cast<std::size_t>(n - 1)][static_cast<std::size_t>(i)], "(f8.4)");
      }
      break;
    case Atom_Display_Page: {
      const int n = selected_atom();
      wkit::WDialogSelect(Atom_Display_Page);
      // Starts without any value; the tests below fill in just the property whose field was
      // changed.
      Atom_Change c;
      if (field == Atom_Shown) c.hidden = !checked(Atom_Shown);
      if (field == Atom_Radius) c.radius = static_cast<float>(get_real(Atom_Radius));
      // The colour is stored as a whole, so moving one bar reads all four.
      if (field == Atom_Red || field == Atom_Green || field == Atom_Blue || field == Atom_Alpha)
        c.colour = Colour{bar_position(Atom_Red) / 100.0f, bar_position(Atom_Green) / 100.0f, bar_position(Atom_Blue) / 100.0f,
                          bar_position(Atom_Alpha) / 100.0f};
      // Going back to the table replaces the colour, so the page is shown again to move the bars
      // to it and lock them. The break skips the general call below, as the change has been made
      // already.
      if (field == Atom_Table_Radio) {
        c.from_table = true;
        Modify_Atom(V.S, n, c);
        Show_Atom_Page(V);
        break;
      }
      // This button only unlocks the bars. The atom keeps its colour until one of them is moved.
      if (field == Atom_User_Radio) {
        atom_colour_controls(true);
        break;
      }
      Modify_Atom(V.S, n, c);
      break;
    }
    case Graphics_Dialog:
      wkit::WDialogSelect(Graphics_Dialog);
      // Graphic_Quality holds the position of the bar, which Refresh_Dialogs later puts back.
      if (field == Quality_Bar) Set_Quality(V.S, bar_position(Quality_Bar)), V.S.Graphic_Quality = bar_position(Quality_Bar);
      if (field == Shininess_Bar) V.S.Mat_Shininess = bar_position(Shininess_Bar);
      // The distance from the red bar's id is the index of the component: 0, 1 and 2 for red,
      // green and blue. This needs the three ids in a row.
      if (field >= Specular_Red && field <= Specular_Blue) V.S.Mat_Specular[static_cast<std::size_t>(field - Specular_Red)] = bar_position(field) / 100.0f;
      break;
    case Lamp_Dialog:
      wkit::WDialogSelect(Lamp_Dialog);
      if (field >= Lamp_X && field <= Lamp_Z) V.S.Light_Position[static_cast<std::size_t>(field - Lamp_X)] = static_cast<float>(get_real(field));
      if (field >= Lamp_Red && field <= Lamp_Blue) V.S.Light_Diffuse[static_cast<std::size_t>(field - Lamp_Red)] = bar_position(field) / 100.0f;
      break;
    case Moment_Dialog:
      wkit::WDialogSelect(Moment_Dialog);
      if (field == Arrow_Length_Bar) Set_Head_Length(V.S, bar_position(Arrow_Length_Bar));
      if (field == Arrow_Width_Bar) Set_Arrow_Width(V.S, bar_position(Arrow_Width_Bar));
      if (field == Moment_Radius_Bar) Set_Moment_Radius(V.S, bar_position(Moment_Radius_Bar));
      break;
    default: break;
  }
  wkit::WDialogSelect(Main_Panel);
}

// The dialog matters only for Ok and Cancel, which are shared between dialogs; the other buttons
// are told apart by their own id.
void Push_Button(Viewer& V, int dialog, int button) {
  switch (button) {
    case Ok_Button: Apply_Dialog(V, dialog); break;
    case Cancel_Button:
      if (wkit::WDialogSelect(dialog)) wkit::WDialogHide();
      break;
    case Help_Button: help(V); break;
    case Reset_Translation_Button: V.S.Pan_Offset = {0, 0}; break;
    case Atom_Insert_Button: atom_insert(V); break;
    case Atom_Delete_Button: {
      const int n = selected_atom();
      // A selection of 0 means that no line is chosen, and then there is nothing to delete.
      if (n > 0) Delete_Atom(V.S, n);
      refresh_atom_dialog(V);
      break;
    }
    case Bond_Insert_Button: bond_insert(V); break;
    case Bond_Delete_Button: {
      const int n = selected_bond();
      if (n > 0) Delete_Bond(V.S, n);
      refresh_bond_dialog(V);
      break;
    }
    case K_Insert_Button: k_insert(V, false); break;
    case K_Delete_Button: k_insert(V, true); break;
    default: break;
  }
  wkit::WDialogSelect(Main_Panel);
}

// Carries out a menu or toolbar command. Several commands have two ids that lead to the same case.
// Cancelled selectors and missing file names end the command early.
void Run_Command(Viewer& V, int id) {
  auto& S = V.S;
  switch (id) {
    case Cmd_Open:
    case Cmd_Open_File: {
      std::string path = V.Current_File;
      if (!wkit::WSelectFile(kOpenFilter, wkit::SelectOption::MustExist, path, "Open Lumidor files") || path.empty()) return;
      if (!read_scene(V, path, true)) return;  // the scene and its file name kept
      // The name is taken over only after the file was read. Otherwise a later Save would write
      // the old scene into the file that could not be read.
      V.Current_File = path;
      Refresh_Dialogs(V);
      break;
    }
    case Cmd_Save:
    case Cmd_Save_File:
      if (text::rtrim(V.Current_File).empty() && !choose_save_name(V)) return;
      save_scene(V);
      Show_File_Name(V);
      break;
    case Cmd_Save_As:
    case Cmd_Save_As_File:
      if (!choose_save_name(V)) return;
      save_scene(V);
      Show_File_Name(V);
      break;
    case Cmd_Close:
      if (text::rtrim(V.Current_File).empty()) return;
      if (wkit::WMessageBox(wkit::BoxButtons::YesNo, wkit::BoxIcon::Question, 1, "Do you want to save the changes ?", "Save") == 1)
        save_scene(V);
      Empty_Scene(S);
      polyhedra_menu(V);
      V.Editing = false;
      Refresh_Dialogs(V);
      break;
    case Cmd_Reload:
      if (text::rtrim(V.Current_File).empty()) return;
      // Reads the file again without its view, so the scene stays turned as the user left it.
      read_scene(V, V.Current_File, false);
      Refresh_Dialogs(V);
      break;
    case Cmd_Edit:
      // One editor at a time: while Editing is set a second call does nothing, and save_scene
      // refuses to write.
      if (text::rtrim(V.Current_File).empty() || V.Editing) return;
      V.Text_Window = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu | wkit::WindowOption::Resizable, 60, 60, 720,
                                            520, "Edition of file: " + text::rtrim(V.Current_File));
      if (V.Text_Window > 0) {
        wkit::WindowSelect(V.Text_Window);
        wkit::WEditFile(V.Current_File, wkit::EditorOption::None, wkit::EditorFont::Fixed);
        wkit::WindowSelect(0);
        // Set only when the window did open. It is cleared when that window is closed, so without
        // a window there would be no close event to allow saving again.
        V.Editing = true;
      }
      break;
    case Cmd_Export: export_picture(V); break;
    case Cmd_Exit:
      V.Editing = false;
      // The main loop sees this as soon as the message has been handled, and leaves without
      // another redraw.
      V.Running = false;
      break;
    case Cmd_Symmetry: show_dialog(Symmetry_Dialog); break;
    case Cmd_Lattice: show_dialog(Cell_Dialog); break;
    case Cmd_Atoms:
      spinner_steps(Atom_Display_Page, {Atom_Radius}, 0.1, 0.5);
      show_dialog(Atoms_Dialog);
      break;
    case Cmd_Bonds:
      spinner_steps(Bond_Display_Page, {Bond_Radius}, 0.1, 0.3);
      show_dialog(Bonds_Dialog);
      break;
    case Cmd_Polyhedra: {
      const bool shown = std::any_of(S.Polys.begin(), S.Polys.end(), [](const Poly_Node& p) { return !p.Hidden; });
      // All polyhedra get the same state: if one is visible all are hidden, otherwise all are
      // shown. With two of three visible the first click hides three and the second shows three.
      for (auto& p : S.Polys) p.Hidden = shown;
      S.Polys_List_Stale = true;
      polyhedra_menu(V);
      break;
    }
    case Cmd_K_Vectors: show_dialog(K_Dialog); break;
    case Cmd_Mag_Operators: show_dialog(Mag_Operators_Dialog); break;
    case Cmd_List_Moments: list_moments(V); break;
    case Cmd_Graphics: show_dialog(Graphics_Dialog); break;
    case Cmd_Panel: show_panel(V); break;
    case Cmd_Lamp: show_dialog(Lamp_Dialog); break;
    case Cmd_Box:
      spinner_steps(Box_Dialog, {Box_Xmin, Box_Xmax, Box_Ymin, Box_Ymax, Box_Zmin, Box_Zmax}, 0.1, 0.5);
      show_dialog(Box_Dialog);
      break;
    case Cmd_Axes: show_dialog(Axes_Dialog); break;
    case Cmd_Moment: show_dialog(Moment_Dialog); break;
    case Cmd_Manual: help(V); break;
    case Cmd_About: show_dialog(About_Dialog); break;
    case Cmd_New:
    case Cmd_New_File: new_scene(V); break;
    case Cmd_Mag_Atoms:
      refresh_moment_dialog(V);
      show_dialog(Mag_Atoms_Dialog);
      break;
    case Cmd_Background: colour_choice(S.Background); break;
    case Cmd_Cell_Colour:
      if (S.Cell) colour_choice(S.Cell->Edge_Colour);
      break;
    case Cmd_Hide_Cell:
      if (S.Cell) S.Cell->Hide_Cell = true;
      break;
    case Cmd_Single_Cell:
      // Choosing a cell style also brings a hidden cell back. Both assignments depend on the if,
      // since the comma makes them one statement.
      if (S.Cell) S.Cell->Hide_Cell = false, S.Cell->Lattice_Cells = false;
      break;
    case Cmd_Multiple_Cells:
      if (S.Cell) S.Cell->Hide_Cell = false, S.Cell->Lattice_Cells = true;
      break;
    case Cmd_Hide_Axes: S.Axes.Hide_Axes = true; break;
    case Cmd_Show_Axes: S.Axes.Hide_Axes = false; break;
    case Cmd_Hide_Atoms:
    case Cmd_Show_Atoms:
      // The id itself supplies the flag, so one case serves both hiding and showing; the atom,
      // hydrogen, bond and moment commands all work this way. The page is shown again because its
      // box reflects the state.
      Hide_All_Atoms(S, id == Cmd_Hide_Atoms);
      Show_Atom_Page(V);
      break;
    case Cmd_Hide_H:
    case Cmd_Show_H:
      Hide_H_Atoms(S, id == Cmd_Hide_H);
      Show_Atom_Page(V);
      break;
    case Cmd_Hide_Bonds:
    case Cmd_Show_Bonds:
      Hide_All_Bonds(S, id == Cmd_Hide_Bonds);
      Show_Bond_Page(V);
      break;
    case Cmd_Hide_Moments:
    case Cmd_Show_Moments: Hide_All_Moment_Groups(S, id == Cmd_Hide_Moments); break;
    default: break;
  }
}

void Draw(Viewer& V) {
  // Until Init_GL has run there is nothing to draw with, and a call before that does nothing.
  if (!V.Gl_Ready) return;
  Draw_Scene(V.S, V.G);
  wkit::gl_swap_buffers();
}

namespace {
void mouse_pixels(const wkit::Message& m, int& x, int& y) {
  double px = 0, py = 0;
  wkit::units_to_pixels(m.window, m.x, m.y, px, py);
  // Rounds to the nearest pixel instead of cutting off.
  x = static_cast<int>(std::lround(px)), y = static_cast<int>(std::lround(py));
}

void window_size(Viewer& V) {
  wkit::gl_select_window(0);
  // A size of at least 1 keeps zero out of the calculations that use the window's width and
  // height.
  V.S.Win_Width = std::max(1, wkit::gl_width());
  V.S.Win_Height = std::max(1, wkit::gl_height());
  // Mouse positions in pixels, y up.
  wkit::WindowSelect(0);
  // The units depend on the size, so they are set again after each resize; otherwise mouse
  // positions would be scaled to the old window.
  wkit::IGrUnits(0, 0, static_cast<float>(V.S.Win_Width), static_cast<float>(V.S.Win_Height));
}
}  // namespace

// Takes one message from the main loop and changes the viewer's state accordingly. Drawing is left
// to the loop, which redraws after this returns. A drag runs from ButtonDown through MouseMove to
// ButtonUp and is held together by Dragging, Drag_Start, Last_X and Last_Y.
void Dispatch(Viewer& V, const wkit::Message& m) {
  auto& S = V.S;
  switch (m.kind) {
    case MessageKind::None:
      wkit::WDialogSelect(Main_Panel);
      if (checked(Continuous_Check)) {
        // The last argument suppresses the message boxes, which would otherwise come up again on
        // each pass. The view is kept as well. The box is then set from its dialog again, so the
        // limits chosen there outlast the reading.
        read_scene(V, V.Current_File, false, true);
        box_from_dialog(V);
        wkit::WDialogSelect(Main_Panel);
        wkit::WDialogPutString(Info_Line, "READ CONTINUOUS");
      } else {
        Show_File_Name(V);
      }
      break;
    case MessageKind::Command:
      // Commands outside this span of ids are ignored, so the test depends on Cmd_New being the
      // lowest and Cmd_Edit the highest id in use.
      if (m.value1 >= Cmd_New && m.value1 <= Cmd_Edit) Run_Command(V, m.value1);
      break;
    case MessageKind::PushButton: Push_Button(V, m.value2, m.value1); break;
    case MessageKind::FieldChanged: Field_Changed(V, m.value2, m.value1); break;
    case MessageKind::ButtonDown:
      if (m.window != 0) break;
      // The quality for quick drawing holds during the drag; ButtonUp brings back the chosen one.
      Set_Fast_Quality(S);
      mouse_pixels(m, V.Last_X, V.Last_Y);
      V.Drag_Start = Trackball_Point(V.Last_X, V.Last_Y, S.Win_Width, S.Win_Height);
      V.Dragging = true;
      break;
    case MessageKind::ButtonUp:
      // A release without a drag, for instance after a press in another window, changes nothing.
      if (!V.Dragging) break;
      V.Dragging = false;
      Set_Chosen_Quality(S);
      break;
    case MessageKind::MouseMove: {
      if (!V.Dragging || m.window != 0) break;
      int x = 0, y = 0;
      mouse_pixels(m, x, y);
      if (V.Mouse_Mode == 1) {
        V.Drag_Point = Trackball_Point(x, y, S.Win_Width, S.Win_Height);
        // The small turn since the last move is multiplied from the left, so it acts on top of the
        // present view. Quaternion products do not commute, and the reverse order would turn about
        // the model's own axes instead.
        S.View_Quat = Quaternion_Product(Trackball_Rotation(V.Drag_Start, V.Drag_Point), S.View_Quat);
        S.Model_Rotation = Quaternion_To_Matrix(S.View_Quat);
        // The next move starts from here. If the first point were kept, each move would add the
        // whole drag again.
        V.Drag_Start = V.Drag_Point;
      } else if (V.Mouse_Mode == 2) {
        // The zoom changes by 5 % of its present value, not by a fixed amount, so a step looks
        // alike at any magnification: moving up takes 2.0 to 2.1.
        S.Zoom *= y > V.Last_Y ? 1.05 : 0.95;
        V.Last_Y = y;
      } else {
        Pan_View(S, V.Last_X, V.Last_Y, x, y);
        // Moved on after the call, since Pan_View needs both the old and the new position.
        V.Last_X = x, V.Last_Y = y;
      }
      break;
    }
    case MessageKind::Expose:
    case MessageKind::Resize: window_size(V); break;
    case MessageKind::CloseRequest:
      if (m.window == 0) {
        // Closing the main window takes the same way out as the Exit command.
        Run_Command(V, Cmd_Exit);
      } else {
        // Closing the editor allows saving again. Both stored numbers are reset, so that they do
        // not point to a window that is gone.
        if (m.window == V.Text_Window) V.Editing = false, V.Text_Window = -1;
        if (m.window == V.List_Window) V.List_Window = -1;
        wkit::WindowCloseChild(m.window);
      }
      break;
    default: break;
  }
}

// Centres a dialog of 483 x 427 and moves it down by 42: a screen of 1920 x 1080 gives 718 and 326
// + 42 = 368. Integer division drops the halves.
std::pair<int, int> Splash_Position(int screen_width, int screen_height) {
  return {(screen_width - 483) / 2, (screen_height - 427) / 2 + 42};
}

// Runs the program from start to end and returns 0, or 1 without a display, a main window or
// OpenGL. The order matters: the kit first, then the window, the dialogs and their contents, then
// OpenGL, and only after that the scene file and the message loop.
int Viewer_Main(Viewer& V, const std::vector<std::string>& args) {
  V.Editing = false;
  // A command-line file that gives no scene starts an empty viewer, which
  // says why once its window is up.
  std::string start_fault;
  if (!args.empty()) {
    V.Current_File = Command_Line_File(args[0]);
    if (!text::rtrim(V.Current_File).empty()) start_fault = Scene_File_Fault(V.Current_File);
    // The contents are looked at only if the first check found nothing, so the earlier reason is
    // the one reported.
    if (start_fault.empty() && !text::rtrim(V.Current_File).empty()) start_fault = Scene_Content_Fault(V.Current_File);
    // Written to the error stream at once, because no window exists yet and the start may still
    // fail for lack of a display.
    if (!start_fault.empty()) std::cerr << "lumidor: the file " << V.Current_File << " gives no scene: " << start_fault << "\n";
  }
  if (!wkit::WInitialise()) {
    std::cerr << "lumidor: no display\n";
    return 1;
  }
  V.Platform = wkit::os_kind() == wkit::SystemKind::Windows ? "WIND"
               : wkit::os_flavour() == wkit::SystemFlavour::Linux ? "LINU" : "MACO";
  V.Path_Sep = wkit::os_separator();
  wkit::IOsVariable("ZANDROVI", V.Suite_Dir);
  Register_Tables();
  using wkit::WindowOption;
  const Layout at = start_layout();
  // Kept in the viewer because show_panel puts the panel at this place each time.
  V.Panel_X = at.panel_x, V.Panel_Y = at.panel_y;
  if (!wkit::WindowOpen(WindowOption::SystemMenu | WindowOption::MinButton | WindowOption::MaxButton | WindowOption::Resizable,
                        at.x, at.y, at.width, at.height, 30001, Title))
    return 1;
  wkit::WMenuToolbar(30102, 0);
  wkit::toolbar_in_new_row(30101, 0);  // a row of its own: both rows whole in a narrow window
  polyhedra_menu(V);
  wkit::clear_error();
  // Loading comes before Refresh_Dialogs, which needs the fields to exist.
  Load_Main_Panel();
  Load_Dialogs();
  Refresh_Dialogs(V);
  // The splash dialog for two seconds; the messages keep being served.
  if (!wkit::scripted()) {
    wkit::WDialogSelect(Splash_Dialog);
    const auto [x, y] = Splash_Position(wkit::screen_width(), wkit::screen_height());
    wkit::WDialogShow(x, y, wkit::DialogMode::Modeless);
    // The steady clock is not affected when the system time is changed, so the wait stays at two
    // seconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) wkit::process_events();
    wkit::WDialogHide();
  }
  wkit::WMessageEnable(MessageKind::ButtonDown, true);
  wkit::WMessageEnable(MessageKind::ButtonUp, true);
  wkit::WMessageEnable(MessageKind::MouseMove, true);
  wkit::WMessageEnable(MessageKind::FieldChanged, true);
  // Init_GL needs the OpenGL context of the main window to be current, so a failure here ends the
  // program.
  if (!wkit::gl_select_window(0)) {
    std::cerr << "lumidor: no OpenGL: " << wkit::error_text() << "\n";
    return 1;
  }
  Init_GL(V.S, V.G);
  V.Gl_Ready = true;
  if (!start_fault.empty()) {
    wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Exclamation, 1,
                      "The file " + text::rtrim(V.Current_File) + " gives no scene: " + start_fault, "Error Message");
    V.Current_File.clear();  // Save does not write over what is no scene
  } else if (!text::rtrim(V.Current_File).empty()) {
    // The checks above only tested the file; this call loads it into the scene, together with its
    // view.
    read_scene(V, V.Current_File, true);
    Show_File_Name(V);
    Refresh_Dialogs(V);
  }
  // read_scene has already set the reference if a file was loaded. An empty start gets it here, so
  // that an untouched scene does not bring up the question about saving.
  if (V.Kept_Scene.empty()) V.Kept_Scene = scene_text(V);
  window_size(V);
  Draw(V);
  // Shown once the main window is up for good, so that it stays in front.
  show_panel(V);
  window_size(V);
  Draw(V);
  while (V.Running) {
    // With continuous reading the call returns at once, and a message of kind None makes Dispatch
    // read the file again. Otherwise the loop sleeps until something happens.
    const wkit::Message m = V.Continuous_Read ? wkit::peek_message() : wkit::wait_message();
    Dispatch(V, m);
    // Leaves before the redraw, as the viewer is about to close.
    if (!V.Running) break;
    // A pointer passing over the scene changes nothing: no redraw (on a
    // display each redraw can bring another such move).
    if (m.kind == MessageKind::MouseMove && !V.Dragging) continue;
    if (V.Gl_Ready && wkit::gl_selected()) Draw(V);
  }
  // The OpenGL context is let go before its window is closed.
  wkit::gl_release();
  wkit::WindowClose();
  return 0;
}

}  // namespace lumidor
