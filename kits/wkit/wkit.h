// The windowing layer of the windowed programs, on Qt 6 Widgets.
//
// Programs pull their input: Qt events are turned into messages in one queue
// and `wait_message` hands them out one at a time, as the older kit did.
// Windows are addressed by handle: the root window is 0, child windows and
// the panes of a split root window get handles from 1 up.  Pointer positions
// are given in the graphics units of the window they fall in (by default 0 to
// 1 in x and in y, y growing upwards).
//
// Everything runs on one thread.  A script (`Script`) can stand in for the
// person at the screen: its steps are fed to the queue whenever it runs dry,
// and a modal call with no scripted answer at the head of the script fails
// the run instead of waiting.
//
// Calls do not throw; a failing call sets the kit's error state (`error_flag`,
// `error_text`), read and cleared by `clear_error`.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace wkit {

// ---- Messages
enum class MessageKind : int {
  None = 0,
  Command = 2,        // menu item chosen: value1 = item id
  PushButton = 3,     // dialog button: value1 = button id, value2 = dialog id
  ButtonDown = 4,     // mouse button pressed: value1 = button, x/y = pointer
  ButtonUp = 5,       // mouse button released: value1 = button, x/y = pointer
  MouseMove = 6,      // pointer moved: x/y = pointer
  Expose = 7,         // the window must be repainted
  Resize = 8,         // new size: value1 = width, value2 = height (pixels)
  CloseRequest = 9,   // close box or the system asked the window to close
  FieldChanged = 10,  // dialog field edited: value1 = field id, value2 = dialog id,
                      // value3 = the field with the focus (see Message)
  Timer = 11,         // timer expired: value1 = timer id
  TabChanged = 12,    // tab control: value1 = its field, value2 = dialog, value3 = the page
                      // left, value4 = the page entered (pages by dialog number)
};

// The wheel arrives as a press of button 4 (forward) or 5 (backward).
enum class MouseButton : int { Left = 1, Middle = 2, Right = 3, WheelForward = 4, WheelBack = 5 };

struct Message {
  MessageKind kind = MessageKind::None;
  int window = 0;  // handle of the window the message belongs to
  int value1 = 0;
  int value2 = 0;
  float x = 0;  // pointer, graphics units of `window`
  float y = 0;
  // FieldChanged: the field with the focus; equal to value1 for a trackbar
  // move, a finished edit (Enter) and a changed grid cell, the field entered
  // when Tab or the pointer ends an edit, 0 while a text is being typed.
  // TabChanged: the page left.
  int value3 = 0;
  int value4 = 0;  // TabChanged: the page entered
  // FieldChanged of a grid: the cell changed and the cell with the focus
  // (columns and rows from 1); see grid_message_cell.
  int column = 0, row = 0;
  int focus_column = 0, focus_row = 0;
  // Mouse messages: the keys and buttons held, as bits (MouseKeys).
  int keys = 0;
};
// Bits of Message::keys.
enum MouseKeys : int { KeyCtrl = 1, KeyShift = 2, HeldLeft = 4, HeldMiddle = 8, HeldRight = 16 };

// ---- Kit start and error state
struct KitOptions {
  bool fusion_style = true;
};
// Creates the application when none exists, loads the bundled fonts by file,
// sets the style.  Returns false when no display can be had.
bool WInitialise(const KitOptions& options = {});
bool initialised();
int screen_width();   // pixels
int screen_height();  // pixels

bool error_flag();
std::string error_text();
void clear_error();

// ---- Windows
enum class WindowOption : unsigned {
  None = 0,
  SystemMenu = 1,     // close box
  MinButton = 2,
  MaxButton = 4,
  Resizable = 8,
  OnTop = 16,         // kept in front of all other windows
};
constexpr WindowOption operator|(WindowOption a, WindowOption b) {
  return static_cast<WindowOption>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool has_option(WindowOption set, WindowOption o) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(o)) != 0;
}
constexpr int DefaultPosition = -1;

