// Dialogs built item by item: one QDialog whose widgets stand at the items'
// places, read back into the caller's records when the dialog closes.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <memory>

#include "kits/rwkit/dialog_state.h"
#include "kits/wkit/kit_state.h"
#include "kits/wkit/wkit.h"
#include "lib/maths/strings/text_helpers.h"

namespace rwkit {

namespace detail {

// Turns a caller's list of items into a Qt dialog, runs it and reads the widgets back into the
// same list. build makes the OpenDialog record, the widgets, their places and their signal
// handlers, and files the record under a handle; widgets and items share one index from 0, while
// callers count items from 1. Buttons, Esc and the close box lead to finish, which calls
// write_back before the dialog goes. The record holds a pointer to the caller's items, so that
// list must outlive the dialog. Prepared answers drive the same widgets through run_answer, queued
// as a timer in the dialog's own event loop.
DialogFont& kit_dialog_font() {
  static DialogFont font{};
  return font;
}

// The order of the tests matters: a face with "sans serif" in it also contains "serif", so it has
// to be caught first to get the application's font and not Liberation Serif. A face that matches
// nothing is passed to Qt as named, and a size of 0 or less becomes 9 points.
QFont to_qfont(const DialogFont& f) {
  QString face = QString::fromStdString(f.face).trimmed();
  const QString low = face.toLower();
  // The bundled faces stand in for the Windows ones the programs name.
  if (face.isEmpty() || low.contains("sans serif") || low == "system") face = QApplication::font().family();
  else if (low.contains("courier") || low.contains("fixed") || low.contains("mono")) face = "Liberation Mono";
  else if (low.contains("times") || low.contains("serif")) face = "Liberation Serif";
  else if (low.contains("arial") || low.contains("helvetica")) face = "Liberation Sans";
  QFont q(face, f.size > 0 ? f.size : 9);
  q.setBold(f.bold);
  q.setItalic(f.italic);
  q.setUnderline(f.underline);
  q.setStrikeOut(f.strike_out);
  return q;
}

// Packs each pixel with red in the lowest byte and blue in the third, so pure red is 255 and pure
// blue 16711680. The conversion to RGB32 comes first because the loop reads the scan lines as QRgb
// values. A null widget gives false.
bool write_widget_png(QWidget* w, const std::string& path) {
  if (!w) return false;
  const QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  wkit::Picture p;
  p.width = img.width();
  p.height = img.height();
  p.pixels.reserve(static_cast<std::size_t>(p.width) * p.height);
  for (int y = 0; y < p.height; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < p.width; ++x)
      p.pixels.push_back(static_cast<unsigned>(qRed(row[x]) | (qGreen(row[x]) << 8) | (qBlue(row[x]) << 16)));
  }
  return wkit::write_png(path, p);
}

// Empty until set_window_lookup fills it, so parent_widget tests it before calling. The pointer it
// returns is cast straight from void* to QWidget*, so a lookup has to hand out the address as a
// QWidget*, not as a pointer to some other base.
std::function<void*(int)>& window_lookup() {
  static std::function<void*(int)> lookup;
  return lookup;
}

}  // namespace detail

using namespace detail;

