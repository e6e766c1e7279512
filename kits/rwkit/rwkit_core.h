#pragma once
// The call-back window kit: windows, menus, toolbars, status bar, scrolling
// text windows, recorded and direct drawing, printing, bitmaps and the mouse.
//
// The program registers routines (paint, close, command dispatcher, mouse
// call-backs) and the kit's message loop calls them, all on one thread.
// Windows are addressed by integer handles from 1 up; 0 is never a window.
// Positions of windows are fractions of the screen; drawing positions are
// fractions of the window's (or bitmap's, or page's) drawing area, x to the
// right and y downwards.  Colours are RGB integers, red + 256 green + 65536
// blue.  Flag words keep the values that the programs compute with.
//
// Calls do not throw; a call that fails returns 0 (or false) and leaves its
// reason in the kit's error text (`last_error`).
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rwkit {

// ---- Kit
// Starts the kit (the first kit's Qt base: application, bundled fonts, the
// offscreen screen without a display).  A second call does nothing more.
bool initialise_kit();
std::string last_error();
void clear_error();
int rgb(int red, int green, int blue);

// ---- Menus
enum MenuState : int { MenuGrey = 1, MenuChecked = 8, MenuSeparator = 2048 };
struct MenuItem {
  std::string text;               // "&" before the mnemonic; up to 128 characters
  std::string hint;               // shown in the status bar and as a tooltip
  std::vector<MenuItem> submenu;  // a popup when not empty
  int id = 0;                     // command identifier; 0 for popups and separators
  int state = 0;                  // MenuGrey, MenuChecked, MenuSeparator bits
};
// Fills one menu-item record.
void define_menu_item(MenuItem& item, const std::string& text, const std::string& hint,
                      std::vector<MenuItem> submenu, int id, int state);
// Changes the state of the item (by its identifier, a popup by its text) on
// the main window's bar and redraws the bar; the record takes the state too.
bool update_menu_item(MenuItem& item, int state);
bool change_menu_item_enable(int id, bool enable);
int menu_item_state(int id);  // -1 for an item the bar does not have

// Pop-up menus: a record of up to `count` items filled one by one.
struct PopupMenu {
  std::vector<MenuItem> items;
};
bool set_menu_item(PopupMenu& menu, int index, const std::string& text, int id, int state = 0);
// Shows the menu at a screen point (pixels); the identifier chosen, 0 when
// none.  `flags` (joined pop-up flags) are accepted and have no effect on the choice.
// Under the first kit's script a "menu ID" step answers it, after the
// "snapshot modal FILE" steps before it have photographed the menu.
int pop_up_menu(int window, const PopupMenu& menu, int x, int y, int flags = 0);
// The last menu shown by pop_up_menu (for tests).
const PopupMenu& last_pop_up_menu();
bool destroy_menu(PopupMenu& menu, int count);

// ---- Toolbars
enum ToolState : int { ToolGreyed = 0, ToolEnabled = 4, ToolHidden = 8 };
enum ToolStyle : int { ToolButton = 0, ToolSeparator = 1 };
struct ToolbarItem {
  std::string image;     // a named image (a file NAME.png or NAME.bmp in the image folder)
  int standard = 0;      // 1-based index in the standard small set (8 open, 9 save, ...)
  std::string bitmap;    // a loaded bitmap file
  int id = 0;
  int style = ToolButton;
  int state = ToolEnabled;
  std::string hint;      // tooltip and status-bar text
};
void define_toolbar_item(ToolbarItem& item, const std::string& image, int standard, int id, int style, int state,
                         const std::string& hint);
// Folder of the named images (default: the current folder).
void set_image_folder(const std::string& folder);
// Puts the items on the main window as its toolbar, replacing the one there.
bool install_toolbar(int window, const std::vector<ToolbarItem>& items);
// Changes the state (4 shown and enabled, 0 shown greyed, 8 hidden) and, when not empty, the
// hint of every item of the current toolbar with the identifier.
bool update_toolbar_item(int id, int state, const std::string& hint = {});
// The same for the item in a place of the toolbar (1-based), separators too.
bool update_toolbar_slot(int slot, int state);
int toolbar_item_state(int id);  // -1 when the current toolbar has none
int toolbar_item_count();
std::string toolbar_item_hint(int id);  // empty when the current toolbar has none

// ---- Status bar
enum StatusKind : int { StatusNum = 1, StatusCaps = 2, StatusTime = 4, StatusDate = 7, StatusText = 12 };
struct StatusPane {
  std::string text;    // up to 128 characters
  double width = 0.1;  // fraction of the bar's width
  int kind = StatusText;
};
void define_status_pane(StatusPane& pane, const std::string& text, double width, int kind);
// Text of pane `field` (1-based) of a layout; length < 0: the whole text.
bool set_status_item(std::vector<StatusPane>& layout, int field, const std::string& text, int length = -1);
// Redraws the window's status bar from the first `count` panes of the
// layout (at most 6); the kit fills the NUM, CAPS, time and date panes.
bool set_status_bar(int window, const std::vector<StatusPane>& layout, int count);
std::vector<std::string> status_texts(int window);  // as shown, pane by pane

// ---- Drawing targets
// A drawing context: the window's kept picture, the window directly, a
// bitmap, a printer page, or the window while its paint routine runs.
struct Target {
  int id = 0;  // 0: no target (a cancelled print dialog)
};
using PaintRoutine = std::function<int(Target& paint)>;
using CloseRoutine = std::function<int(int window)>;     // 0 keeps the window open
using CommandRoutine = std::function<int(int command)>;  // 1 handled, 0 handed back
using ResizeRoutine = std::function<void(int window)>;

// ---- Main window and message loop
inline constexpr int CommandClose = 16385;       // the kit's close command
inline constexpr int CommandHelpOnHelp = 16386;  // the kit's help on help
inline constexpr int KitCommandBit = 16384;
struct MainWindowSpec {
  std::string title;
  std::vector<MenuItem> menu;  // the top-level menus
  std::vector<StatusPane> status;
  int status_count = 0;
  std::vector<ToolbarItem> toolbar;
  double left = 0.1, top = 0.1, width = 0.8, height = 0.8;  // fractions of the screen
  int icon = 0;
  int cursor = 0;
  int background = 0xFFFFFF;  // colour of the background brush
  PaintRoutine paint;
  CloseRoutine close;
  CommandRoutine control;  // the command dispatcher
};
int create_main_window(const MainWindowSpec& spec);
int main_window();
// Runs until the main window is closed (or `end_message_loop`).  Under the
// first kit's script (wkit::set_script) the loop plays its event steps when
// idle: "menu ID" hands the identifier to the dispatcher, "close WINDOW",
// "snapshot WINDOW FILE" (PNG; a ".txt" FILE the window's text), "click WINDOW BUTTON X Y" and "drag WINDOW X1
// Y1 X2 Y2" with X, Y fractions of the drawing area; window 0 is the main
// window.  Answer steps wait for the modal call that takes them.  At the end
// of the script the main window is closed and the loop ends.
void message_loop();
void end_message_loop();
// Hands a command identifier to the dispatcher as a menu choice would; the
// kit's own identifiers (16385 close, 16386 help on help) are served when
// the dispatcher hands them back.
int send_command(int command);

// ---- Secondary and scrolling text windows
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;  // the mouse's: both corners inside
};
struct Point {
  int x = 0, y = 0;
};
// A window with a scrolling text (the file's text when a name is given),
// placed by fractions of the screen, in the font (0: the selected font).
// Style WindowNoCaption: no caption and no frame (a temporary owner of a
// dialog, say).
constexpr int WindowNoCaption = 1;
int create_window(const std::string& title, double left, double top, double width, double height,
                  const std::string& file = {}, int icon = 0, int font = 0, int style = 0);