// The root window (handle 0).  menu_id names a menu table (0: no menu).
bool WindowOpen(WindowOption options, int x, int y, int width, int height, int menu_id,
                const std::string& title);
// A child window; returns its handle, or -1 on failure.
int WindowOpenChild(WindowOption options, int x, int y, int width, int height,
                    const std::string& title);
void WindowClose();               // closes the root window and every child
bool WindowCloseChild(int handle);
bool window_exists(int handle);

// Splits the root window into a text pane and a plot pane, sized in
// proportion to size1 and size2.
enum class SplitStyle : int { SideBySide = 1, Stacked = 2 };
struct Panes {
  int text = -1;
  int plot = -1;
};
Panes WindowSplit(SplitStyle style, int size1, int size2);
Panes window_panes();

bool WindowSelect(int handle);  // current window for drawing and queries
int selected_window();
int window_width(int handle);   // drawable size in pixels
int window_height(int handle);
bool window_resize(int handle, int width, int height);
bool window_title(int handle, const std::string& title);
std::string window_title(int handle);
// Shows or hides a child window (its contents are kept).
bool window_show(int handle, bool visible);
bool window_visible(int handle);

// Text of the text pane (plain, lines joined by '\n').
void text_pane_append(const std::string& line);
std::string text_pane_text();
void text_pane_clear();