namespace {

// The prepared answers and what came of playing them. While on is set, press_ok stores its range
// messages here instead of opening a message box, which would wait for a user.
struct Answers {
  bool on = false;
  std::deque<DialogAnswer> left;
  bool failed = false;
  std::string failure;
  std::vector<std::string> messages;
};
Answers& answers() {
  static Answers a;
  return a;
}

// Keeps the first reason and ignores later ones, which are often its consequences. Once failed is
// set, run_answer cancels the further dialogs that draw on the prepared list.
void fail_answers(const std::string& why) {
  Answers& a = answers();
  if (!a.failed) a.failed = true, a.failure = why;
}

class ItemDialog;

// One dialog from build to its end. The widgets belong to Qt and can vanish with a parent window,
// hence the QPointers; items belongs to the caller. A result of 2 means cancelled and is the value
// until finish sets another.
struct OpenDialog {
  int handle = 0;
  QPointer<ItemDialog> dialog;
  DialogItems* items = nullptr;
  std::vector<QPointer<QWidget>> widgets;  // by item, from 0
  std::string title;
  bool modal = false;
  bool scripted = false;  // answered by the steps of the kit's script
  bool finished = false;
  int result = 2;
};

// Holds the lasting shared pointer to a record. The dialog and its signal handlers keep weak ones,
// so once an entry is erased and no call is running on it, they find nothing and do nothing.
std::map<int, std::shared_ptr<OpenDialog>>& open_dialogs() {
  static std::map<int, std::shared_ptr<OpenDialog>> m;
  return m;
}
// Counts up with each dialog built, so the handle of a closed dialog finds nothing rather than a
// later dialog.
int next_dialog = 1000001;

// Looks up a dialog that can still be worked with. A modal dialog that has finished stays in the
// map until dialog_box erases it, and counts as absent here.
OpenDialog* find_open(int handle) {
  auto it = open_dialogs().find(handle);
  if (it == open_dialogs().end()) return nullptr;
  if (!it->second->dialog) {  // gone with its notice window
    open_dialogs().erase(it);
    return nullptr;
  }
  return it->second->finished ? nullptr : it->second.get();
}

bool is_number_kind(int k) { return k == EDIT_INTEGER || k == EDIT_REAL; }
bool is_edit_kind(int k) { return k == EDIT_TEXT || is_number_kind(k); }
bool is_button_kind(int k) { return k == PUSH_BUTTON || k == CALLBACK_BUTTON || k == OK_BUTTON || k == CANCEL_BUTTON; }

std::string number_text(double v, bool integer) {
  return integer ? std::to_string(static_cast<long long>(std::llround(v)))
                 : QString::number(v, 'g', 10).toStdString();
}

// A number in the field's display form; other texts as they are.
std::string shown_number(const DialogItem& item) {
  const std::string t = text::strip(item.text, " \t");
  if (t.empty() || text::strip(item.options.form, " \t").empty()) return item.text;
  std::string out;
  // A text that does not read as a number, or a form the conversion refuses, comes back as it was,
  // so a mistyped entry stays visible for correction.
  if (item.kind == EDIT_INTEGER) {
    long long v = 0;
    if (!wkit::IStringToInteger(t, v) || !wkit::IntegerToString(v, out, item.options.form)) return item.text;
  } else {
    double v = 0;
    if (!wkit::IStringToReal(t, v) || !wkit::IRealToString(v, out, item.options.form)) return item.text;
  }
  wkit::take_service_error();
  return text::strip(out, " \t");
}

void write_back(OpenDialog& od);
// Declared ahead because ItemDialog, defined before it, ends through this call.
void finish(OpenDialog& od, int result);

// OK and Cancel with a blank text show the kit's captions.
QString button_caption(const DialogItem& it) {
  const QString text = QString::fromStdString(it.text);
  if (!text.trimmed().isEmpty()) return text;
  if (it.kind == OK_BUTTON) return QStringLiteral("OK");
  if (it.kind == CANCEL_BUTTON) return QStringLiteral("Cancel");
  return text;
}

// Esc and the close box give 2.  The dialog may outlive its record for a
// moment (a modeless one is deleted later), hence the weak pointer.
class ItemDialog : public QDialog {
 public:
  ItemDialog(std::weak_ptr<OpenDialog> od, QWidget* parent) : QDialog(parent), od_(std::move(od)) {}
  // Replaces QDialog's own reject, so that Esc reads the widgets back before the dialog closes.
  // For a modal dialog finish then calls really_done.
  void reject() override {
    if (auto od = od_.lock()) finish(*od, 2);
  }
  // Goes to QDialog::done by its qualified name, which ends the exec loop in dialog_box.
  void really_done(int r) { QDialog::done(r); }

 protected:
  // The event is ignored so that Qt does not close the dialog on its own; finish decides whether
  // it is ended through done or hidden and deleted later.
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    if (auto od = od_.lock()) finish(*od, 2);
  }

 private:
  std::weak_ptr<OpenDialog> od_;
};

// Up and Down step a number field within its range.
class StepFilter : public QObject {
 public:
  // Works on a copy of the item taken when the widget was made. Changes to the step, range or form
  // in the caller's list do not reach a field that is already open.
  StepFilter(DialogItem item, QObject* parent) : QObject(parent), item_(std::move(item)) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down) return false;
    // The cast holds because make_widget installs this filter on line edits and nothing else.
    auto* le = static_cast<QLineEdit*>(o);
    double v = 0;
    // With no number to step from, a blank field for instance, the key is swallowed and the text
    // stays as it is.
    if (!wkit::IStringToReal(le->text().toStdString(), v)) {
      wkit::take_service_error();
      return true;
    }
    // The step is added first and the sum held to the range afterwards: at 10 with a step of 5 and
    // a range of 0 to 12, Up gives 15 and then 12.
    v += key == Qt::Key_Up ? item_.options.step : -item_.options.step;
    if (has_range(item_.options))
      v = std::clamp(v, item_.options.minimum, item_.options.maximum);
    item_.text = number_text(v, item_.kind == EDIT_INTEGER);
    le->setText(QString::fromStdString(shown_number(item_)));
    return true;
  }

 private:
  DialogItem item_;
};

// The casts rely on widget i having been made for the kind item i still has, so a kind must not
// change to one with another widget class while the dialog is open. List rows are stored from 1:
// no selection is row -1 and gives 0, the third row gives 3. Number fields return their text as
// displayed, not a converted value. Null widgets are passed over, and the smaller of the two
// lengths bounds the loop.
void write_back(OpenDialog& od) {
  if (!od.items) return;
  for (std::size_t i = 0; i < od.widgets.size() && i < od.items->size(); ++i) {
    DialogItem& it = (*od.items)[i];
    QWidget* w = od.widgets[i];
    if (!w) continue;
    if (is_edit_kind(it.kind)) it.text = static_cast<QLineEdit*>(w)->text().toStdString();
    else if (it.kind == CHECK_BOX || it.kind == RADIO_BUTTON) it.options.state = static_cast<QAbstractButton*>(w)->isChecked() ? 1 : 0;
    else if (it.kind == LIST_BOX) it.options.state = static_cast<QListWidget*>(w)->currentRow() + 1;
    else if (it.kind == HORIZ_SCROLL_BAR) it.options.state = static_cast<QScrollBar*>(w)->value();
  }
}