bool window_exists(int window);
bool window_has_caption(int window);  // false too for no window
// Raises the window above the others and gives it the keyboard focus.
bool bring_to_front(int window);
// Closes the window (its close routine is not asked).
bool destroy_window(int window);
bool set_close_routine(int window, CloseRoutine routine);
// The window's paint routine; a kept drawing is dropped, so that the
// routine paints the window again.
bool set_paint_routine(int window, PaintRoutine routine);
// Called from the message loop once the drawing area of a window with a kept
// picture has taken another size than the one the picture was drawn at
// (changes in a row give one call, none while a modal box is up), so that
// the program can draw it again for that size: the kept picture is only
// scaled, its texts keep their size and place.
bool set_resize_routine(int window, ResizeRoutine routine);
// Changes the window's cursor, and its text colour (-1 keeps it).
bool redefine_window(int window, int cursor, int text_colour = -1);
// Gives the window a new background brush (the colour its drawing area is
// filled with) and repaints it; the colour of its brush, -1 for no window.
bool set_window_brush(int window, int colour);
int window_brush(int window);
// Appends a line; length 0 gives an empty line, length < 0 the whole text.
bool write_scroll_line(int window, const std::string& text, int length = -1);
// Reads a line typed into the window (the Enter key ends it).  0 with the
// line; nonzero when the window was closed before the line was ended.
// Under the first kit's script a "field 0 WINDOW TEXT" step types it, after
// the "snapshot WINDOW FILE" steps before it have photographed their windows.
int read_scroll_line(int window, std::string& line);
// Scrolls so that `line` (1-based) is at the top.
bool set_scroll_position(int window, int line, int column = 0);
int scroll_position(int window);  // 1-based line at the top; 0 for no text window
std::string window_text(int window);
bool update_window(int window);
bool flash_window(int window);
bool set_foreground(int window);
int load_icon(const std::string& name);
// System cursors: 32512 arrow, 32513 I-beam, 32514 wait, 32515 cross, 32649 hand.
int load_cursor(int id);
int window_cursor(int window);  // the system identifier of the window's cursor
int window_icon(int window);    // the icon handle it was created with; 0 for none
Rect get_rect(int window);      // on the screen, pixels
// Marked text of a text window to the clipboard; the mark removed.
bool copy_to_clipboard(int window);
bool cancel_drag_mark(int window);
std::string marked_text(int window);