// A text editor in the selected window (the text pane has one already),
// loaded from `file` unless the name is blank.
enum class EditorOption : unsigned { None = 0, ReadOnly = 1, WordWrap = 2 };
constexpr bool has_option(EditorOption set, EditorOption o) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(o)) != 0;
}
constexpr EditorOption operator|(EditorOption a, EditorOption b) {
  return static_cast<EditorOption>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
enum class EditorFont : int { Sans = 1, Serif = 2, Fallback = 3, Fixed = 4 };
bool WEditFile(const std::string& file, EditorOption options, EditorFont font);
// Inserts text at a 1-based character position of the selected window's
// editor (beyond the end: at the end).
bool WEditPutTextPart(const std::string& text, int position);
int editor_length(int handle);  // characters in the window's editor; -1 none

// Graphics units of a window: the coordinates of its lower-left and
// upper-right corners.
bool IGrUnits(float x1, float y1, float x2, float y2);  // of the selected window
// The graphics units of the selected window or bitmap as last set; false
// when none is selected.
bool graphics_units(float& x1, float& y1, float& x2, float& y2);
void units_to_pixels(int handle, float gx, float gy, double& px, double& py);
void pixels_to_units(int handle, double px, double py, float& gx, float& gy);

// Drawing area of the selected window or bitmap, in fractions of its picture
// (0 to 1, y up): the graphics units map onto it and drawing is clipped to
// it.  The whole picture until set.
bool IGrArea(float x1, float y1, float x2, float y2);

// ---- 2-D drawing on the selected window or bitmap, in its graphics units
// Colours are 0x00BBGGRR (red in the low byte).
bool IGrColourN(unsigned rgb);
// A colour of the kit's table by name, in any case: the sixteen basic colours
// "Black", "Silver", "Gray", "White", "Maroon", "Red", "Purple", "Fuchsia",
// "Green", "Lime", "Olive", "Yellow", "Navy", "Blue", "Teal", "Aqua", and the
// names "Grey", "Magenta" and "Cyan".  An unknown name keeps the colour.
bool IGrColour(const std::string& name);
// The RGB number of a named colour (0x00BBGGRR), -1 for an unknown name.
long colour_number(const std::string& name);
enum class LineType : int { Solid = 0, Dotted = 1, Dashed = 2, DotDash = 3, DotDotDash = 4 };
void IGrLineType(LineType t);
enum class FillStyle : int { Outline = 0, Solid = 1 };
void IGrFillPattern(FillStyle f);
bool IGrAreaClear();  // the drawing area in white
bool IGrMoveTo(float x, float y);
bool IGrLineTo(float x, float y);
bool IGrRectangle(float x1, float y1, float x2, float y2);
// Connected lines through the points (graphics units); a point that is not
// a number breaks the line there.
bool IGrPolyLine(const std::vector<float>& x, const std::vector<float>& y);
// A small cross of `size` pixels at each point.
bool IGrMarkers(const std::vector<float>& x, const std::vector<float>& y, int size = 5);
// Clips later drawing on whichever window or bitmap is drawn on to a
// rectangle in its graphics units, within its drawing area, until
// IGrClipOff.  Clearing the area is not clipped.
bool IGrClipRectangle(float x1, float y1, float x2, float y2);
void IGrClipOff();
// Text font: 101 fixed, 102 sans, 103 serif, 104 the fallback sans; the
// height (the font's pixel size) in pixels.
bool WGrTextFont(int family, int height);
// The same by the character size in fractions of the drawing area, as the
// plots give it: the cell height and the average character width (the font
// is condensed or widened to it, a width of 0 keeps its own).  Family 0 keeps
// the family; style 0 (plain) is the only style.
bool WGrTextFont(int family, int style, float width, float height);
enum class TextAlign : int { Left = 0, Centre = 1, Right = 2 };
// Text with its base line at (x, y); `vertical` writes it upwards.
bool WGrTextString(float x, float y, const std::string& text, TextAlign align = TextAlign::Left,
                   bool vertical = false);
// While held, drawing builds the picture without showing it; releasing the
// hold shows the whole picture at once.
void drawing_hold(bool on);
// Colour of a pixel of the window's picture (0x00BBGGRR), -1 outside it.
long picture_pixel(int handle, int px, int py);
// Overlay drawing, for rubber bands: while on, lines and rectangle outlines
// drawn on a window go to its overlay, shown over its picture without
// changing the picture or its record.  A shape drawn again is removed, as a
// second drawing in exclusive-or mode removes the first.  Bitmaps have none.
void overlay_drawing(bool on);
bool overlay_drawing();

// ---- Presentation graphics: line and marker plots in plot units
// The plotting area and its plot units are the kit's own, one set for
// whichever window or bitmap is drawn on; they map onto its graphics units.
// The area in fractions of the graphics units' range (the whole until set).
bool IPgArea(float x1, float y1, float x2, float y2);
void pg_area(float& x1, float& y1, float& x2, float& y2);  // as last set
// Plot units of the area's lower-left and upper-right corners.  A range with
// equal ends is refused: the units become 0 to 1 and the error is set.
bool IPgUnits(float x1, float y1, float x2, float y2);
void IPgUnitsToGrUnits(float x, float y, float& gx, float& gy);
void IPgUnitsFromGrUnits(float gx, float gy, float& x, float& y);
// One data set in the current colour and line type: crosses one character
// cell of the current font wide and high, or connected lines (a point that
// is not a number breaks them).
bool IPgMarkerPlot(const std::vector<float>& x, const std::vector<float>& y);
bool IPgLinePlot(const std::vector<float>& x, const std::vector<float>& y);
// The frame of the plotting area.
bool IPgBorder();
// Ticks inside the frame and their numbers outside it, x along the bottom
// and y along the left, at steps of 1, 2 or 5 times a power of ten; an empty
// or inverted range has none.  Numbers in the current font.
bool IPgAxes();
// Titles in the current font: x right-aligned below the numbers, y upwards
// left of them, the graph title right-aligned above the area.
bool IPgXTitle(const std::string& title);
bool IPgYTitle(const std::string& title);
bool IPgTitle(const std::string& title);

// ---- Off-screen bitmaps
// Drawing goes to a bitmap once it is selected with IGrSelect, to a window
// again after IGrSelect(Window, ...) or WindowSelect.
enum class SelectKind : int { Window = 1, Bitmap = 2 };
bool IGrSelect(SelectKind kind, int handle);
int selected_bitmap();  // 0: drawing goes to the selected window
// A white bitmap; its handle, or 0 on failure.
int WBitmapCreate(int width, int height);
bool WBitmapDestroy(int bitmap);
// Copies the bitmap into the selected window at its top left, in one step
// (mode 0, the only one: copy).
bool WBitmapPut(int bitmap, int mode = 0);
// A new bitmap with a copy of the selected window's picture; 0 on failure.
int WBitmapGet();

// ---- Pull loop
// Switches a kind of message on or off for every window.  Mouse buttons and
// moves start switched off; the other kinds start on.  The switch acts when
// the program takes a message: one of a kind switched off then is dropped.
void WMessageEnable(MessageKind kind, bool on);
bool message_enabled(MessageKind kind);
// Next message; waits for one.  Under a script, an exhausted script (or a
// failed one) gives a close request of the root window.
Message wait_message();
// Next message when one is queued (Qt events processed first), else kind None.
Message peek_message();
// For a program that computes for long (a job between its cycles, or as it
// writes its lines): the kit repaints and lays out the windows and turns the
// input that came into messages in the queue, without waiting.  Under a
// script, a wait step at its head whose text the text pane now shows is
// taken, and the event steps after it run (up to the next wait step or
// answer step).
void process_events();
// The busy hook of a windowed program that computes in one call: the
// windows are served as by process_events; a menu or button command that
// came meanwhile is refused with a box (one computation at a time), every
// other message stays queued for after the computation.
void serve_while_busy();
void post_message(const Message& m);
void clear_messages();
std::size_t queued_messages();  // of the kinds switched on

// Timers: a Timer message with the id after `milliseconds`, once or repeated.
bool start_timer(int id, int milliseconds, bool repeat);
bool stop_timer(int id);

enum class CursorShape : int { Arrow = 1, Wait = 2, Cross = 3, Text = 4, Hand = 5, Drag = 6 };
void WCursorShape(CursorShape shape);
CursorShape cursor_shape();

// ---- Menus from tables
struct MenuItem {
  int id = 0;            // with children: a popup, addressed by its id when nonzero
  std::string text;
  std::vector<MenuItem> children;
  bool checked = false;
  bool enabled = true;
  std::string prompt{};    // shown in the window's status bar while the item is highlighted
  std::string shortcut{};  // accelerator, as "Ctrl+O" or "F1"
  bool separator = false;  // a line between groups: no id, no text
};
MenuItem menu_separator();
struct MenuTable {
  int resource = 0;
  std::vector<MenuItem> items;
};
// Registers the menu tables of a program; a table that does not validate
// (repeated or missing ids, an empty popup) is refused.
bool register_menus(const std::vector<MenuTable>& tables);
bool validate_menu(const MenuTable& table, std::string& why);
bool WMenu(int resource);  // puts the menu on the root window
// A menu bar on a child window (its item numbers differ from every other
// menu's); the items go with the window when it closes.
bool window_menu(int window, int resource);

enum class MenuState : int { Enabled = 1, Checked = 2 };
bool WMenuSetState(int item, MenuState state, int value);
int WMenuGetState(int item, MenuState state);  // -1 for an unknown item
bool WMenuSetString(int item, const std::string& text);
std::string menu_string(int item);
// Inserts a new item after `after` (an item of the same popup).
bool WMenuItemInsert(int after, int id, const std::string& text);
// The root window's menu bar as built: texts, ids (0 for a popup without
// one) and separators, popups with their children.
std::vector<MenuItem> shown_menu();

// ---- Dialogs from tables
// One table per dialog, keyed by its resource number.  Laid out
// automatically: groups stacked in order, each caption left of its field,
// buttons 1 (OK), 2 (Cancel) and 9 (Help) in a row at the bottom.  Esc and
// the close box act as button 2.
enum class FieldKind {
  Label, String, Integer, Real, CheckBox, RadioButton, OptionList, PushButton,
  Grid,          // `columns`, `rows` in use, `max_rows`
  Tabs,          // `pages`: one dialog table per page, its title on the tab
  TreeView,
  Trackbar,      // range, `tick` spacing, `step` (arrows) and `page_step`; position in `value`
  Progress,      // range, position in `value`
  Spinner,       // integer with range and `step`
  ListBox,       // single choice among `options`
  Picture,       // an image file (`image`) or nothing
  ColourSwatch,  // a patch of colour (`value`: its RGB number)
  OpenGL,        // drawn by the OpenGL layer
  TextBox,       // multi-line text, `height` lines shown (TextBoxLimit characters at most, or `max`
                 // with `has_range`)
  TextView,      // read-only text of several lines, fixed pitch; `height` lines shown (Put/GetString)
};
enum class GridColumnKind { Real, Integer, Text, CheckBox, Option };
struct GridColumn {
  GridColumnKind kind = GridColumnKind::Text;
  std::string heading{};
  int width = 0;                       // characters (0: the natural width)
  std::vector<std::string> options{};  // option columns: the entries
};
// Tables may name only the members they set ({.id = 7, .kind = ...}).
struct DialogField {
  int id = 0;
  FieldKind kind = FieldKind::Label;
  std::string caption{};             // text of labels, boxes and buttons; else left of the field
  int group = 0;                     // group box (0: none)
  int radio_group = 0;               // radio buttons: their group (nonzero)
  bool has_range = false;            // integer and real fields
  double min = 0, max = 0;
  std::string value{};               // default; option lists: the 1-based entry chosen
  std::vector<std::string> options{};  // option lists
  int width = 0;                     // field width in characters (0: the natural width)
  bool same_row = false;             // beside the field before it
  int height = 0;                    // lists, trees, grids, pictures: lines or pixels shown (0: natural);
                                     // push buttons: a small button of `width` by `height` dialog units
                                     // (a quarter of the mean character width, an eighth of the line),
                                     // its caption as its tooltip
  bool under = false;                // in a column with the field before it, below it
  std::vector<GridColumn> columns{};  // grids
  int rows = 0;                       // grids: rows in use at load
  int max_rows = 0;                   // grids: most rows (0: as many as `rows`, at least 1)
  std::vector<int> pages{};           // tabs: dialog number of each page
  int step = 0, page_step = 0, tick = 0;  // trackbars and spinners (0: the natural step)
  std::string image{};                // pictures and push buttons: a PNG or BMP file
  std::string font{};                 // "FAMILY,POINTS[,bold]" (blank: the dialog's font)
  bool default_button = false;        // push buttons: Enter presses it (as it presses button 1)
  bool centred = false;               // labels: the text centred across the dialog
};
struct DialogGroup {
  int id = 0;
  std::string caption;
};
struct DialogTable {
  int resource = 0;
  std::string title;
  std::vector<DialogGroup> groups;
  std::vector<DialogField> fields;
  // The dialog's help page: its Help button (9) and F1 show it with
  // WHelpFile and leave the dialog open (a tab page without one shows its
  // dialog's); a name without a folder is looked up in help_folder().
  // Without a page button 9 reaches the program like any other button.
  std::string help{};
};
// A field of a table by its commonest members.
inline DialogField dialog_field(int id, FieldKind kind, const std::string& caption = {}, int group = 0,
                                bool same_row = false) {
  DialogField f;
  f.id = id;
  f.kind = kind;
  f.caption = caption;
  f.group = group;
  f.same_row = same_row;
  return f;
}
bool validate_dialog(const DialogTable& table, std::string& why);
bool register_dialogs(const std::vector<DialogTable>& tables);
std::vector<int> registered_dialogs();

enum class DialogMode { Modal, Modeless, SemiModeless };
enum class FieldState : int { Disabled = 0, Enabled = 1, ReadOnly = 2 };

bool WDialogLoad(int resource);  // builds the dialog hidden and selects it
bool WDialogSelect(int resource);
// Modal: returns when a button ends the dialog (`dialog_exit_button`).
// Modeless and semi-modeless return at once; their buttons and edits arrive
// as PushButton and FieldChanged messages.  Semi-modeless also blocks input
// to the other windows.
bool WDialogShow(int x, int y, DialogMode mode);
DialogMode dialog_mode();  // how the selected dialog was last shown
bool WDialogHide();
bool WDialogUnload();             // the selected dialog
bool WDialogUnload(int resource);
bool WDialogTitle(const std::string& title);
bool WDialogFieldState(int field, FieldState st);
FieldState dialog_field_state(int field);
int dialog_exit_button();  // button that ended the last modal dialog

bool WDialogPutString(int field, const std::string& text);
bool WDialogGetString(int field, std::string& text);
bool WDialogPutInteger(int field, int value);
bool WDialogGetInteger(int field, int& value);
bool WDialogRangeInteger(int field, int min, int max);
// The format is a Fortran edit descriptor ("(f10.5)", "(g12.5)"); the text
// is shown without its leading blanks, a value too wide for it as asterisks.
bool WDialogPutReal(int field, double value, const std::string& format = "(f12.4)");
bool WDialogGetReal(int field, double& value);
bool WDialogRangeReal(int field, double min, double max);
bool WDialogPutCheckBox(int field, int on);
bool WDialogGetCheckBox(int field, int& on);
bool WDialogPutRadioButton(int field);
// `selected` receives the id of the button of the group that is on (0: none).
bool WDialogGetRadioButton(int field, int& selected);
bool WDialogPutOption(int field, int entry);  // 1-based
bool WDialogPutMenu(int field, const std::vector<std::string>& entries, int entry);
bool WDialogGetMenu(int field, int& entry, std::string& text);
bool WDialogClearField(int field);

// Last error of the dialog calls (read and cleared by one call).
enum class DialogError : int {
  None = 0, NoDialog = 1, NoField = 2, WrongKind = 3, NotANumber = 4, OutOfRange = 5,
  NoCell = 6,     // a grid column or row that the grid does not have
  EmptyCell = 7,  // a grid cell or field that holds nothing
};
DialogError take_dialog_error();

// ---- Message boxes and selectors
// Each sets the answer of the last dialog (`dialog_exit_button`):
// 1 OK, Yes or confirmed; 2 No or cancelled.
enum class BoxButtons : int { Ok = 0, OkCancel = 1, YesNo = 3 };
enum class BoxIcon : int { Stop = 1, Question = 2, Exclamation = 3, Information = 4 };
// default_button: 1 or 2, the button Enter presses.  Returns the answer.
int WMessageBox(BoxButtons buttons, BoxIcon icon, int default_button, const std::string& text,
                const std::string& title);

enum class SelectOption : unsigned { None = 0, MustExist = 1, Save = 2, OverwritePrompt = 4, Multiple = 8 };
constexpr SelectOption operator|(SelectOption a, SelectOption b) {
  return static_cast<SelectOption>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool has_option(SelectOption set, SelectOption o) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(o)) != 0;
}
// filter: pairs "text|patterns|", patterns separated by ';'.  `path` holds
// the starting name and receives the choice; the chosen file's folder becomes
// the current directory.  False (and `path` unchanged) when cancelled.
bool WSelectFile(const std::string& filter, SelectOption options, std::string& path,
                 const std::string& title);