// The opposite of write_back: puts one item's record into its widget. The index counts from 0 and
// must already be checked by the caller.
void show_record(OpenDialog& od, int index) {
  const DialogItem& it = (*od.items)[index];
  QWidget* w = od.widgets[index];
  if (!w) return;
  // Without the blocker, setValue on a scroll bar would emit valueChanged, and a call-back that
  // updates its own scroll bar would be entered again.
  const QSignalBlocker block(w);
  const QString text = QString::fromStdString(it.text);
  switch (it.kind) {
    case STATIC_TEXT: static_cast<QLabel*>(w)->setText(text); break;
    case GROUP_BOX: static_cast<QGroupBox*>(w)->setTitle(text); break;
    case RADIO_BUTTON:
    case CHECK_BOX:
      static_cast<QAbstractButton*>(w)->setText(text);
      static_cast<QAbstractButton*>(w)->setChecked(it.options.state != 0);
      break;
    case EDIT_TEXT: static_cast<QLineEdit*>(w)->setText(text); break;
    case EDIT_INTEGER:
    case EDIT_REAL: static_cast<QLineEdit*>(w)->setText(QString::fromStdString(shown_number(it))); break;
    // A state of 0 becomes row -1, which leaves nothing selected.
    case LIST_BOX: static_cast<QListWidget*>(w)->setCurrentRow(it.options.state - 1); break;
    case HORIZ_SCROLL_BAR: static_cast<QScrollBar*>(w)->setValue(it.options.state); break;
    default: static_cast<QAbstractButton*>(w)->setText(button_caption(it)); break;
  }
}

// Ends a dialog once; a second call, or one after the dialog is destroyed, does nothing. The
// values are read while the widgets still exist. A modal record stays in the map for dialog_box to
// remove. For a modeless one the erase may free od itself, so it comes last, and a caller that
// goes on using od must hold a shared pointer, as the signal handlers and run_answer do.
void finish(OpenDialog& od, int result) {
  if (od.finished || !od.dialog) return;
  write_back(od);
  od.finished = true;
  od.result = result;
  if (od.modal) {
    od.dialog->really_done(result);
  } else {
    od.dialog->hide();
    // Deletion waits for the event loop because this can run inside a click signal of one of the
    // dialog's own buttons, which must not be destroyed while it is still emitting.
    od.dialog->deleteLater();
    open_dialogs().erase(od.handle);
  }
}

// Range message of a number field; empty when its text is accepted.
std::string refusal(const DialogItem& it) {
  // A blank field is accepted whatever its range. For a whole number from 1 to 10, "12" gives
  // "Please enter a whole number from 1 to 10.", while "abc" is first named as not being a whole
  // number.
  const std::string t = text::strip(it.text, " \t");
  if (t.empty()) return {};
  double v = 0;
  const bool integer = it.kind == EDIT_INTEGER;
  long long n = 0;
  const bool ok = integer ? wkit::IStringToInteger(t, n) : wkit::IStringToReal(t, v);
  wkit::take_service_error();
  // Brings both kinds to a double, so that one range test serves them.
  if (integer) v = static_cast<double>(n);
  const bool ranged = has_range(it.options);
  const std::string range = ranged ? " from " + number_text(it.options.minimum, integer) + " to " +
                                         number_text(it.options.maximum, integer)
                                   : std::string();
  const std::string what = integer ? "a whole number" : "a number";
  if (!ok) return "\"" + t + "\" is not " + what + ": please enter " + what + range + ".";
  if (ranged && (v < it.options.minimum || v > it.options.maximum))
    return "Please enter " + what + range + ".";
  return {};
}

// Checks the number fields in item order and stops at the first refusal, leaving the dialog open.
// The read-back comes before the check, so the caller's items already hold the typed texts even
// when OK is refused.
void press_ok(OpenDialog& od) {
  write_back(od);
  for (std::size_t i = 0; i < od.items->size(); ++i) {
    const DialogItem& it = (*od.items)[i];
    if (!is_number_kind(it.kind)) continue;
    const std::string why = refusal(it);
    if (why.empty()) continue;
    if (answers().on) answers().messages.push_back(why);
    else wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Exclamation, 1, why, od.title);
    // Selecting the refused text lets the next typing replace it.
    if (auto* le = qobject_cast<QLineEdit*>(od.widgets[i].data())) {
      le->setFocus();
      le->selectAll();
    }
    return;
  }
  finish(od, 1);
}

// Reads the widgets back first so that the call-back sees the current values of the whole dialog.
// A return of 0 ends the dialog with the item's own number, or its position from 1 when that
// number is not positive; another value leaves it open. If the call-back has already closed the
// dialog, the finish here does nothing.
void call_back(OpenDialog& od, int index) {
  DialogItem& it = (*od.items)[index];
  if (!it.options.callback) return;
  write_back(od);
  const ItemCallback cb = it.options.callback;  // the call-back may redefine the item
  if (cb(od.handle, *od.items, index + 1) == 0) finish(od, it.options.number > 0 ? it.options.number : index + 1);
}

// ---- Building

