// lumidor's main routine, message loop, commands and option dialogs.
#include "viewers/structure-viewer/lumidor_window.h"

#include <chrono>
#include <cmath>
#include <fstream>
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

void show_dialog(int d) {
  if (wkit::WDialogSelect(d)) wkit::WDialogShow(-1, -1, wkit::DialogMode::Modeless);
  wkit::WDialogSelect(101);
}

int colour_bar(float f) { return static_cast<int>(100.0f * f); }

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

void read_scene(Viewer& V, const std::string& path, bool with_view, bool retry = false) {
  Read_Scene_File(V.S, path, with_view ? &V.S.View_Quat : nullptr, retry);
  if (with_view) V.S.Model_Rotation = Quaternion_To_Matrix(V.S.View_Quat);
}

bool save_scene(Viewer& V) {
  std::string message;
  if (V.Editing) {
    // The file shown in the editor is not written over.
    message = " The file is being edited! Please close the file before saving!";
  } else if (Write_Scene_File(V.S, V.Current_File, V.S.View_Quat, message)) {
    return true;
  }
  wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Exclamation, 1, message, "Error Message");
  return false;
}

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
  if (!wkit::WDialogLoad(122)) return false;
  wkit::WDialogPutInteger(1221, V.Export_Width);
  wkit::WDialogPutInteger(1222, V.Export_Height);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal);
  bool ok = wkit::dialog_exit_button() == 1;
  int w = V.Export_Width, h = V.Export_Height;
  if (ok) {
    wkit::take_dialog_error();
    wkit::WDialogGetInteger(1221, w);
    wkit::WDialogGetInteger(1222, h);
    if (wkit::take_dialog_error() != wkit::DialogError::None) {
      wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Exclamation, 1,
                        "The picture size must be whole numbers of pixels from 16 to 8192", "Error Message");
      ok = false;
    }
  }
  wkit::WDialogUnload(122);
  wkit::WDialogSelect(101);
  if (ok) V.Export_Width = w, V.Export_Height = h;
  return ok;
}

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
  if (bitmap > 0 && wkit::gl_select_bitmap(bitmap)) {
    V.S.Win_Width = bw, V.S.Win_Height = bh;
    Draw_Scene(V.S, V.G);
    wkit::gl_swap_buffers();
    wkit::IGrSelect(wkit::SelectKind::Bitmap, bitmap);
    saved = wkit::export_picture(path);
    wkit::IGrSelect(wkit::SelectKind::Window, 0);
  }
  if (!saved)
    wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Exclamation, 1,
                      "The picture could not be saved: " + path + (bitmap > 0 ? "" : " (" + wkit::error_text() + ")"),
                      "Error Message");
  if (bitmap > 0) wkit::WBitmapDestroy(bitmap);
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
  List_Magnetic_Structure(V.S, out);
  std::string why;
  if (!platform::replace_file(path, out.str(), &why)) {
    wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Exclamation, 1, "The listing could not be written: " + why,
                      "Error Message");
    return;
  }
  if (V.List_Window > 0 && wkit::window_exists(V.List_Window)) wkit::WindowCloseChild(V.List_Window);
  V.List_Window = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu | wkit::WindowOption::Resizable, 40, 40, 720,
                                        480, "Lumidor Magnetic list");
  if (V.List_Window > 0) {
    wkit::WindowSelect(V.List_Window);
    wkit::WEditFile(path, wkit::EditorOption::ReadOnly, wkit::EditorFont::Fixed);
    wkit::WindowSelect(0);
  }
}

void help(const Viewer& V) {
  if (text::rtrim(V.Suite_Dir).empty()) return;
  const std::string s(1, V.Path_Sep);
  wkit::WHelpFile(V.Platform == "WIND" ? text::rtrim(V.Suite_Dir) + s + "Help" + s + "lumidor.chm"
                                       : text::rtrim(V.Suite_Dir) + s + "Html" + s + "lumidor.html");
}

void colour_choice(Colour& c) {
  long rgb = static_cast<long>(c[0] * 255) | static_cast<long>(c[1] * 255) << 8 | static_cast<long>(c[2] * 255) << 16;
  if (!wkit::WSelectColour(rgb) || rgb < 0) return;
  c = {static_cast<float>(rgb & 255) / 256.0f, static_cast<float>((rgb >> 8) & 255) / 256.0f,
       static_cast<float>((rgb >> 16) & 255) / 256.0f, 1.0f};
}

// ---- Dialog contents