bool WSelectDir(SelectOption options, std::string& dir, const std::string& title);
// The filter as Qt writes it ("Data files (*.dat *.xys)"), one per pair.
std::vector<std::string> selector_filters(const std::string& filter);

// ---- Operating-system calls (thin calls of platform/os)
// A failing call sets the kit's error state with the reason.
bool IOsVariable(const std::string& name, std::string& value);  // blank when not set
std::string IOsDirName();
bool IOsDirChange(const std::string& dir);
bool IOsCopyFile(const std::string& from, const std::string& to);
bool IOsDeleteFile(const std::string& path);
enum class CommandOption : unsigned { None = 0, Hidden = 1, Wait = 2, Console = 4 };
constexpr CommandOption operator|(CommandOption a, CommandOption b) {
  return static_cast<CommandOption>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool has_option(CommandOption set, CommandOption o) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(o)) != 0;
}
// Starts a program from an argument vector, never through a shell.  With
// Wait it returns when the program ends and gives its exit status; its
// standard output then goes to output_file when one is named.
bool IOsCommand(const std::vector<std::string>& argv, CommandOption options, int* exit_status = nullptr,
                const std::string& output_file = "");

// ---- Script driver
struct ScriptStep {
  enum class Kind { Menu, Button, Field, Box, Selector, Drag, Click, Snapshot, Close, Wait, Resize, Cell, Key, Wheel, Hold, Probe };
  Kind kind = Kind::Close;
  int id = 0;          // menu item, button id, field id, box answer, mouse button
  int dialog = 0;      // dialog of a button or field
  int window = 0;      // window of a drag, click, snapshot or resize
  std::string text;    // field value, selector answer (empty: cancelled), snapshot file,
                       // text the box must show, text a wait step waits for
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // drag from, to; click at (x1, y1); resize to x1 by y1 pixels
  int column = 0, row = 0;               // cell of a grid
  int keys = 0;                          // drag: Ctrl (1) and Shift (2) held
  bool shown = false;                    // a selector answered in the dialog on the screen (choose)
};
using Script = std::vector<ScriptStep>;
inline constexpr int ModalWindow = -1;
inline constexpr int DialogWindow = -2;  // snapshot of a loaded dialog (its number in `dialog`)
inline ScriptStep script_step(ScriptStep::Kind kind, int id = 0, int dialog = 0, std::string text = {}) {
  ScriptStep s;
  s.kind = kind;
  s.id = id;
  s.dialog = dialog;
  s.text = std::move(text);
  return s;
}