struct Units {
  // Converts dialog units to pixels: a horizontal unit is a quarter of the average character
  // width, a vertical one an eighth of the character height. With 6 and 13, x(50) is 75 and y(14)
  // is 22.75, rounded to 23.
  double bx = 6, by = 13;
  int x(int du) const { return static_cast<int>(std::lround(du * bx / 4.0)); }
  int y(int du) const { return static_cast<int>(std::lround(du * by / 8.0)); }
};

Units units_of(const QFont& f) {
  const QFontMetrics fm(f);
  Units u;
  const int w = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Averages the 52 letters and rounds to the nearest pixel in whole numbers: a width of 338 gives
  // 13, then 14 / 2 = 7, where a plain 338 / 52 would be cut to 6.
  u.bx = (w / 26 + 1) / 2;
  u.by = fm.height();
  return u;
}

// Creates the widget for one item as a child of the dialog, which then owns it. An unknown kind
// gives null; its slot stays empty so that the indexes still match, and the later loops pass over
// it.
QWidget* make_widget(OpenDialog& od, int index, QDialog* dlg, QButtonGroup* radios, const QFont& font) {
  DialogItem& it = (*od.items)[index];
  const QString text = QString::fromStdString(it.text);
  QWidget* w = nullptr;
  switch (it.kind) {
    case STATIC_TEXT: w = new QLabel(text, dlg); break;
    case GROUP_BOX: w = new QGroupBox(text, dlg); break;
    case RADIO_BUTTON: {
      auto* b = new QRadioButton(text, dlg);
      radios->addButton(b);
      w = b;
      break;
    }
    case CHECK_BOX: w = new QCheckBox(text, dlg); break;
    case EDIT_TEXT:
    case EDIT_INTEGER:
    case EDIT_REAL: {
      auto* le = new QLineEdit(dlg);
      // The length limits typing in plain text fields alone; for number fields it affects just the
      // width chosen in kit_size.
      if (it.kind == EDIT_TEXT && it.options.length > 0) le->setMaxLength(it.options.length);
      if (is_number_kind(it.kind) && it.options.step > 0) le->installEventFilter(new StepFilter(it, le));
      w = le;
      break;
    }
    case LIST_BOX: {
      auto* lw = new QListWidget(dlg);
      for (const std::string& e : it.options.entries) lw->addItem(QString::fromStdString(e));
      w = lw;
      break;
    }
    case HORIZ_SCROLL_BAR: {
      auto* sb = new QScrollBar(Qt::Horizontal, dlg);
      sb->setRange(static_cast<int>(it.options.minimum), static_cast<int>(it.options.maximum));
      // The bar moves in whole numbers, so a step below 1 is raised to 1; a step of 0 would leave
      // the arrows without effect.
      const int step = std::max(1, static_cast<int>(it.options.step));
      sb->setSingleStep(step);
      sb->setPageStep(step);
      sb->setInvertedControls(false);  // Right and Up move towards the maximum
      w = sb;
      break;
    }
    case PUSH_BUTTON:
    case CALLBACK_BUTTON:
    case OK_BUTTON:
    case CANCEL_BUTTON: {
      auto* b = new QPushButton(button_caption(it), dlg);
      // With auto-default on, a focused button would become the default and take Enter away from
      // OK.
      b->setAutoDefault(false);
      b->setDefault(it.kind == OK_BUTTON);
      w = b;
      break;
    }
    default: return nullptr;
  }
  w->setFont(it.options.font ? to_qfont(*it.options.font) : font);
  return w;
}

// Wires the kinds that act at once: scroll bars and the four sorts of button. Other widgets are
// simply read by write_back. The kind is looked at here once, so a later change of it does not
// rewire the widget.
void connect_widget(const std::shared_ptr<OpenDialog>& odp, int index) {
  OpenDialog& od = *odp;
  QWidget* w = od.widgets[index];
  const int kind = (*od.items)[index].kind;
  std::weak_ptr<OpenDialog> weak = odp;
  // Wraps a handler so that it drops the signal's arguments and runs only while the record exists
  // and is unfinished. The locked pointer also keeps the record alive until the handler returns,
  // even if the handler closes a modeless dialog.
  auto with = [weak](auto f) {
    return [weak, f](auto&&...) {
      if (auto p = weak.lock(); p && !p->finished) f(*p);
    };
  };
  if (kind == HORIZ_SCROLL_BAR)
    QObject::connect(static_cast<QScrollBar*>(w), &QScrollBar::valueChanged, w,
                     with([index](OpenDialog& o) { call_back(o, index); }));
  else if (kind == CALLBACK_BUTTON)
    QObject::connect(static_cast<QPushButton*>(w), &QPushButton::clicked, w,
                     with([index](OpenDialog& o) { call_back(o, index); }));
  else if (kind == OK_BUTTON)
    QObject::connect(static_cast<QPushButton*>(w), &QPushButton::clicked, w, with([](OpenDialog& o) { press_ok(o); }));
  else if (kind == CANCEL_BUTTON)
    QObject::connect(static_cast<QPushButton*>(w), &QPushButton::clicked, w, with([](OpenDialog& o) { finish(o, 2); }));
  else if (kind == PUSH_BUTTON)
    QObject::connect(static_cast<QPushButton*>(w), &QPushButton::clicked, w, with([index](OpenDialog& o) {
                       // The number is read at the click, so a changed item counts. Without a
                       // positive one, the fifth item, index 4, returns 5. This button closes the
                       // dialog without the range check that OK makes.
                       const int n = (*o.items)[index].options.number;
                       finish(o, n > 0 ? n : index + 1);
                     }));
}