void fill_symmetry(Viewer& V) {
  wkit::WDialogSelect(102);
  if (!V.S.Space_Group) return;
  const auto& g = *V.S.Space_Group;
  const int n = g.General_Multip;
  if (n >= 1) {
    wkit::WGridRows(1012, n);
    for (int i = 1; i <= n && i <= static_cast<int>(g.SymopSymb.size()); ++i) {
      wkit::WGridLabelRow(1012, i, fortran_io::write_I(i, 3));
      wkit::WGridPutCellString(1012, 1, i, text::rtrim(g.SymopSymb[static_cast<std::size_t>(i - 1)]));
    }
    wkit::WGridState(1012, 1, wkit::FieldState::ReadOnly);
    wkit::WDialogPutRadioButton(1009);
    wkit::WDialogPutString(1008, text::rtrim(g.HM_Symbol).empty() ? text::fit(g.Hall_Symbol, 16) : text::fit(g.HM_Symbol, 20));
    wkit::WDialogPutString(1061, g.HM_Symbol);
    wkit::WDialogPutString(1057, g.Hall_Symbol);
    wkit::WDialogPutString(1059, g.Crystal_Sys);
  } else {
    wkit::WDialogPutString(1008, "--Non valid--");
    for (int f : {1061, 1057, 1059}) wkit::WDialogPutString(f, "-NA-");
    wkit::WGridRows(1012, 1);
    wkit::WGridPutCellString(1012, 1, 1, "X,Y,Z");
  }
}

void refresh_atom_dialog(Viewer& V) {
  wkit::WDialogSelect(107);
  const auto names = Atom_Names_List(V.S);
  wkit::WDialogPutMenu(1069, names, V.S.Atoms.empty() ? 0 : static_cast<int>(V.S.Atoms.size()));
  Show_Atom_Page(V);
}

void refresh_bond_dialog(Viewer& V) {
  wkit::WDialogSelect(112);
  wkit::WDialogPutMenu(1139, Bond_Names_List(V.S), V.S.Bonds.empty() ? 0 : static_cast<int>(V.S.Bonds.size()));
  Show_Bond_Page(V);
}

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
  wkit::WDialogSelect(110);
  const auto lines = k_lines(V);
  wkit::WDialogPutMenu(1113, lines, static_cast<int>(lines.size()));
}

void refresh_k_dialog(Viewer& V) {
  wkit::WDialogSelect(110);
  if (V.S.Mag_Lattice) {
    const auto p = std::string("PABCIRF").find(V.S.Mag_Lattice->empty() ? ' ' : (*V.S.Mag_Lattice)[0]);
    if (p != std::string::npos) wkit::WDialogPutOption(1110, static_cast<int>(p) + 1);
  }
  refresh_k_list(V);
}

void box_from_dialog(Viewer& V) {
  wkit::WDialogSelect(103);
  Set_Box(V.S, static_cast<float>(get_real(1015)), static_cast<float>(get_real(1017)), static_cast<float>(get_real(1019)),
          static_cast<float>(get_real(1021)), static_cast<float>(get_real(1023)), static_cast<float>(get_real(1025)));
}

void atom_colour_controls(bool enabled) {
  for (int f : {1124, 1125, 1126, 1105}) wkit::WDialogFieldState(f, enabled ? wkit::FieldState::Enabled : wkit::FieldState::Disabled);
}

int selected_atom() {
  wkit::WDialogSelect(107);
  std::string t;
  return selected_line(1069, t);
}

int selected_bond() {
  wkit::WDialogSelect(112);
  std::string t;
  return selected_line(1139, t);
}

void atom_insert(Viewer& V) {
  std::string line;
  wkit::WDialogSelect(107);
  const int n = selected_line(1069, line);
  wkit::WDialogSelect(109);
  const std::string label = get_text(1080), element = get_text(1081);
  const Vec3 x{static_cast<float>(get_real(1082)), static_cast<float>(get_real(1083)), static_cast<float>(get_real(1084))};
  wkit::WDialogSelect(114);
  const float radius = static_cast<float>(get_real(1103));
  const bool shown = checked(1101);
  int from_table = 0;
  wkit::WDialogGetRadioButton(1107, from_table);
  if (text::rtrim(line) == "-New atom-" || n == 0) {
    Add_Atom(V.S, label, element, x, 0.5f, radius, !shown);
  } else {
    Atom_Change c;
    c.label = label, c.element = element, c.position = x, c.radius = radius;
    c.from_table = from_table == 1107;
    Modify_Atom(V.S, n, c);
  }
  refresh_atom_dialog(V);
}