// A script from text, one step a line ('#' starts a comment):
//   menu ID | button ID DIALOG | field ID DIALOG TEXT | box ANSWER [TEXT] |
//   selector [PATH] | choose PATH | drag WINDOW X1 Y1 X2 Y2 [BUTTON [KEYS]] | click WINDOW BUTTON X Y |
//   snapshot WINDOW FILE | close WINDOW | wait TEXT | resize WINDOW WIDTH HEIGHT |
//   cell GRID DIALOG COLUMN ROW TEXT | key DIALOG NAME | wheel WINDOW NOTCHES X Y | hold FILE |
//   probe NAME
// A field step into a multi-line text box breaks its lines at each "\n"
// (backslash, n) of the text.  A field step gives a tab control the dialog number of its page, a tree
// view the id of its item, a list box, trackbar, spinner or progress bar its
// number, a colour swatch its RGB number.  A cell step types TEXT into a grid
// cell (0 or 1 in a check-box cell, the entry in an option cell).  A key step
// presses Escape, Return or F1 in the dialog.  A wheel step turns the wheel
// NOTCHES (forward when positive) at (X, Y).
// A drag step holds the left button unless BUTTON names another (1, 2, 3),
// and the keys of KEYS (1 Ctrl, 2 Shift, 3 both) throughout.
// A selector answer of several files separates them by '|'; the colour
// chooser's answer is a selector step with the RGB number.
// A box step with TEXT answers only a box whose title or text holds it.  A
// selector's PATH must be a file that its filter shows (open selectors).
// A choose step answers a selector as a selector step does, but through
// the selector itself: shown and run modally as for a person, PATH picked
// in it once it is on the screen (one file; the script fails when the
// selector does not come up or does not take it within 10 s).
// A resize gives the top-level window of WINDOW that size in pixels.
// A snapshot FILE ending in .svg, .ps, .eps, .jpg or .jpeg saves the window's
// drawn picture in that form, .txt the text of its editor, any other the
// window as on screen as PNG.
// "snapshot modal FILE" (window ModalWindow) photographs the modal dialog or
// message box that is waiting for its scripted answer; "snapshot dialog N
// FILE" (window DialogWindow) the loaded dialog N as it stands, as PNG.
// "wait TEXT" holds the script until the text pane shows TEXT: the steps
// after it run while the program computes (process_events).  Met when the
// program waits for a message, it is passed; unmet then, the script fails.
// "hold FILE" keeps the windows on the screen, serving their events, until
// FILE exists (an outside driver that has seen them makes it); after 60 s
// without it the script fails.
// "probe NAME" calls the probe set by set_script_probe with NAME, where the
// script stands (a test reads a modal page's controls there, or what is on
// the screen while the message box or selector after it is up); without a
// probe the script fails.
// False, with the line and what was wrong, on a bad line.
bool parse_script(const std::string& text, Script& script, std::string& why);
void set_script(const Script& script);
// The script of the file named by an environment variable, when it is set
// (the program's stand-in for the person); false, with why, when that file
// cannot be read or parsed.
bool set_script_from_env(const std::string& variable, std::string& why);
void end_script();  // back to the person at the screen
void set_script_probe(std::function<void(const std::string& name)> probe);  // empty: none
bool scripted();
// value1 of the close request that ends a script run out or failed
constexpr int script_end_close = -1;
bool script_failed();
std::string script_failure();
// Takes the answer step of the given kind at the head of the script; a
// missing answer fails the run.
bool take_script_answer(ScriptStep::Kind kind, ScriptStep& step);
// The filter of the last file selector shown (what a scripted run checks it offered).
std::string last_selector_filter();
// The name (or, for a folder selector, the folder) it was opened on.
std::string last_selector_name();

