// Building and reading the dialogs of cardomex: items laid out in rows (a
// label and its field on one row), columns of check boxes, the OK and
// Cancel pair at the foot; fields read back with the free-format read.
#pragma once

#include <string>

#include "kits/rwkit/rwkit_dialogs.h"
#include "lib/maths/strings/fortran_io.h"
#include "plot-classic/dialogs/dialogs.h"

namespace cardomex::box {

using rwkit::DialogItems;
using rwkit::ItemOptions;

rwkit::DialogFont bold_font();

// Appends items to an array (cleared first) and gives each its number (from 1).
class Builder {
 public:
  explicit Builder(DialogItems& items) : d_(items) { d_.clear(); }
  int add(int kind, const std::string& text, ItemOptions o = {}, int x = rwkit::KitSize, int y = rwkit::KitSize,
          int w = rwkit::KitSize, int h = rwkit::KitSize);
  // An item on the current row at column x (dialog units).
  int at(int x, int kind, const std::string& text, ItemOptions o = {}, int w = rwkit::KitSize);
  // A text on a row of its own (bold for a heading).
  int line(const std::string& text, bool bold = false);
  // A label and its field on one row; the field's number.
  int field(const std::string& label, const std::string& value, int label_width = 130, ItemOptions o = {.length = 16},
            int kind = rwkit::EDIT_TEXT, bool bold = false);
  int choice(int kind, const std::string& text, bool on, int x = 12);
  int group(const std::string& text);
  void next_row(int height = 14) { y_ += height; }
  void close_group() { y_ += 6; }
  int y() const { return y_; }
  void set_y(int y) { y_ = y; }
  // OK (and Cancel unless `cancel` is false) at the dialog's foot; OK's number.
  int ok_cancel(bool cancel = true);
  int count() const { return static_cast<int>(d_.size()); }

 private:
  DialogItems& d_;
  int y_ = 8;
};

// Shows the dialog modally over the main window: 1 OK, 2 Cancel or close box.
int show(Cardomex& c, DialogItems& items, const std::string& title, int width = rwkit::KitSize);

std::string text(const DialogItems& d, int item);
bool empty(const DialogItems& d, int item);
void default_text(DialogItems& d, int item, const std::string& t);
bool ticked(const DialogItems& d, int item);
// The first free-format item of a field as a number; false when it holds none.
bool real_of(const DialogItems& d, int item, float& v);
bool int_of(const DialogItems& d, int item, int& v);
// The number of the radio button that is on among items first..last (1 for
// the first), 0 when none is.
int radio_on(const DialogItems& d, int first, int last);

void log(Cardomex& c, const std::string& line);
// "                  X:    1.2345" and the like: blanks, a label, F10.4 values.
std::string labelled(int blanks, const std::string& label, std::initializer_list<double> values, int w = 10, int d = 4);
// A message box with the program's title.
void say(Cardomex& c, const std::string& text, const std::string& title = "Cardomex message:");

}  // namespace cardomex::box
