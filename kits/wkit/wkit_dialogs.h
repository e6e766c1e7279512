// Grids, tabs, tree views and the other field kinds of dialog tables; status
// bars, toolbars and window options; the colour chooser and lists of files.
//
// Grids are dialog fields: columns and rows count from 1.  Every cell holds
// text; reals are written with a Fortran edit descriptor and read back from
// the text, so a cell that is empty or holds no number reads as 0 and sets
// the last error (`take_dialog_error`).  The calls address the grid of the
// selected dialog.
// Colours are RGB numbers: red + 256 green + 65536 blue; -1 the default.
#pragma once

#include <string>
#include <vector>

namespace wkit {

// ---- Grids
bool WGridRows(int grid, int rows);  // rows in use, up to the table's maximum
// The columns anew: each copies the kind, heading and width of the given
// column of the table (from 1); cells of columns kept keep their values.
bool WGridColumns(int grid, int columns, const std::vector<int>& template_columns);
bool WGridLabelRow(int grid, int row, const std::string& label);
bool WGridLabelColumn(int grid, int column, const std::string& label);
// States as for fields: 0 disabled, 1 enabled, 2 read-only (shown greyed).
bool WGridState(int grid, int column, FieldState state);
bool WGridStateCell(int grid, int column, int row, FieldState state);
bool WGridColourCell(int grid, int column, int row, long foreground, long background);
bool WGridDeleteRows(int grid, int first_row, int count);
bool WGridClearCell(int grid, int column, int row);

bool WGridPutCellReal(int grid, int column, int row, double value, const std::string& format = "(g12.5)");
bool WGridGetCellReal(int grid, int column, int row, double& value);
bool WGridPutCellInteger(int grid, int column, int row, int value);
bool WGridGetCellInteger(int grid, int column, int row, int& value);
bool WGridPutCellString(int grid, int column, int row, const std::string& text);
bool WGridGetCellString(int grid, int column, int row, std::string& text);
bool WGridPutCellCheckBox(int grid, int column, int row, int on);
bool WGridGetCellCheckBox(int grid, int column, int row, int& on);
bool WGridPutCellOption(int grid, int column, int row, int entry);  // 1-based
bool WGridGetCellMenu(int grid, int column, int row, int& entry);
bool WGridGetCellMenu(int grid, int column, int row, int& entry, std::string& text);
// The entries of an option column and, when given, each row's entry.
bool WGridPutMenu(int grid, int column, const std::vector<std::string>& entries,
                  const std::vector<int>& row_entries = {});

// A column read or written whole, rows 1 to `count`.
bool WGridPutReal(int grid, int column, const std::vector<double>& values, int count,
                  const std::string& format = "(g12.5)");
bool WGridGetReal(int grid, int column, std::vector<double>& values, int count);
bool WGridGetInteger(int grid, int column, std::vector<int>& values, int count);
bool WGridGetCheckBox(int grid, int column, std::vector<int>& values, int count);
bool WGridPutString(int grid, int column, const std::vector<std::string>& texts, int count);
bool WGridGetString(int grid, int column, std::vector<std::string>& texts, int count);

enum class GridInfo : int { Columns = 1, MaxRows = 2, Rows = 3 };
int WInfoGrid(int grid, GridInfo item);  // -1 for an unknown grid
bool WInfoGridCell(int grid, int column, int row);  // whether the cell holds something
// Read-backs: a column's heading; a row's label (its number when it has
// none); a cell's state (its own, else its column's).
std::string grid_column_label(int grid, int column);
std::string grid_row_label(int grid, int row);
FieldState grid_cell_state(int grid, int column, int row);

// The cell of a grid's field-changed message; false when the message is of
// no grid cell or its two positions (cell changed, cell with the focus)
// differ.
bool grid_message_cell(const Message& m, int& column, int& row);

// ---- Tabs: pages are dialogs of their own, selected by their numbers
bool WDialogSetTab(int field, int page);  // brings the page to the front
bool WDialogGetTab(int field, int& page);
bool WDialogTabState(int field, int page, FieldState state);

// ---- Tree views; items have ids of the caller's choosing
enum class TreePlace : int { Root = 1, After = 2, Under = 3 };
bool WDialogInsertTreeViewItem(int field, int reference, TreePlace place, int id, const std::string& text);
bool WDialogGetTreeView(int field, int& id, std::string& text);  // the selected item (id 0: none)
bool WDialogSetTreeViewString(int field, int id, const std::string& text);
bool WDialogGetTreeViewState(int field, int id, int& expanded);
bool WDialogSetTreeViewState(int field, int id, int expanded);
bool dialog_select_tree_item(int field, int id);

// ---- Other field calls
// Multi-line text fields (FieldKind::TextBox) hold at most this many
// characters; longer texts are cut, put or typed.  Lines end in '\n'.
inline constexpr int TextBoxLimit = 65500;
bool WDialogColour(int field, long foreground, long background);
long dialog_field_colour(int field, bool background);  // -1: the default
// The font of a field of the selected dialog as "FAMILY,POINTS[,bold]".
std::string dialog_field_font(int field);
bool WDialogPutImage(int field, const std::string& file);
std::string dialog_image_file(int field);  // the file last put in, blank when none
bool dialog_label_centred(int field);      // a label of the selected dialog shows its text centred
bool WDialogSize(int width, int height);  // pixels, of the selected dialog
// Shows or hides a group of the selected dialog with its fields; the dialog
// is laid out again to the height of what it shows.
bool dialog_group_shown(int group, bool shown);
bool WDialogSpinnerStep(int field, int small_step, int large_step);
// A real field as a spinner: Up and Down (and the wheel) step it by
// `small_step`, Page Up and Page Down by `large_step`, within its range.
bool WDialogSpinnerStep(int field, double small_step, double large_step);
double dialog_field_step(int field);  // a real field's small step, 0 when it has none
bool WDialogPutTrackbar(int field, int position);  // trackbars, spinners and progress bars
bool WDialogGetTrackbar(int field, int& position);

// A dialog loaded inside a window, or as its client area (the root window's
// main panel); the window must exist.  Shown with WDialogShow as any other.
bool WDialogLoad(int resource, int window, bool client_area);
// A dialog of its own owned by a window other than the root: it stays over
// that window and is centred on it when shown at (-1, -1).
bool WDialogLoadOwned(int resource, int owner_window);
int dialog_owner_window(int resource);  // -1: the root window's (or not loaded)
// A panel left of a child window's drawing area, `width` pixels wide, the
// two split by a movable divider (moving it sends a resize of the window);
// dialogs loaded into the window then go into the panel.  Called again, it
// gives the panel that width once more (after a dialog was loaded there).
bool window_side_panel(int handle, int width);
// The root window with a dialog as its client area, sized to the dialog.
bool WindowOpen(WindowOption options, int x, int y, int menu_id, const std::string& title, int dialog);

// ---- Windows: title, status bars, toolbars
bool WindowTitle(const std::string& title);  // of the selected window
// The parts of a window's status bar: widths in pixels, -1 for the rest;
// style 0 sunken, 1 flat.  An empty list removes the bar.
bool status_bar_parts(int window, const std::vector<int>& widths, const std::vector<int>& styles = {});
// The same with each part's width holding the gap to the next part, so that
// widths that add up to the window's width fit in it whole.
bool status_bar_parts_edge_to_edge(int window, const std::vector<int>& widths, const std::vector<int>& styles = {});
// The same with widths in ten-thousandths of the bar's width (-1 the rest),
// kept as shares at any width of the window.
bool status_bar_parts_shared(int window, const std::vector<int>& shares, const std::vector<int>& styles = {});
// The width of a part in pixels as laid out; -1 when there is no such part.
int status_bar_part_width(int window, int part);
bool status_bar_text(int window, int part, const std::string& text);  // parts from 1
std::string status_bar_text(int window, int part);
// Whether the part is wide enough for its whole text.
bool status_bar_text_whole(int window, int part);
// The prompt shown over the parts (a highlighted menu item's), blank when none.
std::string status_bar_prompt(int window);

struct ToolbarButton {
  int id = 0;              // the command id it sends (as a menu item); 0 with `separator`
  std::string tooltip{};   // also the prompt in the status bar; may be empty
  std::string image{};     // PNG or BMP file
  bool checkable = false;
  bool checked = false;
  bool enabled = true;
  bool separator = false;
};
struct ToolbarTable {
  int resource = 0;
  int size = 24;  // button images in pixels: 24 or 32
  std::vector<ToolbarButton> buttons;
};
// A button sending `id`, with the image <image_folder><id>.png when that file
// exists (the folder ends in its separator), else its tip written on it (its
// command number when it has no tip).
ToolbarButton toolbar_button(int id, const std::string& tooltip, bool checkable, const std::string& image_folder);
ToolbarButton toolbar_separator();
bool validate_toolbar(const ToolbarTable& table, std::string& why);
bool register_toolbars(const std::vector<ToolbarTable>& tables);
std::vector<int> registered_toolbars();
const ToolbarTable* registered_toolbar(int resource);  // null when not registered
// Puts the toolbar on a window (several may share one); its buttons follow
// WMenuSetState of their ids.  An image that cannot be read gives false and
// names its file in the error; the toolbar is put all the same, that button
// showing its tooltip.
bool WMenuToolbar(int resource, int window = 0);
bool remove_toolbar(int resource, int window = 0);
bool save_toolbar_picture(int resource, const std::string& path);
bool save_status_bar_picture(int window, const std::string& path);

// ---- Colour chooser: the colour in and out as an RGB number
bool WSelectColour(long& rgb);

// ---- Several files in one selection (SelectOption::Multiple)
// The form with one text (WSelectFile of wkit.h) gives one chosen file as
// its path; several as the folder, a NUL, the names separated by NULs and
// two NULs at the end.  This form gives the list of full paths.  Without
// Multiple a selection of several files is refused.
bool WSelectFile(const std::string& filter, SelectOption options, std::vector<std::string>& paths,
                 const std::string& title);

// ---- Scripted runs generated from a registered table
// A value into every field a person fills (the pages' fields and row 1 of
// each grid included; tree items and progress bars are the program's), then
// `button`.  The run is meant for a modal WDialogShow of the dialog.  Help
// (9) of a dialog with a help page leaves it open: Esc then closes it.
struct TableValue {
  int dialog = 0, field = 0, column = 0, row = 0;  // column 0: the field itself
  std::string text;                                // as the step typed it
};
struct TableRun {
  Script script;
  std::vector<TableValue> values;
};
TableRun table_run(int resource, int button = 1);
// Each value read back through the dialog calls; false names the first
// field that reads otherwise.
bool check_table_run(const TableRun& run, std::string& why);

// ---- A toolbar put in a new row below the root window's toolbars
bool toolbar_in_new_row(int resource, int window = 0);
// The root window's menu taken away (WMenu puts one back).
bool remove_menu();

}  // namespace wkit