// Insert adds the bond typed on the pages: with "-New bond-" selected, with
// nothing selected, and with a bond selected whose fields were changed (an
// existing bond itself is not changed from the dialog).  Names that match no
// atom add nothing, and the fields keep what was typed.
void bond_insert(Viewer& V) {
  std::string line;
  wkit::WDialogSelect(112);
  const int n = selected_line(1139, line);
  wkit::WDialogSelect(116);
  const float radius = static_cast<float>(get_real(1156));
  const bool shown = checked(1154);
  wkit::WDialogSelect(115);
  const std::string a = get_text(1168), b = get_text(1169);
  const float d1 = static_cast<float>(get_real(1149)), d2 = static_cast<float>(get_real(1150));
  int by = 0;
  wkit::WDialogGetRadioButton(1144, by);
  const bool by_element = by == 1144;
  const bool existing = n >= 1 && n <= static_cast<int>(V.S.Bonds.size()) && text::rtrim(line) != "-New bond-";
  if (existing) {
    const Bond_Fields f = Get_Bond(V.S, n);
    const bool unchanged = text::rtrim(f.name1) == text::rtrim(a) && text::rtrim(f.name2) == text::rtrim(b) &&
                           f.by_element == by_element && std::fabs(f.d_min - d1) < 5e-5f && std::fabs(f.d_max - d2) < 5e-5f;
    if (unchanged) return refresh_bond_dialog(V);
  }
  const std::size_t before = V.S.Bonds.size();
  if (by_element)
    Add_Bond_By_Element(V.S, a, b, d1, d2, radius, !shown);
  else
    Add_Bond_By_Label(V.S, a, b, d1, d2, radius, !shown);
  if (V.S.Bonds.size() > before) refresh_bond_dialog(V);
  wkit::WDialogSelect(101);
}

void k_insert(Viewer& V, bool remove) {
  std::string line;
  wkit::WDialogSelect(110);
  const int n = selected_line(1113, line);
  const bool is_new = text::rtrim(line) == "-New k vector-";
  const Vec3 k{static_cast<float>(get_real(1117)), static_cast<float>(get_real(1118)), static_cast<float>(get_real(1119))};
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
  wkit::WDialogSelect(121);
  std::string t;
  return selected_line(1210, t);
}

void show_moment_group(Viewer& V) {
  const int n = selected_moment_group();
  wkit::WDialogSelect(121);
  const bool any = n >= 1 && n <= static_cast<int>(V.S.Moments.size());
  const Scene_File::Moment_Item m =
      any ? Moment_Group_Item(V.S.Moments[static_cast<std::size_t>(n - 1)]) : Scene_File::Moment_Item{};
  wkit::WDialogPutString(1211, any ? text::rtrim(m.label) : "");
  wkit::WDialogPutString(1212, any ? text::rtrim(m.element) : "");
  for (int i = 0; i < 3; ++i) wkit::WDialogPutReal(1213 + i, any ? m.x[static_cast<std::size_t>(i)] : 0.0, "(f10.5)");
  wkit::WDialogPutReal(1216, any ? m.scale : 1.0, "(f8.3)");
  wkit::WDialogPutCheckBox(1217, any && !V.S.Moments[static_cast<std::size_t>(n - 1)].Hidden ? 1 : 0);
  wkit::WDialogPutCheckBox(1218, any && m.group ? 1 : 0);
  wkit::WGridRows(1219, static_cast<int>(m.terms.size()));
  for (std::size_t r = 0; r < m.terms.size(); ++r) {
    const auto& t = m.terms[r];
    const int row = static_cast<int>(r) + 1;
    wkit::WGridPutCellInteger(1219, 1, row, t.k_number);
    wkit::WGridPutCellInteger(1219, 2, row, t.set);
    for (int c = 0; c < 3; ++c) {
      wkit::WGridPutCellReal(1219, 3 + c, row, t.s[static_cast<std::size_t>(c)].real(), "(f9.4)");
      wkit::WGridPutCellReal(1219, 6 + c, row, t.s[static_cast<std::size_t>(c)].imag(), "(f9.4)");
    }
    wkit::WGridPutCellReal(1219, 9, row, t.phase, "(f9.4)");
  }
  for (int f : {1213, 1214, 1215, 1216, 1217, 1218, 1219, 1})
    wkit::WDialogFieldState(f, any ? wkit::FieldState::Enabled : wkit::FieldState::Disabled);
  wkit::WDialogSelect(101);
}

void refresh_moment_dialog(Viewer& V, int select = 1) {
  wkit::WDialogSelect(121);
  wkit::WDialogPutMenu(1210, Moment_Names_List(V.S), V.S.Moments.empty() ? 0 : select);
  show_moment_group(V);
}

void moment_error(const std::string& text) {
  wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Exclamation, 1, text, "Error Message");
}