// ---- Pictures
// Pixels row by row from the top, each 0x00BBGGRR (red in the low byte).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned> pixels;
};
// 8-bit RGB PNG; the file is replaced whole or not at all.
bool write_png(const std::string& path, const Picture& picture);
// Baseline JPEG through libjpeg, quality 1 to 100.
bool write_jpeg(const std::string& path, const Picture& picture, int quality = 90);
// SVG and PostScript are written from the record of what was drawn, PNG and
// JPEG from the pixels.  ByExtension picks the kind from the name: .png,
// .jpg or .jpeg, .svg, .ps or .eps (in any case).
enum class PictureKind : int { ByExtension = 0, Png, Jpeg, Svg, PostScript };
// Saves the picture of the selected window or bitmap; the file is replaced
// whole or not at all.
bool save_picture(const std::string& path, PictureKind kind = PictureKind::ByExtension, int jpeg_quality = 90);
// The pixels of the selected window or bitmap (empty when there is none).
Picture selected_picture();
// The drawing window as shown: its picture with the overlay over it.
Picture shown_picture(int handle);
// Saves the window as drawn on screen (widgets included) to a PNG file.
bool save_window_picture(int handle, const std::string& path);
// Pictures of declared tables, built without being shown to anyone: the
// dialog laid out with its defaults, and the menu bar with every popup open
// below it.
bool save_dialog_picture(int resource, const std::string& path);
// A loaded dialog as it stands (fields as filled, shown or not) to a PNG file.
bool save_loaded_dialog_picture(int resource, const std::string& path);
bool save_menu_picture(int resource, const std::string& path);
std::vector<int> registered_menus();

}  // namespace wkit

#include "kits/wkit/wkit_3d_os.h"
#include "kits/wkit/wkit_dialogs.h"
#include "kits/wkit/wkit_graphics.h"
