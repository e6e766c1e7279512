#pragma once
// Dialogs of the call-back kit, built item by item; message boxes, file
// selectors, the colour and font choosers and notice boxes.
//
// A dialog is the caller's array of item records (`DialogItem`), filled one
// by one with `set_dialog_item` and shown by `dialog_box`.  The records keep
// the items' texts and states: a dialog shows what its records hold and
// writes back what the user left, whatever button closed it, so a dialog
// kept between openings shows its last state.  Items are numbered from 1 in
// the array's order, which is also the Tab order.
//
// Positions and sizes are in dialog units of the dialog's font (a quarter of
// its average character width across, an eighth of its height down);
// `KitSize` (-1, a dash in the dialog tables) leaves a size, or a position, to
// the kit.
// Items placed by the kit go one a row down the dialog, buttons in a row at
// its foot.
//
// Modal dialogs return the number of the button that closed them: 1 OK (or
// Enter), 2 Cancel, Esc or the close box, else the closing button's number.
// Integer and real fields are checked when OK is pressed: a text that is not
// a number, or one outside the field's range, is refused with the kit's
// message and the dialog stays open.
//
// Call-backs run on the one thread while the dialog is open; they get the
// dialog's handle, the item array and the item's number, and change items of
// the open dialog through `update_dialog_item_s` and `update_dialog_item`.
// Returning 0 closes the dialog (with the item's `number`, else the item's
// own number), anything else keeps it open.
//
// Windows of the rest of the kit are opaque integer handles here; a notice
// window (`create_notice_window`) and a modeless dialog have handles of
// their own kinds.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rwkit {

// ---- Fonts of dialogs (a blank face: the kit's dialog face)
struct DialogFont {
  std::string face;
  int size = 9;  // points
  bool bold = false, italic = false, underline = false, strike_out = false;
};
// The font of every dialog that names none; the kit's own until set.
void set_dialog_font(const DialogFont& font);
DialogFont dialog_font();

// ---- Items
enum DialogItemKind : int {
  STATIC_TEXT = 1,
  GROUP_BOX = 2,
  RADIO_BUTTON = 3,      // one group per group box (and one before the first); state 1 when on
  CHECK_BOX = 4,         // state 1 when ticked
  EDIT_TEXT = 5,         // `length` characters at most (0: no limit)
  EDIT_INTEGER = 6,      // range, step (Up and Down keys) and display form
  EDIT_REAL = 7,
  LIST_BOX = 8,          // `entries`; state the chosen entry from 1 (0 none)
  HORIZ_SCROLL_BAR = 9,  // range and step; state its position; call-back on each move
  PUSH_BUTTON = 10,      // closes the dialog with `number`
  CALLBACK_BUTTON = 11,  // calls the call-back, the dialog stays
  OK_BUTTON = 12,        // the kit's "OK": closes with 1 once the fields are checked
  CANCEL_BUTTON = 13,    // the kit's "Cancel": closes with 2
};
inline constexpr int KitSize = -1;

struct DialogItem;
using DialogItems = std::vector<DialogItem>;
// dialog handle, the items, the item's number (from 1).
using ItemCallback = std::function<int(int dialog, DialogItems& items, int item)>;

// What an item may carry besides kind, text, position and size.
struct ItemOptions {
  std::optional<DialogFont> font{};
  int state = 0;
  int length = 0;
  double minimum = 0, maximum = 0;  // no range when equal
  double step = 0;
  std::string form{};  // display form of a number: a Fortran edit descriptor, "(f4.2)", "(i4)"
  std::vector<std::string> entries{};
  ItemCallback callback{};
  int number = 0;  // closing push buttons
  bool ranged = false;  // a range also when minimum equals maximum
};

// Whether a number item's value is held to minimum .. maximum.
inline bool has_range(const ItemOptions& o) { return o.minimum < o.maximum || (o.ranged && o.minimum == o.maximum); }

struct DialogItem {
  int kind = 0;  // 0: not defined
  std::string text;
  int x = KitSize, y = KitSize, width = KitSize, height = KitSize;
  ItemOptions options;
};

void set_dialog_item(DialogItem& item, int kind, const std::string& text, int x = KitSize, int y = KitSize,
                     int width = KitSize, int height = KitSize, ItemOptions options = {});