// The selected group from the dialog's fields and terms, expanded again.
void apply_moment_group(Viewer& V) {
  const int n = selected_moment_group();
  if (n < 1 || n > static_cast<int>(V.S.Moments.size())) return;
  Scene_File::Moment_Item m = Moment_Group_Item(V.S.Moments[static_cast<std::size_t>(n - 1)]);
  wkit::WDialogSelect(121);
  wkit::take_dialog_error();
  for (int i = 0; i < 3; ++i) m.x[static_cast<std::size_t>(i)] = static_cast<float>(get_real(1213 + i));
  m.scale = static_cast<float>(get_real(1216));
  if (wkit::take_dialog_error() != wkit::DialogError::None)
    return moment_error("Position and scale of " + text::rtrim(m.label) + " must be numbers");
  m.group = checked(1218);
  const bool hidden = !checked(1217);
  for (std::size_t r = 0; r < m.terms.size(); ++r) {
    auto& t = m.terms[r];
    const int row = static_cast<int>(r) + 1;
    double v[kTermColumns] = {};
    int k = 0, set = 0;
    wkit::WGridGetCellInteger(1219, 1, row, k);
    wkit::WGridGetCellInteger(1219, 2, row, set);
    for (int c = 3; c <= kTermColumns; ++c) wkit::WGridGetCellReal(1219, c, row, v[c - 1]);
    if (wkit::take_dialog_error() != wkit::DialogError::None)
      return moment_error("Term " + std::to_string(row) + " of " + text::rtrim(m.label) + ": every cell must hold a number");
    const int nk = V.S.K_Vectors ? static_cast<int>(V.S.K_Vectors->size()) : 0;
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
  if (!Modify_Moment_Group(V.S, n, m, hidden)) return moment_error("The moments of " + text::rtrim(m.label) + " were not changed");
  refresh_moment_dialog(V, n);
}

// ---- A new empty scene

// The scene is asked about whenever it has a name or holds something: a
// scene built in the dialogs and never saved is not dropped unasked.
void new_scene(Viewer& V) {
  auto& S = V.S;
  const bool named = !text::rtrim(V.Current_File).empty();
  if ((named || !S.Atoms.empty() || !S.Bonds.empty() || !S.Moments.empty()) &&
      wkit::WMessageBox(wkit::BoxButtons::YesNo, wkit::BoxIcon::Question, 1, "Do you want to save the changes ?", "Save") == 1 &&
      ((!named && !choose_save_name(V)) || !save_scene(V)))
    return;  // kept, as it was not saved
  Empty_Scene(S);
  Clear_Magnetic_Description(S);
  S.Cell.reset();
  S.Axes = Axes_Display{};
  S.Axes_Stale = true;
  S.Molecule_Mode = false;
  S.View_Quat = {1, 0, 0, 0};
  S.Model_Rotation = Quaternion_To_Matrix(S.View_Quat);
  S.Zoom = 1.0, S.Pan_Offset = {0, 0};
  S.Box_Changed = true;
  if (V.Text_Window > 0 && wkit::window_exists(V.Text_Window)) wkit::WindowCloseChild(V.Text_Window);
  V.Text_Window = -1, V.Editing = false;
  V.Current_File.clear();
  Refresh_Dialogs(V);
}

}  // namespace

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

std::string Moment_List_File(const std::string& scene_file) {
  if (text::rtrim(scene_file).empty()) return {};
  const auto split = platform::split_path(text::rtrim(scene_file));
  return split.folder + platform::file_stem(split.name) + "_moments.txt";
}

void Show_File_Name(const Viewer& V) {
  wkit::WDialogSelect(101);
  wkit::WDialogPutString(1006, V.Current_File);
}

void Show_Atom_Page(Viewer& V) {
  const Atom_Fields a = Get_Atom(V.S, selected_atom());
  wkit::WDialogSelect(109);
  wkit::WDialogPutString(1080, text::rtrim(a.label));
  wkit::WDialogPutString(1081, text::rtrim(a.element));
  wkit::WDialogPutReal(1082, a.position[0], "(f10.5)");
  wkit::WDialogPutReal(1083, a.position[1], "(f10.5)");
  wkit::WDialogPutReal(1084, a.position[2], "(f10.5)");
  wkit::WDialogPutInteger(1085, a.multiplicity);
  wkit::WDialogSelect(114);
  wkit::WDialogPutCheckBox(1101, a.hidden ? 0 : 1);
  wkit::WDialogPutReal(1103, a.radius, "(f8.3)");
  const int bars[4] = {1124, 1125, 1126, 1105};
  for (int i = 0; i < 4; ++i) wkit::WDialogPutTrackbar(bars[i], colour_bar(a.colour[static_cast<std::size_t>(i)]));
  wkit::WDialogPutRadioButton(a.from_table ? 1107 : 1108);
  atom_colour_controls(!a.from_table);
  wkit::WDialogSelect(101);
}