// The size the kit gives an item, in pixels.
QSize kit_size(const DialogItem& it, QWidget* w, const Units& u) {
  const QSize hint = w->sizeHint();
  // -1 marks a measure left to the kit, and the cases below fill in just those; a width can be
  // given and the height left open.
  int wd = it.width == KitSize ? -1 : u.x(it.width);
  int ht = it.height == KitSize ? -1 : u.y(it.height);
  switch (it.kind) {
    case EDIT_TEXT:
    case EDIT_INTEGER:
    case EDIT_REAL: {
      // The limit on the text sets the width up to 40 characters, and 16 are assumed without one:
      // at 6 pixels a character that is 16 * 6 + 8 = 104.
      const int chars = it.options.length > 0 ? std::min(it.options.length, 40) : 16;
      if (wd < 0) wd = static_cast<int>(chars * u.bx) + 8;
      if (ht < 0) ht = std::max(u.y(12), hint.height());
      break;
    }
    case LIST_BOX:
      if (wd < 0) wd = u.x(100);
      if (ht < 0) {
        // Two entries still get three rows and twenty get eight, with the list scrolling for the
        // rest.
        const int rows = std::clamp(static_cast<int>(it.options.entries.size()), 3, 8);
        ht = rows * QFontMetrics(w->font()).lineSpacing() + 6;
      }
      break;
    case HORIZ_SCROLL_BAR:
      if (wd < 0) wd = u.x(100);
      if (ht < 0) ht = u.y(10);
      break;
    case PUSH_BUTTON:
    case CALLBACK_BUTTON:
    case OK_BUTTON:
    case CANCEL_BUTTON:
      if (wd < 0) wd = std::max(u.x(50), hint.width());
      if (ht < 0) ht = std::max(u.y(14), hint.height());
      break;
    default:
      if (wd < 0) wd = hint.width();
      if (ht < 0) ht = hint.height();
  }
  return {std::max(wd, 1), std::max(ht, 1)};
}

bool is_choice_kind(int k) { return k == RADIO_BUTTON || k == CHECK_BOX; }

// Places the items: given places as they are, the others one a row below
// what stands above them and the kit-placed buttons in a row at the foot.
// A group box of the kit's size gathers the radio buttons and check boxes
// that follow it (indented when the kit places them).  Returns the extent.
QRect place_items(OpenDialog& od, const Units& u) {
  DialogItems& items = *od.items;
  const int margin_x = u.x(7), margin_y = u.y(7);
  int cursor = margin_y, indent = 0;
  // One open coordinate is enough for the kit to place the item; the other, even if given, is then
  // ignored.
  auto kit_placed = [&](std::size_t i) { return items[i].x == KitSize || items[i].y == KitSize; };
  std::vector<int> foot_buttons;
  for (std::size_t i = 0; i < items.size(); ++i) {
    QWidget* w = od.widgets[i];
    if (!w) continue;
    const DialogItem& it = items[i];
    const QSize s = kit_size(it, w, u);
    // The foot row lies below everything else, so its buttons are just sized here and moved once
    // the lowest edge is known.
    if (kit_placed(i) && is_button_kind(it.kind)) {
      w->resize(s);
      foot_buttons.push_back(static_cast<int>(i));
      continue;
    }
    if (!is_choice_kind(it.kind)) indent = 0;
    const QPoint at = kit_placed(i) ? QPoint(margin_x + indent, cursor) : QPoint(u.x(it.x), u.y(it.y));
    w->setGeometry(QRect(at, s));
    // The next item starts just under the title, inside the box. The box's own height is not added
    // to the cursor, since its size depends on members that are not placed yet.
    if (it.kind == GROUP_BOX && kit_placed(i)) {
      indent = u.x(6);
      cursor = at.y() + QFontMetrics(w->font()).height() + u.y(2);
      continue;
    }
    // The maximum keeps the cursor from moving up: an item with a given place low in the dialog
    // pushes later kit-placed ones below it, and one higher up changes nothing.
    cursor = std::max(cursor, at.y() + s.height() + u.y(3));
    if (it.kind == GROUP_BOX) continue;
    // The last choice in a group adds extra room for the lower edge of the box, which the second
    // pass draws beneath it.
    const bool closes_group = indent > 0 && (i + 1 == items.size() || !is_choice_kind(items[i + 1].kind));
    if (closes_group) cursor += u.y(4);
  }
  // Second pass, possible now that the members have their places: boxes with an open width or
  // height are stretched around the choices that directly follow them.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].kind != GROUP_BOX || !od.widgets[i]) continue;
    QWidget* g = od.widgets[i];
    if (items[i].width == KitSize || items[i].height == KitSize) {
      QRect inner;
      for (std::size_t j = i + 1; j < items.size() && is_choice_kind(items[j].kind); ++j)
        if (od.widgets[j]) inner = inner.united(od.widgets[j]->geometry());
      const int title = QFontMetrics(g->font()).height();
      // A box with no choices after it is sized around an assumed area of 100 by 10 units below
      // its title.
      if (inner.isNull()) inner = QRect(g->pos() + QPoint(u.x(6), title), QSize(u.x(100), u.y(10)));
      QRect box = g->geometry();
      const int caption = box.left() + QFontMetrics(g->font()).horizontalAdvance(QString::fromStdString(items[i].text)) + u.x(12);
      // The widest of three edges wins: the members, the box's own size and the caption, so that a
      // long title is not cut off by short choices.
      if (items[i].width == KitSize) box.setRight(std::max({inner.right() + u.x(6), box.right(), caption}));
      if (items[i].height == KitSize) box.setBottom(inner.bottom() + u.y(3));
      g->setGeometry(box);
    }
    // Puts the box behind its siblings, including items listed before it, so that it does not
    // cover them or take their clicks.
    g->lower();
  }
  // The foot buttons are left out because they have not been moved to their row yet.
  int bottom = 0, right = 0;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (od.widgets[i] && !(kit_placed(i) && is_button_kind(items[i].kind))) {
      bottom = std::max(bottom, od.widgets[i]->geometry().bottom() + 1);
      right = std::max(right, od.widgets[i]->geometry().right() + 1);
    }
  int x = margin_x;
  const int row = bottom + margin_y;
  for (int i : foot_buttons) {
    QWidget* w = od.widgets[i];
    w->move(x, row);
    x += w->width() + margin_x;
    bottom = std::max(bottom, w->geometry().bottom() + 1);
    right = std::max(right, w->geometry().right() + 1);
  }
  // right and bottom are one past the last pixel, while QRect::right() is the last pixel itself:
  // with right at 200 the caller reads 199, and build adds the 1 back.
  return QRect(0, 0, right, bottom);
}

