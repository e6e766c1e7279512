// Internal state of the dialogs, shared by the files of the field kinds.
#pragma once

#include <QButtonGroup>
#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <initializer_list>
#include <map>
#include <string>

#include "kits/wkit/kit_state.h"

class QTabWidget;
class QTreeWidgetItem;

namespace wkit::detail {

struct Loaded {
  DialogTable table;
  QPointer<QDialog> dialog;
  std::map<int, QWidget*> widgets;
  std::map<int, QButtonGroup*> radio;
  std::map<int, DialogField> fields;  // ranges may change after loading
  std::map<int, std::map<int, QTreeWidgetItem*>> tree_items;  // by tree field, by item id
  std::map<int, QWidget*> group_boxes;  // the framed groups, by number
  DialogMode mode = DialogMode::Modal;
  bool in_modal = false;
  int owner = 0;       // a tab page: the dialog whose tab control holds it
  int window = -1;     // shown inside this window (-1: a window of its own)
  bool client = false;  // the window's client area
  int owner_window = -1;  // a dialog of its own over this window (-1: over the root window)
};

struct Dialogs {
  std::map<int, DialogTable> tables;
  std::map<int, Loaded> loaded;
  int selected = 0;
  DialogError error = DialogError::None;
};

Dialogs& dialogs();
// Sets the dialog error and the kit's error text; false.
bool dialog_fail(DialogError e, const std::string& text);
// The selected dialog; null (error set) when none.
Loaded* current_dialog();
// The loaded dialog that ends a modal run for this one (itself or its owner).
Loaded& top_dialog(int dialog);
// A field of the selected dialog of one of the kinds; null (error set) when not.
QWidget* dialog_widget(int id, std::initializer_list<FieldKind> kinds, const DialogField** spec = nullptr);
// Messages of a field's edit and a button's press.
void field_changed(int dialog, int id);
void button_pressed(int dialog, int id);
// Grids: the widget of a table's grid, a scripted cell step, the puts and
// gets of field calls on other kinds.
QWidget* make_grid(int dialog, const DialogField& f);
bool grid_script_cell(QWidget* grid, int column, int row, const std::string& text, std::string& why);
// The page (dialog number) of a tab of a tab control, 0 when none; the tab
// of a page, -1 when none.
int tab_page(QTabWidget* tabs, int index);
int tab_index(QTabWidget* tabs, int page);
// The OpenGL layer's maker of its dialog fields.
QWidget* make_gl_field(int dialog, const DialogField& f);
// Text of a real in a Fortran edit descriptor ("(f10.5)"; the parentheses
// may be left out), without blanks around it; false when the format is bad.
bool real_text(double value, const std::string& format, std::string& text);
// A colour as an RGB number (red + 256 green + 65536 blue).
inline QColor rgb_colour(long rgb) { return QColor(int(rgb & 255), int((rgb >> 8) & 255), int((rgb >> 16) & 255)); }
inline long colour_rgb(const QColor& c) { return c.red() + 256L * c.green() + 65536L * c.blue(); }

}  // namespace wkit::detail