void Show_Bond_Page(Viewer& V) {
  const Bond_Fields b = Get_Bond(V.S, selected_bond());
  wkit::WDialogSelect(115);
  wkit::WDialogPutRadioButton(b.by_element ? 1144 : 1145);
  wkit::WDialogPutString(1168, text::rtrim(b.name1));
  wkit::WDialogPutString(1169, text::rtrim(b.name2));
  wkit::WDialogPutReal(1149, b.d_min, "(f8.4)");
  wkit::WDialogPutReal(1150, b.d_max, "(f8.4)");
  wkit::WDialogSelect(116);
  wkit::WDialogPutCheckBox(1154, b.hidden ? 0 : 1);
  wkit::WDialogPutReal(1156, b.radius, "(f8.3)");
  const int bars[4] = {1163, 1164, 1165, 1166};
  for (int i = 0; i < 4; ++i) wkit::WDialogPutTrackbar(bars[i], colour_bar(b.colour[static_cast<std::size_t>(i)]));
  wkit::WDialogPutRadioButton(b.from_atoms ? 1157 : 1158);
  for (int f : bars) wkit::WDialogFieldState(f, b.from_atoms ? wkit::FieldState::Disabled : wkit::FieldState::Enabled);
  wkit::WDialogSelect(101);
}

void Refresh_Dialogs(Viewer& V) {
  Show_File_Name(V);
  fill_symmetry(V);
  if (V.S.Cell) {
    wkit::WDialogSelect(105);
    const auto& c = *V.S.Cell;
    const float p[6] = {c.a, c.b, c.c, c.alpha, c.beta, c.gamma};
    for (int i = 0; i < 6; ++i) wkit::WDialogPutReal(1029 + 2 * i, p[i], "(f10.4)");
  }
  if (V.S.Box) {
    wkit::WDialogSelect(103);
    for (int i = 0; i < 6; ++i) wkit::WDialogPutReal(1015 + 2 * i, (*V.S.Box)[static_cast<std::size_t>(i)], "(f8.2)");
  }
  refresh_atom_dialog(V);
  refresh_bond_dialog(V);
  refresh_k_dialog(V);
  refresh_moment_dialog(V);
  wkit::WDialogSelect(117);
  wkit::WDialogPutTrackbar(1171, V.S.Graphic_Quality);
  wkit::WDialogPutTrackbar(1175, V.S.Mat_Shininess);
  for (int i = 0; i < 3; ++i) wkit::WDialogPutTrackbar(1181 + i, colour_bar(V.S.Mat_Specular[static_cast<std::size_t>(i)]));
  wkit::WDialogSelect(118);
  for (int i = 0; i < 3; ++i) wkit::WDialogPutReal(1189 + i, V.S.Light_Position[static_cast<std::size_t>(i)], "(f8.2)");
  for (int i = 0; i < 3; ++i) wkit::WDialogPutTrackbar(1196 + i, colour_bar(V.S.Light_Diffuse[static_cast<std::size_t>(i)]));
  wkit::WDialogSelect(120);
  wkit::WDialogPutTrackbar(1203, static_cast<int>(100 * V.S.Arrow_Width));
  wkit::WDialogPutTrackbar(1202, static_cast<int>(100 * (1 - V.S.Arrow_Length)));
  wkit::WDialogPutTrackbar(1207, static_cast<int>(100 * V.S.Moment_Radius));
  wkit::WDialogSelect(101);
}

void Load_Dialogs() {
  for (int d : {102, 103, 105, 108, 106, 107, 112, 110, 111, 117, 118, 119, 120, 121}) wkit::WDialogLoad(d);
  wkit::WDialogSelect(107);
  wkit::WDialogSpinnerStep(1103, 1, 5);
}