// ---- Dialogs
struct DialogSetting {
  std::string title;
  std::optional<DialogFont> font{};
  int width = KitSize, height = KitSize;  // dialog units
  int parent = 0;                         // a window handle, 0 none
};
// Shows the items modally (every item of the array); the closing button's
// number, or 2 when no dialog can be shown (no display).
int dialog_box(DialogItems& items, const DialogSetting& setting);
// Shows them without waiting; the dialog's handle (0 on failure).  The
// array must outlive the dialog.  Inside a notice window when `parent` is
// one.
int dialog_box_modeless(DialogItems& items, const DialogSetting& setting);
bool dialog_exists(int dialog);
// Closes a modeless dialog, writing the items back.
bool close_dialog(int dialog);
// The text of an item of an open dialog (the record's text too).
bool update_dialog_item_s(int dialog, DialogItems& items, int item, const std::string& text);
// An item of an open dialog shown again from its record (text and state).
bool update_dialog_item(int dialog, DialogItems& items, int item);
// The dialog as shown, to a PNG file.
bool save_dialog_picture(int dialog, const std::string& path);

// ---- Notice boxes: small child windows carrying a modeless dialog
int create_notice_window();
bool notice_window_exists(int window);
bool destroy_notice_window(int window);

// ---- Message boxes (the flag words keep their values: callers add them
// with add_bit_2)
enum MessageBoxFlag : int {
  MB_OK = 0, MB_OKCANCEL = 1, MB_YESNO = 4,
  MB_ICONSTOP = 16, MB_ICONQUESTION = 32, MB_ICONEXCLAMATION = 48, MB_ICONWARNING = 48, MB_ICONINFORMATION = 64,
  MB_DEFBUTTON2 = 256,
};
enum MessageBoxAnswer : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };
int add_bit_2(int a, int b);
int add_bit_3(int a, int b, int c);
// The answer: IDOK, IDCANCEL, IDYES or IDNO.
int message_box(const std::string& text, const std::string& title, int flags = MB_OK);
// The title of the last message box shown.
std::string last_box_title();

// ---- File selectors: (description, pattern) filters, patterns separated
// by ';'.  `file` holds the proposed name and receives the choice; the
// chosen file's folder becomes the current folder.  False when cancelled.
struct FileFilter {
  std::string description;
  std::string pattern;
};
bool get_open_file_name(std::string& file, const std::vector<FileFilter>& filters, const std::string& title,
                        const std::string& start_folder = {}, bool must_exist = true);
bool get_save_file_name(std::string& file, const std::vector<FileFilter>& filters, const std::string& title,
                        const std::string& start_folder = {});

// ---- Choosers
// A colour (red + 256 green + 65536 blue), -1 when cancelled; the title
// stands on the chooser's window.
long choose_colour(long start = -1, const std::string& title = {});
// A font: its handle (from 1), 0 when cancelled; `chosen_font` reads it.
int choose_font(const DialogFont& start = {}, const std::string& title = {});
// The title of the last colour or font chooser opened.
std::string last_chooser_title();
// The title of the last file selector opened.
std::string last_selector_title();
// The title given to the last modal dialog opened.
std::string last_dialog_title();
// The window that owned the last modal dialog opened (0 none), and whether
// that window had a caption then.
struct DialogOwner {
  int window = 0;
  bool caption = false;
};
DialogOwner last_dialog_owner();
std::optional<DialogFont> chosen_font(int handle);

// ---- Scripted answers, standing in for the person at the screen
// Under the kit's script a modal dialog takes its answer from the script's
// head instead: "field ITEM 0 TEXT" steps, an optional "snapshot modal
// FILE", then "button ITEM 0" or "key 0 Escape" (or Return); a range
// message is then a box step of the script.
// Each modal dialog takes the next answer: the values are entered through
// the items' widgets, then the end is given.  A dialog that stays open (a
// call-back button, a refused value) goes on with the next answer.  With the
// answers switched on, the kit's range messages are kept (`dialog_messages`)
// instead of shown, and a dialog without an answer left closes with 2 and
// fails the run.
struct DialogAnswer {
  // Item number and value: the text of a field, 1 or 0 for a check box or
  // radio button, the entry of a list box (from 1), a scroll bar's position.
  std::vector<std::pair<int, std::string>> values{};
  enum class End { Press, Enter, Escape, CloseBox };
  End end = End::Press;
  int press = 0;          // the item pressed with End::Press
  std::string snapshot{};  // PNG of the dialog before its end, when set
};
void set_dialog_answers(const std::vector<DialogAnswer>& answers);
void end_dialog_answers();
bool dialog_answers_on();
std::size_t dialog_answers_left();
bool dialog_answers_failed();
std::string dialog_answers_failure();
std::vector<std::string> dialog_messages();

// ---- Parents: how a window handle of the rest of the kit becomes a widget
// (a QWidget*, or null); without it dialogs have no parent window.
void set_window_lookup(std::function<void*(int handle)> lookup);

}  // namespace rwkit
