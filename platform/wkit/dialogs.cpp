// Dialogs built from tables, their fields, and the script steps that fill
// and press them.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "platform/wkit/kit_state.h"

namespace wkit {

using namespace detail;

namespace {

// A dialog built from its own copy of the table. widgets and radio hold plain pointers to objects
// owned by the dialog, so they are valid only while dialog is not null.
struct Loaded {
  DialogTable table;
  // Becomes null if Qt destroys the dialog, for instance together with its parent window;
  // current() then treats it as not loaded.
  QPointer<QDialog> dialog;
  std::map<int, QWidget*> widgets;
  std::map<int, QButtonGroup*> radio;
  std::map<int, DialogField> fields;  // ranges may change after loading
  DialogMode mode = DialogMode::Modal;
  // True while WDialogShow runs the dialog modally. Field changes then post no message, and a push
  // button ends the dialog.
  bool in_modal = false;
};

// Tables and loaded dialogs are kept apart, so a dialog can be built afresh from its table.
// std::map leaves an entry where it is while others come and go, which the Loaded pointers and
// references here rely on.
struct Dialogs {
  std::map<int, DialogTable> tables;
  std::map<int, Loaded> loaded;
  // 0 means none, as validate_dialog accepts only positive resource numbers.
  int selected = 0;
  // Stays until take_dialog_error reads it; a call that succeeds does not clear it.
  DialogError error = DialogError::None;
};

Dialogs& dialogs() {
  static Dialogs d;
  return d;
}

// Records the code and the text together, and returns false so that callers can write "return
// fail(...)".
bool fail(DialogError e, const std::string& text) {
  dialogs().error = e;
  set_error(text);
  return false;
}

// Null, with NoDialog recorded, if nothing is selected or the dialog has been destroyed.
Loaded* current() {
  auto it = dialogs().loaded.find(dialogs().selected);
  if (it == dialogs().loaded.end() || !it->second.dialog) {
    fail(DialogError::NoDialog, "no dialog is selected");
    return nullptr;
  }
  return &it->second;
}

// The field of the selected dialog, of one of the given kinds.
template <class W>
W* field(int id, std::initializer_list<FieldKind> kinds, const DialogField** spec = nullptr) {
  Loaded* d = current();
  if (!d) return nullptr;
  // Looked up in fields and not in table, because set_range changes the copy in fields.
  auto it = d->fields.find(id);
  if (it == d->fields.end()) {
    fail(DialogError::NoField, "dialog " + std::to_string(d->table.resource) + " has no field " + std::to_string(id));
    return nullptr;
  }
  bool ok = false;
  for (FieldKind k : kinds) ok = ok || k == it->second.kind;
  // The declared kind and the widget class must both fit. The class alone would not do, since
  // String, Integer and Real all use a QLineEdit.
  W* w = ok ? qobject_cast<W*>(d->widgets[id]) : nullptr;
  if (!w) {
    fail(DialogError::WrongKind, "field " + std::to_string(id) + " is not of that kind");
    return nullptr;
  }
  // Points into the loaded dialog, so it must not be kept beyond an unload.
  if (spec) *spec = &it->second;
  return w;
}

// The whole text must be one finite number, with blanks allowed around it: " 12 " reads as 12,
// while "12a", "inf" and an empty text are refused. v may be overwritten even then, so callers
// pass a scratch variable.
bool parse_number(const std::string& text, double& v) {
  std::string t = text;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  if (t.empty()) return false;
  char* end = nullptr;
  v = std::strtod(t.c_str(), &end);
  while (end && *end == ' ') ++end;
  return end && *end == '\0' && std::isfinite(v);
}

// Posts the field in value1 and the dialog in value2. A modal dialog posts nothing, as its caller
// waits in WDialogShow and can read the fields afterwards.
void changed(int dialog, int id) {
  Loaded& d = dialogs().loaded[dialog];
  if (d.in_modal) return;
  Message m;
  m.kind = MessageKind::FieldChanged;
  m.value1 = id;
  m.value2 = dialog;
  push(m);
}

// In a modal dialog any push button closes it, with the button's id as the result. Otherwise the
// dialog stays open and the press goes out as a message.
void pressed(int dialog, int id) {
  Loaded& d = dialogs().loaded[dialog];
  if (d.in_modal) {
    d.dialog->done(id);
    return;
  }
  Message m;
  m.kind = MessageKind::PushButton;
  m.value1 = id;
  m.value2 = dialog;
  push(m);
}

// Buttons that lay_out moves to the bottom row, whatever their group.
bool is_exit(int id) { return id == 1 || id == 2 || id == 9; }

// Makes the widget of one field with its default value. It has no parent until lay_out places it.
// The handlers keep the two numbers, not d or the widget, and find the dialog again at each
// signal.
QWidget* make_widget(Loaded& d, const DialogField& f) {
  const int dlg = d.table.resource, id = f.id;
  const QString cap = QString::fromStdString(f.caption);
  QWidget* w = nullptr;
  switch (f.kind) {
    case FieldKind::Label: w = new QLabel(cap); break;
    case FieldKind::String:
    case FieldKind::Integer:
    case FieldKind::Real: {
      auto* e = new QLineEdit(QString::fromStdString(f.value));
      // textEdited comes from the user's typing and not from setText, so a value put by the
      // program posts no message.
      QObject::connect(e, &QLineEdit::textEdited, [dlg, id] { changed(dlg, id); });
      w = e;
      break;
    }
    case FieldKind::CheckBox: {
      auto* c = new QCheckBox(cap);
      c->setChecked(f.value == "1");
      QObject::connect(c, &QCheckBox::clicked, [dlg, id] { changed(dlg, id); });
      w = c;
      break;
    }
    case FieldKind::RadioButton: {
      auto* r = new QRadioButton(cap);
      // The group is made at its first button and belongs to the dialog. Its button ids are the
      // field ids, so checkedId names the chosen field.
      auto& g = d.radio[f.radio_group];
      if (!g) g = new QButtonGroup(d.dialog);
      g->addButton(r, id);
      r->setChecked(f.value == "1");
      QObject::connect(r, &QRadioButton::clicked, [dlg, id] { changed(dlg, id); });
      w = r;
      break;
    }
    case FieldKind::OptionList: {
      auto* c = new QComboBox;
      for (const auto& o : f.options) c->addItem(QString::fromStdString(o));
      // Table entries count from 1 and Qt's from 0: "3" selects index 2, and an empty default
      // selects the first entry.
      c->setCurrentIndex(f.value.empty() ? 0 : std::atoi(f.value.c_str()) - 1);
      QObject::connect(c, &QComboBox::activated, [dlg, id] { changed(dlg, id); });
      w = c;
      break;
    }
    case FieldKind::PushButton: {
      auto* b = new QPushButton(cap);
      // Enter then presses button 1, if there is one, and not the push button that has the focus.
      b->setAutoDefault(false);
      if (id == 1) b->setDefault(true);
      QObject::connect(b, &QPushButton::clicked, [dlg, id] { pressed(dlg, id); });
      w = b;
      break;
    }
  }
  // The width counts characters as wide as a zero, with one to spare: 8 gives room for nine.
  if (f.width > 0) w->setMinimumWidth(w->fontMetrics().horizontalAdvance(QChar('0')) * (f.width + 1));
  return w;
}

// Kinds whose widget does not show its caption, so that lay_out must put a label beside it.
bool captioned(FieldKind k) {
  return k == FieldKind::String || k == FieldKind::Integer || k == FieldKind::Real || k == FieldKind::OptionList;
}

// Stacks one box for each group, in the order in which the fields first name them, and the exit
// buttons below. It also fills widgets and fields, without which no field can be found later.
void lay_out(Loaded& d) {
  auto* outer = new QVBoxLayout(d.dialog);
  std::map<int, QGridLayout*> grids;
  std::map<int, QHBoxLayout*> last_row;
  auto grid_of = [&](int group) {
    auto& g = grids[group];
    if (g) return g;
    QWidget* box = nullptr;
    for (const auto& gr : d.table.groups)
      if (gr.id == group) box = new QGroupBox(QString::fromStdString(gr.caption));
    // Group 0 cannot be in the table, as validate_dialog refuses it there, so its fields get a
    // plain box with no frame.
    if (!box) box = new QWidget;
    g = new QGridLayout(box);
    if (group == 0) g->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);
    return g;
  };
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  std::vector<std::pair<int, QWidget*>> exits;
  for (const DialogField& f : d.table.fields) {
    QWidget* w = make_widget(d, f);
    d.widgets[f.id] = w;
    d.fields[f.id] = f;
    if (f.kind == FieldKind::PushButton && is_exit(f.id)) {
      exits.push_back({f.id, w});
      continue;
    }
    QGridLayout* g = grid_of(f.group);
    // A reference into the map, so that the row made below is there for the next field of the
    // group.
    QHBoxLayout*& row = last_row[f.group];
    // The first field of a group starts a row even with same_row set, as there is none to join
    // yet.
    if (f.same_row && row) {
      if (captioned(f.kind) && !f.caption.empty()) row->addWidget(new QLabel(QString::fromStdString(f.caption)));
      row->addWidget(w);
      continue;
    }
    // Lies below every row used so far.
    const int r = g->rowCount();
    row = new QHBoxLayout;
    row->addWidget(w);
    if (captioned(f.kind)) {
      g->addWidget(new QLabel(QString::fromStdString(f.caption)), r, 0);
      g->addLayout(row, r, 1);
    } else {
      // The widget shows its own caption, so it takes both columns.
      g->addLayout(row, r, 0, 1, 2);
    }
  }
  // Gives the order 1, 2, 9 however the table lists them.
  std::sort(exits.begin(), exits.end(), [](auto& a, auto& b) { return a.first < b.first; });
  for (auto& [id, w] : exits) buttons->addWidget(w);
  outer->addStretch(1);
  outer->addLayout(buttons);
}

}  // namespace