void Apply_Dialog(Viewer& V, int dialog) {
  switch (dialog) {
    case 101: {
      wkit::WDialogSelect(101);
      int r = 0;
      wkit::WDialogGetRadioButton(1002, r);
      V.Mouse_Mode = r >= 1002 && r <= 1004 ? r - 1001 : 1;
      V.Continuous_Read = checked(1208);
      if (V.Continuous_Read)
        wkit::WDialogPutString(1006, "READ CONTINUOUS");
      else
        Show_File_Name(V);
      break;
    }
    case 102: {
      wkit::WDialogSelect(102);
      const std::string sym = text::fit(get_text(1008), 80);
      if (!text::rtrim(sym).empty()) Set_Group(V.S, text::rtrim(sym));
      fill_symmetry(V);
      Show_Atom_Page(V);
      break;
    }
    case 103: box_from_dialog(V); break;
    case 105: {
      wkit::WDialogSelect(105);
      Set_Cell(V.S, {static_cast<float>(get_real(1029)), static_cast<float>(get_real(1031)), static_cast<float>(get_real(1033))},
               {static_cast<float>(get_real(1035)), static_cast<float>(get_real(1037)), static_cast<float>(get_real(1039))});
      break;
    }
    case 118:
      wkit::WDialogSelect(118);
      for (int i = 0; i < 3; ++i) V.S.Light_Position[static_cast<std::size_t>(i)] = static_cast<float>(get_real(1189 + i));
      break;
    case 121: apply_moment_group(V); break;
    default: break;
  }
  wkit::WDialogSelect(101);
}

void Field_Changed(Viewer& V, int dialog, int field) {
  switch (dialog) {
    case 101: Apply_Dialog(V, 101); break;
    case 103: box_from_dialog(V); break;
    case 107:
      if (field == 1069) Show_Atom_Page(V);
      break;
    case 112:
      if (field == 1139) Show_Bond_Page(V);
      break;
    case 121:
      if (field == 1210) show_moment_group(V);
      break;
    case 110:
      if (field == 1113 && V.S.K_Vectors) {
        std::string line;
        wkit::WDialogSelect(110);
        const int n = selected_line(1113, line);
        if (n >= 1 && text::rtrim(line) != "-New k vector-" && n <= static_cast<int>(V.S.K_Vectors->size()))
          for (int i = 0; i < 3; ++i) wkit::WDialogPutReal(1117 + i, (*V.S.K_Vectors)[static_cast<std::size_t>(n - 1)][static_cast<std::size_t>(i)], "(f8.4)");
      }
      break;
    case 114: {
      const int n = selected_atom();
      wkit::WDialogSelect(114);
      Atom_Change c;
      if (field == 1101) c.hidden = !checked(1101);
      if (field == 1103) c.radius = static_cast<float>(get_real(1103));
      if (field == 1124 || field == 1125 || field == 1126 || field == 1105)
        c.colour = Colour{bar_position(1124) / 100.0f, bar_position(1125) / 100.0f, bar_position(1126) / 100.0f,
                          bar_position(1105) / 100.0f};
      if (field == 1107) {
        c.from_table = true;
        Modify_Atom(V.S, n, c);
        Show_Atom_Page(V);
        break;
      }
      if (field == 1108) {
        atom_colour_controls(true);
        break;
      }
      Modify_Atom(V.S, n, c);
      break;
    }
    case 117:
      wkit::WDialogSelect(117);
      if (field == 1171) Set_Quality(V.S, bar_position(1171)), V.S.Graphic_Quality = bar_position(1171);
      if (field == 1175) V.S.Mat_Shininess = bar_position(1175);
      if (field >= 1181 && field <= 1183) V.S.Mat_Specular[static_cast<std::size_t>(field - 1181)] = bar_position(field) / 100.0f;
      break;
    case 118:
      wkit::WDialogSelect(118);
      if (field >= 1189 && field <= 1191) V.S.Light_Position[static_cast<std::size_t>(field - 1189)] = static_cast<float>(get_real(field));
      if (field >= 1196 && field <= 1198) V.S.Light_Diffuse[static_cast<std::size_t>(field - 1196)] = bar_position(field) / 100.0f;
      break;
    case 120:
      wkit::WDialogSelect(120);
      if (field == 1202) Set_Head_Length(V.S, bar_position(1202));
      if (field == 1203) Set_Arrow_Width(V.S, bar_position(1203));
      if (field == 1207) Set_Moment_Radius(V.S, bar_position(1207));
      break;
    default: break;
  }
  wkit::WDialogSelect(101);
}

void Push_Button(Viewer& V, int dialog, int button) {
  switch (button) {
    case 1: Apply_Dialog(V, dialog); break;
    case 2:
      if (wkit::WDialogSelect(dialog)) wkit::WDialogHide();
      break;
    case 9: help(V); break;
    case 1005: V.S.Pan_Offset = {0, 0}; break;
    case 1070: atom_insert(V); break;
    case 1071: {
      const int n = selected_atom();
      if (n > 0) Delete_Atom(V.S, n);
      refresh_atom_dialog(V);
      break;
    }
    case 1142: bond_insert(V); break;
    case 1140: {
      const int n = selected_bond();
      if (n > 0) Delete_Bond(V.S, n);
      refresh_bond_dialog(V);
      break;
    }
    case 1120: k_insert(V, false); break;
    case 1112: k_insert(V, true); break;
    default: break;
  }
  wkit::WDialogSelect(101);
}