// ---- Fonts
// Creates a font and makes it the selected font (of the windows created
// next and of targets without a font of their own); its handle.
int select_font(const std::string& face, int size, bool italic = false, bool underline = false,
                bool strikeout = false, bool bold = false, double angle = 0);
bool get_font_data(int font, std::string& face, int& size, bool& italic, bool& underline, bool& strikeout,
                   bool& bold);
double font_angle(int font);
// The font of later texts on the target, turned by `angle` degrees
// anticlockwise when given (else the font's own angle).
bool use_font(Target& target, int font, std::optional<double> angle = std::nullopt);
// The face the window and text windows of the kit use for "courier".
std::string fixed_face();

// ---- Drawing
// Recorded drawing: between start and end the calls are kept, and the
// window repaints from that record instead of its paint routine.  Start
// clears the record, restart adds to it.
bool start_autopaint(int window, Target& target);
bool restart_autopaint(int window, Target& target);
bool end_autopaint(Target& target);
// Straight onto the window, not kept: gone at the next repaint from the record.
bool start_direct_draw(int window, Target& target);
bool end_direct_draw(Target& target);
// The print dialog (the printer or a PDF or PostScript file); the target
// is 0 when it is cancelled.  The page is the window's size; end_print
// sends it.
bool start_print(int window, Target& target);
bool end_print(Target& target);

// Pen style 0 solid, 1 dashed, 2 dotted; thickness a fraction of the mean of
// the area's width and height, or width in pixels; neither: one pixel.
bool new_pen(Target& target, int colour, int style = 0, double thickness = 0, int width = 0);
bool new_brush(Target& target, int colour);
// A line from the "from" point (absent: the pen position) to (x, y), which
// becomes the pen position.
bool draw_line(Target& target, std::optional<double> x, std::optional<double> y,
               std::optional<double> from_x = std::nullopt, std::optional<double> from_y = std::nullopt);
// Filled with the brush, outlined with the pen; without x2 a square.
bool draw_rectangle(Target& target, double x1, double y1, std::optional<double> x2, double y2);
// Radius a fraction of the area's width; round in pixels.
bool draw_circle(Target& target, double x, double y, double radius);
bool draw_polygon(Target& target, const std::vector<std::pair<double, double>>& points, int count = -1);
inline constexpr int Transparent = -1;
// Text with its top left at (x, y), or centred on x; length < 0: the whole text.
bool write_text(Target& target, const std::string& text, double x, double y, int colour, int background = Transparent,
                int length = -1, bool centre = false);
// The same right after the previous text on the target.
bool write_text_after(Target& target, const std::string& text, int colour, int background = Transparent,
                      int length = -1);
// Width of a text in the target's current font, in pixels of the target.
bool get_text_extent(Target& target, const std::string& text, int& width);
// Pixel size of the target's area (window client, bitmap, page).
bool target_size(const Target& target, int& width, int& height);

// ---- Bitmaps
// A white bitmap; 0 when a side is under 1 or over 16,384 pixels.
int create_bitmap(int width, int height);
bool start_bitmap_draw(int bitmap, Target& target);
bool end_bitmap_draw(Target& target);
// A device-independent copy of the bitmap; 0 when there is none.
int bitmap_to_dib(int bitmap);
// Writes it as a 24-bit BMP file, whole or not at all; nonzero on success.
int save_dib(int dib, const std::string& name, int length = -1);
bool free_global(int dib);
bool delete_bitmap(int bitmap);

// ---- Mouse
enum MouseEvent : int {
  MouseLeftClick = 512,
  MouseRightClick = 2048,
  MouseMove = 4096,
  MouseRectangle = 32768,  // left button dragged: the normalised rectangle
  MouseTextDrag = 131072,  // left-button drag in a text window
};
// Key state: 1 left button, 2 right button, 4 shift, 8 control.
using MouseRoutine =
    std::function<int(int event, Point p1, Point p2, int window, Rect rect, int keys)>;
// Registers the call-back for the events of the mask (replacing the one there).
bool capture_mouse_events(int window, MouseRoutine routine, int mask);
bool release_mouse(int window);
void point_to_portion(int window, Point p, double& fx, double& fy);
// Pixel minus the client's origin over its width or height; 0 for an empty client.
double x_pixel_to_portion(int window, int x);
double y_pixel_to_portion(int window, int y);

// ---- Pictures for tests and screenshots
// The window as on screen (widgets included) to a PNG file.
bool save_window_picture(int window, const std::string& path);
// The window's drawing area as it would be painted now, to a PNG file.
bool save_drawing_picture(int window, const std::string& path);
// The window's kept drawing as a vector file of the first kit's writers:
// PostScript (a page, or encapsulated) or HP-GL; written whole or not at all.
enum class DrawingFile { PostScript, Eps, HpGl };
bool save_window_drawing(int window, const std::string& path, DrawingFile kind);
// Lets the kit run its pending events (repaints, layouts).
void process_events();
// Whether the window's paint routine has been called since the last ask.
int paint_calls(int window);

}  // namespace rwkit