// Stops at the first fault and describes it in why, which is left alone on success. The returns
// use the comma operator: they assign the text and yield false.
bool validate_dialog(const DialogTable& t, std::string& why) {
  const std::string where = "dialog " + std::to_string(t.resource) + ": ";
  if (t.resource <= 0) return why = "dialog without a resource number", false;
  std::set<int> groups, ids;
  for (const auto& g : t.groups)
    if (g.id <= 0 || !groups.insert(g.id).second) return why = where + "bad or repeated group " + std::to_string(g.id), false;
  std::map<int, int> radio;
  for (const DialogField& f : t.fields) {
    const std::string fld = where + "field " + std::to_string(f.id) + ": ";
    if (f.id <= 0 || !ids.insert(f.id).second) return why = where + "bad or repeated field id " + std::to_string(f.id), false;
    if (f.group != 0 && !groups.count(f.group)) return why = fld + "unknown group", false;
    // Catches both mistakes at once: a radio button without a radio group, and another kind of
    // field with one.
    if ((f.kind == FieldKind::RadioButton) != (f.radio_group != 0))
      return why = fld + "radio group only and always on radio buttons", false;
    if (f.kind == FieldKind::RadioButton) ++radio[f.radio_group];
    if (f.has_range && (f.kind != FieldKind::Integer && f.kind != FieldKind::Real))
      return why = fld + "a range on a field that is not a number", false;
    // Written as a negation so that a bound that is NaN fails too.
    if (f.has_range && !(f.min <= f.max)) return why = fld + "empty range", false;
    // An empty default is allowed and skips these checks, even with a range.
    if ((f.kind == FieldKind::Integer || f.kind == FieldKind::Real) && !f.value.empty()) {
      double v = 0;
      if (!parse_number(f.value, v)) return why = fld + "default is not a number", false;
      if (f.kind == FieldKind::Integer && v != std::floor(v)) return why = fld + "default is not an integer", false;
      if (f.has_range && (v < f.min || v > f.max)) return why = fld + "default outside the range", false;
    }
    if (f.kind == FieldKind::OptionList) {
      if (f.options.empty()) return why = fld + "option list without entries", false;
      // An empty default means entry 1, as in make_widget. Text that is no number becomes 0 and is
      // refused below.
      const int n = f.value.empty() ? 1 : std::atoi(f.value.c_str());
      if (n < 1 || n > int(f.options.size())) return why = fld + "default entry out of the list", false;
    } else if (!f.options.empty()) {
      return why = fld + "entries on a field that is not an option list", false;
    }
  }
  for (auto& [g, n] : radio)
    if (n < 2) return why = where + "radio group " + std::to_string(g) + " has a single button", false;
  return true;
}