void Run_Command(Viewer& V, int id) {
  auto& S = V.S;
  switch (id) {
    case Cmd_Open:
    case Cmd_Open_File: {
      std::string path = V.Current_File;
      if (!wkit::WSelectFile(kOpenFilter, wkit::SelectOption::MustExist, path, "Open Lumidor files") || path.empty()) return;
      V.Current_File = path;
      read_scene(V, path, true);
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
      V.Editing = false;
      Refresh_Dialogs(V);
      break;
    case Cmd_Reload:
      if (text::rtrim(V.Current_File).empty()) return;
      read_scene(V, V.Current_File, false);
      Refresh_Dialogs(V);
      break;
    case Cmd_Edit:
      if (text::rtrim(V.Current_File).empty() || V.Editing) return;
      V.Text_Window = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu | wkit::WindowOption::Resizable, 60, 60, 720,
                                            520, "Edition of file: " + text::rtrim(V.Current_File));
      if (V.Text_Window > 0) {
        wkit::WindowSelect(V.Text_Window);
        wkit::WEditFile(V.Current_File, wkit::EditorOption::None, wkit::EditorFont::Fixed);
        wkit::WindowSelect(0);
        V.Editing = true;
      }
      break;
    case Cmd_Export: export_picture(V); break;
    case Cmd_Exit:
      V.Editing = false;
      V.Running = false;
      break;
    case Cmd_Symmetry: show_dialog(102); break;
    case Cmd_Lattice: show_dialog(105); break;
    case Cmd_Atoms: show_dialog(107); break;
    case Cmd_Bonds: show_dialog(112); break;
    case Cmd_K_Vectors: show_dialog(110); break;
    case Cmd_Mag_Operators: show_dialog(111); break;
    case Cmd_List_Moments: list_moments(V); break;
    case Cmd_Graphics: show_dialog(117); break;
    case Cmd_Lamp: show_dialog(118); break;
    case Cmd_Box: show_dialog(103); break;
    case Cmd_Axes: show_dialog(106); break;
    case Cmd_Moment: show_dialog(120); break;
    case Cmd_Manual: help(V); break;
    case Cmd_About: show_dialog(108); break;
    case Cmd_New:
    case Cmd_New_File: new_scene(V); break;
    case Cmd_Mag_Atoms:
      refresh_moment_dialog(V);
      show_dialog(121);
      break;
    case Cmd_Background: colour_choice(S.Background); break;
    case Cmd_Cell_Colour:
      if (S.Cell) colour_choice(S.Cell->Edge_Colour);
      break;
    case Cmd_Hide_Cell:
      if (S.Cell) S.Cell->Hide_Cell = true;
      break;
    case Cmd_Single_Cell:
      if (S.Cell) S.Cell->Hide_Cell = false, S.Cell->Lattice_Cells = false;
      break;
    case Cmd_Multiple_Cells:
      if (S.Cell) S.Cell->Hide_Cell = false, S.Cell->Lattice_Cells = true;
      break;
    case Cmd_Hide_Axes: S.Axes.Hide_Axes = true; break;
    case Cmd_Show_Axes: S.Axes.Hide_Axes = false; break;
    case Cmd_Hide_Atoms:
    case Cmd_Show_Atoms:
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
  if (!V.Gl_Ready) return;
  Draw_Scene(V.S, V.G);
  wkit::gl_swap_buffers();
}

namespace {
void mouse_pixels(const wkit::Message& m, int& x, int& y) {
  double px = 0, py = 0;
  wkit::units_to_pixels(m.window, m.x, m.y, px, py);
  x = static_cast<int>(std::lround(px)), y = static_cast<int>(std::lround(py));
}

void window_size(Viewer& V) {
  wkit::gl_select_window(0);
  V.S.Win_Width = std::max(1, wkit::gl_width());
  V.S.Win_Height = std::max(1, wkit::gl_height());
  // Mouse positions in pixels, y up.
  wkit::WindowSelect(0);
  wkit::IGrUnits(0, 0, static_cast<float>(V.S.Win_Width), static_cast<float>(V.S.Win_Height));
}
}  // namespace

void Dispatch(Viewer& V, const wkit::Message& m) {
  auto& S = V.S;
  switch (m.kind) {
    case MessageKind::None:
      wkit::WDialogSelect(101);
      if (checked(1208)) {
        read_scene(V, V.Current_File, false, true);
        box_from_dialog(V);
        wkit::WDialogSelect(101);
        wkit::WDialogPutString(1006, "READ CONTINUOUS");
      } else {
        Show_File_Name(V);
      }
      break;
    case MessageKind::Command:
      if (m.value1 >= Cmd_New && m.value1 <= Cmd_Edit) Run_Command(V, m.value1);
      break;
    case MessageKind::PushButton: Push_Button(V, m.value2, m.value1); break;
    case MessageKind::FieldChanged: Field_Changed(V, m.value2, m.value1); break;
    case MessageKind::ButtonDown:
      if (m.window != 0) break;
      Set_Fast_Quality(S);
      mouse_pixels(m, V.Last_X, V.Last_Y);
      V.Drag_Start = Trackball_Point(V.Last_X, V.Last_Y, S.Win_Width, S.Win_Height);
      V.Dragging = true;
      break;
    case MessageKind::ButtonUp:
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
        S.View_Quat = Quaternion_Product(Trackball_Rotation(V.Drag_Start, V.Drag_Point), S.View_Quat);
        S.Model_Rotation = Quaternion_To_Matrix(S.View_Quat);
        V.Drag_Start = V.Drag_Point;
      } else if (V.Mouse_Mode == 2) {
        S.Zoom *= y > V.Last_Y ? 1.05 : 0.95;
        V.Last_Y = y;
      } else {
        Pan_View(S, V.Last_X, V.Last_Y, x, y);
        V.Last_X = x, V.Last_Y = y;
      }
      break;
    }
    case MessageKind::Expose:
    case MessageKind::Resize: window_size(V); break;
    case MessageKind::CloseRequest:
      if (m.window == 0) {
        Run_Command(V, Cmd_Exit);
      } else {
        if (m.window == V.Text_Window) V.Editing = false, V.Text_Window = -1;
        if (m.window == V.List_Window) V.List_Window = -1;
        wkit::WindowCloseChild(m.window);
      }
      break;
    default: break;
  }
}