// A dialog larger than its screen's area: its items move into a scroll area
// of the room there is, placed as they were.
void scroll_when_too_large(QDialog* dlg, const QWidget* parent) {
  QScreen* sc = parent ? parent->screen() : dlg->screen();
  if (!sc) return;
  const QRect area = sc->availableGeometry();
  const QSize full = dlg->size();
  const QSize room = full.boundedTo(area.size() - QSize(8, 34));  // the frame a window manager adds
  // With a full size of 1000 by 900 on an area of 1024 by 768, the limit is 1016 by 734 and the
  // room 1000 by 734, so the contents scroll; a dialog that fits is left untouched.
  if (room == full) return;
  auto* body = new QWidget;
  // Direct children alone are moved, as deeper ones follow their parents. The body has the
  // dialog's full size and the same origin, so the positions stay valid. This must precede the
  // creation of the layout and scroll area, which would otherwise be gathered up too.
  for (QWidget* child : dlg->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->setParent(body);
  body->setFixedSize(full);
  auto* layout = new QVBoxLayout(dlg);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(wkit::detail::scrolling_body(body));
  dlg->setFixedSize(room);
}

// Makes the dialog without showing it; null means the kit could not be initialised. The address of
// items is kept, and the update calls compare against it, so the caller must go on using that same
// list.
std::shared_ptr<OpenDialog> build(DialogItems& items, const DialogSetting& setting, bool modal, QWidget* parent) {
  if (!wkit::WInitialise()) return nullptr;
  auto odp = std::make_shared<OpenDialog>();
  OpenDialog& od = *odp;
  od.handle = next_dialog++;
  od.items = &items;
  od.modal = modal;
  od.title = setting.title;
  auto* dlg = new ItemDialog(odp, parent);
  od.dialog = dlg;
  dlg->setWindowTitle(QString::fromStdString(setting.title));
  const QFont font = to_qfont(setting.font ? *setting.font : kit_dialog_font());
  dlg->setFont(font);
  const Units u = units_of(font);
  auto* radios = new QButtonGroup(dlg);
  radios->setExclusive(true);
  // Sized before the loop because show_record reads its widget from this vector by index.
  od.widgets.resize(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].kind == GROUP_BOX) {  // a group box starts a radio group of its own
      radios = new QButtonGroup(dlg);
      radios->setExclusive(true);
    }
    od.widgets[i] = make_widget(od, static_cast<int>(i), dlg, radios, font);
    if (od.widgets[i]) show_record(od, static_cast<int>(i));
  }
  const QRect extent = place_items(od, u);
  // A size given too small for the items still shows them all.
  const int wd = std::max(setting.width != KitSize ? u.x(setting.width) : 0, extent.right() + 1 + u.x(7));
  const int ht = std::max(setting.height != KitSize ? u.y(setting.height) : 0, extent.bottom() + 1 + u.y(7));
  dlg->setFixedSize(std::max(wd, 60), std::max(ht, 30));
  // Comes before the tab order, since it gives the widgets a new parent and setTabOrder needs both
  // of its widgets in one window.
  scroll_when_too_large(dlg, parent);
  // Tab goes through the items in their order.
  QWidget* previous = nullptr;
  for (auto& w : od.widgets) {
    if (!w || w->focusPolicy() == Qt::NoFocus) continue;
    if (previous) QWidget::setTabOrder(previous, w);
    previous = w;
  }
  // Connected after the widgets are filled: setting a scroll bar's range can already change its
  // value, and that must not run a call-back while the dialog is half built.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (od.widgets[i]) connect_widget(odp, static_cast<int>(i));
  open_dialogs()[od.handle] = odp;
  return odp;
}