// Stops at the first bad table, and those before it stay registered. A table with a known number
// replaces the old one, while a dialog already loaded goes on with its copy.
bool register_dialogs(const std::vector<DialogTable>& tables) {
  for (const DialogTable& t : tables) {
    std::string why;
    if (!validate_dialog(t, why)) {
      set_error(why);
      return false;
    }
    dialogs().tables[t.resource] = t;
  }
  return true;
}

std::vector<int> registered_dialogs() {
  std::vector<int> out;
  for (auto& [id, t] : dialogs().tables) out.push_back(id);
  return out;
}

// Builds the dialog and selects it but does not show it; that is left to WDialogShow.
bool WDialogLoad(int resource) {
  Dialogs& ds = dialogs();
  auto t = ds.tables.find(resource);
  if (!state().started || t == ds.tables.end())
    return fail(DialogError::NoDialog, "WDialogLoad: no dialog " + std::to_string(resource));
  // A dialog loaded before is destroyed with all that was entered, so loading again returns to the
  // defaults.
  WDialogUnload(resource);
  Loaded& d = ds.loaded[resource];
  d.table = t->second;
  d.dialog = new QDialog(state().root, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  d.dialog->setWindowTitle(QString::fromStdString(d.table.title));
  // Esc and the close box: button 2.
  QObject::connect(d.dialog, &QDialog::rejected, [resource] {
    Loaded& l = dialogs().loaded[resource];
    // In a modal dialog the close ends exec with result 0, which WDialogShow turns into 2, so
    // nothing is posted here.
    if (!l.in_modal) pressed(resource, 2);
  });
  lay_out(d);
  ds.selected = resource;
  // Installed at the first load only: the handler finds its dialog by the number in the step, so
  // one serves them all.
  if (!state().dialog_step) {
    state().dialog_step = [](const ScriptStep& st, std::string& why) {
      if (!WDialogSelect(st.dialog)) return why = "dialog " + std::to_string(st.dialog) + " is not loaded", false;
      Loaded& l = dialogs().loaded[st.dialog];
      auto* w = l.widgets.count(st.id) ? l.widgets[st.id] : nullptr;
      // A disabled widget is refused, as a user could not work it either.
      if (!w || !w->isEnabled()) return why = "no usable field " + std::to_string(st.id), false;
      if (st.kind == ScriptStep::Kind::Button) {
        auto* b = qobject_cast<QAbstractButton*>(w);
        if (!b) return why = "field " + std::to_string(st.id) + " is no button", false;
        // Emits clicked, so the handler connected in make_widget runs as it does for the mouse.
        b->click();
        return true;
      }
      if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(QString::fromStdString(st.text));
      else if (auto* c = qobject_cast<QCheckBox*>(w)) c->setChecked(st.text == "1");
      else if (auto* r = qobject_cast<QRadioButton*>(w)) r->setChecked(true);
      else if (auto* o = qobject_cast<QComboBox*>(w)) o->setCurrentIndex(std::atoi(st.text.c_str()) - 1);
      else return why = "field " + std::to_string(st.id) + " takes no value", false;
      // The setters above do not raise the signals make_widget listens to, so the change is
      // reported here.
      changed(st.dialog, st.id);
      return true;
    };
  }
  return true;
}

// Looks the widget up without touching the selection or recording an error.
QWidget* detail::dialog_field_widget(int dialog, int field) {
  auto it = dialogs().loaded.find(dialog);
  if (it == dialogs().loaded.end() || !it->second.dialog) return nullptr;
  auto w = it->second.widgets.find(field);
  return w == it->second.widgets.end() ? nullptr : w->second;
}

bool WDialogSelect(int resource) {
  auto it = dialogs().loaded.find(resource);
  if (it == dialogs().loaded.end() || !it->second.dialog)
    return fail(DialogError::NoDialog, "WDialogSelect: dialog " + std::to_string(resource) + " is not loaded");
  // Reached only for a loaded dialog, so a failed call keeps the old selection.
  dialogs().selected = resource;
  return true;
}

namespace {

// Under a script a modal dialog takes its field values and its button from
// the steps at the head of the script; anything else fails the run.
int scripted_modal(Loaded& d) {
  State& s = state();
  const int id = d.table.resource;
  while (!s.script_failed && s.script_pos < s.script.size()) {
    if (!take_modal_snapshots(d.dialog)) return 2;
    // Tested again because taking the snapshots may have moved the position.
    if (s.script_pos >= s.script.size()) break;
    const ScriptStep st = s.script[s.script_pos];
    const bool mine = (st.kind == ScriptStep::Kind::Field || st.kind == ScriptStep::Kind::Button) &&
                      (st.dialog == id || st.dialog == 0);
    if (!mine) break;
    ++s.script_pos;
    ScriptStep run = st;
    // A step for dialog 0 means the modal dialog now open. It gets the real number here, since the
    // step handler selects the dialog by it.
    run.dialog = id;
    std::string why;
    if (!s.dialog_step(run, why)) {
      fail_script("dialog " + std::to_string(id) + ": " + why);
      return 2;
    }
    // WDialogShow has set the result to 0, so another value means that a push button closed the
    // dialog. A Button step on a check box leaves it at 0, and the loop goes on.
    if (st.kind == ScriptStep::Kind::Button && d.dialog && d.dialog->result() != 0) return d.dialog->result();
  }
  fail_script("modal dialog " + std::to_string(id) + " with no scripted button");
  return 2;
}

}  // namespace

// Shows the selected dialog. Modal waits until it is closed and leaves the button for
// dialog_exit_button; the other modes return at once and report through messages.
bool WDialogShow(int x, int y, DialogMode mode) {
  Loaded* d = current();
  if (!d) return false;
  d->mode = mode;
  d->dialog->adjustSize();
  // A negative x or y leaves the position as it is.
  if (x >= 0 && y >= 0) d->dialog->move(x, y);
  if (mode != DialogMode::Modal) {
    // SemiModeless blocks the other windows of the program but, unlike Modal, does not wait here.
    d->dialog->setWindowModality(mode == DialogMode::SemiModeless ? Qt::ApplicationModal : Qt::NonModal);
    d->dialog->show();
    return true;
  }
  // Set before the event loop starts, so that its handlers take the modal path.
  d->in_modal = true;
  // Clears the result of an earlier showing, which scripted_modal would take for a press.
  d->dialog->setResult(0);
  int result = 0;
  if (state().script_on) {
    d->dialog->show();
    result = scripted_modal(*d);
    // A button has already hidden the dialog; this covers the script that failed before pressing
    // one.
    d->dialog->hide();
  } else {
    result = d->dialog->exec();
  }
  d->in_modal = false;
  // Esc and the close box give Rejected, which is 0, and count as button 2.
  state().last_exit = result == QDialog::Rejected ? 2 : result;
  return true;
}

bool WDialogHide() {
  Loaded* d = current();
  if (!d) return false;
  // The dialog stays loaded and selected, with its values.
  d->dialog->hide();
  return true;
}

bool WDialogUnload(int resource) {
  auto it = dialogs().loaded.find(resource);
  if (it == dialogs().loaded.end()) return false;
  if (it->second.dialog) {
    // Drops the rejected handler first, so that it cannot run for an entry that is about to go.
    it->second.dialog->disconnect();
    delete it->second.dialog;
  }
  dialogs().loaded.erase(it);
  // No other dialog takes its place: the next field call fails until one is loaded or selected.
  if (dialogs().selected == resource) dialogs().selected = 0;
  return true;
}

// With nothing selected this asks for dialog 0, which is never loaded, and returns false.
bool WDialogUnload() { return WDialogUnload(dialogs().selected); }

bool WDialogTitle(const std::string& title) {
  Loaded* d = current();
  if (!d) return false;
  d->dialog->setWindowTitle(QString::fromStdString(title));
  return true;
}

int dialog_exit_button() { return state().last_exit; }

bool save_dialog_picture(int resource, const std::string& path) {
  // Loading selects the new dialog and unloading clears the selection, so the old one is put back
  // at the end.
  const int keep = dialogs().selected;
  const bool was_loaded = dialogs().loaded.count(resource) != 0;
  // Refused because WDialogLoad would destroy the dialog in use and what was entered in it.
  if (was_loaded) return fail(DialogError::NoDialog, "save_dialog_picture: dialog " + std::to_string(resource) + " is in use");
  if (!WDialogLoad(resource)) return false;
  Loaded& d = dialogs().loaded[resource];
  d.dialog->adjustSize();
  const bool ok = save_widget_picture(d.dialog, path);
  WDialogUnload(resource);
  dialogs().selected = keep;
  return ok;
}

bool WDialogFieldState(int id, FieldState st) {
  QWidget* w = field<QWidget>(id, {FieldKind::Label, FieldKind::String, FieldKind::Integer, FieldKind::Real,
                                   FieldKind::CheckBox, FieldKind::RadioButton, FieldKind::OptionList,
                                   FieldKind::PushButton});
  if (!w) return false;
  w->setEnabled(st != FieldState::Disabled);
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(st == FieldState::ReadOnly);
  // Records the state for every kind of field, since only a line edit has a read-only mode to ask,
  // and dialog_field_state reads it back.
  w->setProperty("telk_read_only", st == FieldState::ReadOnly);
  return true;
}

// Also gives Disabled if the field cannot be found; the error is recorded in that case.
FieldState dialog_field_state(int id) {
  QWidget* w = field<QWidget>(id, {FieldKind::Label, FieldKind::String, FieldKind::Integer, FieldKind::Real,
                                   FieldKind::CheckBox, FieldKind::RadioButton, FieldKind::OptionList,
                                   FieldKind::PushButton});
  if (!w || !w->isEnabled()) return FieldState::Disabled;
  return w->property("telk_read_only").toBool() ? FieldState::ReadOnly : FieldState::Enabled;
}

// Takes number fields as well, with no check of the text or its range, and sets the caption of a
// label or button.
bool WDialogPutString(int id, const std::string& text) {
  const QString t = QString::fromStdString(text);
  if (Loaded* d = current(); d && d->fields.count(id)) {
    QWidget* w = d->widgets[id];
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->setText(t), true;
    if (auto* l = qobject_cast<QLabel*>(w)) return l->setText(t), true;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->setText(t), true;
  }
  return field<QLineEdit>(id, {FieldKind::String}) != nullptr;  // sets the error
}

// Number fields give their raw text and an option list its current entry. On failure text is left
// alone.
bool WDialogGetString(int id, std::string& text) {
  if (Loaded* d = current(); d && d->fields.count(id)) {
    QWidget* w = d->widgets[id];
    if (auto* e = qobject_cast<QLineEdit*>(w)) return text = e->text().toStdString(), true;
    if (auto* l = qobject_cast<QLabel*>(w)) return text = l->text().toStdString(), true;
    if (auto* c = qobject_cast<QComboBox*>(w)) return text = c->currentText().toStdString(), true;
  }
  return field<QLineEdit>(id, {FieldKind::String}) != nullptr;
}

namespace {

bool get_number(int id, FieldKind kind, double& v) {
  const DialogField* f = nullptr;
  auto* e = field<QLineEdit>(id, {kind}, &f);
  if (!e) return false;
  const std::string text = e->text().toStdString();
  // An integer field takes "3.0" but not "3.5".
  if (!parse_number(text, v) || (kind == FieldKind::Integer && v != std::floor(v)))
    return fail(DialogError::NotANumber, "field " + std::to_string(id) + ": \"" + text + "\" is not a number");
  if (f->has_range && (v < f->min || v > f->max)) {
    // The value is moved to the nearer bound although the call fails: with a range of 1 to 10, 12
    // becomes 10. The getters hand that bound on.
    v = std::clamp(v, f->min, f->max);
    return fail(DialogError::OutOfRange, "field " + std::to_string(id) + ": value outside the range");
  }
  return true;
}

// Changes the loaded dialog only, so loading it again brings back the range of the table. The text
// now in the field is not checked until it is read.
bool set_range(int id, FieldKind kind, double min, double max) {
  if (!field<QLineEdit>(id, {kind})) return false;
  if (!(min <= max)) return fail(DialogError::OutOfRange, "field " + std::to_string(id) + ": empty range");
  DialogField& f = current()->fields[id];
  f.has_range = true, f.min = min, f.max = max;
  return true;
}

}  // namespace

bool WDialogPutInteger(int id, int value) {
  auto* e = field<QLineEdit>(id, {FieldKind::Integer});
  if (!e) return false;
  e->setText(QString::number(value));
  return true;
}

// A field that does not read leaves `value` as it was.
bool WDialogGetInteger(int id, int& value) {
  double v = 0;
  const bool ok = get_number(id, FieldKind::Integer, v);
  // If get_number failed it has just set the error, so OutOfRange cannot be left over from an
  // earlier call.
  if (ok || dialogs().error == DialogError::OutOfRange) value = int(v);
  return ok;
}

bool WDialogRangeInteger(int id, int min, int max) { return set_range(id, FieldKind::Integer, min, max); }

// format must be a printf format for one double. Output beyond 63 characters is cut, and the
// padding from a width such as "%10.4f" is trimmed off.
bool WDialogPutReal(int id, double value, const std::string& format) {
  auto* e = field<QLineEdit>(id, {FieldKind::Real});
  if (!e) return false;
  char buf[64];
  std::snprintf(buf, sizeof buf, format.c_str(), value);
  e->setText(QString::fromLatin1(buf).trimmed());
  return true;
}

bool WDialogGetReal(int id, double& value) {
  double v = 0;
  const bool ok = get_number(id, FieldKind::Real, v);
  if (ok || dialogs().error == DialogError::OutOfRange) value = v;
  return ok;
}

bool WDialogRangeReal(int id, double min, double max) { return set_range(id, FieldKind::Real, min, max); }

bool WDialogPutCheckBox(int id, int on) {
  auto* c = field<QCheckBox>(id, {FieldKind::CheckBox});
  if (!c) return false;
  c->setChecked(on != 0);
  return true;
}

bool WDialogGetCheckBox(int id, int& on) {
  auto* c = field<QCheckBox>(id, {FieldKind::CheckBox});
  if (!c) return false;
  on = c->isChecked() ? 1 : 0;
  return true;
}

bool WDialogPutRadioButton(int id) {
  auto* r = field<QRadioButton>(id, {FieldKind::RadioButton});
  if (!r) return false;
  // Unchecks the other buttons of its radio group.
  r->setChecked(true);
  return true;
}

// id may be any button of the group. selected becomes the field id of the checked one, or 0 if
// none is checked, for which checkedId gives -1.
bool WDialogGetRadioButton(int id, int& selected) {
  const DialogField* f = nullptr;
  if (!field<QRadioButton>(id, {FieldKind::RadioButton}, &f)) return false;
  QButtonGroup* g = current()->radio[f->radio_group];
  selected = g->checkedId() > 0 ? g->checkedId() : 0;
  return true;
}

bool WDialogPutOption(int id, int entry) {
  auto* c = field<QComboBox>(id, {FieldKind::OptionList});
  if (!c) return false;
  // Entries count from 1, so a list of three takes 1 to 3. A wrong entry leaves the choice as it
  // was.
  if (entry < 1 || entry > c->count())
    return fail(DialogError::OutOfRange, "field " + std::to_string(id) + ": no entry " + std::to_string(entry));
  c->setCurrentIndex(entry - 1);
  return true;
}

// Replaces the whole list. With no entries the value of entry is ignored; if it is out of range
// the call fails but the new list stays.
bool WDialogPutMenu(int id, const std::vector<std::string>& entries, int entry) {
  auto* c = field<QComboBox>(id, {FieldKind::OptionList});
  if (!c) return false;
  c->clear();
  for (const auto& e : entries) c->addItem(QString::fromStdString(e));
  if (entries.empty()) return true;
  return WDialogPutOption(id, entry);
}

bool WDialogGetMenu(int id, int& entry, std::string& text) {
  auto* c = field<QComboBox>(id, {FieldKind::OptionList});
  if (!c) return false;
  // Gives 0, with an empty text, when nothing is chosen, as the index is then -1.
  entry = c->currentIndex() + 1;
  text = c->currentText().toStdString();
  return true;
}

// An option list loses its entries and not just its choice, so it needs WDialogPutMenu afterwards.
// Radio and push buttons are refused with WrongKind.
bool WDialogClearField(int id) {
  if (Loaded* d = current(); d && d->fields.count(id)) {
    QWidget* w = d->widgets[id];
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->clear(), true;
    if (auto* l = qobject_cast<QLabel*>(w)) return l->clear(), true;
    if (auto* c = qobject_cast<QCheckBox*>(w)) return c->setChecked(false), true;
    if (auto* o = qobject_cast<QComboBox*>(w)) return o->clear(), true;
  }
  return field<QLineEdit>(id, {FieldKind::String}) != nullptr;
}

// Reading resets the error, so one failure is reported once. To judge a single call, take any
// older error first.
DialogError take_dialog_error() {
  const DialogError e = dialogs().error;
  dialogs().error = DialogError::None;
  return e;
}

}  // namespace wkit