int Viewer_Main(Viewer& V, const std::vector<std::string>& args) {
  V.Editing = false;
  if (!args.empty()) {
    V.Current_File = Command_Line_File(args[0]);
    // A file that gives no scene ends the run before any window opens.
    const std::string why = text::rtrim(V.Current_File).empty() ? "" : Scene_File_Fault(V.Current_File);
    if (!why.empty()) {
      std::cerr << "lumidor: cannot show the scene file " << V.Current_File << ": " << why << "\n";
      return 1;
    }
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
  if (!wkit::WindowOpen(WindowOption::SystemMenu | WindowOption::MinButton | WindowOption::MaxButton | WindowOption::Resizable,
                        wkit::DefaultPosition, wkit::DefaultPosition, 700, 600, 30001, Title))
    return 1;
  wkit::WMenuToolbar(30102, 0);
  wkit::WMenuToolbar(30101, 0);
  wkit::WMenuSetState(Cmd_Polyhedra, wkit::MenuState::Enabled, 0);
  wkit::clear_error();
  wkit::WDialogLoad(101);
  wkit::WDialogPutRadioButton(1002);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modeless);
  Load_Dialogs();
  Refresh_Dialogs(V);
  // The splash dialog for two seconds; the messages keep being served.
  if (!wkit::scripted()) {
    wkit::WDialogSelect(119);
    wkit::WDialogShow(-1, -1, wkit::DialogMode::Modeless);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) wkit::process_events();
    wkit::WDialogHide();
  }
  wkit::WMessageEnable(MessageKind::ButtonDown, true);
  wkit::WMessageEnable(MessageKind::ButtonUp, true);
  wkit::WMessageEnable(MessageKind::MouseMove, true);
  wkit::WMessageEnable(MessageKind::FieldChanged, true);
  if (!wkit::gl_select_window(0)) {
    std::cerr << "lumidor: no OpenGL: " << wkit::error_text() << "\n";
    return 1;
  }
  Init_GL(V.S, V.G);
  V.Gl_Ready = true;
  if (!text::rtrim(V.Current_File).empty()) {
    read_scene(V, V.Current_File, true);
    Show_File_Name(V);
    Refresh_Dialogs(V);
  }
  window_size(V);
  Draw(V);
  while (V.Running) {
    const wkit::Message m = V.Continuous_Read ? wkit::peek_message() : wkit::wait_message();
    Dispatch(V, m);
    if (!V.Running) break;
    // A pointer passing over the scene changes nothing: no redraw (on a
    // display each redraw can bring another such move).
    if (m.kind == MessageKind::MouseMove && !V.Dragging) continue;
    if (V.Gl_Ready && wkit::gl_selected()) Draw(V);
  }
  wkit::gl_release();
  wkit::WindowClose();
  return 0;
}

}  // namespace lumidor