// Notice windows are tried first, then the lookup for other windows. Handle 0 that is no notice,
// or a missing lookup, gives no parent.
QWidget* parent_widget(int handle) {
  if (QWidget* n = notice_widget(handle)) return n;
  if (handle != 0 && window_lookup()) return static_cast<QWidget*>(window_lookup()(handle));
  return nullptr;
}

// ---- Scripted answers

void set_value(OpenDialog& od, int item, const std::string& value) {
  // Item numbers in an answer count from 1. An item whose kind gave no widget is reported like one
  // out of range.
  if (item < 1 || item > static_cast<int>(od.widgets.size()) || !od.widgets[item - 1]) {
    fail_answers("dialog \"" + od.title + "\" has no item " + std::to_string(item));
    return;
  }
  const DialogItem& it = (*od.items)[item - 1];
  QWidget* w = od.widgets[item - 1];
  const bool on = text::strip(value, " \t") == "1";
  // Selecting all and inserting replaces the old text the way typing does, so the field's maximum
  // length still applies.
  if (is_edit_kind(it.kind)) {
    auto* le = static_cast<QLineEdit*>(w);
    le->setFocus();
    le->selectAll();
    le->insert(QString::fromStdString(value));
  } else if (it.kind == CHECK_BOX) {
    // A click toggles, so it is made only when the box is not yet in the wanted state.
    if (static_cast<QCheckBox*>(w)->isChecked() != on) static_cast<QCheckBox*>(w)->click();
  } else if (it.kind == RADIO_BUTTON) {
    // A value other than 1 does nothing, because a radio button is cleared by choosing another in
    // its group.
    if (on) static_cast<QRadioButton*>(w)->click();
  } else if (it.kind == LIST_BOX) {
    // Rows count from 1; a value that is no number reads as 0 and clears the selection.
    static_cast<QListWidget*>(w)->setCurrentRow(std::atoi(value.c_str()) - 1);
  } else if (it.kind == HORIZ_SCROLL_BAR) {
    // Signals are not blocked here, so a changed position runs the item's call-back as a user's
    // movement would.
    static_cast<QScrollBar*>(w)->setValue(std::atoi(value.c_str()));
  } else {
    fail_answers("dialog \"" + od.title + "\": item " + std::to_string(item) + " takes no value");
  }
}

// Delivers the keys directly, without waiting for the window to be active. A key the widget leaves
// unaccepted passes up to the dialog, where Return presses the default button and Escape ends in
// reject.
void send_key(QWidget* to, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(to, &press);
  QApplication::sendEvent(to, &release);
}

// Plays one answer: the values first, then the picture, then the action that should end the
// dialog. When no answer can be had, the dialog is cancelled, since a modal one would otherwise
// wait forever.
void run_answer(std::weak_ptr<OpenDialog> weak) {
  auto odp = weak.lock();
  if (!odp || odp->finished || !odp->dialog) return;
  OpenDialog& od = *odp;
  Answers& a = answers();
  DialogAnswer ans;
  if (od.scripted) {
    if (!script_dialog_answer(od.title, ans)) {
      finish(od, 2);
      return;
    }
  } else if (a.failed || a.left.empty()) {
    fail_answers("dialog \"" + od.title + "\" with no answer left");
    finish(od, 2);
    return;
  } else {
    // The answer is copied and removed before it is played, because a click may open a further
    // modal dialog whose own run_answer takes the next one from the front.
    ans = a.left.front();
    a.left.pop_front();
  }
  for (const auto& [item, value] : ans.values) set_value(od, item, value);
  if (!ans.snapshot.empty() && !write_widget_png(od.dialog, ans.snapshot))
    fail_answers("dialog \"" + od.title + "\": no picture " + ans.snapshot);
  QWidget* focus = od.dialog->focusWidget() ? od.dialog->focusWidget() : od.dialog.data();
  switch (ans.end) {
    case DialogAnswer::End::Press: {
      const int i = ans.press - 1;
      auto* b = i >= 0 && i < static_cast<int>(od.widgets.size()) ? qobject_cast<QAbstractButton*>(od.widgets[i].data())
                                                                   : nullptr;
      if (!b) {
        fail_answers("dialog \"" + od.title + "\": item " + std::to_string(ans.press) + " is no button");
        finish(od, 2);
        return;
      }
      b->click();
      break;
    }
    case DialogAnswer::End::Enter: send_key(focus, Qt::Key_Return); break;
    case DialogAnswer::End::Escape: send_key(focus, Qt::Key_Escape); break;
    case DialogAnswer::End::CloseBox: od.dialog->close(); break;
  }
  // The dialog can still be open, as when OK refused a value. The next answer then follows on a
  // new turn of the event loop: a first may enter 12 where 10 is the limit, a second correct it.
  if (!od.finished && od.dialog) QTimer::singleShot(0, od.dialog, [weak] { run_answer(weak); });
}

}  // namespace

// ---- Calls

void set_dialog_font(const DialogFont& font) { kit_dialog_font() = font; }
DialogFont dialog_font() { return kit_dialog_font(); }

// Changes the record alone. An open dialog shows it after update_dialog_item; until then a
// write_back puts the widget's old text or state over the new one.
void set_dialog_item(DialogItem& item, int kind, const std::string& text, int x, int y, int width, int height,
                     ItemOptions options) {
  item.kind = kind;
  item.text = text;
  item.x = x;
  item.y = y;
  item.width = width;
  item.height = height;
  item.options = std::move(options);
}

namespace {
std::string& modal_title() {
  static std::string t;
  return t;
}

DialogOwner& modal_owner() {
  static DialogOwner o;
  return o;
}
}  // namespace

std::string last_dialog_title() { return modal_title(); }
DialogOwner last_dialog_owner() { return modal_owner(); }

// Blocks until the dialog ends and returns its result: 1 for OK, 2 for cancelled or not built,
// else the number of the button or call-back item that closed it.
int dialog_box(DialogItems& items, const DialogSetting& setting) {
  modal_title() = setting.title;
  QWidget* owner = parent_widget(setting.parent);
  // The handle is recorded only if it led to a widget. The second value tells whether the owner's
  // window has a frame.
  modal_owner() = {owner ? setting.parent : 0, owner && !(owner->window()->windowFlags() & Qt::FramelessWindowHint)};
  auto odp = build(items, setting, true, owner);
  if (!odp) return 2;
  OpenDialog& od = *odp;
  // A list from set_dialog_answers takes precedence over the kit's script.
  od.scripted = !answers().on && wkit::scripted();
  if (answers().on || od.scripted)
    QTimer::singleShot(0, od.dialog, [weak = std::weak_ptr<OpenDialog>(odp)] { run_answer(weak); });
  wkit::detail::fit_on_screen(od.dialog, od.dialog->parentWidget());
  od.dialog->exec();
  // The loop can also end without finish, for example when the owner is destroyed. The result is
  // then 2, and whatever widgets remain are still read back.
  const int result = od.finished ? od.result : 2;
  if (!od.finished) write_back(od);
  od.finished = true;
  open_dialogs().erase(od.handle);
  // The pointer is null if the dialog has already gone with its owner, and deleting null does
  // nothing.
  delete od.dialog.data();
  return result;
}

// Returns at once with a handle, or 0 if nothing was built; the items are filled in when the
// dialog closes. No run_answer is queued here, so prepared answers are not played on modeless
// dialogs.
int dialog_box_modeless(DialogItems& items, const DialogSetting& setting) {
  QWidget* notice = notice_widget(setting.parent);
  auto odp = build(items, setting, false, notice ? nullptr : parent_widget(setting.parent));
  if (!odp) return 0;
  OpenDialog& od = *odp;
  if (notice) {
    // The Qt::Widget flag makes the dialog a plain child inside the notice window, which takes
    // over its size and title.
    od.dialog->setParent(notice, Qt::Widget);
    od.dialog->move(0, 0);
    notice->setFixedSize(od.dialog->size());
    notice->setWindowTitle(QString::fromStdString(setting.title));
    notice->show();
  } else {
    wkit::detail::show_on_screen(od.dialog, od.dialog->parentWidget());
  }
  od.dialog->show();
  return od.handle;
}

bool dialog_exists(int dialog) { return find_open(dialog) != nullptr; }

// Closes as Cancel does, with the values read back. A modal dialog is refused, since dialog_box is
// still waiting on it.
bool close_dialog(int dialog) {
  OpenDialog* od = find_open(dialog);
  if (!od || od->modal) return false;
  finish(*od, 2);
  return true;
}

bool update_dialog_item_s(int dialog, DialogItems& items, int item, const std::string& text) {
  OpenDialog* od = find_open(dialog);
  // The list is compared by address, so a copy with equal contents is refused. The check precedes
  // the assignment, which leaves the items unchanged on failure.
  if (!od || od->items != &items || item < 1 || item > static_cast<int>(items.size())) return false;
  items[item - 1].text = text;
  return update_dialog_item(dialog, items, item);
}

bool update_dialog_item(int dialog, DialogItems& items, int item) {
  OpenDialog* od = find_open(dialog);
  // Both lengths are checked because the caller may have grown or shrunk the list since the dialog
  // was built, while the widgets keep their number.
  if (!od || od->items != &items || item < 1 || item > static_cast<int>(od->widgets.size()) ||
      item > static_cast<int>(items.size()))
    return false;
  show_record(*od, item - 1);
  return true;
}

bool save_dialog_picture(int dialog, const std::string& path) {
  OpenDialog* od = find_open(dialog);
  return od && write_widget_png(od->dialog, path);
}

// Starts from a blank state, so failures and messages of an earlier run do not carry over.
void set_dialog_answers(const std::vector<DialogAnswer>& list) {
  Answers& a = answers();
  a = Answers{};
  a.on = true;
  a.left.assign(list.begin(), list.end());
}
// Clears the failure and the collected messages as well, so they have to be read before this call.
void end_dialog_answers() { answers() = Answers{}; }
bool dialog_answers_on() { return answers().on; }
std::size_t dialog_answers_left() { return answers().left.size(); }
bool dialog_answers_failed() { return answers().failed; }
std::string dialog_answers_failure() { return answers().failure; }
std::vector<std::string> dialog_messages() { return answers().messages; }

void set_window_lookup(std::function<void*(int handle)> lookup) { window_lookup() = std::move(lookup); }

}  // namespace rwkit
